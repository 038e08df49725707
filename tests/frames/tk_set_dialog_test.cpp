// Entering a frame definition: the pick of the frame block, and the entry
// dialog with its range picks and markers, the plot-range adjustment, the
// paper choice, the rule, the copy from another definition and the OK checks.

#include "tk_entry_support.h"

#include "frames/frame_records.h"
#include "frames/tk_set_dialog.h"
#include "frames/tk_name_dialog.h"

#include "core/ui_buttons.h"
#include "paper/paper_names.h"

#include "ui/controls.h"

namespace framestest {
namespace {

// Fixture helpers that build a definition, queue the user's dialog actions and read the entry
// dialog's controls.
class EntryDialogTest : public EntryTest {
protected:
    // A definition of an A1 frame picked at the block scale, centred on the
    // point, with its paper.
    static TK_Customization a1(double blockScale = 1, Point3d centre = {0, 0, 0}) {
        TK_Customization d;
        d.BlockName = L"TK-A1";
        d.BlockScale = blockScale;
        d.FrameCentre = centre;
        // The range is relative to the frame's centre: half of 841 x 594 times the block scale, so
        // a scale of 2 gives ±841 by ±594.
        d.FrameRange = cad::Extents3d({-420.5 * blockScale, -297 * blockScale, 0},
                                      {420.5 * blockScale, 297 * blockScale, 0});
        d.Paper = MyPaper(841, 594);
        // Classifying 841 x 594 makes the dialog label the paper "A1".
        Paper_Classify(d.Paper);
        return d;
    }
    // Runs the entry dialog with the user's actions; the dialogs queued
    // before are those it opens.
    bool enter(TK_Customization& definition, std::function<void(ui::DialogAccess&)> act) {
        // push_front puts this action ahead of the dialogs queued earlier, so it drives the entry
        // dialog, which opens them in turn. The result is TkLib_EditDefinition's.
        user_->dialogs.push_front(std::move(act));
        return TkLib_EditDefinition(definition);
    }
    // The next naming-rule dialog confirms the rule.
    void ruleDialogConfirms(const std::wstring& rule) {
        // The rule is copied because the action runs later, inside enter, after this function has
        // returned.
        user_->dialogs.push_back([rule](ui::DialogAccess& a) {
            a.setText(Dlg_TK_Name::IDC_RULE, rule);
            a.click(ui::IDOK);
        });
    }
    static std::wstring text(ui::DialogAccess& a, int id) { return a.dialog().getDlgItemText(id); }
    static bool outlined(ui::DialogAccess& a, int id) {
        // IdleOutline on the Pic_Button is what the outline tests read.
        return a.dialog().dlgItem<Pic_Button>(id)->IdleOutline;
    }
};

// ---- the frame pick ------------------------------------------------------------------

TEST_F(EntryDialogTest, FramePickMeasuresTheBlockAtItsScale) {
    // BlockScale follows the size of the insert's X scale, so -2 gives 2. The range is 420.5 x 297
    // times that scale, e.g. ±841 by ±594 at 2. In every case the paper stays 841 x 594, whatever
    // DefaultScale holds.
    struct Case {
        double xScale;
        double defaultScale;
        Point3d at;
        const wchar_t* pick;
        double blockScale;
        double halfW, halfH;
    } cases[] = {
        {100, 100, {-42050, -29700, 0}, L"-42050,0", 100, 42050, 29700},
        {-2, 0, {0, 0, 0}, L"-1682,500", 2, 841, 594},
        {50, -5, {-21025, -14850, 0}, L"-21025,0", 50, 21025, 14850},
    };
    const ObjectId frame = frameBlock(L"TK-A1");
    for (const Case& c : cases) {
        const ObjectId ref = insert(frame, c.at, c.xScale);
        ZUzuz_Config.Defaults.DefaultScale = c.defaultScale;
        type({c.pick});
        TK_Customization d;
        EXPECT_TRUE(TkLib_PickFrameBlock(d)) << c.xScale;
        EXPECT_EQ(d.BlockName, L"TK-A1");
        EXPECT_EQ(d.IsDynamicBlock, 0);
        EXPECT_EQ(d.BlockScale, c.blockScale);
        expectRange(d.FrameRange, -c.halfW, -c.halfH, c.halfW, c.halfH);
        EXPECT_EQ(d.Paper.LongSide, 841) << c.xScale;
        EXPECT_EQ(d.Paper.ShortSide, 594) << c.xScale;
        EXPECT_TRUE(d.Paper.Standard);
        EXPECT_TRUE(saw(L"选择图框对应的图块："));
        // Erasing the reference keeps the next case's pick from landing on it.
        ObjectPtr<cad::Entity>(ref, OpenMode::forWrite)->erase();
    }
    EXPECT_TRUE(user_->boxes.empty());
}

TEST_F(EntryDialogTest, FramePickTellsWhenNothingWasPicked) {
    // "^C" ends the pick with nothing chosen. The call returns false and shows a question box
    // owned by the main window.
    type({L"^C"});
    TK_Customization d;
    EXPECT_FALSE(TkLib_PickFrameBlock(d));
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, L"未选择到图框对应的图块 !");
    EXPECT_EQ(user_->boxes[0].caption, L"Korvix");
    EXPECT_EQ(user_->boxes[0].type & 0xF0, ui::MB_ICONQUESTION);
    EXPECT_EQ(user_->boxes[0].owner, ui::mainWindow());
}

TEST_F(EntryDialogTest, DynamicBlockGivesItsNameAndShowsTheNote) {
    const ObjectId dynamic = frameBlock(L"DYN-A1");
    // For the inserted variant of the dynamic block, the pick reports the dynamic block's own name
    // and sets IsDynamicBlock to 1.
    insert(dynamicVariant(dynamic, 841, 594), {0, 0, 0}, 1);
    type({L"0,300"});
    TK_Customization d;
    ASSERT_TRUE(TkLib_PickFrameBlock(d));
    EXPECT_EQ(d.BlockName, L"DYN-A1");
    EXPECT_EQ(d.IsDynamicBlock, 1);
    EXPECT_EQ(d.Paper.LongSide, 841);

    bool noteShown = false;
    std::wstring label;
    enter(d, [&](ui::DialogAccess& a) {
        // Control 870 is visible for the dynamic block, and 889 shows the block's name.
        noteShown = a.dialog().getDlgItem(870)->isWindowVisible();
        label = text(a, 889);
    });
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(label, L"图框对应的图块：DYN-A1");

    // A plain block hides the note and its label takes the note's place.
    TK_Customization plain = a1();
    // For a plain block, 870 is hidden and 889 is moved to its top-left corner.
    ui::Rect note, block;
    enter(plain, [&](ui::DialogAccess& a) {
        noteShown = a.dialog().getDlgItem(870)->isWindowVisible();
        note = a.dialog().getDlgItem(870)->getWindowRect();
        block = a.dialog().getDlgItem(889)->getWindowRect();
    });
    EXPECT_FALSE(noteShown);
    EXPECT_EQ(block.left, note.left);
    EXPECT_EQ(block.top, note.top);
}

// ---- the dialog ----------------------------------------------------------------------

TEST_F(EntryDialogTest, OpensWithTheFrameMarkedAndTheEnteredValuesCleared) {
    // With the centre at (1000,500), the frame's marker spans 1000-420.5 = 579.5 and 500-297 = 203
    // up to 1420.5 and 797.
    TK_Customization d = a1(1, {1000, 500, 0});
    // These preset values show what opening the dialog clears: the ranges and the rule.
    // SortPriority is kept and shows as 6 in combo 892.
    d.FieldRanges[2] = cad::Extents3d({0, 0, 0}, {10, 10, 0});
    d.StampRanges[3] = cad::Extents3d({0, 0, 0}, {10, 10, 0});
    d.NamingRule = L"C";
    d.SortPriority = 6;
    std::vector<MarkerSeen> shown;
    std::wstring block, paper, rule;
    int priority = -1;
    // Each flag starts opposite to its expected value, so an action that never ran makes the test
    // fail.
    bool copyEnabled = true, okEnabled = false, ruleEnabled = true, blockEnabled = false;
    enter(d, [&](ui::DialogAccess& a) {
        shown = markers();
        block = text(a, 889);
        paper = text(a, 861);
        rule = text(a, 890);
        priority = a.dialog().dlgItem<ui::ComboBox>(892)->getCurSel();
        copyEnabled = a.dialog().getDlgItem(959)->isWindowEnabled();
        okEnabled = a.dialog().getDlgItem(ui::IDOK)->isWindowEnabled();
        ruleEnabled = a.dialog().getDlgItem(890)->isWindowEnabled();
        blockEnabled = a.dialog().getDlgItem(889)->isWindowEnabled();
        a.click(ui::IDCANCEL);
    });
    EXPECT_EQ(block, L"图框对应的图块：TK-A1");
    EXPECT_EQ(paper, L"A1");
    EXPECT_EQ(rule, L"未定义");
    EXPECT_EQ(priority, 6);
    EXPECT_FALSE(copyEnabled); // the library is empty
    EXPECT_TRUE(okEnabled);
    EXPECT_FALSE(ruleEnabled);
    EXPECT_TRUE(blockEnabled);
    EXPECT_TRUE(d.NamingRule.empty());
    EXPECT_FALSE(Cad_IsExtentsNonEmpty(d.FieldRanges[2]));
    EXPECT_FALSE(Cad_IsExtentsNonEmpty(d.StampRanges[3]));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].MinPoint, Point2d(579.5, 203));
    EXPECT_EQ(shown[0].MaxPoint, Point2d(1420.5, 797));
    EXPECT_EQ(shown[0].SerialNo, 0);
    EXPECT_EQ(shown[0].Layer, db_->layerId(L"Temp_PlotLayer"));
    // After the cancel, no marker remains.
    EXPECT_TRUE(markers().empty());
}

TEST_F(EntryDialogTest, APickMarksItsButtonAndDrawsItsMarker) {
    TK_Customization d = a1(1, {1000, 500, 0});
    // The pick takes the first corner, a cursor move, then the second corner. The "^C" then
    // cancels the pick on button 883.
    type({L"1100,600", L"@move 1150,620", L"1200,650", L"^C"});
    std::wstring picked, cancelled;
    std::vector<MarkerSeen> shown;
    bool shownAgain = false;
    enter(d, [&](ui::DialogAccess& a) {
        a.click(882);
        // A button's text ends in ■ once its range is picked and □ while it is empty.
        picked = text(a, 882);
        shown = markers();
        a.click(883); // Esc at the first corner
        cancelled = text(a, 883);
        shownAgain = a.dialog().isWindowVisible();
        a.click(ui::IDCANCEL);
    });
    EXPECT_EQ(picked, L"点取图号(A)范围 ■");
    EXPECT_EQ(cancelled, L"点取版次(B)范围 □");
    EXPECT_TRUE(shownAgain); // shown again after each pick
    // Ranges are stored relative to the frame centre (1000,500): 1100,600 becomes 100,100 and
    // 1200,650 becomes 200,150. The marker keeps drawing coordinates.
    expectRange(d.FieldRanges[0], 100, 100, 200, 150);
    EXPECT_FALSE(Cad_IsExtentsNonEmpty(d.FieldRanges[1]));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].MinPoint, Point2d(1100, 600));
    EXPECT_EQ(shown[1].MaxPoint, Point2d(1200, 650));
    EXPECT_EQ(shown[1].State, 0);
    ObjectPtr<cad::LayerTableRecord> layer(db_->layerId(L"Temp_PlotLayer"), OpenMode::forRead);
    ASSERT_TRUE(layer);
    // The marker layer is not plottable.
    EXPECT_FALSE(layer->isPlottable());
    EXPECT_EQ(shown[1].Layer, layer->objectId());
}

TEST_F(EntryDialogTest, PlotRangeGivesThePaperUntilOneIsChosen) {
    // 420 x 297 units at the default scale 100: 4.2 x 2.97, times ten twice.
    TK_Customization d = a1();
    // The first adjustment picks 420 x 297 and the second 300 x 200. The chooser in between
    // answers "A1".
    type({L"0,0", L"420,297", L"0,0", L"300,200"});
    user_->choices = {L"A1"};
    std::wstring button, paperAfterAdjust, paperAfterChoice;
    MyPaper adjusted, chosen;
    std::size_t shownAfterAdjust = 0;
    enter(d, [&](ui::DialogAccess& a) {
        a.click(899);
        button = text(a, 899);
        paperAfterAdjust = text(a, 861);
        adjusted = d.Paper;
        shownAfterAdjust = markers().size();
        a.click(880);
        paperAfterChoice = text(a, 861);
        a.click(899);
        chosen = d.Paper;
        a.click(ui::IDCANCEL);
    });
    EXPECT_EQ(button, L"调整图框打印范围 ■");
    EXPECT_EQ(adjusted.LongSide, 420);
    EXPECT_EQ(adjusted.ShortSide, 297);
    EXPECT_EQ(paperAfterAdjust, L"A3");
    // One marker remains after the adjustment.
    EXPECT_EQ(shownAfterAdjust, 1u); // the plot range replaced the frame's marker
    // The chosen A1 keeps its place when the range is adjusted again.
    EXPECT_EQ(paperAfterChoice, L"A1");
    EXPECT_EQ(chosen.LongSide, 841);
    EXPECT_EQ(chosen.ShortSide, 594);
    // The second adjustment stores its range but leaves the chosen A1 as the paper.
    expectRange(d.PlotRange, 0, 0, 300, 200);
    ASSERT_EQ(user_->choosers.size(), 1u);
    EXPECT_EQ(user_->choosers[0].title, L"选  择  纸  张");
    EXPECT_EQ(user_->choosers[0].items.size(), 11u); // ten papers and the custom entry
    // The adjusted A3 proposes its family.
    EXPECT_EQ(user_->choosers[0].items[user_->choosers[0].proposed], L"A3加长");
}

TEST_F(EntryDialogTest, TheCurrentPaperEntryHandsThePaperBackToThePlotRange) {
    TK_Customization d = a1();
    d.Paper = MyPaper(1000, 700);
    type({L"0,0", L"420,297", L"0,0", L"420,297"});
    // The chooser answers twice: first the custom entry, whose own dialog is then cancelled, then
    // the entry for the current paper 1000x700.
    user_->choices = {L"自 定 义 纸 张", L"1000x700"};
    user_->dialogs.push_back([](ui::DialogAccess& a) { a.click(ui::IDCANCEL); }); // the custom paper
    MyPaper kept;
    enter(d, [&](ui::DialogAccess& a) {
        a.click(880); // the custom entry, its dialog cancelled: still a choice
        a.click(899);
        kept = d.Paper;
        a.click(880); // the current paper's entry
        a.click(899);
        a.click(ui::IDCANCEL);
    });
    // A cancelled custom dialog still counts as a choice, so the next adjustment keeps 1000 x 700.
    // After the current paper's entry is picked, the adjustment sets 420 x 297 again.
    EXPECT_EQ(kept.LongSide, 1000);
    EXPECT_EQ(kept.ShortSide, 700);
    EXPECT_EQ(d.Paper.LongSide, 420);
    EXPECT_EQ(d.Paper.ShortSide, 297);
    ASSERT_EQ(user_->choosers.size(), 2u);
    // The eleventh entry ends the first column once the lengthened papers moved.
    const auto& items = user_->choosers[0].items;
    ASSERT_EQ(items.size(), 12u);
    // The current paper's entry sits at index 5 and is the one proposed, with "A4加长" after it and
    // the custom entry last.
    EXPECT_EQ(user_->choosers[0].proposed, 5);
    EXPECT_EQ(items[5], L"1000x700");
    EXPECT_EQ(items[6], L"A4加长");
    EXPECT_EQ(items[11], L"自 定 义 纸 张");
}

TEST_F(EntryDialogTest, TypedPaperStartsFromTheCurrentSides) {
    TK_Customization d = a1();
    d.Paper = MyPaper(1000, 700);
    user_->choices = {L"自 定 义 纸 张"};
    std::wstring first, second;
    // The custom-paper dialog opens with the current sides in 880 and 879. Typing 600.9 and 900
    // stores 900 as the long side and 600 as the short side: the sides are ordered and the
    // fraction is dropped.
    user_->dialogs.push_back([&](ui::DialogAccess& a) {
        first = a.dialog().getDlgItemText(880);
        second = a.dialog().getDlgItemText(879);
        a.setText(880, L"600.9");
        a.setText(879, L"900");
        a.click(ui::IDOK);
    });
    std::wstring label;
    enter(d, [&](ui::DialogAccess& a) {
        a.click(880);
        label = text(a, 861);
        a.click(ui::IDCANCEL);
    });
    EXPECT_EQ(first, L"1000");
    EXPECT_EQ(second, L"700");
    EXPECT_EQ(d.Paper.LongSide, 900);
    EXPECT_EQ(d.Paper.ShortSide, 600);
    EXPECT_EQ(label, L"900x600");
}

TEST_F(EntryDialogTest, AdjustingToTheFrameOfAScaledReferenceKeepsItsPaper) {
    // An A1 frame inserted at X scale 50 measures 42050 x 29700 units.
    insert(frameBlock(L"TK-A1"), {-21025, -14850, 0}, 50);
    // The pick lands on the frame. The adjustment then spans exactly the frame's 42050 x 29700
    // units, which at block scale 50 is 841 x 594, so A1 stays.
    type({L"-21025,0", L"-21025,-14850", L"21025,14850"});
    TK_Customization d;
    ASSERT_TRUE(TkLib_PickFrameBlock(d));
    ASSERT_EQ(d.Paper.LongSide, 841);
    std::wstring paper;
    enter(d, [&](ui::DialogAccess& a) {
        a.click(899);
        paper = text(a, 861);
        a.click(ui::IDCANCEL);
    });
    EXPECT_EQ(d.Paper.LongSide, 841);
    EXPECT_EQ(d.Paper.ShortSide, 594);
    EXPECT_EQ(paper, L"A1");
}

TEST_F(EntryDialogTest, InvalidPlotRangeIsRefused) {
    // At the default scale 100 and block scale 1, a range 0.001 units high
    // is 0.00001 mm: not a paper.
    TK_Customization d = a1();
    // A range of 420 x 0.001 is refused: the plot range stays empty, the paper stays A1, and one
    // box reports it.
    type({L"0,0", L"420,0.001"});
    std::wstring button;
    enter(d, [&](ui::DialogAccess& a) {
        a.click(899);
        button = text(a, 899);
        a.click(ui::IDCANCEL);
    });
    EXPECT_EQ(button, L"调整图框打印范围 □");
    EXPECT_FALSE(Cad_IsExtentsNonEmpty(d.PlotRange));
    EXPECT_EQ(d.Paper.LongSide, 841);
    ASSERT_EQ(user_->boxTexts(), std::vector<std::wstring>{L"所选范围无效 !"});
}

// Ranges copied from another definition keep their offset from the frame's lower-right corner,
// scaled by ownScale / sourceScale.
TEST_F(EntryDialogTest, CopyKeepsEachRangesPlaceAtTheLowerRightCorner) {
    struct Case {
        double sourceScale, ownScale;
        double ax0, ay0, ax1, ay1; // field A after the copy
        double sx0, sy0, sx1, sy1; // stamp 4 after the copy
    } cases[] = {
        // Same insertion scale, the source frame 100 wider: a plain move.
        {1, 1, 50, -40, 90, -20, -200, 30, -150, 50},
        // The source picked at half this frame's scale: sizes and distances double.
        {50, 100, 0, -30, 80, 10, -500, 110, -400, 150},
    };
    for (const Case& c : cases) {
        ::TK_Library = Library();
        auto other = std::make_shared<TK_Customization>();
        other->BlockName = L"OTHER";
        auto source = std::make_shared<TK_Customization>();
        source->BlockName = L"SRC";
        source->BlockScale = c.sourceScale;
        source->FrameRange = cad::Extents3d({-150, -50, 0}, {150, 50, 0});
        source->FieldRanges[0] = cad::Extents3d({100, -40, 0}, {140, -20, 0});
        source->StampRanges[3] = cad::Extents3d({-150, 30, 0}, {-100, 50, 0});
        // PlotRange and NumberDigits are set on the source but not copied: the result has an empty
        // plot range and NumberDigits 2. The rule and priority are copied.
        source->PlotRange = cad::Extents3d({-1, -1, 0}, {1, 1, 0});
        source->NamingRule = L"A_T";
        source->SortPriority = 4;
        source->NumberDigits = 5;
        TK_Library.Definitions = {other, source};

        TK_Customization d;
        d.BlockName = L"TK";
        d.BlockScale = c.ownScale;
        d.FrameRange = cad::Extents3d({-100, -50, 0}, {100, 50, 0});
        user_->choices = {L"SRC"};
        std::wstring fieldA, fieldB, stamp4, rule;
        int priority = -1;
        std::size_t shown = 0;
        EXPECT_TRUE(enter(d, [&](ui::DialogAccess& a) {
            a.click(959);
            fieldA = text(a, 882);
            fieldB = text(a, 883);
            stamp4 = text(a, 901);
            rule = text(a, 890);
            priority = a.dialog().dlgItem<ui::ComboBox>(892)->getCurSel();
            shown = markers().size();
            a.click(ui::IDOK);
        }));
        expectRange(d.FieldRanges[0], c.ax0, c.ay0, c.ax1, c.ay1);
        expectRange(d.StampRanges[3], c.sx0, c.sy0, c.sx1, c.sy1);
        EXPECT_FALSE(Cad_IsExtentsNonEmpty(d.FieldRanges[1]));
        EXPECT_EQ(fieldA, L"点取图号(A)范围 ■");
        EXPECT_EQ(fieldB, L"点取版次(B)范围 □");
        EXPECT_EQ(stamp4, L"点取竣工章放置范围 ■");
        EXPECT_EQ(rule, L"A_T");
        EXPECT_EQ(priority, 4);
        // Three markers are shown: the frame's plus one for each copied range.
        EXPECT_EQ(shown, 3u);
        EXPECT_EQ(d.NamingRule, L"A_T");
        EXPECT_EQ(d.SortPriority, 4);
        EXPECT_EQ(d.NumberDigits, 2);
        EXPECT_FALSE(Cad_IsExtentsNonEmpty(d.PlotRange));
        ASSERT_FALSE(user_->choosers.empty());
        EXPECT_EQ(user_->choosers.back().title, L"选择图框复制信息");
        EXPECT_EQ(user_->choosers.back().items, (std::vector<std::wstring>{L"OTHER", L"SRC"}));
        // A proposed index of -1 means the chooser proposes no entry.
        EXPECT_EQ(user_->choosers.back().proposed, -1);
    }
}

TEST_F(EntryDialogTest, OKChecksTheRuleAgainstTheEnteredRanges) {
    TK_Customization d = a1();
    // These two points serve the pick on button 884.
    type({L"0,0", L"10,10"});
    ruleDialogConfirms(L"A_T");
    bool openAfterChecks = false;
    const bool ok = enter(d, [&](ui::DialogAccess& a) {
        a.click(ui::IDOK); // no rule yet
        // Button 891 opens the naming-rule dialog, which the queued action confirms with "A_T".
        a.click(891);
        a.click(884); // range C only
        a.click(ui::IDOK);
        openAfterChecks = !a.ended();
        a.click(ui::IDCANCEL);
    });
    // The dialog was cancelled at the end, so the entry reports false even though the checks ran.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(openAfterChecks);
    // The first OK finds no rule. The second finds A in the rule while only range C is picked.
    // Each refusal keeps the dialog open.
    EXPECT_EQ(user_->boxTexts(), (std::vector<std::wstring>{L"文件命名规则未定义 !",
                                                            L"文件命名中包含图号(A)，但未点取图号(A)范围"}));
    for (const auto& box : user_->boxes) {
        EXPECT_EQ(box.caption, L"Korvix");
        EXPECT_EQ(box.type & 0xF0, ui::MB_ICONQUESTION);
    }
}

TEST_F(EntryDialogTest, OKTakesTheRuleDigitsAndPriority) {
    TK_Customization d = a1();
    type({L"0,0", L"10,10"});
    user_->dialogs.push_back([](ui::DialogAccess& a) {
        EXPECT_EQ(a.dialog().getDlgItemText(Dlg_TK_Name::IDC_RULE), L"A_B_T_C"); // the library's default
        a.setText(Dlg_TK_Name::IDC_RULE, L"C_T");
        a.click(ui::IDOK);
    });
    std::wstring rule;
    EXPECT_TRUE(enter(d, [&](ui::DialogAccess& a) {
        a.click(891);
        rule = text(a, 890);
        a.click(884);
        // Selecting index 7 in combo 892 becomes SortPriority 7.
        a.select(892, 7);
        a.click(ui::IDOK);
    }));
    EXPECT_EQ(rule, L"C_T");
    EXPECT_EQ(d.NamingRule, L"C_T");
    // NumberDigits comes out 2 without being set by this test.
    EXPECT_EQ(d.NumberDigits, 2);
    EXPECT_EQ(d.SortPriority, 7);
    EXPECT_EQ(TK_Library.DefaultNamingRule, L"C_T");
    // A successful OK removes every marker.
    EXPECT_TRUE(markers().empty());
}

TEST_F(EntryDialogTest, FieldButtonsAreOutlinedWhileTheRuleUsesTheirField) {
    TK_Customization d = a1();
    // The rule dialogs answer in the order queued: the first click on 891 gets "BAAB" and the
    // second "A_T".
    ruleDialogConfirms(L"BAAB");
    ruleDialogConfirms(L"A_T");
    std::vector<bool> seen;
    enter(d, [&](ui::DialogAccess& a) {
        a.click(891);
        // A literal "A" between two uses of field B: B is used, A is not.
        seen.push_back(outlined(a, 882));
        seen.push_back(outlined(a, 883));
        a.click(891);
        seen.push_back(outlined(a, 882));
        seen.push_back(outlined(a, 883));
        a.click(ui::IDCANCEL);
    });
    // "BAAB" outlines only B's button, and "A_T" then outlines only A's.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true, false}));
}

TEST_F(EntryDialogTest, CancelLeavesNoMarkerAndTheEraseWatchAsItWas) {
    // Both starting values are checked, to show the dialog restores whichever value it found.
    for (bool watch : {true, false}) {
        App_WatchMarkerErase = watch;
        TK_Customization d = a1();
        // The three pairs serve the picks on 882, 897 and 882 again.
        type({L"0,0", L"10,10", L"20,20", L"30,30", L"-5,-5", L"5,5"});
        std::size_t shown = 0;
        enter(d, [&](ui::DialogAccess& a) {
            a.click(882);
            a.click(897);
            a.click(882); // picked again: the slot's marker is replaced
            shown = markers().size();
            a.click(ui::IDCANCEL);
        });
        // Three markers are shown: the frame's plus one each for 882 and 897. The second pick on
        // 882 replaced that slot's marker rather than adding one.
        EXPECT_EQ(shown, 3u);
        EXPECT_TRUE(markers().empty());
        EXPECT_EQ(App_WatchMarkerErase, watch);
    }
}

} // namespace
} // namespace framestest
