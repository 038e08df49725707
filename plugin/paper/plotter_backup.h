// The record of the plot device a layout had before a plot run and of the
// plotter files generated for the run.
//
// Device and media are the layout's plot configuration and canonical media
// name before the run. The four paths are those of the last generated plotter
// configuration and paper file (written by PlotCfg_WritePc3AndPmp); they stay
// until the next generation, so that the generated files can be removed after
// the run.
#pragma once

#include <string>

class Plotter_Backup {
public:
    std::wstring Device;
    std::wstring Media;
    std::wstring ConfigFolder; // folder of the last generated plotter configuration
    std::wstring DescFolder;   // folder of the last generated paper file
    std::wstring ConfigPath;   // full path of the last generated plotter configuration
    std::wstring DescPath;     // full path of the last generated paper file
};

// The plug-in's one record. The object hides its type's name; the type is
// reached as `class Plotter_Backup`.
extern class Plotter_Backup Plotter_Backup;
