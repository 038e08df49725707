// Capture of a signature outline from curves the user has drawn around it:
// the selected curves become straight segments, collinear pieces are merged,
// the segments are chained into closed loops, the loops become regions, and
// the regions are grouped into outer outlines with their holes, written into
// a KX_Sign centred on the origin.
//
// A capture costs in proportion to what was drawn: each curve is cut into at
// most Sign_MaxCurvePieces pieces, also when the selection has no width or
// no height (its sampling step is then 0 and a fixed piece count is used).
#pragma once

#include "cad/curves.h"
#include "cad/geometry.h"
#include "cad/other_entities.h"

#include <memory>
#include <vector>

class KX_Sign;
class MyShape;

// The most pieces one curve is cut into.
inline constexpr int Sign_MaxCurvePieces = 4000;
// The pieces of a curve when the sampling step is 0.
inline constexpr int Sign_FallbackPieces = 5;

// One straight piece, z = 0.
struct Sign_Segment {
    cad::Point3d Start;
    cad::Point3d End;
};

using Sign_Loop = std::vector<cad::Point3d>;
using Sign_RegionList = std::vector<std::unique_ptr<cad::Region>>;

// The working data of one capture.
struct Sign_Capture {
    cad::Tolerance Tol{1e-5, 1e-4};
    // Sampling length of curves: the smaller side of the selected curves'
    // joint extents / 50.
    double Step = 0.0;
    std::vector<Sign_Segment> Pool;
    // First segments of chains that did not close.
    std::vector<Sign_Segment> Discard;
    // Closed chains; the last point of each is its first.
    std::vector<Sign_Loop> Loops;
    // One region per loop, same index.
    Sign_RegionList Regions;
};

// The line from start to end (z 0), when longer than the point tolerance.
void Sign_AddLineSegment(Sign_Capture& cap, const cad::Line& line);
// The polyline's pieces: lines as they are, arcs sampled.
void Sign_AddPolylineSegments(Sign_Capture& cap, const cad::Polyline& polyline);
// A spline cut into the larger of its control-point count and length / step
// pieces of equal parameter steps.
void Sign_SampleSpline(Sign_Capture& cap, const cad::Spline& spline);
// Any other curve cut into length / step pieces of equal parameter steps (at
// least 2, at least 12 for a closed curve); an open curve whose ends
// coincide is passed over.
void Sign_SampleCurve(Sign_Capture& cap, const cad::Curve& curve);
// Merges overlapping or touching collinear segments of the pool (progress
// window above 1000 segments); prints the counts when any were merged.
void Sign_MergeCollinear(Sign_Capture& cap);
// Chains the pool into closed loops; two points join when closer than join.
void Sign_ChainLoops(Sign_Capture& cap, double join);
// One region per loop; a loop that gives none is removed.
void Sign_LoopsToRegions(Sign_Capture& cap);
// Groups the regions into outer shapes (type 1) each followed by its holes
// (type 0), appended to the entry's shapes relative to the centre. False
// (with the open-outline message) when there is no region.
bool Sign_RegionsToShapes(Sign_Capture& cap, KX_Sign& entry, const cad::Point3d& centre);
// A shape of the type from a loop's points (x, y).
void Sign_AddShapeFromLoop(std::vector<std::unique_ptr<MyShape>>& shapes, const Sign_Loop& loop, int type);
// Fresh copies of every region.
Sign_RegionList Sign_CopyRegions(const Sign_RegionList& regions);

// Asks the user for the curves and writes the outline into the entry: its
// shapes, width and height. True when at least one region was found;
// false for an empty selection (no message) or for outlines that do not
// close (the message on the command line).
bool Sign_CaptureShape(KX_Sign& entry);
