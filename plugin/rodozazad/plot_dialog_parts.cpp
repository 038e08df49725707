/*
 * Helpers the plot dialogs share, each a free function that a dialog's handler calls with its own
 * controls and its Dwg_PlotSetting. The folder label and the colour box are hit-tested through
 * Plot_ChildRect and Plot_Inside, both in the mouse-move path (Plot_TrackHover) and in the click
 * path (Plot_ClickFolderOrColour). Plot_TrackHover keeps the global flags App_FolderLabelHover and
 * App_ColourBoxHover and repaints a control only when its flag flips. Plot_ColourFolderLabel reads
 * the label's flag while painting; Plot_PaintColourBox is given its hover state as an argument.
 * Plot_BeginRunControls and Plot_EndRunControls are meant as a pair around a run, with the same
 * idle ids.
 */
#include "rodozazad/plot_dialog_parts.h"

#include "rodozazad/margin_combo.h"
#include "rodozazad/plot_output.h"
#include "rodozazad/single_plot_dialog.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/file_name_clean.h"
#include "core/gdi_helper.h"
#include "core/listctrl_rodozazad.h"
#include "core/path_dialog.h"
#include "core/ui_buttons.h"
#include "core/ui_progress.h"
#include "frames/frame_markers.h"
#include "paper/layout_plot_settings.h"

#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/dialog.h"

#include <algorithm>
#include <unordered_map>

// The combo's items follow layout.StyleSheets one for one, so an index from indexOf is also the
// index of the combo item.
void Plot_FillStyleCombo(ui::ComboBox& combo, int& index) {
    combo.resetContent();
    Layout_DocumentLock lock;
    Layout_PlotSettings layout;
    auto indexOf = [&](const std::wstring& name) {
        for (std::size_t i = 0; i < layout.StyleSheets.size(); ++i)
            if (App_EqualNoCase(layout.StyleSheets[i], name)) return static_cast<int>(i);
        return -1;
    };
    // Only the shown text gets the leading blank; the matching below compares the bare names, so
    // the blank never stops a match.
    for (const std::wstring& name : layout.StyleSheets) combo.addString(L" " + name);
    index = indexOf(layout.StyleSheet);
    if (index < 0) index = indexOf(ZUzuz_Config.StyleTableName);
    // With no style tables at all the combo stays empty and index 0 is still selected.
    if (index < 0) index = 0;
    combo.setCurSel(index);
}

void Plot_PaintColourBox(ui::DC& dc, const ui::Rect& box, const Dwg_PlotSetting& setting, bool hovered) {
    dc.fillSolidRect(box, ui::rgb(setting.BackColorR, setting.BackColorG, setting.BackColorB));
    if (!hovered) return;

    // Each channel is inverted for the frame and the text, so a white background (255, 255, 255)
    // gives black (0, 0, 0).
    const int red = 255 - setting.BackColorR, green = 255 - setting.BackColorG,
              blue = 255 - setting.BackColorB;
    Gdi_Helper::DrawRectangle(&dc, box.left, box.right, box.top, box.bottom, 5, red, green, blue);
    ui::LogFont lf;
    // The font scales with the box: a box 40 pixels high gives a font height of 24 and a width of
    // 12.
    lf.height = static_cast<int>(box.height() * 0.6);
    lf.width = static_cast<int>(box.height() * 0.3);
    lf.weight = ui::FW_BOLD;
    lf.faceName = L"宋体";
    ui::Font font;
    font.createFontIndirect(lf);
    // The DC's own state is saved and put back whole: the font selected
    // before may be one the DC only holds a copy of.
    const int saved = dc.saveDC();
    dc.selectObject(&font);
    dc.setBkMode(ui::TRANSPARENT);
    dc.setTextColor(ui::rgb(red, green, blue));
    ui::Rect text = box;
    dc.drawText(L"背景色", text, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
    dc.restoreDC(saved);
}

// ---- the batch dialogs to files -------------------------------------------------------------

std::uint8_t App_FolderLabelHover = 0;

namespace {

const wchar_t* const kFormatFolders[] = {L" 源文件路径\\PDF", L" 源文件路径\\DWF", L" 源文件路径\\JPG",
                                         L" 源文件路径\\PNG", L" 源文件路径\\PLT", L" 源文件路径\\EPS",
                                         L" 源文件路径\\DWG"};

} // namespace

void Plot_BindPicButton(ui::Dialog& dialog, Pic_Button& button, int id, int hotIcon, int normalIcon) {
    // When the control cannot be subclassed, the button is left without icons, cursor or colours.
    if (!button.subclassDlgItem(id, &dialog)) return;
    button.SetIcons(hotIcon, normalIcon, 32, 32);
    button.SetCursorResource(709);
    button.SetHotTextColor(ui::rgb(255, 0, 0), 0);
    button.SetNoCapture(true);
}

void Plot_BindStyleButton(ui::Dialog& dialog, Ico_Button& button, int id) {
    if (!button.subclassDlgItem(id, &dialog)) return;
    button.SetIcons(667, 666, 16, 16);
    button.SetCursorResource(709);
    button.SetNoCapture(true);
}

ui::Rect Plot_ChildRect(const ui::Dialog& dialog, int id) {
    ui::Wnd* child = dialog.getDlgItem(id);
    // The 1 x 1 fallback rectangle holds only the point (0, 0), so hit tests against a missing
    // child almost never pass.
    if (child == nullptr) return {0, 0, 1, 1};
    ui::Rect rect = child->getWindowRect();
    dialog.screenToClient(rect);
    return rect;
}

bool Plot_Inside(const ui::Rect& r, ui::Point p) {
    // Right and bottom edges are excluded, so a point on box.right is outside.
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

bool Plot_ColourBoxFormat(int format) {
    // Formats 1, 2 and 3 pass; PDF (0) and PLT (4) and above do not.
    return format >= Plot_FormatDwf && format <= Plot_FormatPng;
}

void Plot_SetFormatFolderItem(ui::ComboBox& folders, int format) {
    // The bounds check keeps the index within the seven entries of kFormatFolders.
    if (format >= 0 && format <= Plot_FormatDwg) folders.setItemText(1, kFormatFolders[format]);
}

void Plot_ShowOutputFolder(ui::Dialog& dialog, int choice, int format, Dwg_PlotSetting& setting,
                           std::wstring& label) {
    label = Plot_OutputFolder(choice, format, setting.CustomFolder);
    dialog.setDlgItemText(Plot_IdFolderLabel, label);
    if (ui::Wnd* control = dialog.getDlgItem(Plot_IdFolderLabel)) control->invalidate();
}

bool Plot_ClickFolderOrColour(ui::Dialog& dialog, ui::Point p, int folderChoice, bool colourBoxActive,
                              Dwg_PlotSetting& setting, std::wstring& label) {
    // The label is clickable only for folder choice 2; for other choices a click on it falls
    // through to the colour-box test.
    if (folderChoice == 2 && Plot_Inside(Plot_ChildRect(dialog, Plot_IdFolderLabel), p)) {
        CPathDialog picker(L"Korvix批打印软件", L"请选择放置打印文件的目录：", setting.CustomFolder.c_str(),
                           &dialog);
        if (picker.DoModal() == 1) {
            // Pulls the controls' current values into the dialog's members before the label text
            // is changed.
            dialog.UpdateData(true);
            std::wstring folder = picker.GetPathName();
            while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
            setting.CustomFolder = folder;
            label = folder;
            dialog.setDlgItemText(Plot_IdFolderLabel, label);
        }
        // A folder pick returns false even when a folder was chosen; true is kept for a new colour
        // only.
        return false;
    }
    if (!colourBoxActive || !Plot_Inside(Plot_ChildRect(dialog, Plot_IdColourBox), p)) return false;
    ui::ColorRequest request;
    request.owner = &dialog;
    request.initial = ui::rgb(0, 0, 0);
    const auto colour = ui::chooseColor(request);
    // A cancelled colour dialog leaves the settings and the box as they were.
    if (!colour) return false;
    setting.BackColorR = ui::redOf(*colour);
    setting.BackColorG = ui::greenOf(*colour);
    setting.BackColorB = ui::blueOf(*colour);
    const ui::Rect box = Plot_ChildRect(dialog, Plot_IdColourBox);
    dialog.invalidateRect(&box);
    return true;
}

void Plot_TrackHover(ui::Dialog& dialog, ui::Point p, std::initializer_list<Hover_Button*> buttons,
                     int folderChoice, bool colourBoxActive) {
    for (Hover_Button* button : buttons)
        if (button->GetSafeHwnd()) button->RefreshHover();

    // The label's hover flag is 1 only while the choice is 2 and the point is inside, so with
    // another choice it drops back to 0 and the label repaints once.
    const std::uint8_t overLabel =
        folderChoice == 2 && Plot_Inside(Plot_ChildRect(dialog, Plot_IdFolderLabel), p) ? 1 : 0;
    if (overLabel != App_FolderLabelHover) {
        App_FolderLabelHover = overLabel;
        if (ui::Wnd* label = dialog.getDlgItem(Plot_IdFolderLabel)) label->invalidate();
    }
    const ui::Rect box = Plot_ChildRect(dialog, Plot_IdColourBox);
    const std::uint8_t overBox = colourBoxActive && Plot_Inside(box, p) ? 1 : 0;
    // The box is invalidated only when its flag flips, not on every mouse move over it.
    if (overBox != App_ColourBoxHover) {
        App_ColourBoxHover = overBox;
        dialog.invalidateRect(&box);
    }
}

bool Plot_ColourFolderLabel(ui::DC& dc, ui::Wnd* control, int folderChoice, ui::Font& bold) {
    if (!control || control->getDlgCtrlID() != Plot_IdFolderLabel || folderChoice != 2) return false;
    if (App_FolderLabelHover) {
        dc.setTextColor(ui::rgb(0, 200, 0));
        // Without a valid bold font the hovered label is only green, in the DC's current font.
        if (bold.isValid()) dc.selectObject(&bold);
    } else {
        dc.setTextColor(ui::rgb(0, 0, 200));
    }
    return true;
}

bool Plot_MarginSelChanged(ui::Dialog& dialog, int comboId, int& index, Dwg_PlotSetting& setting) {
    // The index changes through the dialog's data exchange, so it is sampled before
    // UpdateData(true) and compared after; a failed exchange or an unchanged index leaves the
    // margin untouched.
    const int previous = index;
    if (!dialog.UpdateData(true) || index == previous) return false;
    if (auto* margin = dialog.dlgItem<ui::ComboBox>(comboId))
        Plot_ParseMarginText(*margin, index, setting.Margin, true);
    return true;
}

bool Plot_MarginFocusLost(ui::Dialog& dialog, int comboId, int& index, Dwg_PlotSetting& setting) {
    dialog.UpdateData(true);
    auto* margin = dialog.dlgItem<ui::ComboBox>(comboId);
    if (margin == nullptr) return false;
    const bool changed = Plot_MarginComboKillFocus(*margin, index, setting.Margin);
    // Pushes the index and text left by the kill-focus handling back into the controls.
    dialog.UpdateData(false);
    return changed;
}

void Plot_BeginRunControls(ui::Dialog& dialog, CGradientProgressCtrl& progress, int lower, int upper,
                           std::initializer_list<int> idleIds) {
    for (int id : {Plot_IdProgress, Plot_IdAbort})
        if (ui::Wnd* w = dialog.getDlgItem(id)) w->showWindow(ui::SW_SHOW);
    for (int id : idleIds)
        if (ui::Wnd* w = dialog.getDlgItem(id)) w->showWindow(ui::SW_HIDE);
    // The range comes from the caller, and the bar starts empty for every run.
    progress.SetRange(lower, upper);
    progress.SetStep(1);
    progress.SetPos(0);
}

void Plot_EndRunControls(ui::Dialog& dialog, std::initializer_list<int> idleIds) {
    for (int id : {Plot_IdProgress, Plot_IdAbort})
        if (ui::Wnd* w = dialog.getDlgItem(id)) w->showWindow(ui::SW_HIDE);
    for (int id : idleIds)
        if (ui::Wnd* w = dialog.getDlgItem(id)) w->showWindow(ui::SW_SHOW);
}

void Plot_MarkDuplicates(ListCtrl_RodozAzad& list, int column, int rows,
                         const std::function<const std::wstring&(int row)>& value) {
    // Clamped to the list's item count; a zero or negative count makes every loop below do
    // nothing.
    rows = std::min(rows, list.getItemCount());
    for (int i = 0; i < rows; ++i) list.RemoveHighlight(i, column);
    // Compared as the file system compares names, so that every two rows
    // that would write one file are marked.
    std::vector<std::wstring> keys;
    keys.reserve(std::size_t(std::max(rows, 0)));
    std::unordered_map<std::wstring, int> counts;
    // Each row's folded key is stored once, so value() is called once per row, and the map counts
    // how many rows share each key.
    for (int i = 0; i < rows; ++i) ++counts[keys.emplace_back(File_FoldName(value(i)))];
    // A key counted 2 or more marks every row that has it, so three rows that fold to one key are
    // all marked.
    for (int i = 0; i < rows; ++i)
        if (counts[keys[std::size_t(i)]] > 1) list.AddHighlight(i, column);
}

void Plot_ShowSelectedMarkers(const ui::ListCtrl& list, int rows,
                              const std::function<void(int row, int state)>& setState) {
    {
        // The lock is scoped to the marker updates and is released before the screen update below.
        Layout_DocumentLock lock;
        for (int i = 0; i < rows && i < list.getItemCount(); ++i) {
            const bool selected = (list.getItemState(i, ui::LVIS_SELECTED) & ui::LVIS_SELECTED) != 0;
            setState(i, selected ? Temp_PlotRecHighlighted : Temp_PlotRecShown);
        }
    }
    Cad_Helper::UpdateScreen();
}
