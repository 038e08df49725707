#pragma once
// Small helpers of the control tests.

#include "ui/gdi.h"
#include "ui/types.h"

#include <cstdio>
#include <string>
#include <vector>

// "#RRGGBB" as the recorder writes a colour.
inline std::wstring hexColor(ui::Color c) {
    wchar_t buf[8];
    std::swprintf(buf, 8, L"#%02X%02X%02X", ui::redOf(c), ui::greenOf(c), ui::blueOf(c));
    return buf;
}

// The recorded lines that begin with the call name.
inline std::vector<std::wstring> callsOf(const ui::Recorder& rec, const std::wstring& call) {
    return rec.linesOf(call);
}

inline std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}
