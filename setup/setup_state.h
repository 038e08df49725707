// The installer's state: the install folder and, per host release 2007 to 2025,
// the host folders and registry product keys found by the registry scan. All
// texts are 8-bit strings in the system code page, as the installer keeps them.
#pragma once

#include "os/registry.h"

#include <string>
#include <vector>

inline constexpr int Setup_FirstRelease = 2007;
inline constexpr int Setup_LastRelease = 2025;
inline constexpr int Setup_ReleaseCount = Setup_LastRelease - Setup_FirstRelease + 1;

struct Setup_State {
    // The chosen folder followed by "\Korvix批打印软件", without a trailing
    // backslash; empty until the installation runs.
    std::string InstallFolder;
    // Per release (index = year - 2007): the "AcadLocation" values of the
    // product keys found, and the product keys' paths below
    // HKEY_LOCAL_MACHINE, each ending with a backslash (index-aligned).
    std::vector<std::string> CadFolders[Setup_ReleaseCount];
    std::vector<std::string> ProductKeys[Setup_ReleaseCount];
    // The registry search: the value name looked for and what it found.
    std::string SearchedValue = "AcadLocation";
    std::vector<std::string> FoundKeyPaths;
    std::vector<std::string> FoundValues;
    // What the installation left undone, for the program's report and exit status: no
    // package folder was found (PackageSought: the folder looked in, empty when the program
    // has no path in the sandbox), the user chose Abort on a failed copy, and the targets
    // whose copy failed.
    bool PackageMissing = false;
    std::string PackageSought;
    bool Aborted = false;
    std::vector<std::string> CopyFailures;
};

// The program's one state record.
extern Setup_State Setup_GlobalState;

// A text of the program's source (UTF-8) in the system code page, as the
// program holds its texts.
std::string Setup_Text(const char* utf8);
// Wide text of the stand-ins to and from the system code page.
std::wstring Setup_Wide(const std::string& ansi);
std::string Setup_Ansi(const std::wstring& wide);

// Fills the host folders and product keys: the 32-bit view first (releases
// 2007 to 2009 only), then the program's own view.
void Setup_ScanRegistry(Setup_State& state);
void Setup_ScanRegistryWow64(Setup_State& state);
// Searches the key parent\subKey and, where the searched value is missing,
// every key below it; a key that holds the value is listed with
// basePath + relPath and not searched further.
void Setup_FindValues(Setup_State& state, const os::RegKey& parent, const std::string& subKey,
                      const std::string& relPath, const std::string& basePath);
