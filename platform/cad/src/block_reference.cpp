#include "cad/block_reference.h"

#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/draw_context.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"
#include "internal.h"

#include <cmath>

namespace cad {

CAD_RX_DEFINE_MEMBERS(BlockReference, Entity, L"AcDbBlockReference", L"INSERT")
CAD_RX_DEFINE_MEMBERS(MInsertBlock, BlockReference, L"AcDbMInsertBlock", L"INSERT")
CAD_RX_DEFINE_MEMBERS(SpatialFilter, DbObject, L"AcDbSpatialFilter", L"SPATIAL_FILTER")

namespace {

// Nesting deeper than this is taken as a block that contains itself.
constexpr int kMaxDepth = 64;
// References nested in blocks, and instances of arrays, that one budget lets an operation
// draw or measure: a few levels of blocks that each hold many references of the next
// multiply beyond any drawing, and are cut off here. References that stand in a space
// themselves are as many as the file holds and are not counted.
constexpr long kMaxNested = NestingBudget::kLimit;
thread_local int depth = 0;
thread_local long nested = 0;
// A NestingBudget is in force: outermost references do not start a budget of their own.
thread_local bool shared = false;

struct DepthGuard {
    bool ok;
    DepthGuard() {
        if (depth == 0 && !shared) nested = 0;
        ++depth;
        ok = depth <= kMaxDepth && (depth == 1 ? nested <= kMaxNested : ++nested <= kMaxNested);
    }
    ~DepthGuard() { --depth; }
};

bool budgetSpent() { return nested > kMaxNested; }

// True when the transform maps the axes onto the axes (no rotation or skew),
// so that transforming a box gives the exact box of the transformed contents.
bool isAxisAligned(const Matrix3d& m) {
    for (int r = 0; r < 3; ++r) {
        int nonZero = 0;
        for (int c = 0; c < 3; ++c)
            if (std::fabs(m(r, c)) > 1e-12) ++nonZero;
        if (nonZero > 1) return false;
    }
    return true;
}

} // namespace

NestingBudget::NestingBudget(std::wstring operation) : operation_(std::move(operation)) {
    // Inside a reference that is being drawn, the budget in force goes on.
    if (shared || depth > 0) return;
    shared = installed_ = true;
    nested = 0;
}

NestingBudget::~NestingBudget() {
    if (!installed_) return;
    if (spent())
        reportLine(L"Block references nested in blocks passed " + std::to_wstring(kLimit) + L" in " + operation_ +
                   L"; the rest of their contents was left out.");
    shared = false;
    nested = 0;
}

bool NestingBudget::spent() const { return nested > kMaxNested; }

Status BlockReference::setBlockTableRecord(ObjectId id) {
    CAD_ASSERT_WRITE();
    if (!peekAs<BlockTableRecord>(id)) return Status::invalidInput;
    block_ = id;
    return Status::ok;
}

Status BlockReference::setPosition(const Point3d& p) { CAD_ASSERT_WRITE(); position_ = p; return Status::ok; }
Status BlockReference::setRotation(double r) { CAD_ASSERT_WRITE(); rotation_ = r; return Status::ok; }
Status BlockReference::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }

Status BlockReference::setScaleFactors(const Vector3d& s) {
    CAD_ASSERT_WRITE();
    if (s.x == 0 || s.y == 0 || s.z == 0) return Status::invalidInput;
    scale_ = s;
    return Status::ok;
}

Matrix3d BlockReference::blockTransform() const {
    Point3d origin;
    if (auto* b = peekAs<BlockTableRecord>(block_)) origin = b->origin();
    // The position is kept in world coordinates.
    return Matrix3d::translation(position_.asVector()) * Matrix3d::planeToWorld(normal_) *
           Matrix3d::rotation(rotation_, Vector3d::zAxis()) * Matrix3d::scaling(scale_.x, scale_.y, scale_.z) *
           Matrix3d::translation(-origin.asVector());
}

Status BlockReference::setBlockTransform(const Matrix3d& m) {
    CAD_ASSERT_WRITE();
    Vector3d X = m.xAxis(), Y = m.yAxis(), Z = m.zAxis();
    double sx = X.length(), sy = Y.length(), sz = Z.length();
    if (sx <= 0 || sy <= 0 || sz <= 0) return Status::degenerateGeometry;
    if (std::fabs(X.dotProduct(Y)) > 1e-9 * sx * sy || std::fabs(X.dotProduct(Z)) > 1e-9 * sx * sz ||
        std::fabs(Y.dotProduct(Z)) > 1e-9 * sy * sz)
        return Status::cannotScaleNonUniformly;
    Vector3d n = Z.normal();
    // A mirrored transform keeps the normal and turns the x scale negative.
    if (X.crossProduct(Y).dotProduct(Z) < 0) {
        sx = -sx;
        X = -X;
    }
    Vector3d xo = X.transformedBy(Matrix3d::worldToPlane(n));
    Point3d origin;
    if (auto* b = peekAs<BlockTableRecord>(block_)) origin = b->origin();
    normal_ = n;
    rotation_ = normalizeAngle(std::atan2(xo.y, xo.x));
    scale_ = {sx, sy, sz};
    position_ = origin.transformedBy(m);
    return Status::ok;
}

Status BlockReference::appendAttribute(ObjectId& id, Attribute* att) {
    id = ObjectId();
    if (!att) return Status::invalidInput;
    if (!database()) return Status::notInDatabase;
    if (!isWriteEnabled() || !isReadEnabled()) return Status::notOpenForWrite;
    if (att->database()) return Status::alreadyInDb;
    att->setDatabaseDefaults(database());
    Status s = database()->addObject(id, att, objectId());
    if (s != Status::ok) return s;
    attributes_.push_back(id);
    recordModified();
    return Status::ok;
}

Status BlockReference::appendAttribute(Attribute* att) {
    if (!att) return Status::invalidInput;
    if (database()) {
        ObjectId id;
        Status s = appendAttribute(id, att);
        if (s == Status::ok) att->close();
        return s;
    }
    pending_.emplace_back(att);
    return Status::ok;
}

ObjectId BlockReference::dynamicBlockTableRecord() const {
    auto* b = peekAs<BlockTableRecord>(block_);
    if (!b || !b->isAnonymous() || !database()) return block_;
    // An anonymous block made from a dynamic block names its definition in
    // its extended data: "AcDbBlockRepBTag", then the definition's handle.
    ResBufChain x(b->xData(L"AcDbBlockRepBTag"));
    for (ResBuf* rb = x.get(); rb; rb = rb->next)
        if (rb->restype == 1005) {
            ObjectId def = database()->idFromHandle(Handle(rb->integer));
            if (peekAs<BlockTableRecord>(def)) return def;
        }
    return block_;
}

bool BlockReference::isDynamicBlock() const {
    auto* b = peekAs<BlockTableRecord>(dynamicBlockTableRecord());
    return b && b->isDynamicBlock();
}

std::wstring BlockReference::effectiveName() const {
    auto* b = peekAs<BlockTableRecord>(dynamicBlockTableRecord());
    return b ? b->getName() : std::wstring();
}

ObjectId BlockReference::spatialFilterId() const {
    auto* ext = peekAs<Dictionary>(extensionDictionary());
    if (!ext || extensionDictionary().isErased()) return {};
    ObjectId filterDict, spatial;
    if (ext->getAt(L"ACAD_FILTER", filterDict) != Status::ok) return {};
    auto* fd = peekAs<Dictionary>(filterDict);
    if (!fd || fd->getAt(L"SPATIAL", spatial) != Status::ok) return {};
    return peekAs<SpatialFilter>(spatial) ? spatial : ObjectId();
}

Status BlockReference::extentsWith(const Matrix3d& xform, Extents3d& ext) const {
    DepthGuard guard;
    if (!guard.ok) return Status::notApplicable;
    auto* block = peekAs<BlockTableRecord>(block_);
    if (!block) return Status::notApplicable;
    bool aligned = isAxisAligned(xform);
    for (ObjectId id : block->allEntityIds()) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased()) continue;
        if (auto* def = dynamic_cast<AttributeDefinition*>(e); def && !def->isConstant()) continue;
        Extents3d x;
        if (auto* nested = dynamic_cast<BlockReference*>(e)) {
            if (nested->extentsWith(xform * nested->blockTransform(), x) == Status::ok) ext.addExt(x);
            continue;
        }
        if (aligned) {
            if (e->getGeomExtents(x) != Status::ok) continue;
            ext.addExt(x.transformBy(xform));
            continue;
        }
        Entity* copy = nullptr;
        if (e->getTransformedCopy(xform, copy) == Status::ok) {
            if (copy->getGeomExtents(x) == Status::ok) ext.addExt(x);
            delete copy;
        } else if (e->getGeomExtents(x) == Status::ok) {
            ext.addExt(x.transformBy(xform));
        }
    }
    return ext.isEmpty() ? Status::notApplicable : Status::ok;
}

Status BlockReference::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d();
    extentsWith(blockTransform(), ext);
    for (ObjectId id : attributes_) {
        auto* a = peekAs<Attribute>(id);
        Extents3d x;
        if (a && !a->isErased() && !a->isInvisible() && a->getGeomExtents(x) == Status::ok) ext.addExt(x);
    }
    return ext.isEmpty() ? Status::notApplicable : Status::ok;
}

Status BlockReference::subTransformBy(const Matrix3d& m) {
    Matrix3d before = blockTransform();
    Status s = setBlockTransform(m * before);
    if (s != Status::ok) return s;
    for (ObjectId id : attributes_)
        if (Entity* a = peekAs<Attribute>(id)) a->subTransformBy(m);
    for (auto& a : pending_) static_cast<Entity*>(a.get())->subTransformBy(m);
    return Status::ok;
}

Status BlockReference::subGetTransformedCopy(const Matrix3d& m, Entity*& copy) const {
    return Entity::subGetTransformedCopy(m, copy);
}

Status BlockReference::explodeWith(const Matrix3d& xform, EntityList& pieces) const {
    auto* block = peekAs<BlockTableRecord>(block_);
    if (!block) return Status::notApplicable;
    EntityList out;
    for (ObjectId id : block->allEntityIds()) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased()) continue;
        // Attribute definitions stay in the definition; the reference's own
        // attributes are not part of the explosion.
        if (auto* def = dynamic_cast<AttributeDefinition*>(e); def && !def->isConstant()) continue;
        Entity* copy = nullptr;
        Status s = e->getTransformedCopy(xform, copy);
        if (s != Status::ok) return s;
        out.emplace_back(copy);
    }
    for (auto& p : out) pieces.push_back(std::move(p));
    return Status::ok;
}

Status BlockReference::subExplode(EntityList& pieces) const { return explodeWith(blockTransform(), pieces); }

void BlockReference::drawContents(DrawContext& ctx, const Matrix3d& xform) const {
    auto* block = peekAs<BlockTableRecord>(block_);
    if (!block) return;
    ctx.pushModelTransform(xform);
    for (ObjectId id : block->allEntityIds()) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased()) continue;
        if (auto* def = dynamic_cast<AttributeDefinition*>(e); def && !def->isConstant()) continue;
        ctx.draw(*e);
    }
    ctx.popModelTransform();
}

void BlockReference::drawAttributes(DrawContext& ctx) const {
    for (ObjectId id : attributes_)
        if (auto* a = peekAs<Attribute>(id); a && !a->isErased()) ctx.draw(*a);
}

bool BlockReference::subWorldDraw(DrawContext& ctx) const {
    DepthGuard guard;
    if (!guard.ok) return true;
    drawContents(ctx, blockTransform());
    drawAttributes(ctx);
    return true;
}

void BlockReference::copyReferenceFrom(const BlockReference& o) {
    copyEntityFrom(o);
    position_ = o.position_;
    block_ = o.block_;
    rotation_ = o.rotation_;
    scale_ = o.scale_;
    normal_ = o.normal_;
    // The copy brings copies of the attributes, appended with it.
    for (ObjectId id : o.attributes_)
        if (auto* a = peekAs<Attribute>(id); a && !a->isErased())
            pending_.emplace_back(static_cast<Attribute*>(a->clone()));
    for (const auto& a : o.pending_) pending_.emplace_back(static_cast<Attribute*>(a->clone()));
}

DbObject* BlockReference::clone() const {
    auto* r = new BlockReference;
    r->copyReferenceFrom(*this);
    return r;
}

// ---- multiple inserts ----

MInsertBlock::MInsertBlock(const Point3d& position, ObjectId block, int columns, int rows, double colSpacing,
                           double rowSpacing)
    : BlockReference(position, block), columns_(std::max(1, columns)), rows_(std::max(1, rows)),
      colSpacing_(colSpacing), rowSpacing_(rowSpacing) {}

Status MInsertBlock::setArray(int columns, int rows, double cs, double rs) {
    CAD_ASSERT_WRITE();
    if (columns < 1 || rows < 1) return Status::invalidInput;
    columns_ = columns;
    rows_ = rows;
    colSpacing_ = cs;
    rowSpacing_ = rs;
    return Status::ok;
}

Matrix3d MInsertBlock::instanceTransform(int c, int r) const {
    Point3d origin;
    if (auto* b = peekAs<BlockTableRecord>(blockTableRecord())) origin = b->origin();
    return Matrix3d::translation(position().asVector()) * Matrix3d::planeToWorld(normal()) *
           Matrix3d::rotation(rotation(), Vector3d::zAxis()) *
           Matrix3d::translation({c * colSpacing_, r * rowSpacing_, 0}) *
           Matrix3d::scaling(scaleFactors().x, scaleFactors().y, scaleFactors().z) *
           Matrix3d::translation(-origin.asVector());
}

Status MInsertBlock::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d();
    // The instances differ by whole steps along the rows and columns, so the
    // box of them all is the box of the four corner instances.
    for (int r : {0, rows_ - 1})
        for (int c : {0, columns_ - 1}) {
            Extents3d x;
            if (extentsWith(instanceTransform(c, r), x) == Status::ok) ext.addExt(x);
        }
    return ext.isEmpty() ? Status::notApplicable : Status::ok;
}

Status MInsertBlock::subTransformBy(const Matrix3d& m) {
    double scale = Vector3d(1, 0, 0).transformedBy(m).length();
    Status s = BlockReference::subTransformBy(m);
    if (s == Status::ok) {
        colSpacing_ *= scale;
        rowSpacing_ *= scale;
    }
    return s;
}

Status MInsertBlock::subExplode(EntityList& pieces) const {
    if ((long long)rows_ * columns_ > kMaxNested) return Status::outOfRange;
    EntityList out;
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            Status s = explodeWith(instanceTransform(c, r), out);
            if (s != Status::ok) return s;
        }
    for (auto& p : out) pieces.push_back(std::move(p));
    return Status::ok;
}

bool MInsertBlock::subWorldDraw(DrawContext& ctx) const {
    DepthGuard guard;
    if (!guard.ok) return true;
    bool hasBlock = peekAs<BlockTableRecord>(blockTableRecord()) != nullptr;
    for (int r = 0; hasBlock && r < rows_ && !budgetSpent(); ++r)
        for (int c = 0; c < columns_ && !budgetSpent(); ++c) {
            ++nested;
            drawContents(ctx, instanceTransform(c, r));
        }
    drawAttributes(ctx);
    return true;
}

DbObject* MInsertBlock::clone() const {
    auto* m = new MInsertBlock;
    m->copyReferenceFrom(*this);
    m->columns_ = columns_;
    m->rows_ = rows_;
    m->colSpacing_ = colSpacing_;
    m->rowSpacing_ = rowSpacing_;
    return m;
}

// ---- spatial filters ----

std::vector<Point3d> SpatialFilter::boundaryPolygon(const BlockReference* ref) const {
    std::vector<Point2d> pts = boundary;
    if (pts.size() == 2)
        pts = {pts[0], {pts[1].x, pts[0].y}, pts[1], {pts[0].x, pts[1].y}};
    Matrix3d toBlock = inverseBlockTransform * Matrix3d::translation(origin.asVector()) *
                       Matrix3d::planeToWorld(normal);
    Matrix3d m = ref ? ref->blockTransform() * toBlock : toBlock;
    std::vector<Point3d> out;
    for (const auto& p : pts) out.push_back(Point3d(p.x, p.y, 0).transformedBy(m));
    return out;
}

Status SpatialFilter::queryBounds(Extents3d& ext, const BlockReference* ref) const {
    ext = Extents3d();
    if (boundary.size() < 2) return Status::degenerateGeometry;
    ext.addPoints(boundaryPolygon(ref));
    return Status::ok;
}

DbObject* SpatialFilter::clone() const {
    auto* f = new SpatialFilter;
    f->copyBaseFrom(*this);
    f->boundary = boundary;
    f->normal = normal;
    f->origin = origin;
    f->enabled = enabled;
    f->frontClip = frontClip;
    f->backClip = backClip;
    f->frontDistance = frontDistance;
    f->backDistance = backDistance;
    f->inverseBlockTransform = inverseBlockTransform;
    f->clipBoundTransform = clipBoundTransform;
    f->inverted = inverted;
    return f;
}

} // namespace cad
