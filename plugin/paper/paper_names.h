// Display names of papers.
//
// Users see a paper's internal name converted by the frame library's paper
// naming style 0-6: style 0 writes the lengthening as a fraction of the base
// sheet with the division slash U+2215 ("A0+3∕4"), styles 1 and 2 as a
// decimal, style 3 counts quarters (halves for A3), style 4 writes one "+"
// per quarter, style 5 a single "+", style 6 counts eighths (halves for A3).
#pragma once

#include <string>

class MyPaper;

// Converts an internal paper name in place by naming style 0-6; any other
// style number is taken as 0.
void Paper_StyleName(std::wstring& name, int style);

// Paper_StyleName with the frame library's paper-naming style.
void Paper_ApplyNameStyle(std::wstring& name);

// The paper's internal name converted by the naming style. With sizes, a
// plain size name becomes "<long>x<short>" and any other name gets
// " (<long>x<short>)" appended; `rotated` gives the sides short side first.
std::wstring Paper_DisplayText(const MyPaper& paper, bool withSizes, bool rotated, int style);
// Paper_DisplayText with the frame library's paper-naming style.
std::wstring Paper_DisplayText(const MyPaper& paper, bool withSizes, bool rotated);
