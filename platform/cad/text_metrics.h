#pragma once
// Text metrics: every text is drawn in the plot's one face, scaled so that its capitals are one
// height tall (a character the face lacks in a face that has it, at the same scale). A character
// advances by its height times the width factor times its face's own advance for it
// (characterAdvance); a line of text stands from its baseline to one height above it.
// Alignment, the runs of multiline text and its explosion, and the plot's placing of glyphs all
// use this one measure; extents hold the ink of the glyphs besides (descenders, round capitals,
// a glyph reaching past its advance).

#include <string>

namespace cad {

// Advance of one character in units of the text height (width factor 1), by
// the face that draws it (an estimate by the character's kind, 1.0 for wide characters
// and 2/3 for others, only where the face cannot be loaded).
double characterAdvance(wchar_t ch);
// Width of a string at a height and width factor by the metric rule.
double textWidth(const std::wstring& s, double height, double widthFactor);
// What a line of text covers, in text heights at width factor 1 from the start of its
// baseline (y up): the ink of its glyphs as the face draws them, and at least its advance
// along the baseline by one height up. Bold or italic, the ink of its glyphs as drawn in that
// style (italic slanted where the face has no italic style of its own).
struct TextInk {
    double left = 0.0, right = 0.0, bottom = 0.0, top = 1.0;
};
TextInk textInk(const std::wstring& s, bool bold = false, bool italic = false);

// True for the wide characters of East Asian scripts: a line may break between two of them,
// and where the face cannot be measured they take a whole text height across.
bool isWide(wchar_t c);

} // namespace cad
