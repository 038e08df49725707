// Message boxes, file dialogs, the folder browser with its callback, the colour dialog,
// popup menus and popup choosers.

#include "ui_test_support.h"

#include "os/file_stream.h"
#include "os/file_system.h"

using namespace ui;
using uitest::narrow;

namespace {

class CommonDialogsTest : public uitest::UiTest {};

// Installs a listener of unanswered questions for one scope: a failing assertion
// that leaves the test early cannot leave it behind for the tests that follow.
class UnansweredListenerScope {
public:
    // The listener stays installed from construction until the destructor clears it with nullptr,
    // so it covers exactly the scope of the object that holds it.
    explicit UnansweredListenerScope(std::function<void(const std::wstring&)> listener) {
        setUnansweredListener(std::move(listener));
    }
    ~UnansweredListenerScope() { setUnansweredListener(nullptr); }
    // Copying is deleted because a copy's destructor would also clear the listener, possibly while
    // the original still expects it to be installed.
    UnansweredListenerScope(const UnansweredListenerScope&) = delete;
    UnansweredListenerScope& operator=(const UnansweredListenerScope&) = delete;
};

TEST_F(CommonDialogsTest, MessageBoxTakesTheUsersAnswerOrItsDefaultButton) {
    struct Case {
        unsigned type;
        std::optional<int> answer;
        int result;
        bool told;
    };
    // Each case gives the box type, the user's answer (nullopt when the user gives none), the
    // expected result, and whether the answer counts as told. With no answer, MB_YESNO yields its
    // first button IDYES, and MB_DEFBUTTON2 moves the default to IDNO. The answer IDYES to an
    // MB_OK box names a button the box lacks, so the box falls back to IDOK and is logged as not
    // told.
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO, true},
        {MB_YESNO, std::nullopt, IDYES, false},
        {MB_YESNO | MB_DEFBUTTON2, std::nullopt, IDNO, false},
        {MB_OK | MB_ICONINFORMATION, IDYES, IDOK, false}, // no such button: the default
        {MB_YESNOCANCEL | MB_DEFBUTTON3, std::nullopt, IDCANCEL, false},
        {MB_OKCANCEL, IDCANCEL, IDCANCEL, true},
    };
    // A box left unanswered is told to its listener as well.
    std::vector<std::wstring> unanswered;
    // The scope object lives to the end of the test, so every case's unanswered lines reach this
    // vector.
    const UnansweredListenerScope listener([&](const std::wstring& line) { unanswered.push_back(line); });
    for (const Case& c : cases) {
        // Both logs are cleared per case, so said() and the unanswered check see only this case's
        // box.
        lines.clear();
        unanswered.clear();
        // The handler captures the loop variable by reference and is replaced on each pass, so it
        // always answers with the current case's answer.
        user->onMessageBox = [&](const MessageBoxRequest&) { return c.answer; };
        EXPECT_EQ(messageBox(nullptr, L"不能为空 !", L"Korvix", c.type), c.result) << c.type;
        std::wstring line = L"msgbox \"Korvix\" \"不能为空 !\" -> " + std::wstring(answerName(c.result));
        // A told answer is logged as is. A default is logged with a "not told: " prefix and a "
        // (default)" suffix.
        EXPECT_TRUE(said(c.told ? line : L"not told: " + line + L" (default)")) << narrow(allLines());
        // The listener receives the default line without the "not told: " prefix and receives
        // nothing for a told answer.
        EXPECT_EQ(unanswered,
                  c.told ? std::vector<std::wstring>{} : std::vector<std::wstring>{line + L" (default)"});
    }
    ASSERT_FALSE(user->boxes.empty());
    // The recorded request keeps the icon bits of the type it was given, here those of the first
    // case.
    EXPECT_EQ(user->boxes[0].type & MB_ICONMASK, MB_ICONQUESTION);
    lines.clear();
    messageBox(nullptr, L"a\nb", L"", MB_OK);
    // The empty caption is logged as the fixed caption shown here, and the newline in the text is
    // written as a backslash followed by n.
    EXPECT_TRUE(said(L"not told: msgbox \"错误\" \"a\\nb\" -> ok (default)"));
}

TEST_F(CommonDialogsTest, FileDialogsCheckTheAnswersPath) {
    // A real file in the test file system gives the open-dialog cases something to find.
    ASSERT_EQ(os::createFolders(L"C:\\lib"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\lib\\Sign.kxlib1", "x"), os::Status::ok);
    struct Case {
        bool save;
        std::wstring answer;
        std::optional<std::wstring> result;
    };
    // Relative answers are resolved against initialFolder, and the extension is appended. For
    // example, "Sign" becomes "C:\lib\" + "Sign" + ".kxlib1". An open dialog refuses a folder or a
    // missing file. A save dialog only needs the parent folder to exist, so "C:\lib" is taken as a
    // name and becomes "C:\lib.kxlib1".
    const Case cases[] = {
        {false, L"C:\\lib\\Sign.kxlib1", L"C:\\lib\\Sign.kxlib1"},
        {false, L"Sign", L"C:\\lib\\Sign.kxlib1"},         // relative, extension added
        {false, L"C:\\lib\\missing.kxlib1", std::nullopt}, // an open dialog wants a file
        {false, L"C:\\lib", std::nullopt},
        {true, L"C:\\lib\\new", L"C:\\lib\\new.kxlib1"},
        {true, L"C:\\nowhere\\new.kxlib1", std::nullopt}, // no such folder
        {true, L"C:\\lib", L"C:\\lib.kxlib1"},            // a name without extension gets it
        {false, L"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The answer lambda holds a reference to the current case and is replaced on each pass.
        user->onFile = [&](const FileDialogRequest&) -> std::optional<std::wstring> { return c.answer; };
        FileDialogRequest req;
        req.save = c.save;
        req.title = L"请选择签名库文件...";
        req.initialFolder = L"C:\\lib\\";
        req.extension = L"kxlib1";
        EXPECT_EQ(askFile(req), c.result) << narrow(c.answer);
    }
    // An accepted open logs the path. A refused save logs the answer, the reason, and then cancel.
    EXPECT_TRUE(said(L"file open \"请选择签名库文件...\" -> \"C:\\lib\\Sign.kxlib1\""));
    EXPECT_TRUE(said(L"file save \"请选择签名库文件...\" -> \"C:\\nowhere\\new.kxlib1\" refused (no such "
                     L"folder); cancel"));
}

// A picker like the plug-in's: an edit box of its own in the browser, OK checked by the
// subclassed browser window, which asks before creating a missing folder.
struct PathPicker {
    struct Sub : Wnd {
        explicit Sub(PathPicker* p) : picker(p) {
            // OK is checked here before the browser sees it. The || short-circuits, so the
            // question is asked only when the typed path is not already a folder. The && creates
            // folders only after a Yes. Without the call to Default() the browser never gets OK
            // and stays open, which is what the declined case relies on.
            onCommand(IDOK, [this] {
                std::wstring typed = getDlgItemText(14148);
                if (os::pathKind(typed) == os::PathKind::folder ||
                    (messageBox(this, L"The folder does not exist. Create it?", L"",
                                MB_YESNO | MB_ICONQUESTION) == IDYES &&
                     os::createFolders(typed) == os::Status::ok)) {
                    picker->accepted = true;
                    Default();
                }
            });
            // The count is raised by text set into the item, including the setWindowText done on
            // each selection change.
            onControl(EN_CHANGE, 14148, [this] { picker->typedChanges++; });
        }
        // This is a back pointer to the owning picker. The picker holds sub as a member, so the
        // pointer outlives every handler that uses it.
        PathPicker* picker;
    };
    Sub sub{this};
    Edit edit;
    bool accepted = false;
    int typedChanges = 0;
    // Holds one entry per BFFM_SELCHANGED, with an empty string when the item has no path.
    std::vector<std::wstring> selections;

    std::optional<std::wstring> run(const std::wstring& start) {
        BrowseInfo info;
        info.title = L"请选择放置打印文件的目录：";
        info.flags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
        // start is captured by value, so the string whose c_str() is sent at initialisation
        // belongs to the callback itself.
        info.callback = [this, start](Hwnd browser, unsigned msg, LParam lp, LParam) {
            if (msg == BFFM_INITIALIZED) {
                sub.subclassWindow(browser);
                sub.setWindowText(L"Korvix批打印软件");
                sub.getDlgItem(BROWSER_STATUS_ID)->showWindow(SW_HIDE);
                Rect tree = sub.getDlgItem(BROWSER_TREE_ID)->getWindowRect();
                // The tree's rectangle comes in screen coordinates. It is converted because a
                // child window is placed in its parent's client coordinates.
                sub.screenToClient(tree);
                // The new edit box spans the tree's width in a 23-pixel strip ending 4 pixels
                // above the tree. For example, a tree top of 100 gives an edit box from y 73 to y
                // 96.
                edit.createWindow(WindowKind::edit, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                  Rect{tree.left, tree.top - 27, tree.right, tree.top - 4}, &sub,
                                  BROWSER_EDIT_ID, WS_EX_CLIENTEDGE);
                // A wParam of 1 tells the browser that lParam is a path string. This makes start
                // the first entry of selections.
                sub.sendMessage(BFFM_SETSELECTION, 1, reinterpret_cast<LParam>(start.c_str()));
            } else if (msg == BFFM_SELCHANGED) {
                auto path = shellItemPath(lp);
                selections.push_back(path.value_or(L""));
                // The hwnd check skips writing into the edit box until it has been created.
                if (edit.hwnd()) edit.setWindowText(path.value_or(L""));
            }
            return 0;
        };
        // Returns the accepted path, or nullopt when the browser ends without one.
        return browseForFolder(info);
    }
};

TEST_F(CommonDialogsTest, FolderBrowserRunsTheCallbackAndTheSubclassedOk) {
    ASSERT_EQ(os::createFolders(L"C:\\out"), os::Status::ok);
    user->onFolder = [](const FolderRequest& r) -> std::optional<std::wstring> {
        EXPECT_EQ(r.title, L"请选择放置打印文件的目录：");
        return L"C:\\out";
    };
    PathPicker existing;
    EXPECT_EQ(existing.run(L"C:\\"), L"C:\\out");
    EXPECT_TRUE(existing.accepted);
    // The first selection is the start path set at initialisation, and the second is the user's
    // answer.
    EXPECT_EQ(existing.selections, (std::vector<std::wstring>{L"C:\\", L"C:\\out"}));
    // Each selection writes into the edit box, and each write raises the change count.
    EXPECT_GE(existing.typedChanges, 1);
    // Once the browser is destroyed, the subclassing object is left with no window.
    EXPECT_FALSE(existing.sub.hwnd()); // the browser window is gone
    EXPECT_TRUE(said(L"folder \"请选择放置打印文件的目录：\" -> \"C:\\out\""));

    // A missing folder is typed, and created when the user agrees.
    user->onFolder = [](const FolderRequest&) -> std::optional<std::wstring> {
        // The nested path is not a folder, so OK asks the question. With Yes, createFolders makes
        // every missing level.
        return L"C:\\out\\new\\deep";
    };
    user->onMessageBox = [](const MessageBoxRequest&) { return IDYES; };
    PathPicker created;
    EXPECT_EQ(created.run(L"C:\\out"), L"C:\\out\\new\\deep");
    EXPECT_EQ(os::pathKind(L"C:\\out\\new\\deep"), os::PathKind::folder);

    // Declined: the browser stays open on it, and nobody is there to press anything else.
    user->onMessageBox = [](const MessageBoxRequest&) { return IDNO; };
    user->onFolder = [](const FolderRequest&) -> std::optional<std::wstring> { return L"C:\\other"; };
    PathPicker declined;
    EXPECT_EQ(declined.run(L"C:\\out"), std::nullopt);
    EXPECT_FALSE(declined.accepted);
    EXPECT_TRUE(said(L"cannot: folder \"C:\\other\" (the browser kept it open); cancel"));
    EXPECT_EQ(os::pathKind(L"C:\\other"), os::PathKind::missing);

    // With no folder handler, the browser is cancelled without any OK.
    user->onFolder = nullptr;
    PathPicker cancelled;
    EXPECT_EQ(cancelled.run(L"C:\\out"), std::nullopt);
    EXPECT_TRUE(said(L"folder \"请选择放置打印文件的目录：\" -> cancel"));
}

TEST_F(CommonDialogsTest, PlainBrowserWithItsOwnEditBoxValidates) {
    ASSERT_EQ(os::createFolders(L"C:\\data"), os::Status::ok);
    BrowseInfo info;
    info.title = L"选择";
    // With BIF_VALIDATE, a name that is not a folder is reported to the callback instead of being
    // returned.
    info.flags = BIF_USENEWUI | BIF_VALIDATE | BIF_RETURNONLYFSDIRS;
    int failures = 0;
    info.callback = [&](Hwnd, unsigned msg, LParam, LParam) {
        // The comma expression counts the failure and yields 1, which keeps the browser from
        // accepting the name. The run then ends with no path.
        return msg == BFFM_VALIDATEFAILED ? (++failures, 1) : 0;
    };
    user->onFolder = [](const FolderRequest&) -> std::optional<std::wstring> { return L"C:\\data"; };
    EXPECT_EQ(browseForFolder(info), L"C:\\data");
    user->onFolder = [](const FolderRequest&) -> std::optional<std::wstring> { return L"C:\\nothing"; };
    EXPECT_EQ(browseForFolder(info), std::nullopt);
    EXPECT_EQ(failures, 1);
}

TEST_F(CommonDialogsTest, ColourDialogAnswersOrCancels) {
    user->onColor = [](const ColorRequest& r) -> std::optional<Color> {
        // A default-constructed request starts from black.
        EXPECT_EQ(r.initial, rgb(0, 0, 0));
        return rgb(255, 128, 0);
    };
    EXPECT_EQ(chooseColor(ColorRequest{}), rgb(255, 128, 0));
    EXPECT_TRUE(said(L"color -> 255,128,0"));
    user->onColor = nullptr;
    EXPECT_EQ(chooseColor(ColorRequest{}), std::nullopt);
    EXPECT_TRUE(said(L"color -> cancel"));
}

TEST_F(CommonDialogsTest, PopupMenuFromAResourceSendsTheChosenCommand) {
    struct Owner : Wnd {
        Owner() {
            // Any command in this range is recorded, including the 32797 that the chosen item
            // sends.
            onCommandRange(32786, 32799, [this](int id) { commands.push_back(id); });
        }
        std::vector<int> commands;
    } owner;
    ASSERT_TRUE(
        owner.createWindow(WindowKind::frame, L"owner", WS_VISIBLE, Rect{0, 0, 100, 100}, nullptr, 0));
    ChooserRequest seen;
    user->onChoose = [&](const ChooserRequest& r) {
        seen = r;
        // The chooser answers with index 2 among the choices. Since the separator at position 2 is
        // not a choice, this index lands on the menu's fourth entry.
        return 2;
    };
    Menu menu;
    ASSERT_TRUE(menu.loadMenu(721));
    Menu* popup = menu.getSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getMenuItemCount(), 4);
    EXPECT_EQ(popup->getMenuItemID(2), 0); // the separator
    // Without TPM_RETURNCMD, the chosen command is sent to the owner and the call returns 1. The
    // cursor is moved to the given point.
    EXPECT_EQ(popup->trackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, 300, 400, &owner), 1);
    EXPECT_EQ(owner.commands, (std::vector<int>{32797}));
    EXPECT_TRUE(seen.menu);
    EXPECT_EQ(seen.items.size(), 3u); // separators are no choices
    EXPECT_EQ(getCursorPos(), (Point{300, 400}));
    // With TPM_RETURNCMD, the command id is returned instead of sent, so owner.commands does not
    // grow.
    EXPECT_EQ(popup->trackPopupMenu(TPM_RETURNCMD, 0, 0, &owner), 32797);
    EXPECT_EQ(owner.commands.size(), 1u); // returned, not sent
    user->onChoose = nullptr;
    // With no chooser handler, the menu is cancelled, returns 0, and is logged under its resource
    // id.
    EXPECT_EQ(popup->trackPopupMenu(0, 0, 0, &owner), 0);
    EXPECT_TRUE(said(L"choose menu 721 -> cancel"));
    EXPECT_FALSE(Menu().loadMenu(999));
}

// A popup chooser in the manner of the plug-in's option chooser: painted entries, a click
// on an entry chooses it.
class OptionChooser : public Dialog, public Chooser {
public:
    // Template 605 is registered by the test before DoModal.
    OptionChooser() : Dialog(605) {
        onLButtonUp([this](unsigned, Point p) {
            // Rows are 21 pixels high, and the first row holds no entry. For example, y 0–20 gives
            // -1, which is ignored, and y 21–41 gives entry 0.
            int i = p.y / 21 - 1;
            // Clicks above the first entry or below the last are ignored and leave the dialog
            // open.
            if (i >= 0 && i < static_cast<int>(items.size())) {
                chosen = i;
                OnOK();
            }
        });
    }
    std::wstring chooserTitle() const override { return L"自动遍历"; }
    std::vector<std::wstring> chooserItems() const override { return items; }
    int chooserProposed() const override { return chosen; }
    // Clicks in the middle of the chosen row. For example, index 2 gives y = 21·3 + 10 = 73, and
    // 73/21 − 1 = 2.
    void chooserPick(int index) override { DialogAccess(*this).clickAt(Point{20, 21 * (index + 1) + 10}); }
    std::vector<std::wstring> items{L"模型空间", L"所有布局", L"布局+模型", L"当前布局"};
    // Entry 3 is reported to the chooser as the proposed one until a click changes it.
    int chosen = 3;
};

TEST_F(CommonDialogsTest, PopupChooserAsksTheUserToChooseAnEntry) {
    ChooserRequest seen;
    user->onChoose = [&](const ChooserRequest& r) {
        seen = r;
        return 2;
    };
    // Fails the test if the chooser is ever passed to onDialog, which shows it goes through
    // onChoose only.
    user->onDialog = [](DialogAccess&) { ADD_FAILURE() << "a chooser is not handed over as a dialog"; };
    resources->addDialog([] {
        DialogTemplate t;
        t.id = 605;
        t.rect = Rect{0, 0, 80, 80};
        t.style = WS_POPUP | WS_BORDER;
        return t;
    }());
    OptionChooser c;
    EXPECT_EQ(c.DoModal(), IDOK);
    EXPECT_EQ(c.chosen, 2);
    EXPECT_FALSE(seen.menu);
    EXPECT_EQ(seen.proposed, 3);
    EXPECT_EQ(seen.items.size(), 4u);
    EXPECT_TRUE(said(L"choose \"自动遍历\" -> 2 \"布局+模型\""));

    user->onChoose = nullptr;
    OptionChooser none;
    EXPECT_EQ(none.DoModal(), IDCANCEL);
    EXPECT_TRUE(said(L"choose \"自动遍历\" -> cancel"));
}

} // namespace
