// The search by frame definition in the host program: the tests-only
// module's second command runs it with a fixture library on a drawing with
// frames in model space and a layout, sorts them with the default settings
// and prints the frames it keeps with their composed names.

#include "support/host_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FindByDefinitionHost : public testsupport::HostRunTest {
protected:
    std::string run(const std::string& script, const std::string& ui, const std::string& save = "") {
        return runScripts(testsupport::fixtureDrive("search") + " --load 'B:\\KX_SearchTest.arx'" + save,
                          script, ui, "'F:\\by_definition.dxf'");
    }
    // How often the text occurs in the file's bytes.
    int count(const std::string& rel, const std::string& text) {
        const std::string bytes = read(rel);
        int n = 0;
        for (auto at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1)) ++n;
        return n;
    }
};

TEST_F(FindByDefinitionHost, TheFramesOfModelSpaceAndTheLayoutArePrintedAndASecondRunReplacesTheMarkers) {
    // Model space (tab order 0) is searched first; the detail sheet inside
    // the first frame is dropped; frame_a3 references match the definition
    // FRAME_A3. Sorted with the default settings, by priority and drawing
    // number: FRAME_A3 has priority 0, FRAME_A1 1, no frame has a number.
    // Each line ends in the name of the definition's rule ("a3_T" and "T"
    // with the definitions' A1 paper).
    const std::vector<std::string> frames{
        "1 FRAME_A3 4790.000,-148.500 5210.000,148.500 a3_A1", "2 FRAME_A1 10.000,10.000 831.000,584.000 A1",
        "3 FRAME_A1 2179.000,426.000 3821.000,1574.000 A1", "4 FRAME_A1 45.875,33.250 251.125,176.750 A1"};
    std::vector<std::string> expected{"Command: TESTFINDBYDEFINITION",
                                      "选择打印范围：( 回车自动进行模型/布局遍历 )",
                                      "choose \"自动遍历\" -> 2 \"布局+模型\""};
    expected.insert(expected.end(), frames.begin(), frames.end());
    expected.push_back("Command: TESTFINDBYDEFINITION");
    expected.insert(expected.end(), frames.begin(), frames.end());
    const std::string log = run("TESTFINDBYDEFINITION\n\nTESTFINDBYDEFINITION\n\n", "choose 2\nchoose 2\n",
                                " --save 'C:\\out.dxf'");
    EXPECT_TRUE(inOrder(log, expected));
    // The markers of the first run went: the saved drawing holds the second's.
    EXPECT_EQ(count("sandbox/C/out.dxf", "  0\r\nTemp_PlotRec\r\n"), 4) << log;
}

} // namespace
