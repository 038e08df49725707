// The core dialogs in the host program: an alias typed with blanks in the
// quick-command dialog, the menu rebuilt with it, and the alias answering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class CadHostDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_dialogs_host_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        const char* bin = std::getenv("LUMETA_BIN_DIR");
        bin_ = bin ? bin : LUMETA_BIN_DIR;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(dir_ + "/" + name) << text; }
    std::string read(const std::string& rel) {
        std::ifstream in(dir_ + "/" + rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string run(const std::string& script, const std::string& ui) {
        write("script.txt", script);
        write("ui.txt", ui);
        std::string cmd = bin_ + "/cadhost --root " + dir_ + "/sandbox --drive B=" + bin_ +
                          " --load 'B:\\KX_RodozAzad2025.arx' --script " + dir_ + "/script.txt --ui " + dir_ +
                          "/ui.txt --log " + dir_ + "/log.txt > " + dir_ + "/stdout.txt 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << read("stdout.txt");
        return read("log.txt");
    }
    static bool inOrder(const std::string& text, const std::vector<std::string>& lines) {
        std::istringstream in(text);
        std::string line;
        std::size_t next = 0;
        while (next < lines.size() && std::getline(in, line))
            if (line.find(lines[next]) != std::string::npos) ++next;
        return next == lines.size();
    }
    std::string dir_, bin_;
};

TEST_F(CadHostDialogs, AliasTypedWithBlanksIsStoredMenuRebuiltAndAnswers) {
    if (!std::filesystem::exists(bin_ + "/cadhost") ||
        !std::filesystem::exists(bin_ + "/KX_RodozAzad2025.arx"))
        GTEST_SKIP() << "host program or module not built";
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
