#include "dxf_codec.h"

#include "cad/geometry.h"
#include "cad/resbuf.h"

#include "os/codepage.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace cad::dxf {

bool isNumberKind(RbKind k) {
    return k == RbKind::real || k == RbKind::point || k == RbKind::int16 || k == RbKind::int32 ||
           k == RbKind::int64 || k == RbKind::boolean;
}

std::string_view trimBlanks(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

unsigned codePageOfName(const std::string& nameIn) {
    std::string name;
    for (char c : nameIn) name += char(std::toupper(static_cast<unsigned char>(c)));
    if (name.rfind("ANSI_", 0) == 0) return unsigned(std::atoi(name.c_str() + 5));
    if (name == "DOS932" || name == "GB2312" || name == "BIG5")
        return name == "DOS932" ? 932u : name == "BIG5" ? 950u : 936u;
    if (name.rfind("DOS", 0) == 0) return unsigned(std::atoi(name.c_str() + 3));
    if (name == "UTF8" || name == "UTF-8") return 65001;
    return 0;
}

TextCodec::TextCodec(const std::string& acadver, const std::string& dwgcodepage) {
    // AC1021 (2007) and later files are UTF-8.
    utf8_ = acadver.size() >= 6 && acadver.compare(0, 2, "AC") == 0 && std::atoi(acadver.c_str() + 2) >= 1021;
    unsigned cp = codePageOfName(dwgcodepage);
    codePage_ = cp ? cp : 1252;
}

namespace {

// A caret followed by '@' ... '_' stands for a control character ("^J" is a
// line feed) and "^ " for a caret itself; any other caret is literal.
bool caretPair(wchar_t next) { return next == L' ' || (next >= 0x40 && next <= 0x5F); }

std::wstring decodeCarets(std::wstring text) {
    if (text.find(L'^') == std::wstring::npos) return text;
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'^' && i + 1 < text.size() && caretPair(text[i + 1])) {
            ++i;
            out += text[i] == L' ' ? L'^' : wchar_t(text[i] - 0x40);
        } else {
            out += text[i];
        }
    }
    return out;
}

// The writer's side: a caret that a reader would take as the start of a pair
// goes as "^ " (control characters themselves are escaped on output).
std::wstring escapeCarets(const std::wstring& text) {
    if (text.find(L'^') == std::wstring::npos) return text;
    std::wstring out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // A control character after it is written as a caret pair too.
        if (text[i] == L'^' && i + 1 < text.size() && (caretPair(text[i + 1]) || text[i + 1] < 0x20))
            out += L' ';
    }
    return out;
}

} // namespace

std::wstring TextCodec::decode(std::string_view view) const {
    bool ascii = true;
    for (char c : view) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    std::wstring text;
    if (ascii) {
        text.assign(view.begin(), view.end());
    } else {
        std::string bytes(view);
        if (utf8_) {
            text = os::fromUtf8(bytes);
        } else if (os::fromCodePage(codePage_, bytes, text) != os::Status::ok) {
            text = os::fromUtf8(bytes);
        }
    }
    // \U+XXXX escapes (older versions write characters of other code pages so).
    std::size_t p = text.find(L"\\U+");
    if (p == std::wstring::npos) return decodeCarets(std::move(text));
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, 3, L"\\U+") == 0 && i + 7 <= text.size()) {
            bool hex = true;
            for (std::size_t k = i + 3; k < i + 7; ++k) hex = hex && std::iswxdigit(text[k]);
            if (hex) {
                out += wchar_t(std::wcstoul(text.substr(i + 3, 4).c_str(), nullptr, 16));
                i += 7;
                continue;
            }
        }
        out += text[i++];
    }
    return decodeCarets(std::move(out));
}

std::string TextCodec::encode(const std::wstring& raw) const {
    const std::wstring text = escapeCarets(raw);
    bool ascii = true;
    for (wchar_t c : text) ascii = ascii && c < 0x80;
    if (ascii) return std::string(text.begin(), text.end());
    if (utf8_) return os::toUtf8(text);
    // Character by character: what the code page cannot hold goes as \U+XXXX.
    std::string out;
    for (wchar_t c : text) {
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        std::string b;
        std::wstring back;
        if (os::toCodePage(codePage_, std::wstring(1, c), b) == os::Status::ok &&
            os::fromCodePage(codePage_, b, back) == os::Status::ok && back == std::wstring(1, c)) {
            out += b;
            continue;
        }
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\U+%04X", unsigned(c) & 0xFFFF);
        out += buf;
    }
    return out;
}

std::string formatReal(double v) {
    if (v == 0) return "0.0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    if (std::strtod(buf, nullptr) != v) std::snprintf(buf, sizeof buf, "%.17g", v);
    std::string s(buf);
    if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
    return s;
}

double parseReal(std::string_view s) {
    std::string_view t = trimBlanks(s);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    double v = 0.0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

long long parseInt(std::string_view s) {
    std::string_view t = trimBlanks(s);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    long long v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
    double d = parseReal(t);
    if (!(d > -9.2e18 && d < 9.2e18))
        return d > 0 ? 9200000000000000000LL : d < 0 ? -9200000000000000000LL : 0;
    return (long long)std::llround(d);
}

unsigned long long parseHex(std::string_view s) {
    std::string_view t = trimBlanks(s);
    unsigned long long v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v, 16);
    return v;
}

namespace {

// Past this size the product of an angle and pi or 180 may leave the range of numbers.
constexpr double kLargeAngle = 1e300;

// The nearest finite number: a value that rounding takes just past the largest one comes back.
double finiteOf(double v) {
    return std::isfinite(v) ? v : std::copysign(std::numeric_limits<double>::max(), v);
}

} // namespace

double radiansOfDegrees(double degrees) {
    return std::fabs(degrees) < kLargeAngle ? degrees * kPi / 180 : finiteOf(degrees / 180 * kPi);
}

double degreesOfRadians(double radians) {
    return std::fabs(radians) < kLargeAngle ? radians * 180.0 / kPi : finiteOf(radians / kPi * 180.0);
}

std::string formatHex(unsigned long long h) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", h);
    return buf;
}

} // namespace cad::dxf
