// Pruning of the frames found by the geometric search: frames that are too
// small or lie inside or on other frames, and the lookup of frames by
// position that the pruning and the loose-line search share.
#pragma once

#include "frames/frame_records.h"

#include "cad/geometry.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

// A list of frames that owns its records; deleting a record erases its marker.
using Frame_List = std::vector<std::unique_ptr<Plot_Drawing1>>;

// Computes the frame's inner box (its window inset by 1/50 of the width and
// of the height on each side) unless it has one.
void Frame_EnsureInnerBox(Plot_Drawing1& frame);
// Whether the point lies strictly inside the frame's inner box, which the
// caller has made sure of.
inline bool Frame_InsideInnerBox(const Plot_Drawing1& frame, double x, double y) {
    const double* b = frame.InnerBox;
    return b[0] < x && x < b[1] && b[2] < y && y < b[3];
}

// Boxes looked up by a point: each box is kept in the level of a loose grid
// whose cells are at least as large as the box, so a box sits in at most four
// cells and a point query visits one cell per level.
class Frame_BoxIndex {
public:
    // Adds box number `index` (min x, min y, max x, max y).
    void add(int index, double x0, double y0, double x1, double y1);
    // The numbers of the boxes that may contain the point, ascending; the
    // caller tests each.
    std::vector<int> near(double x, double y) const;

private:
    static std::uint64_t key(int level, std::int64_t cx, std::int64_t cy);
    static int levelOf(double size);
    std::unordered_map<std::uint64_t, std::vector<int>> cells_;
    std::vector<int> levels_; // levels in use, ascending
};

// Drops frames whose smaller side is below 0.001, sets each remaining frame's
// tolerance to 1 % of its smaller side, and drops every frame that lies
// inside or on another frame not dropped before it (within the smaller of the
// two tolerances). The first such container, in list order, counts as having
// contents when the frame lies inside it by at least the tolerance. Of two
// frames that coincide the earlier one goes. Dropped records are deleted.
void Frame_DropOverlaps(Frame_List& frames);
