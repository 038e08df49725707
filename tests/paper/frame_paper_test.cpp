// Paper of a frame: at a plot scale, by paper type, stretched with a dynamic
// block, and the scale that fits a frame to its paper.
#include "paper/frame_paper.h"
#include "paper/paper.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

struct FrameCase {
    double Width, Height, BlockScale, Scale;
    bool Match;
    int Long, Short;
    bool Standard;
    const wchar_t* Name;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.Width << "x" << c.Height << " block " << c.BlockScale << " at " << c.Scale
        << (c.Match ? " matched" : "");
}

class FramePaper : public testing::TestWithParam<FrameCase> {};

TEST_P(FramePaper, AtScale) {
    const FrameCase& c = GetParam();
    MyPaper paper;
    ASSERT_TRUE(Paper_ComputeFramePaper(paper, c.Width, c.Height, c.BlockScale, c.Scale, c.Match));
    EXPECT_EQ(paper.LongSide, c.Long);
    EXPECT_EQ(paper.ShortSide, c.Short);
    EXPECT_EQ(paper.Standard, c.Standard);
    EXPECT_EQ(paper.GetName(), c.Name);
}

INSTANTIATE_TEST_SUITE_P(Frames, FramePaper,
                         testing::Values(
                             // A polyline frame, and the same frame as a block reference with X
                             // scale -2 (the record keeps its absolute value) at scale 50.
                             FrameCase{84100, 59400, 1, 100, true, 841, 594, true, L"KX_A1"},
                             FrameCase{59400, 84100, std::fabs(-2.0), 50, true, 841, 594, true, L"KX_A1"},
                             // Aspect of A4..A0; A1 lies nearest (g = 7.015) with matching on.
                             FrameCase{90000, 63640, 1, 100, true, 841, 594, true, L"KX_A1"},
                             FrameCase{90000, 63640, 1, 100, false, 900, 636, false, L"KX_900x636"},
                             // A whole-number distance (A0: 100 - 80 = 20) beats the smaller
                             // fractional one of A1 (13.1).
                             FrameCase{95120, 95120 / std::sqrt(2.0), 1, 100, true, 1189, 841, true,
                                       L"KX_A0"},
                             // A side below 0.5 mm at the scale becomes 1 mm.
                             FrameCase{40000, 30, 1, 100, false, 400, 1, false, L"KX_400x1"},
                             // A frame found by definition at scale 50: its size / 50.
                             FrameCase{45000, 30000, 1, 50, false, 900, 600, false, L"KX_900x600"}));

TEST(FramePaper, NonPositiveScaleOrBlockScaleLeavesThePaper) {
    for (auto [blockScale, scale] : {std::pair{1.0, 0.0}, {1.0, -10.0}, {0.0, 100.0}, {-1.0, 100.0}}) {
        MyPaper paper(1000, 500);
        EXPECT_FALSE(Paper_ComputeFramePaper(paper, 84100, 59400, blockScale, scale, true));
        EXPECT_EQ(paper.LongSide, 1000);
        EXPECT_EQ(paper.ShortSide, 500);
    }
}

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
