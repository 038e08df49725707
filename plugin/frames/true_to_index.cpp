#include "frames/true_to_index.h"

#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/scope_guards.h"

#include "cad/block_reference.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/entity.h"
#include "cad/symbol_tables.h"

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;

bool Aid_IdList::Add(ObjectId id) {
    if (!m_Seen.insert(id).second) return false;
    m_Ids.push_back(id);
    return true;
}

namespace {

// The index the host reports for the entity's colour, set as its colour;
// ByLayer and ByBlock come back as themselves. The layer of a ByLayer entity
// joins the layer list; the definition of a reference is returned (else the
// null id).
ObjectId convertEntity(cad::Entity& entity, Aid_IdList& layers) {
    const int index = entity.colorIndex();
    entity.setColorIndex(index);
    if (index == 256) layers.Add(entity.layerId());
    const auto* reference = dynamic_cast<const cad::BlockReference*>(&entity);
    return reference ? reference->blockTableRecord() : ObjectId();
}

void convertLayer(ObjectId layerId) {
    ObjectPtr<cad::LayerTableRecord> layer(layerId, OpenMode::forWrite);
    if (layer) layer->setColor(cad::Color::fromIndex(layer->color().colorIndex()));
}

// Locks the layers of the list again when the command is left on any path.
class RelockOnExit {
public:
    explicit RelockOnExit(std::vector<ObjectId>& layers) : m_Layers(layers) {}
    ~RelockOnExit() { Aid_RelockLayers(m_Layers); }
    RelockOnExit(const RelockOnExit&) = delete;
    RelockOnExit& operator=(const RelockOnExit&) = delete;

private:
    std::vector<ObjectId>& m_Layers;
};

} // namespace

void Aid_UnlockLockedLayers(std::vector<ObjectId>& layers) {
    layers.clear();
    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    cad::LayerTable* table = nullptr;
    if (db->getLayerTable(table, OpenMode::forRead) != cad::Status::ok) return;
    const std::vector<ObjectId> ids = table->recordIds(true);
    table->close();
    for (ObjectId id : ids) {
        ObjectPtr<cad::LayerTableRecord> layer(id, OpenMode::forRead);
        if (layer && layer->isLocked()) layers.push_back(id);
    }
    for (ObjectId id : layers) Cad_Helper::SetLayerState(id, Cad_LayerLocked, false);
}

void Aid_RelockLayers(std::vector<ObjectId>& layers) {
    for (ObjectId id : layers) Cad_Helper::SetLayerState(id, Cad_LayerLocked, true);
    layers.clear();
}

void Aid_ConvertBlockDefinition(ObjectId blockId, Aid_IdList& layers, Aid_IdList& converted) {
    // A work list in place of recursion: nesting as deep as a drawing holds
    // costs no stack, and a definition met again is not walked again.
    std::vector<ObjectId> pending{blockId};
    while (!pending.empty()) {
        const ObjectId id = pending.back();
        pending.pop_back();
        if (converted.Contains(id)) continue;
        std::vector<ObjectId> entities;
        {
            ObjectPtr<cad::BlockTableRecord> block(id, OpenMode::forWrite);
            if (!block) continue;
            converted.Add(id);
            entities = block->entityIds();
        }
        std::vector<ObjectId> nested;
        for (ObjectId entityId : entities) {
            ObjectPtr<cad::Entity> entity(entityId, OpenMode::forWrite);
            if (!entity) continue;
            const ObjectId definition = convertEntity(*entity, layers);
            if (!definition.isNull() && !converted.Contains(definition)) nested.push_back(definition);
        }
        // Nested definitions in the order they were met.
        pending.insert(pending.end(), nested.rbegin(), nested.rend());
    }
}

int Aid_ConvertSelection(int pass) {
    std::vector<ObjectId> selected;
    int result = 0;
    if (pass == 0)
        result = Cad_Helper::SelectOrAll(L"\n选择图形：< 回车全选 >", selected);
    else
        result = Cad_Helper::SelectWithPrompt(L"\n选择图形：", selected, false, false) ? 1 : 0;
    if (result == 0) return 0;

    Aid_IdList layers, definitions;
    for (ObjectId id : selected) {
        ObjectPtr<cad::Entity> entity(id, OpenMode::forWrite);
        if (!entity) continue;
        const ObjectId definition = convertEntity(*entity, layers);
        if (!definition.isNull()) definitions.Add(definition);
    }
    Aid_IdList converted;
    for (ObjectId id : definitions.Ids()) Aid_ConvertBlockDefinition(id, layers, converted);
    for (ObjectId id : layers.Ids()) convertLayer(id);
    return result;
}

void App_CmdTrueToIndexColor() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    std::vector<ObjectId> lockedLayers;
    Aid_UnlockLockedLayers(lockedLayers);
    RelockOnExit relock(lockedLayers);
    for (int pass = 0; Aid_ConvertSelection(pass) == 1; ++pass) {
    }
}

namespace {

const bool kLinked = [] {
    App_LinkedServicesInstance().CmdTrueToIndexColor = App_CmdTrueToIndexColor;
    return true;
}();

} // namespace
