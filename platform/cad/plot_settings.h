#pragma once
// Plot settings of layouts: the meaning of the plot fields of cad::PlotSettings
// (cad/layout.h), their switches, and the layout manager that finds and activates the
// layouts of the current drawing.
//
// The fields are changed through the plot-settings validator (cad/plot_validator.h),
// which checks them against the devices, papers and plot-style tables of the host; the
// switches below are set on the settings object itself, which has to be open for write.

#include "cad/layout.h"
#include "cad/status.h"

#include <string>

namespace cad {

// Plot types (PlotSettings::plotType).
enum class PlotType { display = 0, extents = 1, limits = 2, view = 3, window = 4, layout = 5 };

// Quarter turns of the plot on the paper, counter-clockwise (PlotSettings::plotRotation).
enum class PlotRotation { deg0 = 0, deg90 = 1, deg180 = 2, deg270 = 3 };

// Units of the paper (PlotSettings::plotPaperUnits).
enum class PlotPaperUnits { inches = 0, millimeters = 1, pixels = 2 };

// Standard scale types (PlotSettings::standardScaleType); 0 fits the plot area to the
// printable area, 16 is 1:1.
enum class StdScaleType { scaleToFit = 0, scale1To1 = 16 };

// Switches kept in PlotSettings::plotLayoutFlags.
namespace PlotFlag {
constexpr int plotViewportBorders = 1;
constexpr int showPlotStyles = 2;
constexpr int plotCentered = 4;
constexpr int plotHidden = 8; // hide paper-space objects
constexpr int useStandardScale = 16;
constexpr int plotPlotStyles = 32;
constexpr int scaleLineweights = 64;
constexpr int printLineweights = 128;
constexpr int drawViewportsFirst = 512; // plot paper space last
constexpr int modelType = 1024;
} // namespace PlotFlag

inline bool plotFlag(const PlotSettings& ps, int flag) {
    return (ps.plotLayoutFlags & flag) != 0;
}
// Sets or clears one switch; notOpenForWrite when the object is not open for write.
Status setPlotFlag(PlotSettings* ps, int flag, bool on);

inline bool printLineweights(const PlotSettings& ps) {
    return plotFlag(ps, PlotFlag::printLineweights);
}
inline bool plotPlotStyles(const PlotSettings& ps) {
    return plotFlag(ps, PlotFlag::plotPlotStyles);
}
inline bool plotCentered(const PlotSettings& ps) {
    return plotFlag(ps, PlotFlag::plotCentered);
}
inline bool useStandardScale(const PlotSettings& ps) {
    return plotFlag(ps, PlotFlag::useStandardScale);
}
inline bool plotTransparency(const PlotSettings& ps) {
    return ps.plotTransparency;
}
Status setPrintLineweights(PlotSettings* ps, bool on);
Status setPlotPlotStyles(PlotSettings* ps, bool on);
// Plot transparency (kept with the settings while the drawing is open).
Status setPlotTransparency(PlotSettings* ps, bool on);

// The paper size of the settings in their paper units, as the validator set it with the
// medium (width along the paper's x before rotation).
inline void getPlotPaperSize(const PlotSettings& ps, double& width, double& height) {
    width = ps.paperWidth;
    height = ps.paperHeight;
}

// The layouts of the current document's drawing.
class LayoutManager {
public:
    // The name of the current layout ("Model" while model space is current); empty
    // without a current document.
    std::wstring getActiveLayoutName() const;
    // The layout of a name, without regard to case (null when none), in the given drawing
    // or the current document's.
    ObjectId findLayoutNamed(const std::wstring& name, Database* db = nullptr) const;
    // The current layout's id (null without a current document).
    ObjectId getActiveLayoutId() const;
    // The block of the current layout.
    ObjectId getActiveLayoutBlockId() const;
    // Makes a layout current: in the current document's drawing as CTAB does, in a
    // drawing that no document shows (one a module made) by setting that drawing's
    // current layout. The name is looked up in the given drawing or the current
    // document's; keyNotFound for an unknown name, invalidInput for a layout of
    // another document's drawing.
    Status setCurrentLayout(const std::wstring& name, Database* db = nullptr);
    Status setCurrentLayoutId(ObjectId layoutId);

    // The host's page-setup dialog for the layout of a block record (the current layout
    // when null): the person chooses the device and then the paper, which become the
    // layout's own on OK. The stand-in asks both on the command line (as the host's
    // command-line page setup does): "?" lists, Enter keeps the current choice, a paper
    // may be given by local or canonical name, an unknown name is asked again, Esc
    // cancels and changes nothing. parent and isPageSetupDialog are the host's window
    // arguments; they change nothing here. 1 (OK) or 2 (cancelled, or no layout).
    int pageSetup(ObjectId layoutBlockId = {}, void* parent = nullptr, bool isPageSetupDialog = true);
};

LayoutManager& layoutManager();

} // namespace cad
