// The row preview of the batch dialogs to files and to paper, driven with key
// presses: stepping through rows, the edges of the list, the host's preview
// background, the refusal of papers above 5080 mm (also when stepped onto),
// the automatic rotation of the dialog to paper, and the signature switches.

#include "plotrun/batch_dialog_fixture.h"

#include "frames/plot_drawing2.h"
#include "paper/plotcfg_pc3.h"
#include "rodozazad/batch_dialog2.h"

#include "cad/layout.h"
#include "os/registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const std::wstring kTooLarge =
    L"纸张尺寸过大，已超过 5080 mm (即200英寸)。\n\n请检查是否打印比例有误。\n\n打印预览退出 !";

class RowPreviewTest : public BatchDialogFixture {
protected:
    static int previews() { return cad::lastPreview().count; }
    static std::wstring background() {
        std::wstring value;
        cad::getEnv(L"Plot preview background", value);
        return value;
    }
    // Three frames of 100 x 50 in a row on the sandbox's printer, each with
    // its own paper, so that the preview tells which row it shows.
    void threeRowsToPaper() {
        open3();
        for (int i = 0; i < 3; ++i) frame(dlg3->Frames, 1000.0 * i, 0, 100, 50);
        fill3();
        dlg3->Frames.KeptFrames[1]->PaperName = L"A3";
    }
    // Two rows of the dialog to files: an A1 frame and a 6000 x 3000 mm one
    // (at the default scale of 1:100), in the output format given.
    void twoRowsToFiles(int format) {
        open1();
        dlg1->Setting.OutputFormat = format;
        dlg1->Setting.BackColorR = 0;
        dlg1->Setting.BackColorG = 0;
        dlg1->Setting.BackColorB = 255;
        frame(dlg1->Frames, 0, 0, 84100, 59400);
        frame(dlg1->Frames, 100000, 0, 600000, 300000);
        fill1();
    }
    void expectLeft(ui::Wnd& dialog) {
        EXPECT_EQ(App_ActiveBatchKind, 0);
        EXPECT_EQ(App_PreviewRow, -1);
        EXPECT_TRUE(dialog.isWindowVisible());
        EXPECT_EQ(Sign_DrawSwitch, 1);
        EXPECT_EQ(Sign_PlotMode, 0);
    }
};

TEST_F(RowPreviewTest, RightTwiceFromRowZeroPreviewsRowsOneAndTwoAndShowsTheDialogOnceAtTheEnd) {
    threeRowsToPaper();
    dlg3->UpdateData(true);
    dlg3->PrintSignatures = 0;
    dlg3->UpdateData(false);
    const int before = previews();
    const int shown = user->shown[Dlg_ZUzuz3::IDD];
    auto input = type({L"@key right", L"@key right", L""});
    dlg3->Preview(0);

    EXPECT_EQ(previews(), before + 3);
    EXPECT_EQ(input->remaining(), 0u);
    ASSERT_EQ(keys().size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(keys()[k].kind, 3);
        EXPECT_EQ(keys()[k].row, int(k) + 1); // the row asked for next
        EXPECT_FALSE(keys()[k].dialogVisible);
        EXPECT_EQ(keys()[k].drawSwitch, 0);
        EXPECT_EQ(keys()[k].plotMode, 1);
        EXPECT_EQ(keys()[k].background, L"16777215"); // the dialog to paper keeps the host's
    }
    EXPECT_TRUE(saw(L"preview: layout \"Model\", device \"Sandbox Printer\", paper \"A3\""));
    // The last sheet was row 2's: its window and its paper.
    EXPECT_EQ(cad::lastPreview().media, L"A4");
    EXPECT_DOUBLE_EQ(layout()->plotWindowMin.x, 2000.0);
    EXPECT_EQ(user->shown[Dlg_ZUzuz3::IDD], shown + 1);
    expectLeft(*dlg3);
}

TEST_F(RowPreviewTest, StepsPastTheEndsOfTheListSendNoCancel) {
    threeRowsToPaper();
    const struct {
        int row;
        const wchar_t* key;
    } edges[] = {{2, L"@key pgdn"}, {2, L"@key down"}, {0, L"@key pgup"}, {0, L"@key left"}};
    for (const auto& e : edges) {
        const int before = previews();
        auto input = type({e.key, L""});
        dlg3->Preview(e.row);
        // The key left the preview open: the Enter after it ended it.
        EXPECT_EQ(input->remaining(), 0u) << e.row;
        EXPECT_EQ(previews(), before + 1);
        expectLeft(*dlg3);
    }
}

TEST_F(RowPreviewTest, PictureFormatsPreviewOnTheRecordsBackgroundAndPutTheHostsValueBack) {
    const struct {
        int format;
        const wchar_t* during;
        cad::Rgb shown;
    } cases[] = {{2, L"16711680", {0, 0, 255}}, {1, L"16711680", {0, 0, 255}}, {0, L"123", {123, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        cad::setEnv(L"Plot preview background", L"123");
        keys().clear();
        closeDialogs();
        twoRowsToFiles(c.format);
        type({L"@key home", L""});
        dlg1->PreviewRow(0);
        ASSERT_EQ(keys().size(), 1u);
        EXPECT_EQ(keys()[0].background, c.during);
        EXPECT_EQ(keys()[0].kind, 1);
        EXPECT_EQ(cad::lastPreview().background, c.shown);
        EXPECT_EQ(cad::lastPreview().device, PlotCfg_Pc3FileName(c.format));
        EXPECT_EQ(background(), L"123");
        expectLeft(*dlg1);
    }
}

TEST_F(RowPreviewTest, ABackgroundThatCouldNotBeReadIsNotOverwrittenWithNothing) {
    twoRowsToFiles(2);
    os::RegKey profile;
    ASSERT_EQ(os::regOpenKey(os::RegRoot::currentUser, cad::kHostProfileKey, os::RegAccess::write, profile),
              os::Status::ok);
    ASSERT_EQ(os::regDeleteKey(profile, L"General"), os::Status::ok);
    type({L""});
    dlg1->PreviewRow(0);
    EXPECT_EQ(cad::lastPreview().background, (cad::Rgb{0, 0, 255}));
    EXPECT_EQ(background(), L"16711680");
}

TEST_F(RowPreviewTest, PaperAbove5080IsRefusedFromTheDialogToFilesAlsoWhenSteppedOnto) {
    twoRowsToFiles(0);
    ASSERT_EQ(dlg1->Frames.KeptFrames[1]->Width, 600000);
    const int before = previews();
    const int shown = user->shown[Dlg_ZUzuz1::IDD];

    // Asked for directly: the refusal and nothing else.
    dlg1->PreviewRow(1);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, kTooLarge);
    EXPECT_EQ(user->boxes[0].caption, L"Korvix打印预览");
    EXPECT_EQ(user->boxes[0].type, ui::MB_OK | ui::MB_ICONQUESTION);
    EXPECT_EQ(previews(), before);
    EXPECT_EQ(user->shown[Dlg_ZUzuz1::IDD], shown);
    expectLeft(*dlg1);

    // Stepped onto from row 0: refused, and the preview is over for the keys too.
    type({L"@key right"});
    dlg1->PreviewRow(0);
    EXPECT_EQ(previews(), before + 1);
    ASSERT_EQ(user->boxes.size(), 2u);
    EXPECT_EQ(user->boxes[1].text, kTooLarge);
    EXPECT_EQ(user->shown[Dlg_ZUzuz1::IDD], shown + 1);
    expectLeft(*dlg1);
    // A later arrow key steps nothing.
    cad::pressKey(cad::keyCodeFromName(L"left"));
    EXPECT_EQ(App_PreviewRow, -1);
}

TEST_F(RowPreviewTest, TheDialogByFrameDefinitionPreviewsItsRowsAndRefusesPaperAbove5080) {
    auto dlg2 = std::make_unique<Dlg_ZUzuz2>();
    ASSERT_TRUE(dlg2->CreateModeless(nullptr));
    struct Forget {
        ~Forget() { App_DlgZUzuz2 = nullptr; }
    } forget;
    App_CurPlotSetting = &dlg2->Setting;
    App_DlgZUzuz2 = dlg2.get();
    watched() = dlg2.get();
    dlg2->Setting.SortByPositionOnly = 1;
    dlg2->Setting.SortType = 9;
    // An A1 frame and a 6000 x 3000 mm one, both at 1:100.
    for (const double w : {84100.0, 600000.0}) {
        auto record = std::make_unique<Plot_Drawing2>();
        record->SpaceId = db_->modelSpaceId();
        record->MinPoint = {w > 100000 ? 100000.0 : 0.0, 0};
        record->MaxPoint = {record->MinPoint.x + w, w / 2};
        record->Width = w;
        record->Height = w / 2;
        record->PlotScale = 100;
        dlg2->Frames.Frames.push_back(std::move(record));
    }
    dlg2->ShowChecks(0, 1, 1, 1);
    dlg2->PrepareFound();
    dlg2->showWindow(ui::SW_SHOW);
    const int before = previews();
    const int shown = user->shown[Dlg_ZUzuz2::IDD];

    // Row 0 previews; stepping onto row 1 is refused and ends the preview.
    type({L"@key right"});
    dlg2->PreviewRow(0);
    EXPECT_EQ(previews(), before + 1);
    ASSERT_EQ(keys().size(), 1u);
    EXPECT_EQ(keys()[0].kind, 2);
    EXPECT_EQ(keys()[0].row, 1);
    EXPECT_FALSE(keys()[0].dialogVisible);
    // Row 0's window (the margin moves it a little), not row 1's at 100000.
    EXPECT_LT(std::abs(layout()->plotWindowMin.x), 1000.0);
    EXPECT_EQ(layout()->plotConfigurationName, PlotCfg_Pc3FileName(0));
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, kTooLarge);
    EXPECT_EQ(user->boxes[0].caption, L"Korvix打印预览");
    EXPECT_EQ(user->shown[Dlg_ZUzuz2::IDD], shown + 1);
    expectLeft(*dlg2);

    // Asked for directly: the refusal and no preview; a row outside the list does nothing.
    dlg2->PreviewRow(1);
    dlg2->PreviewRow(7);
    EXPECT_EQ(previews(), before + 1);
    EXPECT_EQ(user->boxes.size(), 2u);
    expectLeft(*dlg2);
    watched() = nullptr;
    dlg2->destroyWindow();
}

TEST_F(RowPreviewTest, TheDialogToPaperPreviewsAnyPaperSize) {
    open3();
    frame(dlg3->Frames, 0, 0, 600000, 300000);
    fill3();
    const int before = previews();
    type({L""});
    dlg3->Preview(0);
    EXPECT_EQ(previews(), before + 1);
    EXPECT_TRUE(user->boxes.empty());
    expectLeft(*dlg3);
}

TEST_F(RowPreviewTest, AutoRotateTurnsAFrameWhoseOrientationDiffersFromThePapers) {
    installPlotter(L"Plotter A0.pc3");
    const std::wstring landscape = L"ISO_full_bleed_A1_(841.00_x_594.00_MM)";
    const std::wstring portrait = L"ISO_full_bleed_A1_(594.00_x_841.00_MM)";
    const struct {
        bool portraitFrame;
        const std::wstring& paper;
        int autoRotate;
        int rotation;
    } cases[] = {{true, landscape, 1, 1},
                 {false, portrait, 1, 1},
                 {false, landscape, 1, 0},
                 {true, portrait, 1, 0},
                 {true, landscape, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.portraitFrame << " " << c.autoRotate);
        open3();
        dlg3->Setting.PlotDevice = L"Plotter A0.pc3";
        dlg3->Setting.AutoRotate = c.autoRotate;
        frame(dlg3->Frames, 0, 0, c.portraitFrame ? 594 : 841, c.portraitFrame ? 841 : 594);
        fill3();
        dlg3->Frames.KeptFrames[0]->PaperName = c.paper;
        type({L""});
        dlg3->Preview(0);
        EXPECT_EQ(layout()->plotRotation, c.rotation);
        EXPECT_EQ(layout()->canonicalMediaName, c.paper);
        EXPECT_EQ(cad::lastPreview().device, L"Plotter A0.pc3");
    }
}

} // namespace
