// Code-page conversion through glibc iconv. Wide text is UTF-32 here (one code point per
// wchar_t); a character the target cannot hold becomes "?".

#include "os/codepage.h"

#include "internal.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <string>

namespace os {
namespace detail {

namespace {

// An iconv descriptor for each direction; -1 is iconv's "not opened" value, so a default
// Converters holds nothing to close.
struct Converters {
    iconv_t toCp = reinterpret_cast<iconv_t>(-1);
    iconv_t fromCp = reinterpret_cast<iconv_t>(-1);
};

// Every entry in the map has both descriptors open, because converters() inserts one only after
// both opens succeed. Clearing makes the next request reopen them.
void closeAll(std::map<unsigned, Converters>& c) {
    for (auto& [cp, conv] : c) {
        iconv_close(conv.toCp);
        iconv_close(conv.fromCp);
    }
    c.clear();
}

// The converters opened so far, closed at reset and at exit.
struct Cache {
    std::map<unsigned, Converters> byPage;
    ~Cache() { closeAll(byPage); }
};

// A function-local static, so its destructor closes the descriptors when the program exits.
std::map<unsigned, Converters>& cache() {
    static Cache c;
    return c.byPage;
}

// A few page numbers are given explicit iconv names; every other page is asked for as "CP" plus
// its number, so 1252 becomes "CP1252".
std::string iconvName(unsigned cp) {
    switch (cp) {
    case 20936:
        return "GB2312";
    case 54936:
        return "GB18030";
    case 949:
        return "CP949";
    case 28591:
        return "ISO-8859-1";
    default:
        return "CP" + std::to_string(cp);
    }
}

// The converters for a code page, or nullptr when iconv does not know it.
Converters* converters(unsigned cp) {
    // Only successes are cached: an unknown page calls iconv_open again on every request.
    auto& c = cache();
    auto it = c.find(cp);
    if (it != c.end()) return &it->second;
    Converters conv;
    const std::string name = iconvName(cp);
    conv.toCp = iconv_open(name.c_str(), "UTF-32LE");
    if (conv.toCp == reinterpret_cast<iconv_t>(-1)) return nullptr;
    conv.fromCp = iconv_open("UTF-32LE", name.c_str());
    if (conv.fromCp == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(conv.toCp);
        return nullptr;
    }
    // The pointer into the map stays valid until the entry is erased, which only closeAll does,
    // through resetCodePageCache.
    return &c.emplace(cp, conv).first->second;
}

// Always little-endian, 4 bytes per character whatever the host's byte order, to match the
// "UTF-32LE" the descriptors were opened with; L'A' becomes 41 00 00 00.
std::string encodeUtf32(const std::wstring& text) {
    std::string b;
    b.reserve(text.size() * 4);
    for (wchar_t w : text) {
        auto u = static_cast<std::uint32_t>(w);
        b += static_cast<char>(u & 0xFF);
        b += static_cast<char>((u >> 8) & 0xFF);
        b += static_cast<char>((u >> 16) & 0xFF);
        b += static_cast<char>((u >> 24) & 0xFF);
    }
    return b;
}

std::string wideToCp(iconv_t cd, const std::wstring& text) {
    // The descriptor is cached and shared between calls, so its shift state is reset before each
    // conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in = encodeUtf32(text);
    std::string out;
    char buf[1024];
    char* ip = in.data();
    size_t il = in.size();
    while (il > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        // iconv moves ip/il and op/ol forward itself; what it wrote before a failure is still in
        // buf, so the output is appended before the error is looked at.
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        out.append(buf, static_cast<size_t>(op - buf));
        if (r == static_cast<size_t>(-1)) {
            // E2BIG only means buf filled up; the loop goes round again with an empty buffer at
            // the same input position.
            if (errno == E2BIG) continue;
            // a character the code page cannot hold (or no character at all)
            out += '?';
            // Skips one whole UTF-32 character (4 bytes) so the next round starts on a character
            // boundary; "aéb" into a page without é gives "a?b".
            ip += 4;
            il = il >= 4 ? il - 4 : 0;
        }
    }
    char* op = buf;
    size_t ol = sizeof buf;
    iconv(cd, nullptr, nullptr, &op, &ol); // shift state back to initial, if the page has one
    out.append(buf, static_cast<size_t>(op - buf));
    return out;
}

std::wstring cpToWide(iconv_t cd, const std::string& bytes) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A copy, because iconv takes non-const input pointers.
    std::string in = bytes;
    std::wstring out;
    char buf[1024];
    char* ip = in.data();
    size_t il = in.size();
    // Turns each complete 4-byte little-endian group in buf back into one wide character.
    auto flush = [&](char* op) {
        for (char* p = buf; p + 4 <= op; p += 4) {
            auto* u = reinterpret_cast<unsigned char*>(p);
            out += static_cast<wchar_t>(u[0] | (u[1] << 8) | (u[2] << 16) |
                                        (static_cast<std::uint32_t>(u[3]) << 24));
        }
    };
    while (il > 0) {
        char* op = buf;
        size_t ol = sizeof buf;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        flush(op);
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // an invalid byte, or a lead byte cut off at the end
            out += L'?';
            ++ip;
            --il;
        }
    }
    return out;
}

} // namespace

// After this call, every Converters pointer returned earlier is dangling; converters() reopens
// pages on demand.
void resetCodePageCache() {
    closeAll(cache());
}

} // namespace detail

using namespace detail;

Status setAnsiCodePage(unsigned codePage) {
    // 65001 is UTF-8 and never goes through iconv; any other page is accepted only when iconv can
    // open it in both directions.
    if (codePage != 65001 && !converters(codePage)) return Status::invalidArgument;
    state().codePage = codePage;
    return Status::ok;
}

unsigned ansiCodePage() {
    return state().codePage;
}

Status toCodePage(unsigned codePage, const std::wstring& text, std::string& bytes) {
    if (codePage == 65001) {
        bytes = toUtf8(text);
        return Status::ok;
    }
    Converters* c = converters(codePage);
    if (!c) return Status::invalidArgument;
    bytes = wideToCp(c->toCp, text);
    return Status::ok;
}

Status fromCodePage(unsigned codePage, const std::string& bytes, std::wstring& text) {
    if (codePage == 65001) {
        text = fromUtf8(bytes);
        return Status::ok;
    }
    Converters* c = converters(codePage);
    if (!c) return Status::invalidArgument;
    text = cpToWide(c->fromCp, bytes);
    return Status::ok;
}

std::string toAnsi(const std::wstring& text) {
    std::string r;
    // The status is dropped: on an unknown page r stays empty.
    toCodePage(state().codePage, text, r);
    return r;
}

std::wstring fromAnsi(const std::string& bytes) {
    std::wstring r;
    fromCodePage(state().codePage, bytes, r);
    return r;
}

// Each character first passes through storableChar and is then written in 1 to 4 bytes chosen by
// its value; U+00E9 becomes C3 A9.
std::string toUtf8(const std::wstring& text) {
    std::string r;
    r.reserve(text.size());
    for (wchar_t w : text) {
        const auto u = static_cast<std::uint32_t>(storableChar(w));
        if (u < 0x80) {
            r += static_cast<char>(u);
        } else if (u < 0x800) {
            r += static_cast<char>(0xC0 | (u >> 6));
            r += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            r += static_cast<char>(0xE0 | (u >> 12));
            r += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            r += static_cast<char>(0xF0 | (u >> 18));
            r += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            r += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            r += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return r;
}

std::wstring fromUtf8(const std::string& bytes) {
    std::wstring r;
    r.reserve(bytes.size());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = b[i];
        std::uint32_t u;
        size_t len;
        if (c < 0x80) {
            u = c;
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            u = c & 0x1F;
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            u = c & 0x0F;
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            u = c & 0x07;
            len = 4;
        } else {
            r += L'\xFFFD';
            ++i;
            continue;
        }
        size_t k = 1;
        // Collects continuation bytes while they are present; k ends as the number of bytes the
        // sequence really has, even when fewer than len.
        for (; k < len && i + k < n && (b[i + k] & 0xC0) == 0x80; ++k) u = (u << 6) | (b[i + k] & 0x3F);
        // Overlong three- and four-byte forms are caught by their value: E0 80 80 decodes to 0,
        // below 0x800, and yields one U+FFFD for three bytes.
        const bool overlong = (len == 3 && u < 0x800) || (len == 4 && u < 0x10000);
        if (k < len || overlong || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
            r += L'\xFFFD';
            // For E2 82 followed by 'A', k is 2, so one U+FFFD is written and 'A' is decoded on
            // its own.
            i += k; // skip the bytes that belonged to the broken sequence
            continue;
        }
        r += static_cast<wchar_t>(u);
        i += len;
    }
    return r;
}

// Lead-byte ranges of the double-byte pages listed; on every other page, UTF-8 included, no byte
// is a lead byte.
bool isLeadByte(unsigned char b) {
    switch (state().codePage) {
    case 932:
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
    case 20936:
        return b >= 0x81 && b <= 0xFE;
    default:
        return false;
    }
}

// Only ASCII a-z are raised; bytes 0x80 and above never change. A lead byte at the very end has no
// trail, so it is left as it is.
std::string upperAnsi(const std::string& bytes) {
    std::string r = bytes;
    for (size_t i = 0; i < r.size(); ++i) {
        auto c = static_cast<unsigned char>(r[i]);
        if (isLeadByte(c) && i + 1 < r.size()) {
            ++i; // the trail byte may look like an ASCII letter; it is not one
            continue;
        }
        if (c >= 'a' && c <= 'z') r[i] = static_cast<char>(c - 32);
    }
    return r;
}

} // namespace os
