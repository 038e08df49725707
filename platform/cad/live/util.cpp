// Small text helpers of the live side.
#include "live.h"

#include "../src/internal.h"

#include <cmath>
#include <cstdio>
#include <cwctype>

namespace cad::live {

// Text helpers for the live side: case folding, trimming, strict number and point parsing, fixed
// four-decimal formatting, and matching text against comma-separated wildcard patterns. Parsing
// rejects trailing characters and, for integers, anything outside the int16 range.
std::wstring upper(const std::wstring& s) {
    std::wstring r = s;
    for (auto& c : r) c = wchar_t(std::towupper(wint_t(c)));
    return r;
}

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
    // Unequal lengths return false without making uppercase copies.
    return a.size() == b.size() && upper(a) == upper(b);
}

std::wstring trim(const std::wstring& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::iswspace(wint_t(s[a]))) ++a;
    while (b > a && std::iswspace(wint_t(s[b - 1]))) --b;
    // All-whitespace input gives an empty string.
    return s.substr(a, b - a);
}

bool parseReal(const std::wstring& text, double& v) {
    std::wstring t = trim(text);
    if (t.empty()) return false;
    wchar_t* end = nullptr;
    double r = std::wcstod(t.c_str(), &end);
    // Rejects trailing text such as "1.5x", and rejects infinities and NaN.
    if (!end || *end != 0 || !std::isfinite(r)) return false;
    v = r;
    return true;
}

bool parseInt(const std::wstring& text, int& v) {
    std::wstring t = trim(text);
    if (t.empty()) return false;
    wchar_t* end = nullptr;
    long r = std::wcstol(t.c_str(), &end, 10);
    // Limited to -32768..32767, so "40000" fails.
    if (!end || *end != 0 || r < -32768 || r > 32767) return false;
    v = int(r);
    return true;
}

bool parsePoint(const std::wstring& text, Point3d& p, bool& has3d) {
    std::vector<std::wstring> parts;
    std::wstring cur;
    // Splits on every comma without trimming; parseReal trims each part, so " 1, 2 " parses but
    // "1,,2" fails on its empty middle part.
    for (wchar_t c : text) {
        if (c == L',') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    if (parts.size() != 2 && parts.size() != 3) return false;
    double v[3] = {0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parseReal(parts[i], v[i])) return false;
    p = Point3d(v[0], v[1], v[2]);
    // Two parts leave z at 0 and has3d false.
    has3d = parts.size() == 3;
    return true;
}

std::wstring formatReal(double v) {
    // Magnitudes below 5e-5 round to zero at four decimals and are set to exactly 0.0.
    if (std::fabs(v) < 5e-5) v = 0.0;
    return fixedText(v, 4);
}

std::wstring formatPoint(const Point3d& p, bool with3d) {
    std::wstring s = formatReal(p.x) + L"," + formatReal(p.y);
    if (with3d) s += L"," + formatReal(p.z);
    return s;
}

namespace {

// Matches one pattern from positions ti and pi; a star tries every remaining split, including the
// empty one. Question mark matches any character, # a digit, @ a letter, and a dot any
// non-alphanumeric character. Backquote makes the next character literal, and the result is true
// only when text and pattern end together.
bool matchOne(const std::wstring& t, std::size_t ti, const std::wstring& p, std::size_t pi) {
    while (pi < p.size()) {
        wchar_t c = p[pi];
        if (c == L'*') {
            for (std::size_t k = ti; k <= t.size(); ++k)
                if (matchOne(t, k, p, pi + 1)) return true;
            return false;
        }
        if (ti >= t.size()) return false;
        wchar_t tc = t[ti];
        bool ok = false;
        switch (c) {
        case L'?':
            ok = true;
            break;
        case L'#':
            ok = std::iswdigit(wint_t(tc)) != 0;
            break;
        case L'@':
            ok = std::iswalpha(wint_t(tc)) != 0;
            break;
        case L'.':
            ok = !std::iswalnum(wint_t(tc));
            break;
        case L'`':
            // A trailing backquote with nothing after it matches nothing.
            if (pi + 1 < p.size()) {
                ++pi;
                ok = p[pi] == tc;
            }
            break;
        default:
            ok = c == tc;
            break;
        }
        if (!ok) return false;
        ++pi;
        ++ti;
    }
    return ti == t.size();
}

} // namespace

bool wcMatch(const std::wstring& text, const std::wstring& pattern) {
    std::wstring t = upper(text);
    // Both are uppercased, so matching ignores case.
    std::wstring p = upper(pattern);
    std::size_t start = 0;
    // Commas separate alternatives and the first success wins; an empty pattern still gives one
    // empty alternative, which matches only empty text.
    while (start <= p.size()) {
        std::size_t comma = p.find(L',', start);
        std::wstring one = p.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        bool negate = !one.empty() && one[0] == L'~';
        if (negate) one.erase(0, 1);
        bool m = matchOne(t, 0, one, 0);
        // A leading ~ inverts an alternative: against ~A*, text AB fails this alternative and CD
        // passes.
        if (m != negate) return true;
        if (comma == std::wstring::npos) break;
        start = comma + 1;
    }
    return false;
}

} // namespace cad::live
