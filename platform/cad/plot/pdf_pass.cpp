// The pass over every PDF a sheet is written to: cairo's file rewritten with its repeated
// resource entries dropped and, for large sheets, its plain streams compressed fast; and the
// PDF surface it is made on.
#include "writers_internal.h"

#include "cad/pdf_file.h"

#include <cairo-pdf.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace cad::plot {

namespace {

// ---- the PDF pass ----
//
// Every PDF is made by cairo at version 1.4, which every cairo writes as its objects one after
// another ("N 0 obj" ... "endobj") and one classic cross-reference table (from 1.17.6 cairo's
// own default is 1.7, written with object streams and a cross-reference stream). rewritePdf
// then reads the file (cad/pdf_file.h) and writes it anew, object by object:
// - it drops the repeated entries of a resource dictionary: cairo names a picture that a page
//   paints twice twice among the page's pictures ("/x6 6 0 R /x6 6 0 R"), which readers take
//   for a damaged dictionary;
// - with compress, it compresses the streams that have no filter at zlib's fastest level.
//   cairo compresses the streams of a PDF at zlib's default level, which takes most of the time
//   of a large sheet; a surface made while CAIRO_DEBUG_PDF is set leaves its page content, its
//   character maps and the like plain for the pass. A cairo that ignores the switch compresses
//   them itself, and the pass keeps them as they are.
// A file the pass does not find laid out so stays as cairo wrote it, a sound PDF (with the plain
// streams of a large sheet larger than it would be).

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
                plain = pdf::wholeNumber(text, r, close, number) && pdf::wholeNumber(text, r, close, number);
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

} // namespace

// Rewrites a PDF of cairo's (see above). False when the file is not laid out as expected: one
// classic cross-reference table and objects numbered from 1 without a gap.
bool rewritePdf(const std::string& in, std::string& out, bool compress) {
    pdf::File file;
    std::string why;
    if (pdf::read(in, file, why) != pdf::Refusal::none || file.objects.empty() ||
        file.size != file.objects.size() + 1)
        return false;
    for (const pdf::Object& o : file.objects)
        if (o.number == 0 || o.number >= file.size) return false;
    out.clear();
    out.reserve(compress ? in.size() / 3 : in.size());
    out.append(in, 0, file.objects.front().begin);
    const std::size_t count = file.size;
    std::size_t b = 0, e = 0;
    std::vector<std::size_t> offsets(count, 0);
    std::map<std::size_t, std::size_t> lengths; // length object number: the new length
    auto header = [](std::size_t number, std::size_t generation) {
        return std::to_string(number) + " " + std::to_string(generation) + " obj\n";
    };
    auto endLine = [&] {
        if (out.back() != '\n' && out.back() != '\r') out += '\n';
    };
    for (const pdf::Object& o : file.objects) {
        offsets[o.number] = out.size();
        if (auto it = lengths.find(o.number); it != lengths.end()) {
            out += header(o.number, o.generation) + "   " + std::to_string(it->second) + "\nendobj\n";
            continue;
        }
        if (!o.stream) {
            const std::size_t start = out.size();
            out.append(in, o.begin, o.end - o.begin);
            dropRepeatedResources(out, start, out.size());
            endLine();
            continue;
        }
        // A stream: its dictionary, and its data compressed when it has no filter.
        std::string dict = in.substr(o.body, o.keyword - o.body);
        dropRepeatedResources(dict, 0, dict.size());
        if (!compress || pdf::valueOf(dict, 0, "/Filter", b, e)) {
            out.append(in, o.begin, o.body - o.begin);
            out += dict;
            out.append(in, o.keyword, o.end - o.keyword);
            endLine();
            continue;
        }
        FastDeflate packer;
        if (!packer.put(in.data() + o.data, o.size, true)) return false;
        const std::string& packed = packer.packed();
        if (!pdf::valueOf(dict, 0, "/Length", b, e)) return false;
        if (o.lengthObject != 0 && o.lengthObject < count && offsets[o.lengthObject] == 0)
            lengths[o.lengthObject] = packed.size();
        else
            dict.replace(b, e - b, std::to_string(packed.size()));
        dict.insert(dict.find("<<") + 2, " /Filter /FlateDecode");
        out += header(o.number, o.generation);
        out += dict;
        out += "stream\n";
        out += packed;
        out += "\nendstream\nendobj\n";
    }
    // The cross-reference table of the objects as they now lie, and the trailer as it was.
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t number = 1; number < count; ++number) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[number]);
        out += entry;
    }
    out += "trailer\n" + in.substr(file.trailer, file.trailerEnd - file.trailer) + "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return true;
}

FastDeflate::FastDeflate() {
    ok_ = deflateInit(&z_, Z_BEST_SPEED) == Z_OK;
}

FastDeflate::~FastDeflate() {
    if (ok_) deflateEnd(&z_);
}

bool FastDeflate::put(const char* data, std::size_t size, bool finish) {
    // zlib takes its input in pieces that a 32-bit count holds.
    constexpr std::size_t kPiece = std::size_t(1) << 30;
    do {
        const std::size_t piece = std::min(size, kPiece);
        const bool last = finish && piece == size;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = uInt(piece);
        int status = Z_OK;
        do {
            char chunk[1 << 16];
            z_.next_out = reinterpret_cast<Bytef*>(chunk);
            z_.avail_out = sizeof chunk;
            status = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
            packed_.append(chunk, sizeof chunk - z_.avail_out);
        } while (ok_ && status == Z_OK && (z_.avail_in > 0 || (last && z_.avail_out == 0)));
        ok_ = ok_ && (last ? status == Z_STREAM_END : status == Z_OK || status == Z_BUF_ERROR);
        data += piece;
        size -= piece;
    } while (ok_ && size > 0);
    return ok_;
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
