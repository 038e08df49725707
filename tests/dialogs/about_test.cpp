/*
 * Checks that the about text turns a yyyymmdd number into "V yyyy.mm.dd" under the title. It then
 * runs the modal dialog with a scripted user who reads the shown text and caption and cancels. The
 * close button's hover icon and background colour are checked too.
 */
#include "dialogs_fixture.h"

#include "core/dlg_about.h"

namespace {

class AboutTest : public DialogsTest {};

TEST_F(AboutTest, TextShowsTheVersionDate) {
    EXPECT_EQ(Dlg_About::AboutText(20240426), L"Korvix批打印\n\nV2024.04.26");
    EXPECT_EQ(Dlg_About::AboutText(20250105), L"Korvix批打印\n\nV2025.01.05");
    std::wstring shown, caption;
    Dlg_About dlg(ui::mainWindow());
    user->onDialog = [&](ui::DialogAccess& a) {
        shown = a.dialog().getDlgItemText(Dlg_About::IDC_ABOUT_TEXT);
        caption = a.caption();
        a.click(ui::IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(caption, L"关于Korvix...");
    EXPECT_EQ(shown, L"Korvix批打印\n\nV2024.04.26");
    EXPECT_EQ(dlg.m_Close.HotIcon.resourceId, 711);
    EXPECT_EQ(dlg.m_Close.HotBkColor, ui::rgb(110, 170, 80));
}

} // namespace
