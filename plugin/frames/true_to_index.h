// Command 19 (KX_RodozAzad_19): true colours become index colours in the
// selected entities, in the block definitions they use at any depth and in
// the layers that give their ByLayer entities their colour. Locked layers are
// unlocked for the command's time and locked again whatever way it ends.
//
// Converting a colour means setting it to the index colour the host reports
// for it (a true colour's matching index); ByLayer and ByBlock stay as they
// are. Objects that cannot be opened are left alone, and nothing is reported.
#pragma once

#include "cad/object_id.h"

#include <unordered_set>
#include <vector>

// Ids in the order they were first added, each once.
class Aid_IdList {
public:
    // False when the id is listed already.
    bool Add(cad::ObjectId id);
    bool Contains(cad::ObjectId id) const { return m_Seen.count(id) > 0; }
    const std::vector<cad::ObjectId>& Ids() const { return m_Ids; }

private:
    std::vector<cad::ObjectId> m_Ids;
    std::unordered_set<cad::ObjectId> m_Seen;
};

// The handler of command 19: passes of Aid_ConvertSelection (0, 1, 2, ...)
// while a pass returns 1, with the locked layers unlocked for the time.
void App_CmdTrueToIndexColor();

// Lists the locked layers of the working drawing (erased records left out)
// and unlocks each; the list is emptied first.
void Aid_UnlockLockedLayers(std::vector<cad::ObjectId>& layers);
// Locks every listed layer again and empties the list.
void Aid_RelockLayers(std::vector<cad::ObjectId>& layers);

// One pass. Pass 0 asks with Enter selecting the whole drawing, later passes
// ask for objects only. The selected entities, the definitions of the
// references among them (at any depth) and the layers of the ByLayer ones
// are converted. 0 when nothing was selected (and nothing converted), 1 for
// picked objects, 2 when Enter selected everything.
int Aid_ConvertSelection(int pass);

// Converts every entity of the definition and, first, of each definition
// referenced from it at any depth; the layers of ByLayer entities join the
// layer list. A definition in `converted` is skipped, and each converted one
// joins it, so that within one pass a definition is converted once however
// often it is referenced (also a damaged definition that contains itself).
void Aid_ConvertBlockDefinition(cad::ObjectId blockId, Aid_IdList& layers, Aid_IdList& converted);
