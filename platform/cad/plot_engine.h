#pragma once
// The plot engine and the preview engine, and the host command "-plot" in front of them.
//
// A plot renders the plot area of a layout (model space or a paper-space layout with the
// model seen through its viewports) onto the chosen paper: the area is fitted into the
// printable area or scaled as set, centred or put at its offset, turned by the plot
// rotation, and cut off at the window and at the printable area. Entities draw through
// worldDraw (custom classes included); layers that are off, frozen or not plottable are left
// out. Colours and lineweights go through the plot-style table when plot styles are on;
// without print lineweights every line is the thinnest. Colour 7 plots black. Lineweights
// are millimetres of paper; a picture (PNG, JPEG), which has pixels and no paper, takes a unit
// of the plotted space as a millimetre, so its lines keep their share of the sheet at any
// pixel count or resolution (at least one pixel).
//
// Output by device (cad/plot_devices.h): PDF pages of the paper's size; PNG and JPEG
// pictures whose paper size is their pixel size, with the configuration's resolution as
// their density and its background colour (PNG may be transparent); HPGL/2 text; EPS; a
// classic DWF stream of ASCII opcodes; printers record the job in the transcript (and write
// PostScript when their plot goes to a file). Texts use the CJK-capable "WenQuanYi Micro
// Hei", sized so that capitals measure the text's height; raster images (PNG, JPEG) are drawn
// by the cairo outputs, which draw circles, arcs and ellipses as curves (HPGL/2 and DWF get
// them as lines). The file is written whole or not at all, and every written file is
// recorded in the transcript.
//
// "-plot" asks, with "Detailed plot configuration? [Yes/No] <No>:" answered Yes:
//   Enter a layout name or [?] <current>:
//   Enter an output device name or [?] <device>:
//   Enter paper size or [?] <local paper name>:
//   Enter paper units [Inches/Millimeters/Pixels] <...>:
//   Enter drawing orientation [Portrait/Landscape] <...>:
//   Plot upside down? [Yes/No] <No>:
//   Enter plot area [Display/Extents/Limits/Window] <...>:   (layouts: Layout for Limits)
//   Enter lower left corner of window <x,y>:        (Window only)
//   Enter upper right corner of window <x,y>:
//   Enter plot scale (Plotted Millimeters=Drawing Units) or [Fit] <Fit>:   ("F", "1=100", "1:100")
//   Enter plot offset (x,y) or [Center] <Center>:
//   Plot with plot styles? [Yes/No] <Yes>:
//   Enter plot style table name or [?] (enter . for none) <table>:
//   Plot with lineweights? [Yes/No] <Yes>:
//   model space:  Enter shade plot setting [As displayed/legacy Wireframe/legacy Hidden/Visual
//   styles/Rendered] <As displayed>: layouts:      Scale lineweights with plot scale? [Yes/No] <No>:
//                 Plot paper space first? [Yes/No] <No>:
//                 Hide paperspace objects? [Yes/No] <No>:
//   Write the plot to a file [Yes/No] <N>:          (devices that are not file-only)
//   Enter file name <drawing folder\title-layout.ext>:   (file-only devices, or Yes above)
//   Save changes to page setup [Yes/No]? <N>
//   Proceed with plot [Yes/No] <Y>:
// Answered No, it asks the layout, "Enter a page setup name <>:", the device, the
// write-to-file question and file name, save changes and proceed, and plots with the
// layout's settings. Enter takes the value in <>, which comes from the layout's plot
// settings; the answers change the settings for this plot only, unless the changes are
// saved. A name that is not offered is reported ("No plot device named ...", ...) and asked
// again. A file name without extension gets the device's, one without a folder goes to the
// drawing's folder.
//
// Failures print the host's message and write no file:
//   Plot device "NAME" not found; nothing was plotted.       (the layout's device is unknown)
//   The device "None" cannot plot.
//   Paper "NAME" is not offered by "DEVICE"; nothing was plotted.
//   The plot area is empty. Nothing was plotted.
//   Cannot write the plot file "PATH": REASON; nothing was plotted.
//     (REASON from the system's answer: another program holds it open, the file "C:\Out"
//     stands where a folder should be, the folder "C:\Out" does not exist, ...)
// A file that is written is recorded as
//   plotted "PATH" with "DEVICE" on paper "LOCAL NAME" (W x H mm)
// and a printer's job, with the way the sheet lies once the plot rotation is applied, as
//   printed on "Sandbox Printer": layout "NAME", paper "A4" (210 x 297 mm), 1 copy, landscape

#include "cad/color.h"
#include "cad/layout.h"
#include "cad/object_id.h"
#include "cad/status.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace cad {

// What one sheet plots: a layout and, when set, settings that stand in for the layout's.
class PlotInfo {
public:
    PlotInfo();
    ~PlotInfo();
    PlotInfo(const PlotInfo&) = delete;
    PlotInfo& operator=(const PlotInfo&) = delete;

    void setLayout(ObjectId layoutId) {
        layout_ = layoutId;
        validated_ = false;
    }
    ObjectId layout() const { return layout_; }
    // Copies the settings to plot with in place of the layout's own.
    void setOverrideSettings(const PlotSettings* settings);
    const PlotSettings* overrideSettings() const { return override_.get(); }
    bool isValidated() const { return validated_; }
    // The settings that will be plotted (valid once validated).
    const PlotSettings& validatedSettings() const { return *validatedSettings_; }

private:
    friend class PlotInfoValidator;
    ObjectId layout_;
    std::unique_ptr<PlotSettings> override_;
    std::unique_ptr<PlotSettings> validatedSettings_;
    bool validated_ = false;
};

class PlotInfoValidator {
public:
    // Media matching: 1 disabled, 2 enabled (a paper the device lacks is replaced by the
    // device's paper of the same size, else its first), 3 and 4 as 2.
    void setMediaMatchingPolicy(int policy) { policy_ = policy; }
    int mediaMatchingPolicy() const { return policy_; }
    // Checks the settings against the device: invalidInput for a layout that cannot be
    // read, keyNotFound for an unknown device, invalidInput for a paper the device lacks
    // (when matching does not find one).
    Status validate(PlotInfo& info) const;

private:
    int policy_ = 1;
};

// The engine's protocol: begin plot, then per document begin document, per sheet begin page,
// generate graphics (begin and end), end page; end document; end plot. A step out of order
// fails with notApplicable.
class PlotEngine {
public:
    virtual ~PlotEngine();
    bool isPreview() const { return preview_; }

    Status beginPlot();
    // The document to plot: its name, copies, and with plotToFile the file's path.
    Status beginDocument(PlotInfo& info, const std::wstring& documentName, int copies = 1,
                         bool plotToFile = false, const std::wstring& fileName = L"");
    Status beginPage(PlotInfo& info, bool lastPage);
    // Renders the sheet. The preview shows it and waits until the person leaves it (see
    // createPreviewEngine).
    Status beginGenerateGraphics();
    Status endGenerateGraphics();
    Status endPage();
    Status endDocument();
    Status endPlot();

    struct Impl;

protected:
    explicit PlotEngine(bool preview);

private:
    friend Status createPreviewEngine(std::unique_ptr<PlotEngine>& engine, int flags);
    friend Status createPublishEngine(std::unique_ptr<PlotEngine>& engine);
    bool preview_;
    std::unique_ptr<Impl> impl_;
};

// A preview engine (flags as the host's: 1 normal preview). notApplicable while another
// engine exists (one plot or preview at a time).
//
// The preview shows its sheet and prints "Press ESC or ENTER to exit, or right-click to
// display shortcut menu."; it ends with the person's next answer: Enter, Esc, or a cancel
// character queued for the current document (a key watcher sends one). Keys pressed
// meanwhile reach the window-message watchers. The transcript records
//   preview: layout "NAME", device "DEVICE", paper "LOCAL NAME" (W x H units)
Status createPreviewEngine(std::unique_ptr<PlotEngine>& engine, int flags = 1);
// A plot engine that writes the documents' files.
Status createPublishEngine(std::unique_ptr<PlotEngine>& engine);
// True while an engine exists.
bool isPlotEngineBusy();

// The sheet the last preview showed.
struct PreviewRecord {
    std::wstring layout;
    std::wstring device;
    std::wstring media;      // local name
    double paperWidth = 0.0; // paper units
    double paperHeight = 0.0;
    Rgb background;  // the host's "Plot preview background"
    std::string png; // the sheet as a picture (its longer side 800 pixels)
    int count = 0;   // previews shown since the host started
    std::uint64_t points = 0; // the points of the lines and areas of the sheet it shows
};
const PreviewRecord& lastPreview();

// What became of each plot or print the host was asked for (the "-plot" command and the
// plot engine; previews are no output): written is false when nothing came out; target is
// the plot file, or the device when a sheet goes to a printer; message is the host's line
// about it. The host program counts the outputs that were not written.
struct PlotOutcome {
    bool written = false;
    std::wstring target;
    std::wstring message;
};
void setPlotOutcomeListener(std::function<void(const PlotOutcome&)> listener);
// A module's word on an output it was asked for and makes by other means than a plot (a
// drawing file it saves, a PDF other programs join), or could not make: the listener hears it
// as it hears what became of a plot.
void reportOutputOutcome(const PlotOutcome& outcome);
// Told whenever the plot machinery is put to use: the validator of plot settings (devices,
// papers, plot-style tables) and the plots themselves. The host program tells by it a command
// that sets up plots from one that does not.
void setPlotUseListener(std::function<void()> listener);

// Plots one sheet with the given settings (the layout's own when null), as the engine and
// "-plot" do. Without a file name a printer prints (the job goes to the transcript) and any
// other device fails. Failures print the host's message: keyNotFound for an unknown device,
// invalidInput for "None", a paper the device lacks or an empty plot area, fileError when
// the file cannot be written.
Status plotSheet(ObjectId layoutId, const PlotSettings* settings, const std::wstring& fileName);

// The host command "-plot" (registered with the host's own commands).
void plotCommand();

} // namespace cad
