// Start-up: where the host, the plug-in, its data and the documents are.
#include "core/app_folders.h"

#include "core/file_helpers.h"
#include "core/txt_helpers.h"

#include "ui/common_dialogs.h"
#include "ui/messages.h"
#include "ui/wnd.h"

#include "os/clock.h"
#include "os/environment.h"
#include "os/file_stream.h"
#include "os/file_system.h"

#include <istream>
#include <locale>
#include <string>

namespace {

// Host variables and environment values are taken through buffers of 780
// characters: at most 779 characters of a value are kept.
constexpr std::size_t kValueChars = 779;

// An 800-character value keeps its first 779 characters and loses the last 21.
std::wstring cut(std::wstring text) {
    if (text.size() > kValueChars) text.resize(kValueChars);
    return text;
}

// Upper-cases as the system does in the "C" locale: the letters a-z only.
std::wstring upperAscii(std::wstring text) {
    // Any other character, accented letters included, is left as it is.
    for (wchar_t& c : text)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    return text;
}

// The upper-cased path, cut before the marker when it occurs.
std::wstring upperCutBefore(const std::wstring& path, const std::wstring& marker) {
    // The marker must be given in upper case, because it is searched for in the upper-cased path.
    // For example, "c:\prog\acad.exe" becomes "C:\PROG".
    std::wstring upper = upperAscii(path);
    const std::size_t at = upper.find(marker);
    if (at != std::wstring::npos) upper.resize(at);
    return upper;
}

// Every doubled backslash becomes one, scanning from the left. A leading
// double backslash is kept: it begins a network path ("\\server\share").
std::wstring collapseBackslashes(const std::wstring& path) {
    // Each backslash pair collapses to one, and the scan moves on after the pair. For example,
    // "\\srv\\d" becomes "\\srv\d", and a run of three backslashes becomes two.
    std::size_t start = 0;
    std::wstring out;
    if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
        out = L"\\\\";
        start = 2;
    }
    for (std::size_t i = start; i < path.size(); ++i) {
        out += path[i];
        if (path[i] == L'\\' && i + 1 < path.size() && path[i + 1] == L'\\') ++i;
    }
    return out;
}

std::wstring withoutTrailingSlash(std::wstring path) {
    File_RemoveTrailingSlash(path);
    return path;
}

// The environment name to read, the global that receives the result, and the message shown when
// none of its folders exists.
struct FolderList {
    const wchar_t* EnvName;
    std::wstring* Target;
    const wchar_t* Message;
};

} // namespace

void App_InitPaths(const App_HostAccess& host) {
    // When the marker is missing, the whole upper-cased path is kept.
    App_HostFolder = upperCutBefore(host.HostExePath(), L"\\ACAD.EXE");
    App_PluginFolder = upperCutBefore(host.ModulePath(), L"\\KX_RODOZAZAD");

    std::wstring appData;
    if (os::getEnv(L"APPDATA", appData) != os::Status::ok) appData.clear();
    // An unset APPDATA gives "\Korvix".
    App_DataFolder = collapseBackslashes(cut(appData) + L"\\Korvix");
    os::createFolder(App_DataFolder); // an existing folder is no error

    std::wstring documents;
    // Falls back to USERPROFILE when the personal folder fails or is empty. When both fail, the
    // result is empty.
    if (os::specialFolder(os::SpecialFolder::personal, documents) != os::Status::ok || documents.empty()) {
        if (os::getEnv(L"USERPROFILE", documents) != os::Status::ok) documents.clear();
    }
    App_DocumentsFolder = withoutTrailingSlash(documents);

    // Only the first four characters are kept. For "25.0s", major is "25" and minor is "0", giving
    // 25.0. For "24.1", the result is 24 + 1 / 10.0 = 24.1.
    App_HostVersionText = cut(host.GetStringVar(L"ACADVER")).substr(0, 4);
    const std::wstring major = App_HostVersionText.substr(0, 2);
    const std::wstring minor = App_HostVersionText.size() >= 4 ? App_HostVersionText.substr(3, 1) : L"";
    App_HostVersion = Txt_DigitsToInt(major) + Txt_DigitsToInt(minor) / 10.0;

    App_LocalRootPrefix = withoutTrailingSlash(cut(host.GetStringVar(L"LOCALROOTPREFIX")));
    App_RoamableRootPrefix = withoutTrailingSlash(cut(host.GetStringVar(L"ROAMABLEROOTPREFIX")));

    const FolderList lists[] = {
        {L"ACADDRV", &App_DriverFolders, L"CAD驱动文件路径无效 !"},
        {L"PrinterConfigDir", &App_PrinterConfigFolders, L"CAD打印机文件路径无效 !"},
        {L"PrinterDescDir", &App_PrinterDescFolders, L"CAD打印机配置文件路径无效 !"},
        {L"PrinterStyleSheetDir", &App_PrinterStyleFolders, L"CAD打印样式文件路径无效 !"},
    };
    for (const FolderList& list : lists) {
        std::wstring value;
        if (!host.GetEnv(list.EnvName, value)) value.clear();
        value = cut(value);
        File_ExpandRootFolders(value);
        // The message is shown, but whatever paths survive are still stored.
        if (!File_KeepExistingPaths(value)) App_ShowInfo(list.Message, L"CAD设置错误提醒");
        *list.Target = value;
    }

    // The first base that passes the write-and-read test wins, tried in the order documents,
    // plug-in, data. 3 means none passed.
    if (App_TestTempFolder(0))
        App_TempFolderKind = 0;
    else if (App_TestTempFolder(1))
        App_TempFolderKind = 1;
    else if (App_TestTempFolder(2))
        App_TempFolderKind = 2;
    else
        App_TempFolderKind = 3;
}

bool App_TestTempFolder(int kind) {
    std::wstring base;
    switch (kind) {
    case 0:
        base = App_DocumentsFolder;
        break;
    case 1:
        base = App_PluginFolder;
        break;
    case 2:
        base = App_DataFolder;
        break;
    default:
        // An unknown kind fails without touching the disk.
        return false;
    }
    const std::wstring folder = base + L"\\Korvix_Temp";
    os::createFolder(folder); // an existing folder is no error
    const std::wstring path = folder + L"\\test.txt";

    // The seed is the clock value modulo 789, so a value left over from an earlier run is unlikely
    // to match by chance.
    os::seedRandom(static_cast<unsigned>(os::now() % 789));
    const int r = os::nextRandom();
    {
        os::OutFile out;
        if (out.open(path) != os::Status::ok) return false;
        out.stream() << r << "\r\n";
        out.close();
    }
    // back starts as r - 1, so a failed open or a failed read makes the test fail.
    int back = r - 1;
    os::InFile in;
    if (in.open(path) == os::Status::ok) {
        // With the classic locale the number is read back the same way it was written.
        in.stream().imbue(std::locale::classic());
        int value = 0;
        if (in.stream() >> value) back = value;
    }
    return back == r;
}

void App_ShowInfo(const std::wstring& text, const std::wstring& caption) {
    ui::messageBox(ui::mainWindow(), text, caption, ui::MB_OK | ui::MB_ICONINFORMATION);
}
