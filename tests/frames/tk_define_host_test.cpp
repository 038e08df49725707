// The frame library manager in the host program: command 3 opens it with its
// three tabs, OK writes the library file and Cancel reads it back.
#include "support/host_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Runs the host program with the module loaded and reads back the library file it keeps in the
// sandbox's roaming folder.
class TkDefineHost : public testsupport::HostRunTest {
protected:
    std::string run(const std::string& script, const std::string& ui) {
        // The first argument is the host's load option, the second the commands typed, the third
        // the scripted dialog actions.
        return runScripts(" --load 'B:\\KX_RodozAzad2025.arx'", script, ui);
    }
    std::string library() { return read("sandbox/C/Users/user/AppData/Roaming/Korvix/ZUzuz_TK.tk"); }
};

TEST_F(TkDefineHost, CommandThreeOpensTheManagerOkWritesAndCancelReadsBack) {
    // Skips when the host or the module is not built.
    if (!std::filesystem::exists(testsupport::binDir() + "/cadhost") ||
        !std::filesystem::exists(testsupport::binDir() + "/KX_RodozAzad2025.arx"))
        GTEST_SKIP() << "host program or module not built";
    // The command runs twice: the first dialog dumps, unchecks 898, types "-" on tab 2 and clicks
    // 1 (OK); the second types "=" there and clicks 2 (Cancel).
    const std::string log = run("KX_RodozAzad_3\nKX_RodozAzad_3\n",
                                "dialog 804\n  dump\n  select 902 1\n  check 898 0\n  select 902 2\n"
                                "  dump\n  text 912 \"-\"\n  click 1\nend\n"
                                "dialog 804\n  select 902 2\n  text 912 \"=\"\n  click 2\nend\n");
    // The second dump, after selecting tab 2, shows button 897 hidden and page 808 shown.
    EXPECT_TRUE(inOrder(
        log, {
                 "Command: KX_RodozAzad_3",
                 "dialog 804 \"图框信息库管理\"",
                 "dump dialog 804 \"图框信息库管理\"",
                 "  902 tab sel=0 [\"  图框信息录入    \"|\"  目录生成配置    \"|\"  其  它    \"] focus",
                 "  897 button \"录入新图框\" ownerdraw",
                 "  page 584 \"\"",
                 "  page 805 \"\" hidden",
                 "  page 808 \"\" hidden",
                 "dump dialog 804 \"图框信息库管理\"",
                 "  897 button \"录入新图框\" ownerdraw hidden",
                 "  page 808 \"\"",
                 "Command: KX_RodozAzad_3",
                 "dialog 804 \"图框信息库管理\"",
             }));
    // OK wrote the border flag and the separator; Cancel dropped "="
    const std::string text = library();
    // The value between -3 and 1000, stored as 1 by default, is 0 once 898 was unchecked.
    EXPECT_NE(text.find("-3\r\n0\r\n1000\r\n"), std::string::npos) << text;
    // The separator after the naming rule is "-" where the default file has "+".
    EXPECT_NE(text.find("A_B_T_C\r\n-\r\n0\r\n0\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("="), std::string::npos) << text;
}

} // namespace
