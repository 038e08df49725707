#pragma once
// Geometry of the drawing side: points, vectors, matrices, extents and the
// host's tolerance. Everything is double precision; angles are radians.

#include <array>
#include <cmath>
#include <vector>

namespace cad {

constexpr double kPi = 3.14159265358979323846;

// The host's tolerance object: two points are equal when they lie closer than
// equalPoint; two unit vectors are parallel or codirectional within equalVector.
struct Tolerance {
    double equalPoint = 1e-10;
    double equalVector = 1e-12;

    // The process-wide default tolerance (the host's global one).
    static Tolerance& global();
};

struct Vector2d;
struct Vector3d;
struct Matrix3d;

struct Point2d {
    double x = 0.0;
    double y = 0.0;

    constexpr Point2d() = default;
    constexpr Point2d(double px, double py) : x(px), y(py) {}

    Point2d operator+(const Vector2d& v) const;
    Point2d operator-(const Vector2d& v) const;
    Vector2d operator-(const Point2d& p) const;
    bool operator==(const Point2d& o) const = default;

    double distanceTo(const Point2d& p) const { return std::hypot(p.x - x, p.y - y); }
    bool isEqualTo(const Point2d& p, const Tolerance& tol = Tolerance::global()) const {
        return distanceTo(p) <= tol.equalPoint;
    }
};

struct Vector2d {
    double x = 0.0;
    double y = 0.0;

    constexpr Vector2d() = default;
    constexpr Vector2d(double vx, double vy) : x(vx), y(vy) {}

    Vector2d operator+(const Vector2d& v) const { return {x + v.x, y + v.y}; }
    Vector2d operator-(const Vector2d& v) const { return {x - v.x, y - v.y}; }
    Vector2d operator*(double s) const { return {x * s, y * s}; }
    Vector2d operator-() const { return {-x, -y}; }
    bool operator==(const Vector2d& o) const = default;

    double length() const { return std::hypot(x, y); }
    double dotProduct(const Vector2d& v) const { return x * v.x + y * v.y; }
    double crossProduct(const Vector2d& v) const { return x * v.y - y * v.x; }
    Vector2d normal() const;
    // Angle from the x axis, in [0, 2 pi).
    double angle() const;
    Vector2d rotated(double angle) const;
};

struct Point3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Point3d() = default;
    constexpr Point3d(double px, double py, double pz) : x(px), y(py), z(pz) {}
    static constexpr Point3d origin() { return {0, 0, 0}; }

    Point3d operator+(const Vector3d& v) const;
    Point3d operator-(const Vector3d& v) const;
    Vector3d operator-(const Point3d& p) const;
    Point3d& operator+=(const Vector3d& v);
    bool operator==(const Point3d& o) const = default;

    double distanceTo(const Point3d& p) const;
    bool isEqualTo(const Point3d& p, const Tolerance& tol = Tolerance::global()) const {
        return distanceTo(p) <= tol.equalPoint;
    }
    Point3d& transformBy(const Matrix3d& m);
    Point3d transformedBy(const Matrix3d& m) const;
    Point2d to2d() const { return {x, y}; }
    Vector3d asVector() const;
};

struct Vector3d {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    constexpr Vector3d() = default;
    constexpr Vector3d(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
    static constexpr Vector3d xAxis() { return {1, 0, 0}; }
    static constexpr Vector3d yAxis() { return {0, 1, 0}; }
    static constexpr Vector3d zAxis() { return {0, 0, 1}; }

    Vector3d operator+(const Vector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vector3d operator-(const Vector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vector3d operator*(double s) const { return {x * s, y * s, z * s}; }
    Vector3d operator/(double s) const { return {x / s, y / s, z / s}; }
    Vector3d operator-() const { return {-x, -y, -z}; }
    Vector3d& operator+=(const Vector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
    bool operator==(const Vector3d& o) const = default;

    double length() const { return std::sqrt(x * x + y * y + z * z); }
    bool isZeroLength(const Tolerance& tol = Tolerance::global()) const { return length() <= tol.equalVector; }
    double dotProduct(const Vector3d& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3d crossProduct(const Vector3d& v) const {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    // The unit vector of the same direction; the zero vector stays zero.
    Vector3d normal() const;
    Vector3d& normalize() { return *this = normal(); }
    // A vector perpendicular to this one by the arbitrary-axis rule: when the
    // unit vector's x and y both lie below 1/64, world Y x N, else world Z x N;
    // normalised. This is also the x direction of an object coordinate system.
    Vector3d perpVector() const;
    // Rotation by an angle about an axis through the origin (right-hand rule).
    Vector3d& rotateBy(double angle, const Vector3d& axis);
    Vector3d rotatedBy(double angle, const Vector3d& axis) const;
    Vector3d& transformBy(const Matrix3d& m);
    Vector3d transformedBy(const Matrix3d& m) const;
    // Angle between the two vectors, in [0, pi].
    double angleTo(const Vector3d& v) const;
    // Angle from this vector to v seen from the side the reference vector
    // points to, in [0, 2 pi).
    double angleTo(const Vector3d& v, const Vector3d& reference) const;
    bool isParallelTo(const Vector3d& v, const Tolerance& tol = Tolerance::global()) const;
    // Same direction: the unit vectors differ by no more than the vector tolerance.
    bool isCodirectionalTo(const Vector3d& v, const Tolerance& tol = Tolerance::global()) const;
    bool isEqualTo(const Vector3d& v, const Tolerance& tol = Tolerance::global()) const {
        return (*this - v).length() <= tol.equalVector;
    }
};

// A 4 x 4 affine transformation, applied to column vectors (p' = M p).
struct Matrix3d {
    std::array<std::array<double, 4>, 4> m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

    static Matrix3d identity() { return {}; }
    static Matrix3d translation(const Vector3d& v);
    static Matrix3d rotation(double angle, const Vector3d& axis, const Point3d& center = Point3d::origin());
    static Matrix3d scaling(double factor, const Point3d& center = Point3d::origin());
    static Matrix3d scaling(double sx, double sy, double sz, const Point3d& center = Point3d::origin());
    static Matrix3d mirroring(const Point3d& p, const Vector3d& normalOfPlane);
    // Maps the world coordinate system onto the given one: origin to origin,
    // the axes onto the given axes.
    static Matrix3d alignCoordSys(const Point3d& fromOrigin, const Vector3d& fromX, const Vector3d& fromY,
                                  const Vector3d& fromZ, const Point3d& toOrigin, const Vector3d& toX,
                                  const Vector3d& toY, const Vector3d& toZ);
    // Object coordinate system of a normal (arbitrary-axis rule) to the world.
    static Matrix3d planeToWorld(const Vector3d& normal);
    static Matrix3d worldToPlane(const Vector3d& normal);

    double operator()(int row, int col) const { return m[row][col]; }
    double& operator()(int row, int col) { return m[row][col]; }
    Matrix3d operator*(const Matrix3d& o) const;
    Matrix3d& preMultiplyBy(const Matrix3d& left) { return *this = left * *this; }
    Matrix3d& postMultiplyBy(const Matrix3d& right) { return *this = *this * right; }
    bool operator==(const Matrix3d& o) const = default;

    // The inverse; a singular matrix gives the identity and singular = true.
    Matrix3d inverse(bool* singular = nullptr) const;
    double det() const;
    bool isIdentity(double tol = 1e-12) const;
    // True when the linear part scales every direction by the same factor
    // (rotations, mirrors and uniform scalings).
    bool isUniScaledOrtho(double tol = 1e-9) const;
    // The factor by which lengths change (for uniform scalings; the mean of
    // the axis scalings otherwise).
    double scale() const;
    Vector3d translationPart() const { return {m[0][3], m[1][3], m[2][3]}; }
    Vector3d xAxis() const { return {m[0][0], m[1][0], m[2][0]}; }
    Vector3d yAxis() const { return {m[0][1], m[1][1], m[2][1]}; }
    Vector3d zAxis() const { return {m[0][2], m[1][2], m[2][2]}; }
};

// The host's axis-aligned extents record. A new record is empty; adding a
// point or another box unites; transforming takes the box of all eight
// transformed corners.
class Extents3d {
public:
    Extents3d() = default;
    Extents3d(const Point3d& a, const Point3d& b);

    const Point3d& minPoint() const { return min_; }
    const Point3d& maxPoint() const { return max_; }
    bool isEmpty() const { return empty_; }
    bool isValidExtents() const { return !empty_; }

    Extents3d& addPoint(const Point3d& p);
    Extents3d& addExt(const Extents3d& e);
    Extents3d& addPoints(const std::vector<Point3d>& pts);
    Extents3d& transformBy(const Matrix3d& m);
    Extents3d& expandBy(const Vector3d& v);
    // Sets both corners; fails (returns false, nothing changed) when a
    // minimum coordinate lies above its maximum.
    bool set(const Point3d& minPt, const Point3d& maxPt);
    bool contains(const Point3d& p, double tol = 0.0) const;
    bool intersects(const Extents3d& e) const;
    double width() const { return empty_ ? 0.0 : max_.x - min_.x; }
    double height() const { return empty_ ? 0.0 : max_.y - min_.y; }
    Point3d center() const;
    bool operator==(const Extents3d& o) const = default;

private:
    Point3d min_{};
    Point3d max_{};
    bool empty_ = true;
};

// Helpers over 2D geometry used by several entities.
// An elliptical arc in the plane: center + u cos t + v sin t for t from start over sweep
// (negative sweeps run the other way).
struct PlaneArc {
    Point2d center;
    Vector2d u, v;
    double start = 0.0, sweep = 0.0;
};
// The box [x0, x1] x [y0, y1] of the plane.
struct PlaneBox {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

// The point at a bulge arc between a and b; the arc's centre and radius.
struct BulgeArc {
    Point2d center;
    double radius = 0.0;
    double startAngle = 0.0; // counter-clockwise sweep from start to end when bulge > 0
    double sweep = 0.0;      // signed sweep angle (positive: counter-clockwise)
};
BulgeArc bulgeToArc(const Point2d& a, const Point2d& b, double bulge);
// Points along a bulge segment from a to b, a excluded, b included, so that
// the chord error stays below maxDeviation (at least one segment).
// With a box, as arcSampleParams samples (finely only where the arc may meet the box).
// With along (as many values as out holds points), the length of the segment up to each point
// appended is appended to it too, counted on from its last value: the true length of the arc,
// however coarse its chords.
void tessellateBulge(const Point2d& a, const Point2d& b, double bulge, double maxDeviation,
                     std::vector<Point2d>& out, const PlaneBox* box = nullptr,
                     std::vector<double>* along = nullptr);
// Number of segments for an arc of the given radius and sweep so that the
// chord error stays below maxDeviation (between 1 and 4096).
int arcSegmentCount(double radius, double sweep, double maxDeviation);

// Whether the piece of an arc between the parameters t0 and t1 may meet a box: its bounding
// box, which holds the piece's chord too, does.
bool arcPieceMeetsBox(const PlaneArc& arc, double t0, double t1, const PlaneBox& box);
// Cuts an arc to the part that may meet the box: from the first to the last of its pieces
// that do (round the longest part that does not, for a whole turn), to a 4,096th of a
// sixteenth of a turn. False, with the arc unchanged, when no piece meets the box.
bool cutArcToBox(PlaneArc& arc, const PlaneBox& box);

// Narrows [t0, t1] to the parameters at which p + t d lies in the box (Liang-Barsky); false when
// none does.
bool cutLineToBox(const Point2d& p, const Vector2d& d, const PlaneBox& box, double& t0, double& t1);
// The parameters at which to sample an arc (its start first, its end last) so that every chord
// stays within chordError of it, radius bounding how fast it bends (the largest stretch of its
// axes): at least 16 chords to a whole turn, at most 65,536. With a box, only the pieces that
// may meet it are sampled so finely; every other piece (up to a sixteenth of a turn) is one
// chord, which stays outside the box.
std::vector<double> arcSampleParams(const PlaneArc& arc, double radius, double chordError, const PlaneBox* box);

double normalizeAngle(double a); // into [0, 2 pi)

} // namespace cad
