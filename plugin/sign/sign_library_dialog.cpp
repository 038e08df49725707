#include "sign/sign_library_dialog.h"

#include "sign/sign_capture.h"
#include "sign/sign_number.h"
#include "sign/stamp_library.h"

#include "core/app_folders.h"
#include "core/app_resources.h"
#include "core/config.h"
#include "core/dlg_str.h"
#include "core/file_helpers.h"
#include "core/txt_helpers.h"
#include "core/ui_monitor.h"

#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/wnd.h"

#include <cstdio>
#include <unordered_set>

bool Ui_PathLinkHovered = false;

const wchar_t* const Sign_CodeRangeText =
    L"授权码超出范围 !\n\n授权码范围: 0 - 999999\n\n输入 0 表示无需授权";

namespace {

const ui::Color kNoteColor = ui::rgb(0, 0, 150);

// "%3d": the row number three characters wide.
std::wstring rowNumber(int number) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%3d", number);
    return buf;
}

std::wstring codeText(int code) {
    return code != 0 ? L"******" : L"未设置";
}

// The icon, the place at the cursor and the skinned OK and Cancel of every
// library dialog.
void openFrame(ui::Dialog& dialog, Pic_Button& ok, Pic_Button& cancel) {
    dialog.setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(dialog);
    Ui_SkinOkCancel(dialog, ok, cancel);
}

void skinButton(ui::Wnd& dialog, Pic_Button& button, int id, int hotIcon, int normalIcon) {
    if (!button.subclassDlgItem(id, &dialog)) return;
    button.SetIcons(hotIcon, normalIcon, 32, 32);
    button.SetCursorResource(709);
    button.SetHotTextColor(ui::rgb(255, 0, 0), 0);
}

// The notes 229 and 230 in dark blue.
void colorNotes(ui::Wnd& dialog) {
    dialog.onCtlColor([](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        if (ctl && (ctl->getDlgCtrlID() == Dlg_Sign::IDC_NOTE1 || ctl->getDlgCtrlID() == Dlg_Sign::IDC_NOTE2))
            dc.setTextColor(kNoteColor);
        return nullptr;
    });
}

// Paints frame 215 black and the entry's outline into it.
void paintPreview(ui::Dialog& dialog, const KX_Sign* entry) {
    ui::PaintDC dc(&dialog);
    ui::Wnd* frame = dialog.getDlgItem(Dlg_Sign::IDC_PREVIEW);
    if (!frame) return;
    ui::Rect rect = frame->getWindowRect();
    dialog.screenToClient(rect);
    ui::Brush black(ui::rgb(0, 0, 0));
    dc.fillRect(rect, &black);
    if (entry) entry->PaintPreview(dc, rect);
}

} // namespace

// ---- shared pieces -----------------------------------------------------------------

bool Ui_PointInControl(ui::Wnd& dialog, int id, ui::Point p) {
    ui::Wnd* control = dialog.getDlgItem(id);
    if (!control) return false;
    ui::Rect r = control->getWindowRect();
    dialog.screenToClient(r);
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

void Ui_TrackPathLink(ui::Wnd& dialog, int id, ui::Point p) {
    const bool hovered = Ui_PointInControl(dialog, id, p);
    if (hovered == Ui_PathLinkHovered) return;
    Ui_PathLinkHovered = hovered;
    if (ui::Wnd* text = dialog.getDlgItem(id)) text->invalidate();
}

void Ui_PaintPathLink(ui::DC& dc, ui::Font& bold) {
    if (Ui_PathLinkHovered) {
        dc.setTextColor(ui::rgb(0, 200, 0));
        if (bold.isValid()) dc.selectObject(&bold);
    } else {
        dc.setTextColor(ui::rgb(0, 0, 200));
    }
}

void Sign_RefuseInput(ui::Dialog& dialog, int id, const std::wstring& text) {
    ui::messageBox(&dialog, text, L"Korvix", ui::MB_OK | ui::MB_ICONINFORMATION);
    if (auto* edit = dialog.dlgItem<ui::Edit>(id)) {
        edit->setFocus();
        edit->setSel(0, 10);
        edit->scrollCaret();
    }
}

bool Sign_CodeInRange(int code) {
    return static_cast<unsigned>(code) <= static_cast<unsigned>(Sign_LargestCode);
}

int Sign_NewSignerNumber(const Sign_Library& library) {
    // yyMMddHHmmss without yyMM: ddHHmmss.
    const std::wstring stamp = File_MakeTimestampName(L"");
    int number = Txt_DigitsToInt(stamp.size() > 4 ? stamp.substr(4) : std::wstring());
    std::unordered_set<int> held;
    for (const auto& entry : library.Entries) held.insert(entry->SignerNumber);
    while (held.count(number) > 0) ++number;
    return number;
}

std::wstring Sign_ConfiguredLibraryPath() {
    const std::wstring& path = ::ZUzuz_Config.SignLibraryPath;
    return path.empty() ? App_DataFolder + L"\\Sign.kxlib1" : path;
}

bool Sign_Library::AddNew() {
    App_ResourceScope resources;
    Dlg_Sign dialog(ui::mainWindow());
    auto entry = std::make_unique<KX_Sign>();
    if (!Sign_CaptureShape(*entry)) return false;
    dialog.Entry = entry.get();
    if (dialog.DoModal() != ui::IDOK) return false;
    entry->SignerNumber = Sign_NewSignerNumber(*this);
    Entries.push_back(std::move(entry));
    return true;
}

// ---- Dlg_Sign ----------------------------------------------------------------------

Dlg_Sign::Dlg_Sign(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    onPaint([this] { paintPreview(*this, Entry); });
    colorNotes(*this);
}

void Dlg_Sign::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_NAME, Name);
    ui::ddxText(dx, IDC_CODE, Code);
}

bool Dlg_Sign::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    openFrame(*this, m_OK, m_Cancel);
    if (Entry) {
        Name = Entry->Name;
        Code = Entry->Code;
    }
    UpdateData(false);
    return true;
}

void Dlg_Sign::OnOK() {
    if (!UpdateData(true)) return;
    Txt_TrimBlanks(Name);
    if (Name.empty()) {
        Sign_RefuseInput(*this, IDC_NAME, L"姓名不能为空 !");
        return;
    }
    if (!Sign_CodeInRange(Code)) {
        Sign_RefuseInput(*this, IDC_CODE, Sign_CodeRangeText);
        return;
    }
    if (Entry) {
        Entry->Name = Name;
        Entry->Code = Code;
    }
    EndDialog(ui::IDOK);
}

// ---- Dlg_SignView ------------------------------------------------------------------

Dlg_SignView::Dlg_SignView(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    onPaint([this] { paintPreview(*this, Entry); });
}

bool Dlg_SignView::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);
    skinButton(*this, m_Close, ui::IDOK, 711, 710);
    return true;
}

// ---- Dlg_Psd -----------------------------------------------------------------------

Dlg_Psd::Dlg_Psd(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    colorNotes(*this);
}

int* Dlg_Psd::TargetCode() const {
    if (Sign) return &Sign->Code;
    if (Stamp) return &Stamp->Code;
    return nullptr;
}

void Dlg_Psd::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_OLD, OldCode);
    ui::ddxText(dx, IDC_NEW, NewCode);
}

bool Dlg_Psd::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    openFrame(*this, m_OK, m_Cancel);
    OldCode = 0;
    NewCode = 0;
    UpdateData(false);
    const int* code = TargetCode();
    if (!code || *code == 0) {
        if (ui::Wnd* label = getDlgItem(IDC_OLD_LABEL)) label->enableWindow(false);
        if (ui::Wnd* box = getDlgItem(IDC_OLD)) box->enableWindow(false);
    }
    return true;
}

void Dlg_Psd::OnOK() {
    if (!UpdateData(true)) return;
    int* code = TargetCode();
    if (code && *code > 0 && OldCode != *code) {
        Sign_RefuseInput(*this, IDC_OLD, L"原始授权码有误 !");
        return;
    }
    if (!Sign_CodeInRange(NewCode)) {
        Sign_RefuseInput(*this, IDC_NEW, Sign_CodeRangeText);
        return;
    }
    if (code) *code = NewCode;
    EndDialog(ui::IDOK);
}

// ---- Dlg_Sign_Lib ----------------------------------------------------------------------

Dlg_Sign_Lib::Dlg_Sign_Lib(ui::Wnd* parent) : ui::HostDialog(IDD, parent) {
    onNotify(ui::NM_CLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnListClick(h); });
    onNotify(ui::NM_DBLCLK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnListDoubleClick(h); });
    onMouseMove([this](unsigned, ui::Point p) { Ui_TrackPathLink(*this, IDC_PATH, p); });
    onLButtonDown([this](unsigned, ui::Point p) { OnPathClick(p); });
    onCtlColor([this](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        if (ctl && ctl->getDlgCtrlID() == IDC_PATH) Ui_PaintPathLink(dc, m_BoldFont);
        return nullptr;
    });
    onCommand(IDC_IMPORT, [this] { OnImport(); });
    onCommand(IDC_EXPORT, [this] { OnExport(); });
    onCommand(IDC_NEW, [this] { AddSignature(); });
}

void Dlg_Sign_Lib::DoDataExchange(ui::DataExchange* dx) {
    ui::HostDialog::DoDataExchange(dx);
    ui::ddxControl(dx, IDC_LIST, m_List);
    ui::ddxText(dx, IDC_PATH, Path);
}

bool Dlg_Sign_Lib::PreTranslateMessage(ui::Msg* msg) {
    if (m_ToolTip) m_ToolTip.relayEvent(msg);
    return ui::HostDialog::PreTranslateMessage(msg);
}

bool Dlg_Sign_Lib::OnInitDialog() {
    ui::HostDialog::OnInitDialog();
    openFrame(*this, m_OK, m_Cancel);
    skinButton(*this, m_Export, IDC_EXPORT, 212, 210);
    skinButton(*this, m_Import, IDC_IMPORT, 212, 210);
    skinButton(*this, m_New, IDC_NEW, 212, 210);
    ui::LogFont bold = getFont().logFont();
    bold.weight = 700;
    m_BoldFont.createFontIndirect(bold);

    if (m_ToolTip.create(this)) {
        m_ToolTip.setDelayTime(1000);
        m_ToolTip.setTipTextColor(ui::rgb(0, 64, 64));
        m_ToolTip.activate(true);
        m_ToolTip.addTool(&m_List, L"双击空白处录入新签名");
    }

    m_List.Mode = 2;
    m_List.setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    const wchar_t* const headings[] = {L"序 号",   L" 预 览 ",    L" 姓 名 ",
                                       L" 删 除 ", L" 授 权 码 ", L" 状 态 "};
    for (int column = 0; column < 6; ++column)
        m_List.insertColumn(column, headings[column], ui::LVCFMT_CENTER, 1);

    Path = Sign_ConfiguredLibraryPath();
    UpdateData(false);
    Library.Load(Path, 0);
    FillList();
    return true;
}

void Dlg_Sign_Lib::ShowState(int row) {
    if (Library.Entries[std::size_t(row)]->Enabled) {
        m_List.setItemText(row, ColState, L"√ 可用");
        m_List.RemoveHighlight(row, ColState);
    } else {
        m_List.setItemText(row, ColState, L"X  禁用");
        m_List.AddHighlight(row, ColState);
    }
}

void Dlg_Sign_Lib::FillList() {
    m_List.deleteAllItems();
    m_List.HoverColumns = {ColView, ColName, ColDelete, ColCode, ColState};
    for (std::size_t i = 0; i < Library.Entries.size(); ++i) {
        const KX_Sign& entry = *Library.Entries[i];
        const int row = m_List.insertItem(int(i), rowNumber(int(i) + 1));
        m_List.setItemText(row, ColView, L"EYE");
        m_List.setItemText(row, ColName, entry.Name);
        m_List.setItemText(row, ColDelete, L"DEL");
        m_List.setItemText(row, ColCode, codeText(entry.Code));
        ShowState(row);
    }
    Ui_AutoSizeListColumns(m_List, this);
}

void Dlg_Sign_Lib::AddSignature() {
    BeginEditorCommand();
    const bool added = Library.AddNew();
    CompleteEditorCommand(true);
    if (!added) return;
    FillList();
    const int last = m_List.getItemCount() - 1;
    m_List.setItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    m_List.setItemState(last, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    m_List.ensureVisible(last);
}

void Dlg_Sign_Lib::OnImport() {
    std::wstring path;
    if (!File_AskOpenPath(L"请选择签名库文件...", L"kxlib1", path)) return;
    Library.Load(path, 1);
    FillList();
}

void Dlg_Sign_Lib::OnExport() {
    if (!UpdateData(true)) return;
    std::wstring path;
    if (!File_AskSavePath(L"保存签名库文件为...", L"签名库文件.kxlib1", L"kxlib1", path)) return;
    Library.Save(path);
    FillList();
}

void Dlg_Sign_Lib::OnPathClick(ui::Point p) {
    if (!Ui_PointInControl(*this, IDC_PATH, p)) return;
    std::wstring path = Path;
    if (!File_AskOpenPathAt(L"请选择签名库文件...", L"kxlib1", path)) return;
    Path = path;
    UpdateData(false);
    Library.Load(Path, 0);
    FillList();
}

void Dlg_Sign_Lib::OnListClick(ui::NotifyHeader* header) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    if (!item) return;
    const int row = item->iItem, column = item->iSubItem;
    if (row < 0 || row >= int(Library.Entries.size()) || column < 0 || column > ColState) return;
    KX_Sign& entry = *Library.Entries[std::size_t(row)];
    switch (column) {
    case ColView: {
        App_ResourceScope resources;
        Dlg_SignView view;
        view.Entry = &entry;
        view.DoModal();
        break;
    }
    case ColName: {
        App_ResourceScope resources;
        Dlg_Str editor;
        editor.Mode = 4;
        editor.Text = entry.Name;
        if (editor.DoModal() != ui::IDOK) break;
        entry.Name = editor.Text;
        m_List.setItemText(row, ColName, entry.Name);
        Ui_AutoSizeListColumn(m_List, ColName, this);
        break;
    }
    case ColDelete:
        m_List.deleteItem(row);
        m_List.RemoveHighlightRow(row);
        Library.Entries.erase(Library.Entries.begin() + row);
        for (int r = row; r < m_List.getItemCount(); ++r) m_List.setItemText(r, ColNumber, rowNumber(r + 1));
        m_List.invalidate();
        break;
    case ColCode: {
        App_ResourceScope resources;
        Dlg_Psd change;
        change.Sign = &entry;
        if (change.DoModal() != ui::IDOK) break;
        m_List.setItemText(row, ColCode, codeText(entry.Code));
        Ui_AutoSizeListColumn(m_List, ColCode, this);
        break;
    }
    case ColState:
        entry.Enabled = entry.Enabled ? 0 : 1;
        ShowState(row);
        break;
    default:
        break;
    }
}

void Dlg_Sign_Lib::OnListDoubleClick(ui::NotifyHeader* header) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    if (!item || item->iItem >= 0 || Ui_FirstSelectedItem(m_List) >= 0) return;
    AddSignature();
}

void Dlg_Sign_Lib::OnOK() {
    if (!UpdateData(true)) return;
    ::ZUzuz_Config.SignLibraryPath = Path;
    ::ZUzuz_Config.Save(true);
    Library.SortByName();
    // A library that could not be written keeps the dialog open with the
    // working copy: reloading the file would drop what was just confirmed.
    if (!Library.Save(Path)) {
        FillList();
        return;
    }
    Sign_GlobalLibrary.Load(Path, 0);
    EndDialog(ui::IDOK);
}
