#pragma once
// Files and folders by Windows path (see os/path.h for the mapping).
// Modification times are whole seconds since 1970-01-01 UTC; files written through
// os get the os clock's time, so tests that set the clock control them.
// A file another program holds open (os/file_hold.h) cannot be deleted, moved or replaced
// meanwhile: those calls fail with sharingViolation.

#include "os/status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace os {

enum class PathKind { missing = 0, file = 1, folder = 2 };

// True when a file or folder exists at the path (no wildcards).
bool exists(const std::wstring& path);

// Kind of the first entry a directory search for the path finds; "*" and "?" may
// appear in the last component (matched without case, "*.*" matches every name).
// Entries are searched in name order; "." and ".." are never matched.
PathKind pathKind(const std::wstring& path);

// Whether a new file or folder may take the path, as the host's file system judges names:
// nameTooLong for a path of more than 259 characters (or a name of more than 255), or for a name
// the file system under the sandbox cannot hold (its UTF-8 form longer than that file system's
// names, 255 bytes on the common ones: 86 CJK characters and ".pdf" are too long for the folder),
// reservedName for a device's name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-COM9 and
// LPT1-LPT9 with the superscripts ¹ ² ³ for 1 to 3 too, in any case and with any
// extension) or a name ending in a dot or a blank; ok otherwise (also for a path that is no
// valid path at all, which the call that uses it refuses). Every call that creates or writes a
// file or folder (opening for writing, copying, moving, creating folders) fails so and makes
// nothing; reason, when given, says why in words ("the name is too long ...").
Status checkNewName(const std::wstring& path, std::wstring* reason = nullptr);

// Creates one folder level; alreadyExists when something is there, notFound without parent.
Status createFolder(const std::wstring& path);

// Creates the folder and every missing parent; ok when the folder already exists.
Status createFolders(const std::wstring& path);

// Deletes a file; a read-only file fails with accessDenied unless clearReadOnly is set.
Status deleteFile(const std::wstring& path, bool clearReadOnly = false);

// Deletes a folder: an empty one, or with recursive its whole content (read-only files too).
Status deleteFolder(const std::wstring& path, bool recursive = false);

// A path in the folder of `path` under a short name of this process's own (".<tag><process
// id>.part"), through which a file is written and then renamed to `path`: the file's own name
// with a suffix would not fit where that name just fits. Does not touch the disk. Attempts
// after the first give further names (".<tag><process id>-<attempt>.part"), for a caller that
// finds a name taken (left over by an earlier process of the same id).
std::wstring temporaryPathBeside(const std::wstring& path, const std::wstring& tag, unsigned attempt = 0);

// Moves a file or folder; fails with alreadyExists when the target exists (unless it is the
// same entry spelled in another case, which renames it).
Status renamePath(const std::wstring& from, const std::wstring& to);

// Copies a file with its modification time and read-only attribute; an existing target
// fails with alreadyExists unless overwrite is set, and a read-only target with accessDenied.
Status copyFile(const std::wstring& from, const std::wstring& to, bool overwrite);

// Read-only attribute of a file or folder.
Status isReadOnly(const std::wstring& path, bool& readOnly);
Status setReadOnly(const std::wstring& path, bool readOnly);

// Last modification time in whole seconds.
Status modificationTime(const std::wstring& path, std::int64_t& seconds);
Status setModificationTime(const std::wstring& path, std::int64_t seconds);

// Size of a file in bytes.
Status fileSize(const std::wstring& path, std::uint64_t& size);

// What makes a file itself, whatever path reaches it (another spelling of the path, "." and
// ".." in it, a link): the same for every path to one file, different for different files.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    // Written out rather than defaulted: the PDF merge programs' fuzz targets compile this
    // header as C++17, which the PDF library's headers need with clang.
    friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
        return a.device == b.device && a.inode == b.inode;
    }
    friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
    friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
        return a.device != b.device ? a.device < b.device : a.inode < b.inode;
    }
};

// How a file or folder stands now: its identity, its size and the times of its last write and
// of its last change (of its bytes, names or attributes), to the nanosecond where the file system
// keeps them. Whatever changes a file, here or in another program, moves its change time, so a
// file rewritten in the same second at the same size, or with its old write time put back, gets
// another stamp; a file put in its place has another identity. The file system's clock moves in
// ticks, though: a stamp taken within the tick of the last change is not settled, because a
// change in that tick can leave the same stamp. Whoever keeps what it read from a file can keep
// it while the file's stamp is the one taken before reading it, if that stamp was settled, and
// compares the bytes otherwise.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;              // 0 for a folder
    std::int64_t modified = 0, changed = 0; // nanoseconds since 1970-01-01 UTC
    bool folder = false;
    bool settled = false; // not part of the comparison
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.identity == b.identity && a.size == b.size && a.modified == b.modified &&
               a.changed == b.changed && a.folder == b.folder;
    }
    friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};

// The stamp of the file or folder at the path (what a link leads to); notFound when nothing is
// there.
Status fileStamp(const std::wstring& path, FileStamp& stamp);

// Reads a regular file whole when it holds at most maxBytes bytes, with its identity. Anything
// but a regular file is refused without being read (accessDenied: a pipe would wait for a
// writer, a device may never end), and so is a larger file (moreData), also one that grows
// past maxBytes while it is read. bytes and identity are left as they were on failure.
Status readRegularFile(const std::wstring& path, std::uint64_t maxBytes, std::string& bytes,
                       FileIdentity* identity = nullptr);

enum class ListFilter { files = 1, folders = 2, both = 3 };

struct FolderEntry {
    std::wstring name; // spelling on disk
    std::wstring path; // the listed folder's path as given + "\" + name
    bool folder = false;
    bool readOnly = false;
    bool link = false; // a symbolic link or junction (a reparse point): recursive walks do not enter it
    std::uint64_t size = 0;
    std::int64_t modified = 0;
};

// Lists a folder sorted by name (without case, then by code point); with recursive each
// subfolder's content follows the subfolder's own place in the list; linked folders are listed
// but not entered, so a walk never leaves the tree it was given. pattern filters the
// names reported (wildcards as pathKind; subfolders are walked whatever their name).
Status listFolder(const std::wstring& folder, std::vector<FolderEntry>& entries,
                  ListFilter filter = ListFilter::both, bool recursive = false,
                  const std::wstring& pattern = L"*");

// A count that grows with every change made through os to files and folders (writes,
// creations, deletions, moves, copies, attributes, times), with every program run and
// with every change of the sandbox's root or drives. Whoever keeps what it read from
// files can keep it while the count stands; a change made by another program is not
// counted until one of those happens.
std::uint64_t fileSystemChanges();

// True when name matches the wildcard pattern ("*", "?", without case, "*.*" matches all).
bool wildcardMatch(const std::wstring& pattern, const std::wstring& name);

} // namespace os
