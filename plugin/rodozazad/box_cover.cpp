// The box-cover test.
#include "rodozazad/box_cover.h"

#include <algorithm>

// Only x and y are read; each box is normalised into min and max per axis, so the corners of a
// pair may come in any order.
bool Plot_IsBoxCovered(const cad::Point3d& a1, const cad::Point3d& a2, const cad::Point3d& b1,
                       const cad::Point3d& b2, double fraction) {
    const double aMinX = std::min(a1.x, a2.x), aMaxX = std::max(a1.x, a2.x);
    const double aMinY = std::min(a1.y, a2.y), aMaxY = std::max(a1.y, a2.y);
    const double bMinX = std::min(b1.x, b2.x), bMaxX = std::max(b1.x, b2.x);
    const double bMinY = std::min(b1.y, b2.y), bMaxY = std::max(b1.y, b2.y);
    const double overlapX = std::min(aMaxX, bMaxX) - std::max(aMinX, bMinX);
    const double overlapY = std::min(aMaxY, bMaxY) - std::max(aMinY, bMinY);
    // A negative overlap means the boxes are apart on that axis; boxes that only touch give 0 and
    // go on to the fraction tests. Example: fraction 0.5, b 10 wide and an overlap of 4 fails,
    // because 5 > 4.
    if (overlapX < 0 || overlapY < 0) return false;
    if (fraction * (bMaxX - bMinX) > overlapX) return false;
    if (fraction * (bMaxY - bMinY) > overlapY) return false;
    return true;
}
