// The detection pipeline over model space: polylines, outlined blocks,
// overlaps and blank frames.

#include "frames/frame_pipeline.h"

#include "core/cad_helper.h"
#include "core/config.h"

#include "cad/other_entities.h"

#include "search_support.h"

#include <numbers>

namespace searchtest {
namespace {

class PipelineTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        saved_ = ZUzuz_Config;
        ZUzuz_Config.LooseLineFrames = 1;
        ZUzuz_Config.AllBlocksAreFrames = 0;
        ZUzuz_Config.OutlinedBlocksOnly = 1;
        ZUzuz_Config.ExcludeBlankFrames = 0;
    }
    void TearDown() override {
        list_.reset();
        ZUzuz_Config = saved_;
        SearchTest::TearDown();
    }
    // Runs the pipeline over model space; the frames' windows in list order.
    std::vector<std::array<double, 4>> run() {
        list_ = std::make_unique<Plot_List1>();
        Frame_DetectPipeline(*list_, modelSpace(), db_->modelSpaceId(), slanted_);
        std::vector<std::array<double, 4>> out;
        for (const auto& f : list_->AllFrames) out.push_back({f->MinPoint.x, f->MinPoint.y, f->MaxPoint.x, f->MaxPoint.y});
        return out;
    }
    bool markerExists(ObjectId id) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        return bool(e);
    }
    using Box = std::array<double, 4>;

    class ZUzuz_Config saved_;
    std::unique_ptr<Plot_List1> list_;
    Frame_SlantedOutlineCache slanted_;
};

TEST_F(PipelineTest, OverlappingRectangles) {
    rect(0, 0, 420, 297);
    rect(0, 0, 420, 297);
    rect(1000, 0, 1841, 594);
    rect(1100, 100, 1520, 397);  // inside the previous one
    rect(3000, 0, 3000.0005, 297);
    auto frames = run();
    ASSERT_EQ(frames.size(), 2u);
    // Accepted polylines go to the front of their batch.
    EXPECT_EQ(frames[0], (Box{0, 0, 420, 297}));
    EXPECT_EQ(frames[1], (Box{1000, 0, 1841, 594}));
    EXPECT_EQ(list_->AllFrames[0]->Kind, Frame_KindPolyline);
}

TEST_F(PipelineTest, OutlinedBlocks) {
    // Four separate lines in one definition: a frame.
    const ObjectId four = block(L"FOUR");
    for (auto l : {Box{0, 0, 420, 0}, Box{420, 0, 420, 297}, Box{420, 297, 0, 297}, Box{0, 297, 0, 0}})
        add(new cad::Line(Point3d(l[0], l[1], 0), Point3d(l[2], l[3], 0)), four);
    add(new cad::Text(Point3d(300, 10, 0), L"TITLE", {}, 5.0), four);
    // Two edges in each of two nested blocks: not a frame.
    const ObjectId lowerRight = block(L"LR");
    add(new cad::Line(Point3d(0, 0, 0), Point3d(420, 0, 0)), lowerRight);
    add(new cad::Line(Point3d(420, 0, 0), Point3d(420, 297, 0)), lowerRight);
    const ObjectId upperLeft = block(L"UL");
    add(new cad::Line(Point3d(420, 297, 0), Point3d(0, 297, 0)), upperLeft);
    add(new cad::Line(Point3d(0, 297, 0), Point3d(0, 0, 0)), upperLeft);
    const ObjectId split = block(L"SPLIT");
    reference(lowerRight, {0, 0, 0}, 0.0, split);
    reference(upperLeft, {0, 0, 0}, 0.0, split);

    reference(four, {0, 0, 0});
    reference(four, {1000, 0, 0});
    reference(split, {2000, 0, 0});
    ZUzuz_Config.LooseLineFrames = 0;
    auto frames = run();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(list_->AllFrames[0]->Kind, Frame_KindBlockRef);
    EXPECT_EQ(list_->FrameBlockIds.count(four), 1u);
    EXPECT_EQ(list_->NonFrameBlockIds.count(split), 1u);
}

TEST_F(PipelineTest, OutlineVerdictDependsOnRightAngles) {
    // A rotated reference's plotted box is larger than the outline, so it is
    // no frame; judged first (its box is the larger), its verdict must not
    // decide for the reference at a right angle.
    const ObjectId four = block(L"FOUR");
    for (auto l : {Box{0, 0, 420, 0}, Box{420, 0, 420, 297}, Box{420, 297, 0, 297}, Box{0, 297, 0, 0}})
        add(new cad::Line(Point3d(l[0], l[1], 0), Point3d(l[2], l[3], 0)), four);
    reference(four, {5000, 0, 0}, std::numbers::pi / 6);
    reference(four, {0, 0, 0}, std::numbers::pi / 2);
    ZUzuz_Config.LooseLineFrames = 0;
    auto frames = run();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0][0], -297, 1e-6);
    EXPECT_EQ(slanted_.NonFrameBlockIds.count(four), 1u);
    EXPECT_EQ(list_->FrameBlockIds.count(four), 1u);
}

TEST_F(PipelineTest, AllBlocksAreFramesOutsideOtherFrames) {
    // Sixty frames flush the batch on the way; the blocks inside them are
    // dropped as candidates or as frames inside frames, the lines inside the
    // frames give them contents, the free block becomes a frame.
    ZUzuz_Config.AllBlocksAreFrames = 1;
    const ObjectId mark = block(L"MARK");
    add(lwpoly({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), mark);
    for (int i = 0; i < 60; ++i) {
        const double x = i * 1000.0;
        rect(x, 0, x + 420, 297);
        reference(mark, {x + 100, 100, 0});
        line(x + 50, 50, x + 50, 250);
    }
    reference(mark, {-500, 0, 0});
    auto frames = run();
    ASSERT_EQ(frames.size(), 61u);
    int blocks = 0, withContents = 0;
    for (const auto& f : list_->AllFrames) {
        blocks += f->Kind == Frame_KindBlockRef;
        withContents += f->HasContents;
    }
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(withContents, 60);
}

TEST_F(PipelineTest, BlankFramesGoWithTheirMarkers) {
    ZUzuz_Config.ExcludeBlankFrames = 1;
    rect(0, 0, 420, 297);         // empty but for a diagonal on the marker layer
    {
        auto* diagonal = new cad::Line(Point3d(0, 0, 0), Point3d(420, 297, 0));
        diagonal->setLayer(markerLayer_);
        add(diagonal);
    }
    rect(1000, 0, 1420, 297);     // a circle inside, off the fence lines' ends
    add(new cad::Circle(Point3d(1210, 148.5, 0), cad::Vector3d(0, 0, 1), 100));
    rect(2000, 0, 2420, 297);     // around a viewport
    auto* vp = new cad::Viewport;
    vp->setCenterPoint(Point3d(2210, 148.5, 0));
    vp->setWidth(10);
    vp->setHeight(10);
    add(vp);
    auto frames = run();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0][0], 2000);
    EXPECT_EQ(frames[1][0], 1000);
    // Only the markers of the kept frames are left in the drawing.
    int markers = 0;
    for (ObjectId id : modelSpace()) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        if (e && e->isKindOf(Temp_PlotRec::desc())) ++markers;
    }
    EXPECT_EQ(markers, 2);
}

} // namespace
} // namespace searchtest
