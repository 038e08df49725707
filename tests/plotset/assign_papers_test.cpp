// Papers of geometric frames at a scale, and the paper list of a frame list
// kept in step with the generated plotter files and the layout's device.

#include "plotset_sandbox.h"

#include "paper/assign_papers.h"
#include "paper/paper.h"
#include "paper/plotcfg_pc3.h"

#include "frames/frame_records.h"

#include <cmath>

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

TEST_F(AssignPapers, EachFrameGetsThePaperOfItsSizeAtTheScale) {
    settings_.OutputFormat = 6; // the papers only
    struct Case {
        double w, h, blockScale, scale;
        bool match;
        const wchar_t* paper;
    } cases[] = {
        {84100, 59400, 1, 100, true, L"KX_A1"},
        {59400, 84100, 2, 50, true, L"KX_A1"},  // a block reference with X scale -2
        {90000, 63640, 1, 100, true, L"KX_A1"}, // matched: A1 lies closest (7.015)
        {90000, 63640, 1, 100, false, L"KX_900x636"},
        // a whole-number distance (A0: 100 - 80 = 20) beats the smaller fractional one of A1
        {95120, 95120 / std::sqrt(2.0), 1, 100, true, L"KX_A0"},
        // a scale whose thousandfold lies beyond the range of int
        {4.5e9, 3.18e9, 1, 5e6, true, L"KX_A1"},
        {4.5e9, 3.18e9, 1, 5e6, false, L"KX_900x636"},
        {40000, 30, 1, 100, false, L"KX_400x1"}, // a side below 0.5 mm becomes 1 mm
        // no paper at a scale or block scale of 0 or less: the frame keeps its own
        {84100, 59400, 1, 0, true, L"old"},
        {84100, 59400, 1, -10, true, L"old"},
        {84100, 59400, 0, 100, true, L"old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " /" << c.blockScale << " at " << c.scale
                                        << (c.match ? " matched" : ""));
        Plot_List1 list;
        Plot_Drawing1* f = frame(list, c.w, c.h, c.blockScale);
        Plot_AssignPapers(list, c.scale, true, c.match);
        EXPECT_EQ(f->PaperName, c.paper);
        EXPECT_NE(Paper_FindByName(list.Papers, L"KX_A1"), nullptr);
    }
}

TEST_F(AssignPapers, AddedPaperWritesThePlotterFilesAgainOnlyWhenNewAndAsked) {
    Plot_List1 list;
    Paper_FillStandardList(list.Papers);
    const std::wstring pc3 = folders_.plotters + L"\\K_PDF.pc3";
    const std::wstring pmp = folders_.pmpFiles + L"\\K_PDF.pmp";
    auto offers = [&](const std::string& name) {
        return slurp(pmp).find("localized_name=\"" + name + "\n") != std::string::npos;
    };

    bool added = true;
    MyPaper* a1 = list.AddPaper(594, 841); // known: nothing written
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1->GetName(), L"KX_A1");
    EXPECT_FALSE(os::exists(pc3));
    EXPECT_FALSE(os::exists(pmp));

    MyPaper* wide = list.AddPaper(1111, 666);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetName(), L"KX_1111x666");
    EXPECT_EQ(list.Papers.size(), 22u);
    EXPECT_TRUE(os::exists(pc3));
    EXPECT_TRUE(offers("KX_1111x666"));

    // added without rewriting, then found again: the files stay as they were
    EXPECT_NE(list.AddPaperEx(1222, 666, false, &added), nullptr);
    EXPECT_TRUE(added);
    EXPECT_FALSE(offers("KX_1222x666"));
    EXPECT_EQ(list.AddPaperEx(666, 1222, true, &added)->GetName(), L"KX_1222x666");
    EXPECT_FALSE(added);
    EXPECT_FALSE(offers("KX_1222x666"));

    // a picker's type for a frame: the lengthened A0 of its aspect
    Plot_Drawing1* f = frame(list, 3000, 1000);
    MyPaper* lengthened = list.AddPaperForFrame(9, f, true, &added);
    ASSERT_NE(lengthened, nullptr);
    EXPECT_TRUE(added);
    EXPECT_EQ(lengthened->LongSide, 2523);
    EXPECT_EQ(lengthened->ShortSide, 841);
    EXPECT_TRUE(offers("KX_1222x666")); // the whole list written again
    EXPECT_EQ(list.AddPaperForFrame(9, nullptr, true, &added), nullptr);
    EXPECT_FALSE(added);
    EXPECT_EQ(list.Papers.size(), 24u);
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
