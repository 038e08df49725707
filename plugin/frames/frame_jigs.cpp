/*
 * Rubber-band previews for two interactive picks: a rectangle stretched from a fixed corner to the
 * cursor, and the catalogue grid moved with its insertion point. Each jig's Run builds its preview
 * entity and hands control to the host's drag loop. That loop calls sampler to read the cursor
 * through Cad_SampleDragPoint, update to reshape the preview and entity to show it. The callers
 * print their prompt, run a jig on the stack and copy the sampled point back only when the drag
 * ended with the normal status.
 */
#include "frames/frame_jigs.h"

#include "cad/command_line.h"
#include "cad/editor.h"

#include "ui/common_dialogs.h"
#include "ui/wnd.h"

#include <algorithm>

cad::Jig::DragStatus Cad_SampleDragPoint(cad::Jig& jig, cad::Point3d& current) {
    cad::Point3d point;
    const cad::Jig::DragStatus status = jig.acquirePoint(point);
    // An unchanged point answers noChange so the host can skip update and redraw, but a status
    // other than normal passes through even then, so an ended drag is never hidden behind
    // noChange.
    if (point.isEqualTo(current)) return status != cad::Jig::normal ? status : cad::Jig::noChange;
    current = point;
    return status;
}

// ---- the rectangle ------------------------------------------------------------------

Rec_TEMP::Rec_TEMP(const cad::Point3d& firstCorner) : FirstCorner(firstCorner) {}

cad::Jig::DragStatus Rec_TEMP::Run() {
    m_Preview = std::make_unique<cad::Polyline>();
    const cad::Point2d corners[4] = {{FirstCorner.x, FirstCorner.y},
                                     {FirstCorner.x, SecondCorner.y},
                                     {SecondCorner.x, SecondCorner.y},
                                     {SecondCorner.x, FirstCorner.y}};
    // The four vertices must exist before drag starts, because update only moves them with
    // setPointAt at positions 0 to 3.
    for (unsigned i = 0; i < 4; ++i) m_Preview->addVertexAt(i, corners[i]);
    m_Preview->setClosed(true);
    return drag();
}

cad::Jig::DragStatus Rec_TEMP::sampler() {
    return Cad_SampleDragPoint(*this, SecondCorner);
}

bool Rec_TEMP::update() {
    // Before Run there is no preview, so the host is told nothing was updated.
    if (!m_Preview) return false;
    m_Preview->setPointAt(0, {FirstCorner.x, FirstCorner.y});
    m_Preview->setPointAt(1, {FirstCorner.x, SecondCorner.y});
    m_Preview->setPointAt(2, {SecondCorner.x, SecondCorner.y});
    m_Preview->setPointAt(3, {SecondCorner.x, FirstCorner.y});
    return true;
}

cad::Entity* Rec_TEMP::entity() const {
    return m_Preview.get();
}

// ---- the catalogue grid ---------------------------------------------------------------

cad::Jig::DragStatus Rec_TEMP2::Run() {
    // Rows, row height and widths are copied once here; during the drag only BasePoint follows the
    // cursor.
    m_Preview = std::make_unique<Temp_PlotRec2>();
    m_Preview->BasePoint = InsertionPoint;
    m_Preview->RowCount = RowCount;
    m_Preview->RowHeight = RowHeight;
    m_Preview->ColumnWidths = ColumnWidths;
    return drag();
}

cad::Jig::DragStatus Rec_TEMP2::sampler() {
    return Cad_SampleDragPoint(*this, InsertionPoint);
}

bool Rec_TEMP2::update() {
    if (!m_Preview) return false;
    m_Preview->BasePoint = InsertionPoint;
    return true;
}

cad::Entity* Rec_TEMP2::entity() const {
    return m_Preview.get();
}

// ---- the callers ----------------------------------------------------------------------

bool Cad_DragRectangle(const cad::Point3d& firstCorner, cad::Point3d& secondCorner) {
    cad::printMessage(L"\n选择第二点：");
    Rec_TEMP jig(firstCorner);
    // Any end but normal returns false and leaves secondCorner untouched.
    if (jig.Run() != cad::Jig::normal) return false;
    secondCorner = jig.SecondCorner;
    return true;
}

bool TkLib_PickRange(cad::Extents3d& range, const cad::Point3d& basePoint) {
    cad::Point3d first;
    if (cad::editor().getPoint(nullptr, L"\n选择所在范围的第一点：", first) != cad::PromptStatus::normal)
        return false;
    cad::Point3d second;
    if (!Cad_DragRectangle(first, second)) return false;

    const double minX = std::min(first.x, second.x), maxX = std::max(first.x, second.x);
    const double minY = std::min(first.y, second.y), maxY = std::max(first.y, second.y);
    // Written as "not above" so that a corner that is no number is refused too.
    if (!(maxX - minX > 1e-5) || !(maxY - minY > 1e-5)) {
        ui::messageBox(ui::mainWindow(), L"范围选取有误 !", L"图框定义", ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    // Example: first (10, 50), second (110, 0) and base (10, 0) give a range from (0, 0, 0) to
    // (100, 50, 0).
    range = cad::Extents3d({minX - basePoint.x, minY - basePoint.y, 0.0},
                           {maxX - basePoint.x, maxY - basePoint.y, 0.0});
    return true;
}

bool Cad_DragTablePreview(cad::Point3d& insertionPoint, int rowCount, double rowHeight,
                          const std::vector<double>& columnWidths) {
    cad::printMessage(L"\n选择插入点：");
    Rec_TEMP2 jig;
    jig.InsertionPoint = insertionPoint;
    jig.RowCount = rowCount;
    jig.RowHeight = rowHeight;
    jig.ColumnWidths = columnWidths;
    // On a cancelled drag insertionPoint keeps the caller's value.
    if (jig.Run() != cad::Jig::normal) return false;
    insertionPoint = jig.InsertionPoint;
    return true;
}
