/*
 * Turns a selection of curves into the outline shapes of a signature entry. Sign_CaptureShape
 * reads each curve into flat segments in a shared Sign_Capture: lines as they are, polylines
 * exploded, and splines and other curves sampled at a fiftieth of the smaller side of the
 * selection's extents. Collinear overlapping segments are merged, and segments are chained into
 * closed loops twice, first with a join distance of 1e-5 and then with a fifth of the shortest
 * segment left over. Loops are enlarged when small and turned into regions. Regions are subtracted
 * from one another to find outlines (type 1) and the holes inside them (type 0), which are then
 * moved so the box centre becomes the origin.
 */
#include "sign/sign_capture.h"

#include "sign/sign_library.h"

#include "core/cad_helper.h"
#include "core/ui_progress.h"

#include "cad/command_line.h"
#include "cad/db_object.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Above this many segments the merge shows its progress.
constexpr std::size_t kMergeProgressFrom = 1000;
// The progress bar shows a percentage.
constexpr int kProgressPercent = 1;

cad::Point3d flat(cad::Point3d p) {
    // Flattening every point to z 0 lets segments from curves at different elevations join in the
    // X-Y plane.
    p.z = 0.0;
    return p;
}

void addSegment(Sign_Capture& cap, const cad::Point3d& a, const cad::Point3d& b) {
    const cad::Point3d s = flat(a), e = flat(b);
    // Dropping segments no longer than the point tolerance keeps zero-length pieces out of the
    // merge and the chaining.
    if (s.distanceTo(e) > cap.Tol.equalPoint) cap.Pool.push_back({s, e});
}

// Whole pieces of length over step, bounded; a step of 0 (a selection
// without width or height) or a length that is no number gives the fallback.
int piecesOf(double length, double step) {
    // Written as !(step > 0) so a NaN step also falls back. Length 10 with step 0.4 gives 25
    // pieces, and any result at or above Sign_MaxCurvePieces, an infinite one included, is capped.
    if (!(step > 0.0)) return Sign_FallbackPieces;
    const double pieces = length / step;
    if (!(pieces >= 0.0)) return Sign_FallbackPieces;
    return pieces < Sign_MaxCurvePieces ? static_cast<int>(pieces) : Sign_MaxCurvePieces;
}

// The segments between the points at n equal parameter steps from p0 to p1.
void addParameterPieces(Sign_Capture& cap, const cad::Curve& curve, double p0, double p1, int n) {
    cad::Point3d prev;
    curve.getPointAtParam(p0, prev);
    for (int i = 0; i < n; ++i) {
        cad::Point3d next;
        // Each point is computed from p0 rather than by adding up steps, so rounding does not
        // drift along the curve.
        curve.getPointAtParam(p0 + (p1 - p0) / n * (i + 1), next);
        addSegment(cap, prev, next);
        prev = next;
    }
}

bool parameterRange(const cad::Curve& curve, double& p0, double& p1, double& length) {
    // Fails only when a parameter cannot be read or is not finite. A length that cannot be read
    // stays 0, which piecesOf turns into 0 pieces.
    if (curve.getStartParam(p0) != cad::Status::ok || curve.getEndParam(p1) != cad::Status::ok) return false;
    length = 0.0;
    curve.getDistAtParam(p1, length);
    return std::isfinite(p0) && std::isfinite(p1);
}

cad::Vector3d unitOr(const cad::Vector3d& v, const cad::Vector3d& fallback) {
    // A vector shorter than 1e-6 has no usable direction, so it takes the fallback.
    return v.length() < 1e-6 ? fallback : v.normal();
}

// Closes the progress window when the capture ends, whichever way.
struct ProgressCloser {
    ~ProgressCloser() { Ui_ProgressClose(); }
};

} // namespace

void Sign_AddLineSegment(Sign_Capture& cap, const cad::Line& line) {
    addSegment(cap, line.startPoint(), line.endPoint());
}

void Sign_AddPolylineSegments(Sign_Capture& cap, const cad::Polyline& polyline) {
    cad::EntityList pieces;
    polyline.explode(pieces);
    for (const auto& piece : pieces) {
        if (const auto* line = cad::objectCast<cad::Line>(piece.get()))
            Sign_AddLineSegment(cap, *line);
        else if (const auto* curve = cad::objectCast<cad::Curve>(piece.get()))
            Sign_SampleCurve(cap, *curve);
    }
}

void Sign_SampleSpline(Sign_Capture& cap, const cad::Spline& spline) {
    double p0 = 0.0, p1 = 0.0, length = 0.0;
    if (!parameterRange(spline, p0, p1, length)) return;
    // Uses at least one piece per control point and at most Sign_MaxCurvePieces; 8 control points
    // and a length giving 20 steps uses 20.
    const int n =
        std::min(std::max(spline.numControlPoints(), piecesOf(length, cap.Step)), Sign_MaxCurvePieces);
    if (n > 0) addParameterPieces(cap, spline, p0, p1, n);
}

void Sign_SampleCurve(Sign_Capture& cap, const cad::Curve& curve) {
    cad::Point3d start, end;
    curve.getStartPoint(start);
    curve.getEndPoint(end);
    // An open curve whose ends coincide adds nothing.
    if (start == end && !curve.isClosed()) return;
    double p0 = 0.0, p1 = 0.0, length = 0.0;
    if (!parameterRange(curve, p0, p1, length)) return;
    // An open curve gets at least 2 pieces and a closed one at least 12, so a small circle still
    // becomes a 12-sided loop; without a step the fallback count is the base.
    int n = cap.Step > 0.0 ? std::max(piecesOf(length, cap.Step), 2) : Sign_FallbackPieces;
    if (curve.isClosed()) n = std::max(n, 12);
    addParameterPieces(cap, curve, p0, p1, n);
}

void Sign_MergeCollinear(Sign_Capture& cap) {
    std::vector<Sign_Segment>& pool = cap.Pool;
    const std::size_t before = pool.size();
    // Progress is shown only above 1000 segments.
    if (before > kMergeProgressFrom)
        Ui_ProgressOpen(L"签名边界直线整理......", int(before), kProgressPercent);
    const cad::Vector3d none;
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (before > kMergeProgressFrom) Ui_ProgressStep();
        for (std::size_t j = i + 1; j < pool.size();) {
            Sign_Segment& a = pool[i];
            const Sign_Segment& b = pool[j];
            const cad::Vector3d u = unitOr(a.End - a.Start, none);
            // The ends of b are seen from a.Start. An end lying on a.Start takes a's own
            // direction, so an end shared with a's start counts as parallel.
            const cad::Vector3d p = unitOr(b.Start - a.Start, u);
            const cad::Vector3d q = unitOr(b.End - a.Start, u);
            // Both ends of b must lie on a's line within the tolerance; otherwise b stays and the
            // scan moves on.
            if (!p.isParallelTo(u, cap.Tol) || !q.isParallelTo(u, cap.Tol)) {
                ++j;
                continue;
            }
            const cad::Point3d pairs[6][2] = {{a.Start, b.Start}, {a.Start, b.End}, {a.End, b.Start},
                                              {a.End, b.End},     {a.Start, a.End}, {b.Start, b.End}};
            // Picks the farthest pair among the four ends, which spans both segments if they
            // merge.
            std::size_t far = 0;
            for (std::size_t k = 1; k < 6; ++k)
                if (pairs[k][0].distanceTo(pairs[k][1]) > pairs[far][0].distanceTo(pairs[far][1])) far = k;
            const double reach = b.Start.distanceTo(b.End) + a.Start.distanceTo(a.End) + 1e-5;
            // Merges only when that span is no longer than the two lengths together plus 1e-5.
            // With a at 0..3 and b at 2..5 the span is 5 and the reach 6, so they merge to 0..5.
            // With b at 4..5 the span of 5 is over the reach of 4, so b is kept.
            if (pairs[far][0].distanceTo(pairs[far][1]) > reach) {
                ++j;
                continue;
            }
            a = {pairs[far][0], pairs[far][1]};
            pool.erase(pool.begin() + std::ptrdiff_t(j));
            // After a grows, segments skipped earlier may now touch it, so the scan restarts just
            // after i.
            j = i + 1;
        }
    }
    if (pool.size() != before)
        cad::printMessage(L"\n签名图形中原来的" + std::to_wstring(before) + L"条直线被合并为" +
                          std::to_wstring(pool.size()) + L"条直线\n");
}

void Sign_ChainLoops(Sign_Capture& cap, double join) {
    std::vector<Sign_Segment>& pool = cap.Pool;
    auto joins = [join](const cad::Point3d& a, const cad::Point3d& b) { return a.distanceTo(b) < join; };
    // Each pass takes the first segment, then repeatedly looks for a segment with one end within
    // join of the open end r, appends its other end and restarts the scan, until r comes within
    // join of the start q.
    while (!pool.empty()) {
        const Sign_Segment first = pool.front();
        pool.erase(pool.begin());
        // The first segment waits in Discard until its chain closes. A chain that never closes
        // leaves it there and returns its other segments to the pool, so each pass removes at
        // least one segment and the loop ends.
        cap.Discard.push_back(first);
        Sign_Loop chain{first.Start, first.End};
        const cad::Point3d q = first.Start;
        cad::Point3d r = first.End;
        std::vector<Sign_Segment> used;
        bool closed = false;
        for (std::size_t i = 0; i < pool.size();) {
            const Sign_Segment s = pool[i];
            bool took = false;
            if (joins(r, s.Start)) {
                r = s.End;
                took = true;
            } else if (joins(r, s.End)) {
                r = s.Start;
                took = true;
            }
            if (took) {
                chain.push_back(r);
                used.push_back(s);
                pool.erase(pool.begin() + std::ptrdiff_t(i));
            }
            if (joins(r, q)) {
                closed = true;
                break;
            }
            i = took ? 0 : i + 1;
        }
        if (closed) {
            // The last point is set to q exactly, so the loop closes on its start rather than on a
            // point merely near it.
            chain.back() = q;
            cap.Loops.push_back(std::move(chain));
            cap.Discard.pop_back();
        } else {
            pool.insert(pool.end(), used.begin(), used.end());
        }
    }
}

void Sign_LoopsToRegions(Sign_Capture& cap) {
    for (std::size_t i = 0; i < cap.Loops.size();) {
        cad::Polyline outline;
        for (const cad::Point3d& p : cap.Loops[i]) outline.addVertexAt(outline.numVerts(), {p.x, p.y});
        outline.setClosed(true);
        cad::EntityList made;
        cad::Region::createFromCurves({&outline}, made);
        cad::Region* region = made.empty() ? nullptr : cad::objectCast<cad::Region>(made.front().get());
        // A loop that makes no region is erased, which keeps Loops and Regions in step index for
        // index.
        if (!region) {
            cap.Loops.erase(cap.Loops.begin() + std::ptrdiff_t(i));
            continue;
        }
        // Releases the region from the local list, since Regions now owns it.
        made.front().release();
        cap.Regions.emplace_back(region);
        ++i;
    }
}

void Sign_AddShapeFromLoop(std::vector<std::unique_ptr<MyShape>>& shapes, const Sign_Loop& loop, int type) {
    auto shape = std::make_unique<MyShape>();
    shape->Type = type;
    for (const cad::Point3d& p : loop) {
        shape->X.push_back(p.x);
        shape->Y.push_back(p.y);
    }
    shapes.push_back(std::move(shape));
}

Sign_RegionList Sign_CopyRegions(const Sign_RegionList& regions) {
    Sign_RegionList copies;
    for (const auto& region : regions) copies.emplace_back(static_cast<cad::Region*>(region->clone()));
    return copies;
}

bool Sign_RegionsToShapes(Sign_Capture& cap, KX_Sign& entry, const cad::Point3d& centre) {
    const std::size_t count = std::min(cap.Regions.size(), cap.Loops.size());
    if (count == 0) {
        cad::printMessage(L"\n签名边线不封闭或签名边线不在X-Y平面内!\n");
        return false;
    }
    Ui_ProgressOpen(L"签名边界计算......", int(count), kProgressPercent);
    std::vector<bool> used(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        Ui_ProgressStep();
        if (used[i]) continue;
        // The regions are copied afresh for each outline candidate, because the subtractions
        // change g and must leave cap.Regions as they were.
        Sign_RegionList copies = Sign_CopyRegions(cap.Regions);
        cad::Region& g = *copies[i];
        double area = 0.0;
        g.getArea(area);
        std::vector<std::unique_ptr<MyShape>> shapes;
        Sign_AddShapeFromLoop(shapes, cap.Loops[i], 1);
        std::vector<std::size_t> members{i};
        for (std::size_t j = 0; j < count; ++j) {
            if (j == i || used[j]) continue;
            const cad::PolygonSet spare = g.polygons();
            if (g.booleanOper(cad::Region::BoolOperation::subtract, copies[j].get()) != cad::Status::ok) {
                // A failed subtraction puts back the polygons g had before it.
                g.setPolygons(spare);
                continue;
            }
            double left = 0.0;
            g.getArea(left);
            // Only a subtraction that lowers the area marks j as a hole of i. If the area reaches
            // 0, i lies inside j, so its shapes are dropped and it stays free to become a hole of
            // another outline.
            if (!(left < area - 1e-9)) continue;
            area = left;
            if (area <= 0.0) break;
            Sign_AddShapeFromLoop(shapes, cap.Loops[j], 0);
            members.push_back(j);
        }
        if (area > 0.0) {
            std::move(shapes.begin(), shapes.end(), std::back_inserter(entry.Shapes));
            for (std::size_t m : members) used[m] = true;
        }
    }
    cap.Regions.clear();
    // Shapes are shifted so the centre of the loops' box becomes the origin.
    for (auto& shape : entry.Shapes) {
        for (double& x : shape->X) x -= centre.x;
        for (double& y : shape->Y) y -= centre.y;
    }
    return true;
}

bool Sign_CaptureShape(KX_Sign& entry) {
    ProgressCloser closer;
    std::vector<cad::ObjectId> ids;
    if (!Cad_Helper::SelectWithPrompt(L"\n选择形成签名的边界线：", ids, false, false)) return false;

    Sign_Capture cap;
    cad::Extents3d box;
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Curve> curve(id, cad::OpenMode::forRead);
        cad::Extents3d ext;
        if (!curve || curve->getGeomExtents(ext) != cad::Status::ok) continue;
        box.addExt(ext);
    }
    // The sampling step is a fiftieth of the smaller side; an empty or degenerate box gives 0, so
    // curves take the fallback piece counts.
    const double step = std::min(box.width(), box.height()) / 50.0;
    cap.Step = std::isfinite(step) && step > 0.0 ? step : 0.0;

    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Curve> curve(id, cad::OpenMode::forRead);
        if (!curve) continue;
        if (const auto* line = cad::objectCast<cad::Line>(curve.get()))
            Sign_AddLineSegment(cap, *line);
        else if (const auto* polyline = cad::objectCast<cad::Polyline>(curve.get()))
            Sign_AddPolylineSegments(cap, *polyline);
        else if (const auto* spline = cad::objectCast<cad::Spline>(curve.get()))
            Sign_SampleSpline(cap, *spline);
        else
            Sign_SampleCurve(cap, *curve);
    }

    Sign_MergeCollinear(cap);
    Sign_ChainLoops(cap, 1e-5);
    // Every segment of an unclosed chain ends up in Discard, so the second chaining works on all
    // segments the first left unused.
    cap.Pool.insert(cap.Pool.end(), cap.Discard.begin(), cap.Discard.end());
    cap.Discard.clear();
    // With no segment left, the shortest stays 1e8. A shortest of 2 gives a join distance of 0.4.
    double shortest = 1e8;
    for (const Sign_Segment& s : cap.Pool) shortest = std::min(shortest, s.Start.distanceTo(s.End));
    Sign_ChainLoops(cap, shortest / 5.0);
    cap.Pool.clear();

    std::vector<cad::Point3d> points;
    for (const Sign_Loop& loop : cap.Loops) points.insert(points.end(), loop.begin(), loop.end());
    double w = 0.0, h = 0.0;
    cad::Point3d c;
    Cad_Helper::GetPoints3dBox(points, w, h, c);
    // Loops whose width plus height is under 200 are scaled about the centre c up to 200; w 30 and
    // h 20 give d 4, making 120 by 80.
    if (w + h > 0.0 && w + h < 200.0) {
        const double d = 200.0 / (w + h);
        for (Sign_Loop& loop : cap.Loops)
            for (cad::Point3d& p : loop) p = {c.x + (p.x - c.x) * d, c.y + (p.y - c.y) * d, 0.0};
        w *= d;
        h *= d;
    }
    entry.Width = w;
    entry.Height = h;

    // Old shapes are cleared before the regions add the new ones.
    entry.ClearShapes();
    Sign_LoopsToRegions(cap);
    return Sign_RegionsToShapes(cap, entry, c);
}
