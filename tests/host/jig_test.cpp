// Jigs, input-point monitors and the window-message watcher.
#include "host_test_support.h"

#include "cad/curves.h"
#include "cad/input_point.h"
#include "cad/jig.h"
#include "cad/window_messages.h"

using namespace cad;
using hosttest::HostTest;

namespace {

// Rubber-bands a rectangle from a fixed corner, as the plug-in's rectangle jig does.
class RectJig : public Jig {
public:
    // All four vertices start on the first corner, so the closed polyline is a point until
    // update() moves vertices 1 to 3; vertex 0 stays on the fixed corner for the jig's whole life.
    explicit RectJig(const Point3d& first) : first_(first) {
        for (int i = 0; i < 4; ++i) poly_.addVertexAt(unsigned(i), Point2d(first.x, first.y));
        poly_.setClosed(true);
    }
    // A repeated cursor point returns noChange only when acquirePoint said normal, so the jig
    // skips that redraw; cancel, null and keyword results still pass through. samples counts only
    // points that differ from the previous one.
    DragStatus sampler() override {
        Point3d p;
        DragStatus s = acquirePoint(p);
        if (p.isEqualTo(second_)) return s != normal ? s : noChange;
        second_ = p;
        ++samples;
        return s;
    }
    // Vertex 1 takes the first corner's x and the cursor's y, vertex 2 is the cursor, and vertex 3
    // takes the cursor's x and the first corner's y. For example, first (0,0) and cursor (30,30)
    // give (0,30), (30,30) and (30,0).
    bool update() override {
        poly_.setPointAt(1, Point2d(first_.x, second_.y));
        poly_.setPointAt(2, Point2d(second_.x, second_.y));
        poly_.setPointAt(3, Point2d(second_.x, first_.y));
        return true;
    }
    // The polyline is a member, so the returned pointer is good only while the jig lives; the
    // const_cast lets the const accessor hand out a writable entity.
    Entity* entity() const override { return const_cast<Polyline*>(&poly_); }
    Point3d second_;
    int samples = 0;

private:
    Point3d first_;
    Polyline poly_;
};

// Each call records the raw cursor point and draws one segment one unit long along x, so the
// transients of a call hold exactly one primitive.
struct CountingMonitor : InputPointMonitor {
    std::vector<Point3d> points;
    Status monitorInputPoint(InputPointContext& ctx) override {
        points.push_back(ctx.rawPoint);
        ctx.drawContext->polyline(std::vector<Point3d>{ctx.rawPoint, ctx.rawPoint + Vector3d(1, 0, 0)});
        return Status::ok;
    }
};

// A global, because watchTab is registered as a plain function and cannot capture; the key test
// clears it before use.
std::vector<std::wstring> keyLog;

// Only key-down messages are logged, with wParam in decimal. A Tab while a command runs queues a
// string that starts with that control character and then names AFTERTAB.
void watchTab(const WindowMessage& msg) {
    if (msg.message != kWmKeyDown) return;
    keyLog.push_back(L"down " + std::to_wstring(msg.wParam));
    if (msg.wParam == 0x09 && commandDepth() > 0)
        docManager().sendStringToExecute(docManager().curDocument(),
                                         std::wstring(1, L'\x03') + L"AFTERTAB\n");
}

} // namespace

TEST_F(HostTest, JigSamplesCursorMovesAndEndsOnThePick) {
    newDrawing();
    struct Case {
        std::vector<std::wstring> lines;
        Jig::DragStatus status;
        int draws;
    };
    // Case one draws four times: the initial draw, 10,10, 20,5 and the pick, while the second
    // 10,10 changes nothing. The empty line yields null after only the initial draw. "nonsense" is
    // refused as a point, and "Tab" then matches the second keyword of "Exit Tab".
    const Case cases[] = {
        // initial draw, two moves (the repeated point is no change), the final pick
        {{L"@move 10,10", L"@move 10,10", L"@move 20,5", L"30,30"}, Jig::normal, 4},
        {{L"@move 5,5", L"^C"}, Jig::cancel, 2},
        {{L""}, Jig::null, 1},
        {{L"nonsense", L"Tab"}, Jig::DragStatus(Jig::keyword1 + 1), 1},
    };
    // type() queues the lines before the jig exists; drag() then reads them. Each case gets a
    // fresh jig anchored at the origin.
    for (const Case& c : cases) {
        type(c.lines);
        RectJig jig(Point3d(0, 0, 0));
        jig.setKeywordList(L"Exit Tab");
        EXPECT_EQ(jig.drag(), c.status);
        EXPECT_EQ(jig.drawCount(), c.draws);
        // Only a normal end has a picked corner: second_ holds the pick, and the points of the
        // last draw's first primitive include it.
        if (c.status == Jig::normal) {
            EXPECT_TRUE(jig.second_.isEqualTo(Point3d(30, 30, 0)));
            ASSERT_FALSE(jig.lastDraw().primitives().empty());
            const auto& pts = jig.lastDraw().primitives().front().points;
            EXPECT_TRUE(std::any_of(pts.begin(), pts.end(),
                                    [](const Point3d& p) { return p.isEqualTo(Point3d(30, 30, 0)); }));
        }
    }
    // The message comes from the "nonsense" line of the keyword case.
    EXPECT_TRUE(saw(L"Invalid point."));
}

TEST_F(HostTest, InputPointMonitorsDrawAtEveryCursorMoveOfTheirDocument) {
    Document* doc = newDrawing();
    CountingMonitor mon;
    ASSERT_EQ(doc->inputPointManager()->addPointMonitor(&mon), Status::ok);
    // A monitor is held once per manager; a second add is refused with duplicateKey.
    EXPECT_EQ(doc->inputPointManager()->addPointMonitor(&mon), Status::duplicateKey);
    // Typed points are in the UCS, shifted 100 along x, while the monitor receives world points:
    // the move to 3,4 arrives as (103,4,0).
    editor().setCurrentUcs(Matrix3d::translation(Vector3d(100, 0, 0)));
    type({L"@move 1,2", L"@move 3,4", L"5,6"});
    Point3d p;
    ASSERT_EQ(editor().getPoint(nullptr, L"\nPoint: ", p), PromptStatus::normal);
    // Only the two @move lines reach the monitor; the final pick 5,6 does not.
    ASSERT_EQ(mon.points.size(), 2u);
    EXPECT_TRUE(mon.points[1].isEqualTo(Point3d(103, 4, 0))); // world coordinates
    EXPECT_EQ(doc->inputPointManager()->lastTransients().primitives().size(), 1u);
    // Another document's monitors are not called.
    Document* other = newDrawing();
    // With the second drawing current, a cursor move calls that drawing's manager once and leaves
    // the first drawing's monitor alone.
    editor().moveCursor(Point3d(0, 0, 0));
    EXPECT_EQ(mon.points.size(), 2u);
    EXPECT_EQ(other->inputPointManager()->callCount(), 1);
    EXPECT_EQ(doc->inputPointManager()->removePointMonitor(&mon), Status::ok);
    // Removing a monitor that is no longer held reports keyNotFound.
    EXPECT_EQ(doc->inputPointManager()->removePointMonitor(&mon), Status::keyNotFound);
}

TEST_F(HostTest, KeyWatcherSeesPressedKeysAndItsCancelEndsTheWaitingPrompt) {
    newDrawing();
    keyLog.clear();
    std::vector<std::wstring> ran;
    // WAITER records whether its point prompt ended in cancel.
    commandStack().addCommand(L"G", L"WAITER", L"WAITER", 0, [&] {
        Point3d p;
        ran.push_back(editor().getPoint(nullptr, L"\nPoint: ", p) == PromptStatus::cancel ? L"cancelled"
                                                                                          : L"point");
    });
    commandStack().addCommand(L"G", L"AFTERTAB", L"AFTERTAB", 0, [&] { ran.push_back(L"aftertab"); });
    ASSERT_TRUE(registerWatchWinMsg(watchTab));
    std::vector<std::pair<int, bool>> hooked;
    setKeyHook([&](int vk, bool down) { hooked.emplace_back(vk, down); });
    // "@key s" and "@key tab" press keys, and "@hold tab" leaves Tab held, as isKeyHeld shows
    // below.
    type({L"WAITER", L"@key s", L"@key tab", L"@hold tab"});
    runUntilInputEnds();
    // Tab went down twice but AFTERTAB runs once, because the watcher queues only while
    // commandDepth() is above zero.
    EXPECT_EQ(ran, (std::vector<std::wstring>{L"cancelled", L"aftertab"}));
    EXPECT_EQ(keyLog, (std::vector<std::wstring>{L"down 83", L"down 9", L"down 9"}));
    EXPECT_TRUE(isKeyHeld(0x09));
    // Five hook calls are consistent with a press and a release for each @key and a press alone
    // for @hold.
    EXPECT_EQ(hooked.size(), 5u);
    EXPECT_TRUE(removeWatchWinMsg(watchTab));
    EXPECT_FALSE(removeWatchWinMsg(watchTab));
    EXPECT_EQ(keyCodeFromName(L"F4"), 0x73);
    // Lower-case names are accepted, and an unknown name maps to 0.
    EXPECT_EQ(keyCodeFromName(L"pgdn"), 0x22);
    EXPECT_EQ(keyCodeFromName(L"nokey"), 0);
}
