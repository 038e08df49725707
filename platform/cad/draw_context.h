#pragma once
// The draw context of worldDraw: entities draw primitives into it (lines,
// filled polygons, texts, images) under the current traits, and it records
// them in world coordinates with their effective colour, layer, linetype
// and lineweight. Tests read the record; the plot engine renders it.
//
// ByLayer and ByBlock resolve as the host does: an entity's ByLayer traits
// come from its layer, ByBlock traits from the block reference that draws
// it, and inside a block an entity on layer "0" takes the reference's layer.

#include "cad/color.h"
#include "cad/geometry.h"
#include "cad/object_id.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cad {

// A count of units of work against a fixed limit.
template <std::uint64_t Limit> class UnitBudget {
public:
    static constexpr std::uint64_t kLimit = Limit;

    // Takes the units when that many are left; otherwise takes nothing and the budget is full:
    // what asked for them was left out.
    bool take(std::uint64_t units) {
        if (units > left()) {
            spent_ = full_ = true;
            return false;
        }
        used_ += units;
        return true;
    }
    std::uint64_t left() const { return kLimit - used_; }
    std::uint64_t used() const { return used_; }
    // Marks that something was drawn plainly for want of room (a hatch as its boundary, a dashed
    // line continuous); the budget is not full for that.
    void refuse() { spent_ = true; }
    // Something was left out or drawn plainly.
    bool spent() const { return spent_; }
    // Something was left out: what comes after it is left out too.
    bool full() const { return full_; }

protected:
    std::uint64_t used_ = 0;
    bool spent_ = false;
    bool full_ = false;
};

// The geometry one operation over a drawing may generate (a plotted sheet, whose views share
// it; an extents computation; a selection): the points of every primitive added to a draw
// context, whatever made it (entities, the contents of block references and the instances of
// arrays, hatch lines, linetype dashes, curve samples, the graphics of kept entities). A
// primitive also costs kPrimitive for its record (and a text a unit a character), and each
// block's contents walked cost one, so that neither records without points nor references of
// empty blocks multiply without bound.
//
// The budget bounds amplification, not size: its limit is kLimit plus an allowance that grows
// with what the drawing file itself holds (allow()), so that drawing every entity of the file
// once never exhausts it, while a small file cannot make more than about kLimit however its
// blocks, arrays and patterns multiply. What does not fit is left out (leftOut(), told with one
// line) or drawn plainly (a hatch as its boundary, a dashed line continuous: plainHatches(),
// plainDashes(), told with another line).
class GenerationBudget {
public:
    // The fixed part of the limit.
    static constexpr std::uint64_t kLimit = std::uint64_t(1) << 24;
    // A piece (a hatch line, a dash) is its two points.
    static constexpr std::uint64_t kPiece = 2;
    static constexpr std::uint64_t kPrimitive = 8;

    // Raises the limit by the allowance of what the drawing holds.
    void allow(std::uint64_t extra) { limit_ = extra > ~kLimit ? ~std::uint64_t(0) : kLimit + extra; }
    void setLimit(std::uint64_t limit) { limit_ = limit; }
    std::uint64_t limit() const { return limit_; }

    // Takes the units when that many are left; otherwise takes nothing and the budget is full:
    // what asked for them was left out, and what comes after it in block contents too.
    bool take(std::uint64_t units) {
        if (full_ || units > left()) {
            full_ = leftOut_ = true;
            return false;
        }
        used_ += units;
        return true;
    }
    // Takes the pieces when they fit; otherwise takes nothing, and what asked for them is drawn
    // plainly (a hatch as its boundary, a dashed line continuous).
    bool takePieces(std::uint64_t pieces, bool hatch) {
        if (pieces > left() / kPiece) {
            (hatch ? plainHatches_ : plainDashes_) = true;
            return false;
        }
        used_ += pieces * kPiece;
        return true;
    }
    // Counts units that are drawn whatever is left (an entity of the space itself, which the
    // file holds): past the limit, the budget is full, and block contents that come after are
    // left out.
    void charge(std::uint64_t units) {
        if (units > left()) full_ = true;
        used_ = units > left() ? limit_ : used_ + units;
    }
    // Block contents were left out because the budget is full.
    void refuseContents() { leftOut_ = true; }
    // A hatch drawn as its boundary for want of room.
    void plainHatch() { plainHatches_ = true; }
    std::uint64_t left() const { return limit_ - used_; }
    std::uint64_t used() const { return used_; }
    std::uint64_t piecesLeft() const { return left() / kPiece; }
    // No room is left: block contents that come now are left out.
    bool full() const { return full_; }
    // Something was left out for want of room.
    bool leftOut() const { return leftOut_; }
    // Hatches drawn as their boundaries / dashed lines drawn continuous for want of room.
    bool plainHatches() const { return plainHatches_; }
    bool plainDashes() const { return plainDashes_; }
    // Something was left out or drawn plainly.
    bool spent() const { return leftOut_ || plainHatches_ || plainDashes_; }

private:
    std::uint64_t limit_ = kLimit;
    std::uint64_t used_ = 0;
    bool full_ = false;
    bool leftOut_ = false;
    bool plainHatches_ = false;
    bool plainDashes_ = false;
};

class Database;
class Entity;

// The file a raster image's picture is read from, found as the host finds it: the stored path;
// else the stored path taken relative to the drawing's folder; else the file of that name in the
// drawing's folder (a drawing moved with its pictures, or made on another machine). Empty when
// none of these is a file.
std::wstring findImageFile(const Database* db, const std::wstring& stored);

// How a raster image shows its picture: the part within its clip boundary, or with the clip
// inverted the part outside it, at the brightness, contrast and fade set on it (each 0 to 100;
// 50, 50 and 0 leave the picture as it is).
struct ImageLook {
    // A ring, in the entity's model coordinates (world coordinates in a primitive); empty: no clip.
    std::vector<Point3d> clip;
    bool clipInverted = false;
    int brightness = 50, contrast = 50, fade = 0;
};

// A clip of what is drawn (the "ACAD_FILTER"/"SPATIAL" filter of a block reference): what lies
// within the ring shows, or with the clip inverted what lies outside it. The ring is in the
// coordinates it was given in, shared by every clip made of it (the references of an array),
// and toWorld places it in world coordinates (a plot takes x and y). Clips nest: what a clip
// inside another draws shows where both show it, so each names the one it lies in.
struct DrawClip {
    std::shared_ptr<const std::vector<Point3d>> ring;
    Matrix3d toWorld;
    bool inverted = false;
    std::shared_ptr<const DrawClip> outer;
};

struct DrawTraits {
    Color color = Color::fromIndex(7);
    ObjectId layer;
    ObjectId linetype;
    double linetypeScale = 1.0;
    int lineWeight = -3;
    bool filled = false;
    // texts: drawn from the face's bold or italic style
    bool bold = false, italic = false;
};

// An elliptical arc: center + u cos t + v sin t for t from start over sweep (negative
// sweeps run the other way). Circles and circular arcs have perpendicular u and v of equal
// length.
struct DrawArc {
    Point3d center;
    Vector3d u, v;
    double start = 0.0;
    double sweep = 0.0;
};

struct DrawPrimitive {
    // lines: separate straight pieces (the pattern lines of a hatch), each two points
    enum class Kind { polyline, polygon, text, image, lines };
    Kind kind = Kind::polyline;
    std::vector<Point3d> points;     // polyline / polygon vertices; image: the four corners; lines: pairs
    std::vector<std::vector<Point3d>> holes; // further rings of a polygon, filled by the even-odd rule
    std::optional<DrawArc> arc;      // the exact curve a polyline samples (arcs, circles, ellipses)
    DrawTraits traits;               // effective traits (colour resolved, never ByLayer/ByBlock)
    // Curves (lines, arcs, circles, ellipses, splines, polylines) are drawn in the linetype of
    // their traits; every other polyline (hatch patterns, frames, markers) is continuous. The
    // pattern's lengths are in the entity's own units times patternScale (its linetype scale
    // times the scale of the blocks that draw it) in world units; the pattern starts at the
    // first point and again at each index of patternStarts (a polyline's vertices, unless its
    // linetype generation runs on through them).
    bool patterned = false;
    double patternScale = 1.0;
    std::vector<std::size_t> patternStarts;
    // A curve sampled coarsely where the view does not show it: the true length of the curve
    // from the first point to each point, in world units, by which its pattern is laid (empty:
    // the lengths of the chords are the curve's).
    std::vector<double> along;
    ObjectId entity;                 // the top-level entity that was drawn (null when not in a database)
    std::shared_ptr<const DrawClip> clip; // where it shows (null: everywhere)
    // texts
    std::wstring text;
    Point3d position;                // start of the baseline
    Vector3d direction{1, 0, 0};     // along the baseline, length = height x width factor
    Vector3d up{0, 1, 0};            // from the baseline to the top, length = height
    double height = 0.0;
    double widthFactor = 1.0;
    double oblique = 0.0;
    std::wstring fontFile;
    std::wstring bigFontFile;
    std::wstring typeface;
    // images: imageFile is where the picture was found (findImageFile), else the stored path
    ObjectId imageDef;
    std::wstring imageFile;
    bool transparent = false;
    ImageLook imageLook;
};

class DrawContext {
public:
    explicit DrawContext(Database* db = nullptr);

    // ---- traits (the entity being drawn sets them on itself) ----
    const DrawTraits& traits() const { return stack_.back().traits; }
    void setColor(int index);
    void setTrueColor(const Color& c);
    void setLayer(ObjectId layer);
    void setLineType(ObjectId linetype);
    void setLineWeight(int lw);
    void setFillType(bool filled);
    // Texts drawn from here on in the face's bold or italic style.
    void setFontStyle(bool bold, bool italic) {
        stack_.back().traits.bold = bold;
        stack_.back().traits.italic = italic;
    }

    // ---- geometry (model coordinates of the entity being drawn) ----
    bool polyline(const std::vector<Point3d>& pts);
    bool polyline(const std::vector<Point2d>& pts, double z = 0.0);
    // A polyline whose linetype pattern starts again at the given points (indices into pts).
    // along (empty, or one a point): the true length of the curve up to each point, in model
    // coordinates, where its chords are coarser than the curve (DrawPrimitive::along).
    bool polyline(const std::vector<Point3d>& pts, const std::vector<std::size_t>& patternStarts,
                  const std::vector<double>& along = {});
    // A polyline drawn in the linetype of the traits, as curves are (for entities that are no
    // curves but draw lines in their linetype: leaders, multilines, construction lines).
    bool linetypedPolyline(const std::vector<Point3d>& pts);
    // A line without end (both ways) or a ray (from the base on), clipped to the area that is
    // seen; nothing when that area is unknown.
    bool infiniteLine(const Point3d& base, const Vector3d& direction, bool bothWays);
    bool polygon(const std::vector<Point3d>& pts);
    // A filled area of several rings (outer boundaries and holes, even-odd).
    bool polygonRings(const std::vector<std::vector<Point3d>>& rings);
    bool circle(const Point3d& center, double radius, const Vector3d& normal);
    bool circularArc(const Point3d& center, double radius, const Vector3d& normal, const Vector3d& startVector,
                     double sweep);
    // An elliptical arc with the points that sample it: a polyline that keeps the exact curve
    // for the outputs that draw curves.
    bool ellipticalArc(const DrawArc& arc, const std::vector<Point3d>& samples);
    // A line of text: the baseline starts at the position; direction runs
    // along the baseline with length height x width factor, up from the
    // baseline to the top with length height (both in model coordinates).
    bool text(const Point3d& position, const Vector3d& direction, const Vector3d& up, double oblique,
              const std::wstring& s, ObjectId style);
    bool image(const std::array<Point3d, 4>& corners, ObjectId imageDef, bool transparent,
               const ImageLook& look = {});
    // Separate straight pieces, given as consecutive pairs of points: one primitive for all.
    bool lines(const std::vector<Point3d>& pairs);

    // Draws an entity (its traits resolved against the ones drawing it now).
    bool draw(const Entity& ent);
    // Block contents are drawn under the reference's transform.
    void pushModelTransform(const Matrix3d& m);
    void popModelTransform();
    // What is drawn until the matching popClip shows only within the ring (model coordinates of
    // what is being drawn), or outside it when inverted, and within the clips in force already.
    // A ring of fewer than three points clips nothing (popClip is still called).
    void pushClip(const std::vector<Point3d>& ring, bool inverted);
    // The same for a ring made once in this context for its source (a block's clip object), so
    // that the references that draw it share it.
    void pushClip(ObjectId source, const std::function<std::vector<Point3d>()>& ring, bool inverted);
    void popClip();
    const std::shared_ptr<const DrawClip>& clip() const { return clips_.back(); }
    const Matrix3d& modelTransform() const { return xforms_.back(); }

    // Skip entities on layers that are off or frozen (as the display does),
    // and with plotting on also those on non-plottable layers.
    bool honourLayerStates = true;
    bool plotting = false;
    // Chord error of arcs in model coordinates when no device is known; 0 means 1/2000 of
    // the radius.
    double maxDeviation = 0.0;
    // The size of one pixel of the device drawn for, in world units; 0: unknown. Nothing finer
    // is generated: curves are sampled to a chord error of half a pixel (finely only where the
    // view area can show them), hatch lines closer than a pixel become a fill of the hatch area,
    // and the vertices of a polyline or polygon within a pixel of the one before are dropped.
    double devicePixel = 0.0;
    // The chord error to sample curves with, in the coordinates of the entity being drawn (the
    // blocks drawing it scale it): half a device pixel, else maxDeviation.
    double chordError() const;
    // The view area as seen in a plane of the entity being drawn (planeToModel maps the plane's
    // points, at the elevation, to model coordinates), when drawing for a device with a known
    // view area and the plane is not seen edge-on.
    bool viewBoxIn(const Matrix3d& planeToModel, double elevation, PlaneBox& box) const;
    bool isDragging = false;
    // The area of the drawing that is seen (plotted), in world coordinates; empty when unknown.
    Extents3d viewArea;
    // The height of the view drawn for (what a plot sees of the space, without margins), in
    // world units; 0: unknown. Points of a relative size take their size from it.
    double viewHeight = 0.0;
    // The plot's budget of generated geometry. With one, a hatch draws its pattern as one
    // primitive of Kind::lines, or its boundary when the pattern does not fit. Without one,
    // primitives count against the budget of the operation in force (NestingBudget), if any.
    GenerationBudget* budget = nullptr;
    // The budget primitives count against now: the one above, or the operation's.
    GenerationBudget* countedBudget() const;
    // True when the budget has no room left: contents of blocks are no longer drawn.
    bool budgetFull() const;

    // Drawing for a view (viewArea known, not measuring): what misses the view is skipped, an
    // entity of block contents by its box, the contents of a reference by theirs.
    bool cullsToView() const { return !viewArea.isEmpty() && !measuring && !contentsInView; }
    // The view sees (x and y) / holds the box in world coordinates; true without a view.
    bool seesWorldBox(const Extents3d& box) const;
    bool viewCovers(const Extents3d& box) const;
    // Set while block contents that lie wholly inside the view are drawn: no entity of them is
    // tested.
    bool contentsInView = false;
    // Definitions with at least this many entities are asked for what lies near the view.
    static constexpr std::size_t kIndexedContents = 1024;
    // The entities of a block definition that lie near the box (the view in the block's
    // coordinates), in drawing order; false when not known (all are tested).
    std::function<bool(ObjectId block, const PlaneBox& box, std::vector<ObjectId>& near)> contentsNear;

    // Measuring: every primitive is folded into measured() and dropped (a text as far as a
    // line of it reaches), and block references add the box of their contents, measured once
    // per operation, instead of drawing them.
    bool measuring = false;
    const Extents3d& measured() const { return measured_; }
    // Adds a box in model coordinates of the entity being drawn (while measuring).
    void measuredBox(const Extents3d& box);

    // With a sink, each primitive goes there as it is added and is not kept, so that what a
    // context holds stays one primitive however much an entity draws.
    std::function<void(DrawPrimitive&&)> sink;

    const std::vector<DrawPrimitive>& primitives() const { return prims_; }
    void clear() { prims_.clear(); }
    Database* database() const { return db_; }

private:
    struct Level {
        DrawTraits traits;       // what primitives are drawn with now (ByBlock inside resolves to it)
        ObjectId effectiveLayer; // the layer of this level (layer "0" inside a block resolves to it)
        ObjectId topEntity;
        bool curve = false;      // drawing a curve, at this scale of the blocks drawing it
        double curveScale = 1.0;
    };
    Point3d toWorld(const Point3d& p) const;
    bool resolveEntityTraits(const Entity& ent, Level& level) const;
    DrawPrimitive makePolyline(const std::vector<Point3d>& pts) const;
    void add(DrawPrimitive p);
    // A primitive drawn in the linetype of its traits, at the scale of the blocks drawing it.
    void pattern(DrawPrimitive& p) const;
    void thin(DrawPrimitive& p) const;
    void fold(const DrawPrimitive& p);
    // Points on an elliptical arc in world coordinates, within half a device pixel of it where
    // the view area may show it; elsewhere chords that stay out of the view area.
    std::vector<Point3d> arcSamples(const DrawArc& worldArc, std::vector<double>* along = nullptr) const;
    Database* db_;
    std::vector<Level> stack_;
    std::vector<Matrix3d> xforms_;
    std::vector<std::shared_ptr<const DrawClip>> clips_{nullptr};
    std::map<ObjectId, std::shared_ptr<const std::vector<Point3d>>> clipRings_; // by their source
    std::vector<DrawPrimitive> prims_;
    Extents3d measured_;
};

} // namespace cad
