/*
 * Keeps the shared drawing properties of entities (layer, linetype, colour, linetype scale, line
 * weight, visibility) and the default curve measurements built on a curve's parameter range. Layer
 * and linetype are held as object ids; when no database is at hand to resolve a name, it is parked
 * in a lazily allocated PendingNames holder until setDatabaseDefaults or a later setter turns it
 * into an id. Name lookups use the owning database, or else the one remembered by
 * setDatabaseDefaults or a copy. Transforming, copying and extents go through the sub* virtuals,
 * whose defaults here report notApplicable. Curve measurements all rest on getStartParam,
 * getEndParam and getPointAtParam.
 */
#include "cad/entity.h"

#include "cad/block_reference.h"
#include "cad/database.h"
#include "cad/draw_context.h"
#include "cad/symbol_tables.h"
#include "internal.h"

#include <cmath>

namespace cad {

CAD_RX_DEFINE_ABSTRACT(Entity, DbObject, L"AcDbEntity")
CAD_RX_DEFINE_ABSTRACT(Curve, Entity, L"AcDbCurve")

namespace {
// Returned by reference from the pending-name getters when no holder exists; at namespace scope it
// outlives every call.
const std::wstring kNoName;
}

// Allocates the holder on first use, so entities without unresolved names carry only a null
// pointer.
Entity::PendingNames& Entity::pending() {
    if (!pending_) pending_ = std::make_unique<PendingNames>();
    return *pending_;
}
const std::wstring& Entity::pendingLayer() const {
    return pending_ ? pending_->layer : kNoName;
}
const std::wstring& Entity::pendingLinetype() const {
    return pending_ ? pending_->linetype : kNoName;
}
void Entity::clearPendingLayer() {
    if (!pending_) return;
    pending_->layer.clear();
    // The holder is dropped once its empty() reports nothing left, restoring the null-pointer
    // state.
    if (pending_->empty()) pending_.reset();
}
void Entity::clearPendingLinetype() {
    if (!pending_) return;
    pending_->linetype.clear();
    if (pending_->empty()) pending_.reset();
}
const std::wstring& Entity::fileStyleName() const {
    return pending_ ? pending_->style : kNoName;
}
void Entity::setFileStyleName(const std::wstring& name) {
    pending().style = name;
    if (pending_->empty()) pending_.reset();
}

// The owning database wins; defaultsDb_, set by setDatabaseDefaults or copyEntityFrom, is used
// only while the entity has none.
Database* Entity::resolvingDatabase() const {
    return database() ? database() : defaultsDb_;
}

// An id that resolves to a layer record decides the answer; otherwise the name parked by a
// database-less setLayer is reported, which may be empty.
std::wstring Entity::layer() const {
    if (auto* l = peekAs<LayerTableRecord>(layer_)) return l->getName();
    return pendingLayer();
}

Status Entity::setLayer(ObjectId id) {
    CAD_ASSERT_WRITE();
    if (!peekAs<LayerTableRecord>(id)) return Status::invalidInput;
    // An entity already in a database may only point at a record of that database; a free entity
    // accepts a record from any.
    if (database() && id.database() != database()) return Status::invalidInput;
    layer_ = id;
    // The id now decides the layer, so the parked name must not be resolved again later by
    // setDatabaseDefaults.
    clearPendingLayer();
    return Status::ok;
}

Status Entity::setLayer(const std::wstring& name) {
    CAD_ASSERT_WRITE();
    if (name.empty()) return Status::invalidInput;
    // With a database to search, an unknown name fails with keyNotFound and leaves the entity
    // unchanged instead of being parked.
    if (Database* db = resolvingDatabase()) {
        ObjectId id = db->layerId(name);
        if (id.isNull()) return Status::keyNotFound;
        layer_ = id;
        clearPendingLayer();
        return Status::ok;
    }
    // With no database anywhere, the name is parked and the id nulled, so layer() reports this
    // name until setDatabaseDefaults resolves it.
    pending().layer = name;
    layer_ = ObjectId();
    return Status::ok;
}

Status Entity::setColor(const Color& c) {
    CAD_ASSERT_WRITE();
    // The background is a colour of drawing only.
    if (c.isBackground()) return Status::invalidInput;
    color_ = c;
    return Status::ok;
}

Status Entity::setColorIndex(int index) {
    // Accepts 0 through 256 inclusive; -1 or 257 return invalidInput before anything is written,
    // and the write check runs inside setColor.
    if (index < 0 || index > 256) return Status::invalidInput;
    return setColor(Color::fromIndex(index));
}

namespace {
// The attributes of a block reference, waiting or in the database.
template <class F> void forSubents(Entity* e, F&& f) {
    // Only block references yield sub-entities here; for other entities the callback never runs.
    // Pending attributes come first, then database ids that resolve to Attribute objects.
    auto* ref = dynamic_cast<BlockReference*>(e);
    if (!ref) return;
    for (auto& a : ref->pendingAttributes()) f(a.get());
    for (ObjectId id : ref->attributeIds())
        if (auto* a = peekAs<Attribute>(id)) f(a);
}
} // namespace

Status Entity::setLayer(ObjectId id, bool doSubents) {
    Status s = setLayer(id);
    // Attributes change only when the entity's own change succeeded, and their fields are written
    // directly.
    if (s == Status::ok && doSubents)
        forSubents(this, [&](Attribute* a) {
            a->layer_ = id;
            a->clearPendingLayer();
        });
    return s;
}

Status Entity::setColorIndex(int index, bool doSubents) {
    Status s = setColorIndex(index);
    if (s == Status::ok && doSubents)
        forSubents(this, [&](Attribute* a) { a->color_ = Color::fromIndex(index); });
    return s;
}

std::wstring Entity::linetype() const {
    if (auto* l = peekAs<LinetypeTableRecord>(linetype_)) return l->getName();
    // With neither a resolvable id nor a parked name the result is "ByLayer", not an empty string.
    return pendingLinetype().empty() ? std::wstring(L"ByLayer") : pendingLinetype();
}

Status Entity::setLinetype(ObjectId id) {
    CAD_ASSERT_WRITE();
    if (!peekAs<LinetypeTableRecord>(id)) return Status::invalidInput;
    if (database() && id.database() != database()) return Status::invalidInput;
    linetype_ = id;
    clearPendingLinetype();
    return Status::ok;
}

Status Entity::setLinetype(const std::wstring& name) {
    CAD_ASSERT_WRITE();
    if (name.empty()) return Status::invalidInput;
    if (Database* db = resolvingDatabase()) {
        ObjectId id = db->linetypeId(name);
        if (id.isNull()) return Status::keyNotFound;
        linetype_ = id;
        clearPendingLinetype();
        return Status::ok;
    }
    pending().linetype = name;
    linetype_ = ObjectId();
    return Status::ok;
}

Status Entity::setLinetypeScale(double s) {
    CAD_ASSERT_WRITE();
    // The negated comparison also rejects NaN and isfinite rejects infinity, so only finite
    // positive scales pass.
    if (!(s > 0) || !std::isfinite(s)) return Status::invalidInput;
    ltScale_ = s;
    // Marking the scale as set stops setDatabaseDefaults from replacing it with the database's
    // current scale.
    ltScaleSet_ = true;
    return Status::ok;
}

Status Entity::setLineWeight(int lw) {
    CAD_ASSERT_WRITE();
    lineWeight_ = lw;
    return Status::ok;
}

Status Entity::setVisibility(Visibility v) {
    CAD_ASSERT_WRITE();
    visibility_ = v;
    return Status::ok;
}

Status Entity::setDatabaseDefaults(Database* db) {
    if (!db) return Status::invalidInput;
    if (database() && database() != db) return Status::invalidInput;
    defaultsDb_ = db;
    // A null id or one from another database is replaced: the parked name is looked up in db, and
    // the database's current layer is used when no name is parked or the lookup returns a null id.
    // The name is then consumed either way.
    if (layer_.isNull() || layer_.database() != db) {
        ObjectId id = pendingLayer().empty() ? ObjectId() : db->layerId(pendingLayer());
        layer_ = id.isNull() ? db->clayer() : id;
        clearPendingLayer();
    }
    if (linetype_.isNull() || linetype_.database() != db) {
        ObjectId id = pendingLinetype().empty() ? ObjectId() : db->linetypeId(pendingLinetype());
        linetype_ = id.isNull() ? db->celtype() : id;
        clearPendingLinetype();
    }
    if (!ltScaleSet_) {
        double c = db->celtscale(); // a damaged file's value is not taken
        // A celtscale of 0, a negative value or NaN leaves the entity at 1.0.
        ltScale_ = c > 0 && std::isfinite(c) ? c : 1.0;
        ltScaleSet_ = true;
    }
    return Status::ok;
}

Status Entity::setPropertiesFrom(const Entity* o) {
    CAD_ASSERT_WRITE();
    if (!o) return Status::invalidInput;
    layer_ = o->layer_;
    linetype_ = o->linetype_;
    // Names are parked before the ids are checked because the lookups below read them back; a
    // source with no linetype of its own parks "ByLayer".
    pending().layer = o->layer();
    pending().linetype = o->linetype();
    // Ids from another database are replaced by the same-named record of this entity's database;
    // when that lookup returns null the name stays parked.
    if (database() && layer_.database() != database()) layer_ = database()->layerId(pendingLayer());
    if (database() && linetype_.database() != database())
        linetype_ = database()->linetypeId(pendingLinetype());
    if (!layer_.isNull()) clearPendingLayer();
    if (!linetype_.isNull()) clearPendingLinetype();
    color_ = o->color_;
    ltScale_ = o->ltScale_;
    ltScaleSet_ = true;
    lineWeight_ = o->lineWeight_;
    visibility_ = o->visibility_;
    return Status::ok;
}

Status Entity::transformBy(const Matrix3d& m) {
    CAD_ASSERT_WRITE();
    return subTransformBy(m);
}

Status Entity::getTransformedCopy(const Matrix3d& m, Entity*& copy) const {
    // Nulled first so callers see null whenever the subclass reports failure.
    copy = nullptr;
    return subGetTransformedCopy(m, copy);
}

Status Entity::subGetGeomExtents(Extents3d&) const {
    return Status::notApplicable;
}
Status Entity::subTransformBy(const Matrix3d&) {
    return Status::notApplicable;
}
Status Entity::subExplode(EntityList&) const {
    return Status::notApplicable;
}
bool Entity::subWorldDraw(DrawContext&) const {
    return true;
}
Status Entity::subErase(bool) {
    return Status::ok;
}

Status Entity::subGetTransformedCopy(const Matrix3d& m, Entity*& copy) const {
    // Works on a clone so the original is untouched; a failed transform deletes the clone and
    // leaves copy null, and on success the caller owns the new entity.
    auto* c = dynamic_cast<Entity*>(clone());
    if (!c) return Status::notApplicable;
    Status s = c->subTransformBy(m);
    if (s != Status::ok) {
        delete c;
        return s;
    }
    copy = c;
    return Status::ok;
}

void Entity::copyEntityFrom(const Entity& o) {
    DbObject::copyBaseFrom(o);
    layer_ = o.layer_;
    linetype_ = o.linetype_;
    // Deep copy, so the two entities never share one holder.
    pending_ = o.pending_ ? std::make_unique<PendingNames>(*o.pending_) : nullptr;
    // A copy outside any database can still resolve parked names against the database the source
    // lives in or took defaults from.
    defaultsDb_ = o.resolvingDatabase();
    color_ = o.color_;
    ltScale_ = o.ltScale_;
    ltScaleSet_ = o.ltScaleSet_;
    lineWeight_ = o.lineWeight_;
    visibility_ = o.visibility_;
}

void Entity::copyBaseFrom(const DbObject& other) {
    if (auto* e = dynamic_cast<const Entity*>(&other))
        copyEntityFrom(*e);
    else
        DbObject::copyBaseFrom(other);
}

// ---- curves ----

Status Curve::getStartPoint(Point3d& p) const {
    double t;
    // A failing parameter query is returned as is, without evaluating a point.
    Status s = getStartParam(t);
    return s == Status::ok ? getPointAtParam(t, p) : s;
}

Status Curve::getEndPoint(Point3d& p) const {
    double t;
    Status s = getEndParam(t);
    return s == Status::ok ? getPointAtParam(t, p) : s;
}

Status Curve::getDistAtParam(double param, double& dist) const {
    // Numerical arc length: fine steps of the parameter.
    double a, b;
    // Sums 512 chords between equally spaced parameters from the start to param, so a curved
    // length is slightly under-estimated; param within 1e-12 outside the range is accepted, and
    // param equal to the start gives 0.
    if (getStartParam(a) != Status::ok || getEndParam(b) != Status::ok) return Status::notApplicable;
    if (param < a - 1e-12 || param > b + 1e-12) return Status::invalidInput;
    const int n = 512;
    dist = 0;
    Point3d prev;
    getPointAtParam(a, prev);
    for (int i = 1; i <= n; ++i) {
        Point3d p;
        getPointAtParam(a + (param - a) * i / n, p);
        dist += prev.distanceTo(p);
        prev = p;
    }
    return Status::ok;
}

Status Curve::getArea(double& area) const {
    std::vector<Point3d> pts;
    // Shoelace formula on the samples using only x and y, wrapping from the last point to the
    // first; the absolute value ignores winding. For (0,0), (1,0), (1,1), (0,1) the sum is 2 and
    // the area 1.
    samplePoints(0.0, pts);
    if (pts.size() < 3) return Status::notApplicable;
    double a = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % pts.size()];
        a += p.x * q.y - q.x * p.y;
    }
    area = std::fabs(a) / 2;
    return Status::ok;
}

// Appends 257 points at equal parameter steps without clearing out; the first argument is ignored,
// failed evaluations are skipped, and nothing is added when either end parameter is unavailable.
void Curve::samplePoints(double, std::vector<Point3d>& out) const {
    double a, b;
    if (getStartParam(a) != Status::ok || getEndParam(b) != Status::ok) return;
    const int n = 256;
    for (int i = 0; i <= n; ++i) {
        Point3d p;
        if (getPointAtParam(a + (b - a) * i / n, p) == Status::ok) out.push_back(p);
    }
}

} // namespace cad
