/*
 * Implements the batch-to-paper dialog: a list control holds one row per entry of
 * Frames.KeptFrames, and a device combo drives two parallel media lists. Frames store canonical
 * medium names, while the paper column and the choosers show the local names at the same index.
 * PrepareFound needs its order: devices first (which assigns every frame a default paper), then
 * the list rows, then the target's columns, and last the drawing's memo, which overrides those
 * defaults. OK stores the choices, queues a command on the current document and sets
 * CloseAfterRunFlag. The run then drives BeginProgress, StepProgress, EndProgress and
 * CloseAfterRun, and CloseAfterRun closes the dialog.
 */
#include "rodozazad/batch_dialog3.h"

#include "rodozazad/batch_dialog1.h"
#include "rodozazad/batch_file_dialog.h"
#include "rodozazad/batch_run.h"
#include "rodozazad/excel_export.h"
#include "rodozazad/kept_rows.h"
#include "rodozazad/plot_dialog_parts.h"
#include "rodozazad/plot_editors.h"
#include "rodozazad/plot_output.h"

#include "core/app_resources.h"
#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/file_helpers.h"
#include "core/path_dialog.h"
#include "core/txt_helpers.h"
#include "core/ui_options.h"
#include "frames/frame_markers.h"
#include "frames/name_dialogs.h"
#include "paper/layout_plot_settings.h"
#include "paper/plotcfg_ctb_edit.h"

#include "cad/document.h"
#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/resources.h"

#include <algorithm>
#include <cstdio>

namespace {

// Headers indexed by the Column enum; OnInitDialog inserts ColNumber through ColNote, so the seven
// entries must stay in that order.
const wchar_t* const kColumnHeaders[] = {L"序 号",   L" 预 览 ",    L" 打印份数 ", L" 删 除 ",
                                         L" 纸 张 ", L" 图面尺寸 ", L" 备 注 "};

// Index of a name in a list without regard to case; -1 when absent.
int indexOfNoCase(const std::vector<std::wstring>& names, const std::wstring& name) {
    // Linear scan that returns the first match, so with duplicate names the earlier index wins.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (App_EqualNoCase(names[i], name)) return static_cast<int>(i);
    return -1;
}

// The entry of `to` parallel to the entry of `from` that equals the name
// without regard to case; "" when there is none.
std::wstring parallelName(const std::vector<std::wstring>& from, const std::vector<std::wstring>& to,
                          const std::wstring& name) {
    const int at = indexOfNoCase(from, name);
    // Example: from {"A4","A3"}, to {"L4","L3"}, name "a3" gives index 1 and so "L3". The size
    // check covers lists of unequal length.
    return at >= 0 && std::size_t(at) < to.size() ? to[std::size_t(at)] : std::wstring();
}

std::wstring numberText(int value) {
    wchar_t text[32];
    // 32 wide characters hold any int in decimal, sign included.
    std::swprintf(text, 32, L"%d", value);
    return text;
}

} // namespace

// Only binds commands, control changes, notifications and messages to the member handlers; they
// fire once create() has made the window.
Dlg_ZUzuz3::Dlg_ZUzuz3() {
    setTemplate(IDD, nullptr);
    onCommand(IDC_EDIT_STYLE, [this] { OnStyleButton(); });
    onCommand(IDC_TO_PAPER, [this] { OnTargetChanged(); });
    onCommand(IDC_TO_PLT, [this] { OnTargetChanged(); });
    onCommand(IDC_ABORT, [this] { OnAbort(); });
    onCommand(IDC_FILTER, [this] { OnFilter(); });
    onCommand(IDC_SORT, [this] { OnSort(); });
    onCommand(IDM_PAPER_STATISTICS, [this] { ExportPaperStatistics(); });
    onControl(ui::CBN_SELCHANGE, IDC_DEVICE, [this] { OnDeviceChanged(); });
    onNotify(ui::LVN_ITEMCHANGED, IDC_LIST,
             [this](ui::NotifyHeader*, ui::LResult*) { OnSelectionChanged(); });
    onNotify(ui::NM_CLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) {
        // NM_CLICK carries an item-activate record, from which the clicked row and column are
        // read; OnCellClick drops negative indices from clicks outside any cell.
        const auto* click = reinterpret_cast<const ui::NmItemActivate*>(h);
        OnCellClick(click->iItem, click->iSubItem);
    });
    onNotify(ui::LVN_COLUMNCLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) {
        OnColumnClick(reinterpret_cast<const ui::NmListView*>(h)->iSubItem);
    });
    onNotify(ui::NM_RCLICK, IDC_LIST, [this](ui::NotifyHeader*, ui::LResult*) { OnListRightClick(); });
    onMessage(ui::WM_ACAD_KEEPFOCUS, [this](ui::WParam, ui::LParam) { return OnKeepFocus(); });
    onMouseMove([this](unsigned, ui::Point) {
        // The hover state of every picture button is refreshed first; Default() then lets the
        // normal mouse-move processing run as well.
        OnMouseMove();
        Default();
    });
}

Dlg_ZUzuz3::~Dlg_ZUzuz3() = default;

bool Dlg_ZUzuz3::CreateModeless(ui::Wnd* parent) {
    // OnInitDialog runs inside this call, so the controls are subclassed before it returns.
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
    // The devices must come first: FillDeviceCombo resets every kept frame's paper, FillList then
    // shows it, and RestorePaperMemo runs last so remembered copies and papers win over those
    // defaults.
    FillDeviceCombo(true);
    FillStyleCombo();
    FillList(true);
    ApplyTargetMode();
    RestorePaperMemo();
}

int Dlg_ZUzuz3::RowCount() const {
    return static_cast<int>(Frames.KeptFrames.size());
}

bool Dlg_ZUzuz3::ValidRow(int row) const {
    // Both bounds are checked because Frames and the list items can differ in count between a
    // deletion and the rebuild.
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
    // The radio group starts at IDC_TO_PAPER, so Target reads 0 for paper and 1 for PLT files.
    // UpdateData(true) copies controls into members and UpdateData(false) copies members back.
    ui::ddxRadio(dx, IDC_TO_PAPER, Target);
    ui::ddxCheck(dx, IDC_AUTO_ROTATE, AutoRotate);
    ui::ddxCheck(dx, IDC_COLLATE, Collate);
    ui::ddxCBIndex(dx, IDC_STYLE, StyleIndex);
    ui::ddxCheck(dx, IDC_PRINT_SIGNATURES, PrintSignatures);
}

bool Dlg_ZUzuz3::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);

    // Each picture button with its control id and icon resources; a button whose control cannot be
    // subclassed is skipped without styling.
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
        // The list gets Frames directly. Columns start 1 pixel wide and are widened later by the
        // auto-size calls in FillList.
        m_List.FrameList1 = &Frames;
        m_List.setExtendedStyle(m_List.getExtendedStyle() | ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
        for (int c = 0; c <= ColNote; ++c) m_List.insertColumn(c, kColumnHeaders[c], ui::LVCFMT_CENTER, 1);
    }

    // Starting values come from the settings record; ShowDeviceValues may overwrite them later.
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
    // The combo may be missing, so every use below checks it.
    auto* combo = dlgItem<ui::ComboBox>(IDC_DEVICE);
    {
        // The document lock spans the device query and SetDevice, and ends before the rows are
        // refreshed.
        Layout_DocumentLock lock;
        Layout_PlotSettings layout;
        std::vector<std::wstring> devices;
        layout.ListPaperDevices(devices);

        if (refill) {
            if (combo) combo->resetContent();
            for (const std::wstring& device : devices)
                if (combo) combo->addString(device);
            // Matching order, e.g. devices {"P1","P2"}: DeviceName "p2" gives 1; an unknown name
            // falls back to the layout's device, then to 0. With no devices DeviceIndex stays -1
            // and the media lists stay empty.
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
        // Without refill DeviceIndex is the index OnDeviceChanged just read from the combo.
        if (combo && DeviceIndex >= 0 && DeviceIndex < combo->getCount()) {
            DeviceName = combo->getLBText(DeviceIndex);
            if (layout.SetDevice(DeviceName)) {
                LocalMediaNames = layout.LocalMediaNames;
                CanonicalMediaNames = layout.CanonicalMediaNames;
            }
        }
    }
    // The reset gives every frame the device's paper again, so per-row paper choices do not
    // survive a change of device.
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
            // ZUzuz_Config holds, per device name, the canonical medium last chosen in
            // ChoosePaper. Example: media {"A4","A3"} with "A3" remembered gives every frame "A3";
            // nothing remembered gives "A4".
            const int remembered = indexOfNoCase(CanonicalMediaNames, ZUzuz_Config.GetValue(DeviceName));
            paper = CanonicalMediaNames[remembered >= 0 ? std::size_t(remembered) : 0];
        }
        // With empty media lists every frame's paper becomes "".
        for (Plot_Drawing1* frame : Frames.KeptFrames) frame->PaperName = paper;
    }
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        const Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        SetCell(i, ColCopies, numberText(frame.Copies));
        // A canonical name the device lacks shows as an empty cell.
        SetCell(i, ColPaper, LocalMediaName(frame.PaperName));
    }
    Ui_AutoSizeListColumn(m_List, ColCopies, this);
    Ui_AutoSizeListColumn(m_List, ColPaper, this);
}

void Dlg_ZUzuz3::FillStyleCombo() {
    // Plot_FillStyleCombo is given the combo and StyleIndex; the selection is then pushed to the
    // controls.
    if (auto* combo = dlgItem<ui::ComboBox>(IDC_STYLE)) Plot_FillStyleCombo(*combo, StyleIndex);
    UpdateData(false);
}

// ---- the list ------------------------------------------------------------------------------

void Dlg_ZUzuz3::FillList(bool sort) {
    m_List.deleteAllItems();
    // Highlights are cleared with the items so that none points at a row that no longer exists.
    m_List.ClearHighlights();
    // Sorting comes before numbering, so row numbers and the frames' markers follow the new order.
    if (sort) Frames.SortFrames(Setting.SortType);
    {
        Layout_DocumentLock lock;
        wchar_t number[32];
        for (int i = 0; i < RowCount(); ++i) {
            Plot_Drawing1* frame = Frames.KeptFrames[std::size_t(i)];
            // The 1-based row number is passed here; OnSelectionChanged instead passes -1 for the
            // number together with a state.
            frame->SetMarkerState(i + 1, -1);
            // "%4d" pads to four characters, e.g. 7 becomes "   7".
            std::swprintf(number, 32, L"%4d", i + 1);
            const int row = m_List.insertItem(i, number);
            SetCell(row, ColPreview, L"EYE");
            // Copies and paper are left blank here and filled by RefreshPaperColumn(false) below,
            // which keeps each frame's paper.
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
    // For PLT files copies cannot be edited (ChooseCopies returns at once), so that column loses
    // hover and grouping and is greyed. Collation is enabled only for paper.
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
    // When the memo cannot be read, the defaults set by FillDeviceCombo stay.
    if (!Memo.ReadPaperInfo()) return;
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        const int entry = Memo.FindFrame(frame);
        if (entry < 0) continue;
        const std::size_t at = std::size_t(entry);
        // Copies are restored whatever the device, but a remembered paper is applied only when the
        // current device has that medium.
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
    // The combo's selection is read first; the editor may change the combo and StyleIndex, and the
    // result is pushed back afterwards.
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
    // The media are rebuilt only when another device was picked, so picking the same device again
    // keeps the per-row papers. With refill false the combo's contents stay.
    if (!App_EqualNoCase(combo->getLBText(DeviceIndex), DeviceName)) FillDeviceCombo(false);
}

void Dlg_ZUzuz3::OnAbort() {
    // Only sets the flag for the run to read; nothing here resets it.
    AbortRequested = true;
}

void Dlg_ZUzuz3::OnMouseMove() {
    for (Hover_Button* button :
         std::initializer_list<Hover_Button*>{&m_OK, &m_Cancel, &m_Sort, &m_Filter, &m_Abort, &m_EditStyle})
        if (button->GetSafeHwnd()) button->RefreshHover();
}

ui::LResult Dlg_ZUzuz3::OnKeepFocus() {
    // Answers the host's keep-focus message with 1.
    return 1;
}

// ---- runs ----------------------------------------------------------------------------------

void Dlg_ZUzuz3::BeginProgress(int lower, int upper) {
    // Filter, sort, OK and cancel are disabled for the run; EndProgress passes the same ids to
    // turn them back on.
    Plot_BeginRunControls(*this, m_Progress, lower, upper, {IDC_FILTER, IDC_SORT, ui::IDOK, ui::IDCANCEL});
}

void Dlg_ZUzuz3::StepProgress() {
    // Messages are pumped before each step so a click on the abort button can be handled and set
    // AbortRequested while the run is going.
    Ui_PumpMessages();
    m_Progress.StepIt();
}

void Dlg_ZUzuz3::EndProgress() {
    Plot_EndRunControls(*this, {IDC_FILTER, IDC_SORT, ui::IDOK, ui::IDCANCEL});
}

void Dlg_ZUzuz3::CloseAfterRun() {
    // Acts only after OnOK set the flag and clears it, so a second call does nothing. It clears
    // the media lists as OnCancel does before closing.
    if (!CloseAfterRunFlag) return;
    CloseAfterRunFlag = false;
    LocalMediaNames.clear();
    CanonicalMediaNames.clear();
    ui::Dialog::OnOK();
}

// ---- editing the rows ----------------------------------------------------------------------

void Dlg_ZUzuz3::OnCellClick(int row, int column) {
    if (row < 0 || column < 0) return;
    // ClickRows yields the clicked row alone, or the selected group for group columns.
    const std::vector<int> rows = m_List.ClickRows(column, row);
    switch (column) {
    case ColPreview:
        Preview(row);
        break;
    case ColCopies:
        ChooseCopies(row, rows);
        break;
    case ColDelete:
        // A click on the delete cell erases the frames' markers too (eraseMarkers 1).
        DeleteRows(row, 1, rows);
        break;
    case ColPaper:
        ChoosePaper(row, rows);
        break;
    default:
        break;
    }
}

void Dlg_ZUzuz3::OnColumnClick(int column) {
    // Only the copies and paper headers act on all rows. Example: 5 rows give {0,1,2,3,4}, and row
    // 0's value is the one proposed.
    if ((column != ColCopies && column != ColPaper) || RowCount() == 0) return;
    std::vector<int> rows(static_cast<std::size_t>(RowCount()));
    for (int i = 0; i < RowCount(); ++i) rows[std::size_t(i)] = i;
    // Capture is released before the modal chooser opens.
    ui::Wnd::releaseCapture();
    if (column == ColCopies)
        ChooseCopies(0, rows);
    else
        ChoosePaper(0, rows);
    // Index -1 addresses every item, clearing the selection SelectRows made.
    m_List.setItemState(-1, 0, ui::LVIS_SELECTED);
}

void Dlg_ZUzuz3::SelectRows(const std::vector<int>& rows) {
    // A single row is not selected, so a plain click leaves the selection as it was.
    if (rows.size() < 2) return;
    for (int row : rows)
        if (ValidRow(row)) m_List.setItemState(row, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
}

void Dlg_ZUzuz3::ChooseCopies(int clickedRow, const std::vector<int>& rows) {
    if (Target == 1 || !ValidRow(clickedRow)) return;
    SelectRows(rows);
    App_ResourceScope resources;
    Dlg_Options chooser(this);
    // The "all" title needs at least two rows that are all of them; a one-row list gets the
    // single-row title.
    const bool all = rows.size() > 1 && int(rows.size()) == RowCount();
    chooser.Title = all ? L"统一设置打印份数" : L"打 印 份 数";
    chooser.ExtraColumns = 1;
    chooser.Width = 160;
    // Item n-1 stands for n copies, e.g. item 0 is "1".
    for (int n = 1; n <= Paper_MaxCopies; ++n) chooser.Items.push_back(numberText(n));
    // Copies outside the items propose none.
    const int copies = Frames.KeptFrames[std::size_t(clickedRow)]->Copies;
    // Example: 3 copies propose item 2; 0 copies propose nothing (-1).
    chooser.Chosen = copies >= 1 && copies <= Paper_MaxCopies ? copies - 1 : -1;
    // Cancelling or choosing nothing leaves every frame and cell unchanged.
    if (chooser.DoModal() != ui::IDOK || chooser.Chosen < 0 || chooser.Chosen >= Paper_MaxCopies) return;
    for (int row : rows) {
        if (!ValidRow(row)) continue;
        Frames.KeptFrames[std::size_t(row)]->Copies = chooser.Chosen + 1;
        SetCell(row, ColCopies, numberText(chooser.Chosen + 1));
    }
}

int Dlg_ZUzuz3::MeasureText(const std::wstring& text) const {
    ui::LogFont lf;
    lf.height = 13;
    lf.weight = ui::FW_NORMAL;
    lf.faceName = L"宋体";
    ui::Font font;
    // A new font and DC are made on each call, so measuring many names costs one font creation
    // each.
    font.createFontIndirect(lf);
    ui::DC dc;
    dc.selectObject(&font);
    return dc.getTextExtent(text).cx;
}

int Dlg_ZUzuz3::PaperChooserColumns(std::size_t mediaCount) {
    // Example: 11 media give 1 column, 12 to 23 give 2, and 24 or more give 3.
    return mediaCount <= 11 ? 1 : mediaCount <= 23 ? 2 : 3;
}

int Dlg_ZUzuz3::PaperChooserWidth() const {
    int itemWidth = 120;
    for (const std::wstring& name : LocalMediaNames) itemWidth = std::max(itemWidth, MeasureText(name) + 10);
    // Example: widest name 150 px gives 160 per item; 15 media give 2 columns, so 320. A 350 px
    // name is capped at 300 per column.
    return std::min(itemWidth, 300) * PaperChooserColumns(LocalMediaNames.size());
}

void Dlg_ZUzuz3::ChoosePaper(int clickedRow, const std::vector<int>& rows) {
    // A device without media opens no chooser.
    if (!ValidRow(clickedRow) || LocalMediaNames.empty()) return;
    SelectRows(rows);
    App_ResourceScope resources;
    Dlg_Options chooser(this);
    const bool all = rows.size() > 1 && int(rows.size()) == RowCount();
    chooser.Title = all ? L"统一设置纸张" : L"设 置 纸 张";
    const std::size_t m = LocalMediaNames.size();
    chooser.ExtraColumns = PaperChooserColumns(m) - 1;
    chooser.Width = PaperChooserWidth();
    chooser.Items = LocalMediaNames;
    chooser.Chosen =
        indexOfNoCase(LocalMediaNames, LocalMediaName(Frames.KeptFrames[std::size_t(clickedRow)]->PaperName));
    if (chooser.DoModal() != ui::IDOK || chooser.Chosen < 0 || std::size_t(chooser.Chosen) >= m) return;
    const std::wstring& shown = LocalMediaNames[std::size_t(chooser.Chosen)];
    // Frames keep canonical names; with duplicate local names the first one's canonical partner is
    // used.
    const std::wstring canonical = CanonicalMediaName(shown);
    for (int row : rows) {
        if (!ValidRow(row)) continue;
        Frames.KeptFrames[std::size_t(row)]->PaperName = canonical;
        SetCell(row, ColPaper, shown);
    }
    Ui_AutoSizeListColumn(m_List, ColPaper, this);
    // Remembered per device, so the next reset in RefreshPaperColumn gives rows this medium.
    ZUzuz_Config.SetValue(DeviceName, canonical);
}

void Dlg_ZUzuz3::DeleteRows(int firstRow, int eraseMarkers, const std::vector<int>& selectedRows) {
    UpdateData(true);
    // The shared deletion gets row validation and FillList(false) to rebuild the rows without
    // sorting again.
    Plot_DeleteKeptRows({*this, m_List, Frames, Setting.SortType, [this](int row) { return ValidRow(row); },
                         [this] { FillList(false); }, nullptr},
                        firstRow, eraseMarkers, selectedRows);
}

void Dlg_ZUzuz3::OnSelectionChanged() {
    Plot_ShowSelectedMarkers(m_List, RowCount(), [this](int row, int state) {
        // Called per row with its selection state, marking the selected frames in the drawing.
        Frames.KeptFrames[std::size_t(row)]->SetMarkerState(-1, state);
    });
}

void Dlg_ZUzuz3::OnFilter() {
    Dlg_Filter filter(this);
    filter.FilterPercent = Setting.SizeFilterPercent;
    // A cancelled dialog or an unchanged percentage leaves frames and rows as they are.
    if (filter.DoModal() != ui::IDOK || filter.FilterPercent == Setting.SizeFilterPercent) return;
    Setting.SizeFilterPercent = filter.FilterPercent;
    {
        Layout_DocumentLock lock;
        Frames.FilterBySize();
    }
    // The kept frames were refilled: the rows follow them even when their
    // number stayed, so that the rows are the frames that will be plotted.
    FillList(true);
    // Redraws the drawing so the changed markers show.
    Cad_Helper::UpdateScreen();
}

void Dlg_ZUzuz3::OnSort() {
    Dlg_SortType sort(this);
    sort.PlotOrder = Setting.SortType;
    // A cancelled dialog or an unchanged order does nothing.
    if (sort.DoModal() != ui::IDOK || sort.PlotOrder == Setting.SortType) return;
    Setting.SortType = sort.PlotOrder;
    {
        Layout_DocumentLock lock;
        Frames.SortFrames(Setting.SortType);
    }
    Cad_Helper::UpdateScreen();
    // The count of rows is unchanged, so the cells are rewritten in place for the new order and
    // the number column stays 1 ... n.
    for (int i = 0; i < RowCount() && i < m_List.getItemCount(); ++i) {
        const Plot_Drawing1& frame = *Frames.KeptFrames[std::size_t(i)];
        SetCell(i, ColCopies, numberText(frame.Copies));
        SetCell(i, ColPaper, LocalMediaName(frame.PaperName));
        SetCell(i, ColSize, Dlg_ZUzuz1::SizeText(frame.Width, frame.Height));
    }
}

void Dlg_ZUzuz3::OnListRightClick() {
    App_ResourceScope resources;
    ui::Menu menu;
    // A missing menu resource or submenu shows nothing. The popup's item reaches
    // ExportPaperStatistics through the IDM_PAPER_STATISTICS command.
    if (!menu.loadMenu(IDR_LIST_MENU)) return;
    ui::Menu* popup = menu.getSubMenu(0);
    if (!popup) return;
    const ui::Point at = ui::getCursorPos();
    popup->trackPopupMenu(ui::TPM_LEFTALIGN | ui::TPM_LEFTBUTTON, at.x, at.y, this);
}

void Dlg_ZUzuz3::ExportPaperStatistics() {
    std::vector<Excel_MediaRow> rows;
    // One entry per kept frame with its canonical paper and copies; the callback supplies local
    // names for display.
    for (const Plot_Drawing1* frame : Frames.KeptFrames) rows.push_back({frame->PaperName, frame->Copies});
    Excel_ExportMediaStatistics(this, rows,
                                [this](const std::wstring& name) { return LocalMediaName(name); });
}

// ---- confirmation --------------------------------------------------------------------------

void Dlg_ZUzuz3::WritePaperMemo() {
    Memo.WritePaperInfo();
}

void Dlg_ZUzuz3::StoreChoices() {
    Setting.PlotDevice = DeviceName;
    Setting.PrintSignatures = PrintSignatures;
    Setting.PlotToFile = Target;
    Setting.AutoRotate = AutoRotate;
    Setting.Collate = Collate;
}

void Dlg_ZUzuz3::OnOK() {
    // The controls are read first, so the style name and the settings record get the current
    // values.
    UpdateData(true);
    auto* styles = dlgItem<ui::ComboBox>(IDC_STYLE);
    if (styles && StyleIndex >= 0 && StyleIndex < styles->getCount()) {
        std::wstring name = styles->getLBText(StyleIndex);
        // The left-trimmed entry text becomes the configured style table name.
        Txt_TrimLeft(name);
        ZUzuz_Config.StyleTableName = name;
    }
    StoreChoices();
    Plot_StyleIndex = StyleIndex;

    if (Target == 1) {
        // When the remembered folder's path kind is not 2, the picker starts at
        // Plot_SourceFolder() instead.
        if (File_GetPathKind(Setting.PlotFileFolder) != 2) Setting.PlotFileFolder = Plot_SourceFolder();
        CPathDialog picker(L"Korvix批打印软件", L"请选择放置PLT文件的目录：", Setting.PlotFileFolder.c_str(),
                           nullptr);
        // Leaving the picker returns with the dialog open and nothing queued, though the choices
        // above are already stored.
        if (picker.DoModal() != 1) return;
        std::wstring folder = picker.GetPathName();
        if (File_GetPathKind(folder) != 2) {
            ui::messageBox(this, L"所选文件夹有误 !", L"Korvix打印", ui::MB_OK | ui::MB_ICONQUESTION);
            return;
        }
        // The run puts "\\" between the folder and the file name.
        if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
        Setting.PlotFileFolder = folder;
    }

    if (cad::Document* doc = cad::docManager().curDocument())
        cad::docManager().sendStringToExecute(doc, L"\x03\x03Plot_Temp3\n", true, false, false);
    // The lock lasts to the end of OnOK, covering the memo, the saved settings and the marker
    // erasure.
    Layout_DocumentLock lock;
    WritePaperMemo();
    Setting.SaveToDrawing();
    Frames.EraseMarkers();
    // CloseAfterRun sees this flag and then closes the dialog.
    CloseAfterRunFlag = true;
}

void Dlg_ZUzuz3::OnCancel() {
    // Cancel still stores and saves the current choices to the drawing and erases the markers
    // before closing.
    UpdateData(true);
    StoreChoices();
    {
        Layout_DocumentLock lock;
        Setting.SaveToDrawing();
        Frames.EraseMarkers();
    }
    LocalMediaNames.clear();
    CanonicalMediaNames.clear();
    ui::Dialog::OnCancel();
}
