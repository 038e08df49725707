// The plot order over layouts that overlap, and the three libraries read and
// written at scale (Google Benchmark).
//
// PositionOrder/<layout>/<frames>/<order>: Name_PositionOrder over frames of
// 420 x 297 units in one space, laid out as
//   0 grid        rows of frames, slightly off, one in seven twice as large;
//   1 stacked     one above the other, 10 units apart;
//   2 identical   all on the same box;
//   3 overlapping at random inside 200 x 200 units, so that all overlap heavily;
//   4 stacked, shuffled: as 1, listed in random order;
//   5 row of stacks: 100 stacks side by side, each of frames 10 units apart.
// OldJobOrder/<layout>/<areas>/<order>: Plot_OldJob::OrderAreas (normalising
// and the position order) over the same layouts.
// FrameLibrary{Load,Unload}/<definitions>: the frame library file read as at
// start-up (TK_Library::Load), and written back with the numbering settings
// as at unload (TK_Library::SaveSelections).
// {Stamp,Sign}Library{Load,Save}/<entries>: the stamp and signature library
// files read (Load, merge flag 0) and written (Save, sorted by name).
//
// Run: build/bench/bin/order_and_libraries [--benchmark_filter=...]

#include "frames/frame_order.h"
#include "frames/tk_library.h"
#include "rodozazad/plot_old_job.h"
#include "sign/sign_library.h"
#include "sign/stamp_library.h"

#include "core/app_folders.h"
#include "core/settings_storage.h"

#include "os/file_system.h"
#include "os/path.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<Name_PlacedBox> layout(int kind, int frames) {
    std::vector<Name_PlacedBox> boxes;
    std::mt19937 random(4242);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    const int columns = std::max(1, int(std::sqrt(double(frames))));
    for (int i = 0; i < frames; ++i) {
        double x = 0, y = 0, w = 420, h = 297;
        switch (kind) {
        case 0:
            x = (i % columns) * 1000.0 + uniform(-30, 30);
            y = -(i / columns) * 700.0 + uniform(-30, 30);
            if (i % 7 == 3) w = 841, h = 594;
            break;
        case 1:
        case 4:
            y = -10.0 * i;
            break;
        case 2:
            break;
        case 3:
            x = uniform(0, 200);
            y = uniform(0, 200);
            break;
        case 5:
            x = (i % 100) * 500.0;
            y = -10.0 * (i / 100);
            break;
        }
        boxes.push_back({cad::ObjectId(), {x, y}, {x + w, y + h}});
    }
    if (kind == 4) std::shuffle(boxes.begin(), boxes.end(), random);
    return boxes;
}

void PositionOrder(benchmark::State& state) {
    const std::vector<Name_PlacedBox> boxes = layout(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(Name_PositionOrder(boxes, int(state.range(2))));
}
BENCHMARK(PositionOrder)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1000, 4000, 10000}, {1, 5}})
    ->Unit(benchmark::kMillisecond);

void OldJobOrder(benchmark::State& state) {
    const std::vector<Name_PlacedBox> boxes = layout(int(state.range(0)), int(state.range(1)));
    Plot_OldJob job;
    job.PlotOrder = int(state.range(2));
    for (auto _ : state) {
        state.PauseTiming();
        job.AreaMins.clear();
        job.AreaMaxs.clear();
        for (const Name_PlacedBox& b : boxes) {
            job.AreaMins.emplace_back(b.Min.x, b.Min.y, 0.0);
            job.AreaMaxs.emplace_back(b.Max.x, b.Max.y, 0.0);
        }
        state.ResumeTiming();
        job.OrderAreas();
        benchmark::DoNotOptimize(job.AreaMins.data());
    }
}
BENCHMARK(OldJobOrder)
    ->ArgsProduct({{0, 1, 3, 5}, {1000, 4000, 16000}, {1, 5}})
    ->Unit(benchmark::kMillisecond);

// ---- libraries ------------------------------------------------------------------

// A sandbox with a data folder, made once.
void sandbox() {
    static bool made = false;
    if (made) return;
    made = true;
    char tmpl[] = "/tmp/lumeta_library_bench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    os::setRoot(std::string(tmpl) + "/root");
    App_DataFolder = L"C:\\Data";
    os::createFolders(App_DataFolder);
}

void makeFrameLibrary(int definitions) {
    sandbox();
    class TK_Library& library = ::TK_Library;
    library = {};
    for (int i = 0; i < definitions; ++i) {
        auto d = std::make_shared<TK_Customization>();
        char name[32];
        std::snprintf(name, sizeof name, "TK-%06d", (i * 7919) % definitions);
        d->BlockName = std::wstring(name, name + std::strlen(name));
        d->NamingRule = L"A_B_T_C";
        d->FrameRange.set({-210, -148.5, 0}, {210, 148.5, 0});
        d->FieldRanges[0].set({100, -140, 0}, {200, -120, 0});
        library.Definitions.push_back(std::move(d));
    }
    library.Save(false, false);
}

void FrameLibraryLoad(benchmark::State& state) {
    makeFrameLibrary(int(state.range(0)));
    for (auto _ : state) ::TK_Library.Load(false);
    if (::TK_Library.Definitions.size() != std::size_t(state.range(0))) state.SkipWithError("not read whole");
}
BENCHMARK(FrameLibraryLoad)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

void FrameLibraryUnload(benchmark::State& state) {
    makeFrameLibrary(int(state.range(0)));
    for (auto _ : state) ::TK_Library.SaveSelections();
}
BENCHMARK(FrameLibraryUnload)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

std::wstring entryName(const wchar_t* prefix, int i, int n) {
    return prefix + std::to_wstring((i * 7919) % n);
}

std::unique_ptr<Stamp_Library> stampLibrary(int n) {
    auto library = std::make_unique<Stamp_Library>();
    for (int i = 0; i < n; ++i) {
        auto stamp = std::make_unique<KX_Stamp>();
        stamp->Name = entryName(L"章 ", i, n);
        stamp->Picture = std::string(64, 'p');
        library->Entries.push_back(std::move(stamp));
    }
    return library;
}

std::unique_ptr<Sign_Library> signLibrary(int n) {
    auto library = std::make_unique<Sign_Library>();
    for (int i = 0; i < n; ++i) {
        auto sign = std::make_unique<KX_Sign>();
        sign->Name = entryName(L"签 ", i, n);
        sign->SignerNumber = (i * 7919) % n + 1;
        auto shape = std::make_unique<MyShape>();
        shape->X = {0, 1, 1, 0};
        shape->Y = {0, 0, 1, 1};
        sign->Shapes.push_back(std::move(shape));
        library->Entries.push_back(std::move(sign));
    }
    return library;
}

// Reading (Load, merge flag 0) and writing (Save, sorted by name) a library
// of n entries made by `make`.
template <class Make> void libraryLoad(benchmark::State& state, const std::wstring& path, Make make) {
    sandbox();
    const int n = int(state.range(0));
    auto library = make(n);
    library->Save(path);
    for (auto _ : state) library->Load(path, 0);
    if (library->Entries.size() != std::size_t(n)) state.SkipWithError("not read whole");
}
template <class Make> void librarySave(benchmark::State& state, const std::wstring& path, Make make) {
    sandbox();
    for (auto _ : state) {
        state.PauseTiming();
        auto library = make(int(state.range(0)));
        state.ResumeTiming();
        library->Save(path);
    }
}

void StampLibraryLoad(benchmark::State& state) {
    libraryLoad(state, L"C:\\Data\\Stamp.kxlib2", stampLibrary);
}
void StampLibrarySave(benchmark::State& state) {
    librarySave(state, L"C:\\Data\\Stamp.kxlib2", stampLibrary);
}
void SignLibraryLoad(benchmark::State& state) {
    libraryLoad(state, L"C:\\Data\\Sign.kxlib1", signLibrary);
}
void SignLibrarySave(benchmark::State& state) {
    librarySave(state, L"C:\\Data\\Sign.kxlib1", signLibrary);
}
BENCHMARK(StampLibraryLoad)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(StampLibrarySave)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(SignLibraryLoad)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(SignLibrarySave)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
