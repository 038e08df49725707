/*
 * Gives entity kinds beyond plain curves their geometry: dimensions, viewports, raster images and
 * their definitions, wipeouts, regions, meshes, proxies, foreign entities and raw objects. Each
 * kind follows one pattern. Setters check write access and then store. The subGetGeomExtents,
 * subTransformBy and subWorldDraw overrides give the entity's box, move it and draw it. Clone
 * builds a new object and copies the listed fields. A dimension draws the pieces of its block
 * placed by pictureTransform, whose linear part grows with each transform until ownPicture bakes
 * it into a new block. Images, and wipeouts built on them, keep an origin and two edge vectors.
 * Proxies and foreign entities keep their raw groups and hand them to the kept-entity helpers.
 */
#include "cad/other_entities.h"

#include "cad/block_reference.h"
#include "cad/curves.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/draw_context.h"
#include "cad/symbol_tables.h"
#include "internal.h"
#include "kept_entities.h"

#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cad {

// Registers each class with its parent and the two names it is known by. PolyFaceMesh and
// PolygonMesh share one file name, and RawObject has an empty one.
CAD_RX_DEFINE_MEMBERS(Dimension, Entity, L"AcDbDimension", L"DIMENSION")
CAD_RX_DEFINE_MEMBERS(Viewport, Entity, L"AcDbViewport", L"VIEWPORT")
CAD_RX_DEFINE_MEMBERS(RasterImageDef, DbObject, L"AcDbRasterImageDef", L"IMAGEDEF")
CAD_RX_DEFINE_MEMBERS(RasterImage, Entity, L"AcDbRasterImage", L"IMAGE")
CAD_RX_DEFINE_MEMBERS(Wipeout, RasterImage, L"AcDbWipeout", L"WIPEOUT")
CAD_RX_DEFINE_MEMBERS(Region, Entity, L"AcDbRegion", L"REGION")
CAD_RX_DEFINE_MEMBERS(PolyFaceMesh, Entity, L"AcDbPolyFaceMesh", L"POLYLINE")
CAD_RX_DEFINE_MEMBERS(PolygonMesh, Entity, L"AcDbPolygonMesh", L"POLYLINE")
CAD_RX_DEFINE_MEMBERS(ProxyEntity, Entity, L"AcDbProxyEntity", L"ACAD_PROXY_ENTITY")
CAD_RX_DEFINE_MEMBERS(RawObject, DbObject, L"AcDbRawObject", L"")

// Foreign entities report the class the file declared; their own
// descriptor only stands for "an entity of a declared class".
const RxClass* ForeignEntity::desc() {
    // The function-local static registers the host class once, on the first call. Its factory
    // makes a ForeignEntity with no declared class.
    static const RxClass* c = ClassRegistry::instance().addHostClass(L"AcDbForeignEntity", Entity::desc(), L"",
                                                                      [] { return new ForeignEntity; });
    return c;
}
// cls_ is the class read from the file when there is one; without it, the generic descriptor
// stands in.
const RxClass* ForeignEntity::isA() const { return cls_ ? cls_ : desc(); }

namespace {

// The box of a block's contents placed by a transform. A transform that only moves them moves
// their boxes; one that turns, scales or mirrors them gives each entity's box from its
// transformed copy, as exact as that entity's own box (a turned box would be too large).
Status contentsExtents(ObjectId blockId, const Matrix3d& xform, Extents3d& ext) {
    // The box is reset first, so every failure below leaves it empty.
    ext = Extents3d();
    // The block is a level of nesting like a reference's (it may hold references and dimensions).
    NestingLevel level(NestingLevel::Walk::measure);
    auto* block = peekAs<BlockTableRecord>(blockId);
    // A missing block or a refused nesting level both give notApplicable, which callers treat as
    // "no box".
    if (!block || !level.ok()) return Status::notApplicable;
    // An identity linear part means the transform only translates. Then each entity's own box,
    // moved, is exact: a box from (0,0) to (1,1) moved by (5,0,0) becomes (5,0) to (6,1).
    const bool moves = linearPart(xform).isIdentity();
    for (ObjectId id : block->allEntityIds()) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased()) continue;
        Extents3d x;
        Entity* copy = nullptr;
        // When a copy cannot be made, the original's box is transformed instead; this may be
        // larger than the turned entity, but it still covers it.
        if (moves || e->getTransformedCopy(xform, copy) != Status::ok) {
            if (e->getGeomExtents(x) == Status::ok) ext.addExt(x.transformBy(xform));
            continue;
        }
        // held deletes the temporary copy once its box has been read.
        std::unique_ptr<Entity> held(copy);
        if (copy->getGeomExtents(x) == Status::ok) ext.addExt(x);
    }
    return ext.isEmpty() ? Status::notApplicable : Status::ok;
}

} // namespace

// ---- dimensions ----

Status Dimension::setDimBlockId(ObjectId id) {
    CAD_ASSERT_WRITE();
    block_ = id;
    return Status::ok;
}

Status Dimension::setDimensionText(const std::wstring& t) {
    CAD_ASSERT_WRITE();
    text_ = t;
    return Status::ok;
}

// The insertion point is kept in the dimension's plane coordinates, so it goes to world
// coordinates first. The result applies pictureLinear_ to the block's contents and then moves them
// to that point.
Matrix3d Dimension::pictureTransform() const {
    const Point3d at = blockInsertion.transformedBy(Matrix3d::planeToWorld(normal));
    return Matrix3d::translation(at.asVector()) * pictureLinear_;
}

Status Dimension::subGetGeomExtents(Extents3d& ext) const {
    // If the block gives no box, the definition point and text position stand in for it, so this
    // method always reports ok.
    Status s = contentsExtents(block_, pictureTransform(), ext);
    if (s != Status::ok) {
        ext = Extents3d(definitionPoint, textPosition);
        return Status::ok;
    }
    return s;
}

Status Dimension::subTransformBy(const Matrix3d& m) {
    // The text's middle, the clones' insertion point and the angular dimension's arc point (16)
    // are kept in the dimension's object coordinates; the other points in the world's.
    const Vector3d turned = transformNormal(m, normal);
    // This takes a point from the old plane's coordinates to world, transforms it, and brings it
    // into the plane of the turned normal. normal must still hold the old value here; it is
    // replaced only at the end.
    const Matrix3d ocs = Matrix3d::worldToPlane(turned) * m * Matrix3d::planeToWorld(normal);
    definitionPoint.transformBy(m);
    textPosition.transformBy(ocs);
    blockInsertion.transformBy(ocs);
    for (std::size_t i = 0; i < kindGroups.size(); ++i) {
        const int c = kindGroups[i].code;
        // Groups 13 to 15 are world points and take m. Group 16 sits in the plane's coordinates
        // and takes ocs; other codes are left as they are.
        if (c == 13 || c == 14 || c == 15) transformGroupPoint(kindGroups, i, m);
        if (c == 16) transformGroupPoint(kindGroups, i, ocs);
    }
    normal = turned;
    // Each new linear part is multiplied on the left, so rotating and then scaling gives scale *
    // rotate * previous.
    pictureLinear_ = linearPart(m) * pictureLinear_;
    return Status::ok;
}

Status Dimension::ownPicture() {
    CAD_ASSERT_WRITE();
    const Matrix3d xform = pictureTransform();
    auto* block = peekAs<BlockTableRecord>(block_);
    // An identity placement needs no new block, and neither does a missing block; both count as
    // success.
    if (xform.isIdentity() || !block) return Status::ok;
    Database* db = database();
    if (!db) return Status::notInDatabase;
    // Every piece first: a picture that cannot be placed whole is left as it was.
    EntityList pieces;
    for (ObjectId id : block->allEntityIds()) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased()) continue;
        Entity* copy = nullptr;
        // Returning here, before the table is touched, leaves the block and the dimension
        // unchanged. The copies made so far are freed with the list.
        if (Status s = e->getTransformedCopy(xform, copy); s != Status::ok) return s;
        pieces.emplace_back(copy);
    }
    BlockTable* table = nullptr;
    if (Status s = db->getBlockTable(table, OpenMode::forWrite); s != Status::ok) return s;
    // The new block starts as a copy of the old one with its origin at zero, since the pieces
    // appended later already carry the placement.
    std::unique_ptr<BlockTableRecord> picture(static_cast<BlockTableRecord*>(block->clone()));
    picture->setOrigin(Point3d::origin());
    // A free name of the kind: counted on from the table's size, so that many dimensions do
    // not each walk the names the others took.
    std::wstring name;
    ObjectId taken;
    // Names are tried from the table's record count upward until getAt finds none. With 12
    // records, this tries *D12, then *D13, and so on.
    for (std::size_t n = table->recordIds().size();; ++n)
        if (name = L"*D" + std::to_wstring(n); table->getAt(name, taken, true) != Status::ok) break;
    picture->setName(name);
    ObjectId pictureId;
    Status s = table->add(pictureId, picture.get());
    // The table is closed whether or not add succeeded; the status is checked only afterwards.
    table->close();
    if (s != Status::ok) return s;
    // Once add has succeeded, the record is no longer deleted by this method.
    BlockTableRecord* record = picture.release();
    for (auto& piece : pieces)
        if (record->appendAcDbEntity(piece.get()) == Status::ok) piece.release()->close();
    record->close();
    // The pieces now carry the placement, so the insertion point and linear part go back to
    // neutral, and the new block is drawn as it stands.
    block_ = pictureId;
    blockInsertion = Point3d::origin();
    pictureLinear_ = Matrix3d();
    return Status::ok;
}

// Pieces whose copy fails are skipped. A block with no entities still returns ok with nothing
// added.
Status Dimension::subExplode(EntityList& pieces) const {
    auto* block = peekAs<BlockTableRecord>(block_);
    if (!block) return Status::notApplicable;
    const Matrix3d xform = pictureTransform();
    for (ObjectId id : block->allEntityIds()) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased()) continue;
        Entity* copy = nullptr;
        if (e->getTransformedCopy(xform, copy) == Status::ok) pieces.emplace_back(copy);
    }
    return Status::ok;
}

bool Dimension::subWorldDraw(DrawContext& ctx) const {
    // With only a translation, the block is drawn shifted and no model transform is pushed.
    // Otherwise the push and the pop must stay paired around the draw.
    if (pictureLinear_.isIdentity()) {
        drawBlockShifted(ctx, block_, pictureTransform().translationPart());
        return true;
    }
    ctx.pushModelTransform(pictureTransform());
    drawBlockShifted(ctx, block_, Vector3d());
    ctx.popModelTransform();
    return true;
}

DbObject* Dimension::clone() const {
    auto* d = new Dimension;
    d->copyEntityFrom(*this);
    d->definitionPoint = definitionPoint;
    d->textPosition = textPosition;
    d->blockInsertion = blockInsertion;
    d->normal = normal;
    d->dimType = dimType;
    d->measurement = measurement;
    d->textRotation = textRotation;
    d->attachment = attachment;
    d->kindGroups = kindGroups;
    // The clone takes the same block id and shares that block; it does not copy the block.
    d->block_ = block_;
    d->style_ = style_;
    d->text_ = text_;
    d->pictureLinear_ = pictureLinear_;
    return d;
}

// ---- viewports ----

Status Viewport::setCenterPoint(const Point3d& p) { CAD_ASSERT_WRITE(); center_ = p; return Status::ok; }
Status Viewport::setOn(bool on) { CAD_ASSERT_WRITE(); on_ = on; return Status::ok; }
Status Viewport::setViewCenter(const Point2d& p) { CAD_ASSERT_WRITE(); viewCenter_ = p; return Status::ok; }
Status Viewport::setViewDirection(const Vector3d& d) { CAD_ASSERT_WRITE(); viewDirection_ = d; return Status::ok; }
Status Viewport::setViewTarget(const Point3d& p) { CAD_ASSERT_WRITE(); viewTarget_ = p; return Status::ok; }
Status Viewport::setTwistAngle(double a) { CAD_ASSERT_WRITE(); twist_ = a; return Status::ok; }

// Zero is accepted and only negative widths are refused; setHeight follows the same rule.
Status Viewport::setWidth(double w) {
    CAD_ASSERT_WRITE();
    if (w < 0) return Status::invalidInput;
    width_ = w;
    return Status::ok;
}

Status Viewport::setHeight(double h) {
    CAD_ASSERT_WRITE();
    if (h < 0) return Status::invalidInput;
    height_ = h;
    return Status::ok;
}

Status Viewport::setViewHeight(double h) {
    CAD_ASSERT_WRITE();
    // The view height must be strictly positive, unlike the frame's width and height.
    if (h <= 0) return Status::invalidInput;
    viewHeight_ = h;
    return Status::ok;
}

Status Viewport::setNonRectClipEntityId(ObjectId id) {
    CAD_ASSERT_WRITE();
    // A null id clears the clip entity. A non-null id must name an existing entity.
    if (!id.isNull() && !peekAs<Entity>(id)) return Status::invalidInput;
    clip_ = id;
    return Status::ok;
}

Status Viewport::setNonRectClipOn() {
    CAD_ASSERT_WRITE();
    // Only this one bit of statusFlags is set here, and setNonRectClipOff clears the same bit;
    // every other bit is kept.
    statusFlags |= 0x10000;
    return Status::ok;
}

Status Viewport::setNonRectClipOff() {
    CAD_ASSERT_WRITE();
    statusFlags &= ~0x10000;
    return Status::ok;
}

Status Viewport::subGetGeomExtents(Extents3d& ext) const {
    // The box is flat at the centre's z, half the width and height to each side.
    ext = Extents3d({center_.x - width_ / 2, center_.y - height_ / 2, center_.z},
                    {center_.x + width_ / 2, center_.y + height_ / 2, center_.z});
    return Status::ok;
}

Status Viewport::subTransformBy(const Matrix3d& m) {
    // The factor is the length of the transformed x unit vector, and it scales both sides. A
    // uniform scale of 2 turns a width of 10 into 20, and a rotation alone leaves the sizes as
    // they are.
    double s = Vector3d(1, 0, 0).transformedBy(m).length();
    center_.transformBy(m);
    width_ *= s;
    height_ *= s;
    return Status::ok;
}

bool Viewport::subWorldDraw(DrawContext& ctx) const {
    // The overall paper-space viewport has no frame of its own.
    if (number_ == 1) return true;
    // A viewport clipped by an entity has that entity as its frame, which draws itself.
    if (auto* boundary = isNonRectClipOn() ? peekAs<Entity>(clip_) : nullptr; boundary && !boundary->isErased())
        return true;
    // The frame is an axis-aligned rectangle, closed by repeating its first corner as the fifth
    // point.
    double x0 = center_.x - width_ / 2, x1 = center_.x + width_ / 2;
    double y0 = center_.y - height_ / 2, y1 = center_.y + height_ / 2;
    ctx.polyline(std::vector<Point3d>{{x0, y0, center_.z}, {x1, y0, center_.z}, {x1, y1, center_.z},
                                      {x0, y1, center_.z}, {x0, y0, center_.z}});
    return true;
}

DbObject* Viewport::clone() const {
    auto* v = new Viewport;
    v->copyEntityFrom(*this);
    v->center_ = center_;
    v->width_ = width_;
    v->height_ = height_;
    v->number_ = number_;
    v->on_ = on_;
    v->viewCenter_ = viewCenter_;
    v->viewHeight_ = viewHeight_;
    v->viewDirection_ = viewDirection_;
    v->viewTarget_ = viewTarget_;
    v->twist_ = twist_;
    v->clip_ = clip_;
    v->frozenLayers = frozenLayers;
    v->statusFlags = statusFlags;
    v->styleSheet = styleSheet;
    return v;
}

// ---- raster images ----

Status RasterImageDef::setSourceFileName(const std::wstring& path) {
    CAD_ASSERT_WRITE();
    source_ = path;
    // A new source path marks the definition unloaded; size_ keeps its old value until load
    // succeeds.
    loaded_ = false;
    return Status::ok;
}

namespace {

// These read bytes at i and the following positions without bounds checks, so callers check the
// string's length first. Big-endian be16 reads bytes 0x01 0x02 as 258; le16 reads the same bytes
// as 513.
unsigned be16(const std::string& b, std::size_t i) { return (unsigned(std::uint8_t(b[i])) << 8) | std::uint8_t(b[i + 1]); }
unsigned le16(const std::string& b, std::size_t i) { return (unsigned(std::uint8_t(b[i + 1])) << 8) | std::uint8_t(b[i]); }
unsigned long be32(const std::string& b, std::size_t i) { return (be16(b, i) << 16) | be16(b, i + 2); }
// The 32-bit value goes through int32_t so a negative value stays negative. Bitmap files use a
// negative height for rows stored top-down.
long le32(const std::string& b, std::size_t i) { return long(std::int32_t((unsigned long)le16(b, i) | ((unsigned long)le16(b, i + 2) << 16))); }

// Pixel size of a picture from its header; false for unknown formats.
bool pictureSize(const std::string& b, double& w, double& h) {
    // After the PNG signature, the header chunk holds the width and height as big-endian 32-bit
    // values at offsets 16 and 20.
    if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        w = double(be32(b, 16));
        h = double(be32(b, 20));
        return true;
    }
    // A bitmap's width and height are little-endian 32-bit values at offsets 18 and 22. Only the
    // height's magnitude is used.
    if (b.size() >= 26 && b[0] == 'B' && b[1] == 'M') {
        w = double(le32(b, 18));
        h = double(std::labs(le32(b, 22)));
        return true;
    }
    // A GIF's logical screen width and height are little-endian 16-bit values at offsets 6 and 8.
    if (b.size() >= 10 && b.compare(0, 4, "GIF8") == 0) {
        w = le16(b, 6);
        h = le16(b, 8);
        return true;
    }
    // A JPEG is walked segment by segment from offset 2. Each segment must start with 0xFF, or the
    // format counts as unknown.
    if (b.size() >= 4 && std::uint8_t(b[0]) == 0xFF && std::uint8_t(b[1]) == 0xD8) {
        std::size_t i = 2;
        while (i + 9 < b.size()) {
            if (std::uint8_t(b[i]) != 0xFF) return false;
            unsigned marker = std::uint8_t(b[i + 1]);
            // These markers stand alone with no length field, so only the two marker bytes are
            // skipped.
            if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                i += 2;
                continue;
            }
            unsigned len = be16(b, i + 2);
            // The start-of-frame markers, C0 to CF without C4, C8 and CC, carry the height at
            // offset 5 and the width at offset 7 of the segment. The loop bound i + 9 < size keeps
            // those reads in range.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                h = be16(b, i + 5);
                w = be16(b, i + 7);
                return true;
            }
            // The length counts its own two bytes, so 2 + len reaches the next marker.
            i += 2 + len;
        }
    }
    return false;
}

} // namespace

Status RasterImageDef::load() {
    // An empty path fails before any file access. A read error gives fileError, and an unknown
    // format or a zero size gives invalidInput; none of these touch size_ or loaded_.
    if (source_.empty()) return Status::invalidInput;
    std::string bytes;
    // Only a regular file is read (a pipe would wait, a device may never end), within the
    // bound of a picture file.
    if (os::readRegularFile(source_, os::kMaxPictureFileBytes, bytes) != os::Status::ok)
        return Status::fileError;
    double w = 0, h = 0;
    if (!pictureSize(bytes, w, h) || w <= 0 || h <= 0) return Status::invalidInput;
    size_ = {w, h};
    loaded_ = true;
    return Status::ok;
}

DbObject* RasterImageDef::clone() const {
    auto* d = new RasterImageDef;
    d->copyBaseFrom(*this);
    d->source_ = source_;
    d->loaded_ = loaded_;
    d->size_ = size_;
    d->pixelSize_ = pixelSize_;
    d->resolutionUnits = resolutionUnits;
    d->loadedFlag = loadedFlag;
    return d;
}

// With no database there is no dictionary, and a null id comes back.
ObjectId RasterImageDef::imageDictionary(Database* db) { return db ? db->imageDictionaryId() : ObjectId(); }

Status RasterImageDef::createImageDictionary(Database* db, ObjectId& id) {
    // id is cleared first, so it is null on every failure.
    id = ObjectId();
    if (!db) return Status::invalidInput;
    return db->createImageDictionary(id);
}

Status RasterImage::setImageDefId(ObjectId id) {
    CAD_ASSERT_WRITE();
    auto* def = peekAs<RasterImageDef>(id);
    if (!def) return Status::invalidInput;
    def_ = id;
    // The image takes its pixel count from the definition's size at this call.
    pixels_ = def->size();
    return Status::ok;
}

Status RasterImage::setOrientation(const Point3d& origin, const Vector3d& u, const Vector3d& v) {
    CAD_ASSERT_WRITE();
    // Zero or parallel edge vectors would give an image with no area, so they are refused.
    // setFileOrientation stores the same values unchecked, and isPlaced then tells whether they
    // can be drawn.
    if (u.isZeroLength() || v.isZeroLength() || u.isParallelTo(v)) return Status::invalidInput;
    origin_ = origin;
    u_ = u;
    v_ = v;
    return Status::ok;
}

void RasterImage::setFileOrientation(const Point3d& origin, const Vector3d& u, const Vector3d& v) {
    origin_ = origin;
    u_ = u;
    v_ = v;
}

bool RasterImage::isPlaced() const {
    return !u_.isZeroLength() && !v_.isZeroLength() && !u_.isParallelTo(v_);
}

void RasterImage::getOrientation(Point3d& origin, Vector3d& u, Vector3d& v) const {
    origin = origin_;
    u = u_;
    v = v_;
}

Status RasterImage::setDisplayOpt(DisplayOption o, bool on) {
    CAD_ASSERT_WRITE();
    displayOptions_ = on ? displayOptions_ | o : displayOptions_ & ~o;
    return Status::ok;
}

// The corners go round the parallelogram: origin, along u, across to u + v, then back along v.
std::array<Point3d, 4> RasterImage::corners() const {
    return {origin_, origin_ + u_, origin_ + u_ + v_, origin_ + v_};
}

Status RasterImage::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d();
    for (const auto& p : corners()) ext.addPoint(p);
    return Status::ok;
}

Status RasterImage::subTransformBy(const Matrix3d& m) {
    Point3d o = origin_.transformedBy(m);
    // The origin is transformed as a point and the edges as vectors, so a translation moves only
    // the origin. Results go into locals first, so a degenerate result leaves the image unchanged.
    Vector3d u = u_.transformedBy(m), v = v_.transformedBy(m);
    if (u.isZeroLength() || v.isZeroLength()) return Status::degenerateGeometry;
    origin_ = o;
    u_ = u;
    v_ = v;
    return Status::ok;
}

namespace {

// The ring of an image's clip boundary in the image's own coordinates. The boundary is kept in
// pixel coordinates: the centre of the top-left pixel is the origin, y points down, so the
// picture's corners are at -0.5 and size - 0.5; a rectangle is kept as two corners. Without a
// boundary, the picture's outline. A point goes from the top-left corner by the vectors of one
// pixel (as the file gives them), so that a pixel count near zero does not blow the ring up.
std::vector<Point3d> clipRing(const Point3d& o, const Vector3d& u, const Vector3d& v, const Vector2d& px,
                              std::vector<Point2d> pts) {
    // With no boundary, the outline starts at the top-left corner, o + v, and goes round without
    // closing.
    if (pts.empty()) return {o + v, o + u + v, o + u, o};
    // Two points are the opposite corners of a rectangle; they become a closed five-point ring.
    if (pts.size() == 2) pts = {pts[0], {pts[1].x, pts[0].y}, pts[1], {pts[0].x, pts[1].y}, pts[0]};
    // A pixel count of zero or less is treated as 1, so the division never blows up.
    Vector3d uPixel = u / (px.x > 0 ? px.x : 1), vPixel = v / (px.y > 0 ? px.y : 1);
    std::vector<Point3d> out;
    // With 100 by 50 pixels, the point (-0.5, -0.5) lands at o + v, the top-left corner. The point
    // (99.5, 49.5) lands at o + v + u - v = o + u, the bottom-right corner.
    for (const auto& p : pts) out.push_back(o + v + uPixel * (p.x + 0.5) - vPixel * (p.y + 0.5));
    return out;
}

bool isFinite(const Point3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The host's picture adjustments take whole values from 0 to 100.
int adjustment(int value) {
    // For example, 150 becomes 100 and -5 becomes 0.
    return std::clamp(value, 0, 100);
}

} // namespace

bool RasterImage::subWorldDraw(DrawContext& ctx) const {
    // A hidden or unplaced image draws nothing but still reports success.
    if (!(displayOptions_ & kShow) || !isPlaced()) return true;
    ImageLook look;
    look.brightness = adjustment(brightness);
    look.contrast = adjustment(contrast);
    look.fade = adjustment(fade);
    // A boundary clips with two corners (a rectangle) or three or more (a polygon).
    if (clipping && clipBoundary.size() >= 2) {
        std::vector<Point3d> ring = clipRing(origin_, u_, v_, pixels_, clipBoundary);
        // A ring with a non-finite point, or with fewer than three points, is dropped, and the
        // image is then drawn unclipped.
        if (std::all_of(ring.begin(), ring.end(), isFinite) && ring.size() >= 3) {
            look.clip = std::move(ring);
            look.clipInverted = clipInverted;
        }
    }
    return ctx.image(corners(), def_, (displayOptions_ & kTransparent) != 0, look);
}

void RasterImage::copyImageFrom(const RasterImage& o) {
    copyEntityFrom(o);
    def_ = o.def_;
    origin_ = o.origin_;
    u_ = o.u_;
    v_ = o.v_;
    pixels_ = o.pixels_;
    displayOptions_ = o.displayOptions_;
    clipBoundaryType = o.clipBoundaryType;
    clipBoundary = o.clipBoundary;
    clipping = o.clipping;
    clipInverted = o.clipInverted;
    brightness = o.brightness;
    contrast = o.contrast;
    fade = o.fade;
}

DbObject* RasterImage::clone() const {
    auto* r = new RasterImage;
    r->copyImageFrom(*this);
    return r;
}

// ---- wipeouts ----

Status Wipeout::setBoundary(const std::vector<Point3d>& polygon) {
    CAD_ASSERT_WRITE();
    // The box of the polygon becomes the image. Its points map into the 1 x 1 pixel space: for a
    // box from (2,3) to (6,5), the point (2,3) maps to (-0.5, 0.5) and the point (6,5) maps to
    // (0.5, -0.5).
    if (polygon.size() < 3) return Status::invalidInput;
    Extents3d box;
    box.addPoints(polygon);
    double w = box.width(), h = box.height();
    if (w <= 0 || h <= 0) return Status::degenerateGeometry;
    setOrientation(box.minPoint(), {w, 0, 0}, {0, h, 0});
    setImageSize({1, 1});
    // The clip boundary is kept in pixel coordinates of a 1 x 1 image whose
    // pixel centre is the origin: corners at -0.5 .. 0.5, y pointing down.
    clipBoundary.clear();
    for (const auto& p : polygon)
        clipBoundary.push_back({(p.x - box.minPoint().x) / w - 0.5, 0.5 - (p.y - box.minPoint().y) / h});
    // The ring is closed by repeating its first point when the polygon does not already repeat it.
    if (!clipBoundary.front().isEqualTo(clipBoundary.back())) clipBoundary.push_back(clipBoundary.front());
    clipBoundaryType = 2;
    clipping = true;
    return Status::ok;
}

std::vector<Point3d> Wipeout::boundaryPolygon() const {
    Point3d o;
    Vector3d u, v;
    getOrientation(o, u, v);
    // With the 1 x 1 size set by setBoundary, the point (-0.5, 0.5) maps back to o + v + 0·u - 1·v
    // = o, the box's lower-left corner.
    return clipRing(o, u, v, imageSize(), clipBoundary);
}

// A boundary some point of which lies past the range of numbers (a clip point far out, by the
// vectors of a pixel) has no extents and is not drawn.
Status Wipeout::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d();
    std::vector<Point3d> ring = boundaryPolygon();
    if (std::all_of(ring.begin(), ring.end(), isFinite)) ext.addPoints(ring);
    return ext.isEmpty() ? Status::notApplicable : Status::ok;
}

bool Wipeout::subWorldDraw(DrawContext& ctx) const {
    std::vector<Point3d> ring = boundaryPolygon();
    if (!isPlaced() || !std::all_of(ring.begin(), ring.end(), isFinite)) return true;
    // A wipeout covers what lies below with the background: on a plot, the paper.
    DrawTraits saved = ctx.traits();
    ctx.setTrueColor(Color::background());
    ctx.setFillType(true);
    ctx.polygon(ring);
    ctx.setFillType(saved.filled);
    ctx.setTrueColor(saved.color);
    return true;
}

DbObject* Wipeout::clone() const {
    auto* w = new Wipeout;
    w->copyImageFrom(*this);
    return w;
}

// ---- regions ----

Status Region::createFromCurves(const std::vector<const Curve*>& curves, EntityList& regions) {
    // Each curve gives at most one region. A curve is skipped when it is null, has fewer than
    // three sample points, is not closed (by its flag or by its end points within 1e-9), leaves
    // its first point's z by 1e-9 or more, or encloses no area. invalidInput comes back only when
    // no region was made.
    bool any = false;
    for (const Curve* c : curves) {
        if (!c) continue;
        std::vector<Point3d> pts;
        c->samplePoints(0.0, pts);
        if (pts.size() < 3) continue;
        bool closed = c->isClosed() || pts.front().isEqualTo(pts.back(), Tolerance{1e-9, 1e-12});
        bool flat = true;
        for (const auto& p : pts) flat = flat && std::fabs(p.z - pts[0].z) < 1e-9;
        if (!closed || !flat) continue;
        PolygonSet::Ring ring;
        // Only x and y go into the ring, so the curve's height is not kept.
        for (const auto& p : pts) ring.push_back({p.x, p.y});
        PolygonSet set(ring);
        if (set.isEmpty() || set.area() <= 0) continue;
        auto r = std::make_unique<Region>();
        r->copyEntityFrom(*c);
        r->polygons_ = set;
        regions.push_back(std::move(r));
        any = true;
    }
    return any ? Status::ok : Status::invalidInput;
}

Status Region::booleanOper(BoolOperation op, Region* other) {
    CAD_ASSERT_WRITE();
    if (!other) return Status::invalidInput;
    // The operation runs on a copy, so a failure leaves both regions unchanged. On success, the
    // other region is emptied.
    PolygonSet result = polygons_;
    // Any operation other than subtract or unite is treated as intersect.
    bool ok = op == BoolOperation::subtract ? result.subtract(other->polygons_)
              : op == BoolOperation::unite  ? result.unite(other->polygons_)
                                            : result.intersect(other->polygons_);
    if (!ok) return Status::invalidInput;
    polygons_ = result;
    other->polygons_ = PolygonSet();
    return Status::ok;
}

Status Region::getArea(double& area) const {
    // Only a region with no polygons but with solid-model data reports notApplicable; a wholly
    // empty region reports an area of 0.
    if (polygons_.isEmpty() && !modelData.empty()) return Status::notApplicable;
    area = polygons_.area();
    return Status::ok;
}

Status Region::subGetGeomExtents(Extents3d& ext) const {
    if (polygons_.isEmpty()) return Status::notApplicable;
    ext = polygons_.extents();
    return Status::ok;
}

Status Region::subTransformBy(const Matrix3d& m) {
    // The solid-model data of a region read from a file is kept as read: it cannot follow.
    if (!modelData.empty() && !m.isIdentity()) return Status::notApplicable;
    polygons_.transformBy(m);
    return Status::ok;
}

bool Region::subWorldDraw(DrawContext& ctx) const {
    // Each ring is drawn at z = 0 and closed by repeating its first point.
    for (const auto& r : polygons_.rings()) {
        std::vector<Point3d> pts;
        for (const auto& p : r) pts.push_back({p.x, p.y, 0});
        if (!pts.empty()) pts.push_back(pts.front());
        ctx.polyline(pts);
    }
    return true;
}

DbObject* Region::clone() const {
    auto* r = new Region;
    r->copyEntityFrom(*this);
    r->polygons_ = polygons_;
    r->modelData = modelData;
    return r;
}

// ---- meshes ----

Status MeshPolyline::appendVertex(const MeshVertex& v) {
    CAD_ASSERT_WRITE();
    verts_.push_back(v);
    return Status::ok;
}

Status MeshPolyline::setFileFlags(int flags) {
    CAD_ASSERT_WRITE();
    flags_ = flags;
    return Status::ok;
}

Status MeshPolyline::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d();
    bool any = false;
    for (const auto& v : verts_)
        if (!v.isFace()) {
            ext.addPoint(v.position);
            any = true;
        }
    return any ? Status::ok : Status::notApplicable;
}

Status MeshPolyline::subTransformBy(const Matrix3d& m) {
    for (auto& v : verts_)
        if (!v.isFace()) v.position.transformBy(m);
    return Status::ok;
}

void MeshPolyline::copyMeshFrom(const MeshPolyline& other) {
    copyEntityFrom(other);
    verts_ = other.verts_;
    // The copied vertices have their handle cleared.
    for (auto& v : verts_) v.handle = 0;
    flags_ = other.flags_;
}

namespace {

// The positions of a mesh's vertices (its face records left out), in order.
std::vector<Point3d> meshPoints(const std::vector<MeshVertex>& verts) {
    std::vector<Point3d> pts;
    for (const auto& v : verts)
        if (!v.isFace()) pts.push_back(v.position);
    return pts;
}

} // namespace

int PolyFaceMesh::numVertices() const {
    return int(std::count_if(verts_.begin(), verts_.end(), [](const MeshVertex& v) { return !v.isFace(); }));
}

int PolyFaceMesh::numFaces() const {
    return int(verts_.size()) - numVertices();
}

bool PolyFaceMesh::subWorldDraw(DrawContext& ctx) const {
    std::vector<Point3d> pts = meshPoints(verts_);
    for (const auto& f : verts_) {
        if (!f.isFace()) continue;
        // A face has up to four corners. The first zero index ends its list.
        int corners = 0;
        while (corners < 4 && f.index[corners] != 0) ++corners;
        // An edge runs from a corner to the next; a negative index hides it.
        // Indices outside the mesh (a damaged file) draw nothing.
        for (int k = 0; k < corners && corners >= 2; ++k) {
            // Indices count from 1, and a negative one hides the edge starting at that corner. For
            // a face (1, -2, 3), the edges 1→2 and 3→1 are drawn and 2→3 is hidden.
            long a = std::labs(long(f.index[k])), b = std::labs(long(f.index[(k + 1) % corners]));
            if (f.index[k] < 0 || a > long(pts.size()) || b > long(pts.size())) continue;
            ctx.polyline(std::vector<Point3d>{pts[std::size_t(a - 1)], pts[std::size_t(b - 1)]});
        }
    }
    return true;
}

DbObject* PolyFaceMesh::clone() const {
    auto* p = new PolyFaceMesh;
    p->copyMeshFrom(*this);
    return p;
}

bool PolygonMesh::subWorldDraw(DrawContext& ctx) const {
    std::vector<Point3d> pts = meshPoints(verts_);
    // The points form an mSize by nSize grid in row order. When there are too few points, nothing
    // is drawn.
    if (mSize < 1 || nSize < 1 || std::size_t(mSize) * std::size_t(nSize) > pts.size()) return true;
    auto at = [&](int m, int n) { return pts[std::size_t(m) * std::size_t(nSize) + std::size_t(n)]; };
    for (int m = 0; m < mSize; ++m) {
        std::vector<Point3d> row;
        for (int n = 0; n < nSize; ++n) row.push_back(at(m, n));
        // A closed direction repeats its first point only when it has more than two points.
        if (isNClosed() && nSize > 2) row.push_back(at(m, 0));
        if (row.size() >= 2) ctx.polyline(row);
    }
    for (int n = 0; n < nSize; ++n) {
        std::vector<Point3d> column;
        for (int m = 0; m < mSize; ++m) column.push_back(at(m, n));
        if (isMClosed() && mSize > 2) column.push_back(at(0, n));
        if (column.size() >= 2) ctx.polyline(column);
    }
    return true;
}

DbObject* PolygonMesh::clone() const {
    auto* p = new PolygonMesh;
    p->copyMeshFrom(*this);
    p->mSize = mSize;
    p->nSize = nSize;
    p->mDensity = mDensity;
    p->nDensity = nDensity;
    p->surfaceType = surfaceType;
    return p;
}

// ---- proxies, foreign entities, raw objects ----

Status ProxyEntity::subGetGeomExtents(Extents3d& ext) const {
    // Success needs both the helper's result and a non-empty box.
    return keptEntityExtents(*this, originalDxfName, groups, ext) && !ext.isEmpty() ? Status::ok
                                                                                    : Status::notApplicable;
}
Status ProxyEntity::subTransformBy(const Matrix3d& m) {
    // Whether the groups can follow the transform is left to transformKeptEntity; when it cannot,
    // the result is notApplicable.
    return transformKeptEntity(originalDxfName, groups, m) ? Status::ok : Status::notApplicable;
}

bool ProxyEntity::subWorldDraw(DrawContext& ctx) const {
    drawKeptEntity(*this, originalDxfName, groups, ctx);
    return true;
}

DbObject* ProxyEntity::clone() const {
    auto* p = new ProxyEntity;
    p->copyEntityFrom(*this);
    p->originalDxfName = originalDxfName;
    p->originalClassName = originalClassName;
    p->groups = groups;
    return p;
}

const RawGroup* ForeignEntity::firstGroup(int code) const {
    // Gives the first group with the code, or null when there is none.
    for (const auto& g : groups)
        if (g.code == code) return &g;
    return nullptr;
}

bool ForeignEntity::subWorldDraw(DrawContext& ctx) const {
    drawKeptEntity(*this, isA()->dxfName(), groups, ctx);
    return true;
}

Status ForeignEntity::subGetGeomExtents(Extents3d& ext) const {
    if (keptEntityExtents(*this, isA()->dxfName(), groups, ext))
        return ext.isEmpty() ? Status::notApplicable : Status::ok;
    ext = Extents3d();
    // When the helper does not know the kind, each group from 10 to 18 starts a point. Its y and z
    // come from codes 10 and 20 higher within the next two groups: the groups 10 "1", 20 "2", 30
    // "3" give (1, 2, 3). Text wcstod cannot read counts as 0.
    for (std::size_t i = 0; i < groups.size(); ++i) {
        int c = groups[i].code;
        if (c < 10 || c > 18) continue;
        Point3d p;
        p.x = std::wcstod(groups[i].value.c_str(), nullptr);
        for (std::size_t k = i + 1; k < groups.size() && k <= i + 2; ++k) {
            if (groups[k].code == c + 10) p.y = std::wcstod(groups[k].value.c_str(), nullptr);
            if (groups[k].code == c + 20) p.z = std::wcstod(groups[k].value.c_str(), nullptr);
        }
        ext.addPoint(p);
    }
    return ext.isEmpty() ? Status::notApplicable : Status::ok;
}

Status ForeignEntity::subTransformBy(const Matrix3d& m) {
    // A kind the host draws from its groups moves as that kind; others have their world points
    // (groups 10 to 18) transformed.
    if (transformKeptEntity(isA()->dxfName(), groups, m)) return Status::ok;
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (groups[i].code >= 10 && groups[i].code <= 18) transformGroupPoint(groups, i, m);
    return Status::ok;
}

DbObject* ForeignEntity::clone() const {
    // The clone keeps the declared class, so isA reports the same kind.
    auto* f = new ForeignEntity(cls_);
    f->copyEntityFrom(*this);
    f->groups = groups;
    return f;
}

DbObject* RawObject::clone() const {
    auto* r = new RawObject;
    r->copyBaseFrom(*this);
    // The raw object's groups are copied whole, with its file name.
    r->dxfName = dxfName;
    r->groups = groups;
    return r;
}

} // namespace cad
