// Command 2 of the module in the host program, from its first prompt to the
// written files: Enter walks the spaces, "模型空间" is chosen, the batch dialog
// to files by geometry is confirmed, and its queued run plots one PDF per
// frame (or one merged PDF). Also the refusals of OK and the rename editor.

#include "plotrun/pdf_pages.h"
#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class Command2Host : public testsupport::HostRunTest {
protected:
    std::string project() const { return dir_ + "/sandbox/D/Prj"; }
    // The frames drawing as D:\Prj\frames.dxf; the transcript of the scripts
    // run on it, the drawing saved as D:\Prj\saved.dxf.
    std::string run(const std::string& ui) {
        std::filesystem::create_directories(project());
        std::filesystem::copy_file(std::string(LUMETA_FIXTURES) + "/batch1/frames.dxf",
                                   project() + "/frames.dxf");
        return runScripts(" --load 'B:\\KX_RodozAzad2025.arx' --save 'D:\\Prj\\saved.dxf'",
                          "KX_RodozAzad_2\n\n", "choose 0\n" + ui, "'D:\\Prj\\frames.dxf'");
    }
};

TEST_F(Command2Host, OkPlotsOnePdfPerFrameStoresTheSettingsAndOpensTheFolder) {
    const std::string log = run("dialog 712\nclick 1\nend\n");
    EXPECT_TRUE(
        inOrder(log, {"Command: KX_RodozAzad_2", "dialog 712 \"批打印至文件\"", "Command: Plot_Temp1"}))
        << log;
    EXPECT_NE(log.find("shell open \"open\" \"D:\\Prj\\PDF\""), std::string::npos) << log;
    const char* const expected[][2] = {{"frames01", "2383.94 x 1683.78;"},
                                       {"frames02", "1190.55 x 841.89;"},
                                       {"frames03", "1190.55 x 841.89;"},
                                       {"frames04", "841.89 x 595.276;"}};
    for (const auto& [name, sizes] : expected)
        EXPECT_EQ(plotrun::pdfPageSizes(project() + "/PDF/" + name + ".pdf"), sizes) << name;
    const std::string saved = read("sandbox/D/Prj/saved.dxf");
    for (const char* key : {"DWG_PLOT_SETTING", "SC_INFOR"})
        EXPECT_NE(saved.find(key), std::string::npos) << key;
}

// A drawing whose stored settings name an existing program as the custom
// output folder: the run writes into the drawing's own folder, and the
// shell is never handed the program (it would run it).
TEST_F(Command2Host, AStoredCustomFolderNamingAProgramIsNeitherWrittenToNorOpened) {
    run("dialog 712\nclick 1\nend\n");
    std::filesystem::create_directories(project() + "/Tools");
    write("sandbox/D/Prj/Tools/prog.exe", "MZ");
    ASSERT_TRUE(runPython("import ezdxf\n"
                          "from ezdxf.lldxf.types import dxftag\n"
                          "doc = ezdxf.readfile('" +
                          project() +
                          "/saved.dxf')\n"
                          "rec = doc.rootdict['DWG_PLOT_SETTING']['DWG_PLOT_SETTING']\n"
                          "rec.tags[2] = dxftag(90, 2)\n"
                          "rec.tags[3] = dxftag(1, 'D:\\\\Prj\\\\Tools\\\\prog.exe')\n"
                          "doc.saveas('" +
                          project() + "/crafted.dxf')\n"));

    const std::string log = runScripts(" --load 'B:\\KX_RodozAzad2025.arx'", "KX_RodozAzad_2\n\n",
                                       "choose 0\ndialog 712\nclick 1\nend\n", "'D:\\Prj\\crafted.dxf'");
    EXPECT_TRUE(inOrder(log, {"Command: Plot_Temp1", "shell open \"open\" \"D:\\Prj\""})) << log;
    EXPECT_EQ(log.find("prog.exe"), std::string::npos) << log;
    EXPECT_EQ(read("sandbox/D/Prj/Tools/prog.exe"), "MZ");
    std::size_t pdfs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(project()))
        if (entry.path().extension() == ".pdf") ++pdfs;
    EXPECT_EQ(pdfs, 4u) << log;
}

TEST_F(Command2Host, MergedPdfGoesWhereTheSaveDialogSaysInRowOrder) {
    const std::string log = run("dialog 712\ncheck 903 1\nclick 1\nend\nfile \"D:\\Prj\\PDF\\all.pdf\"\n");
    const std::string target = project() + "/PDF/all.pdf";
    int status = -1;
    const std::string check = runCommand("qpdf --check '" + target + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check << log;
    EXPECT_EQ(plotrun::pdfPageSizes(target),
              "2383.94 x 1683.78;1190.55 x 841.89;1190.55 x 841.89;841.89 x 595.276;")
        << log;
    EXPECT_FALSE(std::filesystem::exists(project() + "/PDF/frames01.pdf"));
}

TEST_F(Command2Host, CancelledSaveDialogKeepsTheDialogAndQueuesNothing) {
    const std::string log = run("dialog 712\ncheck 903 1\nclick 1\ncancel\nclick 2\nend\n");
    EXPECT_EQ(log.find("Command: Plot_Temp1"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(project() + "/PDF/frames.pdf"));
}

TEST_F(Command2Host, EqualNamesIgnoringCaseAreRefusedNamingBothRows) {
    const std::string log = run("dialog 712\ncell 1164 2 2\ndialog 102\ntext 202 \"FRAMES01\"\nclick 1\nend\n"
                                "click 1\nmsgbox ok\nclick 2\nend\n");
    EXPECT_TRUE(
        inOrder(log, {"msgbox \"Korvix打印\" \"第 1 个文件与第 3 个文件的文件名相同，退出 !\" -> ok"}))
        << log;
    EXPECT_EQ(log.find("Command: Plot_Temp1"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(project() + "/PDF"));
}

} // namespace
