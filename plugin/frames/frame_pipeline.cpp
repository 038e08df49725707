#include "frames/frame_pipeline.h"

#include "frames/frame_lines.h"
#include "frames/frame_markers.h"

#include "core/cad_helper.h"
#include "core/config.h"
#include "core/ucs_context.h"
#include "core/ui_progress.h"

#include "cad/curves.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/other_entities.h"
#include "cad/spatial_index.h"
#include "cad/symbol_tables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Frames of one batch are flushed into the result every this many.
constexpr std::size_t kBatchSize = 50;

std::unordered_set<cad::ObjectId> hiddenLayers() {
    std::unordered_set<cad::ObjectId> set(App_CadHelper.FrozenLayers.begin(),
                                          App_CadHelper.FrozenLayers.end());
    set.insert(App_CadHelper.OffLayers.begin(), App_CadHelper.OffLayers.end());
    return set;
}

// Whether the reference's X axis, seen in the UCS, lies at a multiple of 90
// degrees: only then do all such references of one block share a verdict.
bool atRightAngle(const cad::BlockReference* reference) {
    cad::Point3d o(0, 0, 0), x(1, 0, 0);
    const cad::Matrix3d m = reference->blockTransform();
    o.transformBy(m);
    x.transformBy(m);
    App_UcsContext.WcsToUcs(o);
    App_UcsContext.WcsToUcs(x);
    const double angle = std::atan2(x.y - o.y, x.x - o.x);
    const double quarter = std::numbers::pi / 2;
    const double rest = std::fabs(angle / quarter - std::round(angle / quarter));
    return rest < 1e-9;
}

std::unique_ptr<Plot_Drawing1> makeRecord(int kind, cad::ObjectId source, cad::ObjectId spaceId,
                                          cad::ObjectId layerId, const cad::Extents3d& window, double scale) {
    auto record = std::make_unique<Plot_Drawing1>();
    record->Kind = kind;
    record->SourceIds[0] = source;
    record->SpaceId = spaceId;
    if (!Frame_SetWindow(*record, layerId, window, scale)) return nullptr;
    return record;
}

bool outlineWalk(const cad::BlockReference* reference, const cad::Point3d& p, const cad::Point3d& q,
                 Frame_TransformStack& stack, const std::unordered_set<cad::ObjectId>& hidden) {
    const double minX = std::min(p.x, q.x), maxX = std::max(p.x, q.x);
    const double minY = std::min(p.y, q.y), maxY = std::max(p.y, q.y);
    const double t = ((maxX - minX) + (maxY - minY)) / 1500.0;
    bool left = false, right = false, top = false, bottom = false;

    cad::ObjectPtr<cad::BlockTableRecord> def(reference->blockTableRecord(), cad::OpenMode::forRead);
    if (!def) return false;
    for (cad::ObjectId id : def->entityIds()) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead);
        if (!e || cad::objectCast<cad::Wipeout>(e.get()) || e->visibility() != cad::Visibility::visible ||
            hidden.count(e->layerId()))
            continue;
        if (auto* nested = cad::objectCast<cad::BlockReference>(e.get())) {
            if (Frame_BlockHasOutline(nested, p, q, stack)) return true;
            continue;
        }
        cad::Point2d lo, hi;
        if (Frame_RectFromPolyline(e.get(), true, stack, lo, hi)) {
            if (std::fabs(lo.x - minX) < t && std::fabs(hi.x - maxX) < t && std::fabs(lo.y - minY) < t &&
                std::fabs(hi.y - maxY) < t)
                return true;
            continue;
        }
        if (auto* line = cad::objectCast<cad::Line>(e.get())) {
            cad::Point3d a = line->startPoint(), b = line->endPoint();
            Frame_TransformByStack(a, stack);
            Frame_TransformByStack(b, stack);
            App_UcsContext.WcsToUcs(a);
            App_UcsContext.WcsToUcs(b);
            if (!left && Frame_EdgeMatches(a, b, minX, minY, minX, maxY, t)) left = true;
            if (!right && Frame_EdgeMatches(a, b, maxX, minY, maxX, maxY, t)) right = true;
            if (!top && Frame_EdgeMatches(a, b, minX, maxY, maxX, maxY, t)) top = true;
            if (!bottom && Frame_EdgeMatches(a, b, minX, minY, maxX, minY, t)) bottom = true;
            if (left && right && top && bottom) return true;
        }
    }
    return false;
}

} // namespace

bool Frame_AcceptPolyline(const Temp_Id& candidate, Frame_List& batch, cad::ObjectId spaceId,
                          cad::ObjectId layerId) {
    {
        cad::ObjectPtr<cad::Entity> entity(candidate.EntityId, cad::OpenMode::forRead);
        if (!entity || !Frame_IsRectPolyline(entity.get())) return false;
    }
    auto record =
        makeRecord(Frame_KindPolyline, candidate.EntityId, spaceId, layerId, candidate.Extents, 1.0);
    if (!record) return false;
    batch.insert(batch.begin(), std::move(record));
    return true;
}

void Frame_AcceptBlock(const Temp_Id& candidate, Frame_List& batch, cad::ObjectId spaceId,
                       cad::ObjectId layerId) {
    double scale = 1.0;
    {
        cad::ObjectPtr<cad::BlockReference> ref(candidate.EntityId, cad::OpenMode::forRead);
        if (!ref) return;
        scale = std::fabs(ref->scaleFactors().x);
    }
    if (auto record =
            makeRecord(Frame_KindBlockRef, candidate.EntityId, spaceId, layerId, candidate.Extents, scale))
        batch.push_back(std::move(record));
}

void Frame_AcceptOutlinedBlock(const Temp_Id& candidate, Frame_List& result, cad::ObjectId spaceId,
                               cad::ObjectId layerId, std::unordered_set<cad::ObjectId>& frameBlockIds,
                               std::unordered_set<cad::ObjectId>& nonFrameBlockIds,
                               Frame_SlantedOutlineCache& slanted) {
    cad::ObjectPtr<cad::BlockReference> ref(candidate.EntityId, cad::OpenMode::forRead);
    if (!ref) return;
    const double scale = std::fabs(ref->scaleFactors().x);
    const cad::ObjectId def = ref->blockTableRecord();
    const bool right = atRightAngle(ref.get());
    auto& frameIds = right ? frameBlockIds : slanted.FrameBlockIds;
    auto& nonFrameIds = right ? nonFrameBlockIds : slanted.NonFrameBlockIds;
    if (frameIds.count(def)) {
        ref.close();
        if (auto r = makeRecord(Frame_KindBlockRef, candidate.EntityId, spaceId, layerId, candidate.Extents,
                                scale))
            result.push_back(std::move(r));
        return;
    }
    if (nonFrameIds.count(def)) return;
    const bool dynamic = ref->isDynamicBlock();
    const cad::Extents3d box = App_UcsContext.GetPlotExtentsEx(ref.get());
    Frame_TransformStack stack;
    const bool outlined =
        !box.isEmpty() && Frame_BlockHasOutline(ref.get(), box.minPoint(), box.maxPoint(), stack);
    ref.close();
    if (!outlined) {
        if (!dynamic) nonFrameIds.insert(def);
        return;
    }
    if (auto r =
            makeRecord(Frame_KindBlockRef, candidate.EntityId, spaceId, layerId, candidate.Extents, scale)) {
        result.push_back(std::move(r));
        if (!dynamic) frameIds.insert(def);
    }
}

bool Frame_BlockHasOutline(const cad::BlockReference* reference, cad::Point3d p, cad::Point3d q,
                           Frame_TransformStack& stack) {
    if (!reference) return false;
    stack.push_back(reference->blockTransform());
    const bool found = outlineWalk(reference, p, q, stack, hiddenLayers());
    stack.pop_back();
    return found;
}

void Frame_SortByArea(std::vector<Temp_Id>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Temp_Id& a, const Temp_Id& b) { return a.Area > b.Area; });
}

void Frame_MakeCandidate(int kind, cad::ObjectId id, std::vector<Temp_Id>& list) {
    Temp_Id c;
    c.Kind = kind;
    c.EntityId = id;
    c.Extents = App_UcsContext.GetIdPlotExtents(id);
    const cad::Point3d lo = c.Extents.minPoint(), hi = c.Extents.maxPoint();
    c.MinPoint = cad::Point3d(lo.x, lo.y, 0.0);
    c.MaxPoint = cad::Point3d(hi.x, hi.y, 0.0);
    const double w = hi.x - lo.x, h = hi.y - lo.y;
    if (kind == 0) {
        const double d = std::hypot(w, h);
        if (w > 0.002 * d && h > 0.002 * d) return;
    } else {
        c.Area = (h * 0.001) * (w * 0.001);
    }
    list.push_back(c);
}

void Frame_ClassifyCandidates(const std::vector<cad::ObjectId>& ids, std::vector<Temp_Id>& candidates,
                              std::vector<Temp_Id>& lines) {
    const auto hidden = hiddenLayers();
    for (cad::ObjectId id : ids) {
        int kind = -1;
        {
            cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead);
            if (!e) continue;
            if (cad::objectCast<cad::BlockReference>(e.get())) {
                kind = 2;
            } else if (e->visibility() != cad::Visibility::visible || hidden.count(e->layerId())) {
                continue;
            } else if (cad::objectCast<cad::Polyline>(e.get()) || cad::objectCast<cad::Polyline2d>(e.get()) ||
                       cad::objectCast<cad::Polyline3d>(e.get())) {
                kind = 1;
            } else if (ZUzuz_Config.LooseLineFrames && cad::objectCast<cad::Line>(e.get())) {
                kind = 0;
            }
        }
        if (kind == 0)
            Frame_MakeCandidate(0, id, lines);
        else if (kind > 0)
            Frame_MakeCandidate(kind, id, candidates);
    }
}

void Frame_DropContainedCandidates(Frame_List& frames, std::vector<Temp_Id>& candidates, std::size_t start) {
    const Frame_BoxIndex index = Frame_IndexInnerBoxes(frames);
    auto inside = [](const double* b, const cad::Point3d& p) {
        return b[0] < p.x && p.x < b[1] && b[2] < p.y && p.y < b[3];
    };
    std::size_t out = start;
    for (std::size_t i = start; i < candidates.size(); ++i) {
        const Temp_Id& c = candidates[i];
        bool dropped = false;
        for (int f : index.near(c.MinPoint.x, c.MinPoint.y)) {
            if (inside(frames[f]->InnerBox, c.MinPoint) && inside(frames[f]->InnerBox, c.MaxPoint)) {
                frames[f]->HasContents = true;
                dropped = true;
                break;
            }
        }
        if (!dropped) candidates[out++] = c;
    }
    candidates.resize(out);
}

void Frame_DropBlank(Frame_List& frames) {
    cad::Extents3d all;
    for (const auto& f : frames)
        if (f->Kind != Frame_KindBlockRef && !f->HasContents) {
            all.addPoint(cad::Point3d(f->MinPoint.x, f->MinPoint.y, 0));
            all.addPoint(cad::Point3d(f->MaxPoint.x, f->MaxPoint.y, 0));
        }
    if (all.isEmpty()) return;
    Cad_ZoomToShow(all);

    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    const cad::ObjectId markerLayer = Cad_Helper::EnsureLayer(L"Temp_PlotLayer");
    // The markers of the frames draw their diagonals: neither they nor
    // anything else on the marker layer count as contents.
    auto counts = [&](cad::ObjectId id) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead);
        return e && e->layerId() != markerLayer && !e->isKindOf(Temp_PlotRec::desc()) &&
               !e->isKindOf(Temp_PlotRec2::desc());
    };
    std::unordered_map<cad::ObjectId, std::unique_ptr<cad::SpatialIndex>> indexes;
    auto indexOf = [&](const Plot_Drawing1& f) -> const cad::SpatialIndex* {
        cad::ObjectId space = f.SpaceId;
        if (space.isNull()) {
            cad::ObjectPtr<cad::Entity> src(f.SourceIds[0], cad::OpenMode::forRead);
            if (src) space = src->blockId();
        }
        if (space.isNull()) return nullptr;
        auto& slot = indexes[space];
        if (!slot) slot = std::make_unique<cad::SpatialIndex>(db, space);
        return slot.get();
    };

    std::erase_if(frames, [&](const std::unique_ptr<Plot_Drawing1>& fp) {
        const Plot_Drawing1& f = *fp;
        if (f.Kind == Frame_KindBlockRef || f.HasContents) return false;
        const cad::SpatialIndex* index = indexOf(f);
        if (!index) return false;
        // The fence runs in world coordinates; the window is in the UCS.
        auto world = [](double x, double y) {
            cad::Point3d p(x, y, 0);
            App_UcsContext.UcsToWcs(p);
            return cad::Point2d(p.x, p.y);
        };
        for (cad::ObjectId id : index->fence({world(f.MinPoint.x - 0.001, f.MinPoint.y - 0.001),
                                              world(f.MaxPoint.x + 0.001, f.MaxPoint.y + 0.001)})) {
            {
                cad::ObjectPtr<cad::Viewport> vp(id, cad::OpenMode::forRead);
                if (!vp) continue;
            }
            const cad::Point3d c = Ucs_Context::GetExtentsCentre(App_UcsContext.GetIdPlotExtents(id));
            if (f.MinPoint.x < c.x && c.x < f.MaxPoint.x && f.MinPoint.y < c.y && c.y < f.MaxPoint.y)
                return false;
        }
        const double w = f.MaxPoint.x - f.MinPoint.x, h = f.MaxPoint.y - f.MinPoint.y;
        const double x0 = f.MinPoint.x + 0.025 * w, x1 = f.MaxPoint.x - 0.025 * w;
        const double y0 = f.MinPoint.y + 0.025 * h, y1 = f.MaxPoint.y - 0.025 * h;
        for (int n : {3, 15, 90}) {
            std::vector<cad::Point2d> fence;
            for (const cad::Point3d& p : Frame_BuildZigzagFence(x0, y0, x1, y1, n))
                fence.push_back(world(p.x, p.y));
            for (cad::ObjectId id : index->fence(fence))
                if (counts(id)) return false;
        }
        return true;
    });
}

void Frame_DetectPipeline(Plot_List1& list, std::vector<cad::ObjectId> ids, cad::ObjectId spaceId,
                          Frame_SlantedOutlineCache& slantedCache) {
    if (!spaceId.isNull()) Cad_Helper::ActivateLayoutOf(spaceId);
    App_UcsContext.Prepare(true);
    const cad::ObjectId layerId = Cad_Helper::EnsureLayer(L"Temp_PlotLayer");
    Cad_Helper::SetLayerState(layerId, Cad_LayerOff, false);
    Cad_Helper::SetLayerState(layerId, Cad_LayerFrozen, false);
    Cad_Helper::SetLayerState(layerId, Cad_LayerLocked, false);
    Cad_Helper::SetLayerState(layerId, Cad_LayerPlottable, false);

    std::vector<Temp_Id> candidates, lines;
    Ui_ProgressStep();
    Frame_ClassifyCandidates(ids, candidates, lines);
    Ui_ProgressStep();
    Frame_SortByArea(candidates);

    Frame_List batch, result;
    // Judged candidates are taken out by compaction: `out` is where the next
    // kept candidate goes.
    std::size_t out = 0;
    for (std::size_t j = 0; j < candidates.size(); ++j) {
        if (batch.size() >= kBatchSize) {
            Ui_ProgressStep();
            Frame_DropOverlaps(batch);
            // Compact the kept ones before j, then drop contained ones after it.
            std::move(candidates.begin() + std::ptrdiff_t(j), candidates.end(),
                      candidates.begin() + std::ptrdiff_t(out));
            candidates.resize(candidates.size() - (j - out));
            j = out;
            Frame_DropContainedCandidates(batch, candidates, j + 1);
            for (auto& f : batch) result.push_back(std::move(f));
            batch.clear();
        }
        const Temp_Id c = candidates[j];
        bool remove = false;
        if (c.Kind == 1) {
            remove = Frame_AcceptPolyline(c, batch, spaceId, layerId);
        } else if (c.Kind == 2) {
            if (ZUzuz_Config.AllBlocksAreFrames) {
                Frame_AcceptBlock(c, batch, spaceId, layerId);
                remove = true;
            } else if (ZUzuz_Config.OutlinedBlocksOnly) {
                Frame_AcceptOutlinedBlock(c, result, spaceId, layerId, list.FrameBlockIds,
                                          list.NonFrameBlockIds, slantedCache);
                remove = true;
            }
        }
        if (!remove) candidates[out++] = c;
    }
    candidates.resize(out);
    for (auto& f : batch) result.push_back(std::move(f));
    batch.clear();

    if (ZUzuz_Config.LooseLineFrames) {
        Ui_ProgressStep();
        Frame_DropOverlaps(result);
        std::vector<cad::ObjectId> rest;
        rest.reserve(candidates.size() + lines.size());
        for (const Temp_Id& c : candidates) rest.push_back(c.EntityId);
        for (const Temp_Id& c : lines) rest.push_back(c.EntityId);
        lines.clear();
        Ui_ProgressStep();
        Frame_Segments segments;
        Frame_CollectSegments(result, rest, segments);
        Frame_LinesToRectangles(segments, spaceId, layerId, result);
    }
    Ui_ProgressStep();
    Frame_DropOverlaps(result);
    if (ZUzuz_Config.ExcludeBlankFrames) {
        Ui_ProgressStep();
        Frame_DropBlank(result);
    }
    for (auto& f : result) list.AllFrames.push_back(std::move(f));
}
