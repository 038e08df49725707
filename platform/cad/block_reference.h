#pragma once
// Block references with their attributes, multiple inserts, dynamic blocks
// (anonymous definitions with an effective name) and the spatial filters
// that clip references.

#include "cad/entity.h"
#include "cad/text.h"

#include <vector>

namespace cad {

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
    Status extentsWith(const Matrix3d& xform, Extents3d& ext) const;
    // Draws the block's entities placed by the transform (definitions of
    // attributes left out), and the reference's own attributes.
    void drawContents(DrawContext& ctx, const Matrix3d& xform) const;
    void drawAttributes(DrawContext& ctx) const;

private:
    Point3d position_;
    ObjectId block_;
    double rotation_ = 0.0;
    Vector3d scale_{1, 1, 1};
    Vector3d normal_{0, 0, 1};
    std::vector<ObjectId> attributes_;
    std::vector<std::unique_ptr<Attribute>> pending_;
};

// Makes the attributes of every reference of the block (in any space or block of its
// drawing; the anonymous copies of a dynamic block count as the block) again from the
// block's attribute definitions, keeping the values of the tags that stay (without case).
// This is what the host's ATTSYNC does for a named block, as a call: no command line, no
// prompt. keyNotFound when the id is no block table record of an open drawing;
// notApplicable when the block has no attribute definitions (nothing changes).
Status synchronizeAttributes(ObjectId blockId);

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

// One budget of nested block references for one operation over a drawing (a draw pass, the
// extents of a space, a selection, a plot). While one lives on this thread, every block
// reference that is drawn or measured takes the references nested in it (and the
// instances of arrays) from this one budget, shared by all references of the drawing, so
// that blocks that each hold many references of the next cost the operation at most
// kLimit visits however many references show them. Once the budget is spent, references
// draw and measure nothing more of their contents (other entities go on as usual), and
// the operation ends with one line on the command line that says so. A budget made while
// another is in force shares it. Without one, each outermost reference has a budget of
// its own.
class NestingBudget {
public:
    static constexpr long kLimit = 1L << 18;
    // operation: what the message names, for example L"the plot".
    explicit NestingBudget(std::wstring operation);
    ~NestingBudget();
    NestingBudget(const NestingBudget&) = delete;
    NestingBudget& operator=(const NestingBudget&) = delete;
    // True when the operation met more nested references than the budget allows.
    bool spent() const;

private:
    std::wstring operation_;
    bool installed_ = false;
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
    Matrix3d inverseBlockTransform;  // inverse of the reference's transform when clipped
    Matrix3d clipBoundTransform;
    bool inverted = false;

    bool isInverted() const { return inverted; }
    bool isEnabled() const { return enabled; }
    // The boundary polygon (a rectangle for two points) in world coordinates
    // for the reference; in the block's coordinates without one.
    std::vector<Point3d> boundaryPolygon(const BlockReference* ref) const;
    // The extents of that polygon.
    Status queryBounds(Extents3d& ext, const BlockReference* ref = nullptr) const;
    DbObject* clone() const override;
};

} // namespace cad
