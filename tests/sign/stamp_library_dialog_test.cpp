// The stamp library manager and the dialogs of one stamp, driven by a user in
// code with the clock at 2025-02-27: a new stamp from a PNG file, the list's
// cells and their editors, names that another stamp holds, dates the picker
// cannot show, OK and Cancel against the configuration, the file and the
// module's library, and a failed write on OK.
#include "capture_support.h"

#include "sign/sign_library_dialog.h"
#include "sign/stamp_library_dialog.h"

#include "core/config.h"
#include "core/dlg_str.h"

#include "os/file_system.h"
#include "ui/gdi.h"
#include "ui/messages.h"

#include "support/large_picture.h"
#include "support/run_command.h"

using signtest::ActingUser;
using signtest::CaptureTest;
using signtest::column;
using signtest::focusedId;
using signtest::names;

namespace {

// Set as the configuration's StampLibraryPath in SetUp, so the manager reads and writes this file.
const std::wstring kLibrary = L"C:\\Data\\Stamp.kxlib2";
const std::wstring kPicture = L"C:\\In\\seal.png";
// Expected once for each refused width, in both Dlg_Stamp and the size dialog.
const std::wstring kWidthText = L"印章尺寸有误，应在 10 - 200 mm之间 !";

// Picks in the popup choosers as told.
class ChoosingUser : public ActingUser {
public:
    // Answers for choose, taken front first. Once it is empty, choose returns nullopt, as if the
    // chooser were dismissed.
    std::deque<int> picks;
    // Records every chooser request, including unanswered ones, so tests can check the title,
    // items and proposed index.
    std::vector<ui::ChooserRequest> chooserRequests;
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        chooserRequests.push_back(request);
        if (picks.empty()) return std::nullopt;
        const int p = picks.front();
        picks.pop_front();
        return p;
    }
};

// Only valid in an act that runs on the manager itself, not on one of the dialogs it opens.
Dlg_Stamp_Lib& manager(ui::DialogAccess& dlg) {
    return static_cast<Dlg_Stamp_Lib&>(dlg.dialog());
}

void put(const std::wstring& path, const std::string& bytes) {
    ASSERT_EQ(os::writeFile(path, bytes), os::Status::ok);
}

// Picture holds bytes that are not an image; tests that open a preview set Picture themselves.
std::unique_ptr<KX_Stamp> stamp(const std::wstring& name, int date, double width = 62, double height = 28) {
    auto s = std::make_unique<KX_Stamp>();
    s->Name = name;
    s->Date = date;
    s->Width = width;
    s->Height = height;
    s->Picture = "not a picture";
    return s;
}

// The chooser serves as ActingUser and as the ui user, so queued acts, file picks and chooser
// picks all pass through one object. The clock is fixed so that today's date, new-stamp defaults
// and expiry marks are stable. A 400 x 200 PNG is written at kPicture.
class StampLibraryDialog : public CaptureTest {
protected:
    void SetUp() override {
        CaptureTest::SetUp();
        if (HasFatalFailure()) return;
        chooser = std::make_shared<ChoosingUser>();
        user = chooser;
        ui::setUser(chooser);
        ::ZUzuz_Config.StampLibraryPath = kLibrary;
        Stamp_GlobalLibrary.Clear();
        os::LocalTime t;
        t.year = 2025;
        t.month = 2;
        t.day = 27;
        t.hour = 10;
        os::setFixedLocalTime(t);
        ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
        // A picture of 400 x 200 pixels with alpha.
        ui::Pixels pixels(400, 200, 0x80FF0000u);
        // The encoded bytes are kept in png so later checks can compare temp.zip2 and the saved
        // library against them.
        ASSERT_TRUE(ui::encodePng(pixels, png));
        put(kPicture, png);
    }
    void TearDown() override {
        Stamp_GlobalLibrary.Clear();
        CaptureTest::TearDown();
    }
    // The data folder's library: Old (dated yesterday, 62 x 28), Now (dated
    // today, code 77, disabled).
    void storeLibrary() {
        // Save orders entries by name, so Now comes before Old. Loading the file into the global
        // library and keeping its bytes in stored lets a Cancel test prove that neither changed.
        Stamp_Library library;
        library.Entries.push_back(stamp(L"Old", 20250226));
        library.Entries.push_back(stamp(L"Now", 20250227));
        library.Entries.back()->Code = 77;
        library.Entries.back()->Enabled = 0;
        ASSERT_TRUE(library.Save(kLibrary)); // in name order: Now, Old
        Stamp_GlobalLibrary.Load(kLibrary, 0);
        stored = slurp(kLibrary);
    }
    // DoModal blocks; the queued acts run in order, one as each modal dialog opens.
    int run() {
        Dlg_Stamp_Lib dialog(ui::mainWindow());
        return int(dialog.DoModal());
    }
    std::vector<std::wstring> boxTexts() const {
        std::vector<std::wstring> t;
        for (const auto& b : user->boxes) t.push_back(b.text);
        return t;
    }
    std::shared_ptr<ChoosingUser> chooser;
    std::string png;
    std::string stored;
};

} // namespace

// Act 1 drives the manager. Each IDC_NEW click picks kPicture and opens a Dlg_Stamp, handled by
// act 2 and then act 3, before the manager's checks continue.
TEST_F(StampLibraryDialog, NewStampsFromAPictureAreCheckedCompletedAndStoredOnOk) {
    chooser->files = {kPicture, kPicture};
    user->acts.push_back([](ui::DialogAccess& dlg) {
        Dlg_Stamp_Lib& d = manager(dlg);
        EXPECT_EQ(d.m_List.getColumnCount(), 9);
        EXPECT_EQ(d.m_List.HoverColumns, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(d.m_ToolTip.getText(&d.m_List), L"双击空白处录入新印章");
        dlg.click(Dlg_Stamp_Lib::IDC_NEW);
        // The row reflects act 2. The name is trimmed, and the height of 31 follows the picture's
        // aspect at width 62 (62 × 200 / 400 = 31). The type and date come from the second radio
        // and the picked day.
        EXPECT_EQ(column(d.m_List, 0), (std::vector<std::wstring>{L" 1"}));
        EXPECT_EQ(column(d.m_List, 2), (std::vector<std::wstring>{L"Seal"}));
        EXPECT_EQ(column(d.m_List, 6), (std::vector<std::wstring>{L" 62 x 31 "}));
        EXPECT_EQ(column(d.m_List, 7), (std::vector<std::wstring>{L" 出图章 "}));
        EXPECT_EQ(column(d.m_List, 5), (std::vector<std::wstring>{L" 2025.3.1 "}));
        EXPECT_EQ(Ui_FirstSelectedItem(d.m_List), 0);
        // A second stamp may not take the name of the first.
        dlg.click(Dlg_Stamp_Lib::IDC_NEW);
        EXPECT_EQ(column(d.m_List, 2), (std::vector<std::wstring>{L"Seal", L"Seal 2"}));
        dlg.check(Dlg_Stamp_Lib::IDC_TILT, 1);
        // OK on the manager writes the tilt option to the configuration file, saves the library
        // and replaces the global library.
        dlg.click(ui::IDOK);
    });
    user->acts.push_back([&](ui::DialogAccess& dlg) {
        EXPECT_EQ(dlg.templateId(), Dlg_Stamp::IDD);
        Dlg_Stamp& d = static_cast<Dlg_Stamp&>(dlg.dialog());
        // Shown through the data folder's temp.zip2, in its size and alpha.
        EXPECT_EQ(slurp(L"C:\\Data\\temp.zip2"), png);
        EXPECT_EQ(d.m_Picture.m_Image.getWidth(), 400);
        EXPECT_EQ(d.m_Picture.m_Image.getHeight(), 200);
        EXPECT_TRUE(d.m_Picture.m_Image.hasAlpha());
        EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_Stamp::IDC_WIDTH), L"62");
        // The name starts empty, so the first OK is refused and focus moves to the name field;
        // this produces the first box.
        dlg.click(ui::IDOK);
        EXPECT_EQ(focusedId(), Dlg_Stamp::IDC_NAME);
        dlg.setText(Dlg_Stamp::IDC_NAME, L" Seal ");
        // Each width just outside 10 to 200 keeps the dialog open, focuses the width field and
        // adds one width message.
        for (const wchar_t* refused : {L"9.99", L"200.01"}) {
            dlg.setText(Dlg_Stamp::IDC_WIDTH, refused);
            dlg.click(ui::IDOK);
            EXPECT_FALSE(dlg.ended());
            EXPECT_EQ(focusedId(), Dlg_Stamp::IDC_WIDTH);
        }
        dlg.setText(Dlg_Stamp::IDC_WIDTH, L"62");
        // The second type radio, stored as Type 1 (checked below).
        dlg.check(Dlg_Stamp::IDC_TYPE + 1, 1);
        dlg.setText(Stamp_DatePicker::IDC_PICKER, L"2025-03-01");
        dlg.click(ui::IDOK);
        EXPECT_TRUE(dlg.ended());
    });
    user->acts.push_back([](ui::DialogAccess& dlg) {
        dlg.setText(Dlg_Stamp::IDC_NAME, L"Seal");
        dlg.click(ui::IDOK);
        EXPECT_FALSE(dlg.ended());
        EXPECT_EQ(focusedId(), Dlg_Stamp::IDC_NAME);
        dlg.setText(Dlg_Stamp::IDC_NAME, L"Seal 2");
        dlg.click(ui::IDOK);
    });
    EXPECT_EQ(run(), ui::IDOK);
    // The boxes appear in act order: empty name, two widths, then the duplicate name from act 3.
    EXPECT_EQ(boxTexts(),
              (std::vector<std::wstring>{L"印章名不能为空 !", kWidthText, kWidthText, L"印章名已存在 !"}));
    ASSERT_GE(chooser->fileRequests.size(), 1u);
    EXPECT_EQ(chooser->fileRequests[0].title, L"请选择印章图片...");
    EXPECT_EQ(chooser->fileRequests[0].extension, L"png");

    // OK: the option in the configuration file, the library and the module's library.
    EXPECT_EQ(::ZUzuz_Config.RandomStampTilt, 1);
    // The configuration file exists only because OK saved RandomStampTilt; the Cancel test checks
    // that it stays absent.
    EXPECT_TRUE(os::exists(L"C:\\Data\\ZUzuz_Cfg.cfg"));
    EXPECT_EQ(names(Stamp_GlobalLibrary), (std::vector<std::wstring>{L"Seal", L"Seal 2"}));
    const KX_Stamp& first = *Stamp_GlobalLibrary.Entries[0];
    EXPECT_EQ(first.Type, 1);
    EXPECT_EQ(first.Date, 20250301);
    // 62 × 200 / 400 = 31; the height comes from the picture's aspect, not from the 28/62 ratio
    // the size dialog uses.
    EXPECT_DOUBLE_EQ(first.Height, 31.0);

    // An outside reader finds the picture's bytes unchanged in the file.
    const std::string script = "import struct\n"
                               "d = open('" +
                               linuxPath(kLibrary) +
                               "', 'rb').read()\n"
                               "n = struct.unpack_from('<i', d, 8)[0]\n"
                               "b = struct.unpack_from('<i', d, 16)[0]\n"
                               "pic = d[20:20 + b]\n"
                               "print(n, b, pic == open('" +
                               linuxPath(kPicture) + "', 'rb').read())\n";
    put(L"C:\\In\\check.py", script);
    int status = 0;
    const std::string out = runCommand("/usr/bin/python3 " + linuxPath(L"C:\\In\\check.py"), &status);
    EXPECT_EQ(status, 0) << out;
    // Expects two entries and a first picture whose length and bytes equal the PNG.
    EXPECT_EQ(out, "2 " + std::to_string(png.size()) + " True\n");
}

// AddNew must fail on an empty picture file, add no entry and show exactly one box.
TEST_F(StampLibraryDialog, AnEmptyPictureFileIsRefused) {
    put(L"C:\\In\\empty.png", "");
    for (const wchar_t* file : {L"C:\\In\\empty.png"}) {
        user->boxes.clear();
        chooser->files = {file};
        Stamp_Library library;
        EXPECT_FALSE(library.AddNew());
        EXPECT_TRUE(library.Entries.empty());
        ASSERT_EQ(user->boxes.size(), 1u) << file;
        EXPECT_EQ(user->boxes[0].text, L"印章图片读取有误 !");
        EXPECT_EQ(user->boxes[0].caption, L"增加印章");
    }
    EXPECT_TRUE(chooser->shown.empty());
}

// Act 1 checks the cells and then clicks editors in this order: size, type, date and rename. Acts
// 2 to 4 answer the dialogs they open, and the type chooser takes its answer from picks instead of
// an act.
TEST_F(StampLibraryDialog, CellsShowDatesSizesTypesAndStatesAndTheirEditorsActOnTheirOwnStamp) {
    storeLibrary();
    // Index 4 of the five type items, stored as Type 4 and checked after the delete.
    chooser->picks = {4};
    user->acts.push_back([](ui::DialogAccess& dlg) {
        Dlg_Stamp_Lib& d = manager(dlg);
        ListCtrl_RodozAzad& list = d.m_List;
        EXPECT_EQ(column(list, 2), (std::vector<std::wstring>{L"Now", L"Old"}));
        // A stamp with a code shows asterisks in column 4, and one without shows the unset text.
        EXPECT_EQ(column(list, 4), (std::vector<std::wstring>{L"******", L"未设置"}));
        EXPECT_EQ(column(list, 5), (std::vector<std::wstring>{L" 2025.2.27 ", L" 2025.2.26 (过期) "}));
        EXPECT_FALSE(list.IsHighlighted(0, 5));
        // Old is dated before the fixed day, so its date cell carries the expiry suffix and a
        // highlight; Now's disabled state is highlighted as well.
        EXPECT_TRUE(list.IsHighlighted(1, 5));
        EXPECT_EQ(column(list, 6), (std::vector<std::wstring>{L" 62 x 28 ", L" 62 x 28 "}));
        EXPECT_EQ(column(list, 7), (std::vector<std::wstring>{L" 注册章 ", L" 注册章 "}));
        EXPECT_EQ(column(list, 8), (std::vector<std::wstring>{L"X  禁用", L"√ 可用"}));
        EXPECT_TRUE(list.IsHighlighted(0, 8));

        // Act 2 sets the width to 31, and the height follows 28/62: 31 × 28 / 62 = 14.
        dlg.clickCell(1164, 1, 6); // size: Dlg_StampSize below
        EXPECT_EQ(list.getItemText(1, 6), L" 31 x 14 ");
        dlg.clickCell(1164, 1, 7); // type: the chooser picks 不分类
        EXPECT_EQ(list.getItemText(1, 7), L" 不分类 ");
        // Act 3 picks a day before the fixed day, so the cell gets the expiry suffix and highlight
        // without reopening the list.
        dlg.clickCell(1164, 0, 5); // date: a past day marks the cell at once
        EXPECT_EQ(list.getItemText(0, 5), L" 2025.2.20 (过期) ");
        EXPECT_TRUE(list.IsHighlighted(0, 5));
        // In act 4, " Now " is trimmed and collides with row 0's name, so it is refused; "New" is
        // then accepted.
        dlg.clickCell(1164, 1, 2); // rename: "Now" is taken, "New" is not
        EXPECT_EQ(list.getItemText(1, 2), L"New");
        // Enabling Now removes its state highlight.
        dlg.clickCell(1164, 0, 8);
        EXPECT_EQ(list.getItemText(0, 8), L"√ 可用");
        EXPECT_FALSE(list.IsHighlighted(0, 8));

        // Deleting the first row renumbers the other without a question.
        dlg.clickCell(1164, 0, 3);
        EXPECT_EQ(column(list, 0), (std::vector<std::wstring>{L" 1"}));
        EXPECT_EQ(column(list, 2), (std::vector<std::wstring>{L"New"}));
        EXPECT_TRUE(list.IsHighlighted(0, 5)); // its own marks moved up with it
        EXPECT_FALSE(list.IsHighlighted(0, 8));
        // The edits live in the dialog's Library copy; the global library only changes on OK.
        EXPECT_EQ(d.Library.Entries[0]->Type, 4);
        EXPECT_DOUBLE_EQ(d.Library.Entries[0]->Width, 31.0);
        dlg.check(Dlg_Stamp_Lib::IDC_TILT, 1);
        dlg.click(ui::IDCANCEL);
    });
    user->acts.push_back([](ui::DialogAccess& dlg) {
        EXPECT_EQ(dlg.templateId(), Dlg_StampSize::IDD);
        EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_StampSize::IDC_WIDTH), L"62");
        dlg.setText(Dlg_StampSize::IDC_WIDTH, L"31");
        dlg.click(ui::IDOK);
    });
    user->acts.push_back([](ui::DialogAccess& dlg) {
        EXPECT_EQ(dlg.templateId(), Dlg_Date::IDD);
        // The picker opens on Now's stored date.
        EXPECT_EQ(static_cast<Dlg_Date&>(dlg.dialog()).m_Date.m_Picker.text(), L"2025/2/27");
        dlg.setText(Stamp_DatePicker::IDC_PICKER, L"2025-02-20");
        dlg.click(ui::IDOK);
    });
    user->acts.push_back([](ui::DialogAccess& dlg) {
        EXPECT_EQ(dlg.templateId(), Dlg_Str::IDD);
        EXPECT_EQ(dlg.caption(), L"修改印章名");
        dlg.setText(Dlg_Str::IDC_TEXT, L" Now ");
        dlg.click(ui::IDOK);
        EXPECT_FALSE(dlg.ended());
        EXPECT_EQ(focusedId(), Dlg_Str::IDC_TEXT);
        dlg.setText(Dlg_Str::IDC_TEXT, L"New");
        dlg.click(ui::IDOK);
    });
    EXPECT_EQ(run(), ui::IDCANCEL);
    EXPECT_EQ(boxTexts(), (std::vector<std::wstring>{L"印章名已存在 !"}));
    ASSERT_EQ(chooser->chooserRequests.size(), 1u);
    EXPECT_EQ(chooser->chooserRequests[0].title, L"印章类型");
    EXPECT_EQ(chooser->chooserRequests[0].items,
              (std::vector<std::wstring>{L"注册章", L"出图章", L"项目章", L"竣工章", L"不分类"}));
    EXPECT_EQ(chooser->chooserRequests[0].proposed, 0);
    // Cancel: configuration, file and module's library as they were.
    EXPECT_EQ(::ZUzuz_Config.RandomStampTilt, 0);
    EXPECT_FALSE(os::exists(L"C:\\Data\\ZUzuz_Cfg.cfg"));
    EXPECT_EQ(slurp(kLibrary), stored);
    EXPECT_EQ(names(Stamp_GlobalLibrary), (std::vector<std::wstring>{L"Now", L"Old"}));
}

// Each case edits a default KX_Stamp, which stands at 62 x 28 per the checks below. An accepted
// width sets the height to width × 28 / 62, for example 10 gives about 4.516. A refused width,
// including "nan", keeps 62, shows a box, and the dialog is then cancelled.
TEST_F(StampLibraryDialog, WidthsFromTenToTwoHundredAreTakenAndTheHeightFollows) {
    const struct {
        const wchar_t* typed;
        bool taken;
    } cases[] = {{L"9.99", false}, {L"10", true}, {L"200", true}, {L"200.01", false}, {L"nan", false}};
    for (const auto& c : cases) {
        KX_Stamp entry;
        user->boxes.clear();
        // The act captures c by reference; this is valid because it runs inside this iteration's
        // DoModal.
        user->acts.push_back([&](ui::DialogAccess& dlg) {
            dlg.setText(Dlg_StampSize::IDC_WIDTH, c.typed);
            dlg.click(ui::IDOK);
            if (!c.taken) {
                EXPECT_FALSE(dlg.ended());
                dlg.click(ui::IDCANCEL);
            }
        });
        Dlg_StampSize dialog;
        dialog.Entry = &entry;
        EXPECT_EQ(dialog.DoModal(), c.taken ? ui::IDOK : ui::IDCANCEL) << c.typed;
        if (c.taken) {
            EXPECT_DOUBLE_EQ(entry.Height, entry.Width * 28.0 / 62.0) << c.typed;
        } else {
            EXPECT_DOUBLE_EQ(entry.Width, 62.0) << c.typed;
            ASSERT_FALSE(user->boxes.empty()) << c.typed;
        }
    }
}

TEST_F(StampLibraryDialog, ADateThePickerCannotShowStaysUntilADayIsPicked) {
    // Each stored date makes the picker show today instead. OK without a pick keeps the stored
    // value, and only a picked day replaces it.
    for (int date : {19000101, 20251340, 0, 20450101}) {
        KX_Stamp entry;
        entry.Date = date;
        user->acts.push_back([](ui::DialogAccess& dlg) {
            // Today is shown in place of the stored date.
            EXPECT_EQ(static_cast<Dlg_Date&>(dlg.dialog()).m_Date.m_Picker.text(), L"2025/2/27");
            dlg.click(ui::IDOK);
        });
        Dlg_Date keep;
        keep.Entry = &entry;
        EXPECT_EQ(keep.DoModal(), ui::IDOK);
        EXPECT_EQ(entry.Date, date);
        user->acts.push_back([](ui::DialogAccess& dlg) {
            dlg.setText(Stamp_DatePicker::IDC_PICKER, L"2025-02-27");
            dlg.click(ui::IDOK);
        });
        Dlg_Date pick;
        pick.Entry = &entry;
        EXPECT_EQ(pick.DoModal(), ui::IDOK);
        EXPECT_EQ(entry.Date, 20250227);
    }
    // An entry without picture bytes leaves the picture frame empty.
    KX_Stamp bare;
    user->acts.push_back([](ui::DialogAccess& dlg) {
        EXPECT_TRUE(static_cast<Dlg_StampView&>(dlg.dialog()).m_Picture.m_Image.isNull());
        EXPECT_FALSE(dlg.dump().empty());
        dlg.click(ui::IDOK);
    });
    Dlg_StampView view;
    view.Entry = &bare;
    EXPECT_EQ(view.DoModal(), ui::IDOK);
}

// While the file is read-only, OK shows a write failure and keeps the dialog open with its
// deletion, leaving the global library untouched. Once write access is restored, the second OK
// saves and replaces the global library.
TEST_F(StampLibraryDialog, OkThatCannotWriteTheLibraryKeepsTheDialogAndItsEdits) {
    storeLibrary();
    ASSERT_EQ(os::setReadOnly(kLibrary, true), os::Status::ok);
    user->acts.push_back([&](ui::DialogAccess& dlg) {
        dlg.clickCell(1164, 0, 3); // Now deleted
        dlg.click(ui::IDOK);
        EXPECT_FALSE(dlg.ended());
        EXPECT_EQ(names(manager(dlg).Library), (std::vector<std::wstring>{L"Old"}));
        EXPECT_EQ(column(manager(dlg).m_List, 2), (std::vector<std::wstring>{L"Old"}));
        EXPECT_EQ(names(Stamp_GlobalLibrary), (std::vector<std::wstring>{L"Now", L"Old"}));
        ASSERT_EQ(os::setReadOnly(kLibrary, false), os::Status::ok);
        dlg.click(ui::IDOK);
    });
    EXPECT_EQ(run(), ui::IDOK);
    bool failureShown = false;
    for (const auto& box : user->boxes)
        failureShown = failureShown || box.text.find(L"写入操作有误") != std::wstring::npos;
    EXPECT_TRUE(failureShown);
    EXPECT_EQ(names(Stamp_GlobalLibrary), (std::vector<std::wstring>{L"Old"}));
}

// A stamp of 12,000 x 12,000 pixels previews from its picture reduced to what a window shows,
// in its own size; one whose picture states 40,000 x 40,000 pixels leaves the frame empty and
// says why.
TEST_F(StampLibraryDialog, LargeStampsPreviewReducedAndHugeOnesAreRefusedWithAMessage) {
    // The image keeps the picture's 12000 x 12000 as its size, while its pixels are reduced to
    // between kMaxShownSide and twice that.
    KX_Stamp big;
    big.Picture = testsupport::stripedPng(12000, 12000, 300, 0xD00000, 0xFFFFFF);
    user->acts.push_back([](ui::DialogAccess& dlg) {
        const ui::Image& image = static_cast<Dlg_StampView&>(dlg.dialog()).m_Picture.m_Image;
        EXPECT_EQ(image.getWidth(), 12000);
        EXPECT_EQ(image.getHeight(), 12000);
        ASSERT_TRUE(image.pixels());
        EXPECT_GE(image.pixels()->width, ui::Image::kMaxShownSide);
        EXPECT_LT(image.pixels()->width, 2 * ui::Image::kMaxShownSide);
        // The stripes survive the reduction: red on the left, white beside it.
        EXPECT_EQ(image.pixels()->colorAt(5, 5), ui::rgb(0xD0, 0, 0));
        EXPECT_EQ(image.pixels()->colorAt(80, 5), ui::rgb(255, 255, 255));
        dlg.click(ui::IDOK);
    });
    Dlg_StampView view;
    view.Entry = &big;
    EXPECT_EQ(view.DoModal(), ui::IDOK);
    EXPECT_TRUE(user->boxes.empty());

    // A picture that states 40000 x 40000 pixels is refused: the image stays null, and one box
    // names the size, with the view as its owner.
    KX_Stamp huge;
    huge.Picture = testsupport::pngStating(40000, 40000);
    user->acts.push_back([](ui::DialogAccess& dlg) {
        EXPECT_TRUE(static_cast<Dlg_StampView&>(dlg.dialog()).m_Picture.m_Image.isNull());
        dlg.click(ui::IDOK);
    });
    Dlg_StampView refused;
    refused.Entry = &huge;
    EXPECT_EQ(refused.DoModal(), ui::IDOK);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"印章图片像素过多（40000 x 40000），无法显示 !");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix");
    EXPECT_EQ(user->boxes[0].owner, &refused);
}

// In the manager the message about a picture too large to show belongs to
// the preview that shows it and comes once per picture in one session of the
// manager, however often the rows are viewed; the next session tells again.
TEST_F(StampLibraryDialog, TooLargePictureIsToldOncePerPictureAndSession) {
    // Rows A and B state sizes too large to show, and row C holds the fixture's PNG. Each session
    // previews rows 0, 0, 1, 2, 0, 1. Only the first preview of A (index 0) and of B (index 2)
    // tell; repeats stay silent, and the second session tells again.
    Stamp_Library library;
    library.Entries.push_back(stamp(L"A", 20250301));
    library.Entries.back()->Picture = testsupport::pngStating(40000, 40000);
    library.Entries.push_back(stamp(L"B", 20250301));
    library.Entries.back()->Picture = testsupport::pngStating(30000, 50000);
    library.Entries.push_back(stamp(L"C", 20250301));
    library.Entries.back()->Picture = png;
    ASSERT_TRUE(library.Save(kLibrary));
    std::vector<const ui::Wnd*> previews;
    const auto preview = [&](ui::DialogAccess& dlg) {
        previews.push_back(&dlg.dialog());
        dlg.click(ui::IDOK);
    };
    for (int session = 0; session < 2; ++session) {
        user->boxes.clear();
        previews.clear();
        // Each preview act is queued just before the click that opens that preview, so it is next
        // in line when the preview dialog starts.
        user->acts.push_back([&](ui::DialogAccess& dlg) {
            for (int row : {0, 0, 1, 2, 0, 1}) {
                user->acts.push_back(preview);
                dlg.clickCell(1164, row, 1);
            }
            dlg.click(ui::IDCANCEL);
        });
        run();
        ASSERT_EQ(previews.size(), 6u);
        const std::vector<std::wstring> told = {L"印章图片像素过多（40000 x 40000），无法显示 !",
                                                L"印章图片像素过多（30000 x 50000），无法显示 !"};
        EXPECT_EQ(boxTexts(), told) << session;
        ASSERT_EQ(user->boxes.size(), 2u);
        EXPECT_EQ(user->boxes[0].owner, previews[0]);
        EXPECT_EQ(user->boxes[1].owner, previews[2]);
    }
}
