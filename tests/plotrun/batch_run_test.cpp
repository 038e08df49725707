// The batch run to files by geometry: the dialog is filled, its OK's command
// string is queued and the host's queue runs the run, its retry and the
// dialog's numbered command. Files, folders, the merge, the abort question,
// the retry of a row that was not written and the commands typed without a
// dialog.
#include "kept_frames.h"
#include "plotrun_support.h"

#include "support/plugin_resources.h"

#include "core/app_folders.h"
#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/reactors.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "rodozazad/batch_dialog1.h"
#include "rodozazad/batch_run.h"
#include "rodozazad/plot_merge.h"
#include "rodozazad/plot_services.h"

#include "cad/command_line.h"
#include "cad/curves.h"
#include "cad/document.h"
#include "cad/sysvars.h"
#include "os/environment.h"
#include "os/shell.h"
#include "ui/messages.h"
#include "ui/user.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>

namespace {

using D = Dlg_ZUzuz1;

// Answers every message box with its answer and keeps what it was shown.
class AnsweringUser : public ui::User {
public:
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back({box.text, box.caption, box.type, box.owner == ui::mainWindow()});
        return answer;
    }
    int answer = ui::IDYES;
    std::vector<RecordedBox> boxes;
};

class BatchRun : public plotrun::PlotRunTest {
protected:
    void mapDrives() override {
        std::filesystem::create_directories(dir_ + "/d");
        os::mapDrive(L'D', dir_ + "/d");
    }
    void SetUp() override {
        PlotRunTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        answers = std::make_shared<AnsweringUser>();
        ui::setUser(answers);
        App_UcsContext.Reset();
        App_WatchMarkerErase = true;
        Temp_PlotRec::rxInit();
        ASSERT_NO_FATAL_FAILURE(useDataFolder());
        App_DocumentsFolder = L"C:\\Docs";
        App_TempFolderKind = 0;
        for (const wchar_t* f : {L"C:\\Docs", L"D:\\Prj"}) ASSERT_EQ(os::createFolders(f), os::Status::ok);
        ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"D:\\Prj\\a.dxf"), cad::Status::ok);
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
        App_PlotServices = &Plot_TheProvider();
        App_RegisterCommands();

        ASSERT_NO_FATAL_FAILURE(openDialog());
        ZUzuz_Config.OpenFolderAfterPlot = 1;
        ZUzuz_Config.OpenMergedPdf = 0;
        Plot_MergeWaitBaseMs = 60000;
        os::clearShellOpens();
        cad::clearCommandLineText();
    }
    void TearDown() override {
        App_DestroyBatchDialogs();
        App_PlotList1 = nullptr;
        Plot_RetryRows.clear();
        Plot_MergeTarget.clear();
        Plot_MergeWaitBaseMs = 10 * 60 * 1000;
        cad::commandStack().removeGroup(App_CommandGroup);
        if (cad::docManager().curDocument() == doc_) cad::docManager().unlockDocument(doc_);
        testsupport::detachPluginResources();
        PlotRunTest::TearDown();
    }

    // A new batch dialog in place of the one there, as the batch command
    // leaves it: the open dialog, its list and its settings in use.
    void openDialog() {
        App_DestroyBatchDialogs();
        auto made = std::make_unique<Dlg_ZUzuz1>();
        ASSERT_TRUE(made->CreateModeless(nullptr));
        dlg = made.get();
        App_DlgZUzuz1 = made.release();
        App_PlotList1 = &dlg->Frames;
        App_CurPlotSetting = &dlg->Setting;
        dlg->Setting.NamePrefix = L"P";
        dlg->Setting.FolderMode = 1;
    }
    // A rectangle of model space kept by the dialog's list as a frame.
    Plot_Drawing1* frame(double x0, double y0, double w, double h) {
        Plot_Drawing1* f = plotrun::keptFrame(db_, dlg->Frames, x0, y0, w, h);
        f->SpaceId = db_->modelSpaceId();
        return f;
    }
    // The batch command's filling; the dialog is shown.
    void fill() {
        dlg->ShowChecks(ZUzuz_Config.MergePdf, 1, 1);
        dlg->PrepareFound();
        dlg->showWindow(ui::SW_SHOW);
    }
    // What the dialog's OK leaves: the close-after-run flag and the queued
    // command; then the host's queue runs.
    void ok() {
        dlg->CloseAfterRunFlag = true;
        ASSERT_EQ(cad::docManager().sendStringToExecute(doc_, L"\x03\x03Plot_Temp1\n", true, false, false),
                  cad::Status::ok);
        cad::runQueuedInput();
    }
    // Types a command at "Command:".
    static void typeCommand(const std::wstring& name) {
        cad::docManager().sendStringToExecute(cad::docManager().curDocument(), name + L"\n", true, false,
                                              false);
        cad::runQueuedInput();
    }
    // A "-plot" that writes its file unless the path is refused, and that
    // may press the abort button during its first plot.
    void plotsRecorded(const std::wstring& refused = L"", bool pressAbort = false) {
        plotted.clear();
        cad::registerHostCommand(L"-plot", [this, refused, pressAbort] {
            std::vector<std::wstring> a;
            std::wstring answer;
            while (cad::editor().getString(true, L"", answer) == cad::PromptStatus::normal)
                a.push_back(answer);
            if (a.size() < 3) return;
            const std::wstring path = a[a.size() - 3];
            plotted.push_back(path);
            if (path != refused) os::writeFile(path, "%PDF-1.4 plotted");
            if (pressAbort && plotted.size() == 1) ui::DialogAccess(*dlg).click(D::IDC_ABORT);
        });
    }
    // Positions of the command-line lines holding each text, in this order
    // (npos when missing).
    static std::size_t seenAt(const std::wstring& text) { return cad::commandLineText().find(text); }
    // The page size of a PDF in whole millimetres, smaller side first.
    std::pair<long, long> pageMillimetres(const std::wstring& path) const {
        const std::string info = run("pdfinfo '" + linuxPath(path) + "' 2>&1");
        std::smatch m;
        if (!std::regex_search(info, m, std::regex("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))) return {0, 0};
        const long a = std::lround(std::stod(m[1]) * 25.4 / 72), b = std::lround(std::stod(m[2]) * 25.4 / 72);
        return {std::min(a, b), std::max(a, b)};
    }

    Dlg_ZUzuz1* dlg = nullptr;
    std::shared_ptr<AnsweringUser> answers;
    std::vector<std::wstring> plotted;
};

TEST_F(BatchRun, FilesGoToTheFormatFolderOnTheRowsPapersReplacingOldOnesAndTheFolderOpens) {
    frame(0, 0, 84100, 59400);      // A1 at 1:100
    frame(100000, 0, 29700, 42000); // A3 standing
    fill();
    const std::wstring first = L"D:\\Prj\\PDF\\P01.pdf", second = L"D:\\Prj\\PDF\\P02.pdf";
    put(first, "old");
    ok();
    EXPECT_NE(slurp(first), "old");
    EXPECT_EQ(pageMillimetres(first), std::make_pair(594L, 841L));
    EXPECT_EQ(pageMillimetres(second), std::make_pair(297L, 420L));
    EXPECT_TRUE(opened(L"D:\\Prj\\PDF"));
    EXPECT_EQ(os::shellOpens().front().verb, L"open");
    EXPECT_FALSE(dlg->isWindowVisible());
    EXPECT_FALSE(dlg->CloseAfterRunFlag);
    EXPECT_NE(seenAt(L"KX_RodozAzad_2"), std::wstring::npos);
    EXPECT_EQ(seenAt(L"Plot_BaseFun1_Standby"), std::wstring::npos);
    int filedia = 0;
    cad::getVar(L"FILEDIA", filedia);
    EXPECT_EQ(filedia, 1);
    EXPECT_TRUE(answers->boxes.empty());
}

TEST_F(BatchRun, MergingWritesNumberedFilesIntoTheEmptiedTemporaryFolderAndMergesThem) {
    ZUzuz_Config.MergePdf = 1;
    Plot_MergeTarget = L"D:\\Prj\\all.pdf";
    for (const char* f : {"Vrg2.exe", "itextsharp.dll"})
        std::filesystem::copy_file(std::string(LUMETA_BIN_DIR) + "/" + f,
                                   linuxPath(std::wstring(PluginFolder) + L"\\" + os::fromUtf8(f)));
    frame(0, 0, 42000, 29700);
    frame(50000, 0, 42000, 29700);
    frame(100000, 0, 42000, 29700);
    fill();
    const std::wstring temp = L"C:\\Docs\\Korvix_Temp";
    put(temp + L"\\stale.pdf", "old");
    ok();
    EXPECT_EQ(filesIn(temp), (std::set<std::wstring>{L"1.pdf", L"2.pdf", L"3.pdf"}));
    const std::string info = run("pdfinfo '" + linuxPath(Plot_MergeTarget) + "' 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages:\\s+3\\b"))) << info;
    EXPECT_FALSE(os::exists(L"D:\\Prj\\PDF\\P01.pdf"));
    EXPECT_FALSE(opened(L"D:\\Prj\\PDF"));
    EXPECT_FALSE(opened(temp));
    EXPECT_NE(seenAt(L"KX_RodozAzad_2"), std::wstring::npos);
}

// A run that wrote no file opens no folder: zero rows, or every row failed.
TEST_F(BatchRun, ZeroRowsOrOnlyFailedRowsOpenNoFolderAndTheCommandIsQueued) {
    fill();
    plotsRecorded();
    ok();
    EXPECT_TRUE(plotted.empty());
    EXPECT_FALSE(dlg->isWindowVisible());
    EXPECT_NE(seenAt(L"KX_RodozAzad_2"), std::wstring::npos);
    EXPECT_TRUE(os::shellOpens().empty());

    ASSERT_NO_FATAL_FAILURE(openDialog());
    frame(0, 0, 42000, 29700);
    fill();
    plotsRecorded(L"D:\\Prj\\PDF\\P01.pdf");
    ok();
    EXPECT_EQ(plotted, (std::vector<std::wstring>{L"D:\\Prj\\PDF\\P01.pdf", L"D:\\Prj\\PDF\\P01.pdf"}));
    EXPECT_NE(seenAt(L"文件未能输出 ：D:\\Prj\\PDF\\P01.pdf"), std::wstring::npos);
    EXPECT_TRUE(os::shellOpens().empty());
}

// A custom folder stored in the drawing that names a file (a program, say)
// is no output folder: the rows go to the drawing's folder, the settings in
// use now name that folder, and the shell is never handed the file.
TEST_F(BatchRun, AStoredCustomFolderNamingAFileIsNotTakenNorOpened) {
    const std::wstring program = L"D:\\Tools\\prog.exe";
    put(program, "MZ");
    dlg->Setting.FolderMode = 2;
    dlg->Setting.CustomFolder = program;
    frame(0, 0, 42000, 29700);
    fill();
    plotsRecorded();
    ok();
    EXPECT_EQ(plotted, std::vector<std::wstring>{L"D:\\Prj\\P01.pdf"});
    EXPECT_TRUE(os::exists(L"D:\\Prj\\P01.pdf"));
    EXPECT_EQ(slurp(program), "MZ");
    EXPECT_EQ(dlg->Setting.CustomFolder, L"D:\\Prj");
    ASSERT_EQ(os::shellOpens().size(), 1u);
    EXPECT_EQ(os::shellOpens()[0].file, L"D:\\Prj");
    EXPECT_EQ(os::shellOpens()[0].verb, L"open");
}

TEST_F(BatchRun, AbortAsksAfterTheCurrentRowNoGoesOnYesStopsInTheStartSpaceWithoutMerging) {
    for (const int answer : {ui::IDNO, ui::IDYES}) {
        SCOPED_TRACE(answer == ui::IDYES ? "Yes" : "No");
        ASSERT_NO_FATAL_FAILURE(openDialog());
        ZUzuz_Config.MergePdf = 1;
        Plot_MergeTarget = L"D:\\Prj\\all.pdf";
        answers->answer = answer;
        answers->boxes.clear();
        cad::clearCommandLineText();
        for (int k = 0; k < 3; ++k) frame(50000.0 * k, 0, 42000, 29700);
        fill();
        // The run starts in the layout; its rows lie in model space.
        {
            cad::ObjectId layoutSpace;
            if (cad::BlockTableRecord* ps = Cad_Helper::OpenPaperSpace(db_, false)) {
                layoutSpace = ps->objectId();
                ps->close();
            }
            Cad_Helper::ActivateLayoutOf(layoutSpace);
            ASSERT_TRUE(Cad_Helper::IsPaperSpace());
        }
        plotsRecorded(L"", true);
        ok();
        ASSERT_FALSE(answers->boxes.empty());
        EXPECT_EQ(answers->boxes[0].text, L"是否中断打印 ？");
        EXPECT_EQ(answers->boxes[0].caption, L"Korvix");
        EXPECT_TRUE(answers->boxes[0].ownedByMainWindow);
        EXPECT_EQ(answers->boxes[0].type & ui::MB_ICONINFORMATION, unsigned(ui::MB_ICONINFORMATION));
        EXPECT_EQ(plotted.size(), answer == ui::IDYES ? 1u : 3u);
        EXPECT_FALSE(dlg->isWindowVisible());
        EXPECT_TRUE(Cad_Helper::IsPaperSpace());
        // No merge program lies beside the module: a merge that runs fails.
        const auto boxes = std::count_if(answers->boxes.begin(), answers->boxes.end(), [](const auto& b) {
            return b.caption == L"Korvix" || b.caption == L"文件合并报错";
        });
        EXPECT_EQ(boxes, answer == ui::IDYES ? 1 : 2);
        EXPECT_NE(seenAt(L"KX_RodozAzad_2"), std::wstring::npos);
    }
}

TEST_F(BatchRun, ARowNotWrittenIsRetriedOnceUnderItsNameAndNamedWhenStillMissing) {
    for (const bool merging : {false, true}) {
        SCOPED_TRACE(merging ? "merging" : "files");
        ASSERT_NO_FATAL_FAILURE(openDialog());
        ZUzuz_Config.MergePdf = merging;
        Plot_MergeTarget = L"D:\\Prj\\all.pdf";
        answers->boxes.clear();
        cad::clearCommandLineText();
        os::clearShellOpens();
        frame(0, 0, 42000, 29700);
        frame(50000, 0, 42000, 29700);
        fill();
        const std::wstring refused = merging ? L"C:\\Docs\\Korvix_Temp\\2.pdf" : L"D:\\Prj\\PDF\\P02.pdf";
        plotsRecorded(refused);
        ok();
        EXPECT_EQ(std::count(plotted.begin(), plotted.end(), refused), 2);
        EXPECT_EQ(plotted.size(), 3u);
        const std::size_t retry = seenAt(L"Plot_BaseFun1_Standby"), numbered = seenAt(L"KX_RodozAzad_2");
        ASSERT_NE(retry, std::wstring::npos);
        ASSERT_NE(numbered, std::wstring::npos);
        EXPECT_LT(retry, numbered);
        EXPECT_NE(seenAt(L"文件未能输出 ：" + refused), std::wstring::npos) << cad::commandLineText();
        EXPECT_TRUE(Plot_RetryRows.empty());
        EXPECT_FALSE(dlg->isWindowVisible());
        // A merge would lack the page: the merge's failure message, no target.
        EXPECT_FALSE(os::exists(Plot_MergeTarget));
        const bool failureShown = std::any_of(answers->boxes.begin(), answers->boxes.end(),
                                              [](const auto& b) { return b.caption == L"文件合并报错"; });
        EXPECT_EQ(failureShown, merging);
        EXPECT_EQ(opened(L"D:\\Prj\\PDF"), !merging);
    }
}

TEST_F(BatchRun, CommandsTypedWithoutAnOpenDialogsListDoNothing) {
    frame(0, 0, 42000, 29700);
    fill();
    plotsRecorded();
    // a closed dialog: its rows are not plotted again
    dlg->showWindow(ui::SW_HIDE);
    typeCommand(L"Plot_Temp1");
    Plot_RetryFolder = L"D:\\Prj\\PDF";
    Plot_RetryRows = {0};
    typeCommand(L"Plot_BaseFun1_Standby");
    // no dialog at all, the list pointer left behind
    App_DestroyBatchDialogs();
    dlg = nullptr;
    typeCommand(L"Plot_Temp1");
    typeCommand(L"Plot_BaseFun1_Standby");
    EXPECT_TRUE(plotted.empty());
    EXPECT_EQ(Plot_RetryRows, std::vector<int>{0});
    EXPECT_EQ(seenAt(L"KX_RodozAzad_2"), std::wstring::npos);
    EXPECT_TRUE(os::shellOpens().empty());
}

} // namespace
