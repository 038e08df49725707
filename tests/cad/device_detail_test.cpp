// Drawing for a device whose pixel is known: curves are sampled to a chord error under the pixel
// where the view area shows them (and with a few chords elsewhere), hatch lines closer than a
// pixel become a fill of the hatch area, and a pattern whose estimate is beyond the plot's budget
// is drawn as its boundary without being made. Block references that scale or mirror count.

#include "cad/database.h"
#include "cad/draw_context.h"
#include "cad/entities.h"
#include "cad/hatch.h"
#include "dxf_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

using namespace cad;
using namespace cadtest;

namespace {

constexpr double kPixel = 0.1;

// Draws an entity into a fresh context for a device of kPixel, seeing the given area; inside a
// block reference of the given scale factors (at the origin) when they are not all 1.
std::vector<DrawPrimitive> drawForDevice(Entity* e, const Vector3d& scale, const Extents3d& view = {},
                                         GenerationBudget* budget = nullptr, double pixel = kPixel) {
    Database db;
    ObjectId id;
    if (scale.isEqualTo(Vector3d(1, 1, 1))) {
        id = append(db, e);
    } else {
        ObjectId blockId = addBlock(db, L"B", {e});
        auto* ref = new BlockReference({0, 0, 0}, blockId);
        ref->setScaleFactors(scale);
        id = append(db, ref);
    }
    DrawContext ctx(&db);
    ctx.plotting = true;
    ctx.devicePixel = pixel;
    ctx.viewArea = view;
    ctx.budget = budget;
    ObjectPtr<Entity> ent(id, OpenMode::forRead);
    ctx.draw(*ent);
    return ctx.primitives();
}

Extents3d box(double x0, double y0, double x1, double y1) { return Extents3d({x0, y0, -1}, {x1, y1, 1}); }

// The farthest any chord of a sampled circle that touches the box strays from the circle.
double worstChordError(const std::vector<Point3d>& pts, const Point3d& center, double r, const Extents3d& view) {
    double worst = 0.0;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const Point3d &p = pts[i], &q = pts[i + 1];
        Extents3d chord;
        chord.addPoint(p).addPoint(q);
        if (!chord.intersects(view)) continue;
        Point3d mid((p.x + q.x) / 2, (p.y + q.y) / 2, 0);
        worst = std::max(worst, r - mid.distanceTo(center));
        worst = std::max(worst, std::fabs(p.distanceTo(center) - r));
    }
    return worst;
}

Hatch* square(double side, const wchar_t* pattern, double space = 1.0, double scale = 1.0) {
    auto* h = new Hatch;
    h->setPatternScale(scale);
    h->setPatternSpace(space);
    h->setPattern(std::wstring(pattern) == L"_USER" ? Hatch::PatternType::userDefined
                                                   : Hatch::PatternType::predefined,
                  pattern);
    h->appendLoop(1, {{0, 0}, {side, 0}, {side, side}, {0, side}}, {0, 0, 0, 0});
    return h;
}

} // namespace

// A circle of radius 100,000 around an A3 window costs a few points; one that crosses it is
// sampled within half a pixel where it crosses; a small one whole. The same for a polyline of
// two half circles, and both seen through a mirrored, scaled block reference.
TEST(DeviceDetail, CirclesAreSampledToThePixelWhereTheViewShowsThem) {
    const Extents3d a3 = box(-210, -148.5, 210, 148.5);
    struct Case {
        const char* what;
        Point3d center;
        double radius;
        std::size_t atMost;
    };
    const Case cases[] = {
        {"around the window", {0, 0, 0}, 100000, 40},
        {"crossing the window", {-100000, 0, 0}, 100000, 400},
        {"inside the window", {0, 0, 0}, 100, 400},
    };
    for (const Vector3d& scale : {Vector3d(1, 1, 1), Vector3d(-4, 4, 1)})
        for (const Case& c : cases) {
            std::string what = std::string(c.what) + (scale.x < 0 ? " in a mirrored block" : "");
            Point3d inBlock(c.center.x / scale.x, c.center.y / scale.y, 0);
            auto prims = drawForDevice(new Circle(inBlock, Vector3d::zAxis(), c.radius / scale.y), scale, a3);
            // The same circle as a polyline of two half circles.
            auto* halves = new Polyline;
            halves->addVertexAt(0, {inBlock.x - c.radius / scale.y, inBlock.y}, 1.0);
            halves->addVertexAt(1, {inBlock.x + c.radius / scale.y, inBlock.y}, 1.0);
            halves->setClosed(true);
            auto bulged = drawForDevice(halves, scale, a3);
            ASSERT_EQ(prims.size(), 1u) << what;
            ASSERT_EQ(bulged.size(), 1u) << what;
            for (const auto* pts : {&prims[0].points, &bulged[0].points}) {
                EXPECT_LE(pts->size(), c.atMost) << what;
                EXPECT_GE(pts->size(), 9u) << what;
                EXPECT_LE(worstChordError(*pts, c.center, c.radius, a3), kPixel / 2) << what;
                EXPECT_TRUE(pts->front().isEqualTo(pts->back(), Tolerance{1e-6, 1e-6})) << what;
            }
            // The exact curve stays with the samples for the outputs that draw curves.
            ASSERT_TRUE(prims[0].arc.has_value()) << what;
            EXPECT_NEAR(prims[0].arc->u.length(), c.radius, 1e-6) << what;
        }
    // Without a view area the whole circle is fine, its count from the chord error (not a fixed
    // number: a radius of 100,000 at 0.1 needs about 3,100 points).
    auto whole = drawForDevice(new Circle({0, 0, 0}, Vector3d::zAxis(), 100000), Vector3d(1, 1, 1));
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_LE(worstChordError(whole[0].points, {0, 0, 0}, 100000, box(-1e6, -1e6, 1e6, 1e6)), kPixel / 2);
    EXPECT_LT(whole[0].points.size(), 4000u);
}

// Arcs, ellipses and bulged polylines follow the same chord error, also when a block scales them
// (in x and y only: its z scale does not show on the sheet), and no finer.
TEST(DeviceDetail, ArcsEllipsesAndBulgesKeepHalfAPixelUnderScaledBlocks) {
    const Extents3d view = box(-1000, -1000, 1000, 1000);
    for (double s : {1.0, 10.0, -0.1, 1e-5}) {
        const Vector3d scale(s, std::fabs(s), 1);
        std::string what = "scale " + std::to_string(s);
        // An arc of radius 500 in the world, a quarter turn.
        auto arc = drawForDevice(new Arc({0, 0, 0}, Vector3d::zAxis(), 500 / std::fabs(s), 0, std::numbers::pi / 2),
                                 scale, view);
        ASSERT_EQ(arc.size(), 1u) << what;
        EXPECT_LE(worstChordError(arc[0].points, {0, 0, 0}, 500, view), kPixel / 2) << what;
        // An ellipse whose axes are 500 and 250 in the world: every sample on it, every chord's
        // middle within half a pixel of it.
        auto ell = drawForDevice(new Ellipse({0, 0, 0}, Vector3d::zAxis(), {500 / std::fabs(s), 0, 0}, 0.5), scale,
                                 view);
        ASSERT_EQ(ell.size(), 1u) << what;
        double worst = 0.0;
        const auto& e = ell[0].points;
        auto off = [](const Point3d& p) { return std::hypot(p.x / 500, p.y / 250) - 1; };
        for (std::size_t i = 0; i + 1 < e.size(); ++i) {
            EXPECT_NEAR(off(e[i]), 0.0, 1e-9) << what;
            Point3d mid((e[i].x + e[i + 1].x) / 2, (e[i].y + e[i + 1].y) / 2, 0);
            worst = std::max(worst, -off(mid) * 500); // at most the major radius turns it into units
        }
        EXPECT_LE(worst, kPixel / 2 + 1e-9) << what;
        EXPECT_LT(e.size(), 1000u) << what;
        // A closed polyline of two half circles (bulge 1) of radius 500 in the world.
        auto* pl = new Polyline;
        pl->addVertexAt(0, {-500 / std::fabs(s), 0}, 1.0);
        pl->addVertexAt(1, {500 / std::fabs(s), 0}, 1.0);
        pl->setClosed(true);
        auto bulged = drawForDevice(pl, scale, view);
        ASSERT_EQ(bulged.size(), 1u) << what;
        EXPECT_LE(worstChordError(bulged[0].points, {0, 0, 0}, 500, view), kPixel / 2) << what;
        EXPECT_LT(bulged[0].points.size(), 1000u) << what;
    }
}

// Lines closer than a device pixel (in the world: the blocks drawing a hatch scale its spacing)
// are one filled area; lines a pixel or more apart, or drawn for no known device, stay lines.
TEST(DeviceDetail, HatchLinesCloserThanAPixelBecomeAFill) {
    struct Case {
        const char* what;
        double space;
        Vector3d scale;
        double pixel;
        bool fill;
    };
    const Case cases[] = {
        {"under a pixel", 0.05, {1, 1, 1}, kPixel, true},
        {"over a pixel", 0.2, {1, 1, 1}, kPixel, false},
        {"under a pixel, mirrored and grown over it", 0.05, {-4, 4, 1}, kPixel, false},
        {"over a pixel, shrunk under it", 0.2, {0.25, 0.25, 1}, kPixel, true},
        {"under a pixel, squeezed across its lines only", 0.2, {1, 0.25, 1}, kPixel, true},
        {"no device", 0.05, {1, 1, 1}, 0.0, false},
    };
    for (const Case& c : cases) {
        GenerationBudget budget;
        auto prims = drawForDevice(square(10, L"_USER", c.space), c.scale, {}, &budget, c.pixel);
        ASSERT_EQ(prims.size(), 1u) << c.what;
        if (c.fill) {
            EXPECT_EQ(prims[0].kind, DrawPrimitive::Kind::polygon) << c.what;
            EXPECT_TRUE(prims[0].traits.filled) << c.what;
            // The fill takes its own outline from the budget, no lines.
            EXPECT_EQ(budget.left(), GenerationBudget::kLimit - prims[0].points.size() - GenerationBudget::kPrimitive)
                << c.what;
        } else {
            EXPECT_EQ(prims[0].kind, DrawPrimitive::Kind::lines) << c.what;
            EXPECT_GT(prims[0].points.size(), 80u) << c.what;
        }
        EXPECT_FALSE(budget.spent()) << c.what;
    }
}

// Hatches whose pieces are estimated beyond what the budget has left are drawn as their
// boundaries and take only those, before any line is made: twenty of them cost next to nothing
// (each would otherwise make a million pieces first), and a real hatch after them is whole.
TEST(DeviceDetail, HatchesEstimatedBeyondTheBudgetAreRefusedUnmade) {
    GenerationBudget budget;
    // NET: two families 3.175 apart, each with 60 % of the budget's pieces across the square.
    const double side = 0.6 * double(budget.piecesLeft()) * 3.175;
    for (int i = 0; i < 20; ++i) {
        auto prims = drawForDevice(square(side, L"NET"), {1, 1, 1}, {}, &budget);
        ASSERT_EQ(prims.size(), 1u);
        EXPECT_EQ(prims[0].kind, DrawPrimitive::Kind::polyline);
        EXPECT_EQ(prims[0].points.size(), 5u);
    }
    EXPECT_TRUE(budget.spent());
    // Each took its boundary's five points and record, none of its lines.
    EXPECT_EQ(budget.left(), GenerationBudget::kLimit - 20 * (5 + GenerationBudget::kPrimitive));
    // The budget is not full for hatches drawn plainly: the contents of a block come after them.
    EXPECT_FALSE(budget.full());
    auto inBlock = drawForDevice(new Line({0, 0, 0}, {1, 0, 0}), {2, 2, 1}, {}, &budget);
    ASSERT_EQ(inBlock.size(), 1u);
    EXPECT_EQ(inBlock[0].points.size(), 2u);
    // An ANSI31 hatch of 40,000 lines fits and is drawn whole.
    auto real = drawForDevice(square(40000 * 3.175 / std::sqrt(2.0), L"ANSI31"), {1, 1, 1}, {}, &budget);
    ASSERT_EQ(real.size(), 1u);
    EXPECT_EQ(real[0].kind, DrawPrimitive::Kind::lines);
    EXPECT_GT(real[0].points.size(), 2 * 39990u);
}

// An arc cut to a box keeps every point of it that lies in the box, and little more; an arc
// that never meets the box is left as it is, and refused.
TEST(DeviceDetail, ArcsCutToABoxKeepWhatTheBoxSees) {
    const double x0 = -210, y0 = -148.5, x1 = 210, y1 = 148.5;
    const PlaneBox box{x0, y0, x1, y1};
    const double pi = std::numbers::pi;
    struct Case {
        const char* what;
        PlaneArc arc;
        bool meets;
        double atMostSweep; // of the cut arc, in absolute value
    };
    const Case cases[] = {
        {"a huge circle around the box", {{0, 0}, {1e5, 0}, {0, 1e5}, 0, 2 * pi}, false, 0},
        {"a huge circle through the box, seen round its start", {{-1e5, 0}, {1e5, 0}, {0, 1e5}, 0, 2 * pi}, true,
         0.004},
        {"the same the other way", {{-1e5, 0}, {1e5, 0}, {0, -1e5}, 1, -2 * pi}, true, 0.004},
        // Through the box twice, half a turn apart: from one crossing to the other.
        {"a long ellipse through the box", {{0, 0}, {0, 5e4}, {100, 0}, 0.3, 2 * pi}, true, pi + 0.02},
        {"a small arc inside it", {{0, 0}, {100, 0}, {0, 100}, 0.5, 2}, true, 2},
    };
    for (const Case& c : cases) {
        PlaneArc cut = c.arc;
        ASSERT_EQ(cutArcToBox(cut, box), c.meets) << c.what;
        if (!c.meets) {
            EXPECT_EQ(cut.sweep, c.arc.sweep) << c.what;
            continue;
        }
        EXPECT_LE(std::fabs(cut.sweep), c.atMostSweep + 1e-9) << c.what;
        EXPECT_GT(cut.sweep * c.arc.sweep, 0) << c.what;
        // Every point of the whole arc within the box lies on the cut one.
        auto at = [](const PlaneArc& a, double t) { return a.center + a.u * std::cos(t) + a.v * std::sin(t); };
        for (int i = 0; i <= 200000; ++i) {
            double t = c.arc.start + c.arc.sweep * i / 200000;
            Point2d p = at(c.arc, t);
            if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) continue;
            double along = std::fmod(std::fmod((t - cut.start) / (c.arc.sweep > 0 ? 1 : -1), 2 * pi) + 2 * pi, 2 * pi);
            ASSERT_LE(along, std::fabs(cut.sweep) + 1e-9) << c.what << " at " << t;
        }
    }
}

// The vertices of a line that lie within a device pixel of the one kept before them are left
// out (the first and the last stay); a dashed line keeps every vertex where its pattern starts
// again, and without a known device nothing is left out.
TEST(DeviceDetail, VerticesWithinAPixelOfTheOneBeforeAreLeftOut) {
    struct Case {
        const char* what;
        bool dashed;
        double pixel;
        std::size_t points; // 0: about a tenth of the vertices, each a pixel from the one before
    };
    const Case cases[] = {
        {"continuous", false, kPixel, 0},
        {"dashed, the pattern starting at each vertex", true, kPixel, 201},
        {"no device", false, 0.0, 201},
    };
    for (const Case& c : cases) {
        Database db;
        ObjectId dashed = addLinetype(db, L"DASHED", {0.5, -0.25});
        auto* pl = new Polyline;
        for (unsigned i = 0; i <= 200; ++i) pl->addVertexAt(i, {i * 0.01, std::sin(i * 0.3) * 0.001});
        if (c.dashed) pl->setLinetype(dashed);
        ObjectId id = append(db, pl);
        DrawContext ctx(&db);
        ctx.plotting = true;
        ctx.devicePixel = c.pixel;
        ObjectPtr<Entity> ent(id, OpenMode::forRead);
        ctx.draw(*ent);
        ASSERT_EQ(ctx.primitives().size(), 1u) << c.what;
        const std::vector<Point3d>& pts = ctx.primitives()[0].points;
        if (c.points) {
            EXPECT_EQ(pts.size(), c.points) << c.what;
            continue;
        }
        ASSERT_LE(pts.size(), 21u) << c.what;
        EXPECT_TRUE(pts.front().isEqualTo({0, 0, 0})) << c.what;
        EXPECT_NEAR(pts.back().x, 2.0, 1e-9) << c.what;
        for (std::size_t i = 1; i + 1 < pts.size(); ++i) EXPECT_GE(pts[i].distanceTo(pts[i - 1]), kPixel) << c.what;
    }
}

// A hatch drawn for a window makes its pattern only over the window, yet each dash and dot lies
// where the whole hatch puts it: the pattern runs from the family's base, not from the window's
// edge. A window off the origin over a turned, mirrored reference far away; dots and dashes.
TEST(DeviceDetail, HatchDashesInAWindowLieWhereTheWholeHatchPutsThem) {
    struct Case {
        const char* what;
        std::vector<HatchPatternLine> lines; // empty: the predefined DOTS
    };
    const Case cases[] = {
        {"dots", {}},
        {"dashes at 30 degrees", {{kPi / 6, {0.3, 0.1}, {0, 1.7}, {2.0, -0.7, 0.4, -0.9}}}},
    };
    using Piece = std::pair<Point3d, Point3d>;
    auto pieces = [](const std::vector<DrawPrimitive>& prims) {
        std::vector<Piece> out;
        for (const DrawPrimitive& p : prims) {
            EXPECT_EQ(p.kind, DrawPrimitive::Kind::lines);
            for (std::size_t i = 0; i + 1 < p.points.size(); i += 2) out.push_back({p.points[i], p.points[i + 1]});
        }
        return out;
    };
    // q lies on the piece within 1e-6.
    auto onPiece = [](const Point3d& q, const Piece& s) {
        const Vector3d d = s.second - s.first;
        const double len2 = d.dotProduct(d);
        const double t = len2 > 0 ? std::clamp((q - s.first).dotProduct(d) / len2, 0.0, 1.0) : 0.0;
        return (s.first + d * t).distanceTo(q) < 1e-6;
    };
    const Extents3d window = box(4935.3, 3005.7, 4960.9, 3026.1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto draw = [&](const Extents3d& view) {
            Database db;
            auto* h = square(60, c.lines.empty() ? L"DOTS" : L"_USER");
            if (!c.lines.empty()) h->setPatternLines(c.lines);
            auto* ref = new BlockReference({5000, 3000, 0}, addBlock(db, L"B", {h}));
            ref->setRotation(kPi / 7);
            ref->setScaleFactors(Vector3d(-1.3, 1.3, 1));
            ObjectId id = append(db, ref);
            DrawContext ctx(&db);
            ctx.plotting = true;
            ctx.devicePixel = kPixel / 10;
            ctx.viewArea = view;
            GenerationBudget budget;
            ctx.budget = &budget;
            ObjectPtr<Entity> ent(id, OpenMode::forRead);
            ctx.draw(*ent);
            return pieces(ctx.primitives());
        };
        const std::vector<Piece> whole = draw({}), seen = draw(window);
        ASSERT_GT(seen.size(), 20u);
        EXPECT_LT(seen.size(), whole.size() / 4);
        for (const Piece& s : seen) {
            const bool found = std::any_of(whole.begin(), whole.end(), [&](const Piece& w) {
                return onPiece(s.first, w) && onPiece(s.second, w);
            });
            ASSERT_TRUE(found) << s.first.x << "," << s.first.y << " - " << s.second.x << "," << s.second.y;
        }
        // And every piece of the whole within the window is drawn.
        for (const Piece& w : whole) {
            if (!window.contains(w.first) || !window.contains(w.second)) continue;
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const Piece& s) {
                return onPiece(s.first, w) && onPiece(s.second, w) && onPiece(w.first, s) && onPiece(w.second, s);
            })) << w.first.x << "," << w.first.y;
        }
    }
}
