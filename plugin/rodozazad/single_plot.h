// The single plot: one area of the drawing to one file. The user picks the
// two corners of a window, or selects objects whose plotted extents become
// the window; S opens the settings and Tab switches between the two kinds of
// picking while a prompt waits. The window is plotted on a paper of its own
// through the generated plotter files, or, for drawing-file output, cut out
// into a drawing file of its own; the layout's device and paper are those it
// had once the plot is over.
#pragma once

#include "cad/geometry.h"

#include <string>

// The single-plot output remembered for the retry command: the path, the
// print-signatures value and the portrait flag. The path is empty while
// nothing waits for a retry.
extern std::wstring Plot_SingleRetryFile;
extern int Plot_SingleRetrySignatures;
extern bool Plot_SingleRetryPortrait;

// Window by two points, then plot (or split for drawing-file output).
void Plot_CmdSinglePlotSelectP();
// Window from selected objects, then plot (or write just those objects to a
// drawing file).
void Plot_CmdSinglePlotSelectW();
// Plots the window between the two corners (x and y used) to one file with
// the settings in use (App_CurPlotSetting).
void Plot_SingleWindow(const cad::Point3d& first, const cad::Point3d& second);
// Decides the output file of the format in use: asked in the save dialog
// when the configuration asks for names and always for PLT and EPS, else
// "BP" + the time in the temporary folder, which is emptied. False when the
// user cancelled.
bool Plot_SingleOutputName(std::wstring& path);
// Plots the remembered file once more, opens it or names it as missing, and
// restores the layout's device; nothing when no file is remembered.
void Plot_CmdSinglePlotStandby();
// The settings dialog, modal, while a picking prompt waits.
void Plot_ShowSinglePlotSetting();
