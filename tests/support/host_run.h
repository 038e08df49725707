#pragma once
// Runs the host program for a test: a fresh temporary folder holds the
// sandbox root, the command and UI scripts, the transcript and the program's
// output; drive B: is the build's program folder.

#include "support/run_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace testsupport {

// The folder of the built programs and modules.
inline std::string binDir() {
    const char* env = std::getenv("LUMETA_BIN_DIR");
    return env && *env ? std::string(env) : std::string(LUMETA_BIN_DIR);
}

// " --drive F=<fixtures>/<area>": a fixture area as drive F:.
inline std::string fixtureDrive(const std::string& area) {
    return " --drive F=" + std::string(LUMETA_FIXTURES) + "/" + area;
}

class HostRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_host_run_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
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
    // Runs cadhost on the sandbox with the arguments; what it prints goes to
    // stdout.txt. The status as std::system gives it.
    int runHost(const std::string& args) {
        const std::string cmd = binDir() + "/cadhost --root " + dir_ + "/sandbox --drive B=" + binDir() + " " +
                                args + " > " + dir_ + "/stdout.txt 2>&1";
        return std::system(cmd.c_str());
    }
    // Runs cadhost with the options, a command script and a UI script (and the
    // drawing, when given, last); expects the exit status (success, or 3 when a plot
    // is meant to write nothing) and returns the transcript.
    std::string runScripts(const std::string& options, const std::string& script, const std::string& ui,
                           const std::string& drawing = "", int expectedStatus = 0) {
        write("script.txt", script);
        write("ui.txt", ui);
        const int status = runHost(options + " --script " + dir_ + "/script.txt --ui " + dir_ + "/ui.txt --log " +
                                   dir_ + "/log.txt" + (drawing.empty() ? "" : " " + drawing));
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, expectedStatus) << read("stdout.txt");
        return read("log.txt");
    }

    // Writes a Python program into the temporary folder and runs it with
    // Debian's interpreter (the one with ezdxf); true when it succeeded. What
    // it printed goes to out when given, and with the failure when it failed.
    bool runPython(const std::string& program, std::string* out = nullptr) {
        write("program.py", program);
        int status = -1;
        const std::string printed = runCommand("/usr/bin/python3 " + dir_ + "/program.py 2>&1", &status);
        if (out) *out = printed;
        EXPECT_EQ(status, 0) << printed;
        return status == 0;
    }

    // True when the lines occur in the text in this order (each a whole line).
    static ::testing::AssertionResult inOrder(const std::string& text,
                                              const std::vector<std::string>& lines) {
        std::istringstream in(text);
        std::string line;
        std::size_t next = 0;
        while (next < lines.size() && std::getline(in, line))
            if (line == lines[next]) ++next;
        if (next == lines.size()) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "missing or out of order: " << lines[next] << "\n--- transcript:\n"
               << text;
    }

    std::string dir_;
};

} // namespace testsupport
