// The batch runs to files behind the modeless batch dialogs: the dialog's OK
// queues an internal command, whose handler plots every row of the dialog's
// list into a file through Plot_PlotFile, leaves rows whose file is missing to
// a retry command, and ends the run (closing the dialog, going back to the
// starting space, merging PDF files, opening the output folder, queuing the
// dialog's numbered command again).
//
// The run reaches its dialog and rows only through a Plot_RunSource, so that
// each batch dialog adds its run with a small source of its own; the steps of
// a run, of its retry and of its command are shared.
//
// A run is merging when the output format is PDF and the configuration's
// merge option is on: it writes the numbered files 1.pdf ... n.pdf into the
// emptied temporary folder and merges them into Plot_MergeTarget at its end.
#pragma once

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <string>
#include <vector>

// The plot-style table index chosen at the dialog's OK.
extern int Plot_StyleIndex;
// What a run that left rows to retry hands to its retry command: its output
// folder, the space current when it began, and the positions (0-based,
// ascending) of the rows whose file was missing.
extern std::wstring Plot_RetryFolder;
extern cad::ObjectId Plot_RetrySpace;
extern std::vector<int> Plot_RetryRows;

// What a run plots of one row.
struct Plot_RunRow {
    cad::ObjectId SpaceId; // null: the space current at that moment
    bool Portrait = false;
    cad::Point2d MinPoint{0, 0};
    cad::Point2d MaxPoint{0, 0};
    double Scale = 1.0; // drawing units per plotted millimetre
    std::wstring PaperName;
    // The file name without folder and extension, as it goes into the path.
    std::wstring FileName;
    // The name as it was made or typed, before cleaning made FileName of it
    // (empty: as FileName).
    std::wstring GivenName;
};

// The dialog and rows of one kind of run.
class Plot_RunSource {
public:
    virtual ~Plot_RunSource() = default;

    // True while the batch dialog of this run is open and the rows are its
    // list's; a run or retry touches no row otherwise.
    virtual bool ListOpen() const = 0;
    virtual int RowCount() const = 0;
    // Row 0 ... RowCount()-1.
    virtual Plot_RunRow Row(int index) const = 0;

    // The dialog's progress display and end (the dialog is open while
    // ListOpen holds).
    virtual void BeginProgress(int count) = 0;
    virtual void StepProgress() = 0;
    virtual void EndProgress() = 0;
    virtual void CloseAfterRun() = 0;
    // The abort button's request, cleared by taking it.
    virtual bool TakeAbortRequest() = 0;

    // Called once the folder is ready, FILEDIA is off and the start space is
    // known, before the first row of a run (retry false) or of its retry.
    virtual void BeginRows(bool /*retry*/) {}
    // Called for a row after its old file went and before it is plotted.
    virtual void BeforePlot(int /*index*/) {}
    // The merge step of the run over the numbered files of the folder.
    virtual void Merge(const std::wstring& folder) = 0;
    // "Plot_BaseFun1_Standby" and "KX_RodozAzad_2", say.
    virtual std::wstring RetryCommand() const = 0;
    virtual std::wstring NumberedCommand() const = 0;
};

// Whether the settings in use make the run merging.
bool Plot_RunIsMerging();

// The run over the first count rows of the source; the folder written into
// comes back through folder. False only when the user stopped it (or its
// dialog went away meanwhile); true when it finished and when it left rows
// for the retry command, which it then has queued.
bool Plot_RunRows(Plot_RunSource& source, std::wstring& folder, int count);

// The retry of the rows in Plot_RetryRows: each plotted once more into
// Plot_RetryFolder under the name of the run, then the run ended. A file
// still missing is named on the command line, and a merging run then does not
// merge (the merge's failure message). Nothing when the list is empty or the
// dialog's list is not open.
void Plot_RunRetry(Plot_RunSource& source);

// A run's command over all rows of an open dialog's list: the run, the output
// folder opened when it was not merging and the configuration asks, and the
// numbered command queued again (also after a stopped run). Nothing when no
// dialog's list is open.
void Plot_RunCommand(Plot_RunSource& source, bool (*run)(std::wstring& folder, int count));

// Run 1: the kept rows of App_PlotList1 with the dialog App_DlgZUzuz1.
bool Plot_BaseFun1(std::wstring& folder, int count);
// Handlers of "Plot_Temp1" and "Plot_BaseFun1_Standby".
void Plot_CmdPlotTemp1();
void Plot_CmdBaseFun1Standby();

// Run 2: the frames of App_PlotList2 with the dialog App_DlgZUzuz2, each
// row's stamp pictures placed at its anchors just before it is plotted and
// all of them erased when the run (or its retry) ends. A row's file name has
// every "[++}" replaced by the frame library's joiner and is cleaned after
// that, so that no joiner can lead into another folder.
bool Plot_BaseFun2(std::wstring& folder, int count);
// Handlers of "Plot_Temp2" and "Plot_BaseFun2_Standby".
void Plot_CmdPlotTemp2();
void Plot_CmdBaseFun2Standby();
