// The order a large sheet's PDF draws its items in. cairo draws the texts and the writer's own
// content the rest, and every place where the two take turns costs cairo an operation of its
// own (see pdf_vectors.cpp): a sheet whose texts lie among its lines would take turns at every
// text. A text that nothing drawn after it covers looks the same drawn last, so such texts are
// drawn after everything else, in their order: what the page shows stays the same, and the texts
// of such a sheet come to cairo in one run.
#include "writers_common.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace cad::plot {

namespace {

// What is drawn reaches this far past its points besides half its width (millimetres): the
// samples of a curve, the grid the points are written on and the pixels readers round to.
constexpr double kReachMm = 0.05;
// A text's ink is taken this share of its height larger on every side.
constexpr double kInkMargin = 0.1;
// The cells of the coverage along the longer side of the sheet at most, and their least side
// (millimetres).
constexpr int kCells = 8192;
constexpr double kLeastCellMm = 0.1;
// The columns of cells a segment is marked by at a time.
constexpr int kStrip = 4;
// The work the coverage may do (rows of cells marked or looked at), for each item and point of
// the sheet and at least: past it the texts stay where they are (drawn as before, among the
// other items).
constexpr std::uint64_t kWorkPerPoint = 64;
constexpr std::uint64_t kLeastWork = std::uint64_t(1) << 24;

// The cells of the sheet covered by what is drawn: one bit each, conservative (a cell is marked
// when anything drawn may reach into it).
class Coverage {
public:
    Coverage(const Sheet& sheet, std::uint64_t work) : work_(work) {
        const double longer = std::max(sheet.width, sheet.height);
        cell_ = longer > 0 && std::isfinite(longer) ? std::max(longer / kCells, kLeastCellMm) : 1.0;
        columns_ = cellsAlong(sheet.width);
        rows_ = cellsAlong(sheet.height);
        words_ = (std::size_t(columns_) + 63) / 64;
        bits_.assign(words_ * std::size_t(rows_), 0);
    }

    // The cells along a side of the sheet, bounded before they are counted as a whole number
    // (a side that is not finite takes one).
    int cellsAlong(double side) const {
        const double cells = std::ceil(side / cell_);
        return cells >= 1 ? int(std::min(cells, double(kCells))) : 1;
    }

    // False once the work is spent: nothing said after is to be trusted.
    bool ok() const { return work_ > 0; }

    // Marks what a segment reaches, reach around it.
    void segment(const Point2d& a, const Point2d& b, double reach) {
        if (!finite(a) || !finite(b) || !(reach >= 0)) return spend();
        const double x0 = std::min(a.x, b.x) - reach, x1 = std::max(a.x, b.x) + reach;
        const int c0 = column(x0), c1 = column(x1);
        for (int c = c0; c <= c1 && ok(); c += kStrip) {
            // The part of the segment within a strip of columns (widened by reach).
            const int last = std::min(c + kStrip - 1, c1);
            const double sx0 = std::max(x0, c * cell_ - reach),
                         sx1 = std::min(x1, (last + 1) * cell_ + reach);
            double y0 = 0, y1 = 0;
            if (a.x == b.x) {
                y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
            } else {
                auto yAt = [&](double x) {
                    const double t = std::clamp((x - a.x) / (b.x - a.x), 0.0, 1.0);
                    return a.y + t * (b.y - a.y);
                };
                const double ya = yAt(sx0), yb = yAt(sx1);
                y0 = std::min(ya, yb), y1 = std::max(ya, yb);
            }
            mark(c, last, row(y0 - reach), row(y1 + reach));
        }
    }

    // Marks a box.
    void box(double x0, double y0, double x1, double y1) {
        if (!(x0 <= x1 && y0 <= y1)) return spend();
        mark(column(x0), column(x1), row(y0), row(y1));
    }

    // True when a box meets a marked cell.
    bool meets(double x0, double y0, double x1, double y1) {
        if (!(x0 <= x1 && y0 <= y1)) return true;
        const int c0 = column(x0), c1 = column(x1);
        const std::size_t w0 = std::size_t(c0) / 64, w1 = std::size_t(c1) / 64;
        for (int r = row(y0), r1 = row(y1); r <= r1; ++r) {
            if (!take(w1 - w0 + 1)) return true;
            for (std::size_t w = w0; w <= w1; ++w)
                if (bits_[std::size_t(r) * words_ + w] & bitsOf(w, c0, c1)) return true;
        }
        return false;
    }

private:
    static bool finite(const Point2d& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
    // Cells of points off the sheet are those at its edge: what lies past it only marks more.
    int column(double x) const { return index(x, columns_); }
    int row(double y) const { return index(y, rows_); }
    int index(double v, int cells) const {
        const double i = std::floor(v / cell_);
        return i >= 0 ? (i < cells ? int(i) : cells - 1) : 0;
    }
    bool take(std::uint64_t cells) {
        if (cells >= work_) {
            work_ = 0;
            return false;
        }
        work_ -= cells;
        return true;
    }
    void spend() { work_ = 0; }
    // The bits of word w of a row that lie in the columns [c0, c1].
    static std::uint64_t bitsOf(std::size_t w, int c0, int c1) {
        const int from = std::max(c0 - int(w * 64), 0), to = std::min(c1 - int(w * 64), 63);
        if (from > to) return 0;
        const std::uint64_t high = to == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (to + 1)) - 1;
        return high & ~((std::uint64_t(1) << from) - 1);
    }
    void mark(int c0, int c1, int r0, int r1) {
        const std::size_t w0 = std::size_t(c0) / 64, w1 = std::size_t(c1) / 64;
        if (!take((std::uint64_t(r1 - r0) + 1) * (w1 - w0 + 1))) return;
        for (int r = r0; r <= r1; ++r)
            for (std::size_t w = w0; w <= w1; ++w) bits_[std::size_t(r) * words_ + w] |= bitsOf(w, c0, c1);
    }

    std::uint64_t work_;
    double cell_ = 1.0;
    int columns_ = 1, rows_ = 1;
    std::size_t words_ = 1;
    std::vector<std::uint64_t> bits_;
};

// What a text may draw: its ink grown by its margin; where its ink is not known (the texts of a
// linetype), twice as far around its start as its characters and height reach. Empty when its
// numbers are not finite.
ClipBox reachOf(const SheetItem& item) {
    if (!item.text) return {};
    const SheetText& t = *item.text;
    const double height = std::hypot(t.up.x, t.up.y);
    if (!t.ink.isEmpty()) {
        const double m = kInkMargin * height + kReachMm;
        return std::isfinite(m) ? ClipBox{t.ink.x0 - m, t.ink.y0 - m, t.ink.x1 + m, t.ink.y1 + m} : ClipBox{};
    }
    const double r = 2 * (std::hypot(t.dir.x, t.dir.y) * double(t.string.size() + 1) + height) + kReachMm;
    if (!std::isfinite(r) || !std::isfinite(t.pos.x) || !std::isfinite(t.pos.y)) return {};
    return {t.pos.x - r, t.pos.y - r, t.pos.x + r, t.pos.y + r};
}

// Marks what an item draws (a text by its reach).
void cover(Coverage& coverage, const SheetItem& item) {
    switch (item.kind) {
    case SheetItem::Kind::stroke: {
        const double reach = std::max(item.width, 0.0) / 2 + kReachMm;
        for (const auto& path : item.paths) {
            if (path.size() == 1) coverage.segment(path[0], path[0], reach);
            for (std::size_t i = 1; i < path.size() && coverage.ok(); ++i)
                coverage.segment(path[i - 1], path[i], reach);
        }
        for (std::size_t i = 0; i + 1 < item.pairs.size() && coverage.ok(); i += 2)
            coverage.segment(item.pairs[i], item.pairs[i + 1], reach);
        // A curve drawn exactly lies within its samples' reach (they are a device pixel apart
        // at most from it); one without samples covers its ellipse's box.
        if (item.arc && item.paths.empty()) {
            const SheetArc& a = *item.arc;
            const double rx = std::hypot(a.u.x, a.v.x) + reach, ry = std::hypot(a.u.y, a.v.y) + reach;
            coverage.box(a.center.x - rx, a.center.y - ry, a.center.x + rx, a.center.y + ry);
        }
        return;
    }
    case SheetItem::Kind::fill:
    case SheetItem::Kind::image: {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const auto& path : item.paths)
            for (const Point2d& p : path)
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x),
                y1 = std::max(y1, p.y);
        if (x0 <= x1) coverage.box(x0 - kReachMm, y0 - kReachMm, x1 + kReachMm, y1 + kReachMm);
        return;
    }
    case SheetItem::Kind::text: {
        const ClipBox reach = reachOf(item);
        coverage.box(reach.x0, reach.y0, reach.x1, reach.y1);
        return;
    }
    }
}

} // namespace

std::vector<std::size_t> drawOrder(const Sheet& sheet) {
    const std::size_t n = sheet.items.size();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::uint64_t points = n;
    for (const SheetItem& item : sheet.items) {
        points += item.pairs.size();
        for (const auto& path : item.paths) points += path.size();
    }
    Coverage coverage(sheet, std::max(kLeastWork, kWorkPerPoint * points));
    // From the last item back: a text is drawn last when what is drawn after it, apart from the
    // texts drawn last, covers none of its ink; everything else covers what it draws.
    std::vector<bool> last(n, false);
    std::size_t moved = 0;
    for (std::size_t i = n; i-- > 0 && coverage.ok();) {
        const SheetItem& item = sheet.items[i];
        if (item.kind == SheetItem::Kind::text && item.text && !item.text->ink.isEmpty()) {
            const ClipBox ink = reachOf(item);
            if (!ink.isEmpty() && !coverage.meets(ink.x0, ink.y0, ink.x1, ink.y1)) {
                if (!coverage.ok()) break;
                last[i] = true;
                ++moved;
                continue;
            }
        }
        cover(coverage, item);
    }
    if (!coverage.ok() || moved == 0) return order;
    std::size_t at = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!last[i]) order[at++] = i;
    for (std::size_t i = 0; i < n; ++i)
        if (last[i]) order[at++] = i;
    return order;
}

} // namespace cad::plot
