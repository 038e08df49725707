#pragma once
// The preparation a plot run makes before it plots one window of model space
// to a file, for the tests and the tests-only module: drawing units are
// millimetres (scale 1).

#include "core/config.h"
#include "paper/layout_plot_settings.h"
#include "paper/paper.h"
#include "paper/plotcfg_pc3.h"

#include "cad/geometry.h"

#include <cmath>

// Writes the plotter files of App_CurPlotSetting's output format for the
// window's paper, then sets the current layout's device, paper (its rotated
// entry for a portrait window), first plot-style table and window, and
// closes the layout. False when the files, the device or the paper could not
// be set.
inline bool PlotRun_PrepareWindow(const cad::Point2d& a, const cad::Point2d& b) {
    const int w = int(std::lround(std::fabs(b.x - a.x)));
    const int h = int(std::lround(std::fabs(b.y - a.y)));
    Paper_List papers;
    const MyPaper* paper = Paper_FindOrInsert(papers, w, h);
    if (!paper || !App_CurPlotSetting || !PlotCfg_WritePlotterFiles(papers)) return false;
    Layout_DocumentLock lock;
    Layout_PlotSettings settings;
    if (!settings.IsOpen() || !settings.SetDevice(PlotCfg_Pc3FileName(App_CurPlotSetting->OutputFormat)) ||
        !settings.SetMedia(paper->GetName(), h > w))
        return false;
    settings.SetStyleSheet(0);
    settings.SetWindow(a, b, 1.0);
    settings.ResetRotation();
    return true;
}
