#pragma once
// Curve entities and the simple entities: line, circle, arc, ellipse,
// light-weight polyline, 2D and 3D polylines, spline, point and solid.
// Planar entities keep their coordinates in their object coordinate system
// (the arbitrary-axis system of their normal) where the drawing file does.

#include "cad/entity.h"

#include <vector>

namespace cad {

class Line : public Curve {
public:
    CAD_RX_DECLARE_MEMBERS();
    Line() = default;
    Line(const Point3d& start, const Point3d& end) : start_(start), end_(end) {}

    const Point3d& startPoint() const { return start_; }
    const Point3d& endPoint() const { return end_; }
    Status setStartPoint(const Point3d& p);
    Status setEndPoint(const Point3d& p);
    const Vector3d& normal() const { return normal_; }
    Status setNormal(const Vector3d& n);
    double thickness() const { return thickness_; }
    Status setThickness(double t);

    Status getStartParam(double& p) const override { p = 0; return Status::ok; }
    Status getEndParam(double& p) const override;
    Status getPointAtParam(double param, Point3d& p) const override;
    Status getDistAtParam(double param, double& dist) const override;
    void samplePoints(double maxDeviation, std::vector<Point3d>& out) const override;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    Point3d start_, end_;
    Vector3d normal_{0, 0, 1};
    double thickness_ = 0.0;
};

class Circle : public Curve {
public:
    CAD_RX_DECLARE_MEMBERS();
    Circle() = default;
    Circle(const Point3d& center, const Vector3d& normal, double radius)
        : center_(center), normal_(normal.normal()), radius_(radius) {}

    const Point3d& center() const { return center_; }
    Status setCenter(const Point3d& c);
    double radius() const { return radius_; }
    Status setRadius(double r);
    const Vector3d& normal() const { return normal_; }
    Status setNormal(const Vector3d& n);
    double thickness() const { return thickness_; }
    Status setThickness(double t);

    // A radius of 0 or less (as a drawing file may hold it, kept for its save): the circle
    // draws nothing and has no extents.
    bool isDegenerate() const { return !(radius_ > 0); }

    bool isClosed() const override { return true; }
    bool isPeriodic() const override { return true; }
    Status getStartParam(double& p) const override { p = 0; return Status::ok; }
    Status getEndParam(double& p) const override { p = 2 * kPi; return Status::ok; }
    Status getPointAtParam(double param, Point3d& p) const override;
    Status getDistAtParam(double param, double& dist) const override;
    Status getArea(double& area) const override;
    void samplePoints(double maxDeviation, std::vector<Point3d>& out) const override;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subGetTransformedCopy(const Matrix3d& m, Entity*& copy) const override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    Point3d center_;
    Vector3d normal_{0, 0, 1};
    double radius_ = 0.0;
    double thickness_ = 0.0;
};

// Angles are measured in the arc's object coordinate system, counter-clockwise
// about its normal, from its x axis (the arbitrary-axis rule).
class Arc : public Curve {
public:
    CAD_RX_DECLARE_MEMBERS();
    Arc() = default;
    Arc(const Point3d& center, const Vector3d& normal, double radius, double startAngle, double endAngle)
        : center_(center), normal_(normal.normal()), radius_(radius), start_(startAngle), end_(endAngle) {}

    const Point3d& center() const { return center_; }
    Status setCenter(const Point3d& c);
    double radius() const { return radius_; }
    Status setRadius(double r);
    const Vector3d& normal() const { return normal_; }
    Status setNormal(const Vector3d& n);
    double startAngle() const { return start_; }
    Status setStartAngle(double a);
    double endAngle() const { return end_; }
    Status setEndAngle(double a);
    double thickness() const { return thickness_; }
    Status setThickness(double t);
    // The counter-clockwise sweep from the start to the end angle, in (0, 2 pi].
    double sweep() const;

    Status getStartParam(double& p) const override { p = start_; return Status::ok; }
    Status getEndParam(double& p) const override;
    Status getPointAtParam(double param, Point3d& p) const override;
    Status getDistAtParam(double param, double& dist) const override;
    void samplePoints(double maxDeviation, std::vector<Point3d>& out) const override;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subGetTransformedCopy(const Matrix3d& m, Entity*& copy) const override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    Point3d center_;
    Vector3d normal_{0, 0, 1};
    double radius_ = 0.0;
    double start_ = 0.0;
    double end_ = 0.0;
    double thickness_ = 0.0;
};

// Parameters are the eccentric angles of the ellipse (0 at the major axis).
class Ellipse : public Curve {
public:
    CAD_RX_DECLARE_MEMBERS();
    Ellipse() = default;
    Ellipse(const Point3d& center, const Vector3d& normal, const Vector3d& majorAxis, double radiusRatio,
            double startParam = 0.0, double endParam = 2 * kPi);

    const Point3d& center() const { return center_; }
    const Vector3d& normal() const { return normal_; }
    const Vector3d& majorAxis() const { return major_; }
    Vector3d minorAxis() const;
    double radiusRatio() const { return ratio_; }
    double startParam() const { return startParam_; }
    double endParam() const { return endParam_; }
    Status set(const Point3d& center, const Vector3d& normal, const Vector3d& majorAxis, double radiusRatio,
               double startParam = 0.0, double endParam = 2 * kPi);

    bool isClosed() const override;
    Status getStartParam(double& p) const override { p = startParam_; return Status::ok; }
    Status getEndParam(double& p) const override;
    Status getPointAtParam(double param, Point3d& p) const override;
    Status getArea(double& area) const override;
    void samplePoints(double maxDeviation, std::vector<Point3d>& out) const override;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    Point3d center_;
    Vector3d normal_{0, 0, 1};
    Vector3d major_{1, 0, 0};
    double ratio_ = 1.0;
    double startParam_ = 0.0;
    double endParam_ = 2 * kPi;
};

// The light-weight polyline: 2D vertices in its object coordinate system at
// one elevation, each with a bulge (tan of a quarter of the arc's sweep) and
// start and end widths. Parameter i is vertex i; between vertices it runs
// along the segment.
class Polyline : public Curve {
public:
    CAD_RX_DECLARE_MEMBERS();
    struct Vertex {
        Point2d point;
        double bulge = 0.0;
        double startWidth = 0.0;
        double endWidth = 0.0;
    };
    Polyline() = default;

    unsigned numVerts() const { return unsigned(verts_.size()); }
    const std::vector<Vertex>& vertices() const { return verts_; }
    Status addVertexAt(unsigned index, const Point2d& pt, double bulge = 0.0, double startWidth = 0.0,
                       double endWidth = 0.0);
    Status removeVertexAt(unsigned index);
    Status getPointAt(unsigned index, Point2d& pt) const;
    // The vertex in world coordinates.
    Status getPointAt(unsigned index, Point3d& pt) const;
    Status setPointAt(unsigned index, const Point2d& pt);
    Status getBulgeAt(unsigned index, double& bulge) const;
    Status setBulgeAt(unsigned index, double bulge);
    Status getWidthsAt(unsigned index, double& startWidth, double& endWidth) const;
    Status setWidthsAt(unsigned index, double startWidth, double endWidth);
    // ok with the width when every segment has the same start and end width.
    Status getConstantWidth(double& width) const;
    Status setConstantWidth(double width);
    bool closed() const { return closed_; }
    Status setClosed(bool c);
    double elevation() const { return elevation_; }
    Status setElevation(double e);
    const Vector3d& normal() const { return normal_; }
    Status setNormal(const Vector3d& n);
    double thickness() const { return thickness_; }
    Status setThickness(double t);
    // Linetype generation continues across vertices (file flag 128).
    bool hasPlinegen() const { return plinegen_; }
    void setPlinegen(bool v) { plinegen_ = v; }

    bool isClosed() const override { return closed_; }
    Status getStartParam(double& p) const override { p = 0; return Status::ok; }
    Status getEndParam(double& p) const override;
    Status getPointAtParam(double param, Point3d& p) const override;
    Status getDistAtParam(double param, double& dist) const override;
    Status getArea(double& area) const override;
    void samplePoints(double maxDeviation, std::vector<Point3d>& out) const override;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subExplode(EntityList& pieces) const override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    Point3d toWorld(const Point2d& p) const;
    unsigned segmentCount() const;
    // The samples, and where each vertex after the first lies among them.
    // With a box (in the plane), arcs are sampled finely only where they may meet it; with
    // along, the true length of the polyline up to each sample.
    void sampleVertices(double maxDeviation, std::vector<Point3d>& out, std::vector<std::size_t>* vertexAt,
                        const PlaneBox* box = nullptr, std::vector<double>* along = nullptr) const;
    std::vector<Vertex> verts_;
    bool closed_ = false;
    bool plinegen_ = false;
    double elevation_ = 0.0;
    double thickness_ = 0.0;
    Vector3d normal_{0, 0, 1};
};

// One vertex of a 2D or 3D polyline; the handle is the file's VERTEX record.
struct PolylineVertex {
    Point3d position;     // 2D polylines: object coordinates with z = elevation
    double bulge = 0.0;
    double startWidth = 0.0;
    double endWidth = 0.0;
    int flags = 0;        // file flags (8 fit vertex, 16 spline control point, 32 3D vertex ...)
    Handle handle = 0;
};

// 2D polyline (the heavy form) with its vertex list.
class Polyline2d : public Curve {
public:
    CAD_RX_DECLARE_MEMBERS();
    enum class Type { simple, fitCurve, quadSpline, cubicSpline };
    Polyline2d() = default;

    // The vertex iterator of the host: the vertices in order.
    const std::vector<PolylineVertex>& vertices() const { return verts_; }
    Status appendVertex(const PolylineVertex& v);
    // A vertex in world coordinates.
    Point3d vertexPosition(std::size_t index) const;
    Type polyType() const { return type_; }
    void setPolyType(Type t) { type_ = t; }
    bool closed() const { return closed_; }
    Status setClosed(bool c);
    double elevation() const { return elevation_; }
    Status setElevation(double e);
    const Vector3d& normal() const { return normal_; }
    Status setNormal(const Vector3d& n);
    double defaultStartWidth = 0.0;
    double defaultEndWidth = 0.0;
    Handle seqendHandle = 0;
    // Linetype generation continues across vertices (file flag 128).
    bool hasPlinegen() const { return plinegen_; }
    void setPlinegen(bool v) { plinegen_ = v; }

    bool isClosed() const override { return closed_; }
    Status getStartParam(double& p) const override { p = 0; return Status::ok; }
    Status getEndParam(double& p) const override;
    Status getPointAtParam(double param, Point3d& p) const override;
    void samplePoints(double maxDeviation, std::vector<Point3d>& out) const override;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subExplode(EntityList& pieces) const override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    // The drawn vertices (spline-fit polylines draw their fit vertices).
    std::vector<std::size_t> drawnVertices() const;
    // With a box (in the plane), arcs are sampled finely only where they may meet it; with
    // along, the true length of the polyline up to each sample.
    void sampleVertices(double maxDeviation, std::vector<Point3d>& out, std::vector<std::size_t>* vertexAt,
                        const PlaneBox* box = nullptr, std::vector<double>* along = nullptr) const;
    std::vector<PolylineVertex> verts_;
    Type type_ = Type::simple;
    bool closed_ = false;
    bool plinegen_ = false;
    double elevation_ = 0.0;
    Vector3d normal_{0, 0, 1};
};

// 3D polyline with its vertex list (world coordinates).
class Polyline3d : public Curve {
public:
    CAD_RX_DECLARE_MEMBERS();
    Polyline3d() = default;

    const std::vector<PolylineVertex>& vertices() const { return verts_; }
    Status appendVertex(const Point3d& p);
    Status appendVertex(const PolylineVertex& v);
    bool closed() const { return closed_; }
    Status setClosed(bool c);
    Handle seqendHandle = 0;
    bool splineFit = false;
    int splineCurveType = 0; // of a spline-fit polyline as the file gives it (75): 5 quadratic, 6 cubic

    bool isClosed() const override { return closed_; }
    Status getStartParam(double& p) const override { p = 0; return Status::ok; }
    Status getEndParam(double& p) const override;
    Status getPointAtParam(double param, Point3d& p) const override;
    void samplePoints(double maxDeviation, std::vector<Point3d>& out) const override;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subExplode(EntityList& pieces) const override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    std::vector<std::size_t> drawnVertices() const;
    std::vector<PolylineVertex> verts_;
    bool closed_ = false;
};

// Non-uniform rational B-spline. A spline given only by fit points gets its
// control points by cubic interpolation through them.
class Spline : public Curve {
public:
    CAD_RX_DECLARE_MEMBERS();
    Spline() = default;
    // A spline of the degree through control points with a clamped uniform knot vector.
    Spline(int degree, const std::vector<Point3d>& controlPoints, bool closed = false);

    int degree() const { return degree_; }
    bool isRational() const { return !weights_.empty(); }
    const std::vector<double>& knots() const { return knots_; }
    const std::vector<Point3d>& controlPoints() const { return ctrl_; }
    const std::vector<double>& weights() const { return weights_; }
    const std::vector<Point3d>& fitPoints() const { return fit_; }
    int numControlPoints() const { return int(ctrl_.size()); }
    Status getControlPointAt(int index, Point3d& p) const;
    // Sets the whole definition (the knots must number control points + degree + 1).
    Status setNurbsData(int degree, bool rational, bool closed, bool periodic,
                        const std::vector<Point3d>& controlPoints, const std::vector<double>& knots,
                        const std::vector<double>& weights);
    // Sets fit points; the control points are interpolated through them.
    Status setFitData(const std::vector<Point3d>& fitPoints, int degree = 3);
    const Vector3d& normal() const { return normal_; }
    void setNormal(const Vector3d& n) { normal_ = n; }
    int fileFlags() const;
    bool closedFlag() const { return closed_; }
    bool periodicFlag() const { return periodic_; }
    Vector3d startTangent, endTangent;
    double knotTolerance = 1e-10, controlPointTolerance = 1e-10, fitTolerance = 1e-10;

    bool isClosed() const override;
    bool isPeriodic() const override { return periodic_; }
    Status getStartParam(double& p) const override;
    Status getEndParam(double& p) const override;
    Status getPointAtParam(double param, Point3d& p) const override;
    Status getDistAtParam(double param, double& dist) const override;
    void samplePoints(double maxDeviation, std::vector<Point3d>& out) const override;
    // The host's conversion to a light-weight polyline: precision points per
    // knot span, at most limit points; notApplicable for a spline that does
    // not lie in a plane parallel to XY, degenerateGeometry without control points.
    Status toPolyline(Entity*& polyline, int precision = 10, int limit = 10000) const;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    Point3d evaluate(double u) const;
    int degree_ = 3;
    std::vector<double> knots_;
    std::vector<Point3d> ctrl_;
    std::vector<double> weights_;
    std::vector<Point3d> fit_;
    Vector3d normal_{0, 0, 1};
    bool closed_ = false;
    bool periodic_ = false;
};

class Point : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    Point() = default;
    explicit Point(const Point3d& p) : position_(p) {}
    const Point3d& position() const { return position_; }
    Status setPosition(const Point3d& p);
    const Vector3d& normal() const { return normal_; }
    void setNormal(const Vector3d& n) { normal_ = n; }
    double thickness = 0.0;
    double ecsRotation = 0.0;
    DbObject* clone() const override;
    // A point draws the figure of the drawing's $PDMODE, $PDSIZE big; its box holds the figure
    // when the size is in drawing units. A size relative to the view is known only to a view:
    // how far, in world units, such a figure reaches from its point in a view of this height
    // (0 when the drawing's points are dots or have a size of their own).
    static double figureReach(const Database* db, double viewHeight);

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    Point3d position_;
    Vector3d normal_{0, 0, 1};
};

// The filled quadrilateral (or triangle when the last two points coincide);
// points in its object coordinate system, in the file's order 1, 2, 3, 4
// (drawn as 1-2-4-3).
class Solid : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    Solid() = default;
    Solid(const Point3d& p0, const Point3d& p1, const Point3d& p2, const Point3d& p3) : pts_{p0, p1, p2, p3} {}
    Status getPointAt(int index, Point3d& p) const;
    Status setPointAt(int index, const Point3d& p);
    const Vector3d& normal() const { return normal_; }
    void setNormal(const Vector3d& n) { normal_ = n; }
    double thickness = 0.0;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    std::array<Point3d, 4> pts_{};
    Vector3d normal_{0, 0, 1};
};

} // namespace cad
