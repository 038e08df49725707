// Dashed and dotted lines on the plotted sheet: their pieces near the view keep the dashes of the
// whole line, a dash longer than its piece draws it plain, dots show in every format, and what
// the files hold reads back alike in the outside readers.

#include "plot_test_support.h"

#include "cad/plot/render.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

using namespace cad;

namespace {

using Path = std::vector<Point2d>;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The drawn pieces of a path under a dash array, cut to a box, as their end points.
std::vector<std::pair<Point2d, Point2d>> inBox(const std::vector<Path>& drawn, const plot::ClipBox& box) {
    std::vector<std::pair<Point2d, Point2d>> out;
    for (const Path& d : drawn)
        for (const Path& piece : plot::clipPolyline(d, box)) out.push_back({piece.front(), piece.back()});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first.x, a.first.y) < std::tie(b.first.x, b.first.y);
    });
    return out;
}

// A path far longer than the box, cut to it before its dashes are laid: the dashes in the box are
// those of the whole path (dots too, and an array of odd length), nothing is laid outside the box,
// and a path within the box to keep stays whole with its offset.
TEST(DashesNear, PiecesOfAPathKeepTheDashesOfTheWhole) {
    const plot::ClipBox box{0, 0, 100, 10}, keep{-100, -100, 200, 110};
    struct Case {
        const char* what;
        Path path;
        std::vector<double> dashes;
        double offset;
    };
    const Case cases[] = {
        {"a line from far away", {{-99999.3, 5}, {99999.1, 5}}, {3, 2}, 1.3},
        {"a polyline leaving and coming back", {{-500, 5}, {50, 5}, {50, 500}, {60, 500}, {60, 3}, {500, 3}},
         {4, 1, 0, 1}, 0},
        {"a slanted line of dots", {{-3000, -206}, {3000, 214}}, {0, 0.7}, 0.2},
        {"an odd array", {{-7000.5, 1}, {7000, 9}}, {2.5}, 0.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto whole = inBox(plot::dashPath(c.path, c.dashes, c.offset), box);
        std::vector<Path> drawn;
        for (const plot::DashedStretch& s : plot::dashesNear({c.path}, c.dashes, c.offset, box, keep)) {
            EXPECT_FALSE(s.whole);
            for (const Path& p : s.paths) {
                for (const Point2d& q : p) {
                    EXPECT_TRUE(q.x >= box.x0 - 1e-9 && q.x <= box.x1 + 1e-9 && q.y >= box.y0 - 1e-9 &&
                                q.y <= box.y1 + 1e-9)
                        << q.x << "," << q.y;
                }
                auto laid = s.dashed ? plot::dashPath(p, c.dashes, s.offset) : std::vector<Path>{p};
                drawn.insert(drawn.end(), laid.begin(), laid.end());
            }
        }
        const auto cut = inBox(drawn, box);
        ASSERT_GT(whole.size(), 5u);
        ASSERT_EQ(cut.size(), whole.size());
        for (std::size_t i = 0; i < cut.size(); ++i) {
            EXPECT_NEAR(cut[i].first.x, whole[i].first.x, 1e-6) << i;
            EXPECT_NEAR(cut[i].first.y, whole[i].first.y, 1e-6) << i;
            EXPECT_NEAR(cut[i].second.x, whole[i].second.x, 1e-6) << i;
            EXPECT_NEAR(cut[i].second.y, whole[i].second.y, 1e-6) << i;
        }
    }
    // Within the box to keep: the path as it is.
    const Path near{{-50, 5}, {150, 5}};
    const auto kept = plot::dashesNear({near}, {3, 2}, 1.3, box, keep);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].whole && kept[0].dashed);
    EXPECT_EQ(kept[0].offset, 1.3);
    ASSERT_EQ(kept[0].paths.size(), 1u);
    EXPECT_EQ(kept[0].paths[0].size(), 2u);
}

// An element of the array longer than the piece: the piece is laid out here, a dash drawing it
// plain and a gap nothing, so that no length a writer is given exceeds the piece.
TEST(DashesNear, ADashLongerThanItsPieceDrawsItPlain) {
    const plot::ClipBox box{0, 0, 100, 10};
    const Path across{{-1e7, 5}, {1e7, 5}}, fromWithin{{60, 5}, {1e7, 5}};
    struct Case {
        const Path* line;
        std::vector<double> dashes;
        double offset;
        double drawn; // length drawn in the box
    };
    const Case cases[] = {
        {&across, {1e18, 5}, 0, 100},
        {&across, {1e60, 5}, 0, 100},
        {&across, {5, 1e18}, 0, 0},
        {&fromWithin, {5, 1e60, 0, 3}, 0, 5},
        {&fromWithin, {1e6, 5, 0, 5}, 1e6 - 20, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dashes[0]);
        double drawn = 0.0;
        for (const plot::DashedStretch& s : plot::dashesNear({*c.line}, c.dashes, c.offset, box, box)) {
            EXPECT_FALSE(s.dashed);
            for (const Path& p : s.paths)
                for (std::size_t i = 0; i + 1 < p.size(); ++i) drawn += p[i].distanceTo(p[i + 1]);
        }
        EXPECT_NEAR(drawn, c.drawn, 1e-6);
    }
    // A short path under one dash keeps its points.
    const Path arc{{10, 1}, {12, 3}, {14, 4}, {16, 4.5}};
    const auto plain = plot::dashesNear({arc}, {12.7, 6.35}, 0, box, box);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_FALSE(plain[0].dashed);
    EXPECT_TRUE(plain[0].whole);
    EXPECT_EQ(plain[0].paths, std::vector<Path>{arc});
}

using Device = plottest::FileDevice;
const Device &kPdf = plottest::kPdfDevice, &kEps = plottest::kEpsDevice, &kPng = plottest::kPngDevice,
             &kDwf = plottest::kDwfDevice, &kPlt = plottest::kPltDevice;

class DashPlot : public plottest::PlotTest {
protected:
    // A linetype of the drawing.
    ObjectId linetype(const std::wstring& name, const std::vector<double>& dashes) {
        ObjectId id;
        runAsCommand([&] { id = plottest::addLinetype(db_, name, dashes); });
        return id;
    }
    void dashedLine(Point3d a, Point3d b, ObjectId lt, int color, int weight = 50) {
        auto* l = new Line(a, b);
        l->setLinetype(lt);
        l->setColorIndex(color);
        l->setLineWeight(weight);
        add(l);
    }
    // Model space's window plotted with lineweights to a file on the device's A1 paper: its
    // Linux path.
    std::string plotTo(const Device& d, const std::wstring& file, double x0, double y0, double x1, double y1) {
        if (!prepareOnA1(d.pc3, d.device, d.pmp, d.pmpName, x0, y0, x1, y1)) return {};
        EXPECT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        std::vector<std::wstring> answers = plottest::modelToFile(file, d.askWrite);
        answers[15] = L"Y";
        plot(answers);
        EXPECT_TRUE(os::exists(file)) << os::toUtf8(commandLineText());
        return linuxPath(file);
    }
};

// The runs of reddish ink along the row that holds the most, in pixels.
std::vector<int> redRuns(const plottest::Picture& pic) {
    int row = -1, most = 0;
    for (int y = 0; y < pic.height(); ++y) {
        int n = 0;
        for (int x = 0; x < pic.width(); ++x) n += plottest::reddish(pic.pixel(x, y));
        if (n > most) most = n, row = y;
    }
    std::vector<int> runs;
    int run = 0;
    for (int x = 0; row >= 0 && x <= pic.width(); ++x) {
        if (x < pic.width() && plottest::reddish(pic.pixel(x, row))) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

// A 0.5 mm dash-dot line shows its dashes and its dots in every format: in pictures of the PDF
// and the EPS as their readers draw them, in the PNG, and as segments of no length in DWF and
// HPGL/2 (whose pen draws round ends, so that such a segment is a dot).
TEST_F(DashPlot, DotsOfADashDotLineShowInEveryFormat) {
    // 400 units at scale 2 on A1: 15 rounds of a 25.4 dash, 6.35 gap, dot, 6.35 gap.
    dashedLine({10, 150, 0}, {410, 150, 0}, linetype(L"DASHDOT", {12.7, -6.35, 0, -6.35}), 1);
    const double x0 = 0, y0 = 0, x1 = 420, y1 = 297;
    // Runs of pixels at pixelsPerUnit: dashes of 12.7 units, dots of the line's width; rounds of
    // the pattern seen.
    auto expectDashesAndDots = [](const std::vector<int>& runs, double pixelsPerUnit, int rounds) {
        int dashes = 0, dots = 0;
        for (int r : runs) {
            dashes += r > 10 * pixelsPerUnit;
            dots += r < 1.5 * pixelsPerUnit;
        }
        EXPECT_GE(dashes, rounds);
        EXPECT_GE(dots, rounds - 1);
        EXPECT_LE(dots, rounds + 1);
    };
    {
        SCOPED_TRACE("PDF");
        const std::string pdf = plotTo(kPdf, L"C:\\Out\\dd.pdf", x0, y0, x1, y1);
        int status = -1;
        runCommand("pdftoppm -r 100 -png -singlefile '" + pdf + "' '" + pdf + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        plottest::Picture pic(pdf + ".png");
        ASSERT_TRUE(pic.ok());
        expectDashesAndDots(redRuns(pic), 2 * 100 / 25.4, 15);
    }
    {
        SCOPED_TRACE("EPS");
        const std::string eps = plotTo(kEps, L"C:\\Out\\dd.eps", x0, y0, x1, y1);
        int status = -1;
        std::string said = runCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m -r100 -sOutputFile='" +
                                          eps + ".png' '" + eps + "' 2>&1",
                                      &status);
        ASSERT_EQ(status, 0) << said;
        plottest::Picture pic(eps + ".png");
        ASSERT_TRUE(pic.ok());
        expectDashesAndDots(redRuns(pic), 2 * 100 / 25.4, 15);
    }
    {
        // A picture's sheet is the window at a millimetre a unit: a quarter of the line four
        // times as large (4 rounds), for its lines of a few pixels.
        SCOPED_TRACE("PNG");
        plottest::Picture pic(plotTo(kPng, L"C:\\Out\\dd.png", 10, 113, 115, 187.25));
        ASSERT_TRUE(pic.ok());
        expectDashesAndDots(redRuns(pic), pic.width() / 105.0, 4);
    }
    // The segment formats: pieces of the red line, those of no length its dots.
    struct Format {
        const Device* device;
        const wchar_t* file;
        std::regex piece;
    };
    const Format formats[] = {
        {&kDwf, L"C:\\Out\\dd.dwf", std::regex("$^")}, // read by its records
        {&kPlt, L"C:\\Out\\dd.plt", std::regex(R"(PU(-?\d+),(-?\d+);PD(-?\d+),(-?\d+);)")},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.device->pc3);
        plotTo(*f.device, f.file, x0, y0, x1, y1);
        const std::string bytes = slurp(f.file);
        int dashes = 0, dots = 0;
        if (f.device == &kDwf) {
            const plottest::DwfDrawing d = plottest::readDwf(bytes);
            EXPECT_EQ(d.error, "");
            for (const plottest::DwfItem* item : d.of(false))
                if (item->rings[0].size() == 2) {
                    const double length = item->rings[0][0].distanceTo(item->rings[0][1]);
                    dashes += length > 0;
                    dots += length == 0;
                }
        }
        for (std::sregex_iterator it(bytes.begin(), bytes.end(), f.piece), end; it != end; ++it) {
            const auto& m = *it;
            const double length = std::hypot(std::stod(m[3]) - std::stod(m[1]), std::stod(m[4]) - std::stod(m[2]));
            dashes += length > 0;
            dots += length == 0;
        }
        EXPECT_GE(dashes, 15);
        EXPECT_GE(dots, 14);
        EXPECT_LE(dots, 16);
    }
    EXPECT_NE(slurp(L"C:\\Out\\dd.plt").find("LA1,4,2,4;"), std::string::npos);
}

// A pixel of a line of red (0), green (1) or blue (2) on white, however thin the line.
template <int channel> bool inked(unsigned p) {
    const int c[3] = {plottest::red(p), plottest::green(p), plottest::blue(p)};
    return c[channel] > c[(channel + 1) % 3] + 60 && c[channel] > c[(channel + 2) % 3] + 60;
}

// Lines that reach kilometres of paper beyond the sheet and dashes of 1e18 and 1e60 mm make PDFs
// that every reader takes and draws alike: qpdf finds nothing wrong, no number in the page has more
// than ten digits, and poppler, mupdf and ghostscript draw the lines where they lie.
TEST_F(DashPlot, FarLinesAndHugeDashesMakePdfsEveryReaderDrawsAlike) {
    // A window of 420 x 297 on A1: 2 mm of paper a unit. A line at 30 degrees through (210, 100)
    // reaching 9 km of paper on either side, and two lines from within the sheet to 2 km of paper
    // away, one under a dash of 1e18 and one whose 5-unit dash is followed by a gap of 1e60.
    const double slope = std::tan(30.0 * kPi / 180);
    const double reach = 4.5e6; // units: 9 km of paper
    auto* far = new Line(Point3d(210 - reach, 100 - reach * slope, 0), Point3d(210 + reach, 100 + reach * slope, 0));
    far->setColorIndex(1);
    far->setLineWeight(100);
    add(far);
    dashedLine({100, 200, 0}, {1e6, 200, 0}, linetype(L"D18", {1e18, -1e18}), 3, 100);
    dashedLine({100, 250, 0}, {1e6, 250, 0}, linetype(L"D60", {5, -1e60}), 5, 100);
    const std::string pdf = plotTo(kPdf, L"C:\\Out\\far.pdf", 0, 0, 420, 297);
    int status = -1;
    std::string check = runCommand("qpdf --check '" + pdf + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    runCommand("qpdf --qdf --object-streams=disable '" + pdf + "' '" + pdf + ".qdf' 2>&1", &status);
    ASSERT_EQ(status, 0);
    const std::string plain = readFile(pdf + ".qdf");
    // The page's content streams (qpdf marks each), not fonts'.
    int contents = 0;
    for (std::size_t at = 0; (at = plain.find("%% Contents for page", at)) != std::string::npos; ++contents) {
        at = plain.find("stream\n", at);
        const std::size_t end = plain.find("endstream", at);
        ASSERT_NE(end, std::string::npos);
        const std::string body = plain.substr(at, end - at);
        std::smatch longNumber;
        EXPECT_FALSE(std::regex_search(body, longNumber, std::regex(R"(\d{11})"))) << longNumber.str();
        at = end;
    }
    EXPECT_GT(contents, 0);
    // 50 dpi: 1.97 pixels a mm of paper, 3.94 a unit.
    const std::string readers[] = {
        "pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + pdf + ".poppler'",
        "mutool draw -q -r 50 -o '" + pdf + ".mupdf.png' '" + pdf + "' 1",
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r50 -sOutputFile='" + pdf + ".gs.png' '" + pdf + "'",
    };
    const char* names[] = {"poppler", "mupdf", "gs"};
    for (std::size_t i = 0; i < std::size(readers); ++i) {
        SCOPED_TRACE(names[i]);
        std::string said = runCommand(readers[i] + " 2>&1", &status);
        ASSERT_EQ(status, 0) << said;
        plottest::Picture pic(pdf + "." + names[i] + ".png");
        ASSERT_TRUE(pic.ok());
        const double k = pic.width() / 420.0; // pixels a unit
        auto near = [&](double ux, double uy, bool (*test)(unsigned)) {
            const int px = int(std::lround(ux * k)), py = int(std::lround((297 - uy) * k));
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    if (test(pic.pixel(std::clamp(px + dx, 0, pic.width() - 1), std::clamp(py + dy, 0, pic.height() - 1))))
                        return true;
            return false;
        };
        // The slanted line along its true angle, and nowhere off it.
        for (double x : {40.0, 120.0, 300.0, 400.0}) {
            EXPECT_TRUE(near(x, 100 + (x - 210) * slope, inked<0>)) << x;
            EXPECT_FALSE(near(x, 100 + (x - 210) * slope + 20, inked<0>)) << x;
        }
        // The line under one long dash drawn from its start across the sheet; the line of a
        // short dash and a long gap shows its dash alone.
        for (double x : {110.0, 210.0, 415.0}) EXPECT_TRUE(near(x, 200, inked<1>)) << x;
        EXPECT_FALSE(near(90, 200, inked<1>));
        EXPECT_TRUE(near(102.5, 250, inked<2>));
        for (double x : {90.0, 115.0, 300.0}) EXPECT_FALSE(near(x, 250, inked<2>)) << x;
    }
}

// A dotted line 6,000 km long through a window of 100 units plots its dots, where the whole line
// has them: the dash array's round begins at the line's start.
TEST_F(DashPlot, ADottedLineFarLongerThanTheWindowPlotsItsDotsInPlace) {
    const double start = -3e6 + 0.03;
    dashedLine({start, 50, 0}, {3e6, 50, 0}, linetype(L"DOTS", {0, -0.05}), 1, 25);
    const std::string pdf = plotTo(kPdf, L"C:\\Out\\dots.pdf", 0, 0, 100, 100);
    int status = -1;
    runCommand("qpdf --qdf --object-streams=disable '" + pdf + "' '" + pdf + ".qdf' 2>&1", &status);
    ASSERT_EQ(status, 0);
    const std::string plain = readFile(pdf + ".qdf");
    // "[ a b ] phase d" and the path's first point, "x y m".
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        plain, m, std::regex(R"(\[\s*([0-9.]+)\s+([0-9.]+)\s*\]\s+([0-9.]+)\s+d\s[^m]*?(-?[0-9.]+)\s+(-?[0-9.]+)\s+m)")))
        << plain.substr(0, 2000);
    const double period = std::stod(m[1]) + std::stod(m[2]), phase = std::stod(m[3]), x = std::stod(m[4]);
    // The window of 100 fits A1's height: 5.94 mm of paper a unit, the window centred across.
    const double ptPerUnit = 594.0 / 100 * 72 / 25.4, left = (841.0 - 594.0) / 2 * 72 / 25.4;
    EXPECT_NEAR(period, 0.05 * ptPerUnit, 1e-3);
    // Where the path's first dot lies, in units from the line's start: a whole number of rounds.
    const double firstDot = (x - left) / ptPerUnit + std::fmod(period - phase, period) / ptPerUnit;
    const double rounds = (firstDot - start) / 0.05;
    EXPECT_NEAR(rounds, std::round(rounds), 0.02) << firstDot;
    // The path begins near the window.
    EXPECT_GT(x, left - 10);
}

} // namespace
