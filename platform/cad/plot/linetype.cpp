// Linetypes on the plotted sheet: a pattern of dashes, gaps and dots as a stroke's dash array,
// and the pieces a dash array leaves of a path for the outputs that draw segments.
#include "render.h"

#include <algorithm>
#include <cmath>

namespace cad::plot {

bool dashArray(const std::vector<double>& pattern, double unit, std::vector<double>& dashes, double& offset) {
    dashes.clear();
    offset = 0.0;
    if (!(unit > 0) || !std::isfinite(unit)) return false;
    // Runs of drawn and left-out lengths; neighbours of one kind join.
    struct Run {
        bool on;
        double length;
    };
    std::vector<Run> runs;
    double total = 0.0, gaps = 0.0;
    bool drawn = false;
    for (double d : pattern) {
        if (!std::isfinite(d)) return false;
        bool on = d >= 0;
        double length = std::fabs(d) * unit;
        total += length;
        if (on)
            drawn = true;
        else
            gaps += length;
        if (!runs.empty() && runs.back().on == on)
            runs.back().length += length;
        else
            runs.push_back({on, length});
    }
    // Without a gap the line is continuous; a pattern of gaps alone is drawn continuous too
    // rather than letting the line vanish.
    if (!drawn || !(gaps > 0) || !std::isfinite(total)) return false;
    // A pattern that begins with a gap: the array begins with the first dash, and a path
    // starts where the gap begins.
    if (!runs.front().on) {
        Run lead = runs.front();
        runs.erase(runs.begin());
        if (!runs.back().on)
            runs.back().length += lead.length;
        else
            runs.push_back(lead);
        offset = total - lead.length;
    }
    // A pattern that ends with a dash: that dash joins the first one, ahead of it.
    if (runs.size() > 1 && runs.back().on) {
        double tail = runs.back().length;
        runs.pop_back();
        runs.front().length += tail;
        offset = std::fmod(offset + tail, total);
    }
    for (const Run& r : runs) dashes.push_back(r.length);
    return true;
}

std::vector<std::vector<Point2d>> dashPath(const std::vector<Point2d>& path,
                                           const std::vector<double>& dashes, double offset) {
    std::vector<std::vector<Point2d>> out;
    // An odd array repeats once more, so that its elements alternate over every round.
    if (dashes.size() % 2) {
        std::vector<double> twice(dashes);
        twice.insert(twice.end(), dashes.begin(), dashes.end());
        return dashPath(path, twice, offset);
    }
    double total = 0.0, length = 0.0;
    bool valid = true;
    for (double d : dashes) {
        valid = valid && d >= 0 && std::isfinite(d);
        total += d;
    }
    for (std::size_t i = 0; i + 1 < path.size(); ++i) length += path[i].distanceTo(path[i + 1]);
    // The callers keep the count of pieces small; anything else is drawn continuous.
    if (dashes.empty() || !valid || !(total > 0) || !std::isfinite(length) ||
        length / total * double(dashes.size()) > 1e6 || path.empty()) {
        if (!path.empty()) out.push_back(path);
        return out;
    }
    // Where in the array the walk is: element k, with left of it still to go (a dot at the
    // very start is drawn there).
    std::size_t k = 0;
    double at = std::isfinite(offset) ? std::fmod(std::max(offset, 0.0), total) : 0.0;
    while (at > 0 && at >= dashes[k]) {
        at -= dashes[k];
        k = (k + 1) % dashes.size();
    }
    double left = dashes[k] - at;
    std::vector<Point2d> cur;
    if (k % 2 == 0) cur.push_back(path.front());
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        Point2d a = path[i], b = path[i + 1];
        double step = a.distanceTo(b), done = 0.0;
        while (step - done >= left) {
            done += left;
            Point2d p = a + (b - a) * (step > 0 ? done / step : 0.0);
            if (k % 2 == 0) {
                cur.push_back(p);
                out.push_back(std::move(cur));
                cur.clear();
            } else {
                cur.assign(1, p);
            }
            // A dot (a drawn element of no length) ends where it starts: a piece of two equal points.
            k = (k + 1) % dashes.size();
            left = dashes[k];
        }
        left -= step - done;
        if (k % 2 == 0) cur.push_back(b);
    }
    // A dash that would begin exactly where the path ends draws nothing.
    if (cur.size() > 1 && !(cur.size() == 2 && cur[0].isEqualTo(cur[1]))) out.push_back(std::move(cur));
    return out;
}

std::vector<DashedStretch> dashesNear(const std::vector<std::vector<Point2d>>& paths,
                                      const std::vector<double>& dashes, double offset, const ClipBox& box,
                                      const ClipBox& keep) {
    double period = 0.0, longest = 0.0;
    bool valid = !dashes.empty();
    for (double d : dashes) {
        valid = valid && d >= 0 && std::isfinite(d);
        period += d;
        longest = std::max(longest, d);
    }
    // An odd array alternates over two rounds.
    if (dashes.size() % 2) period *= 2;
    if (!valid || !(period > 0) || !std::isfinite(period)) return {{paths, 0.0, false, true}};
    DashedStretch whole{{}, offset, true, true}, plain{{}, 0.0, false, true}, laid{{}, 0.0, false, false};
    std::vector<DashedStretch> cut;
    auto lengthOf = [](const std::vector<Point2d>& path) {
        double length = 0.0;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) length += path[i].distanceTo(path[i + 1]);
        return length;
    };
    // A piece that begins along its path's length into it.
    auto place = [&](std::vector<Point2d>&& piece, double along, bool uncut) {
        double at = offset;
        if (!uncut) {
            at = std::fmod(offset + along, period);
            if (at < 0) at += period;
            if (!std::isfinite(at)) at = 0.0;
        }
        if (!(longest <= lengthOf(piece))) {
            std::vector<std::vector<Point2d>> drawn = dashPath(piece, dashes, at);
            // A whole path under one dash is the path drawn plain.
            if (uncut && drawn.size() == 1 && drawn.front().size() == piece.size()) {
                plain.paths.push_back(std::move(piece));
                return;
            }
            for (auto& d : drawn) laid.paths.push_back(std::move(d));
            return;
        }
        if (uncut)
            whole.paths.push_back(std::move(piece));
        else
            cut.push_back({{std::move(piece)}, at, true, false});
    };
    const PlaneBox near{box.x0, box.y0, box.x1, box.y1};
    auto inKeep = [&](const Point2d& q) {
        return q.x >= keep.x0 && q.x <= keep.x1 && q.y >= keep.y0 && q.y <= keep.y1;
    };
    for (const auto& path : paths) {
        if (path.size() < 2 || std::all_of(path.begin(), path.end(), inKeep)) {
            place(std::vector<Point2d>(path), 0.0, true);
            continue;
        }
        // The pieces within the box, as clipPolyline makes them, and how far along the path each
        // begins.
        double along = 0.0, pieceAlong = 0.0;
        std::vector<Point2d> piece;
        auto flush = [&] {
            if (piece.size() >= 2) place(std::move(piece), pieceAlong, false);
            piece.clear();
        };
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            const Point2d p = path[i], q = path[i + 1];
            const double step = p.distanceTo(q);
            double t0 = 0.0, t1 = 1.0;
            if (!cutLineToBox(p, q - p, near, t0, t1)) {
                flush();
                along += step;
                continue;
            }
            if (piece.empty() || t0 > 0) {
                flush();
                piece.push_back(t0 > 0 ? p + (q - p) * t0 : p);
                pieceAlong = along + t0 * step;
            }
            piece.push_back(t1 < 1 ? p + (q - p) * t1 : q);
            if (t1 < 1) flush();
            along += step;
        }
        flush();
    }
    std::vector<DashedStretch> out;
    if (!whole.paths.empty()) out.push_back(std::move(whole));
    if (!plain.paths.empty()) out.push_back(std::move(plain));
    for (DashedStretch& s : cut) out.push_back(std::move(s));
    if (!laid.paths.empty()) out.push_back(std::move(laid));
    return out;
}

} // namespace cad::plot
