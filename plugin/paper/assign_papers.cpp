#include "paper/assign_papers.h"

#include "paper/frame_paper.h"
#include "paper/layout_plot_settings.h"
#include "paper/paper.h"
#include "paper/plotcfg_pc3.h"

#include "frames/frame_records.h"

#include "core/config.h"
#include "core/txt_helpers.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A non-standard paper becomes the standard size of the same aspect at which
// the frame would fill the paper at a scale whose distance from `scale` is a
// whole number, or else the least distance. The paper's unrounded sides are
// longMm x shortMm; frameLong is the frame's longer side in block units.
void matchStandard(MyPaper& paper, double longMm, double shortMm, double frameLong, double scale) {
    Paper_List table;
    Paper_FillStandardList(table);
    const MyPaper* best = nullptr;
    // The starting value counts as not whole, so a candidate must lie nearer.
    // It is the truncated value of scale x 1000 plus 0.1, kept in floating
    // point so that a very large scale does not overflow an int.
    double bestDistance = std::trunc(scale * 1000) + 0.1;
    bool bestWhole = false;
    for (const auto& entry : table) {
        if (std::fabs(double(entry->LongSide) / entry->ShortSide - longMm / shortMm) > 0.002) continue;
        const double distance = std::fabs(scale - frameLong / entry->LongSide);
        const bool whole = distance - std::floor(distance) < 0.001;
        if ((whole && !bestWhole) || (whole == bestWhole && distance < bestDistance)) {
            best = entry.get();
            bestDistance = distance;
            bestWhole = whole;
        }
    }
    if (best == nullptr) return;
    paper.LongSide = best->LongSide;
    paper.ShortSide = best->ShortSide;
    paper.Standard = true;
}

} // namespace

bool Plot_Drawing1::ComputePaper(MyPaper& paper, double scale, bool matchStandardSize) const {
    const double u = BlockScale;
    if (!(scale > 0) || !(u > 0)) return false;
    const double w = MaxPoint.x - MinPoint.x;
    const double h = MaxPoint.y - MinPoint.y;
    const double longer = std::max(w, h), shorter = std::min(w, h);
    const double L = std::max(longer / scale / u, 1.0);
    const double S = std::max(shorter / scale / u, 1.0);
    // A side no int can hold gives no paper rather than a wrapped size.
    int longSide = 0, shortSide = 0;
    if (!Txt_ToInt(L + 0.5, longSide) || !Txt_ToInt(S + 0.5, shortSide)) return false;
    paper.LongSide = longSide;
    paper.ShortSide = shortSide;
    Paper_Classify(paper);
    if (!paper.Standard && matchStandardSize) matchStandard(paper, L, S, longer / u, scale);
    return true;
}

MyPaper* Paper_AddToList(Paper_List& papers, int longSide, int shortSide, bool rewriteFiles, bool* added) {
    bool isNew = false;
    MyPaper* paper = Paper_FindOrInsert(papers, longSide, shortSide, &isNew);
    if (added) *added = isNew;
    if (isNew && rewriteFiles) PlotCfg_WritePlotterFiles(papers);
    return paper;
}

MyPaper* Plot_List1::AddPaperEx(int longSide, int shortSide, bool rewriteFiles, bool* added) {
    return Paper_AddToList(Papers, longSide, shortSide, rewriteFiles, added);
}

MyPaper* Plot_List1::AddPaper(int longSide, int shortSide) {
    return AddPaperEx(longSide, shortSide, true);
}

MyPaper* Plot_List1::AddPaperForFrame(int type, const Plot_Drawing1* frame, bool rewriteFiles, bool* added) {
    return Paper_AddForFrameType(Papers, type, frame, rewriteFiles, added);
}

void Plot_AssignPapers(Plot_List1& list, double scale, bool rebuild, bool matchStandard) {
    if (rebuild)
        Paper_RebuildForFrames(list.Papers, list.AllFrames, [&](const Plot_Drawing1& frame, MyPaper& paper) {
            return frame.ComputePaper(paper, scale, matchStandard);
        });
    Paper_UpdatePlotterFiles(list.Papers);
}

void Paper_UpdatePlotterFiles(const Paper_List& papers) {
    if (App_CurPlotSetting == nullptr) return; // no output format to generate for
    const int format = App_CurPlotSetting->OutputFormat;
    if (format == 6) return;
    PlotCfg_WritePlotterFiles(papers);
    Layout_DocumentLock lock;
    Layout_PlotSettings settings;
    settings.SetDevice(PlotCfg_Pc3FileName(format));
}
