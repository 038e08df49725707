/*
 * Holds a set of 2D rings and runs area, union, difference and intersection through the Clipper
 * library, which works on integers. Each operation scales both operands by one factor, rounds to
 * Clipper points, runs under the non-zero fill rule and divides the result back. Result paths of
 * fewer than three points are dropped. The constructor removes repeated consecutive points and a
 * closing point equal to the first, and keeps the ring only if three points remain.
 */
#include "cad/polygon_set.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

namespace cad {

namespace {

// Coordinates are scaled so that the largest magnitude of both operands maps
// to about 2^50, well inside Clipper's 62-bit range.
double scaleFor(const std::vector<PolygonSet::Ring>& a, const std::vector<PolygonSet::Ring>& b) {
    // m starts at 1, so operands with no points or only coordinates below 1 in magnitude get a
    // factor of at most 2^50 and never divide by zero. Example: a largest magnitude of 1024 gives
    // 2^50 / 1024 = 2^40.
    double m = 1.0;
    for (const auto* set : {&a, &b})
        for (const auto& r : *set)
            for (const auto& p : r) m = std::max({m, std::fabs(p.x), std::fabs(p.y)});
    return std::ldexp(1.0, 50) / m;
}

ClipperLib::Paths toPaths(const std::vector<PolygonSet::Ring>& rings, double s) {
    ClipperLib::Paths paths;
    for (const auto& r : rings) {
        ClipperLib::Path path;
        for (const auto& p : r)
            path.push_back({ClipperLib::cInt(std::llround(p.x * s)), ClipperLib::cInt(std::llround(p.y * s))});
        paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<PolygonSet::Ring> fromPaths(const ClipperLib::Paths& paths, double s) {
    std::vector<PolygonSet::Ring> rings;
    for (const auto& path : paths) {
        // A path of fewer than two or three points encloses no area.
        if (path.size() < 3) continue;
        PolygonSet::Ring r;
        for (const auto& p : path) r.push_back({double(p.X) / s, double(p.Y) / s});
        rings.push_back(std::move(r));
    }
    return rings;
}

} // namespace

PolygonSet::PolygonSet(const Ring& ring) {
    Ring r;
    for (const auto& p : ring)
        if (r.empty() || !r.back().isEqualTo(p)) r.push_back(p);
    while (r.size() > 1 && r.front().isEqualTo(r.back())) r.pop_back();
    if (r.size() >= 3) rings_.push_back(std::move(r));
}

double PolygonSet::area() const {
    if (rings_.empty()) return 0.0;
    double s = scaleFor(rings_, {});
    ClipperLib::Paths in = toPaths(rings_, s), out;
    // The union under the non-zero rule turns the rings into outer
    // (positive) and hole (negative) polygons whatever their direction.
    ClipperLib::Clipper c;
    c.AddPaths(in, ClipperLib::ptSubject, true);
    // A failed union reports an area of 0.
    if (!c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) return 0.0;
    double a = 0;
    for (const auto& p : out) a += ClipperLib::Area(p);
    // Areas of scaled points are s squared times too large; with s = 2^40, a unit square measures
    // 2^80 before this division.
    return a / (s * s);
}

bool PolygonSet::apply(int clipType, const PolygonSet& other) {
    double s = scaleFor(rings_, other.rings_);
    ClipperLib::Paths subj = toPaths(rings_, s), clip = toPaths(other.rings_, s), out;
    ClipperLib::Clipper c;
    // An empty operand is not added, so subtracting from or intersecting with an empty set gives
    // an empty set.
    if (!subj.empty()) c.AddPaths(subj, ClipperLib::ptSubject, true);
    if (!clip.empty()) c.AddPaths(clip, ClipperLib::ptClip, true);
    if (!c.Execute(ClipperLib::ClipType(clipType), out, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
        return false;
    // On failure the method returns before this line, so rings_ is left as it was.
    rings_ = fromPaths(out, s);
    return true;
}

bool PolygonSet::subtract(const PolygonSet& o) { return apply(ClipperLib::ctDifference, o); }
bool PolygonSet::unite(const PolygonSet& o) { return apply(ClipperLib::ctUnion, o); }
bool PolygonSet::intersect(const PolygonSet& o) { return apply(ClipperLib::ctIntersection, o); }

Extents3d PolygonSet::extents() const {
    Extents3d e;
    for (const auto& r : rings_)
        for (const auto& p : r) e.addPoint({p.x, p.y, 0});
    return e;
}

void PolygonSet::transformBy(const Matrix3d& m) {
    for (auto& r : rings_)
        for (auto& p : r) {
            Point3d q = Point3d(p.x, p.y, 0).transformedBy(m);
            p = {q.x, q.y};
        }
}

} // namespace cad
