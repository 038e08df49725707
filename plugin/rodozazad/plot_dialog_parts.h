// What the plot dialogs share: the plot-style combo, the background-colour
// box, and the controls both batch dialogs to files have (picture buttons,
// the output-folder link, the colour box, the margin combo, the run's
// progress controls, duplicate marks and marker states of the list).
#pragma once

#include "ui/gdi.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

struct Dwg_PlotSetting;
class Hover_Button;
class Ico_Button;
class ListCtrl_RodozAzad;
class Pic_Button;
class CGradientProgressCtrl;
namespace ui {
class ComboBox;
class Dialog;
class ListCtrl;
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

// ---- the batch dialogs to files -------------------------------------------------------------

// 1 while the mouse is over the output-folder label of the open batch dialog
// (and the label is a link, folder choice 2).
extern std::uint8_t App_FolderLabelHover;

// Ids both batch dialogs to files give the same controls.
inline constexpr int Plot_IdColourBox = 399;
inline constexpr int Plot_IdFolderLabel = 877;
inline constexpr int Plot_IdProgress = 488;
inline constexpr int Plot_IdAbort = 934;

// A 32 x 32 Pic_Button of the dialog with its icons, cursor 709 and a red
// caption while hovered, tracking the hover without capturing the mouse.
void Plot_BindPicButton(ui::Dialog& dialog, Pic_Button& button, int id, int hotIcon, int normalIcon);
// The style-table button: icons 667 (hot) and 666 of 16 x 16, cursor 709.
void Plot_BindStyleButton(ui::Dialog& dialog, Ico_Button& button, int id);

// The child's rectangle in the dialog's client coordinates (1 x 1 at the
// origin when the child is missing).
ui::Rect Plot_ChildRect(const ui::Dialog& dialog, int id);
bool Plot_Inside(const ui::Rect& r, ui::Point p);

// Output formats 0 PDF ... 6 drawing files.
inline constexpr int Plot_FormatPdf = 0;
inline constexpr int Plot_FormatDwf = 1;
inline constexpr int Plot_FormatPng = 3;
inline constexpr int Plot_FormatPlt = 4;
inline constexpr int Plot_FormatEps = 5;
inline constexpr int Plot_FormatDwg = 6;
// The colour box serves DWF, JPG and PNG output.
bool Plot_ColourBoxFormat(int format);
// Item 1 of the folder combo follows the format: " 源文件路径\\PDF" ...;
// a format outside 0-6 leaves it.
void Plot_SetFormatFolderItem(ui::ComboBox& folders, int format);

// The folder label shows the folder of the choice and format (the custom
// folder for choice 2) and is repainted.
void Plot_ShowOutputFolder(ui::Dialog& dialog, int choice, int format, Dwg_PlotSetting& setting,
                           std::wstring& label);

// A left click in the dialog: on the folder label while the choice is 2 the
// folder picker sets the custom folder (without a trailing "\") and the
// label; inside the active colour box the colour dialog sets the background
// colour. True when a colour was chosen (the caller writes the plotter files
// again).
bool Plot_ClickFolderOrColour(ui::Dialog& dialog, ui::Point p, int folderChoice, bool colourBoxActive,
                              Dwg_PlotSetting& setting, std::wstring& label);

// The mouse moved: the buttons re-test their hover state, the hover flags
// of the folder label (choice 2 only) and the colour box (when active) are
// recomputed and the control repainted when its flag changed.
void Plot_TrackHover(ui::Dialog& dialog, ui::Point p, std::initializer_list<Hover_Button*> buttons,
                     int folderChoice, bool colourBoxActive);

// Colours the folder label while it is a link (choice 2): blue, and bold
// green while hovered. True when the control was the label.
bool Plot_ColourFolderLabel(ui::DC& dc, ui::Wnd* control, int folderChoice, ui::Font& bold);

// The margin combo's selection changed: when the index changed, the selected
// item is read into the settings' margin. True when the caller recomputes
// the papers.
bool Plot_MarginSelChanged(ui::Dialog& dialog, int comboId, int& index, Dwg_PlotSetting& setting);
// The margin combo lost the focus: the typed text is read and the combo
// refilled. True when the margin changed.
bool Plot_MarginFocusLost(ui::Dialog& dialog, int comboId, int& index, Dwg_PlotSetting& setting);

// A run begins: progress bar and abort button shown, the idle controls
// hidden, range lower..upper, step 1, position 0. When it ends, the other
// way round.
void Plot_BeginRunControls(ui::Dialog& dialog, CGradientProgressCtrl& progress, int lower, int upper,
                           std::initializer_list<int> idleIds);
void Plot_EndRunControls(ui::Dialog& dialog, std::initializer_list<int> idleIds);

// Removes the red mark of the column from every row, then marks the column
// red in both rows of every pair whose values are equal ignoring case as the
// file system ignores it (File_SameName; empty values are equal to each
// other).
void Plot_MarkDuplicates(ListCtrl_RodozAzad& list, int column, int rows,
                         const std::function<const std::wstring&(int row)>& value);

// Under a document lock every row's marker gets state 1 when its row is
// selected and 0 otherwise; then the screen is updated.
void Plot_ShowSelectedMarkers(const ui::ListCtrl& list, int rows,
                              const std::function<void(int row, int state)>& setState);
