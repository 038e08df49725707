// Frames from loose lines and the pruning of overlapping frames.

#include "support/plugin_resources.h"
#include "frames/frame_detect.h"
#include "frames/frame_lines.h"

#include "core/ui_progress.h"

#include "search_support.h"

namespace searchtest {
namespace {

class LinesTest : public SearchTest {
protected:
    // The loose-line search over the entities of model space.
    Frame_List search(Frame_List found = {}) {
        Frame_Segments segments;
        Frame_CollectSegments(found, modelSpace(), segments);
        Frame_List result = std::move(found);
        Frame_LinesToRectangles(segments, db_->modelSpaceId(), markerLayer_, result);
        return result;
    }
    static void expectWindow(const Plot_Drawing1& f, double x1, double y1, double x2, double y2) {
        EXPECT_NEAR(f.MinPoint.x, x1, 1e-9);
        EXPECT_NEAR(f.MinPoint.y, y1, 1e-9);
        EXPECT_NEAR(f.MaxPoint.x, x2, 1e-9);
        EXPECT_NEAR(f.MaxPoint.y, y2, 1e-9);
    }
    std::unique_ptr<Plot_Drawing1> frame(double x1, double y1, double x2, double y2) {
        auto f = std::make_unique<Plot_Drawing1>();
        f->SourceIds[0] = line(x1, y1, x2, y2);
        EXPECT_TRUE(
            Frame_SetWindow(*f, markerLayer_, cad::Extents3d(Point3d(x1, y1, 0), Point3d(x2, y2, 0)), 1.0));
        return f;
    }
};

TEST_F(LinesTest, FourLinesMeetingWithinATenth) {
    const ObjectId bottom = line(0, 0, 420, 0.05);
    const ObjectId top = line(420.05, 297, 0.1, 297); // drawn right to left
    const ObjectId left = line(0, 297, 0.05, 0.05);   // drawn top to bottom
    const ObjectId right = line(420, 0.08, 420, 297.05);
    Frame_List frames = search();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]->Kind, Frame_KindLines);
    EXPECT_EQ(frames[0]->SourceIds, (std::array<ObjectId, 4>{bottom, top, left, right}));
    EXPECT_EQ(frames[0]->SpaceId, db_->modelSpaceId());
    expectWindow(*frames[0], 0, 0, 420.05, 297); // the corners of the horizontal sides
    EXPECT_FALSE(frames[0]->MarkerId.isNull());
}

TEST_F(LinesTest, OpenCornerTJointOrSlantGiveNothing) {
    struct Case {
        const char* name;
        std::array<double, 4> last; // the right side
    };
    const Case cases[] = {
        {"corner open by 1.0", {420, 1.0, 420, 297}},
        {"T joint: the bottom ends in the middle of the right side", {420, -50, 420, 297}},
        {"right side slanted by a twentieth", {420, 0, 420 + 297 / 20.0, 297}},
    };
    for (const auto& c : cases) {
        SetUp();
        line(0, 0, 420, 0);
        line(0, 297, 420, 297);
        line(0, 0, 0, 297);
        line(c.last[0], c.last[1], c.last[2], c.last[3]);
        EXPECT_TRUE(search().empty()) << c.name;
        TearDown();
    }
}

TEST_F(LinesTest, RectanglesSharingALineAndPolylineSides) {
    // Two frames stacked on one shared line; the outer sides of both are one
    // open polyline each.
    line(0, 0, 420, 0);
    line(0, 297, 420, 297);
    line(0, 594, 420, 594);
    add(lwpoly({{0, 594}, {0, 297}, {0, 0}}, false));
    add(lwpoly({{420, 0}, {420, 297}, {420, 594}}, false));
    Frame_List frames = search();
    ASSERT_EQ(frames.size(), 2u);
    expectWindow(*frames[0], 0, 0, 420, 297);
    expectWindow(*frames[1], 0, 297, 420, 594);
}

TEST_F(LinesTest, EveryBatchOf300RectanglesStepsTheProgressWindow) {
    // 301 rectangles in a row: their bottoms come first, and the 300th
    // bottom closes a batch.
    for (int i = 0; i < 301; ++i) {
        const double x = i * 1000.0;
        line(x, 0, x + 420, 0);
        line(x, 297, x + 420, 297);
        line(x, 0, x, 297);
        line(x + 420, 0, x + 420, 297);
    }
    ASSERT_TRUE(testsupport::attachPluginResources());
    Ui_ProgressOpen(L"计算图框............", 100, 1);
    ASSERT_NE(App_ProgressWnd, nullptr);
    const Frame_List frames = search();
    EXPECT_EQ(App_ProgressWnd->m_Bar.Position, 1);
    Ui_ProgressClose();
    testsupport::detachPluginResources();
    EXPECT_EQ(frames.size(), 301u);
}

TEST_F(LinesTest, LinesInsideAFrameFoundBeforeAreDropped) {
    Frame_List found;
    found.push_back(frame(-100, -100, 1000, 1000));
    line(0, 0, 420, 0);
    line(0, 297, 420, 297);
    line(0, 0, 0, 297);
    line(420, 0, 420, 297);
    Frame_List frames = search(std::move(found));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0]->HasContents);
}

TEST_F(LinesTest, OverlapsKeepTheOuterAndOneOfTwoEqual) {
    Frame_List frames;
    frames.push_back(frame(100, 100, 200, 180)); // inside the next one
    frames.push_back(frame(0, 0, 420, 297));
    frames.push_back(frame(0.5, 0.5, 420, 297));      // coincides within 1 % of 297
    frames.push_back(frame(1000, 0, 1000.0005, 297)); // too narrow
    frames.push_back(frame(2000, 0, 2420, 297));
    Plot_Drawing1* second = frames[2].get();
    Plot_Drawing1* apart = frames[4].get();
    Frame_DropOverlaps(frames);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].get(), second);
    EXPECT_EQ(frames[1].get(), apart);
    // The inner frame's first container was the dropped twin; the kept one
    // gets no contents from its twin, which does not lie inside it by 1 %.
    EXPECT_FALSE(second->HasContents);
    EXPECT_NEAR(second->Tolerance, 2.965, 1e-9);
}

TEST_F(LinesTest, AFrameOfAbsurdSizeStillHoldsTheFramesInside) {
    // A damaged drawing's rectangle far larger than any grid level.
    Frame_List frames;
    frames.push_back(frame(-1e62, -1e62, 1e62, 1e62));
    frames.push_back(frame(0, 0, 420, 297));
    Frame_DropOverlaps(frames);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0]->HasContents);
}

TEST_F(LinesTest, InnerFrameGivesItsContainerContents) {
    Frame_List frames;
    frames.push_back(frame(0, 0, 420, 297));
    frames.push_back(frame(100, 100, 200, 180));
    Frame_DropOverlaps(frames);
    ASSERT_EQ(frames.size(), 1u);
    expectWindow(*frames[0], 0, 0, 420, 297);
    EXPECT_TRUE(frames[0]->HasContents);
}

} // namespace
} // namespace searchtest
