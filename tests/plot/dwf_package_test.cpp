// The DWF file of a sheet read back as a reader of the format reads it: the package (the ZIP after
// its header, the manifest, the page's descriptor) and the W2D records by their grammar; what the
// records draw (lines, fills with holes, texts, colours) weighed against the sheet's items.

#include "plot_test_support.h"

#include "cad/plot/render.h"
#include "cad/plot/writers_common.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace cad;

namespace {

using Ring = std::vector<Point2d>;
using Rings = std::vector<Ring>;

plot::SheetItem item(plot::SheetItem::Kind kind, Rings paths, Rgb color, double width = 0.0) {
    plot::SheetItem i;
    i.kind = kind;
    i.paths = std::move(paths);
    i.color = color;
    i.width = width;
    i.clip = {0, 0, 420, 297};
    return i;
}

// The points of a grid over a box, a step apart, where the DWF item's even-odd fill and what
// should be filled differ (points within 0.05 mm of an edge of either not counted); filled counts
// the points that should be.
template <class Should>
int wrongPoints(const plottest::DwfItem& item, const Rings& source, const plot::ClipBox& box, double step,
                Should should, int& filled) {
    int wrong = 0;
    filled = 0;
    for (double y = box.y0 + step / 2; y < box.y1; y += step)
        for (double x = box.x0 + step / 2; x < box.x1; x += step) {
            const Point2d p{x, y};
            const bool want = should(p);
            filled += want;
            if (plottest::withinRings(item.rings, p) != want)
                wrong += plottest::distanceToRings(item.rings, p) >= 0.05 &&
                         plottest::distanceToRings(source, p) >= 0.05;
        }
    return wrong;
}

} // namespace

// A sheet of a red line of 0.5 mm, a blue square with a square hole (its two rings turned alike,
// as even-odd fills give them), a green ring that crosses itself, and a black bold text of glyphs
// with holes whose outlines overlap (filled by the non-zero rule): the package holds the manifest, the
// descriptor and the stream; the records give back each item in its colour and width, and each fill fills by
// the format's even-odd rule what the item fills by its own.
TEST(DwfPackage, ASheetReadBackRecordByRecord) {
    plot::Sheet sheet;
    sheet.width = 420, sheet.height = 297;
    sheet.background = {255, 255, 240};
    const Ring line = {{10, 10}, {200.5, 10}, {200.5, 150.25}};
    sheet.items.push_back(item(plot::SheetItem::Kind::stroke, {line}, {255, 0, 0}, 0.5));
    const Rings holed = {{{220, 20}, {320, 20}, {320, 120}, {220, 120}},
                         {{250, 50}, {290, 50}, {290, 90}, {250, 90}}};
    sheet.items.push_back(item(plot::SheetItem::Kind::fill, holed, {0, 0, 255}));
    const Rings bow = {{{20, 180}, {120, 280}, {120, 180}, {20, 280}}};
    sheet.items.push_back(item(plot::SheetItem::Kind::fill, bow, {0, 255, 0}));
    plot::SheetItem text = item(plot::SheetItem::Kind::text, {}, {0, 0, 0});
    // Made bold by the font engine, the glyphs' outlines overlap where their strokes meet.
    text.text = plot::SheetText{L"WAVE8@图", Point2d(150, 180), Vector2d(30, 0), Vector2d(0, 60), {}};
    text.bold = true;
    sheet.items.push_back(text);

    std::string bytes;
    ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::dwf, bytes), Status::ok);
    // The same sheet gives the same bytes.
    std::string again;
    ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::dwf, again), Status::ok);
    EXPECT_EQ(bytes, again);

    const plottest::DwfEntries package = plottest::dwfEntries(bytes);
    ASSERT_EQ(package.error, "");
    ASSERT_EQ(package.entries.size(), 3u);
    const std::string& manifest = package.entries.at("manifest.xml");
    EXPECT_NE(manifest.find("<dwf:Interface name=\"ePlot\""), std::string::npos);
    const std::string section = plottest::xmlAttribute(manifest, "dwf:Section", "name");
    EXPECT_EQ(section.rfind("com.autodesk.dwf.ePlot_", 0), 0u) << section;
    EXPECT_EQ(package.entries.count(section + "/descriptor.xml"), 1u);

    const plottest::DwfDrawing d = plottest::readDwf(bytes);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.paperWidth, 420);
    EXPECT_EQ(d.paperHeight, 297);
    EXPECT_EQ(d.paperColor, 0xFFFFF0u);
    EXPECT_EQ(d.unit, 0.01);
    EXPECT_EQ(d.view, (std::array<long long, 4>{0, 0, 42000, 29700}));
    EXPECT_EQ(d.extents, d.view);
    ASSERT_EQ(d.items.size(), 4u);

    // The line: its points to the hundredth of a millimetre, its weight.
    const plottest::DwfItem& red = d.items[0];
    EXPECT_FALSE(red.fill);
    EXPECT_EQ(red.color, 0xFF0000u);
    EXPECT_NEAR(red.weight, 0.5, 1e-9);
    ASSERT_EQ(red.rings.size(), 1u);
    ASSERT_EQ(red.rings[0].size(), line.size());
    for (std::size_t i = 0; i < line.size(); ++i) EXPECT_LT(red.rings[0][i].distanceTo(line[i]), 0.006);

    // The square with its hole: one contour set of two rings, the hole empty.
    const plottest::DwfItem& blue = d.items[1];
    EXPECT_TRUE(blue.fill);
    EXPECT_EQ(blue.color, 0x0000FFu);
    EXPECT_EQ(blue.rings.size(), 2u);
    EXPECT_NEAR(plottest::evenOddArea(blue), 100 * 100 - 40 * 40, 1e-6);
    int filled = 0;
    EXPECT_EQ(wrongPoints(
                  blue, holed, {210, 10, 330, 130}, 1.7,
                  [&](const Point2d& p) { return plottest::withinRings(holed, p); }, filled),
              0);
    EXPECT_GT(filled, 2000);

    // The bow tie (even-odd as the item): both of its triangles.
    const plottest::DwfItem& green = d.items[2];
    EXPECT_EQ(green.color, 0x00FF00u);
    EXPECT_NEAR(plottest::evenOddArea(green), 100 * 100 / 2, 1e-6);

    // The text: rings whose even-odd fill is the glyphs' non-zero fill.
    const plottest::DwfItem& black = d.items[3];
    EXPECT_TRUE(black.fill);
    EXPECT_EQ(black.color, 0x000000u);
    const auto glyphs = plot::textOutline(sheet.items[3], 0.02, sheet.items[3].clip);
    ASSERT_TRUE(glyphs);
    EXPECT_EQ(wrongPoints(
                  black, *glyphs, {145, 165, 400, 250}, 0.45,
                  [&](const Point2d& p) { return plottest::windingNumber(*glyphs, p) != 0; }, filled),
              0);
    EXPECT_GT(filled, 10000);
}

// The W2D grammar the reader holds the file to: what it refuses, each with why.
TEST(DwfPackage, TheReaderRefusesRecordsOutsideTheGrammar) {
    struct Case {
        const char* w2d;
        const char* why;
    };
    const Case cases[] = {
        {"(W2D V06.00)(View 0,0 10,10)P 2 0,0 5,5(EndOfDWF)", ""},
        {"(DWF V06.00)(EndOfDWF)", "does not begin"},
        {"(W2D V06.00)L 2 0,0 5,5(EndOfDWF)", "unknown opcode"},
        {"(W2D V06.00)C 255,0,0,255(EndOfDWF)", "unknown opcode"},
        {"(W2D V06.00)(Contours)(EndOfDWF)", "does not know"},
        {"(W2D V06.00)(Color 255,0,0)(EndOfDWF)", "not r,g,b,a"},
        {"(W2D V06.00)F P 2 0,0 5,5 f(EndOfDWF)", "too few points"},
        {"(W2D V06.00)F P 3 0,0 5,5 5,0(EndOfDWF)", "fill left on"},
        {"(W2D V06.00)P 3 0,0 5,5(EndOfDWF)", "does not read"},
        {"(W2D V06.00)P 2 0,0 5,5", "ends before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w2d);
        plottest::DwfDrawing d;
        const std::string why = plottest::parseW2d(c.w2d, 1.0, d);
        if (*c.why == 0)
            EXPECT_EQ(why, "");
        else
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // A file that is no package.
    EXPECT_NE(plottest::readDwf("(DWF V06.00)\n(View 0,0 1,1)\n(EndOfDWF)\n").error, "");
}

// A paper larger than the format's 32-bit coordinates take at a hundredth of a millimetre is
// written in coarser units, whose transform the descriptor gives: a line across it ends where it
// ends on the paper.
TEST(DwfPackage, AHugePaperFitsTheIntegerRange) {
    plot::Sheet sheet;
    sheet.width = 3e7, sheet.height = 1e6;
    const Ring line = {{1e6, 5e5}, {2.9e7, 9e5}};
    plot::SheetItem i = item(plot::SheetItem::Kind::stroke, {line}, {0, 0, 0});
    i.clip = {0, 0, sheet.width, sheet.height};
    sheet.items.push_back(i);
    std::string bytes;
    ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::dwf, bytes), Status::ok);
    const plottest::DwfDrawing d = plottest::readDwf(bytes);
    ASSERT_EQ(d.error, "");
    EXPECT_LE(d.view[2], 2147483647LL);
    EXPECT_GT(d.view[2], 1LL << 29);
    ASSERT_EQ(d.items.size(), 1u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_LT(d.items[0].rings[0][k].distanceTo(line[k]), 0.1);
}

// A line of 400 characters of notes (3.5 mm, Latin and Chinese) with no clip, within the plot's own
// room: the DWF holds every glyph, and nothing is said.
TEST(DwfPackage, ALongLineOfNotesIsWholeWithinThePlotsRoom) {
    plot::Sheet sheet;
    sheet.width = 1700, sheet.height = 30;
    sheet.clipRoom = sheet.outlineRoom = std::uint64_t(1) << 24; // the plot's own limit
    std::wstring notes;
    while (notes.size() < 400) notes += L"Notes 图框说明 ABC-123; ";
    notes.resize(400);
    plot::SheetItem text = item(plot::SheetItem::Kind::text, {}, {0, 0, 0});
    text.clip = {0, 0, sheet.width, sheet.height};
    text.text = plot::SheetText{notes, Point2d(5, 10), Vector2d(3.5, 0), Vector2d(0, 3.5), {}};
    sheet.items.push_back(text);
    clearCommandLineText();
    std::string bytes;
    ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::dwf, bytes), Status::ok);
    EXPECT_EQ(commandLineText(), L"");
    const plottest::DwfDrawing d = plottest::readDwf(bytes);
    ASSERT_EQ(d.error, "");
    ASSERT_EQ(d.items.size(), 1u);
    const auto glyphs = plot::textOutline(text, 0.02, text.clip);
    ASSERT_TRUE(glyphs);
    // Every ring of the glyphs is there (a union joins none of glyphs apart).
    EXPECT_GE(d.items[0].rings.size(), glyphs->size() * 9 / 10);
    double x1 = 0;
    for (const auto& ring : d.items[0].rings)
        for (const Point2d& p : ring) x1 = std::max(x1, p.x);
    double glyphsX1 = 0;
    for (const auto& ring : *glyphs)
        for (const Point2d& p : ring) glyphsX1 = std::max(glyphsX1, p.x);
    EXPECT_NEAR(x1, glyphsX1, 0.02);
}
