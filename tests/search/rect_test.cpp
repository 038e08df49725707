// The rectangle test, the edge match and the zigzag fence.

#include "frames/frame_rect.h"

#include "search_support.h"

#include <cmath>
#include <memory>

namespace searchtest {
namespace {

// Each case builds an unsaved lightweight polyline and checks the rectangle verdict; the cases
// show that a gap of 0.5 between a fifth vertex and the start counts as closed while 1.0 does not,
// and that a width of 0.0005 passes while 0.000005 fails.
TEST(FrameRect, PolylineCases) {
    struct Case {
        const char* name;
        std::vector<Point2d> pts;
        bool closed;
        bool rect;
    };
    const Case cases[] = {
        {"closed 420x297", {{0, 0}, {420, 0}, {420, 297}, {0, 297}}, true, true},
        {"open 420x297", {{0, 0}, {420, 0}, {420, 297}, {0, 297}}, false, false},
        {"five vertices, gap 0.5", {{0, 0}, {420, 0}, {420, 297}, {0, 297}, {0, 0.5}}, false, true},
        {"five vertices, gap 1.0", {{0, 0}, {420, 0}, {420, 297}, {0, 297}, {0, 1.0}}, false, false},
        {"sides leaning by 0.3", {{0, 0}, {420, 0.3}, {420.3, 297}, {0.3, 297.3}}, true, true},
        {"rhombus", {{210, 0}, {420, 148.5}, {210, 297}, {0, 148.5}}, true, false},
        {"0.0005 wide", {{0, 0}, {0.0005, 0}, {0.0005, 297}, {0, 297}}, true, true},
        {"0.000005 wide", {{0, 0}, {0.000005, 0}, {0.000005, 297}, {0, 297}}, true, false},
        {"three vertices", {{0, 0}, {420, 0}, {420, 297}}, true, false},
        {"six vertices", {{0, 0}, {200, 0}, {420, 0}, {420, 297}, {0, 297}, {0, 0}}, true, false},
        // A repeated vertex is merged with its neighbour.
        {"doubled vertex", {{0, 0}, {420, 0}, {420, 0.000001}, {420, 297}, {0, 297}}, true, true},
    };
    for (const auto& c : cases) {
        // The polyline never enters a database, so the unique_ptr deletes it at the end of each
        // pass.
        std::unique_ptr<cad::Polyline> pl(lwpoly(c.pts, c.closed));
        EXPECT_EQ(Frame_IsRectPolyline(pl.get()), c.rect) << c.name;
    }
}

// Heavy polylines pass with four vertices and no closed flag, and a vertex raised to z=5 does not
// spoil the 3D one.
TEST(FrameRect, HeavyPolylinesNeedNoClosedFlag) {
    cad::Polyline3d p3;
    for (auto p : {Point3d(0, 0, 0), Point3d(420, 0, 5), Point3d(420, 297, 0), Point3d(0, 297, 0)})
        p3.appendVertex(p);
    EXPECT_TRUE(Frame_IsRectPolyline(&p3));

    cad::Polyline2d p2;
    for (auto p : {Point3d(0, 0, 0), Point3d(420, 0, 0), Point3d(420, 297, 0), Point3d(0, 297, 0)}) {
        cad::PolylineVertex v;
        v.position = p;
        p2.appendVertex(v);
    }
    EXPECT_TRUE(Frame_IsRectPolyline(&p2));

    // An entity that is not a polyline, and a null pointer, both give false.
    cad::Line l(Point3d(0, 0, 0), Point3d(420, 0, 0));
    EXPECT_FALSE(Frame_IsRectPolyline(&l));
    EXPECT_FALSE(Frame_IsRectPolyline(nullptr));
}

TEST(FrameRect, CornersThroughTheTransformStack) {
    std::unique_ptr<cad::Polyline> pl(lwpoly({{0, 0}, {42, 0}, {42, 29.7}, {0, 29.7}}, true));
    // The inner matrix scales by 10, the outer one moves by (100, 50): the
    // last matrix applies first.
    Frame_TransformStack stack{cad::Matrix3d::translation({100, 50, 0}), cad::Matrix3d::scaling(10.0)};
    Point2d lo, hi;
    // Worked numbers: the corner (42, 29.7) is first scaled by 10 to (420, 297), then moved by
    // (100, 50) to (520, 347).
    ASSERT_TRUE(Frame_RectFromPolyline(pl.get(), true, stack, lo, hi));
    EXPECT_NEAR(lo.x, 100, 1e-9);
    EXPECT_NEAR(lo.y, 50, 1e-9);
    EXPECT_NEAR(hi.x, 520, 1e-9);
    EXPECT_NEAR(hi.y, 347, 1e-9);
    // With the flag false the stack is not applied, so the far corner keeps x = 42.
    ASSERT_TRUE(Frame_RectFromPolyline(pl.get(), false, stack, lo, hi));
    EXPECT_NEAR(hi.x, 42, 1e-9);
}

TEST(FrameRect, EdgeMatchesEitherDirection) {
    // An edge matches when its ends lie near the expected ends in either order; the second check
    // gives them reversed, each 0.4 away.
    EXPECT_TRUE(Frame_EdgeMatches({0, 0, 0}, {0, 297, 0}, 0, 0, 0, 297, 0.5));
    EXPECT_TRUE(Frame_EdgeMatches({0.4, 297, 0}, {0, -0.4, 0}, 0, 0, 0, 297, 0.5));
    EXPECT_FALSE(Frame_EdgeMatches({0, 0, 0}, {0, 296, 0}, 0, 0, 0, 297, 0.5));
    // An end exactly 0.5 away already fails, so the tolerance excludes its bound.
    EXPECT_FALSE(Frame_EdgeMatches({0, 0, 0}, {0, 297.5, 0}, 0, 0, 0, 297, 0.5));
}

TEST(FrameRect, ZigzagFence) {
    // Wider than tall: lines of constant y, from the first corner to the second.
    auto wide = Frame_BuildZigzagFence(10, 20, 110, 50, 3);
    ASSERT_EQ(wide.size(), 8u);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_DOUBLE_EQ(wide[2 * i].x, 10);
        EXPECT_DOUBLE_EQ(wide[2 * i + 1].x, 110);
        EXPECT_NEAR(wide[2 * i].y, 20 + i * 10.0, 1e-9);
        EXPECT_NEAR(wide[2 * i + 1].y, 20 + i * 10.0, 1e-9);
        EXPECT_EQ(wide[2 * i].z, 0);
    }
    // A square counts as tall: lines of constant x.
    auto tall = Frame_BuildZigzagFence(0, 0, 30, 30, 15);
    ASSERT_EQ(tall.size(), 32u);
    EXPECT_DOUBLE_EQ(tall[2].x, 2);
    EXPECT_DOUBLE_EQ(tall[2].y, 0);
    EXPECT_DOUBLE_EQ(tall[3].y, 30);
    EXPECT_NEAR(tall.back().x, 30, 1e-9);
}

} // namespace
} // namespace searchtest
