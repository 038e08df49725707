#pragma once
// A fresh sandbox root per test under /tmp, removed afterwards, with the host's
// plotter, paper-file and plot-style folders, a driver folder pair, settings
// of the current plot and a user that answers every message box with OK and
// remembers it.

#include "support/run_command.h"
#include "core/app_folders.h"
#include "core/config.h"
#include "paper/paper.h"
#include "paper/plotter_backup.h"

#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"

#include "ui/user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

struct PlotCfgShownBox {
    std::wstring Text;
    std::wstring Caption;
    unsigned Type;
};

class PlotCfgRecordingUser : public ui::User {
public:
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        Boxes.push_back({box.text, box.caption, box.type});
        return ui::IDOK;
    }
    std::vector<PlotCfgShownBox> Boxes;
};

class PlotCfgSandbox : public ::testing::Test {
protected:
    static constexpr const wchar_t* ConfigFolder = L"C:\\Plot\\绘图仪";
    static constexpr const wchar_t* DescFolder = L"C:\\Plot\\绘图仪\\PMP Files";

    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_plotcfg_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(os::setRoot(dir_ + "/root"), os::Status::ok);
        std::filesystem::create_directories(dir_ + "/root/D");
        std::filesystem::create_directories(dir_ + "/root/E");
        ZUzuz_Config = {};
        Plotter_Backup = {};
        settings_ = Dwg_PlotSetting();
        App_CurPlotSetting = &settings_;
        App_HostVersion = 25.0;
        App_DriverFolders = L"C:\\Drv1;C:\\Drv2";
        App_PrinterConfigFolders = ConfigFolder;
        App_PrinterDescFolders = DescFolder;
        App_PrinterStyleFolders = L"C:\\Plot\\Plot Styles";
        for (const wchar_t* folder :
             {L"C:\\Drv1", L"C:\\Drv2", ConfigFolder, DescFolder, L"C:\\Plot\\Plot Styles"})
            ASSERT_EQ(os::createFolders(folder), os::Status::ok);
        user_ = std::make_shared<PlotCfgRecordingUser>();
        ui::setUser(user_);
    }
    void TearDown() override {
        ui::setUser(nullptr);
        App_CurPlotSetting = nullptr;
        ZUzuz_Config = {};
        Plotter_Backup = {};
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // An empty file at a Windows path of the sandbox (folders made as needed).
    static void touch(const std::wstring& winPath) {
        const std::size_t slash = winPath.rfind(L'\\');
        ASSERT_EQ(os::createFolders(winPath.substr(0, slash)), os::Status::ok);
        ASSERT_EQ(os::writeFile(winPath, ""), os::Status::ok);
    }
    // Bytes of a file in the sandbox ("" when missing).
    static std::string slurp(const std::wstring& winPath) {
        std::string bytes;
        os::readFile(winPath, bytes);
        return bytes;
    }
    static std::string fixture(const std::string& name) {
        std::ifstream in(std::string(LUMETA_FIXTURES) + "/plotcfg/" + name, std::ios::binary);
        EXPECT_TRUE(in) << name;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The lines of a text (without their line feeds).
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::size_t from = 0;
        while (from < text.size()) {
            std::size_t at = text.find('\n', from);
            if (at == std::string::npos) at = text.size();
            result.push_back(text.substr(from, at - from));
            from = at + 1;
        }
        return result;
    }
    // A paper list of papers given by their sides.
    static Paper_List papers(std::initializer_list<std::pair<int, int>> sides) {
        Paper_List list;
        for (const auto& [a, b] : sides) list.push_back(std::make_unique<MyPaper>(a, b));
        return list;
    }
    // Runs a command in the shell and returns its standard output.
    static std::string run(const std::string& command) { return runCommand(command); }
    std::string linuxPath(const std::wstring& winPath) const {
        std::string path;
        os::toLinux(winPath, path);
        return path;
    }

    std::string dir_;
    Dwg_PlotSetting settings_;
    std::shared_ptr<PlotCfgRecordingUser> user_;
};
