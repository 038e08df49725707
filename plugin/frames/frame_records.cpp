#include "frames/frame_records.h"

#include "frames/frame_markers.h"

#include "core/cad_helper.h"
#include "core/config.h"
#include "core/reactors.h"

#include <algorithm>

Plot_Drawing1::~Plot_Drawing1() {
    if (MarkerId.isNull()) return;
    // The record erases its own marker: the batch dialog must not take that
    // for the user erasing a frame. The caller's watch setting comes back.
    const bool watch = App_WatchMarkerErase;
    App_WatchMarkerErase = false;
    Cad_Helper::EraseEntity(MarkerId);
    MarkerId = cad::ObjectId();
    App_WatchMarkerErase = watch;
}

void Plot_Drawing1::SetMarkerState(int serial, int state) { Frame_SetMarkerState(MarkerId, serial, state); }

void Plot_Drawing1::RedrawMarker() { Frame_RedrawMarker(MarkerId); }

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
