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
//   less, or when a side in millimetres lies beyond the range of int (a frame
//   of billions of drawing units at a small scale): such a frame has no
//   paper.
// - Plot_List1::AddPaperEx (long, short, rewrite files, out added): the paper
//   of those sides found in or added to the list's papers; when it was added
//   and rewriting is asked, the plotter files are written again for the
//   whole list. Plot_List1::AddPaper is the same with rewriting on.
// - Plot_List1::AddPaperForFrame (type, frame, rewrite files, out added): the
//   paper of a picker's type (Paper_SizeForType) for the frame, found or
//   added as by AddPaperEx; null without a frame.
#pragma once

#include "paper/frame_paper.h"
#include "paper/paper.h"

#include <memory>

class Plot_Drawing1;
class Plot_List1;

// The paper list of a frame list: with rebuild the list starts again from the
// standard sizes and gets the computed paper of every frame (whose paper name
// follows it; a frame whose paper cannot be computed keeps its name), then
// loses its duplicates. Unless the output format is drawing files, the
// plotter files are written for the list and the current layout is pointed at
// the generated configuration of the output format.
void Plot_AssignPapers(Plot_List1& list, double scale, bool rebuild, bool matchStandard);

// What both kinds of frame list do with their papers.
// The paper of those sides found in or added to the papers; when it was
// added and rewriting is asked, the plotter files are written again.
MyPaper* Paper_AddToList(Paper_List& papers, int longSide, int shortSide, bool rewriteFiles, bool* added);
// The paper of a picker's type for a frame's window (Paper_SizeForType),
// found or added as by Paper_AddToList; null without a frame or when that
// paper's side lies beyond the range of int.
template <class Frame>
MyPaper* Paper_AddForFrameType(Paper_List& papers, int type, const Frame* frame, bool rewriteFiles,
                               bool* added) {
    if (added) *added = false;
    if (frame == nullptr) return nullptr;
    int longSide = 0, shortSide = 0;
    if (!Paper_SizeForType(type, frame->MaxPoint.x - frame->MinPoint.x, frame->MaxPoint.y - frame->MinPoint.y,
                           longSide, shortSide))
        return nullptr;
    return Paper_AddToList(papers, longSide, shortSide, rewriteFiles, added);
}
// The papers start again from the standard sizes and get the paper that
// compute(frame, paper) gives for every frame, whose PaperName follows it (a
// frame whose paper cannot be computed keeps its name); then duplicates go.
template <class Frames, class Compute>
void Paper_RebuildForFrames(Paper_List& papers, const Frames& frames, Compute compute) {
    Paper_DeleteAll(papers);
    Paper_FillStandardList(papers);
    for (const auto& frame : frames) {
        auto paper = std::make_unique<MyPaper>();
        if (!compute(*frame, *paper)) continue;
        if (MyPaper* added = Paper_AppendClassified(papers, std::move(paper)))
            frame->PaperName = added->GetName();
    }
    Paper_RemoveDuplicates(papers);
}
// Unless the output format in use is drawing files, writes the plotter files
// for the papers and points the current layout at the generated
// configuration of the output format.
void Paper_UpdatePlotterFiles(const Paper_List& papers);
