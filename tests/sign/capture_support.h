#pragma once
// A drawing that is current and locked, the plug-in's resources, the key of
// the build in use with a plug-in and a data folder, and a user who acts on
// the dialogs in the order the test queued its actions, answers message
// boxes and file dialogs as told and keeps what he was shown.

#include "sign_support.h"

#include "sign/sign_library.h"

#include "core/app_folders.h"
#include "core/config.h"

#include "support/host_sandbox.h"
#include "support/plugin_resources.h"

#include "cad/command_line.h"
#include "os/clock.h"
#include "ui/controls.h"
#include "ui/user.h"
#include "ui/wnd.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace signtest {

class ActingUser : public ui::User {
public:
    // One action per dialog shown, in order; a dialog without one ends as Esc.
    std::deque<std::function<void(ui::DialogAccess&)>> acts;
    std::deque<int> answers;        // message boxes; else the first button
    std::deque<std::wstring> files; // file dialogs; else cancelled
    std::vector<Box> boxes;
    std::vector<ui::FileDialogRequest> fileRequests;
    std::vector<int> shown; // template ids of the dialogs shown

    void dialog(ui::DialogAccess& dlg) override {
        shown.push_back(dlg.templateId());
        if (acts.empty()) return;
        auto act = std::move(acts.front());
        acts.pop_front();
        act(dlg);
    }
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back({box.text, box.caption, box.type, box.owner});
        if (answers.empty()) return box.buttons().front();
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::wstring> file(const ui::FileDialogRequest& request) override {
        fileRequests.push_back(request);
        if (files.empty()) return std::nullopt;
        std::wstring f = files.front();
        files.pop_front();
        return f;
    }
};

// The texts of one column of a report list, row by row.
inline std::vector<std::wstring> column(const ui::ListCtrl& list, int col) {
    std::vector<std::wstring> texts;
    for (int row = 0; row < list.getItemCount(); ++row) texts.push_back(list.getItemText(row, col));
    return texts;
}

// The names of a library's entries, in order.
template <class Library> std::vector<std::wstring> names(const Library& library) {
    std::vector<std::wstring> n;
    for (const auto& e : library.Entries) n.push_back(e->Name);
    return n;
}

// The control id of the window with the focus, 0 for none.
inline int focusedId() {
    ui::Wnd* focus = ui::Wnd::getFocus();
    return focus ? focus->getDlgCtrlID() : 0;
}

class CaptureTest : public testsupport::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        App_PluginFolder = L"C:\\Korvix";
        App_DataFolder = L"C:\\Data";
        ASSERT_EQ(os::createFolders(App_PluginFolder), os::Status::ok);
        ASSERT_EQ(os::createFolders(App_DataFolder), os::Status::ok);
        ASSERT_EQ(os::writeFile(Sign_KeyFilePath(), buildKey()), os::Status::ok);
        ASSERT_TRUE(Sign_LoadKey(Sign_KeyFilePath(), false));
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        ::ZUzuz_Config.SignLibraryPath = App_DataFolder + L"\\Sign.kxlib1";
        Sign_GlobalLibrary.Clear();
        user = std::make_shared<ActingUser>();
        ui::setUser(user);
        cad::clearCommandLineText();
    }
    void TearDown() override {
        ui::setUser(nullptr);
        Sign_GlobalLibrary.Clear();
        Sign_LoadKey(L"C:\\none", false);
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        os::useRealClock();
        testsupport::detachPluginResources();
        DrawingTest::TearDown();
    }

    // Four lines around the box.
    void addSquareLines(double x0, double y0, double x1, double y1) {
        addLine({x0, y0, 0}, {x1, y0, 0});
        addLine({x1, y0, 0}, {x1, y1, 0});
        addLine({x1, y1, 0}, {x0, y1, 0});
        addLine({x0, y1, 0}, {x0, y0, 0});
    }
    // The person selects everything and ends the selection.
    static void selectAll() { type({L"ALL", L""}); }
    // An entry with a name, signer number and code, and a square outline.
    static std::unique_ptr<KX_Sign> entry(const std::wstring& name, int signer, int code = 0) {
        auto e = std::make_unique<KX_Sign>();
        e->Name = name;
        e->SignerNumber = signer;
        e->Code = code;
        auto shape = std::make_unique<MyShape>();
        shape->X = {-5, 5, 5, -5, -5};
        shape->Y = {-5, -5, 5, 5, -5};
        e->Shapes.push_back(std::move(shape));
        return e;
    }

    std::shared_ptr<ActingUser> user;
};

} // namespace signtest
