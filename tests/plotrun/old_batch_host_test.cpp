// The older paper batch in the host program: a person runs KX_RodozAzad_16,
// sets the printer in the page setup, chooses the rectangles of a layer,
// confirms, and the host plots them; the settings then stored in the drawing
// are read back by ezdxf. And "singledwg_plot" closes a changed drawing
// without asking.

#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class OldBatchHost : public testsupport::HostRunTest {
protected:
    // D:\Prj\a.dxf with two frames drawn as rectangles on the layer "TK", a
    // rectangle on layer 0, and a line, written by ezdxf.
    void makeDrawing() {
        const std::string project = dir_ + "/sandbox/D/Prj";
        std::filesystem::create_directories(project);
        write("make.py",
              "import ezdxf\n"
              "doc = ezdxf.new('R2010')\n"
              "doc.layers.add('TK')\n"
              "msp = doc.modelspace()\n"
              "for x in (0, 500):\n"
              "    msp.add_lwpolyline([(x, 0), (x + 420, 0), (x + 420, 297), (x, 297)], close=True,\n"
              "                       dxfattribs={'layer': 'TK'})\n"
              "msp.add_lwpolyline([(0, 400), (100, 400), (100, 500), (0, 500)], close=True)\n"
              "msp.add_line((10, 10), (400, 280))\n"
              "doc.saveas('" +
                  project + "/a.dxf')\n");
        int status = -1;
        const std::string out = runCommand("/usr/bin/python3 " + dir_ + "/make.py 2>&1", &status);
        ASSERT_EQ(status, 0) << out;
    }
};

// A second run answered No changes nothing of what the first one stored.
TEST_F(OldBatchHost, RectanglesOfALayerArePlottedToThePrinterAndTheSettingsStoredUnlessDeclined) {
    makeDrawing();
    const std::string log = runScripts(" --load 'B:\\KX_RodozAzad2025.arx' --save 'D:\\Prj\\b.dxf'",
                                       "KX_RodozAzad_16\nSandbox Printer\nA4\n\nKX_RodozAzad_16\n\n",
                                       "dialog 574\n"
                                       "click 649\n"
                                       "check 642 1\n"
                                       "select 1164 2\n"
                                       "dump\n"
                                       "click 1\n"
                                       "end\n"
                                       "msgbox yes\n"
                                       "dialog 574\n"
                                       "check 650 1\n"
                                       "click 1\n"
                                       "end\n"
                                       "msgbox no\n",
                                       "'D:\\Prj\\a.dxf'");
    EXPECT_TRUE(
        inOrder(log,
                {
                    "Command: KX_RodozAzad_16",
                    "dialog 574 \"批打印到纸张（旧版）\"",
                    "msgbox \"Korvix批打印\" \"共有 2 张图纸打印，打印 1 份，现在开始打印 ？\" -> yes",
                }))
        << log;
    EXPECT_NE(log.find("\"打印机:  Sandbox Printer\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"  √TK\""), std::string::npos) << log;
    // Both frames went to the printer, after the question.
    const std::string printedLine = "printed on \"Sandbox Printer\": layout \"Model\"";
    std::size_t printed = 0;
    for (std::size_t at = log.find(printedLine, log.find("msgbox \"Korvix批打印\"")); at != std::string::npos;
         at = log.find(printedLine, at + 1))
        ++printed;
    EXPECT_EQ(printed, 2u) << log;

    const std::string saved = dir_ + "/sandbox/D/Prj/b.dxf";
    write("read.py", "import ezdxf\n"
                     "doc = ezdxf.readfile('" +
                         saved +
                         "')\n"
                         "rec = doc.rootdict['KPLOT_SETTING2']['KPLOT_SETTING2']\n"
                         "print(','.join(str(t.code) for t in rec.tags))\n"
                         "print(rec.tags[2].value, rec.tags[4].value, rec.tags[-1].value)\n");
    int status = -1;
    const std::string out = runCommand("/usr/bin/python3 " + dir_ + "/read.py 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "90,90,90,90,90,40,1,90,90,1\n1 0 TK\n");
    EXPECT_NE(log.find("msgbox \"Korvix批打印\" \"共有 2 张图纸打印，现在开始打印 ？\" -> no"),
              std::string::npos)
        << log;
}

// The page setup chooses a device that writes only files: each of the three
// rectangles becomes a PDF of its own, named after the drawing and numbered,
// in the drawing's folder, holding its own sheet.
TEST_F(OldBatchHost, ThreeAreasToAPdfDeviceGiveThreeFilesOfTheirOwn) {
    const std::string project = dir_ + "/sandbox/D/Prj";
    std::filesystem::create_directories(project);
    ASSERT_TRUE(
        runPython("import ezdxf\n"
                  "doc = ezdxf.new('R2010')\n"
                  "doc.layers.add('TK')\n"
                  "msp = doc.modelspace()\n"
                  "for k in range(3):\n"
                  "    x = 500 * k\n"
                  "    msp.add_lwpolyline([(x, 0), (x + 297, 0), (x + 297, 210), (x, 210)], close=True,\n"
                  "                       dxfattribs={'layer': 'TK'})\n"
                  "    msp.add_text('SHEET%d' % (k + 1), height=20).set_placement((x + 20, 100))\n"
                  "doc.saveas('" +
                  project + "/a.dxf')\n"));
    int status = -1;

    const std::string log =
        runScripts(" --load 'B:\\KX_RodozAzad2025.arx'",
                   "KX_RodozAzad_16\nDWG To PDF.pc3\nISO_full_bleed_A4_(297.00_x_210.00_MM)\n\n",
                   "dialog 574\n"
                   "click 649\n"
                   "check 642 1\n"
                   "select 1164 2\n"
                   "click 1\n"
                   "end\n"
                   "msgbox yes\n",
                   "'D:\\Prj\\a.dxf'");
    EXPECT_TRUE(inOrder(log, {"Command: KX_RodozAzad_16", "dialog 574 \"批打印到纸张（旧版）\"",
                              "msgbox \"Korvix批打印\" \"共有 3 张图纸打印，现在开始打印 ？\" -> yes"}))
        << log;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const std::string file = project + "/a-00" + std::to_string(k) + ".pdf";
        const std::string text = runCommand("pdftotext '" + file + "' - 2>&1", &status);
        EXPECT_EQ(status, 0) << text << log;
        for (int sheet = 1; sheet <= 3; ++sheet)
            EXPECT_EQ(text.find("SHEET" + std::to_string(sheet)) != std::string::npos, sheet == k) << text;
    }
    std::vector<std::string> pdfs;
    for (const auto& entry : std::filesystem::directory_iterator(project))
        if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path().filename().string());
    std::sort(pdfs.begin(), pdfs.end());
    EXPECT_EQ(pdfs, (std::vector<std::string>{"a-001.pdf", "a-002.pdf", "a-003.pdf"})) << log;
}

TEST_F(OldBatchHost, SingleDwgPlotClosesAChangedDrawingWithoutAskingOrSaving) {
    makeDrawing();
    const std::string before = read("sandbox/D/Prj/a.dxf");
    const std::string log = runScripts(" --load 'B:\\KX_RodozAzad2025.arx'",
                                       "copy\nALL\n\n0,0\n1000,0\nsingledwg_plot\n", "", "'D:\\Prj\\a.dxf'");
    EXPECT_TRUE(inOrder(log, {"Command: singledwg_plot"})) << log;
    EXPECT_EQ(log.find("Save changes"), std::string::npos) << log;
    EXPECT_EQ(read("sandbox/D/Prj/a.dxf"), before);
}

} // namespace
