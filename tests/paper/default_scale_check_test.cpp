// The default-scale check against the settings in use: the first-time silent
// adjustment, the questions through the message box, and what is written into
// the drawing and the flags file.
#include "paper_ui_fixture.h"

#include "core/settings_storage.h"
#include "paper/default_scale.h"

#include "cad/geometry.h"

namespace {

const Paper_FrameSize kA1At1000{841000, 594000, 1};
const Paper_FrameSize kA1At100{84100, 59400, 1};
const Paper_FrameSize kA4At1{297, 210, 1};

const std::wstring kLarger =
    L"打印比例：纸张尺寸与图面尺寸的比例\n\n现默认打印比例为 1:100 ,据此算出来的纸张尺寸过大 ！"
    L"\n\n是否将默认打印比例改为 1:1000 ?";

class DefaultScaleCheck : public PaperUiTest {
protected:
    void SetUp() override {
        PaperUiTest::SetUp();
        setting.DefaultScale = 100;
        App_CurPlotSetting = &setting;
    }
    // The flags as "Korvix.Ini" holds them (all 0 without the file).
    struct Flags {
        int One, Most;
    };
    static Flags storedFlags() {
        Ini_Flags flags;
        flags.Load();
        const Flags result{flags.ScaleAdjustedOne, flags.ScaleAdjustedMost};
        return result;
    }
    static void storeFlags(int one, int most) {
        Ini_Flags flags;
        flags.FirstStartDone = 1;
        flags.ScaleAdjustedOne = one;
        flags.ScaleAdjustedMost = most;
    }
    // The default scale the drawing's settings record holds (-1 without one).
    double drawingScale() const {
        Dwg_PlotSetting stored;
        stored.DefaultScale = -1;
        ZUzuz_Config.Defaults.DefaultScale = -1;
        stored.LoadFromDrawing();
        return stored.DefaultScale;
    }
    Dwg_PlotSetting setting;
};

TEST_F(DefaultScaleCheck, FirstTimeTheScaleIsAdjustedSilentlyOncePerFlag) {
    EXPECT_EQ(Paper_CheckDefaultScale(kA1At1000, true), 1000);
    EXPECT_TRUE(user->boxes.empty());
    EXPECT_EQ(setting.DefaultScale, 1000);
    EXPECT_EQ(drawingScale(), 1000);
    EXPECT_EQ(storedFlags().One, 1);
    EXPECT_EQ(storedFlags().Most, 0);

    // The flag of most frames is still unset: its first adjustment is silent too.
    setting.DefaultScale = 100;
    EXPECT_EQ(Paper_CheckDefaultScaleAll({kA1At1000, kA1At1000, kA1At100}, true), 1000);
    EXPECT_TRUE(user->boxes.empty());
    EXPECT_EQ(setting.DefaultScale, 1000);
    EXPECT_EQ(storedFlags().Most, 1);

    // From now on both ask.
    setting.DefaultScale = 100;
    user->answers = {ui::IDNO, ui::IDNO};
    Paper_CheckDefaultScale(kA1At1000, true);
    Paper_CheckDefaultScaleAll({kA1At1000}, true);
    ASSERT_EQ(user->boxes.size(), 2u);
    EXPECT_EQ(setting.DefaultScale, 100);
}

TEST_F(DefaultScaleCheck, LaterDifferencesAreAsked) {
    const std::wstring smaller =
        L"打印比例：纸张尺寸与图面尺寸的比例\n\n现默认打印比例为 1:100 ,据此算出来的纸张尺寸过小 ！"
        L"\n\n是否将默认打印比例改为 1:1 ?";
    const std::wstring mostSmaller =
        L"打印比例：纸张尺寸与图面尺寸的比例\n\n现默认打印比例为 1:100 ,据此算出来的大部分纸张尺寸过小 ！"
        L"\n\n是否将默认打印比例改为 1:1 ?";
    struct Case {
        const char* name;
        bool most;
        std::vector<Paper_FrameSize> frames;
        int answer;
        double result;
        const std::wstring* text;
        double scaleAfter;
    };
    const Case cases[] = {
        {"larger, no", false, {kA1At1000}, ui::IDNO, 1000, &kLarger, 100},
        {"larger, yes", false, {kA1At1000}, ui::IDYES, 1000, &kLarger, 1000},
        {"smaller, yes", false, {kA4At1}, ui::IDYES, 1, &smaller, 1},
        {"most smaller, yes", true, {kA4At1, kA1At100, kA4At1}, ui::IDYES, 1, &mostSmaller, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeFlags(1, 1);
        setting.DefaultScale = 100;
        setting.SaveToDrawing();
        user->boxes.clear();
        user->answers = {c.answer};

        const double result = c.most ? Paper_CheckDefaultScaleAll(c.frames, true)
                                     : Paper_CheckDefaultScale(c.frames.front(), true);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(user->boxes.size(), 1u);
        EXPECT_EQ(user->boxes[0].text, *c.text);
        EXPECT_EQ(user->boxes[0].caption, L"Korvix打印");
        EXPECT_EQ(user->boxes[0].type, ui::MB_YESNO | ui::MB_ICONQUESTION);
        EXPECT_TRUE(user->boxes[0].ownedByMainWindow);
        EXPECT_EQ(setting.DefaultScale, c.scaleAfter);
        EXPECT_EQ(drawingScale(), c.scaleAfter);
        EXPECT_EQ(storedFlags().One, 1);
        EXPECT_EQ(storedFlags().Most, 1);
    }
}

// Nothing is asked, stored or flagged when the check is not asked for, when
// the frames fit the default, when the default is 0 or less (it stays as it
// is) or when the only frame has a block scale of 0.
TEST_F(DefaultScaleCheck, NothingChangesWithoutADifference) {
    struct Case {
        const char* name;
        double defaultScale;
        Paper_FrameSize frame;
        bool ask;
        double result;
    };
    const Case cases[] = {
        {"not asked", 100, kA1At1000, false, 1000},
        {"fits", 100, kA1At100, true, 100},
        {"zero default", 0, kA1At1000, true, 0},
        {"negative default", -100, kA1At1000, true, -100},
        {"block scale 0", 100, {841000, 594000, 0}, true, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setting.DefaultScale = c.defaultScale;
        EXPECT_EQ(Paper_CheckDefaultScale(c.frame, c.ask), c.result);
        EXPECT_EQ(Paper_CheckDefaultScaleAll({c.frame, c.frame}, c.ask), c.result);
        EXPECT_EQ(setting.DefaultScale, c.defaultScale);
        EXPECT_TRUE(user->boxes.empty());
        EXPECT_FALSE(os::exists(Cfg_IniPath()));
        EXPECT_EQ(drawingScale(), -1);
    }
}

TEST_F(DefaultScaleCheck, WithoutSettingsInUseNothingIsChecked) {
    App_CurPlotSetting = nullptr;
    EXPECT_EQ(Paper_CheckDefaultScale(kA1At1000, true), 0);
    EXPECT_EQ(Paper_CheckDefaultScaleAll({kA1At1000}, true), 0);
    EXPECT_TRUE(user->boxes.empty());
}

TEST(PaperFrameSizeOf, CornersAndBlockScaleOfARecord) {
    struct Record {
        cad::Point3d MinPoint{10, 20, 0};
        cad::Point3d MaxPoint{851, 614, 0};
        double BlockScale = 2;
    };
    const Paper_FrameSize size = Paper_FrameSizeOf(Record{});
    EXPECT_EQ(size.Width, 841);
    EXPECT_EQ(size.Height, 594);
    EXPECT_EQ(size.BlockScale, 2);
}

} // namespace
