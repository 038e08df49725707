#pragma once
// Shared pieces of the drawing-file tests: fixture bytes, a sandbox with
// the fixture folder as drive F, and the entities of a space by class.

#include "cad/database.h"
#include "cad/entities.h"
#include "cad/symbol_tables.h"

#include "os/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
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
    std::string root = (std::filesystem::temp_directory_path() / ("lumeta_cad_" + name)).string();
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

template <class T> std::vector<T*> entitiesOf(cad::Database& db, cad::ObjectId space) {
    std::vector<T*> r;
    auto* b = dynamic_cast<cad::BlockTableRecord*>(db.peek(space));
    if (!b) return r;
    for (cad::ObjectId id : b->entityIds())
        if (auto* e = dynamic_cast<T*>(db.peek(id))) r.push_back(e);
    return r;
}

} // namespace cadtest
