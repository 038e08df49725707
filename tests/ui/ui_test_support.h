/*
 * Gives every ui test the same starting state and a way to answer the program's requests. SetUp
 * resets the window system, makes a fresh sandbox folder that becomes the os root, loads and
 * installs the fixture resources, sends each transcript line into lines, and installs a LambdaUser
 * as the user. Tests answer dialogs, boxes and pickers by setting the LambdaUser's functions, and
 * one left unset gives no answer. TearDown resets the window system and the os layer and removes
 * the sandbox, while said and allLines read the collected transcript.
 */
#pragma once
// Shared set-up of the ui tests: a clean window system, the test resources, an os
// sandbox, the transcript collected, and a user made of lambdas.

#include "os/path.h"
#include "ui/dialog.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// A user whose answers are lambdas (unset ones do nothing, as a user who is not told).
struct LambdaUser : ui::User {
    std::function<void(ui::DialogAccess&)> onDialog;
    std::function<bool(ui::DialogAccess&)> onModeless;
    std::function<std::optional<int>(const ui::MessageBoxRequest&)> onMessageBox;
    std::function<std::optional<std::wstring>(const ui::FileDialogRequest&)> onFile;
    std::function<std::optional<std::wstring>(const ui::FolderRequest&)> onFolder;
    std::function<std::optional<ui::Color>(const ui::ColorRequest&)> onColor;
    std::function<std::optional<int>(const ui::ChooserRequest&)> onChoose;
    // Every message box request is recorded here before it is answered, whether or not
    // onMessageBox is set.
    std::vector<ui::MessageBoxRequest> boxes;

    void dialog(ui::DialogAccess& d) override {
        if (onDialog) onDialog(d);
    }
    // Unset, a modeless dialog is not taken and false is returned.
    bool modelessDialog(ui::DialogAccess& d) override { return onModeless ? onModeless(d) : false; }
    std::optional<int> messageBox(const ui::MessageBoxRequest& b) override {
        boxes.push_back(b);
        return onMessageBox ? onMessageBox(b) : std::nullopt;
    }
    std::optional<std::wstring> file(const ui::FileDialogRequest& r) override {
        return onFile ? onFile(r) : std::nullopt;
    }
    std::optional<std::wstring> folder(const ui::FolderRequest& r) override {
        return onFolder ? onFolder(r) : std::nullopt;
    }
    std::optional<ui::Color> color(const ui::ColorRequest& r) override {
        return onColor ? onColor(r) : std::nullopt;
    }
    std::optional<int> choose(const ui::ChooserRequest& r) override {
        return onChoose ? onChoose(r) : std::nullopt;
    }
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::resetUi();
        namespace fs = std::filesystem;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after suite and test, e.g.
        // lumeta_ui_WindowTest_FocusMovesWithKillBeforeSetNotifications, so no two tests share
        // one; remove_all first clears anything left from an earlier run.
        sandbox = fs::temp_directory_path() /
                  ("lumeta_ui_" + std::string(info->test_suite_name()) + "_" + info->name());
        fs::remove_all(sandbox);
        fs::create_directories(sandbox);
        ASSERT_EQ(os::setRoot(sandbox.string()), os::Status::ok);
        resources = std::make_shared<ui::ResourceModule>();
        std::wstring error;
        ASSERT_TRUE(resources->loadFolder(std::string(LUMETA_FIXTURES) + "/ui/res", &error))
            << std::string(error.begin(), error.end());
        ui::setResourceModule(resources);
        ui::setTranscript([this](const std::wstring& line) { lines.push_back(line); });
        user = std::make_shared<LambdaUser>();
        ui::setUser(user);
    }
    void TearDown() override {
        ui::resetUi();
        os::reset();
        std::filesystem::remove_all(sandbox);
    }
    // Whether a transcript line equals the text, or (prefix) begins with it.
    bool said(const std::wstring& text, bool prefix = false) const {
        // With prefix, rfind from position 0 matches only at the start, so said(L"not told:",
        // true) finds any line beginning that way.
        for (const auto& l : lines)
            if (prefix ? l.rfind(text, 0) == 0 : l == text) return true;
        return false;
    }
    std::wstring allLines() const {
        std::wstring s;
        for (const auto& l : lines) s += l + L"\n";
        return s;
    }

    std::filesystem::path sandbox;
    std::shared_ptr<ui::ResourceModule> resources;
    std::shared_ptr<LambdaUser> user;
    std::vector<std::wstring> lines;
};

// A narrow copy of a wide text for test messages.
inline std::string narrow(const std::wstring& w) {
    std::string s;
    // Only ASCII survives and every other character becomes '?', so L"图a" gives "?a".
    for (wchar_t c : w) s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

} // namespace uitest
