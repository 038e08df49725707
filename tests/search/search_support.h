#pragma once
// Shared set-up of the frame-search tests: a fresh sandbox with the installed
// host, one new drawing that is current and locked for writing, the marker
// classes registered, the marker layer, and helpers to append entities.

#include "core/ucs_context.h"
#include "frames/frame_markers.h"

#include "cad/curves.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/host.h"
#include "cad/symbol_tables.h"
#include "os/path.h"

#include "support/host_sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace searchtest {

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point2d;
using cad::Point3d;

// A new light-weight polyline through the points.
inline cad::Polyline* lwpoly(const std::vector<Point2d>& pts, bool closed) {
    auto* pl = new cad::Polyline;
    for (unsigned i = 0; i < pts.size(); ++i) pl->addVertexAt(i, pts[i]);
    pl->setClosed(closed);
    return pl;
}

class SearchTest : public testsupport::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        if (HasFatalFailure()) return;
        Temp_PlotRec::rxInit();
        Temp_PlotRec2::rxInit();
        App_UcsContext.Reset();
        markerLayer_ = layer(L"Temp_PlotLayer");
    }
    void TearDown() override {
        App_UcsContext.Reset();
        DrawingTest::TearDown();
    }

    ObjectId line(double x1, double y1, double x2, double y2) { return addLine({x1, y1, 0}, {x2, y2, 0}); }
    ObjectId rect(double x1, double y1, double x2, double y2) { return addRect(x1, y1, x2, y2); }

    ObjectId reference(ObjectId blockId, Point3d at, double rotation = 0.0, ObjectId owner = {}) {
        auto* ref = new cad::BlockReference(at, blockId);
        ref->setRotation(rotation);
        return add(ref, owner);
    }
    ObjectId markerLayer_;
};

} // namespace searchtest
