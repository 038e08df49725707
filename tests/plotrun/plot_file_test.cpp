// One plot to a file: the answers the host's "-plot" gets, the signature
// switches around it, the report of an over-long path, whether the plot
// counts as done, and a window plotted by the host with its page turned.

#include "plotrun_support.h"
#include "plot_window.h"

#include "core/app_folders.h"

#include "cad/curves.h"
#include "cad/database.h"
#include "cad/draw_context.h"
#include "cad/entity.h"
#include "cad/symbol_tables.h"
#include "os/file_hold.h"

#include <regex>

namespace {

using plotrun::PlotRunTest;
using Answers = std::vector<std::wstring>;

// PlotFile adds nothing to PlotRunTest, so each test starts from its sandbox, its message recorder
// and an existing C:\Out folder.
class PlotFile : public PlotRunTest {};

TEST_F(PlotFile, AnswersOfModelAndLayoutPlotsForEveryFormat) {
    // recordPlots must come before the first plotFile call, or "-plot" is not the recording
    // command and host.answers stays empty.
    recordPlots();
    const std::wstring p = L"C:\\Out\\x.pdf";
    // All four sequences share their first sixteen answers. Model answers "A" where layout answers
    // three "N"s, and each to-file variant adds one "Y" just before the path. In every sequence p
    // sits third from last, which is the answer the recorded "-plot" treats as the path to write.
    const Answers model = {L"-plot", L"y", L"",  L"",  L"", L"M", L"",  L"N", L"W", L"",
                           L"",      L"F", L"C", L"Y", L"", L"",  L"A", p,    L"N", L"Y"};
    const Answers modelToFile = {L"-plot", L"y", L"",  L"", L"", L"M", L"",  L"N", L"W", L"", L"",
                                 L"F",     L"C", L"Y", L"", L"", L"A", L"Y", p,    L"N", L"Y"};
    const Answers layout = {L"-plot", L"y", L"",  L"", L"", L"M", L"",  L"N", L"W", L"",  L"",
                            L"F",     L"C", L"Y", L"", L"", L"N", L"N", L"N", p,    L"N", L"Y"};
    const Answers layoutToFile = {L"-plot", L"y", L"", L"", L"",  L"M", L"",  L"N", L"W", L"",  L"", L"F",
                                  L"C",     L"Y", L"", L"", L"N", L"N", L"N", L"Y", p,    L"N", L"Y"};
    // Six formats times two spaces gives twelve plots, and every one must match exactly one of the
    // four sequences.
    for (int format = 0; format <= 5; ++format) {
        for (bool paperSpace : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " layout " << paperSpace);
            settings_.OutputFormat = format;
            const bool toFile = format == 4 || format == 5; // PLT and EPS are asked to write a file
            // Odd formats plot with signatures and even ones without. For example, format 3 gives
            // sign 1, and the host must then see a draw switch of 1.
            const int sign = format % 2;
            // Nothing is written, which on the 2025 host is a failed plot too.
            EXPECT_FALSE(plotFile(paperSpace, p, sign, false));
            EXPECT_EQ(host.answers,
                      paperSpace ? (toFile ? layoutToFile : layout) : (toFile ? modelToFile : model));
            EXPECT_EQ(host.drawSwitch, sign);
            // While "-plot" runs, the plot mode is 1 whatever the format. Once plotFile returns,
            // the switches must read 1 and 0 again.
            EXPECT_EQ(host.plotMode, 1);
            EXPECT_EQ(Sign_DrawSwitch, 1);
            EXPECT_EQ(Sign_PlotMode, 0);
        }
    }
    // No path here is long enough to raise the length message, so not one of the twelve plots may
    // open a box.
    EXPECT_TRUE(user->boxes.empty());
}

TEST_F(PlotFile, CountsAsDoneOnlyWhenTheFileIsThereAfterwards) {
    recordPlots();
    const std::wstring path = L"C:\\Out\\frame.pdf";
    struct Case {
        bool paperSpace;
        double hostVersion;
        // A read-only earlier file checks that a stale output is not taken as this plot's result.
        bool earlierFile; // left at the path by an earlier plot
        bool writes;
        bool done;
    } cases[] = {
        {false, 25.0, false, false, false}, {true, 25.0, false, false, false},
        {false, 19.0, false, false, false}, {false, 25.0, false, true, true},
        {true, 25.0, false, true, true},    {true, 19.0, false, true, true},
        {false, 25.0, true, false, false},  {false, 25.0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.paperSpace << " host " << c.hostVersion
                                        << " earlier " << c.earlierFile << " writes " << c.writes);
        // Each case starts without the file, so the output of a previous case cannot make this one
        // count as done.
        os::deleteFile(path);
        if (c.earlierFile) {
            ASSERT_EQ(os::writeFile(path, "earlier"), os::Status::ok);
            ASSERT_EQ(os::setReadOnly(path, true), os::Status::ok);
        }
        // In these rows the host version never changes the outcome. Rows differing only in 19 and
        // 25 expect the same result, which depends on writes alone.
        App_HostVersion = c.hostVersion;
        host.writes = c.writes;
        EXPECT_EQ(plotFile(c.paperSpace, path, 1, false), c.done);
        // With an earlier file and a host that writes nothing, the path must read empty
        // afterwards. The read-only earlier file therefore does not survive the plot.
        EXPECT_EQ(slurp(path), c.writes ? host.content : "");
    }
    // An earlier file held open by a viewer cannot be replaced: not done, the file as it was.
    ASSERT_EQ(os::writeFile(path, "earlier"), os::Status::ok);
    // The viewer keeps the file open until the test ends. Plot_PlotFile must then report failure
    // even though host.writes is true.
    os::FileHold viewer;
    ASSERT_EQ(viewer.open(path), os::Status::ok);
    host.writes = true;
    EXPECT_FALSE(plotFile(false, path, 1, false));
    EXPECT_EQ(slurp(path), "earlier");
}

TEST_F(PlotFile, PathOfTwoHundredFiftySixCharactersIsReportedAndPlottedAllTheSame) {
    recordPlots();
    host.writes = true;
    for (std::size_t length : {std::size_t(255), std::size_t(256)}) {
        // "C:\Out\" + name + ".pdf"
        const std::wstring path = L"C:\\Out\\" + std::wstring(length - 11, L'a') + L".pdf";
        // The "C:\Out\" prefix is 7 characters and ".pdf" is 4, hence length - 11. A length of 255
        // gives a name of 244 "a"s.
        ASSERT_EQ(path.size(), length);
        user->boxes.clear();
        // Both lengths are still plotted and count as done, since the host writes the file.
        EXPECT_TRUE(plotFile(false, path, 1, false));
        ASSERT_GE(host.answers.size(), 3u);
        // The path reaches "-plot" whole, with no shortening, at the position the recorded command
        // writes to.
        EXPECT_EQ(host.answers[host.answers.size() - 3], path);
        // 255 characters is the longest path that raises no message.
        if (length == 255) {
            EXPECT_TRUE(user->boxes.empty());
            continue;
        }
        // At 256 exactly one box appears. Its text is the message, a blank line and then the full
        // path.
        ASSERT_EQ(user->boxes.size(), 1u);
        EXPECT_EQ(user->boxes[0].text, L"输出文件的文件名长度（路径+文件名）超过了限值，出错 !\n\n" + path);
        EXPECT_EQ(user->boxes[0].caption, L"Korvix打印");
        EXPECT_TRUE(user->boxes[0].ownedByMainWindow);
    }
}

// Stands where a placed signature would: keeps the switches each time the
// host draws it.
class SwitchProbe : public cad::Entity {
public:
    // The static list is shared by every probe and kept across plots, so a test must clear it
    // before plotting. Each pair is (draw switch, plot mode), in drawing order.
    static inline std::vector<std::pair<int, int>> seen;

protected:
    bool subWorldDraw(cad::DrawContext& ctx) const override {
        // The switches are read at draw time, so they show what the host saw during the plot
        // rather than before or after it.
        seen.emplace_back(Sign_DrawSwitch, Sign_PlotMode);
        ctx.polyline(std::vector<cad::Point3d>{{10, 10, 0}, {50, 50, 0}});
        return true;
    }
};

TEST_F(PlotFile, PortraitWindowPlottedWithAllPagesLandscapeIsTurnedAndStaysAValidPdf) {
    {
        Layout_DocumentLock lock;
        cad::ObjectPtr<cad::BlockTableRecord> space(db_->modelSpaceId(), cad::OpenMode::forWrite);
        ASSERT_TRUE(space);
        cad::ObjectId id;
        // The line spans the whole 210 by 297 window, so the plotted page has content from corner
        // to corner.
        auto* line = new cad::Line(cad::Point3d(0, 0, 0), cad::Point3d(210, 297, 0));
        ASSERT_EQ(space->appendAcDbEntity(id, line), cad::Status::ok);
        // Both entities are closed while the lock is still held, before the block ends and the
        // lock is released.
        line->close();
        auto* probe = new SwitchProbe;
        ASSERT_EQ(space->appendAcDbEntity(id, probe), cad::Status::ok);
        probe->close();
    }
    // Because the window is taller than it is wide, PlotRun_PrepareWindow picks the rotated paper
    // entry.
    ASSERT_TRUE(PlotRun_PrepareWindow(cad::Point2d(0, 0), cad::Point2d(210, 297)));
    ZUzuz_Config.PdfOrientation = 1;
    SwitchProbe::seen.clear();
    const std::wstring path = L"C:\\Out\\window.pdf";
    // The plot runs with signature switch 0 and portrait true. Every draw of the probe must
    // therefore see draw switch 0 and plot mode 1.
    EXPECT_TRUE(plotFile(false, path, 0, true));
    ASSERT_FALSE(SwitchProbe::seen.empty());
    for (const auto& switches : SwitchProbe::seen) EXPECT_EQ(switches, std::make_pair(0, 1));
    EXPECT_EQ(Sign_DrawSwitch, 1);
    EXPECT_EQ(Sign_PlotMode, 0);

    const std::string file = "'" + linuxPath(path) + "'";
    const std::string info = run("pdfinfo " + file + " 2>&1");
    // The "\b" keeps a value such as 900 from matching. A rotation of 90 is the turned page.
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page rot:\s+90\b)"))) << info;
    int status = -1;
    const std::string check = runCommand("qpdf --check " + file + " 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;

    // A folder that is not there: the host writes nothing and the plot failed.
    EXPECT_FALSE(plotFile(false, L"C:\\Missing\\window.pdf", 1, true));
    // The host wrote nothing, and nothing created the missing folder either.
    EXPECT_FALSE(os::exists(L"C:\\Missing\\window.pdf"));
    // The switches come back to 1 and 0 even when the plot fails.
    EXPECT_EQ(Sign_DrawSwitch, 1);
    EXPECT_EQ(Sign_PlotMode, 0);
}

} // namespace
