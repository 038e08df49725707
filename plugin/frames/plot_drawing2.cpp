/*
 * Builds and tears down the records of the search by frame definition. ComputeWindow sets the plot
 * window and creates the marker, which SetMarkerState, RedrawMarker and the destructor then act on
 * through MarkerId. ReadTitleBlock takes its field reading and name composing from the shared step
 * table, then maps the stamp regions. Plot_List2 owns the records and papers and empties both when
 * destroyed.
 */
#include "frames/plot_drawing2.h"

#include "frames/frame_markers.h"
#include "frames/frame_region.h"

#include "core/cad_helper.h"
#include "core/ucs_context.h"

#include "cad/block_reference.h"

#include <cmath>
#include <memory>

bool Frame_IsPointSet(const cad::Point2d& point) {
    return !point.isEqualTo(Frame_UnsetPoint);
}

Frame_TitleBlockSteps& Frame_TitleBlockStepsInstance() {
    static Frame_TitleBlockSteps steps;
    return steps;
}

Plot_Drawing2::~Plot_Drawing2() {
    Frame_EraseOwnMarker(MarkerId);
}

namespace {

// Both sizes are taken with fabs, so corner order does not matter, and a square counts as
// landscape: a window (0,0)-(420,297) gives Width 420, Height 297 and Portrait false.
void setWindow(Plot_Drawing2& record, const cad::Extents3d& window) {
    const cad::Point3d& lo = window.minPoint();
    const cad::Point3d& hi = window.maxPoint();
    record.MinPoint = {lo.x, lo.y};
    record.MaxPoint = {hi.x, hi.y};
    record.Width = std::fabs(hi.x - lo.x);
    record.Height = std::fabs(hi.y - lo.y);
    record.Portrait = record.Height > record.Width;
}

} // namespace

bool Plot_Drawing2::ComputeWindow(cad::ObjectId layerId, cad::ObjectId ownerId) {
    if (BlockRefId.isNull()) return false;
    cad::ObjectId referenceSpace;
    {
        // The reference is open only inside this block; its space id is kept as the marker's
        // fallback owner.
        cad::ObjectPtr<cad::BlockReference> reference(BlockRefId, cad::OpenMode::forRead);
        if (!reference) return false;
        setWindow(*this, App_UcsContext.GetPlotExtentsEx(reference.get()));
        referenceSpace = reference->blockId();
    }
    cad::Extents3d mapped;
    double rotation = 0.0;
    // The mapped plot range replaces the plotted extents only when both its sides exceed 1e-5, so
    // a flat or empty mapping keeps the extents.
    if (MapRegion(Definition.get(), BlockRefId, Frame_RegionPlot, mapped, rotation) &&
        mapped.width() > 1e-5 && mapped.height() > 1e-5)
        setWindow(*this, mapped);

    // Without an owner the marker goes to the space that holds the
    // reference: the current space is model space while a layout's viewport
    // is active, where the marker would not show over the frame.
    const cad::ObjectId owner = ownerId.isNull() ? referenceSpace : ownerId;
    auto marker =
        std::unique_ptr<Temp_PlotRec>(Frame_NewMarker(MinPoint, MaxPoint, 0, App_UcsContext.UcsActive));
    // When appending fails, the unique_ptr deletes the marker and MarkerId keeps its old value,
    // but the call still returns true.
    const cad::ObjectId id = Cad_Helper::AppendEntity(marker.get(), -1, true, layerId, owner);
    if (!id.isNull()) {
        marker.release(); // the drawing owns it now
        MarkerId = id;
        Cad_Helper::SetUndoRecording(id, false);
    }
    return true;
}

bool Plot_Drawing2::ReadTitleBlock() {
    Frame_TitleBlockSteps& steps = Frame_TitleBlockStepsInstance();
    for (int k = 0; k < TkLib_FieldCount; ++k) {
        if (steps.ReadField) {
            FieldText[std::size_t(k)] = steps.ReadField(*this, k + 1, FieldIds[std::size_t(k)]);
        } else {
            // Clearing the ids as well as the text leaves WriteField no entity from an earlier
            // read.
            FieldText[std::size_t(k)].clear();
            FieldIds[std::size_t(k)].clear();
        }
    }
    if (!Definition) return false;
    if (steps.ComposeFileName) steps.ComposeFileName(*this);

    // Each call starts every anchor as unset, so a stamp region that does not map stays unused for
    // GetAnchorUse. Rotation keeps the value of the last stamp that maps.
    StampAnchor.fill(Frame_UnsetPoint);
    Rotation = 0.0;
    for (int n = 0; n < TkLib_StampCount; ++n) {
        cad::Extents3d box;
        if (MapRegion(Definition.get(), BlockRefId, Frame_RegionStamp1 + n, box, Rotation))
            StampAnchor[std::size_t(n)] = Cad_ExtentsCentre(box);
    }
    return true;
}

void Plot_Drawing2::SetMarkerState(int serial, int state) {
    Frame_SetMarkerState(MarkerId, serial, state);
}

void Plot_Drawing2::RedrawMarker() {
    Frame_RedrawMarker(MarkerId);
}

Plot_List2::~Plot_List2() {
    Paper_DestroyList(Frames);
    Paper_DeleteAll(Papers);
}

void Plot_List2::GetAnchorUse(std::array<bool, TkLib_StampCount>& used) const {
    used.fill(false);
    for (const auto& frame : Frames)
        for (std::size_t n = 0; n < used.size(); ++n)
            if (Frame_IsPointSet(frame->StampAnchor[n])) used[n] = true;
}
