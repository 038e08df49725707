// The margin combo of the single-plot settings and of the batch dialogs to
// files: an editable drop-down list of the margins 0, +1, -1, ... +10, -10 mm
// (and the current value when it lies beyond them), where the user may also
// type a margin of his own in whole millimetres, -100 to 100.
#pragma once

#include <string>

namespace ui {
class ComboBox;
}

// Empties the combo and fills it with " 不留白", " + 01 mm", " - 01 mm", ...,
// " + 10 mm", " - 10 mm" (21 entries); a value beyond ±10 gets a 22nd entry
// " + %d mm" or " - %d mm". The entry of the value is selected and its
// position stored in index.
void Plot_FillMarginCombo(ui::ComboBox& combo, int& index, int value);

// Reads a margin from the selected entry (fromSelection) or from the typed
// text of the combo. The full-width minus "－" and the full stop "。" count as
// their plain forms, and the text is cut before its first "."; what is left
// must be a whole number: an optional sign and digits, blanks around them and
// a trailing "mm" allowed, which is how the entries read; the entry " 不留白"
// is 0. A number within -100 … 100 that differs from value becomes the value
// and true is returned; any other text, and a number out of range (long digit
// strings saturate and so are out of range), leave the value and return false.
bool Plot_ParseMarginText(ui::ComboBox& combo, int index, int& value, bool fromSelection);

// What leaving the combo does: the typed text is read (Plot_ParseMarginText),
// then the combo is refilled with the value, new or old, which also sets the
// index. The result of the reading.
bool Plot_MarginComboKillFocus(ui::ComboBox& combo, int& index, int& value);
