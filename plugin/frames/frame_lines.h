// Frames drawn as loose lines: the straight horizontal and vertical segments
// of the lines and polylines left over by the frame search, and the
// rectangles whose four sides are four such segments meeting at the corners.
#pragma once

#include "frames/frame_detect.h"

#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/object_id.h"

#include <vector>

// The segments of one search: horizontal ones from the left end (start) to
// the right end (end), vertical ones from the lower end to the upper end, in
// the UCS of the search. A polyline gives its id once per segment.
struct Frame_Segments {
    std::vector<cad::ObjectId> HorzIds;
    std::vector<cad::Point2d> HorzStarts;
    std::vector<cad::Point2d> HorzEnds;
    std::vector<cad::ObjectId> VertIds;
    std::vector<cad::Point2d> VertStarts;
    std::vector<cad::Point2d> VertEnds;
};

// The vertex points (x, y, 0) of a light, 2D or 3D polyline in order, the
// first repeated at the end when it is closed; of two consecutive points
// closer than 1e-5 the first is removed. True when two points or more remain.
bool Frame_PolylinePoints(const cad::Entity* entity, std::vector<cad::Point3d>& points);

// Files the segment end1-end2 (world points) of the entity as horizontal or
// vertical (within 1/1000 of its dx + dy), or drops it: slanted, or lying
// strictly inside the inner box of one of the frames, the first of which
// then counts as having contents. `frameIndex` looks up the frames' inner
// boxes (see Frame_IndexInnerBoxes).
void Frame_ClassifySegment(cad::ObjectId id, cad::Point3d end1, cad::Point3d end2, Frame_List& frames,
                           const Frame_BoxIndex& frameIndex, Frame_Segments& segments);
// Gives every frame its inner box and indexes the boxes by position.
Frame_BoxIndex Frame_IndexInnerBoxes(Frame_List& frames);

// The segments of the candidates, in order: a line longer than 1e-5 gives one,
// a polyline one per pair of consecutive points; entities that cannot be
// opened and all others give none.
void Frame_CollectSegments(Frame_List& frames, const std::vector<cad::ObjectId>& candidates,
                           Frame_Segments& segments);

// Sorts positions first ... last of the points ascending by x (key 0) or y
// (key 1), permuting the parallel points and, when not empty, the parallel
// ids alike. Equal keys keep their order.
void Frame_SortPointPairs(std::vector<cad::Point2d>& points, int first, int last, int key,
                          std::vector<cad::Point2d>& parallel, std::vector<cad::ObjectId>& parallelIds);
// The first position of the sorted points whose x (y) is at least the value;
// the count of points when there is none.
int Frame_FirstIndexAtX(const std::vector<cad::Point2d>& points, double value);
int Frame_FirstIndexAtY(const std::vector<cad::Point2d>& points, double value);

// Drops the segments whose two ends lie strictly inside the inner box of one
// of the frames (computing the boxes the frames lack): the horizontal ones
// from position `from` on, since the rectangle search is still walking those
// before it, and all vertical ones. The segment lists are sorted (horizontal
// by the starts' y, vertical by the starts' x) and are walked by the search,
// so a dropped segment is not removed but flagged 0 in the alive list
// parallel to its list.
void Frame_DropLinesInside(int from, Frame_List& frames, const Frame_Segments& segments,
                           std::vector<char>& horzAlive, std::vector<char>& vertAlive);

// Finds the rectangles of four segments meeting at their ends (each end within
// 1/2000 of its side's length) and puts them, as frames of kind 1 with the
// bottom, top, left and right entity as source ids and their markers on the
// layer, at the front of the result list. Segments inside the frames found
// are dropped on the way, every 300 frames.
void Frame_LinesToRectangles(Frame_Segments& segments, cad::ObjectId spaceId, cad::ObjectId layerId,
                             Frame_List& result);
