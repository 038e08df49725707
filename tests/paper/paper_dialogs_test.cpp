// The paper pickers through a scripted user: the chooser with the lengthened
// families heading its second column and the custom entry below, the mapping
// of a choice back to its item, the custom-paper dialog's checks, and the
// whole picking as an opener runs it.
#include "paper_ui_fixture.h"

#include "paper/paper.h"
#include "paper/paper_dialogs.h"

#include "ui/script_user.h"

#include <algorithm>

namespace {

// The pointer position that popups are placed against. Centred and proposed-entry placement below
// are computed from these coordinates.
const ui::Point kPointer{960, 500};

// The item order handed to the picker is five A sizes at 0 to 4, their five lengthened (加长) forms
// at 5 to 9, then C1, C2 and so on from index 10.
std::vector<std::wstring> PickerItems(int customCount) {
    std::vector<std::wstring> items = {L"A4",     L"A3",     L"A2",     L"A1",     L"A0",
                                       L"A4加长", L"A3加长", L"A2加长", L"A1加长", L"A0加长"};
    for (int i = 1; i <= customCount; ++i) items.push_back(L"C" + std::to_wstring(i));
    return items;
}

class PaperDialogs : public PaperUiTest {
protected:
    // Each test starts with the pointer at kPointer, because both the proposed-entry placement and
    // the centring of the popup are measured from it.
    void SetUp() override {
        PaperUiTest::SetUp();
        ui::setCursorPos(kPointer);
    }
    bool inTranscript(const std::wstring& line) const {
        return std::find(transcript.begin(), transcript.end(), line) != transcript.end();
    }
    // Returns the dialog control id of the focused window, or 0 when nothing has focus.
    static int focusedId() {
        ui::Wnd* focus = ui::Wnd::getFocus();
        return focus ? focus->getDlgCtrlID() : 0;
    }
};

// PickerItems(2) gives 12 items. With the custom entry there are 13 entries, which fill two
// columns of six rows with the custom entry below them.
TEST_F(PaperDialogs, LengthenedItemsHeadTheSecondColumnAndTheProposalStandsUnderThePointer) {
    Dlg_Options_Paper picker;
    picker.Title = L"选  择  纸  张";
    picker.ExtraColumns = 1;
    picker.Width = 240;
    picker.Items = PickerItems(2);
    picker.Chosen = 8; // "A1加长"
    int rows = 0;
    // MoveLengthenedItems fills rows with the column height and reorders Items so that C1 closes
    // the first column and the five lengthened sizes head the second, followed by C2.
    picker.MoveLengthenedItems(rows);
    ASSERT_EQ(rows, 6);
    // A1加长 moves from 8 to 9 because C1 now comes before the lengthened block.
    EXPECT_EQ(picker.Chosen, 9);

    ui::ChooserRequest shown;
    std::vector<Option_Item> entries;
    ui::Rect window;
    user->onChoose = [&](const ui::ChooserRequest& request) -> std::optional<int> {
        shown = request;
        entries = picker.Entries();
        window = picker.getWindowRect();
        // Returning 7 stands for the user picking the entry at position 7. DoModal stores it in
        // Chosen.
        return 7;
    };
    EXPECT_EQ(picker.DoModal(), ui::IDOK);

    EXPECT_EQ(shown.resourceId, 605);
    EXPECT_EQ(shown.title, L"选  择  纸  张");
    EXPECT_EQ(shown.items,
              (std::vector<std::wstring>{L"A4", L"A3", L"A2", L"A1", L"A0", L"C1", L"A4加长", L"A3加长",
                                         L"A2加长", L"A1加长", L"A0加长", L"C2", L"自 定 义 纸 张"}));
    EXPECT_EQ(shown.proposed, 9);

    // Two columns of six rows, the custom entry across the whole width below.
    EXPECT_EQ(picker.Width, 241);
    // Rows are 21 pixels apart and the first entry starts at y 22. C1 in the sixth row sits at 22
    // + 5 × 21 = 127, and the custom row at 148, so the height holds the six rows, the custom row,
    // one row above and 3 more.
    EXPECT_EQ(picker.Height, 21 * (6 + 2) + 3);
    ASSERT_EQ(entries.size(), 13u);
    // The columns are 118 wide with a 1-pixel gap, 1 to 118 and 120 to 237. That is why the custom
    // row spans 237 and the width became 241.
    EXPECT_EQ(entries[5].Rect(), ui::rectOf(1, 127, 118, 20));  // C1, foot of the left column
    EXPECT_EQ(entries[6].Rect(), ui::rectOf(120, 22, 118, 20)); // A4加长 heads the right one
    EXPECT_EQ(entries[12].Rect(), ui::rectOf(1, 148, 237, 20));
    EXPECT_EQ(entries[12].Caption, L"自 定 义 纸 张");
    EXPECT_EQ(entries[12].Index, 12);
    EXPECT_FALSE(entries[12].Current);
    EXPECT_TRUE(entries[9].Current);
    // The proposed entry (client coordinates, inside a one-pixel border) holds the pointer.
    ui::Rect proposed = entries[9].Rect();
    // Entry rectangles are in client coordinates. Offsetting by the window corner plus the 1-pixel
    // border gives screen coordinates, and the popup was placed so that the proposed entry covers
    // the pointer.
    proposed.offset(window.left + 1, window.top + 1);
    EXPECT_TRUE(proposed.contains(kPointer));

    // The second entry of the right column is "A3加长", item 6.
    EXPECT_EQ(picker.Chosen, 7);
    // MapChoiceToItem undoes the reordering with the same rows value: position 7, the second entry
    // of the right column, becomes item 6, A3加长, and Chosen is updated to match.
    EXPECT_EQ(picker.MapChoiceToItem(rows), 6);
    EXPECT_EQ(picker.Chosen, 6);
}

// With PickerItems(1) there are 11 items, so the custom entry is appended at position 11. Having
// no item of its own, it maps back to 11 unchanged.
TEST_F(PaperDialogs, TheCustomEntryIsChosenButNeverProposed) {
    // Eleven items: choosing the custom entry returns 11 and the mapping keeps it.
    ui::setUser(ui::ScriptUser::fromText(L"choose 11\n"));
    {
        Dlg_Options_Paper picker;
        picker.Title = L"选  择  纸  张";
        picker.ExtraColumns = 1;
        picker.Width = 240;
        picker.Items = PickerItems(1);
        int rows = 0;
        picker.MoveLengthenedItems(rows);
        EXPECT_EQ(picker.DoModal(), ui::IDOK);
        EXPECT_EQ(picker.Chosen, 11);
        EXPECT_EQ(picker.MapChoiceToItem(rows), 11);
        EXPECT_TRUE(inTranscript(L"choose \"选  择  纸  张\" -> 11 \"自 定 义 纸 张\""));
    }

    // Proposing the custom entry marks nothing and centres the popup (the
    // click above moved the pointer).
    ui::setUser(user);
    // The fixture's recording user comes back, and the pointer is reset because the scripted
    // choice above moved it.
    ui::setCursorPos(kPointer);
    Dlg_Options_Paper picker;
    picker.ExtraColumns = 1;
    picker.Width = 240;
    picker.Items = PickerItems(0);
    // With PickerItems(0), position 10 is the custom entry, so no entry is marked and the proposal
    // is -1.
    picker.Chosen = 10;
    std::vector<Option_Item> entries;
    ui::Rect window;
    user->onChoose = [&](const ui::ChooserRequest& request) -> std::optional<int> {
        EXPECT_EQ(request.proposed, -1);
        entries = picker.Entries();
        window = picker.getWindowRect();
        // Returning no choice cancels the chooser, so DoModal gives IDCANCEL.
        return std::nullopt;
    };
    EXPECT_EQ(picker.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(std::none_of(entries.begin(), entries.end(), [](const Option_Item& e) { return e.Current; }));
    // With nothing proposed the window is centred on the pointer: 241 wide, left at 960 − 120.
    EXPECT_EQ(window, ui::rectOf(960 - 241 / 2, 500 - picker.Height / 2, 241, picker.Height));
}

TEST_F(PaperDialogs, NewPaperOpensWithTheLastSizeAtThePointer) {
    // The dialog fills both edits from the remembered custom size, so these two values should
    // appear as its text.
    ZUzuz_Config.CustomPaperLong = 1000;
    ZUzuz_Config.CustomPaperShort = 707;
    ui::setCursorPos({700, 400});
    Dlg_New_Paper dialog;
    std::wstring caption, first, second;
    ui::Rect window;
    user->onDialog = [&](ui::DialogAccess& access) {
        caption = access.caption();
        first = dialog.getDlgItemText(Dlg_New_Paper::IDC_FIRST_SIDE);
        second = dialog.getDlgItemText(Dlg_New_Paper::IDC_SECOND_SIDE);
        window = dialog.getWindowRect();
    };
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(caption, L"自定义纸张");
    EXPECT_EQ(first, L"1000");
    EXPECT_EQ(second, L"707");
    EXPECT_EQ(window.left, 700 - window.width() / 2);
    EXPECT_EQ(window.top, 400 - window.height() / 2);
    EXPECT_EQ(dialog.m_OK.HotIcon.resourceId, 295);
    EXPECT_EQ(dialog.m_Cancel.HotIcon.resourceId, 298);
    EXPECT_EQ(dialog.m_OK.Cursor.resourceId, 709);
    // Cancelled: the remembered size stays.
    EXPECT_EQ(ZUzuz_Config.CustomPaperLong, 1000);
    EXPECT_EQ(ZUzuz_Config.CustomPaperShort, 707);
}

TEST_F(PaperDialogs, NewPaperChecksTheTypedSides) {
    const std::wstring notPositive = L"尺寸应大于 0 !";
    const std::wstring tooLarge = L"尺寸过大，不能超过 5080 mm (即200英寸) !";
    const std::wstring small = L"尺寸过小，小于50 mm。\n\n是否确认 ？";
    struct Case {
        const wchar_t* first;
        const wchar_t* second;
        std::vector<int> answers; // of the message boxes
        const std::wstring* box;  // the box shown, or none
        unsigned boxType;
        int result;
        // Control id 880 is the first-side edit and 879 the second, as the typed script in
        // ATypedSizeIsFoundOrAddedInThePaperList shows. Focus goes to the side that was refused.
        int focus; // the edit with the focus when the dialog stays open
        int storedLong, storedShort;
    };
    const unsigned info = ui::MB_OK | ui::MB_ICONINFORMATION;
    const unsigned question = ui::MB_YESNO | ui::MB_ICONINFORMATION;
    // Stored sides are whole millimetres with the fraction dropped: 841.7 × 594.9 is stored as 841
    // × 594. 5080 is allowed and 5081 is too large. Under 50 asks for confirmation: yes stores it,
    // no keeps the dialog open on the small side.
    const Case cases[] = {
        {L"841.7", L"594.9", {}, nullptr, 0, ui::IDOK, 0, 841, 594},
        {L"5080", L"5081", {ui::IDOK}, &tooLarge, info, ui::IDCANCEL, 879, 841, 594},
        {L"5081", L"100", {ui::IDOK}, &tooLarge, info, ui::IDCANCEL, 880, 841, 594},
        {L"0", L"100", {ui::IDOK}, &notPositive, info, ui::IDCANCEL, 880, 841, 594},
        {L"100", L"-2", {ui::IDOK}, &notPositive, info, ui::IDCANCEL, 879, 841, 594},
        // A side that would be stored as 0 mm is refused like 0.
        {L"0.5", L"100", {ui::IDOK}, &notPositive, info, ui::IDCANCEL, 880, 841, 594},
        {L"5080", L"40", {ui::IDYES}, &small, question, ui::IDOK, 0, 5080, 40},
        {L"5080", L"40", {ui::IDNO}, &small, question, ui::IDCANCEL, 879, 841, 594},
        {L"30.8", L"300", {ui::IDNO}, &small, question, ui::IDCANCEL, 880, 841, 594},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first, c.first + wcslen(c.first)));
        // Every case starts from 841 × 594, so a refused case shows the stored size unchanged.
        ZUzuz_Config.CustomPaperLong = 841;
        ZUzuz_Config.CustomPaperShort = 594;
        user->boxes.clear();
        user->answers.assign(c.answers.begin(), c.answers.end());
        Dlg_New_Paper dialog;
        int focus = -1;
        bool stayedOpen = false;
        // The handler types both sides and presses OK, then records whether the dialog ended and
        // which edit holds the focus while it is still open.
        user->onDialog = [&](ui::DialogAccess& access) {
            access.setText(Dlg_New_Paper::IDC_FIRST_SIDE, c.first);
            access.setText(Dlg_New_Paper::IDC_SECOND_SIDE, c.second);
            access.click(ui::IDOK);
            stayedOpen = !access.ended();
            focus = focusedId();
        };
        // A dialog that is still open when the handler returns ends as IDCANCEL.
        EXPECT_EQ(dialog.DoModal(), c.result);
        if (c.box) {
            ASSERT_EQ(user->boxes.size(), 1u);
            EXPECT_EQ(user->boxes[0].text, *c.box);
            EXPECT_EQ(user->boxes[0].caption, L"Korvix");
            EXPECT_EQ(user->boxes[0].type, c.boxType);
        } else {
            EXPECT_TRUE(user->boxes.empty());
        }
        EXPECT_EQ(stayedOpen, c.result != ui::IDOK);
        if (stayedOpen) {
            EXPECT_EQ(focus, c.focus);
        }
        EXPECT_EQ(ZUzuz_Config.CustomPaperLong, c.storedLong);
        EXPECT_EQ(ZUzuz_Config.CustomPaperShort, c.storedShort);
        if (c.result == ui::IDOK) {
            // FirstSide and SecondSide keep the typed fractions, while the remembered size holds
            // only whole millimetres.
            EXPECT_EQ(dialog.FirstSide, std::wcstod(c.first, nullptr));
            EXPECT_EQ(dialog.SecondSide, std::wcstod(c.second, nullptr));
        }
    }
}

// "59a" is not a number. The parse message is shown, the dialog stays open, and the stored short
// side keeps its value.
TEST_F(PaperDialogs, NewPaperRefusesATextThatIsNotANumber) {
    Dlg_New_Paper dialog;
    user->onDialog = [&](ui::DialogAccess& access) {
        access.setText(Dlg_New_Paper::IDC_SECOND_SIDE, L"59a");
        access.click(ui::IDOK);
        EXPECT_FALSE(access.ended());
    };
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, ui::msgParseReal);
    EXPECT_EQ(ZUzuz_Config.CustomPaperShort, 594);
}

class PaperPicking : public PaperDialogs {
protected:
    // Papers in use: one of the A1 family and three custom ones, one twice.
    void SetUp() override {
        PaperDialogs::SetUp();
        // The trailing comments give the name each paper is listed under.
        papers.push_back(std::make_unique<MyPaper>(1051, 594, true)); // KX_A1_Plus_1+1-4
        papers.push_back(std::make_unique<MyPaper>(900, 636));        // KX_900x636
        papers.push_back(std::make_unique<MyPaper>(1000, 707, true)); // KX_B1
        // A second 900 × 636 paper. The chooser below shows that size only once.
        papers.push_back(std::make_unique<MyPaper>(900, 636));
        papers.push_back(std::make_unique<MyPaper>(1200, 707)); // KX_B1_Plus_1200
        for (const auto& paper : papers) request.PapersInUse.push_back(paper.get());
        request.Title = Paper_PickerTitle(1, 4);
    }
    // Runs the whole picking with a scripted user built from the given text.
    Paper_PickerResult pick(const std::wstring& script) {
        ui::setUser(ui::ScriptUser::fromText(script));
        return Paper_RunPicker(request);
    }
    Paper_List papers;
    Paper_PickerRequest request;
};

TEST_F(PaperPicking, ItemsProposalAndChoices) {
    request.CurrentPaper = L"KX_A1_Plus_1+1-4";
    ui::ChooserRequest shown;
    user->onChoose = [&](const ui::ChooserRequest& r) -> std::optional<int> {
        shown = r;
        return 8;
    };
    // The first column holds the five A sizes plus 900x636 and B1, seven rows. The second holds
    // the lengthened five plus B1加长_1200. The current paper is a lengthened A1, so A1加长 at
    // position 10 is proposed.
    Paper_PickerResult result = Paper_RunPicker(request);
    // 13 items: two columns of seven, the lengthened families heading the second.
    EXPECT_EQ(shown.title, L"选  择  纸  张");
    EXPECT_EQ(shown.items, (std::vector<std::wstring>{L"A4", L"A3", L"A2", L"A1", L"A0", L"900x636", L"B1",
                                                      L"A4加长", L"A3加长", L"A2加长", L"A1加长", L"A0加长",
                                                      L"B1加长_1200", L"自 定 义 纸 张"}));
    EXPECT_EQ(shown.proposed, 10); // "A1加长"
    EXPECT_EQ(result.Result, Paper_PickerResult::PaperType);
    // Position 8 shows A3加长, which maps back to paper type 6 in the PickerItems order.
    EXPECT_EQ(result.Type, 6); // position 8 shows "A3加长"

    struct Case {
        const wchar_t* script;
        Paper_PickerResult::Kind kind;
        int type;
        const MyPaper* paper;
    } cases[] = {
        {L"choose 3\n", Paper_PickerResult::PaperType, 3, nullptr},
        {L"choose 6\n", Paper_PickerResult::Listed, -1, papers[2].get()},
        {L"choose 12\n", Paper_PickerResult::Listed, -1, papers[4].get()},
        {L"cancel\n", Paper_PickerResult::Cancelled, -1, nullptr},
        // The custom entry, then Cancel in the custom-paper dialog.
        {L"choose 13\ndialog 714\n  click 2\nend\n", Paper_PickerResult::Cancelled, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script, c.script + wcslen(c.script)));
        const Paper_PickerResult r = pick(c.script);
        EXPECT_EQ(r.Result, c.kind);
        EXPECT_EQ(r.Type, c.type);
        EXPECT_EQ(r.Paper, c.paper);
    }
}

TEST_F(PaperPicking, ATypedSizeIsFoundOrAddedInThePaperList) {
    const Paper_PickerResult result =
        pick(L"choose 13\ndialog 714\n  text 880 \"420.9\"\n  text 879 \"1189.6\"\n  click 1\nend\n");
    ASSERT_EQ(result.Result, Paper_PickerResult::Typed);
    EXPECT_EQ(result.FirstSide, 420);
    EXPECT_EQ(result.SecondSide, 1189);
    EXPECT_EQ(ZUzuz_Config.CustomPaperLong, 420);
    EXPECT_EQ(ZUzuz_Config.CustomPaperShort, 1189);
    EXPECT_TRUE(inTranscript(L"dialog 714 \"自定义纸张\""));

    Paper_List list;
    Paper_FillStandardList(list);
    bool added = true;
    // The standard list already holds a 420 × 1189 paper, so it is found rather than inserted, and
    // added turns false.
    const MyPaper* paper = Paper_FindOrInsert(list, result.FirstSide, result.SecondSide, &added);
    EXPECT_FALSE(added);
    EXPECT_EQ(paper->GetName(), L"KX_A2_Plus_1+1");
}

TEST_F(PaperPicking, CustomNamesFollowTheNamingStyleOncePerName) {
    // Style 5 writes every lengthened size of a series as "<series>+".
    papers.push_back(std::make_unique<MyPaper>(1300, 707)); // KX_B1_Plus_1300
    request.PapersInUse.push_back(papers.back().get());
    request.NameStyle = 5;
    request.CurrentPaper = L"KX_B1_Plus_1300";
    ui::ChooserRequest shown;
    user->onChoose = [&](const ui::ChooserRequest& r) -> std::optional<int> {
        shown = r;
        return r.proposed;
    };
    const Paper_PickerResult result = Paper_RunPicker(request);
    ASSERT_EQ(shown.items.size(), 14u);
    EXPECT_EQ(shown.items[12], L"B1+");
    EXPECT_EQ(shown.proposed, 12);
    EXPECT_EQ(result.Result, Paper_PickerResult::Listed);
    EXPECT_EQ(result.Paper, papers[4].get());
}

TEST_F(PaperPicking, ColumnsAndTitles) {
    EXPECT_EQ(Paper_PickerTitle(3, 3), L"统 一 修 改 纸 张");
    EXPECT_EQ(Paper_PickerTitle(2, 3), L"选  择  纸  张");
    EXPECT_EQ(Paper_PickerTitle(1, 1), L"选  择  纸  张");

    // The batch dialogs: one more column of 120 pixels for every 8 items
    // after the first 8, at most four; the frame library: two columns, 270
    // pixels together. Widths are fitted to equal columns.
    struct Case {
        int customPapers;
        bool library;
        int extraColumns;
        int width;
    } cases[] = {
        {0, false, 1, 241},  {6, false, 1, 241},  {7, false, 2, 360}, {14, false, 2, 360},
        {15, false, 3, 479}, {40, false, 3, 479}, {3, true, 1, 271},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.customPapers);
        Paper_List custom;
        Paper_PickerRequest r;
        for (int i = 0; i < c.customPapers; ++i) {
            custom.push_back(std::make_unique<MyPaper>(3000 + i, 1500));
            r.PapersInUse.push_back(custom.back().get());
        }
        r.LibraryLayout = c.library;
        int extraColumns = -1;
        int width = 0;
        user->onChoose = [&](const ui::ChooserRequest& request) -> std::optional<int> {
            // Ten standard sizes and the custom entry give 11, plus one per custom paper, since
            // each has a distinct long side of 3000 + i.
            EXPECT_EQ(request.items.size(), 11u + c.customPapers);
            // Nothing proposed: the popup is centred under the pointer.
            if (auto* picker = dynamic_cast<Dlg_Options_Paper*>(ui::windowFromPoint(ui::getCursorPos()))) {
                // When the window under the pointer is not a picker, extraColumns stays -1 and the
                // checks below fail.
                extraColumns = picker->ExtraColumns;
                width = picker->Width;
            }
            return std::nullopt;
        };
        EXPECT_EQ(Paper_RunPicker(r).Result, Paper_PickerResult::Cancelled);
        EXPECT_EQ(extraColumns, c.extraColumns);
        EXPECT_EQ(width, c.width);
    }
}

} // namespace
