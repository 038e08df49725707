/*
 * Each dialog test gets a fresh sandbox root named after the process id and the test, the plug-in
 * resources, a DialogsUser installed as the UI user, and transcript lines collected into a vector.
 * DialogsUser answers message boxes and folder browsers in order from queues the test fills. Once
 * a queue runs out it returns no answer. Message boxes are recorded whatever the answer. TearDown
 * undoes the setup in reverse order.
 */
#pragma once
// A sandbox drive, a clean headless screen with the plug-in's resources, a
// user whose answers the test sets, and the transcript kept in memory.

#include "support/plugin_resources.h"
#include "core/app_resources.h"
#include "core/config.h"

#include "os/path.h"

#include "ui/resources.h"
#include "ui/user.h"
#include "ui/wnd.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class DialogsUser : public ui::User {
public:
    // Called for every dialog the UI shows. Left empty, dialogs get no scripted action.
    std::function<void(ui::DialogAccess&)> onDialog;
    std::deque<std::wstring> folders; // answers of folder browsers, in order
    std::deque<int> answers;          // answers of message boxes, in order (else the default)
    std::vector<ui::MessageBoxRequest> boxes;

    void dialog(ui::DialogAccess& dlg) override {
        if (onDialog) onDialog(dlg);
    }
    // Every request is stored in boxes before answering, so tests can check a box's text and type
    // even when nullopt is returned.
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        if (answers.empty()) return std::nullopt;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::wstring> folder(const ui::FolderRequest&) override {
        if (folders.empty()) return std::nullopt;
        std::wstring f = folders.front();
        folders.pop_front();
        return f;
    }
};

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Joining the process id and the test name keeps separate runs and successive tests apart.
        // remove_all clears any leftovers from an earlier run with the same name.
        dir_ = (std::filesystem::temp_directory_path() /
                ("lumeta_dialogs_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        std::filesystem::remove_all(dir_);
        ASSERT_EQ(os::setRoot(dir_), os::Status::ok);
        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<DialogsUser>();
        ui::setUser(user);
        // The callback captures this, so TearDown clears it before the fixture goes away.
        ui::setTranscript([this](const std::wstring& line) { transcript.push_back(line); });
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
    }
    // The transcript and the user are detached before the resources and the root are released.
    void TearDown() override {
        ui::setTranscript(nullptr);
        ui::setUser(nullptr);
        testsupport::detachPluginResources();
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::shared_ptr<DialogsUser> user;
    std::vector<std::wstring> transcript;
    std::string dir_;
};
