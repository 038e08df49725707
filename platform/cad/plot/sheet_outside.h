// Whether what an item draws lies wholly outside a box: shared by the builder's core
// (sheet.cpp) and its dashed strokes (sheet_dashes.cpp). Private to the plot side.
#pragma once

#include "render.h"

#include <algorithm>
#include <vector>

namespace cad::plot::sheet_builder {

// True when the box around the paths and the pairs' points misses the clip box.
inline bool outside(const std::vector<std::vector<Point2d>>& paths, const ClipBox& c,
                    const std::vector<Point2d>& pairs = {}) {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto grow = [&](const Point2d& p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    };
    for (const auto& path : paths)
        for (const auto& p : path) grow(p);
    for (const auto& p : pairs) grow(p);
    return x1 < c.x0 || x0 > c.x1 || y1 < c.y0 || y0 > c.y1;
}

} // namespace cad::plot::sheet_builder
