// The plot engine in the host program: a tests-only module's command
// prepares a portrait window of a saved drawing as a plot run does and plots
// it into the drawing's PDF subfolder, once with all pages landscape and
// once keeping the page as plotted.

#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

class PlotRunHost : public testsupport::HostRunTest {};

TEST_F(PlotRunHost, PortraitWindowIsPlottedIntoTheFormatFolderAndTurnedByTheOrientation) {
    const std::string project = dir_ + "/sandbox/D/Prj";
    std::filesystem::create_directories(project);
    std::filesystem::copy_file(std::string(LUMETA_FIXTURES) + "/search/model_and_layout.dxf",
                               project + "/a.dxf");
    const std::string log = runScripts(" --load 'B:\\KX_PlotRunTest.arx'",
                                       "TESTPLOTWINDOW\n0\n1\n0,0\n210,297\nturned.pdf\n"
                                       "TESTPLOTWINDOW\n0\n0\n0,0\n210,297\nkept.pdf\n",
                                       "", "'D:\\Prj\\a.dxf'");
    EXPECT_TRUE(
        inOrder(log, {"Command: TESTPLOTWINDOW", "plot done 1", "Command: TESTPLOTWINDOW", "plot done 1"}))
        << log;
    EXPECT_NE(log.find("plotted \"D:\\Prj\\PDF\\turned.pdf\" with \"K_PDF.pc3\""), std::string::npos) << log;
    for (const auto& [name, rotation] : {std::pair<std::string, int>{"turned", 90}, {"kept", 0}}) {
        SCOPED_TRACE(name);
        const std::string file = "'" + project + "/PDF/" + name + ".pdf'";
        const std::string info = runCommand("pdfinfo " + file + " 2>&1");
        EXPECT_TRUE(std::regex_search(info, std::regex("Page rot:\\s+" + std::to_string(rotation) + "\\b")))
            << info;
        int status = -1;
        const std::string check = runCommand("qpdf --check " + file + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
    }
}

} // namespace
