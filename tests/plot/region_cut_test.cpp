// Items cut to the rings of their clips by the segment formats (DWF, HPGL/2): what lines, fills
// and the outlines of texts keep under a concave star and outside it, read back from the file
// and weighed against sampled points; the work a ring of thousands of edges costs the sheet's
// room, on either side of it; a ring that is an item's box cuts as the box does; items placed
// alike under moved rings share one cut; nested layers whose rings share sides, and rings that
// reach far past the sheet.

#include "plot_test_support.h"

#include "cad/command_line.h"
#include "cad/plot/render.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace cad;

namespace {

using Ring = std::vector<Point2d>;
using Rings = std::vector<Ring>;

using plottest::starAround;

bool oddAmong(const Rings& rings, const Point2d& p) { return plottest::withinRings(rings, p); }

int winding(const Rings& rings, const Point2d& p) {
    return plottest::windingNumber(rings, p);
}

// The distance from p to the nearest edge of the rings.
double apart(const Rings& rings, const Point2d& p) {
    return plottest::distanceToRings(rings, p);
}

// What a DWF draws: its polylines, and its filled areas (the rings of each), in paper units.
struct Drawn {
    std::vector<Ring> lines;
    std::vector<Rings> areas;
};

Drawn readDwf(const std::string& dwf) {
    Drawn d;
    const plottest::DwfDrawing read = plottest::readDwf(dwf);
    EXPECT_EQ(read.error, "");
    for (const plottest::DwfItem& item : read.items) {
        if (item.fill)
            d.areas.push_back(item.rings);
        else
            d.lines.push_back(item.rings[0]);
    }
    return d;
}

// What an HPGL/2 file fills: the rings of each polygon (PM0 ... PM2; FP), in paper units.
std::vector<Rings> readHpglAreas(const std::string& hpgl) {
    std::vector<Rings> areas;
    Rings rings;
    Point2d pen;
    bool polygon = false;
    std::istringstream in(hpgl);
    for (std::string cmd; std::getline(in, cmd, ';');) {
        while (!cmd.empty() && std::isspace(static_cast<unsigned char>(cmd[0]))) cmd.erase(0, 1);
        std::vector<double> v;
        std::istringstream numbers(cmd.size() > 2 ? cmd.substr(2) : "");
        for (std::string n; std::getline(numbers, n, ',');) v.push_back(std::stod(n));
        const std::string op = cmd.substr(0, 2);
        if (op == "PU" && v.size() >= 2) {
            pen = {v[0] / 40, v[1] / 40};
            if (polygon) rings.push_back({pen});
        } else if (op == "PM" && !v.empty() && v[0] == 0) {
            polygon = true;
            rings = {{pen}};
        } else if (op == "PM" && !v.empty() && v[0] == 2) {
            polygon = false;
        } else if (op == "PD" && polygon) {
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) rings.back().push_back({v[i] / 40, v[i + 1] / 40});
        } else if (op == "FP") {
            areas.push_back(rings);
            rings.clear();
        }
    }
    return areas;
}

// The filled areas a DWF or an HPGL/2 file of a sheet holds.
std::vector<Rings> filledAreas(const plot::Sheet& sheet, DeviceKind kind) {
    std::string bytes;
    EXPECT_EQ(plot::writeSheet(sheet, kind, bytes), Status::ok);
    return kind == DeviceKind::dwf ? readDwf(bytes).areas : readHpglAreas(bytes);
}

std::shared_ptr<plot::ClipRegion> regionOf(const Ring& ring, bool inverted) {
    auto region = std::make_shared<plot::ClipRegion>();
    region->layers.emplace_back(Rings{ring}, inverted);
    return region;
}

plot::Sheet sheetOf(double size) {
    plot::Sheet sheet;
    sheet.width = sheet.height = size;
    return sheet;
}

plot::SheetItem item(plot::SheetItem::Kind kind, Rings paths, double size) {
    plot::SheetItem i;
    i.kind = kind;
    i.paths = std::move(paths);
    i.width = 0.25;
    i.clip = {0, 0, size, size};
    return i;
}

std::string dwfOf(const plot::Sheet& sheet) {
    std::string dwf;
    EXPECT_EQ(plot::writeSheet(sheet, DeviceKind::dwf, dwf), Status::ok);
    return dwf;
}

// Where a filled area shows what it should (by both rules: its rings fill alike), at points of a
// grid over the box that lie off the edges of the area and of the other rings given; the count of
// points where it does not.
template <class Expected>
int wrongPoints(const Rings& area, const Rings& others, const plot::ClipBox& box, Expected&& expected, int& filled) {
    int wrong = 0;
    for (int i = 0; i < 97; ++i)
        for (int j = 0; j < 89; ++j) {
            const Point2d p{box.x0 + (i + 0.37) / 97 * (box.x1 - box.x0), box.y0 + (j + 0.61) / 89 * (box.y1 - box.y0)};
            const bool want = expected(p);
            filled += want;
            if (oddAmong(area, p) != want || (winding(area, p) != 0) != want)
                wrong += apart(others, p) >= 0.02 && apart(area, p) >= 0.02;
        }
    return wrong;
}

const Ring kStar = starAround({50, 50}, 60, 40, 14);

} // namespace

// Fills under a concave star, and under the star inverted: a ring with a notch and a hole in it
// (even-odd, the hole given against the outline's turn and with it), a square around the whole
// star, and a text's outlines
// (non-zero). What the DWF fills is what the item fills and the star shows, by either rule.
TEST(RegionCut, FillsAndTextOutlinesKeepWhatTheStarShows) {
    const Rings fills[] = {{{{20, 10}, {20, 90}, {90, 90}, {90, 10}, {55, 10}, {55, 45}, {45, 45}, {45, 10}},
                            {{30, 55}, {70, 55}, {70, 75}, {30, 75}}},
                           // The hole turned as the outline is: even-odd leaves it empty.
                           {{{20, 10}, {20, 90}, {90, 90}, {90, 10}, {55, 10}, {55, 45}, {45, 45}, {45, 10}},
                            {{30, 55}, {30, 75}, {70, 75}, {70, 55}}},
                           {{{2, 2}, {98, 2}, {98, 98}, {2, 98}}}};
    for (const Rings& fill : fills)
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        plot::Sheet sheet = sheetOf(100);
        plot::SheetItem f = item(plot::SheetItem::Kind::fill, fill, 100);
        f.region = regionOf(kStar, inverted);
        sheet.items.push_back(f);
        const Drawn d = readDwf(dwfOf(sheet));
        ASSERT_EQ(d.areas.size(), 1u);
        int filled = 0;
        Rings others = fill;
        others.push_back(kStar);
        EXPECT_EQ(wrongPoints(d.areas[0], others, {0, 0, 100, 100}, [&](const Point2d& p) {
                      return oddAmong(fill, p) && oddAmong({kStar}, p) != inverted;
                  }, filled), 0);
        EXPECT_GT(filled, 500);
    }

    // The text's outlines, as the DWF writes them without a region, are the oracle.
    plot::SheetItem text = item(plot::SheetItem::Kind::text, {}, 100);
    text.text = plot::SheetText{L"B@8%", Point2d(12, 35), Vector2d(20, 0), Vector2d(0, 30), {}};
    plot::Sheet plain = sheetOf(100);
    plain.items.push_back(text);
    const Drawn whole = readDwf(dwfOf(plain));
    ASSERT_EQ(whole.areas.size(), 1u);
    ASSERT_GT(whole.areas[0].size(), 6u);
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        plot::Sheet sheet = sheetOf(100);
        text.region = regionOf(kStar, inverted);
        sheet.items.push_back(text);
        const Drawn d = readDwf(dwfOf(sheet));
        ASSERT_EQ(d.areas.size(), 1u);
        int filled = 0;
        Rings others = whole.areas[0];
        others.push_back(kStar);
        EXPECT_EQ(wrongPoints(d.areas[0], others, {10, 25, 95, 75}, [&](const Point2d& p) {
                      return winding(whole.areas[0], p) != 0 && oddAmong({kStar}, p) != inverted;
                  }, filled), 0);
        EXPECT_GT(filled, 300);
    }
}

// Polylines under the star and outside it: one through points of the star (where its edges meet),
// some along edges of it and past their ends, one across it many times, and a dot within it. Each
// piece lies where it should, the pieces in and out make up the lines, and a piece along an edge is
// kept both ways.
TEST(RegionCut, PolylinesKeepThePiecesTheStarShows) {
    const Point2d tip = kStar[0], notch = kStar[1];
    Rings lines = {{{2, tip.y}, {98, tip.y}},
                   {{2, 2}, notch, {98, 98}},
                   {{5, 30}, {95, 35}, {5, 40}, {95, 45}, {5, 50}, {95, 55}, {5, 60}},
                   {{50, 50}, {50, 50}}};
    double along = 0;
    for (std::size_t k : {0, 7, 14, 23, 38, 45, 52}) {
        const Point2d a = kStar[k], b = kStar[k + 1];
        lines.push_back({a + (b - a) * -0.3, b + (b - a) * 0.25});
        along += a.distanceTo(b);
    }
    auto length = [](const Ring& r) {
        double l = 0;
        for (std::size_t i = 0; i + 1 < r.size(); ++i) l += r[i].distanceTo(r[i + 1]);
        return l;
    };
    double total = 0;
    for (const Ring& r : lines) total += length(r);
    double kept[2] = {0, 0};
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        plot::Sheet sheet = sheetOf(100);
        for (const Ring& r : lines) {
            plot::SheetItem l = item(plot::SheetItem::Kind::stroke, {r}, 100);
            l.region = regionOf(kStar, inverted);
            sheet.items.push_back(l);
        }
        const Drawn d = readDwf(dwfOf(sheet));
        int wrong = 0, dots = 0, alongTheEdge = 0;
        for (const Ring& piece : d.lines) {
            kept[inverted] += length(piece);
            dots += length(piece) == 0 && piece[0] == Point2d(50, 50);
            for (std::size_t i = 0; i + 1 < piece.size(); ++i)
                for (double t : {0.1, 0.5, 0.9}) {
                    const Point2d p = piece[i] + (piece[i + 1] - piece[i]) * t;
                    if (apart({kStar}, p) < 0.02) {
                        alongTheEdge += apart({kStar}, piece[i]) < 0.02 && apart({kStar}, piece[i + 1]) < 0.02;
                        continue;
                    }
                    wrong += oddAmong({kStar}, p) == inverted;
                }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(dots, inverted ? 0 : 1);
        EXPECT_GT(alongTheEdge, 0);
    }
    EXPECT_NEAR(kept[0] + kept[1], total + along, 0.05);
    EXPECT_GT(kept[0], 100.0);
}

// A star of 4,000 points over a square's outline, its fill and a text, cut to DWF and HPGL/2
// within a room of work that looks at the edges near the items only (the star's edges are many
// times that): everything is drawn, and no line is said. A room of a tenth of that draws less,
// and says so once.
TEST(RegionCut, ARingOfThousandsOfEdgesCutsWithinAFixedRoom) {
    const Ring star = starAround({50, 50}, 4000, 49, 47);
    auto sheetWithRoom = [&](std::uint64_t room) {
        plot::Sheet sheet = sheetOf(100);
        sheet.clipRoom = room;
        auto region = regionOf(star, false);
        const Ring square = {{40, 40}, {60, 40}, {60, 60}, {40, 60}};
        plot::SheetItem outline = item(plot::SheetItem::Kind::stroke, {{square[0], square[1], square[2], square[3], square[0]}}, 100);
        plot::SheetItem fill = item(plot::SheetItem::Kind::fill, {square}, 100);
        plot::SheetItem text = item(plot::SheetItem::Kind::text, {}, 100);
        text.text = plot::SheetText{L"CUT", Point2d(42, 45), Vector2d(5, 0), Vector2d(0, 8), {}};
        for (plot::SheetItem* i : {&outline, &fill, &text}) {
            i->region = region;
            sheet.items.push_back(*i);
        }
        // Items across the star's points, which meet its edges.
        for (int k = 0; k < 20; ++k) {
            plot::SheetItem across = item(plot::SheetItem::Kind::stroke, {{{0.5, 2.3 + 5 * k}, {99.5, 2.7 + 5 * k}}}, 100);
            across.region = region;
            sheet.items.push_back(across);
        }
        return sheet;
    };
    constexpr std::uint64_t kRoom = 60000;
    for (DeviceKind kind : {DeviceKind::dwf, DeviceKind::hpgl}) {
        SCOPED_TRACE(int(kind));
        clearCommandLineText();
        std::string whole;
        ASSERT_EQ(plot::writeSheet(sheetWithRoom(kRoom), kind, whole), Status::ok);
        EXPECT_EQ(commandLineText(), L"");
        std::string plain;
        ASSERT_EQ(plot::writeSheet(sheetWithRoom(~std::uint64_t(0)), kind, plain), Status::ok);
        EXPECT_EQ(whole, plain);
        if (kind == DeviceKind::dwf) {
            const Drawn d = readDwf(whole);
            EXPECT_EQ(d.areas.size(), 2u);
            EXPECT_GE(d.lines.size(), 4u + 20u * 2u);
        }

        clearCommandLineText();
        std::string cut;
        ASSERT_EQ(plot::writeSheet(sheetWithRoom(kRoom / 10), kind, cut), Status::ok);
        // What is drawn: the DWF's records, the HPGL/2's bytes.
        auto drawn = [&](const std::string& bytes) {
            if (kind == DeviceKind::hpgl) return bytes.size();
            const Drawn d = readDwf(bytes);
            return d.lines.size() + d.areas.size();
        };
        EXPECT_LT(drawn(cut), drawn(whole) / 2);
        const std::wstring said = commandLineText();
        EXPECT_NE(said.find(L"Cutting the plot's items to their clips passed 6000 units of work"), std::wstring::npos)
            << std::string(said.begin(), said.end());
        EXPECT_EQ(said.find(L"passed"), said.rfind(L"passed"));
    }
}

// A ring that is the item's box leaves what the box leaves: lines, turned and level, are written
// as when they are cut to the box alone.
TEST(RegionCut, ARingThatIsTheBoxCutsAsTheBox) {
    const plot::ClipBox box{20.3, 30.7, 80.1, 70.9};
    const Ring ring = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    plot::Sheet byBox = sheetOf(100), byRing = sheetOf(100);
    std::vector<Ring> paths = {{{3.1, 40.2}, {97.3, 40.2}},
                               {{50.9, 3.3}, {50.9, 96.1}},
                               {{10.3, 35.1}, {50.7, 50.3}, {90.1, 65.9}},
                               {{25.1, 20.3}, {30.7, 50.1}, {70.3, 60.9}, {90.7, 90.1}}};
    for (int k = 0; k < 12; ++k) paths.push_back({{3.3 + k, 5.1}, {97.7 - 3 * k, 95.3 - 2 * k}, {10.9 + 7 * k, 52.2 + k}});
    for (const Ring& path : paths) {
        plot::SheetItem l = item(plot::SheetItem::Kind::stroke, {path}, 100);
        l.clip = box;
        byBox.items.push_back(l);
        l.clip = {0, 0, 100, 100};
        l.region = regionOf(ring, false);
        byRing.items.push_back(l);
    }
    const std::string a = dwfOf(byBox), b = dwfOf(byRing);
    EXPECT_GT(readDwf(a).lines.size(), 12u);
    EXPECT_EQ(a, b);
}

// References that place a clip alike, moved, share its cut: ten copies of a path along the points
// of a star of 4,000 points, each under the star moved with it, fit a room that holds only a few
// such cuts, and each copy draws the first one's pieces moved.
TEST(RegionCut, ItemsPlacedAlikeUnderMovedRingsShareOneCut) {
    auto shape = std::make_shared<const plot::ClipShape>(Rings{starAround({50, 50}, 4000, 49, 47)});
    Ring circle;
    for (int i = 0; i <= 200; ++i) circle.push_back({50 + 48 * std::cos(i * 0.0314159), 50 + 48 * std::sin(i * 0.0314159)});
    plot::Sheet sheet = sheetOf(2000);
    sheet.clipRoom = 150000;
    for (int k = 0; k < 10; ++k) {
        auto region = std::make_shared<plot::ClipRegion>();
        region->layers.emplace_back(shape, Vector2d(200.0 * k, 0), false);
        Ring path = circle;
        for (Point2d& p : path) p.x += 200.0 * k;
        plot::SheetItem i = item(plot::SheetItem::Kind::stroke, {path}, 2000);
        i.region = region;
        sheet.items.push_back(i);
    }
    clearCommandLineText();
    const Drawn d = readDwf(dwfOf(sheet));
    EXPECT_EQ(commandLineText(), L"");
    std::vector<std::vector<Ring>> byCopy(10);
    for (const Ring& piece : d.lines) byCopy[std::size_t(piece[0].x / 200)].push_back(piece);
    ASSERT_GT(byCopy[0].size(), 1000u);
    for (std::size_t k = 1; k < 10; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(byCopy[k].size(), byCopy[0].size());
        int moved = 0;
        // In the file's hundredths of a millimetre.
        auto hundredths = [](const Ring& r, double dx) {
            std::vector<long long> v;
            for (const Point2d& p : r)
                v.insert(v.end(), {std::llround((p.x - dx) * 100), std::llround(p.y * 100)});
            return v;
        };
        for (std::size_t j = 0; j < byCopy[0].size(); ++j)
            moved += hundredths(byCopy[k][j], 200.0 * double(k)) == hundredths(byCopy[0][j], 0);
        EXPECT_EQ(moved, int(byCopy[0].size()));
    }
}

namespace {

// The distance from p to the nearest segment of open paths.
double apartFromPaths(const Rings& paths, const Point2d& p) {
    double best = 1e300;
    for (const Ring& path : paths)
        for (std::size_t i = 0; i < path.size(); ++i) {
            const Point2d &a = path[i], &b = path[i + 1 < path.size() ? i + 1 : i];
            const Vector2d d = b - a;
            const double l = d.dotProduct(d);
            const double t = l > 0 ? std::clamp((p - a).dotProduct(d) / l, 0.0, 1.0) : 0.0;
            best = std::min(best, p.distanceTo(a + d * t));
        }
    return best;
}

// Points of a segment off the rings (taken where no point of theirs lies) that the cut within the
// rings and the cut outside them do not show as the rings' even-odd inside says.
int wrongAlong(const Ring& path, const Rings& rings, const Rings& within, const Rings& outside) {
    int wrong = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        for (int k = 0; k < 24; ++k) {
            const Point2d p = path[i] + (path[i + 1] - path[i]) * ((k + 0.4142) / 24);
            if (apart(rings, p) < 1e-6) continue;
            const bool in = oddAmong(rings, p);
            wrong += (apartFromPaths(within, p) < 1e-7) != in;
            wrong += (apartFromPaths(outside, p) < 1e-7) == in;
        }
    return wrong;
}

struct Cut {
    Rings within, outside;
};
Cut cutOpen(const Rings& rings, const Rings& paths) {
    const plot::ClipShape shape(rings);
    Cut c;
    std::uint64_t work = 0;
    EXPECT_TRUE(shape.cutOpen(paths, {0, 0}, false, c.within, work, ~std::uint64_t(0)));
    EXPECT_TRUE(shape.cutOpen(paths, {0, 0}, true, c.outside, work, ~std::uint64_t(0)));
    return c;
}

// Points of a grid over the box, off the rings and the fill, where the cut of the fill by the
// rings (inverted: outside them) does not fill by either rule what the fill and the rings share.
int wrongFilled(const Rings& fill, const Rings& rings, bool inverted, const plot::ClipBox& box, int steps = 60,
                std::shared_ptr<plot::ClipFacts> facts = nullptr) {
    const plot::ClipShape shape(rings, std::move(facts));
    Rings cut;
    std::uint64_t work = 0;
    EXPECT_TRUE(shape.cutFill(fill, {0, 0}, inverted, cut, work, ~std::uint64_t(0)));
    int wrong = 0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j) {
            const Point2d p{box.x0 + (i + 0.3819) / steps * (box.x1 - box.x0), box.y0 + (j + 0.5772) / steps * (box.y1 - box.y0)};
            if (apart(rings, p) < 1e-6 || apart(fill, p) < 1e-6) continue;
            const bool want = oddAmong(fill, p) && oddAmong(rings, p) != inverted;
            wrong += oddAmong(cut, p) != want || (winding(cut, p) != 0) != want;
        }
    return wrong;
}

// A square of 40 with two notches, as a block's clip: one from the right side, one from the top.
const Ring kNotched = {{0, 0},   {40, 0},  {40, 15}, {30, 15}, {30, 25}, {40, 25},
                       {40, 40}, {25, 40}, {25, 20}, {15, 20}, {15, 40}, {0, 40}};

Ring reversed(Ring r) {
    std::reverse(r.begin(), r.end());
    return r;
}

// Rings mirrored about the line x = 50 (their turn reversed, as a mirrored placement's are).
Rings mirrored(Rings rings) {
    for (Ring& r : rings)
        for (Point2d& p : r) p.x = 100 - p.x;
    return rings;
}

Rings moved(Rings rings, Vector2d by) {
    for (Ring& r : rings)
        for (Point2d& p : r) p = p + by;
    return rings;
}

} // namespace

// Two items of as many points under one placement of the rings are each cut as they lie, though
// their cuts are kept: two circles about the star's points, of other radii, each drawn along its
// own circle alone.
TEST(RegionCut, ItemsOfAsManyPointsUnderOnePlacementKeepTheirOwnCuts) {
    const Ring star = starAround({50, 50}, 4000, 49, 47);
    auto region = regionOf(star, false);
    plot::Sheet sheet = sheetOf(100);
    const double radii[] = {48, 47.5};
    for (double r : radii) {
        Ring circle;
        for (int i = 0; i <= 200; ++i) circle.push_back({50 + r * std::cos(i * 0.0314159), 50 + r * std::sin(i * 0.0314159)});
        plot::SheetItem i = item(plot::SheetItem::Kind::stroke, {circle}, 100);
        i.region = region;
        sheet.items.push_back(i);
    }
    const Drawn d = readDwf(dwfOf(sheet));
    ASSERT_GT(d.lines.size(), 200u);
    int onEither[2] = {0, 0}, onNeither = 0;
    for (const Ring& piece : d.lines)
        for (const Point2d& p : piece) {
            const double from = p.distanceTo({50, 50});
            bool on = false;
            for (int k = 0; k < 2; ++k)
                if (std::fabs(from - radii[k]) < 0.05) ++onEither[k], on = true;
            onNeither += !on;
        }
    EXPECT_GT(onEither[0], 100);
    EXPECT_GT(onEither[1], 100);
    EXPECT_EQ(onNeither, 0);
}

// Lines through points of the rings, either way, are cut as the rings' inside says off them: a
// line that only touches a corner of the notched square at the middle of what is tested, a line
// down a diamond's corner, and lines between the points of a grid over a comb (through its
// corners, along its edges). What the cut within the rings and the cut outside them show agrees
// with the rings' even-odd inside everywhere off them, and the notched square's line is cut at
// the notch's side alone.
TEST(RegionCut, LinesThroughPointsOfTheRingsAreCutAsTheInsideSays) {
    const Ring diamond = {{10, 0}, {20, 10}, {10, 20}, {0, 10}};
    Ring comb = {{0, 0}, {40, 0}, {40, 20}};
    for (int k = 7; k >= 0; --k) {
        comb.push_back({5.0 * k + 4, 20});
        comb.push_back({5.0 * k + 4, 5});
        comb.push_back({5.0 * k + 2, 5});
        comb.push_back({5.0 * k + 2, 20});
    }
    comb.push_back({0, 20});
    Rings combLines;
    for (int a = 0; a <= 40; a += 2)
        for (int b = 0; b <= 20; b += 5) combLines.push_back({{double(a), 0}, {40.0 - a, double(b)}, {double(a), 20}});
    // A comb as a plot turned to portrait places it: the tips of its lower teeth lie a rounding
    // above their heights, so that a point at such a height lies a rounding off the line of a
    // tooth's side. Lines from points of two rows across it, through its corners and along its
    // edges.
    Ring turnedComb = {{120, 40}, {120, 120}, {40, 120}};
    auto tip = [](double y) { return y <= 60 ? std::nextafter(y, 1e300) : y; };
    for (double y = 110; y > 40; y -= 10)
        for (const Point2d& p :
             {Point2d(40, tip(y)), Point2d(100, y), Point2d(100, y - 5), Point2d(40, tip(y - 5))})
            turnedComb.push_back(p);
    turnedComb.push_back({40, tip(40)});
    Rings turnedLines;
    for (int a = 0; a <= 24; ++a) {
        const Point2d from = a < 17 ? Point2d(40 + 5.0 * a, 90) : Point2d(40 + 5.0 * (a - 17), 30);
        for (int k = 0; k <= 8; ++k) turnedLines.push_back({from, {30 + 15.0 * k, 30 + 5.0 * (3 * k % 5)}});
    }
    struct Case {
        const char* what;
        Ring ring;
        Rings lines;
    } cases[] = {{"notched square", kNotched, {{{35, 25}, {20, 17.5}}, {{20, 17.5}, {35, 25}}}},
                 {"diamond", diamond, {{{20, 20}, {20, 0}}, {{20, 0}, {20, 20}}, {{0, 0}, {20, 20}}}},
                 {"comb", comb, combLines},
                 {"comb turned the other way", reversed(comb), combLines},
                 {"comb placed by a turned plot", turnedComb, turnedLines}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Cut cut = cutOpen({c.ring}, c.lines);
        int wrong = 0;
        for (const Ring& line : c.lines) wrong += wrongAlong(line, {c.ring}, cut.within, cut.outside);
        EXPECT_EQ(wrong, 0);
    }
    const Cut one = cutOpen({kNotched}, {{{35, 25}, {20, 17.5}}});
    EXPECT_EQ(one.within, (Rings{{{30, 22.5}, {20, 17.5}}}));
    EXPECT_EQ(one.outside, (Rings{{{35, 25}, {30, 22.5}}}));
}

// Fills cut by rings that cross themselves, by a fill whose rings share an edge, and by rings with
// a point repeated, within the rings and outside them: the cut fills by either rule what the fill
// and the rings share. A five-pointed star drawn as one ring shows its points but not its centre.
TEST(RegionCut, FillsCutByCrossingRingsOrAlongSharedEdgesFillAlikeByEitherRule) {
    Ring pentagram;
    for (int k = 0; k < 5; ++k) {
        const double a = std::numbers::pi / 2 + k * 4 * std::numbers::pi / 5;
        pentagram.push_back({50 + 45 * std::cos(a), 50 + 45 * std::sin(a)});
    }
    const Ring square = {{2, 2}, {98, 2}, {98, 98}, {2, 98}};
    // A square with a notch in its base, written as the square and the notch as a hole that shares
    // the stretch of the base.
    const Rings notched = {{{10, 10}, {90, 10}, {90, 90}, {10, 90}}, {{40, 10}, {40, 50}, {60, 50}, {60, 10}}};
    const Ring acrossTheBase = {{20, 0}, {80, 30}, {50, 60}};
    Ring repeated = {{20, 20}, {80, 20}, {80, 20}, {80, 80}, {20, 80}, {20, 80}, {20, 20}};
    // The notched square placed as a block's clip, and that placement mirrored: the two share
    // what is found of the ring's shape (whether it crosses itself), as the placements of a
    // block's clip do, but each keeps the side its own edges have the inside on.
    const Rings notchedClip = moved({kNotched}, {20, 30});
    // Rings whose edges crowd at one point: sixty petals from the middle, and 61 chords between
    // opposite points of a circle, each through the middle.
    Ring petals, throughTheMiddle;
    for (int k = 0; k < 60; ++k) {
        const double a = 2 * std::numbers::pi * k / 60;
        petals.push_back({50, 50});
        petals.push_back({50 + 45 * std::cos(a), 50 + 45 * std::sin(a)});
        petals.push_back({50 + 45 * std::cos(a + 0.05), 50 + 45 * std::sin(a + 0.05)});
    }
    for (int k = 0; k < 61; ++k) {
        const double a = std::numbers::pi * (0.013 + k * 60.0 / 61);
        throughTheMiddle.push_back({50 + 45 * std::cos(a), 50 + 45 * std::sin(a)});
    }
    struct Case {
        const char* what;
        Rings fill, rings;
        bool mirrorToo = false; // also cut the mirror images of both, sharing the rings' facts
    } cases[] = {{"pentagram over a square", {square}, {pentagram}},
                 {"pentagram turned the other way", {square}, {reversed(pentagram)}},
                 {"a notch sharing the base", notched, {acrossTheBase}},
                 {"a ring with points repeated", notched, {repeated}},
                 {"two squares side by side", {{{10, 10}, {50, 10}, {50, 50}, {10, 50}}, {{50, 10}, {90, 10}, {90, 50}, {50, 50}}},
                  {acrossTheBase}},
                 {"mirrored placements of a notched clip", {square}, notchedClip, true},
                 {"mirrored placements of a notched clip over a notched fill", notched, notchedClip, true},
                 {"petals whose edges all meet at the middle", {square}, {petals}},
                 {"chords that all cross at the middle", {square}, {throughTheMiddle}}};
    for (const Case& c : cases)
        for (bool inverted : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.what << (inverted ? ", inverted" : ""));
            auto facts = std::make_shared<plot::ClipFacts>();
            EXPECT_EQ(wrongFilled(c.fill, c.rings, inverted, {0, 0, 100, 100}, 60, facts), 0);
            if (!c.mirrorToo) continue;
            // The fill's rings turned back, so that they keep what they fill on their left.
            Rings fill = mirrored(c.fill);
            for (Ring& r : fill) r = reversed(r);
            EXPECT_EQ(wrongFilled(fill, mirrored(c.rings), inverted, {0, 0, 100, 100}, 60, facts), 0);
        }
    // The pentagram's centre is outside it by the even-odd rule: its cut leaves it empty by both.
    const plot::ClipShape star({pentagram});
    Rings cut;
    std::uint64_t work = 0;
    ASSERT_TRUE(star.cutFill({square}, {0, 0}, false, cut, work, ~std::uint64_t(0)));
    EXPECT_EQ(winding(cut, {50, 50}), 0);
    EXPECT_TRUE(oddAmong(cut, {50, 88}));
}

// Cuts of random lines, dots and fills by random rings on a coarse grid (so that lines run through
// points and along edges of the rings, rings cross themselves, repeat points and share edges with
// the fills) agree with the rings' even-odd inside at every point off the rings, within them and
// outside them. LUMETA_CUT_CASES sets how many cases are drawn.
TEST(RegionCut, RandomCutsAgreeWithTheInsideOfTheRings) {
    std::mt19937 random(20261216);
    auto number = [&](int n) { return int(random() % unsigned(n)); };
    auto gridPoint = [&] { return Point2d(number(11) * 2, number(11) * 2); };
    const char* asked = std::getenv("LUMETA_CUT_CASES");
    const int cases = asked ? std::max(1, std::atoi(asked)) : 1500;
    int wrongCases = 0;
    for (int c = 0; c < cases; ++c) {
        // The rings: a star about the middle (simple), points in any order (crossing itself), or
        // a star with a point repeated; sometimes a second ring.
        Rings rings;
        for (int r = 0; r < 1 + (number(4) == 0); ++r) {
            Ring ring;
            const int n = 3 + number(8), kind = number(3);
            if (kind == 1) {
                for (int k = 0; k < n; ++k) ring.push_back(gridPoint());
            } else {
                for (int k = 0; k < n; ++k) {
                    const double a = 2 * std::numbers::pi * (k + 0.5 * number(2)) / n, d = 2 + number(8);
                    ring.push_back({std::round(10 + d * std::cos(a)), std::round(10 + d * std::sin(a))});
                }
                if (kind == 2) ring.insert(ring.begin() + number(n), ring[std::size_t(number(n))]);
            }
            rings.push_back(ring);
        }
        SCOPED_TRACE(c);
        // Lines and dots between points of the grid.
        Rings lines;
        for (int k = 0; k < 4; ++k) lines.push_back({gridPoint(), gridPoint(), gridPoint()});
        const Point2d dot = gridPoint() + Vector2d(0.5 * number(2), 0.5 * number(2));
        lines.push_back({dot, dot});
        const Cut cut = cutOpen(rings, lines);
        int wrong = 0;
        for (std::size_t k = 0; k + 1 < lines.size(); ++k) wrong += wrongAlong(lines[k], rings, cut.within, cut.outside);
        if (apart(rings, dot) > 1e-6) {
            const bool in = oddAmong(rings, dot);
            wrong += (apartFromPaths(cut.within, dot) < 1e-9) != in;
            wrong += (apartFromPaths(cut.outside, dot) < 1e-9) == in;
        }
        // A fill: a square, a square with a hole sharing its base, or two squares side by side.
        const double x0 = 2 * number(5), y0 = 2 * number(5), s = 4 + 2 * number(5);
        Rings fill = {{{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}}};
        if (number(3) == 1) fill.push_back({{x0 + 2, y0}, {x0 + 2, y0 + s / 2}, {x0 + s - 2, y0 + s / 2}, {x0 + s - 2, y0}});
        else if (number(2) == 1) fill.push_back({{x0 + s, y0}, {x0 + 2 * s, y0}, {x0 + 2 * s, y0 + s}, {x0 + s, y0 + s}});
        for (bool inverted : {false, true}) wrong += wrongFilled(fill, rings, inverted, {0, 0, 22, 22}, 23);
        if (wrong != 0) {
            auto text = [](const Rings& rs) {
                std::ostringstream o;
                for (const Ring& r : rs) {
                    for (const Point2d& q : r) o << " " << q.x << "," << q.y;
                    o << " |";
                }
                return o.str();
            };
            ADD_FAILURE() << "case " << c << ": " << wrong << " points wrong\nrings:" << text(rings)
                          << "\nlines:" << text(lines) << "\nfill:" << text(fill);
            if (++wrongCases >= 5) break;
        }
    }
    EXPECT_EQ(wrongCases, 0);
}

// A fill under nested clips whose rings share sides (a block clipped by a square placed in a block
// clipped by the same square, or by a square and its lower half, either way round and inverted,
// and a fill that is the square itself): the DWF and the HPGL/2 fill what the fill and every layer
// show, as a PDF clipped by each layer in turn does.
TEST(RegionCut, NestedClipsThatShareSidesCutAsTheyClip) {
    const Ring square = {{100, 100}, {180, 100}, {180, 180}, {100, 180}};
    const Ring lowerHalf = {{100, 100}, {180, 100}, {180, 140}, {100, 140}};
    const Ring larger = {{90, 90}, {190, 90}, {190, 190}, {90, 190}};
    auto shapeOf = [](const Ring& r) { return std::make_shared<const plot::ClipShape>(Rings{r}); };
    const auto shared = shapeOf(square);
    struct Layer {
        std::shared_ptr<const plot::ClipShape> shape;
        bool inverted;
    };
    struct Case {
        const char* what;
        Ring fill;
        std::vector<Layer> layers;
    } cases[] = {
        {"one square in the same square", larger, {{shapeOf(square), false}, {shapeOf(square), false}}},
        {"one shape twice", larger, {{shared, false}, {shared, false}}},
        {"a fill that is the square, in the square twice", square, {{shapeOf(square), false}, {shapeOf(square), false}}},
        {"the square in its lower half", larger, {{shapeOf(square), false}, {shapeOf(lowerHalf), false}}},
        {"the lower half in the square", larger, {{shapeOf(lowerHalf), false}, {shapeOf(square), false}}},
        {"the square outside its lower half", larger, {{shapeOf(square), false}, {shapeOf(lowerHalf), true}}},
        {"three layers of the square", square, {{shared, false}, {shapeOf(square), false}, {shared, false}}},
    };
    for (const Case& c : cases)
        for (DeviceKind kind : {DeviceKind::dwf, DeviceKind::hpgl}) {
            SCOPED_TRACE(::testing::Message() << c.what << (kind == DeviceKind::dwf ? ", DWF" : ", HPGL/2"));
            plot::Sheet sheet = sheetOf(297);
            sheet.height = 210;
            auto region = std::make_shared<plot::ClipRegion>();
            for (const Layer& l : c.layers) region->layers.emplace_back(l.shape, Vector2d(0, 0), l.inverted);
            plot::SheetItem f = item(plot::SheetItem::Kind::fill, {c.fill}, 297);
            f.clip = {0, 0, 297, 210};
            f.region = region;
            sheet.items.push_back(f);
            const std::vector<Rings> areas = filledAreas(sheet, kind);
            EXPECT_EQ(areas.size(), 1u);
            if (areas.size() != 1) continue;
            int filled = 0;
            const Rings others = {c.fill, square, lowerHalf};
            EXPECT_EQ(wrongPoints(areas[0], others, {85, 85, 195, 195}, [&](const Point2d& p) {
                          bool in = oddAmong({c.fill}, p);
                          for (const Layer& l : c.layers) in = in && oddAmong(l.shape->rings(), p) != l.inverted;
                          return in;
                      }, filled), 0);
            EXPECT_GT(filled, 1000);
        }
}

// Small fills and lines under clips whose rings reach far past the sheet (a square 5,000 and
// 10,000 metres of paper on each side, and a triangle with a corner that far whose edge crosses
// the sheet; and both reaching 1e250, handed to the writers as they are) are cut as finely as
// under a ring the size of the sheet: the DWF and the HPGL/2 keep each 0.5 mm fill whole.
TEST(RegionCut, ClipsReachingFarPastTheSheetKeepSmallItems) {
    for (double reach : {5e6, 1e7, 1e250}) {
        const Ring far = {{-reach, -reach}, {reach, -reach}, {reach, reach}, {-reach, reach}};
        // Its edge from (reach, 100) to (20, 150) crosses the sheet.
        const Ring triangle = {{20, 20}, {reach, 100}, {20, 150}};
        for (DeviceKind kind : {DeviceKind::dwf, DeviceKind::hpgl}) {
            SCOPED_TRACE(::testing::Message() << reach << (kind == DeviceKind::dwf ? ", DWF" : ", HPGL/2"));
            plot::Sheet sheet = sheetOf(297);
            sheet.height = 210;
            Rings fills;
            for (int under = 0; under < 2; ++under) {
                auto region = regionOf(under == 0 ? far : triangle, false);
                for (int k = 0; k < 10; ++k) {
                    // Under the triangle, just below its long edge.
                    const double x = 30 + 20 * k, y = under == 0 ? 50 : 149.2;
                    fills.push_back({{x, y}, {x + 0.5, y}, {x + 0.5, y + 0.5}, {x, y + 0.5}});
                    plot::SheetItem f = item(plot::SheetItem::Kind::fill, {fills.back()}, 297);
                    f.clip = {0, 0, 297, 210};
                    f.region = region;
                    sheet.items.push_back(f);
                }
            }
            const std::vector<Rings> areas = filledAreas(sheet, kind);
            EXPECT_EQ(areas.size(), fills.size());
            if (areas.size() != fills.size()) continue;
            for (std::size_t k = 0; k < areas.size(); ++k) {
                SCOPED_TRACE(k);
                int filled = 0;
                const Ring& f = fills[k];
                EXPECT_EQ(wrongPoints(areas[k], {f}, {f[0].x - 0.2, f[0].y - 0.2, f[2].x + 0.2, f[2].y + 0.2},
                                      [&](const Point2d& p) { return oddAmong({f}, p); }, filled),
                          0);
                EXPECT_GT(filled, 2000);
            }
        }
    }
}

namespace {

// The star of n points on a circle, each joined to the one m further round: a ring whose long
// chords cross each other n (m - 1) times.
Ring starPolygon(Point2d c, double r, int n, int m, double from = 0.0) {
    Ring ring;
    for (int k = 0; k < n; ++k) {
        const double a = from + 2 * std::numbers::pi * double(k) * m / n;
        ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return ring;
}

} // namespace

// A ring of many long chords crossing each other everywhere ({151/75}), over half of which a fill
// lies, and a line across it: within the plot's room the DWF and HPGL/2 draw them whole and say
// nothing, and what the DWF fills and draws is what the ring's even-odd inside shows. Its
// crossings are all found, each edge at each.
TEST(RegionCut, ACrowdedCrossingRingCutsAsItsInsideSays) {
    const Ring star = starPolygon({50, 50}, 45, 151, 75, 0.1);
    std::uint64_t found = 0, work = 0;
    ASSERT_TRUE(plot::ClipShape({star}).crossingsOf(0, found, work, ~std::uint64_t(0)));
    EXPECT_EQ(found, 2u * 151u * 74u);
    const Ring half = {{0, 0}, {50, 0}, {50, 100}, {0, 100}};
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        plot::Sheet sheet = sheetOf(100);
        sheet.clipRoom = std::uint64_t(1) << 24;
        const auto region = regionOf(star, inverted);
        plot::SheetItem f = item(plot::SheetItem::Kind::fill, {half}, 100);
        plot::SheetItem l = item(plot::SheetItem::Kind::stroke, {{{3.3, 47.1}, {97.1, 52.9}}}, 100);
        f.region = l.region = region;
        sheet.items = {f, l};
        std::string plt;
        clearCommandLineText();
        ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::hpgl, plt), Status::ok);
        const Drawn d = readDwf(dwfOf(sheet));
        EXPECT_EQ(commandLineText(), L"");
        ASSERT_EQ(d.areas.size(), 1u);
        int filled = 0;
        EXPECT_EQ(wrongPoints(d.areas[0], {half, star}, {0, 0, 100, 100}, [&](const Point2d& p) {
                      return oddAmong({half}, p) && oddAmong({star}, p) != inverted;
                  }, filled), 0);
        EXPECT_GT(filled, 500);
        // The line drawn where the ring shows it, at points off the ring.
        int wrong = 0;
        for (int k = 0; k < 400; ++k) {
            const Point2d p = Point2d(3.3, 47.1) + Vector2d(93.8, 5.8) * ((k + 0.4142) / 400);
            if (apart({star}, p) < 0.02) continue;
            wrong += (apartFromPaths(d.lines, p) < 0.01) != (oddAmong({star}, p) != inverted);
        }
        EXPECT_EQ(wrong, 0);
    }
    // The two take some 211,000 units: the search for the ring's crossings under the fill (each
    // pair of edges it tries, some 11,000 of them where chords of a cell cross) and the pieces
    // they make. About a tenth of that, and what holds all but the pairs tried, leave the fill
    // and the line out, with the room's line.
    for (std::uint64_t room : {21000, 205000}) {
        SCOPED_TRACE(room);
        plot::Sheet sheet = sheetOf(100);
        sheet.clipRoom = room;
        plot::SheetItem f = item(plot::SheetItem::Kind::fill, {half}, 100);
        plot::SheetItem l = item(plot::SheetItem::Kind::stroke, {{{3.3, 47.1}, {97.1, 52.9}}}, 100);
        f.region = l.region = regionOf(star, false);
        sheet.items = {f, l};
        clearCommandLineText();
        const Drawn d = readDwf(dwfOf(sheet));
        EXPECT_NE(commandLineText().find(L"Cutting the plot's items to their clips passed " +
                                         std::to_wstring(room) + L" units of work"),
                  std::wstring::npos);
        EXPECT_TRUE(d.areas.empty());
        EXPECT_TRUE(d.lines.empty());
    }
}

// Six placements of one block, each turned another way, whose fill lies under a clip of 141
// long chords crossing each other ({141/70}): the six are whole within the plot's room, each
// filling what the ring's even-odd inside shows.
TEST(RegionCut, TurnedPlacementsOfACrossingClipAreWhole) {
    const Ring ring = starPolygon({5, 5}, 6, 141, 70, 0.1);
    const Ring square = {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
    auto facts = std::make_shared<plot::ClipFacts>();
    plot::Sheet sheet = sheetOf(300);
    sheet.clipRoom = std::uint64_t(1) << 24;
    std::vector<Rings> placed;
    for (int k = 0; k < 6; ++k) {
        const double turn = 0.37 * k, cosine = std::cos(turn), sine = std::sin(turn);
        const Vector2d at(40 + 95.0 * (k % 3), 60 + 95.0 * (k / 3));
        auto place = [&](Ring r) {
            for (Point2d& p : r) p = Point2d(7 * (p.x * cosine - p.y * sine), 7 * (p.x * sine + p.y * cosine)) + at;
            return r;
        };
        auto region = std::make_shared<plot::ClipRegion>();
        region->layers.emplace_back(std::make_shared<const plot::ClipShape>(Rings{place(ring)}, facts), Vector2d(0, 0), false);
        plot::SheetItem f = item(plot::SheetItem::Kind::fill, {place(square)}, 300);
        f.region = region;
        sheet.items.push_back(f);
        placed.push_back({place(ring), place(square)});
    }
    clearCommandLineText();
    const Drawn d = readDwf(dwfOf(sheet));
    EXPECT_EQ(commandLineText(), L"");
    ASSERT_EQ(d.areas.size(), 6u);
    // Each cut (as the DWF writes it, before its points are rounded to its units) fills what
    // the ring's inside shows.
    for (std::size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(d.areas[k].size(), 1000u);
        const Rings& clip = placed[k];
        plot::ClipBox box{1e300, 1e300, -1e300, -1e300};
        for (const Point2d& p : clip[1]) box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
        EXPECT_EQ(wrongFilled({clip[1]}, {clip[0]}, false, box, 50), 0);
    }
}

// A fill bounded by a ring crossing itself millions of times ({2401/1200}, as a hatch's
// boundary) under a square: its union would pass the plot's room, and it is left out with the
// room's line, found before the union is made; a fill of a small crossing star after it in a
// sheet of its own is whole, and fills what its even-odd inside and the square share.
TEST(RegionCut, AFillCrossingItselfPastTheRoomIsLeftOutBeforeItsUnion) {
    const Ring square = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    for (int n : {2401, 31}) {
        SCOPED_TRACE(n);
        const Ring star = starPolygon({50, 50}, 45, n, n / 2, 0.1);
        plot::Sheet sheet = sheetOf(100);
        sheet.clipRoom = std::uint64_t(1) << 24;
        plot::SheetItem f = item(plot::SheetItem::Kind::fill, {star}, 100);
        f.region = regionOf(square, false);
        sheet.items.push_back(f);
        clearCommandLineText();
        const Drawn d = readDwf(dwfOf(sheet));
        const std::wstring said = commandLineText();
        if (n > 1000) {
            EXPECT_NE(said.find(L"Cutting the plot's items to their clips passed 16777216 units of work"), std::wstring::npos);
            EXPECT_TRUE(d.areas.empty());
            continue;
        }
        EXPECT_EQ(said, L"");
        ASSERT_EQ(d.areas.size(), 1u);
        int filled = 0;
        EXPECT_EQ(wrongPoints(d.areas[0], {star, square}, {0, 0, 100, 100}, [&](const Point2d& p) {
                      return oddAmong({star}, p) && oddAmong({square}, p);
                  }, filled), 0);
        EXPECT_GT(filled, 500);
    }
}

// Fills of one ring of nine points crossing itself at its own points (as a hatch's boundary
// may), whose union comes back to its points and turns rings against what they fill, under a
// concave ring and outside it: what the DWF fills is what the fill and the ring share.
TEST(RegionCut, SelfCrossingFillsWhoseUnionTouchesItselfCutAsTheyFill) {
    const Rings fills[] = {{{{3, 2}, {1, 1}, {0, 1}, {3, 4}, {3, 2}, {2, 4}, {3, 1}, {0, 1}, {2, 4}}},
                           {{{1, 1}, {0, 2}, {1, 2}, {2, 4}, {4, 3}, {1, 4}, {2, 0}, {0, 2}, {1, 4}}},
                           {{{4, 2}, {0, 2}, {4, 3}, {2, 0}, {2, 3}, {4, 3}, {4, 1}, {2, 4}, {4, 0}}},
                           {{{2, 0}, {5, 2}, {0, 2}, {0, 6}, {2, 2}, {0, 2}, {4, 4}, {0, 6}, {3, 4}}},
                           // A union ring that comes back to a point of its own on one of its
                           // edges, at the edge's middle.
                           {{{2, 3}, {2, 0}, {3, 0}, {1, 3}, {4, 3}, {0, 0}}}};
    Ring clip = kNotched;
    for (Point2d& p : clip) p = {7 + p.x * 2, 3 + p.y * 2};
    for (const Rings& small : fills)
        for (bool inverted : {false, true}) {
            Ring fill;
            for (const Point2d& p : small[0]) fill.push_back({10 + 14 * p.x, 8 + 14 * p.y});
            SCOPED_TRACE(::testing::Message() << fill[0].x << "," << fill[0].y << (inverted ? ", inverted" : ""));
            plot::Sheet sheet = sheetOf(100);
            plot::SheetItem f = item(plot::SheetItem::Kind::fill, {fill}, 100);
            f.region = regionOf(clip, inverted);
            sheet.items.push_back(f);
            const Drawn d = readDwf(dwfOf(sheet));
            Rings area;
            for (const Rings& a : d.areas) area.insert(area.end(), a.begin(), a.end());
            int filled = 0;
            EXPECT_EQ(wrongPoints(area, {fill, clip}, {0, 0, 100, 100}, [&](const Point2d& p) {
                          return oddAmong({fill}, p) && oddAmong({clip}, p) != inverted;
                      }, filled), 0);
            EXPECT_GT(filled, 20);
        }
}

// A clip ring that comes back to a point twice and passes a hair's breadth beside it a third
// time (1e-5 mm, and 1e-4 mm and 1e-5 mm on a sheet ten times larger, all of it ten times
// larger), over two triangles of a fill, one with a point on that point: the HPGL/2 fills what
// the fill and the ring share, and keeps the faces between the near points apart.
TEST(RegionCut, NearDuplicatePointsOfAClipKeepTheFacesBetweenThem) {
    struct Case {
        double scale, gap;
    } cases[] = {{1, 1e-5}, {10, 1e-4}, {10, 1e-5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << ", gap " << c.gap);
        auto scaled = [&](Ring r) {
            for (Point2d& p : r) p = {p.x * c.scale, p.y * c.scale};
            return r;
        };
        const Ring clip = scaled(
            {{10, 4}, {51, 37}, {385, 204}, {10, 4}, {67, 40}, {10 - c.gap / c.scale, 4}, {332.5, 176}});
        const Rings fill = {scaled({{310, 179}, {385, 129}, {250, 144}}),
                            scaled({{250, 144}, {10, 4}, {160, 154}})};
        plot::Sheet sheet = sheetOf(420 * c.scale);
        sheet.height = 297 * c.scale;
        plot::SheetItem f = item(plot::SheetItem::Kind::fill, fill, 420 * c.scale);
        f.clip = {0, 0, sheet.width, sheet.height};
        f.region = regionOf(clip, false);
        sheet.items.push_back(f);
        const std::vector<Rings> areas = filledAreas(sheet, DeviceKind::hpgl);
        Rings area;
        for (const Rings& a : areas) area.insert(area.end(), a.begin(), a.end());
        int filled = 0;
        EXPECT_EQ(wrongPoints(
                      area, {clip, fill[0], fill[1]}, plot::ClipBox{0, 0, 400 * c.scale, 210 * c.scale},
                      [&](const Point2d& p) { return oddAmong(fill, p) && oddAmong({clip}, p); }, filled),
                  0);
        EXPECT_GT(filled, 60);
    }
}

// A block clipped by a ring placed in a block clipped by the same ring: the ring comes back to a
// point and passes it again a ten-millionth of a millimetre away, with a spike far out between,
// and the item's box ends just below that point, so that the first layer's cut leaves the fill
// points a part of a hair from the ring's. The HPGL/2 fills what the fill and the ring share.
TEST(RegionCut, NestedLayersOfOneRingWithPointsAPartOfAHairApartKeepTheirArea) {
    const Ring ring = {{0x1.17fffffffffeep+8, 0x1.f3fffff94a036p+6},
                       {-20, -25},
                       {0x1.17fffffffffeep+8, 0x1.f3fffff94a036p+6},
                       {0x1.1daa5f5a8b89cp+16, -0x1.5bada27a7a719p+16},
                       {0x1.30b1b3582b7dp+5, 0x1.02c6cd4be3b9p+2},
                       {0x1.17fffffe527fbp+8, 0x1.f3fffffb4d68cp+6},
                       {-13, 8.5},
                       {205, 25}};
    const Ring fill = {{130, 0}, {380, 175}, {0x1.7885ff24b83e4p+5, 0x1.01cdd5164112fp+6}};
    const auto shape = std::make_shared<const plot::ClipShape>(Rings{ring});
    plot::Sheet sheet = sheetOf(420);
    sheet.height = 297;
    auto region = std::make_shared<plot::ClipRegion>();
    for (int k = 0; k < 2; ++k) region->layers.emplace_back(shape, Vector2d(0, 0), false);
    plot::SheetItem f = item(plot::SheetItem::Kind::fill, {fill}, 420);
    f.clip = {0, 0, 420, 0x1.f3fffffb4d68cp+6};
    f.region = region;
    sheet.items.push_back(f);
    Rings area;
    for (const Rings& a : filledAreas(sheet, DeviceKind::hpgl)) area.insert(area.end(), a.begin(), a.end());
    int filled = 0;
    EXPECT_EQ(
        wrongPoints(
            area, {ring, fill}, {0, 0, 400, 125},
            [&](const Point2d& p) { return p.y < f.clip.y1 && oddAmong({fill}, p) && oddAmong({ring}, p); },
            filled),
        0);
    EXPECT_GT(filled, 500);
}

// A solid hatch whose boundary goes round twice, a little apart the second time (so that its union
// passes the points the two rounds share in interleaved order, and turns parts of one ring against
// what they fill), with a second ring over it, under a rectangle in an item's box: what the DWF and
// the HPGL/2 fill is what its even-odd inside, the box and the rectangle share.
TEST(RegionCut, AFillWhoseBoundaryGoesRoundTwiceFillsItsInside) {
    const Rings fill = {{{354.2745610366148, 241.98757512559325},  {103.70495806880768, 366.7564121780832},
                         {155.1391982453987, 91.60752962841332},   {313.46898345474983, 136.65623751577033},
                         {343.71669196067927, 298.46718614688143}, {64.99579307524905, 324.2944809214615},
                         {64.99579307524903, 159.680669329725},    {212.35203446221004, 86.30597961271553},
                         {313.46898345474995, 347.31891273541606}, {155.13919824539872, 392.3676206227732},
                         {44.2395904919907, 270.7165459587984},    {103.70495806880754, 117.2187380731034},
                         {267.6165561608913, 102.03009173253267},  {354.2745610366148, 241.98757512559325},
                         {103.70495806880768, 366.7564121780832},  {155.1391982453987, 91.60752962841332},
                         {313.46898345474983, 136.65623751577033}, {343.71669196067927, 298.46718614688143},
                         {64.99579307524905, 324.2944809214615},   {64.99579307524903, 159.680669329725},
                         {212.35203446221004, 86.30597961271553},  {343.71669196067927, 185.50796410430507},
                         {313.46898345474995, 347.31891273541606}, {155.13919824539872, 392.3676206227732},
                         {44.2395904919907, 270.7165459587984},    {103.70495806880754, 117.2187380731034},
                         {267.6165561608913, 102.03009173253267}},
                        {{16.707269643215668, 133.02894554386864},
                         {180.0, 64.0},
                         {313.4689833547498, 136.65623651577033},
                         {155.1391982453987, 91.60752962841332},
                         {279.43569283850366, 347.00994338047184},
                         {380.0, 189.0},
                         {280.0, 264.0}}};
    const plot::ClipBox box{0, 39, 405, 297};
    const Ring rectangle = {{30, 60}, {380, 60}, {380, 280}, {30, 280}};
    const Ring boxRing = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    plot::Sheet sheet = sheetOf(420);
    sheet.clipRoom = std::uint64_t(1) << 24;
    plot::SheetItem f = item(plot::SheetItem::Kind::fill, fill, 420);
    f.clip = box;
    f.region = regionOf(rectangle, false);
    sheet.items.push_back(f);
    Rings edges = fill;
    edges.push_back(rectangle);
    edges.push_back(boxRing);
    for (DeviceKind kind : {DeviceKind::dwf, DeviceKind::hpgl}) {
        SCOPED_TRACE(int(kind));
        clearCommandLineText();
        Rings area;
        for (const Rings& a : filledAreas(sheet, kind)) area.insert(area.end(), a.begin(), a.end());
        EXPECT_EQ(commandLineText(), L"");
        int filled = 0;
        EXPECT_EQ(wrongPoints(
                      area, edges, {0, 0, 420, 420},
                      [&](const Point2d& p) {
                          return oddAmong(fill, p) && oddAmong({boxRing}, p) && oddAmong({rectangle}, p);
                      },
                      filled),
                  0);
        EXPECT_GT(filled, 1000);
    }
}

// Notes under a block's clip (a rectangle) and under a viewport's (a pentagon), both around the
// notes: 30 lines of 50 characters, Latin and Chinese, and one line of 400, each line a text.
// Within the plot's room (that of a small drawing) the DWF and the HPGL/2 draw every line (each
// text one filled area) and say nothing.
TEST(RegionCut, NotesUnderAClipAreWholeWithinThePlotsRoom) {
    auto repeated = [](const std::wstring& pattern, std::size_t n) {
        std::wstring s;
        while (s.size() < n) s += pattern;
        s.resize(n);
        return s;
    };
    const std::wstring latin = L"Steel grade Q355B; welds 6 mm fillet, all round. ";
    const std::wstring chinese =
        L"钢材采用Q355B级，焊缝高度六毫米，四周围焊。混凝土强度等级C30，保护层厚度二十五毫米。";
    struct Notes {
        const char* name;
        std::wstring line;
        int lines;
        double height, advance; // the width of a character, in heights
    };
    const Notes notes[] = {{"latin", repeated(latin, 50), 30, 3.5, 0.6},
                           {"chinese", repeated(chinese, 50), 30, 3.5, 1.0},
                           {"one line", repeated(latin, 400), 1, 1.0, 0.6}};
    Ring pentagon;
    for (int k = 0; k < 5; ++k) {
        const double a = std::numbers::pi / 2 + 2 * std::numbers::pi * k / 5;
        pentagon.push_back({210 + 200 * std::cos(a), 150 + 200 * std::sin(a)});
    }
    const Ring rectangle = {{2, 2}, {418, 2}, {418, 295}, {2, 295}};
    for (const Notes& n : notes)
        for (const Ring* clip : {&rectangle, static_cast<const Ring*>(&pentagon)}) {
            SCOPED_TRACE(::testing::Message()
                         << n.name << (clip == &pentagon ? ", pentagon" : ", rectangle"));
            auto sheetWithRoom = [&](std::uint64_t room) {
                plot::Sheet sheet;
                sheet.width = 420, sheet.height = 297;
                sheet.clipRoom = room;
                const auto region = regionOf(*clip, false);
                const double x0 = 210 - 0.5 * double(n.line.size()) * n.height * n.advance;
                for (int k = 0; k < n.lines; ++k) {
                    plot::SheetItem t = item(plot::SheetItem::Kind::text, {}, 420);
                    t.clip = {0, 0, 420, 297};
                    t.region = region;
                    const double y = 150 + (0.5 * n.lines - k) * 1.5 * n.height;
                    t.text = plot::SheetText{
                        n.line, Point2d(x0, y), Vector2d(n.height, 0), Vector2d(0, n.height), {}};
                    sheet.items.push_back(t);
                }
                return sheet;
            };
            for (DeviceKind kind : {DeviceKind::dwf, DeviceKind::hpgl}) {
                SCOPED_TRACE(int(kind));
                clearCommandLineText();
                std::string whole;
                ASSERT_EQ(plot::writeSheet(sheetWithRoom(std::uint64_t(1) << 24), kind, whole), Status::ok);
                EXPECT_EQ(commandLineText(), L"");
                EXPECT_EQ((kind == DeviceKind::dwf ? readDwf(whole).areas : readHpglAreas(whole)).size(),
                          std::size_t(n.lines));
            }
        }
}

// A square filled over a ring that runs back and forth along one line 200 times, each of its
// edges along all the others: the crossings and touches of the fill's edges are charged before
// its union is made, so that a room that holds their search and half of what they are charged
// (far more than the union and its cut take) leaves the fill out with the room's line, and the
// line drawn after it too; with room enough both are drawn, the square filled.
TEST(RegionCut, TheTouchesOfAFillsEdgesAreChargedBeforeItsUnion) {
    Ring zigzag;
    for (int k = 0; k < 200; ++k) zigzag.push_back({k % 2 ? 80 - 0.01 * k : 20 + 0.01 * k, 50});
    const Ring square = {{10, 10}, {90, 10}, {90, 90}, {10, 90}};
    const Rings fill = {square, zigzag};
    std::uint64_t found = 0, search = 0;
    ASSERT_TRUE(plot::ClipShape(fill).crossingsOf(0, found, search, ~std::uint64_t(0)));
    ASSERT_GT(found, 10000u);
    for (std::uint64_t room : {search + 4 * found, ~std::uint64_t(0)}) {
        SCOPED_TRACE(room);
        plot::Sheet sheet = sheetOf(100);
        sheet.clipRoom = room;
        plot::SheetItem f = item(plot::SheetItem::Kind::fill, fill, 100);
        plot::SheetItem l = item(plot::SheetItem::Kind::stroke, {{{5, 5}, {95, 95}}}, 100);
        f.region = l.region = regionOf({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false);
        sheet.items = {f, l};
        for (DeviceKind kind : {DeviceKind::dwf, DeviceKind::hpgl}) {
            SCOPED_TRACE(int(kind));
            clearCommandLineText();
            std::string bytes;
            ASSERT_EQ(plot::writeSheet(sheet, kind, bytes), Status::ok);
            const std::vector<Rings> areas =
                kind == DeviceKind::dwf ? readDwf(bytes).areas : readHpglAreas(bytes);
            if (room != ~std::uint64_t(0)) {
                EXPECT_NE(commandLineText().find(L"Cutting the plot's items to their clips passed"),
                          std::wstring::npos);
                EXPECT_TRUE(areas.empty());
                if (kind == DeviceKind::dwf)
                    EXPECT_TRUE(readDwf(bytes).lines.empty());
                else
                    EXPECT_EQ(bytes.find("PU200,200;PD"), std::string::npos);
                continue;
            }
            EXPECT_EQ(commandLineText(), L"");
            ASSERT_EQ(areas.size(), 1u);
            int filled = 0;
            EXPECT_EQ(wrongPoints(
                          areas[0], fill, {0, 0, 100, 100},
                          [&](const Point2d& p) { return oddAmong({square}, p); }, filled),
                      0);
            EXPECT_GT(filled, 1000);
        }
    }
}

// A block's clip of one ring crossing itself millions of times ({3001/1500}) over a fill and a
// line: the search for its crossings and what they make are charged as they are found, so that
// the plot ends within its room with the room's line, the items after it left out.
TEST(RegionCut, AStarCrossingItselfMillionsOfTimesEndsWithinTheRoom) {
    const Ring star = starPolygon({50, 50}, 45, 3001, 1500, 0.1);
    plot::Sheet sheet = sheetOf(100);
    sheet.clipRoom = std::uint64_t(1) << 22;
    const auto region = regionOf(star, false);
    plot::SheetItem f = item(plot::SheetItem::Kind::fill, {{{20, 20}, {80, 20}, {80, 80}, {20, 80}}}, 100);
    plot::SheetItem l = item(plot::SheetItem::Kind::stroke, {{{3.3, 47.1}, {97.1, 52.9}}}, 100);
    f.region = l.region = region;
    sheet.items = {f, l};
    for (DeviceKind kind : {DeviceKind::dwf, DeviceKind::hpgl}) {
        SCOPED_TRACE(int(kind));
        clearCommandLineText();
        std::string bytes;
        ASSERT_EQ(plot::writeSheet(sheet, kind, bytes), Status::ok);
        EXPECT_NE(
            commandLineText().find(L"Cutting the plot's items to their clips passed 4194304 units of work"),
            std::wstring::npos);
        EXPECT_TRUE((kind == DeviceKind::dwf ? readDwf(bytes).areas : readHpglAreas(bytes)).empty());
    }
}
