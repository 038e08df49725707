/*
 * Builds frames from loose lines in stages. Frame_CollectSegments turns lines and polyline edges
 * into axis-aligned segments in the UCS, dropping slanted ones and flagging frames whose inner box
 * already holds a segment. Frame_LinesToRectangles sorts the segments, prunes horizontals and
 * verticals not joined at both ends, then pairs each bottom with tops of the same span and looks
 * for left and right sides to close the rectangle. Segments live in parallel vectors, so every
 * sort or filter must move ids, starts and ends together. Found frames are handled in batches, and
 * each batch is put at the front of the result.
 */
#include "frames/frame_lines.h"

#include "frames/frame_rect.h"

#include "core/ucs_context.h"
#include "core/ui_progress.h"

#include "cad/curves.h"
#include "cad/db_object.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The same 1e-5 is used to skip zero-length lines and to merge coincident polyline vertices.
constexpr double kSamePoint = 1e-5;

bool touches(const cad::Point2d& a, const cad::Point2d& b, double t) {
    // Strictly less than: with t of 0 no point touches, not even an identical one.
    return a.distanceTo(b) < t;
}

// Keeps the entries of the parallel lists whose flag is set.
template <class T> void keepFlagged(std::vector<T>& v, const std::vector<char>& keep) {
    // In-place compaction that keeps order; keep must have at least as many flags as v has
    // entries.
    std::size_t out = 0;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (keep[i]) v[out++] = v[i];
    v.resize(out);
}

void keepHorz(Frame_Segments& s, const std::vector<char>& keep) {
    keepFlagged(s.HorzIds, keep);
    keepFlagged(s.HorzStarts, keep);
    keepFlagged(s.HorzEnds, keep);
}

void keepVert(Frame_Segments& s, const std::vector<char>& keep) {
    keepFlagged(s.VertIds, keep);
    keepFlagged(s.VertStarts, keep);
    keepFlagged(s.VertEnds, keep);
}

void prependAll(Frame_List& local, Frame_List& result) {
    // The batch goes before the frames already in the result, in its own order; clearing local
    // lets the batch loop refill it.
    result.insert(result.begin(), std::make_move_iterator(local.begin()),
                  std::make_move_iterator(local.end()));
    local.clear();
}

} // namespace

bool Frame_PolylinePoints(const cad::Entity* entity, std::vector<cad::Point3d>& points) {
    std::vector<cad::Point3d> raw;
    bool closed = false;
    if (!entity || !Frame_PolylineVertices(entity, raw, closed)) return false;
    // Repeating the first vertex gives a closed polyline its closing edge.
    if (closed && !raw.empty()) raw.push_back(raw.front());
    points.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Example: (0, 0), (0, 0.000001), (5, 0) becomes (0, 0.000001), (5, 0); the last point is
        // always kept.
        if (i + 1 < raw.size() && std::hypot(raw[i + 1].x - raw[i].x, raw[i + 1].y - raw[i].y) < kSamePoint)
            continue;
        points.emplace_back(raw[i].x, raw[i].y, 0.0);
    }
    return points.size() >= 2;
}

Frame_BoxIndex Frame_IndexInnerBoxes(Frame_List& frames) {
    Frame_BoxIndex index;
    // Box numbers are list positions, so the frame list must not be reordered between indexing and
    // classifying.
    for (std::size_t i = 0; i < frames.size(); ++i) Frame_AddInnerBox(index, int(i), *frames[i]);
    return index;
}

void Frame_ClassifySegment(cad::ObjectId id, cad::Point3d end1, cad::Point3d end2, Frame_List& frames,
                           const Frame_BoxIndex& frameIndex, Frame_Segments& segments) {
    // The ends are taken by value, so the caller's world points are not changed.
    App_UcsContext.WcsToUcs(end1);
    App_UcsContext.WcsToUcs(end2);
    const cad::Point2d a(end1.x, end1.y), b(end2.x, end2.y);

    // The first frame in list order whose inner box holds both ends.
    const int holder = frameIndex.firstNear(a.x, a.y, [&](int i) {
        const Frame_BoxIndex::Box& box = frameIndex.box(i);
        return box.holds(a.x, a.y) && box.holds(b.x, b.y);
    });
    // A segment inside a frame counts as that frame's contents, not as a side, and is not filed.
    if (holder >= 0) {
        frames[std::size_t(holder)]->HasContents = true;
        return;
    }

    const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
    // Example: (0, 0) to (100, 0.05) gives t = 0.10005; dy 0.05 is below it, so the segment is
    // horizontal. A zero-length segment fails both tests because 0 < 0 is false, so it is dropped.
    const double t = (dx + dy) / 1000.0;
    if (dy < t) {
        const bool firstIsEnd = a.x > b.x;
        segments.HorzIds.push_back(id);
        // Either way the start is the end with the smaller x.
        segments.HorzStarts.push_back(firstIsEnd ? b : b.x > a.x ? a : b);
        segments.HorzEnds.push_back(firstIsEnd ? a : b.x > a.x ? b : a);
    } else if (dx < t) {
        const bool firstIsEnd = a.y > b.y;
        segments.VertIds.push_back(id);
        // Either way the start is the end with the smaller y.
        segments.VertStarts.push_back(firstIsEnd ? b : b.y > a.y ? a : b);
        segments.VertEnds.push_back(firstIsEnd ? a : b.y > a.y ? b : a);
    }
}

void Frame_CollectSegments(Frame_List& frames, const std::vector<cad::ObjectId>& candidates,
                           Frame_Segments& segments) {
    // The index is built once, and every candidate is classified against the same frames.
    const Frame_BoxIndex index = Frame_IndexInnerBoxes(frames);
    std::vector<cad::Point3d> points;
    for (cad::ObjectId id : candidates) {
        cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forRead);
        if (!entity) continue;
        if (auto* line = cad::objectCast<cad::Line>(entity.get())) {
            // The length test uses world points, before the UCS conversion.
            if (line->startPoint().distanceTo(line->endPoint()) > kSamePoint)
                Frame_ClassifySegment(id, line->startPoint(), line->endPoint(), frames, index, segments);
        } else if (Frame_PolylinePoints(entity.get(), points)) {
            // Each edge is filed under the polyline's id, so one id can appear in many segments.
            for (std::size_t i = 0; i + 1 < points.size(); ++i)
                Frame_ClassifySegment(id, points[i], points[i + 1], frames, index, segments);
        }
    }
}

void Frame_SortPointPairs(std::vector<cad::Point2d>& points, int first, int last, int key,
                          std::vector<cad::Point2d>& parallel, std::vector<cad::ObjectId>& parallelIds) {
    // Out-of-range or empty spans, and spans of one point, are left as they are.
    if (first < 0 || last >= int(points.size()) || first >= last) return;
    std::vector<int> order(std::size_t(last - first + 1));
    std::iota(order.begin(), order.end(), first);
    // The positions are sorted rather than the points, and all three lists are then permuted with
    // that one order.
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
        return key == 0 ? points[l].x < points[r].x : points[l].y < points[r].y;
    });
    auto permute = [&](auto& v) {
        // A full copy is needed because order holds absolute positions into the list.
        auto copy = v;
        for (std::size_t i = 0; i < order.size(); ++i) v[first + i] = copy[order[i]];
    };
    permute(points);
    permute(parallel);
    if (!parallelIds.empty()) permute(parallelIds);
}

int Frame_FirstIndexAtX(const std::vector<cad::Point2d>& points, double value) {
    // Binary search: the points must already be sorted ascending by x.
    return int(std::partition_point(points.begin(), points.end(),
                                    [value](const cad::Point2d& p) { return p.x < value; }) -
               points.begin());
}

int Frame_FirstIndexAtY(const std::vector<cad::Point2d>& points, double value) {
    return int(std::partition_point(points.begin(), points.end(),
                                    [value](const cad::Point2d& p) { return p.y < value; }) -
               points.begin());
}

void Frame_DropLinesInside(int from, Frame_List& frames, const Frame_Segments& s,
                           std::vector<char>& horzAlive, std::vector<char>& vertAlive) {
    // The sorted starts limit each frame to the segments of its band.
    for (auto& f : frames) {
        Frame_EnsureInnerBox(*f);
        const double* box = f->InnerBox;
        auto inside = [&f](const cad::Point2d& p) { return Frame_InsideInnerBox(*f, p.x, p.y); };
        for (int h = std::max(from, Frame_FirstIndexAtY(s.HorzStarts, box[2])); h < int(s.HorzStarts.size());
             ++h) {
            // The starts are sorted by y, so once one reaches the top of the box no later segment
            // can lie inside it.
            if (s.HorzStarts[h].y >= box[3]) break;
            if (inside(s.HorzStarts[h]) && inside(s.HorzEnds[h])) horzAlive[h] = 0;
        }
        for (int v = Frame_FirstIndexAtX(s.VertStarts, box[0]); v < int(s.VertStarts.size()); ++v) {
            if (s.VertStarts[v].x >= box[1]) break;
            if (inside(s.VertStarts[v]) && inside(s.VertEnds[v])) vertAlive[v] = 0;
        }
    }
}

void Frame_LinesToRectangles(Frame_Segments& s, cad::ObjectId spaceId, cad::ObjectId layerId,
                             Frame_List& result) {
    const int nH0 = int(s.HorzStarts.size());
    const int nV0 = int(s.VertStarts.size());
    // Horizontals are sorted by start y and verticals by start x; every FirstIndexAt call and
    // early break below relies on this order.
    Frame_SortPointPairs(s.HorzStarts, 0, nH0 - 1, 1, s.HorzEnds, s.HorzIds);
    Frame_SortPointPairs(s.VertStarts, 0, nV0 - 1, 0, s.VertEnds, s.VertIds);

    // Horizontal segments joined to vertical ones at both ends.
    std::vector<char> lowerTouched(nV0, 0), upperTouched(nV0, 0), keep(nH0, 0);
    for (int h = 0; h < nH0; ++h) {
        const cad::Point2d P = s.HorzStarts[h], Q = s.HorzEnds[h];
        // The join tolerance grows with the side: a 400-long horizontal allows 0.2.
        const double t = (Q.x - P.x) / 2000.0;
        int lowerIdx = -1, upperIdx = -1;
        // The first vertical segment from k on, below `last`, whose lower or
        // upper end the point touches; the end touched is noted.
        auto joinAt = [&](const cad::Point2d& p, int k, int last) {
            for (; k < last; ++k) {
                if (s.VertStarts[k].x > p.x + t) break;
                if (touches(p, s.VertStarts[k], t)) return lowerIdx = k;
                if (touches(p, s.VertEnds[k], t)) return upperIdx = k;
            }
            return -1;
        };
        // The left search stops before the last vertical, and the right search starts after the
        // left side found, so one vertical never serves as both sides.
        const int left = joinAt(P, Frame_FirstIndexAtX(s.VertStarts, P.x - t), nV0 - 1);
        if (left < 0) continue;
        const bool right =
            joinAt(Q, std::max(Frame_FirstIndexAtX(s.VertStarts, Q.x - t), left + 1), nV0) >= 0;
        // The ends are marked once a left side is found, whether or not a right side is found.
        if (lowerIdx >= 0) lowerTouched[lowerIdx] = 1;
        if (upperIdx >= 0) upperTouched[upperIdx] = 1;
        keep[h] = right;
    }
    // Only horizontals are compacted here, so the touched flags still match the vertical
    // positions.
    keepHorz(s, keep);
    const int nH1 = int(s.HorzStarts.size());

    // Vertical segments joined to horizontal ones at both ends.
    keep.assign(nV0, 0);
    for (int v = 0; v < nV0; ++v) {
        const cad::Point2d P = s.VertStarts[v], Q = s.VertEnds[v];
        const double t = (Q.y - P.y) / 2000.0;
        int m = -1;
        if (!lowerTouched[v]) {
            // The lower search stops before the last horizontal. The upper search starts after the
            // horizontal it found, or from the lowest index found by y alone when the lower end
            // was already marked.
            for (int i = Frame_FirstIndexAtY(s.HorzStarts, P.y - t); i < nH1 - 1; ++i) {
                if (s.HorzStarts[i].y > P.y + t) break;
                if (touches(P, s.HorzStarts[i], t) || touches(P, s.HorzEnds[i], t)) {
                    m = i;
                    break;
                }
            }
            if (m < 0) continue;
        }
        if (!upperTouched[v]) {
            bool found = false;
            for (int i = std::max(Frame_FirstIndexAtY(s.HorzStarts, Q.y - t), m + 1); i < nH1; ++i) {
                if (s.HorzStarts[i].y > Q.y + t) break;
                if (touches(Q, s.HorzStarts[i], t) || touches(Q, s.HorzEnds[i], t)) {
                    found = true;
                    break;
                }
            }
            if (!found) continue;
        }
        keep[v] = 1;
    }
    // From here on the vertical positions are the compacted ones; the touched flags are not used
    // again.
    keepVert(s, keep);
    const int nH = int(s.HorzStarts.size());
    const int nV = int(s.VertStarts.size());

    // Tops are looked up by their left end: the horizontal segments in order
    // of the left end's x.
    std::vector<int> byLeftX(nH);
    std::iota(byLeftX.begin(), byLeftX.end(), 0);
    std::stable_sort(byLeftX.begin(), byLeftX.end(),
                     [&](int l, int r) { return s.HorzStarts[l].x < s.HorzStarts[r].x; });
    // Dropped segments are only flagged, because the walks below index the lists by position.
    std::vector<char> horzAlive(nH, 1), vertAlive(nV, 1);

    Frame_List local;
    std::vector<int> tops;
    // The last horizontal is never a bottom: a top must have a later position.
    for (int j = 0; j < nH - 1; ++j) {
        if (horzAlive[j]) {
            const cad::Point2d P = s.HorzStarts[j], Q = s.HorzEnds[j];
            const double t = (Q.x - P.x) / 2000.0;
            const int kL = Frame_FirstIndexAtX(s.VertStarts, P.x - t);
            const int kR = Frame_FirstIndexAtX(s.VertStarts, Q.x - t);
            tops.clear();
            auto it = std::partition_point(byLeftX.begin(), byLeftX.end(),
                                           [&](int i) { return s.HorzStarts[i].x <= P.x - t; });
            for (; it != byLeftX.end() && s.HorzStarts[*it].x < P.x + t; ++it) {
                const int i = *it;
                // A top starts and ends within t of the bottom's ends in x and lies more than t
                // away in y; being later in the y order, it lies above.
                if (i > j && horzAlive[i] && std::fabs(s.HorzEnds[i].x - Q.x) < t &&
                    std::fabs(s.HorzStarts[i].y - P.y) > t)
                    tops.push_back(i);
            }
            // Tops are tried from lowest to highest. Each top that finds both sides yields a
            // frame, so a bottom, a middle line and a top give two frames.
            std::sort(tops.begin(), tops.end());
            for (int i : tops) {
                const cad::Point2d P2 = s.HorzStarts[i], Q2 = s.HorzEnds[i];
                int left = -1, right = -1;
                for (int k = kL; k < nV - 1; ++k) {
                    if (s.VertStarts[k].x > P.x + t) break;
                    // A left side runs from the bottom's left end up to the top's left end; the
                    // right side below is matched the same way at the right ends.
                    if (vertAlive[k] && touches(P, s.VertStarts[k], t) && touches(P2, s.VertEnds[k], t)) {
                        left = k;
                        break;
                    }
                }
                if (left < 0) continue;
                for (int k = std::max(kR, left + 1); k < nV; ++k) {
                    if (s.VertStarts[k].x > Q.x + t) break;
                    if (vertAlive[k] && touches(Q, s.VertStarts[k], t) && touches(Q2, s.VertEnds[k], t)) {
                        right = k;
                        break;
                    }
                }
                if (right < 0) continue;
                auto frame = std::make_unique<Plot_Drawing1>();
                frame->Kind = Frame_KindLines;
                // Source ids are ordered bottom, top, left, right.
                frame->SourceIds = {s.HorzIds[j], s.HorzIds[i], s.VertIds[left], s.VertIds[right]};
                frame->SpaceId = spaceId;
                cad::Extents3d window;
                for (const cad::Point2d& p : {P, Q, P2, Q2}) window.addPoint(cad::Point3d(p.x, p.y, 0.0));
                // The frame is kept only when Frame_SetWindow succeeds.
                if (Frame_SetWindow(*frame, layerId, window, 1.0)) local.push_back(std::move(frame));
            }
        }
        // Every 300 frames the batch loses its overlaps, segments inside its frames are flagged,
        // and it moves to the result. Only horizontals after j are flagged, since those up to j
        // have been walked.
        if (local.size() >= 300) {
            Ui_ProgressStep();
            Frame_DropOverlaps(local);
            Frame_DropLinesInside(j + 1, local, s, horzAlive, vertAlive);
            prependAll(local, result);
        }
    }
    // The final batch of fewer than 300 frames gets no overlap or inside-line pass.
    prependAll(local, result);
    // The lists end holding every segment not flagged inside a frame, including the sides used by
    // the frames found.
    keepHorz(s, horzAlive);
    keepVert(s, vertAlive);
}
