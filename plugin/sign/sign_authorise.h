// The authorisation command (command 8): collects the signatures of the
// current drawing by signer, lists the signers in Dlg_SignCer, lets the user
// grant a signer a number of days in Dlg_Cer (with the signer's code), and
// when the list closes rewrites the signatures of the signers so granted:
// the library's code and a period from today, or no authorisation for 0 days.
// Signers whose grant was not confirmed keep their signatures as they were.
#pragma once

#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"

#include "cad/object_id.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

class KX_Sign;

// Code and days of one signer's grant.
class Dlg_Cer : public ui::Dialog {
public:
    static constexpr int IDD = 701;
    static constexpr int IDC_CODE = 264;
    static constexpr int IDC_DAYS = 265;

    explicit Dlg_Cer(ui::Wnd* parent = nullptr);

    int ExpectedCode = 0; // set by the caller
    int TypedCode = 0;    // 0..999999
    unsigned Days = 30;   // 0..2000
    Pic_Button m_OK;
    Pic_Button m_Cancel;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    // Closes only when the typed code is not 0 and equals the expected code.
    void OnOK() override;
};

// The signers of the drawing's signatures.
class Dlg_SignCer : public ui::Dialog {
public:
    static constexpr int IDD = 817;
    static constexpr int IDC_LIST = 1164;

    explicit Dlg_SignCer(ui::Wnd* parent = nullptr);

    std::vector<KX_Sign*> SignersToAuthorise; // library entries with a code; not owned
    std::vector<KX_Sign*> SignersWithoutCode; // not owned
    std::vector<std::wstring> NamesNotInLibrary;
    int Changed = 0;                   // 1 once a Dlg_Cer was confirmed
    std::vector<int> ConfirmedSigners; // signer numbers whose Dlg_Cer was confirmed
    ListCtrl_RodozAzad m_List;
    Pic_Button m_Close;

    // The first signer to authorise with the number, or null.
    KX_Sign* FindEntry(int signerNumber) const;
    // Whether the signer's grant was confirmed.
    bool WasConfirmed(int signerNumber) const;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnClickList(ui::NotifyHeader* header);
    void OnOK() override;

private:
    void ShowGrant(int row, int days);
};

// The signatures of the current drawing: every id, and per signer (in the
// order first met) its number, the name of its first signature and its least
// days left. True when any signature was found.
bool Sign_CollectForAuthorisation(std::vector<cad::ObjectId>& ids, std::vector<int>& signers,
                                  std::vector<std::wstring>& names, std::vector<int>& days);

// The handler of command 8.
void App_CmdSignAuthorise();
