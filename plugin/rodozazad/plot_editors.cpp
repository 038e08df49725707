/*
 * Small modal editors for a plot scale, a default scale with a size-filter percentage, a filter
 * percentage alone and one file name, all on one shared base. The base skins OK and Cancel and
 * places the dialog when it opens. Each editor binds its members to its edits through
 * DoDataExchange. Its OnOK re-reads them, checks them and either ends with IDOK or leaves the
 * dialog open through Plot_RefuseEdit.
 */
#include "rodozazad/plot_editors.h"

#include "core/txt_helpers.h"
#include "core/ui_monitor.h"

#include "ui/common_dialogs.h"
#include "ui/resources.h"

namespace {

// Characters selected in a refused edit.
constexpr int kScaleSelection = 20;
constexpr int kNameSelection = 20;
// The lastChar passed to Plot_RefuseEdit for the name and percentage edits.
constexpr int kPercentSelection = 10;

// Both ends are allowed: 0 and 30 pass, 30.5 and -0.1 are refused.
bool PercentInRange(double percent) {
    return percent >= 0.0 && percent <= 30.0;
}

} // namespace

void Plot_InitModalFrame(ui::Dialog& dialog, Pic_Button& ok, Pic_Button& cancel) {
    dialog.setIcon(ui::loadIcon(674), false);
    // Placement comes before skinning the buttons; the icon is set as the small icon only.
    Ui_CenterOnCursor(dialog);
    Ui_SkinOkCancel(dialog, ok, cancel);
}

bool Plot_EditorDialog::OnInitDialog() {
    // The class library's opening runs first, so the controls exist before they are skinned.
    ui::Dialog::OnInitDialog();
    Plot_InitModalFrame(*this, m_OK, m_Cancel);
    return true;
}

void Plot_RefuseEdit(ui::Dialog& dialog, const std::wstring& message, int editId, int lastChar) {
    ui::messageBox(&dialog, message, L"Korvix", ui::MB_OK | ui::MB_ICONINFORMATION);
    if (auto* edit = dialog.dlgItem<ui::Edit>(editId)) {
        edit->setFocus();
        edit->setSel(0, lastChar);
        edit->scrollCaret();
    }
}

// ---- Dlg_Sc_Set -------------------------------------------------------------------------

Dlg_Sc_Set::Dlg_Sc_Set(ui::Wnd* parent) : Plot_EditorDialog(IDD, parent) {}

void Dlg_Sc_Set::DoDataExchange(ui::DataExchange* dx) {
    Plot_EditorDialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_SCALE, Scale);
}

bool Dlg_Sc_Set::OnInitDialog() {
    Plot_EditorDialog::OnInitDialog();
    if (AllRows == 1) setWindowText(L"统一修改打印比例");
    // The value is rounded before UpdateData(false), so the edit shows the rounded value.
    Txt_RoundForDisplay(Scale);
    UpdateData(false);
    return true;
}

void Dlg_Sc_Set::OnOK() {
    if (!UpdateData(true)) return;
    // Zero is refused as well as negatives: 0 fails, 0.01 passes.
    if (Scale <= 0.0) {
        Plot_RefuseEdit(*this, Plot_MsgScaleAboveZero, IDC_SCALE, kScaleSelection);
        return;
    }
    EndDialog(ui::IDOK);
}

// ---- Dlg_Sc_SetW ------------------------------------------------------------------------

Dlg_Sc_SetW::Dlg_Sc_SetW(ui::Wnd* parent) : Plot_EditorDialog(IDD, parent) {
    onCommand(IDC_AUTO_SCALE, [this] { OnAutoScaleClick(); });
}

void Dlg_Sc_SetW::DoDataExchange(ui::DataExchange* dx) {
    Plot_EditorDialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_SCALE, DefaultScale);
    ui::ddxCheck(dx, IDC_AUTO_SCALE, AutoScale);
    ui::ddxText(dx, IDC_PERCENT, FilterPercent);
}

bool Dlg_Sc_SetW::OnInitDialog() {
    Plot_EditorDialog::OnInitDialog();
    Txt_RoundForDisplay(DefaultScale);
    UpdateData(false);
    // The edit starts enabled only when AutoScale is 0, as read at opening.
    if (ui::Wnd* scale = getDlgItem(IDC_SCALE)) scale->enableWindow(AutoScale == 0);
    return true;
}

void Dlg_Sc_SetW::OnAutoScaleClick() {
    // Reads every bound field, not only the check, before the scale edit is enabled or disabled.
    if (!UpdateData(true)) return;
    if (ui::Wnd* scale = getDlgItem(IDC_SCALE)) scale->enableWindow(AutoScale == 0);
}

void Dlg_Sc_SetW::OnOK() {
    if (!UpdateData(true)) return;
    // With automatic scale set, a zero or negative default scale is accepted; the percentage below
    // is checked in either case.
    if (AutoScale == 0 && DefaultScale <= 0.0) {
        Plot_RefuseEdit(*this, Plot_MsgScaleAboveZero, IDC_SCALE, kScaleSelection);
        return;
    }
    if (!PercentInRange(FilterPercent)) {
        Plot_RefuseEdit(*this, Plot_MsgFilterRange, IDC_PERCENT, kPercentSelection);
        return;
    }
    EndDialog(ui::IDOK);
}

// ---- Dlg_Filter -------------------------------------------------------------------------

Dlg_Filter::Dlg_Filter(ui::Wnd* parent) : Plot_EditorDialog(IDD, parent) {}

void Dlg_Filter::DoDataExchange(ui::DataExchange* dx) {
    Plot_EditorDialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_PERCENT, FilterPercent);
}

void Dlg_Filter::OnOK() {
    if (!UpdateData(true)) return;
    if (!PercentInRange(FilterPercent)) {
        Plot_RefuseEdit(*this, Plot_MsgFilterRange, IDC_PERCENT, kPercentSelection);
        return;
    }
    EndDialog(ui::IDOK);
}

// ---- Dlg_FileName -----------------------------------------------------------------------

Dlg_FileName::Dlg_FileName(ui::Wnd* parent) : Plot_EditorDialog(IDD, parent) {}

void Dlg_FileName::DoDataExchange(ui::DataExchange* dx) {
    Plot_EditorDialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_NAME, FileName);
}

void Dlg_FileName::OnOK() {
    if (!UpdateData(true)) return;
    // Blanks on both sides are removed, so a name of only blanks becomes empty and is refused.
    Txt_TrimLeft(FileName);
    Txt_TrimRight(FileName);
    // Shows the trimmed name in the edit, also when it is then refused.
    UpdateData(false);
    if (FileName.empty()) {
        Plot_RefuseEdit(*this, Plot_MsgNameEmpty, IDC_NAME, kNameSelection);
        return;
    }
    EndDialog(ui::IDOK);
}
