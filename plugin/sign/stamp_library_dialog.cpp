/*
 * Carries the shared pieces and dialogs of the stamp library. The manager Dlg_Stamp_Lib loads a
 * working copy from the configured path, and FillList builds one list row per entry, row i showing
 * entry i. A click on a cell opens a small dialog or editor that changes that entry in place,
 * after which only that row's cell is rewritten. OK stores the options, writes the working copy
 * and reloads Stamp_GlobalLibrary from the written file. Pictures are shown by writing their bytes
 * to one file in the data folder and loading the image from there. A set of picture hashes keeps
 * each too-large notice to once per session.
 */
#include "sign/stamp_library_dialog.h"

#include "sign/sign_library_dialog.h"

#include "core/app_folders.h"
#include "core/app_resources.h"
#include "core/config.h"
#include "core/dlg_str.h"
#include "core/file_helpers.h"
#include "core/txt_helpers.h"
#include "core/ui_monitor.h"
#include "core/ui_options.h"

#include "os/clock.h"
#include "os/picture.h"
#include "ui/common_dialogs.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/wnd.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The picker's range either side of the present moment: 315360000 s.
constexpr int kPickerDays = 3650;
// Both ends are allowed, so 10 and 200 mm pass. Dlg_Stamp and Dlg_StampSize share this range and
// its message.
constexpr double kSmallestWidth = 10.0;
constexpr double kLargestWidth = 200.0;
const wchar_t* const kWidthText = L"印章尺寸有误，应在 10 - 200 mm之间 !";
const wchar_t* const kNameTakenText = L"印章名已存在 !";

const std::array<const wchar_t*, 5> kTypeNames = {L"注册章", L"出图章", L"项目章", L"竣工章", L"不分类"};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
long long daysFromCivil(int y, int m, int d) {
    // Counting the year from March puts the leap day at its end. Traced: 1970-01-01 gives y 1969,
    // era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Subtracting 399 first makes the division round toward minus infinity for negative years, so
    // each era starts on a multiple of 400.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Months from March count 0 up and January and February count 10 and 11. (153 * index + 2) / 5
    // is the number of days before that month in a year that begins in March.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil. Traced: 0 gives era 4, doe 135080, yoe 369, doy 306, mp 10, so the
// day is 1, the month 1 and the year 369 + 1600 + 1 = 1970.
void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // The three subtractions and additions remove the leap days within the era, so 365-day
    // division gives the year inside it.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// The present local moment shifted by whole days.
ui::SystemTime nowShifted(int days) {
    // Shifting by a count of days lets month and year ends carry over, for example today plus
    // 3650. The time of day is copied unchanged.
    const os::LocalTime t = os::localTime();
    ui::SystemTime s;
    civilFromDays(daysFromCivil(t.year, t.month, t.day) + days, s.year, s.month, s.day);
    s.hour = t.hour;
    s.minute = t.minute;
    s.second = t.second;
    return s;
}

bool widthInRange(double width) {
    return width >= kSmallestWidth && width <= kLargestWidth;
}

// Rename of a stamp: the one-line editor in mode 5, refusing a name that
// another stamp of the working copy holds.
class StampNameEditor : public Dlg_Str {
public:
    // Entry is excluded from the name check, so confirming the stamp's own name unchanged is
    // allowed.
    const Stamp_Library* Library = nullptr;
    const KX_Stamp* Entry = nullptr;

    // The check uses the trimmed text. An empty name skips it and is left to Dlg_Str::OnOK.
    void OnOK() override {
        std::wstring name = getDlgItemText(IDC_TEXT);
        Txt_TrimBlanks(name);
        if (Library && !name.empty() && Stamp_NameTaken(*Library, Entry, name)) {
            Sign_RefuseInput(*this, IDC_TEXT, kNameTakenText);
            return;
        }
        Dlg_Str::OnOK();
    }
};

} // namespace

// ---- shared pieces ---------------------------------------------------------------------

std::wstring Stamp_PictureViewPath() {
    // Every picture view overwrites this one file.
    return App_DataFolder + L"\\temp.zip2";
}

std::wstring Stamp_ConfiguredLibraryPath() {
    const std::wstring& path = ::ZUzuz_Config.StampLibraryPath;
    // An empty configured path falls back to the data folder's default file.
    return path.empty() ? App_DataFolder + L"\\Stamp.kxlib2" : path;
}

// Entries are compared by pointer, so the edited entry is skipped. A null self checks every entry.
// Names must match exactly, case included.
bool Stamp_NameTaken(const Stamp_Library& library, const KX_Stamp* self, const std::wstring& name) {
    for (const auto& entry : library.Entries)
        if (entry.get() != self && entry->Name == name) return true;
    return false;
}

std::wstring Stamp_DateText(int date, bool expired) {
    // The date is split without zero padding: 20250212 shows as " 2025.2.12 ".
    wchar_t buf[64];
    std::swprintf(buf, 64, expired ? L" %d.%d.%d (过期) " : L" %d.%d.%d ", date / 10000, date % 10000 / 100,
                  date % 100);
    return buf;
}

std::wstring Stamp_SizeText(double width, double height) {
    // Sizes are rounded to whole millimetres: 62.4 x 28.6 shows as " 62 x 29 ".
    return Txt_Format(L" %.0f x %.0f ", width, height);
}

std::wstring Stamp_TypeText(int type) {
    // A type outside the name table shows as an empty cell.
    if (type < 0 || type >= int(kTypeNames.size())) return L"";
    return L" " + std::wstring(kTypeNames[std::size_t(type)]) + L" ";
}

// Both flags start false on every Open. The range is set before the date, so a date outside the
// range is refused by setTime and m_Shown stays false. The field check accepts day 31 in any month
// and leaves the rest to setTime. A stored 0 never passes the check and shows today.
void Stamp_DatePicker::Open(ui::Dialog& dialog, int date) {
    m_Shown = false;
    m_Picked = false;
    m_Picker.setRange(nowShifted(-kPickerDays), nowShifted(kPickerDays));
    const int year = date / 10000, month = date % 10000 / 100, day = date % 100;
    if (year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        ui::SystemTime t;
        t.year = year;
        t.month = month;
        t.day = day;
        m_Shown = m_Picker.setTime(t);
    }
    // A date the picker cannot show leaves today on it until the user picks.
    if (!m_Shown) m_Picker.setTime(nowShifted(0));
    // Date starts as whatever the picker shows. Result then returns that unless nothing was shown
    // or picked.
    Date = m_Picker.getTime();
    dialog.onNotify(ui::DTN_DATETIMECHANGE, IDC_PICKER,
                    [this](ui::NotifyHeader*, ui::LResult*) { m_Picked = true; });
}

// Example: a stored 19000101 cannot be shown, so the picker shows today. OK without touching the
// picker returns 19000101 unchanged.
int Stamp_DatePicker::Result(int stored) const {
    if (!m_Shown && !m_Picked) return stored;
    return Date.year * 10000 + Date.month * 100 + Date.day;
}

// The image is destroyed first, so any failure below leaves the frame empty. Loading from the file
// ends the method when it succeeds. Only a failed load is examined further.
void Stamp_PictureView::Load(const KX_Stamp* entry, ui::Wnd* dialog, Stamp_ToldPictures& told) {
    m_Image.destroy();
    const std::wstring path = Stamp_PictureViewPath();
    if (!entry || !entry->SavePicture(path) || m_Image.load(path)) return;
    // A picture that states more pixels than any picture may have is not shown, and the user
    // is told why its frame stays empty.
    int w = 0, h = 0;
    // Failures other than a picture declaring too many pixels are not reported.
    if (os::pictureSize(entry->Picture, w, h) != os::PictureResult::tooLarge) return;
    // The picture's hash is the key. A hash already in the set means this session has already told
    // about it.
    if (!told.insert(std::hash<std::string>{}(entry->Picture)).second) return;
    ui::messageBox(dialog, Txt_Format(L"印章图片像素过多（%d x %d），无法显示 !", w, h), L"Korvix",
                   ui::MB_OK | ui::MB_ICONINFORMATION);
}

// The picture is fitted into the frame with a 2-pixel margin on each side, keeping its
// proportions. Example: a 400 x 200 picture in an inner 196 x 96 area has ratio 2, which is not
// above 196/96. It is drawn 192 x 96 at offset (4, 2).
void Stamp_PictureView::Paint(ui::Dialog& dialog) const {
    // The paint context is created before the early returns, so the dialog's paint request is
    // ended even when nothing is drawn.
    ui::PaintDC paint(&dialog);
    ui::Wnd* frame = dialog.getDlgItem(Dlg_Stamp::IDC_PICTURE);
    const int pw = m_Image.getWidth(), ph = m_Image.getHeight();
    if (!frame || pw <= 0 || ph <= 0) return;
    const ui::Rect r = frame->getClientRect();
    const int w = r.right - r.left - 4, h = r.bottom - r.top - 4;
    if (w <= 0 || h <= 0) return;
    const double a = double(pw) / ph;
    int dw, dh;
    if (a > double(w) / h) {
        dw = w;
        dh = int(w / a);
    } else {
        dw = int(h * a);
        dh = h;
    }
    ui::ClientDC dc(frame);
    m_Image.draw(dc, (w - dw) / 2 + 2, (h - dh) / 2 + 2, dw, dh);
}

// Cancelling the file choice returns false with the library unchanged. The new entry stays owned
// here until the dialog is confirmed, so a failed read or a cancel discards it.
bool Stamp_Library::AddNew() {
    std::wstring path;
    if (!File_AskOpenPath(L"请选择印章图片...", L"png", path)) return false;
    App_ResourceScope resources;
    Dlg_Stamp dialog(ui::mainWindow());
    auto entry = std::make_unique<KX_Stamp>();
    if (!entry->LoadPicture(path)) {
        ui::messageBox(ui::mainWindow(), L"印章图片读取有误 !", L"增加印章",
                       ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    dialog.Entry = entry.get();
    // With the library set, Dlg_Stamp refuses names this library already holds.
    dialog.Library = this;
    if (dialog.DoModal() != ui::IDOK) return false;
    Entries.push_back(std::move(entry));
    return true;
}

// ---- Dlg_Stamp -------------------------------------------------------------------------

Dlg_Stamp::Dlg_Stamp(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    onPaint([this] { m_Picture.Paint(*this); });
    Sign_ColorNotes(*this);
}

// The picker is exchanged both as a date value and as the control that Stamp_DatePicker drives.
void Dlg_Stamp::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_NAME, Name);
    ui::ddxText(dx, IDC_CODE, Code);
    ui::ddxDateTime(dx, Stamp_DatePicker::IDC_PICKER, m_Date.Date);
    ui::ddxControl(dx, Stamp_DatePicker::IDC_PICKER, m_Date.m_Picker);
    ui::ddxText(dx, IDC_WIDTH, Width);
    ui::ddxRadio(dx, IDC_TYPE, Type);
}

// The entry's values are copied in before UpdateData(false) so the controls show them. Without an
// entry the member defaults show and the date picker shows today.
bool Dlg_Stamp::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    Sign_OpenDialogFrame(*this, m_OK, m_Cancel, true);
    if (Entry) {
        Name = Entry->Name;
        Code = Entry->Code;
        Width = Entry->Width;
        Type = Entry->Type;
    }
    // Open must run after the base OnInitDialog, because it binds the picker control that already
    // exists by then.
    m_Date.Open(*this, Entry ? Entry->Date : 0);
    UpdateData(false);
    m_Picture.Load(Entry, this, m_ToldPictures);
    return true;
}

// The checks run in order (empty name, taken name, code, width). The first failure keeps the
// dialog open and leaves the entry untouched.
void Dlg_Stamp::OnOK() {
    if (!UpdateData(true)) return;
    Txt_TrimBlanks(Name);
    if (Name.empty()) {
        Sign_RefuseInput(*this, IDC_NAME, L"印章名不能为空 !");
        return;
    }
    if (Library && Stamp_NameTaken(*Library, Entry, Name)) {
        Sign_RefuseInput(*this, IDC_NAME, kNameTakenText);
        return;
    }
    if (!Sign_CodeInRange(Code)) {
        Sign_RefuseInput(*this, IDC_CODE, Sign_CodeRangeText);
        return;
    }
    if (!widthInRange(Width)) {
        Sign_RefuseInput(*this, IDC_WIDTH, kWidthText);
        return;
    }
    if (Entry) {
        Entry->Name = Name;
        Entry->Code = Code;
        Entry->Date = m_Date.Result(Entry->Date);
        Entry->Width = Width;
        Entry->Type = Type;
        const int pw = m_Picture.m_Image.getWidth();
        // The height follows the picture's proportions: a 500 x 250 picture at width 62 gives
        // height 31. With no image loaded, the height is left as it was.
        if (pw > 0) Entry->Height = double(m_Picture.m_Image.getHeight()) / pw * Width;
    }
    EndDialog(ui::IDOK);
}

// ---- Dlg_StampView ---------------------------------------------------------------------

Dlg_StampView::Dlg_StampView(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    onPaint([this] { m_Picture.Paint(*this); });
}

bool Dlg_StampView::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);
    Sign_SkinButton(*this, m_Close, ui::IDOK, 711, 710);
    // Without a session set from the caller, a local set is used. It lives only through this
    // single Load.
    Stamp_ToldPictures own;
    m_Picture.Load(Entry, this, Told ? *Told : own);
    return true;
}

// ---- Dlg_StampSize ---------------------------------------------------------------------

Dlg_StampSize::Dlg_StampSize(ui::Wnd* parent) : ui::Dialog(IDD, parent) {}

void Dlg_StampSize::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_WIDTH, Width);
}

bool Dlg_StampSize::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    Sign_OpenDialogFrame(*this, m_OK, m_Cancel, true);
    if (Entry) Width = Entry->Width;
    UpdateData(false);
    return true;
}

// The height keeps its ratio to the width: 62 x 28 resized to width 124 becomes 124 x 56. The
// positive-width check avoids dividing by zero, and the height is then kept.
void Dlg_StampSize::OnOK() {
    if (!UpdateData(true)) return;
    if (!widthInRange(Width)) {
        Sign_RefuseInput(*this, IDC_WIDTH, kWidthText);
        return;
    }
    if (Entry) {
        if (Entry->Width > 0) Entry->Height = Width * Entry->Height / Entry->Width;
        Entry->Width = Width;
    }
    EndDialog(ui::IDOK);
}

// ---- Dlg_Date --------------------------------------------------------------------------

Dlg_Date::Dlg_Date(ui::Wnd* parent) : ui::Dialog(IDD, parent) {}

void Dlg_Date::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxDateTime(dx, Stamp_DatePicker::IDC_PICKER, m_Date.Date);
    ui::ddxControl(dx, Stamp_DatePicker::IDC_PICKER, m_Date.m_Picker);
}

bool Dlg_Date::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    Sign_OpenDialogFrame(*this, m_OK, m_Cancel, true);
    // A missing entry opens on date 0, which shows today.
    m_Date.Open(*this, Entry ? Entry->Date : 0);
    UpdateData(false);
    return true;
}

void Dlg_Date::OnOK() {
    if (!UpdateData(true)) return;
    // Without an entry the dialog still closes with OK, and nothing is stored.
    if (Entry) Entry->Date = m_Date.Result(Entry->Date);
    EndDialog(ui::IDOK);
}

// ---- Dlg_Stamp_Lib ---------------------------------------------------------------------

Dlg_Stamp_Lib::Dlg_Stamp_Lib(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    Sign_MapManagerMessages(*this, m_BoldFont, [this] { AddStamp(); });
}

void Dlg_Stamp_Lib::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxControl(dx, IDC_LIST, m_List);
    ui::ddxText(dx, IDC_PATH, Path);
    ui::ddxCheck(dx, IDC_TILT, RandomTilt);
    ui::ddxCheck(dx, IDC_BEHIND, StampsBehind);
}

// The tooltip only sees the dialog's mouse messages when they are relayed to it here, and only
// once it has been created.
bool Dlg_Stamp_Lib::PreTranslateMessage(ui::Msg* msg) {
    if (m_ToolTip) m_ToolTip.relayEvent(msg);
    return ui::Dialog::PreTranslateMessage(msg);
}

bool Dlg_Stamp_Lib::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The manager keeps the position of its template.
    Sign_OpenDialogFrame(*this, m_OK, m_Cancel, false);
    Sign_OpenManager(*this, {m_Export, m_Import, m_New, m_BoldFont, m_ToolTip, m_List},
                     L"双击空白处录入新印章",
                     {L" 序号 ", L" 预  览 ", L"  印  章  名  ", L" 删  除 ", L"  授  权  码  ",
                      L" 印 章 有 效 期 ", L" 印 章 尺 寸 (mm) ", L"  类  型  ", L"  状  态  "});
    Path = Stamp_ConfiguredLibraryPath();
    RandomTilt = ::ZUzuz_Config.RandomStampTilt;
    StampsBehind = ::ZUzuz_Config.StampsBehind;
    // The path is shown first. Load with merge 0 then replaces the whole working copy.
    UpdateData(false);
    Library.Load(Path, 0);
    const os::LocalTime t = os::localTime();
    // Today uses the same yyyymmdd form as entry dates, so plain integer comparison orders them.
    Today = t.year * 10000 + t.month * 100 + t.day;
    FillList();
    return true;
}

// Example: with Today 20250212, a date of 20250211 is below it and is marked expired.
void Dlg_Stamp_Lib::ShowDate(int row) {
    const int date = Library.Entries[std::size_t(row)]->Date;
    const bool expired = date < Today;
    m_List.setItemText(row, ColDate, Stamp_DateText(date, expired));
    if (expired)
        m_List.AddHighlight(row, ColDate);
    else
        m_List.RemoveHighlight(row, ColDate);
}

void Dlg_Stamp_Lib::ShowState(int row) {
    Sign_ShowState(m_List, row, ColState, Library.Entries[std::size_t(row)]->Enabled != 0);
}

// Every row is rebuilt, which keeps row index equal to entry index after loads, sorts and appends.
void Dlg_Stamp_Lib::FillList() {
    m_List.deleteAllItems();
    m_List.HoverColumns = {ColView, ColName, ColDelete, ColCode, ColDate, ColSize, ColType, ColState};
    for (std::size_t i = 0; i < Library.Entries.size(); ++i) {
        const KX_Stamp& entry = *Library.Entries[i];
        const int row = m_List.insertItem(int(i), Sign_RowNumber(int(i) + 1, 2));
        m_List.setItemText(row, ColView, L"EYE");
        m_List.setItemText(row, ColName, entry.Name);
        m_List.setItemText(row, ColDelete, L"DEL");
        m_List.setItemText(row, ColCode, Sign_CodeText(entry.Code));
        ShowDate(row);
        m_List.setItemText(row, ColSize, Stamp_SizeText(entry.Width, entry.Height));
        m_List.setItemText(row, ColType, Stamp_TypeText(entry.Type));
        ShowState(row);
    }
    Ui_AutoSizeListColumns(m_List, this);
}

void Dlg_Stamp_Lib::AddStamp() {
    if (!Library.AddNew()) return;
    FillList();
    Sign_SelectLastRow(m_List);
}

// The list is refilled whatever Load did, because a No to keeping entries can empty the library
// even when the file fails.
void Dlg_Stamp_Lib::OnImport() {
    std::wstring path;
    if (!File_AskOpenPath(L"请选择印章库文件...", L"kxlib2", path)) return;
    Library.Load(path, 1);
    FillList();
}

// Save sorts the entries by name, so the list is refilled to match the new order.
void Dlg_Stamp_Lib::OnExport() {
    if (!UpdateData(true)) return;
    std::wstring path;
    if (!File_AskSavePath(L"保存印章库文件为...", L"印章库文件.kxlib2", L"kxlib2", path)) return;
    Library.Save(path);
    FillList();
}

// Loading another file replaces the working copy, and edits that were not saved are dropped.
void Dlg_Stamp_Lib::OnPathClick(ui::Point p) {
    if (!Sign_AskOtherLibrary(*this, IDC_PATH, p, L"请选择印章库文件...", L"kxlib2", Path)) return;
    UpdateData(false);
    Library.Load(Path, 0);
    FillList();
}

// Only the edited row's name cell and column width are refreshed, and only on OK.
void Dlg_Stamp_Lib::Rename(int row) {
    KX_Stamp& entry = *Library.Entries[std::size_t(row)];
    App_ResourceScope resources;
    StampNameEditor editor;
    editor.Mode = 5;
    editor.Text = entry.Name;
    editor.Library = &Library;
    editor.Entry = &entry;
    if (editor.DoModal() != ui::IDOK) return;
    entry.Name = editor.Text;
    m_List.setItemText(row, ColName, entry.Name);
    Ui_AutoSizeListColumn(m_List, ColName, this);
}

// A choice outside the type table leaves the entry's type as it was.
void Dlg_Stamp_Lib::ChooseType(int row) {
    KX_Stamp& entry = *Library.Entries[std::size_t(row)];
    App_ResourceScope resources;
    Dlg_Options chooser;
    chooser.Title = L"印章类型";
    chooser.ExtraColumns = 0;
    chooser.Width = 120;
    chooser.Items.assign(kTypeNames.begin(), kTypeNames.end());
    chooser.HotKeys = L"";
    chooser.Chosen = entry.Type;
    if (chooser.DoModal() != ui::IDOK || chooser.Chosen < 0 || chooser.Chosen >= int(kTypeNames.size()))
        return;
    entry.Type = chooser.Chosen;
    m_List.setItemText(row, ColType, Stamp_TypeText(entry.Type));
}

// Rows beyond the entries and columns past ColState are ignored. ColNumber reaches the default
// case and does nothing.
void Dlg_Stamp_Lib::OnListClick(ui::NotifyHeader* header) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    if (!item) return;
    const int row = item->iItem, column = item->iSubItem;
    if (row < 0 || row >= int(Library.Entries.size()) || column < 0 || column > ColState) return;
    KX_Stamp& entry = *Library.Entries[std::size_t(row)];
    switch (column) {
    case ColView: {
        App_ResourceScope resources;
        Dlg_StampView view;
        view.Entry = &entry;
        view.Told = &m_ToldPictures;
        view.DoModal();
        break;
    }
    case ColName:
        Rename(row);
        break;
    case ColDelete:
        // The list row goes before the entry is erased, so rows and entries keep the same indices.
        Sign_DeleteRow(m_List, row, 2);
        Library.Entries.erase(Library.Entries.begin() + row);
        break;
    case ColCode: {
        App_ResourceScope resources;
        Dlg_Psd change;
        change.Stamp = &entry;
        if (change.DoModal() != ui::IDOK) break;
        m_List.setItemText(row, ColCode, Sign_CodeText(entry.Code));
        Ui_AutoSizeListColumn(m_List, ColCode, this);
        break;
    }
    case ColDate: {
        App_ResourceScope resources;
        Dlg_Date change;
        change.Entry = &entry;
        if (change.DoModal() != ui::IDOK) break;
        ShowDate(row);
        Ui_AutoSizeListColumn(m_List, ColDate, this);
        break;
    }
    case ColSize: {
        App_ResourceScope resources;
        Dlg_StampSize change;
        change.Entry = &entry;
        if (change.DoModal() != ui::IDOK) break;
        m_List.setItemText(row, ColSize, Stamp_SizeText(entry.Width, entry.Height));
        break;
    }
    case ColType:
        ChooseType(row);
        break;
    case ColState:
        // Any non-zero value counts as on and becomes 0. A 0 becomes 1.
        entry.Enabled = entry.Enabled ? 0 : 1;
        ShowState(row);
        break;
    default:
        break;
    }
}

void Dlg_Stamp_Lib::OnListDoubleClick(ui::NotifyHeader* header) {
    if (Sign_WantsNewEntry(header, m_List)) AddStamp();
}

// The configuration is saved before the library write, so path and options stay stored even when
// that write fails.
void Dlg_Stamp_Lib::OnOK() {
    if (!UpdateData(true)) return;
    ::ZUzuz_Config.StampLibraryPath = Path;
    ::ZUzuz_Config.RandomStampTilt = RandomTilt;
    ::ZUzuz_Config.StampsBehind = StampsBehind;
    ::ZUzuz_Config.Save(true);
    // A library that could not be written keeps the dialog open with the
    // working copy: reloading the file would drop what was just confirmed.
    if (!Library.Save(Path)) {
        FillList();
        return;
    }
    // The global library is reloaded from the file just written rather than copied from the
    // working copy.
    Stamp_GlobalLibrary.Load(Path, 0);
    EndDialog(ui::IDOK);
}
