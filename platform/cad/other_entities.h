#pragma once
// The remaining entity kinds: dimensions, paper-space viewports, raster
// images with their definitions, wipeouts, regions, polyface and polygon
// meshes, proxy entities and entities of foreign classes, and objects kept
// as read.

#include "cad/entity.h"
#include "cad/polygon_set.h"
#include "cad/raw_group.h"

#include <memory>
#include <string>
#include <vector>

namespace cad {

// A dimension: its picture is an anonymous block ("*D..."), placed by the block
// insertion point; the geometry of its kind is kept as the file gives it. A
// dimension moved, turned, scaled or mirrored (a transformed copy, the contents of
// a block exploded) carries its points and its picture along the same way.
class Dimension : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    ObjectId dimBlockId() const { return block_; }
    Status setDimBlockId(ObjectId id);
    ObjectId dimensionStyle() const { return style_; }
    void setDimensionStyle(ObjectId id) { style_ = id; }
    const std::wstring& dimensionText() const { return text_; }
    Status setDimensionText(const std::wstring& t);
    Point3d definitionPoint;   // (10)
    Point3d textPosition;      // (11)
    Point3d blockInsertion;    // (12)
    Vector3d normal{0, 0, 1};
    int dimType = 0;           // (70) low bits: 0 rotated/linear, 1 aligned, 2 angular, 3 diameter, 4 radius ...
    double measurement = 0.0;  // (42)
    double textRotation = 0.0;
    int attachment = 5;
    RawGroups kindGroups;      // groups of the kind's subclass (AcDbAlignedDimension ...)
    DbObject* clone() const override;
    // Gives a dimension whose picture is drawn away from its block's contents (it was moved,
    // turned ...) a picture block of its own that holds the picture where it is drawn, so that
    // a drawing file, whose readers place the block as it stands, shows it there too; other
    // dimensions naming the old block keep it. Needs the dimension in a database, open for
    // write; a picture that cannot be placed whole is left as it was (the failure returned).
    Status ownPicture();

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subExplode(EntityList& pieces) const override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    // Where the picture's contents go: turned, scaled or mirrored by the transforms the
    // dimension went through, then moved to the block insertion point.
    Matrix3d pictureTransform() const;

    ObjectId block_;
    ObjectId style_;
    std::wstring text_;
    Matrix3d pictureLinear_; // the linear part of the transforms applied so far (not filed)
};

// A paper-space viewport: a window on paper onto model space.
class Viewport : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    const Point3d& centerPoint() const { return center_; }
    Status setCenterPoint(const Point3d& p);
    double width() const { return width_; }
    Status setWidth(double w);
    double height() const { return height_; }
    Status setHeight(double h);
    // Viewport number (the overall paper-space viewport of a layout is 1).
    int number() const { return number_; }
    void setNumber(int n) { number_ = n; }
    bool isOn() const { return on_; }
    Status setOn(bool on);
    const Point2d& viewCenter() const { return viewCenter_; }
    Status setViewCenter(const Point2d& p);
    double viewHeight() const { return viewHeight_; }
    Status setViewHeight(double h);
    const Vector3d& viewDirection() const { return viewDirection_; }
    Status setViewDirection(const Vector3d& d);
    const Point3d& viewTarget() const { return viewTarget_; }
    Status setViewTarget(const Point3d& p);
    double twistAngle() const { return twist_; }
    Status setTwistAngle(double a);
    ObjectId nonRectClipEntityId() const { return clip_; }
    Status setNonRectClipEntityId(ObjectId id);
    bool isNonRectClipOn() const { return (statusFlags & 0x10000) != 0; }
    Status setNonRectClipOn();
    Status setNonRectClipOff();
    // The scale of model space in the viewport (paper units per model unit).
    double customScale() const { return viewHeight_ > 0 ? height_ / viewHeight_ : 1.0; }
    std::vector<ObjectId> frozenLayers;
    int statusFlags = 0x8060;  // (90)
    std::wstring styleSheet;
    // Pointer groups of a drawing file that the viewport does not model (its
    // sun, its coordinate systems, background, visual style ...), code and
    // handle as read; a save writes those whose object it writes. Not copied
    // with the viewport.
    RawGroups filePointers;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    Point3d center_;
    double width_ = 0.0, height_ = 0.0;
    int number_ = 2;
    bool on_ = true;
    Point2d viewCenter_;
    double viewHeight_ = 1.0;
    Vector3d viewDirection_{0, 0, 1};
    Point3d viewTarget_;
    double twist_ = 0.0;
    ObjectId clip_;
};

// The definition of a raster image: the picture file and its size in pixels.
class RasterImageDef : public DbObject {
public:
    CAD_RX_DECLARE_MEMBERS();
    const std::wstring& sourceFileName() const { return source_; }
    Status setSourceFileName(const std::wstring& path);
    const std::wstring& activeFileName() const { return source_; }
    // Reads the picture's size from the file (PNG, JPEG, BMP, GIF, TIFF);
    // fileError when it cannot be read, invalidInput for an unknown format.
    Status load();
    bool isLoaded() const { return loaded_; }
    Status unload() { loaded_ = false; return Status::ok; }
    // Size in pixels.
    Vector2d size() const { return size_; }
    void setSize(const Vector2d& s) { size_ = s; }
    // Size of one pixel in resolution units (default: 1 unit per pixel).
    Vector2d resolutionMMPerPixel() const { return pixelSize_; }
    void setResolutionMMPerPixel(const Vector2d& s) { pixelSize_ = s; }
    int resolutionUnits = 0;   // 0 none, 2 centimetres, 5 inches
    bool loadedFlag = true;    // (280) as the file stores it
    DbObject* clone() const override;

    // The image dictionary of a database, created when asked and missing.
    static ObjectId imageDictionary(Database* db);
    static Status createImageDictionary(Database* db, ObjectId& id);

private:
    std::wstring source_;
    bool loaded_ = false;
    Vector2d size_{1, 1};
    Vector2d pixelSize_{1, 1};
};

class RasterImage : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    enum DisplayOption { kShow = 1, kShowUnAligned = 2, kClip = 4, kTransparent = 8 };
    ObjectId imageDefId() const { return def_; }
    // Uses a definition; fails with invalidInput when the id is no image definition.
    Status setImageDefId(ObjectId id);
    // Places the image: lower-left corner and the vectors of its full width and height.
    Status setOrientation(const Point3d& origin, const Vector3d& u, const Vector3d& v);
    // The same as a drawing file gives it, unchecked: a placement that covers nothing (a vector
    // of no length, two parallel ones) is kept as read and not drawn.
    void setFileOrientation(const Point3d& origin, const Vector3d& u, const Vector3d& v);
    // The vectors span an area: the image can be drawn.
    bool isPlaced() const;
    void getOrientation(Point3d& origin, Vector3d& u, Vector3d& v) const;
    bool isSetDisplayOpt(DisplayOption o) const { return (displayOptions_ & o) != 0; }
    Status setDisplayOpt(DisplayOption o, bool on);
    int displayOptions() const { return displayOptions_; }
    // Size in pixels (from the definition when it was set).
    Vector2d imageSize() const { return pixels_; }
    void setImageSize(const Vector2d& s) { pixels_ = s; }
    // Clip boundary in pixel coordinates (type 1 rectangle, 2 polygon); with clipping on, the
    // picture shows what lies within it, or with clipInverted what lies outside it.
    int clipBoundaryType = 1;
    std::vector<Point2d> clipBoundary;
    bool clipping = false;
    bool clipInverted = false;
    int brightness = 50, contrast = 50, fade = 0;
    ObjectId reactorId;
    // The four corners in world coordinates.
    std::array<Point3d, 4> corners() const;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;
    void copyImageFrom(const RasterImage& o);

private:
    ObjectId def_;
    Point3d origin_;
    Vector3d u_{1, 0, 0}, v_{0, 1, 0};
    Vector2d pixels_{1, 1};
    int displayOptions_ = kShow | kShowUnAligned;
};

// A wipeout: a polygon that covers what lies below it.
class Wipeout : public RasterImage {
public:
    CAD_RX_DECLARE_MEMBERS();
    // Sets the covering polygon in world coordinates (closed, in the XY plane).
    Status setBoundary(const std::vector<Point3d>& polygon);
    std::vector<Point3d> boundaryPolygon() const;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    bool subWorldDraw(DrawContext& ctx) const override;
};

// One vertex record of a mesh: a vertex of the mesh (flag 64; a polyface
// mesh's vertices carry 128 too) or a face record of a polyface mesh (flag
// 128 without 64), whose indices name its corners: 1-based, negative where
// the edge that starts at the corner is invisible, 0 for no fourth corner.
// A face record may carry its own layer and colour.
struct MeshVertex {
    Point3d position;
    int flags = 0;
    int index[4] = {0, 0, 0, 0};
    std::wstring layer; // empty: the mesh's layer
    Color color;        // ByLayer: the mesh's colour
    Handle handle = 0;  // the record's handle in the file it was read from
    bool isFace() const { return (flags & 128) && !(flags & 64); }
};

// What the two meshes share: the vertex records in the order of the file,
// the file's polyline flags (group 70) and the end of the sequence.
class MeshPolyline : public Entity {
public:
    const std::vector<MeshVertex>& vertices() const { return verts_; }
    Status appendVertex(const MeshVertex& v);
    int fileFlags() const { return flags_; }
    Status setFileFlags(int flags);
    Handle seqendHandle = 0;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    void copyMeshFrom(const MeshPolyline& other);
    std::vector<MeshVertex> verts_;
    int flags_ = 0;
};

// A polyface mesh (a polyline of flag 64): vertices, and faces of three or
// four corners that index them. It draws the visible edges of its faces.
class PolyFaceMesh : public MeshPolyline {
public:
    CAD_RX_DECLARE_MEMBERS();
    PolyFaceMesh() { flags_ = 64; }
    int numVertices() const;
    int numFaces() const;
    DbObject* clone() const override;

protected:
    bool subWorldDraw(DrawContext& ctx) const override;
};

// A polygon mesh (a polyline of flag 16): a grid of M by N vertices, row by
// row, open or closed in either direction (flags 1 and 32), with the smooth
// surface's densities and type as the file gives them. It draws its grid.
class PolygonMesh : public MeshPolyline {
public:
    CAD_RX_DECLARE_MEMBERS();
    PolygonMesh() { flags_ = 16; }
    int mSize = 0, nSize = 0;       // (71, 72)
    int mDensity = 0, nDensity = 0; // (73, 74)
    int surfaceType = 0;            // (75)
    bool isMClosed() const { return flags_ & 1; }
    bool isNClosed() const { return flags_ & 32; }
    DbObject* clone() const override;

protected:
    bool subWorldDraw(DrawContext& ctx) const override;
};

// A planar region. Regions made here hold polygons (curves' arcs are
// tessellated); regions read from a drawing keep their solid-model data as
// read and have no polygons.
class Region : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    Region() = default;
    // One region per closed curve of the list (in list order); curves that
    // are not closed or not planar in XY make no region.
    static Status createFromCurves(const std::vector<const Curve*>& curves, EntityList& regions);
    enum class BoolOperation { unite, intersect, subtract };
    // Combines another region into this one; the other becomes empty.
    Status booleanOper(BoolOperation op, Region* other);
    Status getArea(double& area) const;
    const PolygonSet& polygons() const { return polygons_; }
    void setPolygons(const PolygonSet& p) { polygons_ = p; }
    bool isNull() const { return polygons_.isEmpty() && modelData.empty(); }
    RawGroups modelData;   // solid-model data of a region read from a file
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    PolygonSet polygons_;
};

// An entity of a kind the stand-in keeps as its groups. The kinds the host plots draw from
// their groups (leaders, multileaders, multilines, construction lines, rays, 3D faces,
// traces, meshes, and tables and the arc and large radial dimensions through their blocks);
// others draw the proxy graphics their file carries, when it has them.
class ProxyEntity : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    std::wstring originalDxfName;   // the entity type of the file
    std::wstring originalClassName; // the class of the file's CLASSES record, when any
    RawGroups groups;               // the groups after the common entity groups
    DbObject* clone() const override;

protected:
    // Extents: the box of what it draws (construction lines and rays have none).
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;
};

// An entity of a class the file declares (for example "TCH_TEXT"): the class
// is known, its data are not modelled and are exposed only as its data list. It draws as a
// proxy entity of its kind does.
class ForeignEntity : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    explicit ForeignEntity(const RxClass* cls = nullptr) : cls_(cls) {}
    const RxClass* foreignClass() const { return cls_; }
    RawGroups groups;   // the groups after the common entity groups
    DbObject* clone() const override;
    // The first group of the code (null when none).
    const RawGroup* firstGroup(int code) const;

protected:
    // Extents: the box of what it draws, or of its world points (groups 10..18) when it
    // draws nothing of its own.
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    const RxClass* cls_ = nullptr;
};

// A non-graphical object of a type the stand-in does not model.
class RawObject : public DbObject {
public:
    CAD_RX_DECLARE_MEMBERS();
    std::wstring dxfName;
    RawGroups groups;   // the groups after handle, reactors and owner
    DbObject* clone() const override;
};

// A proxy that keeps an object whose class is going away (its module is unloaded): an
// entity becomes a ProxyEntity with the entity's common properties, any other object a
// RawObject, each carrying the class's names and the fields the object files for a drawing
// file, in the groups the drawing writer gives a module's class; so a save writes what it
// wrote before, and the class's module, loaded again, reads the object back. The identity
// in a database and the extended data go across with Database::replaceObject.
std::unique_ptr<DbObject> makeProxyOf(const DbObject& obj);

} // namespace cad
