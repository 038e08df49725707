// Report list controls: columns and their fitting, rows, selection, hit tests and the
// notifications of clicks.

#include "ui_test_support.h"

#include "ui/script_user.h"

using namespace ui;
using uitest::narrow;

namespace {

struct Note {
    int code;
    int row;
    int col;
};

// Dialog 901 with its report list 1164: three columns, three rows; records notifications.
class ListDialog : public Dialog {
public:
    ListDialog() : Dialog(901) {
        for (int code : {NM_CLICK, NM_DBLCLK, NM_RCLICK})
            onNotify(code, 1164, [this, code](NotifyHeader* h, LResult*) {
                auto* a = reinterpret_cast<NmItemActivate*>(h);
                notes.push_back({code, a->iItem, a->iSubItem});
            });
        onNotify(LVN_COLUMNCLICK, 1164, [this](NotifyHeader* h, LResult*) {
            auto* v = reinterpret_cast<NmListView*>(h);
            notes.push_back({LVN_COLUMNCLICK, v->iItem, v->iSubItem});
        });
    }
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        list.insertColumn(0, L"序 号", LVCFMT_CENTER, 40);
        list.insertColumn(1, L"图框对应的图块", LVCFMT_LEFT, 60);
        list.insertColumn(2, L"备注", LVCFMT_RIGHT, 30);
        const wchar_t* rows[][3] = {
            {L"1", L"TK-A1", L"DEL"}, {L"2", L"标准图框A0加长", L""}, {L"3", L"x", L"动态图框"}};
        for (int i = 0; i < 3; ++i) {
            list.insertItem(i, rows[i][0]);
            list.setItemText(i, 1, rows[i][1]);
            list.setItemText(i, 2, rows[i][2]);
        }
        return true;
    }
    void DoDataExchange(DataExchange* dx) override { ddxControl(dx, 1164, list); }

    ListCtrl list;
    std::vector<Note> notes;
};

class ListTest : public uitest::UiTest {};

// What the plug-in's column fitting does: with redrawing off and the list at half its width,
// each column gets the larger of its fitted-to-contents and fitted-to-heading widths plus 8.
void autoSizeColumns(ListCtrl& list, Wnd& parent) {
    list.setRedraw(false);
    Rect full = list.getWindowRect();
    parent.screenToClient(full);
    Rect half = full;
    half.right = half.left + full.width() / 2;
    list.moveWindow(half);
    for (int c = 0; c < list.getColumnCount(); ++c) {
        list.setColumnWidth(c, LVSCW_AUTOSIZE);
        int contents = list.getColumnWidth(c);
        list.setColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
        int header = list.getColumnWidth(c);
        list.setColumnWidth(c, std::max(contents, header) + 8);
    }
    list.moveWindow(full);
    list.setRedraw(true);
}

TEST_F(ListTest, ColumnsFitContentsOrHeadingAndTheLastColumnTakesTheRest) {
    // 9-point font: 12 pixels, 6 for a Latin character and 12 for a Chinese one; fitting adds 12.
    std::vector<int> contents, headers, fitted;
    int clientWidth = 0, halfClient = 0;
    bool redrawOnAfter = false;
    user->onDialog = [&](DialogAccess& d) {
        auto& list = static_cast<ListDialog&>(d.dialog()).list;
        clientWidth = list.getClientRect().width();
        for (int c = 0; c < 3; ++c) {
            list.setColumnWidth(c, LVSCW_AUTOSIZE);
            contents.push_back(list.getColumnWidth(c));
        }
        for (int c = 0; c < 3; ++c) {
            list.setColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
            headers.push_back(list.getColumnWidth(c));
        }
        // At half width the last column stretches only to the half.
        Rect r = list.getWindowRect();
        d.dialog().screenToClient(r);
        Rect half = r;
        half.right = half.left + r.width() / 2;
        list.moveWindow(half);
        halfClient = list.getClientRect().width();
        list.moveWindow(r);
        autoSizeColumns(list, d.dialog());
        for (int c = 0; c < 3; ++c) fitted.push_back(list.getColumnWidth(c));
        redrawOnAfter = list.isRedrawOn();
        EXPECT_EQ(list.getWindowRect().width(), clientWidth + 2); // full width again
    };
    ListDialog dlg;
    dlg.DoModal();
    ASSERT_EQ(clientWidth, 427); // 286 dialog units, less a 1-pixel border on each side
    EXPECT_EQ(contents, (std::vector<int>{6 + 12, 7 * 12 + 12, 4 * 12 + 12}));
    // Heading "序 号": 2 Chinese + 1 blank; the last column's heading fitting stretches it over
    // the rest of the client width.
    EXPECT_EQ(headers[0], 30 + 12);
    EXPECT_EQ(headers[1], 7 * 12 + 12);
    EXPECT_EQ(headers[2], clientWidth - headers[0] - headers[1]);
    // Fitted at half width: the last column's share of the half is what it keeps.
    EXPECT_EQ(fitted[0], 42 + 8);
    EXPECT_EQ(fitted[1], 96 + 8);
    EXPECT_EQ(fitted[2], std::max(60, halfClient - fitted[0] - fitted[1]) + 8);
    EXPECT_TRUE(redrawOnAfter);
}

TEST_F(ListTest, HitTestsAndLabelRectanglesFollowColumnsAndRows) {
    user->onDialog = [&](DialogAccess& d) {
        auto& list = static_cast<ListDialog&>(d.dialog()).list;
        ASSERT_EQ(list.headerHeight(), 20);
        ASSERT_EQ(list.rowHeight(), 16);
        Rect cell;
        ASSERT_TRUE(list.getSubItemRect(1, 2, LVIR_LABEL, cell));
        EXPECT_EQ(cell, (Rect{100, 36, 130, 52}));
        Rect bounds;
        ASSERT_TRUE(list.getSubItemRect(1, 0, LVIR_BOUNDS, bounds));
        EXPECT_EQ(bounds, (Rect{0, 36, 130, 52})); // column 0's bounds are the whole row
        struct Case {
            Point p;
            int row, col;
            unsigned flags;
        };
        const Case cases[] = {
            {{5, 25}, 0, 0, LVHT_ONITEMLABEL},   {{99, 51}, 1, 1, LVHT_ONITEMLABEL},
            {{100, 52}, 2, 2, LVHT_ONITEMLABEL}, {{50, 10}, -1, -1, LVHT_ABOVE},
            {{50, 80}, -1, 1, LVHT_BELOW},       {{200, 25}, -1, -1, LVHT_NOWHERE},
        };
        for (const Case& c : cases) {
            LvHitTestInfo info;
            info.pt = c.p;
            EXPECT_EQ(list.subItemHitTest(&info), c.row) << c.p.x << "," << c.p.y;
            EXPECT_EQ(info.iSubItem, c.col) << c.p.x << "," << c.p.y;
            EXPECT_EQ(info.flags, c.flags) << c.p.x << "," << c.p.y;
        }
    };
    ListDialog dlg;
    dlg.DoModal();
}

TEST_F(ListTest, ClicksSelectRowsAndNotifyTheParent) {
    std::vector<int> selectedAfter;
    user->onDialog = [&](DialogAccess& d) {
        auto& list = static_cast<ListDialog&>(d.dialog()).list;
        list.setExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
        d.clickCell(1164, 1, 2);
        selectedAfter.push_back(list.getNextItem(-1, LVNI_SELECTED));
        d.clickCell(1164, 2, 0); // single selection: row 1 loses it
        selectedAfter.push_back(list.getNextItem(-1, LVNI_SELECTED));
        selectedAfter.push_back(list.getSelectedCount());
        d.doubleClickCell(1164, -1, 1); // the empty area below the rows
        selectedAfter.push_back(list.getSelectedCount());
        d.rightClickCell(1164, 0, 1);
        d.clickHeader(1164, 2);
        selectedAfter.push_back(list.getNextItem(-1, LVNI_SELECTED));
    };
    ListDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(selectedAfter, (std::vector<int>{1, 2, 1, 0, 0}));
    ASSERT_EQ(dlg.notes.size(), 6u);
    EXPECT_EQ(dlg.notes[0].code, NM_CLICK);
    EXPECT_EQ(dlg.notes[0].row, 1);
    EXPECT_EQ(dlg.notes[0].col, 2);
    EXPECT_EQ(dlg.notes[1].row, 2);
    // The double click on the empty area: a click and a double click, both on no row.
    EXPECT_EQ(dlg.notes[2].code, NM_CLICK);
    EXPECT_EQ(dlg.notes[3].code, NM_DBLCLK);
    EXPECT_EQ(dlg.notes[3].row, -1);
    EXPECT_EQ(dlg.notes[4].code, NM_RCLICK);
    EXPECT_EQ(dlg.notes[4].row, 0);
    EXPECT_EQ(dlg.notes[5].code, LVN_COLUMNCLICK);
    EXPECT_EQ(dlg.notes[5].col, 2);
}

TEST_F(ListTest, WithoutFullRowSelectionOnlyTheFirstColumnSelects) {
    int afterSubItem = 0, afterLabel = 0;
    user->onDialog = [&](DialogAccess& d) {
        auto& list = static_cast<ListDialog&>(d.dialog()).list;
        d.clickCell(1164, 1, 1);
        afterSubItem = list.getSelectedCount();
        d.clickCell(1164, 1, 0);
        afterLabel = list.getSelectedCount();
    };
    ListDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(afterSubItem, 0);
    EXPECT_EQ(afterLabel, 1);
    EXPECT_EQ(dlg.notes.size(), 2u); // the clicks are told all the same
}

TEST_F(ListTest, DumpListsEveryRowAndScriptCellsClickCells) {
    auto script = ScriptUser::fromText(L"dialog 901\n cell 1164 2 1\n dump\nend\n");
    setUser(script);
    ListDialog dlg;
    dlg.DoModal();
    ASSERT_EQ(dlg.notes.size(), 1u);
    EXPECT_EQ(dlg.notes[0].row, 2);
    EXPECT_EQ(dlg.notes[0].col, 1);
    EXPECT_TRUE(said(L"  1164 list rows=3 cols=3 [\"序 号\"|\"图框对应的图块\"|\"备注\"] focus"))
        << narrow(allLines());
    EXPECT_TRUE(said(L"    row 0 [\"1\"|\"TK-A1\"|\"DEL\"]"));
    EXPECT_TRUE(said(L"    row 2 [\"3\"|\"x\"|\"动态图框\"]")); // not selected: column 1 is no label
}

// A cell or header beyond the list's width is clicked as a person clicks it: the list
// scrolled sideways first (a column wider than the list to its left edge, a narrower one just
// into view), hit tests and cell rectangles following the scroll. A column without width
// cannot be clicked, and says so.
TEST_F(ListTest, ClicksOnColumnsOutsideTheListScrollItSideways) {
    std::vector<int> scrolled;
    bool zeroWidthClicked = true;
    user->onDialog = [&](DialogAccess& d) {
        auto& list = static_cast<ListDialog&>(d.dialog()).list;
        list.setExtendedStyle(LVS_EX_FULLROWSELECT);
        const int width = list.getClientRect().width();
        list.setColumnWidth(1, width + 200);
        const int total = 40 + width + 200 + 30;
        d.clickCell(1164, 1, 2); // the column comes into view at the right edge
        scrolled.push_back(list.getScrollX() == total - width);
        Rect cell;
        ASSERT_TRUE(list.getSubItemRect(1, 2, LVIR_LABEL, cell));
        EXPECT_EQ(cell, (Rect{width - 30, 36, width, 52}));
        LvHitTestInfo info;
        info.pt = Point{width - 15, 40};
        EXPECT_EQ(list.subItemHitTest(&info), 1);
        EXPECT_EQ(info.iSubItem, 2);
        d.clickHeader(1164, 2);
        d.clickCell(1164, 0, 0); // back to the left
        scrolled.push_back(list.getScrollX() == 0);
        d.clickCell(1164, 2, 1); // wider than the list: its left edge at the list's
        scrolled.push_back(list.getScrollX() == 40);
        list.setColumnWidth(1, 60); // narrower columns scroll back
        scrolled.push_back(list.getScrollX() == 0);
        list.setColumnWidth(2, 0);
        zeroWidthClicked = d.clickCell(1164, 0, 2);
    };
    ListDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(scrolled, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_FALSE(zeroWidthClicked);
    EXPECT_TRUE(said(L"cannot: cell 1164 0 2 (the column has no width)")) << narrow(allLines());
    ASSERT_EQ(dlg.notes.size(), 4u);
    const int expected[][3] = {
        {NM_CLICK, 1, 2}, {LVN_COLUMNCLICK, -1, 2}, {NM_CLICK, 0, 0}, {NM_CLICK, 2, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(dlg.notes[std::size_t(k)].code, expected[k][0]) << k;
        EXPECT_EQ(dlg.notes[std::size_t(k)].row, expected[k][1]) << k;
        EXPECT_EQ(dlg.notes[std::size_t(k)].col, expected[k][2]) << k;
    }
}

TEST_F(ListTest, RowsAndColumnsKeepTheirTextsWhenInsertedAndDeleted) {
    user->onDialog = [&](DialogAccess& d) {
        auto& list = static_cast<ListDialog&>(d.dialog()).list;
        list.setItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        list.deleteItem(0);
        EXPECT_EQ(list.getItemCount(), 2);
        EXPECT_EQ(list.getItemText(0, 1), L"标准图框A0加长");
        EXPECT_EQ(list.getNextItem(-1, LVNI_SELECTED), 1);
        list.insertColumn(1, L"新", LVCFMT_LEFT, 20);
        EXPECT_EQ(list.getItemText(1, 2), L"x");
        EXPECT_EQ(list.getItemText(1, 1), L"");
        EXPECT_FALSE(list.setItemText(5, 0, L"no row"));
        EXPECT_FALSE(list.setItemText(0, 9, L"no column"));
        list.deleteAllItems();
        EXPECT_EQ(list.getNextItem(-1, LVNI_SELECTED), -1);
    };
    ListDialog dlg;
    dlg.DoModal();
}

} // namespace
