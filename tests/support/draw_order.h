#pragma once
// Draw order set as a drawing read from a file holds it: a block's sort table that disagrees
// with the record's own order.

#include "cad/database.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

namespace testsupport {

// Sends an entity to the back of its block's draw order as a drawing read from a file holds
// it: the block's sort table (made when missing) draws the entity first, and the record's own
// order stays.
inline void sendToBack(cad::Database* db, cad::ObjectId entity) {
    cad::ObjectId owner;
    if (cad::DbObject* e = db->peek(entity)) owner = e->ownerId();
    cad::ObjectPtr<cad::BlockTableRecord> block(owner, cad::OpenMode::forWrite);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->addSortTable(), cad::Status::ok);
    auto* table = dynamic_cast<cad::RawObject*>(db->peek(block->sortTableId()));
    ASSERT_NE(table, nullptr);
    std::vector<cad::ObjectId> order{entity};
    for (cad::ObjectId id : block->drawOrderIds())
        if (id != entity) order.push_back(id);
    std::vector<cad::Handle> handles;
    for (cad::ObjectId id : order) handles.push_back(db->peek(id)->handle());
    std::vector<cad::Handle> sortHandles = handles;
    std::sort(sortHandles.begin(), sortHandles.end());
    auto hex = [](cad::Handle h) {
        wchar_t buf[24];
        std::swprintf(buf, 24, L"%llX", static_cast<unsigned long long>(h));
        return std::wstring(buf);
    };
    cad::RawGroups groups;
    for (const cad::RawGroup& g : table->groups)
        if (g.code != 331 && g.code != 5) groups.push_back(g);
    for (std::size_t i = 0; i < order.size(); ++i) {
        groups.push_back({331, hex(handles[i])});
        groups.push_back({5, hex(sortHandles[i])});
    }
    table->groups = groups;
    table->recordModified();
}
} // namespace testsupport
