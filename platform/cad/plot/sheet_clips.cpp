// The clips of a sheet's items: the boundary of a viewport that is no rectangle, and the
// regions the clips of blocks make on the paper, their shapes made once and shared.
#include "sheet_builder.h"

#include "cad/entity.h"
#include "cad/other_entities.h"

namespace cad::plot::sheet_builder {

// The boundary of a viewport clipped by an entity of its paper space (a polyline, a circle, ...)
// on the paper, as the rings the entity draws, with no detail finer than tolerance (as the
// clips of blocks).
std::shared_ptr<const ClipRegion> viewportBoundary(const Viewport& vp, const Matrix3d& toPaper, double tolerance) {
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
        if (ring.size() >= 3) rings.push_back(thinRing(ring, tolerance));
    }
    if (rings.empty()) return nullptr;
    auto region = std::make_shared<ClipRegion>();
    region->layers.emplace_back(std::move(rings), false);
    return region;
}

// The boundary of the viewport whose view is drawn next, when it is no rectangle (paper
// coordinates; null: none). What the view draws shows only within it.
void SheetBuilder::setViewClip(std::shared_ptr<const ClipRegion> region) {
    viewClip_ = std::move(region);
    lastClip_ = {};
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
std::shared_ptr<const ClipShape> SheetBuilder::clipShape(const DrawClip& c, const Matrix3d& m,
                                                         Vector2d& shift) {
    const Matrix3d place = m * c.toWorld;
    const ShapeKey key{c.ring.get(), place(0, 0), place(0, 1), place(0, 2),
                       place(1, 0),  place(1, 1), place(1, 2)};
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
    // Placements turned or mirrored alike share what is found of the ring's shape.
    auto rounded = [](double v) { return std::round(v * 1e9) / 1e9; };
    const double ax = std::hypot(place(0, 0), place(1, 0)), ay = std::hypot(place(0, 1), place(1, 1));
    const double tilt = place(0, 0) * place(0, 1) + place(1, 0) * place(1, 1);
    auto& facts = facts_[{c.ring.get(), rounded(ax), rounded(ay), rounded(tilt)}];
    if (!facts) facts = std::make_shared<ClipFacts>();
    auto shape = std::make_shared<const ClipShape>(std::move(rings), facts);
    shapes_[key] = {c.ring, at, shape};
    shift = Vector2d(0, 0);
    return shape;
}

} // namespace cad::plot::sheet_builder
