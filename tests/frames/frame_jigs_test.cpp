// The rectangle and table drag jigs: the preview, the no-change answer of the
// sampler, the two-corner pick of a range with its refusals, and the table
// drag with its cancel.

#include "tk_entry_support.h"

#include "frames/frame_jigs.h"

namespace framestest {
namespace {

using JigTest = EntryTest;

// Notes every answer of the sampler.
class WatchedRect : public Rec_TEMP {
public:
    using Rec_TEMP::Rec_TEMP;
    // Passes the base sampler's answer through unchanged while keeping a copy.
    DragStatus sampler() override {
        const DragStatus status = Rec_TEMP::sampler();
        Answers.push_back(status);
        return status;
    }
    std::vector<DragStatus> Answers;
};

TEST_F(JigTest, RectangleFollowsTheCursorAndAnUnmovedCursorIsNoChange) {
    // Two moves to the same point, one move away, then a pick at that same point.
    type({L"@move 5,7", L"@move 5,7", L"@move 9,4", L"9,4"});
    WatchedRect jig({1, 2, 0});
    EXPECT_EQ(jig.Run(), cad::Jig::normal);
    // An unmoved cursor, including the final pick at the last position, answers noChange.
    EXPECT_EQ(jig.Answers, (std::vector<cad::Jig::DragStatus>{cad::Jig::normal, cad::Jig::noChange,
                                                              cad::Jig::normal, cad::Jig::noChange}));
    EXPECT_EQ(static_cast<int>(cad::Jig::noChange), -6);
    // Drawn at the start and after each of the two moves.
    EXPECT_EQ(jig.drawCount(), 3);
    auto* preview = dynamic_cast<cad::Polyline*>(jig.entity());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isClosed());
    ASSERT_EQ(preview->numVerts(), 4u);
    // Corners run from base (1,2) through (1,4) to the cursor (9,4), then back down to (9,2).
    const Point2d want[4] = {{1, 2}, {1, 4}, {9, 4}, {9, 2}};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(preview->vertices()[i].point.x, want[i].x) << i;
        EXPECT_EQ(preview->vertices()[i].point.y, want[i].y) << i;
    }
    // The preview never enters model space.
    EXPECT_TRUE(modelSpace().empty());
}

TEST_F(JigTest, RangeIsRelativeToTheBasePoint) {
    // Both corners are taken relative to base 100,50: 120,80 becomes 20,30 and 110,60 becomes
    // 10,10, giving 10,10 to 20,30.
    type({L"120,80", L"@move 115,70", L"110,60"});
    cad::Extents3d range;
    EXPECT_TRUE(TkLib_PickRange(range, {100, 50, 0}));
    expectRange(range, 10, 10, 20, 30);
    EXPECT_TRUE(saw(L"选择所在范围的第一点："));
    EXPECT_TRUE(saw(L"选择第二点："));
    EXPECT_TRUE(user_->boxes.empty());
    EXPECT_TRUE(modelSpace().empty());
}

TEST_F(JigTest, DegenerateRangesAreRefused) {
    struct Case {
        const wchar_t* second;
        bool accepted;
    } cases[] = {{L"3,4", false}, {L"13,4.00001", false}, {L"13,4.00002", true}, {L"3.000005,14", false}};
    for (const Case& c : cases) {
        user_->boxes.clear();
        type({L"3,4", c.second});
        cad::Extents3d range({-1, -1, 0}, {1, 1, 0});
        EXPECT_EQ(TkLib_PickRange(range, {0, 0, 0}), c.accepted) << c.second;
        if (c.accepted) {
            EXPECT_TRUE(user_->boxes.empty());
            EXPECT_NEAR(range.height(), 0.00002, 1e-12);
            continue;
        }
        // A refused range leaves the caller's range unchanged and shows one box.
        expectRange(range, -1, -1, 1, 1);
        ASSERT_EQ(user_->boxes.size(), 1u) << c.second;
        EXPECT_EQ(user_->boxes[0].text, L"范围选取有误 !");
        EXPECT_EQ(user_->boxes[0].caption, L"图框定义");
        // 0xF0 masks the icon bits of the box type.
        EXPECT_EQ(user_->boxes[0].type & 0xF0, ui::MB_ICONINFORMATION);
        EXPECT_EQ(user_->boxes[0].owner, ui::mainWindow());
    }
}

TEST_F(JigTest, CancelledPicksChangeNothingAndSayNothing) {
    // Cancel at the first point, cancel during the second, and Enter for the second point each end
    // the pick.
    for (auto lines :
         {std::vector<std::wstring>{L"^C"}, std::vector<std::wstring>{L"3,4", L"@move 6,6", L"^C"},
          std::vector<std::wstring>{L"3,4", L""}}) {
        type(lines);
        cad::Extents3d range({-1, -1, 0}, {1, 1, 0});
        EXPECT_FALSE(TkLib_PickRange(range, {0, 0, 0}));
        expectRange(range, -1, -1, 1, 1);
    }
    EXPECT_TRUE(user_->boxes.empty());
}

TEST_F(JigTest, TableDragMovesTheGridAndCancelKeepsThePoint) {
    type({L"@move 10,10", L"20,30"});
    Point3d at(1, 2, 0);
    // The picked point replaces `at`, while on cancel `at` keeps its value.
    EXPECT_TRUE(Cad_DragTablePreview(at, 3, 500, {100, 200}));
    EXPECT_EQ(at, Point3d(20, 30, 0));
    EXPECT_TRUE(saw(L"选择插入点："));

    type({L"@move 10,10", L"^C"});
    at = Point3d(1, 2, 0);
    EXPECT_FALSE(Cad_DragTablePreview(at, 3, 500, {100, 200}));
    EXPECT_EQ(at, Point3d(1, 2, 0));
    // The preview never entered the drawing.
    EXPECT_TRUE(modelSpace().empty());
}

TEST_F(JigTest, TableGridHasTheJigsRowsAndAColumnCopy) {
    type({L"@move 10,10", L"10,10"});
    Rec_TEMP2 jig;
    jig.InsertionPoint = Point3d(0, 0, 0);
    jig.RowCount = 2;
    jig.RowHeight = 50;
    jig.ColumnWidths = {100, 200};
    EXPECT_EQ(jig.Run(), cad::Jig::normal);
    // Growing the jig's widths after Run leaves the grid's widths unchanged.
    jig.ColumnWidths.push_back(300); // the preview keeps its own copy
    auto* grid = dynamic_cast<Temp_PlotRec2*>(jig.entity());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->BasePoint, Point3d(10, 10, 0));
    EXPECT_EQ(grid->RowCount, 2);
    EXPECT_EQ(grid->RowHeight, 50);
    EXPECT_EQ(grid->ColumnWidths, (std::vector<double>{100, 200}));
    // Three horizontal lines and three vertical ones, from the moved corner.
    const auto& lines = jig.lastDraw().primitives();
    // Two rows give three horizontal lines, and two columns give three vertical ones.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].points.front(), Point3d(10, 10, 0));
    // The last line ends 300 right and 100 down from the moved corner: (10+100+200, 10-2*50) =
    // (310,-90).
    EXPECT_EQ(lines[5].points.back(), Point3d(310, -90, 0));
}

} // namespace
} // namespace framestest
