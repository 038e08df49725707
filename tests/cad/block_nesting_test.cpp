// Nested block references measured, selected and drawn: each block's contents are measured
// once per operation, so drawings of many sheets are taken whole; contents nested deeper
// than the host draws are left out with one line; boxes stay those of the contents.

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/draw_context.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/fixed_limit.h"
#include "cad/hatch.h"
#include "cad/spatial_index.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"
#include "dxf_test_support.h"
#include "os/codepage.h"
#include "support/nested_drawings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

using namespace cad;
using namespace cadtest;

namespace {

std::unique_ptr<Database> read(const std::string& bytes) {
    std::unique_ptr<Database> db;
    DxfError err;
    EXPECT_EQ(readDxfBytes(bytes, db, &err), Status::ok) << os::toUtf8(err.message);
    return db;
}

// The box of what an entity explodes into, block references exploded down to their leaves.
Extents3d leafBox(const Entity& e) {
    if (!dynamic_cast<const BlockReference*>(&e)) {
        Extents3d x;
        e.getGeomExtents(x);
        return x;
    }
    EntityList pieces;
    EXPECT_EQ(e.explode(pieces), Status::ok);
    Extents3d all;
    for (const auto& piece : pieces) all.addExt(leafBox(*piece));
    return all;
}

} // namespace

// 60 sheets of 5,000 nested references each (300,000 in all): the extents and the spatial index
// measure the sheet's block once and every sheet whole, so a window around the last sheet finds
// it, without any line about nesting.
TEST(BlockNesting, ManySheetsAreMeasuredAndSelectedWhole) {
    auto db = read(testsupport::sheetsDrawing(60, 5000));
    ASSERT_TRUE(db);
    clearCommandLineText();
    ASSERT_EQ(db->updateExt(), Status::ok);
    EXPECT_EQ(db->extmin(), Point3d(-10, -5, 0));
    EXPECT_EQ(db->extmax(), Point3d(12000, 60, 0));
    SpatialIndex index(db.get(), db->modelSpaceId());
    const testsupport::SheetBox last = testsupport::sheetBox(59, 5000);
    const std::vector<ObjectId> hit = index.window(Point2d(last.x0, last.y0), Point2d(last.x1, last.y1));
    ASSERT_EQ(hit.size(), 1u);
    auto* sheet = dynamic_cast<BlockReference*>(db->peek(hit[0]));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->position(), Point3d(200 * 59, 0, 0));
    EXPECT_EQ(commandLineText(), L"");
}

// The largest drawings of nested references are drawn whole by one pass, without a word: 100
// sheets of 5,000 nested references, and 200,000 references that each hold one.
TEST(BlockNesting, LargestDrawingsAreDrawnWholeInOnePass) {
    struct Case {
        const char* name;
        std::string dxf;
        std::size_t lines;
    };
    const Case cases[] = {
        {"100 sheets", testsupport::sheetsDrawing(100, 5000), 100 * 5000 + 1},
        {"200,000 pairs", testsupport::pairsDrawing(200000), 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = read(c.dxf);
        ASSERT_TRUE(db);
        clearCommandLineText();
        {
            NestingBudget budget(L"the plot");
            DrawContext ctx(db.get());
            for (Entity* e : entitiesOf<Entity>(*db, db->modelSpaceId())) ctx.draw(*e);
            EXPECT_FALSE(budget.spent());
            EXPECT_EQ(ctx.primitives().size(), c.lines);
        }
        EXPECT_EQ(commandLineText(), L"");
    }
}

// A chain of 20,000 blocks, each holding a reference of the next: measuring, selecting and
// drawing go down 64 levels, as the host draws, and say once that the rest was left out.
TEST(BlockNesting, ChainDeeperThanTheHostDrawsEndsAt64LevelsWithOneLine) {
    struct Case {
        const wchar_t* operation;
        std::function<void(Database&)> run;
    };
    const Case cases[] = {
        {L"the extents",
         [](Database& db) {
             ASSERT_EQ(db.updateExt(), Status::ok);
             EXPECT_EQ(db.extmax(), Point3d(410, 287, 0));
             auto refs = entitiesOf<BlockReference>(db, db.modelSpaceId());
             ASSERT_EQ(refs.size(), 1u);
             Extents3d box; // measured on its own: nothing is said
             ASSERT_EQ(refs[0]->getGeomExtents(box), Status::ok);
             EXPECT_EQ(box, Extents3d(Point3d(0, 0, 0), Point3d(1, 63, 0)));
         }},
        {L"the selection",
         [](Database& db) {
             SpatialIndex index(&db, db.modelSpaceId());
             EXPECT_EQ(index.window(Point2d(-1, -1), Point2d(2, 64)).size(), 1u);
         }},
        {L"the drawing",
         [](Database& db) {
             NestingBudget budget(L"the drawing");
             DrawContext ctx(&db);
             for (Entity* e : entitiesOf<Entity>(db, db.modelSpaceId())) ctx.draw(*e);
             EXPECT_FALSE(budget.spent());
             EXPECT_EQ(ctx.primitives().size(), 64u + 1u); // a line per level, and the rectangle
         }},
    };
    auto db = read(testsupport::chainDrawing(20000));
    ASSERT_TRUE(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(os::toUtf8(c.operation));
        clearCommandLineText();
        c.run(*db);
        EXPECT_EQ(commandLineText(),
                  L"Blocks nested more than 64 levels deep were left out of " + std::wstring(c.operation) + L".\n");
    }
}

// Measuring once per block keeps the boxes of the contents: turned, mirrored, scaled and nested
// references, and arrays nested in blocks with all their instances, measure what they explode
// into: exactly where the block is not turned, and within a hundredth of its size otherwise
// (curves are measured by polygons around them).
// The box holds the contents' box: exactly, or within a hundredth of its size.
static void expectHolds(const Extents3d& box, const Extents3d& want, bool exact) {
    const double slack = exact ? 1e-9 : 0.01 * std::max(want.width(), want.height());
    const Point3d &a = box.minPoint(), &b = box.maxPoint(), &c = want.minPoint(), &d = want.maxPoint();
    EXPECT_TRUE(a.x <= c.x + 1e-9 && a.y <= c.y + 1e-9 && b.x >= d.x - 1e-9 && b.y >= d.y - 1e-9 &&
                a.x >= c.x - slack && a.y >= c.y - slack && b.x <= d.x + slack && b.y <= d.y + slack)
        << a.x << "," << a.y << " " << b.x << "," << b.y << " holds " << c.x << "," << c.y << " " << d.x << ","
        << d.y;
}

TEST(BlockNesting, BoxesAreThoseOfTheContentsHoweverTheReferencesAreTurned) {
    Database db;
    auto makeBlock = [&](const std::wstring& name, std::vector<Entity*> contents) {
        BlockTable* table = nullptr;
        EXPECT_EQ(db.getBlockTable(table, OpenMode::forWrite), Status::ok);
        auto* rec = new BlockTableRecord;
        rec->setName(name);
        ObjectId id;
        EXPECT_EQ(table->add(id, rec), Status::ok);
        for (Entity* e : contents) {
            EXPECT_EQ(rec->appendAcDbEntity(e), Status::ok);
            e->close();
        }
        rec->close();
        table->close();
        return id;
    };
    const double pi = std::numbers::pi;
    auto* arc = new Arc(Point3d(10, 0, 0), Vector3d::zAxis(), 3, 0.2, 1.9);
    const ObjectId leaf = makeBlock(L"LEAF", {arc, new Circle(Point3d(0, 5, 0), Vector3d::zAxis(), 1),
                                              new Line(Point3d(-2, 0, 0), Point3d(4, 7, 0))});
    auto turned = [&](double angle, const Vector3d& scale, const Point3d& at) {
        auto* r = new BlockReference(at, leaf);
        r->setRotation(angle);
        r->setScaleFactors(scale);
        return r;
    };
    const ObjectId mid = makeBlock(L"MID", {turned(0.7, {1, 1, 1}, {5, 5, 0}), turned(2.1, {-2, 2, 1}, {-30, 1, 0}),
                                            turned(0.7, {1, 1, 1}, {50, -5, 0})});
    auto* array = new MInsertBlock(Point3d(100, 0, 0), leaf, 3, 2, 40, 25);
    const ObjectId grid = makeBlock(L"GRID", {array});
    struct Case {
        const char* name;
        ObjectId block;
        double angle;
        Vector3d scale;
    };
    const Case cases[] = {
        {"plain", leaf, 0, {1, 1, 1}},        {"turned", leaf, pi / 7, {1, 1, 1}},
        {"mirrored", leaf, 0.3, {-1, 1, 1}},  {"scaled", leaf, pi / 2, {2, 3, 1}},
        {"nested", mid, 0.25, {1, 1, 1}},     {"nested turned twice", mid, -1.3, {0.5, 0.5, 1}},
        {"array in a block", grid, 0, {1, 1, 1}}, {"array in a turned block", grid, 0.4, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockReference ref(Point3d(7, -3, 0), c.block);
        ref.setDatabaseDefaults(&db);
        ref.setRotation(c.angle);
        ref.setScaleFactors(c.scale);
        Extents3d box;
        ASSERT_EQ(ref.getGeomExtents(box), Status::ok);
        expectHolds(box, leafBox(ref), std::fmod(c.angle, pi / 2) == 0);
    }
}

// ---- one budget of generated geometry per operation ----

namespace {

struct Drawn {
    std::size_t lines = 0, curves = 0;
};

// What drawing the model space gives, counted as it comes without keeping it.
Drawn drawModel(Database& db, GenerationBudget* budget = nullptr) {
    Drawn n;
    DrawContext ctx(&db);
    ctx.budget = budget;
    ctx.sink = [&](DrawPrimitive&& p) { (p.arc ? n.curves : n.lines) += 1; };
    for (Entity* e : entitiesOf<Entity>(db, db.modelSpaceId())) ctx.draw(*e);
    return n;
}

std::unique_ptr<BlockReference> placed(Database& db, ObjectId block, const Point3d& at, double xScale,
                                       double angle) {
    auto ref = std::make_unique<BlockReference>(at, block);
    ref->setDatabaseDefaults(&db);
    ref->setScaleFactors({xScale, 1, 1});
    ref->setRotation(angle);
    return ref;
}

void expectBox(const Extents3d& box, const Extents3d& want) {
    EXPECT_TRUE(box.minPoint().isEqualTo(want.minPoint(), Tolerance{1e-9, 1e-9}))
        << box.minPoint().x << "," << box.minPoint().y << " " << want.minPoint().x << "," << want.minPoint().y;
    EXPECT_TRUE(box.maxPoint().isEqualTo(want.maxPoint(), Tolerance{1e-9, 1e-9}))
        << box.maxPoint().x << "," << box.maxPoint().y << " " << want.maxPoint().x << "," << want.maxPoint().y;
}

} // namespace

// Within one operation each way a block is placed (plain, mirrored, turned, both) keeps a box
// of its own, whichever comes first, directly and nested.
TEST(BlockNesting, OneOperationKeepsTheBoxOfEachWayABlockIsPlaced) {
    Database db;
    const ObjectId leaf = addBlock(db, L"LEAF", {new Arc(Point3d(10, 0, 0), Vector3d::zAxis(), 3, 0.2, 1.9),
                                                 new Line(Point3d(-2, 0, 0), Point3d(4, 7, 0))});
    const ObjectId mid = addBlock(db, L"MID", {new BlockReference(Point3d(5, 5, 0), leaf)});
    struct Way {
        double xScale, angle;
    };
    const Way ways[] = {{1, 0}, {-1, 0}, {1, 0.5}, {-1, 0.5}};
    for (ObjectId block : {leaf, mid})
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(reversed ? "mirrored first" : "plain first");
            NestingBudget op(L"the extents");
            for (std::size_t k = 0; k < std::size(ways); ++k) {
                const Way& w = ways[reversed ? std::size(ways) - 1 - k : k];
                auto ref = placed(db, block, Point3d(7, -3, 0), w.xScale, w.angle);
                Extents3d box;
                ASSERT_EQ(ref->getGeomExtents(box), Status::ok);
                expectHolds(box, leafBox(*ref), w.angle == 0);
            }
        }
}

// A block met at the top of a space and deep in a chain, in either order within one operation,
// is measured and drawn as deep as the host draws from each place: C60 at the top reaches C69
// (ten lines, y 0 to 9); C0 reaches C63 (64 lines, y 0 to 63).
TEST(BlockNesting, ABlockMetNearTheTopAndDeepInAChainIsTakenToTheHostsDepthEachTime) {
    auto db = read(testsupport::chainDrawing(70));
    ASSERT_TRUE(db);
    const ObjectId c60 = db->blockId(L"C60");
    auto fromTop = entitiesOf<BlockReference>(*db, db->modelSpaceId());
    ASSERT_EQ(fromTop.size(), 1u);
    auto deep = placed(*db, c60, Point3d(100, 0, 0), 1, 0);
    for (bool deepFirst : {true, false}) {
        SCOPED_TRACE(deepFirst ? "C60 first" : "C0 first");
        clearCommandLineText();
        {
            NestingBudget op(L"the extents");
            DrawContext ctx(db.get());
            auto measure = [&](const BlockReference& ref, const Extents3d& want, std::size_t lines) {
                Extents3d box;
                ASSERT_EQ(ref.getGeomExtents(box), Status::ok);
                expectBox(box, want);
                ctx.clear();
                ctx.draw(ref);
                EXPECT_EQ(ctx.primitives().size(), lines);
            };
            const Extents3d deepBox(Point3d(100, 0, 0), Point3d(101, 9, 0));
            const Extents3d topBox(Point3d(0, 0, 0), Point3d(1, 63, 0));
            if (deepFirst) measure(*deep, deepBox, 10);
            measure(*fromTop[0], topBox, 64);
            measure(*deep, deepBox, 10);
            EXPECT_FALSE(op.spent());
        }
        EXPECT_EQ(commandLineText(), L"Blocks nested more than 64 levels deep were left out of the extents.\n");
    }
}

// The passes of one operation (measuring, then drawing twice, as a plot of two views of the
// same model does) each take all of their contents.
TEST(BlockNesting, EachPassOfAnOperationDrawsItsContents) {
    auto db = read(testsupport::sheetsDrawing(3, 500));
    ASSERT_TRUE(db);
    clearCommandLineText();
    {
        NestingBudget op(L"the plot");
        ASSERT_EQ(db->updateExt(), Status::ok);
        EXPECT_EQ(db->extmax(), Point3d(600, 60, 0));
        EXPECT_EQ(drawModel(*db, NestingBudget::geometry()).lines, 1501u);
        EXPECT_EQ(drawModel(*db).lines, 1501u);
        EXPECT_FALSE(op.spent());
    }
    EXPECT_EQ(commandLineText(), L"");
}

// An array of 800 x 800 instances of a one-line block (more instances than the per-reference
// share of earlier times allowed) is drawn and measured whole, without a word.
TEST(BlockNesting, ArrayOf640000InstancesIsDrawnWhole) {
    Database db;
    const ObjectId one = addBlock(db, L"ONE", {new Line(Point3d(0, 0, 0), Point3d(1, 1, 0))});
    append(db, new MInsertBlock(Point3d(0, 0, 0), one, 800, 800, 2, 2));
    clearCommandLineText();
    {
        NestingBudget op(L"the plot");
        ASSERT_EQ(db.updateExt(), Status::ok);
        EXPECT_EQ(db.extmax(), Point3d(1599, 1599, 0));
        EXPECT_EQ(drawModel(db, NestingBudget::geometry()).lines, 640000u);
        EXPECT_FALSE(op.spent());
    }
    EXPECT_EQ(commandLineText(), L"");
}

// A hatch's pattern lines count against the budget it is drawn with: its points and its
// record; without room for them the hatch is drawn as its boundary and the budget is spent.
TEST(BlockNesting, AHatchTakesItsLinesFromTheBudget) {
    Database db;
    auto* h = new Hatch;
    h->setPattern(Hatch::PatternType::userDefined, L"_USER");
    h->setPatternSpace(1.0);
    h->appendLoop(1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {0, 0, 0, 0});
    const ObjectId id = append(db, h);
    auto* hatch = rec<Hatch>(db, id);
    {
        GenerationBudget budget;
        DrawContext ctx(&db);
        ctx.budget = &budget;
        ctx.draw(*hatch);
        ASSERT_EQ(ctx.primitives().size(), 1u);
        const DrawPrimitive& lines = ctx.primitives()[0];
        EXPECT_EQ(lines.kind, DrawPrimitive::Kind::lines);
        EXPECT_GE(lines.points.size(), 2u * 99u);
        EXPECT_EQ(budget.used(), lines.points.size() + GenerationBudget::kPrimitive);
        EXPECT_FALSE(budget.spent());
    }
    {
        GenerationBudget budget;
        ASSERT_TRUE(budget.take(GenerationBudget::kLimit - 100));
        DrawContext ctx(&db);
        ctx.budget = &budget;
        ctx.draw(*hatch);
        ASSERT_EQ(ctx.primitives().size(), 1u);
        EXPECT_EQ(ctx.primitives()[0].kind, DrawPrimitive::Kind::polyline); // the boundary
        EXPECT_TRUE(budget.spent());
    }
}

// A kept entity (a table) is measured without drawing what its block holds: the block's box
// comes from the operation's store, and the measuring costs next to nothing of the budget.
TEST(BlockNesting, AKeptEntityIsMeasuredWithoutDrawingItsBlock) {
    Database db;
    const ObjectId one = addBlock(db, L"ONE", {new Line(Point3d(0, 0, 0), Point3d(1, 1, 0))});
    addBlock(db, L"*T1", {new MInsertBlock(Point3d(0, 0, 0), one, 1000, 1000, 2, 2)});
    auto* table = new ProxyEntity;
    table->originalDxfName = L"ACAD_TABLE";
    table->groups = {{100, L"AcDbBlockReference"}, {2, L"*T1"}, {10, L"10"}, {20, L"5"}, {30, L"0"}};
    const ObjectId id = append(db, table);
    NestingBudget op(L"the extents");
    Extents3d box;
    ASSERT_EQ(rec<ProxyEntity>(db, id)->getGeomExtents(box), Status::ok);
    expectBox(box, Extents3d(Point3d(10, 5, 0), Point3d(10 + 1999, 5 + 1999, 0)));
    EXPECT_LT(NestingBudget::geometry()->used(), 100u);
}

// What a budget allows a drawing besides its fixed part, seen in what it lets an array draw under
// a fixed part of 50,000: each of its 1,000 instances draws a text of 100 characters (about 110
// units), together more than the fixed part. A drawing file pays a unit a byte: with 140,000
// bytes more of texts that draw nothing the whole array is drawn, without them it stops short. A
// drawing made here pays 4 a vertex of a polyline, also of vertices added after the drawing was
// drawn with the polyline in it: a polyline of 5,000 vertices in a block that is never drawn pays for about
// 180 instances more.
TEST(BlockNesting, TheAllowanceGrowsWithTheFileAndTheDrawingsOwnEntities) {
    constexpr int kInstances = 1000;
    const std::string chars(100, 'x');
    ScopedFixedLimit fixed(50000);
    // The texts drawn of the drawing's array.
    auto drawn = [](Database& db) {
        MInsertBlock* array = nullptr;
        for (ObjectId id : rec<BlockTableRecord>(db, db.modelSpaceId())->allEntityIds())
            if (auto* a = rec<MInsertBlock>(db, id)) array = a;
        EXPECT_NE(array, nullptr);
        if (!array) return 0;
        int texts = 0;
        DrawContext ctx(&db);
        ctx.sink = [&](DrawPrimitive&& p) { texts += p.kind == DrawPrimitive::Kind::text ? 1 : 0; };
        NestingBudget op(L"");
        ctx.draw(*array);
        return texts;
    };
    auto file = [&](int emptyTexts) {
        std::string empty;
        for (int i = 0; i < emptyTexts; ++i) empty += "0\nTEXT\n";
        return read("0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nUNUSED\n10\n0\n20\n0\n" + empty +
                    "0\nENDBLK\n0\nBLOCK\n2\nT\n10\n0\n20\n0\n0\nTEXT\n10\n0\n20\n0\n40\n1\n1\n" + chars +
                    "\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nT\n10\n0\n20\n0\n70\n" +
                    std::to_string(kInstances) + "\n71\n1\n44\n1\n45\n1\n0\nENDSEC\n0\nEOF\n");
    };
    auto plain = file(0), padded = file(20000);
    ASSERT_TRUE(plain && padded);
    const int fromPlain = drawn(*plain);
    EXPECT_GT(fromPlain, 300);
    EXPECT_LT(fromPlain, 600);
    EXPECT_EQ(drawn(*padded), kInstances);

    auto made = [&](unsigned vertices) {
        auto db = std::make_unique<Database>();
        const ObjectId t =
            addBlock(*db, L"T", {new Text(Point3d(0, 0, 0), std::wstring(chars.begin(), chars.end()), {}, 1.0)});
        append(*db, new MInsertBlock(Point3d(0, 0, 0), t, kInstances, 1, 1, 1));
        const ObjectId id = append(*db, new Polyline, addBlock(*db, L"UNUSED", {}));
        // Drawn once before the polyline grows, as a loop that adds and draws does.
        drawn(*db);
        ObjectPtr<Polyline> open(id, OpenMode::forWrite);
        for (unsigned i = 0; i < vertices; ++i) open->addVertexAt(i, Point2d(i, i % 2));
        return db;
    };
    auto without = made(0), with = made(5000);
    const int fromMade = drawn(*without), more = drawn(*with) - fromMade;
    EXPECT_LT(fromMade, kInstances);
    EXPECT_GE(more, 20000 / 130);
    EXPECT_LE(more, 20064 / 100);
}

// Work without a view is bounded as a sheet's is: a hatch of 2,000 km with lines a unit apart,
// drawn outside any operation, generates what one operation may, and its explosion into more
// lines than an array may have instances is refused.
TEST(BlockNesting, AHatchDrawnOrExplodedWithoutAViewIsBounded) {
    for (const char* which : {"a", "b", "c"}) {
        SCOPED_TRACE(which);
        auto db = read(fixtureBytes(std::string("damaged/dense_user_hatch_over_2000_km_") + which + ".dxf"));
        ASSERT_TRUE(db);
        auto hatches = entitiesOf<Hatch>(*db, db->modelSpaceId());
        ASSERT_FALSE(hatches.empty());
        std::uint64_t points = 0;
        DrawContext ctx(db.get());
        ctx.sink = [&](DrawPrimitive&& p) { points += p.points.size(); };
        for (Hatch* h : hatches) {
            ctx.draw(*h);
            EntityList pieces;
            EXPECT_NE(h->explode(pieces), Status::ok);
            EXPECT_TRUE(pieces.empty());
        }
        EXPECT_LE(points, GenerationBudget::kLimit + db->fileBytes());
    }
}
