#pragma once
// A fresh sandbox root per test under /tmp, removed afterwards, with the
// plug-in's configuration globals back at their start-up values.

#include "core/app_folders.h"
#include "core/config.h"
#include "core/settings_storage.h"

#include "os/file_system.h"
#include "os/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ConfigSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_config_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(os::setRoot(dir_ + "/root"), os::Status::ok);
        ZUzuz_Config = {};
        App_DataFolder = L"C:\\Users\\user\\AppData\\Roaming\\Korvix";
        App_PluginFolder = L"C:\\KX";
        ASSERT_EQ(os::createFolders(App_DataFolder), os::Status::ok);
        ASSERT_EQ(os::createFolders(App_PluginFolder), os::Status::ok);
    }
    void TearDown() override {
        Cfg_ForgetUnreadFiles();
        ZUzuz_Config = {};
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Removes the copies that the reader of a damaged file keeps beside it
    // ("<path>.damaged", "<path>.damaged2", ...), so that a test may damage
    // the same file many times.
    static void dropKeptCopies(const std::wstring& path) {
        for (int n = 1; n <= 9; ++n) os::deleteFile(path + L".damaged" + (n == 1 ? L"" : std::to_wstring(n)));
        Cfg_ForgetUnreadFiles();
    }
    // Bytes of a file in the sandbox, by Windows path ("" when missing).
    static std::string slurp(const std::wstring& winPath) {
        std::string linuxPath;
        if (os::toLinux(winPath, linuxPath) != os::Status::ok) return {};
        std::ifstream in(linuxPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Copies a fixture of tests/fixtures/config to a Windows path of the sandbox.
    static void putFixture(const std::string& name, const std::wstring& winPath) {
        std::ifstream in(std::string(LUMETA_FIXTURES) + "/config/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::string linuxPath;
        ASSERT_EQ(os::toLinux(winPath, linuxPath), os::Status::ok);
        std::ofstream(linuxPath, std::ios::binary) << in.rdbuf();
    }
    static std::string fixture(const std::string& name) {
        std::ifstream in(std::string(LUMETA_FIXTURES) + "/config/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir_;
};
