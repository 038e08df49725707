// Giving a drawing made by the plug-in the working drawing's "Standard" text
// style, so that texts written into it look as they do in the source.
#pragma once

#include "cad/database.h"

// Copies the working drawing's text style "Standard" into the target's
// "Standard": font file, big-font file, text height, width factor, shape-file
// and vertical flags, obliquing angle, flag bits, prior size and the TrueType
// font. Nothing is copied when either drawing has no "Standard" style or a
// style cannot be opened (the source for read, the target for write).
void Plot_CopyStandardTextStyle(cad::Database* target);
