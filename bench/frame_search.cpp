// The geometric frame search over model space. With --drawing FILE (a DXF)
// it prints one line per frame in marker order, "number kind x1,y1 x2,y2",
// and the time taken; without it, it times the search over synthetic
// drawings of 10^3 to 10^6 entities in --runs N rounds (10 by default), each
// round searching every drawing once with cold caches, and prints the best
// time of each on the clock and of the processor, with how it grows: the
// exponent e of time ~ entities^e from the size before.
//
// With --by-definition it times the search by frame definition instead:
// synthetic drawings of 10^2 to 10^4 frames of one frame block, each with
// its title block read from attributes (A, B), loose texts (C, D), a
// multiline text (E) and a text inside the frame block (F); the search
// matches the references, makes the windows and markers and reads the six
// fields of every frame. It prints the best time of each size, the time per
// frame and the exponent e of time ~ frames^e from the size before.
//
// With --order it times the plot order alone (Name_PositionOrder, orders 1
// and 5) over 1,000 and 10,000 frames on a grid, slightly off and of mixed
// sizes, with the same exponent.

#include "synthetic_drawing.h"

#include "core/cad_helper.h"
#include "core/config.h"
#include "frames/frame_markers.h"
#include "frames/frame_order.h"
#include "frames/frame_pipeline.h"
#include "frames/plot_drawing2.h"
#include "frames/title_fields.h"
#include "frames/tk_library.h"

#include "cad/block_reference.h"
#include "cad/entities.h"
#include "cad/text.h"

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
#include <memory>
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

std::vector<cad::ObjectId> modelSpaceIds(cad::Database* db) {
    cad::ObjectPtr<cad::BlockTableRecord> ms(db->modelSpaceId(), cad::OpenMode::forRead);
    return ms ? ms->entityIds() : std::vector<cad::ObjectId>();
}

template <class Body> Times timed(Body&& body) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t startCpu = std::clock();
    body();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            double(std::clock() - startCpu) / CLOCKS_PER_SEC};
}

Times searchModelSpace(cad::Document* doc, Plot_List1& list) {
    cad::Database* db = doc->database();
    std::vector<cad::ObjectId> ids = modelSpaceIds(db);
    return timed([&] {
        App_CadHelper.RememberHiddenLayers();
        list.CurrentSpaceId = db->modelSpaceId();
        Frame_SlantedOutlineCache slanted;
        Frame_DetectPipeline(list, std::move(ids), db->modelSpaceId(), slanted);
        list.FilterBySize();
        list.SortFrames(Dwg_PlotSetting().SortType); // the default plot order
    });
}

// Makes one drawing per size first; then each round searches each drawing
// once with cold caches, so that a busy machine disturbs the sizes alike.
// search(doc, count) times one search and sets what it counted. False when a
// drawing cannot be made.
template <class Make, class Search>
bool bestOfRounds(const std::vector<std::size_t>& sizes, int runs, Make make, Search search,
                  std::vector<Times>& best, std::vector<std::size_t>& counts) {
    std::vector<cad::Document*> docs;
    for (std::size_t n : sizes) {
        cad::Document* doc = cad::docManager().newDocument();
        if (!doc) return false;
        cad::docManager().lockDocument(doc);
        make(*doc->database(), n);
        docs.push_back(doc);
    }
    best.assign(docs.size(), Times());
    counts.assign(docs.size(), 0);
    for (int round = 0; round < runs; ++round) {
        for (std::size_t i = 0; i < docs.size(); ++i) {
            cad::docManager().setCurDocument(docs[i], true);
            evictCaches();
            const Times t = search(docs[i], counts[i]);
            best[i].Wall = round == 0 ? t.Wall : std::min(best[i].Wall, t.Wall);
            best[i].Cpu = round == 0 ? t.Cpu : std::min(best[i].Cpu, t.Cpu);
        }
    }
    for (cad::Document* doc : docs) {
        cad::docManager().unlockDocument(doc);
        cad::docManager().closeDocument(doc);
    }
    return true;
}

// The exponent e of time ~ entities^e from the size ten times smaller.
std::string exponent(double seconds, double before) {
    if (before <= 0 || seconds <= 0) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::log10(seconds / before));
    return text;
}

// ---- the search by frame definition ----

const wchar_t* const kFrameBlock = L"BENCH_FRAME";

cad::Extents3d box(double x0, double y0, double x1, double y1) {
    return cad::Extents3d(cad::Point3d(x0, y0, 0), cad::Point3d(x1, y1, 0));
}

// The frame block: an A1 border about its origin and a title block of cells
// in its lower right corner, with one text of its own (field F).
cad::ObjectId makeFrameBlock(cad::Database& db) {
    cad::BlockTable* table = nullptr;
    if (db.getBlockTable(table, cad::OpenMode::forWrite) != cad::Status::ok) return {};
    auto* def = new cad::BlockTableRecord;
    def->setName(kFrameBlock);
    cad::ObjectId id;
    table->add(id, def);
    table->close();
    auto put = [def](cad::Entity* e) {
        def->appendAcDbEntity(e);
        e->close();
    };
    auto* border = new cad::Polyline;
    const double w = bench::kFrameWidth / 2, h = bench::kFrameHeight / 2;
    border->addVertexAt(0, {-w, -h});
    border->addVertexAt(1, {w, -h});
    border->addVertexAt(2, {w, h});
    border->addVertexAt(3, {-w, h});
    border->setClosed(true);
    put(border);
    for (double y : {-230.0, -250.0, -270.0}) put(new cad::Line({0, y, 0}, {400, y, 0}));
    for (double x : {0.0, 100.0, 300.0, 400.0}) put(new cad::Line({x, -290, 0}, {x, -230, 0}));
    put(new cad::Text({10, -245, 0}, L"INFO-2", {}, 5.0));
    def->close();
    return id;
}

// The definition of the frame block: the frame as entered at scale 1.
std::shared_ptr<TK_Customization> frameDefinition() {
    auto def = std::make_shared<TK_Customization>();
    def->BlockName = kFrameBlock;
    def->FrameRange = box(-420.5, -297, 420.5, 297);
    def->FieldRanges = {box(300, -290, 400, -270), box(300, -270, 400, -250), box(100, -290, 300, -230),
                        box(0, -290, 100, -270),   box(0, -270, 100, -250),   box(0, -250, 100, -230)};
    def->Paper = MyPaper(841, 594);
    return def;
}

// Model space with the frames on a square grid, each with two attributes,
// three loose texts, a multiline text and some lines and circles of content.
void makeFramesDrawing(cad::Database& db, std::size_t frames) {
    const cad::ObjectId block = makeFrameBlock(db);
    cad::ObjectPtr<cad::BlockTableRecord> ms(db.modelSpaceId(), cad::OpenMode::forWrite);
    if (!ms) return;
    auto put = [&ms](cad::Entity* e) {
        ms->appendAcDbEntity(e);
        e->close();
    };
    for (std::size_t i = 0; i < frames; ++i) {
        const cad::Point2d o = bench::frameOrigin(i, frames);
        const double cx = o.x + bench::kFrameWidth / 2, cy = o.y + bench::kFrameHeight / 2;
        auto at = [cx, cy](double x, double y) { return cad::Point3d(cx + x, cy + y, 0); };
        auto* ref = new cad::BlockReference(at(0, 0), block);
        cad::ObjectId refId;
        ms->appendAcDbEntity(refId, ref);
        auto attribute = [ref](const cad::Point3d& p, const std::wstring& text, const wchar_t* tag) {
            auto* att = new cad::Attribute(p, text, tag);
            att->setHeight(5.0);
            cad::ObjectId attId;
            ref->appendAttribute(attId, att);
            att->close();
        };
        attribute(at(330, -282), L"S-" + std::to_wstring(i + 1), L"DWGNO");
        attribute(at(340, -262), L"A", L"REV");
        ref->close();
        put(new cad::Text(at(120, -245), L"GENERAL " + std::to_wstring(i + 1), {}, 5.0));
        put(new cad::Text(at(120, -260), L"PLAN", {}, 5.0));
        put(new cad::Text(at(10, -282), L"2025.01", {}, 5.0));
        auto* info = new cad::MText;
        info->setLocation(at(10, -253));
        info->setTextHeight(4.0);
        info->setContents(L"{\\fArial;E1}\\PE2");
        put(info);
        for (int k = 0; k < 10; ++k) put(new cad::Line(at(-400 + 20 * k, -200), at(-300 + 20 * k, 250)));
        for (int k = 0; k < 5; ++k) put(new cad::Circle(at(-100 + 60 * k, 0), cad::Vector3d::zAxis(), 20));
    }
}

int benchByDefinition(int runs) {
    ::TK_Library.Definitions.assign(1, frameDefinition());
    Frame_InstallFieldReading();
    const std::vector<std::size_t> sizes{100, 1000, 10000};
    std::vector<Times> best;
    std::vector<std::size_t> fields;
    const bool made = bestOfRounds(
        sizes, runs, makeFramesDrawing,
        [](cad::Document* doc, std::size_t& fieldsRead) {
            cad::Database* db = doc->database();
            const std::vector<cad::ObjectId> ids = modelSpaceIds(db);
            Plot_List2 list;
            const Times t = timed([&] {
                App_CadHelper.RememberHiddenLayers();
                list.MatchBlocks(ids, db->modelSpaceId());
            });
            fieldsRead = 0;
            for (const auto& frame : list.Frames)
                for (const std::wstring& field : frame->FieldText) fieldsRead += field.empty() ? 0 : 1;
            return t;
        },
        best, fields);
    ::TK_Library.Definitions.clear();
    if (!made) return 1;
    std::printf("%10s %10s %10s %12s %9s %10s %9s\n", "frames", "fields", "seconds", "us/frame", "exponent",
                "cpu s", "exponent");
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Times before = i > 0 ? best[i - 1] : Times();
        std::printf("%10zu %10zu %10.3f %12.1f %9s %10.3f %9s\n", sizes[i], fields[i], best[i].Wall,
                    1e6 * best[i].Wall / double(sizes[i]), exponent(best[i].Wall, before.Wall).c_str(),
                    best[i].Cpu, exponent(best[i].Cpu, before.Cpu).c_str());
    }
    return 0;
}

int benchOrder(int runs) {
    std::printf("%8s %6s %10s %9s\n", "frames", "order", "seconds", "exponent");
    for (int order : {1, 5}) {
        double before = 0;
        for (int frames : {1000, 10000}) {
            std::vector<Name_PlacedBox> boxes;
            const int columns = int(std::sqrt(double(frames)));
            std::uint32_t seed = 12345;
            auto jitter = [&seed](double span) {
                seed = seed * 1664525u + 1013904223u;
                return (double(seed >> 8) / double(1u << 24) - 0.5) * span;
            };
            for (int i = 0; i < frames; ++i) {
                const double x = (i % columns) * 1000.0 + jitter(60), y = -(i / columns) * 700.0 + jitter(60);
                const bool big = i % 7 == 3;
                boxes.push_back({cad::ObjectId(), {x, y}, {x + (big ? 841 : 420), y + (big ? 594 : 297)}});
            }
            double best = 1e300;
            for (int r = 0; r < runs; ++r) {
                const auto start = std::chrono::steady_clock::now();
                const std::vector<std::size_t> picked = Name_PositionOrder(boxes, order);
                best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                if (picked.size() != boxes.size()) return 1;
            }
            if (before > 0)
                std::printf("%8d %6d %10.4f %9.2f\n", frames, order, best, std::log(best / before) / std::log(10.0));
            else
                std::printf("%8d %6d %10.4f %9s\n", frames, order, best, "-");
            before = best;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string drawing;
    int runs = 10;
    bool byDefinition = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--order")
            return benchOrder(runs);
        if (std::string(argv[i]) == "--by-definition")
            byDefinition = true;
        else if (std::string(argv[i]) == "--drawing" && i + 1 < argc)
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
    if (byDefinition) {
        rc = benchByDefinition(runs);
    } else if (!drawing.empty()) {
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
        const std::vector<std::size_t> sizes{1000, 10000, 100000, 1000000};
        std::vector<Times> best;
        std::vector<std::size_t> frames;
        const bool made = bestOfRounds(
            sizes, runs, [](cad::Database& db, std::size_t n) { bench::makeSyntheticDrawing(db, n); },
            [](cad::Document* doc, std::size_t& found) {
                Plot_List1 list;
                const Times t = searchModelSpace(doc, list);
                found = list.AllFrames.size();
                return t;
            },
            best, frames);
        if (!made) return 1;
        std::printf("%10s %8s %10s %9s %10s %9s\n", "entities", "frames", "seconds", "exponent", "cpu s",
                    "exponent");
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const Times before = i > 0 ? best[i - 1] : Times();
            std::printf("%10zu %8zu %10.3f %9s %10.3f %9s\n", sizes[i], frames[i], best[i].Wall,
                        exponent(best[i].Wall, before.Wall).c_str(), best[i].Cpu,
                        exponent(best[i].Cpu, before.Cpu).c_str());
        }
    }
    cad::resetHost();
    os::reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
