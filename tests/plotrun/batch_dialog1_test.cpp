// The batch dialog to files by geometry: its texts, the filled list, the
// paper notes and red cells per format, the controls of each format, names
// with paper placeholders and duplicate marks, marker states on selection,
// remembered scales, stale row indices, and the run's progress controls.

#include "answering_user.h"
#include "unauthorised_signature.h"
#include "kept_frames.h"
#include "plotset/plotset_sandbox.h"
#include "support/plugin_resources.h"

#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/reactors.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "paper/paper_memo.h"
#include "paper/plotcfg_pc3.h"
#include "rodozazad/batch_dialog1.h"
#include "rodozazad/batch_file_dialog.h"
#include "rodozazad/plot_editors.h"
#include "rodozazad/plot_merge.h"
#include "rodozazad/plot_services.h"
#include "paper/paper.h"
#include "sign/sign_entity.h"
#include "sign/sign_library.h"
#include "sign/sign_services.h"
#include "support/xlsx_reader.h"

#include "cad/curves.h"
#include "cad/document.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"
#include "ui/messages.h"
#include "ui/user.h"
#include "xl/automation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using D = Dlg_ZUzuz1;

// Answers the folder picker and the colour dialog.
class PickingUser : public ui::User {
public:
    // Returns whatever the test stored in Folder. It holds no value until a test sets it, so until
    // then the folder picker gets no folder back.
    std::optional<std::wstring> folder(const ui::FolderRequest&) override { return Folder; }
    std::optional<ui::Color> color(const ui::ColorRequest&) override { return Colour; }
    // Every chooser request gets 2, whatever it asks. The batch command test relies on this when
    // the command asks which layouts to walk.
    std::optional<int> choose(const ui::ChooserRequest&) override { return 2; } // layouts and model
    std::optional<std::wstring> Folder;
    std::optional<ui::Color> Colour;
};

// Each test gets a modeless batch dialog over a locked sandbox document, with App_CurPlotSetting
// pointing at that dialog's Setting. TearDown undoes these steps in reverse order.
class BatchDialog1Test : public PlotSetSandbox {
protected:
    void SetUp() override {
        PlotSetSandbox::SetUp();
        // When the sandbox setup failed fatally, stop here: every later step needs the sandbox's
        // document and database.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        App_UcsContext.Reset();
        // The run-controls test checks that this flag is still true after EraseMarkers has removed
        // every marker.
        App_WatchMarkerErase = true;
        // Readies the Temp_PlotRec marker type before any frame is kept. markerState and
        // markerNumber open markers as that type.
        Temp_PlotRec::rxInit();
        ASSERT_EQ(cad::docManager().lockDocument(doc_), cad::Status::ok);
        dlg = std::make_unique<Dlg_ZUzuz1>();
        ASSERT_TRUE(dlg->CreateModeless(nullptr));
        // The global setting pointer refers to this dialog. The batch command test builds a dialog
        // of its own and sets this back before it ends.
        App_CurPlotSetting = &dlg->Setting;
        // With prefix "P", rows are named P01, P02 and so on; the name checks below rely on this.
        dlg->Setting.NamePrefix = L"P";
    }
    void TearDown() override {
        // The window is destroyed while the object still exists, and only then is the object
        // freed.
        if (dlg) dlg->destroyWindow();
        dlg.reset();
        // The document is unlocked only while doc_ is still the current document.
        if (cad::docManager().curDocument() == doc_) cad::docManager().unlockDocument(doc_);
        testsupport::detachPluginResources();
        PlotSetSandbox::TearDown();
    }

    // A closed polyline of model space.
    cad::ObjectId rectangle(double x0, double y0, double w, double h) {
        // A bare polyline that the dialog does not know about. Only the batch command's own search
        // turns such shapes into rows.
        return testsupport::appendRect(db_, x0, y0, x0 + w, y0 + h);
    }
    // A polyline frame of the drawing, found and kept by the dialog's list.
    Plot_Drawing1* frame(double x0, double y0, double w, double h) {
        // keptFrame is handed dlg->Frames, so each call adds one kept frame. It shows up as a row
        // only once fill() runs.
        return plotrun::keptFrame(db_, dlg->Frames, x0, y0, w, h);
    }
    // What the batch command does once frames were found.
    void fill() {
        // The order matters: checks first, then PrepareFound builds the rows and writes the
        // device, then the window shows. Calling fill() again after adding frames rebuilds every
        // row.
        dlg->ShowChecks(0, 1, 1);
        dlg->PrepareFound();
        dlg->showWindow(ui::SW_SHOW);
    }
    std::wstring cell(int row, int column) const { return dlg->m_List.getItemText(row, column); }
    // True when the list paints this cell in the highlight (red) colour used for paper warnings
    // and duplicate names.
    bool red(int row, int column) const { return dlg->m_List.IsHighlighted(row, column); }
    bool visible(int id) const { return dlg->getDlgItem(id)->isWindowVisible(); }
    // Converts to client coordinates, so two controls' places compare equal wherever the window
    // sits on screen.
    ui::Rect place(int id) const {
        ui::Rect r = dlg->getDlgItem(id)->getWindowRect();
        dlg->screenToClient(r);
        return r;
    }
    // Gives -1 when the marker cannot be opened, for example after it was erased. Tests can then
    // tell a missing marker from state 0.
    static int markerState(const Plot_Drawing1* f) {
        cad::ObjectPtr<Temp_PlotRec> marker(f->MarkerId, cad::OpenMode::forRead);
        return marker ? marker->State : -1;
    }
    static int markerNumber(const Plot_Drawing1* f) {
        cad::ObjectPtr<Temp_PlotRec> marker(f->MarkerId, cad::OpenMode::forRead);
        return marker ? marker->SerialNo : -1;
    }
    // This is the layout's plot device name, which tests compare with PlotCfg_Pc3FileName of the
    // current format.
    std::wstring device() const { return layout()->plotConfigurationName; }
    // Selects through DialogAccess, as a user would, so the dialog's own change handling runs. It
    // returns false if the combo refused the index.
    bool selectFormat(int format) {
        ui::DialogAccess access(*dlg);
        return access.select(D::IDC_FORMAT, format);
    }

    // A generated plotter file of the host's folders ("" when missing).
    std::string plotterFile(const std::wstring& folder, const std::wstring& name) const {
        // The read status is ignored: a missing file leaves bytes empty, and tests assert that
        // their baseline is not empty.
        std::string bytes;
        os::readFile(folder + L"\\" + name, bytes);
        return bytes;
    }

    std::unique_ptr<Dlg_ZUzuz1> dlg;
};

TEST(BatchDialog1Texts, SizeAndScaleTextsFollowTheSmallerSideAndTheRatio) {
    // The number of decimals comes from the smaller side and is used for both sides. 594.6 gives
    // none ("841x595", rounded), 5.94 one, 0.594 two, 0.02 three, 0.005 four; so 0.5 beside 0.005
    // shows as "0.5000".
    const struct {
        double w, h;
        const wchar_t* text;
    } sizes[] = {{841.4, 594.6, L"841x595"},
                 {8.41, 5.94, L"8.4x5.9"},
                 {0.841, 0.594, L"0.84x0.59"},
                 {0.05, 0.02, L"0.050x0.020"},
                 {0.005, 0.5, L"0.0050x0.5000"},
                 {84100, 59400, L"84100x59400"},
                 {8.41e9, 5.94e9, L"8410000000x5940000000"}, // beyond an int, shown as it is
                 {1e61, 5e60,
                  L"9999999999999999493871352970740188669636450110134100730839040x"
                  L"4999999999999999746935676485370094334818225055067050365419520"},
                 {0.5, 1e61, L"0.50x9999999999999999493871352970740188669636450110134100730839040.00"}};
    for (const auto& c : sizes) EXPECT_EQ(D::SizeText(c.w, c.h), c.text) << c.w << " x " << c.h;
    // A scale of 1 or more shows as "1:s", and one below 1 as its reciprocal ("0.5" gives "2:1").
    // Zero, negative values and 0.00001 give empty text.
    const struct {
        double s;
        const wchar_t* text;
    } scales[] = {{100, L"1:100"}, {0.5, L"2:1"}, {1, L"1:1"}, {0, L""}, {0.00001, L""}, {-3, L""}};
    for (const auto& c : scales) EXPECT_EQ(D::ScaleText(c.s), c.text) << c.s;
}

// At the default 1:100, 84100x59400 units make 841x594 mm (A1). 600000x300000 makes 6000x3000 mm,
// past the 5080 mm limit. 4900x3000 makes 49x30 mm, under the 50x50 mm minimum.
TEST_F(BatchDialog1Test, FilledListShowsRowsPapersScalesAndNotesAndWritesTheDevice) {
    frame(0, 0, 84100, 59400);        // A1 at 1:100
    frame(100000, 0, 600000, 300000); // 6000 x 3000 mm
    frame(0, -100000, 4900, 3000);    // 49 x 30 mm
    fill();
    ASSERT_EQ(dlg->m_List.getItemCount(), 3);
    EXPECT_EQ(cell(0, 0), L"   1");
    EXPECT_EQ(cell(0, 1), L"EYE");
    EXPECT_EQ(cell(0, 2), L"P01");
    EXPECT_EQ(cell(0, 3), L"DEL");
    EXPECT_EQ(cell(0, 4), L"A1 (841x594)");
    EXPECT_EQ(cell(0, 5), L"1:100");
    EXPECT_EQ(cell(0, 6), L"84100x59400");
    EXPECT_EQ(cell(0, 7), L"");
    // Markers are numbered from 1 in row order, so row 0's marker carries serial 1.
    EXPECT_EQ(markerNumber(dlg->Frames.KeptFrames[0]), 1);
    // Filling the list also sets the layout's device to the PC3 file of format 0 (PDF).
    EXPECT_EQ(device(), PlotCfg_Pc3FileName(0));

    // PDF: too large and too small, both with red paper and note cells
    EXPECT_EQ(cell(1, 7), L"提示：纸张尺寸过大");
    // A warning colours both the paper column (4) and the note column (7), and only on its own
    // row.
    EXPECT_TRUE(red(1, 4) && red(1, 7));
    EXPECT_EQ(cell(2, 7), L"提示：纸张尺寸过小");
    EXPECT_TRUE(red(2, 4) && red(2, 7));
    EXPECT_FALSE(red(0, 4) || red(0, 7));
    // Paper warnings alone do not disable OK; OK refuses later, when clicked.
    EXPECT_TRUE(dlg->getDlgItem(ui::IDOK)->isWindowEnabled());

    // DWF: no note for the large paper, the small one stays; the device follows
    ASSERT_TRUE(selectFormat(1));
    // The combo change is stored in the setting straight away.
    EXPECT_EQ(dlg->Setting.OutputFormat, 1);
    EXPECT_EQ(cell(1, 7), L"");
    EXPECT_FALSE(red(1, 4) || red(1, 7));
    EXPECT_EQ(cell(2, 7), L"提示：纸张尺寸过小");
    EXPECT_EQ(cell(1, 4), L"6000x3000"); // columns 4 and 5 keep their texts
    EXPECT_EQ(device(), PlotCfg_Pc3FileName(1));
    // DWF shows the colour box and hides the merge-PDF check.
    EXPECT_TRUE(visible(D::IDC_COLOUR_BOX));
    EXPECT_FALSE(visible(D::IDC_MERGE_PDF));
}

TEST_F(BatchDialog1Test, EachFormatSetsItsControlsColumnRolesAndFolderItem) {
    frame(0, 0, 84100, 59400);
    frame(0, -100000, 4900, 3000);
    fill();
    // These places are taken in the PDF state. They must differ, or the later checks of which
    // control sits where would prove nothing.
    const ui::Rect mergePlace = place(D::IDC_MERGE_PDF), signaturePlace = place(D::IDC_PRINT_SIGNATURES);
    ASSERT_NE(mergePlace, signaturePlace);
    EXPECT_TRUE(visible(D::IDC_MERGE_PDF));
    EXPECT_FALSE(visible(D::IDC_SAVE_AS_BLOCK));

    ASSERT_TRUE(selectFormat(6)); // PDF -> DWG
    // In DWG the preview, paper, scale and note columns are greyed, and only the name and delete
    // columns react to hovering.
    EXPECT_EQ(dlg->m_List.GreyTextColumns, (std::vector<int>{1, 4, 5, 7}));
    EXPECT_EQ(dlg->m_List.HoverColumns, (std::vector<int>{2, 3}));
    EXPECT_EQ(dlg->m_List.GroupColumns, (std::vector<int>{3}));
    // Drawing files have no paper, so the too-small note and its red cells go away.
    EXPECT_EQ(cell(1, 7), L"");
    EXPECT_FALSE(red(1, 4) || red(1, 7));
    EXPECT_FALSE(visible(D::IDC_MERGE_PDF));
    EXPECT_FALSE(visible(D::IDC_PRINT_SIGNATURES));
    EXPECT_TRUE(visible(D::IDC_SAVE_AS_BLOCK));
    // Plot style and margin mean nothing for DWG, so both combos and their labels are disabled.
    for (int id : {D::IDC_STYLE, D::IDC_MARGIN, D::IDC_STYLE_LABEL, D::IDC_MARGIN_LABEL})
        EXPECT_FALSE(dlg->getDlgItem(id)->isWindowEnabled()) << id;
    // Item 1 of the folder choice names the subfolder of the current format.
    EXPECT_EQ(dlg->dlgItem<ui::ComboBox>(D::IDC_FOLDER_CHOICE)->getLBText(1), L" 源文件路径\\DWG");

    ASSERT_TRUE(selectFormat(4)); // DWG -> PLT: the signature check takes the merge check's place
    // PLT makes columns 1 to 5 hover targets with nothing greyed, and the small-paper note comes
    // back.
    EXPECT_EQ(dlg->m_List.HoverColumns, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(dlg->m_List.GreyTextColumns.empty());
    EXPECT_EQ(cell(1, 7), L"提示：纸张尺寸过小");
    EXPECT_TRUE(visible(D::IDC_PRINT_SIGNATURES));
    EXPECT_FALSE(visible(D::IDC_MERGE_PDF));
    EXPECT_EQ(place(D::IDC_PRINT_SIGNATURES), mergePlace);
    // Leaving DWG enables style and margin again.
    for (int id : {D::IDC_STYLE, D::IDC_MARGIN}) EXPECT_TRUE(dlg->getDlgItem(id)->isWindowEnabled()) << id;

    ASSERT_TRUE(selectFormat(0)); // back to PDF: its own place again
    EXPECT_EQ(place(D::IDC_PRINT_SIGNATURES), signaturePlace);
    EXPECT_TRUE(visible(D::IDC_MERGE_PDF));
    EXPECT_EQ(dlg->dlgItem<ui::ComboBox>(D::IDC_FOLDER_CHOICE)->getLBText(1), L" 源文件路径\\PDF");
}

// Two 42000x29700 rectangles, each with a small one inside. The expected result is two A3 rows at
// 1:100 (42000 / 100 = 420 mm), so the inner shapes add no rows.
TEST_F(BatchDialog1Test, BatchCommandBuildsFillsAndShowsTheDialogOfTheSubsystem) {
    ui::setUser(std::make_shared<PickingUser>());
    for (double x : {0.0, 100000.0}) {
        rectangle(x, 0, 42000, 29700);
        rectangle(x + 1000, 1000, 100, 100); // something inside
    }
    App_PlotServices = &Plot_TheProvider();
    // Queues an empty answer, which the command reads as Enter.
    type({L""}); // Enter: walk the drawing
    runAsCommand([] {
        App_UcsContext.Prepare(true);
        App_CmdBatchToFile();
    });
    // The command keeps its dialog in the global App_DlgZUzuz1, apart from the fixture's dlg.
    auto* shown = dynamic_cast<Dlg_ZUzuz1*>(App_DlgZUzuz1);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isWindowVisible());
    // The application globals must point at the command dialog's frame list and setting.
    EXPECT_EQ(App_PlotList1, &shown->Frames);
    EXPECT_EQ(App_CurPlotSetting, &shown->Setting);
    ASSERT_EQ(shown->m_List.getItemCount(), 2);
    EXPECT_EQ(shown->m_List.getItemText(1, 0), L"   2");
    EXPECT_EQ(shown->m_List.getItemText(1, 4), L"A3 (420x297)");
    EXPECT_EQ(device(), PlotCfg_Pc3FileName(0));
    // Destroys the command's dialog and resets the globals, so TearDown and later code work on the
    // fixture dialog again.
    App_DestroyBatchDialogs();
    App_PlotList1 = nullptr;
    App_CurPlotSetting = &dlg->Setting;
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, MarginColourAndFolderChoicesRewriteFilesAndTheLabel) {
    auto user = std::make_shared<PickingUser>();
    ui::setUser(user);
    frame(0, 0, 84100, 59400);
    fill();
    ui::DialogAccess access(*dlg);
    // Baseline of the PDF paper file. Choosing a margin must rewrite it, or the next comparison
    // would fail.
    const std::string pmpBefore = plotterFile(folders_.pmpFiles, PlotCfg_PmpFileName(0));
    ASSERT_FALSE(pmpBefore.empty());
    ASSERT_TRUE(access.select(D::IDC_MARGIN, 1)); // " + 01 mm"
    EXPECT_EQ(dlg->Setting.Margin, 1);
    EXPECT_NE(plotterFile(folders_.pmpFiles, PlotCfg_PmpFileName(0)), pmpBefore);

    ASSERT_TRUE(selectFormat(3)); // PNG: the colour box shows and a click picks the colour
    const std::string pc3Before = plotterFile(folders_.plotters, PlotCfg_Pc3FileName(3));
    // Set before the click, so the colour request the click raises is answered with red.
    user->Colour = ui::rgb(255, 0, 0);
    const ui::Rect box = place(D::IDC_COLOUR_BOX);
    // Clicks the middle of the colour box, in the client coordinates that place() gives.
    ASSERT_TRUE(access.clickAt({(box.left + box.right) / 2, (box.top + box.bottom) / 2}));
    EXPECT_EQ(dlg->Setting.BackColorR, 255);
    EXPECT_EQ(dlg->Setting.BackColorG, 0);
    // The new background colour is written into the PNG plotter's PC3 file.
    EXPECT_NE(plotterFile(folders_.plotters, PlotCfg_Pc3FileName(3)), pc3Before);

    // another folder: the label becomes a link to the folder picker
    user->Folder = L"C:\\Out\\";
    ASSERT_TRUE(access.select(D::IDC_FOLDER_CHOICE, 2));
    ASSERT_TRUE(access.click(D::IDC_FOLDER));
    EXPECT_EQ(dlg->Setting.CustomFolder, L"C:\\Out");
    EXPECT_EQ(dlg->getDlgItemText(D::IDC_FOLDER), L"C:\\Out");
    // Back to the source-path item: the label shows FolderLabel again, which now ends in the PNG
    // folder because the format is PNG.
    ASSERT_TRUE(access.select(D::IDC_FOLDER_CHOICE, 1));
    EXPECT_EQ(dlg->getDlgItemText(D::IDC_FOLDER), dlg->FolderLabel);
    EXPECT_NE(dlg->FolderLabel.find(L"\\PNG"), std::wstring::npos) << dlg->FolderLabel;
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, PaperPlaceholdersAndNamesEqualIgnoringCase) {
    Plot_Drawing1* a1 = frame(0, 0, 84100, 59400);
    Plot_Drawing1* a2 = frame(100000, 0, 42000, 29700);
    // The prefix and suffix contain the paper placeholder words. Filled in, the first becomes the
    // paper with its size and no space ("A1(841x594)"), and the second becomes the paper's short
    // name ("A1").
    dlg->Setting.NamePrefix = L"纸张尺寸-";
    dlg->Setting.NameSuffix = L"_纸张";
    fill();
    EXPECT_EQ(cell(0, 2), L"A1(841x594)-01_A1");
    // The generated name is stored on the frame as well as shown in the cell.
    EXPECT_EQ(a1->OutputName, L"A1(841x594)-01_A1");
    EXPECT_EQ(cell(1, 2), L"A3(420x297)-02_A3");
    // a paper not in the list leaves the words as they are
    a2->PaperName = L"KX_NotThere";
    // Row index 1 gives the number 02. An unknown paper leaves both placeholder words as written.
    EXPECT_EQ(dlg->NameRow(*a2, 1, L""), L"纸张尺寸-02_纸张");

    a1->OutputName = L"Same-01";
    a2->OutputName = L"sAME-01";
    // "Same-01" and "sAME-01" differ only by case, so both name cells turn red. Renaming one
    // clears both marks.
    dlg->MarkDuplicateNames();
    EXPECT_TRUE(red(0, 2) && red(1, 2));
    a2->OutputName = L"Other";
    dlg->MarkDuplicateNames();
    EXPECT_FALSE(red(0, 2) || red(1, 2));
}

// Names alike but for the case of letters beyond A to Z, or but for what the
// file system cannot store, reach one file: they are marked and refused as
// "AB" against "ab" is; the dotless i is no I.
TEST_F(BatchDialog1Test, NamesAlikeInAnyScriptAreMarkedAndRefused) {
    // Only rows 0 and 2 are renamed in each case; the middle row keeps its generated name and must
    // never be marked.
    Plot_Drawing1* first = frame(0, 0, 84100, 59400);
    frame(100000, 0, 84100, 59400);
    Plot_Drawing1* third = frame(200000, 0, 84100, 59400);
    fill();
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {L"AB-plan", L"ab-PLAN", true},
        {L"\uFF21\uFF22-plan", L"\uFF41\uFF42-PLAN", true}, // full-width Latin
        {L"\u00C4nderung", L"\u00E4NDERUNG", true},
        {L"\u041F\u043B\u0430\u043D", L"\u043F\u041B\u0410\u041D", true},                         // Cyrillic
        {L"\u03A3\u03C7\u03AD\u03B4\u03B9\u03BF", L"\u03C3\u03A7\u0388\u0394\u0399\u039F", true}, // Greek
        {L"\u0131-1", L"I-1", false},
        {L"\uFF21\uFF22-plan", L"AB-plan", false},
        {L"X\xD800", L"x\xDC00", true}, // lone surrogates are both stored as U+FFFD
    };
    // Gives Plot_FindEqualNames the output name of a row. When it finds an equal pair it reports
    // their row indices in a and b.
    const auto name = [&](int row) { return dlg->Frames.KeptFrames[std::size_t(row)]->OutputName; };
    for (const auto& c : cases) {
        // The case index shows up in failure output, since all cases share one loop.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        first->OutputName = c.a;
        third->OutputName = c.b;
        dlg->MarkDuplicateNames();
        EXPECT_EQ(red(0, 2), c.same);
        EXPECT_EQ(red(2, 2), c.same);
        EXPECT_FALSE(red(1, 2));
        int a = -1, b = -1;
        EXPECT_EQ(Plot_FindEqualNames(3, name, a, b), c.same);
        if (c.same) {
            EXPECT_EQ(std::make_pair(a, b), std::make_pair(0, 2));
        }
    }

    // Leaves a full-width pair that counts as equal, so OK must refuse and name the 1st and 3rd
    // files.
    first->OutputName = L"\uFF21\uFF22-plan";
    third->OutputName = L"\uFF41\uFF42-PLAN";
    auto user = std::make_shared<plotrun::AnsweringUser>();
    ui::setUser(user);
    ui::DialogAccess access(*dlg);
    ASSERT_TRUE(access.click(ui::IDOK));
    EXPECT_EQ(user->Boxes, (std::vector<std::wstring>{L"第 1 个文件与第 3 个文件的文件名相同，退出 !"}));
    // The refusal queues no run, so the flag stays false.
    EXPECT_FALSE(dlg->CloseAfterRunFlag);
    ui::setUser(nullptr);
}

// A name that is a device name of the file system would send the sheet to
// the device: named by the rule or typed in the editor, it gets an "_".
TEST_F(BatchDialog1Test, DeviceNamesGetTheirHarmlessForm) {
    Plot_Drawing1* first = frame(0, 0, 84100, 59400);
    Plot_Drawing1* second = frame(100000, 0, 84100, 59400);
    // Prefix "com" with a start of 1 and one digit makes "com1" and "com2", both device names, so
    // each gets a trailing "_".
    dlg->Setting.NamePrefix = L"com";
    dlg->Setting.NameStart = 1;
    dlg->Setting.NameDigits = 1;
    fill();
    EXPECT_EQ(first->OutputName, L"com1_");
    EXPECT_EQ(cell(0, 2), L"com1_");
    EXPECT_EQ(second->OutputName, L"com2_");

    auto user = std::make_shared<plotrun::AnsweringUser>();
    // The file-name editor gets "CON.x". The "_" goes before the extension, giving "CON_.x".
    user->Act = [](ui::DialogAccess& d) {
        d.setText(Dlg_FileName::IDC_NAME, L"CON.x");
        d.click(ui::IDOK);
    };
    ui::setUser(user);
    ui::DialogAccess access(*dlg);
    // A click on the name cell of row 1 opens the file-name editor, and only that dialog.
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 1, 2));
    EXPECT_EQ(user->Dialogs, std::vector<int>{Dlg_FileName::IDD});
    EXPECT_EQ(second->OutputName, L"CON_.x");
    EXPECT_EQ(cell(1, 2), L"CON_.x");
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, SelectingARowHighlightsOnlyItsMarker) {
    frame(0, 0, 84100, 59400);
    frame(100000, 0, 42000, 29700);
    frame(150000, 0, 42000, 29700);
    fill();
    ui::DialogAccess access(*dlg);
    // Selecting row 1 sets its marker to state 1 and the others to 0. Serial numbers stay as they
    // were, as row 2 still carrying 3 shows.
    ASSERT_TRUE(access.select(D::IDC_LIST, 1));
    const auto& kept = dlg->Frames.KeptFrames;
    EXPECT_EQ(markerState(kept[0]), 0);
    EXPECT_EQ(markerState(kept[1]), 1);
    EXPECT_EQ(markerState(kept[2]), 0);
    EXPECT_EQ(markerNumber(kept[2]), 3);
}

TEST_F(BatchDialog1Test, RememberedScalesGiveSidesOfAtLeastOneMillimetreAndSkipNonFiniteScales) {
    // Stored entries: frame 1 with a huge scale, frame 2 with an infinite one,
    // frame 3 with a paper of the list.
    {
        // A frame list built by hand only to store scales. KeptFrames holds raw pointers into
        // AllFrames, which owns the entries.
        Plot_List1 stored;
        auto entry = [&](double x0, double w, double h, double scale, const std::wstring& paper) {
            auto r = std::make_unique<Plot_Drawing1>();
            r->MinPoint = {x0, 0};
            r->MaxPoint = {x0 + w, h};
            r->PlotScale = scale;
            r->PaperName = paper;
            // The pointer is taken before the move, because r is empty once it has been moved into
            // AllFrames.
            stored.KeptFrames.push_back(r.get());
            stored.AllFrames.push_back(std::move(r));
        };
        entry(0, 84100, 59400, 1e9, L"KX_Unknown");
        entry(100000, 42000, 29700, std::numeric_limits<double>::infinity(), L"KX_Unknown");
        entry(150000, 42000, 29700, 50, L"KX_A1");
        // Writes the scales into the drawing; this list is dropped at the end of the block. The
        // frames made afterwards at the same places pick those scales up when filled.
        Paper_Memo(&stored).WriteScaleInfo();
    }
    Plot_Drawing1* tiny = frame(0, 0, 84100, 59400);
    Plot_Drawing1* kept = frame(100000, 0, 42000, 29700);
    Plot_Drawing1* named = frame(150000, 0, 42000, 29700);
    fill();
    EXPECT_EQ(cell(0, 4), L"1x1");
    EXPECT_TRUE(std::isfinite(tiny->PlotScale));
    // A scale of 1e9 would make a paper about 0.0841 mm long. The expected scale, 84100, makes the
    // longer side 84100 / 84100 = 1 mm; the paper shows as 1x1 and is still noted as too small.
    EXPECT_DOUBLE_EQ(tiny->PlotScale, 84100);
    EXPECT_EQ(cell(0, 7), L"提示：纸张尺寸过小");
    EXPECT_EQ(cell(1, 4), L"A3 (420x297)"); // the infinite scale is passed over
    // The infinite entry is ignored, so this frame gets the default scale of 100 and paper A3.
    EXPECT_DOUBLE_EQ(kept->PlotScale, 100);
    EXPECT_EQ(named->PaperName, L"KX_A1");
    EXPECT_EQ(cell(2, 4), L"A1 (841x594)");
    EXPECT_DOUBLE_EQ(named->PlotScale, 50); // max(42000 / 841, 29700 / 594)
}

TEST_F(BatchDialog1Test, RowIndicesOutsideTheListAreIgnored) {
    frame(0, 0, 84100, 59400);
    Plot_Drawing1* second = frame(100000, 0, 42000, 29700);
    fill();
    // A 6000x3000 paper handed in with row indices the list does not have: -1, 2 and 5.
    MyPaper big(6000, 3000);
    EXPECT_EQ(dlg->PaperNote(2, &big), L"");
    EXPECT_EQ(dlg->PaperNote(-1, &big), L"");
    dlg->ApplyPaper(big, *second, 5);
    // ApplyPaper with row 5 leaves the frame's paper as it was.
    EXPECT_EQ(second->PaperName, L"KX_A3");
    // the reactor hands in the number of a marker minus 1, which may be stale
    for (int stale : {-1, 2, 99}) dlg->DeleteRows(stale, 0, {});
    dlg->DeleteRows(0, 0, {7, 9});
    ASSERT_EQ(dlg->m_List.getItemCount(), 2);
    EXPECT_EQ(dlg->Frames.KeptFrames.size(), 2u);

    // a real row goes with its marker; the other moves up
    const cad::ObjectId firstMarker = dlg->Frames.KeptFrames[0]->MarkerId;
    // With 1 as the second argument, row 0 goes. The remaining row is renumbered and renamed P01,
    // and the deleted row's marker can no longer be opened.
    dlg->DeleteRows(0, 1, {});
    ASSERT_EQ(dlg->m_List.getItemCount(), 1);
    EXPECT_EQ(dlg->Frames.KeptFrames[0], second);
    EXPECT_EQ(cell(0, 0), L"   1");
    EXPECT_EQ(cell(0, 2), L"P01");
    EXPECT_EQ(markerNumber(second), 1);
    EXPECT_FALSE(cad::ObjectPtr<Temp_PlotRec>(firstMarker, cad::OpenMode::forRead));
}

TEST_F(BatchDialog1Test, RunControlsAbortKeepFocusCloseAndEraseMarkers) {
    frame(0, 0, 84100, 59400);
    frame(100000, 0, 42000, 29700);
    fill();
    // The dialog answers 1 to the keep-focus message.
    EXPECT_EQ(dlg->sendMessage(ui::WM_ACAD_KEEPFOCUS), 1);
    // While a run is in progress, progress and abort replace OK, Cancel and the naming button.
    // EndProgress swaps them back.
    dlg->BeginProgress(0, 2);
    EXPECT_TRUE(visible(D::IDC_PROGRESS) && visible(D::IDC_ABORT));
    EXPECT_FALSE(visible(ui::IDOK) || visible(ui::IDCANCEL) || visible(D::IDC_NAMING));
    ui::DialogAccess access(*dlg);
    // Abort only sets AbortRequested. Progress still advances afterwards.
    ASSERT_TRUE(access.click(D::IDC_ABORT));
    EXPECT_TRUE(dlg->AbortRequested);
    dlg->StepProgress();
    EXPECT_EQ(dlg->m_Progress.Position, 1);
    dlg->EndProgress();
    EXPECT_FALSE(visible(D::IDC_PROGRESS) || visible(D::IDC_ABORT));
    EXPECT_TRUE(visible(ui::IDOK) && visible(D::IDC_SCALE_FILTER));

    dlg->CloseAfterRun(); // not asked for: stays
    EXPECT_TRUE(dlg->isWindowVisible());
    // CloseAfterRun hides the dialog only when the flag is set, and it clears the flag.
    dlg->CloseAfterRunFlag = true;
    dlg->CloseAfterRun();
    EXPECT_FALSE(dlg->isWindowVisible());
    EXPECT_FALSE(dlg->CloseAfterRunFlag);

    // a frame the size filter dropped loses its marker too
    dlg->Frames.KeptFrames.pop_back();
    dlg->Frames.EraseMarkers();
    for (const auto& f : dlg->Frames.AllFrames) EXPECT_TRUE(f->MarkerId.isNull());
    EXPECT_TRUE(App_WatchMarkerErase);
}

using plotrun::AnsweringUser;

TEST_F(BatchDialog1Test, OkAsksOnceForSmallPapersAndRefusesLargeOnesButForDwf) {
    frame(0, 0, 84100, 59400);
    // Rows 2 to 4: one paper over 5080 mm and two under 50x50 mm. The small-paper question is
    // asked only once for both.
    frame(100000, 0, 600000, 300000); // 6000 mm
    frame(0, -100000, 4000, 3000);    // 40 x 30 mm
    frame(0, -200000, 4000, 3000);    // 40 x 30 mm
    fill();
    auto user = std::make_shared<AnsweringUser>();
    ui::setUser(user);
    const std::wstring small =
        L"有纸张尺寸过小，小于 50 x 50 mm。\n\n可能打印比例有误，或者选择的打印范围有误。\n\n是否继续 ?";
    const std::wstring large =
        L"有纸张尺寸过大，已超过 5080 mm (即200英寸)。\n\n请检查是否打印比例有误。\n\n打印退出 !";
    ui::DialogAccess access(*dlg);

    // Answering No to the small-paper question stops at once: no large-paper box, no run, markers
    // kept.
    user->Answers = {ui::IDNO};
    ASSERT_TRUE(access.click(ui::IDOK));
    EXPECT_EQ(user->Boxes, (std::vector<std::wstring>{small}));
    EXPECT_FALSE(dlg->CloseAfterRunFlag);
    EXPECT_TRUE(dlg->isWindowVisible());
    EXPECT_FALSE(dlg->Frames.KeptFrames[0]->MarkerId.isNull());

    user->Boxes.clear();
    // Answering Yes leads to the large-paper refusal, which is acknowledged with OK. The run is
    // still not queued.
    user->Answers = {ui::IDYES, ui::IDOK};
    ASSERT_TRUE(access.click(ui::IDOK));
    EXPECT_EQ(user->Boxes, (std::vector<std::wstring>{small, large}));
    EXPECT_FALSE(dlg->CloseAfterRunFlag);

    // DWF passes the large paper: the run is queued, markers erased, the
    // dialog stays for the run.
    ASSERT_TRUE(selectFormat(1));
    user->Boxes.clear();
    user->Answers = {ui::IDYES};
    ASSERT_TRUE(access.click(ui::IDOK));
    EXPECT_EQ(user->Boxes, (std::vector<std::wstring>{small}));
    EXPECT_TRUE(dlg->CloseAfterRunFlag);
    EXPECT_TRUE(dlg->isWindowVisible());
    // A queued run erases all markers, even though the dialog stays open.
    for (const auto& f : dlg->Frames.AllFrames) EXPECT_TRUE(f->MarkerId.isNull());
    ui::setUser(nullptr);
}

// A frame of billions of drawing units at 1:1 needs a paper side no int can
// hold: the row shows its true size, no paper, the default scale and the
// note of a paper too large, for DWF too, and OK refuses it for every format
// as too large; no number anywhere is wrapped.
TEST_F(BatchDialog1Test, AFrameWhosePaperNoIntHoldsHasNoPaperAndIsRefused) {
    // At 1:1 the frame's paper would be 8.41e9 x 5.94e9 mm, beyond any int. The row is left
    // without a paper and keeps scale 1.
    dlg->Setting.DefaultScale = 1;
    frame(0, 0, 841, 594);
    Plot_Drawing1* huge = frame(1000, 0, 8.41e9, 5.94e9);
    fill();
    ASSERT_EQ(dlg->m_List.getItemCount(), 2);
    EXPECT_EQ(cell(0, 4), L"A1 (841x594)");
    EXPECT_EQ(cell(1, 4), L"");
    EXPECT_EQ(cell(1, 5), L"1:1");
    EXPECT_EQ(cell(1, 6), L"8410000000x5940000000");
    EXPECT_TRUE(huge->PaperName.empty());
    EXPECT_EQ(huge->PlotScale, 1.0);
    // No paper added to the list may have a non-positive short side.
    for (const auto& paper : dlg->Frames.Papers) EXPECT_GT(paper->ShortSide, 0) << paper->GetName();
    auto user = std::make_shared<AnsweringUser>();
    ui::setUser(user);
    ui::DialogAccess access(*dlg);
    const std::wstring large =
        L"有纸张尺寸过大，已超过 5080 mm (即200英寸)。\n\n请检查是否打印比例有误。\n\n打印退出 !";
    for (int format : {0, 1}) { // PDF, and DWF, which takes large papers it can make
        SCOPED_TRACE(format);
        ASSERT_TRUE(selectFormat(format));
        EXPECT_EQ(cell(1, 7), L"提示：纸张尺寸过大");
        EXPECT_TRUE(red(1, 4) && red(1, 7));
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 8; ++column)
                EXPECT_EQ(cell(row, column).find(L"-2147483648"), std::wstring::npos) << row << "," << column;
        user->Boxes.clear();
        ASSERT_TRUE(access.click(ui::IDOK));
        // For both PDF and DWF, OK gives only the large-paper refusal and queues nothing.
        EXPECT_EQ(user->Boxes, (std::vector<std::wstring>{large}));
        EXPECT_FALSE(dlg->CloseAfterRunFlag);
    }
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, OkRefusesEqualNamesButForMergedPdfAndCancelClosesWithoutRun) {
    frame(0, 0, 84100, 59400);
    frame(100000, 0, 84100, 59400);
    frame(200000, 0, 84100, 59400);
    fill();
    // "p01" matches row 0's "P01" ignoring case, so OK refuses and names the 1st and 3rd files.
    dlg->Frames.KeptFrames[2]->OutputName = L"p01";
    auto user = std::make_shared<AnsweringUser>();
    ui::setUser(user);
    ui::DialogAccess access(*dlg);
    ASSERT_TRUE(access.click(ui::IDOK));
    EXPECT_EQ(user->Boxes, (std::vector<std::wstring>{L"第 1 个文件与第 3 个文件的文件名相同，退出 !"}));
    EXPECT_FALSE(dlg->CloseAfterRunFlag);
    EXPECT_FALSE(dlg->Frames.KeptFrames[0]->MarkerId.isNull());

    // Cancel hides the dialog and erases every marker without queuing a run.
    ASSERT_TRUE(access.click(ui::IDCANCEL));
    EXPECT_FALSE(dlg->isWindowVisible());
    EXPECT_FALSE(dlg->CloseAfterRunFlag);
    for (const auto& f : dlg->Frames.AllFrames) EXPECT_TRUE(f->MarkerId.isNull());
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, ScaleEditorGivesPapersOfAtLeastOneMillimetre) {
    frame(0, 0, 84100, 59400);
    frame(100000, 0, 42000, 29700);
    fill();
    auto user = std::make_shared<AnsweringUser>();
    user->Act = [](ui::DialogAccess& d) {
        // A scale of 1000000 would make 84100 units 0.0841 mm. The papers must still have sides of
        // at least 1 mm and a finite, positive scale.
        d.setText(Dlg_Sc_Set::IDC_SCALE, L"1000000");
        d.click(ui::IDOK);
    };
    ui::setUser(user);
    ui::DialogAccess access(*dlg);
    // A click on the scale header opens the scale editor once for all rows.
    ASSERT_TRUE(access.clickHeader(D::IDC_LIST, D::ColScale));
    EXPECT_EQ(user->Dialogs, (std::vector<int>{Dlg_Sc_Set::IDD}));
    for (int row = 0; row < 2; ++row) {
        const Plot_Drawing1& f = *dlg->Frames.KeptFrames[std::size_t(row)];
        const MyPaper* paper = Paper_FindByName(dlg->Frames.Papers, f.PaperName);
        ASSERT_NE(paper, nullptr);
        EXPECT_GE(std::min(paper->LongSide, paper->ShortSide), 1);
        EXPECT_TRUE(std::isfinite(f.PlotScale) && f.PlotScale > 0) << f.PlotScale;
    }
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, PaperHeaderTitleFollowsTheRowsAndEmptyStatisticsSaySo) {
    auto user = std::make_shared<AnsweringUser>();
    ui::setUser(user);
    frame(0, 0, 84100, 59400);
    fill();
    ui::DialogAccess access(*dlg);
    // With one row the paper header's chooser has the first title. After fill() rebuilds with
    // three rows it has the second.
    ASSERT_TRUE(access.clickHeader(D::IDC_LIST, D::ColPaper));
    frame(100000, 0, 42000, 29700);
    frame(200000, 0, 42000, 29700);
    fill();
    ASSERT_TRUE(access.clickHeader(D::IDC_LIST, D::ColPaper));
    EXPECT_EQ(user->Choosers, (std::vector<std::wstring>{L"选  择  纸  张", L"统 一 修 改 纸 张"}));

    // No row's paper is in the list: nothing to count.
    for (auto* f : dlg->Frames.KeptFrames) f->PaperName = L"nowhere";
    dlg->CountPapers(2);
    EXPECT_EQ(user->Boxes, (std::vector<std::wstring>{L"无纸张可统计 !"}));
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, ChangedFilterRebuildsRowsInPlotOrder) {
    // Search order differs from plot order: the small frame comes first.
    frame(100000, 0, 42000, 29700);
    frame(0, 0, 84100, 59400);
    frame(200000, 0, 84100, 59400);
    fill();
    auto user = std::make_shared<AnsweringUser>();
    user->Act = [](ui::DialogAccess& d) {
        d.setText(Dlg_Sc_SetW::IDC_PERCENT, L"1");
        d.click(ui::IDOK);
    };
    ui::setUser(user);
    ui::DialogAccess access(*dlg);
    ASSERT_TRUE(access.click(D::IDC_SCALE_FILTER));
    // The percent typed in the filter editor is stored, and the rows are rebuilt.
    EXPECT_EQ(dlg->Setting.SizeFilterPercent, 1.0);
    ASSERT_EQ(dlg->m_List.getItemCount(), 3);
    for (int row = 0; row < 3; ++row) {
        const Plot_Drawing1& f = *dlg->Frames.KeptFrames[std::size_t(row)];
        // Each row's size cell and its marker serial match the frame now in that row, so rows,
        // frames and markers stay aligned after the rebuild.
        EXPECT_EQ(cell(row, D::ColSize), D::SizeText(f.Width, f.Height)) << row;
        EXPECT_EQ(markerNumber(&f), row + 1);
    }
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, OkWithDrawingFilesSplitsWithoutQuestionsAndQueuesNothing) {
    frame(0, 0, 84100, 59400);
    frame(0, -100000, 4000, 3000); // 40 x 30 mm: not asked about for drawing files
    fill();
    auto user = std::make_shared<AnsweringUser>();
    ui::setUser(user);
    // Format 6 (DWG) splits the drawing into files: no paper questions, nothing queued, the dialog
    // hidden and all markers erased.
    ASSERT_TRUE(selectFormat(6));
    ui::DialogAccess access(*dlg);
    ASSERT_TRUE(access.click(ui::IDOK));
    EXPECT_TRUE(user->Boxes.empty());
    EXPECT_FALSE(dlg->CloseAfterRunFlag);
    EXPECT_FALSE(dlg->isWindowVisible());
    EXPECT_EQ(dlg->Setting.OutputFormat, 6);
    for (const auto& f : dlg->Frames.AllFrames) EXPECT_TRUE(f->MarkerId.isNull());
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, OkAsksAboutUnauthorisedSignaturesOnlyWhenTheyArePrinted) {
    frame(0, 0, 84100, 59400);
    fill();
    // Places a signature that Sign_AnyUnauthorised reports, so OK has something to ask about.
    plotrun::PlaceUnauthorisedSignature(db_);
    ASSERT_TRUE(Sign_AnyUnauthorised());
    auto user = std::make_shared<AnsweringUser>();
    ui::setUser(user);
    const std::wstring ask = L"文件中存在未授权的签名 !\n\n未经授权的签名将无法打印，是否继续打印 ?";
    ui::DialogAccess access(*dlg);

    // No: the dialog stays as it was.
    user->Answers = {ui::IDNO};
    ASSERT_TRUE(access.click(ui::IDOK));
    EXPECT_EQ(user->Boxes, (std::vector<std::wstring>{ask}));
    EXPECT_FALSE(dlg->CloseAfterRunFlag);
    EXPECT_FALSE(dlg->Frames.KeptFrames[0]->MarkerId.isNull());

    // Signatures not printed: nobody is asked.
    user->Boxes.clear();
    // With the signature check cleared, OK asks nothing and queues the run with PrintSignatures 0.
    ASSERT_TRUE(access.check(D::IDC_PRINT_SIGNATURES, 0));
    ASSERT_TRUE(access.click(ui::IDOK));
    EXPECT_TRUE(user->Boxes.empty());
    EXPECT_TRUE(dlg->CloseAfterRunFlag);
    EXPECT_EQ(dlg->Setting.PrintSignatures, 0);

    // Printed and Yes: the run is queued.
    dlg->CloseAfterRunFlag = false;
    ASSERT_TRUE(access.check(D::IDC_PRINT_SIGNATURES, 1));
    user->Answers = {ui::IDYES};
    ASSERT_TRUE(access.click(ui::IDOK));
    EXPECT_EQ(user->Boxes, (std::vector<std::wstring>{ask}));
    EXPECT_TRUE(dlg->CloseAfterRunFlag);
    // Empties the global signature library before the next test.
    Sign_GlobalLibrary.Clear();
    ui::setUser(nullptr);
}

TEST_F(BatchDialog1Test, DeletingRowsRenumbersRowsMarkersAndNamesAndAnErasedMarkerTakesOnlyItsRow) {
    std::vector<Plot_Drawing1*> frames;
    std::vector<cad::ObjectId> markers;
    for (int i = 0; i < 6; ++i) {
        // Six A3 frames 100000 units apart. Their marker ids are kept so tests can check which
        // markers are gone after each deletion.
        frames.push_back(frame(100000.0 * i, 0, 42000, 29700));
        markers.push_back(frames.back()->MarkerId);
    }
    fill();
    // The globals point at this dialog for the reactor step below and are reset at the end.
    App_PlotList1 = &dlg->Frames;
    App_DlgZUzuz1 = dlg.get();
    // Every row shows its number, its name and its marker's serial.
    auto expectRows = [&](const std::vector<Plot_Drawing1*>& rows) {
        ASSERT_EQ(dlg->m_List.getItemCount(), int(rows.size()));
        ASSERT_EQ(dlg->Frames.KeptFrames, rows);
        for (int r = 0; r < int(rows.size()); ++r) {
            wchar_t number[8], name[8];
            std::swprintf(number, 8, L"%4d", r + 1);
            std::swprintf(name, 8, L"P%02d", r + 1);
            EXPECT_EQ(cell(r, D::ColNumber), number) << r;
            EXPECT_EQ(cell(r, D::ColName), name) << r;
            EXPECT_EQ(rows[std::size_t(r)]->OutputName, name) << r;
            EXPECT_EQ(markerNumber(rows[std::size_t(r)]), r + 1) << r;
        }
    };
    auto markerGone = [](cad::ObjectId id) {
        return !cad::ObjectPtr<Temp_PlotRec>(id, cad::OpenMode::forRead);
    };
    auto markersGone = [&](std::initializer_list<int> indices) {
        bool gone = true;
        for (int i : indices) gone = gone && markerGone(markers[std::size_t(i)]);
        return gone;
    };

    // Rows 5 and 6 selected: a click on row 2, not selected, removes row 2 alone.
    ui::DialogAccess access(*dlg);
    // Rows 4 and 5 are selected, but the delete click on row 1, which is not selected, removes
    // only row 1 (frames[1]).
    for (int r : {4, 5}) dlg->m_List.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 1, D::ColDelete));
    expectRows({frames[0], frames[2], frames[3], frames[4], frames[5]});
    EXPECT_TRUE(markersGone({1}));

    // A click on one of the selected rows removes them all (the click itself
    // left only the clicked row selected).
    for (int r : {0, 1}) dlg->m_List.setItemState(r, ui::LVIS_SELECTED, ui::LVIS_SELECTED);
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 1, D::ColDelete));
    expectRows({frames[3], frames[4], frames[5]});
    EXPECT_TRUE(markersGone({0, 2}));
    // Clicked again where the mouse stays: only the row now under it goes.
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 1, D::ColDelete));
    expectRows({frames[3], frames[5]});
    EXPECT_TRUE(markersGone({4}));
    EXPECT_FALSE(markerGone(markers[3]));

    // A marker erased in the drawing takes its row; no other marker goes.
    MyDbReactor reactor;
    db_->addReactor(&reactor);
    App_BatchDocument = doc_;
    Cad_Helper::EraseEntity(markers[3]);
    db_->removeReactor(&reactor);
    App_BatchDocument = nullptr;
    expectRows({frames[5]});
    EXPECT_FALSE(markerGone(markers[5]));
    EXPECT_TRUE(dlg->getDlgItem(ui::IDOK)->isWindowEnabled());

    // The last row gone: OK is disabled.
    ASSERT_TRUE(access.clickCell(D::IDC_LIST, 0, D::ColDelete));
    EXPECT_EQ(dlg->m_List.getItemCount(), 0);
    EXPECT_FALSE(dlg->getDlgItem(ui::IDOK)->isWindowEnabled());
    App_PlotList1 = nullptr;
    App_DlgZUzuz1 = nullptr;
}

// Picks an item of the popup menu and answers the save dialog, keeping what
// the save dialog proposed.
class MenuAndFileUser : public AnsweringUser {
public:
    // The base class still records the request, and the answer is always MenuItem.
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        AnsweringUser::choose(request);
        return MenuItem;
    }
    // Records each file dialog request and answers with no file, as a cancelled save does.
    std::optional<std::wstring> file(const ui::FileDialogRequest& request) override {
        Files.push_back(request);
        return std::nullopt;
    }
    std::optional<int> MenuItem;
    std::vector<ui::FileDialogRequest> Files;
};

TEST_F(BatchDialog1Test, PaperStatisticsByA3CountTheRowsPapersInAWorkbook) {
    // Cleared before and after, so savedWorkbooks holds only this test's workbook.
    xl::reset();
    frame(0, 0, 84100, 59400);      // A1
    frame(100000, 0, 42000, 29700); // A3
    frame(200000, 0, 42000, 29700); // A3
    fill();
    auto user = std::make_shared<MenuAndFileUser>();
    user->MenuItem = 1; // "按A3标准统计纸张数"
    ui::setUser(user);
    // A right-click on a cell opens the popup menu (chooser "721"); item 1 is A3-based paper
    // statistics.
    ASSERT_TRUE(ui::DialogAccess(*dlg).rightClickCell(D::IDC_LIST, 0, 0));
    EXPECT_EQ(user->Choosers, (std::vector<std::wstring>{L"721"}));
    ASSERT_EQ(xl::savedWorkbooks().size(), 1u);
    std::string path;
    ASSERT_EQ(os::toLinux(xl::savedWorkbooks().back(), path), os::Status::ok);
    const XlsxSheet sheet = readXlsx(path);
    ASSERT_EQ(sheet.error, "");
    // The rows' papers, smaller first, with their counts and their worth in
    // A3 sheets.
    const char* const cells[][2] = {{"D2", "折合成A3"}, {"B4", "A3"}, {"C4", "2"}, {"D4", "1"},
                                    {"B5", "A1"},       {"C5", "1"},  {"D5", "4"}, {"C6", "=SUM(C4:C5)"}};
    for (const auto& [name, value] : cells) EXPECT_EQ(sheet.at(name).value, value) << name;
    EXPECT_TRUE(user->Boxes.empty());
    ui::setUser(nullptr);
    xl::reset();
}

TEST_F(BatchDialog1Test, MergedPdfProposesTheDrawingsNameInItsPdfFolderAndCancelKeepsTheDialog) {
    ASSERT_EQ(os::createFolders(L"C:\\Prj"), os::Status::ok);
    ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"C:\\Prj\\frames.dxf"), cad::Status::ok);
    frame(0, 0, 84100, 59400);
    fill();
    // Merging PDFs is turned on, and folder mode 1 is the source path's PDF subfolder.
    // ShowChecks(1, 1, 1) brings the merge check into the dialog.
    ZUzuz_Config.MergePdf = 1;
    dlg->Setting.FolderMode = 1;
    dlg->ShowChecks(1, 1, 1);
    auto user = std::make_shared<MenuAndFileUser>();
    ui::setUser(user);
    ASSERT_TRUE(ui::DialogAccess(*dlg).click(ui::IDOK));
    ASSERT_EQ(user->Files.size(), 1u);
    EXPECT_TRUE(user->Files[0].save);
    EXPECT_EQ(user->Files[0].title, L"合并后的PDF文件保存为...");
    // The proposal is the drawing's name in the PDF folder next to the saved drawing,
    // C:\Prj\frames.dxf.
    EXPECT_EQ(user->Files[0].defaultName, L"C:\\Prj\\PDF\\frames.pdf");
    EXPECT_EQ(user->Files[0].extension, L"pdf");
    EXPECT_EQ(os::pathKind(L"C:\\Prj\\PDF"), os::PathKind::folder); // made for the proposal
    // Cancelled: nothing queued, nothing stored, the markers kept.
    EXPECT_FALSE(dlg->CloseAfterRunFlag);
    EXPECT_TRUE(dlg->isWindowVisible());
    EXPECT_FALSE(dlg->Frames.KeptFrames[0]->MarkerId.isNull());
    // The cancelled save stores no merge target.
    EXPECT_TRUE(Plot_MergeTarget.empty());
    ui::setUser(nullptr);
}

} // namespace
