// The strokes and fills of a large sheet written as PDF page operators by the writer itself, and
// added to the page cairo made of the rest. cairo takes about a microsecond for each point it
// writes (it records the page, goes over it again and prints every number in full precision);
// these streams write a point as two integers on the grid of the vector files. The items
// before the sheet's first text or picture and those after its last are written so, in streams
// that come before and after cairo's own on the page: what is drawn, and in what order, stays
// the same.
#include "writers_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <zlib.h>

namespace cad::plot {

namespace {

// Content compressed as it is written, at zlib's fastest level.
class PackedStream {
public:
    PackedStream() { ok_ = deflateInit(&z_, Z_BEST_SPEED) == Z_OK; }
    ~PackedStream() {
        if (ok_) deflateEnd(&z_);
    }
    PackedStream(const PackedStream&) = delete;
    PackedStream& operator=(const PackedStream&) = delete;

    // The text written so far goes in; with finish, the stream ends. False when zlib fails.
    bool put(std::string& text, bool finish) {
        z_.next_in = reinterpret_cast<Bytef*>(text.data());
        z_.avail_in = uInt(text.size());
        int status = Z_OK;
        do {
            char chunk[1 << 16];
            z_.next_out = reinterpret_cast<Bytef*>(chunk);
            z_.avail_out = sizeof chunk;
            status = deflate(&z_, finish ? Z_FINISH : Z_NO_FLUSH);
            packed_.append(chunk, sizeof chunk - z_.avail_out);
        } while (ok_ && status == Z_OK && (z_.avail_in > 0 || (finish && z_.avail_out == 0)));
        text.clear();
        ok_ = ok_ && (finish ? status == Z_STREAM_END : status == Z_OK || status == Z_BUF_ERROR);
        return ok_;
    }
    std::string& packed() { return packed_; }

private:
    z_stream z_{};
    bool ok_ = false;
    std::string packed_;
};

class VectorContent {
public:
    // Paper units to grid units of the page (points times 8, y upwards); the content begins
    // with lead.
    VectorContent(double pointsPerUnit, const char* lead) : k_(pointsPerUnit / kGrid) {
        out_ = lead;
        out_ += "q 0.125 0 0 0.125 0 0 cm 1 J 1 j\n";
    }

    void add(const SheetItem& item) {
        clipTo(item);
        if (item.kind == SheetItem::Kind::fill) {
            flush();
            color(item.color, "rg");
            for (const auto& ring : item.paths) {
                if (ring.size() < 2) continue;
                path(ring);
                out_ += "h\n";
            }
            if (drawn_) out_ += "f*\n";
            drawn_ = false;
            return;
        }
        const std::size_t points = strokePoints(item);
        if (stroke_ && (!strokedAlike(*stroke_, item) || points_ + points > kJoinedPoints)) flush();
        if (!stroke_) {
            stroke_ = &item;
            color(item.color, "RG");
            number(std::max(item.width * k_, 0.0));
            out_ += " w\n";
            if (!item.dashes.empty()) {
                out_ += '[';
                for (double v : item.dashes) {
                    number(v * k_);
                    out_ += ' ';
                }
                out_ += "] ";
                number(item.dashOffset * k_);
                out_ += " d\n";
            }
        }
        points_ += points;
        if (!item.arc || samplesAreShorter(*item.arc, item.paths) || !arc(*item.arc))
            for (const auto& p : item.paths) {
                path(p);
                if (p.size() == 1) point(p[0], "l");
            }
        for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2) {
            drawn_ = true;
            point(item.pairs[i], "m");
            point(item.pairs[i + 1], "l");
        }
    }

    // Passes what is written on to the stream when it has grown: a sheet's content is never
    // held whole.
    bool spill() { return out_.size() < (std::size_t(1) << 18) || stream_.put(out_, false); }

    // The content compressed, ending with tail: every item added, its state within a save level
    // of its own. False when zlib fails.
    bool finish(const char* tail, std::string& packed) {
        flush();
        if (clip_) out_ += "Q\n";
        clip_ = nullptr;
        out_ += "Q\n";
        out_ += tail;
        if (!stream_.put(out_, true)) return false;
        packed.swap(stream_.packed());
        return true;
    }

private:
    static constexpr double kGrid = 0.125;

    void flush() {
        if (!stroke_) return;
        // A stroke that made no path paints nothing.
        if (drawn_) out_ += "S\n";
        drawn_ = false;
        if (!stroke_->dashes.empty()) out_ += "[] 0 d\n";
        stroke_ = nullptr;
        points_ = 0;
    }

    void clipTo(const SheetItem& item) {
        const ClipBox& c = item.clip;
        if (clip_ && sameClip(*clip_, c) && region_ == item.region.get()) return;
        flush();
        out_ += clip_ ? "Q q\n" : "q\n";
        auto box = [&](double grow) {
            const double x0 = std::nearbyint(c.x0 * k_) - grow, y0 = std::nearbyint(c.y0 * k_) - grow;
            number(x0);
            out_ += ' ';
            number(y0);
            out_ += ' ';
            number(std::nearbyint(c.x1 * k_) + grow - x0);
            out_ += ' ';
            number(std::nearbyint(c.y1 * k_) + grow - y0);
            out_ += " re\n";
        };
        box(0);
        out_ += "W n\n";
        if (item.region)
            for (const ClipLayer& layer : item.region->layers) {
                // Inverted: the box around the rings makes what lies outside them the inside.
                if (layer.inverted) box(8);
                bool any = layer.inverted;
                for (const auto& ring : layer.shape->rings()) {
                    if (ring.size() < 3) continue;
                    for (std::size_t i = 0; i < ring.size(); ++i) point(ring[i] + layer.shift, i == 0 ? "m" : "l");
                    out_ += "h\n";
                    any = true;
                }
                // No ring: the layer shows nothing.
                if (!any) out_ += "0 0 0 0 re\n";
                out_ += "W* n\n";
                drawn_ = false;
            }
        // The state a clip's save level began with is the page's: strokes state theirs anew.
        clip_ = &c;
        region_ = item.region.get();
    }

    void color(const Rgb& c, const char* op) {
        for (std::uint8_t v : {c.r, c.g, c.b}) {
            number(std::round(v / 255.0 * 10000) / 10000);
            out_ += ' ';
        }
        out_ += op;
        out_ += '\n';
    }

    // A number as PDF writes it: digits and a point, never an exponent; four decimals at most.
    void number(double v) {
        char buf[64];
        const double whole = std::nearbyint(v);
        if (whole == v && std::fabs(v) < 9e15) {
            out_.append(buf, std::to_chars(buf, buf + sizeof buf, std::int64_t(whole)).ptr);
            return;
        }
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
        if (ec != std::errc()) {
            out_ += '0';
            return;
        }
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
        out_.append(buf, end);
    }

    void point(const Point2d& p, const char* op) {
        number(std::nearbyint(p.x * k_));
        out_ += ' ';
        number(std::nearbyint(p.y * k_));
        out_ += ' ';
        out_ += op;
        out_ += '\n';
    }

    void path(const std::vector<Point2d>& p) {
        if (p.empty()) return;
        drawn_ = true;
        point(p[0], "m");
        for (std::size_t i = 1; i < p.size(); ++i) point(p[i], "l");
    }

    // An elliptical arc as curves of at most a quarter turn each, as cairo draws it; false for
    // one that goes to the file as its samples (see arcAsCurves).
    bool arc(const SheetArc& a) {
        if (!arcAsCurves(a, k_ * kGrid)) return false;
        auto at = [&](double x, double y) { return a.center + a.u * x + a.v * y; };
        const int pieces = std::max(1, int(std::ceil(std::fabs(a.sweep) / (kPi / 2) - 1e-9)));
        const double step = a.sweep / pieces, handle = 4.0 / 3.0 * std::tan(step / 4);
        double t = a.start;
        drawn_ = true;
        point(at(std::cos(t), std::sin(t)), "m");
        for (int i = 0; i < pieces; ++i, t += step) {
            const double c0 = std::cos(t), s0 = std::sin(t), c1 = std::cos(t + step), s1 = std::sin(t + step);
            for (const Point2d& q : {at(c0 - handle * s0, s0 + handle * c0), at(c1 + handle * s1, s1 - handle * c1),
                                     at(c1, s1)}) {
                number(std::nearbyint(q.x * k_));
                out_ += ' ';
                number(std::nearbyint(q.y * k_));
                out_ += ' ';
            }
            out_ += "c\n";
        }
        return true;
    }

    double k_;
    std::string out_;
    PackedStream stream_;
    const ClipBox* clip_ = nullptr;
    const ClipRegion* region_ = nullptr;
    const SheetItem* stroke_ = nullptr;
    std::size_t points_ = 0;
    bool drawn_ = false; // a path was begun since the last painting
};

// The number that follows key (blanks between) in text[from, to): where the key starts, the
// number, and where the number ends. False when there is none.
struct Found {
    std::size_t at = 0, value = 0, end = 0;
};
bool numberAfter(const std::string& text, std::size_t from, std::size_t to, const std::string& key, Found& found) {
    const std::size_t at = text.find(key, from);
    if (at == std::string::npos || at >= to) return false;
    std::size_t p = at + key.size();
    while (p < to && text[p] == ' ') ++p;
    auto [end, ec] = std::from_chars(text.data() + p, text.data() + to, found.value);
    if (ec != std::errc() || end == text.data() + p) return false;
    found.at = at;
    found.end = std::size_t(end - text.data());
    return true;
}

// The items [from, to) of the sheet as a compressed content stream that begins with lead and
// ends with tail; false when zlib fails.
bool packedContent(const Sheet& sheet, std::size_t from, std::size_t to, double pointsPerUnit, const char* lead,
                   const char* tail, std::string& packed) {
    VectorContent content(pointsPerUnit, lead);
    for (std::size_t i = from; i < to; ++i) {
        content.add(sheet.items[i]);
        if (!content.spill()) return false;
    }
    return content.finish(tail, packed);
}

std::string streamObject(std::size_t number, const std::string& packed) {
    return std::to_string(number) + " 0 obj\n<< /Length " + std::to_string(packed.size()) +
           " /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream\nendobj\n";
}

} // namespace

bool addOwnStreams(std::string& pdf, const Sheet& sheet, std::size_t from, std::size_t to, double pointsPerUnit) {
    const bool hasBefore = from > 0, hasAfter = to < sheet.items.size();
    if (!hasBefore && !hasAfter) return true;
    // The one page: "N 0 obj\n<< /Type /Page ... /Contents M 0 R ... >>\nendobj\n".
    std::size_t type = pdf.find("/Type /Page\n");
    if (type == std::string::npos) type = pdf.find("/Type /Page ");
    if (type == std::string::npos || pdf.find("/Type /Page\n", type + 1) != std::string::npos ||
        pdf.find("/Type /Page ", type + 1) != std::string::npos)
        return false;
    const std::size_t header = pdf.rfind(" 0 obj\n", type);
    const std::size_t end = pdf.find("endobj\n", type);
    if (header == std::string::npos || end == std::string::npos) return false;
    const std::size_t line = pdf.rfind('\n', header) + 1; // 0 when there is no line before
    Found page, contents, size, previous;
    if (!numberAfter(pdf, line, header, "", page) || page.end != header ||
        !numberAfter(pdf, type, end, "/Contents", contents) || pdf.compare(contents.end, 4, " 0 R") != 0)
        return false;
    // The trailer, and where the cross-reference table is.
    const std::size_t trailer = pdf.rfind("trailer\n"), startxref = pdf.rfind("startxref\n");
    if (trailer == std::string::npos || startxref == std::string::npos || startxref < trailer || trailer < end ||
        !numberAfter(pdf, trailer, startxref, "/Size", size) ||
        !numberAfter(pdf, startxref, pdf.size(), "startxref\n", previous))
        return false;
    const std::size_t open = pdf.find("<<", trailer), close = pdf.rfind(">>", startxref);
    if (open == std::string::npos || close == std::string::npos || close < open || open > size.at) return false;

    // The streams. cairo's stream leaves its own matrix in force (y downwards): with a stream
    // after it, a save level holds cairo's stream, restored as the stream after it begins.
    std::string packedBefore, packedAfter;
    if (hasAfter && !packedContent(sheet, to, sheet.items.size(), pointsPerUnit, "Q\n", "", packedAfter))
        return false;
    if (!packedContent(sheet, 0, from, pointsPerUnit, "", hasAfter ? "q\n" : "", packedBefore)) return false;
    // An update at the end of the file: the page anew, its contents between the new streams, the
    // streams, and a cross-reference section of its own.
    const std::size_t first = size.value, last = first + 1;
    const std::size_t added = hasAfter ? 2 : 1;
    std::string list = "/Contents [ " + std::to_string(first) + " 0 R " + std::to_string(contents.value) + " 0 R ";
    if (hasAfter) list += std::to_string(last) + " 0 R ";
    list += "]";
    std::string pageObject = pdf.substr(line, end + 7 - line);
    pageObject.replace(contents.at - line, contents.end + 4 - contents.at, list);
    std::string trailerDict = pdf.substr(open, size.at - open) + "/Size " + std::to_string(first + added) +
                              pdf.substr(size.end, close + 2 - size.end);
    trailerDict.insert(2, " /Prev " + std::to_string(previous.value));

    if (pdf.back() != '\n') pdf += '\n';
    char entry[32];
    auto offset = [&] {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", pdf.size());
        return std::string(entry);
    };
    std::string xref = "xref\n" + std::to_string(page.value) + " 1\n" + offset();
    pdf += pageObject;
    xref += std::to_string(first) + " " + std::to_string(added) + "\n" + offset();
    pdf += streamObject(first, packedBefore);
    if (hasAfter) {
        xref += offset();
        pdf += streamObject(last, packedAfter);
    }
    const std::size_t table = pdf.size();
    pdf += xref + "trailer\n" + trailerDict + "\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return true;
}

} // namespace cad::plot
