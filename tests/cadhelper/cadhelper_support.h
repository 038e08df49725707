#pragma once
// Shared set-up of the CAD helper tests: a fresh sandbox with the installed
// host, one new drawing that is current and locked for writing, a view that
// shows (-100, -100) to (500, 300), and helpers that build small fixture
// drawings in code and type the person's answers.

#include "core/cad_helper.h"

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/curves.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/host.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"
#include "os/path.h"

#include "support/host_sandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cadhelpertest {

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point3d;

class CadHelperTest : public testsupport::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        if (HasFatalFailure()) return;
        cad::ViewData view;
        ASSERT_EQ(cad::editor().getCurrentView(view), cad::Status::ok);
        view.center = cad::Point2d(200, 100);
        view.height = 400;
        view.width = 600;
        ASSERT_EQ(cad::editor().setCurrentView(view), cad::Status::ok);
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
    }
    // A layer of the drawing (made when missing), with its states.
    ObjectId layer(const std::wstring& name, bool locked = false, bool off = false, bool frozen = false) {
        ObjectId id = DrawingTest::layer(name);
        ObjectPtr<cad::LayerTableRecord> rec(id, OpenMode::forWrite);
        rec->setIsLocked(locked);
        rec->setIsOff(off);
        rec->setIsFrozen(frozen);
        return id;
    }
    template <class T> static ObjectPtr<T> read(ObjectId id) { return ObjectPtr<T>(id, OpenMode::forRead); }
};

} // namespace cadhelpertest
