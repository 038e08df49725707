/*
 * Connects the batch-plotting subsystem to the core's plot services. A static initializer points
 * App_PlotServices at the one Plot_Provider, whose members each forward to the Plot_ function
 * behind the command or build the dialog class for the batch dialog asked for. CarriesCommand
 * tells the core which names are the subsystem's, by a match against a fixed table.
 */
#include "rodozazad/plot_services.h"

#include "core/commands.h"
#include "rodozazad/batch_dialog1.h"
#include "rodozazad/batch_dialog2.h"
#include "rodozazad/batch_run.h"
#include "rodozazad/batch_dialog3.h"
#include "rodozazad/paper_run.h"
#include "rodozazad/plot_old_dialog.h"
#include "rodozazad/single_plot.h"

#include "ui/messages.h"

#include <array>

namespace {

// Global names of the commands the subsystem carries.
// clang-format off
const std::array<const wchar_t*, 14> kCarried = {
    L"KX_RodozAzad_1",
    L"KX_RodozAzad_2",
    L"KX_RodozAzad_4",
    L"KX_RodozAzad_5",
    L"KX_RodozAzad_16",
    L"SinglePlot_SelectP",
    L"SinglePlot_SelectW",
    L"SinglePlot_Plot_Standby",
    L"singledwg_plot",
    L"Plot_Temp1",
    L"Plot_Temp2",
    L"Plot_Temp3",
    L"Plot_BaseFun1_Standby",
    L"Plot_BaseFun2_Standby",
};
// clang-format on

} // namespace

// A linear scan of the fourteen names that ignores case, so "singledwg_plot" and "SINGLEDWG_PLOT"
// are both carried; any name outside the table is false.
bool Plot_Provider::CarriesCommand(const std::wstring& name) const {
    for (const wchar_t* carried : kCarried)
        if (App_EqualNoCase(name, carried)) return true;
    return false;
}

// The caller owns the new dialog; each call builds a fresh one.
std::unique_ptr<App_BatchDialog1> Plot_Provider::NewDialog1() {
    return std::make_unique<Dlg_ZUzuz1>();
}
std::unique_ptr<App_BatchDialog2> Plot_Provider::NewDialog2() {
    return std::make_unique<Dlg_ZUzuz2>();
}
std::unique_ptr<App_BatchDialog3> Plot_Provider::NewDialog3() {
    return std::make_unique<Dlg_ZUzuz3>();
}
void Plot_Provider::CmdSinglePlotSelectP() {
    Plot_CmdSinglePlotSelectP();
}
void Plot_Provider::CmdSinglePlotSelectW() {
    Plot_CmdSinglePlotSelectW();
}
void Plot_Provider::CmdSingleDwgPlot() {
    Plot_CmdSingleDwgPlot();
}
void Plot_Provider::CmdPlotTemp1() {
    Plot_CmdPlotTemp1();
}
void Plot_Provider::CmdPlotTemp2() {
    Plot_CmdPlotTemp2();
}
void Plot_Provider::CmdPlotTemp3() {
    Plot_CmdPlotTemp3();
}
void Plot_Provider::CmdSinglePlotStandby() {
    Plot_CmdSinglePlotStandby();
}
void Plot_Provider::CmdBaseFun1Standby() {
    Plot_CmdBaseFun1Standby();
}
void Plot_Provider::CmdBaseFun2Standby() {
    Plot_CmdBaseFun2Standby();
}
void Plot_Provider::ShowSinglePlotSetting() {
    Plot_ShowSinglePlotSetting();
}
int Plot_Provider::RunOldBatchDialog(ui::Wnd* parent, int& frameKind) {
    return Plot_RunOldBatchDialog(parent, frameKind);
}
void Plot_Provider::OldJobCollect(int frameKind) {
    Plot_OldJobCollect(frameKind);
}
bool Plot_Provider::OldJobPlotAreas() {
    return Plot_OldJobPlotAreas();
}
void Plot_Provider::OldJobSaveToDrawing(int frameKind) {
    Plot_OldJobSaveToDrawing(frameKind);
}

// A function-local static: built on the first call, here made by the initializer below, and alive
// until the module ends, so the pointer stored in App_PlotServices never dangles.
Plot_Provider& Plot_TheProvider() {
    static Plot_Provider provider;
    return provider;
}

namespace {
// Installed before the module's start-up registers the command group.
const bool kInstalled = [] {
    // Runs during static initialization of this file.
    App_PlotServices = &Plot_TheProvider();
    return true;
}();
} // namespace
