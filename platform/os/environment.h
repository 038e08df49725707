#pragma once
// Environment variables and the user's special folders, all inside the sandbox.
// Defaults after setRoot (user name "user"): USERPROFILE "C:\Users\user", APPDATA
// "C:\Users\user\AppData\Roaming", LOCALAPPDATA "C:\Users\user\AppData\Local",
// TEMP and TMP "C:\Users\user\AppData\Local\Temp", USERNAME "user"; the Personal folder
// "C:\Users\user\Documents". The Linux process environment is never consulted.

#include "os/status.h"

#include <string>

namespace os {

// Value of a variable (name without case); notFound when it is not set.
Status getEnv(const std::wstring& name, std::wstring& value);
// Sets a variable; an empty value removes it. invalidArgument for an empty name or one with "=".
Status setEnv(const std::wstring& name, const std::wstring& value);

enum class SpecialFolder { personal, appData, localAppData, profile };

// The folder's path; notFound when it has been set empty (the shell cannot tell).
// appData, localAppData and profile follow APPDATA, LOCALAPPDATA and USERPROFILE.
Status specialFolder(SpecialFolder which, std::wstring& path);
// Sets the Personal folder (or, for the others, the variable behind it).
Status setSpecialFolder(SpecialFolder which, const std::wstring& path);

// The running program's own file as a Windows path, as the system reports it to the program:
// the path given to setProgramPath, else the program's Linux file through the drive mapping
// (a program lying in a mapped drive's folder is found there). notFound when the file lies
// outside the root and every mapped drive.
Status programPath(std::wstring& path);
// Sets the program's own path (tests; an empty path goes back to the program's Linux file).
void setProgramPath(const std::wstring& path);

} // namespace os
