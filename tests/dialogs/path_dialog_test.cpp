/*
 * Checks the folder dialog's path validation, its folder creation and the browser driven through
 * the scripted user. As the tables show, CheckOrCreateFolder returns 0 for a usable folder, 1 for
 * an invalid path and 2 when the folder cannot be created. ConfirmFolder adds the message boxes
 * and returns -1 when the user declines. The browser tests queue folder answers and box answers,
 * and DoModal gives 1 when a folder is accepted and -1 when the browser ends without one.
 */
#include "dialogs_fixture.h"

#include "core/path_dialog.h"

#include "os/file_system.h"

#include <unistd.h>

namespace {

class PathDialogTest : public DialogsTest {};

// With true only the text is judged: "C:\\ok" passes though no such folder exists. A drive that is
// not a letter, a trailing backslash, a forward slash, a doubled separator, a leading dot, a blank
// before a separator, or characters such as *, < and " make it invalid, while a tab passes.
TEST_F(PathDialogTest, FolderChecksAndNames) {
    const struct {
        const wchar_t* path;
        int result;
    } cases[] = {
        {L"C:", 1},         {L"C:\\a\\", 1},    {L"C:\\ok", 0},  {L"C:\\", 0},      {L"1:\\a", 1},
        {L"C:/a", 1},       {L"C:\\a\\\\b", 1}, {L"C:\\.a", 1},  {L"C:\\a \\b", 1}, {L"C:\\a*b", 1},
        {L"C:\\a\\b.c", 0}, {L"C:\\a\tb", 0},   {L"C:\\a<b", 1}, {L"C:\\a\"b", 1},  {L"c:\\x y", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPathDialog::CheckOrCreateFolder(c.path, true), c.result) << std::wstring(c.path).size();
    EXPECT_EQ(CPathDialog::CheckOrCreateFolder(nullptr, true), 1);
    // An empty name, a leading tab and a trailing dot are rejected; dots and blanks inside the
    // name are fine.
    EXPECT_FALSE(CPathDialog::IsFileNameValid(L""));
    EXPECT_FALSE(CPathDialog::IsFileNameValid(L"\tx"));
    EXPECT_FALSE(CPathDialog::IsFileNameValid(L"x."));
    EXPECT_TRUE(CPathDialog::IsFileNameValid(L"a.b c"));
    // a drive root that is not there cannot be created
    EXPECT_EQ(CPathDialog::CheckOrCreateFolder(L"Q:\\", false), 2);
}

TEST_F(PathDialogTest, CreatesEveryMissingLevel) {
    // With false, each missing level is created in turn down to C:\\out\\a\\b.
    EXPECT_EQ(CPathDialog::CheckOrCreateFolder(L"C:\\out\\a\\b", false), 0);
    EXPECT_EQ(os::pathKind(L"C:\\out"), os::PathKind::folder);
    EXPECT_EQ(os::pathKind(L"C:\\out\\a\\b"), os::PathKind::folder);
    // a file in the way of a level: it cannot be created
    {
        // The file is made straight in the sandbox folder, where drive C is <root>/C.
        std::FILE* f = std::fopen((dir_ + "/C/out/file").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_EQ(CPathDialog::CheckOrCreateFolder(L"C:\\out\\file\\x", false), 2);
}

TEST_F(PathDialogTest, ConfirmAsksBeforeCreatingAndTellsRefusals) {
    // No: nothing created
    user->answers = {ui::IDNO, ui::IDYES};
    EXPECT_EQ(CPathDialog::ConfirmFolder(L"C:\\new\\deep"), -1);
    EXPECT_EQ(os::pathKind(L"C:\\new"), os::PathKind::missing);
    ASSERT_EQ(user->boxes.size(), 1u);
    // The "/n/n" in the message is literal text, not a line break.
    EXPECT_EQ(user->boxes[0].text,
              L"The folder: C:\\new\\deep /n/n does not exist. Do you want the folder to be created?");
    EXPECT_EQ(user->boxes[0].type, unsigned(ui::MB_YESNO | ui::MB_ICONQUESTION));
    // Yes: created level by level
    EXPECT_EQ(CPathDialog::ConfirmFolder(L"C:\\new\\deep"), 0);
    EXPECT_EQ(os::pathKind(L"C:\\new\\deep"), os::PathKind::folder);
    // an existing folder needs no question
    user->boxes.clear();
    EXPECT_EQ(CPathDialog::ConfirmFolder(L"C:\\new"), 0);
    EXPECT_TRUE(user->boxes.empty());
    // A trailing backslash makes the path invalid, so a warning box appears and 1 is returned
    // without any question.
    EXPECT_EQ(CPathDialog::ConfirmFolder(L"C:\\a\\"), 1);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"The folder: C:\\a\\ /n/n is invalid. Please reenter.");
    EXPECT_EQ(user->boxes[0].type, unsigned(ui::MB_OK | ui::MB_ICONWARNING));
    // a drive root is accepted only when the drive is there
    EXPECT_EQ(CPathDialog::ConfirmFolder(L"C:\\"), 0);
    user->answers = {ui::IDYES, ui::IDYES};
    // Q: is not a sandbox drive, so even with Yes queued both the root and a folder on it return
    // 2, and the last box says the folder cannot be created.
    EXPECT_EQ(CPathDialog::ConfirmFolder(L"Q:\\"), 2);
    EXPECT_EQ(CPathDialog::ConfirmFolder(L"Q:\\x"), 2);
    EXPECT_EQ(user->boxes.back().text, L"The folder: Q:\\x /n/n can not be created. Please double check.");
}

TEST_F(PathDialogTest, BrowserWithTypedPath) {
    ASSERT_EQ(os::createFolders(L"C:\\start"), os::Status::ok);
    // Caption, prompt, start folder and no parent; the transcript line below repeats the prompt.
    CPathDialog dlg(L"Korvix批打印软件", L"请选择放置打印文件的目录：", L"C:\\start", nullptr);
    // a typed folder that is missing: Yes creates it and ends the browser
    user->folders = {L"C:\\start\\plots\\pdf"};
    user->answers = {ui::IDYES};
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.GetPathName(), L"C:\\start\\plots\\pdf");
    EXPECT_EQ(os::pathKind(L"C:\\start\\plots\\pdf"), os::PathKind::folder);
    EXPECT_EQ(transcript.back(), L"folder \"请选择放置打印文件的目录：\" -> \"C:\\start\\plots\\pdf\"");

    // an invalid path keeps the browser open: only Cancel ends it
    user->folders = {L"C:\\bad*name"};
    // The invalid name brings the warning box. With the folder queue then empty the browser gets
    // no answer, so DoModal returns -1.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(user->boxes.back().text, L"The folder: C:\\bad*name /n/n is invalid. Please reenter.");
    // declining to create keeps it open as well
    user->folders = {L"C:\\other"};
    user->answers = {ui::IDNO};
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_EQ(os::pathKind(L"C:\\other"), os::PathKind::missing);
    // nothing told: cancelled
    EXPECT_EQ(dlg.DoModal(), -1);
}

// Looks at the browser from the user's side before answering.
class PeekUser : public DialogsUser {
public:
    CPathDialog* dlg = nullptr;
    std::wstring caption, edit, editAfterVirtual;
    bool statusShown = true, okEnabled = false, okAfterVirtual = true;
    ui::Rect tree, editRect;
    // Runs while the browser is open. It finds the browser as the top-level window under the
    // centre of the main window, reads its controls, then fakes a selection change to an item
    // without a path, and finally answers with the existing C:\\start.
    std::optional<std::wstring> folder(const ui::FolderRequest&) override {
        ui::Wnd* hit = ui::windowFromPoint(ui::mainWindow()->getWindowRect().center());
        ui::Wnd* browser = hit ? hit->getTopLevelParent() : nullptr;
        if (!browser) return std::nullopt;
        caption = browser->getWindowText();
        statusShown = browser->getDlgItem(CPathDialog::IDC_STATUSTEXT)->isWindowVisible();
        okEnabled = browser->getDlgItem(ui::IDOK)->isWindowEnabled();
        tree = browser->getDlgItem(CPathDialog::IDC_FOLDERTREE)->getWindowRect();
        if (ui::Wnd* e = browser->getDlgItem(CPathDialog::IDC_EDITPATH)) {
            edit = e->getWindowText();
            editRect = e->getWindowRect();
            // a network place or virtual folder selected: no path, OK disabled
            ui::ShellItem item{L"", false};
            // The ShellItem goes in as the selection and the dialog as the callback's data. With
            // an empty path the edit is cleared and OK disabled, as checked below.
            CPathDialog::BrowseCallbackProc(browser->hwnd(), ui::BFFM_SELCHANGED,
                                            reinterpret_cast<ui::LParam>(&item),
                                            reinterpret_cast<ui::LParam>(dlg));
            editAfterVirtual = e->getWindowText();
            okAfterVirtual = browser->getDlgItem(ui::IDOK)->isWindowEnabled();
        }
        return std::wstring(L"C:\\start");
    }
};

TEST_F(PathDialogTest, BrowserLayoutAndSelection) {
    ASSERT_EQ(os::createFolders(L"C:\\start"), os::Status::ok);
    CPathDialog dlg(L"Korvix批打印软件", L"请选择放置PLT文件的目录：", L"C:\\start", nullptr);
    auto peek = std::make_shared<PeekUser>();
    peek->dlg = &dlg;
    ui::setUser(peek);
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.GetPathName(), L"C:\\start");
    EXPECT_EQ(peek->caption, L"Korvix批打印软件");
    EXPECT_FALSE(peek->statusShown);
    EXPECT_TRUE(peek->okEnabled);
    EXPECT_EQ(peek->edit, L"C:\\start"); // the start folder selected
    EXPECT_EQ(peek->editRect.left, peek->tree.left);
    EXPECT_EQ(peek->editRect.right, peek->tree.right);
    // The edit spans the tree's full width from 27 to 4 pixels above it, which makes it 23 pixels
    // tall.
    EXPECT_EQ(peek->editRect.top, peek->tree.top - 27);
    EXPECT_EQ(peek->editRect.bottom, peek->tree.top - 4);
    EXPECT_EQ(peek->editAfterVirtual, L"");
    EXPECT_FALSE(peek->okAfterVirtual);
}

TEST_F(PathDialogTest, TypedPathIsBoundedToTheBuffer) {
    // a typed path longer than the buffer is cut so that the terminator fits
    std::wstring longPath = L"C:\\" + std::wstring(300, L'a');
    CPathDialog dlg(nullptr, L"t", nullptr, nullptr);
    // "C:\\" plus 300 letters is 303 characters. The box must show only the first PathCapacity - 1
    // of them, directly followed by " /n/n". IDNO keeps anything from being created.
    user->folders = {longPath};
    user->answers = {ui::IDNO};
    EXPECT_EQ(dlg.DoModal(), -1);
    ASSERT_FALSE(user->boxes.empty());
    const std::wstring cut = longPath.substr(0, CPathDialog::PathCapacity - 1);
    EXPECT_NE(user->boxes[0].text.find(cut + L" /n/n"), std::wstring::npos);
}

} // namespace
