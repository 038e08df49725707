// The detection pipeline over model space: polylines, outlined blocks,
// overlaps and blank frames.

#include "frames/frame_lines.h"
#include "frames/frame_pipeline.h"

#include "core/cad_helper.h"
#include "core/config.h"

#include "cad/other_entities.h"

#include "search_support.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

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
        for (const auto& f : list_->AllFrames)
            out.push_back({f->MinPoint.x, f->MinPoint.y, f->MaxPoint.x, f->MaxPoint.y});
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
    rect(1100, 100, 1520, 397); // inside the previous one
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
    rect(0, 0, 420, 297); // empty but for a diagonal on the marker layer
    {
        auto* diagonal = new cad::Line(Point3d(0, 0, 0), Point3d(420, 297, 0));
        diagonal->setLayer(markerLayer_);
        add(diagonal);
    }
    rect(1000, 0, 1420, 297); // a circle inside, off the fence lines' ends
    add(new cad::Circle(Point3d(1210, 148.5, 0), cad::Vector3d(0, 0, 1), 100));
    rect(2000, 0, 2420, 297); // around a viewport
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

// The steps of a run one after the other, each over the whole list: the
// candidates sorted, judged in order with a flush of the batch every 50
// frames that drops the candidates inside them, then loose lines and
// overlaps. The pipeline must find the same frames.
Frame_List referenceRun(std::vector<ObjectId> ids, ObjectId spaceId, ObjectId layerId, Plot_List1& list,
                        Frame_SlantedOutlineCache& slanted) {
    std::vector<Temp_Id> candidates;
    std::vector<ObjectId> lines;
    Frame_ClassifyCandidates(ids, candidates, lines);
    Frame_SortByArea(candidates);
    Frame_List batch, result;
    for (std::size_t j = 0; j < candidates.size();) {
        if (batch.size() >= 50) {
            Frame_DropOverlaps(batch);
            Frame_DropContainedCandidates(batch, candidates, j + 1);
            for (auto& f : batch) result.push_back(std::move(f));
            batch.clear();
        }
        const Temp_Id c = candidates[j];
        bool remove = false;
        if (c.Kind == 1) {
            remove = Frame_AcceptPolyline(c, batch, spaceId, layerId);
        } else if (ZUzuz_Config.AllBlocksAreFrames) {
            Frame_AcceptBlock(c, batch, spaceId, layerId);
            remove = true;
        } else if (ZUzuz_Config.OutlinedBlocksOnly) {
            Frame_AcceptOutlinedBlock(c, result, spaceId, layerId, list.FrameBlockIds, list.NonFrameBlockIds,
                                      slanted);
            remove = true;
        }
        if (remove)
            candidates.erase(candidates.begin() + std::ptrdiff_t(j));
        else
            ++j;
    }
    for (auto& f : batch) result.push_back(std::move(f));
    Frame_DropOverlaps(result);
    std::vector<ObjectId> rest;
    for (const Temp_Id& c : candidates) rest.push_back(c.EntityId);
    rest.insert(rest.end(), lines.begin(), lines.end());
    Frame_Segments segments;
    Frame_CollectSegments(result, rest, segments);
    Frame_LinesToRectangles(segments, spaceId, layerId, result);
    Frame_DropOverlaps(result);
    return result;
}

TEST_F(PipelineTest, FindsWhatTheStepsFindOneAfterTheOther) {
    // Frames of three sizes, some nested, some overlapping, with small
    // polylines, lines and block references inside and between them, and
    // rectangles of loose lines.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const ObjectId mark = block(L"MARK");
    add(lwpoly({{0, 0}, {30, 0}, {30, 20}, {0, 20}}, true), mark);
    for (int i = 0; i < 140; ++i) {
        const double x = (i % 12) * 1000.0 + unit(rng) * 300, y = (i / 12) * 1000.0 + unit(rng) * 300;
        const double w = i % 3 == 0 ? 841 : i % 3 == 1 ? 594 : 420, h = w / std::sqrt(2.0);
        rect(x, y, x + w, y + h);
        if (i % 4 == 0) rect(x + 20, y + 10, x + w / 2, y + h / 2);
        if (i % 7 == 0) {
            line(x + 100, y + 100, x + 300, y + 100);
            line(x + 100, y + 250, x + 300, y + 250);
            line(x + 100, y + 100, x + 100, y + 250);
            line(x + 300, y + 100, x + 300, y + 250);
        }
        for (int k = 0; k < 6; ++k) {
            const double cx = x + unit(rng) * w * 1.2, cy = y + unit(rng) * h * 1.2, s = 2 + unit(rng) * 40;
            if (k % 3 == 0) rect(cx, cy, cx + s, cy + s * 0.7);
            if (k % 3 == 1) line(cx, cy, cx + s, cy);
            if (k % 3 == 2) reference(mark, {cx, cy, 0});
        }
    }
    struct Switches {
        int allBlocks, outlinedBlocks;
    };
    for (const Switches& sw : {Switches{1, 0}, Switches{0, 1}, Switches{0, 0}}) {
        ZUzuz_Config.AllBlocksAreFrames = sw.allBlocks;
        ZUzuz_Config.OutlinedBlocksOnly = sw.outlinedBlocks;
        const std::vector<ObjectId> ids = modelSpace();
        auto found = run();
        Plot_List1 refList;
        Frame_SlantedOutlineCache refSlanted;
        const Frame_List expected = referenceRun(ids, db_->modelSpaceId(), markerLayer_, refList, refSlanted);
        ASSERT_GT(expected.size(), 50u);
        ASSERT_EQ(list_->AllFrames.size(), expected.size()) << sw.allBlocks << sw.outlinedBlocks;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Plot_Drawing1& a = *list_->AllFrames[i];
            const Plot_Drawing1& b = *expected[i];
            EXPECT_EQ(found[i], (Box{b.MinPoint.x, b.MinPoint.y, b.MaxPoint.x, b.MaxPoint.y})) << i;
            EXPECT_EQ(a.Kind, b.Kind) << i;
            EXPECT_EQ(a.SourceIds, b.SourceIds) << i;
            EXPECT_EQ(a.HasContents, b.HasContents) << i;
        }
    }
}

TEST_F(PipelineTest, CandidatesSortByAreaAndDropInsideTheFirstFrameHoldingThem) {
    auto candidate = [](double x0, double y0, double x1, double y1, double area) {
        Temp_Id c;
        c.Kind = 1;
        c.MinPoint = Point3d(x0, y0, 0);
        c.MaxPoint = Point3d(x1, y1, 0);
        c.Area = area;
        return c;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Temp_Id> sorted;
    for (double area : {1.0, 3.0, nan, 3.0, 2.0, 0.0, -0.0, 2.5e-30, 7e20})
        sorted.push_back(candidate(0, 0, 0, 0, area));
    for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i].MinPoint.x = double(i);
    Frame_SortByArea(sorted);
    std::vector<double> order;
    for (const Temp_Id& c : sorted) order.push_back(c.MinPoint.x);
    // Larger first, equal areas (and the two zeros) in list order, no number last.
    EXPECT_EQ(order, (std::vector<double>{8, 1, 3, 4, 0, 7, 5, 6, 2}));

    Frame_List frames;
    for (const Box& b : {Box{0, 0, 500, 500}, Box{100, 100, 600, 600}}) {
        frames.push_back(std::make_unique<Plot_Drawing1>());
        frames.back()->SourceIds[0] = rect(b[0], b[1], b[2], b[3]);
        ASSERT_TRUE(Frame_SetWindow(*frames.back(), markerLayer_,
                                    cad::Extents3d(Point3d(b[0], b[1], 0), Point3d(b[2], b[3], 0)), 1.0));
    }
    std::vector<Temp_Id> candidates = {
        candidate(200, 200, 300, 300, 1), // before the start: stays
        candidate(200, 200, 300, 300, 1), // inside both: goes with the first
        candidate(520, 520, 560, 560, 1), // inside the second only
        candidate(50, 50, 560, 560, 1),   // inside neither: stays
        candidate(nan, 200, 300, 300, 1), // a corner that is no number: stays
        candidate(5, 200, 300, 300, 1),   // within the first's 1/50 border: stays
    };
    Frame_DropContainedCandidates(frames, candidates, 1);
    ASSERT_EQ(candidates.size(), 4u);
    EXPECT_EQ(candidates[1].MaxPoint.x, 560);
    EXPECT_TRUE(std::isnan(candidates[2].MinPoint.x));
    EXPECT_EQ(candidates[3].MinPoint.x, 5);
    EXPECT_TRUE(frames[0]->HasContents);
    EXPECT_TRUE(frames[1]->HasContents);
}

} // namespace
} // namespace searchtest
