/*
 * Reads a DXF drawing, ASCII or binary, from a byte view or a stream, and hands it out one object
 * at a time: a 0 group and the groups that follow it up to the next 0 group. On its first call,
 * next() works out the form of the file: it skips a UTF-8 mark, rejects a DWG head, recognises the
 * binary sentinel and finds how lines end. Each call then reads pairs through readPair, checks the
 * nesting of sections and keeps the 0 group of the following object as ahead_. Values are views
 * into a buffer that refill() shifts or doubles while keeping the current object's bytes from
 * keep_ on, or into text blocks that keepText fills and next() reuses. An object's views therefore
 * last only until the next call.
 */
#include "dxf_groups.h"

#include "dxf_codec.h"

#include "cad/resbuf.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace cad::dxf {

namespace {

// The length is given explicitly so that the closing NUL byte is part of the sentinel: 18 letters,
// CR LF, 0x1A and NUL make 22 bytes.
constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};
// The first buffer size for a stream; refill() doubles it whenever a single object fills it.
constexpr std::size_t kFirstPiece = std::size_t(1) << 20;
// Each text block holds the text of binary values; the longest value, the hex of 255 bytes, is 510
// characters.
constexpr std::size_t kTextBlock = 4096;

// The whole text must be an integer. A leading '+' is removed first because from_chars does not
// take one, and empty text fails.
bool parseWholeInt(std::string_view t, long long& v) {
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty();
}

// from_chars accepts "inf" and "nan", so the isfinite check is what rejects them.
bool parseWholeReal(std::string_view t, double& v) {
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v);
}

// A real taken where an integer stands, rounded and kept within the range.
long long integerOfReal(double v) {
    // Clamping just inside the range of long long keeps llround from overflowing: 1e19 gives
    // 9200000000000000000.
    if (v >= 9.2e18) return 9200000000000000000LL;
    if (v <= -9.2e18) return -9200000000000000000LL;
    return std::llround(v);
}

enum class BinKind { string, boolean, int16, int32, int64, real, bytes };

// How a binary file stores the value of a group.
BinKind binaryKind(int c) {
    // The code alone decides the stored width: 1 byte for flags, 2, 4 or 8 for the integers and 8
    // for reals. Codes 310-319 and 1004 have a length byte before their bytes. Every other code,
    // negative ones included, is a NUL-terminated string.
    if (c >= 290 && c <= 299) return BinKind::boolean;
    if ((c >= 60 && c <= 79) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389) ||
        (c >= 400 && c <= 409) || (c >= 1060 && c <= 1070))
        return BinKind::int16;
    if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || c == 1071)
        return BinKind::int32;
    if (c >= 160 && c <= 169) return BinKind::int64;
    if ((c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469) ||
        (c >= 1010 && c <= 1059))
        return BinKind::real;
    if ((c >= 310 && c <= 319) || c == 1004) return BinKind::bytes;
    return BinKind::string;
}

} // namespace

// Quotes raw file bytes for an error message, escaping tabs and line ends and writing other bytes
// outside 0x20-0x7E as \xHH. For example, byte 0xE9 shows as \xE9.
std::wstring quoteForMessage(std::string_view text) {
    constexpr std::size_t kMax = 80; // characters shown, escapes included
    static const char* hex = "0123456789ABCDEF";
    std::wstring shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        std::wstring piece;
        if (c == '\t')
            piece = L"\\t";
        else if (c == '\r')
            piece = L"\\r";
        else if (c == '\n')
            piece = L"\\n";
        else if (c < 0x20 || c >= 0x7F)
            piece = {L'\\', L'x', wchar_t(hex[c >> 4]), wchar_t(hex[c & 15])};
        else
            piece = wchar_t(c);
        // A piece that would pass 80 characters ends the text there, so an escape is never cut in
        // half; the "..." is not counted in the limit.
        if (shown.size() + piece.size() > kMax) {
            shown += L"...";
            break;
        }
        shown += piece;
    }
    return L"\"" + shown + L"\"";
}

// All the bytes are present at once, so eof_ is true from the start and refill() never runs.
ObjectReader::ObjectReader(std::string_view bytes)
    : data_(bytes.data()), size_(bytes.size()), sizeHint_(bytes.size()), eof_(true) {}

// sizeHint_ is the number of bytes from the current position to the end when the stream can seek.
// clear() resets the stream's flags if seeking failed.
ObjectReader::ObjectReader(std::istream& in) : in_(&in), cap_(kFirstPiece), eof_(false) {
    buf_.reset(new char[cap_]);
    data_ = buf_.get();
    size_ = 0;
    auto here = in.tellg();
    if (here != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        auto end = in.tellg();
        if (end != std::istream::pos_type(-1) && end > here) sizeHint_ = std::size_t(end - here);
        in.seekg(here);
    }
    in.clear();
}

ObjectReader::~ObjectReader() = default;

std::wstring ObjectReader::where(long long place) const {
    return (binary_ ? L"byte " : L"line ") + std::to_wstring(place);
}

// Sets failed_, so every later next() returns invalidDxf. The place is clamped to the int range,
// and a place of 0 gives a message without a location.
bool ObjectReader::fail(DxfError* err, long long place, const std::wstring& what) {
    failed_ = true;
    if (err) {
        err->line = int(std::min<long long>(place, 0x7FFFFFFF));
        err->message = place > 0 ? where(place) + L": " + what : what;
    }
    return false;
}

// Drops the bytes before the current object, makes room and reads the next
// piece of the stream. Views of the current object follow its bytes.
bool ObjectReader::refill() {
    if (eof_ || !in_) return false;
    char* oldBase = buf_.get();
    std::size_t shift = keep_;
    char* target = oldBase;
    // When the object starting at keep_ already occupies the whole buffer, nothing can be dropped,
    // so the buffer doubles: 1 MiB becomes 2 MiB.
    if (size_ - shift == cap_) {
        // The object fills the buffer: a larger one.
        std::size_t cap = cap_ * 2;
        std::unique_ptr<char[]> bigger(new char[cap]);
        std::memcpy(bigger.get(), oldBase + shift, size_ - shift);
        target = bigger.get();
        buf_ = std::move(bigger);
        cap_ = cap;
    } else if (shift) {
        std::memmove(oldBase, oldBase + shift, size_ - shift);
    }
    // Only views into the kept region are rebased. Views into the text blocks lie outside it and
    // stay as they are.
    auto move = [&](std::string_view& v) {
        if (v.data() >= oldBase + shift && v.data() < oldBase + size_)
            v = {target + (v.data() - oldBase - shift), v.size()};
    };
    for (auto& p : pairs_) move(p.value);
    move(ahead_.value);
    // consumed_ adds up the dropped bytes so that binary places stay absolute offsets in the file.
    consumed_ += (long long)shift;
    size_ -= shift;
    pos_ -= shift;
    keep_ = 0;
    data_ = buf_.get();
    in_->read(buf_.get() + size_, std::streamsize(cap_ - size_));
    auto n = std::size_t(in_->gcount());
    size_ += n;
    // A short read, where the stream stopped before filling the buffer, also marks the end.
    if (n == 0 || !*in_) eof_ = true;
    return n > 0;
}

bool ObjectReader::ensure(std::size_t bytes) {
    while (size_ - pos_ < bytes)
        if (!refill()) return false;
    return true;
}

// Returns the line without its end and counts it in line_. In LF mode a CR before the LF is
// removed too.
bool ObjectReader::nextLine(std::string_view& line) {
    std::size_t from = pos_;
    for (;;) {
        const char* s = data_ + pos_;
        const void* e = std::memchr(data_ + from, lineEnd_, size_ - from);
        if (e) {
            std::size_t len = std::size_t(static_cast<const char*>(e) - s);
            pos_ += len + 1;
            if (lineEnd_ == '\n' && len && s[len - 1] == '\r') --len;
            line = {s, len};
            ++line_;
            return true;
        }
        std::size_t scanned = size_ - pos_;
        if (refill()) {
            // After a refill, pos_ has moved, so the scan resumes just past the bytes already
            // searched instead of at the line's start.
            from = pos_ + scanned;
            continue;
        }
        // A last line without a line end is still returned. False comes only when no bytes remain.
        if (pos_ >= size_) return false;
        std::size_t len = size_ - pos_;
        pos_ = size_;
        if (len && s[len - 1] == '\r') --len;
        line = {s, len};
        ++line_;
        return true;
    }
}

std::string_view ObjectReader::keepText(std::string_view text) {
    // Bump allocation: when the current block cannot take the text, the next block is used, and a
    // new block is created only past the existing ones. next() rewinds to block 0, so blocks are
    // reused from object to object.
    if (textBlock_ < texts_.size() && textUsed_ + text.size() > kTextBlock) {
        ++textBlock_;
        textUsed_ = 0;
    }
    if (textBlock_ == texts_.size()) texts_.emplace_back(new char[kTextBlock]);
    char* at = texts_[textBlock_].get() + textUsed_;
    std::memcpy(at, text.data(), text.size());
    textUsed_ += text.size();
    return {at, text.size()};
}

namespace {

// Parses the number of a numeric group given as text; false when it is not one.
bool parseNumber(Pair& p) {
    // The kinds of the codes a file uses, looked up once.
    static const auto kinds = [] {
        // Kinds for codes 0 to 1071 come from the table. Other codes, negative ones included, are
        // looked up on each call.
        std::array<RbKind, 1072> table{};
        for (int c = 0; c < int(table.size()); ++c) table[std::size_t(c)] = kindOfGroupCode(c);
        return table;
    }();
    RbKind k =
        p.code >= 0 && p.code < int(kinds.size()) ? kinds[std::size_t(p.code)] : kindOfGroupCode(p.code);
    // Groups that are not numbers keep only their text.
    if (!isNumberKind(k)) return true;
    std::string_view t = trimBlanks(p.value);
    if (k == RbKind::real || k == RbKind::point) {
        if (!parseWholeReal(t, p.real)) return false;
        p.integer = integerOfReal(p.real);
        return true;
    }
    // An integer group first tries a whole integer. Otherwise it takes a real rounded: "3.6" in
    // group 70 gives real 3.6 and integer 4.
    if (parseWholeInt(t, p.integer)) {
        p.real = double(p.integer);
        return true;
    }
    if (!parseWholeReal(t, p.real)) return false;
    p.integer = integerOfReal(p.real);
    return true;
}

// A DWG file begins with its version in six letters ("AC1032"; "AC1.50" and
// "AC2.10" in the oldest), where a DXF file has a group code or the binary sentinel.
bool isDwgVersion(std::string_view head) {
    // "AC1032" passes, and so does "AC1.50" because dots are allowed; "0" or the binary sentinel
    // do not.
    if (head.size() != 6 || head.substr(0, 2) != "AC") return false;
    for (char c : head.substr(2))
        if (!(c >= '0' && c <= '9') && c != '.') return false;
    return true;
}

std::wstring numberProblem(const Pair& p) {
    return L"group " + std::to_wstring(p.code) + L" needs a number, found " + quoteForMessage(trimBlanks(p.value));
}

} // namespace

// Reads a code line and a value line. The place of the pair is the line of its code.
bool ObjectReader::readAsciiPair(Pair& p, DxfError* err) {
    std::string_view codeLine, value;
    if (!nextLine(codeLine)) return false;
    long long place = line_;
    std::string_view codeText = trimBlanks(codeLine);
    // An empty code line at the very end of the bytes is taken as the end of the data rather than
    // as an error.
    if (codeText.empty() && pos_ >= size_ && !ensure(1)) return false; // a final empty line
    long long code = 0;
    // Codes must fit in 16 bits, the range the binary form can store.
    if (!parseWholeInt(codeText, code) || code < -32768 || code > 32767)
        return fail(err, place, L"a group code was expected, found " + quoteForMessage(codeText));
    if (!nextLine(value))
        return fail(err, place, L"the file is truncated: it ends after a group code without its value");
    p.code = int(code);
    // Values of groups 0 and 9 are trimmed, so checkStructure can compare "SECTION" exactly. Other
    // values keep their blanks.
    p.value = (code == 0 || code == 9) ? trimBlanks(value) : value;
    p.real = 0;
    p.integer = 0;
    // The number problem is reported on the value's line, one after the code.
    if (!parseNumber(p)) return fail(err, place + 1, numberProblem(p));
    return true;
}

bool ObjectReader::readBinaryPair(Pair& p, DxfError* err) {
    // The place is the absolute byte offset where the pair begins.
    long long place = consumed_ + (long long)pos_;
    if (!ensure(1)) return false;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(data_[pos_ + k]); };
    auto truncated = [&] { return fail(err, place, L"the file is truncated: it ends inside a group"); };
    int code;
    // With wide codes every code is 2 bytes, little-endian. Otherwise it is one byte, and byte 255
    // introduces a 2-byte code: FF E8 03 gives 1000.
    if (wideCodes_) {
        if (!ensure(2)) return truncated();
        code = std::int16_t(byte(0) | (byte(1) << 8));
        pos_ += 2;
    } else if (byte(0) == 255) {
        if (!ensure(3)) return truncated();
        code = std::int16_t(byte(1) | (byte(2) << 8));
        pos_ += 3;
    } else {
        code = byte(0);
        pos_ += 1;
    }
    p.code = code;
    p.real = 0;
    p.integer = 0;
    auto fixed = [&](std::size_t n) -> const char* {
        if (!ensure(n)) return nullptr;
        const char* at = data_ + pos_;
        pos_ += n;
        return at;
    };
    char text[32];
    BinKind k = binaryKind(code);
    if (k == BinKind::string) {
        std::size_t from = pos_;
        for (;;) {
            // Scans for the NUL and resumes past the searched bytes after each refill, like
            // nextLine.
            const void* z = std::memchr(data_ + from, 0, size_ - from);
            if (z) {
                std::size_t len = std::size_t(static_cast<const char*>(z) - (data_ + pos_));
                p.value = {data_ + pos_, len};
                pos_ += len + 1;
                break;
            }
            std::size_t scanned = size_ - pos_;
            if (!refill()) return truncated();
            from = pos_ + scanned;
        }
        if (code == 0 || code == 9) p.value = trimBlanks(p.value);
        if (!parseNumber(p)) return fail(err, place, numberProblem(p));
        return true;
    }
    // Bytes are given as upper-case hex text, such as 0A FF as "0AFF", with the numbers left at
    // zero. 255 bytes need 510 of the 512 characters.
    if (k == BinKind::bytes) {
        const char* n = fixed(1);
        if (!n) return truncated();
        std::size_t len = static_cast<unsigned char>(*n);
        const char* b = fixed(len);
        if (!b) return truncated();
        static const char* hex = "0123456789ABCDEF";
        char hexText[512];
        for (std::size_t i = 0; i < len; ++i) {
            hexText[2 * i] = hex[static_cast<unsigned char>(b[i]) >> 4];
            hexText[2 * i + 1] = hex[static_cast<unsigned char>(b[i]) & 15];
        }
        p.value = keepText({hexText, 2 * len});
        return true;
    }
    std::size_t width = k == BinKind::boolean ? 1 : k == BinKind::int16 ? 2 : k == BinKind::int32 ? 4 : 8;
    const char* b = fixed(width);
    if (!b) return truncated();
    std::to_chars_result r;
    if (k == BinKind::real) {
        double v;
        std::memcpy(&v, b, 8);
        // Infinite and NaN reals are rejected, as the ASCII form rejects them.
        if (!std::isfinite(v))
            return fail(err, place, L"group " + std::to_wstring(code) + L" needs a finite number");
        p.real = v;
        p.integer = integerOfReal(v);
        r = std::to_chars(text, text + sizeof text, v);
    } else {
        std::uint64_t u = 0;
        for (std::size_t i = 0; i < width; ++i)
            u |= std::uint64_t(static_cast<unsigned char>(b[i])) << (8 * i);
        // Flags are an unsigned byte, and 16- and 32-bit values are sign-extended: bytes FF FF in
        // group 70 give -1.
        long long v = width == 1   ? (long long)(u & 0xFF)
                      : width == 2 ? (long long)std::int16_t(u)
                      : width == 4 ? (long long)std::int32_t(u)
                                   : (long long)u;
        p.integer = v;
        p.real = double(v);
        r = std::to_chars(text, text + sizeof text, v);
    }
    // The number's text is kept too, so a binary value reads the same as an ASCII one.
    p.value = keepText({text, std::size_t(r.ptr - text)});
    return true;
}

bool ObjectReader::readPair(Pair& p, DxfError* err) {
    return binary_ ? readBinaryPair(p, err) : readAsciiPair(p, err);
}

// Enforces that sections do not nest, that ENDSEC closes an open section, that EOF does not come
// inside one and that group 2 follows SECTION.
bool ObjectReader::checkStructure(const Pair& p, long long place, DxfError* err) {
    if (p.code == 0) {
        if (p.value == "SECTION") {
            if (depth_)
                return fail(err, place,
                            L"a section begins before the section of " + where(sectionPlace_) +
                                L" has ended");
            depth_ = 1;
            sectionPlace_ = place;
            expectSectionName_ = true;
        } else if (p.value == "ENDSEC") {
            if (!depth_) return fail(err, place, L"ENDSEC without a section");
            depth_ = 0;
        } else if (p.value == "EOF") {
            if (depth_)
                return fail(err, place, L"the section of " + where(sectionPlace_) + L" is not closed");
        } else if (expectSectionName_) {
            return fail(err, place, L"a section name (group 2) was expected");
        }
    } else if (expectSectionName_) {
        if (p.code != 2) return fail(err, place, L"a section name (group 2) was expected");
        expectSectionName_ = false;
    }
    return true;
}

Status ObjectReader::next(std::span<const Pair>& object, DxfError* err) {
    object = {};
    pairs_.clear();
    textBlock_ = 0;
    textUsed_ = 0;
    // A reader that has finished or failed stays that way: ok with an empty object, or invalidDxf.
    if (done_ || failed_) return failed_ ? Status::invalidDxf : Status::ok;
    if (!started_) {
        started_ = true;
        ensure(kBinarySentinel.size());
        std::string_view head(data_, std::min(size_, kBinarySentinel.size()));
        // A UTF-8 byte order mark is skipped before any other check.
        if (head.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        if (isDwgVersion(head.substr(0, 6))) {
            done_ = true;
            fail(err, 0,
                 L"the file is a DWG drawing (" + std::wstring(head.begin(), head.begin() + 6) +
                     L"), not a DXF file: DWG drawings are not read, only DXF drawings (ASCII or binary)");
            return Status::invalidDxf;
        }
        if (head == kBinarySentinel) {
            binary_ = true;
            pos_ = kBinarySentinel.size();
            // The first group is "0 SECTION": its code takes one byte or two.
            if (ensure(2)) wideCodes_ = data_[pos_ + 1] == 0;
        } else {
            // Lines end in LF or CR LF, or (old files) in CR alone.
            std::size_t i = pos_;
            // Finds the first line end, reading more as needed. A CR that is not followed by LF
            // makes CR the line end.
            for (;;) {
                while (i < size_ && data_[i] != '\n' && data_[i] != '\r') ++i;
                if (i < size_ || !refill()) break;
            }
            if (i < size_ && data_[i] == '\r') {
                // Reads until the byte after the CR is present, or the data ends.
                while (i + 1 >= size_ && refill()) {
                }
                if (i + 1 >= size_ || data_[i + 1] != '\n') lineEnd_ = '\r';
            }
        }
        // After the sentinel or the byte order mark, no bytes at all means an empty file.
        if (size_ - pos_ == 0 && !ensure(1)) {
            done_ = true;
            fail(err, 0, L"the file is empty");
            return Status::invalidDxf;
        }
    }
    if (haveAhead_) {
        // The held 0 group starts this object, and keep_ moves to its bytes so refill() keeps
        // them.
        keep_ = aheadStart_;
        pairs_.push_back(ahead_);
        objectPlace_ = aheadPlace_;
        haveAhead_ = false;
        if (ahead_.value == "EOF") done_ = true;
    }
    while (!done_) {
        Pair p;
        std::size_t start = pos_;
        bool ok = readPair(p, err);
        if (!ok) {
            if (failed_) return Status::invalidDxf;
            break; // the end of the bytes
        }
        long long place = binary_ ? consumed_ + (long long)start : line_ - 1;
        if (!checkStructure(p, place, err)) return Status::invalidDxf;
        if (p.code != 0) {
            if (!pairs_.empty()) pairs_.push_back(p); // groups before the first object are skipped
            continue;
        }
        // The first 0 group starts the object, and keep_ marks its bytes. The value EOF ends the
        // reading after this object.
        if (pairs_.empty()) {
            keep_ = start;
            objectPlace_ = place;
            pairs_.push_back(p);
            if (p.value == "EOF") done_ = true;
            continue;
        }
        // A second 0 group ends the object. It is held for the next call rather than read again.
        ahead_ = p;
        aheadStart_ = start;
        aheadPlace_ = place;
        haveAhead_ = true;
        break;
    }
    // The bytes ran out without an EOF group, so the file is reported as truncated.
    if (!done_ && !haveAhead_) {
        long long last = binary_ ? consumed_ + (long long)size_ : std::max(1LL, line_);
        fail(err, last,
             depth_ ? L"the file is truncated: the section of " + where(sectionPlace_) +
                          L" never ends and there is no EOF"
                    : L"the file is truncated: there is no EOF");
        return Status::invalidDxf;
    }
    // The span covers pairs_, which the next call clears.
    object = pairs_;
    return Status::ok;
}

} // namespace cad::dxf
