// The single plot's retry: a window whose file could not be written is
// remembered and the retry command queued; the retry plots it once more and
// either opens the file or names it as missing, and forgets it either way.
// Typed by hand with nothing remembered, the retry does nothing.

#include "plotrun_support.h"

#include "paper/plotter_backup.h"
#include "rodozazad/single_plot.h"

#include "cad/command_line.h"

namespace {

using plotrun::PlotRunTest;

class SinglePlotRetry : public PlotRunTest {
protected:
    void SetUp() override {
        PlotRunTest::SetUp();
        if (HasFatalFailure()) return;
        App_DocumentsFolder = L"C:\\Users\\user\\Documents";
        App_TempFolderKind = 0;
        ASSERT_EQ(os::createFolders(App_DocumentsFolder), os::Status::ok);
        Plot_SingleRetryFile.clear();
        cad::clearCommandLineText();
        os::clearShellOpens();
        recordPlots();
    }
    void TearDown() override {
        Plot_SingleRetryFile.clear();
        PlotRunTest::TearDown();
    }
};

TEST_F(SinglePlotRetry, TypedWithNothingRememberedDoesNothing) {
    ::Plotter_Backup.Saved = true;
    ::Plotter_Backup.Device = L"DWG To PDF.pc3";
    runAsCommand(Plot_CmdSinglePlotStandby);
    EXPECT_TRUE(host.answers.empty());
    EXPECT_TRUE(::Plotter_Backup.Saved);
    EXPECT_EQ(cad::commandLineText().find(L"KX_RodozAzad_1"), std::wstring::npos);
    EXPECT_TRUE(os::shellOpens().empty());
}

TEST_F(SinglePlotRetry, FailedWindowIsRetriedOnceAndThenOpenedOrNamedAsMissing) {
    for (const bool writesOnRetry : {false, true}) {
        SCOPED_TRACE(writesOnRetry);
        host.writes = false;
        cad::clearCommandLineText();
        os::clearShellOpens();
        runAsCommand([] { Plot_SingleWindow({0, 0, 0}, {42000, 29700, 0}); });
        const std::wstring path = Plot_SingleRetryFile;
        ASSERT_EQ(path.rfind(L"C:\\Users\\user\\Documents\\Korvix_Temp\\BP", 0), 0u) << path;
        EXPECT_NE(cad::commandLineText().find(L"SinglePlot_Plot_Standby"), std::wstring::npos);
        EXPECT_TRUE(os::shellOpens().empty());

        host.writes = writesOnRetry;
        runAsCommand(Plot_CmdSinglePlotStandby);
        EXPECT_TRUE(Plot_SingleRetryFile.empty());
        EXPECT_EQ(opened(path), writesOnRetry);
        EXPECT_EQ(cad::commandLineText().find(L"文件未能输出 ：" + path) != std::wstring::npos,
                  !writesOnRetry)
            << cad::commandLineText();
        EXPECT_FALSE(::Plotter_Backup.Saved); // the device was restored

        // Run again by hand, it has nothing left to plot.
        host.answers.clear();
        runAsCommand(Plot_CmdSinglePlotStandby);
        EXPECT_TRUE(host.answers.empty());
    }
}

} // namespace
