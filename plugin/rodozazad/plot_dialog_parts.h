// What the plot dialogs share: the plot-style combo, the background-colour
// box and the controls of a run.
#pragma once

#include "ui/gdi.h"

#include <initializer_list>

class CGradientProgressCtrl;
struct Dwg_PlotSetting;
namespace ui {
class ComboBox;
class Wnd;
} // namespace ui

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

// A batch dialog's run begins: the progress bar 488 and the abort button 934
// are shown, the dialog's idle buttons hidden, and the bar set to
// lower..upper with step 1 at position 0.
void Plot_BeginRunControls(ui::Wnd& dialog, CGradientProgressCtrl& bar, int lower, int upper,
                           std::initializer_list<int> idleButtons);
// The run ended: the bar and the abort button hidden, the idle buttons shown.
void Plot_EndRunControls(ui::Wnd& dialog, std::initializer_list<int> idleButtons);
