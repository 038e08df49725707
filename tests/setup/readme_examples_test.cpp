// The README's examples are the ones that run: its UI script of the demo is the demo's own,
// and every shell example that starts the host program or the installer runs as written
// (build/release standing for this build, the sandbox and drawings folders for the test's own).
#include "support/host_run.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fenced code blocks of a Markdown text.
std::vector<std::string> codeBlocks(const std::string& text) {
    std::vector<std::string> blocks;
    std::istringstream in(text);
    std::string line, block;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("```", 0) == 0) {
            if (inside) blocks.push_back(block);
            inside = !inside;
            block.clear();
            continue;
        }
        if (inside) block += line + "\n";
    }
    return blocks;
}

// The entries of a UI script: comments and blank lines dropped, each line trimmed.
std::vector<std::string> uiEntries(const std::string& script) {
    std::vector<std::string> out;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        bool quoted = false;
        std::size_t cut = line.size();
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '"') quoted = !quoted;
            if (line[i] == '#' && !quoted) {
                cut = i;
                break;
            }
        }
        line = line.substr(0, cut);
        const std::size_t a = line.find_first_not_of(" \t"), b = line.find_last_not_of(" \t\r");
        if (a != std::string::npos) out.push_back(line.substr(a, b - a + 1));
    }
    return out;
}

class ReadmeExamplesTest : public testsupport::HostRunTest {};

TEST_F(ReadmeExamplesTest, TheDemoScriptShownIsTheDemosOwn) {
    const std::string source = LUMETA_SOURCE_DIR;
    const std::vector<std::string> demo = uiEntries(readFile(source + "/examples/demo.ui"));
    int shown = 0;
    for (const std::string& block : codeBlocks(readFile(source + "/README.md")))
        if (block.rfind("dialog 804", 0) == 0 && block.find("choose 0") != std::string::npos) {
            EXPECT_EQ(uiEntries(block), demo) << block;
            ++shown;
        }
    EXPECT_EQ(shown, 1);
}

TEST_F(ReadmeExamplesTest, ShellExamplesRunAsWritten) {
    const std::string source = LUMETA_SOURCE_DIR;
    namespace fs = std::filesystem;
    // build/release is this build (by its own path: the installer finds its package by where it
    // lies); examples are the sources'.
    const std::string build = fs::canonical(testsupport::binDir() + "/..").string();
    fs::create_directories(dir_ + "/work");
    fs::create_directory_symlink(source + "/examples", dir_ + "/work/examples");
    int ran = 0;
    for (std::string block : codeBlocks(readFile(source + "/README.md"))) {
        const bool runs = block.find("bin/cadhost ") != std::string::npos ||
                          block.find("package/SetUp.EXE ") != std::string::npos;
        if (!runs) continue;
        // The build is there already; the sandbox and drawings are the test's.
        block = std::regex_replace(block, std::regex("^cmake --build [^\n]*\n", std::regex::multiline), "");
        block = std::regex_replace(block, std::regex("build/release"), build);
        // The folder of the user's own that the examples make (and use from block to block, as
        // in one shell) is the test's.
        block = std::regex_replace(block, std::regex("work=\\$\\(mktemp -d\\)"), "work=" + dir_);
        write("example.sh", "set -e\nwork=" + dir_ + "\ncd " + dir_ + "/work\n" + block);
        const std::string cmd = "bash " + dir_ + "/example.sh < /dev/null > " + dir_ + "/example_out.txt 2>&1";
        const int rc = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << block << read("example_out.txt");
        ++ran;
    }
    EXPECT_GE(ran, 3);
    // What the examples say they leave: the plotted sample, the frame defined by command 3,
    // the installed module.
    EXPECT_EQ(read("sandbox/C/sample.pdf").rfind("%PDF-", 0), 0u);
    EXPECT_NE(read("sandbox/C/Users/user/AppData/Roaming/Korvix/ZUzuz_TK.tk").find("TK_A3"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(dir_ + "/sandbox/C/Korvix/Korvix批打印软件/KX_RodozAzad2025.ARX"));
}

} // namespace
