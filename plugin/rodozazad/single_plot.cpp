#include "rodozazad/single_plot.h"

#include "core/app_folders.h"
#include "core/app_resources.h"
#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/key_watcher.h"
#include "core/scope_guards.h"
#include "core/txt_helpers.h"
#include "core/ucs_context.h"
#include "frames/frame_records.h"
#include "paper/assign_papers.h"
#include "paper/default_scale.h"
#include "paper/frame_paper.h"
#include "paper/layout_plot_settings.h"
#include "paper/plotter_backup.h"
#include "rodozazad/plot_output.h"
#include "rodozazad/single_plot_dialog.h"
#include "rodozazad/split_frames.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "os/shell.h"
#include "ui/common_dialogs.h"
#include "ui/wnd.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>

std::wstring Plot_SingleRetryFile;
int Plot_SingleRetrySignatures = 1;
bool Plot_SingleRetryPortrait = false;

namespace {

constexpr int kFormatDwf = 1;
constexpr int kFormatPlt = 4;
constexpr int kFormatEps = 5;
constexpr int kFormatDwg = 6;
constexpr int kPaperLimit = 5080; // mm, 200 inches
constexpr int kPaperSmall = 50;   // mm
const wchar_t* const kCaption = L"Korvix打印";

int formatInUse() {
    return App_CurPlotSetting ? App_CurPlotSetting->OutputFormat : 0;
}

// PLT and EPS files are for other programs: never opened, always named by the user.
bool isPrinterFile(int format) {
    return format == kFormatPlt || format == kFormatEps;
}

// Queued for the current document, activated, without echo.
void queue(const std::wstring& text) {
    if (cad::Document* doc = cad::docManager().curDocument())
        cad::docManager().sendStringToExecute(doc, text, true, false, false);
}

// The shell opens a plotted file with its default verb, without waiting.
void openPlotted(const std::wstring& path) {
    os::shellOpen(path);
}

// The shared settings record loaded from the drawing and made the one in use.
void loadSharedSetting() {
    App_SharedPlotSetting.LoadFromDrawing();
    App_CurPlotSetting = &App_SharedPlotSetting;
}

// Drawing-file output of a window: the entities of the window, or exactly the
// given ones, into the file the user or the temporary folder gives, opened
// as a document; the "Standard" styles swapped meanwhile.
void splitWindow(const cad::Point3d& first, const cad::Point3d& second,
                 const std::vector<cad::ObjectId>* ids) {
    std::wstring path;
    if (!Plot_SingleOutputName(path)) return;
    Plot_StyleSwapGuard swap;
    if (ids)
        Plot_WriteDwg(first, second, *ids, path, true, false);
    else
        Plot_CollectInWindow(first, second, path, true, false);
}

// "-plotstamp" on or off as the configuration says, then Enter.
void setPlotStamp() {
    cad::command({cad::CommandArg::str(L"-plotstamp"),
                  cad::CommandArg::str(ZUzuz_Config.PlotStamp ? L"O" : L"OFF"), cad::CommandArg::enter()});
}

// The frame record of a window (kind 0, its corners sorted).
std::unique_ptr<Plot_Drawing1> windowFrame(const cad::Point3d& first, const cad::Point3d& second) {
    auto frame = std::make_unique<Plot_Drawing1>();
    frame->Kind = Frame_KindPolyline;
    frame->MinPoint = {std::min(first.x, second.x), std::min(first.y, second.y)};
    frame->MaxPoint = {std::max(first.x, second.x), std::max(first.y, second.y)};
    frame->Width = std::fabs(second.x - first.x);
    frame->Height = std::fabs(second.y - first.y);
    frame->Portrait = frame->Width < frame->Height;
    return frame;
}

// The paper of the window at the default scale decides the plot scale; false
// when the paper is refused or the user does not go on.
bool fitScale(Plot_Drawing1& frame) {
    frame.PlotScale = App_CurPlotSetting ? App_CurPlotSetting->DefaultScale : frame.PlotScale;
    MyPaper paper;
    const auto refuseLarge = [](const std::wstring& size) {
        ui::messageBox(ui::mainWindow(),
                       L"输出纸张尺寸 " + size +
                           L" mm 过大\n\n已超过 5080 mm (即200英寸)\n\n"
                           L"请检查是否打印比例有误\n\n打印退出 !",
                       kCaption, ui::MB_ICONQUESTION);
        return false;
    };
    if (!frame.ComputePaper(paper, frame.PlotScale, false)) {
        if (!(frame.PlotScale > 0) || !(frame.BlockScale > 0)) return true;
        // A side beyond the range of int: no paper can be made, for any
        // device; the size is told as it is, in whole millimetres.
        return refuseLarge(Txt_Format(
            L"%.0f x %.0f",
            std::floor(std::max(frame.Width, frame.Height) / frame.PlotScale / frame.BlockScale + 0.5),
            std::floor(std::min(frame.Width, frame.Height) / frame.PlotScale / frame.BlockScale + 0.5)));
    }
    const int longSide = paper.LongSide, shortSide = paper.ShortSide;
    const std::wstring size = std::to_wstring(longSide) + L" x " + std::to_wstring(shortSide);
    if ((longSide > kPaperLimit || shortSide > kPaperLimit) && formatInUse() != kFormatDwf)
        return refuseLarge(size);
    if (longSide < kPaperSmall || shortSide < kPaperSmall) {
        const int answer = ui::messageBox(ui::mainWindow(),
                                          L"输出纸张尺寸 " + size +
                                              L" mm 过小\n\n可能打印比例有误，"
                                              L"或者选择的打印范围有误\n\n是否继续 ?",
                                          kCaption, ui::MB_YESNO | ui::MB_ICONQUESTION);
        if (answer != ui::IDYES) return false;
    }
    frame.PlotScale = Paper_FitScale(paper, frame.Width, frame.Height, frame.Portrait);
    return true;
}

// The current layout's media, plot-style table (when the layout's own is not
// one it offers), window and rotation for the frame.
void prepareLayout(const Plot_Drawing1& frame) {
    Layout_PlotSettings layout;
    layout.SetMedia(frame.PaperName, frame.Portrait);
    const bool listed =
        std::any_of(layout.StyleSheets.begin(), layout.StyleSheets.end(),
                    [&](const std::wstring& s) { return App_EqualNoCase(s, layout.StyleSheet); });
    if (!listed) layout.SetStyleSheet(0);
    layout.SetWindow(frame.MinPoint, frame.MaxPoint, frame.PlotScale);
    layout.ResetRotation();
}

// App_PlotList1 points at the list for the guard's life.
class PlotListSwap {
public:
    explicit PlotListSwap(Plot_List1* list) : m_Previous(App_PlotList1) { App_PlotList1 = list; }
    ~PlotListSwap() { App_PlotList1 = m_Previous; }
    PlotListSwap(const PlotListSwap&) = delete;
    PlotListSwap& operator=(const PlotListSwap&) = delete;

private:
    Plot_List1* m_Previous;
};

} // namespace

void Plot_CmdSinglePlotSelectP() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    cad::Editor& ed = cad::editor();
    cad::Point3d first, second;
    for (;;) {
        ed.initGet(0, L"S");
        App_SinglePlotPicking = true;
        const cad::PromptStatus status =
            ed.getPoint(nullptr, L"\n选择打印范围第一点：( 按Tab键-->选择打印图形 ) ( 按S键设置 )", first);
        App_SinglePlotPicking = false;
        if (status == cad::PromptStatus::normal) break;
        // The keyword and Enter only ask again; anything else ends the command.
        if (status != cad::PromptStatus::keyword && status != cad::PromptStatus::none &&
            status != cad::PromptStatus::error)
            return;
    }
    if (ed.getCorner(first, L"\n选择第二点：", second) != cad::PromptStatus::normal) return;
    loadSharedSetting();
    if (formatInUse() == kFormatDwg)
        splitWindow(first, second, nullptr);
    else
        Plot_SingleWindow(first, second);
}

void Plot_CmdSinglePlotSelectW() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    std::vector<cad::ObjectId> ids;
    App_SinglePlotPicking = true;
    Cad_Helper::SelectWithPrompt(L"\n选择要打印的图形：( 按Tab键-->点选打印范围 ) ( 按S键设置 )", ids, false,
                                 false);
    App_SinglePlotPicking = false;
    if (ids.empty()) return;
    const cad::Extents3d extents = App_UcsContext.GetIdsPlotExtents(ids);
    if (extents.isEmpty()) return;
    const cad::Point3d first = extents.minPoint(), second = extents.maxPoint();
    loadSharedSetting();
    if (formatInUse() == kFormatDwg)
        splitWindow(first, second, &ids);
    else
        Plot_SingleWindow(first, second);
}

void Plot_SingleWindow(const cad::Point3d& first, const cad::Point3d& second) {
    setPlotStamp();
    Plot_List1 list;
    list.AllFrames.push_back(windowFrame(first, second));
    Plot_Drawing1& frame = *list.AllFrames.back();
    list.KeptFrames.push_back(&frame);
    Paper_CheckDefaultScale(Paper_FrameSizeOf(frame), true);
    if (!fitScale(frame)) return;

    Plotter_Backup.SaveLayoutDevice();
    PlotListSwap listSwap(&list);
    const bool paperSpace = Cad_Helper::IsPaperSpace();
    Cad_Helper::SetShortVar(L"FILEDIA", 0);
    Cad_RestoreFileDia fileDia;
    Plot_AssignPapers(list, frame.PlotScale, true, false);
    Layout_DocumentLock lock;
    prepareLayout(frame);

    std::wstring path;
    if (!Plot_SingleOutputName(path)) {
        Plotter_Backup.Restore();
        return;
    }
    const int signatures = App_CurPlotSetting ? App_CurPlotSetting->PrintSignatures : 1;
    if (Plot_PlotFile(paperSpace, path, signatures, frame.Portrait)) {
        if (!isPrinterFile(formatInUse())) openPlotted(path);
        Plotter_Backup.Restore();
        return;
    }
    // Plotted once more by the retry command, which restores the device.
    Plot_SingleRetryFile = path;
    Plot_SingleRetrySignatures = signatures;
    Plot_SingleRetryPortrait = frame.Portrait;
    queue(L"\x03\x03");
    queue(L"SinglePlot_Plot_Standby\n");
}

bool Plot_SingleOutputName(std::wstring& path) {
    static const wchar_t* const kExtensions[] = {L"pdf", L"dwf", L"jpg", L"png", L"plt", L"eps", L"dwg"};
    const int format = formatInUse();
    const std::wstring extension = format >= 0 && format <= kFormatDwg ? kExtensions[format] : kExtensions[0];
    if (ZUzuz_Config.AskSinglePlotName || isPrinterFile(format)) {
        if (App_LastFileFolder.empty()) App_LastFileFolder = Plot_SourceFolder();
        const std::wstring name =
            Cad_Helper::GetDrawingTitle() + (format == kFormatDwg ? L"_单页." : L".") + extension;
        for (;;) {
            if (!File_AskSavePath(L"文件保存为...", name, extension, path)) return false;
            if (File_DeleteFile(path)) return true;
            ui::messageBox(ui::mainWindow(),
                           L"文件 < " + path + L" >\n\n可能处于打开状态，无法覆盖 ！\n\n请选择其他文件名 !",
                           kCaption, ui::MB_ICONQUESTION);
        }
    }
    const std::wstring folder = Plot_TempFolder();
    path = folder + L"\\" + File_MakeTimestampName(L"BP") + L"." + extension;
    File_DeleteFolderFiles(folder);
    return true;
}

void Plot_CmdSinglePlotStandby() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    // Typed by hand with nothing waiting: nothing to plot and nothing to restore.
    if (Plot_SingleRetryFile.empty()) return;
    const std::wstring path = std::move(Plot_SingleRetryFile);
    Plot_SingleRetryFile.clear();
    Cad_Helper::SetShortVar(L"FILEDIA", 0);
    Cad_RestoreFileDia fileDia;
    if (Plot_PlotFile(Cad_Helper::IsPaperSpace(), path, Plot_SingleRetrySignatures,
                      Plot_SingleRetryPortrait)) {
        if (!isPrinterFile(formatInUse())) openPlotted(path);
    } else {
        cad::printMessage(L"\n文件未能输出 ：" + path);
    }
    queue(L"KX_RodozAzad_1\n\x03\x03");
    Plotter_Backup.Restore();
}

void Plot_ShowSinglePlotSetting() {
    const bool picking = App_SinglePlotPicking;
    App_SinglePlotPicking = false;
    {
        App_ResourceScope resources;
        Dlg_SinglePlot_Setting dlg(ui::mainWindow());
        dlg.DoModal();
    }
    App_SinglePlotPicking = picking;
}
