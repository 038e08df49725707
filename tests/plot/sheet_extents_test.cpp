// Drawings plotted by their extents: the sheet holds what the drawing draws, whatever turns the
// blocks it is drawn through and however large the parameters of its curves; a drawing with
// nothing drawable plots nothing and says so.

#include "plot_test_support.h"

#include "cad/plot_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

using namespace cad;

namespace {

// The groups of a drawing file, one code and one value a pair.
std::string groups(std::initializer_list<std::pair<int, std::string>> pairs) {
    std::string out;
    for (const auto& [code, value] : pairs) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// A drawing file of blocks and model-space entities, every entity red.
std::string drawing(const std::string& blocks, const std::string& entities) {
    return groups({{0, "SECTION"}, {2, "BLOCKS"}}) + blocks +
           groups({{0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}}) + entities +
           groups({{0, "ENDSEC"}, {0, "EOF"}});
}

std::string block(const std::string& name, const std::string& entities) {
    return groups({{0, "BLOCK"},
                   {8, "0"},
                   {2, name},
                   {70, name[0] == '*' ? "1" : "0"},
                   {10, "0"},
                   {20, "0"},
                   {30, "0"},
                   {3, name}}) +
           entities + groups({{0, "ENDBLK"}, {8, "0"}});
}

std::string line(double x1, double y1, double x2, double y2) {
    return groups({{0, "LINE"},
                   {8, "0"},
                   {62, "1"},
                   {10, number(x1)},
                   {20, number(y1)},
                   {30, "0"},
                   {11, number(x2)},
                   {21, number(y2)},
                   {31, "0"}});
}

// A linear dimension from (0, 0) to (100, 0) drawn 25 above: its extension lines, its
// dimension line and an arrowhead at its far end, in its anonymous block; the dimension in
// block "B", whose reference turns it by 30 degrees.
std::string turnedDimension() {
    std::string picture = line(0, 0, 0, 30) + line(100, 0, 100, 30) + line(0, 25, 100, 25) +
                          groups({{0, "SOLID"},
                                  {8, "0"},
                                  {62, "1"},
                                  {10, "100"},
                                  {20, "25"},
                                  {11, "90"},
                                  {21, "28"},
                                  {12, "90"},
                                  {22, "22"},
                                  {13, "90"},
                                  {23, "22"}});
    std::string dimension = groups({{0, "DIMENSION"},
                                    {8, "0"},
                                    {62, "1"},
                                    {2, "*D1"},
                                    {10, "100"},
                                    {20, "25"},
                                    {11, "50"},
                                    {21, "25"},
                                    {70, "32"},
                                    {13, "0"},
                                    {23, "0"},
                                    {14, "100"},
                                    {24, "0"}});
    return drawing(block("*D1", picture) + block("B", dimension),
                   groups({{0, "INSERT"}, {8, "0"}, {2, "B"}, {10, "0"}, {20, "0"}, {50, "30"}}));
}

// A closed ellipse of half-axes 100 and 50 whose parameters start at a large value.
std::string ellipseFrom(double start) {
    return drawing("", groups({{0, "ELLIPSE"},
                               {8, "0"},
                               {62, "1"},
                               {10, "0"},
                               {20, "0"},
                               {30, "0"},
                               {11, "100"},
                               {21, "0"},
                               {31, "0"},
                               {40, "0.5"},
                               {41, number(start)},
                               {42, number(start + 2 * std::numbers::pi)}}));
}

std::string circle(double x, double y, const std::string& radius) {
    return groups(
        {{0, "CIRCLE"}, {8, "0"}, {62, "1"}, {10, number(x)}, {20, number(y)}, {30, "0"}, {40, radius}});
}

// A red multiline text 10 high at the origin.
std::string mtext(const std::string& contents) {
    return groups({{0, "MTEXT"}, {8, "0"}, {62, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {40, "10"}, {1, contents}});
}

class PlotExtents : public plottest::PlotTest {};

TEST_F(PlotExtents, TheSheetHoldsWhatTheDrawingDraws) {
    installDevice("png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp");
    ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    // The dimension turned: its box from (0, 0), (86.6, 50), (-15, 26) and (71.6, 76).
    const double c = std::cos(std::numbers::pi / 6), s = std::sin(std::numbers::pi / 6);
    const double turnedAspect = (100 * c + 30 * s) / (100 * s + 30 * c);
    struct Case {
        const char* name;
        std::string dxf;
        double aspect;       // width by height of the ink; 0: nothing is plotted
        const wchar_t* note; // said once on opening, or nullptr
    };
    const Case cases[] = {
        {"dimension in a block turned 30 degrees", turnedDimension(), turnedAspect, nullptr},
        {"closed ellipse from 3e6", ellipseFrom(3e6), 2.0, nullptr},
        {"closed ellipse from -1e12", ellipseFrom(-1e12), 2.0, nullptr},
        {"circles of radius 0 and -1", drawing("", circle(0, 0, "0") + circle(50, 50, "-1")), 0,
         L"2 circles of radius 0 or less are kept as read and not drawn."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        clearCommandLineText();
        ASSERT_EQ(os::writeFile(L"C:\\In\\case.dxf", k.dxf), os::Status::ok);
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(L"C:\\In\\case.dxf", doc_, &message), Status::ok)
            << os::toUtf8(message);
        db_ = doc_->database();
        withLayout([&](Layout* layout) {
            PlotSettingsValidator& v = plotSettingsValidator();
            ASSERT_EQ(v.setPlotCfgName(layout, L"K_PNG.pc3"), Status::ok);
            ASSERT_EQ(v.setCanonicalMediaName(layout, L"P_(847.00_x_600.00_MM)"), Status::ok);
            ASSERT_EQ(v.setPlotType(layout, PlotType::extents), Status::ok);
            ASSERT_EQ(v.setPlotCentered(layout, true), Status::ok);
            ASSERT_EQ(v.setUseStandardScale(layout, true), Status::ok);
            ASSERT_EQ(v.setStdScaleType(layout, StdScaleType::scaleToFit), Status::ok);
            ASSERT_EQ(v.setPlotRotation(layout, PlotRotation::deg0), Status::ok);
        });
        // "-plot" by its extents ("E" asks for no window) to a file.
        const std::wstring png = L"C:\\Out\\case.png";
        os::deleteFile(png);
        plot({L"-plot", L"y", L"", L"", L"", L"M", L"", L"N", L"E", L"F", L"C", L"Y", L"", L"", L"A", png,
              L"N", L"Y"});
        const std::wstring said = commandLineText();
        if (k.note) {
            std::size_t first = said.find(k.note);
            EXPECT_NE(first, std::wstring::npos) << os::toUtf8(said);
            EXPECT_EQ(said.find(k.note, first + 1), std::wstring::npos) << os::toUtf8(said);
        }
        if (k.aspect == 0) {
            EXPECT_FALSE(os::exists(png));
            EXPECT_TRUE(saw(L"The plot area is empty. Nothing was plotted.")) << os::toUtf8(said);
            EXPECT_FALSE(saw(L"plotted \"")) << os::toUtf8(said);
        } else {
            ASSERT_TRUE(os::exists(png)) << os::toUtf8(said);
            plottest::Picture pic(linuxPath(png));
            ASSERT_TRUE(pic.ok());
            // The box of the red ink: centred on the sheet, filling it across or up, and of the
            // drawing's shape; a part of it cut off the sheet moves it off the centre.
            int x0 = pic.width(), y0 = pic.height(), x1 = -1, y1 = -1;
            for (int y = 0; y < pic.height(); ++y)
                for (int x = 0; x < pic.width(); ++x)
                    if (plottest::reddish(pic.pixel(x, y))) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x);
                        y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
            ASSERT_GE(x1, 0) << "nothing drawn";
            EXPECT_NEAR(x0, pic.width() - 1 - x1, 3);
            EXPECT_NEAR(y0, pic.height() - 1 - y1, 3);
            EXPECT_TRUE(x1 - x0 > pic.width() * 0.9 || y1 - y0 > pic.height() * 0.9)
                << x0 << "," << y0 << " " << x1 << "," << y1;
            EXPECT_NEAR(double(x1 - x0) / (y1 - y0), k.aspect, 0.03 * k.aspect);
        }
        ASSERT_EQ(docManager().closeDocument(doc_), Status::ok);
    }
}

// What a slanted or stacked multiline text draws lies within its extents, at the top level and in
// a block: plotted through a window three times its extents, its red ink stays within the blue
// rectangle drawn on them.
TEST_F(PlotExtents, ATextsExtentsHoldItsSlantAndItsStacks) {
    installDevice("png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp");
    ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    const std::string insert = groups({{0, "INSERT"}, {8, "0"}, {2, "T"}, {10, "0"}, {20, "0"}, {30, "0"}});
    struct Case {
        const char* name;
        std::string dxf;
    };
    const Case cases[] = {
        {"bold italic", drawing("", mtext("{\\fArial|b1|i1;IIII}"))},
        {"italic in a block", drawing(::block("T", mtext("{\\fArial|i1;IIII}")), insert)},
        {"stacks", drawing("", mtext("AB\\S1/2;\\S3#4;\\S5^6;"))},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_EQ(os::writeFile(L"C:\\In\\case.dxf", k.dxf), os::Status::ok);
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(L"C:\\In\\case.dxf", doc_, &message), Status::ok)
            << os::toUtf8(message);
        db_ = doc_->database();
        Extents3d box;
        {
            ObjectPtr<BlockTableRecord> space(db_->modelSpaceId(), OpenMode::forRead);
            ASSERT_TRUE(space);
            for (ObjectId id : space->allEntityIds()) {
                ObjectPtr<Entity> e(id, OpenMode::forRead);
                Extents3d x;
                ASSERT_EQ(e->getGeomExtents(x), Status::ok);
                box.addExt(x);
            }
        }
        const Point3d lo = box.minPoint(), hi = box.maxPoint();
        auto* frame = new Polyline;
        for (const Point2d& q : {Point2d(lo.x, lo.y), Point2d(hi.x, lo.y), Point2d(hi.x, hi.y), Point2d(lo.x, hi.y)})
            frame->addVertexAt(frame->numVerts(), q);
        frame->setClosed(true);
        frame->setColorIndex(5);
        add(frame);
        const double w = hi.x - lo.x, h = hi.y - lo.y;
        prepare(L"K_PNG.pc3", L"P_(847.00_x_600.00_MM)", lo.x - w, lo.y - h, hi.x + w, hi.y + h);
        const std::wstring png = L"C:\\Out\\case.png";
        plot(plottest::modelToFile(png));
        plottest::Picture pic(linuxPath(png));
        ASSERT_TRUE(pic.ok());
        int red[4] = {pic.width(), pic.height(), -1, -1}, blue[4] = {pic.width(), pic.height(), -1, -1};
        for (int y = 0; y < pic.height(); ++y)
            for (int x = 0; x < pic.width(); ++x) {
                const unsigned p = pic.pixel(x, y);
                int* b = plottest::reddish(p) ? red : plottest::bluish(p) ? blue : nullptr;
                if (!b) continue;
                b[0] = std::min(b[0], x), b[1] = std::min(b[1], y), b[2] = std::max(b[2], x), b[3] = std::max(b[3], y);
            }
        ASSERT_GE(red[2], 0);
        ASSERT_GE(blue[2], 0);
        EXPECT_GE(red[0], blue[0]);
        EXPECT_GE(red[1], blue[1]);
        EXPECT_LE(red[2], blue[2]);
        EXPECT_LE(red[3], blue[3]);
        ASSERT_EQ(docManager().closeDocument(doc_), Status::ok);
    }
}

} // namespace
