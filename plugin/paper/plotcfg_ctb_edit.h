// The lineweight button beside the plot-style combo boxes of the batch
// dialogs and of the single-plot settings.
#pragma once

#include <string>
#include <vector>

namespace ui {
class ComboBox;
class Wnd;
} // namespace ui

// The lineweight button beside a plot-style combo box. The table name is the
// combo box's current text (shown after one blank). The table is looked for in
// the plot-style folders; when none has it nothing happens. For the plug-in's
// own three tables a chooser offers the lineweight choices with the table's
// remembered choice proposed; a chosen lineweight is remembered and written
// into the table. Any other table, and the choice "自行编辑", is opened in the
// host's plot-style editor (styexe.exe in the host folder), which is waited for.
void PlotCfg_EditCtbLineweight(ui::Wnd* owner, const std::wstring& tableName, ui::ComboBox* combo,
                               int& selected);

// After the host's editor: when the plot-style list now holds more tables
// than the combo box has items (a table was added in the editor), the combo
// box is refilled with every name after one blank, and the selected index
// becomes the position of the name equal (without case) to the edited table;
// when none is equal it stays, and a negative index becomes 0.
void PlotCfg_RefillStyleCombo(ui::ComboBox& combo, const std::vector<std::wstring>& styleSheets,
                              const std::wstring& tableName, int& selected);
