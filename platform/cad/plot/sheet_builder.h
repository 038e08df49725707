// The builder of a plotted sheet, shared by the files that lay a sheet out: sheet.cpp (the
// sheet and the flow of its items), sheet_placement.cpp (the plot's place on the paper and
// the paper's range), sheet_clips.cpp (viewport and block clips), sheet_dashes.cpp (dashed
// strokes and linetypes), sheet_pictures.cpp (picture files and their pixels) and
// sheet_charges.cpp (what the sheet charges to the plot's budget). Private to the plot side.
#pragma once

#include "render.h"
#include "writers_common.h"

#include "../src/internal.h"
#include "cad/draw_context.h"
#include "cad/other_entities.h"
#include "cad/plot_settings.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "os/file_system.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace cad::plot::sheet_builder {

struct Placement {
    Matrix3d toPaper;        // display coordinates of the plotted space -> paper
    ClipBox clip;            // the plotted area on the paper, within the printable area
    double scale = 1.0;      // paper units per drawing unit
    double unitsPerMm = 1.0; // paper units per millimetre of the sheet (lineweights)
    Extents3d measured;      // the extents of the plotted space's entities, when the plot measured them
};

inline ClipBox intersect(const ClipBox& a, const ClipBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Where a layout's plot lies on the paper, at what scale; refused with a message when the
// paper or the plot area leaves nothing to plot.
Status place(const Layout& layout, const PlotSettings& ps, const MediaInfo& media, bool isCurrent,
             Placement& out, std::wstring& message);

// The model seen through a viewport, as paper-space coordinates (plan views).
Matrix3d viewportTransform(const Viewport& vp);

// The boundary of a viewport clipped by an entity of its paper space, as rings on the paper;
// none when the viewport is a rectangle.
std::vector<std::vector<Point2d>> viewportBoundary(const Viewport& vp, const Matrix3d& toPaper,
                                                   double tolerance);

// The pixels one plotted sheet decodes its pictures into, apart from its hatch lines and
// dashes: pictures covering an A0 sheet at 300 dpi (9,933 x 14,043, 139.5 million pixels) fit
// with room to spare, and the memory of a sheet's pictures stays bounded however the drawing
// is made.
using PictureBudget = UnitBudget<160'000'000>;

class SheetBuilder {
public:
    SheetBuilder(const PlotSettings& ps, double unitsPerMm, Sheet& sheet, Database* db);

    // Draws the entities of a space into the sheet (with a transform that comes before the
    // placement, for viewports) clipped at the box. measured: the extents of the space's
    // entities where they are known (empty: not known).
    void drawSpace(ObjectId spaceId, const Matrix3d& toPaper, const ClipBox& clip, double scale,
                   const Viewport* through, const std::set<ObjectId>& skip, const Extents3d& measured = {});

    // True when a picture was drawn with fewer pixels, or as its frame, for want of pixels.
    bool picturesSpent() const { return pixels_.spent(); }

    // The boundary of the viewport whose view is drawn next, when it is no rectangle (its rings
    // in paper coordinates; none: no such boundary). What the view draws shows only within it.
    void setViewClip(std::vector<std::vector<Point2d>> rings);

    // The size of a device pixel on the paper.
    double pixelOnPaper() const;

private:
    // A stretch of a dashed stroke, and how far into the pattern (paper units) it begins.
    struct DashRun {
        std::vector<Point2d> path;
        double phase = 0.0;
    };

    // What the sheet knows of a picture file: read once, judged by its header once, and said
    // once on the command line when it is plotted as its frame alone. One file is one entry
    // however its images spell its path (case, "." and "..", slashes, relative to the drawing,
    // a link): its images are drawn by the first spelling met, so that it is decoded once.
    struct PictureFile {
        bool usable = false;
        std::wstring path;               // the spelling its images are drawn by
        int width = 0, height = 0;       // what the file states
        int askWidth = 0, askHeight = 0; // the largest size any of its images is shown at
        std::uint64_t charged = 0;       // the pixels it is decoded with at that size
    };

    // sheet.cpp: the items and their looks.
    void add(const DrawPrimitive& p, const Matrix3d& m, const ClipBox& clip);
    Rgb objectColor(const Color& c, int& index) const;
    double widthOf(const DrawTraits& t, int index) const;
    bool joinPrevious(SheetItem& item);

    // sheet_placement.cpp: the paper's range.
    bool fitForPaper(SheetItem& item, ObjectId entity);
    void sayLeftOut(ObjectId entity, const wchar_t* why);

    // sheet_clips.cpp
    bool applyClips(const DrawPrimitive& p, const Matrix3d& m, SheetItem& item);
    std::shared_ptr<const ClipShape> clipShape(const DrawClip& c, const Matrix3d& m, Vector2d& shift, bool& refused);

    // sheet_dashes.cpp
    void applyLinetype(const DrawPrimitive& p, const Matrix3d& m, SheetItem& item);
    void cutDashesToView(SheetItem& item);
    std::vector<DashRun> dashRuns(const DrawPrimitive& p, const Matrix3d& m,
                                  const std::vector<Point2d>& path) const;
    void placeLinetypeTexts(const LinetypeTableRecord& lt, double unit, const Matrix3d& m,
                            const SheetItem& stroke, double phase);

    // sheet_pictures.cpp
    PictureFile& pictureFile(const std::wstring& file);
    bool grantPixels(SheetItem& item);

    // sheet_charges.cpp: the plot's budget of generated geometry.
    bool chargeItems(std::initializer_list<const SheetItem*> items);
    bool chargePoints(std::uint64_t points);
    bool chargeDashes(std::uint64_t dashes);
    bool charge(std::uint64_t units);

    static Point2d map(const Matrix3d& m, const Point3d& p) {
        Point3d q = p.transformedBy(m);
        return {q.x, q.y};
    }
    static Vector2d mapVector(const Matrix3d& m, const Vector3d& v) {
        Vector3d q = v.transformedBy(m);
        return {q.x, q.y};
    }
    static bool sameBox(const ClipBox& a, const ClipBox& b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    }

    const PlotSettings& ps_;
    Sheet& sheet_;
    Database* db_;
    double unitsPerMm_;
    PlotStyleTable table_;
    const PlotStyleTable* styles_ = nullptr;
    int defaultLw_ = 25;
    bool imageFrames_ = true;
    double ltscale_ = 1.0;          // LTSCALE
    bool psltscale_ = true;         // PSLTSCALE
    double ltUnit_ = 1.0;           // paper units per unit of linetype length in the space being drawn
    std::vector<SheetItem> extras_; // the texts of a complex linetype, after their stroke
    std::set<ObjectId> unfit_;      // entities whose drawing was left out (sayLeftOut), said once
    std::size_t joinedTo_ = 0;      // the item count when strokes were last joined, and the points
    std::size_t joined_ = 0;
    GenerationBudget* geometry_ = nullptr;       // the plot's budget of generated geometry
    std::shared_ptr<const ClipRegion> viewClip_; // the boundary of the viewport drawn now
    struct LastClip {
        bool made = false;
        std::shared_ptr<const DrawClip> clip; // the primitive's clips
        ClipBox within;                       // the box they narrowed
        std::shared_ptr<const ClipRegion> region;
        ClipBox box;
    } lastClip_;
    // The shapes of block clips made so far: by the ring and the placement's turn, scale and
    // tilt, with the ring held (so that its address names no other) and the placement's offset.
    using ShapeKey = std::tuple<const void*, double, double, double, double, double, double>;
    struct MadeShape {
        std::shared_ptr<const std::vector<Point3d>> ring;
        Vector2d at;
        std::shared_ptr<const ClipShape> shape;
    };
    std::map<ShapeKey, MadeShape> shapes_;
    // The rings refused (fitClipRing) for a placement (by its key and offset), each held.
    using RefusedKey = std::tuple<ShapeKey, double, double>;
    std::map<RefusedKey, std::shared_ptr<const std::vector<Point3d>>> refused_;
    // What the shapes of a ring are alike in, by the ring and the lengths of the placement's
    // axes and the angle between them (what a turn or a mirror keeps).
    std::map<std::tuple<const void*, double, double, double>, std::shared_ptr<ClipFacts>> facts_;
    PictureBudget pixels_;                                   // the pixels its pictures are decoded with
    std::map<os::FileIdentity, PictureFile> pictureFiles_;   // the files read, by identity
    std::map<std::wstring, PictureFile> unreadablePictures_; // spellings that could not be read
    std::map<std::wstring, PictureFile*> pictureSpellings_;  // each spelling met, to its file
};

} // namespace cad::plot::sheet_builder
