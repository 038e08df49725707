// The host's page-setup dialog of a layout: the device and the paper the
// person chooses become the layout's on OK; Esc changes nothing.

#include "plot/plot_test_support.h"

namespace {

class PageSetup : public plottest::PlotTest {
protected:
    // Copies the active layout's plot settings into a fresh object, so a later pageSetup call
    // cannot change what an earlier copy holds; if the layout cannot be opened, the copy keeps its
    // defaults and the test fails.
    std::unique_ptr<cad::PlotSettings> current() const {
        auto copy = std::make_unique<cad::PlotSettings>();
        cad::ObjectPtr<cad::Layout> l(cad::layoutManager().getActiveLayoutId(), cad::OpenMode::forRead);
        EXPECT_TRUE(l);
        if (l) copy->copyPlotSettingsFrom(*l);
        return copy;
    }
};

// The answers are read in order: "?" lists the devices, an unknown device or paper is reported and
// asked for again, a device name is matched regardless of case, and a paper's displayed name
// yields its canonical one.
TEST_F(PageSetup, ChosenDeviceAndPaperBecomeTheLayoutsAndUnknownNamesAreAskedAgain) {
    type({L"?", L"No Such Plotter", L"dwg to pdf.pc3", L"A9", L"ISO full bleed A3 (420.00 x 297.00 毫米)"});
    EXPECT_EQ(cad::layoutManager().pageSetup(), 1);
    const auto ps = current();
    EXPECT_EQ(ps->plotConfigurationName, L"DWG To PDF.pc3");
    EXPECT_EQ(ps->canonicalMediaName, L"ISO_full_bleed_A3_(420.00_x_297.00_MM)");
    EXPECT_DOUBLE_EQ(ps->paperWidth, 420.0);
    EXPECT_TRUE(saw(L"No plot device named \"No Such Plotter\"."));
    EXPECT_TRUE(saw(L"Paper size \"A9\" not found."));
    EXPECT_TRUE(saw(L"\n  " + std::wstring(cad::kSandboxPrinter)));

    // Enter keeps both; the paper may be given by its canonical name.
    type({L"", L""});
    EXPECT_EQ(cad::layoutManager().pageSetup(), 1);
    EXPECT_EQ(current()->canonicalMediaName, L"ISO_full_bleed_A3_(420.00_x_297.00_MM)");
    type({L"", L"ISO_full_bleed_A4_(297.00_x_210.00_MM)"});
    // Passing the active layout's block id works the same as passing nothing.
    EXPECT_EQ(cad::layoutManager().pageSetup(cad::layoutManager().getActiveLayoutBlockId()), 1);
    EXPECT_EQ(current()->canonicalMediaName, L"ISO_full_bleed_A4_(297.00_x_210.00_MM)");
}

TEST_F(PageSetup, EscChangesNothing) {
    const auto before = current();
    // Esc at the device prompt, or after a device is chosen, returns 2 and keeps the earlier
    // device and paper.
    for (std::vector<std::wstring> lines : {std::vector<std::wstring>{L"^C"}, {L"Sandbox Printer", L"^C"}}) {
        type(lines);
        EXPECT_EQ(cad::layoutManager().pageSetup(), 2);
        EXPECT_EQ(current()->plotConfigurationName, before->plotConfigurationName);
        EXPECT_EQ(current()->canonicalMediaName, before->canonicalMediaName);
    }
}

} // namespace
