// The reader of PDF files with one classic cross-reference table (see cad/pdf_file.h). Every
// search is bounded by the object it is in, so that reading costs time in proportion to the
// file whatever its table says.
#include "cad/pdf_file.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace cad::pdf {

namespace {

constexpr std::size_t npos = std::string::npos;
// A table entry is fixed-width: a 10-digit offset, a space, a 5-digit generation, a space, the
// kind letter at byte 17, and two blank bytes at 18 and 19.
constexpr std::size_t kEntrySize = 20;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}
bool delimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
           c == '/' || c == '%';
}

// Past blanks and comments from at, up to end (never past the text).
std::size_t skipBlanks(const std::string& s, std::size_t at, std::size_t end) {
    end = std::min(end, s.size());
    while (at < end) {
        if (blank(s[at]))
            ++at;
        else if (s[at] == '%')
            while (at < end && s[at] != '\r' && s[at] != '\n') ++at;
        else
            break;
    }
    return at;
}

// Where text occurs in s[from, end), or npos.
std::size_t findIn(const std::string& s, std::string_view text, std::size_t from, std::size_t end) {
    // Only matches that lie wholly inside [from, end) count, so a search never runs into the next
    // object.
    if (from >= end) return npos;
    const std::size_t at = std::string_view(s).substr(from, end - from).find(text);
    return at == npos ? npos : from + at;
}

// Past the token that begins at s[at] (not a blank), or npos when it does not end before end.
std::size_t pastToken(const std::string& s, std::size_t at, std::size_t end) {
    // A literal string nests its parentheses and skips the byte after a backslash: for "(a(b)c)"
    // depth goes 1, 2, 1, 0 and the result is just past the last ")". A lone "<" opens a hex
    // string ending at the next ">"; a lone ">" is an error. Any other token, a leading "/"
    // included, runs to the next blank or delimiter.
    const char c = s[at];
    if (c == '(') {
        int depth = 0;
        for (; at < end; ++at) {
            if (s[at] == '\\')
                ++at;
            else if (s[at] == '(')
                ++depth;
            else if (s[at] == ')' && --depth == 0)
                return at + 1;
        }
        return npos;
    }
    if (c == '<') {
        if (at + 1 < end && s[at + 1] == '<') return at + 2;
        const std::size_t close = findIn(s, ">", at, end);
        return close == npos ? npos : close + 1;
    }
    if (c == '>') return at + 1 < end && s[at + 1] == '>' ? at + 2 : npos;
    if (c == '[' || c == ']' || c == '{' || c == '}') return at + 1;
    for (++at; at < end && !blank(s[at]) && !delimiter(s[at]);) ++at;
    return at;
}

// Past the value that begins at s[at] (after blanks), a dictionary or an array whole; npos when
// it does not end before end.
std::size_t pastValue(const std::string& s, std::size_t at, std::size_t end) {
    // Counts "[" and "<<" up and "]" and ">>" down, stopping when the depth is back to zero. A
    // scalar thus ends after one token, and "<< /A [1 2] >>" goes 1, 2, 1, 0 and ends past ">>". A
    // closer at depth zero fails.
    std::size_t depth = 0;
    do {
        at = skipBlanks(s, at, end);
        if (at >= end) return npos;
        const char c = s[at];
        const std::size_t next = pastToken(s, at, end);
        if (next == npos) return npos;
        if (c == '[' || (c == '<' && next == at + 2))
            ++depth;
        else if (c == ']' || (c == '>' && next == at + 2)) {
            if (depth == 0) return npos;
            --depth;
        }
        at = next;
    } while (depth > 0);
    return at;
}

} // namespace

// Reads an unsigned decimal after blanks and moves at past it only on success. A sign, an
// overflow, or a number run into other text such as "12R" or "1.5" fails.
bool wholeNumber(const std::string& text, std::size_t& at, std::size_t end, std::size_t& value) {
    end = std::min(end, text.size());
    const std::size_t from = skipBlanks(text, at, end);
    auto [stop, ec] = std::from_chars(text.data() + from, text.data() + end, value);
    if (ec != std::errc() || stop == text.data() + from) return false;
    const std::size_t past = std::size_t(stop - text.data());
    if (past < end && !blank(text[past]) && !delimiter(text[past])) return false;
    at = past;
    return true;
}

// True only when the whole range is one signed integer with an optional "+" and nothing after it
// but blanks or comments, e.g. " +42 ".
bool integer(const std::string& text, std::size_t begin, std::size_t end, long long& value) {
    end = std::min(end, text.size());
    begin = skipBlanks(text, begin, end);
    if (begin < end && text[begin] == '+') ++begin;
    auto [stop, ec] = std::from_chars(text.data() + begin, text.data() + end, value);
    return ec == std::errc() && stop != text.data() + begin &&
           skipBlanks(text, std::size_t(stop - text.data()), end) == end;
}

// The range must hold exactly "N G R", with the "R" as its last byte, so a trailing blank fails.
bool reference(const std::string& text, std::size_t begin, std::size_t end, std::size_t& number) {
    std::size_t generation = 0;
    if (!wholeNumber(text, begin, end, number) || !wholeNumber(text, begin, end, generation)) return false;
    begin = skipBlanks(text, begin, end);
    return begin + 1 == end && text[begin] == 'R';
}

// Walks the entries of the top-level dictionary at at, whose keys must all be names, skipping each
// value whole; nested dictionaries are not searched. Keys match as whole tokens, so "/Length" does
// not match "/Length1". Reaching ">>" or anything but a name ends the search with false.
bool valueOf(const std::string& text, std::size_t at, std::string_view key, std::size_t& begin, std::size_t& end,
             std::size_t* keyAt) {
    const std::size_t size = text.size();
    at = skipBlanks(text, at, size);
    if (text.compare(at, 2, "<<") != 0) return false;
    for (at += 2;;) {
        at = skipBlanks(text, at, size);
        if (at >= size || text[at] != '/') return false;
        const std::size_t nameEnd = pastToken(text, at, size);
        const std::size_t valueAt = skipBlanks(text, nameEnd, size);
        std::size_t valueEnd = pastValue(text, valueAt, size);
        if (valueEnd == npos) return false;
        // A reference is three tokens: "N G R".
        std::size_t p = valueEnd, first = valueAt, number = 0, generation = 0;
        // pastValue stops after the N of "N G R", so when the value was a lone whole number
        // followed by a second one and a one-byte "R" token, the value is stretched past the "R":
        // "/Length 12 0 R" yields "12 0 R".
        if (wholeNumber(text, first, valueEnd, number) && first == valueEnd &&
            wholeNumber(text, p, size, generation)) {
            p = skipBlanks(text, p, size);
            if (p < size && text[p] == 'R' && pastToken(text, p, size) == p + 1) valueEnd = p + 1;
        }
        if (std::string_view(text).substr(at, nameEnd - at) == key) {
            begin = valueAt;
            end = valueEnd;
            if (keyAt) *keyAt = at;
            return true;
        }
        at = valueEnd;
    }
}

// Every refusal leaves file empty. The last "startxref" is taken, its offset must lie before it
// and start with "xref", and the table, trailer and objects are then checked in that order.
Refusal read(const std::string& bytes, File& file, std::string& why) {
    file = File{};
    const std::size_t n = bytes.size();
    const std::size_t key = bytes.rfind("startxref");
    if (key == npos) {
        why = "it has no cross-reference information";
        return Refusal::noTable;
    }
    auto refuse = [&](const char* reason) {
        why = reason;
        file = File{};
        return Refusal::other;
    };
    std::size_t at = key + 9, table = 0;
    if (!wholeNumber(bytes, at, n, table)) return refuse("its startxref names no offset");
    // Records where the offset's digits begin; startxrefEnd is just past them.
    file.startxref = skipBlanks(bytes, key + 9, n);
    file.startxrefEnd = at;
    // Also keeps the "xref" comparison and the table scan below within the text.
    if (table >= key) return refuse("its startxref lies before the table it names");
    if (bytes.compare(table, 4, "xref") != 0)
        return refuse("its cross-reference information is not a classic table (a cross-reference stream)");
    file.table = table;

    // The table: subsections "first count" and their entries of 20 bytes each.
    std::size_t pos = table + 4;
    for (;;) {
        // Subsections are read up to "trailer", never past startxref.
        pos = skipBlanks(bytes, pos, key);
        if (bytes.compare(pos, 7, "trailer") == 0) break;
        std::size_t first = 0, count = 0;
        if (!wholeNumber(bytes, pos, key, first) || !wholeNumber(bytes, pos, key, count))
            return refuse("its cross-reference table is damaged");
        pos = skipBlanks(bytes, pos, key);
        // The entries must fit before startxref: with 100 bytes left, at most 5 are allowed. This
        // keeps every entry byte in the text and stops a huge count from driving the loop.
        if (count > (key - pos) / kEntrySize) return refuse("its cross-reference table is damaged");
        for (std::size_t i = 0; i < count; ++i, pos += kEntrySize) {
            std::size_t offset = 0, generation = 0, p = pos;
            const char kind = bytes[pos + 17];
            if (!wholeNumber(bytes, p, pos + 10, offset) || p != pos + 10 || bytes[pos + 10] != ' ' ||
                !wholeNumber(bytes, p, pos + 16, generation) || p != pos + 16 || bytes[pos + 16] != ' ' ||
                (kind != 'n' && kind != 'f') || !blank(bytes[pos + 18]) || !blank(bytes[pos + 19]))
                return refuse("its cross-reference table is damaged");
            // Only in-use entries are kept, each numbered first + i; free entries are checked and
            // dropped.
            if (kind == 'n') file.entries.push_back({first + i, offset, pos});
        }
    }
    // The trailer.
    const std::size_t dict = skipBlanks(bytes, pos + 7, key);
    std::size_t begin = 0, end = 0;
    if (bytes.compare(dict, 2, "<<") != 0 || (file.trailerEnd = pastValue(bytes, dict, key)) == npos)
        return refuse("its trailer is damaged");
    file.trailer = dict;
    // Only a file with a single table is accepted: an earlier table or a stream beside it is
    // refused.
    if (valueOf(bytes, dict, "/Prev", begin, end)) return refuse("it has been updated (an update chain)");
    if (valueOf(bytes, dict, "/XRefStm", begin, end))
        return refuse("it has a cross-reference stream beside its table");
    if (!valueOf(bytes, dict, "/Size", begin, end) || !wholeNumber(bytes, begin, end, file.size))
        return refuse("its trailer has no size");

    // The objects, in the order of the file: each lies before the table and ends before the
    // next begins, so that every search in one stays within the file.
    std::vector<Entry> byOffset = file.entries;
    // Sorted by offset so that each object is bounded by the start of the next one, and the last
    // by the table.
    std::sort(byOffset.begin(), byOffset.end(), [](const Entry& a, const Entry& b) { return a.offset < b.offset; });
    // After sorting, checking the last entry covers them all.
    if (!byOffset.empty() && byOffset.back().offset >= n)
        return refuse("an entry of its cross-reference table points past the end of the file");
    if (!byOffset.empty() && byOffset.back().offset >= table)
        return refuse("an entry of its cross-reference table points past the objects, into the table or after it");
    std::map<std::size_t, std::size_t> index; // object number: its place in objects
    for (std::size_t i = 0; i < byOffset.size(); ++i) {
        const Entry& e = byOffset[i];
        const std::size_t limit = i + 1 < byOffset.size() ? byOffset[i + 1].offset : table;
        Object o;
        o.begin = e.offset;
        std::size_t p = e.offset, number = 0;
        // A duplicate offset fails because its limit equals its own offset; a duplicate number
        // fails the emplace. The header must read "N G obj" with N the entry's number.
        if (e.offset >= limit || !wholeNumber(bytes, p, limit, number) || number != e.number ||
            !wholeNumber(bytes, p, limit, o.generation) || (p = skipBlanks(bytes, p, limit), bytes.compare(p, 3, "obj")) != 0 ||
            !index.emplace(number, file.objects.size()).second)
            return refuse("an entry of its cross-reference table does not lead to its object");
        o.number = number;
        o.body = p + 3;
        const std::size_t value = pastValue(bytes, o.body, limit);
        if (value == npos) return refuse("an object of it is damaged");
        const std::size_t after = skipBlanks(bytes, value, limit);
        // The after + 6 < limit test keeps o.data within the object. After the keyword, CR, LF or
        // CRLF is skipped.
        if (bytes.compare(after, 6, "stream") == 0 && after + 6 < limit) {
            o.stream = true;
            o.keyword = after;
            o.data = after + 6;
            if (bytes[o.data] == '\r') ++o.data;
            if (o.data < limit && bytes[o.data] == '\n') ++o.data;
            if (!valueOf(bytes, o.body, "/Length", begin, end)) return refuse("a stream of it has no length");
            std::size_t q = begin, held = 0;
            // A referenced length is resolved in the next pass, since its object may come later in
            // the file; a direct length must fill its value alone.
            if (reference(bytes, begin, end, held))
                o.lengthObject = held;
            else if (!(wholeNumber(bytes, q, end, o.size) && skipBlanks(bytes, q, end) == end))
                return refuse("a stream of it has no length");
            o.end = limit; // for now: where the stream must end
        } else {
            const std::size_t endobj = findIn(bytes, "endobj", after, limit);
            if (endobj == npos) return refuse("an object of it has no end");
            o.end = endobj + 6;
        }
        file.objects.push_back(o);
    }
    // The streams' lengths, and their ends.
    for (Object& o : file.objects) {
        if (!o.stream) continue;
        const std::size_t limit = o.end;
        if (o.lengthObject != 0) {
            auto it = index.find(o.lengthObject);
            if (it == index.end()) return refuse("the length of a stream of it is missing");
            const Object& length = file.objects[it->second];
            std::size_t p = length.body;
            // The length object must be a plain object whose body begins with a whole number.
            if (length.stream || !wholeNumber(bytes, p, length.end, o.size))
                return refuse("the length of a stream of it is damaged");
        }
        // Written as a subtraction so that a huge length cannot wrap around; o.data never exceeds
        // limit.
        if (o.size > limit - o.data) return refuse("a stream of it is longer than its object");
        // "endstream" must follow the data after blanks only, and "endobj" must follow it within
        // the object.
        std::size_t p = skipBlanks(bytes, o.data + o.size, limit);
        if (bytes.compare(p, 9, "endstream") != 0) return refuse("a stream of it does not end where its length says");
        p = skipBlanks(bytes, p + 9, limit);
        if (bytes.compare(p, 6, "endobj") != 0 || p + 6 > limit) return refuse("an object of it has no end");
        o.end = p + 6;
    }
    // Past the line end after each "endobj", which belongs to the object only where the next
    // one (or the table) begins after it: an entry that leads to that line end makes two
    // objects share it.
    for (std::size_t i = 0; i < file.objects.size(); ++i) {
        Object& o = file.objects[i];
        const std::size_t limit = i + 1 < file.objects.size() ? file.objects[i + 1].begin : table;
        if (o.end < n && bytes[o.end] == '\r') ++o.end;
        if (o.end < n && bytes[o.end] == '\n') ++o.end;
        // A stretched end that passes the next object's start means an entry pointed into the line
        // end of the object before.
        if (o.end > limit) return refuse("two of its objects overlap (an entry of its table leads into the one before)");
    }
    return Refusal::none;
}

} // namespace cad::pdf
