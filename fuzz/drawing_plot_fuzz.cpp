// libFuzzer target for a drawing opened in the host and plotted: every input is a drawing file
// (DXF, ASCII or binary), opened as the host opens a file (so that its spaces have their
// spatial index). Model space and the first paper-space layout (one is made when the drawing
// has none, and given a viewport onto the model when it has none) are each plotted by a window
// to PDF and to PNG through plotSheet, with the layout's own settings for everything else
// (scale, rotation, origin, centring, flags, plot-style table). The window is the one the
// layout stores, else the drawing's extents (model) or the layout's limits (paper space), and
// 0,0 to 100,100 when that makes no area.
// Pictures of raster images are found beside the drawing: the input folder holds a PNG and a
// JPEG under a few names ("image.png", "a.png", "image.jpg", "a.jpg").
//
// What the plot promises is checked: a plot reported as written (by its status and to the
// outcome listener alike) leaves a whole file of its kind, a PNG of the paper's pixels; a
// refused one leaves no file and says why on the command line.
//
// A layout that names a device of its own (a missing one, or "Broken.pc3", a damaged file the
// sandbox holds) is plotted with it too, under the same promises.
//
// The sheet of each PDF plot is also written by the other writers (DWF, HPGL/2 for PLT,
// PostScript, a printer's PostScript) and shown as a preview picture: a sheet drawn whole gives a file that starts as
// its kind does, and a preview of the size asked. A PDF sheet of 256 points or more is taken as
// a large one (compressed as it is made, its strokes around its texts written by the writer's
// own streams), so that the sheets of small inputs take that way too.

#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/document.h"
#include "cad/host.h"
#include "cad/layout.h"
#include "cad/other_entities.h"
#include "cad/plot_engine.h"
#include "cad/plot_settings.h"
#include "cad/plot/render.h"
#include "cad/plot_validator.h"
#include "cad/symbol_tables.h"
#include "fuzz_support.h"
#include "os/codepage.h"
#include "os/picture.h"
#include "support/large_picture.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const wchar_t* const kFolder = L"C:\\In";
const wchar_t* const kDrawing = L"C:\\In\\drawing.dxf";
const wchar_t* const kPdfDevice = L"DWG To PDF.pc3";
const wchar_t* const kPdfMedia = L"ISO_full_bleed_A4_(297.00_x_210.00_MM)";
const wchar_t* const kPngDevice = L"PublishToWeb PNG.pc3";
const wchar_t* const kPngMedia = L"SVGA_(800.00_x_600.00_Pixels)";

[[noreturn]] void finding(const std::string& what) {
    std::fprintf(stderr, "plot: %s\ncommand line:\n%s\n", what.c_str(), os::toUtf8(cad::commandLineText()).c_str());
    std::abort();
}

void setUp() {
    cad::plot::setManyPdfPoints(256);
    fuzzsupport::openSandbox();
    if (cad::setUpHostSandbox() != cad::Status::ok) std::abort();
    if (os::createFolders(kFolder) != os::Status::ok) std::abort();
    // The pictures a drawing's images may name: a striped PNG and a progressive JPEG.
    const std::string png = testsupport::stripedPng(64, 48, 4, 0xFF0000, 0x0000FF);
    const std::string jpeg = testsupport::solidJpeg(40, 30, {30, 160, 60}, false, true);
    for (const wchar_t* name : {L"image.png", L"a.png"})
        if (os::writeFile(std::wstring(kFolder) + L"\\" + name, png) != os::Status::ok) std::abort();
    for (const wchar_t* name : {L"image.jpg", L"a.jpg"})
        if (os::writeFile(std::wstring(kFolder) + L"\\" + name, jpeg) != os::Status::ok) std::abort();
    // A device file that cannot be read as one, for a layout that names it.
    if (os::writeFile(cad::hostFolders().plotters + L"\\Broken.pc3", "PIAFILEVERSION_2.0,PC3VER1\nmeta{\n") !=
        os::Status::ok)
        std::abort();
}

// A layout that names a device of its own other than those plotted with anyway is plotted with
// it too.
bool namesOwnDevice(cad::ObjectId layoutId) {
    auto* layout = dynamic_cast<cad::Layout*>(layoutId.database() ? layoutId.database()->peek(layoutId) : nullptr);
    if (!layout) return false;
    const std::wstring& device = layout->plotConfigurationName;
    return !device.empty() && device != L"None" && device != kPdfDevice && device != kPngDevice;
}

struct Outcome {
    bool told = false;
    bool written = false;
};

// The window of a layout's own settings, when it makes an area.
bool storedWindow(const cad::Layout& layout, double w[4]) {
    w[0] = layout.plotWindowMin.x, w[1] = layout.plotWindowMin.y;
    w[2] = layout.plotWindowMax.x, w[3] = layout.plotWindowMax.y;
    return std::isfinite(w[0]) && std::isfinite(w[1]) && std::isfinite(w[2]) && std::isfinite(w[3]) &&
           w[0] != w[2] && w[1] != w[3];
}

// The sheet of a PDF plot written by the other writers and shown as a preview.
void writeOtherwise(cad::ObjectId layoutId, const cad::PlotSettings& ps) {
    cad::DeviceInfo device;
    if (cad::findPlotDevice(kPdfDevice, device) != cad::Status::ok) finding("the PDF device is missing");
    const cad::MediaInfo* media = device.findMedia(kPdfMedia);
    if (!media) finding("the PDF device's paper is missing");
    cad::plot::Sheet sheet;
    std::wstring message;
    if (cad::plot::buildSheet(layoutId, ps, device, *media, sheet, message) != cad::Status::ok) return;
    const std::pair<cad::DeviceKind, const char*> kinds[] = {
        {cad::DeviceKind::dwf, "(DWF"}, {cad::DeviceKind::hpgl, "IN;"}, {cad::DeviceKind::postscript, "%!PS"},
        {cad::DeviceKind::printer, "%!PS"}};
    for (const auto& [kind, start] : kinds) {
        std::string bytes;
        if (cad::plot::writeSheet(sheet, kind, bytes) == cad::Status::ok && bytes.rfind(start, 0) != 0)
            finding(std::string("a sheet written whole does not start as its kind: ") + start);
    }
    std::string png;
    constexpr int kSide = 300;
    if (cad::plot::previewPicture(sheet, cad::Rgb{33, 40, 48}, kSide, png) == cad::Status::ok) {
        os::PictureHeader header;
        if (os::readPictureHeader(png, header) != os::PictureResult::ok ||
            std::max(header.width, header.height) != kSide)
            finding("a preview is not a picture of the size asked");
    }
}

// A layout plotted by a window to PDF or PNG, or (own) with the device and paper it names
// itself, which may be missing or damaged ("Broken.pc3" is).
void plotOne(cad::ObjectId layoutId, const double window[4], bool pdf, Outcome& outcome, bool own = false) {
    auto* layout = dynamic_cast<cad::Layout*>(layoutId.database() ? layoutId.database()->peek(layoutId) : nullptr);
    if (!layout) return;
    cad::PlotSettings ps;
    ps.copyPlotSettingsFrom(*layout);
    cad::PlotSettingsValidator& v = cad::plotSettingsValidator();
    if (!own && v.setPlotCfgName(&ps, pdf ? kPdfDevice : kPngDevice, pdf ? kPdfMedia : kPngMedia) != cad::Status::ok)
        finding("the default device or its paper is missing");
    if (v.setPlotWindowArea(&ps, window[0], window[1], window[2], window[3]) != cad::Status::ok &&
        v.setPlotWindowArea(&ps, 0, 0, 100, 100) != cad::Status::ok)
        finding("a plain window is refused");
    v.setPlotType(&ps, cad::PlotType::window);
    const std::wstring file = std::wstring(kFolder) + (pdf ? L"\\out.pdf" : L"\\out.png");
    os::deleteFile(file);
    cad::clearCommandLineText();
    outcome = Outcome();
    const cad::Status s = cad::plotSheet(layoutId, &ps, file);
    if (!outcome.told) finding("the plot told the listener nothing");
    if (outcome.written != (s == cad::Status::ok)) finding("the listener was told otherwise than the status says");
    if (s != cad::Status::ok) {
        if (os::exists(file)) finding("a plot that failed left a file");
        if (cad::commandLineText().empty()) finding("a plot that failed said nothing");
        return;
    }
    const std::string bytes = fuzzsupport::slurp(file);
    if (own) {
        if (bytes.empty()) finding("a plot with the layout's own device reported as plotted left no file");
        return;
    }
    if (pdf) writeOtherwise(layoutId, ps);
    if (pdf) {
        if (bytes.rfind("%PDF-", 0) != 0 || bytes.find("%%EOF", bytes.size() > 32 ? bytes.size() - 32 : 0) == std::string::npos)
            finding("a PDF reported as plotted is not whole");
    } else {
        os::PictureHeader header;
        if (os::readPictureHeader(bytes, header) != os::PictureResult::ok || bytes.rfind("\x89PNG", 0) != 0 ||
            std::int64_t(header.width) * header.height != 800 * 600)
            finding("a PNG reported as plotted is not a picture of the paper's pixels");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Outcome outcome;
    static bool ready = [] {
        setUp();
        cad::setPlotOutcomeListener([](const cad::PlotOutcome& o) {
            outcome.told = true;
            outcome.written = o.written;
        });
        return true;
    }();
    (void)ready;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (os::writeFile(kDrawing, bytes) != os::Status::ok) std::abort();
    cad::DocumentManager& docs = cad::docManager();
    cad::Document* doc = nullptr;
    if (docs.openDocument(kDrawing, doc) != cad::Status::ok || !doc) return 0;
    docs.setCurDocument(doc);
    docs.lockDocument(doc);
    cad::Database* db = doc->database();

    // Model space by the window it stores, else the drawing's extents.
    cad::ObjectId model, paper;
    for (cad::ObjectId id : db->layoutIds()) {
        auto* layout = dynamic_cast<cad::Layout*>(db->peek(id));
        if (!layout) continue;
        if (layout->isModelLayout()) {
            if (model.isNull()) model = id;
        } else if (paper.isNull()) {
            paper = id;
        }
    }
    double window[4];
    if (!model.isNull()) {
        auto* layout = dynamic_cast<cad::Layout*>(db->peek(model));
        if (!storedWindow(*layout, window)) {
            cad::Point3d lo = db->extmin(), hi = db->extmax();
            if (!(lo.x < hi.x && lo.y < hi.y) && db->updateExt() == cad::Status::ok) lo = db->extmin(), hi = db->extmax();
            window[0] = lo.x, window[1] = lo.y, window[2] = hi.x, window[3] = hi.y;
        }
        plotOne(model, window, true, outcome);
        plotOne(model, window, false, outcome);
        if (namesOwnDevice(model)) plotOne(model, window, true, outcome, true);
    }

    // A paper-space layout with a viewport onto the model.
    if (paper.isNull()) {
        cad::ObjectId block;
        if (db->createLayout(L"Fuzz", paper, block) != cad::Status::ok) paper = cad::ObjectId();
    }
    if (auto* layout = paper.isNull() ? nullptr : dynamic_cast<cad::Layout*>(db->peek(paper))) {
        bool hasViewport = false;
        if (auto* space = dynamic_cast<cad::BlockTableRecord*>(db->peek(layout->getBlockTableRecordId())))
            for (cad::ObjectId id : space->allEntityIds())
                if (auto* vp = dynamic_cast<cad::Viewport*>(db->peek(id)); vp && !vp->isErased() && vp->number() != 1)
                    hasViewport = true;
        if (!hasViewport) {
            cad::ObjectPtr<cad::BlockTableRecord> space(layout->getBlockTableRecordId(), cad::OpenMode::forWrite);
            if (space) {
                auto* vp = new cad::Viewport;
                vp->setCenterPoint(cad::Point3d(150, 100, 0));
                vp->setWidth(200);
                vp->setHeight(150);
                cad::Point3d lo = db->extmin(), hi = db->extmax();
                if (lo.x < hi.x && lo.y < hi.y && std::isfinite(hi.x - lo.x) && std::isfinite(hi.y - lo.y)) {
                    vp->setViewCenter(cad::Point2d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2));
                    vp->setViewHeight(std::max(hi.y - lo.y, (hi.x - lo.x) * 0.75));
                }
                if (space->appendAcDbEntity(vp) == cad::Status::ok) vp->close();
                else delete vp;
            }
        }
        if (!storedWindow(*layout, window)) {
            window[0] = layout->limMin.x, window[1] = layout->limMin.y;
            window[2] = layout->limMax.x, window[3] = layout->limMax.y;
        }
        plotOne(paper, window, true, outcome);
        plotOne(paper, window, false, outcome);
        if (namesOwnDevice(paper)) plotOne(paper, window, true, outcome, true);
    }
    docs.unlockDocument(doc);
    docs.closeDocument(doc);
    cad::clearCommandLineText();
    return 0;
}
