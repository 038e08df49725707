#include "cad/draw_context.h"

#include "cad/block_reference.h"
#include "cad/database.h"
#include "cad/entity.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"
#include "internal.h"
#include "os/file_system.h"
#include "os/path.h"

#include <algorithm>
#include <cmath>

namespace cad {

std::wstring findImageFile(const Database* db, const std::wstring& stored) {
    if (stored.empty()) return {};
    auto isFile = [](const std::wstring& path) { return os::pathKind(path) == os::PathKind::file; };
    if (isFile(stored)) return stored;
    const std::wstring drawing = db ? db->filename() : std::wstring();
    const std::size_t cut = drawing.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return {};
    const std::wstring folder = drawing.substr(0, cut);
    auto inFolder = [&](const std::wstring& relative) {
        std::wstring path;
        return os::normalizePath(folder + L"\\" + relative, path) == os::Status::ok && isFile(path) ? path
                                                                                                     : std::wstring();
    };
    // Relative: neither a drive nor a root of its own.
    bool relative = !(stored.size() >= 2 && stored[1] == L':') && stored[0] != L'\\' && stored[0] != L'/';
    if (relative)
        if (std::wstring path = inFolder(stored); !path.empty()) return path;
    const std::size_t name = stored.find_last_of(L"\\/:");
    return inFolder(name == std::wstring::npos ? stored : stored.substr(name + 1));
}

DrawContext::DrawContext(Database* db) : db_(db) {
    Level top;
    top.traits.color = Color::fromIndex(7);
    stack_.push_back(top);
    xforms_.push_back(Matrix3d());
}

void DrawContext::setColor(int index) { stack_.back().traits.color = Color::fromIndex(index); }
void DrawContext::setTrueColor(const Color& c) { stack_.back().traits.color = c; }
void DrawContext::setLayer(ObjectId layer) { stack_.back().traits.layer = layer; }
void DrawContext::setLineType(ObjectId lt) { stack_.back().traits.linetype = lt; }
void DrawContext::setLineWeight(int lw) { stack_.back().traits.lineWeight = lw; }
void DrawContext::setFillType(bool filled) { stack_.back().traits.filled = filled; }

void DrawContext::pushModelTransform(const Matrix3d& m) { xforms_.push_back(xforms_.back() * m); }
void DrawContext::popModelTransform() {
    if (xforms_.size() > 1) xforms_.pop_back();
}

void DrawContext::pushClip(const std::vector<Point3d>& ring, bool inverted) {
    pushClip({}, [&] { return ring; }, inverted);
}

void DrawContext::pushClip(ObjectId source, const std::function<std::vector<Point3d>()>& ring, bool inverted) {
    std::shared_ptr<const std::vector<Point3d>> shared;
    if (!source.isNull()) shared = clipRings_[source];
    if (!shared) {
        shared = std::make_shared<const std::vector<Point3d>>(ring());
        if (!source.isNull()) clipRings_[source] = shared;
    }
    if (shared->size() < 3) {
        clips_.push_back(clips_.back());
        return;
    }
    auto c = std::make_shared<DrawClip>();
    c->ring = std::move(shared);
    c->toWorld = xforms_.back();
    c->inverted = inverted;
    c->outer = clips_.back();
    clips_.push_back(std::move(c));
}

void DrawContext::popClip() {
    if (clips_.size() > 1) clips_.pop_back();
}

Point3d DrawContext::toWorld(const Point3d& p) const { return p.transformedBy(xforms_.back()); }

GenerationBudget* DrawContext::countedBudget() const {
    if (measuring) return NestingBudget::measuring(db_);
    return budget ? budget : NestingBudget::geometry(db_);
}

bool DrawContext::seesWorldBox(const Extents3d& box) const {
    if (viewArea.isEmpty() || box.isEmpty()) return true;
    const Point3d &lo = viewArea.minPoint(), &hi = viewArea.maxPoint();
    return !(box.minPoint().x > hi.x || box.maxPoint().x < lo.x || box.minPoint().y > hi.y ||
             box.maxPoint().y < lo.y);
}

bool DrawContext::viewCovers(const Extents3d& box) const {
    if (viewArea.isEmpty() || box.isEmpty()) return false;
    const Point3d &lo = viewArea.minPoint(), &hi = viewArea.maxPoint();
    return box.minPoint().x >= lo.x && box.maxPoint().x <= hi.x && box.minPoint().y >= lo.y &&
           box.maxPoint().y <= hi.y;
}

bool DrawContext::budgetFull() const {
    const GenerationBudget* b = countedBudget();
    return b && b->full();
}

void DrawContext::add(DrawPrimitive p) {
    p.traits = stack_.back().traits;
    // Colours reach the record resolved: what ByLayer or ByBlock leaves open
    // (drawing outside any entity) is the foreground colour 7.
    if (p.traits.color.isByLayer() || p.traits.color.isByBlock()) p.traits.color = Color::fromIndex(7);
    p.entity = stack_.back().topEntity;
    p.clip = clips_.back();
    // Curves carry their linetype: its lengths grow with the blocks that draw them.
    if (stack_.back().curve && p.kind == DrawPrimitive::Kind::polyline) {
        p.patterned = true;
        p.patternScale = p.traits.linetypeScale * stack_.back().curveScale;
    }
    thin(p);
    if (GenerationBudget* b = countedBudget()) {
        std::uint64_t cost = p.points.size() + p.text.size() + GenerationBudget::kPrimitive;
        for (const auto& hole : p.holes) cost += hole.size();
        // The contents of blocks are left out past the budget; what a space holds itself is
        // bounded by the file and always drawn, and leaves less room for what follows.
        if (NestingLevel::insideContents()) {
            if (!b->take(cost)) return;
        } else {
            b->charge(cost);
        }
    }
    if (measuring) {
        fold(p);
        return;
    }
    if (sink) {
        sink(std::move(p));
        return;
    }
    prims_.push_back(std::move(p));
}

void DrawContext::thin(DrawPrimitive& p) const {
    // Exact curves keep their samples: those were taken for the device already.
    if (!(devicePixel > 0) || p.arc || p.points.size() < 3) return;
    if (p.kind != DrawPrimitive::Kind::polyline && p.kind != DrawPrimitive::Kind::polygon) return;
    const double limit = devicePixel * devicePixel;
    // Where a dashed line's pattern starts again stays (a continuous line has no pattern).
    auto* lt = p.patterned ? peekAs<LinetypeTableRecord>(p.traits.linetype) : nullptr;
    const bool dashed = lt && !lt->dashes().empty();
    std::vector<Point3d> kept;
    std::vector<double> keptAlong;
    const bool measured = p.along.size() == p.points.size();
    std::vector<std::size_t> starts;
    std::size_t nextStart = 0; // the next of the pattern's starts (indices in order)
    for (std::size_t i = 0; i < p.points.size(); ++i) {
        bool start = false;
        while (dashed && nextStart < p.patternStarts.size() && p.patternStarts[nextStart] <= i)
            start = start || p.patternStarts[nextStart++] == i;
        const bool last = i + 1 == p.points.size();
        if (!kept.empty() && !start && !last) {
            const Vector3d d = p.points[i] - kept.back();
            if (d.dotProduct(d) < limit) continue;
        }
        if (start) starts.push_back(kept.size());
        kept.push_back(p.points[i]);
        if (measured) keptAlong.push_back(p.along[i]);
    }
    // A filled area keeps at least a triangle.
    if (kept.size() == p.points.size() || (p.kind == DrawPrimitive::Kind::polygon && kept.size() < 3)) return;
    p.points = std::move(kept);
    if (measured) p.along = std::move(keptAlong);
    if (dashed) p.patternStarts = std::move(starts);
    else p.patternStarts.clear();
}

void DrawContext::fold(const DrawPrimitive& p) {
    auto finite = [](const Point3d& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); };
    if (p.kind == DrawPrimitive::Kind::text) {
        // The box of the line of text as a text entity measures it: the ink of its glyphs
        // and its advance along the baseline, slanted by its oblique angle.
        const TextInk ink = textInk(p.text, p.traits.bold, p.traits.italic);
        Vector3d up = p.up;
        if (!p.direction.isZeroLength() && std::isfinite(std::tan(p.oblique)))
            up = up + p.direction.normal() * (p.up.length() * std::tan(p.oblique));
        for (double x : {ink.left, ink.right})
            for (double y : {ink.bottom, ink.top})
                if (const Point3d q = p.position + p.direction * x + up * y; finite(q)) measured_.addPoint(q);
        return;
    }
    for (const Point3d& q : p.points)
        if (finite(q)) measured_.addPoint(q);
    for (const auto& hole : p.holes)
        for (const Point3d& q : hole)
            if (finite(q)) measured_.addPoint(q);
}

void DrawContext::measuredBox(const Extents3d& box) {
    if (!box.isEmpty()) measured_.addExt(box);
}

DrawPrimitive DrawContext::makePolyline(const std::vector<Point3d>& pts) const {
    DrawPrimitive p;
    p.kind = DrawPrimitive::Kind::polyline;
    p.points.reserve(pts.size());
    for (const auto& q : pts) p.points.push_back(toWorld(q));
    return p;
}

bool DrawContext::polyline(const std::vector<Point3d>& pts) {
    if (pts.empty()) return false;
    add(makePolyline(pts));
    return true;
}

bool DrawContext::polyline(const std::vector<Point2d>& pts, double z) {
    std::vector<Point3d> p;
    for (const auto& q : pts) p.push_back({q.x, q.y, z});
    return polyline(p);
}

bool DrawContext::polyline(const std::vector<Point3d>& pts, const std::vector<std::size_t>& patternStarts,
                           const std::vector<double>& along) {
    if (pts.empty()) return false;
    DrawPrimitive p = makePolyline(pts);
    for (std::size_t i : patternStarts)
        if (i > 0 && i + 1 < pts.size()) p.patternStarts.push_back(i);
    if (along.size() == pts.size()) {
        // Lengths grow with the blocks that draw the curve, as its pattern does.
        const double scale = Vector3d(1, 0, 0).transformedBy(xforms_.back()).length();
        p.along.reserve(along.size());
        for (double a : along) p.along.push_back(a * scale);
    }
    add(std::move(p));
    return true;
}

bool DrawContext::linetypedPolyline(const std::vector<Point3d>& pts) {
    if (pts.empty()) return false;
    DrawPrimitive p = makePolyline(pts);
    pattern(p);
    add(std::move(p));
    return true;
}

void DrawContext::pattern(DrawPrimitive& p) const {
    p.patterned = true;
    p.patternScale = stack_.back().traits.linetypeScale * Vector3d(1, 0, 0).transformedBy(xforms_.back()).length();
}

bool DrawContext::infiniteLine(const Point3d& base, const Vector3d& direction, bool bothWays) {
    if (viewArea.isEmpty()) return true;
    Point3d p = toWorld(base);
    Vector3d d = direction.transformedBy(xforms_.back());
    if (d.isZeroLength() || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(d.x) ||
        !std::isfinite(d.y))
        return true;
    // The line p + t d cut by the seen box in x and y (Liang-Barsky); z follows the line.
    double t0 = bothWays ? -HUGE_VAL : 0.0, t1 = HUGE_VAL;
    const Point3d& lo = viewArea.minPoint();
    const Point3d& hi = viewArea.maxPoint();
    auto cut = [&](double start, double step, double min, double max) {
        if (step == 0.0) return start >= min && start <= max;
        double a = (min - start) / step, b = (max - start) / step;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    if (!cut(p.x, d.x, lo.x, hi.x) || !cut(p.y, d.y, lo.y, hi.y) || !std::isfinite(t0) || !std::isfinite(t1))
        return true;
    DrawPrimitive prim;
    prim.kind = DrawPrimitive::Kind::polyline;
    prim.points = {p + d * t0, p + d * t1};
    pattern(prim);
    add(std::move(prim));
    return true;
}

bool DrawContext::polygon(const std::vector<Point3d>& pts) {
    if (pts.size() < 2) return false;
    DrawPrimitive p;
    p.kind = DrawPrimitive::Kind::polygon;
    for (const auto& q : pts) p.points.push_back(toWorld(q));
    add(std::move(p));
    return true;
}

bool DrawContext::polygonRings(const std::vector<std::vector<Point3d>>& rings) {
    if (rings.empty()) return false;
    DrawPrimitive p;
    p.kind = DrawPrimitive::Kind::polygon;
    for (const auto& q : rings.front()) p.points.push_back(toWorld(q));
    for (std::size_t i = 1; i < rings.size(); ++i) {
        std::vector<Point3d> hole;
        for (const auto& q : rings[i]) hole.push_back(toWorld(q));
        p.holes.push_back(std::move(hole));
    }
    add(std::move(p));
    return true;
}

bool DrawContext::circle(const Point3d& c, double r, const Vector3d& n) {
    Matrix3d o = Matrix3d::planeToWorld(n);
    return circularArc(c, r, n, o.xAxis(), 2 * kPi);
}

bool DrawContext::circularArc(const Point3d& c, double r, const Vector3d& n, const Vector3d& startVector,
                              double sweep) {
    Vector3d x = startVector.normal(), y = n.normal().crossProduct(x).normal();
    if (devicePixel > 0) return ellipticalArc({c, x * r, y * r, 0.0, sweep}, {});
    int segs = std::max(arcSegmentCount(r, sweep, maxDeviation), std::fabs(sweep) >= 2 * kPi - 1e-9 ? 16 : 1);
    std::vector<Point3d> pts;
    for (int i = 0; i <= segs; ++i) {
        double t = sweep * i / segs;
        pts.push_back(c + x * (r * std::cos(t)) + y * (r * std::sin(t)));
    }
    return ellipticalArc({c, x * r, y * r, 0.0, sweep}, pts);
}

bool DrawContext::ellipticalArc(const DrawArc& arc, const std::vector<Point3d>& samples) {
    const Matrix3d& m = xforms_.back();
    DrawArc world{toWorld(arc.center), arc.u.transformedBy(m), arc.v.transformedBy(m), arc.start, arc.sweep};
    DrawPrimitive p;
    if (devicePixel > 0) {
        // Sampled for the device, in world units, whatever the caller sampled; a dashed curve
        // with its true lengths, by which its dashes are laid.
        p.kind = DrawPrimitive::Kind::polyline;
        auto* lt = stack_.back().curve ? peekAs<LinetypeTableRecord>(stack_.back().traits.linetype) : nullptr;
        const bool dashed = lt && !lt->dashes().empty() && !viewArea.isEmpty();
        p.points = arcSamples(world, dashed ? &p.along : nullptr);
        if (p.points.size() < 2) return false;
    } else {
        if (samples.empty()) return false;
        p = makePolyline(samples);
    }
    p.arc = world;
    add(std::move(p));
    return true;
}


double DrawContext::chordError() const {
    if (!(devicePixel > 0)) return maxDeviation;
    // The most the blocks drawing the entity stretch a length as the sheet sees it (their axes
    // in x and y: they scale along them, turn and mirror; a scale in z alone does not show).
    const Matrix3d& m = xforms_.back();
    auto seen = [](const Vector3d& a) { return std::hypot(a.x, a.y); };
    double stretch = std::max({seen(m.xAxis()), seen(m.yAxis()), seen(m.zAxis())});
    double e = devicePixel / 2 / (stretch > 0 ? stretch : 1.0);
    return std::isfinite(e) && e > 0 ? e : maxDeviation;
}

std::vector<Point3d> DrawContext::arcSamples(const DrawArc& a, std::vector<double>* along) const {
    // The largest stretch of the arc's axes bounds how fast it bends.
    double uu = a.u.dotProduct(a.u), vv = a.v.dotProduct(a.v), uv = a.u.dotProduct(a.v);
    double radius = std::sqrt((uu + vv) / 2 + std::sqrt((uu - vv) * (uu - vv) / 4 + uv * uv));
    // What is seen is judged in x and y: the arc as the view area sees it.
    const PlaneArc flat{{a.center.x, a.center.y}, {a.u.x, a.u.y}, {a.v.x, a.v.y}, a.start, a.sweep};
    const PlaneBox view{viewArea.minPoint().x, viewArea.minPoint().y, viewArea.maxPoint().x, viewArea.maxPoint().y};
    std::vector<Point3d> out;
    const std::vector<double> ts = arcSampleParams(flat, radius, devicePixel / 2, viewArea.isEmpty() ? nullptr : &view);
    for (double t : ts) out.push_back(a.center + a.u * std::cos(t) + a.v * std::sin(t));
    if (along) {
        // The length of the curve between samples: the radius times the angle on a circle,
        // else Simpson's rule on the speed |v cos t - u sin t|.
        auto speed = [&](double t) { return (a.v * std::cos(t) - a.u * std::sin(t)).length(); };
        const bool circle = std::fabs(uu - vv) <= 1e-12 * (uu + vv) && std::fabs(uv) <= 1e-12 * (uu + vv);
        along->assign(ts.size(), 0.0);
        for (std::size_t i = 1; i < ts.size(); ++i) {
            if (circle) {
                (*along)[i] = (*along)[i - 1] + std::sqrt(uu) * std::fabs(ts[i] - ts[i - 1]);
                continue;
            }
            constexpr int kSteps = 8;
            const double h = (ts[i] - ts[i - 1]) / kSteps;
            double sum = speed(ts[i - 1]) + speed(ts[i]);
            for (int k = 1; k < kSteps; ++k) sum += (k % 2 ? 4.0 : 2.0) * speed(ts[i - 1] + k * h);
            (*along)[i] = (*along)[i - 1] + std::fabs(h) / 3 * sum;
        }
    }
    return out;
}

bool DrawContext::viewBoxIn(const Matrix3d& planeToModel, double elevation, PlaneBox& box) const {
    if (!(devicePixel > 0) || viewArea.isEmpty()) return false;
    // The plane's x and y map to the world's by an affine map (the plane's z is the elevation).
    Matrix3d m = xforms_.back() * planeToModel;
    double a = m.m[0][0], b = m.m[0][1], c = m.m[1][0], d = m.m[1][1];
    double tx = m.m[0][2] * elevation + m.m[0][3], ty = m.m[1][2] * elevation + m.m[1][3];
    double det = a * d - b * c;
    if (!(std::fabs(det) > 1e-12 * (std::fabs(a * d) + std::fabs(b * c))) || !std::isfinite(det)) return false;
    Extents3d back;
    for (double X : {viewArea.minPoint().x, viewArea.maxPoint().x})
        for (double Y : {viewArea.minPoint().y, viewArea.maxPoint().y}) {
            double x = X - tx, y = Y - ty;
            back.addPoint(Point3d((d * x - b * y) / det, (a * y - c * x) / det, 0));
        }
    box = {back.minPoint().x, back.minPoint().y, back.maxPoint().x, back.maxPoint().y};
    return std::isfinite(box.x0) && std::isfinite(box.y0) && std::isfinite(box.x1) && std::isfinite(box.y1);
}

bool DrawContext::text(const Point3d& position, const Vector3d& direction, const Vector3d& up, double oblique,
                       const std::wstring& s, ObjectId style) {
    DrawPrimitive p;
    p.kind = DrawPrimitive::Kind::text;
    const Matrix3d& m = xforms_.back();
    p.position = toWorld(position);
    p.direction = direction.transformedBy(m);
    p.up = up.transformedBy(m);
    p.height = p.up.length();
    p.widthFactor = p.height > 0 ? p.direction.length() / p.height : 1.0;
    p.oblique = oblique;
    p.text = s;
    if (auto* st = peekAs<TextStyleTableRecord>(style)) {
        p.fontFile = st->fileName();
        p.bigFontFile = st->bigFontFileName();
        p.typeface = st->font().typeface;
    }
    add(std::move(p));
    return true;
}

bool DrawContext::image(const std::array<Point3d, 4>& corners, ObjectId imageDef, bool transparent,
                        const ImageLook& look) {
    DrawPrimitive p;
    p.kind = DrawPrimitive::Kind::image;
    for (const auto& c : corners) p.points.push_back(toWorld(c));
    p.imageLook = look;
    for (Point3d& c : p.imageLook.clip) c = toWorld(c);
    p.imageDef = imageDef;
    if (auto* def = peekAs<RasterImageDef>(imageDef)) {
        p.imageFile = findImageFile(db_, def->sourceFileName());
        if (p.imageFile.empty()) p.imageFile = def->sourceFileName();
    }
    p.transparent = transparent;
    add(std::move(p));
    return true;
}

bool DrawContext::lines(const std::vector<Point3d>& pairs) {
    if (pairs.size() < 2) return false;
    DrawPrimitive p;
    p.kind = DrawPrimitive::Kind::lines;
    p.points.reserve(pairs.size() & ~std::size_t(1));
    // Drawn for a view, the pieces that miss it are left out.
    const bool cull = cullsToView();
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        Point3d a = toWorld(pairs[i]), b = toWorld(pairs[i + 1]);
        if (cull) {
            Extents3d box;
            box.addPoint(a);
            box.addPoint(b);
            if (!seesWorldBox(box)) continue;
        }
        p.points.push_back(a);
        p.points.push_back(b);
    }
    if (p.points.empty()) return true;
    add(std::move(p));
    return true;
}

bool DrawContext::resolveEntityTraits(const Entity& ent, Level& level) const {
    const Level& parent = stack_.back();
    bool insideBlock = stack_.size() > 1;
    ObjectId layerId = ent.layerId();
    auto* layer = peekAs<LayerTableRecord>(layerId);
    // Inside a block, what lies on layer "0" takes the layer of the reference.
    if (insideBlock && layer && layer->getName() == L"0" && !parent.effectiveLayer.isNull()) {
        layerId = parent.effectiveLayer;
        layer = peekAs<LayerTableRecord>(layerId);
    }
    if (honourLayerStates && layer) {
        if (layer->isOff() || layer->isFrozen()) return false;
        if (plotting && !layer->isPlottable()) return false;
    }
    DrawTraits t;
    const Color& c = ent.color();
    if (c.isByLayer())
        t.color = layer ? layer->color() : Color::fromIndex(7);
    else if (c.isByBlock())
        t.color = insideBlock ? parent.traits.color : Color::fromIndex(7);
    else
        t.color = c;
    t.layer = layerId;
    auto* lt = peekAs<LinetypeTableRecord>(ent.linetypeId());
    if (!lt || equalNoCase(lt->getName(), L"ByLayer"))
        t.linetype = layer ? layer->linetypeObjectId() : ObjectId();
    else if (equalNoCase(lt->getName(), L"ByBlock"))
        t.linetype = insideBlock ? parent.traits.linetype : ObjectId();
    else
        t.linetype = ent.linetypeId();
    // A ByBlock linetype comes with the reference's scale, which the entity's own multiplies.
    t.linetypeScale = ent.linetypeScale();
    if (insideBlock && lt && equalNoCase(lt->getName(), L"ByBlock"))
        t.linetypeScale *= parent.traits.linetypeScale;
    int lw = ent.lineWeight();
    if (lw == LineWeight::byLayer)
        t.lineWeight = layer ? layer->lineWeight() : LineWeight::byDefault;
    else if (lw == LineWeight::byBlock)
        t.lineWeight = insideBlock ? parent.traits.lineWeight : LineWeight::byDefault;
    else
        t.lineWeight = lw;
    level.traits = t;
    level.effectiveLayer = layerId;
    level.topEntity = insideBlock ? parent.topEntity : ent.objectId();
    return true;
}

bool DrawContext::draw(const Entity& ent) {
    if (ent.visibility() == Visibility::invisible) return true;
    // Drawing outside any operation (for a selection's test, an explosion's pieces) is an
    // operation of its own, which says nothing: what it generates is bounded as a sheet's is.
    std::optional<NestingBudget> own;
    if (!countedBudget()) own.emplace(std::wstring());
    // Past the budget, nothing more of the contents of blocks is walked.
    if (NestingLevel::insideContents() && budgetFull()) {
        countedBudget()->refuseContents();
        return true;
    }
    // An entity of block contents whose box misses the view draws nothing that shows. (The
    // entities of a space are chosen by the sheet; a block reference tests the box of its
    // contents itself, which knows when measuring cut it short.)
    if (NestingLevel::insideContents() && cullsToView() && !dynamic_cast<const BlockReference*>(&ent)) {
        // The test is work too: a unit of the budget.
        if (GenerationBudget* b = countedBudget(); b && !b->take(1)) return true;
        Extents3d box;
        if (ent.getGeomExtents(box) == Status::ok && !box.isEmpty() &&
            !seesWorldBox(box.transformBy(xforms_.back())))
            return true;
    }
    Level level;
    if (!resolveEntityTraits(ent, level)) return true;
    if (dynamic_cast<const Curve*>(&ent)) {
        level.curve = true;
        level.curveScale = Vector3d(1, 0, 0).transformedBy(xforms_.back()).length();
    } else {
        level.curve = stack_.back().curve;
        level.curveScale = stack_.back().curveScale;
    }
    stack_.push_back(level);
    std::size_t depth = xforms_.size();
    bool r = ent.worldDraw(*this);
    xforms_.resize(depth);
    stack_.pop_back();
    return r;
}

} // namespace cad
