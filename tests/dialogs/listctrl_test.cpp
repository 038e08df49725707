/*
 * Drives the custom list control inside a real dialog built from template 253, with control 1164
 * subclassed and given three columns. Drawing is checked by calling DrawItem on a recording DC and
 * filtering its text lines by call name and colour. Highlight bookkeeping is checked directly and
 * against a brute-force list of cells. A fixture with a host document checks that hovering a row
 * lights the frame marker of that row's record. The dialog tests make their checks inside
 * onDialog, while the modal dialog and its control exist.
 */
#include "dialogs_fixture.h"

#include "core/listctrl_rodozazad.h"
#include "frames/frame_markers.h"
#include "frames/frame_records.h"

#include "cad/symbol_tables.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/host.h"

#include "ui/dialog.h"

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <utility>

namespace {

// A dialog showing the list control in place of its template's list.
class ListDialog : public ui::Dialog {
public:
    ListDialog() : ui::Dialog(253, nullptr) {}
    ListCtrl_RodozAzad list;
    std::function<void(ListCtrl_RodozAzad&)> fill;
    // The base OnInitDialog runs first so the template's controls exist before 1164 is subclassed.
    // fill runs last, once the columns are in place.
    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        list.subclassDlgItem(1164, this);
        list.insertColumn(0, L"序 号", ui::LVCFMT_LEFT, 60);
        list.insertColumn(1, L"名称", ui::LVCFMT_CENTER, 80);
        list.insertColumn(2, L"备注", ui::LVCFMT_RIGHT, 80);
        if (fill) fill(list);
        return true;
    }
    // The centre of a cell in the dialog's client coordinates.
    ui::Point cellCentre(int row, int col) {
        ui::Rect r;
        list.getSubItemRect(row, col, ui::LVIR_LABEL, r);
        ui::Point p = r.center();
        // Sub-item rectangles are in the list's client space, so the point passes through screen
        // coordinates into the dialog's, which is the form the tests pass to moveMouse.
        list.clientToScreen(p);
        screenToClient(p);
        return p;
    }
};

// The first cell becomes an item appended at the end, and the rest fill the sub-items by column,
// so each row needs at least one cell.
void addRows(ListCtrl_RodozAzad& list, const std::vector<std::vector<std::wstring>>& rows) {
    for (const auto& cells : rows) {
        int row = list.insertItem(list.getItemCount(), cells[0]);
        for (std::size_t c = 1; c < cells.size(); ++c) list.setItemText(row, int(c), cells[c]);
    }
}

// The recorded lines of one row drawn into a recording DC.
std::vector<std::wstring> drawRow(ListCtrl_RodozAzad& list, int row) {
    ui::RecordingDC dc;
    ui::DrawItemStruct dis;
    dis.ctlType = ui::ODT_LISTVIEW;
    dis.itemID = row;
    dis.dc = &dc;
    list.getItemRect(row, dis.rcItem, ui::LVIR_BOUNDS);
    list.DrawItem(&dis);
    return dc.recorder()->lines();
}

// Keeps every line that contains word anywhere, so calls can be chained to filter by call name and
// then by colour.
std::vector<std::wstring> with(const std::vector<std::wstring>& lines, const std::wstring& word) {
    std::vector<std::wstring> out;
    for (const auto& l : lines)
        if (l.find(word) != std::wstring::npos) out.push_back(l);
    return out;
}

class ListCtrlTest : public DialogsTest {};

// Adding (1,1) a second time leaves two cells, so duplicates are ignored. The grey settings and
// Mode are set before anything is drawn.
TEST_F(ListCtrlTest, ColoursOfRowsAndCells) {
    ListDialog dlg;
    dlg.fill = [](ListCtrl_RodozAzad& l) {
        addRows(l, {{L"1", L"a", L"x"}, {L"2", L"b", L"y"}, {L"3", L"c", L"z"}});
        l.AddHighlight(1, 1);
        l.AddHighlight(1, 2);
        l.AddHighlight(1, 1); // once only
        l.GreyTextColumns = {2};
        l.GreyRows = {2};
        l.Mode = 1;
    };
    std::vector<std::wstring> row0, row1, row2, hovered;
    user->onDialog = [&](ui::DialogAccess&) {
        row0 = drawRow(dlg.list, 0);
        row1 = drawRow(dlg.list, 1);
        row2 = drawRow(dlg.list, 2);
        // Setting the hover cell and calling UpdateHoverRows gives the hovered look without moving
        // the mouse.
        dlg.list.HoverColumn = 1;
        dlg.list.HoverRow = 1;
        dlg.list.UpdateHoverRows();
        hovered = drawRow(dlg.list, 1);
    };
    dlg.DoModal();
    EXPECT_EQ(dlg.list.Highlights().size(), 2u);
    // zebra rows: even rows light grey, odd rows the window colour; grey rows darker
    EXPECT_EQ(with(row0, L"fillSolidRect").size(), 3u);
    EXPECT_NE(with(row0, L"fillSolidRect")[0].find(L"#E6E6E6"), std::wstring::npos);
    EXPECT_EQ(with(row1, L"#E6E6E6").size(), 0u);
    // Row 2 is listed in GreyRows, so the darker grey replaces its even-row grey.
    EXPECT_NE(with(row2, L"fillSolidRect")[0].find(L"#A0A0A0"), std::wstring::npos);
    // highlighted cell red; grey-text column wins over the highlight
    auto texts1 = with(row1, L"drawText");
    ASSERT_EQ(texts1.size(), 3u);
    EXPECT_NE(texts1[1].find(L"\"b\""), std::wstring::npos);
    EXPECT_NE(texts1[1].find(L"color=#FF0000"), std::wstring::npos);
    EXPECT_NE(texts1[2].find(L"color=#C0C0C0"), std::wstring::npos);
    // An ordinary cell is drawn at weight 400; the hovered cell below uses 700.
    EXPECT_NE(texts1[0].find(L"/400"), std::wstring::npos);
    // the hovered cell: bold green, and in mode 1 a green frame inside the cell
    auto textsH = with(hovered, L"drawText");
    EXPECT_NE(textsH[1].find(L"color=#00C800"), std::wstring::npos);
    EXPECT_NE(textsH[1].find(L"/700"), std::wstring::npos);
    // The four green lineTo calls are the sides of the frame that mode 1 adds around the hovered
    // cell.
    EXPECT_EQ(with(with(hovered, L"lineTo"), L"#00C800").size(), 4u);
}

// Row 0's words become icons even in mixed case, while row 1's "EYES" and "DELETE" are other words
// and are drawn as plain text.
TEST_F(ListCtrlTest, IconCellsInAnyCase) {
    ListDialog dlg;
    dlg.fill = [](ListCtrl_RodozAzad& l) {
        addRows(l, {{L"eye", L"Del", L"REDEFINE"}, {L"EYES", L"DELETE", L"x"}});
    };
    std::vector<std::wstring> icons, texts, hoveredEye;
    user->onDialog = [&](ui::DialogAccess&) {
        icons = drawRow(dlg.list, 0);
        texts = drawRow(dlg.list, 1);
        dlg.list.HoverColumn = 0;
        dlg.list.HoverRow = 0;
        dlg.list.UpdateHoverRows();
        hoveredEye = drawRow(dlg.list, 0);
    };
    dlg.DoModal();
    EXPECT_EQ(with(icons, L"ellipse").size(), 1u); // eye outline
    EXPECT_EQ(with(icons, L"arc ").size(), 2u);    // two lids
    EXPECT_EQ(with(icons, L"\"√\"").size(), 1u);   // delete mark
    EXPECT_EQ(with(icons, L"lineTo").size(), 4u);  // two L strokes
    EXPECT_EQ(with(texts, L"\"EYES\"").size(), 1u);
    EXPECT_EQ(with(texts, L"\"DELETE\"").size(), 1u);
    // When hovered, the eye is drawn as one filled polygon, and the outline ellipse is gone.
    EXPECT_EQ(with(hoveredEye, L"polygon").size(), 1u); // filled eye when hovered
    EXPECT_EQ(with(hoveredEye, L"ellipse").size(), 0u);
}

// RemoveHighlightRow drops the cells of that row and moves the cells of later rows up by one.
// Removing row 3 drops (3,0) and (3,1), turns (5,2) into (4,2) and (7,0), (7,3) into (6,0), (6,3).
TEST_F(ListCtrlTest, HighlightsFollowDeletedRows) {
    ListCtrl_RodozAzad l;
    l.AddHighlight(2, 0);
    l.AddHighlight(3, 1);
    l.AddHighlight(5, 2);
    l.AddHighlight(3, 0);
    l.AddHighlight(7, 0);
    l.AddHighlight(7, 3);
    l.RemoveHighlightRow(3);
    using Cells = std::set<ListCtrl_RodozAzad::Highlight>;
    EXPECT_EQ(l.Highlights(), (Cells{{2, 0}, {4, 2}, {6, 0}, {6, 3}}));
    EXPECT_TRUE(l.IsHighlighted(6, 3));
    EXPECT_FALSE(l.IsHighlighted(7, 3));
    l.RemoveHighlight(4, 2);
    // Removing a cell that was never added changes nothing.
    l.RemoveHighlight(9, 9);
    l.RemoveHighlightRow(0); // a row without highlights moves the later ones up too
    EXPECT_EQ(l.Highlights(), (Cells{{1, 0}, {5, 0}, {5, 3}}));
    l.ClearHighlights();
    EXPECT_TRUE(l.Highlights().empty());
}

// Random edits give the same red cells as a plain list of cells in which
// every edit scans the whole list.
TEST_F(ListCtrlTest, HighlightsMatchAScannedListOfCells) {
    // The fixed seed makes the 20 rounds reproducible. The plain vector, searched linearly at
    // every step, serves as the reference model.
    std::mt19937 random(20240426);
    for (int round = 0; round < 20; ++round) {
        ListCtrl_RodozAzad l;
        std::vector<std::pair<int, int>> cells; // the scanned list
        // At most 30 rows and 4 columns keep collisions frequent, so duplicate adds, removals of
        // present cells and shifting row deletions all occur.
        const int rows = 1 + int(random() % 30), columns = 1 + int(random() % 4);
        for (int step = 0; step < 300; ++step) {
            const int row = int(random() % unsigned(rows)), column = int(random() % unsigned(columns));
            const auto at = std::find(cells.begin(), cells.end(), std::make_pair(row, column));
            // Adds take half of the draws and removals and row deletions a quarter each, so the
            // set both grows and shrinks.
            switch (random() % 4) {
            case 0:
            case 1:
                l.AddHighlight(row, column);
                if (at == cells.end()) cells.emplace_back(row, column);
                break;
            case 2:
                l.RemoveHighlight(row, column);
                if (at != cells.end()) cells.erase(at);
                break;
            default: {
                l.RemoveHighlightRow(row);
                std::vector<std::pair<int, int>> kept;
                for (auto cell : cells)
                    if (cell.first != row) kept.emplace_back(cell.first > row ? cell.first - 1 : cell.first, cell.second);
                cells = kept;
            }
            }
            // After each step the cell just touched is compared, and the whole set is compared at
            // the end of the round.
            EXPECT_EQ(l.IsHighlighted(row, column),
                      std::find(cells.begin(), cells.end(), std::make_pair(row, column)) != cells.end());
        }
        // The set is built from the pairs, so Highlight has to be constructible from
        // std::pair<int,int> and ordered.
        EXPECT_EQ(l.Highlights(), std::set<ListCtrl_RodozAzad::Highlight>(cells.begin(), cells.end()));
    }
}

// Widening columns must leave the list's window rectangle and its redraw state as they were.
TEST_F(ListCtrlTest, AutoSizeKeepsTheListAtFullWidth) {
    ListDialog dlg;
    dlg.fill = [](ListCtrl_RodozAzad& l) { addRows(l, {{L"1", L"a long name of a frame", L""}}); };
    ui::Rect before, after;
    int w1 = 0, w2 = 0, first = 0;
    user->onDialog = [&](ui::DialogAccess&) {
        before = dlg.list.getWindowRect();
        Ui_AutoSizeListColumn(dlg.list, 2, &dlg);
        w2 = dlg.list.getColumnWidth(2);
        after = dlg.list.getWindowRect();
        Ui_AutoSizeListColumns(dlg.list, &dlg);
        w1 = dlg.list.getColumnWidth(1);
        dlg.list.setItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
        first = Ui_FirstSelectedItem(dlg.list);
        EXPECT_EQ(dlg.list.getWindowRect(), before);
        EXPECT_TRUE(dlg.list.isRedrawOn());
    };
    dlg.DoModal();
    EXPECT_EQ(after, before);
    // the wider of contents and header, plus 8
    EXPECT_EQ(w1, ui::textWidth(L"a long name of a frame", 12) + 12 + 8);
    // Column 2 holds only empty text, so its header sets the width.
    EXPECT_EQ(w2, ui::textWidth(L"备注", 12) + 12 + 8);
    EXPECT_EQ(first, 0);
}

// Adds a reset host with a sandbox and one new document, and calls Temp_PlotRec::rxInit before any
// marker is made.
class ListMarkerTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        cad::resetHost();
        ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
        doc = cad::docManager().newDocument();
        Temp_PlotRec::rxInit();
    }
    void TearDown() override {
        // frames, whose records hold marker ids in the host database, is released before the host
        // is reset.
        frames.reset();
        cad::resetHost();
        DialogsTest::TearDown();
    }
    // Frame i gets an 841 by 594 marker at x = i * 1000, numbered i + 1, and appended to model
    // space while the document is locked. AllFrames owns each record, and KeptFrames lists it too.
    void makeFrames(int n) {
        frames = std::make_unique<Plot_List1>();
        cad::Database* db = doc->database();
        ASSERT_EQ(cad::docManager().lockDocument(doc), cad::Status::ok);
        for (int i = 0; i < n; ++i) {
            auto rec = std::make_unique<Plot_Drawing1>();
            cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::forWrite);
            Temp_PlotRec* m = Frame_NewMarker({i * 1000.0, 0}, {i * 1000.0 + 841, 594}, i + 1, false);
            ms->appendAcDbEntity(rec->MarkerId, m);
            // close releases the appended marker so that state can open it again for reading.
            m->close();
            frames->KeptFrames.push_back(rec.get());
            frames->AllFrames.push_back(std::move(rec));
        }
        cad::docManager().unlockDocument(doc);
    }
    // Returns the State field of frame i's marker, or -1 when it cannot be opened.
    int state(int i) {
        cad::ObjectPtr<Temp_PlotRec> m(frames->KeptFrames[std::size_t(i)]->MarkerId, cad::OpenMode::forRead);
        return m ? m->State : -1;
    }
    cad::Document* doc = nullptr;
    std::unique_ptr<Plot_List1> frames;
};

// Rows 1 and 2 are selected and column 1 is a group column. Hovering that column on a selected row
// therefore makes both selected rows the hover rows.
TEST_F(ListMarkerTest, HoverLightsTheRowsFrameMarker) {
    makeFrames(3);
    ListDialog dlg;
    dlg.fill = [&](ListCtrl_RodozAzad& l) {
        addRows(l, {{L"1", L"a", L""}, {L"2", L"b", L""}, {L"3", L"c", L""}});
        l.HoverColumns = {0, 1};
        l.GroupColumns = {1};
        l.FrameList1 = frames.get();
        l.setItemState(1, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
        l.setItemState(2, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    };
    std::vector<int> onRow0, afterMove, group, afterLeave, hoverRows;
    user->onDialog = [&](ui::DialogAccess& a) {
        a.moveMouse(dlg.cellCentre(0, 0));
        onRow0 = {state(0), state(1), state(2)};
        a.moveMouse(dlg.cellCentre(1, 0));
        afterMove = {state(0), state(1), state(2)};
        a.moveMouse(dlg.cellCentre(1, 1)); // a group column of a selected row
        hoverRows = dlg.list.HoverRows;
        a.moveMouse(dlg.cellCentre(0, 2)); // not a hover column: no cell
        // Sending WM_MOUSELEAVE ends the hover: HoverRow goes back to -1 and Tracking to 0, as
        // checked below.
        dlg.list.sendMessage(ui::WM_MOUSELEAVE);
        afterLeave = {state(0), state(1), state(2)};
    };
    dlg.DoModal();
    // Hovering row 0 lights marker 0 only, and moving to row 1 moves the light to marker 1.
    EXPECT_EQ(onRow0, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(afterMove, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(hoverRows, (std::vector<int>{1, 2}));
    // selected rows stay lit; the unselected one is off again
    EXPECT_EQ(afterLeave, (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(dlg.list.HoverRow, -1);
    EXPECT_EQ(dlg.list.Tracking, 0);
}

} // namespace
