#pragma once
// Synthetic drawings for the benchmarks: title-block frames with content.

#include "cad/database.h"

#include <cstddef>

namespace bench {

// Size of the largest frame (A1) and the grid pitch between frames.
constexpr double kFrameWidth = 841.0;
constexpr double kFrameHeight = 594.0;
constexpr double kPitch = 1000.0;
// Top-level entities of one full frame: borders, title block and content.
constexpr std::size_t kEntitiesPerFrame = 1000;

// Fills model space with frames laid out on a square grid until it holds
// the number of entities asked for. The frames are A1, A2 and A3 (every
// fifth frame from the first an A1). Each is an outer border (a closed
// light-weight polyline), an inner border, a title block in its lower right
// corner (a reference of one block of lines, labels and attribute
// definitions, with its four attributes) and content inside the inner border
// (lines, circles, arcs, polylines, texts in Chinese and English, and hatches
// at places drawn from the seed).
void makeSyntheticDrawing(cad::Database& db, std::size_t entities, unsigned seed = 1);

// Lower-left corner of the frame with the index (in the order they are made).
cad::Point2d frameOrigin(std::size_t frame, std::size_t frames);

} // namespace bench
