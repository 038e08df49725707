#include "rodozazad/batch_run.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/file_name_clean.h"
#include "core/scope_guards.h"
#include "core/txt_helpers.h"
#include "frames/tk_library.h"
#include "paper/layout_plot_settings.h"
#include "paper/plotcfg_pc3.h"
#include "rodozazad/batch_dialog1.h"
#include "rodozazad/batch_dialog2.h"
#include "rodozazad/plot_merge.h"
#include "rodozazad/plot_output.h"
#include "rodozazad/split_frames.h"
#include "rodozazad/stamp_pictures.h"

#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/sysvars.h"
#include "os/file_system.h"
#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/wnd.h"

#include <algorithm>

int Plot_StyleIndex = 0;
std::wstring Plot_RetryFolder;
cad::ObjectId Plot_RetrySpace;
std::vector<int> Plot_RetryRows;

namespace {

constexpr int kFormatPdf = 0;
const wchar_t* const kCancels = L"\x03\x03";

// The files the last run wrote; its folder is opened only when there is one.
int runFilesWritten = 0;

// The extension of a file of the output format; none for drawing files.
std::wstring extensionOf(int format) {
    static const wchar_t* const kExtensions[] = {L".pdf", L".dwf", L".jpg", L".png", L".plt", L".eps"};
    return format >= 0 && format < 6 ? kExtensions[format] : L"";
}

// Queued for the current document, activated, without echo.
void queue(const std::wstring& text) {
    if (cad::Document* doc = cad::docManager().curDocument())
        cad::docManager().sendStringToExecute(doc, text, true, false, false);
}

// The block table record of the working drawing's current space.
cad::ObjectId currentSpace() {
    cad::ObjectId id;
    if (cad::BlockTableRecord* space = Cad_Helper::OpenCurrentSpace(cad::workingDatabase(), false)) {
        id = space->objectId();
        space->close();
    }
    return id;
}

// Plots one row into the folder under the file name given; true when its
// file was written. A file of that name that cannot be deleted first would
// pass for the plot's result, so such a row counts as not written.
bool plotRow(Plot_RunSource& source, int index, const std::wstring& folder, const std::wstring& fileName,
             std::wstring& path) {
    const Plot_RunRow row = source.Row(index);
    const Dwg_PlotSetting& settings = *App_CurPlotSetting;
    if (!row.SpaceId.isNull()) Cad_Helper::ActivateLayoutOf(row.SpaceId);
    const bool paperSpace = Cad_Helper::IsPaperSpace();
    Layout_DocumentLock lock;
    path = folder + L"\\" + fileName + extensionOf(settings.OutputFormat);
    bool cleared = false;
    {
        Layout_PlotSettings layout;
        layout.SetDevice(PlotCfg_Pc3FileName(settings.OutputFormat));
        layout.SetMedia(row.PaperName, row.Portrait);
        layout.SetStyleSheet(Plot_StyleIndex);
        layout.SetWindow(row.MinPoint, row.MaxPoint, row.Scale);
        layout.ResetRotation();
        cleared = File_DeleteFile(path);
    }
    source.BeforePlot(index);
    const bool done = Plot_PlotFile(paperSpace, path, settings.PrintSignatures, row.Portrait);
    return done && cleared;
}

// The file name of a row: its number in a merging run, else its own name.
std::wstring fileNameOf(Plot_RunSource& source, int index, bool merging) {
    return merging ? std::to_wstring(index + 1) : source.Row(index).FileName;
}

bool askStop() {
    return ui::messageBox(ui::mainWindow(), L"是否中断打印 ？", L"Korvix",
                          ui::MB_YESNO | ui::MB_ICONINFORMATION) == ui::IDYES;
}

// The progress, end and abort request of a batch dialog, reached while its
// list is the open one.
template <class Dialog> class DialogRunSource : public Plot_RunSource {
public:
    bool ListOpen() const override { return dialog() != nullptr; }
    void BeginProgress(int count) override {
        if (Dialog* dlg = dialog()) dlg->BeginProgress(0, count);
    }
    void StepProgress() override {
        if (Dialog* dlg = dialog()) dlg->StepProgress();
    }
    void EndProgress() override {
        if (Dialog* dlg = dialog()) dlg->EndProgress();
    }
    void CloseAfterRun() override {
        if (Dialog* dlg = dialog()) dlg->CloseAfterRun();
    }
    bool TakeAbortRequest() override {
        Dialog* dlg = dialog();
        if (!dlg || !dlg->AbortRequested) return false;
        dlg->AbortRequested = false;
        return true;
    }

protected:
    // The dialog while it is shown with its list and settings in use; null otherwise.
    virtual Dialog* dialog() const = 0;
};

// The dialog and list of run 1, when a batch dialog to files by geometry is open.
class Run1Source : public DialogRunSource<Dlg_ZUzuz1> {
public:
    int RowCount() const override {
        const Dlg_ZUzuz1* dlg = dialog();
        return dlg ? int(dlg->Frames.KeptFrames.size()) : 0;
    }
    Plot_RunRow Row(int index) const override {
        const Plot_Drawing1& f = *dialog()->Frames.KeptFrames[std::size_t(index)];
        return {f.SpaceId,   f.Portrait,  f.MinPoint,   f.MaxPoint,
                f.PlotScale, f.PaperName, f.OutputName, f.OutputNameGiven};
    }
    void Merge(const std::wstring& folder) override { Plot_MergeList1(folder); }
    std::wstring RetryCommand() const override { return L"Plot_BaseFun1_Standby"; }
    std::wstring NumberedCommand() const override { return L"KX_RodozAzad_2"; }

protected:
    Dlg_ZUzuz1* dialog() const override {
        auto* dlg = dynamic_cast<Dlg_ZUzuz1*>(App_DlgZUzuz1);
        if (!dlg || !App_CurPlotSetting || App_PlotList1 != &dlg->Frames || !dlg->isWindowVisible())
            return nullptr;
        return dlg;
    }
};

// The dialog and frames of run 2, when a batch dialog to files by frame
// definition is open; the source owns the stamp pictures of the run, which
// go with it on every exit.
class Run2Source : public DialogRunSource<Dlg_ZUzuz2> {
public:
    int RowCount() const override {
        const Dlg_ZUzuz2* dlg = dialog();
        return dlg ? int(dlg->Frames.Frames.size()) : 0;
    }
    Plot_RunRow Row(int index) const override {
        const Plot_Drawing2& f = frame(index);
        std::wstring given = f.OutputNameGiven;
        Txt_ReplaceAll(given, L"[++}", ::TK_Library.TitleSeparator);
        return {f.SpaceId,
                f.Portrait,
                f.MinPoint,
                f.MaxPoint,
                f.PlotScale,
                f.PaperName,
                Plot_JoinedFileName(f.OutputName, ::TK_Library.TitleSeparator),
                given};
    }
    void BeginRows(bool retry) override {
        // A merging run whose temporary folder is the picture folder left its
        // numbered files there: its retry must not delete them.
        const bool keepFiles = retry && File_SameName(Plot_RetryFolder, Stamp_PictureFolder());
        Stamp_PrepareRun(m_Stamps, !retry, !keepFiles);
    }
    void BeforePlot(int index) override {
        const Plot_Drawing2& f = frame(index);
        Stamp_PlaceFrame(m_Stamps, f.StampAnchor, f.PlotScale, f.Rotation);
    }
    void Merge(const std::wstring& folder) override { Plot_MergeList2(folder); }
    std::wstring RetryCommand() const override { return L"Plot_BaseFun2_Standby"; }
    std::wstring NumberedCommand() const override { return L"KX_RodozAzad_4"; }

protected:
    Dlg_ZUzuz2* dialog() const override {
        auto* dlg = dynamic_cast<Dlg_ZUzuz2*>(App_DlgZUzuz2);
        if (!dlg || !App_CurPlotSetting || App_PlotList2 != &dlg->Frames || !dlg->isWindowVisible())
            return nullptr;
        return dlg;
    }

private:
    const Plot_Drawing2& frame(int index) const { return *dialog()->Frames.Frames[std::size_t(index)]; }

    Plot_StampImages m_Stamps;
};

} // namespace

bool Plot_RunIsMerging() {
    return App_CurPlotSetting && App_CurPlotSetting->OutputFormat == kFormatPdf && ZUzuz_Config.MergePdf;
}

bool Plot_RunRows(Plot_RunSource& source, std::wstring& folder, int count) {
    runFilesWritten = 0;
    if (!source.ListOpen()) return false;
    Plot_RetryRows.clear();
    count = std::min(count, source.RowCount());
    Dwg_PlotSetting& settings = *App_CurPlotSetting;
    const bool merging = Plot_RunIsMerging();
    folder = merging ? Plot_TempFolder()
                     : Plot_OutputFolder(settings.FolderMode, settings.OutputFormat, settings.CustomFolder);
    os::createFolder(folder); // one level; an existing folder stays
    if (merging) File_DeleteFolderFiles(folder);
    cad::setVar(L"FILEDIA", 0);
    Cad_RestoreFileDia fileDia;
    const cad::ObjectId start = currentSpace();
    source.BeginRows(false);
    source.BeginProgress(count);

    std::vector<int> failed;
    for (int i = 0; i < count; ++i) {
        if (source.TakeAbortRequest() && askStop()) {
            source.EndProgress();
            source.CloseAfterRun();
            Cad_Helper::ActivateLayoutOf(start);
            return false;
        }
        source.StepProgress();
        // The dialog (and with it the rows) may have gone while its messages ran.
        if (!source.ListOpen()) return false;
        std::wstring path;
        // A merging run's files are numbered: the names are bookmarks, no file's.
        if (!merging) {
            const Plot_RunRow row = source.Row(i);
            Plot_NoteCleanedName(row.GivenName, row.FileName);
        }
        if (plotRow(source, i, folder, fileNameOf(source, i, merging), path))
            ++runFilesWritten;
        else
            failed.push_back(i);
    }

    if (!failed.empty()) {
        Plot_RetryFolder = folder;
        Plot_RetrySpace = start;
        Plot_RetryRows = failed;
        queue(kCancels + source.RetryCommand() + L"\n");
        return true;
    }
    source.EndProgress();
    source.CloseAfterRun();
    Cad_Helper::ActivateLayoutOf(start);
    if (merging) source.Merge(folder);
    return true;
}

void Plot_RunRetry(Plot_RunSource& source) {
    if (Plot_RetryRows.empty() || !source.ListOpen()) return;
    cad::setVar(L"FILEDIA", 0);
    Cad_RestoreFileDia fileDia;
    const bool merging = Plot_RunIsMerging();
    const std::vector<int> rows = std::move(Plot_RetryRows);
    Plot_RetryRows.clear();
    source.BeginRows(true);
    source.BeginProgress(int(rows.size()));
    std::vector<std::wstring> missing;
    for (int k : rows) {
        source.StepProgress();
        if (!source.ListOpen()) return;
        if (k < 0 || k >= source.RowCount()) continue;
        std::wstring path;
        if (!plotRow(source, k, Plot_RetryFolder, fileNameOf(source, k, merging), path))
            missing.push_back(path);
    }
    source.EndProgress();
    source.CloseAfterRun();
    Cad_Helper::ActivateLayoutOf(Plot_RetrySpace);
    // Rows still without their file are named, not passed over in silence.
    for (const std::wstring& path : missing) cad::printMessage(L"\n文件未能输出 ：" + path);
    if (merging) source.Merge(Plot_RetryFolder);
}

void Plot_RunCommand(Plot_RunSource& source, bool (*run)(std::wstring& folder, int count)) {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    if (!source.ListOpen()) return; // typed with no batch dialog open: nothing to plot
    std::wstring folder;
    const bool done = run(folder, source.RowCount());
    if (done && !Plot_RunIsMerging()) Plot_OpenOutputFolder(folder, runFilesWritten > 0);
    queue(source.NumberedCommand() + L"\n" + kCancels);
}

namespace {

template <class Source> bool runRows(std::wstring& folder, int count) {
    Source source;
    return Plot_RunRows(source, folder, count);
}

template <class Source> void retryCommand() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    Source source;
    Plot_RunRetry(source);
}

} // namespace

bool Plot_BaseFun1(std::wstring& folder, int count) {
    return runRows<Run1Source>(folder, count);
}

void Plot_CmdPlotTemp1() {
    Run1Source source;
    Plot_RunCommand(source, &Plot_BaseFun1);
}

void Plot_CmdBaseFun1Standby() {
    retryCommand<Run1Source>();
}

bool Plot_BaseFun2(std::wstring& folder, int count) {
    return runRows<Run2Source>(folder, count);
}

void Plot_CmdPlotTemp2() {
    Run2Source source;
    Plot_RunCommand(source, &Plot_BaseFun2);
}

void Plot_CmdBaseFun2Standby() {
    retryCommand<Run2Source>();
}
