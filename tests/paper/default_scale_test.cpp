// Default-scale check: fitting scales of frames and the question texts.
#include "paper/default_scale.h"

#include <gtest/gtest.h>

namespace {

TEST(PaperFittingScale, DecimalFamilyOfTheDefault) {
    struct Case {
        Paper_FrameSize Frame;
        double Default;
        double Expected;
    };
    const Case cases[] = {
        // A1 at 1:1000: c = 1435, e goes from 100 to 1000.
        {{841000, 594000, 1}, 100, 1000},
        // A4 at 1:1: c = 0.507, e goes 100, 10, 1.
        {{297, 210, 1}, 100, 1},
        // A1 at 1:100 fits the default.
        {{84100, 59400, 1}, 100, 100},
        // The block scale divides the frame: A1 at 1:100 inside a block at 10.
        {{841000, 594000, 10}, 100, 100},
        // Another family: 1:50 becomes 1:500.
        {{420500, 297000, 1}, 50, 500},
        // An empty frame fits the default.
        {{0, 0, 1}, 100, 100},
    };
    for (const Case& c : cases) {
        const std::optional<double> scale = Paper_FittingScale(c.Frame, c.Default);
        ASSERT_TRUE(scale.has_value());
        EXPECT_NEAR(*scale, c.Expected, c.Expected * 1e-9) << c.Frame.Width << " at default " << c.Default;
    }
}

// A default scale of 0 or less has no decimal family: nothing is fitted and
// the default stays as it is. A frame of block scale 0 would ask for an
// infinite scale: it is left out.
TEST(PaperFittingScale, NonPositiveDefaultOrBlockScaleIsLeftAlone) {
    EXPECT_FALSE(Paper_FittingScale({841000, 594000, 1}, 0).has_value());
    EXPECT_FALSE(Paper_FittingScale({841000, 594000, 1}, -100).has_value());
    EXPECT_FALSE(Paper_FittingScale({841000, 594000, 0}, 100).has_value());

    EXPECT_EQ(Paper_MostFittingScale({{841000, 594000, 1}, {297, 210, 1}}, 0), 0);
    EXPECT_EQ(Paper_MostFittingScale({{841000, 594000, 1}}, -5), -5);
    // Three frames of block scale 0 against one that fits at 10.
    EXPECT_EQ(Paper_MostFittingScale({{841000, 594000, 0}, {1, 1, 0}, {5, 5, 0}, {8410, 5940, 1}}, 100), 10);
}

TEST(PaperMostFittingScale, CountsAndTies) {
    const Paper_FrameSize at1000{841000, 594000, 1};
    const Paper_FrameSize at100{84100, 59400, 1};
    const Paper_FrameSize at10{8410, 5940, 1};

    EXPECT_EQ(Paper_MostFittingScale({at100, at1000, at1000, at100, at1000}, 100), 1000);
    // Two and two: the default is the earlier candidate.
    EXPECT_EQ(Paper_MostFittingScale({at1000, at100, at1000, at100}, 100), 100);
    // Two and two without the default: the first found.
    EXPECT_EQ(Paper_MostFittingScale({at10, at1000, at1000, at10}, 100), 10);
    EXPECT_EQ(Paper_MostFittingScale({}, 100), 100);
}

TEST(PaperDefaultScaleQuestion, RatiosAndTexts) {
    EXPECT_EQ(Paper_ScaleRatioText(100), L"1:100");
    EXPECT_EQ(Paper_ScaleRatioText(1), L"1:1");
    EXPECT_EQ(Paper_ScaleRatioText(0.5), L"2:1");
    EXPECT_EQ(Paper_ScaleRatioText(2.345), L"1:2.35");
    EXPECT_EQ(Paper_ScaleRatioText(0.00001), L"");
    EXPECT_EQ(Paper_ScaleRatioText(-3), L"");

    EXPECT_EQ(Paper_DefaultScaleQuestion(100, 1000, false),
              L"打印比例：纸张尺寸与图面尺寸的比例\n\n现默认打印比例为 1:100 ,据此算出来的纸张尺寸过大 ！"
              L"\n\n是否将默认打印比例改为 1:1000 ?");
    EXPECT_EQ(Paper_DefaultScaleQuestion(100, 1, false),
              L"打印比例：纸张尺寸与图面尺寸的比例\n\n现默认打印比例为 1:100 ,据此算出来的纸张尺寸过小 ！"
              L"\n\n是否将默认打印比例改为 1:1 ?");
    EXPECT_EQ(
        Paper_DefaultScaleQuestion(100, 1000, true),
        L"打印比例：纸张尺寸与图面尺寸的比例\n\n现默认打印比例为 1:100 ,据此算出来的大部分纸张尺寸过大 ！"
        L"\n\n是否将默认打印比例改为 1:1000 ?");
    EXPECT_EQ(Paper_DefaultScaleQuestion(5, 0.5, true),
              L"打印比例：纸张尺寸与图面尺寸的比例\n\n现默认打印比例为 1:5 ,据此算出来的大部分纸张尺寸过小 ！"
              L"\n\n是否将默认打印比例改为 2:1 ?");
}

} // namespace
