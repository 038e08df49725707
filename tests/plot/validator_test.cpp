// The plot-settings validator: devices, papers from the plug-in's plotter and paper files,
// plot-style tables, and the checked changes of a layout's plot settings.

#include "plot_test_support.h"

using namespace cad;
using plottest::kGoldenPmpFolder;

namespace {

// Fixture that binds the plug-in's validator once per test and adds a helper that lists the plot
// devices it offers.
class Validator : public plottest::PlotTest {
protected:
    PlotSettingsValidator& v = plotSettingsValidator();

    // Uses EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a function
    // that returns a value. A failed status still returns whatever was filled, so the caller's
    // comparison shows the difference.
    std::vector<std::wstring> devices() {
        std::vector<std::wstring> list;
        EXPECT_EQ(v.plotDeviceList(list), Status::ok);
        return list;
    }
};

TEST_F(Validator, DevicesAreNonePrinterThenConfigurationsOfThePlotterFolders) {
    installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
    // A copy in a subfolder is the same device; the top folder's file wins.
    install("plotcfg/plt.pc3", folders_.plotters + L"\\Old\\K_PDF.pc3");
    // K_PLT exists only in the subfolder and is still listed, so subfolders are searched too.
    install("plotcfg/plt.pc3", folders_.plotters + L"\\Old\\K_PLT.pc3");
    // "None" and the sandbox printer come first, then the configuration names in alphabetical
    // order. K_PDF appears once although two copies exist.
    EXPECT_EQ(devices(), (std::vector<std::wstring>{L"None", L"Sandbox Printer", L"DWF6 ePlot.pc3",
                                                    L"DWG To PDF.pc3", L"K_PDF.pc3", L"K_PLT.pc3",
                                                    L"PublishToWeb JPG.pc3", L"PublishToWeb PNG.pc3"}));
    DeviceInfo d;
    // The lookup ignores case: "k_pdf.PC3" finds the file installed as "K_PDF.pc3".
    ASSERT_EQ(findPlotDevice(L"k_pdf.PC3", d), Status::ok);
    EXPECT_EQ(d.kind, DeviceKind::pdf);
    // The path points at the top folder's copy, not the one in "Old".
    EXPECT_EQ(d.pc3Path, folders_.plotters + L"\\K_PDF.pc3");
    ASSERT_EQ(findPlotDevice(L"K_PLT.pc3", d), Status::ok);
    // The plt.pc3 fixture drives an HPGL plotter that can send to a device, not only to a file.
    EXPECT_EQ(d.kind, DeviceKind::hpgl);
    EXPECT_FALSE(d.fileOnly);
    EXPECT_EQ(findPlotDevice(L"Gone.pc3", d), Status::keyNotFound);
    // The localized name of the "None" entry finds it as well, and the entry reports its English
    // name.
    ASSERT_EQ(findPlotDevice(L"无", d), Status::ok);
    EXPECT_EQ(d.name, L"None");
}

TEST_F(Validator, AMachineWithoutPrintersOffersNoPrinterUntilTheHostIsReset) {
    // With the sandbox printer gone, it drops out of the list, the lookup fails and the validator
    // refuses it. resetHost then installs it again.
    setSandboxPrinterInstalled(false);
    EXPECT_EQ(devices(), (std::vector<std::wstring>{L"None", L"DWF6 ePlot.pc3", L"DWG To PDF.pc3",
                                                    L"PublishToWeb JPG.pc3", L"PublishToWeb PNG.pc3"}));
    DeviceInfo d;
    EXPECT_EQ(findPlotDevice(kSandboxPrinter, d), Status::keyNotFound);
    withLayout(
        [&](Layout* layout) { EXPECT_EQ(v.setPlotCfgName(layout, kSandboxPrinter), Status::invalidInput); });
    resetHost();
    EXPECT_TRUE(sandboxPrinterInstalled());
    EXPECT_EQ(findPlotDevice(kSandboxPrinter, d), Status::ok);
}

TEST_F(Validator, LayoutSetToAGeneratedConfigurationNamesItsPapersFromThePaperFile) {
    // The paper file at the path the configuration names, or (moved) in the profile's folder.
    for (bool atNamedPath : {true, false}) {
        // Tags any failure with the paper file's location for this pass.
        SCOPED_TRACE(atNamedPath);
        install("plotcfg/pdf_pdfplot16.pc3", folders_.plotters + L"\\K_PDF.pc3");
        // The first pass puts the paper file at the path written inside the configuration. The
        // second puts it in the profile's paper folder, where the device still finds it after a
        // move.
        std::wstring pmp = (atNamedPath ? kGoldenPmpFolder : folders_.pmpFiles) + L"\\K_PDF.pmp";
        install("plotcfg/pdf_margin0.pmp", pmp);
        withLayout([&](Layout* layout) {
            ASSERT_EQ(v.refreshLists(layout), Status::ok);
            ASSERT_EQ(v.setPlotCfgName(layout, L"K_PDF.pc3"), Status::ok);
            std::vector<std::wstring> canonical;
            ASSERT_EQ(v.canonicalMediaNameList(layout, canonical), Status::ok);
            // Custom papers are named by their size with two decimals. The first two, 841 x 594
            // and 594 x 841, carry the local names KX_A1 and KX_A1T.
            ASSERT_GE(canonical.size(), 3u);
            EXPECT_EQ(canonical[0], L"P_(841.00_x_594.00_MM)");
            EXPECT_EQ(canonical[1], L"P_(594.00_x_841.00_MM)");
            std::vector<std::wstring> local;
            for (const auto& c : canonical) {
                std::wstring name;
                ASSERT_EQ(v.getLocaleMediaName(layout, c, name), Status::ok);
                local.push_back(name);
            }
            EXPECT_EQ(std::vector<std::wstring>(local.begin(), local.begin() + 3),
                      (std::vector<std::wstring>{L"KX_A1", L"KX_A1T", L"KX_B2_Plus_500"}));
            // The driver's own papers follow the custom ones.
            EXPECT_NE(
                std::find(canonical.begin(), canonical.end(), L"ISO_full_bleed_A1_(841.00_x_594.00_MM)"),
                canonical.end());
            // The chosen paper sets both the name and the size: width 594 and height 841, in the
            // order the name gives them.
            ASSERT_EQ(v.setCanonicalMediaName(layout, L"P_(594.00_x_841.00_MM)"), Status::ok);
            EXPECT_EQ(layout->canonicalMediaName, L"P_(594.00_x_841.00_MM)");
            double w, h;
            getPlotPaperSize(*layout, w, h);
            EXPECT_EQ(w, 594.0);
            EXPECT_EQ(h, 841.0);
        });
        // Deleting the file keeps the first pass's copy from being found in the second pass, which
        // must find only the other location.
        os::deleteFile(pmp);
    }
}

TEST_F(Validator, ADeviceIsReadOnceForItsListAndAgainWhenItsFilesChange) {
    installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
    const std::wstring pmp = folders_.pmpFiles + L"\\K_PDF.pmp";
    // Checks that every index and its canonical name give the same local name. One past the end
    // and -1 are both refused with invalidInput.
    auto localNames = [&](Layout* layout) {
        std::vector<std::wstring> canonical, local;
        EXPECT_EQ(v.canonicalMediaNameList(layout, canonical), Status::ok);
        for (std::size_t i = 0; i < canonical.size(); ++i) {
            std::wstring byIndex, byName;
            EXPECT_EQ(v.getLocaleMediaName(layout, int(i), byIndex), Status::ok);
            EXPECT_EQ(v.getLocaleMediaName(layout, canonical[i], byName), Status::ok);
            EXPECT_EQ(byIndex, byName);
            local.push_back(byIndex);
        }
        std::wstring none;
        EXPECT_EQ(v.getLocaleMediaName(layout, int(canonical.size()), none), Status::invalidInput);
        EXPECT_EQ(v.getLocaleMediaName(layout, -1, none), Status::invalidInput);
        return local;
    };
    withLayout([&](Layout* layout) {
        ASSERT_EQ(v.setPlotCfgName(layout, L"K_PDF.pc3"), Status::ok);
        ASSERT_EQ(localNames(layout).front(), L"KX_A1");
        // Another device for the same settings: the names by index are that device's,
        // without a new list asked first.
        DeviceInfo other;
        ASSERT_EQ(findPlotDevice(L"DWG To PDF.pc3", other), Status::ok);
        ASSERT_FALSE(other.media.empty());
        // Switching the device on the same settings changes what index 0 means at once. No new
        // canonicalMediaNameList call is needed first.
        ASSERT_EQ(v.setPlotCfgName(layout, L"DWG To PDF.pc3"), Status::ok);
        std::wstring first;
        EXPECT_EQ(v.getLocaleMediaName(layout, 0, first), Status::ok);
        EXPECT_EQ(first, other.media[0].localName);
        EXPECT_NE(first, L"KX_A1");
        ASSERT_EQ(v.setPlotCfgName(layout, L"K_PDF.pc3"), Status::ok);
        EXPECT_EQ(v.getLocaleMediaName(layout, 0, first), Status::ok);
        EXPECT_EQ(first, L"KX_A1");
        // The paper file rewritten behind the host's back, in the same second and at the
        // same size: its new paper name is seen at once.
        std::string bytes = fixture("plotcfg/pdf_margin0.pmp");
        // The trailing newline makes the match KX_A1 and not KX_A1T. "localized_name=" is 15
        // characters and the quote is the 16th, so at+20 is the '1'. Writing '9' yields KX_A9 and
        // keeps the file's length.
        const std::size_t at = bytes.find("localized_name=\"KX_A1\n");
        ASSERT_NE(at, std::string::npos);
        bytes[at + 20] = '9';
        std::string onDisk;
        // Writing through std::ofstream on the real path bypasses the os layer, so the change
        // happens behind the host's back.
        ASSERT_EQ(os::toLinux(pmp, onDisk), os::Status::ok);
        std::ofstream(onDisk, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(localNames(layout).front(), L"KX_A9");
        // A configuration taken away is no device any more.
        ASSERT_EQ(os::deleteFile(folders_.plotters + L"\\K_PDF.pc3"), os::Status::ok);
        std::vector<std::wstring> canonical;
        // After the configuration file is deleted, the device's paper list is keyNotFound even
        // though it was read before.
        EXPECT_EQ(v.canonicalMediaNameList(layout, canonical), Status::keyNotFound);
    });
}

TEST_F(Validator, FailedChangesReportAndLeaveTheSettingsAlone) {
    installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
    withLayout([&](Layout* layout) {
        // A known device and paper set together. Each refused change that follows must leave these
        // two values as they are.
        ASSERT_EQ(v.setPlotCfgName(layout, L"K_PDF.pc3", L"P_(841.00_x_594.00_MM)"), Status::ok);
        // Each refused call reports invalidInput: an unknown device, a paper the device lacks, an
        // unknown paper, a missing table, the given window and the given scale.
        EXPECT_EQ(v.setPlotCfgName(layout, L"Gone.pc3"), Status::invalidInput);
        EXPECT_EQ(v.setPlotCfgName(layout, L"K_PDF.pc3", L"P_(1.00_x_1.00_MM)"), Status::invalidInput);
        EXPECT_EQ(v.setCanonicalMediaName(layout, L"ISO_A9"), Status::invalidInput);
        EXPECT_EQ(v.setCurrentStyleSheet(layout, L"missing.ctb"), Status::invalidInput);
        EXPECT_EQ(v.setPlotWindowArea(layout, 5, 5, 5, 10), Status::invalidInput);
        EXPECT_EQ(v.setCustomPrintScale(layout, 1, 0), Status::invalidInput);
        EXPECT_EQ(layout->plotConfigurationName, L"K_PDF.pc3");
        EXPECT_EQ(layout->canonicalMediaName, L"P_(841.00_x_594.00_MM)");
    });
    runAsCommand([&] {
        ObjectPtr<Layout> layout(db_->currentLayoutId(), OpenMode::forRead);
        // A layout opened only for read is refused with notOpenForWrite, both by the validator and
        // by setPrintLineweights.
        EXPECT_EQ(v.setPlotCfgName(layout.get(), L"DWG To PDF.pc3"), Status::notOpenForWrite);
        EXPECT_EQ(setPrintLineweights(layout.get(), false), Status::notOpenForWrite);
    });
}

TEST_F(Validator, ChangingTheDeviceKeepsAPaperItHasElseTakesItsOwn) {
    installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
    withLayout([&](Layout* layout) {
        ASSERT_EQ(v.setPlotCfgName(layout, L"DWG To PDF.pc3", L"ISO_full_bleed_A1_(841.00_x_594.00_MM)"),
                  Status::ok);
        // Both configurations have the driver's A1.
        ASSERT_EQ(v.setPlotCfgName(layout, L"K_PDF.pc3"), Status::ok);
        // The driver's A1 paper is kept because K_PDF offers it too.
        EXPECT_EQ(layout->canonicalMediaName, L"ISO_full_bleed_A1_(841.00_x_594.00_MM)");
        // This custom paper exists only on K_PDF, so the next switch must drop it.
        ASSERT_EQ(v.setCanonicalMediaName(layout, L"P_(500.00_x_500.00_MM)"), Status::ok);
        // Back on the host's own configuration: its default paper.
        ASSERT_EQ(v.setPlotCfgName(layout, L"DWG To PDF.pc3"), Status::ok);
        // DWG To PDF has no 500 x 500 paper, so it falls back to its default A4. The layout's
        // paper width and height follow that paper.
        EXPECT_EQ(layout->canonicalMediaName, L"ISO_full_bleed_A4_(297.00_x_210.00_MM)");
        EXPECT_EQ(layout->paperWidth, 297.0);
        EXPECT_EQ(layout->paperHeight, 210.0);
        std::wstring local;
        ASSERT_EQ(v.getLocaleMediaName(layout, layout->canonicalMediaName, local), Status::ok);
        // The locale name replaces underscores with spaces and shows the unit in the host's
        // language.
        EXPECT_EQ(local, L"ISO full bleed A4 (297.00 x 210.00 毫米)");
    });
}

TEST_F(Validator, RasterPapersAreCountedInPixelsWithTheirPrintableArea) {
    installDevice("png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp");
    DeviceInfo d;
    ASSERT_EQ(findPlotDevice(L"K_PNG.pc3", d), Status::ok);
    EXPECT_EQ(d.kind, DeviceKind::png);
    EXPECT_TRUE(d.fileOnly);
    EXPECT_TRUE(d.transparentBackground);
    // findMediaByAnyName matches the local name without regard to case.
    const MediaInfo* m = d.findMediaByAnyName(L"kx_a1");
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->pixels);
    EXPECT_EQ(m->width, 847.0);
    EXPECT_EQ(m->printLeft, 3.0);
    EXPECT_EQ(m->printTop, 597.0);
    withLayout([&](Layout* layout) {
        // The raster paper switches the layout to pixel units. The left margin is printLeft (3).
        // The top margin comes out 3, not printTop's 597, so it is derived from the paper rather
        // than copied.
        ASSERT_EQ(v.setPlotCfgName(layout, L"K_PNG.pc3", m->canonicalName), Status::ok);
        EXPECT_EQ(layout->plotPaperUnits, int(PlotPaperUnits::pixels));
        EXPECT_EQ(layout->leftMargin, 3.0);
        EXPECT_EQ(layout->topMargin, 3.0);
    });
}

TEST_F(Validator, StyleSheetsOfTheDrawingsModeFromThePlotStyleFolders) {
    install("plotcfg/blackwhite_fresh.ctb", folders_.plotStyles + L"\\黑白.ctb");
    install("plotcfg/blackwhite_fresh.ctb", folders_.plotStyles + L"\\monochrome.ctb");
    install("plotcfg/blackwhite_fresh.ctb", folders_.plotStyles + L"\\acad.stb");
    std::vector<std::wstring> names;
    // In the default colour mode only .ctb tables are listed, so acad.stb is left out. The ASCII
    // name sorts before the Chinese one.
    ASSERT_EQ(v.plotStyleSheetList(names), Status::ok);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"monochrome.ctb", L"黑白.ctb"}));
    HeaderValue named;
    named.code = 70;
    named.integer = 0;
    // $PSTYLEMODE set to 0 selects named plot styles, so only .stb tables are listed.
    db_->setHeaderVar(L"$PSTYLEMODE", named);
    ASSERT_EQ(v.plotStyleSheetList(names), Status::ok);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"acad.stb"}));
    withLayout([&](Layout* layout) {
        // The name is matched without case, and the layout stores the file's own spelling.
        EXPECT_EQ(v.setCurrentStyleSheet(layout, L"ACAD.STB"), Status::ok);
        EXPECT_EQ(layout->currentStyleSheet, L"acad.stb");
    });
}

TEST_F(Validator, TheBlackAndWhiteTablePlotsEveryColourBlackWithObjectLineweights) {
    install("plotcfg/blackwhite_fresh.ctb", folders_.plotStyles + L"\\黑白.ctb");
    PlotStyleTable t;
    ASSERT_EQ(readPlotStyleTable(L"黑白.ctb", t), Status::ok);
    // A colour table has one style for each of the 255 colours and an 11-entry lineweight table.
    ASSERT_EQ(t.styles.size(), 255u);
    EXPECT_EQ(t.lineweights.size(), 11u);
    // The samples span the first and last colours. Each comes out black whatever its palette
    // colour.
    for (int index : {1, 5, 7, 255}) {
        EXPECT_EQ(t.plotColor(index, paletteRgb(index)), (Rgb{0, 0, 0})) << index;
        // A negative plot lineweight means the object's own lineweight is used.
        EXPECT_LT(t.plotLineweight(index), 0.0);
    }
    EXPECT_EQ(readPlotStyleTable(L"彩色.ctb", t), Status::keyNotFound);
}

// Damaged plotter, paper and plot-style files are refused with their reason; blocks nested
// 200,000 deep neither overflow the reader nor the freeing of what it read.
TEST_F(Validator, DamagedPlotterFilesAreRefusedWithTheirReason) {
    const std::string header = "PIAFILEVERSION_2.0,PC3VER1\n";
    std::string deep = header;
    // 200,000 openings followed by 200,000 closings, enough to exhaust the stack of any recursive
    // reader or freeing routine.
    for (int i = 0; i < 200000; ++i) deep += "a{\n";
    for (int i = 0; i < 200000; ++i) deep += "}\n";
    std::string shallow = header; // as deep as a file may nest
    for (int i = 0; i < 32; ++i) shallow += "a{\n";
    for (int i = 0; i < 32; ++i) shallow += "}\n";
    // One damaged or sound text, written in turn as a plotter configuration, a paper file and a
    // plot-style table.
    struct Case {
        const char* what;
        std::string bytes;
        const wchar_t* reason; // null: the file is read
    };
    const Case cases[] = {
        {"200,000 nested blocks", deep, L"blocks nested more than 32 deep (line 34)"},
        {"32 nested blocks", shallow, nullptr},
        {"a closing brace too many", header + "meta{\n}\n}\n", L"a \"}\" closes no block (line 4)"},
        {"an open block at the end", header + "meta{\nx=1\n", L"a block is not closed at the end of the file"},
        {"no header", "meta{\n}\n", L"no PIAFILEVERSION header line"},
    };
    installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
    DeviceInfo good;
    // The sound device's paper count, read before any damage, is the baseline for comparison.
    ASSERT_EQ(findPlotDevice(L"K_PDF.pc3", good), Status::ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring pc3 = folders_.plotters + L"\\Bad.pc3", pmp = folders_.pmpFiles + L"\\K_PDF.pmp",
                           ctb = folders_.plotStyles + L"\\Bad.ctb";
        // The same bytes replace the K_PDF paper file, so the sound configuration is read against
        // a damaged paper file.
        for (const std::wstring& path : {pc3, pmp, ctb}) ASSERT_EQ(os::writeFile(path, c.bytes), os::Status::ok);
        // Clears the command line so that only this case's messages are checked.
        clearCommandLineText();
        DeviceInfo d;
        PlotStyleTable t;
        const Status device = findPlotDevice(L"Bad.pc3", d), table = readPlotStyleTable(L"Bad.ctb", t);
        // The configuration itself is sound, so the device is still found; only its paper file is
        // damaged.
        ASSERT_EQ(findPlotDevice(L"K_PDF.pc3", d), Status::ok);
        const std::wstring said = commandLineText();
        // Thirty-two levels is the most allowed. That table is read, and no "damaged" message
        // appears.
        if (!c.reason) {
            EXPECT_EQ(table, Status::ok);
            EXPECT_EQ(said.find(L"damaged"), std::wstring::npos) << os::toUtf8(said);
            continue;
        }
        EXPECT_EQ(device, Status::fileError);
        EXPECT_EQ(table, Status::fileError);
        // The device whose paper file is damaged keeps only its driver's own papers.
        EXPECT_LT(d.media.size(), good.media.size());
        // Each of the three files gets its own message naming its kind, its path and the reason.
        for (const auto& [what, path] : {std::pair{L"The plotter configuration", pc3}, {L"The paper file", pmp},
                                         {L"The plot-style table", ctb}})
            EXPECT_NE(said.find(std::wstring(what) + L" \"" + path + L"\" is damaged and is not used: " + c.reason),
                      std::wstring::npos)
                << os::toUtf8(said);
    }
}

// A paper whose sides are not finite or past the widest paper the host's files hold (50 m) is
// refused when its file is read, with one line naming the file and the paper; the file's other
// papers stay.
TEST_F(Validator, PapersOfSizesPastAnyPaperAreRefusedWhenRead) {
    installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
    const std::wstring pmp = folders_.pmpFiles + L"\\K_PDF.pmp";
    // The sound fixture, whose 500 x 500 paper is edited for each case.
    const std::string sound = fixture("plotcfg/pdf_margin0.pmp");
    struct Case {
        const char* width;
        const char* height;
        bool taken;
    } cases[] = {
        {"1e999", "500.0", false}, {"inf", "500.0", false},     {"nan", "500.0", false},
        {"1e308", "500.0", false}, {"1e300", "1e300", false},   {"500.0", "-inf", false},
        {"50000.1", "500.0", false}, {"50000.0", "50000.0", true}, {"500.0", "500.0", true},
    };
    // 1e999 overflows to infinity and "inf", "nan" and "-inf" are not finite. 1e308, 1e300 and
    // 50000.1 are finite but larger than 50000, which is taken exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        std::string bytes = sound;
        for (const auto& [key, value] : {std::pair{"media_bounds_urx=500.0", c.width},
                                         {"media_bounds_ury=500.0", c.height},
                                         {"printable_bounds_urx=500.0", c.width},
                                         {"printable_bounds_ury=500.0", c.height}}) {
            const std::size_t at = bytes.find(key);
            ASSERT_NE(at, std::string::npos);
            // Keeps the text up to and including '=' and appends the case's value. For example,
            // "media_bounds_urx=500.0" becomes "media_bounds_urx=1e999". Only the first match is
            // replaced.
            bytes.replace(at, std::strlen(key), std::string(key, std::strchr(key, '=') + 1) + value);
        }
        ASSERT_EQ(os::writeFile(pmp, bytes), os::Status::ok);
        clearCommandLineText();
        DeviceInfo d;
        ASSERT_EQ(findPlotDevice(L"K_PDF.pc3", d), Status::ok);
        // The file's other papers survive a refused one.
        EXPECT_NE(d.findMedia(L"P_(841.00_x_594.00_MM)"), nullptr);
        const MediaInfo* paper = d.findMedia(L"P_(500.00_x_500.00_MM)");
        const std::wstring said = commandLineText();
        if (c.taken) {
            ASSERT_NE(paper, nullptr);
            EXPECT_EQ(paper->width, std::strtod(c.width, nullptr));
            EXPECT_EQ(said, L"");
            continue;
        }
        EXPECT_EQ(paper, nullptr);
        // Exactly one line is written, even though all four bounds may be bad.
        EXPECT_EQ(std::count(said.begin(), said.end(), L'\n'), 1) << os::toUtf8(said);
        EXPECT_NE(said.find(L"The paper file \"" + pmp + L"\" gives paper \"KX_B2_Plus_500\" a size past"),
                  std::wstring::npos)
            << os::toUtf8(said);
    }
}

TEST_F(Validator, LayoutManagerFindsAndActivatesLayoutsWithoutCase) {
    EXPECT_EQ(layoutManager().getActiveLayoutName(), L"Model");
    // The search ignores case: "layout1" finds Layout1.
    ObjectId layout1 = layoutManager().findLayoutNamed(L"layout1");
    ASSERT_FALSE(layout1.isNull());
    // Switching layouts runs as a command. The active name comes back in the layout's stored
    // spelling.
    runAsCommand([&] { EXPECT_EQ(layoutManager().setCurrentLayout(L"LAYOUT1"), Status::ok); });
    EXPECT_EQ(layoutManager().getActiveLayoutName(), L"Layout1");
    EXPECT_EQ(layoutManager().getActiveLayoutId(), layout1);
    // An unknown name is keyNotFound.
    EXPECT_EQ(layoutManager().setCurrentLayout(L"Nowhere"), Status::keyNotFound);
}

} // namespace
