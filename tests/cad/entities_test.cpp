#include "cad/database.h"
#include "cad/draw_context.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/symbol_tables.h"
#include "dxf_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace cad;
using namespace cadtest;

namespace {

const Tolerance kTol{1e-9, 1e-9};

ObjectId addLayer(Database& db, const std::wstring& name, int color) {
    ObjectPtr<LayerTable> t(db.layerTableId(), OpenMode::forWrite);
    auto* l = new LayerTableRecord;
    l->setName(name);
    l->setColor(Color::fromIndex(color));
    ObjectId id;
    t->add(id, l);
    l->close();
    return id;
}

Polyline* rectangle(double x0, double y0, double x1, double y1) {
    auto* p = new Polyline;
    p->addVertexAt(0, {x0, y0});
    p->addVertexAt(1, {x1, y0});
    p->addVertexAt(2, {x1, y1});
    p->addVertexAt(3, {x0, y1});
    p->setClosed(true);
    return p;
}

} // namespace

TEST(Entities, TextAlignmentModes) {
    // Code 4 of the helper layer: top centre, with the alignment point as given.
    Text t({100, 50, 0}, L"ABC", {}, 3.0);
    t.setHorizontalMode(TextHorzMode::center);
    t.setVerticalMode(TextVertMode::top);
    t.setAlignmentPoint({100, 50, 0});
    Extents3d e;
    ASSERT_EQ(t.getGeomExtents(e), Status::ok);
    double w = textWidth(L"ABC", 3.0, 1.0);
    EXPECT_NEAR(e.minPoint().x, 100 - w / 2, 1e-9);
    EXPECT_NEAR(e.maxPoint().x, 100 + w / 2, 1e-9);
    // The box holds the glyphs' ink: the round C reaches a little past the capitals' lines.
    EXPECT_NEAR(e.maxPoint().y, 50, 0.03 * 3);
    EXPECT_NEAR(e.minPoint().y, 47, 0.03 * 3);
    t.adjustAlignment();
    EXPECT_TRUE(t.position().isEqualTo({100 - w / 2, 47, 0}, kTol));
    // Characters advance by the plot face: wide ones further than others, a width factor
    // narrows them.
    EXPECT_GT(characterAdvance(L'图'), characterAdvance(L'A'));
    EXPECT_DOUBLE_EQ(textWidth(L"图框", 2.0, 0.5), characterAdvance(L'图') + characterAdvance(L'框'));
    // Aligned text fits its height between the two points.
    Text a({0, 0, 0}, L"AB", {}, 1.0);
    a.setHorizontalMode(TextHorzMode::aligned);
    a.setAlignmentPoint({4, 0, 0});
    a.getGeomExtents(e);
    EXPECT_NEAR(e.maxPoint().x, 4, 1e-9);
    EXPECT_NEAR(e.maxPoint().y, 4 / textWidth(L"AB", 1.0, 1.0), 0.03 * 4 / textWidth(L"AB", 1.0, 1.0));
}

// Aligned and fitted texts between points 30 degrees apart whose stored rotation is 0 run
// along the line between their points: drawn from the first point towards the second, their
// box's corners on that line and one height across it; adjusting them stores that rotation.
TEST(Entities, AlignedAndFittedTextsRunAlongTheLineBetweenTheirPoints) {
    const double angle = kPi / 6, d = 10.0;
    const Point3d from(5, 5, 0), to(5 + d * std::cos(angle), 5 + d * std::sin(angle), 0);
    const Vector3d along(std::cos(angle), std::sin(angle), 0), up(-std::sin(angle), std::cos(angle), 0);
    for (TextHorzMode mode : {TextHorzMode::aligned, TextHorzMode::fit}) {
        SCOPED_TRACE(int(mode));
        Text t(from, L"ABCD", {}, 1.0);
        t.setHorizontalMode(mode);
        t.setAlignmentPoint(to);
        const double height = mode == TextHorzMode::aligned ? d / textWidth(L"ABCD", 1.0, 1.0) : 1.0;
        DrawContext ctx;
        ASSERT_TRUE(t.worldDraw(ctx));
        ASSERT_EQ(ctx.primitives().size(), 1u);
        const DrawPrimitive& p = ctx.primitives()[0];
        EXPECT_TRUE(p.position.isEqualTo(from, kTol));
        EXPECT_LT((p.direction.normal() - along).length(), 1e-9);
        EXPECT_NEAR(p.up.length(), height, 1e-9);
        // The box runs along the line too: from the glyphs' ink at the first point to the second.
        const TextInk ink = textInk(L"ABCD");
        const double stretch = d / (textWidth(L"ABCD", 1.0, 1.0) / 1.0);
        auto at = [&](double x, double y) { return from + along * (x * stretch) + up * (y * height); };
        auto box = t.boundingPoints();
        EXPECT_TRUE(box[0].isEqualTo(at(ink.left, ink.bottom), kTol));
        EXPECT_TRUE(box[1].isEqualTo(at(ink.right, ink.bottom), kTol));
        EXPECT_TRUE(box[2].isEqualTo(at(ink.right, ink.top), kTol));
        EXPECT_NEAR(ink.right * stretch, d, 1e-9);
        t.adjustAlignment();
        EXPECT_NEAR(t.rotation(), angle, 1e-12);
    }
}

// Underlines and overlines (%%u and %%o of a text, \L and \O of a multiline text) are lines
// under or over the characters they span, as long as their advances, in the run's colour.
TEST(Entities, UnderlinesAndOverlinesRunAlongTheirCharacters) {
    auto text = [](const std::wstring& s) { return new Text({10, 20, 0}, s, {}, 2.0); };
    auto mtext = [](const std::wstring& s) {
        auto* m = new MText;
        m->setContents(s);
        m->setTextHeight(2.0);
        return m;
    };
    auto w = [](const std::wstring& s) { return textWidth(s, 2.0, 1.0); };
    struct Line {
        double x0, x1, y;
        int color; // -1: the entity's own
    };
    struct Case {
        const char* what;
        Entity* entity;
        std::vector<Line> lines;
    };
    // A multiline text's first baseline is one height below its location.
    const Case cases[] = {
        {"underline between two switches", text(L"A%%uBC%%uD"), {{10 + w(L"A"), 10 + w(L"ABC"), 19.6, -1}}},
        {"overline left on to the end", text(L"%%oOVER"), {{10, 10 + w(L"OVER"), 22.4, -1}}},
        {"both", text(L"%%u%%oX"), {{10, 10 + w(L"X"), 19.6, -1}, {10, 10 + w(L"X"), 22.4, -1}}},
        {"nothing between two switches", text(L"%%u%%uAB"), {}},
        {"multiline underline in its run's colour", mtext(L"{\\C1;\\LUNDER\\l}rest"),
         {{0, w(L"UNDER"), -2.4, 1}}},
        {"multiline overline after other text", mtext(L"ab\\Ocd\\o"), {{w(L"ab"), w(L"abcd"), 0.4, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Entity> owner(c.entity);
        DrawContext ctx;
        ASSERT_TRUE(c.entity->worldDraw(ctx));
        std::vector<DrawPrimitive> lines;
        for (const auto& p : ctx.primitives())
            if (p.kind == DrawPrimitive::Kind::polyline) lines.push_back(p);
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].points.size(), 2u);
            EXPECT_TRUE(lines[i].points[0].isEqualTo({c.lines[i].x0, c.lines[i].y, 0}, kTol)) << i;
            EXPECT_TRUE(lines[i].points[1].isEqualTo({c.lines[i].x1, c.lines[i].y, 0}, kTol)) << i;
            if (c.lines[i].color >= 0) {
                EXPECT_EQ(lines[i].traits.color.colorIndex(), c.lines[i].color);
            }
        }
    }
}

// Both planar polylines: a mirror turns bulges over and keeps the points, a
// uniform scale scales widths and elevation, an uneven scale of a bulged
// polyline is refused.
TEST(Entities, PlanarPolylinesTransformTheirVertices) {
    Polyline light;
    light.addVertexAt(0, {1, 0}, 0.5, 1, 2);
    light.addVertexAt(1, {3, 0}, 0, 0, 0);
    light.setElevation(2);
    Polyline2d heavy;
    heavy.setElevation(2);
    heavy.appendVertex({{1, 0, 2}, 0.5, 1, 2});
    heavy.appendVertex({{3, 0, 2}, 0, 0, 0});
    struct Seen {
        Point3d first;
        double bulge, startWidth, elevation;
    };
    auto seen = [](const Curve& c) {
        if (auto* l = dynamic_cast<const Polyline*>(&c)) {
            const auto& v = l->vertices().front();
            Point3d w;
            l->getPointAtParam(0, w);
            return Seen{w, v.bulge, v.startWidth, l->elevation()};
        }
        auto* h = dynamic_cast<const Polyline2d*>(&c);
        const auto& v = h->vertices().front();
        return Seen{h->vertexPosition(0), v.bulge, v.startWidth, h->elevation()};
    };
    for (Curve* c : std::initializer_list<Curve*>{&light, &heavy}) {
        SCOPED_TRACE(c->isA()->name());
        EXPECT_EQ(c->transformBy(Matrix3d::scaling(2, 1, 1)), Status::cannotScaleNonUniformly);
        ASSERT_EQ(c->transformBy(Matrix3d::scaling(2)), Status::ok);
        Seen s = seen(*c);
        EXPECT_TRUE(s.first.isEqualTo({2, 0, 4}, kTol));
        EXPECT_DOUBLE_EQ(s.startWidth, 2);
        EXPECT_DOUBLE_EQ(s.elevation, 4);
        ASSERT_EQ(c->transformBy(Matrix3d::mirroring({0, 0, 0}, {1, 0, 0})), Status::ok);
        s = seen(*c);
        EXPECT_TRUE(s.first.isEqualTo({-2, 0, 4}, kTol));
        EXPECT_DOUBLE_EQ(s.bulge, -0.5);
        EXPECT_DOUBLE_EQ(s.startWidth, 2);
    }
}

TEST(Entities, TransformsAndTransformedCopies) {
    Circle c({10, 0, 0}, {0, 0, 1}, 5);
    Entity* copy = nullptr;
    ASSERT_EQ(c.getTransformedCopy(Matrix3d::scaling(2, 1, 1), copy), Status::ok);
    auto* el = dynamic_cast<Ellipse*>(copy);
    ASSERT_NE(el, nullptr);
    EXPECT_TRUE(el->center().isEqualTo({20, 0, 0}, kTol));
    EXPECT_NEAR(el->majorAxis().length(), 10, 1e-9);
    EXPECT_NEAR(el->radiusRatio(), 0.5, 1e-9);
    delete copy;
    EXPECT_EQ(c.transformBy(Matrix3d::scaling(2, 1, 1)), Status::cannotScaleNonUniformly);
    ASSERT_EQ(c.transformBy(Matrix3d::scaling(3)), Status::ok);
    EXPECT_DOUBLE_EQ(c.radius(), 15);

    // A mirrored arc keeps its points: the start and end swap.
    Arc arc({0, 0, 0}, {0, 0, 1}, 1, 0, kPi / 2);
    ASSERT_EQ(arc.transformBy(Matrix3d::mirroring({0, 0, 0}, {1, 0, 0})), Status::ok);
    Point3d s, e;
    arc.getStartPoint(s);
    arc.getEndPoint(e);
    EXPECT_TRUE(s.isEqualTo({0, 1, 0}, kTol));
    EXPECT_TRUE(e.isEqualTo({-1, 0, 0}, kTol));

    // A rotated text keeps its box with it.
    Text t({0, 0, 0}, L"AB", {}, 1.0);
    t.transformBy(Matrix3d::rotation(kPi / 2, {0, 0, 1}));
    EXPECT_NEAR(t.rotation(), kPi / 2, 1e-12);
    Extents3d x;
    t.getGeomExtents(x);
    EXPECT_NEAR(x.minPoint().x, -1, 0.03);
    EXPECT_NEAR(x.maxPoint().y, textWidth(L"AB", 1.0, 1.0), 1e-9);
}

TEST(Entities, PolylineParametersAreaAndExplode) {
    Polyline p;
    p.addVertexAt(0, {0, 0}, 1.0); // a half circle below the chord to (2,0)
    p.addVertexAt(1, {2, 0});
    p.addVertexAt(2, {2, 2});
    Point3d q;
    ASSERT_EQ(p.getPointAtParam(0.5, q), Status::ok);
    EXPECT_TRUE(q.isEqualTo({1, -1, 0}, kTol));
    double d;
    p.getDistAtParam(2.0, d);
    EXPECT_NEAR(d, kPi + 2, 1e-9);
    p.setClosed(true);
    double area;
    ASSERT_EQ(p.getArea(area), Status::ok);
    EXPECT_NEAR(area, 2.0 + kPi / 2, 1e-9); // the triangle and the half disc
    EntityList pieces;
    ASSERT_EQ(p.explode(pieces), Status::ok);
    ASSERT_EQ(pieces.size(), 3u);
    auto* a = dynamic_cast<Arc*>(pieces[0].get());
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->radius(), 1, 1e-12);
    EXPECT_NE(dynamic_cast<Line*>(pieces[2].get()), nullptr);
    Extents3d ext;
    p.getGeomExtents(ext);
    EXPECT_NEAR(ext.minPoint().y, -1, 1e-9); // the arc's bottom counts
}

TEST(Entities, SplineEvaluationAndConversion) {
    Spline s(3, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}});
    double a, b;
    s.getStartParam(a);
    s.getEndParam(b);
    Point3d mid;
    s.getPointAtParam((a + b) / 2, mid);
    EXPECT_TRUE(mid.isEqualTo({2, 1.5, 0}, kTol)); // a cubic Bezier's middle
    double len;
    s.getDistAtParam(b, len);
    EXPECT_GT(len, 4.0 + 1e-3);
    EXPECT_LT(len, 6.0);
    Entity* pl = nullptr;
    ASSERT_EQ(s.toPolyline(pl, 20, 10000), Status::ok);
    auto* poly = dynamic_cast<Polyline*>(pl);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->numVerts(), 21u);
    delete pl;
    ASSERT_EQ(s.toPolyline(pl, 20, 5), Status::ok);
    EXPECT_EQ(dynamic_cast<Polyline*>(pl)->numVerts(), 5u);
    delete pl;
    // Fit points: the curve passes through them.
    Spline f;
    ASSERT_EQ(f.setFitData({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}), Status::ok);
    Point3d start, end;
    f.getStartPoint(start);
    f.getEndPoint(end);
    EXPECT_TRUE(start.isEqualTo({0, 0, 0}, kTol));
    EXPECT_TRUE(end.isEqualTo({3, 1, 0}, kTol));
}

TEST(Entities, BlockReferenceTransformExtentsAndExplode) {
    Database db;
    ObjectId inner = addBlock(db, L"INNER", {new Circle({0, 0, 0}, {0, 0, 1}, 1)});
    ObjectId frame = addBlock(db, L"FRAME", {rectangle(0, 0, 420, 297), new BlockReference({10, 10, 0}, inner),
                                             new AttributeDefinition({5, 5, 0}, L"", L"TAG", L"?")},
                              {0, 0, 0});
    auto* ref = new BlockReference({1000, 500, 0}, frame);
    ref->setRotation(kPi / 2);
    ref->setScaleFactors({2, 2, 1});
    ref->appendAttribute(new Attribute({1000, 500, 0}, L"S-01", L"DWGNO"));
    ref->setColorIndex(3, true); // with the sub-entities
    ObjectId rid = append(db, ref);
    ObjectPtr<BlockReference> r(rid, OpenMode::forRead);
    ASSERT_EQ(r->attributeIds().size(), 1u); // waiting attributes joined with the reference
    {
        ObjectPtr<Attribute> a(r->attributeIds()[0], OpenMode::forRead);
        EXPECT_EQ(a->colorIndex(), 3);
        EXPECT_EQ(a->ownerId(), rid);
    }
    Point3d p = Point3d(420, 297, 0).transformedBy(r->blockTransform());
    EXPECT_TRUE(p.isEqualTo({1000 - 594, 500 + 840, 0}, kTol));
    Extents3d ext;
    ASSERT_EQ(r->getGeomExtents(ext), Status::ok);
    EXPECT_NEAR(ext.minPoint().x, 1000 - 594, 1e-9);
    EXPECT_NEAR(ext.maxPoint().y, 500 + 840, 1e-9);
    EntityList pieces;
    ASSERT_EQ(r->explode(pieces), Status::ok);
    ASSERT_EQ(pieces.size(), 2u); // the rectangle and the nested reference; the definition stays
    auto* nested = dynamic_cast<BlockReference*>(pieces[1].get());
    ASSERT_NE(nested, nullptr);
    EXPECT_TRUE(nested->position().isEqualTo({1000 - 20, 500 + 20, 0}, kTol));
    EXPECT_NEAR(nested->rotation(), kPi / 2, 1e-12);
    r.close();

    // A non-uniform scale turns the nested circle into an ellipse when exploded.
    auto* stretched = new BlockReference({0, 0, 0}, inner);
    stretched->setScaleFactors({3, 1, 1});
    EntityList parts;
    ASSERT_EQ(stretched->explode(parts), Status::ok);
    ASSERT_NE(dynamic_cast<Ellipse*>(parts[0].get()), nullptr);
    delete stretched;

    // Erasing the reference takes its attributes along.
    ObjectId att;
    {
        ObjectPtr<BlockReference> w(rid, OpenMode::forWrite);
        att = w->attributeIds()[0];
        w->erase();
    }
    EXPECT_TRUE(att.isErased());
}

TEST(Entities, MInsertAndHatchExplode) {
    Database db;
    ObjectId b = addBlock(db, L"B", {rectangle(0, 0, 10, 10)});
    MInsertBlock m({0, 0, 0}, b, 3, 2, 20, 30);
    Extents3d ext;
    ASSERT_EQ(m.getGeomExtents(ext), Status::ok);
    EXPECT_TRUE(ext.maxPoint().isEqualTo({50, 40, 0}, kTol));
    EntityList pieces;
    ASSERT_EQ(m.explode(pieces), Status::ok);
    EXPECT_EQ(pieces.size(), 6u);

    // ANSI31 at scale 1: lines at 45 degrees, 3.175 apart, inside the square only.
    Hatch h;
    ASSERT_EQ(h.setPattern(Hatch::PatternType::predefined, L"ANSI31"), Status::ok);
    h.appendLoop(1, {{0, 0}, {31.75, 0}, {31.75, 31.75}, {0, 31.75}}, {});
    EntityList lines;
    ASSERT_EQ(h.explode(lines), Status::ok);
    // The square's diagonal across the lines is 31.75 x sqrt 2 = 44.9: 14 or 15 lines.
    EXPECT_GE(lines.size(), 14u);
    EXPECT_LE(lines.size(), 15u);
    std::vector<double> offsets;
    for (const auto& l : lines) {
        auto* line = dynamic_cast<Line*>(l.get());
        offsets.push_back((line->startPoint().y - line->startPoint().x) / std::sqrt(2.0));
    }
    std::sort(offsets.begin(), offsets.end());
    for (std::size_t i = 1; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i] - offsets[i - 1], 3.175, 1e-9);
    for (const auto& l : lines) {
        auto* line = dynamic_cast<Line*>(l.get());
        ASSERT_NE(line, nullptr);
        Vector3d d = line->endPoint() - line->startPoint();
        EXPECT_NEAR(std::fabs(d.x), std::fabs(d.y), 1e-9);
        for (const Point3d& q : {line->startPoint(), line->endPoint()}) {
            EXPECT_GE(q.x, -1e-9);
            EXPECT_LE(q.y, 31.75 + 1e-9);
        }
    }
    // A hole is left out; a solid fill draws one polygon with its hole.
    Hatch s;
    s.appendLoop(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {});
    s.appendLoop(0x40, {{4, 4}, {6, 4}, {6, 6}, {4, 6}}, {});
    DrawContext ctx;
    ctx.draw(s);
    ASSERT_EQ(ctx.primitives().size(), 1u);
    EXPECT_EQ(ctx.primitives()[0].holes.size(), 1u);
    EXPECT_EQ(s.explode(lines), Status::notApplicable);
    s.setPattern(Hatch::PatternType::predefined, L"ANSI31");
    EntityList holed;
    ASSERT_EQ(s.explode(holed), Status::ok);
    for (const auto& l : holed) {
        auto* line = dynamic_cast<Line*>(l.get());
        Point3d c = line->startPoint() + (line->endPoint() - line->startPoint()) * 0.5;
        EXPECT_FALSE(c.x > 4 + 1e-9 && c.x < 6 - 1e-9 && c.y > 4 + 1e-9 && c.y < 6 - 1e-9);
    }
}

TEST(Entities, MultilineTextCodesAndLines) {
    EXPECT_EQ(stripMTextCodes(L"{\\fSimSun|b0|i0|c134;MAIN} HALL"), L"MAIN HALL");
    EXPECT_EQ(stripMTextCodes(L"\\H2.5;BIG\\Psmall\\~x\\\\y"), L"BIG\nsmall x\\y");
    EXPECT_EQ(stripMTextCodes(L"1\\S1^2;\"\\C1;red"), L"11/2\"red");
    MText m;
    m.setContents(L"ONE TWO THREE");
    m.setTextHeight(1.0);
    m.setWidth(textWidth(L"ONE TWO", 1.0, 1.0) + 0.01);
    auto lines = m.layoutLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, L"ONE TWO");
    EXPECT_EQ(lines[1].text, L"THREE");
    EXPECT_NEAR(lines[0].offset.y - lines[1].offset.y, 5.0 / 3.0, 1e-12);
    // Middle-centre attachment centres the written block on the location.
    m.setAttachment(MText::kMiddleCenter);
    m.setLocation({10, 10, 0});
    Extents3d e;
    m.getGeomExtents(e);
    EXPECT_NEAR((e.minPoint().y + e.maxPoint().y) / 2, 10, 0.03);
    EXPECT_NEAR((e.minPoint().x + e.maxPoint().x) / 2, 10, 1e-9);
}

TEST(Entities, RegionsFromClosedCurves) {
    Circle outer({0, 0, 0}, {0, 0, 1}, 10);
    Polyline* inner = rectangle(-2, -2, 2, 2);
    Line open({0, 0, 0}, {1, 0, 0});
    EntityList regions;
    ASSERT_EQ(Region::createFromCurves({&outer, inner, &open}, regions), Status::ok);
    ASSERT_EQ(regions.size(), 2u);
    auto* a = dynamic_cast<Region*>(regions[0].get());
    auto* b = dynamic_cast<Region*>(regions[1].get());
    double area;
    a->getArea(area);
    EXPECT_NEAR(area, kPi * 100, 0.5); // the circle as a fine polygon
    ASSERT_EQ(a->booleanOper(Region::BoolOperation::subtract, b), Status::ok);
    double holed;
    a->getArea(holed);
    EXPECT_NEAR(holed, area - 16, 1e-6);
    delete inner;
}

TEST(Entities, DrawContextResolvesByLayerByBlockAndLayerZero) {
    Database db;
    ObjectId red = addLayer(db, L"RED", 1);
    ObjectId green = addLayer(db, L"GREEN", 3);
    auto* byBlock = new Line({0, 0, 0}, {1, 0, 0});
    byBlock->setColorIndex(0);
    auto* onZero = new Line({0, 1, 0}, {1, 1, 0});
    auto* onRed = new Line({0, 2, 0}, {1, 2, 0});
    ObjectId blk = addBlock(db, L"B", {byBlock, onZero, onRed});
    {
        ObjectPtr<Line> l(onRed->objectId(), OpenMode::forWrite);
        l->setLayer(red);
    }
    auto* ref = new BlockReference({10, 0, 0}, blk);
    ref->setLayer(L"GREEN");
    ref->setColorIndex(5);
    ObjectId rid = append(db, ref);
    (void)green;
    DrawContext ctx(&db);
    {
        ObjectPtr<BlockReference> r(rid, OpenMode::forRead);
        ctx.draw(*r);
    }
    ASSERT_EQ(ctx.primitives().size(), 3u);
    EXPECT_EQ(ctx.primitives()[0].traits.color.colorIndex(), 5); // ByBlock: the reference's colour
    EXPECT_EQ(ctx.primitives()[1].traits.color.colorIndex(), 3); // layer 0: the reference's layer
    EXPECT_EQ(ctx.primitives()[2].traits.color.colorIndex(), 1); // its own layer
    EXPECT_TRUE(ctx.primitives()[0].points[0].isEqualTo({10, 0, 0}, kTol));
    EXPECT_EQ(ctx.primitives()[0].entity, rid);
    // Entities on frozen layers draw nothing; on non-plottable ones nothing when plotting.
    {
        ObjectPtr<LayerTableRecord> l(red, OpenMode::forWrite);
        l->setIsPlottable(false);
    }
    DrawContext plot(&db);
    plot.plotting = true;
    {
        ObjectPtr<BlockReference> r(rid, OpenMode::forRead);
        plot.draw(*r);
    }
    EXPECT_EQ(plot.primitives().size(), 2u);
    {
        ObjectPtr<LayerTableRecord> l(green, OpenMode::forWrite);
        l->setIsFrozen(true);
    }
    DrawContext frozen(&db);
    {
        ObjectPtr<BlockReference> r(rid, OpenMode::forRead);
        frozen.draw(*r);
    }
    EXPECT_TRUE(frozen.primitives().empty());
}

// Curves carry their linetype into what they draw: a ByBlock linetype and its scale come
// from the reference, the block's scale lengthens the pattern, a polyline starts it again at
// each vertex unless its linetype generation is on, and other primitives stay continuous.
// A new entity takes CELTSCALE as its own scale; one given a scale keeps it.
// A wipeout covers with the background, a colour of drawing only: it has no index colour, it
// shows the paper's white, and neither an entity nor a layer takes it.
TEST(Entities, AWipeoutCoversWithTheBackgroundWhichOnlyDrawingUses) {
    Wipeout w;
    ASSERT_EQ(w.setBoundary({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 0, 0}}), Status::ok);
    DrawContext ctx;
    w.worldDraw(ctx);
    ASSERT_EQ(ctx.primitives().size(), 1u);
    EXPECT_TRUE(ctx.primitives()[0].traits.filled);
    EXPECT_TRUE(ctx.primitives()[0].traits.color.isBackground());
    const Color background = Color::background();
    EXPECT_EQ(background.colorIndex(), 257);
    EXPECT_EQ(background.rgb(), (Rgb{255, 255, 255}));
    Line line({0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(line.setColor(background), Status::invalidInput);
    EXPECT_TRUE(line.color().isByLayer());
    LayerTableRecord layer;
    EXPECT_EQ(layer.setColor(background), Status::invalidInput);
}

TEST(Entities, DrawnCurvesCarryTheirLinetype) {
    Database db;
    ASSERT_EQ(db.setCeltscale(0.5), Status::ok);
    ObjectId dashed = addLinetype(db, L"DASHED", {0.5, -0.25});
    auto* byBlock = new Line({0, 0, 0}, {1, 0, 0});
    byBlock->setLinetype(db.byBlockLinetype());
    byBlock->setLinetypeScale(2);
    auto* open = rectangle(0, 0, 1, 1);
    open->setClosed(false);
    auto* generated = rectangle(0, 0, 1, 1);
    generated->setPlinegen(true);
    auto* text = new Text({0, 0, 0}, L"T", ObjectId(), 1.0);
    ObjectId blk = addBlock(db, L"L", {byBlock, open, generated, text});
    auto* ref = new BlockReference({0, 0, 0}, blk);
    ref->setScaleFactors({3, 3, 3});
    ref->setLinetype(dashed);
    ObjectId rid = append(db, ref);
    EXPECT_EQ(ref->linetypeScale(), 0.5);
    EXPECT_EQ(byBlock->linetypeScale(), 2.0);
    DrawContext ctx(&db);
    {
        ObjectPtr<BlockReference> r(rid, OpenMode::forRead);
        ctx.draw(*r);
    }
    const auto& p = ctx.primitives();
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0].traits.linetype, dashed);
    EXPECT_TRUE(p[0].patterned);
    EXPECT_NEAR(p[0].patternScale, 2 * 0.5 * 3, 1e-12);
    // The polylines: 0.5 of CELTSCALE times the block's 3; the open one starts again at its
    // two inner vertices, the closed one with generation runs on.
    EXPECT_NEAR(p[1].patternScale, 1.5, 1e-12);
    EXPECT_EQ(p[1].patternStarts, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(p[2].patterned);
    EXPECT_TRUE(p[2].patternStarts.empty());
    EXPECT_FALSE(p[3].patterned);
}

// Circles, arcs and ellipses draw polylines that keep their exact curve, in world
// coordinates under the block's transform; the points sample that curve.
TEST(Entities, DrawnCurvesKeepTheirExactArcs) {
    Database db;
    auto* circle = new Circle({1, 0, 0}, Vector3d::zAxis(), 1);
    auto* ellipse = new Ellipse({0, 0, 0}, Vector3d::zAxis(), {2, 0, 0}, 0.5, 0.5, 2.0);
    ObjectId blk = addBlock(db, L"C", {circle, ellipse});
    auto* ref = new BlockReference({10, 20, 0}, blk);
    ref->setScaleFactors({2, 2, 2});
    ObjectId rid = append(db, ref);
    DrawContext ctx(&db);
    {
        ObjectPtr<BlockReference> r(rid, OpenMode::forRead);
        ctx.draw(*r);
    }
    ASSERT_EQ(ctx.primitives().size(), 2u);
    struct Expected {
        Point3d center;
        Vector3d u, v;
        double start, sweep;
    };
    const Expected expected[] = {{{12, 20, 0}, {2, 0, 0}, {0, 2, 0}, 0.0, 2 * kPi},
                                 {{10, 20, 0}, {4, 0, 0}, {0, 2, 0}, 0.5, 1.5}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const DrawPrimitive& p = ctx.primitives()[i];
        ASSERT_TRUE(p.arc.has_value());
        const Expected& e = expected[i];
        EXPECT_TRUE(p.arc->center.isEqualTo(e.center, kTol));
        EXPECT_TRUE(p.arc->u.isEqualTo(e.u, kTol));
        EXPECT_TRUE(p.arc->v.isEqualTo(e.v, kTol));
        EXPECT_NEAR(p.arc->start, e.start, 1e-12);
        EXPECT_NEAR(p.arc->sweep, e.sweep, 1e-12);
        auto at = [&](double t) { return e.center + e.u * std::cos(t) + e.v * std::sin(t); };
        ASSERT_GE(p.points.size(), 2u);
        EXPECT_TRUE(p.points.front().isEqualTo(at(e.start), kTol));
        EXPECT_TRUE(p.points.back().isEqualTo(at(e.start + e.sweep), kTol));
    }
}

// The drawing export of the helper layer: a rectangle written out at its
// centre and inserted as a block comes back centred on the origin, with the
// records it uses.
TEST(Entities, WblockAndInsert) {
    Database src;
    ObjectId frameLayer = addLayer(src, L"FRAME", 2);
    makeSandbox("linetypes");
    {
        std::ofstream lin(os::root() + "/C/test.lin", std::ios::binary);
        lin << ";; test linetypes\r\n*DASHED,Dashed __ __ __\r\nA,.5,-.25\r\n*CENTER,Center ____ _ ____\r\nA,1.25,-.25,.25,-.25\r\n";
    }
    ASSERT_EQ(src.loadLineTypeFile(L"dashed", L"C:\\test.lin"), Status::ok);
    EXPECT_EQ(src.loadLineTypeFile(L"DASHED", L"C:\\test.lin"), Status::duplicateKey);
    EXPECT_EQ(src.loadLineTypeFile(L"HIDDEN", L"C:\\test.lin"), Status::keyNotFound);
    Database::supportFolders() = {L"C:\\"};
    ASSERT_EQ(src.loadLineTypeFile(L"CENTER", L"test.lin"), Status::ok);
    Database::supportFolders().clear();
    ObjectPtr<LinetypeTableRecord> lt(src.linetypeId(L"DASHED"), OpenMode::forRead);
    EXPECT_EQ(lt->dashes(), (std::vector<double>{0.5, -0.25}));
    lt.close();

    auto* rect = rectangle(790, 351.5, 1210, 648.5);
    rect->setLayer(frameLayer);
    rect->setLinetype(src.linetypeId(L"DASHED"));
    ObjectId rid = append(src, rect);
    std::unique_ptr<Database> out;
    ASSERT_EQ(src.wblock(out, {rid}, {1000, 500, 0}), Status::ok);
    EXPECT_EQ(out->insbase(), Point3d(1000, 500, 0));
    Database target;
    ObjectId bk;
    ASSERT_EQ(target.insert(bk, L"BK240101120000", out.get()), Status::ok);
    ObjectId again;
    EXPECT_EQ(target.insert(again, L"bk240101120000", out.get()), Status::duplicateKey);
    BlockReference ref({0, 0, 0}, bk);
    EntityList pieces;
    ASSERT_EQ(ref.explode(pieces), Status::ok);
    ASSERT_EQ(pieces.size(), 1u);
    Extents3d e;
    pieces[0]->getGeomExtents(e);
    EXPECT_TRUE(e.minPoint().isEqualTo({-210, -148.5, 0}, kTol));
    EXPECT_TRUE(e.maxPoint().isEqualTo({210, 148.5, 0}, kTol));
    EXPECT_EQ(pieces[0]->layer(), L"FRAME");
    EXPECT_EQ(pieces[0]->linetype(), L"DASHED");
    EXPECT_FALSE(target.layerId(L"FRAME").isNull());
    std::unique_ptr<Database> none;
    EXPECT_EQ(src.wblock(none, {}, {}), Status::invalidInput);
    EXPECT_EQ(none, nullptr);
    os::reset();
}

TEST(Entities, DataListOfAnEntity) {
    Database db;
    ObjectId id = append(db, new Line({1, 2, 3}, {4, 5, 6}));
    ResBufChain list(entGet(id));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->restype, -1);
    EXPECT_EQ(list->id, id);
    bool sawType = false, sawLayer = false, sawStart = false;
    for (const ResBuf* rb = list.get(); rb; rb = rb->next) {
        if (rb->restype == 0) sawType = rb->str == L"LINE";
        if (rb->restype == 8) sawLayer = rb->str == L"0";
        if (rb->restype == 10) sawStart = rb->point == Point3d(1, 2, 3);
    }
    EXPECT_TRUE(sawType && sawLayer && sawStart);
}

// A table of a file draws through the block it names; a block that holds a table naming the
// block itself draws its line once: the inner table, whose block holds it, draws nothing.
TEST(Entities, KeptKindsDrawingThroughTheirOwnBlockEnd) {
    Database db;
    ObjectId block = addBlock(db, L"*T1", {new Line({0, 0, 0}, {10, 0, 0})});
    auto table = [] {
        auto* t = new ProxyEntity;
        t->originalDxfName = L"ACAD_TABLE";
        t->groups = {{100, L"AcDbBlockReference"}, {2, L"*T1"}, {10, L"0"}, {20, L"5"}, {30, L"0"}};
        return t;
    };
    append(db, table(), block);
    ObjectId top = append(db, table());
    ObjectPtr<ProxyEntity> t(top, OpenMode::forRead);
    DrawContext ctx(&db);
    ctx.draw(*t);
    ASSERT_EQ(ctx.primitives().size(), 1u);
    EXPECT_TRUE(ctx.primitives()[0].points[0].isEqualTo({0, 5, 0}, kTol));
    Extents3d ext;
    ASSERT_EQ(t->getGeomExtents(ext), Status::ok);
    EXPECT_NEAR(ext.minPoint().y, 5, 1e-9);
    EXPECT_NEAR(ext.maxPoint().x, 10, 1e-9);
}

// A dimension in a block placed turned, scaled or mirrored: the reference's box, and the
// dimension exploded out of it (drawn, measured and exploded itself), carry its picture with
// the same transform as the block's other contents.
// A mirrored dimension (its normal pointing down: its object coordinates run x the other way)
// moved: its text's middle and its clones' point, kept in those coordinates, move with it, its
// world points (10, 13, 14) too, and its picture is drawn moved.
TEST(Entities, MirroredDimensionMovedKeepsItsObjectCoordinates) {
    Database db;
    ObjectId picture = addBlock(db, L"*D1", {new Line({-5, 5, 0}, {-20, 5, 0})});
    auto* dim = new Dimension;
    ASSERT_EQ(dim->setDimBlockId(picture), Status::ok);
    dim->normal = {0, 0, -1};
    dim->definitionPoint = {-20, 0, 0};
    dim->textPosition = {5, 5, 0}; // the world's (-5, 5)
    dim->kindGroups = {{100, L"AcDbAlignedDimension"},
                       {13, L"-5.0"},
                       {23, L"0.0"},
                       {33, L"0.0"},
                       {14, L"-20.0"},
                       {24, L"0.0"},
                       {34, L"0.0"}};
    ObjectPtr<Dimension> d(append(db, dim), OpenMode::forWrite);
    ASSERT_EQ(d->transformBy(Matrix3d::translation({10, 20, 0})), Status::ok);
    EXPECT_TRUE(d->textPosition.isEqualTo({-5, 25, 0}, kTol))
        << d->textPosition.x << "," << d->textPosition.y;
    EXPECT_TRUE(d->blockInsertion.isEqualTo({-10, 20, 0}, kTol));
    EXPECT_TRUE(d->definitionPoint.isEqualTo({-10, 20, 0}, kTol));
    EXPECT_EQ(d->kindGroups[1].value, L"5.0");
    EXPECT_EQ(d->kindGroups[2].value, L"20.0");
    EXPECT_EQ(d->kindGroups[4].value, L"-10.0");
    DrawContext ctx(&db);
    ctx.draw(*d);
    ASSERT_EQ(ctx.primitives().size(), 1u);
    ASSERT_EQ(ctx.primitives()[0].points.size(), 2u);
    EXPECT_TRUE(ctx.primitives()[0].points[0].isEqualTo({5, 25, 0}, kTol));
    EXPECT_TRUE(ctx.primitives()[0].points[1].isEqualTo({-10, 25, 0}, kTol));
}

TEST(Entities, DimensionsInTransformedBlocksGoWithTheirBlock) {
    struct Case {
        const char* what;
        double rotation;
        Vector3d scale;
    };
    const Case cases[] = {
        {"turned 30 degrees", kPi / 6, {1, 1, 1}},
        {"turned 45 degrees, scaled 2 and mirrored", kPi / 4, {-2, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Database db;
        // The picture's line from (0, 0) to (100, 0), placed 5 to the right of where it is stored.
        ObjectId picture = addBlock(db, L"*D1", {new Line({0, 0, 0}, {100, 0, 0})});
        auto* dim = new Dimension;
        ASSERT_EQ(dim->setDimBlockId(picture), Status::ok);
        dim->blockInsertion = {5, 0, 0};
        dim->definitionPoint = {105, 0, 0};
        ObjectId holder = addBlock(db, L"HOLDER", {dim});
        auto* ref = new BlockReference({1000, 500, 0}, holder);
        ref->setRotation(c.rotation);
        ref->setScaleFactors(c.scale);
        const Matrix3d at = ref->blockTransform();
        const Point3d a = Point3d(5, 0, 0).transformedBy(at), b = Point3d(105, 0, 0).transformedBy(at);
        const Extents3d want(a, b);
        ObjectPtr<BlockReference> r(append(db, ref), OpenMode::forRead);
        auto expectBox = [&](const Extents3d& got) {
            EXPECT_TRUE(got.minPoint().isEqualTo(want.minPoint(), kTol))
                << got.minPoint().x << "," << got.minPoint().y;
            EXPECT_TRUE(got.maxPoint().isEqualTo(want.maxPoint(), kTol))
                << got.maxPoint().x << "," << got.maxPoint().y;
        };
        Extents3d ext;
        ASSERT_EQ(r->getGeomExtents(ext), Status::ok);
        expectBox(ext);
        EntityList pieces;
        ASSERT_EQ(r->explode(pieces), Status::ok);
        ASSERT_EQ(pieces.size(), 1u);
        auto* moved = dynamic_cast<Dimension*>(pieces[0].get());
        ASSERT_NE(moved, nullptr);
        ASSERT_EQ(moved->getGeomExtents(ext), Status::ok);
        expectBox(ext);
        DrawContext ctx(&db);
        ctx.draw(*moved);
        ASSERT_EQ(ctx.primitives().size(), 1u);
        ASSERT_EQ(ctx.primitives()[0].points.size(), 2u);
        EXPECT_TRUE(ctx.primitives()[0].points[0].isEqualTo(a, kTol));
        EXPECT_TRUE(ctx.primitives()[0].points[1].isEqualTo(b, kTol));
        EntityList lines;
        ASSERT_EQ(moved->explode(lines), Status::ok);
        ASSERT_EQ(lines.size(), 1u);
        auto* l = dynamic_cast<Line*>(lines[0].get());
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(l->startPoint().isEqualTo(a, kTol));
        EXPECT_TRUE(l->endPoint().isEqualTo(b, kTol));
    }
}
