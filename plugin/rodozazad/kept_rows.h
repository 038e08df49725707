// Removing rows of a batch dialog whose rows are the kept frames of a
// Plot_List1 (the dialogs to files by geometry and to paper).
#pragma once

#include <functional>
#include <vector>

class ListCtrl_RodozAzad;
class Plot_List1;
namespace ui {
class Dialog;
}

// What a removal works on: the dialog, its list and frames, its sort type,
// and what the dialog does of its own.
struct Plot_KeptRows {
    ui::Dialog& Dialog;
    ListCtrl_RodozAzad& List;
    Plot_List1& Frames;
    int SortType = 1;
    std::function<bool(int row)> Valid;
    // The list filled again without sorting.
    std::function<void()> Rebuild;
    // After the rows from the first removed one on were renumbered.
    std::function<void()> Renumbered;
};

// Removes the first row, or every row of selectedRows when it holds two or
// more (invalid indices are passed over), taking each from the last to the
// first out of the list and the kept frames and deleting its record; with
// eraseMarkers its marker is erased first. The remaining frames are put into
// the sort type's order: when that moved any, the list is rebuilt; otherwise
// the rows after the first removed one get their numbers and marker serials
// again and OK is disabled when no row is left. Then the screen is updated.
void Plot_DeleteKeptRows(const Plot_KeptRows& rows, int firstRow, int eraseMarkers,
                         const std::vector<int>& selectedRows);
