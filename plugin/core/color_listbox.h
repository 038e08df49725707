// An owner-drawn list box whose items each carry their own text colour (kept
// as the item data). The owning template makes the list box owner-drawn with
// fixed item height, with strings, notifying its parent, unsorted.
#pragma once

#include "ui/controls.h"

#include <string>

class CColorListBox : public ui::ListBox {
public:
    CColorListBox();

    ui::Color BkColor;  // background of the items and of the empty part below
    int TextHeight = 0; // measured height of the list box's font; 0 = not yet

    // Appends the text with its colour; the new index, or the list box's
    // error value when it refuses the string (nothing stored then).
    int AddColorItem(const std::wstring& text, ui::Color color);
    // The same, inserting at the index.
    int InsertColorItem(int index, const std::wstring& text, ui::Color color);
    // Items compare equal.
    int CompareItem() const { return 0; }
    // Reads the height of the list box's font.
    void MeasureTextHeight();

    void DrawItem(ui::DrawItemStruct* dis) override;
};
