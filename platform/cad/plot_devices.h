#pragma once
// The plot devices of the host as the plot engine sees them: what a device writes, its
// papers, its resolution and background; the plot-style tables with their colours and
// lineweights; and the host's default plotter configurations. The file forms are told in
// cad/plot_validator.h.

#include "cad/color.h"
#include "cad/status.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cad {

// What a device produces.
enum class DeviceKind {
    none,       // "None": cannot plot
    pdf,        // PDF pages
    dwf,        // a classic DWF stream
    png,        // PNG pictures
    jpeg,       // JPEG pictures
    hpgl,       // HPGL/2 plot files
    postscript, // encapsulated PostScript
    printer,    // a printer of the system (PostScript when its plot goes to a file)
};

struct MediaInfo {
    std::wstring canonicalName;
    std::wstring localName;
    double width = 0.0, height = 0.0; // paper units
    // Printable area: lower-left and upper-right corners on the paper.
    double printLeft = 0.0, printBottom = 0.0, printRight = 0.0, printTop = 0.0;
    bool pixels = false; // sizes are pixel counts (raster devices)
};

struct DeviceInfo {
    std::wstring name;       // as listed ("K_PDF.pc3", "None", "Sandbox Printer")
    std::wstring pc3Path;    // the configuration file (empty for None and printers)
    std::wstring driverPath; // the driver the configuration names
    std::wstring pmpPath;    // the paper file found for it (empty when none)
    DeviceKind kind = DeviceKind::none;
    bool fileOnly = false; // plots only to files (the host asks no write-to-file question)
    std::vector<MediaInfo> media;
    std::wstring defaultMedia; // canonical name of the configuration's own paper (may be absent from media)
    double resolution = 600.0; // dots per inch (the density pictures state)
    Rgb background{255, 255, 255};
    bool transparentBackground = false;

    // The file extension of its plots, without the dot ("pdf", "dwf", "png", "jpg", "plt", "eps").
    std::wstring extension() const;
    const MediaInfo* findMedia(const std::wstring& canonicalName) const;
    // A paper by local name, then by canonical name, without regard to case.
    const MediaInfo* findMediaByAnyName(const std::wstring& name) const;
};

// The name of the sandbox's printer.
inline constexpr const wchar_t* kSandboxPrinter = L"Sandbox Printer";

// Whether the system has its printer (it has, and has it again after resetHost). A machine
// without printers lists no printer among the devices, and the printer's name is then as
// unknown as any other name.
void setSandboxPrinterInstalled(bool installed);
bool sandboxPrinterInstalled();

// A device by its listed name (without regard to case; "无" names "None"). keyNotFound for
// a device the host does not have; fileError for a configuration it cannot read.
Status findPlotDevice(const std::wstring& name, DeviceInfo& device);

// One style of a colour-dependent plot-style table.
struct PlotStyle {
    std::uint32_t color = 0xFFFFFFFFu; // raw colour: 0xC3RRGGBB an RGB colour, 0xC2....II an index
    int colorPolicy = 1;               // 1 dither, 2 grey scale, 4 use the style's colour
    int lineweight = 0;                // 0 the object's own, v > 0 entry v - 1 of the table
};

struct PlotStyleTable {
    std::wstring path;
    std::vector<PlotStyle> styles;   // one per index colour 1..255 (style i for colour i + 1)
    std::vector<double> lineweights; // millimetres
    // The plotted colour of an object colour (index colour of the object, its RGB).
    Rgb plotColor(int colorIndex, const Rgb& objectColor) const;
    // The plotted lineweight in millimetres of an object colour, or a negative value when the
    // object's own lineweight is kept.
    double plotLineweight(int colorIndex) const;
};

// Reads a colour-dependent table by name from the plot-style folders (the first folder that
// has it). keyNotFound when no folder has it; fileError when it cannot be read.
Status readPlotStyleTable(const std::wstring& name, PlotStyleTable& table);

// Writes the host's default plotter configurations into the first plotter folder, where
// missing (configurations a user changed stay). Part of setting up the sandbox's host.
Status setUpDefaultPlotters();

} // namespace cad
