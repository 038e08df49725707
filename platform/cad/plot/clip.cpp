// The pieces of polylines and of rings within a clip box: the sheet's layout cuts its items
// with them, and the text formats what they draw.
#include "writers_common.h"

#include <algorithm>
#include <bit>
#include <map>
#include <numbers>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace cad::plot {

// A segment whose ends both lie within a hair outside a side of the box lies on that side and
// is kept whole by it: a line on the edge of the plot area, mapped to paper, lands a rounding
// away from it on either side, and keeps its place whichever way the rounding fell. The hair
// is a ten-millionth of the box's larger side, far below what any device shows and far above
// what mapping to paper rounds off; a segment further out is cut at the side as it lies.
std::vector<Path> clipPolyline(const Path& path, const ClipBox& b) {
    std::vector<Path> out;
    Path cur;
    auto flush = [&] {
        if (cur.size() >= 2) out.push_back(cur);
        cur.clear();
    };
    double hair = 1e-7 * std::max(b.x1 - b.x0, b.y1 - b.y0);
    if (!std::isfinite(hair) || hair < 0) hair = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        Point2d p = path[i], q = path[i + 1];
        double t0 = 0, t1 = 1, dx = q.x - p.x, dy = q.y - p.y;
        bool keep = true;
        // pp: how far the segment runs out of the side; qq: how far p lies within it.
        auto edge = [&](double pp, double qq) {
            if (qq >= -hair && qq - pp >= -hair) return;
            if (pp == 0) {
                keep = false;
                return;
            }
            double t = qq / pp;
            if (pp < 0) {
                if (t > t1)
                    keep = false;
                else if (t > t0)
                    t0 = t;
            } else {
                if (t < t0)
                    keep = false;
                else if (t < t1)
                    t1 = t;
            }
        };
        edge(-dx, p.x - b.x0);
        edge(dx, b.x1 - p.x);
        edge(-dy, p.y - b.y0);
        edge(dy, b.y1 - p.y);
        if (!keep) {
            flush();
            continue;
        }
        Point2d a{p.x + t0 * dx, p.y + t0 * dy}, e{p.x + t1 * dx, p.y + t1 * dy};
        if (cur.empty() || t0 > 0) {
            flush();
            cur.push_back(a);
        }
        cur.push_back(e);
        if (t1 < 1) flush();
    }
    flush();
    return out;
}

Path clipRing(const Path& ring, const ClipBox& b) {
    Path cur = ring;
    auto pass = [&](auto inside, auto cross) {
        Path out;
        for (std::size_t i = 0; i < cur.size(); ++i) {
            Point2d p = cur[i], q = cur[(i + 1) % cur.size()];
            bool pi = inside(p), qi = inside(q);
            if (pi) out.push_back(p);
            if (pi != qi) out.push_back(cross(p, q));
        }
        cur = std::move(out);
    };
    auto atX = [](Point2d p, Point2d q, double x) {
        double t = (x - p.x) / (q.x - p.x);
        return Point2d(x, p.y + t * (q.y - p.y));
    };
    auto atY = [](Point2d p, Point2d q, double y) {
        double t = (y - p.y) / (q.y - p.y);
        return Point2d(p.x + t * (q.x - p.x), y);
    };
    pass([&](Point2d p) { return p.x >= b.x0; }, [&](Point2d p, Point2d q) { return atX(p, q, b.x0); });
    pass([&](Point2d p) { return p.x <= b.x1; }, [&](Point2d p, Point2d q) { return atX(p, q, b.x1); });
    pass([&](Point2d p) { return p.y >= b.y0; }, [&](Point2d p, Point2d q) { return atY(p, q, b.y0); });
    pass([&](Point2d p) { return p.y <= b.y1; }, [&](Point2d p, Point2d q) { return atY(p, q, b.y1); });
    return cur;
}

} // namespace cad::plot

// ---- the rings of clips ----

namespace cad::plot {

namespace {

// Even-odd parity of a point among closed rings: the edges crossed by the ray to its left.
bool oddAmong(const std::vector<std::vector<Point2d>>& rings, const Point2d& p) {
    bool odd = false;
    for (const auto& ring : rings)
        for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
            const Point2d &a = ring[i], &b = ring[(i + 1) % n];
            if ((a.y <= p.y) != (b.y <= p.y) && a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y) < p.x) odd = !odd;
        }
    return odd;
}

// Twice the signed area of a, b, c: positive when c lies left of the line from a to b.
double orient(const Point2d& a, const Point2d& b, const Point2d& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

} // namespace

// A grid over the rings' box whose cells list the edges that touch them (each edge by its ring
// and its first point), and for each cell the parity of its lower-left corner. Its lines lie at
// odd fractions of a cell from the box, so that they seldom pass through a point of a drawing.
struct ClipShape::Index {
    struct Edge {
        std::uint32_t ring, from;
    };
    std::vector<Edge> edges;
    double x0 = 0, y0 = 0, cell = 1;
    std::int64_t nx = 1, ny = 1;
    std::vector<std::uint64_t> start; // of each cell's entries in ids (and one past the last)
    std::vector<std::uint32_t> ids;   // edges
    std::vector<std::uint8_t> corner; // parity of each cell's lower-left corner

    std::vector<std::uint32_t> ringFirst; // the edge that begins each ring (rings of two points or more)

    std::int64_t column(double x) const { return std::clamp<std::int64_t>(std::int64_t(std::floor((x - x0) / cell)), 0, nx - 1); }
    std::int64_t row(double y) const { return std::clamp<std::int64_t>(std::int64_t(std::floor((y - y0) / cell)), 0, ny - 1); }

    // The cells a segment touches (within a hair of it), column by column.
    template <class Visit> void walk(const Point2d& a, const Point2d& b, Visit&& visit) const {
        const std::int64_t c0 = column(std::min(a.x, b.x)), c1 = column(std::max(a.x, b.x));
        for (std::int64_t c = c0; c <= c1; ++c) {
            double ya = a.y, yb = b.y;
            if (c0 != c1) {
                const double xl = std::max(x0 + double(c) * cell, std::min(a.x, b.x));
                const double xr = std::min(x0 + double(c + 1) * cell, std::max(a.x, b.x));
                const double slope = (b.y - a.y) / (b.x - a.x);
                ya = a.y + (xl - a.x) * slope, yb = a.y + (xr - a.x) * slope;
            }
            const double margin = 1e-9 * cell;
            const std::int64_t r0 = row(std::min(ya, yb) - margin), r1 = row(std::max(ya, yb) + margin);
            for (std::int64_t r = r0; r <= r1; ++r) visit(r * nx + c);
        }
    }

    // Even-odd parity of a point among the rings: its cell's corner, and the edges of its cell
    // between the corner and it (up the cell's left side, then along the ray to its left).
    bool parity(const std::vector<std::vector<Point2d>>& rings, const Point2d& p, std::uint64_t& work) const {
        return sides(rings, p, -1, false, 0, work).first;
    }

    // The parity on either side of a point of an edge (edge) that no other edge crosses there:
    // west and east of it, told by the way up the cell's left side and along the ray to the
    // point's left, or (upwards) south and north of it, by the way along the cell's lower side
    // and up to the point. An edge is seen from the side it does not run along: so a steep one
    // from the west, a flat one from the south, and its own slope never decides. The edge and
    // the edges that run along it through the point (their ends within tol of its line) lie
    // between the two sides; first, when given, is cleared when one of those that run along it
    // comes before it. With no edge: the parity at the point, twice.
    std::pair<bool, bool> sides(const std::vector<std::vector<Point2d>>& rings, const Point2d& p, std::int64_t edge,
                                bool upwards, double tol, std::uint64_t& work, bool* first = nullptr) const {
        auto ends = [&](std::size_t id) {
            const Edge& e = edges[id];
            const auto& ring = rings[e.ring];
            return std::pair<const Point2d&, const Point2d&>{ring[e.from], ring[(e.from + 1) % ring.size()]};
        };
        Point2d e0, e1;
        double reach = 0;
        if (edge >= 0) {
            std::tie(e0, e1) = ends(std::size_t(edge));
            reach = tol * e0.distanceTo(e1);
        }
        auto alongEdge = [&](const Point2d& a, const Point2d& b) {
            if (edge < 0) return false;
            if (std::fabs(orient(e0, e1, a)) > reach || std::fabs(orient(e0, e1, b)) > reach) return false;
            const Vector2d d = e1 - e0;
            const double ua = (a - p).dotProduct(d), ub = (b - p).dotProduct(d);
            return std::min(ua, ub) <= 0 && std::max(ua, ub) >= 0;
        };
        const std::int64_t c = column(p.x), r = row(p.y);
        const double cx = x0 + double(c) * cell, cy = y0 + double(r) * cell;
        const std::size_t at = std::size_t(r * nx + c);
        const Point2d corner{cx, cy};
        bool odd = this->corner[at] != 0;
        std::size_t through = edge >= 0;
        work += 1 + (start[at + 1] - start[at]);
        for (std::uint64_t k = start[at]; k < start[at + 1]; ++k) {
            const auto [a, b] = ends(ids[k]);
            bool self = std::int64_t(ids[k]) == edge;
            if (!self && alongEdge(a, b)) {
                ++through;
                self = true;
                if (first && std::int64_t(ids[k]) < edge) *first = false;
            }
            // Whether an edge across the line of a stretch of the way crosses the stretch is
            // told by the sides of the edge the stretch's ends lie on. The way's turn ends both
            // stretches and its side is told once, so that an edge passing within a rounding
            // of the turn is never missed by both stretches, nor counted by both, through two
            // roundings that disagree.
            const double fromCorner = orient(a, b, corner);
            if (!upwards) {
                // Up the cell's left side from its corner to the point's height (the edge's
                // left end first) ...
                const double atTurn = orient(a, b, {cx, p.y});
                const double left = a.x < b.x ? 1.0 : -1.0;
                if ((a.x < cx) != (b.x < cx) && left * fromCorner < 0 && left * atTurn >= 0) odd = !odd;
                // ... and along the ray from there to the point (its lower end first).
                const double low = a.y <= p.y ? 1.0 : -1.0;
                if (!self && (a.y <= p.y) != (b.y <= p.y) && low * atTurn >= 0 && low * orient(a, b, p) < 0)
                    odd = !odd;
            } else {
                // Along the cell's lower side from its corner to the point's column, that column
                // included (as the corners' parities count the edges crossing the row) ...
                const double atTurn = orient(a, b, {p.x, cy});
                const double low = a.y <= cy ? 1.0 : -1.0;
                if ((a.y <= cy) != (b.y <= cy) && low * fromCorner >= 0 && low * atTurn <= 0) odd = !odd;
                // ... and up from there to the point (a point of an edge in the point's column
                // counts as west of it).
                const double west = a.x <= p.x ? 1.0 : -1.0;
                if (!self && (a.x <= p.x) != (b.x <= p.x) && west * atTurn < 0 && west * orient(a, b, p) > 0)
                    odd = !odd;
            }
        }
        return {odd, odd != ((through & 1) != 0)};
    }
};

ClipShape::ClipShape(std::vector<std::vector<Point2d>> rings, std::shared_ptr<ClipFacts> facts)
    : rings_(std::move(rings)), facts_(facts ? std::move(facts) : std::make_shared<ClipFacts>()) {
    box_ = {1e300, 1e300, -1e300, -1e300};
    // The writers draw nothing past 1e12 units of paper: a ring that reaches further is cut to a
    // box ten times as large, so that the numbers of its cut stay within the range of numbers
    // and hold the detail the sheet needs; a ring holding a number that is not finite has no
    // inside that can be told, and is dropped.
    constexpr double kReach = 1e13;
    for (auto& ring : rings_) {
        bool finite = true, far = false;
        for (const Point2d& q : ring) {
            finite = finite && std::isfinite(q.x) && std::isfinite(q.y);
            far = far || std::fabs(q.x) > kReach || std::fabs(q.y) > kReach;
        }
        if (!finite)
            ring.clear();
        else if (far)
            ring = clipRing(ring, {-kReach, -kReach, kReach, kReach});
    }
    // A point repeated makes an edge of no length, which has no side to tell the inside by: the
    // rings keep one of each run of equal points (and the last is not the first again).
    for (auto& ring : rings_) {
        ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
        while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
        points_ += ring.size();
        for (const Point2d& q : ring)
            box_ = {std::min(box_.x0, q.x), std::min(box_.y0, q.y), std::max(box_.x1, q.x), std::max(box_.y1, q.y)};
    }
    if (points_ == 0) box_ = {};
}

ClipShape::~ClipShape() = default;

ClipLayer::ClipLayer(std::vector<std::vector<Point2d>> rings, bool inverted)
    : shape(std::make_shared<const ClipShape>(std::move(rings))), inverted(inverted) {}

const ClipShape::Index& ClipShape::index(std::uint64_t& work) const {
    if (index_) return *index_;
    auto ix = std::make_unique<Index>();
    ix->ringFirst.assign(rings_.size(), 0);
    for (std::uint32_t r = 0; r < rings_.size(); ++r) {
        ix->ringFirst[r] = std::uint32_t(ix->edges.size());
        if (rings_[r].size() >= 2)
            for (std::uint32_t k = 0; k < rings_[r].size(); ++k) ix->edges.push_back({r, k});
    }
    const std::size_t edges = std::max<std::size_t>(1, ix->edges.size());
    const double w = box_.x1 - box_.x0, h = box_.y1 - box_.y0;
    // About as many cells as edges; coarser while the edges would touch too many of them.
    double cell = std::max({std::sqrt(std::max(w * h, 0.0) / double(edges)), std::max(w, h) / 4096.0,
                            1e-9 * (1.0 + std::max({std::fabs(box_.x0), std::fabs(box_.y0), w, h}))});
    auto point = [&](const Index::Edge& e, bool second) {
        const auto& ring = rings_[e.ring];
        return ring[second ? (e.from + 1) % ring.size() : e.from];
    };
    auto walk = [&](const Index& g, const Index::Edge& e, auto&& visit) { g.walk(point(e, false), point(e, true), visit); };
    for (;;) {
        ix->cell = cell;
        ix->x0 = box_.x0 - 0.381966 * cell;
        ix->y0 = box_.y0 - 0.276393 * cell;
        ix->nx = std::int64_t(std::floor((box_.x1 - ix->x0) / cell)) + 1;
        ix->ny = std::int64_t(std::floor((box_.y1 - ix->y0) / cell)) + 1;
        // The entries of each cell counted.
        std::uint64_t entries = 0;
        ix->start.assign(std::size_t(ix->nx * ix->ny) + 1, 0);
        for (const auto& e : ix->edges)
            walk(*ix, e, [&](std::int64_t c) {
                ++ix->start[std::size_t(c) + 1];
                ++entries;
            });
        if (entries <= 16 * std::uint64_t(edges) + 64) break;
        cell *= 2;
    }
    const std::size_t cells = std::size_t(ix->nx * ix->ny);
    for (std::size_t c = 0; c < cells; ++c) ix->start[c + 1] += ix->start[c];
    ix->ids.resize(ix->start[cells]);
    std::vector<std::uint64_t> fill(ix->start.begin(), ix->start.end() - 1);
    for (std::uint32_t id = 0; id < ix->edges.size(); ++id)
        walk(*ix, ix->edges[id], [&](std::int64_t c) { ix->ids[fill[std::size_t(c)]++] = id; });
    // The parity of the corners, a row of them at a time: where the edges cross the row's line.
    std::vector<std::vector<double>> crossings(std::size_t(ix->ny));
    for (const auto& e : ix->edges) {
        const Point2d a = point(e, false), b = point(e, true);
        if (a.y == b.y) continue;
        const std::int64_t r0 = ix->row(std::min(a.y, b.y)), r1 = ix->row(std::max(a.y, b.y));
        for (std::int64_t r = r0; r <= r1 + 1 && r < ix->ny; ++r) {
            const double y = ix->y0 + double(r) * cell;
            if ((a.y <= y) != (b.y <= y)) crossings[std::size_t(r)].push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
        }
    }
    ix->corner.assign(cells, 0);
    for (std::int64_t r = 0; r < ix->ny; ++r) {
        auto& xs = crossings[std::size_t(r)];
        std::sort(xs.begin(), xs.end());
        std::size_t left = 0;
        for (std::int64_t c = 0; c < ix->nx; ++c) {
            const double x = ix->x0 + double(c) * cell;
            while (left < xs.size() && xs[left] < x) ++left;
            ix->corner[std::size_t(r * ix->nx + c)] = std::uint8_t(left & 1);
        }
    }
    work += ix->edges.size() + ix->ids.size() + cells;
    index_ = std::move(ix);
    return *index_;
}

// ---- items cut by the rings ----

// Cuts the items of one layer: their points come from the paper, less move, into the rings'
// own place. A segment of an item is cut where the edges of the rings the index finds along it
// cross its line with their ends on either side of it (an end on the line counts as right of
// it, as if the rings were moved a hair that way), so that the pieces of a segment alternate
// between inside and outside from one that is tested. The point tested lies off the rings: a
// point of the rings on the segment (a corner it only touches) is no place to tell a side by.
struct ClipShape::Cutter {
    const ClipShape& shape;
    const Index& g;
    Vector2d move;
    std::uint64_t& work;
    std::uint64_t limit;
    double hair;      // the distance within which an edge lies along a segment
    double merge = 0; // the distance within which two nodes of a fill's cut are one
    std::vector<std::uint32_t> ids;
    std::vector<double> touches; // where points of the rings lie on the segment, as parts of its length

    Cutter(const ClipShape& s, Vector2d move, std::uint64_t& work, std::uint64_t limit, double hair)
        : shape(s), g(s.index(work)), move(move), work(work), limit(limit), hair(hair) {}

    Point2d local(const Point2d& p) const { return {p.x - move.x, p.y - move.y}; }
    const Point2d& from(std::uint32_t id) const {
        const Index::Edge& e = g.edges[id];
        return shape.rings_[e.ring][e.from];
    }
    const Point2d& to(std::uint32_t id) const {
        const Index::Edge& e = g.edges[id];
        const auto& ring = shape.rings_[e.ring];
        return ring[(e.from + 1) % ring.size()];
    }
    std::uint32_t next(std::uint32_t id) const {
        const Index::Edge& e = g.edges[id];
        return g.ringFirst[e.ring] + (e.from + 1) % std::uint32_t(shape.rings_[e.ring].size());
    }
    bool parity(const Point2d& p) const {
        const ClipBox& b = shape.box_;
        if (!(p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1)) return false;
        return g.parity(shape.rings_, p, work);
    }
    // Where the rings lie by the edge at p, a point of it (the rings' place) that no other edge
    // crosses: 1 on its left, -1 on its right, 0 on both sides or neither (where edges run along
    // each other), and 0 where an edge before it runs along it there.
    int insideBy(std::uint32_t edge, const Point2d& p) const {
        const Vector2d d = to(edge) - from(edge);
        const bool steep = std::fabs(d.y) >= std::fabs(d.x);
        bool first = true;
        const auto [low, high] = g.sides(shape.rings_, p, edge, !steep, hair, work, &first);
        // Of edges that run along each other, the first alone draws the side they make.
        if (low == high || !first) return 0;
        // West and east of an edge going up are its left and right; south and north of a flat
        // one going east its right and left.
        const bool left = steep ? (d.y > 0 ? low : high) : (d.x > 0 ? high : low);
        return left ? 1 : -1;
    }

    // Finds whether no two edges of the rings meet but where one follows the other (the rings
    // then keep the inside on one side all along each of them), once for the shape and all the
    // shapes that share its facts, its pairs of edges charged: false once the work passes the
    // limit (rings too crowded to search within it are never taken as simple).
    bool simple() {
        auto& facts = *shape.facts_;
        if (facts.simple < 0) {
            // The search ends at the first meet found.
            bool met = false;
            const ClipBox& b = shape.box_;
            const bool searched = crossings(
                0, g.nx - 1, 0, g.ny - 1, {b.x0, b.y0}, {b.x1, b.y1},
                [&](std::uint32_t, double, std::uint64_t, const Point2d&, bool) { met = enough = true; });
            enough = false;
            if (!searched) return false;
            facts.simple = met ? 0 : 1;
        }
        return true;
    }
    // The side of a ring of a simple shape its inside lies on: 1 left, -1 right.
    int ringSide(std::uint32_t ring) {
        auto& sides = shape.sides_;
        if (sides.empty()) sides.assign(shape.rings_.size(), 0);
        if (sides[ring] == 0) {
            // Told by its longest edge.
            const std::uint32_t first = g.ringFirst[ring], n = std::uint32_t(shape.rings_[ring].size());
            std::uint32_t longest = first;
            auto length2 = [&](std::uint32_t k) { return (to(k) - from(k)).dotProduct(to(k) - from(k)); };
            for (std::uint32_t k = first; k < first + n; ++k)
                if (length2(k) > length2(longest)) longest = k;
            work += n;
            const int by = insideBy(longest, from(longest) + (to(longest) - from(longest)) * 0.5);
            sides[ring] = static_cast<signed char>(by >= 0 ? 1 : -1);
        }
        return sides[ring];
    }

    // The edges the index holds along the segment from a to b (the rings' place), in ids; the
    // cells and their entries are charged.
    void along(const Point2d& a, const Point2d& b) {
        ids.clear();
        const ClipBox& box = shape.box_;
        double t0 = 0, t1 = 1;
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y) ||
            !cutLineToBox(a, b - a, {box.x0 - hair, box.y0 - hair, box.x1 + hair, box.y1 + hair}, t0, t1))
            return;
        g.walk(a + (b - a) * t0, a + (b - a) * t1, [&](std::int64_t c) {
            const std::size_t cell = std::size_t(c);
            ++work;
            ids.insert(ids.end(), g.ids.begin() + std::ptrdiff_t(g.start[cell]),
                       g.ids.begin() + std::ptrdiff_t(g.start[cell + 1]));
        });
        work += ids.size();
        if (ids.size() > 1) {
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        }
    }

    // Where the segment from p to q (paper) meets the edges along it, as parts of its length,
    // each with its edge, sorted; and the stretches of it that edges lie along (alongEdges, when
    // asked for), whose ends are among the meets too, as splits that meet no edge. The points of
    // the rings within a hair of the segment are kept in touches.
    static constexpr std::uint32_t kSplit = ~std::uint32_t(0);
    struct Meet {
        double t;
        std::uint32_t edge;
    };
    void meets(const Point2d& p, const Point2d& q, std::vector<Meet>& out,
               std::vector<std::pair<double, double>>* alongEdges) {
        out.clear();
        touches.clear();
        const Point2d a = local(p), b = local(q);
        along(a, b);
        const Vector2d d = b - a;
        const double length = d.length();
        for (std::uint32_t id : ids) {
            const Point2d &e0 = from(id), &e1 = to(id);
            const double s0 = orient(a, b, e0), s1 = orient(a, b, e1);
            const bool crosses = (s0 > 0) != (s1 > 0);
            const bool near0 = length > 0 && std::fabs(s0) <= hair * length, near1 = length > 0 && std::fabs(s1) <= hair * length;
            const double u0 = near0 || near1 ? (e0 - a).dotProduct(d) / (length * length) : 0.0;
            const double u1 = near0 || near1 ? (e1 - a).dotProduct(d) / (length * length) : 0.0;
            if (near0 && u0 > 0 && u0 < 1) touches.push_back(u0);
            if (near1 && u1 > 0 && u1 < 1) touches.push_back(u1);
            if (alongEdges && near0 && near1) {
                // An edge along the segment: what lies by it counts as within, and where the
                // edge goes from one side to the other, it is taken to cross within that stretch.
                const double lo = std::max(0.0, std::min(u0, u1)), hi = std::min(1.0, std::max(u0, u1));
                if (lo > hi) continue;
                alongEdges->push_back({lo, hi});
                if (crosses) out.push_back({(lo + hi) / 2, id});
                continue;
            }
            if (!crosses) continue;
            const double o0 = orient(e0, e1, a), o1 = orient(e0, e1, b);
            if ((o0 > 0) == (o1 > 0)) continue;
            out.push_back({std::clamp(o0 / (o0 - o1), 0.0, 1.0), id});
        }
        if (alongEdges)
            for (const auto& [lo, hi] : *alongEdges) {
                if (lo > 0) out.push_back({lo, kSplit});
                if (hi < 1) out.push_back({hi, kSplit});
            }
        std::sort(out.begin(), out.end(), [](const Meet& x, const Meet& y) { return x.t < y.t; });
    }

    // Where each piece between the meets (the first from 0, the last to 1) lies: 0 outside the
    // rings, 1 within them, 2 along an edge of theirs. One point is tested, the middle of the
    // widest stretch of a piece not along an edge that no point of the rings lies in, and each
    // meet passed from there changes the answer.
    void within(const Point2d& p, const Point2d& q, const std::vector<Meet>& m,
                std::vector<std::pair<double, double>>& alongEdges, std::vector<char>& in) {
        const std::size_t pieces = m.size() + 1;
        auto bound = [&](std::size_t j) { return j == 0 ? 0.0 : j == pieces ? 1.0 : m[j - 1].t; };
        in.assign(pieces, 0);
        // The stretches along edges, sorted and merged, met in turn.
        std::sort(alongEdges.begin(), alongEdges.end());
        std::size_t merged = 0;
        for (const auto& s : alongEdges)
            if (merged > 0 && s.first <= alongEdges[merged - 1].second)
                alongEdges[merged - 1].second = std::max(alongEdges[merged - 1].second, s.second);
            else
                alongEdges[merged++] = s;
        alongEdges.resize(merged);
        std::sort(touches.begin(), touches.end());
        std::size_t tested = pieces, k = 0, c = 0;
        double widest = -1, sample = 0;
        auto stretch = [&](double lo, double hi, std::size_t j) {
            if (hi - lo > widest) widest = hi - lo, sample = (lo + hi) / 2, tested = j;
        };
        for (std::size_t j = 0; j < pieces; ++j) {
            const double lo = bound(j), hi = bound(j + 1);
            while (k < alongEdges.size() && alongEdges[k].second < (lo + hi) / 2) ++k;
            if (k < alongEdges.size() && alongEdges[k].first <= (lo + hi) / 2) in[j] = 2;
            while (c < touches.size() && touches[c] <= lo) ++c;
            double from = lo;
            for (; c < touches.size() && touches[c] < hi; ++c) {
                if (in[j] != 2) stretch(from, touches[c], j);
                from = touches[c];
            }
            if (in[j] != 2) stretch(from, hi, j);
        }
        if (tested == pieces) return;
        const bool odd = parity(local(p + (q - p) * sample));
        // The meets of edges before each piece.
        std::vector<std::size_t> before(pieces, 0);
        for (std::size_t j = 1; j < pieces; ++j) before[j] = before[j - 1] + (m[j - 1].edge != kSplit);
        for (std::size_t j = 0; j < pieces; ++j)
            if (in[j] != 2) in[j] = char(odd != (((before[j] > before[tested] ? before[j] - before[tested] : before[tested] - before[j]) & 1) != 0));
    }

    static Point2d at(const Point2d& p, const Point2d& q, double t) {
        return t == 0 ? p : t == 1 ? q : p + (q - p) * t;
    }

    bool open(const std::vector<Point2d>& path, bool outside, std::vector<std::vector<Point2d>>& out) {
        std::vector<Point2d> cur;
        auto flush = [&] {
            if (cur.size() >= 2) out.push_back(std::move(cur));
            cur.clear();
        };
        std::vector<Meet> m;
        std::vector<std::pair<double, double>> alongEdges;
        std::vector<char> in;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const Point2d &p = path[i], &q = path[i + 1];
            alongEdges.clear();
            meets(p, q, m, &alongEdges);
            within(p, q, m, alongEdges, in);
            for (std::size_t j = 0; j <= m.size(); ++j) {
                const double t0 = j == 0 ? 0.0 : m[j - 1].t, t1 = j == m.size() ? 1.0 : m[j].t;
                if (in[j] != 2 && (in[j] == 1) == outside) continue;
                if (t1 == t0 && !(p == q)) continue;
                const Point2d a = at(p, q, t0), b = at(p, q, t1);
                if (!cur.empty() && cur.back() == a) {
                    cur.push_back(b);
                } else {
                    flush();
                    cur = {a, b};
                }
                work += 2;
            }
            if (work > limit) return false;
        }
        flush();
        return true;
    }

    // A piece of the boundary of what a fill and the rings share, turned so that what it bounds
    // lies on its left, from one node to another: a meet of the two, a point of the fill's
    // rings, the first point of an edge of the rings, or where two edges of the rings cross.
    // Nodes closer than a hair along an edge are made one.
    struct Piece {
        std::uint64_t from, to;
        Point2d a, b;
    };
    static std::uint64_t meetNode(std::size_t k) { return k; }
    static std::uint64_t pointNode(std::size_t k) { return (std::uint64_t(1) << 62) | k; }
    static std::uint64_t edgeNode(std::uint32_t e) { return (std::uint64_t(2) << 62) | e; }
    static std::uint64_t crossNode(std::size_t k) { return (std::uint64_t(3) << 62) | k; }
    std::unordered_map<std::uint64_t, std::uint64_t> sameAs; // a node made one with another
    // The node a node was made one with, each node passed on the way pointed at it straight, so
    // that looking a node up again costs a step however many were made one in a row.
    std::uint64_t node(std::uint64_t n) {
        std::uint64_t to = n;
        for (auto it = sameAs.find(to); it != sameAs.end(); it = sameAs.find(to)) to = it->second;
        for (auto it = sameAs.find(n); it != sameAs.end() && it->second != to; it = sameAs.find(n))
            n = std::exchange(it->second, to);
        return to;
    }
    void makeOne(std::uint64_t x, std::uint64_t y) {
        x = node(x), y = node(y);
        if (x != y) sameAs[std::max(x, y)] = std::min(x, y);
    }
    // The nodes along an edge in their order, each with its point (paper) and where it lies
    // along the edge: consecutive ones within merge of each other (a few times the rings'
    // nudge: what the nudge sets apart where the fill and the rings share points, and no more,
    // so that points of the rings a little further apart keep the faces between them) are made
    // one, and the stretches between the others go to piece (the indices of their first and
    // last nodes).
    struct Node {
        std::uint64_t id;
        Point2d at;
        double u;
        bool clean = false; // a crossing right through the edge, off every point of the rings
    };
    template <class Stretch> void stretches(const std::vector<Node>& nodes, Stretch&& piece) {
        std::size_t last = 0;
        for (std::size_t k = 1; k < nodes.size(); ++k) {
            const Vector2d step = nodes[k].at - nodes[k - 1].at;
            if (step.dotProduct(step) <= merge * merge) {
                makeOne(nodes[k].id, nodes[k - 1].id);
                continue;
            }
            piece(last, k);
            last = k;
        }
    }

    // What a crossing of two of the rings' edges found under a fill holds, in units of 32 bytes:
    // its split of each edge (kept in a list that may hold as much again as it grows), and the
    // stretches and nodes the splits make.
    static constexpr std::uint64_t kEachSplit = 4;

    bool fill(const std::vector<std::vector<Point2d>>& rings, bool outside, std::vector<std::vector<Point2d>>& out) {
        // Where the fill's edges meet the rings' edges and where two of the rings' edges cross,
        // on the rings' edges: along which, at which node and point.
        struct Split {
            std::uint32_t edge;
            double u;
            std::uint64_t node;
            Point2d at;
            bool clean = false;
        };
        std::vector<Split> splits;
        std::vector<Piece> pieces;
        std::vector<Meet> m;
        std::vector<std::pair<double, double>> none;
        std::vector<char> in;
        std::vector<Node> nodes;
        ClipBox box{1e300, 1e300, -1e300, -1e300};
        std::size_t first = 0, total = 0;
        // The pieces of the fill's edges that show, within the rings (outside them), as the
        // fill runs.
        for (const auto& ring : rings) {
            const std::size_t n = ring.size();
            total += n;
            for (std::size_t i = 0; i < n && n >= 3; ++i) {
                const Point2d &p = ring[i], &q = ring[(i + 1) % n];
                box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
                meets(p, q, m, nullptr);
                within(p, q, m, none, in);
                nodes.clear();
                nodes.push_back({pointNode(first + i), p, 0.0});
                for (const Meet& k : m) {
                    const Point2d a = local(p), b = local(q);
                    const double s0 = orient(a, b, from(k.edge)), s1 = orient(a, b, to(k.edge));
                    splits.push_back({k.edge, std::clamp(s0 / (s0 - s1), 0.0, 1.0), meetNode(splits.size()), at(p, q, k.t)});
                    nodes.push_back({splits.back().node, splits.back().at, k.t});
                }
                nodes.push_back({pointNode(first + (i + 1) % n), q, 1.0});
                // A stretch lies as its last piece does (those before it are made one with its
                // first node).
                stretches(nodes, [&](std::size_t a, std::size_t b) {
                    if ((in[b - 1] == 1) != outside) pieces.push_back({nodes[a].id, nodes[b].id, nodes[a].at, nodes[b].at});
                });
                if (work > limit) return false;
            }
            first += n;
        }
        if (total == 0 || box.x0 > box.x1) return true;
        // The rings' edges near the fill: those in the cells under its box (or, when the cells
        // hold more entries than the rings have edges, the edges whose box meets it), and those
        // it meets. Where two of them cross within the fill's box, both are split.
        std::vector<std::uint32_t> edges;
        const ClipBox& sb = shape.box_;
        const Point2d l = local({box.x0, box.y0}), h = local({box.x1, box.y1});
        const Point2d lo{std::max(l.x, sb.x0), std::max(l.y, sb.y0)}, hi{std::min(h.x, sb.x1), std::min(h.y, sb.y1)};
        if (lo.x <= hi.x && lo.y <= hi.y) {
            const std::int64_t c0 = g.column(lo.x), c1 = g.column(hi.x), r0 = g.row(lo.y), r1 = g.row(hi.y);
            auto row = [&](std::int64_t r) {
                return std::pair{std::size_t(r * g.nx + c0), std::size_t(r * g.nx + c1) + 1};
            };
            std::uint64_t entries = 0;
            for (std::int64_t r = r0; r <= r1; ++r) entries += g.start[row(r).second] - g.start[row(r).first];
            work += std::uint64_t(r1 - r0 + 1);
            if (entries > g.edges.size()) {
                work += g.edges.size();
                for (std::uint32_t id = 0; id < g.edges.size(); ++id) {
                    const Point2d &e0 = from(id), &e1 = to(id);
                    if (std::max(e0.x, e1.x) >= lo.x && std::min(e0.x, e1.x) <= hi.x && std::max(e0.y, e1.y) >= lo.y &&
                        std::min(e0.y, e1.y) <= hi.y)
                        edges.push_back(id);
                }
            } else {
                for (std::int64_t r = r0; r <= r1; ++r)
                    edges.insert(edges.end(), g.ids.begin() + std::ptrdiff_t(g.start[row(r).first]),
                                 g.ids.begin() + std::ptrdiff_t(g.start[row(r).second]));
                work += entries;
            }
            // Where the fill covers most of the rings, whether they are simple is found for
            // them all (and kept): their pieces then take their rings' sides, and nothing is
            // split where edges cross.
            if (shape.facts_->simple < 0 && 2 * entries > g.ids.size() && !simple()) return false;
            if (shape.facts_->simple <= 0 &&
                !crossings(c0, c1, r0, r1, lo, hi, [&](std::uint32_t e, double u, std::uint64_t n, const Point2d& x, bool clean) {
                    if (u < 0) return;
                    splits.push_back({e, u, n, x + move, clean});
                    work += kEachSplit;
                }))
                return false;
        }
        for (const Split& s : splits) edges.push_back(s.edge);
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        // Points of the rings that are the same point (where a ring comes back to a point, or
        // rings touch: never in simple rings) are one node.
        std::vector<std::pair<Point2d, std::uint64_t>> points;
        if (shape.facts_->simple != 1)
            for (std::uint32_t e : edges) {
                points.push_back({from(e), edgeNode(e)});
                points.push_back({to(e), edgeNode(next(e))});
            }
        std::sort(points.begin(), points.end(), [](const auto& x, const auto& y) {
            return x.first.x != y.first.x ? x.first.x < y.first.x : x.first.y < y.first.y;
        });
        for (std::size_t i = 1; i < points.size(); ++i)
            if (points[i].first == points[i - 1].first) makeOne(points[i].second, points[i - 1].second);
        work += points.size();
        std::sort(splits.begin(), splits.end(), [](const Split& x, const Split& y) {
            return x.edge != y.edge ? x.edge < y.edge : x.u < y.u;
        });
        // Whether a point lies within the fill: among a few points by all its edges, else by an
        // index of its own.
        std::unique_ptr<ClipShape> own;
        if (total > 8) own = std::make_unique<ClipShape>(rings);
        auto inFill = [&](const Point2d& p) {
            if (own) {
                const ClipBox& b = own->box_;
                if (p.x < b.x0 || p.x > b.x1 || p.y < b.y0 || p.y > b.y1) return false;
                return own->index(work).parity(own->rings_, p, work);
            }
            work += total;
            return oddAmong(rings, p);
        };
        // The pieces of the rings' edges within the fill, turned to have the rings (or what lies
        // outside them) on their left.
        pieces.reserve(pieces.size() + edges.size() + splits.size());
        std::size_t k = 0;
        for (std::uint32_t e : edges) {
            while (k < splits.size() && splits[k].edge < e) ++k;
            nodes.clear();
            nodes.push_back({edgeNode(e), from(e) + move, 0.0});
            for (; k < splits.size() && splits[k].edge == e; ++k)
                nodes.push_back({splits[k].node, splits[k].at, splits[k].u, splits[k].clean});
            nodes.push_back({edgeNode(next(e)), to(e) + move, 1.0});
            work += nodes.size();
            // The side last told along the edge, and the node from which the crossings passed
            // since are counted: each crossing of another edge right through this one turns the
            // side, so that the side is told once for an edge and not again for each stretch;
            // past any other point of the rings on it the side is told afresh.
            int told = 0;
            std::size_t countedFrom = 0;
            stretches(nodes, [&](std::size_t i, std::size_t j) {
                const Node &a = nodes[i], &b = nodes[j];
                if (!inFill({(a.at.x + b.at.x) / 2, (a.at.y + b.at.y) / 2})) return;
                // The side is told at the middle taken along the edge itself, so that a level
                // edge gives its own height.
                int by = 0;
                if (shape.facts_->simple >= 1) {
                    by = ringSide(g.edges[e].ring);
                } else {
                    for (std::size_t n = countedFrom; told != 0 && n < j; ++n)
                        if (n > 0 && (nodes[n].id >> 62) == 3 && nodes[n].clean)
                            told = -told;
                        else if (n > 0 && (nodes[n].id >> 62) != 0)
                            told = 0;
                    work += j - countedFrom;
                    by = told != 0 ? told : insideBy(e, from(e) + (to(e) - from(e)) * ((a.u + b.u) / 2));
                    told = by, countedFrom = j;
                }
                if (by == 0) return;
                if ((by > 0) != outside)
                    pieces.push_back({a.id, b.id, a.at, b.at});
                else
                    pieces.push_back({b.id, a.id, b.at, a.at});
            });
            if (work > limit) return false;
        }
        join(pieces, out);
        return work <= limit;
    }

    // Where the rings' edges in the cells from columns c0 to c1 and rows r0 to r1 cross each
    // other within the box from lo to hi (the rings' place): each crossing, made a node, is
    // handed to split for both edges, with where it lies along each (clean: right through both,
    // off their ends); a point of an edge on another splits that one at the point's node; and a
    // point two edges that do not follow each other share is handed to split as at -1 along the
    // first. In a cell, two edges that run right through it (chords) can cross there only where
    // their ends on the cell's side alternate round it, and those pairs are found by a sweep round
    // the side that costs in proportion to the chords and the pairs it finds; an edge with an end
    // in the cell is tried against the edges that lie near it across the way most of them run.
    // Each edge of a cell, each pair tried and each pair found is charged; false once the work
    // passes the limit.
    struct Span {
        double lo, hi;
        std::uint32_t id;
    };
    std::vector<Span> spans, chords;
    std::vector<std::uint32_t> ended;
    bool enough = false; // set by a split handed a crossing: no more are looked for
    template <class Split>
    bool crossings(std::int64_t c0, std::int64_t c1, std::int64_t r0, std::int64_t r1, const Point2d& lo,
                   const Point2d& hi, Split&& split) {
        std::size_t made = 0;
        for (std::int64_t r = r0; r <= r1; ++r)
            for (std::int64_t c = c0; c <= c1; ++c) {
                const std::size_t cell = std::size_t(r * g.nx + c);
                const std::uint64_t b0 = g.start[cell], b1 = g.start[cell + 1];
                if (b1 - b0 < 2) continue;
                auto inCell = [&](const Point2d& at) {
                    return g.column(at.x) == c && g.row(at.y) == r && at.x >= lo.x - hair && at.x <= hi.x + hair &&
                           at.y >= lo.y - hair && at.y <= hi.y + hair;
                };
                auto tryPair = [&](std::uint32_t i, std::uint32_t j) {
                    const std::uint32_t x = std::min(i, j), y = std::max(i, j);
                    const Point2d &a = from(x), &b = to(x), &p = from(y), &q = to(y);
                    // A point of one edge on the other (where rings touch, or edges run
                    // along each other) splits the other there, at the point's own node.
                    auto onto = [&](std::uint32_t e, const Point2d& e0, const Point2d& e1, const Point2d& v,
                                    std::uint64_t node) {
                        const Vector2d d = e1 - e0;
                        const double l2 = d.dotProduct(d);
                        if (!(l2 > 0) || std::fabs(orient(e0, e1, v)) > hair * std::sqrt(l2) || !inCell(v)) return;
                        const double u = (v - e0).dotProduct(d) / l2;
                        if (u > 0 && u < 1 && v != e0 && v != e1) split(e, u, node, v, false);
                    };
                    onto(x, a, b, p, edgeNode(y));
                    onto(x, a, b, q, edgeNode(next(y)));
                    onto(y, p, q, a, edgeNode(x));
                    onto(y, p, q, b, edgeNode(next(x)));
                    if (next(x) == y || next(y) == x) return;
                    if ((a == p || a == q || b == p || b == q) && inCell(a == p || a == q ? a : b)) split(x, -1.0, 0, a, false);
                    const double s0 = orient(a, b, p), s1 = orient(a, b, q);
                    if ((s0 > 0) == (s1 > 0)) return;
                    const double o0 = orient(p, q, a), o1 = orient(p, q, b);
                    if ((o0 > 0) == (o1 > 0)) return;
                    const double u = std::clamp(o0 / (o0 - o1), 0.0, 1.0);
                    const Point2d at = u == 0 ? a : u == 1 ? b : a + (b - a) * u;
                    // Each crossing once: in the cell it lies in.
                    if (!inCell(at)) return;
                    const std::uint64_t n = crossNode(made++);
                    const bool clean = s0 != 0 && s1 != 0 && o0 != 0 && o1 != 0;
                    split(x, u, n, at, clean);
                    split(y, std::clamp(s0 / (s0 - s1), 0.0, 1.0), n, at, clean);
                };
                // The cell grown a little, so that a crossing in it (or on its side) lies well
                // within; where each edge enters and leaves it, as lengths round its side from
                // its lower left corner.
                const double grow = std::max(1e-6 * g.cell, 4 * hair);
                const double bx0 = g.x0 + double(c) * g.cell - grow, by0 = g.y0 + double(r) * g.cell - grow;
                const double side = g.cell + 2 * grow, tie = 1e-9 * side + 4 * hair;
                auto roundAt = [&](const Point2d& at) {
                    const double dx = at.x - bx0, dy = at.y - by0;
                    const double below = std::fabs(dy), right = std::fabs(side - dx), above = std::fabs(side - dy),
                                 left = std::fabs(dx);
                    const double least = std::min({below, right, above, left});
                    if (least == below) return std::clamp(dx, 0.0, side);
                    if (least == right) return side + std::clamp(dy, 0.0, side);
                    if (least == above) return 2 * side + std::clamp(side - dx, 0.0, side);
                    return 3 * side + std::clamp(side - dy, 0.0, side);
                };
                spans.clear(), chords.clear(), ended.clear();
                // The way most of the cell's edges run (edges that meet overlap across it).
                double cos2 = 0, sin2 = 0;
                for (std::uint64_t i = b0; i < b1; ++i) {
                    const Vector2d d = to(g.ids[i]) - from(g.ids[i]);
                    cos2 += d.x * d.x - d.y * d.y;
                    sin2 += 2 * d.x * d.y;
                }
                const double angle = std::atan2(sin2, cos2) / 2;
                const Vector2d across(-std::sin(angle), std::cos(angle));
                double longest = 0;
                for (std::uint64_t i = b0; i < b1; ++i) {
                    const std::uint32_t id = g.ids[i];
                    const Point2d &a = from(id), &b = to(id);
                    double t0 = 0, t1 = 1;
                    if (!cutLineToBox(a, b - a, {bx0, by0, bx0 + side, by0 + side}, t0, t1)) continue;
                    const double u = (a - Point2d(0, 0)).dotProduct(across), v = (b - Point2d(0, 0)).dotProduct(across);
                    spans.push_back({std::min(u, v), std::max(u, v), id});
                    longest = std::max(longest, std::max(u, v) - std::min(u, v));
                    if (t0 > 0 && t1 < 1) {
                        const double p = roundAt(a + (b - a) * t0), q = roundAt(a + (b - a) * t1);
                        chords.push_back({std::min(p, q), std::max(p, q), id});
                    } else {
                        ended.push_back(id);
                    }
                }
                const std::uint64_t m = spans.size();
                work += 2 * (b1 - b0) + 2 * m * std::uint64_t(std::bit_width(m));
                if (work > limit) return false;
                // Chords: sorted by where they begin round the side; each is tried against those
                // before it that end within it (their ends alternate) or begin at about the same
                // place, found from the ends kept in order.
                std::sort(chords.begin(), chords.end(), [](const Span& x, const Span& y) { return x.lo < y.lo; });
                std::multimap<double, std::uint32_t> ends;
                for (std::size_t j = 0; j < chords.size(); ++j) {
                    const Span& cj = chords[j];
                    for (auto it = ends.lower_bound(cj.lo - tie); it != ends.end() && it->first <= cj.hi + tie; ++it) {
                        if (++work > limit) return false;
                        tryPair(it->second, cj.id);
                        if (enough) return true;
                    }
                    for (std::size_t i = j; i-- > 0 && chords[i].lo >= cj.lo - tie;) {
                        if (++work > limit) return false;
                        if (chords[i].hi > cj.hi + tie) tryPair(chords[i].id, cj.id);
                        if (enough) return true;
                    }
                    ends.emplace(cj.hi, cj.id);
                    work += std::uint64_t(std::bit_width(ends.size()));
                }
                if (ended.empty()) continue;
                // Edges with an end in the cell, against every edge whose span across the way
                // they run meets theirs (another such edge once).
                std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.lo < y.lo; });
                std::sort(ended.begin(), ended.end());
                auto isEnded = [&](std::uint32_t id) { return std::binary_search(ended.begin(), ended.end(), id); };
                for (const Span& s : spans) {
                    if (!isEnded(s.id)) continue;
                    auto it = std::lower_bound(spans.begin(), spans.end(), s.lo - longest - hair,
                                               [](const Span& x, double v) { return x.lo < v; });
                    work += std::uint64_t(std::bit_width(m));
                    for (; it != spans.end() && it->lo <= s.hi + hair; ++it) {
                        if (++work > limit) return false;
                        if (it->id == s.id || it->hi < s.lo - hair) continue;
                        if (isEnded(it->id) && it->id < s.id) continue;
                        tryPair(s.id, it->id);
                        if (enough) return true;
                    }
                }
            }
        return work <= limit;
    }

    // The pieces joined at their nodes into closed rings, each piece followed by one that
    // leaves the node it reaches. Every piece has what it bounds on its left and every node
    // is left as often as it is reached, so the rings fill by either rule what the pieces bound.
    void join(std::vector<Piece>& pieces, std::vector<std::vector<Point2d>>& out) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> leaving;
        leaving.reserve(pieces.size());
        for (std::uint32_t i = 0; i < pieces.size(); ++i) {
            Piece& pc = pieces[i];
            pc.from = node(pc.from), pc.to = node(pc.to);
            if (pc.from != pc.to) leaving.push_back({pc.from, i});
        }
        std::sort(leaving.begin(), leaving.end());
        std::vector<char> used(pieces.size(), 0);
        // Of the pieces that leave a node, the one that turns furthest to the left from the way
        // the node was reached: the rings then go round what they bound one part at a time and
        // do not cross where parts touch.
        // The ring closes where the piece it began with is the one so found again.
        auto nextFrom = [&](std::uint64_t n, const Vector2d& way, std::uint32_t first) -> std::int64_t {
            const auto from = std::lower_bound(leaving.begin(), leaving.end(), std::make_pair(n, std::uint32_t(0)));
            if (from == leaving.end() || from->first != n) return -1;
            // A node most pieces leave once.
            if (std::next(from) == leaving.end() || std::next(from)->first != n)
                return used[from->second] && from->second != first ? -1 : std::int64_t(from->second);
            std::int64_t best = -1;
            double bestTurn = 0;
            for (auto it = from; it != leaving.end() && it->first == n; ++it) {
                if (used[it->second] && it->second != first) continue;
                const Vector2d d = pieces[it->second].b - pieces[it->second].a;
                double turn = std::atan2(way.x * d.y - way.y * d.x, way.x * d.x + way.y * d.y);
                if (turn <= -std::numbers::pi) turn = std::numbers::pi; // straight back
                if (best < 0 || turn > bestTurn) best = it->second, bestTurn = turn;
                ++work;
            }
            return best;
        };
        for (const auto& entry : leaving) {
            const std::uint32_t i = entry.second;
            if (used[i]) continue;
            std::vector<Point2d> loop;
            for (std::size_t cur = i;;) {
                used[cur] = 1;
                loop.push_back(pieces[cur].a);
                const std::int64_t j = nextFrom(pieces[cur].to, pieces[cur].b - pieces[cur].a, i);
                if (j < 0 || std::size_t(j) == i) break;
                cur = std::size_t(j);
            }
            work += loop.size();
            if (loop.size() >= 3) out.push_back(std::move(loop));
        }
    }
};

namespace {

// The hair of a sheet as large as the rings' box moved by the shift.
double ownHair(const ClipBox& b, const Vector2d& shift) {
    return 1e-9 * (1 + std::max({std::fabs(b.x0), std::fabs(b.y0), std::fabs(b.x1), std::fabs(b.y1),
                                 std::fabs(shift.x), std::fabs(shift.y)}));
}

} // namespace

bool ClipShape::cutOpen(const std::vector<std::vector<Point2d>>& paths, Vector2d shift, bool outside,
                        std::vector<std::vector<Point2d>>& out, std::uint64_t& work, std::uint64_t limit,
                        double hair) const {
    if (points_ == 0) {
        if (outside) out.insert(out.end(), paths.begin(), paths.end());
        return true;
    }
    Cutter cutter(*this, shift, work, limit, hair > 0 ? hair : ownHair(box_, shift));
    for (const auto& path : paths)
        if (!cutter.open(path, outside, out)) return false;
    return work <= limit;
}

bool ClipShape::crossingsOf(std::uint64_t each, std::uint64_t& found, std::uint64_t& work, std::uint64_t limit) const {
    if (points_ == 0) return true;
    Cutter cutter(*this, {0, 0}, work, limit, ownHair(box_, {0, 0}));
    return cutter.crossings(0, cutter.g.nx - 1, 0, cutter.g.ny - 1, {box_.x0, box_.y0}, {box_.x1, box_.y1},
                            [&](std::uint32_t, double u, std::uint64_t, const Point2d&, bool) {
                                if (u < 0) return;
                                ++found;
                                work += each;
                            }) &&
           work <= limit;
}

bool ClipShape::covers(const Point2d& p, std::uint64_t& work) const {
    if (points_ == 0 || !(p.x >= box_.x0 && p.x <= box_.x1 && p.y >= box_.y0 && p.y <= box_.y1)) return false;
    return index(work).parity(rings_, p, work);
}

bool ClipShape::cutFill(const std::vector<std::vector<Point2d>>& rings, Vector2d shift, bool outside,
                        std::vector<std::vector<Point2d>>& out, std::uint64_t& work, std::uint64_t limit,
                        double hair, unsigned layer) const {
    if (points_ == 0) {
        if (outside) out.insert(out.end(), rings.begin(), rings.end());
        return true;
    }
    // The rings are taken a part of a hair aside, far less than any device shows, so that no
    // point of the fill lies on an edge of theirs and no edge of the fill along one. What the cut
    // keeps of their edges stays where they were taken: the rings of each further layer of a
    // region are taken a hair further aside, each time another way round (by the golden angle),
    // so that they do not meet the edges of the layers before where the two share sides, nor
    // fall onto points those layers left a part of a hair from their own.
    if (!(hair > 0)) hair = ownHair(box_, shift);
    const double turn = 2.399963229728653 * double(layer % 32);
    const Vector2d nudge = Vector2d(1.0, 0.6180339887) * (hair * 0.25) +
                           Vector2d(std::cos(turn), std::sin(turn)) * (hair * double(layer % 32));
    Cutter cutter(*this, shift + nudge, work, limit, hair);
    cutter.merge = 4 * nudge.length();
    return cutter.fill(rings, outside, out);
}

std::vector<Point2d> thinRing(const std::vector<Point2d>& ring, double tolerance) {
    if (!(tolerance > 0) || ring.size() <= 3) return ring;
    std::vector<Point2d> kept;
    const double limit = tolerance * tolerance;
    auto far = [&](const Point2d& a, const Point2d& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return !(dx * dx + dy * dy <= limit);
    };
    for (const Point2d& q : ring)
        if (kept.empty() || far(q, kept.back())) kept.push_back(q);
    while (kept.size() > 1 && !far(kept.back(), kept.front())) kept.pop_back();
    if (kept.size() >= 3) return kept;
    return {ring[0], ring[ring.size() / 3], ring[2 * ring.size() / 3]};
}

} // namespace cad::plot
