// The put-frame command in the host program: typed from a command script,
// the chooser answered by a UI script, and the saved drawing read by ezdxf.
#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PutFrameHost : public testsupport::HostRunTest {};

TEST_F(PutFrameHost, TypedCommandPutsAScaledCopyOfThePickedFrame) {
    const std::string log = runScripts(
        testsupport::fixtureDrive("putframe") + " --load 'B:\\KX_RodozAzad2025.arx' --save 'C:\\placed.dxf'",
        "KX_RodozAzad_18\nALL\n\n0,0\n1600,500\n\n", "choose 1\n", "'F:\\frame.dxf'");
    EXPECT_TRUE(inOrder(log, {"choose \"选 择 图 框\" -> 1 \"直接从图中选图框\""})) << log;
    EXPECT_NE(log.find("点取图框的插入点：( 按Tab键-->改变图框方向 )"), std::string::npos) << log;
    EXPECT_NE(log.find("点取图框的角点：( 按Tab键-->改变图框方向 )"), std::string::npos) << log;

    int status = 0;
    const std::string out =
        runCommand("/usr/bin/python3 -c \"import ezdxf\n"
                   "for e in ezdxf.readfile('" +
                       dir_ +
                       "/sandbox/C/placed.dxf').modelspace().query('LWPOLYLINE'):\n"
                       "    print(' '.join('%g,%g' % p for p in e.get_points('xy')), e.closed)\"",
                   &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "600,750 1400,750 1400,1250 600,1250 True\n"
                   "0,0 1600,0 1600,1000 0,1000 True\n")
        << log;
}

// A frame block whose name in the drawing file holds "^J" (a line feed) or
// "^C" (a cancel) and then a command: placing the frame runs nothing the
// name held, and the frame is placed with its attribute.
TEST_F(PutFrameHost, ACraftedBlockNameRunsNothingAndTheFrameIsPlaced) {
    for (const std::string name : {"TK^J-plot^J", "TK^C^C-plot^J"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(runPython("import ezdxf\n"
                              "doc = ezdxf.new('R2010')\n"
                              "b = doc.blocks.new('" +
                              name +
                              "')\n"
                              "b.add_lwpolyline([(0, 0), (800, 0), (800, 500), (0, 500)], close=True)\n"
                              "b.add_attdef('NO', (10, 10), dxfattribs={'height': 5})\n"
                              "ref = doc.modelspace().add_blockref('" +
                              name +
                              "', (600, 750))\n"
                              "ref.add_attrib('NO', 'A-01', (610, 760))\n"
                              "doc.saveas('" +
                              dir_ + "/crafted.dxf')\n"));

        const std::string log =
            runScripts(" --drive F=" + dir_ + " --load 'B:\\KX_RodozAzad2025.arx' --save 'C:\\placed.dxf'",
                       "KX_RodozAzad_18\nALL\n\n0,0\n1600,500\n\n", "choose 1\n", "'F:\\crafted.dxf'");
        EXPECT_NE(log.find("点取图框的角点"), std::string::npos) << log;
        EXPECT_EQ(log.find("-plot"), std::string::npos) << log;
        EXPECT_EQ(log.find("plot configuration"), std::string::npos) << log;
        EXPECT_EQ(log.find("ATTSYNC"), std::string::npos) << log;
        EXPECT_EQ(log.find("Unknown command"), std::string::npos) << log;

        // The drawing holds the frame and its copy, each with its attribute.
        std::string out;
        EXPECT_TRUE(runPython("import ezdxf\n"
                              "for e in ezdxf.readfile('" +
                                  dir_ +
                                  "/sandbox/C/placed.dxf').modelspace().query('INSERT'):\n"
                                  "    print(e.dxf.name, '%g,%g' % tuple(e.dxf.insert)[:2], "
                                  "[a.dxf.text for a in e.attribs])\n",
                              &out));
        EXPECT_EQ(out, name + " 600,750 ['A-01']\n" + name + " 0,0 ['A-01']\n") << log;
    }
}

} // namespace
