// The frame-placing drag of the put-frame command: the frame's outline
// follows the cursor, first whole with its drawing area's corner at the
// cursor, then anchored at the first point and scaled so that its drawing
// area reaches the cursor, in the direction the Tab key selects
// (App_FrameDirection, read at every redraw).
//
// The outline entity `My_PLine` exists only while a drag runs: the jig owns
// it and it never enters a drawing. It files only the base entity's data.
//
// The placement geometry (the corners of a direction, the quadrant and the
// scale) is shared with the placement itself, so that the preview shows the
// frame exactly where the placement puts it.
#pragma once

#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/jig.h"

#include <array>
#include <memory>
#include <vector>

namespace cad {
class DrawContext;
}

using Frame_Corners = std::array<cad::Point2d, 4>;

// The point turned about the origin: by +90 degrees in direction 1, by -90
// degrees in direction 2, unchanged in direction 0.
cad::Point2d Frame_TurnPoint(const cad::Point2d& p, int direction);
// Which of the four corners as drawn comes to lie at corner k of the turned
// frame: k in direction 0, k + 3 (mod 4) in direction 1, k + 1 (mod 4) in
// direction 2.
int Frame_DirectionCornerIndex(int direction, int k);
// M0 ... M3 of a direction from L0 ... L3: (L0, L1, L2, L3); (L3, L0, L1, L2)
// turned +90 degrees; (L1, L2, L3, L0) turned -90 degrees.
Frame_Corners Frame_DirectionCorners(const Frame_Corners& offsets, int direction);

// How a drawing area with corners M0 ... M3 fits the rectangle from p1 to p2
// (all user coordinates): the quadrant q of p2 seen from p1 (1 up-left, 2
// down-left, 3 down-right, 0 otherwise, a zero difference included), whose
// corner Mq is to lie at p1, and the scale that makes the area cover the
// rectangle both ways (0 when it cannot).
struct Frame_Fit {
    int Quadrant = 0;
    double Scale = 0.0;
};
Frame_Fit Frame_FitCorners(const cad::Point2d& p1, const cad::Point2d& p2, const Frame_Corners& m);
// Placements and previews below this scale are dropped.
inline constexpr double Frame_MinScale = 1e-5;

class My_PLine : public cad::Entity {
public:
    // The class factory's entity: mode 0, empty outlines, all points (0, 0).
    My_PLine() = default;
    // The outline segments ((start, end) pairs) and L0 ... L3, both relative
    // to the frame's centre (world values); the insertion point starts at L0
    // and the corner point at L2.
    My_PLine(int mode, const std::vector<cad::Point2d>& segments, const Frame_Corners& offsets);
    ~My_PLine() override = default;

    static const cad::RxClass* desc();
    const cad::RxClass* isA() const override;
    // Registers the class (module load), as the frame markers do.
    static void rxInit();
    static cad::DbObject* pseudoConstructor();

    // The base entity's fields only: the outline is not filed.
    cad::Status dwgOutFields(cad::DwgFiler* filer) const override;
    cad::Status dwgInFields(cad::DwgFiler* filer) override;
    cad::Status subErase(bool erasing) override;

    int Mode = 0;                                      // 0 insertion-point mode, 1 corner mode
    std::array<std::vector<cad::Point2d>, 3> Outlines; // the segments for directions 0, 1, 2
    std::array<Frame_Corners, 3> DirCorners{};         // M0 ... M3 for directions 0, 1, 2
    cad::Point2d InsertPoint{0, 0};                    // mode 0: the cursor; mode 1: the first point
    cad::Point2d CornerPoint{0, 0};                    // mode 1: the cursor

protected:
    bool subWorldDraw(cad::DrawContext& ctx) const override;

private:
    void DrawAtInsertion(cad::DrawContext& ctx, int direction) const;
    void DrawBetweenCorners(cad::DrawContext& ctx, int direction) const;
    // Every pair moved by `by`, then scaled by `scale` about `about`, drawn
    // as a two-point polyline.
    void DrawSegments(cad::DrawContext& ctx, int direction, const cad::Point2d& by, double scale,
                      const cad::Point2d& about) const;
};

class TK_TEMP : public cad::Jig {
public:
    TK_TEMP(bool mode, const std::vector<cad::Point2d>& segments, const Frame_Corners& offsets,
            const cad::Point2d& firstPoint, const cad::Point2d& secondPoint,
            const cad::Point3d& currentPoint);
    ~TK_TEMP() override = default;

    // Builds the outline entity and runs the host's drag.
    DragStatus Drag();

    DragStatus sampler() override;
    // Mode 0 moves the entity's insertion point to the cursor, mode 1 its
    // corner point.
    bool update() override;
    cad::Entity* entity() const override;

    std::vector<cad::Point2d> Segments;
    Frame_Corners CornerOffsets{};
    cad::Point2d FirstPoint;
    cad::Point2d SecondPoint;
    bool Mode = false;
    cad::Point3d CurrentPoint;

private:
    std::unique_ptr<My_PLine> m_Entity;
};

// Prints "\n点取图框的插入点：( 按Tab键-->改变图框方向 )" and drags the whole
// outline with the Tab key armed; true with the picked point (world x, y)
// when the drag ended with a point.
bool Frame_DragInsertionPoint(const std::vector<cad::Point2d>& segments, const Frame_Corners& offsets,
                              cad::Point2d& point);
// Prints "\n点取图框的角点：( 按Tab键-->改变图框方向 )" and drags the outline
// anchored at the first point; true with the picked point when the drag ended
// with a point.
bool Frame_DragCornerPoint(const std::vector<cad::Point2d>& segments, const Frame_Corners& offsets,
                           const cad::Point2d& firstPoint, cad::Point2d& point);
