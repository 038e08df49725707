#pragma once
// Another program holding a file open, as a viewer holds the document it shows: it opened
// the file sharing it for reading only. While any hold on a file lasts, deleting it,
// renaming or moving it, replacing it (a copy onto it, a move onto it) and opening it for
// writing fail with sharingViolation and change nothing; so does deleting a folder that
// holds it, recursively, at that file. Reading the file, copying from it, listing it and
// its attributes work as usual.
//
// A hold belongs to the file itself, not to the spelling of its path: another spelling of
// the path, or another drive mapped onto the same folder, meets the same hold. Holds live
// in this process; the programs os starts and waits for do not see them.

#include "os/status.h"

#include <cstdint>
#include <string>

namespace os {

class FileHold {
public:
    FileHold() = default;
    ~FileHold(); // lets the file go
    FileHold(FileHold&& other) noexcept;
    FileHold& operator=(FileHold&& other) noexcept;
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    // Opens the file and holds it (a hold already kept by this object is let go first):
    // notFound when no file is there, accessDenied for a folder, or the path's own failure.
    Status open(const std::wstring& path);
    // Lets the file go; nothing when nothing is held.
    void close();
    bool isOpen() const { return held_; }

private:
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    bool held_ = false;
};

} // namespace os
