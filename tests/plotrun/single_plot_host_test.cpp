// The single plot in the host program with the module on a drawing of one
// rectangle of 42000 x 29700 units: a window by two points or by the picked
// rectangle becomes a PDF of A3 size in the temporary folder, opened through
// the shell, with the layout's device and paper as they were; the S and Tab
// keys at the prompts, the refused and the questioned papers, the save
// dialog of PLT output with a file held open elsewhere, drawing-file output
// and the retry of a plot whose file could not be written.

#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;

class SinglePlotHost : public testsupport::HostRunTest {
protected:
    std::string run(const std::string& script, const std::string& ui) {
        return runScripts(testsupport::fixtureDrive("single") + " --load 'B:\\KX_RodozAzad2025.arx'", script,
                          ui, "'F:\\rect.dxf'");
    }
    std::string tempFolder() const { return dir_ + "/sandbox/C/Users/user/Documents/Korvix_Temp"; }
    // The names of the files directly in the temporary folder.
    std::vector<std::string> tempFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tempFolder()))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        return names;
    }
    static std::string pageSize(const std::string& file) { return runCommand("pdfinfo '" + file + "' 2>&1"); }
};

const std::regex kA3Page("Page size:\\s+1190\\.55 x 841\\.89 pts");
const char* const kPointPrompt = "选择打印范围第一点：( 按Tab键-->选择打印图形 ) ( 按S键设置 )";
const char* const kObjectPrompt = "选择要打印的图形：( 按Tab键-->点选打印范围 ) ( 按S键设置 )";

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Reads the model layout's device and paper of a drawing (ezdxf).
std::string modelDevice(const std::string& dxf) {
    return runCommand(
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]).layouts.get('Model')"
        ".dxf_layout.dxf; print(d.plot_configuration_file, d.paper_size)\" '" +
        dxf + "' 2>&1");
}

TEST_F(SinglePlotHost, WindowByTwoPointsBecomesAnA3PdfInTheTemporaryFolderOpenedAndTheDeviceRestored) {
    const std::string log =
        runScripts(testsupport::fixtureDrive("single") + " --load 'B:\\KX_RodozAzad2025.arx'"
                                                         " --save 'C:\\out.dxf'",
                   "KX_RodozAzad_1\n0,0\n42000,29700\n", "", "'F:\\rect.dxf'");
    const std::vector<std::string> files = tempFiles();
    ASSERT_EQ(files.size(), 1u) << log;
    EXPECT_TRUE(std::regex_match(files[0], std::regex("BP[0-9]{12}\\.pdf"))) << files[0];
    EXPECT_TRUE(std::regex_search(pageSize(tempFolder() + "/" + files[0]), kA3Page));
    EXPECT_TRUE(
        inOrder(log, {"Command: KX_RodozAzad_1", std::string(kPointPrompt) + "0,0", "选择第二点：42000,29700",
                      "shell open \"\" \"C:\\Users\\user\\Documents\\Korvix_Temp\\" + files[0] + "\""}));
    // The layout's device and paper are those the drawing came with; the
    // generated paper file is gone.
    EXPECT_EQ(modelDevice(dir_ + "/sandbox/C/out.dxf"),
              modelDevice(std::string(LUMETA_FIXTURES) + "/single/rect.dxf"));
    EXPECT_EQ(modelDevice(dir_ + "/sandbox/C/out.dxf"),
              "DWG To PDF.pc3 ISO_full_bleed_A3_(420.00_x_297.00_MM)\n");
    for (const auto& entry : fs::recursive_directory_iterator(dir_ + "/sandbox"))
        EXPECT_NE(entry.path().filename().string(), "K_PDF.pmp") << entry.path();
}

TEST_F(SinglePlotHost, TabSwitchesToPickingObjectsAndThePickedRectangleGivesTheSamePage) {
    const std::string log = run("KX_RodozAzad_1\n@key tab\n21000,0\n\n", "");
    EXPECT_TRUE(inOrder(log, {"Command: SinglePlot_SelectW", std::string(kObjectPrompt) + "21000,0"})) << log;
    const std::vector<std::string> files = tempFiles();
    ASSERT_EQ(files.size(), 1u) << log;
    EXPECT_TRUE(std::regex_search(pageSize(tempFolder() + "/" + files[0]), kA3Page));
}

TEST_F(SinglePlotHost, SKeyOpensTheSettingsAndTypingSOrEnterOnlyAsksAgain) {
    const std::string log = run("KX_RodozAzad_1\n@key s\nS\n\n^C\n", "dialog 715\n click 2\nend\n");
    EXPECT_TRUE(inOrder(log, {kPointPrompt, "dialog 715 \"打印设置\""})) << log;
    EXPECT_EQ(count(log, kPointPrompt), 3) << log;
    EXPECT_EQ(log.find("plotted"), std::string::npos) << log;
}

// The flags file with the first start and both silent default-scale
// adjustments done, so that the default-scale check asks.
void writeFlagsAskingScale(const std::string& root) {
    const std::string folder = root + "/C/Users/user/AppData/Roaming/Korvix";
    fs::create_directories(folder);
    std::ofstream(folder + "/Korvix.Ini", std::ios::binary) << "20240426\r\n1\r\n1\r\n1\r\n";
}

TEST_F(SinglePlotHost, PaperAbove5080IsRefusedForPdfAndPlottedForDwfAndASmallPaperIsAsked) {
    writeFlagsAskingScale(dir_ + "/sandbox");
    const std::string log = run("KX_RodozAzad_1\n0,0\n600000,400000\n"
                                "KX_RodozAzad_1\n0,0\n4000,4000\n"
                                "KX_RodozAzad_1\n@key s\n0,0\n600000,400000\n",
                                "msgbox no\nmsgbox ok\nmsgbox no\nmsgbox no\n"
                                "dialog 715\n select 862 1\n click 1\nend\nmsgbox no\n");
    EXPECT_TRUE(inOrder(
        log, {"选择第二点：600000,400000",
              "msgbox \"Korvix打印\" \"输出纸张尺寸 6000 x 4000 mm 过大\\n\\n已超过 5080 mm (即200英寸)\\n\\n"
              "请检查是否打印比例有误\\n\\n打印退出 !\" -> ok",
              "选择第二点：4000,4000",
              "msgbox \"Korvix打印\" \"输出纸张尺寸 40 x 40 mm "
              "过小\\n\\n可能打印比例有误，或者选择的打印范围有误\\n\\n"
              "是否继续 ?\" -> no",
              "dialog 715 \"打印设置\""}))
        << log;
    // Only the DWF was plotted: the refused and the abandoned window left nothing behind.
    EXPECT_EQ(count(log, "plotted "), 1) << log;
    EXPECT_NE(log.find(".dwf\" with \"K_DWF.pc3\" on paper \"KX_6000x4000\" (6000 x 4000 mm)"),
              std::string::npos)
        << log;
}

TEST_F(SinglePlotHost, PltIsAlwaysNamedInTheSaveDialogAndNotOpened) {
    fs::create_directories(dir_ + "/sandbox/D");
    const std::string log = run("KX_RodozAzad_1\n@key s\n0,0\n42000,29700\n",
                                "dialog 715\n select 862 4\n click 1\nend\nfile \"D:\\\\out.plt\"\n");
    EXPECT_TRUE(
        inOrder(log, {"file save \"文件保存为...\" -> \"D:\\out.plt\"",
                      "plotted \"D:\\out.plt\" with \"K_PLT.pc3\" on paper \"KX_A3\" (420 x 297 mm)"}))
        << log;
    EXPECT_TRUE(fs::is_regular_file(dir_ + "/sandbox/D/out.plt"));
    EXPECT_EQ(log.find("shell open"), std::string::npos) << log;
}

// A PLT file open in a viewer cannot be replaced: the user is told and asked
// again, and the plot goes to the other name; once the viewer has closed
// the file, the next plot replaces it.
TEST_F(SinglePlotHost, FileHeldOpenElsewhereIsNamedAndTheNameAskedAgain) {
    const char* const kPlotted = "plotted \"D:\\";
    const char* const kOnA3 = "\" with \"K_PLT.pc3\" on paper \"KX_A3\" (420 x 297 mm)";
    fs::create_directories(dir_ + "/sandbox/D");
    std::ofstream(dir_ + "/sandbox/D/out.plt", std::ios::binary) << "shown in a viewer";
    const std::string log = run("@openfile D:\\out.plt\nKX_RodozAzad_1\n@key s\n0,0\n42000,29700\n"
                                "@closefile D:\\out.plt\nKX_RodozAzad_1\n0,0\n42000,29700\n",
                                "dialog 715\n select 862 4\n click 1\nend\n"
                                "file \"D:\\\\out.plt\"\nmsgbox ok\nfile \"D:\\\\other.plt\"\n"
                                "file \"D:\\\\out.plt\"\n");
    EXPECT_TRUE(inOrder(log, {"file save \"文件保存为...\" -> \"D:\\out.plt\"",
                              "msgbox \"Korvix打印\" \"文件 < D:\\out.plt >\\n\\n可能处于打开状态，无法覆盖 "
                              "！\\n\\n请选择其他文件名 !\" -> ok",
                              "file save \"文件保存为...\" -> \"D:\\other.plt\"",
                              std::string(kPlotted) + "other.plt" + kOnA3, "Command: KX_RodozAzad_1",
                              "file save \"文件保存为...\" -> \"D:\\out.plt\"",
                              std::string(kPlotted) + "out.plt" + kOnA3}))
        << log;
    EXPECT_EQ(count(log, "msgbox "), 1) << log;
    std::ifstream in(dir_ + "/sandbox/D/out.plt", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(bytes, "shown in a viewer");
    EXPECT_TRUE(fs::is_regular_file(dir_ + "/sandbox/D/other.plt"));
}

// No folder can take the temporary files: a file stands where each folder
// the plug-in tries at load would be (the Documents folder, its own folder,
// its data folder) and where the last resort, "C:\Korvix_Temp", would be.
// The plot cannot write its file, the retry command plots once more and
// names the file that is still missing, command 1's picking starts and is
// cancelled, and the layout's device and paper are those the drawing came
// with.
TEST_F(SinglePlotHost, UnwritableTemporaryFolderFailsThePlotAndTheRetryNamesTheMissingFile) {
    // The plug-in's folder: the build's programs, linked, beside a file "Korvix_Temp".
    const std::string plugin = dir_ + "/plugin";
    fs::create_directories(plugin);
    for (const auto& entry : fs::directory_iterator(testsupport::binDir()))
        if (entry.path().filename() != "Korvix_Temp")
            fs::create_symlink(entry.path(), plugin + "/" + entry.path().filename().string());
    const std::string user = dir_ + "/sandbox/C/Users/user";
    for (const std::string& folder :
         {plugin, user + "/Documents", user + "/AppData/Roaming/Korvix", dir_ + "/sandbox/C"}) {
        fs::create_directories(folder);
        std::ofstream(folder + "/Korvix_Temp", std::ios::binary) << "not a folder";
    }
    const std::string log = runScripts(testsupport::fixtureDrive("single") + " --drive B=" + plugin +
                                           " --load 'B:\\KX_RodozAzad2025.arx' --save 'C:\\out.dxf'",
                                       "KX_RodozAzad_1\n0,0\n42000,29700\n", "", "'F:\\rect.dxf'", 3);
    std::smatch file;
    ASSERT_TRUE(
        std::regex_search(log, file, std::regex("文件未能输出 ：C:\\\\Korvix_Temp\\\\BP[0-9]{12}\\.pdf")))
        << log;
    EXPECT_TRUE(inOrder(log, {"选择第二点：42000,29700", "Command: SinglePlot_Plot_Standby", file.str(),
                              "Command: KX_RodozAzad_1", std::string(kPointPrompt) + "*Cancel*"}))
        << log;
    EXPECT_EQ(log.find("\nplotted "), std::string::npos) << log;
    EXPECT_EQ(log.find("shell open"), std::string::npos) << log;
    EXPECT_EQ(modelDevice(dir_ + "/sandbox/C/out.dxf"),
              "DWG To PDF.pc3 ISO_full_bleed_A3_(420.00_x_297.00_MM)\n");
}

// The entity types of the drawing's content blocks ("BK" + time), as ezdxf reads them.
std::string contentTypes(const std::string& dwg) {
    return runCommand(
        "/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
        "print(sorted(e.dxftype() for b in d.blocks if b.name.startswith('BK') for e in b))\" '" +
        dwg + "' 2>&1");
}

TEST_F(SinglePlotHost, DrawingFileOutputByWindowOrByObjectsGoesToTheTemporaryFolder) {
    for (const bool byObjects : {false, true}) {
        SCOPED_TRACE(byObjects);
        fs::remove_all(dir_ + "/sandbox");
        const std::string log = run(byObjects ? "KX_RodozAzad_1\n@key s\n@key tab\n21000,0\n\n"
                                              : "KX_RodozAzad_1\n@key s\n0,0\n42000,29700\n",
                                    "dialog 715\n select 862 6\n click 1\nend\n");
        const std::vector<std::string> files = tempFiles();
        ASSERT_EQ(files.size(), 1u) << log;
        EXPECT_TRUE(std::regex_match(files[0], std::regex("BP[0-9]{12}\\.dwg"))) << files[0];
        // The window holds the rectangle and the line; the picked rectangle comes alone.
        EXPECT_EQ(contentTypes(tempFolder() + "/" + files[0]),
                  byObjects ? "['LWPOLYLINE']\n" : "['LINE', 'LWPOLYLINE']\n");
        EXPECT_EQ(log.find("plotted "), std::string::npos) << log;
    }
}

} // namespace
