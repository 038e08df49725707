#include "cad/database.h"

#include "cad/block_reference.h"
#include "cad/dictionary.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"
#include "internal.h"
#include "own_units.h"

#include "os/codepage.h"
#include "os/file_stream.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>
#include <sstream>

namespace cad {

// ---- the registry of live databases (ids name their database by serial) ----

namespace {

std::vector<Database*>& databaseRegistry() {
    static auto* reg = new std::vector<Database*>;
    return *reg;
}

} // namespace

Database* databaseOfSerial(std::uint32_t serial) {
    auto& reg = databaseRegistry();
    return serial == 0 || serial > reg.size() ? nullptr : reg[serial - 1];
}

std::vector<Database*> liveDatabases() {
    std::vector<Database*> out;
    for (Database* db : databaseRegistry())
        if (db) out.push_back(db);
    return out;
}

bool ObjectId::isValid() const {
    Database* db = database();
    return db && slot_ < db->objectCount();
}

Database* ObjectId::database() const { return databaseOfSerial(db_); }

Handle ObjectId::handle() const {
    Database* db = database();
    return db ? db->handleOfSlot(slot_) : 0;
}

bool ObjectId::isErased() const {
    DbObject* o = peekObject(*this);
    return !o || o->isErased();
}

const RxClass* ObjectId::objectClass() const {
    DbObject* o = peekObject(*this);
    return o ? o->isA() : nullptr;
}

void DatabaseReactor::objectAppended(const Database*, const DbObject*) {}
void DatabaseReactor::objectModified(const Database*, const DbObject*) {}
void DatabaseReactor::objectErased(const Database*, const DbObject*, bool) {}
void DatabaseReactor::goodbye(const Database*) {}

// ---- construction ----

void Database::noteChange() {
    // One count for all databases: a stamp kept by an object that moves to another database
    // (swapContents) never matches there by chance.
    static std::atomic<std::uint64_t> changes{0};
    changeStamp_ = ++changes;
}

Database::Database(bool buildDefault) {
    auto& reg = databaseRegistry();
    reg.push_back(this);
    serial_ = std::uint32_t(reg.size());
    noteChange();
    if (buildDefault) buildDefaultDrawing();
}

Database::~Database() {
    auto reactors = reactors_;
    for (DatabaseReactor* r : reactors) r->goodbye(this);
    databaseRegistry()[serial_ - 1] = nullptr;
    detail::forgetOwnUnits(*this);
    // Objects go in reverse order of creation; none of them reaches back into
    // the database while it is destroyed (the registry no longer knows it).
    while (!slots_.empty()) slots_.pop_back();
}

void Database::swapContents(Database& other) {
    std::swap(serial_, other.serial_);
    std::swap(slots_, other.slots_);
    std::swap(fileBytes_, other.fileBytes_);
    std::swap(byHandle_, other.byHandle_);
    std::swap(nextHandle_, other.nextHandle_);
    std::swap(blockTable_, other.blockTable_);
    std::swap(layerTable_, other.layerTable_);
    std::swap(linetypeTable_, other.linetypeTable_);
    std::swap(textStyleTable_, other.textStyleTable_);
    std::swap(viewTable_, other.viewTable_);
    std::swap(viewportTable_, other.viewportTable_);
    std::swap(regAppTable_, other.regAppTable_);
    std::swap(dimStyleTable_, other.dimStyleTable_);
    std::swap(ucsTable_, other.ucsTable_);
    std::swap(nod_, other.nod_);
    std::swap(currentLayout_, other.currentLayout_);
    std::swap(header_, other.header_);
    std::swap(fileName_, other.fileName_);
    std::swap(fileVersion_, other.fileVersion_);
    std::swap(fileClasses_, other.fileClasses_);
    std::swap(fileSections_, other.fileSections_);
    auto& reg = databaseRegistry();
    reg[serial_ - 1] = this;
    reg[other.serial_ - 1] = &other;
    for (auto& s : slots_)
        if (s.obj) s.obj->db_ = this;
    for (auto& s : other.slots_)
        if (s.obj) s.obj->db_ = &other;
    noteChange();
    other.noteChange();
}

// ---- objects ----

DbObject* Database::peek(ObjectId id) const {
    if (id.databaseSerial() != serial_ || id.slot() >= slots_.size()) return nullptr;
    return slots_[id.slot()].obj.get();
}

ObjectId Database::idFromHandle(Handle h) const {
    auto it = byHandle_.find(h);
    return it == byHandle_.end() ? ObjectId() : ObjectId::fromParts(serial_, it->second);
}

Status Database::addObjectWithHandle(ObjectId& id, DbObject* obj, ObjectId owner, Handle h) {
    id = ObjectId();
    if (!obj) return Status::invalidInput;
    if (obj->db_) return Status::alreadyInDb;
    if (h == 0) h = nextHandle_;
    if (byHandle_.count(h)) return Status::duplicateKey;
    auto slot = std::uint32_t(slots_.size());
    slots_.push_back({std::unique_ptr<DbObject>(obj), h});
    byHandle_[h] = slot;
    nextHandle_ = std::max(nextHandle_, h + 1);
    id = ObjectId::fromParts(serial_, slot);
    obj->db_ = this;
    obj->id_ = id;
    obj->owner_ = owner;
    obj->writer_ = true;
    obj->readers_ = 0;
    obj->erasedAtOpen_ = obj->erased_;
    obj->modified_ = false;
    notifyAppended(obj);
    return Status::ok;
}

Status Database::replaceObject(ObjectId id, std::unique_ptr<DbObject> replacement) {
    DbObject* old = peek(id);
    if (!old || !replacement) return Status::invalidInput;
    if (replacement->db_) return Status::alreadyInDb;
    if (old->writer_) return Status::wasOpenForWrite;
    if (old->readers_ > 0) return Status::wasOpenForRead;
    DbObject* obj = replacement.get();
    obj->db_ = this;
    obj->id_ = id;
    obj->owner_ = old->owner_;
    obj->extDict_ = old->extDict_;
    obj->erased_ = old->erased_;
    std::swap(obj->xdataApps_, old->xdataApps_);
    detail::noteReplaced(*this, id, *old, *obj);
    // The old object goes now; the replacement's own extended data (if any) goes with it.
    slots_[id.slot()].obj = std::move(replacement);
    notifyClosed(obj, false, true);
    return Status::ok;
}

Status Database::moveHandles(const std::vector<ObjectId>& ids, Handle first) {
    std::unordered_set<std::uint32_t> moving;
    for (ObjectId id : ids) {
        if (id.isNull() || id.slot() >= slots_.size()) return Status::invalidInput;
        moving.insert(id.slot());
    }
    for (std::size_t k = 0; k < ids.size(); ++k) {
        auto it = byHandle_.find(first + k);
        if (it != byHandle_.end() && !moving.count(it->second)) return Status::duplicateKey;
    }
    for (ObjectId id : ids) byHandle_.erase(slots_[id.slot()].handle);
    Handle h = first;
    for (ObjectId id : ids) {
        slots_[id.slot()].handle = h;
        byHandle_[h++] = id.slot();
    }
    nextHandle_ = 1;
    for (const auto& slot : slots_) nextHandle_ = std::max(nextHandle_, slot.handle + 1);
    noteChange();
    return Status::ok;
}

void Database::reserveObjects(std::size_t count) {
    slots_.reserve(slots_.size() + count);
    byHandle_.reserve(byHandle_.size() + count);
}

Status Database::addObject(ObjectId& id, DbObject* obj, ObjectId owner) {
    return addObjectWithHandle(id, obj, owner, 0);
}

namespace {
WriteOpenCheck& writeOpenCheck() {
    static WriteOpenCheck check = nullptr;
    return check;
}
} // namespace

void setWriteOpenCheck(WriteOpenCheck check) { writeOpenCheck() = check; }

Status Database::openObject(DbObject*& out, ObjectId id, OpenMode mode, bool openErased, bool openOnLockedLayer) {
    out = nullptr;
    if (mode == OpenMode::forWrite && writeOpenCheck()) {
        if (Status s = writeOpenCheck()(this); s != Status::ok) return s;
    }
    DbObject* obj = peek(id);
    if (!obj) return Status::notInDatabase;
    if (obj->erased_ && !openErased) return Status::wasErased;
    if (obj->writer_) return Status::wasOpenForWrite;
    if (mode == OpenMode::forWrite) {
        if (obj->readers_ > 0) return Status::wasOpenForRead;
        if (auto* ent = openOnLockedLayer ? nullptr : dynamic_cast<Entity*>(obj)) {
            auto* layer = peekAs<LayerTableRecord>(ent->layerId());
            if (layer && layer->isLocked()) return Status::onLockedLayer;
        }
        obj->writer_ = true;
        obj->erasedAtOpen_ = obj->erased_;
        obj->modified_ = false;
    } else {
        ++obj->readers_;
    }
    out = obj;
    return Status::ok;
}

void Database::notifyAppended(DbObject* obj) {
    noteChange();
    auto reactors = reactors_;
    for (DatabaseReactor* r : reactors)
        if (std::find(reactors_.begin(), reactors_.end(), r) != reactors_.end()) r->objectAppended(this, obj);
}

void Database::notifyClosed(DbObject* obj, bool eraseChanged, bool modified) {
    noteChange();
    auto reactors = reactors_;
    for (DatabaseReactor* r : reactors) {
        if (std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) continue;
        if (eraseChanged) r->objectErased(this, obj, obj->isErased());
        if (modified && !eraseChanged) r->objectModified(this, obj);
    }
}

void Database::addReactor(DatabaseReactor* r) {
    if (r && std::find(reactors_.begin(), reactors_.end(), r) == reactors_.end()) reactors_.push_back(r);
}

void Database::removeReactor(DatabaseReactor* r) { std::erase(reactors_, r); }

// ---- tables ----

void Database::setTableIds(ObjectId blocks, ObjectId layers, ObjectId linetypes, ObjectId styles, ObjectId views,
                           ObjectId viewports, ObjectId apps, ObjectId dims, ObjectId ucs, ObjectId nod) {
    blockTable_ = blocks;
    layerTable_ = layers;
    linetypeTable_ = linetypes;
    textStyleTable_ = styles;
    viewTable_ = views;
    viewportTable_ = viewports;
    regAppTable_ = apps;
    dimStyleTable_ = dims;
    ucsTable_ = ucs;
    nod_ = nod;
}

Status Database::getBlockTable(BlockTable*& t, OpenMode m) { return cad::openObject(t, blockTable_, m); }
Status Database::getLayerTable(LayerTable*& t, OpenMode m) { return cad::openObject(t, layerTable_, m); }
Status Database::getLinetypeTable(LinetypeTable*& t, OpenMode m) { return cad::openObject(t, linetypeTable_, m); }
Status Database::getTextStyleTable(TextStyleTable*& t, OpenMode m) { return cad::openObject(t, textStyleTable_, m); }
Status Database::getViewportTable(ViewportTable*& t, OpenMode m) { return cad::openObject(t, viewportTable_, m); }
Status Database::getDimStyleTable(DimStyleTable*& t, OpenMode m) { return cad::openObject(t, dimStyleTable_, m); }
Status Database::getNamedObjectsDictionary(Dictionary*& d, OpenMode m) { return cad::openObject(d, nod_, m); }

namespace {
ObjectId recordIn(ObjectId tableId, const std::wstring& name) {
    auto* t = peekAs<SymbolTable>(tableId);
    ObjectId id;
    if (t) t->getAt(name, id);
    return id;
}
} // namespace

ObjectId Database::modelSpaceId() const { return recordIn(blockTable_, L"*Model_Space"); }
ObjectId Database::paperSpaceId() const { return recordIn(blockTable_, L"*Paper_Space"); }
ObjectId Database::layerId(const std::wstring& n) const { return recordIn(layerTable_, n); }
ObjectId Database::linetypeId(const std::wstring& n) const { return recordIn(linetypeTable_, n); }
ObjectId Database::textStyleId(const std::wstring& n) const { return recordIn(textStyleTable_, n); }
ObjectId Database::blockId(const std::wstring& n) const { return recordIn(blockTable_, n); }

ObjectId Database::layoutDictionaryId() const {
    auto* nod = peekAs<Dictionary>(nod_);
    if (!nod) return {};
    // A drawing may list the key more than once: the layouts are where they are.
    ObjectId first, firstDictionary;
    for (const auto& [key, id] : nod->entries()) {
        if (!equalNoCase(key, L"ACAD_LAYOUT")) continue;
        if (first.isNull()) first = id;
        auto* d = peekAs<Dictionary>(id);
        if (!d) continue;
        if (firstDictionary.isNull()) firstDictionary = id;
        for (const auto& [name, entry] : d->entries())
            if (peekAs<Layout>(entry)) return id;
    }
    return firstDictionary.isNull() ? first : firstDictionary;
}

ObjectId Database::imageDictionaryId() const {
    auto* nod = peekAs<Dictionary>(nod_);
    ObjectId id;
    if (nod) nod->getAt(L"ACAD_IMAGE_DICT", id);
    return id;
}

Status Database::createImageDictionary(ObjectId& id) {
    id = imageDictionaryId();
    if (!id.isNull()) return Status::ok;
    ObjectPtr<Dictionary> nod(nod_, OpenMode::forWrite);
    if (!nod) return nod.openStatus();
    return getOrCreateDictionary(nod.get(), L"ACAD_IMAGE_DICT", id);
}

// ---- layouts ----

std::vector<ObjectId> Database::layoutIds() const {
    std::vector<ObjectId> ids;
    auto* dict = peekAs<Dictionary>(layoutDictionaryId());
    if (!dict) return ids;
    std::vector<std::pair<int, ObjectId>> byTab;
    for (const auto& [k, id] : dict->entries()) {
        auto* l = peekAs<Layout>(id);
        if (!l) continue;
        // A layout goes before the first one listed with a greater tab
        // order, so equal tab orders keep the dictionary's order.
        auto it = std::find_if(byTab.begin(), byTab.end(), [&](const auto& e) { return e.first > l->getTabOrder(); });
        byTab.insert(it, {l->getTabOrder(), id});
    }
    for (const auto& e : byTab) ids.push_back(e.second);
    return ids;
}

ObjectId Database::findLayoutNamed(const std::wstring& name) const {
    auto* dict = peekAs<Dictionary>(layoutDictionaryId());
    ObjectId id;
    if (dict) dict->getAt(name, id);
    return id;
}

Status Database::setCurrentLayoutId(ObjectId layoutId) {
    auto* l = peekAs<Layout>(layoutId);
    if (!l || layoutId.database() != this) return Status::invalidInput;
    currentLayout_ = layoutId;
    HeaderValue v;
    v.code = 1;
    v.str = l->getLayoutName();
    header_[L"$CTAB"] = v;
    if (l->isModelLayout()) {
        setTilemode(1);
        return Status::ok;
    }
    setTilemode(0);
    // The current layout's block becomes "*Paper_Space"; the block that held
    // that name takes the layout's former name.
    auto* newBlock = peekAs<BlockTableRecord>(l->getBlockTableRecordId());
    auto* table = peekAs<BlockTable>(blockTable_);
    ObjectId oldPsId = paperSpaceId();
    auto* oldPs = peekAs<BlockTableRecord>(oldPsId);
    if (!newBlock || !table || newBlock == oldPs) return Status::ok;
    std::wstring newBlockName = newBlock->getName();
    // Rename through the table's name map without the write-open rules: this
    // is the host's own bookkeeping of the paper-space name.
    auto renameRecord = [&](BlockTableRecord* rec, const std::wstring& name) {
        table->byName_.erase(SymbolTable::key(rec->getName()));
        bool w = rec->writer_;
        rec->writer_ = true;
        rec->setName(name);
        rec->writer_ = w;
        table->byName_[SymbolTable::key(name)] = rec->objectId();
    };
    if (oldPs) renameRecord(oldPs, L"*Paper_Space_tmp");
    renameRecord(newBlock, L"*Paper_Space");
    if (oldPs) renameRecord(oldPs, newBlockName);
    return Status::ok;
}

Status Database::createLayout(const std::wstring& name, ObjectId& layoutId, ObjectId& blockId) {
    layoutId = blockId = ObjectId();
    if (name.empty()) return Status::invalidInput;
    if (!findLayoutNamed(name).isNull()) return Status::duplicateKey;
    ObjectPtr<BlockTable> table(blockTable_, OpenMode::forWrite);
    if (!table) return table.openStatus();
    int n = 0;
    std::wstring blockName;
    do {
        blockName = L"*Paper_Space" + std::to_wstring(n++);
    } while (table->has(blockName));
    auto* rec = new BlockTableRecord;
    rec->setName(blockName);
    Status s = table->add(blockId, rec);
    if (s != Status::ok) {
        delete rec;
        return s;
    }
    ObjectPtr<Dictionary> dict(layoutDictionaryId(), OpenMode::forWrite);
    if (!dict) {
        rec->close();
        return dict.openStatus();
    }
    int maxTab = 0;
    for (ObjectId lid : layoutIds())
        if (auto* l = peekAs<Layout>(lid)) maxTab = std::max(maxTab, l->getTabOrder());
    auto* layout = new Layout;
    layout->setLayoutName(name);
    layout->setTabOrder(maxTab + 1);
    layout->setBlockTableRecordId(blockId);
    s = dict->setAt(name, layout, layoutId);
    if (s != Status::ok) {
        delete layout;
        rec->close();
        return s;
    }
    layout->close();
    rec->setLayoutId(layoutId);
    rec->close();
    return Status::ok;
}

std::vector<ObjectId> Database::getViewportArray(bool paperSpaceViewports) const {
    std::vector<ObjectId> ids;
    if (tilemode() == 0) {
        // A layout is current: its viewports that are on; its overall
        // paper-space viewport only when asked for.
        const ObjectId overall = paperSpaceVportId();
        if (auto* ps = peekAs<BlockTableRecord>(paperSpaceId()))
            for (ObjectId id : ps->entityIds())
                if (auto* vp = peekAs<Viewport>(id); vp && vp->isOn() && (paperSpaceViewports || id != overall))
                    ids.push_back(id);
        return ids;
    }
    if (auto* t = peekAs<ViewportTable>(viewportTable_))
        for (ObjectId id : t->recordIds())
            if (auto* r = peekAs<ViewportTableRecord>(id); r && equalNoCase(r->getName(), L"*ACTIVE"))
                ids.push_back(id);
    return ids;
}

ObjectId Database::paperSpaceVportId() const {
    auto* ps = peekAs<BlockTableRecord>(paperSpaceId());
    if (!ps) return {};
    for (ObjectId id : ps->entityIds())
        if (auto* vp = peekAs<Viewport>(id); vp && vp->number() == 1) return id;
    return {};
}

// ---- header variables ----

const HeaderValue* Database::headerVar(const std::wstring& name) const {
    auto it = header_.find(upperKey(name));
    return it == header_.end() ? nullptr : &it->second;
}

void Database::setHeaderVar(const std::wstring& name, const HeaderValue& v) { header_[upperKey(name)] = v; }

namespace {
HeaderValue realVar(double v) {
    HeaderValue h;
    h.code = 40;
    h.real = v;
    return h;
}
HeaderValue intVar(int code, std::int64_t v) {
    HeaderValue h;
    h.code = code;
    h.integer = v;
    return h;
}
HeaderValue strVar(int code, const std::wstring& s) {
    HeaderValue h;
    h.code = code;
    h.str = s;
    return h;
}
HeaderValue pointVar(const Point3d& p, bool is3d = true) {
    HeaderValue h;
    h.code = 10;
    h.point = p;
    h.is3d = is3d;
    return h;
}
} // namespace

double Database::ltscale() const { auto* v = headerVar(L"$LTSCALE"); return v ? v->real : 1.0; }
Status Database::setLtscale(double v) {
    if (v <= 0) return Status::invalidInput;
    header_[L"$LTSCALE"] = realVar(v);
    return Status::ok;
}
double Database::celtscale() const { auto* v = headerVar(L"$CELTSCALE"); return v ? v->real : 1.0; }
Status Database::setCeltscale(double v) {
    if (v <= 0) return Status::invalidInput;
    header_[L"$CELTSCALE"] = realVar(v);
    return Status::ok;
}
int Database::measurement() const { auto* v = headerVar(L"$MEASUREMENT"); return v ? int(v->integer) : 1; }
Status Database::setMeasurement(int v) {
    if (v != 0 && v != 1) return Status::invalidInput;
    header_[L"$MEASUREMENT"] = intVar(70, v);
    return Status::ok;
}
Point3d Database::insbase() const { auto* v = headerVar(L"$INSBASE"); return v ? v->point : Point3d(); }
Status Database::setInsbase(const Point3d& p) {
    header_[L"$INSBASE"] = pointVar(p);
    return Status::ok;
}
Point3d Database::extmin() const { auto* v = headerVar(L"$EXTMIN"); return v ? v->point : Point3d(); }
Point3d Database::extmax() const { auto* v = headerVar(L"$EXTMAX"); return v ? v->point : Point3d(); }
Status Database::setExtents(const Point3d& mn, const Point3d& mx) {
    header_[L"$EXTMIN"] = pointVar(mn);
    header_[L"$EXTMAX"] = pointVar(mx);
    return Status::ok;
}
int Database::tilemode() const { auto* v = headerVar(L"$TILEMODE"); return v ? int(v->integer) : 1; }
Status Database::setTilemode(int v) {
    header_[L"$TILEMODE"] = intVar(70, v ? 1 : 0);
    return Status::ok;
}
ObjectId Database::clayer() const {
    auto* v = headerVar(L"$CLAYER");
    ObjectId id = v ? layerId(v->str) : ObjectId();
    return id.isNull() ? layerZero() : id;
}
Status Database::setClayer(ObjectId id) {
    auto* l = peekAs<LayerTableRecord>(id);
    if (!l || id.database() != this) return Status::invalidInput;
    header_[L"$CLAYER"] = strVar(8, l->getName());
    return Status::ok;
}
ObjectId Database::textstyle() const {
    auto* v = headerVar(L"$TEXTSTYLE");
    ObjectId id = v ? textStyleId(v->str) : ObjectId();
    return id.isNull() ? textStyleId(L"Standard") : id;
}
Status Database::setTextstyle(ObjectId id) {
    auto* s = peekAs<TextStyleTableRecord>(id);
    if (!s || id.database() != this) return Status::invalidInput;
    header_[L"$TEXTSTYLE"] = strVar(7, s->getName());
    return Status::ok;
}
ObjectId Database::celtype() const {
    auto* v = headerVar(L"$CELTYPE");
    ObjectId id = v ? linetypeId(v->str) : ObjectId();
    return id.isNull() ? byLayerLinetype() : id;
}
int Database::celweight() const { auto* v = headerVar(L"$CELWEIGHT"); return v ? int(v->integer) : LineWeight::byLayer; }
int Database::cecolorIndex() const { auto* v = headerVar(L"$CECOLOR"); return v ? int(v->integer) : 256; }

Status Database::updateExt(bool paperSpace) {
    auto* space = peekAs<BlockTableRecord>(paperSpace ? paperSpaceId() : modelSpaceId());
    if (!space) return Status::keyNotFound;
    Extents3d all;
    NestingBudget budget(L"the extents");
    for (ObjectId id : space->entityIds()) {
        auto* e = peekAs<Entity>(id);
        Extents3d x;
        if (e && e->getGeomExtents(x) == Status::ok) all.addExt(x);
    }
    if (all.isEmpty()) return Status::ok;
    if (paperSpace) {
        header_[L"$PEXTMIN"] = pointVar(all.minPoint());
        header_[L"$PEXTMAX"] = pointVar(all.maxPoint());
        return Status::ok;
    }
    return setExtents(all.minPoint(), all.maxPoint());
}

// ---- the default drawing ----

void Database::setupDefaultHeader() {
    header_[L"$ACADVER"] = strVar(1, L"AC1015");
    header_[L"$DWGCODEPAGE"] = strVar(3, L"ANSI_936");
    header_[L"$INSBASE"] = pointVar({});
    header_[L"$EXTMIN"] = pointVar({1e20, 1e20, 1e20});
    header_[L"$EXTMAX"] = pointVar({-1e20, -1e20, -1e20});
    header_[L"$LIMMIN"] = pointVar({}, false);
    header_[L"$LIMMAX"] = pointVar({420, 297, 0}, false);
    header_[L"$LTSCALE"] = realVar(1.0);
    header_[L"$CELTSCALE"] = realVar(1.0);
    header_[L"$TEXTSIZE"] = realVar(2.5);
    header_[L"$MEASUREMENT"] = intVar(70, 1);
    header_[L"$TILEMODE"] = intVar(70, 1);
    header_[L"$CLAYER"] = strVar(8, L"0");
    header_[L"$TEXTSTYLE"] = strVar(7, L"Standard");
    header_[L"$CELTYPE"] = strVar(6, L"ByLayer");
    header_[L"$CECOLOR"] = intVar(62, 256);
    header_[L"$CELWEIGHT"] = intVar(370, -1);
    header_[L"$DIMSTYLE"] = strVar(2, L"Standard");
    header_[L"$INSUNITS"] = intVar(70, 4);
    header_[L"$LUNITS"] = intVar(70, 2);
    header_[L"$PDMODE"] = intVar(70, 0);
}

namespace {

template <class Table> ObjectId addTable(Database* db) {
    auto* t = new Table;
    ObjectId id;
    db->addObject(id, t, {});
    t->close();
    return id;
}

template <class Rec> Rec* addRecord(ObjectId tableId, const std::wstring& name) {
    ObjectPtr<SymbolTable> table(tableId, OpenMode::forWrite);
    auto* r = new Rec;
    r->setName(name);
    if (table->add(r) != Status::ok) {
        delete r;
        return nullptr;
    }
    return r; // open for write; the caller closes
}

RawGroups mlineStyleStandard() {
    return {{100, L"AcDbMlineStyle"}, {2, L"Standard"}, {70, L"0"}, {3, L""}, {62, L"256"}, {51, L"90.0"},
            {52, L"90.0"}, {71, L"2"}, {49, L"0.5"}, {62, L"256"}, {6, L"BYLAYER"}, {49, L"-0.5"},
            {62, L"256"}, {6, L"BYLAYER"}};
}

} // namespace

void Database::buildDefaultDrawing() {
    setupDefaultHeader();
    blockTable_ = addTable<BlockTable>(this);
    layerTable_ = addTable<LayerTable>(this);
    linetypeTable_ = addTable<LinetypeTable>(this);
    textStyleTable_ = addTable<TextStyleTable>(this);
    viewTable_ = addTable<ViewTable>(this);
    viewportTable_ = addTable<ViewportTable>(this);
    regAppTable_ = addTable<RegAppTable>(this);
    dimStyleTable_ = addTable<DimStyleTable>(this);
    ucsTable_ = addTable<UcsTable>(this);
    auto* nod = new Dictionary;
    nod->setHardOwner(false);
    addObject(nod_, nod, {});
    nod->close();

    for (const wchar_t* n : {L"ByBlock", L"ByLayer"}) addRecord<LinetypeTableRecord>(linetypeTable_, n)->close();
    auto* cont = addRecord<LinetypeTableRecord>(linetypeTable_, L"Continuous");
    cont->setComments(L"Solid line");
    cont->close();
    auto* layer0 = addRecord<LayerTableRecord>(layerTable_, L"0");
    layer0->setLinetypeObjectId(continuousLinetype());
    layer0->close();
    addRecord<TextStyleTableRecord>(textStyleTable_, L"Standard")->close();
    addRecord<DimStyleTableRecord>(dimStyleTable_, L"Standard")->close();
    addRecord<RegAppTableRecord>(regAppTable_, L"ACAD")->close();
    auto* active = addRecord<ViewportTableRecord>(viewportTable_, L"*ACTIVE");
    ViewData view;
    view.center = {210, 148.5};
    view.height = 297;
    view.width = 420;
    active->setView(view);
    active->close();

    auto* ms = addRecord<BlockTableRecord>(blockTable_, L"*Model_Space");
    ObjectId msId = ms->objectId();
    auto* ps = addRecord<BlockTableRecord>(blockTable_, L"*Paper_Space");
    ObjectId psId = ps->objectId();

    ObjectPtr<Dictionary> root(nod_, OpenMode::forWrite);
    ObjectId groups, layouts, mlines, plotStyles;
    getOrCreateDictionary(root.get(), L"ACAD_GROUP", groups);
    getOrCreateDictionary(root.get(), L"ACAD_LAYOUT", layouts);
    getOrCreateDictionary(root.get(), L"ACAD_MLINESTYLE", mlines);
    {
        ObjectPtr<Dictionary> d(mlines, OpenMode::forWrite);
        auto* style = new RawObject;
        style->dxfName = L"MLINESTYLE";
        style->groups = mlineStyleStandard();
        ObjectId sid;
        d->setAt(L"Standard", style, sid);
        style->close();
    }
    {
        auto* ps = new Dictionary;
        ObjectId pid;
        root->setAt(L"ACAD_PLOTSTYLENAME", ps, pid);
        plotStyles = pid;
        auto* normal = new RawObject;
        normal->dxfName = L"ACDBPLACEHOLDER";
        ObjectId nid;
        ps->setAt(L"Normal", normal, nid);
        normal->close();
        ps->setDefault(nid);
        ps->close();
    }
    {
        ObjectPtr<Dictionary> d(layouts, OpenMode::forWrite);
        auto* model = new Layout;
        model->setLayoutName(L"Model");
        model->setTabOrder(0);
        model->setBlockTableRecordId(msId);
        model->layoutFlags = 1;
        model->plotLayoutFlags = 1712;
        model->plotType = 0;
        ObjectId mid;
        d->setAt(L"Model", model, mid);
        model->close();
        ms->setLayoutId(mid);
        auto* l1 = new Layout;
        l1->setLayoutName(L"Layout1");
        l1->setTabOrder(1);
        l1->setBlockTableRecordId(psId);
        ObjectId lid;
        d->setAt(L"Layout1", l1, lid);
        l1->close();
        ps->setLayoutId(lid);
        currentLayout_ = mid;
    }
    ms->close();
    ps->close();
}

// ---- linetypes from .lin files ----

std::vector<std::wstring>& Database::supportFolders() {
    static auto* folders = new std::vector<std::wstring>;
    return *folders;
}

Status Database::loadLineTypeFile(const std::wstring& ltName, const std::wstring& fileName) {
    if (ltName.empty() || fileName.empty()) return Status::invalidInput;
    if (!linetypeId(ltName).isNull()) return Status::duplicateKey;
    std::string bytes;
    bool found = false;
    if (fileName.find(L'\\') != std::wstring::npos || fileName.find(L':') != std::wstring::npos) {
        found = os::readFile(fileName, bytes) == os::Status::ok;
    } else {
        for (const auto& folder : supportFolders()) {
            std::wstring path = folder;
            if (!path.empty() && path.back() != L'\\') path += L'\\';
            if (os::readFile(path + fileName, bytes) == os::Status::ok) {
                found = true;
                break;
            }
        }
    }
    if (!found) return Status::fileError;
    // .lin files are in the ANSI code page (or UTF-8 with a byte-order mark).
    std::wstring text = bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? os::fromUtf8(bytes.substr(3)) : os::fromAnsi(bytes);
    std::wistringstream in(text);
    std::wstring line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        if (line.empty() || line[0] != L'*') continue;
        auto comma = line.find(L',');
        std::wstring name = line.substr(1, comma == std::wstring::npos ? std::wstring::npos : comma - 1);
        if (!equalNoCase(name, ltName)) continue;
        std::wstring description = comma == std::wstring::npos ? L"" : line.substr(comma + 1);
        std::wstring pattern;
        while (std::getline(in, pattern)) {
            if (!pattern.empty() && pattern.back() == L'\r') pattern.pop_back();
            if (!pattern.empty() && pattern[0] != L';') break;
        }
        std::vector<double> dashes;
        std::wistringstream ps(pattern);
        std::wstring item;
        bool first = true;
        while (std::getline(ps, item, L',')) {
            if (first) { // the alignment field "A"
                first = false;
                continue;
            }
            if (!item.empty() && item.find(L'[') != std::wstring::npos) break; // complex shapes are left out
            try {
                dashes.push_back(std::stod(item));
            } catch (...) {
                return Status::invalidInput;
            }
        }
        ObjectPtr<LinetypeTable> table(linetypeTable_, OpenMode::forWrite);
        if (!table) return table.openStatus();
        auto* rec = new LinetypeTableRecord;
        rec->setName(name);
        rec->setComments(description);
        rec->setDashes(dashes);
        ObjectId id;
        Status s = table->add(id, rec);
        if (s != Status::ok) {
            delete rec;
            return s;
        }
        rec->close();
        return Status::ok;
    }
    return Status::keyNotFound;
}

// ---- files ----

Status Database::readDxfFile(const std::wstring& path, std::wstring* message) {
    std::unique_ptr<Database> fresh;
    DxfError err;
    Status s = cad::readDxfFile(path, fresh, &err);
    if (s != Status::ok) {
        if (message) *message = err.message;
        return s;
    }
    swapContents(*fresh);
    fileName_ = path;
    return Status::ok;
}

Status Database::saveAs(const std::wstring& path, int versionCode, std::wstring* message) {
    Status s = writeDxfFile(*this, path, versionCode);
    if (s != Status::ok) {
        if (message) *message = L"cannot write " + path;
        return s;
    }
    fileName_ = path;
    return Status::ok;
}

} // namespace cad
