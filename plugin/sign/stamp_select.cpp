/*
 * Picks, for each slot, one enabled library stamp at plot time and checks its code. FillFrom sorts
 * the library's enabled entries into per-slot lists, and OnInitDialog reads those lists, so
 * FillFrom has to run before the dialog opens. OnInitDialog restores the ticks and last names from
 * the current plot setting, and hides a slot lacking stamps or a frame anchor. Ticks, choices and
 * typed codes rerun RefreshRows, which enables controls and sets the mark. OK refuses a wrong code
 * and then writes names and ticks back to the plot setting.
 */
#include "sign/stamp_select.h"

#include "sign/sign_library_dialog.h"

#include "core/config.h"

#include "ui/common_dialogs.h"
#include "ui/messages.h"

#include <array>

namespace {

// Indexed by slot, in the same order as stamp types 0 to 3.
const std::array<const wchar_t*, 4> kSlotNames = {L"注册章", L"出图章", L"项目章", L"竣工章"};

// Why a slot cannot be ticked: no frame has its anchor, the library has no
// stamp for it, or both.
std::wstring unavailableText(int slot, bool noStamps, bool noAnchor) {
    const std::wstring name = kSlotNames[std::size_t(slot)];
    if (noStamps && noAnchor) return L"印章库内无" + name + L"，所选图框也未录入" + name + L"位置";
    if (noStamps) return L"印章库内无" + name;
    return L"所选图框未录入" + name + L"位置";
}

// A control that is not found is skipped.
void showItem(ui::Wnd& dialog, int id, bool show) {
    if (ui::Wnd* w = dialog.getDlgItem(id)) w->showWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
}

void enableItem(ui::Wnd& dialog, int id, bool enable) {
    if (ui::Wnd* w = dialog.getDlgItem(id)) w->enableWindow(enable);
}

} // namespace

// Each handler captures its slot by value, so each one acts on its own row.
Dlg_Stamp_Select::Dlg_Stamp_Select(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    for (int slot = 0; slot < Slots; ++slot) {
        onControl(ui::CBN_SELCHANGE, IDC_COMBO + slot, [this] { RefreshRows(); });
        onControl(ui::EN_CHANGE, IDC_CODE + slot, [this, slot] { OnCodeChange(slot); });
        onCommand(IDC_CHECK + slot, [this] {
            UpdateData(true);
            RefreshRows();
        });
    }
    // Only the marks of ticked slots are coloured: red when the code is wrong, green otherwise.
    // Returning null leaves the default background.
    onCtlColor([this](ui::DC& dc, ui::Wnd* ctl, unsigned) -> ui::Brush* {
        if (!ctl) return nullptr;
        for (int slot = 0; slot < Slots; ++slot)
            if (ctl->getDlgCtrlID() == MarkId(slot) && SlotOn[slot])
                dc.setTextColor(CodeWrong(slot) ? ui::rgb(255, 0, 0) : ui::rgb(31, 127, 0));
        return nullptr;
    });
}

// Disabled entries are skipped. A type equal to Slots is offered in every slot, and other types
// are dropped.
void Dlg_Stamp_Select::FillFrom(const Stamp_Library& library) {
    for (auto& list : Stamps) list.clear();
    for (const auto& entry : library.Entries) {
        if (!entry->Enabled) continue;
        if (entry->Type >= 0 && entry->Type < Slots)
            Stamps[entry->Type].push_back(entry.get());
        else if (entry->Type == Slots)
            for (auto& list : Stamps) list.push_back(entry.get());
    }
}

// The flag lets OnCodeChange ignore change notices caused by this exchange writing the code edits.
void Dlg_Stamp_Select::DoDataExchange(ui::DataExchange* dx) {
    m_Exchanging = true;
    ui::Dialog::DoDataExchange(dx);
    for (int slot = 0; slot < Slots; ++slot) {
        ui::ddxCheck(dx, IDC_CHECK + slot, SlotOn[slot]);
        ui::ddxControl(dx, IDC_COMBO + slot, m_Combo[slot]);
        ui::ddxCBIndex(dx, IDC_COMBO + slot, Selected[slot]);
        ui::ddxText(dx, IDC_CODE + slot, TypedCode[slot]);
    }
    m_Exchanging = false;
}

bool Dlg_Stamp_Select::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    Sign_OpenDialogFrame(*this, m_OK, m_Cancel, true);
    Dwg_PlotSetting* settings = App_CurPlotSetting;
    for (int slot = 0; slot < Slots; ++slot) {
        if (settings) SlotOn[slot] = settings->StampSlotOn[slot];
        // A slot is offered only when it has stamps and the frame has its anchor. Otherwise it is
        // unticked and its controls are replaced by the reason.
        const bool noStamps = Stamps[slot].empty(), noAnchor = AnchorUse[slot] == 0;
        m_Offered[slot] = !noStamps && !noAnchor;
        if (!m_Offered[slot]) {
            SlotOn[slot] = 0;
            enableItem(*this, IDC_CHECK + slot, false);
            setDlgItemText(IDC_MESSAGE + slot, unavailableText(slot, noStamps, noAnchor));
            showItem(*this, IDC_MESSAGE + slot, true);
            for (int id : {IDC_COMBO + slot, IDC_CODE + slot, LabelId(slot), MarkId(slot)})
                showItem(*this, id, false);
        }
        m_Combo[slot].resetContent();
        Selected[slot] = 0;
        // When several stamps match the saved name, the last match is selected. A slot without
        // stamps gets -1.
        int last = -1;
        for (std::size_t i = 0; i < Stamps[slot].size(); ++i) {
            m_Combo[slot].addString(Stamps[slot][i]->Name);
            if (settings && Stamps[slot][i]->Name == settings->StampSlotName[slot]) last = int(i);
        }
        if (last >= 0) Selected[slot] = last;
        if (Stamps[slot].empty()) Selected[slot] = -1;
    }
    UpdateData(false);
    RefreshRows();
    return true;
}

// An index of -1 or out of range gives null.
KX_Stamp* Dlg_Stamp_Select::Chosen(int slot) const {
    const int i = Selected[slot];
    if (i < 0 || i >= int(Stamps[slot].size())) return nullptr;
    return Stamps[slot][std::size_t(i)];
}

bool Dlg_Stamp_Select::CodeWrong(int slot) const {
    const KX_Stamp* s = Chosen(slot);
    // A stamp with code 0 never counts as wrong.
    return s && s->Code > 0 && TypedCode[slot] != s->Code;
}

// An unticked slot has its four controls disabled. A ticked one enables the code controls only
// when the chosen stamp has a code.
void Dlg_Stamp_Select::RefreshRows() {
    UpdateData(true);
    for (int slot = 0; slot < Slots; ++slot) {
        const bool on = SlotOn[slot] != 0;
        for (int id : {IDC_COMBO + slot, IDC_CODE + slot, LabelId(slot), MarkId(slot)})
            enableItem(*this, id, on);
        if (!on) continue;
        const KX_Stamp* s = Chosen(slot);
        const bool needsCode = s && s->Code > 0;
        setDlgItemText(MarkId(slot), CodeWrong(slot) ? L"X" : L"√");
        for (int id : {IDC_CODE + slot, LabelId(slot), MarkId(slot)}) enableItem(*this, id, needsCode);
        if (ui::Wnd* mark = getDlgItem(MarkId(slot))) mark->invalidate();
    }
}

void Dlg_Stamp_Select::OnCodeChange(int slot) {
    // An empty code edit skips the exchange, so clearing the field does not trigger a refresh.
    if (m_Exchanging || getDlgItemText(IDC_CODE + slot).empty()) return;
    const int before = TypedCode[slot];
    UpdateData(true);
    if (TypedCode[slot] != before) RefreshRows();
}

// A ticked slot with no chosen stamp is unticked rather than refused. The ticks are written back
// only after every slot has passed its code check.
void Dlg_Stamp_Select::OnOK() {
    if (!UpdateData(true)) return;
    Dwg_PlotSetting* settings = App_CurPlotSetting;
    for (int slot = 0; slot < Slots; ++slot) {
        const KX_Stamp* s = SlotOn[slot] ? Chosen(slot) : nullptr;
        if (!s) {
            SlotOn[slot] = 0;
            continue;
        }
        if (s->Code > 0 && TypedCode[slot] != s->Code) {
            Sign_RefuseInput(*this, IDC_CODE + slot,
                             std::wstring(kSlotNames[std::size_t(slot)]) + L"的授权码有误 !");
            return;
        }
        if (settings) settings->StampSlotName[slot] = s->Name;
    }
    if (settings)
        for (int slot = 0; slot < Slots; ++slot) settings->StampSlotOn[slot] = SlotOn[slot];
    EndDialog(ui::IDOK);
}
