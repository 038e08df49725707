// The drawing area of a frame: the region inside the frame's border lines
// around its centre, without the title block where the title block cuts into
// it. It is worked out from the frame's horizontal and vertical lines alone,
// whatever entities draw them (lines, polylines, lines inside blocks at any
// depth): the segments are gathered, nearly axis-parallel ones are snapped
// onto shared coordinates, joined and cut into a clean grid, the cell that
// holds the centre is walked clockwise and its four corners are taken.
#pragma once

#include "cad/block_reference.h"
#include "cad/curves.h"
#include "cad/database.h"
#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/object_id.h"

#include <unordered_set>
#include <vector>

// The layers whose contents a block walk leaves out: entities on a frozen
// layer, and entities other than block references on an off layer.
struct Frame_HiddenLayers {
    std::unordered_set<cad::ObjectId> Frozen;
    std::unordered_set<cad::ObjectId> Off;

    // The lists App_CadHelper took at the start of the command.
    static Frame_HiddenLayers OfCommand();
    // The frozen and off layers of the drawing's own layer table (erased
    // records left out); empty when the table cannot be opened.
    static Frame_HiddenLayers OfDatabase(cad::Database* db);
};

// Appends the line's start and end (x, y) when they lie more than 1e-5 apart.
void Frame_SegmentsOfLine(const cad::Line* line, std::vector<cad::Point2d>& starts,
                          std::vector<cad::Point2d>& ends);
// Appends every pair of consecutive points of a light, 2D or 3D polyline
// (Frame_PolylinePoints); nothing when fewer than two points remain.
void Frame_SegmentsOfPolyline(const cad::Entity* polyline, std::vector<cad::Point2d>& starts,
                              std::vector<cad::Point2d>& ends);
// Walks the entities of the reference's definition: invisible entities and
// those of hidden layers are skipped, lines and polylines give segments and
// nested references are walked into; the points are lifted to z = 0 and
// placed by each reference's block transform. A definition that is already
// on the walk's path (a damaged drawing whose block holds itself) is not
// entered again. Without a layer filter the command's lists are used.
void Frame_SegmentsOfBlock(const cad::BlockReference* reference, std::vector<cad::Point2d>& starts,
                           std::vector<cad::Point2d>& ends, const Frame_HiddenLayers& hidden);
void Frame_SegmentsOfBlock(const cad::BlockReference* reference, std::vector<cad::Point2d>& starts,
                           std::vector<cad::Point2d>& ends);
// The segments of one entity: a line, a polyline or a block reference (as
// above); other entities give nothing.
void Frame_SegmentsOfEntity(const cad::Entity* entity, std::vector<cad::Point2d>& starts,
                            std::vector<cad::Point2d>& ends, const Frame_HiddenLayers& hidden);
// True when the reference owns at least one attribute.
bool Frame_HasAttributes(const cad::BlockReference* reference);

// Fills PutFrame_State from its FrameIds: AttsyncBlocks, the outline of the
// drawing area, the frame's segments, the centre and the corners, all in
// world coordinates. Entities that cannot be opened, oblique lines and
// degenerate ones contribute nothing; a walk that does not close takes the
// corners of the box of the segments.
void Frame_ComputeDrawingArea();
