// The outer rectangle and the text-content brush in the host program: typed
// from a command script (the S key, a held Tab key, the cursor moved), the settings dialog
// answered by a UI script, and the saved drawing read by ezdxf.
#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class OuterFrameBrushHost : public testsupport::HostRunTest {};

TEST_F(OuterFrameBrushHost, RectangleWithSettingsFromTheSKeyAndBrushedTexts) {
    const std::string log = runScripts(
        testsupport::fixtureDrive("aids") + " --load 'B:\\KX_RodozAzad2025.arx' --save 'C:\\aids.dxf'",
        "KX_RodozAzad_17\n@key s\nW\n-10,-10\n210,110\n\n\n"
        "KX_RodozAzad_15\n501,1\n@move 650,20\n601,1\n@hold tab\n701,1\n@release tab\n\n",
        "dialog 831\ncheck 929 1\ntext 202 \"5\"\nclick 1\nend\n", "'F:\\texts.dxf'");
    // Both commands are on the menu "辅助功能".
    EXPECT_TRUE(inOrder(log, {"  10 submenu \"辅助功能\"", "    4 \"刷字符内容\" -> \"KX_RodozAzad_15 \"",
                              "    10 \"生成外框\" -> \"KX_RodozAzad_17 \""}));
    EXPECT_TRUE(inOrder(log, {"Command: KX_RodozAzad_17", "选择图形：( 按S键设置 )",
                              "dialog 831 \"生成外框设置\"", "4 found", "Command: KX_RodozAzad_15",
                              "选择源字符：501,1", "选择目标字符：( 按住Tab键-->内容加至尾部 )601,1",
                              "选择目标字符：( 按住Tab键-->内容加至尾部 )701,1"}));

    // The rectangle 5 outside the lines; the single-line target with the
    // flat source; the multiline target with the source added behind a
    // paragraph break (Tab held); the source as it was.
    int status = 0;
    const std::string out =
        runCommand("/usr/bin/python3 -c \"import ezdxf\n"
                   "for e in ezdxf.readfile('" +
                       dir_ +
                       "/sandbox/C/aids.dxf').modelspace():\n"
                       "    t = e.dxftype()\n"
                       "    if t == 'LWPOLYLINE':\n"
                       "        print(t, ' '.join('%g,%g' % p for p in e.get_points('xy')), "
                       "e.closed)\n"
                       "    elif t == 'TEXT':\n"
                       "        print(t, e.dxf.text)\n"
                       "    elif t == 'MTEXT':\n"
                       "        print(t, e.text)\"",
                   &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "MTEXT FIRST\\PSECOND\\H2.5;\n"
                   "TEXT FIRST SECOND\n"
                   "MTEXT OLD\\PFIRST\\PSECOND\n"
                   "LWPOLYLINE -5,-5 205,-5 205,105 -5,105 -5,-5 False\n")
        << log;
}

} // namespace
