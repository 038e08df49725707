// The geometric frame search over model space. With --drawing FILE (a DXF)
// it prints one line per frame in marker order, "number kind x1,y1 x2,y2",
// and the time taken; without it, it times the search over synthetic
// drawings of 10^3 to 10^6 entities in --runs N rounds (10 by default), each
// round searching every drawing once with cold caches, and prints the best
// time of each on the clock and of the processor, with how it grows: the
// exponent e of time ~ entities^e from the size before.

#include "synthetic_drawing.h"

#include "core/cad_helper.h"
#include "core/config.h"
#include "frames/frame_markers.h"
#include "frames/frame_pipeline.h"

#include "cad/database.h"
#include "cad/document.h"
#include "cad/host.h"
#include "cad/symbol_tables.h"
#include "os/path.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace {

volatile unsigned evictionSum = 0; // keeps the walk from being left out

// Walks a buffer larger than the processor's caches, so that every timed run
// starts cold, as a search does after the user has worked on, and a small
// drawing is not helped by the run before it.
void evictCaches() {
    static std::vector<unsigned char> buffer(std::size_t(512) << 20);
    unsigned sum = 0;
    for (std::size_t i = 0; i < buffer.size(); i += 64) sum += ++buffer[i];
    evictionSum = sum;
}

// The time a search took: on the clock, and of the processor (which a busy
// machine disturbs less).
struct Times {
    double Wall = 0;
    double Cpu = 0;
};

Times searchModelSpace(cad::Document* doc, Plot_List1& list) {
    cad::Database* db = doc->database();
    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::forRead);
        if (ms) ids = ms->entityIds();
    }
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t startCpu = std::clock();
    App_CadHelper.RememberHiddenLayers();
    list.CurrentSpaceId = db->modelSpaceId();
    Frame_SlantedOutlineCache slanted;
    Frame_DetectPipeline(list, std::move(ids), db->modelSpaceId(), slanted);
    list.FilterBySize();
    list.SortFrames(Dwg_PlotSetting().SortType); // the default plot order
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            double(std::clock() - startCpu) / CLOCKS_PER_SEC};
}

// The exponent e of time ~ entities^e from the size ten times smaller.
std::string exponent(double seconds, double before) {
    if (before <= 0 || seconds <= 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::log10(seconds / before));
    return text;
}

} // namespace

int main(int argc, char** argv) {
    std::string drawing;
    int runs = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--drawing" && i + 1 < argc)
            drawing = argv[++i];
        else if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }

    char tmpl[] = "/tmp/lumeta_frame_search_XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    const std::string dir = tmpl;
    os::setRoot(dir + "/root");
    cad::resetHost();
    if (cad::setUpHostSandbox() != cad::Status::ok) return 1;
    Temp_PlotRec::rxInit();
    Temp_PlotRec2::rxInit();

    int rc = 0;
    if (!drawing.empty()) {
        const std::filesystem::path file = std::filesystem::absolute(drawing);
        std::wstring winPath;
        cad::Document* doc = nullptr;
        std::wstring message;
        if (os::mapDrive(L'X', file.parent_path().string()) != os::Status::ok ||
            os::fromLinux(file.string(), winPath) != os::Status::ok ||
            cad::docManager().openDocument(winPath, doc, &message) != cad::Status::ok) {
            std::fprintf(stderr, "cannot open %s: %ls\n", drawing.c_str(), message.c_str());
            rc = 1;
        } else {
            cad::docManager().lockDocument(doc);
            Plot_List1 list;
            const double seconds = searchModelSpace(doc, list).Wall;
            for (std::size_t i = 0; i < list.KeptFrames.size(); ++i) {
                const Plot_Drawing1& f = *list.KeptFrames[i];
                std::printf("%zu %d %.3f,%.3f %.3f,%.3f\n", i + 1, f.Kind, f.MinPoint.x, f.MinPoint.y,
                            f.MaxPoint.x, f.MaxPoint.y);
            }
            std::printf("time %.3f s\n", seconds);
        }
    } else {
        std::printf("%10s %8s %10s %9s %10s %9s\n", "entities", "frames", "seconds", "exponent", "cpu s",
                    "exponent");
        // All drawings are made first; then each round searches each of them
        // once, so that a busy machine disturbs the sizes alike.
        const std::size_t sizes[] = {1000, 10000, 100000, 1000000};
        std::vector<cad::Document*> docs;
        for (std::size_t n : sizes) {
            cad::Document* doc = cad::docManager().newDocument();
            if (!doc) return 1;
            cad::docManager().lockDocument(doc);
            bench::makeSyntheticDrawing(*doc->database(), n);
            docs.push_back(doc);
        }
        std::vector<Times> best(docs.size());
        std::vector<std::size_t> frames(docs.size());
        for (int round = 0; round < runs; ++round) {
            for (std::size_t i = 0; i < docs.size(); ++i) {
                cad::docManager().setCurDocument(docs[i], true);
                evictCaches();
                Plot_List1 list;
                const Times t = searchModelSpace(docs[i], list);
                best[i].Wall = round == 0 ? t.Wall : std::min(best[i].Wall, t.Wall);
                best[i].Cpu = round == 0 ? t.Cpu : std::min(best[i].Cpu, t.Cpu);
                frames[i] = list.AllFrames.size();
            }
        }
        for (std::size_t i = 0; i < docs.size(); ++i) {
            const Times before = i > 0 ? best[i - 1] : Times();
            std::printf("%10zu %8zu %10.3f %9s %10.3f %9s\n", sizes[i], frames[i], best[i].Wall,
                        exponent(best[i].Wall, before.Wall).c_str(), best[i].Cpu,
                        exponent(best[i].Cpu, before.Cpu).c_str());
        }
        for (cad::Document* doc : docs) {
            cad::docManager().unlockDocument(doc);
            cad::docManager().closeDocument(doc);
        }
    }
    cad::resetHost();
    os::reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
