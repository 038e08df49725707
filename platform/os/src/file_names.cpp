// The names the host's file system refuses for what it creates.

#include "internal.h"
#include "os/codepage.h"
#include "os/file_system.h"
#include "os/path.h"

#include <unistd.h>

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
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (base == device) return true;
    // The ports' number is a digit 1 to 9, or one of the superscripts the file system takes
    // for the digits 1 to 3 ("COM\u00B9" is COM1).
    if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0))
        return false;
    const wchar_t digit = base[3];
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

// The longest name, in bytes of its UTF-8 form, that the Linux file system under the drive's
// folder holds. The host's file system counts a name's length in UTF-16 units, this one in
// bytes: a name of 255 characters fits there, one of 86 CJK characters may not fit here.
std::size_t linuxNameBytes(wchar_t drive) {
    std::string folder;
    long limit = -1;
    if (detail::driveFolder(drive, folder) == Status::ok) limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : kMaxName;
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
    // A name the host takes but the file system under the sandbox cannot hold is refused here
    // as too long, before anything is made, and not left to fail as the write's error.
    if (const std::size_t bytes = toUtf8(name).size(), limit = linuxNameBytes(parsed.drive); bytes > limit)
        return refuse(Status::nameTooLong, L"the name is too long for the folder: its " +
                                               std::to_wstring(name.size()) + L" characters take " +
                                               std::to_wstring(bytes) + L" bytes there, at most " +
                                               std::to_wstring(limit) + L" fit");
    if (isDeviceName(name))
        return refuse(Status::reservedName, L"the name \"" + name + L"\" is reserved for a device");
    if (name.back() == L'.' || name.back() == L' ')
        return refuse(Status::reservedName, L"the name \"" + name + L"\" ends in " +
                                                (name.back() == L'.' ? L"a dot" : L"a blank"));
    return Status::ok;
}

} // namespace os
