#pragma once
// Shared set-up of the plot tests: a fresh sandbox with the installed host (its drivers,
// default plotters, plotter, paper-file and plot-style folders), a new drawing, the plotter
// files of the plug-in's golden set copied in, and helpers that read plotted files back.

#include "support/host_sandbox.h"
#include "support/run_command.h"
#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/curves.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/host.h"
#include "cad/layout.h"
#include "cad/other_entities.h"
#include "cad/plot_devices.h"
#include "cad/plot_engine.h"
#include "cad/plot_settings.h"
#include "cad/plot_validator.h"
#include "cad/polygon_set.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace plottest {

// A linetype of the drawing (called inside a command, which has the drawing locked).
inline cad::ObjectId addLinetype(cad::Database* db, const std::wstring& name, const std::vector<double>& dashes) {
    cad::LinetypeTable* table = nullptr;
    cad::ObjectId id;
    EXPECT_EQ(db->getLinetypeTable(table, cad::OpenMode::forWrite), cad::Status::ok);
    if (!table) return id;
    auto* rec = new cad::LinetypeTableRecord;
    rec->setName(name);
    rec->setDashes(dashes);
    EXPECT_EQ(table->add(id, rec), cad::Status::ok);
    rec->close();
    table->close();
    return id;
}

// Where the plug-in's golden plotter files name their paper files.
inline const std::wstring kGoldenPmpFolder = L"C:\\Plot\\绘图仪\\PMP Files";

class PlotTest : public testsupport::HostSandboxTest {
protected:
    void SetUp() override {
        HostSandboxTest::SetUp();
        if (HasFatalFailure()) return;
        folders_ = cad::hostFolders();
        doc_ = cad::docManager().newDocument();
        ASSERT_NE(doc_, nullptr);
        db_ = doc_->database();
    }

    static std::string fixture(const std::string& relative) {
        std::ifstream in(std::string(LUMETA_FIXTURES) + "/" + relative, std::ios::binary);
        EXPECT_TRUE(in) << relative;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Copies a fixture file to a Windows path of the sandbox (folders made as needed).
    static void install(const std::string& relative, const std::wstring& winPath) {
        ASSERT_EQ(os::createFolders(winPath.substr(0, winPath.rfind(L'\\'))), os::Status::ok);
        ASSERT_EQ(os::writeFile(winPath, fixture(relative)), os::Status::ok);
    }
    // A golden plotter configuration as a device of the profile, with its paper file in the
    // profile's paper-file folder; given a background, the configuration names that
    // Background_Color besides its own settings.
    void installDevice(const std::string& pc3, const std::wstring& name, const std::string& pmp,
                       const std::wstring& pmpName, const std::string& background = "") {
        if (background.empty()) {
            install("plotcfg/" + pc3, folders_.plotters + L"\\" + name);
        } else {
            // The custom settings close the file.
            ASSERT_EQ(os::createFolders(folders_.plotters), os::Status::ok);
            std::string bytes = fixture("plotcfg/" + pc3);
            bytes.insert(bytes.rfind('}'), "99{\nname=\"Background_Color\nvalue=" + background + "\n}\n");
            ASSERT_EQ(os::writeFile(folders_.plotters + L"\\" + name, bytes), os::Status::ok);
        }
        install("plotcfg/" + pmp, folders_.pmpFiles + L"\\" + pmpName);
    }
    static std::string run(const std::string& command) { return runCommand(command); }
    // "-plot" with its answers, inside a command.
    static void plot(const std::vector<std::wstring>& answers) {
        runAsCommand([&] {
            std::vector<cad::CommandArg> args;
            for (const auto& a : answers) args.push_back(cad::CommandArg::str(a));
            cad::command(args);
        });
    }
    // The layout set up as a plot run does: device, paper, style table, window fitted and
    // centred, no rotation.
    void prepare(const std::wstring& device, const std::wstring& media, double x0, double y0, double x1,
                 double y1, const std::wstring& styleSheet = L"", cad::ObjectId layoutId = {}) {
        using namespace cad;
        PlotSettingsValidator& v = plotSettingsValidator();
        withLayout(
            [&](Layout* layout) {
                ASSERT_EQ(v.setPlotCfgName(layout, device), Status::ok);
                ASSERT_EQ(v.setCanonicalMediaName(layout, media), Status::ok);
                ASSERT_EQ(v.setCurrentStyleSheet(layout, styleSheet), Status::ok);
                ASSERT_EQ(v.setPlotWindowArea(layout, x0, y0, x1, y1), Status::ok);
                ASSERT_EQ(v.setPlotType(layout, PlotType::window), Status::ok);
                ASSERT_EQ(v.setPlotCentered(layout, true), Status::ok);
                ASSERT_EQ(v.setUseStandardScale(layout, true), Status::ok);
                ASSERT_EQ(v.setStdScaleType(layout, StdScaleType::scaleToFit), Status::ok);
                ASSERT_EQ(v.setPlotRotation(layout, PlotRotation::deg0), Status::ok);
                ASSERT_EQ(setPlotPlotStyles(layout, true), Status::ok);
            },
            layoutId);
    }

    // A golden plotter configuration installed as a device and the layout prepared for it (see
    // prepare) on its paper named "KX_A1"; false when it has none.
    bool prepareOnA1(const char* pc3, const wchar_t* device, const char* pmp, const wchar_t* pmpName,
                     double x0, double y0, double x1, double y1, const std::wstring& styleSheet = L"",
                     const std::string& background = "") {
        installDevice(pc3, device, pmp, pmpName, background);
        cad::DeviceInfo d;
        EXPECT_EQ(cad::findPlotDevice(device, d), cad::Status::ok);
        const cad::MediaInfo* a1 = d.findMediaByAnyName(L"KX_A1");
        EXPECT_NE(a1, nullptr);
        if (!a1) return false;
        prepare(device, a1->canonicalName, x0, y0, x1, y1, styleSheet);
        return true;
    }

    // A new block holding the entities given.
    cad::ObjectId block(const std::wstring& name, const std::vector<cad::Entity*>& entities) {
        using namespace cad;
        ObjectId id;
        runAsCommand([&] {
            BlockTable* table = nullptr;
            ASSERT_EQ(db_->getBlockTable(table, OpenMode::forWrite), Status::ok);
            auto* rec = new BlockTableRecord;
            rec->setName(name);
            ASSERT_EQ(table->add(id, rec), Status::ok);
            for (Entity* e : entities) {
                ASSERT_EQ(rec->appendAcDbEntity(e), Status::ok);
                e->close();
            }
            rec->close();
            table->close();
        });
        return id;
    }
    cad::ObjectId block(const std::wstring& name, cad::Entity* e) { return block(name, std::vector<cad::Entity*>{e}); }

    // A viewport of 400 x 400 around (400, 300) on a layout's paper, seeing the model from
    // (0, 0) to (1000, 1000).
    cad::ObjectId squareViewport(cad::ObjectId layoutId) {
        auto* layout = dynamic_cast<cad::Layout*>(db_->peek(layoutId));
        EXPECT_NE(layout, nullptr);
        if (!layout) return {};
        auto* vp = new cad::Viewport;
        vp->setCenterPoint(cad::Point3d(400, 300, 0));
        vp->setWidth(400);
        vp->setHeight(400);
        vp->setViewCenter(cad::Point2d(500, 500));
        vp->setViewHeight(1000);
        return add(vp, layout->getBlockTableRecordId());
    }

    // The current layout's plot settings changed by a body, open for write.
    void withLayout(const std::function<void(cad::Layout*)>& body, cad::ObjectId layoutId = {}) {
        if (layoutId.isNull()) layoutId = db_->currentLayoutId();
        runAsCommand([&] {
            cad::ObjectPtr<cad::Layout> layout(layoutId, cad::OpenMode::forWrite);
            ASSERT_TRUE(layout);
            body(layout.get());
        });
    }

    // Appends an entity to model space (or another space) and returns its id.
    cad::ObjectId add(cad::Entity* e, cad::ObjectId space = {}) {
        if (space.isNull()) space = db_->modelSpaceId();
        cad::ObjectId id;
        runAsCommand([&] {
            cad::ObjectPtr<cad::BlockTableRecord> block(space, cad::OpenMode::forWrite);
            EXPECT_TRUE(block);
            EXPECT_EQ(block->appendAcDbEntity(id, e), cad::Status::ok);
            e->close();
        });
        return id;
    }
    cad::ObjectId line(double x1, double y1, double x2, double y2, int color,
                       const std::wstring& layer = L"0") {
        auto* l = new cad::Line(cad::Point3d(x1, y1, 0), cad::Point3d(x2, y2, 0));
        l->setColorIndex(color);
        l->setLayer(layer);
        return add(l);
    }
    // A square raster image of a picture file, its definition under a key of the image
    // dictionary, set further by a body when given.
    cad::ObjectId image(const std::wstring& key, const std::wstring& file, const cad::Point3d& origin,
                        double side, const std::function<void(cad::RasterImage&)>& set = {}) {
        cad::ObjectId defId;
        runAsCommand([&] {
            cad::ObjectId dict;
            ASSERT_EQ(cad::RasterImageDef::createImageDictionary(db_, dict), cad::Status::ok);
            cad::ObjectPtr<cad::Dictionary> images(dict, cad::OpenMode::forWrite);
            auto* def = new cad::RasterImageDef;
            def->setSourceFileName(file);
            def->load();
            ASSERT_EQ(images->setAt(key, def, defId), cad::Status::ok);
            def->close();
        });
        auto* img = new cad::RasterImage;
        img->setImageDefId(defId);
        img->setOrientation(origin, cad::Vector3d(side, 0, 0), cad::Vector3d(0, side, 0));
        if (set) set(*img);
        return add(img);
    }
    // A layer with its states.
    void layer(const std::wstring& name, bool off, bool frozen, bool plottable) {
        runAsCommand([&] {
            cad::LayerTable* table = nullptr;
            ASSERT_EQ(db_->getLayerTable(table, cad::OpenMode::forWrite), cad::Status::ok);
            auto* rec = new cad::LayerTableRecord;
            rec->setName(name);
            rec->setIsOff(off);
            rec->setIsFrozen(frozen);
            rec->setIsPlottable(plottable);
            EXPECT_EQ(table->add(rec), cad::Status::ok);
            rec->close();
            table->close();
        });
    }

    cad::HostFolders folders_;
    cad::Document* doc_ = nullptr;
    cad::Database* db_ = nullptr;
};

// A device of the golden set that writes a file: its configuration and paper file, and whether
// the host asks to write the plot to a file.
struct FileDevice {
    const char* pc3;
    const wchar_t* device;
    const char* pmp;
    const wchar_t* pmpName;
    bool askWrite;
};
inline const FileDevice kPltDevice{"plt.pc3", L"K_PLT.pc3", "plt_margin+5.pmp", L"K_PLT.pmp", true};
inline const FileDevice kEpsDevice{"eps.pc3", L"K_EPS.pc3", "eps.pmp", L"K_EPS.pmp", true};
inline const FileDevice kDwfDevice{"dwf_red.pc3", L"K_DWF.pc3", "dwf.pmp", L"K_DWF.pmp", false};
inline const FileDevice kPdfDevice{"pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp", false};
inline const FileDevice kPngDevice{"png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp", false};

// How many times the command line shows a text.
inline int timesSaid(const std::wstring& text) {
    int n = 0;
    const std::wstring all = cad::commandLineText();
    for (std::size_t at = 0; (at = all.find(text, at)) != std::wstring::npos; at += text.size()) ++n;
    return n;
}

// The answers of the runs to files, model space (Enter: "").
inline std::vector<std::wstring> modelToFile(const std::wstring& path, bool askWrite = false,
                                             const std::wstring& orientation = L"") {
    std::vector<std::wstring> a{L"-plot", L"y", L"",  L"",  L"",  L"M", orientation, L"N", L"W",
                                L"",      L"",  L"F", L"C", L"Y", L"",  L"",         L"A"};
    if (askWrite) a.push_back(L"Y");
    a.insert(a.end(), {path, L"N", L"Y"});
    return a;
}

// A PNG read back with cairo.
class Picture {
public:
    explicit Picture(const std::string& linuxPath)
        : surface_(cairo_image_surface_create_from_png(linuxPath.c_str())) {}
    ~Picture() { cairo_surface_destroy(surface_); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // 0xAARRGGBB (premultiplied as cairo keeps it).
    unsigned pixel(int x, int y) const {
        cairo_surface_flush(surface_);
        const unsigned char* data = cairo_image_surface_get_data(surface_);
        int stride = cairo_image_surface_get_stride(surface_);
        unsigned v;
        std::memcpy(&v, data + y * stride + x * 4, 4);
        if (cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_RGB24) v |= 0xFF000000u;
        return v;
    }
    // How many pixels satisfy a test.
    int count(const std::function<bool(unsigned)>& test) const {
        int n = 0;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) n += test(pixel(x, y)) ? 1 : 0;
        return n;
    }

private:
    cairo_surface_t* surface_;
};

// Model space plotted to the PNG device's A1 paper, 847 x 600 pixels, the window (0, 0)-(841, 594)
// a pixel a drawing unit, into the folder C:\Out.
class A1PictureTest : public PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        if (HasFatalFailure()) return;
        installDevice(kPngDevice.pc3, kPngDevice.device, kPngDevice.pmp, kPngDevice.pmpName);
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    }
    static constexpr const wchar_t* kA1Png = L"P_(847.00_x_600.00_MM)";
    // The window plotted to C:\Out\<name>, read back.
    std::unique_ptr<Picture> plotPng(const std::wstring& name) {
        prepare(kPngDevice.device, kA1Png, 0, 0, 841, 594);
        plot(modelToFile(L"C:\\Out\\" + name));
        auto pic = std::make_unique<Picture>(linuxPath(L"C:\\Out\\" + name));
        EXPECT_TRUE(pic->ok()) << os::toUtf8(cad::commandLineText());
        return pic;
    }
};

inline int red(unsigned p) {
    return (p >> 16) & 255;
}
inline int green(unsigned p) {
    return (p >> 8) & 255;
}
inline int blue(unsigned p) {
    return p & 255;
}
inline int alpha(unsigned p) {
    return (p >> 24) & 255;
}
inline bool isRed(unsigned p) {
    return alpha(p) > 200 && red(p) > 200 && green(p) < 60 && blue(p) < 60;
}
inline bool isBlack(unsigned p) {
    return alpha(p) > 200 && red(p) < 40 && green(p) < 40 && blue(p) < 40;
}
inline bool isBlue(unsigned p) {
    return alpha(p) > 200 && blue(p) > 180 && red(p) < 70 && green(p) < 70;
}
// A pixel that a thin line of one colour passes through, whatever share of it the line
// covers (down to half): that channel lit, the others dark (premultiplied).
inline bool reddish(unsigned p) {
    return red(p) > 80 && green(p) < 40 && blue(p) < 40;
}
inline bool greenish(unsigned p) {
    return green(p) > 80 && red(p) < 40 && blue(p) < 40;
}
inline bool bluish(unsigned p) {
    return blue(p) > 80 && red(p) < 40 && green(p) < 40;
}

// Whether a point lies within rings by the even-odd rule: the edges that pass to its right,
// counted along a ray from it (an edge holds its lower end, not its upper one).
inline bool withinRings(const std::vector<std::vector<cad::Point2d>>& rings, const cad::Point2d& p) {
    int crossings = 0;
    for (const auto& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i) {
            cad::Point2d low = ring[i], high = ring[i + 1 < ring.size() ? i + 1 : 0];
            if (low.y > high.y) std::swap(low, high);
            if (p.y < low.y || p.y >= high.y) continue;
            // Positive when p lies to the left of the edge going up.
            const double side = (high.x - low.x) * (p.y - low.y) - (p.x - low.x) * (high.y - low.y);
            crossings += side > 0;
        }
    return crossings % 2 == 1;
}

// The winding number of rings about a point (what the non-zero rule fills where it is not 0).
inline int windingNumber(const std::vector<std::vector<cad::Point2d>>& rings, const cad::Point2d& p) {
    int w = 0;
    for (const auto& ring : rings)
        for (std::size_t i = 0, n = ring.size(); i < n; ++i) {
            const cad::Point2d &a = ring[i], &b = ring[(i + 1) % n];
            const double side = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            if (a.y <= p.y && b.y > p.y && side > 0) ++w;
            if (a.y > p.y && b.y <= p.y && side < 0) --w;
        }
    return w;
}

// The distance from a point to the nearest edge of a ring.
inline double distanceToRing(const std::vector<cad::Point2d>& ring, const cad::Point2d& p) {
    double best = 1e300;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const cad::Point2d a = ring[i], b = ring[i + 1 < ring.size() ? i + 1 : 0];
        const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
        double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

// The distance from a point to the nearest edge of rings.
inline double distanceToRings(const std::vector<std::vector<cad::Point2d>>& rings, const cad::Point2d& p) {
    double best = 1e300;
    for (const auto& ring : rings) best = std::min(best, distanceToRing(ring, p));
    return best;
}

// The density a PNG states in its pHYs chunk, in dots per inch (0 when none).
inline double pngDpi(const std::string& png) {
    std::size_t at = png.find("pHYs");
    if (at == std::string::npos || at + 13 > png.size()) return 0;
    auto b = [&](std::size_t i) { return unsigned(static_cast<unsigned char>(png[i])); };
    unsigned ppm = (b(at + 4) << 24) | (b(at + 5) << 16) | (b(at + 6) << 8) | b(at + 7);
    return ppm * 0.0254;
}

// A star of n points about c, at radii r and s in turn.
inline std::vector<cad::Point2d> starAround(cad::Point2d c, int n, double r, double s) {
    std::vector<cad::Point2d> ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * (i + 0.13) / n, d = i % 2 ? s : r;
        ring.push_back({c.x + d * std::cos(a), c.y + d * std::sin(a)});
    }
    return ring;
}

// ---- a DWF file read back: its package (the ZIP after "(DWF V06.00)", the manifest, the page's
// descriptor) and its W2D stream, record by record ----

// The entries of a DWF package by name; error says why it could not be read.
struct DwfEntries {
    std::string error;
    std::map<std::string, std::string> entries;
};
inline DwfEntries dwfEntries(const std::string& bytes) {
    DwfEntries out;
    const std::string header = "(DWF V06.00)";
    if (bytes.compare(0, header.size(), header) != 0) return {"no \"(DWF V06.00)\" header", {}};
    if (bytes.compare(header.size(), 4, std::string("PK\3\4", 4)) != 0)
        return {"no ZIP after the header", {}};
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes.data() + header.size(), bytes.size() - header.size(), 0, &error);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source) zip_source_free(source);
        return {"the ZIP does not open", {}};
    }
    for (zip_int64_t i = 0, n = zip_get_num_entries(zip, 0); i < n; ++i) {
        zip_stat_t st;
        zip_file_t* file = zip_stat_index(zip, zip_uint64_t(i), 0, &st) == 0
                               ? zip_fopen_index(zip, zip_uint64_t(i), 0)
                               : nullptr;
        if (!file) {
            out.error = "an entry does not open";
            break;
        }
        std::string data(st.size, '\0');
        const zip_int64_t read = zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        if (read < 0 || zip_uint64_t(read) != st.size) {
            out.error = std::string("entry ") + st.name + " does not read whole";
            break;
        }
        out.entries[st.name] = std::move(data);
    }
    zip_discard(zip);
    return out;
}

// One drawing record of a W2D stream in paper millimetres: a polyline (one path, fill false), a
// polygon drawn with fill on (one ring) or a contour set (its rings), with the colour (0xRRGGBB)
// and the line weight in force.
struct DwfItem {
    bool fill = false;
    std::uint32_t color = 0;
    double weight = 0.0;
    std::vector<std::vector<cad::Point2d>> rings;
};

// A DWF file as a reader of the format sees it. error: empty when the package, its manifest, the
// page's descriptor and the W2D stream were read to "(EndOfDWF)" by their grammar; otherwise what
// was wrong and where.
struct DwfDrawing {
    std::string error;
    double paperWidth = 0.0, paperHeight = 0.0; // millimetres, from the descriptor
    std::uint32_t paperColor = 0;
    double unit = 0.0; // millimetres a logical unit, from the graphic resource's transform
    std::array<long long, 4> view{}, extents{};
    std::vector<DwfItem> items;

    // The items of one colour (all when color is negative) that fill, or that are lines.
    std::vector<const DwfItem*> of(bool fill, long color = -1) const {
        std::vector<const DwfItem*> v;
        for (const DwfItem& i : items)
            if (i.fill == fill && (color < 0 || i.color == std::uint32_t(color))) v.push_back(&i);
        return v;
    }
};

// The value of an attribute of the first element of the given name in an XML text ("" if none).
inline std::string xmlAttribute(const std::string& xml, const std::string& element,
                                const std::string& attribute) {
    const std::size_t at = xml.find("<" + element + " ");
    if (at == std::string::npos) return "";
    const std::size_t end = xml.find('>', at);
    const std::string tag = xml.substr(at, end - at);
    const std::size_t a = tag.find(" " + attribute + "=\"");
    if (a == std::string::npos) return "";
    const std::size_t from = a + attribute.size() + 3;
    return tag.substr(from, tag.find('"', from) - from);
}

// The W2D records of a stream (ASCII opcodes, absolute points), in logical units scaled by unit.
inline std::string parseW2d(const std::string& w, double unit, DwfDrawing& d) {
    std::size_t i = 0;
    auto where = [&] { return " at byte " + std::to_string(i) + ": \"" + w.substr(i, 24) + "\""; };
    auto space = [&] {
        while (i < w.size() && std::isspace(static_cast<unsigned char>(w[i]))) ++i;
    };
    auto integer = [&](long long& v) {
        space();
        std::size_t n = 0;
        if (i < w.size() && (w[i] == '-' || w[i] == '+')) ++n;
        while (i + n < w.size() && std::isdigit(static_cast<unsigned char>(w[i + n]))) ++n;
        if (n == 0 || (n == 1 && !std::isdigit(static_cast<unsigned char>(w[i])))) return false;
        v = std::stoll(w.substr(i, n));
        i += n;
        return v >= -2147483648LL && v <= 2147483647LL;
    };
    auto point = [&](cad::Point2d& p) {
        long long x = 0, y = 0;
        if (!integer(x) || i >= w.size() || w[i] != ',') return false;
        ++i;
        if (!integer(y)) return false;
        p = {double(x) * unit, double(y) * unit};
        return true;
    };
    auto points = [&](long long n, std::vector<cad::Point2d>& out) {
        for (long long k = 0; k < n; ++k)
            if (!point(out.emplace_back())) return false;
        return true;
    };
    auto close = [&] {
        space();
        return i < w.size() && w[i++] == ')';
    };
    if (w.compare(0, 12, "(W2D V06.00)") != 0) return "the stream does not begin \"(W2D V06.00)\"";
    i = 12;
    bool fill = false, ended = false;
    std::uint32_t color = 0;
    double weight = 0;
    while (!ended) {
        space();
        if (i >= w.size()) return "the stream ends before \"(EndOfDWF)\"";
        const char c = w[i];
        if (c == 'F' || c == 'f') {
            fill = c == 'F';
            ++i;
        } else if (c == 'P') {
            ++i;
            long long n = 0;
            if (!integer(n) || n < (fill ? 3 : 2)) return "a polyline or polygon of too few points" + where();
            DwfItem item{fill, color, weight, {{}}};
            if (!points(n, item.rings[0])) return "a point that does not read" + where();
            d.items.push_back(std::move(item));
        } else if (c == '(') {
            std::size_t end = i + 1;
            while (end < w.size() && std::isalpha(static_cast<unsigned char>(w[end]))) ++end;
            const std::string op = w.substr(i + 1, end - i - 1);
            i = end;
            if (op == "View") {
                for (int k = 0; k < 2; ++k) {
                    cad::Point2d p;
                    long long x = 0, y = 0;
                    if (!integer(x) || i >= w.size() || w[i++] != ',' || !integer(y))
                        return "a view that does not read" + where();
                    d.view[2 * k] = x, d.view[2 * k + 1] = y;
                    (void)p;
                }
            } else if (op == "Color") {
                long long v[4];
                for (int k = 0; k < 4; ++k)
                    if (!integer(v[k]) || v[k] < 0 || v[k] > 255 ||
                        (k < 3 && (i >= w.size() || w[i++] != ',')))
                        return "a colour that is not r,g,b,a" + where();
                color = std::uint32_t(v[0] << 16 | v[1] << 8 | v[2]);
            } else if (op == "LineWeight") {
                long long v = 0;
                if (!integer(v) || v < 0) return "a line weight that does not read" + where();
                weight = double(v) * unit;
            } else if (op == "Contour") {
                long long k = 0;
                if (!integer(k) || k < 1) return "a contour set without rings" + where();
                std::vector<long long> counts(std::size_t(k), 0);
                for (long long& n : counts)
                    if (!integer(n) || n < 3) return "a contour of too few points" + where();
                DwfItem item{true, color, weight, {}};
                for (long long n : counts)
                    if (!points(n, item.rings.emplace_back()))
                        return "a contour point that does not read" + where();
                d.items.push_back(std::move(item));
            } else if (op == "EndOfDWF") {
                ended = true;
            } else {
                return "an opcode this reader does not know" + where();
            }
            if (!close()) return "a record not closed" + where();
        } else {
            return "an unknown opcode" + where();
        }
    }
    space();
    if (i != w.size()) return "bytes after \"(EndOfDWF)\"";
    if (fill) return "fill left on at the end";
    return "";
}

// Reads a DWF file: the package, the manifest (namespace, version, the ePlot interface, one ePlot
// section whose table of contents names its descriptor and its W2D stream), the descriptor
// (ePlot page, paper in millimetres, the graphic resource's transform and extents) and the W2D
// records.
inline DwfDrawing readDwf(const std::string& bytes) {
    DwfDrawing d;
    DwfEntries package = dwfEntries(bytes);
    if (!package.error.empty()) return d.error = package.error, d;
    auto entry = [&](const std::string& name) -> const std::string* {
        auto found = package.entries.find(name);
        return found == package.entries.end() ? nullptr : &found->second;
    };
    const std::string* manifest = entry("manifest.xml");
    if (!manifest) return d.error = "no manifest.xml", d;
    if (xmlAttribute(*manifest, "dwf:Manifest", "xmlns:dwf") != "DWF-Manifest:6.0" ||
        xmlAttribute(*manifest, "dwf:Manifest", "version") != "6.0")
        return d.error = "the manifest is not DWF-Manifest:6.0 version 6.0", d;
    if (xmlAttribute(*manifest, "dwf:Interface", "name") != "ePlot") return d.error = "no ePlot interface", d;
    int sections = 0;
    for (std::size_t at = 0; (at = manifest->find("<dwf:Section ", at)) != std::string::npos; ++at)
        ++sections;
    if (sections != 1 || xmlAttribute(*manifest, "dwf:Section", "type") != "com.autodesk.dwf.ePlot")
        return d.error = "not one section of type com.autodesk.dwf.ePlot", d;
    std::string descriptorName, graphicsName;
    const std::regex resource(R"re(<dwf:Resource ([^>]*)/>)re");
    for (auto it = std::sregex_iterator(manifest->begin(), manifest->end(), resource);
         it != std::sregex_iterator(); ++it) {
        const std::string tag = "<r " + (*it)[1].str() + ">";
        const std::string role = xmlAttribute(tag, "r", "role"), href = xmlAttribute(tag, "r", "href");
        if (role == "descriptor") descriptorName = href;
        if (role == "2d streaming graphics" && xmlAttribute(tag, "r", "mime") == "application/x-w2d")
            graphicsName = href;
    }
    const std::string* descriptor = entry(descriptorName);
    const std::string* w2d = entry(graphicsName);
    if (!descriptor || !w2d)
        return d.error = "the manifest names no descriptor or W2D stream the ZIP holds", d;
    if (xmlAttribute(*descriptor, "ePlot:Page", "xmlns:ePlot") != "DWF-ePlot:1.2")
        return d.error = "the descriptor is no ePlot:Page of DWF-ePlot:1.2", d;
    if (xmlAttribute(*descriptor, "ePlot:Paper", "units") != "mm")
        return d.error = "paper not in millimetres", d;
    d.paperWidth = std::atof(xmlAttribute(*descriptor, "ePlot:Paper", "width").c_str());
    d.paperHeight = std::atof(xmlAttribute(*descriptor, "ePlot:Paper", "height").c_str());
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(xmlAttribute(*descriptor, "ePlot:Paper", "color").c_str(), "%u %u %u", &r, &g, &b) != 3)
        return d.error = "no paper colour", d;
    d.paperColor = r << 16 | g << 8 | b;
    if (xmlAttribute(*descriptor, "ePlot:GraphicResource", "href") != graphicsName)
        return d.error = "the descriptor's graphic resource is not the manifest's", d;
    std::istringstream transform(xmlAttribute(*descriptor, "ePlot:GraphicResource", "transform"));
    std::vector<double> m;
    for (double v; transform >> v;) m.push_back(v);
    if (m.size() != 16 || !(m[0] > 0) || m[0] != m[5]) return d.error = "no transform of 16 numbers", d;
    d.unit = m[0];
    std::istringstream extents(xmlAttribute(*descriptor, "ePlot:GraphicResource", "extents"));
    for (long long& v : d.extents)
        if (!(extents >> v)) return d.error = "no extents", d;
    d.error = parseW2d(*w2d, d.unit, d);
    return d;
}

// The area a DWF item fills, in square millimetres, by the even-odd rule of the format (its rings
// taken in turn, each toggling what it covers).
inline double evenOddArea(const DwfItem& item) {
    cad::PolygonSet filled;
    for (const auto& ring : item.rings) {
        const cad::PolygonSet r(ring);
        cad::PolygonSet both = filled, either = filled;
        both.intersect(r);
        either.unite(r);
        either.subtract(both);
        filled = either;
    }
    return filled.area();
}

} // namespace plottest
