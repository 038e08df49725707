/*
 * Checks an owner-drawn list box that keeps a colour as each item's data and paints each item's
 * text in that colour. SetUp parses a dialog template holding one owner-drawn list, shows the
 * dialog, subclasses the list as CColorListBox and adds three items. drawItem fills a
 * DrawItemStruct from the list's own item rectangle and calls DrawItem on a recording DC, so each
 * test compares the returned trace lines for selection, focus-only, disabled and tall-font cases.
 */
#include "controls_fixture.h"
#include "test_util.h"

#include "core/color_listbox.h"

#include "ui/dialog.h"
#include "ui/screen.h"

namespace {

// Must match the control id in the template parsed by SetUp, or subclassDlgItem finds no control
// to take over.
constexpr int kListId = 1164;

class ColorListBoxTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        std::wstring error;
        // The template has to be parsed into the shared resources before create can look up dialog
        // 901.
        ASSERT_TRUE(
            App_Resources->parse(L"dialog 901 \"名称\"\n"
                                 L"  size 120 100\n"
                                 L"  control 1164 listbox \"\" 5 5 110 90 ownerdrawfixed hasstrings notify\n"
                                 L"end\n",
                                 L"test.rsc", &error));
        ASSERT_TRUE(dlg.create(901, nullptr));
        dlg.showWindow(ui::SW_SHOW);
        ASSERT_TRUE(list.subclassDlgItem(kListId, &dlg));
        EXPECT_EQ(list.AddColorItem(L"  √A1", ui::rgb(128, 0, 255)), 0);
        EXPECT_EQ(list.AddColorItem(L"    A2", ui::rgb(255, 0, 0)), 1);
        // Inserting at 1 returns 1 and pushes the red item from index 1 to 2, so the list reads
        // purple, blue, red.
        EXPECT_EQ(list.InsertColorItem(1, L"    B", ui::rgb(0, 0, 255)), 1);
    }
    // Draws one item with the given action and state; rcItem comes from getItemRect, so every
    // position in the trace is in the list's own coordinates.
    std::vector<std::wstring> drawItem(int index, unsigned action, unsigned state) {
        ui::RecordingDC dc;
        ui::DrawItemStruct dis;
        dis.ctlType = ui::ODT_LISTBOX;
        dis.ctlID = kListId;
        dis.itemID = index;
        dis.itemAction = action;
        dis.itemState = state;
        dis.hwndItem = list.hwnd();
        dis.dc = &dc;
        dis.rcItem = list.getItemRect(index);
        list.DrawItem(&dis);
        return dc.recorder()->lines();
    }

    ui::Dialog dlg;
    CColorListBox list;
};

TEST_F(ColorListBoxTest, ItemsKeepTheirColours) {
    EXPECT_EQ(list.getText(1), L"    B");
    EXPECT_EQ(static_cast<ui::Color>(list.getItemData(1)), ui::rgb(0, 0, 255));
    EXPECT_EQ(static_cast<ui::Color>(list.getItemData(2)), ui::rgb(255, 0, 0));
    EXPECT_EQ(list.CompareItem(), 0);

    // Repainting the whole list draws every item in its own colour.
    ui::RecordingDC dc;
    // Rendering the whole dialog reaches DrawItem for every item, and one textOut per item comes
    // back in list order.
    ui::renderWindow(&dlg, dc);
    const auto texts = dc.recorder()->linesOf(L"textOut");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find(L"color=#8000FF"), std::wstring::npos) << narrow(texts[0]);
    EXPECT_NE(texts[1].find(L"color=#0000FF"), std::wstring::npos) << narrow(texts[1]);
    EXPECT_NE(texts[2].find(L"color=#FF0000"), std::wstring::npos) << narrow(texts[2]);
}

TEST_F(ColorListBoxTest, DrawingAnItem) {
    const int h = list.getItemHeight(0);
    const ui::Rect rc = list.getItemRect(1);
    const auto lines = drawItem(1, ui::ODA_DRAWENTIRE, 0);
    ASSERT_EQ(lines.size(), 3u);
    const std::wstring window = hexColor(ui::sysColor(ui::COLOR_WINDOW));
    EXPECT_EQ(lines[0], L"fillSolidRect " + std::to_wstring(rc.left) + L"," + std::to_wstring(rc.top) + L"," +
                            std::to_wstring(rc.right) + L"," + std::to_wstring(rc.bottom) + L" " + window);
    // Text centred in the item by the font's height.
    EXPECT_EQ(list.TextHeight, 12);
    // Vertical centring uses integer division: with an item height of 16 the text would start 2
    // pixels below rc.top.
    const int y = rc.top + (h - 12) / 2;
    EXPECT_EQ(
        lines[1].rfind(L"textOut " + std::to_wstring(rc.left) + L"," + std::to_wstring(y) + L" \"    B\"", 0),
        0u)
        << narrow(lines[1]);
    // The part below the last item shows the background colour.
    EXPECT_EQ(lines[2], L"fillSolidRect " + std::to_wstring(rc.left) + L"," +
                            std::to_wstring(rc.top + 3 * h) + L"," + std::to_wstring(rc.right) + L",1000 " +
                            window);

    // Selected: highlight colours.
    const auto selected = drawItem(1, ui::ODA_SELECT, ui::ODS_SELECTED);
    EXPECT_NE(selected[1].find(L"color=" + hexColor(ui::sysColor(ui::COLOR_HIGHLIGHTTEXT))),
              std::wstring::npos);
    // The last 7 characters of a fillSolidRect line are the #RRGGBB colour in the form hexColor
    // produces.
    EXPECT_EQ(selected[0].substr(selected[0].size() - 7), hexColor(ui::sysColor(ui::COLOR_HIGHLIGHT)));

    // Focus only: the focus rectangle.
    const auto focus = drawItem(1, ui::ODA_FOCUS, 0);
    // An ODA_FOCUS action without a selected state yields the focus rectangle alone, with no fill
    // and no text.
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].rfind(L"drawFocusRect", 0), 0u);
    // No item: nothing but a focus request is drawn.
    EXPECT_TRUE(drawItem(7, ui::ODA_DRAWENTIRE, 0).empty());
}

TEST_F(ColorListBoxTest, DisabledListIsGreyWithoutSelection) {
    list.enableWindow(false);
    // The selected state is passed in, yet with the list disabled the text comes out grey and the
    // fill keeps the window colour rather than the highlight.
    const auto lines = drawItem(0, ui::ODA_DRAWENTIRE, ui::ODS_SELECTED);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines[1].find(L"color=#808080"), std::wstring::npos) << narrow(lines[1]);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 7), hexColor(ui::sysColor(ui::COLOR_WINDOW)));
}

TEST_F(ColorListBoxTest, FontTallerThanItemPutsTextAtTheTop) {
    ui::Font big;
    ui::LogFont lf;
    lf.height = 30;
    lf.faceName = L"宋体";
    big.createFontIndirect(lf);
    list.setFont(big);
    // MeasureTextHeight runs after setFont so that TextHeight picks up the new 30-pixel height.
    list.MeasureTextHeight();
    EXPECT_EQ(list.TextHeight, 30);
    list.setItemHeight(0, 16);
    const ui::Rect rc = list.getItemRect(0);
    const auto lines = drawItem(0, ui::ODA_DRAWENTIRE, 0);
    ASSERT_GE(lines.size(), 2u);
    // Centring would give (16 - 30) / 2 = -7, which is above the item; the text is expected
    // exactly at rc.top instead.
    EXPECT_EQ(
        lines[1].rfind(L"textOut " + std::to_wstring(rc.left) + L"," + std::to_wstring(rc.top) + L" ", 0), 0u)
        << narrow(lines[1]);
}

} // namespace
