// A frame holding an older-form column text (a main text and its further columns as texts of
// their own, linked by the handles of its extended data) split into a drawing file by command
// 4 in the host program: no handle of the written drawing names an object it does not hold,
// ezdxf audits it clean, and it plots as its frame did in the working drawing.

#include "support/grey_picture.h"
#include "support/host_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Grey = testsupport::GreyPicture;

class SplitHandlesHost : public testsupport::HostRunTest {
protected:
    std::string out() const { return dir_ + "/O"; }
    // Plots the window of a drawing of O: at 1:1 on A3 to O:\<pdf>, and rasterises it.
    Grey plotWindow(const std::string& drawing, const std::string& corner1, const std::string& corner2,
                    const std::string& pdf) {
        runScripts(" --drive O=" + out(),
                   "-plot\nYes\nModel\nDWG To PDF.pc3\nISO_full_bleed_A3_(420.00_x_297.00_MM)\nMillimeters\n"
                   "Landscape\nNo\nWindow\n" +
                       corner1 + "\n" + corner2 + "\n1=1\n0,0\nNo\n.\nYes\nAs\nO:\\" + pdf + "\nNo\nYes\n",
                   "", "'O:\\" + drawing + "'");
        const std::string base = out() + "/" + pdf;
        EXPECT_EQ(runCommand("pdftoppm -r 100 -gray '" + base + "' '" + base + "' 2>&1"), "");
        for (const auto& e : fs::directory_iterator(out()))
            if (e.path().filename().string().rfind(pdf + "-", 0) == 0 && e.path().extension() == ".pgm")
                return testsupport::readPgm(e.path().string());
        ADD_FAILURE() << "no raster of " << pdf;
        return {};
    }
};

// With the content kept as one block ("存为图块", check box 916), and without it, when the
// block's reference is exploded into the drawing's model space and the texts are its pieces.
TEST_F(SplitHandlesHost, OlderFormColumnsOfASplitFrameNameTheirCopiesAndPlotAsTheFrame) {
    fs::create_directories(out());
    for (const char* name : {"cols.dxf", "base.tk"})
        fs::copy_file(std::string(LUMETA_FIXTURES) + "/split/" + name, out() + "/" + name);
    for (const int asBlock : {1, 0}) {
        SCOPED_TRACE(asBlock ? "kept as a block" : "exploded");
        const std::string tag = std::to_string(asBlock);
        // Imports the frame library, zooms to the extents, and splits the frames of command 4
        // into drawing files.
        runScripts(" --load 'B:\\KX_RodozAzad2025.arx' --drive O=" + out(),
                   "KX_RodozAzad_3\nZOOM\nE\nKX_RodozAzad_4\n\n",
                   "dialog 804\n  click 895\n  file \"O:\\base.tk\"\n  click 1\nend\nchoose 0\n"
                   "dialog 806\n  select 866 6\n  check 916 " + tag + "\n  click 1\nend\n",
                   "'O:\\cols.dxf'");
        const std::string written = out() + "/DWG/cl-1.dwg";
        ASSERT_TRUE(fs::exists(written)) << read("log.txt");
        EXPECT_EQ(runCommand("/usr/bin/python3 " + std::string(LUMETA_SOURCE_DIR) +
                             "/tests/cad/dangling_handles.py '" + written + "' 2>&1"),
                  "audit 0\n");

        const std::string copy = "cl-" + tag + ".dxf";
        fs::copy_file(written, out() + "/" + copy, fs::copy_options::overwrite_existing);
        const Grey frame = plotWindow("cols.dxf", "0,0", "420,297", "frame" + tag + ".pdf");
        const Grey split = plotWindow(copy, "-210,-148.5", "210,148.5", "split" + tag + ".pdf");
        ASSERT_GT(frame.width, 0);
        EXPECT_EQ(testsupport::differingPixels(frame, split, 8), 0);
    }
}

} // namespace
