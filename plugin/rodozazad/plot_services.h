// The batch-plotting subsystem's side of the core's plot services
// (core/app_services.h): installed as App_PlotServices when the subsystem is
// part of the module.
//
// It carries the internal and numbered commands whose handlers the
// subsystem completes, and no others; the core registers only those. A
// member behind a command that is not carried does nothing (a dialog it
// would build is null, a dialog it would run ends as cancelled).
#pragma once

#include "core/app_services.h"

class Plot_Provider : public Plot_Services {
public:
    bool CarriesCommand(const std::wstring& name) const override;

    std::unique_ptr<App_BatchDialog1> NewDialog1() override;
    std::unique_ptr<App_BatchDialog2> NewDialog2() override;
    std::unique_ptr<App_BatchDialog3> NewDialog3() override;
    void CmdSinglePlotSelectP() override;
    void CmdSinglePlotSelectW() override;
    void CmdSingleDwgPlot() override;
    void CmdPlotTemp1() override;
    void CmdPlotTemp2() override;
    void CmdPlotTemp3() override;
    void CmdSinglePlotStandby() override;
    void CmdBaseFun1Standby() override;
    void CmdBaseFun2Standby() override;
    void ShowSinglePlotSetting() override;
    int RunOldBatchDialog(ui::Wnd* parent, int& frameKind) override;
    void OldJobCollect(int frameKind) override;
    bool OldJobPlotAreas() override;
    void OldJobSaveToDrawing(int frameKind) override;
};

// The subsystem's one provider (the object App_PlotServices points at).
Plot_Provider& Plot_TheProvider();
