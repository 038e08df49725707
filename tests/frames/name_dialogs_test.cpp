// The numbering and order dialogs: the live examples, the drawing's own name
// as the prefix, the start number being typed, the order picker, and the
// renumbering of drawing numbers written back row by row.

#include "tk_entry_support.h"

#include "frames/name_dialogs.h"
#include "frames/plot_drawing2.h"

#include "ui/controls.h"
#include "ui/resources.h"

#include "os/file_system.h"

namespace framestest {
namespace {

using NameDialogsTest = EntryTest;

// Text of the live example control, which the dialog rewrites after each edit.
std::wstring example(ui::DialogAccess& a) {
    return a.dialog().getDlgItemText(Name_NumberingDialog::IDC_EXAMPLE);
}
// The expected example: the heading, then each row after a blank line, since rows are joined with
// two line breaks.
std::wstring lines(std::initializer_list<const wchar_t*> texts) {
    std::wstring out = L"示   例";
    for (const wchar_t* t : texts) out += std::wstring(L"\n\n") + t;
    return out;
}
// True when the order picture holds the bitmap loaded from that resource id; false when the
// control is missing.
bool shows(ui::DialogAccess& a, int bitmap) {
    auto* picture = a.dialog().dlgItem<ui::Static>(Name_OrderPicker::IDC_PICTURE);
    return picture && picture->getBitmap() == ui::loadBitmapResource(bitmap);
}
// The picture's rectangle in dialog client coordinates; the click and hover points below are built
// from it.
ui::Rect pictureRect(ui::DialogAccess& a) {
    ui::Rect r = a.dialog().getDlgItem(Name_OrderPicker::IDC_PICTURE)->getWindowRect();
    a.dialog().screenToClient(r);
    return r;
}

TEST_F(NameDialogsTest, NameRuleShowsTheDrawingsNameForItsPlaceholderAndStoresThePlaceholderAgain) {
    ASSERT_EQ(os::createFolders(L"C:\\Dwg"), os::Status::ok);
    ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"C:\\Dwg\\Plan01.dwg"), cad::Status::ok);
    std::wstring shown, caption;
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        shown = a.dialog().getDlgItemText(Name_NumberingDialog::IDC_PREFIX);
        caption = a.caption();
        a.click(ui::IDOK);
    });
    Dlg_Name_Rule dialog;
    dialog.Prefix = L"???";
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(shown, L"Plan01");
    EXPECT_EQ(caption, L"文件命名规则设置");
    EXPECT_EQ(dialog.Prefix, L"???");

    // The name typed in any case stands for the drawing too.
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        a.setText(Name_NumberingDialog::IDC_PREFIX, L"PLAN01");
        a.click(ui::IDOK);
    });
    Dlg_Name_Rule again;
    // A new dialog starts with the prefix File.
    EXPECT_EQ(again.Prefix, L"File");
    EXPECT_EQ(again.DoModal(), ui::IDOK);
    EXPECT_EQ(again.Prefix, L"???");
}

// The first example uses the defaults, prefix File and two-digit numbers, showing rows 1 to 3, 11
// and 12 with the rows between elided.
TEST_F(NameDialogsTest, NameRuleExampleNamesThePapersAndFollowsEveryChange) {
    std::vector<std::wstring> seen;
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        seen.push_back(example(a));
        // This prefix placeholder is replaced row by row with that row's paper and size:
        // A1(841x594) for rows 1 and 2, and A2(594x420) from row 3 on.
        a.setText(Name_NumberingDialog::IDC_PREFIX, L"纸张尺寸_");
        seen.push_back(example(a));
        a.setText(Name_NumberingDialog::IDC_SUFFIX, L"_纸张?");
        // In the suffix the placeholder becomes only the paper, and index 0 of the digit list
        // drops the zero padding, so 01 shows as 1.
        a.select(Name_NumberingDialog::IDC_DIGITS, 0);
        seen.push_back(example(a));
        a.click(ui::IDCANCEL);
    });
    Dlg_Name_Rule dialog;
    // Cancel is used because the examples were already read while the dialog was open.
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], lines({L"File01", L"File02", L"File03", L"..........", L"File11", L"File12"}));
    EXPECT_EQ(seen[1], lines({L"A1(841x594)_01", L"A1(841x594)_02", L"A2(594x420)_03", L"..........",
                              L"A2(594x420)_11", L"A2(594x420)_12"}));
    EXPECT_EQ(seen[2], lines({L"A1(841x594)_1_A1", L"A1(841x594)_2_A1", L"A2(594x420)_3_A2", L"..........",
                              L"A2(594x420)_11_A2", L"A2(594x420)_12_A2"}));
}

TEST_F(NameDialogsTest, AStartNumberIsTakenOnceItIsANumber) {
    std::vector<std::wstring> seen;
    std::size_t boxesAfterMinus = 99;
    bool openAfterRefusal = false;
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        a.setText(Name_NumberingDialog::IDC_PREFIX, L"");
        // A lone minus counts as a number not yet finished: no message appears, and the example
        // still starts at 01.
        a.setText(Name_NumberingDialog::IDC_START, L"-");
        boxesAfterMinus = user_->boxes.size();
        seen.push_back(example(a));
        // With start -3, row n shows -3 + n - 1, so rows 11 and 12 show 07 and 08; only the
        // non-negative numbers are padded.
        a.setText(Name_NumberingDialog::IDC_START, L"-3");
        seen.push_back(example(a));
        // Not a number: the standard refusal, and the example stays.
        a.setText(Name_NumberingDialog::IDC_START, L"-3x");
        // Typing -3x raises the parse message once, and the example keeps the last valid start.
        seen.push_back(example(a));
        // OK with -3x shows the message a second time and keeps the dialog open, which makes two
        // messages in all.
        a.click(ui::IDOK);
        openAfterRefusal = !a.ended();
        a.setText(Name_NumberingDialog::IDC_START, L"-3");
        a.click(ui::IDOK);
    });
    Dlg_Name_Rule dialog;
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(boxesAfterMinus, 0u);
    const std::wstring minus3 = lines({L"-3", L"-2", L"-1", L"..........", L"07", L"08"});
    EXPECT_EQ(seen, (std::vector<std::wstring>{lines({L"01", L"02", L"03", L"..........", L"11", L"12"}),
                                               minus3, minus3}));
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(user_->boxTexts(), (std::vector<std::wstring>{ui::msgParseInt, ui::msgParseInt}));
    EXPECT_EQ(dialog.StartNumber, -3);
    // The emptied prefix is stored as empty, not replaced by the default.
    EXPECT_EQ(dialog.Prefix, L"");
}

// With start 2147483647, rows 3 and 12 are start + 2 and start + 11, which lie past the int range,
// yet they print without wrapping.
TEST_F(NameDialogsTest, ExampleNumbersNearTheTopOfTheIntRangeDoNotOverflow) {
    std::wstring seen;
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        seen = example(a);
        a.click(ui::IDOK);
    });
    Dlg_TuHao dialog;
    dialog.Prefix = L"S-";
    dialog.StartNumber = 2147483647;
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(seen, lines({L"S-2147483647", L"S-2147483648", L"S-2147483649", L"..........", L"S-2147483657",
                           L"S-2147483658"}));
    // NumberOf counts from 0, so NumberOf(2) is the third row, the same text as the third example
    // line.
    EXPECT_EQ(dialog.NumberOf(2), L"S-2147483649");
}

// With InsertNumber 0 the example shows only the prefix and the placeholder, and every listed
// field but 216 is disabled; checking the box enables the six.
TEST_F(NameDialogsTest, NoSetWithoutTheNumberShowsOnlyThePrefixAndGreysTheNumberFields) {
    std::wstring off, on, withColon;
    std::vector<bool> enabled;
    bool greyed = false, plain = false;
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        EXPECT_EQ(a.caption(), L"序号、顺序设置");
        off = example(a);
        for (int id : {217, 261, 886, 230, 901, 902, 216})
            enabled.push_back(a.dialog().getDlgItem(id)->isWindowEnabled());
        greyed = shows(a, 724); // order 2 by priority and number: the greyed picture
        a.check(Dlg_No_Set::IDC_INSERT_NUMBER, 1);
        on = example(a);
        for (int id : {217, 261, 886, 230, 901, 902})
            enabled.push_back(a.dialog().getDlgItem(id)->isWindowEnabled());
        // The colon is left out of the example, but the prefix is stored with it.
        a.setText(Name_NumberingDialog::IDC_PREFIX, L"P:1-");
        withColon = example(a);
        // Checking by-position sets OrderChoice to 1 and shows the plain picture, while PlotOrder
        // stays 2.
        a.check(Dlg_No_Set::IDC_BY_POSITION, 1);
        plain = shows(a, 748);
        a.click(ui::IDOK);
    });
    Dlg_No_Set dialog;
    dialog.InsertNumber = 0;
    dialog.Prefix = L"S";
    dialog.PlotOrder = 2;
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(off, lines({L"Sxxxxxxx", L"Sxxxxxxx", L"Sxxxxxxx", L"..........", L"Sxxxxxxx", L"Sxxxxxxx"}));
    // Six fields are disabled and 216 enabled before the check; the six are enabled after it.
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false, false, true, true, true, true,
                                          true, true, true}));
    EXPECT_TRUE(greyed);
    EXPECT_EQ(on, lines({L"S01_xxxxxxx", L"S02_xxxxxxx", L"S03_xxxxxxx", L"..........", L"S11_xxxxxxx",
                         L"S12_xxxxxxx"}));
    EXPECT_EQ(withColon, lines({L"P1-01_xxxxxxx", L"P1-02_xxxxxxx", L"P1-03_xxxxxxx", L"..........",
                                L"P1-11_xxxxxxx", L"P1-12_xxxxxxx"}));
    EXPECT_TRUE(plain);
    EXPECT_EQ(dialog.Prefix, L"P:1-");
    EXPECT_EQ(dialog.InsertNumber, 1);
    EXPECT_EQ(dialog.OrderChoice, 1);
    EXPECT_EQ(dialog.PlotOrder, 2);
}

// The picker starts at order 1; a click left of the centre steps down and one right of it steps
// up, wrapping between 1 and 9.
TEST_F(NameDialogsTest, TheOrderPickerStepsAroundAndFollowsTheTopStrip) {
    std::vector<int> orders;
    bool firstPicture = false, lastPicture = false;
    std::wstring caption;
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        auto& d = dynamic_cast<Dlg_SortType&>(a.dialog());
        caption = a.caption();
        firstPicture = shows(a, 747);
        const ui::Rect r = pictureRect(a);
        const int middleY = (r.top + r.bottom) / 2;
        a.clickAt({(r.left + r.right) / 2 - 5, middleY}); // left of the middle on order 1
        orders.push_back(d.Picker.Order);
        lastPicture = shows(a, 746);
        a.clickAt({(r.left + r.right) / 2 + 5, middleY}); // right of the middle on order 9
        orders.push_back(d.Picker.Order);
        // Along the top strip from left to right.
        for (int x = r.left; x <= r.right; ++x) {
            // Hovering along the top strip from left to right selects orders 2 to 9 in turn; only
            // changes are recorded.
            a.moveMouse({x, r.top + 5});
            if (d.Picker.Order != orders.back()) orders.push_back(d.Picker.Order);
        }
        a.click(ui::IDOK);
    });
    Dlg_SortType dialog;
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(caption, L"选择打印顺序");
    EXPECT_TRUE(firstPicture);
    EXPECT_TRUE(lastPicture);
    EXPECT_EQ(orders, (std::vector<int>{9, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // OK keeps the order selected by the last hover.
    EXPECT_EQ(dialog.PlotOrder, 9);

    // The cursors tell which way a click steps; Cancel keeps the order.
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        const ui::Rect r = pictureRect(a);
        // Near the left edge the left cursor shows, and near the right edge the right one.
        a.moveMouse({r.left + 10, (r.top + r.bottom) / 2});
        EXPECT_EQ(ui::getCursor().resourceId, Name_OrderPicker::CursorLeft);
        a.moveMouse({r.right - 10, (r.top + r.bottom) / 2});
        EXPECT_EQ(ui::getCursor().resourceId, Name_OrderPicker::CursorRight);
        a.click(Name_OrderPicker::IDC_PICTURE);
        a.click(ui::IDCANCEL);
    });
    Dlg_SortType again;
    again.PlotOrder = 12; // out of range: shown as 9
    EXPECT_EQ(again.DoModal(), ui::IDCANCEL);
    // Cancel leaves PlotOrder at 12, not the 9 that was shown.
    EXPECT_EQ(again.PlotOrder, 12);
}

// Three rows with the drawing numbers S-07, X and S-1 share one definition whose naming rule is
// A_B.
TEST_F(NameDialogsTest, RenumberingStartsFromTheFirstRowAndWritesTheRowsInOrder) {
    auto def = std::make_shared<TK_Customization>();
    def->NamingRule = L"A_B";
    std::vector<std::unique_ptr<Plot_Drawing2>> records;
    for (const wchar_t* number : {L"S-07", L"X", L"S-1"}) {
        records.push_back(std::make_unique<Plot_Drawing2>());
        records.back()->FieldText[0] = number;
        records.back()->FieldText[1] = L"B";
        records.back()->Definition = def;
        records.back()->PlotScale = 1;
    }
    std::wstring prefix, start;
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        prefix = a.dialog().getDlgItemText(Name_NumberingDialog::IDC_PREFIX);
        start = a.dialog().getDlgItemText(Name_NumberingDialog::IDC_START);
        // The prefix and start come from the first row, S-07 split into S- and 7; the digit choice
        // 1 gives two-digit numbers S-07, S-08 and S-09.
        a.select(Name_NumberingDialog::IDC_DIGITS, 1);
        a.click(ui::IDOK);
    });
    std::vector<std::wstring> written;
    // The writer is called with field 1 for the drawing number, which is held in FieldText[0];
    // returning true lets the row take the text.
    const auto write = [&](Plot_Drawing2& r, int field, const std::wstring& text) {
        written.push_back(std::to_wstring(field) + L":" + text);
        (void)r;
        return true;
    };
    std::vector<Plot_Drawing2*> rows{records[0].get(), records[1].get(), records[2].get()};
    EXPECT_TRUE(Name_RenumberDrawings(nullptr, rows, write));
    EXPECT_EQ(prefix, L"S-");
    EXPECT_EQ(start, L"7");
    // The rows read S-07, S-08, S-09; the first stood already.
    EXPECT_EQ(written, (std::vector<std::wstring>{L"1:S-08", L"1:S-09"}));
    // Accepted rows are updated in place and their ComposedName is rebuilt from the rule; the
    // first row, already S-07, never reaches the writer.
    EXPECT_EQ(records[0]->FieldText[0], L"S-07");
    EXPECT_EQ(records[1]->FieldText[0], L"S-08");
    EXPECT_EQ(records[2]->FieldText[0], L"S-09");
    EXPECT_EQ(records[1]->ComposedName, L"S-08_B"); // the rule names the drawing number

    // A row the writer refuses keeps its number; Cancel writes nothing.
    records[0]->FieldText[0] = L"结施-3";
    // The first row now reads 结施-3, giving prefix 结施- and start 3; with suffix a the rows become
    // 结施-03a, 结施-04a and 结施-05a.
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        a.setText(Name_NumberingDialog::IDC_SUFFIX, L"a");
        a.click(ui::IDOK);
    });
    written.clear();
    const auto refuse = [&](Plot_Drawing2&, int, const std::wstring& text) {
        written.push_back(text);
        return false;
    };
    // Every row is offered, the first included because 结施-3 differs from 结施-03a; refused rows keep
    // their numbers, and the call still returns true.
    EXPECT_TRUE(Name_RenumberDrawings(nullptr, rows, refuse));
    EXPECT_EQ(written, (std::vector<std::wstring>{L"结施-03a", L"结施-04a", L"结施-05a"}));
    EXPECT_EQ(records[0]->FieldText[0], L"结施-3");
    user_->dialogs.push_back([&](ui::DialogAccess& a) { a.click(ui::IDCANCEL); });
    // Cancel returns false before any row reaches the writer, so the three earlier texts stay the
    // only ones written.
    EXPECT_FALSE(Name_RenumberDrawings(nullptr, rows, refuse));
    EXPECT_EQ(written.size(), 3u);
}

} // namespace
} // namespace framestest
