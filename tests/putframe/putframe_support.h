#pragma once
// Shared set-up of the put-frame tests: a fresh sandbox with the installed
// host, one new drawing that is current and locked for writing, the world as
// the coordinate context, no hidden layers remembered, and helpers that build
// frames in code.

#include "core/cad_helper.h"
#include "core/ucs_context.h"
#include "frames/put_frame_state.h"

#include "cad/block_reference.h"
#include "cad/curves.h"
#include "cad/text.h"

#include "support/host_sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace putframetest {

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point2d;
using cad::Point3d;

class PutFrameTest : public testsupport::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        if (HasFatalFailure()) return;
        App_UcsContext.Reset();
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
        PutFrame_State::Reset();
    }
    void TearDown() override {
        PutFrame_State::Reset();
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
        App_UcsContext.Reset();
        DrawingTest::TearDown();
    }

    ObjectId line(double x1, double y1, double x2, double y2, ObjectId owner = {}, ObjectId layer = {}) {
        return addLine({x1, y1, 0}, {x2, y2, 0}, owner, layer);
    }
    ObjectId reference(ObjectId blockId, Point3d at, ObjectId owner = {}, ObjectId layer = {}) {
        return add(new cad::BlockReference(at, blockId), owner, layer);
    }
    // A layer (made when missing) with its off and frozen states.
    ObjectId hiddenLayer(const std::wstring& name, bool off, bool frozen) {
        const ObjectId id = layer(name);
        ObjectPtr<cad::LayerTableRecord> rec(id, OpenMode::forWrite);
        rec->setIsOff(off);
        rec->setIsFrozen(frozen);
        return id;
    }
    // Gives a reference of model space one attribute.
    void addAttribute(ObjectId referenceId) {
        ObjectPtr<cad::BlockReference> ref(referenceId, OpenMode::forWrite);
        ASSERT_TRUE(ref);
        ObjectId id;
        auto* att = new cad::Attribute(Point3d(0, 0, 0), L"1", L"NO");
        ASSERT_EQ(ref->appendAttribute(id, att), cad::Status::ok);
        att->close();
    }
};

} // namespace putframetest
