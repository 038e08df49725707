#pragma once
// Frames of the batch dialog to files by geometry built in the test's
// drawing: a closed rectangle of model space, found and kept by a frame list
// with its marker, as the geometric search leaves it.

#include "support/host_sandbox.h"

#include "frames/frame_markers.h"
#include "frames/frame_records.h"

#include <gtest/gtest.h>

#include <memory>

namespace plotrun {

inline Plot_Drawing1* keptFrame(cad::Database* db, Plot_List1& list, double x0, double y0, double w,
                                double h) {
    auto record = std::make_unique<Plot_Drawing1>();
    record->SourceIds[0] = testsupport::appendRect(db, x0, y0, x0 + w, y0 + h);
    EXPECT_TRUE(Frame_SetWindow(*record, Frame_PrepareMarkerLayer(),
                                cad::Extents3d({x0, y0, 0}, {x0 + w, y0 + h, 0}), 1.0));
    Plot_Drawing1* raw = record.get();
    list.AllFrames.push_back(std::move(record));
    list.KeptFrames.push_back(raw);
    return raw;
}

} // namespace plotrun
