#include "frames/frame_detect.h"

#include <algorithm>
#include <cmath>

void Frame_EnsureInnerBox(Plot_Drawing1& frame) {
    if (frame.InnerBoxReady) return;
    const double ix = (frame.MaxPoint.x - frame.MinPoint.x) / 50.0;
    const double iy = (frame.MaxPoint.y - frame.MinPoint.y) / 50.0;
    frame.InnerBox[0] = frame.MinPoint.x + ix;
    frame.InnerBox[1] = frame.MaxPoint.x - ix;
    frame.InnerBox[2] = frame.MinPoint.y + iy;
    frame.InnerBox[3] = frame.MaxPoint.y - iy;
    frame.InnerBoxReady = true;
}

std::uint64_t Frame_BoxIndex::key(int level, std::int64_t cx, std::int64_t cy) {
    // 8 bits of level, 28 bits of each cell coordinate (wrapped): collisions
    // only put extra candidates in a cell, which the caller's test rejects.
    return (std::uint64_t(level & 0xff) << 56) | ((std::uint64_t(cx) & 0xfffffffULL) << 28) |
           (std::uint64_t(cy) & 0xfffffffULL);
}

int Frame_BoxIndex::levelOf(double size) {
    // The cell size of a level is 2^(level - 64); sizes are clamped to the
    // range the 8 bits can hold.
    int e = 0;
    std::frexp(std::max(size, 1e-12), &e);
    return std::clamp(e + 64, 0, 255);
}

void Frame_BoxIndex::add(int index, double x0, double y0, double x1, double y1) {
    const int level = levelOf(std::max(x1 - x0, y1 - y0));
    const double cell = std::ldexp(1.0, level - 64);
    const auto cx0 = std::int64_t(std::floor(x0 / cell)), cx1 = std::int64_t(std::floor(x1 / cell));
    const auto cy0 = std::int64_t(std::floor(y0 / cell)), cy1 = std::int64_t(std::floor(y1 / cell));
    for (auto cx = cx0; cx <= cx1; ++cx)
        for (auto cy = cy0; cy <= cy1; ++cy) cells_[key(level, cx, cy)].push_back(index);
    auto it = std::lower_bound(levels_.begin(), levels_.end(), level);
    if (it == levels_.end() || *it != level) levels_.insert(it, level);
}

std::vector<int> Frame_BoxIndex::near(double x, double y) const {
    std::vector<int> out;
    for (int level : levels_) {
        const double cell = std::ldexp(1.0, level - 64);
        auto it = cells_.find(key(level, std::int64_t(std::floor(x / cell)), std::int64_t(std::floor(y / cell))));
        if (it != cells_.end()) out.insert(out.end(), it->second.begin(), it->second.end());
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void Frame_DropOverlaps(Frame_List& frames) {
    std::erase_if(frames, [](const std::unique_ptr<Plot_Drawing1>& f) {
        const double s = std::min(f->MaxPoint.x - f->MinPoint.x, f->MaxPoint.y - f->MinPoint.y);
        if (s < 0.001) return true;
        f->Tolerance = 0.01 * s;
        return false;
    });

    // A container r of q, grown by r's tolerance, holds q's lower-left corner.
    Frame_BoxIndex index;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Plot_Drawing1& r = *frames[i];
        index.add(int(i), r.MinPoint.x - r.Tolerance, r.MinPoint.y - r.Tolerance, r.MaxPoint.x + r.Tolerance,
                  r.MaxPoint.y + r.Tolerance);
    }
    for (std::size_t qi = 0; qi < frames.size(); ++qi) {
        Plot_Drawing1& q = *frames[qi];
        for (int ri : index.near(q.MinPoint.x, q.MinPoint.y)) {
            if (std::size_t(ri) == qi) continue;
            Plot_Drawing1& r = *frames[ri];
            if (r.InsideAnother) continue;
            const double e = std::min(q.Tolerance, r.Tolerance);
            if (q.MinPoint.x >= r.MinPoint.x - e && q.MinPoint.y >= r.MinPoint.y - e &&
                q.MaxPoint.x <= r.MaxPoint.x + e && q.MaxPoint.y <= r.MaxPoint.y + e) {
                q.InsideAnother = true;
                if (!r.HasContents && q.MinPoint.x >= r.MinPoint.x + e && q.MinPoint.y >= r.MinPoint.y + e &&
                    q.MaxPoint.x <= r.MaxPoint.x - e && q.MaxPoint.y <= r.MaxPoint.y - e)
                    r.HasContents = true;
                break;
            }
        }
    }
    std::erase_if(frames, [](const std::unique_ptr<Plot_Drawing1>& f) { return f->InsideAnother; });
}
