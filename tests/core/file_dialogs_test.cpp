/*
 * Tests the file and folder dialog helpers against a scripted user. QueueUser stands in for the
 * person at the screen: it answers each file or folder dialog from a queue and records every
 * request. FileDialogs installs a fresh QueueUser and a small sandboxed tree before each test. The
 * tests check what each dialog is asked (title, extension, proposed name, start folder) and how
 * App_LastFileFolder and App_LastPickedFolder change: a confirmed save, open or folder pick
 * remembers its folder, the "At" forms start from a given path and leave that memory alone, and a
 * cancel changes neither the output argument nor the memory.
 */
#include "core/app_folders.h"
#include "core/file_helpers.h"
#include "sandbox.h"

#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"
#include "ui/user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A user who answers file and folder dialogs from a queue and remembers what
// each dialog asked.
class QueueUser : public ui::User {
public:
    // File and folder dialogs both take answers from the front of this queue; a nullopt entry
    // stands for a cancelled dialog, and so does an empty queue.
    std::deque<std::optional<std::wstring>> answers;
    // Requests are kept in call order, so tests read the latest one with back().
    std::vector<ui::FileDialogRequest> files;
    std::vector<ui::FolderRequest> folders;
    std::vector<ui::MessageBoxRequest> boxes;

    std::optional<std::wstring> file(const ui::FileDialogRequest& request) override {
        files.push_back(request);
        return next();
    }
    std::optional<std::wstring> folder(const ui::FolderRequest& request) override {
        folders.push_back(request);
        return next();
    }
    // Message boxes take no queued answer; they are recorded and always report OK.
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        return ui::IDOK;
    }

private:
    // Queue {A} gives A on the first call and nullopt on every call after it.
    std::optional<std::wstring> next() {
        if (answers.empty()) return std::nullopt;
        std::optional<std::wstring> a = answers.front();
        answers.pop_front();
        return a;
    }
};

class FileDialogs : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // These give the dialogs real paths to return and give File_CheckExists a file and a
        // folder to find.
        ASSERT_EQ(os::createFolders(L"C:\\out"), os::Status::ok);
        ASSERT_EQ(os::createFolders(L"C:\\lib"), os::Status::ok);
        ASSERT_EQ(os::writeFile(L"C:\\out\\lib.tk", "x"), os::Status::ok);
        ASSERT_EQ(os::writeFile(L"C:\\lib\\a.tk", "x"), os::Status::ok);
        // A new user for each test, so no queued answers or records carry over from one test to
        // the next.
        user_ = std::make_shared<QueueUser>();
        ui::setUser(user_);
        // Cleared so that the first dialog of each test sees no remembered folder.
        App_LastFileFolder.clear();
        App_LastPickedFolder.clear();
    }
    void TearDown() override {
        // Removed so that later tests meet no leftover user with queued answers.
        ui::setUser(nullptr);
        App_LastFileFolder.clear();
        App_LastPickedFolder.clear();
        SandboxTest::TearDown();
    }

    std::shared_ptr<QueueUser> user_;
};

TEST_F(FileDialogs, SaveRemembersFolderAndNextOpenStartsThere) {
    // The first answer goes to the save dialog and the second to the open dialog that follows it.
    user_->answers = {L"C:\\out\\list.xlsx", L"C:\\out\\lib.tk"};
    std::wstring path;
    ASSERT_TRUE(File_AskSavePath(L"保存清单", L"list.xlsx", L"xlsx", path));
    ASSERT_EQ(user_->files.size(), 1u);
    EXPECT_TRUE(user_->files[0].save);
    EXPECT_EQ(user_->files[0].title, L"保存清单");
    EXPECT_EQ(user_->files[0].defaultName, L"list.xlsx") << "no folder remembered yet: the name alone";
    EXPECT_EQ(user_->files[0].extension, L"xlsx");
    EXPECT_EQ(path, L"C:\\out\\list.xlsx");
    // The remembered folder keeps its trailing backslash: "C:\out\list.xlsx" gives "C:\out\".
    EXPECT_EQ(App_LastFileFolder, L"C:\\out\\");

    ASSERT_TRUE(File_AskOpenPath(L"打开图框库", L"tk", path));
    ASSERT_EQ(user_->files.size(), 2u);
    EXPECT_FALSE(user_->files[1].save);
    // The open dialog starts in the folder that the save dialog remembered.
    EXPECT_EQ(user_->files[1].initialFolder, L"C:\\out\\");
    EXPECT_EQ(user_->files[1].extension, L"tk");
    EXPECT_EQ(path, L"C:\\out\\lib.tk");
    EXPECT_EQ(App_LastFileFolder, L"C:\\out\\");
}

TEST_F(FileDialogs, SaveProposalFollowsRememberedFolder) {
    const struct {
        const wchar_t* remembered;
        const wchar_t* proposed;
    } cases[] = {
        {L"", L"a.pdf"},
        {L"C:\\out\\", L"C:\\out\\a.pdf"},
        {L"C:\\out", L"C:\\out\\a.pdf"}, // a folder seeded without its backslash
    };
    // The answer queue stays empty, so every dialog cancels and only the proposed name varies;
    // "C:\out" shows that a backslash is added before the name when the remembered folder lacks
    // one.
    for (const auto& c : cases) {
        App_LastFileFolder = c.remembered;
        user_->files.clear();
        std::wstring path = L"unchanged";
        EXPECT_FALSE(File_AskSavePath(L"t", L"a.pdf", L"pdf", path)) << "cancelled";
        ASSERT_EQ(user_->files.size(), 1u);
        EXPECT_EQ(user_->files[0].defaultName, c.proposed);
        EXPECT_EQ(path, L"unchanged");
        EXPECT_EQ(App_LastFileFolder, c.remembered) << "a cancelled dialog changes nothing";
    }
}

TEST_F(FileDialogs, OpenCancelledChangesNothing) {
    App_LastFileFolder = L"C:\\lib\\";
    std::wstring path = L"unchanged";
    EXPECT_FALSE(File_AskOpenPath(L"t", L"tk", path));
    EXPECT_EQ(path, L"unchanged");
    EXPECT_EQ(App_LastFileFolder, L"C:\\lib\\");
}

TEST_F(FileDialogs, AtFormsStartFromGivenPathAndLeaveMemoryAlone) {
    App_LastFileFolder = L"C:\\out\\";
    // One answer for each of the three calls below; the nullopt cancels the second call.
    user_->answers = {L"C:\\lib\\a.tk", std::nullopt, L"C:\\lib\\b.pdf"};

    std::wstring path = L"C:\\lib\\old.tk";
    ASSERT_TRUE(File_AskOpenPathAt(L"t", L"tk", path));
    // The start folder is the given path up to and including its last backslash: "C:\lib\old.tk"
    // gives "C:\lib\".
    EXPECT_EQ(user_->files.back().initialFolder, L"C:\\lib\\");
    EXPECT_EQ(path, L"C:\\lib\\a.tk");

    path = L"noslash.tk";
    EXPECT_FALSE(File_AskOpenPathAt(L"t", L"tk", path));
    EXPECT_EQ(user_->files.back().initialFolder, L"") << "a path without a folder starts nowhere";
    EXPECT_EQ(path, L"noslash.tk");

    path = L"C:\\lib\\b.pdf";
    ASSERT_TRUE(File_AskSavePathAt(L"t", path, L"pdf"));
    EXPECT_TRUE(user_->files.back().save);
    // The save form proposes the whole given path as the default name, not only its file name.
    EXPECT_EQ(user_->files.back().defaultName, L"C:\\lib\\b.pdf");
    EXPECT_EQ(path, L"C:\\lib\\b.pdf");
    // Two of the three calls succeeded, yet the remembered folder is still the one set at the
    // start.
    EXPECT_EQ(App_LastFileFolder, L"C:\\out\\");
}

TEST_F(FileDialogs, PickFolderRemembersLastChoice) {
    user_->answers = {L"C:\\out"};
    std::wstring folder;
    ASSERT_TRUE(File_PickFolder(nullptr, L"请选择输出文件夹", folder));
    ASSERT_EQ(user_->folders.size(), 1u);
    EXPECT_EQ(user_->folders[0].title, L"请选择输出文件夹");
    EXPECT_EQ(folder, L"C:\\out");
    // Picked folders are stored exactly as answered, with no backslash added, unlike
    // App_LastFileFolder.
    EXPECT_EQ(App_LastPickedFolder, L"C:\\out");

    user_->answers = {L"C:\\lib"};
    ASSERT_TRUE(File_PickFolder(nullptr, L"请选择输出文件夹", folder));
    EXPECT_EQ(folder, L"C:\\lib");
    EXPECT_EQ(App_LastPickedFolder, L"C:\\lib");

    folder = L"unchanged";
    EXPECT_FALSE(File_PickFolder(nullptr, L"t", folder)) << "cancelled";
    EXPECT_EQ(folder, L"unchanged");
    EXPECT_EQ(App_LastPickedFolder, L"C:\\lib");
}

TEST_F(FileDialogs, BrowseCallbackSelectsStartFolderWhenInitialised) {
    // The browser tells its callback every change of selection; the start-up
    // callback must select the folder it was given before the user acts.
    for (const std::wstring start : {L"C:\\lib", L""}) {
        std::vector<std::wstring> selections;
        ui::BrowseInfo info;
        info.flags = ui::BIF_NEWDIALOGSTYLE | ui::BIF_EDITBOX | ui::BIF_VALIDATE | ui::BIF_RETURNONLYFSDIRS;
        // The start folder reaches the callback as a pointer to the wide string; start lives
        // through the browse call, so the pointer stays valid.
        info.data = reinterpret_cast<ui::LParam>(start.c_str());
        // Records each selection-change notification, then passes every message on unchanged, so
        // selections shows exactly what File_BrowseCallback selected.
        info.callback = [&](ui::Hwnd browser, unsigned msg, ui::LParam lp, ui::LParam data) {
            if (msg == ui::BFFM_SELCHANGED) selections.push_back(ui::shellItemPath(lp).value_or(L"?"));
            return File_BrowseCallback(browser, msg, lp, data);
        };
        // A single nullopt cancels the browser, so only the callback's start-up action produces
        // selections.
        user_->answers = {std::nullopt};
        EXPECT_FALSE(ui::browseForFolder(info).has_value());
        if (start.empty()) {
            EXPECT_TRUE(selections.empty()) << "nothing remembered: nothing selected";
        } else {
            EXPECT_EQ(selections, std::vector<std::wstring>{start});
        }
    }
}

TEST_F(FileDialogs, CheckExistsReportsMissingFile) {
    EXPECT_TRUE(File_CheckExists(L"C:\\out\\lib.tk", true));
    // The lookup ignores case and accepts a folder as well as a file.
    EXPECT_TRUE(File_CheckExists(L"c:\\OUT", true));
    // With the second argument false, a missing file gives false and shows no message box.
    EXPECT_FALSE(File_CheckExists(L"C:\\out\\gone.pc3", false));
    EXPECT_TRUE(user_->boxes.empty());

    EXPECT_FALSE(File_CheckExists(L"C:\\out\\gone.pc3", true));
    ASSERT_EQ(user_->boxes.size(), 1u);
    const ui::MessageBoxRequest& box = user_->boxes[0];
    EXPECT_EQ(box.caption, L"文件缺失报错");
    EXPECT_EQ(box.text,
              L"文件 < C:\\out\\gone.pc3 > 缺失!\n\n该文件可能被杀毒软件错删\n\n可在杀毒软件中恢复该文件\n"
              L"或重新安装Korvix批打印软件\n（原软件不用卸载，直接覆盖安装即可）\n\n并将该文件放入杀毒软件的"
              L"信任区");
    // Only the icon bits of the type are compared; the button bits are masked out.
    EXPECT_EQ(box.type & ui::MB_ICONMASK, ui::MB_ICONINFORMATION);
    EXPECT_EQ(box.owner, ui::mainWindow());
}

} // namespace
