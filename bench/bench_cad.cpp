// Load time of drawing files and fence-query time on synthetic drawings of
// 10^4 and 10^6 entities. The fence zigzags over one frame's title block,
// as the title-block reading does, so its cost should not grow with the
// drawing. A drawing of 2.5 KB whose 48 references each nest 349,524
// references is read, measured, drawn until the drawing's share of nested
// references is spent, and written: under the 5 s it may take in all.

#include "synthetic_drawing.h"
#include "support/fan_out_drawing.h"

#include "cad/block_reference.h"
#include "cad/draw_context.h"
#include "cad/dxf.h"
#include "cad/symbol_tables.h"
#include "cad/spatial_index.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

struct Drawing {
    std::unique_ptr<cad::Database> db;
    std::string dxf;
    std::unique_ptr<cad::SpatialIndex> index;
};

Drawing& drawing(std::size_t entities) {
    static std::map<std::size_t, Drawing> cache;
    Drawing& d = cache[entities];
    if (!d.db) {
        d.db = std::make_unique<cad::Database>();
        bench::makeSyntheticDrawing(*d.db, entities);
        cad::writeDxfBytes(*d.db, d.dxf, 25);
    }
    return d;
}

void BM_DxfLoad(benchmark::State& state) {
    Drawing& d = drawing(std::size_t(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<cad::Database> db;
        if (cad::readDxfBytes(d.dxf, db) != cad::Status::ok) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(db.get());
    }
    state.counters["entities"] = double(state.range(0));
    state.counters["MB"] = double(d.dxf.size()) / 1e6;
}

void BM_IndexBuild(benchmark::State& state) {
    Drawing& d = drawing(std::size_t(state.range(0)));
    for (auto _ : state) {
        cad::SpatialIndex index(d.db.get(), d.db->modelSpaceId());
        benchmark::DoNotOptimize(index.size());
    }
}

void BM_FenceQuery(benchmark::State& state) {
    Drawing& d = drawing(std::size_t(state.range(0)));
    if (!d.index) d.index = std::make_unique<cad::SpatialIndex>(d.db.get(), d.db->modelSpaceId());
    std::size_t frames = std::size_t(state.range(0)) / bench::kEntitiesPerFrame;
    cad::Point2d o = bench::frameOrigin(frames / 2, frames);
    // A zigzag of nine lines over the title block's fields.
    double x0 = o.x + bench::kFrameWidth - 190, x1 = x0 + 180, y0 = o.y + 10, y1 = y0 + 56;
    std::vector<cad::Point2d> fence;
    for (int i = 0; i <= 8; ++i) {
        double y = y0 + (y1 - y0) * i / 8;
        fence.push_back({x0, y});
        fence.push_back({x1, y});
    }
    std::size_t hits = 0;
    for (auto _ : state) hits = d.index->fence(fence).size();
    state.counters["hits"] = double(hits);
}

void BM_FanOutOpenMeasureDrawSave(benchmark::State& state) {
    const std::string dxf = testsupport::fanOutDrawing(9, 48);
    for (auto _ : state) {
        std::unique_ptr<cad::Database> db;
        if (cad::readDxfBytes(dxf, db) != cad::Status::ok) state.SkipWithError("read failed");
        db->updateExt();
        cad::NestingBudget budget(L"the drawing");
        cad::DrawContext ctx(db.get());
        auto* space = dynamic_cast<cad::BlockTableRecord*>(db->peek(db->modelSpaceId()));
        for (cad::ObjectId id : space->entityIds())
            if (auto* e = dynamic_cast<cad::Entity*>(db->peek(id))) ctx.draw(*e);
        std::string saved;
        cad::writeDxfBytes(*db, saved);
        benchmark::DoNotOptimize(saved.size() + ctx.primitives().size());
    }
}

} // namespace

BENCHMARK(BM_FanOutOpenMeasureDrawSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DxfLoad)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexBuild)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FenceQuery)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
