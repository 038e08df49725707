// The batch dialog to paper, edited and confirmed, and the paper run its OK
// queues: jobs by copies and collation, the answers given to "-plot", PLT
// files and their names, the abort question, the choosers of copies and
// paper, the filter, deleting rows, the popup menu, OK and Cancel.

#include "plotrun/batch_dialog_fixture.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/file_helpers.h"
#include "core/reactors.h"
#include "paper/paper_memo.h"
#include "rodozazad/batch_run.h"
#include "rodozazad/paper_run.h"
#include "rodozazad/plot_editors.h"
#include "frames/name_dialogs.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/plot_devices.h"
#include "os/file_system.h"
#include "os/shell.h"
#include "ui/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using D = Dlg_ZUzuz3;

// Answers message boxes, choosers, the folder browser and the small modal
// editors as told, and keeps what it was asked.
class PaperUser : public BatchDialogUser {
public:
    // Records each box's text, caption, type and whether the main window owns it, then runs
    // whileBoxShown while the box counts as open, so a test can post messages during the modal. It
    // returns boxAnswer, which defaults to IDYES, so the abort and create-folder questions are
    // answered yes unless a test says otherwise.
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back({box.text, box.caption, box.type, box.owner == ui::mainWindow()});
        if (whileBoxShown) whileBoxShown();
        return boxAnswer;
    }
    // Answers are used front first, one per chooser. With none left it returns nullopt, which the
    // dialog takes as a chooser closed without a choice; the single-row copies case below relies
    // on this to leave a frame's 25 copies untouched.
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        choosers.push_back(request);
        if (chooseAnswers.empty()) return std::nullopt;
        const int answer = chooseAnswers.front();
        chooseAnswers.erase(chooseAnswers.begin());
        return answer;
    }
    // An unset folderAnswer returns nullopt, which OK to PLT treats as a cancelled folder browser.
    std::optional<std::wstring> folder(const ui::FolderRequest& request) override {
        folderTitles.push_back(request.title);
        return folderAnswer;
    }
    // Gives a test the nested modal (filter, sort type) to fill in and close through dialogAction.
    void dialog(ui::DialogAccess& dlg) override {
        if (dialogAction) dialogAction(dlg);
    }
    // IDYES by default: every question is accepted unless a test sets another answer.
    int boxAnswer = ui::IDYES;
    std::vector<int> chooseAnswers;
    std::vector<ui::ChooserRequest> choosers;
    std::optional<std::wstring> folderAnswer;
    std::vector<std::wstring> folderTitles;
    std::function<void()> whileBoxShown;
    std::function<void(ui::DialogAccess&)> dialogAction;
};

// One "-plot" the run sent: its answers and the layout it plotted.
struct Job {
    // The answers in the order the run typed them; the list stops at the first prompt that does
    // not end normally.
    std::vector<std::wstring> answers;
    double windowLeft = 0;
    std::wstring device, media;
};

class PaperRun : public BatchDialogFixture {
protected:
    void SetUp() override {
        BatchDialogFixture::SetUp();
        // A failed base setup leaves no dialog to work with, so the rest is skipped.
        if (HasFatalFailure()) return;
        paperUser = std::make_shared<PaperUser>();
        ui::setUser(paperUser);
        // The run's command only: the dialog's numbered command queued after
        // the run stays an unknown command here.
        ASSERT_EQ(cad::commandStack().addCommand(App_CommandGroup, L"Plot_Temp3", L"Plot_Temp3",
                                                 App_CommandFlags, &Plot_CmdPlotTemp3),
                  cad::Status::ok);
        // Each "-plot" reads every answer the run queued, then takes the layout's window left,
        // device and media at that moment, since the run changes the layout between jobs.
        cad::registerHostCommand(L"-plot", [this] {
            Job job;
            std::wstring answer;
            while (cad::editor().getString(true, L"", answer) == cad::PromptStatus::normal)
                job.answers.push_back(answer);
            const auto settings = layout();
            job.windowLeft = settings->plotWindowMin.x;
            job.device = settings->plotConfigurationName;
            job.media = settings->canonicalMediaName;
            // A plot to a file writes it unless the path is refused.
            if (job.answers.size() > 3 && job.answers[job.answers.size() - 4] == L"Y") {
                const std::wstring path = job.answers[job.answers.size() - 3];
                // The path named by refused is never written, which lets tests see how the run
                // reports a file that did not appear.
                if (path != refused) os::writeFile(path, "IN;");
            }
            jobs.push_back(job);
            // Presses Abort during the first job only, so the run's check between jobs finds it
            // before the second one.
            if (abortDuringFirst && jobs.size() == 1) ui::DialogAccess(*dlg3).click(D::IDC_ABORT);
        });
        // Turned on so a PLT run that wrote files opens their folder; the tests check both that it
        // does and that it does not.
        ZUzuz_Config.OpenFolderAfterPlot = 1;
        os::clearShellOpens();
        cad::clearCommandLineText();
    }
    void TearDown() override {
        // Clears the globals that point at this test's dialog frames and document before the
        // fixture frees them.
        cad::commandStack().removeGroup(App_CommandGroup);
        App_PlotList1 = nullptr;
        App_BatchDocument = nullptr;
        BatchDialogFixture::TearDown();
    }

    // Three landscape frames of model space on the printer, with copies.
    void openWithCopies(const std::vector<int>& copies, int target = 0, int collate = 0) {
        open3();
        App_PlotList1 = &dlg3->Frames;
        // Frame i starts at x = 1000 * i, so jobRows can tell a job's row from its window: row 2's
        // window starts at 2000.
        for (std::size_t i = 0; i < copies.size(); ++i) frame(dlg3->Frames, 1000.0 * double(i), 0, 420, 297);
        dlg3->Setting.PlotDevice = cad::kSandboxPrinter;
        dlg3->Setting.PlotToFile = target;
        dlg3->Setting.Collate = collate;
        fill3();
        // The copies are written onto the kept frames directly, and RefreshPaperColumn(false)
        // redraws the list from them.
        for (std::size_t i = 0; i < copies.size(); ++i) dlg3->Frames.KeptFrames[i]->Copies = copies[i];
        dlg3->RefreshPaperColumn(false);
    }
    // OK pressed, then the host runs what it queued.
    void ok() {
        // OK only queues the run; runQueuedInput makes the host carry it out so the "-plot" jobs
        // are recorded.
        ui::DialogAccess(*dlg3).click(ui::IDOK);
        cad::runQueuedInput();
    }
    // The row (from 0) of every job, by the left side of its window.
    std::vector<int> jobRows() const {
        std::vector<int> rows;
        // Rounds to the nearest row: a window left of 2000 gives 2000 / 1000 + 0.5 = 2.5,
        // truncated to 2.
        for (const Job& j : jobs) rows.push_back(int(j.windowLeft / 1000.0 + 0.5));
        return rows;
    }
    static bool sawOnCommandLine(const std::wstring& text) {
        return cad::commandLineText().find(text) != std::wstring::npos;
    }
    std::wstring pltFolder() const { return L"C:\\Out\\PLT"; }

    std::shared_ptr<PaperUser> paperUser;
    std::vector<Job> jobs;
    std::wstring refused;
    bool abortDuringFirst = false;
};

// Plot_PaperJobs in cases: uncollated {2, 1, 2} repeats each row as often as its copies, giving 0,
// 0, 1, 2, 2. Collated, it makes passes: all rows with one copy or more (0, 1, 2), then those with
// two or more (0, 2). Rows with 0 or -1 copies give no job. To a file, each row gives one job
// whatever its copies, even row 1's 0.
TEST(PaperJobs, CopiesCollationAndFilesMakeTheJobList) {
    Plot_Drawing1 a, b, c;
    std::vector<Plot_Drawing1*> rows = {&a, &b, &c};
    const struct {
        std::vector<int> copies;
        bool collate, toFile;
        std::vector<int> jobs;
    } cases[] = {
        {{2, 1, 2}, false, false, {0, 0, 1, 2, 2}}, {{2, 1, 2}, true, false, {0, 1, 2, 0, 2}},
        {{0, 2, -1}, false, false, {1, 1}},         {{0, 2, -1}, true, false, {1, 1}},
        {{2, 0, 3}, true, true, {0, 1, 2}},         {{2, 0, 3}, false, true, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < 3; ++i) rows[i]->Copies = c.copies[i];
        // collate and toFile are streamed so a failure names its case.
        EXPECT_EQ(Plot_PaperJobs(rows, c.collate, c.toFile), c.jobs) << c.collate << c.toFile;
    }
}

// Each answer list is the five head answers, the orientation at index 5, nine fixed answers, then
// the output answers. With the first argument true, two more "N" answers come before them. The
// 19-answer list (false) is the one the model-space run below sends.
TEST(PaperJobs, AnswerListsOfModelAndLayoutToPrinterAndFile) {
    using V = std::vector<std::wstring>;
    const V head = {L"y", L"", L"", L"", L""};
    const V middle = {L"N", L"W", L"", L"", L"F", L"C", L"Y", L"", L""};
    auto list = [&](const std::wstring& o, const V& tail) {
        V v = head;
        v.push_back(o);
        v.insert(v.end(), middle.begin(), middle.end());
        v.insert(v.end(), tail.begin(), tail.end());
        return v;
    };
    EXPECT_EQ(Plot_PaperScriptAnswers(false, L"L", L""), list(L"L", {L"A", L"N", L"N", L"Y"}));
    EXPECT_EQ(Plot_PaperScriptAnswers(false, L"P", L"C:\\o\\a.plt"),
              list(L"P", {L"A", L"Y", L"C:\\o\\a.plt", L"N", L"Y"}));
    EXPECT_EQ(Plot_PaperScriptAnswers(true, L"L", L""), list(L"L", {L"N", L"N", L"N", L"N", L"N", L"Y"}));
    EXPECT_EQ(Plot_PaperScriptAnswers(true, L"P", L"C:\\o\\a.plt"),
              list(L"P", {L"N", L"N", L"N", L"Y", L"C:\\o\\a.plt", L"N", L"Y"}));
}

// Row 1 is made portrait, so answers[5] must be "P" for row 1's jobs only. answers[16] is the
// second answer of the printer tail A, N, N, Y, which is "N"; in a file list it would be "Y".
TEST_F(PaperRun, OkPrintsTheJobsInCollateOrderAndQueuesTheCommandAgain) {
    for (int collate : {0, 1}) {
        SCOPED_TRACE(collate);
        jobs.clear();
        cad::clearCommandLineText();
        openWithCopies({2, 1, 2}, 0, collate);
        dlg3->Frames.KeptFrames[1]->Portrait = true; // the answer follows the frame's shape
        ok();
        EXPECT_EQ(jobRows(), collate ? (std::vector<int>{0, 1, 2, 0, 2}) : (std::vector<int>{0, 0, 1, 2, 2}));
        for (const Job& j : jobs) {
            EXPECT_EQ(j.device, cad::kSandboxPrinter);
            EXPECT_EQ(j.media, L"A4");
            ASSERT_EQ(j.answers.size(), 19u);
            EXPECT_EQ(j.answers[5], int(j.windowLeft / 1000.0 + 0.5) == 1 ? L"P" : L"L");
            EXPECT_EQ(j.answers[16], L"N"); // printed, not written to a file
        }
        // After the run the dialog is hidden and its numbered command is queued again. A printer
        // run opens no folder. The two signs show the state the run leaves behind.
        EXPECT_FALSE(dlg3->isWindowVisible());
        EXPECT_TRUE(sawOnCommandLine(L"KX_RodozAzad_5"));
        EXPECT_TRUE(os::shellOpens().empty());
        EXPECT_EQ(Sign_DrawSwitch, 1);
        EXPECT_EQ(Sign_PlotMode, 0);
    }
}

// A drawing that asks for more copies than the dialog offers: those frames print the
// default one copy, and no frame queues more than 20 jobs. One copy over the chooser's
// 20 comes first, so that a range check that lets values through fails here at once
// rather than queueing billions of jobs below.
TEST_F(PaperRun, StoredCopiesBeyondTheChooserPrintOneCopy) {
    // 21 copies is one over the chooser's range. It goes through the memo, the frame is reset to
    // 1, and the memo is restored: the stored 21 is not applied, so the frame keeps 1.
    openWithCopies({21});
    dlg3->Memo.WritePaperInfo();
    dlg3->Frames.KeptFrames[0]->Copies = 1;
    dlg3->RestorePaperMemo();
    ASSERT_EQ(dlg3->Frames.KeptFrames[0]->Copies, 1);
    ok();
    ASSERT_EQ(jobRows(), std::vector<int>{0});

    jobs.clear();
    // 100000, 2000000000 and -3 are refused the same way, and only the stored 20 comes back. The
    // jobs are rows 0 and 1 once, row 2 twenty times, and row 3 once.
    openWithCopies({100000, 2000000000, 20, -3});
    dlg3->Memo.WritePaperInfo();
    for (Plot_Drawing1* f : dlg3->Frames.KeptFrames) f->Copies = 1;
    dlg3->RestorePaperMemo();
    ok();
    std::vector<int> expected = {0, 1};
    expected.insert(expected.end(), 20, 2);
    expected.push_back(3);
    EXPECT_EQ(jobRows(), expected);
}

// To PLT, copies {2, 0, 3} give one job per row. The files are numbered by job as title_1, _2 and
// _3. _2 is refused and is the only one reported on the command line. A written file opens the
// folder with "open", and the browser is asked once with its title.
TEST_F(PaperRun, PltFilesAreNamedByJobWhateverTheCopiesAndAMissingOneIsNamed) {
    const std::wstring title = Cad_Helper::GetDrawingTitle();
    ASSERT_EQ(os::createFolders(pltFolder()), os::Status::ok);
    paperUser->folderAnswer = pltFolder();
    openWithCopies({2, 0, 3}, 1);
    refused = pltFolder() + L"\\" + title + L"_2.plt";
    ok();
    EXPECT_EQ(jobRows(), (std::vector<int>{0, 1, 2}));
    for (const wchar_t* n : {L"_1", L"_3"})
        EXPECT_TRUE(os::exists(pltFolder() + L"\\" + title + n + L".plt")) << n;
    EXPECT_TRUE(sawOnCommandLine(L"文件未能输出 ：" + refused));
    EXPECT_FALSE(sawOnCommandLine(L"_1.plt"));
    EXPECT_TRUE(std::any_of(os::shellOpens().begin(), os::shellOpens().end(),
                            [&](const auto& o) { return o.file == pltFolder() && o.verb == L"open"; }));
    EXPECT_EQ(paperUser->folderTitles, std::vector<std::wstring>{L"请选择放置PLT文件的目录："});

    // One row: the drawing's title alone.
    jobs.clear();
    refused.clear();
    // A single row's file takes the drawing title with no number after it.
    openWithCopies({4}, 1);
    ok();
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(os::exists(pltFolder() + L"\\" + title + L".plt"));

    // A run that wrote no file opens no folder.
    jobs.clear();
    os::clearShellOpens();
    // Every file refused: the failure is reported, and with nothing written no folder is opened.
    refused = pltFolder() + L"\\" + title + L".plt";
    openWithCopies({4}, 1);
    ok();
    EXPECT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(sawOnCommandLine(L"文件未能输出 ：" + refused));
    EXPECT_TRUE(os::shellOpens().empty());
}

// The first job presses Abort, and the default IDYES answers the question, so the run stops after
// one job. The main window owns the question. The dialog is hidden, no folder is opened although
// one file was written, and the numbered command is queued again.
TEST_F(PaperRun, AbortBetweenJobsAsksAndStopsWithoutOpeningTheFolder) {
    ASSERT_EQ(os::createFolders(pltFolder()), os::Status::ok);
    paperUser->folderAnswer = pltFolder();
    openWithCopies({1, 1, 1}, 1);
    abortDuringFirst = true;
    ok();
    EXPECT_EQ(jobs.size(), 1u);
    ASSERT_EQ(paperUser->boxes.size(), 1u);
    EXPECT_EQ(paperUser->boxes[0].text, L"是否中断打印 ？");
    EXPECT_EQ(paperUser->boxes[0].caption, L"Korvix");
    EXPECT_TRUE(paperUser->boxes[0].ownedByMainWindow);
    EXPECT_FALSE(dlg3->isWindowVisible());
    EXPECT_TRUE(os::shellOpens().empty());
    EXPECT_TRUE(sawOnCommandLine(L"KX_RodozAzad_5"));
}

// folderAnswer is unset, so the browser is cancelled: OK sets no close flag, queues no run, writes
// no memo and leaves the dialog open.
TEST_F(PaperRun, OkToPltStopsWhenTheFolderIsNotChosen) {
    openWithCopies({1}, 1);
    // Cancelled: nothing queued, nothing saved.
    ui::DialogAccess(*dlg3).click(ui::IDOK);
    EXPECT_FALSE(dlg3->CloseAfterRunFlag);
    EXPECT_FALSE(sawOnCommandLine(L"Plot_Temp3"));
    EXPECT_FALSE(Paper_Memo(&dlg3->Frames).ReadPaperInfo());
    EXPECT_TRUE(dlg3->isWindowVisible());
}

// The first box, "create the folder?", is answered yes. While it is shown, whileBoxShown posts the
// message that deletes the folder, so the check after it finds the folder gone and shows the
// second box.
TEST_F(PaperRun, OkToPltRefusesAChosenFolderThatIsGoneAndQueuesNothing) {
    // The picker makes the folder it was given and accepts it; another
    // program removes it before OK looks at it (a message handled while the
    // picker closes).
    const std::wstring folder = pltFolder() + L"\\New";
    paperUser->folderAnswer = folder;
    openWithCopies({1}, 1);
    constexpr unsigned kRemoveFolder = ui::WM_USER + 900;
    dlg3->onMessage(kRemoveFolder, [folder](ui::WParam, ui::LParam) -> ui::LResult {
        os::deleteFolder(folder, true);
        return 0;
    });
    paperUser->whileBoxShown = [this] {
        if (paperUser->boxes.size() == 1) dlg3->postMessage(kRemoveFolder);
    };
    ui::DialogAccess(*dlg3).click(ui::IDOK);
    ASSERT_EQ(paperUser->boxes.size(), 2u);
    EXPECT_NE(paperUser->boxes[0].text.find(L"Do you want the folder to be created?"), std::wstring::npos);
    EXPECT_EQ(paperUser->boxes[1].text, L"所选文件夹有误 !");
    EXPECT_EQ(paperUser->boxes[1].caption, L"Korvix打印");
    // Masking with 0xF0 keeps only the icon bits of the message box type.
    EXPECT_EQ(paperUser->boxes[1].type & 0xF0u, unsigned(ui::MB_ICONQUESTION));
    EXPECT_FALSE(dlg3->CloseAfterRunFlag);
    EXPECT_FALSE(sawOnCommandLine(L"Plot_Temp3"));
    EXPECT_FALSE(Paper_Memo(&dlg3->Frames).ReadPaperInfo());
    // The run never started, so the frames keep their markers. Compare the successful OK above,
    // which clears them.
    EXPECT_FALSE(dlg3->Frames.KeptFrames[0]->MarkerId.isNull());
    EXPECT_TRUE(dlg3->isWindowVisible());
}

// The three style tables are installed so the style combo has entries. OK saves the style index
// and name, the copies memo {3, 1}, and the plot settings, then clears every frame's marker.
TEST_F(PaperRun, OkSavesTheMemoSettingsAndStyleAndCancelSavesTheSettingsOnly) {
    for (const wchar_t* name : {L"蓝白.ctb", L"彩色.ctb", L"黑白.ctb"})
        put(folders_.plotStyles + L"\\" + name, fixture("plotcfg/blackwhite_fresh.ctb"));
    openWithCopies({3, 1});
    ASSERT_TRUE(ui::DialogAccess(*dlg3).select(D::IDC_STYLE, 1));
    ui::DialogAccess(*dlg3).click(ui::IDOK);
    EXPECT_TRUE(dlg3->CloseAfterRunFlag);
    EXPECT_EQ(Plot_StyleIndex, 1);
    EXPECT_EQ(ZUzuz_Config.StyleTableName, L"彩色.ctb"); // without the combo's leading blank
    Paper_Memo memo(&dlg3->Frames);
    ASSERT_TRUE(memo.ReadPaperInfo());
    EXPECT_EQ(memo.Copies, (std::vector<std::int32_t>{3, 1}));
    Dwg_PlotSetting saved;
    saved.LoadFromDrawing();
    EXPECT_EQ(saved.PlotDevice, cad::kSandboxPrinter);
    EXPECT_EQ(Plot_StyleIndex, dlg3->StyleIndex);
    for (const Plot_Drawing1* f : dlg3->Frames.KeptFrames) EXPECT_TRUE(f->MarkerId.isNull());

    openWithCopies({1});
    // Clearing the device and saving it makes it visible below that Cancel saves the settings as
    // the dialog's controls show them. The device comes back, collate reads 0, and the style name
    // chosen on Cancel is not kept.
    dlg3->Setting.PlotDevice.clear();
    dlg3->Setting.SaveToDrawing();
    ui::DialogAccess(*dlg3).check(D::IDC_COLLATE, 0);
    ui::DialogAccess(*dlg3).select(D::IDC_STYLE, 2);
    ui::DialogAccess(*dlg3).click(ui::IDCANCEL);
    EXPECT_EQ(ZUzuz_Config.StyleTableName, L"彩色.ctb");
    saved.LoadFromDrawing();
    EXPECT_EQ(saved.PlotDevice, cad::kSandboxPrinter);
    EXPECT_EQ(saved.Collate, 0);
    EXPECT_FALSE(dlg3->isWindowVisible());
    EXPECT_TRUE(dlg3->CanonicalMediaNames.empty());
}

// With no dialog open and no plot list, typing the run's command plots nothing and does not queue
// the dialog's command again.
TEST_F(PaperRun, TypedWithoutAnOpenDialogThePaperCommandDoesNothing) {
    App_PlotList1 = nullptr;
    App_DlgZUzuz3 = nullptr;
    cad::docManager().sendStringToExecute(doc_, L"Plot_Temp3\n", true, false, false);
    cad::runQueuedInput();
    EXPECT_TRUE(jobs.empty());
    EXPECT_FALSE(sawOnCommandLine(L"KX_RodozAzad_5"));
}

// Row 1's copies (2) are proposed as index 1 of the items "1" to "20". Answer index 4 gives 5
// copies. All three rows were selected, so all three take it.
TEST_F(PaperRun, CopiesChooserSetsTheRowsAndTheHeaderDeselectsEveryRow) {
    openWithCopies({1, 2, 3});
    ui::DialogAccess access(*dlg3);
    // Three rows selected: a click on a selected row's copies acts on all.
    for (int r = 0; r < 3; ++r) dlg3->m_List.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    paperUser->chooseAnswers = {4};
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 1, D::ColCopies));
    ASSERT_EQ(paperUser->choosers.size(), 1u);
    EXPECT_EQ(paperUser->choosers[0].title, L"统一设置打印份数");
    EXPECT_EQ(paperUser->choosers[0].items.size(), 20u);
    EXPECT_EQ(paperUser->choosers[0].items.front(), L"1");
    EXPECT_EQ(paperUser->choosers[0].proposed, 1);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(dlg3->Frames.KeptFrames[std::size_t(r)]->Copies, 5);
        EXPECT_EQ(dlg3->m_List.getItemText(r, D::ColCopies), L"5");
    }
    // One row of three: its own title; copies from the drawing outside 1 ... 20 propose nothing.
    dlg3->m_List.setItemState(-1, 0, ui::LVIS_SELECTED);
    dlg3->Frames.KeptFrames[2]->Copies = 25;
    dlg3->OnCellClick(2, D::ColCopies);
    EXPECT_EQ(paperUser->choosers.back().title, L"打 印 份 数");
    EXPECT_EQ(paperUser->choosers.back().proposed, -1);
    EXPECT_EQ(dlg3->Frames.KeptFrames[2]->Copies, 25); // closed without a choice

    // The header: all rows, row 0's copies proposed, then nothing selected.
    paperUser->chooseAnswers = {1};
    // The header proposes row 0's copies: 5 - 1 = 4. Answer 1 gives 2 copies to every row, and the
    // header then deselects all rows.
    access.clickHeader(D::IDC_LIST, D::ColCopies);
    EXPECT_EQ(paperUser->choosers.back().proposed, 4);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(dlg3->Frames.KeptFrames[std::size_t(r)]->Copies, 2);
    EXPECT_EQ(dlg3->m_List.getSelectedCount(), 0);
    // PLT files: no chooser, the rows deselected all the same.
    const std::size_t asked = paperUser->choosers.size();
    // In PLT mode the copies header asks nothing but still clears the selection.
    access.check(D::IDC_TO_PLT, 1);
    dlg3->m_List.setItemState(0, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    access.clickHeader(D::IDC_LIST, D::ColCopies);
    EXPECT_EQ(paperUser->choosers.size(), asked);
    EXPECT_EQ(dlg3->m_List.getSelectedCount(), 0);
}

TEST_F(PaperRun, PaperChooserColumnsAndTheMediumRememberedPerDevice) {
    // One column up to 11 media, two from 12 to 23, three from 24. The chooser's width stays
    // between 120 and 300 per column.
    EXPECT_EQ(D::PaperChooserColumns(11), 1);
    EXPECT_EQ(D::PaperChooserColumns(12), 2);
    EXPECT_EQ(D::PaperChooserColumns(23), 2);
    EXPECT_EQ(D::PaperChooserColumns(24), 3);
    installPlotter(L"Plotter A0.pc3");
    openWithCopies({1, 1});
    ASSERT_GE(dlg3->LocalMediaNames.size(), 2u);
    const int width = dlg3->PaperChooserWidth();
    const int columns = D::PaperChooserColumns(dlg3->LocalMediaNames.size());
    EXPECT_GE(width, 120 * columns);
    EXPECT_LE(width, 300 * columns);

    // The paper header lists the local media names and proposes index 0. Answer 1 stores canonical
    // name [1] on the frames and shows local name [1] in the list.
    paperUser->chooseAnswers = {1};
    ui::DialogAccess(*dlg3).clickHeader(D::IDC_LIST, D::ColPaper);
    ASSERT_FALSE(paperUser->choosers.empty());
    EXPECT_EQ(paperUser->choosers.back().title, L"统一设置纸张");
    EXPECT_EQ(paperUser->choosers.back().items, dlg3->LocalMediaNames);
    EXPECT_EQ(paperUser->choosers.back().proposed, 0);
    const std::wstring chosen = dlg3->CanonicalMediaNames[1];
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(dlg3->Frames.KeptFrames[std::size_t(r)]->PaperName, chosen);
        EXPECT_EQ(dlg3->m_List.getItemText(r, D::ColPaper), dlg3->LocalMediaNames[1]);
    }
    // Another device and back: the chosen medium comes back for every row.
    auto* combo = dlg3->dlgItem<ui::ComboBox>(D::IDC_DEVICE);
    const int printer = combo->findStringExact(-1, cad::kSandboxPrinter);
    const int plotter = combo->findStringExact(-1, L"Plotter A0.pc3");
    // Switching to the plotter changes the rows' paper. Switching back restores the medium last
    // chosen for the printer on every row.
    ui::DialogAccess(*dlg3).select(D::IDC_DEVICE, plotter);
    EXPECT_NE(dlg3->Frames.KeptFrames[0]->PaperName, chosen);
    ui::DialogAccess(*dlg3).select(D::IDC_DEVICE, printer);
    for (const Plot_Drawing1* f : dlg3->Frames.KeptFrames) EXPECT_EQ(f->PaperName, chosen);
}

TEST_F(PaperRun, FilterRebuildsTheRowsInPlotOrderWhenTheCountStays) {
    open3();
    App_PlotList1 = &dlg3->Frames;
    // Kept by the search from right to left; plot order is left to right.
    for (double x : {2000.0, 1000.0, 0.0}) frame(dlg3->Frames, x, 0, 420 + x / 1000.0, 297);
    dlg3->Setting.PlotDevice = cad::kSandboxPrinter;
    dlg3->Setting.SortType = 1;
    fill3();
    auto leftOfRow = [&](int row) { return dlg3->Frames.KeptFrames[std::size_t(row)]->MinPoint.x; };
    ASSERT_LT(leftOfRow(0), leftOfRow(2));
    const std::wstring firstSize = dlg3->m_List.getItemText(0, D::ColSize);
    // A percentage that keeps all three: the rows still follow the kept frames.
    paperUser->dialogAction = [](ui::DialogAccess& d) {
        d.setText(Dlg_Filter::IDC_PERCENT, L"1");
        d.click(ui::IDOK);
    };
    dlg3->OnFilter();
    EXPECT_EQ(dlg3->Setting.SizeFilterPercent, 1.0);
    ASSERT_EQ(dlg3->m_List.getItemCount(), 3);
    for (int r = 0; r < 3; ++r) EXPECT_EQ(markerNumber(dlg3->Frames.KeptFrames[std::size_t(r)]), r + 1);
    EXPECT_LT(leftOfRow(0), leftOfRow(2));
    EXPECT_EQ(dlg3->m_List.getItemText(0, D::ColSize), firstSize);
}

TEST_F(PaperRun, AnotherSortTypeReordersTheFramesAndRewritesTheRows) {
    open3();
    App_PlotList1 = &dlg3->Frames;
    // Widths 420, 430 and 440 (x / 100) and copies 1, 2 and 3 make every row's text different, so
    // a reordering shows in each column.
    for (double x : {0.0, 1000.0, 2000.0}) frame(dlg3->Frames, x, 0, 420 + x / 100.0, 297);
    dlg3->Setting.PlotDevice = cad::kSandboxPrinter;
    dlg3->Setting.SortType = 1; // rows from the top, left to right
    fill3();
    for (int r = 0; r < 3; ++r) dlg3->Frames.KeptFrames[std::size_t(r)]->Copies = r + 1;
    dlg3->RefreshPaperColumn(false);
    const std::vector<Plot_Drawing1*> before = dlg3->Frames.KeptFrames;

    // The same type again changes nothing; right to left reverses the rows.
    for (int order : {1, 2}) {
        int offered = -1;
        paperUser->dialogAction = [&](ui::DialogAccess& d) {
            auto& sort = dynamic_cast<Dlg_SortType&>(d.dialog());
            offered = sort.PlotOrder;
            sort.Picker.Order = order;
            d.click(ui::IDOK);
        };
        ASSERT_TRUE(ui::DialogAccess(*dlg3).click(D::IDC_SORT));
        EXPECT_EQ(offered, 1);
    }
    EXPECT_EQ(dlg3->Setting.SortType, 2);
    const std::vector<Plot_Drawing1*> after(before.rbegin(), before.rend());
    ASSERT_EQ(dlg3->Frames.KeptFrames, after);
    for (int r = 0; r < 3; ++r) {
        const Plot_Drawing1& f = *after[std::size_t(r)];
        EXPECT_EQ(dlg3->m_List.getItemText(r, D::ColCopies), std::to_wstring(f.Copies)) << r;
        EXPECT_EQ(dlg3->m_List.getItemText(r, D::ColSize), Dlg_ZUzuz1::SizeText(f.Width, f.Height)) << r;
        EXPECT_EQ(dlg3->m_List.getItemText(r, D::ColPaper), dlg3->LocalMediaName(f.PaperName)) << r;
        EXPECT_EQ(markerNumber(&f), r + 1) << r;
    }
    EXPECT_EQ(dlg3->m_List.getItemText(0, D::ColCopies), L"3");
}

TEST_F(PaperRun, DeletingRowsRenumbersAndAnErasedMarkerTakesItsRow) {
    openWithCopies({1, 2, 3});
    // Deleting row 0 leaves two rows. The old row 1 becomes number "   1", padded to four
    // characters, and its marker is renumbered to match.
    dlg3->OnCellClick(0, D::ColDelete);
    ASSERT_EQ(dlg3->RowCount(), 2);
    EXPECT_EQ(dlg3->m_List.getItemText(0, D::ColCopies), L"2");
    EXPECT_EQ(dlg3->m_List.getItemText(0, D::ColNumber), L"   1");
    EXPECT_EQ(markerNumber(dlg3->Frames.KeptFrames[0]), 1);

    // With the reactor attached and the batch document set to this one, erasing row 1's marker in
    // the drawing removes that row from the list.
    MyDbReactor reactor;
    db_->addReactor(&reactor);
    App_BatchDocument = doc_;
    cad::ObjectId marker = dlg3->Frames.KeptFrames[1]->MarkerId;
    Cad_Helper::EraseEntity(marker);
    db_->removeReactor(&reactor);
    ASSERT_EQ(dlg3->RowCount(), 1);
    EXPECT_EQ(dlg3->m_List.getItemText(0, D::ColCopies), L"2");
    // The last row gone: OK is disabled.
    dlg3->DeleteRows(0, 1, {});
    EXPECT_EQ(dlg3->m_List.getItemCount(), 0);
    EXPECT_FALSE(dlg3->getDlgItem(ui::IDOK)->isWindowEnabled());
}

TEST_F(PaperRun, ListMenuOffersThePaperStatistics) {
    openWithCopies({3, 2});
    paperUser->chooseAnswers = {};
    // A right click in the list opens its menu through the chooser. The menu has one item, the
    // paper statistics command.
    ui::DialogAccess(*dlg3).rightClickCell(D::IDC_LIST, 0, 0);
    ASSERT_FALSE(paperUser->choosers.empty());
    const ui::ChooserRequest& menu = paperUser->choosers.back();
    EXPECT_TRUE(menu.menu);
    EXPECT_EQ(menu.resourceId, D::IDR_LIST_MENU);
    EXPECT_EQ(menu.items, std::vector<std::wstring>{L"统计纸张数"});
    EXPECT_EQ(menu.commandIds, std::vector<int>{D::IDM_PAPER_STATISTICS});
}

} // namespace
