// The drawing area of a picked frame: segments gathered from lines,
// polylines and blocks, snapped, joined and cut, the clockwise walk around
// the centre and its corners.
#include "putframe_support.h"

#include "frames/drawing_area.h"

#include "core/reactors.h"

#include "cad/editor.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace putframetest {
namespace {

using Seg = std::array<double, 4>; // x1, y1, x2, y2

class DrawingAreaTest : public PutFrameTest {
protected:
    void compute(std::vector<ObjectId> ids) {
        PutFrame_State::Reset();
        PutFrame_State::FrameIds = std::move(ids);
        Frame_ComputeDrawingArea();
    }
    // The stored segments in world coordinates (absolute, not relative).
    static std::vector<Seg> segments() {
        const auto& s = PutFrame_State::OutlineSegments;
        const Point2d c = PutFrame_State::Centre;
        std::vector<Seg> out;
        for (std::size_t i = 0; i + 1 < s.size(); i += 2)
            out.push_back({s[i].x + c.x, s[i].y + c.y, s[i + 1].x + c.x, s[i + 1].y + c.y});
        return out;
    }
    static std::string text(const std::vector<Seg>& segs) {
        std::ostringstream os;
        for (const Seg& s : segs) os << "(" << s[0] << "," << s[1] << ")-(" << s[2] << "," << s[3] << ") ";
        return os.str();
    }
    static void expectPoint(const Point2d& p, double x, double y, const char* what) {
        EXPECT_NEAR(p.x, x, 1e-9) << what;
        EXPECT_NEAR(p.y, y, 1e-9) << what;
    }
    // Corners as absolute points.
    static void expectCorners(const std::array<Point2d, 4>& expected) {
        for (int k = 0; k < 4; ++k) {
            const std::string what = "L" + std::to_string(k);
            expectPoint(PutFrame_State::Corners[k], expected[k].x, expected[k].y, what.c_str());
            expectPoint(PutFrame_State::CornerOffsets[k], expected[k].x - PutFrame_State::Centre.x,
                        expected[k].y - PutFrame_State::Centre.y, what.c_str());
        }
    }
};

TEST_F(DrawingAreaTest, ClosedRectangle) {
    compute({addRect(600, 750, 1400, 1250)});
    EXPECT_EQ(PutFrame_State::OutlineSegments.size(), 8u);
    expectPoint(PutFrame_State::Centre, 1000, 1000, "centre");
    const std::array<Point2d, 4> L{Point2d(-400, -250), Point2d(400, -250), Point2d(400, 250),
                                   Point2d(-400, 250)};
    for (int k = 0; k < 4; ++k) expectPoint(PutFrame_State::CornerOffsets[k], L[k].x, L[k].y, "offset");
    expectCorners({Point2d(600, 750), Point2d(1400, 750), Point2d(1400, 1250), Point2d(600, 1250)});
    // The walk closes on the rectangle, clockwise from its upper left corner.
    ASSERT_EQ(PutFrame_State::AreaOutline.size(), 5u);
    expectPoint(PutFrame_State::AreaOutline[0], -400, 250, "first");
    expectPoint(PutFrame_State::AreaOutline[1], 400, 250, "second");
    expectPoint(PutFrame_State::AreaOutline[2], 400, -250, "third");
    expectPoint(PutFrame_State::AreaOutline[4], -400, 250, "closing");
    EXPECT_TRUE(PutFrame_State::AttsyncBlocks.empty());
}

TEST_F(DrawingAreaTest, InnerBorderWithTitleBlockInItsLowerRight) {
    // Outer border, inner border, a title block whose top line meets the
    // inner border's right side, and lines inside the title block. Drawn in a
    // block placed at (1000, 500), as frames usually are.
    const ObjectId tk = block(L"A3");
    addRect(0, 0, 420, 297, tk);
    addRect(25, 5, 415, 292, tk);
    line(235, 45, 415, 45, tk);
    line(235, 5, 235, 45, tk);
    line(235, 25, 415, 25, tk);
    line(300, 5, 300, 45, tk);
    compute({reference(tk, Point3d(1000, 500, 0))});
    expectPoint(PutFrame_State::Centre, 1210, 648.5, "centre");
    expectCorners({Point2d(1025, 505), Point2d(1415, 545), Point2d(1415, 792), Point2d(1025, 792)});
    EXPECT_EQ(PutFrame_State::AreaOutline.size(), 9u);
    // A block without attributes needs no synchronising.
    EXPECT_TRUE(PutFrame_State::AttsyncBlocks.empty());
}

TEST_F(DrawingAreaTest, NearlyAxisParallelLinesSnapAndObliqueOnesAreDropped) {
    const ObjectId bottom = line(0, 0, 400, 0.3);       // y 0.15 within 0.4003
    const ObjectId bottom2 = line(50, 0.05, 350, 0.02); // y 0.035 within 0.3 of 0.15: same line
    const ObjectId top = line(400, 300, 0, 300.2);      // drawn right to left
    const ObjectId left = line(0, 0, 0.2, 300);         // x 0.1 snaps onto 0
    const ObjectId right = line(400.1, 300, 400, 0);    // drawn downwards
    const ObjectId slant = line(0, 0, 300, 300);
    compute({bottom, bottom2, top, left, right, slant});
    EXPECT_EQ(text(segments()),
              "(0,0.15)-(400,0.15) (0,300.1)-(400,300.1) (0,0.15)-(0,300.1) (400,0.15)-(400,300.1) ");
    expectCorners({Point2d(0, 0.15), Point2d(400, 0.15), Point2d(400, 300.1), Point2d(0, 300.1)});
}

TEST_F(DrawingAreaTest, CollinearPiecesJoinWhenTheyOverlapOrTouch) {
    const struct {
        const char* name;
        std::vector<Seg> lines;
        const char* horizontal;
    } cases[] = {
        {"overlapping", {{0, 0, 100, 0}, {50, 0, 200, 0}}, "(0,0)-(200,0) "},
        {"touching, the later one drawn backwards", {{0, 0, 100, 0}, {200, 0, 100, 0}}, "(0,0)-(200,0) "},
        {"one inside the other", {{0, 0, 200, 0}, {50, 0, 60, 0}}, "(0,0)-(200,0) "},
        {"with a gap", {{0, 0, 100, 0}, {150, 0, 200, 0}}, "(0,0)-(100,0) (150,0)-(200,0) "},
        {"a third one bridges the gap",
         {{0, 0, 100, 0}, {150, 0, 200, 0}, {90, 0, 160, 0}},
         "(0,0)-(200,0) "},
    };
    for (const auto& c : cases) {
        SetUp();
        std::vector<ObjectId> ids;
        for (const Seg& s : c.lines) ids.push_back(line(s[0], s[1], s[2], s[3]));
        ids.push_back(line(-50, 100, -50, 200)); // a vertical line away from them
        compute(ids);
        std::vector<Seg> segs = segments();
        segs.pop_back();
        EXPECT_EQ(text(segs), c.horizontal) << c.name;
        TearDown();
    }
}

TEST_F(DrawingAreaTest, JunctionsCutThePassingLine) {
    // A horizontal line with a vertical one standing on its middle, and a
    // vertical line with a horizontal one ending on it.
    compute({line(0, 0, 200, 0), line(100, 0, 100, 100), line(300, -100, 300, 100), line(200, 50, 300, 50)});
    EXPECT_EQ(text(segments()), "(0,0)-(100,0) (100,0)-(200,0) (200,50)-(300,50) "
                                "(100,0)-(100,100) (300,-100)-(300,50) (300,50)-(300,100) ");
}

TEST_F(DrawingAreaTest, TextsOnlyUseTheSidesOfTheirPlottedExtents) {
    const ObjectId a = add(new cad::Text(Point3d(100, 100, 0), L"图框", ObjectId(), 10));
    const ObjectId b = add(new cad::Text(Point3d(300, 250, 0), L"A1", ObjectId(), 5));
    const cad::Extents3d ext = App_UcsContext.GetIdsPlotExtents({a, b});
    ASSERT_TRUE(ext.isValidExtents());
    const double x0 = ext.minPoint().x, y0 = ext.minPoint().y, x1 = ext.maxPoint().x, y1 = ext.maxPoint().y;
    compute({a, b});
    const std::vector<Seg> segs = segments();
    ASSERT_EQ(segs.size(), 4u);
    const std::vector<Seg> sides{{x0, y0, x1, y0}, {x0, y1, x1, y1}, {x0, y0, x0, y1}, {x1, y0, x1, y1}};
    for (std::size_t i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(segs[i][k], sides[i][k], 1e-9) << i;
    expectCorners({Point2d(x0, y0), Point2d(x1, y0), Point2d(x1, y1), Point2d(x0, y1)});
}

TEST_F(DrawingAreaTest, BlockWalkLeavesOutFrozenAndOffContentsButEntersOffReferences) {
    const ObjectId frozen = hiddenLayer(L"FZ", false, true);
    const ObjectId off = hiddenLayer(L"OFF", true, false);
    const ObjectId inner = block(L"INNER");
    line(0, 0, 100, 0, inner);
    line(0, 0, 0, 50, inner);
    const ObjectId outer = block(L"OUTER");
    line(0, 200, 100, 200, outer, frozen);            // frozen: left out
    line(0, 300, 100, 300, outer, off);               // off: left out
    reference(inner, Point3d(10, 20, 0), outer, off); // a reference on an off layer: walked into
    const ObjectId invisible = line(0, 400, 100, 400, outer);
    {
        ObjectPtr<cad::Entity> e(invisible, OpenMode::forWrite);
        e->setVisibility(cad::Visibility::invisible);
    }
    App_CadHelper.RememberHiddenLayers();
    compute({reference(outer, Point3d(1000, 0, 0))});
    EXPECT_EQ(text(segments()), "(1010,20)-(1110,20) (1010,20)-(1010,70) ");
}

TEST_F(DrawingAreaTest, ABlockThatHoldsItselfIsWalkedOnce) {
    // A damaged drawing: SELF holds a reference of itself, and A and B hold
    // each other. The walk ends, with each definition's lines once per path.
    const ObjectId self = block(L"SELF");
    line(0, 0, 100, 0, self);
    reference(self, Point3d(5, 5, 0), self);
    const ObjectId a = block(L"A");
    const ObjectId b = block(L"B");
    line(0, 0, 0, 100, a);
    reference(b, Point3d(1, 0, 0), a);
    line(0, 0, 0, 10, b);
    reference(a, Point3d(1, 0, 0), b);
    compute({reference(self, Point3d(0, 0, 0)), reference(a, Point3d(0, 0, 0))});
    // B's line stands on SELF's line, which it cuts.
    EXPECT_EQ(text(segments()), "(0,0)-(1,0) (1,0)-(100,0) (0,0)-(0,100) (1,0)-(1,10) ");
}

TEST_F(DrawingAreaTest, ReferencesWithAttributesAreListedForSynchronising) {
    const ObjectId tk = block(L"TK");
    addRect(0, 0, 100, 50, tk);
    const ObjectId first = reference(tk, Point3d(0, 0, 0));
    const ObjectId second = reference(tk, Point3d(200, 0, 0));
    const ObjectId plain = reference(tk, Point3d(400, 0, 0));
    addAttribute(first);
    addAttribute(second);
    compute({first, plain, second});
    EXPECT_EQ(PutFrame_State::AttsyncBlocks, (std::vector<std::wstring>{L"TK", L"TK"}));
}

TEST_F(DrawingAreaTest, UserCoordinatesAreWalkedAndWorldPointsStored) {
    // With a UCS turned by 90 degrees, the frame's lines are still horizontal
    // and vertical, and its corners come back in world coordinates, L0 being
    // the lower left corner as the user sees it.
    cad::Matrix3d ucs = cad::Matrix3d::rotation(M_PI / 2, cad::Vector3d::zAxis(), Point3d(0, 0, 0));
    ASSERT_EQ(cad::editor().setCurrentUcs(ucs), cad::Status::ok);
    App_UcsContext.Prepare(false);
    ASSERT_TRUE(App_UcsContext.UcsActive);
    compute({addRect(0, 0, 100, 200)});
    expectPoint(PutFrame_State::Centre, 50, 100, "centre");
    // The UCS x axis is world +y: the user's lower left is world (100, 0).
    expectPoint(PutFrame_State::Corners[0], 100, 0, "L0");
    expectPoint(PutFrame_State::Corners[2], 0, 200, "L2");
}

TEST_F(DrawingAreaTest, NothingMeasurableGivesAnEmptyArea) {
    const ObjectId gone = line(0, 0, 10, 0);
    {
        ObjectPtr<cad::Entity> e(gone, OpenMode::forWrite);
        e->erase();
    }
    compute({gone, ObjectId()});
    EXPECT_TRUE(PutFrame_State::OutlineSegments.empty());
    EXPECT_TRUE(PutFrame_State::AreaOutline.empty());
    expectCorners({Point2d(0, 0), Point2d(0, 0), Point2d(0, 0), Point2d(0, 0)});
}

TEST_F(DrawingAreaTest, ResetEmptiesTheRecord) {
    compute({addRect(0, 0, 10, 10)});
    App_CollectAppended = true;
    App_AppendedIds.push_back(ObjectId());
    PutFrame_State::Reset();
    EXPECT_TRUE(PutFrame_State::FrameIds.empty());
    EXPECT_TRUE(PutFrame_State::OutlineSegments.empty());
    EXPECT_TRUE(PutFrame_State::AreaOutline.empty());
    EXPECT_TRUE(App_AppendedIds.empty());
    EXPECT_FALSE(App_CollectAppended);
    expectPoint(PutFrame_State::Centre, 0, 0, "centre");
    expectPoint(PutFrame_State::Corners[2], 0, 0, "corner");
}

} // namespace
} // namespace putframetest

namespace putframetest {
namespace {

// A chain of 70 blocks, each a line (0,0)-(0,1) and a reference of the next at (0,1): the
// walk gathers the lines of the 64 levels the host draws, y 0 to 64, and no more.
TEST_F(DrawingAreaTest, ChainDeeperThanTheHostDrawsIsWalkedTo64Levels) {
    std::vector<ObjectId> chain;
    for (int i = 0; i < 70; ++i) chain.push_back(block(L"C" + std::to_wstring(i)));
    for (int i = 0; i < 70; ++i) {
        line(0, 0, 0, 1, chain[std::size_t(i)]);
        if (i + 1 < 70) reference(chain[std::size_t(i) + 1], Point3d(0, 1, 0), chain[std::size_t(i)]);
    }
    compute({reference(chain[0], Point3d(0, 0, 0))});
    double top = -1;
    for (const Seg& s : segments()) top = std::max({top, s[1], s[3]});
    EXPECT_NEAR(top, 64, 1e-9) << text(segments());
}

} // namespace
} // namespace putframetest
