// The plot's place on the paper (plot area, scale, offset, quarter turns), the model's place
// seen through a viewport, and the paper's range: what an item may hold for the writers.
#include "sheet_builder.h"

#include "cad/command_line.h"
#include "cad/editor.h"
#include "cad/entity.h"
#include "cad/other_entities.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <numbers>

namespace cad::plot::sheet_builder {

namespace {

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

} // namespace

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
            out.measured = ext;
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

Matrix3d viewportTransform(const Viewport& vp) {
    double s = vp.customScale();
    Point3d c = vp.centerPoint();
    return Matrix3d::translation({c.x, c.y, 0}) * Matrix3d::scaling(s) *
           Matrix3d::translation({-vp.viewCenter().x, -vp.viewCenter().y, 0}) *
           Matrix3d::rotation(-vp.twistAngle(), Vector3d::zAxis()) *
           Matrix3d::translation(-vp.viewTarget().asVector());
}

// Makes an item fit for the writers: what lies far beyond the sheet is cut off (a curve
// then draws by its samples), so that no coordinate overflows a writer, and an exact curve
// too small or too large for one draws by its samples. False, with one line naming the
// entity, when the item holds numbers that are not finite, or is a text or a picture that
// reaches that far: the entity is left out alone.
bool SheetBuilder::fitForPaper(SheetItem& item, ObjectId entity) {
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
        look(item.text->pos);
        fit = fit && !far && length(item.text->dir) <= kFar && length(item.text->up) <= kFar;
        break;
    case SheetItem::Kind::image:
        look(item.picture->origin);
        fit = fit && !far && length(item.picture->u) <= kFar && length(item.picture->v) <= kFar;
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
        sayLeftOut(entity, L"is too small or too large to plot; it was left out.");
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

// Says once for each entity, with its kind and handle, why what it draws was left out.
void SheetBuilder::sayLeftOut(ObjectId entity, const wchar_t* why) {
    if (entity.isNull() || !unfit_.insert(entity).second) return;
    const auto* e = peekAs<Entity>(entity);
    wchar_t handle[24];
    std::swprintf(handle, 24, L"%llX", static_cast<unsigned long long>(e ? e->handle() : 0));
    reportLine(L"The " + (e ? e->isA()->dxfName() : std::wstring(L"entity")) + L" " + handle + L" " + why);
}

} // namespace cad::plot::sheet_builder
