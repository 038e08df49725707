#include "setup_state.h"

#include "os/codepage.h"

#include <cstdint>
#include <cstdio>

Setup_State Setup_GlobalState;

std::string Setup_Text(const char* utf8) {
    return os::toAnsi(os::fromUtf8(utf8));
}

std::wstring Setup_Wide(const std::string& ansi) {
    return os::fromAnsi(ansi);
}

std::string Setup_Ansi(const std::wstring& wide) {
    return os::toAnsi(wide);
}

namespace {

// Key names are read into buffers of 256 characters, values into 256 bytes.
constexpr std::size_t kNameChars = 256;
constexpr std::size_t kValueBytes = 256;

// The names of the key's subkeys, by index up to the count the key reports;
// a name that cannot be read is passed over.
std::vector<std::string> subkeyNames(const os::RegKey& key) {
    std::vector<std::string> names;
    std::uint32_t count = 0;
    if (os::regSubKeyCount(key, count) != os::Status::ok) return names;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::wstring name;
        if (os::regEnumSubKey(key, i, name, kNameChars) == os::Status::ok) names.push_back(Setup_Ansi(name));
    }
    return names;
}

// Runs one search of the release key for the value name and returns what it
// found as (key path, value) lists.
void searchRelease(Setup_State& state, const os::RegKey& release, const std::string& base, const char* value,
                   std::vector<std::string>& paths, std::vector<std::string>& values) {
    state.SearchedValue = value;
    state.FoundKeyPaths.clear();
    state.FoundValues.clear();
    Setup_FindValues(state, release, "", "", base);
    paths = state.FoundKeyPaths;
    values = state.FoundValues;
}

// The walk under one "...\Autodesk\AutoCAD" key: every product key that holds
// both a host folder and a product name naming a year from 2007 up to
// lastYear is listed under the first such year its name holds.
void scanView(Setup_State& state, const std::string& root, int lastYear) {
    os::RegKey top;
    if (os::regOpenKey(os::RegRoot::localMachine, Setup_Wide(root), os::RegAccess::read, top) !=
        os::Status::ok)
        return;
    for (const std::string& name : subkeyNames(top)) {
        const std::string base = root + "\\" + name + "\\";
        os::RegKey release;
        if (os::regOpenKey(top, Setup_Wide(name), os::RegAccess::read, release) != os::Status::ok) continue;
        std::vector<std::string> folderPaths, folders, namePaths, products;
        searchRelease(state, release, base, "AcadLocation", folderPaths, folders);
        searchRelease(state, release, base, "ProductName", namePaths, products);
        for (std::size_t a = 0; a < folderPaths.size(); ++a)
            for (std::size_t b = 0; b < namePaths.size(); ++b) {
                if (namePaths[b] != folderPaths[a]) continue;
                for (int year = Setup_FirstRelease; year <= lastYear; ++year) {
                    if (products[b].find(std::to_string(year)) == std::string::npos) continue;
                    state.ProductKeys[year - Setup_FirstRelease].push_back(folderPaths[a]);
                    state.CadFolders[year - Setup_FirstRelease].push_back(folders[a]);
                    break;
                }
            }
    }
}

} // namespace

void Setup_FindValues(Setup_State& state, const os::RegKey& parent, const std::string& subKey,
                      const std::string& relPath, const std::string& basePath) {
    os::RegKey key;
    if (os::regOpenKey(parent, Setup_Wide(subKey), os::RegAccess::read, key) != os::Status::ok) return;
    os::RegValue value;
    if (os::regQueryValue(key, Setup_Wide(state.SearchedValue), value, kValueBytes, os::RegChars::ansi) ==
        os::Status::ok) {
        state.FoundKeyPaths.push_back(basePath + relPath);
        state.FoundValues.push_back(value.type == os::RegType::dword ? std::string()
                                                                     : Setup_Ansi(value.text));
        return;
    }
    for (const std::string& name : subkeyNames(key))
        Setup_FindValues(state, key, name, relPath + name + "\\", basePath);
}

void Setup_ScanRegistryWow64(Setup_State& state) {
    scanView(state, "SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD", 2009);
}

void Setup_ScanRegistry(Setup_State& state) {
    Setup_ScanRegistryWow64(state);
    scanView(state, "SOFTWARE\\Autodesk\\AutoCAD", Setup_LastRelease);
}
