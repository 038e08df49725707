#pragma once
// Outlines for measuring block contents under any transform: a few points of each entity
// whose convex hull holds everything the entity draws, and the convex ring of many such
// points. A block's contents are outlined once; the box of a reference turned, scaled or
// mirrored in any way is then the box of its outline's corners so placed, whatever the
// contents cost to measure.

#include "cad/entity.h"
#include "cad/geometry.h"

#include <cstddef>
#include <vector>

namespace cad {

// Points, in the entity's own coordinates, whose convex hull holds all the entity draws: the
// ends of a line, the corners of a text's ink, the vertices and circumscribed arcs of a
// polyline, a circumscribed polygon of a circle, arc or ellipse; the corners of its box where
// nothing finer is known. False (nothing added) when the entity has no extent.
bool outlinePoints(const Entity& e, std::vector<Point3d>& out);

// True for the entities that draw lines without end (construction lines and rays): no finite
// box holds what they draw.
bool drawsWithoutEnd(const Entity& e);

// The most corners a ring keeps.
constexpr std::size_t kMaxRingCorners = 64;

// The convex hull of the points in x and y, counter-clockwise. A hull of more than
// kMaxRingCorners corners becomes the polygon of its support lines in kMaxRingCorners
// directions, the axes among them: it holds the hull, gives its exact box under any turn by
// quarter turns, scale or mirror, and a box at most about 0.12 % larger of its size under
// other turns. Points that are not finite are left out.
std::vector<Point2d> convexRing(std::vector<Point2d> points);

} // namespace cad
