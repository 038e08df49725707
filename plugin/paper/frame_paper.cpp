/*
 * Works out a frame's paper in whole millimetres, in three ways: from a picked paper type and the
 * frame's aspect, by stretching a frame definition's paper to a dynamic-block reference's plotted
 * extents, or as the plot scale at which a frame fills a given paper. The first two write sides
 * into the caller's ints or MyPaper and return false, leaving the sides unchanged, when a computed
 * side does not fit an int through Txt_ToInt. Only the type path runs the result through
 * Paper_Classify.
 */
#include "paper/frame_paper.h"

#include "paper/paper.h"

#include "core/txt_helpers.h"

#include <algorithm>
#include <cmath>

bool Paper_SizeForType(int type, double frameWidth, double frameHeight, int& longSide, int& shortSide) {
    static constexpr int fixedSides[5][2] = {{297, 210}, {420, 297}, {594, 420}, {841, 594}, {1189, 841}};
    static constexpr int lengthenedShort[5] = {210, 297, 420, 594, 841};

    MyPaper paper;
    // Paper_TypeA4 is 0, so the type indexes fixedSides directly. A type outside both ranges keeps
    // the default-constructed paper.
    if (type >= Paper_TypeA4 && type <= Paper_TypeA0) {
        paper = MyPaper(fixedSides[type][0], fixedSides[type][1]);
    } else if (type >= Paper_TypeA4Lengthened && type <= Paper_TypeA0Lengthened) {
        const int side = lengthenedShort[type - Paper_TypeA4Lengthened];
        const double frameLong = std::max(frameWidth, frameHeight);
        const double frameShort = std::min(frameWidth, frameHeight);
        int lengthened = 0;
        // The long side keeps the frame's aspect over the series' short side. For example, a 1000
        // x 500 frame of type A3 lengthened gives 1000 / 500 * 297 = 594, plus 0.5 before the
        // conversion.
        if (!Txt_ToInt(frameLong / frameShort * side + 0.5, lengthened)) return false;
        paper = MyPaper(lengthened, side);
    }
    // Classifying may snap a near-standard size to its table size and sets the standard flag
    // accordingly.
    Paper_Classify(paper);
    longSide = paper.LongSide;
    shortSide = paper.ShortSide;
    return true;
}

bool Paper_ScaleToStretchedFrame(MyPaper& paper, const Paper_Range& frameRange, const Paper_Range& plotRange,
                                 const Paper_Range& refExtents, double refXScale,
                                 double definitionBlockScale) {
    paper.Standard = false;
    const double xScale = std::fabs(refXScale);
    // Leaves the sides as they are, but the standard flag is already cleared.
    if (xScale <= 0.0 || definitionBlockScale <= 0.0) return true;

    // Offsets of the plot range from the frame range, per corner.
    double offMinX = 0.0, offMinY = 0.0, offMaxX = 0.0, offMaxY = 0.0;
    // The offsets count only for a plot range wider and taller than 0.00001. Otherwise they stay 0
    // and the frame range stands alone.
    if (plotRange.MaxX - plotRange.MinX > 0.00001 && plotRange.MaxY - plotRange.MinY > 0.00001) {
        offMinX = plotRange.MinX - frameRange.MinX;
        offMinY = plotRange.MinY - frameRange.MinY;
        offMaxX = plotRange.MaxX - frameRange.MaxX;
        offMaxY = plotRange.MaxY - frameRange.MaxY;
    }

    // Adding the offsets back gives the plot range's own width and height, or the frame range's
    // when there are no offsets.
    const double defWidth = (frameRange.MaxX + offMaxX) - (frameRange.MinX + offMinX);
    const double defHeight = (frameRange.MaxY + offMaxY) - (frameRange.MinY + offMinY);

    // The reference's extents widened by the offsets in drawing units, then
    // brought back to block units.
    const double toDrawing = xScale / definitionBlockScale;
    const double toBlock = definitionBlockScale / xScale;
    const double refWidth =
        ((refExtents.MaxX + offMaxX * toDrawing) - (refExtents.MinX + offMinX * toDrawing)) * toBlock;
    const double refHeight =
        ((refExtents.MaxY + offMaxY * toDrawing) - (refExtents.MinY + offMinY * toDrawing)) * toBlock;

    const double larger = std::max(defWidth, defHeight);
    if (larger <= 0.0) return true;
    // k turns block units into paper millimetres. A definition 841 x 594 on an 841 x 594 paper
    // gives k = 1, so a reference stretched to 1682 x 594 gives a 1682 x 594 paper.
    const double k = std::max(paper.LongSide, paper.ShortSide) / larger;
    int longSide = 0, shortSide = 0;
    if (!Txt_ToInt(std::max(refWidth, refHeight) * k + 0.5, longSide) ||
        !Txt_ToInt(std::min(refWidth, refHeight) * k + 0.5, shortSide))
        return false;
    paper.LongSide = longSide;
    paper.ShortSide = shortSide;
    return true;
}

double Paper_FitScale(const MyPaper& paper, double width, double height, bool portrait) {
    const double paperWidth = portrait ? paper.ShortSide : paper.LongSide;
    const double paperHeight = portrait ? paper.LongSide : paper.ShortSide;
    // The larger ratio wins so both sides fit. For example, a landscape 420 x 297 paper and a
    // 42000 x 30000 frame give max(100, 101.01) = 101.01.
    return std::max(width / paperWidth, height / paperHeight);
}
