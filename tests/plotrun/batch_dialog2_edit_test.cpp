// Editing in the batch dialog to files by frame definition: drawing numbers,
// revisions and dates written into the title blocks (read back by ezdxf from
// the saved drawing), renumbering, the re-sort, file names with the line
// joiner, papers and scales, the context menu, numbering and order, and the
// refusals, questions and outcomes of OK and Cancel.

#include "plotrun/answering_user.h"
#include "plotrun/unauthorised_signature.h"
#include "plotrun/batch2_fixture.h"

#include "core/app_services.h"
#include "core/commands.h"
#include "core/dlg_str.h"
#include "core/reactors.h"
#include "frames/name_dialogs.h"
#include "paper/default_scale.h"
#include "rodozazad/batch_dialog2.h"
#include "rodozazad/plot_editors.h"
#include "rodozazad/plot_merge.h"
#include "sign/sign_entity.h"
#include "sign/sign_library.h"
#include "sign/sign_services.h"
#include "sign/stamp_library.h"
#include "sign/stamp_select.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "os/file_system.h"
#include "ui/messages.h"
#include "ui/user.h"
#include "xl/automation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plotrun {
namespace {

using D = Dlg_ZUzuz2;

class BatchDialog2Edit : public Batch2DialogTest {
protected:
    void SetUp() override {
        Batch2DialogTest::SetUp();
        // When the base setup has already failed, the user and the recorded command are never
        // installed, so the teardown removes a group that may not exist.
        if (HasFatalFailure()) return;
        user = std::make_shared<AnsweringUser>();
        // From here on every dialog, message box and chooser the batch dialog opens goes to this
        // user, which records it and answers as the test's Act, Choose, Answers and FilePath say.
        ui::setUser(user);
        // What OK queues runs here as a recorded command.
        cad::commandStack().addCommand(L"EDIT2_TEST", L"Plot_Temp2", L"Plot_Temp2", 0, [this] { ++runs; });
        // Cleared so that a later search of the command line for "Plot_Temp2" can only find what
        // this test's OK queued.
        cad::clearCommandLineText();
    }
    // The command group is removed so the next test's SetUp can add it again. The stamp and
    // signature libraries are global and some tests fill them, so they are emptied before the base
    // teardown.
    void TearDown() override {
        cad::commandStack().removeGroup(L"EDIT2_TEST");
        ui::setUser(nullptr);
        Stamp_GlobalLibrary.Clear();
        Sign_GlobalLibrary.Clear();
        Batch2DialogTest::TearDown();
    }

    // A frame whose fields A, B and D are texts of model space at (x0, -y).
    Plot_Drawing2* add(double x0, double w, double h, std::vector<std::wstring> fields, double scale = 100,
                       bool withTexts = true) {
        // Callers give one or two values. Padding to four empty strings lets fields[3] be read for
        // the date text.
        fields.resize(4);
        Plot_Drawing2* f = frame(dlg->Frames, x0, 0, w, h, fields, scale);
        // Without texts the frame has nothing in the drawing to write into, which lets a test
        // check that a failed write changes nothing.
        if (withTexts)
            for (int k : {0, 1, 3}) {
                // Field k's text sits at y = -1000*(k+1): A at -1000, B at -2000 and D at -4000.
                // Field C gets no text, so FieldIds[2] stays empty.
                cad::ObjectId id = testsupport::appendEntity(
                    db_, new cad::Text({x0, -1000.0 * (k + 1), 0}, fields[std::size_t(k)], {}, 250));
                // Each written field holds exactly one id, so the tests read it as FieldIds[k][0].
                f->FieldIds[std::size_t(k)] = {id};
            }
        return f;
    }
    // Sends the list's click notification straight to the handler, with row and column as iItem
    // and iSubItem, without going through DialogAccess.
    void click(int row, int column) {
        ui::NmItemActivate item;
        item.iItem = row;
        item.iSubItem = column;
        dlg->OnListClick(&item.hdr);
    }
    void selectRows(std::initializer_list<int> rows) {
        // Selecting only adds to the selection and never clears rows that are already selected.
        for (int r : rows) dlg->m_List.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    }
    std::wstring text(cad::ObjectId id) const {
        cad::ObjectPtr<cad::Text> t(id, cad::OpenMode::forRead);
        // An id that cannot be opened reads as "?" rather than failing, so an erased or missing
        // text shows up as a mismatch.
        return t ? t->textString() : L"?";
    }
    // The texts of the drawing saved and read by ezdxf, one line each.
    std::string savedTexts() {
        const std::wstring path = L"C:\\edited.dxf";
        // The document is saved first because ezdxf reads only the file. With stderr merged into
        // the result, a read error shows up in the failure message.
        EXPECT_EQ(cad::docManager().saveDocumentAs(doc_, path), cad::Status::ok);
        return runCommand("/usr/bin/python3 -c \"import sys, ezdxf\n"
                          "doc = ezdxf.readfile(sys.argv[1])\n"
                          "for e in doc.modelspace().query('TEXT'): print(e.dxf.text)\" '" +
                          linuxPath(path) + "' 2>&1");
    }
    void pressOk() {
        ui::DialogAccess access(*dlg);
        // The ASSERT returns from this helper only. runQueuedInput then runs whatever OK put on
        // the command line, which is what increments runs.
        ASSERT_TRUE(access.click(ui::IDOK));
        cad::runQueuedInput();
    }
    bool queued() const { return runs > 0; }

    std::shared_ptr<AnsweringUser> user;
    int runs = 0;
};

// Rows 0 and 1 name by field A, but the third row gets its own copy of the definition with rule
// "B". Its output name therefore follows its empty revision, not the new number.
TEST_F(BatchDialog2Edit, RenumberingSelectedRowsPresetsFromTheFirstNumberAndWritesTheTitleBlocks) {
    add(0, 84100, 59400, {L"结施-07", L"R1"});
    add(100000, 84100, 59400, {L"X"});
    Plot_Drawing2* third = add(200000, 84100, 59400, {L""});
    auto other = std::make_shared<TK_Customization>(*definition_);
    other->NamingRule = L"B";
    third->Definition = other;
    fill(true, 0);
    EXPECT_EQ(dlg->Frames.Frames[1]->OutputName, L"X");
    std::wstring prefix, start;
    user->Act = [&](ui::DialogAccess& d) {
        // Read inside Act because the renumber dialog exists only while it is open.
        prefix = d.dialog().getDlgItemText(Dlg_TuHao::IDC_PREFIX);
        start = d.dialog().getDlgItemText(Dlg_TuHao::IDC_START);
        d.click(ui::IDOK);
    };
    selectRows({0, 1, 2});
    // With three rows selected, one click on a drawing number renumbers them all. "结施-07" is split
    // into the prefix "结施-" and the start 7, and the two digits are kept, giving 07, 08 and 09.
    click(1, D::ColDrawingNumber);
    EXPECT_EQ(user->Dialogs, std::vector<int>{Dlg_TuHao::IDD});
    EXPECT_EQ(prefix, L"结施-");
    EXPECT_EQ(start, L"7");
    const std::vector<std::wstring> numbers = {L"结施-07", L"结施-08", L"结施-09"};
    for (int r = 0; r < 3; ++r) {
        const Plot_Drawing2& f = *dlg->Frames.Frames[std::size_t(r)];
        EXPECT_EQ(cell(r, D::ColDrawingNumber), numbers[std::size_t(r)]);
        EXPECT_EQ(text(f.FieldIds[0][0]), numbers[std::size_t(r)]);
    }
    // renamed where the rule holds "A"; the third names by the revision
    EXPECT_EQ(dlg->Frames.Frames[1]->OutputName, L"结施-08");
    EXPECT_EQ(cell(1, D::ColName), L"  结施-08");
    EXPECT_EQ(dlg->Frames.Frames[2]->OutputName, L"");
    // The title texts are checked in the saved file, not just in memory. The old number "X" must
    // be gone from it.
    const std::string saved = savedTexts();
    for (const char* n : {"结施-07\n", "结施-08\n", "结施-09\n"})
        EXPECT_NE(saved.find(n), std::string::npos) << saved;
    EXPECT_EQ(saved.find("X\n"), std::string::npos) << saved;

    // a number without trailing digits leaves the defaults
    user->Dialogs.clear();
    // A first number with no trailing digits offers the start 1. This time Act never clicks OK, so
    // the renumbering is cancelled.
    dlg->Frames.Frames[0]->FieldText[0] = L"总图";
    ui::DialogAccess access(*dlg);
    user->Act = [&](ui::DialogAccess& d) {
        prefix = d.dialog().getDlgItemText(Dlg_TuHao::IDC_PREFIX);
        start = d.dialog().getDlgItemText(Dlg_TuHao::IDC_START);
    };
    ASSERT_TRUE(access.clickHeader(D::IDC_LIST, D::ColDrawingNumber));
    EXPECT_EQ(prefix, L"结施-");
    EXPECT_EQ(start, L"1");
    // The list is not refilled after FieldText is changed directly, so the cell still shows the
    // earlier number.
    EXPECT_EQ(cell(0, D::ColDrawingNumber), L"结施-07"); // cancelled: the cell shows the old text
}

// Row 3 is built without texts, so writing its number into the drawing fails.
TEST_F(BatchDialog2Edit, DrawingNumberOfAnUnselectedRowEditsThatRowOnlyAndAFailedWriteChangesNothing) {
    add(0, 84100, 59400, {L"A-1"});
    add(100000, 84100, 59400, {L"A-2"});
    add(200000, 84100, 59400, {L"A-3"});
    add(300000, 84100, 59400, {L"A-4"}, 100, false); // nothing to write into
    fill(true, 0);
    user->Act = [](ui::DialogAccess& d) {
        d.setText(Dlg_Str::IDC_TEXT, L"N-9");
        d.click(ui::IDOK);
    };
    selectRows({0, 1});
    ui::DialogAccess access(*dlg);
    // Rows 0 and 1 are selected, but row 2 is not. Clicking row 2 opens the single-number editor
    // and edits that row alone.
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 2, D::ColDrawingNumber));
    EXPECT_EQ(user->Dialogs, std::vector<int>{Dlg_Str::IDD});
    EXPECT_EQ(user->DialogCaptions, std::vector<std::wstring>{L"修改图号"});
    EXPECT_EQ(cell(2, D::ColDrawingNumber), L"N-9");
    EXPECT_EQ(dlg->Frames.Frames[2]->OutputName, L"N-9");
    EXPECT_EQ(text(dlg->Frames.Frames[2]->FieldIds[0][0]), L"N-9");
    // The selected rows keep title texts equal to their unchanged cells in column 6, the column
    // the fixture reads as the drawing number.
    for (int r : {0, 1}) EXPECT_EQ(text(dlg->Frames.Frames[std::size_t(r)]->FieldIds[0][0]), cell(r, 6));

    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 3, D::ColDrawingNumber));
    // After the failed write the cell, the field text and the output name all still hold "A-4".
    EXPECT_EQ(cell(3, D::ColDrawingNumber), L"A-4");
    EXPECT_EQ(dlg->Frames.Frames[3]->FieldText[0], L"A-4");
    EXPECT_EQ(dlg->Frames.Frames[3]->OutputName, L"A-4");
}

TEST_F(BatchDialog2Edit, ChangedNumberResortsByDrawingNumberAndSelectsTheChangedRow) {
    add(0, 84100, 59400, {L"B-1"});
    add(100000, 84100, 59400, {L"B-2"});
    // Zero makes the list sort by drawing number, so a changed number can move its row.
    dlg->Setting.SortByPositionOnly = 0;
    fill(true, 0);
    ASSERT_EQ(cell(0, 6), L"B-1");
    Plot_Drawing2* first = dlg->Frames.Frames[0].get();
    user->Act = [](ui::DialogAccess& d) {
        d.setText(Dlg_Str::IDC_TEXT, L"B-3");
        d.click(ui::IDOK);
    };
    click(0, D::ColDrawingNumber);
    // "B-1" renamed to "B-3" sorts after "B-2", so the same frame object is now at index 1.
    EXPECT_EQ(dlg->Frames.Frames[1].get(), first);
    EXPECT_EQ(cell(0, 6), L"B-2");
    EXPECT_EQ(cell(1, 6), L"B-3");
    EXPECT_EQ(cell(1, 2), L"  B-3");
    // The sequence column belongs to the position in the list, not to the frame, so it is not
    // carried along with the moved row.
    EXPECT_EQ(cell(0, 0), L"   1"); // column 0 keeps its numbers
    EXPECT_TRUE(dlg->m_List.getItemState(1, ui::LVIS_SELECTED) & ui::LVIS_SELECTED);
    EXPECT_FALSE(dlg->m_List.getItemState(0, ui::LVIS_SELECTED) & ui::LVIS_SELECTED);
}

TEST_F(BatchDialog2Edit, RevisionAndDateEditsSkipEmptyValuesAndSayWhenAllRowsChange) {
    // Each case pairs a list column with its title field (1 for revision B, 3 for date D). It
    // gives the captions for "all rows" and "some rows", and the rule letter that makes the output
    // name follow that field.
    const struct {
        int column, field;
        const wchar_t* all;
        const wchar_t* some;
        wchar_t letter;
    } cases[] = {{D::ColRevision, 1, L"统一修改版次", L"修改版次", L'B'},
                 {D::ColDate, 3, L"统一修改日期", L"修改日期", L'D'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // Rows and frames from the previous case are dropped so each case starts with exactly
        // three rows.
        dlg->DeleteRows(0, 0, {0, 1, 2});
        dlg->Frames.Frames.clear();
        definition_->NamingRule = std::wstring(1, c.letter);
        std::vector<std::wstring> given(4), empty(4);
        given[std::size_t(c.field)] = L"R1";
        add(0, 84100, 59400, given);
        add(100000, 84100, 59400, empty);
        add(200000, 84100, 59400, given);
        fill(true, 0);
        user->Dialogs.clear();
        user->DialogCaptions.clear();
        user->Act = [](ui::DialogAccess& d) {
            d.setText(Dlg_Str::IDC_TEXT, L"R2");
            d.click(ui::IDOK);
        };
        ui::DialogAccess access(*dlg);
        // With nothing selected, a header click edits every row and uses the "统一" caption. Row 1's
        // empty value is skipped, and afterwards no row is left selected.
        ASSERT_TRUE(access.clickHeader(D::IDC_LIST, c.column));
        EXPECT_EQ(user->DialogCaptions, std::vector<std::wstring>{c.all});
        for (int r : {0, 2}) {
            const Plot_Drawing2& f = *dlg->Frames.Frames[std::size_t(r)];
            EXPECT_EQ(cell(r, c.column), L"R2");
            EXPECT_EQ(text(f.FieldIds[std::size_t(c.field)][0]), L"R2");
            EXPECT_EQ(f.OutputName, L"R2");
        }
        EXPECT_EQ(cell(1, c.column), L"");
        EXPECT_EQ(text(dlg->Frames.Frames[1]->FieldIds[std::size_t(c.field)][0]), L"");
        for (int r = 0; r < 3; ++r)
            EXPECT_FALSE(dlg->m_List.getItemState(r, ui::LVIS_SELECTED) & ui::LVIS_SELECTED) << r;

        // two selected rows of three: the plain caption; an empty clicked value opens nothing
        selectRows({0, 2});
        click(2, c.column);
        EXPECT_EQ(user->DialogCaptions.back(), c.some);
        // Clicking row 1 opens nothing because its value is empty, so the caption count stays at
        // two.
        click(1, c.column);
        EXPECT_EQ(user->DialogCaptions.size(), 2u);
    }
}

TEST_F(BatchDialog2Edit, RenamedRowKeepsTheJoinerTypedAsTheLibrarysText) {
    // The library stores the line joiner as "[++}". The rename dialog shows it as "+", and a typed
    // "+" is stored back as "[++}".
    add(0, 84100, 59400, {L"A[++}B"});
    add(100000, 84100, 59400, {L"C"});
    fill(true, 0);
    std::wstring shown;
    user->Act = [&](ui::DialogAccess& d) {
        shown = d.dialog().getDlgItemText(Dlg_FileName::IDC_NAME);
        d.setText(Dlg_FileName::IDC_NAME, L"X+Y");
        d.click(ui::IDOK);
    };
    ui::DialogAccess access(*dlg);
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 0, D::ColName));
    EXPECT_EQ(shown, L"A+B");
    EXPECT_EQ(dlg->Frames.Frames[0]->OutputName, L"X[++}Y");
    EXPECT_EQ(cell(0, D::ColName), L"  X+Y");
    // the drawing is not touched
    EXPECT_EQ(text(dlg->Frames.Frames[0]->FieldIds[0][0]), L"A[++}B");
}

TEST_F(BatchDialog2Edit, TypedScaleGivesTheTruncatedPaperAtLeastOneMillimetreAndStoresTheRefittedScale) {
    // At 1:50 the 84150-wide frame needs a paper of 1683 mm.
    Plot_Drawing2* f = add(0, 84150, 59400, {L"S"}, 50);
    fill(true, 0);
    double typed = 100;
    user->Act = [&](ui::DialogAccess& d) {
        d.setText(Dlg_Sc_Set::IDC_SCALE, std::to_wstring(typed));
        d.click(ui::IDOK);
    };
    ui::DialogAccess access(*dlg);
    // A typed scale of 100 gives 841.5 mm, truncated to 841. The paper becomes 841 x 594, and the
    // scale is refitted to 84150/841, about 100.06, so the frame fills the truncated paper.
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 0, D::ColScale));
    const MyPaper* paper = Paper_FindByName(dlg->Frames.Papers, f->PaperName);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(std::max(paper->LongSide, paper->ShortSide), 841);
    EXPECT_EQ(std::min(paper->LongSide, paper->ShortSide), 594);
    EXPECT_NEAR(f->PlotScale, 84150.0 / 841, 1e-9);
    EXPECT_EQ(cell(0, D::ColScale), Paper_ScaleRatioText(84150.0 / 841));

    // A scale of 1000000 gives 0.08415 mm, which would truncate to 0. The side is held at 1 mm at
    // least, and the refitted scale stays finite and positive.
    typed = 1000000;
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 0, D::ColScale));
    paper = Paper_FindByName(dlg->Frames.Papers, f->PaperName);
    ASSERT_NE(paper, nullptr);
    EXPECT_GE(std::min(paper->LongSide, paper->ShortSide), 1);
    EXPECT_TRUE(std::isfinite(f->PlotScale) && f->PlotScale > 0) << f->PlotScale;
}

TEST_F(BatchDialog2Edit, ChoosingTheRowsOwnPaperChangesNeitherScaleNorName) {
    Plot_Drawing2* f = add(0, 84100, 59400, {L"S"});
    fill(true, 0);
    // Set after fill, so the rule only matters for renaming done by the paper editor.
    definition_->NamingRule = L"T";
    const std::wstring paperName = f->PaperName, name = f->OutputName;
    const double scale = f->PlotScale;
    // Picks the chooser item by its text. A1 is the row's own paper here, since 84100 at 1:100 is
    // 841 mm.
    user->Choose = [](const ui::ChooserRequest& r) -> std::optional<int> {
        return int(std::find(r.items.begin(), r.items.end(), L"A1") - r.items.begin());
    };
    ui::DialogAccess access(*dlg);
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 0, D::ColPaper));
    EXPECT_EQ(user->Choosers, std::vector<std::wstring>{L"选  择  纸  张"});
    EXPECT_EQ(f->PaperName, paperName);
    EXPECT_EQ(f->PlotScale, scale);
    EXPECT_EQ(f->OutputName, name);

    // A3 for it: the paper, the refitted scale and, by rule "T", the name follow
    user->Choose = [](const ui::ChooserRequest& r) -> std::optional<int> {
        return int(std::find(r.items.begin(), r.items.end(), L"A3") - r.items.begin());
    };
    // A3 is 420 mm long, so the refitted scale is 84100/420, about 200.2. Under rule "T" the
    // output name changes with the paper.
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 0, D::ColPaper));
    EXPECT_NE(f->PaperName, paperName);
    EXPECT_NEAR(f->PlotScale, 200, 0.5);
    EXPECT_NE(f->OutputName, name);
    EXPECT_NE(cell(0, D::ColPaper).find(L"A3"), std::wstring::npos) << cell(0, D::ColPaper);
}

TEST_F(BatchDialog2Edit, ContextMenuOffersStatisticsAndWorkbooksButNotForDrawingFiles) {
    add(0, 84100, 59400, {L"S"});
    fill(true, 0);
    ui::DialogAccess access(*dlg);
    // A right click on a row opens menu 722 with five paper counts and two workbook exports.
    ASSERT_TRUE(access.rightClickCell(D::IDC_LIST, 0, 2));
    EXPECT_EQ(user->Choosers, std::vector<std::wstring>{L"722"});
    EXPECT_EQ(user->Items,
              (std::vector<std::wstring>{L"按A4标准统计纸张数", L"按A3标准统计纸张数", L"按A2标准统计纸张数",
                                         L"按A1标准统计纸张数", L"按A0标准统计纸张数", L"文件清单导出至Excel",
                                         L"目录导出至Excel"}));
    // "文件清单导出至Excel": the file list's workbook is left open for the user
    xl::reset();
    // The index is zero-based, so 5 picks "文件清单导出至Excel", which leaves exactly one workbook.
    user->Choose = [](const ui::ChooserRequest&) -> std::optional<int> { return 5; };
    ASSERT_TRUE(access.rightClickCell(D::IDC_LIST, 0, 2));
    EXPECT_EQ(xl::savedWorkbooks().size(), 1u);
    xl::reset();
    user->Choose = nullptr;

    // drawing files: no menu, no preview, paper or scale editor, no header edits of 4 and 5
    ASSERT_TRUE(access.select(D::IDC_FORMAT, Plot_FormatDwg));
    user->Choosers.clear();
    ASSERT_TRUE(access.rightClickCell(D::IDC_LIST, 0, 2));
    for (int column : {1, 4, 5}) ASSERT_TRUE(access.clickCell(D::IDC_LIST, 0, column));
    for (int column : {4, 5}) ASSERT_TRUE(access.clickHeader(D::IDC_LIST, column));
    EXPECT_TRUE(user->Choosers.empty());
    EXPECT_TRUE(user->Dialogs.empty());
    EXPECT_TRUE(dlg->isWindowVisible());
}

TEST_F(BatchDialog2Edit, NumberingAndOrderAreKeptInTheLibraryAndNameEveryRow) {
    add(0, 84100, 59400, {L"N1"});
    add(100000, 84100, 59400, {L"N2"});
    fill(true, 0);
    user->Act = [](ui::DialogAccess& d) {
        // Digit choice 2 is stored as 3 digits. Row 1 is numbered from start 5 as 6, padded to
        // "006", and placed between the prefix and the suffix "_" in front of the name.
        d.check(Dlg_No_Set::IDC_INSERT_NUMBER, 1);
        d.setText(Dlg_No_Set::IDC_PREFIX, L"P-");
        d.setText(Dlg_No_Set::IDC_START, L"5");
        d.setText(Dlg_No_Set::IDC_SUFFIX, L"_");
        d.select(Dlg_No_Set::IDC_DIGITS, 2);
        d.click(ui::IDOK);
    };
    ui::DialogAccess access(*dlg);
    ASSERT_TRUE(access.click(D::IDC_NUMBERING));
    EXPECT_EQ(user->Dialogs, std::vector<int>{Dlg_No_Set::IDD});
    EXPECT_EQ(::TK_Library.NumberInName, 1);
    EXPECT_EQ(::TK_Library.NumberPrefix, L"P-");
    EXPECT_EQ(::TK_Library.NumberStart, 5);
    EXPECT_EQ(::TK_Library.NumberDigits, 3);
    EXPECT_EQ(cell(1, D::ColName), L"  P-006_N2");
    EXPECT_EQ(dlg->Frames.Frames[1]->OutputName, L"P-006_N2");

    // the order by priority and drawing number: the settings take it
    user->Act = [](ui::DialogAccess& d) {
        // Order by priority clears position-only sorting in the settings. N1 still sorts before
        // N2, so row 0 keeps "N1".
        d.check(Dlg_No_Set::IDC_BY_PRIORITY, 1);
        d.click(ui::IDOK);
    };
    ASSERT_TRUE(access.click(D::IDC_NUMBERING));
    EXPECT_EQ(dlg->Setting.SortByPositionOnly, 0);
    EXPECT_EQ(cell(0, D::ColDrawingNumber), L"N1");
}

TEST_F(BatchDialog2Edit, OkRefusesEmptyNamesUnlessMergingAndQueuesTheRun) {
    add(0, 42000, 29700, {L"A"});
    // A name made only of the joiner leaves nothing after it is removed, so the second file's name
    // counts as empty and OK refuses it.
    add(100000, 42000, 29700, {L"[++}"});
    fill(true, 0);
    pressOk();
    EXPECT_EQ(user->Boxes, std::vector<std::wstring>{L"第 2 个文件的文件名为空，退出 !"});
    EXPECT_EQ(user->Captions, std::vector<std::wstring>{L"Korvix打印"});
    EXPECT_FALSE(queued());

    // merging: the save dialog's answer is the target; cancelled, nothing is queued
    ZUzuz_Config.MergePdf = 1;
    user->Boxes.clear();
    // While merging, empty names are allowed. The save dialog's empty answer means it was
    // cancelled, so nothing is queued and no close is flagged.
    pressOk();
    EXPECT_TRUE(user->Boxes.empty());
    EXPECT_FALSE(queued());
    EXPECT_FALSE(dlg->CloseAfterRunFlag);
    // The target's folder is created first, then the save dialog returns the path.
    ASSERT_EQ(os::createFolders(L"C:\\out"), os::Status::ok);
    user->FilePath = L"C:\\out\\all.pdf";
    pressOk();
    EXPECT_TRUE(queued());
    EXPECT_TRUE(dlg->CloseAfterRunFlag);
    // OK only queues the run and flags the dialog to close after it, so the dialog is still
    // visible.
    EXPECT_TRUE(dlg->isWindowVisible());
    EXPECT_EQ(Plot_MergeTarget, L"C:\\out\\all.pdf");
    EXPECT_NE(cad::commandLineText().find(L"Plot_Temp2"), std::wstring::npos);
    // Plot_MergeTarget is global, so it is cleared to keep it from reaching other tests.
    Plot_MergeTarget.clear();
}

TEST_F(BatchDialog2Edit, OkRefusesNamesEqualIgnoringCaseOnceTheJoinerIsInUnlessMerging) {
    // Once the joiner becomes "+", "a+b" and "A+B" differ only in case, so files 1 and 3 would
    // write one file.
    add(0, 42000, 29700, {L"a[++}b"});
    add(100000, 42000, 29700, {L"C"});
    add(200000, 42000, 29700, {L"A+B"});
    fill(true, 0);
    pressOk();
    EXPECT_EQ(user->Boxes, std::vector<std::wstring>{L"第 1 个文件与第 3 个文件的文件名相同，退出 !"});
    EXPECT_FALSE(queued());
    EXPECT_TRUE(dlg->isWindowVisible());
    EXPECT_FALSE(dlg->CloseAfterRunFlag);

    // A merged run writes one target, so names that clash are allowed.
    ZUzuz_Config.MergePdf = 1;
    user->FilePath = L"C:\\all.pdf";
    pressOk();
    EXPECT_TRUE(queued());
    Plot_MergeTarget.clear();
}

TEST_F(BatchDialog2Edit, OkRefusesPapersAbove5080MillimetresButForDrawingFiles) {
    // 600000 drawing units at 1:100 is 6000 mm, above the 5080 mm limit.
    add(0, 600000, 300000, {L"Big"}); // 6000 mm at 1:100
    fill(true, 0);
    for (int format : {Plot_FormatPdf, Plot_FormatDwf}) {
        SCOPED_TRACE(format);
        ui::DialogAccess access(*dlg);
        ASSERT_TRUE(access.select(D::IDC_FORMAT, format));
        user->Boxes.clear();
        pressOk();
        ASSERT_EQ(user->Boxes.size(), 1u);
        EXPECT_EQ(user->Boxes[0],
                  L"有纸张尺寸过大，已超过 5080 mm (即200英寸)。\n\n请检查是否打印比例有误。\n\n打印退出 !");
        EXPECT_FALSE(queued());
    }
    ui::DialogAccess access(*dlg);
    // Drawing files have no paper, so the size limit does not apply.
    ASSERT_TRUE(access.select(D::IDC_FORMAT, Plot_FormatDwg));
    user->Boxes.clear();
    ASSERT_EQ(os::createFolders(L"C:\\Prj"), os::Status::ok);
    // The drawing is saved under C:\Prj before OK is pressed.
    ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"C:\\Prj\\big.dxf"), cad::Status::ok);
    // For drawing files OK queues no Plot_Temp2 run. It closes the dialog, erases the frame's
    // marker and keeps the chosen format in the settings.
    pressOk();
    EXPECT_TRUE(user->Boxes.empty());
    EXPECT_FALSE(queued());
    EXPECT_FALSE(dlg->isWindowVisible());
    EXPECT_TRUE(dlg->Frames.Frames[0]->MarkerId.isNull());
    EXPECT_EQ(dlg->Setting.OutputFormat, Plot_FormatDwg);
}

TEST_F(BatchDialog2Edit, UnauthorisedSignaturesAreAskedAboutOnlyWhilePrintingSignatures) {
    add(0, 42000, 29700, {L"S"});
    fill(true, 0);
    // The placed signature is what makes Sign_AnyUnauthorised true, which is the precondition for
    // the question.
    PlaceUnauthorisedSignature(db_);
    ASSERT_TRUE(Sign_AnyUnauthorised());
    // Answering No to the unauthorised-signature question stops OK before anything is queued.
    user->Answers = {ui::IDNO};
    pressOk();
    EXPECT_EQ(user->Boxes, std::vector<std::wstring>{
                               L"文件中存在未授权的签名 !\n\n未经授权的签名将无法打印，是否继续打印 ?"});
    EXPECT_FALSE(queued());

    ui::DialogAccess access(*dlg);
    // With signatures not printed, the question is not asked again, so the box count stays one and
    // the run is queued.
    ASSERT_TRUE(access.check(D::IDC_PRINT_SIGNATURES, 0));
    pressOk();
    EXPECT_EQ(user->Boxes.size(), 1u);
    EXPECT_TRUE(queued());
    EXPECT_EQ(dlg->Setting.PrintSignatures, 0);
}

TEST_F(BatchDialog2Edit, PrintStampsAskWithAnEmptyLibraryAndOtherwiseTheChooserDecides) {
    Plot_Drawing2* f = add(0, 42000, 29700, {L"S"});
    // Only anchor 0 is set, so the frame asks for a stamp in slot 0.
    f->StampAnchor[0] = {100, 100};
    fill();
    const std::wstring question = L"印章库为空，无法打印印章，是否继续打印 ?";
    user->Answers = {ui::IDNO};
    pressOk();
    EXPECT_EQ(user->Boxes, std::vector<std::wstring>{question});
    EXPECT_FALSE(queued());

    // a stamp in the library: the chooser; cancelled, nothing is queued
    auto stamp = std::make_unique<KX_Stamp>();
    stamp->Name = L"R";
    Stamp_GlobalLibrary.Entries.push_back(std::move(stamp));
    user->Boxes.clear();
    // With a stamp in the library the chooser opens instead of the question. This test sets no
    // Act, so the chooser is left without OK and nothing is queued.
    pressOk();
    EXPECT_EQ(user->Dialogs, std::vector<int>{Dlg_Stamp_Select::IDD});
    EXPECT_TRUE(user->Boxes.empty());
    EXPECT_FALSE(queued());

    // PLT never asks
    ui::DialogAccess access(*dlg);
    // For PLT no stamp chooser opens a second time, and the run is queued at once.
    ASSERT_TRUE(access.select(D::IDC_FORMAT, Plot_FormatPlt));
    pressOk();
    EXPECT_EQ(user->Dialogs.size(), 1u);
    EXPECT_TRUE(queued());
}

TEST_F(BatchDialog2Edit, StampChoiceIsStoredAndAnEmptyLibraryYesPlotsWithoutStamps) {
    Plot_Drawing2* f = add(0, 42000, 29700, {L"S"});
    // Only anchor 1 is set. The chooser's AnchorUse is expected to mark slot 1 and not slot 0.
    f->StampAnchor[1] = {100, 100};
    fill();
    auto stamp = std::make_unique<KX_Stamp>();
    stamp->Name = L"Seal";
    stamp->Type = 4;
    Stamp_GlobalLibrary.Entries.push_back(std::move(stamp));
    unsigned char anchors[4] = {};
    user->Act = [&](ui::DialogAccess& d) {
        auto& chooser = static_cast<Dlg_Stamp_Select&>(d.dialog());
        std::copy(std::begin(chooser.AnchorUse), std::end(chooser.AnchorUse), anchors);
        // Checking the box one past IDC_CHECK turns on slot 1, which stores the stamp's name
        // "Seal" for that slot.
        d.check(Dlg_Stamp_Select::IDC_CHECK + 1, 1);
        d.click(ui::IDOK);
    };
    pressOk();
    EXPECT_EQ(anchors[0], 0);
    EXPECT_EQ(anchors[1], 1);
    EXPECT_TRUE(queued());
    EXPECT_EQ(dlg->Setting.PrintStamps, 1);
    EXPECT_EQ(dlg->Setting.StampSlotOn[1], 1);
    EXPECT_EQ(dlg->Setting.StampSlotName[1], L"Seal");

    // an empty library and Yes: the run plots without stamps
    Stamp_GlobalLibrary.Clear();
    // The close flag and the run count from the first OK are reset, so the second OK is judged on
    // its own.
    dlg->CloseAfterRunFlag = 0;
    runs = 0;
    // Yes to the empty-library question still queues the run, but with stamp printing turned off.
    user->Answers = {ui::IDYES};
    pressOk();
    EXPECT_TRUE(queued());
    EXPECT_EQ(dlg->Setting.PrintStamps, 0);
}

TEST_F(BatchDialog2Edit, CancelStoresTheChoicesErasesTheMarkersAndKeepsTheWrittenTitleBlocks) {
    Plot_Drawing2* f = add(0, 42000, 29700, {L"S", L"R1"});
    {
        // A marker entity is appended to model space and its id is kept in the frame's MarkerId.
        // It is closed so the dialog can open and erase it.
        auto* marker = new Temp_PlotRec;
        cad::ObjectPtr<cad::BlockTableRecord> ms(db_->modelSpaceId(), cad::OpenMode::forWrite);
        ASSERT_EQ(ms->appendAcDbEntity(f->MarkerId, marker), cad::Status::ok);
        marker->close();
    }
    fill();
    user->Act = [](ui::DialogAccess& d) {
        d.setText(Dlg_Str::IDC_TEXT, L"R9");
        d.click(ui::IDOK);
    };
    // The revision is written to the title block before Cancel, and Cancel does not undo it.
    click(0, D::ColRevision);
    ui::DialogAccess access(*dlg);
    ASSERT_TRUE(access.select(D::IDC_FORMAT, Plot_FormatPng));
    ASSERT_TRUE(access.check(D::IDC_PRINT_STAMPS, 0));
    // Cancel queues nothing, hides the dialog, erases the marker and stores the format and stamp
    // choices.
    ASSERT_TRUE(access.click(ui::IDCANCEL));
    EXPECT_FALSE(dlg->isWindowVisible());
    EXPECT_FALSE(queued());
    EXPECT_TRUE(f->MarkerId.isNull());
    EXPECT_EQ(dlg->Setting.OutputFormat, Plot_FormatPng);
    EXPECT_EQ(dlg->Setting.PrintStamps, 0);
    EXPECT_EQ(text(f->FieldIds[1][0]), L"R9");
    Dwg_PlotSetting stored;
    // A fresh settings object read back from the drawing shows that Cancel stored the choices in
    // the drawing as well.
    stored.LoadFromDrawing();
    EXPECT_EQ(stored.OutputFormat, Plot_FormatPng);
}

} // namespace
} // namespace plotrun
