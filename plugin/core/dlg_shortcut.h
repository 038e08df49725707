// The quick-command dialog: the user gives the numbered commands short
// aliases of their own. Clicking an alias cell lays an edit box over it; OK
// stores the aliases in ZUzuz_Config, rebuilds the host menu, saves the
// configuration file and registers the command group again, so that the
// aliases answer at once.
#pragma once

#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"

#include "ui/controls.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

class Dlg_ShortCut : public ui::Dialog {
public:
    static constexpr int IDD = 253;
    static constexpr int IDC_LIST = 1164;
    static constexpr int IDC_EDIT = 202;
    static constexpr int IDC_CLEAR = 224;

    explicit Dlg_ShortCut(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    Pic_Button m_Clear;
    std::vector<int> RowCommands;         // command number of each row; 0 for the blank rows
    std::vector<std::wstring> RowAliases; // alias of each row
    ui::Edit m_Edit;
    ListCtrl_RodozAzad m_List;
    std::wstring m_EditText;
    ui::ToolTipCtrl m_ToolTip;
    int m_RowCount = 0;
    int m_EditingRow = 0;

    // An alias that cannot be registered: empty when every alias can be,
    // else the first alias used twice (without regard to case) or equal to
    // a command name, a host command or a system variable.
    std::wstring FindRefusedAlias() const;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool PreTranslateMessage(ui::Msg* msg) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnClickList(ui::NotifyHeader* header);
    void OnKillFocusEdit();
    void OnClear();
};

// Runs the dialog modally with the parent.
void App_RunShortcutDialog(ui::Wnd* parent);
