// Paper sizes: classification onto known sizes, internal names, paper lists.
#include "paper/paper.h"

#include <gtest/gtest.h>

namespace {

struct ClassifyCase {
    int SideA, SideB;
    int Long, Short;
    bool Standard;
    const wchar_t* Name;
};

void PrintTo(const ClassifyCase& c, std::ostream* os) {
    *os << c.SideA << "x" << c.SideB;
}

class PaperClassify : public testing::TestWithParam<ClassifyCase> {};

TEST_P(PaperClassify, SnapsAndNames) {
    const ClassifyCase& c = GetParam();
    MyPaper paper(c.SideA, c.SideB);
    Paper_Classify(paper);
    EXPECT_EQ(paper.LongSide, c.Long);
    EXPECT_EQ(paper.ShortSide, c.Short);
    EXPECT_EQ(paper.Standard, c.Standard);
    EXPECT_EQ(paper.GetName(), c.Name);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaperClassify,
                         testing::Values(
                             // ISO A within 1 %, B within 0.3 % and 4 mm.
                             ClassifyCase{843, 592, 841, 594, true, L"KX_A1"},
                             ClassifyCase{592, 843, 841, 594, true, L"KX_A1"},
                             ClassifyCase{1001, 706, 1000, 707, true, L"KX_B1"},
                             // 0.5 % off B1 and its short side 0.57 % from 707: nothing snaps.
                             ClassifyCase{1005, 711, 1005, 711, false, L"KX_1005x711"},
                             // The short side snaps to 594 and the long side keeps the aspect.
                             ClassifyCase{900, 596, 897, 594, false, L"KX_A1_Plus_897"},
                             // Short-side snap, then the lengthened A2 size 1189 x 420.
                             ClassifyCase{1195, 421, 1189, 420, true, L"KX_A2_Plus_1+1"},
                             // Never snapped to an odd eighth (1412 x 420).
                             ClassifyCase{1410, 420, 1410, 420, false, L"KX_A2_Plus_1410"},
                             // Rescaled onto A4 by the short-side snap: named A4 but not standard.
                             ClassifyCase{300, 212, 297, 210, false, L"KX_A4"},
                             ClassifyCase{1000, 594, 1000, 594, false, L"KX_A1_Plus_1000"},
                             ClassifyCase{2525, 842, 2522, 841, false, L"KX_A0_Plus_2522"},
                             ClassifyCase{1784, 843, 1783, 841, true, L"KX_A0_Plus_1+1-2"},
                             ClassifyCase{632, 298, 630, 297, true, L"KX_A3_Plus_1+1-2"},
                             ClassifyCase{210, 148, 210, 148, true, L"KX_A5"},
                             ClassifyCase{1414, 1000, 1414, 1000, true, L"KX_B0"},
                             ClassifyCase{350, 180, 350, 180, false, L"KX_350x180"},
                             // Long sides near the top of int: the aspect is kept while the
                             // long side fits an int; one it would carry beyond that leaves
                             // the paper as measured, never with a side of 0 or a wrapped one.
                             ClassifyCase{2000000000, 593, 2003372681, 594, false, L"KX_A1_Plus_2003372681"},
                             ClassifyCase{2147483647, 596, 2140277326, 594, false, L"KX_A1_Plus_2140277326"},
                             ClassifyCase{2147483647, 593, 2147483647, 593, false, L"KX_2147483647x593"},
                             ClassifyCase{2146000000, 296, 2146000000, 296, false, L"KX_2146000000x296"}));

TEST(PaperNames, ExactSizesOutsideTheSnapTableKeepTheirNames) {
    EXPECT_EQ(MyPaper(1412, 420).GetName(), L"KX_A2_Plus_1+11-8");
    EXPECT_EQ(MyPaper(668, 420).GetName(), L"KX_A2_Plus_1+1-8");
    EXPECT_EQ(MyPaper(1997, 594).GetName(), L"KX_A1_Plus_1+11-8");
    EXPECT_EQ(MyPaper(1051, 594).GetName(), L"KX_A1_Plus_1+1-4");
    EXPECT_EQ(MyPaper(841, 297).GetName(), L"KX_A3_Plus_1+1");
    EXPECT_EQ(MyPaper(2378, 841).GetName(), L"KX_A0_Plus_1+1");
    EXPECT_EQ(MyPaper(841, 600).GetName(), L"KX_841x600");
    EXPECT_EQ(MyPaper(400, 176).GetName(), L"KX_B5_Plus_400");
    EXPECT_EQ(MyPaper(1500, 1000).GetName(), L"KX_B0_Plus_1500");
    // A new paper is A4, not standard.
    MyPaper fresh;
    EXPECT_EQ(fresh.GetName(), L"KX_A4");
    EXPECT_FALSE(fresh.Standard);
}

TEST(PaperList, StandardListFindOrInsertAndDuplicates) {
    Paper_List list;
    Paper_FillStandardList(list);
    ASSERT_EQ(list.size(), 21u);
    EXPECT_EQ(list.front()->GetName(), L"KX_A4");
    EXPECT_EQ(list[4]->GetName(), L"KX_A0");
    EXPECT_EQ(list[7]->GetName(), L"KX_A2_Plus_1+3-4");
    EXPECT_EQ(list.back()->GetName(), L"KX_A0_Plus_1+1");
    for (const auto& paper : list) EXPECT_TRUE(paper->Standard);

    // Sides given short first, and a measured size that snaps, find the entries.
    bool added = true;
    EXPECT_EQ(Paper_FindOrInsert(list, 210, 297, &added), list[0].get());
    EXPECT_FALSE(added);
    EXPECT_EQ(Paper_FindOrInsert(list, 592, 843, &added), list[3].get());
    EXPECT_FALSE(added);

    MyPaper* custom = Paper_FindOrInsert(list, 596, 900, &added);
    EXPECT_TRUE(added);
    ASSERT_EQ(list.size(), 22u);
    EXPECT_EQ(custom, list.back().get());
    EXPECT_EQ(custom->LongSide, 897);
    EXPECT_EQ(custom->ShortSide, 594);

    // Frame papers appended without a check, then reduced to one of each size.
    Paper_AppendClassified(list, std::make_unique<MyPaper>(843, 592));
    Paper_AppendClassified(list, std::make_unique<MyPaper>(1005, 711));
    Paper_AppendClassified(list, std::make_unique<MyPaper>(1005, 711));
    Paper_AppendClassified(list, std::make_unique<MyPaper>(900, 596));
    Paper_RemoveDuplicates(list);
    ASSERT_EQ(list.size(), 23u);
    EXPECT_EQ(list[3]->GetName(), L"KX_A1");
    EXPECT_TRUE(list[3]->Standard);
    EXPECT_EQ(list[21]->GetName(), L"KX_A1_Plus_897");
    EXPECT_EQ(list[22]->GetName(), L"KX_1005x711");

    EXPECT_EQ(Paper_FindByName(list, L"kx_a1"), list[3].get());
    EXPECT_EQ(Paper_FindByName(list, L"KX_1005X711"), list[22].get());
    EXPECT_EQ(Paper_FindByName(list, L"KX_B1"), nullptr);

    Paper_DeleteAll(list);
    EXPECT_TRUE(list.empty());
}

// Owning lists are emptied from the front.
TEST(PaperList, DestroyListDeletesFromTheFront) {
    struct Tracked {
        std::vector<int>* Log;
        int Id;
        ~Tracked() { Log->push_back(Id); }
    };
    std::vector<int> log;
    std::vector<std::unique_ptr<Tracked>> list;
    for (int i = 0; i < 4; ++i) list.push_back(std::make_unique<Tracked>(Tracked{&log, i}));
    log.clear(); // the temporaries above
    Paper_DestroyList(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3}));
}

} // namespace
