// The strokes and fills of a large sheet written as PDF page operators by the writer itself,
// within the page cairo made of its texts and pictures. cairo takes about a microsecond for each
// point it writes (it records the page, goes over it again and prints every number in full
// precision), and more for each operation as they grow (it gathers the extent of each into a
// region), and it writes a clip anew for each operation under it; these streams write a point as
// two whole numbers on the grid of the vector files, and a clip once for the items under it.
// cairo draws only the texts and pictures, and a mark where the writer's items come between
// them: the marks are then replaced by those items, so that what is drawn, and in what order,
// stays the same.
//
// Every number written lies in the range every reader takes, whatever an item holds: the paths
// are cut to a box a little larger than the item's clip (what lies beyond draws nothing there),
// so that a point is a whole number well within 2^31 and no reader meets coordinates far beyond
// its page; widths are at most what covers the clip; a dash array whose lengths reach past what
// a reader keeps is drawn as its dashes.
#include "writers_internal.h"

#include "cad/pdf_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace cad::plot {

namespace {

// cairo draws a large sheet's texts and pictures, the writer's own content the rest.
bool drawnByCairo(const SheetItem& item) {
    return item.kind == SheetItem::Kind::text || item.kind == SheetItem::Kind::image;
}

// A picture with a clip boundary of its own.
bool clippedPicture(const SheetItem& item) {
    return item.kind == SheetItem::Kind::image && item.picture && item.picture->imageClip.size() >= 3;
}

// Two items cairo draws under one clip the writer's content puts in force: their boxes and
// regions alike, and neither a picture with a clip boundary (the writer's content puts each in
// force for its picture alone).
bool sameCairoClip(const SheetItem& a, const SheetItem& b) {
    return sameClip(a.clip, b.clip) && a.region == b.region && !clippedPicture(a) && !clippedPicture(b);
}

// Points are worked out in long double: the differences of any two finite numbers stay finite.
using Real = long double;
struct Spot {
    Real x = 0, y = 0;
};

struct Box {
    Real x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool holds(const Spot& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    Box grown(Real by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
};

// Grid units (an eighth of a point): the reach of a clip box, 2^24 of them (some 740 m of paper;
// every paper lies well within), and the largest length of a dash written as it is.
constexpr Real kReach = Real(1 << 24);
constexpr Real kLongestDash = Real(1 << 24);

// The part [t0, t1] of the segment a + t (b - a), t in [0, 1], that lies in the box; false when
// none does.
bool cut(const Box& box, const Spot& a, const Spot& b, Real& t0, Real& t1) {
    t0 = 0;
    t1 = 1;
    const Real dx = b.x - a.x, dy = b.y - a.y;
    const Real p[4] = {-dx, dx, -dy, dy};
    const Real q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const Real t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

// A ring cut to the box (each edge of the box in turn): what it encloses within the box stays
// as it was, by either fill rule.
std::vector<Spot> cutRing(const std::vector<Spot>& ring, const Box& box) {
    std::vector<Spot> in = ring, out;
    for (int side = 0; side < 4 && !in.empty(); ++side) {
        auto inside = [&](const Spot& p) {
            switch (side) {
            case 0: return p.x >= box.x0;
            case 1: return p.x <= box.x1;
            case 2: return p.y >= box.y0;
            default: return p.y <= box.y1;
            }
        };
        auto crossing = [&](const Spot& a, const Spot& b) {
            const Real edge = side == 0 ? box.x0 : side == 1 ? box.x1 : side == 2 ? box.y0 : box.y1;
            const Real t = side < 2 ? (edge - a.x) / (b.x - a.x) : (edge - a.y) / (b.y - a.y);
            return side < 2 ? Spot{edge, a.y + t * (b.y - a.y)} : Spot{a.x + t * (b.x - a.x), edge};
        };
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Spot& a = in[(i + in.size() - 1) % in.size()];
            const Spot& b = in[i];
            if (inside(b)) {
                if (!inside(a)) out.push_back(crossing(a, b));
                out.push_back(b);
            } else if (inside(a)) {
                out.push_back(crossing(a, b));
            }
        }
        in.swap(out);
    }
    return in;
}

// cairo's rule for the pieces of an arc (its default tolerance, a tenth of a device unit): the
// largest angle of a piece whose curve lies within the tolerance of a unit circle's arc, the
// tolerance given in radii.
double largestPieceAngle(double tolerance) {
    double angle = kPi;
    for (int i = 1; i < 1000; ++i) {
        angle = kPi / i;
        const double error = 2.0 / 27.0 * std::pow(std::sin(angle / 4), 6) / std::pow(std::cos(angle / 4), 2);
        if (error < tolerance) break;
    }
    return angle;
}
constexpr double kArcTolerance = 0.1; // points

class VectorContent {
public:
    // Paper units to grid units of the page (points times 8, y downwards from the top of a sheet
    // height units high, as cairo places its points on the grid), drawn within cairo's page
    // content, whose matrix is that of points, y downwards from the top of the page.
    VectorContent(double pointsPerUnit, double height) : k_(pointsPerUnit / kVectorGrid), height_(height) {}

    // The writer's content begins here (a save level of its own, which finish ends).
    void open() { out_ += "\nq 0.125 0 0 0.125 0 0 cm 1 J 1 j\n"; }

    void add(const SheetItem& item) {
        clipTo(item);
        if (item.kind == SheetItem::Kind::fill) {
            flush();
            color(item.paper ? kWhitePaper : item.color, "rg");
            const Box reach = box_.grown(8);
            for (const auto& ring : item.paths) {
                if (ring.size() < 2) continue;
                const std::vector<Spot> cutOut = cutRing(spots(ring), reach);
                if (cutOut.size() < 2) continue;
                path(cutOut);
                out_ += "h\n";
            }
            if (drawn_) out_ += "f*\n";
            drawn_ = false;
            return;
        }
        const std::size_t points = strokePoints(item);
        if (stroke_ && (!strokedAlike(*stroke_, item) || points_ + points > kJoinedPoints)) flush();
        // At most as wide as covers the whole clip from anywhere the cut paths reach.
        const Real diagonal = std::hypot(box_.x1 - box_.x0, box_.y1 - box_.y0);
        Real width = Real(item.width) * k_;
        width = width >= 0 ? std::min(width, 2 * diagonal + 16) : 0;
        if (!stroke_) {
            stroke_ = &item;
            color(item.paper ? kWhitePaper : item.color, "RG");
            number(double(width));
            out_ += " w\n";
            dashesOf(item);
        }
        points_ += points;
        // What lies farther from the clip than half the width draws nothing in it.
        reach_ = box_.grown(width / 2 + 8);
        if (!item.arc || samplesAreShorter(*item.arc, item.paths) || !arc(*item.arc))
            for (const auto& p : item.paths) strokePath(spots(p));
        for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2)
            strokePath({spot(item.pairs[i]), spot(item.pairs[i + 1])});
    }

    // Passes what is written on to the stream when it has grown: a sheet's content is never
    // held whole.
    bool spill() {
        if (out_.size() < (std::size_t(1) << 18)) return true;
        const bool ok = stream_.put(out_.data(), out_.size(), false);
        out_.clear();
        return ok;
    }

    // cairo's content goes on as it is, passed on as it is copied (a run of texts may be long).
    bool copy(const char* text, std::size_t size) {
        constexpr std::size_t kPiece = std::size_t(1) << 18;
        for (std::size_t at = 0; at < size; at += kPiece) {
            out_.append(text + at, std::min(kPiece, size - at));
            if (!spill()) return false;
        }
        return true;
    }

    // cairo draws texts and pictures next, under the clip of the first: the clip in force (and a
    // picture's clip boundary, within a save level of its own, which resume ends), what is joined
    // stroked, and cairo's matrix and the colour cairo set last (that of the mark replaced,
    // markColor). cairo sets no state there that outlasts it: it is given no clip of its own.
    void pauseFor(const SheetItem& item, const char* markColor) {
        clipTo(item);
        flush();
        out_ += "q\n";
        if (clippedPicture(item)) pictureClip(*item.picture);
        out_ += "8 0 0 8 0 0 cm ";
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
        if (!stream_.put(out_.data(), out_.size(), true)) return false;
        out_.clear();
        packed.swap(stream_.packed());
        return true;
    }

private:
    enum class Dashing { none, written, drawn };

    Spot spot(const Point2d& p) const { return {Real(p.x) * k_, (Real(height_) - Real(p.y)) * k_}; }
    std::vector<Spot> spots(const std::vector<Point2d>& points) const {
        std::vector<Spot> r;
        r.reserve(points.size());
        for (const Point2d& p : points)
            if (std::isfinite(p.x) && std::isfinite(p.y)) r.push_back(spot(p));
        return r;
    }

    // The dash array of the stroke begun: none (continuous: no array, or one finer than any
    // device shows), written as the array, or drawn as its dashes (a length past kLongestDash).
    void dashesOf(const SheetItem& item) {
        dashing_ = Dashing::none;
        dashes_.clear();
        period_ = 0;
        for (double v : item.dashes) {
            const Real g = Real(v) * k_;
            if (!std::isfinite(double(g)) || g < 0) return;
            dashes_.push_back(g);
            period_ += g;
        }
        if (dashes_.empty() || !(period_ >= 0.01L) || !std::isfinite(double(period_))) return;
        if (dashes_.size() % 2 == 1) {
            // An odd array repeats itself with drawn and left-out lengths swapped.
            dashes_.insert(dashes_.end(), dashes_.begin(), dashes_.end());
            period_ *= 2;
        }
        const Real longest = *std::max_element(dashes_.begin(), dashes_.end());
        dashing_ = longest > kLongestDash ? Dashing::drawn : Dashing::written;
        offset_ = std::isfinite(item.dashOffset) ? Real(item.dashOffset) * k_ : 0;
        phase_ = -1;
    }

    void flush() {
        if (!stroke_) return;
        // A stroke that made no path paints nothing.
        if (drawn_) out_ += "S\n";
        drawn_ = false;
        if (dashing_ == Dashing::written && phase_ >= 0) out_ += "[] 0 d\n";
        dashing_ = Dashing::none;
        stroke_ = nullptr;
        points_ = 0;
    }

    // A path cut to the reach: each run of it within the reach is a path of its own, whose
    // dashes begin where the whole path's would be there.
    void strokePath(const std::vector<Spot>& p) {
        if (p.size() == 1) {
            if (reach_.holds(p[0])) run({p[0], p[0]}, 0);
            return;
        }
        std::vector<Spot> part;
        Real along = 0, partAt = 0;
        for (std::size_t i = 1; i < p.size(); ++i) {
            const Spot &a = p[i - 1], &b = p[i];
            const Real length = std::hypot(b.x - a.x, b.y - a.y);
            Real t0 = 0, t1 = 1;
            if (cut(reach_, a, b, t0, t1)) {
                if (!part.empty() && t0 > 0) {
                    run(part, partAt);
                    part.clear();
                }
                if (part.empty()) {
                    part.push_back({a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y)});
                    partAt = along + t0 * length;
                }
                part.push_back({a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y)});
                if (t1 < 1) {
                    run(part, partAt);
                    part.clear();
                }
            }
            along += length;
        }
        if (!part.empty()) run(part, partAt);
    }

    // A run of a path that begins at along on it.
    void run(const std::vector<Spot>& p, Real along) {
        if (dashing_ == Dashing::drawn) {
            drawDashes(p, along);
            return;
        }
        if (dashing_ == Dashing::written) {
            Real phase = std::fmod(offset_ + along, period_);
            if (phase < 0) phase += period_;
            if (phase != phase_) {
                if (drawn_) out_ += "S\n";
                drawn_ = false;
                out_ += '[';
                for (Real v : dashes_) {
                    number(double(v));
                    out_ += ' ';
                }
                out_ += "] ";
                number(double(phase));
                out_ += " d\n";
                phase_ = phase;
            }
        }
        path(p);
    }

    // The drawn lengths of the dash array along a run, each a path of its own.
    void drawDashes(const std::vector<Spot>& p, Real along) {
        Real phase = std::fmod(offset_ + along, period_);
        if (phase < 0) phase += period_;
        std::size_t i = 0;
        while (phase >= dashes_[i]) {
            phase -= dashes_[i];
            i = (i + 1) % dashes_.size();
        }
        Real left = dashes_[i] - phase; // of the length i
        if (i % 2 == 0) point(p[0], "m");
        for (std::size_t s = 1; s < p.size(); ++s) {
            const Spot &a = p[s - 1], &b = p[s];
            const Real length = std::hypot(b.x - a.x, b.y - a.y);
            Real at = 0;
            while (length - at >= left) {
                at += left;
                const Spot q = length > 0 ? Spot{a.x + (b.x - a.x) * at / length, a.y + (b.y - a.y) * at / length} : a;
                point(q, i % 2 == 0 ? "l" : "m");
                i = (i + 1) % dashes_.size();
                left = dashes_[i];
            }
            left -= length - at;
            if (i % 2 == 0) point(b, "l");
        }
    }

    void clipTo(const SheetItem& item) {
        const ClipBox& c = item.clip;
        if (clip_ && sameClip(*clip_, c) && region_ == item.region.get()) return;
        flush();
        out_ += clip_ ? "Q q\n" : "q\n";
        auto grid = [&](Real v) {
            const Real g = std::nearbyint(v * k_);
            return std::isfinite(double(g)) ? std::clamp(g, -kReach, kReach) : g > 0 ? kReach : -kReach;
        };
        box_ = {grid(c.x0), grid(Real(height_) - c.y1), grid(c.x1), grid(Real(height_) - c.y0)};
        box_.x1 = std::max(box_.x1, box_.x0);
        box_.y1 = std::max(box_.y1, box_.y0);
        auto box = [&](Real grow) {
            number(double(box_.x0 - grow));
            out_ += ' ';
            number(double(box_.y0 - grow));
            out_ += ' ';
            number(double(box_.x1 - box_.x0 + 2 * grow));
            out_ += ' ';
            number(double(box_.y1 - box_.y0 + 2 * grow));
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
                    std::vector<Point2d> moved(ring.begin(), ring.end());
                    for (Point2d& p : moved) p = p + layer.shift;
                    const std::vector<Spot> cutOut = cutRing(spots(moved), box_.grown(4));
                    if (cutOut.size() < 3) continue;
                    path(cutOut);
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

    // A picture's clip boundary: what lies within its ring, or (inverted) what lies within the
    // picture's outline and outside the ring; each cut to a little more than the clip box, as
    // the rings of regions are.
    void pictureClip(const SheetPicture& p) {
        const Box near = box_.grown(4);
        auto ring = [&](const std::vector<Point2d>& points) {
            const std::vector<Spot> cutOut = cutRing(spots(points), near);
            if (cutOut.size() < 3) return false;
            path(cutOut);
            out_ += "h\n";
            return true;
        };
        bool any = false;
        if (!p.imageClipInverted)
            any = ring(p.imageClip);
        else if ((any = ring({p.origin, p.origin + p.u, p.origin + p.u + p.v, p.origin + p.v})))
            ring(p.imageClip);
        // Nothing within the box: the picture shows nothing there.
        if (!any) out_ += "0 0 0 0 re\n";
        out_ += "W* n\n";
        drawn_ = false;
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
    // Every number given lies within 2^30 (the paths are cut, the lengths bounded); one that
    // does not would be bounded here.
    void number(double v) {
        char buf[64];
        v = std::clamp(v, -double(1 << 30), double(1 << 30));
        const double whole = std::nearbyint(v);
        if (whole == v) {
            out_.append(buf, std::to_chars(buf, buf + sizeof buf, std::int64_t(whole)).ptr);
            return;
        }
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
        if (end - buf == 2 && buf[0] == '-' && buf[1] == '0')
            out_ += '0'; // a negative number rounded to none
        else
            out_.append(buf, end);
    }

    void point(const Spot& p, const char* op) {
        drawn_ = true;
        number(std::nearbyint(double(p.x)));
        out_ += ' ';
        number(std::nearbyint(double(p.y)));
        out_ += ' ';
        out_ += op;
        out_ += '\n';
    }

    void path(const std::vector<Spot>& p) {
        if (p.empty()) return;
        point(p[0], "m");
        for (std::size_t i = 1; i < p.size(); ++i) point(p[i], "l");
    }

    // An elliptical arc as curves, in as many pieces as cairo makes of it (each half turn at
    // most, split by cairo's tolerance); false for one that goes to the file as its samples
    // (see arcAsCurves, and one reaching past the clip box's bound or turning more than once).
    bool arc(const SheetArc& a) {
        if (!arcAsCurves(a, k_ * kVectorGrid) || std::fabs(a.sweep) > 2 * kPi) return false;
        const Spot c = spot(a.center);
        const Real ux = Real(a.u.x) * k_, uy = -Real(a.u.y) * k_, vx = Real(a.v.x) * k_, vy = -Real(a.v.y) * k_;
        const Real extent = std::hypot(ux, uy) + std::hypot(vx, vy);
        if (!(std::fabs(c.x) + extent <= kReach && std::fabs(c.y) + extent <= kReach)) return false;
        // The longer axis of the ellipse, in points.
        const Real i = ux * ux + uy * uy, j = vx * vx + vy * vy;
        const Real major = std::sqrt((i + j) / 2 + std::hypot((i - j) / 2, ux * vx + uy * vy)) * kVectorGrid;
        const double angle = largestPieceAngle(kArcTolerance / double(major));
        const int halves = std::fabs(a.sweep) > kPi ? 2 : 1;
        const double half = a.sweep / halves;
        const int pieces = std::max(1, int(std::ceil(std::fabs(half) / angle)));
        auto at = [&](double x, double y) { return Spot{c.x + ux * x + vx * y, c.y + uy * x + vy * y}; };
        if (dashing_ == Dashing::drawn) return false;
        run({at(std::cos(a.start), std::sin(a.start))}, 0);
        for (int h = 0; h < halves; ++h) {
            const double from = a.start + h * half, step = half / pieces;
            const double handle = 4.0 / 3.0 * std::tan(step / 4);
            for (int k = 0; k < pieces; ++k) {
                const double t0 = from + k * step, t1 = k + 1 == pieces ? from + half : t0 + step;
                const double c0 = std::cos(t0), s0 = std::sin(t0), c1 = std::cos(t1), s1 = std::sin(t1);
                for (const Spot& q : {at(c0 - handle * s0, s0 + handle * c0), at(c1 + handle * s1, s1 - handle * c1),
                                      at(c1, s1)}) {
                    number(std::nearbyint(double(q.x)));
                    out_ += ' ';
                    number(std::nearbyint(double(q.y)));
                    out_ += ' ';
                }
                out_ += "c\n";
            }
        }
        return true;
    }

    Real k_;
    double height_;
    std::string out_;
    FastDeflate stream_;
    const ClipBox* clip_ = nullptr;
    const ClipRegion* region_ = nullptr;
    Box box_, reach_;                     // the clip box in grid units, and what a stroke's paths are cut to
    const SheetItem* stroke_ = nullptr;
    std::size_t points_ = 0;
    bool drawn_ = false; // a path was begun since the last painting
    Dashing dashing_ = Dashing::none;
    std::vector<Real> dashes_;
    Real period_ = 0, offset_ = 0, phase_ = -1; // the array's length, the stroke's offset, the phase in force
};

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

// cairo's drawing of a mark (see drawMark): a fill in a colour no item has (an item's colour has
// whole 255ths, and cairo writes them with six decimals; the marks' halves and quarters are
// written as they are), the marks taking turns in two such colours, so that cairo sets the colour
// at each. The first is a rectangle of the page's size, whose extent makes the region cairo
// gathers of what it draws the whole page at once (one rectangle, which every later operation
// leaves as it is); cairo writes it as a fill of the page. Each other one is a square of three
// points reaching two points past the page's corner: nothing cairo draws for a sheet's item lies
// off the page (an item is clipped to the paper), and cairo keeps a fill that meets the page as
// it is given. The writer's own content takes the place of each, within cairo's content.
struct MarkColor {
    double r, g, b;
    const char* op;
};
constexpr MarkColor kMarkColors[2] = {{0.5, 0.25, 0.5, "0.5 0.25 0.5 rg"},
                                      {0.25, 0.5, 0.25, "0.25 0.5 0.25 rg"}};
constexpr double kMarkAt = -2, kMarkSide = 3;

const MarkColor& markColor(std::size_t mark) {
    return kMarkColors[mark % 2];
}

// The colour cairo's content fills with, as its operators set it, saved and restored with the
// graphics state; unknown where it is not a plain colour.
struct FillColor {
    bool known = false;
    double r = 0, g = 0, b = 0;
    bool is(const MarkColor& c) const { return known && r == c.r && g == c.g && b == c.b; }
};

// Finds the fills cairo made for the marks in its content [from, to) in order ("x y w h re f" in
// a mark's colour) and puts the sheet's own items in their place: at mark k, the strokes and
// fills of [marks[k], marks[k + 1]) up to its first text or picture, after which cairo's follow.
// Any other fill is cairo's own. False when the marks cairo wrote are not those drawn, when
// cairo's content between two marks leaves a save level it did not open there (the writer's
// content lies in it), or when zlib fails.
bool interleavedContent(const std::string& cairo, std::size_t from, std::size_t to, const Sheet& sheet,
                        const OwnPlan& plan, double pointsPerUnit, std::string& packed) {
    const std::vector<std::size_t>& marks = plan.marks;
    const double width = sheet.width * pointsPerUnit, height = sheet.height * pointsPerUnit;
    VectorContent content(pointsPerUnit, sheet.height);
    ContentTokens tokens(cairo, from, to);
    // The last six tokens, for "x y w h re f" and "r g b rg".
    std::size_t begins[6] = {}, ends[6] = {}, count = 0, copied = from, mark = 0;
    FillColor fill;
    std::vector<FillColor> saved; // at each save level cairo opened
    std::size_t level = 0;        // the save level of the last mark
    bool paused = false;
    auto is = [&](int back, const char* word) {
        const std::size_t i = (count - 1 - std::size_t(back)) % 6;
        return cairo.compare(begins[i], ends[i] - begins[i], word) == 0;
    };
    auto value = [&](int back, double& v) {
        const std::size_t i = (count - 1 - std::size_t(back)) % 6;
        auto [end, ec] = std::from_chars(cairo.data() + begins[i], cairo.data() + ends[i], v);
        return ec == std::errc() && end == cairo.data() + ends[i];
    };
    std::size_t b = 0, e = 0;
    while (tokens.next(b, e)) {
        begins[count % 6] = b, ends[count % 6] = e;
        ++count;
        if (is(0, "q")) {
            saved.push_back(fill);
            continue;
        }
        if (is(0, "Q")) {
            // Past the last mark, cairo's content ends its page.
            if (mark > 0 && mark < marks.size() && saved.size() <= level) return false;
            fill = saved.empty() ? FillColor{} : saved.back();
            if (!saved.empty()) saved.pop_back();
            continue;
        }
        if (is(0, "rg")) {
            fill = {true};
            if (count < 4 || !value(3, fill.r) || !value(2, fill.g) || !value(1, fill.b)) fill = {};
            continue;
        }
        if (is(0, "g") || is(0, "k") || is(0, "sc") || is(0, "scn") || is(0, "cs")) {
            fill = {};
            continue;
        }
        if (count < 6 || !is(0, "f") || !is(1, "re")) continue;
        const bool marked = fill.is(kMarkColors[0]) || fill.is(kMarkColors[1]);
        double x = 0, y = 0, w = 0, h = 0;
        const bool numbers = value(5, x) && value(4, y) && value(3, w) && value(2, h);
        if (!marked) continue;
        const bool page = x == 0 && y == 0 && std::fabs(w - width) < 0.01 && std::fabs(h - height) < 0.01;
        const bool corner = x == kMarkAt && y == kMarkAt && w == kMarkSide && h == kMarkSide;
        if (!numbers || mark >= marks.size() || !fill.is(markColor(mark)) || !(mark == 0 ? page : corner))
            return false;
        // cairo's content up to the rectangle; the colour set for it stays in force.
        const std::size_t start = begins[(count - 6) % 6];
        if (!content.copy(cairo.data() + copied, start - copied)) return false;
        copied = e;
        level = saved.size();
        if (mark == 0) content.open();
        if (paused) content.resume();
        paused = false;
        const std::size_t end = mark + 1 < marks.size() ? marks[mark + 1] : sheet.items.size();
        for (std::size_t i = marks[mark]; i < end && i < sheet.items.size(); ++i) {
            const SheetItem& item = plan.at(sheet, i);
            if (drawnByCairo(item)) {
                content.pauseFor(item, markColor(mark).op);
                paused = true;
                break;
            }
            content.add(item);
            if (!content.spill()) return false;
        }
        if (!content.spill()) return false;
        ++mark;
    }
    // The last mark ends the sheet: what follows is cairo's own end.
    if (mark != marks.size() || paused) return false;
    return content.finish(cairo.substr(copied, to - copied).c_str(), packed);
}

} // namespace

OwnPlan ownPlan(const Sheet& sheet) {
    OwnPlan plan{drawOrder(sheet), {0}};
    const SheetItem* drawn = nullptr; // the last item cairo draws, while such items follow each other
    for (std::size_t i = 0; i < sheet.items.size(); ++i) {
        const SheetItem& item = plan.at(sheet, i);
        const bool byCairo = drawnByCairo(item);
        if (i > 0 && drawn && !(byCairo && sameCairoClip(*drawn, item))) plan.marks.push_back(i);
        drawn = byCairo ? &item : nullptr;
    }
    plan.marks.push_back(sheet.items.size());
    return plan;
}

void drawMark(cairo_t* cr, std::size_t mark, double width, double height) {
    const MarkColor& c = markColor(mark);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    if (mark == 0)
        cairo_rectangle(cr, 0, 0, width, height);
    else
        cairo_rectangle(cr, kMarkAt, kMarkAt, kMarkSide, kMarkSide);
    cairo_fill(cr);
}

bool interleaveOwnStreams(std::string& bytes, const Sheet& sheet, const OwnPlan& plan, double pointsPerUnit) {
    pdf::File file;
    std::string why;
    if (pdf::read(bytes, file, why) != pdf::Refusal::none) return false;
    // The one page, and its content: one stream, plain (cairo left it for the pass).
    const pdf::Object *page = nullptr, *content = nullptr;
    std::size_t contents = 0, b = 0, e = 0;
    for (const pdf::Object& o : file.objects) {
        if (o.stream || !pdf::valueOf(bytes, o.body, "/Type", b, e) || bytes.compare(b, e - b, "/Page") != 0) continue;
        if (page || !pdf::valueOf(bytes, o.body, "/Contents", b, e) || !pdf::reference(bytes, b, e, contents))
            return false;
        page = &o;
    }
    for (const pdf::Object& o : file.objects)
        if (page && o.number == contents) {
            if (content) return false;
            content = &o;
        }
    if (!content || !content->stream || pdf::valueOf(bytes, content->body, "/Filter", b, e) ||
        !pdf::valueOf(bytes, content->body, "/Length", b, e))
        return false;
    std::string packed;
    if (!interleavedContent(bytes, content->data, content->data + content->size, sheet, plan, pointsPerUnit,
                            packed))
        return false;

    // The file anew: its objects as they were but the content and its length, and the
    // cross-reference table of the objects as they now lie.
    std::string dict = bytes.substr(content->body, content->keyword - content->body);
    if (content->lengthObject == 0) dict.replace(b - content->body, e - b, std::to_string(packed.size()));
    dict.insert(dict.find("<<") + 2, " /Filter /FlateDecode");
    std::string out;
    out.reserve(bytes.size() - content->size + packed.size());
    std::map<std::size_t, std::size_t> offsets; // object number: where it begins in out
    std::size_t copied = 0;
    for (const pdf::Object& o : file.objects) {
        if (o.begin < copied) return false; // never a byte twice
        out.append(bytes, copied, o.begin - copied);
        copied = o.end;
        offsets[o.number] = out.size();
        if (&o == content) {
            out.append(bytes, o.begin, o.body - o.begin);
            out += dict;
            out += "stream\n";
            out += packed;
            out += "\nendstream\nendobj\n";
        } else if (o.number == content->lengthObject && !o.stream) {
            out += std::to_string(o.number) + " " + std::to_string(o.generation) + " obj\n   " +
                   std::to_string(packed.size()) + "\nendobj\n";
        } else {
            out.append(bytes, o.begin, o.end - o.begin);
        }
    }
    if (file.table < copied) return false;
    out.append(bytes, copied, file.table - copied);
    const std::size_t table = out.size();
    out.append(bytes, file.table, file.startxref - file.table);
    char entry[32];
    for (const pdf::Entry& en : file.entries) {
        std::snprintf(entry, sizeof entry, "%010zu", offsets[en.number]);
        if (std::strlen(entry) != 10) return false;
        out.replace(table + en.at - file.table, 10, entry);
    }
    out += std::to_string(table);
    out.append(bytes, file.startxrefEnd, std::string::npos);
    bytes.swap(out);
    return true;
}

} // namespace cad::plot
