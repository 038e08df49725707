// The frame of the current put-frame run: what the user picked and the
// drawing area worked out from it, carried from the pick to the placements.
#pragma once

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <array>
#include <string>
#include <vector>

// One global record. All points are in world coordinates; the placements
// convert them to the user coordinate system of their command.
struct PutFrame_State {
    // The entities selected as the frame.
    static std::vector<cad::ObjectId> FrameIds;
    // Block names whose attributes are synchronised after placing: one entry
    // per selected block reference that owns attributes (duplicates kept).
    static std::vector<std::wstring> AttsyncBlocks;
    // Traced outline of the drawing area, relative to Centre.
    static std::vector<cad::Point2d> AreaOutline;
    // The frame's horizontal and vertical segments as (start, end) pairs,
    // relative to Centre: the horizontal ones first.
    static std::vector<cad::Point2d> OutlineSegments;
    // L0 lower left, L1 lower right, L2 upper right, L3 upper left corner of
    // the drawing area, relative to Centre.
    static std::array<cad::Point2d, 4> CornerOffsets;
    // Centre + L0 ... L3.
    static std::array<cad::Point2d, 4> Corners;
    static cad::Point2d Centre;

    // Empties the lists (App_AppendedIds too), sets every point to (0, 0)
    // and switches the collection of appended entities off.
    static void Reset();
};
