// The host program: a command script against a fixture drawing, the transcript, --save,
// demand loading and a refused module.
#include "host_test_support.h"
#include "support/fan_out_drawing.h"

#include "cad/host.h"
#include "os/registry.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include <sys/wait.h>

using hosttest::binDir;

namespace {

class CadHostRun : public testsupport::HostRunTest {
protected:
    // Puts the options from fixtureDrive("host") before the test's own arguments. The result is
    // the raw status from runHost: the test at 387 decodes it with WIFEXITED and WEXITSTATUS,
    // while the tests that compare it with 0 pass only on a normal exit with status 0.
    int run(const std::string& args) { return runHost(testsupport::fixtureDrive("host") + " " + args); }
};

} // namespace

TEST_F(CadHostRun, ScriptRunsTwoCommandsAgainstAFixtureAndWritesTheTranscript) {
    write("script.txt", "TESTCMD\nTESTERASE\n50,35\nNOSUCH\n10,10\nTESTASK\n");
    // The line starting with '#' is a comment in the UI script. The single "msgbox no" entry is
    // the answer that TESTASK's box gets, logged as "-> no".
    write("ui.txt", "# the person's answers in the window system\nmsgbox no\n");
    int rc = run("--load 'B:\\KX_TestModule.arx' --script " + dir_ + "/script.txt --ui " + dir_ +
                 "/ui.txt --log " + dir_ + "/log.txt --save 'C:\\out\\saved.dxf' " +
                 std::string(LUMETA_FIXTURES) + "/host/frames.dxf");
    ASSERT_EQ(rc, 0) << read("stdout.txt");
    std::string log = read("log.txt");
    // inOrder needs each string to appear in the log after the one before it. TESTQUEUED is
    // expected right after TESTCMD ends even though the script never types it, and the unload
    // comes last, after the save.
    EXPECT_TRUE(
        inOrder(log, {
                         "test module loaded from B:\\KX_TestModule.arx",
                         "test module: documents open at load: 1", // --load: into the open drawing
                         "menubar \"文件(&F)\" | \"编辑(&E)\" | \"视图(&V)\" | \"插入(&I)\" | \"格式(&O)\" | "
                         "\"工具(&T)\" | \"绘图(&D)\" | \"标注(&N)\" | \"修改(&M)\" | \"参数(&P)\" | "
                         "\"窗口(&W)\" | \"帮助(&H)\"",
                         "Command: TESTCMD",
                         "test module: TESTCMD ran",
                         "test module: TESTCMD ends",
                         "Command: TESTQUEUED",
                         "test module: TESTQUEUED ran",
                         "Command: TESTERASE",
                         "Object to erase: 50,35",
                         "test module: erased CIRCLE",
                         "Command: NOSUCH",
                         "Unknown command \"NOSUCH\".  Press F1 for help.",
                         "Command: 10,10",
                         "input line 5 answers no prompt: \"10,10\"",
                         "Command: TESTASK",
                         "msgbox \"Korvix\" \"继续吗 ?\" -> no",
                         "test module: answer no",
                         "saved C:\\out\\saved.dxf",
                         "test module unloaded",
                     }));
    // No empty input may be echoed at the command prompt, so no blank script line reached it.
    EXPECT_EQ(log.find("Command: \n"), std::string::npos);
    // The saved drawing opens in an outside reader, without the erased circle.
    std::string check = "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                        "print(sorted(e.dxftype() for e in d.modelspace()))\" " +
                        dir_ + "/sandbox/C/out/saved.dxf > " + dir_ + "/check.txt 2>&1";
    // An ASSERT, because the expected list below means nothing if the outside reader could not
    // run. The reader's own errors go to check.txt, which is shown on failure.
    ASSERT_EQ(std::system(check.c_str()), 0) << read("check.txt");
    // The types are sorted, so order in the file does not matter. CIRCLE is absent because
    // TESTERASE removed it before the save.
    EXPECT_EQ(read("check.txt"), "['INSERT', 'LINE', 'LINE', 'LINE', 'LINE', 'LWPOLYLINE', 'TEXT']\n");
}

// A line of the command script for another program that cannot be done fails the run
// as a UI action that cannot be done does: one line in words on standard error and in the
// transcript, and nothing after it is done.
TEST_F(CadHostRun, OtherProgramLinesThatCannotBeDoneFailTheRun) {
    // Each pair is a script line for the other program and the exact reason the host must give for
    // it. The third case has no path at all, so its reason ends after "sandbox: ".
    const std::pair<std::string, std::string> cases[] = {
        {"@openfile C:\\none.txt", "input line 1: cannot open C:\\none.txt: the file does not exist"},
        {"@closefile \"C:\\none.txt\"", "input line 1: not open in the other program: C:\\none.txt"},
        {"@openfile", "input line 1: not a path in the sandbox: "},
    };
    for (const auto& [line, said] : cases) {
        // TESTCMD follows the failing line, so its absence from the log at 391 shows that nothing
        // after the failure ran.
        write("script.txt", line + "\nTESTCMD\n");
        const int status =
            run("--load 'B:\\KX_TestModule.arx' --script " + dir_ + "/script.txt --log " + dir_ + "/log.txt");
        // A run that did not exit normally becomes -1 here, so it can never match the expected
        // status 1.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << line;
        // stdout.txt must hold exactly this one prefixed line and nothing else.
        EXPECT_EQ(read("stdout.txt"), "cadhost: " + said + "\n");
        const std::string log = read("log.txt");
        EXPECT_NE(log.find(said), std::string::npos) << log;
        EXPECT_EQ(log.find("TESTCMD"), std::string::npos) << log;
    }
}

// The script's empty second line is an Enter, and "choose 2" is the one UI answer that the search
// uses.
TEST_F(CadHostRun, FrameSearchLeavesMarkersThatTheSaveAndTheExitHandle) {
    // The search module's markers are objects of its classes, live in the drawing at exit.
    std::string log = runScripts(testsupport::fixtureDrive("search") +
                                     " --load 'B:\\KX_SearchTest.arx' --save 'C:\\out\\searched.dxf'",
                                 "TESTFINDFRAMES\n\n", "choose 2\n", "'F:\\model_and_layout.dxf'");
    // The marker line for the frame must come before the save, so the markers exist when the
    // drawing is written.
    EXPECT_TRUE(inOrder(log, {"1 0 0.000,0.000 420.000,297.000", "saved C:\\out\\searched.dxf"}));
    // A plain text search of the saved file is enough to show that the marker class was written
    // out with the drawing.
    EXPECT_NE(read("sandbox/C/out/searched.dxf").find("Temp_PlotRec"), std::string::npos);
}

// No --load is given here, so the module can only arrive through the sandbox registry that
// registerApp writes.
TEST_F(CadHostRun, DemandLoadsRegisteredModulesAndFailsOnOneThatCannotLoad) {
    // An installer registered the test module in the sandbox's registry.
    auto registerApp = [&](const std::wstring& name, const std::wstring& loader) {
        // The registry root moves to the sandbox before any key is written, so the registrations
        // land where the host started with --root will look.
        ASSERT_EQ(os::setRoot(dir_ + "/sandbox"), os::Status::ok);
        ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
        os::RegKey k;
        ASSERT_EQ(os::regCreateKey(os::RegRoot::localMachine,
                                   std::wstring(cad::kHostProductKey) + L"\\Applications\\" + name, k),
                  os::Status::ok);
        // LOADCTRLS is written as the value 2, and LOADER names the module file on drive B:.
        os::regSetDword(k, L"LOADCTRLS", 2);
        os::regSetString(k, L"LOADER", loader);
        // Written only in this process; the host process started by run reads the keys afterwards.
        os::reset();
    };
    registerApp(L"KX_Test", L"B:\\KX_TestModule.arx");
    write("script.txt", "TESTCMD\n");
    // With demand loading, the module sees 0 open documents at load, where --load at 341 saw 1.
    ASSERT_EQ(run("--script " + dir_ + "/script.txt --log " + dir_ + "/log.txt"), 0) << read("stdout.txt");
    // As the host starts, registered modules load before the drawing opens.
    EXPECT_TRUE(inOrder(read("log.txt"), {"test module loaded from B:\\KX_TestModule.arx",
                                          "test module: documents open at load: 0", "Command: TESTCMD",
                                          "test module: TESTCMD ran", "Command: TESTQUEUED"}));

    // A registered module that cannot load stops the run before its commands.
    registerApp(L"KX_Broken", L"B:\\NoEntry.arx");
    EXPECT_NE(run("--script " + dir_ + "/script.txt --log " + dir_ + "/log2.txt"), 0);
    EXPECT_NE(read("stdout.txt").find("cadhost: Unable to load B:\\NoEntry.arx: it has no acrxEntryPoint."),
              std::string::npos)
        << read("stdout.txt");
    // Checked in a separate log, log2.txt, so the earlier run's TESTCMD lines cannot satisfy this
    // test.
    EXPECT_EQ(read("log2.txt").find("Command: TESTCMD"), std::string::npos);
}

// The host program as a tool: help, wrong arguments and failures at run time, each with its
// exit status and its reasons on standard error and, when there is a log, in the log too.
TEST_F(CadHostRun, ExitStatusAndReportOfEachFailure) {
    // One row per invocation. A null script or ui leaves the file from an earlier row in place,
    // but only rows built on withScripts point the host at those files.
    struct Case {
        const char* name;
        std::string args; // "@" stands for the test's folder
        const char* script;
        const char* ui;
        // The statuses used here are 0 for help and success, 2 for wrong arguments (which also
        // print the usage line) and 1 for failures at run time.
        int status;
        // Each reason must appear on standard error after "cadhost: ". It is also looked for in
        // the log when the status is 1 and the row uses the default log.
        std::vector<std::string> reasons;
        bool usage = false;      // the usage line follows the reason
        // When this is non-empty, the text must not appear in the log. It shows that the run
        // stopped before a command ran, or before the "never used" report.
        std::string absent = {}; // not in the log
    };
    const std::string withScripts = " --load 'B:\\KX_TestModule.arx' --script @/script.txt --ui @/ui.txt";
    // The "never used" row fails with status 1 because UI entries are left over: the first has
    // leading spaces, and "end" is not counted as an unused entry.
    const std::vector<Case> cases = {
        {"help", "--help", nullptr, nullptr, 0, {}},
        {"short help", "-h", nullptr, nullptr, 0, {}},
        {"unknown option", "--bogus", nullptr, nullptr, 2, {"unknown option --bogus"}, true},
        {"option without value", "--load", nullptr, nullptr, 2, {"--load needs a value"}, true},
        {"two drawings", "a.dxf b.dxf", nullptr, nullptr, 2, {"more than one drawing: b.dxf"}, true},
        {"missing drawing", "'F:\\nosuch.dxf'", nullptr, nullptr, 1, {"cannot open F:\\nosuch.dxf"}},
        {"missing module",
         "--load 'B:\\Missing.arx'",
         nullptr,
         nullptr,
         1,
         {"Unable to load B:\\Missing.arx: the file does not exist."}},
        {"module without entry point",
         "--load 'B:\\NoEntry.arx'",
         nullptr,
         nullptr,
         1,
         {"Unable to load B:\\NoEntry.arx: it has no acrxEntryPoint."}},
        {"save onto a folder",
         "--save 'C:\\Program Files'",
         nullptr,
         nullptr,
         1,
         {"cannot save C:\\Program Files"}},
        {"save outside the sandbox",
         "--save /nonexistent/out.dxf",
         nullptr,
         nullptr,
         1,
         {"cannot save /nonexistent/out.dxf: not inside the sandbox or a mapped drive"}},
        {"log is a folder", "--log @", nullptr, nullptr, 1, {"cannot write the log @"}},
        {"log device full", "--log /dev/full", nullptr, nullptr, 1, {"cannot write the log /dev/full"}},
        {"script is a folder", "--script @", nullptr, nullptr, 1, {"the script @ is a folder"}},
        {"UI script is a folder", "--ui @", nullptr, nullptr, 1, {"the UI script @ is a folder"}},
        {"UI script with an error: nothing runs",
         withScripts,
         "TESTCMD\n",
         "msgbox yes\nmsgbox maybe\n",
         1,
         {"ui script: line 2: bad 'msgbox' entry"},
         false,
         "Command: TESTCMD"},
        {"UI entries never used",
         withScripts,
         "TESTASK\n",
         "msgbox no\n  choose 3\ndialog 5\nend\n",
         1,
         {"ui script: line 2: never used: choose 3", "ui script: line 3: never used: dialog 5"}},
        {"UI action that cannot be done: the box has no OK",
         withScripts,
         "TESTASK\n",
         "# the box asks yes or no\nmsgbox ok\n",
         1,
         {"ui script: line 2: cannot: answer ok to a box without that button"}},
        {"the UI script stops at its first action that cannot be done: what follows is not used",
         withScripts,
         "TESTASK\nTESTASK\n",
         "msgbox ok\nmsgbox no\n",
         1,
         {"ui script: line 1: cannot: answer ok to a box without that button"},
         false,
         "never used"},
        {"every UI entry used", withScripts, "TESTASK\n", "msgbox no\n", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces every '@' with the test folder, searching again from the start after each
        // replacement.
        auto here = [&](std::string text) {
            for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir_);
            return text;
        };
        // Removes the previous row's log, so a row whose host never writes one reads no leftover
        // text.
        std::remove((dir_ + "/log.txt").c_str());
        if (c.script) write("script.txt", c.script);
        if (c.ui) write("ui.txt", c.ui);
        // A row that names its own --log does not get the default one added. Its log is then not
        // read for the reasons at 534.
        const bool ownLog = c.args.find("--log") != std::string::npos;
        // The host is called directly rather than through run, so standard output and standard
        // error land in separate files. Drive B: is the build's binary folder, where the
        // 'B:\...arx' modules resolve.
        const std::string cmd = binDir() + "/cadhost --root " + dir_ + "/sandbox --drive B=" + binDir() +
                                testsupport::fixtureDrive("host") +
                                (ownLog ? "" : " --log " + dir_ + "/log.txt") + " " + here(c.args) + " > " +
                                dir_ + "/out.txt 2> " + dir_ + "/err.txt";
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc));
        EXPECT_EQ(WEXITSTATUS(rc), c.status);
        const std::string err = read("err.txt"), log = read("log.txt");
        // Standard error is empty exactly when the status is 0. For example, "--help" exits 0 and
        // says nothing there, while "--bogus" exits 2 with a reason.
        EXPECT_EQ(err.empty(), c.status == 0) << err;
        for (const std::string& reason : c.reasons) {
            EXPECT_NE(err.find("cadhost: " + here(reason)), std::string::npos) << err;
            if (c.status == 1 && !ownLog) {
                EXPECT_NE(log.find(here(reason)), std::string::npos) << log;
            }
        }
        // The usage line must appear only in the rows flagged with usage, which are the three that
        // exit with status 2.
        EXPECT_EQ(err.find("usage: cadhost") != std::string::npos, c.usage) << err;
        if (!c.absent.empty()) {
            EXPECT_EQ(log.find(c.absent), std::string::npos) << log;
        }
    }
}

TEST_F(CadHostRun, HelpTellsTheFormatsAndItsPlotExampleWritesAPdf) {
    // runHost is called directly, without the fixture drive options, since help needs no drawing.
    ASSERT_EQ(runHost("--help"), 0);
    const std::string help = read("stdout.txt");
    for (const char* part : {"--drive X=DIR", "--ui FILE", "Command script", "UI script",
                             "Sandbox and drives", "    dialog 825", "Exit status"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    // The command-script example, run on the sample drawing as it stands in the help.
    std::istringstream in(help.substr(help.find("    -plot\n")));
    std::string script;
    // rfind with position 0 can only match at the start, so it works as a starts-with test.
    for (std::string line; std::getline(in, line) && line.rfind("    ", 0) == 0;)
        script += line.substr(4) + "\n";
    write("plot.txt", script);
    ASSERT_EQ(runHost("--drive E=" + std::string(LUMETA_SOURCE_DIR) + "/examples --script " + dir_ +
                      "/plot.txt --log " + dir_ + "/log.txt 'E:\\sample.dxf'"),
              0)
        << read("stdout.txt");
    EXPECT_NE(read("log.txt").find("plotted \"C:\\sample.pdf\" with \"DWG To PDF.pc3\""), std::string::npos)
        << read("log.txt");
    // The written file must begin with the PDF header "%PDF-".
    EXPECT_EQ(read("sandbox/C/sample.pdf").rfind("%PDF-", 0), 0u);
}

// A drawing of 2.5 KB whose 48 references each nest 349,524 references of a block opens,
// plots and saves: the plot draws nested references until its budget of generated geometry is
// spent and says that it left the rest out, and the saved drawing holds all of it.
TEST_F(CadHostRun, FanOutOfNestedReferencesOpensPlotsAndSaves) {
    // According to the check at 596, F0 holds one line, and each of F1 to F9 holds four references
    // to the block one level below. One reference to F9 therefore nests 4 + 16 + … + 4^9 = 349,524
    // references, and model space has 48 such references followed by a circle.
    const std::string drawing = testsupport::fanOutDrawing(9, 48);
    ASSERT_LT(drawing.size(), 3000u);
    write("fan.dxf", drawing);
    // The typed answers to the -plot prompts, one per line, ending with the output file
    // C:\fan.pdf.
    write("plot.txt", "-plot\nYes\nModel\nDWG To PDF.pc3\nISO_full_bleed_A3_(420.00_x_297.00_MM)\nMillimeters\n"
                      "Landscape\nNo\nExtents\nFit\nCenter\nNo\n.\nYes\nAs\nC:\\fan.pdf\nNo\nYes\n");
    ASSERT_EQ(runHost("--drive E=" + dir_ + " --script " + dir_ + "/plot.txt --log " + dir_ +
                      "/log.txt --save 'C:\\saved.dxf' 'E:\\fan.dxf'"),
              0)
        << read("stdout.txt");
    const std::string log = read("log.txt");
    // A file of a few kilobytes makes little more than the fixed 16,777,216 points.
    std::smatch said;
    // The capture holds the point count at which the plot stopped generating geometry.
    ASSERT_TRUE(std::regex_search(log, said, std::regex("The geometry generated for the plot passed ([0-9]+) points; "
                                                        "the rest of the plot was left out.")))
        << log;
    const double limit = std::stod(said[1].str());
    // The count must reach the budget of 16,777,216 points and may pass it by less than 65,536
    // points.
    EXPECT_GE(limit, 16777216.0);
    EXPECT_LT(limit, 16777216.0 + 65536.0);
    // said[0] is the whole budget message. It must come before the plot report, and the plot
    // report before the save, so the plot still finished and wrote its file.
    EXPECT_TRUE(inOrder(log, {said[0].str(),
                              "plotted \"C:\\fan.pdf\" with \"DWG To PDF.pc3\" on paper \"ISO full bleed A3 "
                              "(420.00 x 297.00 毫米)\" (420 x 297 mm)",
                              "saved C:\\saved.dxf"}));
    EXPECT_EQ(read("sandbox/C/fan.pdf").rfind("%PDF-", 0), 0u);
    // The saved drawing, read by an outside reader: every block and reference is there.
    const std::string check =
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
        "print(sorted(e.dxftype() for e in d.modelspace()).count('INSERT'), "
        "[[e.dxf.name for e in d.blocks.get('F%d' % i)] for i in range(1, 10)] == [['F%d' % (i - 1)] * 4 for i in range(1, 10)], "
        "[e.dxftype() for e in d.blocks.get('F0')], [e.dxftype() for e in d.modelspace()][-1])\" " +
        dir_ + "/sandbox/C/saved.dxf > " + dir_ + "/check.txt 2>&1";
    ASSERT_EQ(std::system(check.c_str()), 0) << read("check.txt");
    // The output reads: 48 references in model space, the F1 to F9 chain intact, a single LINE in
    // F0, and the circle last.
    EXPECT_EQ(read("check.txt"), "48 True ['LINE'] CIRCLE\n");
}

// A plot the host was asked for that wrote nothing: the run goes on, and ends with one line
// per output not written and status 3. A name the host's file system takes but the one under
// the sandbox cannot hold (86 CJK characters and ".pdf": 262 bytes) is too long for the folder;
// a superscript port number names a device.
TEST_F(CadHostRun, PlotThatWritesNothingEndsWithStatus3) {
    // Builds the same -plot answers as at 573 for the given output file.
    auto plot = [](const std::string& file) {
        return "-plot\nYes\nModel\nDWG To PDF.pc3\nISO_full_bleed_A3_(420.00_x_297.00_MM)\nMillimeters\n"
               "Landscape\nNo\nExtents\nFit\nCenter\nNo\n.\nYes\nAs\n" +
               file + "\nNo\nYes\n";
    };
    std::filesystem::create_directories(dir_ + "/sandbox/C");
    // A plain file named "blocked" makes every C:\blocked\... folder impossible to create.
    write("sandbox/C/blocked", "a file where the plot's folder should be");
    std::string tooLong = "C:\\";
    // Each appended sequence is 3 bytes. 86 of them make 258 bytes, and ".pdf" brings the name to
    // 262 bytes and 90 characters, past the 255 that fit.
    for (int k = 0; k < 86; ++k) tooLong += "\xE5\x9B\xBE";
    tooLong += ".pdf";
    // Five plots run in one script. Only C:\b.pdf, in the middle, can be written, so the run must
    // keep going after the first failure.
    write("script.txt", plot("C:\\blocked\\a.pdf") + plot("C:\\b.pdf") + plot("C:\\blocked\\c.pdf") +
                            plot(tooLong) + plot("C:\\COM\xC2\xB9.pdf"));
    const std::string cmd = binDir() + "/cadhost --root " + dir_ +
                            "/sandbox --drive E=" + std::string(LUMETA_SOURCE_DIR) + "/examples --script " +
                            dir_ + "/script.txt --log " + dir_ + "/log.txt 'E:\\sample.dxf' > " + dir_ +
                            "/out.txt 2> " + dir_ + "/err.txt";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    // Status 3 marks a run that finished but left at least one requested plot unwritten.
    EXPECT_EQ(WEXITSTATUS(rc), 3) << read("err.txt");
    // Standard error holds exactly four lines, one per unwritten plot, in script order, with none
    // for b.pdf.
    EXPECT_EQ(read("err.txt"),
              "cadhost: nothing was plotted to \"C:\\blocked\\a.pdf\": Cannot write the plot file "
              "\"C:\\blocked\\a.pdf\": the file \"C:\\blocked\" stands where a folder should be; nothing was "
              "plotted.\n"
              "cadhost: nothing was plotted to \"C:\\blocked\\c.pdf\": Cannot write the plot file "
              "\"C:\\blocked\\c.pdf\": the file \"C:\\blocked\" stands where a folder should be; nothing was "
              "plotted.\n"
              "cadhost: nothing was plotted to \"" +
                  tooLong + "\": Cannot write the plot file \"" + tooLong +
                  "\": the name is too long for the folder: its 90 characters take 262 bytes there, at most "
                  "255 fit; nothing was plotted.\n"
                  "cadhost: nothing was plotted to \"C:\\COM\xC2\xB9.pdf\": Cannot write the plot file "
                  "\"C:\\COM\xC2\xB9.pdf\": the name \"COM\xC2\xB9.pdf\" is reserved for a device; nothing "
                  "was plotted.\n");
    EXPECT_TRUE(inOrder(read("log.txt"), {"Cannot write the plot file \"C:\\blocked\\a.pdf\": the file \"C:\\blocked\" "
                                          "stands where a folder should be; nothing was plotted.",
                                          "Cannot write the plot file \"C:\\blocked\\c.pdf\": the file \"C:\\blocked\" "
                                          "stands where a folder should be; nothing was plotted."}));
    // b.pdf is written even though a plot before it failed.
    EXPECT_EQ(read("sandbox/C/b.pdf").rfind("%PDF-", 0), 0u);
}

// A plot stopped by a damaged plotter configuration (the layout's device, refused when read)
// wrote nothing: status 3, with the host's message on standard error.
TEST_F(CadHostRun, PlotStoppedByADamagedPlotterConfigurationEndsWithStatus3) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    // The drawing's Model layout names Broken.pc3 as its plot device, so the -plot below uses that
    // device by default.
    ASSERT_TRUE(runPython("import ezdxf\n"
                          "doc = ezdxf.new('R2010')\n"
                          "doc.modelspace().add_line((0, 0), (100, 100))\n"
                          "doc.layouts.get('Model').dxf_layout.dxf.plot_configuration_file = 'Broken.pc3'\n"
                          "doc.saveas('" +
                          dir_ + "/broken.dxf')\n"));
    // The plotter configuration folder under the sandbox's C: drive, where the host looks for the
    // layout's device.
    const std::string plotters =
        "sandbox/C/Users/user/AppData/Roaming/Autodesk/AutoCAD 2025/R25.0/chs/Plotters";
    std::filesystem::create_directories(dir_ + "/" + plotters);
    write(plotters + "/Broken.pc3", "not a plotter configuration\n");
    // Each empty line accepts the default at its prompt.
    write("script.txt", "-plot\nNo\nModel\n\n\n"); // the page setup and the device by default
    const std::string cmd = binDir() + "/cadhost --root " + dir_ + "/sandbox --drive E=" + dir_ +
                            " --script " + dir_ + "/script.txt --log " + dir_ +
                            "/log.txt 'E:\\broken.dxf' > " + dir_ + "/out.txt 2> " + dir_ + "/err.txt";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    // Both files are shown on failure, since the reason for the device's refusal appears only in
    // the log.
    EXPECT_EQ(WEXITSTATUS(rc), 3) << read("err.txt") << read("log.txt");
    EXPECT_EQ(read("err.txt"),
              "cadhost: nothing was plotted to \"Broken.pc3\": Plot device \"Broken.pc3\" not "
              "found; nothing was plotted.\n");
    const std::string log = read("log.txt");
    // The log keeps the reason the file was refused, while standard error has only the final "not
    // found" line.
    EXPECT_NE(log.find("is damaged and is not used"), std::string::npos) << log;
    EXPECT_NE(log.find("Plot device \"Broken.pc3\" not found; nothing was plotted."), std::string::npos)
        << log;
}

TEST_F(CadHostRun, DemoFailsWithoutTheHostProgramOrTheModule) {
    const std::string demo = "bash " + std::string(LUMETA_SOURCE_DIR) + "/examples/run_demo.sh " + dir_ +
                             " > " + dir_ + "/demo.txt 2>&1";
    // dir_ has no bin folder yet, so the demo has neither the host nor the module.
    EXPECT_NE(std::system(demo.c_str()), 0); // nothing built
    std::filesystem::create_directories(dir_ + "/bin");
    // A link to the built host alone. The demo must still fail, and its output must report that
    // something "is missing".
    std::filesystem::create_symlink(binDir() + "/cadhost", dir_ + "/bin/cadhost");
    EXPECT_NE(std::system(demo.c_str()), 0); // the host program without the module
    EXPECT_NE(read("demo.txt").find("is missing"), std::string::npos) << read("demo.txt");
}
