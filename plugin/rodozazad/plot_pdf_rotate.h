// Turning the page of a plotted PDF file by editing the file.
#pragma once

#include <string>

// Inserts "/Rotate 90" (angle 90) or "/Rotate 270" (any other angle)
// directly in front of the first "/MediaBox" that begins at byte 20 or
// later and at least 20 bytes before the end of the file, so that the page
// dictionary holding it gets the rotation. A page dictionary that has its
// own /Rotate (a number, or a reference to one) gets no second key: that
// value is replaced by the page's rotation turned on by the angle, written
// in place as a number.
//
// The file stays valid: every offset of its classic cross-reference table
// (and startxref) that lies behind the insertion grows by the inserted
// length, and the edited content goes to a temporary file beside the
// original that replaces it only once it is written whole. A file without
// any cross-reference information is edited as it is. Nothing changes, and
// nothing is reported, for a file that cannot be read, replaced or is
// read-only, one shorter than 20 bytes or one without such a key. A file
// that cannot be turned and stay valid (its key inside a stream, its
// cross-reference information not one classic table: a cross-reference
// stream, an update chain, a damaged table, objects that overlap or lie past
// the table) or whose page cannot be turned once (a /Rotate that is not a
// whole number of quarter turns, or one that cannot be told to be the
// page's own) stays as it is, and one line on the command line names it and
// the reason.
void Plot_RotatePdf(const std::wstring& path, int angle);
