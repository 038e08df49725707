// Plotting drawings of nested block references to a PDF sheet (laying out the sheet and
// writing the file, as a plot by extents does): 18 and 100 sheets that each hold 5,000
// references of a one-line block, which plot whole at a cost in proportion to their lines,
// and the 2.5 KB drawing whose 48 references each nest 349,524 references, which ends when
// the drawing's share of nested references is spent.

#include "support/fan_out_drawing.h"
#include "support/nested_drawings.h"

#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/layout.h"
#include "cad/plot/render.h"
#include "cad/plot_settings.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

void plotNested(benchmark::State& state, const std::string& dxf) {
    cad::DeviceInfo device;
    device.kind = cad::DeviceKind::pdf;
    cad::MediaInfo a1;
    a1.width = 841;
    a1.height = 594;
    a1.printRight = 841;
    a1.printTop = 594;
    std::size_t items = 0, bytes = 0;
    bool cut = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<cad::Database> db;
        if (cad::readDxfBytes(dxf, db) != cad::Status::ok) {
            state.SkipWithError("read failed");
            return;
        }
        auto* layout = dynamic_cast<cad::Layout*>(db->peek(db->currentLayoutId()));
        cad::PlotSettings ps;
        ps.copyPlotSettingsFrom(*layout);
        ps.plotType = int(cad::PlotType::extents);
        ps.standardScaleType = int(cad::StdScaleType::scaleToFit);
        ps.plotLayoutFlags |= cad::PlotFlag::useStandardScale | cad::PlotFlag::plotCentered;
        cad::clearCommandLineText();
        state.ResumeTiming();
        cad::plot::Sheet sheet;
        std::wstring message;
        if (cad::plot::buildSheet(layout->objectId(), ps, device, a1, sheet, message) != cad::Status::ok) {
            state.SkipWithError("no sheet");
            return;
        }
        std::string pdf;
        cad::plot::writeSheet(sheet, cad::DeviceKind::pdf, pdf);
        items = sheet.items.size();
        bytes = pdf.size();
        state.PauseTiming();
        cut = cad::commandLineText().find(L"nested in blocks passed") != std::wstring::npos;
        db.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(items);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["cut"] = cut ? 1 : 0;
}

void BM_PlotSheets(benchmark::State& state) {
    plotNested(state, testsupport::sheetsDrawing(int(state.range(0)), 5000));
}

void BM_PlotFanOut(benchmark::State& state) {
    plotNested(state, testsupport::fanOutDrawing(9, 48));
}

} // namespace

BENCHMARK(BM_PlotSheets)->Arg(18)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotFanOut)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
