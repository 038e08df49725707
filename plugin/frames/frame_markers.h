// Frame markers: the plug-in's custom entities that show temporary graphics in
// the drawing.
//
// `Temp_PlotRec` marks one found frame: a filled band along the inside of the
// frame's window and, once the frame is numbered, its plot number as large
// seven-segment digits in the middle; an unnumbered frame shows the two
// diagonals instead. `Temp_PlotRec2` is the grid that the catalogue insertion
// drags to its place.
//
// Markers live only while the command or dialog that made them is open. They
// file nothing of their own, and a marker that a drawing file brings back (a
// drawing saved while markers existed) is a leftover: it is hidden and
// unnumbered, so that it neither shows nor stands for a frame.
#pragma once

#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/object_id.h"
#include "cad/rx_class.h"

#include <cstdint>
#include <vector>

namespace cad {
class DrawContext;
}

// Registers one of the plug-in's custom entity classes as the host's class
// macros do: parent "AcDbEntity", drawing version 33, maintenance version
// 327, proxy flags 0xBFF, the name as DXF name and the command group's name
// in double quotes as application name; the descriptor is remembered. With a
// descriptor remembered already, the host's class of that name being the same
// one means nothing is to be done, and another one ends the host ("Class
// mismatch").
void Frame_RegisterClass(const cad::RxClass*& remembered, const wchar_t* name, cad::RxClass::Factory factory);
// The remembered descriptor, looked up by the class name on first use.
const cad::RxClass* Frame_LookUp(const cad::RxClass*& remembered, const wchar_t* name);

// Marker states.
enum Temp_PlotRecState {
    Temp_PlotRecShown = 0,       // colour 1
    Temp_PlotRecHighlighted = 1, // colour 6: the frame's row is selected
    Temp_PlotRecHidden = 2,      // dropped by the size filter: nothing is drawn
};

class Temp_PlotRec : public cad::Entity {
public:
    // The class-factory defaults: numbered 1, the window (0, 0) to (100, 100),
    // shown, world coordinates.
    Temp_PlotRec() = default;
    ~Temp_PlotRec() override = default;

    // The remembered class descriptor, looked up by the class name on first use.
    static const cad::RxClass* desc();
    const cad::RxClass* isA() const override;
    // Registers the class with the host (module load). Registering again with
    // the descriptor the host already knows does nothing; a descriptor of that
    // name other than the remembered one ends the host ("Class mismatch").
    static void rxInit();

    // The base entity's fields only: a marker keeps nothing of its own.
    cad::Status dwgOutFields(cad::DwgFiler* filer) const override;
    cad::Status dwgInFields(cad::DwgFiler* filer) override;
    cad::Status subErase(bool erasing) override;

    std::int32_t SerialNo = 1;       // plot number; below 1 means unnumbered
    cad::Point2d MinPoint{0, 0};     // lower-left corner of the window (coordinates of the search)
    cad::Point2d MaxPoint{100, 100}; // upper-right corner
    std::int32_t State = 0;          // Temp_PlotRecState
    bool UcsActive = false;          // the corners are UCS coordinates, converted when drawn

protected:
    bool subWorldDraw(cad::DrawContext& ctx) const override;

private:
    // A point of the marker as drawn: converted from the UCS current now to
    // the world when the corners are UCS coordinates.
    cad::Point3d drawPoint(double x, double y) const;
    void drawRect(cad::DrawContext& ctx, double cx, double cy, double width, double height) const;
    void drawNumber(cad::DrawContext& ctx, int number, double cx, double cy, double boxWidth,
                    double boxHeight) const;
};

class Temp_PlotRec2 : public cad::Entity {
public:
    // The class-factory defaults: base point at the origin, 10 rows of 1000,
    // no columns.
    Temp_PlotRec2() = default;
    ~Temp_PlotRec2() override = default;

    static const cad::RxClass* desc();
    const cad::RxClass* isA() const override;
    static void rxInit();

    cad::Status dwgOutFields(cad::DwgFiler* filer) const override;
    cad::Status dwgInFields(cad::DwgFiler* filer) override;
    cad::Status subErase(bool erasing) override;

    cad::Point3d BasePoint; // upper-left corner of the grid
    std::int32_t RowCount = 10;
    double RowHeight = 1000.0;
    std::vector<double> ColumnWidths; // left to right

protected:
    bool subWorldDraw(cad::DrawContext& ctx) const override;
};

// A new frame marker, not yet in a drawing: the window's corners, the number
// (0: unnumbered), shown, and UCS coordinates when ucsActive is set.
Temp_PlotRec* Frame_NewMarker(const cad::Point2d& minPoint, const cad::Point2d& maxPoint, int serial,
                              bool ucsActive);

// Changes a frame marker's number and state; -1 leaves a value as it is. The
// marker is opened for write, and modified (so redrawn) only when a value
// changes. Nothing happens when the id does not open as a Temp_PlotRec.
void Frame_SetMarkerState(cad::ObjectId markerId, int serial, int state);

// Redraws a marker: a graphics modification is recorded, the open is
// downgraded to read, the host draws the marker (only it, not the whole
// screen), and the marker is closed.
// Nothing happens when the marker cannot be opened.
void Frame_RedrawMarker(cad::ObjectId markerId);

// The marker layer "Temp_PlotLayer" of the working drawing (made when
// missing), set on, thawed, unlocked and not plottable, as every search
// leaves it before it draws markers.
cad::ObjectId Frame_PrepareMarkerLayer();

// Erases a record's own marker and sets the id to null. The marker-erase
// watch is off for the time, so that the batch dialog does not take it for the
// user erasing a frame, and the caller's watch setting comes back. Nothing
// happens for a null id.
void Frame_EraseOwnMarker(cad::ObjectId& markerId);
