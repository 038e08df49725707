/*
 * Runs the installer's one dialog, which reads and fills Setup_GlobalState.
 * CWizardApp::InitInstance scans the registry before the dialog opens, so OnInitDialog can disable
 * each release whose scan found no host folder. Each release check box, Browse and Install route
 * through UpdateInstallButton, which enables Install only while some release is ticked. OnInstall
 * warns once about a running host, makes the install folder and calls RunInstall. RunInstall
 * copies the package, registers the releases and copies the fonts while moving the progress bar.
 * On success ShowFinishedLayout swaps the controls and shortens the window.
 */
#include "setup_dialog.h"

#include "setup_steps.h"

#include "core/path_dialog.h"

#include "os/codepage.h"
#include "os/environment.h"
#include "os/file_system.h"
#include "ui/resources.h"

#include <cstdio>

namespace {

// Background colour of the brush made in OnInitDialog, which OnCtlColor returns for every control
// it paints.
const ui::Color kGround = ui::rgb(170, 210, 150);

} // namespace

bool Setup_CheckRunningHost = true;

// The ids do not follow the years from 2010 to 2012 (1027, 1026, 1028); from 2013 on they run one
// per year, so 2013 gives 1029 and 2025 gives 1041.
int Dlg_Setup::ReleaseCheckId(int year) {
    switch (year) {
    case 2007:
        return 1018;
    case 2008:
        return 1019;
    case 2009:
        return 1020;
    case 2010:
        return 1027;
    case 2011:
        return 1026;
    case 2012:
        return 1028;
    default:
        return 1029 + (year - 2013);
    }
}

// Splits the yyyymmdd number: 20240426 / 10000 = 2024, 20240426 % 10000 / 100 = 4 and 20240426 %
// 100 = 26, giving " V2024.4.26 (64". Only the fixed texts go through Setup_Text; the digits are
// plain ASCII.
std::string Dlg_Setup::VersionText(int version, int bits) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " V%d.%d.%d (%d", version / 10000, version % 10000 / 100,
                  version % 100, bits);
    return Setup_Text("Korvix批打印软件") + numbers + Setup_Text("位版本)");
}

Dlg_Setup::Dlg_Setup(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    // Every release starts ticked; OnInitDialog unticks those with no host folder.
    for (int& flag : m_Release) flag = 1;
    onCtlColor([this](ui::DC& dc, ui::Wnd* ctl, unsigned) { return OnCtlColor(dc, ctl); });
    // All release check boxes share one handler, because any toggle only changes whether Install
    // is enabled.
    for (int year = Setup_FirstRelease; year <= Setup_LastRelease; ++year)
        onCommand(ReleaseCheckId(year), [this] { OnReleaseCheck(); });
    onCommand(IDC_BROWSE, [this] { OnBrowse(); });
    onCommand(IDC_INSTALL, [this] { OnInstall(); });
}

// The members hold code-page text and the controls hold wide text, so each field is converted both
// ways. The members are overwritten only on a save that did not fail.
void Dlg_Setup::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    for (int year = Setup_FirstRelease; year <= Setup_LastRelease; ++year) {
        ui::ddxControl(dx, ReleaseCheckId(year), m_Check[year - Setup_FirstRelease]);
        ui::ddxCheck(dx, ReleaseCheckId(year), m_Release[year - Setup_FirstRelease]);
    }
    std::wstring version = Setup_Wide(m_VersionText);
    ui::ddxText(dx, IDC_VERSION, version);
    ui::ddxControl(dx, IDC_PROGRESS, m_Progress);
    std::wstring folder = Setup_Wide(m_Folder);
    ui::ddxText(dx, IDC_FOLDER, folder);
    if (dx->saveAndValidate() && !dx->failed()) {
        m_VersionText = Setup_Ansi(version);
        m_Folder = Setup_Ansi(folder);
    }
}

// The version text is set before UpdateData(false) so that it reaches its label. An unticked,
// disabled release cannot be registered or receive fonts.
bool Dlg_Setup::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_Brush.createSolidBrush(kGround);
    m_VersionText = VersionText(Setup_Version, Setup_BitWidth);
    setIcon(ui::loadIcon(1), false);
    for (int i = 0; i < Setup_ReleaseCount; ++i) {
        if (!Setup_GlobalState.CadFolders[i].empty()) continue;
        m_Check[i].enableWindow(false);
        m_Release[i] = 0;
    }
    UpdateData(false);
    UpdateInstallButton();
    return true;
}

// Text is black and drawn transparently over the brush on every control except the folder box,
// which keeps its own background mode. The bold version font is made the first time its label is
// painted and is reused after that. Null is returned until the brush exists.
ui::Brush* Dlg_Setup::OnCtlColor(ui::DC& dc, ui::Wnd* ctl) {
    const int id = ctl ? ctl->getDlgCtrlID() : 0;
    dc.setTextColor(ui::rgb(0, 0, 0));
    if (id != IDC_FOLDER) dc.setBkMode(ui::TRANSPARENT);
    if (id == IDC_VERSION) {
        if (!m_VersionFont.isValid()) {
            ui::LogFont lf;
            lf.height = 12;
            lf.weight = 600;
            lf.faceName = L"宋体";
            m_VersionFont.createFontIndirect(lf);
        }
        dc.selectObject(&m_VersionFont);
        dc.setTextColor(ui::rgb(10, 70, 40));
    }
    return m_Brush.isValid() ? &m_Brush : nullptr;
}

void Dlg_Setup::OnOK() {
    ui::Dialog::OnOK();
}

void Dlg_Setup::OnCancel() {
    ui::Dialog::OnCancel();
}

void Dlg_Setup::OnReleaseCheck() {
    UpdateInstallButton();
}

// Reads the controls first, so that the check just clicked counts.
void Dlg_Setup::UpdateInstallButton() {
    UpdateData(true);
    bool any = false;
    for (int flag : m_Release) any = any || flag != 0;
    if (ui::Wnd* install = getDlgItem(IDC_INSTALL)) install->enableWindow(any);
}

// Reads the typed folder first so that the picker opens there. A result of 1 means a folder was
// chosen, and it is written back into the edit box.
void Dlg_Setup::OnBrowse() {
    UpdateData(true);
    const std::wstring prompt = Setup_Wide(Setup_Text("请选择安装目录："));
    const std::wstring initial = Setup_Wide(m_Folder);
    CPathDialog picker(prompt.c_str(), prompt.c_str(), initial.c_str(), nullptr);
    if (picker.DoModal() == 1) {
        m_Folder = Setup_Ansi(picker.GetPathName());
        UpdateData(false);
    }
    UpdateInstallButton();
}

// The first click that finds a host process only warns and clears the flag. Later clicks install
// without checking again.
void Dlg_Setup::OnInstall() {
    if (Setup_CheckRunningHost && Setup_IsCadRunning()) {
        ui::messageBox(this, Setup_Wide(Setup_Text("请关闭AutoCAD后再进行安装 !")),
                       Setup_Wide(Setup_Text(Setup_Caption)), ui::MB_OK);
        Setup_CheckRunningHost = false;
        return;
    }
    UpdateData(true);
    // Without a trailing backslash the appended "\\Korvix批打印软件" adds exactly one separator:
    // "D:\\Tools\\" gives "D:\\Tools\\Korvix批打印软件".
    if (!m_Folder.empty() && m_Folder.back() == '\\') m_Folder.pop_back();
    // The folders this click makes; an installation that fails takes them away again when
    // nothing went into them, so that no empty install folder is left behind.
    std::vector<std::string> made;
    // Only a folder that was absent (kind 0) and then created is recorded, so a failed run never
    // deletes a folder that existed before.
    auto makeFolder = [&made](const std::string& folder) {
        if (Setup_PathKind(folder) == 0 && os::createFolder(Setup_Wide(folder)) == os::Status::ok)
            made.push_back(folder);
    };
    makeFolder(m_Folder);
    m_Folder += Setup_Text("\\Korvix批打印软件");
    makeFolder(m_Folder);
    if (!RunInstall()) {
        // Goes in reverse, so the inner folder goes before its parent.
        for (auto it = made.rbegin(); it != made.rend(); ++it) os::deleteFolder(Setup_Wide(*it));
        return;
    }
    ShowFinishedLayout();
    UpdateData(false);
}

// Hides the folder controls and shows a bar that runs from 0 to 50. The copy steps the bar once
// per package entry, and the final setPos fills it whatever count was reached. A failed copy
// closes the dialog through OnCancel.
bool Dlg_Setup::RunInstall() {
    for (int id : {IDC_FOLDER_LABEL, IDC_FOLDER, IDC_BROWSE})
        if (ui::Wnd* w = getDlgItem(id)) w->showWindow(ui::SW_HIDE);
    m_Progress.showWindow(ui::SW_SHOW);
    m_Progress.setRange(0, 50);
    m_Progress.setStep(1);
    m_Progress.setPos(0);

    Setup_CopyJob job;
    job.InstallFolder = m_Folder;
    if (!job.InstallFolder.empty() && job.InstallFolder.back() == '\\') job.InstallFolder.pop_back();
    job.Progress = &m_Progress;
    if (!Setup_CopyDataFiles(job)) {
        OnCancel();
        return false;
    }
    m_Progress.stepIt();
    // Stored before registering and copying fonts, because both of those read the install folder
    // from the state.
    Setup_GlobalState.InstallFolder = job.InstallFolder;
    Setup_RegisterReleases(Setup_GlobalState, m_Release);
    m_Progress.stepIt();
    Setup_CopyFonts(Setup_GlobalState, m_Release);
    m_Progress.stepIt();
    m_Progress.setPos(50);
    return true;
}

// The window shrinks by the gap between the two buttons' bottom edges, taken in the same
// coordinates. With Cancel's bottom at 300 and OK's at 260, the window loses 40 pixels.
void Dlg_Setup::ShowFinishedLayout() {
    for (int id : {IDC_FINISHED_TEXT, IDC_MENU_PICTURE, ui::IDOK})
        if (ui::Wnd* w = getDlgItem(id)) w->showWindow(ui::SW_SHOW);
    for (int id : {IDC_COMPONENTS_LABEL, IDC_PROGRESS, IDC_INSTALL, ui::IDCANCEL})
        if (ui::Wnd* w = getDlgItem(id)) w->showWindow(ui::SW_HIDE);
    for (ui::Button& check : m_Check) check.showWindow(ui::SW_HIDE);
    // The window loses at the bottom what lies between the bottom edges of
    // the cancel button and of button 1.
    ui::Wnd* cancel = getDlgItem(ui::IDCANCEL);
    ui::Wnd* done = getDlgItem(ui::IDOK);
    if (!cancel || !done) return;
    ui::Rect cancelRect = cancel->getWindowRect();
    ui::Rect doneRect = done->getWindowRect();
    screenToClient(cancelRect);
    screenToClient(doneRect);
    ui::Rect window = getWindowRect();
    window.bottom -= cancelRect.bottom - doneRect.bottom;
    moveWindow(window);
}

// Scanning first fills CadFolders and ProductKeys, which OnInitDialog and the install steps need.
// The dialog's result is ignored.
bool CWizardApp::InitInstance() {
    Setup_ScanRegistry(Setup_GlobalState);
    Dlg_Setup dlg(nullptr);
    dlg.DoModal();
    return false;
}

// First tries the "res" folder beside the program's Windows path. Then, in builds that define
// SETUP_RES_DIR, it tries that folder with a fresh module. The module is registered and made
// current only after one load succeeds.
bool Setup_AttachResources() {
    auto module = std::make_shared<ui::ResourceModule>();
    std::wstring self;
    bool loaded = false;
    if (os::programPath(self) == os::Status::ok) {
        const std::size_t slash = self.find_last_of(L'\\');
        if (slash != std::wstring::npos) loaded = module->loadWindowsFolder(self.substr(0, slash) + L"\\res");
    }
#ifdef SETUP_RES_DIR
    if (!loaded) {
        module = std::make_shared<ui::ResourceModule>();
        loaded = module->loadFolder(SETUP_RES_DIR);
    }
#endif
    if (!loaded) return false;
    ui::addResourceModule(module);
    ui::setResourceModule(module);
    return true;
}
