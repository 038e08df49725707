#include "core/txt_helpers.h"

#include "os/codepage.h"

#include <climits>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

bool isDecimalDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// Rounds a positive value for display (two decimals, then one, then none when
// the rest is below 1 % of the value). Truncation is done on the real value so
// that values beyond the range of int keep their size.
double roundMagnitude(double a) {
    a = std::trunc(a * 100.0 + 0.5) / 100.0;
    if (a == 0.0) return a;
    if ((a * 10.0 - std::trunc(a * 10.0)) / a < 0.01) a = std::trunc(a * 10.0 + 0.5) / 10.0;
    if (a == 0.0) return a;
    if ((a - std::trunc(a)) / a < 0.01) a = std::trunc(a + 0.5);
    return a;
}

} // namespace

bool Txt_ToInt(double value, int& out) {
    // Truncation keeps the value exactly when it lies strictly between
    // INT_MIN - 1 and INT_MAX + 1, both of which a double holds exactly.
    if (!(value > double(INT_MIN) - 1.0 && value < double(INT_MAX) + 1.0)) return false;
    out = static_cast<int>(value);
    return true;
}

int Txt_DigitsToInt(const std::wstring& s) {
    if (s.empty()) return 0;
    size_t first = 0;
    bool negative = false;
    if (s[0] == L'-') {
        negative = true;
        first = 1;
    }
    // The magnitude is summed exactly in 64 bits and held at one past INT_MAX
    // once it gets there, so long digit strings saturate instead of overflowing.
    const long long cap = static_cast<long long>(INT_MAX) + 1;
    long long sum = 0;
    long long weight = 1; // 10^position, held at cap once it passes it
    for (size_t i = s.size(); i > first; --i) {
        const wchar_t c = s[i - 1];
        if (c >= L'1' && c <= L'9') {
            if (weight >= cap) {
                sum = cap;
            } else {
                sum += static_cast<long long>(c - L'0') * weight;
                if (sum > cap) sum = cap;
            }
        }
        if (weight < cap) weight *= 10;
    }
    if (negative) return static_cast<int>(-sum); // -cap is INT_MIN
    return sum >= cap ? INT_MAX : static_cast<int>(sum);
}

void Txt_RoundForDisplay(double& x) {
    if (x == 0.0) return;
    x = x < 0.0 ? -roundMagnitude(-x) : roundMagnitude(x);
}

int Txt_CountDecimals(double x) {
    const double f = x - std::trunc(x);
    const double g = 1.0 - f;
    if (f <= 1e-8 || g <= 1e-8) return 0;
    double scale = 1.0;
    for (int k = 1; k <= 5; ++k) {
        scale *= 10.0;
        const double p = f * scale;
        const double q = g * scale;
        if (p - std::trunc(p) <= 1e-8 || q - std::trunc(q) <= 1e-8) return k;
    }
    return 6;
}

void Txt_FormatNumber(double x, std::wstring& out) {
    double y = x;
    Txt_RoundForDisplay(y);
    if (y == 0.0) y = 0.0; // a value that rounds to zero shows as "0", never "-0"
    const int d = Txt_CountDecimals(std::fabs(y));
    const char* format = d == 0 ? "%.0f" : (d == 1 ? "%.1f" : "%.2f");
    const int n = std::snprintf(nullptr, 0, format, y);
    std::string narrow(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::snprintf(narrow.data(), narrow.size() + 1, format, y);
    out.assign(narrow.begin(), narrow.end());
}

std::wstring Txt_Format(const wchar_t* format, ...) {
    // vswprintf cannot tell the length it needs: the buffer grows until the
    // text fits. A double in "%f" takes at most some 320 characters, so the
    // bound is only met by a format that fails for another reason.
    constexpr std::size_t kLimit = std::size_t(1) << 16;
    std::wstring text(256, L'\0');
    for (;;) {
        std::va_list args;
        va_start(args, format);
        const int n = std::vswprintf(text.data(), text.size(), format, args);
        va_end(args);
        if (n >= 0 && std::size_t(n) < text.size()) {
            text.resize(std::size_t(n));
            return text;
        }
        if (text.size() >= kLimit) return {};
        text.assign(text.size() * 4, L'\0');
    }
}

void Txt_RemoveBlanks(std::wstring& s) {
    std::erase(s, L' ');
}

void Txt_RemoveBlanksAndControls(std::wstring& s) {
    std::erase_if(s, [](wchar_t c) {
        return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
               c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
    });
}

void Txt_TrimLeft(std::wstring& s) {
    const size_t p = s.find_first_not_of(L' ');
    s.erase(0, p == std::wstring::npos ? s.size() : p);
}

void Txt_TrimRight(std::wstring& s) {
    const size_t p = s.find_last_not_of(L' ');
    s.erase(p == std::wstring::npos ? 0 : p + 1);
}

void Txt_TrimBlanks(std::wstring& s) {
    Txt_TrimLeft(s);
    Txt_TrimRight(s);
}

void Txt_StripMTextFormat(std::wstring& s) {
    for (const wchar_t* code : {L"\\L", L"\\l", L"\\O", L"\\o"})
        for (std::size_t at = s.find(code); at != std::wstring::npos; at = s.find(code, at)) s.erase(at, 2);
    // A code runs from its backslash through the next ";". The paragraph
    // break has no ";" of its own: starting there would swallow the text of
    // the next line up to a later code's ";".
    for (std::size_t from = 0;;) {
        const std::size_t slash = s.find(L'\\', from);
        if (slash == std::wstring::npos) break;
        if (slash + 1 < s.size() && s[slash + 1] == L'P') {
            from = slash + 2;
            continue;
        }
        const std::size_t semicolon = s.find(L';', slash + 1);
        if (semicolon == std::wstring::npos) break;
        s.erase(slash, semicolon - slash + 1);
        from = slash;
    }
    for (std::size_t from = 0;;) {
        const std::size_t open = s.find(L'{', from);
        if (open == std::wstring::npos) break;
        const std::size_t close = s.find(L'}', open + 1);
        if (close == std::wstring::npos) break;
        s.erase(close, 1);
        s.erase(open, 1);
        from = open;
    }
}

int Txt_SplitTrailingNumber(const std::wstring& s, std::wstring& head) {
    head = s;
    if (s.empty() || !isDecimalDigit(s.back())) return -1;
    size_t start = s.size();
    while (start > 0 && isDecimalDigit(s[start - 1])) --start;
    head.erase(start);
    return Txt_DigitsToInt(s.substr(start));
}

std::wstring Txt_PadNumber(long long number, int width) {
    std::wstring text = std::to_wstring(number);
    if (width > 0 && text.size() < std::size_t(width)) text.insert(0, std::size_t(width) - text.size(), L'0');
    return text;
}

void Txt_ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::ostream& Txt_WriteNarrow(std::ostream& out, const std::wstring& text) {
    // The converted text is as long as it needs to be (no fixed buffer), so
    // code pages with more than two bytes a character are written whole.
    const std::string bytes = os::toAnsi(text.substr(0, text.find(L'\0')));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out;
}
