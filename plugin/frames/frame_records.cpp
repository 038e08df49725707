#include "frames/frame_records.h"

#include "frames/frame_markers.h"

#include "core/cad_helper.h"
#include "core/config.h"
#include "core/ucs_context.h"

#include "cad/entity.h"

#include <algorithm>
#include <cmath>
#include <memory>

Plot_Drawing1::~Plot_Drawing1() {
    Frame_EraseOwnMarker(MarkerId);
}

void Plot_Drawing1::SetMarkerState(int serial, int state) {
    Frame_SetMarkerState(MarkerId, serial, state);
}

void Plot_Drawing1::RedrawMarker() {
    Frame_RedrawMarker(MarkerId);
}

Plot_List1::~Plot_List1() {
    KeptFrames.clear();
    Paper_DestroyList(AllFrames);
    Paper_DeleteAll(Papers);
}

void Plot_List1::DeleteRecord(Plot_Drawing1* record) {
    auto it = std::find_if(AllFrames.begin(), AllFrames.end(),
                           [record](const std::unique_ptr<Plot_Drawing1>& r) { return r.get() == record; });
    if (it == AllFrames.end()) return;
    std::unique_ptr<Plot_Drawing1> owned = std::move(*it);
    AllFrames.erase(it);
}

void Plot_List1::EraseMarkers() {
    for (const auto& record : AllFrames) Frame_EraseOwnMarker(record->MarkerId);
}

int Plot_List1::FilterBySize() {
    KeptFrames.clear();
    // Without settings in use the filter is off.
    const double percent = App_CurPlotSetting ? App_CurPlotSetting->SizeFilterPercent : 0.0;
    const int least = static_cast<int>(MaxFrameHeight * percent / 100);
    const double leastArea = (MaxFrameWidth * 1e-6) * least;
    for (const auto& record : AllFrames) {
        if ((record->Width * 1e-6) * record->Height >= leastArea) {
            KeptFrames.push_back(record.get());
            record->SetMarkerState(-1, Temp_PlotRecShown);
        } else {
            record->SetMarkerState(-1, Temp_PlotRecHidden);
        }
    }
    return static_cast<int>(KeptFrames.size());
}

bool Cad_IsExtentsNonEmpty(const cad::Extents3d& extents) {
    return extents.width() > 1e-5 && extents.height() > 1e-5;
}

namespace {

// The block record a frame's marker belongs in: the space that was searched;
// for a frame of a picked selection, the space that holds its source entity.
// Null (the current space) when neither is known.
cad::ObjectId Frame_MarkerSpace(const Plot_Drawing1& record) {
    if (!record.SpaceId.isNull()) return record.SpaceId;
    cad::ObjectPtr<cad::Entity> source(record.SourceIds[0], cad::OpenMode::forRead);
    return source ? source->blockId() : cad::ObjectId();
}

} // namespace

bool Frame_SetWindow(Plot_Drawing1& record, cad::ObjectId layerId, const cad::Extents3d& window,
                     double blockScale) {
    if (record.SourceIds[0].isNull() || !Cad_IsExtentsNonEmpty(window)) return false;
    const cad::Point3d& lo = window.minPoint();
    const cad::Point3d& hi = window.maxPoint();
    record.BlockScale = blockScale;
    record.MinPoint = {lo.x, lo.y};
    record.MaxPoint = {hi.x, hi.y};
    record.Width = std::fabs(hi.x - lo.x);
    record.Height = std::fabs(hi.y - lo.y);
    if (record.Width <= 0 || record.Height <= 0) return false;
    record.Portrait = record.Height > record.Width;

    // A marker in the current space would land in model space while a
    // layout's viewport is active; it goes to the frame's own space.
    auto marker = std::unique_ptr<Temp_PlotRec>(
        Frame_NewMarker(record.MinPoint, record.MaxPoint, 0, App_UcsContext.UcsActive));
    const cad::ObjectId id =
        Cad_Helper::AppendEntity(marker.get(), -1, true, layerId, Frame_MarkerSpace(record));
    if (id.isNull()) return true;
    marker.release(); // the drawing owns it now
    record.MarkerId = id;
    Cad_Helper::SetUndoRecording(id, false);
    return true;
}
