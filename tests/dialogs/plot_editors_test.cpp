// The margin combo of the plot settings and the small editors of the batch
// dialogs (scale, default scale and filter, filter, file name), driven by a
// scripted user.

#include "dialogs_fixture.h"

#include "rodozazad/margin_combo.h"
#include "rodozazad/plot_editors.h"

#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/screen.h"

namespace {

// Each test gets a fresh drop-down combo box with control id 863, a child of the main window; it
// is created only after the base set-up has run.
class PlotEditorsTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        combo_.createWindow(ui::WindowKind::comboBox, L"", ui::WS_CHILD | ui::WS_VISIBLE | ui::CBS_DROPDOWN,
                            ui::rectOf(0, 0, 120, 200), ui::mainWindow(), 863);
    }
    // Reads every entry in list order, so one assertion checks the whole list and its length.
    std::vector<std::wstring> entries() const {
        std::vector<std::wstring> out;
        for (int i = 0; i < combo_.getCount(); ++i) out.push_back(combo_.getLBText(i));
        return out;
    }

    // The texts of the message boxes shown so far.
    std::vector<std::wstring> messages() const {
        std::vector<std::wstring> out;
        // Boxes keep the order they were shown in, so comparing against a one-element vector also
        // proves exactly one box appeared; tests clear the list before each case for that reason.
        for (const auto& box : user->boxes) out.push_back(box.text);
        return out;
    }

    ui::ComboBox combo_;
};

// Entry layout: a positive value v sits at index 2v-1, a negative one at 2|v|, and 0 at index 0,
// so 5 maps to 9, -10 to 20 and 1 to 1. A value beyond ±10 is appended as a 22nd entry at index
// 21, with all its digits, as -100 showing " - 100 mm".
TEST_F(PlotEditorsTest, MarginComboHoldsTheTwentyOneMarginsAndTheValueBeyondThem) {
    // Starts at 7 so the check below shows the fill writes the index back, here 0 for a value of
    // 0.
    int index = 7;
    Plot_FillMarginCombo(combo_, index, 0);
    std::vector<std::wstring> expected = {L" 不留白"};
    for (const wchar_t* n : {L"01", L"02", L"03", L"04", L"05", L"06", L"07", L"08", L"09", L"10"}) {
        expected.push_back(std::wstring(L" + ") + n + L" mm");
        expected.push_back(std::wstring(L" - ") + n + L" mm");
    }
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(combo_.getCurSel(), 0);

    const struct {
        int value, index;
        const wchar_t* shown;
    } cases[] = {
        {12, 21, L" + 12 mm"}, {-15, 21, L" - 15 mm"}, {-100, 21, L" - 100 mm"},
        {5, 9, L" + 05 mm"},   {-10, 20, L" - 10 mm"}, {1, 1, L" + 01 mm"},
    };
    // One combo is refilled for every case, so the count check also shows the extra entry is
    // dropped again when a value within ±10 follows one beyond it, as 5 after -100.
    for (const auto& c : cases) {
        Plot_FillMarginCombo(combo_, index, c.value);
        EXPECT_EQ(index, c.index) << c.value;
        EXPECT_EQ(combo_.getCurSel(), c.index) << c.value;
        EXPECT_EQ(combo_.getWindowText(), c.shown) << c.value;
        EXPECT_EQ(combo_.getCount(), std::abs(c.value) > 10 ? 22 : 21) << c.value;
    }
}

// Typed text must be a whole number from -100 to 100: blanks round it and a full-width minus are
// taken, "-7。5" gives -7, and a sign after digits, a doubled sign or no digits at all is refused.
// The call is true only when the value really changes, so typing the current 4 gives false.
TEST_F(PlotEditorsTest, MarginTextIsAWholeNumberWithinAHundredOrNothing) {
    const struct {
        const wchar_t* text;
        bool changed;
        int value; // starting from 4
    } typed[] = {
        {L"12", true, 12},
        {L"-7。5", true, -7},
        {L"－3", true, -3},
        {L"100", true, 100},
        {L"-100", true, -100},
        {L" 8 ", true, 8},
        {L"0", true, 0},
        {L"4", false, 4}, // the value it has already
        {L"150", false, 4},
        {L"-101", false, 4},
        {L"5-", false, 4},  // not 50
        {L"1-2", false, 4}, // not 102
        {L"--5", false, 4},
        {L"abc", false, 4},
        {L"a5", false, 4},
        {L"", false, 4},
        {L"-", false, 4},
        {L"99999999999", false, 4},  // saturates, out of range
        {L"-99999999999", false, 4}, // likewise
    };
    for (const auto& c : typed) {
        combo_.setWindowText(c.text);
        int value = 4;
        // With -1 and false the combo's window text is parsed; a refused or unchanged text leaves
        // value as it was.
        EXPECT_EQ(Plot_ParseMarginText(combo_, -1, value, false), c.changed) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }

    // The entries themselves, from the selection.
    int index = 0;
    // Filling with 12 adds the 22nd entry, so index 21 can be picked: 21 reads 12, 6 gives -3, 19
    // gives +10 and 0 gives 0, each a change from 4.
    Plot_FillMarginCombo(combo_, index, 12);
    const struct {
        int entry;
        int value;
    } picked[] = {{21, 12}, {6, -3}, {19, 10}, {0, 0}};
    for (const auto& c : picked) {
        int value = 4;
        EXPECT_TRUE(Plot_ParseMarginText(combo_, c.entry, value, true)) << c.entry;
        EXPECT_EQ(value, c.value) << c.entry;
    }
    int value = 4;
    // With the last argument true and no entry picked, the call reports no change and value stays
    // 4.
    EXPECT_FALSE(Plot_ParseMarginText(combo_, -1, value, true));
    EXPECT_EQ(value, 4);
}

// Losing focus parses the text; an accepted, different value is stored and the combo refilled, so
// 12 moves the selection to 21 and adds the 22nd entry. A refused text refills with the old value,
// putting " + 12 mm" back.
TEST_F(PlotEditorsTest, LeavingTheMarginComboRefillsItWithTheNewOrTheOldValue) {
    int index = 0, value = 3;
    Plot_FillMarginCombo(combo_, index, value);
    combo_.setWindowText(L"12");
    EXPECT_TRUE(Plot_MarginComboKillFocus(combo_, index, value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(index, 21);
    EXPECT_EQ(combo_.getCount(), 22);
    EXPECT_EQ(combo_.getWindowText(), L" + 12 mm");

    combo_.setWindowText(L"150");
    EXPECT_FALSE(Plot_MarginComboKillFocus(combo_, index, value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(index, 21);
    EXPECT_EQ(combo_.getWindowText(), L" + 12 mm");

    // The shown entry read again changes nothing.
    EXPECT_FALSE(Plot_MarginComboKillFocus(combo_, index, value));
    // -2 lands at index 4, and the refill for a value within ±10 has 21 entries again.
    combo_.setWindowText(L"-2");
    EXPECT_TRUE(Plot_MarginComboKillFocus(combo_, index, value));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(combo_.getCount(), 21);
}

// ---- the editors --------------------------------------------------------------------

// Runs a dialog: the user types each text into the edit and presses OK, and
// after every refusal the focus and selection are noted; the last text is
// followed by Cancel when it is refused too.
struct Attempt {
    int edit;
    const wchar_t* text;
};
// What runEditor saw: the modal result, the dialog's state at start, and the focus after a refused
// OK.
struct Outcome {
    std::intptr_t result = 0;
    std::wstring caption;
    std::wstring shownAtStart;
    // Focus and selection stay 0 and -1 when OK ended the dialog or the focused window is not an
    // edit.
    int focusId = 0;
    int selStart = -1, selEnd = -1;
    bool scaleEnabled = true;
    ui::Rect window;
    int icon = 0;
};

// All attempts are typed before a single OK, so each named edit holds its text when OK is pressed.
// Caption, shownEdit text, window rectangle and the getIcon(false) resource id are read before any
// typing. If OK leaves the dialog open, the focus is noted and Cancel closes it, so DoModal
// returns IDCANCEL.
Outcome runEditor(DialogsUser& user, ui::Dialog& dialog, int shownEdit,
                  const std::vector<Attempt>& attempts) {
    Outcome out;
    user.onDialog = [&](ui::DialogAccess& a) {
        out.caption = a.caption();
        out.shownAtStart = dialog.getDlgItemText(shownEdit);
        out.window = dialog.getWindowRect();
        out.icon = dialog.getIcon(false).resourceId;
        if (ui::Wnd* scale = dialog.getDlgItem(878)) out.scaleEnabled = scale->isWindowEnabled();
        for (const Attempt& at : attempts) a.setText(at.edit, at.text);
        a.click(ui::IDOK);
        if (a.ended()) return;
        ui::Wnd* focus = ui::Wnd::getFocus();
        out.focusId = focus ? focus->getDlgCtrlID() : 0;
        if (auto* edit = dynamic_cast<ui::Edit*>(focus)) edit->getSel(out.selStart, out.selEnd);
        a.click(ui::IDCANCEL);
    };
    out.result = dialog.DoModal();
    return out;
}

// 99.996 is shown as 100, and the window is centred on the cursor: left is 600 minus half its
// width. A refused scale focuses 878 and selects at most 20 characters: "-1" selects 2, the
// 26-character text 20.
TEST_F(PlotEditorsTest, ScaleEditorShowsTheRoundedScaleAndRefusesNoPositiveScale) {
    ui::setCursorPos({600, 500});
    {
        Dlg_Sc_Set dlg;
        dlg.Scale = 99.996;
        const Outcome o = runEditor(*user, dlg, 878, {{878, L"0.5"}});
        EXPECT_EQ(o.result, ui::IDOK);
        EXPECT_EQ(o.caption, L"修改打印比例");
        EXPECT_EQ(o.shownAtStart, L"100");
        EXPECT_EQ(dlg.Scale, 0.5);
        EXPECT_TRUE(user->boxes.empty());
        EXPECT_EQ(o.window.left, 600 - o.window.width() / 2);
        EXPECT_EQ(o.window.top, 500 - o.window.height() / 2);
        EXPECT_EQ(o.icon, 674);
        EXPECT_EQ(dlg.m_OK.HotIcon.resourceId, 295);
        EXPECT_EQ(dlg.m_Cancel.HotIcon.resourceId, 298);
    }
    // A long text shows that only its first 20 characters are selected.
    for (const wchar_t* refused : {L"0", L"-1", L"-0000000000000000000000001"}) {
        user->boxes.clear();
        Dlg_Sc_Set dlg;
        // With AllRows set the editor shows its other caption.
        dlg.AllRows = 1;
        const Outcome o = runEditor(*user, dlg, 878, {{878, refused}});
        EXPECT_EQ(o.result, ui::IDCANCEL) << refused;
        EXPECT_EQ(o.caption, L"统一修改打印比例");
        EXPECT_EQ(messages(), std::vector<std::wstring>{L"打印比例应大于 0 !"}) << refused;
        EXPECT_EQ(user->boxes[0].caption, L"Korvix");
        EXPECT_EQ(user->boxes[0].type, unsigned(ui::MB_OK | ui::MB_ICONINFORMATION));
        // The box is owned by the editor, captioned Korvix, with only OK and the information icon.
        EXPECT_EQ(user->boxes[0].owner, &dlg);
        EXPECT_EQ(o.focusId, 878);
        EXPECT_EQ(o.selStart, 0);
        EXPECT_EQ(o.selEnd, std::wcslen(refused) < 20 ? static_cast<int>(std::wcslen(refused)) : 20);
    }
}

// A window centred on this cursor would cross the edges, so it is moved back until its right side
// is at 1920 and its bottom at 1040.
TEST_F(PlotEditorsTest, EditorsOpenOnTheCursorsMonitor) {
    // Near the bottom right corner the dialog is pushed back onto the monitor.
    ui::setCursorPos({1910, 1070});
    Dlg_FileName dlg;
    const Outcome o = runEditor(*user, dlg, 202, {});
    EXPECT_EQ(o.result, ui::IDCANCEL);
    EXPECT_EQ(o.window.right, 1920);
    EXPECT_EQ(o.window.bottom, 1080 - 40);
}

// The scale is checked first: with "0" and "40" both bad only the scale message appears, focusing
// 878. The percentage edit selects at most 10 characters, so "-00000000001", 12 long, selects 10
// while "30.5" selects 4.
TEST_F(PlotEditorsTest, DefaultScaleAndFilterChecksTheScaleFirstThenThePercentage) {
    const struct {
        const wchar_t* scale;
        const wchar_t* percent;
        int autoScale;
        bool accepted;
        const wchar_t* message;
        int focus;
        int selEnd;
    } cases[] = {
        {L"50", L"30", 0, true, nullptr, 0, 0},
        {L"50", L"0", 0, true, nullptr, 0, 0},
        {L"50", L"30.5", 0, false, L"过滤比例应在 0 ~ 30 % 之间 !", 879, 4},
        {L"50", L"-1", 0, false, L"过滤比例应在 0 ~ 30 % 之间 !", 879, 2},
        {L"50", L"-00000000001", 0, false, L"过滤比例应在 0 ~ 30 % 之间 !", 879, 10},
        {L"0", L"40", 0, false, L"打印比例应大于 0 !", 878, 1},
        {L"0", L"10", 1, true, nullptr, 0, 0}, // automatic scale: the scale is not checked
    };
    for (const auto& c : cases) {
        user->boxes.clear();
        Dlg_Sc_SetW dlg;
        dlg.AutoScale = c.autoScale;
        std::vector<Attempt> attempts = {{879, c.percent}};
        // The percentage is typed first; with automatic scale the scale edit is left alone and
        // DefaultScale set to 0, which would fail the scale check if it ran.
        if (c.autoScale == 0)
            attempts.push_back({878, c.scale});
        else
            dlg.DefaultScale = 0.0;
        const Outcome o = runEditor(*user, dlg, 878, attempts);
        const std::wstring what = std::wstring(c.scale) + L" " + c.percent;
        EXPECT_EQ(o.caption, L"修改默认打印比例、图纸过滤设置");
        EXPECT_EQ(o.scaleEnabled, c.autoScale == 0) << what;
        EXPECT_EQ(o.result, c.accepted ? ui::IDOK : ui::IDCANCEL) << what;
        if (c.accepted) {
            EXPECT_TRUE(user->boxes.empty()) << what;
            EXPECT_EQ(dlg.FilterPercent, std::wcstod(c.percent, nullptr)) << what;
        } else {
            EXPECT_EQ(messages(), std::vector<std::wstring>{c.message}) << what;
            EXPECT_EQ(o.focusId, c.focus) << what;
            EXPECT_EQ(o.selStart, 0) << what;
            EXPECT_EQ(o.selEnd, c.selEnd) << what;
        }
    }
}

// The scale edit starts enabled, showing 99.996 as 100, and is disabled once the click handler
// runs with 914 ticked; the script presses no button and DoModal returns IDCANCEL.
TEST_F(PlotEditorsTest, AutomaticScaleCheckSwitchesTheScaleEdit) {
    Dlg_Sc_SetW dlg;
    dlg.AutoScale = 0;
    dlg.DefaultScale = 99.996;
    bool enabledBefore = false, enabledAfter = true;
    std::wstring shown;
    user->onDialog = [&](ui::DialogAccess&) {
        shown = dlg.getDlgItemText(878);
        enabledBefore = dlg.getDlgItem(878)->isWindowEnabled();
        // The check is hidden: the program ticks it and runs its click.
        dlg.checkDlgButton(914, 1);
        dlg.OnAutoScaleClick();
        enabledAfter = dlg.getDlgItem(878)->isWindowEnabled();
    };
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(shown, L"100");
    EXPECT_TRUE(enabledBefore);
    EXPECT_FALSE(enabledAfter);
}

// Both ends, 0 and 30, are accepted, as is 12.5; 30.5 and -1 bring the range message and put focus
// back on 879, which starts at 0.
TEST_F(PlotEditorsTest, FilterEditorAllowsZeroToThirtyPercent) {
    const struct {
        const wchar_t* percent;
        bool accepted;
    } cases[] = {{L"0", true}, {L"30", true}, {L"12.5", true}, {L"30.5", false}, {L"-1", false}};
    for (const auto& c : cases) {
        user->boxes.clear();
        Dlg_Filter dlg;
        const Outcome o = runEditor(*user, dlg, 879, {{879, c.percent}});
        EXPECT_EQ(o.caption, L"修改图纸过滤系数");
        EXPECT_EQ(o.shownAtStart, L"0");
        EXPECT_EQ(o.result, c.accepted ? ui::IDOK : ui::IDCANCEL) << c.percent;
        if (c.accepted) {
            EXPECT_EQ(dlg.FilterPercent, std::wcstod(c.percent, nullptr));
        } else {
            EXPECT_EQ(messages(), std::vector<std::wstring>{L"过滤比例应在 0 ~ 30 % 之间 !"}) << c.percent;
            EXPECT_EQ(o.focusId, 879);
        }
    }
}

// Blanks are trimmed only at the ends, so "  a b  " becomes "a b". An all-blank name is refused:
// the edit is emptied and focused, and FileName is empty after Cancel.
TEST_F(PlotEditorsTest, FileNameComesBackWithoutBlanksAroundItAndNeverEmpty) {
    {
        Dlg_FileName dlg;
        dlg.FileName = L"old";
        const Outcome o = runEditor(*user, dlg, 202, {{202, L"  a b  "}});
        EXPECT_EQ(o.result, ui::IDOK);
        EXPECT_EQ(o.caption, L"修改文件名");
        EXPECT_EQ(o.shownAtStart, L"old");
        EXPECT_EQ(dlg.FileName, L"a b");
    }
    Dlg_FileName dlg;
    std::wstring shownAfter;
    user->onDialog = [&](ui::DialogAccess& a) {
        a.setText(202, L"   ");
        a.click(ui::IDOK);
        shownAfter = dlg.getDlgItemText(202);
        EXPECT_EQ(ui::Wnd::getFocus(), dlg.getDlgItem(202));
    };
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(messages(), std::vector<std::wstring>{L"文件名不能为空 !"});
    EXPECT_EQ(shownAfter, L"");
    EXPECT_EQ(dlg.FileName, L"");
}

// "1,5" is refused during data exchange with the library's real-number message, before the
// editor's own check; Cancel with "-3" typed shows no box, as nothing is validated.
TEST_F(PlotEditorsTest, NonNumbersAreRefusedByTheExchangeAndCancelChecksNothing) {
    {
        Dlg_Sc_Set dlg;
        const Outcome o = runEditor(*user, dlg, 878, {{878, L"1,5"}});
        EXPECT_EQ(o.result, ui::IDCANCEL);
        EXPECT_EQ(messages(), std::vector<std::wstring>{ui::msgParseReal});
        EXPECT_EQ(o.focusId, 878);
    }
    user->boxes.clear();
    Dlg_Sc_Set dlg;
    user->onDialog = [&](ui::DialogAccess& a) {
        a.setText(878, L"-3");
        a.click(ui::IDCANCEL);
    };
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(user->boxes.empty());
}

} // namespace
