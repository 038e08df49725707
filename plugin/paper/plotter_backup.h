// The record of the plot device a layout had before a plot run and of the
// plotter files generated for the run.
//
// Device and media are the layout's plot configuration and canonical media
// name before the run. The four paths are those of the last generated plotter
// configuration and paper file (written by PlotCfg_WritePc3AndPmp); they stay
// until the next generation, so that the generated files can be removed after
// the run.
//
// SaveLayoutDevice remembers the current layout's device and paper before a
// run; Restore puts them back once, removes the plotter files this system
// generated and puts the plug-in folder's stock copy of the configuration in
// their place, so that no drawing points at a device that no longer exists.
#pragma once

#include <string>

class Plotter_Backup {
public:
    // Empties device and media, then reads the active layout's plot
    // configuration and canonical media name under a document lock.
    void SaveLayoutDevice();
    // Nothing when no plotter file was ever generated. Otherwise, under a
    // document lock on the current layout: the saved device and paper come
    // back (once: a restore with nothing saved since leaves the device
    // alone); a saved device that is empty or cannot be set gives "None",
    // or "无" where the host knows only that. The six generated paper files and the six
    // generated configurations are deleted (no other file of the folders) and
    // the stock configuration of the last format is copied from the plug-in
    // folder without overwriting. Nothing is reported.
    void Restore();

    std::wstring Device;
    std::wstring Media;
    bool Saved = false;        // a save since the last restore (the device may be empty)
    std::wstring ConfigFolder; // folder of the last generated plotter configuration
    std::wstring DescFolder;   // folder of the last generated paper file
    std::wstring ConfigPath;   // full path of the last generated plotter configuration
    std::wstring DescPath;     // full path of the last generated paper file
};

// The plug-in's one record. The object hides its type's name; the type is
// reached as `class Plotter_Backup`.
extern class Plotter_Backup Plotter_Backup;
