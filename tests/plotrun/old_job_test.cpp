// The older paper batch's job: the answer script of its plots, the PLT file
// names, the areas' normalising and order, the run with its markers,
// question, copies and PLT folder, the collectors, and the settings stored
// in the drawing (read back by ezdxf too).

#include "plotrun/old_batch_fixture.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/rb_helpers.h"
#include "frames/frame_order.h"
#include "rodozazad/plot_old_job.h"

#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/layout.h"
#include "cad/plot_engine.h"
#include "cad/plot_validator.h"
#include "cad/text.h"
#include "os/file_system.h"

#include <cmath>
#include <random>

namespace {

using oldbatch::OldBatchTest;
using Areas = std::vector<std::vector<double>>;

// Returns n empty answers; each one stands for pressing Enter at one prompt of the plot script.
// The callers here pass only 8 or 10.
std::vector<std::wstring> blanks(int n) {
    return std::vector<std::wstring>(std::size_t(n), L"");
}

// Joins the answer groups end to end, in the order given. The argument is taken by value so that
// nested brace lists of literals can be passed straight in.
std::vector<std::wstring> concat(std::vector<std::vector<std::wstring>> parts) {
    std::vector<std::wstring> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Each case adds the same tail to the shared head and the blanks. That tail is "N" plus an empty
// answer, or "Y" plus the file name, and it always ends in a final "Y". Paper space takes two more
// blank answers than model space.
TEST(OldScript, AnswersToTheDeviceAndToAFileInModelAndPaperSpace) {
    // The sixth answer is the orientation passed as the first argument. With "L" it reads "L";
    // with an empty argument it is empty, as in the next test.
    const std::vector<std::wstring> head = {L"y", L"", L"", L"", L"", L"L", L"", L"W"};
    struct Case {
        bool paper, toFile;
        std::vector<std::wstring> expected;
    } cases[] = {
        {false, false, concat({head, blanks(8), {L"N", L"", L"Y"}})},
        {true, false, concat({head, blanks(10), {L"N", L"", L"Y"}})},
        {false, true, concat({head, blanks(8), {L"Y", L"D:\\A-001.plt", L"", L"Y"}})},
        {true, true, concat({head, blanks(10), {L"Y", L"D:\\A-001.plt", L"", L"Y"}})},
    };
    // The lengths are worked out as 8 head answers, plus 8 or 10 blanks, plus the tail. The tail
    // has 3 answers without a file (8+8+3=19, 8+10+3=21) or 4 with one (20, 22).
    const std::size_t sizes[] = {19, 21, 20, 22};
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        const auto answers =
            Plot_OldScriptAnswers(L"L", c.paper, c.toFile, c.toFile ? L"D:\\A-001.plt" : L"");
        // Streaming i makes a failure name the case that broke.
        EXPECT_EQ(answers, c.expected) << i;
        EXPECT_EQ(answers.size(), sizes[i]) << i;
    }
}

// A device that writes only files asks the file name at once, with no
// write-to-file question before it.
TEST(OldScript, AFileDeviceIsAnsweredTheFileNameAtOnce) {
    const std::vector<std::wstring> head = {L"y", L"", L"", L"", L"", L"", L"", L"W"};
    // When the last argument marks a file-only device, toFile changes nothing. All four
    // combinations expect the name straight after the blanks, with no "Y"/"N" before it.
    for (bool paper : {false, true})
        for (bool toFile : {false, true})
            EXPECT_EQ(Plot_OldScriptAnswers(L"", paper, toFile, L"D:\\A-001.pdf", true),
                      concat({head, blanks(paper ? 10 : 8), {L"D:\\A-001.pdf", L"", L"Y"}}));
    // The number is padded to three digits and the given extension follows a dot: 12 with "pdf"
    // gives "-012.pdf".
    EXPECT_EQ(Plot_OldFileName(L"D:\\A", 12, L"pdf"), L"D:\\A-012.pdf");
}

TEST(OldScript, PltFilesAreNumberedWithAtLeastThreeDigits) {
    // Padding only fills up to three digits and never cuts: 1000 keeps all four.
    const std::pair<int, const wchar_t*> cases[] = {
        {1, L"D:\\A-001.plt"},   {7, L"D:\\A-007.plt"},     {12, L"D:\\A-012.plt"},
        {123, L"D:\\A-123.plt"}, {1000, L"D:\\A-1000.plt"},
    };
    for (const auto& [k, name] : cases) EXPECT_EQ(Plot_OldPltFileName(L"D:\\A", k), name) << k;
}

// Corners are given as {x1, y1, x2, y2}. A fresh job per case keeps one case's areas out of the
// next.
TEST_F(OldBatchTest, NormalisingDropsCopiesInnerAndEmptyAreasAndSortsCorners) {
    struct Case {
        const char* name;
        Areas given, expected;
    } cases[] = {
        {"identical rectangles give one", {{0, 0, 10, 10}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {"an area inside another within 1e-5 goes",
         {{1, 1, 5, 5}, {0, 0, 10, 10}, {-0.000001, 0, 10.000001, 10}},
         {{-0.000001, 0, 10.000001, 10}}},
        {"two points with the same x give no area", {{3, 0, 3, 10}}, {}},
        {"upper-right corner first", {{10, 20, 0, 0}}, {{0, 0, 10, 20}}},
        {"separate areas stay", {{0, 0, 1, 1}, {2, 0, 3, 1}}, {{0, 0, 1, 1}, {2, 0, 3, 1}}},
        {"a corner that is no number gives no area",
         {{std::nan(""), 0, 10, 10}, {0, 0, 5, 5}},
         {{0, 0, 5, 5}}},
    };
    for (const Case& c : cases) {
        Plot_OldJob job;
        setAreas(job, c.given);
        job.NormaliseAreas();
        EXPECT_EQ(areas(job), c.expected) << c.name;
    }
}

// Normalising gives what testing every area against every other, one after
// the other, gives: on random areas that nest, repeat, differ by about the
// tolerance, shrink to points near the origin, hold edges that are no
// number or infinite, or come corners first.
TEST_F(OldBatchTest, NormalisingEqualsTestingEveryPairInTurn) {
    // This is the reference model. It sorts each area's corners, then removes every area that some
    // other area contains within the tolerance. Removed areas are zeroed in place, so they stay in
    // later tests as a point at the origin. Finally it keeps only areas with positive width and
    // height.
    const auto pairwise = [](const Areas& given) {
        Plot_OldJob job;
        setAreas(job, given);
        auto& mins = job.AreaMins;
        auto& maxs = job.AreaMaxs;
        for (std::size_t i = 0; i < mins.size(); ++i) {
            const cad::Point3d a = mins[i], b = maxs[i];
            // std::min and std::max return their first argument when a NaN is involved. A NaN
            // corner therefore stays NaN, and such an area fails every later comparison.
            mins[i] = cad::Point3d(std::min(a.x, b.x), std::min(a.y, b.y), 0);
            maxs[i] = cad::Point3d(std::max(a.x, b.x), std::max(a.y, b.y), 0);
        }
        const double t = 1e-5;
        // Because removal zeroes an area in place, of two near-equal areas only the later one
        // survives. For {0,0,10,10} and {-1e-6,0,10.000001,10}, the first is dropped by the
        // second. The second is then tested only against a zeroed point, which cannot contain it.
        for (std::size_t j = 0; j < mins.size(); ++j) {
            // The bounds are copied before the inner loop, so several containing areas just zero
            // the same entry again.
            const cad::Point3d lo = mins[j], hi = maxs[j];
            for (std::size_t k = 0; k < mins.size(); ++k)
                if (k != j && mins[k].x - t <= lo.x && mins[k].y - t <= lo.y && maxs[k].x + t >= hi.x &&
                    maxs[k].y + t >= hi.y) {
                    mins[j] = cad::Point3d(0, 0, 0);
                    maxs[j] = cad::Point3d(0, 0, 0);
                }
        }
        Areas out;
        // NaN widths fail the > 0 test and are dropped. Infinite widths pass, and such an area can
        // contain others.
        for (std::size_t i = 0; i < mins.size(); ++i)
            if (maxs[i].x - mins[i].x > 0 && maxs[i].y - mins[i].y > 0)
                out.push_back({mins[i].x, mins[i].y, maxs[i].x, maxs[i].y});
        return out;
    };
    // A fixed seed gives the same 300 rounds on every run; a failure prints its round.
    std::mt19937 random(11);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    // Shifts of 0.4e-5 and 0.9e-5 fall inside the 1e-5 tolerance, while 1.1e-5 and 3e-5 fall
    // outside. Zero appears twice to make exact copies more frequent.
    const double shifts[] = {0, 0, 0.4e-5, -0.4e-5, 0.9e-5, 1.1e-5, -1.1e-5, 3e-5};
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + int(random() % 30);
        Areas given;
        for (int i = 0; i < n; ++i) {
            // The pick runs from 0 to 9. Picks 0–3 make a shifted copy and 4–5 a nested area; both
            // are skipped while the list is empty. Pick 6 makes a speck, 7 a broken edge on every
            // fifth round, and anything else a random box.
            const unsigned pick = random() % 10;
            if (!given.empty() && pick < 4) { // a copy of an earlier area, shifted by about the tolerance
                std::vector<double> a = given[random() % given.size()];
                // Each coordinate gets its own shift, so a copy can grow on one side and shrink on
                // another.
                for (double& v : a) v += shifts[random() % std::size(shifts)];
                given.push_back(a);
            } else if (!given.empty() && pick < 6) { // inside an earlier area
                const std::vector<double>& a = given[random() % given.size()];
                // The fractions satisfy x0 <= x1 and y0 <= y1 and lie in [0,1). Interpolating
                // between the earlier area's corner values keeps the new box inside that area,
                // even when its corners are swapped.
                const double x0 = uniform(0, 1), x1 = uniform(x0, 1), y0 = uniform(0, 1), y1 = uniform(y0, 1);
                given.push_back({a[0] + (a[2] - a[0]) * x0, a[1] + (a[3] - a[1]) * y0, a[0] + (a[2] - a[0]) * x1,
                                 a[1] + (a[3] - a[1]) * y1});
            } else if (pick == 6) { // a point or a speck at the origin
                const double e = uniform(0, 2e-5);
                // The half-width e goes up to 2e-5. Some specks therefore sit within the tolerance
                // of the origin point that removed areas become, and some do not.
                given.push_back({-e, -e * 0.5, e, e * 0.7});
            } else if (pick == 7 && round % 5 == 0) { // an edge that is no number or infinite
                // This branch runs only on rounds 0, 5, 10 and so on. Odd rounds (5, 15, …) get a
                // NaN edge and even ones (0, 10, …) an infinite edge.
                given.push_back({0, 0, round % 2 ? std::nan("") : INFINITY, 10});
            } else {
                const double x = uniform(-50, 50), y = uniform(-50, 50);
                // Width and height may be negative, giving the corners in either order.
                given.push_back({x, y, x + uniform(-40, 40), y + uniform(-40, 40)});
            }
        }
        Plot_OldJob job;
        setAreas(job, given);
        job.NormaliseAreas();
        EXPECT_EQ(areas(job), pairwise(given)) << "round " << round;
    }
}

TEST_F(OldBatchTest, OrderOneRunsRowsFromTheTopAndOrderNineKeepsTheSelection) {
    // Four 10 by 10 squares in two rows, given in a mixed order.
    const Areas grid = {{0, 0, 10, 10}, {20, 20, 30, 30}, {20, 0, 30, 10}, {0, 20, 10, 30}};
    Plot_OldJob job;
    job.PlotOrder = 1;
    setAreas(job, grid);
    job.OrderAreas();
    // Order 1 takes the top row (y 20 to 30) from left to right, then the bottom row.
    EXPECT_EQ(areas(job), (Areas{{0, 20, 10, 30}, {20, 20, 30, 30}, {0, 0, 10, 10}, {20, 0, 30, 10}}));
    job.PlotOrder = 9;
    setAreas(job, grid);
    job.OrderAreas();
    EXPECT_EQ(areas(job), grid);
    // Boxes the next-box rule cannot place never reach it: the order ends.
    job.PlotOrder = 4;
    // With order 4, the box at x 20 comes before the box at x 0. The box with NaN corners is not
    // in the result at all.
    setAreas(job, {{0, 0, 10, 10}, {std::nan(""), std::nan(""), 5, 5}, {20, 0, 30, 10}});
    job.OrderAreas();
    EXPECT_EQ(areas(job), (Areas{{20, 0, 30, 10}, {0, 0, 10, 10}}));
}

// The order of the areas equals the one the next-frame rule gives when it is
// asked again and again over the areas left, on random layouts: rows with
// jitter, heavy overlaps, stacks, equal boxes, mixed sizes, and a few edges
// so large or infinite that the rule can fail to name a box.
TEST_F(OldBatchTest, OrderEqualsPickingOneAreaAtATime) {
    // This is the reference model. It normalises the areas, then asks Name_PickNextFrame for the
    // next box again and again, removing each pick from what is left. An index out of range stops
    // the picking, and the boxes left are appended in their current order.
    const auto pickedOneAtATime = [](const Areas& given, int order) {
        Plot_OldJob job;
        setAreas(job, given);
        job.NormaliseAreas();
        std::vector<cad::Point3d> mins = job.AreaMins, maxs = job.AreaMaxs;
        Areas out;
        while (!mins.empty()) {
            const int next = Name_PickNextFrame(mins, maxs, order);
            // A negative or too-large index ends the loop instead of indexing past the vectors.
            if (next < 0 || std::size_t(next) >= mins.size()) break;
            out.push_back({mins[std::size_t(next)].x, mins[std::size_t(next)].y, maxs[std::size_t(next)].x,
                           maxs[std::size_t(next)].y});
            mins.erase(mins.begin() + next);
            maxs.erase(maxs.begin() + next);
        }
        for (std::size_t i = 0; i < mins.size(); ++i) out.push_back({mins[i].x, mins[i].y, maxs[i].x, maxs[i].y});
        return out;
    };
    // Seed 7 fixes 60 rounds. The kind cycles through the six layouts, so each layout appears ten
    // times.
    std::mt19937 random(7);
    auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
    for (int round = 0; round < 60; ++round) {
        const int kind = round % 6, n = 2 + int(random() % 40);
        Areas given;
        for (int i = 0; i < n; ++i) {
            // Boxes default to 420 by 297 unless the layout below changes them.
            double x = 0, y = 0, w = 420, h = 297;
            switch (kind) {
            case 0: // rows, slightly off, some twice as large
                // This lays out six columns 1000 apart and rows 700 apart going down, each box
                // jittered by up to 40. Boxes with i % 5 == 2 are doubled to 841 by 594.
                x = (i % 6) * 1000.0 + uniform(-40, 40);
                y = -(i / 6) * 700.0 + uniform(-40, 40);
                if (i % 5 == 2) w = 841, h = 594;
                break;
            case 1: // heavy overlaps
                x = uniform(0, 300);
                y = uniform(0, 300);
                w = uniform(50, 500);
                h = uniform(50, 500);
                break;
            case 2: // stacks side by side
                x = (i % 3) * 500.0;
                // Three columns; y falls by 10 per box, so the boxes in a column overlap almost
                // entirely.
                y = -10.0 * i;
                break;
            case 3: // equal boxes among others
                // Even i stay at the origin as identical boxes. Odd i go to x 1000 or 3000, which
                // also repeat.
                if (i % 2) x = 1000.0 * (i % 4);
                break;
            case 4: // sizes over many magnitudes
                x = uniform(-1e6, 1e6);
                y = uniform(-1e6, 1e6);
                // Sides range from 10^-3 to 10^5, against positions up to a million.
                w = std::pow(10.0, uniform(-3, 5));
                h = std::pow(10.0, uniform(-3, 5));
                break;
            default: // a few edges beyond every drawing
                x = uniform(0, 3000);
                y = uniform(0, 3000);
                if (i % 7 == 3) w = INFINITY;
                // For i % 11 == 5 the box runs from y -1e305 to 0.5e305, values near the top of
                // the double range.
                if (i % 11 == 5) y = -1e305, h = 1.5e305;
                break;
            }
            given.push_back({x, y, x + w, y + h});
        }
        // Every order from 1 to 8 is checked on each layout.
        for (int order = 1; order <= 8; ++order) {
            Plot_OldJob job;
            job.PlotOrder = order;
            setAreas(job, given);
            job.OrderAreas();
            EXPECT_EQ(areas(job), pickedOneAtATime(given, order)) << "round " << round << " order " << order;
        }
    }
}

TEST_F(OldBatchTest, CopiesArePlottedCollatedAfterOneQuestionWhileTheMarkersShow) {
    recordPlots();
    Plot_OldJob job;
    job.PlotOrder = 9;
    // Three copies of three areas.
    job.Copies = 3;
    setAreas(job, {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}});
    int markersDuringQuestion = -1;
    // The hook records how many markers exist while the question box is shown; it stays at -1 if
    // no box appears.
    user->onBox = [&](const ui::MessageBoxRequest&) { markersDuringQuestion = markerCount(); };
    // The queued Yes lets the run go ahead.
    user->answers = {ui::IDYES};
    ASSERT_TRUE(runPlot(job));

    ASSERT_EQ(user->boxes.size(), 1u);
    // The message names both the sheet count and the copy count.
    EXPECT_EQ(user->boxes[0].text, L"共有 3 张图纸打印，打印 3 份，现在开始打印 ？");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix批打印");
    // The low four bits of the box type select the buttons.
    EXPECT_EQ(user->boxes[0].type & 0xF, ui::MB_YESNO);
    EXPECT_TRUE(user->boxes[0].ownedByMainWindow);
    // One marker per area shows during the question, and none remain after the run.
    EXPECT_EQ(markersDuringQuestion, 3);
    EXPECT_EQ(markerCount(), 0);

    const Areas one = {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}};
    Areas expected;
    // The copies are collated: the whole set of three areas is plotted three times in turn, rather
    // than each area three times.
    for (int pass = 0; pass < 3; ++pass) expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(windows(), expected);
    // Every plot of every pass sends the device answers for model space with orientation "L".
    for (const auto& p : plots) EXPECT_EQ(p.answers, Plot_OldScriptAnswers(L"L", false, false, L""));
    short fileDia = 0;
    // FILEDIA reads 1 once the run is over.
    Cad_Helper::GetShortVar(L"FILEDIA", fileDia);
    EXPECT_EQ(fileDia, 1);
}

TEST_F(OldBatchTest, AutoRotateAnswersByTheAreasShape) {
    recordPlots();
    // The loop runs with auto-rotate on, then off; the recorded plots are cleared for each pass.
    for (int autoRotate : {1, 0}) {
        plots.clear();
        Plot_OldJob job;
        job.PlotOrder = 9;
        job.AutoRotate = autoRotate;
        setAreas(job, {{0, 0, 10, 10}, {20, 0, 30, 30}, {40, 0, 60, 10}});
        user->answers = {ui::IDYES};
        ASSERT_TRUE(runPlot(job));
        ASSERT_EQ(plots.size(), 3u);
        // Answer 5 is the orientation. With auto-rotate off it is empty. With it on, the square
        // and the 20 by 10 area give "L" and the 10 by 30 area gives "P".
        const wchar_t* expected[2][3] = {{L"", L"", L""}, {L"L", L"P", L"L"}};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(plots[std::size_t(i)].answers.at(5), expected[autoRotate][i]) << i;
    }
}

TEST_F(OldBatchTest, PltFilesGoToTheChosenFolderNamedAfterTheDrawing) {
    recordPlots();
    ASSERT_EQ(os::createFolders(L"C:\\dwg"), os::Status::ok);
    // Saving as C:\dwg\A.dxf gives the base name "A" used in the file names.
    ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"C:\\dwg\\A.dxf"), cad::Status::ok);
    // A file already under the second name checks that it is removed before that area is plotted.
    put(L"D:\\A-002.plt", "old");
    Plot_OldJob job;
    job.PlotOrder = 9;
    job.ToPlt = 1;
    setAreas(job, {{0, 0, 10, 10}, {20, 0, 30, 10}, {40, 0, 50, 10}});
    user->answers = {ui::IDYES};
    // The folder picker answers "D:\". The stored folder drops the trailing backslash.
    user->folders = {L"D:\\"};
    ASSERT_TRUE(runPlot(job));
    // With Copies left unchanged, the message has no copies clause.
    EXPECT_EQ(user->boxes.at(0).text, L"共有 3 张图纸打印，现在开始打印 ？");
    EXPECT_EQ(job.PltFolder, L"D:");
    ASSERT_EQ(plots.size(), 3u);
    EXPECT_EQ(plots[0].answers, Plot_OldScriptAnswers(L"L", false, true, L"D:\\A-001.plt"));
    // The file name is third from the end, since the tail is the name, an empty answer and "Y".
    EXPECT_EQ(plots[2].answers.at(plots[2].answers.size() - 3), L"D:\\A-003.plt");
    EXPECT_FALSE(os::exists(L"D:\\A-002.plt")); // an old file is deleted before its plot
}

// The layout's device writes only files ("DWG To PDF.pc3"): every area gets
// its own file, named as the PLT files are (in the drawing's folder, or in
// the chosen PLT folder), in one pass whatever the copies, so that no sheet
// replaces another.
TEST_F(OldBatchTest, AFileDeviceWritesEveryAreaToAFileOfItsOwn) {
    ASSERT_EQ(os::createFolders(L"C:\\dwg"), os::Status::ok);
    ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"C:\\dwg\\A.dxf"), cad::Status::ok);
    runAsCommand([&] {
        // Switches the current layout to the PDF device with A4 full-bleed paper. This is done
        // inside a command, since the layout is opened for write.
        cad::ObjectPtr<cad::Layout> l(db_->currentLayoutId(), cad::OpenMode::forWrite);
        ASSERT_TRUE(l);
        ASSERT_EQ(cad::plotSettingsValidator().setPlotCfgName(l.get(), L"DWG To PDF.pc3",
                                                              L"ISO_full_bleed_A4_(297.00_x_210.00_MM)"),
                  cad::Status::ok);
    });
    Areas three;
    for (int k = 0; k < 3; ++k) {
        const double x = 400.0 * k;
        // Three 297 by 210 frames sit 400 apart, each labelled with its own text, so the PDF text
        // shows which area reached which file.
        addRect(x, 0, x + 297, 210);
        add(new cad::Text(cad::Point3d(x + 20, 100, 0), L"SHEET" + std::to_wstring(k + 1), {}, 20.0));
        three.push_back({x, 0, x + 297, 210});
    }
    // This old file must be replaced by the new second sheet.
    put(L"C:\\dwg\\A-002.pdf", "old");
    Plot_OldJob job;
    job.PlotOrder = 9;
    // Two copies, yet the run must write exactly three files.
    job.Copies = 2;
    setAreas(job, three);
    user->answers = {ui::IDYES};
    std::vector<std::wstring> plotted; // every sheet the engine wrote
    // Records every target the engine reports as written. It is reset to null after the run so
    // later tests are not affected.
    cad::setPlotOutcomeListener([&](const cad::PlotOutcome& o) {
        if (o.written) plotted.push_back(o.target);
    });
    const bool sent = runPlot(job);
    cad::setPlotOutcomeListener(nullptr);
    ASSERT_TRUE(sent);
    EXPECT_EQ(plotted, (std::vector<std::wstring>{L"C:\\dwg\\A-001.pdf", L"C:\\dwg\\A-002.pdf",
                                                  L"C:\\dwg\\A-003.pdf"}));
    EXPECT_EQ(user->boxes.at(0).text, L"共有 3 张图纸打印，现在开始打印 ？");
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // pdftotext pulls out each file's text, which must hold its own sheet label and neither of
        // the others.
        const std::string text =
            run("pdftotext '" + linuxPath(L"C:\\dwg\\A-00" + std::to_wstring(k) + L".pdf") + "' - 2>&1");
        for (int sheet = 1; sheet <= 3; ++sheet)
            EXPECT_EQ(text.find("SHEET" + std::to_string(sheet)) != std::string::npos, sheet == k) << text;
    }
    // Nothing went to a file named after a fixed answer.
    for (const wchar_t* stray : {L"C:\\dwg\\N.pdf", L"C:\\dwg\\Y.pdf", L"C:\\dwg\\A-004.pdf"})
        EXPECT_FALSE(os::exists(stray)) << testing::PrintToString(stray);

    // With PLT files ticked the files go to the chosen folder, still as PDF.
    recordPlots();
    job.ToPlt = 1;
    setAreas(job, three);
    user->answers = {ui::IDYES};
    user->folders = {L"D:\\"};
    ASSERT_TRUE(runPlot(job));
    ASSERT_EQ(plots.size(), 3u);
    EXPECT_EQ(plots[0].answers, Plot_OldScriptAnswers(L"L", false, true, L"D:\\A-001.pdf", true));
    EXPECT_EQ(plots[2].answers.at(plots[2].answers.size() - 3), L"D:\\A-003.pdf");
}

TEST_F(OldBatchTest, NoAnswerOrNoAreaOrNoFolderPlotsNothing) {
    recordPlots();
    Plot_OldJob job;
    setAreas(job, {{0, 0, 10, 10}});
    // Answering No stops the run and removes the markers.
    user->answers = {ui::IDNO};
    EXPECT_FALSE(runPlot(job));
    EXPECT_EQ(markerCount(), 0);

    job.ToPlt = 1;
    setAreas(job, {{0, 0, 10, 10}});
    // No folder is queued, so the picker returns nothing.
    user->answers = {ui::IDYES}; // and the folder picker is cancelled
    EXPECT_FALSE(runPlot(job));

    // With no area, the run shows a message. Across all three tries nothing is plotted.
    setAreas(job, {});
    EXPECT_FALSE(runPlot(job));
    EXPECT_EQ(user->boxes.back().text, L"未找到打印区域 !");
    EXPECT_TRUE(plots.empty());
}

// ---- collectors ----

TEST_F(OldBatchTest, DrawingSetsAreGrownByTheMarginAndTheirLinesGoAway) {
    add(new cad::Line(cad::Point3d(0, 0, 0), cad::Point3d(100, 50, 0)));
    add(new cad::Line(cad::Point3d(200, 0, 0), cad::Point3d(300, 50, 0)));
    Plot_OldJob job;
    job.Margin = 5;
    // Each drawing set is a window selection ("W" and two corners) closed by Enter. The second set
    // follows the same way.
    type({L"W", L"-10,-10", L"110,60", L"", L"W", L"190,-10", L"310,60", L""});
    runAsCommand([&] { job.CollectByDrawingSet(); });
    // Each set's extent, (0,0)–(100,50) and (200,0)–(300,50), is grown by the margin of 5 on every
    // side.
    EXPECT_EQ(areas(job), (Areas{{-5, -5, 105, 55}, {195, -5, 305, 55}}));
    cad::ObjectPtr<cad::BlockTableRecord> space(db_->modelSpaceId(), cad::OpenMode::forRead);
    EXPECT_EQ(space->entityIds().size(), 2u); // the red diagonals are erased
}

TEST_F(OldBatchTest, PointsUndoTheLastWindowAndAskTheFirstPromptAgain) {
    Plot_OldJob job;
    // The first window (0,0)–(10,10) is undone by "U". The second is (30,30)–(20,20), and after
    // the point 40,0 the final Enter ends the collection.
    type({L"0,0", L"10,10", L"U", L"30,30", L"20,20", L"40,0", L""});
    runAsCommand([&] { job.CollectByPoints(); });
    // The second window, unsorted; the last one was left open by Enter.
    EXPECT_EQ(areas(job), (Areas{{30, 30, 20, 20}}));
    const std::wstring text = cad::commandLineText();
    // The first-point prompt must appear again after the undo prompt.
    const std::size_t undo = text.find(L"[U-Undo]:");
    ASSERT_NE(undo, std::wstring::npos);
    EXPECT_NE(text.find(L"选择打印范围第一点:", undo), std::wstring::npos);
    EXPECT_NE(text.find(L"选择打印范围第二点[回车完成选择]:"), std::wstring::npos);
    cad::ObjectPtr<cad::BlockTableRecord> space(db_->modelSpaceId(), cad::OpenMode::forRead);
    // No temporary entity is left in model space.
    EXPECT_TRUE(space->entityIds().empty());
}

TEST_F(OldBatchTest, EnterTakesOnlyTheCurrentSpacesBlocksAndRectangles) {
    const cad::ObjectId frame = block(L"FRAME");
    const cad::ObjectId other = block(L"OTHER");
    insert(frame, 0, 0);
    insert(other, 200, 0);
    // The FRAME reference and the TK rectangle in paper space must be ignored while model space is
    // current.
    insert(frame, 500, 500, db_->paperSpaceId());
    const cad::ObjectId onLayer = layer(L"TK");
    addRect(0, 100, 40, 130, {}, onLayer);
    addRect(100, 100, 140, 130); // layer 0
    addRect(300, 300, 340, 330, db_->paperSpaceId(), onLayer);

    Plot_OldJob job;
    runAsCommand([&] {
        job.BuildBlockList();
        job.BuildLayerList();
    });
    EXPECT_EQ(job.BlockNames, (std::vector<std::wstring>{L"FRAME", L"OTHER"}));
    // Names match regardless of case: "frame" chooses FRAME.
    job.AddChosenBlock(L"frame");
    job.AddChosenLayer(L"TK");
    // One Enter for each of the two collectors' prompts.
    type({L"", L""});
    runAsCommand([&] { job.CollectByBlock(); });
    // From the expected area, a FRAME reference at (0,0) spans 100 by 50. OTHER and the
    // paper-space reference give nothing.
    EXPECT_EQ(areas(job), (Areas{{0, 0, 100, 50}}));
    runAsCommand([&] { job.CollectByLayer(); });
    // The layer collector replaces the areas. Only the model-space rectangle on TK is taken, not
    // the one on layer 0.
    EXPECT_EQ(areas(job), (Areas{{0, 100, 40, 130}}));

    // Without chosen names nothing is asked and the areas stay.
    job.ChosenBlocks.clear();
    runAsCommand([&] { job.CollectByBlock(); });
    EXPECT_EQ(user->boxes.back().text, L"请先选择指定图块名 !");
    EXPECT_EQ(areas(job).size(), 1u);

    // A reference of an empty block plots nothing: it gives no area.
    cad::ObjectId empty;
    {
        // The EMPTY definition is added through the block table directly; the record and the table
        // are closed once the record is added.
        cad::BlockTable* table = nullptr;
        ASSERT_EQ(db_->getBlockTable(table, cad::OpenMode::forWrite), cad::Status::ok);
        auto* rec = new cad::BlockTableRecord;
        rec->setName(L"EMPTY");
        ASSERT_EQ(table->add(empty, rec), cad::Status::ok);
        rec->close();
        table->close();
    }
    const cad::ObjectId emptyRef = insert(empty, 50, 50);
    // Of the two references, only the FRAME at (10,10) yields an area.
    runAsCommand([&] { job.AreasFromEntities({emptyRef, insert(frame, 10, 10)}); });
    EXPECT_EQ(areas(job), (Areas{{10, 10, 110, 60}}));
}

TEST_F(OldBatchTest, NameListsFindAddRemoveAndPutChosenFirst) {
    Plot_OldJob job;
    job.LayerNames = {L"A", L"B", L"C", L"D"};
    // The ids are kept parallel to the names.
    job.LayerIds = {cad::ObjectId(), cad::ObjectId(), cad::ObjectId(), cad::ObjectId()};
    // The second add is a case-insensitive duplicate of "d" and is ignored. The chosen list keeps
    // the spelling first given.
    job.AddChosenLayer(L"d");
    job.AddChosenLayer(L"D");
    job.ChooseLayerAt(1);
    // Index 1 adds "B"; index 7 lies outside the list and adds nothing.
    job.ChooseLayerAt(7);
    EXPECT_EQ(job.ChosenLayers, (std::vector<std::wstring>{L"d", L"B"}));
    job.ChosenLayersFirst();
    // Chosen names move to the front in chosen order (B, then D matched by "d"). The other names
    // keep their relative order.
    EXPECT_EQ(job.LayerNames, (std::vector<std::wstring>{L"B", L"D", L"A", L"C"}));
    // Removing "D" also removes "d", since the match ignores case.
    job.RemoveChosenLayer(L"D");
    EXPECT_EQ(job.ChosenLayers, (std::vector<std::wstring>{L"B"}));
    // The index refers to the reordered list, where C is now at 3. A missing name gives -1.
    EXPECT_EQ(job.FindLayerName(L"c"), 3);
    EXPECT_EQ(job.FindChosenLayer(L"x"), -1);
    int index = -1;
    EXPECT_FALSE(Plot_FindIdIndex({}, cad::ObjectId(), index));
}

// ---- stored settings ----

// The drawing's "KPLOT_SETTING2" record written as given.
void writeRecord(cad::Database* db, cad::ResBuf* head) {
    // An ASSERT in this void helper returns only from the helper, not from the calling test.
    cad::ResBufChain chain(head);
    ASSERT_TRUE(Cad_WriteNamedXrecord(db, L"KPLOT_SETTING2", chain.get()));
}

// Links the cells through next in the order given and returns the head, or null for an empty list.
// The last cell's next is left as it came.
cad::ResBuf* chain(std::initializer_list<cad::ResBuf*> cells) {
    cad::ResBuf* head = nullptr;
    cad::ResBuf* last = nullptr;
    for (cad::ResBuf* c : cells) {
        (last ? last->next : head) = c;
        last = c;
    }
    return head;
}

TEST_F(OldBatchTest, SettingsAreStoredInTheLayoutOthersReadAndComeBack) {
    const cad::ObjectId frame = block(L"FRAME");
    insert(frame, 0, 0);
    layer(L"TK");
    Plot_OldJob job;
    job.AutoRotate = 0;
    job.PlotOrder = 3;
    job.Copies = 2;
    job.ToPlt = 1;
    job.Margin = 2.5;
    job.PltFolder = L"D:\\图纸";
    // GONE names no block in the drawing.
    job.ChosenBlocks = {L"FRAME", L"GONE"};
    job.ChosenLayers = {L"TK"};
    // Saving stores frame kind 4 and also copies the order into the configuration's SortType.
    runAsCommand([&] { job.SaveToDrawing(4); });
    EXPECT_EQ(ZUzuz_Config.Defaults.SortType, 3);

    ASSERT_EQ(os::createFolders(L"C:\\dwg"), os::Status::ok);
    ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"C:\\dwg\\s.dxf"), cad::Status::ok);
    // The script reads the record from a dictionary of the same name held in the named objects
    // dictionary, and prints each tag as code:value.
    const std::string script = "import ezdxf\n"
                               "doc = ezdxf.readfile('" +
                               linuxPath(L"C:\\dwg\\s.dxf") +
                               "')\n"
                               "rec = doc.rootdict['KPLOT_SETTING2']['KPLOT_SETTING2']\n"
                               "print(','.join('%d:%s' % (t.code, t.value) for t in rec.tags))\n";
    std::ofstream(dir_ + "/read.py") << script;
    int status = -1;
    const std::string out = runCommand("/usr/bin/python3 " + dir_ + "/read.py 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    // The record holds auto-rotate, order, kind, copies and PLT flag as code 90, then the margin
    // as 40 and the folder as 1. Then come the block count and names, and the layer count and
    // names; GONE is still stored.
    EXPECT_EQ(out, "90:0,90:3,90:4,90:2,90:1,40:2.5,1:D:\\图纸,90:2,1:FRAME,1:GONE,90:1,1:TK\n");

    Plot_OldJob back;
    int kind = 0;
    runAsCommand([&] {
        // The name lists are built first, so the loaded names can be checked against the drawing.
        back.BuildBlockList();
        back.BuildLayerList();
        back.LoadFromDrawing(kind);
    });
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(back.AutoRotate, 0);
    EXPECT_EQ(back.PlotOrder, 3);
    EXPECT_EQ(back.Copies, 2);
    EXPECT_EQ(back.ToPlt, 1);
    EXPECT_EQ(back.Margin, 2.5);
    EXPECT_EQ(back.PltFolder, L"D:\\图纸");
    EXPECT_EQ(back.ChosenBlocks,
              (std::vector<std::wstring>{L"FRAME"})); // a block not in the space is dropped
    EXPECT_EQ(back.ChosenLayers, (std::vector<std::wstring>{L"TK"}));
}

// Copies below the one the dialog stores at least read as the default 1; the rest is read.
TEST_F(OldBatchTest, StoredCopiesBelowOneReadAsOne) {
    for (int stored : {0, -2000000000}) {
        runAsCommand([&] {
            // The record gives auto-rotate 0, order 2, kind 3, the stored copies, PLT 0, margin
            // 1.0 and a folder, followed by zero blocks and zero layers.
            writeRecord(db_, chain({cad::newRbInt(90, 0), cad::newRbInt(90, 2), cad::newRbInt(90, 3),
                                    cad::newRbInt(90, stored), cad::newRbInt(90, 0), cad::newRbReal(40, 1.0),
                                    cad::newRbString(1, L"D:\\x"), cad::newRbInt(90, 0), cad::newRbInt(90, 0)}));
        });
        Plot_OldJob job;
        int kind = 1;
        runAsCommand([&] { job.LoadFromDrawing(kind); });
        EXPECT_EQ(job.Copies, 1) << stored;
        EXPECT_EQ(job.PlotOrder, 2) << stored;
        // The kind is read and replaces the caller's 1, so the rest of the record is still taken.
        EXPECT_EQ(kind, 3) << stored;
    }
}

TEST_F(OldBatchTest, DamagedSettingsLeaveTheDefaults) {
    // The configuration's order 5 is what a failed load must leave in PlotOrder.
    ZUzuz_Config.Defaults.SortType = 5;
    layer(L"TK");
    // Builds the seven leading cells afresh on each call, since each case consumes its own chain.
    auto good = [] {
        return std::vector<cad::ResBuf*>{
            cad::newRbInt(90, 0), cad::newRbInt(90, 2),    cad::newRbInt(90, 3),         cad::newRbInt(90, 4),
            cad::newRbInt(90, 0), cad::newRbReal(40, 1.0), cad::newRbString(1, L"D:\\x")};
    };
    struct Case {
        const char* name;
        std::function<cad::ResBuf*()> make;
    } cases[] = {
        {"short",
         [&] {
             auto c = good();
             // The dropped folder cell is released, since it leaves the chain.
             releaseChain(c.back());
             c.pop_back();
             return chain({c[0], c[1], c[2], c[3], c[4], c[5]});
         }},
        {"a text where a number belongs",
         [&] {
             auto c = good();
             releaseChain(c[1]);
             c[1] = cad::newRbString(1, L"2");
             return chain(
                 {c[0], c[1], c[2], c[3], c[4], c[5], c[6], cad::newRbInt(90, 0), cad::newRbInt(90, 0)});
         }},
        {"a count beyond the data",
         [&] {
             auto c = good();
             // The count claims a billion layer names but only one follows.
             return chain({c[0], c[1], c[2], c[3], c[4], c[5], c[6], cad::newRbInt(90, 1000000000),
                           cad::newRbString(1, L"TK")});
         }},
        {"a frame kind out of range",
         [&] {
             auto c = good();
             releaseChain(c[2]);
             // Kind 7 lies outside the kinds the loader takes.
             c[2] = cad::newRbInt(90, 7);
             return chain(
                 {c[0], c[1], c[2], c[3], c[4], c[5], c[6], cad::newRbInt(90, 0), cad::newRbInt(90, 0)});
         }},
    };
    for (const Case& c : cases) {
        runAsCommand([&] { writeRecord(db_, c.make()); });
        Plot_OldJob job;
        int kind = 1;
        runAsCommand([&] {
            job.BuildLayerList();
            job.LoadFromDrawing(kind);
        });
        // Every damaged record leaves all the defaults: the caller's kind, auto-rotate 1, the
        // configured order 5, one copy, no folder and no chosen layers.
        EXPECT_EQ(kind, 1) << c.name;
        EXPECT_EQ(job.AutoRotate, 1) << c.name;
        EXPECT_EQ(job.PlotOrder, 5) << c.name;
        EXPECT_EQ(job.Copies, 1) << c.name;
        EXPECT_TRUE(job.PltFolder.empty()) << c.name;
        EXPECT_TRUE(job.ChosenLayers.empty()) << c.name;
    }

    // An entry that is no dictionary.
    runAsCommand([&] {
        cad::ObjectPtr<cad::Dictionary> nod(db_->namedObjectsDictionaryId(), cad::OpenMode::forWrite);
        ASSERT_TRUE(nod);
        // The dictionary is replaced by a bare Xrecord, where the loader expects a dictionary
        // holding the record.
        nod->remove(L"KPLOT_SETTING2");
        auto* record = new cad::Xrecord;
        cad::ObjectId id;
        ASSERT_EQ(nod->setAt(L"KPLOT_SETTING2", record, id), cad::Status::ok);
        record->close();
    });
    Plot_OldJob job;
    int kind = 2;
    runAsCommand([&] { job.LoadFromDrawing(kind); });
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(job.PlotOrder, 5);
}

TEST_F(OldBatchTest, AFolderTooLongForTheStoredFormIsNotTaken) {
    Plot_OldJob job;
    job.PltFolder = L"D:\\old";
    // "D:\" plus 297 characters makes 300 and is refused, leaving the old folder in place. One
    // character fewer (299) is taken.
    EXPECT_FALSE(job.SetPltFolder(L"D:\\" + std::wstring(297, L'x')));
    EXPECT_EQ(job.PltFolder, L"D:\\old");
    EXPECT_TRUE(job.SetPltFolder(L"D:\\" + std::wstring(296, L'x')));
    EXPECT_EQ(job.PltFolder.size(), 299u);
}

} // namespace
