#include "cad/color.h"
#include "cad/geometry.h"
#include "cad/polygon_set.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cad;

TEST(Geometry, VectorsAndTheArbitraryAxisRule) {
    EXPECT_EQ(Vector3d(1, 0, 0).crossProduct({0, 1, 0}), Vector3d(0, 0, 1));
    EXPECT_EQ(Vector3d(3, 4, 0).normal(), Vector3d(0.6, 0.8, 0));
    EXPECT_EQ(Vector3d().normal(), Vector3d());
    // Near the Z axis the rule crosses world Y with the normal, else world Z.
    EXPECT_TRUE(Vector3d(0, 0, 1).perpVector().isEqualTo({1, 0, 0}));
    EXPECT_TRUE(Vector3d(0, 0, -1).perpVector().isEqualTo({-1, 0, 0}));
    EXPECT_TRUE(Vector3d(1, 0, 0).perpVector().isEqualTo({0, 1, 0}));
    Vector3d r = Vector3d(1, 0, 0).rotatedBy(kPi / 2, {0, 0, 1});
    EXPECT_TRUE(r.isEqualTo({0, 1, 0}));
    Tolerance t{1e-10, 1e-5};
    EXPECT_TRUE(Vector3d(1, 0, 0).isCodirectionalTo({1, 1e-6, 0}, t));
    EXPECT_FALSE(Vector3d(1, 0, 0).isCodirectionalTo({1, 1e-3, 0}, t));
    EXPECT_FALSE(Vector3d(1, 0, 0).isCodirectionalTo({-1, 0, 0}, t));
    EXPECT_TRUE(Vector3d(1, 0, 0).isParallelTo({-1, 0, 0}));
}

TEST(Geometry, Matrices) {
    Matrix3d m = Matrix3d::translation({10, 0, 0}) * Matrix3d::rotation(kPi / 2, {0, 0, 1}, {1, 1, 0}) *
                 Matrix3d::scaling(2, {0, 0, 0});
    Point3d p = Point3d(1, 0, 0).transformedBy(m);
    // scale: (2,0), rotate about (1,1) by 90 deg: (2,1)... then translate.
    EXPECT_TRUE(p.isEqualTo({12, 2, 0}, Tolerance{1e-9, 1e-9}));
    Matrix3d inv = m.inverse();
    EXPECT_TRUE(p.transformedBy(inv).isEqualTo({1, 0, 0}, Tolerance{1e-9, 1e-9}));
    EXPECT_TRUE((m * inv).isIdentity(1e-12));
    // Vectors ignore the translation.
    EXPECT_TRUE(Vector3d(1, 0, 0).transformedBy(m).isEqualTo({0, 2, 0}, Tolerance{1e-9, 1e-9}));
    bool singular = false;
    Matrix3d::scaling(0.0).inverse(&singular);
    EXPECT_TRUE(singular);
    EXPECT_TRUE(Matrix3d::rotation(0.3, {0, 0, 1}).isUniScaledOrtho());
    EXPECT_FALSE(Matrix3d::scaling(1, 2, 1).isUniScaledOrtho());
    // Object coordinate systems: a plane's axes map onto the world and back.
    Vector3d n(0.3, -0.5, 0.8);
    Matrix3d o = Matrix3d::planeToWorld(n);
    EXPECT_TRUE(Vector3d(0, 0, 1).transformedBy(o).isEqualTo(n.normal(), Tolerance{1e-9, 1e-9}));
    EXPECT_TRUE((o * Matrix3d::worldToPlane(n)).isIdentity(1e-12));
}

TEST(Geometry, ExtentsTransformAsTheBoxOfAllCorners) {
    Extents3d e;
    EXPECT_TRUE(e.isEmpty());
    e.addPoint({0, 0, 0}).addPoint({2, 1, 0});
    Extents3d other({-1, 5, 0}, {0, 6, 0});
    e.addExt(other).addExt(Extents3d());
    EXPECT_EQ(e.minPoint(), Point3d(-1, 0, 0));
    EXPECT_EQ(e.maxPoint(), Point3d(2, 6, 0));
    Extents3d box({0, 0, 0}, {2, 1, 0});
    box.transformBy(Matrix3d::rotation(kPi / 4, {0, 0, 1}));
    double s = std::sqrt(0.5);
    EXPECT_NEAR(box.minPoint().x, -s, 1e-12);
    EXPECT_NEAR(box.maxPoint().x, 2 * s, 1e-12);
    EXPECT_NEAR(box.maxPoint().y, 3 * s, 1e-12);
    EXPECT_FALSE(box.set({1, 1, 0}, {0, 0, 0})); // a minimum above its maximum is refused
    EXPECT_NEAR(box.maxPoint().y, 3 * s, 1e-12);
}

TEST(Geometry, BulgeArcs) {
    // A half circle from (0,0) to (2,0), counter-clockwise (below the chord).
    BulgeArc a = bulgeToArc({0, 0}, {2, 0}, 1.0);
    EXPECT_NEAR(a.radius, 1.0, 1e-12);
    EXPECT_TRUE(a.center.isEqualTo({1, 0}, Tolerance{1e-12, 1e-12}));
    EXPECT_NEAR(a.sweep, kPi, 1e-12);
    std::vector<Point2d> pts{{0, 0}};
    tessellateBulge({0, 0}, {2, 0}, 1.0, 0.001, pts);
    EXPECT_TRUE(pts.back().isEqualTo({2, 0}));
    double minY = 0;
    for (const auto& p : pts) minY = std::min(minY, p.y);
    EXPECT_NEAR(minY, -1.0, 0.002);
}

TEST(Geometry, RegionsSubtractAndArea) {
    PolygonSet outer({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    PolygonSet hole({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
    EXPECT_NEAR(outer.area(), 100.0, 1e-9);
    ASSERT_TRUE(outer.subtract(hole));
    EXPECT_NEAR(outer.area(), 96.0, 1e-9);
    // Two coinciding outlines cancel each other.
    PolygonSet a({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    ASSERT_TRUE(a.subtract(PolygonSet({{0, 0}, {1, 0}, {1, 1}, {0, 1}})));
    EXPECT_NEAR(a.area(), 0.0, 1e-12);
    // Clockwise rings count as areas too; large coordinates keep their precision.
    PolygonSet cw({{1e6, 1e6}, {1e6, 1e6 + 1}, {1e6 + 1, 1e6 + 1}, {1e6 + 1, 1e6}});
    EXPECT_NEAR(cw.area(), 1.0, 1e-6);
    EXPECT_TRUE(PolygonSet({{0, 0}, {1, 1}}).isEmpty());
}

TEST(Geometry, IndexPaletteAndTrueColours) {
    EXPECT_EQ(paletteRgb(1), (Rgb{255, 0, 0}));
    EXPECT_EQ(paletteRgb(7), (Rgb{255, 255, 255}));
    EXPECT_EQ(paletteValue(1), 0x0000FFu); // red in the low byte
    EXPECT_EQ(paletteValue(5), 0xFF0000u);
    // Every index colour maps back to an index of the same colour (the first
    // of equal ones); a nearby true colour to its nearest index.
    for (int i = 1; i <= 255; ++i)
        EXPECT_EQ(paletteRgb(nearestColorIndex(paletteRgb(i))), paletteRgb(i)) << i;
    EXPECT_EQ(nearestColorIndex(paletteRgb(118)), 118);
    EXPECT_EQ(nearestColorIndex({250, 5, 5}), 1);
    // Colours the palette holds twice go to the first index that has them.
    EXPECT_EQ(nearestColorIndex({255, 0, 0}), 1);     // also index 10
    EXPECT_EQ(nearestColorIndex({255, 255, 255}), 7); // also index 255
    Color tc = Color::fromRgb(0, 0, 250);
    EXPECT_TRUE(tc.isByColor());
    EXPECT_EQ(tc.colorIndex(), 5);
    EXPECT_EQ(tc.packedRgb(), 0x0000FAu);
    EXPECT_EQ(Color::fromIndex(256).colorIndex(), 256);
    EXPECT_TRUE(Color::fromIndex(0).isByBlock());
    EXPECT_EQ(Color::fromIndex(118).rgb(), paletteRgb(118));
}
