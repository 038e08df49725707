/*
 * Registers the symbol table and record classes and implements their shared bookkeeping, along
 * with the per-kind record properties and clones. A table keeps two views of its records:
 * `records_`, the ids in the order they were added, and `byName_`, a map from a case-folded key to
 * an id. `add`, `adoptRecord` and `SymbolTableRecord::setName` are the three places that write
 * `byName_`, so a rename keeps lookups by the new name working. A block record also keeps its
 * entity ids in draw order, and `appendAcDbEntity` moves a block reference's pending attributes
 * into the database under that reference. Each record `clone` first copies the shared record state
 * through `copyRecordFrom` and then copies its own fields.
 */
#include "cad/symbol_tables.h"

#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/block_reference.h"
#include "cad/entity.h"
#include "cad/layout.h"
#include "cad/text.h"
#include "internal.h"

namespace cad {

// The two abstract bases are registered under their class names only. Each record class also gets
// a second name (BLOCK_RECORD, LAYER, LTYPE and so on), while every table class passes an empty
// one.
CAD_RX_DEFINE_ABSTRACT(SymbolTableRecord, DbObject, L"AcDbSymbolTableRecord")
CAD_RX_DEFINE_ABSTRACT(SymbolTable, DbObject, L"AcDbSymbolTable")
CAD_RX_DEFINE_MEMBERS(BlockTableRecord, SymbolTableRecord, L"AcDbBlockTableRecord", L"BLOCK_RECORD")
CAD_RX_DEFINE_MEMBERS(BlockTable, SymbolTable, L"AcDbBlockTable", L"")
CAD_RX_DEFINE_MEMBERS(LayerTableRecord, SymbolTableRecord, L"AcDbLayerTableRecord", L"LAYER")
CAD_RX_DEFINE_MEMBERS(LayerTable, SymbolTable, L"AcDbLayerTable", L"")
CAD_RX_DEFINE_MEMBERS(LinetypeTableRecord, SymbolTableRecord, L"AcDbLinetypeTableRecord", L"LTYPE")
CAD_RX_DEFINE_MEMBERS(LinetypeTable, SymbolTable, L"AcDbLinetypeTable", L"")
CAD_RX_DEFINE_MEMBERS(TextStyleTableRecord, SymbolTableRecord, L"AcDbTextStyleTableRecord", L"STYLE")
CAD_RX_DEFINE_MEMBERS(TextStyleTable, SymbolTable, L"AcDbTextStyleTable", L"")
CAD_RX_DEFINE_MEMBERS(ViewTableRecord, SymbolTableRecord, L"AcDbViewTableRecord", L"VIEW")
CAD_RX_DEFINE_MEMBERS(ViewTable, SymbolTable, L"AcDbViewTable", L"")
CAD_RX_DEFINE_MEMBERS(ViewportTableRecord, SymbolTableRecord, L"AcDbViewportTableRecord", L"VPORT")
CAD_RX_DEFINE_MEMBERS(ViewportTable, SymbolTable, L"AcDbViewportTable", L"")
CAD_RX_DEFINE_MEMBERS(RegAppTableRecord, SymbolTableRecord, L"AcDbRegAppTableRecord", L"APPID")
CAD_RX_DEFINE_MEMBERS(RegAppTable, SymbolTable, L"AcDbRegAppTable", L"")
CAD_RX_DEFINE_MEMBERS(DimStyleTableRecord, SymbolTableRecord, L"AcDbDimStyleTableRecord", L"DIMSTYLE")
CAD_RX_DEFINE_MEMBERS(DimStyleTable, SymbolTable, L"AcDbDimStyleTable", L"")
CAD_RX_DEFINE_MEMBERS(UcsTableRecord, SymbolTableRecord, L"AcDbUCSTableRecord", L"UCS")
CAD_RX_DEFINE_MEMBERS(UcsTable, SymbolTable, L"AcDbUCSTable", L"")

// ---- records and tables ----

Status SymbolTableRecord::setName(const std::wstring& name) {
    // A rename fails on an empty name, or on a key held by another live record of the owning
    // table. In both cases neither `name_` nor the index changes.
    CAD_ASSERT_WRITE();
    if (name.empty()) return Status::invalidInput;
    // The index is only touched when the owner is a symbol table. A record not yet in a table just
    // takes the new name.
    if (auto* table = peekAs<SymbolTable>(ownerId())) {
        std::wstring k = SymbolTable::key(name);
        auto it = table->byName_.find(k);
        // A key held by this record itself, or by an erased record, does not block the rename. The
        // entry is then overwritten below to point here.
        if (it != table->byName_.end() && it->second != objectId() && !it->second.isErased())
            return Status::duplicateKey;
        // The old entry is removed before the new one is written, and only if it points at this
        // record. If the order were reversed, a case-only rename such as "Walls" to "WALLS" (both
        // with key "WALLS") would insert the key and then erase it again. `name_` still holds the
        // old name at this point, which is why it is assigned last.
        auto old = table->byName_.find(SymbolTable::key(name_));
        if (old != table->byName_.end() && old->second == objectId()) table->byName_.erase(old);
        table->byName_[k] = objectId();
    }
    name_ = name;
    return Status::ok;
}

// Copies the base object state, the name and the flags into a record. The copy is not entered in
// any table's index.
void SymbolTableRecord::copyRecordFrom(const SymbolTableRecord& o) {
    copyBaseFrom(o);
    name_ = o.name_;
    flags_ = o.flags_;
}

// Lookups ignore case because every key goes through `upperKey`, so "Layer0" and "LAYER0" address
// the same record.
std::wstring SymbolTable::key(const std::wstring& name) { return upperKey(name); }

Status SymbolTable::getAt(const std::wstring& name, ObjectId& id, bool getErased) const {
    // The id is cleared first, so any failure leaves the caller with a null id.
    id = ObjectId();
    auto it = byName_.find(key(name));
    if (it == byName_.end()) return Status::keyNotFound;
    // An erased record stays in the map but is reported as missing unless `getErased` asks for it.
    if (!getErased && it->second.isErased()) return Status::keyNotFound;
    id = it->second;
    return Status::ok;
}

bool SymbolTable::has(const std::wstring& name) const {
    ObjectId id;
    // Uses the default of `getAt`, so a name held only by an erased record counts as absent.
    return getAt(name, id) == Status::ok;
}

bool SymbolTable::has(ObjectId id) const {
    // A linear scan of the records in insertion order. An id that is present but erased yields
    // false.
    for (const auto& r : records_)
        if (r == id) return !id.isErased();
    return false;
}

Status SymbolTable::add(ObjectId& id, SymbolTableRecord* rec) {
    // The checks run in order, and each one returns before the database is touched. `id` stays
    // null on every failure.
    id = ObjectId();
    if (!rec) return Status::invalidInput;
    if (!database()) return Status::notInDatabase;
    if (!isWriteEnabled() || !isReadEnabled()) return Status::notOpenForWrite;
    if (rec->database()) return Status::alreadyInDb;
    // The record must be of this table's own record class, as given by `recordClass()`.
    if (!rec->isKindOf(recordClass())) return Status::wrongObjectType;
    if (rec->getName().empty()) return Status::invalidInput;
    // Because `has` ignores erased records, a name held by an erased record can be reused. The map
    // entry is then overwritten to point at the new record.
    if (has(rec->getName())) return Status::duplicateKey;
    // The database adds the record with this table as its owner. The table lists it only once that
    // succeeds.
    Status s = database()->addObject(id, rec, objectId());
    if (s != Status::ok) return s;
    records_.push_back(id);
    byName_[key(rec->getName())] = id;
    recordModified();
    return Status::ok;
}

std::vector<ObjectId> SymbolTable::recordIds(bool skipErased) const {
    std::vector<ObjectId> r;
    // Returns the ids in the order they were added, optionally without erased ones.
    r.reserve(records_.size());
    for (const auto& id : records_)
        if (!skipErased || !id.isErased()) r.push_back(id);
    return r;
}

// ---- blocks ----

Status BlockTableRecord::appendAcDbEntity(ObjectId& id, Entity* ent) {
    // As in `SymbolTable::add`: the id is null on failure, and the entity must not belong to a
    // database yet.
    id = ObjectId();
    if (!ent) return Status::invalidInput;
    if (!database()) return Status::notInDatabase;
    if (!isWriteEnabled() || !isReadEnabled()) return Status::notOpenForWrite;
    if (ent->database()) return Status::alreadyInDb;
    Database* db = database();
    // Defaults are taken from the database before the entity is added, with this block record as
    // its owner.
    ent->setDatabaseDefaults(db);
    Status s = db->addObject(id, ent, objectId());
    if (s != Status::ok) return s;
    entities_.push_back(id);
    // The draw-order stamp is zeroed whenever the entity list changes, here and in
    // `setEntityOrder`.
    drawOrder_.stamp = 0;
    // Attributes made before the reference joined the database follow it.
    if (auto* ref = dynamic_cast<BlockReference*>(ent)) {
        // The list is moved out and then cleared, because a moved-from vector is left in an
        // unspecified state.
        auto pending = std::move(ref->pendingAttributes());
        ref->pendingAttributes().clear();
        for (auto& att : pending) {
            ObjectId aid;
            // Ownership passes from the pending list to the database, with the reference as owner.
            // An attribute the database refuses is deleted here, and the append still reports
            // success.
            Attribute* a = att.release();
            a->setDatabaseDefaults(db);
            if (db->addObject(aid, a, id) == Status::ok) {
                ref->adoptAttributeId(aid);
                a->close();
            } else {
                delete a;
            }
        }
    }
    recordModified();
    return Status::ok;
}

std::vector<ObjectId> BlockTableRecord::entityIds(bool skipErased) const {
    std::vector<ObjectId> r;
    r.reserve(entities_.size());
    // Same walk as `recordIds`: ids in append order, optionally without erased ones.
    for (const auto& id : entities_)
        if (!skipErased || !id.isErased()) r.push_back(id);
    return r;
}

Status BlockTableRecord::setOrigin(const Point3d& p) {
    CAD_ASSERT_WRITE();
    origin_ = p;
    return Status::ok;
}

Status BlockTableRecord::setLayoutId(ObjectId id) {
    CAD_ASSERT_WRITE();
    layout_ = id;
    return Status::ok;
}

// Compares the name without regard to case, so "*MODEL_SPACE" also matches.
bool BlockTableRecord::isModelSpace() const { return equalNoCase(getName(), L"*Model_Space"); }

bool BlockTableRecord::isPaperSpace() const {
    // A layout block is paper space unless it is model space. Otherwise the upper-cased name must
    // start with "*PAPER_SPACE", so "*Paper_Space0" qualifies.
    return isLayout() ? !isModelSpace() : upperKey(getName()).rfind(L"*PAPER_SPACE", 0) == 0;
}

bool BlockTableRecord::hasAttributeDefinitions() const {
    // Erased entities are skipped, so a block whose only attribute definition was erased reports
    // none.
    for (const auto& id : entities_)
        if (!id.isErased() && peekAs<AttributeDefinition>(id)) return true;
    return false;
}

bool BlockTableRecord::isDynamicBlock() const {
    auto* d = peekAs<Dictionary>(extensionDictionary());
    // The extension dictionary must exist, must not be erased, and must hold the
    // ACAD_ENHANCEDBLOCK key.
    return d && !extensionDictionary().isErased() && d->has(L"ACAD_ENHANCEDBLOCK");
}

DbObject* BlockTableRecord::clone() const {
    // The new record is not in any database. Its properties are copied from this record, starting
    // with the shared record state.
    auto* r = new BlockTableRecord;
    r->copyRecordFrom(*this);
    r->origin_ = origin_;
    r->xrefPath_ = xrefPath_;
    r->comments_ = comments_;
    r->explodable_ = explodable_;
    r->units_ = units_;
    return r;
}

// ---- layers ----

Status LayerTableRecord::setIsOff(bool v) { CAD_ASSERT_WRITE(); off_ = v; return Status::ok; }
Status LayerTableRecord::setIsFrozen(bool v) { CAD_ASSERT_WRITE(); frozen_ = v; return Status::ok; }
Status LayerTableRecord::setIsLocked(bool v) { CAD_ASSERT_WRITE(); locked_ = v; return Status::ok; }
Status LayerTableRecord::setIsPlottable(bool v) { CAD_ASSERT_WRITE(); plottable_ = v; return Status::ok; }
Status LayerTableRecord::setLinetypeObjectId(ObjectId id) { CAD_ASSERT_WRITE(); linetype_ = id; return Status::ok; }
Status LayerTableRecord::setDescription(const std::wstring& d) { CAD_ASSERT_WRITE(); description_ = d; return Status::ok; }

Status LayerTableRecord::setColor(const Color& c) {
    CAD_ASSERT_WRITE();
    // A layer has a real colour: ByLayer, ByBlock, "none" and the background are refused.
    if (c.isByLayer() || c.isByBlock() || c.colorMethod() == Color::Method::none || c.isBackground())
        return Status::invalidInput;
    color_ = c;
    return Status::ok;
}

Status LayerTableRecord::setLineWeight(int lw) {
    CAD_ASSERT_WRITE();
    // Like the colour, a layer's line weight must be a real value: ByLayer and ByBlock are
    // refused.
    if (lw == LineWeight::byLayer || lw == LineWeight::byBlock) return Status::invalidInput;
    lineWeight_ = lw;
    return Status::ok;
}

DbObject* LayerTableRecord::clone() const {
    auto* r = new LayerTableRecord;
    r->copyRecordFrom(*this);
    r->off_ = off_;
    r->frozen_ = frozen_;
    r->locked_ = locked_;
    r->plottable_ = plottable_;
    r->color_ = color_;
    r->linetype_ = linetype_;
    r->lineWeight_ = lineWeight_;
    r->description_ = description_;
    return r;
}

// ---- linetypes ----

Status LinetypeTableRecord::setDashes(const std::vector<double>& d) {
    CAD_ASSERT_WRITE();
    dashes_ = d;
    return Status::ok;
}

Status LinetypeTableRecord::setElements(const std::vector<LinetypeElement>& e) {
    CAD_ASSERT_WRITE();
    elements_ = e;
    return Status::ok;
}

double LinetypeTableRecord::patternLength() const {
    double s = 0;
    // Negative entries count by their magnitude. For example, dashes {0.5, -0.25, 0} give a length
    // of 0.75.
    for (double d : dashes_) s += d < 0 ? -d : d;
    return s;
}

DbObject* LinetypeTableRecord::clone() const {
    auto* r = new LinetypeTableRecord;
    r->copyRecordFrom(*this);
    r->comments_ = comments_;
    r->dashes_ = dashes_;
    r->elements_ = elements_;
    r->scaledToFit_ = scaledToFit_;
    return r;
}

// ---- text styles ----

Status TextStyleTableRecord::setFileName(const std::wstring& f) { CAD_ASSERT_WRITE(); fileName_ = f; return Status::ok; }
Status TextStyleTableRecord::setBigFontFileName(const std::wstring& f) { CAD_ASSERT_WRITE(); bigFont_ = f; return Status::ok; }
Status TextStyleTableRecord::setTextSize(double h) { CAD_ASSERT_WRITE(); textSize_ = h; return Status::ok; }
Status TextStyleTableRecord::setXScale(double w) { CAD_ASSERT_WRITE(); xScale_ = w; return Status::ok; }
Status TextStyleTableRecord::setObliquingAngle(double a) { CAD_ASSERT_WRITE(); oblique_ = a; return Status::ok; }
Status TextStyleTableRecord::setPriorSize(double s) { CAD_ASSERT_WRITE(); priorSize_ = s; return Status::ok; }
Status TextStyleTableRecord::setFlagBits(int f) { CAD_ASSERT_WRITE(); flagBits_ = f; return Status::ok; }
Status TextStyleTableRecord::setFont(const FontDescription& f) { CAD_ASSERT_WRITE(); font_ = f; return Status::ok; }

Status TextStyleTableRecord::setIsShapeFile(bool v) {
    CAD_ASSERT_WRITE();
    // Only bit 1 of the file flags changes, and the other bits are kept. For example, flags of 5
    // with `false` become 4.
    setFileFlags(v ? (fileFlags() | 1) : (fileFlags() & ~1));
    return Status::ok;
}

Status TextStyleTableRecord::setIsVertical(bool v) {
    CAD_ASSERT_WRITE();
    // Bit 4 of the file flags marks vertical text. Setting or clearing it leaves bits 1 and 2
    // untouched.
    setFileFlags(v ? (fileFlags() | 4) : (fileFlags() & ~4));
    return Status::ok;
}

DbObject* TextStyleTableRecord::clone() const {
    auto* r = new TextStyleTableRecord;
    r->copyRecordFrom(*this);
    r->fileName_ = fileName_;
    r->bigFont_ = bigFont_;
    r->textSize_ = textSize_;
    r->xScale_ = xScale_;
    r->oblique_ = oblique_;
    r->priorSize_ = priorSize_;
    r->flagBits_ = flagBits_;
    r->font_ = font_;
    return r;
}

// ---- views, viewports, applications, dimension styles, UCS ----

Status ViewTableRecord::setView(const ViewData& v) { CAD_ASSERT_WRITE(); view_ = v; return Status::ok; }

DbObject* ViewTableRecord::clone() const {
    auto* r = new ViewTableRecord;
    r->copyRecordFrom(*this);
    r->view_ = view_;
    r->paper_ = paper_;
    return r;
}

Status ViewportTableRecord::setView(const ViewData& v) { CAD_ASSERT_WRITE(); view_ = v; return Status::ok; }
// These setters change one member of the view data each. The rest of `view_` keeps its values.
Status ViewportTableRecord::setCenterPoint(const Point2d& c) { CAD_ASSERT_WRITE(); view_.center = c; return Status::ok; }
Status ViewportTableRecord::setHeight(double h) { CAD_ASSERT_WRITE(); view_.height = h; return Status::ok; }
Status ViewportTableRecord::setWidth(double w) { CAD_ASSERT_WRITE(); view_.width = w; return Status::ok; }
Status ViewportTableRecord::setViewDirection(const Vector3d& d) { CAD_ASSERT_WRITE(); view_.viewDirection = d; return Status::ok; }

DbObject* ViewportTableRecord::clone() const {
    auto* r = new ViewportTableRecord;
    r->copyRecordFrom(*this);
    r->view_ = view_;
    r->lowerLeft_ = lowerLeft_;
    r->upperRight_ = upperRight_;
    return r;
}

DbObject* RegAppTableRecord::clone() const {
    auto* r = new RegAppTableRecord;
    r->copyRecordFrom(*this);
    return r;
}

DbObject* DimStyleTableRecord::clone() const {
    auto* r = new DimStyleTableRecord;
    r->copyRecordFrom(*this);
    // `copyChain` gives the clone a chain of dimension variables of its own, held by its
    // `variables` pointer.
    r->variables.reset(copyChain(variables.get()));
    return r;
}

DbObject* UcsTableRecord::clone() const {
    auto* r = new UcsTableRecord;
    r->copyRecordFrom(*this);
    r->origin = origin;
    r->xAxis = xAxis;
    r->yAxis = yAxis;
    return r;
}

} // namespace cad

namespace cad {
// Lists a record without any checks, database call or modification record. An empty name leaves
// the record reachable by id but not by name, and an existing key is overwritten.
void SymbolTable::adoptRecord(ObjectId id, const std::wstring& name) {
    records_.push_back(id);
    if (!name.empty()) byName_[key(name)] = id;
}
} // namespace cad

#include <algorithm>

namespace cad {
Status BlockTableRecord::setEntityOrder(const std::vector<ObjectId>& order) {
    // Refuses with a status if the record is not open for write, rather than going through the
    // assertion macro.
    if (!assertWriteEnabled()) return Status::notOpenForWrite;
    // The new order must be a permutation of the current entity list: sorted copies must be equal,
    // duplicates included. For example, with entities {A,B,C}, the order {C,A,B} passes, but
    // {C,A,A} or {A,B} is refused.
    std::vector<ObjectId> a = order, b = entities_;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b) return Status::invalidInput;
    // A sort table takes the order too, so that it is drawn so.
    if (ObjectId table = sortTableId(); !table.isNull()) {
        // The sort table is updated before the list. If that fails, `entities_` keeps its old
        // order.
        Status s = sortTableToOrder(table, order);
        if (s != Status::ok) return s;
    }
    entities_ = order;
    drawOrder_.stamp = 0;
    recordModified();
    return Status::ok;
}
} // namespace cad
