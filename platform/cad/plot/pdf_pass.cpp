// The pass over every PDF a sheet is written to: cairo's file rewritten with its repeated
// resource entries dropped and, for large sheets, its plain streams compressed fast; and the
// PDF surface it is made on.
#include "writers_internal.h"

#include <cairo-pdf.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace cad::plot {

namespace {

// ---- the PDF pass ----
//
// Every PDF is made by cairo at version 1.4, which every cairo writes as its objects one after
// another ("N 0 obj" ... "endobj") and one classic cross-reference table (from 1.17.6 cairo's
// own default is 1.7, written with object streams and a cross-reference stream). rewritePdf
// then goes through the file, object by object:
// - it drops the repeated entries of a resource dictionary: cairo names a picture that a page
//   paints twice twice among the page's pictures ("/x6 6 0 R /x6 6 0 R"), which readers take
//   for a damaged dictionary;
// - with compress, it compresses the streams that have no filter at zlib's fastest level.
//   cairo compresses the streams of a PDF at zlib's default level, which takes most of the time
//   of a large sheet; a surface made while CAIRO_DEBUG_PDF is set leaves its page content, its
//   character maps and the like plain for the pass. A cairo that ignores the switch compresses
//   them itself, and the pass keeps them as they are.
// A file the pass does not find laid out so stays as cairo wrote it, a sound PDF (with the plain
// streams of a large sheet larger than it would be): the sheet is drawn once, whatever becomes
// of the pass.

// The decimal number at s[at..], skipping blanks first; false when there is none.
bool readNumber(const std::string& s, std::size_t& at, std::size_t& value) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r')) ++at;
    auto [end, ec] = std::from_chars(s.data() + at, s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data() + at) return false;
    at = std::size_t(end - s.data());
    return true;
}


bool pdfBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Blanks the repeated entries of the resource dictionaries in text[from, to) (a plain object, or
// the dictionary of a stream): in each dictionary of pictures, patterns, shadings, fonts or
// graphics states that holds names and references alone, an entry whose name came before. The
// length of the text stays as it is. A dictionary of any other form is left as it is.
void dropRepeatedResources(std::string& text, std::size_t from, std::size_t to) {
    for (const std::string kind : {"/XObject", "/Pattern", "/Shading", "/Font", "/ExtGState"}) {
        for (std::size_t at = text.find(kind, from); at != std::string::npos && at < to;
             at = text.find(kind, at + kind.size())) {
            std::size_t p = at + kind.size();
            while (p < to && pdfBlank(text[p])) ++p;
            if (text.compare(p, 2, "<<") != 0) continue;
            const std::size_t close = text.find(">>", p + 2);
            if (close == std::string::npos || close > to) continue;
            // Its entries: "/name N G R".
            struct Entry {
                std::size_t begin, end;
                std::string name;
            };
            std::vector<Entry> entries;
            bool plain = true;
            for (std::size_t q = p + 2; plain;) {
                while (q < close && pdfBlank(text[q])) ++q;
                if (q == close) break;
                if (text[q] != '/') {
                    plain = false;
                    break;
                }
                std::size_t nameEnd = q + 1;
                while (nameEnd < close && !pdfBlank(text[nameEnd]) && text[nameEnd] != '/') ++nameEnd;
                std::size_t r = nameEnd, number = 0;
                plain = readNumber(text, r, number) && readNumber(text, r, number);
                while (plain && r < close && pdfBlank(text[r])) ++r;
                plain = plain && r < close && text[r] == 'R';
                if (plain) entries.push_back({q, r + 1, text.substr(q, nameEnd - q)});
                q = r + 1;
            }
            if (!plain) continue;
            std::vector<std::string> seen;
            for (const Entry& e : entries) {
                if (std::find(seen.begin(), seen.end(), e.name) != seen.end())
                    std::fill(text.begin() + std::ptrdiff_t(e.begin), text.begin() + std::ptrdiff_t(e.end),
                              ' ');
                else
                    seen.push_back(e.name);
            }
        }
    }
}

// Rewrites a PDF of cairo's (see above). False when the file is not laid out as expected (objects
// "N 0 obj" one after the other, a stream's length in an object of its own that follows it or in
// its dictionary, one cross-reference section).
bool rewritePdf(const std::string& in, std::string& out, bool compress) {
    out.clear();
    out.reserve(compress ? in.size() / 3 : in.size());
    std::map<std::size_t, std::size_t> offsets; // object number: where it starts in out
    std::map<std::size_t, std::size_t> lengths; // length object number: the new length
    // The header up to the first object.
    std::size_t first = in.find(" 0 obj\n");
    if (first == std::string::npos) return false;
    first = in.rfind('\n', first);
    if (first == std::string::npos) return false;
    out.append(in, 0, first + 1);
    std::size_t at = first + 1;
    while (at < in.size() && in.compare(at, 5, "xref\n") != 0) {
        std::size_t number = 0, pos = at;
        if (!readNumber(in, pos, number) || in.compare(pos, 7, " 0 obj\n") != 0) return false;
        const std::size_t body = pos + 7;
        const std::size_t endobj = in.find("endobj\n", body);
        const std::size_t stream = in.find(">>\nstream\n", body);
        offsets[number] = out.size();
        if (endobj == std::string::npos) return false;
        if (stream == std::string::npos || stream > endobj) {
            // A plain object; a stream's length is written anew.
            auto it = lengths.find(number);
            if (it == lengths.end()) {
                const std::size_t start = out.size();
                out.append(in, at, endobj + 7 - at);
                dropRepeatedResources(out, start, out.size());
            } else {
                out += std::to_string(number) + " 0 obj\n   " + std::to_string(it->second) + "\nendobj\n";
            }
            at = endobj + 7;
            continue;
        }
        // A stream: its length, in its dictionary or as an object that follows.
        std::string dict = in.substr(body, stream + 3 - body);
        dropRepeatedResources(dict, 0, dict.size());
        const std::size_t key = dict.find("/Length ");
        if (key == std::string::npos) return false;
        std::size_t kpos = key + 8, value = 0;
        if (!readNumber(dict, kpos, value)) return false;
        const bool indirect = dict.compare(kpos, 4, " 0 R") == 0;
        const std::size_t data = stream + 10;
        std::size_t size = value;
        if (indirect) {
            // "\nendstream\nendobj\nM 0 obj\n   SIZE\nendobj\n", M the length's object.
            const std::string tail = "\nendstream\nendobj\n" + std::to_string(value) + " 0 obj\n";
            const std::size_t end = in.find(tail, data);
            if (end == std::string::npos) return false;
            std::size_t lpos = end + tail.size();
            if (!readNumber(in, lpos, size) || size != end - data) return false;
        }
        if (data + size > in.size() || in.compare(data + size, 18, "\nendstream\nendobj\n") != 0)
            return false;
        out.append(in, at, body - at);
        if (!compress || dict.find("/Filter") != std::string::npos) {
            out += dict;
            out.append(in, stream + 3, data + size + 18 - (stream + 3));
            at = data + size + 18;
            if (indirect) lengths[value] = size;
            continue;
        }
        std::string packed;
        if (!deflateFast(in.data() + data, size, packed)) return false;
        if (indirect)
            lengths[value] = packed.size();
        else
            dict.replace(key + 8, kpos - key - 8, std::to_string(packed.size()));
        const std::size_t open = dict.find("<<");
        if (open == std::string::npos) return false;
        dict.insert(open + 2, " /Filter /FlateDecode");
        out += dict;
        out += "stream\n";
        out += packed;
        out += "\nendstream\nendobj\n";
        at = data + size + 18;
    }
    // The cross-reference table of the objects as they now lie, and the trailer as it was.
    std::size_t pos = at + 5, zero = 1, count = 0;
    if (at >= in.size() || !readNumber(in, pos, zero) || zero != 0 || !readNumber(in, pos, count))
        return false;
    const std::size_t trailer = in.find("trailer\n", pos), startxref = in.find("startxref\n", pos);
    if (trailer == std::string::npos || startxref == std::string::npos || startxref < trailer) return false;
    if (offsets.empty() || offsets.size() + 1 != count || offsets.rbegin()->first + 1 != count) return false;
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const auto& [number, offset] : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out.append(in, trailer, startxref - trailer);
    out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return true;
}

} // namespace

bool deflateFast(const char* data, std::size_t size, std::string& out) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    const std::size_t start = out.size();
    out.resize(start + deflateBound(&z, uLong(size)));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    z.avail_out = uInt(out.size() - start);
    const bool done = size <= std::size_t(UINT32_MAX) && deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(start + z.total_out);
    deflateEnd(&z);
    return done;
}

PdfPass& pdfPassSlot() {
    static PdfPass pass = rewritePdf;
    return pass;
}

cairo_surface_t* pdfSurface(std::string& bytes, double width, double height, bool plainStreams) {
    static const char* const kSwitch = "CAIRO_DEBUG_PDF";
    const char* before = plainStreams ? std::getenv(kSwitch) : nullptr;
    const std::string saved = before ? before : "";
    if (plainStreams) setenv(kSwitch, "1", 1);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToString, &bytes, width, height);
    if (before)
        setenv(kSwitch, saved.c_str(), 1);
    else if (plainStreams)
        unsetenv(kSwitch);
    cairo_pdf_surface_restrict_to_version(surface, CAIRO_PDF_VERSION_1_4);
    return surface;
}

PdfPass setPdfPass(PdfPass pass) {
    PdfPass before = pdfPassSlot();
    pdfPassSlot() = pass ? pass : rewritePdf;
    return before;
}

} // namespace cad::plot
