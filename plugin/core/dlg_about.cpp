/*
 * Shows the plug-in's name and version in a modal dialog, with one green brush behind the dialog
 * and all its controls and a skinned close button. OnInitDialog creates the brush and builds the
 * version text before the base call, whose data exchange copies the text into its control. A
 * static initializer places App_RunAboutDialog in the linked services, where the about command
 * finds it.
 */
#include "core/dlg_about.h"

#include "core/app_services.h"
#include "core/config.h"

#include "ui/resources.h"

#include <cstdio>

Dlg_About::Dlg_About(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    // The dialog and every control on the green ground, black text.
    onCtlColor([this](ui::DC& dc, ui::Wnd*, unsigned) -> ui::Brush* {
        // Until OnInitDialog creates the brush, controls keep their default colours.
        if (!m_Background.isValid()) return nullptr;
        dc.setTextColor(ui::rgb(0, 0, 0));
        dc.setBkMode(ui::TRANSPARENT);
        return &m_Background;
    });
}

std::wstring Dlg_About::AboutText(int version) {
    wchar_t buf[64];
    // Splits the number by decimal places: 1020304 gives 102, 3 and 4, printed as V102.03.04.
    std::swprintf(buf, 64, L"V%d.%02d.%02d", version / 10000, version / 100 % 100, version % 100);
    return std::wstring(L"Korvix批打印\n\n") + buf;
}

void Dlg_About::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_ABOUT_TEXT, m_AboutText);
}

bool Dlg_About::OnInitDialog() {
    setIcon(ui::loadIcon(674), false);
    // The close button's normal background uses this same green, so it blends with the dialog.
    m_Background.createSolidBrush(ui::rgb(170, 210, 150));
    m_AboutText = AboutText(App_Version);
    ui::Dialog::OnInitDialog();

    if (m_Close.subclassDlgItem(ui::IDCANCEL, this)) {
        m_Close.SetIcons(711, 710, 32, 32);
        m_Close.SetCursorResource(709);
        m_Close.SetHotTextColor(ui::rgb(255, 0, 0), 1);
        m_Close.SetBkColor(ui::rgb(170, 210, 150), 1);
        m_Close.SetHotBkColor(ui::rgb(110, 170, 80), 1);
    }
    return true;
}

void App_RunAboutDialog(ui::Wnd* parent) {
    Dlg_About dlg(parent);
    dlg.DoModal();
}

namespace {
// The about command (11) runs this dialog once the module carries it.
const bool kLinked = [] {
    // This runs once during the module's static initialization; the bool only gives the lambda a
    // place to run.
    App_LinkedServicesInstance().RunAboutDialog = App_RunAboutDialog;
    return true;
}();
} // namespace
