#include "rodozazad/plot_pdf_rotate.h"

#include "os/file_stream.h"
#include "os/file_system.h"

#include <cstdint>
#include <optional>

namespace {

constexpr std::size_t kMargin = 20; // the key is searched this far from both ends
constexpr std::size_t kEntrySize = 20;
constexpr std::size_t kOffsetDigits = 10;

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Position after the white space from pos.
std::size_t skipWhite(const std::string& s, std::size_t pos) {
    while (pos < s.size() && isWhite(s[pos])) ++pos;
    return pos;
}

// A decimal number at pos (at most 18 digits); its end goes to end.
std::optional<std::uint64_t> readNumber(const std::string& s, std::size_t pos, std::size_t& end) {
    std::uint64_t value = 0;
    end = pos;
    while (end < s.size() && isDigit(s[end]) && end - pos < 18) value = value * 10 + unsigned(s[end++] - '0');
    if (end == pos || (end < s.size() && isDigit(s[end]))) return std::nullopt;
    return value;
}

// Whether pos lies in the data of a stream: between the line end after a
// "stream" keyword and its "endstream". Streams are skipped whole, so bytes
// of their data never count as keywords.
bool insideStream(const std::string& s, std::size_t pos) {
    std::size_t at = 0;
    for (;;) {
        at = s.find("stream", at);
        if (at == std::string::npos || at >= pos) return false;
        const bool keyword = !(at >= 3 && s.compare(at - 3, 3, "end") == 0);
        std::size_t data = at + 6;
        if (keyword && data < s.size() && (s[data] == '\r' || s[data] == '\n')) {
            if (s[data] == '\r' && data + 1 < s.size() && s[data + 1] == '\n') ++data;
            ++data;
            const std::size_t end = s.find("endstream", data);
            if (end == std::string::npos || pos < end) return pos >= data;
            at = end + 9;
            continue;
        }
        at += 6;
    }
}

// Adds shift to every offset at or behind `from` in the classic
// cross-reference table that startxref names, and to startxref itself, as
// for bytes inserted at `from`. False when the file has cross-reference
// information that is not one classic table.
bool shiftCrossReference(std::string& s, std::size_t from, std::size_t shift) {
    const std::size_t key = s.rfind("startxref");
    if (key == std::string::npos) return true; // nothing to keep in step
    std::size_t numberEnd = 0;
    const std::size_t numberAt = skipWhite(s, key + 9);
    const auto table = readNumber(s, numberAt, numberEnd);
    if (!table || *table >= key || s.compare(std::size_t(*table), 4, "xref") != 0) return false;

    std::size_t pos = skipWhite(s, std::size_t(*table) + 4);
    while (pos < key && s.compare(pos, 7, "trailer") != 0) {
        std::size_t end = 0;
        const auto first = readNumber(s, pos, end);
        const auto count = first ? readNumber(s, skipWhite(s, end), end) : std::nullopt;
        if (!count) return false;
        pos = skipWhite(s, end);
        if (*count > (key - pos) / kEntrySize) return false;
        for (std::uint64_t i = 0; i < *count; ++i, pos += kEntrySize) {
            std::size_t digitsEnd = 0;
            const auto offset = readNumber(s, pos, digitsEnd);
            const char kind = s[pos + 17];
            if (!offset || digitsEnd != pos + kOffsetDigits || s[pos + 10] != ' ' || s[pos + 16] != ' ' ||
                (kind != 'n' && kind != 'f') || !isWhite(s[pos + 18]) || !isWhite(s[pos + 19]))
                return false;
            if (kind != 'n' || *offset < from) continue;
            const std::string moved = std::to_string(*offset + shift);
            if (moved.size() > kOffsetDigits) return false;
            s.replace(pos, kOffsetDigits, std::string(kOffsetDigits - moved.size(), '0') + moved);
        }
        pos = skipWhite(s, pos);
    }
    if (pos >= key) return false;
    // An update chain or a hybrid file has more tables than this one.
    const std::string trailer = s.substr(pos, key - pos);
    if (trailer.find("/Prev") != std::string::npos || trailer.find("/XRefStm") != std::string::npos)
        return false;
    if (*table >= from) s.replace(numberAt, numberEnd - numberAt, std::to_string(*table + shift));
    return true;
}

// The file replaced by the content, through a temporary file beside it; the
// original stays as it was when anything fails.
void replaceFile(const std::wstring& path, const std::string& content) {
    const std::wstring temp = path + L".kxrot";
    const std::wstring kept = path + L".kxold";
    if (os::exists(temp) || os::exists(kept)) return;
    if (os::writeFile(temp, content) != os::Status::ok) {
        os::deleteFile(temp);
        return;
    }
    if (os::renamePath(path, kept) != os::Status::ok) {
        os::deleteFile(temp);
        return;
    }
    if (os::renamePath(temp, path) != os::Status::ok) {
        os::renamePath(kept, path);
        os::deleteFile(temp);
        return;
    }
    os::deleteFile(kept);
}

} // namespace

void Plot_RotatePdf(const std::wstring& path, int angle) {
    bool readOnly = false;
    if (os::isReadOnly(path, readOnly) != os::Status::ok || readOnly) return;
    std::string bytes;
    if (os::readFile(path, bytes) != os::Status::ok || bytes.size() < kMargin) return;
    const std::size_t at = bytes.find("/MediaBox", kMargin);
    if (at == std::string::npos || at > bytes.size() - kMargin || insideStream(bytes, at)) return;

    const std::string key = angle == 90 ? "/Rotate 90" : "/Rotate 270";
    // The table's entries keep their width, so the key's offset stays valid.
    if (!shiftCrossReference(bytes, at, key.size())) return;
    bytes.insert(at, key);
    replaceFile(path, bytes);
}
