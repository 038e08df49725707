// The naming-rule dialog: the live example, the cleaning of the rule on OK,
// the refusal of an empty rule, and the library's default rule.

#include "tk_entry_support.h"

#include "frames/tk_name_dialog.h"

#include "ui/controls.h"

namespace framestest {
namespace {

using NameDialogTest = EntryTest;

TEST_F(NameDialogTest, ExampleFollowsTheRule) {
    struct Case {
        const wchar_t* rule;
        const wchar_t* example;
    } cases[] = {
        {L"A_B_T_C", L"输出文件名示例：建施03_A_A1_一层建筑平面图"},
        {L"AA-A", L"输出文件名示例：A-建施03"},
        {L"TT_T", L"输出文件名示例：T_A1"},
        {L"D E F", L"输出文件名示例：2020.06.09 信息1 信息2"},
        {L"A?B", L"输出文件名示例：建施03A"},
    };
    std::vector<std::wstring> shown;
    // The queued action runs against the open dialog during DoModal: it reads the example once
    // before any edit, then once after each rule is typed, and cancels.
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        shown.push_back(a.dialog().getDlgItemText(Dlg_TK_Name::IDC_EXAMPLE));
        for (const Case& c : cases) {
            a.setText(Dlg_TK_Name::IDC_RULE, c.rule);
            shown.push_back(a.dialog().getDlgItemText(Dlg_TK_Name::IDC_EXAMPLE));
        }
        a.click(ui::IDCANCEL);
    });
    Dlg_TK_Name dialog;
    // With Rule cleared, the dialog opens with the library's default rule, which shown[0] checks.
    dialog.Rule.clear();
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    // One reading before the edits plus one per case, so five cases give six texts.
    ASSERT_EQ(shown.size(), std::size(cases) + 1);
    // An empty rule opens as the library's default rule.
    EXPECT_EQ(shown[0], L"输出文件名示例：建施03_A_A1_一层建筑平面图");
    // Streaming the rule names the failing case in the message.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(shown[i + 1], cases[i].example) << cases[i].rule;
    EXPECT_EQ(dialog.m_OK.HotIcon.resourceId, 295);
    EXPECT_EQ(dialog.m_Cancel.HotIcon.resourceId, 298);
}

TEST_F(NameDialogTest, OKStoresTheCleanedRule) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* stored;
    } cases[] = {{L"A/B", L"A∕B"}, {L"  A?B:T  ", L"ABT"}, {L"C_\"T\"", L"C_T"}};
    for (const Case& c : cases) {
        std::wstring edit;
        user_->dialogs.push_back([&](ui::DialogAccess& a) {
            a.setText(Dlg_TK_Name::IDC_RULE, c.typed);
            a.click(ui::IDOK);
            // Read after OK, the edit shows that the cleaned rule is also written back into the
            // control, not only into Rule.
            edit = a.dialog().getDlgItemText(Dlg_TK_Name::IDC_RULE);
        });
        Dlg_TK_Name dialog;
        dialog.Rule = L"A_T";
        dialog.DigitsIndex = 3;
        EXPECT_EQ(dialog.DoModal(), ui::IDOK);
        EXPECT_EQ(dialog.Rule, c.stored);
        EXPECT_EQ(edit, c.stored);
        EXPECT_EQ(dialog.DigitsIndex, 3); // passes through
        // OK also makes the stored rule the library's default, so each case overwrites the one
        // before.
        EXPECT_EQ(TK_Library.DefaultNamingRule, c.stored);
    }
    // No message box appears for any of these rules, since each still has characters after
    // cleaning.
    EXPECT_TRUE(user_->boxes.empty());
}

TEST_F(NameDialogTest, ARuleOfBlanksIsRefused) {
    bool open = false;
    int selStart = -1, selEnd = -1;
    bool focused = false;
    // A rule of blanks only is refused on OK: the dialog stays open, shows a box, and focuses the
    // edit with its selection set.
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        a.setText(Dlg_TK_Name::IDC_RULE, L"    ");
        a.click(ui::IDOK);
        open = !a.ended();
        auto* edit = a.dialog().dlgItem<ui::Edit>(Dlg_TK_Name::IDC_RULE);
        edit->getSel(selStart, selEnd);
        focused = ui::Wnd::getFocus() == edit;
        a.click(ui::IDCANCEL);
    });
    Dlg_TK_Name dialog;
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(open);
    EXPECT_TRUE(focused);
    EXPECT_EQ(selStart, 0);
    EXPECT_EQ(selEnd, 0); // the edit is empty: the first 20 characters are none
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, L"文件名不能为空 !");
    EXPECT_EQ(user_->boxes[0].caption, L"Korvix");
    // Masking with 0xF0 keeps only the icon bits of the message-box type.
    EXPECT_EQ(user_->boxes[0].type & 0xF0, ui::MB_ICONINFORMATION);
    // After the refusal, the library default still holds its opening value.
    EXPECT_EQ(TK_Library.DefaultNamingRule, L"A_B_T_C");
}

TEST_F(NameDialogTest, TheConfirmedRuleOpensTheNextEmptyRule) {
    std::vector<std::wstring> opened;
    // The rule and button are copied into the queued action. Each call opens a fresh dialog with
    // an empty Rule and returns DoModal's result.
    auto confirm = [&](const wchar_t* rule, int button) {
        user_->dialogs.push_back([&opened, rule, button](ui::DialogAccess& a) {
            opened.push_back(a.dialog().getDlgItemText(Dlg_TK_Name::IDC_RULE));
            a.setText(Dlg_TK_Name::IDC_RULE, rule);
            a.click(button);
        });
        Dlg_TK_Name dialog;
        dialog.Rule.clear();
        return dialog.DoModal();
    };
    EXPECT_EQ(confirm(L"C_T", ui::IDOK), ui::IDOK);
    EXPECT_EQ(confirm(L"X", ui::IDCANCEL), ui::IDCANCEL);
    EXPECT_EQ(confirm(L"D", ui::IDCANCEL), ui::IDCANCEL);
    // The first dialog opens on the default "A_B_T_C". OK with "C_T" makes that the default.
    // Neither cancelled dialog changes it, so both open on "C_T".
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"A_B_T_C", L"C_T", L"C_T"}));
    EXPECT_EQ(TK_Library.DefaultNamingRule, L"C_T");
}

} // namespace
} // namespace framestest
