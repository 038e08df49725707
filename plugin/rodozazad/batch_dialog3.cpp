#include "rodozazad/batch_dialog3.h"

#include "rodozazad/batch_dialog1.h"
#include "rodozazad/plot_dialog_parts.h"

#include "core/commands.h"
#include "paper/layout_plot_settings.h"
#include "paper/plotcfg_ctb_edit.h"

#include "ui/messages.h"

#include <cstdio>

namespace {

const wchar_t* const kColumnHeaders[] = {L"序 号",   L" 预 览 ",    L" 打印份数 ", L" 删 除 ",
                                         L" 纸 张 ", L" 图面尺寸 ", L" 备 注 "};

// Index of a name in a list without regard to case; -1 when absent.
int indexOfNoCase(const std::vector<std::wstring>& names, const std::wstring& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (App_EqualNoCase(names[i], name)) return static_cast<int>(i);
    return -1;
}

// The entry of `to` parallel to the entry of `from` that equals the name
// without regard to case; "" when there is none.
std::wstring parallelName(const std::vector<std::wstring>& from, const std::vector<std::wstring>& to,
                          const std::wstring& name) {
    const int at = indexOfNoCase(from, name);
    return at >= 0 && std::size_t(at) < to.size() ? to[std::size_t(at)] : std::wstring();
}

std::wstring numberText(int value) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%d", value);
    return text;
}

} // namespace

Dlg_ZUzuz3::Dlg_ZUzuz3() {
    setTemplate(IDD, nullptr);
    onCommand(IDC_EDIT_STYLE, [this] { OnStyleButton(); });
    onCommand(IDC_TO_PAPER, [this] { OnTargetChanged(); });
    onCommand(IDC_TO_PLT, [this] { OnTargetChanged(); });
    onCommand(IDC_ABORT, [this] { OnAbort(); });
    onControl(ui::CBN_SELCHANGE, IDC_DEVICE, [this] { OnDeviceChanged(); });
    onMessage(ui::WM_ACAD_KEEPFOCUS, [this](ui::WParam, ui::LParam) { return OnKeepFocus(); });
    onMouseMove([this](unsigned, ui::Point) {
        OnMouseMove();
        Default();
    });
}

Dlg_ZUzuz3::~Dlg_ZUzuz3() = default;

bool Dlg_ZUzuz3::CreateModeless(ui::Wnd* parent) {
    return create(IDD, parent);
}

bool Dlg_ZUzuz3::FindFrames() {
    return Frames.FindFrames();
}

void Dlg_ZUzuz3::FilterBySize() {
    Frames.FilterBySize();
}

void Dlg_ZUzuz3::ShowDeviceValues(const std::wstring& device, int printSignatures, int plotToFile,
                                  int autoRotate) {
    DeviceName = device;
    PrintSignatures = printSignatures;
    Target = plotToFile;
    AutoRotate = autoRotate;
    Collate = Setting.Collate;
    UpdateData(false);
}

void Dlg_ZUzuz3::PrepareFound() {
    FillDeviceCombo(true);
    FillStyleCombo();
    FillList(true);
    ApplyTargetMode();
    RestorePaperMemo();
}

void Dlg_ZUzuz3::DeleteRows(int, int, const std::vector<int>&) {}

int Dlg_ZUzuz3::RowCount() const {
    return static_cast<int>(Frames.KeptFrames.size());
}

bool Dlg_ZUzuz3::ValidRow(int row) const {
    return row >= 0 && row < RowCount() && row < m_List.getItemCount();
}

void Dlg_ZUzuz3::SetCell(int row, int column, const std::wstring& text) {
    m_List.setItemText(row, column, text);
}

void Dlg_ZUzuz3::EnableOk() {
    if (ui::Wnd* ok = getDlgItem(ui::IDOK)) ok->enableWindow(RowCount() > 0 && !CanonicalMediaNames.empty());
}

// ---- initialisation ------------------------------------------------------------------------

void Dlg_ZUzuz3::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxCBIndex(dx, IDC_DEVICE, DeviceIndex);
    ui::ddxRadio(dx, IDC_TO_PAPER, Target);
    ui::ddxCheck(dx, IDC_AUTO_ROTATE, AutoRotate);
    ui::ddxCheck(dx, IDC_COLLATE, Collate);
    ui::ddxCBIndex(dx, IDC_STYLE, StyleIndex);
    ui::ddxCheck(dx, IDC_PRINT_SIGNATURES, PrintSignatures);
}

bool Dlg_ZUzuz3::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);

    const struct {
        Pic_Button* button;
        int id, hotIcon, normalIcon;
    } buttons[] = {{&m_OK, ui::IDOK, 295, 296},
                   {&m_Cancel, ui::IDCANCEL, 298, 297},
                   {&m_Sort, IDC_SORT, 212, 210},
                   {&m_Filter, IDC_FILTER, 212, 210},
                   {&m_Abort, IDC_ABORT, 212, 210}};
    for (const auto& b : buttons) {
        if (!b.button->subclassDlgItem(b.id, this)) continue;
        b.button->SetIcons(b.hotIcon, b.normalIcon, 32, 32);
        b.button->SetCursorResource(709);
        b.button->SetHotTextColor(ui::rgb(255, 0, 0), 0);
        b.button->SetNoCapture(true);
    }
    if (m_EditStyle.subclassDlgItem(IDC_EDIT_STYLE, this)) {
        m_EditStyle.SetIcons(667, 666, 16, 16);
        m_EditStyle.SetCursorResource(709);
        m_EditStyle.SetNoCapture(true);
    }
    m_Progress.subclassDlgItem(IDC_PROGRESS, this);

    if (m_List.subclassDlgItem(IDC_LIST, this)) {
        m_List.FrameList1 = &Frames;
        m_List.setExtendedStyle(m_List.getExtendedStyle() | ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
        for (int c = 0; c <= ColNote; ++c) m_List.insertColumn(c, kColumnHeaders[c], ui::LVCFMT_CENTER, 1);
    }

    DeviceName = Setting.PlotDevice;
    PrintSignatures = Setting.PrintSignatures;
    Target = Setting.PlotToFile;
    AutoRotate = Setting.AutoRotate;
    Collate = Setting.Collate;
    UpdateData(false);
    return true;
}

// ---- devices and media ---------------------------------------------------------------------

void Dlg_ZUzuz3::FillDeviceCombo(bool refill) {
    auto* combo = dlgItem<ui::ComboBox>(IDC_DEVICE);
    {
        Layout_DocumentLock lock;
        Layout_PlotSettings layout;
        std::vector<std::wstring> devices;
        layout.ListPaperDevices(devices);

        if (refill) {
            if (combo) combo->resetContent();
            for (const std::wstring& device : devices)
                if (combo) combo->addString(device);
            DeviceIndex = indexOfNoCase(devices, DeviceName);
            if (DeviceIndex < 0) DeviceIndex = indexOfNoCase(devices, layout.Device);
            if (DeviceIndex < 0 && !devices.empty()) DeviceIndex = 0;
            UpdateData(false);
        }

        // The media lists belong to the device that could be set; without a
        // device (or one the host cannot set) they stay empty, and the device
        // name the settings remembered is kept.
        LocalMediaNames.clear();
        CanonicalMediaNames.clear();
        if (combo && DeviceIndex >= 0 && DeviceIndex < combo->getCount()) {
            DeviceName = combo->getLBText(DeviceIndex);
            if (layout.SetDevice(DeviceName)) {
                LocalMediaNames = layout.LocalMediaNames;
                CanonicalMediaNames = layout.CanonicalMediaNames;
            }
        }
    }
    RefreshPaperColumn(true);
    EnableOk();
}

std::wstring Dlg_ZUzuz3::LocalMediaName(const std::wstring& canonicalName) const {
    return parallelName(CanonicalMediaNames, LocalMediaNames, canonicalName);
}

std::wstring Dlg_ZUzuz3::CanonicalMediaName(const std::wstring& localName) const {
    return parallelName(LocalMediaNames, CanonicalMediaNames, localName);
}

void Dlg_ZUzuz3::RefreshPaperColumn(bool reset) {
    if (reset) {
        std::wstring paper;
        if (!CanonicalMediaNames.empty()) {
            const int remembered = indexOfNoCase(CanonicalMediaNames, ZUzuz_Config.GetValue(DeviceName));
            paper = CanonicalMediaNames[remembered >= 0 ? std::size_t(remembered) : 0];
        }
        for (Plot_Drawing1* frame : Frames.KeptFrames) frame->PaperName = paper;
    }
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        const Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        SetCell(i, ColCopies, numberText(frame.Copies));
        SetCell(i, ColPaper, LocalMediaName(frame.PaperName));
    }
    Ui_AutoSizeListColumn(m_List, ColCopies, this);
    Ui_AutoSizeListColumn(m_List, ColPaper, this);
}

void Dlg_ZUzuz3::FillStyleCombo() {
    if (auto* combo = dlgItem<ui::ComboBox>(IDC_STYLE)) Plot_FillStyleCombo(*combo, StyleIndex);
    UpdateData(false);
}

// ---- the list ------------------------------------------------------------------------------

void Dlg_ZUzuz3::FillList(bool sort) {
    m_List.deleteAllItems();
    m_List.HighlightRows.clear();
    m_List.HighlightColumns.clear();
    if (sort) Frames.SortFrames(Setting.SortType);
    {
        Layout_DocumentLock lock;
        wchar_t number[32];
        for (int i = 0; i < RowCount(); ++i) {
            Plot_Drawing1* frame = Frames.KeptFrames[std::size_t(i)];
            frame->SetMarkerState(i + 1, -1);
            std::swprintf(number, 32, L"%4d", i + 1);
            const int row = m_List.insertItem(i, number);
            SetCell(row, ColPreview, L"EYE");
            SetCell(row, ColCopies, L"");
            SetCell(row, ColDelete, L"DEL");
            SetCell(row, ColPaper, L"");
            SetCell(row, ColSize, Dlg_ZUzuz1::SizeText(frame->Width, frame->Height));
            SetCell(row, ColNote, L"");
        }
    }
    EnableOk();
    RefreshPaperColumn(false);
    Ui_AutoSizeListColumns(m_List, this);
}

void Dlg_ZUzuz3::ApplyTargetMode() {
    if (Target == 1) {
        m_List.HoverColumns = {ColPreview, ColDelete, ColPaper};
        m_List.GroupColumns = {ColDelete, ColPaper};
        m_List.GreyTextColumns = {ColCopies};
    } else {
        m_List.HoverColumns = {ColPreview, ColCopies, ColDelete, ColPaper};
        m_List.GroupColumns = {ColCopies, ColDelete, ColPaper};
        m_List.GreyTextColumns.clear();
    }
    Ui_AutoSizeListColumn(m_List, ColCopies, this);
    m_List.invalidate();
    if (ui::Wnd* collate = getDlgItem(IDC_COLLATE)) collate->enableWindow(Target == 0);
}

void Dlg_ZUzuz3::RestorePaperMemo() {
    if (!Memo.ReadPaperInfo()) return;
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        const int entry = Memo.FindFrame(frame);
        if (entry < 0) continue;
        const std::size_t at = std::size_t(entry);
        if (at < Memo.Copies.size()) {
            frame.Copies = Memo.Copies[at];
            SetCell(i, ColCopies, numberText(frame.Copies));
        }
        if (at >= Memo.PaperNames.size()) continue;
        const std::wstring local = LocalMediaName(Memo.PaperNames[at]);
        if (local.empty()) continue;
        frame.PaperName = Memo.PaperNames[at];
        SetCell(i, ColPaper, local);
    }
}

// ---- handlers ------------------------------------------------------------------------------

void Dlg_ZUzuz3::OnStyleButton() {
    UpdateData(true);
    PlotCfg_EditCtbLineweight(this, getDlgItemText(IDC_STYLE), dlgItem<ui::ComboBox>(IDC_STYLE), StyleIndex);
    UpdateData(false);
}

void Dlg_ZUzuz3::OnTargetChanged() {
    UpdateData(true);
    ApplyTargetMode();
}

void Dlg_ZUzuz3::OnDeviceChanged() {
    UpdateData(true);
    auto* combo = dlgItem<ui::ComboBox>(IDC_DEVICE);
    if (combo == nullptr || DeviceIndex < 0) return;
    if (!App_EqualNoCase(combo->getLBText(DeviceIndex), DeviceName)) FillDeviceCombo(false);
}

void Dlg_ZUzuz3::OnAbort() {
    AbortRequested = true;
}

void Dlg_ZUzuz3::OnMouseMove() {
    for (Hover_Button* button :
         std::initializer_list<Hover_Button*>{&m_OK, &m_Cancel, &m_Sort, &m_Filter, &m_Abort, &m_EditStyle})
        if (button->GetSafeHwnd()) button->RefreshHover();
}

ui::LResult Dlg_ZUzuz3::OnKeepFocus() {
    return 1;
}

// ---- runs ----------------------------------------------------------------------------------

void Dlg_ZUzuz3::BeginProgress(int lower, int upper) {
    Plot_BeginRunControls(*this, m_Progress, lower, upper, {IDC_FILTER, IDC_SORT, ui::IDOK, ui::IDCANCEL});
}

void Dlg_ZUzuz3::StepProgress() {
    Ui_PumpMessages();
    m_Progress.StepIt();
}

void Dlg_ZUzuz3::EndProgress() {
    Plot_EndRunControls(*this, {IDC_FILTER, IDC_SORT, ui::IDOK, ui::IDCANCEL});
}

void Dlg_ZUzuz3::CloseAfterRun() {
    if (!CloseAfterRunFlag) return;
    CloseAfterRunFlag = false;
    LocalMediaNames.clear();
    CanonicalMediaNames.clear();
    ui::Dialog::OnOK();
}
