#pragma once
// The host as it is installed in the sandbox: its program folder with acad.exe and the
// plot drivers, the user's profile folders (plotters, paper files, plot styles), its
// registry keys, and the reset of the whole live side of the host.
//
// The installed release is 2025 ("R25.0"), product "ACAD-8101:804" (the Simplified Chinese
// edition). Registry, as an installer of the host leaves it:
//   HKLM SOFTWARE\Autodesk\AutoCAD\R25.0                        CurVer = "ACAD-8101:804"
//   HKLM SOFTWARE\Autodesk\AutoCAD\R25.0\ACAD-8101:804          AcadLocation, ProductName
//   HKLM ...\ACAD-8101:804\Applications                         (modules to load, see cad/modules.h)
//   HKCU SOFTWARE\Autodesk\AutoCAD\R25.0\ACAD-8101:804\Profiles\<<Unnamed Profile>>\General
//        the environment values (cad/sysvars.h), and ...\Variables with TRUSTEDPATHS.

#include "cad/status.h"

#include <string>
#include <vector>

namespace cad {

inline constexpr const wchar_t* kHostReleaseKey = L"SOFTWARE\\Autodesk\\AutoCAD\\R25.0";
inline constexpr const wchar_t* kHostProductKey = L"SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-8101:804";
inline constexpr const wchar_t* kHostProfileKey =
    L"SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-8101:804\\Profiles\\<<Unnamed Profile>>";
inline constexpr const wchar_t* kHostProductName = L"AutoCAD 2025 - 简体中文 (Simplified Chinese)";

// The driver files of the host's Drv folder.
const std::vector<std::wstring>& hostDriverFiles();

// The host's folders (Windows paths, without a trailing backslash).
struct HostFolders {
    std::wstring program;      // C:\Program Files\Autodesk\AutoCAD 2025
    std::wstring executable;   // ...\acad.exe
    std::wstring drivers;      // ...\Drv
    std::wstring fonts;        // ...\Fonts
    std::wstring roamableRoot; // C:\Users\<user>\AppData\Roaming\Autodesk\AutoCAD 2025\R25.0\chs
    std::wstring localRoot;    // C:\Users\<user>\AppData\Local\Autodesk\AutoCAD 2025\R25.0\chs
    std::wstring plotters;     // <roamable>\Plotters
    std::wstring pmpFiles;     // <roamable>\Plotters\PMP Files
    std::wstring plotStyles;   // <roamable>\Plotters\Plot Styles
    std::wstring support;      // <roamable>\Support
};
// The folders for the sandbox's current user (follows APPDATA and LOCALAPPDATA of os).
HostFolders hostFolders();

// Creates what an installed host has and the sandbox still lacks: the folders, acad.exe and
// the driver files, the registry keys and the environment values of the profile, and the
// default plotter configurations (cad/plot_devices.h). What is there already is kept
// (values a user or an installer changed stay). Needs os::setRoot.
Status setUpHostSandbox();

// Takes the live side of the host back to a fresh start: documents closed (without
// reactors firing), modules unloaded, command groups, host-command hooks, reactors,
// watchers, menus, system variables, the command-line history and the input all reset,
// and the system's printer installed.
// Tests call it between cases; the drawing side (databases, classes) is not touched.
void resetHost();

} // namespace cad
