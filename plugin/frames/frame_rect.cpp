/*
 * Tests whether a polyline draws an axis-aligned rectangle. The vertices of a light, 2D or 3D
 * polyline are read, near-duplicates are dropped, and each point may be placed through a stack of
 * block-reference matrices before it goes into the UCS of the coordinate context. Loose lines are
 * compared with rectangle edges by Frame_EdgeMatches, and Frame_BuildZigzagFence lays parallel
 * lines across a box.
 */
#include "frames/frame_rect.h"

#include "core/ucs_context.h"

#include "cad/curves.h"

#include <algorithm>
#include <cmath>

namespace {

// Distance under which consecutive vertices count as one point, and the least side a rectangle may
// have.
constexpr double kSamePoint = 1e-5;

} // namespace

bool Frame_PolylineVertices(const cad::Entity* entity, std::vector<cad::Point3d>& points, bool& closed) {
    points.clear();
    closed = false;
    if (auto* pl = cad::objectCast<cad::Polyline>(entity)) {
        for (unsigned i = 0; i < pl->numVerts(); ++i) {
            cad::Point3d p;
            // A vertex whose point cannot be read is skipped, so fewer points than numVerts can
            // come back.
            if (pl->getPointAt(i, p) == cad::Status::ok) points.push_back(p);
        }
        closed = pl->isClosed();
        return true;
    }
    if (auto* p2 = cad::objectCast<cad::Polyline2d>(entity)) {
        for (std::size_t i = 0; i < p2->vertices().size(); ++i) points.push_back(p2->vertexPosition(i));
        closed = p2->isClosed();
        return true;
    }
    if (auto* p3 = cad::objectCast<cad::Polyline3d>(entity)) {
        for (const auto& v : p3->vertices()) points.push_back(v.position);
        closed = p3->isClosed();
        return true;
    }
    return false;
}

void Frame_TransformByStack(cad::Point3d& point, const Frame_TransformStack& stack) {
    // The stack is outermost first, so walking it backwards applies the innermost matrix first and
    // carries the point out level by level.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) point.transformBy(*it);
}

bool Frame_RectFromPolyline(const cad::Entity* entity, bool transform, const Frame_TransformStack& stack,
                            cad::Point2d& minCorner, cad::Point2d& maxCorner) {
    std::vector<cad::Point3d> raw;
    bool closed = false;
    if (!entity || !Frame_PolylineVertices(entity, raw, closed)) return false;

    // Of two consecutive points closer than the tolerance, the first goes.
    std::vector<cad::Point2d> pts;
    pts.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // The last point is never dropped, so a closing point equal to the first survives as the
        // fifth point.
        if (i + 1 < raw.size() && std::hypot(raw[i + 1].x - raw[i].x, raw[i + 1].y - raw[i].y) < kSamePoint)
            continue;
        // Elevation is dropped before placing, so vertex heights do not affect the test.
        cad::Point3d p(raw[i].x, raw[i].y, 0.0);
        if (transform) Frame_TransformByStack(p, stack);
        cad::Point2d q(p.x, p.y);
        App_UcsContext.WcsToUcs2d(q);
        pts.push_back(q);
    }
    // Any other count fails, for example a repeated vertex farther apart than kSamePoint.
    if (pts.size() != 4 && pts.size() != 5) return false;

    // Points 0 and 2 are opposite corners. For the corners (0,0), (420,0), (420,297) and (0,297),
    // dx is 420, dy is 297 and t is 0.717.
    const double dx = std::fabs(pts[2].x - pts[0].x);
    const double dy = std::fabs(pts[2].y - pts[0].y);
    if (dx <= kSamePoint || dy <= kSamePoint) return false;
    const double t = (dx + dy) / 1000.0;

    // Only light polylines are checked for closure. 2D and 3D polylines pass with four or five
    // points either way.
    if (cad::objectCast<cad::Polyline>(entity)) {
        if (pts.size() == 4 && !closed) return false;
        if (pts.size() == 5 && pts[4].distanceTo(pts[0]) >= t) return false;
    }
    // Side 3 wraps back to point 0, and any fifth point takes no part.
    for (int i = 0; i < 4; ++i) {
        const cad::Point2d& a = pts[i];
        const cad::Point2d& b = pts[(i + 1) % 4];
        if (!(std::fabs(b.x - a.x) < t || std::fabs(b.y - a.y) < t)) return false;
    }
    minCorner = {std::min({pts[0].x, pts[1].x, pts[2].x, pts[3].x}), std::min({pts[0].y, pts[1].y, pts[2].y, pts[3].y})};
    maxCorner = {std::max({pts[0].x, pts[1].x, pts[2].x, pts[3].x}), std::max({pts[0].y, pts[1].y, pts[2].y, pts[3].y})};
    return true;
}

bool Frame_IsRectPolyline(const cad::Entity* entity) {
    cad::Point2d a, b;
    return Frame_RectFromPolyline(entity, false, {}, a, b);
}

bool Frame_EdgeMatches(const cad::Point3d& end1, const cad::Point3d& end2, double sx, double sy, double ex,
                       double ey, double tolerance) {
    auto near = [tolerance](const cad::Point3d& p, double x, double y) {
        return std::fabs(p.x - x) < tolerance && std::fabs(p.y - y) < tolerance;
    };
    return (near(end1, sx, sy) && near(end2, ex, ey)) || (near(end2, sx, sy) && near(end1, ex, ey));
}

std::vector<cad::Point3d> Frame_BuildZigzagFence(double x0, double y0, double x1, double y1, int n) {
    std::vector<cad::Point3d> points;
    if (n <= 0) return points;
    points.reserve(std::size_t(n + 1) * 2);
    // For the box (0,0)-(100,10) with n = 2, this gives (0,0), (100,0), (0,5), (100,5), (0,10) and
    // (100,10).
    if (std::fabs(x1 - x0) > std::fabs(y1 - y0)) {
        const double step = (y1 - y0) / n;
        double y = y0;
        for (int i = 0; i <= n; ++i, y += step) {
            points.emplace_back(x0, y, 0.0);
            points.emplace_back(x1, y, 0.0);
        }
    } else {
        const double step = (x1 - x0) / n;
        double x = x0;
        for (int i = 0; i <= n; ++i, x += step) {
            points.emplace_back(x, y0, 0.0);
            points.emplace_back(x, y1, 0.0);
        }
    }
    return points;
}
