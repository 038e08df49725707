#pragma once
// A fresh sandbox per test with the installed host (drivers, default plotters,
// plotter, paper-file and plot-style folders), a new drawing as the current
// document, the plug-in's folders pointed at the host's, the plug-in folder
// holding the stock device files, and the current plot settings.

#include "support/host_sandbox.h"
#include "support/run_command.h"
#include "core/app_folders.h"
#include "core/key_watcher.h"
#include "core/config.h"
#include "paper/layout_plot_settings.h"
#include "paper/plotter_backup.h"

#include "cad/database.h"
#include "cad/document.h"
#include "cad/host.h"
#include "cad/layout.h"
#include "cad/plot_validator.h"

#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

class PlotSetSandbox : public testsupport::HostSandboxTest {
protected:
    static constexpr const wchar_t* PluginFolder = L"C:\\KX";

    void SetUp() override {
        HostSandboxTest::SetUp();
        if (HasFatalFailure()) return;
        folders_ = cad::hostFolders();
        doc_ = cad::docManager().newDocument();
        ASSERT_NE(doc_, nullptr);
        db_ = doc_->database();

        ZUzuz_Config = {};
        Plotter_Backup = {};
        settings_ = Dwg_PlotSetting();
        settings_.OutputFormat = 0;
        settings_.Margin = 0;
        App_CurPlotSetting = &settings_;
        App_HostVersion = 25.0;
        App_DriverFolders = folders_.drivers;
        App_PrinterConfigFolders = folders_.plotters;
        App_PrinterDescFolders = folders_.pmpFiles;
        App_PrinterStyleFolders = folders_.plotStyles;
        App_PluginFolder = PluginFolder;
        ASSERT_EQ(os::createFolders(PluginFolder), os::Status::ok);
        for (int i = 10; i <= 15; ++i) {
            const std::string name = "Korvix.prt" + std::to_string(i);
            ASSERT_EQ(os::writeFile(std::wstring(PluginFolder) + L"\\" + os::fromUtf8(name), resource(name)),
                      os::Status::ok);
        }
    }
    void TearDown() override {
        App_CurPlotSetting = nullptr;
        ZUzuz_Config = {};
        Plotter_Backup = {};
        HostSandboxTest::TearDown();
    }

    static std::string resource(const std::string& name) {
        std::ifstream in(std::string(LUMETA_RES_DIR) + "/" + name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void put(const std::wstring& winPath, const std::string& bytes = "") {
        ASSERT_EQ(os::createFolders(winPath.substr(0, winPath.rfind(L'\\'))), os::Status::ok);
        ASSERT_EQ(os::writeFile(winPath, bytes), os::Status::ok);
    }
    static std::string run(const std::string& command) { return runCommand(command); }
    // The current layout, read (closed again at once).
    std::unique_ptr<cad::PlotSettings> layout() const {
        auto copy = std::make_unique<cad::PlotSettings>();
        cad::Layout* l = nullptr;
        EXPECT_EQ(cad::openObject(l, db_->currentLayoutId(), cad::OpenMode::forRead), cad::Status::ok);
        if (l != nullptr) {
            copy->copyPlotSettingsFrom(*l);
            l->close();
        }
        return copy;
    }
    // Works on the current layout's plot settings as the plug-in does outside
    // command context: under a document lock.
    static void withSettings(const std::function<void(Layout_PlotSettings&)>& body) {
        Layout_DocumentLock lock;
        Layout_PlotSettings settings;
        ASSERT_TRUE(settings.IsOpen());
        body(settings);
    }

    cad::HostFolders folders_;
    cad::Document* doc_ = nullptr;
    cad::Database* db_ = nullptr;
    Dwg_PlotSetting settings_;
};
