// The pieces of polylines and of rings within a clip box: the sheet's layout cuts its items
// with them, and the text formats what they draw.
#include "writers_common.h"

#include <algorithm>

namespace cad::plot {

std::vector<Path> clipPolyline(const Path& path, const ClipBox& b) {
    std::vector<Path> out;
    Path cur;
    auto flush = [&] {
        if (cur.size() >= 2) out.push_back(cur);
        cur.clear();
    };
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        Point2d p = path[i], q = path[i + 1];
        double t0 = 0, t1 = 1, dx = q.x - p.x, dy = q.y - p.y;
        bool keep = true;
        auto edge = [&](double pp, double qq) {
            if (pp == 0) {
                if (qq < 0) keep = false;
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

// Where a point on the sides of the box lies along them, counterclockwise from the lower-left
// corner (the nearest side taken).
double alongSides(const ClipBox& b, const Point2d& p) {
    const double w = b.x1 - b.x0, h = b.y1 - b.y0;
    const double d[4] = {std::fabs(p.y - b.y0), std::fabs(p.x - b.x1), std::fabs(p.y - b.y1), std::fabs(p.x - b.x0)};
    const int side = int(std::min_element(d, d + 4) - d);
    switch (side) {
    case 0:
        return std::clamp(p.x - b.x0, 0.0, w);
    case 1:
        return w + std::clamp(p.y - b.y0, 0.0, h);
    case 2:
        return w + h + std::clamp(b.x1 - p.x, 0.0, w);
    default:
        return 2 * w + h + std::clamp(b.y1 - p.y, 0.0, h);
    }
}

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
    // between the corner and it. The edge beside (if any) is taken to pass just east of the
    // point: the parity is then that of the point's west side of it.
    bool parity(const std::vector<std::vector<Point2d>>& rings, const Point2d& p, std::int64_t beside,
                std::uint64_t& work) const {
        const std::int64_t c = column(p.x), r = row(p.y);
        const double cx = x0 + double(c) * cell, cy = y0 + double(r) * cell;
        const std::size_t at = std::size_t(r * nx + c);
        bool odd = corner[at] != 0;
        work += 1 + (start[at + 1] - start[at]);
        for (std::uint64_t k = start[at]; k < start[at + 1]; ++k) {
            const Edge& e = edges[ids[k]];
            const auto& ring = rings[e.ring];
            const Point2d &a = ring[e.from], &b = ring[(e.from + 1) % ring.size()];
            // The ray to the left of the point from the cell's left side ...
            if (std::int64_t(ids[k]) != beside && (a.y <= p.y) != (b.y <= p.y)) {
                const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x >= cx && x < p.x) odd = !odd;
            }
            // ... and the cell's left side from its corner up to the point's height.
            if ((a.x < cx) != (b.x < cx)) {
                const double y = a.y + (cx - a.x) * (b.y - a.y) / (b.x - a.x);
                if (y > cy && y <= p.y) odd = !odd;
            }
        }
        return odd;
    }
};

ClipShape::ClipShape(std::vector<std::vector<Point2d>> rings) : rings_(std::move(rings)) {
    box_ = {1e300, 1e300, -1e300, -1e300};
    for (const auto& ring : rings_) {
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
        std::uint64_t entries = 0;
        for (const auto& e : ix->edges) walk(*ix, e, [&](std::int64_t) { ++entries; });
        if (entries <= 16 * std::uint64_t(edges) + 64) break;
        cell *= 2;
    }
    const std::size_t cells = std::size_t(ix->nx * ix->ny);
    ix->start.assign(cells + 1, 0);
    for (const auto& e : ix->edges) walk(*ix, e, [&](std::int64_t c) { ++ix->start[std::size_t(c) + 1]; });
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

bool ClipShape::inside(const Point2d& p) const {
    if (points_ == 0 || p.x < box_.x0 || p.x > box_.x1 || p.y < box_.y0 || p.y > box_.y1) return false;
    std::uint64_t work = 0;
    return index(work).parity(rings_, p, -1, work);
}

std::vector<std::vector<Point2d>> ClipShape::near(const ClipBox& b, std::uint64_t& work) const {
    std::vector<std::vector<Point2d>> loops;
    if (b.isEmpty()) return loops;
    auto whole = [&] {
        return std::vector<Point2d>{{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}};
    };
    // A sample within the box that no ring is likely to pass through: the box's share of the
    // shape is decided there.
    const Point2d probe{b.x0 + 0.4142136 * (b.x1 - b.x0), b.y0 + 0.5772157 * (b.y1 - b.y0)};
    if (points_ == 0 || b.x1 < box_.x0 || b.x0 > box_.x1 || b.y1 < box_.y0 || b.y0 > box_.y1) return loops;
    const Index& g = index(work);
    std::vector<std::uint32_t> ids;
    const std::int64_t c0 = g.column(b.x0), c1 = g.column(b.x1), r0 = g.row(b.y0), r1 = g.row(b.y1);
    for (std::int64_t r = r0; r <= r1; ++r)
        for (std::int64_t c = c0; c <= c1; ++c) {
            const std::size_t cell = std::size_t(r * g.nx + c);
            ids.insert(ids.end(), g.ids.begin() + std::ptrdiff_t(g.start[cell]),
                       g.ids.begin() + std::ptrdiff_t(g.start[cell + 1]));
        }
    work += ids.size() + std::uint64_t((r1 - r0 + 1) * (c1 - c0 + 1));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The pieces of the edges within the box, joined into chains where an edge's end lies
    // within it; a ring wholly within the box is a loop of its own.
    struct Chain {
        std::vector<Point2d> points;
        std::uint32_t ring = 0, first = 0, last = 0;
        bool endsInside = false, beginsInside = false;
    };
    std::vector<Chain> chains;
    for (std::uint32_t id : ids) {
        const Index::Edge& e = g.edges[id];
        const auto& ring = rings_[e.ring];
        const Point2d &a = ring[e.from], &q = ring[(e.from + 1) % ring.size()];
        // Exactly 0 and 1 where an end lies within the box.
        double t0 = 0, t1 = 1;
        if (!cutLineToBox(a, q - a, {b.x0, b.y0, b.x1, b.y1}, t0, t1)) continue;
        const Point2d from = t0 == 0 ? a : a + (q - a) * t0, to = t1 == 1 ? q : a + (q - a) * t1;
        if (!chains.empty() && chains.back().ring == e.ring && chains.back().last + 1 == e.from &&
            chains.back().endsInside && t0 == 0) {
            chains.back().points.push_back(to);
        } else {
            chains.push_back({{from, to}, e.ring, e.from, e.from, false, t0 == 0});
        }
        chains.back().last = e.from;
        chains.back().endsInside = t1 == 1;
    }
    work += chains.size();
    // A ring's last chain goes on into its first where the ring's first point lies within the box.
    for (std::size_t i = 0; i < chains.size(); ++i) {
        Chain& last = chains[i];
        const std::uint32_t n = std::uint32_t(rings_[last.ring].size());
        if (!last.endsInside || last.last + 1 != n) continue;
        for (std::size_t j = 0; j <= i; ++j) {
            Chain& first = chains[j];
            if (first.ring != last.ring || first.first != 0 || !first.beginsInside) continue;
            if (j == i) {
                last.points.pop_back(); // the ring, closed by itself
                loops.push_back(std::move(last.points));
                last.points.clear();
            } else {
                last.points.insert(last.points.end(), first.points.begin() + 1, first.points.end());
                last.endsInside = first.endsInside;
                first.points.clear();
            }
            break;
        }
    }
    // Each chain from side to side closed along the box's sides counterclockwise: the loops
    // then show the shape's share of the box, or all but it.
    const double w = b.x1 - b.x0, h = b.y1 - b.y0;
    const double corners[4] = {w, w + h, 2 * w + h, 2 * (w + h)};
    const Point2d cornerPoints[4] = {{b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}, {b.x0, b.y0}};
    for (Chain& chain : chains) {
        if (chain.points.size() < 2) continue;
        const double from = alongSides(b, chain.points.back()), to = alongSides(b, chain.points.front());
        const double span = to >= from ? to - from : to + 2 * (w + h) - from;
        for (int k = 0; k < 8; ++k) {
            const double at = corners[k % 4] + (k >= 4 ? 2 * (w + h) : 0.0);
            if (at > from && at < from + span) chain.points.push_back(cornerPoints[k % 4]);
        }
        work += chain.points.size();
        loops.push_back(std::move(chain.points));
    }
    if (oddAmong(loops, probe) != inside(probe)) loops.push_back(whole());
    return loops;
}

// ---- items cut by the rings ----

namespace {

// Twice the signed area of a, b, c: positive when c lies left of the line from a to b.
double orient(const Point2d& a, const Point2d& b, const Point2d& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

} // namespace

// Cuts the items of one layer: their points come from the paper, less move, into the rings'
// own place. A segment of an item is cut where the edges of the rings the index finds along it
// cross its line with their ends on either side of it (an end on the line counts as right of
// it), so that the pieces of a segment alternate between inside and outside from one that is
// tested, whatever vertices of the rings the segment passes through.
struct ClipShape::Cutter {
    const ClipShape& shape;
    const Index& g;
    Vector2d move;
    std::uint64_t& work;
    std::uint64_t limit;
    double hair; // the distance within which an edge lies along a segment
    std::vector<std::uint32_t> ids;

    Cutter(const ClipShape& s, Vector2d move, std::uint64_t& work, std::uint64_t limit)
        : shape(s), g(s.index(work)), move(move), work(work), limit(limit) {
        const ClipBox& b = s.box_;
        hair = 1e-9 * (1 + std::max({std::fabs(b.x0), std::fabs(b.y0), std::fabs(b.x1), std::fabs(b.y1),
                                     std::fabs(move.x), std::fabs(move.y)}));
    }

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
    bool parity(const Point2d& p, std::int64_t beside = -1) const {
        const ClipBox& b = shape.box_;
        if (!(p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1)) return false;
        return g.parity(shape.rings_, p, beside, work);
    }

    // The edges the index holds along the segment from a to b (the rings' place), in ids.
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
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }

    // Where the segment from p to q (paper) meets the edges along it, as parts of its length,
    // each with its edge, sorted; and the stretches of it that edges lie along (alongEdges, when
    // asked for), whose ends are among the meets too, as splits that meet no edge.
    static constexpr std::uint32_t kSplit = ~std::uint32_t(0);
    struct Meet {
        double t;
        std::uint32_t edge;
    };
    void meets(const Point2d& p, const Point2d& q, std::vector<Meet>& out,
               std::vector<std::pair<double, double>>* alongEdges) {
        out.clear();
        const Point2d a = local(p), b = local(q);
        along(a, b);
        const Vector2d d = b - a;
        const double length = d.length();
        for (std::uint32_t id : ids) {
            const Point2d &e0 = from(id), &e1 = to(id);
            const double s0 = orient(a, b, e0), s1 = orient(a, b, e1);
            const bool crosses = (s0 > 0) != (s1 > 0);
            if (alongEdges && length > 0 && std::fabs(s0) <= hair * length && std::fabs(s1) <= hair * length) {
                // An edge along the segment: what lies by it counts as within, and where the
                // edge goes from one side to the other, it is taken to cross within that stretch.
                const double u0 = (e0 - a).dotProduct(d) / (length * length), u1 = (e1 - a).dotProduct(d) / (length * length);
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
        work += ids.size();
        if (alongEdges)
            for (const auto& [lo, hi] : *alongEdges) {
                if (lo > 0) out.push_back({lo, kSplit});
                if (hi < 1) out.push_back({hi, kSplit});
            }
        std::sort(out.begin(), out.end(), [](const Meet& x, const Meet& y) { return x.t < y.t; });
    }

    // Where each piece between the meets (the first from 0, the last to 1) lies: 0 outside the
    // rings, 1 within them, 2 along an edge of theirs. One of them, the longest not along an
    // edge, is tested, and each meet passed changes the answer.
    void within(const Point2d& p, const Point2d& q, const std::vector<Meet>& m,
                std::vector<std::pair<double, double>>& alongEdges, std::vector<char>& in) {
        const std::size_t pieces = m.size() + 1;
        auto bound = [&](std::size_t j) { return j == 0 ? 0.0 : j == pieces ? 1.0 : m[j - 1].t; };
        in.assign(pieces, 0);
        std::size_t tested = pieces;
        double longest = -1;
        // The stretches along edges, sorted and merged, met in turn.
        std::sort(alongEdges.begin(), alongEdges.end());
        std::size_t merged = 0;
        for (const auto& s : alongEdges)
            if (merged > 0 && s.first <= alongEdges[merged - 1].second)
                alongEdges[merged - 1].second = std::max(alongEdges[merged - 1].second, s.second);
            else
                alongEdges[merged++] = s;
        alongEdges.resize(merged);
        std::size_t k = 0;
        for (std::size_t j = 0; j < pieces; ++j) {
            const double mid = (bound(j) + bound(j + 1)) / 2;
            while (k < alongEdges.size() && alongEdges[k].second < mid) ++k;
            if (k < alongEdges.size() && alongEdges[k].first <= mid) in[j] = 2;
            if (in[j] != 2 && bound(j + 1) - bound(j) > longest) {
                longest = bound(j + 1) - bound(j);
                tested = j;
            }
        }
        if (tested == pieces) return;
        const double mid = (bound(tested) + bound(tested + 1)) / 2;
        const bool odd = parity(local(p + (q - p) * mid));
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

    // A piece of the boundary of what a fill and the rings share, from one node to another: a
    // meet of the two, a point of the fill's rings, or the first point of an edge of the rings.
    struct Piece {
        std::uint64_t from, to;
        Point2d a, b;
        bool own;           // of the fill's rings, which have what they fill on their left
        std::uint32_t edge; // else, the edge of the rings it lies on
    };
    static std::uint64_t meetNode(std::size_t k) { return k; }
    static std::uint64_t pointNode(std::size_t k) { return (std::uint64_t(1) << 62) | k; }
    static std::uint64_t edgeNode(std::uint32_t e) { return (std::uint64_t(2) << 62) | e; }

    bool fill(const std::vector<std::vector<Point2d>>& rings, bool outside, std::vector<std::vector<Point2d>>& out) {
        struct Crossing {
            std::uint32_t edge;
            double u; // along the edge
            Point2d at;
        };
        std::vector<Crossing> crossings;
        std::vector<Piece> pieces;
        std::vector<Meet> m;
        std::vector<std::pair<double, double>> none;
        std::vector<char> in;
        ClipBox box{1e300, 1e300, -1e300, -1e300};
        std::size_t first = 0, total = 0;
        // The pieces of the fill's edges that show: within the rings (outside them).
        for (const auto& ring : rings) {
            const std::size_t n = ring.size();
            total += n;
            for (std::size_t i = 0; i < n && n >= 3; ++i) {
                const Point2d &p = ring[i], &q = ring[(i + 1) % n];
                box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x), std::max(box.y1, p.y)};
                meets(p, q, m, nullptr);
                within(p, q, m, none, in);
                const std::size_t c0 = crossings.size();
                for (const Meet& k : m) {
                    const Point2d a = local(p), b = local(q);
                    const double s0 = orient(a, b, from(k.edge)), s1 = orient(a, b, to(k.edge));
                    crossings.push_back({k.edge, std::clamp(s0 / (s0 - s1), 0.0, 1.0), at(p, q, k.t)});
                }
                for (std::size_t j = 0; j <= m.size(); ++j) {
                    if ((in[j] == 1) == outside) continue;
                    const std::uint64_t a = j == 0 ? pointNode(first + i) : meetNode(c0 + j - 1);
                    const std::uint64_t b = j == m.size() ? pointNode(first + (i + 1) % n) : meetNode(c0 + j);
                    pieces.push_back({a, b, j == 0 ? p : crossings[c0 + j - 1].at,
                                      j == m.size() ? q : crossings[c0 + j].at, true, 0});
                }
                if (work > limit) return false;
            }
            first += n;
        }
        if (total == 0 || box.x0 > box.x1) return true;
        // The pieces of the rings' edges within the fill: those in the cells under its box (or,
        // when the cells hold more entries than the rings have edges, the edges whose box meets
        // it), and those it meets.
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
            if (work > limit) return false;
        }
        for (const Crossing& c : crossings) edges.push_back(c.edge);
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
        std::vector<std::uint32_t> order(crossings.size());
        for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            return crossings[x].edge != crossings[y].edge ? crossings[x].edge < crossings[y].edge
                                                          : crossings[x].u < crossings[y].u;
        });
        // Whether a point lies within the fill: among few points by all its edges, else by an
        // index of its own.
        std::unique_ptr<ClipShape> own;
        if (total > 48) own = std::make_unique<ClipShape>(rings);
        auto inFill = [&](const Point2d& p) {
            if (own) {
                const ClipBox& b = own->box_;
                if (p.x < b.x0 || p.x > b.x1 || p.y < b.y0 || p.y > b.y1) return false;
                return own->index(work).parity(own->rings_, p, -1, work);
            }
            work += total;
            return oddAmong(rings, p);
        };
        std::size_t k = 0;
        for (std::uint32_t e : edges) {
            while (k < order.size() && crossings[order[k]].edge < e) ++k;
            std::size_t end = k;
            while (end < order.size() && crossings[order[end]].edge == e) ++end;
            Point2d a = from(e) + move;
            std::uint64_t node = edgeNode(e);
            for (std::size_t j = k; j <= end; ++j) {
                const Point2d b = j < end ? crossings[order[j]].at : to(e) + move;
                const std::uint64_t next = j < end ? meetNode(order[j]) : edgeNode(this->next(e));
                if (inFill({(a.x + b.x) / 2, (a.y + b.y) / 2})) pieces.push_back({node, next, a, b, false, e});
                a = b;
                node = next;
            }
            k = end;
            if (work > limit) return false;
        }
        join(pieces, outside, out);
        return work <= limit;
    }

    // The pieces joined at their nodes into closed rings, each turned so that what it bounds
    // lies on its left: as the fill's pieces in it run, or, for a ring of the rings' edges
    // alone, as the rings (or what lies outside them) lie by one of its pieces.
    void join(const std::vector<Piece>& pieces, bool outside, std::vector<std::vector<Point2d>>& out) {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> ends;
        ends.reserve(2 * pieces.size());
        for (std::uint32_t i = 0; i < pieces.size(); ++i) {
            ends.push_back({pieces[i].from, i});
            ends.push_back({pieces[i].to, i});
        }
        std::sort(ends.begin(), ends.end());
        std::vector<char> used(pieces.size(), 0);
        auto unusedAt = [&](std::uint64_t node) -> std::int64_t {
            for (auto it = std::lower_bound(ends.begin(), ends.end(), std::make_pair(node, std::uint32_t(0)));
                 it != ends.end() && it->first == node; ++it)
                if (!used[it->second]) return it->second;
            return -1;
        };
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (used[i]) continue;
            std::vector<Point2d> loop;
            int runs = 0; // the fill's pieces run along (+) or against (-) the loop
            std::int64_t byEdge = -1;
            bool byEdgeForward = true;
            const std::uint64_t start = pieces[i].from;
            std::size_t cur = i;
            bool forward = true;
            for (;;) {
                used[cur] = 1;
                const Piece& pc = pieces[cur];
                loop.push_back(forward ? pc.a : pc.b);
                if (pc.own) {
                    runs += forward ? 1 : -1;
                } else if (byEdge < 0) {
                    byEdge = std::int64_t(cur);
                    byEdgeForward = forward;
                }
                const std::uint64_t node = forward ? pc.to : pc.from;
                if (node == start) break;
                const std::int64_t j = unusedAt(node);
                if (j < 0) break;
                forward = pieces[std::size_t(j)].from == node;
                cur = std::size_t(j);
            }
            work += loop.size();
            if (loop.size() < 3) continue;
            bool turn = runs < 0;
            if (runs == 0 && byEdge >= 0) {
                const Piece& pc = pieces[std::size_t(byEdge)];
                const Point2d mid = local({(pc.a.x + pc.b.x) / 2, (pc.a.y + pc.b.y) / 2});
                const Vector2d d = to(pc.edge) - from(pc.edge);
                // The parity west of the edge (north of one that runs level).
                const bool west = parity(mid, d.y != 0 ? std::int64_t(pc.edge) : -1);
                const bool leftIn = d.y > 0 || (d.y == 0 && d.x > 0) ? west : !west;
                turn = (byEdgeForward ? leftIn : !leftIn) == outside;
            }
            if (turn) std::reverse(loop.begin(), loop.end());
            out.push_back(std::move(loop));
        }
    }
};

bool ClipShape::cutOpen(const std::vector<std::vector<Point2d>>& paths, Vector2d shift, bool outside,
                        std::vector<std::vector<Point2d>>& out, std::uint64_t& work, std::uint64_t limit) const {
    if (points_ == 0) {
        if (outside) out.insert(out.end(), paths.begin(), paths.end());
        return true;
    }
    Cutter cutter(*this, shift, work, limit);
    for (const auto& path : paths)
        if (!cutter.open(path, outside, out)) return false;
    return work <= limit;
}

bool ClipShape::cutFill(const std::vector<std::vector<Point2d>>& rings, Vector2d shift, bool outside,
                        std::vector<std::vector<Point2d>>& out, std::uint64_t& work, std::uint64_t limit) const {
    if (points_ == 0) {
        if (outside) out.insert(out.end(), rings.begin(), rings.end());
        return true;
    }
    // The rings are taken a hair aside, far less than any device shows, so that no point of the
    // fill lies on an edge of theirs and no edge of the fill along one.
    const double scale = 1 + std::max({std::fabs(box_.x0), std::fabs(box_.y0), std::fabs(box_.x1), std::fabs(box_.y1),
                                       std::fabs(shift.x), std::fabs(shift.y)});
    const Vector2d nudge = Vector2d(1.0, 0.6180339887) * (scale * std::ldexp(1.0, -32));
    Cutter cutter(*this, shift + nudge, work, limit);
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
