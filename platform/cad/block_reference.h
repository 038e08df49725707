#pragma once
// Block references with their attributes, multiple inserts, dynamic blocks
// (anonymous definitions with an effective name) and the spatial filters
// that clip references.

#include "cad/draw_context.h"
#include "cad/entity.h"
#include "cad/text.h"

#include <memory>
#include <vector>

namespace cad {

class BlockTableRecord;

class BlockReference : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    BlockReference() = default;
    BlockReference(const Point3d& position, ObjectId blockTableRecord)
        : position_(position), block_(blockTableRecord) {}

    ObjectId blockTableRecord() const { return block_; }
    Status setBlockTableRecord(ObjectId id);
    const Point3d& position() const { return position_; }
    Status setPosition(const Point3d& p);
    double rotation() const { return rotation_; }
    Status setRotation(double r);
    const Vector3d& scaleFactors() const { return scale_; }
    Status setScaleFactors(const Vector3d& s);
    const Vector3d& normal() const { return normal_; }
    Status setNormal(const Vector3d& n);
    // Block coordinates to world: position, normal, rotation, scale and the
    // block's origin.
    Matrix3d blockTransform() const;
    Status setBlockTransform(const Matrix3d& m);

    // Attributes: owned by the reference, in order.
    const std::vector<ObjectId>& attributeIds() const { return attributes_; }
    // Appends a new attribute (needs the reference open for write and in a
    // database); the attribute joins open for write, to be closed by the caller.
    Status appendAttribute(ObjectId& id, Attribute* att);
    // Attributes of a reference not yet in a database wait here until it is appended.
    Status appendAttribute(Attribute* att);
    Handle seqendHandle = 0;
    // The block name a drawing file gave a reference whose block it does not
    // define; a save writes it back as read.
    std::wstring fileBlockName;

    // Dynamic blocks: the definition behind an anonymous block ("*U..."), or
    // the block itself; its name is the effective name.
    ObjectId dynamicBlockTableRecord() const;
    bool isDynamicBlock() const;
    std::wstring effectiveName() const;

    // The spatial filter of the reference ("ACAD_FILTER"/"SPATIAL" in its
    // extension dictionary), null when it has none.
    ObjectId spatialFilterId() const;

    DbObject* clone() const override;

    // Explodes the reference into a space of a drawing (open for write): each piece is appended
    // with a copy of what its entity in the block owns through its extension dictionary, so
    // that a nested reference keeps its clip. What the reference itself owns stays with it: its
    // own clip does not reach the pieces, which lie unclipped. A failed explode appends nothing.
    Status explodeToSpace(BlockTableRecord* space) const;

    // internal: attributes waiting to be appended with the reference
    std::vector<std::unique_ptr<Attribute>>& pendingAttributes() { return pending_; }
    void adoptAttributeId(ObjectId id) { attributes_.push_back(id); }

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subGetTransformedCopy(const Matrix3d& m, Entity*& copy) const override;
    Status subExplode(EntityList& pieces) const override;
    bool subWorldDraw(DrawContext& ctx) const override;
    void copyReferenceFrom(const BlockReference& o);
    // Explodes one instance placed by the transform.
    Status explodeWith(const Matrix3d& xform, EntityList& pieces) const;
    // Draws the block's entities placed by the transform (definitions of
    // attributes left out), and the reference's own attributes.
    void drawContents(DrawContext& ctx, const Matrix3d& xform) const;
    void drawAttributes(DrawContext& ctx) const;
    // Puts the clip of the reference's spatial filter in force for its contents (one clip the
    // caller pops, also when there is none to apply).
    void pushFilterClip(DrawContext& ctx) const;

private:
    Point3d position_;
    ObjectId block_;
    double rotation_ = 0.0;
    Vector3d scale_{1, 1, 1};
    Vector3d normal_{0, 0, 1};
    std::vector<ObjectId> attributes_;
    std::vector<std::unique_ptr<Attribute>> pending_;
};

// How far the box of what an entity draws holds it.
enum class BoxKind {
    whole,   // the box holds all the entity draws (empty: it has no extent)
    endless, // it draws lines without end (construction lines and rays, or a block holding
             // one); the box holds the rest
    cut,     // measuring its block contents was cut short by a bound; the box holds what was
             // measured
};
// The box of what an entity draws, as views cull by it and extents take it: a block
// reference's holds its contents (the attributes of nested references too) and its own
// attributes, a text's the ink of its glyphs. Only a whole box may leave an entity out of a
// view; the others hide nothing.
BoxKind drawnBox(const Entity& e, Extents3d& box);

// Makes the attributes of every reference of the block (in any space or block of its
// drawing; the anonymous copies of a dynamic block count as the block) again from the
// block's attribute definitions, keeping the values of the tags that stay (without case).
// This is what the host's ATTSYNC does for a named block, as a call: no command line, no
// prompt. keyNotFound when the id is no block table record of an open drawing;
// notApplicable when the block has no attribute definitions (nothing changes). A reference
// on a locked layer, or one with an attribute there, is left as it is; leftLocked (when
// given) counts them.
Status synchronizeAttributes(ObjectId blockId, std::size_t* leftLocked = nullptr);

// A rectangular array of one block: columns along the rotated x axis, rows along y.
class MInsertBlock : public BlockReference {
public:
    CAD_RX_DECLARE_MEMBERS();
    MInsertBlock() = default;
    MInsertBlock(const Point3d& position, ObjectId block, int columns, int rows, double colSpacing,
                 double rowSpacing);
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    double columnSpacing() const { return colSpacing_; }
    double rowSpacing() const { return rowSpacing_; }
    Status setArray(int columns, int rows, double colSpacing, double rowSpacing);
    // The block transform of one instance.
    Matrix3d instanceTransform(int column, int row) const;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subExplode(EntityList& pieces) const override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    int columns_ = 1, rows_ = 1;
    double colSpacing_ = 0.0, rowSpacing_ = 0.0;
};

// One operation over a drawing (the extents of a space, a selection, a drawing pass, a plotted
// sheet) and its bounds on the work that block contents make.
//
// Depth: contents nested deeper than kMaxDepth levels (a space's own reference is level 1)
// are neither drawn nor measured, as the host does; a block that holds itself ends there.
//
// Work: the operation has one GenerationBudget of generated geometry, which every draw
// context without a budget of its own counts against while the operation is in force (a plot
// gives its contexts the same one): the views of a sheet and the selections made within it
// share it. Measuring is apart from drawing: the extents of a block's contents are measured
// once per operation for each way the block is turned and scaled (rotation, scale and mirror;
// a move costs nothing), every further reference takes them from there, and what measuring
// costs (a record an entity measured) counts against a budget of its own, never against what
// a sheet may draw. Both budgets grow with what the drawing file holds. Past the drawing
// budget nothing more of nested contents is drawn (the space's own entities go on as usual);
// past the measuring budget boxes are taken as far as they were measured, and such a box hides
// nothing from a view.
// The operation ends with one line on the command line for each bound it met, naming it (one
// without a name says nothing).
// Without an operation, each outermost reference is an operation of its own, and says nothing.
// A budget made while an operation is in force joins it.
class NestingBudget {
public:
    // Levels of nesting that are drawn and measured.
    static constexpr int kMaxDepth = 64;
    // operation: what the message names, for example L"the plot".
    explicit NestingBudget(std::wstring operation);
    ~NestingBudget();
    NestingBudget(const NestingBudget&) = delete;
    NestingBudget& operator=(const NestingBudget&) = delete;
    // True when the operation generated more than its budget allows.
    bool spent() const;
    // The budgets of drawing and of measuring of the operation in force on this thread, allowing
    // for the size of the drawing given; null when there is none.
    static GenerationBudget* geometry(const Database* db = nullptr);
    static GenerationBudget* measuring(const Database* db = nullptr);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// While it lives, the operations begun on this thread have budgets of drawing and of measuring
// of this limit each, whatever the drawing holds: a test shows a bound on a small drawing.
class ScopedGenerationLimit {
public:
    explicit ScopedGenerationLimit(std::uint64_t limit);
    ~ScopedGenerationLimit();
    ScopedGenerationLimit(const ScopedGenerationLimit&) = delete;
    ScopedGenerationLimit& operator=(const ScopedGenerationLimit&) = delete;

private:
    std::uint64_t previous_;
};

// One level of block contents walked on this thread, for the entities that draw or measure a
// block of their own (dimensions); block references take their levels themselves. ok() is
// false when the level lies deeper than NestingBudget::kMaxDepth or the operation's budget is
// spent: the contents are then left out.
class NestingLevel {
public:
    enum class Walk { draw, measure };
    explicit NestingLevel(Walk walk);
    ~NestingLevel();
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool ok() const { return ok_; }
    // True while the contents of a block are being drawn or measured on this thread.
    static bool insideContents();

private:
    bool ok_ = false;
    bool own_ = false; // the level began an operation of its own
};

// The clip of a block reference: a boundary (two points make a rectangle)
// in the coordinates of the reference as it was when the clip was made.
class SpatialFilter : public DbObject {
public:
    CAD_RX_DECLARE_MEMBERS();
    std::vector<Point2d> boundary;
    Vector3d normal{0, 0, 1};
    Point3d origin;
    bool enabled = true;
    bool frontClip = false, backClip = false;
    double frontDistance = 0.0, backDistance = 0.0;
    Matrix3d inverseBlockTransform; // inverse of the reference's transform when clipped
    Matrix3d clipBoundTransform;
    bool inverted = false;
    // An inverted clip as the host files it: the boundary above is a ring around the block with
    // a slit, drawn as it stands, and the hole's own boundary is kept apart in an xrecord of the
    // filter's extension dictionary (ACAD_XREC_ROUNDTRIP, in older files
    // ACAD_INVERTEDCLIP_ROUNDTRIP), which stays as it is. When known, the hole in the block's
    // coordinates; the clip shows what lies outside it.
    std::vector<Point3d> invertedHole;

    bool isInverted() const { return inverted || !invertedHole.empty(); }
    bool isEnabled() const { return enabled; }
    // The boundary polygon (a rectangle for two points) in world coordinates
    // for the reference; in the block's coordinates without one.
    std::vector<Point3d> boundaryPolygon(const BlockReference* ref) const;
    // The ring the clip cuts by in the block's coordinates: the hole of an inverted clip where
    // it is known, otherwise the boundary polygon. isInverted() tells which side it shows.
    std::vector<Point3d> clipRing() const;
    // What the data of such an xrecord gives.
    enum class HoleData {
        taken,  // the hole, now in invertedHole
        absent, // no hole section: the record keeps other data
        noRing, // a hole section of fewer than two points, or a point that is no number
        edited, // the ring the data was saved against is not the boundary: the filter was edited
    };
    // Takes the hole of an inverted clip from the data of its xrecord. Data in sections, each
    // opened by a 102 group naming it: the hole is the points of the 10 groups of the section
    // ACAD_INVERTEDCLIP_ROUNDTRIP, and the section ACAD_INVERTEDCLIP_ROUNDTRIP_COMPARE holds the
    // boundary the filter had when the hole was saved. Data without sections: the points of all
    // its 10 groups are the hole. Points are in the coordinates of the boundary (counts and other
    // groups aside; a last point repeating the first closes the ring; two points are the corners
    // of a rectangle). Nothing is taken unless the result is taken.
    HoleData takeInvertedHole(const ResBuf* data);
    // The extents of that polygon.
    Status queryBounds(Extents3d& ext, const BlockReference* ref = nullptr) const;
    DbObject* clone() const override;
};

} // namespace cad
