// What a plot generates beyond the entities it holds: hatch pattern lines, the dashes of
// linetypes and the pixels of pictures, and a stamp's picture shown in its preview. Each case
// runs in a child process of its own (a fresh host sandbox, the drawing made in code, then one
// "-plot" to the built-in PDF device by Extents, or the preview's load and draw) and reports the
// time of the plot or preview and the child's peak resident memory:
//   dense_hatch      one hatch of a 100 x 100 square, its lines 100 / 1,900,000 apart
//   dashed_lines     20,000 lines of about 4,600 dashes each (LTSCALE 5.6)
//   png_20000        a two-colour PNG of 20,000 x 20,000 pixels placed as a 200 x 200 picture
//   jpeg_65500       a JPEG of a few hundred bytes that states 65,500 x 65,500 pixels
//   stamp_12000      a stamp picture of 12,000 x 12,000 pixels loaded and drawn as its preview
//   a1_scan_hatch    a 9,933 x 7,016 PNG (A1 scanned at 300 dpi) at 1:1 on an A1 sheet with a
//                    hatch of 0.16 mm over the whole sheet: both must plot whole, with no note
//   png16_32768      a 16-bit RGBA PNG of 32,768 x 32,768 pixels (8 GiB of rows) shown three
//                    times, refused from its header; and the same file as a stamp preview
//   png_60m_x_1      a 65-byte PNG stating 60,000,000 x 1 pixels
//   jpeg_12000_prog  a progressive one-colour JPEG of 12,000 x 12,000 pixels: must plot
//   hatches_100      100 NET hatches, each estimated at 1.2 times the sheet's budget, under an
//                    A1 window at 1:1 (lines 3.175 mm apart on the paper)
//   hatch_frames_5   five A3 frames, each holding one hatch of 1,000,000 lines, each frame
//                    plotted by its window
//   circles_20000    20,000 circles of radius 100,000 around an A3 window, plotted by the window
//   region_alternations/N  a PNG of 8000 x 5600 pixels whose items take turns 1,000 times between
//                    a clip region of N points (250 and 300) and none: the cost of a clip change
//                    (a group of the box's pixels, or the region's edges for an item) at each
//   small_drawing/T/W  40 short lines plotted by Extents, with one text of eight
//                    characters (T 1) or without (T 0), the plot face loaded before the timed
//                    plot (W 1: the text's cost beside the lines) or not (W 0: as a fresh
//                    process plots)
//   plot_beside_opening  a synthetic drawing of 10^6 entities opened from its file, and plotted
//                    by Extents on A0: the plot's time and peak beside the opening's, and the ratios
// Targets: 10 s and 1 GB for the hatch and the dashes, region_alternations/300 within twice
// region_alternations/250, 5 s and 500 MB for the pictures, 2 s and
// 300 MB for each of the last three.

#include "support/large_picture.h"
#include "synthetic_drawing.h"

#include "cad/command_line.h"
#include "cad/draw_context.h"
#include "cad/commands.h"
#include "cad/curves.h"
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/dxf.h"
#include "cad/document.h"
#include "cad/hatch.h"
#include "cad/host.h"
#include "cad/other_entities.h"
#include "cad/text.h"
#include "cad/plot/render.h"
#include "cad/symbol_tables.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"
#include "ui/gdi.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a body as the handler of a command typed at "Command:" (the drawing is locked for it).
void asCommand(std::function<void()> body) {
    static std::function<void()> current;
    current = std::move(body);
    cad::commandStack().removeGroup(L"BENCH_BODY_GROUP");
    cad::commandStack().addCommand(L"BENCH_BODY_GROUP", L"BENCHBODY", L"BENCHBODY", 0, [] { current(); });
    cad::executeCommandText(L"BENCHBODY\n");
}

cad::Database* freshHost(const std::string& root) {
    os::setRoot(root);
    cad::resetHost();
    if (cad::setUpHostSandbox() != cad::Status::ok || os::createFolders(L"C:\\Out") != os::Status::ok)
        return nullptr;
    cad::Document* doc = cad::docManager().newDocument();
    return doc ? doc->database() : nullptr;
}

void append(cad::Database* db, cad::Entity* e) {
    cad::ObjectPtr<cad::BlockTableRecord> space(db->modelSpaceId(), cad::OpenMode::forWrite);
    space->appendAcDbEntity(e);
    e->close();
}

// "-plot" of model space by Extents to the built-in PDF device; true when the file was written.
// With a paper and "1=1", the paper at one millimetre a drawing unit.
bool plotExtents(const std::wstring& file, const wchar_t* paper = L"", const wchar_t* scale = L"F") {
    asCommand([&] {
        std::vector<cad::CommandArg> args;
        for (const wchar_t* a : {L"-plot", L"y", L"", L"DWG To PDF.pc3", paper, L"M", L"", L"N", L"E", scale, L"C",
                                 L"Y", L"", L"", L"A"})
            args.push_back(cad::CommandArg::str(a));
        for (const std::wstring& a : {file, std::wstring(L"N"), std::wstring(L"Y")})
            args.push_back(cad::CommandArg::str(a));
        cad::command(args);
    });
    return os::exists(file);
}

// "-plot" of model space by a window to the built-in PDF device, fitted to its paper.
bool plotWindow(const std::wstring& file, double x0, double y0, double x1, double y1) {
    asCommand([&] {
        std::vector<cad::CommandArg> args;
        for (const wchar_t* a : {L"-plot", L"y", L"", L"DWG To PDF.pc3", L"", L"M", L"", L"N", L"W"})
            args.push_back(cad::CommandArg::str(a));
        args.push_back(cad::CommandArg::pt(cad::Point3d(x0, y0, 0)));
        args.push_back(cad::CommandArg::pt(cad::Point3d(x1, y1, 0)));
        for (const wchar_t* a : {L"F", L"C", L"Y", L"", L"", L"A"}) args.push_back(cad::CommandArg::str(a));
        for (const std::wstring& a : {file, std::wstring(L"N"), std::wstring(L"Y")})
            args.push_back(cad::CommandArg::str(a));
        cad::command(args);
    });
    return os::exists(file);
}

// A hatch of a rectangle.
cad::Hatch* rectangleHatch(double x0, double y0, double x1, double y1) {
    auto* h = new cad::Hatch;
    h->appendLoop(1, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {0, 0, 0, 0});
    return h;
}

// A square picture at the origin (called while the drawing is made, inside its command).
// A picture of width x height at a corner, under a key of its own.
void placePicture(cad::Database* db, const std::wstring& file, double width, double height,
                  const cad::Point3d& at, const std::wstring& key = L"BENCH") {
    {
        cad::ObjectId dict, defId;
        cad::RasterImageDef::createImageDictionary(db, dict);
        cad::ObjectPtr<cad::Dictionary> images(dict, cad::OpenMode::forWrite);
        auto* def = new cad::RasterImageDef;
        def->setSourceFileName(file);
        def->load();
        images->setAt(key, def, defId);
        def->close();
        auto* img = new cad::RasterImage;
        img->setImageDefId(defId);
        img->setOrientation(at, cad::Vector3d(width, 0, 0), cad::Vector3d(0, height, 0));
        append(db, img);
    }
}

void placePicture(cad::Database* db, const std::wstring& file, double side) {
    placePicture(db, file, side, side, cad::Point3d(0, 0, 0));
}

// True when the plot left no note of a budget or a picture on the command line.
bool nothingSaid() {
    const std::wstring said = cad::commandLineText();
    return said.find(L"The plot") == std::wstring::npos && said.find(L"The picture") == std::wstring::npos;
}

struct Outcome {
    double seconds = 0.0;
    double peakMb = 0.0;
    bool ok = false;
};

// A body run in a child process: it sets the seconds it measured and says whether it succeeded;
// the parent reads the child's peak resident memory when it ends.
Outcome inChild(const std::function<bool(double&)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        double s = 0.0;
        bool ok = body(s);
        if (write(fds[1], &s, sizeof s) != sizeof s) ok = false;
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    Outcome o;
    double s = 0;
    bool got = read(fds[0], &s, sizeof s) == sizeof s;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    o.seconds = s;
    o.peakMb = double(usage.ru_maxrss) / 1024.0;
    o.ok = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return o;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The case in a child, in a sandbox of its own: it makes its drawing (not timed), then times
// the work.
Outcome inChild(const std::function<void(cad::Database*)>& make, const std::function<bool()>& work) {
    return inChild([&](double& seconds) {
        char tmpl[] = "/tmp/lumeta_bench_XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        cad::Database* db = freshHost(std::string(tmpl) + "/root");
        if (!db) return false;
        asCommand([&] { make(db); });
        auto start = Clock::now();
        bool ok = work();
        seconds = secondsSince(start);
        std::error_code ec;
        std::filesystem::remove_all(tmpl, ec);
        return ok;
    });
}

void run(benchmark::State& state, const std::function<void(cad::Database*)>& make,
         const std::function<bool()>& work) {
    for (auto _ : state) {
        Outcome o = inChild(make, work);
        if (!o.ok) state.SkipWithError("the case failed or ended abnormally");
        state.SetIterationTime(o.seconds);
        state.counters["peak_MB"] = o.peakMb;
    }
}

void BM_DenseHatch(benchmark::State& state) {
    run(
        state,
        [](cad::Database* db) {
            auto* h = new cad::Hatch;
            h->setPattern(cad::Hatch::PatternType::userDefined, L"_USER");
            h->setPatternSpace(100.0 / 1900000.0);
            h->appendLoop(1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {0, 0, 0, 0});
            append(db, h);
        },
        [] { return plotExtents(L"C:\\Out\\hatch.pdf"); });
}

void BM_DashedLines(benchmark::State& state) {
    run(
        state,
        [](cad::Database* db) {
            cad::LinetypeTable* table = nullptr;
            db->getLinetypeTable(table, cad::OpenMode::forWrite);
            auto* lt = new cad::LinetypeTableRecord;
            lt->setName(L"BENCHDASH");
            lt->setDashes({0.5, -0.25});
            cad::ObjectId ltId;
            table->add(ltId, lt);
            lt->close();
            table->close();
            db->setLtscale(5.6);
            // 19,320 long: 4,600 rounds of a 0.75 x 5.6 pattern.
            for (int i = 0; i < 20000; ++i) {
                auto* l = new cad::Line(cad::Point3d(0, i, 0), cad::Point3d(19320, i, 0));
                l->setLinetype(ltId);
                append(db, l);
            }
        },
        [] { return plotExtents(L"C:\\Out\\dashes.pdf"); });
}



// One picture file placed as a 200 x 200 image and plotted; with quiet, the plot must say nothing.
void onePicture(benchmark::State& state, const std::wstring& name, const std::string& bytes, bool quiet) {
    const std::wstring file = L"C:\\Pictures\\" + name;
    run(
        state,
        [&](cad::Database* db) {
            os::createFolders(L"C:\\Pictures");
            os::writeFile(file, bytes);
            placePicture(db, file, 200);
        },
        [&] { return plotExtents(L"C:\\Out\\" + name + L".pdf") && (!quiet || nothingSaid()); });
}

void BM_Png20000(benchmark::State& state) {
    onePicture(state, L"big.png", testsupport::stripedPng(20000, 20000, 500, 0xC00000, 0x0000C0), true);
}

void BM_Jpeg65500(benchmark::State& state) {
    onePicture(state, L"huge.jpg", testsupport::jpegStating(65500, 65500), false);
}

void BM_Png60MillionByOne(benchmark::State& state) {
    onePicture(state, L"thin.png", testsupport::pngStating(60000000, 1, 8, 2), false);
}

void BM_ProgressiveJpeg12000(benchmark::State& state) {
    onePicture(state, L"progressive.jpg", testsupport::solidJpeg(12000, 12000, {30, 90, 200}, false, true), true);
}

void BM_Stamp12000(benchmark::State& state) {
    run(
        state,
        [](cad::Database*) {
            os::writeFile(L"C:\\stamp.png", testsupport::stripedPng(12000, 12000, 300, 0xD00000, 0xFFFFFF));
        },
        [] {
            // As the stamp dialogs show a picture: loaded from its file, drawn into the frame.
            ui::Image image;
            if (!image.load(L"C:\\stamp.png")) return false;
            ui::RasterDC dc(404, 204);
            return image.draw(dc, 2, 2, 200, 200);
        });
}

void BM_A1ScanAndHatch(benchmark::State& state) {
    run(
        state,
        [](cad::Database* db) {
            os::createFolders(L"C:\\Pictures");
            os::writeFile(L"C:\\Pictures\\scan.png", testsupport::stripedPng(9933, 7016, 40, 0x202020, 0xFFFFFF));
            placePicture(db, L"C:\\Pictures\\scan.png", 841, 594, cad::Point3d(0, 0, 0));
            auto* h = new cad::Hatch;
            h->setPatternScale(0.05); // 0.16 mm apart
            h->setPattern(cad::Hatch::PatternType::predefined, L"ANSI31");
            h->appendLoop(1, {{0, 0}, {841, 0}, {841, 594}, {0, 594}}, {0, 0, 0, 0});
            append(db, h);
        },
        [] {
            return plotExtents(L"C:\\Out\\a1.pdf", L"ISO_full_bleed_A1_(841.00_x_594.00_MM)", L"1=1") &&
                   nothingSaid();
        });
}

void BM_Png16At32768(benchmark::State& state) {
    const std::string deep = testsupport::pngStating(32768, 32768, 16, 6) + std::string(8400000, '\0');
    run(
        state,
        [&](cad::Database* db) {
            os::createFolders(L"C:\\Pictures");
            os::writeFile(L"C:\\Pictures\\deep.png", deep);
            for (int i = 0; i < 3; ++i)
                placePicture(db, L"C:\\Pictures\\deep.png", 100.0 * (i + 1), 100.0 * (i + 1),
                             cad::Point3d(400.0 * i, 0, 0), L"DEEP" + std::to_wstring(i));
        },
        [] {
            if (!plotExtents(L"C:\\Out\\deep.pdf")) return false;
            // And as a stamp's preview.
            ui::Image image;
            return !image.load(L"C:\\Pictures\\deep.png") &&
                   cad::commandLineText().find(L"more than 4294967296") != std::wstring::npos;
        });
}

void BM_Hatches100(benchmark::State& state) {
    run(
        state,
        [](cad::Database* db) {
            // Two families of 630,000 lines each over the square: 1.2 times the sheet's budget.
            const double side = 630000 * 3.175;
            for (int i = 0; i < 100; ++i) {
                auto* h = rectangleHatch(-i, -i, side, side);
                h->setPattern(cad::Hatch::PatternType::predefined, L"NET");
                append(db, h);
            }
        },
        [] { return plotWindow(L"C:\\Out\\hatches.pdf", 0, 0, 841, 594); });
}

void BM_HatchFrames5(benchmark::State& state) {
    run(
        state,
        [](cad::Database* db) {
            for (int k = 0; k < 5; ++k) {
                auto* h = rectangleHatch(500.0 * k, 0, 500.0 * k + 420, 297);
                h->setPattern(cad::Hatch::PatternType::userDefined, L"_USER");
                h->setPatternSpace(297.0 / 1000000.0);
                append(db, h);
            }
        },
        [] {
            bool ok = true;
            for (int k = 0; k < 5; ++k)
                ok = plotWindow(L"C:\\Out\\frame" + std::to_wstring(k) + L".pdf", 500.0 * k, 0, 500.0 * k + 420, 297) &&
                     ok;
            return ok;
        });
}

void BM_Circles20000(benchmark::State& state) {
    run(
        state,
        [](cad::Database* db) {
            for (int i = 0; i < 20000; ++i) {
                double a = i * 0.618034 * 2 * 3.141592653589793;
                cad::Point3d c(210 + 50 * std::cos(a), 148.5 + 50 * std::sin(a), 0);
                append(db, new cad::Circle(c, cad::Vector3d::zAxis(), 100000));
            }
        },
        [] { return plotWindow(L"C:\\Out\\circles.pdf", 0, 0, 420, 297); });
}

void BM_SmallDrawing(benchmark::State& state) {
    const bool withText = state.range(0) != 0, warm = state.range(1) != 0;
    run(
        state,
        [&](cad::Database* db) {
            for (int i = 0; i < 40; ++i) {
                const double x = 10.0 * (i % 10), y = 10.0 * (i / 10);
                append(db, new cad::Line(cad::Point3d(x, y, 0), cad::Point3d(x + 8, y + 6, 0)));
            }
            if (withText) append(db, new cad::Text(cad::Point3d(5, 45, 0), L"Sheet 01", {}, 2.5));
            if (warm) cad::plot::capitalScale();
        },
        [] { return plotExtents(L"C:\\Out\\small.pdf") && nothingSaid(); });
}

// A synthetic drawing of a million entities written as a drawing file, then, each in a child of
// its own, opened (timed) and opened then plotted by Extents on an A0 PDF (the plot timed). The
// counters set the plot beside the opening: its seconds and peak memory and their ratios (the
// plot's peak being the whole process's, the drawing opened included). Targets: the plot at
// most 4 times the opening's time and at most twice its peak.
void BM_PlotBesideOpening(benchmark::State& state) {
    const auto entities = std::size_t(state.range(0));
    char tmpl[] = "/tmp/lumeta_bench_XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = std::string(tmpl) + "/root";
    const std::wstring drawing = L"C:\\synthetic.dxf";
    Outcome made = inChild([&](double&) {
        cad::Database* db = freshHost(root);
        if (!db) return false;
        asCommand([&] { bench::makeSyntheticDrawing(*db, entities); });
        return cad::writeDxfFile(*db, drawing) == cad::Status::ok;
    });
    auto open = [&](double& seconds) {
        os::setRoot(root);
        cad::resetHost();
        if (cad::setUpHostSandbox() != cad::Status::ok) return false;
        cad::Document* doc = nullptr;
        auto start = Clock::now();
        bool ok = cad::docManager().openDocument(drawing, doc) == cad::Status::ok;
        seconds = secondsSince(start);
        return ok;
    };
    for (auto _ : state) {
        if (!made.ok) {
            state.SkipWithError("the drawing could not be made");
            break;
        }
        Outcome opened = inChild(open);
        Outcome plotted = inChild([&](double& seconds) {
            double openSeconds = 0.0;
            if (!open(openSeconds)) return false;
            auto start = Clock::now();
            bool ok =
                plotExtents(L"C:\\Out\\a0.pdf", L"ISO_full_bleed_A0_(1189.00_x_841.00_MM)") && nothingSaid();
            seconds = secondsSince(start);
            // A plot the geometry budget cut did less than the whole drawing: said beside the figures.
            const std::wstring said = cad::commandLineText();
            if (std::size_t at = said.find(L"left out"); at != std::wstring::npos) {
                std::size_t from = said.rfind(L'\n', at);
                from = from == std::wstring::npos ? 0 : from + 1;
                std::fprintf(stderr, "plot_beside_opening: the plot was cut: %s\n",
                             os::toUtf8(said.substr(from, said.find(L'\n', at) - from)).c_str());
            }
            return ok;
        });
        if (!opened.ok || !plotted.ok) state.SkipWithError("the drawing did not open or plot whole");
        state.SetIterationTime(plotted.seconds);
        state.counters["open_s"] = opened.seconds;
        state.counters["plot_s"] = plotted.seconds;
        state.counters["time_ratio"] = opened.seconds > 0 ? plotted.seconds / opened.seconds : 0.0;
        state.counters["open_peak_MB"] = opened.peakMb;
        state.counters["plot_peak_MB"] = plotted.peakMb;
        state.counters["peak_ratio"] = opened.peakMb > 0 ? plotted.peakMb / opened.peakMb : 0.0;
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
}

// The sheet written alone (no drawing): a short line under the ring, then one under no region,
// 1,000 times, each with the box of the whole picture.
void BM_RegionAlternations(benchmark::State& state) {
    const int points = int(state.range(0));
    for (auto _ : state) {
        Outcome o = inChild([&](double& seconds) {
            cad::plot::Sheet sheet;
            sheet.width = 8000;
            sheet.height = 5600;
            sheet.pixels = true;
            std::vector<cad::Point2d> ring;
            for (int i = 0; i < points; ++i) {
                const double a = 2 * M_PI * i / points, r = i % 2 ? 2600 : 2400;
                ring.push_back({4000 + r * std::cos(a), 2800 + r * std::sin(a)});
            }
            auto region = std::make_shared<cad::plot::ClipRegion>();
            region->layers.emplace_back(std::vector<std::vector<cad::Point2d>>{ring}, false);
            for (int i = 0; i < 2000; ++i) {
                cad::plot::SheetItem line;
                const double x = 1500 + i * 2.5, y = 600 + i * 2.1;
                line.paths = {{{x, y}, {x + 40, y + 25}}};
                line.width = 2;
                line.color = i % 2 ? cad::Rgb{200, 0, 0} : cad::Rgb{0, 0, 200};
                line.clip = {0, 0, 8000, 5600};
                if (i % 2 == 0) line.region = region;
                sheet.items.push_back(line);
            }
            std::string png;
            auto start = Clock::now();
            const bool ok = cad::plot::writeSheet(sheet, cad::DeviceKind::png, png) == cad::Status::ok;
            seconds = secondsSince(start);
            return ok;
        });
        if (!o.ok) state.SkipWithError("the sheet was not written");
        state.SetIterationTime(o.seconds);
        state.counters["peak_MB"] = o.peakMb;
    }
}

} // namespace

BENCHMARK(BM_PlotBesideOpening)->Arg(1000000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDrawing)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseHatch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashedLines)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jpeg65500)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stamp12000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_A1ScanAndHatch)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png16At32768)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Png60MillionByOne)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressiveJpeg12000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Hatches100)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HatchFrames5)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Circles20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegionAlternations)->Arg(250)->Arg(300)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
