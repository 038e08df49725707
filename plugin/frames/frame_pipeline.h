// The detection pipeline of the geometric frame search over one space (or
// one picked selection): candidates sorted by area, rectangular polylines,
// block references (all, or those drawing an outline of their size), frames
// of loose lines, and the pruning of overlapping and blank frames.
#pragma once

#include "frames/frame_detect.h"
#include "frames/frame_rect.h"

#include "cad/block_reference.h"
#include "cad/geometry.h"
#include "cad/object_id.h"

#include <unordered_set>
#include <vector>

// One candidate entity.
struct Temp_Id {
    int Kind = 0; // 0 line, 1 polyline, 2 block reference
    cad::ObjectId EntityId;
    cad::Extents3d Extents; // as plotted, in the coordinates of the search
    cad::Point3d MinPoint;  // (min x, min y, 0)
    cad::Point3d MaxPoint;  // (max x, max y, 0)
    double Area = 0.0;      // in square metres for a drawing in millimetres; 0 for lines
};

// Outline verdicts of block definitions referenced at a rotation that is not
// a multiple of 90 degrees relative to the UCS; the frame list's caches hold
// those of references at right angles. Lives as long as the search.
struct Frame_SlantedOutlineCache {
    std::unordered_set<cad::ObjectId> FrameBlockIds;
    std::unordered_set<cad::ObjectId> NonFrameBlockIds;
};

// Sorts the candidates by area, largest first; equal areas keep their order,
// and an area that is no number comes last.
void Frame_SortByArea(std::vector<Temp_Id>& candidates);

// Builds the candidate and appends it; a line slanted by more than about 0.1
// degree is skipped. The entity is opened to be measured; an entity that
// cannot be opened gives empty extents.
void Frame_MakeCandidate(int kind, cad::ObjectId id, std::vector<Temp_Id>& list);
// The same for an entity the caller holds open (null: empty extents).
void Frame_MakeCandidate(int kind, cad::ObjectId id, const cad::Entity* entity, std::vector<Temp_Id>& list);
// Block references go to the candidates; visible polylines not on a
// remembered frozen or off layer too; the ids of such lines, unless slanted,
// go to the line list when loose-line frames are on (a line candidate is
// used for its entity only).
void Frame_ClassifyCandidates(const std::vector<cad::ObjectId>& ids, std::vector<Temp_Id>& candidates,
                              std::vector<cad::ObjectId>& lines);

// A candidate polyline that draws a rectangle becomes a frame of kind 0 with
// its window from the candidate's extents; the frame goes to the front of the
// batch. False (and no frame) when it is no rectangle or its window is empty.
bool Frame_AcceptPolyline(const Temp_Id& candidate, Frame_List& batch, cad::ObjectId spaceId,
                          cad::ObjectId layerId);
// A candidate block reference becomes a frame of kind 2 with its window from
// the candidate's extents and block scale |X scale|, appended to the batch.
void Frame_AcceptBlock(const Temp_Id& candidate, Frame_List& batch, cad::ObjectId spaceId,
                       cad::ObjectId layerId);
// A candidate block reference whose block draws an outline of the reference's
// size (Frame_BlockHasOutline) becomes a frame of kind 2, appended to the
// result. Verdicts on block definitions are cached: those of references at a
// right angle to the UCS in the two given sets (the frame list's caches),
// those of slanted references in the slanted cache; dynamic blocks never.
void Frame_AcceptOutlinedBlock(const Temp_Id& candidate, Frame_List& result, cad::ObjectId spaceId,
                               cad::ObjectId layerId, std::unordered_set<cad::ObjectId>& frameBlockIds,
                               std::unordered_set<cad::ObjectId>& nonFrameBlockIds,
                               Frame_SlantedOutlineCache& slanted);

// True when the definition of the reference draws a rectangle whose corners
// lie within 1/1500 of (width + height) of the box P-Q: one rectangular
// polyline, four lines of one definition, or such a rectangle in a nested
// block. The stack is put back as it was.
bool Frame_BlockHasOutline(const cad::BlockReference* reference, cad::Point3d p, cad::Point3d q,
                           Frame_TransformStack& stack);

// Drops, from position `start` on, the candidates lying strictly inside the
// inner box of one of the frames; the first such frame in list order counts
// as having contents. (The pipeline does the same as it judges, see
// Frame_DetectPipeline.)
void Frame_DropContainedCandidates(Frame_List& frames, std::vector<Temp_Id>& candidates, std::size_t start);

// Drops the frames of kind 0 and 1 without contents inside which nothing is
// drawn: no viewport whose centre lies inside, nothing crossed by zigzag
// fences of 4, 16 and 91 lines over the window inset by 2.5 %. The frames'
// own markers and the marker layer are not counted as something drawn.
void Frame_DropBlank(Frame_List& frames);

// One run over the ids of a space (a null space for a picked selection):
// appends the frames found, with their unnumbered markers, to the list's
// frames. Its time grows in proportion to the entities: each is opened once
// to be classified and each candidate once more to be measured, and the
// candidates that lie inside frames found before are passed over unsorted.
void Frame_DetectPipeline(Plot_List1& list, std::vector<cad::ObjectId> ids, cad::ObjectId spaceId,
                          Frame_SlantedOutlineCache& slantedCache);
