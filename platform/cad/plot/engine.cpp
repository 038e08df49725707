// Plot info and its validator, one sheet's plot, and the plot and preview engines.
#include "cad/plot_engine.h"

#include "../src/internal.h"
#include "cad/command_line.h"
#include "cad/editor.h"
#include "cad/plot_devices.h"
#include "cad/plot_validator.h"
#include "cad/sysvars.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "plot_internal.h"
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace cad {

namespace {

// Rounds to hundredths before %g prints it, so 210.125 becomes 210.13 and 297.004 becomes 297; %g
// keeps six significant digits and drops trailing zeros.
std::wstring sizeText(double v) {
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%g", std::round(v * 100) / 100);
    return buf;
}

// Gives the paper's quoted local name and its size, in pixels or millimetres depending on the
// media's pixels flag, e.g. "A4" (210 x 297 mm).
std::wstring paperText(const MediaInfo& m) {
    return L"\"" + m.localName + L"\" (" + sizeText(m.width) + L" x " + sizeText(m.height) +
           (m.pixels ? L" pixels)" : L" mm)");
}

// Keeps the text of the latest hostMessage call until the next one replaces it; outcome reads it
// to attach to what the listener is told.
std::wstring& lastHostMessage() {
    static std::wstring m;
    return m;
}

// Empty until setPlotOutcomeListener fills it; while empty, outcome and reportOutputOutcome tell
// no one.
std::function<void(const PlotOutcome&)>& outcomeListener() {
    static std::function<void(const PlotOutcome&)> l;
    return l;
}

// The host's messages about a plot are written whatever the command echo says.
void hostMessage(const std::wstring& text) {
    // Stored before it is reported, so an outcome sent during or after the report carries this
    // text.
    lastHostMessage() = text;
    reportLine(text);
}

// Tells the listener what became of one output, with the host's last message about it.
Status outcome(Status s, const std::wstring& fileName, const std::wstring& device) {
    // Success means exactly Status::ok; the output is named by the file name, or by the device
    // when no file name was given. The status is returned unchanged so callers can wrap their
    // return in this call.
    if (outcomeListener())
        outcomeListener()({s == Status::ok, fileName.empty() ? device : fileName, lastHostMessage()});
    return s;
}

// The settings of a layout as a free copy.
bool settingsOf(ObjectId layoutId, PlotSettings& out) {
    // False when the id does not resolve to a Layout; out is then left untouched.
    auto* layout = peekAs<Layout>(layoutId);
    if (!layout) return false;
    out.copyPlotSettingsFrom(*layout);
    return true;
}

// What prepare fills for one sheet: the device found by name, its paper (null until prepare finds
// it), and the sheet built for them.
struct Prepared {
    DeviceInfo device;
    const MediaInfo* media = nullptr;
    plot::Sheet sheet;
    bool landscape = false; // the sheet as it comes out of the device
};

// The longer side of a preview's picture, in pixels.
constexpr int kPreviewSide = 800;

// pictureSide: the longer side in pixels of the picture the sheet is drawn for, when that is
// not the device's own output (a preview); the sheet is then generated no finer than its pixel.
Status prepare(ObjectId layoutId, const PlotSettings& ps, Prepared& p, int pictureSide = 0) {
    plot::newSheet();
    if (findPlotDevice(ps.plotConfigurationName, p.device) != Status::ok) {
        hostMessage(L"Plot device \"" + ps.plotConfigurationName + L"\" not found; nothing was plotted.");
        return Status::keyNotFound;
    }
    if (p.device.kind == DeviceKind::none) {
        hostMessage(L"The device \"" + p.device.name + L"\" cannot plot.");
        return Status::invalidInput;
    }
    p.media = p.device.findMedia(ps.canonicalMediaName);
    if (!p.media) {
        hostMessage(L"Paper \"" + ps.canonicalMediaName + L"\" is not offered by \"" + p.device.name +
                    L"\"; nothing was plotted.");
        return Status::invalidInput;
    }
    // Rotation flips the paper's own orientation only for odd quarter turns: a 210 x 297 paper is
    // portrait, becomes landscape at rotation 1 and stays portrait at rotation 2.
    p.landscape = (p.media->width >= p.media->height) != ((ps.plotRotation & 1) != 0);
    // Zero unless a picture side is given. For a 420 mm paper and an 800-pixel picture, one
    // picture pixel is 0.525 mm; a 600 dpi device pixel is about 0.042 mm, so detail becomes
    // 0.525. A pixel paper of 1600 over 800 gives 2 against a device pixel of 1.
    double detail = 0.0;
    if (pictureSide > 0) {
        const double pixel = std::max(p.media->width, p.media->height) / pictureSide;
        const double dpi = p.device.resolution > 0 ? p.device.resolution : 600.0;
        const double devicePixel = p.media->pixels ? 1.0 : 25.4 / dpi;
        if (pixel > devicePixel) detail = pixel;
    }
    std::wstring message;
    // buildSheet leaves its reason in message, which gets the closing sentence appended.
    if (plot::buildSheet(layoutId, ps, p.device, *p.media, p.sheet, message, detail) != Status::ok) {
        hostMessage(message + L" Nothing was plotted.");
        return Status::invalidInput;
    }
    return Status::ok;
}

// Why the file at path could not be written, from the system's answer (the status of the
// write) and, where the answer is that a part of the path was not found, from what stands
// along the path: the nearest folder of it that is a file, or the folder that is missing.
std::wstring whyNotWritten(const std::wstring& path, os::Status status) {
    // Cuts at the last slash or backslash; a cut before index 3 gives empty, so "C:\a\b\f.pdf"
    // yields "C:\a\b", then "C:\a", then empty, and the drive root is never looked at.
    auto folderOf = [](const std::wstring& p) {
        const std::size_t cut = p.find_last_of(L"\\/");
        return cut == std::wstring::npos || cut < 3 ? std::wstring() : p.substr(0, cut);
    };
    switch (status) {
    case os::Status::sharingViolation:
        return L"another program holds it open";
    case os::Status::accessDenied:
        // A folder at the path itself, then a read-only file, is named before the general answer;
        // the read-only test counts only when it succeeds.
        if (os::pathKind(path) == os::PathKind::folder) return L"a folder of that name stands there";
        if (bool readOnly = false; os::isReadOnly(path, readOnly) == os::Status::ok && readOnly)
            return L"the file is read-only";
        return L"access to it is denied";
    case os::Status::notFound: {
        const std::wstring folder = folderOf(path);
        // Walks up from the file's folder and stops at the first folder that exists; a file found
        // on the way is the cause, else the immediate folder is reported missing.
        for (std::wstring p = folder; !p.empty(); p = folderOf(p)) {
            const os::PathKind kind = os::pathKind(p);
            if (kind == os::PathKind::file) return L"the file \"" + p + L"\" stands where a folder should be";
            if (kind == os::PathKind::folder) break;
        }
        return folder.empty() ? L"its folder does not exist"
                              : L"the folder \"" + folder + L"\" does not exist";
    }
    case os::Status::driveNotMapped:
        return L"its drive does not exist";
    case os::Status::invalidPath:
        return L"the path is not valid";
    case os::Status::nameTooLong:
    case os::Status::reservedName: {
        std::wstring reason;
        // The reason is whatever os::checkNewName writes for the name.
        os::checkNewName(path, &reason);
        return reason;
    }
    default:
        return L"the system could not write it (" + os::fromUtf8(os::statusName(status)) + L")";
    }
}

// Empty when the id is not a Layout.
std::wstring layoutNameOf(ObjectId id) {
    auto* layout = peekAs<Layout>(id);
    return layout ? layout->getLayoutName() : std::wstring();
}

// A printer given no file name takes the first branch and only reports the job: layout, paper,
// copies and orientation; writeSheet is not called on that branch.
Status plotPrepared(ObjectId layoutId, const Prepared& p, const std::wstring& fileName, int copies) {
    if (p.device.kind == DeviceKind::printer && fileName.empty()) {
        hostMessage(L"printed on \"" + p.device.name + L"\": layout \"" + layoutNameOf(layoutId) +
                    L"\", paper " + paperText(*p.media) + L", " + std::to_wstring(copies) +
                    (copies == 1 ? L" copy" : L" copies") + (p.landscape ? L", landscape" : L", portrait"));
        return Status::ok;
    }
    // Every other case needs a file name.
    if (fileName.empty()) {
        hostMessage(L"No plot file name was given; nothing was plotted.");
        return Status::invalidInput;
    }
    std::string bytes;
    // A sheet the writer could not draw whole is not written: a file that lacks part of the
    // sheet would pass for the plot.
    if (plot::writeSheet(p.sheet, p.device.kind, bytes) != Status::ok) {
        hostMessage(L"The sheet for \"" + fileName + L"\" could not be drawn whole; nothing was plotted.");
        return Status::fileError;
    }
    if (os::Status written = os::writeFile(fileName, bytes); written != os::Status::ok) {
        hostMessage(L"Cannot write the plot file \"" + fileName + L"\": " + whyNotWritten(fileName, written) +
                    L"; nothing was plotted.");
        return Status::fileError;
    }
    hostMessage(L"plotted \"" + fileName + L"\" with \"" + p.device.name + L"\" on paper " +
                paperText(*p.media));
    return Status::ok;
}

// Set by the PlotEngine constructor and cleared by its destructor; the create functions refuse
// while it is set.
bool& engineBusy() {
    static bool busy = false;
    return busy;
}

// Overwritten by each preview and read through lastPreview; its count grows by one per preview.
PreviewRecord& previewRecord() {
    static PreviewRecord r;
    return r;
}

// The variable is read as a decimal integer with red in its low byte: 255 gives pure red, 16777215
// white. Text wcstol cannot parse reads as 0, black; no variable or an empty one keeps white.
Rgb previewBackground() {
    std::wstring text;
    Rgb c{255, 255, 255};
    if (getEnv(L"Plot preview background", text) == Status::ok && !text.empty()) {
        long v = std::wcstol(text.c_str(), nullptr, 10);
        c = {std::uint8_t(v & 255), std::uint8_t((v >> 8) & 255), std::uint8_t((v >> 16) & 255)};
    }
    return c;
}

} // namespace

// Plot use is noted before anything can fail. Without settings the layout's own are copied; one
// copy is plotted, and every return passes through outcome.
Status plotSheet(ObjectId layoutId, const PlotSettings* settings, const std::wstring& fileName) {
    plot::notePlotUse();
    PlotSettings own;
    if (!settings) {
        if (!settingsOf(layoutId, own)) {
            hostMessage(L"The layout cannot be read; nothing was plotted.");
            return outcome(Status::invalidInput, fileName, std::wstring());
        }
        settings = &own;
    }
    Prepared p;
    if (Status s = prepare(layoutId, *settings, p); s != Status::ok)
        return outcome(s, fileName, settings->plotConfigurationName);
    return outcome(plotPrepared(layoutId, p, fileName, 1), fileName, p.device.name);
}

// Reported as keyNotFound with no file name, so the listener names the device.
void plot::stoppedPlot(const std::wstring& device, const std::wstring& message) {
    hostMessage(message);
    outcome(Status::keyNotFound, std::wstring(), device);
}

void setPlotOutcomeListener(std::function<void(const PlotOutcome&)> listener) {
    outcomeListener() = std::move(listener);
}

// Passes the outcome as given; the host's last message is not added.
void reportOutputOutcome(const PlotOutcome& outcome) {
    if (outcomeListener()) outcomeListener()(outcome);
}

namespace {
std::function<void()>& useListener() {
    static std::function<void()> l;
    return l;
}
} // namespace

void setPlotUseListener(std::function<void()> listener) {
    useListener() = std::move(listener);
}

void plot::notePlotUse() {
    if (useListener()) useListener()();
}

// ---- plot info ----

PlotInfo::PlotInfo() = default;
PlotInfo::~PlotInfo() = default;

// Any change, even to none, drops the validation; the settings are copied into the info's own
// object, and null removes the override.
void PlotInfo::setOverrideSettings(const PlotSettings* settings) {
    validated_ = false;
    if (!settings) {
        override_.reset();
        return;
    }
    override_ = std::make_unique<PlotSettings>();
    override_->copyPlotSettingsFrom(*settings);
}

// validated_ is cleared first, so any failing return leaves the info unvalidated. With policy_ of
// 2 or more, paper missing by name is matched by size within 0.01 mm, else the device's first
// paper; on success the found paper's canonical name is set on the settings, which the info then
// owns.
Status PlotInfoValidator::validate(PlotInfo& info) const {
    info.validated_ = false;
    auto settings = std::make_unique<PlotSettings>();
    if (info.override_)
        settings->copyPlotSettingsFrom(*info.override_);
    else if (!settingsOf(info.layout_, *settings))
        return Status::invalidInput;
    // Checked even when an override supplies the settings, since the plot needs the layout itself.
    if (!peekAs<Layout>(info.layout_)) return Status::invalidInput;
    DeviceInfo device;
    if (findPlotDevice(settings->plotConfigurationName, device) != Status::ok) return Status::keyNotFound;
    const MediaInfo* media = device.findMedia(settings->canonicalMediaName);
    if (!media && policy_ >= 2) {
        // Matching: the device's paper of the same size, else its first.
        for (const auto& m : device.media)
            if (std::fabs(m.width - settings->paperWidth) < 0.01 &&
                std::fabs(m.height - settings->paperHeight) < 0.01) {
                media = &m;
                break;
            }
        if (!media && !device.media.empty()) media = &device.media.front();
    }
    if (!media) return Status::invalidInput;
    if (plotSettingsValidator().setCanonicalMediaName(settings.get(), media->canonicalName) != Status::ok)
        return Status::invalidInput;
    info.validatedSettings_ = std::move(settings);
    info.validated_ = true;
    return Status::ok;
}

// ---- engines ----

struct PlotEngine::Impl {
    // The calls must go beginPlot, beginDocument, beginPage, beginGenerateGraphics,
    // endGenerateGraphics, endPage, endDocument, endPlot; each out of turn returns notApplicable.
    // Documents and pages may repeat, a document may end without pages and a plot without
    // documents.
    enum class Stage { created, plot, document, page, graphics, pageDone, documentDone, ended };
    Stage stage = Stage::created;
    std::wstring documentName;
    int copies = 1;
    bool toFile = false;
    std::wstring fileName;
    ObjectId layout;
    std::unique_ptr<PlotSettings> settings;
};

// Marks the single engine slot taken until this engine is destroyed.
PlotEngine::PlotEngine(bool preview) : preview_(preview), impl_(std::make_unique<Impl>()) {
    engineBusy() = true;
}

PlotEngine::~PlotEngine() {
    engineBusy() = false;
}

Status PlotEngine::beginPlot() {
    if (impl_->stage != Impl::Stage::created) return Status::notApplicable;
    impl_->stage = Impl::Stage::plot;
    return Status::ok;
}

Status PlotEngine::beginDocument(PlotInfo& info, const std::wstring& documentName, int copies,
                                 bool plotToFile, const std::wstring& fileName) {
    if (impl_->stage != Impl::Stage::plot && impl_->stage != Impl::Stage::documentDone)
        return Status::notApplicable;
    if (!info.isValidated()) return Status::invalidInput;
    impl_->documentName = documentName;
    // Fewer than one copy, e.g. 0 or -3, is taken as one.
    impl_->copies = copies < 1 ? 1 : copies;
    impl_->toFile = plotToFile;
    impl_->fileName = fileName;
    impl_->stage = Impl::Stage::document;
    return Status::ok;
}

Status PlotEngine::beginPage(PlotInfo& info, bool /*lastPage*/) {
    if (impl_->stage != Impl::Stage::document && impl_->stage != Impl::Stage::pageDone)
        return Status::notApplicable;
    if (!info.isValidated()) return Status::invalidInput;
    impl_->layout = info.layout();
    impl_->settings = std::make_unique<PlotSettings>();
    impl_->settings->copyPlotSettingsFrom(info.validatedSettings());
    impl_->stage = Impl::Stage::page;
    return Status::ok;
}

Status PlotEngine::beginGenerateGraphics() {
    if (impl_->stage != Impl::Stage::page) return Status::notApplicable;
    // The stage moves before prepare, so endGenerateGraphics is still accepted after a failed
    // preparation.
    impl_->stage = Impl::Stage::graphics;
    Prepared p;
    if (Status s = prepare(impl_->layout, *impl_->settings, p, preview_ ? kPreviewSide : 0); s != Status::ok)
        return preview_ ? s : outcome(s, impl_->fileName, impl_->settings->plotConfigurationName);
    if (!preview_) {
        // The document's file name is used when plotting to file or when the device writes only
        // files; otherwise it is empty and plotPrepared treats the job as printing or reports the
        // missing name.
        std::wstring file = impl_->toFile || p.device.fileOnly ? impl_->fileName : std::wstring();
        return outcome(plotPrepared(impl_->layout, p, file, impl_->copies), file, p.device.name);
    }
    PreviewRecord& r = previewRecord();
    r.layout = layoutNameOf(impl_->layout);
    r.device = p.device.name;
    r.media = p.media->localName;
    r.paperWidth = p.media->width;
    r.paperHeight = p.media->height;
    r.background = previewBackground();
    r.png.clear();
    r.points = 0;
    // Counts every pair point and path point of the sheet's items.
    for (const plot::SheetItem& item : p.sheet.items) {
        r.points += item.pairs.size();
        for (const auto& path : item.paths) r.points += path.size();
    }
    plot::previewPicture(p.sheet, r.background, kPreviewSide, r.png);
    ++r.count;
    hostMessage(L"preview: layout \"" + r.layout + L"\", device \"" + r.device + L"\", paper " +
                paperText(*p.media));
    // The preview stays until the person leaves it.
    std::wstring answer;
    // Blocks until the person answers; the answer itself is not used.
    editor().getString(false, L"\nPress ESC or ENTER to exit, or right-click to display shortcut menu.",
                       answer);
    return Status::ok;
}

Status PlotEngine::endGenerateGraphics() {
    if (impl_->stage != Impl::Stage::graphics) return Status::notApplicable;
    impl_->stage = Impl::Stage::page;
    return Status::ok;
}

Status PlotEngine::endPage() {
    if (impl_->stage != Impl::Stage::page) return Status::notApplicable;
    impl_->stage = Impl::Stage::pageDone;
    return Status::ok;
}

Status PlotEngine::endDocument() {
    if (impl_->stage != Impl::Stage::pageDone && impl_->stage != Impl::Stage::document)
        return Status::notApplicable;
    impl_->stage = Impl::Stage::documentDone;
    return Status::ok;
}

Status PlotEngine::endPlot() {
    if (impl_->stage != Impl::Stage::documentDone && impl_->stage != Impl::Stage::plot)
        return Status::notApplicable;
    impl_->stage = Impl::Stage::ended;
    return Status::ok;
}

namespace {
struct PreviewEngine : PlotEngine {
    PreviewEngine() : PlotEngine(true) {}
};
struct PublishEngine : PlotEngine {
    PublishEngine() : PlotEngine(false) {}
};
} // namespace

Status createPreviewEngine(std::unique_ptr<PlotEngine>& engine, int /*flags*/) {
    // The caller's previous engine is destroyed first, which clears the busy flag when it was the
    // engine holding it.
    engine.reset();
    if (engineBusy()) return Status::notApplicable;
    engine = std::make_unique<PreviewEngine>();
    return Status::ok;
}

Status createPublishEngine(std::unique_ptr<PlotEngine>& engine) {
    engine.reset();
    if (engineBusy()) return Status::notApplicable;
    engine = std::make_unique<PublishEngine>();
    return Status::ok;
}

bool isPlotEngineBusy() {
    return engineBusy();
}

const PreviewRecord& lastPreview() {
    return previewRecord();
}

} // namespace cad
