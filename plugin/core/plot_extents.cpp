// Extents as plotted: the measuring operations of Ucs_Context, the block
// walk and the store of block contents boxes that spares the frame searches
// walking one definition again for every candidate reference.
#include "core/plot_extents.h"
#include "core/ucs_context.h"

#include "core/block_nesting.h"

#include "core/cad_helper.h"
#include "core/cad_helper_detail.h"

#include "cad/dictionary.h"
#include "cad/entities.h"
#include "cad/commands.h"

#include <algorithm>
#include <cmath>

using cad::Extents3d;
using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point3d;
using cad::Status;

namespace {

// Classes of drawn text whose zero-size boxes stand for nothing on paper.
bool isTchTextClass(const cad::Entity* e) {
    // A class that cannot be found counts as neither text class.
    const cad::RxClass* cls = e->isA();
    if (!cls) return false;
    return cad_helper_detail::EqualsNoCase(cls->dxfName(), L"TCH_TEXT") ||
           cad_helper_detail::EqualsNoCase(cls->dxfName(), L"TCH_MTEXT");
}

// Cuts a box to another in x and y, at z 0. An empty intersection is refused
// by the extents record, which then keeps its box.
void cutInPlane(Extents3d& box, const Extents3d& by) {
    const Point3d& a0 = box.minPoint();
    const Point3d& a1 = box.maxPoint();
    const Point3d& b0 = by.minPoint();
    const Point3d& b1 = by.maxPoint();
    // Both corners are computed from the old box before set replaces it, so reading through the
    // references is sound. Example: (0,0)-(10,10) cut by (5,-5)-(20,5) gives (5,0)-(10,5).
    box.set(Point3d(std::max(a0.x, b0.x), std::max(a0.y, b0.y), 0),
            Point3d(std::min(a1.x, b1.x), std::min(a1.y, b1.y), 0));
}

// The clip of a reference: its extension dictionary's "ACAD_FILTER" entry
// and that dictionary's "SPATIAL" filter. See Ucs_Context::ClipToSpatialFilter.
bool clipBySpatialFilter(const cad::BlockReference* ref, Extents3d& ext) {
    // False means no clip applies: no dictionary, no filter entry, or an inverted filter; the box
    // is then unchanged.
    if (!ref || ref->extensionDictionary().isNull()) return false;
    ObjectPtr<cad::Dictionary> extDict(ref->extensionDictionary(), OpenMode::forRead);
    if (!extDict) return false;
    ObjectId filterDictId;
    if (extDict->getAt(L"ACAD_FILTER", filterDictId) != Status::ok) return false;
    // Each dictionary is closed before the next object is opened.
    extDict.close();
    ObjectPtr<cad::Dictionary> filterDict(filterDictId, OpenMode::forRead);
    if (!filterDict) return false;
    ObjectId filterId;
    if (filterDict->getAt(L"SPATIAL", filterId) != Status::ok) return false;
    filterDict.close();
    ObjectPtr<cad::SpatialFilter> filter(filterId, OpenMode::forRead);
    if (!filter || filter->isInverted()) return false;
    Extents3d bounds;
    // A filter was found but its bounds could not be used: true is returned with the box left as
    // it was.
    if (filter->queryBounds(bounds, ref) != Status::ok || bounds.isEmpty() || ext.isEmpty()) return true;
    cutInPlane(ext, bounds);
    return true;
}

} // namespace

// ---- the store --------------------------------------------------------------

Ucs_ExtentsCache::~Ucs_ExtentsCache() {
    // Detaches from every watched database and from the editor.
    for (cad::Database* db : watched_) db->removeReactor(this);
    cad::editor().removeReactor(this);
}

void Ucs_ExtentsCache::SyncLayers(const std::vector<ObjectId>& frozen, const std::vector<ObjectId>& off) {
    // Unchanged layer lists keep the store; any change replaces the sets and forgets every box,
    // since the walk skips frozen and off layers.
    if (frozen == frozenList_ && off == offList_) return;
    frozenList_ = frozen;
    offList_ = off;
    frozen_ = std::unordered_set<ObjectId>(frozen.begin(), frozen.end());
    off_ = std::unordered_set<ObjectId>(off.begin(), off.end());
    Forget();
}

void Ucs_ExtentsCache::Forget() {
    entries_.clear();
    cut_.clear();
    cutBlocks_.clear();
}

void Ucs_ExtentsCache::ListenToCommands() {
    // Removing first keeps repeated calls from adding the store twice.
    cad::editor().removeReactor(this);
    cad::editor().addReactor(this);
}

void Ucs_ExtentsCache::watch(cad::Database* db) {
    if (!db) return;
    // Each database is watched once.
    if (std::find(watched_.begin(), watched_.end(), db) != watched_.end()) return;
    db->addReactor(this);
    watched_.push_back(db);
}

// Public entry point: the height and cut results are dropped.
Ucs_ExtentsCache::Contents Ucs_ExtentsCache::ContentsOf(ObjectId blockId, int level) {
    int height = 0;
    bool cut = false;
    return lookup(blockId, level, height, cut);
}

Ucs_ExtentsCache::Contents Ucs_ExtentsCache::lookup(ObjectId blockId, int level, int& height, bool& cut) {
    auto kept = [](const Entry& entry) {
        Contents c;
        c.Opened = true;
        c.Counted = entry.Counted;
        c.Box = entry.Box;
        return c;
    };
    // Uncut walks are keyed by block alone and reused at any level where level plus the stored
    // height stays within the depth limit. Example: with a limit of 8, a block of height 3 is
    // reused at level 5 but not at level 6.
    if (auto it = entries_.find(blockId); it != entries_.end() && level + it->second.Height <= Cad_MaxNestingDepth) {
        height = it->second.Height;
        cut = false;
        return kept(it->second);
    }
    // Walks that dropped deep references hold only for the level they were made at, so they are
    // keyed by block and level and report height 0.
    if (auto it = cut_.find(CutKey{blockId, level}); it != cut_.end()) {
        height = 0;
        cut = true;
        return kept(it->second);
    }
    return walk(blockId, level, height, cut);
}

Ucs_ExtentsCache::Contents Ucs_ExtentsCache::walk(ObjectId blockId, int level, int& height, bool& cut) {
    Contents c;
    height = 0;
    cut = false;
    std::vector<ObjectId> ids;
    {
        // The definition is opened only long enough to copy its entity ids, before each entity is
        // opened on its own.
        ObjectPtr<cad::BlockTableRecord> block(blockId, OpenMode::forRead);
        if (!block) return c;
        ids = block->allEntityIds();
    }
    c.Opened = true;
    // The definition's database is watched so later edits to it forget the store.
    watch(blockId.database());

    for (ObjectId id : ids) {
        if (id.isErased()) continue;
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        // An entity that cannot be opened makes the result incomplete, and incomplete results are
        // never stored.
        if (!e) {
            c.Complete = false;
            continue;
        }
        const cad::Entity* ent = e.get();
        // The first rule that applies decides.
        if (dynamic_cast<const cad::Wipeout*>(ent)) continue;
        // Invisible entities and those on frozen layers count for nothing, nested references
        // included.
        if (ent->visibility() == cad::Visibility::invisible) continue;
        if (frozen_.count(ent->layerId())) continue;
        const auto* nested = dynamic_cast<const cad::BlockReference*>(ent);
        // A nested reference on an off layer is still walked: its contents
        // may lie on layers that are on.
        if (!nested && off_.count(ent->layerId())) continue;
        if (dynamic_cast<const cad::Hatch*>(ent)) continue;
        if (dynamic_cast<const cad::Text*>(ent) || dynamic_cast<const cad::MText*>(ent)) continue;
        if (dynamic_cast<const cad::Spline*>(ent)) continue;
        if (dynamic_cast<const cad::Dimension*>(ent) || dynamic_cast<const cad::ProxyEntity*>(ent)) continue;
        if (nested) {
            // Deeper than the host draws: left out, as on the sheet.
            if (level + 1 > Cad_MaxNestingDepth) {
                // A reference one level deeper than the limit is dropped, flagged as cut and
                // reported.
                cut = true;
                Cad_ReportNestingCut(Cad_NestingCut::Depth);
                continue;
            }
            int innerHeight = 0;
            bool innerCut = false;
            // Nested definitions go through lookup, so each is walked at most once while stored
            // entries stay valid.
            Contents inner = lookup(nested->blockTableRecord(), level + 1, innerHeight, innerCut);
            // Height is one more than the deepest inner height: a block holding a reference to a
            // block of plain lines gets height 1.
            height = std::max(height, innerHeight + 1);
            cut = cut || innerCut;
            if (!inner.Complete) c.Complete = false;
            if (!inner.Counted) continue;
            Extents3d box = inner.Box;
            // The inner box moves into this definition's coordinates by the reference's transform
            // and is then clipped by its filter.
            box.transformBy(nested->blockTransform());
            clipBySpatialFilter(nested, box);
            c.Box.addExt(box);
            c.Counted = true;
            continue;
        }
        Extents3d box;
        if (ent->getGeomExtents(box) != Status::ok || box.isEmpty()) continue;
        const double w = box.maxPoint().x - box.minPoint().x;
        const double h = box.maxPoint().y - box.minPoint().y;
        // Zero-size boxes of the named text classes are ignored; other classes count even when
        // zero-sized.
        if (w < 1e-9 && h < 1e-9 && isTchTextClass(ent)) continue;
        c.Box.addExt(box);
        c.Counted = true;
    }

    if (c.Complete) {
        const Entry entry{c.Counted, height, c.Box};
        // A cut result is stored per level and its block noted in cutBlocks_ so that touched still
        // finds it.
        if (cut) {
            cut_[CutKey{blockId, level}] = entry;
            cutBlocks_.insert(blockId);
        } else {
            entries_[blockId] = entry;
        }
    }
    return c;
}

void Ucs_ExtentsCache::touched(const cad::DbObject* obj) {
    // Nothing stored means nothing to forget.
    if ((entries_.empty() && cutBlocks_.empty()) || !obj) return;
    auto kept = [&](ObjectId id) { return entries_.count(id) != 0 || cutBlocks_.count(id) != 0; };
    const bool keptDefinition = kept(obj->objectId());
    const bool inKeptDefinition = dynamic_cast<const cad::Entity*>(obj) && kept(obj->ownerId());
    // A change to a stored definition, to an entity owned by one, or to any spatial filter forgets
    // the whole store.
    if (keptDefinition || inKeptDefinition || dynamic_cast<const cad::SpatialFilter*>(obj)) Forget();
}

void Ucs_ExtentsCache::objectAppended(const cad::Database*, const cad::DbObject* obj) {
    touched(obj);
}

void Ucs_ExtentsCache::objectModified(const cad::Database*, const cad::DbObject* obj) {
    touched(obj);
}

void Ucs_ExtentsCache::objectErased(const cad::Database*, const cad::DbObject* obj, bool) {
    touched(obj);
}

void Ucs_ExtentsCache::goodbye(const cad::Database* db) {
    // A closing database is unwatched and every box forgotten.
    std::erase_if(watched_, [db](const cad::Database* w) { return w == db; });
    Forget();
}

// Only the outermost command bounds the store: host commands that a command
// runs inside itself keep it.
void Ucs_ExtentsCache::commandBoundary() {
    if (cad::commandDepth() != 0) return;
    Forget();
    // The nesting reports are forgotten too, so each outermost command reports cuts again.
    Cad_ForgetNestingReports();
}

void Ucs_ExtentsCache::commandWillStart(const std::wstring&) {
    commandBoundary();
}

void Ucs_ExtentsCache::commandEnded(const std::wstring&) {
    commandBoundary();
}

void Ucs_ExtentsCache::commandCancelled(const std::wstring&) {
    commandBoundary();
}

void Ucs_ExtentsCache::commandFailed(const std::wstring&) {
    commandBoundary();
}

// ---- Ucs_Context: measuring -------------------------------------------------

Ucs_Context::Ucs_Context() : cache_(std::make_unique<Ucs_ExtentsCache>()) {}

Ucs_Context::~Ucs_Context() = default;

Extents3d Ucs_Context::plotExtents(const cad::Entity* entity, bool textsAsZero) {
    Extents3d ext;
    if (!entity) return ext;
    // The holder starts on the entity itself; with a UCS active, a transformed copy replaces it so
    // the box is measured on UCS axes.
    Cad_EntityCopy holder(entity, entity);
    // If the copy fails the entity is measured in world coordinates.
    if (UcsActive) {
        cad::Entity* copy = nullptr;
        if (entity->getTransformedCopy(WorldToUcs, copy) == Status::ok && copy) holder.Copy = copy;
    }
    const cad::Entity* e = holder.Copy;
    // Texts become a point box at the origin, not an empty box.
    if (textsAsZero && (dynamic_cast<const cad::Text*>(e) || dynamic_cast<const cad::MText*>(e)))
        return Extents3d(Point3d::origin(), Point3d::origin());
    if (auto* spline = dynamic_cast<const cad::Spline*>(e)) {
        GetSplineExtents(spline, ext);
    } else if (auto* mtext = dynamic_cast<const cad::MText*>(e)) {
        GetMTextExtents(mtext, ext);
    } else if (auto* ref = dynamic_cast<const cad::BlockReference*>(e)) {
        // When the contents counted nothing, the host's own extents of the reference are used.
        if (!GetBlockRefExtents(ref, ext)) ref->getGeomExtents(ext);
    } else {
        e->getGeomExtents(ext);
    }
    return ext;
}

Extents3d Ucs_Context::GetPlotExtents(const cad::Entity* entity) {
    return plotExtents(entity, false);
}

Extents3d Ucs_Context::GetPlotExtentsEx(const cad::Entity* entity) {
    return plotExtents(entity, true);
}

Extents3d Ucs_Context::GetIdPlotExtents(ObjectId id) {
    ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
    if (!e) return Extents3d();
    return GetPlotExtents(e.get());
}

Extents3d Ucs_Context::GetIdsPlotExtents(std::vector<ObjectId> ids) {
    Extents3d ext;
    // Each id is opened and measured by itself.
    for (ObjectId id : ids) ext.addExt(GetIdPlotExtents(id));
    return ext;
}

bool Ucs_Context::GetBlockRefExtents(const cad::BlockReference* reference, Extents3d& ext) {
    if (!reference) return false;
    // Layer lists are synced before every lookup, so a change of frozen or off layers drops stored
    // boxes.
    cache_->SyncLayers(App_CadHelper.FrozenLayers, App_CadHelper.OffLayers);
    Ucs_ExtentsCache::Contents contents = cache_->ContentsOf(reference->blockTableRecord());
    // False lets the caller fall back to the host's extents.
    if (!contents.Counted) return false;
    Extents3d box = contents.Box;
    box.transformBy(reference->blockTransform());
    clipBySpatialFilter(reference, box);
    ext.addExt(box);
    return true;
}

bool Ucs_Context::GetMTextExtents(const cad::MText* mtext, Extents3d& ext) {
    if (!mtext) return true;
    Extents3d written;
    cad::EntityList pieces;
    // The boxes of the exploded lines of text mark where text lies; the MText's own box is cut to
    // them in x and y.
    if (mtext->explode(pieces) == Status::ok) {
        for (const auto& piece : pieces) {
            if (!dynamic_cast<const cad::Text*>(piece.get())) continue;
            Extents3d box;
            if (piece->getGeomExtents(box) == Status::ok) written.addExt(box);
        }
    }
    pieces.clear();
    Extents3d own;
    mtext->getGeomExtents(own);
    // With no exploded text or no own box, the own box is used whole.
    if (!written.isEmpty() && !own.isEmpty()) cutInPlane(own, written);
    ext.addExt(own);
    return true;
}

void Ucs_Context::GetSplineExtents(const cad::Spline* spline, Extents3d& ext) {
    if (!spline) return;
    cad::Entity* polyline = nullptr;
    // The polyline's box is used when it is not empty; otherwise the spline's own box.
    if (spline->toPolyline(polyline, 20, 10000) == Status::ok && polyline) {
        std::unique_ptr<cad::Entity> owned(polyline);
        Extents3d box;
        if (owned->getGeomExtents(box) == Status::ok && !box.isEmpty()) {
            ext.addExt(box);
            return;
        }
    }
    Extents3d own;
    if (spline->getGeomExtents(own) == Status::ok) ext.addExt(own);
}

bool Ucs_Context::ClipToSpatialFilter(const cad::BlockReference* reference, Extents3d& ext) {
    return clipBySpatialFilter(reference, ext);
}

bool Ucs_Context::GetAttributeExtents(const cad::Attribute* attribute, Extents3d& ext) {
    // A null attribute adds nothing and still returns true.
    if (!attribute) return true;
    if (attribute->isMTextAttribute())
        GetMTextExtents(attribute->getMTextAttribute(), ext);
    else
        attribute->getGeomExtents(ext);
    // Unlike plotExtents, the box is measured in world coordinates and only then moved into the
    // UCS.
    if (UcsActive && !ext.isEmpty()) ext.transformBy(WorldToUcs);
    return true;
}

bool Ucs_Context::GetGeomExtents(const cad::Entity* entity, Extents3d& ext) {
    if (!entity) return true;
    entity->getGeomExtents(ext);
    if (UcsActive && !ext.isEmpty()) ext.transformBy(WorldToUcs);
    return true;
}
