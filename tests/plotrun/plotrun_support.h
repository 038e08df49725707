#pragma once
// Shared set-up of the plot-engine tests: the plot-settings sandbox (a new
// drawing, the plug-in's folders pointed at the host's, the settings in use),
// the host version of the 2025 host, a user who answers and keeps message
// boxes, and a stand-in for the host's "-plot" that keeps its answers.

#include "config/message_recorder.h"
#include "plotset/plotset_sandbox.h"
#include "support/run_command.h"

#include "rodozazad/plot_output.h"
#include "sign/sign_switches.h"

#include "core/app_folders.h"

#include "cad/commands.h"
#include "cad/editor.h"
#include "os/file_stream.h"
#include "os/environment.h"
#include "os/file_system.h"
#include "os/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace plotrun {

// What the stand-in "-plot" was told: the command and every answer, the
// signature switches while it ran, and what it writes to the answered path.
struct HostPlot {
    std::vector<std::wstring> answers;
    int drawSwitch = -1;
    int plotMode = -1;
    bool writes = false;
    std::string content = "%PDF-1.4 plotted";
};

class PlotRunTest : public PlotSetSandbox {
protected:
    void SetUp() override {
        PlotSetSandbox::SetUp();
        if (HasFatalFailure()) return;
        user = MessageRecorder::install();
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    }
    void TearDown() override {
        ui::setUser(nullptr);
        PlotSetSandbox::TearDown();
    }

    // From now on "-plot" takes its answers as they come (until they run out)
    // and, when told, writes the file at the path answered third from last.
    void recordPlots() {
        cad::registerHostCommand(L"-plot", [this] {
            host.answers = {L"-plot"};
            host.drawSwitch = Sign_DrawSwitch;
            host.plotMode = Sign_PlotMode;
            std::wstring answer;
            while (cad::editor().getString(true, L"", answer) == cad::PromptStatus::normal)
                host.answers.push_back(answer);
            if (host.writes && host.answers.size() >= 4)
                os::writeFile(host.answers[host.answers.size() - 3], host.content);
        });
    }
    // Plot_PlotFile inside a command, as the runs call it.
    static bool plotFile(bool paperSpace, const std::wstring& path, int printSignatures, bool portrait) {
        bool done = false;
        runAsCommand([&] { done = Plot_PlotFile(paperSpace, path, printSignatures, portrait); });
        return done;
    }

    // The plug-in's data folder: "Korvix" in the user's application data, made.
    static void useDataFolder() {
        std::wstring appData;
        ASSERT_EQ(os::getEnv(L"APPDATA", appData), os::Status::ok);
        App_DataFolder = appData + L"\\Korvix";
        ASSERT_EQ(os::createFolders(App_DataFolder), os::Status::ok);
    }
    // The names of what lies directly in a folder.
    static std::set<std::wstring> filesIn(const std::wstring& folder) {
        std::vector<os::FolderEntry> entries;
        os::listFolder(folder, entries);
        std::set<std::wstring> names;
        for (const auto& e : entries) names.insert(e.name);
        return names;
    }
    // Whether the shell was asked to open the path.
    static bool opened(const std::wstring& path) {
        const auto& opens = os::shellOpens();
        return std::any_of(opens.begin(), opens.end(), [&](const auto& o) { return o.file == path; });
    }

    HostPlot host;
    std::shared_ptr<MessageRecorder> user;
};

} // namespace plotrun
