// libFuzzer target for the copy of entities into other drawings: every input is a drawing file
// (DXF, ASCII or binary). The entities of its model space, and those of its paper space, are each
// written as a selection to a new drawing (Database::wblock, as the split into drawing files and
// the written block do), which is inserted into another new drawing as a block whose reference
// is exploded into that drawing's model space (as the split without blocks places its content);
// the block references of the written drawing are exploded into its own model space too (an
// explode within one drawing). After each step the drawing made is saved and checked:
//   - no object names by id an object of another drawing (the source, say);
//   - no two objects of the file share a handle, and no pointer group (330-369, 390-399,
//     480-481) or extended-data handle (1005) names a handle the file does not hold;
//   - the file reads back;
// and the source drawing saves to the same bytes as before: copying out of it changes nothing.

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/dxf.h"
#include "cad/mtext.h"
#include "cad/other_entities.h"
#include "cad/resbuf.h"
#include "cad/rx_class.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"
#include "fuzz_support.h"
#include "os/codepage.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cad::ObjectId;

// The references of one space exploded, at the most: each may give many pieces.
constexpr std::size_t kMostExploded = 8;

[[noreturn]] void finding(const std::string& what, const std::string& file) {
    std::fprintf(stderr, "clone: %s\n", what.c_str());
    if (const char* dump = std::getenv("FUZZ_DUMP"))
        std::ofstream(std::string(dump) + ".dxf", std::ios::binary) << file;
    std::abort();
}

bool isPointer(int code) {
    return (code >= 330 && code <= 369) || (code >= 390 && code <= 399) || code == 480 || code == 481 ||
           code == 1005;
}

// Whether a group's value is a handle: hexadecimal digits, not all 0 (a value that is no
// number at all, kept as a damaged file gave it, names nothing).
bool namesHandle(const std::string& value) {
    return !value.empty() && value.size() <= 16 &&
           value.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos &&
           value.find_first_not_of('0') != std::string::npos;
}

// What is wrong with the handles of an ASCII drawing file: a handle two objects hold, or a
// pointer naming a handle no object holds (empty when nothing is).
std::string handleFault(const std::string& file) {
    std::istringstream in(file);
    std::vector<std::pair<int, std::string>> groups;
    for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
        if (!value.empty() && value.back() == '\r') value.pop_back();
        std::size_t from = value.find_first_not_of(' ');
        groups.push_back(
            {std::atoi(code.c_str()), from == std::string::npos ? std::string() : value.substr(from)});
    }
    auto upper = [](std::string h) {
        for (char& c : h) c = char(std::toupper(static_cast<unsigned char>(c)));
        return h;
    };
    std::set<std::string> handles;
    std::string section;
    bool own = false; // the record's own handle was read
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& [code, value] = groups[i];
        if (code == 0) {
            own = false;
            if (value == "SECTION" && i + 1 < groups.size()) section = groups[i + 1].second;
            continue;
        }
        if ((code == 5 || code == 105) && !own && section != "HEADER") {
            own = true;
            if (!handles.insert(upper(value)).second) return "two objects hold the handle " + value;
        }
    }
    std::string type, of;
    for (const auto& [code, value] : groups) {
        if (code == 0) type = value, of.clear();
        if ((code == 5 || code == 105) && of.empty()) of = value;
        if (isPointer(code) && namesHandle(value) && !handles.count(upper(value)))
            return "group " + std::to_string(code) + " of " + type + " " + of + " names " + value +
                   ", which nothing holds";
    }
    return {};
}

// What an object of a drawing names that lies in another drawing (a copy naming its source,
// which the file would write as a handle of the drawing's own): the first such name, empty
// when there is none. Looks at the names the objects hold by id: owners, extension
// dictionaries, dictionary entries, xrecords' ids, and those of entities, records and viewports.
std::string foreignName(cad::Database& db) {
    for (std::size_t slot = 0; slot < db.objectCount(); ++slot) {
        const ObjectId id = ObjectId::fromParts(db.serial(), std::uint32_t(slot));
        cad::DbObject* o = db.peek(id);
        if (!o || o->isErased()) continue;
        std::vector<std::pair<const char*, ObjectId>> names = {
            {"owner", o->ownerId()}, {"extension dictionary", o->extensionDictionary()}};
        if (auto* d = dynamic_cast<cad::Dictionary*>(o)) {
            for (const auto& entry : d->entries()) names.push_back({"entry", entry.second});
            names.push_back({"default entry", d->defaultId()});
        }
        if (auto* x = dynamic_cast<cad::Xrecord*>(o)) {
            cad::ResBufChain chain = x->chain();
            for (const cad::ResBuf* rb = chain.get(); rb; rb = rb->next)
                if (cad::kindOfGroupCode(rb->restype) == cad::RbKind::objectId)
                    names.push_back({"xrecord's id", rb->id});
        }
        if (auto* e = dynamic_cast<cad::Entity*>(o))
            names.insert(names.end(), {{"layer", e->layerId()}, {"linetype", e->linetypeId()}});
        if (auto* r = dynamic_cast<cad::BlockReference*>(o)) {
            names.push_back({"block", r->blockTableRecord()});
            for (ObjectId a : r->attributeIds()) names.push_back({"attribute", a});
        }
        if (auto* dim = dynamic_cast<cad::Dimension*>(o))
            names.insert(names.end(),
                         {{"picture block", dim->dimBlockId()}, {"dimension style", dim->dimensionStyle()}});
        if (auto* t = dynamic_cast<cad::Text*>(o)) names.push_back({"text style", t->textStyle()});
        if (auto* m = dynamic_cast<cad::MText*>(o)) {
            names.push_back({"text style", m->textStyle()});
            names.push_back({"column of", m->columnOf});
            for (ObjectId c : m->linkedColumns) names.push_back({"linked column", c});
        }
        if (auto* vp = dynamic_cast<cad::Viewport*>(o)) {
            names.push_back({"clip entity", vp->nonRectClipEntityId()});
            for (ObjectId l : vp->frozenLayers) names.push_back({"frozen layer", l});
        }
        if (auto* image = dynamic_cast<cad::RasterImage*>(o))
            names.push_back({"picture", image->imageDefId()});
        if (auto* layer = dynamic_cast<cad::LayerTableRecord*>(o))
            names.push_back({"linetype", layer->linetypeObjectId()});
        for (const auto& [what, named] : names)
            if (!named.isNull() && named.database() != &db)
                return std::string("an object of the drawing (") +
                       os::toUtf8(o->isA() ? o->isA()->name() : L"?") + ") names as its " + what +
                       " an object of another drawing";
    }
    return {};
}

// Saves a drawing made by a copy and checks it (see the top of this file).
void checkMade(cad::Database& db, const char* step) {
    if (const std::string fault = foreignName(db); !fault.empty())
        finding(std::string(step) + ": " + fault, {});
    std::string file;
    if (cad::writeDxfBytes(db, file) != cad::Status::ok)
        finding(std::string(step) + ": the save failed", file);
    if (const std::string fault = handleFault(file); !fault.empty())
        finding(std::string(step) + ": " + fault, file);
    std::unique_ptr<cad::Database> back;
    cad::DxfError err;
    if (cad::readDxfBytes(file, back, &err) != cad::Status::ok)
        finding(std::string(step) + ": the save does not read back: " + os::toUtf8(err.message), file);
}

// Explodes the first block references of a drawing's model space into it.
void explodeWithin(cad::Database& db) {
    cad::ObjectPtr<cad::BlockTableRecord> space(db.modelSpaceId(), cad::OpenMode::forWrite);
    if (!space) return;
    std::size_t exploded = 0;
    for (ObjectId id : space->entityIds()) {
        auto* ref = dynamic_cast<cad::BlockReference*>(db.peek(id));
        if (!ref || ref->isErased()) continue;
        ref->explodeToSpace(space.get());
        if (++exploded == kMostExploded) break;
    }
}

// Writes the entities of a space as a selection and places the written drawing as the split
// places its content; then explodes within the written drawing.
void copySpace(cad::Database& source, ObjectId spaceId) {
    auto* space = dynamic_cast<cad::BlockTableRecord*>(source.peek(spaceId));
    if (!space) return;
    const std::vector<ObjectId> ids = space->entityIds();
    if (ids.empty()) return;
    std::unique_ptr<cad::Database> written;
    if (source.wblock(written, ids, cad::Point3d(0, 0, 0)) != cad::Status::ok || !written) return;
    checkMade(*written, "the written selection");

    cad::Database target(true);
    ObjectId blockId;
    if (target.insert(blockId, L"Content", written.get(), true) == cad::Status::ok) {
        checkMade(*written, "the written selection inserted elsewhere");
        cad::ObjectPtr<cad::BlockTableRecord> model(target.modelSpaceId(), cad::OpenMode::forWrite);
        if (model) {
            cad::BlockReference reference(cad::Point3d(0, 0, 0), blockId);
            reference.setDatabaseDefaults(&target);
            reference.explodeToSpace(model.get());
        }
        model.close();
        checkMade(target, "the written selection inserted and exploded");
    }
    explodeWithin(*written);
    checkMade(*written, "the written selection with its references exploded");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    cad::clearCommandLineText();
    std::unique_ptr<cad::Database> source;
    if (cad::readDxfBytes(bytes, source) != cad::Status::ok) return 0;
    std::string before;
    if (cad::writeDxfBytes(*source, before) != cad::Status::ok) return 0;
    copySpace(*source, source->modelSpaceId());
    copySpace(*source, source->paperSpaceId());
    std::string after;
    if (cad::writeDxfBytes(*source, after) != cad::Status::ok) finding("the source no longer saves", before);
    fuzzsupport::expectSame("the source drawing's save before and after the copies", before, after);
    cad::clearCommandLineText();
    return 0;
}
