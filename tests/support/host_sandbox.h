#pragma once
// Shared set-up of the tests that run inside the host: a fresh temporary
// folder as the sandbox root with the installed host, and, for DrawingTest,
// one new drawing that is current and locked for writing with helpers that
// build small fixture drawings in code.

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/curves.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/host.h"
#include "cad/symbol_tables.h"
#include "os/file_stream.h"
#include "os/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class HostSandboxTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_sandbox_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(os::setRoot(dir_ + "/root"), os::Status::ok);
        mapDrives();
        cad::resetHost();
        ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
    }
    void TearDown() override {
        cad::setUserInput(nullptr);
        cad::resetHost();
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Drive mappings a test area needs, made before the host starts.
    virtual void mapDrives() {}

    // The person types these lines from now on.
    static std::shared_ptr<cad::ScriptInput> type(std::vector<std::wstring> lines) {
        auto in = std::make_shared<cad::ScriptInput>(std::move(lines));
        cad::setUserInput(in);
        return in;
    }
    // Runs a body as the handler of a command typed at "Command:".
    static void runAsCommand(std::function<void()> body) {
        static std::function<void()> current;
        current = std::move(body);
        cad::commandStack().removeGroup(L"TEST_BODY_GROUP");
        cad::commandStack().addCommand(L"TEST_BODY_GROUP", L"TESTBODY", L"TESTBODY", 0, [] { current(); });
        cad::executeCommandText(L"TESTBODY\n");
    }
    // The bytes of a file of the sandbox (empty when it cannot be read).
    static std::string slurp(const std::wstring& winPath) {
        std::string bytes;
        os::readFile(winPath, bytes);
        return bytes;
    }
    // The Linux path of a Windows path of the sandbox, for outside readers.
    static std::string linuxPath(const std::wstring& winPath) {
        std::string p;
        os::toLinux(winPath, p);
        return p;
    }
    // True when the command line shows the text.
    static bool saw(const std::wstring& text) { return cad::commandLineText().find(text) != std::wstring::npos; }

    std::string dir_;
};

// Small fixture drawings built in code: shared by the drawing tests and by
// fixtures of their own that hold a drawing.
// Appends an entity to a block record (model space by default), on the layer
// when one is given, and closes it.
inline cad::ObjectId appendEntity(cad::Database* db, cad::Entity* e, cad::ObjectId owner = {},
                                  cad::ObjectId layer = {}) {
    cad::ObjectPtr<cad::BlockTableRecord> space(owner.isNull() ? db->modelSpaceId() : owner,
                                                cad::OpenMode::forWrite);
    EXPECT_TRUE(space);
    if (!layer.isNull()) e->setLayer(layer);
    cad::ObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, e), cad::Status::ok);
    e->close();
    return id;
}
// A closed light polyline through the corners of a box.
inline cad::ObjectId appendRect(cad::Database* db, double x0, double y0, double x1, double y1,
                                cad::ObjectId owner = {}, cad::ObjectId layer = {}) {
    auto* p = new cad::Polyline;
    p->addVertexAt(0, {x0, y0});
    p->addVertexAt(1, {x1, y0});
    p->addVertexAt(2, {x1, y1});
    p->addVertexAt(3, {x0, y1});
    p->setClosed(true);
    return appendEntity(db, p, owner, layer);
}
// A layer of the drawing, made when missing.
inline cad::ObjectId layerNamed(cad::Database* db, const std::wstring& name) {
    cad::ObjectId id = db->layerId(name);
    if (!id.isNull()) return id;
    cad::LayerTable* t = nullptr;
    EXPECT_EQ(db->getLayerTable(t, cad::OpenMode::forWrite), cad::Status::ok);
    auto* rec = new cad::LayerTableRecord;
    rec->setName(name);
    EXPECT_EQ(t->add(id, rec), cad::Status::ok);
    rec->close();
    t->close();
    return id;
}

class DrawingTest : public HostSandboxTest {
protected:
    void SetUp() override {
        HostSandboxTest::SetUp();
        if (HasFatalFailure()) return;
        doc_ = cad::docManager().newDocument();
        ASSERT_NE(doc_, nullptr);
        db_ = doc_->database();
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
    }

    cad::ObjectId add(cad::Entity* e, cad::ObjectId owner = {}, cad::ObjectId layer = {}) {
        return appendEntity(db_, e, owner, layer);
    }
    cad::ObjectId addLine(cad::Point3d a, cad::Point3d b, cad::ObjectId owner = {}, cad::ObjectId layer = {}) {
        return add(new cad::Line(a, b), owner, layer);
    }
    cad::ObjectId addRect(double x0, double y0, double x1, double y1, cad::ObjectId owner = {},
                          cad::ObjectId layer = {}) {
        return appendRect(db_, x0, y0, x1, y1, owner, layer);
    }
    cad::ObjectId layer(const std::wstring& name) { return layerNamed(db_, name); }
    // A new block definition of the name (origin at 0, 0).
    cad::ObjectId block(const std::wstring& name) {
        cad::BlockTable* table = nullptr;
        EXPECT_EQ(db_->getBlockTable(table, cad::OpenMode::forWrite), cad::Status::ok);
        auto* rec = new cad::BlockTableRecord;
        rec->setName(name);
        cad::ObjectId id;
        EXPECT_EQ(table->add(id, rec), cad::Status::ok);
        rec->close();
        table->close();
        return id;
    }
    std::vector<cad::ObjectId> modelSpace() const {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db_->modelSpaceId(), cad::OpenMode::forRead);
        return ms->entityIds();
    }

    cad::Document* doc_ = nullptr;
    cad::Database* db_ = nullptr;
};

} // namespace testsupport
