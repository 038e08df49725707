// The outlines of texts' glyphs as flattened rings on the paper, for the outputs that draw texts
// as outlines: the text formats, and texts larger than the font engine draws.
#include "writers_internal.h"

#include <algorithm>

namespace cad::plot {

namespace {

// Appends a cubic curve from p0 to the ring, flattened to the tolerance where it may meet the
// box; a piece whose control points all lie beyond the box is its chord, which leaves what the
// ring covers inside the box as it is.
void flattenCurve(Path& ring, Point2d p0, Point2d p1, Point2d p2, Point2d p3, double tolerance,
                  const ClipBox& box, int depth) {
    const double x0 = std::min({p0.x, p1.x, p2.x, p3.x}), x1 = std::max({p0.x, p1.x, p2.x, p3.x});
    const double y0 = std::min({p0.y, p1.y, p2.y, p3.y}), y1 = std::max({p0.y, p1.y, p2.y, p3.y});
    const bool misses = x1 < box.x0 || x0 > box.x1 || y1 < box.y0 || y0 > box.y1;
    auto off = [&](Point2d q) {
        // Distance of q from the chord p0-p3 (or from p0 when the chord is a point).
        double cx = p3.x - p0.x, cy = p3.y - p0.y, len = std::hypot(cx, cy);
        return len > 0 ? std::fabs(cx * (q.y - p0.y) - cy * (q.x - p0.x)) / len
                       : std::hypot(q.x - p0.x, q.y - p0.y);
    };
    if (misses || depth >= 24 || std::max(off(p1), off(p2)) <= tolerance) {
        ring.push_back(p3);
        return;
    }
    auto mid = [](Point2d a, Point2d b) { return Point2d((a.x + b.x) / 2, (a.y + b.y) / 2); };
    Point2d a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3), ab = mid(a, b), bc = mid(b, c),
            m = mid(ab, bc);
    flattenCurve(ring, p0, a, ab, m, tolerance, box, depth + 1);
    flattenCurve(ring, m, bc, c, p3, tolerance, box, depth + 1);
}

} // namespace

std::optional<std::vector<Path>> textOutline(const SheetItem& item, double tolerance, const ClipBox& box) {
    constexpr double kOutlineEm = 1000.0;
    std::vector<Path> rings;
    if (!item.text) return rings;
    const SheetText& t = *item.text;
    for (double v : {t.pos.x, t.pos.y, t.dir.x, t.dir.y, t.up.x, t.up.y})
        if (!std::isfinite(v)) return rings;
    std::vector<PlacedText> runs = placeGlyphs(t.string, styleOf(item));
    if (runs.empty()) return rings;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    bool outlined = true;
    // Glyph space (y down, kOutlineEm units a text height, from the glyph's origin) to paper.
    double along = 0.0; // the glyph's offset along the baseline, in text heights
    auto paper = [&](const cairo_path_data_t& q) {
        double u = along + q.point.x / kOutlineEm, v = -q.point.y / kOutlineEm;
        return Point2d(t.pos.x + t.dir.x * u + t.up.x * v, t.pos.y + t.dir.y * u + t.up.y * v);
    };
    const ClipBox near{box.x0 - tolerance, box.y0 - tolerance, box.x1 + tolerance, box.y1 + tolerance};
    Path cur;
    auto close = [&] {
        if (cur.size() > 2) {
            Path cut = clipRing(cur, box);
            if (cut.size() > 2) rings.push_back(std::move(cut));
        }
        cur.clear();
    };
    for (PlacedText& placed : runs) {
        setTextFontAtCapitalHeight(cr, placed.face, styleOf(item), kOutlineEm);
        for (const cairo_glyph_t& glyph : placed.glyphs) {
            const cairo_glyph_t atOrigin{glyph.index, 0.0, 0.0};
            cairo_new_path(cr);
            cairo_glyph_path(cr, &atOrigin, 1);
            cairo_path_t* path = cairo_status(cr) == CAIRO_STATUS_SUCCESS ? cairo_copy_path(cr) : nullptr;
            if (!path || path->status != CAIRO_STATUS_SUCCESS) {
                if (path) cairo_path_destroy(path);
                outlined = false;
                break;
            }
            along = glyph.x;
            for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
                const cairo_path_data_t* d = &path->data[i];
                switch (d->header.type) {
                case CAIRO_PATH_MOVE_TO:
                    close();
                    cur.push_back(paper(d[1]));
                    break;
                case CAIRO_PATH_LINE_TO:
                    cur.push_back(paper(d[1]));
                    break;
                case CAIRO_PATH_CURVE_TO:
                    if (!cur.empty())
                        flattenCurve(cur, cur.back(), paper(d[1]), paper(d[2]), paper(d[3]), tolerance, near,
                                     0);
                    break;
                case CAIRO_PATH_CLOSE_PATH:
                    if (!cur.empty()) {
                        Point2d start = cur.front();
                        close();
                        cur.push_back(start);
                    }
                    break;
                }
            }
            close();
            cairo_path_destroy(path);
        }
        if (!outlined) break;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (!outlined) return std::nullopt;
    return rings;
}

} // namespace cad::plot
