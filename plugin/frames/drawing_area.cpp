#include "frames/drawing_area.h"

#include "frames/frame_lines.h"
#include "frames/put_frame_state.h"

#include "core/block_nesting.h"
#include "core/cad_helper.h"
#include "core/ucs_context.h"

#include "cad/db_object.h"
#include "cad/symbol_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point2d;
using cad::Point3d;

namespace {

constexpr double kSamePoint = 1e-5;

using Points = std::vector<Point2d>;

// A list of segments as two parallel point lists.
struct Segments {
    Points Starts;
    Points Ends;

    std::size_t size() const { return Starts.size(); }
    void add(const Point2d& s, const Point2d& e) {
        Starts.push_back(s);
        Ends.push_back(e);
    }
    void removeAt(std::size_t i) {
        Starts.erase(Starts.begin() + std::ptrdiff_t(i));
        Ends.erase(Ends.begin() + std::ptrdiff_t(i));
    }
};

// The working data of one computation.
struct AreaWork {
    Segments H, V;
    std::vector<double> X, Y; // coordinates already in use
    bool HasBox = false;
    double MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
};

Point2d placed(const Point2d& p, const cad::Matrix3d& xform) {
    Point3d q(p.x, p.y, 0.0);
    q.transformBy(xform);
    return Point2d(q.x, q.y);
}

} // namespace

// ---- gathering --------------------------------------------------------------

Frame_HiddenLayers Frame_HiddenLayers::OfCommand() {
    Frame_HiddenLayers hidden;
    hidden.Frozen.insert(App_CadHelper.FrozenLayers.begin(), App_CadHelper.FrozenLayers.end());
    hidden.Off.insert(App_CadHelper.OffLayers.begin(), App_CadHelper.OffLayers.end());
    return hidden;
}

Frame_HiddenLayers Frame_HiddenLayers::OfDatabase(cad::Database* db) {
    Frame_HiddenLayers hidden;
    cad::LayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, OpenMode::forRead) != cad::Status::ok) return hidden;
    const std::vector<ObjectId> ids = table->recordIds(true);
    table->close();
    for (ObjectId id : ids) {
        ObjectPtr<cad::LayerTableRecord> layer(id, OpenMode::forRead);
        if (!layer) continue;
        if (layer->isFrozen()) hidden.Frozen.insert(id);
        if (layer->isOff()) hidden.Off.insert(id);
    }
    return hidden;
}

void Frame_SegmentsOfLine(const cad::Line* line, Points& starts, Points& ends) {
    if (!line || line->startPoint().distanceTo(line->endPoint()) <= kSamePoint) return;
    starts.emplace_back(line->startPoint().x, line->startPoint().y);
    ends.emplace_back(line->endPoint().x, line->endPoint().y);
}

void Frame_SegmentsOfPolyline(const cad::Entity* polyline, Points& starts, Points& ends) {
    std::vector<Point3d> points;
    if (!Frame_PolylinePoints(polyline, points)) return;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        starts.emplace_back(points[i].x, points[i].y);
        ends.emplace_back(points[i + 1].x, points[i + 1].y);
    }
}

bool Frame_HasAttributes(const cad::BlockReference* reference) {
    if (!reference) return false;
    for (ObjectId id : reference->attributeIds()) {
        ObjectPtr<cad::Entity> attribute(id, OpenMode::forRead);
        if (attribute) return true;
    }
    return false;
}

void Frame_SegmentsOfBlock(const cad::BlockReference* reference, Points& starts, Points& ends,
                           const Frame_HiddenLayers& hidden) {
    if (!reference) return;
    // The walk keeps its own stack, so that the depth of a drawing's nesting
    // never deepens the program's stack; each level gathers the points of
    // its definition and hands them, placed by its reference, to the level
    // above.
    struct Level {
        ObjectId Block;
        cad::Matrix3d Xform;
        std::vector<ObjectId> Ids;
        std::size_t Next = 0;
        Points Starts, Ends;
    };
    std::vector<std::unique_ptr<Level>> stack;
    std::unordered_set<ObjectId> onPath;
    long visits = 0;
    auto enter = [&](ObjectId block, const cad::Matrix3d& xform) {
        auto level = std::make_unique<Level>();
        level->Block = block;
        level->Xform = xform;
        ObjectPtr<cad::BlockTableRecord> definition(block, OpenMode::forRead);
        if (definition) level->Ids = definition->entityIds();
        onPath.insert(block);
        stack.push_back(std::move(level));
    };
    enter(reference->blockTableRecord(), reference->blockTransform());

    while (!stack.empty()) {
        Level& top = *stack.back();
        if (top.Next < top.Ids.size()) {
            ObjectPtr<cad::Entity> entity(top.Ids[top.Next++], OpenMode::forRead);
            if (!entity || entity->visibility() == cad::Visibility::invisible ||
                hidden.Frozen.count(entity->layerId()))
                continue;
            if (auto* nested = cad::objectCast<cad::BlockReference>(entity.get())) {
                // A definition already on the path holds itself: walking it
                // again would never end. Nesting deeper than the host draws,
                // and references beyond what a drawing holds, are left out.
                if (onPath.count(nested->blockTableRecord())) continue;
                if (stack.size() >= std::size_t(Cad_MaxNestingDepth)) {
                    Cad_ReportNestingCut(Cad_NestingCut::Depth);
                    continue;
                }
                if (visits >= Cad_MaxNestedVisits) {
                    Cad_ReportNestingCut(Cad_NestingCut::Visits);
                    continue;
                }
                ++visits;
                enter(nested->blockTableRecord(), nested->blockTransform());
                continue;
            }
            if (hidden.Off.count(entity->layerId())) continue;
            if (auto* line = cad::objectCast<cad::Line>(entity.get()))
                Frame_SegmentsOfLine(line, top.Starts, top.Ends);
            else
                Frame_SegmentsOfPolyline(entity.get(), top.Starts, top.Ends);
            continue;
        }
        std::unique_ptr<Level> done = std::move(stack.back());
        stack.pop_back();
        onPath.erase(done->Block);
        Points& outStarts = stack.empty() ? starts : stack.back()->Starts;
        Points& outEnds = stack.empty() ? ends : stack.back()->Ends;
        for (std::size_t i = 0; i < done->Starts.size(); ++i) {
            outStarts.push_back(placed(done->Starts[i], done->Xform));
            outEnds.push_back(placed(done->Ends[i], done->Xform));
        }
    }
}

void Frame_SegmentsOfBlock(const cad::BlockReference* reference, Points& starts, Points& ends) {
    Frame_SegmentsOfBlock(reference, starts, ends, Frame_HiddenLayers::OfCommand());
}

void Frame_SegmentsOfEntity(const cad::Entity* entity, Points& starts, Points& ends,
                            const Frame_HiddenLayers& hidden) {
    if (auto* line = cad::objectCast<cad::Line>(entity))
        Frame_SegmentsOfLine(line, starts, ends);
    else if (auto* reference = cad::objectCast<cad::BlockReference>(entity))
        Frame_SegmentsOfBlock(reference, starts, ends, hidden);
    else
        Frame_SegmentsOfPolyline(entity, starts, ends);
}

// ---- classification and snapping ------------------------------------------

namespace {

// The first value of the list within t of v, or null.
const double* Frame_FindNearValue(const std::vector<double>& list, double v, double t) {
    for (const double& w : list)
        if (std::fabs(w - v) <= t) return &w;
    return nullptr;
}

// v takes the first listed value within t; a value without one joins the list.
void Frame_SnapValue(std::vector<double>& list, double& v, double t) {
    if (const double* w = Frame_FindNearValue(list, v, t))
        v = *w;
    else
        list.push_back(v);
}

void Frame_GrowBox(AreaWork& work, const Point2d& p) {
    if (!work.HasBox) {
        work.HasBox = true;
        work.MinX = work.MaxX = p.x;
        work.MinY = work.MaxY = p.y;
        return;
    }
    work.MinX = std::min(work.MinX, p.x);
    work.MaxX = std::max(work.MaxX, p.x);
    work.MinY = std::min(work.MinY, p.y);
    work.MaxY = std::max(work.MaxY, p.y);
}

// Files the segment as horizontal or vertical (within a thousandth of its
// extents), snapped onto the coordinates in use, or drops it as oblique.
void Frame_ClassifySegment(AreaWork& work, Point2d a, Point2d b) {
    // Coordinates that are no numbers (a damaged drawing) cannot be ordered.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    const double dx = std::fabs(b.x - a.x), dy = std::fabs(b.y - a.y);
    const double t = (dx + dy) / 1000.0;
    if (dy < t) {
        if (b.x < a.x) std::swap(a, b);
        double y = (a.y + b.y) / 2.0;
        Frame_SnapValue(work.Y, y, t);
        Frame_SnapValue(work.X, a.x, t);
        Frame_SnapValue(work.X, b.x, t);
        a.y = b.y = y;
        work.H.add(a, b);
    } else if (dx < t) {
        if (b.y < a.y) std::swap(a, b);
        double x = (a.x + b.x) / 2.0;
        Frame_SnapValue(work.X, x, t);
        Frame_SnapValue(work.Y, a.y, t);
        Frame_SnapValue(work.Y, b.y, t);
        a.x = b.x = x;
        work.V.add(a, b);
    } else {
        return;
    }
    Frame_GrowBox(work, a);
    Frame_GrowBox(work, b);
}

// ---- joining and cutting ---------------------------------------------------

// The two ends, among those of segments i and j, farthest apart (a later pair
// only when strictly farther); true when the segments overlap or touch.
bool Frame_SpanOfTwo(const Segments& s, std::size_t i, std::size_t j, Point2d& from, Point2d& to) {
    const Point2d pairs[6][2] = {{s.Starts[i], s.Starts[j]}, {s.Starts[i], s.Ends[j]},
                                 {s.Ends[i], s.Starts[j]},   {s.Ends[i], s.Ends[j]},
                                 {s.Starts[i], s.Ends[i]},   {s.Starts[j], s.Ends[j]}};
    double best = -1.0;
    for (const auto& pair : pairs) {
        const double d = pair[0].distanceTo(pair[1]);
        if (d > best) {
            best = d;
            from = pair[0];
            to = pair[1];
        }
    }
    const double lengths = s.Starts[i].distanceTo(s.Ends[i]) + s.Starts[j].distanceTo(s.Ends[j]);
    return best <= lengths + kSamePoint;
}

// Joins the overlapping or touching segments of each line (exactly equal y
// for horizontal ones, x for vertical ones). Only segments of one line are
// ever joined, so each line is handled on its own, in list order.
void Frame_MergeCollinear(Segments& s, bool horizontal) {
    std::map<double, std::vector<std::size_t>> lines;
    for (std::size_t i = 0; i < s.size(); ++i) lines[horizontal ? s.Starts[i].y : s.Starts[i].x].push_back(i);
    std::vector<char> removed(s.size(), 0);
    for (auto& [key, members] : lines) {
        (void)key;
        for (std::size_t a = 0; a < members.size(); ++a) {
            const std::size_t i = members[a];
            if (removed[i]) continue;
            for (std::size_t b = a + 1; b < members.size(); ++b) {
                const std::size_t j = members[b];
                if (removed[j]) continue;
                Point2d from, to;
                if (!Frame_SpanOfTwo(s, i, j, from, to)) continue;
                if (horizontal ? to.x < from.x : to.y < from.y) std::swap(from, to);
                s.Starts[i] = from;
                s.Ends[i] = to;
                removed[j] = 1;
                b = a; // test the grown segment again against all after it
            }
        }
    }
    std::size_t out = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (removed[i]) continue;
        s.Starts[out] = s.Starts[i];
        s.Ends[out] = s.Ends[i];
        ++out;
    }
    s.Starts.resize(out);
    s.Ends.resize(out);
}

// Cuts every segment of `cut` where a segment of `by`, which runs the other
// way, crosses it or ends on it inside; pieces are appended to `cut` and are
// cut in their turn.
void cutBy(Segments& cut, const Segments& by, bool cutHorizontal) {
    auto along = [cutHorizontal](const Point2d& p) { return cutHorizontal ? p.x : p.y; };
    auto across = [cutHorizontal](const Point2d& p) { return cutHorizontal ? p.y : p.x; };
    for (std::size_t i = 0; i < cut.size(); ++i) {
        for (std::size_t j = 0; j < by.size(); ++j) {
            const double at = along(by.Starts[j]), level = across(cut.Starts[i]);
            if (along(cut.Starts[i]) + kSamePoint < at && at < along(cut.Ends[i]) - kSamePoint &&
                across(by.Starts[j]) - kSamePoint < level && level < across(by.Ends[j]) + kSamePoint) {
                const Point2d point = cutHorizontal ? Point2d(at, level) : Point2d(level, at);
                const Point2d end = cut.Ends[i];
                cut.Ends[i] = point;
                cut.add(point, end);
            }
        }
    }
}

// Cuts every horizontal segment where a vertical one crosses or meets it
// inside, then every vertical one where a horizontal one does.
void Frame_SplitAtCrossings(Segments& H, Segments& V) {
    cutBy(H, V, true);
    cutBy(V, H, false);
}

// ---- the walk ---------------------------------------------------------------

enum class Move { Down, Right, Up, Left };

// Takes the first segment of the move's kind whose named end is at p: its
// other end joins the outline and the segment leaves the copies.
bool Frame_TakeNextSegment(Segments& H, Segments& V, Move move, const Point2d& p, Points& outline) {
    const bool vertical = move == Move::Down || move == Move::Up;
    // Down and left arrive at a segment's end, up and right leave from its start.
    const bool atEnd = move == Move::Down || move == Move::Left;
    Segments& s = vertical ? V : H;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const Point2d& named = atEnd ? s.Ends[i] : s.Starts[i];
        if (!named.isEqualTo(p)) continue;
        outline.push_back(atEnd ? s.Starts[i] : s.Ends[i]);
        s.removeAt(i);
        return true;
    }
    return false;
}

// The clockwise walk around the cell above and around the centre (the
// origin); empty when it does not close.
Points Frame_TraceOutline(Segments H, Segments V) {
    Points outline;
    for (std::size_t i = 0; i < H.size(); ++i) {
        if (H.Starts[i].y > 0.0 && H.Starts[i].x < 0.0 && H.Ends[i].x > 0.0) {
            outline = {H.Starts[i], H.Ends[i]};
            H.removeAt(i);
            break;
        }
    }
    if (outline.empty()) return outline;

    while (!outline.back().isEqualTo(outline.front())) {
        const Point2d p = outline.back(), prev = outline[outline.size() - 2];
        Move tries[3];
        if (prev.x > p.x) {
            tries[0] = Move::Up, tries[1] = Move::Left, tries[2] = Move::Down;
        } else if (prev.x == p.x && prev.y < p.y) {
            tries[0] = Move::Right, tries[1] = Move::Up, tries[2] = Move::Left;
        } else if (prev.x == p.x && prev.y > p.y) {
            tries[0] = Move::Left, tries[1] = Move::Down, tries[2] = Move::Right;
        } else { // rightwards, or no movement
            tries[0] = Move::Down, tries[1] = Move::Right, tries[2] = Move::Up;
        }
        bool moved = false;
        for (Move m : tries)
            if ((moved = Frame_TakeNextSegment(H, V, m, p, outline))) break;
        if (!moved) break;
    }
    if (!outline.back().isEqualTo(outline.front())) outline.clear();
    return outline;
}

// L0 ... L3 of the outline: least x then least y, greatest x then least y,
// greatest x then greatest y, least x then greatest y.
std::array<Point2d, 4> cornersOfOutline(const Points& outline) {
    std::array<Point2d, 4> L;
    L.fill(outline.front());
    for (const Point2d& p : outline) {
        if (p.x < L[0].x || (p.x == L[0].x && p.y < L[0].y)) L[0] = p;
        if (p.x > L[1].x || (p.x == L[1].x && p.y < L[1].y)) L[1] = p;
        if (p.x > L[2].x || (p.x == L[2].x && p.y > L[2].y)) L[2] = p;
        if (p.x < L[3].x || (p.x == L[3].x && p.y > L[3].y)) L[3] = p;
    }
    return L;
}

} // namespace

void Frame_ComputeDrawingArea() {
    using S = PutFrame_State;
    Segments gathered;
    const Frame_HiddenLayers hidden = Frame_HiddenLayers::OfCommand();
    for (ObjectId id : S::FrameIds) {
        ObjectPtr<cad::Entity> entity(id, OpenMode::forRead);
        if (!entity) continue;
        Frame_SegmentsOfEntity(entity.get(), gathered.Starts, gathered.Ends, hidden);
        auto* reference = cad::objectCast<cad::BlockReference>(entity.get());
        std::wstring name;
        if (reference && Frame_HasAttributes(reference) &&
            Cad_Helper::GetBlockName(reference->blockTableRecord(), name))
            S::AttsyncBlocks.push_back(name);
    }

    AreaWork work;
    for (std::size_t i = 0; i < gathered.size(); ++i) {
        Point2d a = gathered.Starts[i], b = gathered.Ends[i];
        App_UcsContext.WcsToUcs2d(a);
        App_UcsContext.WcsToUcs2d(b);
        Frame_ClassifySegment(work, a, b);
    }

    // Without lines both ways, the plotted extents of the selection give the
    // box and its sides.
    if (work.H.size() == 0 || work.V.size() == 0) {
        const cad::Extents3d ext = App_UcsContext.GetIdsPlotExtents(S::FrameIds);
        if (ext.isValidExtents()) {
            work.HasBox = true;
            work.MinX = ext.minPoint().x, work.MaxX = ext.maxPoint().x;
            work.MinY = ext.minPoint().y, work.MaxY = ext.maxPoint().y;
            work.H.add({work.MinX, work.MinY}, {work.MaxX, work.MinY});
            work.H.add({work.MinX, work.MaxY}, {work.MaxX, work.MaxY});
            work.V.add({work.MinX, work.MinY}, {work.MinX, work.MaxY});
            work.V.add({work.MaxX, work.MinY}, {work.MaxX, work.MaxY});
        }
        // Nothing measurable either: the box of what was kept, or none at all.
    }

    const Point2d centre((work.MinX + work.MaxX) / 2.0, (work.MinY + work.MaxY) / 2.0);
    for (Segments* s : {&work.H, &work.V})
        for (std::size_t i = 0; i < s->size(); ++i) {
            s->Starts[i] = Point2d(s->Starts[i].x - centre.x, s->Starts[i].y - centre.y);
            s->Ends[i] = Point2d(s->Ends[i].x - centre.x, s->Ends[i].y - centre.y);
        }

    Frame_MergeCollinear(work.H, true);
    Frame_MergeCollinear(work.V, false);
    Frame_SplitAtCrossings(work.H, work.V);
    std::vector<ObjectId> noIds;
    Frame_SortPointPairs(work.H.Starts, 0, int(work.H.size()) - 1, 1, work.H.Ends, noIds);
    Frame_SortPointPairs(work.V.Starts, 0, int(work.V.size()) - 1, 0, work.V.Ends, noIds);

    Points outline = Frame_TraceOutline(work.H, work.V);
    std::array<Point2d, 4> L;
    if (!outline.empty()) {
        L = cornersOfOutline(outline);
    } else {
        const double w = work.MaxX - work.MinX, h = work.MaxY - work.MinY;
        L = {Point2d(-w / 2, -h / 2), Point2d(w / 2, -h / 2), Point2d(w / 2, h / 2), Point2d(-w / 2, h / 2)};
    }
    std::array<Point2d, 4> corners;
    for (int k = 0; k < 4; ++k) corners[k] = Point2d(centre.x + L[k].x, centre.y + L[k].y);

    auto toWorld = [](Point2d p) {
        App_UcsContext.UcsToWcs2d(p);
        return p;
    };
    S::OutlineSegments.clear();
    for (const Segments* s : {&work.H, &work.V})
        for (std::size_t i = 0; i < s->size(); ++i) {
            S::OutlineSegments.push_back(toWorld(s->Starts[i]));
            S::OutlineSegments.push_back(toWorld(s->Ends[i]));
        }
    S::AreaOutline.clear();
    for (const Point2d& p : outline) S::AreaOutline.push_back(toWorld(p));
    for (int k = 0; k < 4; ++k) {
        S::CornerOffsets[k] = toWorld(L[k]);
        S::Corners[k] = toWorld(corners[k]);
    }
    S::Centre = toWorld(centre);
}
