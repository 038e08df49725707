#pragma once
// The symbol tables of a drawing and their records: blocks, layers,
// linetypes, text styles, views, viewports, registered applications,
// dimension styles and user coordinate systems. Record names are compared
// without regard to case and keep the spelling they were given.

#include "cad/color.h"
#include "cad/db_object.h"
#include "cad/raw_group.h"
#include "cad/geometry.h"

#include <map>
#include <string>
#include <vector>

namespace cad {

class Entity;

class SymbolTableRecord : public DbObject {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    const std::wstring& getName() const { return name_; }
    // Renames the record; a name another record of the table holds gives duplicateKey.
    Status setName(const std::wstring& name);
    // Records whose names come from an external reference ("xref|name").
    bool isDependent() const { return name_.find(L'|') != std::wstring::npos; }
    // Flags of the drawing file (group 70) not modelled otherwise.
    int fileFlags() const { return flags_; }
    void setFileFlags(int f) { flags_ = f; }
    // Pointers of the drawing file to other objects (a viewport's sun, a
    // layer's material, ...) not modelled otherwise: code and handle as read.
    // A save writes those whose object it writes.
    RawGroups filePointers;

protected:
    void copyRecordFrom(const SymbolTableRecord& o);

private:
    std::wstring name_;
    int flags_ = 0;
};

class SymbolTable : public DbObject {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    // The record of the name (erased ones only when asked).
    Status getAt(const std::wstring& name, ObjectId& id, bool getErased = false) const;
    template <class R> Status getAt(const std::wstring& name, R*& rec, OpenMode mode) const {
        rec = nullptr;
        ObjectId id;
        Status s = getAt(name, id);
        return s == Status::ok ? openObject(rec, id, mode) : s;
    }
    bool has(const std::wstring& name) const;
    bool has(ObjectId id) const;
    // Adds a new record (needs the table open for write and a name that is
    // free); the record joins the database open for write, to be closed by
    // the caller. On failure the record stays the caller's.
    Status add(ObjectId& id, SymbolTableRecord* rec);
    Status add(SymbolTableRecord* rec) {
        ObjectId id;
        return add(id, rec);
    }
    // The records in table order.
    std::vector<ObjectId> recordIds(bool skipErased = true) const;
    // Which class of records the table holds.
    virtual const RxClass* recordClass() const = 0;
    // Lists a record that joined the database directly (file reading).
    void adoptRecord(ObjectId id, const std::wstring& name);

protected:
    friend class SymbolTableRecord;
    friend class Database;
    static std::wstring key(const std::wstring& name);
    std::vector<ObjectId> records_;
    std::map<std::wstring, ObjectId> byName_;
};

// ---- blocks ----

class BlockTableRecord : public SymbolTableRecord {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    // Appends a new entity (needs the record open for write). The entity
    // joins the database open for write, with the database's current layer,
    // colour, linetype and lineweight where it has none of its own; it is
    // the caller's to close. On failure it stays the caller's.
    Status appendAcDbEntity(ObjectId& id, Entity* ent);
    Status appendAcDbEntity(Entity* ent) {
        ObjectId id;
        return appendAcDbEntity(id, ent);
    }
    // The entities in drawing order.
    std::vector<ObjectId> entityIds(bool skipErased = true) const;
    std::size_t entityCount() const { return entities_.size(); }
    // All entity ids in order, erased ones included (no copy).
    const std::vector<ObjectId>& allEntityIds() const { return entities_; }
    // Lists an entity that joined the database directly (file reading).
    void adoptEntity(ObjectId id) {
        entities_.push_back(id);
        drawOrder_.stamp = 0;
    }
    // Sets the drawing order (needs a write open): the order must hold exactly the
    // record's entities; invalidInput otherwise, and nothing changes. A sort table of the
    // record is written anew to draw them in this order (each entity gets the sort handle of its
    // place among the entities' handles), so that drawOrderIds() is this order.
    Status setEntityOrder(const std::vector<ObjectId>& order);

    // The entities in the order they are drawn, plotted and selected (erased ones included):
    // the record's order rearranged by the sort table of its extension dictionary
    // ("ACAD_SORTENTS", a SORTENTSTABLE of pairs of an entity's handle (331) and its sort
    // handle (5)), as a CAD program writes it for "send to back / bring to front". The named
    // entities are drawn by ascending sort handle; the others keep the record's order and come
    // where their own handles fall among the sort handles (an entity not named sorts by its own
    // handle). Entries that name no entity of the record, or one named before, are ignored.
    // Without a sort table this is allEntityIds(). Kept until the drawing changes.
    const std::vector<ObjectId>& drawOrderIds() const;
    // The sort table of the record (null when it has none).
    ObjectId sortTableId() const;
    // Gives the record a sort table (needs a write open) that lists its entities in the order
    // they are drawn now; ok, and nothing changes, when it has one.
    Status addSortTable();
    // Entries of the sort table that drawOrderIds() ignores: they name no entity of the
    // record, name one a second time, or are no pair of handles.
    std::size_t ignoredSortEntries() const;

    const Point3d& origin() const { return origin_; }
    Status setOrigin(const Point3d& p);
    ObjectId getLayoutId() const { return layout_; }
    Status setLayoutId(ObjectId id);
    bool isLayout() const { return !layout_.isNull(); }
    bool isAnonymous() const { return !getName().empty() && getName()[0] == L'*'; }
    bool isModelSpace() const;
    bool isPaperSpace() const; // a layout's block other than model space
    bool hasAttributeDefinitions() const;
    bool isFromExternalReference() const { return !xrefPath_.empty(); }
    const std::wstring& pathName() const { return xrefPath_; }
    void setPathName(const std::wstring& p) { xrefPath_ = p; }
    const std::wstring& comments() const { return comments_; }
    void setComments(const std::wstring& c) { comments_ = c; }
    bool explodable() const { return explodable_; }
    void setExplodable(bool e) { explodable_ = e; }
    int insertUnits() const { return units_; }
    void setInsertUnits(int u) { units_ = u; }
    // A dynamic block definition (its extension dictionary holds "ACAD_ENHANCEDBLOCK").
    bool isDynamicBlock() const;

    DbObject* clone() const override;

    // Handles of the BLOCK and ENDBLK records of the drawing file.
    Handle blockBeginHandle = 0;
    Handle blockEndHandle = 0;

private:
    friend class Database;
    std::vector<ObjectId> entities_;
    Point3d origin_;
    ObjectId layout_;
    std::wstring xrefPath_;
    std::wstring comments_;
    bool explodable_ = true;
    int units_ = 0;
    // drawOrderIds() as last worked out, at the database's change stamp then (0: not known).
    struct DrawOrder {
        std::uint64_t stamp = 0;
        bool sorted = false; // a sort table rearranges the entities
        std::vector<ObjectId> ids;
        std::size_t ignored = 0;
    };
    mutable DrawOrder drawOrder_;
    void workOutDrawOrder() const;
    Status sortTableToOrder(ObjectId table, const std::vector<ObjectId>& order) const;
};

class BlockTable : public SymbolTable {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const RxClass* recordClass() const override { return BlockTableRecord::desc(); }
};

// ---- layers ----

class LayerTableRecord : public SymbolTableRecord {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    bool isOff() const { return off_; }
    Status setIsOff(bool v);
    bool isFrozen() const { return frozen_; }
    Status setIsFrozen(bool v);
    bool isLocked() const { return locked_; }
    Status setIsLocked(bool v);
    bool isPlottable() const { return plottable_; }
    Status setIsPlottable(bool v);
    const Color& color() const { return color_; }
    Status setColor(const Color& c);
    ObjectId linetypeObjectId() const { return linetype_; }
    Status setLinetypeObjectId(ObjectId id);
    int lineWeight() const { return lineWeight_; }
    Status setLineWeight(int lw);
    const std::wstring& description() const { return description_; }
    Status setDescription(const std::wstring& d);
    ObjectId plotStyleNameId() const { return plotStyle_; }
    void setPlotStyleNameId(ObjectId id) { plotStyle_ = id; }
    DbObject* clone() const override;

private:
    bool off_ = false;
    bool frozen_ = false;
    bool locked_ = false;
    bool plottable_ = true;
    Color color_ = Color::fromIndex(7);
    ObjectId linetype_;
    int lineWeight_ = -3;
    std::wstring description_;
    ObjectId plotStyle_;
};

class LayerTable : public SymbolTable {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const RxClass* recordClass() const override { return LayerTableRecord::desc(); }
};

// ---- linetypes ----

// What an element of a complex linetype carries: a text or a shape, placed at the end of the
// element (offsets along and across the line, in pattern units).
struct LinetypeElement {
    int flags = 0; // 1 rotation absolute (else relative to the line), 2 text, 4 shape
    int shapeNumber = 0;
    ObjectId style; // the text style, or the style of the shape file
    double scale = 1.0;
    double rotation = 0.0; // radians
    double xOffset = 0.0, yOffset = 0.0;
    std::wstring text;
};

class LinetypeTableRecord : public SymbolTableRecord {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    const std::wstring& comments() const { return comments_; }
    void setComments(const std::wstring& c) { comments_ = c; }
    // Dash lengths: positive dashes, negative gaps, 0 dots.
    const std::vector<double>& dashes() const { return dashes_; }
    Status setDashes(const std::vector<double>& d);
    double patternLength() const;
    int numDashes() const { return int(dashes_.size()); }
    double dashLengthAt(int i) const { return dashes_.at(std::size_t(i)); }
    // The texts and shapes of the elements: one per dash length, or none at all.
    const std::vector<LinetypeElement>& elements() const { return elements_; }
    Status setElements(const std::vector<LinetypeElement>& e);
    bool isScaledToFit() const { return scaledToFit_; }
    void setIsScaledToFit(bool v) { scaledToFit_ = v; }
    DbObject* clone() const override;

private:
    std::wstring comments_;
    std::vector<double> dashes_;
    std::vector<LinetypeElement> elements_;
    bool scaledToFit_ = false;
};

class LinetypeTable : public SymbolTable {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const RxClass* recordClass() const override { return LinetypeTableRecord::desc(); }
};

// ---- text styles ----

struct FontDescription {
    std::wstring typeface;
    bool bold = false;
    bool italic = false;
    int charset = 0;
    int pitchAndFamily = 0;
    bool operator==(const FontDescription&) const = default;
};

class TextStyleTableRecord : public SymbolTableRecord {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    const std::wstring& fileName() const { return fileName_; }
    Status setFileName(const std::wstring& f);
    const std::wstring& bigFontFileName() const { return bigFont_; }
    Status setBigFontFileName(const std::wstring& f);
    double textSize() const { return textSize_; }
    Status setTextSize(double h);
    double xScale() const { return xScale_; } // width factor
    Status setXScale(double w);
    double obliquingAngle() const { return oblique_; }
    Status setObliquingAngle(double a);
    double priorSize() const { return priorSize_; }
    Status setPriorSize(double s);
    // Generation flags: 2 backwards, 4 upside down.
    int flagBits() const { return flagBits_; }
    Status setFlagBits(int f);
    bool isShapeFile() const { return (fileFlags() & 1) != 0; }
    Status setIsShapeFile(bool v);
    bool isVertical() const { return (fileFlags() & 4) != 0; }
    Status setIsVertical(bool v);
    const FontDescription& font() const { return font_; }
    Status setFont(const FontDescription& f);
    DbObject* clone() const override;

private:
    std::wstring fileName_ = L"txt";
    std::wstring bigFont_;
    double textSize_ = 0.0;
    double xScale_ = 1.0;
    double oblique_ = 0.0;
    double priorSize_ = 2.5;
    int flagBits_ = 0;
    FontDescription font_;
};

class TextStyleTable : public SymbolTable {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const RxClass* recordClass() const override { return TextStyleTableRecord::desc(); }
};

// ---- views and viewports (view records share their fields) ----

struct ViewData {
    Point2d center;             // in the display coordinate system of the view
    double height = 1.0;
    double width = 1.0;
    Point3d target;
    Vector3d viewDirection{0, 0, 1};
    double viewTwist = 0.0;
    double lensLength = 50.0;
    double frontClip = 0.0;
    double backClip = 0.0;
    int viewMode = 0;           // bits: 1 perspective, 2 front clip, 4 back clip, 16 front clip at eye
    bool operator==(const ViewData&) const = default;
};

class ViewTableRecord : public SymbolTableRecord {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const ViewData& view() const { return view_; }
    Status setView(const ViewData& v);
    bool isPaperspaceView() const { return paper_; }
    void setIsPaperspaceView(bool v) { paper_ = v; }
    DbObject* clone() const override;

private:
    ViewData view_;
    bool paper_ = false;
};

class ViewTable : public SymbolTable {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const RxClass* recordClass() const override { return ViewTableRecord::desc(); }
};

class ViewportTableRecord : public SymbolTableRecord {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const ViewData& view() const { return view_; }
    Status setView(const ViewData& v);
    Point2d centerPoint() const { return view_.center; }
    Status setCenterPoint(const Point2d& c);
    double height() const { return view_.height; }
    Status setHeight(double h);
    double width() const { return view_.width; }
    Status setWidth(double w);
    Vector3d viewDirection() const { return view_.viewDirection; }
    Status setViewDirection(const Vector3d& d);
    const Point2d& lowerLeftCorner() const { return lowerLeft_; }
    const Point2d& upperRightCorner() const { return upperRight_; }
    void setCorners(const Point2d& ll, const Point2d& ur) { lowerLeft_ = ll; upperRight_ = ur; }
    DbObject* clone() const override;

private:
    ViewData view_;
    Point2d lowerLeft_{0, 0};
    Point2d upperRight_{1, 1};
};

class ViewportTable : public SymbolTable {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const RxClass* recordClass() const override { return ViewportTableRecord::desc(); }
};

// ---- registered applications, dimension styles, user coordinate systems ----

class RegAppTableRecord : public SymbolTableRecord {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    DbObject* clone() const override;
};

class RegAppTable : public SymbolTable {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const RxClass* recordClass() const override { return RegAppTableRecord::desc(); }
};

// A dimension style: its variables are kept as the drawing file gives them.
class DimStyleTableRecord : public SymbolTableRecord {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    DbObject* clone() const override;
    ResBufChain variables;   // groups of the dimension variables, in file order
};

class DimStyleTable : public SymbolTable {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const RxClass* recordClass() const override { return DimStyleTableRecord::desc(); }
};

class UcsTableRecord : public SymbolTableRecord {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    DbObject* clone() const override;
    Point3d origin;
    Vector3d xAxis{1, 0, 0};
    Vector3d yAxis{0, 1, 0};
};

class UcsTable : public SymbolTable {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;
    const RxClass* recordClass() const override { return UcsTableRecord::desc(); }
};

} // namespace cad
