// The plot settings of the current layout: style-sheet order, paper devices,
// the generated configuration with its papers, the plot window, and a plot of
// a frame on the generated configuration.

#include "plotset_sandbox.h"

#include "paper/paper.h"
#include "paper/plotcfg_ctb_edit.h"
#include "paper/plotcfg_pc3.h"

#include "cad/command_line.h"
#include "cad/curves.h"
#include "cad/plot_engine.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"

#include "os/shell.h"

#include "ui/controls.h"
#include "ui/wnd.h"

#include <regex>

namespace {

// Each test edits the current layout through Layout_PlotSettings inside withSettings, then reads
// the result back from layout().
class LayoutSettings : public PlotSetSandbox {
protected:
    // The plotter files of the PDF format for a list holding an A1 and an A3.
    void writePdfFiles() {
        Paper_List list;
        // The list every PDF test here relies on. The tests below expect K_PDF.pc3 from it,
        // offering KX_A1, KX_A1T and KX_A3.
        list.push_back(std::make_unique<MyPaper>(841, 594, true));
        list.push_back(std::make_unique<MyPaper>(420, 297, true));
        ASSERT_TRUE(PlotCfg_WritePlotterFiles(list));
    }
    // Finds the canonical name in the parallel canonical and local lists and returns the local
    // name at the same index. It returns an empty string when nothing matches.
    std::wstring localName(const std::wstring& canonical) {
        std::wstring local;
        withSettings([&](Layout_PlotSettings& s) {
            for (std::size_t i = 0; i < s.CanonicalMediaNames.size(); ++i)
                if (s.CanonicalMediaNames[i] == canonical) local = s.LocalMediaNames[i];
        });
        return local;
    }
};

TEST_F(LayoutSettings, StyleSheetsOfTheDrawingsKindInTheSystemsOrder) {
    // The names holding the three marked words, plus the one with an x prefix, must lead the list
    // in the order asserted below.
    for (const wchar_t* name : {L"monochrome.ctb", L"彩色.ctb", L"黑白.ctb", L"acad.stb", L"蓝白.ctb", L"x黑白.ctb"})
        put(folders_.plotStyles + L"\\" + name);
    // Differs from a name in the plot styles folder only in case, so it must not be listed a
    // second time.
    put(L"C:\\More\\黑白.CTB");
    put(L"C:\\More\\z.ctb");
    // Both folders, joined by a semicolon, become the style sheet search path that the validator
    // reads.
    ASSERT_EQ(cad::setEnv(L"PrinterStyleSheetDir", folders_.plotStyles + L";C:\\More"), cad::Status::ok);
    std::vector<std::wstring> offered;
    // The validator's own list gives the expected order for every entry after the first four.
    cad::plotSettingsValidator().plotStyleSheetList(offered);

    withSettings([&](Layout_PlotSettings& s) {
        ASSERT_GE(s.StyleSheets.size(), 6u);
        EXPECT_EQ(std::vector<std::wstring>(s.StyleSheets.begin(), s.StyleSheets.begin() + 4),
                  (std::vector<std::wstring>{L"x黑白.ctb", L"黑白.ctb", L"彩色.ctb", L"蓝白.ctb"}));
        // The rest in the validator's order, no duplicates without case, no .stb.
        std::vector<std::wstring> rest;
        for (const std::wstring& n : offered)
            if (n.find(L"黑白") == std::wstring::npos && n.find(L"彩色") == std::wstring::npos &&
                n.find(L"蓝白") == std::wstring::npos && n.size() > 4 && n.substr(n.size() - 4) == L".ctb")
                rest.push_back(n);
        EXPECT_EQ(std::vector<std::wstring>(s.StyleSheets.begin() + 4, s.StyleSheets.end()), rest);
        EXPECT_NE(std::find(rest.begin(), rest.end(), L"monochrome.ctb"), rest.end());

        // Index 2 selects the third entry and also writes it to the layout.
        EXPECT_EQ(s.SetStyleSheet(2), L"彩色.ctb");
        EXPECT_EQ(s.StyleSheet, L"彩色.ctb");
        // An index past the end returns acad.ctb but leaves the chosen sheet as it was.
        EXPECT_EQ(s.SetStyleSheet(99), L"acad.ctb");
        EXPECT_EQ(s.StyleSheet, L"彩色.ctb");
    });
    EXPECT_EQ(layout()->currentStyleSheet, L"彩色.ctb");
    // The switches the settings set on the layout.
    EXPECT_TRUE(cad::printLineweights(*layout()));
    EXPECT_TRUE(cad::plotPlotStyles(*layout()));
    EXPECT_FALSE(cad::plotTransparency(*layout()));
}

TEST_F(LayoutSettings, NamedPlotStyleDrawingsListTheirStbTables) {
    put(folders_.plotStyles + L"\\a.stb");
    put(folders_.plotStyles + L"\\b.ctb");
    // $PSTYLEMODE, written as a group code 70 integer with value 0, switches the drawing to named
    // plot styles. After that only .stb tables are listed.
    cad::HeaderValue named;
    named.code = 70;
    named.integer = 0;
    db_->setHeaderVar(L"$PSTYLEMODE", named);
    withSettings([&](Layout_PlotSettings& s) {
        for (const std::wstring& n : s.StyleSheets) EXPECT_EQ(n.substr(n.size() - 4), L".stb") << os::toUtf8(n);
        // A negative index returns acad.stb for this kind of drawing.
        EXPECT_EQ(s.SetStyleSheet(-1), L"acad.stb");
    });
}

TEST_F(LayoutSettings, PaperDevicesLeaveOutFileFormatsAndPdfWritersButFactories) {
    for (const wchar_t* name : {L"K_PDF.pc3", L"K_PLT.pc3", L"K_EPS.pc3", L"PDF Factory.pc3", L"PDF工厂.pc3"})
        put(folders_.plotters + L"\\" + name, resource("Korvix.prt10"));
    std::vector<std::wstring> devices;
    withSettings([&](Layout_PlotSettings& s) { s.ListPaperDevices(devices); });
    std::vector<std::wstring> offered;
    cad::plotSettingsValidator().plotDeviceList(offered);
    ASSERT_NE(std::find(offered.begin(), offered.end(), L"DWG To PDF.pc3"), offered.end());
    // The sandbox printer comes first. K_PDF and K_EPS, being file formats, are left out along
    // with the validator's PDF device, while the factory devices stay.
    EXPECT_EQ(devices, (std::vector<std::wstring>{L"Sandbox Printer", L"K_PLT.pc3", L"PDF Factory.pc3",
                                                  L"PDF工厂.pc3"}));

    // Names the host's printers may carry.
    struct Case {
        const wchar_t* name;
        bool kept;
    } cases[] = {{L"PDF Factory", true}, {L"K_PLT.pc3", true},      {L"DWG To PDF.pc3", false},
                 {L"K_PDF.pc3", false},  {L"Fax", false},           {L"无", false},
                 {L"K_EPS.pc3", false},  {L"Microsoft XPS Document Writer", false}, {L"Fax Plotter", true}};
    // Names are judged whole: Fax is dropped but Fax Plotter is kept, and the factory names are
    // kept even though they mention PDF.
    for (const Case& c : cases)
        EXPECT_EQ(Layout_PlotSettings::IsPaperDevice(c.name), c.kept) << os::toUtf8(c.name);
}

TEST_F(LayoutSettings, GeneratedConfigurationOffersThePortraitEntryOfAFramesPaper) {
    writePdfFiles();
    std::wstring a1Portrait, a3;
    bool portraitLandscape = true, a3Landscape = false;
    withSettings([&](Layout_PlotSettings& s) {
        // PlotCfg_Pc3FileName of the PDF format resolves to K_PDF.pc3.
        ASSERT_TRUE(s.SetDevice(PlotCfg_Pc3FileName(PlotCfg_FormatPdf)));
        EXPECT_EQ(s.Device, L"K_PDF.pc3");
        EXPECT_NE(std::find(s.LocalMediaNames.begin(), s.LocalMediaNames.end(), L"KX_A1T"), s.LocalMediaNames.end());
        // A portrait A1 frame plots on the rotated entry, a landscape one on the plain one.
        EXPECT_TRUE(s.SetMedia(L"KX_A1", true));
        // The canonical name of the portrait A1 entry puts the short side first, 594 x 841, as
        // checked after the block.
        a1Portrait = s.CanonicalMediaName(L"KX_A1T");
        portraitLandscape = s.IsLandscapePaper();
        EXPECT_TRUE(s.SetMedia(L"KX_A3", false));
        a3 = s.CanonicalMediaName(L"KX_A3");
        a3Landscape = s.IsLandscapePaper();
        // A device that does not exist is refused, and the previous device stays.
        EXPECT_FALSE(s.SetDevice(L"No Such Plotter.pc3"));
        EXPECT_EQ(s.Device, L"K_PDF.pc3");
    });
    EXPECT_EQ(a1Portrait, L"P_(594.00_x_841.00_MM)");
    EXPECT_FALSE(portraitLandscape);
    EXPECT_TRUE(a3Landscape);
    EXPECT_EQ(layout()->plotConfigurationName, L"K_PDF.pc3");
    // The layout keeps the media of the last SetMedia call.
    EXPECT_EQ(layout()->canonicalMediaName, a3);
    EXPECT_EQ(localName(a3), L"KX_A3");
}

TEST_F(LayoutSettings, PaperMissingOnTheDeviceFallsBackAndIsReported) {
    writePdfFiles();
    std::wstring a1;
    withSettings([&](Layout_PlotSettings& s) {
        ASSERT_TRUE(s.SetDevice(L"K_PDF.pc3"));
        ASSERT_TRUE(s.SetMedia(L"KX_A3", false));
        // Only one orientation offered: the other one is taken.
        std::vector<std::wstring>& local = s.LocalMediaNames;
        auto at = std::find(local.begin(), local.end(), L"KX_A1T");
        ASSERT_NE(at, local.end());
        // The canonical entry is erased first, at the index taken from the local iterator, because
        // erasing the local entry first would invalidate that iterator.
        s.CanonicalMediaNames.erase(s.CanonicalMediaNames.begin() + (at - local.begin()));
        local.erase(at);
        // With KX_A1T gone, asking for the portrait form still succeeds and takes the plain KX_A1
        // entry.
        EXPECT_TRUE(s.SetMedia(L"KX_A1", true));
        a1 = s.CanonicalMediaName(L"KX_A1");
    });
    EXPECT_EQ(layout()->canonicalMediaName, a1);
    withSettings([&](Layout_PlotSettings& s) {
        // A paper the device lacks in both forms: the caller learns of it.
        EXPECT_FALSE(s.SetMedia(L"KX_A0", false));
        // For a name the device lacks, CanonicalMediaName returns A1.
        EXPECT_EQ(s.CanonicalMediaName(L"KX_A0"), L"A1");
    });
}

TEST_F(LayoutSettings, WindowIsWidenedOrNarrowedByATenthMillimetreOfPaper) {
    // A tenth of a millimetre at scale 100 is 10 drawing units. With no margin the window shrinks
    // to (10,10)-(84090,59390). A margin of 5 or the outermost option widens it to
    // (-10,-10)-(84110,59410). Without current settings the window stays at the frame.
    struct Case {
        int margin;
        int outermostNoMargin;
        bool settings;
        double m;
    } cases[] = {{0, 0, true, -10.0}, {5, 0, true, 10.0}, {0, 1, true, 10.0}, {0, 0, false, 0.0}};
    // Scale 100, margin 0, outermost option off: (10,10)-(84090,59390).
    for (const Case& c : cases) {
        settings_.Margin = c.margin;
        ZUzuz_Config.OutermostNoMargin = c.outermostNoMargin;
        // A null App_CurPlotSetting is the case where the window is not adjusted.
        App_CurPlotSetting = c.settings ? &settings_ : nullptr;
        withSettings([](Layout_PlotSettings& s) {
            s.SetWindow(cad::Point2d(0, 0), cad::Point2d(84100, 59400), 100);
            s.ResetRotation();
        });
        // The result of layout() is held in owned, so p refers to a live object throughout the
        // checks.
        const auto owned = layout();
        const cad::PlotSettings& p = *owned;
        EXPECT_DOUBLE_EQ(p.plotWindowMin.x, 0 - c.m);
        EXPECT_DOUBLE_EQ(p.plotWindowMin.y, 0 - c.m);
        EXPECT_DOUBLE_EQ(p.plotWindowMax.x, 84100 + c.m);
        EXPECT_DOUBLE_EQ(p.plotWindowMax.y, 59400 + c.m);
        EXPECT_EQ(p.plotType, int(cad::PlotType::window));
        EXPECT_TRUE(cad::plotCentered(p));
        EXPECT_TRUE(cad::useStandardScale(p));
        EXPECT_EQ(p.standardScaleType, int(cad::StdScaleType::scaleToFit));
        EXPECT_EQ(p.plotRotation, 0);
    }
}

TEST_F(LayoutSettings, FramePlotsAsAPdfOfItsPaperOnTheGeneratedConfiguration) {
    writePdfFiles();
    {
        // Model space is written under a document lock, and both objects are closed before the
        // lock ends.
        Layout_DocumentLock lock;
        cad::BlockTableRecord* space = nullptr;
        ASSERT_EQ(cad::openObject(space, db_->modelSpaceId(), cad::OpenMode::forWrite), cad::Status::ok);
        // One line from corner to corner of the A1 frame at scale 100, so the plot has content
        // across the window.
        auto* line = new cad::Line(cad::Point3d(0, 0, 0), cad::Point3d(84100, 59400, 0));
        cad::ObjectId id;
        ASSERT_EQ(space->appendAcDbEntity(id, line), cad::Status::ok);
        line->close();
        space->close();
    }
    withSettings([&](Layout_PlotSettings& s) {
        ASSERT_TRUE(s.SetDevice(L"K_PDF.pc3"));
        ASSERT_TRUE(s.SetMedia(L"KX_A1", false));
        s.SetWindow(cad::Point2d(0, 0), cad::Point2d(84100, 59400), 100);
        s.ResetRotation();
    });
    const std::wstring out = L"C:\\Out\\frame.pdf";
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    {
        Layout_DocumentLock lock;
        ASSERT_EQ(cad::plotSheet(db_->currentLayoutId(), nullptr, out), cad::Status::ok);
    }
    const std::string info = run("pdfinfo '" + linuxPath(out) + "' 2>&1");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))) << info;
    // 841 mm at 72 points per 25.4 mm is about 2383.94 pt, and 594 mm is about 1683.78 pt, so the
    // page is a landscape A1.
    EXPECT_NEAR(std::stod(m[1]), 841 / 25.4 * 72, 0.05);
    EXPECT_NEAR(std::stod(m[2]), 594 / 25.4 * 72, 0.05);
}

TEST_F(LayoutSettings, TableAddedInTheHostsEditorIsOfferedInTheComboBox) {
    // The registered program at this path answers the editor call by adding added.ctb to the plot
    // styles folder.
    App_HostFolder = L"C:\\HOST";
    put(L"C:\\HOST\\styexe.exe");
    put(folders_.plotStyles + L"\\mine.ctb");
    std::vector<std::wstring> before;
    withSettings([&](Layout_PlotSettings& s) { before = s.StyleSheets; });
    os::registerProgram(L"C:\\HOST\\styexe.exe", [this](const os::ProgramCall&) {
        os::writeFile(folders_.plotStyles + L"\\added.ctb", "");
        return 0;
    });
    ui::resetUi();
    ui::ComboBox combo;
    ASSERT_TRUE(combo.createWindow(ui::WindowKind::comboBox, L"", ui::CBS_DROPDOWNLIST,
                                   ui::rectOf(0, 0, 200, 20), nullptr, 1));
    // Entries carry a leading space, the same form as the name passed to the editor call.
    for (const std::wstring& n : before) combo.addString(L" " + n);
    int selected = -1;
    PlotCfg_EditCtbLineweight(nullptr, L" mine.ctb", &combo, selected);
    // Unregistered so that later tests cannot start the registered program.
    os::unregisterProgram(L"C:\\HOST\\styexe.exe");

    // The combo box gains exactly the one table the editor added, and the selection index follows
    // mine.ctb in the rebuilt list.
    ASSERT_EQ(combo.getCount(), int(before.size()) + 1);
    std::vector<std::wstring> after;
    withSettings([&](Layout_PlotSettings& s) { after = s.StyleSheets; });
    const auto at = std::find(after.begin(), after.end(), L"mine.ctb");
    ASSERT_NE(at, after.end());
    EXPECT_EQ(selected, int(at - after.begin()));
    EXPECT_EQ(combo.getLBText(selected), L" mine.ctb");
}

} // namespace

namespace {

TEST_F(LayoutSettings, PreviewShowsTheLayoutsSheetAndLeavesBatchKindAndRowSet) {
    Paper_List list;
    list.push_back(std::make_unique<MyPaper>(841, 594, true));
    ASSERT_TRUE(PlotCfg_WritePlotterFiles(list));
    // One empty reply is queued for any prompt the preview reads.
    cad::setUserInput(std::make_shared<cad::ScriptInput>(std::vector<std::wstring>{L""}));
    const int before = cad::lastPreview().count;
    // Both globals start at 7, so the checks show that ShowPreview writes its two arguments into
    // them.
    App_ActiveBatchKind = 7;
    App_PreviewRow = 7;
    {
        Layout_DocumentLock lock;
        Layout_PlotSettings s;
        ASSERT_TRUE(s.SetDevice(L"K_PDF.pc3"));
        ASSERT_TRUE(s.SetMedia(L"KX_A1", false));
        s.SetWindow(cad::Point2d(0, 0), cad::Point2d(84100, 59400), 100);
        s.ShowPreview(2, 5);
        // ShowPreview leaves the settings closed.
        EXPECT_FALSE(s.IsOpen());
    }
    EXPECT_EQ(cad::lastPreview().count, before + 1);
    EXPECT_EQ(cad::lastPreview().device, L"K_PDF.pc3");
    EXPECT_EQ(cad::lastPreview().media, L"KX_A1");
    EXPECT_EQ(App_ActiveBatchKind, 2);
    EXPECT_EQ(App_PreviewRow, 5);
    // The globals and the input source are restored, so later tests do not inherit them.
    App_ActiveBatchKind = 0;
    App_PreviewRow = -1;
    cad::setUserInput(nullptr);
}

} // namespace
