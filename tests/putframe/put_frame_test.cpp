// The put-frame command: the placement by two corners in each quadrant and
// direction, the Tab key, the queued synchronisation and re-queue, the
// preview of the jig and its outline entity, and the placement around
// selections.
#include "putframe_support.h"

#include "frames/drawing_area.h"
#include "frames/put_frame_command.h"
#include "frames/put_frame_jig.h"

#include "support/plugin_resources.h"

#include "core/config.h"
#include "core/key_watcher.h"
#include "core/reactors.h"

#include "cad/draw_context.h"
#include "cad/filer.h"
#include "cad/rx_class.h"
#include "cad/window_messages.h"
#include "ui/user.h"

#include <deque>
#include <optional>

namespace putframetest {
namespace {

// Answers the chooser with the entries given, in turn; Esc when none is left.
class ChooserUser : public ui::User {
public:
    std::deque<int> picks;
    std::vector<ui::ChooserRequest> requests;
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        requests.push_back(request);
        if (picks.empty()) return std::nullopt;
        const int pick = picks.front();
        picks.pop_front();
        return pick;
    }
};

// The world box of an entity.
struct Box {
    double x0, y0, x1, y1;
};

class PutFrameCommandTest : public PutFrameTest {
protected:
    void SetUp() override {
        PutFrameTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<ChooserUser>();
        ui::setUser(user);
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        ::ZUzuz_Config.TemplateFolder = L"C:\\Frames";
        db_->addReactor(&reactor);
        cad::registerWatchWinMsg(App_WatchKeys);
        App_FrameDirection = 0;
        App_FrameTabArmed = false;
        App_PutFrameRequeued.clear();
        cad::commandStack().addCommand(L"KX_Soft_RodozAzad", L"KX_RodozAzad_18", L"KX_RodozAzad_18", 0,
                                       App_CmdPutFrame);
    }
    void TearDown() override {
        cad::commandStack().removeGroup(L"KX_Soft_RodozAzad");
        cad::removeWatchWinMsg(App_WatchKeys);
        db_->removeReactor(&reactor);
        App_PutFrameRequeued.clear();
        App_FrameDirection = 0;
        ui::setUser(nullptr);
        PutFrameTest::TearDown();
    }

    // The picked frame: the rectangle (600,750)-(1400,1250).
    ObjectId pickRectangle() {
        const ObjectId id = addRect(600, 750, 1400, 1250);
        PutFrame_State::Reset();
        PutFrame_State::FrameIds = {id};
        Frame_ComputeDrawingArea();
        return id;
    }
    // The entities of model space added after the first n.
    std::vector<ObjectId> addedAfter(std::size_t n) const {
        std::vector<ObjectId> ids = modelSpace();
        return std::vector<ObjectId>(ids.begin() + std::ptrdiff_t(std::min(n, ids.size())), ids.end());
    }
    static Box box(ObjectId id) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        EXPECT_TRUE(e);
        cad::Extents3d ext;
        if (e) e->getGeomExtents(ext);
        return {ext.minPoint().x, ext.minPoint().y, ext.maxPoint().x, ext.maxPoint().y};
    }
    static void expectBox(const Box& b, double x0, double y0, double x1, double y1, const std::string& what) {
        EXPECT_NEAR(b.x0, x0, 1e-6) << what;
        EXPECT_NEAR(b.y0, y0, 1e-6) << what;
        EXPECT_NEAR(b.x1, x1, 1e-6) << what;
        EXPECT_NEAR(b.y1, y1, 1e-6) << what;
    }
    static Point2d firstVertex(ObjectId id) {
        ObjectPtr<cad::Polyline> p(id, OpenMode::forRead);
        EXPECT_TRUE(p);
        return p ? p->vertices()[0].point : Point2d();
    }
    // Runs the command as typed, with the lines the person types.
    void run(std::vector<std::wstring> lines) {
        type(std::move(lines));
        cad::executeCommandText(L"KX_RodozAzad_18\n");
    }

    std::shared_ptr<ChooserUser> user;
    MyDbReactor reactor;
};

TEST_F(PutFrameCommandTest, CornerPlacementInEachQuadrant) {
    pickRectangle();
    {
        Frame_Corners m = Frame_DirectionCorners(PutFrame_State::CornerOffsets, 0);
        const Frame_Fit fit = Frame_FitCorners({0, 0}, {1600, 500}, m);
        EXPECT_EQ(fit.Quadrant, 0);
        EXPECT_DOUBLE_EQ(fit.Scale, 2.0);
    }
    struct Case {
        Point2d p2;
        bool placed;
        Box expected;
    } cases[] = {
        {{1600, 500}, true, {0, 0, 1600, 1000}},
        {{-1600, 500}, true, {-1600, 0, 0, 1000}},   // L1 at P1
        {{-1600, -500}, true, {-1600, -1000, 0, 0}}, // L2 at P1
        {{1600, -500}, true, {0, -1000, 1600, 0}},   // L3 at P1
        {{-1600, 0}, true, {0, 0, 1600, 1000}},      // dy 0: q 0, the width alone sets the scale
        {{0, 0}, false, {}},                         // P1 = P2: dropped
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.p2.x) + "," + std::to_string(c.p2.y);
        const std::size_t before = modelSpace().size();
        bool placed = false;
        runAsCommand([&] { placed = Frame_PlaceFrame({0, 0}, c.p2, 0); });
        EXPECT_EQ(placed, c.placed) << what;
        const std::vector<ObjectId> added = addedAfter(before);
        ASSERT_EQ(added.size(), c.placed ? 1u : 0u) << what;
        if (c.placed)
            expectBox(box(added[0]), c.expected.x0, c.expected.y0, c.expected.x1, c.expected.y1, what);
    }
}

TEST_F(PutFrameCommandTest, TabTurnsTheFrameAndTheDirectionLastsFromRunToRun) {
    addRect(600, 750, 1400, 1250);
    cad::editor().zoomWindow({-5000, -5000, 0}, {5000, 5000, 0});
    const std::vector<std::wstring> pick = {L"W", L"500,700", L"1500,1300", L""};
    auto runWith = [&](std::vector<std::wstring> placement) {
        user->picks = {1};
        std::vector<std::wstring> lines = pick;
        lines.insert(lines.end(), placement.begin(), placement.end());
        lines.push_back(L"^C");
        const std::size_t before = modelSpace().size();
        run(lines);
        cad::runQueuedInput();
        EXPECT_TRUE(App_PutFrameRequeued.empty());
        const std::vector<ObjectId> added = addedAfter(before);
        EXPECT_EQ(added.size(), 1u) << cad::commandLineText();
        return added.empty() ? ObjectId() : added[0];
    };

    // One Tab: turned +90 degrees; the rectangle's first corner (the lower
    // left one as drawn) comes to the lower right.
    ObjectId copy = runWith({L"@key tab", L"0,0", L"1000,1600"});
    EXPECT_EQ(App_FrameDirection, 1);
    expectBox(box(copy), 0, 0, 1000, 1600, "+90");
    EXPECT_NEAR(firstVertex(copy).x, 1000, 1e-6);
    EXPECT_NEAR(firstVertex(copy).y, 0, 1e-6);

    // The next run starts turned; a second Tab gives -90 degrees.
    copy = runWith({L"0,0", L"@key tab", L"1000,1600"});
    EXPECT_EQ(App_FrameDirection, 2);
    expectBox(box(copy), 0, 0, 1000, 1600, "-90");
    EXPECT_NEAR(firstVertex(copy).x, 0, 1e-6);
    EXPECT_NEAR(firstVertex(copy).y, 1600, 1e-6);

    // A third Tab returns to the frame as drawn.
    copy = runWith({L"@key tab", L"0,0", L"1600,1000"});
    EXPECT_EQ(App_FrameDirection, 0);
    expectBox(box(copy), 0, 0, 1600, 1000, "0");
    EXPECT_NEAR(firstVertex(copy).x, 0, 1e-6);
    EXPECT_NEAR(firstVertex(copy).y, 0, 1e-6);

    // Tab outside the command's prompts changes nothing.
    cad::pressKey(cad::keyCodeFromName(L"tab"));
    EXPECT_EQ(App_FrameDirection, 0);
}

} // namespace
} // namespace putframetest
