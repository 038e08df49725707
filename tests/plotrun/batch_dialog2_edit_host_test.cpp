// Command 4 of the module in the host program, from its frame prompt to the
// written files: a drawing of three frames that match the definition of the
// data folder's frame library, Enter walks the spaces, the batch dialog by
// frame definition is confirmed, and its queued run plots one PDF per frame
// named by the definition's rule (or one merged PDF with a bookmark per
// row). The drawing numbers renumbered in the dialog are in the title blocks
// of the saved drawing.

#include "plotrun/pdf_pages.h"
#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

class Command4Host : public testsupport::HostRunTest {
protected:
    std::string project() const { return dir_ + "/sandbox/D/Prj"; }
    // The names of the files in a folder of the project.
    std::set<std::string> written(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(project() + "/" + folder))
            names.insert(e.path().filename().string());
        return names;
    }
    // The frames drawing as D:\Prj\frames.dxf and the fixture library in the
    // data folder; the transcript of the scripts, the drawing saved as
    // D:\Prj\saved.dxf.
    // The titles drawing and its library (titles.dxf, titles.tk) stand in for
    // the default ones when asked.
    // Each pair of `retitle` replaces a text of the drawing by another.
    // The run's exit status is expected to be `status`.
    std::string run(const std::string& ui, bool titles = false,
                    const std::vector<std::pair<std::string, std::string>>& retitle = {}, int status = 0) {
        const std::string fixtures = std::string(LUMETA_FIXTURES) + "/batch2";
        const std::string data = dir_ + "/sandbox/C/Users/user/AppData/Roaming/Korvix";
        std::filesystem::create_directories(project());
        std::filesystem::create_directories(data);
        std::ifstream in(fixtures + (titles ? "/titles.dxf" : "/catalogue.dxf"), std::ios::binary);
        std::string drawing((std::istreambuf_iterator<char>(in)), {});
        for (const auto& [from, to] : retitle) {
            const std::size_t at = drawing.find("\n" + from + "\n");
            if (at == std::string::npos)
                ADD_FAILURE() << "no text " << from;
            else
                drawing.replace(at + 1, from.size(), to);
        }
        std::ofstream(project() + "/frames.dxf", std::ios::binary) << drawing;
        std::filesystem::copy_file(fixtures + (titles ? "/titles.tk" : "/ZUzuz_TK.tk"), data + "/ZUzuz_TK.tk",
                                   std::filesystem::copy_options::overwrite_existing);
        return runScripts(" --load 'B:\\KX_RodozAzad2025.arx' --save 'D:\\Prj\\saved.dxf'",
                          "KX_RodozAzad_4\n\n", "choose 2\n" + ui, "'D:\\Prj\\frames.dxf'", status);
    }
};

TEST_F(Command4Host, RenumberedFramesArePlottedOnePdfEachNamedByTheRuleAndKeepTheirNewNumbers) {
    const std::string log = run("dialog 806\nheader 1164 6\nclick 1\nend\n"
                                "dialog 826\nclick 1\nend\n");
    EXPECT_TRUE(
        inOrder(log, {"Command: KX_RodozAzad_4", "选择打印范围：( 回车自动进行模型/布局遍历 )",
                      "dialog 806 \"批打印至文件\"", "dialog 826 \"图号重编\"", "Command: Plot_Temp2"}))
        << log;
    for (const char* name : {"S-01", "S-02", "S-03"})
        EXPECT_EQ(plotrun::pdfPageSizes(project() + "/PDF/" + name + ".pdf"), "2383.94 x 1683.78;")
            << name << log;
    EXPECT_FALSE(std::filesystem::exists(project() + "/PDF/S-1.pdf"));

    const std::string read =
        runCommand("/usr/bin/python3 -c \"import sys, ezdxf\n"
                   "doc = ezdxf.readfile(sys.argv[1])\n"
                   "print('errors', len(doc.audit().errors))\n"
                   "for e in doc.modelspace().query('TEXT'): print('text', e.dxf.text)\" '" +
                   project() + "/saved.dxf' 2>&1");
    EXPECT_TRUE(inOrder(read, {"errors 0", "text S-01", "text S-02", "text S-03"})) << read;
    EXPECT_EQ(read.find("text S-1\n"), std::string::npos) << read;
}

TEST_F(Command4Host, MergedPdfHasABookmarkPerRowAndTheMenuWritesTheFileList) {
    const std::string log = run("dialog 806\nrcell 1164 0 2\ncheck 903 1\nclick 1\nend\n"
                                "choose 5\nfile \"D:\\Prj\\PDF\\all.pdf\"\n");
    EXPECT_TRUE(inOrder(log, {"Command: KX_RodozAzad_4", "choose menu 722 -> 5 \"文件清单导出至Excel\"",
                              "Command: Plot_Temp2"}))
        << log;
    const std::string target = project() + "/PDF/all.pdf";
    EXPECT_EQ(plotrun::pdfPageSizes(target), "2383.94 x 1683.78;2383.94 x 1683.78;2383.94 x 1683.78;") << log;
    const std::string outlines = runCommand("qpdf --json --json-key=outlines '" + target + "' 2>&1");
    std::size_t at = 0;
    for (const char* title : {"S-1", "S-2", "S-3"}) {
        at = outlines.find(std::string("\"title\": \"") + title + "\"", at);
        EXPECT_NE(at, std::string::npos) << title << "\n" << outlines;
    }
    EXPECT_FALSE(std::filesystem::exists(project() + "/PDF/S-1.pdf"));
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/sandbox/C/Users/user/Documents/Book1.xlsx")) << log;
}

// Files are named by the title: "CON" and "com1.x" name devices of the file
// system and are written as "CON_" and "com1_.x"; two titles alike but for
// the case of full-width letters would write one file and are refused at OK
// as "AB" against "ab" is, until one of them is renamed.
TEST_F(Command4Host, TitlesThatNameDevicesGiveSafeFilesAndTitlesAlikeInAnyCaseAreRefused) {
    const std::string refused = run("dialog 806\nclick 1\nmsgbox ok\nclick 2\nend\n", true);
    EXPECT_TRUE(
        inOrder(refused, {"dialog 806 \"批打印至文件\"",
                          "msgbox \"Korvix打印\" \"第 3 个文件与第 4 个文件的文件名相同，退出 !\" -> ok"}))
        << refused;
    EXPECT_EQ(refused.find("Command: Plot_Temp2"), std::string::npos) << refused;
    EXPECT_FALSE(std::filesystem::exists(project() + "/PDF"));

    std::filesystem::remove_all(dir_ + "/sandbox");
    const std::string log = run("dialog 806\ncell 1164 3 2\ndump\nclick 1\nend\n"
                                "dialog 102\ntext 202 \"other\"\nclick 1\nend\n",
                                true);
    EXPECT_TRUE(
        inOrder(log, {"    row 0 [\"   1\"|\"EYE\"|\"  CON_\"|\"DEL\"|\"A1 (841x594)\"|\"1:1\"|\"S-1\"|"
                      "\"\"|\"\"|\"\"]",
                      "    row 1 [\"   2\"|\"EYE\"|\"  com1_.x\"|\"DEL\"|\"A1 (841x594)\"|\"1:1\"|"
                      "\"S-2\"|\"\"|\"\"|\"\"]",
                      "Command: Plot_Temp2"}))
        << log;
    const std::set<std::string> files = written("PDF");
    EXPECT_EQ(files, (std::set<std::string>{"CON_.pdf", "com1_.x.pdf", "\xEF\xBC\xA1\xEF\xBC\xA2-plan.pdf",
                                            "other.pdf"}))
        << log;
    for (const std::string& name : files)
        EXPECT_EQ(plotrun::pdfPageSizes(project() + "/PDF/" + name), "2383.94 x 1683.78;") << name;
}

// Titles read from \\U+ escapes as lone surrogates ("X" with U+D800 and with
// U+DC00) are both stored as "X" and U+FFFD: the two files would be one, and
// OK refuses them as it refuses names alike but for case.
TEST_F(Command4Host, TitlesOfLoneSurrogatesThatWouldWriteOneFileAreRefused) {
    const std::string log =
        run("dialog 806\nclick 1\nmsgbox ok\nclick 2\nend\n", true,
            {{"\xEF\xBC\xA1\xEF\xBC\xA2-plan", "X\\U+D800"}, {"\xEF\xBD\x81\xEF\xBD\x82-PLAN", "X\\U+DC00"}});
    EXPECT_TRUE(
        inOrder(log, {"dialog 806 \"批打印至文件\"",
                      "msgbox \"Korvix打印\" \"第 3 个文件与第 4 个文件的文件名相同，退出 !\" -> ok"}))
        << log;
    EXPECT_EQ(log.find("Command: Plot_Temp2"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(project() + "/PDF"));
}

// Split into drawing files, the same titles give the same safe names.
TEST_F(Command4Host, SplitDrawingsOfDeviceNameTitlesGetSafeNames) {
    const std::string log = run("dialog 806\nselect 866 6\ncell 1164 3 2\nclick 1\nend\n"
                                "dialog 102\ntext 202 \"other\"\nclick 1\nend\n",
                                true);
    EXPECT_EQ(written("DWG"), (std::set<std::string>{"CON_.dwg", "com1_.x.dwg",
                                                     "\xEF\xBC\xA1\xEF\xBC\xA2-plan.dwg", "other.dwg"}))
        << log;
    EXPECT_TRUE(inOrder(log, {"文件名已更改 ：CON -> CON_", "文件名已更改 ：com1.x -> com1_.x"})) << log;
}

// The transcript's line for a file of the run plotted on paper A1.
std::string plottedLine(const std::string& name) {
    return "plotted \"D:\\Prj\\PDF\\" + name + ".pdf\" with \"K_PDF.pc3\" on paper \"KX_A1\" (841 x 594 mm)";
}

// Drawing numbers that name devices or hold characters a file name cannot hold are plotted
// under cleaned names, and the transcript says so for each sheet, just before its plot.
TEST_F(Command4Host, NamesChangedByCleaningAreToldOneLinePerSheet) {
    const std::string log =
        run("dialog 806\nclick 1\nend\n", false, {{"S-1", "CON"}, {"S-2", "AUX.1"}, {"S-3", "2024/04:26"}});
    const std::string date = "2024\u2215" + std::string("0426"); // "/" made the division slash
    EXPECT_TRUE(inOrder(log, {"Command: Plot_Temp2", "文件名已更改 ：2024/04:26 -> " + date,
                              plottedLine(date), "文件名已更改 ：AUX.1 -> AUX_.1", plottedLine("AUX_.1"),
                              "文件名已更改 ：CON -> CON_", plottedLine("CON_")}))
        << log;
    EXPECT_EQ(written("PDF"), (std::set<std::string>{"CON_.pdf", "AUX_.1.pdf", date + ".pdf"}));

    // A name used as it was given is not told.
    std::filesystem::remove_all(dir_ + "/sandbox");
    const std::string plain = run("dialog 806\nclick 1\nend\n");
    EXPECT_EQ(plain.find("文件名已更改"), std::string::npos) << plain;
}

// A drawing number of 90 CJK characters makes a name the host's file system takes but the
// one under the sandbox cannot hold: that sheet (the last in order) is refused as too long for
// the folder before anything is written, by the run and by its retry, the others are plotted,
// and the run ends with status 3.
TEST_F(Command4Host, ASheetWhoseNameIsTooLongForTheFolderIsRefusedAndTheOthersPlot) {
    std::string number;
    for (int k = 0; k < 90; ++k) number += "\u56FE";
    const std::string log = run("dialog 806\nclick 1\nend\n", false, {{"S-2", number}}, 3);
    const std::string path = "D:\\Prj\\PDF\\" + number + ".pdf";
    const std::string message = "Cannot write the plot file \"" + path +
                                "\": the name is too long for the folder: its 94 characters take 274 bytes "
                                "there, at most 255 fit; nothing was plotted.";
    EXPECT_TRUE(inOrder(log, {plottedLine("S-1"), plottedLine("S-3"), message,
                              "Command: Plot_BaseFun2_Standby", message, "文件未能输出 ：" + path}))
        << log;
    EXPECT_EQ(read("stdout.txt"), "cadhost: nothing was plotted to \"" + path + "\": " + message + "\n");
    EXPECT_EQ(written("PDF"), (std::set<std::string>{"S-1.pdf", "S-3.pdf"}));
}

// The delete column of a list whose file name column (row 0: a name of 250 characters) is
// wider than the list lies outside its width: the scripted click scrolls the list sideways as
// a person does, and deletes the row.
TEST_F(Command4Host, ADeleteClickBeyondTheListsWidthScrollsToItAndDeletesTheRow) {
    const std::string log =
        run("dialog 806\ncell 1164 0 3\ndump\nclick 2\nend\n", false, {{"S-1", std::string(250, 'A')}});
    for (const char* shown : {"  1164 list rows=2 cols=10 ", "    row 0 [\"   1\"|\"EYE\"|\"  S-2\"|",
                              "    row 1 [\"   2\"|\"EYE\"|\"  S-3\"|"})
        EXPECT_NE(log.find(shown), std::string::npos) << shown << "\n" << log;
    EXPECT_EQ(log.find("cannot:"), std::string::npos) << log;
}

} // namespace
