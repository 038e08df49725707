// The handlers of the core's commands: the order of their preparation and of
// their calls into the neighbouring subsystems, CMDECHO on every way out, the
// batch dialogs' life, and the signature chooser.
#include "entry_support.h"

#include "core/ui_options.h"

#include "cad/sysvars.h"

using namespace entrytest;

namespace {

// Each test starts from a loaded entry module whose subsystems are test doubles; the doubles
// append one string per call to `calls`, and the tests compare those strings in order.
class HandlerTest : public EntryTest {
protected:
    // The doubles are installed before load so that loading already meets them; calls is cleared
    // last so that anything recorded during load is not counted against a command.
    void SetUp() override {
        EntryTest::SetUp();
        installDoubles();
        load();
        calls.clear();
    }
    // Tears down in the reverse order of SetUp: the module is unloaded before the base fixture is
    // torn down.
    void TearDown() override {
        unload();
        EntryTest::TearDown();
    }
    // Runs a command as typed, checking that CMDECHO is 1 again afterwards.
    void runChecked(int number) {
        // CMDECHO is forced to 1 first. A handler that turns echo off and does not restore it on
        // some way out is then caught by the check after the run.
        cad::setVar(L"CMDECHO", 1);
        run(App_FormatCommandName(number));
        EXPECT_EQ(cmdEcho(), 1) << "command " << number;
    }
    // Reads a host environment value; the result stays empty when getEnv does not fill it.
    static std::wstring env(const wchar_t* name) {
        std::wstring v;
        cad::getEnv(name, v);
        return v;
    }
    // The value -1 marks a variable that getVar did not fill, so a failed read can't pass for a
    // set 0 or 1.
    static int var(const wchar_t* name) {
        int v = -1;
        cad::getVar(name, v);
        return v;
    }
};

} // namespace

TEST_F(HandlerTest, BatchCommandPreparesTheHostThenBuildsSearchesAndShowsItsDialog) {
    // the dialog's own settings come from the drawing: print signatures by default
    ::ZUzuz_Config.MergePdf = 1;
    ::ZUzuz_Config.SplitAsBlock = 0;
    ::ZUzuz_Config.PlotStamp = 1;
    // Command 2 prepares the host (UCS aligned, layout device saved) before its dialog exists. The
    // frames are searched, filtered by size and checked only after the dialog is created modeless.
    runChecked(2);
    const std::vector<std::wstring> expected = {
        L"UcsPrepare align",     L"SaveLayoutDevice",  L"NewDialog1",
        L"CreateModeless",       L"FindFrames echo 0", L"FilterBySize",
        L"CheckDefaultScaleAll", L"ShowChecks 101",    L"PrepareFound"};
    EXPECT_EQ(calls, expected);
    ASSERT_NE(App_DlgZUzuz1, nullptr);
    EXPECT_TRUE(App_DlgZUzuz1->isWindowVisible());
    // The global current plot setting must point into the live dialog's own setting.
    EXPECT_EQ(App_CurPlotSetting, &App_DlgZUzuz1->PlotSetting());
    EXPECT_TRUE(cad::plotStampOn());
    // Before any plot, the command turns off SHX text in PDF output, background plotting and the
    // automatic plot log.
    EXPECT_EQ(var(L"PDFSHX"), 0);
    EXPECT_EQ(var(L"EPDFSHX"), 0);
    EXPECT_EQ(var(L"BACKGROUNDPLOT"), 0);
    EXPECT_EQ(env(L"AutomaticPlotLog"), L"0");

    // the dialog of command 4 replaces it; no anchor: print stamps is cleared
    App_DlgZUzuz1->PlotSetting().PrintStamps = 1;
    calls.clear();
    // Command 4 destroys dialog 1 and makes dialog 2. Its check pass runs once before the anchor
    // search, which finds none here, and once after it.
    runChecked(4);
    EXPECT_EQ(App_DlgZUzuz1, nullptr);
    ASSERT_NE(App_DlgZUzuz2, nullptr);
    const std::vector<std::wstring> expected4 = {
        L"UcsPrepare align", L"SaveLayoutDevice", L"NewDialog2",      L"CreateModeless", L"FindFrames echo 0",
        L"ShowChecks 1010",  L"Anchors 0",        L"ShowChecks 1010", L"PrepareFound"};
    EXPECT_EQ(calls, expected4);

    // command 5 in a drawing without frames: the hidden dialog stays, nothing is shown
    plot.framesFound = false;
    ::ZUzuz_Config.PlotStamp = 0;
    calls.clear();
    // When the frame search finds nothing the sequence stops there. No layout device is saved, no
    // checks run, and the dialog is created but left hidden.
    runChecked(5);
    EXPECT_EQ(App_DlgZUzuz2, nullptr);
    ASSERT_NE(App_DlgZUzuz3, nullptr);
    EXPECT_FALSE(App_DlgZUzuz3->isWindowVisible());
    EXPECT_TRUE(cad::plotStampOn()); // no "-plotstamp" without frames
    const std::vector<std::wstring> expected5 = {L"UcsPrepare align", L"NewDialog3", L"CreateModeless",
                                                 L"FindFrames echo 0"};
    EXPECT_EQ(calls, expected5);
}

TEST_F(HandlerTest, SinglePlotPicksByWindowOrByObjectsInsideTheCommand) {
    runChecked(1);
    // By default the single plot records SelectP; with App_SinglePlotByObjects set it records
    // SelectW instead. Both runs start with the same UCS preparation.
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"UcsPrepare align", L"SelectP echo 0"}));
    ::ZUzuz_Config.App_SinglePlotByObjects = 1;
    calls.clear();
    runChecked(1);
    EXPECT_EQ(calls[1], L"SelectW echo 0");
}

TEST_F(HandlerTest, OlderPaperBatchPlotsOnlyWhenConfirmedAndSavesOnlyWhatWasPlotted) {
    // With the double's default answer the old batch dialog is cancelled, so nothing is collected
    // or plotted. The shared plot setting has still been made current by then.
    runChecked(16); // cancelled
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"UcsPrepare align", L"OldBatchDialog"}));
    EXPECT_EQ(App_CurPlotSetting, &App_SharedPlotSetting);
    EXPECT_FALSE(cad::plotStampOn());

    // Once confirmed, the areas are collected, plotted and then stored in the drawing, in that
    // order.
    plot.oldBatchAnswer = ui::IDOK;
    ::ZUzuz_Config.PlotStamp = 1;
    calls.clear();
    runChecked(16);
    EXPECT_EQ(calls, (std::vector<std::wstring>{L"UcsPrepare align", L"OldBatchDialog", L"Collect 2",
                                                L"PlotAreas", L"SaveToDrawing 2"}));
    EXPECT_TRUE(cad::plotStampOn());
    // With the plot double reporting that nothing was plotted, the sequence ends at PlotAreas and
    // SaveToDrawing is skipped.
    plot.plotted = false;
    calls.clear();
    runChecked(16);
    EXPECT_EQ(calls.back(), L"PlotAreas"); // nothing plotted: nothing stored
}

TEST_F(HandlerTest, LibraryAndDialogCommandsRunTheirFeature) {
    struct Case {
        int number;
        std::vector<std::wstring> calls;
    };
    // Commands 3 and 6 reset the UCS first, and 3 also prepares paper space. The other commands
    // call their feature with no UCS step.
    const Case cases[] = {
        {3, {L"UcsReset", L"UcsPreparePaperSpace", L"FrameLibraryCommand"}},
        {6, {L"UcsReset", L"SignLibraryDialog"}},
        {8, {L"SignAuthorise"}},
        {9, {L"ShortcutDialog"}},
        {11, {L"AboutDialog"}},
        {13, {L"StampLibraryDialog"}},
        {14, {L"SettingsDialog"}},
        {15, {L"TextBrush"}},
        {17, {L"OuterFrame"}},
        {18, {L"PutFrame"}},
        {19, {L"TrueToIndexColor"}},
        {20, {L"AttributeBrush"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        runChecked(c.number);
        EXPECT_EQ(calls, c.calls) << "command " << c.number;
    }
    // Command 6 ran once in the table with the double's default confirming answer, so the counter
    // is 1. Running it again with the dialog cancelled leaves the counter unchanged.
    EXPECT_EQ(Sign_Generation, 1); // the library dialog was confirmed once
    sign.signDialogAnswer = ui::IDCANCEL;
    runChecked(6);
    EXPECT_EQ(Sign_Generation, 1);
}

TEST_F(HandlerTest, SignatureCommandTellsAnEmptyOrDisabledLibraryAndSizesItsChooser) {
    runChecked(7);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].caption, L"签名管理");
    EXPECT_EQ(user->boxes[0].text, L"签名库为空 !\n\n请先到签名库进行签名录入 !");
    EXPECT_EQ(user->boxes[0].type, unsigned(ui::MB_OK | ui::MB_ICONINFORMATION));
    sign.library = {{L"甲", 0}, {L"乙", 0}};
    runChecked(7);
    ASSERT_EQ(user->boxes.size(), 2u);
    EXPECT_EQ(user->boxes[1].text, L"无可用签名，所有签名均被禁用 !\n\n请到签名库进行查看 !");

    struct Case {
        int entries;
        int extraColumns;
        int width;
    };
    // Each row gives the offered entries, the expected extra columns and the minimum width, which
    // is 120 per column. For example, 30 entries give 1 extra column and 240. The extra columns go
    // from 6 to 7 between 174 and 175 entries and stay at 7 for 200.
    for (const Case& c :
         {Case{24, 0, 120}, Case{30, 1, 240}, Case{174, 6, 840}, Case{175, 7, 960}, Case{200, 7, 960}}) {
        // One more entry than is offered is made and the first one is disabled, so the chooser
        // must list exactly c.entries items.
        sign.library.assign(std::size_t(c.entries) + 1, {L"签", 1});
        sign.library[0].enabled = 0; // a disabled entry is not offered
        int extra = -1, width = -1, proposed = -2;
        std::size_t items = 0;
        // The double finds the chooser window under the cursor, reads its extra columns and its
        // width, records the request and picks index 2.
        user->onChoose = [&](const ui::ChooserRequest& request) -> std::optional<int> {
            // the chooser opens under the mouse pointer
            ui::Wnd* under = ui::windowFromPoint(ui::getCursorPos());
            auto* chooser = dynamic_cast<Dlg_Options*>(under ? under->getTopLevelParent() : nullptr);
            if (chooser) {
                extra = chooser->ExtraColumns;
                width = chooser->getWindowRect().width();
            }
            items = request.items.size();
            proposed = request.proposed;
            return 2;
        };
        calls.clear();
        runChecked(7);
        EXPECT_EQ(items, std::size_t(c.entries));
        EXPECT_EQ(extra, c.extraColumns) << c.entries;
        // the chooser fits the asked width to equal columns: a pixel or so a column
        EXPECT_GE(width, c.width) << c.entries;
        EXPECT_LE(width, c.width + c.extraColumns + 1) << c.entries;
        // Index 2 among the offered entries is library entry 3, because the disabled entry 0 is
        // skipped; PlaceSign receives the library index.
        EXPECT_EQ(calls, (std::vector<std::wstring>{L"UcsPrepare align", L"PlaceSign 3"})) << c.entries;
        EXPECT_EQ(App_LastSignIndex, 2);
        // The proposed index is the last choice. It is 0 in the first row, before any pick, and 2
        // in every later row, from the previous row's answer.
        EXPECT_EQ(proposed, c.entries == 24 ? 0 : 2);
    }
}
