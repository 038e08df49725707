// Paper of a frame: by paper type, stretched with a dynamic block, and the
// scale that fits a frame to its paper. (At a plot scale: through the paper
// assignment, in the plot-settings tests.)
#include "paper/frame_paper.h"
#include "paper/paper.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(PaperSizeForType, FixedAndLengthened) {
    struct Case {
        int Type;
        double Width, Height;
        int Long, Short;
    };
    const Case cases[] = {
        {0, 100, 100, 297, 210},
        {1, 100, 100, 420, 297},
        {2, 100, 100, 594, 420},
        {3, 100, 100, 841, 594},
        {4, 100, 100, 1189, 841},
        {12, 100, 100, 297, 210},
        {-1, 100, 100, 297, 210},
        // Aspect 2.48 (1042 x 420) snaps to the lengthened A2 1040 x 420.
        {7, 2480, 1000, 1040, 420},
        {7, 1000, 2480, 1040, 420},
        // 2523 x 841 matches no lengthened A0 size.
        {9, 3000, 1000, 2523, 841},
        {5, 2000, 1000, 420, 210},
        {6, 1000, 1000, 297, 297},
        {8, 84100, 59400, 841, 594},
    };
    for (const Case& c : cases) {
        int longSide = 0, shortSide = 0;
        Paper_SizeForType(c.Type, c.Width, c.Height, longSide, shortSide);
        EXPECT_EQ(longSide, c.Long) << "type " << c.Type;
        EXPECT_EQ(shortSide, c.Short) << "type " << c.Type;
    }
}

// A lengthened or stretched side no int can hold gives no paper: false, the
// sides as they were, never a wrapped number.
TEST(PaperOfAFrame, SidesBeyondAnIntGiveNoPaper) {
    int longSide = 7, shortSide = 7;
    EXPECT_FALSE(Paper_SizeForType(9, 8.41e12, 1, longSide, shortSide)); // A0 lengthened
    EXPECT_EQ(longSide, 7);
    EXPECT_EQ(shortSide, 7);
    EXPECT_TRUE(Paper_SizeForType(0, 8.41e12, 1, longSide, shortSide)); // A4 is A4 whatever the frame
    EXPECT_EQ(longSide, 297);

    MyPaper paper(841, 594, true);
    EXPECT_FALSE(Paper_ScaleToStretchedFrame(paper, {0, 0, 841, 594}, {}, {0, 0, 8.41e12, 594}, 1, 1));
    EXPECT_EQ(paper.LongSide, 841);
    EXPECT_EQ(paper.ShortSide, 594);
}

TEST(PaperStretchedFrame, FollowsTheReference) {
    const Paper_Range frameRange{0, 0, 841, 594};
    const Paper_Range noPlotRange{};

    // Stretched to 1051 block units wide, inserted at X scale -2.
    MyPaper paper(841, 594, true);
    Paper_ScaleToStretchedFrame(paper, frameRange, noPlotRange, {100, 100, 100 + 2102, 100 + 1188}, -2, 1);
    EXPECT_EQ(paper.LongSide, 1051);
    EXPECT_EQ(paper.ShortSide, 594);
    EXPECT_FALSE(paper.Standard);

    // A plot range inset by 10 units widens (here narrows) both ranges.
    MyPaper inset(841, 594, true);
    Paper_ScaleToStretchedFrame(inset, frameRange, {10, 10, 831, 584}, {0, 0, 2102, 1188}, 2, 1);
    EXPECT_EQ(inset.LongSide, static_cast<int>(1031.0 * 841 / 821 + 0.5));
    EXPECT_EQ(inset.ShortSide, static_cast<int>(574.0 * 841 / 821 + 0.5));

    // An empty frame range, or a zero scale, leaves the sides.
    for (auto [range, xScale] : {std::pair{Paper_Range{}, 2.0}, {frameRange, 0.0}}) {
        MyPaper kept(841, 594, true);
        Paper_ScaleToStretchedFrame(kept, range, noPlotRange, {0, 0, 2102, 1188}, xScale, 1);
        EXPECT_EQ(kept.LongSide, 841);
        EXPECT_EQ(kept.ShortSide, 594);
    }
}

TEST(PaperFitScale, LandscapeAndPortrait) {
    const MyPaper a1(841, 594);
    EXPECT_DOUBLE_EQ(Paper_FitScale(a1, 84100, 59400, false), 100);
    EXPECT_DOUBLE_EQ(Paper_FitScale(a1, 59400, 84100, true), 100);
    EXPECT_DOUBLE_EQ(Paper_FitScale(a1, 90000, 63640, false), 63640.0 / 594);
    // A portrait frame measured on a landscape paper does not fit at 100.
    EXPECT_DOUBLE_EQ(Paper_FitScale(a1, 59400, 84100, false), 84100.0 / 594);
}

} // namespace
