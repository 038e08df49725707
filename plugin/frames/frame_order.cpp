#include "frames/frame_order.h"

#include "frames/frame_records.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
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

// The filter steps of the next-box rule from step `step` on, over what the
// steps before it left: the Index of the box to come next, -1 when no box
// survives a filter.
int Name_FilterFrom(std::vector<Name_Box> remaining, int order, int step) {
    const int first = kOrderDirections[order - 1][0];
    const int second = kOrderDirections[order - 1][1];
    for (;; ++step) {
        if (remaining.size() == 1) return remaining.front().Index;
        if (remaining.empty()) return -1;
        if (step > 10) break;
        remaining = Name_Band(remaining, step % 2 == 1 ? first : second);
    }
    return remaining[Name_Extreme(remaining, second)].Index;
}

// The Index of the box to come next among two boxes or more, for a position
// plot order 1 ... 8; -1 when no box survives a filter.
int Name_PickAmong(const std::vector<Name_Box>& boxes, int order) {
    return Name_FilterFrom(Name_Band(boxes, kOrderDirections[order - 1][0]), order, 2);
}

Name_Axis Name_AxisOf(int direction) {
    switch (direction) {
    case Name_DirTop:
        return {false, false};
    case Name_DirBottom:
        return {false, true};
    case Name_DirRight:
        return {true, false};
    default:
        return {true, true};
    }
}

// The smallest band edge at which a box no longer reaches into the band by
// more than its share: the box takes the band further for every edge below
// it (and above the box's low edge). Found on the doubles themselves with
// the very test the band rule makes, so that a band grown through this edge
// is exactly the band that rule grows.
double Name_JoinLimit(double lo, double hi) {
    const double share = (hi - lo) * kBandShare;
    auto reaches = [&](double bottom) { return hi - bottom > share; };
    if (!(hi > lo)) return hi; // no extent: it reaches into every band edge below its top
    // Doubles in their order as unsigned keys.
    auto key = [](double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t(1) << 63);
    };
    auto value = [](std::uint64_t k) {
        std::uint64_t bits = (k >> 63) != 0 ? k & ~(std::uint64_t(1) << 63) : ~k;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };
    // reaches(lo) holds and reaches(hi) does not; the limit lies above lo,
    // next to where the arithmetic puts it, and is searched between doubles
    // that bracket it there (else between lo and hi).
    std::uint64_t below = key(lo), limit = key(hi);
    const std::uint64_t guess = key(hi - share);
    for (std::uint64_t reach = 4; reach <= 64; reach *= 4) {
        const std::uint64_t a = guess > below + reach ? guess - reach : below;
        const std::uint64_t b = guess + reach < limit ? guess + reach : limit;
        if (a >= b || !(a == below || reaches(value(a))) || !(b == limit || !reaches(value(b)))) continue;
        below = a;
        limit = b;
        break;
    }
    while (limit - below > 1) {
        const std::uint64_t middle = below + (limit - below) / 2;
        (reaches(value(middle)) ? below : limit) = middle;
    }
    return value(limit);
}

// The boxes left of one group, seen across the bands of one direction, with
// what the band rule asks of them in logarithmic time: the seed of the band
// (the first box with the greatest high edge), the band's low edge grown from
// an edge, and the boxes from a low edge on. Boxes are taken out one by one.
class Name_BandIndex {
public:
    Name_BandIndex(const std::vector<Name_Box>& boxes, const std::vector<int>& members, Name_Axis axis)
        : m_Boxes(&boxes), m_Axis(axis) {
        std::vector<std::pair<double, int>> limits;
        limits.reserve(members.size());
        for (int i : members) {
            const Name_Box& b = boxes[std::size_t(i)];
            m_ByHigh.emplace(-axis.hi(b), i);
            m_ByLow.emplace(axis.lo(b), i);
            limits.emplace_back(Name_JoinLimit(axis.lo(b), axis.hi(b)), i);
        }
        std::sort(limits.begin(), limits.end());
        m_Limits.reserve(limits.size());
        m_Slot.reserve(limits.size());
        for (std::size_t k = 0; k < limits.size(); ++k) {
            m_Limits.push_back(limits[k].first);
            m_Slot.emplace(limits[k].second, k);
        }
        m_Size = 1;
        while (m_Size < limits.size()) m_Size *= 2;
        m_Lowest.assign(2 * m_Size, kNone);
        for (std::size_t k = 0; k < limits.size(); ++k)
            m_Lowest[m_Size + k] = axis.lo(boxes[std::size_t(limits[k].second)]);
        for (std::size_t k = m_Size - 1; k >= 1; --k) m_Lowest[k] = std::min(m_Lowest[2 * k], m_Lowest[2 * k + 1]);
    }

    bool empty() const { return m_ByHigh.empty(); }
    std::size_t size() const { return m_ByHigh.size(); }
    double lo(int i) const { return m_Axis.lo((*m_Boxes)[std::size_t(i)]); }
    int seed() const { return m_ByHigh.begin()->second; }

    // The low edge of the band grown from `bottom`: while a box reaches below
    // the band with more than its share inside, the band takes in the lowest
    // such box. The edge it ends on is the one the rule's passes end on,
    // whatever the order in which boxes join.
    double grow(double bottom) const {
        for (;;) {
            const auto from = std::size_t(std::upper_bound(m_Limits.begin(), m_Limits.end(), bottom) - m_Limits.begin());
            const double lowest = lowestFrom(from);
            if (!(lowest < bottom)) return bottom;
            bottom = lowest;
        }
    }

    // The boxes whose low edge is at `bottom` or above, by their Index.
    std::vector<int> from(double bottom) const {
        std::vector<int> found;
        for (auto it = m_ByLow.lower_bound({bottom, std::numeric_limits<int>::min()}); it != m_ByLow.end(); ++it)
            found.push_back(it->second);
        std::sort(found.begin(), found.end());
        return found;
    }

    // The boxes whose low edge lies in [low, high), by their low edge.
    std::vector<int> between(double low, double high) const {
        std::vector<int> found;
        for (auto it = m_ByLow.lower_bound({low, std::numeric_limits<int>::min()});
             it != m_ByLow.end() && it->first < high; ++it)
            found.push_back(it->second);
        return found;
    }

    void remove(int i) {
        const auto slot = m_Slot.find(i);
        if (slot == m_Slot.end()) return;
        const Name_Box& b = (*m_Boxes)[std::size_t(i)];
        m_ByHigh.erase({-m_Axis.hi(b), i});
        m_ByLow.erase({m_Axis.lo(b), i});
        std::size_t k = m_Size + slot->second;
        m_Slot.erase(slot);
        m_Lowest[k] = kNone;
        for (k /= 2; k >= 1; k /= 2) m_Lowest[k] = std::min(m_Lowest[2 * k], m_Lowest[2 * k + 1]);
    }

private:
    static constexpr double kNone = std::numeric_limits<double>::infinity();

    // The lowest low edge among the boxes from position `from` of the limit order on.
    double lowestFrom(std::size_t from) const {
        double lowest = kNone;
        for (std::size_t l = from + m_Size, r = 2 * m_Size; l < r; l /= 2, r /= 2) {
            if (l & 1) lowest = std::min(lowest, m_Lowest[l++]);
            if (r & 1) lowest = std::min(lowest, m_Lowest[--r]);
        }
        return lowest;
    }

    const std::vector<Name_Box>* m_Boxes;
    Name_Axis m_Axis;
    std::set<std::pair<double, int>> m_ByHigh; // (minus the high edge, Index)
    std::set<std::pair<double, int>> m_ByLow;  // (low edge, Index)
    std::vector<double> m_Limits;              // join limits, ascending
    std::unordered_map<int, std::size_t> m_Slot; // Index of a box still here -> position in m_Limits
    std::size_t m_Size = 1;
    std::vector<double> m_Lowest; // tree of the lowest low edge over positions of m_Limits
};

// Whether every edge can be taken through the band arithmetic without
// overflow or a value that compares with nothing.
bool Name_Tame(const std::vector<Name_Box>& boxes) {
    constexpr double kLimit = 1e300;
    for (const Name_Box& b : boxes)
        for (double v : {b.MinX, b.MinY, b.MaxX, b.MaxY})
            if (!(std::fabs(v) < kLimit)) return false;
    return true;
}

// The order of one group's boxes (their Index is their position in the
// group) by picking one box after another with the next-box rule, the way
// Name_PickNextFrame picks among the boxes left, without growing each band
// again over all boxes left.
//
// The first filter's band (the row of orders 1-4, the column of 5-8) is kept
// from one pick to the next. Taking out a box never lowers its low edge: the
// edge it had stops the growth in the smaller set too, so the band afterwards
// is the old band less the boxes below its new edge, unless the seed that
// starts the band has left it (only then is it grown afresh). The second
// filter runs on the kept band through an index of its own; any further
// filter runs on the few boxes the second one leaves.
std::vector<int> Name_OrderGroup(const std::vector<Name_Box>& boxes, int order) {
    const Name_Axis across = Name_AxisOf(kOrderDirections[order - 1][0]);
    const Name_Axis along = Name_AxisOf(kOrderDirections[order - 1][1]);
    std::vector<int> all(boxes.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    Name_BandIndex left(boxes, all, across);
    std::unique_ptr<Name_BandIndex> band; // the first filter's band, along its own direction
    double bandBottom = 0.0;

    std::vector<int> result;
    result.reserve(boxes.size());
    while (!left.empty()) {
        int pick = left.seed();
        if (left.size() > 1) {
            if (!band) {
                bandBottom = left.grow(left.lo(left.seed()));
                band = std::make_unique<Name_BandIndex>(boxes, left.from(bandBottom), along);
            }
            if (band->size() == 1) {
                pick = band->seed();
            } else {
                const std::vector<int> second = band->from(band->grow(band->lo(band->seed())));
                if (second.size() == 1) {
                    pick = second.front();
                } else {
                    std::vector<Name_Box> remaining;
                    for (int i : second) remaining.push_back(boxes[std::size_t(i)]);
                    pick = Name_FilterFrom(std::move(remaining), order, 3);
                }
            }
        }
        result.push_back(pick);
        left.remove(pick);
        if (!band) continue;
        band->remove(pick);
        if (band->empty() || left.empty() || left.lo(left.seed()) < bandBottom) {
            band.reset();
            continue;
        }
        const double bottom = left.grow(left.lo(left.seed()));
        if (bottom < bandBottom) { // cannot happen (see above); grow afresh all the same
            band.reset();
            continue;
        }
        for (int i : left.between(bandBottom, bottom)) band->remove(i);
        bandBottom = bottom;
    }
    return result;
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
        std::vector<Name_Box> left = Name_Normalise(mins, maxs);
        if (order >= 1 && order <= 8 && left.size() > 1 && Name_Tame(left)) {
            for (int i : Name_OrderGroup(left, order)) result.push_back(group[std::size_t(i)]);
            continue;
        }
        // Name_PickNextFrame over the boxes left, each time: the boxes are
        // normalised once and keep the group's numbering, in group order.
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
