// Papers of frames found by geometry and the paper list of their frame list,
// kept in step with the generated plotter files and the layout's device.
//
// Also defined here, for the frame records of frames/frame_records.h:
// - Plot_Drawing1::ComputePaper (paper, scale, match standard): the frame's
//   sides divided by the scale and the frame's block scale (at least 1 mm,
//   rounded), classified; with matching on, a size that is not standard is
//   replaced by the standard size of the same aspect at whose fill scale the
//   frame lies closest to the scale (a whole-number distance preferred).
//   False, and the paper untouched, when the scale or the block scale is 0 or
//   less.
// - Plot_List1::AddPaperEx (long, short, rewrite files, out added): the paper
//   of those sides found in or added to the list's papers; when it was added
//   and rewriting is asked, the plotter files are written again for the
//   whole list. Plot_List1::AddPaper is the same with rewriting on.
// - Plot_List1::AddPaperForFrame (type, frame, rewrite files, out added): the
//   paper of a picker's type (Paper_SizeForType) for the frame, found or
//   added as by AddPaperEx; null without a frame.
#pragma once

class MyPaper;
class Plot_Drawing1;
class Plot_List1;

// The paper list of a frame list: with rebuild the list starts again from the
// standard sizes and gets the computed paper of every frame (whose paper name
// follows it; a frame whose paper cannot be computed keeps its name), then
// loses its duplicates. Unless the output format is drawing files, the
// plotter files are written for the list and the current layout is pointed at
// the generated configuration of the output format.
void Plot_AssignPapers(Plot_List1& list, double scale, bool rebuild, bool matchStandard);
