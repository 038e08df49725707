/*
 * Covers the string-editing dialog Dlg_Str: the caption chosen by Mode and Unify, opening centred
 * on the cursor with skinned OK and Cancel buttons, trimming of scripted input, and what OK does
 * with each mode's text. Each test runs DoModal while the user hook inspects or drives the shown
 * dialog; a hook that neither clicks nor ends it leaves DoModal returning IDCANCEL.
 */
#include "controls_fixture.h"
#include "test_util.h"

#include "core/dlg_str.h"

#include "ui/script_user.h"

namespace {

class DlgStrTest : public ControlsTest {};

TEST_F(DlgStrTest, CaptionFollowsTheMode) {
    // The last two rows show that mode 9, and mode 0 with Unify set, give the same caption.
    const struct {
        int mode;
        int unify;
        const wchar_t* caption;
    } cases[] = {
        {1, 0, L"修改图号"},     {2, 0, L"修改版次"}, {2, 1, L"统一修改版次"}, {3, 0, L"修改日期"},
        {3, 1, L"统一修改日期"}, {4, 0, L"修改姓名"}, {5, 0, L"修改印章名"},   {6, 0, L"修改图框名"},
        {7, 0, L"图框名"},       {8, 0, L"属性值"},   {9, 0, L"修改文件名"},   {0, 1, L"修改文件名"},
    };
    for (const auto& c : cases) {
        Dlg_Str dlg;
        dlg.Mode = c.mode;
        dlg.Unify = c.unify;
        std::wstring caption;
        user->onDialog = [&](ui::DialogAccess& a) { caption = a.caption(); };
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(caption, c.caption) << "mode " << c.mode;
    }
}

TEST_F(DlgStrTest, OpensAtTheCursorWithTheDialogSkin) {
    // The cursor position set before DoModal decides where the dialog opens.
    ui::setCursorPos({700, 400});
    Dlg_Str dlg;
    dlg.Text = L"A-01";
    ui::Rect window;
    std::wstring shown;
    user->onDialog = [&](ui::DialogAccess&) {
        window = dlg.getWindowRect();
        shown = dlg.getDlgItemText(Dlg_Str::IDC_TEXT);
    };
    dlg.DoModal();
    EXPECT_EQ(window.left, 700 - window.width() / 2);
    EXPECT_EQ(window.top, 400 - window.height() / 2);
    EXPECT_EQ(shown, L"A-01");
    EXPECT_EQ(dlg.m_OK.HotIcon.resourceId, 295);
    EXPECT_EQ(dlg.m_Cancel.HotIcon.resourceId, 298);
    EXPECT_EQ(dlg.m_OK.Cursor.resourceId, 709);
}

TEST_F(DlgStrTest, ScriptedEditIsTrimmed) {
    // The scripted user fills control 202 with padded text and clicks control 1; the dialog keeps
    // the text trimmed.
    ui::setUser(ui::ScriptUser::fromText(L"dialog 809\n  text 202 \"  S-01  \"\n  click 1\nend\n"));
    Dlg_Str dlg;
    dlg.Mode = 1;
    dlg.Text = L"S-00";
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.Text, L"S-01");
}

TEST_F(DlgStrTest, OkResults) {
    // Mode 6 strips the colon and question mark, and mode 7 also turns the slash into U+2215 and
    // drops the line break; mode 8 accepts blank text, while modes 1 and 5 refuse it, as does mode
    // 6 once cleaning leaves nothing.
    const struct {
        int mode;
        const wchar_t* typed;
        int result;
        const wchar_t* text;
        bool refused;
    } cases[] = {
        {1, L"  A 01 ", ui::IDOK, L"A 01", false},
        {6, L"图框:A?3", ui::IDOK, L"图框A3", false},
        {7, L" 2024/04/26\r\n", ui::IDOK, L"2024\u221504\u221526", false},
        {6, L"?:", ui::IDCANCEL, L"", true},
        {8, L"   ", ui::IDOK, L"", false},
        {1, L"   ", ui::IDCANCEL, L"", true},
        {5, L"", ui::IDCANCEL, L"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        user->boxes.clear();
        Dlg_Str dlg;
        dlg.Mode = c.mode;
        bool openAfterOk = false;
        int selStart = -1;
        int selEnd = -1;
        bool editFocused = false;
        // After clicking OK the hook records whether the dialog stayed open and where the focus
        // and selection are, which is how a refused OK shows.
        user->onDialog = [&](ui::DialogAccess& a) {
            a.setText(Dlg_Str::IDC_TEXT, c.typed);
            a.click(ui::IDOK);
            openAfterOk = !a.ended();
            if (auto* edit = dlg.dlgItem<ui::Edit>(Dlg_Str::IDC_TEXT)) {
                edit->getSel(selStart, selEnd);
                editFocused = ui::Wnd::getFocus() == edit;
            }
        };
        EXPECT_EQ(dlg.DoModal(), c.result);
        if (c.result == ui::IDOK) {
            EXPECT_EQ(dlg.Text, c.text);
        }
        EXPECT_EQ(openAfterOk, c.refused);
        // A refusal shows one information box, keeps the dialog open and hands the focus back to
        // the edit with its selection starting at 0; DoModal then ends with IDCANCEL when the hook
        // returns.
        if (c.refused) {
            ASSERT_EQ(user->boxes.size(), 1u);
            EXPECT_EQ(user->boxes[0].text, L"不能为空 !");
            EXPECT_EQ(user->boxes[0].caption, L"Korvix");
            EXPECT_EQ(user->boxes[0].type & ui::MB_ICONMASK, ui::MB_ICONINFORMATION);
            EXPECT_TRUE(editFocused);
            EXPECT_EQ(selStart, 0);
        } else {
            EXPECT_TRUE(user->boxes.empty());
        }
    }
}

} // namespace
