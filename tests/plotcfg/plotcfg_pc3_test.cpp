// Plotter configuration files: the driver search, the files of every format
// byte for byte, the folders, and what happens when nothing can be written.

#include "plotcfg_sandbox.h"

#include "paper/plotcfg_pc3.h"

#include "os/codepage.h"

#include <sstream>

namespace {

// Each test gets a fresh sandbox. It has the host version 25.0, the driver folders
// C:\Drv1;C:\Drv2, the config and paper-file folders, and a user that records every message box.
class PlotCfgPc3 : public PlotCfgSandbox {};

// Indices 0 to 5 name one configuration each. Any other index gives an empty name. Paper-file
// names use the same index with the pmp extension.
TEST_F(PlotCfgPc3, FileNamesOfTheFormats) {
    const wchar_t* const expected[] = {L"K_PDF.pc3", L"K_DWF.pc3", L"K_JPG.pc3",
                                       L"K_PNG.pc3", L"K_PLT.pc3", L"K_EPS.pc3"};
    for (int format = 0; format < 6; ++format) EXPECT_EQ(PlotCfg_Pc3FileName(format), expected[format]);
    EXPECT_EQ(PlotCfg_Pc3FileName(6), L"");
    EXPECT_EQ(PlotCfg_Pc3FileName(-1), L"");
    EXPECT_EQ(PlotCfg_PmpFileName(4), L"K_PLT.pmp");
    EXPECT_EQ(PlotCfg_PmpFileName(6), L"");
}

// One golden-file case. It sets which driver files exist, the host version, the background colour
// and the text-as-geometry flag, all for one output format.
struct Pc3Case {
    const char* Golden;
    int Format;
    std::vector<const wchar_t*> Drivers; // driver files that exist
    double HostVersion;
    int BackR, BackG, BackB;
    int TextAsGeometry;
};

TEST_F(PlotCfgPc3, ConfigurationOfEveryFormatMatchesItsGoldenFile) {
    const Pc3Case cases[] = {
        // Only the second driver folder has a driver: its custom block ends with View_New_File.
        {"pdf_pdfplot16.pc3", 0, {L"C:\\Drv2\\pdfplot16.hdi"}, 25.0, 255, 255, 255, 0},
        // The first folder wins over a higher number in the second; pdfplot9 gets 25 entries.
        {"pdf_pdfplot9.pc3",
         0,
         {L"C:\\Drv1\\pdfplot9.hdi", L"C:\\Drv2\\pdfplot16.hdi"},
         25.0,
         255,
         255,
         255,
         0},
        // Hosts 20.1 to 21.0 plot PDF text as geometry.
        {"pdf_host20_1.pc3", 0, {L"C:\\Drv2\\pdfplot16.hdi"}, 20.1, 255, 255, 255, 0},
        // Background 255/0/0 is 255; text as geometry.
        {"dwf_red.pc3", 1, {L"C:\\Drv2\\dwfplot16.hdi"}, 25.0, 255, 0, 0, 1},
        {"jpg.pc3", 2, {L"C:\\Drv2\\raster16.hdi"}, 25.0, 255, 255, 255, 0},
        {"png_host24_2.pc3", 3, {L"C:\\Drv2\\raster16.hdi"}, 24.2, 255, 255, 255, 0},
        {"png_host24_3.pc3", 3, {L"C:\\Drv2\\raster16.hdi"}, 24.3, 255, 255, 255, 0},
        // hpgl250 is the first number tried.
        {"plt.pc3", 4, {L"C:\\Drv2\\hpgl28.hdi", L"C:\\Drv2\\hpgl250.hdi"}, 25.0, 255, 255, 255, 0},
        {"eps.pc3", 5, {L"C:\\Drv2\\ps16.hdi", L"C:\\Drv2\\ps7.hdi"}, 25.0, 255, 255, 255, 0},
    };
    // Both driver folders are emptied and remade on every pass, so that only this case's drivers
    // take part in the driver search.
    for (const Pc3Case& c : cases) {
        SCOPED_TRACE(c.Golden);
        for (const wchar_t* folder : {L"C:\\Drv1", L"C:\\Drv2"}) {
            ASSERT_EQ(os::deleteFolder(folder, true), os::Status::ok);
            ASSERT_EQ(os::createFolder(folder), os::Status::ok);
        }
        for (const wchar_t* driver : c.Drivers) touch(driver);
        // The writer reads these settings through App_CurPlotSetting, which the sandbox points at
        // settings_.
        settings_.OutputFormat = c.Format;
        settings_.BackColorR = c.BackR;
        settings_.BackColorG = c.BackG;
        settings_.BackColorB = c.BackB;
        ZUzuz_Config.TextAsGeometry = c.TextAsGeometry;
        App_HostVersion = c.HostVersion;

        // A single 841 by 594 paper is enough, since only the configuration file is compared here.
        Paper_List list = papers({{841, 594}});
        ASSERT_TRUE(PlotCfg_WritePlotterFiles(list));
        const std::wstring pc3 = std::wstring(ConfigFolder) + L"\\" + PlotCfg_Pc3FileName(c.Format);
        EXPECT_EQ(slurp(pc3), fixture(c.Golden));
        // After a successful write, Plotter_Backup holds both folders and both file paths.
        EXPECT_EQ(Plotter_Backup.ConfigFolder, ConfigFolder);
        EXPECT_EQ(Plotter_Backup.DescFolder, DescFolder);
        EXPECT_EQ(Plotter_Backup.ConfigPath, pc3);
        EXPECT_EQ(Plotter_Backup.DescPath, std::wstring(DescFolder) + L"\\" + PlotCfg_PmpFileName(c.Format));
    }
    // No case may show a message box.
    EXPECT_TRUE(user_->Boxes.empty());
}

// Slider 43 gives 1200 dots per inch. PDF lowers the raster slider from 60 to 43, so entries 4 and
// 5 both read 1200. JPG leaves it at 60.
TEST_F(PlotCfgPc3, RasterResolutionIsLoweredToTheVectorResolutionByPdfAndDwf) {
    touch(L"C:\\Drv2\\pdfplot16.hdi");
    touch(L"C:\\Drv2\\raster16.hdi");
    Paper_List list = papers({{841, 594}});

    ZUzuz_Config.VectorDpiSlider = 43;
    ZUzuz_Config.RasterDpiSlider = 60;
    settings_.OutputFormat = 2; // JPG uses neither resolution
    ASSERT_TRUE(PlotCfg_WritePc3AndPmp(list));
    EXPECT_EQ(ZUzuz_Config.RasterDpiSlider, 60);

    settings_.OutputFormat = 0;
    ASSERT_TRUE(PlotCfg_WritePc3AndPmp(list));
    EXPECT_EQ(ZUzuz_Config.RasterDpiSlider, 43);
    const std::string pc3 = slurp(std::wstring(ConfigFolder) + L"\\K_PDF.pc3");
    EXPECT_NE(
        pc3.find("4{\nname=\"Hardcopy_Resolution\nvalue=1200\n}\n5{\nname=\"Raster_Limit\nvalue=1200\n}\n"),
        std::string::npos);
}

// The expectations use the PDF file names. The only drivers present cannot serve PDF, so the
// search finds nothing.
TEST_F(PlotCfgPc3, WithoutADriverNothingIsWrittenAndTheUserIsTold) {
    const std::wstring pc3 = std::wstring(ConfigFolder) + L"\\K_PDF.pc3";
    const std::wstring pmp = std::wstring(DescFolder) + L"\\K_PDF.pmp";
    ASSERT_EQ(os::writeFile(pc3, "old pc3\n"), os::Status::ok);
    ASSERT_EQ(os::writeFile(pmp, "old pmp\n"), os::Status::ok);
    touch(L"C:\\Drv2\\pdfplot7.hdi");  // below the lowest number tried
    touch(L"C:\\Drv2\\dwfplot16.hdi"); // another format's driver
    // A failed write must leave the earlier backup path untouched, while the config folder stays
    // empty.
    Plotter_Backup.ConfigPath = L"C:\\earlier\\K_PDF.pc3";

    Paper_List list = papers({{841, 594}});
    EXPECT_FALSE(PlotCfg_WritePlotterFiles(list));
    ASSERT_EQ(user_->Boxes.size(), 1u);
    EXPECT_EQ(user_->Boxes[0].Text, L"未找到AutoCAD内置打印机的驱动文件 !");
    EXPECT_EQ(user_->Boxes[0].Caption, L"文件执行报错");
    // Only the icon bits are compared, so other flags in the box type do not matter.
    EXPECT_EQ(user_->Boxes[0].Type & ui::MB_ICONMASK, ui::MB_ICONINFORMATION);
    EXPECT_EQ(slurp(pc3), "old pc3\n");
    EXPECT_EQ(slurp(pmp), "old pmp\n");
    EXPECT_EQ(Plotter_Backup.ConfigPath, L"C:\\earlier\\K_PDF.pc3");
    EXPECT_EQ(Plotter_Backup.ConfigFolder, L"");
}

// Format 6 has no configuration file name, so the writer returns false without telling the user
// anything.
TEST_F(PlotCfgPc3, DrawingFileOutputWritesNothingAndSaysNothing) {
    touch(L"C:\\Drv2\\pdfplot16.hdi");
    settings_.OutputFormat = 6;
    Paper_List list = papers({{841, 594}});
    EXPECT_FALSE(PlotCfg_WritePc3AndPmp(list));
    EXPECT_TRUE(user_->Boxes.empty());
    std::vector<os::FolderEntry> entries;
    // The paper-file folder lies inside the config folder, which is why exactly one entry, a
    // folder, remains.
    ASSERT_EQ(os::listFolder(ConfigFolder, entries, os::ListFilter::both, true), os::Status::ok);
    ASSERT_EQ(entries.size(), 1u); // the paper-file folder only
    EXPECT_TRUE(entries[0].folder);
}

// Copies of this format's file in subfolders are removed whatever the case of their names, as
// k_pdf.PC3 shows. Another format's file stays. Read-only files at the target paths are
// overwritten.
TEST_F(PlotCfgPc3, CopiesInSubfoldersGoAndReadOnlyFilesAreReplaced) {
    touch(L"C:\\Drv2\\pdfplot16.hdi");
    const std::wstring pc3 = std::wstring(ConfigFolder) + L"\\K_PDF.pc3";
    const std::wstring pmp = std::wstring(DescFolder) + L"\\K_PDF.pmp";
    touch(std::wstring(ConfigFolder) + L"\\old\\deeper\\k_pdf.PC3");
    touch(std::wstring(ConfigFolder) + L"\\old\\K_DWF.pc3");
    ASSERT_EQ(os::writeFile(pc3, "old"), os::Status::ok);
    ASSERT_EQ(os::writeFile(pmp, "old"), os::Status::ok);
    ASSERT_EQ(os::setReadOnly(pc3, true), os::Status::ok);
    ASSERT_EQ(os::setReadOnly(pmp, true), os::Status::ok);

    Paper_List list = papers({{841, 594}});
    ASSERT_TRUE(PlotCfg_WritePc3AndPmp(list));
    EXPECT_FALSE(os::exists(std::wstring(ConfigFolder) + L"\\old\\deeper\\k_pdf.PC3"));
    EXPECT_TRUE(os::exists(std::wstring(ConfigFolder) + L"\\old\\K_DWF.pc3"));
    EXPECT_EQ(slurp(pc3), fixture("pdf_pdfplot16.pc3"));
    // The first 27 bytes are the header line including its line feed.
    EXPECT_EQ(slurp(pmp).substr(0, 27), "PIAFILEVERSION_2.0,PC3VER1\n");
}

// Each list is split at semicolons and its entries are tried in order. C:\NoParent\Cfg is passed
// over. C:\Plot\New is made because C:\Plot exists.
TEST_F(PlotCfgPc3, PlotterFoldersPassOverFoldersThatCannotBeMade) {
    std::wstring config, desc;
    // A missing folder whose parent exists is made; one without a parent is passed over.
    App_PrinterConfigFolders = L"C:\\NoParent\\Cfg;C:\\Plot\\New;C:\\Plot";
    App_PrinterDescFolders = L"C:\\NoParent\\Pmp;C:\\Plot";
    PlotCfg_PlotterFolders(config, desc);
    EXPECT_EQ(config, L"C:\\Plot\\New");
    EXPECT_EQ(desc, L"C:\\Plot");
    EXPECT_EQ(os::pathKind(L"C:\\Plot\\New"), os::PathKind::folder);
    // Passing over an entry must not create its missing parent.
    EXPECT_FALSE(os::exists(L"C:\\NoParent"));

    // When no entry can be used, the config result is the whole list as given, and an empty list
    // gives an empty result.
    App_PrinterConfigFolders = L"C:\\NoParent\\A;C:\\NoParent\\B";
    App_PrinterDescFolders = L"";
    PlotCfg_PlotterFolders(config, desc);
    EXPECT_EQ(config, L"C:\\NoParent\\A;C:\\NoParent\\B");
    EXPECT_EQ(desc, L"");
}

// A failed paper-file write also deletes the earlier configuration. That leaves no file that names
// a paper file which was not written.
TEST_F(PlotCfgPc3, AConfigurationNeverNamesAPaperFileThatWasNotWritten) {
    touch(L"C:\\Drv2\\pdfplot16.hdi");
    const std::wstring pc3 = std::wstring(ConfigFolder) + L"\\K_PDF.pc3";
    const std::wstring pmp = std::wstring(DescFolder) + L"\\K_PDF.pmp";
    ASSERT_EQ(os::writeFile(pc3, "earlier configuration"), os::Status::ok);
    // Something that is not a file stands where the paper file goes.
    ASSERT_EQ(os::createFolder(pmp), os::Status::ok);

    Paper_List list = papers({{841, 594}});
    EXPECT_FALSE(PlotCfg_WritePc3AndPmp(list));
    EXPECT_FALSE(os::exists(pc3));
    ASSERT_EQ(user_->Boxes.size(), 1u);
    // The message puts the failing path between a fixed prefix and suffix, each separated from it
    // by a blank line.
    EXPECT_EQ(user_->Boxes[0].Text, L"文件\n\n" + pmp + L"\n\n写入操作有误!");
    EXPECT_EQ(user_->Boxes[0].Caption, L"文件执行报错");
    EXPECT_EQ(Plotter_Backup.ConfigPath, L"");

    // The configuration itself cannot be made: an earlier paper file stays.
    ASSERT_EQ(os::deleteFolder(pmp), os::Status::ok);
    ASSERT_EQ(os::writeFile(pmp, "earlier paper file"), os::Status::ok);
    ASSERT_EQ(os::createFolder(pc3), os::Status::ok);
    EXPECT_FALSE(PlotCfg_WritePc3AndPmp(list));
    ASSERT_EQ(user_->Boxes.size(), 2u);
    EXPECT_EQ(user_->Boxes[1].Text, L"文件\n\n" + pc3 + L"\n\n写入操作有误!");
    EXPECT_EQ(slurp(pmp), "earlier paper file");
    // Both failures clear the backup's configuration path.
    EXPECT_EQ(Plotter_Backup.ConfigPath, L"");
}

// A plain setting is key=value. A string setting opens a quote that is never closed. A custom
// entry wraps its two lines in a numbered brace block.
TEST_F(PlotCfgPc3, LineForms) {
    std::ostringstream out;
    PlotCfg_WriteLine(out, PlotCfg_Setting("dm_color", "1"));
    PlotCfg_WriteLine(out, PlotCfg_StringSetting("pathname", ""));
    PlotCfg_WriteCustomEntry(out, 12, PlotCfg_StringSetting("name", "Format"), PlotCfg_Setting("value", "2"));
    EXPECT_EQ(out.str(), "dm_color=1\npathname=\"\n12{\nname=\"Format\nvalue=2\n}\n");
}

} // namespace
