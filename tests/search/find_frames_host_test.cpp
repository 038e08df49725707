// The frame search in the host program: a tests-only module's command runs
// the search on a drawing with two frames in model space and one in a
// layout, and prints the frames it keeps with their markers' numbers.

#include "support/host_run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class FindFramesHost : public testsupport::HostRunTest {
protected:
    // One run of the host with the module on the fixture; the transcript.
    std::string run(const std::string& script, const std::string& ui) {
        return runScripts(testsupport::fixtureDrive("search") + " --load 'B:\\KX_SearchTest.arx'", script, ui,
                          "'F:\\model_and_layout.dxf'");
    }
    // The lines of the transcript after the first line equal to `from`, up to
    // the next command.
    static std::vector<std::string> section(const std::string& log, const std::string& from, int occurrence = 1) {
        std::istringstream in(log);
        std::string line;
        std::vector<std::string> out;
        int seen = 0;
        bool inside = false;
        while (std::getline(in, line)) {
            if (inside && line.rfind("Command:", 0) == 0) break;
            if (inside) out.push_back(line);
            if (!inside && line == from && ++seen == occurrence) inside = true;
        }
        return out;
    }
};

const std::string kPrompt = "选择打印范围：( 回车自动进行模型/布局遍历 )";

TEST_F(FindFramesHost, TraversalAndPicksFindAndNumberTheFrames) {
    const std::string log = run("TESTFINDFRAMES\n\n"           // Enter: traverse layouts and model
                                "TESTFINDFRAMES\n700,297\n100,297\n\n" // picks on two frames' edges
                                "TESTFINDFRAMES\n300,28\n\n"    // a title-block line only
                                "TESTFINDFRAMES\n\n",           // Enter, chooser left alone
                                "choose 2\n");
    EXPECT_EQ(section(log, "Command: TESTFINDFRAMES", 1),
              (std::vector<std::string>{kPrompt, "dialog 605 \"\"", "choose \"自动遍历\" -> 2 \"布局+模型\"",
                                        "dialog 455 \"进度条\"", "1 0 0.000,0.000 420.000,297.000",
                                        "2 0 500.000,0.000 920.000,297.000", "3 0 10.000,10.000 297.000,200.000"}));
    const std::vector<std::string> picked = section(log, "Command: TESTFINDFRAMES", 2);
    ASSERT_GE(picked.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(picked.end() - 2, picked.end()),
              (std::vector<std::string>{"1 0 0.000,0.000 420.000,297.000", "2 0 500.000,0.000 920.000,297.000"}));
    const std::vector<std::string> none = section(log, "Command: TESTFINDFRAMES", 3);
    ASSERT_FALSE(none.empty());
    EXPECT_EQ(none.back(), "未选择到矩形或图块！！！");
    const std::vector<std::string> cancelled = section(log, "Command: TESTFINDFRAMES", 4);
    ASSERT_FALSE(cancelled.empty());
    EXPECT_EQ(cancelled.back(), "choose \"自动遍历\" -> cancel");
    EXPECT_EQ(log.find("未选择到矩形或图块！！！"), log.rfind("未选择到矩形或图块！！！"));
}

} // namespace
