#pragma once
// The sandbox and Windows paths.
//
// Every Windows path "X:\a\b" lives on the Linux file system: drive X is the
// folder <root>/X (or the folder mapDrive gave it), each component is matched
// without case against what exists (the spelling on disk wins), a component
// that does not exist keeps the spelling given. "\" and "/" both separate;
// "." is dropped and ".." never climbs above the drive's folder. UNC paths,
// relative paths and drives that are not mapped fail.

#include "os/status.h"

#include <string>

namespace os {

// Forgets all os state (drives, environment, clock, random seed, code page,
// registry cache, shell records and registrations, process list) and drops the root.
void reset();

// Makes linuxDir (created when missing) the sandbox root: drive C is <root>/C, the
// registry lives in <root>/registry, the default user folders under
// "C:\Users\<user>" are created. Calls reset() first.
Status setRoot(const std::string& linuxDir);

// The sandbox root as set by setRoot (empty before).
const std::string& root();

// Maps drive letter (A-Z, either case) to a Linux folder, which must exist.
Status mapDrive(wchar_t letter, const std::string& linuxDir);

// Windows path to its Linux path (components resolved without case, missing ones as given).
Status toLinux(const std::wstring& winPath, std::string& linuxPath);

// Linux path inside a drive's folder to its Windows path ("C:\..."); fails outside every drive.
Status fromLinux(const std::string& linuxPath, std::wstring& winPath);

// The form under which the file system matches a name without case, as it will be stored:
// what a name cannot hold (a lone surrogate, a value beyond U+10FFFF) becomes U+FFFD, as
// the name on disk has it, and every character is upper-cased by the file system's own
// table, whatever the program's locale (full-width Latin, accented Latin, Cyrillic and
// Greek letters fold too; nothing outside ASCII folds onto ASCII). Two names reach the
// same file exactly when their folded forms are equal; the file system itself matches
// names by this form.
std::wstring foldName(const std::wstring& name);

// Canonical Windows form: upper-case drive letter, backslashes, "." and ".." resolved,
// no trailing backslash except after the drive ("C:\"). Does not touch the disk.
Status normalizePath(const std::wstring& winPath, std::wstring& normalized);

// Restores root, drive mappings, environment, clock and code page from the variables that
// startAndWait passes to a child program (LUMETA_OS_*). Call at the start of such a program.
Status initFromProcessEnvironment();

} // namespace os
