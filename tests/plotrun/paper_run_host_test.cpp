// The batch dialog to paper in the host program with the module: command 5
// on a drawing of frames, the dialog on the sandbox's printer, OK; the run
// prints one job per frame and queues the command again. To PLT files the
// jobs are files in the chosen folder, and the saved drawing holds the
// frames' paper memory.

#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class PaperRunHost : public testsupport::HostRunTest {
protected:
    std::string run(const std::string& ui, const std::string& save = "") {
        return runScripts(testsupport::fixtureDrive("batch1") + " --load 'B:\\KX_RodozAzad2025.arx'" + save,
                          "KX_RodozAzad_5\n\n", ui, "'F:\\frames.dxf'");
    }
    // A plotter configuration (HPGL/2) in the host's plotter folder, which
    // the host makes at its first start.
    void installPlotter() {
        runScripts("", "", "");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ + "/sandbox"))
            if (entry.is_directory() && entry.path().filename() == "Plotters") {
                std::filesystem::copy_file(std::string(LUMETA_FIXTURES) + "/plotcfg/plt.pc3",
                                           entry.path() / "Plotter A0.pc3");
                return;
            }
        ADD_FAILURE() << "no plotter folder";
    }
    static int count(const std::string& text, const std::string& what) {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(PaperRunHost, OkPrintsEveryFrameOnThePrinterAndQueuesTheCommandAgain) {
    const std::string log = run("choose 0\ndialog 830\nselect 961 0\nclick 1\nend\n");
    EXPECT_EQ(count(log,
                    "printed on \"Sandbox Printer\": layout \"Model\", paper \"A4\" (210 x 297 mm), 1 copy, "
                    "landscape"),
              4)
        << log;
    EXPECT_TRUE(inOrder(log, {"Command: KX_RodozAzad_5", "dialog 830 \"批打印至纸张\"", "Command: Plot_Temp3",
                              "Command: KX_RodozAzad_5"}))
        << log;
}

TEST_F(PaperRunHost, ToPltFilesTheJobsAreFilesInTheChosenFolderAndTheMemoIsSaved) {
    installPlotter();
    std::filesystem::create_directories(dir_ + "/sandbox/C/Out");
    const std::string log =
        run("choose 0\ndialog 830\nselect 961 1\ncheck 874 1\nclick 1\nend\nfolder \"C:\\Out\"\n",
            " --save 'C:\\out.dxf'");
    EXPECT_TRUE(inOrder(log, {"folder \"请选择放置PLT文件的目录：\" -> \"C:\\Out\"", "Command: Plot_Temp3",
                              "shell open \"open\" \"C:\\Out\"", "Command: KX_RodozAzad_5"}))
        << log;
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE(std::filesystem::exists(dir_ + "/sandbox/C/Out/frames_" + std::to_string(k) + ".plt"))
            << k;
    const std::string read =
        runCommand("/usr/bin/python3 -c \"import sys, ezdxf\n"
                   "doc = ezdxf.readfile(sys.argv[1])\n"
                   "x = doc.rootdict.get('PAPER_INFOR')\n"
                   "for k, v in x.items():\n"
                   "    print('entry', k, v.dxftype(), [t.value for t in v.tags if t.code == 90][0])\" " +
                   dir_ + "/sandbox/C/out.dxf 2>&1");
    EXPECT_NE(read.find(" XRECORD 4"), std::string::npos) << read;
}

} // namespace
