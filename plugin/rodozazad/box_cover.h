// Whether one box covers enough of another: the test by which the split and
// the reading of title-block fields decide what lies inside a frame.
#pragma once

#include "cad/geometry.h"

// Box a is spanned by the corners a1 and a2, box b by b1 and b2 (each pair in
// any order; only x and y count). False when the boxes do not overlap in x or
// in y; otherwise true exactly when the overlap in x is at least the fraction
// of b's width and the overlap in y at least the fraction of b's height
// (equality passes, so a box b of no width passes the width test).
bool Plot_IsBoxCovered(const cad::Point3d& a1, const cad::Point3d& a2, const cad::Point3d& b1,
                       const cad::Point3d& b2, double fraction);
