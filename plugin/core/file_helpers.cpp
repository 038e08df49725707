#include "core/file_helpers.h"

#include "core/app_folders.h"
#include "os/clock.h"
#include "os/file_system.h"

#include <cstdio>
#include <new>
#include <stdexcept>

namespace {

wchar_t asciiLower(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Replaces every occurrence of what in text by with, scanning left to right;
// inserted text is not scanned again.
void replaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
    if (what.empty()) return;
    std::wstring result;
    size_t from = 0;
    for (size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, from)) {
        result.append(text, from, at - from);
        result += with;
        from = at + what.size();
    }
    result.append(text, from, std::wstring::npos);
    text = std::move(result);
}

// True when a directory entry's name is fileName, compared without case the
// way the file system compares names. A name with wildcard characters cannot
// be a file's name and matches nothing.
bool isNamed(const std::wstring& entryName, const std::wstring& fileName) {
    if (fileName.find_first_of(L"*?") != std::wstring::npos) return false;
    return os::wildcardMatch(fileName, entryName);
}

// True when a listed folder is a link (a symbolic link or junction) to a
// folder elsewhere. Listings that do not report links give false.
template <typename Entry> bool isLinkedFolder(const Entry& e) {
    if constexpr (requires { e.link; }) {
        return e.folder && e.link;
    } else {
        return false;
    }
}

void deleteNamedFilesIn(const std::wstring& folder, const std::wstring& fileName, bool includeTop) {
    std::vector<os::FolderEntry> entries;
    if (os::listFolder(folder, entries) != os::Status::ok) return;
    for (const os::FolderEntry& e : entries) {
        if (isLinkedFolder(e)) {
            continue; // never walk out of the folder through a link
        } else if (e.folder) {
            deleteNamedFilesIn(e.path, fileName, true);
        } else if (includeTop && isNamed(e.name, fileName)) {
            os::deleteFile(e.path, true);
        }
    }
}

} // namespace

std::wstring File_MakeTimestampName(const std::wstring& prefix) {
    const os::LocalTime t = os::localTime();
    char digits[64];
    std::snprintf(digits, sizeof digits, "%d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    const std::string stamp = digits;
    // The first two digits of the year are dropped: 2025 gives "25".
    const std::string shortStamp = stamp.size() > 2 ? stamp.substr(2) : std::string();
    return prefix + std::wstring(shortStamp.begin(), shortStamp.end());
}

int File_GetPathKind(const std::wstring& path) {
    return static_cast<int>(os::pathKind(path));
}

void File_ClearReadOnly(const std::wstring& path) {
    bool readOnly = false;
    if (os::isReadOnly(path, readOnly) == os::Status::ok && readOnly) os::setReadOnly(path, false);
}

bool File_DeleteFile(const std::wstring& path) {
    File_ClearReadOnly(path);
    os::deleteFile(path);
    return !os::exists(path);
}

void File_DeleteFolderFiles(const std::wstring& folder) {
    std::vector<os::FolderEntry> files;
    if (os::listFolder(folder, files, os::ListFilter::files) != os::Status::ok) return;
    for (const os::FolderEntry& f : files) os::deleteFile(f.path, true);
}

void File_DeleteNamedFiles(const std::wstring& folder, const std::wstring& fileName, bool includeTop) {
    deleteNamedFilesIn(folder, fileName, includeTop);
}

bool File_RenameFile(const std::wstring& oldPath, const std::wstring& newPath) {
    File_ClearReadOnly(oldPath);
    if (os::renamePath(oldPath, newPath) != os::Status::ok) return false;
    return File_GetPathKind(newPath) == 1;
}

void File_ListFiles(const std::wstring& folder, std::vector<std::wstring>& list, bool recurse) {
    std::vector<os::FolderEntry> entries;
    if (os::listFolder(folder, entries) != os::Status::ok) return;
    for (const os::FolderEntry& e : entries) {
        const std::wstring path = folder + L"\\" + e.name;
        if (!e.folder) {
            list.push_back(path);
        } else if (recurse) {
            File_ListFiles(path, list, true);
        }
    }
}

void File_SetStringAt(std::vector<std::wstring>& list, int index, const std::wstring& text) {
    if (index < 0) return;
    const size_t at = static_cast<size_t>(index);
    try {
        if (at >= list.size()) list.resize(at + 1);
        list[at] = text;
    } catch (const std::bad_alloc&) {
        // no room to grow: the list stays as it was
    } catch (const std::length_error&) {
    }
}

void File_RemoveTrailingSlash(std::wstring& path) {
    if (path.size() > 1 && path.back() == L'\\') path.pop_back();
}

void File_ExpandRootFolders(std::wstring& list) {
    for (wchar_t& c : list) c = asciiLower(c);
    replaceAll(list, L"%localrootfolder%\\", L"%localrootfolder%");
    replaceAll(list, L"%roamablerootfolder%\\", L"%roamablerootfolder%");
    replaceAll(list, L"%localrootfolder%", App_LocalRootPrefix + L"\\");
    replaceAll(list, L"%roamablerootfolder%", App_RoamableRootPrefix + L"\\");
}

bool File_KeepExistingPaths(std::wstring& list) {
    std::wstring kept;
    size_t from = 0;
    while (from <= list.size()) {
        size_t end = list.find(L';', from);
        if (end == std::wstring::npos) end = list.size();
        std::wstring element = list.substr(from, end - from);
        from = end + 1;
        if (element.empty()) continue;
        File_RemoveTrailingSlash(element);
        if (!os::exists(element)) continue;
        if (!kept.empty()) kept += L';';
        kept += element;
    }
    list = std::move(kept);
    return !list.empty();
}
