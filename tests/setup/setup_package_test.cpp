// The package the build assembles, installed by its SetUp.EXE into a fresh sandbox, and the
// host program started on that sandbox without being told which module to load.
#include "support/host_run.h"

#include <cstdlib>
#include <sys/wait.h>
#include <string>

namespace {

class SetupPackageTest : public testsupport::HostRunTest {
protected:
    std::string package() const { return testsupport::binDir() + "/../package"; }
    // Runs the package's installer on the test's sandbox with the UI script; its transcript.
    std::string runSetUp(const std::string& ui) {
        write("setup_ui.txt", ui);
        const std::string cmd = package() + "/SetUp.EXE --root " + dir_ + "/sandbox --drive E=" + package() +
                                " --ui " + dir_ + "/setup_ui.txt --log " + dir_ + "/setup_log.txt > " + dir_ +
                                "/setup_out.txt 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << read("setup_out.txt") << read("setup_log.txt");
        return read("setup_log.txt");
    }
};

TEST_F(SetupPackageTest, InstalledModuleLoadsAtHostStartAndKnowsEveryCommand) {
    const std::string setupLog = runSetUp("dialog 141\n"
                                          "  dump\n"
                                          "  text 1000 \"C:\\\\Korvix\"\n"
                                          "  click 1022\n"
                                          "  click 1\n"
                                          "end\n");
    EXPECT_NE(setupLog.find("dialog 141 \"Korvix批打印软件安装\""), std::string::npos) << setupLog;
    EXPECT_NE(setupLog.find("Korvix批打印软件 V2024.4.26 (64位版本)"), std::string::npos) << setupLog;
    EXPECT_EQ(setupLog.find("msgbox"), std::string::npos) << setupLog;
    for (const char* name : {"KX_RodozAzad2025.ARX", "itextsharp.dll", "PdfSharp.Charting.dll",
                             "PdfSharp.dll", "BPHelp.pdf", "Korvix.key", "Vrg2.exe", "Korvix.prt15"})
        EXPECT_TRUE(std::filesystem::is_regular_file(dir_ + "/sandbox/C/Korvix/Korvix批打印软件/" + name))
            << name;

    // Each command, then Esc for whatever it asks; dialogs it shows end as Esc would. The old
    // paper batch (command 16) sets up its plot before its dialog shows: that dialog left
    // unanswered ends the run with status 3.
    std::string script;
    for (int n = 1; n <= 20; ++n) script += "KX_RodozAzad_" + std::to_string(n) + "\n^C\n^C\n";
    const std::string log = runScripts("", script, "", "", 3);
    EXPECT_NE(log.find("K_批打印"), std::string::npos) << log; // the module's menu: it was loaded
    EXPECT_EQ(log.find("Unknown command"), std::string::npos) << log;
    const std::string err = read("stdout.txt");
    EXPECT_NE(err.find("cadhost: nothing was plotted by KX_RodozAzad_16: not told: dialog 574 ended as Esc\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("nothing was plotted by KX_RodozAzad_1:"), std::string::npos) << err;
}

TEST_F(SetupPackageTest, ProgramRefusesWrongArgumentsAndTellsWhenItFindsNoPackage) {
    const std::string bad = package() + "/SetUp.EXE --bogus > " + dir_ + "/bad.txt 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 2);
    EXPECT_NE(read("bad.txt").find("SetUp: unknown option --bogus"), std::string::npos) << read("bad.txt");
    // Without its drive the program lies outside the sandbox: no Data folder beside it.
    write("setup_ui.txt", "dialog 141\n  click 1022\nend\nmsgbox ok\n");
    const std::string cmd = package() + "/SetUp.EXE --root " + dir_ + "/sandbox --ui " + dir_ +
                            "/setup_ui.txt --log " + dir_ + "/setup_log.txt > " + dir_ +
                            "/setup_out.txt 2>&1";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 1) << read("setup_out.txt");
    EXPECT_NE(read("setup_log.txt").find("msgbox \"Korvix软件安装\" \"未找到安装所需的Data文件夹 !"),
              std::string::npos)
        << read("setup_log.txt");
    // Nothing was installed: said on standard error with the folder looked in, and the
    // install folder made for it is gone again.
    const std::string linuxFolder = std::filesystem::canonical(package()).string();
    EXPECT_NE(
        read("setup_out.txt").find("SetUp: nothing was installed: no install package in " + linuxFolder),
        std::string::npos)
        << read("setup_out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/sandbox/C/Korvix"));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/sandbox/C"));
}

// The example drawing and its frame library, installed as the demo installs them: the
// drawing as D:\demo.dxf, the library in the plug-in's data folder.
class ExampleDrawingTest : public SetupPackageTest {
protected:
    void SetUp() override {
        SetupPackageTest::SetUp();
        runSetUp("dialog 141\n  text 1000 \"C:\\\\Korvix\"\n  click 1022\n  click 1\nend\n");
        const std::string examples = std::string(LUMETA_SOURCE_DIR) + "/examples";
        const std::string data = dir_ + "/sandbox/C/Users/user/AppData/Roaming/Korvix";
        std::filesystem::create_directories(dir_ + "/sandbox/D");
        std::filesystem::copy_file(examples + "/demo.dxf", dir_ + "/sandbox/D/demo.dxf");
        std::filesystem::copy_file(examples + "/demo.tk", data + "/ZUzuz_TK.tk",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Runs the host on D:\demo.dxf; the status, with the transcript in log.txt and standard
    // error in err.txt.
    int runOnExample(const std::string& script, const std::string& ui) {
        write("script.txt", script);
        write("ui.txt", ui);
        const std::string cmd = testsupport::binDir() + "/cadhost --root " + dir_ + "/sandbox --script " +
                                dir_ + "/script.txt --ui " + dir_ + "/ui.txt --log " + dir_ +
                                "/log.txt 'D:\\demo.dxf' > " + dir_ + "/out.txt 2> " + dir_ + "/err.txt";
        const int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }
};

// Selections see only what the view shows: zoomed in on a corner, a window around the whole
// drawing finds nothing; after ZOOM Extents the same window finds every frame.
TEST_F(ExampleDrawingTest, ZoomExtentsThenAWindowAroundTheDrawingFindsEveryFrame) {
    const std::string window = "KX_RodozAzad_4\n-100,-600\n1500,400\n\n";
    ASSERT_EQ(runOnExample("ZOOM\nC\n100,100\n200\n" + window + "ZOOM\nE\n" + window,
                           "dialog 806\n  dump\n  click 2\nend\n"),
              0)
        << read("err.txt");
    const std::string log = read("log.txt");
    EXPECT_TRUE(inOrder(log, {"Enter magnification or height <836.8500>: 200", "0 found",
                              "[All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>: E",
                              "4 found", "dialog 806 \"批打印至文件\""}))
        << log;
    EXPECT_NE(log.find("1164 list rows=4"), std::string::npos) << log;
}

// Every plot of the batch fails when its output folder is a file: the run ends with a line
// per file that was not written and status 3.
TEST_F(ExampleDrawingTest, BatchWhoseOutputFolderIsAFileEndsWithStatus3) {
    write("sandbox/D/PDF", "a file where the output folder should be");
    EXPECT_EQ(runOnExample("KX_RodozAzad_4\n\n", "choose 0\ndialog 806\n  click 1\nend\n"), 3)
        << read("err.txt") << read("log.txt");
    const std::string err = read("err.txt");
    for (const char* name :
         {"建施-01_一层平面图", "建施-02_二层平面图", "建施-03_南立面图", "结施-01_基础平面布置图"}) {
        const std::string file = std::string("D:\\PDF\\") + name + ".pdf";
        EXPECT_NE(
            err.find("cadhost: nothing was plotted to \"" + file + "\": Cannot write the plot file \"" +
                     file +
                     "\": the file \"D:\\PDF\" stands where a folder should be; nothing was plotted.\n"),
            std::string::npos)
            << err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/sandbox/D/PDF/demo.pdf"));
}

// A question the UI script leaves unanswered is on standard error as well as in the
// transcript; when it ends a command that set up a plot before anything was plotted, the run
// ends with status 3 and says so.
TEST_F(ExampleDrawingTest, UnansweredQuestionsAreOnStandardErrorAndAnUnplottedBatchEndsWithStatus3) {
    const std::string mergeName = "file save \"合并后的PDF文件保存为...\" ended as Esc";
    struct Case {
        const char* script;
        const char* ui;
        int status;
        std::vector<std::string> err;
    } cases[] = {
        // merge ticked, the merged file's name never given: nothing is plotted, and the batch
        // dialog stays open
        {"KX_RodozAzad_4\n\n", "choose 0\ndialog 806\n  check 903 1\n  click 1\nend\n", 3,
         {"cadhost: not told: " + mergeName, "cadhost: not told: dialog 806 left open at the end of the input",
          "cadhost: nothing was plotted by KX_RodozAzad_4: not told: " + mergeName}},
        // the same batch answered in full plots, and a later command's question left open
        // is only reported
        {"KX_RodozAzad_4\n\nKX_RodozAzad_3\n", "choose 0\ndialog 806\n  check 903 0\n  click 1\nend\n", 0,
         {"cadhost: not told: dialog 804 ended as Esc"}},
        // the script ends at the frame prompt: reported, and nothing was set up to plot yet
        {"KX_RodozAzad_4\n", "", 0, {"cadhost: not told: \"选择打印范围：( 回车自动进行模型/布局遍历 )\" ended as Esc"}},
        // the frame manager sets up no plot: its dialog left open is reported, status 0
        {"KX_RodozAzad_3\n", "", 0, {"cadhost: not told: dialog 804 ended as Esc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runOnExample(c.script, c.ui), c.status) << c.script << read("err.txt") << read("log.txt");
        std::string want;
        for (const std::string& line : c.err) want += line + "\n";
        EXPECT_EQ(read("err.txt"), want) << c.script;
    }
}

} // namespace
