#include "cad/entities.h"
#include "cad/spatial_index.h"
#include "cad/symbol_tables.h"
#include "dxf_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cad;
using cadtest::append;

TEST(SpatialIndex, WindowCrossingAndFenceInDrawingOrder) {
    Database db;
    ObjectId lineA = append(db, new Line({0, 0, 0}, {10, 0, 0}));
    ObjectId circle = append(db, new Circle({50, 50, 0}, {0, 0, 1}, 10));
    ObjectId lineB = append(db, new Line({0, 5, 0}, {10, 5, 0}));
    ObjectId text = append(db, new Text({100, 100, 0}, L"TITLE", {}, 5));
    SpatialIndex index(&db, db.modelSpaceId());
    EXPECT_EQ(index.size(), 4u);

    EXPECT_EQ(index.window({-1, -1}, {11, 6}), (std::vector<ObjectId>{lineA, lineB}));
    EXPECT_EQ(index.window({-1, -1}, {9, 6}), std::vector<ObjectId>{}); // not wholly inside
    EXPECT_EQ(index.crossing({9, -1}, {20, 1}), std::vector<ObjectId>{lineA});
    // A box inside the circle's extents but away from its outline meets nothing.
    EXPECT_EQ(index.crossing({48, 48}, {52, 52}), std::vector<ObjectId>{});
    EXPECT_EQ(index.crossing({55, 35}, {65, 45}), std::vector<ObjectId>{circle});
    // A fence crosses what it meets, in drawing order whatever the fence's order.
    EXPECT_EQ(index.fence({{5, 10}, {5, -10}, {50, 50}, {70, 50}}), (std::vector<ObjectId>{lineA, circle, lineB}));
    EXPECT_EQ(index.fence({{102, 90}, {102, 110}}), std::vector<ObjectId>{text}); // texts by their box
    EXPECT_EQ(index.fence({{20, 20}, {30, 20}}), std::vector<ObjectId>{});
}

TEST(SpatialIndex, FollowsChangesAndHidesWhatIsNotShown) {
    Database db;
    ObjectId line = append(db, new Line({0, 0, 0}, {10, 0, 0}));
    SpatialIndex index(&db, db.modelSpaceId());
    EXPECT_EQ(index.fence({{5, -1}, {5, 1}}).size(), 1u);
    {
        ObjectPtr<Line> l(line, OpenMode::forWrite);
        l->setStartPoint({1000, 1000, 0});
        l->setEndPoint({1010, 1000, 0});
    }
    EXPECT_TRUE(index.fence({{5, -1}, {5, 1}}).empty());
    EXPECT_EQ(index.fence({{1005, 999}, {1005, 1001}}), std::vector<ObjectId>{line});
    ObjectId added = append(db, new Line({0, 10, 0}, {10, 10, 0}));
    EXPECT_EQ(index.fence({{5, 0}, {5, 20}}), std::vector<ObjectId>{added});
    {
        ObjectPtr<Line> l(added, OpenMode::forWrite);
        l->erase();
    }
    EXPECT_TRUE(index.fence({{5, 0}, {5, 20}}).empty());
    // Entities of other spaces, invisible ones and those on frozen layers are not selected.
    append(db, new Line({0, 10, 0}, {10, 10, 0}), db.paperSpaceId());
    auto* hidden = new Line({0, 12, 0}, {10, 12, 0});
    hidden->setVisibility(Visibility::invisible);
    append(db, hidden);
    ObjectId onFrozen = append(db, new Line({0, 14, 0}, {10, 14, 0}));
    EXPECT_EQ(index.fence({{5, 0}, {5, 20}}), std::vector<ObjectId>{onFrozen});
    {
        ObjectPtr<LayerTableRecord> l(db.layerZero(), OpenMode::forWrite);
        l->setIsFrozen(true);
    }
    EXPECT_TRUE(index.fence({{5, 0}, {5, 20}}).empty());
}

TEST(SpatialIndex, BlockReferencesBySpanningEntitiesAndTheirContents) {
    Database db;
    ObjectId block = cadtest::addBlock(db, L"B", {new Line({0, 0, 0}, {100, 100, 0})});
    ObjectId ref = append(db, new BlockReference({1000, 0, 0}, block));
    // Many small entities make a fine grid; the big diagonal spans many cells.
    for (int i = 0; i < 2000; ++i) append(db, new Point({double(i % 50) * 40, double(i / 50) * 40, 0}));
    ObjectId big = append(db, new Line({-10, -10, 0}, {3000, 3000, 0}));
    SpatialIndex index(&db, db.modelSpaceId());
    EXPECT_EQ(index.fence({{1050, 0}, {1050, 100}}), std::vector<ObjectId>{ref});   // crosses the block's line
    EXPECT_TRUE(index.fence({{1090, 0}, {1090, 20}}).empty());                       // inside its box, off its line
    EXPECT_EQ(index.fence({{2500, 2400}, {2400, 2500}}), std::vector<ObjectId>{big});
    EXPECT_EQ(index.window({-1, -1}, {41, 1}).size(), 2u); // two points on the first row
}

// What a plot of a box draws: entities by their extents whatever they show, those without
// extents, in the space's drawing order as it now stands.
TEST(SpatialIndex, TouchingFollowsDrawingOrderAndBlockDefinitions) {
    Database db;
    ObjectId block, empty;
    {
        ObjectPtr<BlockTable> t(db.blockTableId(), OpenMode::forWrite);
        auto* b = new BlockTableRecord;
        b->setName(L"B");
        t->add(block, b);
        b->close();
        auto* e = new BlockTableRecord;
        e->setName(L"E");
        t->add(empty, e);
        e->close();
    }
    append(db, new Line({0, 0, 0}, {10, 10, 0}), block);
    ObjectId ref = append(db, new BlockReference({1000, 0, 0}, block));
    ObjectId near = append(db, new Line({0, 0, 0}, {10, 0, 0}));
    auto* hidden = new Line({0, 5, 0}, {10, 5, 0});
    hidden->setVisibility(Visibility::invisible);
    ObjectId hiddenId = append(db, hidden);
    append(db, new Line({500, 500, 0}, {510, 500, 0}));
    ObjectId nothing = append(db, new BlockReference({0, 0, 0}, empty)); // draws nothing, has no extents
    {
        ObjectPtr<Entity> e(nothing, OpenMode::forRead);
        Extents3d x;
        ASSERT_TRUE(e->getGeomExtents(x) != Status::ok || x.isEmpty());
    }
    SpatialIndex index(&db, db.modelSpaceId());
    EXPECT_EQ(index.touching({-1, -1}, {11, 11}), (std::vector<ObjectId>{near, hiddenId, nothing}));
    EXPECT_EQ(index.touching({1490, 490}, {1510, 510}), std::vector<ObjectId>{nothing});
    // The drawing order changed: the answer follows it.
    {
        ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::forWrite);
        std::vector<ObjectId> order = ms->allEntityIds();
        std::reverse(order.begin(), order.end());
        ASSERT_EQ(ms->setEntityOrder(order), Status::ok);
    }
    EXPECT_EQ(index.touching({-1, -1}, {11, 11}), (std::vector<ObjectId>{nothing, hiddenId, near}));
    // The block grows: its reference is found where the block now reaches.
    append(db, new Line({0, 0, 0}, {500, 500, 0}), block);
    EXPECT_EQ(index.touching({1490, 490}, {1510, 510}), (std::vector<ObjectId>{nothing, ref}));
}

// An index of one point has cells far smaller than a unit: queries and fences of any size over
// it, far beyond it or through it, find it or not without stepping through their length.
TEST(SpatialIndex, QueriesFarLargerThanTheGridEnd) {
    Database db;
    ObjectId point = append(db, new Point({1, 1, 0}));
    SpatialIndex index(&db, db.modelSpaceId());
    EXPECT_EQ(index.touching({0, 0}, {100, 100}), std::vector<ObjectId>{point});
    EXPECT_EQ(index.touching({-1e300, -1e300}, {1e300, 1e300}), std::vector<ObjectId>{point});
    EXPECT_EQ(index.crossing({1e200, 1e200}, {2e200, 2e200}), std::vector<ObjectId>{});
    EXPECT_EQ(index.fence({{-1e12, 1}, {1e12, 1}}), std::vector<ObjectId>{point});
    EXPECT_EQ(index.fence({{-1e12, 5}, {1e12, 5}}), std::vector<ObjectId>{});
}

// A point's box holds the figure of the drawing's point style: a new style, set after the index
// was made, is seen by the next query, for a point of the space and one in a block.
TEST(SpatialIndex, FollowsTheDrawingsPointStyle) {
    Database db;
    ObjectId point = append(db, new Point({-80, 300, 0}));
    ObjectId defId;
    {
        BlockTable* table = nullptr;
        ASSERT_EQ(db.getBlockTable(table, OpenMode::forWrite), Status::ok);
        auto* def = new BlockTableRecord;
        def->setName(L"P");
        ASSERT_EQ(table->add(defId, def), Status::ok);
        def->close();
        table->close();
    }
    append(db, new Point({0, 0, 0}), defId);
    ObjectId ref = append(db, new BlockReference({-80, 600, 0}, defId));
    SpatialIndex index(&db, db.modelSpaceId());
    EXPECT_TRUE(index.touching({0, 0}, {30, 700}).empty());
    HeaderValue mode, size;
    mode.code = 70;
    mode.integer = 32; // a circle
    size.code = 40;
    size.real = 200;
    db.setHeaderVar(L"$PDMODE", mode);
    db.setHeaderVar(L"$PDSIZE", size);
    EXPECT_EQ(index.touching({0, 295}, {30, 305}), std::vector<ObjectId>{point});
    EXPECT_EQ(index.touching({0, 595}, {30, 605}), std::vector<ObjectId>{ref});
}
