#include "cad/spatial_index.h"

#include "cad/block_reference.h"
#include "cad/draw_context.h"
#include "cad/entity.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"
#include "internal.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace cad {

namespace {

struct Box {
    double x0, y0, x1, y1;
    bool meets(const Box& o) const { return !(o.x0 > x1 || o.x1 < x0 || o.y0 > y1 || o.y1 < y0); }
    bool inside(const Box& o) const { return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1; }
};

double cross(const Point2d& a, const Point2d& b, const Point2d& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool onSegment(const Point2d& a, const Point2d& b, const Point2d& p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Segments meet (touching counts).
bool segmentsMeet(const Point2d& a, const Point2d& b, const Point2d& c, const Point2d& d) {
    double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    if (d1 == 0 && onSegment(c, d, a)) return true;
    if (d2 == 0 && onSegment(c, d, b)) return true;
    if (d3 == 0 && onSegment(a, b, c)) return true;
    if (d4 == 0 && onSegment(a, b, d)) return true;
    return false;
}

bool segmentMeetsBox(const Point2d& a, const Point2d& b, const Box& box) {
    auto in = [&](const Point2d& p) { return p.x >= box.x0 && p.x <= box.x1 && p.y >= box.y0 && p.y <= box.y1; };
    if (in(a) || in(b)) return true;
    Point2d c[4] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    for (int i = 0; i < 4; ++i)
        if (segmentsMeet(a, b, c[i], c[(i + 1) % 4])) return true;
    return false;
}

bool pointInPolygon(const std::vector<Point2d>& poly, const Point2d& p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    }
    return in;
}

// The outlines of what an entity draws, as 2D point chains.
struct Outline {
    std::vector<std::vector<Point2d>> chains;   // open or closed chains of segments
    std::vector<std::vector<Point2d>> areas;    // filled areas
};

Outline outlineOf(const Entity& e, Database* db) {
    Outline out;
    DrawContext ctx(db);
    // Each primitive becomes its outline as it is drawn, so that only the outline is held.
    ctx.sink = [&out](DrawPrimitive&& p) {
        std::vector<Point2d> chain;
        if (p.kind == DrawPrimitive::Kind::text) {
            // A text's box, as the host picks texts by their box.
            double len = 0;
            for (wchar_t c : p.text) len += c >= 0x1100 ? 1.0 : 2.0 / 3.0;
            Vector3d d = p.direction * len, u = p.up;
            Point3d s = p.position;
            for (const Point3d& q : {s, s + d, s + d + u, s + u, s}) chain.push_back({q.x, q.y});
            out.areas.push_back(chain);
        } else {
            for (const auto& q : p.points) chain.push_back({q.x, q.y});
            if (p.kind != DrawPrimitive::Kind::polyline && !chain.empty()) chain.push_back(chain.front());
            if ((p.kind == DrawPrimitive::Kind::polygon && p.traits.filled) || p.kind == DrawPrimitive::Kind::image)
                out.areas.push_back(chain);
        }
        out.chains.push_back(std::move(chain));
    };
    ctx.draw(e);
    return out;
}

} // namespace

struct SpatialIndex::Impl : DatabaseReactor {
    struct Item {
        ObjectId id;
        std::uint64_t order = 0;
        Box box{0, 0, 0, 0};
        bool hasBox = false;
        bool live = true;
        // The box holds all the entity draws; otherwise drawing any box may show it (lines
        // without end, contents measured short).
        bool whole = true;
        bool cut = false; // measured short: measured again by the next query
    };

    // Grids of growing cell size (each level's cells four times as wide as
    // the level below): an entity sits in the finest level where it covers
    // at most 4 x 4 cells, so every query looks at a bounded number of cells
    // per level whatever the entities' sizes.
    struct Level {
        double cell = 1;
        int nx = 1, ny = 1;
        std::vector<std::vector<std::uint32_t>> cells;
        int cx(double x, double ox) const { return cellOf((x - ox) / cell, nx); }
        int cy(double y, double oy) const { return cellOf((y - oy) / cell, ny); }
        // The cell of a position in cells, clamped to the grid before it is taken as a number:
        // a query far outside a small grid (or a position that is not a number) lands on its edge.
        static int cellOf(double at, int n) {
            if (!(at >= 0.0)) return 0;
            if (!(at < double(n))) return n - 1;
            return std::clamp(int(at), 0, n - 1);
        }
        std::vector<std::uint32_t>& at(int x, int y) { return cells[std::size_t(y) * std::size_t(nx) + std::size_t(x)]; }
        const std::vector<std::uint32_t>& at(int x, int y) const {
            return cells[std::size_t(y) * std::size_t(nx) + std::size_t(x)];
        }
    };

    Database* db;
    ObjectId space;
    std::vector<Item> items;
    std::unordered_map<ObjectId, std::uint32_t> byId;
    double ox = 0, oy = 0, cell = 1;
    int nx = 1, ny = 1;
    std::vector<Level> levels;
    std::unordered_set<ObjectId> dirty;
    std::unordered_set<ObjectId> appended; // dirty because they are new
    bool reordered = false;                // the space's drawing order may have changed
    bool stale = false;                    // every entity's extents may have changed
    bool watching = false;                 // registered as a reactor of the database
    std::vector<std::uint32_t> boxless;    // live items without a whole box (in no cell, or not only)
    std::vector<ObjectId> remeasure;       // items whose box was measured short
    mutable std::vector<std::uint32_t> stamp;
    mutable std::uint32_t stampValue = 0;
    std::uint64_t nextOrder = 0;
    // The drawing's point style the boxes were measured with ($PDMODE, $PDSIZE): a point's box
    // holds its figure, and so does the box of every reference to a block holding points.
    std::pair<std::int64_t, double> pointStyle{0, 0.0};

    Impl(Database* d, ObjectId s) : db(d), space(s) {}

    std::pair<std::int64_t, double> currentPointStyle() const {
        std::pair<std::int64_t, double> style{0, 0.0};
        if (!db) return style;
        if (const HeaderValue* h = db->headerVar(L"$PDMODE")) style.first = h->integer;
        if (const HeaderValue* h = db->headerVar(L"$PDSIZE")) style.second = h->real;
        return style;
    }

    ~Impl() override {
        if (db) db->removeReactor(this);
    }

    void goodbye(const Database*) override { db = nullptr; }
    void objectAppended(const Database*, const DbObject* o) override {
        if (mayReorder(o)) reordered = true;
        if (dynamic_cast<const Entity*>(o) && o->ownerId() == space) {
            dirty.insert(o->objectId());
            appended.insert(o->objectId());
        } else {
            noteDefinitionChange(o);
        }
    }
    // A block definition's content changes the extents of every reference to it.
    void noteDefinitionChange(const DbObject* o) {
        if (!dynamic_cast<const Entity*>(o)) return;
        if (auto* owner = peekAs<BlockTableRecord>(o->ownerId()); owner && !owner->isLayout()) stale = true;
    }
    // The space itself, or a sort table (of any block: cheap to allow for): the drawing order
    // may have changed.
    bool mayReorder(const DbObject* o) const {
        if (o->objectId() == space) return true;
        auto* raw = dynamic_cast<const RawObject*>(o);
        return raw && raw->dxfName == L"SORTENTSTABLE";
    }
    void objectModified(const Database*, const DbObject* o) override {
        if (mayReorder(o)) reordered = true;
        if (byId.count(o->objectId()) || o->ownerId() == space) dirty.insert(o->objectId());
        // An attribute (or another sub-entity) changes the extents of its entity.
        else if (byId.count(o->ownerId())) dirty.insert(o->ownerId());
        else noteDefinitionChange(o);
    }
    void objectErased(const Database*, const DbObject* o, bool) override {
        if (mayReorder(o)) reordered = true;
        if (byId.count(o->objectId()) || o->ownerId() == space) dirty.insert(o->objectId());
        else noteDefinitionChange(o);
    }

    // The item's box: what the entity draws, as a view culls by it; none when its extents are
    // not numbers (it is then found as the entities without extents are). Infinite sides are
    // kept: they reach the grid's edge.
    void measure(const Entity* e, Item& it) {
        Extents3d x;
        const BoxKind kind = drawnBox(*e, x);
        it.whole = kind == BoxKind::whole;
        it.cut = kind == BoxKind::cut;
        it.hasBox = !x.isEmpty();
        if (it.hasBox) it.box = {x.minPoint().x, x.minPoint().y, x.maxPoint().x, x.maxPoint().y};
        if (std::isnan(it.box.x0) || std::isnan(it.box.y0) || std::isnan(it.box.x1) || std::isnan(it.box.y1))
            it.hasBox = false;
        // A box measured short is kept no longer than this query.
        if (it.cut) remeasure.push_back(it.id);
    }

    // The cells of a level across a span, bounded before it is taken as a number.
    static int cellCount(double span, double cell) {
        double n = std::ceil(span / cell) + 1;
        return n >= 1 ? int(std::min(n, 4096.0)) : 1;
    }

    int cx(double x) const { return levels[0].cx(x, ox); }
    int cy(double y) const { return levels[0].cy(y, oy); }

    void place(std::uint32_t idx) {
        Item& it = items[idx];
        if ((!it.hasBox || !it.whole) && it.live) boxless.push_back(idx);
        if (!it.hasBox) return;
        for (std::size_t l = 0; l < levels.size(); ++l) {
            Level& lv = levels[l];
            int x0 = lv.cx(it.box.x0, ox), x1 = lv.cx(it.box.x1, ox), y0 = lv.cy(it.box.y0, oy), y1 = lv.cy(it.box.y1, oy);
            if (l + 1 < levels.size() && (x1 - x0 >= 4 || y1 - y0 >= 4)) continue;
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) lv.at(x, y).push_back(idx);
            return;
        }
    }

    void build() {
        auto* block = peekAs<BlockTableRecord>(space);
        if (!block) return;
        pointStyle = currentPointStyle();
        Box all{1e300, 1e300, -1e300, -1e300};
        items.reserve(items.size() + block->drawOrderIds().size());
        byId.reserve(byId.size() + block->drawOrderIds().size());
        for (ObjectId id : block->drawOrderIds()) {
            Item it;
            it.id = id;
            it.order = nextOrder++;
            auto* e = peekAs<Entity>(id);
            it.live = e && !e->isErased();
            if (it.live) measure(e, it);
            // The grid spans the finite sides of the boxes; an infinite side lands on its edge.
            if (it.hasBox) {
                auto widen = [](double& low, double& high, double a, double b) {
                    for (double v : {a, b})
                        if (std::isfinite(v)) {
                            low = std::min(low, v);
                            high = std::max(high, v);
                        }
                };
                widen(all.x0, all.x1, it.box.x0, it.box.x1);
                widen(all.y0, all.y1, it.box.y0, it.box.y1);
            }
            byId[id] = std::uint32_t(items.size());
            items.push_back(it);
        }
        if (all.x0 > all.x1) {
            all.x0 = 0;
            all.x1 = 1;
        }
        if (all.y0 > all.y1) {
            all.y0 = 0;
            all.y1 = 1;
        }
        // A span wider than the largest number (from -1e308 to 1e308) is taken as that number.
        auto span = [](double low, double high) {
            double d = high - low;
            return std::isfinite(d) ? std::max(d, 1e-9) : std::numeric_limits<double>::max();
        };
        double w = span(all.x0, all.x1), h = span(all.y0, all.y1);
        double n = std::max<double>(1.0, double(items.size()));
        cell = std::max(std::sqrt(w) * std::sqrt(h / n) * 2.0, std::max(w, h) / 4096.0);
        ox = all.x0;
        oy = all.y0;
        for (double c = cell;; c *= 4) {
            Level lv;
            lv.cell = c;
            lv.nx = cellCount(w, c);
            lv.ny = cellCount(h, c);
            lv.cells.assign(std::size_t(lv.nx) * std::size_t(lv.ny), {});
            levels.push_back(std::move(lv));
            if (levels.back().nx <= 2 && levels.back().ny <= 2) break;
        }
        nx = levels[0].nx;
        ny = levels[0].ny;
        for (std::uint32_t i = 0; i < items.size(); ++i) place(i);
        stamp.assign(items.size(), 0);
        if (db && !watching) db->addReactor(this);
        watching = true;
    }

    // Indexes the space again from scratch.
    void rebuild() {
        items.clear();
        byId.clear();
        levels.clear();
        boxless.clear();
        dirty.clear();
        appended.clear();
        reordered = stale = false;
        remeasure.clear();
        nextOrder = 0;
        build();
    }

    // Brings changed entities up to date: a changed entity is placed again
    // as a new item (its old item is retired).
    void refresh() {
        // A new point style changes the boxes of points wherever they stand: all are measured anew.
        const std::pair<std::int64_t, double> style = currentPointStyle();
        const bool sameSize = style.second == pointStyle.second || (std::isnan(style.second) && std::isnan(pointStyle.second));
        if (style.first != pointStyle.first || !sameSize) stale = true;
        if (stale) rebuild();
        for (ObjectId id : remeasure) dirty.insert(id);
        remeasure.clear();
        if (dirty.empty() && !reordered) return;
        auto* block = peekAs<BlockTableRecord>(space);
        for (ObjectId id : dirty) {
            auto found = byId.find(id);
            std::uint64_t order = 0;
            if (found != byId.end()) {
                items[found->second].live = false;
                order = items[found->second].order;
            } else {
                order = nextOrder++;
                // Back in the space at a place of its own (unerased): number them all again.
                if (!appended.count(id)) reordered = true;
            }
            auto* e = peekAs<Entity>(id);
            if (!e || e->isErased() || !block || e->ownerId() != space) {
                if (found != byId.end()) byId.erase(found);
                continue;
            }
            Item it;
            it.id = id;
            it.order = order;
            measure(e, it);
            auto idx = std::uint32_t(items.size());
            items.push_back(it);
            byId[id] = idx;
            place(idx);
        }
        dirty.clear();
        appended.clear();
        stamp.resize(items.size(), 0);
        if (reordered && block) {
            reordered = false;
            const std::vector<ObjectId>& ids = block->drawOrderIds();
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (auto found = byId.find(ids[i]); found != byId.end()) items[found->second].order = i;
            nextOrder = std::max<std::uint64_t>(nextOrder, ids.size());
        }
    }

    bool selectable(const Item& it) const {
        if (!it.live) return false;
        auto* e = peekAs<Entity>(it.id);
        if (!e || e->isErased() || e->visibility() == Visibility::invisible) return false;
        auto* layer = peekAs<LayerTableRecord>(e->layerId());
        return !(layer && (layer->isOff() || layer->isFrozen()));
    }

    template <class F> void visitBox(const Box& b, F&& f) const {
        ++stampValue;
        auto visit = [&](std::uint32_t idx) {
            if (stamp[idx] == stampValue) return;
            stamp[idx] = stampValue;
            f(idx);
        };
        for (const Level& lv : levels)
            for (int y = lv.cy(b.y0, oy); y <= lv.cy(b.y1, oy); ++y)
                for (int x = lv.cx(b.x0, ox); x <= lv.cx(b.x1, ox); ++x)
                    for (std::uint32_t idx : lv.at(x, y)) visit(idx);
    }

    // The live items with extents in the cells of the box a-b that keep(item, box) keeps,
    // after bringing the index up to date.
    template <class Keep> std::vector<std::uint32_t> boxHits(const Point2d& a, const Point2d& b, Keep keep) {
        refresh();
        Box q{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        std::vector<std::uint32_t> hits;
        visitBox(q, [&](std::uint32_t idx) {
            const Item& it = items[idx];
            if (it.live && it.hasBox && keep(it, q)) hits.push_back(idx);
        });
        return hits;
    }

    std::vector<ObjectId> sorted(std::vector<std::uint32_t>& hits) const {
        std::sort(hits.begin(), hits.end(), [&](auto a, auto b) { return items[a].order < items[b].order; });
        std::vector<ObjectId> r;
        for (auto h : hits) r.push_back(items[h].id);
        return r;
    }
};

SpatialIndex::SpatialIndex(Database* db, ObjectId spaceId) : db_(db), space_(spaceId), impl_(new Impl(db, spaceId)) {
    NestingBudget budget(L"the selection");
    impl_->build();
}

SpatialIndex::~SpatialIndex() = default;

std::size_t SpatialIndex::size() const {
    NestingBudget budget(L"the selection");
    impl_->refresh();
    return impl_->byId.size();
}

std::vector<ObjectId> SpatialIndex::window(const Point2d& a, const Point2d& b) const {
    NestingBudget budget(L"the selection");
    std::vector<std::uint32_t> hits = impl_->boxHits(a, b, [&](const Impl::Item& it, const Box& q) {
        return it.box.inside(q) && impl_->selectable(it);
    });
    return impl_->sorted(hits);
}

std::vector<ObjectId> SpatialIndex::crossing(const Point2d& a, const Point2d& b) const {
    NestingBudget budget(L"the selection");
    impl_->refresh();
    Box q{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    std::vector<std::uint32_t> hits;
    impl_->visitBox(q, [&](std::uint32_t idx) {
        const auto& it = impl_->items[idx];
        if (!it.live || !it.hasBox || !it.box.meets(q) || !impl_->selectable(it)) return;
        if (it.box.inside(q)) {
            hits.push_back(idx);
            return;
        }
        Outline o = outlineOf(*peekAs<Entity>(it.id), db_);
        for (const auto& chain : o.chains)
            for (std::size_t i = 0; i < chain.size(); ++i) {
                const Point2d& p = chain[i];
                const Point2d& r = chain[std::min(i + 1, chain.size() - 1)];
                if (segmentMeetsBox(p, r, q)) {
                    hits.push_back(idx);
                    return;
                }
            }
        Point2d mid{(q.x0 + q.x1) / 2, (q.y0 + q.y1) / 2};
        for (const auto& area : o.areas)
            if (area.size() > 2 && pointInPolygon(area, mid)) {
                hits.push_back(idx);
                return;
            }
    });
    return impl_->sorted(hits);
}

std::vector<ObjectId> SpatialIndex::touching(const Point2d& a, const Point2d& b) const {
    NestingBudget budget(L"the selection");
    std::vector<std::uint32_t> hits =
        impl_->boxHits(a, b, [](const Impl::Item& it, const Box& q) { return it.whole && it.box.meets(q); });
    for (std::uint32_t idx : impl_->boxless)
        if (impl_->items[idx].live) hits.push_back(idx);
    return impl_->sorted(hits);
}

std::vector<ObjectId> SpatialIndex::fence(const std::vector<Point2d>& pts) const {
    NestingBudget budget(L"the selection");
    impl_->refresh();
    std::vector<std::uint32_t> hits;
    if (pts.size() < 2) return {};
    ++impl_->stampValue;
    std::uint32_t mark = impl_->stampValue;
    std::vector<std::uint32_t> candidates;
    auto take = [&](std::uint32_t idx) {
        if (impl_->stamp[idx] == mark) return;
        impl_->stamp[idx] = mark;
        candidates.push_back(idx);
    };
    // Cells along each fence segment, level by level: sampled at a quarter
    // cell, with the neighbouring cells of each sample, so no crossed cell is missed.
    for (const auto& lv : impl_->levels)
        for (std::size_t s = 0; s + 1 < pts.size(); ++s) {
            const Point2d& a = pts[s];
            const Point2d& b = pts[s + 1];
            // The segment as the grid sees it: each point clamped to the grid (a cell around
            // it), as cells are, which makes a path of at most five straight pieces within the
            // grid. Walking that path meets the same cells as walking the segment, in steps of
            // the grid however long the segment is.
            const double x0 = impl_->ox - lv.cell, x1 = impl_->ox + (lv.nx + 1) * lv.cell;
            const double y0 = impl_->oy - lv.cell, y1 = impl_->oy + (lv.ny + 1) * lv.cell;
            auto at = [&](double t) { return Point2d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); };
            auto clamped = [&](const Point2d& p) {
                return Point2d(std::isfinite(p.x) ? std::clamp(p.x, x0, x1) : x0,
                               std::isfinite(p.y) ? std::clamp(p.y, y0, y1) : y0);
            };
            std::vector<double> breaks{0.0, 1.0};
            auto cross = [&](double start, double step, double bound) {
                double t = (bound - start) / step;
                if (step != 0.0 && t > 0.0 && t < 1.0) breaks.push_back(t);
            };
            for (double bound : {x0, x1}) cross(a.x, b.x - a.x, bound);
            for (double bound : {y0, y1}) cross(a.y, b.y - a.y, bound);
            std::sort(breaks.begin(), breaks.end());
            std::vector<Point2d> walk;
            for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
                const Point2d p = clamped(at(breaks[k])), q = clamped(at(breaks[k + 1]));
                double want = std::ceil(p.distanceTo(q) / (lv.cell / 4));
                int steps = std::isfinite(want) ? int(std::clamp(want, 1.0, 4.0 * (lv.nx + lv.ny) + 16.0)) : 1;
                for (int i = k == 0 ? 0 : 1; i <= steps; ++i) {
                    double t = double(i) / steps;
                    walk.push_back(Point2d(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t));
                }
            }
            int lastX = -1, lastY = -1;
            for (const Point2d& w : walk) {
                int x = lv.cx(w.x, impl_->ox), y = lv.cy(w.y, impl_->oy);
                if (x == lastX && y == lastY) continue;
                for (int yy = std::max(0, y - 1); yy <= std::min(lv.ny - 1, y + 1); ++yy)
                    for (int xx = std::max(0, x - 1); xx <= std::min(lv.nx - 1, x + 1); ++xx)
                        for (std::uint32_t idx : lv.at(xx, yy)) take(idx);
                lastX = x;
                lastY = y;
            }
        }
    for (std::uint32_t idx : candidates) {
        const auto& it = impl_->items[idx];
        if (!it.live || !it.hasBox || !impl_->selectable(it)) continue;
        bool near = false;
        for (std::size_t s = 0; s + 1 < pts.size() && !near; ++s) {
            Box seg{std::min(pts[s].x, pts[s + 1].x), std::min(pts[s].y, pts[s + 1].y),
                    std::max(pts[s].x, pts[s + 1].x), std::max(pts[s].y, pts[s + 1].y)};
            near = seg.meets(it.box);
        }
        if (!near) continue;
        Outline o = outlineOf(*peekAs<Entity>(it.id), db_);
        bool hit = false;
        for (const auto& chain : o.chains) {
            for (std::size_t i = 0; i + 1 < chain.size() && !hit; ++i)
                for (std::size_t s = 0; s + 1 < pts.size() && !hit; ++s)
                    hit = segmentsMeet(chain[i], chain[i + 1], pts[s], pts[s + 1]);
            if (chain.size() == 1)
                for (std::size_t s = 0; s + 1 < pts.size() && !hit; ++s)
                    hit = cross(pts[s], pts[s + 1], chain[0]) == 0 && onSegment(pts[s], pts[s + 1], chain[0]);
            if (hit) break;
        }
        if (hit) hits.push_back(idx);
    }
    return impl_->sorted(hits);
}

} // namespace cad
