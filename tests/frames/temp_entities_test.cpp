// Temporary entities: the layer "Temp_MLayer" made on the first add, the
// entities remembered and erased again, the layer erased at the end and made
// again by a later add.

#include "frames_support.h"

#include "frames/temp_entities.h"

#include "cad/curves.h"

namespace framestest {
namespace {

class TempEntitiesTest : public FramesTest {
protected:
    void TearDown() override {
        temp_.EntityIds.clear();
        temp_.LayerId = ObjectId();
        FramesTest::TearDown();
    }
    Temp_Entities temp_;
};

TEST_F(TempEntitiesTest, AddEraseAllAndEraseLayer) {
    EXPECT_TRUE(db_->layerId(L"Temp_MLayer").isNull());
    temp_.EraseAll(); // nothing remembered: nothing happens
    ASSERT_TRUE(temp_.Add(new cad::Line({0, 0, 0}, {10, 0, 0})));
    ASSERT_TRUE(temp_.Add(new cad::Line({0, 5, 0}, {10, 5, 0})));
    const ObjectId layer = db_->layerId(L"Temp_MLayer");
    ASSERT_FALSE(layer.isNull());
    EXPECT_EQ(temp_.LayerId, layer);
    ASSERT_EQ(temp_.EntityIds.size(), 2u);
    EXPECT_EQ(modelSpace(), temp_.EntityIds);
    for (ObjectId id : temp_.EntityIds) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        EXPECT_EQ(e->layerId(), layer);
    }

    // The user erased the first one meanwhile: it is passed over.
    const std::vector<ObjectId> added = temp_.EntityIds;
    {
        ObjectPtr<cad::Entity> e(added[0], OpenMode::forWrite);
        ASSERT_EQ(e->erase(), cad::Status::ok);
    }
    temp_.EraseAll();
    EXPECT_TRUE(temp_.EntityIds.empty());
    EXPECT_TRUE(added[1].isErased());
    EXPECT_TRUE(modelSpace().empty());
    EXPECT_FALSE(layer.isErased()); // the layer stays

    temp_.EraseLayer();
    EXPECT_TRUE(temp_.LayerId.isNull());
    EXPECT_TRUE(layer.isErased());
    temp_.EraseLayer(); // nothing held: nothing happens

    // A later add makes the layer again.
    ASSERT_TRUE(temp_.Add(new cad::Line({0, 0, 0}, {1, 1, 0})));
    EXPECT_FALSE(temp_.LayerId.isNull());
    EXPECT_NE(temp_.LayerId, layer);
    EXPECT_EQ(db_->layerId(L"Temp_MLayer"), temp_.LayerId);
}

TEST_F(TempEntitiesTest, AnEntityTheDrawingRefusesStaysTheCallers) {
    auto* line = new cad::Line({0, 0, 0}, {10, 0, 0});
    const ObjectId id = add(line); // already in the drawing: a second append fails
    ObjectPtr<cad::Line> open(id, OpenMode::forWrite);
    EXPECT_FALSE(temp_.Add(open.get()));
    EXPECT_TRUE(temp_.EntityIds.empty());
}

} // namespace
} // namespace framestest
