// What the two batch dialogs to files (by geometry and by frame definition)
// do alike: the handlers they bind, the controls they set up, the rows a
// removal takes and the end of a run. The dialog type D names its controls
// IDC_FORMAT, IDC_FOLDER_CHOICE, IDC_MARGIN, IDC_MERGE_PDF,
// IDC_SAVE_AS_BLOCK, IDC_ABORT, IDC_LIST, IDC_EDIT_STYLE and IDC_PROGRESS, and
// has the members and handlers these use.
#pragma once

#include "rodozazad/plot_dialog_parts.h"
#include "rodozazad/batch_run.h"
#include "rodozazad/plot_merge.h"
#include "rodozazad/plot_output.h"

#include "core/cad_helper.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/listctrl_rodozazad.h"
#include "core/txt_helpers.h"
#include "core/ui_buttons.h"
#include "paper/layout_plot_settings.h"
#include "paper/paper.h"
#include "paper/plotcfg_ctb_edit.h"
#include "paper/plotter_backup.h"

#include "cad/document.h"
#include "os/file_system.h"
#include "ui/controls.h"
#include "ui/messages.h"
#include "ui/resources.h"

#include <functional>
#include <string>
#include <vector>

// The items of the paper statistics in the list's context menu, for the
// units 1-5 (A4 ... A0).
inline constexpr int Plot_StatisticsItems[] = {32786, 32787, 32794, 32795, 32796};

template <class D> void Plot_BindBatchFileHandlers(D& d) {
    d.onControl(ui::CBN_SELCHANGE, D::IDC_FORMAT, [&d] { d.OnFormatSelChange(); });
    d.onControl(ui::CBN_SELCHANGE, D::IDC_FOLDER_CHOICE, [&d] { d.OnFolderChoiceChange(); });
    d.onControl(ui::CBN_SELCHANGE, D::IDC_MARGIN, [&d] { d.OnMarginSelChange(); });
    d.onControl(ui::CBN_KILLFOCUS, D::IDC_MARGIN, [&d] { d.OnMarginKillFocus(); });
    // Checks 903 and 916 are the defaults of the next dialog; the
    // configuration file is not written here.
    d.onCommand(D::IDC_MERGE_PDF, [&d] {
        d.UpdateData(true);
        ZUzuz_Config.MergePdf = d.MergePdf;
    });
    d.onCommand(D::IDC_SAVE_AS_BLOCK, [&d] {
        d.UpdateData(true);
        ZUzuz_Config.SplitAsBlock = d.SaveAsBlock;
    });
    d.onCommand(D::IDC_ABORT, [&d] { d.AbortRequested = 1; });
    d.onNotify(ui::LVN_ITEMCHANGED, D::IDC_LIST,
               [&d](ui::NotifyHeader*, ui::LResult*) { d.OnListItemChanged(); });
    d.onMessage(ui::WM_ACAD_KEEPFOCUS, [&d](ui::WParam, ui::LParam) { return d.OnKeepFocus(); });
    d.onLButtonDown([&d](unsigned, ui::Point p) { d.OnLButtonDown(p); });
    d.onMouseMove([&d](unsigned, ui::Point p) { d.OnMouseMove(p); });
    d.onPaint([&d] { d.OnPaint(); });
    d.onCtlColor([&d](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        Plot_ColourFolderLabel(dc, ctl, d.FolderChoice, d.m_BoldFont);
        return nullptr;
    });
}

// The list's clicks, header clicks and right clicks go to the dialog's
// OnListClick, OnListColumnClick and OnListRightClick, the paper statistics
// items of its context menu to `statistics` with their unit 1-5, and button
// 958 to OnEditStyleTable.
template <class D> void Plot_BindBatchListHandlers(D& d, const std::function<void(int unit)>& statistics) {
    d.onNotify(ui::NM_CLICK, D::IDC_LIST, [&d](ui::NotifyHeader* h, ui::LResult*) { d.OnListClick(h); });
    d.onNotify(ui::LVN_COLUMNCLICK, D::IDC_LIST,
               [&d](ui::NotifyHeader* h, ui::LResult*) { d.OnListColumnClick(h); });
    d.onNotify(ui::NM_RCLICK, D::IDC_LIST, [&d](ui::NotifyHeader*, ui::LResult*) { d.OnListRightClick(); });
    for (int unit = 1; unit <= 5; ++unit)
        d.onCommand(Plot_StatisticsItems[unit - 1], [statistics, unit] { statistics(unit); });
    d.onCommand(D::IDC_EDIT_STYLE, [&d] { d.OnEditStyleTable(); });
}

// A click on a cell of the list: the row, the column and the rows handed over
// (the clicked row alone or, for a selected row in a column that acts on all
// selected rows, every selected row, ascending, as kept while the mouse
// hovered the cell). The columns both dialogs
// have run their editors here (preview, paper and scale not for drawing
// files). True when the click was on a column of the dialog's own.
template <class D>
bool Plot_ClickBatchCell(D& d, ui::NotifyHeader* header, int& row, int& column, std::vector<int>& rows) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    if (!item) return false;
    row = item->iItem;
    column = item->iSubItem;
    if (row < 0 || row >= d.RowCount() || row >= d.m_List.getItemCount() || column < 0) return false;
    rows = d.m_List.ClickRows(column, row);
    const bool dwg = d.Setting.OutputFormat == Plot_FormatDwg;
    switch (column) {
    case D::ColPreview:
        if (!dwg) d.PreviewRow(row);
        return false;
    case D::ColName:
        d.RenameRow(row);
        return false;
    case D::ColDelete:
        d.DeleteRows(row, 1, rows);
        return false;
    case D::ColPaper:
        if (!dwg) d.ChoosePaper(row, rows);
        return false;
    case D::ColScale:
        if (!dwg) d.ChooseScale(row, rows);
        return false;
    default:
        return true;
    }
}

// The window icon, the picture buttons (OK, Cancel, the two buttons of the
// dialog's own and abort), the style button, the progress bar, the bold
// font of the folder link, and the list's styles and columns (inserted
// 1 wide, centred but for the left-aligned one, then sized).
template <class D>
void Plot_InitBatchFileControls(D& d, Pic_Button& first, int firstId, Pic_Button& second, int secondId,
                                const wchar_t* const* headers, int columns, int leftColumn) {
    d.setIcon(ui::loadIcon(674), false);
    Plot_BindPicButton(d, d.m_OK, ui::IDOK, 295, 296);
    Plot_BindPicButton(d, d.m_Cancel, ui::IDCANCEL, 298, 297);
    Plot_BindPicButton(d, first, firstId, 212, 210);
    Plot_BindPicButton(d, second, secondId, 212, 210);
    Plot_BindPicButton(d, d.m_Abort, D::IDC_ABORT, 212, 210);
    Plot_BindStyleButton(d, d.m_EditStyle, D::IDC_EDIT_STYLE);
    d.m_Progress.subclassDlgItem(D::IDC_PROGRESS, &d);
    ui::LogFont bold = d.getFont().logFont();
    bold.weight = ui::FW_BOLD;
    d.m_BoldFont.createFontIndirect(bold);

    if (!d.m_List.subclassDlgItem(D::IDC_LIST, &d)) return;
    d.m_List.setExtendedStyle(d.m_List.getExtendedStyle() | ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    for (int c = 0; c < columns; ++c)
        d.m_List.insertColumn(c, headers[c], c == leftColumn ? ui::LVCFMT_LEFT : ui::LVCFMT_CENTER, 1);
    Ui_AutoSizeListColumns(d.m_List, &d);
}

// The run is over: when the close-after-run flag is set, the layout's plot
// device comes back, the flag is cleared and the dialog closes as by OK.
template <class D> void Plot_CloseBatchAfterRun(D& d) {
    if (!d.CloseAfterRunFlag) return;
    Plotter_Backup.Restore();
    d.CloseAfterRunFlag = 0;
    d.ui::Dialog::OnOK();
}

// The rows a removal takes, ascending and each once: the given rows when
// there are two or more, else the first row; rows that are not valid (stale
// indices) are left out.
std::vector<int> Plot_RowsToRemove(int firstRow, const std::vector<int>& selectedRows,
                                   const std::function<bool(int row)>& valid);

// "%4d" of row + 1: the number cell of a row.
std::wstring Plot_RowNumberText(int row);

// ---- editing the rows -----------------------------------------------------------------------

// A paper side derived from a frame side and a scale: whole millimetres
// (truncated), at least 1 (a 0 mm paper would make the fitted scale divide by
// zero). False, with side left as it was, when it lies beyond the range of
// int: no paper of that side can be made.
bool Plot_PaperSide(double frameSide, double scale, int& side);

// The paper of a frame's sides divided by a scale (Plot_PaperSide), found in
// or added to the frame list's papers (a new one rewrites the plotter files);
// null when a side lies beyond the range of int.
template <class List, class Frame>
const MyPaper* Plot_AddPaperAtScale(List& list, const Frame& frame, double scale) {
    int width = 0, height = 0;
    if (!Plot_PaperSide(frame.Width, scale, width) || !Plot_PaperSide(frame.Height, scale, height))
        return nullptr;
    return list.AddPaper(width, height);
}

// What the paper picker of a paper cell or header chose: a fixed item 0-9
// (the paper type each frame is given), or the paper of an item added for
// the rows' own papers or of the custom-paper dialog. Added: a paper was new
// to the list (the plotter files are to be written once).
struct Plot_PaperChoice {
    int Item = -1;
    const MyPaper* Paper = nullptr;
    bool Added = false;

    // The paper of a row's frame: the chosen paper, or that of the fixed
    // item's type for the frame, found or added in the frame list without
    // rewriting the plotter files.
    template <class List, class Frame> const MyPaper* PaperFor(List& list, const Frame& frame) {
        if (Paper) return Paper;
        bool added = false;
        const MyPaper* paper = list.AddPaperForFrame(Item, &frame, false, &added);
        Added = Added || added;
        return paper;
    }
};

// The paper picker over the list's rows: the ten fixed items, then the
// display text of each row paper (in row order) that is not of the "KX_A"
// families and is in the paper list, each text once ignoring case; the
// clicked row's paper preselects its lengthened family or its own item. The
// caption says that every row changes when more than one row is given and
// they are all rows of the list. "自 定 义 纸 张" opens the custom-paper
// dialog, whose sizes are found or added in the paper list. False when the
// picker or the custom-paper dialog is not confirmed.
bool Plot_PickListPaper(ui::Wnd* parent, Paper_List& papers, const std::vector<std::wstring>& rowPapers,
                        int clickedRow, int givenRows, Plot_PaperChoice& choice);

// The scale editor with the clicked row's scale, its all-rows caption when
// asked. True on OK with a finite scale above 0.
bool Plot_AskListScale(ui::Wnd* parent, double current, bool allRows, double& scale);

// The first submenu of the menu resource pops up at the cursor, tracked with
// the left button, the owner receiving the chosen item.
void Plot_PopupListMenu(ui::Wnd* owner, int menuId);

// The first pair of rows (from 0) whose names reach the same file, compared
// as the file system compares names (File_SameName); false when every name
// differs.
bool Plot_FindEqualNames(int rows, const std::function<std::wstring(int row)>& name, int& first, int& second);

// Files named alike (without regard to case) would overwrite one another:
// the first such pair is told with "第 %d 个文件与第 %d 个文件的文件名相同，退出 !"
// (rows from 1). True when refused.
bool Plot_RefuseEqualNames(ui::Wnd* owner, int rows, const std::function<std::wstring(int row)>& name);

// The message box caption of the batch dialogs' refusals and questions.
inline constexpr const wchar_t* Plot_BatchCaption = L"Korvix打印";

// ---- confirmation and cancellation -------------------------------------------------------------

// Button 958: the chosen plot-style table is edited; the values go back into
// the controls.
template <class D> void Plot_EditBatchStyleTable(D& d) {
    d.UpdateData(true);
    PlotCfg_EditCtbLineweight(&d, d.getDlgItemText(D::IDC_STYLE),
                              d.template dlgItem<ui::ComboBox>(D::IDC_STYLE), d.StyleIndex);
    d.UpdateData(false);
}

// What OK hands to the run of every format: the style index, and the chosen
// table's name (without its leading blanks) as the configuration's last
// choice; the settings take the format, the folder choice and print
// signatures.
template <class D> void Plot_TakeBatchChoices(D& d, int format) {
    if (auto* styles = d.template dlgItem<ui::ComboBox>(D::IDC_STYLE);
        styles && d.StyleIndex >= 0 && d.StyleIndex < styles->getCount()) {
        std::wstring name = styles->getLBText(d.StyleIndex);
        Txt_TrimLeft(name);
        ZUzuz_Config.StyleTableName = name;
    }
    Plot_StyleIndex = d.StyleIndex;
    d.Setting.OutputFormat = format;
    d.Setting.FolderMode = d.FolderChoice;
    d.Setting.PrintSignatures = d.PrintSignatures;
}

// Under a write lock of the current document: what the dialog stores beside
// the settings (may be empty), the settings, and every frame's marker erased.
template <class D> void Plot_StoreBatchSettings(D& d, const std::function<void()>& alsoStore) {
    Layout_DocumentLock lock;
    if (alsoStore) alsoStore();
    d.Setting.SaveToDrawing();
    d.Frames.EraseMarkers();
}

// OK with drawing-file output: the split (under a document lock) writes one
// drawing file per row into the folder it returns, which is opened when it
// wrote every row (one at least) and the configuration asks for it
// (Plot_OpenOutputFolder); then the settings are stored,
// the markers erased, the layout's device put back and the dialog closed.
template <class D>
void Plot_SplitBatchAndClose(D& d, const std::function<bool(std::wstring& folder)>& split) {
    std::wstring folder;
    bool written;
    {
        Layout_DocumentLock lock;
        written = split(folder);
    }
    Plot_OpenOutputFolder(folder, written && d.RowCount() > 0);
    Plot_StoreBatchSettings(d, {});
    Plotter_Backup.Restore();
    d.ui::HostDialog::OnOK();
}

// OK with any other output: the merge target is emptied and, for a merged
// PDF, asked for with the save dialog (its folder made when missing); then
// the run's command goes to the current document after two cancels, the
// settings are stored, the markers erased, and the dialog stays open to be
// closed by the run. False, with nothing queued or stored, when the save
// dialog was cancelled.
template <class D>
bool Plot_QueueBatchRun(D& d, const wchar_t* command, const std::function<void()>& alsoStore) {
    Plot_MergeTarget.clear();
    if (d.Setting.OutputFormat == Plot_FormatPdf && ZUzuz_Config.MergePdf) {
        const std::wstring folder =
            Plot_OutputFolder(d.Setting.FolderMode, d.Setting.OutputFormat, d.Setting.CustomFolder);
        if (!os::exists(folder)) os::createFolder(folder);
        std::wstring target = folder + L"\\" + Cad_Helper::GetDrawingTitle() + L".pdf";
        if (!File_AskSavePathAt(L"合并后的PDF文件保存为...", target, L"pdf")) return false;
        Plot_MergeTarget = target;
    }
    cad::docManager().sendStringToExecute(cad::docManager().curDocument(),
                                          std::wstring(L"\x03\x03") + command + L"\n", true, false, false);
    Plot_StoreBatchSettings(d, alsoStore);
    d.CloseAfterRunFlag = true;
    return true;
}
