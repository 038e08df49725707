// The logic of the paper pickers: the placement of the five lengthened paper
// families at the head of the picker's second column, and the checks of a
// custom paper size typed in millimetres.
#pragma once

#include <string>
#include <vector>

// Moves the items at positions 5-9 (the lengthened families "A4加长" ...
// "A0加长") to positions p ... p + 4, p being the rows per column of a picker
// with extraColumns + 1 columns, so that they head the second column. The
// proposed position `chosen` moves with its item. Returns p, which
// Paper_MapChoiceToItem needs. With fewer than 10 items, or too few for a
// second column, nothing moves and the result (5) maps every choice to itself.
int Paper_MoveLengthenedItems(std::vector<std::wstring>& items, int extraColumns, int& chosen);

// Maps a chosen position of the moved picker back to the item order before the
// move; the position after the last item (the custom-paper entry) and every
// other position outside the moved range stay.
int Paper_MapChoiceToItem(int chosen, int rowsPerColumn);

// Control ids of the custom-paper dialog's two edits.
constexpr int Paper_IdFirstSide = 880;
constexpr int Paper_IdSecondSide = 879;

// Outcome of the OK check of a typed custom paper size.
struct Paper_CustomSizeCheck {
    enum Outcome {
        Accept,   // store the sides and close
        Refuse,   // show Text (information box) and put the focus on FocusEdit
        AskSmall, // ask Text (Yes/No); Yes accepts, No puts the focus on FocusEdit
    };
    Outcome Result = Accept;
    std::wstring Text;
    int FocusEdit = 0;
};

// Checks the two typed sides in the dialog's order: each side must give at
// least 1 mm once cut to whole millimetres (the size is stored that way) and
// at most 5080 mm; a side below 50 mm is asked about.
Paper_CustomSizeCheck Paper_CheckCustomSize(double firstSide, double secondSide);
