// The folder globals with the values they hold before start-up.
#include "core/app_folders.h"

// Each folder starts as "C:\" until App_InitPaths overwrites it.
std::wstring App_HostFolder = L"C:\\";
std::wstring App_PluginFolder = L"C:\\";
std::wstring App_DataFolder = L"C:\\";
std::wstring App_DocumentsFolder = L"C:\\";
// The version text and both last-used folders start empty.
std::wstring App_HostVersionText;
std::wstring App_LocalRootPrefix = L"C:\\";
std::wstring App_RoamableRootPrefix = L"C:\\";
std::wstring App_DriverFolders = L"C:\\";
std::wstring App_PrinterConfigFolders = L"C:\\";
std::wstring App_PrinterDescFolders = L"C:\\";
std::wstring App_PrinterStyleFolders = L"C:\\";
std::wstring App_LastFileFolder;
std::wstring App_LastPickedFolder;
// The version 0.0 and kind 0 also hold only until App_InitPaths runs.
double App_HostVersion = 0.0;
int App_TempFolderKind = 0;
