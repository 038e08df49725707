// The search by frame definition: the user picks block references, or
// presses Enter and chooses the spaces of the drawing to traverse; every
// reference whose block matches a definition of the frame library becomes a
// record of the list (plot_drawing2.h).
#pragma once

#include "cad/object_id.h"

#include <string>
#include <vector>

// Empties the list and asks for a selection of entities of one type (DXF
// name, for example "insert") with the prompt, cut to 255 characters. 1 when
// at least one entity was picked (ids in pick order), 2 on Enter with an empty
// selection, 0 when cancelled or nothing was picked.
int Frame_PromptSelection(const std::wstring& prompt, const std::wstring& entityType,
                          std::vector<cad::ObjectId>& ids);
