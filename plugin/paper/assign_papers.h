// Papers of frames found by geometry and the paper list of their frame list,
// kept in step with the generated plotter files and the layout's device.
#pragma once

class MyPaper;
class Plot_Drawing1;
class Plot_List1;

// The paper of a geometric frame at a plot scale: its sides divided by the
// scale and the frame's block scale (at least 1 mm, rounded), classified;
// with matching on, a size that is not standard is replaced by the standard
// size of the same aspect at whose fill scale the frame lies closest to the
// scale (a whole-number distance preferred). False, and the paper untouched,
// when the scale or the block scale is 0 or less.
bool Plot_ComputeFramePaper(const Plot_Drawing1& frame, MyPaper& paper, double scale, bool matchStandard);

// The paper list of a frame list: with rebuild the list starts again from the
// standard sizes and gets the computed paper of every frame (whose paper name
// follows it; a frame whose paper cannot be computed keeps its name), then
// loses its duplicates. Unless the output format is drawing files, the
// plotter files are written for the list and the current layout is pointed at
// the generated configuration of the output format.
void Plot_AssignPapers(Plot_List1& list, double scale, bool rebuild, bool matchStandard);
