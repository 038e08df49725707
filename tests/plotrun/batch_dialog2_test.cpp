// The batch dialog to files by frame definition: the filled list with its
// names, papers, scales and fields, joiners shown as the library's text,
// numbered names, duplicate marks, the controls and column roles of each
// format, the folder item, stale row indices, the run's controls, and the
// batch command building and showing the dialog of the subsystem.

#include "plotrun/batch2_fixture.h"

#include "core/app_services.h"
#include "core/commands.h"
#include "core/reactors.h"
#include "paper/plotcfg_pc3.h"
#include "rodozazad/batch_dialog2.h"
#include "rodozazad/plot_services.h"

#include "cad/block_reference.h"
#include "ui/messages.h"
#include "ui/user.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plotrun {
namespace {

using D = Dlg_ZUzuz2;

// Walks layouts and model when asked.
class WalkingUser : public ui::User {
public:
    // Answers every chooser request with 2, whatever its options. The batch-command test installs
    // it so the command's prompt gets a fixed answer with no real user.
    std::optional<int> choose(const ui::ChooserRequest&) override { return 2; }
};

// Each helper reads the live dialog `dlg` owned by the Batch2DialogTest fixture, so it only makes
// sense after the fixture has built it.
class BatchDialog2Test : public Batch2DialogTest {
protected:
    // Frames always sit at y = 0 from x0. Scale defaults to 100 and the frame counts as defined,
    // so callers pass only what differs. The returned frame belongs to dlg->Frames, as the later
    // `Frames[i].get()` calls show.
    Plot_Drawing2* add(double x0, double w, double h, std::vector<std::wstring> fields, double scale = 100,
                       bool defined = true) {
        return frame(dlg->Frames, x0, 0, w, h, std::move(fields), scale, defined);
    }
    // Duplicate names (column 2) and duplicate drawing numbers (column 6) show as highlighted
    // cells; the tests read them through this.
    bool red(int row, int column) const { return dlg->m_List.IsHighlighted(row, column); }
    bool visible(int id) const { return dlg->getDlgItem(id)->isWindowVisible(); }
    // Going through DialogAccess fires the dialog's own format-change handling rather than only
    // moving the combo. The result is false when the select is refused.
    bool selectFormat(int format) {
        ui::DialogAccess access(*dlg);
        return access.select(D::IDC_FORMAT, format);
    }
    // The dialog rewrites the current layout's plot configuration name on fill and on format
    // changes, so this reads what the dialog chose.
    std::wstring device() const { return layout()->plotConfigurationName; }
};

TEST_F(BatchDialog2Test, FilledListShowsNamesWithTheJoinerTextPapersScalesFieldsAndMarks) {
    // The first field keeps its raw joiner text in OutputName, while the name column shows the
    // library's text for it: "S-01+A".
    Plot_Drawing2* joined = add(0, 84100, 59400, {L"S-01[++}A", L"R1", L"", L"2024"});
    add(100000, 42000, 29700, {L"", L"R2"});
    // Scale 0 with no definition gives no way to compute the paper, so the scale must be derived
    // instead.
    Plot_Drawing2* unknown = add(200000, 84100, 59400, {}, 0, false); // no scale, no definition
    fill();
    ASSERT_EQ(dlg->m_List.getItemCount(), 3);
    // The sequence number is right-aligned to four characters and the name is indented two spaces.
    // 84100 x 59400 at 1:100 gives 841 x 594, so A1. The empty third field leaves column 8 to the
    // fourth field.
    const std::vector<std::wstring> first = {L"   1",  L"EYE",       L"  S-01+A", L"DEL",  L"A1 (841x594)",
                                             L"1:100", L"S-01[++}A", L"R1",       L"2024", L""};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(cell(0, c), first[std::size_t(c)]) << c;
    EXPECT_EQ(joined->OutputName, L"S-01[++}A");
    // 42000 x 29700 at 1:100 is 420 x 297, so A3.
    EXPECT_EQ(cell(1, 4), L"A3 (420x297)");

    // the paper of the third cannot be computed: the starting 297 x 210 stays
    EXPECT_NE(cell(2, 4).find(L"297x210"), std::wstring::npos) << cell(2, 4);
    // The scale is the larger of width/297 and height/210. Here 84100/297 ≈ 283.16 beats 59400/210
    // ≈ 282.86.
    EXPECT_DOUBLE_EQ(unknown->PlotScale, std::max(84100.0 / 297, 59400.0 / 210));

    // two empty drawing numbers are equal; so are the two empty names
    EXPECT_FALSE(red(0, 6));
    // Rows 1 and 2 both have empty drawing numbers, one from an empty first field and one from no
    // fields, and they count as equal.
    EXPECT_TRUE(red(1, 6) && red(2, 6));
    EXPECT_TRUE(red(1, 2) && red(2, 2));
    EXPECT_FALSE(red(0, 2));
    // Duplicate marks do not block the run; OK stays enabled.
    EXPECT_TRUE(enabled(ui::IDOK));
    EXPECT_EQ(device(), PlotCfg_Pc3FileName(0));
}

TEST_F(BatchDialog2Test, NamesCarryTheLibrarysNumberingWhenAskedAndItsPrefixAlways) {
    for (int i = 0; i < 3; ++i) add(i * 100000.0, 42000, 29700, {L"N" + std::to_wstring(i)});
    ::TK_Library.NumberInName = 1;
    ::TK_Library.NumberStart = 1;
    ::TK_Library.NumberDigits = 2;
    ::TK_Library.NumberPrefix = L"P-";
    ::TK_Library.NumberSuffix = L"_";
    fill();
    // Frame index 2 gets NumberStart + 2 = 3, padded to two digits and wrapped in prefix and
    // suffix before the name.
    EXPECT_EQ(dlg->Frames.Frames[2]->OutputName, L"P-03_N2");
    EXPECT_EQ(cell(2, 2), L"  P-03_N2");

    ::TK_Library.NumberInName = 0;
    // NameAllRows rebuilds every name from the library. With numbering off, the prefix stays but
    // the number and suffix go.
    dlg->NameAllRows();
    EXPECT_EQ(cell(2, 2), L"  P-N2");

    // a deleted row renumbers the rows after it; stale indices do nothing
    ::TK_Library.NumberInName = 1;
    // Out-of-range indices (-1, the count 3, and 99) must leave all three rows in place.
    for (int stale : {-1, 3, 99}) dlg->DeleteRows(stale, 0, {});
    ASSERT_EQ(dlg->m_List.getItemCount(), 3);
    // N2's row moves up to index 1 and is renumbered 2, and the number in its name follows to 02.
    dlg->DeleteRows(0, 1, {});
    ASSERT_EQ(dlg->m_List.getItemCount(), 2);
    EXPECT_EQ(cell(1, 0), L"   2");
    EXPECT_EQ(cell(1, 2), L"  P-02_N2");
    // Once no rows remain, OK and the catalogue button are both disabled.
    dlg->DeleteRows(0, 0, {0, 1});
    EXPECT_EQ(dlg->RowCount(), 0);
    EXPECT_FALSE(enabled(ui::IDOK) || enabled(D::IDC_CATALOGUE));
}

TEST_F(BatchDialog2Test, EachFormatSetsItsControlsColumnRolesFolderItemAndDevice) {
    add(0, 84100, 59400, {L"A"});
    fill();
    // With the starting format, the folder label carries "\PDF" and only the merge-PDF check of
    // the format-specific controls is shown.
    EXPECT_TRUE(visible(D::IDC_MERGE_PDF));
    EXPECT_FALSE(visible(D::IDC_SAVE_AS_BLOCK) || visible(D::IDC_COLOUR_BOX));
    EXPECT_TRUE(enabled(D::IDC_PRINT_STAMPS));
    EXPECT_NE(dlg->FolderLabel.find(L"\\PDF"), std::wstring::npos) << dlg->FolderLabel;

    ASSERT_TRUE(selectFormat(6)); // PDF -> DWG
    // For DWG, columns 1, 4, 5 and 9 turn grey and the rest get hover; GroupColumns is the hover
    // set minus the name column.
    EXPECT_EQ(dlg->m_List.GreyTextColumns, (std::vector<int>{1, 4, 5, 9}));
    EXPECT_EQ(dlg->m_List.HoverColumns, (std::vector<int>{2, 3, 6, 7, 8}));
    EXPECT_EQ(dlg->m_List.GroupColumns, (std::vector<int>{3, 6, 7, 8}));
    // Drawing-file output disables every plotting option: style, margin, signatures and stamps.
    for (int id : {D::IDC_STYLE, D::IDC_MARGIN, D::IDC_PRINT_SIGNATURES, D::IDC_PRINT_STAMPS,
                   D::IDC_STYLE_LABEL, D::IDC_MARGIN_LABEL})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_TRUE(visible(D::IDC_SAVE_AS_BLOCK));
    EXPECT_FALSE(visible(D::IDC_MERGE_PDF));
    // Folder-choice item 1 and the folder edit both end in the current format's folder name.
    EXPECT_EQ(dlg->dlgItem<ui::ComboBox>(D::IDC_FOLDER_CHOICE)->getLBText(1), L" 源文件路径\\DWG");
    EXPECT_NE(dlg->getDlgItemText(D::IDC_FOLDER).find(L"\\DWG"), std::wstring::npos);
    EXPECT_EQ(device(), PlotCfg_Pc3FileName(0)); // no plotter files for drawing files

    ASSERT_TRUE(selectFormat(4)); // DWG -> PLT: no stamps on PLT
    // PLT makes every column 1-8 hoverable and none grey, but stamps stay disabled.
    EXPECT_EQ(dlg->m_List.HoverColumns, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(dlg->m_List.GroupColumns, (std::vector<int>{3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(dlg->m_List.GreyTextColumns.empty());
    EXPECT_TRUE(enabled(D::IDC_PRINT_SIGNATURES) && enabled(D::IDC_STYLE));
    EXPECT_FALSE(enabled(D::IDC_PRINT_STAMPS));
    EXPECT_FALSE(visible(D::IDC_MERGE_PDF) || visible(D::IDC_SAVE_AS_BLOCK));

    ASSERT_TRUE(selectFormat(1)); // PLT -> DWF: folder item, label and device follow
    EXPECT_EQ(dlg->Setting.OutputFormat, 1);
    EXPECT_TRUE(enabled(D::IDC_PRINT_STAMPS));
    EXPECT_TRUE(visible(D::IDC_COLOUR_BOX));
    EXPECT_EQ(dlg->dlgItem<ui::ComboBox>(D::IDC_FOLDER_CHOICE)->getLBText(1), L" 源文件路径\\DWF");
    EXPECT_EQ(dlg->getDlgItemText(D::IDC_FOLDER), dlg->FolderLabel);
    EXPECT_NE(dlg->FolderLabel.find(L"\\DWF"), std::wstring::npos) << dlg->FolderLabel;
    // Format 1 maps to plotter file index 1; the DWG case above kept index 0.
    EXPECT_EQ(device(), PlotCfg_Pc3FileName(1));
}

TEST_F(BatchDialog2Test, WithoutStampAnchorsTheStampCheckStaysDisabled) {
    add(0, 84100, 59400, {L"A"});
    // The `false` argument fills without stamp anchors, so the stamp check has nothing to print
    // and stays disabled.
    fill(false);
    EXPECT_FALSE(enabled(D::IDC_PRINT_STAMPS));
    EXPECT_FALSE(dlg->AnyStampAnchor());
    // One anchor on one frame is enough for AnyStampAnchor, which looks across all frames.
    dlg->Frames.Frames[0]->StampAnchor[2] = {5, 5};
    EXPECT_TRUE(dlg->AnyStampAnchor());
}

TEST_F(BatchDialog2Test, RunControlsAbortKeepFocusCloseAndEraseMarkers) {
    add(0, 84100, 59400, {L"A"});
    Plot_Drawing2* f = dlg->Frames.Frames[0].get();
    ASSERT_TRUE(f->MarkerId.isNull());
    {
        // a marker for the record, as the search gives one
        auto* marker = new Temp_PlotRec;
        cad::ObjectPtr<cad::BlockTableRecord> ms(db_->modelSpaceId(), cad::OpenMode::forWrite);
        ASSERT_EQ(ms->appendAcDbEntity(f->MarkerId, marker), cad::Status::ok);
        marker->close();
    }
    fill();
    // Keep-focus returns 1. The fill has already given the marker its row's serial number, 1.
    EXPECT_EQ(dlg->sendMessage(ui::WM_ACAD_KEEPFOCUS), 1);
    {
        cad::ObjectPtr<Temp_PlotRec> marker(f->MarkerId, cad::OpenMode::forRead);
        EXPECT_EQ(marker->SerialNo, 1);
    }
    ui::DialogAccess access(*dlg);
    // Selecting row 0 through the list marks that frame's marker highlighted in the drawing.
    ASSERT_TRUE(access.select(D::IDC_LIST, 0));
    {
        cad::ObjectPtr<Temp_PlotRec> marker(f->MarkerId, cad::OpenMode::forRead);
        EXPECT_EQ(marker->State, Temp_PlotRecHighlighted);
    }

    // During a run the progress bar and abort show in place of OK, catalogue and numbering.
    dlg->BeginProgress(0, 1);
    EXPECT_TRUE(visible(D::IDC_PROGRESS) && visible(D::IDC_ABORT));
    EXPECT_FALSE(visible(ui::IDOK) || visible(D::IDC_CATALOGUE) || visible(D::IDC_NUMBERING));
    // Abort only raises the flag; StepProgress still advances the bar to 1.
    ASSERT_TRUE(access.click(D::IDC_ABORT));
    EXPECT_TRUE(dlg->AbortRequested);
    dlg->StepProgress();
    EXPECT_EQ(dlg->m_Progress.Position, 1);
    dlg->EndProgress();
    EXPECT_TRUE(visible(ui::IDOK) && visible(D::IDC_CATALOGUE) && visible(ui::IDCANCEL));
    EXPECT_FALSE(visible(D::IDC_PROGRESS));

    // Without CloseAfterRunFlag the dialog stays open after a run; once the flag is set, the same
    // call hides it.
    dlg->CloseAfterRun();
    EXPECT_TRUE(dlg->isWindowVisible());
    dlg->CloseAfterRunFlag = 1;
    dlg->CloseAfterRun();
    EXPECT_FALSE(dlg->isWindowVisible());

    // The id is copied first because EraseMarkers nulls the frame's id; the copy proves the object
    // itself is gone.
    const cad::ObjectId markerId = f->MarkerId;
    dlg->Frames.EraseMarkers();
    EXPECT_TRUE(f->MarkerId.isNull());
    EXPECT_FALSE(cad::ObjectPtr<Temp_PlotRec>(markerId, cad::OpenMode::forRead));
    EXPECT_TRUE(App_WatchMarkerErase);
}

TEST_F(BatchDialog2Test, BatchCommandBuildsFillsAndShowsTheDialogOfTheSubsystem) {
    // This stays in place until the reset at the end of the test.
    ui::setUser(std::make_shared<WalkingUser>());
    ::TK_Library.Definitions.push_back(definition_);
    // An 841 x 594 range centred on the origin, matched by the TK block's rectangle, so each 1:100
    // insert is an 84100 x 59400 A1 frame.
    definition_->FrameRange = cad::Extents3d({-420.5, -297, 0}, {420.5, 297, 0});
    cad::ObjectId blockId;
    {
        cad::BlockTable* table = nullptr;
        ASSERT_EQ(db_->getBlockTable(table, cad::OpenMode::forWrite), cad::Status::ok);
        auto* rec = new cad::BlockTableRecord;
        rec->setName(L"TK");
        ASSERT_EQ(table->add(blockId, rec), cad::Status::ok);
        rec->close();
        table->close();
        testsupport::appendRect(db_, -420.5, -297, 420.5, 297, blockId);
    }
    for (double x : {0.0, 100000.0}) {
        auto* ref = new cad::BlockReference({x, 0, 0}, blockId);
        ref->setScaleFactors({100, 100, 100});
        testsupport::appendEntity(db_, ref);
    }
    App_PlotServices = &Plot_TheProvider();
    type({L""}); // Enter: walk the drawing
    runAsCommand([] {
        App_UcsContext.Prepare(true);
        App_CmdBatchToFileByFrame();
    });
    // The command leaves its dialog in App_DlgZUzuz2, and the globals below point into that
    // dialog.
    auto* shown = dynamic_cast<Dlg_ZUzuz2*>(App_DlgZUzuz2);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isWindowVisible());
    EXPECT_EQ(App_PlotList2, &shown->Frames);
    EXPECT_EQ(App_CurPlotSetting, &shown->Setting);
    ASSERT_EQ(shown->m_List.getItemCount(), 2);
    EXPECT_EQ(shown->m_List.getItemText(1, 0), L"   2");
    EXPECT_EQ(shown->m_List.getItemText(1, 4), L"A1 (841x594)");
    EXPECT_EQ(shown->m_List.getItemText(1, 5), L"1:100");
    // no frame has a stamp anchor: print stamps off and disabled
    EXPECT_EQ(shown->PrintStamps, 0);
    EXPECT_FALSE(shown->getDlgItem(D::IDC_PRINT_STAMPS)->isWindowEnabled());
    EXPECT_EQ(device(), PlotCfg_Pc3FileName(0));
    // This cleanup lets later tests keep using the fixture's own dialog setting.
    App_DestroyBatchDialogs();
    App_PlotList2 = nullptr;
    App_CurPlotSetting = &dlg->Setting;
    ui::setUser(nullptr);
}

} // namespace
} // namespace plotrun
