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

} // namespace
