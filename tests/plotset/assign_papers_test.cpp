// Papers of geometric frames at a scale, and the paper list of a frame list
// kept in step with the generated plotter files and the layout's device.

#include "plotset_sandbox.h"

#include "paper/assign_papers.h"
#include "paper/paper.h"
#include "paper/plotcfg_pc3.h"

#include "frames/frame_records.h"

namespace {

class AssignPapers : public PlotSetSandbox {
protected:
    static Plot_Drawing1* frame(Plot_List1& list, double w, double h, double blockScale = 1.0) {
        auto record = std::make_unique<Plot_Drawing1>();
        record->MinPoint = cad::Point2d(100, 200);
        record->MaxPoint = cad::Point2d(100 + w, 200 + h);
        record->BlockScale = blockScale;
        record->PaperName = L"old";
        list.KeptFrames.push_back(record.get());
        list.AllFrames.push_back(std::move(record));
        return list.KeptFrames.back();
    }
};

TEST_F(AssignPapers, FramePaperAtAScale) {
    struct Case {
        double w, h, blockScale, scale;
        bool match;
        bool computed;
        int longSide, shortSide;
        bool standard;
    } cases[] = {
        {84100, 59400, 1, 100, true, true, 841, 594, true},
        {84100, 59400, 2, 50, false, true, 841, 594, true}, // a block reference with X scale -2
        {90000, 63640, 1, 100, true, true, 841, 594, true},   // matched: A1 lies closest (7.015)
        {90000, 63640, 1, 100, false, true, 900, 636, false},
        {30, 20, 1, 100, true, true, 1, 1, false},
        {84100, 59400, 1, 0, true, false, 297, 210, false},
        {84100, 59400, 0, 100, true, false, 297, 210, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " /" << c.blockScale << " at " << c.scale);
        Plot_List1 list;
        Plot_Drawing1* f = frame(list, c.w, c.h, c.blockScale);
        MyPaper paper;
        EXPECT_EQ(Plot_ComputeFramePaper(*f, paper, c.scale, c.match), c.computed);
        EXPECT_EQ(paper.LongSide, c.longSide);
        EXPECT_EQ(paper.ShortSide, c.shortSide);
        EXPECT_EQ(paper.Standard, c.standard);
    }
}

TEST_F(AssignPapers, LayoutPointsAtTheGeneratedConfigurationWithTheFramesPapers) {
    Plot_List1 list;
    Plot_Drawing1* portrait = frame(list, 59400, 84100);
    Plot_Drawing1* wide = frame(list, 105000, 42000);
    Plot_Drawing1* broken = frame(list, 84100, 59400, 0);
    Plot_AssignPapers(list, 100, true, true);

    EXPECT_EQ(portrait->PaperName, L"KX_A1");
    EXPECT_EQ(broken->PaperName, L"old");
    ASSERT_NE(Paper_FindByName(list.Papers, wide->PaperName), nullptr);
    EXPECT_EQ(list.Papers.size(), 22u); // the 21 standard sizes and the wide one
    EXPECT_TRUE(os::exists(folders_.plotters + L"\\K_PDF.pc3"));
    EXPECT_EQ(layout()->plotConfigurationName, L"K_PDF.pc3");

    std::wstring local;
    withSettings([&](Layout_PlotSettings& s) {
        ASSERT_TRUE(s.SetMedia(portrait->PaperName, portrait->MaxPoint.y - portrait->MinPoint.y >
                                                        portrait->MaxPoint.x - portrait->MinPoint.x));
    });
    withSettings([&](Layout_PlotSettings& s) { local = s.Media; });
    EXPECT_EQ(local, L"KX_A1T");
}

TEST_F(AssignPapers, DrawingFilesRebuildThePapersButLeavePlotterAndDeviceAlone) {
    settings_.OutputFormat = 6;
    Plot_List1 list;
    Plot_Drawing1* f = frame(list, 42000, 29700);
    Plot_AssignPapers(list, 100, true, true);
    EXPECT_EQ(f->PaperName, L"KX_A3");
    EXPECT_EQ(list.Papers.size(), 21u);
    EXPECT_FALSE(os::exists(folders_.plotters + L"\\K_PDF.pc3"));
    EXPECT_NE(layout()->plotConfigurationName, L"K_PDF.pc3");
}

} // namespace
