// What the plot dialogs share: the plot-style combo and the background-colour
// box.
#pragma once

#include "ui/gdi.h"

struct Dwg_PlotSetting;
namespace ui {
class ComboBox;
}

// Empties the combo and fills it with the current layout's plot-style tables,
// each with one leading blank, under a document lock. The index of the
// layout's current table (ignoring case) is selected; when none matches, that
// of the configuration's last chosen table; else 0. The index is returned in
// `index` and selected in the combo.
void Plot_FillStyleCombo(ui::ComboBox& combo, int& index);

// The background-colour box (DWF, JPG and PNG output): filled with the
// settings' colour; while the mouse is over it, a 5-pixel frame and the word
// "背景色" in the inverse colour.
void Plot_PaintColourBox(ui::DC& dc, const ui::Rect& box, const Dwg_PlotSetting& setting, bool hovered);
