// The signature library manager and its small dialogs, driven by a user in
// code: the list's cells and their actions, OK and Cancel against the file
// and the module's library, a failed write on OK, export and import, naming
// a new signature, and changing codes of signatures and stamps.
#include "capture_support.h"

#include "sign/sign_library_dialog.h"
#include "sign/stamp_library.h"

#include "core/dlg_str.h"

#include "os/file_system.h"
#include "ui/messages.h"

using signtest::CaptureTest;
using signtest::column;
using signtest::focusedId;
using signtest::names;

namespace {

// Drives the signature library manager Dlg_Sign_Lib and its naming and code dialogs through queued
// user acts, taken in order as dialogs open. It checks list cells, message boxes, file requests,
// and what ends up in the library file and in Sign_GlobalLibrary. SetUp saves a three-entry
// library to kLibrary and loads it into the module's library. It keeps the file's bytes in stored,
// so tests can show that Cancel or a failed write leaves the file as it was. It also fixes the
// local clock one minute after a set time.
const std::wstring kLibrary = L"C:\\Data\\Sign.kxlib1";

// The cast assumes the dialog behind the access is the manager, so only acts running while
// Dlg_Sign_Lib is shown may call this.
Dlg_Sign_Lib& manager(ui::DialogAccess& dlg) {
    return static_cast<Dlg_Sign_Lib&>(dlg.dialog());
}

class SignLibraryDialog : public CaptureTest {
protected:
    // The data folder's library: Wang (code 1234), Li (disabled), Zhao; in
    // the file in name order Li, Wang, Zhao.
    void SetUp() override {
        CaptureTest::SetUp();
        if (HasFatalFailure()) return;
        Sign_Library library;
        library.Entries.push_back(entry(L"Wang", 11, 1234));
        library.Entries.push_back(entry(L"Li", 12));
        // The second entry is disabled, which the state column shows highlighted.
        library.Entries.back()->Enabled = 0;
        library.Entries.push_back(entry(L"Zhao", 13));
        ASSERT_TRUE(library.Save(kLibrary));
        // The module's library starts as the file holds it, in name order, which is the baseline
        // the Cancel checks compare against.
        Sign_GlobalLibrary.Load(kLibrary, 0);
        stored = slurp(kLibrary);
        os::LocalTime t;
        t.year = 2026;
        t.month = 3;
        t.day = 5;
        t.hour = 14;
        t.minute = 30;
        t.second = 7;
        // later is one minute past the time built here; the naming test sets the minute back to 30
        // to get its signer numbers.
        later = t;
        ++later.minute;
        os::setFixedLocalTime(later);
    }
    // Opens the manager modally over the main window. The queued acts run inside DoModal, whose
    // result is the button that ended it.
    int run() {
        Dlg_Sign_Lib dialog(ui::mainWindow());
        return int(dialog.DoModal());
    }
    std::string stored;
    os::LocalTime later;
};

} // namespace

TEST_F(SignLibraryDialog, RowsShowTheWorkingCopyAndTheirCellsActOnTheirOwnEntries) {
    user->acts.push_back([](ui::DialogAccess& dlg) {
        Dlg_Sign_Lib& d = manager(dlg);
        ListCtrl_RodozAzad& list = d.m_List;
        // The headings are padded with spaces exactly as the list shows them.
        const std::vector<std::wstring> headings = {L"序 号",   L" 预 览 ",    L" 姓 名 ",
                                                    L" 删 除 ", L" 授 权 码 ", L" 状 态 "};
        ASSERT_EQ(list.getColumnCount(), 6);
        for (int c = 0; c < 6; ++c) {
            ui::ListColumn col;
            ASSERT_TRUE(list.getColumn(c, col));
            EXPECT_EQ(col.text, headings[std::size_t(c)]);
        }
        // Every column except the row number reacts to hovering.
        EXPECT_EQ(list.HoverColumns, (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(list.Mode, 2);
        EXPECT_EQ(d.m_ToolTip.getText(&list), L"双击空白处录入新签名");
        EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_Sign_Lib::IDC_PATH), kLibrary);
        // Rows follow the file's name order, not the insertion order used in SetUp, and row
        // numbers are padded with two leading spaces.
        EXPECT_EQ(column(list, 0), (std::vector<std::wstring>{L"  1", L"  2", L"  3"}));
        EXPECT_EQ(column(list, 1), (std::vector<std::wstring>{L"EYE", L"EYE", L"EYE"}));
        EXPECT_EQ(column(list, 2), (std::vector<std::wstring>{L"Li", L"Wang", L"Zhao"}));
        EXPECT_EQ(column(list, 3), (std::vector<std::wstring>{L"DEL", L"DEL", L"DEL"}));
        // A code is masked with asterisks; entries without a code show a placeholder text instead.
        EXPECT_EQ(column(list, 4), (std::vector<std::wstring>{L"未设置", L"******", L"未设置"}));
        EXPECT_EQ(column(list, 5), (std::vector<std::wstring>{L"X  禁用", L"√ 可用", L"√ 可用"}));
        // The disabled entry's state cell is highlighted from the start.
        EXPECT_TRUE(list.IsHighlighted(0, 5));

        // The state toggles: disabled in red, then usable and plain again.
        dlg.clickCell(1164, 2, 5);
        EXPECT_EQ(list.getItemText(2, 5), L"X  禁用");
        EXPECT_TRUE(list.IsHighlighted(2, 5));
        dlg.clickCell(1164, 2, 5);
        EXPECT_EQ(list.getItemText(2, 5), L"√ 可用");
        EXPECT_FALSE(list.IsHighlighted(2, 5));

        // Rename through the one-line editor (its act is queued below).
        dlg.clickCell(1164, 1, 2);
        EXPECT_EQ(list.getItemText(1, 2), L"Wu");

        // Deleting the first row renumbers the others, which act on their own entries.
        dlg.clickCell(1164, 0, 3);
        EXPECT_EQ(column(list, 0), (std::vector<std::wstring>{L"  1", L"  2"}));
        EXPECT_EQ(column(list, 2), (std::vector<std::wstring>{L"Wu", L"Zhao"}));
        EXPECT_FALSE(list.IsHighlighted(0, 5));
        // Row 1 now holds the former third entry. Toggling its state must change that entry in the
        // working copy, which Entries[1] confirms.
        dlg.clickCell(1164, 1, 5);
        EXPECT_EQ(d.Library.Entries[1]->Name, L"Zhao");
        EXPECT_EQ(d.Library.Entries[1]->Enabled, 0);
        EXPECT_TRUE(list.IsHighlighted(1, 5));
        // Cancel after all these edits; the checks after run show that none of them reached the
        // file or the module library.
        dlg.click(ui::IDCANCEL);
    });
    // Second act: the rename dialog opened from the name cell, prefilled with the current name.
    user->acts.push_back([](ui::DialogAccess& dlg) {
        EXPECT_EQ(dlg.templateId(), Dlg_Str::IDD);
        EXPECT_EQ(dlg.caption(), L"修改姓名");
        EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_Str::IDC_TEXT), L"Wang");
        // A blank name is refused with a box and the dialog stays open. The padded name then
        // passes and is stored trimmed, as the list check above expects.
        dlg.setText(Dlg_Str::IDC_TEXT, L"   ");
        dlg.click(ui::IDOK);
        EXPECT_FALSE(dlg.ended());
        dlg.setText(Dlg_Str::IDC_TEXT, L" Wu ");
        dlg.click(ui::IDOK);
    });
    EXPECT_EQ(run(), ui::IDCANCEL);
    // Only the blank-name refusal produced a box; deleting a row asked nothing.
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"不能为空 !");
    // Cancel after the deletion: file and module library as they were.
    EXPECT_EQ(slurp(kLibrary), stored);
    EXPECT_EQ(names(Sign_GlobalLibrary), (std::vector<std::wstring>{L"Li", L"Wang", L"Zhao"}));
}

TEST_F(SignLibraryDialog, OkWritesAndReloadsButAFailedWriteKeepsTheDialogAndItsEdits) {
    // A read-only library file cannot be written.
    ASSERT_EQ(os::setReadOnly(kLibrary, true), os::Status::ok);
    user->acts.push_back([&](ui::DialogAccess& dlg) {
        // The deletion changes only the working copy until OK succeeds.
        dlg.clickCell(1164, 0, 3); // Li deleted
        // OK against the read-only file fails to write. The dialog stays open with its edits, and
        // the module library keeps all three entries.
        dlg.click(ui::IDOK);
        EXPECT_FALSE(dlg.ended());
        EXPECT_EQ(names(manager(dlg).Library), (std::vector<std::wstring>{L"Wang", L"Zhao"}));
        EXPECT_EQ(column(manager(dlg).m_List, 2), (std::vector<std::wstring>{L"Wang", L"Zhao"}));
        EXPECT_EQ(names(Sign_GlobalLibrary), (std::vector<std::wstring>{L"Li", L"Wang", L"Zhao"}));
        // Once the file is writable again, the second OK writes and closes the dialog.
        ASSERT_EQ(os::setReadOnly(kLibrary, false), os::Status::ok);
        dlg.click(ui::IDOK);
    });
    EXPECT_EQ(run(), ui::IDOK);
    bool failureShown = false;
    for (const auto& box : user->boxes)
        failureShown = failureShown || box.text.find(L"写入操作有误") != std::wstring::npos;
    EXPECT_TRUE(failureShown);
    // After the successful OK, the module library is reloaded from the written file.
    EXPECT_EQ(names(Sign_GlobalLibrary), (std::vector<std::wstring>{L"Wang", L"Zhao"}));
    Sign_Library file;
    file.Load(kLibrary, 0);
    EXPECT_EQ(names(file), (std::vector<std::wstring>{L"Wang", L"Zhao"}));
    // The configured library path stays the one the dialog was opened with.
    EXPECT_EQ(::ZUzuz_Config.SignLibraryPath, kLibrary);
}

TEST_F(SignLibraryDialog, ImportMergesAfterTheQuestionAndExportWritesInNameOrder) {
    Sign_Library other;
    other.Entries.push_back(entry(L"An", 21));
    other.Entries.push_back(entry(L"Li", 12)); // held already: dropped
    ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
    ASSERT_TRUE(other.Save(L"C:\\In\\other.kxlib1"));
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    // The file dialogs answer in order: first the import source, then the export target.
    user->files = {L"C:\\In\\other.kxlib1", L"C:\\Out\\copy.kxlib1"};
    // Yes to the keep question keeps the current entries and appends those of the file whose
    // signer numbers are not yet held.
    user->answers = {ui::IDYES};
    user->acts.push_back([](ui::DialogAccess& dlg) {
        dlg.click(Dlg_Sign_Lib::IDC_IMPORT);
        // Imported entries are appended unsorted, after the existing rows.
        EXPECT_EQ(column(manager(dlg).m_List, 2),
                  (std::vector<std::wstring>{L"Li", L"Wang", L"Zhao", L"An"}));
        // Export sorts the working copy by name before writing, so the list reorders too.
        dlg.click(Dlg_Sign_Lib::IDC_EXPORT);
        EXPECT_EQ(column(manager(dlg).m_List, 2),
                  (std::vector<std::wstring>{L"An", L"Li", L"Wang", L"Zhao"}));
        // Each row still acts on its own entry: "An" is the one disabled now.
        dlg.clickCell(1164, 0, 5);
        EXPECT_EQ(manager(dlg).Library.Entries[0]->Name, L"An");
        EXPECT_EQ(manager(dlg).Library.Entries[0]->Enabled, 0);
        // Neither import nor export changes the library path shown.
        EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_Sign_Lib::IDC_PATH), kLibrary);
        dlg.click(ui::IDCANCEL);
    });
    EXPECT_EQ(run(), ui::IDCANCEL);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"原签名库信息是否保留 ？");
    ASSERT_EQ(user->fileRequests.size(), 2u);
    EXPECT_EQ(user->fileRequests[0].title, L"请选择签名库文件...");
    EXPECT_EQ(user->fileRequests[0].extension, L"kxlib1");
    EXPECT_EQ(user->fileRequests[1].title, L"保存签名库文件为...");
    // Proposed in the folder of the last file chosen.
    EXPECT_EQ(user->fileRequests[1].defaultName, L"C:\\In\\签名库文件.kxlib1");
    Sign_Library exported;
    exported.Load(L"C:\\Out\\copy.kxlib1", 0);
    EXPECT_EQ(names(exported), (std::vector<std::wstring>{L"An", L"Li", L"Wang", L"Zhao"}));
    // Cancel leaves the data folder's file unchanged despite the import and the export.
    EXPECT_EQ(slurp(kLibrary), stored);
}

TEST_F(SignLibraryDialog, ANewSignatureIsNamedWithARangedCodeAndNumberedByTheClock) {
    addSquareLines(0, 0, 10, 10);
    os::LocalTime t = later;
    t.minute = 30;
    os::setFixedLocalTime(t); // the 5th, 14:30:07
    // Act for each capture: a blank name is refused, then the codes 1000000 and -1, each refusal
    // adding one box and moving focus back to the faulty field. Two captures therefore give six
    // boxes.
    auto name = [](ui::DialogAccess& dlg) {
        EXPECT_EQ(dlg.caption(), L"签名");
        // An empty name, then codes above the range and below it, are refused.
        dlg.setText(Dlg_Sign::IDC_NAME, L"   ");
        dlg.click(ui::IDOK);
        EXPECT_EQ(focusedId(), Dlg_Sign::IDC_NAME);
        dlg.setText(Dlg_Sign::IDC_NAME, L" Li Si ");
        for (const wchar_t* code : {L"1000000", L"-1"}) {
            dlg.setText(Dlg_Sign::IDC_CODE, code);
            dlg.click(ui::IDOK);
            EXPECT_FALSE(dlg.ended());
            EXPECT_EQ(focusedId(), Dlg_Sign::IDC_CODE);
        }
        dlg.setText(Dlg_Sign::IDC_CODE, L"0");
        dlg.click(ui::IDOK);
        EXPECT_TRUE(dlg.ended());
    };
    Sign_Library library;
    // selectAll picks the drawing's lines before AddNew captures them and opens the naming dialog.
    for (int i = 0; i < 2; ++i) {
        user->acts.push_back(name);
        selectAll();
        ASSERT_TRUE(library.AddNew());
    }
    ASSERT_EQ(library.Entries.size(), 2u);
    // The signer number comes from the clock: day 5, hour 14, minute 30 and second 07 give
    // 5143007. With the clock fixed, the second capture gets one more.
    EXPECT_EQ(library.Entries[0]->SignerNumber, 5143007);
    EXPECT_EQ(library.Entries[1]->SignerNumber, 5143008);
    EXPECT_EQ(library.Entries[0]->Name, L"Li Si");
    EXPECT_EQ(library.Entries[0]->Code, 0);
    EXPECT_EQ(library.Entries[0]->Shapes.size(), 1u);
    ASSERT_EQ(user->boxes.size(), 6u);
    EXPECT_EQ(user->boxes[0].text, L"姓名不能为空 !");
    EXPECT_EQ(user->boxes[1].text, Sign_CodeRangeText);
    EXPECT_EQ(user->boxes[2].text, Sign_CodeRangeText);
    EXPECT_EQ(user->boxes[0].caption, L"Korvix");

    // Cancelled naming, or nothing selected: nothing added, and no dialog
    // without a selection.
    user->shown.clear();
    // With no act left in the queue the naming is cancelled. Then an empty typed answer leaves
    // nothing selected, so only the first attempt shows a dialog.
    selectAll();
    EXPECT_FALSE(library.AddNew());
    type({L""});
    EXPECT_FALSE(library.AddNew());
    EXPECT_EQ(user->shown, std::vector<int>{Dlg_Sign::IDD});
    EXPECT_EQ(library.Entries.size(), 2u);
}

TEST_F(SignLibraryDialog, CodeChangesAskTheOldCodeOnlyWhenOneIsInForce) {
    KX_Sign free;
    KX_Sign coded;
    coded.Code = 1234;
    KX_Stamp stamp;
    // change builds an act that fills the old code when one is given, sets the new code and
    // presses OK, and cancels if OK was refused.
    auto change = [](const wchar_t* old, const wchar_t* fresh) {
        return [old, fresh](ui::DialogAccess& dlg) {
            EXPECT_EQ(dlg.caption(), L"授权码修改");
            if (old) dlg.setText(Dlg_Psd::IDC_OLD, old);
            dlg.setText(Dlg_Psd::IDC_NEW, fresh);
            dlg.click(ui::IDOK);
            // A refused OK leaves the dialog open, so Cancel ends it and DoModal returns IDCANCEL.
            if (!dlg.ended()) dlg.click(ui::IDCANCEL);
        };
    };
    // Without a code the old-code box is disabled and any code in range is taken.
    user->acts.push_back([](ui::DialogAccess& dlg) {
        EXPECT_FALSE(dlg.dialog().getDlgItem(Dlg_Psd::IDC_OLD)->isWindowEnabled());
        EXPECT_FALSE(dlg.dialog().getDlgItem(Dlg_Psd::IDC_OLD_LABEL)->isWindowEnabled());
        // 999999 is accepted as the top of the range, while 1000000 was refused in the naming
        // test.
        dlg.setText(Dlg_Psd::IDC_NEW, L"999999");
        dlg.click(ui::IDOK);
    });
    user->acts.push_back(change(L"1", L"5"));       // wrong old code
    user->acts.push_back(change(L"1234", L"-1"));   // new code out of range
    user->acts.push_back(change(L"1234", L"0"));    // code removed
    user->acts.push_back(change(nullptr, L"4321")); // a stamp, as the stamp library uses it
    // Exactly one of Sign or Stamp is set per run, and the dialog edits the code of the one given.
    const auto run = [](KX_Sign* sign, KX_Stamp* st) {
        Dlg_Psd dialog;
        dialog.Sign = sign;
        dialog.Stamp = st;
        return int(dialog.DoModal());
    };
    EXPECT_EQ(run(&free, nullptr), ui::IDOK);
    EXPECT_EQ(free.Code, 999999);
    // A wrong old code is refused with a box and the code is kept.
    EXPECT_EQ(run(&coded, nullptr), ui::IDCANCEL);
    EXPECT_EQ(coded.Code, 1234);
    // The right old code with -1 is refused by the range check instead.
    EXPECT_EQ(run(&coded, nullptr), ui::IDCANCEL);
    EXPECT_EQ(coded.Code, 1234);
    // A new code of 0 removes the code.
    EXPECT_EQ(run(&coded, nullptr), ui::IDOK);
    EXPECT_EQ(coded.Code, 0);
    EXPECT_EQ(run(nullptr, &stamp), ui::IDOK);
    EXPECT_EQ(stamp.Code, 4321);
    // One box each for the wrong old code and the out-of-range -1; the accepted changes show none.
    ASSERT_EQ(user->boxes.size(), 2u);
    EXPECT_EQ(user->boxes[0].text, L"原始授权码有误 !");
    EXPECT_EQ(user->boxes[1].text, Sign_CodeRangeText);
}

TEST_F(SignLibraryDialog, ThePathLinkChoosesAnotherLibraryAndADoubleClickBesideTheRowsStartsACapture) {
    Sign_Library other;
    other.Entries.push_back(entry(L"An", 21));
    ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
    ASSERT_TRUE(other.Save(L"C:\\In\\other.kxlib1"));
    user->files = {L"C:\\In\\other.kxlib1"};
    user->acts.push_back([](ui::DialogAccess& dlg) {
        Dlg_Sign_Lib& d = manager(dlg);
        // The link's screen rectangle is turned into dialog client coordinates so the mouse can be
        // aimed at it.
        ui::Rect link = d.getDlgItem(Dlg_Sign_Lib::IDC_PATH)->getWindowRect();
        d.screenToClient(link);
        dlg.moveMouse({link.left + 2, link.top + 2});
        // Two pixels inside the link sets the hover flag; four pixels below its bottom clears it.
        EXPECT_TRUE(Ui_PathLinkHovered);
        dlg.moveMouse({link.left + 2, link.bottom + 4});
        EXPECT_FALSE(Ui_PathLinkHovered);

        // A double click beside the rows starts a capture (nothing selected here).
        type({L""});
        // Row -1 stands for a double click outside the rows. The capture prompt appears, but with
        // nothing selected the list keeps three rows.
        dlg.doubleClickCell(1164, -1, 0);
        EXPECT_NE(cad::commandLineText().find(L"选择形成签名的边界线："), std::wstring::npos);
        EXPECT_EQ(d.m_List.getItemCount(), 3);

        // Clicking the link asks for another library file and replaces the list with its entries.
        dlg.click(Dlg_Sign_Lib::IDC_PATH);
        EXPECT_EQ(d.getDlgItemText(Dlg_Sign_Lib::IDC_PATH), L"C:\\In\\other.kxlib1");
        EXPECT_EQ(column(d.m_List, 2), std::vector<std::wstring>{L"An"});
        dlg.click(ui::IDOK);
    });
    EXPECT_EQ(run(), ui::IDOK);
    // OK stores the new path in the configuration and reloads the module library from it, while
    // the old file stays untouched.
    EXPECT_EQ(::ZUzuz_Config.SignLibraryPath, L"C:\\In\\other.kxlib1");
    EXPECT_EQ(names(Sign_GlobalLibrary), std::vector<std::wstring>{L"An"});
    EXPECT_EQ(user->fileRequests.at(0).title, L"请选择签名库文件...");
    EXPECT_EQ(slurp(kLibrary), stored);
}
