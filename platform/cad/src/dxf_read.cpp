// Reading drawing files in one pass: the group reader (dxf_groups) gives the
// file's objects one at a time straight from its bytes, and the builder makes
// the database's objects from each as it comes. References by handle and by
// name that may point forward in the file are kept as small fix-ups run at
// the end, which name their objects by id, so that an object dropped on the
// way leaves nothing dangling. Every count the file announces is bounded by
// the groups it really holds.

#include "cad/command_line.h"
#include "cad/dictionary.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"
#include "dxf_codec.h"
#include "dxf_groups.h"
#include "heap_room.h"
#include "internal.h"
#include "kept_entities.h"

#include "os/file_stream.h"
#include "os/file_system.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace cad {

namespace {

using dxf::Pair;

struct FileObject {
    std::string_view type;
    std::span<const Pair> pairs; // the object's groups after its group 0
    long long line = 0;          // where its group 0 is
};

// The value of a hexadecimal digit; -1 for any other character.
int hexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// A handle as the file writes it: hexadecimal digits, at most sixteen. Any
// other value (a name where a pointer stands, say) is no handle.
unsigned long long hexOf(const Pair& p) {
    std::string_view t = p.value;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    if (t.empty() || t.size() > 16) return 0;
    unsigned long long v = 0;
    for (char c : t) {
        int d = hexDigit(c);
        if (d < 0) return 0;
        v = v * 16 + unsigned(d);
    }
    return v;
}

// Handles the file may give its objects: higher ones are taken as damaged and
// the object gets a new handle, so that new handles never run out.
constexpr Handle kMaxFileHandle = Handle(1) << 60;
constexpr Handle kProvisionalHandle = Handle(1) << 61;

struct ClassDef {
    std::wstring dxfName, className, appName;
    int proxyFlags = 0;
    bool isEntity = false;
};

class Builder {
public:
    Builder(dxf::ObjectReader& reader, DxfError* err) : reader_(reader), err_(err) {}
    Status build(std::unique_ptr<Database>& out);

private:
    // ---- group access ----
    const Pair* find(const FileObject& o, int code, std::size_t from = 0) const {
        for (std::size_t i = from; i < o.pairs.size(); ++i)
            if (o.pairs[i].code == code) return &o.pairs[i];
        return nullptr;
    }
    std::wstring str(const FileObject& o, int code, const std::wstring& def = L"") const {
        const Pair* p = find(o, code);
        return p ? codec_.decode(p->value) : def;
    }
    double real(const FileObject& o, int code, double def = 0.0) const {
        const Pair* p = find(o, code);
        return p ? p->real : def;
    }
    long long integer(const FileObject& o, int code, long long def = 0) const {
        const Pair* p = find(o, code);
        return p ? p->integer : def;
    }
    Point3d point(const FileObject& o, int code, const Point3d& def = {}) const {
        const Pair* p = find(o, code);
        if (!p) return def;
        return {p->real, real(o, code + 10, def.y), real(o, code + 20, def.z)};
    }
    Handle handle(const FileObject& o, int code) const {
        const Pair* p = find(o, code);
        return p ? Handle(hexOf(*p)) : 0;
    }
    // Every value of a code, in order.
    std::vector<const Pair*> all(const FileObject& o, int code) const {
        std::vector<const Pair*> r;
        for (const auto& p : o.pairs)
            if (p.code == code) r.push_back(&p);
        return r;
    }

    // One result-buffer cell from the group at i (a point takes its y and z
    // groups along, i then stands on the last group used). Ids are left to
    // the caller, who gets their handle.
    ResBuf* cellAt(std::span<const Pair> pairs, std::size_t& i, Handle* idHandle = nullptr) const {
        const Pair& p = pairs[i];
        ResBuf* rb = newRb(p.code);
        switch (kindOfGroupCode(p.code)) {
        case RbKind::point:
            rb->point.x = p.real;
            if (i + 1 < pairs.size() && pairs[i + 1].code == p.code + 10) rb->point.y = pairs[++i].real;
            if (i + 1 < pairs.size() && pairs[i + 1].code == p.code + 20) rb->point.z = pairs[++i].real;
            break;
        case RbKind::real:
            rb->real = p.real;
            break;
        case RbKind::int16:
        case RbKind::int32:
        case RbKind::int64:
        case RbKind::boolean:
            rb->integer = p.integer;
            break;
        case RbKind::handle:
            rb->integer = (long long)hexOf(p);
            break;
        case RbKind::objectId:
            if (idHandle) *idHandle = Handle(hexOf(p));
            break;
        case RbKind::binary:
            for (std::size_t k = 0; k + 1 < p.value.size(); k += 2)
                rb->bytes.push_back(std::uint8_t(std::max(0, hexDigit(p.value[k])) * 16 +
                                                 std::max(0, hexDigit(p.value[k + 1]))));
            break;
        default:
            rb->str = codec_.decode(p.value);
            break;
        }
        return rb;
    }

    Status fail(long long line, const std::wstring& what) {
        if (err_) {
            err_->line = int(std::min<long long>(line, 0x7FFFFFFF));
            err_->message = reader_.where(line) + L": " + what;
        }
        return Status::invalidDxf;
    }

    // ---- building ----
    enum class Section { none, header, classes, tables, blocks, entities, objects, other };
    Status readObject(const FileObject& o);
    void readHeader(const FileObject& section);
    void readClass(const FileObject& o);
    void readTable(const FileObject& o);
    void finishTables();
    ObjectId add(DbObject* obj, const FileObject& o, int handleCode = 5);
    Status addWithFileHandle(ObjectId& id, DbObject* obj, ObjectId owner, const FileObject& o, int code);
    void readCommonObject(ObjectId id, const FileObject& o, bool entity);
    void readXdata(ObjectId id, const FileObject& o);
    ObjectId layerByName(std::string_view name);
    ObjectId recordByName(std::unordered_map<std::string, ObjectId>& cache, std::string_view name,
                          ObjectId (Database::*lookup)(const std::wstring&) const);
    Color colorOf(const FileObject& o) const;
    void readCommonEntity(Entity* e, const FileObject& o);
    // The text style of a text or multiline text (group 7); a name the
    // drawing does not define is kept as read.
    template <class T> void readTextStyle(T* e, const FileObject& o) {
        const Pair* p = find(o, 7);
        std::string_view name = p ? p->value : std::string_view("Standard");
        ObjectId style = recordByName(styles_, name, &Database::textStyleId);
        if (!style.isNull())
            e->setTextStyle(style);
        else
            e->setFileStyleName(codec_.decode(name));
    }
    Status readTableRecord(const FileObject& o);
    void reportMergedRecord(std::string_view type, const std::wstring& name, const SymbolTable& table);
    // Where a picture or wipeout lies: its lower-left corner, the vectors of its whole width and
    // height (a pixel's vector, groups 11 and 12, times the pixel count, 13 and 23).
    struct PicturePlacement {
        Point3d origin;
        Vector3d width, height;
        Vector2d pixels;
    };
    PicturePlacement picturePlacement(const FileObject& o) const {
        Point3d size = point(o, 13, {1, 1, 0});
        return {point(o, 10), point(o, 11, {1, 0, 0}).asVector() * size.x,
                point(o, 12, {0, 1, 0}).asVector() * size.y, {size.x, size.y}};
    }
    Entity* makeEntity(const FileObject& o);
    void readUnmarkedDimensionKind(Dimension& d, const FileObject& o) const;
    ObjectId appendEntity(Entity* e, const FileObject& o, ObjectId owner);
    Status readEntity(const FileObject& o);
    DbObject* makeObject(const FileObject& o);
    Status checkBlockNesting();
    void reportDamagedSortTables() const;
    ObjectId blockByName(const std::wstring& name);
    void beginBlock(const FileObject& o);
    // A fix-up of the object being made, run at the end with its id. Fix-ups of entities open
    // them past a locked layer: the lock guards a user's edits, not what the file holds.
    void later(std::function<void(ObjectId)> f) { pending_.push_back(std::move(f)); }
    void keepPending(ObjectId id);
    Status addOwn(ObjectId& id, DbObject* obj, ObjectId owner);
    void linkLayoutsToTheirRecords();
    ObjectId currentLayout() const;
    void settleOwners();
    void readInvertedHoles();
    const RxClass* declaredEntityClass(const std::wstring& type);
    void classifyEarlyProxies();

    dxf::ObjectReader& reader_;
    DxfError* err_;
    dxf::TextCodec codec_;
    bool oldFile_ = true; // a file of version 12 or older (no header: old)
    Database* db_ = nullptr;
    Section section_ = Section::none;
    std::map<std::wstring, ClassDef> classes_; // by upper-cased DXF name
    std::map<std::string, ObjectId> tables_;
    bool tablesDone_ = false;
    std::vector<std::function<void()>> fixups_;
    std::vector<std::function<void(ObjectId)>> pending_;
    Handle maxFileHandle_ = 0;
    std::vector<ObjectId> ownMade_; // objects under provisional handles, in the order made
    ObjectId modelSpace_, paperSpace_;
    ObjectId block_;                      // the block being read (between BLOCK and ENDBLK)
    ObjectId lastInsert_, lastPolyline_;  // what ATTRIB, VERTEX and SEQEND belong to
    Handle lastOwnerHandle_ = ~Handle(0); // the last owner an entity named, and its block
    ObjectId lastOwner_;
    ObjectId namedObjects_; // the first dictionary of the objects section
    long long degenerateCircles_ = 0; // circles of radius 0 or less
    // Block references, dimensions and the kept entities that draw through a block (tables,
    // multileaders) by the block they are in.
    struct BlockRef {
        ObjectId owner;
        std::wstring name;
        long long line;
        long long count; // instances (rows times columns of an array)
        Handle handle = 0; // the block by its record's handle, where the entity names none
        ObjectId entity;
        std::wstring ownerName; // the name of the block read into its owner by case, else empty
    };
    std::vector<BlockRef> refs_;
    // Records by their name as the file writes it, so that each name is looked up once.
    std::unordered_map<std::string, ObjectId> layers_, linetypes_, styles_;
    bool unclassedProxies_ = false;      // entities of types no class read so far declares
    bool lateEntityClasses_ = false;     // entity classes declared after such entities
    std::vector<ObjectId> dictionaries_; // the file's dictionaries in its order
    // Blocks whose contents were begun, and the block being read into one of them.
    std::unordered_set<ObjectId> begunBlocks_;
    struct Merging {
        std::wstring name;       // as the file names it; empty: no block is merged
        std::size_t before = 0;  // entities of the block it joins before it
    } merging_;
    void reportMergedBlock(const BlockTableRecord& into);
    // The names of the blocks merged into each by case, as the file names them.
    std::unordered_map<ObjectId, std::vector<std::wstring>> mergedNames_;
    std::vector<ObjectId> filters_; // the spatial filters read
};

// ---- header ----

void Builder::readHeader(const FileObject& sec) {
    std::string acadver, codepage;
    for (std::size_t i = 0; i + 1 < sec.pairs.size(); ++i) {
        if (sec.pairs[i].code != 9) continue;
        if (sec.pairs[i].value == "$ACADVER") acadver = sec.pairs[i + 1].value;
        if (sec.pairs[i].value == "$DWGCODEPAGE") codepage = sec.pairs[i + 1].value;
    }
    codec_ = dxf::TextCodec(acadver, codepage);
    oldFile_ = acadver.empty() || (acadver.size() == 6 && acadver.compare(0, 2, "AC") == 0 && acadver.compare("AC1012") < 0);
    for (std::size_t i = 0; i < sec.pairs.size(); ++i) {
        if (sec.pairs[i].code != 9) continue;
        std::wstring name = codec_.decode(sec.pairs[i].value);
        std::size_t j = i + 1;
        if (j >= sec.pairs.size() || sec.pairs[j].code == 9) continue;
        HeaderValue v;
        v.code = sec.pairs[j].code;
        switch (kindOfGroupCode(v.code)) {
        case RbKind::point: {
            v.point.x = sec.pairs[j].real;
            v.is3d = false;
            for (std::size_t k = j + 1; k < sec.pairs.size() && sec.pairs[k].code != 9; ++k) {
                if (sec.pairs[k].code == v.code + 10) v.point.y = sec.pairs[k].real;
                if (sec.pairs[k].code == v.code + 20) {
                    v.point.z = sec.pairs[k].real;
                    v.is3d = true;
                }
            }
            break;
        }
        case RbKind::real:
            v.real = sec.pairs[j].real;
            break;
        case RbKind::int16:
        case RbKind::int32:
        case RbKind::int64:
        case RbKind::boolean:
            v.integer = sec.pairs[j].integer;
            break;
        case RbKind::handle:
        case RbKind::objectId:
            v.integer = (long long)hexOf(sec.pairs[j]);
            break;
        default:
            v.str = codec_.decode(sec.pairs[j].value);
            break;
        }
        db_->setHeaderVar(name, v);
    }
}

void Builder::readClass(const FileObject& o) {
    ClassDef c;
    c.dxfName = str(o, 1);
    c.className = str(o, 2);
    c.appName = str(o, 3);
    c.proxyFlags = int(integer(o, 90));
    c.isEntity = integer(o, 281) != 0;
    // A class without a DXF name names no type; of a name declared twice the
    // first declaration holds, as a save writes only that one.
    if (!c.dxfName.empty()) classes_.emplace(upperKey(c.dxfName), c);
    lateEntityClasses_ = lateEntityClasses_ || (unclassedProxies_ && c.isEntity);
    db_->fileClasses().push_back(
        {c.dxfName, c.className, c.appName, c.proxyFlags, int(integer(o, 280)), c.isEntity});
}

// ---- objects ----

// Adds an object under the handle the file gives it, or a new one when that
// handle is taken or out of range.
Status Builder::addWithFileHandle(ObjectId& id, DbObject* obj, ObjectId owner, const FileObject& o,
                                  int code) {
    Handle h = handle(o, code);
    if (h == 0 || h >= kMaxFileHandle) return addOwn(id, obj, owner);
    Status s = db_->addObjectWithHandle(id, obj, owner, h);
    if (s == Status::duplicateKey) return addOwn(id, obj, owner);
    if (s == Status::ok) maxFileHandle_ = std::max(maxFileHandle_, h);
    return s;
}

// Objects without a usable handle of the file, and those the reader makes
// itself, take handles out of the file's range while reading, so that none
// takes a handle that a later object of the file names; once every object is
// read they are numbered on from the file's highest handle.
Status Builder::addOwn(ObjectId& id, DbObject* obj, ObjectId owner) {
    Status s = db_->addObjectWithHandle(id, obj, owner, kProvisionalHandle + ownMade_.size());
    if (s == Status::ok) ownMade_.push_back(id);
    return s;
}

void Builder::keepPending(ObjectId id) {
    if (!id.isNull())
        for (auto& f : pending_) fixups_.push_back([f = std::move(f), id] { f(id); });
    pending_.clear();
}

// Adds an object of the file (not an entity); null when it cannot be added,
// and then the object is deleted.
ObjectId Builder::add(DbObject* obj, const FileObject& o, int handleCode) {
    ObjectId id;
    if (addWithFileHandle(id, obj, {}, o, handleCode) != Status::ok) {
        delete obj;
        pending_.clear();
        return {};
    }
    obj->close();
    readCommonObject(id, o, false);
    keepPending(id);
    return id;
}

void Builder::readCommonObject(ObjectId id, const FileObject& o, bool entity) {
    // Owner (the first 330 outside the reactor group), extension dictionary.
    Handle owner = 0, ext = 0;
    bool inGroup = false, xdict = false, ownerSeen = false;
    for (const auto& p : o.pairs) {
        if (p.code == 102) {
            inGroup = !p.value.empty() && p.value[0] == '{';
            xdict = inGroup && p.value == "{ACAD_XDICTIONARY";
            continue;
        }
        if (p.code == 100 || p.code >= 1000) break;
        if (xdict && p.code == 360) ext = hexOf(p);
        if (!inGroup && p.code == 330 && !ownerSeen) {
            owner = hexOf(p);
            ownerSeen = true; // later 330 groups are the object's own pointers, also after an owner 0
        }
    }
    readXdata(id, o);
    if (entity) owner = 0; // an entity belongs to the block it was read into
    if (owner || ext)
        fixups_.push_back([this, id, owner, ext] {
            DbObject* obj = peekObject(id);
            if (!obj) return;
            if (owner) {
                ObjectId oid = db_->idFromHandle(owner);
                if (oid.isValid() && oid != id) obj->setOwnerId(oid);
            }
            if (ext) {
                ObjectId eid = db_->idFromHandle(ext);
                if (eid != id && peekAs<Dictionary>(eid)) obj->setExtensionDictionaryId(eid);
            }
        });
}

void Builder::readXdata(ObjectId id, const FileObject& o) {
    std::size_t i = 0;
    while (i < o.pairs.size() && o.pairs[i].code != 1001) ++i;
    if (i == o.pairs.size()) return;
    ResBuf* head = nullptr;
    ResBuf* last = nullptr;
    for (; i < o.pairs.size(); ++i) {
        if (o.pairs[i].code < 1000) continue;
        ResBuf* rb = cellAt(o.pairs, i);
        if (last)
            last->next = rb;
        else
            head = rb;
        last = rb;
    }
    // Objects being read are closed: extended data goes in through a write open.
    DbObject* open = nullptr;
    if (openObject(open, id, OpenMode::forWrite, true, true) == Status::ok) {
        open->setXData(head);
        open->close();
    }
    releaseChain(head);
}

// ---- tables ----

ObjectId Builder::recordByName(std::unordered_map<std::string, ObjectId>& cache, std::string_view name,
                               ObjectId (Database::*lookup)(const std::wstring&) const) {
    std::string key(name);
    auto it = cache.find(key);
    if (it != cache.end() && !it->second.isErased()) return it->second;
    ObjectId id = (db_->*lookup)(codec_.decode(name));
    if (!id.isNull()) cache[key] = id;
    return id;
}

ObjectId Builder::layerByName(std::string_view fileName) {
    // A name is taken as written, blanks and all, as a record's name is: only an empty one is
    // layer "0".
    if (fileName.empty()) fileName = "0";
    ObjectId id = recordByName(layers_, fileName, &Database::layerId);
    if (!id.isNull()) return id;
    // A layer the file uses without defining it is made, as the host does.
    auto* table = peekAs<LayerTable>(db_->layerTableId());
    if (!table) return {};
    std::wstring name = codec_.decode(fileName);
    auto* rec = new LayerTableRecord;
    rec->setName(name);
    rec->setLinetypeObjectId(db_->continuousLinetype());
    if (addOwn(id, rec, db_->layerTableId()) != Status::ok) {
        delete rec;
        return {};
    }
    rec->close();
    table->adoptRecord(id, name);
    layers_[std::string(fileName)] = id;
    return id;
}

// Names of a table ignore case, as the host's do: a record whose name differs from one before
// only in case is that record, and what names it uses the one before. Each record so merged is
// said in a line. Viewport configurations repeat their names by design; a block is said where
// its contents are read (beginBlock).
void Builder::reportMergedRecord(std::string_view type, const std::wstring& name, const SymbolTable& table) {
    static const std::map<std::string_view, const wchar_t*> kinds = {
        {"LAYER", L"layer"}, {"LTYPE", L"linetype"},      {"STYLE", L"text style"},
        {"VIEW", L"view"},   {"DIMSTYLE", L"dimension style"}, {"UCS", L"UCS"}, {"APPID", L"application"}};
    const auto kind = kinds.find(type);
    ObjectId keptId;
    auto* kept = table.getAt(name, keptId) == Status::ok ? peekAs<SymbolTableRecord>(keptId) : nullptr;
    if (kind == kinds.end() || !kept || kept->getName() == name) return;
    reportLine(L"The " + std::wstring(kind->second) + L" \"" + name + L"\" was merged into \"" + kept->getName() +
               L"\": names of a table ignore case.");
}

Status Builder::readTableRecord(const FileObject& o) {
    std::string_view type = o.type;
    SymbolTableRecord* rec = nullptr;
    std::wstring name = str(o, 2);
    int flags = int(integer(o, 70));
    if (type == "LAYER") {
        auto* l = new LayerTableRecord;
        long long color = integer(o, 62, 7);
        l->setIsOff(color < 0);
        // A layer's index is 1 to 255 (negative when the layer is off).
        long long index = color < 0 ? (color < -255 ? 255 : -color) : std::min(color, 255LL);
        Color c = Color::fromIndex(index == 0 ? 7 : int(index));
        if (const Pair* tc = find(o, 420)) {
            auto v = std::uint32_t(tc->integer);
            c = Color::fromRgb(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
        }
        l->setColor(c);
        l->setIsFrozen(flags & 1);
        l->setIsLocked(flags & 4);
        l->setIsPlottable(integer(o, 290, 1) != 0);
        l->setLineWeight(int(integer(o, 370, -3)));
        std::wstring lt = str(o, 6, L"Continuous");
        later([this, lt](ObjectId self) {
            ObjectId id = db_->linetypeId(lt);
            if (id.isNull()) id = db_->continuousLinetype();
            DbObject* open = nullptr;
            if (openObject(open, self, OpenMode::forWrite) == Status::ok) {
                if (auto* l = dynamic_cast<LayerTableRecord*>(open)) l->setLinetypeObjectId(id);
                open->close();
            }
        });
        rec = l;
    } else if (type == "LTYPE") {
        auto* l = new LinetypeTableRecord;
        l->setComments(str(o, 3));
        std::vector<double> dashes;
        for (const Pair* p : all(o, 49)) dashes.push_back(p->real);
        l->setDashes(dashes);
        // The texts and shapes of a complex linetype follow their element's length.
        std::vector<LinetypeElement> elements;
        std::vector<Handle> styles;
        bool complex = false;
        for (const Pair& p : o.pairs) {
            if (p.code == 49) {
                elements.emplace_back();
                styles.push_back(0);
                continue;
            }
            if (elements.empty()) continue;
            LinetypeElement& e = elements.back();
            switch (p.code) {
            case 74:
                e.flags = int(p.integer) & 7;
                complex = complex || e.flags != 0;
                break;
            case 75:
                e.shapeNumber = int(p.integer);
                break;
            case 340:
                styles.back() = Handle(hexOf(p));
                break;
            case 46:
                e.scale = p.real;
                break;
            case 50:
                e.rotation = dxf::radiansOfDegrees(p.real);
                break;
            case 44:
                e.xOffset = p.real;
                break;
            case 45:
                e.yOffset = p.real;
                break;
            case 9:
                e.text = codec_.decode(p.value);
                break;
            default:
                break;
            }
        }
        if (complex) {
            l->setElements(elements);
            later([this, styles](ObjectId self) {
                DbObject* open = nullptr;
                if (openObject(open, self, OpenMode::forWrite) != Status::ok) return;
                if (auto* lt = dynamic_cast<LinetypeTableRecord*>(open)) {
                    std::vector<LinetypeElement> resolved = lt->elements();
                    for (std::size_t i = 0; i < resolved.size() && i < styles.size(); ++i)
                        if (styles[i]) resolved[i].style = db_->idFromHandle(styles[i]);
                    lt->setElements(resolved);
                }
                open->close();
            });
        }
        rec = l;
    } else if (type == "STYLE") {
        auto* s = new TextStyleTableRecord;
        s->setTextSize(real(o, 40));
        s->setXScale(real(o, 41, 1.0));
        s->setObliquingAngle(dxf::radiansOfDegrees(real(o, 50)));
        s->setFlagBits(int(integer(o, 71)));
        s->setPriorSize(real(o, 42, 2.5));
        s->setFileName(str(o, 3));
        s->setBigFontFileName(str(o, 4));
        rec = s;
    } else if (type == "VIEW" || type == "VPORT") {
        ViewData v;
        if (type == "VIEW") {
            v.height = real(o, 40, 1);
            v.width = real(o, 41, 1);
            Point3d c = point(o, 10);
            v.center = {c.x, c.y};
            v.viewDirection = point(o, 11, {0, 0, 1}).asVector();
            v.target = point(o, 12);
            v.lensLength = real(o, 42, 50);
            v.frontClip = real(o, 43);
            v.backClip = real(o, 44);
            v.viewTwist = dxf::radiansOfDegrees(real(o, 50));
            v.viewMode = int(integer(o, 71));
            auto* r = new ViewTableRecord;
            r->setView(v);
            r->setIsPaperspaceView(flags & 1);
            rec = r;
        } else {
            auto* r = new ViewportTableRecord;
            Point3d ll = point(o, 10), ur = point(o, 11, {1, 1, 0}), c = point(o, 12);
            r->setCorners({ll.x, ll.y}, {ur.x, ur.y});
            v.center = {c.x, c.y};
            v.viewDirection = point(o, 16, {0, 0, 1}).asVector();
            v.target = point(o, 17);
            v.height = real(o, 40, 1);
            v.width = v.height * real(o, 41, 1);
            // The width is held (the height times the aspect ratio) and written back divided.
            if (!std::isfinite(v.width) || !std::isfinite(v.height > 0 ? v.width / v.height : 1.0)) {
                delete r;
                pending_.clear();
                return fail(o.line, L"the VPORT's view width is past the range of numbers (its height times its "
                                    L"aspect ratio, groups 40 and 41)");
            }
            v.lensLength = real(o, 42, 50);
            v.frontClip = real(o, 43);
            v.backClip = real(o, 44);
            v.viewTwist = dxf::radiansOfDegrees(real(o, 51));
            v.viewMode = int(integer(o, 71));
            r->setView(v);
            rec = r;
        }
    } else if (type == "APPID") {
        rec = new RegAppTableRecord;
    } else if (type == "DIMSTYLE") {
        auto* d = new DimStyleTableRecord;
        ResBuf* head = nullptr;
        ResBuf* last = nullptr;
        bool afterMarker = false;
        for (const auto& p : o.pairs) {
            if (p.code == 100 && p.value == "AcDbDimStyleTableRecord") {
                afterMarker = true;
                continue;
            }
            if (!afterMarker || p.code == 2 || p.code == 70 || p.code >= 1000) continue;
            ResBuf* rb = newRb(p.code);
            rb->str = codec_.decode(p.value);
            if (last)
                last->next = rb;
            else
                head = rb;
            last = rb;
        }
        d->variables.reset(head);
        rec = d;
    } else if (type == "UCS") {
        auto* u = new UcsTableRecord;
        u->origin = point(o, 10);
        u->xAxis = point(o, 11, {1, 0, 0}).asVector();
        u->yAxis = point(o, 12, {0, 1, 0}).asVector();
        rec = u;
    } else if (type == "BLOCK_RECORD") {
        auto* b = new BlockTableRecord;
        b->setInsertUnits(int(integer(o, 70)));
        b->setExplodable(integer(o, 280, 1) != 0);
        Handle layout = handle(o, 340);
        if (layout)
            later([this, layout](ObjectId self) {
                ObjectId lid = db_->idFromHandle(layout);
                if (peekAs<Layout>(lid)) {
                    DbObject* open = nullptr;
                    if (openObject(open, self, OpenMode::forWrite) == Status::ok) {
                        if (auto* b = dynamic_cast<BlockTableRecord*>(open)) b->setLayoutId(lid);
                        open->close();
                    }
                }
            });
        rec = b;
    } else {
        return Status::ok; // records of unknown tables are left out
    }
    rec->setFileFlags(type == "BLOCK_RECORD" ? 0 : flags);
    rec->setName(name);
    // Pointers of the record's own groups that nothing above models.
    if (type != "DIMSTYLE") {
        bool own = false;
        for (const auto& p : o.pairs) {
            if (p.code >= 1000) break;
            if (p.code == 100) own = true;
            RbKind k = kindOfGroupCode(p.code);
            if (!own || p.code == 105 || (k != RbKind::objectId && k != RbKind::handle)) continue;
            if ((type == "LAYER" && p.code == 390) || ((type == "LTYPE" || type == "BLOCK_RECORD") && p.code == 340))
                continue;
            rec->filePointers.push_back({p.code, codec_.decode(p.value)});
        }
    }
    auto it = tables_.find(std::string(type));
    ObjectId tableId = it == tables_.end() ? ObjectId() : it->second;
    auto* table = peekAs<SymbolTable>(tableId);
    if (!table) {
        delete rec;
        pending_.clear();
        return fail(o.line, L"a table record outside its table");
    }
    // Nameless or repeated records are dropped; a nameless text style is the
    // shape file of a complex linetype, and is kept.
    if ((name.empty() && type != "STYLE") || (!name.empty() && table->has(name))) {
        delete rec;
        pending_.clear();
        if (!name.empty()) reportMergedRecord(type, name, *table);
        return Status::ok;
    }
    ObjectId id = add(rec, o, type == "DIMSTYLE" ? 105 : 5);
    if (!id.isNull()) table->adoptRecord(id, name);
    if (type == "STYLE" && !id.isNull()) {
        // The TrueType face of a style is kept in its extended data ("ACAD": 1000 face, 1071 flags).
        ResBufChain x(rec->xData(L"ACAD"));
        FontDescription f;
        for (ResBuf* rb = x.get(); rb; rb = rb->next) {
            if (rb->restype == 1000) f.typeface = rb->str;
            if (rb->restype == 1071) {
                long v = long(rb->integer);
                f.italic = (v & 0x1000000) != 0;
                f.bold = (v & 0x2000000) != 0;
                f.charset = int((v >> 8) & 0xFF);
                f.pitchAndFamily = int(v & 0xFF);
            }
        }
        if (!f.typeface.empty()) {
            DbObject* open = nullptr;
            if (openObject(open, id, OpenMode::forWrite) == Status::ok) {
                static_cast<TextStyleTableRecord*>(rec)->setFont(f);
                open->close();
            }
        }
    }
    return Status::ok;
}

// ---- entities ----

Color Builder::colorOf(const FileObject& o) const {
    // An entity's index is 0 (by block) to 256 (by layer); negative ones are read as their size.
    long long ci = integer(o, 62, 256);
    Color c = Color::fromIndex(int(ci < 0 ? (ci < -256 ? 256 : -ci) : std::min(ci, 256LL)));
    if (const Pair* tc = find(o, 420)) {
        auto v = std::uint32_t(tc->integer);
        c = Color::fromRgb(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
    }
    return c;
}

void Builder::readCommonEntity(Entity* e, const FileObject& o) {
    const Pair* layer = find(o, 8);
    e->setLayer(layerByName(layer ? layer->value : std::string_view("0")));
    const Pair* lt = find(o, 6);
    ObjectId ltId = lt ? recordByName(linetypes_, lt->value, &Database::linetypeId) : ObjectId();
    if (ltId.isNull()) ltId = recordByName(linetypes_, "ByLayer", &Database::linetypeId);
    e->setLinetype(ltId);
    e->setColor(colorOf(o));
    e->setLineWeight(int(std::clamp<long long>(integer(o, 370, LineWeight::byLayer), -32768, 32767)));
    double lts = real(o, 48, 1.0);
    e->setLinetypeScale(lts > 0 ? lts : 1.0);
    e->setVisibility(integer(o, 60) ? Visibility::invisible : Visibility::visible);
}

namespace {

// The first of the points (or vectors) whose coordinates lie at most two
// units in the last place from v's (v itself first) that passes the check; v
// when none does.
template <class T, class F> T neighbourWhere(const T& v, F ok) {
    auto step = [](double x, int ulps) {
        for (; ulps > 0; --ulps) x = std::nextafter(x, HUGE_VAL);
        for (; ulps < 0; ++ulps) x = std::nextafter(x, -HUGE_VAL);
        return x;
    };
    for (int dx : {0, 1, -1, 2, -2})
        for (int dy : {0, 1, -1, 2, -2})
            for (int dz : {0, 1, -1, 2, -2}) {
                T w{step(v.x, dx), step(v.y, dy), step(v.z, dz)};
                if (ok(w)) return w;
            }
    return v;
}

// The unit vector of a direction that normalising again leaves as it is:
// objects normalise the directions they are given, and a save writes what
// they hold, so a direction read back from a save must come out the same.
// Normalising a unit vector may move it by a unit in the last place; this
// takes the first unit vector, from the one normalising gives on, that stays.
Vector3d stableUnit(const Vector3d& v) {
    Vector3d u = v.normal();
    for (int k = 0; k < 8; ++k) {
        Vector3d n = u.normal();
        if (n == u) return u;
        u = n;
    }
    // Rarely normalising cycles: a neighbour stays.
    return neighbourWhere(u, [](const Vector3d& w) { return w.normal() == w; });
}

bool isFinite(const Vector3d& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Matrix3d ocs(const Vector3d& n) {
    return Matrix3d::planeToWorld(n);
}

// A value passed through what a save writes of it and the next read makes of
// that, until it comes back the same (a few rounds at most): a save of it and
// the save of its reading are then the same.
template <class T, class F> T settled(T v, F writtenAndRead) {
    for (int k = 0; k < 8; ++k) {
        T n = writtenAndRead(v);
        if (n == v) break;
        v = n;
    }
    return v;
}

// An angle the file gives in degrees, in radians in [0, 2 pi), settled
// against the writer's degrees.
double angleOfDegrees(double degrees) {
    return settled(normalizeAngle(dxf::radiansOfDegrees(degrees)),
                   [](double r) { return normalizeAngle(dxf::radiansOfDegrees(dxf::degreesOfRadians(r))); });
}

// The point whose image by `image` is the point given, exactly where such a
// point is found: from an approximate inverse on, corrected by the
// approximate inverse of what is left. A value read this way is written back
// (by `image`) as read, and read again to the same point.
template <class F, class G> Point3d preimage(const Point3d& target, F image, G approxInverse) {
    Point3d x = Point3d() + approxInverse(target - Point3d());
    for (int k = 0; k < 4; ++k) {
        Point3d got = image(x);
        if (got == target) return x;
        x += approxInverse(target - got);
    }
    // Rounding may keep the correction from landing on it: a neighbour does.
    return neighbourWhere(x, [&](const Point3d& w) { return image(w) == target; });
}

// A point of an object coordinate system in world coordinates, as the writer
// takes it back (no transform for the world's normal).
Point3d worldOfOcs(const Point3d& p, const Vector3d& n) {
    if (n == Vector3d::zAxis()) return p;
    Matrix3d toWorld = ocs(n), toOcs = Matrix3d::worldToPlane(n);
    return preimage(
        p, [&](const Point3d& w) { return w.transformedBy(toOcs); },
        [&](const Vector3d& v) { return v.transformedBy(toWorld); });
}

// The groups of an entity's own data: everything after the common entity
// groups (from the first subclass marker after "AcDbEntity" on), or after
// the marker given; extended data is not part of them.
RawGroups groupsAfterCommon(const FileObject& o, const dxf::TextCodec& codec,
                            const std::wstring& marker = L"") {
    // The groups of the common entity data, which the writer makes from the entity itself.
    auto common = [](int c) {
        switch (c) {
        case 5: case 330: case 8: case 6: case 62: case 420: case 430: case 440: case 370: case 48: case 60:
        case 67: case 410: case 347: case 348: case 390: case 284: case 92: case 160: case 310:
            return true;
        default:
            return false;
        }
    };
    std::size_t start = 0;
    bool own = false; // in the entity's own groups
    if (!marker.empty()) {
        for (std::size_t i = 0; i < o.pairs.size() && !own; ++i)
            if (o.pairs[i].code == 100 && equalNoCase(codec.decode(o.pairs[i].value), marker)) {
                start = i + 1;
                own = true;
            }
    }
    // Otherwise its own groups begin at its first subclass marker after
    // "AcDbEntity"; before that (and throughout a file without markers) the
    // common groups are left out and any others kept.
    RawGroups r;
    bool inGroup = false;
    for (std::size_t i = start; i < o.pairs.size(); ++i) {
        int c = o.pairs[i].code;
        if (c >= 1000) break;
        if (!own) {
            if (c == 100 && o.pairs[i].value == "AcDbEntity") continue;
            if (c == 100) {
                own = true;
            } else {
                if (c == 102) {
                    inGroup = !o.pairs[i].value.empty() && o.pairs[i].value[0] == '{';
                    continue;
                }
                // Proxy graphics (a size, then 310 groups) stand among the common groups
                // of an entity kept as groups: they are kept in front of its own groups,
                // where a save writes them back and the plot reads them.
                if (marker.empty() && (c == 92 || c == 160) && i + 1 < o.pairs.size() && o.pairs[i + 1].code == 310) {
                    r.push_back({c, codec.decode(o.pairs[i].value)});
                    while (i + 1 < o.pairs.size() && o.pairs[i + 1].code == 310) {
                        ++i;
                        r.push_back({310, codec.decode(o.pairs[i].value)});
                    }
                    continue;
                }
                if (inGroup || common(c)) continue;
            }
        }
        r.push_back({c, codec.decode(o.pairs[i].value)});
    }
    return r;
}

} // namespace

// The groups of a dimension's kind in a file without subclass markers
// (version 12), found by its type and kept as a later file gives them, after
// the kind's marker.
void Builder::readUnmarkedDimensionKind(Dimension& d, const FileObject& o) const {
    struct Kind {
        const char* marker;
        std::vector<int> codes; // points by their x code
        const char* second;     // a further marker after the groups
    };
    static const Kind kinds[] = {{"AcDbAlignedDimension", {13, 14, 50, 52}, "AcDbRotatedDimension"},
                                 {"AcDbAlignedDimension", {13, 14, 50, 52}, nullptr},
                                 {"AcDb2LineAngularDimension", {13, 14, 15, 16}, nullptr},
                                 {"AcDbDiametricDimension", {15, 40}, nullptr},
                                 {"AcDbRadialDimension", {15, 40}, nullptr},
                                 {"AcDb3PointAngularDimension", {13, 14, 15}, nullptr},
                                 {"AcDbOrdinateDimension", {13, 14}, nullptr}};
    int type = d.dimType & 7;
    if (type > 6) return;
    const Kind& k = kinds[type];
    d.kindGroups.push_back({100, codec_.decode(k.marker)});
    for (int c : k.codes) {
        bool pointX = c >= 10 && c <= 18;
        const Pair* p = find(o, c);
        if (!p) continue;
        d.kindGroups.push_back({c, codec_.decode(p->value)});
        if (!pointX) continue;
        for (int axis : {c + 10, c + 20}) {
            const Pair* q = find(o, axis);
            d.kindGroups.push_back({axis, q ? codec_.decode(q->value) : std::wstring(L"0.0")});
        }
    }
    if (k.second) d.kindGroups.push_back({100, codec_.decode(k.second)});
}

Entity* Builder::makeEntity(const FileObject& o) {
    std::string_view t = o.type;
    Vector3d n = stableUnit(point(o, 210, {0, 0, 1}).asVector());
    if (n.isZeroLength()) n = Vector3d::zAxis();
    if (t == "LINE") {
        auto* l = new Line;
        l->setStartPoint(point(o, 10));
        l->setEndPoint(point(o, 11));
        l->setNormal(n);
        l->setThickness(real(o, 39));
        return l;
    }
    if (t == "CIRCLE") {
        // A radius of 0 or less is kept as read: the circle draws nothing (named once, at the end).
        auto* e = new Circle(worldOfOcs(point(o, 10), n), n, real(o, 40));
        if (e->isDegenerate()) ++degenerateCircles_;
        e->setThickness(real(o, 39));
        return e;
    }
    if (t == "ARC") {
        double r = real(o, 40);
        auto* e = new Arc(worldOfOcs(point(o, 10), n), n, r > 0 ? r : 1e-10,
                          angleOfDegrees(real(o, 50)), angleOfDegrees(real(o, 51)));
        e->setThickness(real(o, 39));
        return e;
    }
    if (t == "ELLIPSE") {
        auto* e = new Ellipse;
        if (e->set(point(o, 10), n, point(o, 11, {1, 0, 0}).asVector(), std::clamp(real(o, 40, 1), 1e-9, 1.0),
                   real(o, 41), real(o, 42, 2 * kPi)) != Status::ok)
            e->set(point(o, 10), n, {1, 0, 0}, 1.0);
        return e;
    }
    if (t == "POINT") {
        auto* e = new Point(point(o, 10));
        e->setNormal(n);
        e->thickness = real(o, 39);
        e->ecsRotation = dxf::radiansOfDegrees(real(o, 50));
        return e;
    }
    if (t == "SOLID") {
        // The corners are kept in the object coordinate system; a save writes them through world coordinates.
        auto corner = [&](const Point3d& p) {
            if (n == Vector3d::zAxis()) return p;
            Matrix3d toWorld = ocs(n), toOcs = Matrix3d::worldToPlane(n);
            return preimage(
                p, [&](const Point3d& q) { return q.transformedBy(toWorld).transformedBy(toOcs); },
                [](const Vector3d& v) { return v; });
        };
        auto* e = new Solid(corner(point(o, 10)), corner(point(o, 11)), corner(point(o, 12)),
                            corner(point(o, 13, point(o, 12))));
        e->setNormal(n);
        e->thickness = real(o, 39);
        return e;
    }
    if (t == "LWPOLYLINE") {
        auto* e = new Polyline;
        e->setNormal(n);
        e->setElevation(real(o, 38));
        e->setThickness(real(o, 39));
        int flags = int(integer(o, 70));
        e->setClosed(flags & 1);
        e->setPlinegen(flags & 128);
        double cw = real(o, 43, 0);
        unsigned idx = 0;
        for (std::size_t i = 0; i < o.pairs.size(); ++i) {
            if (o.pairs[i].code != 10) continue;
            Point2d p{o.pairs[i].real, 0};
            double b = 0, sw = cw, ew = cw;
            for (std::size_t k = i + 1; k < o.pairs.size() && o.pairs[k].code != 10; ++k) {
                int c = o.pairs[k].code;
                if (c == 20) p.y = o.pairs[k].real;
                if (c == 42) b = o.pairs[k].real;
                if (c == 40) sw = o.pairs[k].real;
                if (c == 41) ew = o.pairs[k].real;
            }
            e->addVertexAt(idx++, p, b, sw, ew);
        }
        return e;
    }
    if (t == "POLYLINE") {
        int flags = int(integer(o, 70));
        // A polyface mesh (64), a polygon mesh (16) or a 3D polyline (8);
        // their vertices follow as VERTEX records.
        if (flags & 64) {
            auto* e = new PolyFaceMesh;
            e->setFileFlags(flags);
            return e;
        }
        if (flags & 16) {
            auto* e = new PolygonMesh;
            e->setFileFlags(flags);
            // Sizes and densities are 16-bit numbers in the file.
            auto count = [&](int code) { return int(std::clamp<long long>(integer(o, code), 0, 32767)); };
            e->mSize = count(71);
            e->nSize = count(72);
            e->mDensity = count(73);
            e->nDensity = count(74);
            e->surfaceType = count(75);
            return e;
        }
        if (flags & 8) {
            auto* e = new Polyline3d;
            e->setClosed(flags & 1);
            e->splineFit = flags & 4;
            long long curve = integer(o, 75);
            if (e->splineFit && (curve == 5 || curve == 6)) e->splineCurveType = int(curve);
            return e;
        }
        auto* e = new Polyline2d;
        e->setNormal(n);
        e->setElevation(point(o, 10).z);
        e->setClosed(flags & 1);
        e->setPlinegen(flags & 128);
        int curve = int(integer(o, 75));
        e->setPolyType(flags & 4 ? (curve == 5 ? Polyline2d::Type::quadSpline : Polyline2d::Type::cubicSpline)
                       : flags & 2 ? Polyline2d::Type::fitCurve
                                   : Polyline2d::Type::simple);
        e->defaultStartWidth = real(o, 40);
        e->defaultEndWidth = real(o, 41);
        return e;
    }
    if (t == "SPLINE") {
        auto* e = new Spline;
        int flags = int(integer(o, 70));
        int degree = int(integer(o, 71, 3));
        std::vector<double> knots, weights;
        std::vector<Point3d> ctrl, fit;
        for (const Pair* p : all(o, 40)) knots.push_back(p->real);
        for (const Pair* p : all(o, 41)) weights.push_back(p->real);
        for (std::size_t i = 0; i < o.pairs.size(); ++i) {
            int c = o.pairs[i].code;
            if (c != 10 && c != 11) continue;
            Point3d q{o.pairs[i].real, 0, 0};
            if (i + 1 < o.pairs.size() && o.pairs[i + 1].code == c + 10) q.y = o.pairs[i + 1].real;
            if (i + 2 < o.pairs.size() && o.pairs[i + 2].code == c + 20) q.z = o.pairs[i + 2].real;
            (c == 10 ? ctrl : fit).push_back(q);
        }
        e->setNormal(n);
        e->startTangent = point(o, 12).asVector();
        e->endTangent = point(o, 13).asVector();
        bool rational = (flags & 4) && weights.size() == ctrl.size();
        // Fit points are kept beside the control points the file gives with them.
        if (fit.size() >= 2) e->setFitData(fit, degree);
        if (!ctrl.empty() && knots.size() == ctrl.size() + std::size_t(degree) + 1)
            e->setNurbsData(degree, rational, flags & 1, flags & 2, ctrl, knots,
                            rational ? weights : std::vector<double>{});
        return e;
    }
    if (t == "TEXT" || t == "ATTDEF" || t == "ATTRIB") {
        // The multiline text a multiline attribute carries follows group 101;
        // the attribute's own groups are those before it.
        FileObject own = o;
        for (std::size_t i = 0; i < o.pairs.size(); ++i)
            if (o.pairs[i].code == 101) {
                own.pairs = o.pairs.first(i);
                break;
            }
        Text* e;
        if (t == "TEXT") {
            e = new Text;
        } else if (t == "ATTDEF") {
            auto* a = new AttributeDefinition;
            a->setTag(str(own, 2));
            a->setPrompt(str(own, 3));
            a->setAttributeFlags(int(integer(own, 70)));
            a->lockPosition = integer(own, 280) != 0;
            e = a;
        } else {
            auto* a = new Attribute;
            a->setTag(str(own, 2));
            a->setAttributeFlags(int(integer(own, 70)));
            a->lockPosition = integer(own, 280) != 0;
            e = a;
        }
        e->setNormal(n);
        e->setPosition(point(own, 10));
        e->setAlignmentPoint(find(own, 11) ? point(own, 11) : point(own, 10));
        e->setTextString(str(own, 1));
        if (real(own, 40, 2.5) > 0) e->setHeight(real(own, 40, 2.5));
        if (real(own, 41, 1) > 0) e->setWidthFactor(real(own, 41, 1));
        e->setRotation(dxf::radiansOfDegrees(real(own, 50)));
        e->setOblique(dxf::radiansOfDegrees(real(own, 51)));
        e->setGenerationFlags(int(integer(own, 71)));
        e->setThickness(real(own, 39));
        e->setHorizontalMode(TextHorzMode(std::clamp<long long>(integer(own, 72), 0, 5)));
        // Attributes and definitions keep their vertical mode in group 74.
        e->setVerticalMode(TextVertMode(std::clamp<long long>(integer(own, t == "TEXT" ? 73 : 74), 0, 3)));
        readTextStyle(e, own);
        // Multiline attributes carry an embedded multiline text (group 101 "Embedded Object").
        for (std::size_t i = 0; i < o.pairs.size(); ++i) {
            if (o.pairs[i].code != 101) continue;
            MText mt;
            std::wstring contents;
            for (std::size_t k = i + 1; k < o.pairs.size(); ++k) {
                const Pair& p = o.pairs[k];
                if (p.code == 10) mt.setLocation({p.real, 0, 0});
                if (p.code == 20) mt.setLocation({mt.location().x, p.real, 0});
                if (p.code == 40 && p.real > 0) mt.setTextHeight(p.real);
                if (p.code == 41) mt.setWidth(std::max(0.0, p.real));
                if (p.code == 71) mt.setAttachment(MText::Attachment(std::clamp<long long>(p.integer, 1, 9)));
                if (p.code == 3 || p.code == 1) contents += codec_.decode(p.value);
            }
            mt.setContents(contents);
            mt.setTextStyle(e->textStyle());
            if (auto* a = dynamic_cast<Attribute*>(e)) a->setMTextAttribute(&mt);
            if (auto* a = dynamic_cast<AttributeDefinition*>(e)) a->setMTextAttributeDefinition(&mt);
            break;
        }
        return e;
    }
    if (t == "MTEXT") {
        // The text's own groups end at the embedded object data of newer
        // files ("101 Embedded Object"), whose points (the location, the
        // direction) and sizes are no groups of the text: that data is kept
        // as read, and only its columns are taken from it.
        std::size_t ownEnd = 0;
        while (ownEnd < o.pairs.size() && o.pairs[ownEnd].code != 101 && o.pairs[ownEnd].code < 1000) ++ownEnd;
        FileObject own{o.type, o.pairs.first(ownEnd), o.line};
        auto* e = new MText;
        e->setNormal(n);
        e->setLocation(point(own, 10));
        if (real(own, 40, 2.5) > 0) e->setTextHeight(real(own, 40, 2.5));
        e->setWidth(std::max(0.0, real(own, 41)));
        e->setAttachment(MText::Attachment(std::clamp<long long>(integer(own, 71, 1), 1, 9)));
        std::wstring contents;
        for (const auto& p : own.pairs) {
            if (p.code == 3) contents += codec_.decode(p.value);
        }
        contents += str(own, 1);
        e->setContents(contents);
        // The rotation (50) stands before the columns' groups; the 50 groups after their
        // type (75) are the columns' heights.
        const Pair* columnType = find(own, 75);
        const Pair* rotation = find(own, 50);
        if (rotation && columnType && rotation > columnType) rotation = nullptr;
        double angle = rotation ? dxf::radiansOfDegrees(rotation->real) : 0.0;
        // The direction: group 11 where given, else the rotation in the text's plane, else the
        // world's x axis (a mirrored text without either runs along +X, seen from behind). A
        // direction from the rotation is one that the save writes and the next read takes back
        // as it is.
        if (find(own, 11)) {
            e->setDirection(stableUnit(point(own, 11).asVector()));
        } else if (rotation) {
            e->setRotation(std::isfinite(angle) ? angle : 0.0);
            e->setDirection(stableUnit(e->direction()));
        } else {
            e->setDirection(Vector3d::xAxis());
        }
        double sp = real(own, 44, 1.0);
        if (sp >= 0.25 && sp <= 4) e->setLineSpacingFactor(sp);
        e->lineSpacingStyle = int(integer(own, 73, 1));
        e->flowDirection = int(integer(own, 72, 1));
        readTextStyle(e, own);
        // Sizes that are no finite numbers are left at their defaults.
        auto size = [](const Pair& p, double& to) {
            if (std::isfinite(p.real)) to = p.real;
        };
        if (const Pair* h = find(own, 46)) size(*h, e->definedHeight);
        // Background fill.
        e->backgroundFlags = int(integer(own, 90));
        if (const Pair* c = find(own, 63)) e->backgroundColorIndex = int(std::clamp<long long>(c->integer, 0, 256));
        if (const Pair* c = find(own, 421)) e->backgroundTrueColor = c->integer & 0xFFFFFF;
        e->backgroundColorName = str(own, 431);
        if (const Pair* c = find(own, 45)) size(*c, e->backgroundScale);
        if (const Pair* c = find(own, 441)) e->backgroundTransparency = c->integer;
        // Columns in the text's own groups: after the type (75), the heights
        // are the groups 50 (before it, 50 is the rotation).
        if (const Pair* type = columnType) {
            MText::Columns& cols = e->columns;
            std::size_t at = std::size_t(type - own.pairs.data());
            cols.type = int(std::clamp<long long>(type->integer, 0, 2));
            for (std::size_t k = at + 1; k < own.pairs.size(); ++k) {
                const Pair& p = own.pairs[k];
                if (p.code == 76) cols.count = int(std::clamp<long long>(p.integer, 0, 32767));
                if (p.code == 78) cols.flowReversed = p.integer != 0;
                if (p.code == 79) cols.autoHeight = p.integer != 0;
                if (p.code == 48) size(p, cols.width);
                if (p.code == 49) size(p, cols.gutter);
                if (p.code == 50 && std::isfinite(p.real)) cols.heights.push_back(p.real);
            }
            e->columnsInOwnGroups = true;
        }
        // The embedded object data, up to the extended data.
        std::size_t dataEnd = ownEnd;
        while (dataEnd < o.pairs.size() && o.pairs[dataEnd].code < 1000) ++dataEnd;
        for (std::size_t k = ownEnd; k < dataEnd; ++k)
            e->embeddedObject.push_back({o.pairs[k].code, codec_.decode(o.pairs[k].value)});
        if (!e->columnsInOwnGroups && !e->embeddedObject.empty()) {
            // 71 type, 72 count, 44 width, 45 gutter, 73 auto height, 74 flow
            // reversed, 46 each column's height; 41 the defined height.
            MText::Columns& cols = e->columns;
            for (std::size_t k = ownEnd; k < dataEnd; ++k) {
                const Pair& p = o.pairs[k];
                if (p.code == 71) cols.type = int(std::clamp<long long>(p.integer, 0, 2));
                if (p.code == 72) cols.count = int(std::clamp<long long>(p.integer, 0, 32767));
                if (p.code == 44) size(p, cols.width);
                if (p.code == 45) size(p, cols.gutter);
                if (p.code == 73) cols.autoHeight = p.integer != 0;
                if (p.code == 74) cols.flowReversed = p.integer != 0;
                if (p.code == 46 && std::isfinite(p.real)) cols.heights.push_back(p.real);
                if (p.code == 41 && !find(own, 46)) size(p, e->definedHeight);
            }
        }
        // The older form: the columns in the extended data, the further columns as texts
        // of their own that it lists (each taken by one main text, itself no column).
        bool olderColumns = false;
        for (std::size_t k = dataEnd; k < o.pairs.size() && !olderColumns; ++k)
            olderColumns = o.pairs[k].code == 1000 && o.pairs[k].value == "ACAD_MTEXT_COLUMN_INFO_BEGIN";
        if (e->columns.type == 0 && olderColumns)
            later([this](ObjectId self) {
                auto* m = peekAs<MText>(self);
                std::vector<Handle> linked;
                if (!m || m->columns.type != 0 || !m->takeColumnsFromExtendedData(linked)) return;
                // A text taken as another's column takes no columns of its own, and a text that
                // took columns is no other's column: texts that list each other are drawn once.
                if (!m->columnOf.isNull()) return;
                for (Handle h : linked) {
                    ObjectId id = db_->idFromHandle(h);
                    auto* t = id == self ? nullptr : peekAs<MText>(id);
                    if (!t || !t->columnOf.isNull() || !t->linkedColumns.empty()) continue;
                    t->columnOf = self;
                    m->linkedColumns.push_back(id);
                }
            });
        return e;
    }
    if (t == "INSERT") {
        BlockReference* e;
        // Column and row counts are 16-bit numbers in the file.
        int cols = int(std::clamp<long long>(integer(o, 70, 1), 1, 32767));
        int rows = int(std::clamp<long long>(integer(o, 71, 1), 1, 32767));
        if (cols > 1 || rows > 1)
            e = new MInsertBlock({}, {}, cols, rows, real(o, 44), real(o, 45));
        else
            e = new BlockReference;
        e->setNormal(n);
        e->setPosition(worldOfOcs(point(o, 10), n));
        Vector3d s{real(o, 41, 1), real(o, 42, 1), real(o, 43, 1)};
        if (s.x == 0) s.x = 1;
        if (s.y == 0) s.y = 1;
        if (s.z == 0) s.z = 1;
        e->setScaleFactors(s);
        e->setRotation(dxf::radiansOfDegrees(real(o, 50)));
        std::wstring name = str(o, 2);
        later([this, name](ObjectId self) {
            ObjectId b = db_->blockId(name);
            DbObject* open = nullptr;
            if (openObject(open, self, OpenMode::forWrite, true, true) != Status::ok) return;
            if (auto* ref = dynamic_cast<BlockReference*>(open)) {
                if (b.isNull())
                    ref->fileBlockName = name;
                else
                    ref->setBlockTableRecord(b);
            }
            open->close();
        });
        return e;
    }
    if (t == "HATCH") {
        auto* e = new Hatch;
        e->setNormal(n);
        e->setElevation(point(o, 10).z);
        std::wstring pattern = str(o, 2, L"SOLID");
        // A solid fill by its flag or by its pattern's name (a file that leaves the flag out).
        bool solid = integer(o, 70) != 0 || equalNoCase(pattern, L"SOLID");
        e->setAssociative(integer(o, 71) != 0);
        e->hatchStyle = int(integer(o, 75));
        // Loops: after group 91 (their count), up to group 75.
        std::vector<HatchLoop> loops;
        std::size_t i = 0;
        while (i < o.pairs.size() && o.pairs[i].code != 91) ++i;
        ++i;
        auto num = [&](std::size_t k) { return o.pairs[k].real; };
        // Values are looked for up to `limit`: within a loop, its end.
        std::size_t limit = o.pairs.size();
        auto at = [&](std::size_t& k, int code) -> double {
            while (k < limit && o.pairs[k].code != code) ++k;
            return k < limit ? num(k++) : 0.0;
        };
        while (i < o.pairs.size() && o.pairs[i].code == 92) {
            HatchLoop loop;
            loop.type = int(o.pairs[i].integer);
            ++i;
            // A loop's groups end where the next loop or what follows the
            // loops begins: each loop is read by its own counts and points.
            std::size_t end = i;
            while (end < o.pairs.size() && o.pairs[end].code != 92 && o.pairs[end].code != 75 &&
                   o.pairs[end].code != 76 && o.pairs[end].code != 98)
                ++end;
            limit = end;
            if (loop.type & 2) {
                loop.isPolyline = true;
                bool hasBulge = false;
                // Without its count (93) a loop has the points it gives.
                long long count = -1;
                for (; i < end && o.pairs[i].code != 10 && o.pairs[i].code != 97; ++i) {
                    if (o.pairs[i].code == 72) hasBulge = o.pairs[i].integer != 0;
                    if (o.pairs[i].code == 73) loop.closed = o.pairs[i].integer != 0;
                    if (o.pairs[i].code == 93) count = o.pairs[i].integer;
                }
                while (i < end && o.pairs[i].code == 10 &&
                       (count < 0 || (long long)loop.vertices.size() < count)) {
                    Point2d p{num(i++), 0};
                    double b = 0;
                    for (; i < end && o.pairs[i].code != 10 && o.pairs[i].code != 97; ++i) {
                        if (o.pairs[i].code == 20) p.y = num(i);
                        if (o.pairs[i].code == 42 && hasBulge) b = num(i);
                    }
                    loop.vertices.push_back(p);
                    loop.bulges.push_back(b);
                }
            } else {
                loop.isPolyline = false;
                int count = 0;
                if (i < end && o.pairs[i].code == 93) count = int(o.pairs[i++].integer);
                for (int k = 0; k < count && i < end; ++k) {
                    HatchEdge ed;
                    int kind = o.pairs[i].code == 72 ? int(o.pairs[i++].integer) : 1;
                    ed.kind = HatchEdge::Kind(std::clamp(kind, 1, 4));
                    if (kind == 1) {
                        ed.start = {at(i, 10), at(i, 20)};
                        ed.end = {at(i, 11), at(i, 21)};
                    } else if (kind == 2 || kind == 3) {
                        ed.center = {at(i, 10), at(i, 20)};
                        if (kind == 2)
                            ed.radius = at(i, 40);
                        else {
                            ed.majorAxis = {at(i, 11), at(i, 21)};
                            ed.minorRatio = at(i, 40);
                        }
                        double a0 = at(i, 50), a1 = at(i, 51);
                        ed.ccw =
                            i < end && o.pairs[i].code == 73 ? o.pairs[i++].integer != 0 : true;
                        // Clockwise arcs are stored mirrored: their angles run the other way.
                        double s = ed.ccw ? 1.0 : -1.0;
                        ed.startAngle = s * dxf::radiansOfDegrees(a0);
                        ed.endAngle = s * dxf::radiansOfDegrees(a1);
                    } else {
                        ed.degree = i < end && o.pairs[i].code == 94
                                        ? int(std::clamp<long long>(o.pairs[i++].integer, 1, 25))
                                        : 3;
                        ed.rational = i < end && o.pairs[i].code == 73 && o.pairs[i++].integer;
                        ed.periodic = i < end && o.pairs[i].code == 74 && o.pairs[i++].integer;
                        int nk = i < end && o.pairs[i].code == 95 ? int(o.pairs[i++].integer) : 0;
                        int nc = i < end && o.pairs[i].code == 96 ? int(o.pairs[i++].integer) : 0;
                        for (int q = 0; q < nk && i < end; ++q) ed.knots.push_back(at(i, 40));
                        for (int q = 0; q < nc && i < end; ++q) {
                            ed.controlPoints.push_back({at(i, 10), at(i, 20)});
                            if (ed.rational && i < end && o.pairs[i].code == 42)
                                ed.weights.push_back(num(i++));
                        }
                        if (i < end && o.pairs[i].code == 97) {
                            int nf = int(o.pairs[i++].integer);
                            for (int q = 0; q < nf && i < end; ++q) {
                                at(i, 11);
                                at(i, 21);
                            }
                        }
                    }
                    loop.edges.push_back(ed);
                }
            }
            int nsrc = 0;
            while (i < end && o.pairs[i].code != 97) ++i;
            if (i < end) nsrc = int(o.pairs[i++].integer);
            for (int q = 0; q < nsrc && i < end && o.pairs[i].code == 330; ++q)
                loop.boundaryHandles.push_back(Handle(hexOf(o.pairs[i++])));
            i = end;
            loops.push_back(std::move(loop));
        }
        limit = o.pairs.size();
        e->setLoops(std::move(loops));
        if (solid) {
            e->setPattern(Hatch::PatternType::predefined, L"SOLID");
        } else {
            e->setPattern(Hatch::PatternType::custom, pattern);
            e->setPatternAngle(dxf::radiansOfDegrees(real(o, 52)));
            if (real(o, 41, 1) > 0) e->setPatternScale(real(o, 41, 1));
            e->setPatternDouble(integer(o, 77) != 0);
            // The definition lines as the file gives them (after group 78).
            std::vector<HatchPatternLine> lines;
            std::size_t k = 0;
            while (k < o.pairs.size() && o.pairs[k].code != 78) ++k;
            if (k < o.pairs.size()) {
                int nl = int(o.pairs[k++].integer);
                for (int l = 0; l < nl && k < o.pairs.size(); ++l) {
                    HatchPatternLine pl;
                    pl.angle = angleOfDegrees(at(k, 53));
                    pl.base = {at(k, 43), at(k, 44)};
                    pl.offset = {at(k, 45), at(k, 46)};
                    int nd = k < o.pairs.size() && o.pairs[k].code == 79 ? int(o.pairs[k++].integer) : 0;
                    for (int d = 0; d < nd && k < o.pairs.size(); ++d) pl.dashes.push_back(at(k, 49));
                    lines.push_back(pl);
                }
            }
            e->setPatternLines(lines);
        }
        for (std::size_t k = 0; k < o.pairs.size(); ++k)
            if (o.pairs[k].code == 98) {
                int ns = int(o.pairs[k].integer);
                for (int s = 0; s < ns && k + 2 < o.pairs.size(); ++s, k += 2)
                    e->seedPoints.push_back({num(k + 1), num(k + 2)});
                break;
            }
        return e;
    }
    if (t == "DIMENSION") {
        auto* e = new Dimension;
        e->definitionPoint = point(o, 10);
        e->textPosition = point(o, 11);
        e->blockInsertion = point(o, 12);
        e->normal = n;
        e->dimType = int(integer(o, 70));
        e->measurement = real(o, 42);
        e->textRotation = real(o, 53);
        e->attachment = int(integer(o, 71, 5));
        e->setDimensionText(str(o, 1));
        // The groups of the kind's subclass, after its marker.
        bool after = false;
        int markers = 0;
        for (const auto& p : o.pairs) {
            if (p.code >= 1000) break;
            if (p.code == 100) {
                ++markers;
                after = markers >= 3;
                if (after) e->kindGroups.push_back({100, codec_.decode(p.value)});
                continue;
            }
            if (after) e->kindGroups.push_back({p.code, codec_.decode(p.value)});
        }
        if (markers == 0) readUnmarkedDimensionKind(*e, o);
        std::wstring styleName = str(o, 3, L"Standard");
        std::wstring blockName = str(o, 2);
        later([this, styleName, blockName](ObjectId self) {
            auto* t = peekAs<DimStyleTable>(db_->dimStyleTableId());
            ObjectId sid, bid = db_->blockId(blockName);
            if (t) t->getAt(styleName, sid);
            DbObject* open = nullptr;
            if (openObject(open, self, OpenMode::forWrite, true, true) != Status::ok) return;
            if (auto* d = dynamic_cast<Dimension*>(open)) {
                d->setDimensionStyle(sid);
                if (sid.isNull()) d->setFileStyleName(styleName);
                d->setDimBlockId(bid);
            }
            open->close();
        });
        return e;
    }
    if (t == "VIEWPORT") {
        auto* e = new Viewport;
        e->setCenterPoint(point(o, 10));
        e->setWidth(std::max(0.0, real(o, 40)));
        e->setHeight(std::max(0.0, real(o, 41)));
        e->setNumber(int(integer(o, 69, 2)));
        e->setOn(integer(o, 68, 1) > 0);
        Point3d vc = point(o, 12);
        e->setViewCenter({vc.x, vc.y});
        e->setViewDirection(point(o, 16, {0, 0, 1}).asVector());
        e->setViewTarget(point(o, 17));
        if (real(o, 45, 1) > 0) e->setViewHeight(real(o, 45, 1));
        e->setTwistAngle(dxf::radiansOfDegrees(real(o, 51)));
        e->statusFlags = int(integer(o, 90, 0x8060));
        e->styleSheet = str(o, 1);
        Handle clip = handle(o, 340);
        // The other pointers of the viewport's own groups, kept as read.
        bool own = false, clipSeen = false;
        for (const auto& p : o.pairs) {
            if (p.code >= 1000) break;
            if (p.code == 100) own = p.value == "AcDbViewport";
            if (!own || p.code == 331 || kindOfGroupCode(p.code) != RbKind::objectId) continue;
            if (p.code == 340 && !clipSeen) {
                clipSeen = true;
                continue;
            }
            e->filePointers.push_back({p.code, codec_.decode(p.value)});
        }
        std::vector<Handle> frozen;
        for (const Pair* p : all(o, 331)) frozen.push_back(Handle(hexOf(*p)));
        later([this, clip, frozen](ObjectId self) {
            DbObject* open = nullptr;
            if (openObject(open, self, OpenMode::forWrite, true, true) != Status::ok) return;
            if (auto* v = dynamic_cast<Viewport*>(open)) {
                if (clip) v->setNonRectClipEntityId(db_->idFromHandle(clip));
                for (Handle h : frozen)
                    if (ObjectId id = db_->idFromHandle(h); peekAs<LayerTableRecord>(id))
                        v->frozenLayers.push_back(id);
            }
            open->close();
        });
        return e;
    }
    if (t == "IMAGE" || t == "WIPEOUT") {
        RasterImage* e = t == "IMAGE" ? new RasterImage : new Wipeout;
        PicturePlacement at = picturePlacement(o);
        e->setImageSize(at.pixels);
        e->setFileOrientation(at.origin, at.width, at.height);
        e->setDisplayOpt(RasterImage::kShow, false);
        e->setDisplayOpt(RasterImage::kShowUnAligned, false);
        int opts = int(integer(o, 70, 7));
        for (int bit : {1, 2, 4, 8}) e->setDisplayOpt(RasterImage::DisplayOption(bit), (opts & bit) != 0);
        e->clipping = integer(o, 280) != 0;
        e->clipInverted = integer(o, 290) != 0;
        e->brightness = int(integer(o, 281, 50));
        e->contrast = int(integer(o, 282, 50));
        e->fade = int(integer(o, 283));
        e->clipBoundaryType = int(integer(o, 71, 1));
        for (std::size_t i = 0; i < o.pairs.size(); ++i)
            if (o.pairs[i].code == 14)
                e->clipBoundary.push_back(
                    {o.pairs[i].real,
                     i + 1 < o.pairs.size() && o.pairs[i + 1].code == 24 ? o.pairs[i + 1].real : 0});
        Handle def = handle(o, 340);
        Vector2d size = at.pixels;
        if (t == "IMAGE" && def)
            later([this, def, size](ObjectId self) {
                ObjectId id = db_->idFromHandle(def);
                DbObject* open = nullptr;
                if (!peekAs<RasterImageDef>(id) ||
                    openObject(open, self, OpenMode::forWrite, true, true) != Status::ok)
                    return;
                if (auto* image = dynamic_cast<RasterImage*>(open)) {
                    image->setImageDefId(id);
                    image->setImageSize(size);
                }
                open->close();
            });
        return e;
    }
    if (t == "REGION") {
        auto* e = new Region;
        for (const auto& p : o.pairs)
            if (p.code == 1 || p.code == 3 || p.code == 70)
                e->modelData.push_back({p.code, codec_.decode(p.value)});
        return e;
    }
    // Custom classes the modules registered, then classes the file declares.
    std::wstring wt = codec_.decode(t);
    const RxClass* cls = ClassRegistry::instance().findByDxfName(wt);
    if (cls && cls->isCustom() && cls->hasFactory() && cls->isDerivedFrom(Entity::desc())) {
        auto* e = dynamic_cast<Entity*>(cls->create());
        if (e) {
            DwgFiler filer{{}, FilerType::fileFiler};
            RawGroups groups = groupsAfterCommon(o, codec_, cls->name());
            if (groupsToFiler(groups, filer) == Status::ok) e->dwgInFields(&filer);
            return e;
        }
    }
    if (const RxClass* declared = declaredEntityClass(wt)) {
        auto* e = new ForeignEntity(declared);
        e->groups = groupsAfterCommon(o, codec_);
        return e;
    }
    auto* p = new ProxyEntity;
    // An entity without a type is one of an unknown class, as a save writes it.
    p->originalDxfName = wt.empty() ? std::wstring(L"ACAD_PROXY_ENTITY") : wt;
    auto cd = classes_.find(upperKey(wt));
    if (cd != classes_.end()) p->originalClassName = cd->second.className;
    else
        unclassedProxies_ = true;
    p->groups = groupsAfterCommon(o, codec_);
    return p;
}

// The class of an entity type that the file declares as a class of entities
// (group 281 set): the kind of an entity depends on the file's classes only,
// not on what the class registry or the order of the file's sections holds.
// Null for other types, and for a declaration that names a class of the host
// that is no entity class.
const RxClass* Builder::declaredEntityClass(const std::wstring& type) {
    auto cd = classes_.find(upperKey(type));
    if (cd == classes_.end() || !cd->second.isEntity || equalNoCase(type, L"ACAD_PROXY_ENTITY"))
        return nullptr;
    const RxClass* cls = ClassRegistry::instance().findByDxfName(type);
    if (!cls) {
        ClassInfo info;
        info.name = cd->second.className.empty() ? type : cd->second.className;
        info.parentName = L"AcDbEntity";
        info.dxfName = cd->second.dxfName;
        info.appName = cd->second.appName;
        info.proxyFlags = cd->second.proxyFlags;
        cls = ClassRegistry::instance().declareFileClass(info);
    }
    return cls && cls->isDerivedFrom(Entity::desc()) ? cls : nullptr;
}

// Entities read before the class section that declares their type (the
// section after the entities) become entities of that class, as they are
// when the file is read again from a save, which writes the classes first.
void Builder::classifyEarlyProxies() {
    if (!lateEntityClasses_) return;
    for (std::size_t s = 0; s < db_->objectCount(); ++s) {
        ObjectId id = ObjectId::fromParts(db_->serial(), std::uint32_t(s));
        auto* p = peekAs<ProxyEntity>(id);
        const RxClass* cls = p ? declaredEntityClass(p->originalDxfName) : nullptr;
        if (!cls) continue;
        auto e = std::make_unique<ForeignEntity>(cls);
        e->setPropertiesFrom(p);
        e->groups = std::move(p->groups);
        db_->replaceObject(id, std::move(e));
    }
}

ObjectId Builder::appendEntity(Entity* e, const FileObject& o, ObjectId owner) {
    readCommonEntity(e, o);
    DbObject* holder = peekObject(owner);
    auto* block = dynamic_cast<BlockTableRecord*>(holder);
    auto* ref = block ? nullptr : dynamic_cast<BlockReference*>(holder);
    ObjectId id;
    if ((!block && !ref) || addWithFileHandle(id, e, owner, o, 5) != Status::ok) {
        delete e;
        pending_.clear();
        return {};
    }
    e->close();
    if (block)
        block->adoptEntity(id);
    else
        ref->adoptAttributeId(id);
    readCommonObject(id, o, true);
    keepPending(id);
    return id;
}

Status Builder::readEntity(const FileObject& o) {
    std::string_view t = o.type;
    // The begin and end of a block are no entities: kept as one, a save
    // would write them among a block's entities, where they end it or begin
    // another.
    if (t == "BLOCK" || t == "ENDBLK")
        return fail(o.line, L"\"" + codec_.decode(t) + L"\" marks a block, outside the blocks section");
    if (t == "SEQEND") {
        Handle h = handle(o, 5);
        if (auto* ref = peekAs<BlockReference>(lastInsert_)) ref->seqendHandle = h;
        if (auto* p2 = peekAs<Polyline2d>(lastPolyline_)) p2->seqendHandle = h;
        if (auto* p3 = peekAs<Polyline3d>(lastPolyline_)) p3->seqendHandle = h;
        if (auto* mesh = peekAs<MeshPolyline>(lastPolyline_)) mesh->seqendHandle = h;
        lastInsert_ = lastPolyline_ = {};
        return Status::ok;
    }
    if (t == "VERTEX" && peekAs<MeshPolyline>(lastPolyline_)) {
        MeshVertex v;
        v.position = point(o, 10);
        v.flags = int(integer(o, 70));
        // Face corners are 16-bit numbers in the file.
        for (int k = 0; k < 4; ++k)
            v.index[k] = int(std::clamp<long long>(integer(o, 71 + k), -32767, 32767));
        // A face record keeps its own layer and colour where they differ from the mesh's.
        auto* mesh = peekAs<MeshPolyline>(lastPolyline_);
        if (const Pair* layer = find(o, 8)) {
            std::wstring name = codec_.decode(layer->value);
            if (!equalNoCase(name, mesh->layer())) v.layer = name;
        }
        v.color = colorOf(o);
        v.handle = handle(o, 5);
        DbObject* open = nullptr;
        if (openObject(open, lastPolyline_, OpenMode::forWrite, false, true) == Status::ok) {
            mesh->appendVertex(v);
            open->close();
        }
        return Status::ok;
    }
    if (t == "VERTEX") {
        PolylineVertex v;
        v.position = point(o, 10);
        v.bulge = real(o, 42);
        v.startWidth = real(o, 40);
        v.endWidth = real(o, 41);
        v.flags = int(integer(o, 70));
        v.handle = handle(o, 5);
        DbObject* open = nullptr;
        if (!lastPolyline_.isNull() &&
            openObject(open, lastPolyline_, OpenMode::forWrite, false, true) == Status::ok) {
            if (auto* p2 = dynamic_cast<Polyline2d*>(open)) p2->appendVertex(v);
            if (auto* p3 = dynamic_cast<Polyline3d*>(open)) p3->appendVertex(v);
            open->close();
        }
        return Status::ok;
    }
    if (t == "IMAGE" || t == "WIPEOUT") {
        // The placement is held as the vectors of the whole picture (a pixel's vector times the
        // pixel count) and written back divided by the count: both must be numbers.
        PicturePlacement at = picturePlacement(o);
        Vector2d count(at.pixels.x > 0 ? at.pixels.x : 1, at.pixels.y > 0 ? at.pixels.y : 1);
        if (!isFinite(at.width) || !isFinite(at.height) || !isFinite(at.width / count.x) ||
            !isFinite(at.height / count.y))
            return fail(o.line, L"the " + codec_.decode(t) +
                                    L"'s size is past the range of numbers (its pixel vectors times its pixel "
                                    L"counts, groups 11, 12, 13 and 23)");
    }
    Entity* e = makeEntity(o);
    if (t == "ATTRIB") {
        // An attribute belongs to the block reference before it.
        if (!dynamic_cast<Attribute*>(e) || lastInsert_.isNull()) {
            delete e;
            pending_.clear();
            return Status::ok;
        }
        appendEntity(e, o, lastInsert_);
        return Status::ok;
    }
    ObjectId owner = block_;
    if (section_ == Section::entities) {
        Handle h = 0;
        bool inGroup = false;
        for (const auto& p : o.pairs) {
            if (p.code == 102)
                inGroup = !p.value.empty() && p.value[0] == '{';
            else if (!inGroup && p.code == 330) {
                h = hexOf(p);
                break;
            }
            if (p.code == 100) break;
        }
        // Entities of one space come one after the other: the last owner is asked first.
        if (h != lastOwnerHandle_) {
            ObjectId byHandle = db_->idFromHandle(h);
            lastOwnerHandle_ = h;
            lastOwner_ = peekAs<BlockTableRecord>(byHandle) ? byHandle : ObjectId();
        }
        owner = !lastOwner_.isNull() ? lastOwner_ : integer(o, 67) ? paperSpace_ : modelSpace_;
    }
    bool insert = t == "INSERT";
    long long instances = 1;
    if (auto* array = insert ? dynamic_cast<MInsertBlock*>(e) : nullptr)
        instances = (long long)array->rows() * array->columns();
    bool attributesFollow = insert && integer(o, 66);
    bool polyline = t == "POLYLINE";
    std::optional<KeptBlock> kept;
    if (auto* p = dynamic_cast<ProxyEntity*>(e))
        kept = keptEntityBlock(p->originalDxfName, p->groups);
    else if (auto* f = dynamic_cast<ForeignEntity*>(e))
        kept = keptEntityBlock(f->isA()->dxfName(), f->groups);
    ObjectId id = appendEntity(e, o, owner);
    const std::wstring& ownerName = owner == block_ ? merging_.name : std::wstring();
    if (!id.isNull() && (insert || t == "DIMENSION"))
        refs_.push_back({owner, str(o, 2), o.line, instances, 0, id, ownerName});
    if (!id.isNull() && kept) refs_.push_back({owner, kept->name, o.line, 1, kept->handle, id, ownerName});
    lastInsert_ = attributesFollow ? id : ObjectId();
    lastPolyline_ = polyline ? id : ObjectId();
    return Status::ok;
}

// ---- objects ----

DbObject* Builder::makeObject(const FileObject& o) {
    std::string_view t = o.type;
    if (t == "DICTIONARY" || t == "ACDBDICTIONARYWDFLT") {
        auto* d = new Dictionary;
        d->setHardOwner(integer(o, 280) != 0);
        d->setMergeStyle(int(integer(o, 281, 1)));
        std::vector<std::pair<std::wstring, Handle>> entries;
        for (std::size_t i = 0; i + 1 < o.pairs.size(); ++i)
            if (o.pairs[i].code == 3 && (o.pairs[i + 1].code == 350 || o.pairs[i + 1].code == 360))
                entries.push_back({codec_.decode(o.pairs[i].value), Handle(hexOf(o.pairs[i + 1]))});
        Handle def = t == "ACDBDICTIONARYWDFLT" ? handle(o, 340) : 0;
        if (t == "ACDBDICTIONARYWDFLT") d->setDefault({});
        later([this, entries, def](ObjectId self) {
            dictionaries_.push_back(self);
            DbObject* open = nullptr;
            if (openObject(open, self, OpenMode::forWrite, true) != Status::ok) return;
            auto* d = dynamic_cast<Dictionary*>(open);
            // Entries are kept as read, keys that repeat (in any case) or are empty too.
            for (const auto& [key, h] : entries) {
                ObjectId id = db_->idFromHandle(h);
                DbObject* obj = peekObject(id);
                // A dictionary never holds itself.
                if (!obj || !d || id == self) continue;
                d->adoptEntry(key, id); // owners are settled once every object is read
            }
            if (def && d) d->setDefault(db_->idFromHandle(def));
            open->close();
        });
        return d;
    }
    if (t == "XRECORD") {
        auto* x = new Xrecord;
        x->setMergeStyle(int(integer(o, 280, 1)));
        ResBuf* head = nullptr;
        ResBuf* last = nullptr;
        bool after = false;
        std::vector<std::pair<ResBuf*, Handle>> ids;
        for (std::size_t i = 0; i < o.pairs.size(); ++i) {
            const Pair& p = o.pairs[i];
            if (p.code == 100 && p.value == "AcDbXrecord") {
                after = true;
                continue;
            }
            if (!after) continue;
            if (p.code == 280 && !head) continue; // the merge style comes before the data
            if (p.code >= 1000) break;
            Handle h = 0;
            ResBuf* rb = cellAt(o.pairs, i, &h);
            if (kindOfGroupCode(rb->restype) == RbKind::objectId) ids.push_back({rb, h});
            if (last)
                last->next = rb;
            else
                head = rb;
            last = rb;
        }
        // Ids inside the data are resolved once every object exists.
        std::shared_ptr<ResBuf> chain(head, [](ResBuf* rb) { releaseChain(rb); });
        later([this, chain, ids](ObjectId self) {
            for (auto& [rb, h] : ids) {
                rb->id = db_->idFromHandle(h);
                // A handle kept as it stands (320-329) stays, though it names no object here.
                if (rb->id.isNull() && rb->restype >= 320 && rb->restype <= 329) rb->integer = std::int64_t(h);
            }
            DbObject* open = nullptr;
            if (openObject(open, self, OpenMode::forWrite, true) == Status::ok) {
                if (auto* x = dynamic_cast<Xrecord*>(open)) x->setFromRbChain(chain.get());
                open->close();
            }
        });
        return x;
    }
    if (t == "LAYOUT" || t == "PLOTSETTINGS") {
        PlotSettings* p = t == "LAYOUT" ? new Layout : new PlotSettings;
        // Plot settings come before the layout's own subclass marker.
        FileObject ps;
        FileObject lay;
        std::size_t split = o.pairs.size();
        for (std::size_t q = 0; q < o.pairs.size(); ++q)
            if (o.pairs[q].code == 100 && o.pairs[q].value == "AcDbLayout") {
                split = q;
                break;
            }
        ps.pairs = o.pairs.subspan(0, split);
        lay.pairs = o.pairs.subspan(split);
        p->plotSettingsName = str(ps, 1);
        p->plotConfigurationName = str(ps, 2);
        p->canonicalMediaName = str(ps, 4);
        p->plotViewName = str(ps, 6);
        p->currentStyleSheet = str(ps, 7);
        p->leftMargin = real(ps, 40);
        p->bottomMargin = real(ps, 41);
        p->rightMargin = real(ps, 42);
        p->topMargin = real(ps, 43);
        p->paperWidth = real(ps, 44);
        p->paperHeight = real(ps, 45);
        p->plotOrigin = {real(ps, 46), real(ps, 47)};
        p->plotWindowMin = {real(ps, 48), real(ps, 49)};
        p->plotWindowMax = {real(ps, 140), real(ps, 141)};
        p->customScaleNumerator = real(ps, 142, 1);
        p->customScaleDenominator = real(ps, 143, 1);
        p->plotLayoutFlags = int(integer(ps, 70, 688));
        p->plotPaperUnits = int(integer(ps, 72, 1));
        p->plotRotation = int(integer(ps, 73));
        p->plotType = int(integer(ps, 74, 5));
        p->standardScaleType = int(integer(ps, 75, 16));
        p->shadePlotMode = int(integer(ps, 76));
        p->shadePlotResLevel = int(integer(ps, 77, 2));
        p->shadePlotCustomDpi = int(integer(ps, 78, 300));
        p->standardScale = real(ps, 147, 1);
        p->paperImageOrigin = {real(ps, 148), real(ps, 149)};
        if (auto* l = dynamic_cast<Layout*>(p)) {
            l->setLayoutName(str(lay, 1));
            l->layoutFlags = int(integer(lay, 70, 1));
            l->setTabOrder(int(integer(lay, 71)));
            Point3d a = point(lay, 10), b = point(lay, 11, {420, 297, 0});
            l->limMin = {a.x, a.y};
            l->limMax = {b.x, b.y};
            l->insertionBase = point(lay, 12);
            l->extMin = point(lay, 14);
            l->extMax = point(lay, 15);
            Handle block = handle(lay, 330), vp = handle(lay, 331);
            later([this, block, vp](ObjectId self) {
                DbObject* open = nullptr;
                if (openObject(open, self, OpenMode::forWrite, true) != Status::ok) return;
                ObjectId b = db_->idFromHandle(block);
                if (auto* l = dynamic_cast<Layout*>(open)) {
                    if (peekAs<BlockTableRecord>(b)) l->setBlockTableRecordId(b);
                    l->lastActiveViewport = db_->idFromHandle(vp);
                }
                open->close();
            });
        }
        return p;
    }
    if (t == "IMAGEDEF") {
        auto* d = new RasterImageDef;
        d->setSourceFileName(str(o, 1));
        Point3d size = point(o, 10, {1, 1, 0}), px = point(o, 11, {1, 1, 0});
        d->setSize({size.x, size.y});
        d->setResolutionMMPerPixel({px.x, px.y});
        d->loadedFlag = integer(o, 280, 1) != 0;
        d->resolutionUnits = int(integer(o, 281));
        return d;
    }
    if (t == "SPATIAL_FILTER") {
        auto* f = new SpatialFilter;
        later([this](ObjectId self) { filters_.push_back(self); });
        for (std::size_t i = 0; i < o.pairs.size(); ++i)
            if (o.pairs[i].code == 10)
                f->boundary.push_back({o.pairs[i].real, i + 1 < o.pairs.size() && o.pairs[i + 1].code == 20
                                                            ? o.pairs[i + 1].real
                                                            : 0});
        f->normal = point(o, 210, {0, 0, 1}).asVector();
        f->origin = point(o, 11);
        f->enabled = integer(o, 71, 1) != 0;
        f->frontClip = integer(o, 72) != 0;
        f->backClip = integer(o, 73) != 0;
        // The front distance (40) comes before the back flag; two matrices of
        // twelve reals (three rows of four) follow the back clip.
        if (f->frontClip) f->frontDistance = real(o, 40);
        if (f->backClip) f->backDistance = real(o, 41);
        std::vector<double> mats;
        bool afterFlags = false;
        for (const auto& p : o.pairs) {
            if (p.code == 73)
                afterFlags = true;
            else if (afterFlags && p.code == 40)
                mats.push_back(p.real);
        }
        if (mats.size() >= 24) {
            std::size_t off = mats.size() - 24;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) {
                    f->inverseBlockTransform(r, c) = mats[off + std::size_t(r * 4 + c)];
                    f->clipBoundTransform(r, c) = mats[off + 12 + std::size_t(r * 4 + c)];
                }
        }
        return f;
    }
    if (t == "IMAGEDEF_REACTOR") return nullptr; // remade by the writer from the images
    auto* r = new RawObject;
    r->dxfName = codec_.decode(t);
    bool inGroup = false, ownerSeen = false;
    for (const auto& p : o.pairs) {
        if (p.code >= 1000) break;
        if (p.code == 5 && r->groups.empty()) continue;
        if (p.code == 102) {
            inGroup = !p.value.empty() && p.value[0] == '{';
            continue;
        }
        if (inGroup) continue;
        if (p.code == 330 && !ownerSeen && r->groups.empty()) {
            ownerSeen = true;
            continue;
        }
        r->groups.push_back({p.code, codec_.decode(p.value)});
    }
    return r;
}

// A sort table (the draw order of a space or block) with entries that name no entity of its
// block, or one a second time, is kept as read; those entries are ignored when drawing, and
// each such table is named once.
void Builder::reportDamagedSortTables() const {
    auto* blocks = peekAs<BlockTable>(db_->blockTableId());
    if (!blocks) return;
    for (ObjectId id : blocks->recordIds()) {
        auto* block = peekAs<BlockTableRecord>(id);
        if (!block || block->sortTableId().isNull()) continue;
        const std::size_t ignored = block->ignoredSortEntries();
        if (ignored == 0) continue;
        reportLine(L"The draw order of block \"" + block->getName() + L"\" has " + std::to_wstring(ignored) +
                   (ignored == 1 ? L" entry that names" : L" entries that name") +
                   L" no entity of it, or one named before; the rest of its order is kept.");
    }
}

// ---- blocks that contain themselves or expand beyond measure ----

// Walks blocks depth first through the references each holds. `out` lists the references (indices
// into refs_) of each block, `target` the block each leads to (none: npos). `closing(k)` meets a
// reference that leads back into a block on the path: ok goes on without it, any other status
// ends the walk with it. `finished(node)` is called once all a block holds is walked, and ends the
// walk the same way. Blocks are walked in their numbers' order, so that the outcome is the same
// for the same file.
template <class Closing, class Finished>
Status walkBlocks(const std::vector<std::vector<std::size_t>>& out, const std::vector<std::size_t>& target,
                  Closing closing, Finished finished) {
    constexpr std::size_t none = std::size_t(-1);
    enum : char { unseen, open, done };
    std::vector<char> state(out.size(), unseen);
    struct Step {
        std::size_t block, next;
    };
    std::vector<Step> stack;
    for (std::size_t start = 0; start < out.size(); ++start) {
        if (state[start] != unseen) continue;
        stack.push_back({start, 0});
        state[start] = open;
        while (!stack.empty()) {
            Step& top = stack.back();
            if (top.next >= out[top.block].size()) {
                const std::size_t b = top.block;
                state[b] = done;
                stack.pop_back();
                if (Status s = finished(b); s != Status::ok) return s;
                continue;
            }
            const std::size_t k = out[top.block][top.next++];
            if (target[k] == none) continue;
            if (state[target[k]] == open) {
                if (Status s = closing(k); s != Status::ok) return s;
            } else if (state[target[k]] == unseen) {
                state[target[k]] = open;
                stack.push_back({target[k], 0});
            }
        }
    }
    return Status::ok;
}

// A block reference, dimension, table or multileader whose block contains, at
// some depth, the block it is in makes a drawing without end; blocks that each
// hold many references of the next (or arrays of them) multiply to more
// references than any drawing holds. Such files are refused, naming the
// reference that closes the circle or passes the limit. Where blocks were
// merged by case, a circle that the file's blocks do not make as it names them
// is the merge's doing: the reference that closes it is left out, said in a line.
Status Builder::checkBlockNesting() {
    constexpr long long kMaxExpansion = 1LL << 24;
    constexpr std::size_t none = std::size_t(-1);
    std::vector<ObjectId> targets(refs_.size());
    for (std::size_t k = 0; k < refs_.size(); ++k) {
        if (!refs_[k].handle) {
            targets[k] = db_->blockId(refs_[k].name);
        } else if (auto* block = peekAs<BlockTableRecord>(db_->idFromHandle(refs_[k].handle))) {
            targets[k] = block->objectId();
            refs_[k].name = block->getName();
        }
    }
    // The graph of the blocks, numbered in the order the references meet them; `nodeOf` gives
    // the number of the block that a record and a name stand for.
    std::vector<std::vector<std::size_t>> out;
    std::vector<std::size_t> target(refs_.size(), none);
    auto build = [&](auto&& nodeOf) {
        out.clear();
        for (std::size_t k = 0; k < refs_.size(); ++k) {
            const std::size_t from = nodeOf(refs_[k].owner, refs_[k].ownerName);
            if (from >= out.size()) out.resize(from + 1);
            out[from].push_back(k);
            target[k] = targets[k].isNull() ? none : nodeOf(targets[k], refs_[k].name);
            if (target[k] != none && target[k] >= out.size()) out.resize(target[k] + 1);
        }
    };
    auto closesCircle = [&](std::size_t k) {
        return fail(refs_[k].line,
                    L"the block \"" + refs_[k].name + L"\" contains itself through this reference");
    };
    if (!mergedNames_.empty()) {
        // The blocks as the file names them, before merging: a circle here is the file's own.
        std::map<std::pair<ObjectId, std::wstring>, std::size_t> nodes;
        build([&](ObjectId block, const std::wstring& name) {
            auto merged = mergedNames_.find(block);
            const bool own =
                merged != mergedNames_.end() &&
                std::find(merged->second.begin(), merged->second.end(), name) != merged->second.end();
            return nodes.try_emplace({block, own ? name : std::wstring()}, nodes.size()).first->second;
        });
        Status s = walkBlocks(out, target, closesCircle, [](std::size_t) { return Status::ok; });
        if (s != Status::ok) return s;
    }
    std::unordered_map<ObjectId, std::size_t> nodes;
    build([&](ObjectId block, const std::wstring&) {
        return nodes.try_emplace(block, nodes.size()).first->second;
    });
    std::vector<long long> expansion(out.size(), 0); // nested references of a block, all levels
    auto nameOfBlock = [&](ObjectId id) {
        auto* block = peekAs<BlockTableRecord>(id);
        return block ? block->getName() : std::wstring(L"?");
    };
    auto leaveOut = [&](std::size_t k) {
        if (mergedNames_.empty()) return closesCircle(k);
        const std::wstring owner =
            refs_[k].ownerName.empty() ? nameOfBlock(refs_[k].owner) : refs_[k].ownerName;
        reportLine(L"The reference of block \"" + refs_[k].name + L"\" in \"" + owner +
                   L"\" was left out: names of a table ignore case, and through it the block \"" +
                   nameOfBlock(targets[k]) + L"\" would contain itself.");
        DbObject* open = nullptr;
        if (openObject(open, refs_[k].entity, OpenMode::forWrite, false, true) == Status::ok) {
            open->erase();
            open->close();
        }
        target[k] = none;
        return Status::ok;
    };
    auto measure = [&](std::size_t b) {
        long long total = 0;
        for (std::size_t k : out[b]) {
            if (target[k] == none) continue; // a reference to no block draws nothing
            total += refs_[k].count * (1 + expansion[target[k]]);
            if (total > kMaxExpansion)
                return fail(refs_[k].line, L"the block \"" + refs_[k].name + L"\" expands to more than " +
                                               std::to_wstring(kMaxExpansion) + L" nested references");
        }
        expansion[b] = total;
        return Status::ok;
    };
    return walkBlocks(out, target, leaveOut, measure);
}

// ---- the whole file ----

constexpr const char* kTableNames[] = {"BLOCK_RECORD", "LAYER", "LTYPE",    "STYLE", "VIEW",
                                       "VPORT",        "APPID", "DIMSTYLE", "UCS"};

SymbolTable* newTable(std::string_view name) {
    if (name == "BLOCK_RECORD") return new BlockTable;
    if (name == "LAYER") return new LayerTable;
    if (name == "LTYPE") return new LinetypeTable;
    if (name == "STYLE") return new TextStyleTable;
    if (name == "VIEW") return new ViewTable;
    if (name == "VPORT") return new ViewportTable;
    if (name == "APPID") return new RegAppTable;
    if (name == "DIMSTYLE") return new DimStyleTable;
    if (name == "UCS") return new UcsTable;
    return nullptr;
}

void Builder::readTable(const FileObject& o) {
    const Pair* p = find(o, 2);
    std::string name(p ? dxf::trimBlanks(p->value) : std::string_view());
    if (tables_.count(name)) return;
    SymbolTable* t = newTable(name);
    if (!t) return;
    ObjectId id = add(t, o);
    if (!id.isNull()) tables_[name] = id;
}

// Tables the file lacks are made empty and the standard records ensured,
// once, before the first block, entity or object.
void Builder::finishTables() {
    if (tablesDone_) return;
    tablesDone_ = true;
    auto addNew = [&](DbObject* obj, ObjectId owner) {
        ObjectId id;
        if (addOwn(id, obj, owner) != Status::ok) {
            delete obj;
            return ObjectId();
        }
        obj->close();
        return id;
    };
    for (const char* name : kTableNames)
        if (!tables_.count(name)) tables_[name] = addNew(newTable(name), {});
    auto ensureRecord = [&](const std::string& table, const std::wstring& name, SymbolTableRecord* rec) {
        auto* t = peekAs<SymbolTable>(tables_[table]);
        if (!t || t->has(name)) {
            delete rec;
            return;
        }
        rec->setName(name);
        ObjectId id = addNew(rec, tables_[table]);
        if (!id.isNull()) t->adoptRecord(id, name);
    };
    ensureRecord("LTYPE", L"ByBlock", new LinetypeTableRecord);
    ensureRecord("LTYPE", L"ByLayer", new LinetypeTableRecord);
    ensureRecord("LTYPE", L"Continuous", new LinetypeTableRecord);
    ensureRecord("STYLE", L"Standard", new TextStyleTableRecord);
    ensureRecord("APPID", L"ACAD", new RegAppTableRecord);
    ensureRecord("DIMSTYLE", L"Standard", new DimStyleTableRecord);
    db_->setTableIds(tables_["BLOCK_RECORD"], tables_["LAYER"], tables_["LTYPE"], tables_["STYLE"],
                     tables_["VIEW"], tables_["VPORT"], tables_["APPID"], tables_["DIMSTYLE"], tables_["UCS"],
                     {});
    if (db_->layerId(L"0").isNull()) layerByName("0");
    modelSpace_ = blockByName(L"*Model_Space");
    paperSpace_ = blockByName(L"*Paper_Space");
}

ObjectId Builder::blockByName(const std::wstring& name) {
    ObjectId id = db_->blockId(name);
    if (!id.isNull()) return id;
    auto* blocks = peekAs<BlockTable>(tables_["BLOCK_RECORD"]);
    if (!blocks) return {};
    auto* rec = new BlockTableRecord;
    rec->setName(name);
    if (addOwn(id, rec, tables_["BLOCK_RECORD"]) != Status::ok) {
        delete rec;
        return {};
    }
    rec->close();
    blocks->adoptRecord(id, name);
    return id;
}

void Builder::reportMergedBlock(const BlockTableRecord& into) {
    const std::size_t added = into.entityCount() - std::min(into.entityCount(), merging_.before);
    reportLine(L"The block \"" + merging_.name + L"\" was merged into \"" + into.getName() +
               L"\": names of a table ignore case; its " + std::to_wstring(added) +
               (added == 1 ? L" entity was" : L" entities were") + L" added to \"" + into.getName() + L"\".");
    merging_ = {};
}

void Builder::beginBlock(const FileObject& o) {
    std::wstring name = str(o, 2);
    // A file of version 12 or older names the two spaces "$MODEL_SPACE" and "$PAPER_SPACE".
    if (oldFile_ && equalNoCase(name, L"$MODEL_SPACE")) name = L"*Model_Space";
    if (oldFile_ && equalNoCase(name, L"$PAPER_SPACE")) name = L"*Paper_Space";
    // A block without a name is left out with what it holds, as a nameless block record is.
    if (name.empty()) {
        block_ = lastInsert_ = lastPolyline_ = {};
        return;
    }
    ObjectId id = db_->idFromHandle(handle(o, 330));
    auto* rec = peekAs<BlockTableRecord>(id);
    if (!rec || !equalNoCase(rec->getName(), name)) {
        id = blockByName(name);
        rec = peekAs<BlockTableRecord>(id);
    }
    block_ = rec ? id : ObjectId();
    lastInsert_ = lastPolyline_ = {};
    merging_ = {};
    if (rec && !begunBlocks_.insert(id).second) {
        // A second block of the name (names ignore case): its contents join the first's, which
        // keeps its base point; said at its end.
        merging_ = {name, rec->entityCount()};
        if (name != rec->getName()) {
            auto& names = mergedNames_[id];
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        }
        return;
    }
    DbObject* open = nullptr;
    if (!rec || openObject(open, id, OpenMode::forWrite) != Status::ok) return;
    rec->setOrigin(point(o, 10));
    rec->setPathName(str(o, 1));
    rec->setComments(str(o, 4));
    open->close();
    rec->blockBeginHandle = handle(o, 5);
}

Status Builder::readObject(const FileObject& o) {
    std::string_view t = o.type;
    if (t == "SECTION") {
        std::string_view name =
            !o.pairs.empty() && o.pairs[0].code == 2 ? dxf::trimBlanks(o.pairs[0].value) : std::string_view();
        section_ = name == "HEADER"     ? Section::header
                   : name == "CLASSES"  ? Section::classes
                   : name == "TABLES"   ? Section::tables
                   : name == "BLOCKS"   ? Section::blocks
                   : name == "ENTITIES" ? Section::entities
                   : name == "OBJECTS"  ? Section::objects
                                        : Section::other;
        if (section_ == Section::header) readHeader(o);
        if (section_ == Section::other) db_->fileSections().push_back({codec_.decode(name), {}});
        if (section_ == Section::blocks || section_ == Section::entities || section_ == Section::objects)
            finishTables();
        lastOwnerHandle_ = ~Handle(0);
        block_ = lastInsert_ = lastPolyline_ = {};
        return Status::ok;
    }
    if (t == "ENDSEC" || t == "EOF") {
        section_ = Section::none;
        block_ = lastInsert_ = lastPolyline_ = {};
        return Status::ok;
    }
    switch (section_) {
    case Section::classes:
        if (t == "CLASS") readClass(o);
        return Status::ok;
    case Section::tables:
        if (t == "TABLE")
            readTable(o);
        else if (t != "ENDTAB")
            return readTableRecord(o);
        return Status::ok;
    case Section::blocks:
        if (t == "BLOCK") {
            beginBlock(o);
        } else if (t == "ENDBLK") {
            if (auto* rec = peekAs<BlockTableRecord>(block_); rec && merging_.name.empty())
                rec->blockEndHandle = handle(o, 5);
            else if (rec)
                reportMergedBlock(*rec);
            block_ = lastInsert_ = lastPolyline_ = {};
        } else if (!block_.isNull()) {
            return readEntity(o);
        }
        return Status::ok;
    case Section::entities:
        return readEntity(o);
    case Section::objects: {
        DbObject* obj = makeObject(o);
        if (!obj) return Status::ok;
        bool dictionary = t == "DICTIONARY";
        ObjectId id = add(obj, o);
        // The named-objects dictionary is the first dictionary of the objects section.
        if (dictionary && namedObjects_.isNull()) namedObjects_ = id;
        return Status::ok;
    }
    case Section::other: {
        // Kept as read: every group of the section's objects.
        RawGroups& groups = db_->fileSections().back().groups;
        groups.push_back({0, codec_.decode(t)});
        for (const auto& p : o.pairs) groups.push_back({p.code, codec_.decode(p.value)});
        return Status::ok;
    }
    default:
        return Status::ok;
    }
}

// A layout whose block-record pointer names no block record (a writer that
// gives its block records no handles, and each layout a made-up one) takes
// the record that names the layout by its own pointer.
void Builder::linkLayoutsToTheirRecords() {
    auto* blocks = peekAs<BlockTable>(tables_["BLOCK_RECORD"]);
    for (ObjectId bid : blocks ? blocks->recordIds() : std::vector<ObjectId>{}) {
        auto* b = peekAs<BlockTableRecord>(bid);
        auto* l = b ? peekAs<Layout>(b->getLayoutId()) : nullptr;
        if (!l || peekAs<BlockTableRecord>(l->getBlockTableRecordId())) continue;
        DbObject* open = nullptr;
        if (openObject(open, l->objectId(), OpenMode::forWrite) != Status::ok) continue;
        l->setBlockTableRecordId(bid);
        open->close();
    }
}

// An object's owner is the one it names, also a dictionary that does not list
// it (a save writes it with that owner). One that names no owner (or one that
// is not there) is owned by the first dictionary that lists it. Entities
// belong to their blocks and records to their tables, whatever lists them.
void Builder::settleOwners() {
    for (ObjectId id : dictionaries_) {
        auto* d = peekAs<Dictionary>(id);
        for (const auto& [k, entry] : d ? d->entries() : std::vector<std::pair<std::wstring, ObjectId>>{}) {
            DbObject* o = peekObject(entry);
            if (o && !peekObject(o->ownerId()) && !dynamic_cast<Entity*>(o) && !dynamic_cast<SymbolTableRecord*>(o))
                o->setOwnerId(id);
        }
    }
}

// Inverted clips: the hole of each from the roundtrip xrecord of its filter's extension
// dictionary, where there is one: ACAD_XREC_ROUNDTRIP, or ACAD_INVERTEDCLIP_ROUNDTRIP as older
// files name it. A filter whose data gives no hole, or whose boundary was edited since the hole
// was saved, is said in a line, and the filter clips by its own boundary.
void Builder::readInvertedHoles() {
    using HoleData = SpatialFilter::HoleData;
    for (ObjectId id : filters_) {
        auto* f = peekAs<SpatialFilter>(id);
        auto* ext = f ? peekAs<Dictionary>(f->extensionDictionary()) : nullptr;
        if (!ext) continue;
        HoleData got = HoleData::absent;
        const wchar_t* key = nullptr; // of the record that holds the hole, or should
        for (const wchar_t* k : {L"ACAD_XREC_ROUNDTRIP", L"ACAD_INVERTEDCLIP_ROUNDTRIP"}) {
            ObjectId xid;
            if (ext->getAt(k, xid) != Status::ok) continue;
            auto* x = peekAs<Xrecord>(xid);
            DbObject* open = nullptr;
            got = HoleData::noRing;
            if (x && openObject(open, id, OpenMode::forWrite) == Status::ok) {
                got = f->takeInvertedHole(x->chain().get());
                open->close();
            }
            // A roundtrip record of other data than a hole is no inverted clip.
            if (got == HoleData::absent && k == std::wstring_view(L"ACAD_XREC_ROUNDTRIP")) continue;
            key = k;
            break;
        }
        if (!key || got == HoleData::taken) continue;
        // The reference clipped: the owner of the filter's dictionary's owner.
        const DbObject* owner = f;
        for (int up = 0; up < 3 && owner && !dynamic_cast<const BlockReference*>(owner); ++up)
            owner = peekObject(owner->ownerId());
        auto* ref = dynamic_cast<const BlockReference*>(owner);
        auto* block = ref ? peekAs<BlockTableRecord>(ref->blockTableRecord()) : nullptr;
        const std::wstring what = got == HoleData::edited
                                      ? L"was edited after its hole was saved in its " + std::wstring(key)
                                      : L"gives no boundary in its " + std::wstring(key);
        reportLine(L"The inverted clip of a reference of block \"" +
                   (block ? block->getName() : std::wstring(L"?")) + L"\" " + what +
                   L"; the filter's own boundary clips it.");
    }
}

// The current layout: of the layouts (those the paper space's and the model
// space's records name, those the other block records name in the table's
// order, then those the layout dictionary lists), the first that CTAB names
// and whose kind (model or paper) TILEMODE names; else the first CTAB names;
// else the first of the kind TILEMODE names; else the first. A save writes
// the name and the kind of the current layout, so that its file gives the
// same layout again, also where a file names two layouts alike or a space's
// record names a layout of another space.
ObjectId Builder::currentLayout() const {
    std::vector<ObjectId> layouts;
    std::unordered_set<ObjectId> seen;
    auto consider = [&](ObjectId id) {
        if (peekAs<Layout>(id) && seen.insert(id).second) layouts.push_back(id);
    };
    for (ObjectId space : {paperSpace_, modelSpace_})
        if (auto* b = peekAs<BlockTableRecord>(space)) consider(b->getLayoutId());
    if (auto* blocks = peekAs<BlockTable>(db_->blockTableId()))
        for (ObjectId id : blocks->recordIds())
            if (auto* b = peekAs<BlockTableRecord>(id)) consider(b->getLayoutId());
    if (auto* d = peekAs<Dictionary>(db_->layoutDictionaryId()))
        for (const auto& [key, id] : d->entries()) consider(id);
    const HeaderValue* ctab = db_->headerVar(L"$CTAB");
    bool model = db_->tilemode() != 0;
    ObjectId named, namedOfKind, ofKind;
    for (ObjectId id : layouts) {
        auto* l = peekAs<Layout>(id);
        bool kind = l->isModelLayout() == model;
        if (ctab && equalNoCase(l->getLayoutName(), ctab->str)) {
            if (named.isNull()) named = id;
            if (kind && namedOfKind.isNull()) namedOfKind = id;
        }
        if (kind && ofKind.isNull()) ofKind = id;
    }
    return !namedOfKind.isNull() ? namedOfKind
           : !named.isNull()     ? named
           : !ofKind.isNull()    ? ofKind
           : layouts.empty()     ? ObjectId()
                                 : layouts.front();
}

Status Builder::build(std::unique_ptr<Database>& out) {
    auto db = std::make_unique<Database>(false);
    db_ = db.get();
    // A file without a header is an old one: its text is in the Western code page.
    codec_ = dxf::TextCodec("AC1009", "ANSI_1252");
    // About one object for every 200 bytes of the file.
    db_->reserveObjects(reader_.sizeHint() / 200);
    // The objects take about twice the file's size.
    HeapRoom room(reader_.sizeHint() * 2);
    std::span<const Pair> pairs;
    for (unsigned count = 0; !reader_.done(); ++count) {
        if (count % 512 == 0) room.advise();
        Status s = reader_.next(pairs, err_);
        if (s != Status::ok) return s;
        if (pairs.empty()) break;
        FileObject o{pairs[0].value, pairs.subspan(1), reader_.objectPlace()};
        s = readObject(o);
        if (s != Status::ok) return s;
    }
    finishTables();
    Status s = checkBlockNesting();
    if (s != Status::ok) return s;
    for (auto& f : fixups_) f();
    fixups_.clear();
    linkLayoutsToTheirRecords();
    classifyEarlyProxies();
    settleOwners();
    readInvertedHoles();
    ObjectId nod = namedObjects_;
    if (!peekAs<Dictionary>(nod)) {
        auto* d = new Dictionary;
        addOwn(nod, d, {});
        d->close();
    }
    db_->moveHandles(ownMade_, maxFileHandle_ + 1);
    db_->setTableIds(tables_["BLOCK_RECORD"], tables_["LAYER"], tables_["LTYPE"], tables_["STYLE"],
                     tables_["VIEW"], tables_["VPORT"], tables_["APPID"], tables_["DIMSTYLE"], tables_["UCS"],
                     nod);
    // Layouts: every layout's block knows its layout and the other way round;
    // drawings without layouts get the two standard ones.
    {
        ObjectId layoutsId = db_->layoutDictionaryId();
        if (!peekAs<Dictionary>(layoutsId)) {
            // Entries of that name that are no dictionary are taken as damage and replaced.
            ObjectPtr<Dictionary> root(nod, OpenMode::forWrite);
            while (getOrCreateDictionary(root.get(), L"ACAD_LAYOUT", layoutsId) == Status::wrongObjectType)
                root->remove(L"ACAD_LAYOUT");
        }
        ObjectPtr<Dictionary> layouts(layoutsId, OpenMode::forWrite);
        auto ensureLayout = [&](const std::wstring& name, ObjectId block, int tab) {
            auto* b = peekAs<BlockTableRecord>(block);
            if (!b || !layouts.get() || peekAs<Layout>(b->getLayoutId())) return;
            for (const auto& [k, lid] : layouts->entries())
                if (auto* l = peekAs<Layout>(lid); l && l->getBlockTableRecordId() == block) {
                    DbObject* open = nullptr;
                    if (openObject(open, block, OpenMode::forWrite) == Status::ok) {
                        b->setLayoutId(lid);
                        open->close();
                    }
                    return;
                }
            // A name another entry holds stays that entry's: the new layout takes the next free one.
            std::unordered_set<std::wstring> taken;
            for (const auto& [k, id] : layouts->entries()) taken.insert(upperKey(k));
            std::wstring free = name;
            for (int k = 2; taken.count(upperKey(free)); ++k) free = name + std::to_wstring(k);
            auto* l = new Layout;
            l->setLayoutName(free);
            l->setTabOrder(tab);
            l->setBlockTableRecordId(block);
            ObjectId lid;
            if (layouts->setAt(free, l, lid) != Status::ok) {
                delete l;
                return;
            }
            l->close();
            DbObject* open = nullptr;
            if (openObject(open, block, OpenMode::forWrite) == Status::ok) {
                b->setLayoutId(lid);
                open->close();
            }
        };
        ensureLayout(L"Model", modelSpace_, 0);
        ensureLayout(L"Layout1", paperSpace_, 1);
    }
    ObjectId current = currentLayout();
    if (!current.isNull()) db_->setCurrentLayoutId(current);
    db_->setOriginalFileVersion(db_->headerVar(L"$ACADVER") ? db_->headerVar(L"$ACADVER")->str : L"AC1009");
    reportDamagedSortTables();
    if (degenerateCircles_ > 0)
        reportLine(degenerateCircles_ == 1
                       ? std::wstring(L"1 circle of radius 0 or less is kept as read and not drawn.")
                       : std::to_wstring(degenerateCircles_) +
                             L" circles of radius 0 or less are kept as read and not drawn.");
    out = std::move(db);
    return Status::ok;
}

} // namespace

Status readDxfBytes(const std::string& bytes, std::unique_ptr<Database>& db, DxfError* error) {
    db.reset();
    dxf::ObjectReader reader(bytes);
    Builder builder(reader, error);
    Status s = builder.build(db);
    if (s == Status::ok) db->setFileBytes(bytes.size());
    return s;
}

Status readDxfFile(const std::wstring& path, std::unique_ptr<Database>& db, DxfError* error) {
    db.reset();
    os::InFile file;
    if (file.open(path) != os::Status::ok) {
        if (error) *error = {L"cannot read " + path, 0};
        return Status::fileError;
    }
    // The file is read in pieces: only the object being read is held.
    dxf::ObjectReader reader(file.stream());
    Builder builder(reader, error);
    Status s = builder.build(db);
    if (s == Status::ok) {
        db->setFilename(path);
        std::uint64_t size = 0;
        if (os::fileSize(path, size) == os::Status::ok) db->setFileBytes(size);
    }
    return s;
}

} // namespace cad
