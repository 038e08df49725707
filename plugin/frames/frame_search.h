// The entry of the frame search by geometry: the user picks the geometry to
// search, or presses Enter and chooses the spaces of the drawing to traverse;
// the detection pipeline runs once on the picked entities or once per space.
#pragma once

#include "frames/frame_records.h"

#include "cad/object_id.h"

#include <string>
#include <vector>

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
                         const std::wstring& type3, const std::wstring& type4, std::vector<cad::ObjectId>& ids);
