// The writers of plotted sheets: the drawing of a sheet's items with cairo (strokes joined
// where they are drawn alike, arcs, fills, clips, texts and pictures), its files for PDF,
// PostScript and pictures (PNG, JPEG through libjpeg) and the preview picture; writeSheet hands
// each device kind to its writer (the text formats HPGL/2 and DWF are in hpgl_dwf.cpp).
#include "writers_internal.h"

#include <cairo-ps.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace cad::plot {

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

bool sameClip(const ClipBox& a, const ClipBox& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool strokedAlike(const SheetItem& a, const SheetItem& b) {
    return a.color == b.color && a.paper == b.paper && a.width == b.width && a.dashes.empty() &&
           b.dashes.empty();
}

bool arcAsCurves(const SheetArc& arc, double deviceUnitsPerUnit) {
    if (!std::isfinite(arc.start) || !std::isfinite(arc.sweep)) return false;
    constexpr double kLargestAxis = 1e6; // device units: metres of paper
    if (!(std::max(std::hypot(arc.u.x, arc.u.y), std::hypot(arc.v.x, arc.v.y)) * deviceUnitsPerUnit <= kLargestAxis))
        return false;
    const double cross = arc.u.x * arc.v.y - arc.u.y * arc.v.x;
    return std::isfinite(cross) && cross != 0;
}

std::size_t strokePoints(const SheetItem& item) {
    std::size_t n = item.pairs.size();
    for (const auto& path : item.paths) n += path.size();
    return n;
}

bool samplesAreShorter(const SheetArc& arc, const std::vector<std::vector<Point2d>>& paths) {
    if (paths.size() != 1 || paths.front().empty()) return false;
    double quarters = std::ceil(std::fabs(arc.sweep) / (kPi / 2));
    return double(paths.front().size()) < 1.0 + 3.0 * std::max(quarters, 1.0);
}

namespace {

// How many times sheets were drawn (see sheetsDrawn).
std::atomic<std::uint64_t> drawings{0};

// The dash a dot of a dash array is drawn with, in device units.
constexpr double kDotDash = 1e-3;

// Adds an elliptical arc to the path as cairo's curves: the unit circle's arc under the
// matrix of the arc's axes. False, with nothing added, for an arc seen edge-on or not finite,
// and for one whose axes reach far beyond any paper (cairo would divide it by that size): its
// samples, taken for the view, draw it instead.
bool addArc(cairo_t* cr, const SheetArc& arc, const ToDevice& d) {
    if (!arcAsCurves(arc, d.s)) return false;
    cairo_matrix_t axes;
    cairo_matrix_init(&axes, arc.u.x * d.s, -arc.u.y * d.s, arc.v.x * d.s, -arc.v.y * d.s, d.x(arc.center.x),
                      d.y(arc.center.y));
    cairo_matrix_t inverse = axes;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_t device;
    cairo_get_matrix(cr, &device);
    cairo_transform(cr, &axes);
    cairo_new_sub_path(cr);
    if (arc.sweep >= 0)
        cairo_arc(cr, 0, 0, 1, arc.start, arc.start + arc.sweep);
    else
        cairo_arc_negative(cr, 0, 0, 1, arc.start, arc.start + arc.sweep);
    cairo_set_matrix(cr, &device);
    return true;
}

void setColor(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// The colour an item is drawn in: its own, or the paper's the output lays the sheet on.
const Rgb& drawnColor(const SheetItem& item, const ToDevice& d) {
    return item.paper ? d.paper : item.color;
}

// Draws what follows as the item: in its colour, or clearing to a transparent paper.
void setPaint(cairo_t* cr, const SheetItem& item, const ToDevice& d) {
    setColor(cr, drawnColor(item, d));
    cairo_set_operator(cr, item.paper && d.clearsPaper ? CAIRO_OPERATOR_CLEAR : CAIRO_OPERATOR_OVER);
}

void addPolyline(cairo_t* cr, const std::vector<Point2d>& path, const ToDevice& d) {
    if (path.empty()) return;
    cairo_move_to(cr, d.gx(path[0].x), d.gy(path[0].y));
    for (std::size_t i = 1; i < path.size(); ++i) cairo_line_to(cr, d.gx(path[i].x), d.gy(path[i].y));
    if (path.size() == 1) cairo_line_to(cr, d.gx(path[0].x), d.gy(path[0].y));
}


// How a writer draws the items under a clip region: each clipped by the region (a PDF), the
// runs of them under one region as groups painted through it once (PostScript), or as groups
// where that is the cheaper way (a picture).
enum class RegionGroups { never, always, wherePays };

// Groups pushed so far (see regionGroupsPushed).
std::atomic<std::uint64_t> groupsPushed{0};

// False: pictures clip every item by its region (see setPictureRegionGroups).
bool& pictureRegionGroups() {
    static bool on = true;
    return on;
}

// The strokes of a sheet and the clips of its items. In a file of vectors, consecutive
// continuous strokes drawn alike under one clip go to cairo as one path and one stroke, and a
// clip stays in force while the items keep it: the file then holds a path of many pieces in
// place of a state change and a stroke for each, and the library keeps one operation for them.
// What is drawn stays the same: an opaque colour painted twice over a place paints it once. A
// dashed stroke stays by itself: the library works out the dashes of a stroke at once, as many
// as its pieces hold. A picture strokes each item by itself: its rasteriser spends more than in
// proportion on one path of many pieces that cross each other.
class StrokeJoiner {
public:
    StrokeJoiner(cairo_t* cr, const ToDevice& d, bool join, RegionGroups groups)
        : cr_(cr), d_(d), join_(join), groups_(groups), across_(groups == RegionGroups::always) {}
    ~StrokeJoiner() { end(); }
    StrokeJoiner(const StrokeJoiner&) = delete;
    StrokeJoiner& operator=(const StrokeJoiner&) = delete;

    // Puts the clip of items[i] in force (one save level of its own): its box, and each layer of
    // its region. The items under a region may be drawn within the box into a group of their
    // own, painted through the region once when they end:
    // - PostScript: the library writes the whole clip anew before each operation under it (it
    //   cuts each operation's clip to what the operation covers), so every run under a region
    //   is a group, of at most kGroupItems items, and its file holds the region once for them.
    // - a picture: the library works out every edge of the region for each item clipped by it,
    //   and a group costs its pixels (the box) at each clip change; a run under a region of
    //   many points is a group when its items times the region's points outweigh the group's
    //   pixels, else each item is clipped by itself.
    void clipTo(const SheetItems& items, std::size_t i) {
        const SheetItem& item = items[i];
        const ClipBox& c = item.clip;
        if (clip_ && sameClip(*clip_, c) && region_ == item.region.get()) {
            if (!grouped_ || groups_ != RegionGroups::always || ++groupItems_ <= kGroupItems) return;
            flush();
            paintGroup();
            pushGroup();
            return;
        }
        flush();
        leave();
        cairo_save(cr_);
        cairo_rectangle(cr_, d_.x(c.x0), d_.y(c.y1), (c.x1 - c.x0) * d_.s, (c.y1 - c.y0) * d_.s);
        cairo_clip(cr_);
        clip_ = &c;
        region_ = item.region.get();
        if (!region_) return;
        grouped_ = groupsPay(items, i);
        if (grouped_)
            pushGroup();
        else
            clipToRegion();
    }

    void add(const SheetItem& item) {
        const std::size_t points = strokePoints(item);
        if (across_ && join_ && item.dashes.empty()) {
            strokeJoined();
            addAcross(item, points);
            return;
        }
        flushAcross();
        if (stroke_ && (!join_ || !strokedAlike(*stroke_, item) || points_ + points > kJoinedPoints)) strokeJoined();
        if (!stroke_) stroke_ = &item;
        points_ += points;
        addPath(item);
    }

    // Strokes what is joined so far.
    void flush() {
        flushAcross();
        strokeJoined();
    }

    // Strokes what is joined and leaves the last clip.
    void end() {
        flush();
        leave();
    }

private:
    void addPath(const SheetItem& item) {
        if (!item.arc || samplesAreShorter(*item.arc, item.paths) || !addArc(cr_, *item.arc, d_))
            for (const auto& path : item.paths) addPolyline(cr_, path, d_);
        for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2) {
            cairo_move_to(cr_, d_.gx(item.pairs[i].x), d_.gy(item.pairs[i].y));
            cairo_line_to(cr_, d_.gx(item.pairs[i + 1].x), d_.gy(item.pairs[i + 1].y));
        }
    }

    // Strokes the current path as the item is drawn.
    void strokeAs(const SheetItem& item) {
        setPaint(cr_, item, d_);
        cairo_set_line_width(cr_, std::max(item.width * d_.s, d_.minWidth));
        if (!item.dashes.empty()) {
            // The format's own dash array; each path begins the pattern anew. A dot (a drawn
            // element of no length) is given as a dash of a thousandth of a device unit taken
            // from the gap after it: the library leaves out drawn elements of no length (in a
            // file it folds them into the gaps beside them), and under round caps the short dash
            // is the dot. The pattern keeps its length.
            std::vector<double> dashes;
            for (double v : item.dashes) dashes.push_back(v * d_.s);
            for (std::size_t k = 0; k < dashes.size(); ++k) {
                if (dashes[k] != 0) continue;
                double& gap = dashes[(k + 1) % dashes.size()];
                const double dot = std::min(kDotDash, gap / 2);
                dashes[k] = dot;
                gap -= dot;
            }
            cairo_set_dash(cr_, dashes.data(), int(dashes.size()), item.dashOffset * d_.s);
        }
        cairo_stroke(cr_);
        if (!item.dashes.empty()) cairo_set_dash(cr_, nullptr, 0, 0.0);
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    }

    void strokeJoined() {
        if (!stroke_) return;
        strokeAs(*stroke_);
        stroke_ = nullptr;
        points_ = 0;
    }

    // Where a stroke may put ink, in device units: its box, and its one segment (a to b) when it
    // is one; reach is half its width (a line of no width is drawn a device pixel wide, taken as
    // a quarter of a point, a pixel at 288 dpi) and the grid its points are moved to.
    struct Ink {
        bool segment = false;
        double ax = 0, ay = 0, bx = 0, by = 0;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        double reach = 0;
        std::size_t style = 0, layer = 0;
    };

    Ink inkOf(const SheetItem& item) const {
        Ink k;
        k.reach = std::max({item.width * d_.s, d_.minWidth, kThinnest}) / 2 + d_.grid;
        k.x0 = k.y0 = HUGE_VAL;
        k.x1 = k.y1 = -HUGE_VAL;
        auto take = [&](const Point2d& p) {
            const double x = d_.x(p.x), y = d_.y(p.y);
            k.x0 = std::min(k.x0, x), k.y0 = std::min(k.y0, y), k.x1 = std::max(k.x1, x), k.y1 = std::max(k.y1, y);
        };
        for (const auto& path : item.paths)
            for (const Point2d& p : path) take(p);
        for (const Point2d& p : item.pairs) take(p);
        const std::vector<Point2d>* two = nullptr;
        if (!item.arc && item.pairs.empty() && item.paths.size() == 1 && item.paths[0].size() == 2)
            two = &item.paths[0];
        else if (item.paths.empty() && item.pairs.size() == 2)
            two = &item.pairs;
        if (two) {
            k.segment = true;
            k.ax = d_.x((*two)[0].x), k.ay = d_.y((*two)[0].y), k.bx = d_.x((*two)[1].x), k.by = d_.y((*two)[1].y);
        }
        // An arc drawn as curves lies within a device unit of its samples.
        const double grow = k.reach + (item.arc ? 1.0 : 0.0);
        k.x0 -= grow, k.y0 -= grow, k.x1 += grow, k.y1 += grow;
        return k;
    }

    // True when the ink of two strokes may meet (not finite: may).
    static bool meet(const Ink& a, const Ink& b) {
        if (a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0) return false;
        if (!a.segment || !b.segment) return true;
        return !(segmentDistance(a, b) >= a.reach + b.reach);
    }

    static double pointToSegment(double px, double py, double ax, double ay, double bx, double by) {
        const double dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
        const double t = l > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l, 0.0, 1.0) : 0.0;
        return std::hypot(px - ax - t * dx, py - ay - t * dy);
    }

    static double segmentDistance(const Ink& a, const Ink& b) {
        auto side = [](double ax, double ay, double bx, double by, double px, double py) {
            return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
        };
        const double d1 = side(a.ax, a.ay, a.bx, a.by, b.ax, b.ay), d2 = side(a.ax, a.ay, a.bx, a.by, b.bx, b.by);
        const double d3 = side(b.ax, b.ay, b.bx, b.by, a.ax, a.ay), d4 = side(b.ax, b.ay, b.bx, b.by, a.bx, a.by);
        if ((d1 < 0) != (d2 < 0) && (d3 < 0) != (d4 < 0)) return 0;
        return std::min({pointToSegment(a.ax, a.ay, b.ax, b.ay, b.bx, b.by),
                         pointToSegment(a.bx, a.by, b.ax, b.ay, b.bx, b.by),
                         pointToSegment(b.ax, b.ay, a.ax, a.ay, a.bx, a.by),
                         pointToSegment(b.bx, b.by, a.ax, a.ay, a.bx, a.by)});
    }

    // PostScript: continuous strokes drawn alike are joined even when strokes drawn otherwise
    // come between them, as long as the order of strokes whose ink meets is kept: each stroke
    // waits in a layer above every waiting stroke drawn otherwise that it meets, and the
    // strokes that wait are drawn layer by layer, each way of drawing in a layer as one stroke.
    // Strokes of one layer drawn in different ways never meet, so the page shows what drawing
    // them one by one shows. Strokes of alternating colours would otherwise be an operation
    // each, which the library keeps (a kilobyte or so) until the page ends. The waiting strokes
    // a stroke may meet are found by a grid; one that the grid cannot answer for cheaply goes
    // above them all.
    void addAcross(const SheetItem& item, std::size_t points) {
        std::size_t style = styles_.size();
        for (std::size_t k = 0; k < styles_.size() && style == styles_.size(); ++k)
            if (strokedAlike(*styles_[k], item)) style = k;
        if (style == styles_.size()) {
            if (styles_.size() >= kStyles) flushAcross();
            style = styles_.size();
            styles_.push_back(&item);
        }
        Ink ink = inkOf(item);
        ink.style = style;
        ink.layer = layerFor(ink);
        top_ = std::max(top_, ink.layer);
        waiting_.push_back({ink.layer, style, &item});
        pointsAcross_ += points;
        place(ink);
        if (pointsAcross_ > kWaitingPoints) flushAcross();
    }

    // The grid's cells a box covers; false when they are more than kCells (or not finite).
    static bool cellsOf(const Ink& k, long& cx0, long& cy0, long& cx1, long& cy1) {
        if (!(k.x1 - k.x0 < kCell * kCells && k.y1 - k.y0 < kCell * kCells)) return false;
        if (!(std::fabs(k.x0) < 1e12 && std::fabs(k.y0) < 1e12)) return false;
        cx0 = long(std::floor(k.x0 / kCell)), cy0 = long(std::floor(k.y0 / kCell));
        cx1 = long(std::floor(k.x1 / kCell)), cy1 = long(std::floor(k.y1 / kCell));
        return (cx1 - cx0 + 1) * (cy1 - cy0 + 1) <= long(kCells);
    }
    static std::uint64_t cellKey(long cx, long cy) {
        return std::uint64_t(std::uint32_t(cx)) << 32 | std::uint32_t(cy);
    }

    // The lowest layer above every waiting stroke drawn otherwise that the ink meets.
    std::size_t layerFor(const Ink& ink) const {
        if (waiting_.empty()) return 0;
        std::size_t layer = 0, looked = 0;
        bool above = false; // looked at too many: above them all
        auto weigh = [&](const Ink& other) {
            if (other.style == ink.style) return;
            if (++looked > kLooked)
                above = true;
            else if (meet(other, ink))
                layer = std::max(layer, other.layer + 1);
        };
        for (const Ink& w : wide_) weigh(w);
        long cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        if (!cellsOf(ink, cx0, cy0, cx1, cy1)) {
            for (std::size_t i = 0; i < inks_.size() && !above; ++i) weigh(inks_[i]);
        } else {
            for (long cy = cy0; cy <= cy1 && !above; ++cy)
                for (long cx = cx0; cx <= cx1 && !above; ++cx) {
                    auto at = cells_.find(cellKey(cx, cy));
                    if (at == cells_.end()) continue;
                    for (std::size_t i : at->second) weigh(inks_[i]);
                }
        }
        return above ? top_ + 1 : layer;
    }

    void place(const Ink& ink) {
        long cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
        if (!cellsOf(ink, cx0, cy0, cx1, cy1)) {
            wide_.push_back(ink);
            if (wide_.size() >= kLooked) flushAcross();
            return;
        }
        inks_.push_back(ink);
        for (long cy = cy0; cy <= cy1; ++cy)
            for (long cx = cx0; cx <= cx1; ++cx) cells_[cellKey(cx, cy)].push_back(inks_.size() - 1);
    }

    // Strokes what waits, layer by layer, each way of drawing in a layer as one stroke (of
    // kJoinedPoints at most).
    void flushAcross() {
        std::stable_sort(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
            return a.layer != b.layer ? a.layer < b.layer : a.style < b.style;
        });
        std::size_t points = 0;
        for (std::size_t i = 0; i < waiting_.size(); ++i) {
            const Waiting& w = waiting_[i];
            addPath(*w.item);
            points += strokePoints(*w.item);
            const bool last = i + 1 == waiting_.size() || waiting_[i + 1].layer != w.layer ||
                              waiting_[i + 1].style != w.style;
            if (last || points + strokePoints(*waiting_[i + 1].item) > kJoinedPoints) {
                strokeAs(*styles_[w.style]);
                points = 0;
            }
        }
        styles_.clear();
        waiting_.clear();
        inks_.clear();
        wide_.clear();
        cells_.clear();
        pointsAcross_ = 0;
        top_ = 0;
    }

    // A picture clips the items under a region of at most this many points one by one.
    static constexpr std::size_t kGroupedPoints = 256;
    // The most items of a group in PostScript: the library copies a group whole when it is
    // painted.
    static constexpr std::size_t kGroupItems = 4096;

    // True when the items under the clip from items[i] on are drawn as a group (see clipTo).
    bool groupsPay(const SheetItems& items, std::size_t i) const {
        if (groups_ == RegionGroups::never || (groups_ == RegionGroups::wherePays && !pictureRegionGroups()))
            return false;
        if (groups_ == RegionGroups::always) return true;
        std::size_t points = 0;
        for (const ClipLayer& layer : region_->layers) points += layer.shape->points();
        if (points <= kGroupedPoints) return false;
        // A run that clears to a transparent paper is drawn on the picture itself: in a group it
        // would clear the group alone, not what lies under it.
        if (d_.clearsPaper)
            for (std::size_t j = i;
                 j < items.size() && sameClip(items[j].clip, *clip_) && items[j].region.get() == region_; ++j)
                if (items[j].paper) return false;
        // The group's pixels: the box's, within the picture.
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
        const double pixels = std::max(0.0, x1 - x0) * std::max(0.0, y1 - y0);
        double work = 0;
        for (std::size_t j = i; j < items.size() && work <= pixels; ++j) {
            const SheetItem& next = items[j];
            if (!sameClip(next.clip, *clip_) || next.region.get() != region_) break;
            work += double(points);
        }
        return work > pixels;
    }

    void pushGroup() {
        cairo_push_group(cr_);
        ++groupsPushed;
        groupItems_ = 1;
    }

    // Paints the group of the items so far through the region.
    void paintGroup() {
        cairo_pattern_t* group = cairo_pop_group(cr_);
        cairo_save(cr_);
        clipToRegion();
        cairo_set_source(cr_, group);
        cairo_paint(cr_);
        cairo_restore(cr_);
        cairo_pattern_destroy(group);
    }

    // The layers of the region in force, added to the clip.
    void clipToRegion() {
        const ClipBox& c = *clip_;
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
        for (const ClipLayer& layer : region_->layers) {
            // Inverted: the box around the rings makes what lies outside them the inside.
            if (layer.inverted)
                cairo_rectangle(cr_, d_.x(c.x0) - 1, d_.y(c.y1) - 1, (c.x1 - c.x0) * d_.s + 2,
                                (c.y1 - c.y0) * d_.s + 2);
            const Vector2d s = layer.shift;
            for (const auto& ring : layer.shape->rings()) {
                if (ring.size() < 3) continue;
                cairo_move_to(cr_, d_.x(ring[0].x + s.x), d_.y(ring[0].y + s.y));
                for (std::size_t i = 1; i < ring.size(); ++i)
                    cairo_line_to(cr_, d_.x(ring[i].x + s.x), d_.y(ring[i].y + s.y));
                cairo_close_path(cr_);
            }
            cairo_clip(cr_);
        }
        cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    }

    // Leaves the clip in force, painting the group of its items through its region.
    void leave() {
        if (!clip_) return;
        if (grouped_) paintGroup();
        cairo_restore(cr_);
        clip_ = nullptr;
        grouped_ = false;
    }

    cairo_t* cr_;
    const ToDevice& d_;
    bool join_;
    RegionGroups groups_;
    bool grouped_ = false;              // the items of the clip in force are drawn into a group
    std::size_t groupItems_ = 0;        // the items of that group so far
    // Joining across ways of drawing (PostScript, see addAcross): the ways of drawing of the
    // strokes that wait (the first stroke of each), the strokes in the order they came with
    // their layers, where their ink lies, and a grid of it.
    struct Waiting {
        std::size_t layer, style;
        const SheetItem* item;
    };
    static constexpr std::size_t kStyles = 16;                            // ways of drawing at most
    static constexpr std::size_t kWaitingPoints = std::size_t(1) << 18;   // points that wait at most
    static constexpr double kCell = 8;         // device units a side of the grid's cells
    static constexpr std::size_t kCells = 64;  // cells a stroke takes at most (else it is wide)
    static constexpr std::size_t kLooked = 64; // inks a stroke is weighed against at most
    static constexpr double kThinnest = 0.25;  // device units the thinnest line is taken as wide
    bool across_;
    std::vector<const SheetItem*> styles_;
    std::vector<Waiting> waiting_;
    std::vector<Ink> inks_, wide_;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
    std::size_t pointsAcross_ = 0;
    std::size_t top_ = 0; // the highest layer that waits
    const ClipBox* clip_ = nullptr;     // the clip in force, if any
    const ClipRegion* region_ = nullptr; // and its region
    const SheetItem* stroke_ = nullptr; // the first of the strokes joined so far
    std::size_t points_ = 0;            // their points
};

// The largest em, in device units, at which texts are drawn in their face. Readers draw nothing
// of a glyph past a size of their own (one common PDF renderer stops near 1,450 points to the
// em, at any resolution; font engines refuse 65,536 pixels): a larger text (one far larger than
// the paper, shown through a small window) is drawn as the outlines of its glyphs. 1,024 units
// stay well inside every reader and are more than a text shown whole on common paper needs.
constexpr double kMaxGlyphEm = 1024.0;

// Draws a text. One within what the font engine takes is drawn as text, in its face; a larger
// one (a text far larger than the paper, shown through a small window) as the outlines of its
// glyphs cut to its clip; a text of no extent or of numbers that are not finite draws nothing.
// False when its glyphs could not be had.
// A text's space on the device (the matrix cairo draws it with, and its inverse); false when the
// text has no extent.
bool textSpace(const SheetText& t, const ToDevice& d, cairo_matrix_t& m, cairo_matrix_t& inverse) {
    cairo_matrix_init(&m, d.s * t.dir.x, -d.s * t.dir.y, -d.s * t.up.x, d.s * t.up.y, d.x(t.pos.x),
                      d.y(t.pos.y));
    inverse = m;
    return cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS;
}

// True when a text drawn with the matrix is drawn in its face (see kMaxGlyphEm).
bool drawnAsGlyphs(const cairo_matrix_t& m) {
    const double em = capitalScale() * std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    return em <= kMaxGlyphEm;
}

bool drawText(cairo_t* cr, const SheetItem& item, const ToDevice& d, SheetRoom& room) {
    if (!item.text) return true;
    const SheetText& t = *item.text;
    cairo_matrix_t m, inverse;
    if (!textSpace(t, d, m, inverse)) return true;
    if (!drawnAsGlyphs(m)) {
        // Flattened within a quarter of a device unit.
        if (room.full()) return true;
        std::optional<std::vector<Path>> rings = textOutline(item, 0.25 / d.s, item.clip);
        if (!rings) return false;
        if (!room.take(*rings)) return true;
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        for (const Path& ring : *rings) {
            addPolyline(cr, ring, d);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        return true;
    }
    cairo_set_matrix(cr, &m);
    for (const PlacedText& placed : placeGlyphs(t.string, styleOf(item))) {
        setTextFontAtCapitalHeight(cr, placed.face, styleOf(item));
        cairo_show_text_glyphs(cr, placed.utf8.data(), int(placed.utf8.size()), placed.glyphs.data(),
                               int(placed.glyphs.size()), placed.clusters.data(), int(placed.clusters.size()),
                               cairo_text_cluster_flags_t(0));
    }
    return true;
}

// Texts drawn one after the other in one face, style, colour, size and direction, given to cairo
// as one run of glyphs (each glyph moved by where its text lies from the first): cairo records
// and replays each drawing operation at a cost of its own, and a large sheet may hold hundreds
// of thousands of texts. What is drawn, and in what order, stays the same.
class TextRuns {
public:
    explicit TextRuns(cairo_t* cr) : cr_(cr) {}

    // Takes a text into the run, or false (the run drawn first) when it is not drawn as glyphs.
    bool take(const SheetItem& item, const ToDevice& d) {
        if (!item.text) return true;
        const SheetText& t = *item.text;
        cairo_matrix_t m, inverse;
        if (!textSpace(t, d, m, inverse)) return true;
        if (!drawnAsGlyphs(m)) {
            flush();
            return false;
        }
        const int style = styleOf(item);
        for (const PlacedText& placed : placeGlyphs(t.string, style)) {
            if (!glyphs_.empty() &&
                !(placed.face == face_ && style == style_ && drawnColor(item, d) == color_ && m.xx == m_.xx &&
                  m.yx == m_.yx && m.xy == m_.xy && m.yy == m_.yy &&
                  glyphs_.size() + placed.glyphs.size() <= kRunGlyphs))
                flush();
            if (glyphs_.empty()) {
                m_ = m, inverse_ = inverse, face_ = placed.face, style_ = style, color_ = drawnColor(item, d);
                inverse_.x0 = inverse_.y0 = 0;
            }
            // Where this text's origin lies in the first one's text space.
            double dx = m.x0 - m_.x0, dy = m.y0 - m_.y0;
            cairo_matrix_transform_distance(&inverse_, &dx, &dy);
            for (cairo_glyph_t g : placed.glyphs) {
                g.x += dx, g.y += dy;
                glyphs_.push_back(g);
            }
            clusters_.insert(clusters_.end(), placed.clusters.begin(), placed.clusters.end());
            utf8_ += placed.utf8;
        }
        return true;
    }

    // Draws the run taken so far.
    void flush() {
        if (glyphs_.empty()) return;
        cairo_save(cr_);
        setColor(cr_, color_);
        cairo_set_matrix(cr_, &m_);
        setTextFontAtCapitalHeight(cr_, face_, style_);
        cairo_show_text_glyphs(cr_, utf8_.data(), int(utf8_.size()), glyphs_.data(), int(glyphs_.size()),
                               clusters_.data(), int(clusters_.size()), cairo_text_cluster_flags_t(0));
        cairo_restore(cr_);
        glyphs_.clear();
        clusters_.clear();
        utf8_.clear();
    }

private:
    // The most glyphs of a run: what cairo is given at once stays small.
    static constexpr std::size_t kRunGlyphs = 4096;
    cairo_t* cr_;
    cairo_matrix_t m_{}, inverse_{};
    int face_ = 0, style_ = 0;
    Rgb color_;
    std::vector<cairo_glyph_t> glyphs_;
    std::vector<cairo_text_cluster_t> clusters_;
    std::string utf8_;
};

// Draws the items of a sheet in their order; false when a text could not be drawn (cairo's own
// errors are in its status). With a plan, only its texts and pictures in the plan's order,
// without their clips, and a mark at each of its marks (see ownPlan): the writer's own content
// draws the rest.
bool drawItems(cairo_t* cr, const Sheet& sheet, const ToDevice& d, RegionGroups groups,
               const OwnPlan* plan = nullptr) {
    const std::vector<std::size_t>* marks = plan ? &plan->marks : nullptr;
    ++drawings;
    Pictures pictures(sheet, d);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    StrokeJoiner strokes(cr, d, d.joinStrokes, groups);
    SheetRoom room(sheet, SheetRoom::outlines);
    bool whole = true;
    std::size_t mark = 0;
    TextRuns texts(cr);
    for (std::size_t i = 0; i <= sheet.items.size(); ++i) {
        if (marks && mark < marks->size() && (*marks)[mark] == i) texts.flush();
        for (; marks && mark < marks->size() && (*marks)[mark] == i; ++mark)
            drawMark(cr, mark, sheet.width * d.s, sheet.height * d.s);
        if (i == sheet.items.size()) break;
        const SheetItem& item = plan ? plan->at(sheet, i) : sheet.items[i];
        if (marks) {
            if (item.kind == SheetItem::Kind::stroke || item.kind == SheetItem::Kind::fill) continue;
        } else {
            strokes.clipTo(sheet.items, i);
        }
        if (item.kind == SheetItem::Kind::stroke) {
            strokes.add(item);
            continue;
        }
        strokes.flush();
        // A large sheet's texts go to cairo in runs.
        if (plan && item.kind == SheetItem::Kind::text && texts.take(item, d)) continue;
        texts.flush();
        cairo_save(cr);
        setPaint(cr, item, d);
        switch (item.kind) {
        case SheetItem::Kind::stroke:
            break;
        case SheetItem::Kind::fill:
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            for (const auto& ring : item.paths) {
                if (ring.size() < 2) continue;
                addPolyline(cr, ring, d);
                cairo_close_path(cr);
            }
            cairo_fill(cr);
            break;
        case SheetItem::Kind::text:
            whole = drawText(cr, item, d, room) && whole;
            break;
        case SheetItem::Kind::image: {
            cairo_surface_t* pic = pictures.get(item);
            if (!pic) break;
            int pw = cairo_image_surface_get_width(pic), ph = cairo_image_surface_get_height(pic);
            if (pw <= 0 || ph <= 0) break;
            // The clip boundary: what lies within the ring, or (inverted) what lies within the
            // picture's outline and outside the ring. With a plan, the writer's content puts it
            // in force.
            if (!plan && item.picture->imageClip.size() >= 3) {
                cairo_new_path(cr);
                auto ring = [&](const std::vector<Point2d>& points) {
                    cairo_move_to(cr, d.x(points[0].x), d.y(points[0].y));
                    for (std::size_t i = 1; i < points.size(); ++i)
                        cairo_line_to(cr, d.x(points[i].x), d.y(points[i].y));
                    cairo_close_path(cr);
                };
                const SheetPicture& p = *item.picture;
                if (p.imageClipInverted)
                    ring({p.origin, p.origin + p.u, p.origin + p.u + p.v, p.origin + p.v});
                ring(p.imageClip);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_clip(cr);
            }
            const SheetPicture& p = *item.picture;
            cairo_matrix_t m;
            cairo_matrix_init(&m, d.s * p.u.x / pw, -d.s * p.u.y / pw, -d.s * p.v.x / ph, d.s * p.v.y / ph,
                              d.x(p.origin.x + p.v.x), d.y(p.origin.y + p.v.y));
            cairo_matrix_t check = m;
            if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) break;
            cairo_transform(cr, &m);
            cairo_set_source_surface(cr, pic, 0, 0);
            cairo_rectangle(cr, 0, 0, pw, ph);
            cairo_fill(cr);
            break;
        }
        }
        cairo_restore(cr);
    }
    strokes.end();
    return whole;
}

Status finish(cairo_surface_t* surface, cairo_t* cr) {
    cairo_status_t s = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (s == CAIRO_STATUS_SUCCESS) s = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return s == CAIRO_STATUS_SUCCESS ? Status::ok : Status::fileError;
}

// Points per millimetre.
constexpr double kPointsPerMm = 72.0 / 25.4;

// The sheet drawn by cairo; with a plan, its texts and marks alone (see drawItems).
Status drawVector(const Sheet& sheet, bool pdf, bool eps, bool plainStreams, std::string& bytes,
                  const OwnPlan* plan = nullptr) {
    const double s = kPointsPerMm;
    double w = sheet.width * s, h = sheet.height * s;
    cairo_surface_t* surface = pdf ? pdfSurface(bytes, w, h, plainStreams)
                                   : cairo_ps_surface_create_for_stream(appendToString, &bytes, w, h);
    if (!pdf) cairo_ps_surface_set_eps(surface, eps ? 1 : 0);
    cairo_t* cr = cairo_create(surface);
    bool whole = drawItems(
        cr, sheet, {s, sheet.height, 0.0, picturePixelsPerUnit(sheet), pdf, kWhitePaper, kVectorGrid, true},
        pdf ? RegionGroups::never : RegionGroups::always, plan);
    cairo_show_page(cr);
    Status result = finish(surface, cr);
    return whole ? result : Status::fileError;
}

// The points a PDF of the sheet writes when it is to be compressed fast (see rewritePdf): a
// sheet of many points, whose compression at the default level would take seconds. Every point
// the file would write counts: the items' own, and the rings of their clips as often as cairo
// writes them, which is before each item drawn under them (the writer's own content puts a clip
// in force once for a run of items), so that a sheet whose bulk is the rings of clips, shared by
// many placements or over many items, takes the writer's own content. cairo compresses the
// pixels of pictures itself either way. 0 for a sheet of fewer, which is compressed by cairo,
// the smaller file.
std::size_t pointsToWrite(const SheetItem& item) {
    std::size_t points = item.pairs.size() + (item.text ? item.text->string.size() : 0) +
                         (item.picture ? item.picture->imageClip.size() : 0);
    if (item.arc && !samplesAreShorter(*item.arc, item.paths))
        points += 16; // as curves
    else
        for (const auto& path : item.paths) points += path.size();
    return points;
}

std::size_t& manyPdfPoints() {
    static std::size_t points = std::size_t(1) << 18;
    return points;
}

std::size_t pointsToCompressFast(const Sheet& sheet) {
    const std::size_t kManyPoints = manyPdfPoints();
    std::size_t points = 0;
    for (const SheetItem& item : sheet.items) {
        points += pointsToWrite(item);
        if (item.region)
            for (const ClipLayer& layer : item.region->layers) points += layer.shape->points();
    }
    return points >= kManyPoints ? points : 0;
}

// The sheet as a PDF whose strokes and fills the writer's own content draws among cairo's texts
// (see pdf_vectors.cpp). False, with nothing written, when cairo's file does not take them.
bool drawWithOwnStreams(const Sheet& sheet, std::string& bytes, Status& result) {
    const OwnPlan plan = ownPlan(sheet);
    // Room for the plain file cairo makes at once (a point takes some 16 bytes), up to 512 MiB:
    // pages it does not fill are never touched, and the string is not copied as it grows.
    std::size_t drawn = plan.marks.size() * 2;
    for (const SheetItem& item : sheet.items)
        if (item.kind == SheetItem::Kind::text) drawn += pointsToWrite(item);
    bytes.reserve(std::min(drawn * 24 + (std::size_t(1) << 20), std::size_t(1) << 29));
    result = drawVector(sheet, true, false, true, bytes, &plan);
    if (result != Status::ok) return true;
    if (interleaveOwnStreams(bytes, sheet, plan, kPointsPerMm)) return true;
    bytes.clear();
    return false;
}

// True when the PDFs cairo makes here take the writer's own content: tried once, on a page of a
// text between two lines.
bool pagesTakeOwnStreams() {
    static const bool taken = [] {
        Sheet sheet;
        sheet.width = sheet.height = 10;
        SheetItem line, text;
        line.paths = {{{1, 1}, {2, 2}}};
        line.clip = text.clip = {0, 0, 10, 10};
        text.kind = SheetItem::Kind::text;
        text.text = SheetText{L"A", {}, {1, 0}, {0, 1}, {}};
        sheet.items = {line, text, line};
        std::string pdf;
        Status result = Status::ok;
        const bool drawn = drawWithOwnStreams(sheet, pdf, result) && result == Status::ok;
        --drawings; // a trial, not a sheet
        return drawn;
    }();
    return taken;
}

Status writeVectorCairo(const Sheet& sheet, bool pdf, bool eps, std::string& bytes) {
    const bool fast = pdf && pointsToCompressFast(sheet) > 0;
    Status result = Status::ok;
    // Of a large PDF, cairo draws the texts, the writer's own content the rest; should cairo's
    // file not take it after all (the check says it does), cairo draws the whole sheet.
    if (!(fast && pagesTakeOwnStreams() && drawWithOwnStreams(sheet, bytes, result)))
        result = drawVector(sheet, pdf, eps, fast, bytes);
    if (result != Status::ok || !pdf) return result;
    std::string rewritten;
    if (pdfPassSlot()(bytes, rewritten, fast)) bytes.swap(rewritten);
    return result;
}

// A picture of the sheet; s scales paper units to pixels. Null when it could not be drawn whole.
cairo_surface_t* paint(const Sheet& sheet, double s, const Rgb* background, bool transparent, int& width,
                       int& height) {
    // Sides bounded before they are counted in whole pixels; past cairo's widest, the surface
    // refuses them.
    auto pixels = [](double side) { return side >= 1 ? int(std::lround(std::min(side, 1e6))) : 1; };
    width = pixels(sheet.width * s);
    height = pixels(sheet.height * s);
    cairo_surface_t* surface =
        cairo_image_surface_create(transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    if (background && !transparent) {
        cairo_set_source_rgb(cr, background->r / 255.0, background->g / 255.0, background->b / 255.0);
        cairo_paint(cr);
    }
    // A picture shows every line with at least one pixel.
    ToDevice d{s, sheet.height, 1.0, s, false, background ? *background : sheet.background};
    d.clearsPaper = transparent;
    bool whole = drawItems(cr, sheet, d, RegionGroups::wherePays);
    // A context in an error state drew nothing from there on: the picture is not the sheet.
    whole = whole && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (!whole || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

Status pngOf(cairo_surface_t* surface, double dpi, std::string& bytes) {
    bytes.clear();
    if (cairo_surface_write_to_png_stream(surface, appendToString, &bytes) != CAIRO_STATUS_SUCCESS)
        return Status::fileError;
    if (dpi > 0) addPngDensity(bytes, dpi);
    return Status::ok;
}

// Pictures larger than this are refused rather than exhausting memory.
constexpr double kMaxPixels = 20000.0;

Status writePicture(const Sheet& sheet, bool jpeg, std::string& bytes) {
    if (!(sheet.width <= kMaxPixels && sheet.height <= kMaxPixels)) return Status::fileError;
    bool transparent = !jpeg && sheet.transparentBackground;
    int w = 0, h = 0;
    cairo_surface_t* surface = paint(sheet, 1.0, &sheet.background, transparent, w, h);
    if (!surface) return Status::fileError;
    Status result = Status::ok;
    if (!jpeg) {
        result = pngOf(surface, sheet.dpi, bytes);
    } else {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        std::vector<unsigned char> rgb(std::size_t(w) * std::size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t px;
                std::memcpy(&px, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
                unsigned char* o = rgb.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
                o[0] = (px >> 16) & 255, o[1] = (px >> 8) & 255, o[2] = px & 255;
            }
        if (!encodeJpeg(rgb, w, h, sheet.dpi, bytes)) result = Status::fileError;
    }
    cairo_surface_destroy(surface);
    return result;
}

} // namespace

std::size_t setManyPdfPoints(std::size_t points) {
    return std::exchange(manyPdfPoints(), points);
}

std::uint64_t sheetsDrawn() {
    return drawings.load();
}

std::uint64_t regionGroupsPushed() {
    return groupsPushed.load();
}

bool setPictureRegionGroups(bool on) {
    return std::exchange(pictureRegionGroups(), on);
}

Status writeSheet(const Sheet& sheet, DeviceKind kind, std::string& bytes) {
    bytes.clear();
    releaseAtExit();
    switch (kind) {
    case DeviceKind::pdf:
        return writeVectorCairo(sheet, true, false, bytes);
    case DeviceKind::postscript:
        return writeVectorCairo(sheet, false, true, bytes);
    case DeviceKind::printer:
        return writeVectorCairo(sheet, false, false, bytes);
    case DeviceKind::png:
        return writePicture(sheet, false, bytes);
    case DeviceKind::jpeg:
        return writePicture(sheet, true, bytes);
    case DeviceKind::hpgl:
        return writeHpgl(sheet, bytes);
    case DeviceKind::dwf:
        return writeDwf(sheet, bytes);
    case DeviceKind::none:
        break;
    }
    return Status::invalidInput;
}

namespace {

// The sheet as a picture of the given pixel (paper units) shows it: a line or area whose whole
// box lies within a pixel is a dot at its middle (a round dot of the line's width; what a
// device of that resolution inks for it), and the dots an item puts on one pixel are one. So
// a sheet of millions of tiny pieces costs the picture no more than the pixels they cover.
Sheet atPixel(const Sheet& sheet, double pixel) {
    Sheet out;
    out.width = sheet.width, out.height = sheet.height, out.pixels = sheet.pixels, out.dpi = sheet.dpi;
    out.detail = sheet.detail, out.background = sheet.background;
    out.transparentBackground = sheet.transparentBackground;
    out.outlineRoom = sheet.outlineRoom, out.clipRoom = sheet.clipRoom;
    std::unordered_set<std::uint64_t> dotted;
    struct Box {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        void add(const Point2d& p) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        bool small(double pixel) const { return x0 <= x1 && x1 - x0 < pixel && y1 - y0 < pixel; }
        Point2d middle() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
    };
    // True when the dot of a piece with this box is new on its pixel.
    auto newDot = [&](const Point2d& c) {
        const auto cell = [&](double v) {
            const double at = std::clamp(std::floor(v / pixel), -2147483648.0, 2147483647.0);
            return std::uint64_t(std::uint32_t(std::int32_t(std::isfinite(at) ? at : 0.0)));
        };
        return dotted.insert(cell(c.x) << 32 | cell(c.y)).second;
    };
    for (const SheetItem& item : sheet.items) {
        const bool plain = item.kind == SheetItem::Kind::stroke && item.dashes.empty();
        if (!plain && item.kind != SheetItem::Kind::fill) {
            out.items.push_back(item);
            continue;
        }
        Box all;
        for (const auto& path : item.paths)
            for (const Point2d& p : path) all.add(p);
        for (const Point2d& p : item.pairs) all.add(p);
        if (item.kind == SheetItem::Kind::fill ? !all.small(pixel) : all.x0 > all.x1) {
            out.items.push_back(item);
            continue;
        }
        SheetItem made;
        made.kind = SheetItem::Kind::stroke;
        made.paper = item.paper, made.color = item.color, made.width = item.width;
        made.clip = item.clip, made.region = item.region;
        dotted.clear();
        auto dot = [&](const Box& b) {
            if (newDot(b.middle())) made.pairs.insert(made.pairs.end(), 2, b.middle());
        };
        if (item.kind == SheetItem::Kind::fill) {
            // A filled area within a pixel: a dot as wide as the pixel.
            made.width = std::max(pixel, item.width);
            dot(all);
        } else if (all.small(pixel)) {
            dot(all);
        } else {
            if (item.arc) made.arc = *item.arc;
            for (const auto& path : item.paths) {
                Box b;
                for (const Point2d& p : path) b.add(p);
                if (!item.arc && b.small(pixel))
                    dot(b);
                else
                    made.paths.push_back(path);
            }
            for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2) {
                Box b;
                b.add(item.pairs[i]), b.add(item.pairs[i + 1]);
                if (b.small(pixel)) {
                    dot(b);
                } else {
                    made.pairs.push_back(item.pairs[i]);
                    made.pairs.push_back(item.pairs[i + 1]);
                }
            }
        }
        out.items.push_back(std::move(made));
    }
    return out;
}

} // namespace

Status previewPicture(const Sheet& sheet, const Rgb& background, int maxSide, std::string& png) {
    releaseAtExit();
    double longer = std::max(sheet.width, sheet.height);
    if (!(longer > 0) || maxSide < 1) return Status::invalidInput;
    int w = 0, h = 0;
    cairo_surface_t* surface =
        paint(atPixel(sheet, longer / maxSide), maxSide / longer, &background, false, w, h);
    if (!surface) return Status::fileError;
    Status s = pngOf(surface, 0, png);
    cairo_surface_destroy(surface);
    return s;
}

} // namespace cad::plot
