/*
 * Keeps a hatch's boundary loops and fill pattern in the hatch's own plane, which normal_ and
 * elevation_ place in the world. Each pattern is a set of families of parallel lines, and every
 * pattern setter re-derives them through rebuildPatternLines. Boundary edits and transforms empty
 * the segments_ cache. loopPolygons2d turns the loops into rings of 2D points. generateSegments
 * cuts each line family against those rings by odd parity, with caps on piece count and work.
 * Drawing, exploding and extents all start from these rings and segments and map plane points to
 * world with planeToWorld(normal_) at elevation_.
 */
#include "cad/hatch.h"

#include "cad/curves.h"
#include "cad/draw_context.h"
#include "internal.h"

#include <algorithm>
#include <cmath>

namespace cad {

CAD_RX_DEFINE_MEMBERS(Hatch, Entity, L"AcDbHatch", L"HATCH")

namespace {

// One named pattern; its line families are scaled and rotated by rebuildPatternLines before use.
struct PatternDef {
    const wchar_t* name;
    std::vector<HatchPatternLine> lines; // angle in degrees here, unscaled
};

// The predefined patterns the stand-in knows (metric definitions).
const std::vector<PatternDef>& builtInPatterns() {
    // Built once on first call; setPattern and rebuildPatternLines match these names without
    // regard to case. Each family reads angle, base, offset, dashes, and generateSegments treats a
    // zero dash as a dot, a positive one as drawn and a negative one as a gap.
    static const std::vector<PatternDef> defs = {
        {L"ANSI31", {{45, {0, 0}, {0, 3.175}, {}}}},
        {L"ANSI32", {{45, {0, 0}, {0, 9.525}, {}}, {45, {4.490128, 0}, {0, 9.525}, {}}}},
        {L"ANSI37", {{45, {0, 0}, {0, 3.175}, {}}, {135, {0, 0}, {0, 3.175}, {}}}},
        {L"LINE", {{0, {0, 0}, {0, 3.175}, {}}}},
        {L"NET", {{0, {0, 0}, {0, 3.175}, {}}, {90, {0, 0}, {0, 3.175}, {}}}},
        {L"DOTS", {{0, {0, 0}, {1.5875, 3.175}, {0, -3.175}}}},
    };
    return defs;
}

// The most pattern segments one hatch is evaluated into.
constexpr std::size_t kMaxSegments = 2000000;
// The most lines an explosion makes: each becomes an entity of its own (an array explodes into
// at most as many instances).
constexpr std::size_t kMaxExplodedSegments = std::size_t(1) << 18;

// A transform that collapses the normal to zero length gives the z axis instead, so later plane
// matrices always get a usable normal.
Vector3d transformNormal(const Matrix3d& m, const Vector3d& n) {
    Vector3d r = n.transformedBy(m).normal();
    return r.isZeroLength() ? Vector3d::zAxis() : r;
}

} // namespace

// These three do not empty segments_, because cached segments are kept in plane coordinates and
// are mapped to world only when drawn or exploded.
Status Hatch::setNormal(const Vector3d& n) { CAD_ASSERT_WRITE(); normal_ = n.normal(); return Status::ok; }
Status Hatch::setElevation(double e) { CAD_ASSERT_WRITE(); elevation_ = e; return Status::ok; }
Status Hatch::setAssociative(bool a) { CAD_ASSERT_WRITE(); associative_ = a; return Status::ok; }

// SOLID is recognised under any pattern type and stored in upper case; for a predefined type any
// other name must be in the built-in table, else keyNotFound comes back with nothing changed. A
// user-defined name is stored as given.
Status Hatch::setPattern(PatternType type, const std::wstring& name) {
    CAD_ASSERT_WRITE();
    bool solid = equalNoCase(name, L"SOLID");
    if (type == PatternType::predefined && !solid) {
        bool known = false;
        // Keeps scanning after a match; the result is the OR over all entries.
        for (const auto& d : builtInPatterns()) known = known || equalNoCase(d.name, name);
        if (!known) return Status::keyNotFound;
    }
    patternType_ = type;
    patternName_ = solid ? std::wstring(L"SOLID") : name;
    solid_ = solid;
    rebuildPatternLines();
    segments_.clear();
    return Status::ok;
}

Status Hatch::setPatternAngle(double a) {
    CAD_ASSERT_WRITE();
    patternAngle_ = a;
    rebuildPatternLines();
    return Status::ok;
}

Status Hatch::setPatternScale(double s) {
    CAD_ASSERT_WRITE();
    // Zero or negative scales are refused and the scale stays as it was.
    if (s <= 0) return Status::invalidInput;
    patternScale_ = s;
    rebuildPatternLines();
    return Status::ok;
}

// The spacing only matters for user-defined patterns, where it is the distance between parallel
// lines.
Status Hatch::setPatternSpace(double s) {
    CAD_ASSERT_WRITE();
    if (s <= 0) return Status::invalidInput;
    patternSpace_ = s;
    rebuildPatternLines();
    return Status::ok;
}

Status Hatch::setPatternDouble(bool d) {
    CAD_ASSERT_WRITE();
    patternDouble_ = d;
    rebuildPatternLines();
    return Status::ok;
}

// A user-defined pattern gets one family at 0 degrees spaced patternSpace_ apart, plus one at 90
// degrees when doubled, and ignores patternScale_. A predefined name copies the table entry (the
// last match wins), and an unknown name leaves lines_ empty. For ANSI31 at angle 0 and scale 2:
// the angle becomes pi/4, the offset (0, 3.175) rotated by pi/4 and doubled is about (-4.490,
// 4.490), and its part across the lines is 6.35.
void Hatch::rebuildPatternLines() {
    lines_.clear();
    if (solid_) return;
    std::vector<HatchPatternLine> def;
    double scale = patternScale_;
    if (patternType_ == PatternType::userDefined) {
        def.push_back({0, {0, 0}, {0, patternSpace_}, {}});
        if (patternDouble_) def.push_back({90, {0, 0}, {0, patternSpace_}, {}});
        scale = 1.0;
    } else {
        for (const auto& d : builtInPatterns())
            if (equalNoCase(d.name, patternName_)) def = d.lines;
    }
    for (const auto& l : def) {
        HatchPatternLine out;
        // Table angles are degrees; patternAngle_ is added in radians.
        double a = l.angle * kPi / 180 + patternAngle_;
        out.angle = normalizeAngle(a);
        // The base turns only with patternAngle_, while the offset turns with the family's full
        // angle, since the offset is given in the line's own frame (x along the line, y across
        // it).
        out.base = Point2d(0, 0) + Vector2d(l.base.x, l.base.y).rotated(patternAngle_) * scale;
        out.offset = l.offset.rotated(a) * scale;
        // The sign survives scaling, so gaps stay gaps and dots stay zero.
        for (double d : l.dashes) out.dashes.push_back(d * scale);
        lines_.push_back(out);
    }
}

// Needs at least two vertices and either no bulges (all spans straight) or one bulge per vertex.
// Bit 2 of the type is set here and cleared in the edge overload, in step with isPolyline.
Status Hatch::appendLoop(int type, const std::vector<Point2d>& vertices, const std::vector<double>& bulges) {
    CAD_ASSERT_WRITE();
    if (vertices.size() < 2 || (!bulges.empty() && bulges.size() != vertices.size())) return Status::invalidInput;
    HatchLoop loop;
    loop.type = type | 2;
    loop.isPolyline = true;
    loop.vertices = vertices;
    loop.bulges = bulges.empty() ? std::vector<double>(vertices.size(), 0.0) : bulges;
    // A closing vertex equal to the first is dropped: the loop closes itself.
    if (loop.vertices.size() > 2 && loop.vertices.front().isEqualTo(loop.vertices.back())) {
        // The matching bulge goes too, so the two lists keep one entry per vertex; loops of only
        // two vertices are never reduced this way.
        loop.vertices.pop_back();
        loop.bulges.pop_back();
    }
    loops_.push_back(std::move(loop));
    segments_.clear();
    return Status::ok;
}

// Needs at least one edge; the edges are stored as given, and this method does not check that they
// join end to end.
Status Hatch::appendLoop(int type, const std::vector<HatchEdge>& edges) {
    CAD_ASSERT_WRITE();
    if (edges.empty()) return Status::invalidInput;
    HatchLoop loop;
    loop.type = type & ~2;
    loop.isPolyline = false;
    loop.edges = edges;
    loops_.push_back(std::move(loop));
    segments_.clear();
    return Status::ok;
}

// Loops after i move down one index.
Status Hatch::removeLoopAt(int i) {
    CAD_ASSERT_WRITE();
    if (i < 0 || i >= int(loops_.size())) return Status::outOfRange;
    loops_.erase(loops_.begin() + i);
    segments_.clear();
    return Status::ok;
}

// Tessellates each loop into one ring with chord deviation dev. Consecutive equal points are
// merged, and a last point equal to the first is dropped because rings close implicitly. Loops
// that end up with fewer than two points are left out, so ring positions need not match loop
// indices.
std::vector<std::vector<Point2d>> Hatch::loopPolygons2d(double dev) const {
    std::vector<std::vector<Point2d>> out;
    for (const auto& loop : loops_) {
        std::vector<Point2d> poly;
        if (loop.isPolyline) {
            std::size_t n = loop.vertices.size();
            if (n == 0) continue;
            // The first vertex starts the ring; each span from vertex i to the next is then handed
            // to tessellateBulge with vertex i's bulge, appending into poly.
            poly.push_back(loop.vertices[0]);
            for (std::size_t i = 0; i < n; ++i) {
                double b = i < loop.bulges.size() ? loop.bulges[i] : 0.0;
                // The span from the last vertex back to the first is added only for a closed loop;
                // (i + 1) % n makes that wrap.
                if (i + 1 < n || loop.closed) tessellateBulge(loop.vertices[i], loop.vertices[(i + 1) % n], b, dev, poly);
            }
        } else {
            for (const auto& e : loop.edges) {
                std::vector<Point2d> pts;
                switch (e.kind) {
                case HatchEdge::Kind::line: pts = {e.start, e.end}; break;
                case HatchEdge::Kind::circularArc: {
                    // Counterclockwise arcs get a positive sweep from start to end, clockwise ones
                    // a negative sweep, both from normalized angle differences.
                    double sweep = e.ccw ? normalizeAngle(e.endAngle - e.startAngle)
                                         : -normalizeAngle(e.startAngle - e.endAngle);
                    // Equal start and end angles are taken as a full turn in the arc's direction.
                    if (sweep == 0) sweep = e.ccw ? 2 * kPi : -2 * kPi;
                    int n = arcSegmentCount(e.radius, sweep, dev);
                    // n + 1 points from start to end inclusive; an end shared with the next edge
                    // is merged by the duplicate check below.
                    for (int k = 0; k <= n; ++k) {
                        double t = e.startAngle + sweep * k / n;
                        pts.push_back({e.center.x + e.radius * std::cos(t), e.center.y + e.radius * std::sin(t)});
                    }
                    break;
                }
                case HatchEdge::Kind::ellipticArc: {
                    double sweep = e.ccw ? normalizeAngle(e.endAngle - e.startAngle)
                                         : -normalizeAngle(e.startAngle - e.endAngle);
                    if (sweep == 0) sweep = e.ccw ? 2 * kPi : -2 * kPi;
                    // The minor axis is the major axis turned a quarter turn counterclockwise and
                    // scaled by minorRatio; t is the ellipse parameter, not the angle of the
                    // point.
                    Vector2d mj = e.majorAxis, mn = Vector2d(-mj.y, mj.x) * e.minorRatio;
                    int n = arcSegmentCount(mj.length(), sweep, dev);
                    for (int k = 0; k <= n; ++k) {
                        double t = e.startAngle + sweep * k / n;
                        pts.push_back(e.center + mj * std::cos(t) + mn * std::sin(t));
                    }
                    break;
                }
                // Control points are lifted to z = 0 for a temporary Spline; if setNurbsData
                // refuses the data, this edge adds no points to the ring.
                case HatchEdge::Kind::spline: {
                    std::vector<Point3d> ctrl;
                    for (const auto& c : e.controlPoints) ctrl.push_back({c.x, c.y, 0});
                    Spline sp;
                    if (sp.setNurbsData(e.degree, e.rational, false, e.periodic, ctrl, e.knots, e.weights) ==
                        Status::ok) {
                        std::vector<Point3d> s;
                        sp.samplePoints(dev, s);
                        for (const auto& p : s) pts.push_back({p.x, p.y});
                    }
                    break;
                }
                }
                // Edges that meet end to start would otherwise leave zero-length ring edges.
                for (const auto& p : pts)
                    if (poly.empty() || !poly.back().isEqualTo(p)) poly.push_back(p);
            }
        }
        if (poly.size() > 1 && poly.front().isEqualTo(poly.back())) poly.pop_back();
        if (poly.size() >= 2) out.push_back(std::move(poly));
    }
    return out;
}

// The 2D rings at elevation_, carried into world by the plane matrix of normal_.
std::vector<std::vector<Point3d>> Hatch::loopPolygons(double dev) const {
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    std::vector<std::vector<Point3d>> out;
    for (const auto& poly : loopPolygons2d(dev)) {
        std::vector<Point3d> ring;
        for (const auto& p : poly) ring.push_back(Point3d(p.x, p.y, elevation_).transformedBy(o));
        out.push_back(std::move(ring));
    }
    return out;
}

namespace {

// Narrows the range [smin, smax] of a family's lines (their offsets along the normal n) to the
// lines that cross the window; false when none does.
bool narrowToWindow(const PlaneBox& window, const Vector2d& n, double& smin, double& smax) {
    // Each line is a level of p·n, so the window spans the levels between its lowest and highest
    // corner projections; this range is then intersected with the loops' range.
    double wmin = HUGE_VAL, wmax = -HUGE_VAL;
    for (double x : {window.x0, window.x1})
        for (double y : {window.y0, window.y1}) {
            double s = Vector2d(x, y).dotProduct(n);
            wmin = std::min(wmin, s);
            wmax = std::max(wmax, s);
        }
    smin = std::max(smin, wmin);
    smax = std::min(smax, wmax);
    return smin <= smax;
}

} // namespace

// Replaces the cache with a fresh evaluation capped at kMaxSegments.
Status Hatch::evaluateHatch() {
    segments_.clear();
    return generateSegments(kMaxSegments, segments_);
}

// Appends to segments without clearing it, and pieces already there count toward limit. No rings
// gives degenerateGeometry; a solid fill gives ok with no pieces. Too many lines, dash repeats,
// total work or pieces gives outOfRange.
Status Hatch::generateSegments(std::size_t limit, std::vector<std::pair<Point2d, Point2d>>& segments,
                               const PlaneBox* window) const {
    auto polys = loopPolygons2d(0.0);
    if (polys.empty()) return Status::degenerateGeometry;
    if (solid_) return Status::ok;
    // Each family of parallel lines is cut by every loop edge; the pieces
    // between odd and even crossings lie inside (odd parity).
    // Work is bounded too (lines times loop edges, dash repeats), so that
    // damaged values give a refusal rather than hours of work.
    const double workLimit = 2e8;
    double work = 0;
    std::size_t edges = 0;
    // Rings close implicitly, so a ring has as many edges as points.
    for (const auto& poly : polys) edges += poly.size();
    for (const auto& fam : lines_) {
        // u runs along the family's lines and n across them.
        Vector2d u(std::cos(fam.angle), std::sin(fam.angle)), n(-u.y, u.x);
        // Only the offset's part across the lines spaces them; its part along them shifts the dash
        // phase. A family with no spacing is skipped because all its lines would coincide.
        double spacing = fam.offset.dotProduct(n);
        if (std::fabs(spacing) < 1e-12) continue;
        double smin = 1e300, smax = -1e300;
        for (const auto& poly : polys)
            for (const auto& p : poly) {
                double s = Vector2d(p.x, p.y).dotProduct(n);
                smin = std::min(smin, s);
                smax = std::max(smax, s);
            }
        // With a window, only the lines that cross it, and only as far as they cross it.
        if (window && !narrowToWindow(*window, n, smin, smax)) continue;
        // The level of line k is b + k·spacing.
        double b = Vector2d(fam.base.x, fam.base.y).dotProduct(n);
        // Line numbers are checked as reals first: a tiny spacing or huge
        // coordinates give more lines than any plot draws.
        double f0 = std::floor((smin - b) / spacing), f1 = std::ceil((smax - b) / spacing);
        if (f0 > f1) std::swap(f0, f1);
        // The comparisons are negated so NaN also fails, and the 1e15 bound keeps the conversion
        // to long in range.
        if (!(f1 - f0 <= double(limit)) || !(std::fabs(f0) < 1e15) || !(std::fabs(f1) < 1e15)) return Status::outOfRange;
        work += (f1 - f0 + 1) * double(edges);
        if (work > workLimit) return Status::outOfRange;
        long k0 = long(f0), k1 = long(f1);
        double period = 0;
        for (double d : fam.dashes) period += std::fabs(d);
        for (long k = k0; k <= k1; ++k) {
            // Each line's origin moves by the whole offset, so its along part carries into the
            // dash phase; level is taken from that origin.
            Point2d origin = fam.base + fam.offset * double(k);
            double level = Vector2d(origin.x, origin.y).dotProduct(n);
            std::vector<double> ts;
            for (const auto& poly : polys)
                for (std::size_t i = 0; i < poly.size(); ++i) {
                    const Point2d& a = poly[i];
                    const Point2d& c = poly[(i + 1) % poly.size()];
                    // Signed distances of the edge's ends from line k, since n has unit length.
                    double sa = Vector2d(a.x, a.y).dotProduct(n) - level, sc = Vector2d(c.x, c.y).dotProduct(n) - level;
                    // Half-open rule: an end on the line counts once.
                    if ((sa > 0) == (sc > 0)) continue;
                    // The ends lie on opposite sides, so sa - sc is never zero and f falls in [0,
                    // 1].
                    double f = sa / (sa - sc);
                    Point2d x = a + (c - a) * f;
                    ts.push_back((x - origin).dotProduct(u));
                }
            // After sorting, crossings pair up as entering and leaving across all rings together,
            // so inner rings cut holes by parity; with an odd count the last crossing has no
            // partner and is left out.
            std::sort(ts.begin(), ts.end());
            // Where the line runs inside the window.
            double w0 = -HUGE_VAL, w1 = HUGE_VAL;
            // Lines that miss the window are skipped; w0 and w1 then clip each inside piece.
            if (window && !cutLineToBox(origin, u, *window, w0, w1)) continue;
            for (std::size_t i = 0; i + 1 < ts.size(); i += 2) {
                double t0 = std::max(ts[i], w0), t1 = std::min(ts[i + 1], w1);
                // Pieces of next to no length are dropped.
                if (t1 - t0 <= 1e-12) continue;
                if (fam.dashes.empty() || period <= 0) {
                    segments.push_back({origin + u * t0, origin + u * t1});
                } else {
                    // Dashes repeat from the line's origin (each line's origin is
                    // shifted along the line by the offset's component along it).
                    double start = std::floor(t0 / period) * period;
                    double repeats = std::ceil((t1 - start) / period);
                    work += repeats * double(fam.dashes.size());
                    if (!(repeats <= double(limit)) || work > workLimit) return Status::outOfRange;
                    for (long r = 0; r < long(repeats); ++r) {
                        double d0 = start + period * double(r);
                        for (double d : fam.dashes) {
                            double len = std::fabs(d);
                            double a = std::max(d0, t0), c = std::min(d0 + len, t1);
                            // A drawn dash is clipped to the inside piece; a negative dash only
                            // moves d0 on.
                            if (d > 0 && c > a) segments.push_back({origin + u * a, origin + u * c});
                            // A dot becomes a pair with equal ends, which subExplode turns into a
                            // Point.
                            if (d == 0 && d0 >= t0 && d0 <= t1) segments.push_back({origin + u * d0, origin + u * d0});
                            d0 += len;
                        }
                    }
                }
                // Checked after each inside piece, against the whole vector including what the
                // caller passed in.
                if (segments.size() > limit) return Status::outOfRange;
            }
        }
    }
    return Status::ok;
}

// Extents cover the boundary rings only; pattern pieces lie inside them. With no rings the answer
// is notApplicable.
Status Hatch::subGetGeomExtents(Extents3d& ext) const {
    auto rings = loopPolygons(0.0);
    if (rings.empty()) return Status::notApplicable;
    ext = Extents3d();
    for (const auto& r : rings) ext.addPoints(r);
    return Status::ok;
}

// Checks the plane's x and y axes under m: uniform means equal lengths and a right angle, both
// within 1e-9. A non-uniform change is allowed only when every loop is a polyline with zero
// bulges, so that straight spans stay straight; any edge loop thus sees only uniform scale, which
// the radius and angle handling relies on. Mirrored when the mapped axes turn against the new
// normal.
Status Hatch::subTransformBy(const Matrix3d& m) {
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    Vector3d x = o.xAxis().transformedBy(m), y = o.yAxis().transformedBy(m);
    double lx = x.length(), ly = y.length();
    if (lx <= 0 || ly <= 0) return Status::degenerateGeometry;
    bool uniform = std::fabs(lx - ly) <= 1e-9 * lx && std::fabs(x.dotProduct(y)) <= 1e-9 * lx * ly;
    bool onlyLines = true;
    for (const auto& l : loops_) {
        if (!l.isPolyline) onlyLines = false;
        for (double b : l.bulges) onlyLines = onlyLines && b == 0;
    }
    if (!uniform && !onlyLines) return Status::cannotScaleNonUniformly;
    Vector3d n = transformNormal(m, normal_);
    bool mirrored = x.crossProduct(y).dotProduct(n) < 0;
    Matrix3d toOcs = Matrix3d::worldToPlane(n);
    // Carries a point of the old plane into world, through m, and into the new plane.
    Matrix3d full = toOcs * m * o;
    auto map = [&](const Point2d& p) {
        // Only x and y are kept; the new plane's z comes once from e0 below.
        Point3d q = Point3d(p.x, p.y, elevation_).transformedBy(full);
        return Point2d{q.x, q.y};
    };
    auto mapVec = [&](const Vector2d& v) {
        Vector3d q = Vector3d(v.x, v.y, 0).transformedBy(full);
        return Vector2d{q.x, q.y};
    };
    for (auto& l : loops_) {
        for (auto& p : l.vertices) p = map(p);
        if (mirrored)
            for (auto& b : l.bulges) b = -b;
        for (auto& e : l.edges) {
            e.start = map(e.start);
            e.end = map(e.end);
            // The center is mapped for every edge kind and stored after the angle work, which uses
            // the mapped frame only through mapVec.
            Point2d c = map(e.center);
            if (e.kind == HatchEdge::Kind::circularArc || e.kind == HatchEdge::Kind::ellipticArc) {
                // Arc angles travel as direction vectors and come back through atan2; for elliptic
                // arcs they are then measured from the mapped major axis, whose mapped length
                // carries the scale.
                Vector2d a0 = mapVec(Vector2d(std::cos(e.startAngle), std::sin(e.startAngle)));
                Vector2d a1 = mapVec(Vector2d(std::cos(e.endAngle), std::sin(e.endAngle)));
                if (e.kind == HatchEdge::Kind::ellipticArc) {
                    Vector2d mj = mapVec(e.majorAxis);
                    double base = std::atan2(mj.y, mj.x);
                    e.startAngle = std::atan2(a0.y, a0.x) - base;
                    e.endAngle = std::atan2(a1.y, a1.x) - base;
                    e.majorAxis = mj;
                } else {
                    e.startAngle = std::atan2(a0.y, a0.x);
                    e.endAngle = std::atan2(a1.y, a1.x);
                    e.radius *= lx;
                }
                // A mirror reverses arc direction, just as it flips bulge signs above.
                if (mirrored) e.ccw = !e.ccw;
            }
            e.center = c;
            for (auto& cp : e.controlPoints) cp = map(cp);
        }
    }
    for (auto& s : seedPoints) s = map(s);
    // The derived pattern lines are mapped along with the boundary. Dashes scale by lx alone, and
    // patternScale_ and patternAngle_ are updated to match for any later rebuild.
    for (auto& l : lines_) {
        Point2d b = map(l.base);
        Vector2d off = mapVec(l.offset);
        Vector2d dir = mapVec(Vector2d(std::cos(l.angle), std::sin(l.angle)));
        l.base = b;
        l.offset = off;
        l.angle = normalizeAngle(std::atan2(dir.y, dir.x));
        for (auto& d : l.dashes) d *= lx;
    }
    // The new elevation is the z of the old plane's origin in the new plane.
    Point3d e0 = Point3d(0, 0, elevation_).transformedBy(full);
    elevation_ = e0.z;
    normal_ = n;
    patternScale_ *= lx;
    Vector2d xDir = mapVec({1, 0});
    patternAngle_ = normalizeAngle(patternAngle_ + std::atan2(xDir.y, xDir.x));
    segments_.clear();
    return Status::ok;
}

// Solid fills make nothing. Otherwise the cached segments are used, or fresh ones up to
// kMaxExplodedSegments; a refusal returns its status with pieces unchanged. Each segment goes to
// world: equal ends give a Point, others a Line, each with this hatch's entity properties.
Status Hatch::subExplode(EntityList& pieces) const {
    if (solid_) return Status::notApplicable;
    std::vector<std::pair<Point2d, Point2d>> segs = segments_;
    if (segs.empty())
        if (Status s = generateSegments(kMaxExplodedSegments, segs); s != Status::ok) return s;
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    for (const auto& [a, b] : segs) {
        Point3d pa = Point3d(a.x, a.y, elevation_).transformedBy(o), pb = Point3d(b.x, b.y, elevation_).transformedBy(o);
        std::unique_ptr<Entity> e;
        if (pa.isEqualTo(pb))
            e = std::make_unique<Point>(pa);
        else
            e = std::make_unique<Line>(pa, pb);
        e->copyEntityFrom(*this);
        pieces.push_back(std::move(e));
    }
    return Status::ok;
}

namespace {

// The signed area of a ring (shoelace).
double ringArea(const std::vector<Point2d>& ring) {
    // Positive for counterclockwise order: the unit square (0,0),(1,0),(1,1),(0,1) sums 0 + 1 + 1
    // + 0 = 2, giving area 1.
    double a = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Point2d& p = ring[i];
        const Point2d& q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

// A low estimate of the pieces a pattern makes inside its loops, known before any is made:
// a continuous family makes at least one piece on each of its lines across each loop (a line
// that crosses a loop crosses its edges twice), a dashed one its dashes over the area inside.
double estimatePieces(const std::vector<HatchPatternLine>& lines, const std::vector<std::vector<Point2d>>& polys,
                      const PlaneBox* window) {
    // others ends as the sum of all areas except the largest: each ring adds the smaller of its
    // area and the running largest. The estimate then treats every other ring as a hole in the
    // largest. Areas 30, 100, 20 give others 0 + 30 + 20 = 50 and inside 50 in any order.
    double largest = 0.0, others = 0.0;
    for (const auto& poly : polys) {
        double a = std::fabs(ringArea(poly));
        others += std::min(a, largest);
        largest = std::max(a, largest);
    }
    double inside = std::max(0.0, largest - others);
    if (window) inside = std::min(inside, (window->x1 - window->x0) * (window->y1 - window->y0));
    double pieces = 0.0;
    for (const auto& fam : lines) {
        Vector2d u(std::cos(fam.angle), std::sin(fam.angle)), n(-u.y, u.x);
        double spacing = std::fabs(fam.offset.dotProduct(n));
        // Negated so a NaN spacing is skipped as well.
        if (!(spacing >= 1e-12)) continue;
        double period = 0.0, drawn = 0.0;
        for (double d : fam.dashes) {
            period += std::fabs(d);
            // Dots and dashes both count as pieces; gaps do not.
            if (d >= 0) drawn += 1;
        }
        if (fam.dashes.empty() || !(period > 0)) {
            for (const auto& poly : polys) {
                double smin = HUGE_VAL, smax = -HUGE_VAL;
                for (const auto& p : poly) {
                    double s = Vector2d(p.x, p.y).dotProduct(n);
                    smin = std::min(smin, s);
                    smax = std::max(smax, s);
                }
                if (window && !narrowToWindow(*window, n, smin, smax)) continue;
                // floor keeps this a low count of the lines across each ring's range.
                pieces += std::floor((smax - smin) / spacing);
            }
        } else {
            // Inside area over spacing is the total line length; over period it gives the cycle
            // count. Example: 100 / 2 / 5 = 10 cycles times one drawn entry gives 10.
            pieces += std::floor(inside / spacing / period) * drawn;
        }
    }
    // A non-finite estimate becomes HUGE_VAL, which fails the caller's check and so draws the
    // boundary.
    return std::isfinite(pieces) ? pieces : HUGE_VAL;
}

} // namespace

// True when some family, seen through the model transform, has lines closer together than
// devicePixel and no gap along them of a pixel or more. A devicePixel that is not positive (or
// NaN), or no pattern lines at all, gives false.
bool Hatch::mergesOnDevice(const DrawContext& ctx) const {
    if (!(ctx.devicePixel > 0) || lines_.empty()) return false;
    // The lines as the device sees them: the hatch's plane under the blocks that draw it.
    Matrix3d full = ctx.modelTransform() * Matrix3d::planeToWorld(normal_);
    for (const auto& fam : lines_) {
        Vector3d u = Vector3d(std::cos(fam.angle), std::sin(fam.angle), 0).transformedBy(full);
        Vector3d o = Vector3d(fam.offset.x, fam.offset.y, 0).transformedBy(full);
        double along = u.length();
        if (!(along > 0)) continue;
        // The mapped offset's part at right angles to the mapped line direction.
        double spacing = o.crossProduct(u).length() / along;
        if (!(spacing > 0) || spacing >= ctx.devicePixel) continue;
        // Dashed lines merge too when no gap along them is as long as a pixel.
        bool gapless = true;
        // along scales each gap into the same units as devicePixel.
        for (double d : fam.dashes) gapless = gapless && !(d < 0 && std::fabs(d) * along >= ctx.devicePixel);
        if (gapless) return true;
    }
    return false;
}

// The context's fill flag is put back after the rings are drawn filled.
void Hatch::drawFill(DrawContext& ctx) const {
    bool filled = ctx.traits().filled;
    ctx.setFillType(true);
    ctx.polygonRings(loopPolygons(ctx.chordError()));
    ctx.setFillType(filled);
}

bool Hatch::subWorldDraw(DrawContext& ctx) const {
    // A solid fill, and a pattern whose lines the device cannot tell apart (on paper they merge
    // into one area), are drawn as the area filled.
    if (solid_ || mergesOnDevice(ctx)) {
        drawFill(ctx);
        return true;
    }
    Matrix3d o = Matrix3d::planeToWorld(normal_);
    auto world = [&](const Point2d& p) { return Point3d(p.x, p.y, elevation_).transformedBy(o); };
    // The operation's budget (a plot's sheet, an extents computation, a selection), if any.
    GenerationBudget* budget = ctx.countedBudget();
    auto drawBoundary = [&] {
        budget->plainHatch();
        // The ring is a copy, so closing it for the polyline leaves loopPolygons' result alone.
        for (auto ring : loopPolygons(ctx.chordError())) {
            ring.push_back(ring.front());
            ctx.polyline(ring);
        }
    };
    // Drawn for a view, the pattern is made only over the part of the hatch that the view sees.
    PlaneBox view;
    // A window is used only when the context culls to its view and can give the view's box in this
    // plane.
    const PlaneBox* window = ctx.cullsToView() && ctx.viewBoxIn(o, elevation_, view) ? &view : nullptr;
    // Without an evaluation of its own, the pattern is made for this drawing (with a budget,
    // only when an estimate of its pieces fits what is left, and only as far as that goes).
    const std::vector<std::pair<Point2d, Point2d>>* segs = &segments_;
    std::vector<std::pair<Point2d, Point2d>> made;
    bool complete = true;
    if (segs->empty()) {
        std::size_t limit = kMaxSegments;
        if (budget) {
            // The cap is the smaller of kMaxSegments and what the budget has left.
            limit = std::size_t(std::min<std::uint64_t>(limit, budget->piecesLeft()));
            // The negated test also sends a HUGE_VAL or NaN estimate to the boundary.
            if (!(estimatePieces(lines_, loopPolygons2d(0.0), window) <= double(limit))) {
                drawBoundary();
                return true;
            }
        }
        // Without a budget, pieces made before a refusal are still drawn below.
        complete = generateSegments(limit, made, window) == Status::ok;
        segs = &made;
    }
    if (budget) {
        // The pattern as one primitive; a pattern the budget cannot hold (its points and its
        // record), as the boundary. The lines count against the budget as they are added.
        if (complete && segs->size() * GenerationBudget::kPiece + GenerationBudget::kPrimitive <= budget->left()) {
            std::vector<Point3d> pairs;
            pairs.reserve(segs->size() * 2);
            for (const auto& [a, b] : *segs) {
                pairs.push_back(world(a));
                pairs.push_back(world(b));
            }
            ctx.lines(pairs);
            return true;
        }
        // Frees the made pieces before the boundary is drawn.
        made = {};
        drawBoundary();
        return true;
    }
    // With no budget, each segment is drawn as its own two-point polyline.
    for (const auto& [a, b] : *segs) ctx.polyline(std::vector<Point3d>{world(a), world(b)});
    return true;
}

// The caller owns the returned object. Every field is copied, but the copy's loops keep no
// boundary handles.
DbObject* Hatch::clone() const {
    auto* h = new Hatch;
    h->copyEntityFrom(*this);
    h->normal_ = normal_;
    h->elevation_ = elevation_;
    h->associative_ = associative_;
    h->patternType_ = patternType_;
    h->patternName_ = patternName_;
    h->solid_ = solid_;
    h->patternAngle_ = patternAngle_;
    h->patternScale_ = patternScale_;
    h->patternSpace_ = patternSpace_;
    h->patternDouble_ = patternDouble_;
    h->hatchStyle = hatchStyle;
    h->lines_ = lines_;
    h->seedPoints = seedPoints;
    h->loops_ = loops_;
    for (auto& l : h->loops_) l.boundaryHandles.clear();
    h->segments_ = segments_;
    return h;
}

} // namespace cad
