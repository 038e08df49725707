/*
 * Carries out the installation steps that the dialog calls in order. It finds the package beside
 * the program and copies its files into the install folder, renaming some and sending the ini file
 * to the user's application data. It registers a loader under each product key of every ticked
 * release and adds the install folder to the trusted paths of every profile of the current user.
 * Finally it copies the fonts and plot driver into the host folders. Copy failures and a missing
 * package are recorded in Setup_GlobalState for the program's report.
 */
#include "setup_steps.h"

#include "os/codepage.h"
#include "os/environment.h"
#include "os/file_system.h"
#include "os/registry.h"
#include "os/shell.h"
#include "ui/common_dialogs.h"
#include "ui/controls.h"

#include <algorithm>
#include <cctype>

namespace {

// Forms both the loader subkey "Applications\\KX_RodozAzad<year>" and the file KX_RodozAzad<family
// year>.ARX.
const char* const kModuleName = "KX_RodozAzad";

std::string withoutTrailingBackslash(std::string s) {
    if (!s.empty() && s.back() == '\\') s.pop_back();
    return s;
}

// Every message box carries Setup_Caption as its title and returns the button chosen.
int show(ui::Wnd* owner, const std::string& text, unsigned type) {
    return ui::messageBox(owner, Setup_Wide(text), Setup_Wide(Setup_Text(Setup_Caption)), type);
}

// Compares without regard to case by upper-casing both sides in the code page.
bool equalNoCase(const std::string& a, const char* b) {
    return os::upperAnsi(a) == os::upperAnsi(b);
}

// Copies source over target, both made writable first.
bool copyOver(const std::string& source, const std::string& target) {
    // Both files are made writable first, so that a read-only target can be overwritten. Only an
    // ok status counts as success.
    Setup_ClearReadOnly(source);
    Setup_ClearReadOnly(target);
    return os::copyFile(Setup_Wide(source), Setup_Wide(target), true) == os::Status::ok;
}

// The host's own file at the target is kept once, as "<name>.bak", before
// the package's file replaces it; a later installation keeps that first copy.
void keepHostFile(const std::string& target) {
    const std::string aside = target + ".bak";
    // Backs up only when the target is a file (kind 1) and no backup exists yet (kind 0). This
    // keeps a later installation from overwriting the host's original with the package's copy. The
    // result of the copy is not checked.
    if (Setup_PathKind(target) != 1 || Setup_PathKind(aside) != 0) return;
    os::copyFile(Setup_Wide(target), Setup_Wide(aside), false);
}

} // namespace

// Maps a release to the year of the module built for it. 2007 to 2009 give 2008, 2010 to 2012 give
// 2010, 2013 and 2014 give 2013, 2015 and 2016 give 2015, 2017 and 2018 keep their own year, 2019
// and 2020 give 2019, 2021 to 2024 give 2021, and any later year gives 2025. Release 2011
// therefore loads KX_RodozAzad2010.ARX.
int Setup_FamilyYear(int release) {
    if (release <= 2009) return 2008;
    if (release <= 2012) return 2010;
    if (release <= 2014) return 2013;
    if (release <= 2016) return 2015;
    if (release <= 2018) return release;
    if (release <= 2020) return 2019;
    if (release <= 2024) return 2021;
    return 2025;
}

// Lower-cases only ASCII letters and matches "acad.exe" anywhere in the name. If the process list
// cannot be read, the host counts as not running.
bool Setup_IsCadRunning() {
    std::vector<os::ProcessEntry> processes;
    if (os::processList(processes) != os::Status::ok) return false;
    for (const os::ProcessEntry& p : processes) {
        std::wstring name = p.exeName;
        for (wchar_t& c : name)
            if (c >= L'A' && c <= L'Z') c = wchar_t(c - L'A' + L'a');
        if (name.find(L"acad.exe") != std::wstring::npos) return true;
    }
    return false;
}

// Looks first for a "Data" folder (kind 2) beside the program, then for KX_RodozAzad2010.arx (kind
// 1) in the program's own folder. On failure it records PackageMissing and the folder looked in,
// which is empty when the program path has no backslash, and shows the message.
bool Setup_FindDataFolder(std::string& folder, ui::Wnd* owner) {
    std::wstring self;
    std::string program;
    if (os::programPath(self) == os::Status::ok) program = Setup_Ansi(self);
    const std::size_t slash = program.rfind('\\');
    const std::string own = slash == std::string::npos ? std::string() : program.substr(0, slash);
    if (Setup_PathKind(own + "\\Data") == 2) {
        folder = own + "\\Data";
        return true;
    }
    if (Setup_PathKind(own + "\\KX_RodozAzad2010.arx") == 1) {
        folder = own;
        return true;
    }
    Setup_GlobalState.PackageMissing = true;
    Setup_GlobalState.PackageSought = own.empty() ? std::string() : own + "\\Data";
    show(owner,
         Setup_Text(
             "未找到安装所需的Data文件夹 !\n\n可能安装文件下载后没有解压，\n\n请解压后再执行SetUp.exe !"),
         ui::MB_OK);
    return false;
}

bool Setup_CopyDataFiles(Setup_CopyJob& job) {
    // The progress bar's parent owns the message boxes; without a progress bar they have no owner.
    ui::Wnd* owner = job.Progress ? job.Progress->getParent() : nullptr;
    std::string package;
    if (!Setup_FindDataFolder(package, owner)) return false;
    os::createFolder(Setup_Wide(job.InstallFolder));

    // Every entry of the package folder is looked at ("." and ".." are not
    // listed here; the progress steps for them as the directory search would).
    std::vector<os::FolderEntry> entries;
    // Two steps stand for "." and "..", and then one for every entry, even folders and skipped
    // files, so the bar moves as far as a full directory search would.
    os::listFolder(Setup_Wide(package), entries);
    if (job.Progress) {
        job.Progress->stepIt();
        job.Progress->stepIt();
    }
    for (const os::FolderEntry& entry : entries) {
        if (job.Progress) job.Progress->stepIt();
        const std::string name = Setup_Ansi(entry.name);
        if (entry.folder) continue;
        // These four files are not copied here; the fonts and the driver file go into host folders
        // through Setup_CopyFontsToFolder.
        if (equalNoCase(name, "SetUp.EXE") || equalNoCase(name, "Korvix_EN.shx") ||
            equalNoCase(name, "Korvix_HZ.shx") || equalNoCase(name, "Korvix.prt5"))
            continue;
        const std::string source = package + "\\" + name;
        std::string target = job.InstallFolder + "\\" + name;
        // Three package files take DLL names at the target.
        if (equalNoCase(name, "Korvix.prt7")) {
            target = job.InstallFolder + "\\itextsharp.dll";
        } else if (equalNoCase(name, "Korvix.prt8")) {
            target = job.InstallFolder + "\\PdfSharp.Charting.dll";
        } else if (equalNoCase(name, "Korvix.prt9")) {
            target = job.InstallFolder + "\\PdfSharp.dll";
        } else if (equalNoCase(name, "Korvix.Ini")) {
            std::wstring appData;
            if (os::getEnv(L"APPDATA", appData) != os::Status::ok) appData.clear();
            const std::string data = Setup_Ansi(appData) + "\\Korvix";
            os::createFolder(Setup_Wide(data));
            target = data + "\\" + name;
            // The user's flags stay: a reinstall is no first start of the plug-in.
            if (Setup_PathKind(target) != 0) continue;
        }
        // Retry copies again. Ignore records the target and moves on. Abort records the target,
        // sets Aborted and returns false, and RunInstall then cancels the dialog.
        while (!copyOver(source, target)) {
            const int answer = show(owner,
                                    Setup_Text("拷贝文件 ") + target +
                                        Setup_Text(" 失败，可能原因如下：\n\n1、AutoCAD未关闭\n\n2、系统权限"
                                                   "未开放，请以管理者权限登陆系统"),
                                    ui::MB_ABORTRETRYIGNORE);
            if (answer == ui::IDABORT || answer == ui::IDIGNORE)
                Setup_GlobalState.CopyFailures.push_back(target);
            if (answer == ui::IDABORT) {
                Setup_GlobalState.Aborted = true;
                return false;
            }
            if (answer == ui::IDIGNORE) break;
        }
        // Runs even after Ignore, so a target left from an earlier installation does not stay
        // read-only.
        Setup_ClearReadOnly(target);
    }
    return true;
}

// The trusted path is added once, whatever releases are ticked.
void Setup_RegisterReleases(Setup_State& state, const int flags[Setup_ReleaseCount]) {
    for (int year = Setup_FirstRelease; year <= Setup_LastRelease; ++year)
        if (flags[year - Setup_FirstRelease]) Setup_RegisterRelease(state, year);
    Setup_AddTrustedPath(state);
}

// For each product key of the year, the old subkey is deleted first so that no stale value
// survives, then it is remade with LOADCTRLS 2 and LOADER. Release 2020 gets the subkey
// "Applications\\KX_RodozAzad2020" and the loader "<install folder>\\KX_RodozAzad2019.ARX". A key
// that cannot be opened for writing is skipped.
void Setup_RegisterRelease(Setup_State& state, int year) {
    const std::string subkey = std::string("Applications\\") + kModuleName + std::to_string(year);
    const std::string loader =
        state.InstallFolder + "\\" + kModuleName + std::to_string(Setup_FamilyYear(year)) + ".ARX";
    for (const std::string& path : state.ProductKeys[year - Setup_FirstRelease]) {
        os::RegKey product, app;
        if (os::regOpenKey(os::RegRoot::localMachine, Setup_Wide(path), os::RegAccess::write, product) !=
            os::Status::ok)
            continue;
        os::regDeleteKey(product, Setup_Wide(subkey));
        if (os::regCreateKey(product, Setup_Wide(subkey), app) != os::Status::ok) continue;
        os::regSetDword(app, L"LOADCTRLS", 2);
        os::regSetString(app, L"LOADER", Setup_Wide(loader));
    }
}

// Appends only the names that can both be read and opened for reading; the others are skipped.
void Setup_ListSubkeys(const os::RegKey& key, std::vector<std::string>& names) {
    std::uint32_t count = 0;
    if (os::regSubKeyCount(key, count) != os::Status::ok) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::wstring name;
        if (os::regEnumSubKey(key, i, name, 256) != os::Status::ok) continue;
        os::RegKey sub;
        if (os::regOpenKey(key, name, os::RegAccess::read, sub) == os::Status::ok)
            names.push_back(Setup_Ansi(name));
    }
}

// When the folder is added, the whole result is upper-case. Old text "c:\\a" with folder "D:\\K"
// gives "C:\\A;D:\\K", and "c:\\a;" gives "C:\\A;D:\\K" with no second ";". Old text that already
// contains the folder anywhere comes back upper-cased and otherwise unchanged. Empty old text
// gives the folder as it was passed.
std::string Setup_TrustedPathsWith(const std::string& old, const std::string& installFolder) {
    // Every path the user trusts stays, however short; the folder is added
    // once, after one ";".
    if (old.empty()) return installFolder;
    const std::string text = os::upperAnsi(old);
    const std::string folder = os::upperAnsi(installFolder);
    if (text.find(folder) != std::string::npos) return text;
    return text.back() == ';' ? text + folder : text + ";" + folder;
}

// Builds the key "<release>\\<product>\\Profiles\\<profile>\\Variables" under the current user for
// every release, product and profile it can open, then writes TRUSTEDPATHS into each one. A
// missing value or a DWORD value counts as empty text, and regCreateKey opens or makes the key.
void Setup_AddTrustedPath(Setup_State& state) {
    const std::string host = "SOFTWARE\\Autodesk\\AutoCAD";
    os::RegKey top;
    if (os::regOpenKey(os::RegRoot::currentUser, Setup_Wide(host), os::RegAccess::read, top) !=
        os::Status::ok)
        return;
    std::vector<std::string> profileRoots;
    std::vector<std::string> releases;
    Setup_ListSubkeys(top, releases);
    for (const std::string& release : releases) {
        os::RegKey releaseKey;
        if (os::regOpenKey(top, Setup_Wide(release), os::RegAccess::read, releaseKey) != os::Status::ok)
            continue;
        std::vector<std::string> products;
        Setup_ListSubkeys(releaseKey, products);
        for (const std::string& product : products)
            profileRoots.push_back(withoutTrailingBackslash(host + "\\" + release + "\\" + product) +
                                   "\\Profiles");
    }
    std::vector<std::string> variableKeys;
    for (const std::string& root : profileRoots) {
        os::RegKey rootKey;
        if (os::regOpenKey(os::RegRoot::currentUser, Setup_Wide(root), os::RegAccess::read, rootKey) !=
            os::Status::ok)
            continue;
        std::vector<std::string> profiles;
        Setup_ListSubkeys(rootKey, profiles);
        for (const std::string& profile : profiles)
            variableKeys.push_back(withoutTrailingBackslash(root + "\\" + profile) + "\\Variables");
    }
    for (const std::string& path : variableKeys) {
        // The value is read whole, so that no trusted path is cut off.
        std::string old;
        os::RegKey key;
        os::RegValue value;
        if (os::regOpenKey(os::RegRoot::currentUser, Setup_Wide(path), os::RegAccess::read, key) ==
                os::Status::ok &&
            os::regQueryValue(key, L"TRUSTEDPATHS", value, SIZE_MAX, os::RegChars::ansi) == os::Status::ok &&
            value.type != os::RegType::dword)
            old = Setup_Ansi(value.text);
        const std::string text = Setup_TrustedPathsWith(old, state.InstallFolder);
        os::RegKey out;
        if (os::regCreateKey(os::RegRoot::currentUser, Setup_Wide(path), out) != os::Status::ok) continue;
        os::regSetString(out, L"TRUSTEDPATHS", Setup_Wide(text));
    }
}

// The driver is copied only into the host folders of release 2008.
void Setup_CopyFonts(Setup_State& state, const int flags[Setup_ReleaseCount]) {
    for (int year = Setup_FirstRelease; year <= Setup_LastRelease; ++year) {
        if (!flags[year - Setup_FirstRelease]) continue;
        for (const std::string& folder : state.CadFolders[year - Setup_FirstRelease])
            Setup_CopyFontsToFolder(state, folder, year == 2008);
    }
}

// Finds the package again for each host folder, and nothing here checks the copy results. Each
// font is backed up once and then overwritten.
void Setup_CopyFontsToFolder(Setup_State&, const std::string& cadFolder, bool driver) {
    std::string package;
    Setup_FindDataFolder(package);
    const std::string fonts = cadFolder + "\\Fonts";
    for (const char* name : {"Korvix_EN.shx", "Korvix_HZ.shx"}) {
        const std::string target = fonts + "\\" + name;
        keepHostFile(target);
        copyOver(package + "\\" + name, target);
    }
    if (driver) {
        const std::string target = cadFolder + "\\Drv\\pdfplot9.hdi";
        keepHostFile(target);
        copyOver(package + "\\Korvix.prt5", target);
    }
}

// Clears the attribute only when it could be read and is set.
void Setup_ClearReadOnly(const std::string& path) {
    bool readOnly = false;
    if (os::isReadOnly(Setup_Wide(path), readOnly) == os::Status::ok && readOnly)
        os::setReadOnly(Setup_Wide(path), false);
}

// In this file, callers treat kind 0 as nothing there, 1 as a file and 2 as a folder.
int Setup_PathKind(const std::string& path) {
    return static_cast<int>(os::pathKind(Setup_Wide(path)));
}
