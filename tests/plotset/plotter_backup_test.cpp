// The layout's own plot device saved before a run and put back after it, the
// generated plotter files removed and the stock configuration put in their
// place.

#include "plotset_sandbox.h"

#include "paper/paper.h"
#include "paper/plotcfg_pc3.h"

namespace {

// The canonical media name of the layout's own paper, which must come back after the run.
const std::wstring kIsoA1 = L"ISO_full_bleed_A1_(841.00_x_594.00_MM)";

class Backup : public PlotSetSandbox {
protected:
    // The plotter files of the current output format for an A1.
    void generate() {
        // Plotter files are written for one 841 by 594 paper in the format given by
        // settings_.OutputFormat, which the sandbox sets to 0.
        Paper_List list;
        list.push_back(std::make_unique<MyPaper>(841, 594, true));
        ASSERT_TRUE(PlotCfg_WritePlotterFiles(list));
    }
    void pointLayoutAt(const std::wstring& device, const std::wstring& canonical = L"") {
        // The device is set under the document lock. An empty canonical name leaves the media as
        // SetDevice left it.
        withSettings([&](Layout_PlotSettings& s) {
            ASSERT_TRUE(s.SetDevice(device)) << os::toUtf8(device);
            if (!canonical.empty()) {
                ASSERT_TRUE(s.SetCanonicalMediaName(canonical));
            }
        });
    }
    // Full paths in the host's plotter folder and paper-file folder.
    std::wstring plotter(const std::wstring& name) const { return folders_.plotters + L"\\" + name; }
    std::wstring pmp(const std::wstring& name) const { return folders_.pmpFiles + L"\\" + name; }
};

TEST_F(Backup, BatchToPdfGivesTheLayoutsDeviceAndPaperBackOnce) {
    pointLayoutAt(L"DWG To PDF.pc3", kIsoA1);
    Plotter_Backup.SaveLayoutDevice();
    EXPECT_EQ(Plotter_Backup.Device, L"DWG To PDF.pc3");
    EXPECT_EQ(Plotter_Backup.Media, kIsoA1);

    // An earlier JPG run left its files; files of the user only look alike.
    put(plotter(L"K_JPG.pc3"), resource("Korvix.prt12"));
    put(pmp(L"K_JPG.pmp"), "x");
    put(plotter(L"K_PDF_mine.pc3"), "mine");
    put(plotter(L"K_PLT backup.txt"), "mine");
    put(pmp(L"K_PDF.pmp.bak"), "mine");

    generate();
    // The generated K_PDF.pc3 differs from the stock file, so the later equality shows that
    // Restore put the stock file back.
    ASSERT_NE(slurp(plotter(L"K_PDF.pc3")), resource("Korvix.prt10"));
    pointLayoutAt(L"K_PDF.pc3");
    // The layout is switched to the generated device and its paper, so Restore has something to
    // undo.
    withSettings([](Layout_PlotSettings& s) { EXPECT_TRUE(s.SetMedia(L"KX_A1", true)); });

    // Restore sets the layout back, clears the saved values, removes the generated files and
    // leaves files whose names only look alike.
    Plotter_Backup.Restore();
    EXPECT_EQ(layout()->plotConfigurationName, L"DWG To PDF.pc3");
    EXPECT_EQ(layout()->canonicalMediaName, kIsoA1);
    EXPECT_TRUE(Plotter_Backup.Device.empty());
    EXPECT_TRUE(Plotter_Backup.Media.empty());
    EXPECT_EQ(slurp(plotter(L"K_PDF.pc3")), resource("Korvix.prt10"));
    EXPECT_FALSE(os::exists(pmp(L"K_PDF.pmp")));
    EXPECT_FALSE(os::exists(plotter(L"K_JPG.pc3")));
    EXPECT_FALSE(os::exists(pmp(L"K_JPG.pmp")));
    EXPECT_EQ(slurp(plotter(L"K_PDF_mine.pc3")), "mine");
    EXPECT_EQ(slurp(plotter(L"K_PLT backup.txt")), "mine");
    EXPECT_EQ(slurp(pmp(L"K_PDF.pmp.bak")), "mine");
    // The host's own DWG To PDF.pc3 stays in place.
    EXPECT_TRUE(os::exists(plotter(L"DWG To PDF.pc3")));

    // A second restore without a save leaves the device the user set since.
    pointLayoutAt(L"DWF6 ePlot.pc3");
    // The saved values were cleared by the first Restore, so the device set since then is kept.
    Plotter_Backup.Restore();
    EXPECT_EQ(layout()->plotConfigurationName, L"DWF6 ePlot.pc3");
}

TEST_F(Backup, SavedDeviceThatIsGoneOrEmptyEndsAsNone) {
    for (bool gone : {true, false}) {
        SCOPED_TRACE(gone ? "gone" : "empty");
        if (gone) {
            put(plotter(L"Gone.pc3"), resource("Korvix.prt10"));
            pointLayoutAt(L"Gone.pc3");
        } else {
            // The layout is written directly, with its configuration name emptied, under a
            // document lock.
            Layout_DocumentLock lock;
            cad::Layout* l = nullptr;
            ASSERT_EQ(cad::openObject(l, db_->currentLayoutId(), cad::OpenMode::forWrite), cad::Status::ok);
            l->plotConfigurationName.clear();
            l->close();
        }
        Plotter_Backup.SaveLayoutDevice();
        if (gone) {
            // The saved device file is removed after the save, so Restore cannot set it again.
            ASSERT_EQ(os::deleteFile(plotter(L"Gone.pc3")), os::Status::ok);
        }
        generate();
        pointLayoutAt(L"K_PDF.pc3");
        Plotter_Backup.Restore();
        // In both the gone and the empty case, Restore falls back to the device named None.
        EXPECT_EQ(layout()->plotConfigurationName, L"None");
    }
}

TEST_F(Backup, NothingGeneratedNothingRestored) {
    pointLayoutAt(L"DWG To PDF.pc3");
    Plotter_Backup.SaveLayoutDevice();
    pointLayoutAt(L"DWF6 ePlot.pc3");
    // With no files generated, Restore leaves the layout unchanged and keeps the saved device.
    Plotter_Backup.Restore();
    EXPECT_EQ(layout()->plotConfigurationName, L"DWF6 ePlot.pc3");
    EXPECT_EQ(Plotter_Backup.Device, L"DWG To PDF.pc3");
}

TEST_F(Backup, StockConfigurationOfEachFormatIsAUsableDevice) {
    for (int format = PlotCfg_FormatPdf; format <= PlotCfg_FormatEps; ++format) {
        SCOPED_TRACE(format);
        settings_.OutputFormat = format;
        generate();
        const std::wstring name = PlotCfg_Pc3FileName(format);
        Plotter_Backup.Restore();
        // The stock file of each format is Korvix.prt followed by 10 plus the format value. It is
        // one of the prt10 to prt15 files that the sandbox copies into the plug-in folder.
        const std::string stock = resource("Korvix.prt" + std::to_string(10 + format));
        EXPECT_EQ(slurp(plotter(name)), stock);
        bool set = false;
        std::size_t papers = 0;
        withSettings([&](Layout_PlotSettings& s) {
            // The restored stock file must be a device the layout accepts, and it must list at
            // least one paper.
            set = s.SetDevice(name);
            papers = s.LocalMediaNames.size();
        });
        EXPECT_TRUE(set);
        EXPECT_GT(papers, 0u);
        // Only this format's stock file is in the folder.
        for (int other = PlotCfg_FormatPdf; other < format; ++other)
            EXPECT_FALSE(os::exists(plotter(PlotCfg_Pc3FileName(other))));
    }
}

} // namespace
