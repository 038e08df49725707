// The catalogue table drawn into the drawing from the frames of the batch
// dialog by frame definition: one table row per frame (more when a title
// has several lines), the columns configured in the frame library's
// catalogue settings, single-line texts on the catalogue layer and, when
// asked, grid lines on the layer "Defpoints".
#pragma once

#include "cad/geometry.h"

#include <string>
#include <vector>

class Plot_List2;

// The lines of a title: taken without its leading and trailing blanks, then
// split at each line joiner "[++}" that follows some text, each line again
// without its blanks. A joiner at the very start of what is left belongs to
// the last line, as a text of its own; an empty title has no lines.
std::vector<std::wstring> Plot_CatalogueTitleLines(std::wstring title);

// The number of table rows: per frame the title lines of every title column
// together, at least 1.
int Plot_CatalogueRowCount(const Plot_List2& frames);

// Draws the table with its top-left corner at the point into the current
// space; the caller holds a write lock of the current document. The text
// style and the catalogue layer are made when missing (an existing one is
// used as it is); a created "Defpoints" gets colour 7. A column whose width
// has no type entry, or whose type is unknown, stays empty.
void Plot_DrawCatalogue(const Plot_List2& frames, const cad::Point3d& at);
