// Laying out a plotted sheet: plot area, scale, placement, rotation, clipping, and the
// drawing's primitives with their plotted colours and lineweights.
#include "render.h"
#include "writers_internal.h"

#include "../live/live.h"
#include "../src/internal.h"
#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/curves.h"
#include "cad/document.h"
#include "cad/draw_context.h"
#include "cad/editor.h"
#include "cad/entity.h"
#include "cad/other_entities.h"
#include "cad/plot_settings.h"
#include "cad/spatial_index.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "cad/text.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/picture.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>
#include <map>
#include <numbers>
#include <set>
#include <tuple>

namespace cad::plot {

namespace {

// The thinnest line of a device, in millimetres (raster devices: one pixel).
constexpr double kThinnestMm = 0.05;
// The widest lineweight, in millimetres.
constexpr double kWidestLineMm = 2.11;
// The most dashes one curve is drawn with; a finer pattern draws it continuous.
constexpr double kMaxDashes = 5000.0;

struct Placement {
    Matrix3d toPaper;        // display coordinates of the plotted space -> paper
    ClipBox clip;            // the plotted area on the paper, within the printable area
    double scale = 1.0;      // paper units per drawing unit
    double unitsPerMm = 1.0; // paper units per millimetre of the sheet (lineweights)
};

ClipBox intersect(const ClipBox& a, const ClipBox& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

bool entityExtents(Database* db, ObjectId spaceId, Extents3d& ext) {
    auto* space = peekAs<BlockTableRecord>(spaceId);
    if (!space) return false;
    (void)db;
    for (ObjectId id : space->allEntityIds()) {
        auto* e = peekAs<Entity>(id);
        if (!e || e->isErased() || e->visibility() == Visibility::invisible) continue;
        if (auto* vp = dynamic_cast<Viewport*>(e); vp && vp->number() == 1) continue;
        Extents3d x;
        if (e->getGeomExtents(x) == Status::ok && !x.isEmpty()) ext.addExt(x);
    }
    return !ext.isEmpty();
}

// The rotation of the plot in its box of a x b (before rotation) by quarter turns.
Matrix3d quarterTurn(int r, double a, double b) {
    Matrix3d m;
    switch (r & 3) {
    case 1: // (x, y) -> (b - y, x)
        m = Matrix3d::translation({b, 0, 0}) * Matrix3d::rotation(std::numbers::pi / 2, Vector3d::zAxis());
        break;
    case 2: // (x, y) -> (a - x, b - y)
        m = Matrix3d::translation({a, b, 0}) * Matrix3d::rotation(std::numbers::pi, Vector3d::zAxis());
        break;
    case 3: // (x, y) -> (y, a - x)
        m = Matrix3d::translation({0, a, 0}) *
            Matrix3d::rotation(3 * std::numbers::pi / 2, Vector3d::zAxis());
        break;
    default:
        break;
    }
    return m;
}

Status place(const Layout& layout, const PlotSettings& ps, const MediaInfo& media, bool isCurrent,
             Placement& out, std::wstring& message) {
    Database* db = layout.database();
    ClipBox printable{media.printLeft, media.printBottom, media.printRight, media.printTop};
    if (printable.isEmpty()) {
        message = L"The paper has no printable area.";
        return Status::invalidInput;
    }
    double pw = printable.x1 - printable.x0, ph = printable.y1 - printable.y0;
    // Custom scales and offsets are given in the paper's units (inches are taken to millimetres).
    double scaleUnit = ps.plotPaperUnits == int(PlotPaperUnits::inches) ? 25.4 : 1.0;
    // A picture has no paper of its own: the plotted space is its sheet, with a unit of that
    // space taken as a millimetre of paper (an inch when the paper units are inches). So its
    // lineweights keep their share of the sheet whatever its pixel count or resolution.
    auto setUnitsPerMm = [&] { out.unitsPerMm = media.pixels ? out.scale / scaleUnit : 1.0; };

    Vector3d target(0, 0, 0);
    if (isCurrent) {
        Point3d t;
        if (getVar(L"TARGET", t) == Status::ok) {
            Point3d w;
            if (editor().trans(t, CoordSys::ucs, CoordSys::wcs, false, w)) t = w;
            target = Vector3d(t.x, t.y, t.z);
        }
    }

    // Paper-space layouts plotted as "layout": the paper at full size.
    if (ps.plotType == int(PlotType::layout) && !layout.isModelLayout()) {
        double k = scaleUnit;
        out.scale = k;
        out.toPaper = Matrix3d::translation({printable.x0 + ps.plotOrigin.x * scaleUnit,
                                             printable.y0 + ps.plotOrigin.y * scaleUnit, 0}) *
                      Matrix3d::scaling(k);
        out.clip = printable;
        setUnitsPerMm();
        return Status::ok;
    }

    Extents3d area;
    switch (PlotType(ps.plotType)) {
    case PlotType::window:
        area = Extents3d(Point3d(ps.plotWindowMin.x, ps.plotWindowMin.y, 0),
                         Point3d(ps.plotWindowMax.x, ps.plotWindowMax.y, 0));
        break;
    case PlotType::limits:
        area = Extents3d(Point3d(layout.limMin.x, layout.limMin.y, 0),
                         Point3d(layout.limMax.x, layout.limMax.y, 0));
        break;
    case PlotType::display:
        if (isCurrent) {
            area = editor().viewBoxDcs();
            break;
        }
        [[fallthrough]];
    default: {
        Extents3d ext;
        if (entityExtents(db, layout.getBlockTableRecordId(), ext)) {
            Matrix3d toDcs = Matrix3d::translation(-target);
            ext.transformBy(toDcs);
        }
        area = ext;
        break;
    }
    }
    if (area.isEmpty() || area.width() <= 0 || area.height() <= 0) {
        message = L"The plot area is empty.";
        return Status::invalidInput;
    }
    double aw = area.width(), ah = area.height();
    int r = ps.plotRotation & 3;
    double rw = (r & 1) ? ah : aw, rh = (r & 1) ? aw : ah;
    double k = 0.0;
    bool fit =
        plotFlag(ps, PlotFlag::useStandardScale) && ps.standardScaleType == int(StdScaleType::scaleToFit);
    if (fit)
        k = std::min(pw / rw, ph / rh);
    else if (plotFlag(ps, PlotFlag::useStandardScale))
        k = (ps.standardScale > 0 ? ps.standardScale : 1.0) * scaleUnit;
    else if (ps.customScaleDenominator > 0)
        k = ps.customScaleNumerator / ps.customScaleDenominator * scaleUnit;
    if (!(k > 0) || !std::isfinite(k) || !std::isfinite(rw * k) || !std::isfinite(rh * k)) {
        message = (k > 0 && std::isfinite(k)) || !std::isfinite(rw) || !std::isfinite(rh)
                      ? L"The plot area is too large to plot: its size is past the range of numbers."
                      : L"The plot scale is not valid.";
        return Status::invalidInput;
    }
    double bw = rw * k, bh = rh * k;
    double ox, oy;
    if (plotFlag(ps, PlotFlag::plotCentered)) {
        ox = printable.x0 + (pw - bw) / 2;
        oy = printable.y0 + (ph - bh) / 2;
    } else {
        ox = printable.x0 + ps.plotOrigin.x * scaleUnit;
        oy = printable.y0 + ps.plotOrigin.y * scaleUnit;
    }
    out.scale = k;
    out.toPaper = Matrix3d::translation({ox, oy, 0}) * quarterTurn(r, aw * k, ah * k) * Matrix3d::scaling(k) *
                  Matrix3d::translation({-area.minPoint().x, -area.minPoint().y, 0}) *
                  Matrix3d::translation(-target);
    out.clip = intersect({ox, oy, ox + bw, oy + bh}, printable);
    setUnitsPerMm();
    return Status::ok;
}

// The model seen through a viewport, as paper-space coordinates (plan views).
Matrix3d viewportTransform(const Viewport& vp) {
    double s = vp.customScale();
    Point3d c = vp.centerPoint();
    return Matrix3d::translation({c.x, c.y, 0}) * Matrix3d::scaling(s) *
           Matrix3d::translation({-vp.viewCenter().x, -vp.viewCenter().y, 0}) *
           Matrix3d::rotation(-vp.twistAngle(), Vector3d::zAxis()) *
           Matrix3d::translation(-vp.viewTarget().asVector());
}

// The boundary of a viewport clipped by an entity of its paper space (a polyline, a circle, ...)
// on the paper, as the rings the entity draws; null when the viewport is a rectangle.
std::shared_ptr<const ClipRegion> viewportBoundary(const Viewport& vp, const Matrix3d& toPaper) {
    auto* boundary = vp.isNonRectClipOn() ? peekAs<Entity>(vp.nonRectClipEntityId()) : nullptr;
    if (!boundary || boundary->isErased()) return nullptr;
    DrawContext ctx(vp.database());
    ctx.honourLayerStates = false;
    ctx.draw(*boundary);
    std::vector<std::vector<Point2d>> rings;
    for (const DrawPrimitive& p : ctx.primitives()) {
        if (p.kind != DrawPrimitive::Kind::polyline && p.kind != DrawPrimitive::Kind::polygon) continue;
        std::vector<Point2d> ring;
        for (const Point3d& q : p.points) {
            Point3d r = q.transformedBy(toPaper);
            ring.push_back({r.x, r.y});
        }
        if (ring.size() >= 3) rings.push_back(std::move(ring));
    }
    if (rings.empty()) return nullptr;
    auto region = std::make_shared<ClipRegion>();
    region->layers.emplace_back(std::move(rings), false);
    return region;
}

// The pixels one plotted sheet decodes its pictures into, apart from its hatch lines and
// dashes: pictures covering an A0 sheet at 300 dpi (9,933 x 14,043, 139.5 million pixels) fit
// with room to spare, and the memory of a sheet's pictures stays bounded however the drawing
// is made.
using PictureBudget = UnitBudget<160'000'000>;

class SheetBuilder {
public:
    // unitsPerMm: paper units per millimetre of lineweight.
    SheetBuilder(const PlotSettings& ps, double unitsPerMm, Sheet& sheet, Database* db)
        : ps_(ps), sheet_(sheet), db_(db), unitsPerMm_(unitsPerMm) {
        styles_ = plotPlotStyles(ps) && !ps.currentStyleSheet.empty() &&
                          readPlotStyleTable(ps.currentStyleSheet, table_) == Status::ok
                      ? &table_
                      : nullptr;
        if (const HeaderValue* h = db->headerVar(L"$LWDEFAULT")) defaultLw_ = int(h->integer);
        double lts = db->ltscale();
        if (lts > 0 && std::isfinite(lts)) ltscale_ = lts;
        if (const HeaderValue* h = db->headerVar(L"$PSLTSCALE")) psltscale_ = h->integer != 0;
        int frame = 1;
        if (getVar(L"IMAGEFRAME", frame) == Status::ok) imageFrames_ = frame == 1;
    }

    // Draws the entities of a space into the sheet (with a transform that comes before the
    // placement, for viewports) clipped at the box.
    void drawSpace(ObjectId spaceId, const Matrix3d& toPaper, const ClipBox& clip, double scale,
                   const Viewport* through, const std::set<ObjectId>& skip) {
        auto* space = peekAs<BlockTableRecord>(spaceId);
        if (!space || clip.isEmpty()) return;
        // Linetype lengths are drawing units of the space; seen through a viewport with
        // PSLTSCALE on, they are paper-space units, the same on the sheet at any viewport scale.
        ltUnit_ =
            through && psltscale_ && through->customScale() > 0 ? scale / through->customScale() : scale;
        DrawContext ctx(db_);
        ctx.plotting = true;
        // The views of a sheet share the plot's budget of generated geometry.
        geometry_ = NestingBudget::geometry(db_);
        ctx.budget = geometry_;
        // No detail finer than a pixel of the device, in the space's units.
        ctx.devicePixel = scale > 0 && std::isfinite(scale) ? pixelOnPaper() / scale : 0.0;
        std::set<ObjectId> frozen;
        if (through) frozen.insert(through->frozenLayers.begin(), through->frozenLayers.end());
        // What the clip box sees of the space, with a margin: entities whose extents lie
        // wholly outside it are not drawn at all, so that plotting one frame of a large
        // drawing costs little more than reading the extents.
        Extents3d seen;
        bool singular = false;
        Matrix3d back = toPaper.inverse(&singular);
        if (!singular) {
            for (const Point3d& c : {Point3d(clip.x0, clip.y0, 0), Point3d(clip.x1, clip.y0, 0),
                                     Point3d(clip.x1, clip.y1, 0), Point3d(clip.x0, clip.y1, 0)})
                seen.addPoint(c.transformedBy(back));
            ctx.viewHeight = seen.height();
            // The margin holds half the widest line a plot draws (2.11 mm) besides.
            // Points whose figure's size is a share of the view reach as far past it.
            double margin = std::max({0.05 * std::max(seen.width(), seen.height()),
                                      scale > 0 && std::isfinite(scale) ? kWidestLineMm / scale : 0.0,
                                      cad::Point::figureReach(db_, ctx.viewHeight)});
            seen = Extents3d(Point3d(seen.minPoint().x - margin, seen.minPoint().y - margin, -1e300),
                             Point3d(seen.maxPoint().x + margin, seen.maxPoint().y + margin, 1e300));
        }
        // Lines without end are drawn as far as the sheet sees, and nothing the sheet does not
        // see is generated.
        ctx.viewArea = seen;
        // Large block definitions are asked, through their index, for what lies near the view.
        if (Document* indexed = seen.isEmpty() ? nullptr : docManager().documentOf(db_))
            ctx.contentsNear = [indexed](ObjectId block, const PlaneBox& box, std::vector<ObjectId>& near) {
                near = live::spaceIndex(indexed, block).touching({box.x0, box.y0}, {box.x1, box.y1});
                return true;
            };
        // A space of an open document has its spatial index: only what it finds near the
        // box is looked at, so a sheet costs the same whatever else the drawing holds.
        std::vector<ObjectId> near;
        const std::vector<ObjectId>* ids = &space->drawOrderIds();
        if (Document* doc = seen.isEmpty() ? nullptr : docManager().documentOf(db_)) {
            near = live::spaceIndex(doc, spaceId)
                       .touching({seen.minPoint().x, seen.minPoint().y}, {seen.maxPoint().x, seen.maxPoint().y});
            ids = &near;
        }
        // Each primitive goes onto the sheet as it is drawn, so that what is held at a time is
        // the sheet and one primitive.
        ctx.sink = [&](DrawPrimitive&& p) {
            if (!frozen.empty() && frozen.count(p.traits.layer)) return;
            add(p, toPaper, clip);
        };
        for (ObjectId id : *ids) {
            if (skip.count(id)) continue;
            auto* e = peekAs<Entity>(id);
            if (!e || e->isErased()) continue;
            // Only a box that holds all the entity draws may leave it out.
            Extents3d ext;
            if (!seen.isEmpty() && drawnBox(*e, ext) == BoxKind::whole && !ext.isEmpty() && !ext.intersects(seen))
                continue;
            ctx.draw(*e);
        }
    }

    // True when a picture was drawn with fewer pixels, or as its frame, for want of pixels.
    bool picturesSpent() const { return pixels_.spent(); }

    // The boundary of the viewport whose view is drawn next, when it is no rectangle (paper
    // coordinates; null: none). What the view draws shows only within it.
    void setViewClip(std::shared_ptr<const ClipRegion> region) {
        viewClip_ = std::move(region);
        lastClip_ = {};
    }

private:
    // A pixel of the device in paper units: one of a picture, a dot of the resolution on paper.
    double pixelOnPaper() const {
        if (sheet_.pixels) return 1.0;
        return sheet_.dpi > 0 && std::isfinite(sheet_.dpi) ? 25.4 / sheet_.dpi : 25.4 / 600.0;
    }

    Rgb objectColor(const Color& c, int& index) const {
        index = c.colorIndex();
        if (c.isByColor()) return c.rgb();
        // Colour 7 is the foreground colour: black on paper.
        if (index == 7 || index < 1 || index > 255) return Rgb{0, 0, 0};
        return paletteRgb(index);
    }

    double widthOf(const DrawTraits& t, int index) const {
        double mm = 0.0;
        if (printLineweights(ps_)) {
            int lw = t.lineWeight < 0 ? defaultLw_ : t.lineWeight;
            mm = lw / 100.0;
            if (styles_) {
                double styled = styles_->plotLineweight(index);
                if (styled >= 0) mm = styled;
            }
        }
        double w = mm * unitsPerMm_;
        double thinnest = sheet_.pixels ? 1.0 : kThinnestMm;
        return std::max(w, thinnest);
    }

    static Point2d map(const Matrix3d& m, const Point3d& p) {
        Point3d q = p.transformedBy(m);
        return {q.x, q.y};
    }
    static Vector2d mapVector(const Matrix3d& m, const Vector3d& v) {
        Vector3d q = v.transformedBy(m);
        return {q.x, q.y};
    }

    static bool outside(const std::vector<std::vector<Point2d>>& paths, const ClipBox& c,
                        const std::vector<Point2d>& pairs = {}) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        auto grow = [&](const Point2d& p) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        };
        for (const auto& path : paths)
            for (const auto& p : path) grow(p);
        for (const auto& p : pairs) grow(p);
        return x1 < c.x0 || x0 > c.x1 || y1 < c.y0 || y0 > c.y1;
    }

    // The length of the segment from a to b that lies inside the box.
    static double lengthInside(const Point2d& a, const Point2d& b, const ClipBox& c) {
        double t0 = 0.0, t1 = 1.0;
        return cutLineToBox(a, b - a, {c.x0, c.y0, c.x1, c.y1}, t0, t1) ? (t1 - t0) * a.distanceTo(b) : 0.0;
    }

    // A curve's linetype on its stroke: the dash array in paper units, the path cut where
    // the pattern starts again, and the texts of a complex linetype.
    void applyLinetype(const DrawPrimitive& p, const Matrix3d& m, SheetItem& item) {
        auto* lt = peekAs<LinetypeTableRecord>(p.traits.linetype);
        if (!lt || lt->dashes().empty() || item.paths.size() != 1) return;
        double unit = ltscale_ * p.patternScale * ltUnit_;
        std::vector<double> dashes;
        double offset = 0.0;
        if (!dashArray(lt->dashes(), unit, dashes, offset)) return;
        // Gaps the device cannot show leave the line continuous.
        double widestGap = 0.0;
        for (std::size_t k = 1; k < dashes.size(); k += 2) widestGap = std::max(widestGap, dashes[k]);
        if (widestGap < pixelOnPaper()) return;
        double period = 0.0;
        for (double d : dashes) period += d;
        std::vector<DashRun> runs = dashRuns(p, m, item.paths.front());
        // A pattern so fine that it would make thousands of dashes of one curve is drawn
        // continuous instead of flooding the file.
        // Only the dashes that land on the sheet count: what runs outside the clip box shows none.
        double rounds = 0.0;
        for (const DashRun& run : runs) {
            double length = 0.0;
            for (std::size_t i = 0; i + 1 < run.path.size(); ++i)
                length += lengthInside(run.path[i], run.path[i + 1], item.clip);
            rounds += std::ceil(length / period);
        }
        if (!std::isfinite(rounds) || rounds * double(dashes.size() / 2) > kMaxDashes) return;
        // Within the sheet's budget; past it the curve is drawn continuous.
        if (geometry_ &&
            !geometry_->takePieces(std::uint64_t(rounds) * std::uint64_t(std::max<std::size_t>(1, dashes.size() / 2)),
                                   false))
            return;
        item.dashes = std::move(dashes);
        item.dashOffset = offset;
        if (runs.size() > 1 && item.arc) item.arc.reset();
        // The runs that start the pattern afresh are the item's paths; each run that starts
        // within the pattern is a stroke of its own, begun that far into it.
        item.paths.clear();
        std::vector<SheetItem> within;
        std::vector<double> phases;
        for (DashRun& run : runs) {
            if (run.phase == 0.0) {
                item.paths.push_back(std::move(run.path));
                continue;
            }
            SheetItem part = item;
            part.paths = {std::move(run.path)};
            part.dashOffset = std::fmod(offset + run.phase, period);
            within.push_back(std::move(part));
            phases.push_back(run.phase);
        }
        if (!lt->elements().empty()) {
            placeLinetypeTexts(*lt, unit, m, item, 0.0);
            for (std::size_t k = 0; k < within.size(); ++k) placeLinetypeTexts(*lt, unit, m, within[k], phases[k]);
        }
        // The runs go right after the item, before the texts of its pattern.
        extras_.insert(extras_.begin(), std::make_move_iterator(within.begin()),
                       std::make_move_iterator(within.end()));
    }

    // A new item of a kind drawn as another is: its colour, clip and region.
    static SheetItem drawnLike(const SheetItem& other, SheetItem::Kind kind) {
        SheetItem item;
        item.kind = kind;
        item.color = other.color;
        item.clip = other.clip;
        item.region = other.region;
        return item;
    }

    // A dashed stroke and the stretches of it among the extras, cut to what the sheet may show of
    // them (their clip grown by their width and a pixel, for the caps) before their pattern is
    // laid, where they reach far out of it: a line far longer than the view costs the dashes in
    // the view, and what the writers are given stays near the paper. Each piece that starts
    // within the pattern is a stroke of its own; the stroke keeps the first.
    void cutDashesToView(SheetItem& item) {
        auto pieces = [&](SheetItem& stroke) {
            const double grow = stroke.width + pixelOnPaper();
            const ClipBox& c = stroke.clip;
            // A path that stays within the clip's size of it keeps its exact curve, whole.
            const double reach = std::max(c.x1 - c.x0, c.y1 - c.y0);
            std::vector<SheetItem> out;
            for (DashedStretch& s : dashesNear(stroke.paths, stroke.dashes, stroke.dashOffset,
                                               {c.x0 - grow, c.y0 - grow, c.x1 + grow, c.y1 + grow},
                                               {c.x0 - reach, c.y0 - reach, c.x1 + reach, c.y1 + reach})) {
                SheetItem piece = drawnLike(stroke, SheetItem::Kind::stroke);
                piece.width = stroke.width;
                piece.paths = std::move(s.paths);
                if (s.whole) piece.arc = stroke.arc;
                if (s.dashed) {
                    piece.dashes = stroke.dashes;
                    piece.dashOffset = s.offset;
                }
                out.push_back(std::move(piece));
            }
            return out;
        };
        std::vector<SheetItem> first = pieces(item);
        std::vector<SheetItem> extras;
        if (first.empty()) {
            item.paths.clear();
            item.arc.reset();
        } else {
            item = std::move(first.front());
            std::move(first.begin() + 1, first.end(), std::back_inserter(extras));
        }
        for (SheetItem& extra : extras_) {
            if (extra.kind != SheetItem::Kind::stroke || extra.dashes.empty()) {
                extras.push_back(std::move(extra));
                continue;
            }
            for (SheetItem& piece : pieces(extra)) extras.push_back(std::move(piece));
        }
        extras_ = std::move(extras);
    }

    // A stretch of a dashed stroke, and how far into the pattern (paper units) it begins.
    struct DashRun {
        std::vector<Point2d> path;
        double phase = 0.0;
    };

    // The stretches a dashed stroke is drawn in: the pieces between the pattern's starts, each
    // cut further where its chords have come out shorter than the curve by a pixel and a half of
    // the device (the coarse chords of a curve outside the view; the fine chords of a whole
    // circle in the view fall short by about one), the next stretch beginning as far into the
    // pattern as the curve's true length there says. So the dashes in the view lie where a plot
    // of the whole curve has them.
    std::vector<DashRun> dashRuns(const DrawPrimitive& p, const Matrix3d& m, const std::vector<Point2d>& path) const {
        std::vector<DashRun> runs;
        const bool measured = p.along.size() == path.size();
        const double k = mapVector(m, Vector3d(1, 0, 0)).length(); // paper units a world unit
        const double tolerance = 1.5 * pixelOnPaper();
        auto piece = [&](std::size_t from, std::size_t to) {
            std::size_t start = from;
            double chords = 0.0;
            for (std::size_t j = from + 1; measured && j < to; ++j) {
                chords += path[j].distanceTo(path[j - 1]);
                const double curve = (p.along[j] - p.along[start]) * k;
                if (!(std::fabs(curve - chords) > tolerance)) continue;
                runs.push_back({std::vector<Point2d>(path.begin() + std::ptrdiff_t(start),
                                                     path.begin() + std::ptrdiff_t(j) + 1),
                                start == from ? 0.0 : (p.along[start] - p.along[from]) * k});
                start = j;
                chords = 0.0;
            }
            runs.push_back({std::vector<Point2d>(path.begin() + std::ptrdiff_t(start),
                                                 path.begin() + std::ptrdiff_t(to) + 1),
                            start == from ? 0.0 : (p.along[start] - p.along[from]) * k});
        };
        std::size_t from = 0;
        for (std::size_t at : p.patternStarts) {
            if (at <= from || at + 1 >= path.size()) continue;
            piece(from, at);
            from = at;
        }
        piece(from, path.size() - 1);
        return runs;
    }

    // The texts of a complex linetype along the pieces of a stroke: each at the end of its
    // element in every round of the pattern. Shapes need their shape files and are left out.
    // phase: how far into the pattern (paper units) each path of the stroke begins.
    void placeLinetypeTexts(const LinetypeTableRecord& lt, double unit, const Matrix3d& m,
                            const SheetItem& stroke, double phase) {
        const std::vector<double>& pattern = lt.dashes();
        const std::vector<LinetypeElement>& elements = lt.elements();
        double period = 0.0;
        for (double d : pattern) period += std::fabs(d) * unit;
        Vector2d worldX = mapVector(m, Vector3d(1, 0, 0));
        double worldAngle = std::atan2(worldX.y, worldX.x);
        for (const auto& piece : stroke.paths) {
            double end = 0.0; // where the element ends within the pattern
            for (std::size_t k = 0; k < pattern.size() && k < elements.size(); ++k) {
                end += std::fabs(pattern[k]) * unit;
                const LinetypeElement& e = elements[k];
                auto* style = peekAs<TextStyleTableRecord>(e.style);
                if (!(e.flags & 2) || e.text.empty() || !style) continue;
                double height = e.scale * (style->textSize() > 0 ? style->textSize() : 1.0) * unit;
                if (!(height > 0) || !std::isfinite(height)) continue;
                double width = style->xScale() > 0 ? style->xScale() : 1.0;
                // Walk the piece once, placing this element's text in every round that may reach
                // the clip: the rounds of a line far beyond it are passed over at once.
                const double em = capitalScale();
                const double reach = unit * (std::fabs(e.xOffset) + std::fabs(e.yOffset)) +
                                     height * em * (std::max(width, 1.0) * double(e.text.size() + 2) + 2.0);
                const PlaneBox near{stroke.clip.x0 - reach, stroke.clip.y0 - reach, stroke.clip.x1 + reach,
                                    stroke.clip.y1 + reach};
                double along = 0.0, next = end - std::fmod(phase, period);
                if (next < 0) next += period;
                for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
                    Point2d a = piece[i], b = piece[i + 1];
                    double step = a.distanceTo(b);
                    if (!(step > 0)) continue;
                    Vector2d t = (b - a) * (1.0 / step);
                    double t0 = 0.0, t1 = 1.0;
                    if (!cutLineToBox(a, b - a, near, t0, t1)) {
                        along += step;
                        continue;
                    }
                    if (next < along + t0 * step) next += std::floor((along + t0 * step - next) / period) * period;
                    while (next <= along + t1 * step + 1e-9) {
                        Point2d at = a + t * (next - along);
                        double angle =
                            (e.flags & 1) ? worldAngle + e.rotation : std::atan2(t.y, t.x) + e.rotation;
                        Vector2d dir(std::cos(angle), std::sin(angle)), up(-dir.y, dir.x);
                        Vector2d lineUp(-t.y, t.x);
                        SheetItem text = drawnLike(stroke, SheetItem::Kind::text);
                        text.text = e.text;
                        text.pos = at + t * (e.xOffset * unit) + lineUp * (e.yOffset * unit);
                        text.dir = dir * (height * width);
                        text.up = up * height;
                        double oblique = style->obliquingAngle();
                        if (oblique != 0.0) text.up = text.up + dir * (height * std::tan(oblique));
                        if (!std::isfinite(text.pos.x) || !std::isfinite(text.pos.y) ||
                            !std::isfinite(text.up.x) || !std::isfinite(text.up.y) || !std::isfinite(angle)) {
                            next += period;
                            continue;
                        }
                        text.paths.push_back({text.pos, text.pos + text.dir * em, text.pos + text.up * em});
                        if (!outside(text.paths, text.clip)) {
                            text.paths.clear();
                            extras_.push_back(std::move(text));
                        }
                        next += period;
                    }
                    along += step;
                }
            }
        }
    }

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

    PictureFile& pictureFile(const std::wstring& file) {
        auto known = pictureSpellings_.find(file);
        if (known != pictureSpellings_.end()) return *known->second;
        const std::wstring quoted = L"The picture \"" + file + L"\"";
        const std::wstring framed = L"; its frame is plotted in its place.";
        std::string bytes;
        os::FileIdentity identity;
        // Only a regular file is read: a pipe would wait for a writer, a device may never end.
        const os::Status read = file.empty()
                                    ? os::Status::notFound
                                    : os::readRegularFile(file, os::kMaxPictureFileBytes, bytes, &identity);
        if (read != os::Status::ok) {
            PictureFile& f = unreadablePictures_[file];
            pictureSpellings_[file] = &f;
            f.path = file;
            if (read == os::Status::accessDenied)
                reportLine(quoted + L" is not a regular file" + framed);
            else if (read == os::Status::moreData)
                reportLine(quoted + L" holds more than " + std::to_wstring(os::kMaxPictureFileBytes) +
                           L" bytes" + framed);
            else
                reportLine(quoted + L" was not found" + framed);
            return f;
        }
        auto [entry, fresh] = pictureFiles_.try_emplace(identity);
        PictureFile& f = entry->second;
        pictureSpellings_[file] = &f;
        if (!fresh) return f;
        f.path = file;
        os::PictureHeader header;
        switch (os::readPictureHeader(bytes, header)) {
        case os::PictureResult::ok:
            f.usable = true;
            f.width = header.width;
            f.height = header.height;
            break;
        case os::PictureResult::tooLarge: {
            const std::wstring size = std::to_wstring(header.width) + L" x " + std::to_wstring(header.height);
            if (std::uint64_t(header.width) * std::uint64_t(header.height) > os::kMaxPicturePixels)
                reportLine(quoted + L" states " + size + L" pixels, more than " +
                           std::to_wstring(os::kMaxPicturePixels) + framed);
            else
                reportLine(quoted + L" states " + size + L" pixels in " + std::to_wstring(header.statedBytes) +
                           L" bytes, more than " + std::to_wstring(header.mostBytes) + framed);
            break;
        }
        case os::PictureResult::notAPicture:
            reportLine(quoted + L" cannot be read as a picture (PNG or JPEG)" + framed);
            break;
        }
        return f;
    }

    // The pixels a picture is decoded with: what the sheet's resolution shows of it (never more
    // than the file holds), taken from the sheet's budget of picture pixels. A file is decoded
    // once for the sheet, at the largest size its images are shown at, and charged for that
    // size alone. With too little left, fewer pixels, down to a sixteenth of a side. False when
    // the picture is drawn as its frame alone: not found, refused by its header, or too few
    // pixels left.
    bool grantPixels(SheetItem& item) {
        PictureFile& f = pictureFile(item.file);
        if (!f.usable) return false;
        double ppu = picturePixelsPerUnit(sheet_);
        auto side = [](double want, int have) {
            return std::clamp(int(std::ceil(std::min(want, 1e9))), 1, have);
        };
        int w = side(item.u.length() * ppu, f.width), h = side(item.v.length() * ppu, f.height);
        for (int halving = 0; halving <= 4; ++halving) {
            int askW = std::max(f.askWidth, w), askH = std::max(f.askHeight, h), dw = 0, dh = 0;
            os::reducedSize(f.width, f.height, askW, askH, dw, dh);
            std::uint64_t area = std::uint64_t(dw) * std::uint64_t(dh);
            if (pixels_.take(area > f.charged ? area - f.charged : 0)) {
                if (halving > 0) pixels_.refuse();
                f.askWidth = askW, f.askHeight = askH;
                f.charged = std::max(f.charged, area);
                item.file = f.path;
                item.pixelWidth = w;
                item.pixelHeight = h;
                return true;
            }
            w = std::max(1, w / 2), h = std::max(1, h / 2);
        }
        pixels_.refuse();
        return false;
    }

    // What a primitive's clips (the clips of the blocks that draw it, the boundary of the
    // viewport) leave of the sheet: the region they make on the item, and its box narrowed to
    // what the clips that are not inverted may show. False when nothing is left, or when the
    // plot's budget has no room for the clip: the item is then left out.
    bool applyClips(const DrawPrimitive& p, const Matrix3d& m, SheetItem& item) {
        if (!p.clip && !viewClip_) return true;
        // The primitives of one reference's contents come one after another: the last clip is
        // kept with what it made (holding it, so that its address names no other clip).
        if (!lastClip_.made || lastClip_.clip != p.clip || !sameBox(lastClip_.within, item.clip)) {
            auto region = std::make_shared<ClipRegion>();
            if (viewClip_) region->layers = viewClip_->layers;
            for (const DrawClip* c = p.clip.get(); c; c = c->outer.get()) {
                Vector2d shift;
                std::shared_ptr<const ClipShape> shape = clipShape(*c, m, shift);
                if (!shape) return false;
                region->layers.emplace_back(std::move(shape), shift, c->inverted);
            }
            ClipBox box = item.clip;
            std::uint64_t points = 0;
            for (const ClipLayer& layer : region->layers) {
                points += layer.shape->points();
                if (layer.inverted) continue;
                const ClipBox& b = layer.shape->box();
                box = intersect(box, {b.x0 + layer.shift.x, b.y0 + layer.shift.y, b.x1 + layer.shift.x,
                                      b.y1 + layer.shift.y});
            }
            // Each place a region is used at, the outputs draw its rings.
            if (!chargePoints(points)) return false;
            lastClip_ = {true, p.clip, item.clip, std::move(region), box};
        }
        item.region = lastClip_.region;
        item.clip = lastClip_.box;
        return !item.clip.isEmpty();
    }

    // The rings of a block's clip on the sheet, made once for each ring and placement on the
    // paper but for a shift (the references of an array share it), with no detail finer than
    // half a pixel of the device; its points are charged where it is made. shift: where this
    // placement puts the shape. Null when the budget has no room for it.
    std::shared_ptr<const ClipShape> clipShape(const DrawClip& c, const Matrix3d& m, Vector2d& shift) {
        const Matrix3d place = m * c.toWorld;
        const ShapeKey key{c.ring.get(), place(0, 0), place(0, 1), place(0, 2), place(1, 0), place(1, 1), place(1, 2)};
        const Vector2d at(place(0, 3), place(1, 3));
        auto found = shapes_.find(key);
        if (found != shapes_.end()) {
            shift = at - found->second.at;
            return found->second.shape;
        }
        if (!chargePoints(c.ring->size())) return nullptr;
        std::vector<Point2d> ring;
        ring.reserve(c.ring->size());
        for (const Point3d& q : *c.ring) ring.push_back(map(place, q));
        std::vector<std::vector<Point2d>> rings;
        rings.push_back(thinRing(ring, pixelOnPaper() / 2));
        auto shape = std::make_shared<const ClipShape>(std::move(rings));
        shapes_[key] = {c.ring, at, shape};
        shift = Vector2d(0, 0);
        return shape;
    }

    // Charges points of clip rings; false when block contents may not add them for want of room.
    bool chargePoints(std::uint64_t points) {
        if (!geometry_) return true;
        if (NestingLevel::insideContents()) return geometry_->take(points);
        geometry_->charge(points);
        return true;
    }

    static bool sameBox(const ClipBox& a, const ClipBox& b) {
        return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
    }

    void add(const DrawPrimitive& p, const Matrix3d& m, const ClipBox& clip) {
        extras_.clear();
        SheetItem item;
        item.clip = clip;
        if (!applyClips(p, m, item)) return;
        int index = 7;
        Rgb color = objectColor(p.traits.color, index);
        item.color = styles_ ? styles_->plotColor(index, color) : color;
        switch (p.kind) {
        case DrawPrimitive::Kind::polyline: {
            item.kind = SheetItem::Kind::stroke;
            std::vector<Point2d> path;
            for (const auto& q : p.points) path.push_back(map(m, q));
            item.paths.push_back(std::move(path));
            item.width = widthOf(p.traits, index);
            if (p.arc)
                item.arc = SheetArc{map(m, p.arc->center), mapVector(m, p.arc->u), mapVector(m, p.arc->v),
                                    p.arc->start, p.arc->sweep};
            if (p.patterned) applyLinetype(p, m, item);
            if (!item.dashes.empty()) cutDashesToView(item);
            // A continuous curve is drawn exactly only where the clip box may show it (with its
            // width around it): a huge circle around a window costs its few samples.
            if (item.arc && item.dashes.empty()) {
                PlaneArc a{item.arc->center, item.arc->u, item.arc->v, item.arc->start, item.arc->sweep};
                double w = item.width;
                if (cutArcToBox(a, {clip.x0 - w, clip.y0 - w, clip.x1 + w, clip.y1 + w}))
                    item.arc = SheetArc{a.center, a.u, a.v, a.start, a.sweep};
                else
                    item.arc.reset();
            }
            break;
        }
        case DrawPrimitive::Kind::lines: {
            item.kind = SheetItem::Kind::stroke;
            item.pairs.reserve(p.points.size());
            for (const auto& q : p.points) item.pairs.push_back(map(m, q));
            item.width = widthOf(p.traits, index);
            if (!fitForPaper(item, p.entity) || outside({}, clip, item.pairs) || !chargeItems(1)) return;
            sheet_.items.push_back(std::move(item));
            return;
        }
        case DrawPrimitive::Kind::polygon: {
            std::vector<Point2d> ring;
            for (const auto& q : p.points) ring.push_back(map(m, q));
            item.paths.push_back(std::move(ring));
            for (const auto& hole : p.holes) {
                std::vector<Point2d> h;
                for (const auto& q : hole) h.push_back(map(m, q));
                item.paths.push_back(std::move(h));
            }
            if (p.traits.filled) {
                item.kind = SheetItem::Kind::fill;
            } else {
                item.kind = SheetItem::Kind::stroke;
                for (auto& path : item.paths)
                    if (!path.empty()) path.push_back(path.front());
                item.width = widthOf(p.traits, index);
            }
            break;
        }
        case DrawPrimitive::Kind::text: {
            if (p.text.empty() || p.height <= 0) return;
            item.kind = SheetItem::Kind::text;
            item.text = p.text;
            item.bold = p.traits.bold;
            item.italic = p.traits.italic;
            item.pos = map(m, p.position);
            item.dir = mapVector(m, p.direction);
            Vector3d up = p.up;
            if (p.oblique != 0.0 && p.direction.length() > 0)
                up = up + p.direction.normal() * (p.up.length() * std::tan(p.oblique));
            item.up = mapVector(m, up);
            if (std::fabs(item.dir.crossProduct(item.up)) < 1e-12) return;
            // The text's box: the ink of its glyphs and its advance (up is slanted already).
            const TextInk ink = textInk(p.text, item.bold, item.italic);
            auto at = [&](double x, double y) { return item.pos + item.dir * x + item.up * y; };
            item.paths.push_back({at(ink.left, ink.bottom), at(ink.right, ink.bottom), at(ink.right, ink.top),
                                  at(ink.left, ink.top)});
            break;
        }
        case DrawPrimitive::Kind::image: {
            if (p.points.size() < 4) return;
            item.kind = SheetItem::Kind::image;
            item.file = p.imageFile;
            item.origin = map(m, p.points[0]);
            Point2d a = map(m, p.points[1]), b = map(m, p.points[3]);
            item.u = a - item.origin;
            item.v = b - item.origin;
            std::vector<Point2d> frame;
            for (const auto& q : p.points) frame.push_back(map(m, q));
            item.paths.push_back(frame);
            const ImageLook& look = p.imageLook;
            item.brightness = look.brightness;
            item.contrast = look.contrast;
            item.fade = look.fade;
            if (!look.clip.empty()) {
                for (const auto& q : look.clip) item.imageClip.push_back(map(m, q));
                item.imageClipInverted = look.clipInverted;
                // A clipped image's frame is its clip boundary.
                frame = item.imageClip;
                if (frame.size() > 1 && frame.front().isEqualTo(frame.back())) frame.pop_back();
            }
            bool drawn = outside(item.paths, clip) || grantPixels(item);
            if (imageFrames_ || !drawn) {
                SheetItem border;
                border.kind = SheetItem::Kind::stroke;
                border.clip = item.clip;
                border.region = item.region;
                border.color = item.color;
                border.width = widthOf(p.traits, index);
                frame.push_back(frame.front());
                border.paths.push_back(std::move(frame));
                if (!outside(item.paths, clip) && chargeItems(2)) {
                    if (drawn) sheet_.items.push_back(std::move(item));
                    sheet_.items.push_back(std::move(border));
                }
                return;
            }
            break;
        }
        }
        // A dashed stroke's later stretches (extras) may show where its first does not.
        const bool shown = !item.paths.empty() && fitForPaper(item, p.entity) && !outside(item.paths, item.clip);
        if (!shown && extras_.empty()) return;
        // A text's box served only the test above.
        if (item.kind == SheetItem::Kind::text) item.paths.clear();
        if (shown && extras_.empty() && joinPrevious(item)) return;
        if (!chargeItems((shown ? 1 : 0) + extras_.size())) return;
        if (shown) sheet_.items.push_back(std::move(item));
        for (SheetItem& extra : extras_)
            if (extra.kind == SheetItem::Kind::text || !outside(extra.paths, extra.clip))
                sheet_.items.push_back(std::move(extra));
        extras_.clear();
    }

    // Makes an item fit for the writers: what lies far beyond the sheet is cut off (a curve
    // then draws by its samples), so that no coordinate overflows a writer, and an exact curve
    // too small or too large for one draws by its samples. False, with one line naming the
    // entity, when the item holds numbers that are not finite, or is a text or a picture that
    // reaches that far: the entity is left out alone.
    bool fitForPaper(SheetItem& item, ObjectId entity) {
        constexpr double kFar = 1e7; // paper units: kilometres of paper
        // Strokes and fills are cut from a tenth of a kilometre of paper on, and exact curves
        // stay within it: the drawing library keeps coordinates in fixed point up to some 3 km of
        // paper (8 million points), and a line through it comes out at a wrong angle.
        constexpr double kStrokeReach = 1e5;
        const bool drawing = item.kind == SheetItem::Kind::stroke || item.kind == SheetItem::Kind::fill;
        const double reach = drawing ? kStrokeReach : kFar;
        auto finite = [](const Point2d& q) { return std::isfinite(q.x) && std::isfinite(q.y); };
        auto nearby = [&](const Point2d& q) { return std::fabs(q.x) <= reach && std::fabs(q.y) <= reach; };
        auto length = [](const Vector2d& v) { return std::hypot(v.x, v.y); };
        bool fit = true, far = false;
        auto look = [&](const Point2d& q) {
            fit = fit && finite(q);
            far = far || !nearby(q);
        };
        for (const auto& path : item.paths)
            for (const Point2d& q : path) look(q);
        for (const Point2d& q : item.pairs) look(q);
        switch (item.kind) {
        case SheetItem::Kind::text:
            look(item.pos);
            fit = fit && !far && length(item.dir) <= kFar && length(item.up) <= kFar;
            break;
        case SheetItem::Kind::image:
            look(item.origin);
            fit = fit && !far && length(item.u) <= kFar && length(item.v) <= kFar;
            break;
        default:
            break;
        }
        if (item.arc) {
            const double u = length(item.arc->u), v = length(item.arc->v);
            const double smallest = 1e-9; // paper units: far below a device's dot
            if (!finite(item.arc->center) || !nearby(item.arc->center) || !(std::min(u, v) >= smallest) ||
                !(std::max(u, v) <= reach))
                item.arc.reset();
        }
        if (!fit) {
            if (!entity.isNull() && unfit_.insert(entity).second) {
                const auto* e = peekAs<Entity>(entity);
                wchar_t handle[24];
                std::swprintf(handle, 24, L"%llX", static_cast<unsigned long long>(e ? e->handle() : 0));
                reportLine(L"The " + (e ? e->isA()->dxfName() : std::wstring(L"entity")) + L" " + handle +
                           L" is too small or too large to plot; it was left out.");
            }
            return false;
        }
        if (!far) return true;
        // Cut to the clip box grown by its size on every side.
        const double grow = std::max(item.clip.x1 - item.clip.x0, item.clip.y1 - item.clip.y0);
        const ClipBox box{item.clip.x0 - grow, item.clip.y0 - grow, item.clip.x1 + grow, item.clip.y1 + grow};
        std::vector<std::vector<Point2d>> paths;
        for (const auto& path : item.paths) {
            if (item.kind == SheetItem::Kind::fill) {
                std::vector<Point2d> ring = clipRing(path, box);
                if (ring.size() > 2) paths.push_back(std::move(ring));
            } else {
                for (auto& piece : clipPolyline(path, box)) paths.push_back(std::move(piece));
            }
        }
        std::vector<Point2d> pairs;
        for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2)
            for (auto& piece : clipPolyline({item.pairs[i], item.pairs[i + 1]}, box))
                if (piece.size() == 2) pairs.insert(pairs.end(), piece.begin(), piece.end());
        item.paths = std::move(paths);
        item.pairs = std::move(pairs);
        item.arc.reset();
        return !item.paths.empty() || !item.pairs.empty();
    }

    // Charges new items of the sheet (a joined stroke is none); false when block contents may
    // not add them for want of room.
    bool chargeItems(std::uint64_t count) {
        if (!geometry_) return true;
        const std::uint64_t units = count * kSheetItemUnits;
        if (NestingLevel::insideContents()) return geometry_->take(units);
        geometry_->charge(units);
        return true;
    }

    // A plain stroke (no exact curve, no dashes) joins the plain stroke before it when both are
    // drawn alike (colour, width, clip): one item then holds many lines of a large drawing, a
    // line as a pair of points, so that a sheet of millions of lines stays small. What is drawn,
    // and in which order, stays the same. An item takes up to kJoinedPoints points, so that the
    // outputs never build one path of a whole drawing.
    static bool plainStroke(const SheetItem& i) {
        return i.kind == SheetItem::Kind::stroke && !i.arc && i.dashes.empty();
    }
    bool joinPrevious(SheetItem& item) {
        if (sheet_.items.empty() || !plainStroke(item) || item.paths.size() != 1 || !item.pairs.empty()) return false;
        SheetItem& prev = sheet_.items.back();
        if (!plainStroke(prev) || !(prev.color == item.color) || prev.width != item.width ||
            !sameBox(prev.clip, item.clip) || prev.region != item.region)
            return false;
        std::vector<Point2d>& path = item.paths.front();
        if (sheet_.items.size() != joinedTo_) {
            joinedTo_ = sheet_.items.size();
            joined_ = prev.pairs.size();
            for (const auto& p : prev.paths) joined_ += p.size();
        }
        if (joined_ + path.size() > kJoinedPoints) return false;
        joined_ += path.size();
        if (path.size() == 2) {
            prev.pairs.push_back(path[0]);
            prev.pairs.push_back(path[1]);
        } else {
            prev.paths.push_back(std::move(path));
        }
        return true;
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
    std::set<ObjectId> unfit_;      // entities left out as too small or too large, said once
    std::size_t joinedTo_ = 0;      // the item count when strokes were last joined, and the points
    std::size_t joined_ = 0;
    GenerationBudget* geometry_ = nullptr; // the plot's budget of generated geometry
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
    PictureBudget pixels_;          // the pixels its pictures are decoded with
    std::map<os::FileIdentity, PictureFile> pictureFiles_;   // the files read, by identity
    std::map<std::wstring, PictureFile> unreadablePictures_; // spellings that could not be read
    std::map<std::wstring, PictureFile*> pictureSpellings_;  // each spelling met, to its file
};

} // namespace

Status buildSheet(ObjectId layoutId, const PlotSettings& ps, const DeviceInfo& device, const MediaInfo& media,
                  Sheet& sheet, std::wstring& message) {
    auto* layout = peekAs<Layout>(layoutId);
    if (!layout || !layout->database()) {
        message = L"The layout cannot be read.";
        return Status::invalidInput;
    }
    Database* db = layout->database();
    sheet = Sheet();
    sheet.width = media.width;
    sheet.height = media.height;
    sheet.pixels = media.pixels;
    sheet.dpi = device.resolution;
    sheet.background = device.background;
    sheet.transparentBackground = device.transparentBackground;

    Document* doc = docManager().curDocument();
    bool isCurrent = doc && doc->database() == db && db->currentLayoutId() == layoutId;
    // The plot's budget of generated geometry, which measuring the plot area and every view share.
    NestingBudget budget(L"the plot");
    Placement at;
    if (Status s = place(*layout, ps, media, isCurrent, at, message); s != Status::ok) return s;

    SheetBuilder builder(ps, at.unitsPerMm, sheet, db);
    ObjectId spaceId = layout->getBlockTableRecordId();
    // One line says when the sheet's pictures were given fewer pixels than they show.
    struct PictureNote {
        const SheetBuilder& builder;
        ~PictureNote() {
            if (builder.picturesSpent())
                reportLine(L"The plot's pictures hold more pixels than one sheet may hold; the rest were drawn "
                           L"with fewer pixels or as their frames.");
        }
    } pictureNote{builder};
    // What the budget leaves serves the outlines of the sheet's texts.
    auto outlineRoom = [&] {
        const GenerationBudget* geometry = NestingBudget::geometry(db);
        sheet.clipRoom = geometry ? geometry->limit() : GenerationBudget::kLimit;
        return geometry ? geometry->left() : GenerationBudget::kLimit;
    };
    if (layout->isModelLayout()) {
        builder.drawSpace(spaceId, at.toPaper, at.clip, at.scale, nullptr, {});
        sheet.outlineRoom = outlineRoom();
        return Status::ok;
    }
    // A paper-space layout: its own entities, and the model through each viewport.
    auto* space = peekAs<BlockTableRecord>(spaceId);
    std::vector<const Viewport*> viewports;
    std::set<ObjectId> overall;
    if (space)
        for (ObjectId id : space->drawOrderIds()) {
            auto* vp = peekAs<Viewport>(id);
            if (!vp || vp->isErased()) continue;
            if (vp->number() == 1) {
                overall.insert(id);
                continue;
            }
            if (vp->isOn() && vp->visibility() == Visibility::visible) viewports.push_back(vp);
        }
    auto drawViewports = [&] {
        for (const Viewport* vp : viewports) {
            Matrix3d toPaper = at.toPaper * viewportTransform(*vp);
            Point3d c = vp->centerPoint();
            Point3d a = Point3d(c.x - vp->width() / 2, c.y - vp->height() / 2, 0).transformedBy(at.toPaper);
            Point3d b = Point3d(c.x + vp->width() / 2, c.y + vp->height() / 2, 0).transformedBy(at.toPaper);
            ClipBox box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            builder.setViewClip(viewportBoundary(*vp, at.toPaper));
            builder.drawSpace(db->modelSpaceId(), toPaper, intersect(box, at.clip),
                              at.scale * vp->customScale(), vp, {});
            builder.setViewClip(nullptr);
        }
    };
    if (plotFlag(ps, PlotFlag::drawViewportsFirst)) drawViewports();
    builder.drawSpace(spaceId, at.toPaper, at.clip, at.scale, nullptr, overall);
    if (!plotFlag(ps, PlotFlag::drawViewportsFirst)) drawViewports();
    sheet.outlineRoom = outlineRoom();
    return Status::ok;
}

} // namespace cad::plot
