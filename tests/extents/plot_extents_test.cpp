// Extents as plotted: the block walk's rules (hidden layers, wipeouts, texts,
// hatches, splines, dimensions, proxies, nested references, clips, "TCH"
// texts), references placed by their transform (the box of the eight
// transformed corners), multiline texts and splines measured as written,
// the UCS box, and the store of contents boxes giving the same answers as
// measuring afresh when layers or definitions change.
#include "extents_support.h"

#include "cad/rx_class.h"

using namespace extentstest;
using cad::Vector3d;

namespace {

constexpr double kDeg = cad::kPi / 180.0;

// A class a drawing file declares, as "TCH_TEXT" entities come in.
const cad::RxClass* tchTextClass() {
    cad::ClassInfo info;
    info.name = L"TDbText";
    info.parentName = L"AcDbEntity";
    info.dxfName = L"TCH_TEXT";
    return cad::ClassRegistry::instance().declareFileClass(info);
}

} // namespace

// Each row: a block holding a 100 x 50 frame rectangle at the origin and one
// more entity; the reference at (1000, 500) must measure the rectangle only
// (or the rectangle and the extra entity where it counts).
TEST_F(ExtentsTest, BlockWalkLeavesOutWhatDoesNotPlotBesideTheFrame) {
    const ObjectId hidden = layer(L"hidden");
    const ObjectId dark = layer(L"dark");
    const ObjectId shown = layer(L"shown");
    struct Row {
        const char* what;
        std::function<void(ObjectId)> extra; // adds to the block
        bool counted;                        // the extra's box (x to 150) is part of the result
    };
    const std::vector<Row> rows = {
        {"line",
         [&](ObjectId b) {
             addLine({0, 0, 0}, {150, 0, 0}, b);
         },
         true},
        {"wipeout",
         [&](ObjectId b) {
             auto* w = new cad::Wipeout;
             w->setBoundary({{0, 0, 0}, {150, 0, 0}, {150, 10, 0}, {0, 10, 0}});
             add(w, b);
         },
         false},
        {"invisible line",
         [&](ObjectId b) {
             auto* l = new cad::Line({0, 0, 0}, {150, 0, 0});
             l->setVisibility(cad::Visibility::invisible);
             add(l, b);
         },
         false},
        {"line on a frozen layer",
         [&](ObjectId b) {
             addLine({0, 0, 0}, {150, 0, 0}, b, hidden);
         },
         false},
        {"line on an off layer",
         [&](ObjectId b) {
             addLine({0, 0, 0}, {150, 0, 0}, b, dark);
         },
         false},
        {"hatch",
         [&](ObjectId b) {
             auto* h = new cad::Hatch;
             h->setPattern(cad::Hatch::PatternType::predefined, L"SOLID");
             h->appendLoop(1, {{0, 0}, {150, 0}, {150, 10}, {0, 10}}, {0, 0, 0, 0});
             add(h, b);
         },
         false},
        {"text",
         [&](ObjectId b) {
             addText({140, 0, 0}, L"TITLE", b);
         },
         false},
        {"attribute definition",
         [&](ObjectId b) {
             add(new cad::AttributeDefinition({140, 0, 0}, L"v", L"TAG", L"?"), b);
         },
         false},
        {"multiline text",
         [&](ObjectId b) {
             auto* m = new cad::MText;
             m->setLocation({140, 10, 0});
             m->setContents(L"NOTE");
             add(m, b);
         },
         false},
        {"spline",
         [&](ObjectId b) {
             add(new cad::Spline(3, {{0, 0, 0}, {50, 5, 0}, {100, 5, 0}, {150, 0, 0}}), b);
         },
         false},
        {"dimension",
         [&](ObjectId b) {
             auto* d = new cad::Dimension;
             d->definitionPoint = {150, 0, 0};
             d->textPosition = {150, 10, 0};
             add(d, b);
         },
         false},
        {"proxy",
         [&](ObjectId b) {
             auto* p = new cad::ProxyEntity;
             p->originalDxfName = L"ACAD_PROXY_ENTITY";
             add(p, b);
         },
         false},
        {"zero-size point",
         [&](ObjectId b) {
             add(new cad::Point({150, 0, 0}), b);
         },
         true},
        {"zero-size TCH_TEXT",
         [&](ObjectId b) {
             auto* e = new cad::ForeignEntity(tchTextClass());
             e->groups = {{10, L"150"}, {20, L"0"}, {30, L"0"}, {1, L"标题"}};
             add(e, b);
         },
         false},
        {"TCH_TEXT with a size",
         [&](ObjectId b) {
             auto* e = new cad::ForeignEntity(tchTextClass());
             e->groups = {{10, L"140"}, {20, L"0"}, {30, L"0"}, {11, L"150"}, {21, L"5"}, {31, L"0"}};
             add(e, b);
         },
         true},
    };
    layer(L"hidden", false, true);
    layer(L"dark", true, false);
    App_CadHelper.RememberHiddenLayers();
    ASSERT_EQ(App_CadHelper.FrozenLayers.size(), 1u);
    ASSERT_EQ(App_CadHelper.OffLayers.size(), 1u);
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ObjectId b = block(L"B" + std::to_wstring(n++));
        addRect(0, 0, 100, 50, b, shown);
        row.extra(b);
        const ObjectId ref = reference(b, {1000, 500, 0});
        EXPECT_BOX(plotExtents(ref), 1000, 500, row.counted ? 1150 : 1100, 550);
    }
}

TEST_F(ExtentsTest, BlockOfTextsAndHatchOnlyMeasuresAsTheReference) {
    const ObjectId b = block(L"LABELS");
    addText({0, 0, 0}, L"ABC", b);
    auto* h = new cad::Hatch;
    h->setPattern(cad::Hatch::PatternType::predefined, L"SOLID");
    h->appendLoop(1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0, 0, 0});
    add(h, b);
    const ObjectId ref = reference(b, {20, 30, 0});
    {
        ObjectPtr<cad::BlockReference> r(ref, OpenMode::forRead);
        Extents3d ext;
        EXPECT_FALSE(App_UcsContext.GetBlockRefExtents(r.get(), ext));
        EXPECT_TRUE(ext.isEmpty());
    }
    const Extents3d geom = geomExtents(ref);
    ASSERT_FALSE(geom.isEmpty());
    EXPECT_TRUE(plotExtents(ref) == geom);
}

TEST_F(ExtentsTest, FrameLayerFrozenWhenTheListsWereFilledFallsBackToTheReference) {
    const ObjectId a = layer(L"A");
    const ObjectId bl = layer(L"B");
    const ObjectId b = block(L"FRAME");
    addRect(0, 0, 100, 50, b, a);
    addText({10, 60, 0}, L"TITLE BLOCK TEXT", b, bl);
    const ObjectId ref = reference(b, {1000, 500, 0});
    EXPECT_BOX(plotExtents(ref), 1000, 500, 1100, 550);

    // Frozen now but the lists are old: the answer stays.
    layer(L"A", false, true);
    EXPECT_BOX(plotExtents(ref), 1000, 500, 1100, 550);
    // The lists filled again: the frame is left out, nothing counts, and the
    // reference's own extents (text included) are the answer.
    App_CadHelper.RememberHiddenLayers();
    EXPECT_TRUE(plotExtents(ref) == geomExtents(ref));
    EXPECT_GT(plotExtents(ref).maxPoint().y, 550);
    layer(L"A");
    App_CadHelper.RememberHiddenLayers();
    EXPECT_BOX(plotExtents(ref), 1000, 500, 1100, 550);
}

TEST_F(ExtentsTest, NestedReferenceOnAnOffLayerIsWalkedOnAFrozenLayerNot) {
    const ObjectId on = layer(L"on");
    const ObjectId host = layer(L"host");
    const ObjectId inner = block(L"INNER");
    addRect(0, 0, 10, 10, inner, on);
    const ObjectId outer = block(L"OUTER");
    addRect(0, 0, 100, 50, outer, on);
    // The inner block twice as large, turned by 90 degrees, at (200, 0).
    reference(inner, {200, 0, 0}, 90 * kDeg, 2.0, outer, host);
    const ObjectId ref = reference(outer, {1000, 500, 0});
    EXPECT_BOX(plotExtents(ref), 1000, 500, 1200, 550);

    layer(L"host", true, false);
    App_CadHelper.RememberHiddenLayers();
    EXPECT_BOX(plotExtents(ref), 1000, 500, 1200, 550);

    layer(L"host", false, true);
    App_CadHelper.RememberHiddenLayers();
    EXPECT_BOX(plotExtents(ref), 1000, 500, 1100, 550);
}

TEST_F(ExtentsTest, ClippedReferenceGivesTheClippedBoxUnlessInvertedOrOutside) {
    const ObjectId b = block(L"SHEET");
    addRect(0, 0, 100, 50, b);
    struct Row {
        const char* what;
        double x0, y0, x1, y1;
        bool inverted;
        double ex0, ey0, ex1, ey1;
    };
    const Row rows[] = {
        {"inside", 1010, 505, 1060, 540, false, 1010, 505, 1060, 540},
        {"overlapping", 1050, 520, 1200, 600, false, 1050, 520, 1100, 550},
        {"inverted", 1010, 505, 1060, 540, true, 1000, 500, 1100, 550},
        {"outside the contents", 2000, 2000, 2100, 2100, false, 1000, 500, 1100, 550},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const ObjectId ref = reference(b, {1000, 500, 0});
        clip(ref, row.x0, row.y0, row.x1, row.y1, row.inverted);
        EXPECT_BOX(plotExtents(ref), row.ex0, row.ey0, row.ex1, row.ey1);
    }
    // The clip of a nested reference cuts what it adds to its container.
    const ObjectId outer = block(L"OUTER");
    const ObjectId nested = reference(b, {0, 0, 0}, 0.0, 1.0, outer);
    clip(nested, 0, 0, 30, 20);
    EXPECT_BOX(plotExtents(reference(outer, {10, 10, 0})), 10, 10, 40, 30);
}

TEST_F(ExtentsTest, TurnedReferenceIsTheBoxOfTheEightTransformedCorners) {
    const ObjectId b = block(L"DISC");
    add(new cad::Circle({0, 0, 0}, Vector3d::zAxis(), 10), b);
    const ObjectId ref = reference(b, {100, 100, 0}, 45 * kDeg);
    // The contents box (-10, -10) to (10, 10) turned by 45 degrees reaches
    // 10 * sqrt 2 from the centre, wider than the circle itself.
    const double r = 10 * std::sqrt(2.0);
    EXPECT_BOX(plotExtents(ref), 100 - r, 100 - r, 100 + r, 100 + r);
    EXPECT_NEAR(geomExtents(ref).maxPoint().x, 110, 1e-6);

    const ObjectId frame = block(L"FRAME");
    addRect(0, 0, 100, 50, frame);
    const ObjectId turned = reference(frame, {0, 0, 0}, 30 * kDeg, 2.0);
    const double c = std::cos(30 * kDeg), s = std::sin(30 * kDeg);
    EXPECT_BOX(plotExtents(turned), -100 * s, 0, 200 * c, 200 * s + 100 * c);
}

TEST_F(ExtentsTest, TextsMeasureAsWrittenAndAsZeroForTheExVariant) {
    const ObjectId text = addText({10, 20, 0}, L"ABC");
    ObjectPtr<cad::Entity> t(text, OpenMode::forRead);
    const Extents3d zero = App_UcsContext.GetPlotExtentsEx(t.get());
    EXPECT_TRUE(zero == Extents3d(Point3d::origin(), Point3d::origin()));
    EXPECT_FALSE(zero.isEmpty());
    EXPECT_TRUE(App_UcsContext.GetPlotExtents(t.get()) == geomExtents(text));
    t.close();

    // A multiline text with a wide reference box: the written line, not the box.
    auto* m = new cad::MText;
    m->setLocation({0, 100, 0});
    m->setTextHeight(10);
    m->setWidth(500);
    m->setContents(L"AB");
    const ObjectId mtext = add(m);
    const Extents3d own = geomExtents(mtext);
    EXPECT_NEAR(own.maxPoint().x, 500, 1e-9);
    const Extents3d written = plotExtents(mtext);
    EXPECT_NEAR(written.minPoint().x, 0, 1e-9);
    EXPECT_NEAR(written.maxPoint().x, cad::textWidth(L"AB", 10, 1), 1e-9);
    // The glyphs' ink, within a few hundredths of the height of their lines.
    EXPECT_NEAR(written.maxPoint().y, 100, 0.3);
    EXPECT_NEAR(written.minPoint().y, 90, 0.3);
    ObjectPtr<cad::Entity> mt(mtext, OpenMode::forRead);
    EXPECT_TRUE(App_UcsContext.GetPlotExtentsEx(mt.get()) == zero);
}

TEST_F(ExtentsTest, SplineMeasuresByItsPolylineApproximation) {
    // The curve peaks at y = 50 halfway; its control points reach y = 100.
    const ObjectId s = add(new cad::Spline(2, {{0, 0, 0}, {50, 100, 0}, {100, 0, 0}}));
    const Extents3d ext = plotExtents(s);
    EXPECT_NEAR(ext.minPoint().x, 0, 1e-9);
    EXPECT_NEAR(ext.maxPoint().x, 100, 1e-9);
    EXPECT_NEAR(ext.maxPoint().y, 50, 0.2);
    EXPECT_LE(ext.maxPoint().y, 50 + 1e-9);
}

TEST_F(ExtentsTest, IdListsUniteAndAnEmptyListIsEmpty) {
    EXPECT_TRUE(App_UcsContext.GetIdsPlotExtents({}).isEmpty());
    EXPECT_TRUE(App_UcsContext.GetIdPlotExtents(ObjectId()).isEmpty());
    const ObjectId a = addLine({0, 0, 0}, {10, 5, 0});
    const ObjectId b = addLine({-5, 20, 0}, {3, 30, 0});
    EXPECT_BOX(App_UcsContext.GetIdsPlotExtents({a, b}), -5, 0, 10, 30);
    const Point3d c = Ucs_Context::GetExtentsCentre(Extents3d({-5, 0, 7}, {10, 30, 9}));
    EXPECT_TRUE(c.isEqualTo(Point3d(2.5, 15, 0)));
    const cad::Point2d c2 = Cad_ExtentsCentre(Extents3d({-5, 0, 7}, {10, 30, 9}));
    EXPECT_DOUBLE_EQ(c2.x, 2.5);
    EXPECT_DOUBLE_EQ(c2.y, 15);
}

TEST_F(ExtentsTest, UnderAUserUcsTheBoxIsInUcsCoordinates) {
    // A UCS turned by 90 degrees at (1000, 0): world (1000, 0) + (0, x) is UCS (x, 0).
    const cad::Matrix3d ucs = cad::Matrix3d::translation(Vector3d(1000, 0, 0)) *
                              cad::Matrix3d::rotation(90 * kDeg, Vector3d::zAxis());
    ASSERT_EQ(cad::editor().setCurrentUcs(ucs), Status::ok);
    App_UcsContext.Prepare(false);
    ASSERT_TRUE(App_UcsContext.UcsActive);

    const ObjectId line = addLine({1000, 10, 0}, {990, 40, 0});
    EXPECT_BOX(plotExtents(line), 10, 0, 40, 10);
    // The block walk goes through the transformed copy of the reference.
    const ObjectId b = block(L"FRAME");
    addRect(0, 0, 100, 50, b);
    addText({0, 60, 0}, L"LEFT OUT", b);
    const ObjectId ref = reference(b, {1000, 0, 0}, 90 * kDeg);
    EXPECT_BOX(plotExtents(ref), 0, 0, 100, 50);

    // Geometric and attribute extents are turned as boxes.
    ObjectPtr<cad::Entity> l(line, OpenMode::forRead);
    Extents3d g;
    EXPECT_TRUE(App_UcsContext.GetGeomExtents(l.get(), g));
    EXPECT_BOX(g, 10, 0, 40, 10);
    cad::Attribute att({1000, 0, 0}, L"ABC", L"TAG");
    att.setHeight(3);
    att.setRotation(90 * kDeg);
    Extents3d ae;
    EXPECT_TRUE(App_UcsContext.GetAttributeExtents(&att, ae));
    // The glyphs' ink, within a few hundredths of the height of their line.
    EXPECT_NEAR(ae.minPoint().x, 0, 0.1);
    EXPECT_NEAR(ae.minPoint().y, 0, 0.1);
    EXPECT_NEAR(ae.maxPoint().x, cad::textWidth(L"ABC", 3, 1), 0.1);
    EXPECT_NEAR(ae.maxPoint().y, 3, 0.1);
}

TEST_F(ExtentsTest, ContentsBoxesFollowChangesOfTheirDefinitions) {
    const ObjectId inner = block(L"INNER");
    const ObjectId line = addLine({0, 0, 0}, {10, 10, 0}, inner);
    const ObjectId outer = block(L"OUTER");
    addRect(0, 0, 100, 50, outer);
    const ObjectId nested = reference(inner, {0, 0, 0}, 0.0, 1.0, outer);
    const ObjectId r1 = reference(outer, {0, 0, 0});
    const ObjectId r2 = reference(outer, {1000, 0, 0});
    EXPECT_BOX(plotExtents(r1), 0, 0, 100, 50);
    EXPECT_BOX(plotExtents(r2), 1000, 0, 1100, 50);

    // An entity of a nested definition moves: both references see it.
    {
        ObjectPtr<cad::Line> l(line, OpenMode::forWrite);
        l->setEndPoint({200, 80, 0});
    }
    EXPECT_BOX(plotExtents(r1), 0, 0, 200, 80);
    // An entity is appended to the outer definition, then erased.
    const ObjectId extra = addLine({-30, 0, 0}, {0, 0, 0}, outer);
    EXPECT_BOX(plotExtents(r2), 970, 0, 1200, 80);
    {
        ObjectPtr<cad::Entity> e(extra, OpenMode::forWrite);
        e->erase();
    }
    EXPECT_BOX(plotExtents(r2), 1000, 0, 1200, 80);
    // A clip given to the nested reference afterwards cuts it.
    clip(nested, 0, 0, 150, 60);
    EXPECT_BOX(plotExtents(r1), 0, 0, 150, 60);
}

// A chain of 70 blocks, each a line (0,0)-(1,0) and a reference of the next at (0,1): the
// extents as plotted go down the 64 levels the host draws (the line of the 64th block lies
// at y = 63) and no further, as often as the chain is met.
TEST_F(ExtentsTest, ChainDeeperThanTheHostDrawsIsMeasuredTo64Levels) {
    std::vector<ObjectId> chain;
    for (int i = 0; i < 70; ++i) chain.push_back(block(L"C" + std::to_wstring(i)));
    for (int i = 0; i < 70; ++i) {
        addLine({0, 0, 0}, {1, 0, 0}, chain[std::size_t(i)]);
        if (i + 1 < 70) reference(chain[std::size_t(i) + 1], {0, 1, 0}, 0.0, 1.0, chain[std::size_t(i)]);
    }
    const ObjectId top = reference(chain[0], {0, 0, 0});
    // Met first deep in the chain (C60 at level 1 reaches C69), then from the top.
    const ObjectId deep = reference(chain[60], {100, 0, 0});
    EXPECT_BOX(plotExtents(deep), 100, 0, 101, 9);
    EXPECT_BOX(plotExtents(top), 0, 0, 1, 63);
    EXPECT_BOX(plotExtents(deep), 100, 0, 101, 9);
}
