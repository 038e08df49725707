#pragma once
// Shared pieces of the drawing-file tests: fixture bytes, a sandbox with
// the fixture folder as drive F, and the entities of a space by class.

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/draw_context.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"

#include "os/codepage.h"
#include "os/path.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace cadtest {

inline std::string fixtureBytes(const std::string& name) {
    std::ifstream in(std::string(LUMETA_FIXTURES) + "/cad/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh sandbox whose drive F is the cad fixture folder and drive C a temporary folder.
inline std::string makeSandbox(const std::string& name) {
    // One folder per process: test runs of other builds on the machine keep theirs.
    std::string root =
        (std::filesystem::temp_directory_path() / ("lumeta_cad_" + name + "_" + std::to_string(::getpid())))
            .string();
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    os::setRoot(root);
    os::mapDrive(L'F', std::string(LUMETA_FIXTURES) + "/cad");
    return root;
}

// Appends an entity to a block (model space by default) and closes it.
inline cad::ObjectId append(cad::Database& db, cad::Entity* e, cad::ObjectId space = {}) {
    cad::ObjectPtr<cad::BlockTableRecord> b(space.isNull() ? db.modelSpaceId() : space,
                                            cad::OpenMode::forWrite);
    cad::ObjectId id;
    EXPECT_EQ(b->appendAcDbEntity(id, e), cad::Status::ok);
    e->close();
    return id;
}

// A new block of the given entities (their base point at the origin unless given).
inline cad::ObjectId addBlock(cad::Database& db, const std::wstring& name, std::vector<cad::Entity*> contents,
                              cad::Point3d origin = {}) {
    cad::ObjectId id;
    {
        cad::ObjectPtr<cad::BlockTable> t(db.blockTableId(), cad::OpenMode::forWrite);
        auto* b = new cad::BlockTableRecord;
        b->setName(name);
        b->setOrigin(origin);
        t->add(id, b);
        b->close();
    }
    for (cad::Entity* e : contents) append(db, e, id);
    return id;
}

// A new linetype of the given dash lengths (positive dashes, negative gaps).
inline cad::ObjectId addLinetype(cad::Database& db, const std::wstring& name, const std::vector<double>& dashes) {
    cad::ObjectId id;
    cad::ObjectPtr<cad::LinetypeTable> t(db.linetypeTableId(), cad::OpenMode::forWrite);
    auto* lt = new cad::LinetypeTableRecord;
    lt->setName(name);
    lt->setDashes(dashes);
    t->add(id, lt);
    lt->close();
    return id;
}

// The object of an id as its class, or null.
template <class T> T* rec(cad::Database& db, cad::ObjectId id) {
    return dynamic_cast<T*>(db.peek(id));
}

// Runs a Python script with ezdxf on a file and returns what it printed.
inline std::string ezdxfSays(const std::string& root, const std::string& script, const std::string& file) {
    std::ofstream(root + "/check.py") << script;
    int status = 0;
    std::string out = runCommand("/usr/bin/python3 " + root + "/check.py " + file + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// A drawing read from bytes that must open (null when they do not).
inline std::unique_ptr<cad::Database> readOpening(const std::string& bytes) {
    std::unique_ptr<cad::Database> db;
    cad::DxfError err;
    EXPECT_EQ(cad::readDxfBytes(bytes, db, &err), cad::Status::ok) << err.line << " " << os::toUtf8(err.message);
    return db;
}

template <class T> std::vector<T*> entitiesOf(cad::Database& db, cad::ObjectId space) {
    std::vector<T*> r;
    auto* b = dynamic_cast<cad::BlockTableRecord*>(db.peek(space));
    if (!b) return r;
    for (cad::ObjectId id : b->entityIds())
        if (auto* e = dynamic_cast<T*>(db.peek(id))) r.push_back(e);
    return r;
}

// Uses a drawing as plotting and saving do: extents, drawing, explosion and
// the parameters and samples of curves, for every entity of every block;
// then a save. Damaged values must neither crash nor hang any of it. The walk
// is one operation with the bounds of a plotted sheet: every entity draws
// against one budget of generated geometry, as the views of a sheet share one.
inline void exerciseDrawing(cad::Database& db) {
    auto* blocks = dynamic_cast<cad::BlockTable*>(db.peek(db.blockTableId()));
    if (!blocks) return;
    cad::NestingBudget operation(L"the walk");
    for (cad::ObjectId blockId : blocks->recordIds()) {
        auto* block = dynamic_cast<cad::BlockTableRecord*>(db.peek(blockId));
        if (!block) continue;
        for (cad::ObjectId id : block->allEntityIds()) {
            auto* e = dynamic_cast<cad::Entity*>(db.peek(id));
            if (!e) continue;
            cad::Extents3d ext;
            e->getGeomExtents(ext);
            cad::DrawContext ctx(&db);
            ctx.plotting = true;
            ctx.budget = cad::NestingBudget::geometry(&db);
            ctx.draw(*e);
            cad::EntityList pieces;
            e->explode(pieces);
            if (auto* c = dynamic_cast<cad::Curve*>(e)) {
                double a = 0, b = 0, d = 0;
                c->getStartParam(a);
                c->getEndParam(b);
                c->getDistAtParam(b, d);
                std::vector<cad::Point3d> pts;
                c->samplePoints(0.01, pts);
            }
        }
    }
    std::string bytes;
    cad::writeDxfBytes(db, bytes);
}


// The live objects of a drawing counted by kind: the file's type of objects
// and entities kept as read, the class name of the others.
inline std::map<std::string, int> objectCounts(cad::Database& db) {
    std::map<std::string, int> counts;
    for (std::size_t s = 0; s < db.objectCount(); ++s) {
        cad::DbObject* o = db.peek(cad::ObjectId::fromParts(db.serial(), std::uint32_t(s)));
        if (!o || o->isErased()) continue;
        std::wstring kind = o->isA()->name();
        if (auto* raw = dynamic_cast<cad::RawObject*>(o)) kind = L"raw " + raw->dxfName;
        if (auto* proxy = dynamic_cast<cad::ProxyEntity*>(o)) kind = L"proxy " + proxy->originalDxfName;
        ++counts[std::string(kind.begin(), kind.end())];
    }
    return counts;
}

// Saves a drawing, opens the save and saves that again: what the save lost
// (objects by kind whose counts differ), a save that does not open, or two
// saves that differ; empty when the save kept everything.
inline std::string saveReopenFault(cad::Database& db) {
    std::string first, second;
    const std::size_t said = cad::commandLineText().size();
    if (cad::writeDxfBytes(db, first) != cad::Status::ok) return "the save failed";
    // A number the drawing holds past the range of numbers, which the save had to bring within it.
    const std::wstring line = cad::commandLineText();
    if (line.size() >= said && line.find(L"past the range of numbers", said) != std::wstring::npos)
        return "the save met numbers past the range: " + os::toUtf8(line.substr(said));
    std::unique_ptr<cad::Database> back;
    cad::DxfError err;
    if (cad::readDxfBytes(first, back, &err) != cad::Status::ok) {
        std::wstring m = err.message;
        return "the save does not open: " + std::string(m.begin(), m.end());
    }
    std::string fault;
    std::map<std::string, int> before = objectCounts(db), after = objectCounts(*back);
    for (const auto& [kind, n] : before)
        if (after[kind] != n)
            fault += kind + ": " + std::to_string(n) + " read, " + std::to_string(after[kind]) + " after the save\n";
    for (const auto& [kind, n] : after)
        if (!before.count(kind)) fault += kind + ": none read, " + std::to_string(n) + " after the save\n";
    if (cad::writeDxfBytes(*back, second) != cad::Status::ok) return fault + "the second save failed";
    if (first != second) {
        std::size_t at = std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin();
        std::size_t from = first.rfind('\n', at > 80 ? at - 80 : 0);
        from = from == std::string::npos ? 0 : from;
        fault += "the second save differs at byte " + std::to_string(at) + ":\n" + first.substr(from, 160) +
                 "\n-- then --\n" + second.substr(from, 160) + "\n";
    }
    return fault;
}

} // namespace cadtest
