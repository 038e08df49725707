#include "rodozazad/batch_file_dialog.h"

#include <algorithm>
#include <cstdio>

std::vector<int> Plot_RowsToRemove(int firstRow, const std::vector<int>& selectedRows,
                                   const std::function<bool(int row)>& valid) {
    std::vector<int> rows;
    if (selectedRows.size() < 2)
        rows.push_back(firstRow);
    else
        rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return !valid(r); }), rows.end());
    return rows;
}

std::wstring Plot_RowNumberText(int row) {
    wchar_t number[32];
    std::swprintf(number, 32, L"%4d", row + 1);
    return number;
}
