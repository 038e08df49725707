// The next-box rule of the position plot orders.
//
// Plot orders: 1 rows from the top, left to right; 2 rows from the top, right
// to left; 3 rows from the bottom, left to right; 4 rows from the bottom,
// right to left; 5 columns from the left, bottom to top; 6 columns from the
// right, bottom to top; 7 columns from the left, top to bottom; 8 columns from
// the right, top to bottom; 9 selection or finding order (kept by the caller).
//
// Rows and columns are bands grown by overlap rather than by exact
// coordinates: a box joins a band when more than a quarter of its own height
// (or width) lies inside it, so frames of different sizes placed side by side,
// or slightly offset, still form one row.
#pragma once

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <algorithm>
#include <cstddef>
#include <vector>

// Directions of the band filters.
enum Name_Direction {
    Name_DirTop = 1,    // top row
    Name_DirBottom = 2, // bottom row
    Name_DirRight = 3,  // right column
    Name_DirLeft = 4,   // left column
};

// A set of boxes with their positions in the caller's lists. Only x and y of
// the corners are used; a corner pair may come in either order.
struct Name_Boxes {
    std::vector<cad::Point3d> Mins;
    std::vector<cad::Point3d> Maxs;
    std::vector<int> Positions;
};

// The position, in the given lists, of the box to come next in plot order t;
// 0 when t is not 1 to 8, when the lists are empty or hold one box; -1 when no
// box survives a filter. The caller removes the chosen box from both lists and
// asks again.
int Name_PickNextFrame(const std::vector<cad::Point3d>& mins, const std::vector<cad::Point3d>& maxs,
                       int order);

// The boxes of the top row, the bottom row, the left column and the right
// column, in their order and with their positions.
Name_Boxes Name_BandTop(const Name_Boxes& boxes);
Name_Boxes Name_BandBottom(const Name_Boxes& boxes);
Name_Boxes Name_BandLeft(const Name_Boxes& boxes);
Name_Boxes Name_BandRight(const Name_Boxes& boxes);

// The index in the given lists of the first box with the greatest top (1),
// the smallest bottom (2), the greatest right edge (3) or the smallest left
// edge (4); -1 for no boxes.
int Name_ExtremeBox(const std::vector<cad::Point3d>& mins, const std::vector<cad::Point3d>& maxs,
                    int direction);

// A frame's space and window corners, as the position sorts read them.
struct Name_PlacedBox {
    cad::ObjectId SpaceId;
    cad::Point2d Min;
    cad::Point2d Max;
};

// The order in which the boxes come in plot order 1-8, space by space: the
// spaces in the order of their first box (a null space counts as a space of
// its own), within a space one box after another as Name_PickNextFrame
// chooses it among the boxes left; where the rule names none (and for any
// other order) the first box left comes next. Each index of `boxes` comes once.
std::vector<std::size_t> Name_PositionOrder(const std::vector<Name_PlacedBox>& boxes, int order);

// The order (indices into the lists) in which Name_PickNextFrame, asked
// again and again with the boxes left, takes the boxes in plot order 1-8:
// each box once; where the rule names none, the boxes left follow in their
// order. For any other order the lists' order. In n log n for boxes of
// ordinary size.
std::vector<std::size_t> Name_PickOrder(const std::vector<cad::Point3d>& mins, const std::vector<cad::Point3d>& maxs,
                                        int order);

// Sorts a list of frame records (plain or owning pointers to records with
// SpaceId, MinPoint, MaxPoint and SetMarkerState) by position: plot order 9
// by the finding number key(record) ascending, equal numbers keeping their
// order; any other order by Name_PositionOrder. Then every record's marker
// shows its new 1-based position.
template <class List, class Key> void Name_SortRecordsByPosition(List& list, int order, Key key) {
    if (order == 9) {
        std::stable_sort(list.begin(), list.end(),
                         [&key](const auto& a, const auto& b) { return key(*a) < key(*b); });
    } else {
        std::vector<Name_PlacedBox> boxes;
        boxes.reserve(list.size());
        for (const auto& record : list)
            boxes.push_back({record->SpaceId, record->MinPoint, record->MaxPoint});
        List found = std::move(list);
        list.clear();
        for (std::size_t i : Name_PositionOrder(boxes, order)) list.push_back(std::move(found[i]));
    }
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->SetMarkerState(static_cast<int>(i + 1), -1);
}
