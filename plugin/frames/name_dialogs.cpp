/*
 * Runs the numbering and plot-order dialogs and the renumbering of drawing numbers.
 * Name_OrderPicker hooks the mouse and paint messages of the dialog it is built with and keeps
 * Order in 1-9. Name_NumberingDialog reads prefix, start, suffix and digits through DoDataExchange
 * and rebuilds the example from the ExampleLine each subclass supplies. The dialogs copy PlotOrder
 * into the picker on init and back on OK. Name_RenumberDrawings fills Dlg_TuHao from the first
 * row, then writes each row's new number through the caller's writer.
 */
#include "frames/name_dialogs.h"

#include "frames/plot_drawing2.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "core/ui_monitor.h"

#include "ui/controls.h"
#include "ui/resources.h"
#include "ui/screen.h"

#include <array>

namespace {

constexpr ui::Color kExampleColor = ui::rgb(0, 0, 200);
constexpr wchar_t kPlaceholderName[] = L"xxxxxxx"; // stands for the composed name

void enable(ui::Wnd& dialog, int id, bool on) {
    if (ui::Wnd* w = dialog.getDlgItem(id)) w->enableWindow(on);
}

} // namespace

// ---- the order picker ----

Name_OrderPicker::Name_OrderPicker(ui::Dialog& dialog) : dialog_(dialog) {
    dialog_.onMouseMove([this](unsigned, ui::Point p) {
        OnMouseMove(p);
        dialog_.Default();
    });
    dialog_.onLButtonDown([this](unsigned, ui::Point p) {
        OnLButtonDown(p);
        dialog_.Default();
    });
    dialog_.onLButtonUp([this](unsigned, ui::Point p) {
        OnLButtonUp(p);
        dialog_.Default();
    });
    // The template shows a placeholder picture until the first paint.
    dialog_.onPaint([this] {
        { ui::PaintDC dc(&dialog_); }
        // Only the first paint calls Show; after it the picture changes only through Show calls
        // from the mouse handlers and the dialogs.
        if (firstPaint_) {
            firstPaint_ = false;
            Show();
        }
    });
}

int Name_OrderPicker::BitmapOf(int order, bool greyed) {
    // Greyed order 2 gives 724 and order 9 gives 731; plain order 1 gives 747, order 8 gives 754
    // and order 9 wraps to 746.
    if (greyed) return order <= 1 ? 696 : 722 + order; // 696, then 724-731
    return order >= 9 ? 746 : 746 + order;             // 747-754, then 746
}

void Name_OrderPicker::Show() {
    if (Order < 1) Order = 1;
    if (Order > 9) Order = 9;
    Ui_ShowBitmapStretched(dialog_, IDC_PICTURE, BitmapOf(Order, Greyed), stretched_);
}

ui::Rect Name_OrderPicker::PictureRect() const {
    ui::Rect r;
    if (ui::Wnd* picture = dialog_.getDlgItem(IDC_PICTURE)) {
        r = picture->getWindowRect();
        dialog_.screenToClient(r);
    }
    return r;
}

void Name_OrderPicker::ShowZoneCursor(const ui::Rect& r, ui::Point p) const {
    const int middle = (r.left + r.right) / 2;
    if (r.left + 4 < p.x && p.x <= middle)
        ui::setCursor(ui::loadCursor(CursorLeft));
    else if (middle < p.x && p.x < r.right - 4)
        ui::setCursor(ui::loadCursor(CursorRight));
}

void Name_OrderPicker::OnLButtonDown(ui::Point p) {
    const ui::Rect r = PictureRect();
    // Greyed pictures ignore clicks, and the band from top + 12 to bottom - 4 keeps clicks off the
    // order strip at the top.
    if (Greyed || !(r.top + 12 < p.y && p.y < r.bottom - 4)) return;
    const int middle = (r.left + r.right) / 2;
    ShowZoneCursor(r, p);
    if (r.left + 4 < p.x && p.x <= middle) {
        // Stepping wraps around: left of the middle from 1 goes to 9, right of it from 9 goes to
        // 1.
        Order = Order <= 1 ? 9 : Order - 1;
        Show();
    } else if (middle < p.x && p.x < r.right - 4) {
        Order = Order >= 9 ? 1 : Order + 1;
        Show();
    }
}

void Name_OrderPicker::OnMouseMove(ui::Point p) {
    const ui::Rect r = PictureRect();
    if (r.top + 12 < p.y && p.y < r.bottom - 4) ShowZoneCursor(r, p);
    // The strip along the top edge: one segment for each order.
    const int span = r.right - r.left - 8;
    // The strip is the band from the picture's top to top + 10; an empty or too narrow picture has
    // no strip.
    if (Greyed || span <= 0 || !(r.top <= p.y && p.y <= r.top + 10)) return;
    // The width less 8 is split into nine segments; for a picture 188 wide at left 0, span is 180,
    // so x 5-24 gives 1, 25 gives 2, 184 gives 9 and 185 gives 10, which the range test drops.
    const int order = static_cast<int>((p.x - (r.left + 4)) * 9.0 / span + 0.99);
    if (order >= 1 && order <= 9 && order != Order) {
        Order = order;
        Show();
    }
}

void Name_OrderPicker::OnLButtonUp(ui::Point p) {
    const ui::Rect r = PictureRect();
    if (r.top + 4 < p.y && p.y < r.bottom - 12) ShowZoneCursor(r, p);
}

// ---- the numbering dialogs ----

Name_NumberingDialog::Name_NumberingDialog(int templateId, ui::Wnd* parent) : ui::Dialog(templateId, parent) {
    // Only the example control gets the blue text colour; returning no brush leaves the background
    // as it was.
    onCtlColor([](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        if (ctl && ctl->getDlgCtrlID() == IDC_EXAMPLE) dc.setTextColor(kExampleColor);
        return nullptr;
    });
    onControl(ui::CBN_SELCHANGE, IDC_DIGITS, [this] {
        if (initialised_) RefreshExample();
    });
    onControl(ui::EN_CHANGE, IDC_PREFIX, [this] {
        // The example is rebuilt only when the prefix differs from the one it was last built from.
        if (initialised_ && getDlgItemText(IDC_PREFIX) != shownPrefix_) RefreshExample();
    });
    onControl(ui::EN_CHANGE, IDC_SUFFIX, [this] {
        if (initialised_ && getDlgItemText(IDC_SUFFIX) != shownSuffix_) RefreshExample();
    });
    // A start number is taken once it is a number that changed: an empty
    // edit or a lone minus sign is a number still being typed.
    onControl(ui::EN_CHANGE, IDC_START, [this] {
        const std::wstring text = getDlgItemText(IDC_START);
        if (!initialised_ || text.empty() || text == L"-") return;
        bool translated = false;
        const int number = getDlgItemInt(IDC_START, &translated, true);
        // A start number equal to the stored one leaves the example as it is.
        if (translated && number == StartNumber) return;
        RefreshExample();
    });
}

std::wstring Name_NumberingDialog::BuildExample() const {
    // Offsets of the lines from the start; -1 is the line of dots.
    static constexpr std::array<int, 6> kOffsets = {0, 1, 2, -1, 10, 11};
    std::wstring text = L"示   例";
    int line = 0;
    for (int offset : kOffsets) {
        text += L"\n\n";
        text += offset < 0 ? std::wstring(L"..........")
                           : ExampleLine(static_cast<long long>(StartNumber) + offset, line++);
    }
    // When cleaning, the whole text, heading and dots included, passes through File_CleanFileName.
    if (CleansExample()) File_CleanFileName(text, false);
    return text;
}

void Name_NumberingDialog::RefreshExample() {
    if (!UpdateData(true)) return;
    // The texts just read become the ones the change handlers compare against.
    shownPrefix_ = Prefix;
    shownSuffix_ = Suffix;
    Example = BuildExample();
    setDlgItemText(IDC_EXAMPLE, Example);
}

void Name_NumberingDialog::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_PREFIX, Prefix);
    ui::ddxText(dx, IDC_START, StartNumber);
    ui::ddxText(dx, IDC_SUFFIX, Suffix);
    ui::ddxCBIndex(dx, IDC_DIGITS, DigitsIndex);
}

bool Name_NumberingDialog::OnInitDialog() {
    // These are set before the base init so the comparisons start from the values the dialog opens
    // with.
    shownPrefix_ = Prefix;
    shownSuffix_ = Suffix;
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_SkinOkCancel(*this, m_OK, m_Cancel);
    Example = BuildExample();
    setDlgItemText(IDC_EXAMPLE, Example);
    return true;
}

void Name_NumberingDialog::StorePrefixOfDrawing() {
    if (App_EqualNoCase(Prefix, Cad_Helper::GetDrawingTitle())) Prefix = L"???";
}

// ---- Dlg_Name_Rule ----

Dlg_Name_Rule::Dlg_Name_Rule(ui::Wnd* parent) : Name_NumberingDialog(IDD, parent), Picker(*this) {
    Prefix = L"File";
}

bool Dlg_Name_Rule::OnInitDialog() {
    // "???" stands for the drawing's own name, which the edit shows.
    if (App_EqualNoCase(Prefix, L"???")) Prefix = Cad_Helper::GetDrawingTitle();
    Name_NumberingDialog::OnInitDialog();
    Ui_CenterOnCursor(*this);
    // Set after the base init; Show clamps an order outside 1-9.
    Picker.Order = PlotOrder;
    Picker.Show();
    return true;
}

std::wstring Dlg_Name_Rule::ExampleLine(long long n, int line) const {
    // A paper in the prefix or suffix: A1 on the first two lines, A2 after.
    const bool a1 = line < 2;
    auto withPaper = [a1](std::wstring s) {
        // The longer key goes first: replacing 纸张 first would turn 纸张尺寸 into A1尺寸, and the longer
        // key would never match.
        Txt_ReplaceAll(s, L"纸张尺寸", a1 ? L"A1(841x594)" : L"A2(594x420)");
        Txt_ReplaceAll(s, L"纸张", a1 ? L"A1" : L"A2");
        return s;
    };
    // The number is padded to DigitsIndex + 1 digits, so index 1 asks for two.
    return withPaper(Prefix) + Txt_PadNumber(n, DigitsIndex + 1) + withPaper(Suffix);
}

void Dlg_Name_Rule::OnOK() {
    if (!UpdateData(true)) return;
    StorePrefixOfDrawing();
    PlotOrder = Picker.Order;
    EndDialog(ui::IDOK);
}

// ---- Dlg_No_Set ----

Dlg_No_Set::Dlg_No_Set(ui::Wnd* parent) : Name_NumberingDialog(IDD, parent), Picker(*this) {
    Suffix = L"_";
    onCommand(IDC_INSERT_NUMBER, [this] {
        // The flag is stored before the refresh so ExampleLine already sees the new state.
        InsertNumber = isDlgButtonChecked(IDC_INSERT_NUMBER);
        RefreshExample();
        ApplyStates();
    });
    auto choose = [this] {
        UpdateData(true);
        // The position button decides alone: checked gives 1, otherwise 0, whatever UpdateData
        // read.
        OrderChoice = isDlgButtonChecked(IDC_BY_POSITION) ? 1 : 0;
        ApplyStates();
    };
    onCommand(IDC_BY_PRIORITY, choose);
    onCommand(IDC_BY_POSITION, choose);
}

void Dlg_No_Set::DoDataExchange(ui::DataExchange* dx) {
    Name_NumberingDialog::DoDataExchange(dx);
    ui::ddxCheck(dx, IDC_INSERT_NUMBER, InsertNumber);
    // The radio group starts at the priority button: index 0 is by priority, 1 by position.
    ui::ddxRadio(dx, IDC_BY_PRIORITY, OrderChoice);
}

bool Dlg_No_Set::OnInitDialog() {
    Name_NumberingDialog::OnInitDialog();
    Picker.Order = PlotOrder;
    ApplyStates();
    return true;
}

std::wstring Dlg_No_Set::ExampleLine(long long n, int) const {
    // Without a number every example line is the prefix and the placeholder alone.
    if (!InsertNumber) return Prefix + kPlaceholderName;
    return Prefix + Txt_PadNumber(n, DigitsIndex + 1) + Suffix + kPlaceholderName;
}

void Dlg_No_Set::ApplyStates() {
    // The numbering controls are enabled only while a number is inserted.
    for (int id : {IDC_START, IDC_SUFFIX, IDC_DIGITS, 230, 901, 902}) enable(*this, id, InsertNumber != 0);
    // Ordering by priority greys the picture and so disables picking an order.
    Picker.Greyed = OrderChoice == 0;
    Picker.Show();
}

void Dlg_No_Set::OnOK() {
    if (!UpdateData(true)) return;
    StorePrefixOfDrawing();
    PlotOrder = Picker.Order;
    EndDialog(ui::IDOK);
}

// ---- Dlg_TuHao ----

Dlg_TuHao::Dlg_TuHao(ui::Wnd* parent) : Name_NumberingDialog(IDD, parent) {
    Prefix = L"结施-";
}

std::wstring Dlg_TuHao::ExampleLine(long long n, int) const {
    return Prefix + Txt_PadNumber(n, DigitsIndex + 1) + Suffix;
}

std::wstring Dlg_TuHao::NumberOf(std::size_t i) const {
    return ExampleLine(static_cast<long long>(StartNumber) + static_cast<long long>(i), 0);
}

void Dlg_TuHao::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(ui::IDOK);
}

// ---- Dlg_SortType ----

Dlg_SortType::Dlg_SortType(ui::Wnd* parent) : ui::Dialog(IDD, parent), Picker(*this) {}

bool Dlg_SortType::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setWindowText(L"选择打印顺序");
    setIcon(ui::loadIcon(674), false);
    Ui_SkinOkCancel(*this, m_OK, m_Cancel);
    Ui_CenterOnCursor(*this);
    Picker.Order = PlotOrder;
    Picker.Show();
    return true;
}

void Dlg_SortType::OnOK() {
    if (!UpdateData(true)) return;
    PlotOrder = Picker.Order;
    EndDialog(ui::IDOK);
}

// ---- renumbering drawing numbers ----

bool Name_RenumberDrawings(ui::Wnd* parent, const std::vector<Plot_Drawing2*>& rows,
                           const Name_FieldWriter& write) {
    // No dialog opens when there are no rows or the first row is null.
    if (rows.empty() || rows.front() == nullptr) return false;
    Dlg_TuHao dialog(parent);
    std::wstring head;
    const int number = Txt_SplitTrailingNumber(rows.front()->FieldText[0], head);
    // A number of 0 or -1 (no trailing digits) leaves the dialog's default prefix and start.
    if (number > 0) {
        dialog.Prefix = head;
        dialog.StartNumber = number;
    }
    if (dialog.DoModal() != ui::IDOK) return false;
    // Numbers follow the row index, so a null row still uses up its number.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Plot_Drawing2* record = rows[i];
        const std::wstring text = dialog.NumberOf(i);
        // Field 1 of the writer is FieldText[0]; rows that are null, already hold the text, have
        // no writer or fail to write keep their old text.
        if (record == nullptr || text == record->FieldText[0] || !write || !write(*record, 1, text)) continue;
        record->FieldText[0] = text;
        // Only a naming rule with the letter A recomposes the file name.
        if (record->Definition && record->Definition->NamingRule.find(L'A') != std::wstring::npos)
            record->ComposeFileName();
    }
    return true;
}
