// The entry of the frame search by geometry: the user picks the geometry to
// search, or presses Enter and chooses the spaces of the drawing to traverse;
// the detection pipeline runs once on the picked entities or once per space.
#pragma once

#include "frames/frame_records.h"

#include "cad/object_id.h"

#include <functional>
#include <string>
#include <vector>

namespace cad {
struct ResBuf;
}

// Results of Frame_PromptGeometry.
enum Frame_PromptResult {
    Frame_PromptNone = 0,   // cancelled, or nothing picked passed the filter
    Frame_PromptPicked = 1, // entities picked: ids holds them in pick order
    Frame_PromptEnter = 2,  // Enter on an empty selection
};

// Empties the list and asks for a selection ("_:$") with the prompt for
// adding objects, an empty prompt for removing them, and a filter accepting
// any of the four entity types. The picked ids are appended in order.
int Frame_PromptGeometry(const std::wstring& prompt, const std::wstring& type1, const std::wstring& type2,
                         const std::wstring& type3, const std::wstring& type4,
                         std::vector<cad::ObjectId>& ids);

// The selection both searches ask for: empties the list, asks with the mode
// "_:$", the prompt for adding objects, an empty prompt for removing them and
// the filter, and appends the picked ids in order.
int Frame_PromptFiltered(const std::wstring& prompt, const cad::ResBuf* filter,
                         std::vector<cad::ObjectId>& ids);

// The progress window of both searches ("计算图框............", range 10).
void Frame_OpenSearchProgress();

// Entries of the traversal chooser "自动遍历".
enum Frame_Traversal {
    Frame_TraverseModel = 0,
    Frame_TraverseLayouts = 1,
    Frame_TraverseLayoutsAndModel = 2,
    Frame_TraverseCurrent = 3, // offered only while paper space is current
};

// The traversal the user chooses in the chooser; -1 when it ends otherwise
// than by OK.
int Frame_ChooseTraversal();

// Walks the spaces of a traversal of the working drawing: model space; every
// layout's space in tab order (equal tab orders in the order of the layout
// dictionary), without model space for Frame_TraverseLayouts; or the space
// current at the start. currentSpaceId receives that space. With the
// progress window open, `match` gets the entities of each space in order and
// the space's id. Afterwards the layout the user worked in is current again:
// the layout of the current space, or the layout whose viewport was active.
// False, and nothing walked, without a working drawing.
bool Frame_TraverseSpaces(
    int traversal, cad::ObjectId& currentSpaceId,
    const std::function<void(std::vector<cad::ObjectId> ids, cad::ObjectId space)>& match);
