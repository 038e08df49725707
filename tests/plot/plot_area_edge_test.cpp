// Lines on the edge of the plot area: a closed rectangle plotted by its extents, or by a window
// on its corners, lies on that edge all round, and the text formats (DWF, HPGL/2) draw all four
// of its sides as the PDF does, wherever the rectangle lies and whatever its size.

#include "plot_test_support.h"

#include "cad/plot/render.h"

#include <cstdint>
#include <random>
#include <regex>

using namespace cad;

namespace {

struct Segment {
    Point2d a, b;
};

// The segments a DWF (its polylines) or an HPGL/2 file ("PU x,y;PD x,y,...;", 0.025 mm) strokes,
// in millimetres.
std::vector<Segment> strokedSegments(const std::string& bytes, bool dwf) {
    std::vector<Segment> out;
    if (dwf) {
        const plottest::DwfDrawing d = plottest::readDwf(bytes);
        EXPECT_EQ(d.error, "");
        for (const plottest::DwfItem* item : d.of(false))
            for (std::size_t i = 0; i + 1 < item->rings[0].size(); ++i)
                out.push_back({item->rings[0][i], item->rings[0][i + 1]});
        return out;
    }
    const double unit = 40.0;
    const std::regex path(R"(PU(-?\d+,-?\d+);PD([-\d,]+);)");
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), path), end; it != end; ++it) {
        std::string numbers = (*it)[1].str() + "," + (*it)[2].str();
        for (char& c : numbers)
            if (c == ',') c = ' ';
        std::istringstream in(numbers);
        std::vector<Point2d> points;
        for (double x, y; in >> x >> y;) points.push_back({x / unit, y / unit});
        for (std::size_t i = 0; i + 1 < points.size(); ++i) out.push_back({points[i], points[i + 1]});
    }
    return out;
}

// How much of each side of the strokes' box (left, right, bottom, top) the strokes cover, as a
// share of that side, and the box's width over its height.
struct Sides {
    double cover[4] = {0, 0, 0, 0};
    double aspect = 0;
};
Sides sidesOf(const std::vector<Segment>& segments) {
    Sides s;
    if (segments.empty()) return s;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const Segment& g : segments)
        for (const Point2d& p : {g.a, g.b}) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
    const double near = 0.05; // mm: two units of either file
    for (const Segment& g : segments) {
        if (std::fabs(g.a.x - g.b.x) <= near) {
            const double along = std::fabs(g.a.y - g.b.y) / std::max(y1 - y0, near);
            if (std::fabs(g.a.x - x0) <= near) s.cover[0] += along;
            if (std::fabs(g.a.x - x1) <= near) s.cover[1] += along;
        }
        if (std::fabs(g.a.y - g.b.y) <= near) {
            const double along = std::fabs(g.a.x - g.b.x) / std::max(x1 - x0, near);
            if (std::fabs(g.a.y - y0) <= near) s.cover[2] += along;
            if (std::fabs(g.a.y - y1) <= near) s.cover[3] += along;
        }
    }
    s.aspect = y1 > y0 ? (x1 - x0) / (y1 - y0) : 0;
    return s;
}

// A segment within a hair (a ten-millionth of the box's size) of a side of the box lies on it
// and is kept whole, whichever side of it a rounding put its ends; one further out is dropped,
// and one crossing a side is cut where it crosses it.
TEST(ClipPolyline, SegmentsOnTheBoxsEdgeAreKeptWholeAndThoseOutsideAreCut) {
    using Path = std::vector<Point2d>;
    const plot::ClipBox box{0, 0, 100, 50};
    const double r = 1e-12; // a rounding
    struct Case {
        const char* what;
        Path path;
        std::vector<Path> pieces;
    } cases[] = {
        {"left side, a rounding outside", {{-r, 0}, {-r, 50}}, {{{-r, 0}, {-r, 50}}}},
        {"right side, a rounding outside", {{100 + r, 50}, {100 + r, 0}}, {{{100 + r, 50}, {100 + r, 0}}}},
        {"bottom side, a rounding outside", {{100, -r}, {0, -r}}, {{{100, -r}, {0, -r}}}},
        {"top side, a rounding outside", {{0, 50 + r}, {100, 50 + r}}, {{{0, 50 + r}, {100, 50 + r}}}},
        {"left side, its ends rounded apart", {{r, 0}, {-r, 50}}, {{{r, 0}, {-r, 50}}}},
        {"the box's outline, a rounding outside",
         {{-r, -r}, {100 + r, -r}, {100 + r, 50 + r}, {-r, 50 + r}, {-r, -r}},
         {{{-r, -r}, {100 + r, -r}, {100 + r, 50 + r}, {-r, 50 + r}, {-r, -r}}}},
        {"beside the left side", {{-1e-3, 0}, {-1e-3, 50}}, {}},
        {"beside the right side", {{100 + 1e-3, 0}, {100 + 1e-3, 50}}, {}},
        {"below the bottom side", {{0, -1e-3}, {100, -1e-3}}, {}},
        {"above the top side", {{0, 50 + 1e-3}, {100, 50 + 1e-3}}, {}},
        {"crossing the left side", {{-50, 25}, {50, 25}}, {{{0, 25}, {50, 25}}}},
        {"crossing the top side steeply", {{10, 0}, {8, 100}}, {{{10, 0}, {9, 50}}}},
        {"out and back in",
         {{50, 25}, {150, 25}, {50, 40}},
         {{{50, 25}, {100, 25}}, {{100, 32.5}, {50, 40}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Path> pieces = plot::clipPolyline(c.path, box);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            ASSERT_EQ(pieces[i].size(), c.pieces[i].size()) << "piece " << i;
            for (std::size_t j = 0; j < pieces[i].size(); ++j)
                EXPECT_LE(pieces[i][j].distanceTo(c.pieces[i][j]), 1e-9) << "piece " << i << ", point " << j;
        }
    }
}

class PlotAreaEdge : public plottest::PlotTest {
protected:
    // A closed rectangle of model space in place of the one before.
    void rectangle(double x0, double y0, double x1, double y1) {
        if (!rect_.isNull()) runAsCommand([&] { ObjectPtr<Entity>(rect_, OpenMode::forWrite)->erase(); });
        runAsCommand([&] { rect_ = testsupport::appendRect(db_, x0, y0, x1, y1); });
    }
    // Model space plotted to the device's A1 paper, fitted and centred, by its extents or by the
    // window: the file's bytes.
    std::string plotTo(const plottest::FileDevice& d, const std::wstring& file, bool extents, double x0,
                       double y0, double x1, double y1) {
        if (!prepareOnA1(d.pc3, d.device, d.pmp, d.pmpName, x0, y0, x1, y1)) return {};
        if (extents)
            withLayout([](Layout* layout) {
                ASSERT_EQ(plotSettingsValidator().setPlotType(layout, PlotType::extents), Status::ok);
            });
        EXPECT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        plot(plottest::modelToFile(file, d.askWrite));
        EXPECT_TRUE(os::exists(file)) << os::toUtf8(commandLineText());
        return slurp(file);
    }
    ObjectId rect_;
};

// Rectangles at random places and of random sizes (a fixed seed), with the two of the report
// that lost sides and four small ones far from the origin, plotted by extents (24) and by a
// window on their corners (12) to DWF and to HPGL/2: every side of each is stroked whole.
TEST_F(PlotAreaEdge, ARectangleOnThePlotAreasEdgeKeepsAllFourSides) {
    std::mt19937 rng(20261217);
    auto uniform = [&](double lo, double hi) { return lo + (hi - lo) * (double(rng()) / 4294967296.0); };
    auto hundredths = [](double v) { return std::round(v * 100) / 100; };
    struct Rect {
        double x0, y0, x1, y1;
    };
    // A rectangle about a random place, of a random size over five orders of magnitude.
    auto randomRect = [&] {
        const double x = uniform(-1e5, 1e5), y = uniform(-1e5, 1e5), w = std::pow(10.0, uniform(-1, 4));
        const double h = w * uniform(0.3, 3);
        return Rect{hundredths(x), hundredths(y), hundredths(x + w), hundredths(y + h)};
    };
    // Small rectangles far from the origin: mapped to paper, their sides land a rounding of
    // their coordinates (times the scale) from the plot area's edge.
    const std::vector<Rect> far{{123456789.12, -98765432.1, 123456796.62, -98765427.9},
                                {-987654321.5, 456789012.25, -987654319.25, 456789013.75},
                                {31415926.53, 27182818.28, 31415946.53, 27182830.28},
                                {-271828182.8, -314159265.3, -271828181.3, -314159262.3}};
    std::vector<Rect> byExtents{{-741.32, -504.77, -593.58, -326.63}, {750.956, -372.505, 974.776, -241.465}};
    byExtents.insert(byExtents.end(), far.begin(), far.end());
    while (byExtents.size() < 24) byExtents.push_back(randomRect());
    std::vector<Rect> byWindow = far;
    while (byWindow.size() < 12) byWindow.push_back(randomRect());

    const std::pair<const plottest::FileDevice*, const wchar_t*> formats[] = {
        {&plottest::kDwfDevice, L"dwf"}, {&plottest::kPltDevice, L"plt"}};
    for (const auto& [device, extension] : formats) {
        const bool dwf = device == &plottest::kDwfDevice;
        for (const bool extents : {true, false}) {
            const std::vector<Rect>& rects = extents ? byExtents : byWindow;
            int whole = 0;
            for (std::size_t i = 0; i < rects.size(); ++i) {
                const Rect& r = rects[i];
                SCOPED_TRACE(testing::Message()
                             << (dwf ? "DWF" : "PLT") << (extents ? " by extents " : " by window ") << i
                             << ": " << r.x0 << "," << r.y0 << " " << r.x1 << "," << r.y1);
                rectangle(r.x0, r.y0, r.x1, r.y1);
                const std::string bytes = plotTo(*device, L"C:\\Out\\edge." + std::wstring(extension),
                                                 extents, r.x0, r.y0, r.x1, r.y1);
                const Sides s = sidesOf(strokedSegments(bytes, dwf));
                bool all = true;
                for (int side = 0; side < 4; ++side) {
                    EXPECT_NEAR(s.cover[side], 1.0, 0.01) << "side " << side;
                    all = all && std::fabs(s.cover[side] - 1.0) <= 0.01;
                }
                EXPECT_NEAR(s.aspect, (r.x1 - r.x0) / (r.y1 - r.y0), 0.01 * (r.x1 - r.x0) / (r.y1 - r.y0));
                whole += all;
            }
            std::printf("[ sides ] %s by %s: %d of %zu rectangles keep all four sides\n", dwf ? "DWF" : "PLT",
                        extents ? "extents" : "window", whole, rects.size());
        }
    }
}

} // namespace
