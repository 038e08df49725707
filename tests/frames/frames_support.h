#pragma once
// Shared set-up of the frame tests: a fresh sandbox with the installed host,
// one new drawing that is current and locked for writing, the marker classes
// registered, and small helpers to append entities and draw them.

#include "frames/frame_markers.h"

#include "cad/database.h"
#include "cad/document.h"
#include "cad/draw_context.h"
#include "cad/editor.h"
#include "cad/host.h"
#include "cad/symbol_tables.h"
#include "os/path.h"

#include "support/host_sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace framestest {

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point2d;
using cad::Point3d;

class FramesTest : public testsupport::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        Temp_PlotRec::rxInit();
        Temp_PlotRec2::rxInit();
    }

    // What an entity of the drawing draws.
    std::vector<cad::DrawPrimitive> draw(ObjectId id) {
        cad::DrawContext ctx(db_);
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        EXPECT_TRUE(e);
        if (e) ctx.draw(*e);
        return ctx.primitives();
    }
};

// Counts the modifications and erasures the database announces.
class ChangeCounter : public cad::DatabaseReactor {
public:
    void objectModified(const cad::Database*, const cad::DbObject*) override { ++modified; }
    void objectErased(const cad::Database*, const cad::DbObject*, bool erased) override {
        if (erased) ++erasedCount;
    }
    int modified = 0;
    int erasedCount = 0;
};

} // namespace framestest
