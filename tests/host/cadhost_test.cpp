// The host program: a command script against a fixture drawing, the transcript, --save,
// demand loading and a refused module.
#include "host_test_support.h"

#include "cad/host.h"
#include "os/registry.h"

#include <cstdio>
#include <fstream>
#include <sstream>

using hosttest::binDir;

namespace {

class CadHostRun : public testsupport::HostRunTest {
protected:
    int run(const std::string& args) { return runHost(testsupport::fixtureDrive("host") + " " + args); }
};

} // namespace

TEST_F(CadHostRun, ScriptRunsTwoCommandsAgainstAFixtureAndWritesTheTranscript) {
    write("script.txt", "TESTCMD\nTESTERASE\n50,35\nNOSUCH\n10,10\nTESTASK\n");
    write("ui.txt", "# the person's answers in the window system\nmsgbox no\n");
    int rc = run("--load 'B:\\KX_TestModule.arx' --script " + dir_ + "/script.txt --ui " + dir_ +
                 "/ui.txt --log " + dir_ + "/log.txt --save 'C:\\out\\saved.dxf' " +
                 std::string(LUMETA_FIXTURES) + "/host/frames.dxf");
    ASSERT_EQ(rc, 0) << read("stdout.txt");
    std::string log = read("log.txt");
    EXPECT_TRUE(
        inOrder(log, {
                         "test module loaded from B:\\KX_TestModule.arx",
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
    EXPECT_EQ(log.find("Command: \n"), std::string::npos);
    // The saved drawing opens in an outside reader, without the erased circle.
    std::string check = "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                        "print(sorted(e.dxftype() for e in d.modelspace()))\" " +
                        dir_ + "/sandbox/C/out/saved.dxf > " + dir_ + "/check.txt 2>&1";
    ASSERT_EQ(std::system(check.c_str()), 0) << read("check.txt");
    EXPECT_EQ(read("check.txt"), "['INSERT', 'LINE', 'LINE', 'LINE', 'LINE', 'LWPOLYLINE', 'TEXT']\n");
}

TEST_F(CadHostRun, FrameSearchLeavesMarkersThatTheSaveAndTheExitHandle) {
    // The search module's markers are objects of its classes, live in the drawing at exit.
    std::string log = runScripts(testsupport::fixtureDrive("search") +
                                     " --load 'B:\\KX_SearchTest.arx' --save " + "'C:\\out\\searched.dxf'",
                                 "TESTFINDFRAMES\n\n", "choose 2\n", "'F:\\model_and_layout.dxf'");
    EXPECT_TRUE(inOrder(log, {"1 0 0.000,0.000 420.000,297.000", "saved C:\\out\\searched.dxf"}));
    EXPECT_NE(read("sandbox/C/out/searched.dxf").find("Temp_PlotRec"), std::string::npos);
}

TEST_F(CadHostRun, DemandLoadsRegisteredModulesAndRefusesOneWithoutEntryPoint) {
    // An installer registered the test module in the sandbox's registry.
    ASSERT_EQ(os::setRoot(dir_ + "/sandbox"), os::Status::ok);
    ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
    os::RegKey k;
    ASSERT_EQ(os::regCreateKey(os::RegRoot::localMachine,
                               std::wstring(cad::kHostProductKey) + L"\\Applications\\KX_Test", k),
              os::Status::ok);
    os::regSetDword(k, L"LOADCTRLS", 2);
    os::regSetString(k, L"LOADER", L"B:\\KX_TestModule.arx");
    os::reset();

    write("script.txt", "TESTCMD\n");
    ASSERT_EQ(run("--script " + dir_ + "/script.txt --log " + dir_ + "/log.txt"), 0) << read("stdout.txt");
    EXPECT_TRUE(inOrder(read("log.txt"), {"test module loaded from B:\\KX_TestModule.arx", "Command: TESTCMD",
                                          "test module: TESTCMD ran", "Command: TESTQUEUED"}));

    // Given modules replace the registered ones; one without the entry point is refused.
    ASSERT_EQ(run("--load 'B:\\NoEntry.arx' --script " + dir_ + "/script.txt --log " + dir_ + "/log2.txt"),
              0);
    EXPECT_TRUE(
        inOrder(read("log2.txt"), {"Unable to load B:\\NoEntry.arx: it has no acrxEntryPoint.",
                                   "Command: TESTCMD", "Unknown command \"TESTCMD\".  Press F1 for help."}));
    EXPECT_NE(run("--bogus"), 0);
}
