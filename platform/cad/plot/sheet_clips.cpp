// The clips of a sheet's items: the boundary of a viewport that is no rectangle, and the
// regions the clips of blocks make on the paper, their shapes made once and shared.
#include "sheet_builder.h"

#include "cad/entity.h"
#include "cad/other_entities.h"

namespace cad::plot::sheet_builder {

namespace {

// Past this, in paper units, the differences of two numbers of a ring may leave the range of
// numbers: a ring that reaches so far (or holds a number that is not finite) cannot be cut.
constexpr double kClipRange = 1e300;
// From this on (a tenth of a kilometre of paper, as strokes and fills) a ring is cut to a box
// around the sheet before the items are cut by it, so that the numbers of its edges near the
// sheet hold the detail the cut of items needs.
constexpr double kClipReach = 1e5;

// Whether a ring on the paper can be cut; one that reaches far past the sheet (width by height)
// is cut to the sheet grown by its larger side on every side, where what it shows of the sheet
// stays as it was (reached: true).
bool fitClipRing(std::vector<Point2d>& ring, double width, double height, bool& reached) {
    reached = false;
    for (const Point2d& q : ring) {
        if (!(std::fabs(q.x) <= kClipRange && std::fabs(q.y) <= kClipRange)) return false;
        reached = reached || std::fabs(q.x) > kClipReach || std::fabs(q.y) > kClipReach;
    }
    if (reached) {
        const double grow = std::max(width, height);
        ring = clipRing(ring, {-grow, -grow, width + grow, height + grow});
    }
    return true;
}

} // namespace

// The boundary of a viewport clipped by an entity of its paper space (a polyline, a circle, ...)
// on the paper, as the rings the entity draws, with no detail finer than tolerance (as the
// clips of blocks).
std::vector<std::vector<Point2d>> viewportBoundary(const Viewport& vp, const Matrix3d& toPaper,
                                                   double tolerance) {
    std::vector<std::vector<Point2d>> rings;
    auto* boundary = vp.isNonRectClipOn() ? peekAs<Entity>(vp.nonRectClipEntityId()) : nullptr;
    if (!boundary || boundary->isErased()) return rings;
    DrawContext ctx(vp.database());
    ctx.honourLayerStates = false;
    ctx.draw(*boundary);
    for (const DrawPrimitive& p : ctx.primitives()) {
        if (p.kind != DrawPrimitive::Kind::polyline && p.kind != DrawPrimitive::Kind::polygon) continue;
        std::vector<Point2d> ring;
        for (const Point3d& q : p.points) {
            Point3d r = q.transformedBy(toPaper);
            ring.push_back({r.x, r.y});
        }
        if (ring.size() >= 3) rings.push_back(thinRing(ring, tolerance));
    }
    return rings;
}

// The boundary of the viewport whose view is drawn next, when it is no rectangle (its rings on
// the paper; none: no such boundary). What the view draws shows only within it. A boundary that
// reaches far past the sheet is cut to a box around it; one that cannot be cut (fitClipRing)
// shows nothing of the view, which is said.
void SheetBuilder::setViewClip(std::vector<std::vector<Point2d>> rings) {
    lastClip_ = {};
    viewClip_ = nullptr;
    if (rings.empty()) return;
    auto region = std::make_shared<ClipRegion>();
    for (std::vector<Point2d>& ring : rings) {
        bool reached = false;
        if (!fitClipRing(ring, sheet_.width, sheet_.height, reached)) {
            reportLine(L"A viewport's boundary is too large to plot; its view was left out.");
            rings.clear();
            break;
        }
    }
    region->layers.emplace_back(std::move(rings), false);
    viewClip_ = std::move(region);
}

// What a primitive's clips (the clips of the blocks that draw it, the boundary of the
// viewport) leave of the sheet: the region they make on the item, and its box narrowed to
// what the clips that are not inverted may show. False when nothing is left, or when the
// plot's budget has no room for the clip: the item is then left out.
bool SheetBuilder::applyClips(const DrawPrimitive& p, const Matrix3d& m, SheetItem& item) {
    if (!p.clip && !viewClip_) return true;
    // The primitives of one reference's contents come one after another: the last clip is
    // kept with what it made (holding it, so that its address names no other clip).
    if (!lastClip_.made || lastClip_.clip != p.clip || !sameBox(lastClip_.within, item.clip)) {
        auto region = std::make_shared<ClipRegion>();
        if (viewClip_) region->layers = viewClip_->layers;
        for (const DrawClip* c = p.clip.get(); c; c = c->outer.get()) {
            Vector2d shift;
            bool refused = false;
            std::shared_ptr<const ClipShape> shape = clipShape(*c, m, shift, refused);
            if (refused)
                sayLeftOut(p.entity,
                           L"is clipped by a boundary too large to plot; what it clips was left out.");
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
// placement puts the shape. Null when the budget has no room for it, or (refused) when the ring
// cannot be cut (fitClipRing). A ring that reaches far past the sheet is cut for this placement
// alone, and shared by none; one refused is known as refused for that placement.
std::shared_ptr<const ClipShape> SheetBuilder::clipShape(const DrawClip& c, const Matrix3d& m,
                                                         Vector2d& shift, bool& refused) {
    const Matrix3d place = m * c.toWorld;
    const ShapeKey key{c.ring.get(), place(0, 0), place(0, 1), place(0, 2),
                       place(1, 0),  place(1, 1), place(1, 2)};
    const Vector2d at(place(0, 3), place(1, 3));
    // A ring refused for a placement is refused for it once: the primitives it would clip find
    // it here, uncharged.
    const RefusedKey refusedKey{key, at.x, at.y};
    if (refused_.count(refusedKey)) {
        refused = true;
        return nullptr;
    }
    auto found = shapes_.find(key);
    if (found != shapes_.end()) {
        shift = at - found->second.at;
        const ClipBox& b = found->second.shape->box();
        if (std::max({std::fabs(b.x0 + shift.x), std::fabs(b.x1 + shift.x), std::fabs(b.y0 + shift.y),
                      std::fabs(b.y1 + shift.y)}) <= kClipReach)
            return found->second.shape;
    }
    if (!chargePoints(c.ring->size())) return nullptr;
    std::vector<Point2d> ring;
    ring.reserve(c.ring->size());
    for (const Point3d& q : *c.ring) ring.push_back(map(place, q));
    bool reached = false;
    if (!fitClipRing(ring, sheet_.width, sheet_.height, reached)) {
        refused_[refusedKey] = c.ring;
        refused = true;
        return nullptr;
    }
    std::vector<std::vector<Point2d>> rings;
    rings.push_back(thinRing(ring, pixelOnPaper() / 2));
    // Placements turned or mirrored alike share what is found of the ring's shape.
    auto rounded = [](double v) { return std::round(v * 1e9) / 1e9; };
    const double ax = std::hypot(place(0, 0), place(1, 0)), ay = std::hypot(place(0, 1), place(1, 1));
    const double tilt = place(0, 0) * place(0, 1) + place(1, 0) * place(1, 1);
    shift = Vector2d(0, 0);
    if (reached) return std::make_shared<const ClipShape>(std::move(rings));
    auto& facts = facts_[{c.ring.get(), rounded(ax), rounded(ay), rounded(tilt)}];
    if (!facts) facts = std::make_shared<ClipFacts>();
    auto shape = std::make_shared<const ClipShape>(std::move(rings), facts);
    shapes_[key] = {c.ring, at, shape};
    return shape;
}

} // namespace cad::plot::sheet_builder
