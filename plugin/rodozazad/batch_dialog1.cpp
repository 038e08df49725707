#include "rodozazad/batch_dialog1.h"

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

std::uint8_t App_FolderLabelHover = 0;

namespace {

constexpr int kFormatPdf = 0;
constexpr int kFormatDwf = 1;
constexpr int kFormatPng = 3;
constexpr int kFormatPlt = 4;
constexpr int kFormatEps = 5;
constexpr int kFormatDwg = 6;

// Papers with a side above this many millimetres cannot be plotted but to DWF;
// below the least side they are noted as too small.
constexpr int kLargestSide = 5080;
constexpr int kSmallestSide = 50;

const wchar_t* const kNoteTooLarge = L"提示：纸张尺寸过大";
const wchar_t* const kNoteTooSmall = L"提示：纸张尺寸过小";
const wchar_t* const kPaperSizeWord = L"纸张尺寸";
const wchar_t* const kPaperWord = L"纸张";

const wchar_t* const kColumnHeaders[] = {L"序 号",    L"预 览",    L"  文 件 名  ", L"删 除",
                                         L"纸张尺寸", L"打印比例", L"图面尺寸",     L"备 注"};

const wchar_t* const kFormatFolders[] = {L" 源文件路径\\PDF", L" 源文件路径\\DWF", L" 源文件路径\\JPG",
                                         L" 源文件路径\\PNG", L" 源文件路径\\PLT", L" 源文件路径\\EPS",
                                         L" 源文件路径\\DWG"};

// Every occurrence of `from` in text replaced by `to`.
void replaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// "???" (any case) stands for the drawing's name without extension.
std::wstring resolvePrefix(const std::wstring& prefix) {
    return App_EqualNoCase(prefix, L"???") ? Cad_Helper::GetDrawingTitle() : prefix;
}

// A 32 x 32 Pic_Button of the dialog with its icons, cursor 709 and a red
// caption while hovered, tracking the hover without capturing the mouse.
void bindPicButton(ui::Dialog& dialog, Pic_Button& button, int id, int hotIcon, int normalIcon) {
    if (!button.subclassDlgItem(id, &dialog)) return;
    button.SetIcons(hotIcon, normalIcon, 32, 32);
    button.SetCursorResource(709);
    button.SetHotTextColor(ui::rgb(255, 0, 0), 0);
    button.SetNoCapture(true);
}

} // namespace

Dlg_ZUzuz1::Dlg_ZUzuz1() {
    setTemplate(IDD, nullptr);
    onControl(ui::CBN_SELCHANGE, IDC_FORMAT, [this] { OnFormatSelChange(); });
    onControl(ui::CBN_SELCHANGE, IDC_FOLDER_CHOICE, [this] { OnFolderChoiceChange(); });
    onControl(ui::CBN_SELCHANGE, IDC_MARGIN, [this] { OnMarginSelChange(); });
    onControl(ui::CBN_KILLFOCUS, IDC_MARGIN, [this] { OnMarginKillFocus(); });
    onCommand(IDC_MERGE_PDF, [this] {
        UpdateData(true);
        ZUzuz_Config.MergePdf = MergePdf;
    });
    onCommand(IDC_SAVE_AS_BLOCK, [this] {
        UpdateData(true);
        ZUzuz_Config.SplitAsBlock = SaveAsBlock;
    });
    onCommand(IDC_ABORT, [this] { AbortRequested = true; });
    onNotify(ui::LVN_ITEMCHANGED, IDC_LIST, [this](ui::NotifyHeader*, ui::LResult*) { OnListItemChanged(); });
    onMessage(ui::WM_ACAD_KEEPFOCUS, [this](ui::WParam, ui::LParam) { return OnKeepFocus(); });
    onLButtonDown([this](unsigned, ui::Point p) { OnLButtonDown(p); });
    onMouseMove([this](unsigned, ui::Point p) { OnMouseMove(p); });
    onPaint([this] { OnPaint(); });
    onCtlColor([this](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        if (!ctl || ctl->getDlgCtrlID() != IDC_FOLDER || FolderChoice != 2) return nullptr;
        if (App_FolderLabelHover) {
            dc.setTextColor(ui::rgb(0, 200, 0));
            if (m_BoldFont.isValid()) dc.selectObject(&m_BoldFont);
        } else {
            dc.setTextColor(ui::rgb(0, 0, 200));
        }
        return nullptr;
    });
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
    sizes.reserve(Frames.KeptFrames.size());
    for (const Plot_Drawing1* frame : Frames.KeptFrames) sizes.push_back(Paper_FrameSizeOf(*frame));
    Paper_CheckDefaultScaleAll(sizes, true);
}

void Dlg_ZUzuz1::ShowChecks(int mergePdf, int splitAsBlock, int printSignatures) {
    MergePdf = mergePdf;
    SaveAsBlock = splitAsBlock;
    PrintSignatures = printSignatures;
    FormatIndex = Setting.OutputFormat;
    FolderChoice = Setting.FolderMode;
    UpdateData(false);
}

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
    setIcon(ui::loadIcon(674), false);
    MergeCheckPlace = ChildRect(IDC_MERGE_PDF);
    SignatureCheckPlace = ChildRect(IDC_PRINT_SIGNATURES);

    bindPicButton(*this, m_OK, ui::IDOK, 295, 296);
    bindPicButton(*this, m_Cancel, ui::IDCANCEL, 298, 297);
    bindPicButton(*this, m_Naming, IDC_NAMING, 212, 210);
    bindPicButton(*this, m_ScaleFilter, IDC_SCALE_FILTER, 212, 210);
    bindPicButton(*this, m_Abort, IDC_ABORT, 212, 210);
    if (m_EditStyle.subclassDlgItem(IDC_EDIT_STYLE, this)) {
        m_EditStyle.SetIcons(667, 666, 16, 16);
        m_EditStyle.SetCursorResource(709);
        m_EditStyle.SetNoCapture(true);
    }
    m_Progress.subclassDlgItem(IDC_PROGRESS, this);
    ui::LogFont bold = getFont().logFont();
    bold.weight = ui::FW_BOLD;
    m_BoldFont.createFontIndirect(bold);

    if (m_List.subclassDlgItem(IDC_LIST, this)) {
        m_List.FrameList1 = &Frames;
        m_List.setExtendedStyle(m_List.getExtendedStyle() | ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
        for (int c = 0; c < 8; ++c) m_List.insertColumn(c, kColumnHeaders[c], ui::LVCFMT_CENTER, 1);
        Ui_AutoSizeListColumns(m_List, this);
    }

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
    UpdateData(false);
}

// ---- the list ------------------------------------------------------------------------------

std::wstring Dlg_ZUzuz1::SizeText(double width, double height) {
    const double m = std::min(width, height);
    wchar_t text[128];
    if (m >= 10)
        std::swprintf(text, 128, L"%dx%d", static_cast<int>(width + 0.5), static_cast<int>(height + 0.5));
    else if (m >= 1)
        std::swprintf(text, 128, L"%.1fx%.1f", width, height);
    else if (m >= 0.1)
        std::swprintf(text, 128, L"%.2fx%.2f", width, height);
    else if (m >= 0.01)
        std::swprintf(text, 128, L"%.3fx%.3f", width, height);
    else
        std::swprintf(text, 128, L"%.4fx%.4f", width, height);
    return text;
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
    m_List.HighlightRows.clear();
    m_List.HighlightColumns.clear();
    SetColumnRoles(Setting.OutputFormat == kFormatDwg);
    if (resort) Frames.SortFrames(Setting.SortType);

    Layout_DocumentLock lock;
    wchar_t number[32];
    for (int i = 0; i < RowCount(); ++i) {
        Plot_Drawing1* frame = Frames.KeptFrames[std::size_t(i)];
        frame->SetMarkerState(i + 1, -1);
        std::swprintf(number, 32, L"%4d", i + 1);
        const int row = m_List.insertItem(i, number);
        SetCell(row, ColPreview, L"EYE");
        SetCell(row, ColName, L"");
        SetCell(row, ColDelete, L"DEL");
        SetCell(row, ColPaper, L"");
        SetCell(row, ColScale, L"");
        SetCell(row, ColSize, SizeText(frame->Width, frame->Height));
        SetCell(row, ColNote, L"");
    }
    if (ui::Wnd* ok = getDlgItem(ui::IDOK)) ok->enableWindow(RowCount() > 0);
    AssignAllPapers(true);
    NameAllRows();
    Ui_AutoSizeListColumns(m_List, this);
}

void Dlg_ZUzuz1::AssignAllPapers(bool rebuild) {
    Plot_AssignPapers(Frames, Setting.DefaultScale, rebuild, true);
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        MyPaper paper; // 297 x 210 unless the scale gives one
        frame.ComputePaper(paper, Setting.DefaultScale, true);
        SetCell(i, ColPaper, Paper_DisplayText(paper, true, frame.Portrait));
        frame.PlotScale = Paper_FitScale(paper, frame.Width, frame.Height, frame.Portrait);
        SetCell(i, ColScale, ScaleText(frame.PlotScale));
        SetCell(i, ColNote, PaperNote(i, paper));
    }
    SizeColumns({ColPaper, ColScale, ColNote});
}

int Dlg_ZUzuz1::ChosenFormat() const {
    if (auto* combo = dlgItem<ui::ComboBox>(IDC_FORMAT)) {
        const int chosen = combo->getCurSel();
        if (chosen >= 0) return chosen;
    }
    return FormatIndex;
}

std::wstring Dlg_ZUzuz1::PaperNote(int row, const MyPaper& paper) {
    if (!ValidRow(row)) return L"";
    const int format = ChosenFormat();
    const int longer = std::max(paper.LongSide, paper.ShortSide);
    const int shorter = std::min(paper.LongSide, paper.ShortSide);
    std::wstring note;
    if (format != kFormatDwg) {
        if (format != kFormatDwf && longer > kLargestSide)
            note = kNoteTooLarge;
        else if (shorter < kSmallestSide)
            note = kNoteTooSmall;
    }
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
    if (prefix.empty()) prefix = Setting.NamePrefix;
    prefix = resolvePrefix(prefix);
    std::wstring suffix = Setting.NameSuffix;

    if (const MyPaper* paper = Paper_FindByName(Frames.Papers, frame.PaperName)) {
        std::wstring withSizes = Paper_DisplayText(*paper, true, frame.Portrait);
        Txt_RemoveBlanks(withSizes);
        const std::wstring plain = Paper_DisplayText(*paper, false, false);
        for (std::wstring* part : {&prefix, &suffix}) {
            replaceAll(*part, kPaperSizeWord, withSizes);
            replaceAll(*part, kPaperWord, plain);
        }
    }
    std::wstring name =
        prefix + Txt_PadNumber(static_cast<long long>(Setting.NameStart) + row, Setting.NameDigits) + suffix;
    File_CleanFileName(name, true);
    frame.OutputName = name;
    return name;
}

void Dlg_ZUzuz1::NameAllRows() {
    const std::wstring prefix = resolvePrefix(Setting.NamePrefix);
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i)
        SetCell(i, ColName, NameRow(*Frames.KeptFrames[std::size_t(i)], i, prefix));
    MarkDuplicateNames();
}

void Dlg_ZUzuz1::MarkDuplicateNames() {
    const int rows = std::min(RowCount(), m_List.getItemCount());
    for (int i = 0; i < rows; ++i) m_List.RemoveHighlight(i, ColName);
    for (int i = 0; i < rows; ++i)
        for (int j = i + 1; j < rows; ++j) {
            if (!App_EqualNoCase(Frames.KeptFrames[std::size_t(i)]->OutputName,
                                 Frames.KeptFrames[std::size_t(j)]->OutputName))
                continue;
            for (int r : {i, j})
                if (!m_List.IsHighlighted(r, ColName)) m_List.AddHighlight(r, ColName);
        }
}

void Dlg_ZUzuz1::ApplyPaper(const MyPaper& paper, Plot_Drawing1& frame, int row) {
    if (!ValidRow(row)) return;
    frame.PaperName = paper.GetName();
    SetCell(row, ColPaper, Paper_DisplayText(paper, true, frame.Portrait));
    frame.PlotScale = Paper_FitScale(paper, frame.Width, frame.Height, frame.Portrait);
    SetCell(row, ColScale, ScaleText(frame.PlotScale));
    SetCell(row, ColNote, PaperNote(row, paper));
    if (Setting.NamePrefix.find(kPaperWord) != std::wstring::npos ||
        Setting.NameSuffix.find(kPaperWord) != std::wstring::npos)
        SetCell(row, ColName, NameRow(frame, row, L""));
}

// ---- format, folder, margin ----------------------------------------------------------------

void Dlg_ZUzuz1::ApplyFormat(bool rebuild, bool reassign) {
    UpdateData(true);
    Setting.OutputFormat = FormatIndex;
    if (reassign) Plot_AssignPapers(Frames, Setting.DefaultScale, rebuild, true);

    if (auto* folders = dlgItem<ui::ComboBox>(IDC_FOLDER_CHOICE))
        if (FormatIndex >= 0 && FormatIndex <= kFormatDwg)
            folders->setItemText(1, kFormatFolders[FormatIndex]);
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
        const bool atMergePlace = FormatIndex == kFormatPlt || FormatIndex == kFormatEps;
        signatures->moveWindow(atMergePlace ? MergeCheckPlace : SignatureCheckPlace);
    }
    invalidate();
}

void Dlg_ZUzuz1::OnFormatSelChange() {
    const int previous = Setting.OutputFormat;
    if (ChosenFormat() == previous) return;
    ApplyFormat(false, true);
    const bool dwg = Setting.OutputFormat == kFormatDwg;
    if (dwg != (previous == kFormatDwg)) SetColumnRoles(dwg);
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        const MyPaper* paper = Paper_FindByName(Frames.Papers, Frames.KeptFrames[std::size_t(i)]->PaperName);
        if (paper) {
            SetCell(i, ColNote, PaperNote(i, *paper));
        } else {
            SetCell(i, ColNote, L"");
            m_List.RemoveHighlight(i, ColNote);
            m_List.RemoveHighlight(i, ColPaper);
        }
    }
    SizeColumns({ColNote});
    m_List.invalidate();
}

void Dlg_ZUzuz1::OnFolderChoiceChange() {
    UpdateData(true);
    FolderLabel = Plot_OutputFolder(FolderChoice, FormatIndex, Setting.CustomFolder);
    setDlgItemText(IDC_FOLDER, FolderLabel);
    if (ui::Wnd* label = getDlgItem(IDC_FOLDER)) label->invalidate();
}

void Dlg_ZUzuz1::OnMarginSelChange() {
    const int previous = MarginIndex;
    if (!UpdateData(true) || MarginIndex == previous) return;
    if (auto* margin = dlgItem<ui::ComboBox>(IDC_MARGIN))
        Plot_ParseMarginText(*margin, MarginIndex, Setting.Margin, true);
    AssignAllPapers(true);
}

void Dlg_ZUzuz1::OnMarginKillFocus() {
    UpdateData(true);
    auto* margin = dlgItem<ui::ComboBox>(IDC_MARGIN);
    if (margin == nullptr) return;
    const bool changed = Plot_MarginComboKillFocus(*margin, MarginIndex, Setting.Margin);
    UpdateData(false);
    if (changed) AssignAllPapers(true);
}

// ---- selection, mouse, painting ------------------------------------------------------------

void Dlg_ZUzuz1::OnListItemChanged() {
    {
        Layout_DocumentLock lock;
        for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
            const bool selected = (m_List.getItemState(i, ui::LVIS_SELECTED) & ui::LVIS_SELECTED) != 0;
            Frames.KeptFrames[std::size_t(i)]->SetMarkerState(-1, selected ? Temp_PlotRecHighlighted
                                                                           : Temp_PlotRecShown);
        }
    }
    Cad_Helper::UpdateScreen();
}

ui::Rect Dlg_ZUzuz1::ChildRect(int id) const {
    ui::Wnd* child = getDlgItem(id);
    if (child == nullptr) return {0, 0, 1, 1};
    ui::Rect rect = child->getWindowRect();
    screenToClient(rect);
    return rect;
}

bool Dlg_ZUzuz1::Inside(const ui::Rect& r, ui::Point p) {
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

bool Dlg_ZUzuz1::ColourBoxActive() const {
    return FormatIndex >= kFormatDwf && FormatIndex <= kFormatPng;
}

void Dlg_ZUzuz1::OnLButtonDown(ui::Point p) {
    if (FolderChoice == 2 && Inside(ChildRect(IDC_FOLDER), p)) {
        CPathDialog picker(L"Korvix批打印软件", L"请选择放置打印文件的目录：", Setting.CustomFolder.c_str(),
                           this);
        if (picker.DoModal() == 1) {
            UpdateData(true);
            std::wstring folder = picker.GetPathName();
            while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
            Setting.CustomFolder = folder;
            FolderLabel = folder;
            setDlgItemText(IDC_FOLDER, FolderLabel);
        }
    } else if (ColourBoxActive() && Inside(ChildRect(IDC_COLOUR_BOX), p)) {
        ui::ColorRequest request;
        request.owner = this;
        request.initial = ui::rgb(0, 0, 0);
        if (const auto colour = ui::chooseColor(request)) {
            Setting.BackColorR = ui::redOf(*colour);
            Setting.BackColorG = ui::greenOf(*colour);
            Setting.BackColorB = ui::blueOf(*colour);
            const ui::Rect box = ChildRect(IDC_COLOUR_BOX);
            invalidateRect(&box);
            // The background colour is written into the plotter files.
            ApplyFormat(false, true);
        }
    }
    Default();
}

void Dlg_ZUzuz1::OnMouseMove(ui::Point p) {
    for (Hover_Button* button : std::initializer_list<Hover_Button*>{&m_OK, &m_Cancel, &m_Naming,
                                                                     &m_ScaleFilter, &m_Abort, &m_EditStyle})
        if (button->GetSafeHwnd()) button->RefreshHover();

    const std::uint8_t overLabel = FolderChoice == 2 && Inside(ChildRect(IDC_FOLDER), p) ? 1 : 0;
    if (overLabel != App_FolderLabelHover) {
        App_FolderLabelHover = overLabel;
        if (ui::Wnd* label = getDlgItem(IDC_FOLDER)) label->invalidate();
    }
    const std::uint8_t overBox = ColourBoxActive() && Inside(ChildRect(IDC_COLOUR_BOX), p) ? 1 : 0;
    if (overBox != App_ColourBoxHover) {
        App_ColourBoxHover = overBox;
        const ui::Rect box = ChildRect(IDC_COLOUR_BOX);
        invalidateRect(&box);
    }
    Default();
}

void Dlg_ZUzuz1::OnPaint() {
    ui::PaintDC dc(this);
    if (!ColourBoxActive()) return;
    Plot_PaintColourBox(dc, ChildRect(IDC_COLOUR_BOX), Setting, App_ColourBoxHover != 0);
}

ui::LResult Dlg_ZUzuz1::OnKeepFocus() {
    return 1;
}

// ---- remembered scales ---------------------------------------------------------------------

void Dlg_ZUzuz1::RestoreScaleMemo() {
    if (!Memo.ReadScaleInfo()) return;
    bool applied = false;
    for (int i = 0; i < RowCount(); ++i) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        const int entry = Memo.FindFrame(frame);
        if (entry < 0 || std::size_t(entry) >= Memo.PaperNames.size() ||
            std::size_t(entry) >= Memo.Scales.size())
            continue;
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
        const double w = std::trunc(frame.Width / s), h = std::trunc(frame.Height / s);
        if (!(w < INT_MAX) || !(h < INT_MAX)) continue;
        const MyPaper* paper =
            Frames.AddPaper(std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h)));
        if (paper == nullptr) continue;
        ApplyPaper(*paper, frame, i);
        applied = true;
    }
    if (applied) SizeColumns({ColPaper, ColScale, ColNote});
}

// ---- rows removed --------------------------------------------------------------------------

void Dlg_ZUzuz1::DeleteRows(int firstRow, int eraseMarkers, const std::vector<int>& selectedRows) {
    UpdateData(true);
    std::vector<int> rows;
    if (selectedRows.size() < 2)
        rows.push_back(firstRow);
    else
        rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // A stale index (a marker erased after its row went) is ignored.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return !ValidRow(r); }), rows.end());
    if (rows.empty()) return;

    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        Plot_Drawing1* frame = Frames.KeptFrames[std::size_t(row)];
        m_List.deleteItem(row);
        m_List.RemoveHighlightRow(row);
        Frames.KeptFrames.erase(Frames.KeptFrames.begin() + row);
        if (eraseMarkers) {
            Layout_DocumentLock lock;
            Frame_EraseOwnMarker(frame->MarkerId);
        }
        Frames.DeleteRecord(frame);
    }

    const std::vector<Plot_Drawing1*> before = Frames.KeptFrames;
    Frames.SortFrames(Setting.SortType);
    if (before != Frames.KeptFrames) {
        FillList(false);
    } else {
        Layout_DocumentLock lock;
        wchar_t number[32];
        for (int row = rows.front(); row < RowCount() && row < m_List.getItemCount(); ++row) {
            Frames.KeptFrames[std::size_t(row)]->SetMarkerState(row + 1, -1);
            std::swprintf(number, 32, L"%4d", row + 1);
            SetCell(row, ColNumber, number);
        }
        NameAllRows();
        SizeColumns({ColName});
        m_List.invalidate();
        if (RowCount() == 0)
            if (ui::Wnd* ok = getDlgItem(ui::IDOK)) ok->enableWindow(false);
    }
    Cad_Helper::UpdateScreen();
}

// ---- runs ----------------------------------------------------------------------------------

void Dlg_ZUzuz1::BeginProgress(int lower, int upper) {
    Plot_BeginRunControls(*this, m_Progress, lower, upper,
                          {IDC_SCALE_FILTER, IDC_NAMING, ui::IDOK, ui::IDCANCEL});
}

void Dlg_ZUzuz1::StepProgress() {
    Ui_PumpMessages();
    m_Progress.StepIt();
}

void Dlg_ZUzuz1::EndProgress() {
    Plot_EndRunControls(*this, {IDC_SCALE_FILTER, IDC_NAMING, ui::IDOK, ui::IDCANCEL});
}

void Dlg_ZUzuz1::CloseAfterRun() {
    if (!CloseAfterRunFlag) return;
    Plotter_Backup.Restore();
    CloseAfterRunFlag = false;
    ui::Dialog::OnOK();
}
