// The geometric frame search over model space. With --drawing FILE (a DXF)
// it prints one line per frame in marker order, "number kind x1,y1 x2,y2",
// and the time taken; without it, it times the search over synthetic
// drawings of 10^3 to 10^6 entities (the best of --runs N runs on each, 5 by
// default, so that a busy machine disturbs the figures less) and prints how
// the time grows: the exponent e of time ~ entities^e from the size before.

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
#include <filesystem>
#include <string>

namespace {

double searchModelSpace(cad::Document* doc, Plot_List1& list) {
    cad::Database* db = doc->database();
    std::vector<cad::ObjectId> ids;
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::forRead);
        if (ms) ids = ms->entityIds();
    }
    const auto start = std::chrono::steady_clock::now();
    App_CadHelper.RememberHiddenLayers();
    list.CurrentSpaceId = db->modelSpaceId();
    Frame_SlantedOutlineCache slanted;
    Frame_DetectPipeline(list, std::move(ids), db->modelSpaceId(), slanted);
    list.FilterBySize();
    list.SortFrames(Dwg_PlotSetting().SortType); // the default plot order
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    std::string drawing;
    int runs = 5;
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
            const double seconds = searchModelSpace(doc, list);
            for (std::size_t i = 0; i < list.KeptFrames.size(); ++i) {
                const Plot_Drawing1& f = *list.KeptFrames[i];
                std::printf("%zu %d %.3f,%.3f %.3f,%.3f\n", i + 1, f.Kind, f.MinPoint.x, f.MinPoint.y,
                            f.MaxPoint.x, f.MaxPoint.y);
            }
            std::printf("time %.3f s\n", seconds);
        }
    } else {
        std::printf("%10s %8s %10s %14s %9s\n", "entities", "frames", "seconds", "us/entity", "exponent");
        double before = 0;
        for (std::size_t n :
             {std::size_t(1000), std::size_t(10000), std::size_t(100000), std::size_t(1000000)}) {
            cad::Document* doc = cad::docManager().newDocument();
            if (!doc) return 1;
            cad::docManager().lockDocument(doc);
            bench::makeSyntheticDrawing(*doc->database(), n);
            double seconds = 0;
            std::size_t frames = 0;
            for (int run = 0; run < runs; ++run) {
                Plot_List1 list;
                const double s = searchModelSpace(doc, list);
                seconds = run == 0 ? s : std::min(seconds, s);
                frames = list.AllFrames.size();
            }
            std::printf("%10zu %8zu %10.3f %14.3f", n, frames, seconds, seconds * 1e6 / double(n));
            if (before > 0) std::printf(" %9.2f", std::log10(seconds / before));
            std::printf("\n");
            before = seconds;
            std::fflush(stdout);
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
