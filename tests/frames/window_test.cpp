// The window and marker of a found frame: the record's corners and sizes, the
// marker as created (unnumbered, shown, on the layer, undo recording off,
// UCS flag from the coordinate context), refusals, and the space the marker
// goes to.

#include "frames_support.h"

#include "frames/frame_records.h"

#include "core/ucs_context.h"

#include "cad/curves.h"
#include "cad/sysvars.h"

namespace framestest {
namespace {

class WindowTest : public FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        markerLayer_ = layer(L"Temp_PlotLayer");
        source_ = add(new cad::Line({0, 0, 0}, {1, 1, 0}));
    }
    void TearDown() override {
        App_UcsContext.Reset();
        FramesTest::TearDown();
    }
    static cad::Extents3d box(double x1, double y1, double x2, double y2) {
        return cad::Extents3d(Point3d(x1, y1, 0), Point3d(x2, y2, 0));
    }
    static ObjectId spaceOf(ObjectId id) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        return e ? e->blockId() : ObjectId();
    }

    ObjectId markerLayer_;
    ObjectId source_;
};

TEST_F(WindowTest, WindowAndMarkerOfAFrame) {
    Plot_Drawing1 record;
    record.SourceIds[0] = source_;
    App_UcsContext.UcsActive = true;
    ASSERT_TRUE(Frame_SetWindow(record, markerLayer_, box(10, 20, 604, 861), 2.5));
    EXPECT_EQ(record.MinPoint, Point2d(10, 20));
    EXPECT_EQ(record.MaxPoint, Point2d(604, 861));
    EXPECT_EQ(record.Width, 594);
    EXPECT_EQ(record.Height, 841);
    EXPECT_TRUE(record.Portrait);
    EXPECT_EQ(record.BlockScale, 2.5);
    ASSERT_FALSE(record.MarkerId.isNull());
    EXPECT_EQ(spaceOf(record.MarkerId), db_->modelSpaceId());
    ObjectPtr<Temp_PlotRec> m(record.MarkerId, OpenMode::forRead);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->SerialNo, 0);
    EXPECT_EQ(m->State, 0);
    EXPECT_EQ(m->MinPoint, Point2d(10, 20));
    EXPECT_EQ(m->MaxPoint, Point2d(604, 861));
    EXPECT_TRUE(m->UcsActive);
    EXPECT_EQ(m->layerId(), markerLayer_);
    EXPECT_TRUE(m->isUndoRecordingDisabled());
    m.close();

    Plot_Drawing1 landscape;
    landscape.SourceIds[0] = source_;
    App_UcsContext.UcsActive = false;
    ASSERT_TRUE(Frame_SetWindow(landscape, markerLayer_, box(0, 0, 841, 594), 1.0));
    EXPECT_FALSE(landscape.Portrait);
    ObjectPtr<Temp_PlotRec> m2(landscape.MarkerId, OpenMode::forRead);
    EXPECT_FALSE(m2->UcsActive);
}

TEST_F(WindowTest, EmptyWindowsAndMissingSourcesGiveNoRecord) {
    struct Case {
        bool withSource;
        cad::Extents3d window;
    } cases[] = {
        {true, box(0, 0, 0, 594)},       // a degenerate polyline
        {true, box(5, 5, 100, 5.000001)}, // thinner than 1e-5
        {true, cad::Extents3d()},        // nothing measured
        {false, box(0, 0, 841, 594)},    // no source entity
    };
    for (const auto& c : cases) {
        Plot_Drawing1 record;
        if (c.withSource) record.SourceIds[0] = source_;
        EXPECT_FALSE(Frame_SetWindow(record, markerLayer_, c.window, 3.0));
        EXPECT_TRUE(record.MarkerId.isNull());
        EXPECT_EQ(record.BlockScale, 1.0); // nothing changed
        EXPECT_EQ(record.Width, 1.0);
    }
    EXPECT_EQ(modelSpace(), std::vector<ObjectId>{source_});
}

TEST_F(WindowTest, MarkerGoesToTheSpaceOfTheSearch) {
    // A layout whose floating viewport is active: the current space is model space.
    ASSERT_EQ(cad::setVar(L"CTAB", std::wstring(L"Layout1")), cad::Status::ok);
    ASSERT_EQ(cad::setVar(L"CVPORT", 2), cad::Status::ok);
    const ObjectId paper = db_->paperSpaceId();
    ASSERT_FALSE(paper.isNull());
    const ObjectId rect = add(new cad::Line({0, 0, 0}, {1, 1, 0}), paper);

    Plot_Drawing1 searched;
    searched.SourceIds[0] = rect;
    searched.SpaceId = paper;
    ASSERT_TRUE(Frame_SetWindow(searched, markerLayer_, box(0, 0, 420, 297), 1.0));
    EXPECT_EQ(spaceOf(searched.MarkerId), paper);

    // A frame of a picked selection goes where its source entity is.
    Plot_Drawing1 picked;
    picked.SourceIds[0] = rect;
    ASSERT_TRUE(Frame_SetWindow(picked, markerLayer_, box(0, 0, 420, 297), 1.0));
    EXPECT_EQ(spaceOf(picked.MarkerId), paper);
    Plot_Drawing1 pickedInModel;
    pickedInModel.SourceIds[0] = source_;
    ASSERT_TRUE(Frame_SetWindow(pickedInModel, markerLayer_, box(0, 0, 420, 297), 1.0));
    EXPECT_EQ(spaceOf(pickedInModel.MarkerId), db_->modelSpaceId());
}

TEST_F(WindowTest, ASpaceThatCannotTakeTheMarkerLeavesNone) {
    Plot_Drawing1 record;
    record.SourceIds[0] = source_;
    record.SpaceId = markerLayer_; // no block table record
    EXPECT_TRUE(Frame_SetWindow(record, markerLayer_, box(0, 0, 841, 594), 1.0));
    EXPECT_TRUE(record.MarkerId.isNull());
    EXPECT_EQ(record.Width, 841);
}

} // namespace
} // namespace framestest
