// The module's commands in the host program on a chain of 20,000 blocks, each holding a
// reference of the next: the frame search of command 2 (which then plots), the one of command
// 5 and the outer rectangle of command 17 measure and test the blocks as deep as the host
// draws them, say so once, and end normally.

#include "support/host_run.h"
#include "support/nested_drawings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class NestedBlocksHost : public testsupport::HostRunTest {};

TEST_F(NestedBlocksHost, ChainOfBlocksDeeperThanTheHostDrawsIsMeasuredTo64LevelsWithAMessage) {
    std::filesystem::create_directories(dir_ + "/sandbox/D/Prj");
    write("sandbox/D/Prj/chain.dxf", testsupport::chainDrawing(20000));
    const std::string said = "图块嵌套超过 64 层，更深层的图形未计入。";
    struct Case {
        const char* name;
        std::string script, ui;
        std::vector<std::string> lines; // in this order in the transcript
    };
    const Case cases[] = {
        {"command 2", "KX_RodozAzad_2\n\n", "choose 0\ndialog 712\nclick 1\nend\n",
         {"Command: KX_RodozAzad_2", said, "dialog 712 \"批打印至文件\"", "Command: Plot_Temp1",
          "Blocks nested more than 64 levels deep were left out of the plot."}},
        {"command 5", "KX_RodozAzad_5\n\n", "choose 0\ndialog 830\nclick 2\nend\n",
         {"Command: KX_RodozAzad_5", said, "dialog 830 \"批打印至纸张\""}},
        {"command 17", "KX_RodozAzad_17\nALL\n\n\n", "", {"Command: KX_RodozAzad_17", said}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log =
            runScripts(" --load 'B:\\KX_RodozAzad2025.arx'", c.script, c.ui, "'D:\\Prj\\chain.dxf'");
        EXPECT_TRUE(inOrder(log, c.lines));
        std::size_t times = 0;
        for (std::size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++times;
        // Once per command (the run that command 2 queues is a command of its own).
        EXPECT_LE(times, 2u) << log;
    }
}

} // namespace
