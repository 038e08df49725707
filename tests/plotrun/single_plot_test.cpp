// The single plot's retry: a window whose file could not be written is
// remembered and the retry command queued; the retry plots it once more and
// either opens the file or names it as missing, and forgets it either way.
// Typed by hand with nothing remembered, the retry does nothing. A window
// no paper can hold is refused with its true size.

#include "plotrun_support.h"

#include "core/cad_helper.h"
#include "core/config.h"
#include "core/settings_storage.h"
#include "paper/plotter_backup.h"
#include "rodozazad/single_plot.h"

#include "cad/command_line.h"
#include "os/file_hold.h"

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

// A user who answers the save dialogs from a list (an empty entry cancels)
// and keeps what they proposed (the file name without its folder).
class SaveAnswers : public MessageRecorder {
public:
    std::optional<std::wstring> file(const ui::FileDialogRequest& request) override {
        const std::wstring name = request.defaultName.substr(request.defaultName.find_last_of(L'\\') + 1);
        proposed.push_back(request.title + L"|" + name + L"|" + request.extension);
        if (answers.empty() || answers.front().empty()) return std::nullopt;
        std::wstring answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::vector<std::wstring> answers;
    std::vector<std::wstring> proposed;
};

TEST_F(SinglePlotRetry, NameIsAskedForPrinterFilesAndWhenTheConfigurationAsks) {
    auto asker = std::make_shared<SaveAnswers>();
    ui::setUser(asker);
    const std::wstring title = Cad_Helper::GetDrawingTitle();
    struct Case {
        int format;
        int ask;
        std::wstring answer;
        std::wstring proposed; // empty: not asked
    } cases[] = {
        {4, 0, L"C:\\Out\\a.plt", title + L".plt"},
        {5, 0, L"C:\\Out\\a.eps", title + L".eps"},
        {0, 1, L"C:\\Out\\a.pdf", title + L".pdf"},
        {6, 1, L"C:\\Out\\a.dwg", title + L"_单页.dwg"},
        {4, 0, L"", title + L".plt"},
        {1, 0, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.ask);
        settings_.OutputFormat = c.format;
        ZUzuz_Config.AskSinglePlotName = c.ask;
        asker->answers = {c.answer};
        asker->proposed.clear();
        os::writeFile(L"C:\\Out\\a.plt", "earlier");
        std::wstring path;
        const bool named = Plot_SingleOutputName(path);
        if (c.proposed.empty()) {
            EXPECT_TRUE(asker->proposed.empty());
            EXPECT_TRUE(named);
            EXPECT_EQ(path.rfind(L"C:\\Users\\user\\Documents\\Korvix_Temp\\BP", 0), 0u) << path;
            EXPECT_EQ(path.size(), std::wstring(L"C:\\Users\\user\\Documents\\Korvix_Temp\\BP").size() + 16);
            continue;
        }
        ASSERT_EQ(asker->proposed.size(), 1u);
        EXPECT_EQ(asker->proposed[0],
                  L"文件保存为...|" + c.proposed + L"|" + c.proposed.substr(c.proposed.rfind(L'.') + 1));
        EXPECT_EQ(named, !c.answer.empty());
        if (named) {
            EXPECT_EQ(path, c.answer);
            EXPECT_EQ(os::pathKind(path), os::PathKind::missing); // an earlier file is gone
        }
    }
    ZUzuz_Config.AskSinglePlotName = 0;
}

// A file another program holds open cannot be replaced: the user is told so
// and asked for the name again, until a name that can be used or Cancel.
TEST_F(SinglePlotRetry, FileThatCannotBeReplacedIsNamedAndTheNameAskedAgain) {
    auto asker = std::make_shared<SaveAnswers>();
    ui::setUser(asker);
    ZUzuz_Config.AskSinglePlotName = 1;
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Out\\a.pdf", "shown in a viewer"), os::Status::ok);
    os::FileHold viewer;
    ASSERT_EQ(viewer.open(L"C:\\Out\\a.pdf"), os::Status::ok);
    const std::wstring busy =
        L"文件 < C:\\Out\\a.pdf >\n\n可能处于打开状态，无法覆盖 ！\n\n请选择其他文件名 !";
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        asker->answers = {L"C:\\Out\\a.pdf", cancelled ? L"" : L"C:\\Out\\b.pdf"};
        asker->proposed.clear();
        asker->boxes.clear();
        std::wstring path;
        EXPECT_EQ(Plot_SingleOutputName(path), !cancelled);
        if (!cancelled) {
            EXPECT_EQ(path, L"C:\\Out\\b.pdf");
        }
        EXPECT_EQ(asker->proposed.size(), 2u); // the same proposal both times
        if (asker->proposed.size() == 2) {
            EXPECT_EQ(asker->proposed[0], asker->proposed[1]);
        }
        ASSERT_EQ(asker->boxes.size(), 1u);
        EXPECT_EQ(asker->boxes[0].text, busy);
        EXPECT_EQ(asker->boxes[0].caption, L"Korvix打印");
        EXPECT_EQ(asker->boxes[0].type & ui::MB_ICONMASK, ui::MB_ICONQUESTION);
        EXPECT_TRUE(asker->boxes[0].ownedByMainWindow);
    }
    std::string bytes;
    EXPECT_EQ(os::readFile(L"C:\\Out\\a.pdf", bytes), os::Status::ok);
    EXPECT_EQ(bytes, "shown in a viewer");
    ZUzuz_Config.AskSinglePlotName = 0;
}

// A window of 10^63 units at 1:100 needs a paper of 10^61 mm: refused as too
// large with its size in full, whatever the format, and nothing plotted.
TEST_F(SinglePlotRetry, WindowBeyondEveryPaperIsRefusedWithItsTrueSize) {
    // The user declines the better default scale the check offers.
    struct Declining : MessageRecorder {
        std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
            MessageRecorder::messageBox(box);
            return box.buttons().back();
        }
    };
    auto declining = std::make_shared<Declining>();
    ui::setUser(declining);
    useDataFolder();
    {
        Ini_Flags flags;
        flags.FirstStartDone = flags.ScaleAdjustedOne = flags.ScaleAdjustedMost = 1;
    }
    ASSERT_NE(App_CurPlotSetting, nullptr);
    App_CurPlotSetting->DefaultScale = 100;
    runAsCommand([] { Plot_SingleWindow({0, 0, 0}, {1e63, 5e62, 0}); });
    ASSERT_EQ(declining->boxes.size(), 2u);
    EXPECT_EQ(App_CurPlotSetting->DefaultScale, 100);
    EXPECT_EQ(declining->boxes[1].text,
              L"输出纸张尺寸 10000000000000000921119045676700069727922419559629237113585664 x "
              L"5000000000000000460559522838350034863961209779814618556792832 mm 过大\n\n已超过 5080 mm "
              L"(即200英寸)\n\n请检查是否打印比例有误\n\n打印退出 !");
    EXPECT_TRUE(host.answers.empty());
    EXPECT_TRUE(Plot_SingleRetryFile.empty());
}

} // namespace
