// Files held open by another program.

#include "os/file_hold.h"

#include "internal.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <utility>

namespace os {

using namespace detail;

namespace detail {

// Finds a regular file by its device and inode, so a held file counts as held under any name or
// hard link that reaches it. With inFolder set, a real folder is walked depth first, and the first
// held file found anywhere under it ends the walk. An empty held set answers false before any stat
// is made.
bool isHeld(const std::string& linuxPath, bool inFolder) {
    const auto& held = state().heldFiles;
    if (held.empty()) return false;
    struct stat st, link;
    if (::stat(linuxPath.c_str(), &st) != 0) return false;
    // stat follows links, so a link that points to a held file is itself reported as held.
    if (S_ISREG(st.st_mode))
        return held.count({static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}) !=
               0;
    // A linked folder is not entered, as recursive walks do not enter it.
    if (!inFolder || !S_ISDIR(st.st_mode) || ::lstat(linuxPath.c_str(), &link) != 0 || S_ISLNK(link.st_mode))
        return false;
    DIR* d = ::opendir(linuxPath.c_str());
    if (!d) return false;
    bool found = false;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (isHeld(linuxPath + "/" + e->d_name, true)) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

} // namespace detail

FileHold::~FileHold() {
    close();
}

// The source's held_ is cleared, so only one of the two objects gives the count back on close.
FileHold::FileHold(FileHold&& other) noexcept
    : device_(other.device_), inode_(other.inode_), held_(std::exchange(other.held_, false)) {}

FileHold& FileHold::operator=(FileHold&& other) noexcept {
    if (this != &other) {
        // Any hold this object already has is given back before it takes over the other's hold.
        close();
        device_ = other.device_;
        inode_ = other.inode_;
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

Status FileHold::open(const std::wstring& path) {
    // A hold already in place is given back first, so calling open twice never leaves a count
    // behind.
    close();
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    struct stat st;
    if (::stat(r.linux.c_str(), &st) != 0) return Status::notFound;
    if (!S_ISREG(st.st_mode)) return Status::accessDenied;
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    // Holds are counted per identity. Two opens of the same file give a count of 2, and the file
    // stays held until both have closed.
    ++state().heldFiles[{device_, inode_}];
    held_ = true;
    return Status::ok;
}

void FileHold::close() {
    // The exchange makes close do nothing on a hold that was never opened, was moved from, or was
    // already closed.
    if (!std::exchange(held_, false)) return;
    // The state may have been reset meanwhile (tests): then there is nothing to let go.
    auto& held = state().heldFiles;
    auto it = held.find({device_, inode_});
    if (it != held.end() && --it->second <= 0) held.erase(it);
}

} // namespace os
