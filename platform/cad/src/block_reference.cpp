#include "cad/block_reference.h"

#include "cad/command_line.h"
#include "cad/curves.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/draw_context.h"
#include "cad/fixed_limit.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"
#include "internal.h"
#include "outline.h"
#include "own_units.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace cad {

CAD_RX_DEFINE_MEMBERS(BlockReference, Entity, L"AcDbBlockReference", L"INSERT")
CAD_RX_DEFINE_MEMBERS(MInsertBlock, BlockReference, L"AcDbMInsertBlock", L"INSERT")
CAD_RX_DEFINE_MEMBERS(SpatialFilter, DbObject, L"AcDbSpatialFilter", L"SPATIAL_FILTER")

namespace {

constexpr int kMaxDepth = NestingBudget::kMaxDepth;
// The most instances an array explodes into: each becomes copies of the block's entities.
constexpr long kMaxExplodedInstances = 1L << 18;

// The box of a block's contents under the linear part of a transform (rotation, scale and
// mirror, no move), with what was left out: tag 0 for contents measured whole, the nesting
// level of the reference for contents cut by the depth, -1 for contents cut by the spent
// budget (which stays spent for the rest of the operation).
struct BoxKey {
    ObjectId block;
    std::array<double, 9> linear{};
    long tag = 0;
    bool operator==(const BoxKey& o) const {
        return block == o.block && tag == o.tag &&
               std::memcmp(linear.data(), o.linear.data(), sizeof(double) * linear.size()) == 0;
    }
};

struct BoxKeyHash {
    std::size_t operator()(const BoxKey& k) const {
        std::uint64_t h = (std::uint64_t(k.block.databaseSerial()) << 32) ^ k.block.slot();
        h = h * 0x9E3779B97F4A7C15ull ^ std::uint64_t(k.tag);
        for (double v : k.linear) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h = (h ^ bits) * 0x100000001B3ull;
            h ^= h >> 29;
        }
        return std::size_t(h);
    }
};

// What measuring a block's contents found: the box, and why it may not hold all they draw.
struct Measured {
    Extents3d box;
    int height = 0;       // levels of references below
    bool deep = false;    // contents deeper than the depth bound were left out
    bool spent = false;   // contents were left out because the budget was spent
    bool endless = false; // the contents draw lines without end, which no finite box holds
    // The box holds all the contents draw. (What lies deeper than the host draws is neither
    // drawn nor measured.)
    bool whole() const { return !spent && !endless; }
    void add(const Measured& inner) {
        box.addExt(inner.box);
        height = std::max(height, inner.height + 1);
        deep = deep || inner.deep;
        spent = spent || inner.spent;
        endless = endless || inner.endless;
    }
};

// The outline of a block's contents in the block's coordinates: a convex ring in x and y with
// the range in z, which holds every point they draw (the attributes of nested references
// too), and their exact box.
struct ContentsOutline {
    std::vector<Point2d> ring;
    double z0 = HUGE_VAL, z1 = -HUGE_VAL;
    Measured measured; // box: exact, in the block's coordinates
};

struct OutlineKey {
    ObjectId block;
    long tag = 0; // as BoxKey's
    bool operator==(const OutlineKey& o) const { return block == o.block && tag == o.tag; }
};

struct OutlineKeyHash {
    std::size_t operator()(const OutlineKey& k) const {
        std::uint64_t h = (std::uint64_t(k.block.databaseSerial()) << 32) ^ k.block.slot();
        return std::size_t((h * 0x9E3779B97F4A7C15ull) ^ std::uint64_t(k.tag));
    }
};

struct Operation {
    std::wstring name; // empty: an operation of one outermost reference, which says nothing
    bool tooDeep = false;
    GenerationBudget budget;  // what drawing generates
    GenerationBudget measure; // what measuring the boxes of block contents costs
    const Database* allowed = nullptr; // the drawing whose size the budgets allow for
    std::unordered_map<OutlineKey, ContentsOutline, OutlineKeyHash> outlines;
    std::unordered_map<BoxKey, Measured, BoxKeyHash> boxes;
    void clear() {
        outlines.clear();
        boxes.clear();
    }
};

thread_local Operation* operation = nullptr;
// Levels of block contents that are being drawn or measured on this thread.
thread_local int depth = 0;
// The operation of a reference drawn or measured outside any budget.
thread_local Operation looseOperation;

// What the drawing file itself holds, as units of the budgets: a unit a byte of the file it
// was read from; for a drawing made here, which has no file, 64 an object and 4 a vertex of a
// polyline. Drawing each of its entities once costs less than that, so the drawing's own
// contents never exhaust a budget, while a byte of a file buys at most a point, however many
// objects that draw nothing it holds.
std::uint64_t allowanceOf(const Database& db) {
    return db.fileBytes() > 0 ? db.fileBytes() : detail::ownUnits(db);
}

// The limit a test set (ScopedGenerationLimit); 0: none.
thread_local std::uint64_t limitForTests = 0;
// The fixed part a test set (ScopedFixedLimit); 0: GenerationBudget::kLimit.
thread_local std::uint64_t fixedForTests = 0;

void allowFor(Operation& op, const Database* db) {
    if (!db || op.allowed == db || limitForTests) return;
    op.allowed = db;
    const std::uint64_t allowance = allowanceOf(*db);
    op.budget.allow(allowance);
    op.measure.allow(allowance);
    if (fixedForTests) {
        op.budget.setLimit(fixedForTests + allowance);
        op.measure.setLimit(fixedForTests + allowance);
    }
}

// Makes the loose operation the one in force when none is; true when it did.
bool beginLoose() {
    if (operation) return false;
    looseOperation.clear();
    looseOperation.tooDeep = false;
    looseOperation.budget = GenerationBudget();
    looseOperation.measure = GenerationBudget();
    looseOperation.allowed = nullptr;
    operation = &looseOperation;
    return true;
}

void endLoose(bool began) {
    if (!began) return;
    looseOperation.clear();
    operation = nullptr;
}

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

// The transforms of the instances of a reference whose boxes make its box: one for a
// reference, the corner instances of an array (the others lie between them).
std::vector<Matrix3d> boxInstances(const BlockReference& ref) {
    auto* array = dynamic_cast<const MInsertBlock*>(&ref);
    if (!array) return {ref.blockTransform()};
    std::vector<Matrix3d> out;
    for (int r : {0, array->rows() - 1})
        for (int c : {0, array->columns() - 1}) {
            if ((r != 0 && array->rows() == 1) || (c != 0 && array->columns() == 1)) continue;
            out.push_back(array->instanceTransform(c, r));
        }
    return out;
}

// The corners of an outline placed by a transform: the ring at both ends of its range in z.
template <class Add> void placedCorners(const ContentsOutline& o, const Matrix3d& m, Add&& add) {
    for (const Point2d& p : o.ring)
        for (double z : {o.z0, o.z1}) {
            add(Point3d(p.x, p.y, z).transformedBy(m));
            if (o.z0 == o.z1) break;
        }
}

std::uint64_t cornersOf(const ContentsOutline& o) { return o.ring.size() * (o.z0 == o.z1 ? 1 : 2); }

// What measuring one entity costs besides its points: a record, and a text's layout.
std::uint64_t measuringCost(const Entity& e) {
    std::uint64_t cost = GenerationBudget::kPrimitive;
    if (auto* m = dynamic_cast<const MText*>(&e)) cost += m->contents().size();
    else if (auto* a = dynamic_cast<const Attribute*>(&e); a && a->getMTextAttribute())
        cost += a->getMTextAttribute()->contents().size();
    else if (auto* t = dynamic_cast<const Text*>(&e)) cost += t->textString().size();
    return cost;
}

const ContentsOutline& outlineOf(ObjectId blockId, int level);

// Measures the outline of a block's contents for a reference at the given level. Each entity
// gives the few points that hold what it draws, a nested reference the corners of its own
// block's outline placed by each of its instances and its attributes' points; what that costs
// counts against the operation's budget of measuring, once per block and operation.
ContentsOutline measureOutline(ObjectId blockId, int level) {
    ContentsOutline o;
    Measured& m = o.measured;
    if (level > kMaxDepth) {
        operation->tooDeep = true;
        m.deep = true;
        return o;
    }
    auto* block = peekAs<BlockTableRecord>(blockId);
    if (!block) return o;
    allowFor(*operation, block->database());
    GenerationBudget& budget = operation->measure;
    // Measuring a block anew is a level of contents walked: it costs a unit.
    if (!budget.take(1)) {
        m.spent = true;
        return o;
    }
    std::vector<Point2d> flat;
    auto add = [&](const Point3d& q) {
        flat.push_back({q.x, q.y});
        o.z0 = std::min(o.z0, q.z);
        o.z1 = std::max(o.z1, q.z);
    };
    std::vector<Point3d> points;
    // The points of an entity of the contents; false when the budget is spent.
    auto addEntity = [&](const Entity& e) {
        points.clear();
        if (!outlinePoints(e, points)) return budget.take(measuringCost(e));
        if (!budget.take(measuringCost(e) + points.size())) return false;
        for (const Point3d& q : points) add(q);
        // Texts and lines are measured by their points exactly; other entities by their box.
        Extents3d x;
        if (dynamic_cast<const Text*>(&e) || dynamic_cast<const MText*>(&e) || dynamic_cast<const Line*>(&e)) {
            for (const Point3d& q : points) x.addPoint(q);
            m.box.addExt(x);
        } else if (e.getGeomExtents(x) == Status::ok) {
            m.box.addExt(x);
        }
        return true;
    };
    const int outer = depth;
    depth = level;
    for (ObjectId id : block->allEntityIds()) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased()) continue;
        if (auto* def = dynamic_cast<AttributeDefinition*>(e); def && !def->isConstant()) continue;
        if (drawsWithoutEnd(*e)) {
            m.endless = true;
            continue;
        }
        if (auto* nested = dynamic_cast<BlockReference*>(e)) {
            const ContentsOutline& inner = outlineOf(nested->blockTableRecord(), level + 1);
            Measured placed = inner.measured;
            placed.box = Extents3d();
            for (const Matrix3d& at : boxInstances(*nested)) {
                if (!budget.take(cornersOf(inner))) {
                    m.spent = true;
                    break;
                }
                Extents3d turned;
                placedCorners(inner, at, [&](const Point3d& q) {
                    add(q);
                    turned.addPoint(q);
                });
                if (isAxisAligned(at) && !inner.measured.box.isEmpty()) {
                    Extents3d exact = inner.measured.box;
                    placed.box.addExt(exact.transformBy(at));
                } else {
                    placed.box.addExt(turned);
                }
            }
            m.add(placed);
            // The reference's own attributes stand in these contents' coordinates.
            for (ObjectId aid : nested->attributeIds()) {
                auto* a = peekAs<Attribute>(aid);
                if (m.spent || !a || a->isErased() || a->isInvisible()) continue;
                if (!addEntity(*a)) m.spent = true;
            }
        } else if (!addEntity(*e)) {
            m.spent = true;
        }
        if (m.spent) break;
    }
    depth = outer;
    o.ring = convexRing(std::move(flat));
    if (o.ring.empty()) o.z0 = o.z1 = 0.0;
    return o;
}

// The outline of a block's contents for a reference at the given level: from the operation's
// store when it was measured before, otherwise measured and kept.
const ContentsOutline& outlineOf(ObjectId blockId, int level) {
    auto& outlines = operation->outlines;
    if (auto it = outlines.find({blockId, 0});
        it != outlines.end() && level + it->second.measured.height <= kMaxDepth)
        return it->second;
    if (auto it = outlines.find({blockId, level}); it != outlines.end()) return it->second;
    if (auto it = outlines.find({blockId, -1}); it != outlines.end()) return it->second;
    ContentsOutline o = measureOutline(blockId, level);
    const long tag = o.measured.spent ? -1 : o.measured.deep ? level : 0;
    return outlines[{blockId, tag}] = std::move(o);
}

// The contents of a block turned by a linear transform, for a reference at the given level:
// the block's outline so turned, kept for each way it is turned.
Measured contentsUnder(ObjectId blockId, const Matrix3d& linear, int level) {
    BoxKey key{blockId, {}, 0};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) key.linear[std::size_t(r * 3 + c)] = linear(r, c) + 0.0; // no -0
    auto& boxes = operation->boxes;
    if (auto it = boxes.find(key); it != boxes.end() && level + it->second.height <= kMaxDepth) return it->second;
    key.tag = level;
    if (auto it = boxes.find(key); it != boxes.end()) return it->second;
    key.tag = -1;
    if (auto it = boxes.find(key); it != boxes.end()) return it->second;

    const ContentsOutline& o = outlineOf(blockId, level);
    Measured m = o.measured;
    if (isAxisAligned(linear)) {
        m.box.transformBy(linear);
    } else if (operation->measure.take(cornersOf(o))) {
        m.box = Extents3d();
        placedCorners(o, linear, [&](const Point3d& q) { m.box.addPoint(q); });
    } else {
        // The exact box turned as a box: larger than the contents, and cut short all the same.
        m.box.transformBy(linear);
        m.spent = true;
    }
    key.tag = m.spent ? -1 : m.deep ? level : 0;
    boxes[key] = m;
    return m;
}

// The contents of a block placed by a transform, for a reference at the given level.
Measured placedContents(ObjectId blockId, const Matrix3d& xform, int level) {
    Measured m;
    if (level > kMaxDepth) {
        operation->tooDeep = true;
        m.deep = true;
        return m;
    }
    Matrix3d linear = xform;
    linear(0, 3) = linear(1, 3) = linear(2, 3) = 0.0;
    m = contentsUnder(blockId, linear, level);
    if (!m.box.isEmpty()) {
        const Vector3d t = xform.translationPart();
        m.box = Extents3d(m.box.minPoint() + t, m.box.maxPoint() + t);
    }
    return m;
}

// The contents of a reference's instances (without attributes) placed further by a
// transform, for a reference at this level.
Measured referenceContents(const BlockReference& ref, const Matrix3d& outer = Matrix3d()) {
    const bool loose = beginLoose();
    Measured m;
    for (const Matrix3d& at : boxInstances(ref)) {
        Measured one = placedContents(ref.blockTableRecord(), outer * at, depth + 1);
        m.box.addExt(one.box);
        m.deep = m.deep || one.deep;
        m.spent = m.spent || one.spent;
        m.endless = m.endless || one.endless;
    }
    endLoose(loose);
    return m;
}

// The box of a reference and its visible attributes.
Measured referenceMeasure(const BlockReference& ref) {
    Measured m = referenceContents(ref);
    if (dynamic_cast<const MInsertBlock*>(&ref)) return m;
    for (ObjectId id : ref.attributeIds()) {
        auto* a = peekAs<Attribute>(id);
        Extents3d x;
        if (a && !a->isErased() && !a->isInvisible() && a->getGeomExtents(x) == Status::ok) m.box.addExt(x);
    }
    return m;
}

} // namespace

BoxKind drawnBox(const Entity& e, Extents3d& box) {
    box = Extents3d();
    if (drawsWithoutEnd(e)) return BoxKind::endless;
    if (auto* ref = dynamic_cast<const BlockReference*>(&e)) {
        Measured m = referenceMeasure(*ref);
        box = m.box;
        return m.endless ? BoxKind::endless : m.whole() ? BoxKind::whole : BoxKind::cut;
    }
    if (e.getGeomExtents(box) != Status::ok) box = Extents3d();
    return BoxKind::whole;
}

struct NestingBudget::State {
    Operation operation;
};

NestingBudget::NestingBudget(std::wstring name) {
    // Inside an operation (or contents being drawn or measured), the operation in force goes on.
    if (depth > 0 || operation) return;
    state_ = std::make_unique<State>();
    state_->operation.name = std::move(name);
    if (limitForTests || fixedForTests) {
        state_->operation.budget.setLimit(limitForTests ? limitForTests : fixedForTests);
        state_->operation.measure.setLimit(limitForTests ? limitForTests : fixedForTests);
    }
    operation = &state_->operation;
}

NestingBudget::~NestingBudget() {
    if (!state_) return;
    const Operation& op = state_->operation;
    // An operation without a name says nothing.
    if (op.name.empty()) {
        operation = nullptr;
        return;
    }
    const std::wstring limit = std::to_wstring(op.budget.limit());
    if (op.budget.leftOut())
        reportLine(L"The geometry generated for " + op.name + L" passed " + limit + L" points; the rest of " +
                   op.name + L" was left out.");
    if (op.budget.plainHatches() || op.budget.plainDashes()) {
        std::wstring what;
        if (op.budget.plainHatches()) what = L"some hatches were drawn as their boundaries";
        if (op.budget.plainDashes())
            what += (what.empty() ? L"" : L" and ") + std::wstring(L"some dashed lines were drawn continuous");
        reportLine(L"The geometry generated for " + op.name + L" would have passed " + limit + L" points; " + what +
                   L".");
    }
    if (op.measure.leftOut())
        reportLine(L"Measuring the blocks of " + op.name + L" passed " + std::to_wstring(op.measure.limit()) +
                   L" units; the boxes of the rest were taken as far as they were measured.");
    if (op.tooDeep)
        reportLine(L"Blocks nested more than " + std::to_wstring(kMaxDepth) + L" levels deep were left out of " +
                   op.name + L".");
    operation = nullptr;
}

ScopedGenerationLimit::ScopedGenerationLimit(std::uint64_t limit) : previous_(limitForTests) {
    limitForTests = limit;
}

ScopedGenerationLimit::~ScopedGenerationLimit() { limitForTests = previous_; }

ScopedFixedLimit::ScopedFixedLimit(std::uint64_t fixed) : previous_(fixedForTests) { fixedForTests = fixed; }

ScopedFixedLimit::~ScopedFixedLimit() { fixedForTests = previous_; }

bool NestingBudget::spent() const {
    const Operation* op = state_ ? &state_->operation : operation;
    return op && (op->budget.spent() || op->measure.leftOut());
}

GenerationBudget* NestingBudget::geometry(const Database* db) {
    if (!operation) return nullptr;
    allowFor(*operation, db);
    return &operation->budget;
}

GenerationBudget* NestingBudget::measuring(const Database* db) {
    if (!operation) return nullptr;
    allowFor(*operation, db);
    return &operation->measure;
}

NestingLevel::NestingLevel(Walk walk) {
    own_ = beginLoose();
    ++depth;
    if (depth > kMaxDepth)
        operation->tooDeep = true;
    else
        // Each level of contents walked costs a unit, so that references of blocks that draw
        // nothing cannot multiply without bound either.
        ok_ = (walk == Walk::measure ? operation->measure : operation->budget).take(1);
}

NestingLevel::~NestingLevel() {
    --depth;
    endLoose(own_);
}

bool NestingLevel::insideContents() { return depth > 0; }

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

Status BlockReference::subGetGeomExtents(Extents3d& ext) const {
    ext = referenceMeasure(*this).box;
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

namespace {

// The entities of a block that an explode copies, in order, for each instance. Attribute
// definitions stay in the definition; the reference's own attributes are not part of the
// explosion.
std::vector<const Entity*> explodedEntities(const BlockTableRecord& block) {
    std::vector<const Entity*> out;
    // In the order the block draws them, so that pieces appended to a space keep it.
    for (ObjectId id : block.drawOrderIds()) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased()) continue;
        if (auto* def = dynamic_cast<AttributeDefinition*>(e); def && !def->isConstant()) continue;
        out.push_back(e);
    }
    return out;
}

} // namespace

Status BlockReference::explodeWith(const Matrix3d& xform, EntityList& pieces) const {
    auto* block = peekAs<BlockTableRecord>(block_);
    if (!block) return Status::notApplicable;
    EntityList out;
    for (const Entity* e : explodedEntities(*block)) {
        Entity* copy = nullptr;
        Status s = e->getTransformedCopy(xform, copy);
        if (s != Status::ok) return s;
        out.emplace_back(copy);
    }
    for (auto& p : out) pieces.push_back(std::move(p));
    return Status::ok;
}

Status BlockReference::subExplode(EntityList& pieces) const { return explodeWith(blockTransform(), pieces); }

Status BlockReference::explodeToSpace(BlockTableRecord* space) const {
    if (!space || !space->database()) return Status::notInDatabase;
    EntityList pieces;
    Status s = explode(pieces);
    if (s != Status::ok) return s;
    // Every instance gives one piece of each entity the explode copies, in their order. The
    // pieces of one instance are copied together: what one owns may name another.
    auto* block = peekAs<BlockTableRecord>(block_);
    std::vector<const Entity*> sources = block ? explodedEntities(*block) : std::vector<const Entity*>{};
    if (sources.empty() || pieces.size() % sources.size() != 0) sources.assign(1, nullptr);
    std::vector<std::pair<const DbObject*, DbObject*>> copies;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        ObjectId id;
        const Entity* source = sources[i % sources.size()];
        if (pieces[i] && space->appendAcDbEntity(id, pieces[i].get()) == Status::ok) {
            Entity* piece = pieces[i].release();
            // A dimension's picture is placed anew in a block of its own: a drawing file shows
            // the block as it stands.
            if (auto* dimension = dynamic_cast<Dimension*>(piece)) dimension->ownPicture();
            if (source)
                copies.push_back({source, piece});
            else
                piece->close();
        }
        if ((i + 1) % sources.size() != 0) continue;
        copyExtensionDictionaries(copies);
        for (auto& copy : copies) copy.second->close();
        copies.clear();
    }
    return Status::ok;
}

void BlockReference::drawContents(DrawContext& ctx, const Matrix3d& xform) const {
    auto* block = peekAs<BlockTableRecord>(block_);
    if (!block) return;
    // Drawn for a view: only the contents that show in it. Contents whose box misses the view
    // are left out whole; contents wholly inside it are drawn without a test of each entity;
    // otherwise a large definition is asked for what lies near the view (its index is made once
    // per definition) and each entity is tested by its box (DrawContext::draw). A box cut short
    // by measuring hides nothing.
    const bool wasInside = ctx.contentsInView;
    if (ctx.cullsToView()) {
        // Testing the contents against the view is work too: a unit of the budget.
        if (GenerationBudget* budget = ctx.countedBudget(); budget && !budget->take(1)) return;
        Measured m = placedContents(block_, ctx.modelTransform() * xform, depth);
        if (m.whole() && !m.box.isEmpty()) {
            if (!ctx.seesWorldBox(m.box)) return;
            ctx.contentsInView = ctx.viewCovers(m.box);
        }
    }
    ctx.pushModelTransform(xform);
    pushFilterClip(ctx);
    const std::vector<ObjectId>* ids = &block->drawOrderIds();
    std::vector<ObjectId> near;
    // The view in the block's coordinates, where the block is seen in plan (the world's x and y
    // follow the block's x and y alone).
    const Matrix3d& toWorld = ctx.modelTransform();
    PlaneBox view;
    if (ctx.cullsToView() && ctx.contentsNear && ids->size() >= DrawContext::kIndexedContents &&
        toWorld(0, 2) == 0.0 && toWorld(1, 2) == 0.0 && ctx.viewBoxIn(Matrix3d(), 0.0, view) &&
        ctx.contentsNear(block_, view, near))
        ids = &near;
    for (ObjectId id : *ids) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased()) continue;
        if (auto* def = dynamic_cast<AttributeDefinition*>(e); def && !def->isConstant()) continue;
        ctx.draw(*e);
    }
    ctx.popClip();
    ctx.popModelTransform();
    ctx.contentsInView = wasInside;
}

void BlockReference::pushFilterClip(DrawContext& ctx) const {
    // The boundary in the block's coordinates, which the context's transform places.
    const ObjectId filterId = spatialFilterId();
    auto* filter = peekAs<SpatialFilter>(filterId);
    if (filter && !filter->isErased() && filter->isEnabled() && filter->boundary.size() >= 2)
        ctx.pushClip(filterId, [filter] { return filter->clipRing(); }, filter->isInverted());
    else
        ctx.pushClip({}, false);
}

void BlockReference::drawAttributes(DrawContext& ctx) const {
    for (ObjectId id : attributes_)
        if (auto* a = peekAs<Attribute>(id); a && !a->isErased()) ctx.draw(*a);
}

bool BlockReference::subWorldDraw(DrawContext& ctx) const {
    if (ctx.measuring) {
        // The box of the contents, measured once per operation, in place of drawing them.
        ctx.measuredBox(referenceContents(*this, ctx.modelTransform()).box);
        drawAttributes(ctx);
        return true;
    }
    {
        NestingLevel level(NestingLevel::Walk::draw);
        if (level.ok()) drawContents(ctx, blockTransform());
    }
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
    ext = referenceContents(*this).box;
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
    if ((long long)rows_ * columns_ > kMaxExplodedInstances) return Status::outOfRange;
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
    if (ctx.measuring) return BlockReference::subWorldDraw(ctx);
    NestingLevel level(NestingLevel::Walk::draw);
    if (!level.ok()) return true;
    bool hasBlock = peekAs<BlockTableRecord>(blockTableRecord()) != nullptr;
    // Each instance costs a unit of the budget besides what it draws; past the budget the
    // rest of the array is left out.
    GenerationBudget* budget = ctx.countedBudget();
    bool more = true;
    for (int r = 0; hasBlock && more && r < rows_; ++r)
        for (int c = 0; more && c < columns_; ++c) {
            more = !budget || budget->take(1);
            if (more) drawContents(ctx, instanceTransform(c, r));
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

namespace {

// A ring of two points is the rectangle of which they are corners.
std::vector<Point2d> ringOf(std::vector<Point2d> pts) {
    if (pts.size() == 2) pts = {pts[0], {pts[1].x, pts[0].y}, pts[1], {pts[0].x, pts[1].y}};
    return pts;
}

// From the coordinates of a filter's boundary to the block's.
Matrix3d filterToBlock(const SpatialFilter& f) {
    return f.inverseBlockTransform * Matrix3d::translation(f.origin.asVector()) * Matrix3d::planeToWorld(f.normal);
}

} // namespace

std::vector<Point3d> SpatialFilter::boundaryPolygon(const BlockReference* ref) const {
    const Matrix3d toBlock = filterToBlock(*this);
    Matrix3d m = ref ? ref->blockTransform() * toBlock : toBlock;
    std::vector<Point3d> out;
    for (const auto& p : ringOf(boundary)) out.push_back(Point3d(p.x, p.y, 0).transformedBy(m));
    return out;
}

std::vector<Point3d> SpatialFilter::clipRing() const {
    return invertedHole.empty() ? boundaryPolygon(nullptr) : invertedHole;
}

namespace {

// A ring as data gives it: a last point repeating the first dropped, two points a rectangle.
std::vector<Point2d> closedRing(std::vector<Point2d> pts) {
    if (pts.size() > 2 && pts.front().x == pts.back().x && pts.front().y == pts.back().y) pts.pop_back();
    return ringOf(std::move(pts));
}

// Whether two rings are one, point by point, to a millionth of their size: numbers written and
// read again, or turned from one coordinate system into another and back, still compare equal.
bool sameRing(const std::vector<Point2d>& a, const std::vector<Point2d>& b) {
    if (a.size() != b.size()) return false;
    double size = 0;
    for (const std::vector<Point2d>* r : {&a, &b})
        for (const Point2d& p : *r) size = std::max({size, std::abs(p.x), std::abs(p.y)});
    const double tol = 1e-6 * std::max(size, 1.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i].x - b[i].x) <= tol && std::abs(a[i].y - b[i].y) <= tol)) return false;
    return true;
}

} // namespace

SpatialFilter::HoleData SpatialFilter::takeInvertedHole(const ResBuf* data) {
    enum Section { none, hole, compare, other };
    bool sections = false;
    for (const ResBuf* rb = data; rb && !sections; rb = rb->next) sections = rb->restype == 102;
    Section in = sections ? none : hole;
    bool holeSection = false, compareSection = false, finite = true, savedFinite = true;
    std::vector<Point2d> pts, saved;
    for (const ResBuf* rb = data; rb; rb = rb->next) {
        if (rb->restype == 102) {
            in = rb->str == L"ACAD_INVERTEDCLIP_ROUNDTRIP"           ? hole
                 : rb->str == L"ACAD_INVERTEDCLIP_ROUNDTRIP_COMPARE" ? compare
                                                                     : other;
            holeSection = holeSection || in == hole;
            compareSection = compareSection || in == compare;
            continue;
        }
        if (rb->restype != 10 || (in != hole && in != compare)) continue;
        if (!std::isfinite(rb->point.x) || !std::isfinite(rb->point.y)) {
            (in == hole ? finite : savedFinite) = false;
            continue;
        }
        (in == hole ? pts : saved).push_back({rb->point.x, rb->point.y});
    }
    if (sections && !holeSection) return HoleData::absent;
    pts = closedRing(std::move(pts));
    if (!finite || pts.size() < 3) return HoleData::noRing;
    // A boundary edited where the hole is not known no longer matches the ring saved with it.
    // Only a section that gives a ring of numbers compares; without one the hole is taken.
    saved = closedRing(std::move(saved));
    if (compareSection && savedFinite && saved.size() >= 3 && !sameRing(saved, closedRing(boundary)))
        return HoleData::edited;
    const Matrix3d toBlock = filterToBlock(*this);
    invertedHole.clear();
    for (const Point2d& p : pts) invertedHole.push_back(Point3d(p.x, p.y, 0).transformedBy(toBlock));
    return HoleData::taken;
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
    f->invertedHole = invertedHole;
    return f;
}

} // namespace cad
