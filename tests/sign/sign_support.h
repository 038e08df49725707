#pragma once
// A fresh sandbox per test with the plug-in folder holding the key file of
// the build, the key in use, a data folder, and a user who answers message
// boxes as told and keeps what he was shown.

#include "sign/sign_number.h"

#include "core/app_folders.h"
#include "core/settings_storage.h"

#include "cad/command_line.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"
#include "ui/user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace signtest {

struct Box {
    std::wstring text;
    std::wstring caption;
    unsigned type = 0;
    const ui::Wnd* owner = nullptr;
};

class BoxUser : public ui::User {
public:
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back({box.text, box.caption, box.type, box.owner});
        return answer ? answer : box.buttons().front();
    }
    std::vector<Box> boxes;
    int answer = 0; // 0: the first button
};

// The key file the build puts beside the module.
inline std::string buildKey() {
    std::ifstream in(std::string(LUMETA_SOURCE_DIR) + "/plugin/sign/Korvix.key", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian bytes of a 32-bit integer and of a double, as the binary
// stamp library stores them.
inline std::string le32(std::int32_t v) {
    std::string b(4, '\0');
    std::memcpy(b.data(), &v, 4);
    return b;
}
inline std::string le64(double v) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

class SignTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_sign_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ASSERT_EQ(os::setRoot(root_), os::Status::ok);
        App_PluginFolder = L"C:\\Korvix";
        App_DataFolder = L"C:\\Data";
        ASSERT_EQ(os::createFolders(App_PluginFolder), os::Status::ok);
        ASSERT_EQ(os::createFolders(App_DataFolder), os::Status::ok);
        ASSERT_EQ(os::writeFile(Sign_KeyFilePath(), buildKey()), os::Status::ok);
        ASSERT_TRUE(Sign_LoadKey(Sign_KeyFilePath(), true));
        user_ = std::make_shared<BoxUser>();
        ui::setUser(user_);
        cad::clearCommandLineText();
    }
    void TearDown() override {
        Cfg_ForgetUnreadFiles();
        ui::setUser(nullptr);
        Sign_LoadKey(L"C:\\none", false);
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    static std::string slurp(const std::wstring& path) {
        std::string bytes;
        os::readFile(path, bytes);
        return bytes;
    }
    static void put(const std::wstring& path, const std::string& bytes) {
        ASSERT_EQ(os::writeFile(path, bytes), os::Status::ok);
    }
    static std::string linuxPath(const std::wstring& path) {
        std::string p;
        os::toLinux(path, p);
        return p;
    }
    static std::wstring commandLine() { return cad::commandLineText(); }

    std::string root_;
    std::shared_ptr<BoxUser> user_;
};

} // namespace signtest
