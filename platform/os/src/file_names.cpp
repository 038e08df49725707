// The names the host's file system refuses for what it creates.

#include "internal.h"
#include "os/file_system.h"
#include "os/path.h"

namespace os {

namespace {

// The longest path the file system takes (its buffer of 260 holds the ending zero too), and
// the longest name of one file or folder in it.
constexpr std::size_t kMaxPath = 259;
constexpr std::size_t kMaxName = 255;

bool isDeviceName(const std::wstring& name) {
    // The device is named by what stands before the first dot, blanks after it ignored:
    // "con", "CON.pdf" and "Con .tar.gz" all open the console.
    std::wstring base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ') base.pop_back();
    base = detail::fold(base);
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           base[3] >= L'1' && base[3] <= L'9';
}

} // namespace

Status checkNewName(const std::wstring& path, std::wstring* reason) {
    detail::ParsedPath parsed;
    if (detail::parsePath(path, parsed) != Status::ok || parsed.parts.empty()) return Status::ok;
    std::wstring normalized;
    normalizePath(path, normalized);
    auto refuse = [reason](Status s, std::wstring why) {
        if (reason) *reason = std::move(why);
        return s;
    };
    const std::wstring& name = parsed.parts.back();
    if (normalized.size() > kMaxPath)
        return refuse(Status::nameTooLong, L"the name is too long: the path has " +
                                               std::to_wstring(normalized.size()) +
                                               L" characters, at most 259 are allowed");
    if (name.size() > kMaxName)
        return refuse(Status::nameTooLong, L"the name is too long: it has " + std::to_wstring(name.size()) +
                                               L" characters, at most 255 are allowed");
    if (isDeviceName(name))
        return refuse(Status::reservedName, L"the name \"" + name + L"\" is reserved for a device");
    if (name.back() == L'.' || name.back() == L' ')
        return refuse(Status::reservedName, L"the name \"" + name + L"\" ends in " +
                                                (name.back() == L'.' ? L"a dot" : L"a blank"));
    return Status::ok;
}

} // namespace os
