#include "frames/frame_order.h"

#include "frames/frame_records.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace {

// A box normalised in x and y, with the index of the box it came from.
struct Name_Box {
    double MinX, MinY, MaxX, MaxY;
    int Index;
};

// A box joins a band when more than this share of its own height (width) lies inside.
constexpr double kBandShare = 0.25;

std::vector<Name_Box> Name_Normalise(const std::vector<cad::Point3d>& mins,
                                     const std::vector<cad::Point3d>& maxs) {
    const std::size_t n = std::min(mins.size(), maxs.size());
    std::vector<Name_Box> boxes;
    boxes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const cad::Point3d& a = mins[i];
        const cad::Point3d& b = maxs[i];
        boxes.push_back({std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
                         static_cast<int>(i)});
    }
    return boxes;
}

// The edges of a box across a band: y for rows, x for columns. A band grown
// from the low side is the band grown from the high side of the mirrored
// boxes, so the low and high edges of a mirrored box are its negated high and
// low edges.
struct Name_Axis {
    bool Columns;
    bool Mirrored;
    double lo(const Name_Box& b) const {
        if (Mirrored) return -(Columns ? b.MaxX : b.MaxY);
        return Columns ? b.MinX : b.MinY;
    }
    double hi(const Name_Box& b) const {
        if (Mirrored) return -(Columns ? b.MinX : b.MinY);
        return Columns ? b.MaxX : b.MaxY;
    }
};

// The band seeded by the first box with the greatest high edge and grown
// towards the low side: the band takes in a box that reaches below it with
// more than a quarter of its extent inside, until a whole pass takes in
// nothing more. The band's boxes are those lying wholly inside it.
std::vector<Name_Box> Name_BandAlong(const std::vector<Name_Box>& boxes, Name_Axis axis) {
    if (boxes.empty()) return {};
    std::size_t seed = 0;
    for (std::size_t i = 1; i < boxes.size(); ++i)
        if (axis.hi(boxes[i]) > axis.hi(boxes[seed])) seed = i;
    const double top = axis.hi(boxes[seed]);
    double bottom = axis.lo(boxes[seed]);
    for (bool changed = true; changed;) {
        changed = false;
        for (const Name_Box& b : boxes) {
            const double lo = axis.lo(b), hi = axis.hi(b);
            if (lo < bottom && hi - bottom > (hi - lo) * kBandShare) {
                bottom = lo;
                changed = true;
            }
        }
    }
    std::vector<Name_Box> band;
    for (const Name_Box& b : boxes)
        if (bottom <= axis.lo(b) && axis.hi(b) <= top) band.push_back(b);
    return band;
}

std::vector<Name_Box> Name_Band(const std::vector<Name_Box>& boxes, int direction) {
    switch (direction) {
    case Name_DirTop:
        return Name_BandAlong(boxes, {false, false});
    case Name_DirBottom:
        return Name_BandAlong(boxes, {false, true});
    case Name_DirRight:
        return Name_BandAlong(boxes, {true, false});
    case Name_DirLeft:
        return Name_BandAlong(boxes, {true, true});
    default:
        return boxes;
    }
}

// The index in `boxes` of the first box with the extreme edge of the direction.
std::size_t Name_Extreme(const std::vector<Name_Box>& boxes, int direction) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        const Name_Box& b = boxes[i];
        const Name_Box& e = boxes[best];
        const bool better = (direction == Name_DirTop && b.MaxY > e.MaxY) ||
                            (direction == Name_DirBottom && b.MinY < e.MinY) ||
                            (direction == Name_DirRight && b.MaxX > e.MaxX) ||
                            (direction == Name_DirLeft && b.MinX < e.MinX);
        if (better) best = i;
    }
    return best;
}

// The band of a box set, keeping the corners as given.
Name_Boxes Name_BandOf(const Name_Boxes& boxes, int direction) {
    Name_Boxes result;
    for (const Name_Box& b : Name_Band(Name_Normalise(boxes.Mins, boxes.Maxs), direction)) {
        const auto i = static_cast<std::size_t>(b.Index);
        result.Mins.push_back(boxes.Mins[i]);
        result.Maxs.push_back(boxes.Maxs[i]);
        result.Positions.push_back(i < boxes.Positions.size() ? boxes.Positions[i] : b.Index);
    }
    return result;
}

// First and second direction of each position plot order.
constexpr int kOrderDirections[8][2] = {
    {Name_DirTop, Name_DirLeft},     {Name_DirTop, Name_DirRight},   {Name_DirBottom, Name_DirLeft},
    {Name_DirBottom, Name_DirRight}, {Name_DirLeft, Name_DirBottom}, {Name_DirRight, Name_DirBottom},
    {Name_DirLeft, Name_DirTop},     {Name_DirRight, Name_DirTop},
};

// The Index of the box to come next among two boxes or more, for a position
// plot order 1 ... 8; -1 when no box survives a filter.
int Name_PickAmong(const std::vector<Name_Box>& boxes, int order) {
    const int first = kOrderDirections[order - 1][0];
    const int second = kOrderDirections[order - 1][1];
    std::vector<Name_Box> remaining = Name_Band(boxes, first);
    for (int step = 2;; ++step) {
        if (remaining.size() == 1) return remaining.front().Index;
        if (remaining.empty()) return -1;
        if (step > 10) break;
        remaining = Name_Band(remaining, step % 2 == 1 ? first : second);
    }
    return remaining[Name_Extreme(remaining, second)].Index;
}

} // namespace

int Name_PickNextFrame(const std::vector<cad::Point3d>& mins, const std::vector<cad::Point3d>& maxs,
                       int order) {
    if (order < 1 || order > 8) return 0;
    const std::vector<Name_Box> boxes = Name_Normalise(mins, maxs);
    if (boxes.size() <= 1) return 0;
    return Name_PickAmong(boxes, order);
}

Name_Boxes Name_BandTop(const Name_Boxes& boxes) {
    return Name_BandOf(boxes, Name_DirTop);
}
Name_Boxes Name_BandBottom(const Name_Boxes& boxes) {
    return Name_BandOf(boxes, Name_DirBottom);
}
Name_Boxes Name_BandLeft(const Name_Boxes& boxes) {
    return Name_BandOf(boxes, Name_DirLeft);
}
Name_Boxes Name_BandRight(const Name_Boxes& boxes) {
    return Name_BandOf(boxes, Name_DirRight);
}

int Name_ExtremeBox(const std::vector<cad::Point3d>& mins, const std::vector<cad::Point3d>& maxs,
                    int direction) {
    const std::vector<Name_Box> boxes = Name_Normalise(mins, maxs);
    if (boxes.empty()) return -1;
    return static_cast<int>(Name_Extreme(boxes, direction));
}

std::vector<std::size_t> Name_PositionOrder(const std::vector<Name_PlacedBox>& boxes, int order) {
    // Group the boxes by space, the spaces in the order of their first box.
    std::vector<std::vector<std::size_t>> groups;
    std::unordered_map<cad::ObjectId, std::size_t> groupOfSpace;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        auto [it, added] = groupOfSpace.try_emplace(boxes[i].SpaceId, groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(i);
    }
    std::vector<std::size_t> result;
    result.reserve(boxes.size());
    for (const auto& group : groups) {
        std::vector<cad::Point3d> mins, maxs;
        for (std::size_t i : group) {
            mins.emplace_back(boxes[i].Min.x, boxes[i].Min.y, 0.0);
            maxs.emplace_back(boxes[i].Max.x, boxes[i].Max.y, 0.0);
        }
        // Name_PickNextFrame over the boxes left, each time: the boxes are
        // normalised once and keep the group's numbering, in group order.
        std::vector<Name_Box> left = Name_Normalise(mins, maxs);
        while (!left.empty()) {
            std::size_t p = 0;
            if (order >= 1 && order <= 8 && left.size() > 1) {
                const int index = Name_PickAmong(left, order);
                if (index >= 0)
                    p = std::size_t(std::lower_bound(left.begin(), left.end(), index,
                                                     [](const Name_Box& b, int i) { return b.Index < i; }) -
                                    left.begin());
            }
            result.push_back(group[std::size_t(left[p].Index)]);
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(p));
        }
    }
    return result;
}

void Plot_List1::SortFrames(int order) {
    Name_SortRecordsByPosition(KeptFrames, order, [](const Plot_Drawing1& r) { return r.SelectionIndex; });
}
