// The sandbox: drive folders, Windows path parsing and resolution without case.

#include "os/path.h"

#include "internal.h"
#include "os/codepage.h"
#include "os/environment.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <unordered_map>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace os {
namespace detail {

namespace {

bool isSep(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool validChar(wchar_t c, bool wildcards) {
    if (c < 32) return false;
    switch (c) {
    case L'<':
    case L'>':
    case L':':
    case L'"':
    case L'|':
        return false;
    case L'*':
    case L'?':
        return wildcards;
    default:
        return true;
    }
}

std::string joinLinux(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Lexically cleaned absolute Linux path (no symbolic links resolved).
std::string cleanLinux(const std::string& path) {
    std::string abs = path;
    if (abs.empty() || abs[0] != '/') {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) abs = joinLinux(buf, abs);
    }
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < abs.size()) {
        size_t j = abs.find('/', i);
        if (j == std::string::npos) j = abs.size();
        std::string p = abs.substr(i, j - i);
        if (p == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!p.empty() && p != ".") {
            parts.push_back(p);
        }
        i = j + 1;
    }
    std::string r;
    for (auto& p : parts) r += "/" + p;
    return r.empty() ? "/" : r;
}

bool isDir(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a folder's names are, folded, as last read: kept by Linux path, and used while the
// folder keeps the settled stamp it had then (its identity and its write and change times) or,
// on a local file system, while the system's notices of changes in the folder (names that came,
// went or were renamed) keep them up to date. Names are looked up without case thousands of
// times a run in folders of thousands of files (a run's output folder, which gains a file every
// few milliseconds); each lookup of a name that is not spelled as on disk would otherwise read
// the whole folder. A folder neither settled nor watched is searched name by name.
struct FolderNames {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    bool settled = false;
    int watch = -1; // the notices' watch of the folder, -1 for none
    std::unordered_map<std::wstring, std::set<std::string>> byFolded; // folded name -> spellings on disk
};

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Bounded: folders searched so are few in a run, and a walk over many is not kept whole.
constexpr std::size_t kKeptFolderNames = 64;

struct KeptNames {
    std::unordered_map<std::string, FolderNames> byFolder;
    std::unordered_map<int, std::string> folderOfWatch;
    int notices = -2; // the notices' descriptor; -2 not opened yet, -1 none to be had
};

KeptNames& keptNames() {
    static KeptNames kept;
    return kept;
}

void forgetNames(KeptNames& kept, std::unordered_map<std::string, FolderNames>::iterator it) {
    if (it->second.watch >= 0) {
        ::inotify_rm_watch(kept.notices, it->second.watch);
        kept.folderOfWatch.erase(it->second.watch);
    }
    kept.byFolder.erase(it);
}

void forgetAllNames(KeptNames& kept) {
    if (kept.notices >= 0) ::close(kept.notices);
    kept.notices = -2;
    kept.byFolder.clear();
    kept.folderOfWatch.clear();
}

// File systems whose notices tell every change of a folder, made here or by any program of this
// machine (a network file system does not tell changes made on other machines).
bool localFileSystem(const std::string& dir) {
    struct statfs fs;
    if (::statfs(dir.c_str(), &fs) != 0) return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
        return true;
    default:
        return false;
    }
}

// Applies the notices that came since the last look to the names kept.
void applyNotices(KeptNames& kept) {
    if (kept.notices < 0) return;
    alignas(inotify_event) char buf[16384];
    for (;;) {
        const ssize_t n = ::read(kept.notices, buf, sizeof buf);
        if (n <= 0) return; // none waiting (or the descriptor failed: the stamps still tell)
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                // Notices were lost: nothing kept can be trusted.
                forgetAllNames(kept);
                return;
            }
            auto w = kept.folderOfWatch.find(e->wd);
            if (w == kept.folderOfWatch.end()) continue;
            auto it = kept.byFolder.find(w->second);
            if (it == kept.byFolder.end()) continue;
            if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
                if (e->mask & IN_IGNORED) it->second.watch = -1, kept.folderOfWatch.erase(w);
                forgetNames(kept, it);
                continue;
            }
            if (e->len == 0) continue;
            const std::string name(e->name);
            auto& spellings = it->second.byFolded[foldName(fromUtf8(name))];
            if (e->mask & (IN_CREATE | IN_MOVED_TO))
                spellings.insert(name);
            else if (e->mask & (IN_DELETE | IN_MOVED_FROM))
                spellings.erase(name);
        }
    }
}

// Starts the notices of a folder's changes; -1 when none can be had.
int watchFolder(KeptNames& kept, const std::string& dir) {
    if (kept.notices == -2) kept.notices = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (kept.notices < 0) {
        kept.notices = -1;
        return -1;
    }
    if (!localFileSystem(dir)) return -1;
    const int watch = ::inotify_add_watch(kept.notices, dir.c_str(),
                                          IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                              IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK);
    if (watch < 0) return -1;
    // The same folder reached by another path shares the watch: it is the other path's no more.
    if (auto other = kept.folderOfWatch.find(watch); other != kept.folderOfWatch.end())
        if (auto it = kept.byFolder.find(other->second); it != kept.byFolder.end()) {
            it->second.watch = -1;
            kept.byFolder.erase(it);
        }
    kept.folderOfWatch[watch] = dir;
    return watch;
}

// Whether a name on disk is the wanted one, folded: plain ASCII names are compared as they are
// read, others once converted.
bool foldsTo(const char* onDisk, const std::wstring& want) {
    std::size_t k = 0;
    for (const char* c = onDisk; *c; ++c, ++k) {
        if (static_cast<unsigned char>(*c) >= 0x80) return foldName(fromUtf8(onDisk)) == want;
        if (k >= want.size() || foldChar(static_cast<wchar_t>(*c)) != want[k]) return false;
    }
    return k == want.size();
}

// Finds the entry of dir whose name equals name without case, by a search of the folder (the
// exact spelling was looked for first); the first in byte order when several spellings exist, a
// reproducible choice. folder is what stat said of dir, clockBefore the file system's clock
// before that (changeClock).
bool searchEntry(const std::string& dir, const struct stat& folder, std::int64_t clockBefore, const std::wstring& name,
                 std::string& found) {
    KeptNames& kept = keptNames();
    applyNotices(kept);
    auto it = kept.byFolder.find(dir);
    const std::wstring want = foldName(name);
    bool fresh = false;
    if (it != kept.byFolder.end()) {
        FolderNames& f = it->second;
        const bool same = f.device == folder.st_dev && f.inode == folder.st_ino;
        const bool stands = f.settled && sameTime(f.modified, folder.st_mtim) && sameTime(f.changed, folder.st_ctim);
        fresh = same && (stands || f.watch >= 0);
        if (!fresh) forgetNames(kept, it);
    }
    if (!fresh) {
        if (kept.byFolder.size() >= kKeptFolderNames) forgetAllNames(kept);
        const bool settled = changeSettled(folder.st_ctim, clockBefore);
        // Watched before it is read, so that no change after the reading goes untold.
        const int watch = settled ? -1 : watchFolder(kept, dir);
        const bool keep = settled || watch >= 0;
        DIR* d = ::opendir(dir.c_str());
        if (!d) {
            if (watch >= 0) ::inotify_rm_watch(kept.notices, watch), kept.folderOfWatch.erase(watch);
            return false;
        }
        FolderNames names;
        bool matched = false;
        while (dirent* e = ::readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            if (keep)
                names.byFolded[foldName(fromUtf8(e->d_name))].insert(e->d_name);
            else if (foldsTo(e->d_name, want) && (!matched || found > e->d_name)) {
                found = e->d_name;
                matched = true;
            }
        }
        ::closedir(d);
        if (!keep) return matched;
        names.device = folder.st_dev;
        names.inode = folder.st_ino;
        names.modified = folder.st_mtim;
        names.changed = folder.st_ctim;
        names.settled = settled;
        names.watch = watch;
        it = kept.byFolder.emplace(dir, std::move(names)).first;
    }
    auto match = it->second.byFolded.find(want);
    if (match == it->second.byFolded.end() || match->second.empty()) return false;
    found = *match->second.begin();
    return true;
}

} // namespace

Status parsePath(const std::wstring& path, ParsedPath& parsed, bool wildcardsInLast) {
    if (path.size() < 2 || isSep(path[0])) return Status::invalidPath; // UNC, rooted, empty
    wchar_t d = path[0];
    if (!((d >= L'A' && d <= L'Z') || (d >= L'a' && d <= L'z')) || path[1] != L':')
        return Status::invalidPath;
    if (path.size() > 2 && !isSep(path[2])) return Status::invalidPath; // "C:rel" is relative
    ParsedPath r;
    r.drive = static_cast<wchar_t>(d >= L'a' ? d - 32 : d);
    std::vector<std::wstring> raw;
    size_t i = 3;
    while (i <= path.size() && path.size() > 2) {
        size_t j = i;
        while (j < path.size() && !isSep(path[j])) ++j;
        if (j > i) raw.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    for (size_t k = 0; k < raw.size(); ++k) {
        const std::wstring& p = raw[k];
        if (p == L".") continue;
        if (p == L"..") {
            // ".." never climbs above the drive's root
            if (!r.parts.empty()) r.parts.pop_back();
            continue;
        }
        const bool last = k + 1 == raw.size();
        for (wchar_t c : p)
            if (!validChar(c, wildcardsInLast && last)) return Status::invalidPath;
        r.parts.push_back(p);
    }
    parsed = std::move(r);
    return Status::ok;
}

Status driveFolder(wchar_t drive, std::string& folder) {
    State& s = state();
    auto it = s.drives.find(drive);
    if (it != s.drives.end()) {
        folder = it->second;
        return Status::ok;
    }
    if (!s.root.empty()) {
        std::string f = joinLinux(s.root, std::string(1, static_cast<char>(drive)));
        if (isDir(f)) {
            folder = f;
            return Status::ok;
        }
    }
    return Status::driveNotMapped;
}

namespace {

// Folders already resolved: the folder of a Windows path (its drive and parts as given) -> its
// Linux path. A run asks for the same few folders thousands of times (a device's files, the
// plot-style folder, the output folder); each is walked without case once, and afterwards
// costs a look at the entry wanted in it, or, when that is not there as spelled, a check that it
// is a folder still, so a folder moved, removed or spelled anew (by os or by another program) is
// walked again. Writing files changes no folder's resolution; what is
// known is forgotten when the root or the drives change or a program has run.
std::unordered_map<std::wstring, std::string>& resolvedFolders() {
    static std::unordered_map<std::wstring, std::string> known;
    return known;
}

// A known folder (the first `from` parts, at cur) stands only while no part that it found under
// another spelling is now there as spelled (made by another program since): the exact spelling
// comes first, as in a walk. Each such part costs a look at its exact spelling; parts found as
// spelled cost nothing. Returns how many parts stand, cur their folder; the known folders from
// the first part that does not stand on are forgotten.
std::size_t exactSpellingFrom(const ParsedPath& parsed, const std::vector<std::wstring>& keys, std::size_t from,
                              std::string& cur, std::unordered_map<std::wstring, std::string>& known) {
    // cur is the drive's folder and one name for each part: where each name's slash stands.
    std::vector<std::size_t> slashes(from);
    for (std::size_t i = from, end = cur.size(); i-- > 0;) {
        const std::size_t slash = end == 0 ? std::string::npos : cur.rfind('/', end - 1);
        if (slash == std::string::npos) return from; // not of that form: taken as it is
        slashes[i] = slash;
        end = slash;
    }
    for (std::size_t i = 0; i < from; ++i) {
        const std::size_t begin = slashes[i] + 1, end = i + 1 < from ? slashes[i + 1] : cur.size();
        const std::string exact = toUtf8(parsed.parts[i]);
        if (cur.compare(begin, end - begin, exact) == 0) continue;
        const std::string above = slashes[i] == 0 ? std::string("/") : cur.substr(0, slashes[i]);
        struct stat st;
        if (::lstat(joinLinux(above, exact).c_str(), &st) != 0) continue;
        for (std::size_t k = i; k < from; ++k) known.erase(keys[k]);
        cur = above;
        return i;
    }
    return from;
}

} // namespace

void forgetResolvedFolders() {
    resolvedFolders().clear();
    forgetAllNames(keptNames());
}

Status resolveParsed(const ParsedPath& parsed, Resolved& out) {
    std::unordered_map<std::wstring, std::string>& known = resolvedFolders();
    // keys[k]: the folder of the first k + 1 parts.
    std::vector<std::wstring> keys;
    keys.reserve(parsed.parts.size());
    std::wstring key(1, parsed.drive);
    for (const std::wstring& p : parsed.parts) {
        key += L'\\';
        key += p;
        keys.push_back(key);
    }
    // The deepest folder above the last part that is known.
    std::size_t from = 0;
    std::string cur;
    for (std::size_t k = parsed.parts.size(); k-- > 1;)
        if (auto it = known.find(keys[k - 1]); it != known.end()) {
            from = k;
            cur = it->second;
            break;
        }
    if (from > 0) from = exactSpellingFrom(parsed, keys, from, cur, known);
    if (from == 0)
        if (Status st = driveFolder(parsed.drive, cur); st != Status::ok) return st;
    Resolved r;
    r.isRoot = parsed.parts.empty();
    r.parentLinux = cur;
    r.parentExists = true;
    bool onDisk = true; // every component so far exists on disk
    bool entryKnown = false; // r.entry holds what lstat said of cur
    for (size_t k = from; k < parsed.parts.size(); ++k) {
        const std::wstring& p = parsed.parts[k];
        const std::string exact = toUtf8(p);
        // The name as spelled first: when it is there, its folder is a folder still.
        if (onDisk && ::lstat(joinLinux(cur, exact).c_str(), &r.entry) == 0) {
            if (k > from) known.emplace(keys[k - 1], cur);
            r.parentLinux = cur;
            r.parentExists = true;
            cur = joinLinux(cur, exact);
            r.nameOnDisk = p;
            entryKnown = true;
            continue;
        }
        entryKnown = false;
        struct stat folder;
        const std::int64_t clockBefore = changeClock();
        const bool parentOk = onDisk && ::stat(cur.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
        if (!parentOk && k == from && from > 0) {
            // A known folder is gone (another program): walk the whole path again.
            known.clear();
            return resolveParsed(parsed, out);
        }
        if (parentOk && k > from) known.emplace(keys[k - 1], cur);
        r.parentLinux = cur;
        r.parentExists = parentOk;
        std::string name;
        if (parentOk && searchEntry(cur, folder, clockBefore, p, name)) {
            cur = joinLinux(cur, name);
            r.nameOnDisk = fromUtf8(name);
        } else {
            onDisk = false;
            cur = joinLinux(cur, exact);
            r.nameOnDisk = p;
        }
    }
    r.linux = cur;
    r.exists = onDisk && (entryKnown || ::lstat(cur.c_str(), &r.entry) == 0);
    out = std::move(r);
    return Status::ok;
}

Status resolve(const std::wstring& path, Resolved& out) {
    ParsedPath parsed;
    if (Status st = parsePath(path, parsed); st != Status::ok) return st;
    return resolveParsed(parsed, out);
}

int linuxKind(const std::string& linuxPath) {
    struct stat st;
    if (::stat(linuxPath.c_str(), &st) != 0) return 0;
    return S_ISDIR(st.st_mode) ? 2 : 1;
}

int resolvedKind(const Resolved& r) {
    if (!r.exists) return 0;
    if (S_ISLNK(r.entry.st_mode)) return linuxKind(r.linux);
    return S_ISDIR(r.entry.st_mode) ? 2 : 1;
}

std::int64_t changeClock() {
    timespec now{};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return 0;
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool changeSettled(const struct timespec& changed, std::int64_t clockBefore) {
    if (changed.tv_nsec == 0) return std::int64_t(changed.tv_sec) + 2 < clockBefore / 1'000'000'000;
    return std::int64_t(changed.tv_sec) * 1'000'000'000 + changed.tv_nsec < clockBefore;
}

namespace {

std::string encodeDrives() {
    std::string r;
    for (auto& [letter, dir] : state().drives) {
        r += static_cast<char>(letter);
        r += '=';
        r += dir;
        r += '\x1f';
    }
    return r;
}

} // namespace

std::vector<std::string> exportEnvironment() {
    State& s = state();
    std::vector<std::string> v;
    v.push_back("LUMETA_OS_ROOT=" + s.root);
    v.push_back("LUMETA_OS_DRIVES=" + encodeDrives());
    std::string env;
    for (auto& [key, nv] : s.env) env += toUtf8(nv.first) + "=" + toUtf8(nv.second) + '\x1f';
    v.push_back("LUMETA_OS_ENV=" + env);
    v.push_back("LUMETA_OS_PERSONAL=" + toUtf8(s.personal));
    v.push_back("LUMETA_OS_CODEPAGE=" + std::to_string(s.codePage));
    switch (s.clockMode) {
    case ClockMode::real:
        v.push_back("LUMETA_OS_CLOCK=real");
        break;
    case ClockMode::fixed:
        v.push_back("LUMETA_OS_CLOCK=fixed:" + std::to_string(s.fixedSeconds) + ":" +
                    std::to_string(s.fixedMillisecond));
        break;
    case ClockMode::offset:
        v.push_back("LUMETA_OS_CLOCK=offset:" + std::to_string(s.offsetSeconds));
        break;
    }
    return v;
}

} // namespace detail

using namespace detail;

Status setRoot(const std::string& linuxDir) {
    noteFileSystemChange();
    forgetResolvedFolders();
    if (linuxDir.empty()) return Status::invalidPath;
    std::string r = cleanLinux(linuxDir);
    // create every missing level of the root and its drive C
    for (size_t i = 1; i <= r.size(); ++i) {
        if (i == r.size() || r[i] == '/') {
            std::string part = r.substr(0, i);
            if (!isDir(part) && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return Status::ioError;
        }
    }
    if (!isDir(r)) return Status::ioError;
    std::string c = joinLinux(r, "C");
    if (!isDir(c) && ::mkdir(c.c_str(), 0755) != 0) return Status::ioError;
    reset();
    state().root = r;
    initDefaultEnvironment();
    return Status::ok;
}

const std::string& root() {
    return state().root;
}

Status mapDrive(wchar_t letter, const std::string& linuxDir) {
    noteFileSystemChange();
    forgetResolvedFolders();
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - 32);
    if (letter < L'A' || letter > L'Z') return Status::invalidArgument;
    if (linuxDir.empty()) return Status::invalidPath;
    std::string d = cleanLinux(linuxDir);
    if (!isDir(d)) return Status::notFound;
    state().drives[letter] = d;
    return Status::ok;
}

Status toLinux(const std::wstring& winPath, std::string& linuxPath) {
    Resolved r;
    if (Status st = resolve(winPath, r); st != Status::ok) return st;
    linuxPath = r.linux;
    return Status::ok;
}

Status fromLinux(const std::string& linuxPath, std::wstring& winPath) {
    if (linuxPath.empty()) return Status::invalidPath;
    const std::string p = cleanLinux(linuxPath);
    // the longest drive folder that holds the path wins
    std::string bestDir;
    wchar_t bestDrive = 0;
    auto consider = [&](wchar_t drive, const std::string& dir) {
        bool inside = p == dir || (p.size() > dir.size() && p.compare(0, dir.size(), dir) == 0 &&
                                   (dir == "/" || p[dir.size()] == '/'));
        if (inside && dir.size() > bestDir.size()) {
            bestDir = dir;
            bestDrive = drive;
        }
    };
    for (wchar_t d = L'A'; d <= L'Z'; ++d) {
        std::string dir;
        if (driveFolder(d, dir) == Status::ok) consider(d, dir);
    }
    if (!bestDrive) return Status::notFound;
    std::string rest = p.substr(bestDir.size());
    std::wstring w;
    w += bestDrive;
    w += L":\\";
    std::wstring tail = fromUtf8(rest);
    while (!tail.empty() && tail[0] == L'/') tail.erase(0, 1);
    for (auto& c : tail)
        if (c == L'/') c = L'\\';
    winPath = w + tail;
    return Status::ok;
}

std::wstring foldName(const std::wstring& name) {
    std::wstring r(name);
    for (auto& c : r) c = foldChar(storableChar(c));
    return r;
}

Status normalizePath(const std::wstring& winPath, std::wstring& normalized) {
    ParsedPath p;
    if (Status st = parsePath(winPath, p); st != Status::ok) return st;
    std::wstring r;
    r += p.drive;
    r += L":\\";
    for (size_t i = 0; i < p.parts.size(); ++i) {
        if (i) r += L'\\';
        r += p.parts[i];
    }
    normalized = r;
    return Status::ok;
}

Status initFromProcessEnvironment() {
    noteFileSystemChange();
    forgetResolvedFolders();
    const char* rootVar = std::getenv("LUMETA_OS_ROOT");
    if (!rootVar || !*rootVar) return Status::notFound;
    auto get = [](const char* n) {
        const char* v = std::getenv(n);
        return std::string(v ? v : "");
    };
    auto split = [](const std::string& s) {
        std::vector<std::string> v;
        size_t i = 0;
        while (i < s.size()) {
            size_t j = s.find('\x1f', i);
            if (j == std::string::npos) j = s.size();
            if (j > i) v.push_back(s.substr(i, j - i));
            i = j + 1;
        }
        return v;
    };
    if (Status st = setRoot(rootVar); st != Status::ok) return st;
    State& s = state();
    for (auto& d : split(get("LUMETA_OS_DRIVES")))
        if (d.size() > 2 && d[1] == '=') mapDrive(static_cast<wchar_t>(d[0]), d.substr(2));
    s.env.clear();
    for (auto& e : split(get("LUMETA_OS_ENV"))) {
        size_t eq = e.find('=');
        if (eq != std::string::npos && eq > 0) setEnv(fromUtf8(e.substr(0, eq)), fromUtf8(e.substr(eq + 1)));
    }
    s.personal = fromUtf8(get("LUMETA_OS_PERSONAL"));
    std::string cp = get("LUMETA_OS_CODEPAGE");
    if (!cp.empty()) setAnsiCodePage(static_cast<unsigned>(std::strtoul(cp.c_str(), nullptr, 10)));
    std::string clk = get("LUMETA_OS_CLOCK");
    if (clk.rfind("fixed:", 0) == 0) {
        long long sec = 0;
        int ms = 0;
        std::sscanf(clk.c_str() + 6, "%lld:%d", &sec, &ms);
        setFixedTime(sec, ms);
    } else if (clk.rfind("offset:", 0) == 0) {
        setClockOffset(std::strtoll(clk.c_str() + 7, nullptr, 10));
    }
    return Status::ok;
}

} // namespace os
