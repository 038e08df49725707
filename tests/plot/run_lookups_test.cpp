// A run of sheets looks its device's files, its plot-style table and their folders up once and
// reuses them; a file changed between sheets, through the system or by another program, is
// seen by the next sheet.
#include "plot_test_support.h"

#include <fstream>

using namespace cad;

namespace {

const std::wstring kA1Png = L"P_(847.00_x_600.00_MM)";

class RunLookups : public plottest::PlotTest {
protected:
    // One sheet of model space's A1 window to a picture, read back.
    std::unique_ptr<plottest::Picture> sheet(const std::wstring& name) {
        prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594, L"Mono.ctb");
        plot(plottest::modelToFile(L"C:\\Out\\" + name));
        return std::make_unique<plottest::Picture>(linuxPath(L"C:\\Out\\" + name));
    }
};

TEST_F(RunLookups, FilesChangedBetweenSheetsAreSeenByTheNext) {
    installDevice("png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp");
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    line(100, 100, 700, 500, 1);
    const std::wstring table = folders_.plotStyles + L"\\Mono.ctb";
    const std::string black = fixture("plotcfg/blackwhite_fresh.ctb");
    const std::string asDrawn = "PIAFILEVERSION_2.0,CTBVER1\r\nplot_style{\r\n}\r\n";
    struct Case {
        const char* how;
        std::function<void(const std::wstring& path, const std::string& bytes)> write;
    };
    const Case cases[] = {
        {"through the system", [](const std::wstring& path,
                                  const std::string& bytes) { ASSERT_EQ(os::writeFile(path, bytes), os::Status::ok); }},
        {"by another program",
         [](const std::wstring& path, const std::string& bytes) {
             std::ofstream(linuxPath(path), std::ios::binary | std::ios::trunc) << bytes;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_EQ(os::writeFile(table, black), os::Status::ok);
        auto first = sheet(L"first.png");
        ASSERT_TRUE(first->ok());
        EXPECT_EQ(first->count(plottest::isRed), 0);
        EXPECT_GT(first->count(plottest::isBlack), 100);
        // Looked up between the sheets, as a run does; then the table and the resolution of the
        // device are changed before the next sheet.
        PlotStyleTable t;
        ASSERT_EQ(readPlotStyleTable(L"Mono.ctb", t), Status::ok);
        DeviceInfo d;
        ASSERT_EQ(findPlotDevice(L"K_PNG.pc3", d), Status::ok);
        std::string pc3;
        ASSERT_EQ(os::readFile(d.pc3Path, pc3), os::Status::ok);
        const std::string from = "effective_resolution_x=600.0", to = "effective_resolution_x=300.0";
        ASSERT_NE(pc3.find(from), std::string::npos);
        c.write(d.pc3Path, pc3.replace(pc3.find(from), from.size(), to));
        c.write(table, asDrawn);
        auto next = sheet(L"next.png");
        ASSERT_TRUE(next->ok());
        EXPECT_GT(next->count(plottest::isRed), 100);
        EXPECT_EQ(next->count(plottest::isBlack), 0);
        ASSERT_EQ(findPlotDevice(L"K_PNG.pc3", d), Status::ok);
        EXPECT_EQ(d.resolution, 300.0);
        // As it was for the next case.
        ASSERT_EQ(os::writeFile(d.pc3Path, fixture("plotcfg/png_host24_3.pc3")), os::Status::ok);
    }
}

} // namespace
