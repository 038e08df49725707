// The batch dialog to files by geometry in the host program: a tests-only
// module's command runs the batch handler on a drawing of five rectangles
// (one of them empty) and the dialog's dump shows the four rows it keeps,
// while the layout gets the generated PDF device whose paper file holds the
// rows' papers. The dialog is left open: the run ends with status 3.

#include "support/host_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class BatchDialog1Host : public testsupport::HostRunTest {
protected:
    // The text of the first file of that name under the sandbox.
    std::string sandboxFile(const std::string& name) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ + "/sandbox"))
            if (entry.path().filename() == name)
                return read(std::filesystem::relative(entry.path(), dir_).string());
        return "";
    }
};

TEST_F(BatchDialog1Host, FramesDrawingFillsFourRowsInPlotOrderWithNamesPapersAndScales) {
    const std::string log =
        runScripts(testsupport::fixtureDrive("batch1") + " --load 'B:\\KX_PlotRunTest.arx'",
                   "TESTBATCHTOFILE\n\n", "choose 2\ndialog 712\ndump\nend\n", "'F:\\frames.dxf'", 3);
    EXPECT_TRUE(inOrder(
        log,
        {"Command: TESTBATCHTOFILE", "dialog 712 \"批打印至文件\"", "dump dialog 712 \"批打印至文件\"",
         "  1164 list rows=4 cols=8 [\"序 号\"|\"预 览\"|\"  文 件 名  \"|\"删 "
         "除\"|\"纸张尺寸\"|\"打印比例\"|"
         "\"图面尺寸\"|\"备 注\"]",
         "    row 0 [\"   1\"|\"EYE\"|\"frames01\"|\"DEL\"|\"A1 (841x594)\"|\"1:100\"|\"84100x59400\"|\"\"]",
         "    row 1 [\"   2\"|\"EYE\"|\"frames02\"|\"DEL\"|\"A3 (420x297)\"|\"1:100\"|\"42000x29700\"|\"\"]",
         "    row 2 [\"   3\"|\"EYE\"|\"frames03\"|\"DEL\"|\"A3 (420x297)\"|\"1:100\"|\"42000x29700\"|\"\"]",
         "    row 3 [\"   4\"|\"EYE\"|\"frames04\"|\"DEL\"|\"A4 (297x210)\"|\"1:100\"|\"29700x21000\"|\"\"]",
         "  863 combo sel=0 \"  PDF\" items=[\"  PDF\"|\"  DWF\"|\"  JPG\"|\"  PNG\"|\"  PLT\"|\"  EPS\"|\"  "
         "DWG\"]",
         "  903 check \"合并PDF\" unchecked", "  916 check \"存为图块\" checked hidden", "  399 frame hidden",
         "  862 combo sel=1 \" 源文件路径\\PDF\" items=[\" 源文件路径\"|\" 源文件路径\\PDF\"|\" 其他路径\"]",
         "  877 static \"F:\\PDF\"", "device K_PDF.pc3"}));
    // The dialog set up its plot and was left open: nothing was plotted.
    EXPECT_EQ(read("stdout.txt"),
              "cadhost: not told: dialog 712 left open at the end of the input\n"
              "cadhost: nothing was plotted by TESTBATCHTOFILE: not told: dialog 712 left open at the end of "
              "the input\n");
    const std::string pmp = sandboxFile("K_PDF.pmp");
    for (const char* paper : {"KX_A1", "KX_A3", "KX_A4"})
        EXPECT_NE(pmp.find(paper), std::string::npos) << paper << "\n" << pmp;
}

} // namespace
