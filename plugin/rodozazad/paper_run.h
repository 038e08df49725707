// The paper run behind the batch dialog to paper: the dialog's OK queues the
// internal command "Plot_Temp3", whose handler turns the dialog's kept rows
// into print jobs by their copies and the collate option and plots each job
// through the host's "-plot" to the chosen device (or into a PLT file), with
// the sheet's orientation given among the answers. The run never judges the
// host's plots and has no retry; a PLT file the host did not write is named
// on the command line after the run.
//
// The run reaches the dialog only through App_DlgZUzuz3, App_CurPlotSetting
// and App_PlotList1, and touches no row while that dialog's list is not open.
#pragma once

#include "cad/commands.h"

#include <string>
#include <vector>

class Plot_Drawing1;

// The job list of the rows: one entry per sheet (or PLT file) in plotting
// order, each the index of its row. To a file every row gives one job;
// otherwise a row gives its copies (none for copies of 0 or less), all in a
// row, or, collating, one per pass over the rows while its collate counter
// (set to its copies here) lasts.
std::vector<int> Plot_PaperJobs(const std::vector<Plot_Drawing1*>& rows, bool collate, bool toFile);

// The answers after "-plot" for a plot to a paper device; orientation "P" or
// "L", path empty when printing (write to file "N") and the PLT file
// otherwise ("Y" and the path).
std::vector<std::wstring> Plot_PaperScriptAnswers(bool paperSpace, const std::wstring& orientation,
                                                  const std::wstring& path);
cad::PromptStatus Plot_ScriptModelToDevice(const std::wstring& orientation, const std::wstring& path);
cad::PromptStatus Plot_ScriptLayoutToDevice(const std::wstring& orientation, const std::wstring& path);

// One job on the prepared current layout, with the signature switches set
// for the plot: "P" for a portrait frame, "L" otherwise.
void Plot_ToPaperOne(bool paperSpace, const std::wstring& path, int printSignatures, bool portrait);

// The run over the first count kept rows of the open paper dialog; false
// when the user stopped it (or the dialog went away meanwhile).
bool Plot_ToPaperRun(int count);

// Handler of "Plot_Temp3": the run over all kept rows, the PLT folder opened
// when asked, and "KX_RodozAzad_5" queued again. Nothing when no paper
// dialog's list is open.
void Plot_CmdPlotTemp3();
