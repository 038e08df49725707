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

    // Each command, then Esc for whatever it asks; dialogs it shows end as Esc would.
    std::string script;
    for (int n = 1; n <= 20; ++n) script += "KX_RodozAzad_" + std::to_string(n) + "\n^C\n^C\n";
    const std::string log = runScripts("", script, "");
    EXPECT_NE(log.find("K_批打印"), std::string::npos) << log; // the module's menu: it was loaded
    EXPECT_EQ(log.find("Unknown command"), std::string::npos) << log;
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
    EXPECT_NE(read("setup_out.txt").find("SetUp: nothing was installed: no install package in " + linuxFolder),
              std::string::npos)
        << read("setup_out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/sandbox/C/Korvix"));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/sandbox/C"));
}

} // namespace
