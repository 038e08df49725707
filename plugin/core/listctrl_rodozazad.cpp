/*
 * Draws an owner-drawn report list cell by cell and tracks which cell the mouse hovers, which rows
 * go with that cell, and which cells are highlighted red. A mouse move hit-tests the cell and
 * drops it if its row is excluded or its column is not a hover column. It then repaints the old
 * and new hovered cells and switches frame markers through ShowRowMarker, which in mode 0 locks
 * the current document around each change. DrawItem reads the same hover, highlight and grey lists
 * to pick each cell's colours, font and icon. The highlight functions keep the two highlight
 * vectors and the ordered set m_Highlights in step, and free helpers fit column widths.
 */
#include "core/listctrl_rodozazad.h"

#include "core/cad_helper.h"
#include "core/gdi_helper.h"
#include "core/scope_guards.h"
#include "frames/frame_records.h"

#include "cad/document.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

// Empty until other code assigns it; ShowRowMarker tests it before calling, so while it is unset
// the second frame list is simply skipped.
std::function<bool(Plot_List2* list, int row, int state)> ListCtrl_SetFrameMarker2;

namespace {

// Linear scan; DrawItem runs it several times per cell against the short filter vectors.
bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Case-insensitive match against a null-terminated literal, true only when both end at the same
// index, so "EYES" and "EY" do not match "EYE".
bool equalNoCase(const std::wstring& a, const wchar_t* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    // Trace: a="eye", b=L"EYE" leaves the loop at i=3 with b[3]==0, giving true; a="ey" stops at
    // i=2 where b[2] is 'E', giving false.
    return i == a.size() && !b[i];
}

} // namespace

ListCtrl_RodozAzad::ListCtrl_RodozAzad() {
    // Moves and leave notifications feed the private handlers that own the hover state.
    onMouseMove([this](unsigned, ui::Point p) { OnMouseMove(p); });
    onMouseLeave([this] { OnMouseLeave(); });
}

void ListCtrl_RodozAzad::PreSubclassWindow() {
    // Report view and fixed owner draw are forced before subclassing so that every row is painted
    // by DrawItem.
    modifyStyle(0, ui::LVS_REPORT | ui::LVS_OWNERDRAWFIXED);
    ui::ListCtrl::PreSubclassWindow();
}

// ---- highlights -------------------------------------------------------------

bool ListCtrl_RodozAzad::IsHighlighted(int row, int column) const {
    return m_Highlights.count({row, column}) != 0;
}

void ListCtrl_RodozAzad::AddHighlight(int row, int column) {
    // insert reports false for a cell already present, and returning then keeps the vectors free
    // of duplicates, matching the set.
    if (!m_Highlights.insert({row, column}).second) return;
    HighlightRows.push_back(row);
    HighlightColumns.push_back(column);
}

void ListCtrl_RodozAzad::RemoveHighlight(int row, int column) {
    // A cell missing from the set is missing from the vectors too, so no scan is needed; only the
    // first match is removed, which suffices because AddHighlight stores none twice.
    if (m_Highlights.erase({row, column}) == 0) return;
    for (std::size_t k = 0; k < HighlightRows.size() && k < HighlightColumns.size(); ++k)
        if (HighlightRows[k] == row && HighlightColumns[k] == column) {
            HighlightRows.erase(HighlightRows.begin() + std::ptrdiff_t(k));
            HighlightColumns.erase(HighlightColumns.begin() + std::ptrdiff_t(k));
            return;
        }
}

void ListCtrl_RodozAzad::RemoveHighlightRow(int row) {
    // The cells of the row go; those of later rows move up by one row, in one
    // pass over the lists.
    std::size_t kept = 0;
    // Compaction in place: the write index kept never passes k, so each entry is read before it
    // can be overwritten. Example: (1,2),(3,0),(2,4) with row 2 deleted becomes (1,2),(2,0).
    for (std::size_t k = 0; k < HighlightRows.size() && k < HighlightColumns.size(); ++k) {
        if (HighlightRows[k] == row) continue;
        HighlightRows[kept] = HighlightRows[k] > row ? HighlightRows[k] - 1 : HighlightRows[k];
        HighlightColumns[kept] = HighlightColumns[k];
        ++kept;
    }
    HighlightRows.resize(kept);
    HighlightColumns.resize(kept);
    // Set keys cannot be edited, so the index is rebuilt from the shifted vectors.
    m_Highlights.clear();
    for (std::size_t k = 0; k < kept; ++k) m_Highlights.emplace(HighlightRows[k], HighlightColumns[k]);
}

void ListCtrl_RodozAzad::ClearHighlights() {
    HighlightRows.clear();
    HighlightColumns.clear();
    m_Highlights.clear();
}

// ---- hover ------------------------------------------------------------------

std::vector<int> ListCtrl_RodozAzad::CollectHoverRows(int column, int row) const {
    std::vector<int> rows;
    // A negative row or column stands for no hovered cell and gives an empty list.
    if (column < 0 || row < 0) return rows;
    rows.push_back(row);
    // The hover spreads to the other selected rows only for a group column whose own row is
    // selected; otherwise the list holds just that row.
    if (contains(GroupColumns, column) && (getItemState(row, ui::LVIS_SELECTED) & ui::LVIS_SELECTED)) {
        for (int r = getNextItem(-1, ui::LVNI_SELECTED); r >= 0; r = getNextItem(r, ui::LVNI_SELECTED))
            if (r != row) rows.push_back(r);
        // Sorting puts the hovered row among the others: hovering row 5 while rows 2 and 7 are
        // selected gives {2, 5, 7}.
        std::sort(rows.begin(), rows.end());
    }
    return rows;
}

void ListCtrl_RodozAzad::UpdateHoverRows() {
    HoverRows = CollectHoverRows(HoverColumn, HoverRow);
}

std::vector<int> ListCtrl_RodozAzad::ClickRows(int column, int row) const {
    // The rows kept during the hover are reused for a click on that same cell, because by the time
    // the click is handled the selection may already be reduced to the clicked row and a fresh
    // collection would lose the group.
    if (column >= 0 && row >= 0 && column == HoverColumn && row == HoverRow && !HoverRows.empty())
        return HoverRows;
    return CollectHoverRows(column, row);
}

bool ListCtrl_RodozAzad::PassesModeFilter(int row, int column) const {
    // In mode 1 only column 1 reacts, and not on the row being edited in place; every other mode
    // lets all cells pass.
    return Mode != 1 || (column == 1 && row != EditRow);
}

void ListCtrl_RodozAzad::InvalidateCell(int row, int column) {
    ui::Rect r;
    // Only the cell's label rectangle is repainted; when the rectangle cannot be obtained nothing
    // is invalidated.
    if (getSubItemRect(row, column, ui::LVIR_LABEL, r)) invalidateRect(&r);
}

void ListCtrl_RodozAzad::OnMouseMove(ui::Point p) {
    // The leave notification is requested once per entry into the window; OnMouseLeave clears
    // Tracking so the next move requests it again.
    if (!Tracking) {
        ui::trackMouseEvent(ui::TME_LEAVE, this, 1);
        Tracking = 1;
    }
    ui::LvHitTestInfo info;
    info.pt = p;
    subItemHitTest(&info);
    int row = info.iItem, column = info.iSubItem;
    // Excluded rows and non-hover columns count as no cell (-1, -1), so moving onto them clears
    // the hover.
    if (row < 0 || column < 0 || contains(ExcludedRows, row) || !contains(HoverColumns, column))
        row = column = -1;
    // Moving inside the same cell repaints nothing and leaves markers as they are.
    if (row == HoverRow && column == HoverColumn) return;

    // The old rows are repainted and unmarked while HoverColumn still names the old column; a row
    // that is also in the new group ends up marked again by the second loop.
    if (HoverColumn >= 0 && HoverRow >= 0 && !HoverRows.empty()) {
        for (int r : HoverRows) {
            if (!PassesModeFilter(r, HoverColumn)) continue;
            InvalidateCell(r, HoverColumn);
            ShowRowMarker(r, false);
        }
    }
    HoverColumn = column;
    HoverRow = row;
    UpdateHoverRows();
    if (HoverColumn >= 0 && HoverRow >= 0) {
        for (int r : HoverRows) {
            if (!PassesModeFilter(r, HoverColumn)) continue;
            InvalidateCell(r, HoverColumn);
            ShowRowMarker(r, true);
        }
    }
}

void ListCtrl_RodozAzad::OnMouseLeave() {
    // Same unhover step as in OnMouseMove, then the state returns to no cell.
    if (HoverColumn >= 0 && HoverRow >= 0) {
        for (int r : HoverRows) {
            if (!PassesModeFilter(r, HoverColumn)) continue;
            ShowRowMarker(r, false);
            InvalidateCell(r, HoverColumn);
        }
        HoverColumn = HoverRow = -1;
        HoverRows.clear();
    }
    // Cleared even with no hover so that the next move requests a new leave notification.
    Tracking = 0;
}

void ListCtrl_RodozAzad::ShowRowMarker(int row, bool on) {
    // Only mode 0 ties rows to frame markers.
    if (Mode != 0) return;
    const bool selected = row >= 0 && (getItemState(row, ui::LVIS_SELECTED) & ui::LVIS_SELECTED);
    // A selected row stays on when the hover leaves it: state is 1 for a selected or hovered row,
    // 0 otherwise; a negative row counts as unselected.
    const int state = selected || on ? 1 : 0;
    // Outside any command: the drawing is changed under a lock of its own.
    auto switchMarker = [&](const std::function<void()>& change) {
        cad::Document* doc = cad::docManager().curDocument();
        // The guard receives the document only when a current document exists and its lock
        // succeeded; otherwise the change runs without a lock.
        const bool locked = doc && cad::docManager().lockDocument(doc) == cad::Status::ok;
        Cad_UnlockDocument unlock(locked ? doc : nullptr);
        change();
        // The screen is refreshed after each change so the marker shows while the mouse is still
        // on the row.
        Cad_Helper::UpdateScreen();
    };
    if (FrameList1) {
        // Rows map one to one onto KeptFrames; an out-of-range row returns here, before the second
        // list is tried as well.
        if (row < 0 || std::size_t(row) >= FrameList1->KeptFrames.size()) return;
        Plot_Drawing1* record = FrameList1->KeptFrames[std::size_t(row)];
        switchMarker([&] { record->SetMarkerState(-1, state); });
    }
    // When both lists are set, each change gets its own lock and screen refresh.
    if (FrameList2 && ListCtrl_SetFrameMarker2)
        switchMarker([&] { ListCtrl_SetFrameMarker2(FrameList2, row, state); });
}

// ---- drawing -------------------------------------------------------------------

void Ui_DrawEyeIcon(ui::DC* dc, int cx, int cy, double s, ui::Color color, bool hovered) {
    ui::Pen pen(ui::PS_SOLID, 1, color);
    ui::Brush fill(color);
    ui::Brush hollow;
    hollow.createHollowBrush();
    // Saving and restoring the DC leaves none of the local pen and brushes selected once they are
    // destroyed.
    const int saved = dc->saveDC();
    dc->selectObject(&pen);
    dc->selectObject(hovered ? &fill : &hollow);
    if (hovered) {
        std::vector<ui::Point> pts;
        // Hovered: twenty steps of 0.31415926 rad cover a full turn, giving a filled circle of
        // radius s; otherwise a hollow circle of radius 1.5s.
        for (int i = 0; i < 20; ++i) {
            const double a = i * 0.31415926;
            pts.push_back({int(cx + s * std::cos(a)), int(cy + s * std::sin(a))});
        }
        dc->polygon(pts);
    } else {
        const double r = 1.5 * s;
        dc->ellipse(ui::Rect{int(cx - r), int(cy - r), int(cx + r), int(cy + r)});
    }
    // Two arcs of half-width w = 5s meet at (cx - w, cy) and (cx + w, cy); with s = 3 the eye is
    // 30 pixels wide.
    const int w = int(5 * s);
    dc->setArcDirection(ui::AD_COUNTERCLOCKWISE);
    dc->arc(ui::Rect{cx - w, int(cy - 2 * s), cx + w, int(cy + 4 * s)}, {cx + w, cy}, {cx - w, cy});
    dc->arc(ui::Rect{cx - w, int(cy - 4 * s), cx + w, int(cy + 2 * s)}, {cx - w, cy}, {cx + w, cy});
    dc->restoreDC(saved);
}

void Ui_DrawRedefineIcon(ui::DC* dc, int cx, int cy, double s, ui::Color color, bool hovered) {
    ui::Pen pen(ui::PS_SOLID, hovered ? 2 : 1, color);
    const int saved = dc->saveDC();
    dc->selectObject(&pen);
    // s is the full cell height here: at s = 20, g = 8 and the hooks run between cy - 5 and cy +
    // 4, on either side of cx.
    const double g = 0.4 * s;
    dc->moveTo(int(cx - g), int(cy - 0.25 * s));
    dc->lineTo(int(cx - g), int(cy + 0.2 * s));
    dc->lineTo(cx, int(cy + 0.2 * s));
    dc->moveTo(int(cx + g), int(cy + 0.2 * s));
    dc->lineTo(int(cx + g), int(cy - 0.25 * s));
    dc->lineTo(cx, int(cy - 0.25 * s));
    dc->restoreDC(saved);
}

void Ui_DrawDeleteMark(ui::DC* dc, const ui::Rect& cell, bool hovered) {
    ui::Rect r = cell;
    const unsigned format = ui::DT_SINGLELINE | ui::DT_CENTER | ui::DT_VCENTER;
    if (hovered) {
        // The hovered mark is a red X and the previous text colour is put back; otherwise a check
        // mark in the cell's colour.
        const ui::Color previous = dc->setTextColor(ui::rgb(255, 0, 0));
        dc->drawText(L"X", r, format);
        dc->setTextColor(previous);
    } else {
        dc->drawText(L"√", r, format);
    }
}

void ListCtrl_RodozAzad::DrawItem(ui::DrawItemStruct* dis) {
    // A negative item index or a missing DC draws nothing.
    if (!dis || dis->itemID < 0 || !dis->dc) return;
    ui::DC* dc = dis->dc;
    const int row = dis->itemID;
    const bool selected = (getItemState(row, ui::LVIS_SELECTED) & ui::LVIS_SELECTED) != 0;
    const ui::Color rowText =
        selected ? ui::sysColor(ui::COLOR_HIGHLIGHTTEXT) : ui::sysColor(ui::COLOR_WINDOWTEXT);
    // Zebra rows: even rows light grey, odd rows the window colour, and a selected row's highlight
    // colour overrides both.
    const ui::Color rowBack = selected       ? ui::sysColor(ui::COLOR_HIGHLIGHT)
                              : row % 2 == 0 ? ui::rgb(230, 230, 230)
                                             : ui::sysColor(ui::COLOR_WINDOW);

    // A bold copy of the list's font (weight 700) is built on every paint for hovered cells.
    ui::LogFont boldFace = getFont().logFont();
    boldFace.weight = 700;
    ui::Font bold;
    bold.createFontIndirect(boldFace);
    ui::Font normal = getFont();

    // The DC's state comes back as it was, whatever the cells selected.
    const int saved = dc->saveDC();
    // Texts draw without filling their background, so the fill from fillSolidRect shows through.
    dc->setBkMode(ui::TRANSPARENT);
    // Objects of this drawing are selected first, so that helpers which put
    // back what they found put back something that lives.
    ui::Pen rowPen(ui::PS_SOLID, 1, rowText);
    ui::Brush rowBrush(rowBack);
    dc->selectObject(&rowPen);
    dc->selectObject(&rowBrush);
    dc->selectObject(&normal);
    int left = dis->rcItem.left;
    for (int column = 0; column < getColumnCount(); ++column) {
        ui::ListColumn info;
        getColumn(column, info);
        // Cells are laid out by summing column widths from the row's left edge, in column index
        // order.
        ui::Rect cell{left, dis->rcItem.top, left + info.width, dis->rcItem.bottom};
        left += info.width;

        // Colour precedence: red highlight, then grey text over it, then green hover over both;
        // the background is dark grey only for GreyRows.
        ui::Color text = rowText;
        if (IsHighlighted(row, column)) text = ui::rgb(255, 0, 0);
        if (contains(GreyTextColumns, column) || contains(GreyTextRows, row)) text = ui::rgb(192, 192, 192);
        dc->fillSolidRect(cell, contains(GreyRows, row) ? ui::rgb(160, 160, 160) : rowBack);

        const bool hovered = column == HoverColumn && contains(HoverRows, row);
        // hovered covers every row of the group in the hovered column, exact only the cell under
        // the mouse: icons fill or thicken for exact, while the DEL mark turns red for hovered.
        const bool exact = column == HoverColumn && row == HoverRow;
        dc->selectObject(hovered ? &bold : &normal);
        if (hovered) {
            text = ui::rgb(0, 200, 0);
            // Mode 1 also frames the hovered cells with a green rectangle inset by 2 pixels.
            if (Mode == 1)
                Gdi_Helper::DrawRectangle(dc, cell.left + 2, cell.right - 2, cell.top + 2, cell.bottom - 2, 1,
                                          0, 200, 0);
        }
        dc->setTextColor(text);

        const std::wstring content = getItemText(row, column);
        const int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
        if (equalNoCase(content, L"EYE")) {
            // The eye scale is a seventh of the cell height: a 21-pixel cell gives s = 3.
            Ui_DrawEyeIcon(dc, cx, cy, cell.height() / 7.0, text, exact);
        } else if (equalNoCase(content, L"REDEFINE")) {
            Ui_DrawRedefineIcon(dc, cx, cy, cell.height(), text, exact);
        } else if (equalNoCase(content, L"DEL")) {
            Ui_DrawDeleteMark(dc, cell, hovered);
        } else {
            // Alignment follows the column's format; text is top-aligned on one line and ends with
            // an ellipsis when too wide.
            unsigned align = info.format == ui::LVCFMT_RIGHT    ? ui::DT_RIGHT
                             : info.format == ui::LVCFMT_CENTER ? ui::DT_CENTER
                                                                : ui::DT_LEFT;
            dc->drawText(content, cell, ui::DT_SINGLELINE | ui::DT_END_ELLIPSIS | ui::DT_TOP | align);
        }
    }
    dc->restoreDC(saved);
}

// ---- column sizes and selection --------------------------------------------------

namespace {

// The width is the larger of the contents-only and header-inclusive autosize, plus 8: contents 60
// and header 85 give 93.
void fitColumn(ui::ListCtrl& list, int column) {
    list.setColumnWidth(column, ui::LVSCW_AUTOSIZE);
    const int contents = list.getColumnWidth(column);
    list.setColumnWidth(column, ui::LVSCW_AUTOSIZE_USEHEADER);
    const int header = list.getColumnWidth(column);
    list.setColumnWidth(column, std::max(contents, header) + 8);
}

// The list's rectangle in the parent's coordinates.
ui::Rect rectInParent(ui::ListCtrl& list, ui::Wnd* parent) {
    // Screen coordinates turned into the parent's client coordinates for moveWindow; with no
    // parent they stay in screen coordinates.
    ui::Rect r = list.getWindowRect();
    if (parent) parent->screenToClient(r);
    return r;
}

} // namespace

void Ui_AutoSizeListColumn(ui::ListCtrl& list, int column, ui::Wnd* parent) {
    list.setRedraw(false);
    // Fitting the last column to its header would stretch it over the rest
    // of the list: the list is half as wide for the time.
    const bool last = column == list.getColumnCount() - 1;
    const ui::Rect full = rectInParent(list, parent);
    // Only when the last column is fitted is the list narrowed to half its width, then restored to
    // its full rectangle.
    if (last) list.moveWindow(full.left, full.top, full.width() / 2, full.height());
    fitColumn(list, column);
    if (last) list.moveWindow(full);
    list.setRedraw(true);
}

void Ui_AutoSizeListColumns(ui::ListCtrl& list, ui::Wnd* parent) {
    list.setRedraw(false);
    const ui::Rect full = rectInParent(list, parent);
    // All columns are fitted at half width, then the list gets its full rectangle back.
    list.moveWindow(full.left, full.top, full.width() / 2, full.height());
    for (int column = 0; column < list.getColumnCount(); ++column) fitColumn(list, column);
    list.moveWindow(full);
    list.setRedraw(true);
}

// Searching from -1 starts at the first row; -1 comes back when no row is selected.
int Ui_FirstSelectedItem(const ui::ListCtrl& list) {
    return list.getNextItem(-1, ui::LVNI_SELECTED);
}
