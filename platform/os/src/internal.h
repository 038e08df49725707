#pragma once
// State and helpers shared by the os sources. Not part of the public interface.

#include "os/clock.h"
#include "os/registry.h"
#include "os/shell.h"
#include "os/status.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace os::detail {

// ---- registry tree -------------------------------------------------------
struct RegNode {
    std::wstring name;                                     // spelling as created
    std::map<std::wstring, std::unique_ptr<RegNode>> keys; // by folded name
    struct Stored {
        std::wstring name;
        RegValue value;
    };
    std::map<std::wstring, Stored> values; // by folded name
};

struct RegHive {
    RegNode top;
    bool loaded = false;
    // identity of the file as last read or written, to notice another process's writes
    std::int64_t stampSec = -1, stampNsec = -1, stampSize = -1;
    std::uint64_t stampIno = 0;
};

// ---- shell ---------------------------------------------------------------
struct Program {
    std::function<int(const ProgramCall&)> callable;
    std::string executable; // used when callable is empty
};

// ---- everything ----------------------------------------------------------
enum class ClockMode { real, fixed, offset };

struct State {
    std::string root;
    std::map<wchar_t, std::string> drives; // explicit mappings, upper-case letter

    unsigned codePage = 936;

    ClockMode clockMode = ClockMode::real;
    std::int64_t fixedSeconds = 0;
    int fixedMillisecond = 0;
    std::int64_t offsetSeconds = 0;

    std::uint32_t randomState = 1;

    std::map<std::wstring, std::pair<std::wstring, std::wstring>> env; // folded -> (name, value)
    std::wstring personal;

    RegHive hives[2];

    std::vector<ShellOpenRecord> shellOpens;
    std::function<void(const ShellOpenRecord&)> shellListener;
    std::map<std::wstring, Program> programs; // folded normalized path
    std::vector<ProcessEntry> processes;
    bool processListFails = false;

    std::wstring programPath; // set by setProgramPath; empty: the program's own file
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> heldFiles; // (device, inode) -> holds
};

State& state();

// Counts a change of the file system (see os::fileSystemChanges).
void noteFileSystemChange();

// Forgets the folders resolved so far (path.cpp): the sandbox's root or drives changed, or a
// program ran that may have changed anything.
void forgetResolvedFolders();

// Resets the code-page converter cache (codepage.cpp).
void resetCodePageCache();

// ---- text helpers --------------------------------------------------------
wchar_t foldChar(wchar_t c);                                    // upper case, locale independent
std::wstring fold(const std::wstring& s);                       // foldChar on every character
// A character as a file name or UTF-8 text stores it: a lone surrogate or a value beyond
// U+10FFFF cannot be stored and becomes U+FFFD, the replacement character.
inline wchar_t storableChar(wchar_t c) {
    const auto u = static_cast<std::uint32_t>(c);
    return (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF ? wchar_t(0xFFFD) : c;
}
int compareNames(const std::wstring& a, const std::wstring& b); // folded, then code points

// ---- paths ---------------------------------------------------------------
struct ParsedPath {
    wchar_t drive = L'C';            // upper case
    std::vector<std::wstring> parts; // after "." and ".." are resolved
};

// Parses a Windows path; wildcards "*" "?" are allowed in the last part when asked.
Status parsePath(const std::wstring& path, ParsedPath& parsed, bool wildcardsInLast = false);

// The Linux folder of a drive, or driveNotMapped.
Status driveFolder(wchar_t drive, std::string& folder);

struct Resolved {
    std::string linux;         // full Linux path
    std::string parentLinux;   // Linux path of the parent (the drive folder for its root)
    bool isRoot = false;       // the path is the drive's root
    bool exists = false;       // something exists at linux (lstat)
    bool parentExists = false; // the parent exists and is a folder
    std::wstring nameOnDisk;   // last component as found on disk (or as given)
    struct stat entry {};      // what lstat found at linux, when it exists
};

// Kind of what a resolved path names (follows a symbolic link): 0 missing, 1 file, 2 folder.
int resolvedKind(const Resolved& r);

// The clock the file system stamps changes with (the kernel's coarse clock, in nanoseconds).
std::int64_t changeClock();

// Whether a change time stat reported can be told from that of any later change: the change was
// made before the tick of the file system's clock that was current at clockBefore (changeClock,
// read before the stat), so any later change gets a later time. Otherwise another change within
// the same tick may get the same time, and what was read then is to be compared by its content.
// A time of whole seconds (a file system that keeps no finer ones) settles two seconds later.
bool changeSettled(const struct timespec& changed, std::int64_t clockBefore);

// Resolves a parsed path against the disk, matching components without case.
Status resolveParsed(const ParsedPath& parsed, Resolved& out);
Status resolve(const std::wstring& path, Resolved& out);

// Kind of a Linux path (follows symbolic links): 0 missing, 1 file, 2 folder.
int linuxKind(const std::string& linuxPath);

// Sets a Linux file's modification time (whole seconds).
bool stampFile(const std::string& linuxPath, std::int64_t seconds);

// Whether a Linux file carries the read-only attribute (no owner write bit).
bool linuxReadOnly(const std::string& linuxPath);

// Whether the Linux path is a held file (file_hold.cpp), or, with inFolder, a folder with a
// held file somewhere below it.
bool isHeld(const std::string& linuxPath, bool inFolder = false);

// Sets the default environment and Personal folder and creates their folders (environment.cpp).
void initDefaultEnvironment();

// Encoding of the os state for child programs (shell.cpp) and its reading (path.cpp).
std::vector<std::string> exportEnvironment();

} // namespace os::detail
