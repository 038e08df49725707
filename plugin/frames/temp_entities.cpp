/*
 * Defines the module's one temporary-entity holder. Add creates the layer on first use and records
 * each appended id. EraseAll and EraseLayer undo these in two separate steps, and the destructor
 * removes any layer still held.
 */
#include "frames/temp_entities.h"

#include "core/cad_helper.h"

#include "cad/symbol_tables.h"

Temp_Entities App_TempEntities;

Temp_Entities::~Temp_Entities() { EraseLayer(); }

bool Temp_Entities::Add(cad::Entity* entity) {
    if (!entity) return false;
    // The layer is looked up or made only on the first Add after construction or after EraseLayer;
    // later calls reuse the held id.
    if (LayerId.isNull()) LayerId = Cad_Helper::EnsureLayer(L"Temp_MLayer");
    // Colour left alone, the layer set with the sub-entities, closed, into the
    // current space of the working drawing.
    const cad::ObjectId id = Cad_Helper::AppendEntity(entity, -1, true, LayerId, cad::ObjectId());
    if (id.isNull()) return false;
    EntityIds.push_back(id);
    return true;
}

void Temp_Entities::EraseAll() {
    for (cad::ObjectId id : EntityIds) {
        cad::ObjectPtr<cad::Entity> entity(id, cad::OpenMode::forWrite);
        if (entity) entity->erase();
    }
    EntityIds.clear();
}

void Temp_Entities::EraseLayer() {
    if (LayerId.isNull()) return;
    cad::ObjectPtr<cad::LayerTableRecord> layer(LayerId, cad::OpenMode::forWrite);
    if (layer) layer->erase();
    // Forgetting the id means the next Add looks up or makes the layer again.
    LayerId = cad::ObjectId();
}
