// Dashed strokes: a curve's linetype laid on its stroke (the dash array, the runs that start
// the pattern afresh, the texts of a complex linetype) and a dashed stroke cut to the view.
#include "sheet_builder.h"
#include "sheet_outside.h"

#include "cad/text.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace cad::plot::sheet_builder {

namespace {

// The most dashes one curve is drawn with; a finer pattern draws it continuous.
constexpr double kMaxDashes = 5000.0;

// The length of the segment from a to b that lies inside the box.
double lengthInside(const Point2d& a, const Point2d& b, const ClipBox& c) {
    double t0 = 0.0, t1 = 1.0;
    return cutLineToBox(a, b - a, {c.x0, c.y0, c.x1, c.y1}, t0, t1) ? (t1 - t0) * a.distanceTo(b) : 0.0;
}

// A new item of a kind drawn as another is: its colour, clip and region.
SheetItem drawnLike(const SheetItem& other, SheetItem::Kind kind) {
    SheetItem item;
    item.kind = kind;
    item.color = other.color;
    item.paper = other.paper;
    item.clip = other.clip;
    item.region = other.region;
    return item;
}

} // namespace

// A curve's linetype on its stroke: the dash array in paper units, the path cut where
// the pattern starts again, and the texts of a complex linetype.
void SheetBuilder::applyLinetype(const DrawPrimitive& p, const Matrix3d& m, SheetItem& item) {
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
    if (!chargeDashes(std::uint64_t(rounds) * std::uint64_t(std::max<std::size_t>(1, dashes.size() / 2))))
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
        for (std::size_t k = 0; k < within.size(); ++k)
            placeLinetypeTexts(*lt, unit, m, within[k], phases[k]);
    }
    // The runs go right after the item, before the texts of its pattern.
    extras_.insert(extras_.begin(), std::make_move_iterator(within.begin()),
                   std::make_move_iterator(within.end()));
}

// A dashed stroke and the stretches of it among the extras, cut to what the sheet may show of
// them (their clip grown by their width and a pixel, for the caps) before their pattern is
// laid, where they reach far out of it: a line far longer than the view costs the dashes in
// the view, and what the writers are given stays near the paper. Each piece that starts
// within the pattern is a stroke of its own; the stroke keeps the first.
void SheetBuilder::cutDashesToView(SheetItem& item) {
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

// The stretches a dashed stroke is drawn in: the pieces between the pattern's starts, each
// cut further where its chords have come out shorter than the curve by a pixel and a half of
// the device (the coarse chords of a curve outside the view; the fine chords of a whole
// circle in the view fall short by about one), the next stretch beginning as far into the
// pattern as the curve's true length there says. So the dashes in the view lie where a plot
// of the whole curve has them.
std::vector<SheetBuilder::DashRun> SheetBuilder::dashRuns(const DrawPrimitive& p, const Matrix3d& m,
                                                          const std::vector<Point2d>& path) const {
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
void SheetBuilder::placeLinetypeTexts(const LinetypeTableRecord& lt, double unit, const Matrix3d& m,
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
                if (next < along + t0 * step)
                    next += std::floor((along + t0 * step - next) / period) * period;
                while (next <= along + t1 * step + 1e-9) {
                    Point2d at = a + t * (next - along);
                    double angle =
                        (e.flags & 1) ? worldAngle + e.rotation : std::atan2(t.y, t.x) + e.rotation;
                    Vector2d dir(std::cos(angle), std::sin(angle)), up(-dir.y, dir.x);
                    Vector2d lineUp(-t.y, t.x);
                    SheetItem text = drawnLike(stroke, SheetItem::Kind::text);
                    SheetText& placed = text.text.emplace();
                    placed.string = e.text;
                    placed.pos = at + t * (e.xOffset * unit) + lineUp * (e.yOffset * unit);
                    placed.dir = dir * (height * width);
                    placed.up = up * height;
                    double oblique = style->obliquingAngle();
                    if (oblique != 0.0) placed.up = placed.up + dir * (height * std::tan(oblique));
                    if (!std::isfinite(placed.pos.x) || !std::isfinite(placed.pos.y) ||
                        !std::isfinite(placed.up.x) || !std::isfinite(placed.up.y) || !std::isfinite(angle)) {
                        next += period;
                        continue;
                    }
                    text.paths.push_back(
                        {placed.pos, placed.pos + placed.dir * em, placed.pos + placed.up * em});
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

} // namespace cad::plot::sheet_builder
