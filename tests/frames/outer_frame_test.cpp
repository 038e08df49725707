// The outer rectangle: its box for each margin mode and the 1:√2 ratio, the
// command drawing it in the current space (also under a rotated UCS), the
// selections that draw nothing, and its settings dialog opened by the S key
// during the prompt.
#include "frames_support.h"

#include "frames/aid_outer_frame.h"

#include "support/plugin_resources.h"

#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/config.h"
#include "core/key_watcher.h"
#include "core/ucs_context.h"

#include "cad/block_reference.h"
#include "cad/curves.h"
#include "cad/text.h"
#include "cad/window_messages.h"
#include "ui/user.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace framestest {
namespace {

// Stands in for the person at the dialogs. Every dialog shown has its template id recorded first,
// and only then is the test's script run on it. When no script is set, the dialog is recorded and
// left to end as the user stub ends it.
class DialogUser : public ui::User {
public:
    std::function<void(ui::DialogAccess&)> onDialog;
    // Template ids in the order the dialogs appeared, so a test can check how often the settings
    // dialog opened.
    std::vector<int> shown;
    void dialog(ui::DialogAccess& dlg) override {
        shown.push_back(dlg.templateId());
        if (onDialog) onDialog(dlg);
    }
};

// Fixture for running the outer-rectangle command in a test drawing. SetUp installs the dialog
// user, resets the configuration and UCS context, links the settings opener, watches keys and
// registers the command. TearDown undoes these steps in reverse, so each test starts from the
// default configuration.
class OuterFrameTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // Stops if the base setup already failed, so no command or watcher is installed on top of
        // a broken drawing.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<DialogUser>();
        ui::setUser(user);
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        // A UCS left current by an earlier test would otherwise move the rectangle drawn in this
        // one.
        App_UcsContext.Reset();
        // Links the settings opener into the shared services; TearDown sets it back to null.
        App_LinkedServices.OpenRecSetting = App_OpenRecSetting;
        // The watcher sees the keys typed as "@key ..." during a prompt; it is removed again in
        // TearDown.
        cad::registerWatchWinMsg(App_WatchKeys);
        // Registered under a group so TearDown can remove the command by removing the whole group.
        cad::commandStack().addCommand(L"KX_Soft_RodozAzad", L"KX_RodozAzad_17", L"KX_RodozAzad_17", 0,
                                       App_CmdOuterFrame);
    }
    void TearDown() override {
        cad::commandStack().removeGroup(L"KX_Soft_RodozAzad");
        cad::removeWatchWinMsg(App_WatchKeys);
        App_LinkedServices.OpenRecSetting = nullptr;
        App_UcsContext.Reset();
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        ui::setUser(nullptr);
        testsupport::detachPluginResources();
        FramesTest::TearDown();
    }

    // Runs the command with the lines typed; the polylines it added.
    std::vector<ObjectId> run(std::vector<std::wstring> lines) {
        // Only the entities appended after this count are returned, which assumes new entities go
        // to the end of the model space list.
        const std::size_t before = modelSpace().size();
        type(std::move(lines));
        // Clearing first means count() later sees only the prompts printed during this run.
        cad::clearCommandLineText();
        // The lines queued by type() answer the command's prompts in order.
        cad::executeCommandText(L"KX_RodozAzad_17\n");
        const std::vector<ObjectId> all = modelSpace();
        return std::vector<ObjectId>(all.begin() + std::ptrdiff_t(before), all.end());
    }
    // Returns the vertex points in polyline order, or an empty list when the id does not open as a
    // polyline.
    static std::vector<Point2d> vertices(ObjectId id) {
        ObjectPtr<cad::Polyline> p(id, OpenMode::forRead);
        std::vector<Point2d> out;
        if (p)
            for (const auto& v : p->vertices()) out.push_back(v.point);
        return out;
    }
    // The search restarts one character after each hit, so overlapping matches count: "aa" in
    // "aaa" gives 2.
    static int count(const std::wstring& text, const std::wstring& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    std::shared_ptr<DialogUser> user;
};

// Mode 0 and unknown modes keep the box. Mode 1 moves every side out by the margin, and a negative
// margin moves it in. Mode 2 adds the percentage of the short side: 5 % of 100 makes 200x100 into
// -5..205 by -5..105. Ratio 1 then grows the shorter side about the centre to 1:√2. For 100x120
// the ratio 1.2 is below √2, so the height becomes 100√2 about y 60. For 300x100 the height
// becomes 300/√2 ≈ 212.13.
TEST(OuterRectangleBox, MarginModesAndRatio) {
    struct Case {
        const char* what;
        Aid_Box graphics;
        int mode;
        double margin, percent;
        int ratio;
        Aid_Box expected;
    } cases[] = {
        {"no margin", {0, 0, 200, 100}, 0, 7, 5, 0, {0, 0, 200, 100}},
        {"unknown mode", {0, 0, 200, 100}, 3, 7, 5, 0, {0, 0, 200, 100}},
        {"fixed margin", {0, 0, 200, 100}, 1, 7, 5, 0, {-7, -7, 207, 107}},
        {"negative margin shrinks", {0, 0, 200, 100}, 1, -10, 5, 0, {10, 10, 190, 90}},
        {"5 % of the short side", {0, 0, 200, 100}, 2, 0, 5, 0, {-5, -5, 205, 105}},
        {"square widens",
         {0, 0, 100, 100},
         0,
         0,
         0,
         1,
         {50 - 50 * std::numbers::sqrt2, 0, 50 + 50 * std::numbers::sqrt2, 100}},
        {"long landscape heightens",
         {0, 0, 300, 100},
         0,
         0,
         0,
         1,
         {0, 50 - 150 / std::numbers::sqrt2, 300, 50 + 150 / std::numbers::sqrt2}},
        {"short portrait heightens",
         {0, 0, 100, 120},
         0,
         0,
         0,
         1,
         {0, 60 - 50 * std::numbers::sqrt2, 100, 60 + 50 * std::numbers::sqrt2}},
        {"long portrait widens",
         {0, 0, 100, 300},
         0,
         0,
         0,
         1,
         {50 - 150 / std::numbers::sqrt2, 0, 50 + 150 / std::numbers::sqrt2, 300}},
        {"margin before ratio",
         {0, 0, 90, 90},
         1,
         5,
         0,
         1,
         {45 - 50 * std::numbers::sqrt2, -5, 45 + 50 * std::numbers::sqrt2, 95}},
    };
    // The √2 cases are checked to 1e-9 per corner, so any rounding inside the box computation
    // would show here.
    for (const Case& c : cases) {
        const Aid_Box b = Aid_OuterRectangleBox(c.graphics, c.mode, c.margin, c.percent, c.ratio);
        EXPECT_NEAR(b.X0, c.expected.X0, 1e-9) << c.what;
        EXPECT_NEAR(b.Y0, c.expected.Y0, 1e-9) << c.what;
        EXPECT_NEAR(b.X1, c.expected.X1, 1e-9) << c.what;
        EXPECT_NEAR(b.Y1, c.expected.Y1, 1e-9) << c.what;
    }
    // The figures a person checks: 141.421356 x 100 and 300 x 212.132034.
    const Aid_Box square = Aid_OuterRectangleBox({0, 0, 100, 100}, 0, 0, 0, 1);
    EXPECT_NEAR(square.X1 - square.X0, 141.421356, 1e-6);
    const Aid_Box wide = Aid_OuterRectangleBox({0, 0, 300, 100}, 0, 0, 0, 1);
    EXPECT_NEAR(wide.Y1 - wide.Y0, 212.132034, 1e-6);
}

// Mode 2 at 5 % around a 200x100 rectangle gives the -5..205 by -5..105 box traced in the table
// test, this time drawn as an entity.
TEST_F(OuterFrameTest, DrawsAFiveVertexPolylineAroundEachSelectionUntilNothingIsSelected) {
    addRect(0, 0, 200, 100);
    ::ZUzuz_Config.OuterFrameMode = 2;
    ::ZUzuz_Config.OuterFramePercent = 5.0;
    // "ALL" selects, the first empty line ends the selection, and the second empty line answers
    // the repeated prompt with nothing, which ends the command.
    const std::vector<ObjectId> added = run({L"ALL", L"", L""});
    ASSERT_EQ(added.size(), 1u) << std::string(cad::commandLineText().begin(), cad::commandLineText().end());
    const std::vector<Point2d> v = vertices(added[0]);
    const std::vector<Point2d> expected = {{-5, -5}, {205, -5}, {205, 105}, {-5, 105}, {-5, -5}};
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-9) << i;
    }
    ObjectPtr<cad::Polyline> p(added[0], OpenMode::forRead);
    // The outline closes through its fifth vertex, which repeats the first, not through the closed
    // flag.
    EXPECT_FALSE(p->isClosed());
    // 256 is ByLayer, and the layer is "0", so the rectangle takes the layer's colour rather than
    // one of its own.
    EXPECT_EQ(p->colorIndex(), 256);
    EXPECT_EQ(p->layerId(), db_->layerId(L"0"));
    double width = -1.0;
    EXPECT_EQ(p->getConstantWidth(width), cad::Status::ok);
    EXPECT_EQ(width, 0.0);
    // The prompt, again after the selection's first answer, and once more.
    EXPECT_EQ(count(cad::commandLineText(), L"选择图形：( 按S键设置 )"), 3);
    // The S-key flag is still clear because S was never pressed.
    EXPECT_FALSE(App_OuterFrameSKey);
}

TEST_F(OuterFrameTest, EnterEndsWithoutDrawingAndGraphicsWithoutPlottedExtentsAreAskedAgain) {
    // A lone Enter ends the command at its first prompt, so the prompt is printed once and nothing
    // is drawn.
    EXPECT_TRUE(run({L""}).empty());
    EXPECT_EQ(count(cad::commandLineText(), L"选择图形："), 1);

    // Only a reference of an empty block: no box, nothing drawn, the prompt comes again.
    add(new cad::BlockReference(Point3d(10, 10, 0), block(L"EMPTY")));
    // A selection holding only an empty block's reference yields no box, and the command asks
    // again. Each of the five lines typed therefore meets one prompt.
    EXPECT_TRUE(run({L"ALL", L"", L"ALL", L"", L""}).empty());
    EXPECT_EQ(count(cad::commandLineText(), L"选择图形："), 5);
}

// The UCS is moved to (100, 50) and turned 30°. The graphics and the expected corners are both
// given in UCS coordinates through world(), so the margin of 10 is checked along the UCS axes, not
// the world axes.
TEST_F(OuterFrameTest, UnderARotatedUcsTheRectangleFollowsTheUcs) {
    const cad::Matrix3d ucs =
        cad::Matrix3d::translation({100, 50, 0}) * cad::Matrix3d::rotation(std::numbers::pi / 6, {0, 0, 1});
    const auto world = [&](double x, double y) {
        const Point3d p = Point3d(x, y, 0).transformedBy(ucs);
        return Point2d(p.x, p.y);
    };
    auto* graphics = new cad::Polyline;
    graphics->addVertexAt(0, world(0, 0));
    graphics->addVertexAt(1, world(200, 0));
    graphics->addVertexAt(2, world(200, 100));
    graphics->addVertexAt(3, world(0, 100));
    graphics->setClosed(true);
    add(graphics);
    // The UCS is made current after the graphics exist; the command works in the UCS that is
    // current when it runs.
    ASSERT_EQ(cad::editor().setCurrentUcs(ucs), cad::Status::ok);
    ::ZUzuz_Config.OuterFrameMode = 1;
    ::ZUzuz_Config.OuterFrameMargin = 10.0;

    const std::vector<ObjectId> added = run({L"ALL", L"", L""});
    ASSERT_EQ(added.size(), 1u);
    const std::vector<Point2d> v = vertices(added[0]);
    const std::vector<Point2d> expected = {world(-10, -10), world(210, -10), world(210, 110), world(-10, 110),
                                           world(-10, -10)};
    ASSERT_EQ(v.size(), expected.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-9) << i;
    }
}

TEST_F(OuterFrameTest, SKeyDuringThePromptOpensTheSettingsAndTheNextRectangleUsesThem) {
    addRect(0, 0, 200, 100);
    // The script picks the fixed mode with margin 10 and the ratio, then presses OK. The same
    // script answers every time the dialog opens.
    user->onDialog = [](ui::DialogAccess& dlg) {
        dlg.check(Dlg_Rec_Setting::IDC_MODE_FIXED, 1);
        dlg.setText(Dlg_Rec_Setting::IDC_MARGIN, L"10");
        dlg.check(Dlg_Rec_Setting::IDC_RATIO, 1);
        dlg.click(ui::IDOK);
    };
    const std::vector<ObjectId> added = run({L"@key s", L"ALL", L"", L"@key f4", L""});
    // The settings dialog was shown twice during this run, and the choices it stored remain in the
    // configuration afterwards.
    EXPECT_EQ(user->shown, (std::vector<int>{Dlg_Rec_Setting::IDD, Dlg_Rec_Setting::IDD}));
    EXPECT_EQ(::ZUzuz_Config.OuterFrameMode, 1);
    EXPECT_EQ(::ZUzuz_Config.OuterFrameMargin, 10.0);
    EXPECT_EQ(::ZUzuz_Config.OuterFrameRatio, 1);
    ASSERT_EQ(added.size(), 1u);
    // 220 x 120 brought to 1:√2 about its centre (100, 50).
    const std::vector<Point2d> v = vertices(added[0]);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0].x, -10, 1e-9);
    // 220/120 ≈ 1.83 is above √2, so the width stays -10..210. The height becomes 220/√2 ≈ 155.56,
    // reaching 110/√2 ≈ 77.78 below the centre at 50.
    EXPECT_NEAR(v[0].y, 50 - 110 / std::numbers::sqrt2, 1e-9);
    EXPECT_NEAR(v[2].x, 210, 1e-9);
    // The S-key flag is cleared again once the dialog has been handled.
    EXPECT_FALSE(App_OuterFrameSKey);
}

// The radios are 928 + mode. Mode 1 enables edit 202; mode 2 enables 203 and 230; mode 0 enables
// none of them.
TEST_F(OuterFrameTest, SettingsDialogEnablesPerModeAndStoresOnOkOnly) {
    const auto enabled = [](ui::DialogAccess& dlg, int id) {
        ui::Wnd* w = dlg.dialog().getDlgItem(id);
        return w && w->isWindowEnabled();
    };
    struct Case {
        int mode;
        bool margin, percent;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}};
    for (const Case& c : cases) {
        // The enabling when the dialog opens with the mode, and after a click on the mode.
        ::ZUzuz_Config.OuterFrameMode = c.mode;
        std::vector<bool> seen;
        user->onDialog = [&](ui::DialogAccess& dlg) {
            // The enabling is read once as the dialog opens, then again after clicking another
            // mode and back. This shows the edits follow radio clicks, not only the starting mode.
            for (int id : {202, 203, 230}) seen.push_back(enabled(dlg, id));
            dlg.check(928 + (c.mode + 1) % 3, 1);
            dlg.check(928 + c.mode, 1);
            for (int id : {202, 203, 230}) seen.push_back(enabled(dlg, id));
        };
        App_OpenRecSetting();
        const std::vector<bool> expected = {c.margin, c.percent, c.percent, c.margin, c.percent, c.percent};
        EXPECT_EQ(seen, expected) << c.mode;
    }

    // OK with a zero margin or percentage stores mode 0 with the values.
    struct Ok {
        int radio;
        const wchar_t* value; // typed into the edit the mode enables
        int storedMode;
        double margin, percent;
    } oks[] = {{929, L"0", 0, 0, 5}, {930, L"0", 0, 0, 0}, {929, L"-2.5", 1, -2.5, 5}, {930, L"7", 2, 0, 7}};
    for (const Ok& o : oks) {
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        user->onDialog = [&](ui::DialogAccess& dlg) {
            dlg.check(o.radio, 1);
            EXPECT_TRUE(dlg.setText(o.radio == 929 ? 202 : 203, o.value));
            dlg.click(ui::IDOK);
        };
        App_OpenRecSetting();
        EXPECT_EQ(::ZUzuz_Config.OuterFrameMode, o.storedMode) << o.radio;
        EXPECT_EQ(::ZUzuz_Config.OuterFrameMargin, o.margin) << o.radio;
        EXPECT_EQ(::ZUzuz_Config.OuterFramePercent, o.percent) << o.radio;
    }

    // Cancel, and OK with a text that is no number (the dialog stays open
    // until it ends as Esc would), store nothing.
    ::ZUzuz_Config = decltype(::ZUzuz_Config)();
    // The first pass types a valid 12 and cancels; the second types "abc" and presses OK. Both
    // leave mode, margin and ratio at their reset values, even with box 942 checked.
    for (bool ok : {false, true}) {
        user->onDialog = [&](ui::DialogAccess& dlg) {
            dlg.check(929, 1);
            dlg.setText(202, ok ? L"abc" : L"12");
            dlg.check(942, 1);
            dlg.click(ok ? ui::IDOK : ui::IDCANCEL);
        };
        App_OpenRecSetting();
        EXPECT_EQ(::ZUzuz_Config.OuterFrameMode, 0);
        EXPECT_EQ(::ZUzuz_Config.OuterFrameMargin, 0.0);
        EXPECT_EQ(::ZUzuz_Config.OuterFrameRatio, 0);
    }
}

} // namespace
} // namespace framestest
