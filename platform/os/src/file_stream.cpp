// Byte-exact file streams over Windows paths.

#include "os/file_stream.h"

#include "internal.h"
#include "os/clock.h"
#include "os/codepage.h"
#include "os/file_system.h"

#include <cctype>
#include <cerrno>

namespace os {

using namespace detail;

namespace {

// Where a file may be written: the checks the system makes before it creates or truncates.
Status checkWritable(const std::wstring& path, Resolved& r) {
    // The order of checks decides which status is reported. A bad name beats a missing parent, and
    // a missing parent beats anything found at the target itself.
    if (Status s = resolve(path, r); s != Status::ok) return s;
    if (r.isRoot) return Status::accessDenied;
    if (Status s = checkNewName(path); s != Status::ok) return s;
    if (!r.parentExists) return Status::notFound;
    // Kind 1 is an existing file and kind 2 a folder, the same meaning the other callers give
    // these values.
    const int kind = resolvedKind(r);
    if (kind == 2) return Status::accessDenied;
    // Only an existing file can be held or read-only; a file that is about to be created passes
    // both checks.
    if (kind == 1 && isHeld(r.linux)) return Status::sharingViolation;
    if (kind == 1 && linuxReadOnly(r.linux)) return Status::accessDenied;
    return Status::ok;
}

// Reads errno as the failed open left it. The callers clear it beforehand, so a failure that sets
// no errno falls to the default and is reported as ioError.
Status errnoStatus() {
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return Status::notFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return Status::accessDenied;
    default:
        return Status::ioError;
    }
}

} // namespace

// ---- OutFile ---------------------------------------------------------------

OutFile::OutFile() = default;
OutFile::~OutFile() {
    close();
}

Status OutFile::open(const std::wstring& path, bool append) {
    close();
    // This is noted before any check, so an open that is later refused is still noted.
    noteFileSystemChange();
    Resolved r;
    if (Status s = checkWritable(path, r); s != Status::ok) return s;
    auto buf = std::make_unique<std::filebuf>();
    errno = 0;
    const auto mode = std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc);
    // With trunc, the old content is gone as soon as the open succeeds, not when the file is
    // closed.
    if (!buf->open(r.linux, mode)) return errnoStatus();
    // buf_ is set only after a successful open, so isOpen stays false whenever open fails.
    buf_ = std::move(buf);
    out_ = std::make_unique<std::ostream>(buf_.get());
    linuxPath_ = r.linux;
    return Status::ok;
}

bool OutFile::isOpen() const {
    return buf_ != nullptr;
}

std::ostream& OutFile::stream() {
    if (!out_) {
        // a closed file: writes go nowhere and the stream reports failure
        static std::ostream nowhere(nullptr);
        nowhere.setstate(std::ios::badbit);
        return nowhere;
    }
    return *out_;
}

Status OutFile::close() {
    if (!buf_) return Status::ok;
    out_->flush();
    // The flush comes first, so a write error still sitting in the buffer shows up as badbit here.
    const bool good = !out_->bad();
    const bool closed = buf_->close() != nullptr;
    out_.reset();
    buf_.reset();
    // The modification time is set to now() after the close, and this happens even when the write
    // or the close failed.
    stampFile(linuxPath_, now());
    noteFileSystemChange();
    linuxPath_.clear();
    return good && closed ? Status::ok : Status::ioError;
}

// ---- InFile ----------------------------------------------------------------

InFile::InFile() = default;
InFile::~InFile() {
    close();
}

Status InFile::open(const std::wstring& path) {
    close();
    Resolved r;
    if (Status s = resolve(path, r); s != Status::ok) return s;
    const int kind = resolvedKind(r);
    if (kind == 0) return Status::notFound;
    if (kind == 2) return Status::accessDenied;
    auto buf = std::make_unique<std::filebuf>();
    errno = 0;
    if (!buf->open(r.linux, std::ios::in | std::ios::binary)) return errnoStatus();
    buf_ = std::move(buf);
    in_ = std::make_unique<std::istream>(buf_.get());
    return Status::ok;
}

bool InFile::isOpen() const {
    return buf_ != nullptr;
}

std::istream& InFile::stream() {
    if (!in_) {
        static std::istream nothing(nullptr);
        nothing.setstate(std::ios::badbit);
        return nothing;
    }
    return *in_;
}

void InFile::close() {
    in_.reset();
    // Unlike OutFile::close, any failure to close is not reported.
    if (buf_) buf_->close();
    buf_.reset();
}

// Reads straight from the stream buffer: leading whitespace is skipped, then bytes are taken up to
// the next whitespace, the end of input, or maxBytes. A longer token is split, so with maxBytes 3
// the input "abcdef" gives "abc" and the next call gives "def". The whitespace that ends a token
// is left unread.
bool readToken(std::istream& in, std::string& token, std::size_t maxBytes) {
    token.clear();
    // A limit of zero returns false and leaves the stream's state untouched.
    if (maxBytes == 0) return false;
    std::streambuf* sb = in.rdbuf();
    if (!sb || !in.good()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    using traits = std::char_traits<char>;
    // sgetc looks at the next byte without consuming it; snextc moves past it and then looks at
    // the one after.
    int c = sb->sgetc();
    while (c != traits::eof() && std::isspace(static_cast<unsigned char>(c))) c = sb->snextc();
    while (c != traits::eof() && !std::isspace(static_cast<unsigned char>(c)) && token.size() < maxBytes) {
        token += static_cast<char>(c);
        c = sb->snextc();
    }
    // eofbit without failbit means a token was found at the very end of the input.
    if (c == traits::eof()) in.setstate(std::ios::eofbit);
    if (token.empty()) {
        in.setstate(std::ios::failbit);
        return false;
    }
    return true;
}

// ---- WideOutFile -----------------------------------------------------------

Status WideOutFile::open(const std::wstring& path, TextEncoding encoding, bool byteOrderMark, bool append) {
    if (Status s = file_.open(path, append); s != Status::ok) return s;
    encoding_ = encoding;
    if (byteOrderMark) {
        if (encoding == TextEncoding::utf8) file_.stream() << "\xEF\xBB\xBF";
        // Nothing is written for ANSI, since only UTF-8 and UTF-16LE have a byte order mark here.
        if (encoding == TextEncoding::utf16le) file_.stream() << "\xFF\xFE";
    }
    return Status::ok;
}

bool WideOutFile::isOpen() const {
    return file_.isOpen();
}

namespace {

std::string encode(const std::wstring& text, TextEncoding enc) {
    switch (enc) {
    case TextEncoding::ansi:
        return toAnsi(text);
    case TextEncoding::utf8:
        return toUtf8(text);
    case TextEncoding::utf16le: {
        std::string b;
        for (wchar_t w : text) {
            auto u = static_cast<std::uint32_t>(w);
            // Writes each 16-bit unit with its low byte first.
            auto unit = [&b](std::uint32_t x) {
                b += static_cast<char>(x & 0xFF);
                b += static_cast<char>((x >> 8) & 0xFF);
            };
            // A code point above the BMP becomes a surrogate pair. For U+1F600, u becomes 0xF600,
            // which gives 0xD83D followed by 0xDE00.
            if (u >= 0x10000 && u <= 0x10FFFF) {
                u -= 0x10000;
                unit(0xD800 + (u >> 10));
                unit(0xDC00 + (u & 0x3FF));
            } else {
                // Code points outside Unicode become U+FFFD. Everything below 0x10000, lone
                // surrogates included, is written as a single unit.
                unit(u > 0x10FFFF ? 0xFFFD : u);
            }
        }
        return b;
    }
    }
    // Reached only when the encoding holds a value outside the three cases above.
    return {};
}

} // namespace

WideOutFile& WideOutFile::operator<<(const std::wstring& text) {
    // Text written to a closed file is dropped without an error.
    if (file_.isOpen()) file_.stream() << encode(text, encoding_);
    return *this;
}

WideOutFile& WideOutFile::operator<<(const wchar_t* text) {
    return *this << std::wstring(text ? text : L"");
}

WideOutFile& WideOutFile::operator<<(wchar_t c) {
    return *this << std::wstring(1, c);
}

WideOutFile& WideOutFile::operator<<(long long n) {
    return *this << std::to_wstring(n);
}

Status WideOutFile::close() {
    return file_.close();
}

// ---- whole files -------------------------------------------------------------

Status readFile(const std::wstring& path, std::string& bytes) {
    InFile f;
    if (Status s = f.open(path); s != Status::ok) return s;
    std::string data;
    char buf[65536];
    // The last chunk is shorter than the buffer, so read fails, but gcount still carries its
    // bytes. For 70000 bytes, 65536 are appended, then 4464, and the next read returns a gcount of
    // 0, which ends the loop.
    while (f.stream().read(buf, sizeof buf) || f.stream().gcount() > 0)
        data.append(buf, static_cast<size_t>(f.stream().gcount()));
    // Only badbit counts as an error; failbit and eofbit are how the end of the file shows.
    if (f.stream().bad()) return Status::ioError;
    // The output is left untouched unless the whole file was read.
    bytes = std::move(data);
    return Status::ok;
}

Status writeFile(const std::wstring& path, const std::string& bytes) {
    OutFile f;
    if (Status s = f.open(path); s != Status::ok) return s;
    f.stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The write's success is judged by close, which checks badbit after flushing.
    return f.close();
}

Status readTextFile(const std::wstring& path, std::wstring& text) {
    std::string b;
    if (Status s = readFile(path, b); s != Status::ok) return s;
    // A mark chooses the decoding. A UTF-8 file without a mark is decoded as ANSI.
    if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = fromUtf8(b.substr(3));
    } else if (b.size() >= 2 && b.compare(0, 2, "\xFF\xFE") == 0) {
        std::wstring w;
        // When the byte count is odd, the last byte is dropped.
        for (size_t i = 2; i + 1 < b.size(); i += 2) {
            std::uint32_t u = static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8);
            // A high surrogate followed by a low one is combined. 0xD83D then 0xDE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600.
            if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
                std::uint32_t lo =
                    static_cast<unsigned char>(b[i + 2]) | (static_cast<unsigned char>(b[i + 3]) << 8);
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    w += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            // A surrogate that is not part of a valid pair becomes U+FFFD.
            w += static_cast<wchar_t>((u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
        }
        text = std::move(w);
    } else {
        text = fromAnsi(b);
    }
    return Status::ok;
}

Status writeTextFile(const std::wstring& path, const std::wstring& text, TextEncoding encoding,
                     bool byteOrderMark) {
    WideOutFile f;
    if (Status s = f.open(path, encoding, byteOrderMark); s != Status::ok) return s;
    f << text;
    return f.close();
}

} // namespace os
