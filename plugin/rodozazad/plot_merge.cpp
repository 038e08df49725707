// The merge step of the batch runs to PDF: list files, marker files and the
// three merge programs tried in turn.
#include "rodozazad/plot_merge.h"

#include "core/app_folders.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/file_name_clean.h"
#include "frames/frame_records.h"
#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"
#include "rodozazad/plot_output.h"

#include "cad/plot_engine.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/shell.h"

#include <algorithm>

std::wstring Plot_MergeTarget;
int Plot_MergeWaitBaseMs = 10 * 60 * 1000;
int Plot_MergeWaitPerRowMs = 2000;

namespace {

const wchar_t* const kMergeFailed = L"调用PDF合并命令出错 !\n\n";
const wchar_t* const kMergeFailedReason = L"调用PDF合并命令出错 !";
const wchar_t* const kTargetHeld = L"可能处于打开状态，无法覆盖 ！";
const wchar_t* const kMergeFailedCaption = L"文件合并报错";
const wchar_t* const kLineJoiner = L"[++}";

// Whether a path passes unchanged through the system's 8-bit code page, as the
// list and marker files are created through such a path.
bool ansiHolds(const std::wstring& path) {
    std::string bytes;
    std::wstring back;
    return os::toCodePage(os::ansiCodePage(), path, bytes) == os::Status::ok &&
           os::fromCodePage(os::ansiCodePage(), bytes, back) == os::Status::ok && back == path;
}

// An empty file; false when it cannot be created.
bool createEmpty(const std::wstring& path) {
    if (!ansiHolds(path)) return false;
    os::OutFile file;
    return file.open(path) == os::Status::ok && file.close() == os::Status::ok;
}

std::wstring replaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
    for (std::size_t p = text.find(what); p != std::wstring::npos; p = text.find(what, p + with.size()))
        text.replace(p, what.size(), with);
    return text;
}

std::wstring numberedFile(const std::wstring& folder, std::size_t k) {
    return folder + L"\\" + std::to_wstring(k) + L".pdf";
}

void openWhenAsked(const std::wstring& path) {
    if (ZUzuz_Config.OpenMergedPdf) os::shellOpen(path);
}

// A target that is still there after deleting it (open in a viewer) would count
// as a result: the user is told and nothing runs.
bool clearTarget(std::wstring& reason) {
    if (File_DeleteFile(Plot_MergeTarget)) return true;
    App_ShowInfo(L"文件 < " + Plot_MergeTarget + L" >\n\n" + kTargetHeld, L"Korvix打印");
    reason = kTargetHeld;
    return false;
}

// The merge could not be done: the user is told.
bool mergeFailed(std::wstring& reason) {
    App_ShowInfo(kMergeFailed, kMergeFailedCaption);
    reason = kMergeFailedReason;
    return false;
}

// Marker files only (".tmpnum", ".tmp<k>"): used where the marker folder is also
// the folder of the numbered PDF files, which must stay.
void deleteMarkerFiles(const std::wstring& folder) {
    std::vector<os::FolderEntry> entries;
    if (os::listFolder(folder, entries) != os::Status::ok) return;
    for (const auto& e : entries) {
        if (e.folder) continue;
        const std::size_t dot = e.name.rfind(L".tmp");
        if (dot == std::wstring::npos) continue;
        const std::wstring tail = e.name.substr(dot + 4);
        const bool marker = tail == L"num" ||
                            (!tail.empty() && std::all_of(tail.begin(), tail.end(),
                                                          [](wchar_t c) { return c >= L'0' && c <= L'9'; }));
        if (marker) File_DeleteFile(folder + L"\\" + e.name);
    }
}

// The markers of the third program; false when one cannot be created.
bool writeMarkers(const std::vector<std::wstring>& names) {
    const std::wstring markers = Plot_MarkerFolder();
    os::createFolder(markers);
    if (File_SameName(markers, Plot_TempFolder()))
        deleteMarkerFiles(markers);
    else
        File_DeleteFolderFiles(markers);
    if (!createEmpty(markers + L"\\" + std::to_wstring(names.size()) + L".tmpnum")) return false;
    for (std::size_t k = 1; k <= names.size(); ++k)
        if (!createEmpty(markers + L"\\" + names[k - 1] + L".tmp" + std::to_wstring(k))) return false;
    return true;
}

// True when the target was written; otherwise the reason says why not.
bool runMergePrograms(const std::vector<std::wstring>& names, std::wstring& reason) {
    if (!clearTarget(reason)) return false;
    const std::wstring plugin = App_PluginFolder;
    const int limit = Plot_MergeWaitLimitMs(names.size());
    bool done = false;
    File_CheckExists(plugin + L"\\itextsharp.dll", true);
    File_CheckExists(plugin + L"\\Vrg2.exe", true);
    done = Plot_RunAndWait(plugin + L"\\Vrg2.exe", plugin, Plot_MergeTarget, limit);
    if (!done) {
        File_CheckExists(plugin + L"\\PdfSharp.Charting.dll", true);
        File_CheckExists(plugin + L"\\PdfSharp.dll", true);
        File_CheckExists(plugin + L"\\Vrg3.exe", true);
        done = Plot_RunAndWait(plugin + L"\\Vrg3.exe", plugin, Plot_MergeTarget, limit);
    }
    if (!done) {
        const std::wstring joined = Plot_TempFolder() + L"\\0.pdf";
        // An old result must not count as this run's.
        const bool ready = File_DeleteFile(joined) && writeMarkers(names);
        if (!ready || !Plot_RunAndWait(plugin + L"\\Vrg4.exe", plugin, joined, limit) ||
            os::copyFile(joined, Plot_MergeTarget, true) != os::Status::ok)
            return mergeFailed(reason);
    }
    openWhenAsked(Plot_MergeTarget);
    return true;
}

// Joins the rows' numbered files into the target; true when it was written,
// otherwise the reason says why not.
bool mergeInto(int kind, const std::wstring& folder, const std::vector<std::wstring>& names,
               std::wstring& reason) {
    // A numbered file that is missing would be a page missing from the result;
    // an older target must not pass for this one.
    for (std::size_t k = 1; k <= names.size(); ++k)
        if (os::pathKind(numberedFile(folder, k)) != os::PathKind::file) {
            File_DeleteFile(Plot_MergeTarget);
            return mergeFailed(reason);
        }
    if (names.size() == 1) {
        if (!clearTarget(reason)) return false;
        if (os::copyFile(numberedFile(folder, 1), Plot_MergeTarget, true) != os::Status::ok)
            return mergeFailed(reason);
        openWhenAsked(Plot_MergeTarget);
        return true;
    }
    const std::wstring list = App_DataFolder + L"\\plot2.tm";
    bool written = ansiHolds(list);
    if (written) {
        os::WideOutFile out;
        written = out.open(list, os::TextEncoding::utf8, true) == os::Status::ok;
        if (written) {
            out << Plot_MergeTarget << L"\r\n" << static_cast<long long>(names.size()) << L"\r\n";
            for (std::size_t k = 1; k <= names.size(); ++k) {
                const std::wstring& name = names[k - 1];
                out << numberedFile(folder, k) << L"\r\n"
                    << (kind == 2 ? replaceAll(name, kLineJoiner, TK_Library.TitleSeparator) : name)
                    << L"\r\n";
            }
            written = out.close() == os::Status::ok;
        }
    }
    if (!written || os::copyFile(list, App_DataFolder + L"\\plot3.tm", true) != os::Status::ok)
        return mergeFailed(reason);
    return runMergePrograms(names, reason);
}

// The merged file is the output the user asked for: the host hears whether it was written.
void mergeRows(int kind, const std::wstring& folder) {
    const std::vector<std::wstring> names = Plot_MergeRowNames(kind);
    if (names.empty()) return;
    std::wstring reason;
    const bool merged = mergeInto(kind, folder, names, reason);
    cad::reportOutputOutcome({merged, Plot_MergeTarget, merged ? std::wstring() : reason});
}

} // namespace

std::wstring Plot_MarkerFolder() {
    return App_DataFolder + L"\\Korvix_Temp";
}

int Plot_MergeWaitLimitMs(std::size_t rows) {
    const long long limit = static_cast<long long>(Plot_MergeWaitBaseMs) +
                            static_cast<long long>(Plot_MergeWaitPerRowMs) * static_cast<long long>(rows);
    return static_cast<int>(std::min<long long>(limit, 24LL * 3600 * 1000));
}

bool Plot_RunAndWait(const std::wstring& program, const std::wstring& folder, const std::wstring& resultFile,
                     int limitMs) {
    const os::Status s = os::startAndWait(program, L"", folder, nullptr, limitMs);
    if (s == os::Status::timedOut) return false;
    return os::pathKind(resultFile) == os::PathKind::file;
}

std::vector<std::wstring> Plot_MergeRowNames(int kind) {
    std::vector<std::wstring> names;
    if (kind == 1 && App_PlotList1)
        for (const Plot_Drawing1* row : App_PlotList1->KeptFrames) names.push_back(row->OutputName);
    if (kind == 2 && App_PlotList2)
        for (const auto& row : App_PlotList2->Frames) names.push_back(row->OutputName);
    return names;
}

void Plot_MergeList1(const std::wstring& folder) {
    mergeRows(1, folder);
}

void Plot_MergeList2(const std::wstring& folder) {
    mergeRows(2, folder);
}

bool Plot_RunMergePrograms(int kind) {
    std::wstring reason;
    return runMergePrograms(Plot_MergeRowNames(kind), reason);
}
