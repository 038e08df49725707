#include "rodozazad/plot_output.h"

#include "core/app_folders.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "rodozazad/plot_pdf_rotate.h"
#include "sign/sign_switches.h"

#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "os/environment.h"
#include "os/file_system.h"
#include "os/shell.h"

#include <vector>

namespace {

constexpr int kFormatPdf = 0;
constexpr int kFormatPlt = 4;
constexpr int kFormatEps = 5;

int currentFormat() {
    return App_CurPlotSetting ? App_CurPlotSetting->OutputFormat : kFormatPdf;
}

// "-plot" and its answers for a plot to the path; an empty answer is Enter.
cad::PromptStatus scriptToFile(bool layout, const std::wstring& path) {
    std::vector<std::wstring> answers = {L"-plot", L"y", L"", L"",  L"",  L"M", L"", L"N",
                                         L"W",     L"",  L"", L"F", L"C", L"Y", L"", L""};
    if (layout)
        answers.insert(answers.end(), {L"N", L"N", L"N"}); // scale lineweights, paper space first, hide
    else
        answers.push_back(L"A"); // shade plot as displayed
    const int format = currentFormat();
    if (format == kFormatPlt || format == kFormatEps) answers.push_back(L"Y"); // write to a file
    answers.insert(answers.end(), {path, L"N", L"Y"});
    std::vector<cad::CommandArg> args;
    args.reserve(answers.size());
    for (const std::wstring& a : answers) args.push_back(cad::CommandArg::str(a));
    return cad::command(args);
}

} // namespace

cad::PromptStatus Plot_ScriptModelToFile(const std::wstring& path) {
    return scriptToFile(false, path);
}

cad::PromptStatus Plot_ScriptLayoutToFile(const std::wstring& path) {
    return scriptToFile(true, path);
}

bool Plot_PlotFile(bool paperSpace, std::wstring path, int printSignatures, bool portrait) {
    if (path.size() >= 256)
        App_ShowInfo(L"输出文件的文件名长度（路径+文件名）超过了限值，出错 !\n\n" + path, L"Korvix打印");
    // A file left from an earlier plot would make a failed plot look done. One
    // that cannot be removed (held open elsewhere) is still handed to the host,
    // which says that it cannot write it; what stays there is the old file.
    const bool cleared = os::pathKind(path) != os::PathKind::file || File_DeleteFile(path);
    {
        Sign_PlotSwitches switches(printSignatures);
        if (paperSpace)
            Plot_ScriptLayoutToFile(path);
        else
            Plot_ScriptModelToFile(path);
    }
    // The host's own status does not tell whether it wrote the file.
    if (!cleared || os::pathKind(path) != os::PathKind::file) return false;

    const int orientation = ZUzuz_Config.PdfOrientation;
    const bool turn = (orientation == 1 && portrait) || (orientation == 2 && !portrait);
    if (currentFormat() == kFormatPdf && turn) Plot_RotatePdf(path, ZUzuz_Config.PdfRotation == 0 ? 90 : 270);
    return true;
}

std::wstring Plot_SourceFolder() {
    const cad::Document* doc = cad::docManager().curDocument();
    const std::wstring name = doc ? doc->fileName() : std::wstring();
    const std::size_t slash = name.rfind(L'\\');
    if (slash != std::wstring::npos) return name.substr(0, slash);
    std::wstring profile;
    if (os::getEnv(L"USERPROFILE", profile) != os::Status::ok) profile.clear();
    return profile;
}

std::wstring Plot_OutputFolder(int choice, int format, std::wstring& customFolder) {
    static const wchar_t* const kSubfolders[] = {L"\\PDF", L"\\DWF", L"\\JPG", L"\\PNG",
                                                 L"\\PLT", L"\\EPS", L"\\DWG"};
    const std::wstring source = Plot_SourceFolder();
    if (choice == 0) return source;
    if (choice == 1) return format >= 0 && format <= 6 ? source + kSubfolders[format] : source;
    if (os::pathKind(customFolder) == os::PathKind::folder) return customFolder;
    customFolder = source;
    return source;
}

void Plot_OpenOutputFolder(const std::wstring& folder, bool wroteFiles) {
    if (wroteFiles && ZUzuz_Config.OpenFolderAfterPlot && os::pathKind(folder) == os::PathKind::folder)
        os::shellOpen(folder, L"open");
}

std::wstring Plot_TempFolder() {
    std::wstring folder;
    switch (App_TempFolderKind) {
    case 0:
        folder = App_DocumentsFolder;
        break;
    case 1:
        folder = App_PluginFolder;
        break;
    case 2:
        folder = App_DataFolder;
        break;
    default:
        folder = L"C:";
        break;
    }
    folder += L"\\Korvix_Temp";
    os::createFolder(folder); // an existing folder stays
    return folder;
}

void Plot_NoteCleanedName(const std::wstring& given, const std::wstring& fileName) {
    if (given.empty() || given == fileName) return;
    std::wstring shown = given;
    for (wchar_t& c : shown)
        if (static_cast<unsigned>(c) < 32u) c = wchar_t(0x2400 + c);
    cad::printMessage(L"\n文件名已更改 ：" + shown + L" -> " + fileName);
}
