// Region mapping: a frame definition keeps its plot range, its six field
// regions and its four stamp regions relative to the centre of the frame it
// was defined from, in that reference's units and orientation.
// Plot_Drawing2::MapRegion carries one such region onto any other reference of
// the same block, following its position, rotation, scale and, for a dynamic
// block, its stretched size.
//
// A reference turned against the definition by an angle that is not a
// multiple of 90 degrees is measured on a copy turned back by that angle, so
// that its size is not taken from the larger box of the turned frame; right
// angles measure the reference as it lies.
#pragma once

#include "cad/geometry.h"
#include "cad/object_id.h"

// Region numbers of Plot_Drawing2::MapRegion.
enum Frame_Region {
    Frame_RegionPlot = 0,    // the plot range
    Frame_RegionFieldA = 1,  // 1-6: the fields A-F
    Frame_RegionStamp1 = 11, // 11-14: the stamps 1-4
};

// The dynamic-block adaptation of a region box (in block orientation) to the
// reference's present size: frameRange is the definition's frame range turned
// the same way, blockScale the definition's block scale, dMin and dMax the
// offsets of the plot range against the frame range (zero when no plot range
// was entered), definitionRotation the definition's block rotation. The plot
// range (region 0) takes the stretched frame's size with the defined margins,
// centred between the offsets; any other region keeps its size and moves with
// the frame's bottom-right corner. Nothing changes when the reference cannot
// be read.
void Frame_StretchRegion(cad::Extents3d& box, double blockScale, const cad::Extents3d& frameRange,
                         cad::ObjectId blockRefId, const cad::Vector3d& dMin, const cad::Vector3d& dMax,
                         int region, double definitionRotation);
