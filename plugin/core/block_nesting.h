// The bounds of the module's own walks through nested blocks.
//
// The host draws block contents down to Cad_MaxNestingDepth levels (a reference that stands
// in a space is level 1) and no deeper; the walks that measure or test what it draws (the
// extents as plotted, the outline test of frame blocks, the segments of a frame's drawing
// area) stop at the same level, so that a drawing's nesting never deepens the program's
// stack beyond it. A walk that must follow every path through the blocks visits at most
// Cad_MaxNestedVisits nested references, as blocks that each hold many references of the
// next multiply beyond any drawing. What a walk leaves out is said on the command line,
// once for each bound per outermost command.
#pragma once

constexpr int Cad_MaxNestingDepth = 64;
constexpr long Cad_MaxNestedVisits = 1L << 22;

enum class Cad_NestingCut { Depth, Visits };

// Says on the command line what a walk left out, unless it was said in this command.
void Cad_ReportNestingCut(Cad_NestingCut cut);
// An outermost command starts or ends: the next cut is said again.
void Cad_ForgetNestingReports();
