// The installer's dialog (template 141): the releases found, the install
// folder and the installation with its progress; and the application object
// that scans the registry and runs the dialog.
#pragma once

#include "setup_state.h"

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/gdi.h"

#include <string>

// The program's version (yyyymmdd) and bit width.
inline constexpr int Setup_Version = 20240426;
inline constexpr int Setup_BitWidth = 64;

// While set, the install button first checks that the host is not running;
// the first warning clears it for the rest of the program.
extern bool Setup_CheckRunningHost;

class Dlg_Setup : public ui::Dialog {
public:
    static constexpr int IDD = 141;
    static constexpr int IDC_FOLDER = 1000;
    static constexpr int IDC_VERSION = 1013;
    static constexpr int IDC_PROGRESS = 1014;
    static constexpr int IDC_BROWSE = 1015;
    static constexpr int IDC_COMPONENTS_LABEL = 1016;
    static constexpr int IDC_FOLDER_LABEL = 1017;
    static constexpr int IDC_MENU_PICTURE = 1021;
    static constexpr int IDC_INSTALL = 1022;
    static constexpr int IDC_FINISHED_TEXT = 1023;

    // The check box of a release (2007 ... 2025).
    static int ReleaseCheckId(int year);
    // "Korvix批打印软件 V2024.4.26 (64位版本)" for the version and width.
    static std::string VersionText(int version, int bits);

    explicit Dlg_Setup(ui::Wnd* parent = nullptr);

    int m_Release[Setup_ReleaseCount];
    std::string m_VersionText;
    std::string m_Folder = "C:\\Korvix";
    ui::Brush m_Brush;
    ui::Font m_VersionFont;
    ui::Button m_Check[Setup_ReleaseCount];
    ui::ProgressCtrl m_Progress;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnReleaseCheck();
    void OnBrowse();
    void OnInstall();
    bool RunInstall();
    void UpdateInstallButton();

private:
    ui::Brush* OnCtlColor(ui::DC& dc, ui::Wnd* ctl);
    void ShowFinishedLayout();
};

class CWizardApp {
public:
    // Scans the registry and runs the dialog; false, so that the program ends
    // when the dialog closes.
    bool InitInstance();
};

// Makes the program's resources (dialog template, pictures) current: the
// "res" folder beside the program, else the one the build knows.
bool Setup_AttachResources();
