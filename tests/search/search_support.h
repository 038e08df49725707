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

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_search_XXXXXX";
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
        App_UcsContext.Reset();
        markerLayer_ = layer(L"Temp_PlotLayer");
    }
    void TearDown() override {
        App_UcsContext.Reset();
        cad::resetHost();
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    ObjectId layer(const std::wstring& name) {
        cad::LayerTable* t = nullptr;
        EXPECT_EQ(db_->getLayerTable(t, OpenMode::forWrite), cad::Status::ok);
        auto* rec = new cad::LayerTableRecord;
        rec->setName(name);
        ObjectId id;
        EXPECT_EQ(t->add(id, rec), cad::Status::ok);
        rec->close();
        t->close();
        return id;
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
    ObjectId line(double x1, double y1, double x2, double y2) {
        return add(new cad::Line(Point3d(x1, y1, 0), Point3d(x2, y2, 0)));
    }
    ObjectId rect(double x1, double y1, double x2, double y2) {
        return add(lwpoly({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, true));
    }

    // A new block definition of the name (origin at 0, 0).
    ObjectId block(const std::wstring& name) {
        cad::BlockTable* table = nullptr;
        EXPECT_EQ(db_->getBlockTable(table, OpenMode::forWrite), cad::Status::ok);
        auto* rec = new cad::BlockTableRecord;
        rec->setName(name);
        ObjectId id;
        EXPECT_EQ(table->add(id, rec), cad::Status::ok);
        rec->close();
        table->close();
        return id;
    }
    ObjectId reference(ObjectId blockId, Point3d at, double rotation = 0.0, ObjectId owner = {}) {
        auto* ref = new cad::BlockReference(at, blockId);
        ref->setRotation(rotation);
        return add(ref, owner);
    }
    std::vector<ObjectId> modelSpace() const {
        ObjectPtr<cad::BlockTableRecord> ms(db_->modelSpaceId(), OpenMode::forRead);
        return ms->entityIds();
    }

    std::string dir_;
    cad::Document* doc_ = nullptr;
    cad::Database* db_ = nullptr;
    ObjectId markerLayer_;
};

} // namespace searchtest
