#pragma once
// Planar areas bounded by closed polygons (the geometry behind regions):
// boolean operations and area, computed with Clipper on integer coordinates
// scaled from the doubles of both operands.

#include "cad/geometry.h"

#include <vector>

namespace cad {

class PolygonSet {
public:
    using Ring = std::vector<Point2d>;

    PolygonSet() = default;
    // One closed ring (the last point need not repeat the first). Rings of
    // fewer than three distinct points give an empty set.
    explicit PolygonSet(const Ring& ring);

    const std::vector<Ring>& rings() const { return rings_; }
    bool isEmpty() const { return rings_.empty(); }

    // Area of the set (holes counted negative, outer rings positive), as the
    // non-zero union of the rings gives it.
    double area() const;
    // Boolean operations; false when the operation could not be carried out
    // (the operands then stay as they were).
    bool subtract(const PolygonSet& other);
    bool unite(const PolygonSet& other);
    bool intersect(const PolygonSet& other);
    Extents3d extents() const;
    void transformBy(const Matrix3d& m);

private:
    bool apply(int clipType, const PolygonSet& other);
    std::vector<Ring> rings_;
};

} // namespace cad
