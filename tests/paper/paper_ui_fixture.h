/*
 * Builds the setting that paper dialog tests run in: a temporary directory holding the file-system
 * root and the data folder, the plug-in's resources, a scripted user and a fresh working database.
 * SetUp installs these in order and TearDown undoes them in reverse, clearing the working database
 * before destroying it and removing the temporary directory last. PaperUser records each message
 * box and answers from its queue, and passes dialogs and chooser requests to callbacks the test
 * sets.
 */
#pragma once
// A clean headless screen with the plug-in's resources, a sandbox root with
// the data folder, a working drawing, and a test user that records message
// boxes and answers them as the test says.

#include "support/plugin_resources.h"
#include "core/app_folders.h"
#include "core/app_resources.h"
#include "core/config.h"

#include "cad/database.h"
#include "cad/document.h"
#include "os/file_system.h"
#include "os/path.h"
#include "ui/common_dialogs.h"
#include "ui/resources.h"
#include "ui/user.h"
#include "ui/wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PaperUser : public ui::User {
public:
    struct Box {
        std::wstring text;
        std::wstring caption;
        unsigned type = 0;
        // True when the box was opened with the main window as owner.
        bool ownedByMainWindow = false;
    };
    std::vector<Box> boxes;
    // Answers of the next message boxes, in order; without one a box gets
    // its default button.
    std::deque<int> answers;
    // Called with each dialog the code opens; when unset the dialog is left as it is.
    std::function<void(ui::DialogAccess&)> onDialog;
    // Gives the chooser's answer; when unset every request gets no answer.
    std::function<std::optional<int>(const ui::ChooserRequest&)> onChoose;

    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back({box.text, box.caption, box.type, box.owner == ui::mainWindow()});
        if (answers.empty()) return std::nullopt;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void dialog(ui::DialogAccess& dlg) override {
        if (onDialog) onDialog(dlg);
    }
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        if (onChoose) return onChoose(request);
        return std::nullopt;
    }
};

class PaperUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing Xs in place and creates a directory of that name, so the
        // template must be a writable array.
        char tmpl[] = "/tmp/lumeta_paper_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The root lies inside the temporary directory, which TearDown removes whole.
        ASSERT_EQ(os::setRoot(dir_ + "/root"), os::Status::ok);
        // Reset here and in TearDown so that no test sees settings left by another.
        ZUzuz_Config = {};
        App_DataFolder = L"C:\\Users\\user\\AppData\\Roaming\\Korvix";
        ASSERT_EQ(os::createFolders(App_DataFolder), os::Status::ok);

        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<PaperUser>();
        ui::setUser(user);
        ui::setTranscript([this](const std::wstring& line) { transcript.push_back(line); });

        db = std::make_unique<cad::Database>();
        cad::setWorkingDatabase(db.get());
    }
    void TearDown() override {
        // The working database is detached before it is destroyed, so it never points at a freed
        // one.
        cad::setWorkingDatabase(nullptr);
        db.reset();
        App_CurPlotSetting = nullptr;
        ui::setTranscript(nullptr);
        testsupport::detachPluginResources();
        ZUzuz_Config = {};
        os::reset();
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during TearDown.
        std::filesystem::remove_all(dir_, ec);
    }

    std::shared_ptr<PaperUser> user;
    std::vector<std::wstring> transcript;
    std::unique_ptr<cad::Database> db;
    std::string dir_;
};
