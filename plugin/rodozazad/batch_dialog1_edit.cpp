// What the user does in the batch dialog to files by geometry once it is
// filled: the cell and header clicks with their editors, the buttons for the
// naming rule, the default scale and filter and the plot-style table, and the
// dialog's confirmation and cancellation.

#include "rodozazad/batch_dialog1.h"

#include "rodozazad/batch_run.h"
#include "rodozazad/excel_export.h"
#include "rodozazad/plot_editors.h"
#include "rodozazad/plot_merge.h"
#include "rodozazad/plot_output.h"
#include "rodozazad/split_frames.h"

#include "core/app_folders.h"
#include "core/app_resources.h"
#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/file_helpers.h"
#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "frames/name_dialogs.h"
#include "paper/layout_plot_settings.h"
#include "paper/paper.h"
#include "paper/paper_dialogs.h"
#include "paper/paper_names.h"
#include "paper/plotcfg_ctb_edit.h"
#include "paper/plotcfg_pc3.h"
#include "paper/plotter_backup.h"
#include "sign/sign_entity.h"

#include "cad/document.h"
#include "os/file_system.h"
#include "os/shell.h"
#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/resources.h"
#include "ui/wnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <unordered_map>

namespace {

constexpr int kLargestSide = 5080;
constexpr int kSmallestSide = 50;

const wchar_t* const kCaption = L"Korvix打印";
const wchar_t* const kAskSmallPaper =
    L"有纸张尺寸过小，小于 50 x 50 mm。\n\n可能打印比例有误，或者选择的打印范围有误。\n\n是否继续 ?";
const wchar_t* const kLargePaper =
    L"有纸张尺寸过大，已超过 5080 mm (即200英寸)。\n\n请检查是否打印比例有误。\n\n打印退出 !";
const wchar_t* const kAskUnauthorised =
    L"文件中存在未授权的签名 !\n\n未经授权的签名将无法打印，是否继续打印 ?";
const wchar_t* const kMergeTitle = L"合并后的PDF文件保存为...";
const wchar_t* const kFixedPapers[] = {L"A4",     L"A3",     L"A2",     L"A1",     L"A0",
                                       L"A4加长", L"A3加长", L"A2加长", L"A1加长", L"A0加长"};
constexpr int kFixedPaperCount = 10;

std::wstring lowered(std::wstring s) {
    for (wchar_t& c : s) c = wchar_t(std::towlower(c));
    return s;
}

bool startsWith(const std::wstring& s, const wchar_t* head) {
    return s.rfind(head, 0) == 0;
}

// A paper side derived from a frame side and a scale: whole millimetres, at
// least 1 (a 0 mm paper would make the fitted scale divide by zero), and no
// more than an int holds.
int paperSide(double frameSide, double scale) {
    const double side = std::trunc(frameSide / scale);
    if (!(side >= 1)) return 1;
    if (!(side < INT_MAX)) return INT_MAX;
    return static_cast<int>(side);
}

} // namespace

// ---- clicks --------------------------------------------------------------------------------

void Dlg_ZUzuz1::OnListClick(ui::NotifyHeader* header) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    if (!item) return;
    const int row = item->iItem, column = item->iSubItem;
    if (!ValidRow(row) || column < 0) return;
    const std::vector<int> rows = m_List.ClickRows(column, row);
    const bool dwg = Setting.OutputFormat == Plot_FormatDwg;
    switch (column) {
    case ColPreview:
        if (!dwg) PreviewRow(row);
        break;
    case ColName:
        RenameRow(row);
        break;
    case ColDelete:
        DeleteRows(row, 1, rows);
        break;
    case ColPaper:
        if (!dwg) ChoosePaper(row, rows);
        break;
    case ColScale:
        if (!dwg) ChooseScale(row, rows);
        break;
    default:
        break;
    }
}

void Dlg_ZUzuz1::OnListColumnClick(ui::NotifyHeader* header) {
    auto* view = reinterpret_cast<ui::NmListView*>(header);
    if (!view || Setting.OutputFormat == Plot_FormatDwg) return;
    const int column = view->iSubItem;
    if ((column != ColPaper && column != ColScale) || RowCount() == 0) return;
    std::vector<int> rows;
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) rows.push_back(i);
    ui::Wnd::releaseCapture();
    if (column == ColPaper)
        ChoosePaper(0, rows);
    else
        ChooseScale(0, rows);
    for (int i = 0; i < m_List.getItemCount(); ++i) m_List.setItemState(i, 0, ui::LVIS_SELECTED);
}

void Dlg_ZUzuz1::OnListRightClick() {
    if (Setting.OutputFormat == Plot_FormatDwg) return;
    ui::Menu menu;
    {
        App_ResourceScope resources;
        if (!menu.loadMenu(721)) return;
    }
    ui::Menu* popup = menu.getSubMenu(0);
    if (!popup) return;
    const ui::Point p = ui::getCursorPos();
    popup->trackPopupMenu(ui::TPM_LEFTALIGN | ui::TPM_LEFTBUTTON, p.x, p.y, this);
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
    File_CleanFileName(name, true);
    frame.OutputName = name;
    SetCell(row, ColName, name);
    MarkDuplicateNames();
    SizeColumns({ColName});
}

void Dlg_ZUzuz1::ChoosePaper(int row, std::vector<int> rows) {
    std::erase_if(rows, [this](int r) { return !ValidRow(r); });
    if (rows.empty()) return;
    if (rows.size() > 1)
        for (int r : rows) m_List.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);

    std::vector<std::wstring> items(std::begin(kFixedPapers), std::end(kFixedPapers));
    std::vector<const MyPaper*> added; // beside the items after the fixed ones
    for (int i = 0; i < RowCount(); ++i) {
        const std::wstring& name = Frames.KeptFrames[std::size_t(i)]->PaperName;
        if (startsWith(name, L"KX_A")) continue;
        const MyPaper* paper = Paper_FindByName(Frames.Papers, name);
        if (!paper) continue;
        const std::wstring text = Paper_DisplayText(*paper, false, false);
        bool known = false;
        for (std::size_t k = kFixedPaperCount; k < items.size() && !known; ++k)
            known = App_EqualNoCase(items[k], text);
        if (known) continue;
        items.push_back(text);
        added.push_back(paper);
    }

    int preselected = -1;
    if (ValidRow(row)) {
        const std::wstring& name = Frames.KeptFrames[std::size_t(row)]->PaperName;
        static const wchar_t* const kFamilies[] = {L"KX_A4", L"KX_A3", L"KX_A2", L"KX_A1", L"KX_A0"};
        for (int f = 0; f < 5 && preselected < 0; ++f)
            if (startsWith(name, kFamilies[f])) preselected = 5 + f;
        if (preselected < 0)
            if (const MyPaper* paper = Paper_FindByName(Frames.Papers, name)) {
                const std::wstring text = Paper_DisplayText(*paper, false, false);
                for (std::size_t k = kFixedPaperCount; k < items.size(); ++k)
                    if (items[k] == text) {
                        preselected = int(k);
                        break;
                    }
            }
    }

    const int itemCount = int(items.size());
    int chosen;
    bool customConfirmed = false;
    int customLong = 0, customShort = 0;
    {
        App_ResourceScope resources;
        Dlg_Options_Paper picker(this);
        picker.Title = Paper_PickerTitle(int(rows.size()) > 1 ? int(rows.size()) : 1, RowCount());
        picker.Items = items;
        picker.ExtraColumns = itemCount <= 8 ? 0 : itemCount <= 16 ? 1 : itemCount <= 24 ? 2 : 3;
        picker.Width = 120 * (picker.ExtraColumns + 1);
        picker.Chosen = preselected;
        int perColumn = 0;
        picker.MoveLengthenedItems(perColumn);
        if (picker.DoModal() != ui::IDOK) return;
        chosen = picker.MapChoiceToItem(perColumn);
        if (chosen == itemCount) {
            Dlg_New_Paper custom(this);
            if (custom.DoModal() != ui::IDOK) return;
            customLong = paperSide(custom.FirstSide, 1.0);
            customShort = paperSide(custom.SecondSide, 1.0);
            customConfirmed = true;
        }
    }
    if (chosen < 0 || chosen > itemCount) return;

    bool anyAdded = false;
    const MyPaper* customPaper = nullptr;
    if (customConfirmed) {
        bool added1 = false;
        customPaper = Paper_FindOrInsert(Frames.Papers, customLong, customShort, &added1);
        anyAdded = anyAdded || added1;
        if (!customPaper) return;
    }
    for (int r : rows) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(r)];
        const MyPaper* paper = customPaper;
        if (!paper && chosen < kFixedPaperCount) {
            bool added1 = false;
            paper = Frames.AddPaperForFrame(chosen, &frame, false, &added1);
            anyAdded = anyAdded || added1;
        } else if (!paper) {
            paper = added[std::size_t(chosen - kFixedPaperCount)];
        }
        if (paper && paper->GetName() != frame.PaperName) ApplyPaper(*paper, frame, r);
    }
    if (anyAdded) PlotCfg_WritePlotterFiles(Frames.Papers);
    SizeColumns({ColPaper, ColScale, ColNote});
}

void Dlg_ZUzuz1::ChooseScale(int row, std::vector<int> rows) {
    std::erase_if(rows, [this](int r) { return !ValidRow(r); });
    if (rows.empty() || !ValidRow(row)) return;
    if (rows.size() > 1)
        for (int r : rows) m_List.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    double scale;
    {
        App_ResourceScope resources;
        Dlg_Sc_Set editor(this);
        editor.Scale = Frames.KeptFrames[std::size_t(row)]->PlotScale;
        editor.AllRows = rows.size() > 1 && int(rows.size()) == RowCount() ? 1 : 0;
        if (editor.DoModal() != ui::IDOK) return;
        scale = editor.Scale;
    }
    if (!std::isfinite(scale) || !(scale > 0)) return;
    for (int r : rows) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(r)];
        const MyPaper* paper = Frames.AddPaper(paperSide(frame.Width, scale), paperSide(frame.Height, scale));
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
        rule.DigitsIndex = std::clamp(Setting.NameDigits - 1, 0, 4);
        rule.PlotOrder = Setting.SortType;
        if (rule.DoModal() != ui::IDOK) return;
        Setting.NamePrefix = rule.Prefix;
        Setting.NameStart = rule.StartNumber;
        Setting.NameSuffix = rule.Suffix;
        Setting.NameDigits = rule.DigitsIndex + 1;
        sortType = rule.PlotOrder;
    }
    if (sortType == Setting.SortType) {
        NameAllRows();
        SizeColumns({ColName});
        return;
    }
    Setting.SortType = sortType;
    {
        Layout_DocumentLock lock;
        Frames.SortFrames(Setting.SortType);
    }
    Cad_Helper::UpdateScreen();
    NameAllRows();
    SizeColumns({ColName});
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        const Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        const MyPaper* paper = Paper_FindByName(Frames.Papers, frame.PaperName);
        if (paper) SetCell(i, ColPaper, Paper_DisplayText(*paper, true, frame.Portrait));
        SetCell(i, ColScale, ScaleText(frame.PlotScale));
        SetCell(i, ColSize, SizeText(frame.Width, frame.Height));
        SetCell(i, ColNote, paper ? PaperNote(i, *paper) : std::wstring());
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
    UpdateData(true);
    PlotCfg_EditCtbLineweight(this, getDlgItemText(IDC_STYLE), dlgItem<ui::ComboBox>(IDC_STYLE), StyleIndex);
    UpdateData(false);
}

// ---- confirmation --------------------------------------------------------------------------

bool Dlg_ZUzuz1::FindEqualNames(int& first, int& second) const {
    std::unordered_map<std::wstring, int> seen;
    for (int i = 0; i < RowCount(); ++i) {
        const auto [it, fresh] = seen.emplace(lowered(Frames.KeptFrames[std::size_t(i)]->OutputName), i);
        if (fresh) continue;
        first = it->second;
        second = i;
        return true;
    }
    return false;
}

void Dlg_ZUzuz1::OnOK() {
    UpdateData(true);
    const int format = ChosenFormat();

    if (format != Plot_FormatDwg) {
        auto sideOf = [this](int i, bool smallest) {
            const MyPaper* paper =
                Paper_FindByName(Frames.Papers, Frames.KeptFrames[std::size_t(i)]->PaperName);
            if (!paper) return smallest ? INT_MAX : 0;
            return smallest ? std::min(paper->LongSide, paper->ShortSide)
                            : std::max(paper->LongSide, paper->ShortSide);
        };
        for (int i = 0; i < RowCount(); ++i) {
            if (sideOf(i, true) >= kSmallestSide) continue;
            if (ui::messageBox(this, kAskSmallPaper, kCaption, ui::MB_YESNO | ui::MB_ICONQUESTION) !=
                ui::IDYES)
                return;
            break;
        }
        if (format != Plot_FormatDwf)
            for (int i = 0; i < RowCount(); ++i)
                if (sideOf(i, false) > kLargestSide) {
                    ui::messageBox(this, kLargePaper, kCaption, ui::MB_OK | ui::MB_ICONQUESTION);
                    return;
                }
    }
    if (PrintSignatures && format != Plot_FormatDwg && Sign_AnyUnauthorised() &&
        ui::messageBox(this, kAskUnauthorised, kCaption, ui::MB_YESNO) != ui::IDYES)
        return;

    // Files named alike (without regard to case) would overwrite one another;
    // a merged PDF run writes numbered files and merges them, so names do not
    // meet there.
    const bool merging = format == Plot_FormatPdf && ZUzuz_Config.MergePdf;
    int first = -1, second = -1;
    if (!merging && FindEqualNames(first, second)) {
        wchar_t text[128];
        std::swprintf(text, 128, L"第 %d 个文件与第 %d 个文件的文件名相同，退出 !", first + 1, second + 1);
        ui::messageBox(this, text, kCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }

    if (auto* styles = dlgItem<ui::ComboBox>(IDC_STYLE);
        styles && StyleIndex >= 0 && StyleIndex < styles->getCount()) {
        std::wstring name = styles->getLBText(StyleIndex);
        Txt_TrimLeft(name);
        ZUzuz_Config.StyleTableName = name;
    }
    Plot_StyleIndex = StyleIndex;
    Setting.OutputFormat = format;
    Setting.FolderMode = FolderChoice;
    Setting.PrintSignatures = PrintSignatures;

    if (format == Plot_FormatDwg) {
        std::wstring folder;
        bool written;
        {
            Layout_DocumentLock lock;
            written = Plot_SplitList1(Frames, folder);
        }
        if (written && ZUzuz_Config.OpenFolderAfterPlot) os::shellOpen(folder, L"open");
        {
            Layout_DocumentLock lock;
            Setting.SaveToDrawing();
            Frames.EraseMarkers();
        }
        Plotter_Backup.Restore();
        ui::HostDialog::OnOK();
        return;
    }

    Plot_MergeTarget.clear();
    if (Setting.OutputFormat == Plot_FormatPdf && ZUzuz_Config.MergePdf) {
        const std::wstring folder =
            Plot_OutputFolder(Setting.FolderMode, Setting.OutputFormat, Setting.CustomFolder);
        if (!os::exists(folder)) os::createFolder(folder);
        std::wstring target = folder + L"\\" + Cad_Helper::GetDrawingTitle() + L".pdf";
        if (!File_AskSavePathAt(kMergeTitle, target, L"pdf")) return;
        Plot_MergeTarget = target;
    }
    cad::docManager().sendStringToExecute(cad::docManager().curDocument(), L"\x03\x03Plot_Temp1\n", true,
                                          false, false);
    {
        Layout_DocumentLock lock;
        SaveScaleMemo();
        Setting.SaveToDrawing();
        Frames.EraseMarkers();
    }
    CloseAfterRunFlag = true;
}

void Dlg_ZUzuz1::OnCancel() {
    UpdateData(true);
    Setting.OutputFormat = ChosenFormat();
    Setting.FolderMode = FolderChoice;
    Setting.PrintSignatures = PrintSignatures;
    {
        Layout_DocumentLock lock;
        Setting.SaveToDrawing();
        Frames.EraseMarkers();
    }
    Plotter_Backup.Restore();
    ui::HostDialog::OnCancel();
}
