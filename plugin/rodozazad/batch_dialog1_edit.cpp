// What the user does in the batch dialog to files by geometry once it is
// filled: the cell and header clicks with their editors, the buttons for the
// naming rule, the default scale and filter and the plot-style table, and the
// dialog's confirmation and cancellation.

#include "rodozazad/batch_dialog1.h"

#include "rodozazad/batch_file_dialog.h"

#include "rodozazad/excel_export.h"
#include "rodozazad/plot_editors.h"
#include "rodozazad/plot_output.h"
#include "rodozazad/split_frames.h"

#include "core/app_folders.h"
#include "core/app_resources.h"
#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "frames/name_dialogs.h"
#include "paper/layout_plot_settings.h"
#include "paper/paper.h"
#include "paper/paper_names.h"
#include "paper/plotcfg_pc3.h"
#include "paper/plotter_backup.h"
#include "sign/sign_entity.h"

#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/wnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// The largest paper side in millimetres that OK accepts for every output format except DWF and
// DWG; a larger side refuses the whole run.
constexpr int kLargestSide = 5080;
// A paper whose shorter side is below this many millimetres makes OK ask once whether to go on.
constexpr int kSmallestSide = 50;

const wchar_t* const kCaption = Plot_BatchCaption;
// These message texts are shown by OnOK: a question about a small paper, a refusal for a large
// one, and a question about unauthorised signatures.
const wchar_t* const kAskSmallPaper =
    L"有纸张尺寸过小，小于 50 x 50 mm。\n\n可能打印比例有误，或者选择的打印范围有误。\n\n是否继续 ?";
const wchar_t* const kLargePaper =
    L"有纸张尺寸过大，已超过 5080 mm (即200英寸)。\n\n请检查是否打印比例有误。\n\n打印退出 !";
const wchar_t* const kAskUnauthorised =
    L"文件中存在未授权的签名 !\n\n未经授权的签名将无法打印，是否继续打印 ?";

} // namespace

// ---- clicks --------------------------------------------------------------------------------

void Dlg_ZUzuz1::OnListClick(ui::NotifyHeader* header) {
    int row = -1, column = -1;
    std::vector<int> rows;
    Plot_ClickBatchCell(*this, header, row, column, rows);
}

// A header click on the paper or scale column opens that column's editor for every row at once. It
// does nothing for DWG output, where those columns are not edited.
void Dlg_ZUzuz1::OnListColumnClick(ui::NotifyHeader* header) {
    auto* view = reinterpret_cast<ui::NmListView*>(header);
    if (!view || Setting.OutputFormat == Plot_FormatDwg) return;
    const int column = view->iSubItem;
    if ((column != ColPaper && column != ColScale) || RowCount() == 0) return;
    std::vector<int> rows;
    // The set is bounded by both the frame count and the list item count, so a list that is out of
    // step with the frames is never indexed past either.
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) rows.push_back(i);
    // Any mouse capture left from the header click is released before the modal editor opens.
    ui::Wnd::releaseCapture();
    // Row 0 is the reference row. ChooseScale takes the starting scale from it, and ChoosePaper
    // passes it to the picker as the row to show.
    if (column == ColPaper)
        ChoosePaper(0, rows);
    else
        ChooseScale(0, rows);
    // A set of more than one row is selected while it is edited, so every row is deselected again
    // afterwards.
    for (int i = 0; i < m_List.getItemCount(); ++i) m_List.setItemState(i, 0, ui::LVIS_SELECTED);
}

// DWG output has no paper statistics, so no menu appears.
void Dlg_ZUzuz1::OnListRightClick() {
    if (Setting.OutputFormat == Plot_FormatDwg) return;
    Plot_PopupListMenu(this, 721);
}

// ---- editors -------------------------------------------------------------------------------

void Dlg_ZUzuz1::RenameRow(int row) {
    if (!ValidRow(row)) return;
    Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(row)];
    std::wstring name;
    {
        App_ResourceScope resources;
        Dlg_FileName editor(this);
        editor.FileName = frame.OutputName;
        if (editor.DoModal() != ui::IDOK) return;
        name = editor.FileName;
    }
    // OutputNameGiven keeps the name as typed, and OutputName holds its cleaned form, which the
    // duplicate check and the run use.
    frame.OutputNameGiven = name;
    File_CleanOutputName(name);
    frame.OutputName = name;
    SetCell(row, ColName, name);
    // A rename can create a clash or resolve one in any row, so the duplicate marks are recomputed
    // over the whole list.
    MarkDuplicateNames();
    SizeColumns({ColName});
}

void Dlg_ZUzuz1::ChoosePaper(int row, std::vector<int> rows) {
    // Stale indices are dropped first. If none remain, nothing opens.
    std::erase_if(rows, [this](int r) { return !ValidRow(r); });
    if (rows.empty()) return;
    if (rows.size() > 1)
        for (int r : rows) m_List.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);

    std::vector<std::wstring> rowPapers;
    // One paper name per kept frame, in row order, so the picker can show each row's current
    // paper.
    for (const Plot_Drawing1* frame : Frames.KeptFrames) rowPapers.push_back(frame->PaperName);
    Plot_PaperChoice choice;
    // With an invalid clicked row, -1 tells the picker that there is no reference row.
    if (!Plot_PickListPaper(this, Frames.Papers, rowPapers, ValidRow(row) ? row : -1, int(rows.size()),
                            choice))
        return;

    for (int r : rows) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(r)];
        const MyPaper* paper = choice.PaperFor(Frames, frame);
        // A row whose frame gets no paper from the choice, or already has the chosen one, is left
        // untouched.
        if (paper && paper->GetName() != frame.PaperName) ApplyPaper(*paper, frame, r);
    }
    // The plotter files are rewritten only when the choice added a new paper to the list.
    if (choice.Added) PlotCfg_WritePlotterFiles(Frames.Papers);
    SizeColumns({ColPaper, ColScale, ColNote});
}

void Dlg_ZUzuz1::ChooseScale(int row, std::vector<int> rows) {
    std::erase_if(rows, [this](int r) { return !ValidRow(r); });
    // Unlike ChoosePaper, the clicked row must be valid here, because its scale seeds the editor.
    if (rows.empty() || !ValidRow(row)) return;
    if (rows.size() > 1)
        for (int r : rows) m_List.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    double scale;
    // The flag is true only for a multi-row set that covers every row, as a header click produces.
    if (!Plot_AskListScale(this, Frames.KeptFrames[std::size_t(row)]->PlotScale,
                           rows.size() > 1 && int(rows.size()) == RowCount(), scale))
        return;
    for (int r : rows) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(r)];
        // A side beyond the range of int leaves the row's paper as it was.
        const MyPaper* paper = Plot_AddPaperAtScale(Frames, frame, scale);
        if (paper) ApplyPaper(*paper, frame, r);
    }
    SizeColumns({ColPaper, ColScale, ColNote});
}

void Dlg_ZUzuz1::CountPapers(int standard) {
    std::vector<std::wstring> names;
    for (const Plot_Drawing1* frame : Frames.KeptFrames) names.push_back(frame->PaperName);
    Excel_ExportPaperCounts(this, Frames.Papers, names, standard);
}

void Dlg_ZUzuz1::SaveScaleMemo() {
    Memo.WriteScaleInfo();
}

// ---- buttons -------------------------------------------------------------------------------

void Dlg_ZUzuz1::OnNamingAndSort() {
    int sortType;
    {
        App_ResourceScope resources;
        Dlg_Name_Rule rule(this);
        rule.Prefix = Setting.NamePrefix;
        rule.StartNumber = Setting.NameStart;
        rule.Suffix = Setting.NameSuffix;
        // The digit count 1 to 5 maps to the editor's index 0 to 4. The clamp keeps a stored value
        // out of range selectable. For example, NameDigits 7 shows index 4 and comes back as 5 on
        // OK.
        rule.DigitsIndex = std::clamp(Setting.NameDigits - 1, 0, 4);
        rule.PlotOrder = Setting.SortType;
        if (rule.DoModal() != ui::IDOK) return;
        Setting.NamePrefix = rule.Prefix;
        Setting.NameStart = rule.StartNumber;
        Setting.NameSuffix = rule.Suffix;
        Setting.NameDigits = rule.DigitsIndex + 1;
        sortType = rule.PlotOrder;
    }
    // With the order unchanged, only the naming fields can differ, so only the names are
    // recomputed.
    if (sortType == Setting.SortType) {
        NameAllRows();
        SizeColumns({ColName});
        return;
    }
    Setting.SortType = sortType;
    {
        // After the re-sort, each row index holds another frame.
        Layout_DocumentLock lock;
        Frames.SortFrames(Setting.SortType);
    }
    Cad_Helper::UpdateScreen();
    NameAllRows();
    SizeColumns({ColName});
    // Every frame-dependent cell is rewritten for the frame now in the row. A frame whose paper
    // name is not found keeps the previous paper text but gets the no-paper note.
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        const Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        const MyPaper* paper = Paper_FindByName(Frames.Papers, frame.PaperName);
        if (paper) SetCell(i, ColPaper, Paper_DisplayText(*paper, true, frame.Portrait));
        SetCell(i, ColScale, ScaleText(frame.PlotScale));
        SetCell(i, ColSize, SizeText(frame.Width, frame.Height));
        SetCell(i, ColNote, PaperNote(i, paper));
    }
}

void Dlg_ZUzuz1::OnScaleAndFilter() {
    double scale, percent;
    {
        App_ResourceScope resources;
        Dlg_Sc_SetW editor(this);
        editor.DefaultScale = Setting.DefaultScale;
        editor.AutoScale = Setting.AutoDetectScale;
        editor.FilterPercent = Setting.SizeFilterPercent;
        if (editor.DoModal() != ui::IDOK) return;
        scale = editor.DefaultScale;
        percent = editor.FilterPercent;
        Setting.AutoDetectScale = editor.AutoScale;
    }
    // A new default scale means new papers, so every paper is rebuilt. An unchanged value skips
    // that work.
    if (scale != Setting.DefaultScale) {
        Setting.DefaultScale = scale;
        AssignAllPapers(true);
    }
    if (percent != Setting.SizeFilterPercent) {
        Setting.SizeFilterPercent = percent;
        // The kept frames come back in search order: the rows are rebuilt
        // sorted whenever they were refilled, not only when their number
        // changed, so that every row shows the frame it plots.
        {
            Layout_DocumentLock lock;
            Frames.FilterBySize();
        }
        FillList(true);
        Cad_Helper::UpdateScreen();
    }
}

void Dlg_ZUzuz1::OnEditStyleTable() {
    Plot_EditBatchStyleTable(*this);
}

// ---- confirmation --------------------------------------------------------------------------

void Dlg_ZUzuz1::OnOK() {
    // The control states, such as the signature check, are pulled into the members before they are
    // tested.
    UpdateData(true);
    const int format = ChosenFormat();

    if (format != Plot_FormatDwg) {
        // A row without a paper gives INT_MAX as its smaller side and 0 as its larger, so neither
        // size test trips on it. It is caught by the separate no-paper test below.
        auto sideOf = [this](int i, bool smallest) {
            const MyPaper* paper =
                Paper_FindByName(Frames.Papers, Frames.KeptFrames[std::size_t(i)]->PaperName);
            if (!paper) return smallest ? INT_MAX : 0;
            return smallest ? std::min(paper->LongSide, paper->ShortSide)
                            : std::max(paper->LongSide, paper->ShortSide);
        };
        // The question is asked at most once: a No cancels OK, a Yes stops the scan. For example,
        // a paper of 40 x 297 mm has 40 < 50 and asks.
        for (int i = 0; i < RowCount(); ++i) {
            if (sideOf(i, true) >= kSmallestSide) continue;
            if (ui::messageBox(this, kAskSmallPaper, kCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) !=
                ui::IDYES)
                return;
            break;
        }
        // A row without a paper (a side beyond the range of int) is refused
        // as too large for every format, DWF too.
        for (int i = 0; i < RowCount(); ++i) {
            const bool noPaper =
                !Paper_FindByName(Frames.Papers, Frames.KeptFrames[std::size_t(i)]->PaperName);
            // DWF is exempt from the size limit. A 5100 mm side is refused for PDF but passes for
            // DWF, while a row without a paper is refused for both.
            if (noPaper || (format != Plot_FormatDwf && sideOf(i, false) > kLargestSide)) {
                ui::messageBox(this, kLargePaper, kCaption, ui::MB_OK | ui::MB_ICONQUESTION);
                return;
            }
        }
    }
    // Sign_AnyUnauthorised is consulted only when signatures are printed and the format is not
    // DWG.
    if (PrintSignatures && format != Plot_FormatDwg && Sign_AnyUnauthorised() &&
        ui::messageBox(this, kAskUnauthorised, kCaption, ui::MB_YESNO) != ui::IDYES)
        return;

    // Files named alike (without regard to case) would overwrite one another;
    // a merged PDF run writes numbered files and merges them, so names do not
    // meet there.
    const bool merging = format == Plot_FormatPdf && ZUzuz_Config.MergePdf;
    // Row names are compared only when no PDF merge is planned. A refusal leaves the dialog open
    // for renaming.
    if (!merging && Plot_RefuseEqualNames(this, RowCount(), [this](int row) {
            return Frames.KeptFrames[std::size_t(row)]->OutputName;
        }))
        return;

    // The chosen options are taken into the record before either path below, so both paths see the
    // same choices.
    Plot_TakeBatchChoices(*this, format);
    // DWG output splits the frames into drawing files and closes. Every other format queues a run
    // named "Plot_Temp1" and passes SaveScaleMemo as its callback.
    if (format == Plot_FormatDwg) {
        Plot_SplitBatchAndClose(*this,
                                [this](std::wstring& folder) { return Plot_SplitList1(Frames, folder); });
        return;
    }
    Plot_QueueBatchRun(*this, L"Plot_Temp1", [this] { SaveScaleMemo(); });
}

void Dlg_ZUzuz1::OnCancel() {
    UpdateData(true);
    // The live format combo, folder choice and signature check are copied into the record so that
    // Plot_StoreBatchSettings stores what the user last saw.
    Setting.OutputFormat = ChosenFormat();
    Setting.FolderMode = FolderChoice;
    Setting.PrintSignatures = PrintSignatures;
    Plot_StoreBatchSettings(*this, {});
    Plotter_Backup.Restore();
    ui::HostDialog::OnCancel();
}
