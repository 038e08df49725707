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

#include "os/file_system.h"
#include "os/file_stream.h"

#include "cad/draw_context.h"
#include "cad/filer.h"
#include "cad/rx_class.h"
#include "cad/sysvars.h"
#include "cad/window_messages.h"
#include "ui/user.h"

#include <deque>
#include <functional>
#include <optional>

namespace putframetest {
namespace {

// Answers the chooser with the entries given, in turn; Esc when none is left.
class ChooserUser : public ui::User {
public:
    std::function<void(ui::DialogAccess&)> onDialog;
    std::vector<int> dialogs;
    void dialog(ui::DialogAccess& dlg) override {
        dialogs.push_back(dlg.templateId());
        if (onDialog) onDialog(dlg);
    }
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
    // Runs the command as typed, with the lines the person types, and then
    // what it queued; the command line of both.
    std::wstring run(std::vector<std::wstring> lines) {
        type(std::move(lines));
        cad::clearCommandLineText();
        cad::executeCommandText(L"KX_RodozAzad_18\n");
        cad::runQueuedInput();
        return cad::commandLineText();
    }

    static int count(const std::wstring& text, const std::wstring& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++n;
        return n;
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

// Frames that are references of block "TK" (a rectangle (0,0)-(800,500)
// with an attribute definition) with one attribute each.
class PutFrameBlockTest : public PutFrameCommandTest {
protected:
    ObjectId frameBlock(const std::wstring& name = L"TK") {
        const ObjectId tk = block(name);
        addRect(0, 0, 800, 500, tk);
        add(new cad::AttributeDefinition(Point3d(10, 10, 0), L"1", L"NO", L"No."), tk);
        return tk;
    }
    ObjectId frameAt(ObjectId tk, double x, double y) {
        const ObjectId ref = reference(tk, Point3d(x, y, 0));
        ObjectPtr<cad::BlockReference> r(ref, OpenMode::forWrite);
        ObjectId id;
        auto* att = new cad::Attribute(Point3d(x + 10, y + 10, 0), L"1", L"NO");
        EXPECT_EQ(r->appendAttribute(id, att), cad::Status::ok);
        att->close();
        return ref;
    }
    static Point3d attributePosition(ObjectId referenceId) {
        ObjectPtr<cad::BlockReference> r(referenceId, OpenMode::forRead);
        EXPECT_TRUE(r);
        if (!r || r->attributeIds().empty()) return {};
        ObjectPtr<cad::Attribute> a(r->attributeIds()[0], OpenMode::forRead);
        EXPECT_TRUE(a);
        return a ? a->position() : Point3d();
    }
};

TEST_F(PutFrameBlockTest, CopiedAttributesKeepTheirPlaceOnTheCopy) {
    const ObjectId tk = frameBlock();
    PutFrame_State::FrameIds = {frameAt(tk, 600, 750)};
    Frame_ComputeDrawingArea();
    for (int direction : {0, 1}) {
        const std::size_t before = modelSpace().size();
        const Point2d p2 = direction == 0 ? Point2d(1600, 1000) : Point2d(1000, 1600);
        runAsCommand([&] { EXPECT_TRUE(Frame_PlaceFrame({0, 0}, p2, direction)); });
        const std::vector<ObjectId> added = addedAfter(before);
        ASSERT_EQ(added.size(), 1u);
        // Scale 2 about P1 (and, turned, +90 degrees): the attribute keeps
        // its offset (10, 10) from the reference's origin on the copy.
        ObjectPtr<cad::BlockReference> copy(added[0], OpenMode::forRead);
        ASSERT_TRUE(copy);
        const Point3d origin = copy->position();
        copy.close();
        const Point3d at = attributePosition(added[0]);
        const Point2d offset = direction == 0 ? Point2d(20, 20) : Point2d(-20, 20);
        EXPECT_NEAR(at.x - origin.x, offset.x, 1e-6) << direction;
        EXPECT_NEAR(at.y - origin.y, offset.y, 1e-6) << direction;
    }
}

TEST_F(PutFrameBlockTest, PlacedFrameBlocksAreSynchronisedThenTheCommandIsQueued) {
    const ObjectId tk = frameBlock();
    frameAt(tk, 600, 750);
    frameAt(tk, 600, 1250);
    cad::editor().zoomWindow({-5000, -5000, 0}, {5000, 5000, 0});
    // The queued strings run when the command has ended.
    user->picks = {1};
    std::wstring shown = run({L"W", L"500,700", L"1500,1800", L"", L"0,0", L"1600,500", L"^C"});
    EXPECT_EQ(count(shown, L"Enter name of block to synchronize: TK"), 2) << shown;
    const std::size_t requeued = shown.find(L"KX_RodozAzad_18", shown.find(L"点取图框的插入点"));
    EXPECT_NE(requeued, std::wstring::npos) << shown;
    EXPECT_GT(requeued, shown.rfind(L"synchronize: TK")) << shown;
    // The queued run only took its document off the list: no chooser.
    EXPECT_TRUE(App_PutFrameRequeued.empty());
    EXPECT_EQ(user->requests.size(), 1u);

    // The next typed run works; Esc at the first point places nothing and
    // queues no synchronisation, only the command.
    user->picks = {1};
    shown = run({L"W", L"500,700", L"1500,1800", L"", L"^C"});
    EXPECT_EQ(user->requests.size(), 2u);
    EXPECT_EQ(user->requests[1].title, L"选 择 图 框");
    EXPECT_EQ(user->requests[1].items, (std::vector<std::wstring>{L"设  置", L"直接从图中选图框"}));
    EXPECT_EQ(count(shown, L"ATTSYNC"), 0) << shown;
    EXPECT_EQ(count(shown, L"KX_RodozAzad_18"), 2) << shown; // typed, then queued
    EXPECT_TRUE(App_PutFrameRequeued.empty());
    EXPECT_EQ(user->requests.size(), 2u);
}

// A block name from the drawing that could end its answer on the command
// line (a line end, a cancel character, a space) is never queued: what it
// holds after that would run at "Command:". The block is synchronised by call
// instead, and the frame is placed all the same.
TEST_F(PutFrameBlockTest, ABlockNameThatIsNoSingleAnswerIsSynchronisedByCallNotQueued) {
    cad::editor().zoomWindow({-5000, -5000, 0}, {20000, 5000, 0});
    double x = 600;
    for (const std::wstring name :
         {L"TK\n-PLOTSTAMP\nOn\n", L"TK\x03\x03-PLOTSTAMP\nOn\n", L"TK -PLOTSTAMP On", L"TK\x03-PLOTSTAMP"}) {
        SCOPED_TRACE(testing::PrintToString(name));
        const ObjectId tk = frameBlock(name);
        const ObjectId original = frameAt(tk, x, 750);
        // A definition added after the frame was drawn: only a synchronisation
        // gives the references its attribute.
        add(new cad::AttributeDefinition(Point3d(10, 100, 0), L"A", L"REV", L"Rev"), tk);
        const std::size_t before = modelSpace().size();
        user->picks = {1};
        const std::wstring shown =
            run({L"W", std::to_wstring(x - 100) + L",700", std::to_wstring(x + 900) + L",1800", L"", L"0,0",
                 L"1600,500", L"^C"});
        EXPECT_EQ(count(shown, L"ATTSYNC"), 0) << shown;
        EXPECT_EQ(count(shown, L"PLOTSTAMP"), 0) << shown;
        EXPECT_EQ(count(shown, L"KX_RodozAzad_18"), 2) << shown; // typed, then queued
        EXPECT_FALSE(cad::plotStampOn());
        EXPECT_TRUE(App_PutFrameRequeued.empty());
        const std::vector<ObjectId> added = addedAfter(before);
        ASSERT_EQ(added.size(), 1u) << shown;
        for (ObjectId ref : {original, added[0]}) {
            ObjectPtr<cad::BlockReference> r(ref, OpenMode::forRead);
            ASSERT_TRUE(r);
            std::vector<std::wstring> tags;
            for (ObjectId id : r->attributeIds())
                if (ObjectPtr<cad::Attribute> a(id, OpenMode::forRead); a) tags.push_back(a->tag());
            EXPECT_EQ(tags, (std::vector<std::wstring>{L"NO", L"REV"}));
        }
        x += 2000;
    }
}

TEST_F(PutFrameCommandTest, TheReQueueIsKeptOnlyForTheDocumentItReached) {
    // A queueing that fails lists nothing.
    PutFrame_State::AttsyncBlocks = {L"TK"};
    Frame_QueueFollowUps(nullptr, true);
    EXPECT_TRUE(App_PutFrameRequeued.empty());

    // A re-queue pending in another drawing does not swallow a typed run here.
    cad::Document* other = cad::docManager().newDocument();
    ASSERT_NE(other, nullptr);
    App_PutFrameRequeued = {other};
    ASSERT_EQ(cad::docManager().setCurDocument(doc_, true), cad::Status::ok);
    run({});
    EXPECT_EQ(user->requests.size(), 1u); // the chooser came (and was cancelled)
    EXPECT_EQ(App_PutFrameRequeued, std::vector<cad::Document*>{other});
}

TEST_F(PutFrameCommandTest, NothingMeasurablePicksNothingToPlace) {
    // A reference of an empty block has no lines and no extents to measure.
    reference(block(L"EMPTY"), Point3d(0, 0, 0));
    cad::editor().zoomWindow({-5000, -5000, 0}, {5000, 5000, 0});
    user->picks = {1};
    const std::wstring shown = run({L"ALL", L"", L"0,0", L"100,100"});
    EXPECT_NE(shown.find(L"选择图框："), std::wstring::npos) << shown;
    EXPECT_EQ(shown.find(L"点取图框的插入点"), std::wstring::npos) << shown;
    EXPECT_EQ(modelSpace().size(), 1u);
    // Only the command was queued, and its queued run ended at once.
    EXPECT_EQ(count(shown, L"KX_RodozAzad_18"), 2) << shown;
    EXPECT_TRUE(App_PutFrameRequeued.empty());
}

TEST_F(PutFrameCommandTest, SettingsComeBeforeThePickAndTheTemplatesAreListedAnew) {
    addRect(600, 750, 1400, 1250);
    cad::editor().zoomWindow({-5000, -5000, 0}, {5000, 5000, 0});
    ASSERT_EQ(os::createFolders(L"C:\\Frames"), os::Status::ok);
    // While the settings are open a template appears in the folder.
    user->onDialog = [](ui::DialogAccess&) { os::writeFile(L"C:\\Frames\\A3横.dwg", std::string("x")); };
    user->picks = {0, 2};
    run({L"W", L"500,700", L"1500,1300", L"", L"0,0", L"1600,500", L""});
    EXPECT_EQ(user->dialogs, std::vector<int>{832});
    ASSERT_EQ(user->requests.size(), 2u);
    EXPECT_EQ(user->requests[0].items.size(), 2u);
    EXPECT_EQ(user->requests[1].items, (std::vector<std::wstring>{L"设  置", L"直接从图中选图框", L"A3横"}));
    // The template entry goes on like picking the frame in the drawing.
    ASSERT_EQ(modelSpace().size(), 2u);
    expectBox(box(modelSpace()[1]), 0, 0, 1600, 1000, "copy");
}

TEST_F(PutFrameCommandTest, PlacementAroundSelectionsInTheCurrentDirection) {
    ::ZUzuz_Config.PutFramePlacement = 1;
    addRect(600, 750, 1400, 1250);
    addLine({0, 0, 0}, {1600, 1000, 0});
    addLine({3000, 0, 0}, {4000, 1600, 0});
    cad::editor().zoomWindow({-5000, -5000, 0}, {5000, 5000, 0});
    user->picks = {1};
    const std::wstring shown = run({L"W", L"500,700", L"1500,1300", L"", L"W", L"-10,-10", L"1610,1010", L"",
                                    L"@key tab", L"W", L"2990,-10", L"4010,1610", L"", L""});
    EXPECT_EQ(count(shown, L"选择套图框的图形：( 按Tab键-->改变图框方向 )W"), 2) << shown;
    EXPECT_FALSE(App_FrameTabArmed);
    EXPECT_EQ(App_FrameDirection, 1);
    const std::vector<ObjectId> added = addedAfter(3);
    ASSERT_EQ(added.size(), 2u) << shown;
    expectBox(box(added[0]), 0, 0, 1600, 1000, "as drawn");
    expectBox(box(added[1]), 3000, 0, 4000, 1600, "turned");
    EXPECT_NEAR(firstVertex(added[1]).x, 4000, 1e-6); // the lower left corner as drawn, turned +90
}

// ---- the jig --------------------------------------------------------------------------

class PutFrameJigTest : public PutFrameCommandTest {
protected:
    // The end points of the preview's two-point polylines, as segments.
    static std::vector<std::array<double, 4>> drawnSegments(const cad::Jig& jig) {
        std::vector<std::array<double, 4>> out;
        for (const cad::DrawPrimitive& p : jig.lastDraw().primitives()) {
            EXPECT_EQ(p.points.size(), 2u);
            if (p.points.size() == 2)
                out.push_back({p.points[0].x, p.points[0].y, p.points[1].x, p.points[1].y});
        }
        return out;
    }
};

TEST_F(PutFrameJigTest, CornerPreviewDrawsWhatThePlacementCopies) {
    pickRectangle();
    struct Case {
        int direction;
        Point2d p2;
    } cases[] = {{0, {1600, 500}}, {0, {-1600, -500}}, {1, {-1000, 1600}}, {2, {1000, -1600}}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.direction) + " " + std::to_string(c.p2.x);
        App_FrameDirection = c.direction;
        type({L"@move " + std::to_wstring(c.p2.x) + L"," + std::to_wstring(c.p2.y)});
        TK_TEMP jig(true, PutFrame_State::OutlineSegments, PutFrame_State::CornerOffsets, {0, 0}, {0, 0},
                    Point3d(0, 0, 0));
        EXPECT_EQ(jig.Drag(), cad::Jig::cancel);
        const auto drawn = drawnSegments(jig);
        ASSERT_EQ(drawn.size(), 4u) << what;
        Box preview{1e300, 1e300, -1e300, -1e300};
        for (const auto& s : drawn) {
            preview.x0 = std::min({preview.x0, s[0], s[2]});
            preview.y0 = std::min({preview.y0, s[1], s[3]});
            preview.x1 = std::max({preview.x1, s[0], s[2]});
            preview.y1 = std::max({preview.y1, s[1], s[3]});
        }
        const std::size_t before = modelSpace().size();
        runAsCommand([&] { EXPECT_TRUE(Frame_PlaceFrame({0, 0}, c.p2, c.direction)); });
        const std::vector<ObjectId> added = addedAfter(before);
        ASSERT_EQ(added.size(), 1u) << what;
        expectBox(box(added[0]), preview.x0, preview.y0, preview.x1, preview.y1, what);
        // Each drawn segment is a side of the copy.
        ObjectPtr<cad::Polyline> copy(added[0], OpenMode::forRead);
        ASSERT_TRUE(copy);
        for (const auto& s : drawn) {
            bool side = false;
            for (unsigned i = 0; i < 4; ++i) {
                const Point2d a = copy->vertices()[i].point, b = copy->vertices()[(i + 1) % 4].point;
                auto same = [](const Point2d& p, double x, double y) {
                    return std::abs(p.x - x) < 1e-6 && std::abs(p.y - y) < 1e-6;
                };
                side = side || (same(a, s[0], s[1]) && same(b, s[2], s[3])) ||
                       (same(b, s[0], s[1]) && same(a, s[2], s[3]));
            }
            EXPECT_TRUE(side) << what;
        }
    }
}

TEST_F(PutFrameJigTest, CursorOnTheFirstPointDrawsNothingAndTinyMovesDoNotRedraw) {
    pickRectangle();
    type({L"@move 100.00000000005,100", L"@move 900,600", L"^C"});
    TK_TEMP jig(true, PutFrame_State::OutlineSegments, PutFrame_State::CornerOffsets, {100, 100}, {100, 100},
                Point3d(100, 100, 0));
    EXPECT_EQ(jig.Drag(), cad::Jig::cancel);
    // Drawn at the start (nothing: the cursor is on the first point) and
    // after the real move only.
    EXPECT_EQ(jig.drawCount(), 2);
    EXPECT_EQ(drawnSegments(jig).size(), 4u);

    type({L"^C"});
    TK_TEMP still(true, PutFrame_State::OutlineSegments, PutFrame_State::CornerOffsets, {100, 100},
                  {100, 100}, Point3d(100, 100, 0));
    EXPECT_EQ(still.Drag(), cad::Jig::cancel);
    EXPECT_EQ(still.drawCount(), 1);
    EXPECT_TRUE(still.lastDraw().primitives().empty());
}

TEST_F(PutFrameJigTest, InsertionPromptFollowsTheCursorAndTabTurnsThePreview) {
    pickRectangle();
    cad::Point2d picked;
    type({L"@move 0,0", L"@key tab", L"@move 1,0", L"5,5"});
    EXPECT_TRUE(
        Frame_DragInsertionPoint(PutFrame_State::OutlineSegments, PutFrame_State::CornerOffsets, picked));
    EXPECT_TRUE(saw(L"点取图框的插入点：( 按Tab键-->改变图框方向 )"));
    EXPECT_EQ(picked.x, 5);
    EXPECT_EQ(picked.y, 5);
    EXPECT_EQ(App_FrameDirection, 1);
    EXPECT_FALSE(App_FrameTabArmed);
    EXPECT_EQ(modelSpace().size(), 1u); // the preview never entered the drawing

    // The preview at the insertion point, turned: M0 (the turned L3) at the
    // cursor, the frame 500 wide and 800 high.
    My_PLine outline(0, PutFrame_State::OutlineSegments, PutFrame_State::CornerOffsets);
    outline.InsertPoint = Point2d(5, 5);
    cad::DrawContext ctx(db_);
    outline.worldDraw(ctx);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const cad::DrawPrimitive& p : ctx.primitives())
        for (const Point3d& q : p.points) {
            x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        }
    expectBox({x0, y0, x1, y1}, 5, 5, 505, 805, "turned preview");

    type({L""});
    EXPECT_FALSE(Frame_DragCornerPoint(PutFrame_State::OutlineSegments, PutFrame_State::CornerOffsets, {0, 0},
                                       picked));
    EXPECT_TRUE(saw(L"点取图框的角点：( 按Tab键-->改变图框方向 )"));
}

TEST_F(PutFrameJigTest, OutlineEntityFilesOnlyTheBaseEntity) {
    My_PLine::rxInit();
    const cad::RxClass* cls = cad::ClassRegistry::instance().find(L"My_PLine");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, My_PLine::desc());
    EXPECT_EQ(cls->dxfName(), L"My_PLine");
    EXPECT_EQ(cls->appName(), L"\"KX_Soft_RodozAzad\"");
    EXPECT_EQ(cls->proxyFlags(), 0xBFF);
    My_PLine::rxInit(); // the same descriptor again: nothing happens
    EXPECT_EQ(cad::ClassRegistry::instance().find(L"My_PLine"), cls);

    pickRectangle();
    My_PLine outline(1, PutFrame_State::OutlineSegments, PutFrame_State::CornerOffsets);
    ASSERT_EQ(outline.Outlines[0].size(), 8u);
    cad::DwgFiler filer(cad::FilerType::fileFiler);
    ASSERT_EQ(outline.dwgOutFields(&filer), cad::Status::ok);
    filer.rewind();
    std::unique_ptr<cad::DbObject> back(cls->create());
    auto* read = dynamic_cast<My_PLine*>(back.get());
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->dwgInFields(&filer), cad::Status::ok);
    EXPECT_EQ(filer.position(), filer.values().size());
    EXPECT_EQ(read->Mode, 0);
    for (const auto& o : read->Outlines) EXPECT_TRUE(o.empty());
    EXPECT_EQ(read->InsertPoint, Point2d(0, 0));
    cad::DrawContext ctx(db_);
    read->worldDraw(ctx);
    EXPECT_TRUE(ctx.primitives().empty());
}

} // namespace
} // namespace putframetest
