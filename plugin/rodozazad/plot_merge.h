// Joining the numbered PDF files of a batch run into the merge target.
//
// One row is copied; two or more are handed to the merge programs beside the
// module (Vrg2.exe, Vrg3.exe, Vrg4.exe), tried in turn until one has written its
// result. They read the list files "plot2.tm"/"plot3.tm" of the data folder
// (UTF-8 with a byte-order mark, CRLF: target, count, then path and name of each
// row) and the empty marker files of `Plot_MarkerFolder`.
#pragma once

#include <string>
#include <vector>

// Full path of the merged PDF, set by the batch dialogs' OK.
extern std::wstring Plot_MergeTarget;

// "Korvix_Temp" in the data folder: where the third program's markers go.
std::wstring Plot_MarkerFolder();

// The merge step of run 1 (the kept rows of App_PlotList1) and of run 2 (the
// frames of App_PlotList2, every "[++}" of a name listed as the library's
// joiner). folder holds the numbered files 1.pdf ... n.pdf.
void Plot_MergeList1(const std::wstring& folder);
void Plot_MergeList2(const std::wstring& folder);

// Tries the three programs for the rows of the list kind (1 or 2); true when
// one produced its result (the target then opened when the configuration asks).
bool Plot_RunMergePrograms(int kind);

// Starts the program with the working folder and waits for it, at most
// limitMs (a program still running then is ended and counts as failed); true
// when the result file exists afterwards.
bool Plot_RunAndWait(const std::wstring& program, const std::wstring& folder, const std::wstring& resultFile,
                     int limitMs);

// The wait for one merge program: a base plus a share per row, generous enough
// for any real merge. Tests shorten them.
extern int Plot_MergeWaitBaseMs;
extern int Plot_MergeWaitPerRowMs;
int Plot_MergeWaitLimitMs(std::size_t rows);

// The output names of the rows of a list kind, as the rows hold them.
std::vector<std::wstring> Plot_MergeRowNames(int kind);
