// What the user does in the batch dialog to files by frame definition once
// it is filled: the cell and header clicks with their editors, the context
// menu, the buttons for numbering and order and the plot-style table, and
// the dialog's confirmation and cancellation.
//
// Drawing number, revision and date are written into the frames' title
// blocks at once; like every other change of the drawing they stay when the
// dialog is cancelled afterwards.

#include "rodozazad/batch_dialog2.h"

#include "rodozazad/batch_file_dialog.h"
#include "rodozazad/excel_export.h"
#include "rodozazad/plot_editors.h"
#include "rodozazad/split_frames.h"

#include "core/app_resources.h"
#include "core/cad_helper.h"
#include "core/dlg_str.h"
#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "frames/name_dialogs.h"
#include "frames/name_sort.h"
#include "frames/tk_library.h"
#include "paper/default_scale.h"
#include "paper/frame_paper.h"
#include "paper/layout_plot_settings.h"
#include "paper/paper_names.h"
#include "paper/plotcfg_pc3.h"
#include "paper/plotter_backup.h"
#include "sign/sign_entity.h"
#include "sign/stamp_library.h"
#include "sign/stamp_select.h"

#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/wnd.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

namespace {

// The context menu of the list, popped by a right click except for drawing-file output.
constexpr int kContextMenu = 722;
constexpr int kFileListItem = 32797;
constexpr int kCatalogueItem = 32798;
// Longest paper side in millimetres that OnOK accepts for any output but drawing files: a paper
// whose longer side is 5080 passes, one of 5081 is refused.
constexpr int kLargestSide = 5080;

// The line joiner of title-block texts.
const wchar_t* const kLineJoiner = L"[++}";

const wchar_t* const kLargePaper =
    L"有纸张尺寸过大，已超过 5080 mm (即200英寸)。\n\n请检查是否打印比例有误。\n\n打印退出 !";
const wchar_t* const kAskUnauthorised =
    L"文件中存在未授权的签名 !\n\n未经授权的签名将无法打印，是否继续打印 ?";
const wchar_t* const kAskEmptyStampLibrary = L"印章库为空，无法打印印章，是否继续打印 ?";

// Dlg_Str modes of the title-block fields.
constexpr int kModeDrawingNumber = 1;
constexpr int kModeRevision = 2;
constexpr int kModeDate = 3;

// The naming rule of the frame's definition holds the letter.
bool RuleHolds(const Plot_Drawing2& frame, wchar_t letter) {
    // False when the frame has no definition; otherwise true when the letter appears anywhere in
    // the naming rule, so that a change of the matching field or paper composes the file name
    // anew.
    return frame.Definition && frame.Definition->NamingRule.find(letter) != std::wstring::npos;
}

// The field's text shown in the list: fields A, B and D in cells 6, 7, 8.
int CellOfField(int field) {
    // Field 1 maps to column 6 and field 2 to column 7; any other field, in practice 4, maps to
    // column 8, the date.
    return field == 1   ? Dlg_ZUzuz2::ColDrawingNumber
           : field == 2 ? Dlg_ZUzuz2::ColRevision
                        : Dlg_ZUzuz2::ColDate;
}

// The name the run gives the file: the joiner in place of "[++}", cleaned.
std::wstring WrittenName(const Plot_Drawing2& frame) {
    // OnOK compares these joined names, so the duplicate check sees the same text the run writes
    // as the file name.
    return Plot_JoinedFileName(frame.OutputName, ::TK_Library.TitleSeparator);
}

} // namespace

// The statistics callback receives the unit chosen in the menu; both workbook commands build their
// rows from ExportRows when clicked, so they show the list as it is then.
void Dlg_ZUzuz2::BindEditHandlers() {
    Plot_BindBatchListHandlers(*this, [this](int unit) { ExportPaperStatistics(unit); });
    onCommand(kFileListItem, [this] { Excel_ExportFileList(this, ExportRows()); });
    onCommand(kCatalogueItem, [this] { Excel_ExportCatalogue(this, ExportRows()); });
    onCommand(IDC_NUMBERING, [this] { OnNumberingAndOrder(); });
}

// ---- clicks --------------------------------------------------------------------------------

void Dlg_ZUzuz2::OnListClick(ui::NotifyHeader* header) {
    // Plot_ClickBatchCell fills the clicked row and column and the rows an editor acts on; a false
    // return means the click edits nothing here.
    int row = -1, column = -1;
    std::vector<int> rows;
    if (!Plot_ClickBatchCell(*this, header, row, column, rows)) return;
    switch (column) {
    case ColDrawingNumber:
        // Several rows go to the renumbering dialog as a set; a single row gets the plain
        // drawing-number editor.
        if (rows.size() > 1)
            RenumberDrawings(rows);
        else
            EditDrawingNumber(row);
        break;
    case ColRevision:
        EditRevision(row, rows);
        break;
    case ColDate:
        EditDate(row, rows);
        break;
    default:
        break;
    }
}

void Dlg_ZUzuz2::OnListColumnClick(ui::NotifyHeader* header) {
    auto* view = reinterpret_cast<ui::NmListView*>(header);
    if (!view || RowCount() == 0) return;
    const int column = view->iSubItem;
    const bool dwg = Setting.OutputFormat == Plot_FormatDwg;
    // For drawing-file output only the three title-block columns react to a header click;
    // otherwise paper and scale react too. For example, a click on column 4 with drawing-file
    // output returns here.
    const int firstColumn = dwg ? ColDrawingNumber : ColPaper;
    if (column < firstColumn || column > ColDate) return;
    std::vector<int> rows;
    // Bounded by both the frame count and the list's item count, so a mismatch between them never
    // indexes past either.
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) rows.push_back(i);
    ui::Wnd::releaseCapture();
    switch (column) {
    case ColPaper:
        // Row 0 stands in as the clicked row; because every row is passed, AllRows holds whenever
        // there are at least two rows.
        ChoosePaper(0, rows);
        break;
    case ColScale:
        ChooseScale(0, rows);
        break;
    case ColDrawingNumber:
        RenumberDrawings(rows);
        break;
    case ColRevision:
        EditRevision(0, rows);
        break;
    default:
        EditDate(0, rows);
        break;
    }
    // Clears the selection that TakeRows set on the rows while editing.
    for (int i = 0; i < m_List.getItemCount(); ++i) m_List.setItemState(i, 0, ui::LVIS_SELECTED);
}

void Dlg_ZUzuz2::OnListRightClick() {
    if (ChosenFormat() == Plot_FormatDwg) return;
    Plot_PopupListMenu(this, kContextMenu);
}

// ---- rows ------------------------------------------------------------------------------------

std::vector<int> Dlg_ZUzuz2::TakeRows(std::vector<int> rows) {
    // For example {5, 2, 2, 99} with six rows becomes {2, 5}, and both rows are selected.
    std::erase_if(rows, [this](int r) { return !ValidRow(r); });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() > 1)
        for (int r : rows) m_List.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    return rows;
}

bool Dlg_ZUzuz2::AllRows(const std::vector<int>& rows) const {
    // Duplicates and invalid rows are already removed by TakeRows, so an equal count means every
    // row; a single row never counts as all rows.
    return rows.size() > 1 && int(rows.size()) == RowCount();
}

void Dlg_ZUzuz2::ShowFrameRow(int row) {
    // The caller must pass a valid row. FieldText indices 0, 1 and 3 hold fields 1, 2 and 4.
    Plot_Drawing2& frame = *Frames.Frames[std::size_t(row)];
    SetCell(row, ColName, NameCellText(frame.OutputName));
    SetCell(row, ColPaper, PaperCellText(frame));
    SetCell(row, ColScale, Paper_ScaleRatioText(frame.PlotScale));
    SetCell(row, ColDrawingNumber, frame.FieldText[0]);
    SetCell(row, ColRevision, frame.FieldText[1]);
    SetCell(row, ColDate, frame.FieldText[3]);
}

// ---- title-block fields ----------------------------------------------------------------------

bool Dlg_ZUzuz2::WriteField(Plot_Drawing2& frame, int row, int field, const std::wstring& text) {
    {
        // The lock covers only the drawing write; on failure neither the frame's text nor the cell
        // changes.
        Layout_DocumentLock lock;
        if (!frame.WriteField(field, text)) return false;
    }
    frame.FieldText[std::size_t(field - 1)] = text;
    SetCell(row, CellOfField(field), text);
    return true;
}

void Dlg_ZUzuz2::EditDrawingNumber(int row) {
    if (!ValidRow(row)) return;
    Plot_Drawing2& frame = *Frames.Frames[std::size_t(row)];
    // A frame whose drawing number is empty cannot be edited here.
    if (frame.FieldText[0].empty()) return;
    std::wstring text;
    {
        App_ResourceScope resources;
        Dlg_Str editor(this);
        editor.Mode = kModeDrawingNumber;
        editor.Text = frame.FieldText[0];
        if (editor.DoModal() != ui::IDOK) return;
        text = editor.Text;
    }
    // Unchanged text or a failed write ends the edit with nothing else updated.
    if (text == frame.FieldText[0] || !WriteField(frame, row, 1, text)) return;
    // The new number may now clash with another row's number, so duplicates are marked again.
    MarkDuplicateNumbers();
    SizeColumns({ColDrawingNumber});
    // The drawing number is part of the file name only when the rule holds 'A'.
    if (RuleHolds(frame, L'A')) {
        NameRow(frame, row);
        MarkDuplicateNames();
        SizeColumns({ColName});
    }
    // With sorting by position only, the order does not depend on drawing numbers, so no re-sort
    // is needed.
    if (Setting.SortByPositionOnly == 0) ResortChanged({&frame});
}

void Dlg_ZUzuz2::RenumberDrawings(std::vector<int> rows) {
    rows = TakeRows(std::move(rows));
    if (rows.empty()) return;
    std::vector<Plot_Drawing2*> frames;
    for (int r : rows) frames.push_back(Frames.Frames[std::size_t(r)].get());
    std::vector<const Plot_Drawing2*> written;
    // The callback records only frames whose write succeeded; only those rows are later renamed.
    const Name_FieldWriter write = [&written](Plot_Drawing2& frame, int field, const std::wstring& text) {
        Layout_DocumentLock lock;
        if (!frame.WriteField(field, text)) return false;
        written.push_back(&frame);
        return true;
    };
    {
        App_ResourceScope resources;
        // When the renumbering returns false, the list is left as it was.
        if (!Name_RenumberDrawings(this, frames, write)) return;
    }
    bool renamed = false;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        Plot_Drawing2& frame = *frames[k];
        // Every taken row shows its frame's current text, whether or not a write was recorded for
        // it.
        SetCell(rows[k], ColDrawingNumber, frame.FieldText[0]);
        if (std::find(written.begin(), written.end(), &frame) == written.end() || !RuleHolds(frame, L'A'))
            continue;
        NameRow(frame, rows[k]);
        renamed = true;
    }
    MarkDuplicateNumbers();
    SizeColumns({ColDrawingNumber});
    if (renamed) {
        MarkDuplicateNames();
        SizeColumns({ColName});
    }
    // Every taken frame is passed as changed, so all of their rows end selected after the re-sort.
    if (Setting.SortByPositionOnly == 0) ResortChanged({frames.begin(), frames.end()});
}

void Dlg_ZUzuz2::EditRevision(int row, std::vector<int> rows) {
    EditField(2, row, std::move(rows));
}

void Dlg_ZUzuz2::EditDate(int row, std::vector<int> rows) {
    EditField(4, row, std::move(rows));
}

// The clicked row supplies the editor's starting text; TakeRows returns nothing only when no given
// row is valid, and the clicked row alone is then used.
void Dlg_ZUzuz2::EditField(int field, int row, std::vector<int> rows) {
    if (!ValidRow(row)) return;
    rows = TakeRows(std::move(rows));
    if (rows.empty()) rows = {row};
    const std::size_t index = std::size_t(field - 1);
    const std::wstring& clicked = Frames.Frames[std::size_t(row)]->FieldText[index];
    // An empty field on the clicked row means there is nothing to edit.
    if (clicked.empty()) return;
    std::wstring text;
    {
        App_ResourceScope resources;
        Dlg_Str editor(this);
        editor.Mode = field == 2 ? kModeRevision : kModeDate;
        // Unify is set only when the edit covers the whole list.
        editor.Unify = AllRows(rows) ? 1 : 0;
        editor.Text = clicked;
        if (editor.DoModal() != ui::IDOK) return;
        text = editor.Text;
    }
    // 'B' and 'D' are the naming-rule letters of revision and date.
    const wchar_t letter = field == 2 ? L'B' : L'D';
    bool changed = false, renamed = false;
    // This lock is held over every row's write, so the batch is written under one lock.
    Layout_DocumentLock lock; // held for the whole edit
    for (int r : rows) {
        Plot_Drawing2& frame = *Frames.Frames[std::size_t(r)];
        const std::wstring& old = frame.FieldText[index];
        // A row is skipped when its field is empty, already holds the text, or its write fails.
        if (old.empty() || old == text || !WriteField(frame, r, field, text)) continue;
        changed = true;
        if (!RuleHolds(frame, letter)) continue;
        NameRow(frame, r);
        renamed = true;
    }
    if (changed) SizeColumns({CellOfField(field)});
    if (renamed) {
        MarkDuplicateNames();
        SizeColumns({ColName});
    }
}

void Dlg_ZUzuz2::ResortChanged(const std::vector<const Plot_Drawing2*>& changed) {
    // The false argument requests the sort by type rather than by position only.
    Name_SortFrames(Frames.Frames, false, Setting.SortType);
    {
        Layout_DocumentLock lock;
        for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
            Plot_Drawing2& frame = *Frames.Frames[std::size_t(i)];
            const bool isChanged = std::find(changed.begin(), changed.end(), &frame) != changed.end();
            // The marker number follows the row's new position (row 0 shows 1); state 1 marks a
            // changed frame.
            frame.SetMarkerState(i + 1, isChanged ? 1 : 0);
            m_List.setItemState(i, isChanged ? ui::LVIS_SELECTED : 0, ui::LVIS_SELECTED);
            // Moved frames need all their cells refreshed, not just the edited ones.
            ShowFrameRow(i);
        }
    }
    MarkDuplicateNumbers();
    MarkDuplicateNames();
    // Redraws the screen so the renumbered markers show.
    Cad_Helper::UpdateScreen();
}

// ---- name, paper, scale ----------------------------------------------------------------------

void Dlg_ZUzuz2::RenameRow(int row) {
    if (!ValidRow(row)) return;
    Plot_Drawing2& frame = *Frames.Frames[std::size_t(row)];
    const std::wstring& joiner = ::TK_Library.TitleSeparator;
    std::wstring shown = frame.OutputName;
    // For example "A[++}B" with joiner "-" is shown as "A-B". With an empty joiner the name is
    // shown unchanged.
    if (!joiner.empty()) Txt_ReplaceAll(shown, kLineJoiner, joiner);
    std::wstring name;
    {
        App_ResourceScope resources;
        Dlg_FileName editor(this);
        editor.FileName = shown;
        // Cancelling or leaving the name unchanged does nothing.
        if (editor.DoModal() != ui::IDOK || editor.FileName == shown) return;
        name = editor.FileName;
    }
    // Any joiner text the user typed also becomes a line joiner here.
    if (!joiner.empty()) Txt_ReplaceAll(name, joiner, kLineJoiner);
    // OutputNameGiven keeps the name as typed, and OutputName keeps it cleaned.
    frame.OutputNameGiven = name;
    File_CleanOutputName(name);
    frame.OutputName = name;
    SetCell(row, ColName, NameCellText(name));
    MarkDuplicateNames();
    SizeColumns({ColName});
}

bool Dlg_ZUzuz2::ApplyPaper(const MyPaper& paper, Plot_Drawing2& frame, int row) {
    frame.PaperName = paper.GetName();
    SetCell(row, ColPaper, Paper_DisplayText(paper, true, frame.Portrait));
    // The scale is refitted from the frame's width and height to the new paper, so the paper and
    // scale cells change together.
    frame.PlotScale = Paper_FitScale(paper, frame.Width, frame.Height, frame.Portrait);
    SetCell(row, ColScale, Paper_ScaleRatioText(frame.PlotScale));
    // Returns true only when the file name was recomposed; callers combine these results.
    if (!RuleHolds(frame, L'T')) return false;
    NameRow(frame, row);
    return true;
}

void Dlg_ZUzuz2::ChoosePaper(int row, std::vector<int> rows) {
    rows = TakeRows(std::move(rows));
    if (rows.empty()) return;
    std::vector<std::wstring> rowPapers;
    // Holds the paper of every frame, not only of the taken rows.
    for (const auto& frame : Frames.Frames) rowPapers.push_back(frame->PaperName);
    Plot_PaperChoice choice;
    // The clicked row is passed only when it is valid; otherwise -1 is passed.
    if (!Plot_PickListPaper(this, Frames.Papers, rowPapers, ValidRow(row) ? row : -1, int(rows.size()),
                            choice))
        return;

    bool changed = false, renamed = false;
    for (int r : rows) {
        Plot_Drawing2& frame = *Frames.Frames[std::size_t(r)];
        const MyPaper* paper = choice.PaperFor(Frames, frame);
        // A row with no paper from the choice, or already on that paper, is skipped.
        if (!paper || paper->GetName() == frame.PaperName) continue;
        changed = true;
        // ApplyPaper is placed first so it runs for every row even after one row has been renamed.
        renamed = ApplyPaper(*paper, frame, r) || renamed;
    }
    // Newly added papers need the generated plotter files rewritten.
    if (choice.Added) PlotCfg_WritePlotterFiles(Frames.Papers);
    if (changed) SizeColumns({ColPaper, ColScale});
    if (renamed) {
        MarkDuplicateNames();
        SizeColumns({ColName});
    }
}

void Dlg_ZUzuz2::ChooseScale(int row, std::vector<int> rows) {
    if (!ValidRow(row)) return;
    rows = TakeRows(std::move(rows));
    if (rows.empty()) rows = {row};
    double scale;
    // The clicked row's scale is the starting value.
    if (!Plot_AskListScale(this, Frames.Frames[std::size_t(row)]->PlotScale, AllRows(rows), scale)) return;
    bool assigned = false, renamed = false;
    for (int r : rows) {
        Plot_Drawing2& frame = *Frames.Frames[std::size_t(r)];
        // The scales are compared exactly; a row already at the scale keeps its paper.
        if (frame.PlotScale == scale) continue;
        // A side beyond the range of int leaves the row's paper as it was.
        const MyPaper* paper = Plot_AddPaperAtScale(Frames, frame, scale);
        if (!paper) continue;
        assigned = true;
        // ApplyPaper stays before || for the same reason as in ChoosePaper.
        renamed = ApplyPaper(*paper, frame, r) || renamed;
    }
    if (assigned) SizeColumns({ColPaper, ColScale});
    if (renamed) {
        MarkDuplicateNames();
        SizeColumns({ColName});
    }
}

// ---- buttons ---------------------------------------------------------------------------------

void Dlg_ZUzuz2::OnNumberingAndOrder() {
    class TK_Library& library = ::TK_Library;
    int insert, start, digits, sortMode, sortType;
    std::wstring prefix, suffix;
    {
        App_ResourceScope resources;
        Dlg_No_Set dialog(this);
        dialog.InsertNumber = library.NumberInName;
        dialog.Prefix = library.NumberPrefix;
        dialog.StartNumber = library.NumberStart;
        dialog.Suffix = library.NumberSuffix;
        // Library digits 1 to 5 map to index 0 to 4; for example 7 digits show as index 4 and come
        // back as 5.
        dialog.DigitsIndex = std::clamp(library.NumberDigits - 1, 0, 4);
        dialog.OrderChoice = Setting.SortByPositionOnly;
        dialog.PlotOrder = Setting.SortType;
        if (dialog.DoModal() != ui::IDOK) return;
        insert = dialog.InsertNumber;
        prefix = dialog.Prefix;
        start = dialog.StartNumber;
        suffix = dialog.Suffix;
        digits = dialog.DigitsIndex + 1;
        sortMode = dialog.OrderChoice;
        sortType = dialog.PlotOrder;
    }
    // Compared before Setting is overwritten in the next step.
    const bool orderChanged = sortMode != Setting.SortByPositionOnly || sortType != Setting.SortType;
    {
        Layout_DocumentLock lock;
        Setting.SortByPositionOnly = sortMode;
        Setting.SortType = sortType;
    }
    if (orderChanged) {
        // Here the user's choice of position-only sorting applies, unlike in ResortChanged.
        Name_SortFrames(Frames.Frames, sortMode != 0, sortType);
        {
            Layout_DocumentLock lock;
            for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
                // Markers are numbered anew by position, and all are reset to state 0 with the
                // selection cleared.
                Frames.Frames[std::size_t(i)]->SetMarkerState(i + 1, 0);
                m_List.setItemState(i, 0, ui::LVIS_SELECTED);
                ShowFrameRow(i);
            }
        }
        MarkDuplicateNumbers();
        MarkDuplicateNames();
        Cad_Helper::UpdateScreen();
    }
    const bool numberingChanged = insert != library.NumberInName || prefix != library.NumberPrefix ||
                                  start != library.NumberStart || suffix != library.NumberSuffix ||
                                  digits != library.NumberDigits;
    // Inserted numbers follow the order, so a new order renames the rows even when the numbering
    // settings stayed the same.
    if (!numberingChanged && !(insert && orderChanged)) return;
    // Kept in the frame library, whose file holds them from its next save.
    library.NumberInName = insert;
    library.NumberPrefix = prefix;
    library.NumberStart = start;
    library.NumberSuffix = suffix;
    library.NumberDigits = digits;
    NameAllRows();
    SizeColumns({ColName});
}

void Dlg_ZUzuz2::OnEditStyleTable() {
    Plot_EditBatchStyleTable(*this);
}

// ---- confirmation ----------------------------------------------------------------------------

void Dlg_ZUzuz2::OnOK() {
    // Takes the controls' values into the members, so the checks below see what the dialog shows.
    UpdateData(true);
    const int format = ChosenFormat();
    // Merging requires PDF output and the configuration's MergePdf flag.
    const bool merging = format == Plot_FormatPdf && ZUzuz_Config.MergePdf;

    if (!merging)
        for (int i = 0; i < RowCount(); ++i) {
            std::wstring name = Frames.Frames[std::size_t(i)]->OutputName;
            // A name made only of line joiners counts as empty; for example "[++}[++}" is refused,
            // and the message reports the 1-based file number.
            Txt_ReplaceAll(name, kLineJoiner, L"");
            if (!name.empty()) continue;
            wchar_t text[96];
            std::swprintf(text, 96, L"第 %d 个文件的文件名为空，退出 !", i + 1);
            ui::messageBox(this, text, Plot_BatchCaption, ui::MB_OK | ui::MB_ICONQUESTION);
            return;
        }
    // Files named alike (without regard to case, as the run writes them)
    // would overwrite one another; a merged PDF run writes numbered files.
    if (!merging && Plot_RefuseEqualNames(this, RowCount(), [this](int row) {
            return WrittenName(*Frames.Frames[std::size_t(row)]);
        }))
        return;

    if (format != Plot_FormatDwg)
        for (const auto& frame : Frames.Frames) {
            // A frame without a paper (a side beyond the range of int) is
            // refused as too large.
            const MyPaper* paper = Paper_FindByName(Frames.Papers, frame->PaperName);
            // A frame whose paper is not found is refused, just like one whose paper is too large.
            if (paper && std::max(paper->LongSide, paper->ShortSide) <= kLargestSide) continue;
            ui::messageBox(this, kLargePaper, Plot_BatchCaption, ui::MB_OK | ui::MB_ICONQUESTION);
            return;
        }
    // The question is asked only when signatures are to be printed and the output is not a drawing
    // file; any answer but Yes stops here.
    if (PrintSignatures && format != Plot_FormatDwg && Sign_AnyUnauthorised() &&
        ui::messageBox(this, kAskUnauthorised, Plot_BatchCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) !=
            ui::IDYES)
        return;

    // Copied before the empty-library branch may clear it for this run.
    Setting.PrintStamps = PrintStamps;
    // PLT output and drawing files skip the stamp step.
    if (format != Plot_FormatPlt && format != Plot_FormatDwg && Setting.PrintStamps) {
        if (!Stamp_GlobalLibrary.Entries.empty()) {
            App_ResourceScope resources;
            Dlg_Stamp_Select chooser(this);
            chooser.FillFrom(Stamp_GlobalLibrary);
            std::array<bool, TkLib_StampCount> used{};
            Frames.GetAnchorUse(used);
            // Each chooser slot shows whether any listed frame uses that anchor; the loop is
            // bounded by both slot counts.
            for (int slot = 0; slot < Dlg_Stamp_Select::Slots && slot < TkLib_StampCount; ++slot)
                chooser.AnchorUse[slot] = used[std::size_t(slot)] ? 1 : 0;
            // Cancelling the stamp chooser cancels the whole confirmation.
            if (chooser.DoModal() != ui::IDOK) return;
        } else {
            if (ui::messageBox(this, kAskEmptyStampLibrary, Plot_BatchCaption,
                               ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
                return;
            // The run continues without stamps.
            Setting.PrintStamps = 0;
        }
    }

    Plot_TakeBatchChoices(*this, format);
    // Drawing files are split and the dialog closes; every other format is queued as a run.
    if (format == Plot_FormatDwg) {
        Plot_SplitBatchAndClose(*this,
                                [this](std::wstring& folder) { return Plot_SplitList2(Frames, folder); });
        return;
    }
    Plot_QueueBatchRun(*this, L"Plot_Temp2", {});
}

void Dlg_ZUzuz2::OnCancel() {
    // The settings are stored first, and then the plotter backup is restored before the dialog
    // closes.
    UpdateData(true);
    Setting.OutputFormat = ChosenFormat();
    Setting.FolderMode = FolderChoice;
    Setting.PrintSignatures = PrintSignatures;
    Setting.PrintStamps = PrintStamps;
    Plot_StoreBatchSettings(*this, {});
    Plotter_Backup.Restore();
    ui::HostDialog::OnCancel();
}
