// The handlers of the numbered commands of the core. Each prepares the host
// as its command needs (CMDECHO, the temporary layer, the coordinate context,
// the PDF and background-plot variables, the hidden layers, the default
// plot-style tables, the layout's plot device), in that order, and then runs
// the dialog or the frame search of the feature.
#include "core/app_resources.h"
#include "core/app_folders.h"
#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/scope_guards.h"
#include "core/ui_monitor.h"
#include "core/ui_options.h"

#include "paper/plotcfg_ctb.h"
#include "sign/sign_switches.h"

#include "cad/commands.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/sysvars.h"
#include "os/shell.h"
#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/wnd.h"

#include <cstdio>

// Each pointer owns its dialog; destroyDialog clears the pointer and then destroys the window and
// deletes the object.
App_BatchDialog1* App_DlgZUzuz1 = nullptr;
App_BatchDialog2* App_DlgZUzuz2 = nullptr;
App_BatchDialog3* App_DlgZUzuz3 = nullptr;
// Set by runBatchDialog to the current document each time a dialog is built, and cleared by
// App_DestroyBatchDialogs.
cad::Document* App_BatchDocument = nullptr;
// It keeps its value across calls, so the chooser of command 7 opens on the previous choice. It
// indexes the enabled list, not the whole library, so it can point at another signature once
// entries are enabled or disabled.
int App_LastSignIndex = 0;

namespace {

// The preparation steps of a handler after its prologue.
enum Prep : unsigned {
    // Each step is one bit, so a handler ORs the steps it needs. prepare runs the set steps in the
    // fixed order of these values, whatever order the caller writes them in.
    PrepCoords = 1,       // coordinate context with alignment
    PrepPdfShx = 2,       // PDFSHX 0, EPDFSHX 0
    PrepBackground = 4,   // BACKGROUNDPLOT 0, "AutomaticPlotLog" "0"
    PrepHiddenLayers = 8, // remember the frozen and off layers
    PrepStyles = 16,      // default plot-style tables
    PrepDevice = 32,      // the layout's plot device
};

// A coordinate or device step whose linked service is not installed is skipped without notice,
// while the variable steps go straight to the host. Example: PrepCoords | PrepStyles (17) calls
// UcsPrepare(true) and then PlotCfg_EnsureDefaultCtbFiles.
void prepare(unsigned steps) {
    const App_Links& l = App_LinkedServices;
    if ((steps & PrepCoords) && l.UcsPrepare) l.UcsPrepare(true);
    if (steps & PrepPdfShx) {
        cad::setVar(L"PDFSHX", 0);
        cad::setVar(L"EPDFSHX", 0);
    }
    if (steps & PrepBackground) {
        cad::setVar(L"BACKGROUNDPLOT", 0);
        cad::setEnv(L"AutomaticPlotLog", L"0");
    }
    if (steps & PrepHiddenLayers) App_CadHelper.RememberHiddenLayers();
    if (steps & PrepStyles) PlotCfg_EnsureDefaultCtbFiles();
    if ((steps & PrepDevice) && l.SaveLayoutDevice) l.SaveLayoutDevice();
}

// When a main window exists it takes the focus, so the drawing gets keyboard input again after a
// dialog is created or before a selection starts.
void focusDrawing() {
    if (ui::Wnd* main = ui::mainWindow()) main->setFocus();
}

// The slot is cleared before the window is destroyed, so code reached during destroyWindow that
// reads the slot finds it empty rather than a half-destroyed dialog. A null slot is left alone.
template <class D> void destroyDialog(D*& dlg) {
    if (!dlg) return;
    D* gone = dlg;
    dlg = nullptr;
    gone->destroyWindow();
    delete gone;
}

// "-plotstamp" on or off as the configuration says, then Enter.
void sendPlotStamp() {
    // Called only after frames are found or the old dialog is accepted, so a cancelled or empty
    // search leaves the plot-stamp setting untouched.
    cad::command({cad::CommandArg::str(L"-plotstamp"),
                  cad::CommandArg::str(ZUzuz_Config.PlotStamp ? L"O" : L"OFF"), cad::CommandArg::enter()});
}

// Builds the batch dialog of a command in its pointer (destroying the one
// that was there), loads its settings and runs its frame search; shows it
// when frames were found. kind: 1 command 2, 2 command 4, 3 command 5.
template <class D> void runBatchDialog(D*& slot, std::unique_ptr<D> (Plot_Services::*make)(), int kind) {
    // The previous dialog of this command goes first, so a repeated command rebuilds it from the
    // drawing that is current now.
    destroyDialog(slot);
    std::unique_ptr<D> made = (App_PlotServices->*make)();
    // A provider that builds nothing leaves this slot null and the other two dialogs in place.
    if (!made) return;
    slot = made.release();
    D* dlg = slot;
    App_BatchDocument = cad::docManager().curDocument();
    {
        App_ResourceScope resources;
        dlg->CreateModeless(ui::mainWindow());
    }
    // The dialog's own copy of the settings is read from the working drawing and becomes the
    // settings in use, so the plot code works on it rather than on App_SharedPlotSetting.
    Dwg_PlotSetting& settings = dlg->PlotSetting();
    settings.LoadFromDrawing();
    App_CurPlotSetting = &settings;
    // App_BatchDialog2 and any type derived from it fill the second frame list; the other dialogs
    // fill the first.
    if constexpr (std::is_base_of_v<App_BatchDialog2, D>)
        App_PlotList2 = dlg->FrameList();
    else
        App_PlotList1 = dlg->FrameList();
    // Destroys the dialogs of the other two commands. kind must match the slot, or the dialog just
    // built would be destroyed here.
    if (kind != 1) destroyDialog(App_DlgZUzuz1);
    if (kind != 2) destroyDialog(App_DlgZUzuz2);
    if (kind != 3) destroyDialog(App_DlgZUzuz3);

    focusDrawing();
    // With no frames found, a visible dialog is cancelled. A hidden one stays in its slot until
    // the next batch command or App_DestroyBatchDialogs removes it.
    if (!dlg->FindFrames()) {
        if (dlg->isWindowVisible()) dlg->OnCancel();
        return;
    }
    sendPlotStamp();
    // Each dialog type shows its own set of options; any type other than the first two takes the
    // last branch.
    if constexpr (std::is_same_v<D, App_BatchDialog1>) {
        dlg->FilterBySize();
        dlg->CheckDefaultScaleAll();
        dlg->ShowChecks(ZUzuz_Config.MergePdf, ZUzuz_Config.SplitAsBlock, settings.PrintSignatures);
    } else if constexpr (std::is_same_v<D, App_BatchDialog2>) {
        dlg->ShowChecks(ZUzuz_Config.MergePdf, ZUzuz_Config.SplitAsBlock, settings.PrintSignatures,
                        settings.PrintStamps);
        // When the dialog reports no stamp anchor, stamp printing is switched off in the settings
        // and its check is shown cleared, whatever the stored value was.
        bool any = dlg->AnyStampAnchor();
        dlg->SetStampAnchorUse(any);
        if (!any) {
            settings.PrintStamps = 0;
            dlg->ShowChecks(ZUzuz_Config.MergePdf, ZUzuz_Config.SplitAsBlock, settings.PrintSignatures, 0);
        }
    } else {
        dlg->FilterBySize();
        dlg->ShowDeviceValues(settings.PlotDevice, settings.PrintSignatures, settings.PlotToFile,
                              settings.AutoRotate);
    }
    dlg->PrepareFound();

    // The rectangle is clamped to a monitor before the first show, so the dialog appears already
    // inside the monitor instead of moving after it is visible.
    ui::Rect rect = dlg->getWindowRect();
    Ui_ClampRectToMonitor(rect);
    dlg->moveWindow(rect);
    dlg->showWindow(ui::SW_SHOW);
}

// A batch command: the prologue, the temporary layer armed, the preparation
// (the coordinate context, the background plot, the hidden layers and the
// plot-style tables always, and the extra steps), then its dialog.
template <class D>
void runBatchCommand(D*& slot, std::unique_ptr<D> (Plot_Services::*make)(), int kind, unsigned extraSteps) {
    // Locals are destroyed in reverse order, so on return the temporary-layer guard runs first,
    // then CMDECHO is restored.
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    App_EraseTempLayer temp;
    prepare(PrepCoords | PrepBackground | PrepHiddenLayers | PrepStyles | extraSteps);
    // Without a plot provider, the preparation has still run but no dialog is built.
    if (App_PlotServices) runBatchDialog(slot, make, kind);
}

// Columns of a signature chooser: one more for every 25 entries, at most 8.
int signChooserExtraColumns(int entries) {
    // Example: 60 entries give 60 / 25 = 2 extra columns and 170 give 6. From 175 entries on the
    // result stays 7, so the chooser has at most 8 columns.
    return entries >= 175 ? 7 : entries / 25;
}

} // namespace

// Empty slots are skipped, and the document link is cleared even when no dialog existed.
void App_DestroyBatchDialogs() {
    destroyDialog(App_DlgZUzuz1);
    destroyDialog(App_DlgZUzuz2);
    destroyDialog(App_DlgZUzuz3);
    App_BatchDocument = nullptr;
}

// Unlike the batch commands, it sets PDFSHX and EPDFSHX off and opens no dialog.
// App_SinglePlotByObjects picks which of the provider's two selection commands runs.
void App_CmdSinglePlot() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    App_EraseTempLayer temp;
    prepare(PrepCoords | PrepPdfShx | PrepBackground | PrepHiddenLayers | PrepStyles);
    focusDrawing();
    if (!App_PlotServices) return;
    if (ZUzuz_Config.App_SinglePlotByObjects)
        App_PlotServices->CmdSinglePlotSelectW();
    else
        App_PlotServices->CmdSinglePlotSelectP();
}

void App_CmdBatchToFile() {
    // Command 2 adds the PDF-font and plot-device steps to the common batch preparation; command 5
    // adds neither.
    runBatchCommand(App_DlgZUzuz1, &Plot_Services::NewDialog1, 1, PrepPdfShx | PrepDevice);
}

void App_CmdBatchToFileByFrame() {
    runBatchCommand(App_DlgZUzuz2, &Plot_Services::NewDialog2, 2, PrepPdfShx | PrepDevice);
}

void App_CmdBatchToPaper() {
    runBatchCommand(App_DlgZUzuz3, &Plot_Services::NewDialog3, 3, 0);
}

// Command 3 runs no prologue and arms no temporary layer. It resets the coordinate context,
// prepares paper space and remembers the hidden layers before calling the linked frame library.
void App_CmdFrameLibrary() {
    const App_Links& l = App_LinkedServices;
    if (l.UcsReset) l.UcsReset();
    if (l.UcsPreparePaperSpace) l.UcsPreparePaperSpace();
    prepare(PrepHiddenLayers);
    App_ResourceScope resources;
    if (l.FrameLibraryCommand) l.FrameLibraryCommand(ui::mainWindow());
}

void App_CmdSignLibrary() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    if (App_LinkedServices.UcsReset) App_LinkedServices.UcsReset();
    if (!App_SignServices) return;
    int result;
    {
        App_ResourceScope resources;
        result = App_SignServices->RunSignLibraryDialog(ui::mainWindow());
    }
    // Only an accepted dialog advances Sign_Generation and updates the screen.
    if (result == ui::IDOK) {
        ++Sign_Generation;
        cad::editor().updateScreen();
    }
}

void App_CmdInsertSign() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    Sign_Services* signs = App_SignServices;
    if (!signs) return;
    const unsigned box = ui::MB_OK | ui::MB_ICONINFORMATION;
    // An empty library and a library whose entries are all disabled each end with a message box
    // before any chooser is built.
    if (signs->SignCount() <= 0) {
        ui::messageBox(ui::mainWindow(), L"签名库为空 !\n\n请先到签名库进行签名录入 !", L"签名管理", box);
        return;
    }
    std::vector<int> enabled;
    std::vector<std::wstring> names;
    // enabled maps each chooser row to its library index, and names holds the row texts in the
    // same order.
    for (int i = 0; i < signs->SignCount(); ++i) {
        if (!signs->SignEnabled(i)) continue;
        enabled.push_back(i);
        names.push_back(signs->SignName(i));
    }
    if (enabled.empty()) {
        ui::messageBox(ui::mainWindow(), L"无可用签名，所有签名均被禁用 !\n\n请到签名库进行查看 !",
                       L"签名管理", box);
        return;
    }
    int chosen;
    {
        App_ResourceScope resources;
        Dlg_Options chooser(ui::mainWindow());
        chooser.Title = L"签  名";
        chooser.Items = names;
        chooser.ExtraColumns = signChooserExtraColumns(int(names.size()));
        // Each column is 120 wide; 60 entries give 2 extra columns and a width of 360.
        chooser.Width = (chooser.ExtraColumns + 1) * 120;
        // The last choice is the starting row. It is checked against the current list only after
        // the dialog returns.
        chooser.Chosen = App_LastSignIndex;
        // Cancelling returns before App_LastSignIndex changes or the coordinate context is
        // prepared.
        if (chooser.DoModal() != ui::IDOK) return;
        chosen = chooser.Chosen;
    }
    App_LastSignIndex = chosen;
    if (App_LinkedServices.UcsPrepare) App_LinkedServices.UcsPrepare(true);
    // A chosen row outside the enabled list, such as -1, places nothing.
    if (chosen >= 0 && std::size_t(chosen) < enabled.size()) signs->PlaceSign(enabled[std::size_t(chosen)]);
}

void App_CmdShortcuts() {
    App_ResourceScope resources;
    if (App_LinkedServices.RunShortcutDialog) App_LinkedServices.RunShortcutDialog(ui::mainWindow());
}

void App_CmdHelp() {
    // The shell opens BPHelp.pdf from the plug-in folder with the "open" verb.
    os::shellOpen(App_PluginFolder + L"\\BPHelp.pdf", L"open");
}

void App_CmdAbout() {
    App_ResourceScope resources;
    if (App_LinkedServices.RunAboutDialog) App_LinkedServices.RunAboutDialog(ui::mainWindow());
}

void App_CmdRemovalNote() {
    ui::messageBox(ui::mainWindow(),
                   L"本软件为绿色软件，关闭CAD后将以下安装文件夹删除即可：\n\n" + App_PluginFolder,
                   L"Korvix打印", ui::MB_OK | ui::MB_ICONQUESTION);
}

void App_CmdStampLibrary() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    App_ResourceScope resources;
    if (App_SignServices) App_SignServices->RunStampLibraryDialog(ui::mainWindow());
}

void App_CmdSettings() {
    App_ResourceScope resources;
    if (App_LinkedServices.RunSettingsDialog) App_LinkedServices.RunSettingsDialog(ui::mainWindow());
}

// The older paper batch loads the shared settings instead of a dialog's own copy, and skips the
// PDF-font, plot-style and device steps.
void App_CmdBatchToPaperOld() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    App_SharedPlotSetting.LoadFromDrawing();
    App_CurPlotSetting = &App_SharedPlotSetting;
    App_EraseTempLayer temp;
    prepare(PrepCoords | PrepBackground | PrepHiddenLayers);
    if (!App_PlotServices) return;
    // The dialog fills in kind, which is then passed on to collection and saving.
    int kind = 0;
    int result;
    {
        App_ResourceScope resources;
        result = App_PlotServices->RunOldBatchDialog(ui::mainWindow(), kind);
    }
    if (result != ui::IDOK) return;
    sendPlotStamp();
    App_PlotServices->OldJobCollect(kind);
    // The settings are written back to the drawing only when OldJobPlotAreas reports success.
    if (App_PlotServices->OldJobPlotAreas()) App_PlotServices->OldJobSaveToDrawing(kind);
}
