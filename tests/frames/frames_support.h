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

class FramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_frames_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(os::setRoot(dir_ + "/root"), os::Status::ok);
        cad::resetHost();
        ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
        doc_ = cad::docManager().newDocument();
        ASSERT_NE(doc_, nullptr);
        db_ = doc_->database();
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
        Temp_PlotRec::rxInit();
        Temp_PlotRec2::rxInit();
    }
    void TearDown() override {
        cad::resetHost();
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // Appends a new entity to a block record (model space by default) and closes it.
    ObjectId add(cad::Entity* e, ObjectId owner = {}) {
        ObjectPtr<cad::BlockTableRecord> space(owner.isNull() ? db_->modelSpaceId() : owner, OpenMode::forWrite);
        EXPECT_TRUE(space);
        ObjectId id;
        EXPECT_EQ(space->appendAcDbEntity(id, e), cad::Status::ok);
        e->close();
        return id;
    }
    // What an entity of the drawing draws.
    std::vector<cad::DrawPrimitive> draw(ObjectId id) {
        cad::DrawContext ctx(db_);
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        EXPECT_TRUE(e);
        if (e) ctx.draw(*e);
        return ctx.primitives();
    }
    std::vector<ObjectId> modelSpace() const {
        ObjectPtr<cad::BlockTableRecord> ms(db_->modelSpaceId(), OpenMode::forRead);
        return ms->entityIds();
    }

    std::string dir_;
    cad::Document* doc_ = nullptr;
    cad::Database* db_ = nullptr;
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
