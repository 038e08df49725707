// The text formats of plotted sheets, HPGL/2 and DWF's W2D stream: the sheet's items flattened
// to strokes and filled rings cut to their clips (texts as the outlines of their glyphs, pictures
// left out), written as plotter instructions.
#include "writers_common.h"

#include <clipper.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace cad::plot {

namespace {

// What the text formats draw: clipped strokes and filled rings.
struct FlatItem {
    bool fill = false;
    bool nonZero = false;
    Rgb color;
    double width = 0.0;
    std::vector<Path> paths;
};

// The cuts that took much work, kept for the items drawn alike under the same rings elsewhere:
// the references of a block share the rings of its clip, moved by the layer's shift, and an item
// of the block comes moved alike, so that its cut is made once for each placement of the rings
// and moved for the others. Keyed by the rings, their side, their place among the layers of the
// item's region, the kind of item, and the item's points less the shift in units of a millionth;
// looking up costs the item's points.
class CutCache {
public:
    // The cut of the item's paths by the layer, when one was kept (moved to this place).
    bool find(const ClipLayer& layer, unsigned place, const FlatItem& f, std::vector<Path>& out,
              std::uint64_t& work) {
        if (!shapes_.count(layer.shape.get())) return false;
        key(layer, place, f, work);
        auto found = entries_.find(hash_);
        if (found == entries_.end()) return false;
        for (const Entry& e : found->second)
            if (e.shape == layer.shape.get() && e.inverted == layer.inverted && e.place == place &&
                e.fill == f.fill && e.key == key_) {
                out = e.cut;
                for (Path& path : out)
                    for (Point2d& p : path) p = p + layer.shift;
                work += points(out);
                return true;
            }
        return false;
    }
    // Keeps the cut of the item (its paths as they were, before the cut) when it took much work.
    void keep(const ClipLayer& layer, unsigned place, const FlatItem& before, const std::vector<Path>& cut,
              std::uint64_t cost, std::uint64_t& work) {
        const std::uint64_t size = points(cut);
        if (cost < kWorthKeeping || held_ + size > kMostHeld) return;
        key(layer, place, before, work);
        Entry e{layer.shape.get(), layer.inverted, place, before.fill, key_, cut};
        for (Path& path : e.cut)
            for (Point2d& p : path) p = p - layer.shift;
        entries_[hash_].push_back(std::move(e));
        shapes_.insert(layer.shape.get());
        held_ += size;
        work += size;
    }

private:
    static constexpr std::uint64_t kWorthKeeping = 4096;
    static constexpr std::uint64_t kMostHeld = std::uint64_t(1) << 22;
    struct Entry {
        const ClipShape* shape;
        bool inverted;
        unsigned place;
        bool fill;
        std::vector<std::int64_t> key;
        std::vector<Path> cut;
    };
    static std::uint64_t points(const std::vector<Path>& paths) {
        std::uint64_t n = 0;
        for (const Path& path : paths) n += path.size() + 1;
        return n;
    }
    void key(const ClipLayer& layer, unsigned place, const FlatItem& f, std::uint64_t& work) {
        key_.clear();
        hash_ = std::hash<const void*>()(layer.shape.get()) ^ (layer.inverted ? 0x9e3779b97f4a7c15u : 0) ^
                (f.fill ? 0x5bd1e995u : 0) ^ (std::uint64_t(place) << 40);
        auto add = [&](std::int64_t v) {
            key_.push_back(v);
            hash_ = (hash_ ^ std::uint64_t(v)) * 0x100000001b3u;
        };
        for (const Path& path : f.paths) {
            add(std::int64_t(path.size()));
            for (const Point2d& p : path) {
                add(std::llround((p.x - layer.shift.x) * 1e6));
                add(std::llround((p.y - layer.shift.y) * 1e6));
            }
        }
        work += key_.size();
    }
    std::unordered_map<std::uint64_t, std::vector<Entry>> entries_;
    std::unordered_set<const ClipShape*> shapes_;
    std::vector<std::int64_t> key_;
    std::uint64_t hash_ = 0, held_ = 0;
};

// The groups of a fill's rings whose boxes meet, each ring's through the others of its group:
// rings of two groups share no point, so each group is joined alone, and the join of a text's
// glyphs costs in proportion to each glyph and not to the length of its line. The boxes are swept
// by their left sides; each group the sweep may still meet waits with the box of its rings, found
// by the box's lower side among those no further below a ring's box than the tallest group is
// high. A ring whose box meets a group's box joins that group (also where it meets none of its
// rings: the two are then joined together, which is as right). The sort and each group looked at
// are charged to work. The groups in the order of their first rings, the rings of each in order.
std::vector<std::vector<std::size_t>> meetingGroups(const std::vector<Path>& rings, std::uint64_t& work) {
    const std::size_t n = rings.size();
    std::vector<ClipBox> boxes(n, ClipBox{1e300, 1e300, -1e300, -1e300});
    auto grown = [](const ClipBox& a, const ClipBox& b) {
        return ClipBox{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                       std::max(a.y1, b.y1)};
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (const Point2d& p : rings[i]) boxes[i] = grown(boxes[i], {p.x, p.y, p.x, p.y});
        work += rings[i].size();
    }
    std::vector<std::size_t> order(n), parent(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::iota(parent.begin(), parent.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return boxes[a].x0 < boxes[b].x0; });
    work += n * (1 + std::uint64_t(std::bit_width(n)));
    auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    std::multimap<double, std::pair<ClipBox, std::size_t>> waiting;
    double tallest = 0;
    for (std::size_t i : order) {
        ClipBox b = boxes[i];
        if (!(b.x0 <= b.x1 && b.y0 <= b.y1)) continue;
        for (auto it = waiting.lower_bound(b.y0 - tallest); it != waiting.end() && it->first <= b.y1;) {
            ++work;
            const ClipBox& w = it->second.first;
            if (w.x1 < b.x0) {
                it = waiting.erase(it); // passed by the sweep
            } else if (w.y1 < b.y0) {
                ++it;
            } else {
                parent[root(it->second.second)] = root(i);
                b = grown(b, w);
                it = waiting.erase(it);
            }
        }
        waiting.emplace(b.y0, std::make_pair(b, i));
        tallest = std::max(tallest, b.y1 - b.y0);
        work += std::uint64_t(std::bit_width(waiting.size()));
    }
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> groupOf(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t& g = groupOf[root(i)];
        if (g == n) {
            g = groups.size();
            groups.emplace_back();
        }
        groups[g].push_back(i);
    }
    work += n;
    return groups;
}

// The side of a chain of edges (from at(k) to at(k + 1), k below edges) on which the shape's
// rings lie by the even-odd rule: 1 left, -1 right, 0 when no edge tells. Each edge is looked at
// a little aside of a point at an odd part of its length (a point of other rings may lie on it,
// most likely at its middle), a millionth of a millionth of the shape's reach from the origin
// (at most a quarter of its length) to either side, and tells its side by its length: an edge
// that runs along another of the rings, or nearly so, may tell it wrongly, and is outweighed. The
// points looked up are charged to work.
template <class At> int fillSide(std::size_t edges, At&& at, const ClipShape& shape, std::uint64_t& work) {
    constexpr double kAlong = 0.41421356237309503;
    const ClipBox& b = shape.box();
    const double reach =
        1e-12 * (1 + std::max({std::fabs(b.x0), std::fabs(b.y0), std::fabs(b.x1), std::fabs(b.y1)}));
    double told = 0;
    for (std::size_t k = 0; k < edges; ++k) {
        const Point2d a = at(k), e = at(k + 1);
        const Vector2d d = e - a;
        const double length = d.length();
        if (!(length > 0)) continue;
        const Point2d by = a + d * kAlong;
        const Vector2d aside = Vector2d(-d.y, d.x) * (std::min(reach, length / 4) / length);
        const bool left = shape.covers(by + aside, work), right = shape.covers(by - aside, work);
        if (left != right) told += left ? length : -length;
    }
    return told > 0 ? 1 : told < 0 ? -1 : 0;
}

// The rings of a shape turned each to have what they fill (their inside by the even-odd rule) on
// its left, added to out; turned tells whether any was. Each of Clipper's rings of a union keeps what
// it fills on one side all along, also where it comes back to a point of its own, whatever order it
// passes such points in; but a ring may be turned against it (a hole given as an outline), so each
// is turned as its edges tell (fillSide). The sides told are charged to work; false once it passes
// limit.
bool turnedRings(const ClipShape& shape, std::vector<Path>& out, bool& turned, std::uint64_t& work,
                 std::uint64_t limit) {
    for (const Path& ring : shape.rings()) {
        if (ring.size() < 3) continue;
        const int side = fillSide(
            ring.size(), [&](std::size_t k) { return ring[k % ring.size()]; }, shape, work);
        out.push_back(ring);
        if (side < 0) std::reverse(out.back().begin(), out.back().end());
        turned = turned || side < 0;
        work += ring.size();
        if (work > limit) return false;
    }
    return true;
}

// A group of a fill's rings (meeting no ring of another group) made loops that fill alike by
// either rule and have what they fill on their left, added to loops; the work is taken from the
// room, and false when it does not fit. The points where the rings' edges cross or touch are
// counted first, each charged, so that rings crossing too often are left out before anything is
// made of them. Rings that neither cross nor touch bound what the even-odd rule fills, each turned
// to have that on its left; none turned, they fill that by the non-zero rule too. Other rings
// are joined by Clipper's union in units of a millionth: its sweep meets each height of the rings'
// points with the edges that span it there, which is charged before it runs, and then the points
// it gives and what turning its rings takes (turnedRings).
bool fillGroupByEitherRule(std::vector<Path> rings, bool nonZero, SheetRoom& room, std::vector<Path>& loops) {
    constexpr std::uint64_t kEachCrossing = 8;
    constexpr double kUnits = 1e6;
    const ClipShape shape(std::move(rings));
    std::uint64_t found = 0, work = 0;
    const bool counted = shape.crossingsOf(kEachCrossing, found, work, room.left());
    if (!room.take(work) || !counted) return false;
    work = 0;
    if (found == 0) {
        const std::size_t first = loops.size();
        bool turned = false;
        const bool told = turnedRings(shape, loops, turned, work, room.left());
        if (!room.take(work) || !told) return false;
        if (!nonZero || !turned) return true;
        loops.resize(first);
        work = 0;
    }
    std::vector<double> heights;
    for (const Path& ring : shape.rings())
        for (const Point2d& p : ring) heights.push_back(p.y);
    std::sort(heights.begin(), heights.end());
    work += heights.size() * (1 + std::uint64_t(std::bit_width(heights.size())));
    for (const Path& ring : shape.rings())
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const double a = ring[i].y, b = ring[(i + 1) % ring.size()].y;
            work += std::uint64_t(std::upper_bound(heights.begin(), heights.end(), std::max(a, b)) -
                                  std::lower_bound(heights.begin(), heights.end(), std::min(a, b)));
        }
    if (!room.take(work)) return false;
    ClipperLib::Clipper clipper;
    for (const Path& ring : shape.rings()) {
        ClipperLib::Path in;
        in.reserve(ring.size());
        for (const Point2d& p : ring)
            in.push_back(
                {ClipperLib::cInt(std::llround(p.x * kUnits)), ClipperLib::cInt(std::llround(p.y * kUnits))});
        clipper.AddPath(in, ClipperLib::ptSubject, true);
    }
    ClipperLib::Paths out;
    const ClipperLib::PolyFillType rule = nonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    clipper.Execute(ClipperLib::ctUnion, out, rule, rule);
    std::uint64_t made = 0;
    for (const auto& ring : out) made += ring.size();
    if (!room.take(made)) return false;
    std::vector<Path> units;
    units.reserve(out.size());
    for (const auto& ring : out) {
        Path r;
        r.reserve(ring.size());
        for (const auto& q : ring) r.push_back({double(q.X), double(q.Y)});
        units.push_back(std::move(r));
    }
    out.clear();
    work = 0;
    const std::size_t first = loops.size();
    bool turned = false;
    const bool told = turnedRings(ClipShape(std::move(units)), loops, turned, work, room.left());
    if (!room.take(work) || !told) return false;
    for (std::size_t i = first; i < loops.size(); ++i)
        for (Point2d& p : loops[i]) p = {p.x / kUnits, p.y / kUnits};
    return true;
}

// Makes a fill's rings rings that fill alike by either rule and have what they fill on their
// left, each group of rings whose boxes meet made alone (meetingGroups, fillGroupByEitherRule).
// False when the work does not fit the room (the fill's rings are then lost).
bool fillByEitherRule(FlatItem& f, SheetRoom& room) {
    if (!f.fill || f.paths.empty()) return true;
    std::uint64_t work = 0;
    const auto groups = meetingGroups(f.paths, work);
    if (!room.take(work)) return false;
    std::vector<Path> loops;
    for (const auto& group : groups) {
        std::vector<Path> rings;
        rings.reserve(group.size());
        for (std::size_t i : group) rings.push_back(std::move(f.paths[i]));
        if (!fillGroupByEitherRule(std::move(rings), f.nonZero, room, loops)) return false;
    }
    f.paths = std::move(loops);
    return true;
}

// Cuts what an item draws (open strokes, or rings filled by its rule) to each layer of its
// region, by the edges of the layer's rings near each piece of the item (see ClipShape::cutOpen
// and cutFill): an item's cut costs in proportion to those edges and its own points, however
// many edges the rings hold. A fill's rings are first made rings that fill alike by either rule
// (fillByEitherRule). The work is taken from the room, and false when it does not fit. hair:
// the sheet's (cutHair).
bool cutToRegion(FlatItem& f, const ClipRegion& region, SheetRoom& room, CutCache& cache, double hair) {
    if (!fillByEitherRule(f, room)) return false;
    for (const ClipLayer& layer : region.layers) {
        if (f.paths.empty()) return true;
        std::vector<Path> kept;
        std::uint64_t work = 0;
        const unsigned place = unsigned(&layer - region.layers.data());
        if (cache.find(layer, place, f, kept, work)) {
            if (!room.take(work)) return false;
            f.paths = std::move(kept);
            continue;
        }
        const bool done = f.fill ? layer.shape->cutFill(f.paths, layer.shift, layer.inverted, kept, work,
                                                        room.left(), hair, place)
                                 : layer.shape->cutOpen(f.paths, layer.shift, layer.inverted, kept, work,
                                                        room.left(), hair);
        if (done) cache.keep(layer, place, f, kept, work, work);
        if (!room.take(work) || !done) return false;
        f.paths = std::move(kept);
    }
    return true;
}

// False when a text's outlines could not be had.
// The sheet's items as flat items, each handed on as it is made, so that the outputs hold one
// at a time; what is drawn as the paper in the paper's colour.
// eitherRule: the fills come as rings that fill alike by either rule also where no region cuts
// them (for a format that fills by the even-odd rule alone).
template <class Emit> bool flatten(const Sheet& sheet, const Rgb& paper, bool eitherRule, Emit&& emit) {
    SheetRoom room(sheet, SheetRoom::outlines);
    SheetRoom clipRoom(sheet, SheetRoom::clips);
    CutCache cutCache;
    const double hair = cutHair(sheet);
    for (const SheetItem& item : sheet.items) {
        FlatItem f;
        f.color = item.paper ? paper : item.color;
        f.width = item.width;
        switch (item.kind) {
        case SheetItem::Kind::stroke:
            // Dashed strokes become their dashes, each a segment of its own (a dot one of no
            // length), laid along the pieces of their paths near the clip.
            if (item.dashes.empty()) {
                for (const auto& p : item.paths)
                    for (auto& piece : clipPolyline(p, item.clip)) f.paths.push_back(std::move(piece));
            } else {
                const double grow = item.width;
                const ClipBox near{item.clip.x0 - grow, item.clip.y0 - grow, item.clip.x1 + grow,
                                   item.clip.y1 + grow};
                for (const DashedStretch& s :
                     dashesNear(item.paths, item.dashes, item.dashOffset, near, near))
                    for (const auto& p : s.paths)
                        for (const auto& dash :
                             s.dashed ? dashPath(p, item.dashes, s.offset) : std::vector<Path>{p})
                            for (auto& piece : clipPolyline(dash, item.clip))
                                f.paths.push_back(std::move(piece));
            }
            for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2)
                for (auto& piece : clipPolyline({item.pairs[i], item.pairs[i + 1]}, item.clip))
                    f.paths.push_back(std::move(piece));
            break;
        case SheetItem::Kind::fill:
            f.fill = true;
            for (const auto& r : item.paths) {
                Path c = clipRing(r, item.clip);
                if (c.size() > 2) f.paths.push_back(std::move(c));
            }
            break;
        case SheetItem::Kind::text:
            f.fill = true;
            f.nonZero = true;
            if (room.full()) break;
            if (auto rings = textOutline(item, 0.02, item.clip)) {
                if (room.take(*rings)) f.paths = std::move(*rings);
            } else {
                return false;
            }
            break;
        case SheetItem::Kind::image:
            // Pictures are not carried by the text formats.
            break;
        }
        if (item.region ? !cutToRegion(f, *item.region, clipRoom, cutCache, hair)
                        : eitherRule && f.nonZero && !fillByEitherRule(f, clipRoom))
            break;
        if (!f.paths.empty()) emit(std::move(f));
    }
    return true;
}

// Numbers of the text formats are written within what a plotter's coordinates take: a value
// past +-1e12 units is held there and one that is not a number at all is written as 0, so no
// instruction carries "inf", a wrapped integer or more digits than its buffer.
constexpr double kLargestCoordinate = 1e12;

double heldNumber(double v) {
    if (!std::isfinite(v)) return 0.0;
    return std::clamp(v, -kLargestCoordinate, kLargestCoordinate);
}

std::string intText(double v) {
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, std::llround(heldNumber(v))).ptr;
    return std::string(buf, end);
}

// A pen width of three decimals.
std::string widthText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", std::max(heldNumber(v), 0.0));
    return buf;
}

} // namespace

// HPGL/2: plotter units of 0.025 mm, one pen whose colour and width are set as needed, drawing
// with round ends and joins as the other formats do (so that a dot, a segment of no length,
// shows).
Status writeHpgl(const Sheet& sheet, std::string& out) {
    const double u = 40.0;
    out = "IN;PS" + intText(sheet.width * u) + "," + intText(sheet.height * u) +
          ";NP2;CR0,255,0,255,0,255;SP1;LA1,4,2,4;\n";
    Rgb color{0, 0, 0};
    double width = -1;
    bool first = true;
    char buf[96];
    const bool flat = flatten(sheet, kWhitePaper, false, [&](FlatItem&& f) {
        if (first || !(f.color == color)) {
            std::snprintf(buf, sizeof buf, "PC1,%d,%d,%d;", f.color.r, f.color.g, f.color.b);
            out += buf;
            color = f.color;
            first = false;
        }
        if (!f.fill && f.width != width) {
            out += "PW" + widthText(f.width) + ",1;";
            width = f.width;
        }
        auto coords = [&](const Path& p, std::size_t from) {
            std::string s;
            for (std::size_t i = from; i < p.size(); ++i) {
                if (i > from) s += ",";
                s += intText(p[i].x * u) + "," + intText(p[i].y * u);
            }
            return s;
        };
        if (f.fill) {
            bool firstRing = true;
            for (const Path& r : f.paths) {
                out += "PU" + intText(r[0].x * u) + "," + intText(r[0].y * u) + ";";
                out += firstRing ? "PM0;" : "PM1;";
                out += "PD" + coords(r, 1) + ";";
                firstRing = false;
            }
            out += f.nonZero ? "PM2;FP1;\n" : "PM2;FP0;\n";
        } else {
            for (const Path& p : f.paths)
                out += "PU" + intText(p[0].x * u) + "," + intText(p[0].y * u) + ";PD" + coords(p, 1) + ";\n";
        }
    });
    if (!flat) return Status::fileError;
    out += "PU;SP0;PG;\n";
    return Status::ok;
}

// The DWF's W2D stream, in ASCII records of logical units (a hundredth of a millimetre, or
// coarser on a paper too large for the format's 32-bit coordinates), points absolute:
//   (W2D V06.00)                       header
//   (View x0,y0 x1,y1)                 the paper
//   (Color r,g,b,a)                    colour of what follows
//   (LineWeight n)                     line width in logical units
//   P n x,y ...                        with fill off: a polyline of n points
//   F ... f                            fill on and off; with fill on "P n x,y ..." is a filled
//                                      polygon, and (Contour k n1 ... nk x,y ...) k rings filled
//                                      as one area
//   (EndOfDWF)
// The format fills by the even-odd rule: the outlines of texts (non-zero) are made rings that
// fill alike by either rule. The stream goes into a DWF 6 ePlot package (packDwf).
Status writeDwf(const Sheet& sheet, std::string& out) {
    constexpr double kMostLogical = double(std::int64_t(1) << 30);
    const double largest = std::max({sheet.width, sheet.height, 1.0});
    DwfUnits units;
    if (std::isfinite(largest) && largest * units.perMillimetre > kMostLogical)
        units.perMillimetre = kMostLogical / largest;
    const double u = units.perMillimetre;
    auto logical = [&](double v) {
        if (!std::isfinite(v)) return std::int64_t(0);
        return std::int64_t(std::llround(std::clamp(v * u, -2147483647.0, 2147483647.0)));
    };
    units.x1 = logical(sheet.width), units.y1 = logical(sheet.height);
    std::string w2d =
        "(W2D V06.00)\n(View 0,0 " + std::to_string(units.x1) + "," + std::to_string(units.y1) + ")\n";
    char buf[96];
    auto points = [&](const Path& p) {
        for (const auto& q : p) {
            char* end = std::to_chars(buf, buf + sizeof buf, logical(q.x)).ptr;
            *end++ = ',';
            end = std::to_chars(end, buf + sizeof buf, logical(q.y)).ptr;
            w2d += ' ';
            w2d.append(buf, end);
        }
    };
    Rgb color{0, 0, 0};
    std::int64_t weight = -1;
    bool first = true, filling = false;
    const bool flat = flatten(sheet, sheet.background, true, [&](FlatItem&& f) {
        if (first || !(f.color == color)) {
            std::snprintf(buf, sizeof buf, "(Color %d,%d,%d,255)\n", f.color.r, f.color.g, f.color.b);
            w2d += buf;
            color = f.color;
            first = false;
        }
        if (f.fill != filling) {
            w2d += f.fill ? "F\n" : "f\n";
            filling = f.fill;
        }
        if (f.fill) {
            if (f.paths.size() == 1) {
                w2d += "P " + std::to_string(f.paths[0].size());
            } else {
                w2d += "(Contour " + std::to_string(f.paths.size());
                for (const Path& r : f.paths) w2d += " " + std::to_string(r.size());
            }
            for (const Path& r : f.paths) points(r);
            w2d += f.paths.size() == 1 ? "\n" : ")\n";
            return;
        }
        if (const std::int64_t w = logical(std::max(f.width, 0.0)); w != weight) {
            w2d += "(LineWeight " + std::to_string(w) + ")\n";
            weight = w;
        }
        for (const Path& p : f.paths) {
            // A dot (one point) is a polyline of no length.
            w2d += p.size() < 2 ? "P 2" : "P " + std::to_string(p.size());
            points(p);
            if (p.size() == 1) points(p);
            w2d += '\n';
        }
    });
    if (!flat) return Status::fileError;
    if (filling) w2d += "f\n";
    w2d += "(EndOfDWF)";
    return packDwf(sheet, units, w2d, out);
}

} // namespace cad::plot
