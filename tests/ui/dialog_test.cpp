// Dialogs from templates, data exchange with refusals, the modal run with a scripted user.

#include "ui_test_support.h"

#include "ui/script_user.h"

using namespace ui;
using uitest::narrow;

namespace {

// The test dialog of template 900: three numbers, a check box and a combo box.
class NumbersDialog : public Dialog {
public:
    // These handlers count change notifications from edit 101 and clicks on check box 104.
    NumbersDialog() : Dialog(900) {
        onControl(EN_CHANGE, 101, [this] { ++countChanges; });
        onControl(BN_CLICKED, 104, [this] { ++checkClicks; });
    }
    bool OnInitDialog() override {
        initialised = true;
        return Dialog::OnInitDialog();
    }
    // The same exchange fills the controls when the dialog opens and reads them back on OK. A
    // field that does not parse stops the read and refuses OK.
    void DoDataExchange(DataExchange* dx) override {
        ddxText(dx, 101, count);
        ddxText(dx, 102, width);
        ddxText(dx, 103, code);
        ddxCheck(dx, 104, flag);
        ddxCBIndex(dx, 105, pick);
    }

    int count = 5;
    double width = 62.0;
    unsigned code = 7;
    int flag = 0;
    // Index 1 is shown as "sel=1" when the dialog opens.
    int pick = 1;
    bool initialised = false;
    int countChanges = 0;
    int checkClicks = 0;
};

class DialogTest : public uitest::UiTest {};

TEST_F(DialogTest, UserFillsConfirmsAndBadNumberIsRefusedWithDialogStayingOpen) {
    int editFocusAfterRefusal = 0;
    int selStart = -1, selEnd = -1;
    user->onMessageBox = [](const MessageBoxRequest&) { return IDOK; };
    user->onDialog = [&](DialogAccess& d) {
        EXPECT_EQ(d.templateId(), 900);
        EXPECT_EQ(d.caption(), L"测试对话框");
        // "12x" does not parse as an int, so the first OK must be refused.
        EXPECT_TRUE(d.setText(101, L"12x"));
        // Surrounding spaces are accepted, and the field reads as 841.5.
        EXPECT_TRUE(d.setText(102, L" 841.5 "));
        EXPECT_TRUE(d.check(104, 1));
        EXPECT_TRUE(d.select(105, 2));
        EXPECT_TRUE(d.click(IDOK));
        // Refused: the dialog is still there, the focus in the bad field with its text selected.
        EXPECT_FALSE(d.ended());
        Wnd* f = Wnd::getFocus();
        editFocusAfterRefusal = f ? f->getDlgCtrlID() : 0;
        // After a refusal, the focus is on the bad field with its whole text selected: 0 to 3 for
        // "12x".
        if (auto* e = dynamic_cast<Edit*>(f)) e->getSel(selStart, selEnd);
        EXPECT_TRUE(d.setText(101, L"12"));
        EXPECT_TRUE(d.click(IDOK));
        EXPECT_TRUE(d.ended());
    };
    NumbersDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.initialised);
    EXPECT_EQ(dlg.count, 12);
    EXPECT_DOUBLE_EQ(dlg.width, 841.5);
    // The untouched field keeps its value 7.
    EXPECT_EQ(dlg.code, 7u);
    EXPECT_EQ(dlg.flag, 1);
    EXPECT_EQ(dlg.pick, 2);
    EXPECT_EQ(dlg.checkClicks, 1);
    // The count covers at least the two texts set into 101.
    EXPECT_GE(dlg.countChanges, 2);
    EXPECT_EQ(editFocusAfterRefusal, 101);
    EXPECT_EQ(selStart, 0);
    EXPECT_EQ(selEnd, 3);
    // Only one box appears, for the refusal, and it carries the integer message with an
    // exclamation icon.
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, msgParseInt);
    EXPECT_EQ(user->boxes[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_TRUE(said(L"dialog 900 \"测试对话框\"")) << narrow(allLines());
    EXPECT_FALSE(dlg.hwnd()); // the window is gone after the modal run
}

TEST_F(DialogTest, MembersGoIntoTheControlsWhenTheDialogOpens) {
    std::wstring dump;
    user->onDialog = [&](DialogAccess& d) { dump = d.dump(); };
    NumbersDialog dlg;
    dlg.count = 42;
    dlg.width = 0.1;
    dlg.flag = 1;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_NE(dump.find(L"101 edit \"42\""), std::wstring::npos) << narrow(dump);
    EXPECT_NE(dump.find(L"102 edit \"0.1\""), std::wstring::npos);
    // The one-character code 7 is shown as a single "*" because the field is a password edit.
    EXPECT_NE(dump.find(L"103 edit password \"*\""), std::wstring::npos); // the code 7, hidden
    EXPECT_NE(dump.find(L"104 check \"打印线宽\" checked"), std::wstring::npos);
    EXPECT_NE(dump.find(L"105 combo sel=1 \"  2\" items=[\"  1\"|\"  2\"|\"  3\"]"), std::wstring::npos);
    EXPECT_NE(dump.find(L"1 button \"确  定\" default"), std::wstring::npos);
    // Cancel does not read the controls back, so the member keeps its value.
    EXPECT_EQ(dlg.count, 42); // Cancel takes nothing back
}

TEST_F(DialogTest, NumberFieldsRefuseWhatDoesNotParseOrIsOutOfRange) {
    struct Case {
        int field;
        std::wstring text;
        bool accepted;
        const wchar_t* message;
    };
    // Ints accept the full range up to 2147483647 and refuse 2147483648. Unsigned fields reach
    // 4294967295 and refuse negatives. Reals take exponent forms but refuse nan, overflow such as
    // 1e999, trailing units, and blank text. Each refusal shows the message for its field type.
    const Case cases[] = {
        {101, L"  -17 ", true, nullptr},     {101, L"+3", true, nullptr},
        {101, L"", false, msgParseInt},      {101, L"1.5", false, msgParseInt},
        {101, L"2147483647", true, nullptr}, {101, L"2147483648", false, msgParseInt},
        {101, L"-", false, msgParseInt},     {103, L"4294967295", true, nullptr},
        {103, L"-1", false, msgParseUInt},   {103, L"4294967296", false, msgParseUInt},
        {102, L"1e3", true, nullptr},        {102, L"-0.5", true, nullptr},
        {102, L"nan", false, msgParseReal},  {102, L"1e999", false, msgParseReal},
        {102, L"12mm", false, msgParseReal}, {102, L" ", false, msgParseReal},
    };
    for (const Case& c : cases) {
        user->boxes.clear();
        bool ended = false;
        // Every refusal box is answered OK, so the dialog stays open and ended stays false.
        user->onMessageBox = [](const MessageBoxRequest&) { return IDOK; };
        user->onDialog = [&](DialogAccess& d) {
            d.setText(c.field, c.text);
            d.click(IDOK);
            ended = d.ended();
        };
        NumbersDialog dlg;
        dlg.DoModal();
        EXPECT_EQ(ended, c.accepted) << c.field << " " << narrow(c.text);
        if (c.accepted) {
            EXPECT_TRUE(user->boxes.empty());
        } else {
            ASSERT_EQ(user->boxes.size(), 1u) << narrow(c.text);
            EXPECT_EQ(user->boxes[0].text, c.message) << narrow(c.text);
        }
    }
}

TEST_F(DialogTest, WhatTheUserLeavesAloneEndsAsEscAndIsWrittenDown) {
    NumbersDialog dlg;
    // With no dialog handler, the dialog ends as if Esc had been pressed, and this is logged as
    // not told.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(said(L"not told: dialog 900 ended as Esc"));

    // A dialog whose Cancel refuses to close is closed all the same.
    struct Stubborn : NumbersDialog {
        // Ignoring Cancel does not keep the dialog alive. The run closes it anyway with IDCANCEL
        // and logs this.
        void OnCancel() override {}
    } stubborn;
    EXPECT_EQ(stubborn.DoModal(), IDCANCEL);
    EXPECT_TRUE(said(L"not told: dialog 900 kept open after Esc; closed"));
}

TEST_F(DialogTest, KeysEnterAndEscActOnTheDialog) {
    user->onDialog = [](DialogAccess& d) { d.pressKey(VK_RETURN); };
    NumbersDialog a;
    EXPECT_EQ(a.DoModal(), IDOK);

    user->onDialog = [](DialogAccess& d) { d.pressKey(VK_ESCAPE); };
    NumbersDialog b;
    EXPECT_EQ(b.DoModal(), IDCANCEL);
    // A dialog ended by a key press is a told action, so no "not told:" line appears.
    EXPECT_FALSE(said(L"not told:", true));
}

TEST_F(DialogTest, PreTranslateMessageSeesKeysBeforeTheDialog) {
    struct Keys : NumbersDialog {
        bool PreTranslateMessage(Msg* m) override {
            // Returning true consumes Enter before the dialog sees it. Since nothing else happens,
            // the run then ends as Esc.
            if (m->message == WM_KEYDOWN && m->wParam == VK_RETURN) {
                ++swallowed;
                return true;
            }
            return NumbersDialog::PreTranslateMessage(m);
        }
        int swallowed = 0;
    } dlg;
    user->onDialog = [](DialogAccess& d) { d.pressKey(VK_RETURN); };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL); // Enter taken by the dialog's own filter, then Esc
    EXPECT_EQ(dlg.swallowed, 1);
}

TEST_F(DialogTest, MissingTemplateFailsTheModalRun) {
    Dialog dlg(4242);
    // Without a template, the modal run returns -1 and logs the reason.
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(said(L"cannot: dialog 4242 (no template)"));
}

TEST_F(DialogTest, ScriptUserFillsTheDialogAndAnswersTheRefusal) {
    // Script entries are used in order. The dialog block's first OK is refused because "abc" is
    // not an integer, and the msgbox entry answers that refusal. The second OK then succeeds.
    auto script = ScriptUser::fromText(L"# the count is mistyped first\n"
                                       L"dialog 900\n"
                                       L"  text 101 \"abc\"\n"
                                       L"  check 104 1\n"
                                       L"  click 1\n"
                                       L"  text 101 \"8\"\n"
                                       L"  select 105 0\n"
                                       L"  dump\n"
                                       L"  click 1\n"
                                       L"end\n"
                                       L"msgbox ok\n");
    setUser(script);
    NumbersDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.count, 8);
    EXPECT_EQ(dlg.flag, 1);
    EXPECT_EQ(dlg.pick, 0);
    // Every entry was used and none failed.
    EXPECT_EQ(script->pendingEntries(), 0u);
    EXPECT_TRUE(script->errors().empty());
    EXPECT_TRUE(said(L"msgbox \"cadhost\" \"请输入一个整数。\" -> ok")) << narrow(allLines());
    EXPECT_TRUE(said(L"dump dialog 900 \"测试对话框\""));
    EXPECT_TRUE(said(L"  101 edit \"8\""));
    EXPECT_TRUE(said(L"  105 combo sel=0 \"  1\" items=[\"  1\"|\"  2\"|\"  3\"] focus"));
}

TEST_F(DialogTest, ModelessDialogIsBuiltHiddenShownAndOfferedToTheUser) {
    int offered = 0;
    user->onModeless = [&](DialogAccess& d) {
        ++offered;
        d.setText(101, L"3");
        d.click(IDOK);
        return true;
    };
    NumbersDialog dlg;
    // A modeless dialog is created hidden.
    ASSERT_TRUE(dlg.create(900, nullptr));
    EXPECT_FALSE(dlg.isWindowVisible());
    // Nothing is offered while the dialog is hidden, so the call reports no dialog handled.
    EXPECT_FALSE(offerModelessDialogs()); // hidden: nothing to act on
    // Showing the dialog offers it to the user at once. The OK clicked there reads 101 back and
    // ends the dialog.
    dlg.showWindow(SW_SHOW);              // offered as it is shown
    EXPECT_TRUE(said(L"dialog 900 \"测试对话框\""));
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(dlg.count, 3);
    EXPECT_TRUE(dlg.hasEnded());
    EXPECT_FALSE(dlg.isWindowVisible()); // the end of a modeless dialog hides it
    // Ending a modeless dialog only hides it. The window is destroyed here.
    EXPECT_TRUE(dlg.destroyWindow());
    EXPECT_FALSE(dlg.hwnd());
}

TEST_F(DialogTest, HostDialogHidesForAnEditorCommandAndComesBack) {
    struct Picker : HostDialog {
        Picker() : HostDialog(900) {
            onCommand(104, [this] {
                // The dialog is hidden between these two calls and shown again by the second.
                BeginEditorCommand();
                hiddenDuringPick = !isWindowVisible();
                CompleteEditorCommand();
            });
        }
        // The empty exchange means the OK click reads no fields and so cannot be refused.
        void DoDataExchange(DataExchange*) override {}
        bool hiddenDuringPick = false;
    } dlg;
    bool visibleAfter = false;
    user->onDialog = [&](DialogAccess& d) {
        d.click(104);
        visibleAfter = d.dialog().isWindowVisible();
        d.click(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.hiddenDuringPick);
    EXPECT_TRUE(visibleAfter);
    // Hiding and showing the dialog again does not offer it a second time.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L"dialog 900 \"测试对话框\""), 1);
}

TEST_F(DialogTest, TabPagesFollowTheTabsAndAChangeCanBeVetoed) {
    struct Page : TabChildDialog {};
    struct Manager : TabMainDialog {
        Manager() : TabMainDialog(804) {
            // Writing 1 into the result vetoes the tab change, and writing 0 lets it go ahead.
            onNotify(TCN_SELCHANGING, 902, [this](NotifyHeader*, LResult* r) { *r = veto ? 1 : 0; });
        }
        bool OnInitDialog() override {
            TabMainDialog::OnInitDialog();
            setTabControl(902);
            // Each tab is given its index, label, page template, and page object.
            addTab(0, L"  图框信息录入    ", 584, &list);
            addTab(1, L"  其  它    ", 808, &other);
            setActiveTab(0);
            return true;
        }
        Page list, other;
        bool veto = true;
    } dlg;
    std::vector<int> active;
    std::wstring dump;
    user->onDialog = [&](DialogAccess& d) {
        // The veto is still set, so this select leaves tab 0 active.
        d.select(902, 1); // vetoed
        active.push_back(dlg.getActiveTab());
        dlg.veto = false;
        d.select(902, 1);
        active.push_back(dlg.getActiveTab());
        // Only the page being shown is reachable, and 912 belongs to page 808.
        EXPECT_TRUE(d.setText(912, L"-")); // a control of the shown page
        dump = d.dump();
        d.click(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(active, (std::vector<int>{0, 1}));
    EXPECT_NE(dump.find(L"  page 584 \"\" hidden"), std::wstring::npos) << narrow(dump);
    EXPECT_NE(dump.find(L"  page 808 \"\"\n    912 edit \"-\""), std::wstring::npos) << narrow(dump);
    // The page windows are destroyed together with the dialog.
    EXPECT_FALSE(dlg.list.hwnd());
}

} // namespace
