// Plot-style tables whose numbers no table holds: such a value is named on one line with its
// table and style and is not used, and every writer still makes a sound file.
#include "plot_test_support.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

using namespace cad;

namespace {

// A table whose style 0 (Color_1) takes its lineweight from custom entry 0.
std::string tableWithLineweight(const std::string& entry0, const std::string& styleLines = "  lineweight=1\r\n") {
    // Builds a one-style table named Color_1 with styleLines placed inside style 0, and a custom
    // lineweight table whose entry 0 is entry0 and entry 1 is 0.7; the cases below expect
    // lineweight=1 to give entry 0 and lineweight=2 to give 0.7 mm.
    return "PIAFILEVERSION_2.0,CTBVER1\r\nplot_style{\r\n 0{\r\n  name=\"Color_1\r\n" + styleLines +
           " }\r\n}\r\ncustom_lineweight_table{\r\n0=" + entry0 + "\r\n1=0.7\r\n}\r\n";
}

class StyleTableValues : public plottest::PlotTest {};

// Each case reads a table from bytes and checks three things: the lineweight colour 1 gets, the
// colour it plots with and what the command line said.
TEST_F(StyleTableValues, ValuesNoTableHoldsAreNamedWithTheirStyleAndNotUsed) {
    struct Case {
        const char* what;
        std::string bytes;
        double lineweight;   // of colour 1; negative: the object's own
        bool policyKept;     // the style's colour policy (4: its own colour) is used
        const wchar_t* said; // what the line names, null: nothing is said
    };
    const std::string colored = "  color=-1006632961\r\n  color_policy=5\r\n"; // 0xC3FFFFFF, white
    // Sizes a table can hold, such as 0.5 and 100 mm, are used as given. Any other value gives -1
    // and is named. A bad colour policy keeps lineweight=2 (0.7 mm) but drops the style's colour,
    // so red plots as red.
    const Case cases[] = {
        {"a lineweight of 0.5 mm", tableWithLineweight("0.5"), 0.5, true, nullptr},
        {"a lineweight of 100 mm", tableWithLineweight("100"), 100.0, true, nullptr},
        {"a lineweight of 1e308 mm", tableWithLineweight("1e308"), -1, true, L"a lineweight of 1e308 mm"},
        {"an infinite lineweight", tableWithLineweight("inf"), -1, true, L"a lineweight of inf mm"},
        {"a lineweight not a number", tableWithLineweight("nan"), -1, true, L"a lineweight of nan mm"},
        {"a negative lineweight", tableWithLineweight("-0.3"), -1, true, L"a lineweight of -0.3 mm"},
        {"a lineweight of words", tableWithLineweight("thick"), -1, true, L"a lineweight of thick mm"},
        {"a lineweight number past an int", tableWithLineweight("0.5", "  lineweight=1e10\r\n"), -1, true,
         L"a lineweight number of 1e10"},
        {"a lineweight number of a fraction", tableWithLineweight("0.5", "  lineweight=1.5\r\n"), -1, true,
         L"a lineweight number of 1.5"},
        {"a colour policy past an int", tableWithLineweight("0.5", "  lineweight=2\r\n  color=-1006632961\r\n  color_policy=1e10\r\n"),
         0.7, false, L"a colour policy of 1e10"},
        {"a colour policy of its own colour", tableWithLineweight("0.5", "  lineweight=2\r\n" + colored), 0.7,
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = folders_.plotStyles + L"\\Odd.ctb";
        // Every case rewrites the same Odd.ctb, so each read must see that case's bytes rather
        // than an earlier table.
        ASSERT_EQ(os::writeFile(path, c.bytes), os::Status::ok);
        // Clearing the command line here limits the text checked below to this case's read.
        clearCommandLineText();
        PlotStyleTable t;
        ASSERT_EQ(readPlotStyleTable(L"Odd.ctb", t), Status::ok);
        // The comparison is exact, so the lineweight must come through with no conversion loss; an
        // unused value must come back as exactly -1.
        EXPECT_EQ(t.plotLineweight(1), c.lineweight);
        const Rgb red{255, 0, 0}, white{255, 255, 255};
        // Only tables with a color line set a style colour. plotColor returns white when the
        // style's policy holds and the object's own red when it is dropped.
        if (c.bytes.find("color=") != std::string::npos) {
            EXPECT_EQ(t.plotColor(1, red), c.policyKept ? white : red);
        }
        const std::wstring said = commandLineText();
        // A sound table must print nothing at all, not even a heading line.
        if (!c.said) {
            EXPECT_EQ(said, L"");
            continue;
        }
        // The table path and style appear exactly once, so each bad value is reported on one line
        // of its own.
        EXPECT_EQ(plottest::timesSaid(L"The plot-style table \"" + path + L"\" gives style \"Color_1\" "), 1)
            << os::toUtf8(said);
        EXPECT_NE(said.find(c.said), std::wstring::npos) << os::toUtf8(said);
    }
}

// Red lines of a colour whose lineweight the table gives as 1e308 mm, plotted by each writer in
// one run.
TEST_F(StyleTableValues, AHugeLineweightLeavesEveryWriterSound) {
    // One table is shared by all four writers, and it is written before any of them plots.
    ASSERT_EQ(os::writeFile(folders_.plotStyles + L"\\Huge.ctb", tableWithLineweight("1e308")), os::Status::ok);
    line(0, 0, 841, 594, 1);
    line(0, 594, 841, 0, 1);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    // The command line is cleared once, before the loop, so the count at the end covers the whole
    // run of writers.
    clearCommandLineText();
    struct Case {
        const char* pc3;
        const wchar_t* device;
        const char* pmp;
        const wchar_t* pmpName;
        const wchar_t* file;
        bool askWrite;
    };
    // Only the PLT writer asks before writing, and askWrite passes that to modelToFile.
    const Case cases[] = {
        {"pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp", L"C:\\Out\\huge.pdf", false},
        {"png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp", L"C:\\Out\\huge.png", false},
        {"dwf_red.pc3", L"K_DWF.pc3", "dwf.pmp", L"K_DWF.pmp", L"C:\\Out\\huge.dwf", false},
        {"plt.pc3", L"K_PLT.pc3", "plt_margin+5.pmp", L"K_PLT.pmp", L"C:\\Out\\huge.plt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pc3);
        installDevice(c.pc3, c.device, c.pmp, c.pmpName);
        DeviceInfo d;
        ASSERT_EQ(findPlotDevice(c.device, d), Status::ok);
        // Each device names its A1 sheet differently, so it is found by KX_A1 and its canonical
        // name goes to prepare.
        const MediaInfo* a1 = d.findMediaByAnyName(L"KX_A1");
        ASSERT_NE(a1, nullptr);
        prepare(c.device, a1->canonicalName, 0, 0, 841, 594, L"Huge.ctb");
        plot(plottest::modelToFile(c.file, c.askWrite));
        ASSERT_TRUE(os::exists(c.file)) << os::toUtf8(commandLineText());
        const std::string file = linuxPath(c.file);
        std::string bytes;
        ASSERT_EQ(os::readFile(c.file, bytes), os::Status::ok);
        // The lines are drawn, and no wider than the largest pen a table gives.
        if (bytes.rfind("%PDF", 0) == 0 || bytes.rfind("\x89PNG", 0) == 0) {
            std::string png = file;
            if (bytes.rfind("%PDF", 0) == 0) {
                // The PDF must pass qpdf's structure check. It is then rendered at 36 dpi to file
                // + ".png", and empty output means pdftoppm printed no errors.
                EXPECT_NE(run("qpdf --check '" + file + "' 2>&1")
                              .find("No syntax or stream encoding errors"),
                          std::string::npos);
                const std::string rendered = run("pdftoppm -r 36 -png -singlefile '" + file +
                                                                     "' '" + file + "' 2>&1");
                EXPECT_EQ(rendered, "");
                png = file + ".png";
            }
            plottest::Picture pic(png);
            ASSERT_TRUE(pic.ok());
            // Red ink, however little of a pixel the line covers.
            const int reds = pic.count([](unsigned p) {
                return plottest::red(p) > plottest::green(p) + 40 && plottest::green(p) == plottest::blue(p);
            });
            // The two diagonals together should give red pixels numbering more than half the
            // width, but under a quarter of the area. A pen grown from 1e308 mm would flood the
            // sheet and break the upper bound.
            EXPECT_GT(reds, pic.width() / 2);
            EXPECT_LT(reds, pic.width() * pic.height() / 4);
            continue;
        }
        // A file starting with "(DWF" is parsed as DWF; the other writer left is PLT.
        const bool dwf = bytes.rfind("(DWF", 0) == 0;
        if (dwf) {
            const plottest::DwfDrawing d = plottest::readDwf(bytes);
            EXPECT_EQ(d.error, "");
            EXPECT_FALSE(d.of(false).empty());
            // Every drawn item's weight must be between 0 and 100, and at least one item must be
            // red.
            for (const plottest::DwfItem* item : d.of(false))
                EXPECT_TRUE(item->weight >= 0 && item->weight <= 100);
            EXPECT_FALSE(d.of(false, 0xFF0000).empty());
            continue;
        }
        const std::string pen = "PW";
        int pens = 0;
        // Each "PW" is followed by a number that runs up to the next comma. For "PW0.35,", strtod
        // reads 0.35 and stops at the end of the number, which passes.
        for (std::size_t at = 0; (at = bytes.find(pen, at)) != std::string::npos; ++pens) {
            at += pen.size();
            const std::size_t end = bytes.find_first_of(",", at);
            ASSERT_NE(end, std::string::npos);
            const std::string number = bytes.substr(at, end - at);
            char* stop = nullptr;
            const double width = std::strtod(number.c_str(), &stop);
            EXPECT_EQ(stop, number.c_str() + number.size()) << number;
            EXPECT_TRUE(width >= 0 && width <= 100) << number;
        }
        EXPECT_GT(pens, 0);
        // PC1,255,0,0; shows that pen 1 was set to red.
        EXPECT_NE(bytes.find("PC1,255,0,0;"), std::string::npos);
    }
    // The table is read once for the run, and its value named once.
    EXPECT_EQ(plottest::timesSaid(L"gives style \"Color_1\" a lineweight of 1e308 mm"), 1)
        << os::toUtf8(commandLineText());
}

} // namespace
