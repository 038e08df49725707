#include "core/file_name_clean.h"

#include <algorithm>

namespace {

void removeAll(std::wstring& text, wchar_t c) {
    std::erase(text, c);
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
