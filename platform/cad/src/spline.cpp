/*
 * Represents a B-spline or NURBS curve by its degree, knot vector, control points and optional
 * weights. setNurbsData takes these directly, while setFitData computes them by interpolating fit
 * points. basisAt finds the knot span and the nonzero basis values for a parameter, and evaluate
 * combines them with the control points; the parameter, length, sampling, extents, drawing and
 * polyline methods all go through evaluate. The domain runs from knots_[degree] to knots_[control
 * count], so knots_ must hold control count + degree + 1 values for those lookups to stay in
 * range.
 */
#include "cad/curves.h"
#include "cad/draw_context.h"
#include "internal.h"

#include <algorithm>
#include <cmath>

namespace cad {

namespace {

// Degrees above this are taken as damage: the setters refuse them.
constexpr int kMaxDegree = 25;

} // namespace

// Builds clamped uniform knots so the curve starts at the first control point and ends at the
// last. The degree is forced into 1 .. min(count - 1, 25), so two points give a line. Example:
// degree 3 with 6 points gives inner = 2 and knots 0,0,0,0,1,2,3,3,3,3, ten values as count +
// degree + 1 requires.
Spline::Spline(int degree, const std::vector<Point3d>& ctrl, bool closed) : degree_(degree), ctrl_(ctrl) {
    // Caps the size at the largest int so the conversion cannot wrap.
    int n = int(std::min<std::size_t>(ctrl_.size(), 0x7FFFFFFF));
    degree_ = std::clamp(degree, 1, std::clamp(n - 1, 1, kMaxDegree));
    // Clamped uniform knots: degree + 1 zeros, inner knots 1..k, degree + 1 ends.
    int inner = n - degree_ - 1;
    for (int i = 0; i <= degree_; ++i) knots_.push_back(0);
    for (int i = 1; i <= inner; ++i) knots_.push_back(i);
    for (int i = 0; i <= degree_; ++i) knots_.push_back(inner + 1);
    closed_ = closed;
}

// Leaves p untouched when i lies outside 0 .. count - 1.
Status Spline::getControlPointAt(int i, Point3d& p) const {
    if (i < 0 || i >= int(ctrl_.size())) return Status::outOfRange;
    p = ctrl_[std::size_t(i)];
    return Status::ok;
}

Status Spline::setNurbsData(int degree, bool rational, bool closed, bool periodic,
                            const std::vector<Point3d>& ctrl, const std::vector<double>& knots,
                            const std::vector<double>& weights) {
    CAD_ASSERT_WRITE();
    // Needs at least degree + 1 control points and exactly count + degree + 1 knots; on any
    // refusal the curve is left unchanged.
    if (degree < 1 || degree > kMaxDegree || ctrl.size() < std::size_t(degree) + 1 ||
        knots.size() != ctrl.size() + std::size_t(degree) + 1)
        return Status::invalidInput;
    if (rational && weights.size() != ctrl.size()) return Status::invalidInput;
    // Knots must not decrease; equal neighbours (multiple knots) are allowed.
    for (std::size_t i = 1; i < knots.size(); ++i)
        if (knots[i] < knots[i - 1]) return Status::invalidInput;
    degree_ = degree;
    ctrl_ = ctrl;
    knots_ = knots;
    // A non-rational curve keeps no weights, so evaluate weights every control point as 1.
    weights_ = rational ? weights : std::vector<double>{};
    closed_ = closed;
    periodic_ = periodic;
    return Status::ok;
}

namespace {

// The knot span of u (the last i in p .. n - 1 with knots[i] <= u < knots[i + 1])
// and the p + 1 basis functions N(span - p .. span, p) at u, the only ones
// that are not zero there (de Boor's triangle, p^2 work).
std::size_t basisAt(const std::vector<double>& knots, int p, std::size_t n, double u, double* N) {
    auto first = knots.begin() + p;
    std::size_t span;
    // The negated test also catches NaN, which compares false with everything, and puts it in the
    // first span.
    if (!(u > knots[std::size_t(p)]))
        span = std::size_t(p); // before the first span (or not a number)
    else if (u >= knots[n])
        span = n - 1;
    else
        span = std::size_t(std::upper_bound(first, knots.begin() + std::ptrdiff_t(n), u) - knots.begin()) - 1;
    double left[kMaxDegree + 1], right[kMaxDegree + 1];
    N[0] = 1.0;
    // Each pass raises the degree by one, turning the j values of degree j - 1 into j + 1 values
    // of degree j; left and right hold the distances from u to the surrounding knots.
    for (int j = 1; j <= p; ++j) {
        left[j] = u - knots[span + 1 - std::size_t(j)];
        right[j] = knots[span + std::size_t(j)] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            double den = right[r + 1] + left[j - r];
            // A zero denominator comes from repeated knots, and its term is taken as zero.
            double tmp = den == 0 ? 0 : N[r] / den;
            N[r] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        N[j] = saved;
    }
    return span;
}

// Solves the interpolation system A x = b with A(r, c) = N(c, p) at t[r].
// Its rows have their p + 1 values within p of the diagonal; Gaussian
// elimination without pivoting keeps that band and is stable for such
// collocation matrices: n p^2 work in place of n^3. False when singular.
bool solveInterpolation(const std::vector<double>& knots, int p, const std::vector<double>& t,
                        std::vector<Point3d>& b) {
    std::size_t n = t.size(), band = std::size_t(p), w = 2 * band + 1;
    std::vector<double> a(n * w, 0.0);
    // Row r keeps columns r - band .. r + band at offsets 0 .. 2 band, so the matrix takes n (2p +
    // 1) doubles.
    auto at = [&](std::size_t r, std::size_t c) -> double& { return a[r * w + c + band - r]; };
    double N[kMaxDegree + 1];
    for (std::size_t r = 0; r < n; ++r) {
        std::size_t span = basisAt(knots, p, n, t[r], N);
        for (std::size_t j = 0; j <= band; ++j) {
            std::size_t c = span - band + j;
            // A basis value outside the band means the parameters and knots do not fit together;
            // this counts as failure instead of writing outside the row.
            if (c + band < r || c > r + band) return false;
            at(r, c) = N[j];
        }
    }
    for (std::size_t c = 0; c < n; ++c) {
        double pivot = at(c, c);
        // With no row swaps, a pivot below 1e-14 is taken as singular.
        if (std::fabs(pivot) < 1e-14) return false;
        // Below the diagonal only rows within band of c hold nonzeros, and they touch columns only
        // up to c + band, so elimination never widens the band.
        std::size_t last = std::min(n - 1, c + band);
        for (std::size_t r = c + 1; r <= last; ++r) {
            double f = at(r, c) / pivot;
            if (f == 0) continue;
            for (std::size_t k = c; k <= last; ++k) at(r, k) -= f * at(c, k);
            // The right-hand side is the fit points, updated as vectors so x, y and z are solved
            // together.
            b[r] = b[r] - b[c].asVector() * f;
        }
    }
    // Back substitution from the last row; the unsigned countdown visits i = n - 1 down to 0.
    for (std::size_t i = n; i-- > 0;) {
        Vector3d s = b[i].asVector();
        for (std::size_t k = i + 1; k <= std::min(n - 1, i + band); ++k) s = s - b[k].asVector() * at(i, k);
        Vector3d v = s / at(i, i);
        b[i] = {v.x, v.y, v.z};
    }
    return true;
}

} // namespace

Status Spline::setFitData(const std::vector<Point3d>& fit, int degree) {
    CAD_ASSERT_WRITE();
    if (fit.size() < 2) return Status::invalidInput;
    std::size_t n = fit.size();
    if (degree > kMaxDegree) return Status::invalidInput;
    // Caps the degree at n - 1 so the square system has enough points; degrees below 1 become 1,
    // and those above 25 were refused.
    int p = std::clamp(degree, 1, int(std::min<std::size_t>(n - 1, kMaxDegree)));
    // Chord-length parameters and averaged knots (global interpolation).
    std::vector<double> t(n, 0.0);
    double total = 0;
    for (std::size_t i = 1; i < n; ++i) total += fit[i].distanceTo(fit[i - 1]);
    // Coinciding fit points leave no chord length to parameterize by.
    if (total <= 0) return Status::degenerateGeometry;
    for (std::size_t i = 1; i < n; ++i) t[i] = t[i - 1] + fit[i].distanceTo(fit[i - 1]) / total;
    // Sets the end exactly to 1 against rounding in the running sum.
    t[n - 1] = 1.0;
    std::vector<double> knots(n + std::size_t(p) + 1, 0.0);
    for (std::size_t i = n; i < knots.size(); ++i) knots[i] = 1.0;
    // Each inner knot is the mean of p consecutive parameters. Example: 5 points with p 3 give
    // 0,0,0,0,(t1+t2+t3)/3,1,1,1,1, while 4 points give no inner knots and a single Bézier
    // segment.
    for (std::size_t j = 1; j + std::size_t(p) < n; ++j) {
        double s = 0;
        for (std::size_t i = j; i < j + std::size_t(p); ++i) s += t[i];
        knots[j + std::size_t(p)] = s / p;
    }
    // The solver overwrites this copy of the fit points with the control points in place.
    std::vector<Point3d> ctrl = fit;
    if (!solveInterpolation(knots, p, t, ctrl)) return Status::degenerateGeometry;
    degree_ = p;
    knots_ = knots;
    ctrl_ = std::move(ctrl);
    weights_.clear();
    fit_ = fit;
    return Status::ok;
}

int Spline::fileFlags() const {
    int f = 0;
    // Bits: 1 closed, 2 periodic, 4 rational, 8 when every control point lies within 1e-12 of the
    // first one's z; no control points count as planar.
    if (closed_) f |= 1;
    if (periodic_) f |= 2;
    if (isRational()) f |= 4;
    bool planar = true;
    for (const auto& c : ctrl_) planar = planar && std::fabs(c.z - (ctrl_.empty() ? 0 : ctrl_[0].z)) < 1e-12;
    if (planar) f |= 8;
    return f;
}

Point3d Spline::evaluate(double u) const {
    std::size_t n = ctrl_.size();
    if (n == 0) return {};
    double basis[kMaxDegree + 1];
    std::size_t span = basisAt(knots_, degree_, n, u, basis);
    double wx = 0, wy = 0, wz = 0, w = 0;
    for (std::size_t j = 0; j <= std::size_t(degree_); ++j) {
        std::size_t i = span - std::size_t(degree_) + j;
        double Ni = basis[j];
        if (Ni == 0) continue;
        // Non-rational curves use weight 1, making this the plain B-spline sum; the weighted sum
        // is divided by the total weight below.
        double wi = weights_.empty() ? 1.0 : weights_[i];
        wx += Ni * wi * ctrl_[i].x;
        wy += Ni * wi * ctrl_[i].y;
        wz += Ni * wi * ctrl_[i].z;
        w += Ni * wi;
    }
    // A zero total weight would divide by zero, so the first control point is returned instead.
    return w == 0 ? ctrl_[0] : Point3d{wx / w, wy / w, wz / w};
}

bool Spline::isClosed() const {
    if (ctrl_.empty()) return false;
    Point3d a, b;
    getStartPoint(a);
    getEndPoint(b);
    // True for the explicit flag or for end points equal within the tolerance.
    return closed_ || a.isEqualTo(b, Tolerance{1e-9, 1e-12});
}

Status Spline::getStartParam(double& p) const {
    if (ctrl_.empty()) return Status::degenerateGeometry;
    p = knots_[std::size_t(degree_)];
    return Status::ok;
}

Status Spline::getEndParam(double& p) const {
    if (ctrl_.empty()) return Status::degenerateGeometry;
    p = knots_[ctrl_.size()];
    return Status::ok;
}

Status Spline::getPointAtParam(double u, Point3d& p) const {
    double a, b;
    if (getStartParam(a) != Status::ok) return Status::degenerateGeometry;
    getEndParam(b);
    // Parameters up to 1e-9 outside the domain are clamped onto it; farther ones are refused.
    if (u < a - 1e-9 || u > b + 1e-9) return Status::invalidInput;
    p = evaluate(std::clamp(u, a, b));
    return Status::ok;
}

Status Spline::getDistAtParam(double param, double& dist) const {
    double a, b;
    if (getStartParam(a) != Status::ok) return Status::degenerateGeometry;
    getEndParam(b);
    if (param < a - 1e-9 || param > b + 1e-9) return Status::invalidInput;
    // Fine steps per knot span (adaptive enough for drawing accuracy).
    long long steps = std::min(std::max(64LL, 64 * (long long)ctrl_.size()), 1LL << 22);
    // Uses 64 chords per control point, at least 64 and at most 2^22; for example, 10 control
    // points give 640 chords.
    dist = 0;
    Point3d prev = evaluate(a);
    for (long long i = 1; i <= steps; ++i) {
        // Parameters past the end are measured only up to b.
        Point3d q = evaluate(a + (std::min(param, b) - a) * double(i) / double(steps));
        dist += prev.distanceTo(q);
        prev = q;
    }
    return Status::ok;
}

// Appends to out without clearing it.
void Spline::samplePoints(double dev, std::vector<Point3d>& out) const {
    double a, b;
    if (getStartParam(a) != Status::ok) return;
    getEndParam(b);
    Extents3d box;
    for (const auto& c : ctrl_) box.addPoint(c);
    double size = std::max(box.width(), box.height());
    int per = 16;
    // Points per span grow with the square root of extent over deviation and are held between 8
    // and 256. Example: size 100 and dev 0.01 give q 100, so 100 per span. A zero deviation keeps
    // 16.
    if (dev > 0 && size > 0) {
        double q = std::sqrt(size / dev); // huge or not a number for damaged coordinates
        per = q >= 256 ? 256 : q >= 8 ? int(q) : 8;
    }
    // At most a few million points, however many control points there are.
    long long spans = std::max(1LL, (long long)ctrl_.size() - degree_);
    // Spans are counted as control points minus degree, and n + 1 points are produced, both ends
    // included.
    long long n = std::min(per * spans, 1LL << 22);
    for (long long i = 0; i <= n; ++i) out.push_back(evaluate(a + (b - a) * double(i) / double(n)));
}

Status Spline::toPolyline(Entity*& result, int precision, int limit) const {
    result = nullptr;
    double a, b;
    if (getStartParam(a) != Status::ok) return Status::degenerateGeometry;
    getEndParam(b);
    precision = std::max(1, precision);
    // Sample each knot span with the precision's number of steps.
    std::vector<double> params{a};
    for (std::size_t i = std::size_t(degree_); i < ctrl_.size(); ++i) {
        double k0 = knots_[i], k1 = knots_[i + 1];
        // Zero-length spans from repeated knots add no points.
        if (k1 <= k0) continue;
        for (int s = 1; s <= precision; ++s) params.push_back(k0 + (k1 - k0) * s / precision);
    }
    // Too many parameters are replaced by limit evenly spaced ones including both ends. Example: 3
    // spans at precision 4 give 13, and a limit of 10 makes steps of (b - a) / 9.
    if (limit > 1 && int(params.size()) > limit) {
        std::vector<double> cut;
        for (int i = 0; i < limit; ++i) cut.push_back(a + (b - a) * i / (limit - 1));
        params = cut;
    }
    std::vector<Point3d> pts;
    for (double u : params) pts.push_back(evaluate(u));
    if (pts.size() < 2) return Status::degenerateGeometry;
    bool flat = true;
    // Points all within 1e-9 of the first z give a 2D polyline at that elevation, others a 3D one;
    // either way result gets a new allocation for the caller.
    for (const auto& p : pts) flat = flat && std::fabs(p.z - pts[0].z) < 1e-9;
    if (flat) {
        auto* pl = new Polyline;
        for (unsigned i = 0; i < pts.size(); ++i) pl->addVertexAt(i, {pts[i].x, pts[i].y});
        pl->setElevation(pts[0].z);
        pl->copyEntityFrom(*this);
        result = pl;
    } else {
        auto* pl = new Polyline3d;
        for (const auto& p : pts) pl->appendVertex(p);
        pl->copyEntityFrom(*this);
        result = pl;
    }
    return Status::ok;
}

Status Spline::subGetGeomExtents(Extents3d& ext) const {
    if (ctrl_.empty()) return Status::notApplicable;
    std::vector<Point3d> pts;
    // A zero deviation gives 16 samples per span, so the extents bound sampled curve points rather
    // than the control points.
    samplePoints(0, pts);
    ext = Extents3d();
    ext.addPoints(pts);
    return Status::ok;
}

Status Spline::subTransformBy(const Matrix3d& m) {
    for (auto& c : ctrl_) c.transformBy(m);
    for (auto& f : fit_) f.transformBy(m);
    startTangent.transformBy(m);
    endTangent.transformBy(m);
    // Renormalized because the matrix may scale the normal.
    normal_ = normal_.transformedBy(m).normal();
    return Status::ok;
}

bool Spline::subWorldDraw(DrawContext& ctx) const {
    std::vector<Point3d> pts;
    samplePoints(ctx.chordError(), pts);
    // Fewer than two samples draw nothing, yet true is returned either way.
    if (pts.size() >= 2) ctx.polyline(pts);
    return true;
}

DbObject* Spline::clone() const {
    // Copies the common entity properties, then each spline field one by one.
    auto* s = new Spline;
    s->copyEntityFrom(*this);
    s->degree_ = degree_;
    s->knots_ = knots_;
    s->ctrl_ = ctrl_;
    s->weights_ = weights_;
    s->fit_ = fit_;
    s->normal_ = normal_;
    s->closed_ = closed_;
    s->periodic_ = periodic_;
    s->startTangent = startTangent;
    s->endTangent = endTangent;
    s->knotTolerance = knotTolerance;
    s->controlPointTolerance = controlPointTolerance;
    s->fitTolerance = fitTolerance;
    return s;
}

} // namespace cad
