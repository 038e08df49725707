// The batch run to files by geometry in the host program: the tests-only
// module fills the dialog on a drawing of frames and queues what the dialog's
// OK queues; the host's queue runs the run. A row whose file cannot be
// written (a folder stands at its path) is plotted once more by the retry
// command before the dialog's numbered command comes, and named on the
// command line; the others are PDF files of their papers, and the output
// folder is opened.

#include "support/host_run.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

class BatchRunHost : public testsupport::HostRunTest {};

TEST_F(BatchRunHost, RowThatCannotBeWrittenIsRetriedBeforeTheNumberedCommandAndNamed) {
    const std::string project = dir_ + "/sandbox/D/Prj";
    std::filesystem::create_directories(project + "/PDF/a02.pdf");
    std::filesystem::copy_file(std::string(LUMETA_FIXTURES) + "/batch1/frames.dxf", project + "/a.dxf");
    const std::string log = runScripts(" --load 'B:\\KX_PlotRunTest.arx'", "TESTBATCHTOFILE\n\nTESTBATCHOK\n",
                                       "choose 2\n", "'D:\\Prj\\a.dxf'", 3);
    EXPECT_TRUE(inOrder(log, {"Command: TESTBATCHOK", "Command: Plot_Temp1", "Command: Plot_BaseFun1_Standby",
                              "文件未能输出 ：D:\\Prj\\PDF\\a02.pdf", "Command: KX_RodozAzad_2"}))
        << log;
    EXPECT_NE(log.find("shell open \"open\" \"D:\\Prj\\PDF\""), std::string::npos) << log;
    for (const char* name : {"a01", "a03", "a04"}) {
        SCOPED_TRACE(name);
        const std::string info = runCommand("pdfinfo '" + project + "/PDF/" + name + ".pdf' 2>&1");
        EXPECT_TRUE(std::regex_search(info, std::regex("Page size:\\s+[0-9.]+ x [0-9.]+ pts"))) << info;
    }
    const std::string first = runCommand("pdfinfo '" + project + "/PDF/a01.pdf' 2>&1");
    EXPECT_TRUE(std::regex_search(first, std::regex("Page size:\\s+2383\\.[0-9]+ x 1683\\.[0-9]+ pts")))
        << first;
    EXPECT_TRUE(std::filesystem::is_directory(project + "/PDF/a02.pdf"));
    // The host ends with status 3 and names the file it could not write, once though the
    // retry tried it again.
    const std::string err = read("stdout.txt");
    const std::string named = "cadhost: nothing was plotted to \"D:\\Prj\\PDF\\a02.pdf\"";
    EXPECT_NE(err.find(named), std::string::npos) << err;
    EXPECT_EQ(err.find(named, err.find(named) + 1), std::string::npos) << err;
}

} // namespace
