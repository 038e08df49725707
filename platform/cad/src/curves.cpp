/*
 * Implements the geometry of the drawing's simple entities: lines, circles, arcs, ellipses, three
 * kinds of polyline, points and solids. Each one answers parameter, point and distance queries,
 * samples itself within a chord tolerance, reports its extents, applies a transform, draws itself
 * through a DrawContext and clones itself; the polylines can also explode into lines and arcs.
 * Polylines and solids keep their points in the coordinates of a plane given by a unit normal,
 * plus an elevation for polylines, so a transform carries them out to world coordinates and back.
 * Circles, arcs and ellipses keep a world center and derive their plane axes from the normal; a
 * transform that scales such a plane non-uniformly is refused, and copies of circles and arcs
 * become ellipses instead. Setters check writability through CAD_ASSERT_WRITE before changing
 * anything.
 */
#include "cad/curves.h"

#include "cad/draw_context.h"
#include "cad/symbol_tables.h"
#include "internal.h"
#include "own_units.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cad {

// Polyline2d and Polyline3d are registered with the same last name, POLYLINE, so that name alone
// does not tell the two apart.
CAD_RX_DEFINE_MEMBERS(Line, Curve, L"AcDbLine", L"LINE")
CAD_RX_DEFINE_MEMBERS(Circle, Curve, L"AcDbCircle", L"CIRCLE")
CAD_RX_DEFINE_MEMBERS(Arc, Curve, L"AcDbArc", L"ARC")
CAD_RX_DEFINE_MEMBERS(Ellipse, Curve, L"AcDbEllipse", L"ELLIPSE")
CAD_RX_DEFINE_MEMBERS(Polyline, Curve, L"AcDbPolyline", L"LWPOLYLINE")
CAD_RX_DEFINE_MEMBERS(Polyline2d, Curve, L"AcDb2dPolyline", L"POLYLINE")
CAD_RX_DEFINE_MEMBERS(Polyline3d, Curve, L"AcDb3dPolyline", L"POLYLINE")
CAD_RX_DEFINE_MEMBERS(Spline, Curve, L"AcDbSpline", L"SPLINE")
CAD_RX_DEFINE_MEMBERS(Point, Entity, L"AcDbPoint", L"POINT")
CAD_RX_DEFINE_MEMBERS(Solid, Entity, L"AcDbTrace", L"SOLID")

namespace {

// Transforms a normal: the direction of M n (zero stays the Z axis).
Vector3d transformNormal(const Matrix3d& m, const Vector3d& n) {
    // The normal is pushed through the matrix as a direction and rescaled to unit length. A
    // transform that flattens it to zero length yields the Z axis instead, so callers get a
    // direction they can build a plane from.
    Vector3d r = n.transformedBy(m).normal();
    return r.isZeroLength() ? Vector3d::zAxis() : r;
}

// A plane of the normal keeps being one plane under the transform, and
// lengths in it scale by one factor.
bool keepsPlaneUniform(const Matrix3d& m, const Vector3d& n) {
    // The plane's own x and y axes are mapped through the transform and their images compared. The
    // plane stays a similar copy of itself only if both images have the same length and stay
    // perpendicular, each to a relative tolerance of 1e-9. A scaling by (2, 2, 5) keeps a plane of
    // normal Z uniform, since both lengths are 2; a scaling by (2, 3, 1) does not.
    Matrix3d p = Matrix3d::planeToWorld(n);
    Vector3d x = p.xAxis().transformedBy(m), y = p.yAxis().transformedBy(m);
    double lx = x.length(), ly = y.length();
    // An axis collapsed to zero length means the plane is flattened, which counts as not uniform.
    if (lx <= 0 || ly <= 0) return false;
    return std::fabs(lx - ly) <= 1e-9 * lx && std::fabs(x.dotProduct(y)) <= 1e-9 * lx * ly;
}

// Transforms a planar polyline's vertices (points in object coordinates at
// the elevation, bulges, widths) with its normal and elevation. Bulged
// segments need uniform scaling in the plane; a mirrored plane turns the
// bulges over, and uniform scaling scales the widths. `scale` gets the
// factor of lengths in the plane.
template <class Vertex, class SetPoint, class PointOf>
Status transformPlanarPolyline(const Matrix3d& m, std::vector<Vertex>& verts, Vector3d& normal, double& elevation,
                               double& scale, SetPoint setPoint, PointOf pointOf) {
    // Bulges describe circular arcs, and only a uniform in-plane transform keeps them circular.
    // Any bulge combined with a non-uniform transform therefore fails the whole call before a
    // vertex is touched; straight-only polylines go on.
    const bool uniform = keepsPlaneUniform(m, normal);
    if (!uniform)
        for (const auto& v : verts)
            if (v.bulge != 0) return Status::cannotScaleNonUniformly;
    const Matrix3d o = Matrix3d::planeToWorld(normal);
    const Vector3d n = transformNormal(m, normal);
    // The transform mirrors the plane when the images of its x and y axes span the side opposite
    // the new normal. Arcs then run the other way, so each bulge changes sign.
    const bool mirrored = o.xAxis().transformedBy(m).crossProduct(o.yAxis().transformedBy(m)).dotProduct(n) < 0;
    // The in-plane length factor is read from the image of the x axis; for a uniform transform the
    // y axis gives the same value.
    scale = o.xAxis().transformedBy(m).length();
    const Matrix3d toOcs = Matrix3d::worldToPlane(n);
    // Carries a vertex from the old plane coordinates at the old elevation into world coordinates,
    // through the transform, and into the new plane's coordinates, whose z is the new elevation.
    auto map = [&](const Point2d& p) {
        return Point3d(p.x, p.y, elevation).transformedBy(o).transformedBy(m).transformedBy(toOcs);
    };
    // Starts from the image of the plane's origin, so a polyline without vertices still gets an
    // elevation. Every vertex then overwrites it, and the last one's z wins.
    double elev = map(Point2d(0, 0)).z;
    for (auto& v : verts) {
        const Point3d w = map(pointOf(v));
        setPoint(v, w);
        elev = w.z;
        if (mirrored) v.bulge = -v.bulge;
        // Widths are scaled only when the plane scales uniformly; a non-uniform transform of a
        // straight polyline leaves them as they were.
        if (uniform) {
            v.startWidth *= scale;
            v.endWidth *= scale;
        }
    }
    elevation = elev;
    normal = n;
    return Status::ok;
}

// Adds to `ext` the bounding points of the arc of radius r around c, in the plane spanned by xAxis
// and yAxis, from angle `start` over `sweep`. Along world axis i the arc's coordinate is c_i + r
// (a cos t + b sin t), where a and b are that axis's components of xAxis and yAxis. That
// coordinate peaks at t = atan2(b, a) and is lowest half a turn later.
void addArcExtents(Extents3d& ext, const Point3d& c, const Vector3d& xAxis, const Vector3d& yAxis, double r,
                   double start, double sweep) {
    // Axis extremes within the sweep and the two end points.
    auto at = [&](double t) { return c + xAxis * (r * std::cos(t)) + yAxis * (r * std::sin(t)); };
    ext.addPoint(at(start));
    ext.addPoint(at(start + sweep));
    for (int axis = 0; axis < 3; ++axis) {
        double a = axis == 0 ? xAxis.x : axis == 1 ? xAxis.y : xAxis.z;
        double b = axis == 0 ? yAxis.x : axis == 1 ? yAxis.y : yAxis.z;
        // When both plane vectors are (nearly) perpendicular to a world axis, the arc's coordinate
        // along that axis is constant, and the end points already supply it.
        if (std::fabs(a) < 1e-300 && std::fabs(b) < 1e-300) continue;
        double t0 = std::atan2(b, a);
        for (double t : {t0, t0 + kPi}) {
            // Each candidate angle is measured as an offset from the start and kept when the
            // offset lies within the sweep, plus 1e-12 for rounding. For start 0 and sweep pi/2
            // with plane axes X and Y, the X axis gives t0 = 0, which is kept, and pi, which is
            // dropped.
            double d = normalizeAngle(t - start);
            if (d <= sweep + 1e-12) ext.addPoint(at(start + d));
        }
    }
}

void drawPoints(DrawContext& ctx, const std::vector<Point3d>& pts,
                const std::vector<std::size_t>& patternStarts = {}, const std::vector<double>& along = {}) {
    // A single point draws nothing. The pattern starts and along-lengths are passed to the context
    // as given.
    if (pts.size() >= 2) ctx.polyline(pts, patternStarts, along);
}

// True when the entity being drawn is drawn in a linetype with gaps: its dashes are then laid
// along the true length of its curves (samples outside the view are coarser than the curve).
bool drawnDashed(const DrawContext& ctx) {
    // The linetype record is only peeked at. A missing record, or one with no dash entries, counts
    // as continuous.
    auto* lt = peekAs<LinetypeTableRecord>(ctx.traits().linetype);
    return lt && !lt->dashes().empty();
}

// Indices of the vertices a 2D or 3D polyline draws (spline frame points,
// flag 16, are left out).
std::vector<std::size_t> drawnVertexIndices(const std::vector<PolylineVertex>& verts) {
    std::vector<std::size_t> r;
    for (std::size_t i = 0; i < verts.size(); ++i)
        if (!(verts[i].flags & 16)) r.push_back(i);
    return r;
}

// The end parameter of a 2D or 3D polyline of `drawn` vertices: one unit a segment.
double polylineEndParam(std::size_t drawn, bool closed) {
    // Example: 4 drawn vertices end at parameter 3 when open and at 4 when closed, the closing
    // segment running back to the first vertex. Fewer than two vertices have no length and end at
    // 0.
    return drawn < 2 ? 0.0 : double(closed ? drawn : drawn - 1);
}

// Checks a parameter against a 2D or 3D polyline of `drawn` vertices and
// finds its segment and the fraction along it; a single vertex has segment 0.
Status polylineSegmentAt(double param, std::size_t drawn, bool closed, std::size_t& seg, double& f) {
    // No drawn vertex is degenerate; a parameter that lies more than 1e-12 beyond either end is
    // invalid.
    if (drawn == 0) return Status::degenerateGeometry;
    const double end = polylineEndParam(drawn, closed);
    if (param < -1e-12 || param > end + 1e-12) return Status::invalidInput;
    seg = 0;
    f = 0.0;
    if (drawn == 1) return Status::ok;
    // The segment is the parameter's whole part, clamped so that the very end belongs to the last
    // segment. With 4 drawn vertices and the polyline open, parameter 2.5 gives segment 2 and
    // fraction 0.5. Parameter 3 gives segment 2 and fraction 1, not a segment 3 that does not
    // exist.
    seg = std::min(std::size_t(std::max(0.0, std::floor(param))), std::size_t(end) - 1);
    f = param - double(seg);
    return Status::ok;
}

} // namespace

// ---- line ----

Status Line::setStartPoint(const Point3d& p) { CAD_ASSERT_WRITE(); start_ = p; return Status::ok; }
Status Line::setEndPoint(const Point3d& p) { CAD_ASSERT_WRITE(); end_ = p; return Status::ok; }
// The normal is stored at unit length.
Status Line::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }
Status Line::setThickness(double t) { CAD_ASSERT_WRITE(); thickness_ = t; return Status::ok; }
// A line's parameter is the distance from its start, so its end parameter is its length.
Status Line::getEndParam(double& p) const { p = start_.distanceTo(end_); return Status::ok; }

Status Line::getPointAtParam(double param, Point3d& p) const {
    double len = start_.distanceTo(end_);
    // Example: from (0,0,0) to (3,4,0) the length is 5, and parameter 2.5 gives (1.5,2,0). A
    // zero-length line returns its start for any parameter, which avoids dividing by zero.
    p = len > 0 ? start_ + (end_ - start_) * (param / len) : start_;
    return Status::ok;
}

Status Line::getDistAtParam(double param, double& dist) const {
    // Because the parameter already is arc length, distance and parameter are the same number.
    dist = param;
    return Status::ok;
}

// The deviation is ignored, since the two end points describe a line exactly.
void Line::samplePoints(double, std::vector<Point3d>& out) const {
    out.push_back(start_);
    out.push_back(end_);
}

Status Line::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d(start_, end_);
    // A thick line is extruded along its normal, so the far ends of that extrusion join the box.
    if (thickness_ != 0) {
        ext.addPoint(start_ + normal_ * thickness_);
        ext.addPoint(end_ + normal_ * thickness_);
    }
    return Status::ok;
}

Status Line::subTransformBy(const Matrix3d& m) {
    start_.transformBy(m);
    end_.transformBy(m);
    // Only the normal's direction follows the transform; start and end are plain world points.
    normal_ = transformNormal(m, normal_);
    return Status::ok;
}

bool Line::subWorldDraw(DrawContext& ctx) const {
    ctx.polyline(std::vector<Point3d>{start_, end_});
    return true;
}

DbObject* Line::clone() const {
    // The constructor takes only the end points. Normal and thickness are copied after it, and
    // copyEntityFrom brings over the common entity properties.
    auto* l = new Line(start_, end_);
    l->copyEntityFrom(*this);
    l->normal_ = normal_;
    l->thickness_ = thickness_;
    return l;
}

// ---- circle ----

Status Circle::setCenter(const Point3d& c) { CAD_ASSERT_WRITE(); center_ = c; return Status::ok; }
Status Circle::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }
Status Circle::setThickness(double t) { CAD_ASSERT_WRITE(); thickness_ = t; return Status::ok; }
Status Circle::setRadius(double r) {
    CAD_ASSERT_WRITE();
    // Zero and negative radii are refused and leave the old radius in place.
    if (r <= 0) return Status::invalidInput;
    radius_ = r;
    return Status::ok;
}

Status Circle::getPointAtParam(double t, Point3d& p) const {
    // The angle t runs counter-clockwise from the x axis of the plane that planeToWorld derives
    // from the normal, so parameter 0 lies on that axis.
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    p = center_ + o.xAxis() * (radius_ * std::cos(t)) + o.yAxis() * (radius_ * std::sin(t));
    return Status::ok;
}

Status Circle::getDistAtParam(double param, double& dist) const {
    // The circle's parameter is its angle, so arc length is the radius times the angle, counted
    // from parameter 0.
    dist = radius_ * param;
    return Status::ok;
}

Status Circle::getArea(double& area) const {
    area = kPi * radius_ * radius_;
    return Status::ok;
}

void Circle::samplePoints(double dev, std::vector<Point3d>& out) const {
    if (isDegenerate()) return;
    // At least 8 segments are used, so small circles and coarse tolerances still come out round.
    // The loop yields n + 1 points, and the last lands on the first to close the outline.
    int n = std::max(8, arcSegmentCount(radius_, 2 * kPi, dev));
    for (int i = 0; i <= n; ++i) {
        Point3d p;
        getPointAtParam(2 * kPi * i / n, p);
        out.push_back(p);
    }
}

Status Circle::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d();
    // For a degenerate circle the box stays empty and the caller gets degenerateGeometry.
    if (isDegenerate()) return Status::degenerateGeometry;
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    addArcExtents(ext, center_, o.xAxis(), o.yAxis(), radius_, 0, 2 * kPi);
    return Status::ok;
}

Status Circle::subTransformBy(const Matrix3d& m) {
    // Only a transform that scales the circle's plane uniformly keeps it a circle. Otherwise the
    // circle is left untouched and the call fails; subGetTransformedCopy turns such a circle into
    // an ellipse instead.
    if (!keepsPlaneUniform(m, normal_)) return Status::cannotScaleNonUniformly;
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    // The radius is scaled with axes taken from the old normal, so this step must come before the
    // normal changes.
    radius_ *= o.xAxis().transformedBy(m).length();
    center_.transformBy(m);
    normal_ = transformNormal(m, normal_);
    return Status::ok;
}

Status Circle::subGetTransformedCopy(const Matrix3d& m, Entity*& copy) const {
    // Uniform transforms keep the circle a circle and take the general path. Any other transform
    // gets an ellipse of ratio 1, whose major axis is the plane's x axis at the radius's length,
    // and that ellipse is transformed instead.
    if (keepsPlaneUniform(m, normal_)) return Entity::subGetTransformedCopy(m, copy);
    if (isDegenerate()) return Status::degenerateGeometry;
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    auto* e = new Ellipse(center_, normal_, o.xAxis() * radius_, 1.0);
    e->copyEntityFrom(*this);
    e->transformBy(m);
    copy = e;
    return Status::ok;
}

bool Circle::subWorldDraw(DrawContext& ctx) const {
    // A degenerate circle counts as drawn without asking the context for anything.
    return isDegenerate() || ctx.circle(center_, radius_, normal_);
}

DbObject* Circle::clone() const {
    auto* c = new Circle(center_, normal_, radius_);
    c->copyEntityFrom(*this);
    c->thickness_ = thickness_;
    return c;
}

// ---- arc ----

Status Arc::setCenter(const Point3d& c) { CAD_ASSERT_WRITE(); center_ = c; return Status::ok; }
Status Arc::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }
Status Arc::setThickness(double t) { CAD_ASSERT_WRITE(); thickness_ = t; return Status::ok; }
// Angles are stored through normalizeAngle, so the setters accept any number of turns.
Status Arc::setStartAngle(double a) { CAD_ASSERT_WRITE(); start_ = normalizeAngle(a); return Status::ok; }
Status Arc::setEndAngle(double a) { CAD_ASSERT_WRITE(); end_ = normalizeAngle(a); return Status::ok; }
Status Arc::setRadius(double r) {
    CAD_ASSERT_WRITE();
    if (r <= 0) return Status::invalidInput;
    radius_ = r;
    return Status::ok;
}

double Arc::sweep() const {
    // The sweep runs counter-clockwise from start to end. Example: a start of 350 degrees and an
    // end of 10 degrees give 20 degrees, and equal start and end give a full turn rather than
    // nothing.
    double s = normalizeAngle(end_ - start_);
    return s <= 0 ? 2 * kPi : s;
}

Status Arc::getEndParam(double& p) const {
    // The end parameter is start plus sweep and can pass 2 pi: the arc from 350 to 10 degrees ends
    // at 370 degrees, in radians.
    p = start_ + sweep();
    return Status::ok;
}

Status Arc::getPointAtParam(double t, Point3d& p) const {
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    // Uses the same plane and angle convention as Circle::getPointAtParam, so an arc's parameters
    // are its angles.
    p = center_ + o.xAxis() * (radius_ * std::cos(t)) + o.yAxis() * (radius_ * std::sin(t));
    return Status::ok;
}

Status Arc::getDistAtParam(double param, double& dist) const {
    // Arc length from the start: the radius times the angle travelled since start_.
    dist = radius_ * (param - start_);
    return Status::ok;
}

void Arc::samplePoints(double dev, std::vector<Point3d>& out) const {
    // arcSegmentCount is given the radius, the sweep and the deviation; the loop's n + 1 points
    // include both ends.
    int n = arcSegmentCount(radius_, sweep(), dev);
    for (int i = 0; i <= n; ++i) {
        Point3d p;
        getPointAtParam(start_ + sweep() * i / n, p);
        out.push_back(p);
    }
}

Status Arc::subGetGeomExtents(Extents3d& ext) const {
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    ext = Extents3d();
    addArcExtents(ext, center_, o.xAxis(), o.yAxis(), radius_, start_, sweep());
    return Status::ok;
}

Status Arc::subTransformBy(const Matrix3d& m) {
    // Non-uniform transforms are refused here and leave the arc unchanged.
    if (!keepsPlaneUniform(m, normal_)) return Status::cannotScaleNonUniformly;
    Point3d s, e;
    // The end points are read before anything changes, because they depend on the old center,
    // radius, normal and angles. Once mapped through the transform, they fix the new start and end
    // angles.
    getStartPoint(s);
    getEndPoint(e);
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    radius_ *= o.xAxis().transformedBy(m).length();
    center_.transformBy(m);
    Vector3d n = transformNormal(m, normal_);
    s.transformBy(m);
    e.transformBy(m);
    // A mirroring transform turns the arc's direction: start and end swap.
    if (o.xAxis().transformedBy(m).crossProduct(o.yAxis().transformedBy(m)).dotProduct(n) < 0) std::swap(s, e);
    normal_ = n;
    Matrix3d toOcs = Matrix3d::worldToPlane(n);
    // The new angles are the directions of the mapped end points as seen from the new center,
    // measured along the new plane's own axes.
    Vector3d ds = (s - center_).transformedBy(toOcs), de = (e - center_).transformedBy(toOcs);
    start_ = normalizeAngle(std::atan2(ds.y, ds.x));
    end_ = normalizeAngle(std::atan2(de.y, de.x));
    return Status::ok;
}

Status Arc::subGetTransformedCopy(const Matrix3d& m, Entity*& copy) const {
    // As for circles, a uniform transform keeps the arc. Otherwise an ellipse of ratio 1 is built
    // from the arc's angles, which serve as its parameters because its major axis is the plane's x
    // axis, and that ellipse is transformed.
    if (keepsPlaneUniform(m, normal_)) return Entity::subGetTransformedCopy(m, copy);
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    auto* e = new Ellipse(center_, normal_, o.xAxis() * radius_, 1.0, start_, start_ + sweep());
    e->copyEntityFrom(*this);
    e->transformBy(m);
    copy = e;
    return Status::ok;
}

bool Arc::subWorldDraw(DrawContext& ctx) const {
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    // A unit vector from the center toward the start point; the context draws the sweep from
    // there.
    Vector3d sv = o.xAxis() * std::cos(start_) + o.yAxis() * std::sin(start_);
    return ctx.circularArc(center_, radius_, normal_, sv, sweep());
}

DbObject* Arc::clone() const {
    auto* a = new Arc(center_, normal_, radius_, start_, end_);
    a->copyEntityFrom(*this);
    a->thickness_ = thickness_;
    return a;
}

// ---- ellipse ----

Ellipse::Ellipse(const Point3d& center, const Vector3d& normal, const Vector3d& majorAxis, double ratio,
                 double startParam, double endParam) {
    set(center, normal, majorAxis, ratio, startParam, endParam);
}

// A ratio of zero or less, a ratio above 1 by more than 1e-9, or a zero major axis is refused
// before any member changes.
Status Ellipse::set(const Point3d& center, const Vector3d& normal, const Vector3d& majorAxis, double ratio,
                    double startParam, double endParam) {
    CAD_ASSERT_WRITE();
    if (ratio <= 0 || ratio > 1 + 1e-9 || majorAxis.isZeroLength()) return Status::invalidInput;
    center_ = center;
    normal_ = normal.normal();
    major_ = majorAxis;
    // A ratio up to 1 + 1e-9 is accepted and clamped to 1, so the minor axis never comes out
    // longer than the major axis.
    ratio_ = std::min(ratio, 1.0);
    startParam_ = startParam;
    endParam_ = endParam;
    // Parameters so large that a turn is lost in their precision (a start of
    // 1e17 and its end one sweep later are the same number) are taken as the
    // angles they stand for, from 0 to 2 pi, keeping the arc's sweep; a closed
    // ellipse stays closed.
    constexpr double kLargest = 65536;
    if (std::isfinite(startParam) && std::isfinite(endParam) &&
        (std::fabs(startParam) > kLargest || std::fabs(endParam) > kLargest)) {
        // Closedness is judged on the raw values just stored, because reducing them separately
        // could collapse a closed ellipse's end onto its start. With start 1e17 and end one turn
        // later, both are the same double: the span is 0, which counts as closed, so the end
        // becomes the reduced start plus 2 pi.
        bool closed = isClosed();
        auto turn = [](double p) {
            // fmod keeps the sign of p, so a negative remainder is lifted by one turn: -1 becomes
            // 2 pi - 1.
            double a = std::fmod(p, 2 * kPi);
            return a < 0 ? a + 2 * kPi : a;
        };
        startParam_ = turn(startParam);
        endParam_ = closed ? startParam_ + 2 * kPi : turn(endParam);
    }
    return Status::ok;
}

// The minor axis is perpendicular to both the normal and the major axis, and its length is ratio
// times the major length. It is recomputed on every call rather than stored.
Vector3d Ellipse::minorAxis() const { return normal_.crossProduct(major_).normal() * (major_.length() * ratio_); }

bool Ellipse::isClosed() const {
    // Judged by the sweep, within the precision the parameters hold: an end one turn after a
    // start of 3e6 is known to a few units of the start's last place only, far coarser than a
    // fixed tolerance. No sweep at all is a whole turn too, as drawing files write it.
    const double span = std::fabs(endParam_ - startParam_);
    // Example: with a start of 3e6, the extra tolerance is about 8 × 2.2e-16 × 3e6 ≈ 5.3e-9. A
    // span within roughly that distance of 2 pi, or below it, counts as closed.
    const double precision =
        8 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(startParam_), std::fabs(endParam_));
    return std::fabs(span - 2 * kPi) < 1e-10 + precision || span < 1e-12 + precision;
}

Status Ellipse::getEndParam(double& p) const {
    // An end at or before the start lies the next whole turns after it
    // (computed, not counted turn by turn: parameters may be huge).
    if (endParam_ > startParam_ + 1e-12) {
        p = endParam_;
        return Status::ok;
    }
    // fmod of a non-positive difference lies in (-2 pi, 0], so adding a turn gives a positive
    // sweep. Example: start 1 and end 0.5 give fmod(-0.5, 2 pi) + 2 pi ≈ 5.78, so the end
    // parameter is about 6.78. Equal start and end give exactly 2 pi, a whole turn.
    double sweep = std::fmod(endParam_ - startParam_, 2 * kPi) + 2 * kPi;
    // A remainder just above minus a full turn would leave a sweep of almost nothing; it is taken
    // as a whole turn instead.
    if (sweep <= 1e-12) sweep += 2 * kPi;
    p = startParam_ + sweep;
    return Status::ok;
}

Status Ellipse::getPointAtParam(double t, Point3d& p) const {
    // The parameter is the eccentric angle: cosine along the major axis and sine along the minor
    // axis, so parameter 0 is the tip of the major axis.
    p = center_ + major_ * std::cos(t) + minorAxis() * std::sin(t);
    return Status::ok;
}

Status Ellipse::getArea(double& area) const {
    // Pi times the two semi-axes, the minor one being ratio times the major. An elliptical arc
    // reports the area of the whole ellipse.
    area = kPi * major_.length() * major_.length() * ratio_;
    return Status::ok;
}

void Ellipse::samplePoints(double dev, std::vector<Point3d>& out) const {
    double a, b;
    getStartParam(a);
    getEndParam(b);
    // The segment count is requested with the major length as radius, the largest the ellipse has,
    // over the parameter sweep, and kept at 8 or more.
    int n = std::max(8, arcSegmentCount(major_.length(), b - a, dev));
    for (int i = 0; i <= n; ++i) {
        Point3d p;
        getPointAtParam(a + (b - a) * i / n, p);
        out.push_back(p);
    }
}

Status Ellipse::subGetGeomExtents(Extents3d& ext) const {
    double a, b;
    getStartParam(a);
    getEndParam(b);
    Vector3d mj = major_, mn = minorAxis();
    ext = Extents3d();
    auto at = [&](double t) { return center_ + mj * std::cos(t) + mn * std::sin(t); };
    ext.addPoint(at(a));
    ext.addPoint(at(b));
    // The rows hold the world x, y and z components of the major and minor axes. As in
    // addArcExtents, each row's extremes lie at atan2(minor, major) and half a turn later, and
    // they are kept when their offset from the start falls within the sweep.
    double comps[3][2] = {{mj.x, mn.x}, {mj.y, mn.y}, {mj.z, mn.z}};
    for (auto& c : comps) {
        double t0 = std::atan2(c[1], c[0]);
        for (double t : {t0, t0 + kPi}) {
            double d = normalizeAngle(t - a);
            if (d <= b - a + 1e-12) ext.addPoint(at(a + d));
        }
    }
    return Status::ok;
}

Status Ellipse::subTransformBy(const Matrix3d& m) {
    // The images of two conjugate half-diameters give the new principal axes.
    Vector3d A = major_.transformedBy(m), B = minorAxis().transformedBy(m);
    double aa = A.dotProduct(A), bb = B.dotProduct(B), ab = A.dotProduct(B);
    // P(t) = A cos t + B sin t is the transformed ellipse. Setting the derivative of |P|^2 to zero
    // gives tan 2t = 2 A·B / (A·A - B·B), so at t0 the image is longest or shortest, and the
    // half-diameters mj and mn come out perpendicular.
    double t0 = 0.5 * std::atan2(2 * ab, aa - bb);
    Vector3d mj = A * std::cos(t0) + B * std::sin(t0);
    Vector3d mn = A * -std::sin(t0) + B * std::cos(t0);
    // If t0 landed on the shortest diameter, a quarter turn on gives the longest one, so mj stays
    // the major axis and the ratio stays at most 1.
    if (mn.length() > mj.length()) {
        t0 += kPi / 2;
        mj = A * std::cos(t0) + B * std::sin(t0);
        mn = A * -std::sin(t0) + B * std::cos(t0);
    }
    // The normal comes from A × B, which equals mj × mn for either choice of t0. minorAxis()
    // rebuilds mn from the normal and the major axis, so the normal's sign keeps the ellipse's
    // direction of travel, mirrored or not.
    Vector3d n = A.crossProduct(B).normal();
    // Transforms that flatten the ellipse to a segment or a point are refused before any member
    // changes.
    if (n.isZeroLength() || mj.isZeroLength()) return Status::degenerateGeometry;
    center_.transformBy(m);
    normal_ = n;
    major_ = mj;
    ratio_ = std::min(1.0, mn.length() / mj.length());
    // Closedness is checked on the old parameters, before they move.
    bool full = isClosed();
    // A point at old parameter t equals mj cos(t - t0) + mn sin(t - t0), so subtracting t0 keeps
    // every parameter on the same point. A full ellipse is reset to run from 0 to 2 pi.
    startParam_ -= t0;
    endParam_ -= t0;
    if (full) {
        startParam_ = 0;
        endParam_ = 2 * kPi;
    }
    return Status::ok;
}

bool Ellipse::subWorldDraw(DrawContext& ctx) const {
    double start = 0, end = 0;
    getStartParam(start);
    getEndParam(end);
    // For a device, the context samples the curve where it shows it.
    std::vector<Point3d> pts;
    // Without a device pixel size, points are sampled here at the context's chord error, and fewer
    // than two samples draw nothing. The context gets end minus start as the sweep, where
    // getEndParam has already placed the end after the start.
    if (!(ctx.devicePixel > 0)) samplePoints(ctx.chordError(), pts);
    if (pts.size() >= 2 || ctx.devicePixel > 0)
        ctx.ellipticalArc({center_, major_, minorAxis(), start, end - start}, pts);
    return true;
}

DbObject* Ellipse::clone() const {
    auto* e = new Ellipse(center_, normal_, major_, ratio_, startParam_, endParam_);
    e->copyEntityFrom(*this);
    return e;
}

// ---- light-weight polyline ----

Status Polyline::addVertexAt(unsigned index, const Point2d& pt, double bulge, double sw, double ew) {
    CAD_ASSERT_WRITE();
    // An index equal to the vertex count appends; larger indexes are out of range.
    if (index > verts_.size()) return Status::outOfRange;
    verts_.insert(verts_.begin() + index, Vertex{pt, bulge, sw, ew});
    detail::noteVertices(*this, 1);
    return Status::ok;
}

Status Polyline::removeVertexAt(unsigned index) {
    CAD_ASSERT_WRITE();
    if (index >= verts_.size()) return Status::outOfRange;
    verts_.erase(verts_.begin() + index);
    detail::noteVertices(*this, -1);
    return Status::ok;
}

Status Polyline::getPointAt(unsigned i, Point2d& pt) const {
    if (i >= verts_.size()) return Status::outOfRange;
    pt = verts_[i].point;
    return Status::ok;
}

Status Polyline::getPointAt(unsigned i, Point3d& pt) const {
    if (i >= verts_.size()) return Status::outOfRange;
    // The 3D overload returns the vertex in world coordinates, at the elevation, through toWorld.
    pt = toWorld(verts_[i].point);
    return Status::ok;
}

Status Polyline::setPointAt(unsigned i, const Point2d& pt) {
    CAD_ASSERT_WRITE();
    if (i >= verts_.size()) return Status::outOfRange;
    verts_[i].point = pt;
    return Status::ok;
}

Status Polyline::getBulgeAt(unsigned i, double& b) const {
    if (i >= verts_.size()) return Status::outOfRange;
    b = verts_[i].bulge;
    return Status::ok;
}

Status Polyline::setBulgeAt(unsigned i, double b) {
    CAD_ASSERT_WRITE();
    if (i >= verts_.size()) return Status::outOfRange;
    verts_[i].bulge = b;
    return Status::ok;
}

Status Polyline::getWidthsAt(unsigned i, double& sw, double& ew) const {
    if (i >= verts_.size()) return Status::outOfRange;
    sw = verts_[i].startWidth;
    ew = verts_[i].endWidth;
    return Status::ok;
}

Status Polyline::setWidthsAt(unsigned i, double sw, double ew) {
    CAD_ASSERT_WRITE();
    if (i >= verts_.size()) return Status::outOfRange;
    verts_[i].startWidth = sw;
    verts_[i].endWidth = ew;
    return Status::ok;
}

Status Polyline::getConstantWidth(double& w) const {
    // An empty polyline has constant width 0.
    if (verts_.empty()) {
        w = 0;
        return Status::ok;
    }
    // The first vertex's start width is the candidate. w keeps that value even when another vertex
    // differs and notApplicable is returned.
    w = verts_[0].startWidth;
    for (const auto& v : verts_)
        if (v.startWidth != w || v.endWidth != w) return Status::notApplicable;
    return Status::ok;
}

Status Polyline::setConstantWidth(double w) {
    CAD_ASSERT_WRITE();
    for (auto& v : verts_) v.startWidth = v.endWidth = w;
    return Status::ok;
}

Status Polyline::setClosed(bool c) { CAD_ASSERT_WRITE(); closed_ = c; return Status::ok; }
Status Polyline::setElevation(double e) { CAD_ASSERT_WRITE(); elevation_ = e; return Status::ok; }
Status Polyline::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }
Status Polyline::setThickness(double t) { CAD_ASSERT_WRITE(); thickness_ = t; return Status::ok; }

Point3d Polyline::toWorld(const Point2d& p) const {
    Point3d q(p.x, p.y, elevation_);
    // Only an exactly Z normal skips the matrix; every other normal, including one that is nearly
    // Z, goes through planeToWorld.
    if (normal_ == Vector3d::zAxis()) return q;
    return q.transformedBy(Matrix3d::planeToWorld(normal_));
}

unsigned Polyline::segmentCount() const {
    // Fewer than two vertices give no segment. A closed polyline of n vertices has n segments, the
    // last one running back to vertex 0.
    if (verts_.size() < 2) return 0;
    return unsigned(closed_ ? verts_.size() : verts_.size() - 1);
}

Status Polyline::getEndParam(double& p) const {
    // One parameter unit per segment; a single vertex ends at 0.
    p = verts_.empty() ? 0.0 : double(segmentCount());
    return Status::ok;
}

Status Polyline::getPointAtParam(double param, Point3d& p) const {
    if (verts_.empty()) return Status::degenerateGeometry;
    unsigned n = segmentCount();
    if (param < -1e-12 || param > n + 1e-12) return Status::invalidInput;
    // A single vertex is a point, returned for parameter 0, the only parameter in range.
    if (n == 0) {
        p = toWorld(verts_[0].point);
        return Status::ok;
    }
    // Clamps the same way as polylineSegmentAt: with 3 vertices and the polyline open, parameter 2
    // gives segment 1 and fraction 1.
    unsigned i = std::min(unsigned(std::max(0.0, std::floor(param))), n - 1);
    double f = param - i;
    const Vertex& a = verts_[i];
    const Point2d& b = verts_[(i + 1) % verts_.size()].point;
    Point2d q;
    if (a.bulge == 0) {
        q = a.point + (b - a.point) * f;
    } else {
        // A bulged segment advances along its arc by the fraction of the arc's sweep, so equal
        // parameter steps are equal angle steps. Straight segments interpolate linearly.
        BulgeArc arc = bulgeToArc(a.point, b, a.bulge);
        double t = arc.startAngle + arc.sweep * f;
        q = {arc.center.x + arc.radius * std::cos(t), arc.center.y + arc.radius * std::sin(t)};
    }
    p = toWorld(q);
    return Status::ok;
}

Status Polyline::getDistAtParam(double param, double& dist) const {
    unsigned n = segmentCount();
    if (param < -1e-12 || param > n + 1e-12) return Status::invalidInput;
    dist = 0;
    // Whole segments before the parameter count in full, and the segment holding it counts by its
    // fraction. Example: segment lengths 3 and 4 with parameter 1.5 give 3 + 0.5 × 4 = 5.
    for (unsigned i = 0; i < n && i < param; ++i) {
        double f = std::min(1.0, param - i);
        const Vertex& a = verts_[i];
        const Point2d& b = verts_[(i + 1) % verts_.size()].point;
        double chord = a.point.distanceTo(b);
        double len = a.bulge == 0 ? chord : std::fabs(bulgeToArc(a.point, b, a.bulge).sweep) *
                                                bulgeToArc(a.point, b, a.bulge).radius;
        dist += len * f;
    }
    return Status::ok;
}

Status Polyline::getArea(double& area) const {
    // Fewer than two vertices have no area.
    if (verts_.size() < 2) return Status::notApplicable;
    double a = 0;
    std::size_t n = verts_.size();
    // A shoelace sum over all vertices, including the edge from the last vertex back to the first.
    // An open polyline is therefore measured as if closed by a straight chord.
    for (std::size_t i = 0; i < n; ++i) {
        const Point2d& p = verts_[i].point;
        const Point2d& q = verts_[(i + 1) % n].point;
        a += p.x * q.y - q.x * p.y;
        // The closing edge of an open polyline is that chord and adds no arc part; only real
        // segments with a bulge do.
        if (i + 1 < n || closed_) {
            double b = verts_[i].bulge;
            if (b != 0) {
                // The circular segment between the chord and the arc.
                BulgeArc arc = bulgeToArc(p, q, b);
                // The circular segment's area is r^2 (θ - sin θ) / 2. It is added twice because a
                // holds twice the area until the final halving, and its sign follows the bulge.
                // Example: a semicircle of radius 1 (bulge 1) adds (pi - 0) / 2 × 2 = pi to a.
                double seg = 0.5 * arc.radius * arc.radius * (std::fabs(arc.sweep) - std::sin(std::fabs(arc.sweep)));
                a += 2 * (b > 0 ? seg : -seg);
            }
        }
    }
    // The absolute value makes clockwise and counter-clockwise outlines give the same area.
    area = std::fabs(a) / 2;
    return Status::ok;
}

void Polyline::samplePoints(double dev, std::vector<Point3d>& out) const {
    sampleVertices(dev, out, nullptr);
}

void Polyline::sampleVertices(double dev, std::vector<Point3d>& out, std::vector<std::size_t>* vertexAt,
                              const PlaneBox* box, std::vector<double>* along) const {
    if (verts_.empty()) return;
    // Samples are built in 2D plane coordinates first and moved to world coordinates after the
    // loop.
    std::vector<Point2d> pts{verts_[0].point};
    // lengths starts with a 0 for the first sample and is handed to tessellateBulge only when the
    // caller asks for `along`. The view box, when given, is passed through unchanged.
    std::vector<double> lengths{0.0};
    unsigned n = segmentCount();
    for (unsigned i = 0; i < n; ++i) {
        tessellateBulge(verts_[i].point, verts_[(i + 1) % verts_.size()].point, verts_[i].bulge, dev, pts, box,
                        along ? &lengths : nullptr);
        // For each segment, vertexAt gets the index in `out` of the sample that ends it. That
        // index is out's current size plus the sample's index in pts, since pts joins out only
        // after the loop.
        if (vertexAt) vertexAt->push_back(out.size() + pts.size() - 1);
    }
    for (const auto& p : pts) out.push_back(toWorld(p));
    if (along) along->insert(along->end(), lengths.begin(), lengths.end());
}

Status Polyline::subGetGeomExtents(Extents3d& ext) const {
    if (verts_.empty()) return Status::notApplicable;
    ext = Extents3d();
    double halfWidth = 0;
    // The largest half-width over all vertices bounds the bands of every segment.
    for (const auto& v : verts_) halfWidth = std::max({halfWidth, v.startWidth / 2, v.endWidth / 2});
    unsigned n = segmentCount();
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    for (unsigned i = 0; i < verts_.size(); ++i) ext.addPoint(toWorld(verts_[i].point));
    for (unsigned i = 0; i < n; ++i) {
        const Vertex& a = verts_[i];
        if (a.bulge == 0) continue;
        BulgeArc arc = bulgeToArc(a.point, verts_[(i + 1) % verts_.size()].point, a.bulge);
        // addArcExtents needs a non-negative sweep, so a clockwise arc, with a negative sweep, is
        // described from its end, running counter-clockwise back to its start.
        double start = arc.sweep >= 0 ? arc.startAngle : normalizeAngle(arc.startAngle + arc.sweep);
        addArcExtents(ext, toWorld(arc.center), o.xAxis(), o.yAxis(), arc.radius, start, std::fabs(arc.sweep));
    }
    if (halfWidth > 0) ext.expandBy({halfWidth, halfWidth, 0});
    if (thickness_ != 0) {
        // A thick polyline is extruded along its normal, so a copy of the box moved by the
        // thickness joins it.
        Extents3d top = ext;
        top.transformBy(Matrix3d::translation(normal_ * thickness_));
        ext.addExt(top);
    }
    return Status::ok;
}

Status Polyline::subTransformBy(const Matrix3d& m) {
    double scale = 1.0;
    // The lambdas keep only the 2D point; the new elevation and normal come back through
    // elevation_ and normal_.
    Status s = transformPlanarPolyline(m, verts_, normal_, elevation_, scale, [](Vertex& v, const Point3d& w) {
        v.point = {w.x, w.y};
    }, [](const Vertex& v) { return Point2d(v.point.x, v.point.y); });
    // Thickness follows the in-plane scale, and only when the transform succeeded.
    if (s == Status::ok) thickness_ *= scale;
    return s;
}

Status Polyline::subExplode(EntityList& pieces) const {
    unsigned n = segmentCount();
    // Fewer than two vertices cannot be exploded, and nothing is added to `pieces`.
    if (n == 0) return Status::degenerateGeometry;
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    for (unsigned i = 0; i < n; ++i) {
        const Vertex& a = verts_[i];
        const Point2d& b = verts_[(i + 1) % verts_.size()].point;
        std::unique_ptr<Entity> piece;
        if (a.bulge == 0) {
            piece = std::make_unique<Line>(toWorld(a.point), toWorld(b));
        } else {
            BulgeArc arc = bulgeToArc(a.point, b, a.bulge);
            double s = arc.startAngle, e = arc.startAngle + arc.sweep;
            // Arc entities run counter-clockwise from start angle to end angle, so a clockwise
            // bulge arc gets its angles swapped: it is the same arc traversed the other way.
            if (arc.sweep < 0) std::swap(s, e);
            // The center is placed at the elevation in world coordinates, the same mapping toWorld
            // applies.
            Point3d c = Point3d(arc.center.x, arc.center.y, elevation_).transformedBy(o);
            piece = std::make_unique<Arc>(c, normal_, arc.radius, normalizeAngle(s), normalizeAngle(e));
        }
        // Each piece takes over the polyline's entity properties through copyEntityFrom.
        piece->copyEntityFrom(*this);
        pieces.push_back(std::move(piece));
    }
    return Status::ok;
}

bool Polyline::subWorldDraw(DrawContext& ctx) const {
    if (verts_.empty()) return true;
    bool wide = false;
    // The polyline is drawn wide if any vertex has a positive start or end width.
    for (const auto& v : verts_) wide = wide || v.startWidth > 0 || v.endWidth > 0;
    // Arcs are sampled finely only where the view may show them.
    PlaneBox box;
    // seen tells whether the view yields a box in the polyline's plane; the box is passed on only
    // in that case.
    const bool seen = ctx.viewBoxIn(Matrix3d::planeToWorld(normal_), elevation_, box);
    if (!wide) {
        // Without linetype generation the pattern starts again at every vertex.
        std::vector<Point3d> pts;
        std::vector<std::size_t> vertexAt;
        std::vector<double> along;
        // With plinegen_ set, no vertex indexes go out and the linetype pattern runs on across
        // vertices. Along-lengths are collected only when the entity is dashed and in view.
        sampleVertices(ctx.chordError(), pts, plinegen_ ? nullptr : &vertexAt, seen ? &box : nullptr,
                       seen && drawnDashed(ctx) ? &along : nullptr);
        drawPoints(ctx, pts, vertexAt, along);
        return true;
    }
    // Wide segments are filled bands along the segment, tapering from start to end width.
    bool filled = ctx.traits().filled;
    // The current fill setting is saved and filling is forced on for the bands, then restored
    // after the last band.
    ctx.setFillType(true);
    unsigned n = segmentCount();
    for (unsigned i = 0; i < n; ++i) {
        const Vertex& a = verts_[i];
        const Point2d& b = verts_[(i + 1) % verts_.size()].point;
        std::vector<Point2d> path{a.point};
        tessellateBulge(a.point, b, a.bulge, ctx.chordError(), path, seen ? &box : nullptr);
        std::vector<Point3d> left, right;
        for (std::size_t k = 0; k < path.size(); ++k) {
            // The width changes linearly with the sample index, not with length: a start width of
            // 2 and an end width of 0 over three path points give half-widths 1, 0.5 and 0.
            double f = path.size() > 1 ? double(k) / double(path.size() - 1) : 0.0;
            double w = (a.startWidth + (a.endWidth - a.startWidth) * f) / 2;
            // The offset is perpendicular to the step toward the next sample, or the step from the
            // previous sample at the last point.
            Vector2d d = k + 1 < path.size() ? path[k + 1] - path[k] : path[k] - path[k - 1];
            Vector2d nrm = Vector2d(-d.y, d.x).normal();
            left.push_back(toWorld(path[k] + nrm * w));
            right.push_back(toWorld(path[k] - nrm * w));
        }
        std::vector<Point3d> poly(left.begin(), left.end());
        // The band's outline runs forward along the left edge and back along the right edge,
        // closing into one polygon.
        poly.insert(poly.end(), right.rbegin(), right.rend());
        ctx.polygon(poly);
    }
    ctx.setFillType(filled);
    return true;
}

DbObject* Polyline::clone() const {
    auto* p = new Polyline;
    p->copyEntityFrom(*this);
    p->verts_ = verts_;
    p->closed_ = closed_;
    p->plinegen_ = plinegen_;
    p->elevation_ = elevation_;
    p->thickness_ = thickness_;
    p->normal_ = normal_;
    return p;
}

// ---- 2D polyline ----

Status Polyline2d::appendVertex(const PolylineVertex& v) {
    CAD_ASSERT_WRITE();
    // The vertex is stored as given, flags included, so a vertex flagged 16 is kept but not drawn.
    verts_.push_back(v);
    return Status::ok;
}

Status Polyline2d::setClosed(bool c) { CAD_ASSERT_WRITE(); closed_ = c; return Status::ok; }
Status Polyline2d::setElevation(double e) { CAD_ASSERT_WRITE(); elevation_ = e; return Status::ok; }
Status Polyline2d::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }

Point3d Polyline2d::vertexPosition(std::size_t i) const {
    // at() throws std::out_of_range for a bad index instead of reading past the end.
    const auto& v = verts_.at(i);
    Point3d q(v.position.x, v.position.y, elevation_);
    return normal_ == Vector3d::zAxis() ? q : q.transformedBy(Matrix3d::planeToWorld(normal_));
}

std::vector<std::size_t> Polyline2d::drawnVertices() const { return drawnVertexIndices(verts_); }

Status Polyline2d::getEndParam(double& p) const {
    // Parameters count only drawn vertices, so spline frame points do not shift them.
    p = polylineEndParam(drawnVertices().size(), closed_);
    return Status::ok;
}

Status Polyline2d::getPointAtParam(double param, Point3d& p) const {
    auto d = drawnVertices();
    std::size_t i;
    double f;
    if (Status s = polylineSegmentAt(param, d.size(), closed_, i, f); s != Status::ok) return s;
    if (d.size() == 1) {
        p = vertexPosition(d[0]);
        return Status::ok;
    }
    // i indexes drawn vertices, and d maps it to the stored vertex; the closing segment of a
    // closed polyline wraps to d[0].
    std::size_t ia = d[i], ib = d[(i + 1) % d.size()];
    Point2d a{verts_[ia].position.x, verts_[ia].position.y}, b{verts_[ib].position.x, verts_[ib].position.y};
    Point2d q;
    if (verts_[ia].bulge == 0) {
        q = a + (b - a) * f;
    } else {
        BulgeArc arc = bulgeToArc(a, b, verts_[ia].bulge);
        double t = arc.startAngle + arc.sweep * f;
        q = {arc.center.x + arc.radius * std::cos(t), arc.center.y + arc.radius * std::sin(t)};
    }
    // The vertex's stored z plays no part here; the elevation supplies it.
    Point3d w(q.x, q.y, elevation_);
    p = normal_ == Vector3d::zAxis() ? w : w.transformedBy(Matrix3d::planeToWorld(normal_));
    return Status::ok;
}

void Polyline2d::samplePoints(double dev, std::vector<Point3d>& out) const {
    sampleVertices(dev, out, nullptr);
}

void Polyline2d::sampleVertices(double dev, std::vector<Point3d>& out, std::vector<std::size_t>* vertexAt,
                                const PlaneBox* box, std::vector<double>* along) const {
    auto d = drawnVertices();
    if (d.empty()) return;
    std::vector<Point2d> pts{{verts_[d[0]].position.x, verts_[d[0]].position.y}};
    std::vector<double> lengths{0.0};
    // The same segment count that polylineEndParam uses.
    std::size_t n = d.size() < 2 ? 0 : (closed_ ? d.size() : d.size() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = verts_[d[i]];
        const auto& b = verts_[d[(i + 1) % d.size()]];
        tessellateBulge({a.position.x, a.position.y}, {b.position.x, b.position.y}, a.bulge, dev, pts, box,
                        along ? &lengths : nullptr);
        if (vertexAt) vertexAt->push_back(out.size() + pts.size() - 1);
    }
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    // Every sample goes through planeToWorld, with no shortcut for a Z normal.
    for (const auto& p : pts) out.push_back(Point3d(p.x, p.y, elevation_).transformedBy(o));
    if (along) along->insert(along->end(), lengths.begin(), lengths.end());
}

Status Polyline2d::subGetGeomExtents(Extents3d& ext) const {
    std::vector<Point3d> pts;
    // Extents come from points sampled at deviation 0, so bulge arcs count through their samples.
    samplePoints(0.0, pts);
    if (pts.empty()) return Status::notApplicable;
    ext = Extents3d();
    ext.addPoints(pts);
    return Status::ok;
}

Status Polyline2d::subTransformBy(const Matrix3d& m) {
    double scale = 1.0;
    // Each vertex takes the full mapped point, z included; the new elevation and normal come back
    // through elevation_ and normal_.
    return transformPlanarPolyline(m, verts_, normal_, elevation_, scale, [](PolylineVertex& v, const Point3d& w) {
        v.position = w;
    }, [](const PolylineVertex& v) { return Point2d(v.position.x, v.position.y); });
}

Status Polyline2d::subExplode(EntityList& pieces) const {
    auto d = drawnVertices();
    // At least two drawn vertices are needed; frame points are skipped as in drawing.
    if (d.size() < 2) return Status::degenerateGeometry;
    std::size_t n = closed_ ? d.size() : d.size() - 1;
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& a = verts_[d[i]];
        const auto& b = verts_[d[(i + 1) % d.size()]];
        Point2d pa{a.position.x, a.position.y}, pb{b.position.x, b.position.y};
        std::unique_ptr<Entity> piece;
        if (a.bulge == 0) {
            piece = std::make_unique<Line>(Point3d(pa.x, pa.y, elevation_).transformedBy(o),
                                           Point3d(pb.x, pb.y, elevation_).transformedBy(o));
        } else {
            BulgeArc arc = bulgeToArc(pa, pb, a.bulge);
            double s = arc.startAngle, e = arc.startAngle + arc.sweep;
            if (arc.sweep < 0) std::swap(s, e);
            piece = std::make_unique<Arc>(Point3d(arc.center.x, arc.center.y, elevation_).transformedBy(o), normal_,
                                          arc.radius, normalizeAngle(s), normalizeAngle(e));
        }
        piece->copyEntityFrom(*this);
        pieces.push_back(std::move(piece));
    }
    return Status::ok;
}

bool Polyline2d::subWorldDraw(DrawContext& ctx) const {
    // Without linetype generation the pattern starts again at every vertex.
    std::vector<Point3d> pts;
    std::vector<std::size_t> vertexAt;
    PlaneBox box;
    const bool seen = ctx.viewBoxIn(Matrix3d::planeToWorld(normal_), elevation_, box);
    std::vector<double> along;
    sampleVertices(ctx.chordError(), pts, plinegen_ ? nullptr : &vertexAt, seen ? &box : nullptr,
                   seen && drawnDashed(ctx) ? &along : nullptr);
    drawPoints(ctx, pts, vertexAt, along);
    return true;
}

DbObject* Polyline2d::clone() const {
    auto* p = new Polyline2d;
    p->copyEntityFrom(*this);
    p->verts_ = verts_;
    // Copied vertices get handle 0, so the clone's vertices do not carry the source's handles.
    for (auto& v : p->verts_) v.handle = 0;
    p->type_ = type_;
    p->closed_ = closed_;
    p->plinegen_ = plinegen_;
    p->elevation_ = elevation_;
    p->normal_ = normal_;
    p->defaultStartWidth = defaultStartWidth;
    p->defaultEndWidth = defaultEndWidth;
    return p;
}

// ---- 3D polyline ----

Status Polyline3d::appendVertex(const Point3d& p) {
    PolylineVertex v;
    v.position = p;
    v.flags = 32;
    return appendVertex(v);
}

Status Polyline3d::appendVertex(const PolylineVertex& v) {
    CAD_ASSERT_WRITE();
    verts_.push_back(v);
    return Status::ok;
}

Status Polyline3d::setClosed(bool c) { CAD_ASSERT_WRITE(); closed_ = c; return Status::ok; }

std::vector<std::size_t> Polyline3d::drawnVertices() const { return drawnVertexIndices(verts_); }

Status Polyline3d::getEndParam(double& p) const {
    p = polylineEndParam(drawnVertices().size(), closed_);
    return Status::ok;
}

Status Polyline3d::getPointAtParam(double param, Point3d& p) const {
    auto d = drawnVertices();
    std::size_t i;
    double f;
    if (Status s = polylineSegmentAt(param, d.size(), closed_, i, f); s != Status::ok) return s;
    if (d.size() == 1) {
        p = verts_[d[0]].position;
        return Status::ok;
    }
    const Point3d& a = verts_[d[i]].position;
    const Point3d& b = verts_[d[(i + 1) % d.size()]].position;
    p = a + (b - a) * f;
    return Status::ok;
}

void Polyline3d::samplePoints(double, std::vector<Point3d>& out) const {
    auto d = drawnVertices();
    for (std::size_t i : d) out.push_back(verts_[i].position);
    // A closed 3D polyline repeats its first drawn vertex at the end so that the samples include
    // the closing segment. The deviation is ignored because every segment is straight.
    if (closed_ && d.size() > 1) out.push_back(verts_[d[0]].position);
}

Status Polyline3d::subGetGeomExtents(Extents3d& ext) const {
    // The emptiness test is on stored vertices, while the box takes only drawn ones.
    if (verts_.empty()) return Status::notApplicable;
    ext = Extents3d();
    for (std::size_t i : drawnVertices()) ext.addPoint(verts_[i].position);
    return Status::ok;
}

Status Polyline3d::subTransformBy(const Matrix3d& m) {
    // Every stored vertex moves, frame points included.
    for (auto& v : verts_) v.position.transformBy(m);
    return Status::ok;
}

Status Polyline3d::subExplode(EntityList& pieces) const {
    std::vector<Point3d> pts;
    samplePoints(0, pts);
    if (pts.size() < 2) return Status::degenerateGeometry;
    // Consecutive samples become lines, so a closed polyline gives as many lines as it has drawn
    // vertices.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        auto l = std::make_unique<Line>(pts[i], pts[i + 1]);
        l->copyEntityFrom(*this);
        pieces.push_back(std::move(l));
    }
    return Status::ok;
}

bool Polyline3d::subWorldDraw(DrawContext& ctx) const {
    // Every sample is a vertex, where the linetype's pattern starts again.
    std::vector<Point3d> pts;
    samplePoints(0, pts);
    std::vector<std::size_t> vertexAt;
    // Each sample after the first ends a segment, and marking it restarts the pattern there.
    for (std::size_t i = 1; i < pts.size(); ++i) vertexAt.push_back(i);
    drawPoints(ctx, pts, vertexAt);
    return true;
}

DbObject* Polyline3d::clone() const {
    auto* p = new Polyline3d;
    p->copyEntityFrom(*this);
    p->verts_ = verts_;
    for (auto& v : p->verts_) v.handle = 0;
    p->closed_ = closed_;
    p->splineFit = splineFit;
    p->splineCurveType = splineCurveType;
    return p;
}

// ---- point and solid ----

namespace {

// The drawing's point style: $PDMODE (0 a dot, 1 nothing, 2 a plus, 3 a cross, 4 a tick
// upwards; plus 32 for a circle around it, 64 for a square) and $PDSIZE (the figure's size:
// drawing units when positive; a share in percent of the view's height when negative, 5%
// when 0).
struct PointStyle {
    int figure = 0;
    bool circle = false, square = false;
    double size = 0.0;
    // A null database leaves mode 0 and size 0: a dot, with a relative size of 5% of the view.
    explicit PointStyle(const Database* db) {
        int mode = 0;
        if (db) {
            if (const HeaderValue* h = db->headerVar(L"$PDMODE")) mode = int(h->integer);
            if (const HeaderValue* h = db->headerVar(L"$PDSIZE")) size = h->real;
        }
        // The figure is the mode's residue modulo 32, taken non-negative: 35 gives figure 3 with a
        // circle, and -1 gives 31.
        figure = ((mode % 32) + 32) % 32;
        circle = (mode & 32) != 0;
        square = (mode & 64) != 0;
        // A size that is NaN or infinite falls back to 0, the 5% default.
        if (!std::isfinite(size)) size = 0.0;
    }
    // More than a dot.
    bool hasFigure() const { return (figure >= 2 && figure <= 4) || circle || square; }
    // The share of the view's height the figure takes when its size is relative (0 otherwise).
    double viewShare() const { return size > 0.0 ? 0.0 : size == 0.0 ? 0.05 : -size / 100.0; }
};

// The point's plane: the figure's x axis turned back by the angle of the UCS the point was
// drawn in.
Matrix3d pointPlane(const Vector3d& normal, double ecsRotation) {
    // The rotation about Z by minus ecsRotation acts first, in plane coordinates, and the plane is
    // then placed by the normal.
    return Matrix3d::planeToWorld(normal) * Matrix3d::rotation(-ecsRotation, Vector3d::zAxis());
}

} // namespace

Status Point::setPosition(const Point3d& p) { CAD_ASSERT_WRITE(); position_ = p; return Status::ok; }

Status Point::subGetGeomExtents(Extents3d& ext) const {
    // The position, and the figure drawn around it when its size is in drawing units (a size
    // relative to the view is known only to a view: see figureReach).
    ext = Extents3d(position_, position_);
    const PointStyle style(database());
    // Plain dots, and figures sized relative to the view (size 0 or below), add nothing beyond the
    // position.
    if (!style.hasFigure() || !(style.size > 0.0)) return Status::ok;
    const Matrix3d plane = pointPlane(normal_, ecsRotation);
    const double half = style.size / 2;
    const Vector3d x = plane.xAxis() * half, y = plane.yAxis() * half;
    const Point3d& at = position_;
    // Each figure adds its outermost points: a plus its four arm ends, a tick its tip, and a cross
    // or square its four corners.
    if (style.figure == 2)
        for (const Point3d& q : {at - x, at + x, at - y, at + y}) ext.addPoint(q);
    if (style.figure == 4) ext.addPoint(at + y);
    if (style.figure == 3 || style.square)
        for (const Point3d& q : {at - x - y, at + x - y, at + x + y, at - x + y}) ext.addPoint(q);
    if (style.circle) {
        // A circle of the plane reaches sqrt(x_i^2 + y_i^2) along each world axis i.
        const Vector3d reach(std::hypot(x.x, y.x), std::hypot(x.y, y.y), std::hypot(x.z, y.z));
        ext.addPoint(at - reach);
        ext.addPoint(at + reach);
    }
    return Status::ok;
}

double Point::figureReach(const Database* db, double viewHeight) {
    const PointStyle style(db);
    // Only relative sizes have a reach here, since absolute ones already count in the geometric
    // extents; a missing or non-finite view height gives 0. Example: $PDSIZE -10 with a view
    // height of 200 gives a figure of 20 units, half of that is 10, and the reach is about 14.1.
    if (!style.hasFigure() || style.size > 0.0 || !(viewHeight > 0.0) || !std::isfinite(viewHeight)) return 0.0;
    // Half the figure, to the corners of its square.
    return style.viewShare() * viewHeight / 2 * std::sqrt(2.0);
}

Status Point::subTransformBy(const Matrix3d& m) {
    position_.transformBy(m);
    // The normal follows the transform, while ecsRotation is kept as it is.
    normal_ = transformNormal(m, normal_);
    return Status::ok;
}

bool Point::subWorldDraw(DrawContext& ctx) const {
    const PointStyle style(database());
    const Point3d at = position_;
    double size = style.size;
    if (!style.hasFigure()) {
        // A measured point is its position, drawn or not.
        if (style.figure == 0 || ctx.measuring) ctx.polyline(std::vector<Point3d>{at, at});
        return true;
    }
    if (size <= 0.0) {
        // Relative to the view, whatever the blocks drawing the point scale it by; measured
        // (no view), a point of such a size is its position.
        const double stretch = Vector3d(1, 0, 0).transformedBy(ctx.modelTransform()).length();
        size = ctx.viewHeight > 0 && stretch > 0 ? style.viewShare() * ctx.viewHeight / stretch : 0.0;
    }
    // A size that is still zero or not finite falls back to a dot.
    if (!(size > 0.0) || !std::isfinite(size)) {
        ctx.polyline(std::vector<Point3d>{at, at});
        return true;
    }
    const Matrix3d plane = pointPlane(normal_, ecsRotation);
    const Vector3d x = plane.xAxis() * (size / 2), y = plane.yAxis() * (size / 2);
    switch (style.figure) {
    case 0:
        ctx.polyline(std::vector<Point3d>{at, at});
        break;
    case 2:
        ctx.polyline(std::vector<Point3d>{at - x, at + x});
        ctx.polyline(std::vector<Point3d>{at - y, at + y});
        break;
    case 3:
        ctx.polyline(std::vector<Point3d>{at - x - y, at + x + y});
        ctx.polyline(std::vector<Point3d>{at - x + y, at + x - y});
        break;
    case 4:
        ctx.polyline(std::vector<Point3d>{at, at + y});
        break;
    // Figure 1 and figures above 4 draw nothing at the center; the circle and square flags still
    // apply.
    default:
        break;
    }
    // The circle's radius is half the size, so the circle passes through the arm ends of a plus.
    if (style.circle) ctx.circle(at, size / 2, normal_);
    // The square is closed by repeating its first corner.
    if (style.square) ctx.polyline(std::vector<Point3d>{at - x - y, at + x - y, at + x + y, at - x + y, at - x - y});
    return true;
}

DbObject* Point::clone() const {
    auto* p = new Point(position_);
    p->copyEntityFrom(*this);
    p->normal_ = normal_;
    p->thickness = thickness;
    p->ecsRotation = ecsRotation;
    return p;
}

Status Solid::getPointAt(int i, Point3d& p) const {
    if (i < 0 || i > 3) return Status::outOfRange;
    // The four corners are stored in the coordinates of the plane of the normal; an exactly Z
    // normal skips the matrix.
    p = normal_ == Vector3d::zAxis() ? pts_[std::size_t(i)]
                                     : pts_[std::size_t(i)].transformedBy(Matrix3d::planeToWorld(normal_));
    return Status::ok;
}

Status Solid::setPointAt(int i, const Point3d& p) {
    CAD_ASSERT_WRITE();
    if (i < 0 || i > 3) return Status::outOfRange;
    // The world point is moved into the plane of the current normal, so changing the normal after
    // setting the points changes where they lie.
    pts_[std::size_t(i)] = normal_ == Vector3d::zAxis() ? p : p.transformedBy(Matrix3d::worldToPlane(normal_));
    return Status::ok;
}

Status Solid::subGetGeomExtents(Extents3d& ext) const {
    ext = Extents3d();
    for (int i = 0; i < 4; ++i) {
        Point3d p;
        getPointAt(i, p);
        ext.addPoint(p);
    }
    return Status::ok;
}

Status Solid::subTransformBy(const Matrix3d& m) {
    std::array<Point3d, 4> w;
    // World corners are read with the old normal first; only then does the normal change and the
    // transformed corners go into the new plane. Reading them after the normal changed would place
    // them in the wrong plane.
    for (int i = 0; i < 4; ++i) getPointAt(i, w[std::size_t(i)]);
    normal_ = transformNormal(m, normal_);
    Matrix3d toOcs = Matrix3d::worldToPlane(normal_);
    for (std::size_t i = 0; i < 4; ++i) pts_[i] = w[i].transformedBy(m).transformedBy(toOcs);
    return Status::ok;
}

bool Solid::subWorldDraw(DrawContext& ctx) const {
    Point3d p[4];
    for (int i = 0; i < 4; ++i) getPointAt(i, p[i]);
    // The current fill setting is saved, filling is forced on for the polygon, and the setting is
    // restored afterwards.
    bool filled = ctx.traits().filled;
    ctx.setFillType(true);
    // The third and fourth corners sit crosswise, so the outline visits corners 0, 1, 3, 2. When
    // the third and fourth coincide, the shape is the triangle of the first three.
    std::vector<Point3d> poly{p[0], p[1], p[3], p[2]};
    if (p[2].isEqualTo(p[3])) poly = {p[0], p[1], p[2]};
    ctx.polygon(poly);
    ctx.setFillType(filled);
    return true;
}

DbObject* Solid::clone() const {
    auto* s = new Solid(pts_[0], pts_[1], pts_[2], pts_[3]);
    s->copyEntityFrom(*this);
    s->normal_ = normal_;
    s->thickness = thickness;
    return s;
}

} // namespace cad
