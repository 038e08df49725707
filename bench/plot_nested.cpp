// Plotting drawings of nested block references to a PDF sheet by extents (laying out the sheet
// and writing the file), and measuring them as ZOOM Extents does. Real drawings plot whole at a
// cost in proportion to what they draw: 100 sheets of 5,000 references of a one-line block,
// 60,000 chairs of 10 parts, an array of 800 x 800 instances. Small hostile drawings end with
// the sheet's budget of generated geometry, at no more cost than a real drawing of the
// budget's size: 48 references that each nest 262,144 lines; 724 references of a block of 724
// references of a 100-vertex polygon; the same of one-segment leaves seen through 20 viewports
// of a layout (which share the sheet's budget); and a binary tree of 2,000-vertex polygons whose
// every path turns and scales them anew, measured by extents.
// Counters: items on the sheet, MB of PDF, cut = 1 when the budget's line was said.

#include "support/fan_out_drawing.h"
#include "support/nested_drawings.h"

#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/layout.h"
#include "cad/other_entities.h"
#include "cad/plot/render.h"
#include "cad/plot_settings.h"
#include "cad/symbol_tables.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Viewports of Layout1 on a 5 x 4 grid of the A1 sheet, each showing the whole model.
cad::ObjectId addViewports(cad::Database& db, int count) {
    cad::Layout* layout = nullptr;
    for (cad::ObjectId id : db.layoutIds())
        if (auto* l = dynamic_cast<cad::Layout*>(db.peek(id)); l && !l->isModelLayout()) {
            layout = l;
            break;
        }
    if (!layout) return {};
    db.updateExt();
    const cad::Point3d lo = db.extmin(), hi = db.extmax();
    for (int k = 0; k < count; ++k) {
        auto* vp = new cad::Viewport;
        vp->setCenterPoint(cad::Point3d(80 + 160 * (k % 5), 70 + 140 * (k / 5), 0));
        vp->setWidth(150);
        vp->setHeight(130);
        vp->setViewCenter(cad::Point2d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2));
        vp->setViewHeight(std::max(hi.y - lo.y, (hi.x - lo.x) * 130 / 150) * 1.1);
        cad::ObjectPtr<cad::BlockTableRecord> paper(layout->getBlockTableRecordId(), cad::OpenMode::forWrite);
        paper->appendAcDbEntity(vp);
        vp->close();
    }
    return layout->objectId();
}

void plotNested(benchmark::State& state, const std::string& dxf, int viewports = 0) {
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
        cad::ObjectId layoutId = viewports > 0 ? addViewports(*db, viewports) : db->currentLayoutId();
        auto* layout = dynamic_cast<cad::Layout*>(db->peek(layoutId));
        if (!layout) {
            state.SkipWithError("no layout");
            return;
        }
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
        cut = cad::commandLineText().find(L"points; the rest of the plot was left out") != std::wstring::npos;
        sheet = cad::plot::Sheet();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = double(items);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["cut"] = cut ? 1 : 0;
}

void BM_PlotSheets(benchmark::State& state) {
    plotNested(state, testsupport::sheetsDrawing(int(state.range(0)), 5000));
}

void BM_PlotChairs(benchmark::State& state) { plotNested(state, testsupport::chairsDrawing(60000, 10)); }

void BM_PlotArray(benchmark::State& state) { plotNested(state, testsupport::arrayDrawing(800, 800)); }

void BM_PlotFanOut(benchmark::State& state) { plotNested(state, testsupport::fanOutDrawing(9, 48)); }

void BM_PlotFanOutPolygons(benchmark::State& state) {
    plotNested(state, testsupport::fanOutPolylinesDrawing(724, 100));
}

void BM_PlotFanOutIn20Viewports(benchmark::State& state) {
    plotNested(state, testsupport::fanOutPolylinesDrawing(724, 2), 20);
}

// ZOOM Extents: the extents of model space.
void BM_TreeZoomExtents(benchmark::State& state) {
    const std::string dxf = testsupport::treeDrawing(22, 2000);
    bool cut = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<cad::Database> db;
        cad::DxfError err;
        if (cad::readDxfBytes(dxf, db, &err) != cad::Status::ok) {
            state.SkipWithError(std::string(err.message.begin(), err.message.end()).c_str());
            return;
        }
        cad::clearCommandLineText();
        state.ResumeTiming();
        db->updateExt();
        state.PauseTiming();
        cut = cad::commandLineText().find(L"points; the rest of the extents was left out") != std::wstring::npos;
        db.reset();
        state.ResumeTiming();
    }
    state.counters["KB"] = double(dxf.size()) / 1e3;
    state.counters["cut"] = cut ? 1 : 0;
}

} // namespace

BENCHMARK(BM_PlotSheets)->Arg(18)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotChairs)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotArray)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotFanOut)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotFanOutPolygons)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlotFanOutIn20Viewports)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TreeZoomExtents)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
