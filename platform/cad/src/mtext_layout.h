#pragma once
// Multiline text's layout as the members of MText take it (not installed): the layout of a
// text and the sizes it takes.

#include "cad/mtext.h"

#include <memory>
#include <vector>

namespace cad {

// A size as the layout takes it: finite, positive and at most kMaxSize; 0 for any other.
double clampSize(double v);

// A straight line a layout draws (the bar or diagonal of a stack), in the text's own axes
// relative to its location.
struct Stroke {
    Point2d from, to;
    Color color;
    bool hasColor = false;
};

// The layout of a multiline text: its runs, its strokes and its frame.
struct MTextLayout {
    std::vector<MText::LineRun> runs;
    std::vector<Stroke> strokes;
    double left = 0, bottom = 0, right = 0, top = 0;
    // The frame and the ink of the runs and strokes.
    double inkLeft = 0, inkBottom = 0, inkRight = 0, inkTop = 0;
};

// Lines wrap at the reference width (at a column's width in columns): lines
// break at blanks, or beside a wide character, never inside a word whatever
// format codes its letters cross; the blanks where a line breaks hang past its
// end. A stack is not broken.
// Lines then go into the columns; each line stands in its column by its
// paragraph's alignment, or by the attachment.
MTextLayout layOut(const MText& m);

// The layout of a text, made once and kept with the text while what it is made of stays as it
// was (its contents and those of its linked columns, its sizes and settings): a text in a
// block is laid out once however many references show it or test it against a view. What it
// costs is charged where the text is measured (by its characters, per block and operation) and
// where it is drawn (the characters of what it draws).
std::shared_ptr<const MTextLayout> laidOut(const MText& m);

} // namespace cad
