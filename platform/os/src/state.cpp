#include "internal.h"
#include "os/file_system.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace os {

namespace detail {

State& state() {
    static State s;
    return s;
}

// Outside State, so that a reset counts as one more change instead of starting again.
std::uint64_t& changeCount() {
    static std::uint64_t count = 0;
    return count;
}

void noteFileSystemChange() {
    ++changeCount();
}

wchar_t foldChar(wchar_t c) {
    if (c < 0x80) return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c;
    // A fixed UTF-8 locale, so that the result does not depend on the program's locale:
    // its simple upper-case mapping folds the letters of every script (full-width Latin,
    // accented Latin, Cyrillic, Greek with its final sigma) as the Windows file system's
    // upper-case table does.
    static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr)) return c;
    const wchar_t upper = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), utf8));
    // That table never folds a character onto ASCII: the dotless i and the long s keep
    // their own names beside "I" and "S".
    return upper < 0x80 ? c : upper;
}

std::wstring fold(const std::wstring& s) {
    std::wstring r(s);
    for (auto& c : r) c = foldChar(c);
    return r;
}

int compareNames(const std::wstring& a, const std::wstring& b) {
    const std::wstring fa = fold(a), fb = fold(b);
    if (fa != fb) return fa < fb ? -1 : 1;
    if (a != b) return a < b ? -1 : 1;
    return 0;
}

} // namespace detail

const char* statusName(Status s) {
    switch (s) {
    case Status::ok:
        return "ok";
    case Status::invalidPath:
        return "invalidPath";
    case Status::driveNotMapped:
        return "driveNotMapped";
    case Status::notFound:
        return "notFound";
    case Status::alreadyExists:
        return "alreadyExists";
    case Status::accessDenied:
        return "accessDenied";
    case Status::notEmpty:
        return "notEmpty";
    case Status::invalidArgument:
        return "invalidArgument";
    case Status::moreData:
        return "moreData";
    case Status::noMoreItems:
        return "noMoreItems";
    case Status::ioError:
        return "ioError";
    case Status::timedOut:
        return "timedOut";
    case Status::sharingViolation:
        return "sharingViolation";
    case Status::nameTooLong:
        return "nameTooLong";
    case Status::reservedName:
        return "reservedName";
    }
    return "unknown";
}

void reset() {
    detail::resetCodePageCache();
    detail::state() = detail::State{};
    detail::noteFileSystemChange();
    detail::forgetResolvedFolders();
}

std::uint64_t fileSystemChanges() {
    return detail::changeCount();
}

} // namespace os
