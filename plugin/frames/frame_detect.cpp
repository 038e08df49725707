/*
 * Builds a loose-grid index of boxes, keyed through an open-addressed hash table, and uses it to
 * prune frame records. `add` picks a grid level from the box size and files the box number in up
 * to four cells. Boxes that fit no level go into a list that every query checks.
 * `Frame_DropOverlaps` sets each frame's tolerance first, then indexes the grown windows, then
 * marks and erases contained frames, in that order.
 */
#include "frames/frame_detect.h"

#include <algorithm>
#include <cmath>
#include <limits>

void Frame_EnsureInnerBox(Plot_Drawing1& frame) {
    if (frame.InnerBoxReady) return;
    // For a 500 by 300 window, ix = 10 and iy = 6, so the inner box is inset by those amounts on
    // each side.
    const double ix = (frame.MaxPoint.x - frame.MinPoint.x) / 50.0;
    const double iy = (frame.MaxPoint.y - frame.MinPoint.y) / 50.0;
    frame.InnerBox[0] = frame.MinPoint.x + ix;
    frame.InnerBox[1] = frame.MaxPoint.x - ix;
    frame.InnerBox[2] = frame.MinPoint.y + iy;
    frame.InnerBox[3] = frame.MaxPoint.y - iy;
    frame.InnerBoxReady = true;
}

namespace {

// The first slot to look at for a key, in a table of mask + 1 slots.
std::size_t firstSlot(std::uint64_t key, std::size_t mask) {
    // Only the low bits survive the mask, so the high bits of the key (level and cx) are folded
    // down before masking.
    std::uint64_t h = key ^ (key >> 31);
    h *= 0x9E3779B97F4A7C15ULL;
    return std::size_t(h ^ (h >> 29)) & mask;
}

} // namespace

const Frame_BoxIndex::Cell* Frame_BoxIndex::find(std::uint64_t key) const {
    if (cells_.empty()) return nullptr;
    const std::size_t mask = cells_.size() - 1;
    // Linear probing ends at the first free cell; the table is kept at most half full, so a free
    // cell always exists.
    for (std::size_t slot = firstSlot(key, mask);; slot = (slot + 1) & mask) {
        const Cell& cell = cells_[slot];
        if (cell.First < 0) return nullptr;
        if (cell.Key == key) return &cell;
    }
}

void Frame_BoxIndex::addToCell(std::uint64_t key, int index) {
    if (const Cell* found = find(key)) {
        // `find` returns a const pointer, so its offset is turned back into an index to reach a
        // writable cell.
        Cell& cell = cells_[std::size_t(found - cells_.data())];
        if (cell.More < 0) {
            cell.More = int(more_.size());
            more_.emplace_back();
        }
        more_[std::size_t(cell.More)].push_back(index);
        return;
    }
    auto place = [](std::vector<Cell>& cells, const Cell& cell) {
        const std::size_t mask = cells.size() - 1;
        std::size_t slot = firstSlot(cell.Key, mask);
        while (cells[slot].First >= 0) slot = (slot + 1) & mask;
        cells[slot] = cell;
    };
    // At most half the cells in use, so that a search soon meets a free one.
    if (2 * (used_ + 1) > cells_.size()) {
        std::vector<Cell> grown(std::max<std::size_t>(64, cells_.size() * 2));
        for (const Cell& cell : cells_)
            if (cell.First >= 0) place(grown, cell);
        cells_.swap(grown);
    }
    place(cells_, {key, index, -1});
    ++used_;
}

void Frame_BoxIndex::add(int index, double x0, double y0, double x1, double y1) {
    if (index < 0) return;
    // Numbers need not arrive in order; gaps are filled with zero boxes.
    if (boxes_.size() <= std::size_t(index)) boxes_.resize(std::size_t(index) + 1, {0, 0, 0, 0});
    boxes_[std::size_t(index)] = {x0, y0, x1, y1};
    // The level of cells 2^e wide, with the box's size below 2^e.
    const double size = std::max({x1 - x0, y1 - y0, 1e-12});
    int e = 0;
    // frexp gives size = m·2^e with m in [0.5, 1). For a width of 3, e = 2, so cells are 4 wide
    // and perWidth is 0.25; x from 5 to 8 covers cells 1 and 2.
    std::frexp(size, &e);
    const double perWidth = std::ldexp(1.0, -e);
    const std::int64_t cx0 = cellOf(x0, perWidth), cx1 = cellOf(x1, perWidth);
    const std::int64_t cy0 = cellOf(y0, perWidth), cy1 = cellOf(y1, perWidth);
    // A box narrower than its cell spans at most two cells per axis. Spans caused by clamping,
    // reversed corners or an infinite size send the box to every query instead.
    if (!(size < std::numeric_limits<double>::infinity()) || cx1 - cx0 > 1 || cy1 - cy0 > 1 || cx1 < cx0 ||
        cy1 < cy0) {
        everywhere_.push_back(index);
        return;
    }
    for (auto cx = cx0; cx <= cx1; ++cx)
        for (auto cy = cy0; cy <= cy1; ++cy) addToCell(key(e, cx, cy), index);
    auto it = std::lower_bound(levels_.begin(), levels_.end(), e,
                               [](const Level& level, int number) { return level.Number < number; });
    // Each level is stored once, and `levels_` stays ascending.
    if (it == levels_.end() || it->Number != e) levels_.insert(it, {e, perWidth});
}

void Frame_AddInnerBox(Frame_BoxIndex& index, int number, Plot_Drawing1& frame) {
    Frame_EnsureInnerBox(frame);
    const double* b = frame.InnerBox;
    // An empty inner box is left out, so its number never comes back from a query.
    if (b[0] < b[1] && b[2] < b[3]) index.add(number, b[0], b[2], b[1], b[3]);
}

void Frame_DropOverlaps(Frame_List& frames) {
    std::erase_if(frames, [](const std::unique_ptr<Plot_Drawing1>& f) {
        const double s = std::min(f->MaxPoint.x - f->MinPoint.x, f->MaxPoint.y - f->MinPoint.y);
        // Tolerance is 1 % of the smaller side: a 400 by 300 frame gets 3.
        if (s < 0.001) return true;
        f->Tolerance = 0.01 * s;
        return false;
    });

    // A container r of q, grown by r's tolerance, holds q's lower-left corner.
    Frame_BoxIndex index;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Plot_Drawing1& r = *frames[i];
        // The index is built after the first erase, so box numbers equal positions in `frames`.
        index.add(int(i), r.MinPoint.x - r.Tolerance, r.MinPoint.y - r.Tolerance, r.MaxPoint.x + r.Tolerance,
                  r.MaxPoint.y + r.Tolerance);
    }
    for (std::size_t qi = 0; qi < frames.size(); ++qi) {
        Plot_Drawing1& q = *frames[qi];
        // The first other frame, in list order and not marked, that holds q.
        const int ri = index.firstNear(q.MinPoint.x, q.MinPoint.y, [&](int i) {
            const Plot_Drawing1& r = *frames[std::size_t(i)];
            const double e = std::min(q.Tolerance, r.Tolerance);
            return std::size_t(i) != qi && !r.InsideAnother && q.MinPoint.x >= r.MinPoint.x - e &&
                   q.MinPoint.y >= r.MinPoint.y - e && q.MaxPoint.x <= r.MaxPoint.x + e &&
                   q.MaxPoint.y <= r.MaxPoint.y + e;
        });
        if (ri < 0) continue;
        Plot_Drawing1& r = *frames[std::size_t(ri)];
        const double e = std::min(q.Tolerance, r.Tolerance);
        // A marked frame is no longer a container for later frames. Of two coinciding frames, the
        // earlier one is marked first, and the later one then finds no unmarked container.
        q.InsideAnother = true;
        if (!r.HasContents && q.MinPoint.x >= r.MinPoint.x + e && q.MinPoint.y >= r.MinPoint.y + e &&
            q.MaxPoint.x <= r.MaxPoint.x - e && q.MaxPoint.y <= r.MaxPoint.y - e)
            r.HasContents = true;
    }
    // Erasing a marked frame destroys its record through its unique_ptr.
    std::erase_if(frames, [](const std::unique_ptr<Plot_Drawing1>& f) { return f->InsideAnother; });
}
