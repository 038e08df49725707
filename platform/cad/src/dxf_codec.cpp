#include "dxf_codec.h"

#include "cad/resbuf.h"

#include "os/codepage.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cad::dxf {

namespace {

std::string_view trimView(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

bool isInteger(std::string_view s) {
    std::string_view t = trimView(s);
    if (t.empty()) return false;
    std::size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

bool isReal(std::string_view s) {
    std::string_view t = trimView(s);
    if (t.empty()) return false;
    if (t[0] == '+') t.remove_prefix(1);
    double v;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool isHex(std::string_view s) {
    std::string_view t = trimView(s);
    if (t.empty()) return false;
    for (char c : t)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

} // namespace

Status tokenize(const std::string& bytesIn, std::vector<Pair>& pairs, DxfError* err) {
    pairs.clear();
    auto fail = [&](int line, const std::wstring& what) {
        if (err) {
            err->line = line;
            err->message = line > 0 ? L"line " + std::to_wstring(line) + L": " + what : what;
        }
        pairs.clear();
        return Status::invalidDxf;
    };
    std::string_view bytes(bytesIn);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (bytes.substr(0, 22) == "AutoCAD Binary DXF\r\n\x1a") return fail(1, L"binary DXF files are not read");
    // Lines are taken two at a time (group code, value) straight from the bytes.
    std::size_t pos = 0;
    auto nextLine = [&](std::string_view& line) {
        if (pos >= bytes.size()) return false;
        std::size_t e = bytes.find_first_of("\r\n", pos);
        if (e == std::string_view::npos) {
            line = bytes.substr(pos);
            pos = bytes.size();
            return true;
        }
        line = bytes.substr(pos, e - pos);
        pos = e + ((bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n') ? 2 : 1);
        return true;
    };
    if (bytes.empty()) return fail(0, L"the file is empty");
    pairs.reserve(bytes.size() / 24 + 1);
    int depth = 0;
    int sectionLine = 0;
    bool expectSectionName = false;
    bool sawEof = false;
    int line = -1;
    std::string_view codeLine, value;
    while (nextLine(codeLine)) {
        line += 2;
        std::string_view codeText = trimView(codeLine);
        if (codeText.empty() && pos >= bytes.size()) break; // a final empty line
        if (!isInteger(codeText))
            return fail(line, L"a group code was expected, found \"" + widen(std::string(codeText)) + L"\"");
        if (!nextLine(value)) return fail(line, L"the file is truncated: it ends after a group code without its value");
        int code = 0;
        std::from_chars(codeText.data() + (codeText[0] == '+' ? 1 : 0), codeText.data() + codeText.size(), code);
        RbKind k = kindOfGroupCode(code);
        std::string_view t = trimView(value);
        bool ok = true;
        switch (k) {
        case RbKind::real:
        case RbKind::point: ok = isReal(t); break;
        case RbKind::int16:
        case RbKind::int32:
        case RbKind::int64:
        case RbKind::boolean: ok = isInteger(t) || isReal(t); break;
        case RbKind::handle:
        case RbKind::objectId: ok = isHex(t) || t.empty(); break;
        default: break;
        }
        if (!ok)
            return fail(line + 1, L"group " + std::to_wstring(code) + L" needs a number, found \"" + widen(std::string(t)) + L"\"");
        if (code == 0) {
            if (t == "SECTION") {
                if (depth) return fail(line, L"a section begins before the section of line " +
                                                 std::to_wstring(sectionLine) + L" has ended");
                depth = 1;
                sectionLine = line;
                expectSectionName = true;
            } else if (t == "ENDSEC") {
                if (!depth) return fail(line, L"ENDSEC without a section");
                depth = 0;
            } else if (t == "EOF") {
                if (depth) return fail(line, L"the section of line " + std::to_wstring(sectionLine) + L" is not closed");
                pairs.push_back({code, t, line});
                sawEof = true;
                break;
            } else if (expectSectionName) {
                return fail(line, L"a section name (group 2) was expected");
            }
        } else if (expectSectionName) {
            if (code != 2) return fail(line, L"a section name (group 2) was expected");
            expectSectionName = false;
        }
        pairs.push_back({code, code == 0 || code == 2 || code == 9 ? t : value, line});
    }
    if (!sawEof) {
        int last = std::max(1, line + 1);
        return fail(last, depth ? L"the file is truncated: the section of line " + std::to_wstring(sectionLine) +
                                      L" never ends and there is no EOF"
                                : L"the file is truncated: there is no EOF");
    }
    return Status::ok;
}

unsigned codePageOfName(const std::string& nameIn) {
    std::string name;
    for (char c : nameIn) name += char(std::toupper(static_cast<unsigned char>(c)));
    if (name.rfind("ANSI_", 0) == 0) return unsigned(std::atoi(name.c_str() + 5));
    if (name == "DOS932" || name == "GB2312" || name == "BIG5") return name == "DOS932" ? 932u : name == "BIG5" ? 950u : 936u;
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
    if (p == std::wstring::npos) return text;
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
    return out;
}

std::string TextCodec::encode(const std::wstring& text) const {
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
    std::string_view t = trimView(s);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    double v = 0.0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

long long parseInt(std::string_view s) {
    std::string_view t = trimView(s);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    long long v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
    return (long long)std::llround(parseReal(t));
}

unsigned long long parseHex(std::string_view s) {
    std::string_view t = trimView(s);
    unsigned long long v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v, 16);
    return v;
}

std::string formatHex(unsigned long long h) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llX", h);
    return buf;
}

} // namespace cad::dxf
