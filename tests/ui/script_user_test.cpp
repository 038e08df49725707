// The user that follows a UI script: entries in order, matching by kind and id, what is
// not told, and errors in the script.

#include "ui_test_support.h"

#include "os/file_stream.h"
#include "os/file_system.h"
#include "ui/script_user.h"

#include <fstream>

using namespace ui;
using uitest::narrow;

namespace {

class Numbers : public Dialog {
public:
    Numbers() : Dialog(900) {}
    void DoDataExchange(DataExchange* dx) override {
        ddxText(dx, 101, count);
        ddxCheck(dx, 104, flag);
    }
    int count = 0;
    int flag = 0;
};

class ScriptUserTest : public uitest::UiTest {};

TEST_F(ScriptUserTest, EntriesAnswerOnlyRequestsOfTheirKindAndWaitOtherwise) {
    ASSERT_EQ(os::createFolders(L"C:\\out"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\out\\a.png", "png"), os::Status::ok);
    auto script = ScriptUser::fromText(L"msgbox no\n"
                                       L"file \"C:\\out\\a.png\"\n"
                                       L"folder \"C:\\out\"\n"
                                       L"color 1 2 3\n"
                                       L"choose 1\n"
                                       L"cancel\n");
    setUser(script);
    // A dialog comes first: the message box entry waits, the dialog ends as Esc.
    Numbers first;
    EXPECT_EQ(first.DoModal(), IDCANCEL);
    EXPECT_EQ(script->pendingEntries(), 1u);
    EXPECT_EQ(messageBox(nullptr, L"是否确认 ？", L"Korvix", MB_YESNO), IDNO);
    FileDialogRequest f;
    f.title = L"请选择印章图片...";
    f.extension = L"png";
    EXPECT_EQ(askFile(f), L"C:\\out\\a.png");
    BrowseInfo b;
    EXPECT_EQ(browseForFolder(b), L"C:\\out");
    EXPECT_EQ(chooseColor(ColorRequest{}), rgb(1, 2, 3));
    Menu m;
    ASSERT_TRUE(m.loadMenu(721));
    EXPECT_EQ(m.getSubMenu(0)->trackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), 32787);
    EXPECT_EQ(askFile(f), std::nullopt); // "cancel"
    EXPECT_EQ(script->pendingEntries(), 0u);
    // Nothing left: requests are not told.
    EXPECT_EQ(askFile(f), std::nullopt);
    EXPECT_TRUE(said(L"not told: file open \"请选择印章图片...\" ended as Esc"));
    EXPECT_EQ(messageBox(nullptr, L"x", L"Korvix", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_TRUE(script->errors().empty());
}

TEST_F(ScriptUserTest, ADialogBlockActsOnlyOnItsOwnTemplate) {
    auto script =
        ScriptUser::fromText(L"dialog 901\n  click 1\nend\ndialog 900\n  text 101 \"4\"\n  click 1\nend\n");
    setUser(script);
    Numbers n;
    EXPECT_EQ(n.DoModal(), IDCANCEL); // the entry is for 901
    EXPECT_TRUE(said(L"not told: dialog 900 ended as Esc"));
    Dialog list(901);
    EXPECT_EQ(list.DoModal(), IDOK);
    Numbers again;
    EXPECT_EQ(again.DoModal(), IDOK);
    EXPECT_EQ(again.count, 4);
}

TEST_F(ScriptUserTest, ModelessDialogsTakeTheirBlockWhenOffered) {
    auto script = ScriptUser::fromText(L"dialog 900\n  check 104 1\n  key enter\nend\n");
    setUser(script);
    Numbers n;
    ASSERT_TRUE(n.create(900, nullptr));
    EXPECT_FALSE(offerModelessDialogs()); // hidden
    n.showWindow(SW_SHOW);                // the block is taken as the dialog is shown
    EXPECT_EQ(n.flag, 1);
    EXPECT_TRUE(n.hasEnded());
    EXPECT_EQ(n.endCode(), IDOK);
    EXPECT_FALSE(offerModelessDialogs());
}

TEST_F(ScriptUserTest, MistakesInTheScriptAreReportedAndSkipped) {
    auto script = ScriptUser::fromText(L"dialog 900\n"
                                       L"  text 101 unquoted\n"
                                       L"  wiggle 3\n"
                                       L"  key hyperdrive\n"
                                       L"  check 104 1\n"
                                       L"  click 1\n"
                                       L"end\n"
                                       L"msgbox perhaps\n"
                                       L"teleport\n"
                                       L"color 300 0 0\n"
                                       L"file \"unterminated\n");
    setUser(script);
    Numbers n;
    EXPECT_EQ(n.DoModal(), IDOK);
    EXPECT_EQ(n.flag, 1);
    EXPECT_EQ(messageBox(nullptr, L"x", L"y", MB_OK), IDOK);
    const std::vector<std::wstring> expected = {
        L"line 2: bad 'text' action",  L"line 3: unknown action 'wiggle'",  L"line 4: bad 'key' action",
        L"line 8: bad 'msgbox' entry", L"line 9: unknown entry 'teleport'", L"line 10: bad 'color' entry",
        L"line 11: unterminated text"};
    EXPECT_EQ(script->errors(), expected);
    EXPECT_TRUE(said(L"ui script: line 3: unknown action 'wiggle'"));
}

// Every action that cannot be done is written down and told to the listener, with the
// script line it stands on.
TEST_F(ScriptUserTest, ActionsThatCannotBeDoneAreWrittenDownAndToldWithTheirLine) {
    auto script = ScriptUser::fromText(L"dialog 902\n  click 881\n  click 4711\n  text 877 \"x\"\n  select "
                                       L"960 1\n  click 1\n  click 1\nend\n"
                                       L"choose 9\n"
                                       L"msgbox yes\n"
                                       L"file \"C:\\nowhere\\a.png\"\n");
    setUser(script);
    std::vector<std::wstring> told;
    setCannotListener([&](const std::wstring& what) {
        told.push_back(std::to_wstring(script->lastLine()) + L": " + what);
    });
    Dialog d(902);
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_TRUE(said(L"cannot: click 881 (disabled)"));
    EXPECT_TRUE(said(L"cannot: click 4711 (no such control)"));
    EXPECT_TRUE(said(L"cannot: text 877 (a static takes no typing)"));
    EXPECT_TRUE(said(L"cannot: select 960 1 (a button has no items)"));
    EXPECT_TRUE(said(L"cannot: click 1 (dialog 902 has ended)"));
    // A menu item the menu does not have, a button the box does not have, a file that is not there.
    Menu menu;
    ASSERT_TRUE(menu.loadMenu(721));
    EXPECT_EQ(menu.getSubMenu(0)->trackPopupMenu(TPM_RETURNCMD, 0, 0, nullptr), 0);
    EXPECT_TRUE(said(L"cannot: choose 9 in menu 721 (it has 3 items)"));
    EXPECT_EQ(messageBox(nullptr, L"x", L"y", MB_OK), IDOK);
    FileDialogRequest open;
    open.title = L"open";
    EXPECT_FALSE(askFile(open));
    setCannotListener(nullptr);
    const std::vector<std::wstring> expected = {L"2: click 881 (disabled)",
                                                L"3: click 4711 (no such control)",
                                                L"4: text 877 (a static takes no typing)",
                                                L"5: select 960 1 (a button has no items)",
                                                L"7: click 1 (dialog 902 has ended)",
                                                L"9: choose 9 in menu 721 (it has 3 items)",
                                                L"10: answer yes to a box without that button",
                                                L"11: file \"C:\\nowhere\\a.png\" (no such file)"};
    EXPECT_EQ(told, expected);
}

// Stopped where an action could not be done (the host stops it on the first), the script
// does nothing more: not the rest of the block, not the entries after it.
TEST_F(ScriptUserTest, StoppedScriptDoesNothingMore) {
    auto script = ScriptUser::fromText(L"dialog 902\n  click 4711\n  click 1\nend\nmsgbox no\n");
    setUser(script);
    setCannotListener([&](const std::wstring&) { script->stop(); });
    Dialog d(902);
    EXPECT_EQ(d.DoModal(), IDCANCEL); // its OK after the impossible click is not pressed
    setCannotListener(nullptr);
    EXPECT_TRUE(script->stopped());
    EXPECT_EQ(script->lastLine(), 2);
    EXPECT_EQ(script->pendingEntries(), 0u);
    EXPECT_EQ(messageBox(nullptr, L"x", L"y", MB_YESNO), IDYES); // its default, not the script's "no"
}

// The modeless dialogs still shown (the questions left open when the input ends) are those
// neither hidden nor ended.
TEST_F(ScriptUserTest, ModelessDialogsStillShownAreTheOnesLeftOpen) {
    auto script = ScriptUser::fromText(L"dialog 900\n  key enter\nend\n");
    setUser(script);
    Numbers answered, open, hidden;
    ASSERT_TRUE(answered.create(900, nullptr));
    ASSERT_TRUE(open.create(901, nullptr));
    ASSERT_TRUE(hidden.create(902, nullptr));
    answered.showWindow(SW_SHOW); // takes its block and ends
    open.showWindow(SW_SHOW);
    EXPECT_EQ(script->shownModelessDialogs(), std::vector<int>{901});
    script->noteDialogLeftOpen(901);
    EXPECT_TRUE(said(L"not told: dialog 901 left open at the end of the input"));
}

TEST_F(ScriptUserTest, ScriptFileIsReadAsUtf8AndInteractiveUseDumpsFirst) {
    std::string path = (sandbox / "ui.txt").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF"
            << "dialog 900\n  text 101 \"\xE4\xB8\x83\"\nend\n"; // BOM, "七"
    }
    auto fromFile = ScriptUser::fromFile(path);
    ASSERT_TRUE(fromFile);
    setUser(fromFile);
    struct Texts : Dialog {
        Texts() : Dialog(900) {}
        void DoDataExchange(DataExchange* dx) override { ddxText(dx, 101, text); }
        std::wstring text;
    } t;
    std::wstring seen;
    t.onControl(EN_CHANGE, 101, [&] { seen = t.getDlgItemText(101); });
    t.DoModal();
    EXPECT_EQ(seen, L"七");
    std::wstring error;
    EXPECT_EQ(ScriptUser::fromFile((sandbox / "none.txt").string(), &error), nullptr);
    EXPECT_FALSE(error.empty());

    std::vector<std::wstring> typed = {L"dialog 900", L"key esc", L"end"};
    std::size_t next = 0;
    setUser(std::make_shared<ScriptUser>(
        [&](std::wstring& line) {
            if (next >= typed.size()) return false;
            line = typed[next++];
            return true;
        },
        true));
    lines.clear();
    Numbers n;
    EXPECT_EQ(n.DoModal(), IDCANCEL);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[1], L"dump dialog 900 \"测试对话框\""); // after "dialog 900 ..." shown
    EXPECT_FALSE(said(L"not told:", true));
}

} // namespace

namespace {
// A dialog whose button 960 opens dialog 900 and then asks with a message box.
class Opener : public Dialog {
public:
    Opener() : Dialog(902) {
        onCommand(960, [this] {
            Numbers inner;
            innerResult = int(inner.DoModal());
            innerCount = inner.count;
            answer = messageBox(this, L"go on?", L"Korvix", MB_YESNO);
        });
    }
    int innerResult = 0, innerCount = 0, answer = 0;
};
} // namespace

// The dialog and the box raised by an action are answered by the entries written right after
// it inside the outer block, or, the same, after the outer block's end.
TEST_F(ScriptUserTest, NestedDialogsAreAnsweredInsideTheOuterBlockOrAfterIt) {
    const std::wstring inside = L"dialog 902\n"
                                L"  click 960\n"
                                L"  dialog 900\n"
                                L"    text 101 \"7\"\n"
                                L"    click 1\n"
                                L"  end\n"
                                L"  msgbox no\n"
                                L"  click 1\n"
                                L"end\n";
    const std::wstring after = L"dialog 902\n  click 960\n  click 1\nend\n"
                               L"dialog 900\n  text 101 \"7\"\n  click 1\nend\n"
                               L"msgbox no\n";
    for (const std::wstring& text : {inside, after}) {
        auto script = ScriptUser::fromText(text);
        script->readAll();
        EXPECT_TRUE(script->errors().empty());
        setUser(script);
        Opener o;
        EXPECT_EQ(o.DoModal(), IDOK);
        EXPECT_EQ(o.innerResult, IDOK);
        EXPECT_EQ(o.innerCount, 7);
        EXPECT_EQ(o.answer, IDNO);
        EXPECT_TRUE(script->unusedEntries().empty());
    }
}
