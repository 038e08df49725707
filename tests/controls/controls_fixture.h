/*
 * Base for the controls tests: TearDown undoes SetUp in reverse order, clearing the transcript
 * sink before detaching the resources. TestUser forwards dialogs and choosers to hooks that a test
 * sets, and records each message box, answering it IDOK.
 */
#pragma once
// A clean headless screen per test, the plug-in's own resources, a test user
// whose answers the test sets, and the transcript kept in memory.

#include "support/plugin_resources.h"
#include "core/app_resources.h"

#include "ui/resources.h"
#include "ui/user.h"
#include "ui/wnd.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TestUser : public ui::User {
public:
    std::function<void(ui::DialogAccess&)> onDialog;
    std::function<std::optional<int>(const ui::ChooserRequest&)> onChoose;
    std::vector<ui::MessageBoxRequest> boxes;

    void dialog(ui::DialogAccess& dlg) override {
        if (onDialog) onDialog(dlg);
    }
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        return ui::IDOK;
    }
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        if (onChoose) return onChoose(request);
        // Without an onChoose hook the chooser gets std::nullopt, which is no choice at all.
        return std::nullopt;
    }
};

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<TestUser>();
        ui::setUser(user);
        // The lambda captures this, so the sink has to be cleared in TearDown before the fixture
        // goes away.
        ui::setTranscript([this](const std::wstring& line) { transcript.push_back(line); });
    }
    void TearDown() override {
        ui::setTranscript(nullptr);
        testsupport::detachPluginResources();
    }

    std::shared_ptr<TestUser> user;
    std::vector<std::wstring> transcript;
};
