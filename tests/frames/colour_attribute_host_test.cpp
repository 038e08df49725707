// The colour conversion and the attribute refresh in the host program:
// typed from a command script, the dialog driven by a UI script, and the
// saved drawing read by ezdxf.
#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture for checks that run the host on a command script and a UI script, then inspect the
// drawing it saved by reading it back with the ezdxf Python library.
class ColourAttributeHost : public testsupport::HostRunTest {
protected:
    // Runs a Python body over the saved drawing `doc`; its output.
    std::string readSaved(const std::string& file, const std::string& body) {
        int status = 0;
        // The Python source sits inside one double-quoted shell argument, so bodies must use only
        // single quotes; the real newlines in the string separate the Python statements. The file
        // is opened from the sandbox folder that stands for drive C.
        const std::string out = runCommand("/usr/bin/python3 -c \"import ezdxf\ndoc = ezdxf.readfile('" +
                                               dir_ + "/sandbox/C/" + file + "')\n" + body + "\"",
                                           &status);
        // A failing Python run marks the check failed but still returns its output, so the
        // caller's comparison shows what was printed.
        EXPECT_EQ(status, 0) << out;
        return out;
    }
};

TEST_F(ColourAttributeHost, EnterConvertsEveryTrueColourAndKeepsTheLockedLayerLocked) {
    // The command script types KX_RodozAzad_19, and its empty second line answers the selection
    // prompt with Enter. The UI script is empty because no dialog is expected.
    const std::string log = runScripts(testsupport::fixtureDrive("colour_attribute") +
                                           " --load 'B:\\KX_RodozAzad2025.arx' --save 'C:\\converted.dxf'",
                                       "KX_RodozAzad_19\n\n", "", "'F:\\truecolour.dxf'");
    // Shows that the command reached the selection prompt whose text offers Enter for the whole
    // drawing.
    EXPECT_NE(log.find("选择图形：< 回车全选 >"), std::string::npos) << log;
    // Walks every block record, model space included, so entities inside the NEST and OUTER
    // definitions are checked as well as those placed in the drawing.
    const std::string out =
        readSaved("converted.dxf",
                  "for space in doc.blocks:\n"
                  "    for e in space:\n"
                  "        print(space.name, e.dxftype(), e.dxf.color, e.dxf.hasattr('true_color'))\n"
                  "for l in doc.layers:\n"
                  "    if l.dxf.name in ('INNER', 'LOCKED'):\n"
                  "        print(l.dxf.name, l.dxf.color, l.dxf.hasattr('true_color'), l.is_locked())\n");
    // No entity or listed layer keeps a true colour. Index 256 (ByLayer) and 0 (ByBlock) are
    // expected among the results. The LOCKED layer lost its true colour yet still reports locked.
    EXPECT_EQ(out, "*Model_Space LINE 5 False\n"
                   "*Model_Space LINE 1 False\n"
                   "*Model_Space INSERT 1 False\n"
                   "NEST LINE 2 False\n"
                   "NEST LINE 256 False\n"
                   "OUTER LINE 4 False\n"
                   "OUTER LINE 0 False\n"
                   "OUTER INSERT 5 False\n"
                   "INNER 3 False False\n"
                   "LOCKED 7 False True\n")
        << log;
}

// The UI script answers dialog 833, closes it with button 1, then types the new title into field
// 202 of dialog 809.
TEST_F(ColourAttributeHost, ScriptedDialogWritesTheMarkedValuesIntoTheSelectedReferences) {
    // Rows by tag: DWGNO, REV, TITLE. REV is not written; TITLE is edited.
    const std::string ui = "dialog 833\n"
                           "cell 1164 1 1\n"
                           "cell 1164 2 3\n"
                           "click 965\n"
                           "dump\n"
                           "click 1\n"
                           "end\n"
                           "dialog 809\n"
                           "text 202 \"新标题\"\n"
                           "click 1\n"
                           "end\n";
    // After the command name, the point 0,25 is picked, then W and two corners give a window
    // around the other references, and Enter ends the selection.
    const std::string log =
        runScripts(testsupport::fixtureDrive("colour_attribute") +
                       " --load 'B:\\KX_RodozAzad2025.arx' --save 'C:\\refreshed.dxf'",
                   "KX_RodozAzad_20\n0,25\nW\n150,-10\n550,60\n\n", ui, "'F:\\attributes.dxf'");
    // Both dialogs must appear, with these titles, in this order.
    EXPECT_TRUE(inOrder(log, {"dialog 833 \"图块属性刷新\"", "dialog 809 \"属性值\""})) << log;
    EXPECT_NE(log.find("选择属性图块："), std::string::npos) << log;
    // Prints one line per model-space reference, in stored order, with its attributes as tag=text
    // pairs.
    const std::string out =
        readSaved("refreshed.dxf", "for r in doc.modelspace().query('INSERT'):\n"
                                   "    print(' '.join(a.dxf.tag + '=' + a.dxf.text for a in r.attribs))\n");
    // The first reference keeps its own title and REV=C. The two in the window take the marked
    // DWGNO and the edited TITLE, while REV, which is not written, stays "old".
    EXPECT_EQ(out, "DWGNO=S-01 TITLE=总图 REV=C\n"
                   "DWGNO=S-01 TITLE=新标题 REV=old\n"
                   "DWGNO=S-01 TITLE=新标题 REV=old\n")
        << log;
}

} // namespace
