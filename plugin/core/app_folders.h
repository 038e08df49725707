// Application folders: where the host, the plug-in, its data and the user's
// documents are, the host version, the host profile's folder lists and the
// base of the temporary folder "Korvix_Temp". Worked out once at start-up by
// App_InitPaths; folders are kept without a trailing backslash.
#pragma once

#include <functional>
#include <string>

extern std::wstring App_HostFolder;
extern std::wstring App_PluginFolder;
extern std::wstring App_DataFolder;
extern std::wstring App_DocumentsFolder;
extern std::wstring App_HostVersionText;
extern std::wstring App_LocalRootPrefix;
extern std::wstring App_RoamableRootPrefix;
// ";"-separated lists of the host profile, only existing folders kept.
extern std::wstring App_DriverFolders;
extern std::wstring App_PrinterConfigFolders;
extern std::wstring App_PrinterDescFolders;
extern std::wstring App_PrinterStyleFolders;
// Kept by the file dialogs.
extern std::wstring App_LastFileFolder;
extern std::wstring App_LastPickedFolder;

// Host version from ACADVER, e.g. 25.0.
extern double App_HostVersion;
// Base of "Korvix_Temp": 0 documents folder, 1 plug-in folder, 2 data folder,
// 3 none of them is writable.
extern int App_TempFolderKind;

// What the start-up needs of the host. Each member must be set.
struct App_HostAccess {
    // Full path of the host's executable.
    std::function<std::wstring()> HostExePath;
    // Full path of the plug-in module as the host reports it for this application.
    std::function<std::wstring()> ModulePath;
    // A host variable's string value ("" when the host has none).
    std::function<std::wstring(const std::wstring& name)> GetStringVar;
    // A host environment value; false when the host's call fails.
    std::function<bool(const std::wstring& name, std::wstring& value)> GetEnv;
};

// Works out every folder above, in the order host, plug-in, data (created),
// documents, host version, root prefixes, the four folder lists (each
// reported when none of its folders exists), then the temporary folder's base.
void App_InitPaths(const App_HostAccess& host);

// Tests whether the folder "Korvix_Temp" under the base of the kind (0
// documents, 1 plug-in, 2 data folder) can be written and read back. The
// test file "test.txt" stays in the folder.
bool App_TestTempFolder(int kind);

// An information message box with the caption, owned by the host's main window.
void App_ShowInfo(const std::wstring& text, const std::wstring& caption);
