// The frame library manager: the list of definitions with its red cells,
// sorting, deleting and new entries; the catalogue page with its row-height
// check, text pick, columns and preview; the other-settings page with its
// examples; OK, Cancel, import and export, and the definitions that frames
// still hold across them.

#include "tk_entry_support.h"

#include "frames/frame_records.h"
#include "frames/tk_define_dialog.h"
#include "frames/tk_set_dialog.h"

#include "core/app_folders.h"
#include "core/cad_helper.h"
#include "core/settings_storage.h"
#include "paper/paper_names.h"

#include "cad/text.h"
#include "os/file_stream.h"
#include "os/file_system.h"

#include "ui/screen.h"

namespace framestest {
namespace {

// The entry user that also answers message boxes from a queue and file
// dialogs with one path.
class ManagerUser : public EntryUser {
public:
    // Answers for message boxes, taken from the front one per box; once the queue is empty, a box
    // gets no answer.
    std::deque<int> answers;
    // Returned for every file dialog, so import and export both see the same path; it stays unset
    // until a test assigns it.
    std::optional<std::wstring> path;

    // Every box is recorded in boxes before any answer is taken, so a test can check a box's text
    // even when the queue has run dry.
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        if (answers.empty()) return std::nullopt;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The request is ignored, so a file dialog gets the same path whatever its title or filter.
    std::optional<std::wstring> file(const ui::FileDialogRequest&) override { return path; }
};

// Fixture that makes one ManagerUser answer both the ui layer and the base fixture, and creates
// the folders the library file and the share tests need before any test saves or writes.
class ManagerTest : public EntryTest {
protected:
    void SetUp() override {
        EntryTest::SetUp();
        // A fatal failure in the base setup stops here, so no user is installed over a half-built
        // fixture.
        if (HasFatalFailure()) return;
        user = std::make_shared<ManagerUser>();
        // The same object goes to user_ and to ui::setUser, so dialogs, answers and typed input
        // queued through either one share a single queue.
        user_ = user;
        ui::setUser(user);
        App_DataFolder = L"C:\\Users\\user\\AppData\\Roaming\\Korvix";
        ASSERT_EQ(os::createFolders(App_DataFolder), os::Status::ok);
        ASSERT_EQ(os::createFolders(L"C:\\share"), os::Status::ok);
    }

    // Only the block name, sort priority (default 1) and naming rule (default empty) are set;
    // every other field keeps the TK_Customization default.
    static std::shared_ptr<TK_Customization> definition(const std::wstring& block, int priority = 1,
                                                        const std::wstring& rule = L"") {
        auto d = std::make_shared<TK_Customization>();
        d->BlockName = block;
        d->SortPriority = priority;
        d->NamingRule = rule;
        return d;
    }
    // Puts the definitions into the library and its file.
    static void store(std::vector<std::shared_ptr<TK_Customization>> definitions) {
        ::TK_Library.Definitions = std::move(definitions);
        // An ASSERT inside a void helper returns only from store, but a failed save still marks
        // the test as failed.
        ASSERT_TRUE(::TK_Library.Save(false, false));
    }
    // The names come from the in-memory library; to see what a file holds, a caller must Load
    // first, as the OK test does.
    static std::vector<std::wstring> blockNames() {
        std::vector<std::wstring> names;
        for (const auto& d : ::TK_Library.Definitions) names.push_back(d->BlockName);
        return names;
    }
    // Runs the manager; the action acts on it.
    std::intptr_t run(std::function<void(ui::DialogAccess&, Dlg_TK_Define&)> act) {
        // push_front puts the action ahead of any dialogs queued earlier, so it handles the
        // manager, and those queued ones answer the nested dialogs the manager opens.
        user->dialogs.push_front(
            [act](ui::DialogAccess& a) { act(a, static_cast<Dlg_TK_Define&>(a.dialog())); });
        Dlg_TK_Define dialog;
        // The DoModal result is returned so tests can check whether the manager closed with OK.
        return dialog.DoModal();
    }
    static std::wstring cell(Dlg_TK_Define& m, int row, int column) {
        return m.m_Page1.m_List.getItemText(row, column);
    }
    static bool red(Dlg_TK_Define& m, int row, int column) {
        return m.m_Page1.m_List.IsHighlighted(row, column);
    }
    // Every cell gets a trailing bar, so rows "a" and "b" give "a|b|" and an empty list gives "".
    static std::wstring columnTexts(Dlg_TK_Define& m, int column) {
        std::wstring texts;
        for (int row = 0; row < m.m_Page1.m_List.getItemCount(); ++row) texts += cell(m, row, column) + L"|";
        return texts;
    }

    std::shared_ptr<ManagerUser> user;
};

// ---- the manager itself -----------------------------------------------------------------

TEST_F(ManagerTest, TabsButtonsAndTheNewButtonOnTheListPageOnly) {
    // One visibility value for each of the four tab selections, in order.
    std::vector<bool> newShown;
    std::wstring tabs;
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        EXPECT_EQ(a.caption(), L"图框信息库管理");
        for (int i = 0; i < 3; ++i) tabs += m.tabControl()->getItemText(i) + L"|";
        // The return to page 0 at the end checks that the button comes back, not just that it
        // starts shown.
        for (int page : {0, 1, 2, 0}) {
            a.select(Dlg_TK_Define::IDC_TAB, page);
            EXPECT_EQ(m.ShownPage, page);
            newShown.push_back(m.getDlgItem(Dlg_TK_Define::IDC_NEW)->isWindowVisible());
        }
        EXPECT_EQ(m.m_Page1.m_ToolTip.getText(&m.m_Page1.m_List), L"双击空白处录入新图框");
        a.click(ui::IDCANCEL);
    });
    // The tab texts carry their padding spaces and are compared exactly.
    EXPECT_EQ(tabs, L"  图框信息录入    |  目录生成配置    |  其  它    |");
    EXPECT_EQ(newShown, (std::vector<bool>{true, false, false, true}));
}

TEST_F(ManagerTest, OkWritesTheLibraryAndCancelReadsItBack) {
    // store writes both memory and the file, so that Cancel has a file to read back.
    store({definition(L"TK-A1"), definition(L"TK-A2")});
    // DEL, then Cancel: the definition is back
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        // Column 4 of a row is the DEL cell, and one click removes the row at once; the remaining
        // row is renumbered to a padded "1".
        a.clickCell(Dlg_TK_Define1::IDC_LIST, 0, 4);
        EXPECT_EQ(columnTexts(m, 1), L"TK-A2|");
        EXPECT_EQ(columnTexts(m, 0), L"   1|");
        a.click(ui::IDCANCEL);
    });
    // After Cancel the in-memory library matches the file again.
    EXPECT_EQ(blockNames(), (std::vector<std::wstring>{L"TK-A1", L"TK-A2"}));
    // DEL, then OK: gone from the file as well
    run([&](ui::DialogAccess& a, Dlg_TK_Define&) {
        a.clickCell(Dlg_TK_Define1::IDC_LIST, 0, 4);
        a.click(ui::IDOK);
    });
    ::TK_Library.Load(false);
    EXPECT_EQ(blockNames(), (std::vector<std::wstring>{L"TK-A2"}));
    EXPECT_TRUE(user->boxes.empty());
}

TEST_F(ManagerTest, FailedWritesAreToldOnExportAndOnOk) {
    // export to a file that cannot be written: the message names it, the dialog stays
    const std::wstring locked = L"C:\\share\\locked.tk";
    // The target exists and is read-only, so the export's write fails.
    ASSERT_EQ(os::writeFile(locked, "old\r\n"), os::Status::ok);
    ASSERT_EQ(os::setReadOnly(locked, true), os::Status::ok);
    user->path = locked;
    bool openAfterExport = false;
    // The library is saved before it is made read-only, so the file exists and only the later
    // write at OK fails.
    ASSERT_TRUE(::TK_Library.Save(false, false));
    ASSERT_EQ(os::setReadOnly(TkLib_LibraryPath(), true), os::Status::ok);
    // Even with the library write failing, the manager still ends with IDOK.
    EXPECT_EQ(run([&](ui::DialogAccess& a, Dlg_TK_Define&) {
                  a.click(Dlg_TK_Define::IDC_EXPORT);
                  // A failed export leaves the dialog open.
                  openAfterExport = !a.ended();
                  a.click(ui::IDOK);
              }),
              ui::IDOK);
    EXPECT_TRUE(openAfterExport);
    // OK with a library file that cannot be written tells it too, and closes
    EXPECT_EQ(user->boxTexts(), (std::vector<std::wstring>{Cfg_WriteFailureText(locked),
                                                           Cfg_WriteFailureText(TkLib_LibraryPath())}));
}

TEST_F(ManagerTest, FramesKeepTheirDefinitionsAcrossCancelImportAndDelete) {
    store({definition(L"TK-A1"), definition(L"TK-A2"), definition(L"TK-A3")});
    // what the frames of an open list by definition hold
    std::vector<std::shared_ptr<const TK_Customization>> held(::TK_Library.Definitions.begin(),
                                                              ::TK_Library.Definitions.end());
    run([&](ui::DialogAccess& a, Dlg_TK_Define&) {
        a.clickCell(Dlg_TK_Define1::IDC_LIST, 2, 4); // delete
        a.click(ui::IDCANCEL);                       // read back
    });
    user->path = TkLib_LibraryPath();
    // The one IDNO answers the question that the import asks; its text is not checked here.
    user->answers = {ui::IDNO}; // do not keep the held definitions
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        // The import reads the library's own file back in.
        a.click(Dlg_TK_Define::IDC_IMPORT);
        EXPECT_EQ(columnTexts(m, 1), L"TK-A1|TK-A2|TK-A3|");
        a.click(ui::IDOK);
    });
    EXPECT_EQ(blockNames(), (std::vector<std::wstring>{L"TK-A1", L"TK-A2", L"TK-A3"}));
    std::vector<std::wstring> names;
    for (const auto& d : held) names.push_back(d->BlockName);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"TK-A1", L"TK-A2", L"TK-A3"}));
    // After the import each index holds a different object from the one held, yet the held ones
    // still carry their block names, so the manager replaces definitions instead of changing
    // shared ones.
    for (std::size_t i = 0; i < held.size(); ++i) EXPECT_NE(held[i].get(), ::TK_Library.Definitions[i].get());
}

// ---- the list of definitions ------------------------------------------------------------

TEST_F(ManagerTest, ListShowsRuleChecksAndPapersInRed) {
    // The rule contains A but no field range is given, which yields the missing-range note; the
    // same rule on a dynamic block adds the dynamic mark before the note.
    auto ruleNoRange = definition(L"A", 1, L"A_B_T_C");
    auto dynamic = definition(L"B", 1, L"A_B_T_C");
    dynamic->IsDynamicBlock = 1;
    auto wide = definition(L"C", 1, L"T");
    // 5100 is marked red and 5080 below is not, so the paper check accepts 5080 and rejects 5100.
    wide->Paper = MyPaper(5100, 841);
    auto limit = definition(L"D", 1, L"AA_T");
    limit->Paper = MyPaper(5080, 841);
    auto dynamicOk = definition(L"E", 4, L"A");
    dynamicOk->IsDynamicBlock = 1;
    // The dynamic definition with ranges set shows only the dynamic mark and no red.
    dynamicOk->FieldRanges[0] = cad::Extents3d({0, 0, 0}, {10, 5, 0});
    dynamicOk->StampRanges[3] = cad::Extents3d({0, 0, 0}, {10, 5, 0});
    store({ruleNoRange, dynamic, wide, limit, dynamicOk});
    const std::wstring missing = L"文件命名中包含图号(A)，但图框信息录入时未录入图号范围";
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        // For each row: the note expected in column 16, whether the rule cells (5 and 16) are red,
        // and whether the paper cell (2) is red.
        const struct {
            int row;
            std::wstring note;
            bool ruleRed, paperRed;
        } rows[] = {
            {0, missing, true, false}, {1, L"动态图框 " + missing, true, false}, {2, L"", false, true},
            {3, L"", false, false},    {4, L"动态图框", false, false},
        };
        for (const auto& r : rows) {
            EXPECT_EQ(cell(m, r.row, 16), r.note) << r.row;
            EXPECT_EQ(red(m, r.row, 5), r.ruleRed) << r.row;
            EXPECT_EQ(red(m, r.row, 16), r.ruleRed) << r.row;
            EXPECT_EQ(red(m, r.row, 2), r.paperRed) << r.row;
        }
        EXPECT_EQ(cell(m, 4, 3), L"5");
        EXPECT_EQ(cell(m, 4, 4), L"DEL");
        EXPECT_EQ(cell(m, 4, 6), L"√");
        EXPECT_EQ(cell(m, 4, 7), L"");
        EXPECT_EQ(cell(m, 4, 15), L"√");
        EXPECT_EQ(m.m_Page1.m_List.HoverColumns, (std::vector<int>{2, 3, 4, 5}));
        a.click(ui::IDCANCEL);
    });
}

TEST_F(ManagerTest, HeaderClicksSortAscendingThenDescendingAndColumnFourNot) {
    // b and c share priority 2, so the sort's handling of equal keys can be seen.
    store({definition(L"b", 2), definition(L"a", 0), definition(L"c", 2), definition(L"d", 8)});
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        a.clickHeader(Dlg_TK_Define1::IDC_LIST, 3);
        EXPECT_EQ(columnTexts(m, 1), L"a|b|c|d|");
        a.clickHeader(Dlg_TK_Define1::IDC_LIST, 3);
        // Descending keeps b ahead of c, so equal priorities are not swapped when the order flips.
        EXPECT_EQ(columnTexts(m, 1), L"d|b|c|a|"); // equal priorities keep their order
        // A click on the DEL column header changes nothing.
        a.clickHeader(Dlg_TK_Define1::IDC_LIST, 4);
        EXPECT_EQ(columnTexts(m, 1), L"d|b|c|a|");
        a.click(ui::IDOK);
    });
    // OK stores the definitions in the order the list shows.
    EXPECT_EQ(blockNames(), (std::vector<std::wstring>{L"d", L"b", L"c", L"a"}));
}

TEST_F(ManagerTest, PriorityAndRuleCellsEditTheDefinition) {
    store({definition(L"TK-A1", 1, L"A")});
    // "7" answers the priority chooser that clicking column 3 opens.
    user->choices = {L"7"};
    // Queued after the manager's own action, this answers the naming-rule dialog by typing into
    // control 216 and confirming.
    user->dialogs.push_back([](ui::DialogAccess& a) {
        a.setText(216, L"B_T");
        a.click(ui::IDOK);
    });
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        // Rule "A" with no ranges is red before any edit.
        EXPECT_TRUE(red(m, 0, 5));
        a.clickCell(Dlg_TK_Define1::IDC_LIST, 0, 3);
        EXPECT_EQ(cell(m, 0, 3), L"7");
        a.clickCell(Dlg_TK_Define1::IDC_LIST, 0, 5);
        EXPECT_EQ(cell(m, 0, 5), L"B_T");
        // The new rule B_T now lacks a B range, so the note names B instead of A.
        EXPECT_EQ(cell(m, 0, 16), L"文件命名中包含版次(B)，但图框信息录入时未录入版次范围");
        a.click(ui::IDCANCEL);
    });
    // Only the priority cell opened a chooser, and it proposed the current priority of 1.
    ASSERT_EQ(user->choosers.size(), 1u);
    EXPECT_EQ(user->choosers[0].title, L"排序优先级别");
    EXPECT_EQ(user->choosers[0].proposed, 1);
}

TEST_F(ManagerTest, DoubleClickOnTheEmptyAreaStartsAnEntryAndOnARowNot) {
    // The point lies 20 pixels inside the list's lower-left corner, below any row.
    auto doubleClickEmpty = [](ui::DialogAccess& a, Dlg_TK_Define& m) {
        ui::Rect list = m.m_Page1.m_List.getWindowRect();
        // The list rectangle comes in screen coordinates and is converted to the dialog's client
        // coordinates that doubleClickAt takes.
        m.screenToClient(list);
        a.doubleClickAt({list.left + 20, list.bottom - 20});
    };
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        doubleClickEmpty(a, m);
        a.click(ui::IDCANCEL);
    });
    // Nothing is typed for the pick, so the prompt appears and the empty pick is reported in one
    // box.
    EXPECT_TRUE(saw(L"选择图框对应的图块："));
    EXPECT_EQ(user->boxTexts(), (std::vector<std::wstring>{L"未选择到图框对应的图块 !"}));

    store({definition(L"TK-A1")});
    // Clearing the command line makes the next check see only what the second run prints.
    cad::clearCommandLineText();
    run([&](ui::DialogAccess& a, Dlg_TK_Define&) {
        // A double click on a row's cell does not start a new entry.
        a.doubleClickCell(Dlg_TK_Define1::IDC_LIST, 0, 1);
        a.click(ui::IDCANCEL);
    });
    EXPECT_FALSE(saw(L"选择图框对应的图块："));
}

TEST_F(ManagerTest, ReenteringADefinedBlockAndCancellingTheEntryLeavesNeither) {
    // The drawing holds block TK-A1 while the library stores "tk-a1", so the reentry question
    // appears even though the case differs.
    insert(frameBlock(L"TK-A1"), {0, 0, 0}, 1);
    store({definition(L"tk-a1"), definition(L"TK-A2")});
    // The typed point picks the inserted block.
    type({L"0,300"});
    // IDYES agrees to delete the earlier entry before the new one starts.
    user->answers = {ui::IDYES};
    bool hiddenDuringPick = false;
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        user->dialogs.push_back([&](ui::DialogAccess& entry) {
            // Checked inside the entry dialog: the manager is hidden while the pick and entry run.
            hiddenDuringPick = !m.isWindowVisible();
            EXPECT_EQ(entry.templateId(), Dlg_TK_Set::IDD);
            entry.click(ui::IDCANCEL);
        });
        // Cancelling the entry leaves the old definition deleted in memory; the manager is shown
        // again.
        a.click(Dlg_TK_Define::IDC_NEW);
        EXPECT_TRUE(m.isWindowVisible());
        EXPECT_EQ(blockNames(), (std::vector<std::wstring>{L"TK-A2"}));
        EXPECT_EQ(columnTexts(m, 1), L"TK-A2|");
        a.click(ui::IDCANCEL);
    });
    EXPECT_TRUE(hiddenDuringPick);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text,
              L"对图块名为 TK-A1 的图框信息已有录入 !\n\n若要重新录入，需先将该图框的原有录入数据删除 "
              L"!\n\n是否将该图框的原有录入数据删除 ？");
    // Cancelling the manager reads the file back, so the deleted definition returns with its
    // lowercase name.
    EXPECT_EQ(blockNames(), (std::vector<std::wstring>{L"tk-a1", L"TK-A2"}));
}

// ---- the catalogue page -----------------------------------------------------------------

TEST_F(ManagerTest, RowHeightCheckAsksOnlyOutsideOneToFiveTimesTheTextHeight) {
    // With the default text height of 300, heights from 300 to 1500 (one to five times) pass
    // silently: 1000 passes, 250 and 1600 ask, and a height of 0 fails only when columns exist.
    const struct {
        double rowHeight;
        bool columns;
        int answer;
        bool result;
        const wchar_t* question;
    } cases[] = {
        {1000, true, 0, true, nullptr},
        {250, true, ui::IDNO, false, L"目录行高 250.0 小于字符高度 300.0\n\n是否确认 ？"},
        {250, true, ui::IDYES, true, L"目录行高 250.0 小于字符高度 300.0\n\n是否确认 ？"},
        {1600, true, ui::IDNO, false, L"目录行高 1600.0 ，字符高度 300.0\n\n两者相差过大，是否确认 ？"},
        {0, false, 0, true, nullptr},
        {0, true, 0, false, L"点取的目录行高小于等于 0 ，有误 !"},
    };
    for (const auto& c : cases) {
        ::TK_Library.CatalogueRowHeight = c.rowHeight;
        // Clearing both column lists makes a row height of 0 acceptable.
        if (!c.columns) {
            ::TK_Library.CatalogueColumnTypes.clear();
            ::TK_Library.CatalogueColumnWidths.clear();
        }
        user->boxes.clear();
        // An answer of 0 means no box is expected, so nothing is queued.
        if (c.answer) user->answers = {c.answer};
        // The result starts at the wrong value, so a check that never ran fails the case.
        bool result = !c.result;
        run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
            result = m.m_Page2.CheckRowHeight();
            a.click(ui::IDCANCEL);
        });
        EXPECT_EQ(result, c.result) << c.rowHeight;
        EXPECT_EQ(user->boxTexts(),
                  c.question ? std::vector<std::wstring>{c.question} : std::vector<std::wstring>{})
            << c.rowHeight;
        ::TK_Library = Library();
    }
    // leaving the page with a refused row height keeps it shown
    ::TK_Library.CatalogueRowHeight = 250;
    // One IDNO refuses the height when leaving page 1 for page 2, and the other refuses it at OK.
    user->answers = {ui::IDNO, ui::IDNO};
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        a.select(Dlg_TK_Define::IDC_TAB, 1);
        a.select(Dlg_TK_Define::IDC_TAB, 2);
        // The refusal keeps page 1 active, both in the tab control and in ShownPage.
        EXPECT_EQ(m.getActiveTab(), 1);
        EXPECT_EQ(m.ShownPage, 1);
        a.click(ui::IDOK);
        // The refused OK leaves the dialog open, so Cancel is needed to close it.
        EXPECT_FALSE(a.ended());
        a.click(ui::IDCANCEL);
    });
}

TEST_F(ManagerTest, TextInfoShowsTheHeightByItsSize) {
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        // Fewer decimals are shown as the height grows: 2.5 gives "2.50", 35 gives "35.0", and
        // 300.7 gives "300", so the fraction is cut off, not rounded.
        for (const auto& [height, shown] : {std::pair{2.5, L"2.50"}, {35.0, L"35.0"}, {300.7, L"300"}}) {
            ::TK_Library.CatalogueText.TextHeight = height;
            m.m_Page2.RefreshTextInfo();
            EXPECT_EQ(m.m_Page2.getDlgItemText(230),
                      std::wstring(L"字型：Standard     字高：") + shown + L"     图层：0");
        }
        // Control 229 must be visible unless the whole page is hidden.
        EXPECT_TRUE(m.m_Page2.getDlgItem(229)->isWindowVisible() || !m.m_Page2.isWindowVisible());
        EXPECT_EQ(m.m_Page2.getDlgItemText(229), L"ByLayer");
        a.click(ui::IDCANCEL);
    });
}

TEST_F(ManagerTest, PickedTextGivesItsValuesAndALineNothing) {
    const ObjectId layer = Cad_Helper::EnsureLayerColor(L"目录", 3);
    auto* mtext = new cad::MText;
    mtext->setLocation({1000, 1000, 0});
    mtext->setTextHeight(250);
    mtext->setContents(L"第一行\\P第二行");
    add(mtext, {}, layer);
    // A line near the origin gives the second pick something that is not text.
    addLine({0, 0, 0}, {100, 0, 0});

    // The point lies close to the MText placed at 1000,1000, so the pick finds the text.
    type({L"1010,900"});
    EXPECT_TRUE(TkLib_PickCatalogueText(::TK_Library.CatalogueText));
    const Catalogue_Text& t = ::TK_Library.CatalogueText;
    EXPECT_EQ(t.TextHeight, 250);
    EXPECT_EQ(t.LayerName, L"目录");
    EXPECT_EQ(t.LayerColor, 3);
    EXPECT_EQ(t.TextColor, 256);
    EXPECT_EQ(t.StyleName, L"Standard");

    // A copy of the values from the successful pick, to compare after the failed one.
    const Catalogue_Text before = t;
    type({L"50,0"});
    // Picking the line returns false and leaves the earlier values untouched.
    EXPECT_FALSE(TkLib_PickCatalogueText(::TK_Library.CatalogueText));
    EXPECT_EQ(::TK_Library.CatalogueText.TextHeight, before.TextHeight);
    EXPECT_EQ(::TK_Library.CatalogueText.LayerName, before.LayerName);
}

TEST_F(ManagerTest, ColumnsAreAddedByAPickAndDeletedUntilThePreviewIsBlack) {
    // The default library is saved first, so Cancel later has defaults to read back.
    ASSERT_TRUE(::TK_Library.Save(false, false));
    user->choices = {L"图名"};
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        a.select(Dlg_TK_Define::IDC_TAB, 1);
        ui::DialogAccess page(m.m_Page2);
        // all nine contents: nothing to add
        ::TK_Library.CatalogueColumnTypes = {0, 1, 2, 3, 4, 5, 6, 7, 8};
        ::TK_Library.CatalogueColumnWidths.assign(9, 100.0);
        page.click(897);
        EXPECT_EQ(user->boxTexts(), (std::vector<std::wstring>{L"所有信息均已加入目录列表 !"}));

        // a column added by its rectangle sets the row height of the table
        ::TK_Library.CatalogueColumnTypes = {0, 1};
        ::TK_Library.CatalogueColumnWidths = {900, 2300};
        // The two typed corners span 5000 by 800: the width becomes the new column's width and the
        // height becomes the table's row height.
        type({L"0,0", L"5000,800"});
        // The chosen name becomes column type 3, added after the existing 0 and 1.
        user->choices = {L"图名"};
        page.click(897);
        EXPECT_EQ(::TK_Library.CatalogueColumnTypes, (std::vector<int>{0, 1, 3}));
        EXPECT_EQ(::TK_Library.CatalogueColumnWidths, (std::vector<double>{900, 2300, 5000}));
        EXPECT_EQ(::TK_Library.CatalogueRowHeight, 800);

        // every column deleted: the button is off and the preview black
        for (const wchar_t* name : {L"图号", L"序号", L"图名"}) {
            user->choices = {name};
            page.click(224);
        }
        EXPECT_TRUE(::TK_Library.CatalogueColumnTypes.empty());
        EXPECT_FALSE(m.m_Page2.getDlgItem(224)->isWindowEnabled());
        // The recorder catches the paint calls and is removed again right after, so later paints
        // are not recorded.
        auto rec = std::make_shared<ui::Recorder>();
        ui::setScreenTargets(rec, nullptr);
        m.m_Page2.OnPaint();
        ui::setScreenTargets(nullptr, nullptr);
        EXPECT_TRUE(rec->linesOf(L"lineTo").empty()) << rec->text();
        EXPECT_TRUE(rec->linesOf(L"textOut").empty()) << rec->text();
        a.click(ui::IDCANCEL);
    });
    // The file saved at the start held the default columns, which Cancel reads back as 0, 1 and 3.
    EXPECT_EQ(::TK_Library.CatalogueColumnTypes, (std::vector<int>{0, 1, 3})); // read back
}

TEST_F(ManagerTest, PreviewDrawsTheRowCentredWithTheBorderColourAndColumnNames) {
    std::vector<std::shared_ptr<ui::Recorder>> paints;
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        a.select(Dlg_TK_Define::IDC_TAB, 1);
        // Check box 898 is set to 1 and then 0, with one recorded paint for each state.
        for (int borders : {1, 0}) {
            ui::DialogAccess(m.m_Page2).check(898, borders);
            auto rec = std::make_shared<ui::Recorder>();
            ui::setScreenTargets(rec, nullptr);
            m.m_Page2.OnPaint();
            ui::setScreenTargets(nullptr, nullptr);
            paints.push_back(rec);
        }
        a.click(ui::IDCANCEL);
    });
    ASSERT_EQ(paints.size(), 2u);
    // the default row: 13050 x 1000 in an area of 688 x 184 pixels
    const auto moves = paints[0]->linesOf(L"moveTo");
    ASSERT_EQ(moves.size(), 3u) << paints[0]->text();
    // Both moves share y 295, and the first two sit at x 31 and 78.
    EXPECT_EQ(moves[0], L"moveTo 31,295");
    EXPECT_EQ(moves[1], L"moveTo 78,295");
    const auto texts = paints[0]->linesOf(L"drawText");
    ASSERT_EQ(texts.size(), 3u);
    const wchar_t* names[] = {L"\"序号\"", L"\"图号\"", L"\"图名\""};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NE(texts[i].find(names[i]), std::wstring::npos) << texts[i];
        // Each column name is drawn in a 17-pixel font, in red, with a transparent background.
        EXPECT_NE(texts[i].find(L"font=\"宋体\"/17/"), std::wstring::npos) << texts[i];
        EXPECT_NE(texts[i].find(L"color=#FF0000 bk=transparent"), std::wstring::npos) << texts[i];
    }
    // The border pen is white while 898 is checked and grey once it is cleared.
    EXPECT_NE(paints[0]->linesOf(L"lineTo")[0].find(L"pen=solid/1/#FFFFFF"), std::wstring::npos);
    EXPECT_NE(paints[1]->linesOf(L"lineTo")[0].find(L"pen=solid/1/#5B5B5B"), std::wstring::npos);
}

TEST_F(ManagerTest, PaperCellTakesTheChosenTypeAndLosesItsRed) {
    auto wide = definition(L"TK-A1");
    wide->Paper = MyPaper(5100, 841);
    // The frame range spans 841 by 594.
    wide->FrameRange = cad::Extents3d({-420.5, -297, 0}, {420.5, 297, 0});
    store({wide});
    // "A1" answers the paper chooser opened from column 2.
    user->choices = {L"A1"};
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        EXPECT_TRUE(red(m, 0, 2));
        a.clickCell(Dlg_TK_Define1::IDC_LIST, 0, 2);
        EXPECT_EQ(cell(m, 0, 2), L"A1");
        // Once a type is chosen, the paper cell's red goes away.
        EXPECT_FALSE(red(m, 0, 2));
        a.click(ui::IDCANCEL);
    });
    ASSERT_EQ(user->choosers.size(), 1u);
    EXPECT_EQ(user->choosers[0].title, L"选  择  纸  张");
}

// ---- the other-settings page ------------------------------------------------------------

TEST_F(ManagerTest, SeparatorIsCleanedAsTypedAndTheStyleChangesOnlyTheExamples) {
    ::TK_Library.CentreFields.fill(1);
    // Every centre field is set to 1 and saved, so the OK run below shows exactly which one the
    // unchecked box clears.
    ASSERT_TRUE(::TK_Library.Save(false, false));
    run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
        a.select(Dlg_TK_Define::IDC_TAB, 2);
        Dlg_TK_Define3& page = m.m_Page3;
        // A typed "/" is turned into the division slash, and the example in 887 uses it right
        // away.
        a.setText(912, L"/");
        EXPECT_EQ(page.getDlgItemText(912), L"∕");
        EXPECT_EQ(page.getDlgItemText(887), L"示 例： 结施01_一层梁布置图∕二层梁布置图∕三层梁布置图");
        // The "?" is dropped, leaving only the slash.
        a.setText(912, L"∕?");
        EXPECT_EQ(page.getDlgItemText(912), L"∕");
        EXPECT_EQ(page.getDlgItemText(887), L"示 例： 结施01_一层梁布置图∕二层梁布置图∕三层梁布置图");

        // Reads the four consecutive controls starting at first and joins their texts with bars.
        auto names = [&](int first) {
            std::wstring texts;
            for (int id = first; id < first + 4; ++id) texts += page.getDlgItemText(id) + L"|";
            return texts;
        };
        // The two example sets 966 to 969 and 970 to 973 start out the same.
        EXPECT_EQ(names(966), L"A3+1/2|A2+3/4|A1+5/4|A0+1/4|");
        EXPECT_EQ(names(970), names(966));
        EXPECT_EQ(page.getDlgItemText(864), L"(按国标命名)");
        // Checking 933 changes only the second set and the hint in 864; PaperNameStyle itself
        // stays 0 until OK.
        a.check(933, 1);
        EXPECT_EQ(names(966), L"A3+1/2|A2+3/4|A1+5/4|A0+1/4|");
        EXPECT_EQ(names(970), L"A3+|A2+|A1+|A0+|");
        EXPECT_EQ(page.getDlgItemText(864), L"(所有加长图幅均用一个“+”表示)");
        EXPECT_EQ(::TK_Library.PaperNameStyle, 0);
        a.click(ui::IDCANCEL);
    });
    // Cancel leaves the style and the separator as they were saved.
    EXPECT_EQ(::TK_Library.PaperNameStyle, 0);
    EXPECT_EQ(::TK_Library.TitleSeparator, L"+");

    run([&](ui::DialogAccess& a, Dlg_TK_Define&) {
        a.select(Dlg_TK_Define::IDC_TAB, 2);
        // An empty separator is accepted and stored as it is.
        a.setText(912, L"");
        a.check(933, 1);
        // Clearing 908 sets CentreFields[2] to 0 and leaves the others at 1.
        a.check(908, 0);
        a.click(ui::IDOK);
    });
    // The radio ids 928 to 934 stand for styles 0 to 6, so 933 stores style 5.
    EXPECT_EQ(::TK_Library.PaperNameStyle, 5);
    EXPECT_EQ(::TK_Library.TitleSeparator, L"");
    EXPECT_EQ(::TK_Library.CentreFields, (std::array<int, 6>{1, 1, 0, 1, 1, 1}));
}

// Opening the manager and confirming it, or importing a library, keeps the
// separator and the paper-naming style of the library byte for byte, and the
// page shows the stored style ticked with its hint.
TEST_F(ManagerTest, SeparatorAndNamingStyleSurviveOpenOkAndImport) {
    // Eight separators, including an empty one, one with a space, and the division slash.
    const std::wstring separators[] = {L"+", L"/", L"#", L"、", L"", L"a b", L"∕", L"__"};
    const std::wstring imported = L"C:\\share\\other.tk";
    auto bytesOf = [](const std::wstring& path) {
        std::string bytes;
        EXPECT_EQ(os::readFile(path, bytes), os::Status::ok);
        return bytes;
    };
    // every style (7 is one no radio stands for), each with two separators
    for (int style = 0; style <= 7; ++style)
        for (const std::wstring& separator : {separators[style], separators[(style + 3) % 8]}) {
            SCOPED_TRACE(testing::Message() << "style " << style << " separator " << separator.c_str());
            ::TK_Library.TitleSeparator = separator;
            ::TK_Library.PaperNameStyle = style;
            ASSERT_TRUE(::TK_Library.Save(false, false));
            // A byte snapshot of the saved file, which each later OK must reproduce exactly.
            const std::string stored = bytesOf(TkLib_LibraryPath());
            auto confirm = [&](ui::DialogAccess& a, Dlg_TK_Define& m) {
                a.select(Dlg_TK_Define::IDC_TAB, 2);
                const Dlg_TK_Define3& page = m.m_Page3;
                EXPECT_EQ(page.getDlgItemText(912), separator);
                // Styles 0 to 6 check radio 928+style; style 7 checks none and shows no hint.
                EXPECT_EQ(page.getCheckedRadioButton(928, 934), style <= 6 ? 928 + style : 0);
                EXPECT_EQ(page.getDlgItemText(864).empty(), style > 6);
                a.click(ui::IDOK);
            };
            run(confirm);
            EXPECT_EQ(bytesOf(TkLib_LibraryPath()), stored);
            // ticking another style and then the stored one again keeps the separator as
            // stored (only one the user types is cleaned)
            if (style <= 6)
                run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
                    a.select(Dlg_TK_Define::IDC_TAB, 2);
                    const Dlg_TK_Define3& page = m.m_Page3;
                    // (style+1)%7 picks a different radio, wrapping from style 6 back to 928.
                    a.check(928 + (style + 1) % 7, 1);
                    EXPECT_EQ(page.getCheckedRadioButton(928, 934), 928 + (style + 1) % 7);
                    a.check(928 + style, 1);
                    EXPECT_EQ(page.getCheckedRadioButton(928, 934), 928 + style);
                    EXPECT_EQ(page.getDlgItemText(912), separator);
                    a.click(ui::IDOK);
                });
            EXPECT_EQ(bytesOf(TkLib_LibraryPath()), stored);

            // the same settings imported into a default library
            ASSERT_EQ(os::copyFile(TkLib_LibraryPath(), imported, true), os::Status::ok);
            ::TK_Library.TitleSeparator = L"+";
            ::TK_Library.PaperNameStyle = 0;
            ASSERT_TRUE(::TK_Library.Save(false, false));
            user->path = imported;
            run([&](ui::DialogAccess& a, Dlg_TK_Define& m) {
                a.click(Dlg_TK_Define::IDC_IMPORT);
                // The same checks as before then run against the imported settings, and OK writes
                // them.
                confirm(a, m);
            });
            EXPECT_EQ(bytesOf(TkLib_LibraryPath()), stored);
        }
}

TEST_F(ManagerTest, CommandReadsTheLibraryAgainAndKeepsTheNumberingSettings) {
    store({definition(L"TK-A1")});
    ::TK_Library.Definitions.clear();
    ::TK_Library.NumberPrefix = L"P-";
    ::TK_Library.NumberStart = 7;
    std::wstring listed;
    user->dialogs.push_back([&](ui::DialogAccess& a) {
        listed = static_cast<Dlg_TK_Define&>(a.dialog()).m_Page1.m_List.getItemText(0, 1);
        a.click(ui::IDOK);
    });
    // The command opens the manager, which the queued dialog reads and confirms.
    TkLib_RunLibraryManager(nullptr);
    EXPECT_EQ(listed, L"TK-A1");
    EXPECT_EQ(::TK_Library.NumberPrefix, L"P-");
    EXPECT_EQ(::TK_Library.NumberStart, 7);
    EXPECT_EQ(blockNames(), (std::vector<std::wstring>{L"TK-A1"}));
}

} // namespace
} // namespace framestest
