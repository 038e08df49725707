/*
 * Turns arbitrary text into a string a file name can hold, and compares names the way the file
 * system does. File_CleanOutputName runs File_CleanFileName with line breaks removed, then checks
 * the stem against the device names through isDeviceName. Folding and same-name tests go through
 * os::foldName.
 */
#include "core/file_name_clean.h"

#include "os/path.h"

#include <algorithm>

namespace {

void removeAll(std::wstring& text, wchar_t c) {
    std::erase(text, c);
}

wchar_t asciiUpper(wchar_t c) {
    return c >= L'a' && c <= L'z' ? wchar_t(c - L'a' + L'A') : c;
}

// Only text is upper-cased (ASCII only), so head must already be written in upper case.
bool startsWithNoCase(const std::wstring& text, const wchar_t* head) {
    for (std::size_t i = 0; head[i]; ++i)
        if (i >= text.size() || asciiUpper(text[i]) != head[i]) return false;
    return true;
}

// The device names of the file system; their letters are ASCII only.
bool isDeviceName(const std::wstring& stem) {
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (stem.size() == std::char_traits<wchar_t>::length(device) && startsWithNoCase(stem, device))
            return true;
    // Beyond the fixed names, only a four-character stem of COM or LPT plus one digit or
    // superscript 1 to 3 counts, so "LPT1" matches and "LPT10" does not.
    if (stem.size() != 4 || !(startsWithNoCase(stem, L"COM") || startsWithNoCase(stem, L"LPT"))) return false;
    const wchar_t digit = stem[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

} // namespace

void File_CleanFileName(std::wstring& text, bool removeLineBreaks) {
    for (wchar_t c : {L'<', L'>', L'\\', L'|'}) removeAll(text, c);
    std::replace(text.begin(), text.end(), L'/', L'\u2215');
    for (wchar_t c : {L'*', L'"', L'?', L':'}) removeAll(text, c);
    std::erase_if(text, [](wchar_t c) { return static_cast<unsigned>(c) < 32u && c != L'\n' && c != L'\r'; });
    if (removeLineBreaks) {
        removeAll(text, L'\n');
        removeAll(text, L'\r');
    }
}

void File_CleanOutputName(std::wstring& text) {
    File_CleanFileName(text, true);
    // Without a dot, find gives npos and the stem is the whole text. Trailing spaces are left out
    // of the stem, so "CON .txt" becomes "CON_ .txt".
    std::size_t stemEnd = std::min(text.find(L'.'), text.size());
    while (stemEnd > 0 && text[stemEnd - 1] == L' ') --stemEnd;
    if (isDeviceName(text.substr(0, stemEnd))) text.insert(stemEnd, 1, L'_');
}

std::wstring File_FoldName(const std::wstring& name) {
    return os::foldName(name);
}

bool File_SameName(const std::wstring& a, const std::wstring& b) {
    // Names of different lengths are taken as different without being folded.
    return a.size() == b.size() && File_FoldName(a) == File_FoldName(b);
}
