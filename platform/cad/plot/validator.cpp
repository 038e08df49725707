// The plot-settings validator, the switches of plot settings, and the layout manager.
#include "cad/plot_validator.h"

#include "../src/internal.h"
#include "cad/document.h"
#include "cad/plot_devices.h"
#include "cad/sysvars.h"
#include "os/file_system.h"
#include "plot_internal.h"

namespace cad {

namespace plot {

// Lists the plot style sheet files by name: PSTYLEMODE 0 looks for *.stb files and any other value
// looks for *.ctb, and 1 is used when the variable cannot be read. Each folder from hostFolderList
// is listed in turn, and names already met are dropped case-insensitively, so the first folder's
// spelling is kept.
std::vector<std::wstring> styleSheetNames() {
    int mode = 1;
    if (getVar(L"PSTYLEMODE", mode) != Status::ok) mode = 1;
    const wchar_t* pattern = mode == 0 ? L"*.stb" : L"*.ctb";
    std::vector<std::wstring> names;
    for (const std::wstring& folder : hostFolderList(L"PrinterStyleSheetDir")) {
        std::vector<os::FolderEntry> entries;
        // A folder that cannot be listed is skipped rather than failing the whole list.
        if (os::listFolder(folder, entries, os::ListFilter::files, false, pattern) != os::Status::ok)
            continue;
        for (const auto& e : entries) {
            bool seen = false;
            // Linear search over the names kept so far; fine for folder-sized lists, but quadratic
            // in the number of files.
            for (const auto& n : names) seen = seen || equalNoCase(n, e.name);
            if (!seen) names.push_back(e.name);
        }
    }
    // Sorted by the lowercase name, with the exact name breaking ties between entries whose
    // lowercase forms are equal.
    std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        std::wstring la = lower(a), lb = lower(b);
        return la != lb ? la < lb : a < b;
    });
    return names;
}

} // namespace plot

// ---- switches ----

Status setPlotFlag(PlotSettings* ps, int flag, bool on) {
    // Checks null, then write access, and records the change before touching the bits. The flag is
    // used as a mask: on sets every bit in it and off clears every bit in it.
    if (!ps) return Status::invalidInput;
    if (!ps->isWriteEnabled()) return Status::notOpenForWrite;
    // Recorded even when the bit already has the requested value.
    ps->recordModified();
    if (on)
        ps->plotLayoutFlags |= flag;
    else
        ps->plotLayoutFlags &= ~flag;
    return Status::ok;
}

Status setPrintLineweights(PlotSettings* ps, bool on) {
    return setPlotFlag(ps, PlotFlag::printLineweights, on);
}
Status setPlotPlotStyles(PlotSettings* ps, bool on) {
    return setPlotFlag(ps, PlotFlag::plotPlotStyles, on);
}

// Transparency is its own field, not a bit of plotLayoutFlags, so it cannot go through
// setPlotFlag.
Status setPlotTransparency(PlotSettings* ps, bool on) {
    if (!ps) return Status::invalidInput;
    if (!ps->isWriteEnabled()) return Status::notOpenForWrite;
    ps->recordModified();
    ps->plotTransparency = on;
    return Status::ok;
}

// ---- layout manager ----

namespace {

// Null when there is no current document.
Database* currentDb() {
    Document* doc = docManager().curDocument();
    return doc ? doc->database() : nullptr;
}

// Empty when the id does not open as a Layout.
std::wstring layoutNameOf(ObjectId id) {
    auto* layout = peekAs<Layout>(id);
    return layout ? layout->getLayoutName() : std::wstring();
}

} // namespace

std::wstring LayoutManager::getActiveLayoutName() const {
    Database* db = currentDb();
    return db ? layoutNameOf(db->currentLayoutId()) : std::wstring();
}

// Compares names case-insensitively and returns the first match in layoutIds order. With a null db
// it searches the current database, and it returns a null id when nothing matches or there is no
// database.
ObjectId LayoutManager::findLayoutNamed(const std::wstring& name, Database* db) const {
    if (!db) db = currentDb();
    if (!db) return {};
    for (ObjectId id : db->layoutIds())
        if (equalNoCase(layoutNameOf(id), name)) return id;
    return {};
}

ObjectId LayoutManager::getActiveLayoutId() const {
    Database* db = currentDb();
    return db ? db->currentLayoutId() : ObjectId();
}

// Null when there is no active layout or it cannot be opened.
ObjectId LayoutManager::getActiveLayoutBlockId() const {
    auto* layout = peekAs<Layout>(getActiveLayoutId());
    return layout ? layout->getBlockTableRecordId() : ObjectId();
}

Status LayoutManager::setCurrentLayout(const std::wstring& name, Database* db) {
    ObjectId id = findLayoutNamed(name, db);
    // A missing name is reported as keyNotFound, unlike a bad id, which is reported by
    // setCurrentLayoutId as invalidInput.
    if (id.isNull()) return Status::keyNotFound;
    return setCurrentLayoutId(id);
}

// Three cases. A layout in a database that is not current and belongs to no document is made
// current directly on that database. A layout in any other non-current database is refused. A
// layout in the current database is switched by setting CTAB to its name, so the usual variable
// handling runs.
Status LayoutManager::setCurrentLayoutId(ObjectId layoutId) {
    auto* layout = peekAs<Layout>(layoutId);
    if (!layout) return Status::invalidInput;
    Database* db = layout->database();
    if (db && db != currentDb() && !docManager().documentOf(db)) return db->setCurrentLayoutId(layoutId);
    if (db != currentDb()) return Status::invalidInput;
    return setVar(L"CTAB", layout->getLayoutName()) == Status::ok ? Status::ok : Status::invalidInput;
}

// One shared instance, created on first use.
LayoutManager& layoutManager() {
    static LayoutManager m;
    return m;
}

// ---- validator ----

namespace {

// Status of a settings object for a write: invalidInput for null, notOpenForWrite when it is
// read-only.
Status writable(const PlotSettings* ps) {
    if (!ps) return Status::invalidInput;
    return ps->isWriteEnabled() ? Status::ok : Status::notOpenForWrite;
}

// Puts a paper of the device into the settings: name, size, printable margins, units.
void applyMedia(PlotSettings* ps, const MediaInfo* m) {
    // The right and top margins are distances from the paper's far edges. For example, a width of
    // 210 with printRight at 205 gives a rightMargin of 5. With a null paper only the name is
    // cleared; the sizes and margins stay as they were.
    ps->recordModified();
    if (!m) {
        ps->canonicalMediaName.clear();
        return;
    }
    ps->canonicalMediaName = m->canonicalName;
    ps->paperWidth = m->width;
    ps->paperHeight = m->height;
    ps->leftMargin = m->printLeft;
    ps->bottomMargin = m->printBottom;
    ps->rightMargin = m->width - m->printRight;
    ps->topMargin = m->height - m->printTop;
    // A pixel paper forces pixel units, and moving from pixels to a non-pixel paper falls back to
    // millimeters. Otherwise the units are left unchanged.
    if (m->pixels)
        ps->plotPaperUnits = int(PlotPaperUnits::pixels);
    else if (ps->plotPaperUnits == int(PlotPaperUnits::pixels))
        ps->plotPaperUnits = int(PlotPaperUnits::millimeters);
}

} // namespace

Status PlotSettingsValidator::plotDeviceList(std::vector<std::wstring>& devices) const {
    devices = plot::deviceNames();
    return Status::ok;
}

namespace {

// The device of the last list of papers, with the settings and device name it was read for.
struct ListedDevice {
    // Compared only by address to tell which settings the cache was read for; the settings object
    // is not owned or dereferenced.
    const PlotSettings* settings = nullptr;
    std::wstring name;
    DeviceInfo device;
};

ListedDevice& listedDevice() {
    static ListedDevice listed;
    return listed;
}

} // namespace

Status PlotSettingsValidator::canonicalMediaNameList(const PlotSettings* ps,
                                                     std::vector<std::wstring>& names) const {
    names.clear();
    ListedDevice& listed = listedDevice();
    // Cleared first, so a failed lookup leaves no stale device that a later index lookup could
    // match.
    listed.settings = nullptr;
    if (!ps) return Status::invalidInput;
    DeviceInfo d;
    if (Status s = findPlotDevice(ps->plotConfigurationName, d); s != Status::ok) return s;
    for (const auto& m : d.media) names.push_back(m.canonicalName);
    listed.settings = ps;
    listed.name = ps->plotConfigurationName;
    listed.device = std::move(d);
    return Status::ok;
}

// The index refers to the order of the last canonicalMediaNameList call. The list is read again
// when that call was for different settings or for a device name that has since changed.
Status PlotSettingsValidator::getLocaleMediaName(const PlotSettings* ps, int index, std::wstring& local) const {
    local.clear();
    if (!ps) return Status::invalidInput;
    ListedDevice& listed = listedDevice();
    if (listed.settings != ps || listed.name != ps->plotConfigurationName) {
        std::vector<std::wstring> names;
        if (Status s = canonicalMediaNameList(ps, names); s != Status::ok) return s;
    }
    // Rejects negative indexes and indexes past the cached paper count.
    if (index < 0 || std::size_t(index) >= listed.device.media.size()) return Status::invalidInput;
    local = listed.device.media[std::size_t(index)].localName;
    return Status::ok;
}

// Looks the device up afresh on each call, with no caching.
Status PlotSettingsValidator::getLocaleMediaName(const PlotSettings* ps, const std::wstring& canonical,
                                                 std::wstring& local) const {
    local.clear();
    if (!ps) return Status::invalidInput;
    DeviceInfo d;
    if (Status s = findPlotDevice(ps->plotConfigurationName, d); s != Status::ok) return s;
    const MediaInfo* m = d.findMedia(canonical);
    if (!m) return Status::keyNotFound;
    local = m->localName;
    return Status::ok;
}

Status PlotSettingsValidator::plotStyleSheetList(std::vector<std::wstring>& names) const {
    names = plot::styleSheetNames();
    return Status::ok;
}

// Only validates the pointer; nothing is cached to refresh beyond what the list calls read.
Status PlotSettingsValidator::refreshLists(const PlotSettings* ps) {
    return ps ? Status::ok : Status::invalidInput;
}

Status PlotSettingsValidator::setPlotCfgName(PlotSettings* ps, const std::wstring& device,
                                             const std::wstring& media) {
    if (Status s = writable(ps); s != Status::ok) return s;
    DeviceInfo d;
    // Any failure to find the device is reported as invalidInput, whatever status findPlotDevice
    // gave.
    if (findPlotDevice(device, d) != Status::ok) return Status::invalidInput;
    const MediaInfo* chosen = nullptr;
    // A named paper must exist on the device. Without one, the current paper is kept if the device
    // has it, else the device default is used, else its first paper. With no papers at all the
    // chosen paper is null and applyMedia clears the name.
    if (!media.empty()) {
        chosen = d.findMedia(media);
        if (!chosen) return Status::invalidInput;
    } else {
        chosen = d.findMedia(ps->canonicalMediaName);
        if (!chosen && !d.defaultMedia.empty()) chosen = d.findMedia(d.defaultMedia);
        if (!chosen && !d.media.empty()) chosen = &d.media.front();
    }
    ps->recordModified();
    // Stores the device's own name, not the caller's spelling of it.
    ps->plotConfigurationName = d.name;
    applyMedia(ps, chosen);
    return Status::ok;
}

Status PlotSettingsValidator::setCanonicalMediaName(PlotSettings* ps, const std::wstring& media) {
    if (Status s = writable(ps); s != Status::ok) return s;
    DeviceInfo d;
    if (findPlotDevice(ps->plotConfigurationName, d) != Status::ok) return Status::invalidInput;
    const MediaInfo* m = d.findMedia(media);
    if (!m) return Status::invalidInput;
    applyMedia(ps, m);
    return Status::ok;
}

// An empty name clears the sheet. Any other name must match a listed sheet case-insensitively, and
// the list's spelling is stored.
Status PlotSettingsValidator::setCurrentStyleSheet(PlotSettings* ps, const std::wstring& name) {
    if (Status s = writable(ps); s != Status::ok) return s;
    if (name.empty()) {
        ps->recordModified();
        ps->currentStyleSheet.clear();
        return Status::ok;
    }
    for (const std::wstring& n : plot::styleSheetNames())
        if (equalNoCase(n, name)) {
            ps->recordModified();
            ps->currentStyleSheet = n;
            return Status::ok;
        }
    return Status::invalidInput;
}

Status PlotSettingsValidator::setPlotWindowArea(PlotSettings* ps, double xmin, double ymin, double xmax,
                                                double ymax) {
    if (Status s = writable(ps); s != Status::ok) return s;
    // Rejects a window of zero width or height. The corners are put in order, so (5,8)-(1,2) is
    // stored as min (1,2) and max (5,8).
    if (xmin == xmax || ymin == ymax) return Status::invalidInput;
    ps->recordModified();
    ps->plotWindowMin = Point2d(std::min(xmin, xmax), std::min(ymin, ymax));
    ps->plotWindowMax = Point2d(std::max(xmin, xmax), std::max(ymin, ymax));
    return Status::ok;
}

Status PlotSettingsValidator::setPlotType(PlotSettings* ps, PlotType type) {
    if (Status s = writable(ps); s != Status::ok) return s;
    int t = int(type);
    // Plot types outside 0 to 5 are rejected.
    if (t < 0 || t > 5) return Status::invalidInput;
    ps->recordModified();
    ps->plotType = t;
    return Status::ok;
}

Status PlotSettingsValidator::setPlotCentered(PlotSettings* ps, bool centered) {
    return setPlotFlag(ps, PlotFlag::plotCentered, centered);
}

Status PlotSettingsValidator::setUseStandardScale(PlotSettings* ps, bool use) {
    return setPlotFlag(ps, PlotFlag::useStandardScale, use);
}

// The type is not range-checked, and the stored standard scale is reset to 1.0 whenever the type
// is set.
Status PlotSettingsValidator::setStdScaleType(PlotSettings* ps, StdScaleType type) {
    if (Status s = writable(ps); s != Status::ok) return s;
    ps->recordModified();
    ps->standardScaleType = int(type);
    ps->standardScale = 1.0;
    return Status::ok;
}

Status PlotSettingsValidator::setCustomPrintScale(PlotSettings* ps, double numerator, double denominator) {
    if (Status s = writable(ps); s != Status::ok) return s;
    // Written as negated comparisons so that zero, negative and NaN parts are all rejected.
    if (!(numerator > 0) || !(denominator > 0)) return Status::invalidInput;
    ps->recordModified();
    ps->customScaleNumerator = numerator;
    ps->customScaleDenominator = denominator;
    return Status::ok;
}

Status PlotSettingsValidator::setPlotRotation(PlotSettings* ps, PlotRotation rotation) {
    if (Status s = writable(ps); s != Status::ok) return s;
    int r = int(rotation);
    // Rotations outside 0 to 3 are rejected.
    if (r < 0 || r > 3) return Status::invalidInput;
    ps->recordModified();
    ps->plotRotation = r;
    return Status::ok;
}

// The origin is stored without any range check.
Status PlotSettingsValidator::setPlotOrigin(PlotSettings* ps, double x, double y) {
    if (Status s = writable(ps); s != Status::ok) return s;
    ps->recordModified();
    ps->plotOrigin = Point2d(x, y);
    return Status::ok;
}

Status PlotSettingsValidator::setPlotPaperUnits(PlotSettings* ps, PlotPaperUnits units) {
    if (Status s = writable(ps); s != Status::ok) return s;
    int u = int(units);
    // Units outside 0 to 2 are rejected.
    if (u < 0 || u > 2) return Status::invalidInput;
    ps->recordModified();
    ps->plotPaperUnits = u;
    return Status::ok;
}

PlotSettingsValidator& plotSettingsValidator() {
    // Plot use is noted on every call, before the shared instance is returned.
    plot::notePlotUse();
    static PlotSettingsValidator v;
    return v;
}

} // namespace cad
