#pragma once
// Hatches: loops (polyline loops with bulges, or edge loops of lines, arcs,
// ellipse arcs and splines), a pattern (predefined, user-defined, custom, or
// solid fill) with its definition lines, evaluation of the pattern lines
// inside the loops, and explosion into lines.

#include "cad/entity.h"

#include <string>
#include <vector>

namespace cad {

struct HatchEdge {
    enum class Kind { line = 1, circularArc = 2, ellipticArc = 3, spline = 4 } kind = Kind::line;
    Point2d start, end;                       // line
    Point2d center;                           // arcs
    double radius = 0.0;                      // circular arc
    Vector2d majorAxis;                       // elliptic arc (end of major axis relative to centre)
    double minorRatio = 1.0;
    double startAngle = 0.0, endAngle = 0.0;  // arcs, radians
    bool ccw = true;
    int degree = 3;                           // spline
    std::vector<double> knots;
    std::vector<Point2d> controlPoints;
    std::vector<double> weights;
    bool rational = false, periodic = false;
};

struct HatchLoop {
    // Loop type flags: 1 external, 2 polyline, 4 derived, 8 textbox,
    // 16 outermost, 64 (0x40) not closed / hole as the host uses it.
    int type = 1;
    bool isPolyline = true;
    std::vector<Point2d> vertices;   // polyline loop
    std::vector<double> bulges;      // same count as vertices (or empty)
    bool closed = true;
    std::vector<HatchEdge> edges;    // edge loop
    std::vector<Handle> boundaryHandles; // source objects (associative hatches)
};

struct HatchPatternLine {
    double angle = 0.0;      // radians
    Point2d base;
    Vector2d offset;         // from one line of the family to the next
    std::vector<double> dashes;
};

class Hatch : public Entity {
public:
    CAD_RX_DECLARE_MEMBERS();
    enum class PatternType { userDefined = 0, predefined = 1, custom = 2 };
    Hatch() = default;

    const Vector3d& normal() const { return normal_; }
    Status setNormal(const Vector3d& n);
    double elevation() const { return elevation_; }
    Status setElevation(double e);
    bool associative() const { return associative_; }
    Status setAssociative(bool a);

    // The pattern: a predefined name ("SOLID", "ANSI31", "LINE", "NET",
    // "ANSI37", "DOTS" are built in) or a user-defined one (lines at the
    // pattern angle, the pattern space apart, doubled when asked).
    Status setPattern(PatternType type, const std::wstring& name);
    PatternType patternType() const { return patternType_; }
    const std::wstring& patternName() const { return patternName_; }
    bool isSolidFill() const { return solid_; }
    double patternAngle() const { return patternAngle_; }
    Status setPatternAngle(double a);
    double patternScale() const { return patternScale_; }
    Status setPatternScale(double s);
    double patternSpace() const { return patternSpace_; }
    Status setPatternSpace(double s);
    bool patternDouble() const { return patternDouble_; }
    Status setPatternDouble(bool d);
    int hatchStyle = 0;      // 0 normal (odd parity), 1 outer, 2 ignore
    // The definition lines at the present angle and scale (the file's lines).
    const std::vector<HatchPatternLine>& patternLines() const { return lines_; }
    // Sets the definition lines as the file gives them (already at angle and scale).
    void setPatternLines(const std::vector<HatchPatternLine>& lines) { lines_ = lines; }
    std::vector<Point2d> seedPoints;

    Status appendLoop(int loopType, const std::vector<Point2d>& vertices, const std::vector<double>& bulges);
    Status appendLoop(int loopType, const std::vector<HatchEdge>& edges);
    int numLoops() const { return int(loops_.size()); }
    const HatchLoop& loopAt(int i) const { return loops_.at(std::size_t(i)); }
    const std::vector<HatchLoop>& loops() const { return loops_; }
    Status removeLoopAt(int i);
    void setLoops(std::vector<HatchLoop> loops) { loops_ = std::move(loops); }

    // Computes the pattern's line segments inside the loops (odd parity),
    // in object coordinates. Fails with degenerateGeometry without loops.
    Status evaluateHatch();
    // The evaluated segments (empty before evaluateHatch; solid fills have none).
    const std::vector<std::pair<Point2d, Point2d>>& evaluatedSegments() const { return segments_; }
    // Each loop as a closed polygon in world coordinates (arcs tessellated).
    std::vector<std::vector<Point3d>> loopPolygons(double maxDeviation = 0.0) const;
    DbObject* clone() const override;

protected:
    Status subGetGeomExtents(Extents3d& ext) const override;
    Status subTransformBy(const Matrix3d& m) override;
    Status subExplode(EntityList& pieces) const override;
    bool subWorldDraw(DrawContext& ctx) const override;

private:
    std::vector<std::vector<Point2d>> loopPolygons2d(double maxDeviation) const;
    // The pattern's segments inside the loops; outOfRange when there would be more than limit
    // (or the work is beyond reason), with the segments made until then.
    // With a window (in the hatch's plane), only the pieces inside it.
    Status generateSegments(std::size_t limit, std::vector<std::pair<Point2d, Point2d>>& segments,
                            const PlaneBox* window = nullptr) const;
    void rebuildPatternLines();
    // True when the device drawn for cannot tell the lines of a family apart.
    bool mergesOnDevice(const DrawContext& ctx) const;
    void drawFill(DrawContext& ctx) const;
    Vector3d normal_{0, 0, 1};
    double elevation_ = 0.0;
    bool associative_ = false;
    PatternType patternType_ = PatternType::predefined;
    std::wstring patternName_ = L"SOLID";
    bool solid_ = true;
    double patternAngle_ = 0.0;
    double patternScale_ = 1.0;
    double patternSpace_ = 1.0;
    bool patternDouble_ = false;
    std::vector<HatchPatternLine> lines_;
    std::vector<HatchLoop> loops_;
    std::vector<std::pair<Point2d, Point2d>> segments_;
};

} // namespace cad
