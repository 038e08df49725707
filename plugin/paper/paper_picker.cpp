/*
 * Position arithmetic for the picker and the check of a typed custom size. The move and the
 * mapping back undo each other over the shifted ranges and share the rows-per-column value. The
 * check returns an outcome for the dialog to act on.
 */
#include "paper/paper_picker.h"

#include <iterator>

namespace {

// Position of the first lengthened family among the picker's items.
constexpr int Paper_FirstLengthened = 5;
constexpr int Paper_LengthenedCount = 5;

} // namespace

int Paper_MoveLengthenedItems(std::vector<std::wstring>& items, int extraColumns, int& chosen) {
    const int count = static_cast<int>(items.size());
    // Rows per column, rounded up: 12 items in 2 columns give (12 + 1) / 2 = 6.
    const int rows = (count + extraColumns) / (extraColumns + 1);
    // After taking the five out, the second column must start within the list.
    if (count < Paper_FirstLengthened + Paper_LengthenedCount || rows < Paper_FirstLengthened ||
        rows > count - Paper_LengthenedCount) {
        return Paper_FirstLengthened;
    }

    const auto first = items.begin() + Paper_FirstLengthened;
    std::vector<std::wstring> lengthened(std::make_move_iterator(first),
                                         std::make_move_iterator(first + Paper_LengthenedCount));
    items.erase(first, first + Paper_LengthenedCount);
    // Example with 12 items and 6 rows: the lengthened items go to 6-10, item 10 moves to 5 and
    // item 11 stays at 11.
    items.insert(items.begin() + rows, std::make_move_iterator(lengthened.begin()),
                 std::make_move_iterator(lengthened.end()));

    if (chosen >= Paper_FirstLengthened && chosen < Paper_FirstLengthened + Paper_LengthenedCount) {
        chosen += rows - Paper_FirstLengthened;
    } else if (chosen >= Paper_FirstLengthened + Paper_LengthenedCount && chosen <= rows + 4) {
        chosen -= Paper_LengthenedCount;
    }
    return rows;
}

int Paper_MapChoiceToItem(int chosen, int rowsPerColumn) {
    if (chosen >= rowsPerColumn && chosen < rowsPerColumn + Paper_LengthenedCount) {
        return chosen - rowsPerColumn + Paper_FirstLengthened;
    }
    // With 6 rows, position 8 maps back to 7 and position 5 to 10.
    if (chosen >= Paper_FirstLengthened && chosen < rowsPerColumn) return chosen + Paper_LengthenedCount;
    return chosen;
}

Paper_CustomSizeCheck Paper_CheckCustomSize(double firstSide, double secondSide) {
    // A side is stored cut to whole millimetres: one below 1 mm would become a
    // paper side of 0.
    const wchar_t* notPositive = L"尺寸应大于 0 !";
    const wchar_t* tooLarge = L"尺寸过大，不能超过 5080 mm (即200英寸) !";
    // Testing for not-at-least refuses a NaN side as well.
    if (!(firstSide >= 1.0)) return {Paper_CustomSizeCheck::Refuse, notPositive, Paper_IdFirstSide};
    if (!(secondSide >= 1.0)) return {Paper_CustomSizeCheck::Refuse, notPositive, Paper_IdSecondSide};
    if (firstSide > 5080) return {Paper_CustomSizeCheck::Refuse, tooLarge, Paper_IdFirstSide};
    if (secondSide > 5080) return {Paper_CustomSizeCheck::Refuse, tooLarge, Paper_IdSecondSide};
    // Reached only with both sides in 1 to 5080; the first side gets the focus when both are
    // small.
    if (firstSide < 50 || secondSide < 50) {
        return {Paper_CustomSizeCheck::AskSmall, L"尺寸过小，小于50 mm。\n\n是否确认 ？",
                firstSide < 50 ? Paper_IdFirstSide : Paper_IdSecondSide};
    }
    return {};
}
