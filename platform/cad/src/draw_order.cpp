// The draw order of a block's entities: the record's own order, rearranged by the sort table
// a CAD program keeps for "send to back / bring to front".
#include "cad/dictionary.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"
#include "internal.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <unordered_map>

namespace cad {

namespace {

// A handle written as hexadecimal digits (blanks around allowed); false for anything else.
bool readHandle(const std::wstring& text, Handle& h) {
    std::string digits;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\t') continue;
        if (c > 0x7F) return false;
        digits.push_back(char(c));
    }
    unsigned long long v = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return false;
    h = Handle(v);
    return true;
}

// A handle as the file writes it: upper-case hexadecimal digits.
std::wstring hexOf(Handle h) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(h));
    return std::wstring(buf, buf + std::char_traits<char>::length(buf));
}

const RawObject* sortTableOf(const BlockTableRecord& block, ObjectId* id = nullptr) {
    auto* ext = peekAs<Dictionary>(block.extensionDictionary());
    if (!ext || ext->isErased()) return nullptr;
    ObjectId tableId;
    if (ext->getAt(L"ACAD_SORTENTS", tableId) != Status::ok) return nullptr;
    auto* table = peekAs<RawObject>(tableId);
    if (!table || table->isErased() || table->dxfName != L"SORTENTSTABLE") return nullptr;
    if (id) *id = tableId;
    return table;
}

} // namespace

ObjectId BlockTableRecord::sortTableId() const {
    ObjectId id;
    sortTableOf(*this, &id);
    return id;
}

Status BlockTableRecord::addSortTable() {
    if (!assertWriteEnabled()) return Status::notOpenForWrite;
    if (!database()) return Status::notInDatabase;
    if (!sortTableId().isNull()) return Status::ok;
    const std::vector<ObjectId> order = drawOrderIds();
    if (Status s = createExtensionDictionary(); s != Status::ok) return s;
    {
        ObjectPtr<Dictionary> ext(extensionDictionary(), OpenMode::forWrite);
        if (!ext) return ext.openStatus();
        auto* table = new RawObject;
        table->dxfName = L"SORTENTSTABLE";
        table->groups = {{100, L"AcDbSortentsTable"}, {330, hexOf(handle())}};
        ObjectId id;
        if (Status s = ext->setAt(L"ACAD_SORTENTS", table, id); s != Status::ok) {
            delete table;
            return s;
        }
        table->close();
    }
    return setEntityOrder(order);
}

const std::vector<ObjectId>& BlockTableRecord::drawOrderIds() const {
    workOutDrawOrder();
    return drawOrder_.sorted ? drawOrder_.ids : entities_;
}

std::size_t BlockTableRecord::ignoredSortEntries() const {
    workOutDrawOrder();
    return drawOrder_.ignored;
}

void BlockTableRecord::workOutDrawOrder() const {
    const Database* db = database();
    const std::uint64_t stamp = db ? db->changeStamp() : 0;
    if (stamp != 0 && drawOrder_.stamp == stamp) return;
    drawOrder_ = DrawOrder();
    drawOrder_.stamp = stamp;
    const RawObject* table = db ? sortTableOf(*this) : nullptr;
    if (!table) return;

    const std::size_t n = entities_.size();
    std::unordered_map<Handle, std::size_t> at; // an entity's handle -> its place in the record
    at.reserve(n);
    std::vector<Handle> key(n);
    for (std::size_t i = 0; i < n; ++i) {
        key[i] = db->handleOfSlot(entities_[i].slot());
        at.emplace(key[i], i);
    }
    std::vector<char> named(n, 0);
    // The pairs: an entity's handle (331), then its sort handle (5).
    std::size_t ignored = 0;
    bool pending = false;
    Handle entity = 0;
    auto name = [&](Handle sortHandle) {
        auto it = at.find(entity);
        if (it == at.end() || named[it->second]) {
            ++ignored;
            return;
        }
        named[it->second] = 1;
        key[it->second] = sortHandle;
    };
    for (const RawGroup& g : table->groups) {
        if (g.code == 331) {
            if (pending) ++ignored; // an entity without its sort handle
            pending = readHandle(g.value, entity);
            if (!pending) ++ignored;
        } else if (g.code == 5) {
            Handle sortHandle = 0;
            if (!pending || !readHandle(g.value, sortHandle))
                ++ignored;
            else
                name(sortHandle);
            pending = false;
        }
    }
    if (pending) ++ignored;
    drawOrder_.ignored = ignored;

    // The named entities by sort handle, the others in the record's order, merged by
    // (sort handle, place in the record): where the record is in the order of its handles, as a
    // CAD program writes it, this is the order of the sort handles throughout.
    std::vector<std::size_t> byKey, rest;
    for (std::size_t i = 0; i < n; ++i) (named[i] ? byKey : rest).push_back(i);
    if (byKey.empty()) return;
    auto before = [&](std::size_t a, std::size_t b) { return key[a] != key[b] ? key[a] < key[b] : a < b; };
    std::sort(byKey.begin(), byKey.end(), before);
    // A merge step written out: the entities not named need not be in the order of their handles.
    drawOrder_.ids.reserve(n);
    std::size_t a = 0, b = 0;
    while (a < rest.size() || b < byKey.size()) {
        const bool takeRest = b == byKey.size() || (a < rest.size() && before(rest[a], byKey[b]));
        drawOrder_.ids.push_back(entities_[takeRest ? rest[a++] : byKey[b++]]);
    }
    drawOrder_.sorted = true;
}

Status BlockTableRecord::sortTableToOrder(ObjectId tableId, const std::vector<ObjectId>& order) const {
    RawObject* table = nullptr;
    if (Status s = openObject(table, tableId, OpenMode::forWrite); s != Status::ok) return s;
    const Database* db = database();
    std::vector<Handle> handles;
    for (ObjectId id : order) handles.push_back(db->handleOfSlot(id.slot()));
    std::vector<Handle> sortHandles = handles;
    std::sort(sortHandles.begin(), sortHandles.end());
    RawGroups kept;
    for (const RawGroup& g : table->groups)
        if (g.code != 331 && g.code != 5) kept.push_back(g);
    for (std::size_t i = 0; i < order.size(); ++i) {
        kept.push_back({331, hexOf(handles[i])});
        kept.push_back({5, hexOf(sortHandles[i])});
    }
    table->groups = std::move(kept);
    table->recordModified();
    table->close();
    return Status::ok;
}

} // namespace cad
