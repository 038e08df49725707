// Papers of frames found by frame definition and the paper list of their
// frame list (the operations declared with Plot_Drawing2 and Plot_List2).
#include "paper/assign_papers.h"
#include "paper/frame_paper.h"
#include "paper/paper.h"

#include "frames/plot_drawing2.h"

#include "core/txt_helpers.h"
#include "core/ucs_context.h"

#include "cad/block_reference.h"

#include <algorithm>
#include <cmath>

namespace {

// The box's minimum and maximum x and y in the order Paper_Range takes them; z is dropped.
Paper_Range rangeOf(const cad::Extents3d& box) {
    return {box.minPoint().x, box.minPoint().y, box.maxPoint().x, box.maxPoint().y};
}

} // namespace

// Two ways to a paper: with a plot scale, the frame's sides divided by it (at least 1 mm,
// rounded), e.g. 42000 x 29700 at 100 gives 420 x 297; without one, the definition's own paper,
// stretched for a dynamic block, with the plot scale then fitted to it.
bool Plot_Drawing2::ComputePaper(MyPaper& paper) {
    const double w = MaxPoint.x - MinPoint.x;
    const double h = MaxPoint.y - MinPoint.y;
    if (PlotScale > 0) {
        const double x = PlotScale;
        // A side no int can hold gives no paper rather than a wrapped size.
        int longSide = 0, shortSide = 0;
        if (!Txt_ToInt(std::max(std::max(w, h) / x, 1.0) + 0.5, longSide) ||
            !Txt_ToInt(std::max(std::min(w, h) / x, 1.0) + 0.5, shortSide))
            return false;
        paper.LongSide = longSide;
        paper.ShortSide = shortSide;
        Paper_Classify(paper);
        return true;
    }
    // Neither a positive plot scale nor a definition leaves the frame without a paper.
    if (!Definition) return false;
    MyPaper own = Definition->Paper;
    // A dynamic block's paper follows how the reference's extents stretch the definition's frame
    // and plot ranges; a reference that cannot be opened keeps the definition's sides, marked
    // non-standard.
    if (Definition->IsDynamicBlock) {
        cad::ObjectPtr<cad::BlockReference> reference(BlockRefId, cad::OpenMode::forRead);
        if (reference) {
            const cad::Extents3d extents = App_UcsContext.GetPlotExtentsEx(reference.get());
            if (!Paper_ScaleToStretchedFrame(own, rangeOf(Definition->FrameRange),
                                             rangeOf(Definition->PlotRange), rangeOf(extents),
                                             reference->scaleFactors().x, Definition->BlockScale))
                return false;
        } else {
            own.Standard = false;
        }
    }
    paper = own;
    // PlotScale is overwritten here, so once it is positive a later call takes the size branch
    // above instead of the definition's paper.
    PlotScale = Paper_FitScale(paper, w, h, Portrait);
    return true;
}

MyPaper* Plot_List2::AddPaperEx(int longSide, int shortSide, bool rewriteFiles, bool* added) {
    return Paper_AddToList(Papers, longSide, shortSide, rewriteFiles, added);
}

MyPaper* Plot_List2::AddPaper(int longSide, int shortSide) {
    return AddPaperEx(longSide, shortSide, true);
}

MyPaper* Plot_List2::AddPaperForFrame(int type, const Plot_Drawing2* frame, bool rewriteFiles, bool* added) {
    return Paper_AddForFrameType(Papers, type, frame, rewriteFiles, added);
}

void Plot_List2::AssignPapers(bool rebuild) {
    if (rebuild)
        Paper_RebuildForFrames(
            Papers, Frames, [](Plot_Drawing2& frame, MyPaper& paper) { return frame.ComputePaper(paper); });
    Paper_UpdatePlotterFiles(Papers);
}
