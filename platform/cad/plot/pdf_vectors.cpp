// The strokes and fills of a large sheet written as PDF page operators by the writer itself,
// within the page cairo made of its texts. cairo takes about a microsecond for each point it
// writes (it records the page, goes over it again and prints every number in full precision),
// and more for each operation as they grow (it gathers the extent of each into a region); these
// streams write a point as two integers on the grid of the vector files. cairo draws only the
// texts, and a mark where the writer's items come between them: the marks are then replaced by
// those items, so that what is drawn, and in what order, stays the same.
#include "writers_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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
    // Paper units to grid units of the page (points times 8, y upwards), drawn within cairo's
    // page content, whose matrix turns y downwards on a page pageHeight points high.
    VectorContent(double pointsPerUnit, double pageHeight)
        : k_(pointsPerUnit / kGrid), height_(std::nearbyint(pageHeight * 1e4) / 1e4) {}

    // The writer's content begins here (a save level of its own, which finish ends).
    void open() {
        out_ += "\nq 0.125 0 0 -0.125 0 ";
        number(height_);
        out_ += " cm 1 J 1 j\n";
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

    // cairo's content goes on as it is.
    void copy(const char* text, std::size_t size) { out_.append(text, size); }

    // cairo draws texts next, under the clip of the first: the clip in force, what is joined
    // stroked, and cairo's matrix (y downwards, in points) and the colour cairo set last (that
    // of the marks, markColor) within a save level of its own, which resume ends. cairo sets no
    // state there that outlasts it.
    void pauseFor(const SheetItem& text, const char* markColor) {
        clipTo(text);
        flush();
        out_ += "q 8 0 0 -8 0 ";
        number(height_ * 8);
        out_ += " cm ";
        out_ += markColor;
        out_ += '\n';
    }
    void resume() { out_ += "\nQ\n"; }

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
    double height_; // of the page, in points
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

// The tokens of a content stream in order: numbers, names, operators and the array brackets
// one by one, a string (literal or hexadecimal) as one token, so that nothing written within a
// string is taken for an operator.
class ContentTokens {
public:
    ContentTokens(const std::string& text, std::size_t from, std::size_t to) : s_(text), at_(from), to_(to) {}

    // The next token as [begin, end); false at the end of the content.
    bool next(std::size_t& begin, std::size_t& end) {
        while (at_ < to_ && blank(s_[at_])) ++at_;
        if (at_ >= to_) return false;
        begin = at_;
        const char c = s_[at_++];
        if (c == '(') {
            for (int depth = 1; at_ < to_ && depth > 0; ++at_) {
                if (s_[at_] == '\\')
                    ++at_;
                else
                    depth += s_[at_] == '(' ? 1 : s_[at_] == ')' ? -1 : 0;
            }
        } else if (c == '<' && at_ < to_ && s_[at_] != '<') {
            while (at_ < to_ && s_[at_++] != '>') {
            }
        } else if ((c == '<' || c == '>') && at_ < to_ && s_[at_] == c) {
            ++at_;
        } else if (c != '[' && c != ']' && c != '{' && c != '}') {
            while (at_ < to_ && !blank(s_[at_]) && !delimiter(s_[at_])) ++at_;
        }
        end = std::min(at_, to_);
        return true;
    }

private:
    static bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
    static bool delimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr; }
    const std::string& s_;
    std::size_t at_, to_;
};

// cairo's drawing of a mark (see ownMarks): a rectangle of the page's size filled at the first
// mark, whose extent makes the region cairo gathers of what it draws the whole page at once (one
// rectangle, which every later operation leaves as it is), and a rectangle of a point in the
// page's corner at each other one, in one colour; the writer's own content takes the place of
// each, within cairo's content.
constexpr double kMarkRed = 1, kMarkGreen = 0, kMarkBlue = 1;
constexpr const char* kMarkColor = "1 0 1 rg";

// Finds the rectangles cairo filled for the marks in its content [from, to) in order ("x y w h re
// f", with the colour set before) and puts the sheet's own items in their place: at mark k, the
// strokes and fills of [marks[k], marks[k + 1]) up to its first text, after which cairo's texts
// follow. False when the marks cairo wrote are not those drawn, or zlib fails.
bool interleavedContent(const std::string& cairo, std::size_t from, std::size_t to, const Sheet& sheet,
                        const std::vector<std::size_t>& marks, double pointsPerUnit, std::string& packed) {
    const double width = sheet.width * pointsPerUnit, height = sheet.height * pointsPerUnit;
    VectorContent content(pointsPerUnit, height);
    ContentTokens tokens(cairo, from, to);
    // The last six tokens, for "x y w h re f".
    std::size_t begins[6] = {}, ends[6] = {}, count = 0, copied = from, mark = 0;
    bool paused = false;
    auto value = [&](int back, double& v) {
        const std::size_t i = (count - 1 - std::size_t(back)) % 6;
        auto [end, ec] = std::from_chars(cairo.data() + begins[i], cairo.data() + ends[i], v);
        return ec == std::errc() && end == cairo.data() + ends[i];
    };
    std::size_t b = 0, e = 0;
    while (tokens.next(b, e)) {
        begins[count % 6] = b, ends[count % 6] = e;
        ++count;
        if (count < 6 || e - b != 1 || cairo[b] != 'f') continue;
        const std::size_t re = (count - 2) % 6;
        if (ends[re] - begins[re] != 2 || cairo.compare(begins[re], 2, "re") != 0) continue;
        double x = 0, y = 0, w = 0, h = 0;
        if (!value(5, x) || !value(4, y) || !value(3, w) || !value(2, h) || x != 0 || y != 0) continue;
        const bool page = std::fabs(w - width) < 0.01 && std::fabs(h - height) < 0.01;
        if (mark >= marks.size() || (mark == 0 ? !page : w != 1 || h != 1)) return false;
        // cairo's content up to the rectangle; the colour set for it stays in force.
        const std::size_t start = begins[(count - 6) % 6];
        content.copy(cairo.data() + copied, start - copied);
        copied = e;
        if (mark == 0) content.open();
        if (paused) content.resume();
        paused = false;
        const std::size_t end = mark + 1 < marks.size() ? marks[mark + 1] : sheet.items.size();
        for (std::size_t i = marks[mark]; i < end && i < sheet.items.size(); ++i) {
            const SheetItem& item = sheet.items[i];
            if (item.kind == SheetItem::Kind::text || item.kind == SheetItem::Kind::image) {
                content.pauseFor(item, kMarkColor);
                paused = true;
                break;
            }
            content.add(item);
        }
        if (!content.spill()) return false;
        ++mark;
    }
    // The last mark ends the sheet: what follows is cairo's own end.
    if (mark != marks.size() || paused) return false;
    return content.finish(cairo.substr(copied, to - copied).c_str(), packed);
}

} // namespace

std::vector<std::size_t> ownMarks(const Sheet& sheet) {
    std::vector<std::size_t> marks{0};
    const SheetItem* text = nullptr; // the last text, while texts follow each other
    for (std::size_t i = 0; i < sheet.items.size(); ++i) {
        const SheetItem& item = sheet.items[i];
        const bool drawnByCairo = item.kind == SheetItem::Kind::text || item.kind == SheetItem::Kind::image;
        if (i > 0 && (drawnByCairo ? text && !(sameClip(text->clip, item.clip) && text->region == item.region)
                                   : text != nullptr))
            marks.push_back(i);
        text = drawnByCairo ? &item : nullptr;
    }
    marks.push_back(sheet.items.size());
    return marks;
}

void drawMark(cairo_t* cr, bool first, double width, double height) {
    cairo_set_source_rgb(cr, kMarkRed, kMarkGreen, kMarkBlue);
    cairo_rectangle(cr, 0, 0, first ? width : 1, first ? height : 1);
    cairo_fill(cr);
}

bool interleaveOwnStreams(std::string& pdf, const Sheet& sheet, const std::vector<std::size_t>& marks,
                          double pointsPerUnit) {
    // The one page: "N 0 obj\n<< /Type /Page ... /Contents M 0 R ... >>\nendobj\n".
    std::size_t type = pdf.find("/Type /Page\n");
    if (type == std::string::npos) type = pdf.find("/Type /Page ");
    if (type == std::string::npos || pdf.find("/Type /Page\n", type + 1) != std::string::npos ||
        pdf.find("/Type /Page ", type + 1) != std::string::npos)
        return false;
    const std::size_t pageEnd = pdf.find("endobj\n", type);
    Found contents, length;
    if (pageEnd == std::string::npos || !numberAfter(pdf, type, pageEnd, "/Contents", contents) ||
        pdf.compare(contents.end, 4, " 0 R") != 0)
        return false;
    // Its content: "N 0 obj\n<< /Length L 0 R\n>>\nstream\n" DATA "\nendstream\nendobj\n", then
    // "L 0 obj\n   SIZE\nendobj\n", plain (cairo left it for the pass).
    const std::string header = std::to_string(contents.value) + " 0 obj\n";
    std::size_t object = pdf.find("\n" + header);
    if (object == std::string::npos) return false;
    ++object;
    const std::size_t stream = pdf.find(">>\nstream\n", object);
    if (stream == std::string::npos || !numberAfter(pdf, object, stream, "/Length", length) ||
        pdf.compare(length.end, 4, " 0 R") != 0 || pdf.substr(object, stream - object).find("/Filter") != std::string::npos)
        return false;
    const std::size_t data = stream + 10;
    const std::string tail = "\nendstream\nendobj\n" + std::to_string(length.value) + " 0 obj\n";
    const std::size_t dataEnd = pdf.find(tail, data);
    Found size;
    if (dataEnd == std::string::npos)
        return false;
    const std::size_t lengthObject = dataEnd + 18, lengthEnd = pdf.find("endobj\n", lengthObject);
    if (lengthEnd == std::string::npos || !numberAfter(pdf, lengthObject + tail.size() - 18, lengthEnd, "", size) ||
        size.value != dataEnd - data)
        return false;
    std::string packed;
    if (!interleavedContent(pdf, data, dataEnd, sheet, marks, pointsPerUnit, packed)) return false;

    // The stream and its length anew, and the cross-reference table moved by as much.
    const std::string streamObject = header + "<< /Length " + std::to_string(length.value) +
                                     " 0 R /Filter /FlateDecode >>\nstream\n" + packed + "\nendstream\nendobj\n";
    const std::string lengthText = std::to_string(length.value) + " 0 obj\n   " + std::to_string(packed.size()) + "\nendobj\n";
    const std::size_t oldEnd = lengthEnd + 7;
    const std::ptrdiff_t moved = std::ptrdiff_t(streamObject.size() + lengthText.size()) - std::ptrdiff_t(oldEnd - object);
    const std::size_t xref = pdf.rfind("\nxref\n0 "), startxref = pdf.rfind("startxref\n");
    Found entries, start;
    if (xref == std::string::npos || xref < oldEnd || startxref == std::string::npos || startxref < xref ||
        !numberAfter(pdf, xref + 8, pdf.size(), "", entries) ||
        !numberAfter(pdf, startxref, pdf.size(), "startxref\n", start) || start.value != xref + 1)
        return false;
    std::string out;
    out.reserve(pdf.size() + std::size_t(std::max<std::ptrdiff_t>(moved, 0)));
    out.append(pdf, 0, object);
    out += streamObject;
    out += lengthText;
    out.append(pdf, oldEnd, xref + 1 - oldEnd);
    // "xref\n0 COUNT\n", then an entry of 20 bytes ("OOOOOOOOOO GGGGG n \n") for each object.
    std::size_t at = pdf.find('\n', entries.end);
    if (at == std::string::npos || at + 1 + entries.value * 20 > startxref) return false;
    out.append(pdf, xref + 1, at + 1 - (xref + 1));
    ++at;
    char entry[32];
    for (std::size_t i = 0; i < entries.value; ++i, at += 20) {
        std::size_t offset = 0;
        auto [end, ec] = std::from_chars(pdf.data() + at, pdf.data() + at + 10, offset);
        if (ec != std::errc() || end != pdf.data() + at + 10) return false;
        if (pdf[at + 17] == 'n' && offset > object) {
            offset = offset == lengthObject ? object + streamObject.size() : std::size_t(std::ptrdiff_t(offset) + moved);
            std::snprintf(entry, sizeof entry, "%010zu", offset);
            out += entry;
            out.append(pdf, at + 10, 10);
        } else {
            out.append(pdf, at, 20);
        }
    }
    out.append(pdf, at, startxref - at);
    out += "startxref\n" + std::to_string(std::size_t(std::ptrdiff_t(start.value) + moved)) + "\n%%EOF\n";
    pdf.swap(out);
    return true;
}

} // namespace cad::plot
