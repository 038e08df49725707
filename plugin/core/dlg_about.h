// The about dialog: the plug-in's name and version on a light green ground.
#pragma once

#include "core/ui_buttons.h"

#include "ui/dialog.h"
#include "ui/gdi.h"

#include <string>

class Dlg_About : public ui::Dialog {
public:
    static constexpr int IDD = 251;
    static constexpr int IDC_ABOUT_TEXT = 364;

    explicit Dlg_About(ui::Wnd* parent = nullptr);

    Pic_Button m_Close;
    ui::Brush m_Background;
    std::wstring m_AboutText;

    // "Korvix批打印", an empty line and "V%d.%s.%s" of the version date
    // (yyyymmdd), month and day with two digits.
    static std::wstring AboutText(int version);

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
};

// Runs the dialog modally with the parent.
void App_RunAboutDialog(ui::Wnd* parent);
