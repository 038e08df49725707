// The one-line text dialog: the user edits one line of text whose caption the
// caller picks by a mode number. An empty text is refused (except for
// attribute values), and names that become file names lose the characters a
// file name cannot hold (a device name gets its harmless form).
#pragma once

#include "core/ui_buttons.h"

#include "ui/dialog.h"

#include <string>

class Dlg_Str : public ui::Dialog {
public:
    static constexpr int IDD = 809;
    static constexpr int IDC_TEXT = 202;

    explicit Dlg_Str(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    // 1 drawing number, 2 revision, 3 date, 4 signature name, 5 stamp name,
    // 6 existing frame-template name, 7 new frame-template name, 8 attribute
    // value (may be empty); any other value keeps the template's caption.
    int Mode = 1;
    // Modes 2 and 3: 1 = the edit applies to every row of the caller's list.
    int Unify = 0;
    // In: the text shown. Out, after IDOK: the edited text, trimmed.
    std::wstring Text;

    // The caption of the mode; empty for a mode without its own caption.
    static std::wstring CaptionOf(int mode, int unify);

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
};
