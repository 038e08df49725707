// The lowest layer of every plot to a file: the host's "-plot" driven with
// a fixed list of answers that writes exactly one file, the signature
// switches for the time of the plot, the judgement whether the plot
// succeeded, the turn of PDF pages to the configured orientation, and the
// folders of the plot runs.
//
// The caller has made the frame's layout current and put the device, paper,
// plot-style table and window into its plot settings, and closed it again;
// the script answers the host's questions about them with Enter. Everything
// runs inside a command of the plug-in (the host takes scripted answers only
// there) with the current document locked by the caller. The settings in
// use are App_CurPlotSetting's: its output format (PDF when none is set)
// decides the "write to a file" answer and whether pages may be turned.
#pragma once

#include "cad/commands.h"

#include <string>

// Plots the prepared layout to the path: paperSpace tells that the current
// space is a layout, printSignatures is the settings' print-signatures
// option, portrait that the frame is taller than wide.
//
// A path of 256 characters or more is reported ("Korvix打印") and plotted
// all the same. While the host plots, Sign_DrawSwitch holds printSignatures
// and Sign_PlotMode 1; both are 1 and 0 again afterwards, however the plot
// ended. A file at the path before the plot is deleted first, so that the
// result tells of this plot: true when a file exists at the path afterwards,
// for model space and layouts alike on every host version. A PDF that
// counts as done is turned (Plot_RotatePdf) when the configured PDF
// orientation (1 all landscape, 2 all portrait) differs from the frame's
// shape, by 90 degrees with rotation direction 0 and by 270 otherwise.
bool Plot_PlotFile(bool paperSpace, std::wstring path, int printSignatures, bool portrait);

// "-plot" with the answers of a model-space plot to the path, and of a
// layout plot; PLT and EPS output answer "Y" to the write-to-file question
// before the path. The host command's status.
cad::PromptStatus Plot_ScriptModelToFile(const std::wstring& path);
cad::PromptStatus Plot_ScriptLayoutToFile(const std::wstring& path);

// The folder of the current drawing's file; the user's profile folder
// (USERPROFILE) for a drawing never saved. No trailing backslash.
std::wstring Plot_SourceFolder();

// The output folder of a choice: 0 the source folder, 1 its subfolder of
// the format ("PDF", "DWF", "JPG", "PNG", "PLT", "EPS", "DWG" for formats 0
// to 6; the source folder for any other format), any other choice the
// custom folder when it is a folder. A custom folder that does not exist, or
// names a file (a drawing's stored settings may name anything), is replaced,
// in the caller's string, by the source folder, which is returned. Nothing is
// created.
std::wstring Plot_OutputFolder(int choice, int format, std::wstring& customFolder);

// After a run: the shell opens the output folder (verb "open") when the
// configuration asks for it, the run wrote at least one file and the path is
// a folder. A run whose every plot failed opens nothing, and a path that
// names a file is never handed to the shell, which would open (or run) it.
void Plot_OpenOutputFolder(const std::wstring& folder, bool wroteFiles);

// One line on the command line when a file is written under a name that
// cleaning changed (File_CleanOutputName: characters a file name cannot hold
// removed, "/" made "∕", a device's name given "_"): "文件名已更改 ：" with the
// name as given, " -> " and the file's name; the control characters of the
// given name are shown by their pictures (U+2400 on), so that the line stays
// one line. Nothing when the two are equal or nothing was given.
void Plot_NoteCleanedName(const std::wstring& given, const std::wstring& fileName);

// "Korvix_Temp" under the documents, plug-in or data folder for
// App_TempFolderKind 0, 1, 2, else "C:\Korvix_Temp"; created when missing
// (not emptied).
std::wstring Plot_TempFolder();
