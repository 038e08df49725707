// The registry, kept as one text file per root under <root>/registry. Every change writes
// the whole file (to a temporary file, then renamed over the old one), and every call first
// rereads the file when another process has replaced it since.
//
// File form (UTF-8, one entry a line, fields separated by tabs, "%", tab, CR and LF in
// names and data written as %XX):
//   LUMETA-REGISTRY 1
//   K <path of a key>                 (every key, parents before children)
//   V <value name> <sz|expandSz|dword> <data>   (values of the key above)

#include "os/registry.h"

#include "internal.h"
#include "os/codepage.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

using namespace detail;

struct RegistryAccess {
    static RegKey make(RegRoot root, const std::wstring& path, RegAccess access) {
        RegKey k;
        k.open_ = true;
        k.root_ = root;
        k.path_ = path;
        k.access_ = access;
        return k;
    }
    static RegAccess access(const RegKey& k) { return k.access_; }
};

namespace {

// Any root other than localMachine maps to the current-user file, the same split hiveOf uses for
// its index.
const char* fileNameOf(RegRoot root) {
    return root == RegRoot::localMachine ? "HKEY_LOCAL_MACHINE.txt" : "HKEY_CURRENT_USER.txt";
}

std::string hiveFile(RegRoot root) {
    return state().root + "/registry/" + fileNameOf(root);
}

// Index 0 holds the local machine's hive and 1 every other root's, matching fileNameOf.
RegHive& hiveOf(RegRoot root) {
    return state().hives[root == RegRoot::localMachine ? 0 : 1];
}

// Works on the UTF-8 bytes, so multibyte characters pass through untouched; only the four bytes
// that would break the line format become uppercase %XX. For example, a tab becomes "%09" and
// "50%" becomes "50%25".
std::string escape(const std::wstring& w) {
    std::string s = toUtf8(w), r;
    for (char c : s) {
        if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            r += buf;
        } else {
            r += c;
        }
    }
    return r;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A "%" followed by two hex digits is decoded; a lone or malformed "%" is kept as written. For
// example, "50%25" gives "50%" and "50%" stays "50%". The bytes are joined first and converted
// from UTF-8 once, so escaped multibyte sequences come back whole.
std::wstring unescape(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        int hi, lo;
        if (s[i] == '%' && i + 2 < s.size() && (hi = hexDigit(s[i + 1])) >= 0 &&
            (lo = hexDigit(s[i + 2])) >= 0) {
            r += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            r += s[i];
        }
    }
    return fromUtf8(r);
}

// Always returns at least one field: an empty line gives one empty string, which keeps f[0] valid
// in load. Adjacent tabs give empty fields, so "a\t\tb" gives "a", "" and "b".
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> v;
    size_t i = 0;
    for (;;) {
        size_t j = line.find('\t', i);
        v.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return v;
}

// load compares all four numbers to tell whether the file was replaced. After save's rename, the
// name points at the temporary file's inode, so a rewrite is noticed even when the time and size
// match.
bool fileStamp(const std::string& file, std::int64_t& sec, std::int64_t& nsec, std::int64_t& size,
               std::uint64_t& ino) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return false;
    sec = st.st_mtim.tv_sec;
    nsec = st.st_mtim.tv_nsec;
    size = st.st_size;
    ino = st.st_ino;
    return true;
}

// Splits a key path at backslashes. A leading backslash, an empty component inside or a
// component longer than 255 characters is refused; one trailing backslash is allowed.
bool splitKeyPath(const std::wstring& path, std::vector<std::wstring>& parts) {
    parts.clear();
    // An empty path has no components and stands for the top of the hive.
    if (path.empty()) return true;
    if (path[0] == L'\\') return false;
    size_t i = 0;
    while (i < path.size()) {
        size_t j = path.find(L'\\', i);
        if (j == std::wstring::npos) j = path.size();
        // This catches a doubled backslash, such as "A\\\\B". A single trailing backslash ends the
        // loop with i at the end, so "A\\" gives just "A".
        if (j == i) return false;
        if (j - i > 255) return false;
        parts.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return true;
}

RegNode* child(RegNode* n, const std::wstring& name) {
    // The lookup is by folded name, so any spelling that folds alike finds the same node.
    auto it = n->keys.find(fold(name));
    return it == n->keys.end() ? nullptr : it->second.get();
}

// The child of that name, created (with the spelling given) when missing.
RegNode* childOrCreate(RegNode* n, const std::wstring& name, bool& created) {
    if (RegNode* c = child(n, name)) return c;
    auto node = std::make_unique<RegNode>();
    node->name = name;
    RegNode* c = node.get();
    n->keys.emplace(fold(name), std::move(node));
    // created is only ever set, never cleared. Callers start it at false and learn whether any
    // level along a path was new.
    created = true;
    return c;
}

// With no parts this returns top itself.
RegNode* findNode(RegNode* top, const std::vector<std::wstring>& parts) {
    RegNode* n = top;
    for (auto& p : parts) {
        n = child(n, p);
        if (!n) return nullptr;
    }
    return n;
}

// When the hive is loaded and the stamp is unchanged, nothing is read. Otherwise the in-memory
// tree is thrown away and rebuilt from the file. A missing file leaves an empty hive stamped with
// -1, which is reread once the file appears.
void load(RegRoot root) {
    RegHive& h = hiveOf(root);
    const std::string file = hiveFile(root);
    std::int64_t sec = -1, nsec = -1, size = -1;
    std::uint64_t ino = 0;
    const bool present = fileStamp(file, sec, nsec, size, ino);
    if (h.loaded && sec == h.stampSec && nsec == h.stampNsec && size == h.stampSize && ino == h.stampIno)
        return;
    // Resetting before parsing also drops any change made in memory but not saved, which
    // regCreateKey relies on after a failed save.
    h.top = RegNode{};
    h.loaded = true;
    h.stampSec = sec;
    h.stampNsec = nsec;
    h.stampSize = size;
    h.stampIno = ino;
    if (!present) return;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    RegNode* cur = &h.top;
    while (std::getline(in, line)) {
        auto f = splitTabs(line);
        // Each K line starts again from the top. A path that fails to split leaves cur at the top,
        // so the V lines under it land on the root. The header line has no tab and matches neither
        // branch.
        if (f[0] == "K" && f.size() >= 2) {
            std::vector<std::wstring> parts;
            cur = &h.top;
            if (!splitKeyPath(unescape(f[1]), parts)) continue;
            bool created = false;
            for (auto& p : parts) cur = childOrCreate(cur, p, created);
        } else if (f[0] == "V" && f.size() >= 4) {
            RegNode::Stored v;
            v.name = unescape(f[1]);
            if (f[2] == "dword") {
                v.value.type = RegType::dword;
                // A dword is stored in decimal; text that does not parse gives 0.
                v.value.number = static_cast<std::uint32_t>(std::strtoul(f[3].c_str(), nullptr, 10));
            } else {
                // Any type other than dword or expandSz is read as sz.
                v.value.type = f[2] == "expandSz" ? RegType::expandSz : RegType::sz;
                v.value.text = unescape(f[3]);
            }
            // A repeated value name keeps the last line's value.
            cur->values[fold(v.name)] = std::move(v);
        }
    }
}

void writeNode(std::ostream& out, const RegNode& n, const std::wstring& path) {
    // The root is written with an empty path, which splitKeyPath turns back into the top on load.
    // Children follow their parent, in folded-name order, as the file form requires.
    out << "K\t" << escape(path) << "\n";
    for (auto& [k, v] : n.values) {
        out << "V\t" << escape(v.name) << "\t";
        if (v.value.type == RegType::dword)
            out << "dword\t" << v.value.number;
        else
            out << (v.value.type == RegType::expandSz ? "expandSz\t" : "sz\t") << escape(v.value.text);
        out << "\n";
    }
    for (auto& [k, c] : n.keys) writeNode(out, *c, path.empty() ? c->name : path + L"\\" + c->name);
}

Status save(RegRoot root) {
    RegHive& h = hiveOf(root);
    const std::string dir = state().root + "/registry";
    ::mkdir(dir.c_str(), 0755);
    const std::string file = hiveFile(root);
    // The process id keeps two processes from writing the same temporary file. The rename then
    // replaces the old file in one step, so readers see either the old file or the new one.
    const std::string tmp = file + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return Status::ioError;
        out << "LUMETA-REGISTRY 1\n";
        writeNode(out, h.top, L"");
        out.flush();
        if (!out) {
            ::unlink(tmp.c_str());
            return Status::ioError;
        }
    }
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return Status::ioError;
    }
    // Restamping here keeps this process's own write from triggering a reread in the next load.
    fileStamp(file, h.stampSec, h.stampNsec, h.stampSize, h.stampIno);
    // The registry's files are files of the sandbox: what was kept of them is read again.
    noteFileSystemChange();
    return Status::ok;
}

// Applies the 32-bit view: "SOFTWARE\X" of the local machine becomes "SOFTWARE\Wow6432Node\X".
std::vector<std::wstring> viewed(RegRoot root, std::vector<std::wstring> parts, RegView view) {
    if (view != RegView::wow32 || root != RegRoot::localMachine || parts.empty()) return parts;
    if (fold(parts[0]) != L"SOFTWARE") return parts;
    // A path that already names Wow6432Node is left as is, so the redirection is never doubled.
    // For example, "SOFTWARE\\X" becomes "SOFTWARE\\Wow6432Node\\X".
    if (parts.size() > 1 && fold(parts[1]) == L"WOW6432NODE") return parts;
    parts.insert(parts.begin() + 1, L"Wow6432Node");
    return parts;
}

// Joins with single backslashes, so "A" and "B" give "A\\B" and no parts give the empty root path.
std::wstring joinParts(const std::vector<std::wstring>& parts) {
    std::wstring r;
    for (auto& p : parts) r += (r.empty() ? L"" : L"\\") + p;
    return r;
}

// Full path of a subkey below an open key, after the view; false for a bad path.
bool fullParts(const RegKey& parent, const std::wstring& sub, RegView view,
               std::vector<std::wstring>& parts) {
    std::vector<std::wstring> a, b;
    if (!splitKeyPath(parent.path(), a) || !splitKeyPath(sub, b)) return false;
    a.insert(a.end(), b.begin(), b.end());
    // The view applies to the joined path, so a parent opened at "SOFTWARE" with the subkey "X" is
    // redirected too.
    parts = viewed(parent.root(), a, view);
    return true;
}

// The node of an open key (rereading the file when needed), or nullptr when it is gone.
RegNode* nodeOf(const RegKey& key) {
    // A key opened earlier gives nullptr once another process has deleted it and the file is
    // reread, so callers report notFound.
    if (!key.isOpen() || state().root.empty()) return nullptr;
    load(key.root());
    std::vector<std::wstring> parts;
    if (!splitKeyPath(key.path(), parts)) return nullptr;
    return findNode(&hiveOf(key.root()).top, parts);
}

} // namespace

RegKey regRootKey(RegRoot root, RegAccess access) {
    return RegistryAccess::make(root, L"", access);
}

Status regOpenKey(const RegKey& parent, const std::wstring& subKey, RegAccess access, RegKey& key,
                  RegView view) {
    // The checks come in a fixed order: a closed parent is invalidArgument, a registry with no
    // root is notFound, and a bad path is invalidArgument again.
    if (!parent.isOpen()) return Status::invalidArgument;
    if (state().root.empty()) return Status::notFound;
    std::vector<std::wstring> parts;
    if (!fullParts(parent, subKey, view, parts)) return Status::invalidArgument;
    load(parent.root());
    RegNode* n = findNode(&hiveOf(parent.root()).top, parts);
    if (!n) return Status::notFound;
    // the stored spelling of every level
    std::vector<std::wstring> spelled;
    RegNode* cur = &hiveOf(parent.root()).top;
    // findNode has already succeeded, so every level exists. The key's path takes the stored
    // spelling: opening "software\\x" yields "SOFTWARE\\X" when it was created that way.
    for (auto& p : parts) {
        cur = child(cur, p);
        spelled.push_back(cur->name);
    }
    key = RegistryAccess::make(parent.root(), joinParts(spelled), access);
    return Status::ok;
}

Status regOpenKey(RegRoot root, const std::wstring& path, RegAccess access, RegKey& key, RegView view) {
    // The temporary root is only read; the key returned carries the access the caller asked for.
    return regOpenKey(regRootKey(root, RegAccess::read), path, access, key, view);
}

Status regCreateKey(const RegKey& parent, const std::wstring& subKey, RegKey& key, RegView view) {
    if (!parent.isOpen()) return Status::invalidArgument;
    if (state().root.empty()) return Status::notFound;
    std::vector<std::wstring> parts;
    if (!fullParts(parent, subKey, view, parts)) return Status::invalidArgument;
    load(parent.root());
    RegHive& h = hiveOf(parent.root());
    RegNode* cur = &h.top;
    std::vector<std::wstring> spelled;
    bool created = false;
    for (auto& p : parts) {
        cur = childOrCreate(cur, p, created);
        spelled.push_back(cur->name);
    }
    // Existing keys are reused without writing. The file is saved only when at least one level was
    // new.
    if (created) {
        if (Status s = save(parent.root()); s != Status::ok) {
            h.loaded = false; // drop the unsaved change: the next call rereads the file
            return s;
        }
    }
    // A created or reused key always comes back with write access.
    key = RegistryAccess::make(parent.root(), joinParts(spelled), RegAccess::write);
    return Status::ok;
}

Status regCreateKey(RegRoot root, const std::wstring& path, RegKey& key, RegView view) {
    return regCreateKey(regRootKey(root, RegAccess::write), path, key, view);
}

Status regDeleteKey(const RegKey& parent, const std::wstring& subKey, RegView view) {
    // An empty subkey is refused, so a key cannot delete itself by passing "".
    if (!parent.isOpen() || subKey.empty()) return Status::invalidArgument;
    if (state().root.empty()) return Status::notFound;
    std::vector<std::wstring> parts;
    if (!fullParts(parent, subKey, view, parts) || parts.empty()) return Status::invalidArgument;
    load(parent.root());
    RegHive& h = hiveOf(parent.root());
    const std::wstring last = parts.back();
    parts.pop_back();
    RegNode* up = findNode(&h.top, parts);
    RegNode* n = up ? child(up, last) : nullptr;
    if (!n) return Status::notFound;
    // Only a key with no subkeys is removed; its values go with it.
    if (!n->keys.empty()) return Status::notEmpty;
    // The node is moved out before erasing so that a failed save can put the same subtree back.
    auto removed = std::move(up->keys[fold(last)]);
    up->keys.erase(fold(last));
    if (Status s = save(parent.root()); s != Status::ok) {
        up->keys.emplace(fold(last), std::move(removed));
        return s;
    }
    return Status::ok;
}

Status regSubKeyCount(const RegKey& key, std::uint32_t& count) {
    if (!key.isOpen()) return Status::invalidArgument;
    RegNode* n = nodeOf(key);
    if (!n) return Status::notFound;
    count = static_cast<std::uint32_t>(n->keys.size());
    return Status::ok;
}

Status regEnumSubKey(const RegKey& key, std::uint32_t index, std::wstring& name, std::size_t maxChars) {
    if (!key.isOpen()) return Status::invalidArgument;
    RegNode* n = nodeOf(key);
    if (!n) return Status::notFound;
    // Keys are held by folded name, so an index stays meaningful only while no key is added or
    // removed between calls.
    if (index >= n->keys.size()) return Status::noMoreItems;
    // the keys are held by folded name, which is the enumeration order
    auto it = n->keys.begin();
    std::advance(it, index);
    // maxChars counts a terminator: a name of 5 characters needs maxChars of at least 6.
    if (it->second->name.size() + 1 > maxChars) return Status::moreData;
    name = it->second->name;
    return Status::ok;
}

Status regQueryValue(const RegKey& key, const std::wstring& name, RegValue& value, std::size_t bufferBytes,
                     RegChars chars, std::size_t* neededBytes) {
    if (!key.isOpen()) return Status::invalidArgument;
    RegNode* n = nodeOf(key);
    if (!n) return Status::notFound;
    auto it = n->values.find(fold(name));
    if (it == n->values.end()) return Status::notFound;
    const RegValue& v = it->second.value;
    // A dword needs 4 bytes. Wide text needs two bytes per character plus a terminator, so "abc"
    // needs 8. ANSI text needs its converted length plus one. neededBytes is set even on moreData,
    // so the caller can retry with a larger buffer, while value is left untouched.
    std::size_t needed = 4;
    if (v.type != RegType::dword)
        needed = chars == RegChars::wide ? (v.text.size() + 1) * 2 : toAnsi(v.text).size() + 1;
    if (neededBytes) *neededBytes = needed;
    if (needed > bufferBytes) return Status::moreData;
    value = v;
    return Status::ok;
}

namespace {

Status setValue(const RegKey& key, const std::wstring& name, const RegValue& value) {
    if (!key.isOpen()) return Status::invalidArgument;
    if (RegistryAccess::access(key) != RegAccess::write) return Status::accessDenied;
    RegNode* n = nodeOf(key);
    if (!n) return Status::notFound;
    const std::wstring k = fold(name);
    auto old = n->values.find(k);
    std::optional<RegNode::Stored> previous;
    // A copy of the old entry lets a failed save restore exactly what was there.
    if (old != n->values.end()) previous = old->second;
    RegNode::Stored& slot = n->values[k];
    // Writing "Foo" over an existing "FOO" keeps "FOO" as the stored name.
    if (!previous) slot.name = name; // a value keeps the spelling it was created with
    slot.value = value;
    if (Status s = save(key.root()); s != Status::ok) {
        if (previous)
            n->values[k] = *previous;
        else
            n->values.erase(k);
        return s;
    }
    return Status::ok;
}

} // namespace

Status regSetString(const RegKey& key, const std::wstring& name, const std::wstring& text, RegType type) {
    // Only the two string types are accepted here; dwords go through regSetDword.
    if (type != RegType::sz && type != RegType::expandSz) return Status::invalidArgument;
    RegValue v;
    v.type = type;
    v.text = text;
    return setValue(key, name, v);
}

Status regSetDword(const RegKey& key, const std::wstring& name, std::uint32_t number) {
    RegValue v;
    v.type = RegType::dword;
    v.number = number;
    return setValue(key, name, v);
}

} // namespace os
