// The batch list control: an owner-drawn report list with zebra rows, red
// highlighted cells, grey cells and rows, small icons in place of the cell
// texts "EYE", "REDEFINE" and "DEL", and a bold green mark on the hovered
// cell. In mode 0 the hover also lights the on-screen marker of the frame
// behind the row. With the helpers that size columns and find the selected
// row.
//
// The owning dialog subclasses its template's list into the control, fills
// the lists and pointers in its initialisation and keeps them in step with
// its rows (RemoveHighlightRow when a row is deleted).
#pragma once

#include "ui/controls.h"
#include "ui/gdi.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

class Plot_List1;
class Plot_List2;

class ListCtrl_RodozAzad : public ui::ListCtrl {
public:
    ListCtrl_RodozAzad();

    // 0: hover lights frame markers; 1: hover draws a green frame around the
    // cell (quick commands); any other value: hover only marks the text.
    int Mode = 0;
    int EditRow = -1; // row edited in place (mode 1); -1 none
    int HoverColumn = -1;
    int HoverRow = -1;
    std::vector<int> HoverRows;       // rows that go with the hovered cell
    int Tracking = 0;                 // leave notification requested
    Plot_List1* FrameList1 = nullptr; // row i is record i of KeptFrames; not owned
    Plot_List2* FrameList2 = nullptr; // row i is record i of Frames; not owned
    std::vector<int> HoverColumns; // columns in which a cell can be hovered
    std::vector<int> GroupColumns; // hovering a selected row marks every selected row
    std::vector<int> GreyTextColumns;
    std::vector<int> GreyTextRows;
    std::vector<int> ExcludedRows; // never hovered
    std::vector<int> GreyRows;     // grey background

    // The red cells: entry k is the cell (HighlightRows[k], HighlightColumns[k]),
    // in the order they were added. They change through the functions below,
    // which keep an ordered index of the cells so that a list of many rows
    // looks each cell up in logarithmic time.
    std::vector<int> HighlightRows;
    std::vector<int> HighlightColumns;
    using Highlight = std::pair<int, int>;
    void AddHighlight(int row, int column);
    void RemoveHighlight(int row, int column);
    // Drops the highlights of a deleted row and moves those of later rows up.
    void RemoveHighlightRow(int row);
    bool IsHighlighted(int row, int column) const;
    void ClearHighlights();
    // The red cells, ordered.
    const std::set<Highlight>& Highlights() const { return m_Highlights; }

    // The hovered row and, for a group column of a selected row, every other
    // selected row, ascending; empty for no cell.
    std::vector<int> CollectHoverRows(int column, int row) const;
    void UpdateHoverRows();
    // The rows a click on the cell acts on: those kept while the mouse
    // hovered that cell, before the click made the clicked row the only
    // selected one; for a cell not hovered, those collected now.
    std::vector<int> ClickRows(int column, int row) const;
    // Mode 0: switches the marker of the frame behind the row (a selected row
    // stays on), with the current document locked for the time.
    void ShowRowMarker(int row, bool on);

    void PreSubclassWindow() override;
    void DrawItem(ui::DrawItemStruct* dis) override;

private:
    std::set<Highlight> m_Highlights;
    void OnMouseMove(ui::Point p);
    void OnMouseLeave();
    bool PassesModeFilter(int row, int column) const;
    void InvalidateCell(int row, int column);
};

// The markers of frames found by frame definition are switched through this
// function, installed by their records: (list, row, state); false when the
// row is no frame of the list.
extern std::function<bool(Plot_List2* list, int row, int state)> ListCtrl_SetFrameMarker2;

// Column widths fitted to the contents or the header, whichever is larger,
// plus 8 pixels, with the list kept at its full width afterwards.
void Ui_AutoSizeListColumn(ui::ListCtrl& list, int column, ui::Wnd* parent);
void Ui_AutoSizeListColumns(ui::ListCtrl& list, ui::Wnd* parent);
// The first selected row, or -1.
int Ui_FirstSelectedItem(const ui::ListCtrl& list);

// The icons of the cells "EYE", "REDEFINE" and "DEL".
void Ui_DrawEyeIcon(ui::DC* dc, int cx, int cy, double s, ui::Color color, bool hovered);
void Ui_DrawRedefineIcon(ui::DC* dc, int cx, int cy, double s, ui::Color color, bool hovered);
void Ui_DrawDeleteMark(ui::DC* dc, const ui::Rect& cell, bool hovered);
