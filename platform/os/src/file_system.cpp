// Files and folders by Windows path.

#include "os/file_system.h"

#include "internal.h"
#include "os/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

using namespace detail;

namespace detail {

// Sets only the modification time, in whole seconds; UTIME_OMIT leaves the access time as it is. A
// flag of 0 follows links, so a link's target gets the stamp.
bool stampFile(const std::string& linuxPath, std::int64_t seconds) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = 0;
    return ::utimensat(AT_FDCWD, linuxPath.c_str(), times, 0) == 0;
}

// The read-only attribute is the absent owner write bit. Checked by os itself, because the
// Linux permission bits do not stop a privileged user.
bool linuxReadOnly(const std::string& linuxPath) {
    struct stat st;
    // A folder or a path that cannot be stat'ed is never reported as read-only.
    return ::stat(linuxPath.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

} // namespace detail

namespace {

// Maps more codes than errnoStatus does: EEXIST, ENOTEMPTY and EINVAL each get their own status,
// and EBUSY counts as access denied.
Status fromErrno(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR:
        return Status::notFound;
    case EEXIST:
        return Status::alreadyExists;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return Status::accessDenied;
    case ENOTEMPTY:
        return Status::notEmpty;
    case EINVAL:
        return Status::invalidArgument;
    default:
        return Status::ioError;
    }
}

bool hasWildcard(const std::wstring& s) {
    return s.find_first_of(L"*?") != std::wstring::npos;
}

// A '?' matches any one character; other characters are compared after foldChar. On a mismatch,
// the last '*' takes one more character and matching resumes right after it. "a*c" matches
// "abcbc": the 'c' at index 2 leaves "bc" unmatched, so the star grows until the final 'c' lines
// up.
bool matchFrom(const std::wstring& p, size_t pi, const std::wstring& n, size_t ni) {
    // iterative glob with backtracking over the last "*"
    size_t starP = std::wstring::npos, starN = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == L'?' || foldChar(p[pi]) == foldChar(n[ni]))) {
            ++pi;
            ++ni;
        } else if (pi < p.size() && p[pi] == L'*') {
            starP = pi++;
            starN = ni;
        } else if (starP != std::wstring::npos) {
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == L'*') ++pi;
    return pi == p.size();
}

struct RawEntry {
    std::wstring name;
    // The raw bytes as read from the folder, used to build Linux paths.
    std::string linuxName;
};

// Entries of a Linux folder (without "." and ".."), sorted by name.
bool readFolder(const std::string& dir, std::vector<RawEntry>& out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        out.push_back({fromUtf8(e->d_name), e->d_name});
    }
    ::closedir(d);
    // Sorting by compareNames gives every listing a fixed order, whatever order readdir returned.
    std::sort(out.begin(), out.end(),
              [](const RawEntry& a, const RawEntry& b) { return compareNames(a.name, b.name) < 0; });
    return true;
}

std::string join(const std::string& dir, const std::string& name) {
    // join("/", "a") gives "/a", not "//a".
    return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

Status removeTree(const std::string& dir) {
    std::vector<RawEntry> entries;
    if (!readFolder(dir, entries)) return fromErrno(errno);
    for (auto& e : entries) {
        std::string p = join(dir, e.linuxName);
        struct stat st;
        // lstat is used so that links, including links to folders, are unlinked and not followed.
        // An entry that vanishes meanwhile is skipped.
        if (::lstat(p.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // The first failure stops the removal, and whatever was already removed stays gone.
            if (Status s = removeTree(p); s != Status::ok) return s;
        } else if (::unlink(p.c_str()) != 0) {
            return fromErrno(errno);
        }
    }
    return ::rmdir(dir.c_str()) == 0 ? Status::ok : fromErrno(errno);
}

Status copyBytes(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fromErrno(errno);
    // The target is created with mode 0644 or truncated, so after a failure it holds a partial
    // copy; the callers remove it when they created it.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        int e = errno;
        ::close(in);
        return fromErrno(e);
    }
    char buf[65536];
    Status result = Status::ok;
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            result = Status::ioError;
            break;
        }
        // The inner loop writes whatever a short write left over.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                // This continue stays in the inner loop and retries the write of the same
                // remainder.
                if (errno == EINTR) continue;
                result = Status::ioError;
                break;
            }
            done += w;
        }
        if (result != Status::ok) break;
    }
    ::close(in);
    // Closing the target can report a write error that was held back, so its result counts toward
    // the outcome.
    if (::close(out) != 0 && result == Status::ok) result = Status::ioError;
    return result;
}

void listInto(const std::string& linuxDir, const std::wstring& winDir, std::vector<FolderEntry>& out,
              ListFilter filter, bool recursive, const std::wstring& pattern) {
    std::vector<RawEntry> raw;
    if (!readFolder(linuxDir, raw)) return;
    std::wstring base = winDir;
    // "C:\x" becomes "C:\x\", so entries come out as "C:\x\name". A winDir that already ends in
    // either separator is kept as it is.
    if (base.empty() || (base.back() != L'\\' && base.back() != L'/')) base += L'\\';
    for (auto& e : raw) {
        std::string lp = join(linuxDir, e.linuxName);
        struct stat st;
        // stat follows links, so a link to a folder is listed as a folder. A link whose target is
        // gone is skipped.
        if (::stat(lp.c_str(), &st) != 0) continue; // dangling link
        struct stat lst;
        FolderEntry fe;
        fe.link = ::lstat(lp.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
        fe.name = e.name;
        fe.path = base + e.name;
        fe.folder = S_ISDIR(st.st_mode);
        fe.readOnly = !fe.folder && !(st.st_mode & S_IWUSR);
        fe.size = fe.folder ? 0 : static_cast<std::uint64_t>(st.st_size);
        fe.modified = st.st_mtim.tv_sec;
        // Bit 1 of the filter asks for files and bit 2 for folders.
        const bool wanted = fe.folder ? (static_cast<int>(filter) & 2) : (static_cast<int>(filter) & 1);
        // These are copied before fe is moved into out, because fe is no longer usable after the
        // move.
        const bool folder = fe.folder;
        const std::wstring path = fe.path;
        const bool link = fe.link;
        if (wanted && wildcardMatch(pattern, e.name)) out.push_back(std::move(fe));
        // Recursion goes into every folder, matching or not, so the pattern filters only what is
        // listed. Linked folders are listed but never entered.
        if (folder && recursive && !link) listInto(lp, path, out, filter, recursive, pattern);
    }
}

} // namespace

bool wildcardMatch(const std::wstring& pattern, const std::wstring& name) {
    // "*.*" is taken to match every name, names without a dot included.
    if (pattern == L"*.*" || pattern == L"*") return true;
    return matchFrom(pattern, 0, name, 0);
}

bool exists(const std::wstring& path) {
    Resolved r;
    if (resolve(path, r) != Status::ok) return false;
    // A drive's root always exists.
    return r.isRoot || resolvedKind(r) != 0;
}

PathKind pathKind(const std::wstring& path) {
    ParsedPath parsed;
    if (parsePath(path, parsed, true) != Status::ok) return PathKind::missing;
    // A wildcard is honoured only in the last part of the path. The folder is searched in sorted
    // order, and the first matching entry with a nonzero kind decides the result.
    if (!parsed.parts.empty() && hasWildcard(parsed.parts.back())) {
        const std::wstring pattern = parsed.parts.back();
        parsed.parts.pop_back();
        Resolved dir;
        if (resolveParsed(parsed, dir) != Status::ok || linuxKind(dir.linux) != 2) return PathKind::missing;
        std::vector<RawEntry> raw;
        if (!readFolder(dir.linux, raw)) return PathKind::missing;
        for (auto& e : raw) {
            if (!wildcardMatch(pattern, e.name)) continue;
            int k = linuxKind(join(dir.linux, e.linuxName));
            if (k) return static_cast<PathKind>(k);
        }
        return PathKind::missing;
    }
    Resolved r;
    if (resolveParsed(parsed, r) != Status::ok) return PathKind::missing;
    return static_cast<PathKind>(resolvedKind(r));
}

Status createFolder(const std::wstring& path) {
    noteFileSystemChange();
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    // An existing target is reported before a missing parent, and a missing parent before a bad
    // name.
    if (r.isRoot || r.exists) return Status::alreadyExists;
    if (!r.parentExists) return Status::notFound;
    if (Status s = checkNewName(path); s != Status::ok) return s;
    return ::mkdir(r.linux.c_str(), 0755) == 0 ? Status::ok : fromErrno(errno);
}

// Checks the name of every missing level first, then makes the levels in order. An existing level
// is accepted whatever its name. For C:\a\b\c where only C:\a exists, b and c are checked and then
// made. If a mkdir fails partway, the levels made before it remain.
Status createFolders(const std::wstring& path) {
    noteFileSystemChange();
    ParsedPath parsed;
    if (Status s = parsePath(path, parsed); s != Status::ok) return s;
    std::string drive;
    if (Status s = driveFolder(parsed.drive, drive); s != Status::ok) return s;
    // Refused before any level is made, so that a refusal leaves nothing behind.
    std::wstring level(1, parsed.drive);
    level += L':';
    for (auto& part : parsed.parts) {
        level += L'\\' + part;
        if (pathKind(level) == PathKind::missing)
            if (Status s = checkNewName(level); s != Status::ok) return s;
    }
    ParsedPath step;
    step.drive = parsed.drive;
    for (auto& part : parsed.parts) {
        step.parts.push_back(part);
        Resolved r;
        if (Status s = resolveParsed(step, r); s != Status::ok) return s;
        const int kind = linuxKind(r.linux);
        if (kind == 2) continue;
        // A file standing at one of the levels stops the walk.
        if (kind == 1) return Status::alreadyExists; // a file stands where a folder should be
        if (::mkdir(r.linux.c_str(), 0755) != 0) return fromErrno(errno);
    }
    return Status::ok;
}

Status deleteFile(const std::wstring& path, bool clearReadOnly) {
    noteFileSystemChange();
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    const int kind = linuxKind(r.linux);
    if (kind == 0) return Status::notFound;
    if (kind == 2) return Status::accessDenied;
    if (isHeld(r.linux)) return Status::sharingViolation;
    // Only the owner's write bit is added back. The result of chmod is not checked, so the unlink
    // that follows may still fail.
    if (linuxReadOnly(r.linux)) {
        if (!clearReadOnly) return Status::accessDenied;
        struct stat st;
        // The mask 07777 keeps the permission bits and the setuid, setgid and sticky bits.
        if (::stat(r.linux.c_str(), &st) == 0) ::chmod(r.linux.c_str(), (st.st_mode & 07777) | S_IWUSR);
    }
    return ::unlink(r.linux.c_str()) == 0 ? Status::ok : fromErrno(errno);
}

Status deleteFolder(const std::wstring& path, bool recursive) {
    noteFileSystemChange();
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    if (r.isRoot) return Status::accessDenied; // a drive's root is never removed
    const int kind = linuxKind(r.linux);
    if (kind == 0) return Status::notFound;
    if (kind == 1) return Status::invalidArgument;
    struct stat st;
    // A linked folder is refused whether or not the delete is recursive, so its target is never
    // touched.
    if (::lstat(r.linux.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return Status::accessDenied;
    // Refused before anything goes, so that a held file never leaves a half-deleted tree.
    if (recursive && isHeld(r.linux, true)) return Status::sharingViolation;
    if (recursive) return removeTree(r.linux);
    return ::rmdir(r.linux.c_str()) == 0 ? Status::ok : fromErrno(errno);
}

// Puts a hidden name next to path. For path "C:\d\f.txt", tag "save", process id 123 and attempt
// 2, the result is "C:\d\.save123-2.part". Attempt 0 adds no suffix, and a path without a
// separator gives a bare name.
std::wstring temporaryPathBeside(const std::wstring& path, const std::wstring& tag, unsigned attempt) {
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    const std::wstring further = attempt == 0 ? std::wstring() : L"-" + std::to_wstring(attempt);
    return folder + L"." + tag + std::to_wstring(::getpid()) + further + L".part";
}

Status renamePath(const std::wstring& from, const std::wstring& to) {
    noteFileSystemChange();
    Resolved a, b;
    if (Status s = resolve(from, a); s != Status::ok) return s;
    if (Status s = resolve(to, b); s != Status::ok) return s;
    if (Status s = checkNewName(to); s != Status::ok) return s;
    if (a.isRoot || b.isRoot) return Status::accessDenied;
    if (linuxKind(a.linux) == 0) return Status::notFound;
    if (!b.parentExists) return Status::notFound;
    // A held file, or a folder holding one, stays where it is.
    if (isHeld(a.linux, true)) return Status::sharingViolation;
    // A different entry already at the target is never replaced; only the same entry under another
    // spelling goes on.
    if (b.exists) {
        struct stat sa, sb;
        const bool same = ::lstat(a.linux.c_str(), &sa) == 0 && ::lstat(b.linux.c_str(), &sb) == 0 &&
                          sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
        if (!same) return Status::alreadyExists;
        // the same entry in another spelling: rename it to the spelling given
        ParsedPath pp;
        parsePath(to, pp);
        // The target is rebuilt from the parent's Linux path plus the last part exactly as given,
        // so renaming "a.txt" to "A.TXT" changes the case on disk.
        b.linux = b.parentLinux + "/" + toUtf8(pp.parts.back());
        // The same spelling on both sides is a rename that has nothing to do.
        if (b.linux == a.linux) return Status::ok;
    }
    // a folder moved into itself is refused
    if (linuxKind(a.linux) == 2 && b.linux.compare(0, a.linux.size() + 1, a.linux + "/") == 0)
        return Status::invalidArgument;
    if (::rename(a.linux.c_str(), b.linux.c_str()) == 0) return Status::ok;
    // The fallback applies only to files. A folder that would have to cross file systems fails
    // with the status that EXDEV maps to.
    if (errno == EXDEV && linuxKind(a.linux) == 1) {
        // another file system (a mapped drive): copy, keep the time, then remove the original
        struct stat st;
        ::stat(a.linux.c_str(), &st);
        if (Status s = copyBytes(a.linux, b.linux); s != Status::ok) {
            ::unlink(b.linux.c_str());
            return s;
        }
        ::chmod(b.linux.c_str(), st.st_mode & 07777);
        stampFile(b.linux, st.st_mtim.tv_sec);
        // If the original cannot be removed, both copies remain and the error is returned.
        return ::unlink(a.linux.c_str()) == 0 ? Status::ok : fromErrno(errno);
    }
    return fromErrno(errno);
}

Status copyFile(const std::wstring& from, const std::wstring& to, bool overwrite) {
    noteFileSystemChange();
    Resolved a, b;
    if (Status s = resolve(from, a); s != Status::ok) return s;
    if (Status s = resolve(to, b); s != Status::ok) return s;
    if (Status s = checkNewName(to); s != Status::ok) return s;
    const int kind = linuxKind(a.linux);
    if (kind == 0) return Status::notFound;
    if (kind == 2) return Status::accessDenied;
    if (!b.parentExists) return Status::notFound;
    struct stat sa;
    if (::stat(a.linux.c_str(), &sa) != 0) return fromErrno(errno);
    const int targetKind = linuxKind(b.linux);
    // A file cannot be copied onto a folder or onto a drive's root.
    if (targetKind == 2 || b.isRoot) return Status::accessDenied;
    if (targetKind == 1) {
        if (!overwrite) return Status::alreadyExists;
        struct stat sb;
        // copying a file onto itself would destroy it: refused, as the system refuses it
        if (::stat(b.linux.c_str(), &sb) == 0 && sb.st_dev == sa.st_dev && sb.st_ino == sa.st_ino)
            return Status::accessDenied;
        if (isHeld(b.linux)) return Status::sharingViolation;
        if (linuxReadOnly(b.linux)) return Status::accessDenied;
    }
    if (Status s = copyBytes(a.linux, b.linux); s != Status::ok) {
        // Only a file the copy itself created is removed. A target that existed before is kept as
        // the failed copy left it.
        if (targetKind == 0) ::unlink(b.linux.c_str());
        return s;
    }
    ::chmod(b.linux.c_str(), sa.st_mode & 07777);
    stampFile(b.linux, sa.st_mtim.tv_sec);
    return Status::ok;
}

Status isReadOnly(const std::wstring& path, bool& readOnly) {
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    if (linuxKind(r.linux) == 0) return Status::notFound;
    readOnly = linuxReadOnly(r.linux);
    return Status::ok;
}

Status setReadOnly(const std::wstring& path, bool readOnly) {
    noteFileSystemChange();
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    const int kind = linuxKind(r.linux);
    if (kind == 0) return Status::notFound;
    // Only files carry the attribute here: on a folder it would stop writes under Linux,
    // which the attribute never does on a folder.
    if (kind == 2) return Status::invalidArgument;
    struct stat st;
    if (::stat(r.linux.c_str(), &st) != 0) return fromErrno(errno);
    mode_t m = st.st_mode & 07777;
    // Setting the attribute clears all three write bits, while clearing it sets only the owner's
    // bit: 0664 becomes 0444, and 0444 then becomes 0644.
    m = readOnly ? (m & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (m | S_IWUSR);
    return ::chmod(r.linux.c_str(), m) == 0 ? Status::ok : fromErrno(errno);
}

Status modificationTime(const std::wstring& path, std::int64_t& seconds) {
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    struct stat st;
    if (::stat(r.linux.c_str(), &st) != 0) return Status::notFound;
    seconds = st.st_mtim.tv_sec;
    return Status::ok;
}

Status setModificationTime(const std::wstring& path, std::int64_t seconds) {
    noteFileSystemChange();
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    if (linuxKind(r.linux) == 0) return Status::notFound;
    return stampFile(r.linux, seconds) ? Status::ok : fromErrno(errno);
}

Status fileSize(const std::wstring& path, std::uint64_t& size) {
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    struct stat st;
    if (::stat(r.linux.c_str(), &st) != 0) return Status::notFound;
    if (S_ISDIR(st.st_mode)) return Status::accessDenied;
    size = static_cast<std::uint64_t>(st.st_size);
    return Status::ok;
}

Status fileStamp(const std::wstring& path, FileStamp& stamp) {
    // The clock is read before the path is resolved, and this earlier value is what changeSettled
    // compares against the change time.
    const std::int64_t clockBefore = changeClock();
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    if (!r.exists) return Status::notFound;
    struct stat st = r.entry;
    // A link is followed, so its target's identity and times are reported.
    if (S_ISLNK(st.st_mode) && ::stat(r.linux.c_str(), &st) != 0) return Status::notFound;
    // Turns a timespec into nanoseconds: seconds times 10^9 plus the nanoseconds.
    auto ns = [](const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    FileStamp s;
    s.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    s.folder = S_ISDIR(st.st_mode);
    s.size = s.folder ? 0 : static_cast<std::uint64_t>(st.st_size);
    s.modified = ns(st.st_mtim);
    s.changed = ns(st.st_ctim);
    s.settled = changeSettled(st.st_ctim, clockBefore);
    stamp = s;
    return Status::ok;
}

Status readRegularFile(const std::wstring& path, std::uint64_t maxBytes, std::string& bytes,
                       FileIdentity* identity) {
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    struct stat st;
    if (::stat(r.linux.c_str(), &st) != 0) return fromErrno(errno);
    if (!S_ISREG(st.st_mode)) return Status::accessDenied;
    // The size is checked before the open, again on the opened descriptor, and once more while
    // reading, because the file may grow in between. Any of these checks gives moreData when the
    // size goes past maxBytes.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return Status::moreData;
    // Not blocking, so that what replaced the file since (a pipe) cannot make the open wait;
    // the open file is judged again.
    int fd = ::open(r.linux.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fromErrno(errno);
    // Closes the descriptor on every return path below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return fromErrno(errno);
    if (!S_ISREG(st.st_mode)) return Status::accessDenied;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return Status::moreData;
    std::string data;
    data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return Status::ioError;
        }
        // Data that grows past the limit during the read ends with moreData, and bytes is left
        // untouched.
        if (data.size() + static_cast<std::uint64_t>(n) > maxBytes) return Status::moreData;
        data.append(buf, static_cast<std::size_t>(n));
    }
    bytes = std::move(data);
    // The identity comes from fstat on the opened descriptor, so it names the file that was
    // actually read.
    if (identity) *identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return Status::ok;
}

Status listFolder(const std::wstring& folder, std::vector<FolderEntry>& entries, ListFilter filter,
                  bool recursive, const std::wstring& pattern) {
    Resolved r;
    if (Status s = resolve(folder, r); s != Status::ok) return s;
    const int kind = linuxKind(r.linux);
    if (kind == 0) return Status::notFound;
    if (kind == 1) return Status::invalidArgument;
    std::vector<FolderEntry> out;
    // winDir is passed as the caller spelled it, so returned paths keep that spelling. A folder
    // that cannot be read still gives ok with an empty list.
    listInto(r.linux, folder, out, filter, recursive, pattern);
    // entries is replaced only on success.
    entries = std::move(out);
    return Status::ok;
}

} // namespace os
