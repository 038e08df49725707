// The batch dialog by frame definition in the host program: a tests-only
// module's command runs the batch handler on a drawing of three A1 frames
// with a fixture library; the dialog's dump shows the rows, button 900 drags
// the catalogue to a picked point, and the saved drawing, read by ezdxf,
// holds the catalogue's texts and grid lines.

#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class BatchDialog2Host : public testsupport::HostRunTest {};

TEST_F(BatchDialog2Host, FramesFillTheListAndTheCatalogueIsSavedWithTheDrawing) {
    const std::string log = runScripts(
        testsupport::fixtureDrive("batch2") + " --load 'B:\\KX_PlotRunTest.arx' --save 'C:\\out.dxf'",
        "TESTBATCHBYFRAME\n\n0,0\n", "choose 2\ndialog 806\ndump\nclick 900\nclick 2\nend\n",
        "'F:\\catalogue.dxf'");
    EXPECT_TRUE(inOrder(
        log,
        {"Command: TESTBATCHBYFRAME", "dialog 806 \"批打印至文件\"", "dump dialog 806 \"批打印至文件\"",
         "  1164 list rows=3 cols=10 [\"序 号\"|\"预 览\"|\"  文 件 名  \"|\"删 除\"|\"纸 张\"|\"打印比例\"|"
         "\"图 号\"|\"版 次\"|\"日 期\"|\"备 注\"]",
         "    row 0 [\"   1\"|\"EYE\"|\"  S-1\"|\"DEL\"|\"A1 (841x594)\"|\"1:1\"|\"S-1\"|\"\"|\"\"|\"\"]",
         "    row 1 [\"   2\"|\"EYE\"|\"  S-2\"|\"DEL\"|\"A1 (841x594)\"|\"1:1\"|\"S-2\"|\"\"|\"\"|\"\"]",
         "    row 2 [\"   3\"|\"EYE\"|\"  S-3\"|\"DEL\"|\"A1 (841x594)\"|\"1:1\"|\"S-3\"|\"\"|\"\"|\"\"]",
         "选择插入点：0,0", "saved C:\\out.dxf"}));

    const std::string saved = dir_ + "/sandbox/C/out.dxf";
    ASSERT_TRUE(std::filesystem::exists(saved)) << log;
    const std::string read = runCommand(
        "/usr/bin/python3 -c \"import sys, ezdxf\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "print('errors', len(doc.audit().errors))\n"
        "for e in doc.modelspace().query('TEXT'):\n"
        "    if e.dxf.layer == '0' and e.dxf.height == 300:\n"
        "        p = e.dxf.align_point if (e.dxf.halign or e.dxf.valign) else e.dxf.insert\n"
        "        print('text %s %.2f %.2f %d %d' % (e.dxf.text, p.x, p.y, e.dxf.halign, e.dxf.valign))\n"
        "for e in doc.modelspace().query('LINE'):\n"
        "    s, t = e.dxf.start, e.dxf.end\n"
        "    print('line %g %g %g %g %s %d' % (s.x, s.y, t.x, t.y, e.dxf.layer, e.dxf.color))\n"
        "print('defpoints', doc.layers.get('Defpoints').dxf.color)\" " +
        saved + " 2>&1");
    EXPECT_TRUE(inOrder(
        read, {"errors 0", "text 01 450.00 -500.00 1 2", "text S-1 2050.00 -500.00 1 2",
               "text T1 3533.33 -500.00 0 2", "text 02 450.00 -1500.00 1 2", "text S-2 2050.00 -1500.00 1 2",
               "text L1 3533.33 -1500.00 0 2", "text L2 3533.33 -2500.00 0 2", "text 03 450.00 -3500.00 1 2",
               "text S-3 2050.00 -3500.00 1 2", "text T3 3533.33 -3500.00 0 2",
               "line 0 0 13050 0 Defpoints 256", "line 0 -4000 13050 -4000 Defpoints 256",
               "line 0 0 0 -4000 Defpoints 256", "line 13050 0 13050 -4000 Defpoints 256", "defpoints 7"}));
}

} // namespace
