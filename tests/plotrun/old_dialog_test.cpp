// The older paper batch's dialog (574): what it shows of the drawing and the
// layout, the name list, the order picture, the page setup and its checks
// on OK.

#include "plotrun/old_batch_fixture.h"

#include "rodozazad/plot_old_dialog.h"

#include "cad/layout.h"
#include "cad/plot_validator.h"

namespace {

using oldbatch::OldBatchTest;

// Fixture for dialog 574: each test sets up the layout or the drawing, then drives the dialog from
// a callback that the test user calls while the dialog is open, inside a command.
class OldDialog : public OldBatchTest {
protected:
    // Runs the dialog in a command, with the test's actions on it; the end code.
    int run(std::function<void(ui::DialogAccess&, Dlg_ZUzuz&)> act) {
        // The handler runs only once the dialog is open; if it is not a Dlg_ZUzuz, ASSERT_NE fails
        // the test and returns from the lambda, so act is skipped.
        user->onDialog = [&](ui::DialogAccess& dlg) {
            auto* d = dynamic_cast<Dlg_ZUzuz*>(&dlg.dialog());
            ASSERT_NE(d, nullptr);
            act(dlg, *d);
        };
        int result = -1;
        // kind is passed as an int lvalue and read back after the run (3 in the page-setup test),
        // so the call writes the chosen kind into this member.
        runAsCommand([&] { result = Plot_RunOldBatchDialog(ui::mainWindow(), kind); });
        return result;
    }
    // The current layout's device and paper, set as a page setup would.
    void setDevice(const std::wstring& device, const std::wstring& media) {
        // The layout is opened for write inside a command, as a page setup would do it; a failed
        // ASSERT leaves only the lambda, and the test still records the failure.
        runAsCommand([&] {
            cad::ObjectPtr<cad::Layout> l(db_->currentLayoutId(), cad::OpenMode::forWrite);
            ASSERT_TRUE(l);
            ASSERT_EQ(cad::plotSettingsValidator().setPlotCfgName(l.get(), device, media), cad::Status::ok);
        });
    }
    static std::wstring text(ui::DialogAccess& dlg, int id) { return dlg.dialog().getDlgItemText(id); }
    static bool enabled(ui::DialogAccess& dlg, int id) {
        return dlg.dialog().getDlgItem(id)->isWindowEnabled();
    }
    // Empty when no box has been shown, so a comparison with the expected text fails instead of
    // reading an empty vector.
    std::wstring lastBox() const { return user->boxes.empty() ? L"" : user->boxes.back().text; }

    // Stays -1 until a run writes it.
    int kind = -1;
};

// With no block references, kind 641 and the pick button 647 are disabled and 642 starts checked.
// With the device "None", OK only shows a box and leaves the dialog open, so the callback returns
// without ending it and the run gives IDCANCEL.
TEST_F(OldDialog, WithoutBlockReferencesTheBlockKindIsOffAndThePrinterMissing) {
    setDevice(L"None", L"ISO_full_bleed_A4_(297.00_x_210.00_MM)");
    const int result = run([&](ui::DialogAccess& dlg, Dlg_ZUzuz& d) {
        EXPECT_FALSE(enabled(dlg, 641));
        EXPECT_FALSE(enabled(dlg, 647));
        EXPECT_EQ(d.isDlgButtonChecked(642), 1);
        EXPECT_EQ(text(dlg, 860), L"打印机:  未选择打印机");
        EXPECT_EQ(text(dlg, 861), L"纸张:  ISO full bleed A4 (297.00 x 210.00 毫米)");
        EXPECT_TRUE(dlg.check(643, 1));
        EXPECT_TRUE(dlg.click(1));
        EXPECT_EQ(lastBox(), L"未选择打印机，请点击<打印设置>按钮设置 !");
        EXPECT_FALSE(dlg.ended());
    });
    EXPECT_EQ(result, ui::IDCANCEL);
}

// The typed answers feed the page setup behind 649, device first and then paper; the labels 860
// and 861 follow it, and OK with 644 checked stores kind 3.
TEST_F(OldDialog, ThePageSetupSetsTheLayoutsPrinterAndPaperAndTheLabelsFollow) {
    setDevice(L"None", L"ISO_full_bleed_A4_(297.00_x_210.00_MM)");
    type({L"DWG To PDF.pc3", L"ISO_full_bleed_A3_(420.00_x_297.00_MM)"});
    const int result = run([&](ui::DialogAccess& dlg, Dlg_ZUzuz&) {
        EXPECT_TRUE(dlg.click(649));
        EXPECT_EQ(text(dlg, 860), L"打印机:  DWG To PDF.pc3");
        EXPECT_EQ(text(dlg, 861), L"纸张:  ISO full bleed A3 (420.00 x 297.00 毫米)");
        EXPECT_TRUE(dlg.check(644, 1));
        EXPECT_TRUE(dlg.click(1));
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(layout()->plotConfigurationName, L"DWG To PDF.pc3");
}

// The job pointer is kept only to prove the callback ran. Checking 650 disables the copies field
// 264 and 230, and OK then passes with Copies 1.
TEST_F(OldDialog, CopiesBelowOneAreRefusedUnlessPlottingToPltFiles) {
    setDevice(L"DWG To PDF.pc3", L"ISO_full_bleed_A3_(420.00_x_297.00_MM)");
    Plot_OldJob* job = nullptr;
    const int result = run([&](ui::DialogAccess& dlg, Dlg_ZUzuz& d) {
        job = &d.m_Job;
        EXPECT_TRUE(dlg.check(643, 1));
        EXPECT_TRUE(dlg.setText(264, L"0"));
        EXPECT_TRUE(dlg.click(1));
        EXPECT_EQ(lastBox(), L"打印份数不能小于 1 !");
        EXPECT_FALSE(dlg.ended());
        EXPECT_TRUE(dlg.check(650, 1));
        EXPECT_FALSE(enabled(dlg, 264));
        EXPECT_FALSE(enabled(dlg, 230));
        EXPECT_TRUE(dlg.click(1));
        EXPECT_TRUE(dlg.ended());
        EXPECT_EQ(d.m_Job.Copies, 1);
        EXPECT_EQ(d.m_Job.ToPlt, 1);
    });
    EXPECT_EQ(result, ui::IDOK);
    ASSERT_NE(job, nullptr);
}

// The picture keeps 4 pixels of border on each side and splits the rest into nine segments. For a
// width of 90, the mouse sits 46 pixels from the left edge, 42 into the inner area, which falls in
// the fifth segment (36 to 45), hence index 5.
TEST_F(OldDialog, ThePictureStepsAndPicksThePlotOrder) {
    ZUzuz_Config.Defaults.SortType = 1;
    run([&](ui::DialogAccess& dlg, Dlg_ZUzuz& d) {
        EXPECT_EQ(d.m_OrderIndex, 1);
        EXPECT_TRUE(dlg.click(215)); // the left half at order 1
        EXPECT_EQ(d.m_OrderIndex, 9);
        ui::Rect r = dlg.dialog().getDlgItem(215)->getWindowRect();
        dlg.dialog().screenToClient(r);
        EXPECT_TRUE(dlg.clickAt({r.right - 10, (r.top + r.bottom) / 2})); // the right half at 9
        EXPECT_EQ(d.m_OrderIndex, 1);
        const int width = r.right - r.left - 8;
        EXPECT_TRUE(dlg.moveMouse({r.left + 4 + width * 4 / 9 + 2, r.bottom - 4})); // fifth segment
        EXPECT_EQ(d.m_OrderIndex, 5);
    });
}

// A chosen name shows a check mark and purple item data, an unchosen one is indented and black.
// Selecting toggles a name and appends it to ChosenBlocks. Switching to 643 hides the list, and
// 641 refills it with the chosen names first.
TEST_F(OldDialog, NamesAreMarkedInPlaceAndChosenOnesComeFirst) {
    for (const wchar_t* name : {L"A", L"B", L"C"}) insert(block(name), 0, 0);
    Plot_OldJob stored;
    stored.ChosenBlocks = {L"C"};
    runAsCommand([&] { stored.SaveToDrawing(0); });
    const int result = run([&](ui::DialogAccess& dlg, Dlg_ZUzuz& d) {
        auto* list = dlg.dialog().dlgItem<ui::ListBox>(1164);
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isWindowVisible());
        ASSERT_EQ(list->getCount(), 3);
        EXPECT_EQ(list->getText(0), L"  √C");
        EXPECT_EQ(list->getText(1), L"    A");
        EXPECT_EQ(ui::Color(list->getItemData(0)), ui::rgb(128, 0, 255));
        EXPECT_TRUE(dlg.select(1164, 1));
        EXPECT_EQ(list->getText(1), L"  √A");
        EXPECT_EQ(ui::Color(list->getItemData(1)), ui::rgb(128, 0, 255));
        EXPECT_EQ(d.m_Job.ChosenBlocks, (std::vector<std::wstring>{L"C", L"A"}));
        EXPECT_TRUE(dlg.select(1164, 0));
        EXPECT_EQ(list->getText(0), L"    C");
        EXPECT_EQ(ui::Color(list->getItemData(0)), ui::rgb(0, 0, 0));
        EXPECT_TRUE(dlg.check(643, 1));
        EXPECT_FALSE(list->isWindowVisible());
        EXPECT_TRUE(dlg.check(641, 1));
        EXPECT_EQ(list->getText(0), L"  √A"); // filled again: chosen first
    });
    EXPECT_EQ(result, ui::IDCANCEL);
}

// The window from -10,-10 to 110,60 covers only A's 100 x 50 rectangle at the origin, not B at x
// 200. The second pick meets ^C, shows a box and keeps the names.
TEST_F(OldDialog, PickingBlocksInTheDrawingChoosesTheirNames) {
    insert(block(L"A"), 0, 0);
    insert(block(L"B"), 200, 0);
    type({L"W", L"-10,-10", L"110,60", L"", L"^C"});
    run([&](ui::DialogAccess& dlg, Dlg_ZUzuz& d) {
        EXPECT_TRUE(dlg.click(647));
        EXPECT_EQ(d.m_Job.ChosenBlocks, (std::vector<std::wstring>{L"A"}));
        EXPECT_TRUE(dlg.dialog().isWindowVisible());
        EXPECT_TRUE(dlg.click(647)); // cancelled: the names stay
        EXPECT_EQ(lastBox(), L"未选择到图块 !");
        EXPECT_EQ(d.m_Job.ChosenBlocks, (std::vector<std::wstring>{L"A"}));
    });
}

} // namespace
