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

    std::int64_t column(double x) const { return std::clamp<std::int64_t>(std::int64_t(std::floor((x - x0) / cell)), 0, nx - 1); }
    std::int64_t row(double y) const { return std::clamp<std::int64_t>(std::int64_t(std::floor((y - y0) / cell)), 0, ny - 1); }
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
    for (std::uint32_t r = 0; r < rings_.size(); ++r)
        if (rings_[r].size() >= 2)
            for (std::uint32_t k = 0; k < rings_[r].size(); ++k) ix->edges.push_back({r, k});
    const std::size_t edges = std::max<std::size_t>(1, ix->edges.size());
    const double w = box_.x1 - box_.x0, h = box_.y1 - box_.y0;
    // About as many cells as edges; coarser while the edges would touch too many of them.
    double cell = std::max({std::sqrt(std::max(w * h, 0.0) / double(edges)), std::max(w, h) / 4096.0,
                            1e-9 * (1.0 + std::max({std::fabs(box_.x0), std::fabs(box_.y0), w, h}))});
    auto point = [&](const Index::Edge& e, bool second) {
        const auto& ring = rings_[e.ring];
        return ring[second ? (e.from + 1) % ring.size() : e.from];
    };
    // The rows each column of an edge touches, for every column it crosses.
    auto walk = [&](const Index& g, const Index::Edge& e, auto&& visit) {
        const Point2d a = point(e, false), b = point(e, true);
        const std::int64_t c0 = g.column(std::min(a.x, b.x)), c1 = g.column(std::max(a.x, b.x));
        for (std::int64_t c = c0; c <= c1; ++c) {
            double ya = a.y, yb = b.y;
            if (c0 != c1) {
                const double xl = std::max(g.x0 + double(c) * g.cell, std::min(a.x, b.x));
                const double xr = std::min(g.x0 + double(c + 1) * g.cell, std::max(a.x, b.x));
                const double slope = (b.y - a.y) / (b.x - a.x);
                ya = a.y + (xl - a.x) * slope, yb = a.y + (xr - a.x) * slope;
            }
            const double margin = 1e-9 * g.cell;
            const std::int64_t r0 = g.row(std::min(ya, yb) - margin), r1 = g.row(std::max(ya, yb) + margin);
            for (std::int64_t r = r0; r <= r1; ++r) visit(r * g.nx + c);
        }
    };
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
    const Index& g = index(work);
    const std::int64_t c = g.column(p.x), r = g.row(p.y);
    const double cx = g.x0 + double(c) * g.cell, cy = g.y0 + double(r) * g.cell;
    const std::size_t cell = std::size_t(r * g.nx + c);
    bool odd = g.corner[cell] != 0;
    for (std::uint64_t k = g.start[cell]; k < g.start[cell + 1]; ++k) {
        const Index::Edge& e = g.edges[g.ids[k]];
        const auto& ring = rings_[e.ring];
        const Point2d &a = ring[e.from], &b = ring[(e.from + 1) % ring.size()];
        // The ray to the left of the point from the cell's left side ...
        if ((a.y <= p.y) != (b.y <= p.y)) {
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
