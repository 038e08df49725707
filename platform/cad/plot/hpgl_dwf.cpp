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

// What Clipper's union of a fill's rings costs, taken from the room before it runs (false, and
// the union not made, when it does not fit): its sweep meets each height of the rings' points
// with the edges that span it there, and each point where the edges cross makes an
// intersection of the sweep, points of its output and their joins. Those crossings are counted
// first, each charged as it is found, so that a fill crossing itself too often is left out
// before its union would pass the room.
bool takeUnion(const std::vector<Path>& rings, const ClipShape& shape, SheetRoom& room) {
    constexpr std::uint64_t kEachCrossing = 8;
    std::vector<double> heights;
    for (const Path& ring : rings)
        for (const Point2d& p : ring) heights.push_back(p.y);
    std::sort(heights.begin(), heights.end());
    std::uint64_t work = heights.size() * (1 + std::uint64_t(std::bit_width(heights.size())));
    for (const Path& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const double a = ring[i].y, b = ring[(i + 1) % ring.size()].y;
            work += std::uint64_t(std::upper_bound(heights.begin(), heights.end(), std::max(a, b)) -
                                  std::lower_bound(heights.begin(), heights.end(), std::min(a, b)));
        }
    if (!room.take(work)) return false;
    std::uint64_t found = 0;
    work = 0;
    const bool counted = shape.crossingsOf(kEachCrossing, found, work, room.left());
    return room.take(work) && counted;
}

// Makes a fill's rings rings that fill alike by either rule and have what they fill on their
// left, by Clipper's union in units of a millionth, charged as takeUnion tells and by the
// points it gives. False, the rings left as they were, when the work does not fit the room.
bool fillByEitherRule(FlatItem& f, SheetRoom& room) {
    constexpr double kUnits = 1e6;
    if (!f.fill || f.paths.empty()) return true;
    const ClipShape shape(f.paths);
    if (!takeUnion(f.paths, shape, room)) return false;
    ClipperLib::Clipper clipper;
    for (const Path& ring : f.paths) {
        ClipperLib::Path in;
        in.reserve(ring.size());
        for (const Point2d& p : ring)
            in.push_back(
                {ClipperLib::cInt(std::llround(p.x * kUnits)), ClipperLib::cInt(std::llround(p.y * kUnits))});
        clipper.AddPath(in, ClipperLib::ptSubject, true);
    }
    ClipperLib::Paths out;
    const ClipperLib::PolyFillType rule = f.nonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    clipper.Execute(ClipperLib::ctUnion, out, rule, rule);
    std::uint64_t made = 0;
    for (const auto& ring : out) made += ring.size();
    if (!room.take(made)) return false;
    // Where the union gives a ring that comes back to a point of its own, or one turned
    // against what it fills (as it may where the fill's edges cross at its points), the cut
    // would take a side wrongly: each ring is split into loops where it comes back to a
    // point, and each loop is turned to have what the fill fills on its left, told a few
    // units off its first edge whose two sides the fill tells apart.
    std::uint64_t work = 0;
    auto fills = [&](double x, double y) {
        const Point2d p{x / kUnits, y / kUnits};
        if (!f.nonZero) return shape.covers(p, work);
        int winding = 0;
        for (const Path& ring : f.paths) {
            work += ring.size();
            for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
                const Point2d &a = ring[i], &b = ring[(i + 1) % n];
                const double side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
                if (a.y <= p.y && b.y > p.y && side > 0) ++winding;
                if (a.y > p.y && b.y <= p.y && side < 0) --winding;
            }
        }
        return winding != 0;
    };
    ClipperLib::Paths loops;
    for (const auto& ring : out) {
        ClipperLib::Path stack;
        std::map<std::pair<ClipperLib::cInt, ClipperLib::cInt>, std::size_t> at;
        for (const auto& q : ring) {
            const auto found = at.find({q.X, q.Y});
            if (found == at.end()) {
                at.emplace(std::make_pair(q.X, q.Y), stack.size());
                stack.push_back(q);
                continue;
            }
            ClipperLib::Path loop(stack.begin() + std::ptrdiff_t(found->second), stack.end());
            for (std::size_t j = found->second + 1; j < stack.size(); ++j) at.erase({stack[j].X, stack[j].Y});
            stack.resize(found->second + 1);
            if (loop.size() >= 3) loops.push_back(std::move(loop));
        }
        work += 2 * ring.size() * (1 + std::uint64_t(std::bit_width(ring.size())));
        if (stack.size() >= 3) loops.push_back(std::move(stack));
    }
    for (auto& loop : loops) {
        for (std::size_t i = 0, n = loop.size(); i < n; ++i) {
            const auto &a = loop[i], &b = loop[(i + 1) % n];
            const double dx = double(b.X - a.X), dy = double(b.Y - a.Y), length = std::hypot(dx, dy);
            if (!(length >= 16)) continue;
            const double mx = double(a.X) + dx / 2, my = double(a.Y) + dy / 2, nx = -dy / length * 4,
                         ny = dx / length * 4;
            const bool left = fills(mx + nx, my + ny), right = fills(mx - nx, my - ny);
            if (left == right) continue;
            if (!left) ClipperLib::ReversePath(loop);
            break;
        }
        if (work > room.left()) break;
    }
    if (!room.take(work)) return false;
    out = std::move(loops);
    f.paths.clear();
    for (const auto& ring : out) {
        if (ring.size() < 3) continue;
        Path back;
        back.reserve(ring.size());
        for (const auto& q : ring) back.push_back({double(q.X) / kUnits, double(q.Y) / kUnits});
        f.paths.push_back(std::move(back));
    }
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

// fillByEitherRule for each group of a fill's rings whose boxes meet (a glyph with its holes and
// what it touches), so that an item of many apart, as a text's outlines are, costs its groups and
// not one union of them all. Rings of groups apart share no point, so each group filling alike
// by either rule makes the whole fill so. Finding the groups is charged each box and each pair of
// boxes tried. False, the rings left as they were, when the work does not fit the room.
bool fillGroupsByEitherRule(FlatItem& f, SheetRoom& room) {
    const std::size_t n = f.paths.size();
    if (!f.fill || n < 2) return fillByEitherRule(f, room);
    struct Box {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    };
    std::vector<Box> boxes(n);
    std::uint64_t work = n * (1 + std::uint64_t(std::bit_width(n)));
    for (std::size_t i = 0; i < n; ++i) {
        for (const Point2d& p : f.paths[i]) {
            Box& b = boxes[i];
            b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y), b.x1 = std::max(b.x1, p.x),
            b.y1 = std::max(b.y1, p.y);
        }
        work += f.paths[i].size();
    }
    std::vector<std::size_t> order(n), group(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = group[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].x0 < boxes[b].x0; });
    auto root = [&](std::size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    // The rings met so far whose boxes reach the next one's left side.
    std::vector<std::size_t> open;
    for (std::size_t i : order) {
        const Box& b = boxes[i];
        for (std::size_t k = 0; k < open.size();) {
            ++work;
            const Box& o = boxes[open[k]];
            if (o.x1 < b.x0) {
                open[k] = open.back();
                open.pop_back();
                continue;
            }
            if (o.y0 <= b.y1 && b.y0 <= o.y1) group[root(open[k])] = root(i);
            ++k;
        }
        open.push_back(i);
        if (work > room.left()) break;
    }
    if (!room.take(work)) return false;
    std::vector<std::vector<Path>> groups;
    std::unordered_map<std::size_t, std::size_t> at;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [found, added] = at.try_emplace(root(i), groups.size());
        if (added) groups.emplace_back();
        groups[found->second].push_back(std::move(f.paths[i]));
    }
    std::vector<Path> out;
    for (auto& rings : groups) {
        FlatItem g;
        g.fill = true;
        g.nonZero = f.nonZero;
        g.paths = std::move(rings);
        if (!fillByEitherRule(g, room)) return false;
        for (Path& ring : g.paths) out.push_back(std::move(ring));
    }
    f.paths = std::move(out);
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
                        : eitherRule && f.nonZero && !fillGroupsByEitherRule(f, clipRoom))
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
