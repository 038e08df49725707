// The core dialogs in the host program: an alias typed with blanks in the
// quick-command dialog, the menu rebuilt with it, and the alias answering.
#include "support/host_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

namespace {

// run passes the module load option, together with the command and UI scripts, to runScripts and
// returns its text output.
class CadHostDialogs : public testsupport::HostRunTest {
protected:
    std::string run(const std::string& script, const std::string& ui) {
        return runScripts("--load 'B:\\KX_RodozAzad2025.arx'", script, ui);
    }
    // Returns true when each wanted fragment is found on a line after the line that matched the
    // previous fragment. Other lines may sit in between, each line can match at most one fragment,
    // and an empty list is always in order.
    static bool inOrder(const std::string& text, const std::vector<std::string>& lines) {
        std::istringstream in(text);
        std::string line;
        std::size_t next = 0;
        while (next < lines.size() && std::getline(in, line))
            if (line.find(lines[next]) != std::string::npos) ++next;
        return next == lines.size();
    }
};

TEST_F(CadHostDialogs, AliasTypedWithBlanksIsStoredMenuRebuiltAndAnswers) {
    // Skips rather than fails when the host program or the module is absent from binDir.
    if (!std::filesystem::exists(testsupport::binDir() + "/cadhost") ||
        !std::filesystem::exists(testsupport::binDir() + "/KX_RodozAzad2025.arx"))
        GTEST_SKIP() << "host program or module not built";
    // Three commands run in turn. Each UI block scripts the dialog with that id when it opens: the
    // first types "a b c" into control 202 and clicks 1, and the last dumps its contents so the
    // version line reaches the log.
    std::string log = run("KX_RodozAzad_9\nabc\nKX_RodozAzad_11\n",
                          "dialog 253\n  cell 1164 8 1\n  text 202 \"a b c\"\n  click 1\nend\n"
                          "dialog 825\n  click 2\nend\n"
                          "dialog 251\n  dump\n  click 2\nend\n");
    EXPECT_TRUE(inOrder(log,
                        {
                            "Command: KX_RodozAzad_9",
                            "dialog 253 \"快捷命令配置\"",
                            "\"打印设置--abc\" -> \"KX_RodozAzad_14 \"",
                            "Command: abc",
                            "dialog 825 \"打印设置\"",
                            "Command: KX_RodozAzad_11",
                            "dialog 251 \"关于Korvix...\"",
                            "V2024.04.26",
                        }))
        << log;
    // the alias is in the saved configuration without its blanks
    const std::string cfg = read("sandbox/C/Users/user/AppData/Roaming/Korvix/ZUzuz_Cfg.cfg");
    EXPECT_NE(cfg.find("abc"), std::string::npos);
    EXPECT_EQ(cfg.find("a b c"), std::string::npos);
}

} // namespace
