// Sorting frames found by frame definition.
//
// The batch dialog to files by frame definition lists, numbers and plots its
// frames either by their position in the drawing (the plot orders 1-8 of
// frame_order.h, space by space, or 9 for the finding order), or by the
// priority of their definition and their drawing number, so that a drawing
// set comes out in the order of its drawing list wherever its sheets lie.
// Every sort leaves each record's marker showing the record's new 1-based
// position; the records' finding numbers (Serial) stay as they are.
#pragma once

#include "frames/plot_drawing2.h"

#include <memory>
#include <string>
#include <vector>

using Name_FrameList = std::vector<std::unique_ptr<Plot_Drawing2>>;

// Sorts by position in the plot order; unless positionOnly is set, then by
// priority and drawing number.
void Name_SortFrames(Name_FrameList& frames, bool positionOnly, int order);

// Plot order 9: by finding number, equal numbers keeping their order. Orders
// 1-8: the spaces in the order of their first frame, within a space as the
// order's next-frame rule picks them.
void Name_SortByPosition(Name_FrameList& frames, int order);

// By the definitions' sort priority 0-8 (records without a definition or with
// another priority last); within a priority the numbered records (drawing
// number not empty) by Name_CompareNumbers, then the unnumbered ones, each in
// their present order.
void Name_SortByNumber(Name_FrameList& frames);

// True when drawing number a sorts after b: by the trailing numbers when both
// end in digits after the same text ("S-10" after "S-2"), otherwise by the
// plain comparison of the codes of the texts ("2-1" after "10-1", "s-1" after
// "S-1"). This order is not transitive (A9 < A10 < A1B < A9), so the numbers
// are sorted with a bubble sort of neighbours, whose result is defined for it.
bool Name_CompareNumbers(const std::wstring& a, const std::wstring& b);
