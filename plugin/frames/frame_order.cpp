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

// Whether every edge can be taken through the band arithmetic without
// overflow or a value that compares with nothing.
bool Name_Tame(const std::vector<Name_Box>& boxes) {
    constexpr double kLimit = 1e300;
    for (const Name_Box& b : boxes)
        for (double v : {b.MinX, b.MinY, b.MaxX, b.MaxY})
            if (!(std::fabs(v) < kLimit)) return false;
    return true;
}

// How many boxes cover each point of a line, the points being the distinct
// edges and join limits of one direction in ascending order. A box covers the
// points strictly between its low edge and its join limit: those are the band
// edges from which it takes the band down to its low edge.
class Name_Cover {
public:
    explicit Name_Cover(std::size_t points) {
        while (m_Size < points) m_Size *= 2;
        m_Min.assign(2 * m_Size, 0);
        m_Add.assign(2 * m_Size, 0);
    }

    // Adds delta to the points from..to (none when from > to).
    void add(std::size_t from, std::size_t to, int delta) {
        if (from <= to) add(1, 0, m_Size - 1, from, to, delta);
    }

    // The greatest point at or below q that no box covers. The lowest point
    // is always one: no box has its low edge below it.
    std::size_t lastUncovered(std::size_t q) const {
        const std::size_t found = last(1, 0, m_Size - 1, q, 0);
        return found == kNone ? 0 : found;
    }

private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    void add(std::size_t node, std::size_t l, std::size_t r, std::size_t from, std::size_t to, int delta) {
        if (to < l || r < from) return;
        if (from <= l && r <= to) {
            m_Add[node] += delta;
            m_Min[node] += delta;
            return;
        }
        const std::size_t mid = l + (r - l) / 2;
        add(2 * node, l, mid, from, to, delta);
        add(2 * node + 1, mid + 1, r, from, to, delta);
        m_Min[node] = m_Add[node] + std::min(m_Min[2 * node], m_Min[2 * node + 1]);
    }

    // `above`: what the nodes above this one add to each of its points.
    std::size_t last(std::size_t node, std::size_t l, std::size_t r, std::size_t q, int above) const {
        if (l > q || above + m_Min[node] > 0) return kNone;
        if (l == r) return l;
        const std::size_t mid = l + (r - l) / 2;
        const std::size_t right = last(2 * node + 1, mid + 1, r, q, above + m_Add[node]);
        return right != kNone ? right : last(2 * node, l, mid, q, above + m_Add[node]);
    }

    std::size_t m_Size = 1;
    std::vector<int> m_Min; // least cover in the subtree, counting this node's own addition
    std::vector<int> m_Add; // added to every point of the subtree
};

// The order of one group's boxes (their Index is their position in the
// group) by picking one box after another with the next-box rule, the way
// Name_PickNextFrame picks among the boxes left, in logarithmic time a pick
// for the layouts met in drawings, overlapping or not.
//
// Two facts make this possible. The band grown from a seed ends at the
// greatest edge at or below the seed's low edge that no box covers (a box
// covers the edges strictly between its low edge and its join limit): from any
// covered edge the rule moves lower, and it never passes an uncovered one. So
// every filter step leaves the boxes whose low edge, in the step's direction,
// is at or above that edge, and each step's set is the one before it less the
// boxes below an edge. And taking a box out of a set only uncovers edges: while
// the seed of the set a band is grown from stays inside that band, the band
// afterwards is the old one less the boxes below its new, higher edge.
//
// The sets of the filter steps are kept from one pick to the next, each with
// its own cover, and only cut by such edges; a set is made again (with those
// after it) when its seed has left it. A step whose set equals the one before
// it ends the filtering: the band rule gives back any band it made, so every
// later step would give the same set, and the rule then takes the extreme box
// of that set.
class Name_Orderer {
public:
    Name_Orderer(const std::vector<Name_Box>& boxes, int order) {
        const int directions[2] = {kOrderDirections[order - 1][0], kOrderDirections[order - 1][1]};
        const std::size_t n = boxes.size();
        for (int d = 0; d < 2; ++d) {
            const Name_Axis axis = Name_AxisOf(directions[d]);
            Side& side = m_Sides[d];
            side.Lo.resize(n);
            side.Hi.resize(n);
            std::vector<double> limits(n);
            for (std::size_t i = 0; i < n; ++i) {
                side.Lo[i] = axis.lo(boxes[i]);
                side.Hi[i] = axis.hi(boxes[i]);
                limits[i] = Name_JoinLimit(side.Lo[i], side.Hi[i]);
                side.Points.push_back(side.Lo[i]);
                side.Points.push_back(limits[i]);
            }
            std::sort(side.Points.begin(), side.Points.end());
            side.Points.erase(std::unique(side.Points.begin(), side.Points.end()), side.Points.end());
            auto point = [&side](double v) {
                return std::size_t(std::lower_bound(side.Points.begin(), side.Points.end(), v) -
                                   side.Points.begin());
            };
            side.LoPoint.resize(n);
            side.LimitPoint.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                side.LoPoint[i] = point(side.Lo[i]);
                side.LimitPoint[i] = point(limits[i]);
            }
        }
        m_Depth.assign(n, 0);
        for (std::size_t i = 0; i < n; ++i) insert(0, int(i));
        m_Steps[0].Valid = true;
    }

    // The next box, taken out of the boxes left.
    int pick() {
        const int next = choose();
        remove(0, next);
        return next;
    }

private:
    // One direction of the order: 0 the first, 1 the second.
    struct Side {
        std::vector<double> Lo, Hi;           // edges of each box across the bands
        std::vector<double> Points;           // distinct low edges and join limits, ascending
        std::vector<std::size_t> LoPoint;     // each box's low edge among Points
        std::vector<std::size_t> LimitPoint;  // and its join limit
    };

    // The set left by a filter step (step 0: every box left), with what the
    // next step asks of it.
    struct Step {
        bool Valid = false;
        double Bottom = 0.0;                           // the band edge that made it
        std::set<std::pair<double, int>> Seeds[2];     // (minus the high edge, Index), per direction
        std::set<std::pair<double, int>> Lows[2];      // (low edge, Index), per direction
        std::unique_ptr<Name_Cover> Cover;             // the boxes across the next step's direction
        std::size_t size() const { return Seeds[0].size(); }
        int seed(int d) const { return Seeds[d].begin()->second; }
    };

    static constexpr int kSteps = 10;

    // Direction of filter step s (1 ... 10): the first on odd steps.
    static int directionOf(int s) { return s % 2 == 1 ? 0 : 1; }

    void cover(int s, int i, int delta) {
        const Side& side = m_Sides[directionOf(s + 1)];
        Step& step = m_Steps[s];
        if (!step.Cover) step.Cover = std::make_unique<Name_Cover>(side.Points.size());
        const std::size_t lo = side.LoPoint[std::size_t(i)], limit = side.LimitPoint[std::size_t(i)];
        if (limit > lo + 1) step.Cover->add(lo + 1, limit - 1, delta); // else it covers no point
    }

    void insert(int s, int i) {
        Step& step = m_Steps[s];
        for (int d = 0; d < 2; ++d) {
            step.Seeds[d].emplace(-m_Sides[d].Hi[std::size_t(i)], i);
            step.Lows[d].emplace(m_Sides[d].Lo[std::size_t(i)], i);
        }
        if (s < kSteps) cover(s, i, 1);
        m_Depth[std::size_t(i)] = s;
    }

    void erase(int s, int i) {
        Step& step = m_Steps[s];
        for (int d = 0; d < 2; ++d) {
            step.Seeds[d].erase({-m_Sides[d].Hi[std::size_t(i)], i});
            step.Lows[d].erase({m_Sides[d].Lo[std::size_t(i)], i});
        }
        if (s < kSteps) cover(s, i, -1);
    }

    // Takes box i out of step s and every later step that holds it.
    void remove(int s, int i) {
        for (int t = m_Depth[std::size_t(i)]; t >= s; --t) erase(t, i);
        m_Depth[std::size_t(i)] = s - 1;
    }

    // Forgets the sets of step s and every later step.
    void drop(int s) {
        for (int t = kSteps; t >= s; --t) {
            Step& step = m_Steps[t];
            if (!step.Valid) continue;
            std::vector<int> members;
            for (const auto& entry : step.Seeds[0]) members.push_back(entry.second);
            for (int i : members) {
                erase(t, i);
                m_Depth[std::size_t(i)] = t - 1;
            }
            step.Valid = false;
        }
    }

    // Brings the set of step s (1 ... 10) up to date with the set of step s - 1.
    void refresh(int s) {
        const int d = directionOf(s);
        const Side& side = m_Sides[d];
        const Step& before = m_Steps[s - 1];
        Step& step = m_Steps[s];
        const int seed = before.seed(d);
        const double bottom = side.Points[before.Cover->lastUncovered(side.LoPoint[std::size_t(seed)])];
        if (step.Valid && side.Lo[std::size_t(seed)] >= step.Bottom && bottom >= step.Bottom) {
            while (!step.Lows[d].empty() && step.Lows[d].begin()->first < bottom)
                remove(s, step.Lows[d].begin()->second);
            step.Bottom = bottom;
            return;
        }
        drop(s);
        for (auto it = before.Lows[d].lower_bound({bottom, std::numeric_limits<int>::min()});
             it != before.Lows[d].end(); ++it)
            insert(s, it->second);
        step.Bottom = bottom;
        step.Valid = true;
    }

    // The box the rule names among the boxes left.
    int choose() {
        if (m_Steps[0].size() == 1) return m_Steps[0].seed(0);
        int s = 1;
        for (; s <= kSteps; ++s) {
            refresh(s);
            if (m_Steps[s].size() == 1) break;
            if (s >= 2 && m_Steps[s].size() == m_Steps[s - 1].size()) break;
        }
        if (s > kSteps) s = kSteps;
        if (s < kSteps) drop(s + 1);
        // One box left, or the extreme box of the second direction: the
        // first box with the greatest high edge across its bands.
        return m_Steps[s].seed(1);
    }

    Side m_Sides[2];
    Step m_Steps[kSteps + 1];
    std::vector<int> m_Depth; // the last step whose set holds the box; -1 once picked
};

std::vector<int> Name_OrderGroup(const std::vector<Name_Box>& boxes, int order) {
    Name_Orderer orderer(boxes, order);
    std::vector<int> result;
    result.reserve(boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) result.push_back(orderer.pick());
    return result;
}

// The numbers (Index) of the normalised boxes in the order in which
// Name_PickNextFrame, asked again and again over the boxes left, takes them.
// Where the rule names none, the boxes left follow in their order when
// restInOrder is set, else the first box left comes next and the picking
// goes on. Boxes of ordinary size are ordered in n log n; the one-at-a-time
// picking remains for the values the fast order does not take.
std::vector<int> Name_OrderByPicks(std::vector<Name_Box> left, int order, bool restInOrder) {
    const bool position = order >= 1 && order <= 8;
    if (position && left.size() > 1 && Name_Tame(left)) return Name_OrderGroup(left, order);
    std::vector<int> result;
    result.reserve(left.size());
    while (!left.empty()) {
        std::size_t p = 0;
        if (position && left.size() > 1) {
            const int index = Name_PickAmong(left, order);
            if (index < 0 && restInOrder) break;
            if (index >= 0)
                p = std::size_t(std::lower_bound(left.begin(), left.end(), index,
                                                 [](const Name_Box& b, int i) { return b.Index < i; }) -
                                left.begin());
        }
        result.push_back(left[p].Index);
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(p));
    }
    for (const Name_Box& b : left) result.push_back(b.Index);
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
        for (int i : Name_OrderByPicks(Name_Normalise(mins, maxs), order, false))
            result.push_back(group[std::size_t(i)]);
    }
    return result;
}

std::vector<std::size_t> Name_PickOrder(const std::vector<cad::Point3d>& mins, const std::vector<cad::Point3d>& maxs,
                                        int order) {
    std::vector<std::size_t> result;
    for (int i : Name_OrderByPicks(Name_Normalise(mins, maxs), order, true)) result.push_back(std::size_t(i));
    return result;
}

void Plot_List1::SortFrames(int order) {
    Name_SortRecordsByPosition(KeptFrames, order, [](const Plot_Drawing1& r) { return r.SelectionIndex; });
}
