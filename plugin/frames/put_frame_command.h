// The put-frame command (KX_RodozAzad_18): the user picks a frame drawn in
// the current drawing and puts copies of it around graphics, each copy
// turned into the direction the Tab key selects and scaled so that the
// frame's drawing area spans two picked points (or, in placement mode 1, the
// plotted extents of each selection). A chooser in front of the pick leads to
// the frame-template settings.
//
// After the placements the command queues "_ATTSYNC Name <block>\n" for each
// picked frame block with attributes (only when a placement copied
// something) and then its own name with two cancel characters; the queued run
// of the command only marks its document's re-queue as done. A block whose
// name could not be read as one answer on the command line (a control
// character, a space) is synchronised through the database at once instead
// of being queued.
#pragma once

#include "cad/geometry.h"

#include <vector>

namespace cad {
class Document;
}

// The documents to which the command has queued its own name and whose
// queued run has not come yet. A document is listed only when the queueing
// succeeded, so a failed queueing never swallows a typed run.
extern std::vector<cad::Document*> App_PutFrameRequeued;

// The end of a run: "_ATTSYNC Name <block>\n" for each entry of
// PutFrame_State::AttsyncBlocks when a placement copied something (the
// synchronisation resets every reference of those blocks; a name that is no
// single answer, App_IsSingleAnswer, is synchronised by cad call, not
// queued), then the
// command's own name with two cancel characters; the document is listed in
// App_PutFrameRequeued only when that string was queued.
void Frame_QueueFollowUps(cad::Document* doc, bool placed);

// The handler of command 18.
void App_CmdPutFrame();

// The placement loop by two points (jig prompts) until a prompt is answered
// with anything but a point; true when a placement copied something.
bool Frame_PlaceByCorners();
// The placement loop by selected graphics: each selection gets the frame put
// around its plotted extents (user coordinates) in the current direction;
// true when a placement copied something.
bool Frame_PlaceBySelection();
// One placement of the picked frame (PutFrame_State) whose drawing area is to
// span p1 to p2 (user coordinates) in the direction: the frame is copied from
// its matching corner to p1 with the host's "copy", and the copies are turned
// and scaled about p1. A placement whose scale is below Frame_MinScale is
// dropped. True when the copy appended something.
bool Frame_PlaceFrame(const cad::Point2d& p1, const cad::Point2d& p2, int direction);
