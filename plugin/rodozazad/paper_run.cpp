/*
 * Plots the paper dialog's kept frames, to the device or to PLT files, by passing scripted answers
 * to the host's -plot command. Plot_ToPaperRun turns the rows into jobs with Plot_PaperJobs. For
 * each job, plotJob applies the row's device, medium and window, and Plot_ToPaperOne runs the
 * answers built by Plot_PaperScriptAnswers. openDialog3 is checked at the start and again before
 * every job, because the dialog can close while its messages run. runFilesWritten is set by the
 * run and read afterwards by Plot_CmdPlotTemp3.
 */
#include "rodozazad/paper_run.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/scope_guards.h"
#include "frames/frame_records.h"
#include "paper/layout_plot_settings.h"
#include "rodozazad/batch_dialog3.h"
#include "rodozazad/batch_run.h"
#include "rodozazad/plot_output.h"
#include "sign/sign_switches.h"

#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/sysvars.h"
#include "os/file_system.h"
#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/wnd.h"

#include <algorithm>

namespace {

// The plot files the last run wrote; its folder is opened only when there is one.
int runFilesWritten = 0;

// The paper dialog whose list a run plots: the open one, while the settings
// and the list in use are its own and it is shown.
Dlg_ZUzuz3* openDialog3() {
    // A dialog counts only while the global settings and list pointers still point into it;
    // otherwise it is not the run's source.
    auto* dlg = dynamic_cast<Dlg_ZUzuz3*>(App_DlgZUzuz3);
    if (!dlg || App_CurPlotSetting != &dlg->Setting || App_PlotList1 != &dlg->Frames ||
        !dlg->isWindowVisible())
        return nullptr;
    return dlg;
}

cad::ObjectId currentSpace() {
    cad::ObjectId id;
    if (cad::BlockTableRecord* space = Cad_Helper::OpenCurrentSpace(cad::workingDatabase(), false)) {
        id = space->objectId();
        space->close();
    }
    return id;
}

cad::PromptStatus runScript(bool paperSpace, const std::wstring& orientation, const std::wstring& path) {
    std::vector<cad::CommandArg> args = {cad::CommandArg::str(L"-plot")};
    for (const std::wstring& a : Plot_PaperScriptAnswers(paperSpace, orientation, path))
        args.push_back(cad::CommandArg::str(a));
    return cad::command(args);
}

// The PLT file of job j (from 0) of jobs; empty when printing.
std::wstring pltPath(const Dwg_PlotSetting& settings, const std::wstring& title, int j, int jobs) {
    if (settings.PlotToFile != 1) return L"";
    // A single job uses the drawing title alone. Otherwise a 1-based suffix is added, e.g. three
    // jobs give title_1.plt to title_3.plt.
    if (jobs == 1) return settings.PlotFileFolder + L"\\" + title + L".plt";
    return settings.PlotFileFolder + L"\\" + title + L"_" + std::to_wstring(j + 1) + L".plt";
}

// Prepares the current layout for the row's job and plots it.
void plotJob(const Plot_Drawing1& row, const Dwg_PlotSetting& settings, const std::wstring& path) {
    // With a null SpaceId the current layout stays active.
    if (!row.SpaceId.isNull()) Cad_Helper::ActivateLayoutOf(row.SpaceId);
    const bool paperSpace = Cad_Helper::IsPaperSpace();
    Layout_DocumentLock lock;
    {
        Layout_PlotSettings layout;
        layout.SetDevice(settings.PlotDevice);
        // The row's paper is a medium of this device already: set as it stands.
        layout.SetCanonicalMediaName(row.PaperName);
        layout.SetStyleSheet(Plot_StyleIndex);
        layout.SetWindow(row.MinPoint, row.MaxPoint, 0.0);
        // An old file at the path is deleted, so the existence check after the run reflects only
        // this plot.
        if (!path.empty()) File_DeleteFile(path);
    }
    Plot_ToPaperOne(paperSpace, path, settings.PrintSignatures, row.Portrait);
}

} // namespace

std::vector<int> Plot_PaperJobs(const std::vector<Plot_Drawing1*>& rows, bool collate, bool toFile) {
    std::vector<int> jobs;
    const int n = int(rows.size());
    // Uncollated, each row repeats for its copies in a row, e.g. copies 2 and 1 give [0,0,1]; to
    // file, every row gets one job. Negative copies count as 0.
    if (!collate || toFile) {
        for (int i = 0; i < n; ++i) {
            const int times = toFile ? 1 : std::max(0, int(rows[std::size_t(i)]->Copies));
            jobs.insert(jobs.end(), std::size_t(times), i);
        }
        return jobs;
    }
    // CopiesLeft is scratch state on the rows, overwritten on each call. Collated, copies 2 and 1
    // give the rounds [0,1] then [0].
    for (Plot_Drawing1* row : rows) row->CopiesLeft = row->Copies;
    for (bool added = true; added;) {
        added = false;
        for (int i = 0; i < n; ++i) {
            Plot_Drawing1& row = *rows[std::size_t(i)];
            if (row.CopiesLeft <= 0) continue;
            jobs.push_back(i);
            --row.CopiesLeft;
            added = true;
        }
    }
    return jobs;
}

std::vector<std::wstring> Plot_PaperScriptAnswers(bool paperSpace, const std::wstring& orientation,
                                                  const std::wstring& path) {
    // The answers are positional, each replying to the next prompt, so adding or removing one
    // shifts every answer after it.
    std::vector<std::wstring> answers = {L"y", L"", L"",  L"",  L"",  orientation, L"N", L"W",
                                         L"",  L"", L"F", L"C", L"Y", L"",         L""};
    if (paperSpace)
        answers.insert(answers.end(), {L"N", L"N", L"N"}); // scale lineweights, paper space first, hide
    else
        answers.push_back(L"A"); // shade plot as displayed
    // With no path the file question is answered "N"; with a path it is answered "Y" followed by
    // the path.
    if (path.empty())
        answers.push_back(L"N");
    else
        answers.insert(answers.end(), {L"Y", path});
    answers.insert(answers.end(), {L"N", L"Y"});
    return answers;
}

cad::PromptStatus Plot_ScriptModelToDevice(const std::wstring& orientation, const std::wstring& path) {
    return runScript(false, orientation, path);
}

cad::PromptStatus Plot_ScriptLayoutToDevice(const std::wstring& orientation, const std::wstring& path) {
    return runScript(true, orientation, path);
}

void Plot_ToPaperOne(bool paperSpace, const std::wstring& path, int printSignatures, bool portrait) {
    // The switches object lives for the whole plot call below.
    Sign_PlotSwitches switches(printSignatures);
    const std::wstring orientation = portrait ? L"P" : L"L";
    if (paperSpace)
        Plot_ScriptLayoutToDevice(orientation, path);
    else
        Plot_ScriptModelToDevice(orientation, path);
}

bool Plot_ToPaperRun(int count) {
    runFilesWritten = 0;
    Dlg_ZUzuz3* dlg = openDialog3();
    if (!dlg) return false;
    const Dwg_PlotSetting& settings = *App_CurPlotSetting;
    if (settings.PlotToFile == 1)
        os::createFolder(settings.PlotFileFolder); // one level; an existing one stays
    cad::setVar(L"FILEDIA", 0);
    Cad_RestoreFileDia fileDia;
    // The starting space is remembered so that both the abort path and the normal end can
    // reactivate it.
    const cad::ObjectId start = currentSpace();

    const std::vector<Plot_Drawing1*>& kept = dlg->Frames.KeptFrames;
    // count is clamped to the list's size, so an oversized count cannot read past the kept frames.
    const std::vector<Plot_Drawing1*> rows(kept.begin(),
                                           kept.begin() + std::clamp(count, 0, int(kept.size())));
    const std::vector<int> jobs = Plot_PaperJobs(rows, settings.Collate != 0, settings.PlotToFile != 0);
    const int total = int(jobs.size());
    dlg->BeginProgress(0, total);
    const std::wstring title = Cad_Helper::GetDrawingTitle();

    std::vector<std::wstring> written;
    for (int j = 0; j < total; ++j) {
        // Abort is checked before each job. Answering no clears the request and continues with the
        // job.
        if (dlg->AbortRequested) {
            dlg->AbortRequested = false;
            if (ui::messageBox(ui::mainWindow(), L"是否中断打印 ？", L"Korvix",
                               ui::MB_YESNO | ui::MB_ICONINFORMATION) == ui::IDYES) {
                dlg->EndProgress();
                dlg->CloseAfterRun();
                Cad_Helper::ActivateLayoutOf(start);
                return false;
            }
        }
        dlg->StepProgress();
        // The dialog, and with it the rows, may have gone while its messages ran.
        if (openDialog3() != dlg || jobs[std::size_t(j)] >= int(dlg->Frames.KeptFrames.size())) return false;
        const std::wstring path = pltPath(settings, title, j, total);
        plotJob(*dlg->Frames.KeptFrames[std::size_t(jobs[std::size_t(j)])], settings, path);
        if (!path.empty()) written.push_back(path);
    }
    dlg->EndProgress();
    dlg->CloseAfterRun();
    Cad_Helper::ActivateLayoutOf(start);
    // A file the host did not write is named rather than passed over.
    for (const std::wstring& path : written)
        if (os::pathKind(path) != os::PathKind::file)
            cad::printMessage(L"\n文件未能输出 ：" + path);
        else
            ++runFilesWritten;
    return true;
}

void Plot_CmdPlotTemp3() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    // Typed with no paper dialog open: there is no list to plot.
    Dlg_ZUzuz3* dlg = openDialog3();
    if (!dlg) return;
    // These are copied before the run because App_CurPlotSetting points into the dialog, and the
    // run closes that dialog.
    const bool toFile = App_CurPlotSetting->PlotToFile == 1;
    const std::wstring folder = App_CurPlotSetting->PlotFileFolder;
    const bool done = Plot_ToPaperRun(dlg->RowCount());
    if (done && toFile) Plot_OpenOutputFolder(folder, runFilesWritten > 0);
    // A command string is queued to the current document, to be run after this command returns.
    if (cad::Document* doc = cad::docManager().curDocument())
        cad::docManager().sendStringToExecute(doc, L"KX_RodozAzad_5\n\x03\x03", true, false, false);
}
