// Geometric tests of the frame search: whether a polyline draws a rectangle,
// whether a block draws a rectangular outline of its reference's size, and
// the zigzag fence laid over a box.
#pragma once

#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/block_reference.h"

#include <vector>

// Matrices of the nested block references being walked, outermost first.
using Frame_TransformStack = std::vector<cad::Matrix3d>;

// The vertex points of a light, 2D or 3D polyline in order, in world
// coordinates (bulges ignored), and whether it is closed; false for any other
// entity.
bool Frame_PolylineVertices(const cad::Entity* entity, std::vector<cad::Point3d>& points, bool& closed);

// Applies the stack's matrices to the point, from the last to the first.
void Frame_TransformByStack(cad::Point3d& point, const Frame_TransformStack& stack);

// The rectangle test. The vertex points of a light, 2D or 3D polyline (bulges
// count as their chords; near-coincident neighbours merged), placed by the
// stack when transform is set and converted into the UCS of the coordinate
// context, must be four (or five, the last back at the first) corners of an
// axis-aligned rectangle within a tolerance of 1/1000 of its width plus
// height. A light polyline of four points must be closed. On success the
// corners of the rectangle are returned.
bool Frame_RectFromPolyline(const cad::Entity* entity, bool transform, const Frame_TransformStack& stack,
                            cad::Point2d& minCorner, cad::Point2d& maxCorner);
// The rectangle test without transform and without corners.
bool Frame_IsRectPolyline(const cad::Entity* entity);

// True when the line (end1, end2) runs along the edge (sx, sy)-(ex, ey) in
// either direction, each end within the tolerance on both axes.
bool Frame_EdgeMatches(const cad::Point3d& end1, const cad::Point3d& end2, double sx, double sy, double ex,
                       double ey, double tolerance);

// The fence of n + 1 parallel lines over the box (x0, y0)-(x1, y1): lines of
// constant y when the box is wider than tall, of constant x otherwise, joined
// end to start as one fence (so the diagonals between them are part of it).
std::vector<cad::Point3d> Frame_BuildZigzagFence(double x0, double y0, double x1, double y1, int n);
