// The split into drawing files by command 4 in the host program, of a frame holding a
// reference under a block clip: the written drawing, kept as one block or with its pieces
// loose, plots as its frame, the clip plain or inverted (the hole in the host's record); of a
// frame holding dimensions of each kind, leaders and multileaders, with its pieces loose: the
// written drawing holds them loose, is read clean by ezdxf and plots as its frame.

#include "support/grey_picture.h"
#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::GreyPicture;
using testsupport::readPgm;

class SplitClipHost : public testsupport::HostRunTest {
protected:
    std::string project() const { return dir_ + "/sandbox/D/Prj"; }
    // The drawing as D:\Prj\sheet.dxf with the frame library of its frame in the data folder,
    // split by command 4 into D:\Prj\DWG\cl-1.dwg with "存为图块" ticked or not.
    std::string split(const std::string& drawing, bool keepAsBlock) {
        const std::string fixtures = std::string(LUMETA_FIXTURES) + "/split";
        const std::string data = dir_ + "/sandbox/C/Users/user/AppData/Roaming/Korvix";
        std::filesystem::create_directories(project());
        std::filesystem::create_directories(data);
        std::filesystem::copy_file(fixtures + "/" + drawing, project() + "/sheet.dxf",
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(fixtures + "/base.tk", data + "/ZUzuz_TK.tk",
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string log =
            runScripts(" --load 'B:\\KX_RodozAzad2025.arx'", "ZOOM\nE\nKX_RodozAzad_4\n\n",
                       "choose 0\ndialog 806\nselect 866 6\ncheck 916 " +
                           std::string(keepAsBlock ? "1" : "0") + "\nclick 1\nend\n",
                       "'D:\\Prj\\sheet.dxf'");
        EXPECT_TRUE(std::filesystem::exists(project() + "/DWG/cl-1.dwg")) << log;
        return log;
    }
    // The window of the drawing plotted to a PDF of A3 at 1:1, read as a grey picture.
    GreyPicture plot(const std::string& drawing, const std::string& corner1, const std::string& corner2) {
        std::filesystem::remove(project() + "/plot.pdf");
        runScripts("",
                   "-plot\nYes\nModel\nDWG To PDF.pc3\nISO_full_bleed_A3_(420.00_x_297.00_MM)\nMillimeters\n"
                   "Landscape\nNo\nWindow\n" +
                       corner1 + "\n" + corner2 + "\n1=1\n0,0\nNo\n.\nYes\nAs\nD:\\Prj\\plot.pdf\nNo\nYes\n",
                   "", drawing);
        runCommand("pdftoppm -r 50 -gray -singlefile '" + project() + "/plot.pdf' '" + project() +
                   "/plot' 2>&1");
        return readPgm(project() + "/plot.pgm");
    }
};

// plainclip.dxf: the frame TK_A3 at the origin and, in it, a block of a blue square crossed by
// red lines referenced under an L-shaped clip; plaininv.dxf: the same reference under the host's
// inverted clip, an L-shaped hole in a ring around the block.
TEST_F(SplitClipHost, WrittenDrawingPlotsAsItsFrameWhetherKeptAsOneBlockOrLoose) {
    for (const char* drawing : {"plainclip.dxf", "plaininv.dxf"})
        for (bool keepAsBlock : {true, false}) {
            SCOPED_TRACE(std::string(drawing) + (keepAsBlock ? ", kept as one block" : ", loose"));
            split(drawing, keepAsBlock);
            const GreyPicture frame = plot("'D:\\Prj\\sheet.dxf'", "0,0", "420,297");
            const GreyPicture written = plot("'D:\\Prj\\DWG\\cl-1.dwg'", "-210,-148.5", "210,148.5");
            ASSERT_GT(frame.width, 0);
            int inked = 0;
            for (char p : frame.pixels) inked += static_cast<unsigned char>(p) < 224 ? 1 : 0;
            EXPECT_GT(inked, 1000);
            EXPECT_EQ(testsupport::differingPixels(frame, written, 32), 0) << "of " << frame.pixels.size();
            std::filesystem::remove_all(project() + "/DWG");
        }
}

// dims.dxf (make_dims.py): the frame TK_A3 at the origin holding a dimension of each kind (each
// drawn through its picture block), an arc-length dimension, a leader, multileaders with text
// and with a block, a trace and a 3D face.
TEST_F(SplitClipHost, DimensionsAndLeadersWrittenLoosePlotAsTheirFrame) {
    const std::string log = split("dims.dxf", false);
    EXPECT_EQ(log.find("未能分解"), std::string::npos) << log;
    const std::string program = "import ezdxf\n"
                                "doc = ezdxf.readfile('" +
                                project() +
                                "/DWG/cl-1.dwg')\n"
                                "print('audit', len(doc.audit().errors))\n"
                                "for e in doc.modelspace():\n"
                                "    print(e.dxftype(), e.dxf.name if e.dxftype() == 'INSERT' else '')\n";
    std::string facts;
    ASSERT_TRUE(runPython(program, &facts));
    EXPECT_NE(facts.find("audit 0\n"), std::string::npos) << facts;
    // Loose: the frame's own reference and its pieces, no reference to the content block.
    EXPECT_EQ(facts.find("INSERT BK"), std::string::npos) << facts;
    EXPECT_NE(facts.find("INSERT TK_A3"), std::string::npos) << facts;
    for (const char* kind : {"DIMENSION", "ARC_DIMENSION", "LEADER", "MULTILEADER", "TRACE", "3DFACE"})
        EXPECT_NE(facts.find(std::string("\n") + kind + " "), std::string::npos) << kind << "\n" << facts;
    const GreyPicture frame = plot("'D:\\Prj\\sheet.dxf'", "0,0", "420,297");
    const GreyPicture written = plot("'D:\\Prj\\DWG\\cl-1.dwg'", "-210,-148.5", "210,148.5");
    ASSERT_GT(frame.width, 0);
    EXPECT_EQ(testsupport::differingPixels(frame, written, 32), 0) << "of " << frame.pixels.size();
}

} // namespace
