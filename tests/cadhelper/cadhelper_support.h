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

class CadHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_cadhelper_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(os::setRoot(dir_ + "/root"), os::Status::ok);
        cad::resetHost();
        ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
        doc_ = cad::docManager().newDocument();
        ASSERT_NE(doc_, nullptr);
        db_ = doc_->database();
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
        cad::ViewData view;
        ASSERT_EQ(cad::editor().getCurrentView(view), cad::Status::ok);
        view.center = cad::Point2d(200, 100);
        view.height = 400;
        view.width = 600;
        ASSERT_EQ(cad::editor().setCurrentView(view), cad::Status::ok);
        App_CadHelper.FrozenLayers.clear();
        App_CadHelper.OffLayers.clear();
    }
    void TearDown() override {
        cad::setUserInput(nullptr);
        cad::resetHost();
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The person types these lines from now on.
    static void type(std::vector<std::wstring> lines) {
        cad::setUserInput(std::make_shared<cad::ScriptInput>(std::move(lines)));
    }
    // Runs a body as the handler of a command typed at "Command:".
    static void runAsCommand(std::function<void()> body) {
        static std::function<void()> current;
        current = std::move(body);
        cad::commandStack().removeGroup(L"CADHELPER_TEST");
        cad::commandStack().addCommand(L"CADHELPER_TEST", L"TESTBODY", L"TESTBODY", 0, [] { current(); });
        cad::executeCommandText(L"TESTBODY\n");
    }

    // A closed entity appended to a block record of the drawing (model space by default).
    ObjectId add(cad::Entity* e, ObjectId owner = {}) {
        ObjectPtr<cad::BlockTableRecord> space(owner.isNull() ? db_->modelSpaceId() : owner,
                                               OpenMode::forWrite);
        EXPECT_TRUE(space);
        ObjectId id;
        EXPECT_EQ(space->appendAcDbEntity(id, e), cad::Status::ok);
        e->close();
        return id;
    }
    ObjectId addLine(Point3d a, Point3d b, ObjectId owner = {}) { return add(new cad::Line(a, b), owner); }
    // A layer of the drawing (made when missing), with its states.
    ObjectId layer(const std::wstring& name, bool locked = false, bool off = false, bool frozen = false) {
        ObjectId id = db_->layerId(name);
        if (id.isNull()) {
            cad::LayerTable* t = nullptr;
            EXPECT_EQ(db_->getLayerTable(t, OpenMode::forWrite), cad::Status::ok);
            auto* rec = new cad::LayerTableRecord;
            rec->setName(name);
            EXPECT_EQ(t->add(id, rec), cad::Status::ok);
            rec->close();
            t->close();
        }
        ObjectPtr<cad::LayerTableRecord> rec(id, OpenMode::forWrite);
        rec->setIsLocked(locked);
        rec->setIsOff(off);
        rec->setIsFrozen(frozen);
        return id;
    }
    template <class T> static ObjectPtr<T> read(ObjectId id) { return ObjectPtr<T>(id, OpenMode::forRead); }
    std::vector<ObjectId> modelSpace() const {
        ObjectPtr<cad::BlockTableRecord> ms(db_->modelSpaceId(), OpenMode::forRead);
        return ms->entityIds();
    }

    std::string dir_;
    cad::Document* doc_ = nullptr;
    cad::Database* db_ = nullptr;
};

} // namespace cadhelpertest
