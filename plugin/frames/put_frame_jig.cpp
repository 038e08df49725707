/*
 * Previews a frame while the user picks where it goes. The outline entity stores the frame's
 * segments and drawing-area corners, already turned for all three directions. The jig rebuilds
 * that entity at each drag and moves one of its two points with the cursor. Mode 0 draws the
 * outline unscaled, with the direction's corner M0 at the insertion point. Mode 1 keeps the first
 * point fixed, fits the drawing area between it and the cursor, and scales about the first point.
 * The direction is read from App_FrameDirection at every redraw, and App_FrameTabArmed is raised
 * only while a drag runs.
 */
#include "frames/put_frame_jig.h"

#include "frames/frame_jigs.h"
#include "frames/frame_markers.h"

#include "core/key_watcher.h"
#include "core/ucs_context.h"

#include "cad/command_line.h"
#include "cad/draw_context.h"
#include "cad/filer.h"

#include <cmath>

using cad::Point2d;

// ---- placement geometry ---------------------------------------------------------------

Point2d Frame_TurnPoint(const Point2d& p, int direction) {
    // Example: (3, 1) turns to (-1, 3) in direction 1 and to (1, -3) in direction 2; any other
    // direction value leaves the point as it is.
    if (direction == 1) return Point2d(-p.y, p.x);
    if (direction == 2) return Point2d(p.y, -p.x);
    return p;
}

int Frame_DirectionCornerIndex(int direction, int k) {
    // Example for an area centred on the origin with L1 = (4, -2) and L3 = (-4, 2): direction 1
    // gives M0 = turn(L3) = (-2, -4) and direction 2 gives M0 = turn(L1) = (-2, -4), so M0 stays
    // the lower left corner after either turn.
    if (direction == 1) return (k + 3) % 4;
    if (direction == 2) return (k + 1) % 4;
    return k;
}

Frame_Corners Frame_DirectionCorners(const Frame_Corners& offsets, int direction) {
    Frame_Corners m;
    for (int k = 0; k < 4; ++k)
        m[std::size_t(k)] =
            Frame_TurnPoint(offsets[std::size_t(Frame_DirectionCornerIndex(direction, k))], direction);
    return m;
}

Frame_Fit Frame_FitCorners(const Point2d& p1, const Point2d& p2, const Frame_Corners& m) {
    Frame_Fit fit;
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    // Example: p1 = (0, 0) and p2 = (-20, 10) give dx = -20, dy = 10 and quadrant 1; a zero dx or
    // dy falls through to quadrant 0.
    if (dx < 0 && dy > 0)
        fit.Quadrant = 1;
    else if (dx < 0 && dy < 0)
        fit.Quadrant = 2;
    else if (dx > 0 && dy < 0)
        fit.Quadrant = 3;
    // The diagonal of the drawing area that runs the way of the picked one.
    const bool even = fit.Quadrant == 0 || fit.Quadrant == 2;
    const Point2d& from = m[even ? 0 : 1];
    const Point2d& to = m[even ? 2 : 3];
    // With quadrant 1 the diagonal runs from M1 to M3; for M1 = (5, -5) and M3 = (-5, 5), w = h =
    // 10, so sx = 2, sy = 1 and the scale is 2, the larger factor, so the area covers the
    // rectangle both ways; a zero width or height adds no factor.
    const double w = std::fabs(to.x - from.x), h = std::fabs(to.y - from.y);
    const double sx = w == 0.0 ? 0.0 : std::fabs(dx / w);
    const double sy = h == 0.0 ? 0.0 : std::fabs(dy / h);
    fit.Scale = std::max(sx, sy);
    // Points that are no numbers give no placement.
    if (!std::isfinite(fit.Scale)) fit.Scale = 0.0;
    return fit;
}

// ---- the outline entity ---------------------------------------------------------------

namespace {

// One function-local static slot for the class pointer, shared by desc and rxInit through the
// returned reference.
const cad::RxClass*& My_PLineClass() {
    static const cad::RxClass* cls = nullptr;
    return cls;
}

// Takes the point by value, so the in-place conversion leaves the caller's point untouched.
Point2d toUcs(Point2d p) {
    App_UcsContext.WcsToUcs2d(p);
    return p;
}

} // namespace

My_PLine::My_PLine(int mode, const std::vector<Point2d>& segments, const Frame_Corners& offsets)
    : Mode(mode) {
    // All three directions are turned once here, so a redraw after a Tab press only indexes the
    // arrays.
    for (int d = 0; d < 3; ++d) {
        auto& outline = Outlines[std::size_t(d)];
        outline.reserve(segments.size());
        for (const Point2d& p : segments) outline.push_back(Frame_TurnPoint(p, d));
        DirCorners[std::size_t(d)] = Frame_DirectionCorners(offsets, d);
    }
    // Drag overwrites both points right after it constructs the entity.
    InsertPoint = offsets[0];
    CornerPoint = offsets[2];
}

const cad::RxClass* My_PLine::desc() {
    return Frame_LookUp(My_PLineClass(), L"My_PLine");
}

const cad::RxClass* My_PLine::isA() const {
    return desc();
}

void My_PLine::rxInit() {
    Frame_RegisterClass(My_PLineClass(), L"My_PLine", &My_PLine::pseudoConstructor);
}

cad::DbObject* My_PLine::pseudoConstructor() {
    return new My_PLine;
}

cad::Status My_PLine::dwgOutFields(cad::DwgFiler* filer) const {
    cad::Entity::dwgOutFields(filer);
    return filer->filerStatus();
}

cad::Status My_PLine::dwgInFields(cad::DwgFiler* filer) {
    cad::Entity::dwgInFields(filer);
    return filer->filerStatus();
}

cad::Status My_PLine::subErase(bool erasing) {
    return cad::Entity::subErase(erasing);
}

bool My_PLine::subWorldDraw(cad::DrawContext& ctx) const {
    // The direction is read at every redraw, so that a Tab press shows at
    // the next cursor move.
    const int direction = App_FrameDirection >= 0 && App_FrameDirection <= 2 ? App_FrameDirection : 0;
    if (Mode == 0)
        DrawAtInsertion(ctx, direction);
    else
        DrawBetweenCorners(ctx, direction);
    return true;
}

void My_PLine::DrawAtInsertion(cad::DrawContext& ctx, int direction) const {
    const Point2d& m0 = DirCorners[std::size_t(direction)][0];
    // by = InsertPoint - M0 puts corner M0 of the outline on the insertion point, and scale 1
    // makes the about point irrelevant; e.g. M0 = (-50, -30) and InsertPoint = (100, 100) give by
    // = (150, 130), so M0 lands at (100, 100).
    DrawSegments(ctx, direction, Point2d(InsertPoint.x - m0.x, InsertPoint.y - m0.y), 1.0, InsertPoint);
}

void My_PLine::DrawBetweenCorners(cad::DrawContext& ctx, int direction) const {
    const Frame_Corners& corners = DirCorners[std::size_t(direction)];
    Frame_Corners m;
    // The quadrant and scale are judged in user coordinates, so the corners and both points are
    // converted; the shift below still uses the world corner.
    for (std::size_t k = 0; k < 4; ++k) m[k] = toUcs(corners[k]);
    const Frame_Fit fit = Frame_FitCorners(toUcs(InsertPoint), toUcs(CornerPoint), m);
    // Nothing is drawn while the scale is too small, e.g. while the cursor still sits on the first
    // point and both differences are 0.
    if (fit.Scale < Frame_MinScale) return;
    const Point2d& mq = corners[std::size_t(fit.Quadrant)];
    // Shifting by InsertPoint - Mq and then scaling about InsertPoint keeps corner Mq fixed on the
    // first point while the opposite corner follows the cursor.
    DrawSegments(ctx, direction, Point2d(InsertPoint.x - mq.x, InsertPoint.y - mq.y), fit.Scale, InsertPoint);
}

void My_PLine::DrawSegments(cad::DrawContext& ctx, int direction, const Point2d& by, double scale,
                            const Point2d& about) const {
    // Translates first, then scales about `about`; with scale 2, about = (0, 0) and by = (1, 0), a
    // point (1, 1) goes to (4, 2).
    auto place = [&](const Point2d& p) {
        const double x = p.x + by.x, y = p.y + by.y;
        return Point2d(about.x + (x - about.x) * scale, about.y + (y - about.y) * scale);
    };
    const auto& outline = Outlines[std::size_t(direction)];
    // Points are taken in pairs; a trailing point without a partner is not drawn.
    for (std::size_t i = 0; i + 1 < outline.size(); i += 2)
        ctx.polyline(std::vector<Point2d>{place(outline[i]), place(outline[i + 1])});
}

// ---- the jig --------------------------------------------------------------------------

TK_TEMP::TK_TEMP(bool mode, const std::vector<Point2d>& segments, const Frame_Corners& offsets,
                 const Point2d& firstPoint, const Point2d& secondPoint, const cad::Point3d& currentPoint)
    : Segments(segments), CornerOffsets(offsets), FirstPoint(firstPoint), SecondPoint(secondPoint),
      Mode(mode), CurrentPoint(currentPoint) {}

cad::Jig::DragStatus TK_TEMP::Drag() {
    // A fresh entity is built for every drag and replaces any earlier one; the jig's bool mode
    // becomes entity mode 1 or 0.
    m_Entity = std::make_unique<My_PLine>(Mode ? 1 : 0, Segments, CornerOffsets);
    m_Entity->InsertPoint = FirstPoint;
    m_Entity->CornerPoint = SecondPoint;
    return drag();
}

cad::Jig::DragStatus TK_TEMP::sampler() {
    // CurrentPoint is handed to the sampling helper; update and dragPoint read the cursor from it.
    return Cad_SampleDragPoint(*this, CurrentPoint);
}

bool TK_TEMP::update() {
    // There is nothing to move until Drag has built the entity; only the cursor's x and y are
    // kept.
    if (!m_Entity) return false;
    (Mode ? m_Entity->CornerPoint : m_Entity->InsertPoint) = Point2d(CurrentPoint.x, CurrentPoint.y);
    return true;
}

cad::Entity* TK_TEMP::entity() const {
    return m_Entity.get();
}

// ---- the callers ----------------------------------------------------------------------

namespace {

bool dragPoint(const wchar_t* prompt, TK_TEMP& jig, Point2d& point) {
    cad::printMessage(prompt);
    // The flag is lowered after the drag whatever its status, so Tab acts only during a pick.
    App_FrameTabArmed = true;
    const cad::Jig::DragStatus status = jig.Drag();
    App_FrameTabArmed = false;
    if (status != cad::Jig::normal) return false;
    // The result is the jig's last cursor position, not a point read from the entity.
    point = Point2d(jig.CurrentPoint.x, jig.CurrentPoint.y);
    return true;
}

} // namespace

bool Frame_DragInsertionPoint(const std::vector<Point2d>& segments, const Frame_Corners& offsets,
                              Point2d& point) {
    // Mode false: the cursor starts at L0 and moves the insertion point, while the corner point
    // stays at L2 and is not used for drawing.
    TK_TEMP jig(false, segments, offsets, offsets[0], offsets[2],
                cad::Point3d(offsets[0].x, offsets[0].y, 0.0));
    return dragPoint(L"\n点取图框的插入点：( 按Tab键-->改变图框方向 )", jig, point);
}

bool Frame_DragCornerPoint(const std::vector<Point2d>& segments, const Frame_Corners& offsets,
                           const Point2d& firstPoint, Point2d& point) {
    // Both points start on the first point, so until the cursor leaves it the fit's scale is 0 and
    // no outline shows.
    TK_TEMP jig(true, segments, offsets, firstPoint, firstPoint,
                cad::Point3d(firstPoint.x, firstPoint.y, 0.0));
    return dragPoint(L"\n点取图框的角点：( 按Tab键-->改变图框方向 )", jig, point);
}
