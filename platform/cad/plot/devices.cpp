// The host's plot devices, their papers, the plot-style tables and the default plotter
// configurations of the sandbox.
#include "cad/plot_devices.h"

#include "../src/internal.h"
#include "cad/command_line.h"
#include "cad/host.h"
#include "cad/sysvars.h"
#include "plot_internal.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "pia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <map>

namespace cad {

namespace plot {

std::vector<std::wstring> splitFolders(const std::wstring& list) {
    std::vector<std::wstring> out;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t at = list.find(L';', from);
        if (at == std::wstring::npos) at = list.size();
        std::wstring f = list.substr(from, at - from);
        while (!f.empty() && (f.back() == L'\\' || f.back() == L' ')) f.pop_back();
        while (!f.empty() && f.front() == L' ') f.erase(0, 1);
        if (!f.empty()) out.push_back(f);
        from = at + 1;
    }
    return out;
}

namespace {
std::uint64_t& sheetsBegun() {
    static std::uint64_t sheets = 0;
    return sheets;
}
} // namespace

void newSheet() {
    ++sheetsBegun();
}

LookupGeneration lookupGeneration() {
    return {os::fileSystemChanges(), sheetsBegun()};
}

std::vector<std::wstring> hostFolderList(const wchar_t* envName) {
    // The profile's folder lists are asked for many times a sheet: what the registry said is
    // kept for the sheet (lookupGeneration; os counts the registry's files among its changes).
    static struct {
        LookupGeneration generation;
        std::map<std::wstring, std::vector<std::wstring>> byName;
    } known;
    if (!(known.generation == lookupGeneration())) {
        known.byName.clear();
        known.generation = lookupGeneration();
    }
    auto it = known.byName.find(envName);
    if (it == known.byName.end()) {
        std::wstring value;
        std::vector<std::wstring> folders;
        if (getEnv(envName, value) == Status::ok) folders = splitFolders(value);
        it = known.byName.emplace(envName, std::move(folders)).first;
    }
    if (!it->second.empty()) return it->second;
    HostFolders f = hostFolders();
    std::wstring name(envName);
    if (name == L"PrinterConfigDir") return {f.plotters};
    if (name == L"PrinterDescDir") return {f.pmpFiles};
    return {f.plotStyles};
}

std::wstring lower(const std::wstring& s) {
    std::wstring r(s);
    for (auto& c : r) c = wchar_t(std::towlower(c));
    return r;
}

std::wstring baseName(const std::wstring& path) {
    std::size_t at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

namespace {

bool lessNoCase(const std::wstring& a, const std::wstring& b) {
    std::wstring la = lower(a), lb = lower(b);
    return la != lb ? la < lb : a < b;
}

// The plotter configurations of the plotter folders: name -> path. The walk
// through the folders is kept while the folders are the same, and looked at
// again when anything changed through os or a new sheet began: then it is
// walked again only when a folder walked moved (KeptFolders).
std::vector<std::pair<std::wstring, std::wstring>>
walkConfigurationFiles(const std::vector<std::wstring>& folders);

const std::vector<std::pair<std::wstring, std::wstring>>& configurationFiles() {
    static struct {
        LookupGeneration generation;
        KeptFolders folders;
        std::vector<std::pair<std::wstring, std::wstring>> files;
    } walked;
    const std::vector<std::wstring> folders = hostFolderList(L"PrinterConfigDir");
    const LookupGeneration generation = lookupGeneration();
    if (!walked.folders.standAs(folders, true, !(walked.generation == generation))) {
        walked.folders.stamp(folders, true);
        walked.files = walkConfigurationFiles(folders);
    }
    walked.generation = generation;
    return walked.files;
}

std::vector<std::pair<std::wstring, std::wstring>>
walkConfigurationFiles(const std::vector<std::wstring>& folders) {
    std::vector<std::pair<std::wstring, std::wstring>> found;
    auto add = [&](const os::FolderEntry& e) {
        for (const auto& [n, p] : found)
            if (equalNoCase(n, e.name)) return;
        found.emplace_back(e.name, e.path);
    };
    for (const std::wstring& folder : folders) {
        std::vector<os::FolderEntry> top, all;
        if (os::listFolder(folder, top, os::ListFilter::files, false, L"*.pc3") == os::Status::ok)
            for (const auto& e : top) add(e);
        if (os::listFolder(folder, all, os::ListFilter::files, true, L"*.pc3") == os::Status::ok)
            for (const auto& e : all) add(e);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return lessNoCase(a.first, b.first); });
    return found;
}

std::wstring numberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return std::wstring(buf, buf + std::char_traits<char>::length(buf));
}

MediaInfo standardMedia(const std::wstring& canonicalPrefix, const std::wstring& localPrefix, double w,
                        double h, bool pixels) {
    MediaInfo m;
    std::wstring dims = numberText(w) + L"_x_" + numberText(h);
    std::wstring localDims = numberText(w) + L" x " + numberText(h);
    m.canonicalName = canonicalPrefix + L"_(" + dims + (pixels ? L"_Pixels)" : L"_MM)");
    m.localName = localPrefix + L" (" + localDims + (pixels ? L" 像素)" : L" 毫米)");
    m.width = w;
    m.height = h;
    m.printRight = w;
    m.printTop = h;
    m.pixels = pixels;
    return m;
}

// The driver's own papers.
std::vector<MediaInfo> driverMedia(DeviceKind kind) {
    std::vector<MediaInfo> list;
    switch (kind) {
    case DeviceKind::png:
    case DeviceKind::jpeg: {
        const std::pair<const wchar_t*, std::pair<int, int>> sizes[] = {
            {L"VGA", {640, 480}},    {L"SVGA", {800, 600}},   {L"XGA", {1024, 768}},
            {L"SXGA", {1280, 1024}}, {L"UXGA", {1600, 1200}},
        };
        for (const auto& [name, wh] : sizes)
            list.push_back(standardMedia(name, name, wh.first, wh.second, true));
        break;
    }
    case DeviceKind::printer: {
        const std::pair<const wchar_t*, std::pair<int, int>> sizes[] = {{L"A4", {210, 297}},
                                                                        {L"A3", {297, 420}}};
        for (const auto& [name, wh] : sizes) {
            MediaInfo m;
            m.canonicalName = m.localName = name;
            m.width = wh.first;
            m.height = wh.second;
            // A printer cannot print to the edge of the sheet.
            m.printLeft = m.printBottom = 5.0;
            m.printRight = m.width - 5.0;
            m.printTop = m.height - 5.0;
            list.push_back(m);
        }
        break;
    }
    default: {
        const std::pair<const wchar_t*, std::pair<int, int>> sizes[] = {
            {L"A0", {1189, 841}}, {L"A1", {841, 594}}, {L"A2", {594, 420}},
            {L"A3", {420, 297}},  {L"A4", {297, 210}},
        };
        for (const auto& [name, wh] : sizes) {
            std::wstring canonical = std::wstring(L"ISO_full_bleed_") + name;
            std::wstring local = std::wstring(L"ISO full bleed ") + name;
            list.push_back(standardMedia(canonical, local, wh.first, wh.second, false));
            list.push_back(standardMedia(canonical, local, wh.second, wh.first, false));
        }
        break;
    }
    }
    return list;
}

DeviceKind kindOfDriver(const std::wstring& driverPath, const std::string& model, const std::string& family) {
    std::wstring drv = lower(baseName(driverPath));
    std::string m = model;
    for (auto& c : m) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto starts = [&](const wchar_t* p) { return drv.rfind(p, 0) == 0; };
    if (starts(L"pdfplot")) return DeviceKind::pdf;
    if (starts(L"dwfplot")) return DeviceKind::dwf;
    if (starts(L"raster"))
        return m == "jfif" || m.find("jpeg") != std::string::npos || m.find("jpg") != std::string::npos
                   ? DeviceKind::jpeg
                   : DeviceKind::png;
    if (starts(L"hpgl")) return DeviceKind::hpgl;
    if (starts(L"ps")) return DeviceKind::postscript;
    // A driver of another name: the family tells.
    if (family == "Autodesk ePlot") return m == "pdf" ? DeviceKind::pdf : DeviceKind::dwf;
    if (family == "Raster File Formats") return m == "jfif" ? DeviceKind::jpeg : DeviceKind::png;
    if (family == "HP") return DeviceKind::hpgl;
    if (family == "Adobe") return DeviceKind::postscript;
    return DeviceKind::none;
}

Rgb colorOfValue(const std::string& text, const Rgb& fallback) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str()) return fallback;
    return {std::uint8_t(v & 255), std::uint8_t((v >> 8) & 255), std::uint8_t((v >> 16) & 255)};
}

// " (and N more such things)" for the ones refused after the first that a line names.
std::wstring andMore(int refused, const wchar_t* one, const wchar_t* many) {
    if (refused < 2) return L"";
    return L" (and " + std::to_wstring(refused - 1) + L" more such " + (refused == 2 ? one : many) + L")";
}

// Parses a file of the host's text form that was read from the path. A damaged file is
// refused with its reason on the command line, as the host refuses it, and is not used.
bool parsePiaFile(const std::string& bytes, const std::wstring& path, const wchar_t* what,
                  plot::PiaNode& root) {
    std::string reason;
    if (plot::parsePia(bytes, root, &reason)) return true;
    reportLine(std::wstring(what) + L" \"" + path + L"\" is damaged and is not used: " +
               os::fromAnsi(reason) + L".");
    return false;
}

} // namespace

bool KeptFile::refresh(const std::wstring& path) {
    os::FileStamp now;
    os::Status st = path.empty() ? os::Status::notFound : os::fileStamp(path, now);
    if (known && st == os::Status::ok && status == os::Status::ok && stamp.settled && now == stamp) return false;
    std::string read;
    if (st == os::Status::ok) st = os::readFile(path, read);
    if (st != os::Status::ok) read.clear();
    const bool changed = !known || st != status || read != bytes;
    known = true;
    stamp = now;
    status = st;
    bytes = std::move(read);
    return changed;
}

KeptFolders::Folder KeptFolders::stampOf(const std::wstring& path) {
    Folder f;
    f.path = path;
    f.status = os::fileStamp(path, f.stamp);
    return f;
}

void KeptFolders::stamp(const std::vector<std::wstring>& folders, bool recursive) {
    named_ = folders;
    recursive_ = recursive;
    known_ = true;
    stamped_.clear();
    linked_ = false;
    for (const std::wstring& folder : folders) {
        stamped_.push_back(stampOf(folder));
        std::vector<os::FolderEntry> below;
        if (os::listFolder(folder, below, os::ListFilter::both, recursive) != os::Status::ok) continue;
        for (const os::FolderEntry& e : below) {
            // What a link leads to can change with no folder here moving.
            linked_ = linked_ || e.link;
            if (e.folder && recursive && !e.link) stamped_.push_back(stampOf(e.path));
        }
    }
}

bool KeptFolders::standAs(const std::vector<std::wstring>& folders, bool recursive, bool check) const {
    if (!known_ || folders != named_ || recursive != recursive_) return false;
    if (!check) return true;
    if (linked_) return false;
    for (const Folder& f : stamped_) {
        const Folder now = stampOf(f.path);
        if (now.status != f.status) return false;
        if (f.status == os::Status::ok && !(f.stamp.settled && now.stamp == f.stamp)) return false;
    }
    return true;
}

namespace {

// The paper file a configuration names: the path itself, else a file of that name in the
// paper-file folders.
std::wstring findPaperFile(const std::wstring& named) {
    if (named.empty()) return {};
    if (os::pathKind(named) == os::PathKind::file) return named;
    std::wstring name = baseName(named);
    for (const std::wstring& folder : hostFolderList(L"PrinterDescDir")) {
        std::wstring p = folder + L"\\" + name;
        if (os::pathKind(p) == os::PathKind::file) return p;
    }
    return {};
}

// The widest side of a paper the host's paper files hold (millimetres, or pixels for a raster
// device): every size of a sheet stays far within what the writers count in whole numbers.
constexpr double kWidestPaper = 50000.0;

// A paper's sides and printable bounds are finite and within the widest paper.
bool paperWithinBounds(const MediaInfo& m) {
    for (double v : {m.width, m.height, m.printLeft, m.printBottom, m.printRight, m.printTop})
        if (!(std::fabs(v) <= kWidestPaper)) return false;
    return true;
}

// The custom papers of a paper file's bytes. A paper of sides past the widest paper (or not
// finite) is refused, with one line for the file that names the first such paper.
void readPaperFile(const std::string& bytes, const std::wstring& path, bool pixels,
                   std::vector<MediaInfo>& out) {
    plot::PiaNode root;
    if (!parsePiaFile(bytes, path, L"The paper file", root)) return;
    const plot::PiaNode* udm = root.child("udm");
    const plot::PiaNode* media = udm ? udm->child("media") : nullptr;
    if (!media) return;
    const plot::PiaNode* sizes = media->child("size");
    const plot::PiaNode* descriptions = media->child("description");
    if (!sizes) return;
    int refused = 0;
    std::wstring firstPaper;
    std::map<std::string, const plot::PiaNode*> byName;
    if (descriptions)
        for (const auto& d : descriptions->children) byName[d->text("name")] = d.get();
    for (const auto& s : sizes->children) {
        MediaInfo m;
        m.canonicalName = os::fromAnsi(s->text("name"));
        m.localName = os::fromAnsi(s->text("localized_name"));
        if (m.localName.empty()) m.localName = m.canonicalName;
        auto it = byName.find(s->text("media_description_name"));
        if (m.canonicalName.empty() || it == byName.end()) continue;
        const plot::PiaNode& d = *it->second;
        m.width = d.number("media_bounds_urx", 0.0);
        m.height = d.number("media_bounds_ury", 0.0);
        m.printLeft = d.number("printable_bounds_llx", 0.0);
        m.printBottom = d.number("printable_bounds_lly", 0.0);
        m.printRight = d.number("printable_bounds_urx", m.width);
        m.printTop = d.number("printable_bounds_ury", m.height);
        m.pixels = pixels;
        if (!paperWithinBounds(m)) {
            if (refused++ == 0) firstPaper = m.localName;
            continue;
        }
        if (m.width <= 0 || m.height <= 0) continue;
        out.push_back(m);
    }
    if (refused > 0)
        reportLine(L"The paper file \"" + path + L"\" gives paper \"" + firstPaper + L"\" a size past " +
                   std::to_wstring(int(kWidestPaper)) + (pixels ? L" pixels" : L" mm") + L" or not a number" +
                   andMore(refused, L"paper", L"papers") + L"; such a paper is not used.");
}

// A configuration as read from its bytes and those of its paper file.
struct ReadDevice {
    KeptFile configuration;
    std::wstring paperNamed; // the paper file it names
    std::wstring paperPath;  // the paper file found for it
    KeptFile paper;          // its bytes (none when there is no file or it cannot be read)
    std::vector<std::wstring> paperFolders;
    DeviceInfo device;
    bool parsed = false;
    Status status = Status::ok; // a damaged configuration is kept as refused, and reported once
};

Status parseConfiguration(const std::string& bytes, const std::wstring& path, DeviceInfo& d,
                          std::wstring& paperNamed);

// A configuration by its path. What was parsed is kept by path and used again
// while the configuration and its paper file hold the same bytes and the
// paper file is found at the same place, so that a changed file is read anew
// at once while an unchanged one is parsed only once, and read again only
// when its stamp moved (KeptFile).
Status readConfiguration(const std::wstring& name, const std::wstring& path, DeviceInfo& d) {
    static std::map<std::wstring, ReadDevice> known;
    const std::wstring key = lower(path);
    ReadDevice& r = known[key];
    const bool changed = r.configuration.refresh(path);
    if (r.configuration.status != os::Status::ok) {
        known.erase(key);
        return Status::fileError;
    }
    std::vector<std::wstring> paperFolders = hostFolderList(L"PrinterDescDir");
    if (r.parsed && !changed && r.status != Status::ok) return r.status;
    if (r.parsed && !changed && r.paperFolders == paperFolders) {
        const std::wstring paperPath = findPaperFile(r.paperNamed);
        if (paperPath == r.paperPath && !r.paper.refresh(paperPath)) {
            d = r.device;
            d.name = name;
            d.pc3Path = path;
            return Status::ok;
        }
    }
    r.parsed = true;
    r.device = DeviceInfo();
    r.paperNamed.clear();
    r.status = parseConfiguration(r.configuration.bytes, path, r.device, r.paperNamed);
    if (r.status != Status::ok) return r.status;
    r.paperFolders = std::move(paperFolders);
    r.paperPath = findPaperFile(r.paperNamed);
    r.paper.refresh(r.paperPath);
    DeviceInfo& dev = r.device;
    dev.pmpPath = r.paperPath;
    if (!dev.pmpPath.empty())
        readPaperFile(r.paper.bytes, r.paperPath, dev.kind == DeviceKind::png || dev.kind == DeviceKind::jpeg,
                      dev.media);
    for (MediaInfo& m : driverMedia(dev.kind))
        if (!dev.findMedia(m.canonicalName)) dev.media.push_back(m);
    d = dev;
    d.name = name;
    d.pc3Path = path;
    return Status::ok;
}

// The settings of a configuration's bytes, without its papers.
Status parseConfiguration(const std::string& bytes, const std::wstring& path, DeviceInfo& d,
                          std::wstring& paperNamed) {
    plot::PiaNode root;
    if (!parsePiaFile(bytes, path, L"The plotter configuration", root)) return Status::fileError;
    const plot::PiaNode* meta = root.child("meta");
    if (!meta) return Status::fileError;
    d = DeviceInfo();
    d.driverPath = os::fromAnsi(meta->text("driver_pathname"));
    d.kind =
        kindOfDriver(d.driverPath, meta->text("canonical_model_name"), meta->text("canonical_family_name"));
    d.fileOnly = meta->flag("file_only", false);
    if (const plot::PiaNode* media = root.child("media"))
        if (const plot::PiaNode* size = media->child("size"))
            d.defaultMedia = os::fromAnsi(size->text("name"));
    if (const plot::PiaNode* mem = root.child("res_color_mem"))
        if (const plot::PiaNode* res = mem->child("resolution")) {
            double r = res->number("effective_resolution_x", 0.0);
            if (r > 0) d.resolution = r;
        }
    if (const std::string* c = plot::customValue(root, "RASTER_RGB_Back_Color"))
        d.background = colorOfValue(*c, d.background);
    else if (const std::string* c2 = plot::customValue(root, "Background_Color"))
        d.background = colorOfValue(*c2, d.background);
    if (const std::string* t = plot::customValue(root, "RASTER_Transparent_Background"))
        d.transparentBackground = d.kind == DeviceKind::png && *t == "TRUE";
    paperNamed = os::fromAnsi(meta->text("user_defined_model_pathname"));
    return Status::ok;
}

} // namespace

} // namespace plot

std::wstring DeviceInfo::extension() const {
    switch (kind) {
    case DeviceKind::pdf:
        return L"pdf";
    case DeviceKind::dwf:
        return L"dwf";
    case DeviceKind::png:
        return L"png";
    case DeviceKind::jpeg:
        return L"jpg";
    case DeviceKind::postscript:
        return L"eps";
    default:
        return L"plt";
    }
}

const MediaInfo* DeviceInfo::findMedia(const std::wstring& canonicalName) const {
    for (const auto& m : media)
        if (equalNoCase(m.canonicalName, canonicalName)) return &m;
    return nullptr;
}

const MediaInfo* DeviceInfo::findMediaByAnyName(const std::wstring& name) const {
    for (const auto& m : media)
        if (equalNoCase(m.localName, name)) return &m;
    return findMedia(name);
}

namespace {
bool& printerInstalled() {
    static bool installed = true;
    return installed;
}
} // namespace

void setSandboxPrinterInstalled(bool installed) {
    printerInstalled() = installed;
}

bool sandboxPrinterInstalled() {
    return printerInstalled();
}

namespace plot {

std::vector<std::wstring> deviceNames() {
    std::vector<std::wstring> names{L"None"};
    if (sandboxPrinterInstalled()) names.push_back(kSandboxPrinter);
    for (const auto& [name, path] : configurationFiles()) names.push_back(name);
    return names;
}

} // namespace plot

Status findPlotDevice(const std::wstring& name, DeviceInfo& device) {
    if (equalNoCase(name, L"None") || name == L"无") {
        device = DeviceInfo();
        device.name = L"None";
        device.kind = DeviceKind::none;
        device.media = plot::driverMedia(DeviceKind::none);
        return Status::ok;
    }
    if (sandboxPrinterInstalled() && equalNoCase(name, kSandboxPrinter)) {
        device = DeviceInfo();
        device.name = kSandboxPrinter;
        device.kind = DeviceKind::printer;
        device.media = plot::driverMedia(DeviceKind::printer);
        device.defaultMedia = L"A4";
        return Status::ok;
    }
    // The configuration and its paper file are looked at at each call, so that a file changed
    // behind the host's back is seen at once: read again only when their stamp moved, parsed
    // again only when their bytes changed (readConfiguration); their folders are resolved once
    // (os).
    for (const auto& [n, path] : plot::configurationFiles())
        if (equalNoCase(n, name)) return plot::readConfiguration(n, path, device);
    return Status::keyNotFound;
}

// ---- plot-style tables ----

Rgb PlotStyleTable::plotColor(int colorIndex, const Rgb& objectColor) const {
    if (colorIndex < 1 || colorIndex > int(styles.size())) return objectColor;
    const PlotStyle& s = styles[std::size_t(colorIndex - 1)];
    Rgb c = objectColor;
    if (s.colorPolicy & 4) {
        std::uint32_t kind = s.color >> 24;
        if (kind == 0xC3)
            c = {std::uint8_t(s.color >> 16), std::uint8_t(s.color >> 8), std::uint8_t(s.color)};
        else if (kind == 0xC2)
            c = paletteRgb(int(s.color & 255));
    }
    if (s.colorPolicy & 2) {
        auto g = std::uint8_t(std::lround(0.299 * c.r + 0.587 * c.g + 0.114 * c.b));
        c = {g, g, g};
    }
    return c;
}

double PlotStyleTable::plotLineweight(int colorIndex) const {
    if (colorIndex < 1 || colorIndex > int(styles.size())) return -1.0;
    int v = styles[std::size_t(colorIndex - 1)].lineweight;
    if (v <= 0 || std::size_t(v - 1) >= lineweights.size()) return -1.0;
    return lineweights[std::size_t(v - 1)];
}

namespace {

// A table's lineweights are pens of millimetres; one wider than this is no pen a sheet
// draws with, and a table that gives it is damaged there.
constexpr double kWidestTableLineweightMm = 100.0;

// What a table's settings hold: a number of the whole text (strtod's own forms, so "inf"
// and "nan" are read as what they say and then refused).
bool numberOf(const std::string& text, double& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    out = std::strtod(begin, &end);
    if (end == begin) return false;
    while (*end == ' ' || *end == '\t') ++end;
    return *end == '\0';
}

// An integer setting of a style (its lineweight number, its colour policy): a whole number
// an int holds, else the fallback with the reason.
int wholeSetting(const plot::PiaNode& style, const char* key, const char* what, int fallback, std::string& why) {
    const std::string* text = style.value(key);
    if (!text || text->empty()) return fallback;
    double v = 0.0;
    if (!numberOf(*text, v) || !std::isfinite(v) || v != std::floor(v) || v < -2147483648.0 ||
        v > 2147483647.0) {
        if (why.empty()) why = std::string("a ") + what + " of " + *text + ", not a whole number a table holds";
        return fallback;
    }
    return int(v);
}

Status parsePlotStyleTable(const std::string& bytes, const std::wstring& path, PlotStyleTable& table);

} // namespace

// Each sheet of a run asks for its table: what was found is kept for the sheet
// (lookupGeneration); then the table is found again, read again only when its stamp moved
// (KeptFile), and parsed again (its refused values said again) only when its bytes changed.
Status readPlotStyleTable(const std::wstring& name, PlotStyleTable& table) {
    struct Known {
        plot::LookupGeneration generation;
        Status status = Status::ok;
        plot::KeptFile file;
        PlotStyleTable table;
    };
    static std::map<std::wstring, Known> known;
    Known& k = known[plot::lower(name)];
    if (!(k.generation == plot::lookupGeneration())) {
        k.generation = plot::lookupGeneration();
        std::wstring path;
        for (const std::wstring& folder : plot::hostFolderList(L"PrinterStyleSheetDir")) {
            std::wstring p = folder + L"\\" + name;
            if (os::pathKind(p) == os::PathKind::file) {
                path = p;
                break;
            }
        }
        const bool changed = k.file.refresh(path);
        if (path.empty())
            k.status = Status::keyNotFound;
        else if (k.file.status != os::Status::ok)
            k.status = Status::fileError;
        else if (changed || path != k.table.path || k.status != Status::ok)
            k.status = parsePlotStyleTable(k.file.bytes, path, k.table);
        if (k.status != Status::ok) k.file = plot::KeptFile();
    }
    if (k.status == Status::ok) table = k.table;
    return k.status;
}

namespace {

// A table of the bytes read from the path.
Status parsePlotStyleTable(const std::string& bytes, const std::wstring& path, PlotStyleTable& table) {
    plot::PiaNode root;
    if (!plot::parsePiaFile(bytes, path, L"The plot-style table", root)) return Status::fileError;
    table = PlotStyleTable();
    table.path = path;
    table.styles.assign(255, PlotStyle());
    // A value no table holds is not used (the style keeps the objects' own); the first one
    // met is named on one line, with how many more there are.
    std::string firstStyle, firstWhy;
    int refused = 0;
    auto refuse = [&](const std::string& style, std::string why) {
        if (refused++ == 0) firstStyle = style, firstWhy = std::move(why);
    };
    std::vector<std::string> styleNames(255);
    if (const plot::PiaNode* styles = root.child("plot_style"))
        for (const auto& s : styles->children) {
            char* end = nullptr;
            long i = std::strtol(s->name.c_str(), &end, 10);
            if (end == s->name.c_str() || i < 0 || i >= 255) continue;
            PlotStyle& st = table.styles[std::size_t(i)];
            std::string& styleName = styleNames[std::size_t(i)];
            styleName = s->text("name", "Color_" + std::to_string(i + 1));
            st.color = std::uint32_t(std::strtoll(s->text("color", "-1").c_str(), nullptr, 10));
            std::string why;
            st.colorPolicy = wholeSetting(*s, "color_policy", "colour policy", 1, why);
            st.lineweight = wholeSetting(*s, "lineweight", "lineweight number", 0, why);
            if (!why.empty()) refuse(styleName, why);
        }
    if (const plot::PiaNode* lw = root.child("custom_lineweight_table")) {
        std::map<long, std::string> byIndex;
        for (const auto& [k, v] : lw->values) byIndex[std::strtol(k.c_str(), nullptr, 10)] = v;
        for (const auto& [i, text] : byIndex) {
            if (i != long(table.lineweights.size())) continue;
            double mm = 0.0;
            if (numberOf(text, mm) && std::isfinite(mm) && mm >= 0.0 && mm <= kWidestTableLineweightMm) {
                table.lineweights.push_back(mm);
                continue;
            }
            // Entry i is unusable: -1 keeps each object's own lineweight for its styles.
            table.lineweights.push_back(-1.0);
            for (std::size_t k = 0; k < table.styles.size(); ++k)
                if (table.styles[k].lineweight == i + 1)
                    refuse(styleNames[k].empty() ? "Color_" + std::to_string(k + 1) : styleNames[k],
                           "a lineweight of " + text + " mm, past the " +
                               std::to_string(int(kWidestTableLineweightMm)) + " mm a table's pen takes");
        }
    }
    if (refused > 0)
        reportLine(L"The plot-style table \"" + path + L"\" gives style \"" + os::fromAnsi(firstStyle) +
                   L"\" " + os::fromAnsi(firstWhy) + plot::andMore(refused, L"value", L"values") +
                   L"; such a value is not used, the objects' own is plotted.");
    return Status::ok;
}

} // namespace

// ---- the default plotter configurations ----

namespace {

struct DefaultPlotter {
    const wchar_t* file;
    const wchar_t* driver;
    const char* tagLine;
    const char* family;
    const char* model;
    const char* localizedFamily;
    const char* localizedModel;
    const char* defaultSize;
};

std::string defaultConfiguration(const DefaultPlotter& p, const std::wstring& driverPath) {
    std::string t;
    auto line = [&](const std::string& s) { t += s + "\n"; };
    line("PIAFILEVERSION_2.0,PC3VER1");
    line("meta{");
    line("user_defined_model_pathname=\"");
    line("user_defined_model_basename=\"");
    line("driver_pathname=\"" + os::toAnsi(driverPath));
    line("driver_version=\"1");
    line(std::string("driver_tag_line=\"") + p.tagLine);
    line("toolkit_version=1");
    line("driver_type=3");
    line(std::string("canonical_family_name=\"") + p.family);
    line(std::string("canonical_model_name=\"") + p.model);
    line(std::string("localized_family_name=\"") + p.localizedFamily);
    line(std::string("localized_model_name=\"") + p.localizedModel);
    line("file_only=TRUE");
    line("config_description=\"");
    line("config_autospool=FALSE");
    line("}");
    line("media{");
    line("size{");
    line(std::string("name=\"") + p.defaultSize);
    line("}");
    line("}");
    line("io{");
    line("type=2");
    line("plot_to_file=TRUE");
    line("}");
    line("res_color_mem{");
    line("resolution{");
    line("effective_resolution_x=600.0");
    line("effective_resolution_y=600.0");
    line("}");
    line("}");
    return t;
}

} // namespace

Status setUpDefaultPlotters() {
    std::vector<std::wstring> folders = plot::hostFolderList(L"PrinterConfigDir");
    std::wstring folder = folders.empty() ? hostFolders().plotters : folders.front();
    if (os::createFolders(folder) != os::Status::ok) return Status::fileError;
    std::wstring drivers = hostFolders().drivers;
    const DefaultPlotter plotters[] = {
        {L"DWG To PDF.pc3", L"pdfplot16.hdi", "PDF ePlot - by Autodesk", "Autodesk ePlot", "pdf",
         "Autodesk ePlot (PDF)", "DWG To PDF", "ISO_full_bleed_A4_(297.00_x_210.00_MM)"},
        {L"DWF6 ePlot.pc3", L"dwfplot16.hdi", "DWF ePlot - by Autodesk", "Autodesk ePlot",
         "DWF6_ePlot_for_plotting", "Autodesk ePlot (DWF)", "DWF6 ePlot",
         "ISO_full_bleed_A4_(297.00_x_210.00_MM)"},
        {L"PublishToWeb JPG.pc3", L"raster16.hdi", "Raster File Formats - by Autodesk", "Raster File Formats",
         "jfif", "Raster File Formats", "Independent JPEG Group JFIF (JPEG Compression)",
         "SVGA_(800.00_x_600.00_Pixels)"},
        {L"PublishToWeb PNG.pc3", L"raster16.hdi", "Raster File Formats - by Autodesk", "Raster File Formats",
         "png", "Raster File Formats", "Portable Network Graphics PNG (LZH Compression)",
         "SVGA_(800.00_x_600.00_Pixels)"},
    };
    for (const DefaultPlotter& p : plotters) {
        std::wstring path = folder + L"\\" + p.file;
        if (os::exists(path)) continue;
        if (os::writeFile(path, defaultConfiguration(p, drivers + L"\\" + p.driver)) != os::Status::ok)
            return Status::fileError;
    }
    return Status::ok;
}

} // namespace cad
