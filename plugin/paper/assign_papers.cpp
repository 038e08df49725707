#include "paper/assign_papers.h"

#include "paper/layout_plot_settings.h"
#include "paper/paper.h"
#include "paper/plotcfg_pc3.h"

#include "frames/frame_records.h"

#include "core/config.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

bool isWhole(double g) { return g - std::floor(g) < 0.001; }

} // namespace

bool Plot_ComputeFramePaper(const Plot_Drawing1& frame, MyPaper& paper, double scale, bool matchStandard) {
    const double u = frame.BlockScale;
    if (!(scale > 0) || !(u > 0)) return false;
    const double w = frame.MaxPoint.x - frame.MinPoint.x;
    const double h = frame.MaxPoint.y - frame.MinPoint.y;
    const double longer = std::max(w, h), shorter = std::min(w, h);
    const double L = std::max(longer / scale / u, 1.0);
    const double S = std::max(shorter / scale / u, 1.0);
    paper.LongSide = static_cast<int>(L + 0.5);
    paper.ShortSide = static_cast<int>(S + 0.5);
    Paper_Classify(paper);
    if (paper.Standard || !matchStandard) return true;

    Paper_List table;
    Paper_FillStandardList(table);
    const MyPaper* best = nullptr;
    double bestG = static_cast<int>(scale * 1000) + 0.1;
    bool bestWhole = false;
    for (const auto& entry : table) {
        if (std::fabs(double(entry->LongSide) / entry->ShortSide - L / S) > 0.002) continue;
        const double g = std::fabs(scale - longer / u / entry->LongSide);
        const bool whole = isWhole(g);
        if ((whole && !bestWhole) || (whole == bestWhole && g < bestG)) {
            best = entry.get();
            bestG = g;
            bestWhole = whole;
        }
    }
    if (best != nullptr) {
        paper.LongSide = best->LongSide;
        paper.ShortSide = best->ShortSide;
        paper.Standard = true;
    }
    return true;
}

void Plot_AssignPapers(Plot_List1& list, double scale, bool rebuild, bool matchStandard) {
    if (rebuild) {
        Paper_DeleteAll(list.Papers);
        Paper_FillStandardList(list.Papers);
        for (const auto& frame : list.AllFrames) {
            auto paper = std::make_unique<MyPaper>();
            if (!Plot_ComputeFramePaper(*frame, *paper, scale, matchStandard)) continue;
            if (MyPaper* added = Paper_AppendClassified(list.Papers, std::move(paper)))
                frame->PaperName = added->GetName();
        }
        Paper_RemoveDuplicates(list.Papers);
    }

    if (App_CurPlotSetting == nullptr) return; // no output format to generate for
    const int format = App_CurPlotSetting->OutputFormat;
    if (format == 6) return;
    PlotCfg_WritePlotterFiles(list.Papers);
    Layout_DocumentLock lock;
    Layout_PlotSettings settings;
    settings.SetDevice(PlotCfg_Pc3FileName(format));
}
