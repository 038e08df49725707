// Selections over the fixture drawing frames.dxf: four lines of a frame 100 x 50 at the
// origin (layer FRAME), a circle at (50,25) r 10 and a text at (10,10) (layer NOTE), a
// closed polyline 150..250 x 0..50 (FRAME), and a reference of block TB at (300,0).
#include "host_test_support.h"

#include "cad/entity.h"
#include "cad/resbuf.h"

using namespace cad;
using hosttest::HostTest;

namespace {

// Builds a linked chain of string cells, one for each (group code, text) pair, in the order given,
// and hands the head to a ResBufChain.
ResBufChain chain(std::initializer_list<std::pair<int, const wchar_t*>> cells) {
    ResBuf* head = nullptr;
    ResBuf* tail = nullptr;
    for (const auto& [code, text] : cells) {
        ResBuf* rb = newRbString(code, text);
        (tail ? tail->next : head) = rb;
        tail = rb;
    }
    return ResBufChain(head);
}

std::vector<std::wstring> kinds(const SelectionSet& ss) {
    std::vector<std::wstring> out;
    // An id whose class cannot be told is listed as "?", so the comparison fails visibly instead
    // of crashing.
    for (ObjectId id : ss.ids()) out.push_back(id.objectClass() ? id.objectClass()->dxfName() : L"?");
    return out;
}

std::vector<std::wstring> layers(const SelectionSet& ss) {
    std::vector<std::wstring> out;
    for (ObjectId id : ss.ids()) {
        // Each entity is opened for read only to get its layer; an id that fails to open yields
        // "?".
        ObjectPtr<Entity> e(id, OpenMode::forRead);
        out.push_back(e ? e->layer() : L"?");
    }
    return out;
}

// Builds a request from a mode, its points and an optional filter and runs ssget with it, without
// any typed input.
PromptStatus select(const std::wstring& mode, std::vector<Point3d> pts, const ResBuf* filter,
                    SelectionSet& ss) {
    Editor::SelectRequest rq;
    rq.mode = mode;
    rq.points = std::move(pts);
    rq.filter = filter;
    return editor().ssget(rq, ss);
}

} // namespace

TEST_F(HostTest, FenceWithTypeFilterSelectsWhatItCrossesInDrawingOrder) {
    ASSERT_NE(openFixture(), nullptr);
    // Group code 0 matches the entity type, without regard to case ("lwpolyline" matches
    // LWPOLYLINE), and the -4 cells bracket an OR of the two types.
    auto lines = chain({{-4, L"<or"}, {0, L"LINE"}, {0, L"lwpolyline"}, {-4, L"or>"}});
    SelectionSet ss;
    ASSERT_EQ(select(L"_F", {{-10, 25, 0}, {260, 25, 0}}, lines.get(), ss), PromptStatus::normal);
    // The fence at y = 25 from x = -10 to 260 crosses the frame's left and right edges (x = 0 and
    // 100) and the polyline (x = 150 and 250); the polyline counts once.
    EXPECT_EQ(kinds(ss), (std::vector<std::wstring>{L"LINE", L"LINE", L"LWPOLYLINE"}));
    // The same fence without a filter also meets the circle.
    ASSERT_EQ(select(L"F", {{-10, 25, 0}, {260, 25, 0}}, nullptr, ss), PromptStatus::normal);
    // The circle, spanning x = 40..60 on y = 25, is the fourth entity the unfiltered fence meets.
    EXPECT_EQ(ss.length(), 4u);
    // Through the chain of point cells, as the plug-in builds it.
    ResBufChain pts(newRbPoint(10, Point3d(-10, 25, 0)));
    pts->next = newRbPoint(10, Point3d(5, 25, 0));
    // This fence ends at x = 5, so among the lines it reaches only the frame's left edge.
    ASSERT_EQ(editor().ssgetFence(pts.get(), lines.get(), ss), PromptStatus::normal);
    EXPECT_EQ(ss.length(), 1u);
    // A fence that meets nothing is an error.
    EXPECT_EQ(select(L"F", {{500, 500, 0}, {600, 600, 0}}, nullptr, ss), PromptStatus::error);
    EXPECT_TRUE(ss.empty());
}

TEST_F(HostTest, WindowsCrossingsAllAndFiltersOfLayersAndLogic) {
    ASSERT_NE(openFixture(), nullptr);
    SelectionSet ss;
    ASSERT_EQ(select(L"W", {{-1, -1, 0}, {101, 51, 0}}, nullptr, ss), PromptStatus::normal);
    // The window -1..101 x -1..51 encloses the four frame lines, the circle and the text; the
    // polyline and the block reference lie outside it.
    EXPECT_EQ(ss.length(), 6u);
    ASSERT_EQ(select(L"C", {{90, 20, 0}, {160, 30, 0}}, nullptr, ss), PromptStatus::normal);
    // The crossing box 90..160 x 20..30 touches the frame's right edge and the polyline's left
    // edge, but not the circle.
    EXPECT_EQ(kinds(ss), (std::vector<std::wstring>{L"LINE", L"LWPOLYLINE"}));
    // A comma separates alternatives in one type cell.
    auto textsAndBlocks = chain({{0, L"Text,insert"}});
    ASSERT_EQ(select(L"X", {}, textsAndBlocks.get(), ss), PromptStatus::normal);
    EXPECT_EQ(kinds(ss), (std::vector<std::wstring>{L"TEXT", L"INSERT"}));
    // The NOT bracket drops layer FRAME and "~TEXT" drops texts, which leaves the circle and the
    // block reference.
    auto notFrame = chain({{-4, L"<not"}, {8, L"FRAME"}, {-4, L"not>"}, {0, L"~TEXT"}});
    ASSERT_EQ(select(L"X", {}, notFrame.get(), ss), PromptStatus::normal);
    EXPECT_EQ(kinds(ss), (std::vector<std::wstring>{L"CIRCLE", L"INSERT"}));
    // "fr*" is a wildcard on the layer name, matched without regard to case.
    auto frameLayer = chain({{8, L"fr*"}, {0, L"LINE"}});
    ASSERT_EQ(select(L"X", {}, frameLayer.get(), ss), PromptStatus::normal);
    EXPECT_EQ(layers(ss), (std::vector<std::wstring>(4, L"FRAME")));
}

TEST_F(HostTest, SelectionsSeeOnlyWhatTheViewShows) {
    ASSERT_NE(openFixture(), nullptr);
    // After zooming to 0..60 x 0..60, only entities inside the view can be selected.
    ASSERT_EQ(editor().zoomWindow(Point3d(0, 0, 0), Point3d(60, 60, 0)), Status::ok);
    auto lines = chain({{0, L"LINE"}});
    SelectionSet ss;
    ASSERT_EQ(select(L"F", {{-10, 25, 0}, {260, 25, 0}}, lines.get(), ss), PromptStatus::normal);
    EXPECT_EQ(ss.length(), 1u); // the frame's right edge lies off screen
    // The window holds the whole polyline, yet it lies off screen, so nothing is found and the
    // status is error.
    EXPECT_EQ(select(L"W", {{140, -1, 0}, {260, 60, 0}}, nullptr, ss), PromptStatus::error);
}

TEST_F(HostTest, PersonSelectsByPicksWindowsAndKeywords) {
    ASSERT_NE(openFixture(), nullptr);
    Editor::SelectRequest rq;
    rq.mode = L"_:$";
    rq.addPrompt = L"\n选择图形：";
    SelectionSet ss;
    struct Case {
        std::vector<std::wstring> lines;
        std::wstring mode;
        PromptStatus status;
        std::size_t count;
    };
    const Case cases[] = {
        {{L"0,25", L"0,25", L""}, L":$", PromptStatus::normal, 1},    // a pick, picked again
        {{L"-5,-5", L"105,55", L""}, L":$", PromptStatus::normal, 6}, // pick on nothing: window
        {{L"105,55", L"95,45", L""}, L":$", PromptStatus::normal, 2}, // right to left: crossing
        {{L"W", L"-1,-1", L"101,51", L"R", L"50,35", L""}, L"", PromptStatus::normal, 5},
        {{L"F", L"-10,25", L"260,25", L"", L""}, L":$", PromptStatus::normal, 4},
        {{L"100,25", L"0,25"}, L":S", PromptStatus::normal, 1}, // single: the first pick ends it
        {{L""}, L":$", PromptStatus::error, 0},                 // Enter on nothing
        {{L"0,25", L"^C"}, L":$", PromptStatus::cancel, 0},
    };
    // Each case queues its typed lines, then runs ssget with the case's mode; the set is checked
    // after every run, including failed ones.
    for (const Case& c : cases) {
        type(c.lines);
        rq.mode = c.mode;
        EXPECT_EQ(editor().ssget(rq, ss), c.status) << c.lines.front().size();
        EXPECT_EQ(ss.length(), c.count);
    }
    // The typed input is echoed after the add prompt.
    EXPECT_TRUE(saw(L"选择图形：0,25"));
    EXPECT_TRUE(saw(L"1 found"));
    // The "R" case removes the circle, picked at (50,35) on its top, from the six windowed
    // entities, which leaves five.
    EXPECT_TRUE(saw(L"1 removed"));
    // Picks with a filter take only what passes it.
    auto circles = chain({{0, L"CIRCLE"}});
    rq.filter = circles.get();
    rq.mode = L":$";
    // The pick at (60,25) hits the circle's right side; the window then finds six entities, but
    // only the circle passes the filter, and it is kept once.
    type({L"60,25", L"W", L"-1,-1", L"101,51", L""});
    EXPECT_EQ(editor().ssget(rq, ss), PromptStatus::normal);
    EXPECT_EQ(kinds(ss), (std::vector<std::wstring>{L"CIRCLE"}));
}

TEST_F(HostTest, EntityPickTakesTheObjectUnderThePickBox) {
    ASSERT_NE(openFixture(), nullptr);
    // The first pick misses everything and is answered with "Nothing found"; the second lies 0.2
    // from the polyline's left edge, inside the pick box.
    type({L"500,500", L"150.2,25"});
    ObjectId id;
    Point3d at;
    ASSERT_EQ(editor().entSel(L"\nPick one: ", id, at), PromptStatus::normal);
    EXPECT_EQ(id.objectClass()->dxfName(), L"LWPOLYLINE");
    EXPECT_TRUE(saw(L"Nothing found"));
    // The cursor is left at the last picked point.
    EXPECT_TRUE(editor().cursorPoint().isEqualTo(Point3d(150.2, 25, 0)));
    type({L""});
    // An empty answer ends entSel with error.
    EXPECT_EQ(editor().entSel(L"\nPick one: ", id, at), PromptStatus::error);
}
