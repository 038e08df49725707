/*
 * Runs the authorisation command. Sign_CollectForAuthorisation walks the drawing's signatures and
 * groups them by signer number, keeping each signer's least days left. App_CmdSignAuthorise then
 * splits the signers into three lists of Dlg_SignCer: library entries with a code above 0, library
 * entries without one, and names not in the library. Clicking the grant cell of a signer with a
 * code opens Dlg_Cer, which closes only on that entry's code; the signer number then goes into
 * ConfirmedSigners. Once the list closes, only the signatures of confirmed signers are rewritten.
 */
#include "sign/sign_authorise.h"

#include "sign/sign_entity.h"
#include "sign/sign_library.h"
#include "sign/sign_switches.h"

#include "core/app_resources.h"
#include "core/cad_helper.h"
#include "core/scope_guards.h"
#include "core/ui_monitor.h"

#include "cad/db_object.h"
#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/resources.h"
#include "ui/wnd.h"

#include <algorithm>
#include <cstdio>

namespace {

const wchar_t* const kBoxCaption = L"Korvix签名授权";

// The class library's range check of a whole number just exchanged: out of
// range shows its standard message and fails the exchange.
void ddvRange(ui::DataExchange* dx, long long value, long long min, long long max) {
    // Checks only while saving and validating, and does nothing once the exchange has failed, so a
    // bad days value gives one message and the code is not also reported.
    if (dx->failed() || !dx->saveAndValidate() || (value >= min && value <= max)) return;
    wchar_t text[96];
    std::swprintf(text, 96, L"请输入一个介于 %lld 和 %lld 之间的整数。", min, max);
    ui::messageBox(dx->dialog(), text, ui::appName(), ui::MB_OK | ui::MB_ICONEXCLAMATION);
    dx->fail();
}

std::wstring daysText(int days) {
    // Zero or fewer days show as dashes; 7 days shows as " 7" with the day unit, the width of 2
    // padding single digits.
    if (days <= 0) return L"---";
    wchar_t text[32];
    std::swprintf(text, 32, L"%2d 天", days);
    return text;
}

} // namespace

// ---- Dlg_Cer ------------------------------------------------------------------

Dlg_Cer::Dlg_Cer(ui::Wnd* parent) : ui::Dialog(IDD, parent) {}

void Dlg_Cer::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_DAYS, Days);
    ddvRange(dx, Days, 0, 2000);
    ui::ddxText(dx, IDC_CODE, TypedCode);
    ddvRange(dx, TypedCode, 0, 999999);
}

bool Dlg_Cer::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);
    Ui_SkinOkCancel(*this, m_OK, m_Cancel);
    return true;
}

void Dlg_Cer::OnOK() {
    if (!UpdateData(true)) return;
    // A typed 0 never closes the dialog, even when ExpectedCode is 0, so a signer without a code
    // cannot be granted here.
    if (TypedCode != 0 && TypedCode == ExpectedCode) {
        EndDialog(ui::IDOK);
        return;
    }
    ui::messageBox(this, L"输入的授权码有误!", L"签名授权", ui::MB_OK | ui::MB_ICONINFORMATION);
    if (auto* edit = dlgItem<ui::Edit>(IDC_CODE)) {
        edit->setFocus();
        // Selects 10 characters, more than the six digits of any valid code, so the next keystroke
        // replaces the whole typed text.
        edit->setSel(0, 10);
        edit->scrollCaret();
    }
}

// ---- Dlg_SignCer ----------------------------------------------------------------

Dlg_SignCer::Dlg_SignCer(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    // Every click on the list comes here, and OnClickList acts only on the grant column.
    onNotify(ui::NM_CLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnClickList(h); });
}

KX_Sign* Dlg_SignCer::FindEntry(int signerNumber) const {
    // Linear search: when two entries share a signer number, the first one wins.
    for (KX_Sign* entry : SignersToAuthorise)
        if (entry->SignerNumber == signerNumber) return entry;
    return nullptr;
}

bool Dlg_SignCer::WasConfirmed(int signerNumber) const {
    return std::find(ConfirmedSigners.begin(), ConfirmedSigners.end(), signerNumber) !=
           ConfirmedSigners.end();
}

void Dlg_SignCer::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxControl(dx, IDC_LIST, m_List);
}

void Dlg_SignCer::ShowGrant(int row, int days) {
    m_List.setItemText(row, 2, daysText(days));
    // Zero days highlights the state cell so an ungranted signer stands out, and a later grant
    // above 0 removes that highlight.
    if (days <= 0) {
        m_List.setItemText(row, 3, L"未授权");
        m_List.AddHighlight(row, 3);
    } else {
        m_List.setItemText(row, 3, L"已授权");
        m_List.RemoveHighlight(row, 3);
    }
}

bool Dlg_SignCer::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);
    if (m_Close.subclassDlgItem(ui::IDOK, this)) {
        m_Close.SetIcons(711, 710, 32, 32);
        m_Close.SetCursorResource(709);
        m_Close.SetHotTextColor(ui::rgb(255, 0, 0), 0);
    }

    m_List.setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    m_List.Mode = 2;
    m_List.HoverColumns = {3};
    // The width is split into units of one 5.9th: 0.8 for the number, 2 for the name, 2 for the
    // validity and 1 for the grant. A 590-pixel list gives columns of 80, 200, 200 and 100,
    // leaving 10 spare.
    const double u = m_List.getClientRect().width() / 5.9;
    m_List.insertColumn(0, L"序号", ui::LVCFMT_CENTER, int(0.8 * u));
    m_List.insertColumn(1, L"姓 名", ui::LVCFMT_CENTER, int(2 * u));
    m_List.insertColumn(2, L"授权有效期", ui::LVCFMT_CENTER, int(2 * u));
    m_List.insertColumn(3, L"授 权", ui::LVCFMT_CENTER, int(u));

    // Rows are appended, so each row's shown number is its index plus 1.
    auto addRow = [this](const std::wstring& name) {
        const int row = m_List.getItemCount();
        wchar_t number[16];
        std::swprintf(number, 16, L"%2d", row + 1);
        m_List.insertItem(row, number);
        m_List.setItemText(row, 1, name);
        return row;
    };
    // The signers to authorise fill the first rows in their vector's order, which is what lets
    // OnClickList use a row index as an index into SignersToAuthorise.
    for (KX_Sign* entry : SignersToAuthorise) ShowGrant(addRow(entry->Name), entry->GrantedDays);
    for (KX_Sign* entry : SignersWithoutCode) m_List.setItemText(addRow(entry->Name), 2, L"无需授权");
    for (const std::wstring& name : NamesNotInLibrary) {
        const int row = addRow(name);
        m_List.setItemText(row, 2, L"签名库中不存在");
        m_List.AddHighlight(row, 2);
    }
    return true;
}

void Dlg_SignCer::OnClickList(ui::NotifyHeader* header) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    // Only column 3 of the first SignersToAuthorise.size() rows is a grant cell; rows for signers
    // without a code or not in the library are ignored.
    if (!item || item->iSubItem != 3 || item->iItem < 0 || item->iItem >= int(SignersToAuthorise.size()))
        return;
    KX_Sign* entry = SignersToAuthorise[std::size_t(item->iItem)];
    Dlg_Cer cer;
    cer.ExpectedCode = entry->Code;
    {
        App_ResourceScope resources;
        // Cancel returns before anything changes, so Changed, the days and ConfirmedSigners stay
        // as they were.
        if (cer.DoModal() != ui::IDOK) return;
    }
    Changed = 1;
    entry->GrantedDays = int(cer.Days);
    // A signer granted twice is recorded once, and the last days given win, since GrantedDays is
    // overwritten.
    if (!WasConfirmed(entry->SignerNumber)) ConfirmedSigners.push_back(entry->SignerNumber);
    ShowGrant(item->iItem, entry->GrantedDays);
}

void Dlg_SignCer::OnOK() {
    EndDialog(ui::IDOK);
}

// ---- the command ----------------------------------------------------------------

bool Sign_CollectForAuthorisation(std::vector<cad::ObjectId>& ids, std::vector<int>& signers,
                                  std::vector<std::wstring>& names, std::vector<int>& days) {
    // The outputs are cleared so the three signer vectors stay parallel: index i of signers, names
    // and days describes one signer.
    ids.clear();
    signers.clear();
    names.clear();
    days.clear();
    Sign_ForEachSignature([&](cad::ObjectId id, const KX_Sign_Class& sign) {
        sign.CheckAuthorisation();
        ids.push_back(id);
        const int d = sign.DaysLeft();
        // The name kept for a signer is that of its first signature met.
        const auto known = std::find(signers.begin(), signers.end(), sign.SignerNumber);
        if (known == signers.end()) {
            signers.push_back(sign.SignerNumber);
            names.push_back(sign.Name);
            days.push_back(d);
        } else {
            int& least = days[std::size_t(known - signers.begin())];
            // Keeps the smallest days left over a signer's signatures; signatures with 5 and 12
            // days leave 5.
            least = std::min(least, d);
        }
        return true;
    });
    return !ids.empty();
}

void App_CmdSignAuthorise() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);

    std::vector<cad::ObjectId> ids;
    std::vector<int> signers, days;
    std::vector<std::wstring> names;
    if (!Sign_CollectForAuthorisation(ids, signers, names, days)) {
        ui::messageBox(ui::mainWindow(), L"无签名需要授权 !", kBoxCaption, ui::MB_OK);
        return;
    }

    Dlg_SignCer dlg(ui::mainWindow());
    for (std::size_t i = 0; i < signers.size(); ++i) {
        KX_Sign* entry = Sign_GlobalLibrary.FindBySigner(signers[i]);
        // With a code above 0 the entry's GrantedDays is preset to the least days found in the
        // drawing, so the list opens showing that value.
        if (entry && entry->Code > 0) {
            entry->GrantedDays = days[i];
            dlg.SignersToAuthorise.push_back(entry);
        } else if (entry) {
            dlg.SignersWithoutCode.push_back(entry);
        } else {
            dlg.NamesNotInLibrary.push_back(names[i]);
        }
    }
    // Sorting before DoModal builds the rows keeps row indices matching the sorted
    // SignersToAuthorise.
    Sign_ExchangeSortByName(dlg.SignersToAuthorise);
    Sign_ExchangeSortByName(dlg.SignersWithoutCode);
    {
        App_ResourceScope resources;
        dlg.DoModal();
    }
    // Closing without any confirmed grant leaves the drawing and Sign_Generation untouched.
    if (!dlg.Changed) return;

    ++Sign_Generation;
    const int today = Sign_Today();
    bool failed = false;
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<KX_Sign_Class> sign(id, cad::OpenMode::forWrite);
        if (!sign) {
            // An object that is no longer a signature is skipped quietly; any other open failure
            // is remembered for the message after the screen update, and the loop goes on.
            failed = failed || sign.openStatus() != cad::Status::wrongObjectType;
            continue;
        }
        // Only the signers whose grant was confirmed are rewritten.
        const KX_Sign* entry = dlg.FindEntry(sign->SignerNumber);
        // FindEntry searches only SignersToAuthorise, so signatures of signers without a code, or
        // not in the library, are never touched.
        if (!entry || !dlg.WasConfirmed(entry->SignerNumber)) continue;
        sign->recordModified();
        if (entry->GrantedDays > 0) {
            sign->Code = entry->Code;
            sign->StartDate = today;
            // Today counts as the first day, so 30 days from day D end on D + 29.
            sign->EndDate = Sign_AddDays(today, entry->GrantedDays - 1);
        } else {
            sign->Code = sign->StartDate = sign->EndDate = 0;
        }
    }
    Cad_Helper::UpdateScreen();
    if (failed)
        ui::messageBox(ui::mainWindow(), L"有签名在锁定层上，可能会造成授权失败 !", kBoxCaption, ui::MB_OK);
}
