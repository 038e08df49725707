/*
 * Implements the signature library dialogs and the pieces the library managers share. Dlg_Sign_Lib
 * loads a working copy from the configured path, shows one list row per entry, and acts on a cell
 * click according to its column. New entries come from Sign_Library::AddNew, which captures an
 * outline, has Dlg_Sign name it, and gives it a signer number. Dlg_Psd changes the code of
 * whichever target pointer is set, while Dlg_SignView only paints. OnOK alone writes anything: the
 * configuration first, then the sorted library file, and finally a reload of Sign_GlobalLibrary
 * from that file.
 */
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

// Paints frame 215 black and the entry's outline into it.
void paintPreview(ui::Dialog& dialog, const KX_Sign* entry) {
    // The frame's screen rectangle is converted to client coordinates, so the black fill and the
    // outline both land on the frame. With no entry, only the black fill is drawn.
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

std::wstring Sign_CodeText(int code) {
    // The text never reveals the code's value.
    return code != 0 ? L"******" : L"未设置";
}

void Sign_OpenDialogFrame(ui::Dialog& dialog, Pic_Button& ok, Pic_Button& cancel, bool atCursor) {
    dialog.setIcon(ui::loadIcon(674), false);
    if (atCursor) Ui_CenterOnCursor(dialog);
    Ui_SkinOkCancel(dialog, ok, cancel);
}

void Sign_SkinButton(ui::Wnd& dialog, Pic_Button& button, int id, int hotIcon, int normalIcon) {
    // If subclassing fails, the control is left unskinned.
    if (!button.subclassDlgItem(id, &dialog)) return;
    button.SetIcons(hotIcon, normalIcon, 32, 32);
    button.SetCursorResource(709);
    button.SetHotTextColor(ui::rgb(255, 0, 0), 0);
}

void Sign_ColorNotes(ui::Wnd& dialog) {
    dialog.onCtlColor([](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        // Returning null keeps the default background, so only the notes' text colour changes.
        if (ctl && (ctl->getDlgCtrlID() == Dlg_Sign::IDC_NOTE1 || ctl->getDlgCtrlID() == Dlg_Sign::IDC_NOTE2))
            dc.setTextColor(ui::rgb(0, 0, 150));
        return nullptr;
    });
}

void Sign_OpenManager(ui::Dialog& dialog, Sign_ManagerParts parts, const std::wstring& tip,
                      const std::vector<std::wstring>& headings) {
    Sign_SkinButton(dialog, parts.Export, 896, 212, 210);
    Sign_SkinButton(dialog, parts.Import, 895, 212, 210);
    Sign_SkinButton(dialog, parts.New, 897, 212, 210);
    // Copies the dialog's font at weight 700. Ui_PaintPathLink uses it while the link is hovered.
    ui::LogFont bold = dialog.getFont().logFont();
    bold.weight = 700;
    parts.Bold.createFontIndirect(bold);
    // The tooltip is configured only if it could be created.
    if (parts.Tip.create(&dialog)) {
        parts.Tip.setDelayTime(1000);
        parts.Tip.setTipTextColor(ui::rgb(0, 64, 64));
        parts.Tip.activate(true);
        parts.Tip.addTool(&parts.List, tip);
    }
    parts.List.Mode = 2;
    parts.List.setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    // Columns start 1 pixel wide; Ui_AutoSizeListColumns sizes them once the rows are filled.
    for (std::size_t column = 0; column < headings.size(); ++column)
        parts.List.insertColumn(int(column), headings[column], ui::LVCFMT_CENTER, 1);
}

std::wstring Sign_RowNumber(int number, int width) {
    wchar_t buf[16];
    // %*d right-aligns the number in width characters. For example, 7 at width 3 gives "  7".
    std::swprintf(buf, 16, L"%*d", width, number);
    return buf;
}

void Sign_ShowState(ListCtrl_RodozAzad& list, int row, int column, bool enabled) {
    if (enabled) {
        list.setItemText(row, column, L"√ 可用");
        list.RemoveHighlight(row, column);
    } else {
        list.setItemText(row, column, L"X  禁用");
        list.AddHighlight(row, column);
    }
}

void Sign_DeleteRow(ListCtrl_RodozAzad& list, int row, int width) {
    list.deleteItem(row);
    list.RemoveHighlightRow(row);
    // The rows below the deleted one move up. For example, deleting index 1 of four rows renumbers
    // the rows now at indexes 1 and 2 as 2 and 3.
    for (int r = row; r < list.getItemCount(); ++r) list.setItemText(r, 0, Sign_RowNumber(r + 1, width));
    list.invalidate();
}

bool Sign_WantsNewEntry(ui::NotifyHeader* header, const ui::ListCtrl& list) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    // A negative iItem means the double click hit no row.
    return item && item->iItem < 0 && Ui_FirstSelectedItem(list) < 0;
}

bool Sign_AskOtherLibrary(ui::Wnd& dialog, int id, ui::Point p, const std::wstring& title,
                          const std::wstring& extension, std::wstring& path) {
    if (!Ui_PointInControl(dialog, id, p)) return false;
    // Working on a copy leaves path unchanged when the user cancels the file dialog.
    std::wstring chosen = path;
    if (!File_AskOpenPathAt(title, extension, chosen)) return false;
    path = chosen;
    return true;
}

void Sign_SelectLastRow(ui::ListCtrl& list) {
    const int last = list.getItemCount() - 1;
    // Index -1 clears selection and focus on every row, so the last row ends up selected alone.
    list.setItemState(-1, 0, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    list.setItemState(last, ui::LVIS_SELECTED | ui::LVIS_FOCUSED, ui::LVIS_SELECTED | ui::LVIS_FOCUSED);
    list.ensureVisible(last);
}

bool Ui_PointInControl(ui::Wnd& dialog, int id, ui::Point p) {
    ui::Wnd* control = dialog.getDlgItem(id);
    if (!control) return false;
    ui::Rect r = control->getWindowRect();
    dialog.screenToClient(r);
    // The right and bottom edges are exclusive.
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

void Ui_TrackPathLink(ui::Wnd& dialog, int id, ui::Point p) {
    const bool hovered = Ui_PointInControl(dialog, id, p);
    // Mouse moves that keep the same hover state cause no repaint.
    if (hovered == Ui_PathLinkHovered) return;
    Ui_PathLinkHovered = hovered;
    if (ui::Wnd* text = dialog.getDlgItem(id)) text->invalidate();
}

void Ui_PaintPathLink(ui::DC& dc, ui::Font& bold) {
    if (Ui_PathLinkHovered) {
        dc.setTextColor(ui::rgb(0, 200, 0));
        // The bold font is selected only once it has been created.
        if (bold.isValid()) dc.selectObject(&bold);
    } else {
        dc.setTextColor(ui::rgb(0, 0, 200));
    }
}

void Sign_RefuseInput(ui::Dialog& dialog, int id, const std::wstring& text) {
    ui::messageBox(&dialog, text, L"Korvix", ui::MB_OK | ui::MB_ICONINFORMATION);
    if (auto* edit = dialog.dlgItem<ui::Edit>(id)) {
        edit->setFocus();
        // Selecting characters 0 to 10 covers a whole six-digit code, so typing replaces it.
        edit->setSel(0, 10);
        edit->scrollCaret();
    }
}

bool Sign_CodeInRange(int code) {
    // A negative code turns into a huge unsigned value and fails the test. For example, -1 becomes
    // 4294967295 with a 32-bit unsigned.
    return static_cast<unsigned>(code) <= static_cast<unsigned>(Sign_LargestCode);
}

int Sign_NewSignerNumber(const Sign_Library& library) {
    // yyMMddHHmmss without yyMM: ddHHmmss.
    const std::wstring stamp = File_MakeTimestampName(L"");
    // Dropping the first four characters of "251231235959" leaves "31235959", which is 31235959.
    // The largest such number fits easily in an int.
    int number = Txt_DigitsToInt(stamp.size() > 4 ? stamp.substr(4) : std::wstring());
    std::unordered_set<int> held;
    for (const auto& entry : library.Entries) held.insert(entry->SignerNumber);
    while (held.count(number) > 0) ++number;
    return number;
}

std::wstring Sign_ConfiguredLibraryPath() {
    const std::wstring& path = ::ZUzuz_Config.SignLibraryPath;
    // An empty configured path falls back to the data folder's file.
    return path.empty() ? App_DataFolder + L"\\Sign.kxlib1" : path;
}

bool Sign_Library::AddNew() {
    App_ResourceScope resources;
    Dlg_Sign dialog(ui::mainWindow());
    auto entry = std::make_unique<KX_Sign>();
    // If the capture fails, the new entry is discarded and nothing is appended.
    if (!Sign_CaptureShape(*entry)) return false;
    dialog.Entry = entry.get();
    if (dialog.DoModal() != ui::IDOK) return false;
    // The signer number is given only after OK, so a cancelled entry never takes one.
    entry->SignerNumber = Sign_NewSignerNumber(*this);
    Entries.push_back(std::move(entry));
    return true;
}

// ---- Dlg_Sign ----------------------------------------------------------------------

Dlg_Sign::Dlg_Sign(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    // Every paint draws the preview of the current Entry.
    onPaint([this] { paintPreview(*this, Entry); });
    Sign_ColorNotes(*this);
}

void Dlg_Sign::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_NAME, Name);
    ui::ddxText(dx, IDC_CODE, Code);
}

bool Dlg_Sign::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    Sign_OpenDialogFrame(*this, m_OK, m_Cancel, true);
    if (Entry) {
        Name = Entry->Name;
        Code = Entry->Code;
    }
    // Without an Entry, the boxes show the default empty name and code 0.
    UpdateData(false);
    return true;
}

void Dlg_Sign::OnOK() {
    // UpdateData fails on input it cannot convert, and the dialog then stays open.
    if (!UpdateData(true)) return;
    // Trimming before the emptiness test means a name of blanks alone is refused.
    Txt_TrimBlanks(Name);
    if (Name.empty()) {
        Sign_RefuseInput(*this, IDC_NAME, L"姓名不能为空 !");
        return;
    }
    if (!Sign_CodeInRange(Code)) {
        Sign_RefuseInput(*this, IDC_CODE, Sign_CodeRangeText);
        return;
    }
    // The entry changes only after both checks have passed.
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
    Sign_SkinButton(*this, m_Close, ui::IDOK, 711, 710);
    return true;
}

// ---- Dlg_Psd -----------------------------------------------------------------------

Dlg_Psd::Dlg_Psd(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    Sign_ColorNotes(*this);
}

int* Dlg_Psd::TargetCode() const {
    // When both pointers are set, Sign wins.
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
    Sign_OpenDialogFrame(*this, m_OK, m_Cancel, true);
    // Both boxes start at 0, so the code in force is never shown.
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
    // The old code is checked only when a code is in force. For example, a code of 1234 requires
    // OldCode 1234, while a code of 0 accepts any old code.
    if (code && *code > 0 && OldCode != *code) {
        Sign_RefuseInput(*this, IDC_OLD, L"原始授权码有误 !");
        return;
    }
    if (!Sign_CodeInRange(NewCode)) {
        Sign_RefuseInput(*this, IDC_NEW, Sign_CodeRangeText);
        return;
    }
    // Without a target, the dialog still ends with IDOK and nothing changes.
    if (code) *code = NewCode;
    EndDialog(ui::IDOK);
}

// ---- Dlg_Sign_Lib ----------------------------------------------------------------------

Dlg_Sign_Lib::Dlg_Sign_Lib(ui::Wnd* parent) : ui::HostDialog(IDD, parent) {
    // Wires the shared manager messages, with AddSignature as the handler of button 897.
    Sign_MapManagerMessages(*this, m_BoldFont, [this] { AddSignature(); });
}

void Dlg_Sign_Lib::DoDataExchange(ui::DataExchange* dx) {
    ui::HostDialog::DoDataExchange(dx);
    ui::ddxControl(dx, IDC_LIST, m_List);
    ui::ddxText(dx, IDC_PATH, Path);
}

bool Dlg_Sign_Lib::PreTranslateMessage(ui::Msg* msg) {
    // Passes mouse messages to the tooltip so it can show over the list.
    if (m_ToolTip) m_ToolTip.relayEvent(msg);
    return ui::HostDialog::PreTranslateMessage(msg);
}

bool Dlg_Sign_Lib::OnInitDialog() {
    ui::HostDialog::OnInitDialog();
    Sign_OpenDialogFrame(*this, m_OK, m_Cancel, true);
    Sign_OpenManager(*this, {m_Export, m_Import, m_New, m_BoldFont, m_ToolTip, m_List},
                     L"双击空白处录入新签名",
                     {L"序 号", L" 预 览 ", L" 姓 名 ", L" 删 除 ", L" 授 权 码 ", L" 状 态 "});

    Path = Sign_ConfiguredLibraryPath();
    UpdateData(false);
    // Merge 0 replaces the working copy. Sign_GlobalLibrary is a separate object and stays
    // untouched.
    Library.Load(Path, 0);
    FillList();
    return true;
}

void Dlg_Sign_Lib::ShowState(int row) {
    // Relies on row i showing entry i, which FillList and the delete case keep true.
    Sign_ShowState(m_List, row, ColState, Library.Entries[std::size_t(row)]->Enabled != 0);
}

void Dlg_Sign_Lib::FillList() {
    m_List.deleteAllItems();
    m_List.HoverColumns = {ColView, ColName, ColDelete, ColCode, ColState};
    for (std::size_t i = 0; i < Library.Entries.size(); ++i) {
        const KX_Sign& entry = *Library.Entries[i];
        const int row = m_List.insertItem(int(i), Sign_RowNumber(int(i) + 1, 3));
        m_List.setItemText(row, ColView, L"EYE");
        m_List.setItemText(row, ColName, entry.Name);
        m_List.setItemText(row, ColDelete, L"DEL");
        m_List.setItemText(row, ColCode, Sign_CodeText(entry.Code));
        ShowState(row);
    }
    Ui_AutoSizeListColumns(m_List, this);
}

void Dlg_Sign_Lib::AddSignature() {
    // AddNew runs between BeginEditorCommand and CompleteEditorCommand whatever its result.
    BeginEditorCommand();
    const bool added = Library.AddNew();
    CompleteEditorCommand(true);
    if (!added) return;
    FillList();
    // The appended entry is last, so the last row is the one selected.
    Sign_SelectLastRow(m_List);
}

void Dlg_Sign_Lib::OnImport() {
    std::wstring path;
    if (!File_AskOpenPath(L"请选择签名库文件...", L"kxlib1", path)) return;
    // Merge 1 may ask whether to keep the current entries. Entries whose signer numbers are
    // already held are dropped.
    Library.Load(path, 1);
    FillList();
}

void Dlg_Sign_Lib::OnExport() {
    if (!UpdateData(true)) return;
    std::wstring path;
    if (!File_AskSavePath(L"保存签名库文件为...", L"签名库文件.kxlib1", L"kxlib1", path)) return;
    // Save sorts the working copy by name, so the list is refilled to match the new order even
    // when the write fails.
    Library.Save(path);
    FillList();
}

void Dlg_Sign_Lib::OnPathClick(ui::Point p) {
    // Returns unless the press lies in the link and a file was chosen.
    if (!Sign_AskOtherLibrary(*this, IDC_PATH, p, L"请选择签名库文件...", L"kxlib1", Path)) return;
    UpdateData(false);
    // Loading replaces the working copy, so unsaved edits are dropped.
    Library.Load(Path, 0);
    FillList();
}

void Dlg_Sign_Lib::OnListClick(ui::NotifyHeader* header) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    if (!item) return;
    const int row = item->iItem, column = item->iSubItem;
    // Ignores clicks outside the rows and columns. A click in ColNumber reaches the default case
    // and does nothing.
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
        // The row and the entry are removed at the same index, which keeps row i matched to entry
        // i.
        Sign_DeleteRow(m_List, row, 3);
        Library.Entries.erase(Library.Entries.begin() + row);
        break;
    case ColCode: {
        App_ResourceScope resources;
        Dlg_Psd change;
        change.Sign = &entry;
        if (change.DoModal() != ui::IDOK) break;
        // Dlg_Psd has already written entry.Code, so only the cell text is refreshed.
        m_List.setItemText(row, ColCode, Sign_CodeText(entry.Code));
        Ui_AutoSizeListColumn(m_List, ColCode, this);
        break;
    }
    case ColState:
        // Any nonzero state becomes 0, and 0 becomes 1.
        entry.Enabled = entry.Enabled ? 0 : 1;
        ShowState(row);
        break;
    default:
        break;
    }
}

void Dlg_Sign_Lib::OnListDoubleClick(ui::NotifyHeader* header) {
    if (Sign_WantsNewEntry(header, m_List)) AddSignature();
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
    // The global library is reloaded from the file just written, not copied from the working copy.
    Sign_GlobalLibrary.Load(Path, 0);
    EndDialog(ui::IDOK);
}
