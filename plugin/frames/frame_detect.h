// Pruning of the frames found by the geometric search: frames that are too
// small or lie inside or on other frames, and the lookup of frames by
// position that the pruning and the loose-line search share.
#pragma once

#include "frames/frame_records.h"

#include "cad/geometry.h"

#include <cmath>
#include <cstdint>
#include <memory>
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
// cells and a point query visits one cell per level. A box too large for any
// level, or with a coordinate that is no number, is met by every query.
class Frame_BoxIndex {
public:
    struct Box {
        double X0, Y0, X1, Y1;
        // The point lies strictly inside.
        bool holds(double x, double y) const { return X0 < x && x < X1 && Y0 < y && y < Y1; }
    };

    // Adds box number `index` (min x, min y, max x, max y).
    void add(int index, double x0, double y0, double x1, double y1);
    // The box added under the number.
    const Box& box(int index) const { return boxes_[std::size_t(index)]; }
    // The smallest number among the boxes that may contain the point for
    // which the test holds, or -1. The test has no side effects: it may also
    // be asked about boxes that come after the one returned.
    template <class Test> int firstNear(double x, double y, Test&& test) const {
        int best = -1;
        auto look = [&](int i) {
            if ((best < 0 || i < best) && test(i)) best = i;
        };
        for (int i : everywhere_) look(i);
        for (const Level& level : levels_) {
            const Cell* cell = find(key(level.Number, cellOf(x, level.PerWidth), cellOf(y, level.PerWidth)));
            if (!cell) continue;
            look(cell->First);
            if (cell->More >= 0)
                for (int i : more_[std::size_t(cell->More)]) look(i);
        }
        return best;
    }

private:
    struct Level {
        int Number;
        double PerWidth; // 1 / the width of its cells, a power of two
    };
    // A cell of the table, found by its key (open addressing): its first box
    // and the list of its other boxes; free while First is -1.
    struct Cell {
        std::uint64_t Key = 0;
        int First = -1;
        int More = -1;
    };
    // The cell of a coordinate. Coordinates far out (and those that are no
    // number) share the outermost cells, which only puts extra boxes before
    // a test.
    static std::int64_t cellOf(double v, double perWidth) {
        constexpr double kLimit = 1e15;
        const double c = std::floor(v * perWidth);
        if (!(c > -kLimit)) return std::int64_t(-kLimit);
        if (c > kLimit) return std::int64_t(kLimit);
        return std::int64_t(c);
    }
    // 12 bits of level, 26 bits of each cell coordinate (wrapped): collisions
    // only put extra boxes in a cell, which the caller's test rejects.
    static std::uint64_t key(int level, std::int64_t cx, std::int64_t cy) {
        return (std::uint64_t(level & 0xfff) << 52) | ((std::uint64_t(cx) & 0x3ffffffULL) << 26) |
               (std::uint64_t(cy) & 0x3ffffffULL);
    }
    const Cell* find(std::uint64_t key) const;
    void addToCell(std::uint64_t key, int index);

    std::vector<Cell> cells_; // a power of two of them, at most half in use
    std::size_t used_ = 0;
    std::vector<std::vector<int>> more_;
    std::vector<int> everywhere_;
    std::vector<Box> boxes_;    // by number
    std::vector<Level> levels_; // in use, ascending
};

// Gives the frame its inner box and adds the box, when it is not empty, to
// the index under the number.
void Frame_AddInnerBox(Frame_BoxIndex& index, int number, Plot_Drawing1& frame);

// Drops frames whose smaller side is below 0.001, sets each remaining frame's
// tolerance to 1 % of its smaller side, and drops every frame that lies
// inside or on another frame not dropped before it (within the smaller of the
// two tolerances). The first such container, in list order, counts as having
// contents when the frame lies inside it by at least the tolerance. Of two
// frames that coincide the earlier one goes. Dropped records are deleted.
void Frame_DropOverlaps(Frame_List& frames);
