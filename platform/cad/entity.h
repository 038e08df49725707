#pragma once
// The common base of drawing entities (layer, colour, linetype, lineweight,
// visibility, extents, transform, copy, explode, drawing) and of curves.

#include "cad/color.h"
#include "cad/db_object.h"
#include "cad/geometry.h"

#include <memory>
#include <string>
#include <vector>

namespace cad {

class DrawContext;
class Entity;

enum class Visibility { visible, invisible };

// Lineweights in hundredths of a millimetre, and the three special values.
namespace LineWeight {
constexpr int byLayer = -1;
constexpr int byBlock = -2;
constexpr int byDefault = -3;
} // namespace LineWeight

using EntityList = std::vector<std::unique_ptr<Entity>>;

class Entity : public DbObject {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    // Layer: the layer record's id; the name through the database. An entity
    // that is not in a database takes a name, resolved when it is appended.
    ObjectId layerId() const { return layer_; }
    std::wstring layer() const;
    Status setLayer(ObjectId layerId);
    Status setLayer(const std::wstring& name);
    // With doSubents the sub-entities (a block reference's attributes) take it too.
    Status setLayer(ObjectId layerId, bool doSubents);

    const Color& color() const { return color_; }
    int colorIndex() const { return color_.colorIndex(); }
    Status setColor(const Color& c);
    Status setColorIndex(int index);
    Status setColorIndex(int index, bool doSubents);

    // Linetype record; null means ByLayer until the entity is appended.
    ObjectId linetypeId() const { return linetype_; }
    std::wstring linetype() const;
    Status setLinetype(ObjectId id);
    Status setLinetype(const std::wstring& name);
    double linetypeScale() const { return ltScale_; }
    Status setLinetypeScale(double s);

    int lineWeight() const { return lineWeight_; }
    Status setLineWeight(int lw);

    Visibility visibility() const { return visibility_; }
    Status setVisibility(Visibility v);

    // The block table record that owns the entity.
    ObjectId blockId() const { return ownerId(); }

    // Fills unset properties from the database's current ones (CLAYER, CECOLOR, CELTYPE, CELWEIGHT,
    // CELTSCALE).
    Status setDatabaseDefaults(Database* db);
    // Copies layer, colour, linetype, linetype scale, lineweight and visibility.
    Status setPropertiesFrom(const Entity* other);

    // The style (text or dimension style) the entity names in a drawing file
    // that the drawing does not define: kept as read, so that a save names it
    // again. Unused while the entity has a style record.
    const std::wstring& fileStyleName() const;
    void setFileStyleName(const std::wstring& name);

    // Geometric extents in world coordinates; notApplicable for entities
    // without extent (an empty block, a proxy without graphics).
    Status getGeomExtents(Extents3d& ext) const { return subGetGeomExtents(ext); }
    // Transforms the entity (needs a write open for entities in a database).
    Status transformBy(const Matrix3d& m);
    // A transformed copy that belongs to no database; entities that cannot
    // take the transform change kind where the host does (a circle under a
    // non-uniform scaling becomes an ellipse) or fail.
    Status getTransformedCopy(const Matrix3d& m, Entity*& copy) const;
    // The pieces of one level of explosion, new and in no database.
    Status explode(EntityList& pieces) const { return subExplode(pieces); }
    // Draws the entity's primitives into a draw context.
    bool worldDraw(DrawContext& ctx) const { return subWorldDraw(ctx); }
    // Draws this entity on the display now, through its worldDraw, without
    // updating the rest of the screen. An entity of a database must be open;
    // notOpen otherwise. The display belongs to the editor (Editor::entityDrawCount).
    Status draw() const;

    Status subErase(bool erasing) override;

    // The database the entity will resolve names in (its own, or the one it
    // was given for defaults before being appended).
    Database* resolvingDatabase() const;
    // Copies the common entity fields (and extended data) of another entity.
    void copyEntityFrom(const Entity& o);

protected:
    virtual Status subGetGeomExtents(Extents3d& ext) const;
    virtual Status subTransformBy(const Matrix3d& m);
    virtual Status subGetTransformedCopy(const Matrix3d& m, Entity*& copy) const;
    virtual Status subExplode(EntityList& pieces) const;
    virtual bool subWorldDraw(DrawContext& ctx) const;
    void copyBaseFrom(const DbObject& other) override;

private:
    friend class BlockTableRecord;
    friend class BlockReference;
    ObjectId layer_;
    ObjectId linetype_;
    // Layer and linetype named before the entity had a database to find them
    // in, and the style name of a file that lacks that style; held apart, as
    // most entities never have them.
    struct PendingNames {
        std::wstring layer;
        std::wstring linetype;
        std::wstring style; // the file's style name (fileStyleName)
        bool empty() const { return layer.empty() && linetype.empty() && style.empty(); }
    };
    std::unique_ptr<PendingNames> pending_;
    PendingNames& pending();
    const std::wstring& pendingLayer() const;
    const std::wstring& pendingLinetype() const;
    void clearPendingLayer();
    void clearPendingLinetype();
    Database* defaultsDb_ = nullptr;
    Color color_;
    double ltScale_ = 1.0;
    bool ltScaleSet_ = false; // a new entity takes CELTSCALE when it joins a database
    int lineWeight_ = LineWeight::byLayer;
    Visibility visibility_ = Visibility::visible;
};

// Curves: entities with a parameter range and points along it.
class Curve : public Entity {
public:
    static const RxClass* desc();
    const RxClass* isA() const override;

    virtual bool isClosed() const { return false; }
    virtual bool isPeriodic() const { return false; }
    virtual Status getStartParam(double& p) const = 0;
    virtual Status getEndParam(double& p) const = 0;
    virtual Status getPointAtParam(double param, Point3d& p) const = 0;
    // Length along the curve from the start parameter to the parameter.
    virtual Status getDistAtParam(double param, double& dist) const;
    Status getStartPoint(Point3d& p) const;
    Status getEndPoint(Point3d& p) const;
    // Area enclosed by a closed planar curve (by its chords and arcs).
    virtual Status getArea(double& area) const;
    // Points along the curve, at most maxDeviation away from it.
    virtual void samplePoints(double maxDeviation, std::vector<Point3d>& out) const;
};

} // namespace cad
