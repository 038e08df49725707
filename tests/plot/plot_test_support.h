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
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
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

} // namespace plottest
