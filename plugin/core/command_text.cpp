/*
 * Scans the text character by character and rejects control codes, separators and white space that
 * would end a queued answer.
 */
#include "core/command_text.h"

#include <algorithm>
#include <cwctype>

bool App_IsSingleAnswer(const std::wstring& text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](wchar_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == L' ' ||
               c == 0x3000 || std::iswspace(wint_t(c));
    });
}
