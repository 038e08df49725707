// Plotter configuration files (PC3) generated for each output format.
//
// The host plots only to papers a plotter configuration offers. For the
// current output format the plug-in writes its own configuration ("K_PDF.pc3"
// ... "K_EPS.pc3") into the host's plotter-configuration folder; it names one
// of the host's built-in drivers (HDI) and the paper file ("K_PDF.pmp" ...)
// that lists the papers of the frame list (paper/plotcfg_pmp.h).
//
// File form shared with the paper files: 8-bit text, every line ended by a
// single line feed, no byte-order mark. A block is "name{", its lines, "}". A
// plain setting is the line key=v; a string setting is key, "=", one double
// quote and the text, with no closing quote. Paths are written in the system
// ANSI code page.
#pragma once

#include "paper/paper.h"

#include <ostream>
#include <string>
#include <vector>

// The non-empty elements of a ";"-separated folder list, in order.
std::vector<std::wstring> PlotCfg_SplitList(const std::wstring& list);

// Output formats with a generated configuration.
inline constexpr int PlotCfg_FormatPdf = 0;
inline constexpr int PlotCfg_FormatDwf = 1;
inline constexpr int PlotCfg_FormatJpg = 2;
inline constexpr int PlotCfg_FormatPng = 3;
inline constexpr int PlotCfg_FormatPlt = 4;
inline constexpr int PlotCfg_FormatEps = 5;

// "K_PDF.pc3" ... "K_EPS.pc3" for formats 0-5, "" for any other format.
std::wstring PlotCfg_Pc3FileName(int format);
// "K_PDF.pmp" ... "K_EPS.pmp" for formats 0-5, "" for any other format.
std::wstring PlotCfg_PmpFileName(int format);

// The first folder of the host's plotter-configuration list
// (App_PrinterConfigFolders) that exists after an attempt to create it, and
// likewise for the paper-description list (App_PrinterDescFolders). When every
// folder of a list fails, its out value is the whole list.
void PlotCfg_PlotterFolders(std::wstring& configFolder, std::wstring& descFolder);

// Writes the configuration and the paper file of the current output format
// (App_CurPlotSetting) for the papers of the list, with the first built-in
// driver found in the host's driver folders (App_DriverFolders), and records
// the folders and paths in Plotter_Backup. True when both files were written.
// Formats outside 0-5 write nothing and report nothing. Without a driver a
// message is shown and nothing is written. A file that cannot be written is
// reported; the configuration is then removed, so that it never names a paper
// file that was not written.
bool PlotCfg_WritePc3AndPmp(const Paper_List& list);
// The same; the name under which the batch dialogs call it.
bool PlotCfg_WritePlotterFiles(const Paper_List& list);

// Writes one configuration file for the current output format, naming the
// paper file and the driver. Lowers RasterDpiSlider of the configuration
// record to VectorDpiSlider when it was larger (PDF and DWF). False when the
// file cannot be created or written.
bool PlotCfg_WritePc3(const std::wstring& pc3Path, const std::wstring& pmpPath,
                      const std::wstring& driverPath);

// The header line and the meta block shared by configuration and paper files,
// with the settings of the format.
void PlotCfg_WriteMeta(std::ostream& file, int format, const std::wstring& modelPath,
                       const std::wstring& driverPath);

// One line: the bytes of text followed by a line feed.
void PlotCfg_WriteLine(std::ostream& file, const std::string& text);
// A custom entry: "n{", the name line, the value line, "}".
void PlotCfg_WriteCustomEntry(std::ostream& file, int n, const std::string& nameLine,
                              const std::string& valueLine);

// Line texts: the plain setting key=value and the string setting key="text.
std::string PlotCfg_Setting(const std::string& key, const std::string& value);
std::string PlotCfg_StringSetting(const std::string& key, const std::string& text);
