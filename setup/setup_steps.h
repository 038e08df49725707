// The installation steps: the running-host check, the copy of the package's
// files, the registration of the module for demand loading, the trusted path
// of every host profile, and the fonts and plot driver in the host's folders.
// Paths and texts are 8-bit strings in the system code page.
#pragma once

#include "setup_state.h"

#include <string>
#include <vector>

namespace os {
class RegKey;
}
namespace ui {
class ProgressCtrl;
class Wnd;
} // namespace ui

// The installer's message box caption (UTF-8 here, see Setup_Text).
inline constexpr const char* Setup_Caption = "Korvix软件安装";

struct Setup_CopyJob {
    // The dialog's folder text with one trailing backslash removed (it ends
    // with "\Korvix批打印软件").
    std::string InstallFolder;
    // Stepped once per directory entry looked at; its dialog owns the
    // messages. May be null.
    ui::ProgressCtrl* Progress = nullptr;
};

// The year in the module name that a release loads (2011 loads the 2010 module).
int Setup_FamilyYear(int release);

// True when a running process's executable name contains "acad.exe".
bool Setup_IsCadRunning();
// The package folder: "Data" beside the program, else the program's own folder
// when "KX_RodozAzad2010.arx" lies there. Otherwise false after telling the
// user (owner: the box's owner).
bool Setup_FindDataFolder(std::string& folder, ui::Wnd* owner = nullptr);
// Copies every file of the package folder into the install folder (three of
// them renamed, "Korvix.Ini" into the user's data folder when it has none).
// False only when the user chose Abort on a failed copy, or when there is no
// package folder.
bool Setup_CopyDataFiles(Setup_CopyJob& job);

// Registers the module with every ticked release (flags[year - 2007]), then
// adds the trusted path to every host profile of the user.
void Setup_RegisterReleases(Setup_State& state, const int flags[Setup_ReleaseCount]);
void Setup_RegisterRelease(Setup_State& state, int year);
void Setup_AddTrustedPath(Setup_State& state);
// The trusted-path list with the install folder added (see Setup_AddTrustedPath).
std::string Setup_TrustedPathsWith(const std::string& old, const std::string& installFolder);
// Appends the names of the key's subkeys that open for reading.
void Setup_ListSubkeys(const os::RegKey& key, std::vector<std::string>& names);

// Copies the two fonts into the "Fonts" folder of every host folder of a
// ticked release, and for 2008 the plot driver into its "Drv" folder.
void Setup_CopyFonts(Setup_State& state, const int flags[Setup_ReleaseCount]);
void Setup_CopyFontsToFolder(Setup_State& state, const std::string& cadFolder, bool driver);

// Clears the file's read-only attribute when it is set.
void Setup_ClearReadOnly(const std::string& path);
// 0 nothing there, 1 a file, 2 a directory.
int Setup_PathKind(const std::string& path);
