// Output file names of frames found by frame definition.
//
// A definition's naming rule is a short pattern in which the upper-case
// letters A to F stand for the six title-block fields (drawing number,
// revision, title, date, information 1 and 2) and T for the frame's paper; a
// doubled letter (AA ... FF, TT) stands for the letter itself. Every other
// character, lower-case letters included, is copied as it is.
// `Plot_Drawing2::ComposeFileName` (declared with the record) applies the
// rule of the record's definition and cleans the result into a file name; it
// is installed as the composing step of `Plot_Drawing2::ReadTitleBlock`.
#pragma once

#include "frames/tk_library.h"

#include <array>
#include <string>

// The text the rule makes of the field texts (A-F) and the paper text (T).
// Inserted texts are never read as rule letters again, whatever they hold.
// The result is not cleaned.
std::wstring Name_ComposeRule(const std::wstring& rule,
                              const std::array<std::wstring, TkLib_FieldCount>& fields,
                              const std::wstring& paperText);
