// Environment variables and special folders, kept in the os state (never the Linux ones).

#include "os/environment.h"

#include "internal.h"
#include "os/file_system.h"
#include "os/path.h"

#include <filesystem>

namespace os {

using namespace detail;

namespace detail {

// The user name is always "user"; the documents folder is kept in the state, not in a variable.
// AppData\Local is not named itself but lies on the path to Temp.
void initDefaultEnvironment() {
    const std::wstring user = L"user";
    const std::wstring profile = L"C:\\Users\\" + user;
    setEnv(L"USERNAME", user);
    setEnv(L"USERPROFILE", profile);
    setEnv(L"APPDATA", profile + L"\\AppData\\Roaming");
    setEnv(L"LOCALAPPDATA", profile + L"\\AppData\\Local");
    setEnv(L"TEMP", profile + L"\\AppData\\Local\\Temp");
    setEnv(L"TMP", profile + L"\\AppData\\Local\\Temp");
    state().personal = profile + L"\\Documents";
    createFolders(profile + L"\\AppData\\Roaming");
    createFolders(profile + L"\\AppData\\Local\\Temp");
    createFolders(profile + L"\\Documents");
}

} // namespace detail

Status getEnv(const std::wstring& name, std::wstring& value) {
    auto& env = state().env;
    // Variables are keyed by their folded name, so "path" and "PATH" find the same entry; the pair
    // holds the stored spelling and the value.
    auto it = env.find(fold(name));
    if (it == env.end()) return Status::notFound;
    value = it->second.second;
    return Status::ok;
}

Status setEnv(const std::wstring& name, const std::wstring& value) {
    // An empty name or one holding '=' or NUL is refused, since it could not be written out as a
    // name=value entry.
    if (name.empty() || name.find(L'=') != std::wstring::npos || name.find(L'\0') != std::wstring::npos)
        return Status::invalidArgument;
    auto& env = state().env;
    // An empty value deletes the variable, so a later getEnv gives notFound rather than "".
    if (value.empty()) {
        env.erase(fold(name));
        return Status::ok;
    }
    auto key = fold(name);
    auto it = env.find(key);
    if (it != env.end())
        it->second.second = value; // the name keeps its first spelling, as on Windows
    else
        env.emplace(key, std::make_pair(name, value));
    return Status::ok;
}

namespace {

// The documents folder has no variable and yields nullptr; the trailing return covers values
// outside the enum.
const wchar_t* variableOf(SpecialFolder which) {
    switch (which) {
    case SpecialFolder::appData:
        return L"APPDATA";
    case SpecialFolder::localAppData:
        return L"LOCALAPPDATA";
    case SpecialFolder::profile:
        return L"USERPROFILE";
    case SpecialFolder::personal:
        return nullptr;
    }
    return nullptr;
}

} // namespace

Status specialFolder(SpecialFolder which, std::wstring& path) {
    const wchar_t* var = variableOf(which);
    // The documents folder is read from the state; an empty one counts as not set.
    if (!var) {
        if (state().personal.empty()) return Status::notFound;
        path = state().personal;
        return Status::ok;
    }
    return getEnv(var, path);
}

Status setSpecialFolder(SpecialFolder which, const std::wstring& path) {
    // normalizePath only checks that the path is a valid Windows path; the normalized form is
    // thrown away and the path is stored as given. An empty path clears the folder, and for a
    // variable-backed one setEnv deletes the variable.
    if (!path.empty()) {
        std::wstring norm;
        if (Status st = normalizePath(path, norm); st != Status::ok) return st;
    }
    const wchar_t* var = variableOf(which);
    if (!var) {
        state().personal = path;
        return Status::ok;
    }
    return setEnv(var, path);
}

Status programPath(std::wstring& path) {
    // A path set through setProgramPath wins; otherwise the running executable's Linux path is
    // mapped back, and one outside every drive gives notFound.
    if (!state().programPath.empty()) {
        path = state().programPath;
        return Status::ok;
    }
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return Status::notFound;
    return fromLinux(self.string(), path) == Status::ok ? Status::ok : Status::notFound;
}

void setProgramPath(const std::wstring& path) {
    state().programPath = path;
}

} // namespace os
