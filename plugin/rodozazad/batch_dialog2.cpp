/*
 * Runs the batch dialog to files for title-block frames: one list row per frame with preview, file
 * name, delete, paper, scale, three title-block texts and a note. PrepareFound fills the style
 * combo and then the list, which sorts the frames, numbers their markers, assigns papers and
 * scales and composes names. It then sets folder, format and margin. Names come from the
 * TK_Library numbering rule plus each frame's composed text, and duplicate names and drawing
 * numbers are marked in red through Plot_MarkDuplicates. Format changes adjust the controls and
 * column roles, deletions renumber rows and markers, and the catalogue button draws a table of the
 * frames into the drawing.
 */
#include "rodozazad/batch_dialog2.h"

#include "rodozazad/batch_file_dialog.h"
#include "rodozazad/catalogue_table.h"
#include "rodozazad/margin_combo.h"
#include "rodozazad/single_plot_dialog.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "frames/frame_jigs.h"
#include "frames/frame_markers.h"
#include "frames/name_sort.h"
#include "frames/tk_library.h"
#include "paper/default_scale.h"
#include "paper/frame_paper.h"
#include "paper/layout_plot_settings.h"
#include "paper/paper_names.h"
#include "paper/plotter_backup.h"

#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/screen.h"

#include <algorithm>
#include <cstdio>

namespace {

// Ten column headers, one per list column, handed with their count to the shared control setup.
const wchar_t* const kColumnHeaders[] = {L"序 号",    L"预 览", L"  文 件 名  ", L"删 除", L"纸 张",
                                         L"打印比例", L"图 号", L"版 次",        L"日 期", L"备 注"};

// The line joiner of title-block texts.
const wchar_t* const kLineJoiner = L"[++}";

} // namespace

Dlg_ZUzuz2::Dlg_ZUzuz2() {
    setTemplate(IDD, nullptr);
    Plot_BindBatchFileHandlers(*this);
    onCommand(IDC_CATALOGUE, [this] { OnCatalogue(); });
    BindEditHandlers();
}

Dlg_ZUzuz2::~Dlg_ZUzuz2() = default;

bool Dlg_ZUzuz2::CreateModeless(ui::Wnd* parent) {
    return create(IDD, parent);
}

// The frames are searched for by Frames itself. The list is not touched until PrepareFound.
bool Dlg_ZUzuz2::FindFrames() {
    return Frames.FindFrames();
}

// The order matters: FillList assigns the papers, so InitFormatChoice can apply the format without
// assigning them a second time.
void Dlg_ZUzuz2::PrepareFound() {
    FillStyleCombo();
    FillList();
    InitPathChoice();
    InitFormatChoice();
    InitMarginCombo();
}

// Rows are counted by frames. The list may hold a different number of items, which is why ValidRow
// checks both.
int Dlg_ZUzuz2::RowCount() const {
    return static_cast<int>(Frames.Frames.size());
}

bool Dlg_ZUzuz2::ValidRow(int row) const {
    return row >= 0 && row < RowCount() && row < m_List.getItemCount();
}

void Dlg_ZUzuz2::ShowChecks(int mergePdf, int splitAsBlock, int printSignatures, int printStamps) {
    MergePdf = mergePdf;
    SaveAsBlock = splitAsBlock;
    PrintSignatures = printSignatures;
    PrintStamps = printStamps;
    // The combos show the record's choices, not the defaults they were built with.
    FormatIndex = Setting.OutputFormat;
    FolderChoice = Setting.FolderMode;
    UpdateData(false);
}

// GetAnchorUse sets one flag per stamp kind in use. The result is true if any flag is set.
bool Dlg_ZUzuz2::AnyStampAnchor() {
    std::array<bool, TkLib_StampCount> used{};
    Frames.GetAnchorUse(used);
    return std::any_of(used.begin(), used.end(), [](bool u) { return u; });
}

// ---- initialisation ------------------------------------------------------------------------

void Dlg_ZUzuz2::DoDataExchange(ui::DataExchange* dx) {
    // Combos bind by selection index, checks by 0/1 and the folder label by text, both ways
    // depending on the exchange direction.
    ui::Dialog::DoDataExchange(dx);
    ui::ddxCBIndex(dx, IDC_STYLE, StyleIndex);
    ui::ddxCBIndex(dx, IDC_FOLDER_CHOICE, FolderChoice);
    ui::ddxText(dx, IDC_FOLDER, FolderLabel);
    ui::ddxCheck(dx, IDC_MERGE_PDF, MergePdf);
    ui::ddxCBIndex(dx, IDC_FORMAT, FormatIndex);
    ui::ddxCBIndex(dx, IDC_MARGIN, MarginIndex);
    ui::ddxCheck(dx, IDC_PRINT_SIGNATURES, PrintSignatures);
    ui::ddxCheck(dx, IDC_SAVE_AS_BLOCK, SaveAsBlock);
    ui::ddxCheck(dx, IDC_PRINT_STAMPS, PrintStamps);
}

bool Dlg_ZUzuz2::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The list control is given the frame list before the shared setup configures its columns.
    m_List.FrameList2 = &Frames;
    Plot_InitBatchFileControls(*this, m_Numbering, IDC_NUMBERING, m_Catalogue, IDC_CATALOGUE, kColumnHeaders,
                               static_cast<int>(std::size(kColumnHeaders)), ColName);

    // The merge and split-as-block checks start from ZUzuz_Config, while signatures and stamps
    // start from the plot setting record.
    MergePdf = ZUzuz_Config.MergePdf;
    SaveAsBlock = ZUzuz_Config.SplitAsBlock;
    PrintSignatures = Setting.PrintSignatures;
    PrintStamps = Setting.PrintStamps;
    UpdateData(false);
    InitMarginCombo();
    return true;
}

// Plot_FillStyleCombo sets StyleIndex, and the exchange that follows shows it in the combo.
void Dlg_ZUzuz2::FillStyleCombo() {
    if (auto* combo = dlgItem<ui::ComboBox>(IDC_STYLE)) Plot_FillStyleCombo(*combo, StyleIndex);
    UpdateData(false);
}

void Dlg_ZUzuz2::InitPathChoice() {
    // The choice must reach the combo first, because OnFolderChoiceChange begins by reading the
    // controls back. Without the exchange it would restore the old selection.
    FolderChoice = Setting.FolderMode;
    UpdateData(false);
    OnFolderChoiceChange();
}

void Dlg_ZUzuz2::InitFormatChoice() {
    // The same applies here: ApplyFormat reads the controls first, so the record's format is
    // pushed into the combo beforehand.
    FormatIndex = Setting.OutputFormat;
    UpdateData(false);
    ApplyFormat(false, false);
}

void Dlg_ZUzuz2::InitMarginCombo() {
    if (auto* margin = dlgItem<ui::ComboBox>(IDC_MARGIN))
        Plot_FillMarginCombo(*margin, MarginIndex, Setting.Margin);
    UpdateData(false);
}

// ---- the list ------------------------------------------------------------------------------

void Dlg_ZUzuz2::SetCell(int row, int column, const std::wstring& text) {
    m_List.setItemText(row, column, text);
}

void Dlg_ZUzuz2::SizeColumns(std::initializer_list<int> columns) {
    for (int c : columns) Ui_AutoSizeListColumn(m_List, c, this);
}

// For DWG output, the preview, paper, scale and note columns are greyed and cannot be hovered. For
// other formats, every column but the number and note can be hovered, and nothing is greyed.
void Dlg_ZUzuz2::SetColumnRoles(bool dwg) {
    if (dwg) {
        m_List.HoverColumns = {ColName, ColDelete, ColDrawingNumber, ColRevision, ColDate};
        m_List.GroupColumns = {ColDelete, ColDrawingNumber, ColRevision, ColDate};
        m_List.GreyTextColumns = {ColPreview, ColPaper, ColScale, ColNote};
    } else {
        m_List.HoverColumns = {ColPreview, ColName,          ColDelete,   ColPaper,
                               ColScale,   ColDrawingNumber, ColRevision, ColDate};
        m_List.GroupColumns = {ColDelete, ColPaper, ColScale, ColDrawingNumber, ColRevision, ColDate};
        m_List.GreyTextColumns.clear();
    }
}

void Dlg_ZUzuz2::FillList() {
    m_List.deleteAllItems();
    m_List.ClearHighlights();
    // The column roles depend on the record's format, so they are set before the rows are drawn.
    SetColumnRoles(Setting.OutputFormat == Plot_FormatDwg);
    // Sorting comes before numbering, so that each row number matches its frame's marker number.
    Name_SortFrames(Frames.Frames, Setting.SortByPositionOnly != 0, Setting.SortType);
    {
        Layout_DocumentLock lock;
        for (int i = 0; i < RowCount(); ++i) {
            Plot_Drawing2& frame = *Frames.Frames[std::size_t(i)];
            // Markers are numbered from 1, following the row index.
            frame.SetMarkerState(i + 1, -1);
            const int row = m_List.insertItem(i, Plot_RowNumberText(i));
            // The nine cells fill ColPreview through ColNote in order. FieldText[0], [1] and [3]
            // go to the drawing number, revision and date, and FieldText[2] is not listed.
            const std::wstring cells[] = {
                L"EYE", L"", L"DEL", L"", L"", frame.FieldText[0], frame.FieldText[1], frame.FieldText[3],
                L""};
            for (int c = ColPreview; c <= ColNote; ++c) SetCell(row, c, cells[c - ColPreview]);
        }
    }
    // OK stays disabled when the search kept no frame.
    if (ui::Wnd* ok = getDlgItem(ui::IDOK)) ok->enableWindow(RowCount() > 0);
    AssignAllPapers(true);
    NameAllRows();
    MarkDuplicateNumbers();
    Ui_AutoSizeListColumns(m_List, this);
}

void Dlg_ZUzuz2::AssignAllPapers(bool rebuild) {
    Frames.AssignPapers(rebuild);
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        Plot_Drawing2& frame = *Frames.Frames[std::size_t(i)];
        MyPaper paper; // 297 x 210 unless the frame gives one
        // Only a frame with a Definition whose paper fails loses its paper. One without a
        // Definition falls back to the default 297 x 210 paper.
        if (!frame.ComputePaper(paper) && frame.Definition) {
            // A paper side beyond the range of int: the frame has no paper
            // (OK refuses it) and keeps its scale.
            frame.PaperName.clear();
            SetCell(i, ColPaper, L"");
            SetCell(i, ColScale, Paper_ScaleRatioText(frame.PlotScale));
            continue;
        }
        SetCell(i, ColPaper, Paper_DisplayText(paper, true, frame.Portrait));
        // The scale is refitted from the paper and the frame's size, so it follows every paper
        // change made here.
        frame.PlotScale = Paper_FitScale(paper, frame.Width, frame.Height, frame.Portrait);
        SetCell(i, ColScale, Paper_ScaleRatioText(frame.PlotScale));
    }
    SizeColumns({ColPaper, ColScale});
}

std::wstring Dlg_ZUzuz2::PaperCellText(Plot_Drawing2& frame) {
    MyPaper paper; // 297 x 210 unless the frame gives one
    // This follows the same rule as AssignAllPapers: an empty text for a defined frame whose paper
    // cannot be computed.
    if (!frame.ComputePaper(paper) && frame.Definition) return L"";
    return Paper_DisplayText(paper, true, frame.Portrait);
}

// ---- names ---------------------------------------------------------------------------------

std::wstring Dlg_ZUzuz2::NameCellText(const std::wstring& fileName) {
    std::wstring shown = fileName;
    // The joiner is replaced only for display. OutputName keeps the joiner itself.
    Txt_ReplaceAll(shown, kLineJoiner, ::TK_Library.TitleSeparator);
    return L"  " + shown;
}

void Dlg_ZUzuz2::NameRow(Plot_Drawing2& frame, int row) {
    // ComposeFileName fills ComposedText, which is appended below.
    frame.ComposeFileName();
    const class TK_Library& library = ::TK_Library;
    std::wstring name = library.NumberPrefix;
    // The number is NumberStart plus the row index, widened to long long before the addition. For
    // example, NumberStart 1 at row 2 gives 3, padded by Txt_PadNumber to NumberDigits.
    if (library.NumberInName)
        name += Txt_PadNumber(static_cast<long long>(library.NumberStart) + row, library.NumberDigits) +
                library.NumberSuffix;
    // Cleaning the text as composed gives what cleaning its cleaned name gives: the run can
    // then tell a name that cleaning changed.
    name += frame.ComposedText;
    frame.OutputNameGiven = name;
    File_CleanOutputName(name);
    frame.OutputName = name;
    // The frame's names are always updated, but a cell is written only for a row present in the
    // list.
    if (ValidRow(row)) SetCell(row, ColName, NameCellText(name));
}

void Dlg_ZUzuz2::NameAllRows() {
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i)
        NameRow(*Frames.Frames[std::size_t(i)], i);
    // Duplicates can only be judged once every row has its new name.
    MarkDuplicateNames();
}

void Dlg_ZUzuz2::MarkDuplicateNames() {
    Plot_MarkDuplicates(m_List, ColName, RowCount(), [this](int row) -> const std::wstring& {
        return Frames.Frames[std::size_t(row)]->OutputName;
    });
}

void Dlg_ZUzuz2::MarkDuplicateNumbers() {
    Plot_MarkDuplicates(m_List, ColDrawingNumber, RowCount(), [this](int row) -> const std::wstring& {
        return Frames.Frames[std::size_t(row)]->FieldText[0];
    });
}

// ---- format, folder, margin ----------------------------------------------------------------

int Dlg_ZUzuz2::ChosenFormat() const {
    if (auto* combo = dlgItem<ui::ComboBox>(IDC_FORMAT)) {
        const int chosen = combo->getCurSel();
        if (chosen >= 0) return chosen;
    }
    return FormatIndex;
}

// Unlike ChosenFormat, this reads FormatIndex, which is current only after an exchange.
bool Dlg_ZUzuz2::ColourBoxActive() const {
    return Plot_ColourBoxFormat(FormatIndex);
}

void Dlg_ZUzuz2::ApplyFormat(bool rebuild, bool reassign) {
    UpdateData(true);
    Setting.OutputFormat = FormatIndex;
    // Papers are reassigned only on request. InitFormatChoice passes false, since FillList has
    // just assigned them.
    if (reassign) Frames.AssignPapers(rebuild);

    if (auto* folders = dlgItem<ui::ComboBox>(IDC_FOLDER_CHOICE))
        Plot_SetFormatFolderItem(*folders, FormatIndex);
    UpdateData(false);
    // Folder choice 1 shows a folder that depends on the format, so it is redisplayed after a
    // format change.
    if (FolderChoice == 1) OnFolderChoiceChange();

    if (ui::Wnd* box = getDlgItem(IDC_COLOUR_BOX))
        box->showWindow(ColourBoxActive() ? ui::SW_SHOW : ui::SW_HIDE);
    const bool dwg = FormatIndex == Plot_FormatDwg;
    // DWG output uses no style table, margin or signatures, so their controls are disabled.
    for (int id : {IDC_STYLE_LABEL, IDC_MARGIN_LABEL, IDC_STYLE, IDC_MARGIN, IDC_PRINT_SIGNATURES})
        if (ui::Wnd* control = getDlgItem(id)) control->enableWindow(!dwg);
    // Stamps are enabled only when the output is neither DWG nor PLT and StampAnchorsPresent is
    // set.
    if (ui::Wnd* stamps = getDlgItem(IDC_PRINT_STAMPS))
        stamps->enableWindow(!dwg && FormatIndex != Plot_FormatPlt && StampAnchorsPresent);
    auto show = [this](int id, bool visible) {
        if (ui::Wnd* control = getDlgItem(id)) control->showWindow(visible ? ui::SW_SHOW : ui::SW_HIDE);
    };
    show(IDC_SAVE_AS_BLOCK, dwg);
    show(IDC_MERGE_PDF, FormatIndex == Plot_FormatPdf);
    // The colour box is painted in OnPaint, so the dialog is invalidated to show or hide it.
    invalidate();
}

void Dlg_ZUzuz2::OnFormatSelChange() {
    const int previous = Setting.OutputFormat;
    // Choosing the same format again does nothing, and papers are not reassigned.
    if (ChosenFormat() == previous) return;
    ApplyFormat(false, true);
    const bool dwg = Setting.OutputFormat == Plot_FormatDwg;
    // The column roles change only when moving into or out of DWG, and not between two other
    // formats.
    if (dwg != (previous == Plot_FormatDwg)) SetColumnRoles(dwg);
    m_List.invalidate();
}

void Dlg_ZUzuz2::OnFolderChoiceChange() {
    UpdateData(true);
    Plot_ShowOutputFolder(*this, FolderChoice, FormatIndex, Setting, FolderLabel);
}

void Dlg_ZUzuz2::OnMarginSelChange() {
    // The papers are rebuilt only when the margin helper reports a changed margin.
    if (Plot_MarginSelChanged(*this, IDC_MARGIN, MarginIndex, Setting)) AssignAllPapers(true);
}

void Dlg_ZUzuz2::OnMarginKillFocus() {
    if (Plot_MarginFocusLost(*this, IDC_MARGIN, MarginIndex, Setting)) AssignAllPapers(true);
}

// ---- selection, mouse, painting ------------------------------------------------------------

void Dlg_ZUzuz2::OnListItemChanged() {
    // Each row's marker state follows its selection, leaving the marker numbers as they are.
    Plot_ShowSelectedMarkers(m_List, RowCount(), [this](int row, int state) {
        Frames.Frames[std::size_t(row)]->SetMarkerState(-1, state);
    });
}

void Dlg_ZUzuz2::OnLButtonDown(ui::Point p) {
    // A new background colour is written into the plotter files.
    if (Plot_ClickFolderOrColour(*this, p, FolderChoice, ColourBoxActive(), Setting, FolderLabel))
        ApplyFormat(false, true);
    Default();
}

void Dlg_ZUzuz2::OnMouseMove(ui::Point p) {
    Plot_TrackHover(*this, p, {&m_OK, &m_Cancel, &m_Numbering, &m_Catalogue, &m_Abort, &m_EditStyle},
                    FolderChoice, ColourBoxActive());
    Default();
}

void Dlg_ZUzuz2::OnPaint() {
    ui::PaintDC dc(this);
    // Only formats with a colour box paint anything.
    if (!ColourBoxActive()) return;
    Plot_PaintColourBox(dc, Plot_ChildRect(*this, IDC_COLOUR_BOX), Setting, App_ColourBoxHover != 0);
}

ui::LResult Dlg_ZUzuz2::OnKeepFocus() {
    return 1;
}

// ---- the catalogue -------------------------------------------------------------------------

void Dlg_ZUzuz2::OnCatalogue() {
    // Without configured column widths there is no table to draw, so the user is told and nothing
    // is started.
    if (::TK_Library.CatalogueColumnWidths.empty()) {
        ui::messageBox(this, L"目录内容设置为空 !\n\n请先在 <图框信息录入> 中填写 <目录生成配置> !",
                       L"Korvix打印", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    cad::Point3d at;
    bool picked = false;
    // The drag preview runs between Begin and CompleteEditorCommand, and uses a copy of the
    // widths.
    BeginEditorCommand();
    {
        const std::vector<double> widths = ::TK_Library.CatalogueColumnWidths;
        picked =
            Cad_DragTablePreview(at, Plot_CatalogueRowCount(Frames), ::TK_Library.CatalogueRowHeight, widths);
    }
    CompleteEditorCommand();
    // A cancelled drag draws nothing. Otherwise the table is drawn under the document lock at the
    // picked point.
    if (!picked) return;
    Layout_DocumentLock lock;
    Plot_DrawCatalogue(Frames, at);
}

// ---- rows removed --------------------------------------------------------------------------

void Dlg_ZUzuz2::DeleteRows(int firstRow, int eraseMarkers, const std::vector<int>& selectedRows) {
    UpdateData(true);
    // A stale index (a marker erased after its row went) is ignored.
    const std::vector<int> rows =
        Plot_RowsToRemove(firstRow, selectedRows, [this](int row) { return ValidRow(row); });
    if (rows.empty()) return;

    // Rows are removed from the highest index down, so the lower indices still to be removed stay
    // valid. For example, with {1, 3}, row 3 goes first, then row 1.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        m_List.deleteItem(row);
        m_List.RemoveHighlightRow(row);
        // The frame is moved out before the erase, so its MarkerId can still be read to erase the
        // marker.
        std::unique_ptr<Plot_Drawing2> frame = std::move(Frames.Frames[std::size_t(row)]);
        Frames.Frames.erase(Frames.Frames.begin() + row);
        if (eraseMarkers) {
            Layout_DocumentLock lock;
            Frame_EraseOwnMarker(frame->MarkerId);
        }
    }
    {
        Layout_DocumentLock lock;
        // Rows before the first removed one keep their numbers. From it onward, both the row text
        // and the marker are renumbered.
        for (int row = rows.front(); row < RowCount() && row < m_List.getItemCount(); ++row) {
            Frames.Frames[std::size_t(row)]->SetMarkerState(row + 1, -1);
            SetCell(row, ColNumber, Plot_RowNumberText(row));
        }
    }
    Cad_Helper::UpdateScreen();
    // The names carry row numbers only with the insert flag.
    if (::TK_Library.NumberInName)
        NameAllRows();
    else
        MarkDuplicateNames();
    SizeColumns({ColName});
    MarkDuplicateNumbers();
    SizeColumns({ColDrawingNumber});
    m_List.invalidate();
    // With no rows left, OK and the catalogue have nothing to work on, so they are disabled.
    if (RowCount() == 0)
        for (int id : {int(ui::IDOK), IDC_CATALOGUE})
            if (ui::Wnd* w = getDlgItem(id)) w->enableWindow(false);
}

// ---- runs ----------------------------------------------------------------------------------

void Dlg_ZUzuz2::BeginProgress(int lower, int upper) {
    // The same four controls are handed to Plot_BeginRunControls here and to Plot_EndRunControls
    // in EndProgress.
    Plot_BeginRunControls(*this, m_Progress, lower, upper,
                          {IDC_NUMBERING, IDC_CATALOGUE, int(ui::IDOK), int(ui::IDCANCEL)});
}

void Dlg_ZUzuz2::StepProgress() {
    // Pending messages are processed before each step, so the dialog keeps handling input, such as
    // the abort button, during a run.
    Ui_PumpMessages();
    m_Progress.StepIt();
}

void Dlg_ZUzuz2::EndProgress() {
    Plot_EndRunControls(*this, {IDC_NUMBERING, IDC_CATALOGUE, int(ui::IDOK), int(ui::IDCANCEL)});
}

void Dlg_ZUzuz2::CloseAfterRun() {
    Plot_CloseBatchAfterRun(*this);
}
