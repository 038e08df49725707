// The paper of a frame: from its size and a plot scale, from a paper type the
// user picks, or from a frame definition stretched with a dynamic block.
#pragma once

class MyPaper;

// Paper types of the paper pickers: 0-4 A4..A0, 5-9 the lengthened A4..A0
// (short side fixed, long side keeping the frame's aspect).
enum Paper_Type {
    Paper_TypeA4 = 0,
    Paper_TypeA3,
    Paper_TypeA2,
    Paper_TypeA1,
    Paper_TypeA0,
    Paper_TypeA4Lengthened,
    Paper_TypeA3Lengthened,
    Paper_TypeA2Lengthened,
    Paper_TypeA1Lengthened,
    Paper_TypeA0Lengthened,
};

// The paper of a type for a frame of the given width and height, long side
// first and classified. An unknown type gives 297 x 210. False, with the
// sides left as they were, when a lengthened side lies beyond the range of
// int (a frame of an extreme aspect).
bool Paper_SizeForType(int type, double frameWidth, double frameHeight, int& longSide, int& shortSide);

// An axis-aligned range: a frame definition's frame or plot range in block
// units, or a block reference's extents as plotted.
struct Paper_Range {
    double MinX = 0.0;
    double MinY = 0.0;
    double MaxX = 0.0;
    double MaxY = 0.0;
};

// Stretches a frame definition's paper to a dynamic-block reference of it.
// The offsets of the plot range from the frame range (none when the plot range
// is empty) widen the definition's frame range and, scaled by
// |refXScale| / definitionBlockScale, the reference's extents; the widened
// reference is brought back to block units and the paper is scaled by the
// ratio of the paper's long side to the larger side of the widened definition
// range. The stretched paper is not classified and not flagged standard. The
// sides stay as they are when that larger side, the X scale or the definition's
// block scale is 0 or less. False, with the sides left as they were, when a
// stretched side lies beyond the range of int.
bool Paper_ScaleToStretchedFrame(MyPaper& paper, const Paper_Range& frameRange, const Paper_Range& plotRange,
                                 const Paper_Range& refExtents, double refXScale,
                                 double definitionBlockScale);

// The plot scale at which a frame of width w and height h fills the paper:
// max(w / paper width, h / paper height), the paper's width being its long
// side, or its short side for a portrait frame.
double Paper_FitScale(const MyPaper& paper, double width, double height, bool portrait);
