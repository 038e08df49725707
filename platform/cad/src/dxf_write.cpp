// Writing drawing files in the layout shared by versions 2000 to 2018
// (AC1015 to AC1032). Every object is first turned into its list of groups
// (which entGet uses too); the writer then puts the sections together:
// header, classes, tables, blocks, entities and objects. Text is UTF-8 from
// 2007 on and in the drawing's code page before.

#include "cad/command_line.h"
#include "cad/dictionary.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"
#include "dxf_codec.h"
#include "internal.h"

#include "os/file_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace cad {

namespace {

// A number that is no finite number (a computation past the range of numbers) has no form a
// reader takes: it is written as the nearest finite number (a NaN as 0), so that every save
// opens again, and the save says in one line how many it wrote so.
thread_local long long nonFiniteWritten = 0;

// Finite values come back unchanged. Otherwise the count in nonFiniteWritten goes up by one, a NaN
// becomes 0, and an infinity becomes the largest finite double with the same sign, so -inf is
// written as -DBL_MAX. Every real that Groups::r and filerToGroups format passes through here, and
// that is what the one-line report after the save counts.
double finiteForFile(double v) {
    if (std::isfinite(v)) return v;
    ++nonFiniteWritten;
    return std::isnan(v) ? 0.0 : std::copysign(std::numeric_limits<double>::max(), v);
}

// The text of a file: each group is its code and its value on two lines.
class Out {
public:
    void put(int code, std::string_view value) {
        char buf[16];
        // The code is right-aligned in at least three columns and ends with CRLF, so code 5 gives
        // "  5" and code 1001 gives four digits. The 16-byte buffer is large enough for any int.
        std::snprintf(buf, sizeof buf, "%3d\r\n", code);
        text_ += buf;
        // A number kept as read (by an object of a class not modelled, say)
        // may stand between blanks, which reading leaves out: it is written
        // without them, as a tab would otherwise go in caret form and be no number.
        if (!value.empty() && (isBlank(value.front()) || isBlank(value.back())) &&
            dxf::isNumberKind(kindOfGroupCode(code)))
            value = dxf::trimBlanks(value);
        // A line break inside a value would end the value early: control
        // characters go in the file's caret form (^J for a line feed).
        for (char c : value) {
            // Each byte below 0x20 becomes a caret followed by that byte plus 0x40. A line feed
            // (0x0A) gives "^J" and a tab (0x09) gives "^I". Bytes from 0x20 up pass through as
            // they are, including the bytes of multi-byte text.
            if (static_cast<unsigned char>(c) < 0x20) {
                text_ += '^';
                text_ += char(c + 0x40);
            } else {
                text_ += c;
            }
        }
        // Each value line ends in CRLF like its code line, so the text alternates code line and
        // value line from the first group to EOF.
        text_ += "\r\n";
    }
    // Opens a section as the pair 0/SECTION followed by the section's name under code 2. Each call
    // needs a matching sectionEnd so the reader sees the section close.
    void section(const char* name) {
        put(0, "SECTION");
        put(2, name);
    }
    void sectionEnd() { put(0, "ENDSEC"); }
    // Gives mutable access to the text built so far. write() joins the header text and the body
    // text through it.
    std::string& text() { return text_; }

private:
    // Only a space and a tab count as blanks here. Other whitespace, such as a carriage return, is
    // left for the caret form in put().
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    std::string text_;
};

// One group as it will go into the file: its code and its value, already turned into file bytes
// (text through the codec, numbers through their formatters).
struct G {
    int code;
    std::string value;
};

// Builds the groups of one object.
class Groups {
public:
    // Holds a reference to the codec, not a copy, so the codec must outlive the builder. Every
    // adder appends to g_ and returns *this, so a chain of calls gives the groups in the order
    // they are called.
    explicit Groups(const dxf::TextCodec& codec) : codec_(codec) {}
    // Text goes through the codec, so it comes out in UTF-8 or in the drawing's code page
    // depending on the version the codec was made for.
    Groups& s(int code, const std::wstring& v) {
        g_.push_back({code, codec_.encode(v)});
        return *this;
    }
    // Bytes are appended exactly as given. This is used for fixed ASCII markers and for values
    // already formatted, such as the hex text of binary cells.
    Groups& a(int code, const std::string& v) {
        g_.push_back({code, v});
        return *this;
    }
    // Reals pass through finiteForFile before formatting, so an infinity or NaN is counted and
    // written as a finite number.
    Groups& r(int code, double v) {
        g_.push_back({code, dxf::formatReal(finiteForFile(v))});
        return *this;
    }
    Groups& i(int code, long long v) {
        g_.push_back({code, std::to_string(v)});
        return *this;
    }
    // Handles are written as hex text through formatHex. A handle of 0 stands for "no object"
    // wherever id() or imageReactor give it.
    Groups& h(int code, Handle v) {
        g_.push_back({code, dxf::formatHex(v)});
        return *this;
    }
    // An entity's colour: nothing for ByLayer, the index, and a true colour's packed value after it.
    Groups& color(const Color& c) {
        // The ByColor test comes first: such a colour writes its index under 62 and then its
        // packed RGB under 420. Any other colour that is not ByLayer gets only the 62 index.
        if (c.isByColor()) return i(62, c.colorIndex()).i(420, long(c.packedRgb()));
        if (!c.isByLayer()) return i(62, c.colorIndex());
        return *this;
    }
    // A null or erased object is written as handle 0, so a pointer group written through here does
    // not name an erased object, which is left out of the file.
    Groups& id(int code, ObjectId v) { return h(code, v.isNull() || v.isErased() ? 0 : v.handle()); }
    // A point is three groups at code, code+10 and code+20, so p(10, …) yields codes 10, 20 and
    // 30. p2 writes only x and y, and v lays out a vector the same way as p.
    Groups& p(int code, const Point3d& v) { return r(code, v.x).r(code + 10, v.y).r(code + 20, v.z); }
    Groups& p2(int code, const Point2d& v) { return r(code, v.x).r(code + 10, v.y); }
    Groups& v(int code, const Vector3d& v) { return r(code, v.x).r(code + 10, v.y).r(code + 20, v.z); }
    // One result-buffer cell as its group(s).
    Groups& cell(const ResBuf* rb) {
        // The kind of the cell's group code picks which field of the cell is read: the point, the
        // real, the integer (also for handles), the object id, the bytes, or the text for every
        // other kind.
        switch (kindOfGroupCode(rb->restype)) {
        case RbKind::point:
            return p(rb->restype, rb->point);
        case RbKind::real:
            return r(rb->restype, rb->real);
        case RbKind::int16:
        case RbKind::int32:
        case RbKind::int64:
        case RbKind::boolean:
            return i(rb->restype, rb->integer);
        case RbKind::handle:
            return h(rb->restype, Handle(rb->integer));
        case RbKind::objectId:
            // A handle kept as it stands (320-329) that names no object of the drawing.
            if (rb->id.isNull() && rb->integer != 0 && rb->restype >= 320 && rb->restype <= 329)
                return h(rb->restype, Handle(rb->integer));
            // Other object-id cells go through id(), so a null or erased target comes out as
            // handle 0.
            return id(rb->restype, rb->id);
        case RbKind::binary: {
            std::string hex;
            // Each byte becomes two upper-case hex digits, so the bytes 0x01 and 0x2C give "012C".
            // The buffer of 3 holds two digits and the terminator.
            for (auto b : rb->bytes) {
                char buf[3];
                std::snprintf(buf, 3, "%02X", b);
                hex += buf;
            }
            return a(rb->restype, hex);
        }
        default:
            return s(rb->restype, rb->str);
        }
    }
    // Groups kept as read (or as a module filed them). A point needs its y
    // after its x (readers take the two as one value), so a missing y is
    // written as 0.
    Groups& raw(const RawGroups& groups) {
        // Each value is re-encoded from wide text with s(), so raw text goes through the same
        // codec as every other string.
        for (std::size_t k = 0; k < groups.size(); ++k) {
            int code = groups[k].code;
            s(code, groups[k].value);
            // These are the x codes whose y code is 10 higher. If the next group is not that y, or
            // the list ends, a "0.0" y is added right after the x. For example, groups 10 then 30
            // come out as 10, 20 "0.0", 30.
            bool pointX = (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
                          (code >= 1010 && code <= 1013);
            if (pointX && (k + 1 == groups.size() || groups[k + 1].code != code + 10)) a(code + 10, "0.0");
        }
        return *this;
    }
    // Snap base (0, 0), snap and grid spacing (10, 10) of a view.
    Groups& snapAndGrid() { return r(13, 0).r(23, 0).r(14, 10).r(24, 10).r(15, 10).r(25, 10); }
    // The user coordinate system of a view as the world's: origin, axes,
    // orthographic type, elevation.
    Groups& worldUcs() { return p(110, {}).v(111, {1, 0, 0}).v(112, {0, 1, 0}).i(79, 0).r(146, 0); }
    // Gives mutable access to the groups. emit() and entGet read them, and entityGroups looks at
    // the last one to avoid a second 67.
    std::vector<G>& all() { return g_; }
    const dxf::TextCodec& codec() const { return codec_; }

private:
    const dxf::TextCodec& codec_;
    std::vector<G> g_;
};

// Multiline-text contents in chunks of 250 characters: 3 for all but the last, 1 for the last.
void putContents(Groups& g, const std::wstring& c) {
    // Example with 600 characters: 250 go under 3, another 250 under 3, and the last 100 under 1.
    // With 250 or fewer (an empty string included) a single group 1 holds everything.
    std::size_t pos = 0;
    while (c.size() - pos > 250) {
        g.s(3, c.substr(pos, 250));
        pos += 250;
    }
    g.s(1, c.substr(pos));
}

// The multiline text a multiline attribute or definition stands for, after
// its own groups.
void putEmbeddedMText(Groups& g, const MText& m) {
    // Uses the same groups in the same order as the multiline-text entity's own branch in
    // entityGroups, preceded by the "Embedded Object" marker, and then the contents in chunks.
    g.a(101, "Embedded Object")
        .p(10, m.location())
        .r(40, m.textHeight())
        .r(41, m.width())
        .i(71, int(m.attachment()))
        .i(72, m.flowDirection);
    putContents(g, m.contents());
}

// The subclass marker of an entity kind kept as groups, for those whose
// groups a file without markers gives (null for other kinds).
const char* subclassMarkerOf(const std::string& type) {
    // The map is built once on first use. The lookup is an exact, case-sensitive match on the type
    // name that entityGroups produced.
    static const std::map<std::string, const char*> markers = {
        {"3DFACE", "AcDbFace"}, {"TRACE", "AcDbTrace"},   {"SHAPE", "AcDbShape"},     {"XLINE", "AcDbXline"},
        {"RAY", "AcDbRay"},     {"LEADER", "AcDbLeader"}, {"TOLERANCE", "AcDbFcf"}, {"MLINE", "AcDbMline"}};
    auto it = markers.find(type);
    return it == markers.end() ? nullptr : it->second;
}

// Angles are held in radians and written in degrees. Every angle group in this writer goes through
// this helper.
double deg(double rad) {
    return dxf::degreesOfRadians(rad);
}

// Points of circles, arcs and block references are written in the entity's own coordinate system.
// When the normal is the world z axis the point is returned as it is, with no transform applied.
Point3d toOcs(const Point3d& p, const Vector3d& n) {
    return n == Vector3d::zAxis() ? p : p.transformedBy(Matrix3d::worldToPlane(n));
}

class Writer {
public:
    // The database is cast to mutable once, here, so the writer can look up objects by handle. The
    // codec is chosen from the target version together with the code page.
    Writer(const Database& db, const std::string& acadVer)
        : db_(const_cast<Database*>(&db)), acadVer_(acadVer) {
        // This is the code page used when the header has no $DWGCODEPAGE, or names one that
        // codePageOfName does not recognise.
        std::string cp = "ANSI_936";
        if (auto* v = db.headerVar(L"$DWGCODEPAGE");
            v && dxf::codePageOfName(std::string(v->str.begin(), v->str.end())))
            cp = std::string(v->str.begin(), v->str.end());
        codePageName_ = cp;
        codec_ = dxf::TextCodec(acadVer_, cp);
        // This is only a starting value: planHandles sets nextHandle_ again above every handle
        // written before any fresh handle is handed out.
        nextHandle_ = db.handseed();
    }

    // Builds the whole file. entityGroups and objectGroups are public because entGet uses them on
    // their own, without write().
    std::string write();
    void entityGroups(const Entity* e, Groups& g, ObjectId owner);
    void objectGroups(const DbObject* o, Groups& g);

private:
    // Records written with a handle that are no database objects: vertices,
    // sequence ends, block begins and ends (by owner and index), image reactors.
    enum SubRecord : int { kSeqend = -1, kBlockBegin = -2, kBlockEnd = -3 };
    using SubKey = std::pair<ObjectId, int>;
    // Must run before any section is written. It fills written_, objectOrder_, container_,
    // subHandles_, taken_ and imageReactors_, which every section reads.
    void planHandles();
    // A handle for a record that is no database object. It may be one of an
    // object that is not written (such an object is not in the file).
    Handle fresh() {
        while (written_.count(db_->idFromHandle(nextHandle_)) || taken_.count(nextHandle_)) ++nextHandle_;
        // Handles of written objects and handles already claimed for records are skipped. The
        // returned value is then moved one past, so handles from successive calls strictly
        // increase and never repeat.
        return nextHandle_++;
    }
    std::vector<std::pair<const char*, ObjectId>> tableList() const;
    std::vector<const SymbolTableRecord*> writtenRecords(ObjectId table) const;
    // Returns the handle that planHandles gave the record with this owner and index, or 0 when no
    // such record was planned.
    Handle subHandle(ObjectId owner, int index) const {
        auto it = subHandles_.find({owner, index});
        return it == subHandles_.end() ? 0 : it->second;
    }
    ObjectId ownerOf(const DbObject* o) const;
    bool writesSeqend(const Entity* e) const;
    void header(Out& w);
    void classes(Out& w);
    void tables(Out& w);
    void blocks(Out& w);
    void entities(Out& w);
    void objects(Out& w);
    // Copies a builder's groups into the file text in order. Caret escaping and blank trimming
    // happen in Out::put.
    void emit(Out& w, Groups& g) {
        for (const auto& x : g.all()) w.put(x.code, x.value);
    }
    void commonHead(Groups& g, const std::string& type, Handle h, const DbObject* o, ObjectId owner,
                    const std::vector<Handle>& reactors = {});
    void xdata(Groups& g, const DbObject* o);
    void writeEntity(Out& w, const Entity* e, ObjectId owner);
    void recordGroups(const SymbolTableRecord* r, Groups& g, ObjectId table);
    void collectObjects(ObjectId id, ObjectId container, std::vector<ObjectId>& order);
    std::vector<ObjectId> pointersOf(const DbObject* o) const;
    void collectTheRest(std::vector<ObjectId>& order);
    void otherSections(Out& w);
    std::wstring styleNameOf(ObjectId style, const Entity* e, ObjectId table) const;
    void writtenPointers(Groups& g, const RawGroups& pointers) const;
    // True when the handle names an object of the drawing that is not erased.
    bool isLive(Handle h) const {
        // A zero handle is not looked up, so it never counts as live.
        DbObject* o = h ? peekObject(db_->idFromHandle(h)) : nullptr;
        return o && !o->isErased();
    }

    // The mutable view of the database passed in, made in the constructor.
    Database* db_;
    std::string acadVer_;
    dxf::TextCodec codec_;
    std::string codePageName_;
    // The next candidate for fresh(). It is set to the top handle plus one by planHandles, and it
    // only grows after that.
    Handle nextHandle_ = 1;
    // The planned handle of each record that is no database object. The key is (owner, vertex
    // index) or (owner, a SubRecord negative), so a polyline's third vertex is (polyline, 2) and
    // its sequence end is (polyline, -1).
    std::map<SubKey, Handle> subHandles_;
    // Handles from the file that planHandles accepted for such records. fresh() steps over them so
    // a new handle does not repeat one.
    std::unordered_set<Handle> taken_;
    // Image definitions and the reactors written for them.
    std::vector<std::pair<ObjectId, std::pair<Handle, ObjectId>>>
        imageReactors_; // def -> (reactor handle, image)
    // Everything written that is a database object, and the objects section in order.
    std::unordered_set<ObjectId> written_;
    // The objects section, in the order collectObjects and collectTheRest reached the objects.
    // objects() writes exactly this list.
    std::vector<ObjectId> objectOrder_;
    // The dictionary through which an object of the objects section was reached.
    std::unordered_map<ObjectId, ObjectId> container_;
    // Set by write() from the plot-style-name dictionary's default, before any section is written.
    // recordGroups puts it under 390 for every layer, and a null id gives handle 0.
    ObjectId defaultPlotStyle_;

public:
    // Reactor handle of an image (0 when the image is not written).
    Handle imageReactor(const RasterImage* img) const {
        // Matches the image's id against the image stored with each reactor. A result of 0 means
        // entityGroups adds no reactor block and writes 360 as 0.
        for (auto& [def, rh] : imageReactors_)
            if (rh.second == img->objectId()) return rh.first;
        return 0;
    }
};

// Polylines and meshes end with a sequence end; block references only when attributes follow them.
bool Writer::writesSeqend(const Entity* e) const {
    // planHandles and writeEntity both ask this function, so a sequence end gets a planned handle
    // exactly when one is written.
    if (dynamic_cast<const Polyline2d*>(e) || dynamic_cast<const Polyline3d*>(e) ||
        dynamic_cast<const MeshPolyline*>(e))
        return true;
    if (auto* br = dynamic_cast<const BlockReference*>(e))
        for (ObjectId id : br->attributeIds())
            if (auto* a = peekAs<Attribute>(id); a && !a->isErased()) return true;
    return false;
}

// Pointer groups kept as read: those whose object is written.
void Writer::writtenPointers(Groups& g, const RawGroups& pointers) const {
    for (const RawGroup& p : pointers) {
        // The raw value is narrowed to bytes character by character and read as hex. A pointer
        // whose object is not among the written ones is dropped, and so is a handle that names no
        // object.
        Handle h = Handle(dxf::parseHex(std::string(p.value.begin(), p.value.end())));
        if (written_.count(db_->idFromHandle(h))) g.h(p.code, h);
    }
}

// The style name an entity is written with: its style record's name; else
// the name it was read with (a style the drawing does not define); else the
// drawing's standard style as its record spells it. A reopened save thus
// names the same style in the same spelling.
std::wstring Writer::styleNameOf(ObjectId style, const Entity* e, ObjectId table) const {
    if (auto* r = peekAs<SymbolTableRecord>(style); r && !r->isErased()) return r->getName();
    if (!e->fileStyleName().empty()) return e->fileStyleName();
    ObjectId standard;
    // The standard record is looked up by name so that the record's own spelling is written. The
    // literal "Standard" is used only when the table or that record cannot be found.
    if (auto* t = peekAs<SymbolTable>(table); t && t->getAt(L"Standard", standard) == Status::ok)
        if (auto* r = peekAs<SymbolTableRecord>(standard)) return r->getName();
    return L"Standard";
}

std::vector<std::pair<const char*, ObjectId>> Writer::tableList() const {
    // The nine tables in the order the TABLES section writes them. planHandles walks the same
    // list, so what it marks as written is what tables() writes.
    return {{"VPORT", db_->viewportTableId()},    {"LTYPE", db_->linetypeTableId()},
            {"LAYER", db_->layerTableId()},       {"STYLE", db_->textStyleTableId()},
            {"VIEW", db_->viewTableId()},         {"UCS", db_->ucsTableId()},
            {"APPID", db_->regAppTableId()},      {"DIMSTYLE", db_->dimStyleTableId()},
            {"BLOCK_RECORD", db_->blockTableId()}};
}

// Returns a table's records that exist and are not erased, in the table's order. A missing table
// gives an empty list, and tables() then writes a table with a count of 0.
std::vector<const SymbolTableRecord*> Writer::writtenRecords(ObjectId table) const {
    std::vector<const SymbolTableRecord*> records;
    auto* t = peekAs<SymbolTable>(table);
    for (ObjectId id : t ? t->recordIds() : std::vector<ObjectId>{}) {
        auto* r = peekAs<SymbolTableRecord>(id);
        if (r && !r->isErased()) records.push_back(r);
    }
    return records;
}

// Finds what is written before anything is: the objects, and the handles of
// the records that are no database objects. Each of those keeps the handle
// it was read with while that handle is free; the others get new handles
// above every handle written, image reactors (which the reader remakes)
// last. A saved file saved again thus gets the same handles.
void Writer::planHandles() {
    // Each entry pairs a record's key with the handle the record was read with, or with 0. The
    // handles are checked and settled once top is known.
    std::vector<std::pair<SubKey, Handle>> wanted;
    std::vector<const RasterImage*> images;
    std::vector<std::pair<ObjectId, ObjectId>> extDicts; // (dictionary, owner)
    // The largest handle among everything written. Fresh handles are handed out above it so they
    // cannot collide with any of these.
    Handle top = 0;
    // Marks an object as written, raises top to its handle, and queues its extension dictionary
    // with the object as that dictionary's container.
    auto mark = [&](const DbObject* o) {
        written_.insert(o->objectId());
        top = std::max(top, o->handle());
        if (!o->extensionDictionary().isNull()) extDicts.push_back({o->extensionDictionary(), o->objectId()});
    };
    std::vector<ObjectId> pointing; // written records and entities that point at objects
    for (const auto& [name, id] : tableList()) {
        if (auto* t = peekAs<SymbolTable>(id)) {
            // The table object is marked by hand because it is no SymbolTableRecord. Its extension
            // dictionary is queued the same way mark() does it.
            written_.insert(id);
            top = std::max(top, t->handle());
            if (!t->extensionDictionary().isNull()) extDicts.push_back({t->extensionDictionary(), id});
        }
        for (const SymbolTableRecord* r : writtenRecords(id)) {
            mark(r);
            // Records that kept pointer groups from the file are remembered, so the objects those
            // groups name get into the objects section.
            if (!r->filePointers.empty()) pointing.push_back(r->objectId());
        }
    }
    // Each block's begin and end records ask for the handles they were read with. A block read
    // without them asks for 0 and gets a fresh handle.
    for (const SymbolTableRecord* r : writtenRecords(db_->blockTableId())) {
        auto* b = static_cast<const BlockTableRecord*>(r);
        ObjectId id = b->objectId();
        wanted.push_back({{id, kBlockBegin}, b->blockBeginHandle});
        wanted.push_back({{id, kBlockEnd}, b->blockEndHandle});
        // Goes through every block, model and paper space included. Entities of the two spaces are
        // written in the entities section, but their handles count all the same.
        for (ObjectId eid : b->allEntityIds()) {
            auto* e = peekAs<Entity>(eid);
            if (!e || e->isErased()) continue;
            mark(e);
            // Proxy entities, foreign entities and viewports keep pointer groups. The objects
            // those groups name are collected below with the entity as their container.
            if (dynamic_cast<const ProxyEntity*>(e) || dynamic_cast<const ForeignEntity*>(e) ||
                dynamic_cast<const Viewport*>(e))
                pointing.push_back(eid);
            Handle seq = 0;
            // Each vertex asks for its own read handle, keyed by its index. The vertex loops in
            // writeEntity use the same indices.
            if (auto* p2 = dynamic_cast<const Polyline2d*>(e)) {
                for (std::size_t k = 0; k < p2->vertices().size(); ++k)
                    wanted.push_back({{eid, int(k)}, p2->vertices()[k].handle});
                seq = p2->seqendHandle;
            } else if (auto* p3 = dynamic_cast<const Polyline3d*>(e)) {
                for (std::size_t k = 0; k < p3->vertices().size(); ++k)
                    wanted.push_back({{eid, int(k)}, p3->vertices()[k].handle});
                seq = p3->seqendHandle;
            } else if (auto* mesh = dynamic_cast<const MeshPolyline*>(e)) {
                for (std::size_t k = 0; k < mesh->vertices().size(); ++k)
                    wanted.push_back({{eid, int(k)}, mesh->vertices()[k].handle});
                seq = mesh->seqendHandle;
            } else if (auto* br = dynamic_cast<const BlockReference*>(e)) {
                // Live attributes are written as sub-entities with their own database handles, so
                // they are marked here. Their reference asks only for its sequence end.
                for (ObjectId aid : br->attributeIds())
                    if (auto* a = peekAs<Attribute>(aid); a && !a->isErased()) mark(a);
                seq = br->seqendHandle;
            } else if (auto* img = dynamic_cast<const RasterImage*>(e);
                       img && !dynamic_cast<const Wipeout*>(e) && peekAs<RasterImageDef>(img->imageDefId())) {
                images.push_back(img);
            }
            // seq stays 0 when nothing was read for it, and the sequence end then gets a fresh
            // handle below.
            if (writesSeqend(e)) wanted.push_back({{eid, kSeqend}, seq});
        }
    }
    // The objects section: what the named-objects dictionary reaches, the
    // extension dictionaries of what is written, the definitions of written
    // images (also when taken out of the image dictionary).
    collectObjects(db_->namedObjectsDictionaryId(), ObjectId(), objectOrder_);
    for (std::size_t k = 0; k < extDicts.size(); ++k)
        collectObjects(extDicts[k].first, extDicts[k].second, objectOrder_);
    for (const RasterImage* img : images) collectObjects(img->imageDefId(), ObjectId(), objectOrder_);
    // The objects named by kept pointer groups are collected with the pointing record or entity as
    // their container. ownerOf falls back to that container when an object's own owner is gone.
    for (ObjectId id : pointing)
        for (ObjectId p : pointersOf(peekObject(id))) collectObjects(p, id, objectOrder_);
    collectTheRest(objectOrder_);
    // top becomes final only once every object of the objects section is known, because those
    // handles count too.
    for (ObjectId id : objectOrder_) {
        written_.insert(id);
        top = std::max(top, id.handle());
    }
    // A read handle is dropped to 0 when it is 0, when a database object holds it, or when an
    // earlier record already claimed it. For example, two vertices read with the same handle: the
    // first keeps it and the second gets a fresh one. A kept handle raises top.
    for (auto& [key, h] : wanted) {
        if (!h || db_->idFromHandle(h).isValid() || !taken_.insert(h).second) {
            h = 0;
            continue;
        }
        top = std::max(top, h);
    }
    // Fresh handles start above every written handle and every kept read handle, so the rejected
    // records and the reactors cannot collide with them.
    nextHandle_ = top + 1;
    // Rejected records get fresh handles in the order they were gathered: tables' blocks, then
    // entities in block order.
    for (auto& [key, h] : wanted) subHandles_[key] = h ? h : fresh();
    // Image reactors are numbered after all other records, so they take the highest handles. The
    // header's seed written later lies above them.
    for (const RasterImage* img : images)
        imageReactors_.push_back({img->imageDefId(), {fresh(), img->objectId()}});
}

void Writer::commonHead(Groups& g, const std::string& type, Handle h, const DbObject* o, ObjectId owner,
                        const std::vector<Handle>& reactors) {
    // Dimension-style records carry their handle under 105, and every other object under 5.
    // commonHead is also used for table records, entities and objects.
    g.a(0, type).h(dynamic_cast<const DimStyleTableRecord*>(o) ? 105 : 5, h);
    // A null or erased extension dictionary writes no brace block at all, rather than an empty
    // one.
    if (o && !o->extensionDictionary().isNull() && !o->extensionDictionary().isErased()) {
        g.a(102, "{ACAD_XDICTIONARY").id(360, o->extensionDictionary()).a(102, "}");
    }
    // Reactors come after the extension dictionary and before the owner. entityGroups and the
    // image definition branch pass reactors, and other callers pass none.
    if (!reactors.empty()) {
        g.a(102, "{ACAD_REACTORS");
        for (Handle r : reactors) g.h(330, r);
        g.a(102, "}");
    }
    // The owner goes through id(), so a null or erased owner is written as 0.
    g.id(330, owner);
}

void Writer::xdata(Groups& g, const DbObject* o) {
    // Every xdata chain of the object is written cell by cell in order, each cell through cell().
    // The groups come after all subclass groups because xdata() is called last.
    for (ResBuf* app : o->xdataChains())
        for (ResBuf* rb = app; rb; rb = rb->next) g.cell(rb);
}

// ---- entities ----

void Writer::entityGroups(const Entity* e, Groups& g, ObjectId owner) {
    // The type comes from the class's file name. Proxy entities use the name they were read with,
    // an empty name becomes ACAD_PROXY_ENTITY, and the three polyline kinds that have vertices all
    // share POLYLINE.
    std::string type = codec_.encode(e->isA()->dxfName());
    if (auto* p = dynamic_cast<const ProxyEntity*>(e)) type = codec_.encode(p->originalDxfName);
    if (type.empty()) type = "ACAD_PROXY_ENTITY";
    if (dynamic_cast<const Polyline2d*>(e) || dynamic_cast<const Polyline3d*>(e) ||
        dynamic_cast<const MeshPolyline*>(e))
        type = "POLYLINE";
    std::vector<Handle> reactors;
    // Only an image with a planned reactor gets the reactor block. Images without a definition,
    // and wipeouts, get none.
    if (auto* img = dynamic_cast<const RasterImage*>(e); img && imageReactor(img))
        reactors.push_back(imageReactor(img));
    commonHead(g, type, e->handle(), e, owner, reactors);
    g.a(100, "AcDbEntity");
    auto* ownerBlock = peekAs<BlockTableRecord>(owner);
    // The owner passed in is the containing block for ordinary entities, so entities of a
    // paper-space block get 67 set to 1.
    if (ownerBlock && ownerBlock->isPaperSpace()) g.i(67, 1);
    // For an attribute, the owner passed in is its block reference, so the paper-space test looks
    // through the reference to the block that holds it. The check on the last group keeps 67 from
    // being written twice.
    if (auto* att = dynamic_cast<const Attribute*>(e)) {
        if (auto* ref = peekAs<BlockReference>(att->ownerId()))
            if (auto* b = peekAs<BlockTableRecord>(ref->ownerId());
                b && b->isPaperSpace() && g.all().back().code != 67)
                g.i(67, 1);
    }
    // An entity without a layer is written on layer 0 so the layer group is never empty.
    g.s(8, e->layer().empty() ? std::wstring(L"0") : e->layer());
    std::wstring lt = e->linetype();
    // ByLayer, in any letter case, is the default and is left out. Any other linetype name is
    // written under 6.
    if (!equalNoCase(lt, L"ByLayer")) g.s(6, lt);
    g.color(e->color());
    // Lineweight, linetype scale and visibility are written only when they differ from their
    // defaults (ByLayer, 1.0, visible).
    if (e->lineWeight() != LineWeight::byLayer) g.i(370, e->lineWeight());
    if (e->linetypeScale() != 1.0) g.r(48, e->linetypeScale());
    if (e->visibility() == Visibility::invisible) g.i(60, 1);

    // The subclass groups follow the common ones. The first cast that matches picks the branch, so
    // a kind tested inside another kind's branch (attributes inside text) gets that outer branch's
    // groups first.
    if (auto* l = dynamic_cast<const Line*>(e)) {
        g.a(100, "AcDbLine");
        // Thickness and normal are written only when they are not their defaults (0 and the world
        // z axis). The later branches follow the same pattern.
        if (l->thickness() != 0) g.r(39, l->thickness());
        g.p(10, l->startPoint()).p(11, l->endPoint());
        if (!(l->normal() == Vector3d::zAxis())) g.v(210, l->normal());
    } else if (auto* ci = dynamic_cast<const Circle*>(e)) {
        g.a(100, "AcDbCircle");
        if (ci->thickness() != 0) g.r(39, ci->thickness());
        // The centre is converted to the object coordinate system, while the radius is written
        // unchanged.
        g.p(10, toOcs(ci->center(), ci->normal())).r(40, ci->radius());
        if (!(ci->normal() == Vector3d::zAxis())) g.v(210, ci->normal());
    } else if (auto* a = dynamic_cast<const Arc*>(e)) {
        g.a(100, "AcDbCircle");
        if (a->thickness() != 0) g.r(39, a->thickness());
        g.p(10, toOcs(a->center(), a->normal())).r(40, a->radius());
        if (!(a->normal() == Vector3d::zAxis())) g.v(210, a->normal());
        // The arc's angles follow its second subclass marker and are written in degrees.
        g.a(100, "AcDbArc").r(50, deg(a->startAngle())).r(51, deg(a->endAngle()));
    } else if (auto* el = dynamic_cast<const Ellipse*>(e)) {
        // The end parameter is read through getEndParam. A closed ellipse is written from 0 to 2π
        // whatever its stored start is, so a start of 1.2 still writes 41 = 0 and 42 = 6.283….
        double p0 = el->startParam(), p1;
        el->getEndParam(p1);
        if (el->isClosed()) {
            p0 = 0;
            p1 = 2 * kPi;
        }
        g.a(100, "AcDbEllipse")
            .p(10, el->center())
            .v(11, el->majorAxis())
            .v(210, el->normal())
            .r(40, el->radiusRatio())
            .r(41, p0)
            .r(42, p1);
    } else if (auto* pl = dynamic_cast<const Polyline*>(e)) {
        // The flags combine 1 for closed and 128 for linetype generation, so a closed polyline
        // with generation gives 129.
        g.a(100, "AcDbPolyline")
            .i(90, pl->numVerts())
            .i(70, (pl->closed() ? 1 : 0) | (pl->hasPlinegen() ? 128 : 0));
        double cw;
        // When getConstantWidth succeeds, the width goes once under 43 and the vertices carry no
        // 40/41 widths. Otherwise every vertex writes both widths, zero included.
        bool constant = pl->getConstantWidth(cw) == Status::ok;
        if (constant) g.r(43, cw);
        if (pl->elevation() != 0) g.r(38, pl->elevation());
        if (pl->thickness() != 0) g.r(39, pl->thickness());
        for (const auto& v : pl->vertices()) {
            g.p2(10, v.point);
            if (!constant) g.r(40, v.startWidth).r(41, v.endWidth);
            // A straight segment (bulge 0) writes no 42, and a reader takes the missing bulge as
            // 0.
            if (v.bulge != 0) g.r(42, v.bulge);
        }
        if (!(pl->normal() == Vector3d::zAxis())) g.v(210, pl->normal());
    } else if (auto* p2 = dynamic_cast<const Polyline2d*>(e)) {
        // 66 set to 1 says that vertices follow. The polyline's elevation travels as the z of an
        // otherwise zero 10 point.
        g.a(100, "AcDb2dPolyline").i(66, 1).p(10, {0, 0, p2->elevation()});
        // The flags are 1 closed, 128 generation, 2 fit curve, 4 spline. A closed cubic-spline
        // polyline gives 5 here and 75 = 6 below.
        int flags = (p2->closed() ? 1 : 0) | (p2->hasPlinegen() ? 128 : 0);
        if (p2->polyType() == Polyline2d::Type::fitCurve) flags |= 2;
        if (p2->polyType() == Polyline2d::Type::quadSpline || p2->polyType() == Polyline2d::Type::cubicSpline)
            flags |= 4;
        g.i(70, flags);
        if (p2->defaultStartWidth != 0) g.r(40, p2->defaultStartWidth);
        if (p2->defaultEndWidth != 0) g.r(41, p2->defaultEndWidth);
        if (p2->polyType() == Polyline2d::Type::quadSpline) g.i(75, 5);
        if (p2->polyType() == Polyline2d::Type::cubicSpline) g.i(75, 6);
        if (!(p2->normal() == Vector3d::zAxis())) g.v(210, p2->normal());
    } else if (auto* p3 = dynamic_cast<const Polyline3d*>(e)) {
        // Flag 8 is set on every 3D polyline, plus 1 when closed and 4 when spline-fit, so a
        // closed spline-fit polyline writes 13.
        g.a(100, "AcDb3dPolyline")
            .i(66, 1)
            .p(10, {})
            .i(70, 8 | (p3->closed() ? 1 : 0) | (p3->splineFit ? 4 : 0));
        // The curve type is written only for a spline-fit polyline with a nonzero type.
        if (p3->splineFit && p3->splineCurveType) g.i(75, p3->splineCurveType);
    } else if (auto* pf = dynamic_cast<const PolyFaceMesh*>(e)) {
        // The counts are those of the records that follow.
        g.a(100, "AcDbPolyFaceMesh")
            .i(66, 1)
            .p(10, {})
            .i(70, pf->fileFlags() | 64)
            .i(71, pf->numVertices())
            .i(72, pf->numFaces());
    } else if (auto* pm = dynamic_cast<const PolygonMesh*>(e)) {
        g.a(100, "AcDbPolygonMesh")
            .i(66, 1)
            .p(10, {})
            .i(70, pm->fileFlags() | 16)
            .i(71, pm->mSize)
            .i(72, pm->nSize)
            .i(73, pm->mDensity)
            .i(74, pm->nDensity)
            .i(75, pm->surfaceType);
    } else if (auto* sp = dynamic_cast<const Spline*>(e)) {
        // The counts under 72–74 come from the lists written below, so each count matches the
        // number of 40, 10 and 11 groups that follow.
        g.a(100, "AcDbSpline");
        if (!(sp->normal() == Vector3d::zAxis())) g.v(210, sp->normal());
        g.i(70, sp->fileFlags())
            .i(71, sp->degree())
            .i(72, long(sp->knots().size()))
            .i(73, sp->numControlPoints())
            .i(74, long(sp->fitPoints().size()));
        g.r(42, sp->knotTolerance).r(43, sp->controlPointTolerance);
        // The fit tolerance is written only when there are fit points. The start and end tangents
        // are written only when they have a length.
        if (!sp->fitPoints().empty()) g.r(44, sp->fitTolerance);
        if (!sp->startTangent.isZeroLength()) g.v(12, sp->startTangent);
        if (!sp->endTangent.isZeroLength()) g.v(13, sp->endTangent);
        for (double k : sp->knots()) g.r(40, k);
        // Weights are written as held. The 41 count is not checked against the number of control
        // points.
        for (double w : sp->weights()) g.r(41, w);
        for (const auto& c : sp->controlPoints()) g.p(10, c);
        for (const auto& f : sp->fitPoints()) g.p(11, f);
    } else if (auto* pt = dynamic_cast<const Point*>(e)) {
        g.a(100, "AcDbPoint").p(10, pt->position());
        if (pt->thickness != 0) g.r(39, pt->thickness);
        if (!(pt->normal() == Vector3d::zAxis())) g.v(210, pt->normal());
        // The point's rotation is written in degrees and only when it is not 0.
        if (pt->ecsRotation != 0) g.r(50, deg(pt->ecsRotation));
    } else if (auto* so = dynamic_cast<const Solid*>(e)) {
        // A solid is written with the AcDbTrace marker. Its four corners go under 10 to 13,
        // converted to the object coordinate system unless the normal is the world z axis.
        g.a(100, "AcDbTrace");
        Matrix3d toO = Matrix3d::worldToPlane(so->normal());
        for (int k = 0; k < 4; ++k) {
            Point3d q;
            so->getPointAt(k, q);
            g.p(10 + k, so->normal() == Vector3d::zAxis() ? q : q.transformedBy(toO));
        }
        if (so->thickness != 0) g.r(39, so->thickness);
        if (!(so->normal() == Vector3d::zAxis())) g.v(210, so->normal());
    } else if (auto* t = dynamic_cast<const Text*>(e)) {
        g.a(100, "AcDbText");
        if (t->thickness() != 0) g.r(39, t->thickness());
        // Position, height and text are always written. Rotation, width factor, obliquing angle,
        // generation flags and horizontal mode are written only when they differ from 0, 1, 0, 0
        // and left.
        g.p(10, t->position()).r(40, t->height()).s(1, t->textString());
        if (t->rotation() != 0) g.r(50, deg(t->rotation()));
        if (t->widthFactor() != 1) g.r(41, t->widthFactor());
        if (t->oblique() != 0) g.r(51, deg(t->oblique()));
        g.s(7, styleNameOf(t->textStyle(), e, db_->textStyleTableId()));
        if (t->generationFlags()) g.i(71, t->generationFlags());
        if (t->horizontalMode() != TextHorzMode::left) g.i(72, int(t->horizontalMode()));
        // The alignment point is written only when the text is not left at its default alignment,
        // where the position alone places it.
        if (!t->isDefaultAlignment()) g.p(11, t->alignmentPoint());
        if (!(t->normal() == Vector3d::zAxis())) g.v(210, t->normal());
        // Attribute definitions and attributes use 74 for the vertical mode. Plain text gets a
        // second AcDbText marker and uses 73.
        if (auto* ad = dynamic_cast<const AttributeDefinition*>(e)) {
            g.a(100, "AcDbAttributeDefinition")
                .s(3, ad->prompt())
                .s(2, ad->tag())
                .i(70, ad->attributeFlags());
            if (ad->verticalMode() != TextVertMode::base) g.i(74, int(ad->verticalMode()));
            if (ad->lockPosition) g.i(280, 1);
            // A multiline definition or attribute adds its embedded multiline text after its own
            // groups.
            if (auto* mt = ad->getMTextAttributeDefinition()) putEmbeddedMText(g, *mt);
        } else if (auto* at = dynamic_cast<const Attribute*>(e)) {
            g.a(100, "AcDbAttribute").s(2, at->tag()).i(70, at->attributeFlags());
            if (at->verticalMode() != TextVertMode::base) g.i(74, int(at->verticalMode()));
            if (at->lockPosition) g.i(280, 1);
            if (auto* mt = at->getMTextAttribute()) putEmbeddedMText(g, *mt);
        } else {
            g.a(100, "AcDbText");
            if (t->verticalMode() != TextVertMode::base) g.i(73, int(t->verticalMode()));
        }
    } else if (auto* m = dynamic_cast<const MText*>(e)) {
        // The core groups are always written, attachment and flow direction as numbers.
        g.a(100, "AcDbMText")
            .p(10, m->location())
            .r(40, m->textHeight())
            .r(41, m->width())
            .i(71, int(m->attachment()))
            .i(72, m->flowDirection);
        // Contents longer than 250 characters are split across 3 groups, with the last part under
        // 1.
        putContents(g, m->contents());
        g.s(7, styleNameOf(m->textStyle(), e, db_->textStyleTableId()));
        if (!(m->normal() == Vector3d::zAxis())) g.v(210, m->normal());
        // Direction, line-spacing style and factor are always written, even at their defaults.
        g.v(11, m->direction()).i(73, m->lineSpacingStyle).r(44, m->lineSpacingFactor());
        // Embedded object data gives a defined height where the text gives
        // none: a text's own, 0 too, goes along with such data.
        if (m->definedHeight != 0 || !m->embeddedObject.empty()) g.r(46, m->definedHeight);
        // A negative background colour index, true colour or transparency means unset and writes
        // nothing. The background scale is left out at its default of 1.5.
        if (m->backgroundFlags != 0) g.i(90, m->backgroundFlags);
        if (m->backgroundColorIndex >= 0) g.i(63, m->backgroundColorIndex);
        if (m->backgroundTrueColor >= 0) g.i(421, m->backgroundTrueColor);
        if (!m->backgroundColorName.empty()) g.s(431, m->backgroundColorName);
        if (m->backgroundScale != 1.5) g.r(45, m->backgroundScale);
        if (m->backgroundTransparency >= 0) g.i(441, m->backgroundTransparency);
        // Columns are written only when they were kept in their own groups, each column height
        // under 50.
        if (m->columnsInOwnGroups) {
            const MText::Columns& c = m->columns;
            g.i(75, c.type).i(76, c.count).i(78, c.flowReversed).i(79, c.autoHeight).r(48, c.width).r(49, c.gutter);
            for (double h : c.heights) g.r(50, h);
        }
        // The kept embedded-object groups go last, after every group this branch wrote itself.
        g.raw(m->embeddedObject);
    } else if (auto* br = dynamic_cast<const BlockReference*>(e)) {
        auto* mi = dynamic_cast<const MInsertBlock*>(e);
        // A multiple insert shares this branch and adds its columns, rows and spacings after the
        // rotation.
        g.a(100, mi ? "AcDbMInsertBlock" : "AcDbBlockReference");
        bool hasAtts = false;
        // 66 set to 1 says that attributes and a sequence end follow the reference in writeEntity.
        for (ObjectId id : br->attributeIds()) hasAtts = hasAtts || !id.isErased();
        if (hasAtts) g.i(66, 1);
        auto* b = peekAs<BlockTableRecord>(br->blockTableRecord());
        // A reference to a block the drawing does not define keeps the name it was read with.
        g.s(2, b ? b->getName() : br->fileBlockName);
        g.p(10, toOcs(br->position(), br->normal()));
        const Vector3d& s = br->scaleFactors();
        // Scale factors are written one axis at a time, only where they differ from 1, and the
        // rotation only when it is nonzero.
        if (s.x != 1) g.r(41, s.x);
        if (s.y != 1) g.r(42, s.y);
        if (s.z != 1) g.r(43, s.z);
        if (br->rotation() != 0) g.r(50, deg(br->rotation()));
        if (mi) g.i(70, mi->columns()).i(71, mi->rows()).r(44, mi->columnSpacing()).r(45, mi->rowSpacing());
        if (!(br->normal() == Vector3d::zAxis())) g.v(210, br->normal());
    } else if (auto* h = dynamic_cast<const Hatch*>(e)) {
        // Elevation is the z of a zero 10 point. The normal is always written, even when it is the
        // z axis.
        g.a(100, "AcDbHatch")
            .p(10, {0, 0, h->elevation()})
            .v(210, h->normal())
            .s(2, h->patternName())
            .i(70, h->isSolidFill() ? 1 : 0)
            .i(71, h->associative() ? 1 : 0)
            .i(91, h->numLoops());
        for (const auto& loop : h->loops()) {
            // Bit 2 of a loop's type marks a polyline loop. It is set for polyline loops and
            // cleared otherwise, so a type 1 polyline loop writes 3 and a type 3 edge loop writes
            // 1.
            g.i(92, loop.isPolyline ? (loop.type | 2) : (loop.type & ~2));
            if (loop.isPolyline) {
                bool bul = false;
                // If any bulge is nonzero, 72 is set to 1 and every vertex writes a 42, with a
                // vertex beyond the bulge list given 0.
                for (double x : loop.bulges) bul = bul || x != 0;
                g.i(72, bul ? 1 : 0).i(73, loop.closed ? 1 : 0).i(93, long(loop.vertices.size()));
                for (std::size_t k = 0; k < loop.vertices.size(); ++k) {
                    g.p2(10, loop.vertices[k]);
                    if (bul) g.r(42, k < loop.bulges.size() ? loop.bulges[k] : 0.0);
                }
            } else {
                g.i(93, long(loop.edges.size()));
                for (const auto& ed : loop.edges) {
                    // The edge's kind is written as its number, and its own groups follow.
                    g.i(72, int(ed.kind));
                    switch (ed.kind) {
                    case HatchEdge::Kind::line:
                        g.p2(10, ed.start).p2(11, ed.end);
                        break;
                    case HatchEdge::Kind::circularArc:
                    case HatchEdge::Kind::ellipticArc: {
                        g.p2(10, ed.center);
                        if (ed.kind == HatchEdge::Kind::circularArc)
                            g.r(40, ed.radius);
                        else
                            g.r(11, ed.majorAxis.x).r(21, ed.majorAxis.y).r(40, ed.minorRatio);
                        // A clockwise edge writes negated angles, brought back into range by
                        // normalizeAngle, with 73 set to 0. A counter-clockwise edge writes its
                        // angles as they are, with 73 set to 1.
                        double sgn = ed.ccw ? 1.0 : -1.0;
                        g.r(50, deg(normalizeAngle(sgn * ed.startAngle)))
                            .r(51, deg(normalizeAngle(sgn * ed.endAngle)))
                            .i(73, ed.ccw ? 1 : 0);
                        break;
                    }
                    case HatchEdge::Kind::spline:
                        g.i(94, ed.degree)
                            .i(73, ed.rational ? 1 : 0)
                            .i(74, ed.periodic ? 1 : 0)
                            .i(95, long(ed.knots.size()))
                            .i(96, long(ed.controlPoints.size()));
                        for (double k : ed.knots) g.r(40, k);
                        for (std::size_t k = 0; k < ed.controlPoints.size(); ++k) {
                            g.p2(10, ed.controlPoints[k]);
                            // A weight follows a control point only for rational splines, and only
                            // while the weight list has an entry for that index.
                            if (ed.rational && k < ed.weights.size()) g.r(42, ed.weights[k]);
                        }
                        break;
                    }
                }
            }
            std::vector<Handle> src;
            // Boundary handles that no longer name a database object are dropped before counting,
            // so 97 matches the number of 330 groups that follow.
            for (Handle sh : loop.boundaryHandles)
                if (db_->idFromHandle(sh).isValid()) src.push_back(sh);
            g.i(97, long(src.size()));
            for (Handle sh : src) g.h(330, sh);
        }
        g.i(75, h->hatchStyle).i(76, int(h->patternType()));
        // Pattern angle, scale, double flag and pattern lines are written only for a non-solid
        // fill.
        if (!h->isSolidFill()) {
            g.r(52, deg(h->patternAngle()))
                .r(41, h->patternScale())
                .i(77, h->patternDouble() ? 1 : 0)
                .i(78, long(h->patternLines().size()));
            for (const auto& l : h->patternLines()) {
                g.r(53, deg(l.angle))
                    .r(43, l.base.x)
                    .r(44, l.base.y)
                    .r(45, l.offset.x)
                    .r(46, l.offset.y)
                    .i(79, long(l.dashes.size()));
                for (double d : l.dashes) g.r(49, d);
            }
        }
        // The seed points are written as 2D points after their count.
        g.i(98, long(h->seedPoints.size()));
        for (const auto& sp2 : h->seedPoints) g.p2(10, sp2);
    } else if (auto* d = dynamic_cast<const Dimension*>(e)) {
        // A dimension without a picture block writes an empty block name.
        auto* b = peekAs<BlockTableRecord>(d->dimBlockId());
        g.a(100, "AcDbDimension")
            .s(2, b ? b->getName() : std::wstring())
            .p(10, d->definitionPoint)
            .p(11, d->textPosition);
        // The clones' insertion point, which also places the picture, when it has one.
        if (!(d->blockInsertion == Point3d::origin())) g.p(12, d->blockInsertion);
        g.i(70, d->dimType)
            .i(71, d->attachment)
            .s(1, d->dimensionText())
            .s(3, styleNameOf(d->dimensionStyle(), e, db_->dimStyleTableId()));
        if (!(d->normal == Vector3d::zAxis())) g.v(210, d->normal);
        // A dimension without kept kind groups is written as an aligned one, with both extension
        // points at its definition point.
        if (d->kindGroups.empty())
            g.a(100, "AcDbAlignedDimension").p(13, d->definitionPoint).p(14, d->definitionPoint);
        g.raw(d->kindGroups);
    } else if (auto* vp = dynamic_cast<const Viewport*>(e)) {
        // Several view settings in this list are written as fixed values, not taken from the
        // viewport.
        g.a(100, "AcDbViewport")
            .p(10, vp->centerPoint())
            .r(40, vp->width())
            .r(41, vp->height())
            .i(68, vp->isOn() ? 1 : 0)
            .i(69, vp->number())
            .p2(12, vp->viewCenter())
            .snapAndGrid()
            .v(16, vp->viewDirection())
            .p(17, vp->viewTarget())
            .r(42, 50)
            .r(43, 0)
            .r(44, 0)
            .r(45, vp->viewHeight())
            .r(50, 0)
            .r(51, deg(vp->twistAngle()))
            .i(72, 1000);
        // Each frozen layer is written as its own 331 group through id(), so an erased layer gives
        // 0.
        for (ObjectId l : vp->frozenLayers) g.id(331, l);
        g.i(90, vp->statusFlags)
            .id(340, vp->nonRectClipEntityId())
            .s(1, vp->styleSheet)
            .i(281, 0)
            .i(71, 1)
            .i(74, 0)
            .worldUcs();
        // Kept pointer groups are written only for objects that are written.
        writtenPointers(g, vp->filePointers);
    } else if (auto* img = dynamic_cast<const RasterImage*>(e)) {
        Point3d o;
        Vector3d u, v;
        img->getOrientation(o, u, v);
        Vector2d px = img->imageSize();
        // A pixel size at or below 0 becomes 1, so the divisions below never divide by zero.
        if (px.x <= 0) px.x = 1;
        if (px.y <= 0) px.y = 1;
        // The u and v vectors are divided by the pixel counts, so they give one pixel's extent.
        // For example, u of length 40 over 200 pixels writes a vector of length 0.2.
        g.a(100, dynamic_cast<const Wipeout*>(e) ? "AcDbWipeout" : "AcDbRasterImage")
            .i(90, 0)
            .p(10, o)
            .v(11, u / px.x)
            .v(12, v / px.y)
            .r(13, px.x)
            .r(23, px.y)
            .id(340, img->imageDefId())
            .i(70, img->displayOptions())
            .i(280, img->clipping ? 1 : 0)
            .i(281, img->brightness)
            .i(282, img->contrast)
            .i(283, img->fade);
        // The reactor handle is 0 when this image got no reactor in planHandles.
        g.h(360, imageReactor(img));
        std::vector<Point2d> clip = img->clipBoundary;
        // Without a clip boundary, the whole image is clipped: a 100 × 50 image writes the corners
        // (-0.5, -0.5) and (99.5, 49.5).
        if (clip.empty()) clip = {{-0.5, -0.5}, {px.x - 0.5, px.y - 0.5}};
        // 71 is 1 for a boundary of two points and 2 for any other count, and the count goes under
        // 91.
        g.i(71, clip.size() == 2 ? 1 : 2).i(91, long(clip.size()));
        for (const auto& c2 : clip) g.p2(14, c2);
        if (img->clipInverted) g.i(290, 1);
    } else if (auto* rg = dynamic_cast<const Region*>(e)) {
        // 70 is written as 1 here, so any 70 in the modeler data is skipped to avoid writing it
        // twice.
        g.a(100, "AcDbModelerGeometry").i(70, 1);
        for (const auto& x : rg->modelData)
            if (x.code != 70) g.s(x.code, x.value);
    } else if (auto* fe = dynamic_cast<const ForeignEntity*>(e)) {
        // A foreign entity's groups are written as read, after the common groups.
        g.raw(fe->groups);
    } else if (auto* pe = dynamic_cast<const ProxyEntity*>(e)) {
        // Groups read from a file without subclass markers (version 12) get
        // their kind's marker, without which a reader takes them for common groups.
        if (pe->groups.empty() || pe->groups.front().code != 100)
            if (const char* marker = subclassMarkerOf(type)) g.a(100, marker);
        g.raw(pe->groups);
    } else if (e->isA()->isCustom()) {
        // A module's class: its own fields as the filer gives them.
        g.s(100, e->isA()->name());
        DwgFiler filer(FilerType::fileFiler);
        e->dwgOutFields(&filer);
        g.raw(filerToGroups(filer));
    }
    // Xdata comes after every subclass group, for every kind of entity.
    xdata(g, e);
}

void Writer::writeEntity(Out& w, const Entity* e, ObjectId owner) {
    // The entity's own record is written first, then its vertices or attributes, then the sequence
    // end.
    Groups g(codec_);
    entityGroups(e, g, owner);
    emit(w, g);
    // Sub-entities (vertices, attributes) and their closing record, on the entity's layer.
    ObjectId eid = e->objectId();
    // Sub-records take the entity's layer, or 0 when it has none, unless they carry a layer of
    // their own.
    std::wstring layer = e->layer().empty() ? std::wstring(L"0") : e->layer();
    // Each sub-record takes its handle from the plan keyed by (entity, index) and names the entity
    // as its owner.
    auto subHead = [&](Groups& sg, const char* type, int index, const std::wstring& ownLayer = L"") {
        sg.a(0, type).h(5, subHandle(eid, index)).id(330, eid).a(100, "AcDbEntity");
        sg.s(8, ownLayer.empty() ? layer : ownLayer);
    };
    if (auto* p2 = dynamic_cast<const Polyline2d*>(e)) {
        for (std::size_t k = 0; k < p2->vertices().size(); ++k) {
            const auto& v = p2->vertices()[k];
            Groups vg(codec_);
            subHead(vg, "VERTEX", int(k));
            vg.a(100, "AcDbVertex").a(100, "AcDb2dVertex").p(10, v.position);
            if (v.startWidth != 0) vg.r(40, v.startWidth);
            if (v.endWidth != 0) vg.r(41, v.endWidth);
            if (v.bulge != 0) vg.r(42, v.bulge);
            // The vertex flags are always written, even when they are 0.
            vg.i(70, v.flags);
            emit(w, vg);
        }
    } else if (auto* p3 = dynamic_cast<const Polyline3d*>(e)) {
        for (std::size_t k = 0; k < p3->vertices().size(); ++k) {
            Groups vg(codec_);
            subHead(vg, "VERTEX", int(k));
            vg.a(100, "AcDbVertex")
                .a(100, "AcDb3dPolylineVertex")
                .p(10, p3->vertices()[k].position)
                .i(70, p3->vertices()[k].flags | 32);
            emit(w, vg);
        }
    } else if (auto* mesh = dynamic_cast<const MeshPolyline*>(e)) {
        bool polyface = dynamic_cast<const PolyFaceMesh*>(e) != nullptr;
        for (std::size_t k = 0; k < mesh->vertices().size(); ++k) {
            const MeshVertex& v = mesh->vertices()[k];
            Groups vg(codec_);
            // Mesh vertices carry their own layer and colour. An empty layer falls back to the
            // entity's.
            subHead(vg, "VERTEX", int(k), v.layer);
            vg.color(v.color);
            // A vertex carries 64 (and in a polyface mesh 128) whatever the file it came from gave.
            int flags = v.flags;
            // A face record keeps the flags it has. Other vertices get 192 in a polyface mesh (64
            // | 128) or 64 in a polygon mesh, so a polyface vertex with flags 0 writes 192.
            if (polyface && v.isFace()) {
                vg.a(100, "AcDbFaceRecord");
            } else {
                vg.a(100, "AcDbVertex").a(100, polyface ? "AcDbPolyFaceMeshVertex" : "AcDbPolygonMeshVertex");
                flags |= polyface ? 192 : 64;
            }
            vg.p(10, v.position).i(70, flags);
            // Only nonzero vertex indices are written under 71–74. For example, a triangle face
            // with indices 1, 2, 3, 0 writes 71, 72, 73.
            for (int c = 0; c < 4; ++c)
                if (v.index[c] != 0) vg.i(71 + c, v.index[c]);
            emit(w, vg);
        }
    } else if (auto* br = dynamic_cast<const BlockReference*>(e)) {
        // Attributes are written through entityGroups with the reference as their owner, in the
        // reference's order. Missing and erased ones are skipped.
        for (ObjectId id : br->attributeIds()) {
            auto* a = peekAs<Attribute>(id);
            if (!a || a->isErased()) continue;
            Groups ag(codec_);
            entityGroups(a, ag, eid);
            emit(w, ag);
        }
    }
    // The sequence end uses the same test as planHandles, so its planned handle exists whenever it
    // is written.
    if (!writesSeqend(e)) return;
    Groups sg(codec_);
    subHead(sg, "SEQEND", kSeqend);
    emit(w, sg);
}

// ---- sections ----

void Writer::header(Out& w) {
    w.section("HEADER");
    Groups g(codec_);
    // These three variables are written first, from the writer's own values. $HANDSEED is
    // nextHandle_, which is final because the header is built after the body.
    g.a(9, "$ACADVER").a(1, acadVer_);
    g.a(9, "$DWGCODEPAGE").a(3, codePageName_);
    g.a(9, "$HANDSEED").h(5, nextHandle_);
    // The current layout is the drawing's, whatever the variables say.
    std::map<std::wstring, HeaderValue> vars = db_->headerVars();
    if (auto* l = peekAs<Layout>(db_->currentLayoutId())) {
        vars[L"$CTAB"].code = 1;
        vars[L"$CTAB"].str = l->getLayoutName();
    }
    // The variables the writer puts first, and any with code 0, are skipped.
    for (const auto& [name, v] : vars) {
        if (name == L"$ACADVER" || name == L"$DWGCODEPAGE" || name == L"$HANDSEED" ||
            name == L"$ACADMAINTVER" || v.code == 0)
            continue;
        RbKind k = kindOfGroupCode(v.code);
        // A variable naming an object by handle goes along while that object is written.
        bool byHandle = k == RbKind::handle || k == RbKind::objectId;
        // A variable that names an object by handle is left out unless that object is among the
        // written ones.
        if (byHandle && !written_.count(db_->idFromHandle(Handle(v.integer)))) continue;
        g.s(9, name);
        switch (k) {
        case RbKind::point:
            // A point variable writes z only when it is a 3D point. A 2D one stops at y.
            g.r(v.code, v.point.x).r(v.code + 10, v.point.y);
            if (v.is3d) g.r(v.code + 20, v.point.z);
            break;
        case RbKind::real:
            g.r(v.code, v.real);
            break;
        case RbKind::int16:
        case RbKind::int32:
        case RbKind::int64:
        case RbKind::boolean:
            g.i(v.code, v.integer);
            break;
        case RbKind::handle:
        case RbKind::objectId:
            g.h(v.code, Handle(v.integer));
            break;
        default:
            g.s(v.code, v.str);
            break;
        }
    }
    emit(w, g);
    w.sectionEnd();
}

// The classes of the file the drawing was read from, in their order, then
// those that objects of the drawing need and the file did not declare.
void Writer::classes(Out& w) {
    w.section("CLASSES");
    std::set<std::wstring> seen;
    auto put = [&](const std::wstring& dxfName, const std::wstring& className, const std::wstring& appName,
                   int proxyFlags, int wasProxy, bool entity) {
        // Names are compared upper-cased, so a class declared by the file under any letter case is
        // not declared a second time. An empty name is not written.
        if (dxfName.empty() || !seen.insert(upperKey(dxfName)).second) return;
        Groups g(codec_);
        g.a(0, "CLASS")
            .s(1, dxfName)
            .s(2, className)
            .s(3, appName)
            .i(90, proxyFlags)
            .i(280, wasProxy)
            .i(281, entity ? 1 : 0);
        emit(w, g);
    };
    // The file's own classes come first, in the order they were read.
    for (const FileClass& c : db_->fileClasses())
        put(c.dxfName, c.className, c.appName, c.proxyFlags, c.wasProxy, c.isEntity);
    static const std::map<std::wstring, std::wstring> hostClasses = {
        {L"LAYOUT", L"AcDbLayout"},
        {L"IMAGE", L"AcDbRasterImage"},
        {L"IMAGEDEF", L"AcDbRasterImageDef"},
        {L"WIPEOUT", L"AcDbWipeout"},
        {L"SPATIAL_FILTER", L"AcDbSpatialFilter"},
        {L"ACDBDICTIONARYWDFLT", L"AcDbDictionaryWithDefault"},
        {L"SORTENTSTABLE", L"AcDbSortentsTable"}};
    // Every object slot of the database is scanned, erased objects skipped, to find classes that
    // objects need.
    for (std::size_t s = 0; s < db_->objectCount(); ++s) {
        DbObject* o = db_->peek(ObjectId::fromParts(db_->serial(), std::uint32_t(s)));
        if (!o || o->isErased()) continue;
        const RxClass* c = o->isA();
        bool entity = dynamic_cast<Entity*>(o) != nullptr;
        // Custom classes and foreign entities declare their own class. A missing application name
        // becomes "ObjectDBX Classes".
        if (c->isCustom() || dynamic_cast<ForeignEntity*>(o)) {
            put(c->dxfName(), c->name(), c->appName().empty() ? L"ObjectDBX Classes" : c->appName(),
                c->proxyFlags(), 0, entity);
            continue;
        }
        std::wstring dxfName = c->dxfName();
        // A dictionary with a default, and a raw sort-entities table, are looked up under their
        // file names.
        if (dynamic_cast<Dictionary*>(o) && static_cast<Dictionary*>(o)->hasDefault())
            dxfName = L"ACDBDICTIONARYWDFLT";
        if (auto* raw = dynamic_cast<RawObject*>(o); raw && raw->dxfName == L"SORTENTSTABLE")
            dxfName = raw->dxfName;
        auto known = hostClasses.find(dxfName);
        // Objects of classes that are neither custom nor in the host list need no class entry.
        if (known == hostClasses.end()) continue;
        bool image = dxfName == L"IMAGE" || dxfName == L"IMAGEDEF";
        // Images and image definitions get the ISM application and wipeouts WipeOut. Images and
        // wipeouts are marked as entities with proxy flags 127, and the rest with 0.
        put(dxfName, known->second,
            image                   ? L"ISM"
            : dxfName == L"WIPEOUT" ? L"WipeOut"
                                    : L"ObjectDBX Classes",
            dxfName == L"IMAGE" || dxfName == L"WIPEOUT" ? 127 : 0, 0,
            dxfName == L"IMAGE" || dxfName == L"WIPEOUT");
        // An image definition also declares the reactor class, because objects() writes a reactor
        // for each written image.
        if (dxfName == L"IMAGEDEF")
            put(L"IMAGEDEF_REACTOR", L"AcDbRasterImageDefReactor", L"ISM", 1, 0, false);
    }
    w.sectionEnd();
}

void Writer::recordGroups(const SymbolTableRecord* r, Groups& g, ObjectId table) {
    // Every record starts with its class's file name as type, its handle and its table as owner.
    std::string type = codec_.encode(r->isA()->dxfName());
    commonHead(g, type, r->handle(), r, table);
    g.a(100, "AcDbSymbolTableRecord");
    if (auto* l = dynamic_cast<const LayerTableRecord*>(r)) {
        g.a(100, "AcDbLayerTableRecord")
            .s(2, l->getName())
            .i(70, (l->isFrozen() ? 1 : 0) | (l->isLocked() ? 4 : 0) | (r->fileFlags() & ~5));
        int ci = l->color().colorIndex();
        // An off layer writes its colour index negated: index 7 off gives -7.
        g.i(62, l->isOff() ? -ci : ci);
        if (l->color().isByColor()) g.i(420, long(l->color().packedRgb()));
        auto* lt = peekAs<LinetypeTableRecord>(l->linetypeObjectId());
        // A layer whose linetype record is missing is written with Continuous.
        g.s(6, lt ? lt->getName() : std::wstring(L"Continuous"));
        // 290 is written only for a layer that does not plot, as 0.
        if (!l->isPlottable()) g.i(290, 0);
        g.i(370, l->lineWeight());
        ObjectId ps = defaultPlotStyle_;
        g.id(390, ps);
    } else if (auto* lt = dynamic_cast<const LinetypeTableRecord*>(r)) {
        g.a(100, "AcDbLinetypeTableRecord")
            .s(2, lt->getName())
            .i(70, r->fileFlags())
            .s(3, lt->comments())
            .i(72, 65)
            .i(73, lt->numDashes())
            .r(40, lt->patternLength());
        const std::vector<LinetypeElement>& els = lt->elements();
        // One entry per dash length. A dash uses its element only when the element list reaches
        // that index and the element's flags are nonzero; otherwise 74 is 0 and no shape groups
        // follow.
        for (std::size_t k = 0; k < lt->dashes().size(); ++k) {
            const LinetypeElement* e = k < els.size() && els[k].flags ? &els[k] : nullptr;
            g.r(49, lt->dashes()[k]).i(74, e ? e->flags : 0);
            if (!e) continue;
            g.i(75, e->shapeNumber).id(340, e->style).r(46, e->scale).r(50, deg(e->rotation));
            g.r(44, e->xOffset).r(45, e->yOffset);
            // Text is written under 9 for an element whose flags have bit 2 set.
            if (e->flags & 2) g.s(9, e->text);
        }
    } else if (auto* st = dynamic_cast<const TextStyleTableRecord*>(r)) {
        g.a(100, "AcDbTextStyleTableRecord")
            .s(2, st->getName())
            .i(70, r->fileFlags())
            .r(40, st->textSize())
            .r(41, st->xScale())
            .r(50, deg(st->obliquingAngle()))
            .i(71, st->flagBits())
            .r(42, st->priorSize())
            .s(3, st->fileName())
            .s(4, st->bigFontFileName());
    } else if (auto* vw = dynamic_cast<const ViewTableRecord*>(r)) {
        const ViewData& v = vw->view();
        // 70 is 1 for a paper-space view and 0 otherwise.
        g.a(100, "AcDbViewTableRecord")
            .s(2, vw->getName())
            .i(70, vw->isPaperspaceView() ? 1 : 0)
            .r(40, v.height)
            .p2(10, v.center)
            .r(41, v.width)
            .v(11, v.viewDirection)
            .p(12, v.target)
            .r(42, v.lensLength)
            .r(43, v.frontClip)
            .r(44, v.backClip)
            .r(50, deg(v.viewTwist))
            .i(71, v.viewMode)
            .i(281, 0)
            .i(72, 0);
    } else if (auto* vp = dynamic_cast<const ViewportTableRecord*>(r)) {
        const ViewData& v = vp->view();
        // The aspect ratio under 41 is width over height: 20 wide and 10 high gives 2. A height of
        // 0 or less gives 1.0.
        g.a(100, "AcDbViewportTableRecord")
            .s(2, vp->getName())
            .i(70, 0)
            .p2(10, vp->lowerLeftCorner())
            .p2(11, vp->upperRightCorner())
            .p2(12, v.center)
            .snapAndGrid()
            .v(16, v.viewDirection)
            .p(17, v.target)
            .r(40, v.height)
            .r(41, v.height > 0 ? v.width / v.height : 1.0)
            .r(42, v.lensLength)
            .r(43, v.frontClip)
            .r(44, v.backClip)
            .r(50, 0)
            .r(51, deg(v.viewTwist))
            .i(71, v.viewMode)
            .i(72, 1000)
            .i(73, 1)
            .i(74, 3)
            .i(75, 0)
            .i(76, 0)
            .i(77, 0)
            .i(78, 0)
            .i(281, 0)
            .i(65, 1)
            .worldUcs();
    } else if (dynamic_cast<const RegAppTableRecord*>(r)) {
        g.a(100, "AcDbRegAppTableRecord").s(2, r->getName()).i(70, r->fileFlags());
    } else if (auto* ds = dynamic_cast<const DimStyleTableRecord*>(r)) {
        g.a(100, "AcDbDimStyleTableRecord").s(2, ds->getName()).i(70, r->fileFlags());
        // Dimension-style variables are kept as text cells. Those of handle or object kinds parse
        // their text as hex and are dropped when the named object is missing or erased.
        for (ResBuf* rb = ds->variables.get(); rb; rb = rb->next) {
            // A variable naming another record (a text style, an arrow block) by
            // handle goes along while that record is there.
            RbKind k = kindOfGroupCode(rb->restype);
            if ((k == RbKind::objectId || k == RbKind::handle) &&
                !isLive(Handle(dxf::parseHex(std::string(rb->str.begin(), rb->str.end())))))
                continue;
            g.s(rb->restype, rb->str);
        }
    } else if (auto* u = dynamic_cast<const UcsTableRecord*>(r)) {
        g.a(100, "AcDbUCSTableRecord")
            .s(2, u->getName())
            .i(70, 0)
            .p(10, u->origin)
            .v(11, u->xAxis)
            .v(12, u->yAxis)
            .i(79, 0)
            .r(146, 0);
    } else if (auto* b = dynamic_cast<const BlockTableRecord*>(r)) {
        // The block record names its layout under 340 through id(), so a null layout gives 0.
        g.a(100, "AcDbBlockTableRecord")
            .s(2, b->getName())
            .id(340, b->getLayoutId())
            .i(70, b->insertUnits())
            .i(280, b->explodable() ? 1 : 0)
            .i(281, 0);
    }
    // Kept pointer groups, then xdata, come after every record's own groups.
    writtenPointers(g, r->filePointers);
    xdata(g, r);
    // The font description is written as ACAD xdata only when the style has a typeface and no
    // xdata of its own.
    if (auto* st = dynamic_cast<const TextStyleTableRecord*>(r);
        st && !st->font().typeface.empty() && !st->xdataChains().size()) {
        const FontDescription& f = st->font();
        // Italic and bold are high bits, the charset sits in bits 8–15 and pitch and family in the
        // low byte. For example, bold with charset 0 and pitch 34 gives 0x2000000 | 34.
        long flags = (f.italic ? 0x1000000 : 0) | (f.bold ? 0x2000000 : 0) | ((f.charset & 0xFF) << 8) |
                     (f.pitchAndFamily & 0xFF);
        g.a(1001, "ACAD").s(1000, f.typeface).i(1071, flags);
    }
}

void Writer::tables(Out& w) {
    w.section("TABLES");
    for (const auto& [name, id] : tableList()) {
        auto* table = peekAs<SymbolTable>(id);
        std::vector<const SymbolTableRecord*> records = writtenRecords(id);
        Groups g(codec_);
        // A missing table still gets a TABLE record with a fresh handle. This runs after
        // planHandles, so that handle lies above all planned ones.
        g.a(0, "TABLE").a(2, name).h(5, table ? table->handle() : fresh());
        if (table && !table->extensionDictionary().isNull() && !table->extensionDictionary().isErased())
            g.a(102, "{ACAD_XDICTIONARY").id(360, table->extensionDictionary()).a(102, "}");
        // Tables are written with owner 0, and 70 is the number of records that follow.
        g.h(330, 0)
            .a(100, "AcDbSymbolTable")
            .i(70, long(records.size()));
        // The dimension-style table has an extra subclass marker and a 71 count of 0.
        if (std::string(name) == "DIMSTYLE") g.a(100, "AcDbDimStyleTable").i(71, 0);
        emit(w, g);
        for (const SymbolTableRecord* r : records) {
            Groups rg(codec_);
            recordGroups(r, rg, id);
            emit(w, rg);
        }
        Groups e(codec_);
        e.a(0, "ENDTAB");
        emit(w, e);
    }
    w.sectionEnd();
}

void Writer::blocks(Out& w) {
    w.section("BLOCKS");
    auto* table = peekAs<BlockTable>(db_->blockTableId());
    ObjectId ms = db_->modelSpaceId(), ps = db_->paperSpaceId();
    for (ObjectId id : table ? table->recordIds() : std::vector<ObjectId>{}) {
        auto* b = peekAs<BlockTableRecord>(id);
        if (!b || b->isErased()) continue;
        bool paper = b->isPaperSpace();
        Groups g(codec_);
        // Each block begin uses its planned handle and names the block record as owner.
        // Paper-space blocks get 67 set to 1.
        g.a(0, "BLOCK").h(5, subHandle(id, kBlockBegin)).id(330, id).a(100, "AcDbEntity");
        if (paper) g.i(67, 1);
        g.a(8, "0").a(100, "AcDbBlockBegin").s(2, b->getName());
        // The flags are 1 anonymous, 2 has attribute definitions, 4 external reference, so an
        // anonymous block with attribute definitions writes 3.
        int flags = (b->isAnonymous() ? 1 : 0) | (b->hasAttributeDefinitions() ? 2 : 0) |
                    (b->isFromExternalReference() ? 4 : 0);
        g.i(70, flags).p(10, b->origin()).s(3, b->getName()).s(1, b->pathName());
        if (!b->comments().empty()) g.s(4, b->comments());
        emit(w, g);
        // Model space and the current paper space hold their entities in the entities section.
        if (id != ms && id != ps)
            for (ObjectId eid : b->allEntityIds())
                if (auto* e = peekAs<Entity>(eid); e && !e->isErased()) writeEntity(w, e, id);
        Groups eg(codec_);
        eg.a(0, "ENDBLK").h(5, subHandle(id, kBlockEnd)).id(330, id).a(100, "AcDbEntity");
        if (paper) eg.i(67, 1);
        eg.a(8, "0").a(100, "AcDbBlockEnd");
        emit(w, eg);
    }
    w.sectionEnd();
}

void Writer::entities(Out& w) {
    w.section("ENTITIES");
    // Model space comes first, then paper space. A missing space block is skipped.
    for (ObjectId space : {db_->modelSpaceId(), db_->paperSpaceId()}) {
        auto* b = peekAs<BlockTableRecord>(space);
        if (!b) continue;
        for (ObjectId eid : b->allEntityIds())
            if (auto* e = peekAs<Entity>(eid); e && !e->isErased()) writeEntity(w, e, space);
    }
    w.sectionEnd();
}

// Objects in the order they are reached from a root (depth first, without
// recursion: a file can nest dictionaries as deep as it likes). An object's
// container is the dictionary or object it was reached through.
void Writer::collectObjects(ObjectId root, ObjectId rootContainer, std::vector<ObjectId>& order) {
    // Each work item is an object and the container it was reached through. The work list is
    // explicit, so deep nesting does not deepen the call stack.
    std::vector<std::pair<ObjectId, ObjectId>> todo{{root, rootContainer}};
    std::vector<std::pair<ObjectId, ObjectId>> next;
    while (!todo.empty()) {
        auto [id, container] = todo.back();
        todo.pop_back();
        DbObject* o = peekObject(id);
        // container_ also serves as the visited set, so an object reached twice is collected once.
        // Entities, records and tables are written in other sections and are not collected here.
        if (!o || o->isErased() || dynamic_cast<Entity*>(o) || dynamic_cast<SymbolTableRecord*>(o) ||
            dynamic_cast<SymbolTable*>(o) || container_.count(id))
            continue;
        container_[id] = container;
        order.push_back(id);
        next.clear();
        if (!o->extensionDictionary().isNull()) next.push_back({o->extensionDictionary(), id});
        if (auto* d = dynamic_cast<Dictionary*>(o)) {
            for (const auto& [k, eid] : d->entries()) next.push_back({eid, id});
            if (d->hasDefault()) next.push_back({d->defaultId(), id});
        }
        for (ObjectId p : pointersOf(o)) next.push_back({p, ObjectId()});
        // Children are pushed in reverse so the first one is taken next. A dictionary's extension
        // dictionary, its entries in order, its default and then its pointers come out depth first
        // in that order.
        todo.insert(todo.end(), next.rbegin(), next.rend());
    }
}

// The objects a pointer group of an object names, where the object keeps
// its groups as read (objects and entities of classes not modelled, table
// records' other pointers) or in a data list (xrecords).
std::vector<ObjectId> Writer::pointersOf(const DbObject* o) const {
    std::vector<ObjectId> out;
    auto fromGroups = [&](const RawGroups& groups, bool any) {
        for (const auto& g : groups) {
            RbKind k = kindOfGroupCode(g.code);
            // Raw groups count only object-id codes 330–369, while kept pointer lists count every
            // object-id code.
            if (k == RbKind::objectId && (any || (g.code >= 330 && g.code < 370))) {
                std::string v(g.value.begin(), g.value.end());
                out.push_back(db_->idFromHandle(Handle(dxf::parseHex(v))));
            }
        }
    };
    if (auto* raw = dynamic_cast<const RawObject*>(o)) fromGroups(raw->groups, false);
    if (auto* pe = dynamic_cast<const ProxyEntity*>(o)) fromGroups(pe->groups, false);
    if (auto* fe = dynamic_cast<const ForeignEntity*>(o)) fromGroups(fe->groups, false);
    if (auto* r = dynamic_cast<const SymbolTableRecord*>(o)) fromGroups(r->filePointers, true);
    if (auto* v = dynamic_cast<const Viewport*>(o)) fromGroups(v->filePointers, true);
    // Xrecords yield the object of each object-id cell in their data list.
    if (auto* x = dynamic_cast<const Xrecord*>(o)) {
        ResBufChain chain = x->chain();
        for (ResBuf* rb = chain.get(); rb; rb = rb->next)
            if (kindOfGroupCode(rb->restype) == RbKind::objectId) out.push_back(rb->id);
    }
    return out;
}

// Objects read that nothing written reaches (an owner's pointer that is not
// modelled, an entry its dictionary does not list, say) are written too,
// after the others in the drawing's order, with what they own and reach.
// Objects that own one another in a cycle that nothing written reaches go
// from the first of them in the drawing's order. Left out are those whose
// owner (or an owner of that, and so on) is erased.
void Writer::collectTheRest(std::vector<ObjectId>& order) {
    std::unordered_map<std::uint32_t, std::vector<ObjectId>> owned; // by the owner's slot
    std::vector<ObjectId> roots, waiting, dropped;
    for (std::size_t s = 0; s < db_->objectCount(); ++s) {
        ObjectId id = ObjectId::fromParts(db_->serial(), std::uint32_t(s));
        DbObject* o = db_->peek(id);
        if (!o || o->isErased() || container_.count(id) || dynamic_cast<Entity*>(o) ||
            dynamic_cast<SymbolTableRecord*>(o) || dynamic_cast<SymbolTable*>(o))
            continue;
        DbObject* owner = peekObject(o->ownerId());
        // An object with no owner, an owner in another database or itself as owner starts a walk
        // of its own.
        if (!owner || owner->database() != db_ || owner == o) {
            roots.push_back(id);
        } else if (owner->isErased()) {
            dropped.push_back(id);
        } else if (written_.count(owner->objectId()) || container_.count(owner->objectId())) {
            roots.push_back(id);
        } else {
            owned[owner->objectId().slot()].push_back(id);
            waiting.push_back(id);
        }
    }
    // What an erased object owns goes with it, however deep.
    for (std::size_t k = 0; k < dropped.size(); ++k) {
        auto it = owned.find(dropped[k].slot());
        if (it == owned.end()) continue;
        dropped.insert(dropped.end(), it->second.begin(), it->second.end());
        owned.erase(it);
    }
    // The objects that own one another in a cycle: each waiting object has one
    // owner, so following owners from each, once, finds every cycle.
    std::unordered_map<std::uint32_t, int> state; // 1 on the path being followed, 2 done
    // Every waiting object starts at state 0. Slots not in the map are owners that are not
    // waiting.
    for (ObjectId id : waiting) state[id.slot()] = 0;
    std::unordered_set<std::uint32_t> inCycle;
    std::vector<std::uint32_t> path;
    for (ObjectId start : waiting) {
        path.clear();
        std::uint32_t at = start.slot();
        // Follows the owner chain from one waiting object until it leaves the waiting objects,
        // meets a finished one, or comes back onto its own path.
        for (;;) {
            auto it = state.find(at);
            if (it == state.end() || it->second == 2) break; // an owner that is no waiting object
            // Coming back onto the path closes a cycle made of everything from that slot onward.
            // For example, with A owned by B and B owned by A, the path A, B meets A again, so
            // both are in a cycle.
            if (it->second == 1) {
                for (auto k = std::find(path.begin(), path.end(), at); k != path.end(); ++k)
                    inCycle.insert(*k);
                break;
            }
            it->second = 1;
            path.push_back(at);
            at = db_->peek(ObjectId::fromParts(db_->serial(), at))->ownerId().slot();
        }
        // Everything on the path is finished, so later starts stop on reaching it. An object C
        // owned by A finds A done and is not put in the cycle.
        for (std::uint32_t k : path) state[k] = 2;
    }
    std::deque<ObjectId> todo(roots.begin(), roots.end());
    std::size_t nextWaiting = 0;
    for (;;) {
        // Once the roots run out, the first cycle member not yet collected starts the next walk.
        // The loop ends when no such member is left.
        if (todo.empty()) {
            // Left: cycles of owners; the first of one not yet written starts it.
            while (nextWaiting < waiting.size() &&
                   (container_.count(waiting[nextWaiting]) || !inCycle.count(waiting[nextWaiting].slot())))
                ++nextWaiting;
            if (nextWaiting == waiting.size()) break;
            todo.push_back(waiting[nextWaiting]);
        }
        ObjectId id = todo.front();
        todo.pop_front();
        std::size_t from = order.size();
        // collectObjects may add nothing when the object was already reached.
        collectObjects(id, ObjectId(), order);
        // Each object just collected releases the objects waiting on it, which are queued in turn.
        for (std::size_t k = from; k < order.size(); ++k) {
            auto it = owned.find(order[k].slot());
            if (it == owned.end()) continue;
            todo.insert(todo.end(), it->second.begin(), it->second.end());
            owned.erase(it);
        }
    }
}

// The owner written for an object: its own, or, when it has none (or one
// that is gone), the dictionary it was reached through.
ObjectId Writer::ownerOf(const DbObject* o) const {
    // An owner that exists and is not erased is kept. Otherwise the container recorded while
    // collecting is used, and failing that the owner id as held.
    ObjectId own = o->ownerId();
    if (DbObject* x = peekObject(own); x && !x->isErased()) return own;
    auto it = container_.find(o->objectId());
    return it == container_.end() ? own : it->second;
}

void Writer::objectGroups(const DbObject* o, Groups& g) {
    if (auto* d = dynamic_cast<const Dictionary*>(o)) {
        // A dictionary with a default is written under its own type, with the default under 340
        // after a second marker.
        commonHead(g, d->hasDefault() ? "ACDBDICTIONARYWDFLT" : "DICTIONARY", d->handle(), d, ownerOf(d));
        g.a(100, "AcDbDictionary");
        if (d->isHardOwner()) g.i(280, 1);
        g.i(281, d->mergeStyle());
        // A hard-owning dictionary writes 280 set to 1 and its entries under 360; other
        // dictionaries use 350.
        for (const auto& [k, id] : d->entries()) g.s(3, k).id(d->isHardOwner() ? 360 : 350, id);
        if (d->hasDefault()) g.a(100, "AcDbDictionaryWithDefault").id(340, d->defaultId());
    } else if (auto* x = dynamic_cast<const Xrecord*>(o)) {
        commonHead(g, "XRECORD", x->handle(), x, ownerOf(x));
        // The xrecord's merge style under 280 comes before its data cells.
        g.a(100, "AcDbXrecord").i(280, x->mergeStyle());
        ResBufChain chain = x->chain();
        for (ResBuf* rb = chain.get(); rb; rb = rb->next) g.cell(rb);
    } else if (auto* p = dynamic_cast<const PlotSettings*>(o)) {
        auto* l = dynamic_cast<const Layout*>(o);
        // Layouts share the plot settings groups and add their own after the AcDbLayout marker.
        commonHead(g, l ? "LAYOUT" : "PLOTSETTINGS", p->handle(), p, ownerOf(p));
        g.a(100, "AcDbPlotSettings")
            .s(1, p->plotSettingsName)
            .s(2, p->plotConfigurationName)
            .s(4, p->canonicalMediaName)
            .s(6, p->plotViewName)
            .r(40, p->leftMargin)
            .r(41, p->bottomMargin)
            .r(42, p->rightMargin)
            .r(43, p->topMargin)
            .r(44, p->paperWidth)
            .r(45, p->paperHeight)
            .r(46, p->plotOrigin.x)
            .r(47, p->plotOrigin.y)
            .r(48, p->plotWindowMin.x)
            .r(49, p->plotWindowMin.y)
            .r(140, p->plotWindowMax.x)
            .r(141, p->plotWindowMax.y)
            .r(142, p->customScaleNumerator)
            .r(143, p->customScaleDenominator)
            .i(70, p->plotLayoutFlags)
            .i(72, p->plotPaperUnits)
            .i(73, p->plotRotation)
            .i(74, p->plotType)
            .s(7, p->currentStyleSheet)
            .i(75, p->standardScaleType)
            .i(76, p->shadePlotMode)
            .i(77, p->shadePlotResLevel)
            .i(78, p->shadePlotCustomDpi)
            .r(147, p->standardScale)
            .r(148, p->paperImageOrigin.x)
            .r(149, p->paperImageOrigin.y);
        if (l) {
            // The layout's coordinate system is written as the world's: origin 0 and the x and y
            // axes.
            g.a(100, "AcDbLayout")
                .s(1, l->getLayoutName())
                .i(70, l->layoutFlags)
                .i(71, l->getTabOrder())
                .p2(10, l->limMin)
                .p2(11, l->limMax)
                .p(12, l->insertionBase)
                .p(14, l->extMin)
                .p(15, l->extMax)
                .r(146, 0)
                .p(13, {})
                .v(16, {1, 0, 0})
                .v(17, {0, 1, 0})
                .i(76, 0)
                .id(330, l->getBlockTableRecordId())
                .id(331, l->lastActiveViewport);
        }
    } else if (auto* d = dynamic_cast<const RasterImageDef*>(o)) {
        std::vector<Handle> reactors;
        // Every reactor planned for this definition is listed in its reactor block.
        for (auto& [def, rh] : imageReactors_)
            if (def == d->objectId()) reactors.push_back(rh.first);
        commonHead(g, "IMAGEDEF", d->handle(), d, ownerOf(d), reactors);
        g.a(100, "AcDbRasterImageDef")
            .i(90, 0)
            .s(1, d->sourceFileName())
            .r(10, d->size().x)
            .r(20, d->size().y)
            .r(11, d->resolutionMMPerPixel().x)
            .r(21, d->resolutionMMPerPixel().y)
            .i(280, d->loadedFlag ? 1 : 0)
            .i(281, d->resolutionUnits);
    } else if (auto* f = dynamic_cast<const SpatialFilter*>(o)) {
        commonHead(g, "SPATIAL_FILTER", f->handle(), f, ownerOf(f));
        // The boundary count under 70 is followed by the boundary points.
        g.a(100, "AcDbFilter").a(100, "AcDbSpatialFilter").i(70, long(f->boundary.size()));
        for (const auto& p : f->boundary) g.p2(10, p);
        g.v(210, f->normal).p(11, f->origin).i(71, f->enabled ? 1 : 0).i(72, f->frontClip ? 1 : 0);
        if (f->frontClip) g.r(40, f->frontDistance);
        g.i(73, f->backClip ? 1 : 0);
        if (f->backClip) g.r(41, f->backDistance);
        // Two 3 × 4 matrices, the inverse block transform first, each written row by row as 12
        // reals under 40.
        for (const Matrix3d* m : {&f->inverseBlockTransform, &f->clipBoundTransform})
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c) g.r(40, (*m)(r, c));
    } else if (auto* raw = dynamic_cast<const RawObject*>(o)) {
        // A raw object keeps its type name and its groups as read, after the common groups.
        commonHead(g, codec_.encode(raw->dxfName), raw->handle(), raw, ownerOf(raw));
        g.raw(raw->groups);
    } else {
        // Other kinds write nothing, not even xdata, so objects() emits no groups for them.
        return;
    }
    xdata(g, o);
}

void Writer::objects(Out& w) {
    w.section("OBJECTS");
    // Objects are written in the order planHandles collected them.
    for (ObjectId id : objectOrder_) {
        Groups g(codec_);
        objectGroups(peekObject(id), g);
        emit(w, g);
    }
    // Reactors come after every other object. Each one names its image as owner and again after 90
    // = 2.
    for (auto& [def, rh] : imageReactors_) {
        Groups g(codec_);
        g.a(0, "IMAGEDEF_REACTOR")
            .h(5, rh.first)
            .id(330, rh.second)
            .a(100, "AcDbRasterImageDefReactor")
            .i(90, 2)
            .id(330, rh.second);
        emit(w, g);
    }
    w.sectionEnd();
}

// The sections of the file besides the standard six, as read.
void Writer::otherSections(Out& w) {
    // The kept sections are written as read, after the objects section and before EOF.
    for (const FileSection& sec : db_->fileSections()) {
        Groups g(codec_);
        g.a(0, "SECTION").s(2, sec.name);
        for (const RawGroup& x : sec.groups) g.s(x.code, x.value);
        g.a(0, "ENDSEC");
        emit(w, g);
    }
}

std::string Writer::write() {
    // The default plot style of layers, when the drawing has one.
    if (auto* nod = peekAs<Dictionary>(db_->namedObjectsDictionaryId())) {
        ObjectId ps;
        if (nod->getAt(L"ACAD_PLOTSTYLENAME", ps) == Status::ok)
            if (auto* d = peekAs<Dictionary>(ps))
                defaultPlotStyle_ = d->hasDefault() ? d->defaultId() : ObjectId();
    }
    // Handles and the object order must be known before any section is written.
    planHandles();
    Out body;
    classes(body);
    tables(body);
    blocks(body);
    entities(body);
    objects(body);
    otherSections(body);
    // The body ends with EOF. The header is put in front of it afterwards.
    body.put(0, "EOF");
    // The header comes last: it names the handle seed and the objects written.
    Out head;
    // The header is built last because tables() can still hand out a fresh handle, which $HANDSEED
    // must lie above.
    header(head);
    return head.text() + body.text();
}

} // namespace

// The host's version code of a file version ("AC1018" 25); a new drawing
// (no version) and versions newer than the writer knows are the current one.
static int versionCodeOfFile(const std::wstring& acadver) {
    // A version name that is too short or lacks the AC prefix counts as the current drawing
    // version.
    if (acadver.size() < 3 || acadver.compare(0, 2, L"AC") != 0) return kCurrentDrawingVersion;
    long n = std::wcstol(acadver.c_str() + 2, nullptr, 10);
    // The number after the prefix picks the code. "AC1024" gives 29, and anything older than 1018,
    // such as "AC1009", gives 23.
    return n >= 1032 ? 33 : n >= 1027 ? 31 : n >= 1024 ? 29 : n >= 1021 ? 27 : n >= 1018 ? 25 : 23;
}

// The version written for a version code. Versions before 2000 are written as
// 2000, the oldest whose file holds everything a drawing here may hold
// (layouts, dictionaries and xrecords, classes, light-weight polylines and
// multiline texts); an R12 file has none of them.
static const char* acadVerOf(const Database& db, int versionCode) {
    // Asking for the drawing's own version uses the version of the file it was read from.
    if (versionCode == kOwnDrawingVersion) versionCode = versionCodeOfFile(db.originalFileVersion());
    // For example, code 27 writes "AC1021", and any code below 25 writes "AC1015".
    return versionCode >= 33   ? "AC1032"
           : versionCode >= 31 ? "AC1027"
           : versionCode >= 29 ? "AC1024"
           : versionCode >= 27 ? "AC1021"
           : versionCode >= 25 ? "AC1018"
                               : "AC1015";
}

Status writeDxfBytes(const Database& db, std::string& bytes, int versionCode) {
    // The counter is reset for each save and is thread-local, so saves on different threads count
    // separately.
    nonFiniteWritten = 0;
    Writer w(db, acadVerOf(db, versionCode));
    bytes = w.write();
    // A single line reports the count, with singular or plural wording, only when at least one
    // number was changed.
    if (nonFiniteWritten > 0)
        reportLine(L"The save wrote " + std::to_wstring(nonFiniteWritten) +
                   (nonFiniteWritten == 1 ? L" number that was" : L" numbers that were") +
                   L" past the range of numbers as the nearest one within it.");
    return Status::ok;
}

Status writeDxfFile(const Database& db, const std::wstring& path, int versionCode) {
    std::string bytes;
    Status s = writeDxfBytes(db, bytes, versionCode);
    if (s != Status::ok) return s;
    // An operating-system error becomes fileError, and success becomes ok.
    return os::writeFile(path, bytes) == os::Status::ok ? Status::ok : Status::fileError;
}

ResBuf* entGet(ObjectId id) {
    DbObject* o = peekObject(id);
    // An id naming no object gives a null list.
    if (!o) return nullptr;
    Writer w(*o->database(), "AC1015");
    dxf::TextCodec codec("AC1021", "");
    Groups g(codec);
    if (auto* e = dynamic_cast<Entity*>(o))
        w.entityGroups(e, g, e->ownerId());
    else
        w.objectGroups(o, g);
    // The list starts with a -1 cell holding the object's id, and the groups follow in the order
    // they were built.
    ResBuf* head = newRbId(-1, id);
    ResBuf* last = head;
    Database* db = o->database();
    const auto& all = g.all();
    for (std::size_t k = 0; k < all.size(); ++k) {
        const G& x = all[k];
        // Handle groups (5 and 105) and brace markers (102) are skipped. The pointers that stood
        // inside braces stay in the list.
        if (x.code == 5 || x.code == 105 || x.code == 102) continue;
        ResBuf* rb = newRb(x.code);
        switch (kindOfGroupCode(x.code)) {
        case RbKind::point:
            // A point is one cell: its y and z groups follow its x.
            rb->point.x = dxf::parseReal(x.value);
            if (k + 1 < all.size() && all[k + 1].code == x.code + 10)
                rb->point.y = dxf::parseReal(all[++k].value);
            if (k + 1 < all.size() && all[k + 1].code == x.code + 20)
                rb->point.z = dxf::parseReal(all[++k].value);
            break;
        case RbKind::real:
            rb->real = dxf::parseReal(x.value);
            break;
        case RbKind::int16:
        case RbKind::int32:
        case RbKind::int64:
        case RbKind::boolean:
            rb->integer = dxf::parseInt(x.value);
            break;
        case RbKind::handle:
            // A handle-kind group keeps the parsed hex number as an integer, while an object-id
            // group is resolved to an id of the object's database.
            rb->integer = (long long)dxf::parseHex(x.value);
            break;
        case RbKind::objectId:
            rb->id = db->idFromHandle(Handle(dxf::parseHex(x.value)));
            break;
        default:
            // Text is decoded with the same codec that encoded it above.
            rb->str = codec.decode(x.value);
            break;
        }
        last->next = rb;
        last = rb;
    }
    return head;
}

RawGroups filerToGroups(const DwgFiler& filer) {
    RawGroups out;
    // Reals are checked by finiteForFile and formatted, then widened byte by byte into wide text.
    auto real = [](double v) {
        std::string s = dxf::formatReal(finiteForFile(v));
        return std::wstring(s.begin(), s.end());
    };
    // Each filer value maps to a fixed code: int16 to 70, int32 to 90, double to 40, bool to 290,
    // text to 1, 2D point to 10/20, 3D point to 11/21/31, vector to 12/22/32, id to 330, bytes to
    // 310.
    for (const auto& v : filer.values()) {
        if (auto* i16 = std::get_if<std::int16_t>(&v))
            out.push_back({70, std::to_wstring(*i16)});
        else if (auto* i32 = std::get_if<std::int32_t>(&v))
            out.push_back({90, std::to_wstring(*i32)});
        else if (auto* d = std::get_if<double>(&v))
            out.push_back({40, real(*d)});
        else if (auto* b = std::get_if<bool>(&v))
            out.push_back({290, *b ? L"1" : L"0"});
        else if (auto* s = std::get_if<std::wstring>(&v))
            out.push_back({1, *s});
        else if (auto* p2 = std::get_if<Point2d>(&v)) {
            out.push_back({10, real(p2->x)});
            out.push_back({20, real(p2->y)});
        } else if (auto* p3 = std::get_if<Point3d>(&v)) {
            out.push_back({11, real(p3->x)});
            out.push_back({21, real(p3->y)});
            out.push_back({31, real(p3->z)});
        } else if (auto* v3 = std::get_if<Vector3d>(&v)) {
            out.push_back({12, real(v3->x)});
            out.push_back({22, real(v3->y)});
            out.push_back({32, real(v3->z)});
        } else if (auto* id = std::get_if<ObjectId>(&v)) {
            // A null id is written as handle 0.
            std::string h = dxf::formatHex(id->isNull() ? 0 : id->handle());
            out.push_back({330, std::wstring(h.begin(), h.end())});
        } else if (auto* bytes = std::get_if<std::string>(&v)) {
            std::wstring hex;
            // Bytes are written as upper-case hex pairs, so 0x01 0x2C gives "012C".
            for (unsigned char c : *bytes) {
                wchar_t buf[3];
                std::swprintf(buf, 3, L"%02X", c);
                hex += buf;
            }
            out.push_back({310, hex});
        }
    }
    return out;
}

Status groupsToFiler(const RawGroups& groups, DwgFiler& filer) {
    auto num = [](const std::wstring& s) { return std::wcstod(s.c_str(), nullptr); };
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const RawGroup& g = groups[i];
        // Takes the following group's value when its code is the one asked for, moving past it.
        // Otherwise it gives 0 without moving, so 10 without a following 20 reads as the point (x,
        // 0).
        auto next = [&](int code) -> double {
            if (i + 1 < groups.size() && groups[i + 1].code == code) return num(groups[++i].value);
            return 0.0;
        };
        switch (g.code) {
        case 70:
            filer.writeInt16(std::int16_t(std::wcstol(g.value.c_str(), nullptr, 10)));
            break;
        case 90:
            filer.writeInt32(std::int32_t(std::wcstol(g.value.c_str(), nullptr, 10)));
            break;
        case 40:
            filer.writeDouble(num(g.value));
            break;
        case 290:
            filer.writeBool(std::wcstol(g.value.c_str(), nullptr, 10) != 0);
            break;
        case 1:
            filer.writeString(g.value);
            break;
        case 10: {
            double x = num(g.value), y = next(20);
            filer.writePoint2d({x, y});
            break;
        }
        case 11: {
            double x = num(g.value), y = next(21), z = next(31);
            filer.writePoint3d({x, y, z});
            break;
        }
        case 12: {
            double x = num(g.value), y = next(22), z = next(32);
            filer.writeVector3d({x, y, z});
            break;
        }
        case 330:
            filer.writeObjectId(ObjectId());
            break;
        case 310: {
            std::vector<std::uint8_t> bytes;
            // Hex digits are read two at a time, and a final odd digit is ignored.
            for (std::size_t k = 0; k + 1 < g.value.size(); k += 2)
                bytes.push_back(std::uint8_t(std::wcstoul(g.value.substr(k, 2).c_str(), nullptr, 16)));
            filer.writeBytes(bytes);
            break;
        }
        default:
            // Any other code stops with invalidInput, and the filer is not rewound.
            return Status::invalidInput;
        }
    }
    // The filer is rewound so whoever reads it starts at the first value written.
    filer.rewind();
    return Status::ok;
}

} // namespace cad
