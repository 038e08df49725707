/*
 * Custom entities that mark the frame search on screen, with helpers to create, change, redraw and
 * erase them. Temp_PlotRec draws a filled border around a window, holding its serial number as
 * seven-segment digits made of filled rectangles, or a cross when it has no number. Temp_PlotRec2
 * draws a grid of rows and columns hanging down from a base point. Each class registers with the
 * host under its name and caches its class descriptor in a function-local static slot. Only the
 * base entity's data is filed for either class.
 */
#include "frames/frame_markers.h"

#include "core/app_entry.h"
#include "core/cad_helper.h"
#include "core/reactors.h"

#include "cad/draw_context.h"
#include "cad/editor.h"
#include "cad/filer.h"
#include "cad/rx_class.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

void Frame_RegisterClass(const cad::RxClass*& remembered, const wchar_t* name,
                         cad::RxClass::Factory factory) {
    // The slot is passed by reference, so registration and every later lookup share the same
    // cached descriptor.
    App_RegisterEntityClass(remembered, name, std::move(factory));
}

const cad::RxClass* Frame_LookUp(const cad::RxClass*& remembered, const wchar_t* name) {
    return App_LookUpClass(remembered, name);
}

namespace {

const cad::RxClass*& Frame_MarkerClass() {
    // Starts null and is filled through Frame_RegisterClass or Frame_LookUp.
    static const cad::RxClass* cls = nullptr;
    return cls;
}

const cad::RxClass*& Frame_GridClass() {
    static const cad::RxClass* cls = nullptr;
    return cls;
}

// Segments of a seven-segment digit: centre offset and size, in units of u.
struct Frame_Segment {
    // A digit cell is 100 by 200 units of u around its centre; the bars reach 90 above and below
    // the centre.
    double X, Y, Width, Height;
};
constexpr Frame_Segment kSegments[10] = {
    {0, 0, 80, 10},       // 0 middle bar
    {-35, -42.5, 10, 95}, // 1 lower left
    {-35, 42.5, 10, 95},  // 2 upper left
    {35, 42.5, 10, 95},   // 3 upper right
    {35, -42.5, 10, 95},  // 4 lower right
    {0, -85, 80, 10},     // 5 bottom bar
    {0, 85, 80, 10},      // 6 top bar
    {-35, 0, 10, 180},    // 7 full left
    {0, 0, 10, 180},      // 8 full centre
    {35, 0, 10, 180},     // 9 full right
};
// The segments of each digit in drawing order.
const std::vector<int> kDigitSegments[10] = {
    {7, 9, 6, 5},    {8},    {6, 3, 0, 1, 5}, {6, 0, 5, 9},    {2, 0, 9}, {6, 2, 0, 4, 5},
    {7, 6, 0, 4, 5}, {6, 9}, {7, 9, 6, 0, 5}, {9, 6, 2, 0, 5},
};

} // namespace

// ---- Temp_PlotRec ----

const cad::RxClass* Temp_PlotRec::desc() {
    return Frame_LookUp(Frame_MarkerClass(), L"Temp_PlotRec");
}
const cad::RxClass* Temp_PlotRec::isA() const {
    return desc();
}

void Temp_PlotRec::rxInit() {
    Frame_RegisterClass(Frame_MarkerClass(), L"Temp_PlotRec", [] { return new Temp_PlotRec; });
}

cad::Status Temp_PlotRec::dwgOutFields(cad::DwgFiler* filer) const {
    // Serial number, corners, state and the UCS flag are not written; only the base entity's
    // fields are.
    cad::Entity::dwgOutFields(filer);
    return filer->filerStatus();
}

cad::Status Temp_PlotRec::dwgInFields(cad::DwgFiler* filer) {
    cad::Entity::dwgInFields(filer);
    // A marker read from a drawing file outlived the search that made it: it
    // marks no frame, so it is neither numbered nor drawn.
    if (filer->filerType() == cad::FilerType::fileFiler) {
        SerialNo = 0;
        State = Temp_PlotRecHidden;
    }
    return filer->filerStatus();
}

cad::Status Temp_PlotRec::subErase(bool erasing) {
    return cad::Entity::subErase(erasing);
}

cad::Point3d Temp_PlotRec::drawPoint(double x, double y) const {
    cad::Point3d p(x, y, 0.0);
    // With UcsActive the coordinates are UCS values turned into world ones; if the transform fails
    // the point is drawn as given.
    if (UcsActive) {
        cad::Point3d world;
        if (cad::editor().trans(p, cad::CoordSys::ucs, cad::CoordSys::wcs, false, world)) p = world;
    }
    return p;
}

void Temp_PlotRec::drawRect(cad::DrawContext& ctx, double cx, double cy, double width, double height) const {
    const double l = cx - width / 2, r = cx + width / 2;
    const double b = cy - height / 2, t = cy + height / 2;
    ctx.polygon({drawPoint(l, b), drawPoint(l, t), drawPoint(r, t), drawPoint(r, b), drawPoint(l, b)});
}

void Temp_PlotRec::drawNumber(cad::DrawContext& ctx, int number, double cx, double cy, double boxWidth,
                              double boxHeight) const {
    const std::string digits = std::to_string(number);
    const double n = static_cast<double>(digits.size());
    // u fits both the box height and n digit widths. Example: 12 in a 300 by 100 box gives u =
    // min(0.5, 1.5) = 0.5, so each digit is 50 wide and 100 high.
    const double u = std::min(boxHeight / 200, boxWidth / (n * 100));
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // Digit centres are 100u apart and centred on cx: for two digits they sit at cx - 50u and
        // cx + 50u.
        const double dx = cx - n * 50 * u + 50 * u + static_cast<double>(k) * 100 * u;
        for (int s : kDigitSegments[digits[k] - '0']) {
            const Frame_Segment& seg = kSegments[s];
            drawRect(ctx, dx + seg.X * u, cy + seg.Y * u, seg.Width * u, seg.Height * u);
        }
    }
}

bool Temp_PlotRec::subWorldDraw(cad::DrawContext& ctx) const {
    // A hidden marker draws nothing but still reports success.
    if (State == Temp_PlotRecHidden) return true;
    const double x0 = std::min(MinPoint.x, MaxPoint.x), y0 = std::min(MinPoint.y, MaxPoint.y);
    const double w = std::fabs(MaxPoint.x - MinPoint.x), h = std::fabs(MaxPoint.y - MinPoint.y);
    // The band is 1/75 of the shorter side, and an unnumbered marker gets a sixth of that: 750 by
    // 300 gives 4, or about 0.67.
    double b = std::min(w, h) / 75;
    if (SerialNo < 1) b /= 6;

    // Colour 6 when highlighted, colour 1 otherwise.
    ctx.setColor(State == Temp_PlotRecHighlighted ? 6 : 1);
    ctx.setFillType(true);
    // Left, top and right band in one polygon; then the bottom band.
    ctx.polygon({drawPoint(x0, y0), drawPoint(x0 + b, y0), drawPoint(x0 + b, y0 + h - b),
                 drawPoint(x0 + w - b, y0 + h - b), drawPoint(x0 + w - b, y0), drawPoint(x0 + w, y0),
                 drawPoint(x0 + w, y0 + h), drawPoint(x0, y0 + h), drawPoint(x0, y0)});
    ctx.polygon({drawPoint(x0 + b, y0), drawPoint(x0 + w - b, y0), drawPoint(x0 + w - b, y0 + b),
                 drawPoint(x0 + b, y0 + b), drawPoint(x0 + b, y0)});

    if (SerialNo >= 1) {
        // The number fills up to 90% of the area inside the band in each direction.
        drawNumber(ctx, SerialNo, x0 + w / 2, y0 + h / 2, 0.9 * (w - 2 * b), 0.9 * (h - 2 * b));
    } else {
        // Without a number the window is crossed corner to corner.
        ctx.polyline(std::vector<cad::Point3d>{drawPoint(x0, y0), drawPoint(x0 + w, y0 + h)});
        ctx.polyline(std::vector<cad::Point3d>{drawPoint(x0, y0 + h), drawPoint(x0 + w, y0)});
    }
    return true;
}

// ---- Temp_PlotRec2 ----

const cad::RxClass* Temp_PlotRec2::desc() {
    return Frame_LookUp(Frame_GridClass(), L"Temp_PlotRec2");
}
const cad::RxClass* Temp_PlotRec2::isA() const {
    return desc();
}

void Temp_PlotRec2::rxInit() {
    Frame_RegisterClass(Frame_GridClass(), L"Temp_PlotRec2", [] { return new Temp_PlotRec2; });
}

cad::Status Temp_PlotRec2::dwgOutFields(cad::DwgFiler* filer) const {
    cad::Entity::dwgOutFields(filer);
    return filer->filerStatus();
}

cad::Status Temp_PlotRec2::dwgInFields(cad::DwgFiler* filer) {
    cad::Entity::dwgInFields(filer);
    return filer->filerStatus();
}

cad::Status Temp_PlotRec2::subErase(bool erasing) {
    return cad::Entity::subErase(erasing);
}

bool Temp_PlotRec2::subWorldDraw(cad::DrawContext& ctx) const {
    const double bx = BasePoint.x, by = BasePoint.y;
    double total = 0.0;
    for (double width : ColumnWidths) total += width;
    // RowCount + 1 rules from BasePoint downward. Example: widths {100, 200}, 2 rows of 50 give
    // rules at by, by - 50 and by - 100, each 300 long, and verticals at bx, bx + 100 and bx +
    // 300.
    for (int i = 0; i <= RowCount; ++i) {
        const double y = by - i * RowHeight;
        // The grid is drawn straight in 2D points, without the UCS transform used by Temp_PlotRec.
        ctx.polyline(std::vector<cad::Point2d>{{bx, y}, {bx + total, y}});
    }
    const double bottom = by - RowCount * RowHeight;
    double x = bx;
    ctx.polyline(std::vector<cad::Point2d>{{x, by}, {x, bottom}});
    for (double width : ColumnWidths) {
        x += width;
        ctx.polyline(std::vector<cad::Point2d>{{x, by}, {x, bottom}});
    }
    return true;
}

// ---- marker operations ----

Temp_PlotRec* Frame_NewMarker(const cad::Point2d& minPoint, const cad::Point2d& maxPoint, int serial,
                              bool ucsActive) {
    auto* marker = new Temp_PlotRec;
    marker->SerialNo = serial;
    marker->MinPoint = minPoint;
    marker->MaxPoint = maxPoint;
    marker->State = Temp_PlotRecShown;
    marker->UcsActive = ucsActive;
    return marker;
}

void Frame_SetMarkerState(cad::ObjectId markerId, int serial, int state) {
    cad::ObjectPtr<Temp_PlotRec> marker(markerId, cad::OpenMode::forWrite);
    if (!marker) return;
    // A negative serial or state leaves that field alone. When nothing changes, no modification is
    // recorded.
    const bool serialChanges = serial >= 0 && serial != marker->SerialNo;
    const bool stateChanges = state >= 0 && state != marker->State;
    if (!serialChanges && !stateChanges) return;
    if (serial >= 0) marker->SerialNo = serial;
    if (state >= 0) marker->State = state;
    marker->recordModified();
}

void Frame_RedrawMarker(cad::ObjectId markerId) {
    cad::ObjectPtr<cad::Entity> marker(markerId, cad::OpenMode::forWrite);
    if (!marker) return;
    // The marker is marked modified while open for write, then downgraded to read before it is
    // drawn.
    marker->recordModified();
    marker->downgradeOpen();
    marker->draw();
}

cad::ObjectId Frame_PrepareMarkerLayer() {
    const cad::ObjectId layerId = Cad_Helper::EnsureLayer(L"Temp_PlotLayer");
    Cad_Helper::SetLayerState(layerId, Cad_LayerOff, false);
    Cad_Helper::SetLayerState(layerId, Cad_LayerFrozen, false);
    Cad_Helper::SetLayerState(layerId, Cad_LayerLocked, false);
    Cad_Helper::SetLayerState(layerId, Cad_LayerPlottable, false);
    return layerId;
}

void Frame_EraseOwnMarker(cad::ObjectId& markerId) {
    if (markerId.isNull()) return;
    // The erase watch flag is off during this erase and then restored to its earlier value; the
    // cleared id makes a second call do nothing.
    const bool watch = App_WatchMarkerErase;
    App_WatchMarkerErase = false;
    Cad_Helper::EraseEntity(markerId);
    markerId = cad::ObjectId();
    App_WatchMarkerErase = watch;
}
