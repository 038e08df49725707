// The next-box rule of the position plot orders: rows and columns grown by
// overlap, the eight orders, ties, and the band filters on their own.

#include "frames/frame_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using cad::Point3d;

struct Frame {
    std::string name;
    double x1, y1, x2, y2;
};

// Orders the frames as the callers do: pick, remove, ask again.
std::string orderOf(std::vector<Frame> frames, int order) {
    std::vector<Point3d> mins, maxs;
    for (const auto& f : frames) {
        mins.emplace_back(f.x1, f.y1, 0);
        maxs.emplace_back(f.x2, f.y2, 0);
    }
    std::string result;
    while (!frames.empty()) {
        int p = Name_PickNextFrame(mins, maxs, order);
        EXPECT_GE(p, 0);
        if (p < 0) break;
        result += frames[std::size_t(p)].name;
        frames.erase(frames.begin() + p);
        mins.erase(mins.begin() + p);
        maxs.erase(maxs.begin() + p);
    }
    return result;
}

TEST(FrameOrder, ThreeFramesInARow) {
    // Given out of order, at the same height.
    std::vector<Frame> row = {{"2", 1000, 0, 1841, 594}, {"3", 2000, 0, 2841, 594}, {"1", 0, 0, 841, 594}};
    EXPECT_EQ(orderOf(row, 1), "123");
    EXPECT_EQ(orderOf(row, 2), "321");
}

TEST(FrameOrder, TheEightOrdersOnAGrid) {
    // Two rows of two; corners given in either order.
    std::vector<Frame> grid = {{"d", 200, 0, 300, 100},
                               {"a", 100, 300, 0, 200},
                               {"c", 0, 0, 100, 100},
                               {"b", 200, 200, 300, 300}};
    // a b
    // c d
    const char* expected[9] = {"", "abcd", "badc", "cdab", "dcba", "cadb", "dbca", "acbd", "bdac"};
    for (int order = 1; order <= 8; ++order) EXPECT_EQ(orderOf(grid, order), expected[order]) << order;
}

TEST(FrameOrder, RowBandGrowsByAQuarterOfAFrame) {
    // A tall frame A in the top row; S left of it, reaching into A's band from
    // below; D right of A, low enough to be in the row only when S extends it;
    // C in a row of its own further down.
    struct Case {
        double sBottom, sTop; // S is 40 high
        const char* expected;
    } cases[] = {
        {-20, 20, "SADC"}, // half of S lies inside the band: S joins and lowers it to -20, taking D in
        {-32, 8, "ASDC"},  // a fifth inside: S starts the next row, with D
    };
    for (const auto& c : cases) {
        std::vector<Frame> frames = {{"A", 0, 0, 50, 100},
                                     {"S", -60, c.sBottom, -40, c.sTop},
                                     {"D", 200, -19, 250, 1},
                                     {"C", 100, -100, 150, -20}};
        EXPECT_EQ(orderOf(frames, 1), c.expected) << c.sBottom;
    }
}

TEST(FrameOrder, TiesAndDegenerateRequests) {
    std::vector<Point3d> mins = {{0, 0, 0}, {0, 0, 0}};
    std::vector<Point3d> maxs = {{10, 10, 0}, {10, 10, 0}};
    // The same box twice: the first in the list comes first, in every order.
    for (int order = 1; order <= 8; ++order) EXPECT_EQ(Name_PickNextFrame(mins, maxs, order), 0) << order;
    // Orders outside 1..8 and lists of one or no box give 0.
    std::vector<Point3d> three = {{50, 0, 0}, {0, 0, 0}, {100, 0, 0}};
    std::vector<Point3d> threeMax = {{60, 10, 0}, {10, 10, 0}, {110, 10, 0}};
    EXPECT_EQ(Name_PickNextFrame(three, threeMax, 0), 0);
    EXPECT_EQ(Name_PickNextFrame(three, threeMax, 9), 0);
    EXPECT_EQ(Name_PickNextFrame(three, threeMax, 1), 1);
    EXPECT_EQ(Name_PickNextFrame({}, {}, 1), 0);
    EXPECT_EQ(Name_PickNextFrame({{5, 5, 0}}, {{9, 9, 0}}, 2), 0);
}

TEST(FrameOrder, BandFiltersKeepPositionsAndCorners) {
    Name_Boxes boxes;
    boxes.Mins = {{0, 40, 0}, {20, 90, 0}, {40, 5, 0}, {60, 50, 0}};
    boxes.Maxs = {{10, 100, 0}, {30, 80, 0}, {50, 15, 0}, {70, 60, 0}};
    boxes.Positions = {7, 8, 9, 10};
    Name_Boxes top = Name_BandTop(boxes);
    EXPECT_EQ(top.Positions, (std::vector<int>{7, 8, 10}));
    EXPECT_EQ(top.Mins[1], Point3d(20, 90, 0)); // corners as given
    Name_Boxes bottom = Name_BandBottom(boxes);
    EXPECT_EQ(bottom.Positions, (std::vector<int>{9}));
    EXPECT_EQ(Name_BandLeft(boxes).Positions, (std::vector<int>{7}));
    EXPECT_EQ(Name_BandRight(boxes).Positions, (std::vector<int>{10}));
    EXPECT_EQ(Name_ExtremeBox(boxes.Mins, boxes.Maxs, Name_DirTop), 0);
    EXPECT_EQ(Name_ExtremeBox(boxes.Mins, boxes.Maxs, Name_DirBottom), 2);
    EXPECT_EQ(Name_ExtremeBox(boxes.Mins, boxes.Maxs, Name_DirRight), 3);
    EXPECT_EQ(Name_ExtremeBox(boxes.Mins, boxes.Maxs, Name_DirLeft), 0);
    EXPECT_EQ(Name_ExtremeBox({}, {}, Name_DirLeft), -1);
}

// Name_PositionOrder against picking one box at a time with
// Name_PickNextFrame over the boxes left, on drawings made to stress the
// band rule: sheets on a jittered grid, sheets of mixed sizes that overlap
// rows by about a quarter, tall sheets across rows, the same box several
// times, boxes of no height or width, sheets stacked a little apart (listed
// in any order), identical sheets, sheets that all overlap heavily, and
// stacks side by side crossed by tall sheets.
TEST(FrameOrder, PositionOrderPicksAsTheRuleDoesOneBoxAtATime) {
    std::mt19937 random(20261215);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    for (int drawing = 0; drawing < 400; ++drawing) {
        const int kind = drawing % 8;
        // The one-at-a-time picking grows stacked bands a box a pass.
        const int count = 2 + int(random() % (kind < 4 ? 60 : 28));
        std::vector<Name_PlacedBox> boxes;
        for (int i = 0; i < count; ++i) {
            double x = 0, y = 0, w = 420, h = 297;
            if (kind == 0) { // a grid, slightly off
                x = (i % 7) * 450 + uniform(-40, 40);
                y = -(i / 7) * 320.0 + uniform(-90, 90);
            } else if (kind == 1) { // mixed sizes, loosely in rows
                w = uniform(50, 900);
                h = uniform(30, 700);
                x = uniform(0, 3000);
                y = (random() % 5) * 400.0 + uniform(-200, 200);
            } else if (kind == 2) { // few distinct boxes, many repeated, some flat
                x = double(random() % 4) * 100;
                y = double(random() % 4) * 75;
                w = (random() % 3) * 100.0;
                h = (random() % 3) * 75.0;
            } else if (kind == 3) { // a quarter-share edge on a coarse lattice
                x = double(random() % 8) * 4;
                y = double(random() % 8) * 4;
                w = double(1 + random() % 4) * 4;
                h = double(1 + random() % 4) * 4;
            } else if (kind == 4) { // stacked 10 apart, some a little aside
                x = random() % 5 == 0 ? uniform(-30, 30) : 0;
                y = -10.0 * i;
            } else if (kind == 5) { // identical, a few a little larger
                if (random() % 6 == 0) w = 421, h = 298;
            } else if (kind == 6) { // all overlapping heavily, of mixed sizes
                x = uniform(0, 200);
                y = uniform(0, 200);
                w = uniform(300, 500);
                h = uniform(200, 400);
            } else { // stacks side by side, crossed by tall or wide sheets
                x = (i % 4) * 500.0 + uniform(-5, 5);
                y = -10.0 * (i / 4);
                if (random() % 9 == 0) h = 2000;
                if (random() % 11 == 0) w = 1800;
            }
            // Corners in either order; every tenth box in a second space.
            cad::Point2d a(x, y), b(x + w, y + h);
            if (random() % 2) std::swap(a, b);
            boxes.push_back({cad::ObjectId::fromParts(1, i % 10 == 9 ? 2 : 1), a, b});
        }
        if (kind == 4) std::shuffle(boxes.begin(), boxes.end(), random);
        for (int order = 1; order <= 8; ++order) {
            std::vector<std::size_t> expected;
            // The spaces in the order of their first box.
            const bool secondFirst = boxes.front().SpaceId == cad::ObjectId::fromParts(1, 2);
            for (int space : {secondFirst ? 2 : 1, secondFirst ? 1 : 2}) {
                std::vector<Point3d> mins, maxs;
                std::vector<std::size_t> left;
                for (std::size_t i = 0; i < boxes.size(); ++i)
                    if (boxes[i].SpaceId == cad::ObjectId::fromParts(1, std::uint32_t(space))) {
                        mins.emplace_back(boxes[i].Min.x, boxes[i].Min.y, 0);
                        maxs.emplace_back(boxes[i].Max.x, boxes[i].Max.y, 0);
                        left.push_back(i);
                    }
                while (!left.empty()) {
                    const auto p = std::size_t(Name_PickNextFrame(mins, maxs, order));
                    expected.push_back(left[p]);
                    left.erase(left.begin() + long(p));
                    mins.erase(mins.begin() + long(p));
                    maxs.erase(maxs.begin() + long(p));
                }
            }
            ASSERT_EQ(Name_PositionOrder(boxes, order), expected) << "drawing " << drawing << " order " << order;
        }
    }
}

} // namespace

