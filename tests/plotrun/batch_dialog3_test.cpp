// The batch dialog to paper: the filled list with copies, media and sizes,
// the stored target, collation and device, device changes and the medium
// remembered per device, the paper memo, the style combo, a host without
// paper devices, and the run's progress controls.

#include "plotrun/batch_dialog_fixture.h"

#include "core/app_services.h"
#include "core/commands.h"
#include "core/ucs_context.h"
#include "paper/layout_plot_settings.h"

#include "cad/plot_devices.h"
#include "cad/plot_validator.h"
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using D = Dlg_ZUzuz3;

// The helpers read `dlg3`, which `open3` creates, so they need a prior `open3`.
class BatchDialog3Test : public BatchDialogFixture {
protected:
    std::wstring cell(int row, int column) const { return dlg3->m_List.getItemText(row, column); }
    ui::ComboBox* deviceCombo() const { return dlg3->dlgItem<ui::ComboBox>(D::IDC_DEVICE); }
    // An empty selection returns "" instead of reading the text at index -1.
    std::wstring chosenDevice() const {
        ui::ComboBox* combo = deviceCombo();
        return combo->getCurSel() < 0 ? L"" : combo->getLBText(combo->getCurSel());
    }
    bool enabled(int id) const { return dlg3->getDlgItem(id)->isWindowEnabled(); }
    bool visible(int id) const { return dlg3->getDlgItem(id)->isWindowVisible(); }
    bool checked(int id) const { return dlg3->isDlgButtonChecked(id) == ui::BST_CHECKED; }
    void setLayoutDevice(const std::wstring& device) {
        // ASSERT inside the lambda stops only the lambda, so a failed SetDevice is reported but
        // the caller continues.
        withSettings([&](Layout_PlotSettings& s) { ASSERT_TRUE(s.SetDevice(device)); });
    }
};

TEST_F(BatchDialog3Test, FilledListShowsCopiesTheDevicesFirstMediumAndSizeTexts) {
    installPlotter(L"Plotter A0.pc3");
    open3();
    // Width, height and expected size text. The decimals vary with magnitude: 12.3 shows one, 0.5
    // two, 0.05 and 0.004 four, and 850.4 none (850x601).
    const struct {
        double w, h;
        const wchar_t* size;
    } frames[] = {{12.3, 4.56, L"12.3x4.6"},
                  {0.5, 0.25, L"0.50x0.25"},
                  {0.05, 0.004, L"0.0500x0.0040"},
                  {850.4, 600.6, L"850x601"}};
    for (std::size_t i = 0; i < std::size(frames); ++i)
        frame(dlg3->Frames, 2000.0 * i, 0, frames[i].w, frames[i].h);
    // The stored name differs from the installed file only in case; the combo and DeviceName must
    // take the installed spelling.
    dlg3->Setting.PlotDevice = L"plotter a0.PC3";
    fill3();

    ASSERT_EQ(dlg3->m_List.getItemCount(), 4);
    EXPECT_EQ(chosenDevice(), L"Plotter A0.pc3");
    EXPECT_EQ(dlg3->DeviceName, L"Plotter A0.pc3");
    EXPECT_EQ(layout()->plotConfigurationName, L"Plotter A0.pc3");
    // The sandbox printer is the first entry, and the file device DWG To PDF.pc3 is not offered
    // for paper.
    EXPECT_EQ(deviceCombo()->findStringExact(-1, cad::kSandboxPrinter), 0);
    EXPECT_EQ(deviceCombo()->findStringExact(-1, L"DWG To PDF.pc3"), -1);
    ASSERT_FALSE(dlg3->CanonicalMediaNames.empty());
    const std::wstring first = dlg3->CanonicalMediaNames[0];
    EXPECT_EQ(first, L"ISO_full_bleed_A0_(1189.00_x_841.00_MM)");
    for (int row = 0; row < 4; ++row) {
        const Plot_Drawing1* f = dlg3->Frames.KeptFrames[std::size_t(row)];
        EXPECT_EQ(cell(row, 0), std::wstring(3, L' ') + std::to_wstring(row + 1));
        EXPECT_EQ(cell(row, 1), L"EYE");
        EXPECT_EQ(cell(row, 2), L"1");
        EXPECT_EQ(cell(row, 3), L"DEL");
        // The local name replaces underscores with spaces and shows MM as the localized unit,
        // while PaperName keeps the canonical form.
        EXPECT_EQ(cell(row, 4), L"ISO full bleed A0 (1189.00 x 841.00 毫米)");
        EXPECT_EQ(cell(row, 6), L"");
        EXPECT_EQ(f->PaperName, first);
        EXPECT_EQ(markerNumber(f), row + 1);
        // KeptFrames order need not follow insertion, so each row's size text is matched by the
        // frame's width.
        for (const auto& c : frames) {
            if (std::abs(c.w - f->Width) < 1e-9) {
                EXPECT_EQ(cell(row, 5), c.size) << c.w;
            }
        }
    }
    // Lookups between local and canonical names ignore case both ways; a name the device lacks
    // gives "".
    EXPECT_EQ(dlg3->LocalMediaName(L"iso_FULL_bleed_a0_(1189.00_x_841.00_mm)"),
              L"ISO full bleed A0 (1189.00 x 841.00 毫米)");
    EXPECT_EQ(dlg3->CanonicalMediaName(L"iso full bleed a0 (1189.00 x 841.00 毫米)"), first);
    EXPECT_EQ(dlg3->LocalMediaName(L"A4"), L"");
    EXPECT_EQ(dlg3->CanonicalMediaName(L"A4"), L"");
    EXPECT_TRUE(enabled(ui::IDOK));
}

TEST_F(BatchDialog3Test, BatchCommandShowsTheStoredTargetCollationAndTheLayoutsDeviceForAMissingOne) {
    installPlotter(L"Plotter A0.pc3");
    setLayoutDevice(L"Plotter A0.pc3");
    // The stored setting asks for file output without collation on a device that does not exist,
    // to see which device the dialog falls back to.
    Dwg_PlotSetting stored;
    stored.PlotToFile = 1;
    stored.Collate = 0;
    stored.PlotDevice = L"Gone.pc3";
    stored.SaveToDrawing();
    for (double x : {0.0, 100000.0}) {
        testsupport::appendRect(db_, x, 0, x + 42000, 29700);
        // Each outer rectangle gets a small one inside, so the walk finds two frames with content.
        testsupport::appendRect(db_, x + 1000, 1000, x + 1100, 1100); // something inside
    }
    App_PlotServices = &Plot_TheProvider();
    type({L""}); // Enter: walk the drawing
    runAsCommand([] {
        App_UcsContext.Prepare(true);
        App_CmdBatchToPaper();
    });
    auto* shown = dynamic_cast<Dlg_ZUzuz3*>(App_DlgZUzuz3);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isWindowVisible());
    EXPECT_EQ(App_PlotList1, &shown->Frames);
    ASSERT_EQ(shown->m_List.getItemCount(), 2);
    // With the stored device missing, the layout's device set above is chosen.
    EXPECT_EQ(shown->DeviceName, L"Plotter A0.pc3");
    EXPECT_EQ(shown->isDlgButtonChecked(D::IDC_TO_PLT), ui::BST_CHECKED);
    EXPECT_EQ(shown->isDlgButtonChecked(D::IDC_TO_PAPER), ui::BST_UNCHECKED);
    EXPECT_EQ(shown->isDlgButtonChecked(D::IDC_COLLATE), ui::BST_UNCHECKED);
    // File output checks the PLT radio and disables collation, and the copies column 2 turns grey.
    EXPECT_FALSE(shown->getDlgItem(D::IDC_COLLATE)->isWindowEnabled());
    EXPECT_EQ(shown->m_List.GreyTextColumns, (std::vector<int>{2}));
    EXPECT_EQ(shown->m_List.HoverColumns, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(shown->m_List.GroupColumns, (std::vector<int>{3, 4}));
    App_DestroyBatchDialogs();
    App_PlotList1 = nullptr;
}

TEST_F(BatchDialog3Test, TargetRadiosSwitchTheColumnSetsAndTheCollateCheck) {
    open3();
    frame(dlg3->Frames, 0, 0, 100, 50);
    dlg3->Setting.PlotDevice = L"Gone.pc3";
    fill3();
    // Neither the stored device nor the layout's ("None") is offered: the first device.
    EXPECT_EQ(chosenDevice(), cad::kSandboxPrinter);
    EXPECT_EQ(dlg3->DeviceName, cad::kSandboxPrinter);
    // The defaults are paper output with collation checked and enabled, and nothing grey.
    EXPECT_TRUE(checked(D::IDC_TO_PAPER) && checked(D::IDC_COLLATE) && enabled(D::IDC_COLLATE));
    EXPECT_TRUE(dlg3->m_List.GreyTextColumns.empty());
    EXPECT_FALSE(visible(D::IDC_AUTO_ROTATE));

    ui::DialogAccess access(*dlg3);
    // Checking the PLT radio sets Target 1, greys the copies column and disables collation;
    // checking paper again restores them.
    ASSERT_TRUE(access.check(D::IDC_TO_PLT, 1));
    EXPECT_EQ(dlg3->Target, 1);
    EXPECT_EQ(dlg3->m_List.GreyTextColumns, (std::vector<int>{2}));
    EXPECT_FALSE(enabled(D::IDC_COLLATE));
    ASSERT_TRUE(access.check(D::IDC_TO_PAPER, 1));
    EXPECT_EQ(dlg3->m_List.HoverColumns, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(dlg3->m_List.GroupColumns, (std::vector<int>{2, 3, 4}));
    EXPECT_TRUE(enabled(D::IDC_COLLATE));
}

TEST_F(BatchDialog3Test, DeviceChangeGivesEveryRowTheMediumRememberedForTheDeviceElseItsFirst) {
    installPlotter(L"Plotter A0.pc3");
    open3();
    frame(dlg3->Frames, 0, 0, 100, 50);
    frame(dlg3->Frames, 200, 0, 100, 50);
    // The config remembers a medium per device. Lowercase "a3" tests case-insensitive matching;
    // "Not offered" tests falling back to the device's first medium.
    ZUzuz_Config.SetValue(cad::kSandboxPrinter, L"a3");
    ZUzuz_Config.SetValue(L"Plotter A0.pc3", L"Not offered");
    dlg3->Setting.PlotDevice = L"Plotter A0.pc3";
    fill3();
    EXPECT_EQ(cell(1, 4), L"ISO full bleed A0 (1189.00 x 841.00 毫米)");
    // Row 0 is changed so the test shows a device change overwrites every row, not only untouched
    // ones.
    dlg3->Frames.KeptFrames[0]->PaperName = L"ISO_full_bleed_A1_(841.00_x_594.00_MM)";

    ui::DialogAccess access(*dlg3);
    ASSERT_TRUE(access.select(D::IDC_DEVICE, deviceCombo()->findStringExact(-1, cad::kSandboxPrinter)));
    EXPECT_EQ(dlg3->DeviceName, cad::kSandboxPrinter);
    EXPECT_EQ(layout()->plotConfigurationName, cad::kSandboxPrinter);
    EXPECT_EQ(dlg3->LocalMediaNames, (std::vector<std::wstring>{L"A4", L"A3"}));
    for (int row = 0; row < 2; ++row) {
        // The remembered "a3" comes back in the device's own spelling, "A3".
        EXPECT_EQ(dlg3->Frames.KeptFrames[std::size_t(row)]->PaperName, L"A3");
        EXPECT_EQ(cell(row, 4), L"A3");
    }
    // The plotter's remembered medium is not offered, so both rows get its first medium, and row
    // 0's A1 is lost.
    ASSERT_TRUE(access.select(D::IDC_DEVICE, deviceCombo()->findStringExact(-1, L"Plotter A0.pc3")));
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(dlg3->Frames.KeptFrames[std::size_t(row)]->PaperName,
                  L"ISO_full_bleed_A0_(1189.00_x_841.00_MM)");
        EXPECT_EQ(cell(row, 4), L"ISO full bleed A0 (1189.00 x 841.00 毫米)");
    }
}

TEST_F(BatchDialog3Test, PaperMemoRestoresCopiesAndOnlyThePapersTheDeviceOffers) {
    open3();
    Plot_Drawing1* a = frame(dlg3->Frames, 0, 0, 100, 50);
    Plot_Drawing1* b = frame(dlg3->Frames, 200, 0, 100, 50);
    fill3();
    a->Copies = 3;
    a->PaperName = L"A3";
    b->Copies = 5;
    b->PaperName = L"Not offered";
    // The memo takes each frame's copies and paper at this point; the loop below overwrites both.
    dlg3->Memo.WritePaperInfo();
    for (Plot_Drawing1* f : {a, b}) {
        f->Copies = 1;
        f->PaperName = L"A4";
    }
    // Copies always come back, but a paper comes back only if the current device offers it, so b
    // keeps A4.
    dlg3->RestorePaperMemo();
    EXPECT_EQ(a->Copies, 3);
    EXPECT_EQ(a->PaperName, L"A3");
    EXPECT_EQ(b->Copies, 5);
    EXPECT_EQ(b->PaperName, L"A4");
    EXPECT_EQ(cell(0, 2), L"3");
    EXPECT_EQ(cell(0, 4), L"A3");
    EXPECT_EQ(cell(1, 2), L"5");
    EXPECT_EQ(cell(1, 4), L"A4");
}

TEST_F(BatchDialog3Test, StyleComboSelectsTheLayoutsTableElseTheRememberedOneElseTheFirst) {
    for (const wchar_t* name : {L"蓝白.ctb", L"彩色.ctb", L"黑白.ctb"})
        put(folders_.plotStyles + L"\\" + name, fixture("plotcfg/blackwhite_fresh.ctb"));
    const struct {
        int layoutTable; // index of the layout's table, -1 for none
        const wchar_t* remembered;
        int selected;
    } cases[] = {{1, L"蓝白.ctb", 1}, {-1, L"蓝白.CTB", 2}, {-1, L"gone.ctb", 0}};
    const wchar_t* tables[] = {L"黑白.ctb", L"彩色.ctb", L"蓝白.ctb"};
    for (const auto& c : cases) {
        {
            cad::Layout* l = nullptr;
            // Each case rewrites the layout's style sheet. For -1 it passes an empty name, which
            // the struct uses for no table.
            ASSERT_EQ(cad::openObject(l, db_->currentLayoutId(), cad::OpenMode::forWrite), cad::Status::ok);
            EXPECT_EQ(cad::plotSettingsValidator().setCurrentStyleSheet(
                          l, c.layoutTable >= 0 ? tables[c.layoutTable] : L""),
                      cad::Status::ok);
            l->close();
        }
        ZUzuz_Config.StyleTableName = c.remembered;
        // A fresh dialog per case makes each fill read the layout and ZUzuz_Config as just set.
        open3();
        dlg3->FillStyleCombo();
        EXPECT_EQ(dlg3->StyleIndex, c.selected) << c.layoutTable;
        auto* combo = dlg3->dlgItem<ui::ComboBox>(D::IDC_STYLE);
        EXPECT_EQ(combo->getCurSel(), c.selected);
        // Combo entries carry a leading space and follow the order in `tables`, not the order the
        // files were written.
        EXPECT_EQ(combo->getLBText(1), L" 彩色.ctb");
    }
}

TEST_F(BatchDialog3Test, WithoutAPaperDeviceTheDialogOpensEmptyAndOkStaysDisabled) {
    // No printer and no plotter; then a plotter whose configuration cannot be read.
    for (bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        cad::setSandboxPrinterInstalled(false);
        // A plotter file whose contents cannot be read as a configuration.
        if (broken) put(folders_.plotters + L"\\Broken.pc3", std::string("\x01\x02junk", 6));
        open3();
        frame(dlg3->Frames, 0, 0, 100, 50);
        dlg3->Setting.PlotDevice = L"Gone.pc3";
        fill3();
        // The unreadable file is still listed; with no printer and no plotter the combo is empty.
        EXPECT_EQ(deviceCombo()->getCount(), broken ? 1 : 0);
        EXPECT_TRUE(dlg3->LocalMediaNames.empty() && dlg3->CanonicalMediaNames.empty());
        EXPECT_EQ(cell(0, 2), L"1");
        EXPECT_EQ(cell(0, 4), L"");
        EXPECT_EQ(dlg3->Frames.KeptFrames[0]->PaperName, L"");
        EXPECT_FALSE(enabled(ui::IDOK));
        // DeviceName keeps the stored name when nothing is offered, or takes the only listed file.
        EXPECT_EQ(dlg3->DeviceName, broken ? L"Broken.pc3" : L"Gone.pc3");
        // Nothing to put a row on: no preview, the dialog stays.
        const int before = cad::lastPreview().count;
        dlg3->Preview(0);
        EXPECT_EQ(cad::lastPreview().count, before);
        EXPECT_TRUE(dlg3->isWindowVisible());
        EXPECT_EQ(App_ActiveBatchKind, 0);
        // Reapplying the device must not enable OK without media.
        dlg3->OnDeviceChanged();
        EXPECT_FALSE(enabled(ui::IDOK));
    }
}

TEST_F(BatchDialog3Test, RunControlsShowDuringARunAndCloseAfterRunEndsOnlyWhenAsked) {
    open3();
    frame(dlg3->Frames, 0, 0, 100, 50);
    fill3();
    dlg3->BeginProgress(0, 4);
    for (int id : {D::IDC_PROGRESS, D::IDC_ABORT}) EXPECT_TRUE(visible(id)) << id;
    // Filter, sort, OK and Cancel hide while a run shows progress, and all return on EndProgress.
    for (int id : {D::IDC_FILTER, D::IDC_SORT, int(ui::IDOK), int(ui::IDCANCEL)})
        EXPECT_FALSE(visible(id)) << id;
    ui::DialogAccess(*dlg3).click(D::IDC_ABORT);
    EXPECT_TRUE(dlg3->AbortRequested);
    dlg3->EndProgress();
    for (int id : {D::IDC_PROGRESS, D::IDC_ABORT}) EXPECT_FALSE(visible(id)) << id;
    for (int id : {D::IDC_FILTER, D::IDC_SORT, int(ui::IDOK), int(ui::IDCANCEL)})
        EXPECT_TRUE(visible(id)) << id;

    dlg3->CloseAfterRun();
    EXPECT_TRUE(dlg3->isWindowVisible());
    // Without the flag the dialog stays open and keeps its media lists.
    EXPECT_FALSE(dlg3->CanonicalMediaNames.empty());
    dlg3->CloseAfterRunFlag = true;
    dlg3->CloseAfterRun();
    EXPECT_FALSE(dlg3->isWindowVisible());
    // The flag is one-shot: closing resets it and clears both media lists.
    EXPECT_FALSE(dlg3->CloseAfterRunFlag);
    EXPECT_TRUE(dlg3->LocalMediaNames.empty() && dlg3->CanonicalMediaNames.empty());
}

} // namespace
