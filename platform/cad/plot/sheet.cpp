// Laying out a plotted sheet: buildSheet, which places the plot and draws the layout's spaces
// (the model through each viewport), and the builder's core: the items each drawn primitive
// becomes, with their plotted colours and lineweights, and their flow onto the sheet.
#include "sheet_builder.h"
#include "sheet_outside.h"

#include "../live/live.h"
#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/curves.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/entity.h"
#include "cad/other_entities.h"
#include "cad/spatial_index.h"
#include "cad/text.h"

#include <algorithm>
#include <cmath>

namespace cad::plot {

namespace sheet_builder {

namespace {

// The thinnest line of a device, in millimetres (raster devices: one pixel).
constexpr double kThinnestMm = 0.05;
// The widest lineweight, in millimetres.
constexpr double kWidestLineMm = 2.11;

// A stroke with no exact curve and no dashes, which may join the one before it.
bool plainStroke(const SheetItem& i) {
    return i.kind == SheetItem::Kind::stroke && !i.arc && i.dashes.empty();
}

} // namespace

// unitsPerMm: paper units per millimetre of lineweight.
SheetBuilder::SheetBuilder(const PlotSettings& ps, double unitsPerMm, Sheet& sheet, Database* db)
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
void SheetBuilder::drawSpace(ObjectId spaceId, const Matrix3d& toPaper, const ClipBox& clip, double scale,
                             const Viewport* through, const std::set<ObjectId>& skip,
                             const Extents3d& measured) {
    auto* space = peekAs<BlockTableRecord>(spaceId);
    if (!space || clip.isEmpty()) return;
    // Linetype lengths are drawing units of the space; seen through a viewport with
    // PSLTSCALE on, they are paper-space units, the same on the sheet at any viewport scale.
    ltUnit_ = through && psltscale_ && through->customScale() > 0 ? scale / through->customScale() : scale;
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
    // box is looked at, so a sheet costs the same whatever else the drawing holds. A view
    // that holds all the space's entities (a plot of its extents) looks at each without it.
    std::vector<ObjectId> near;
    const std::vector<ObjectId>* ids = &space->drawOrderIds();
    const bool all = !measured.isEmpty() && !seen.isEmpty() && seen.contains(measured.minPoint()) &&
                     seen.contains(measured.maxPoint());
    if (Document* doc = seen.isEmpty() || all ? nullptr : docManager().documentOf(db_)) {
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

void SheetBuilder::add(const DrawPrimitive& p, const Matrix3d& m, const ClipBox& clip) {
    extras_.clear();
    SheetItem item;
    item.clip = clip;
    if (!applyClips(p, m, item)) return;
    int index = 7;
    if (p.traits.color.isBackground()) {
        // The background is the paper, which no plot style maps (nor gives a lineweight).
        item.paper = true;
        item.color = sheet_.background;
        index = 0;
    } else {
        Rgb color = objectColor(p.traits.color, index);
        item.color = styles_ ? styles_->plotColor(index, color) : color;
    }
    switch (p.kind) {
    case DrawPrimitive::Kind::polyline: {
        item.kind = SheetItem::Kind::stroke;
        std::vector<Point2d> path;
        path.reserve(p.points.size());
        for (const auto& q : p.points) path.push_back(map(m, q));
        item.paths.reserve(1);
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
        if (!fitForPaper(item, p.entity) || outside({}, clip, item.pairs) || !chargeItems({&item})) return;
        sheet_.items.push_back(std::move(item));
        return;
    }
    case DrawPrimitive::Kind::polygon: {
        std::vector<Point2d> ring;
        ring.reserve(p.points.size() + 1);
        for (const auto& q : p.points) ring.push_back(map(m, q));
        item.paths.reserve(1 + p.holes.size());
        item.paths.push_back(std::move(ring));
        for (const auto& hole : p.holes) {
            std::vector<Point2d> h;
            h.reserve(hole.size() + 1);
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
        SheetText& t = item.text.emplace();
        t.string = p.text;
        item.bold = p.traits.bold;
        item.italic = p.traits.italic;
        t.pos = map(m, p.position);
        t.dir = mapVector(m, p.direction);
        Vector3d up = p.up;
        if (p.oblique != 0.0 && p.direction.length() > 0)
            up = up + p.direction.normal() * (p.up.length() * std::tan(p.oblique));
        t.up = mapVector(m, up);
        if (std::fabs(t.dir.crossProduct(t.up)) < 1e-12) return;
        // The text's box: the ink of its glyphs and its advance (up is slanted already).
        const TextInk ink = textInk(p.text, item.bold, item.italic);
        auto at = [&](double x, double y) { return t.pos + t.dir * x + t.up * y; };
        item.paths.push_back({at(ink.left, ink.bottom), at(ink.right, ink.bottom), at(ink.right, ink.top),
                              at(ink.left, ink.top)});
        t.ink = {1e300, 1e300, -1e300, -1e300};
        for (const Point2d& q : item.paths.back())
            t.ink = {std::min(t.ink.x0, q.x), std::min(t.ink.y0, q.y), std::max(t.ink.x1, q.x),
                     std::max(t.ink.y1, q.y)};
        if (!std::isfinite(t.ink.x0 + t.ink.y0 + t.ink.x1 + t.ink.y1)) t.ink = {};
        break;
    }
    case DrawPrimitive::Kind::image: {
        if (p.points.size() < 4) return;
        item.kind = SheetItem::Kind::image;
        SheetPicture& pic = item.picture.emplace();
        pic.file = p.imageFile;
        pic.origin = map(m, p.points[0]);
        Point2d a = map(m, p.points[1]), b = map(m, p.points[3]);
        pic.u = a - pic.origin;
        pic.v = b - pic.origin;
        std::vector<Point2d> frame;
        for (const auto& q : p.points) frame.push_back(map(m, q));
        item.paths.push_back(frame);
        const ImageLook& look = p.imageLook;
        pic.brightness = look.brightness;
        pic.contrast = look.contrast;
        pic.fade = look.fade;
        if (!look.clip.empty()) {
            for (const auto& q : look.clip) pic.imageClip.push_back(map(m, q));
            pic.imageClipInverted = look.clipInverted;
            // A clipped image's frame is its clip boundary.
            frame = pic.imageClip;
            if (frame.size() > 1 && frame.front().isEqualTo(frame.back())) frame.pop_back();
        }
        bool drawn = outside(item.paths, clip) || grantPixels(item);
        if (imageFrames_ || !drawn) {
            SheetItem border;
            border.kind = SheetItem::Kind::stroke;
            border.clip = item.clip;
            border.region = item.region;
            border.color = item.color;
            border.paper = item.paper;
            border.width = widthOf(p.traits, index);
            frame.push_back(frame.front());
            border.paths.push_back(std::move(frame));
            if (!outside(item.paths, clip) && chargeItems({drawn ? &item : nullptr, &border})) {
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
    if (item.kind == SheetItem::Kind::text) std::vector<std::vector<Point2d>>().swap(item.paths);
    if (shown && extras_.empty() && joinPrevious(item)) return;
    std::uint64_t units = shown ? itemUnits(item) : 0;
    for (const SheetItem& extra : extras_) units += itemUnits(extra);
    if (!charge(units)) return;
    if (shown) sheet_.items.push_back(std::move(item));
    for (SheetItem& extra : extras_)
        if (extra.kind == SheetItem::Kind::text || !outside(extra.paths, extra.clip))
            sheet_.items.push_back(std::move(extra));
    extras_.clear();
}

// A pixel of the device in paper units: one of a picture, a dot of the resolution on paper;
// the picture's pixel when the sheet is drawn for a coarser picture.
double SheetBuilder::pixelOnPaper() const {
    if (sheet_.detail > 0 && std::isfinite(sheet_.detail)) return sheet_.detail;
    if (sheet_.pixels) return 1.0;
    return sheet_.dpi > 0 && std::isfinite(sheet_.dpi) ? 25.4 / sheet_.dpi : 25.4 / 600.0;
}

Rgb SheetBuilder::objectColor(const Color& c, int& index) const {
    index = c.colorIndex();
    if (c.isByColor()) return c.rgb();
    // Colour 7 is the foreground colour: black on paper.
    if (index == 7 || index < 1 || index > 255) return Rgb{0, 0, 0};
    return paletteRgb(index);
}

double SheetBuilder::widthOf(const DrawTraits& t, int index) const {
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

// A plain stroke (no exact curve, no dashes) joins the plain stroke before it when both are
// drawn alike (colour, width, clip): one item then holds many lines of a large drawing, a
// line as a pair of points, so that a sheet of millions of lines stays small. What is drawn,
// and in which order, stays the same. An item takes up to kJoinedPoints points, so that the
// outputs never build one path of a whole drawing.
bool SheetBuilder::joinPrevious(SheetItem& item) {
    if (sheet_.items.empty() || !plainStroke(item) || item.paths.size() != 1 || !item.pairs.empty())
        return false;
    SheetItem& prev = sheet_.items.back();
    if (!plainStroke(prev) || !(prev.color == item.color) || prev.paper != item.paper ||
        prev.width != item.width || !sameBox(prev.clip, item.clip) || prev.region != item.region)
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

} // namespace sheet_builder

Status buildSheet(ObjectId layoutId, const PlotSettings& ps, const DeviceInfo& device, const MediaInfo& media,
                  Sheet& sheet, std::wstring& message, double detail) {
    auto* layout = peekAs<Layout>(layoutId);
    if (!layout || !layout->database()) {
        message = L"The layout cannot be read.";
        return Status::invalidInput;
    }
    using namespace sheet_builder;
    Database* db = layout->database();
    sheet = Sheet();
    sheet.width = media.width;
    sheet.height = media.height;
    sheet.pixels = media.pixels;
    sheet.dpi = device.resolution;
    sheet.detail = detail;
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
                reportLine(
                    L"The plot's pictures hold more pixels than one sheet may hold; the rest were drawn "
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
        builder.drawSpace(spaceId, at.toPaper, at.clip, at.scale, nullptr, {}, at.measured);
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
            builder.setViewClip(viewportBoundary(*vp, at.toPaper, builder.pixelOnPaper() / 2));
            builder.drawSpace(db->modelSpaceId(), toPaper, intersect(box, at.clip),
                              at.scale * vp->customScale(), vp, {});
            builder.setViewClip({});
        }
    };
    if (plotFlag(ps, PlotFlag::drawViewportsFirst)) drawViewports();
    builder.drawSpace(spaceId, at.toPaper, at.clip, at.scale, nullptr, overall, at.measured);
    if (!plotFlag(ps, PlotFlag::drawViewportsFirst)) drawViewports();
    sheet.outlineRoom = outlineRoom();
    return Status::ok;
}

} // namespace cad::plot
