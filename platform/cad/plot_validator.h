#pragma once
// The plot-settings validator: the devices, papers and plot-style tables the host offers,
// and the checked changes of a layout's plot settings.
//
// Devices, in this order:
//   "None";
//   the printers of the system (the sandbox has one, "Sandbox Printer");
//   the plotter configurations (.pc3) of the host's plotter folders (environment value
//   PrinterConfigDir, ";"-separated): the files directly in a folder first, then those of
//   its subfolders, each name once (the first one found wins), sorted by name.
// The sandbox host brings its default configurations ("DWG To PDF.pc3", "DWF6 ePlot.pc3",
// "PublishToWeb JPG.pc3", "PublishToWeb PNG.pc3"), written when the host is set up.
//
// A plotter configuration is the host's text form of PC3 files: a header line, then blocks
// ("name{" ... "}") of settings ("key=value", a string value after a double quote with no
// closing quote), texts in the system ANSI code page. Its meta block names the plot driver
// (driver_pathname: pdfplot*.hdi for PDF, dwfplot*.hdi for DWF, raster*.hdi for PNG or
// JPEG by canonical_model_name "png" / "jfif", hpgl*.hdi for HPGL/2, ps*.hdi for
// PostScript written as EPS), whether it plots to files only (file_only), and the paper
// file (user_defined_model_pathname; when that path does not exist, the file of that name
// in the paper-file folders, environment value PrinterDescDir).
//
// Papers of a device: the custom papers of its paper file first (PMP "size" entries: name
// is the canonical name, localized_name the local one; their sizes and printable areas from
// the "description" entry their media_description_name names), then the driver's standard
// papers (ISO full-bleed A0 to A4 in both orientations for the vector drivers, VGA to UXGA
// for the raster driver, ISO A4 and A3 for the printer). A raster device's paper sizes are
// pixel counts; every other device's are millimetres.
//
// Plot-style tables: the .ctb files of the plot-style folders (environment value
// PrinterStyleSheetDir), or the .stb files when the drawing's PSTYLEMODE is 0, sorted by
// name, each name once.
//
// The lists are read from the folders on every call, so a file written a moment ago is
// seen at once; refreshLists is kept for callers that follow the host's protocol.

#include "cad/layout.h"
#include "cad/plot_settings.h"
#include "cad/status.h"

#include <string>
#include <vector>

namespace cad {

class PlotSettingsValidator {
public:
    // Names of the devices (see above).
    Status plotDeviceList(std::vector<std::wstring>& devices) const;
    // Canonical names of the papers of the settings' device; keyNotFound for a device that
    // does not exist.
    Status canonicalMediaNameList(const PlotSettings* ps, std::vector<std::wstring>& names) const;
    // The local name of a canonical paper name of the settings' device; keyNotFound when
    // the device has no such paper.
    Status getLocaleMediaName(const PlotSettings* ps, const std::wstring& canonical,
                              std::wstring& local) const;
    // The local name of the paper at an index of the list canonicalMediaNameList gave for
    // the settings; the device that list was read from serves again, so that the names of
    // a whole list cost one reading of the device. invalidInput for an index outside the
    // list.
    Status getLocaleMediaName(const PlotSettings* ps, int index, std::wstring& local) const;
    // Names of the plot-style tables.
    Status plotStyleSheetList(std::vector<std::wstring>& names) const;
    // Reads the folders again (the lists are always current; see above).
    Status refreshLists(const PlotSettings* ps);

    // The changes. Every one needs the settings open for write (notOpenForWrite) and changes
    // nothing when it fails.
    // The device (found without regard to case; "无" names "None"); with a paper name the
    // paper too. Without one the current paper is kept when the device has it, else the
    // configuration's own default paper, else the device's first. Paper size, printable
    // margins and paper units follow the paper. invalidInput for an unknown device or paper.
    Status setPlotCfgName(PlotSettings* ps, const std::wstring& device, const std::wstring& media = L"");
    // A paper of the settings' device by canonical name (without regard to case);
    // invalidInput when the device has no such paper.
    Status setCanonicalMediaName(PlotSettings* ps, const std::wstring& media);
    // A plot-style table of the list (without regard to case), or "" for none;
    // invalidInput for a name the list does not have.
    Status setCurrentStyleSheet(PlotSettings* ps, const std::wstring& name);
    // The plot window in the display coordinates of the plotted space; invalidInput when
    // the corners make no area.
    Status setPlotWindowArea(PlotSettings* ps, double xmin, double ymin, double xmax, double ymax);
    Status setPlotType(PlotSettings* ps, PlotType type);
    Status setPlotCentered(PlotSettings* ps, bool centered);
    Status setUseStandardScale(PlotSettings* ps, bool use);
    Status setStdScaleType(PlotSettings* ps, StdScaleType type);
    // Plotted paper units per drawing unit as numerator / denominator (both above 0).
    Status setCustomPrintScale(PlotSettings* ps, double numerator, double denominator);
    Status setPlotRotation(PlotSettings* ps, PlotRotation rotation);
    Status setPlotOrigin(PlotSettings* ps, double x, double y);
    Status setPlotPaperUnits(PlotSettings* ps, PlotPaperUnits units);
};

// The host's validator (the one of its application services).
PlotSettingsValidator& plotSettingsValidator();

} // namespace cad
