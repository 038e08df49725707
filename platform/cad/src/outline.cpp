#include "outline.h"

#include "cad/curves.h"
#include "cad/other_entities.h"
#include "cad/text.h"
#include "internal.h"

#include <algorithm>
#include <cmath>

namespace cad {

namespace {

// An elliptical arc's circumscribed points: center + u cos t + v sin t for t over the sweep,
// its ends and, for each of n equal pieces, the corner where the tangents at the piece's ends
// meet. Each piece lies in the triangle of its ends and that corner. A piece is at most a
// thirty-second of a turn, so that the corners lie within 0.5 % of the curve; a whole turn
// starts on u, so that a circle's box in the axes of u and v is exact.
void arcOutline(const Point3d& c, const Vector3d& u, const Vector3d& v, double start, double sweep,
                std::vector<Point3d>& out) {
    if (!std::isfinite(start) || !std::isfinite(sweep)) return;
    sweep = std::clamp(sweep, -2 * kPi, 2 * kPi);
    const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 16) - 1e-9)));
    const double step = sweep / n, reach = 1.0 / std::cos(step / 2);
    auto at = [&](double t, double k) { return c + u * (k * std::cos(t)) + v * (k * std::sin(t)); };
    out.push_back(at(start, 1.0));
    out.push_back(at(start + sweep, 1.0));
    for (int i = 0; i < n; ++i) out.push_back(at(start + (i + 0.5) * step, reach));
}

void boxCorners(const Extents3d& x, std::vector<Point3d>& out) {
    const Point3d &a = x.minPoint(), &b = x.maxPoint();
    for (double z : {a.z, b.z}) {
        out.push_back({a.x, a.y, z});
        out.push_back({b.x, a.y, z});
        out.push_back({b.x, b.y, z});
        out.push_back({a.x, b.y, z});
        if (a.z == b.z) break;
    }
}

bool polylineOutline(const Polyline& p, std::vector<Point3d>& out) {
    if (p.numVerts() == 0) return false;
    const auto& verts = p.vertices();
    for (const auto& v : verts)
        if (v.startWidth != 0 || v.endWidth != 0) return false;
    if (p.thickness() != 0) return false;
    const Matrix3d o = Matrix3d::planeToWorld(p.normal());
    auto world = [&](const Point2d& q) { return Point3d(q.x, q.y, p.elevation()).transformedBy(o); };
    const std::size_t n = verts.size();
    const std::size_t segments = p.closed() ? n : n - 1;
    for (std::size_t i = 0; i < n; ++i) out.push_back(world(verts[i].point));
    for (std::size_t i = 0; i < segments; ++i) {
        if (verts[i].bulge == 0) continue;
        const BulgeArc arc = bulgeToArc(verts[i].point, verts[(i + 1) % n].point, verts[i].bulge);
        if (!(arc.radius > 0) || !std::isfinite(arc.radius)) continue;
        const Point3d centre = world(arc.center);
        arcOutline(centre, o.xAxis() * arc.radius, o.yAxis() * arc.radius, arc.startAngle, arc.sweep, out);
    }
    return true;
}

// Leaves out the points that lie strictly inside the polygon of the extreme points in eight
// directions (along the axes and the diagonals): they cannot be corners of the hull. A block's
// contents give millions of points, few of them near the hull, so the hull then sorts few.
void dropInnerPoints(std::vector<Point2d>& pts) {
    if (pts.size() < 64) return;
    // The extremes of x, x + y, y, y - x, -x, -x - y, -y and x - y: counter-clockwise.
    static constexpr int kDir[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    Point2d extreme[8];
    double best[8];
    for (double& b : best) b = -HUGE_VAL;
    for (const Point2d& q : pts)
        for (int k = 0; k < 8; ++k)
            if (const double v = kDir[k][0] * q.x + kDir[k][1] * q.y; v > best[k]) {
                best[k] = v;
                extreme[k] = q;
            }
    std::vector<Point2d> poly;
    for (const Point2d& q : extreme)
        if (poly.empty() || q.x != poly.back().x || q.y != poly.back().y) poly.push_back(q);
    while (poly.size() > 1 && poly.front().x == poly.back().x && poly.front().y == poly.back().y) poly.pop_back();
    if (poly.size() < 3) return;
    auto inside = [&](const Point2d& q) {
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Point2d& a = poly[i];
            const Point2d& b = poly[(i + 1) % poly.size()];
            if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) <= 0) return false;
        }
        return true;
    };
    pts.erase(std::remove_if(pts.begin(), pts.end(), inside), pts.end());
}

} // namespace

bool drawsWithoutEnd(const Entity& e) {
    std::wstring kind;
    if (auto* p = dynamic_cast<const ProxyEntity*>(&e)) kind = p->originalDxfName;
    else if (dynamic_cast<const ForeignEntity*>(&e)) kind = e.isA()->dxfName();
    else return false;
    return equalNoCase(kind, L"XLINE") || equalNoCase(kind, L"RAY");
}

bool outlinePoints(const Entity& e, std::vector<Point3d>& out) {
    const std::size_t before = out.size();
    if (auto* line = dynamic_cast<const Line*>(&e); line && line->thickness() == 0) {
        out.push_back(line->startPoint());
        out.push_back(line->endPoint());
    } else if (auto* att = dynamic_cast<const Attribute*>(&e); att && att->getMTextAttribute()) {
        for (const Point3d& q : att->getMTextAttribute()->boundingPoints()) out.push_back(q);
    } else if (auto* text = dynamic_cast<const Text*>(&e)) {
        for (const Point3d& q : text->boundingPoints()) out.push_back(q);
    } else if (auto* mtext = dynamic_cast<const MText*>(&e)) {
        for (const Point3d& q : mtext->boundingPoints()) out.push_back(q);
    } else if (auto* circle = dynamic_cast<const Circle*>(&e); circle && circle->thickness() == 0) {
        const Matrix3d o = Matrix3d::planeToWorld(circle->normal());
        const double r = circle->radius();
        arcOutline(circle->center(), o.xAxis() * r, o.yAxis() * r, 0.0, 2 * kPi, out);
    } else if (auto* arc = dynamic_cast<const Arc*>(&e); arc && arc->thickness() == 0) {
        const Matrix3d o = Matrix3d::planeToWorld(arc->normal());
        const double r = arc->radius();
        arcOutline(arc->center(), o.xAxis() * r, o.yAxis() * r, arc->startAngle(), arc->sweep(), out);
    } else if (auto* ellipse = dynamic_cast<const Ellipse*>(&e)) {
        double start = 0, end = 0;
        ellipse->getStartParam(start);
        ellipse->getEndParam(end);
        arcOutline(ellipse->center(), ellipse->majorAxis(), ellipse->minorAxis(), start, end - start, out);
    } else if (auto* pline = dynamic_cast<const Polyline*>(&e); !pline || !polylineOutline(*pline, out)) {
        Extents3d x;
        if (e.getGeomExtents(x) != Status::ok || x.isEmpty()) return false;
        boxCorners(x, out);
    }
    // What is not finite holds nothing: such an entity draws nothing that a device shows.
    out.erase(std::remove_if(out.begin() + std::ptrdiff_t(before), out.end(),
                             [](const Point3d& q) {
                                 return !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z);
                             }),
              out.end());
    return out.size() > before;
}

std::vector<Point2d> convexRing(std::vector<Point2d> pts) {
    pts.erase(std::remove_if(pts.begin(), pts.end(),
                             [](const Point2d& q) { return !std::isfinite(q.x) || !std::isfinite(q.y); }),
              pts.end());
    dropInnerPoints(pts);
    std::sort(pts.begin(), pts.end(), [](const Point2d& a, const Point2d& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    pts.erase(std::unique(pts.begin(), pts.end(), [](const Point2d& a, const Point2d& b) {
                  return a.x == b.x && a.y == b.y;
              }),
              pts.end());
    if (pts.size() < 3) return pts;
    // Andrew's monotone chain.
    auto cross = [](const Point2d& o, const Point2d& a, const Point2d& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Point2d> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    hull.resize(k - 1);
    if (hull.size() <= kMaxRingCorners) return hull;
    // The support lines x cos a + y sin a = h(a) in kMaxRingCorners directions; consecutive
    // lines meet at the corners of a polygon that holds the hull.
    constexpr std::size_t n = kMaxRingCorners;
    std::vector<double> h(n, -HUGE_VAL), cs(n), sn(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * kPi * double(i) / double(n);
        // The axes exactly: a box under quarter turns comes out exact.
        cs[i] = i % (n / 4) == 0 ? double(i == 0) - double(i == n / 2) : std::cos(a);
        sn[i] = i % (n / 4) == 0 ? double(i == n / 4) - double(i == 3 * n / 4) : std::sin(a);
        for (const Point2d& q : hull) h[i] = std::max(h[i], q.x * cs[i] + q.y * sn[i]);
    }
    std::vector<Point2d> ring;
    ring.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        const double det = cs[i] * sn[j] - sn[i] * cs[j];
        ring.push_back({(h[i] * sn[j] - h[j] * sn[i]) / det, (cs[i] * h[j] - cs[j] * h[i]) / det});
    }
    return ring;
}

} // namespace cad
