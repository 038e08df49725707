// What the batch commands' runs tell through the host program's exit status and standard
// error: a batch dialog left open when the input ends is a question not told, and with
// nothing plotted the run ends with status 3; an output another program holds open is one
// line and status 3 in every mode (one PDF per frame, drawing files, the merged PDF), however
// often the run tries it; a UI script stops at its first action that cannot be done, and
// nothing after it runs.

#include "support/host_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

class RunOutcomeHost : public testsupport::HostRunTest {
protected:
    std::string project() const { return dir_ + "/sandbox/D/Prj"; }
    // D:\Prj\frames.dxf: the four frames of the geometric batches, or the three frames of
    // the batch by frame definition with its frame library installed.
    void placeDrawing(bool byDefinition) {
        fs::create_directories(project());
        const std::string fixtures = std::string(LUMETA_FIXTURES);
        fs::copy_file(fixtures + (byDefinition ? "/batch2/catalogue.dxf" : "/batch1/frames.dxf"),
                      project() + "/frames.dxf", fs::copy_options::overwrite_existing);
        if (!byDefinition) return;
        const std::string data = dir_ + "/sandbox/C/Users/user/AppData/Roaming/Korvix";
        fs::create_directories(data);
        fs::copy_file(fixtures + "/batch2/ZUzuz_TK.tk", data + "/ZUzuz_TK.tk",
                      fs::copy_options::overwrite_existing);
    }
    // Runs the scripts on D:\Prj\frames.dxf; the exit status. Standard error is in
    // stdout.txt (the transcript goes to log.txt).
    int run(const std::string& script, const std::string& ui) {
        write("script.txt", script);
        write("ui.txt", ui);
        const int status =
            runHost(" --load 'B:\\KX_RodozAzad2025.arx' --script " + dir_ + "/script.txt --ui " + dir_ +
                    "/ui.txt --log " + dir_ + "/log.txt 'D:\\Prj\\frames.dxf'");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string fileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(RunOutcomeHost, BatchDialogLeftOpenIsNotToldAndWithNothingPlottedEndsWithStatus3) {
    auto leftOpen = [](const std::string& dialog, const std::string& command) {
        const std::string line = "not told: dialog " + dialog + " left open at the end of the input";
        return "cadhost: " + line + "\ncadhost: nothing was plotted by " + command + ": " + line + "\n";
    };
    struct Case {
        const char* name;
        bool byDefinition;
        std::string script, ui;
        int status;
        std::string err;
    } cases[] = {
        {"command 2", false, "KX_RodozAzad_2\n\n", "choose 0\n", 3, leftOpen("712", "KX_RodozAzad_2")},
        {"command 4", true, "KX_RodozAzad_4\n\n", "choose 2\n", 3, leftOpen("806", "KX_RodozAzad_4")},
        {"command 5", false, "KX_RodozAzad_5\n\n", "choose 0\n", 3, leftOpen("830", "KX_RodozAzad_5")},
        // a command typed later does not take the blame
        {"command 2, then ZOOM", false, "KX_RodozAzad_2\n\nZOOM\nE\n", "choose 0\n", 3,
         leftOpen("712", "KX_RodozAzad_2")},
        // closed by the user: nothing to tell
        {"command 2 cancelled", false, "KX_RodozAzad_2\n\n", "choose 0\ndialog 712\nclick 2\nend\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ + "/sandbox");
        placeDrawing(c.byDefinition);
        EXPECT_EQ(run(c.script, c.ui), c.status) << read("log.txt");
        EXPECT_EQ(read("stdout.txt"), c.err);
        EXPECT_FALSE(fs::exists(project() + "/PDF"));
    }
}

// A command typed twice whose runs both plot nothing: each line names its run; a command typed
// once is named alone.
TEST_F(RunOutcomeHost, ACommandTypedTwiceIsNamedWithItsRun) {
    placeDrawing(true);
    const std::string unnamed = "choose 2\ndialog 806\n  check 903 1\n  click 1\nend\n";
    const std::string question = "not told: file save \"合并后的PDF文件保存为...\" ended as Esc";
    EXPECT_EQ(run("KX_RodozAzad_4\n\nkx_rodozazad_4\n\n", unnamed + unnamed), 3) << read("log.txt");
    EXPECT_EQ(read("stdout.txt"),
              "cadhost: " + question + "\ncadhost: " + question +
                  "\ncadhost: not told: dialog 806 left open at the end of the input\n"
                  "cadhost: nothing was plotted by KX_RodozAzad_4 (run 1): " +
                  question + "\ncadhost: nothing was plotted by kx_rodozazad_4 (run 2): " + question + "\n");
    fs::remove_all(dir_ + "/sandbox");
    placeDrawing(true);
    EXPECT_EQ(run("KX_RodozAzad_4\n\n", unnamed), 3) << read("log.txt");
    EXPECT_NE(read("stdout.txt").find("cadhost: nothing was plotted by KX_RodozAzad_4: " + question + "\n"),
              std::string::npos)
        << read("stdout.txt");
}

// Command 2 on four frames, the file of the fourth frame (or the merged file) held open by
// a viewer: the other files are written, the held one keeps its bytes, and standard error
// has one line for it, the same in every mode.
TEST_F(RunOutcomeHost, OutputHeldOpenIsOneLineAndStatus3InEveryMode) {
    struct Case {
        const char* name;
        std::string ui;
        std::string held; // under D:\Prj
        std::string message;
        std::vector<std::string> written;
    } cases[] = {
        {"one PDF per frame",
         "choose 0\ndialog 712\nclick 1\nend\n",
         "PDF\\frames04.pdf",
         "Cannot write the plot file \"D:\\Prj\\PDF\\frames04.pdf\": another program holds it open; nothing "
         "was "
         "plotted.",
         {"PDF/frames01.pdf", "PDF/frames02.pdf", "PDF/frames03.pdf"}},
        {"drawing files",
         "choose 0\ndialog 712\nselect 863 6\nclick 1\nend\nmsgbox ok\n",
         "DWG\\frames04.dwg",
         "可能处于打开状态，无法覆盖 ！",
         {"DWG/frames01.dwg", "DWG/frames02.dwg", "DWG/frames03.dwg"}},
        {"merged PDF",
         "choose 0\ndialog 712\ncheck 903 1\nclick 1\nend\nfile \"D:\\Prj\\PDF\\all.pdf\"\nmsgbox ok\n",
         "PDF\\all.pdf",
         "可能处于打开状态，无法覆盖 ！",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ + "/sandbox");
        placeDrawing(false);
        std::string held = c.held;
        held[held.find('\\')] = '/';
        fs::create_directories(fs::path(project() + "/" + held).parent_path());
        std::ofstream(project() + "/" + held, std::ios::binary) << "shown in a viewer";
        EXPECT_EQ(run("@openfile D:\\Prj\\" + c.held + "\nKX_RodozAzad_2\n\n", c.ui), 3) << read("log.txt");
        const std::string target = "D:\\Prj\\" + c.held;
        EXPECT_EQ(read("stdout.txt"),
                  "cadhost: nothing was plotted to \"" + target + "\": " + c.message + "\n")
            << read("log.txt");
        EXPECT_EQ(fileText(project() + "/" + held), "shown in a viewer");
        for (const std::string& file : c.written)
            EXPECT_TRUE(fs::is_regular_file(project() + "/" + file)) << file;
    }
}

// The first action that cannot be done stops the UI script and the run: the rest of its
// block (OK) and of the command script (ZOOM) are not done, and the entries after it are
// not reported as unused; standard error names the line.
TEST_F(RunOutcomeHost, UiScriptStopsAtItsFirstLineThatCannotBeDone) {
    struct Case {
        const char* name;
        std::string ui;
        std::string err;
    } cases[] = {
        {"a control the dialog lacks", "choose 0\ndialog 712\ncheck 9030 1\nclick 1\nend\nmsgbox ok\n",
         "cadhost: ui script: line 3: cannot: check 9030 (no such control)\n"},
        {"an item the chooser lacks", "choose 9\ndialog 712\nclick 1\nend\n",
         "cadhost: ui script: line 1: cannot: choose 9 in \"自动遍历\" (no such entry)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_ + "/sandbox");
        placeDrawing(false);
        EXPECT_EQ(run("KX_RodozAzad_2\n\nZOOM\nE\n", c.ui), 1) << read("log.txt");
        EXPECT_EQ(read("stdout.txt"), c.err);
        const std::string log = read("log.txt");
        EXPECT_EQ(log.find("Command: Plot_Temp1"), std::string::npos) << log;
        EXPECT_EQ(log.find("Command: ZOOM"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(project() + "/PDF"));
    }
}

} // namespace
