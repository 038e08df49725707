// Temporary entities: entities that exist in the drawing only for the time of
// a reading (text pieces of foreign classes found inside block references).
// They go on a layer of their own, "Temp_MLayer", are remembered, erased again
// after the reading, and the layer is removed when the command ends, or at the
// latest when the module is detached.
#pragma once

#include "cad/entity.h"
#include "cad/object_id.h"

#include <vector>

class Temp_Entities {
public:
    Temp_Entities() = default;
    // Erases the layer when it is still held and opens as a layer.
    ~Temp_Entities();
    Temp_Entities(const Temp_Entities&) = delete;
    Temp_Entities& operator=(const Temp_Entities&) = delete;

    // Appends an entity that is not yet in a drawing to the current space of
    // the working drawing on the layer "Temp_MLayer" (made when missing, with
    // the host's defaults) and remembers it. True when the drawing took the
    // entity; false when the space could not be opened or the append failed,
    // and the entity then stays the caller's.
    bool Add(cad::Entity* entity);
    // Erases every remembered entity that can be opened and forgets them all;
    // the layer stays.
    void EraseAll();
    // Erases the layer and forgets its id; nothing when no layer is held or
    // the id does not open as a layer.
    void EraseLayer();

    cad::ObjectId LayerId;                 // "Temp_MLayer"; null until the first Add and after EraseLayer
    std::vector<cad::ObjectId> EntityIds;  // appended since the last EraseAll
};

// The one temporary-entities holder of the module.
extern Temp_Entities App_TempEntities;
