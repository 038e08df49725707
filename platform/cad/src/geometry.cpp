/*
 * Supplies the geometry kernel: 2D and 3D points and vectors, 4 x 4 affine matrices, axis-aligned
 * extents and arc tools for polyline bulges and elliptical arcs against a 2D box. Matrices act on
 * points with their translation in column 3, while vectors ignore it. A bulge segment is turned
 * into a circular arc by bulgeToArc and tessellated by tessellateBulge through sampleBulge, which
 * uses either uniform steps from arcSegmentCount or the box-aware parameters of arcSampleParams.
 * arcSampleParams and cutArcToBox split arcs into pieces of at most π/8 and test each against the
 * box through arcPieceMeetsBox, skipping the tests when ellipseWithin shows the whole ellipse
 * inside. cutLineToBox narrows a line's parameter interval to the box.
 */
#include "cad/geometry.h"

#include <algorithm>
#include <cmath>

namespace cad {

// Created on first use and shared by every caller, so a change made through it affects all later
// users.
Tolerance& Tolerance::global() {
    static Tolerance tol;
    return tol;
}

// ---- 2D ----

Point2d Point2d::operator+(const Vector2d& v) const { return {x + v.x, y + v.y}; }
Point2d Point2d::operator-(const Vector2d& v) const { return {x - v.x, y - v.y}; }
Vector2d Point2d::operator-(const Point2d& p) const { return {x - p.x, y - p.y}; }

Vector2d Vector2d::normal() const {
    double l = length();
    // A zero vector normalizes to the zero vector instead of dividing by zero; Vector3d::normal
    // does the same.
    return l > 0 ? Vector2d{x / l, y / l} : Vector2d{};
}

double Vector2d::angle() const { return normalizeAngle(std::atan2(y, x)); }

// Counter-clockwise rotation by a radians; (1, 0) rotated by π/2 gives (0, 1) up to rounding.
Vector2d Vector2d::rotated(double a) const {
    double c = std::cos(a), s = std::sin(a);
    return {x * c - y * s, x * s + y * c};
}

// ---- 3D points and vectors ----

Point3d Point3d::operator+(const Vector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
Point3d Point3d::operator-(const Vector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
Vector3d Point3d::operator-(const Point3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
Point3d& Point3d::operator+=(const Vector3d& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}
double Point3d::distanceTo(const Point3d& p) const { return (p - *this).length(); }
Vector3d Point3d::asVector() const { return {x, y, z}; }

Point3d& Point3d::transformBy(const Matrix3d& m) { return *this = transformedBy(m); }
// Uses the top three rows with column 3 as translation; the bottom row is never read, so there is
// no perspective divide. Vector3d::transformedBy drops column 3, so vectors are only rotated and
// scaled.
Point3d Point3d::transformedBy(const Matrix3d& m) const {
    const auto& a = m.m;
    return {a[0][0] * x + a[0][1] * y + a[0][2] * z + a[0][3], a[1][0] * x + a[1][1] * y + a[1][2] * z + a[1][3],
            a[2][0] * x + a[2][1] * y + a[2][2] * z + a[2][3]};
}

Vector3d Vector3d::normal() const {
    double l = length();
    return l > 0 ? *this / l : Vector3d{};
}

Vector3d Vector3d::perpVector() const {
    Vector3d n = normal();
    // A direction within 1/64 of the z axis in x and y would give a near-zero cross product with
    // z, so y is used instead: (0, 0, 1) yields (1, 0, 0) and (1, 0, 0) yields (0, 1, 0). A zero
    // vector yields zero.
    constexpr double limit = 1.0 / 64.0;
    Vector3d a = (std::fabs(n.x) < limit && std::fabs(n.y) < limit) ? Vector3d::yAxis().crossProduct(n)
                                                                     : Vector3d::zAxis().crossProduct(n);
    return a.normal();
}

Vector3d& Vector3d::rotateBy(double angle, const Vector3d& axis) { return *this = rotatedBy(angle, axis); }
Vector3d Vector3d::rotatedBy(double angle, const Vector3d& axis) const {
    return transformedBy(Matrix3d::rotation(angle, axis));
}
Vector3d& Vector3d::transformBy(const Matrix3d& m) { return *this = transformedBy(m); }
Vector3d Vector3d::transformedBy(const Matrix3d& m) const {
    const auto& a = m.m;
    return {a[0][0] * x + a[0][1] * y + a[0][2] * z, a[1][0] * x + a[1][1] * y + a[1][2] * z,
            a[2][0] * x + a[2][1] * y + a[2][2] * z};
}

double Vector3d::angleTo(const Vector3d& v) const {
    double l = length() * v.length();
    if (l <= 0) return 0.0;
    // Clamping keeps rounding from pushing the cosine past ±1, where acos gives NaN; a zero-length
    // vector on either side gives 0.
    double c = std::clamp(dotProduct(v) / l, -1.0, 1.0);
    return std::acos(c);
}

double Vector3d::angleTo(const Vector3d& v, const Vector3d& reference) const {
    double a = angleTo(v);
    // Angles turning the other way round the reference become 2π minus the angle: x to y is π/2
    // about +z and 3π/2 about -z. A result of exactly 2π folds to 0.
    if (crossProduct(v).dotProduct(reference) < 0) a = 2 * kPi - a;
    return a >= 2 * kPi ? 0.0 : a;
}

bool Vector3d::isParallelTo(const Vector3d& v, const Tolerance& tol) const {
    Vector3d a = normal(), b = v.normal();
    if (a.isZeroLength() || b.isZeroLength()) return false;
    // Opposite directions count as parallel and a zero-length vector is never parallel;
    // isCodirectionalTo accepts the same direction only.
    return (a - b).length() <= tol.equalVector || (a + b).length() <= tol.equalVector;
}

bool Vector3d::isCodirectionalTo(const Vector3d& v, const Tolerance& tol) const {
    Vector3d a = normal(), b = v.normal();
    if (a.isZeroLength() || b.isZeroLength()) return false;
    return (a - b).length() <= tol.equalVector;
}

// ---- matrices ----

Matrix3d Matrix3d::translation(const Vector3d& v) {
    Matrix3d r;
    r.m[0][3] = v.x;
    r.m[1][3] = v.y;
    r.m[2][3] = v.z;
    return r;
}

// Rows follow the axis-angle rotation about the normalized axis; a non-origin centre is moved to
// the origin, rotated about and moved back.
Matrix3d Matrix3d::rotation(double angle, const Vector3d& axisIn, const Point3d& c) {
    Vector3d a = axisIn.normal();
    double cs = std::cos(angle), sn = std::sin(angle), t = 1 - cs;
    Matrix3d r;
    r.m[0] = {t * a.x * a.x + cs, t * a.x * a.y - sn * a.z, t * a.x * a.z + sn * a.y, 0};
    r.m[1] = {t * a.x * a.y + sn * a.z, t * a.y * a.y + cs, t * a.y * a.z - sn * a.x, 0};
    r.m[2] = {t * a.x * a.z - sn * a.y, t * a.y * a.z + sn * a.x, t * a.z * a.z + cs, 0};
    if (c.x == 0 && c.y == 0 && c.z == 0) return r;
    return translation(c.asVector()) * r * translation(-c.asVector());
}

Matrix3d Matrix3d::scaling(double f, const Point3d& c) { return scaling(f, f, f, c); }

Matrix3d Matrix3d::scaling(double sx, double sy, double sz, const Point3d& c) {
    Matrix3d r;
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    if (c.x == 0 && c.y == 0 && c.z == 0) return r;
    return translation(c.asVector()) * r * translation(-c.asVector());
}

Matrix3d Matrix3d::mirroring(const Point3d& p, const Vector3d& nIn) {
    Vector3d n = nIn.normal();
    Matrix3d r;
    double v[3] = {n.x, n.y, n.z};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = (i == j ? 1.0 : 0.0) - 2 * v[i] * v[j];
    return translation(p.asVector()) * r * translation(-p.asVector());
}

Matrix3d Matrix3d::alignCoordSys(const Point3d& fo, const Vector3d& fx, const Vector3d& fy, const Vector3d& fz,
                                 const Point3d& to, const Vector3d& tx, const Vector3d& ty, const Vector3d& tz) {
    Matrix3d from, toM;
    Vector3d f[3] = {fx, fy, fz}, t[3] = {tx, ty, tz};
    // Each frame gets its axes as columns and its origin in column 3; the source inverse takes
    // world points into source coordinates, and toM places them in the target frame. Dependent
    // source axes make the inverse singular.
    for (int c = 0; c < 3; ++c) {
        from.m[0][c] = f[c].x;
        from.m[1][c] = f[c].y;
        from.m[2][c] = f[c].z;
        toM.m[0][c] = t[c].x;
        toM.m[1][c] = t[c].y;
        toM.m[2][c] = t[c].z;
    }
    from.m[0][3] = fo.x;
    from.m[1][3] = fo.y;
    from.m[2][3] = fo.z;
    toM.m[0][3] = to.x;
    toM.m[1][3] = to.y;
    toM.m[2][3] = to.z;
    return toM * from.inverse();
}

Matrix3d Matrix3d::planeToWorld(const Vector3d& normalIn) {
    Vector3d n = normalIn.normal();
    // A zero normal falls back to the z axis. The columns are in-plane x, in-plane y = n × x and
    // n, so plane coordinates (u, v, w) map to u x + v y + w n with no translation.
    if (n.isZeroLength()) n = Vector3d::zAxis();
    Vector3d x = n.perpVector();
    Vector3d y = n.crossProduct(x).normal();
    Matrix3d r;
    r.m[0] = {x.x, y.x, n.x, 0};
    r.m[1] = {x.y, y.y, n.y, 0};
    r.m[2] = {x.z, y.z, n.z, 0};
    return r;
}

Matrix3d Matrix3d::worldToPlane(const Vector3d& normal) { return planeToWorld(normal).inverse(); }

Matrix3d Matrix3d::operator*(const Matrix3d& o) const {
    // On the rows as plain arrays: block references multiply several matrices for every
    // reference they draw or measure.
    Matrix3d r;
    // Computes this times o, so in translation(c) * r * translation(-c) the rightmost factor acts
    // on points first.
    const double *b0 = o.m[0].data(), *b1 = o.m[1].data(), *b2 = o.m[2].data(), *b3 = o.m[3].data();
    for (int i = 0; i < 4; ++i) {
        const double* a = m[std::size_t(i)].data();
        double* c = r.m[std::size_t(i)].data();
        for (int j = 0; j < 4; ++j) c[j] = a[0] * b0[j] + a[1] * b1[j] + a[2] * b2[j] + a[3] * b3[j];
    }
    return r;
}

double Matrix3d::det() const {
    const auto& a = m;
    // Only the upper-left 3 x 3 block counts, so translations leave it unchanged and a mirroring
    // gives a negative value.
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

Matrix3d Matrix3d::inverse(bool* singular) const {
    // Gauss-Jordan elimination with partial pivoting on the full 4 x 4 matrix.
    double a[4][8];
    // Reduces the augmented matrix [M | I]; once the left half becomes I, the right half holds the
    // inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j) a[i][j] = j < 4 ? m[i][j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c) {
        // Pivoting on the largest magnitude limits rounding growth; a pivot below 1e-300 counts as
        // singular, returns a default matrix and sets *singular when a pointer was given.
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (std::fabs(a[p][c]) < 1e-300) {
            if (singular) *singular = true;
            return Matrix3d();
        }
        if (p != c)
            for (int j = 0; j < 8; ++j) std::swap(a[p][j], a[c][j]);
        double d = a[c][c];
        for (int j = 0; j < 8; ++j) a[c][j] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c || a[r][c] == 0) continue;
            double f = a[r][c];
            for (int j = 0; j < 8; ++j) a[r][j] -= f * a[c][j];
        }
    }
    if (singular) *singular = false;
    Matrix3d r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = a[i][j + 4];
    return r;
}

bool Matrix3d::isIdentity(double tol) const {
    // All 16 entries are compared, translation column and bottom row included.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(m[i][j] - (i == j ? 1.0 : 0.0)) > tol) return false;
    return true;
}

bool Matrix3d::isUniScaledOrtho(double tol) const {
    Vector3d x = xAxis(), y = yAxis(), z = zAxis();
    double lx = x.length(), ly = y.length(), lz = z.length();
    // The axes must share one length within tol relative to the x axis and be pairwise orthogonal
    // within tol relative to their lengths; a zero x axis fails.
    if (lx <= 0) return false;
    if (std::fabs(lx - ly) > tol * lx || std::fabs(lx - lz) > tol * lx) return false;
    return std::fabs(x.dotProduct(y)) <= tol * lx * ly && std::fabs(x.dotProduct(z)) <= tol * lx * lz &&
           std::fabs(y.dotProduct(z)) <= tol * ly * lz;
}

double Matrix3d::scale() const {
    // Mean of the three axis lengths; a uniform scale by 2 gives 2.
    return (xAxis().length() + yAxis().length() + zAxis().length()) / 3.0;
}

// ---- extents ----

Extents3d::Extents3d(const Point3d& a, const Point3d& b) {
    addPoint(a);
    addPoint(b);
}

Extents3d& Extents3d::addPoint(const Point3d& p) {
    // The first point becomes both corners; later points only widen them.
    if (empty_) {
        min_ = max_ = p;
        empty_ = false;
        return *this;
    }
    min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z)};
    max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z)};
    return *this;
}

Extents3d& Extents3d::addExt(const Extents3d& e) {
    // An empty argument is ignored instead of adding its unset corners.
    if (e.empty_) return *this;
    addPoint(e.min_);
    return addPoint(e.max_);
}

Extents3d& Extents3d::addPoints(const std::vector<Point3d>& pts) {
    for (const auto& p : pts) addPoint(p);
    return *this;
}

Extents3d& Extents3d::transformBy(const Matrix3d& m) {
    // All eight corners are transformed and boxed, so after a rotation the result encloses the
    // rotated box and may exceed the tightest box of the geometry itself.
    if (empty_) return *this;
    Point3d a = min_, b = max_;
    Extents3d r;
    for (int i = 0; i < 8; ++i) {
        Point3d c{(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
        r.addPoint(c.transformedBy(m));
    }
    return *this = r;
}

Extents3d& Extents3d::expandBy(const Vector3d& v) {
    if (empty_) return *this;
    addPoint(min_ - v);
    return addPoint(max_ + v);
}

bool Extents3d::set(const Point3d& a, const Point3d& b) {
    // Inverted corners are refused and the extents stay as they were.
    if (a.x > b.x || a.y > b.y || a.z > b.z) return false;
    min_ = a;
    max_ = b;
    empty_ = false;
    return true;
}

bool Extents3d::contains(const Point3d& p, double tol) const {
    // tol widens the box on every side; an empty extents contains nothing.
    return !empty_ && p.x >= min_.x - tol && p.x <= max_.x + tol && p.y >= min_.y - tol && p.y <= max_.y + tol &&
           p.z >= min_.z - tol && p.z <= max_.z + tol;
}

bool Extents3d::intersects(const Extents3d& e) const {
    if (empty_ || e.empty_) return false;
    // Boxes touching only on a face count as intersecting.
    return !(e.min_.x > max_.x || e.max_.x < min_.x || e.min_.y > max_.y || e.max_.y < min_.y ||
             e.min_.z > max_.z || e.max_.z < min_.z);
}

Point3d Extents3d::center() const {
    return {(min_.x + max_.x) / 2, (min_.y + max_.y) / 2, (min_.z + max_.z) / 2};
}

// ---- bulges and arcs ----

double normalizeAngle(double a) {
    // fmod keeps the sign of a, so negatives are shifted up a turn; rounding can then land exactly
    // on 2π, as for a = -1e-20, which folds to 0 to keep the range [0, 2π).
    double r = std::fmod(a, 2 * kPi);
    if (r < 0) r += 2 * kPi;
    if (r >= 2 * kPi) r = 0;
    return r;
}

BulgeArc bulgeToArc(const Point2d& a, const Point2d& b, double bulge) {
    BulgeArc r;
    double chord = a.distanceTo(b);
    // Bulge is the tangent of a quarter of the sweep, so bulge 1 sweeps π, a half circle. A zero
    // chord or bulge returns with only the sweep set.
    r.sweep = 4 * std::atan(bulge);
    if (chord <= 0 || bulge == 0) return r;
    // Chord 2 and bulge 1 give radius 2 x 2 / 4 = 1, sagitta 1 and offset 0, putting the centre at
    // the chord's middle.
    r.radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
    Point2d mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    Vector2d d = (b - a).normal();
    Vector2d left{-d.y, d.x};
    // Distance from the chord's middle to the centre, toward the left for a
    // counter-clockwise (positive) bulge.
    double sagitta = std::fabs(bulge) * chord / 2;
    double offset = r.radius - sagitta;
    r.center = bulge > 0 ? mid + left * offset : mid - left * offset;
    // The arc runs sweep radians from this angle, counter-clockwise when positive.
    r.startAngle = (a - r.center).angle();
    return r;
}

int arcSegmentCount(double radius, double sweep, double maxDeviation) {
    double s = std::fabs(sweep);
    if (radius <= 0 || s <= 0) return 1;
    if (maxDeviation <= 0) maxDeviation = radius / 2000.0;
    // A chord over step radians strays r (1 - cos(step/2)) from the arc, hence this step; the π/8
    // cap keeps at least 16 segments per turn. Radius 1 with the default deviation 1/2000 gives a
    // step near 0.0632, so a half circle takes 50 segments.
    double step = maxDeviation >= radius ? kPi / 2 : 2 * std::acos(1 - maxDeviation / radius);
    step = std::min(step, kPi / 8);
    double n = std::ceil(s / step); // a huge radius makes the step vanish
    // Clamped to 1 through 4096; a NaN count fails both comparisons and gives 1.
    return n >= 1 && n <= 4096 ? int(n) : n > 4096 ? 4096 : 1;
}

namespace {

void sampleBulge(const Point2d& a, const Point2d& b, double bulge, double maxDeviation, std::vector<Point2d>& out,
                 const PlaneBox* box) {
    // Appends points after a up to b, never a itself; b is pushed exactly so consecutive segments
    // join without rounding gaps.
    if (bulge == 0 || a.distanceTo(b) <= 0) {
        out.push_back(b);
        return;
    }
    BulgeArc arc = bulgeToArc(a, b, bulge);
    if (!std::isfinite(arc.radius) || !std::isfinite(arc.center.x) || !std::isfinite(arc.center.y)) {
        out.push_back(b); // an absurd bulge (no arc of a finite radius) is drawn straight
        return;
    }
    auto at = [&](double t) {
        return Point2d{arc.center.x + arc.radius * std::cos(t), arc.center.y + arc.radius * std::sin(t)};
    };
    if (box && maxDeviation > 0) {
        PlaneArc plane{arc.center, {arc.radius, 0}, {0, arc.radius}, arc.startAngle, arc.sweep};
        // The box path needs a positive deviation; the first and last parameters are dropped as
        // they are a, left to the caller, and b, pushed exactly.
        std::vector<double> ts = arcSampleParams(plane, arc.radius, maxDeviation, box);
        for (std::size_t i = 1; i + 1 < ts.size(); ++i) out.push_back(at(ts[i]));
        out.push_back(b);
        return;
    }
    int n = arcSegmentCount(arc.radius, arc.sweep, maxDeviation);
    for (int i = 1; i < n; ++i) out.push_back(at(arc.startAngle + arc.sweep * i / n));
    out.push_back(b);
}

} // namespace

void tessellateBulge(const Point2d& a, const Point2d& b, double bulge, double maxDeviation,
                     std::vector<Point2d>& out, const PlaneBox* box, std::vector<double>* along) {
    const std::size_t from = out.size();
    // along stays index-aligned with out: points already in out lacking lengths are padded with
    // the last length, or 0, before new ones are added.
    if (along) along->resize(from, along->empty() ? 0.0 : along->back());
    BulgeArc arc;
    // The radius is set under the same conditions sampleBulge uses for an arc, so straight pieces
    // are measured by chord length.
    double radius = 0.0; // 0: the segment is drawn straight
    if (bulge != 0 && a.distanceTo(b) > 0) {
        arc = bulgeToArc(a, b, bulge);
        if (std::isfinite(arc.radius) && std::isfinite(arc.center.x) && std::isfinite(arc.center.y))
            radius = arc.radius;
    }
    sampleBulge(a, b, bulge, maxDeviation, out, box);
    if (!along) return;
    // A chord c of a circle of radius r spans the arc 2 r asin(c / 2r).
    for (std::size_t k = std::max<std::size_t>(from, 1); k < out.size(); ++k) {
        const double c = out[k].distanceTo(out[k - 1]);
        // The min keeps asin's argument from exceeding 1 through rounding. A radius-1 half circle
        // sampled as two chords of √2 gives π/2 each, π in all. k never drops below 1 since out[0]
        // has no predecessor.
        const double step = radius > 0 ? 2 * radius * std::asin(std::min(1.0, c / (2 * radius))) : c;
        along->push_back(along->empty() ? step : along->back() + step);
    }
    // Pads along to out's size in case fewer lengths than points were added.
    along->resize(out.size(), along->empty() ? 0.0 : along->back());
}


// Compares the bounding box of the piece center + u cos t + v sin t, t in [t0, t1], with the box,
// so it can report a meeting when only that bounding box reaches the box.
bool arcPieceMeetsBox(const PlaneArc& a, double t0, double t1, const PlaneBox& box) {
    if (t0 > t1) std::swap(t0, t1);
    auto at = [&](double t) { return a.center + a.u * std::cos(t) + a.v * std::sin(t); };
    Point2d p = at(t0), q = at(t1);
    double lx = std::min(p.x, q.x), hx = std::max(p.x, q.x), ly = std::min(p.y, q.y), hy = std::max(p.y, q.y);
    // Where x and y turn within the piece.
    auto turns = [&](double cu, double cv, bool isX) {
        // x or y is extreme where -cu sin t + cv cos t is zero, at atan2(cv, cu) and half a turn
        // later; each is shifted into [t0, t0 + 2π) and counted only inside the piece.
        double t = std::atan2(cv, cu);
        for (double k : {t, t + kPi}) {
            double d = t0 + std::fmod(std::fmod(k - t0, 2 * kPi) + 2 * kPi, 2 * kPi);
            if (d > t1) continue;
            Point2d r = at(d);
            (isX ? lx : ly) = std::min(isX ? lx : ly, isX ? r.x : r.y);
            (isX ? hx : hy) = std::max(isX ? hx : hy, isX ? r.x : r.y);
        }
    };
    turns(a.u.x, a.v.x, true);
    turns(a.u.y, a.v.y, false);
    return !(hx < box.x0 || lx > box.x1 || hy < box.y0 || ly > box.y1);
}

bool cutLineToBox(const Point2d& p, const Vector2d& d, const PlaneBox& box, double& t0, double& t1) {
    auto slab = [&](double start, double step, double lo, double hi) {
        // Each axis narrows [t0, t1] to the parameters between its two bounds; a zero direction
        // component keeps the range only if the start lies within that slab. The caller supplies
        // the initial range, such as [0, 1] for a segment, and t0 and t1 are narrowed even when
        // false is returned.
        if (step == 0.0) return start >= lo && start <= hi;
        double a = (lo - start) / step, b = (hi - start) / step;
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
        return true;
    };
    return slab(p.x, d.x, box.x0, box.x1) && slab(p.y, d.y, box.y0, box.y1) && t0 <= t1;
}

namespace {

// True when the whole ellipse of the arc lies within the box: every piece of it meets the box.
bool ellipseWithin(const PlaneArc& a, const PlaneBox& box) {
    // As x = cx + u.x cos t + v.x sin t, the largest swing in x over the whole ellipse is
    // hypot(u.x, v.x); likewise for y.
    const double rx = std::hypot(a.u.x, a.v.x), ry = std::hypot(a.u.y, a.v.y);
    return a.center.x - rx >= box.x0 && a.center.x + rx <= box.x1 && a.center.y - ry >= box.y0 &&
           a.center.y + ry <= box.y1;
}

} // namespace

bool cutArcToBox(PlaneArc& a, const PlaneBox& box) {
    // Non-finite or zero sweeps return false with the arc unchanged, as does an arc of which no
    // piece meets the box.
    if (!std::isfinite(a.start) || !std::isfinite(a.sweep) || a.sweep == 0) return false;
    const double sweep = std::clamp(a.sweep, -2 * kPi, 2 * kPi);
    // An ellipse wholly within the box keeps every piece: the arc stays as it is.
    if (ellipseWithin(a, box)) {
        a.sweep = sweep;
        return true;
    }
    const int n = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 8))));
    auto param = [&](double i) { return a.start + sweep * i / n; };
    std::vector<bool> seen(std::size_t(n), false);
    int count = 0;
    for (int i = 0; i < n; ++i)
        if ((seen[std::size_t(i)] = arcPieceMeetsBox(a, param(i), param(i + 1), box))) ++count;
    if (count == 0) return false;
    // The pieces from first to last, in the arc's order; round a whole turn, the first is the
    // one after the longest run of unseen ones.
    int first = 0, pieces = n;
    // For a full turn of 16 pieces with 14, 15, 0 and 1 seen, the longest unseen run starts at 2
    // with length 12, so first is 14 and pieces 4; parameters past the turn are fine because the
    // arc is periodic.
    if (std::fabs(sweep) >= 2 * kPi - 1e-9) {
        int bestRun = 0, bestEnd = -1;
        for (int i = 0; i < n; ++i) {
            if (seen[std::size_t(i)]) continue;
            int run = 0;
            while (run < n && !seen[std::size_t((i + run) % n)]) ++run;
            if (run > bestRun) bestRun = run, bestEnd = i + run;
        }
        first = bestEnd < 0 ? 0 : bestEnd % n;
        pieces = n - bestRun;
    } else {
        while (!seen[std::size_t(first)]) ++first;
        int last = n - 1;
        while (!seen[std::size_t(last)]) --last;
        // Unseen pieces between the first and last seen ones are kept; only the ends are trimmed.
        pieces = last - first + 1;
    }
    // The ends narrowed within their pieces by halving: where one half misses the box, the
    // other meets it. Toward the start the first half is kept when it meets the box, toward
    // the end the second.
    auto narrow = [&](double lo, double hi, bool towardStart) {
        // Twelve halvings shrink the end piece to 1/4096 of its length; the kept interval always
        // still meets the box, and its outer bound is returned so the trimmed arc covers
        // everything that may meet it.
        for (int k = 0; k < 12; ++k) {
            double mid = (lo + hi) / 2;
            bool meets = towardStart ? arcPieceMeetsBox(a, lo, mid, box)
                                     : arcPieceMeetsBox(a, mid, hi, box);
            (meets == towardStart ? hi : lo) = mid;
        }
        return towardStart ? lo : hi;
    };
    double from = narrow(param(first), param(first + 1), true);
    double to = narrow(param(first + pieces - 1), param(first + pieces), false);
    a.start = from;
    a.sweep = to - from;
    return true;
}

std::vector<double> arcSampleParams(const PlaneArc& a, double radius, double chordError, const PlaneBox* box) {
    // The most points one arc is sampled with: far beyond what a sheet shows of one.
    constexpr double kMaxSamples = 65536;
    std::vector<double> out;
    if (!std::isfinite(a.start) || !std::isfinite(a.sweep)) return out;
    const double sweep = std::clamp(a.sweep, -2 * kPi, 2 * kPi);
    // A curve whose second derivative is at most radius strays at most radius x h^2 / 8 from
    // a chord over a parameter step h.
    double step = kPi / 8;
    // Radius 100 and chord error 0.01 give a step of sqrt(0.0008), about 0.028 radians; a radius
    // not above the chord error keeps π/8.
    if (radius > chordError && std::isfinite(radius) && chordError > 0)
        step = std::min(step, std::sqrt(8 * chordError / radius));
    // The floor of |sweep| / 65536 bounds the sample count; a NaN step or infinite radius then
    // yields empty output.
    step = std::max(step, std::fabs(sweep) / kMaxSamples);
    if (!(step > 0) || !std::isfinite(radius)) return out;
    out.push_back(a.start);
    // Pieces of at most a sixteenth of a turn; one that may meet the box is halved until it is
    // short enough to sample finely.
    std::vector<std::pair<double, double>> todo; // the next at the back
    const int pieces = std::max(1, int(std::ceil(std::fabs(sweep) / (kPi / 8))));
    // Pushed last to first so the first piece is at the back; halving pushes the second half
    // first, so pieces are handled in the arc's order and the output runs from start to start plus
    // the clamped sweep.
    for (int i = pieces; i > 0; --i) todo.push_back({a.start + sweep * (i - 1) / pieces, a.start + sweep * i / pieces});
    const bool within = box && ellipseWithin(a, *box);
    while (!todo.empty()) {
        auto [t0, t1] = todo.back();
        todo.pop_back();
        double len = std::fabs(t1 - t0);
        // A piece away from the box adds only its end, so it is drawn as one chord.
        if (box && !within && !arcPieceMeetsBox(a, t0, t1, *box)) {
            out.push_back(t1);
            continue;
        }
        // Pieces longer than eight steps that may meet the box are halved so the parts away from
        // it can be passed over coarsely.
        if (box && len > 8 * step) {
            double mid = (t0 + t1) / 2;
            todo.push_back({mid, t1});
            todo.push_back({t0, mid});
            continue;
        }
        // Splits the remaining piece into equal steps no longer than step.
        int n = std::max(1, int(std::ceil(len / step)));
        for (int k = 1; k <= n; ++k) out.push_back(t0 + (t1 - t0) * k / n);
    }
    return out;
}

} // namespace cad
