#include "frames/frame_pipeline.h"

#include "frames/frame_lines.h"
#include "frames/frame_markers.h"

#include "core/block_nesting.h"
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
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <typeinfo>
#include <utility>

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

// One outline test: the hidden layers, and the nested references it visited.
struct OutlineWalk {
    std::unordered_set<cad::ObjectId> Hidden = hiddenLayers();
    long Visits = 0;
};

// The walk of one definition; the reference's transform is the last of the
// stack, whose size is the reference's nesting level.
bool outlineWalk(const cad::BlockReference* reference, const cad::Point3d& p, const cad::Point3d& q,
                 Frame_TransformStack& stack, OutlineWalk& walk) {
    const double minX = std::min(p.x, q.x), maxX = std::max(p.x, q.x);
    const double minY = std::min(p.y, q.y), maxY = std::max(p.y, q.y);
    const double t = ((maxX - minX) + (maxY - minY)) / 1500.0;
    bool left = false, right = false, top = false, bottom = false;

    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::BlockTableRecord> def(reference->blockTableRecord(), cad::OpenMode::forRead);
        if (!def) return false;
        ids = def->entityIds();
    }
    for (cad::ObjectId id : ids) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead);
        if (!e || cad::objectCast<cad::Wipeout>(e.get()) || e->visibility() != cad::Visibility::visible ||
            walk.Hidden.count(e->layerId()))
            continue;
        if (auto* nested = cad::objectCast<cad::BlockReference>(e.get())) {
            // As deep as the host draws, and no more references than a drawing holds.
            if (stack.size() >= std::size_t(Cad_MaxNestingDepth)) {
                Cad_ReportNestingCut(Cad_NestingCut::Depth);
                continue;
            }
            if (walk.Visits >= Cad_MaxNestedVisits) {
                Cad_ReportNestingCut(Cad_NestingCut::Visits);
                continue;
            }
            ++walk.Visits;
            stack.push_back(nested->blockTransform());
            const bool found = outlineWalk(nested, p, q, stack, walk);
            stack.pop_back();
            if (found) return true;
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

// Candidate kinds by class: 2 block reference (derived classes included),
// 1 light, 2D or 3D polyline, 0 line, -1 any other entity, and kNoEntity for
// an object that is no entity.
constexpr int kNoEntity = -2;

int kindOfClass(const cad::DbObject* object) {
    if (!cad::objectCast<cad::Entity>(object)) return kNoEntity;
    if (cad::objectCast<cad::BlockReference>(object)) return 2;
    if (cad::objectCast<cad::Polyline>(object) || cad::objectCast<cad::Polyline2d>(object) ||
        cad::objectCast<cad::Polyline3d>(object))
        return 1;
    if (cad::objectCast<cad::Line>(object)) return 0;
    return -1;
}

// The candidate kinds of the objects' classes, each class tested once: a
// class test reaches across the library boundary, and a drawing holds
// objects of a handful of classes.
class KindsByClass {
public:
    int of(const cad::DbObject* object) {
        const std::type_info* type = &typeid(*object);
        for (const auto& [known, kind] : known_)
            if (known == type) return kind;
        const int kind = kindOfClass(object);
        known_.emplace_back(type, kind);
        return kind;
    }

private:
    std::vector<std::pair<const std::type_info*, int>> known_;
};

// Opens the object for read without a class test; its class is tested by
// the caller.
class OpenedObject {
public:
    explicit OpenedObject(cad::ObjectId id) { cad::openObject(object_, id, cad::OpenMode::forRead); }
    ~OpenedObject() {
        if (object_) object_->close();
    }
    OpenedObject(const OpenedObject&) = delete;
    OpenedObject& operator=(const OpenedObject&) = delete;
    const cad::DbObject* get() const { return object_; }
    // The object as the entity its kind (not kNoEntity) says it is.
    const cad::Entity* entity() const { return static_cast<const cad::Entity*>(object_); }

private:
    cad::DbObject* object_ = nullptr;
};

// Whether an entity's layer is one of the remembered frozen or off layers;
// entities of one layer mostly come together, so the last answer is kept.
class HiddenLayers {
public:
    HiddenLayers() : set_(hiddenLayers()) {}
    bool has(cad::ObjectId layer) {
        if (layer != last_ || !known_) {
            last_ = layer;
            lastHidden_ = set_.count(layer) != 0;
            known_ = true;
        }
        return lastHidden_;
    }

private:
    std::unordered_set<cad::ObjectId> set_;
    cad::ObjectId last_;
    bool lastHidden_ = false;
    bool known_ = false;
};

// The extents as plotted of a candidate entity held open. A line or polyline
// plots as drawn: in the world UCS its extents as plotted are its geometric
// extents, which need none of the class tests of the general measure.
cad::Extents3d candidateExtents(int kind, const cad::Entity* entity) {
    if (kind == 2 || App_UcsContext.UcsActive) return App_UcsContext.GetPlotExtents(entity);
    cad::Extents3d extents;
    entity->getGeomExtents(extents);
    return extents;
}

// A line slanted by more than about 0.1 degree: its box is wider and taller
// than 0.002 of its diagonal.
bool isSlanted(const cad::Extents3d& extents) {
    const double w = extents.maxPoint().x - extents.minPoint().x,
                 h = extents.maxPoint().y - extents.minPoint().y;
    const double d = std::hypot(w, h);
    return w > 0.002 * d && h > 0.002 * d;
}

// The number of the first inner box of the index that holds both corners of
// the candidate strictly; -1 when none does.
int firstHolder(const Frame_BoxIndex& index, const Temp_Id& c) {
    return index.firstNear(c.MinPoint.x, c.MinPoint.y, [&](int i) {
        const Frame_BoxIndex::Box& box = index.box(i);
        return box.holds(c.MinPoint.x, c.MinPoint.y) && box.holds(c.MaxPoint.x, c.MaxPoint.y);
    });
}

// The place of a candidate in the area order: larger areas first, equal
// areas in list order; an area that is no number counts as the least.
struct AreaKey {
    double Area;
    std::uint32_t Position;
};

bool comesFirst(const AreaKey& a, const AreaKey& b) {
    return a.Area > b.Area || (a.Area == b.Area && a.Position < b.Position);
}

// The keys of the candidates grouped into area classes of one binary
// exponent each, largest class first and each class in list order: the
// classes come in area order, so that each needs a sort of its own only.
// Class g is Keys[Starts[g]] up to Keys[Starts[g + 1]].
struct AreaClasses {
    std::vector<AreaKey> Keys;
    std::vector<std::size_t> Starts;
};

AreaClasses classifyByArea(const std::vector<Temp_Id>& candidates) {
    // The sign and exponent bits of an area, turned so that a larger area
    // has the larger class (zeros of either sign in one class).
    auto classOf = [](double area) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(area == 0 ? 0.0 : area);
        const std::uint64_t ordered = (bits >> 63) ? ~bits : bits | (std::uint64_t(1) << 63);
        return std::size_t(ordered >> 52);
    };
    constexpr std::size_t kClasses = 4096;
    std::vector<AreaKey> keys;
    keys.reserve(candidates.size());
    std::vector<std::size_t> count(kClasses + 1, 0);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const double area = candidates[i].Area;
        keys.push_back(
            {std::isnan(area) ? -std::numeric_limits<double>::infinity() : area, std::uint32_t(i)});
        ++count[kClasses - 1 - classOf(keys.back().Area)];
    }
    AreaClasses classes;
    classes.Starts.assign(kClasses + 1, 0);
    for (std::size_t g = 0; g < kClasses; ++g) classes.Starts[g + 1] = classes.Starts[g] + count[g];
    classes.Keys.resize(keys.size());
    std::vector<std::size_t> next(classes.Starts.begin(), classes.Starts.end() - 1);
    for (const AreaKey& key : keys) classes.Keys[next[kClasses - 1 - classOf(key.Area)]++] = key;
    return classes;
}

// Keeps the candidates flagged in `keep`, in order.
void keepFlagged(std::vector<Temp_Id>& candidates, const std::vector<char>& keep) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i)
        if (keep[i]) candidates[out++] = candidates[i];
    candidates.resize(out);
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
    if (stack.size() >= std::size_t(Cad_MaxNestingDepth)) {
        Cad_ReportNestingCut(Cad_NestingCut::Depth);
        return false;
    }
    OutlineWalk walk;
    stack.push_back(reference->blockTransform());
    const bool found = outlineWalk(reference, p, q, stack, walk);
    stack.pop_back();
    return found;
}

void Frame_SortByArea(std::vector<Temp_Id>& candidates) {
    AreaClasses classes = classifyByArea(candidates);
    for (std::size_t g = 0; g + 1 < classes.Starts.size(); ++g)
        std::sort(classes.Keys.begin() + std::ptrdiff_t(classes.Starts[g]),
                  classes.Keys.begin() + std::ptrdiff_t(classes.Starts[g + 1]), comesFirst);
    // Place k takes the record from classes.Keys[k].Position: the records
    // move in place along the cycles of that permutation.
    std::vector<AreaKey>& keys = classes.Keys;
    constexpr std::uint32_t kMoved = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t start = 0; start < keys.size(); ++start) {
        if (keys[start].Position == kMoved || keys[start].Position == start) continue;
        const Temp_Id first = candidates[start];
        std::size_t to = start;
        for (;;) {
            const std::size_t from = keys[to].Position;
            keys[to].Position = kMoved;
            if (from == start) {
                candidates[to] = first;
                break;
            }
            candidates[to] = candidates[from];
            to = from;
        }
    }
}

void Frame_MakeCandidate(int kind, cad::ObjectId id, std::vector<Temp_Id>& list) {
    cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forRead);
    Frame_MakeCandidate(kind, id, entity.get(), list);
}

void Frame_MakeCandidate(int kind, cad::ObjectId id, const cad::Entity* entity, std::vector<Temp_Id>& list) {
    Temp_Id c;
    c.Kind = kind;
    c.EntityId = id;
    if (entity) c.Extents = candidateExtents(kind, entity);
    if (kind == 0 && isSlanted(c.Extents)) return;
    const cad::Point3d lo = c.Extents.minPoint(), hi = c.Extents.maxPoint();
    c.MinPoint = cad::Point3d(lo.x, lo.y, 0.0);
    c.MaxPoint = cad::Point3d(hi.x, hi.y, 0.0);
    if (kind != 0) c.Area = ((hi.y - lo.y) * 0.001) * ((hi.x - lo.x) * 0.001);
    list.push_back(c);
}

void Frame_ClassifyCandidates(const std::vector<cad::ObjectId>& ids, std::vector<Temp_Id>& candidates,
                              std::vector<cad::ObjectId>& lines) {
    // The classes are tested once per class. Lines are done in this pass:
    // only their ids are kept. The other candidates are counted first, so
    // that their records are written once into a list of the right size.
    KindsByClass kinds;
    HiddenLayers hidden;
    std::vector<signed char> kindOf(ids.size(), -1);
    std::size_t count = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const OpenedObject object(ids[i]);
        if (!object.get()) continue;
        const int kind = kinds.of(object.get());
        if (kind == kNoEntity) continue;
        const cad::Entity* e = object.entity();
        // Block references are candidates whatever their visibility and layer.
        if (kind != 2 && (e->visibility() != cad::Visibility::visible || hidden.has(e->layerId()))) continue;
        if (kind == 0) {
            if (ZUzuz_Config.LooseLineFrames && !isSlanted(candidateExtents(0, e))) lines.push_back(ids[i]);
        } else if (kind > 0) {
            kindOf[i] = static_cast<signed char>(kind);
            ++count;
        }
    }
    candidates.reserve(candidates.size() + count);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (kindOf[i] <= 0) continue;
        const OpenedObject object(ids[i]);
        if (object.get()) Frame_MakeCandidate(kindOf[i], ids[i], object.entity(), candidates);
    }
}

void Frame_DropContainedCandidates(Frame_List& frames, std::vector<Temp_Id>& candidates, std::size_t start) {
    const Frame_BoxIndex index = Frame_IndexInnerBoxes(frames);
    std::vector<char> keep(candidates.size(), 1);
    for (std::size_t i = start; i < candidates.size(); ++i) {
        const int holder = firstHolder(index, candidates[i]);
        if (holder < 0) continue;
        frames[std::size_t(holder)]->HasContents = true;
        keep[i] = 0;
    }
    keepFlagged(candidates, keep);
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
    const cad::ObjectId layerId = Frame_PrepareMarkerLayer();

    std::vector<Temp_Id> candidates;
    std::vector<cad::ObjectId> lines;
    Ui_ProgressStep();
    Frame_ClassifyCandidates(ids, candidates, lines);

    // The candidates are judged in area order (Frame_SortByArea). Before each
    // one, when the batch holds kBatchSize frames, the batch is flushed: its
    // overlaps are dropped, and so are the candidates not judged yet that lie
    // inside one of its frames, the first that holds them counting as having
    // contents. A candidate is looked up instead when its turn comes, among
    // the frames of the flushes before; the first flush holding it, and the
    // first frame of that batch, are the ones that would have dropped it. A
    // whole area class is looked up so before it is sorted: the frames
    // flushed before it hold its candidates whatever their order.
    Ui_ProgressStep();
    AreaClasses classes = classifyByArea(candidates);
    Frame_List batch, result;
    std::vector<Plot_Drawing1*> flushed; // the frames of the flushes so far, numbered as in the index
    Frame_BoxIndex flushedBoxes;
    auto droppedAsInside = [&](const Temp_Id& c) {
        const int holder = firstHolder(flushedBoxes, c);
        if (holder >= 0) flushed[std::size_t(holder)]->HasContents = true;
        return holder >= 0;
    };
    std::vector<cad::ObjectId> rest; // the candidates left after the judging, in area order
    for (std::size_t g = 0; g + 1 < classes.Starts.size(); ++g) {
        const auto first = classes.Keys.begin() + std::ptrdiff_t(classes.Starts[g]);
        auto last = classes.Keys.begin() + std::ptrdiff_t(classes.Starts[g + 1]);
        last = std::remove_if(first, last,
                              [&](const AreaKey& key) { return droppedAsInside(candidates[key.Position]); });
        std::sort(first, last, comesFirst);
        for (auto key = first; key != last; ++key) {
            const Temp_Id& c = candidates[key->Position];
            if (droppedAsInside(c)) continue;
            if (batch.size() >= kBatchSize) {
                Ui_ProgressStep();
                Frame_DropOverlaps(batch);
                for (auto& f : batch) {
                    Frame_AddInnerBox(flushedBoxes, int(flushed.size()), *f);
                    flushed.push_back(f.get());
                    result.push_back(std::move(f));
                }
                batch.clear();
            }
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
            if (!remove) rest.push_back(c.EntityId);
        }
    }
    candidates.clear();
    for (auto& f : batch) result.push_back(std::move(f));
    batch.clear();

    if (ZUzuz_Config.LooseLineFrames) {
        Ui_ProgressStep();
        Frame_DropOverlaps(result);
        rest.insert(rest.end(), lines.begin(), lines.end());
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
