// A tests-only module that shows the plot engine in the host program. Its
// command asks the output format, the PDF page orientation of the
// configuration, the two corners of a model-space window and a file name;
// prepares the layout as a plot run does (the generated plotter files of the
// format for the window's paper, that device, paper, style table and
// window); plots the window with signatures printed into the per-format
// subfolder of the drawing's folder (made when missing); and prints
// "plot done N" with N 1 when the plot counts as done.
//   TESTPLOTWINDOW
// The second command runs the handler of the batch to files by geometry with
// the subsystem's dialog, then prints the current layout's plot device
// ("device NAME"). The dialog stays until the next run or the unload.
//   TESTBATCHTOFILE
// The third runs the handler of the batch to files by frame definition with
// the frame library of the data folder (the fixture drive F:) and the
// subsystem's dialog; the dialog stays until the next run or the unload.
//   TESTBATCHBYFRAME
// The fourth does what the dialog's OK leaves for the run: the dialog's
// close-after-run flag set and "Plot_Temp1" queued after two cancels. The
// module registers the commands the subsystem's provider carries, so that the
// queue runs the run and its retry.
//   TESTBATCHOK
#include "core/app_entry.h"
#include "core/app_folders.h"
#include "core/config.h"
#include "core/host_access.h"
#include "core/commands.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "frames/title_fields.h"
#include "frames/tk_library.h"
#include "paper/layout_plot_settings.h"
#include "rodozazad/batch_dialog1.h"
#include "rodozazad/plot_services.h"
#include "plotrun/plot_window.h"
#include "rodozazad/plot_output.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/modules.h"
#include "cad/rx_class.h"
#include "os/file_system.h"

#include <cmath>
#include <string>

namespace {

const wchar_t* const kGroup = L"PLOTRUN_TEST_GROUP";

Dwg_PlotSetting settings;

void plotWindowCommand() {
    cad::Editor& ed = cad::editor();
    int format = 0, orientation = 0;
    cad::Point3d a, b;
    std::wstring name;
    if (ed.getInt(L"\nOutput format: ", format) != cad::PromptStatus::normal ||
        ed.getInt(L"\nPDF orientation: ", orientation) != cad::PromptStatus::normal ||
        ed.getPoint(nullptr, L"\nFirst corner: ", a) != cad::PromptStatus::normal ||
        ed.getPoint(&a, L"\nOther corner: ", b) != cad::PromptStatus::normal ||
        ed.getString(false, L"\nFile name: ", name) != cad::PromptStatus::normal)
        return;
    settings.OutputFormat = format;
    App_CurPlotSetting = &settings;
    ZUzuz_Config.PdfOrientation = orientation;
    const cad::Point2d lo(a.x, a.y), hi(b.x, b.y);
    if (!PlotRun_PrepareWindow(lo, hi)) {
        cad::printMessage(L"\nnot prepared");
        return;
    }
    const std::wstring folder = Plot_OutputFolder(1, format, settings.CustomFolder);
    os::createFolder(folder);
    const bool portrait = std::abs(hi.y - lo.y) > std::abs(hi.x - lo.x);
    const bool done = Plot_PlotFile(false, folder + L"\\" + name, 1, portrait);
    cad::printMessage(L"\nplot done " + std::to_wstring(done ? 1 : 0));
}

void batchToFileCommand() {
    App_PlotServices = &Plot_TheProvider();
    App_CmdBatchToFile();
    Layout_DocumentLock lock;
    Layout_PlotSettings layout;
    cad::printMessage(L"\ndevice " + layout.Device);
}

void batchByFrameCommand() {
    App_DataFolder = L"F:";
    TK_Library.Load(false);
    Frame_InstallFieldReading();
    App_PlotServices = &Plot_TheProvider();
    App_CmdBatchToFileByFrame();
}

void batchOkCommand() {
    auto* dlg = dynamic_cast<Dlg_ZUzuz1*>(App_DlgZUzuz1);
    if (!dlg) return;
    dlg->CloseAfterRunFlag = true;
    cad::docManager().sendStringToExecute(cad::docManager().curDocument(), L"\x03\x03Plot_Temp1\n", true,
                                          false, false);
}

} // namespace

extern "C" __attribute__((visibility("default"))) cad::AppRetCode acrxEntryPoint(cad::AppMsg msg,
                                                                                 cad::AppId appId) {
    if (msg == cad::AppMsg::initApp) {
        App_AttachResources(appId);
        cad::dynamicLinker().unlockApplication(appId);
        cad::dynamicLinker().registerAppMDIAware(appId);
        App_InitPaths(appId);
        cad::commandStack().addCommand(kGroup, L"TESTPLOTWINDOW", L"TESTPLOTWINDOW", 0, plotWindowCommand);
        cad::commandStack().addCommand(kGroup, L"TESTBATCHTOFILE", L"TESTBATCHTOFILE", 0, batchToFileCommand);
        cad::commandStack().addCommand(kGroup, L"TESTBATCHBYFRAME", L"TESTBATCHBYFRAME", 0,
                                       batchByFrameCommand);
        cad::commandStack().addCommand(kGroup, L"TESTBATCHOK", L"TESTBATCHOK", 0, batchOkCommand);
        App_PlotServices = &Plot_TheProvider();
        App_RegisterCommands();
        App_UcsContext.Reset();
        Temp_PlotRec::rxInit();
        Temp_PlotRec2::rxInit();
    } else if (msg == cad::AppMsg::unloadApp) {
        cad::commandStack().removeGroup(kGroup);
        cad::commandStack().removeGroup(App_CommandGroup);
        App_DestroyBatchDialogs(); // the markers go before their class
        TK_Library.Clear();
        cad::ClassRegistry::instance().deleteClass(L"Temp_PlotRec");
        cad::ClassRegistry::instance().deleteClass(L"Temp_PlotRec2");
        App_CurPlotSetting = nullptr;
        App_DetachResources();
    }
    return cad::AppRetCode::ok;
}
