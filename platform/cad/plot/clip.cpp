// The pieces of polylines and of rings within a clip box: the sheet's layout cuts its items
// with them, and the text formats what they draw.
#include "writers_internal.h"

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
