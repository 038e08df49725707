// Paper files (PMP) of the generated plotter configurations.
//
// The paper file ("K_PDF.pmp" ... "K_EPS.pmp") lists every paper of the
// current frame list as custom papers, in both orientations, with the plot
// margin built in. The local name of an entry is the paper's internal name
// ("KX_A1"), or the internal name followed by "T" for the rotated entry, so
// that a plot run selects a frame's paper by that name. Lines and blocks have
// the form of the plotter configurations (paper/plotcfg_pc3.h).
#pragma once

#include "paper/paper.h"

#include <ostream>
#include <string>

// The sizes and names of one media entry.
struct PlotCfg_Media {
    double W = 0.0;                                          // media width, millimetres
    double H = 0.0;                                          // media height
    double Left = 0.0, Bottom = 0.0, Right = 0.0, Top = 0.0; // margins
    double Area = 0.0;                                       // printable area
    std::string Name;                                        // "P_(%.2f_x_%.2f_MM)"
    std::string DescName; // "P_%.2fW_x_%.2fH_-_(%.2f,_%.2f)_x_(%.2f,_%.2f)_=%.2f_MM"
};

// The entry of a w x h sheet with all four margins m (m >= 0). Enlarged: the
// sheet grows by 2m each way and the printable area keeps the size w x h. Not
// enlarged: the margins lie inside the sheet, and become 0 when they leave no
// printable width or height.
PlotCfg_Media PlotCfg_MediaNames(double w, double h, bool enlarge, double m);

// Writes the whole paper file of the current output format (App_CurPlotSetting)
// for the papers of the list, with the margin of the current settings; the
// driver is named in its meta block. False when the file cannot be created or
// written.
bool PlotCfg_WritePmp(const Paper_List& list, const std::wstring& pmpPath, const std::wstring& driverPath);

// One entry n of the size block; the local name is written in the system ANSI
// code page.
void PlotCfg_WritePmpSize(std::ostream& file, int n, const std::wstring& localName, double w, double h,
                          bool enlarge, double m);
// One entry n of the description block.
void PlotCfg_WritePmpDescription(std::ostream& file, int n, double w, double h, bool enlarge, double m);
// One entry n of the size_names block of a paper source (PLT and EPS).
void PlotCfg_WritePmpSizeName(std::ostream& file, int n, double w, double h, bool enlarge, double m);
