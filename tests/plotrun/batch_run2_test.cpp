// The batch run to files by frame definition: the dialog is filled with
// frames made in code, its OK's command string is queued and the host's queue
// runs the run, its retry and the dialog's numbered command. File names with
// the library's joiner, the stamp pictures in a plotted file and gone after
// the run, the retry placing them again, and the commands typed without a
// dialog.
#include "plotrun_support.h"

#include "support/plugin_resources.h"

#include "core/app_folders.h"
#include "core/app_services.h"
#include "core/commands.h"
#include "core/reactors.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"
#include "rodozazad/batch_dialog2.h"
#include "rodozazad/batch_run.h"
#include "rodozazad/plot_merge.h"
#include "rodozazad/plot_services.h"
#include "sign/stamp_library.h"

#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/other_entities.h"

#include <filesystem>
#include <regex>

namespace {

// Fixture for the run to files by frame definition: SetUp saves and empties the global title-block
// library, builds one definition shared by every frame, loads stamp "R", saves the drawing into
// D:\Prj and opens a fresh dialog; TearDown puts back the library and the temporary-folder kind
// and clears the globals a run leaves.
class BatchRun2 : public plotrun::PlotRunTest {
protected:
    void mapDrives() override {
        std::filesystem::create_directories(dir_ + "/d");
        // D: is a writable folder under the test directory; F: is the fixtures' plot folder, from
        // which the stamp picture is loaded in SetUp.
        os::mapDrive(L'D', dir_ + "/d");
        os::mapDrive(L'F', std::string(LUMETA_FIXTURES) + "/plot");
    }
    void SetUp() override {
        PlotRunTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        App_UcsContext.Reset();
        App_WatchMarkerErase = true;
        Temp_PlotRec::rxInit();
        ASSERT_NO_FATAL_FAILURE(useDataFolder());
        // One test sets the temporary-folder kind to 2, so it is kept here for TearDown to
        // restore.
        tempKind_ = App_TempFolderKind;
        // The library is copied before being emptied so the TitleSeparator that the first test
        // sets per case does not reach later tests.
        savedLibrary_ = std::make_unique<class TK_Library>(::TK_Library);
        ::TK_Library = {};
        // Every frame points at this one definition, so its naming rule and paper hold for all
        // rows.
        definition_ = std::make_shared<TK_Customization>();
        definition_->BlockName = L"TK";
        definition_->NamingRule = L"A";
        definition_->Paper = MyPaper(841, 594);
        auto stamp = std::make_unique<KX_Stamp>();
        stamp->Name = L"R";
        // Every stamped plot needs this picture, so a failed load stops the test here.
        ASSERT_TRUE(stamp->LoadPicture(L"F:\\stamp.png"));
        Stamp_GlobalLibrary.Entries.push_back(std::move(stamp));
        ASSERT_EQ(os::createFolders(L"D:\\Prj"), os::Status::ok);
        // The saved drawing's folder D:\Prj is where the runs put their PDF folder, as the
        // expected paths D:\Prj\PDF\... show.
        ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"D:\\Prj\\a.dxf"), cad::Status::ok);
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
        App_PlotServices = &Plot_TheProvider();
        App_RegisterCommands();
        ASSERT_NO_FATAL_FAILURE(openDialog());
        // With the folder opened after a plot, opened() can tell whether the run handed its output
        // folder to the shell; the two clears start each test with empty records.
        ZUzuz_Config.OpenFolderAfterPlot = 1;
        os::clearShellOpens();
        cad::clearCommandLineText();
    }
    void TearDown() override {
        App_DestroyBatchDialogs();
        App_PlotList2 = nullptr;
        Plot_RetryRows.clear();
        Stamp_GlobalLibrary.Clear();
        App_TempFolderKind = tempKind_;
        Plot_MergeTarget.clear();
        cad::commandStack().removeGroup(App_CommandGroup);
        if (cad::docManager().curDocument() == doc_) cad::docManager().unlockDocument(doc_);
        // The library is restored only if it was saved; a fatal failure before the copy leaves the
        // pointer empty.
        if (savedLibrary_) ::TK_Library = *savedLibrary_;
        testsupport::detachPluginResources();
        PlotRunTest::TearDown();
    }

    // A new dialog in place of the one there, as the batch command leaves it.
    void openDialog() {
        // Destroying first lets a test call this once per case and start each case with an empty
        // list, so serial numbers restart at 1.
        App_DestroyBatchDialogs();
        auto made = std::make_unique<Dlg_ZUzuz2>();
        ASSERT_TRUE(made->CreateModeless(nullptr));
        dlg = made.get();
        // The global takes ownership and App_DestroyBatchDialogs deletes it; dlg is a plain
        // pointer that goes stale then, which is why a test sets it to null after destroying.
        App_DlgZUzuz2 = made.release();
        App_PlotList2 = &dlg->Frames;
        App_CurPlotSetting = &dlg->Setting;
        dlg->Setting.SortByPositionOnly = 1;
        dlg->Setting.SortType = 9;
        dlg->Setting.FolderMode = 1;
    }
    // A frame of model space at scale 100 named by its field A, with its
    // first stamp anchor at the given point.
    Plot_Drawing2* frame(double x0, double w, double h, const std::wstring& name, cad::Point2d anchor) {
        auto record = std::make_unique<Plot_Drawing2>();
        record->SpaceId = db_->modelSpaceId();
        record->MinPoint = {x0, 0};
        record->MaxPoint = {x0 + w, h};
        record->Width = w;
        record->Height = h;
        record->PlotScale = 100;
        record->Definition = definition_;
        record->FieldText[0] = name;
        record->StampAnchor[0] = anchor;
        // Serials follow insertion order from 1, so with merging the second frame's file is 2.pdf
        // in the temporary folder.
        record->Serial = std::int32_t(dlg->Frames.Frames.size() + 1);
        dlg->Frames.Frames.push_back(std::move(record));
        return dlg->Frames.Frames.back().get();
    }
    // The batch command's filling, then stamps on slot 1.
    void fill() {
        dlg->ShowChecks(0, 1, 1, 1);
        dlg->SetStampAnchorUse(true);
        dlg->PrepareFound();
        dlg->Setting.PrintStamps = 1;
        // Only slot 1 is on: the loop sets slot 0 true and slots 1 to 3 false.
        for (int k = 0; k < 4; ++k) dlg->Setting.StampSlotOn[k] = k == 0;
        dlg->Setting.StampSlotName[0] = L"R";
        dlg->showWindow(ui::SW_SHOW);
    }
    void ok() {
        // The flag makes the run hide the dialog when it ends, which the tests check through
        // isWindowVisible.
        dlg->CloseAfterRunFlag = true;
        // The two leading control characters cancel any command in progress before Plot_Temp2
        // starts; runQueuedInput then runs it and whatever it queues, the retry and the numbered
        // command included.
        ASSERT_EQ(cad::docManager().sendStringToExecute(doc_, L"\x03\x03Plot_Temp2\n", true, false, false),
                  cad::Status::ok);
        cad::runQueuedInput();
    }
    static void typeCommand(const std::wstring& name) {
        cad::docManager().sendStringToExecute(cad::docManager().curDocument(), name + L"\n", true, false,
                                              false);
        cad::runQueuedInput();
    }
    // A "-plot" that keeps the path and the images of model space at that
    // moment, and writes its file unless the path is refused.
    void plotsRecorded(const std::wstring& refused = L"") {
        cad::registerHostCommand(L"-plot", [this, refused] {
            std::vector<std::wstring> a;
            std::wstring answer;
            // Every answer the run gives the prompt is read until the prompt stops returning
            // normal; the file path is the third answer from the end.
            while (cad::editor().getString(true, L"", answer) == cad::PromptStatus::normal)
                a.push_back(answer);
            // Fewer than three answers carry no path, so nothing is recorded.
            if (a.size() < 3) return;
            const std::wstring path = a[a.size() - 3];
            plotted.push_back(path);
            // The count is taken during the plot, before the run erases the stamps it placed.
            imagesWhilePlotting.push_back(images());
            // A refused path gets no file, which is how a row that could not be written is made,
            // and so the retry runs.
            if (path != refused) os::writeFile(path, "%PDF-1.4 plotted");
        });
    }
    int images() const {
        int n = 0;
        cad::ObjectPtr<cad::BlockTableRecord> space(db_->modelSpaceId(), cad::OpenMode::forRead);
        // An entity counts only if it opens as a raster image, so other entities in model space
        // are skipped.
        for (cad::ObjectId id : space->entityIds())
            if (cad::ObjectPtr<cad::RasterImage>(id, cad::OpenMode::forRead)) ++n;
        return n;
    }
    // The position is that of the first match in the whole command-line text, so comparing two
    // positions gives the order in which they first appeared.
    static std::size_t seenAt(const std::wstring& text) { return cad::commandLineText().find(text); }

    Dlg_ZUzuz2* dlg = nullptr;
    std::shared_ptr<TK_Customization> definition_;
    std::vector<std::wstring> plotted;
    std::vector<int> imagesWhilePlotting;

private:
    std::unique_ptr<class TK_Library> savedLibrary_;
    int tempKind_ = 0;
};

TEST_F(BatchRun2, TheJoinerGoesIntoTheNameBeforeItIsCleanedSoNoFileLeavesTheFolder) {
    const struct {
        const wchar_t* joiner;
        const wchar_t* path;
    } cases[] = {{L"+", L"D:\\Prj\\PDF\\A+B.pdf"},
                 {L"\\", L"D:\\Prj\\PDF\\AB.pdf"},
                 {L":", L"D:\\Prj\\PDF\\AB.pdf"},
                 {L"/", L"D:\\Prj\\PDF\\A\u2215B.pdf"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joiner);
        ASSERT_NO_FATAL_FAILURE(openDialog());
        ::TK_Library.TitleSeparator = c.joiner;
        cad::clearCommandLineText();
        plotted.clear();
        frame(0, 42000, 29700, L"A[++}B", Frame_UnsetPoint);
        fill();
        // Filling keeps the field text as the output name; the joiner only takes effect when the
        // file name is made.
        EXPECT_EQ(dlg->Frames.Frames[0]->OutputName, L"A[++}B");
        plotsRecorded();
        ok();
        EXPECT_EQ(plotted, std::vector<std::wstring>{c.path});
        EXPECT_TRUE(os::exists(c.path));
        EXPECT_FALSE(dlg->isWindowVisible());
        // A clean run queues no retry, but still queues the numbered command.
        EXPECT_EQ(seenAt(L"Plot_BaseFun2_Standby"), std::wstring::npos);
        EXPECT_NE(seenAt(L"KX_RodozAzad_4"), std::wstring::npos);
    }
    EXPECT_TRUE(opened(L"D:\\Prj\\PDF"));
}

TEST_F(BatchRun2, ThePlottedFileHoldsTheFramesStampWhileTheDrawingKeepsNoImage) {
    frame(0, 42000, 29700, L"S1", cad::Point2d{30000, 6000});
    fill();
    ok();
    const std::wstring path = L"D:\\Prj\\PDF\\S1.pdf";
    ASSERT_TRUE(os::exists(path));
    const std::string list = run("pdfimages -list '" + linuxPath(path) + "' 2>&1");
    // pdfimages lists one row per image; a row starting with page 1 shows the stamp in the file,
    // while the drawing keeps none.
    EXPECT_TRUE(std::regex_search(list, std::regex("\\n\\s+1\\s+\\d+\\s+image"))) << list;
    EXPECT_EQ(images(), 0);
    // the picture of slot 1 in the data folder's temporary folder
    const std::set<std::wstring> pictures = filesIn(App_DataFolder + L"\\Korvix_Temp");
    ASSERT_EQ(pictures.size(), 1u);
    // Only the pattern is checked: "A" followed by twelve digits.
    EXPECT_TRUE(std::regex_match(*pictures.begin(), std::wregex(L"A\\d{12}")));
    EXPECT_FALSE(dlg->isWindowVisible());
}

TEST_F(BatchRun2, TheRetryPlacesTheStampsAgainAndErasesThemAtItsEnd) {
    frame(0, 42000, 29700, L"S1", cad::Point2d{30000, 6000});
    frame(50000, 42000, 29700, L"S2", cad::Point2d{80000, 6000});
    fill();
    const std::wstring refused = L"D:\\Prj\\PDF\\S2.pdf";
    plotsRecorded(refused);
    ok();
    EXPECT_EQ(plotted, (std::vector<std::wstring>{L"D:\\Prj\\PDF\\S1.pdf", refused, refused}));
    // each plot sees the images of its run so far: both rows', then the retry's one
    EXPECT_EQ(imagesWhilePlotting, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(images(), 0);
    const std::size_t retry = seenAt(L"Plot_BaseFun2_Standby"), numbered = seenAt(L"KX_RodozAzad_4");
    ASSERT_NE(retry, std::wstring::npos);
    ASSERT_NE(numbered, std::wstring::npos);
    EXPECT_LT(retry, numbered);
    EXPECT_NE(seenAt(L"文件未能输出 ：" + refused), std::wstring::npos) << cad::commandLineText();
    // The retry empties the retry list when it is done.
    EXPECT_TRUE(Plot_RetryRows.empty());
}

TEST_F(BatchRun2, ARetryIntoThePictureFolderKeepsTheFilesTheRunWroteThere) {
    // Merging into the data folder's temporary folder, where the pictures go too.
    ZUzuz_Config.MergePdf = 1;
    App_TempFolderKind = 2;
    Plot_MergeTarget = L"D:\\Prj\\all.pdf";
    frame(0, 42000, 29700, L"S1", cad::Point2d{30000, 6000});
    frame(50000, 42000, 29700, L"S2", cad::Point2d{80000, 6000});
    fill();
    const std::wstring temp = App_DataFolder + L"\\Korvix_Temp";
    // Refusing 2.pdf makes the retry write into the folder that also holds the pictures; 1.pdf,
    // written by the run, must still be there afterwards.
    plotsRecorded(temp + L"\\2.pdf");
    ok();
    ASSERT_EQ(plotted.size(), 3u);
    EXPECT_EQ(plotted[2], temp + L"\\2.pdf");
    EXPECT_TRUE(os::exists(temp + L"\\1.pdf"));
    EXPECT_EQ(imagesWhilePlotting, (std::vector<int>{1, 2, 1}));
}

TEST_F(BatchRun2, CommandsTypedWithoutAnOpenDialogsListDoNothing) {
    frame(0, 42000, 29700, L"S1", Frame_UnsetPoint);
    fill();
    plotsRecorded();
    // A hidden dialog counts as closed: neither command may plot its rows.
    dlg->showWindow(ui::SW_HIDE);
    typeCommand(L"Plot_Temp2");
    Plot_RetryFolder = L"D:\\Prj\\PDF";
    Plot_RetryRows = {0};
    typeCommand(L"Plot_BaseFun2_Standby");
    App_DestroyBatchDialogs();
    // The pointer is stale once the dialogs are destroyed.
    dlg = nullptr;
    typeCommand(L"Plot_Temp2");
    typeCommand(L"Plot_BaseFun2_Standby");
    EXPECT_TRUE(plotted.empty());
    // The retry list set above is left untouched, and no numbered command or shell open follows.
    EXPECT_EQ(Plot_RetryRows, std::vector<int>{0});
    EXPECT_EQ(seenAt(L"KX_RodozAzad_4"), std::wstring::npos);
    EXPECT_TRUE(os::shellOpens().empty());
}

} // namespace
