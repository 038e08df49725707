/*
 * A batch-plot dialog over the frames found in the drawing, in which each kept frame is a list row
 * with its number, preview and delete marks, output name, paper, scale, drawing size and a note.
 * Frames holds the kept frames and the papers, and Setting holds the format, margin, naming, sort
 * and default scale. The constructor binds list and file commands to shared Plot_ helpers. After
 * FindFrames and FilterBySize, PrepareFound fills the list and sets the folder, format and margin
 * controls, and remembered scales are applied last. Rows follow the order of Frames.KeptFrames,
 * and most loops stop at the smaller of that count and the list control's item count.
 */
#include "rodozazad/batch_dialog1.h"

#include "rodozazad/batch_file_dialog.h"
#include "rodozazad/kept_rows.h"
#include "rodozazad/plot_dialog_parts.h"
#include "rodozazad/single_plot_dialog.h"
#include "frames/frame_markers.h"
#include "rodozazad/margin_combo.h"
#include "rodozazad/plot_output.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/file_name_clean.h"
#include "core/path_dialog.h"
#include "core/txt_helpers.h"
#include "paper/assign_papers.h"
#include "paper/default_scale.h"
#include "paper/layout_plot_settings.h"
#include "paper/paper_names.h"
#include "paper/plotter_backup.h"

#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/screen.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Local aliases of the shared Plot_Format constants, used in format checks throughout the dialog.
constexpr int kFormatPdf = Plot_FormatPdf;
constexpr int kFormatDwf = Plot_FormatDwf;
constexpr int kFormatPlt = Plot_FormatPlt;
constexpr int kFormatEps = Plot_FormatEps;
constexpr int kFormatDwg = Plot_FormatDwg;

// Papers with a side above this many millimetres cannot be plotted but to DWF;
// below the least side they are noted as too small.
constexpr int kLargestSide = 5080;
constexpr int kSmallestSide = 50;

// Texts of the note column; PaperNote picks the first or second, and row naming replaces the size
// word and the paper word.
const wchar_t* const kNoteTooLarge = L"提示：纸张尺寸过大";
const wchar_t* const kNoteTooSmall = L"提示：纸张尺寸过小";
const wchar_t* const kPaperSizeWord = L"纸张尺寸";
const wchar_t* const kPaperWord = L"纸张";

// Items of the list's context menu (menu 721) for the paper statistics by A4,
// A3, A2, A1 and A0.

const wchar_t* const kColumnHeaders[] = {L"序 号",    L"预 览",    L"  文 件 名  ", L"删 除",
                                         L"纸张尺寸", L"打印比例", L"图面尺寸",     L"备 注"};

// "???" (any case) stands for the drawing's name without extension.
std::wstring resolvePrefix(const std::wstring& prefix) {
    // The title is read at each call, so it reflects the drawing open at that moment.
    return App_EqualNoCase(prefix, L"???") ? Cad_Helper::GetDrawingTitle() : prefix;
}

} // namespace

Dlg_ZUzuz1::Dlg_ZUzuz1() {
    setTemplate(IDD, nullptr);
    Plot_BindBatchFileHandlers(*this);
    // The shared list handlers receive a callback that counts papers for the standard chosen in
    // the context menu.
    Plot_BindBatchListHandlers(*this, [this](int standard) { CountPapers(standard); });
    onCommand(IDC_NAMING, [this] { OnNamingAndSort(); });
    onCommand(IDC_SCALE_FILTER, [this] { OnScaleAndFilter(); });
}

Dlg_ZUzuz1::~Dlg_ZUzuz1() = default;

bool Dlg_ZUzuz1::CreateModeless(ui::Wnd* parent) {
    return create(IDD, parent);
}

bool Dlg_ZUzuz1::FindFrames() {
    return Frames.FindFrames();
}

void Dlg_ZUzuz1::FilterBySize() {
    Frames.FilterBySize();
}

void Dlg_ZUzuz1::CheckDefaultScaleAll() {
    std::vector<Paper_FrameSize> sizes;
    // Frame sizes are collected in KeptFrames order and checked together against the default
    // scale.
    sizes.reserve(Frames.KeptFrames.size());
    for (const Plot_Drawing1* frame : Frames.KeptFrames) sizes.push_back(Paper_FrameSizeOf(*frame));
    Paper_CheckDefaultScaleAll(sizes, true);
}

// Besides the three checks, the format and folder controls are reloaded from Setting before all
// values are pushed to the dialog.
void Dlg_ZUzuz1::ShowChecks(int mergePdf, int splitAsBlock, int printSignatures) {
    MergePdf = mergePdf;
    SaveAsBlock = splitAsBlock;
    PrintSignatures = printSignatures;
    FormatIndex = Setting.OutputFormat;
    FolderChoice = Setting.FolderMode;
    UpdateData(false);
}

// Order matters. FillList assigns papers and names first. Format and folder controls then follow
// Setting without reassigning papers. Remembered scales come last, so that they replace the papers
// just assigned.
void Dlg_ZUzuz1::PrepareFound() {
    FillStyleCombo();
    FillList(true);
    InitPathChoice();
    InitFormatChoice();
    InitMarginCombo();
    RestoreScaleMemo();
}

int Dlg_ZUzuz1::RowCount() const {
    return static_cast<int>(Frames.KeptFrames.size());
}

bool Dlg_ZUzuz1::ValidRow(int row) const {
    // Both counts are checked, so a row that exists only in the frame list or only in the control
    // is rejected.
    return row >= 0 && row < RowCount() && row < m_List.getItemCount();
}

// ---- initialisation ------------------------------------------------------------------------

void Dlg_ZUzuz1::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxCBIndex(dx, IDC_STYLE, StyleIndex);
    ui::ddxCBIndex(dx, IDC_FORMAT, FormatIndex);
    ui::ddxCBIndex(dx, IDC_MARGIN, MarginIndex);
    ui::ddxCBIndex(dx, IDC_FOLDER_CHOICE, FolderChoice);
    ui::ddxText(dx, IDC_FOLDER, FolderLabel);
    ui::ddxCheck(dx, IDC_MERGE_PDF, MergePdf);
    ui::ddxCheck(dx, IDC_SAVE_AS_BLOCK, SaveAsBlock);
    ui::ddxCheck(dx, IDC_PRINT_SIGNATURES, PrintSignatures);
}

bool Dlg_ZUzuz1::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The original places of the two checks are taken before anything moves them; ApplyFormat
    // later puts the signature check at the merge check's place for PLT and EPS.
    MergeCheckPlace = ChildRect(IDC_MERGE_PDF);
    SignatureCheckPlace = ChildRect(IDC_PRINT_SIGNATURES);

    // The list control reads frame data through this pointer.
    m_List.FrameList1 = &Frames;
    Plot_InitBatchFileControls(*this, m_ScaleFilter, IDC_SCALE_FILTER, m_Naming, IDC_NAMING, kColumnHeaders,
                               static_cast<int>(std::size(kColumnHeaders)), -1);

    // Merge and block checks start from ZUzuz_Config, and the signature check starts from Setting.
    MergePdf = ZUzuz_Config.MergePdf;
    SaveAsBlock = ZUzuz_Config.SplitAsBlock;
    PrintSignatures = Setting.PrintSignatures;
    UpdateData(false);
    InitMarginCombo();
    return true;
}

void Dlg_ZUzuz1::FillStyleCombo() {
    if (auto* combo = dlgItem<ui::ComboBox>(IDC_STYLE)) Plot_FillStyleCombo(*combo, StyleIndex);
}

void Dlg_ZUzuz1::InitPathChoice() {
    FolderChoice = Setting.FolderMode;
    if (auto* combo = dlgItem<ui::ComboBox>(IDC_FOLDER_CHOICE)) combo->setCurSel(FolderChoice);
    // Called so that the folder label matches the choice just set.
    OnFolderChoiceChange();
}

void Dlg_ZUzuz1::InitFormatChoice() {
    FormatIndex = Setting.OutputFormat;
    if (auto* combo = dlgItem<ui::ComboBox>(IDC_FORMAT)) combo->setCurSel(FormatIndex);
    // The list was filled for this format a moment ago: the controls follow it.
    ApplyFormat(false, false);
}

void Dlg_ZUzuz1::InitMarginCombo() {
    if (auto* margin = dlgItem<ui::ComboBox>(IDC_MARGIN))
        Plot_FillMarginCombo(*margin, MarginIndex, Setting.Margin);
    // Pushes the margin selection chosen by Plot_FillMarginCombo into the control.
    UpdateData(false);
}

// ---- the list ------------------------------------------------------------------------------

std::wstring Dlg_ZUzuz1::SizeText(double width, double height) {
    // The number of decimals depends on the smaller side. Example: 420.4 x 297.6 gives "420x298",
    // and 2.5 x 0.5 gives "2.50x0.50".
    const double m = std::min(width, height);
    // Whole units rounded half up, in floating point: a frame of any size
    // shows its true size.
    if (m >= 10) return Txt_Format(L"%.0fx%.0f", std::floor(width + 0.5), std::floor(height + 0.5));
    if (m >= 1) return Txt_Format(L"%.1fx%.1f", width, height);
    if (m >= 0.1) return Txt_Format(L"%.2fx%.2f", width, height);
    if (m >= 0.01) return Txt_Format(L"%.3fx%.3f", width, height);
    return Txt_Format(L"%.4fx%.4f", width, height);
}

std::wstring Dlg_ZUzuz1::ScaleText(double scale) {
    return Paper_ScaleRatioText(scale);
}

void Dlg_ZUzuz1::SetCell(int row, int column, const std::wstring& text) {
    m_List.setItemText(row, column, text);
}

void Dlg_ZUzuz1::SizeColumns(std::initializer_list<int> columns) {
    for (int c : columns) Ui_AutoSizeListColumn(m_List, c, this);
}

void Dlg_ZUzuz1::SetColumnRoles(bool dwg) {
    // DWG output has no paper or scale, so those columns and the preview are greyed and only the
    // name and delete columns respond to hover.
    if (dwg) {
        m_List.HoverColumns = {ColName, ColDelete};
        m_List.GroupColumns = {ColDelete};
        m_List.GreyTextColumns = {ColPreview, ColPaper, ColScale, ColNote};
    } else {
        m_List.HoverColumns = {ColPreview, ColName, ColDelete, ColPaper, ColScale};
        m_List.GroupColumns = {ColDelete, ColPaper, ColScale};
        m_List.GreyTextColumns.clear();
    }
}

void Dlg_ZUzuz1::FillList(bool resort) {
    m_List.deleteAllItems();
    m_List.ClearHighlights();
    // Column roles follow Setting.OutputFormat, which must be set before the list is filled.
    SetColumnRoles(Setting.OutputFormat == kFormatDwg);
    if (resort) Frames.SortFrames(Setting.SortType);

    Layout_DocumentLock lock;
    for (int i = 0; i < RowCount(); ++i) {
        Plot_Drawing1* frame = Frames.KeptFrames[std::size_t(i)];
        // The frame's marker gets the 1-based row number, matching the row number text.
        frame->SetMarkerState(i + 1, -1);
        const int row = m_List.insertItem(i, Plot_RowNumberText(i));
        SetCell(row, ColPreview, L"EYE");
        SetCell(row, ColName, L"");
        SetCell(row, ColDelete, L"DEL");
        SetCell(row, ColPaper, L"");
        SetCell(row, ColScale, L"");
        SetCell(row, ColSize, SizeText(frame->Width, frame->Height));
        SetCell(row, ColNote, L"");
    }
    // OK is enabled only when at least one frame is kept.
    if (ui::Wnd* ok = getDlgItem(ui::IDOK)) ok->enableWindow(RowCount() > 0);
    // Papers are assigned first, because names may contain paper texts and NameAllRows looks each
    // frame's paper up by name.
    AssignAllPapers(true);
    NameAllRows();
    Ui_AutoSizeListColumns(m_List, this);
}

void Dlg_ZUzuz1::AssignAllPapers(bool rebuild) {
    // Papers are rebuilt or kept as the caller asks; the loop below then shows each frame's paper,
    // scale and note.
    Plot_AssignPapers(Frames, Setting.DefaultScale, rebuild, true);
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        MyPaper paper; // 297 x 210 unless the scale gives one
        // Only a failed ComputePaper with a positive default scale and a positive block scale
        // gives a row without a paper. A failure under any other condition still shows the
        // computed paper and fits a scale to it.
        if (!frame.ComputePaper(paper, Setting.DefaultScale, true) && Setting.DefaultScale > 0 &&
            frame.BlockScale > 0) {
            // A paper side beyond the range of int: the frame has no paper
            // (OK refuses it) and stays at the default scale.
            frame.PaperName.clear();
            frame.PlotScale = Setting.DefaultScale;
            SetCell(i, ColPaper, L"");
            SetCell(i, ColScale, ScaleText(frame.PlotScale));
            SetCell(i, ColNote, PaperNote(i, nullptr));
            continue;
        }
        SetCell(i, ColPaper, Paper_DisplayText(paper, true, frame.Portrait));
        // The plot scale is refitted from the frame's sides and orientation, not taken from the
        // default scale.
        frame.PlotScale = Paper_FitScale(paper, frame.Width, frame.Height, frame.Portrait);
        SetCell(i, ColScale, ScaleText(frame.PlotScale));
        SetCell(i, ColNote, PaperNote(i, &paper));
    }
    SizeColumns({ColPaper, ColScale, ColNote});
}

int Dlg_ZUzuz1::ChosenFormat() const {
    if (auto* combo = dlgItem<ui::ComboBox>(IDC_FORMAT)) {
        const int chosen = combo->getCurSel();
        // A negative selection means nothing is selected, so the remembered FormatIndex is used.
        if (chosen >= 0) return chosen;
    }
    return FormatIndex;
}

std::wstring Dlg_ZUzuz1::PaperNote(int row, const MyPaper* paper) {
    if (!ValidRow(row)) return L"";
    const int format = ChosenFormat();
    // Without a paper both sides count as 0.
    const int longer = paper ? std::max(paper->LongSide, paper->ShortSide) : 0;
    const int shorter = paper ? std::min(paper->LongSide, paper->ShortSide) : 0;
    std::wstring note;
    // DWG rows never get a note. For other formats, a missing paper gives the too-large note. A
    // long side above 5080 also gives it, except for DWF. Otherwise a short side below 50 gives
    // the too-small note. Example: 6000 x 900 gives the too-large note with PDF and no note with
    // DWF.
    if (format != kFormatDwg) {
        if (!paper || (format != kFormatDwf && longer > kLargestSide))
            note = kNoteTooLarge;
        else if (shorter < kSmallestSide)
            note = kNoteTooSmall;
    }
    // The note and paper cells are highlighted exactly while a note exists; the check avoids
    // adding a highlight twice.
    for (int column : {ColNote, ColPaper}) {
        if (note.empty())
            m_List.RemoveHighlight(row, column);
        else if (!m_List.IsHighlighted(row, column))
            m_List.AddHighlight(row, column);
    }
    return note;
}

// ---- names ---------------------------------------------------------------------------------

std::wstring Dlg_ZUzuz1::NameRow(Plot_Drawing1& frame, int row, std::wstring prefix) {
    // An empty prefix falls back to the setting.
    if (prefix.empty()) prefix = Setting.NamePrefix;
    prefix = resolvePrefix(prefix);
    std::wstring suffix = Setting.NameSuffix;

    // Placeholders are replaced only when the frame's paper is found; otherwise they stay in the
    // name as typed.
    if (const MyPaper* paper = Paper_FindByName(Frames.Papers, frame.PaperName)) {
        std::wstring withSizes = Paper_DisplayText(*paper, true, frame.Portrait);
        Txt_RemoveBlanks(withSizes);
        const std::wstring plain = Paper_DisplayText(*paper, false, false);
        for (std::wstring* part : {&prefix, &suffix}) {
            // kPaperSizeWord begins with kPaperWord, so the longer word must be replaced first;
            // the other order would replace its first half and leave the rest.
            Txt_ReplaceAll(*part, kPaperSizeWord, withSizes);
            Txt_ReplaceAll(*part, kPaperWord, plain);
        }
    }
    std::wstring name =
        prefix + Txt_PadNumber(static_cast<long long>(Setting.NameStart) + row, Setting.NameDigits) + suffix;
    // The uncleaned text is kept apart from the cleaned output name used for files and duplicate
    // checks.
    frame.OutputNameGiven = name;
    File_CleanOutputName(name);
    frame.OutputName = name;
    return name;
}

void Dlg_ZUzuz1::NameAllRows() {
    // The prefix is resolved once for all rows and passed in, so each row uses the same title.
    const std::wstring prefix = resolvePrefix(Setting.NamePrefix);
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i)
        SetCell(i, ColName, NameRow(*Frames.KeptFrames[std::size_t(i)], i, prefix));
    MarkDuplicateNames();
}

void Dlg_ZUzuz1::MarkDuplicateNames() {
    // Duplicates are judged on the cleaned OutputName, so two given names that clean to the same
    // text are marked.
    Plot_MarkDuplicates(m_List, ColName, RowCount(), [this](int row) -> const std::wstring& {
        return Frames.KeptFrames[std::size_t(row)]->OutputName;
    });
}

void Dlg_ZUzuz1::ApplyPaper(const MyPaper& paper, Plot_Drawing1& frame, int row) {
    if (!ValidRow(row)) return;
    frame.PaperName = paper.GetName();
    SetCell(row, ColPaper, Paper_DisplayText(paper, true, frame.Portrait));
    frame.PlotScale = Paper_FitScale(paper, frame.Width, frame.Height, frame.Portrait);
    SetCell(row, ColScale, ScaleText(frame.PlotScale));
    SetCell(row, ColNote, PaperNote(row, &paper));
    // Only a prefix or suffix containing the paper word depends on the paper. Since the size word
    // contains the paper word, this test covers both placeholders.
    if (Setting.NamePrefix.find(kPaperWord) != std::wstring::npos ||
        Setting.NameSuffix.find(kPaperWord) != std::wstring::npos)
        SetCell(row, ColName, NameRow(frame, row, L""));
}

// ---- format, folder, margin ----------------------------------------------------------------

void Dlg_ZUzuz1::ApplyFormat(bool rebuild, bool reassign) {
    // Control values are read first so that FormatIndex holds the new selection.
    UpdateData(true);
    Setting.OutputFormat = FormatIndex;
    // Papers are reassigned only when the caller asks; InitFormatChoice skips this because the
    // list was just filled.
    if (reassign) Plot_AssignPapers(Frames, Setting.DefaultScale, rebuild, true);

    if (auto* folders = dlgItem<ui::ComboBox>(IDC_FOLDER_CHOICE))
        Plot_SetFormatFolderItem(*folders, FormatIndex);
    // Folder choice 1 depends on the format, so its label is refreshed.
    if (FolderChoice == 1) OnFolderChoiceChange();

    if (ui::Wnd* box = getDlgItem(IDC_COLOUR_BOX))
        box->showWindow(ColourBoxActive() ? ui::SW_SHOW : ui::SW_HIDE);
    const bool dwg = FormatIndex == kFormatDwg;
    for (int id : {IDC_STYLE_LABEL, IDC_MARGIN_LABEL, IDC_STYLE, IDC_MARGIN})
        if (ui::Wnd* control = getDlgItem(id)) control->enableWindow(!dwg);
    auto show = [this](int id, bool visible) {
        if (ui::Wnd* control = getDlgItem(id)) control->showWindow(visible ? ui::SW_SHOW : ui::SW_HIDE);
    };
    show(IDC_PRINT_SIGNATURES, !dwg);
    show(IDC_SAVE_AS_BLOCK, dwg);
    show(IDC_MERGE_PDF, FormatIndex == kFormatPdf);
    if (ui::Wnd* signatures = getDlgItem(IDC_PRINT_SIGNATURES)) {
        // PLT and EPS hide the merge check, so the signature check takes its place.
        const bool atMergePlace = FormatIndex == kFormatPlt || FormatIndex == kFormatEps;
        signatures->moveWindow(atMergePlace ? MergeCheckPlace : SignatureCheckPlace);
    }
    invalidate();
}

void Dlg_ZUzuz1::OnFormatSelChange() {
    const int previous = Setting.OutputFormat;
    // Reselecting the current format does nothing.
    if (ChosenFormat() == previous) return;
    ApplyFormat(false, true);
    const bool dwg = Setting.OutputFormat == kFormatDwg;
    // Column roles change only when switching into or out of DWG.
    if (dwg != (previous == kFormatDwg)) SetColumnRoles(dwg);
    // Notes are recomputed for every row because the size limits depend on the format.
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        const MyPaper* paper = Paper_FindByName(Frames.Papers, Frames.KeptFrames[std::size_t(i)]->PaperName);
        SetCell(i, ColNote, PaperNote(i, paper));
    }
    SizeColumns({ColNote});
    m_List.invalidate();
}

void Dlg_ZUzuz1::OnFolderChoiceChange() {
    UpdateData(true);
    Plot_ShowOutputFolder(*this, FolderChoice, FormatIndex, Setting, FolderLabel);
}

void Dlg_ZUzuz1::OnMarginSelChange() {
    // Papers are rebuilt only when the shared helper reports that the margin changed.
    if (Plot_MarginSelChanged(*this, IDC_MARGIN, MarginIndex, Setting)) AssignAllPapers(true);
}

void Dlg_ZUzuz1::OnMarginKillFocus() {
    if (Plot_MarginFocusLost(*this, IDC_MARGIN, MarginIndex, Setting)) AssignAllPapers(true);
}

// ---- selection, mouse, painting ------------------------------------------------------------

void Dlg_ZUzuz1::OnListItemChanged() {
    Plot_ShowSelectedMarkers(m_List, RowCount(), [this](int row, int state) {
        // Each row's marker state follows its selection.
        Frames.KeptFrames[std::size_t(row)]->SetMarkerState(-1, state);
    });
}

ui::Rect Dlg_ZUzuz1::ChildRect(int id) const {
    return Plot_ChildRect(*this, id);
}

bool Dlg_ZUzuz1::ColourBoxActive() const {
    return Plot_ColourBoxFormat(FormatIndex);
}

void Dlg_ZUzuz1::OnLButtonDown(ui::Point p) {
    // A new background colour is written into the plotter files.
    if (Plot_ClickFolderOrColour(*this, p, FolderChoice, ColourBoxActive(), Setting, FolderLabel))
        ApplyFormat(false, true);
    Default();
}

void Dlg_ZUzuz1::OnMouseMove(ui::Point p) {
    Plot_TrackHover(*this, p, {&m_OK, &m_Cancel, &m_Naming, &m_ScaleFilter, &m_Abort, &m_EditStyle},
                    FolderChoice, ColourBoxActive());
    Default();
}

void Dlg_ZUzuz1::OnPaint() {
    ui::PaintDC dc(this);
    // Nothing is painted when the current format has no colour box.
    if (!ColourBoxActive()) return;
    Plot_PaintColourBox(dc, ChildRect(IDC_COLOUR_BOX), Setting, App_ColourBoxHover != 0);
}

ui::LResult Dlg_ZUzuz1::OnKeepFocus() {
    // Returns 1 for this message.
    return 1;
}

// ---- remembered scales ---------------------------------------------------------------------

void Dlg_ZUzuz1::RestoreScaleMemo() {
    // Nothing is applied when no remembered scale information can be read.
    if (!Memo.ReadScaleInfo()) return;
    bool applied = false;
    for (int i = 0; i < RowCount(); ++i) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        const int entry = Memo.FindFrame(frame);
        // An entry index beyond either stored list is skipped, so the two lists may differ in
        // length.
        if (entry < 0 || std::size_t(entry) >= Memo.PaperNames.size() ||
            std::size_t(entry) >= Memo.Scales.size())
            continue;
        // A stored paper name that still exists wins over the stored scale.
        if (const MyPaper* paper = Paper_FindByName(Frames.Papers, Memo.PaperNames[std::size_t(entry)])) {
            ApplyPaper(*paper, frame, i);
            applied = true;
            continue;
        }
        // A paper derived from a stored scale has sides of at least 1 mm; a
        // scale that is no finite number above 0, or sides beyond an int, is
        // passed over.
        const double s = Memo.Scales[std::size_t(entry)];
        if (!std::isfinite(s) || !(s > 0)) continue;
        // Example: a frame 42000 wide with a stored scale of 100 gives a 420-wide paper; fractions
        // are cut off.
        const double w = std::trunc(frame.Width / s), h = std::trunc(frame.Height / s);
        // The comparisons are written as negations so that a NaN quotient is skipped as well.
        if (!(w < INT_MAX) || !(h < INT_MAX)) continue;
        const MyPaper* paper =
            Frames.AddPaper(std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h)));
        if (paper == nullptr) continue;
        ApplyPaper(*paper, frame, i);
        applied = true;
    }
    // Columns are resized only when some row changed.
    if (applied) SizeColumns({ColPaper, ColScale, ColNote});
}

// ---- rows removed --------------------------------------------------------------------------

void Dlg_ZUzuz1::DeleteRows(int firstRow, int eraseMarkers, const std::vector<int>& selectedRows) {
    // Control values are read first, since row deletion may re-sort by Setting.SortType.
    UpdateData(true);
    Plot_DeleteKeptRows({*this, m_List, Frames, Setting.SortType, [this](int row) { return ValidRow(row); },
                         [this] { FillList(false); },
                         [this] {
                             NameAllRows();
                             SizeColumns({ColName});
                         }},
                        firstRow, eraseMarkers, selectedRows);
}

// ---- runs ----------------------------------------------------------------------------------

void Dlg_ZUzuz1::BeginProgress(int lower, int upper) {
    // The same four control ids are passed to Plot_BeginRunControls here and to
    // Plot_EndRunControls below.
    Plot_BeginRunControls(*this, m_Progress, lower, upper,
                          {IDC_SCALE_FILTER, IDC_NAMING, int(ui::IDOK), int(ui::IDCANCEL)});
}

void Dlg_ZUzuz1::StepProgress() {
    // Pending messages are pumped before each progress step.
    Ui_PumpMessages();
    m_Progress.StepIt();
}

void Dlg_ZUzuz1::EndProgress() {
    Plot_EndRunControls(*this, {IDC_SCALE_FILTER, IDC_NAMING, int(ui::IDOK), int(ui::IDCANCEL)});
}

void Dlg_ZUzuz1::CloseAfterRun() {
    Plot_CloseBatchAfterRun(*this);
}
