// Two small drag previews over the host's jig: a rectangle rubber-banded from
// a fixed first corner to the cursor, with the two-corner pick of a range
// built on it, and the catalogue-table grid dragged to its insertion point.
//
// Neither preview is ever added to a drawing; each jig owns its preview and
// deletes it with itself. The jigs set no prompt of their own: the callers
// print theirs before the drag starts.
#pragma once

#include "frames/frame_markers.h"

#include "cad/curves.h"
#include "cad/geometry.h"
#include "cad/jig.h"

#include <memory>
#include <vector>

// The sampler of both jigs: the cursor point replaces `current` unless it is
// the same point within the host's tolerance, which answers the host's
// no-change status (or the host's own status when that is not normal).
cad::Jig::DragStatus Cad_SampleDragPoint(cad::Jig& jig, cad::Point3d& current);

// A rectangle from the first corner to the cursor.
class Rec_TEMP : public cad::Jig {
public:
    explicit Rec_TEMP(const cad::Point3d& firstCorner);
    ~Rec_TEMP() override = default;

    // Drags the closed four-vertex polyline; the drag's end status.
    DragStatus Run();

    DragStatus sampler() override;
    // The vertices (first x, first y), (first x, second y), (second x,
    // second y), (second x, first y).
    bool update() override;
    cad::Entity* entity() const override;

    cad::Point3d FirstCorner;
    cad::Point3d SecondCorner; // (0, 0, 0) until the cursor moves

private:
    std::unique_ptr<cad::Polyline> m_Preview;
};

// The catalogue grid (Temp_PlotRec2) whose upper-left corner follows the cursor.
class Rec_TEMP2 : public cad::Jig {
public:
    Rec_TEMP2() = default;
    ~Rec_TEMP2() override = default;

    // Drags a grid of the jig's rows, row height and a copy of its widths.
    DragStatus Run();

    DragStatus sampler() override;
    bool update() override;
    cad::Entity* entity() const override;

    cad::Point3d InsertionPoint;
    int RowCount = 10;
    double RowHeight = 1000.0;
    std::vector<double> ColumnWidths;

private:
    std::unique_ptr<Temp_PlotRec2> m_Preview;
};

// Prints "\n选择第二点：" and drags a rectangle from the first corner; true
// only when the drag ended normally, with the last second corner stored.
bool Cad_DragRectangle(const cad::Point3d& firstCorner, cad::Point3d& secondCorner);

// Asks for the first corner of a range and drags the second; the range, with
// sorted corners relative to the base point (z 0), is stored only on success.
// A cancelled or other answer ends without a message; a range whose width or
// height is 1e-5 or less is refused with "范围选取有误 !".
bool TkLib_PickRange(cad::Extents3d& range, const cad::Point3d& basePoint);

// Prints "\n选择插入点：" and drags the catalogue grid from the given point;
// on a normal end the point becomes the last insertion point and the result is
// true, otherwise the point stays as it was.
bool Cad_DragTablePreview(cad::Point3d& insertionPoint, int rowCount, double rowHeight,
                          const std::vector<double>& columnWidths);
