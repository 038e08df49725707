// The frame search in the host program: a tests-only module's command runs
// the search on a drawing with two frames in model space and one in a
// layout, and prints the frames it keeps with their markers' numbers.

#include "support/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string binDir() {
    const char* env = std::getenv("LUMETA_BIN_DIR");
    return env && *env ? std::string(env) : std::string(LUMETA_BIN_DIR);
}

class FindFramesHost : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_search_host_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
    std::string read(const std::string& name) {
        std::ifstream in(dir_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // One run of the host with the module on the fixture; the transcript.
    std::string run(const std::string& script, const std::string& ui) {
        write("script.txt", script);
        write("ui.txt", ui);
        int status = 0;
        const std::string out = runCommand(binDir() + "/cadhost --root " + dir_ + "/sandbox --drive B=" + binDir() +
                                               " --drive F=" + std::string(LUMETA_FIXTURES) +
                                               "/search --load 'B:\\KX_SearchTest.arx' --script " + dir_ +
                                               "/script.txt --ui " + dir_ + "/ui.txt --log " + dir_ +
                                               "/log.txt 'F:\\model_and_layout.dxf' 2>&1",
                                           &status);
        EXPECT_EQ(status, 0) << out;
        return read("log.txt");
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
    std::string dir_;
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
