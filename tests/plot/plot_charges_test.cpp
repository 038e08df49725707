// What a plotted sheet charges to its bounds besides the points it generates: each test of a
// block's contents against the view, the characters of a text when its block is measured, and
// each item the sheet keeps by its memory. Each case plots under a small limit and sees the
// bound met (or not) as that charge makes it.
#include "plot_test_support.h"

#include "cad/block_reference.h"
#include "cad/curves.h"
#include "cad/draw_context.h"
#include "cad/plot/render.h"
#include "cad/text.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

using namespace cad;

namespace {

const std::wstring kA1Png = L"P_(847.00_x_600.00_MM)";

class PlotCharges : public plottest::PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        if (HasFatalFailure()) return;
        installDevice("png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp");
        installDevice("dwf_red.pc3", L"K_DWF.pc3", "dwf.pmp", L"K_DWF.pmp");
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    }

    ObjectId reference(ObjectId block, const Point3d& at, double rotation) {
        auto* ref = new BlockReference(at, block);
        ref->setRotation(rotation);
        return add(ref);
    }

    // The window plotted to a PNG under the limit; what the command line said.
    std::wstring plotPng(double x0, double y0, double x1, double y1, std::uint64_t limit) {
        prepare(L"K_PNG.pc3", kA1Png, x0, y0, x1, y1);
        clearCommandLineText();
        ScopedGenerationLimit scoped(limit);
        plot(plottest::modelToFile(L"C:\\Out\\charges.png"));
        EXPECT_TRUE(os::exists(L"C:\\Out\\charges.png"));
        return commandLineText();
    }
};

bool saidPassed(const std::wstring& said, const std::wstring& what, std::uint64_t limit) {
    return said.find(what + std::to_wstring(limit)) != std::wstring::npos;
}

// Twenty references of a block of 3,000 short lines, turned 45 degrees, each showing six of
// them in the window: the block's index finds all 3,000 near the window (its box in the block's
// coordinates is wider than the turned window), and each is tested against the view. Those
// 60,000 tests fill a limit of 40,000 that measuring the block once (about 30,000) and drawing
// the 120 lines in view leave room for.
TEST_F(PlotCharges, TestsOfAReferencesContentsAgainstTheViewAreCharged) {
    std::vector<Entity*> lines;
    for (int i = 0; i < 6; ++i) lines.push_back(new Line(Point3d(-5, i - 3, 0), Point3d(5, i - 3, 0)));
    // Outside the turned window, inside its box in the block's coordinates.
    for (int i = 0; i < 3000; ++i) {
        const double x = 13.5 + 0.0005 * i;
        lines.push_back(new Line(Point3d(x, 13.5, 0), Point3d(x, 14, 0)));
    }
    const ObjectId blk = block(L"MANY", lines);
    for (int k = 0; k < 20; ++k) reference(blk, Point3d(0, 0, 0), M_PI / 4);
    const std::wstring said = plotPng(-10, -10, 10, 10, 40000);
    EXPECT_TRUE(saidPassed(said, L"The geometry generated for the plot passed ", 40000)) << os::toUtf8(said);
    EXPECT_FALSE(saidPassed(said, L"Measuring the blocks of the plot passed ", 40000)) << os::toUtf8(said);
}

// Four texts of 3,000 characters in a block whose reference lies outside the window: its box
// is measured (the texts' characters, 12,000 units and more) and culls it; under a limit of
// 10,000 the measuring is cut short and said, and drawing stays within the limit.
TEST_F(PlotCharges, TheCharactersOfATextAreChargedWhenItIsMeasured) {
    struct Case {
        int texts;
        bool short_;
    };
    for (const Case c : {Case{4, true}, Case{2, false}}) {
        SCOPED_TRACE(c.texts);
        doc_ = docManager().newDocument();
        ASSERT_NE(doc_, nullptr);
        db_ = doc_->database();
        std::vector<Entity*> texts;
        for (int i = 0; i < c.texts; ++i)
            texts.push_back(new Text(Point3d(0, 10 * i, 0), std::wstring(3000, L'x'), ObjectId(), 1.0));
        reference(block(L"WORDS", texts), Point3d(1e5, 1e5, 0), 0);
        line(-5, 0, 5, 0, 1);
        const std::wstring said = plotPng(-10, -10, 10, 10, 10000);
        EXPECT_EQ(saidPassed(said, L"Measuring the blocks of the plot passed ", 10000), c.short_)
            << os::toUtf8(said);
        EXPECT_FALSE(saidPassed(said, L"The geometry generated for the plot passed ", 10000))
            << os::toUtf8(said);
    }
}

// An array of a block of a red and a blue item of a kind: each a sheet item of its own (neither
// joins the other), which costs the units of its memory and of what it holds apart (an arc's
// curve, a text's characters and place) besides its points. Under a limit the array stops where
// those units run out.
TEST_F(PlotCharges, EachSheetItemIsChargedTheUnitsOfItsMemoryAndOfWhatItHoldsApart) {
    installDevice(plottest::kPdfDevice.pc3, plottest::kPdfDevice.device, plottest::kPdfDevice.pmp,
                  plottest::kPdfDevice.pmpName);
    auto units = [](std::size_t bytes) { return std::uint64_t((bytes + 31) / 32); };
    struct Case {
        const char* kind;
        std::function<Entity*(double y, int color)> make; // the item in the block at a height
        bool asText;        // counted by the text of a PDF (else by the items of a DWF)
        std::uint64_t apart; // the units of what the item holds apart
    };
    const Case cases[] = {
        {"line", [](double y, int) -> Entity* { return new Line(Point3d(0, y, 0), Point3d(0.5, y, 0)); },
         false, 0},
        {"circle",
         [](double y, int) -> Entity* { return new Circle(Point3d(0.25, y, 0), Vector3d(0, 0, 1), 0.1); },
         false, units(sizeof(plot::SheetArc))},
        {"text",
         [](double y, int color) -> Entity* {
             return new Text(Point3d(0, y, 0), color == 1 ? L"A" : L"B", ObjectId(), 0.4);
         },
         true, units(sizeof(plot::SheetText))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        doc_ = docManager().newDocument();
        ASSERT_NE(doc_, nullptr);
        db_ = doc_->database();
        Entity* red = c.make(0, 1);
        red->setColorIndex(1);
        Entity* blue = c.make(0.5, 5);
        blue->setColorIndex(5);
        add(new MInsertBlock(Point3d(0, 0, 0), block(L"PAIR", {red, blue}), 100, 100, 1, 1));
        DeviceInfo d;
        ASSERT_EQ(findPlotDevice(c.asText ? L"K_PDF.pc3" : L"K_DWF.pc3", d), Status::ok);
        const MediaInfo* a1 = c.asText ? &d.media.front() : d.findMediaByAnyName(L"KX_A1");
        ASSERT_NE(a1, nullptr);
        prepare(c.asText ? L"K_PDF.pc3" : L"K_DWF.pc3", a1->canonicalName, -1, -1, 101, 101);
        const std::uint64_t limit = 50000;
        const std::wstring out = c.asText ? L"C:\\Out\\charges.pdf" : L"C:\\Out\\charges.dwf";
        clearCommandLineText();
        {
            ScopedGenerationLimit scoped(limit);
            plot(plottest::modelToFile(out));
        }
        const std::wstring said = commandLineText();
        EXPECT_TRUE(saidPassed(said, L"The geometry generated for the plot passed ", limit))
            << os::toUtf8(said);
        // The items drawn and their points (a text's are within the slack below).
        std::uint64_t items = 0, points = 0;
        if (c.asText) {
            const std::string words = run("pdftotext '" + linuxPath(out) + "' - 2>&1");
            items = std::uint64_t(std::count(words.begin(), words.end(), 'A') +
                                  std::count(words.begin(), words.end(), 'B'));
        } else {
            std::string bytes;
            ASSERT_EQ(os::readFile(out, bytes), os::Status::ok);
            // Each item is one polyline (red and blue in turn).
            const plottest::DwfDrawing dwf = plottest::readDwf(bytes);
            EXPECT_EQ(dwf.error, "");
            for (const plottest::DwfItem* item : dwf.of(false)) {
                ++items;
                points += item->rings[0].size();
            }
        }
        // An item costs its memory, what it holds apart, its points and its primitive's record.
        const std::uint64_t cost =
            items * (plot::kSheetItemUnits + c.apart + GenerationBudget::kPrimitive) + points;
        EXPECT_GT(items, 0u);
        EXPECT_LE(cost, limit) << items << " items, " << points << " points";
        EXPECT_GE(cost + 2 * items, limit * 9 / 10) << items << " items, " << points << " points";
    }
}

} // namespace
