// The module in the host program: start-up on a fixture drawing, the menu in
// the transcript, commands and an alias typed, and a clean unload at exit.
#include "entry_support.h"

#include "core/app_folders.h"
#include "core/settings_storage.h"

#include "os/file_system.h"

#include <fstream>
#include <sstream>

using entrytest::binDir;

namespace {

class CadHostEntry : public testsupport::HostRunTest {
protected:
    // One run of the host with the module on the fixture drawing; the transcript.
    std::string run(const std::string& script, const std::string& ui) {
        return runScripts(testsupport::fixtureDrive("entry") + " --load 'B:\\KX_RodozAzad2025.arx'", script, ui,
                          "'F:\\sample.dxf'");
    }
    // Works on the sandbox's configuration between two runs, as this process.
    template <class F> void withSandbox(F f) {
        ASSERT_EQ(os::setRoot(dir_ + "/sandbox"), os::Status::ok);
        App_DataFolder = L"C:\\Users\\user\\AppData\\Roaming\\Korvix";
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        ::ZUzuz_Config.Load();
        f();
        os::reset();
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

} // namespace

TEST_F(CadHostEntry, FirstStartMenuCommandsAliasAndUnload) {
    std::string log =
        run("KX_RodozAzad_12\nKX_RodozAzad_10\nCMDECHO\n\nMENUBAR\n0\n", "msgbox ok\n");
    EXPECT_TRUE(inOrder(
        log,
        {
            "popup \"K_批打印\"",
            "  0 \"单张打印到文件\" -> \"KX_RodozAzad_1 \"",
            "  1 ---",
            "  2 \"批打到文件(通用型)\" -> \"KX_RodozAzad_2 \"",
            "  8 \"批打到纸张(旧版)\" -> \"KX_RodozAzad_16 \"",
            "  10 submenu \"辅助功能\"",
            "    10 \"生成外框\" -> \"KX_RodozAzad_17 \"",
            "    11 ---",
            "  12 submenu \"设置\"",
            "    10 \"卸载\" -> \"KX_RodozAzad_12 \"",
            "  16 \"关于...\" -> \"KX_RodozAzad_11 \"",
            "Command: KX_RodozAzad_12",
            "msgbox \"Korvix打印\" \"本软件为绿色软件，关闭CAD后将以下安装文件夹删除即可：\\n\\nB:\" -> ok",
            "Command: KX_RodozAzad_10",
            "shell open \"open\" \"B:\\BPHelp.pdf\" -> notFound",
            "Enter new value for CMDECHO <1>: ",
            "Enter new value for MENUBAR <1>: 0",
        }));
    // the menu bar was shown at start-up and once more after MENUBAR changed
    EXPECT_EQ(count(log, "popup \"K_批打印\""), 2);
    EXPECT_EQ(count(log, "\"单张打印到文件\""), 2);

    // the first start wrote the flags and the adjusted configuration
    const std::string data = "sandbox/C/Users/user/AppData/Roaming/Korvix/";
    EXPECT_FALSE(read(data + "Korvix.Ini").empty());
    withSandbox([] {
        Ini_Flags flags;
        flags.Load();
        EXPECT_EQ(flags.FirstStartDone, 1);
        EXPECT_EQ(::ZUzuz_Config.PlotLineweights, 1);
        EXPECT_EQ(::ZUzuz_Config.LineOverlay, 1);
        EXPECT_GE(::ZUzuz_Config.VectorDpiSlider, 43);
        EXPECT_EQ(::ZUzuz_Config.Defaults.SizeFilterPercent, 0.0);
        // the user's choices for the next start
        ::ZUzuz_Config.VectorDpiSlider = 20;
        ::ZUzuz_Config.AliasNumbers = {2, 10};
        ::ZUzuz_Config.AliasNames = {L"PP", L"HH"};
        ::ZUzuz_Config.Save(false);
    });

    log = run("hh\n", "");
    EXPECT_TRUE(inOrder(log, {
                                 "  2 \"批打到文件(通用型)--PP\" -> \"KX_RodozAzad_2 \"",
                                 "  14 \"帮助...--HH\" -> \"KX_RodozAzad_10 \"",
                                 "Command: hh",
                                 "shell open \"open\" \"B:\\BPHelp.pdf\" -> notFound",
                             }));
    withSandbox([] { EXPECT_EQ(::ZUzuz_Config.VectorDpiSlider, 20); });
    EXPECT_EQ(read("stdout.txt"), "");

    // A message box the UI script leaves unanswered ends with its default button and is
    // written to standard error as well as to the transcript.
    const std::string box =
        "msgbox \"Korvix打印\" \"本软件为绿色软件，关闭CAD后将以下安装文件夹删除即可：\\n\\nB:\" -> ok";
    log = run("KX_RodozAzad_12\n", "");
    EXPECT_TRUE(inOrder(log, {"Command: KX_RodozAzad_12", "not told: " + box + " (default)"})) << log;
    EXPECT_EQ(read("stdout.txt"), "cadhost: not told: " + box + " (default)\n");
}
