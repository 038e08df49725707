// Notes under a clip written to DWF and HPGL/2: 30 lines of 50 characters (Latin, Chinese) and
// one line of 400, each line a text, under a block's clip (a rectangle) and a viewport's (a
// pentagon) around them, within the plot's room of a small drawing. The outlines of the glyphs
// are joined into rings that fill alike by either rule and cut to the clip; that should cost in
// proportion to the glyphs, as the sheet's PDF does.
// Counters: filled areas written, cut = 1 when the room's line was said.

#include "cad/command_line.h"
#include "cad/plot/render.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

using Ring = std::vector<cad::Point2d>;

std::wstring repeated(const std::wstring& pattern, std::size_t n) {
    std::wstring s;
    while (s.size() < n) s += pattern;
    s.resize(n);
    return s;
}

// args: 0 Latin 30 x 50, 1 Chinese 30 x 50, 2 Latin 1 x 400; 0 rectangle, 1 pentagon; 0 DWF, 1 HPGL/2.
void clippedNotes(benchmark::State& state) {
    const std::wstring latin = L"Steel grade Q355B; welds 6 mm fillet, all round. ";
    const std::wstring chinese =
        L"钢材采用Q355B级，焊缝高度六毫米，四周围焊。混凝土强度等级C30，保护层厚度二十五毫米。";
    const int notes = int(state.range(0));
    const std::wstring line = notes == 1 ? repeated(chinese, 50) : repeated(latin, notes == 2 ? 400 : 50);
    const int lines = notes == 2 ? 1 : 30;
    const double height = notes == 2 ? 1.0 : 3.5, advance = notes == 1 ? 1.0 : 0.6;
    Ring clip = {{2, 2}, {418, 2}, {418, 295}, {2, 295}};
    if (state.range(1) == 1) {
        clip.clear();
        for (int k = 0; k < 5; ++k) {
            const double a = std::numbers::pi / 2 + 2 * std::numbers::pi * k / 5;
            clip.push_back({210 + 200 * std::cos(a), 150 + 200 * std::sin(a)});
        }
    }
    cad::plot::Sheet sheet;
    sheet.width = 420, sheet.height = 297;
    sheet.clipRoom = std::uint64_t(1) << 24;
    auto region = std::make_shared<cad::plot::ClipRegion>();
    region->layers.emplace_back(std::vector<Ring>{clip}, false);
    const double x0 = 210 - 0.5 * double(line.size()) * height * advance;
    for (int k = 0; k < lines; ++k) {
        cad::plot::SheetItem t;
        t.kind = cad::plot::SheetItem::Kind::text;
        t.clip = {0, 0, 420, 297};
        t.region = region;
        t.text = cad::plot::SheetText{line,
                                      cad::Point2d(x0, 150 + (0.5 * lines - k) * 1.5 * height),
                                      cad::Vector2d(height, 0),
                                      cad::Vector2d(0, height),
                                      {}};
        sheet.items.push_back(t);
    }
    const cad::DeviceKind kind = state.range(2) == 0 ? cad::DeviceKind::dwf : cad::DeviceKind::hpgl;
    std::string bytes;
    bool cut = false;
    for (auto _ : state) {
        cad::clearCommandLineText();
        benchmark::DoNotOptimize(cad::plot::writeSheet(sheet, kind, bytes));
        cut = cut || cad::commandLineText().find(L"passed") != std::wstring::npos;
    }
    state.counters["cut"] = cut ? 1 : 0;
    state.counters["MB"] = double(bytes.size()) / 1e6;
}

} // namespace

BENCHMARK(clippedNotes)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->ArgNames({"notes", "pentagon", "hpgl"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
