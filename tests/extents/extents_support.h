#pragma once
// Shared set-up of the coordinate-context, extents, export and stamp tests: a
// fresh sandbox with the installed host (drive F: the picture fixtures), one
// new drawing that is current and locked for writing, a reset coordinate
// context, and helpers that build blocks, references and clips in code.

#include "core/cad_helper.h"
#include "core/config.h"
#include "core/ucs_context.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/host.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "os/path.h"

#include "support/host_sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace extentstest {

using cad::Extents3d;
using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point3d;
using cad::Status;

inline cad::Tolerance tight() {
    cad::Tolerance t;
    t.equalPoint = 1e-6;
    t.equalVector = 1e-9;
    return t;
}

// Two corners compared within 1e-6.
#define EXPECT_BOX(ext, x0, y0, x1, y1)                                                                      \
    do {                                                                                                     \
        const cad::Extents3d& e_ = (ext);                                                                    \
        EXPECT_FALSE(e_.isEmpty());                                                                          \
        EXPECT_NEAR(e_.minPoint().x, (x0), 1e-6);                                                            \
        EXPECT_NEAR(e_.minPoint().y, (y0), 1e-6);                                                            \
        EXPECT_NEAR(e_.maxPoint().x, (x1), 1e-6);                                                            \
        EXPECT_NEAR(e_.maxPoint().y, (y1), 1e-6);                                                            \
    } while (0)

class ExtentsTest : public testsupport::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
        App_UcsContext.Reset();
    }
    void TearDown() override {
        App_UcsContext.Reset();
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
        DrawingTest::TearDown();
    }
    void mapDrives() override {
        ASSERT_EQ(os::mapDrive(L'F', std::string(LUMETA_FIXTURES) + "/extents"), os::Status::ok);
    }

    ObjectId addText(Point3d at, const std::wstring& s, ObjectId owner = {}, ObjectId layer = {}) {
        return add(new cad::Text(at, s, {}, 5.0), owner, layer);
    }
    ObjectId reference(ObjectId blockId, Point3d at, double rotation = 0.0, double scale = 1.0,
                       ObjectId owner = {}, ObjectId layer = {}) {
        auto* ref = new cad::BlockReference(at, blockId);
        ref->setRotation(rotation);
        ref->setScaleFactors(cad::Vector3d(scale, scale, scale));
        return add(ref, owner, layer);
    }
    // Clips a reference by a world rectangle (as the host's clip command
    // stores it); inverted clips keep what lies outside.
    void clip(ObjectId refId, double x0, double y0, double x1, double y1, bool inverted = false) {
        ObjectPtr<cad::BlockReference> ref(refId, OpenMode::forWrite);
        ASSERT_TRUE(ref);
        ASSERT_EQ(ref->createExtensionDictionary(), Status::ok);
        ObjectPtr<cad::Dictionary> ext(ref->extensionDictionary(), OpenMode::forWrite);
        ASSERT_TRUE(ext);
        ObjectId filterDictId;
        ASSERT_EQ(cad::getOrCreateDictionary(ext.get(), L"ACAD_FILTER", filterDictId), Status::ok);
        ObjectPtr<cad::Dictionary> filterDict(filterDictId, OpenMode::forWrite);
        ASSERT_TRUE(filterDict);
        auto* filter = new cad::SpatialFilter;
        filter->boundary = {{x0, y0}, {x1, y1}};
        filter->inverseBlockTransform = ref->blockTransform().inverse();
        filter->inverted = inverted;
        ObjectId filterId;
        ASSERT_EQ(filterDict->setAt(L"SPATIAL", filter, filterId), Status::ok);
        filter->close();
    }
    // A layer of the drawing (made when missing) with its states.
    ObjectId layer(const std::wstring& name, bool off = false, bool frozen = false, bool locked = false) {
        ObjectId id = DrawingTest::layer(name);
        ObjectPtr<cad::LayerTableRecord> rec(id, OpenMode::forWrite);
        rec->setIsOff(off);
        rec->setIsFrozen(frozen);
        rec->setIsLocked(locked);
        return id;
    }
    Extents3d plotExtents(ObjectId id) { return App_UcsContext.GetIdPlotExtents(id); }
    Extents3d geomExtents(ObjectId id) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        Extents3d ext;
        if (e) e->getGeomExtents(ext);
        return ext;
    }
    // The Linux path of a file under drive C of the sandbox.
    std::string onDriveC(const std::string& name) const { return dir_ + "/root/C/" + name; }
};

} // namespace extentstest
