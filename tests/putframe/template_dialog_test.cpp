// The frame templates: their listing, the settings dialog driven by a
// scripted user (adding, renaming, deleting, the folder link, the placement,
// closing) and its preview.
#include "putframe_support.h"

#include "frames/dlg_put_tk_setting.h"
#include "frames/frame_templates.h"

#include "support/plugin_resources.h"
#include "support/run_command.h"

#include "core/config.h"
#include "core/dlg_str.h"

#include "cad/sysvars.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "ui/screen.h"
#include "ui/user.h"

#include <deque>
#include <fstream>
#include <functional>
#include <optional>

namespace putframetest {
namespace {

// Every template file the tests make, list, rename or delete lives in this one folder, which SetUp
// creates and writes into the configuration.
const std::wstring kFolder = L"C:\\Frames";

// A scripted user for the settings dialog and the name dialogs it opens. The settings dialog goes
// to onSettings; any other dialog counts as a name dialog and takes the next queued answer.
// Message boxes are recorded and answered with nullopt, and folder requests take the queued
// folders in turn.
class TemplateUser : public ui::User {
public:
    std::function<void(ui::DialogAccess&)> onSettings; // dialog 832
    std::deque<std::optional<std::wstring>> names;     // dialog 809: a name typed and OK, or Esc
    std::deque<std::wstring> folders;
    std::vector<ui::MessageBoxRequest> boxes;
    // Counts every dialog that is not the settings dialog, even when no name was queued for it, so
    // a test can prove that a click opened no name dialog.
    int nameDialogs = 0;

    void dialog(ui::DialogAccess& dlg) override {
        if (dlg.templateId() == Dlg_Put_TK_Setting::IDD) {
            if (onSettings) onSettings(dlg);
            return;
        }
        ++nameDialogs;
        lastNameCaption = dlg.caption();
        // Read before any name is typed, so it holds what the dialog offered at first, such as the
        // row's current name when renaming.
        lastNameShown = dlg.dialog().getDlgItemText(202);
        // With no queued answer, the dialog is left as it is and nothing is typed or clicked.
        if (names.empty()) return;
        std::optional<std::wstring> name = names.front();
        names.pop_front();
        // A queued nullopt stands for Esc: the dialog is left without OK, so no name reaches the
        // settings dialog.
        if (!name) return;
        dlg.setText(202, *name);
        dlg.click(ui::IDOK);
    }
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        return std::nullopt;
    }
    std::optional<std::wstring> folder(const ui::FolderRequest&) override {
        if (folders.empty()) return std::nullopt;
        std::wstring f = folders.front();
        folders.pop_front();
        return f;
    }
    std::wstring lastNameCaption, lastNameShown;
};

// Each test starts with an empty template folder, fresh configuration values and the scripted user
// installed before any dialog is made.
class TemplateDialogTest : public PutFrameTest {
protected:
    void SetUp() override {
        PutFrameTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<TemplateUser>();
        ui::setUser(user);
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        ::ZUzuz_Config.TemplateFolder = kFolder;
        // The folder must exist before the dialog lists it. The failed-write test instead points
        // the configuration at a folder that is never made.
        ASSERT_EQ(os::createFolders(kFolder), os::Status::ok);
        cad::setScreenSize(1920, 1080);
    }
    void TearDown() override {
        ui::setUser(nullptr);
        // The user is cleared and the resources detached before the base teardown resets the
        // shared drawing state.
        testsupport::detachPluginResources();
        PutFrameTest::TearDown();
    }

    // ASSERT_EQ in this helper only ends the helper, so a test that calls it keeps running after a
    // failed write.
    static void makeFile(const std::wstring& name, const std::string& bytes = "x") {
        ASSERT_EQ(os::writeFile(kFolder + L"\\" + name, bytes), os::Status::ok);
    }
    // Names come back in the order listFolder gives them; the tests compare whole vectors, so that
    // order is part of what they expect.
    static std::vector<std::wstring> files() {
        std::vector<os::FolderEntry> entries;
        os::listFolder(kFolder, entries);
        std::vector<std::wstring> names;
        for (const auto& e : entries) names.push_back(e.name);
        return names;
    }
    // The rows of the list as "number|name|delete|redefine".
    static std::vector<std::wstring> rows(ui::DialogAccess& dlg) {
        auto* list = dlg.dialog().dlgItem<ui::ListCtrl>(Dlg_Put_TK_Setting::IDC_LIST);
        std::vector<std::wstring> out;
        // A missing list control yields no rows rather than a crash.
        for (int r = 0; list && r < list->getItemCount(); ++r)
            out.push_back(list->getItemText(r, 0) + L"|" + list->getItemText(r, 1) + L"|" +
                          list->getItemText(r, 2) + L"|" + list->getItemText(r, 3));
        return out;
    }
    static Dlg_Put_TK_Setting& settings(ui::DialogAccess& dlg) {
        // This cast is valid only for the dialog that run creates, so it may be used only inside
        // the actions passed to run.
        return static_cast<Dlg_Put_TK_Setting&>(dlg.dialog());
    }
    // Runs the dialog with the user's actions.
    std::intptr_t run(std::function<void(ui::DialogAccess&)> actions) {
        user->onSettings = std::move(actions);
        Dlg_Put_TK_Setting dlg;
        return dlg.DoModal();
    }
    // The dialog's own painting of the preview, recorded.
    static std::shared_ptr<ui::Recorder> paint(ui::DialogAccess& dlg) {
        // Each call paints into a new recorder and restores the screen targets, so two paints can
        // be compared line by line.
        auto rec = std::make_shared<ui::Recorder>();
        ui::setScreenTargets(rec, nullptr);
        settings(dlg).OnPaint();
        ui::setScreenTargets(nullptr, nullptr);
        return rec;
    }
    static ui::Rect previewRect(ui::DialogAccess& dlg) {
        // The preview control's rectangle in the dialog's client coordinates, the space in which
        // the painted fill and lines are compared.
        ui::Rect r = dlg.dialog().getDlgItem(Dlg_Put_TK_Setting::IDC_PREVIEW)->getWindowRect();
        dlg.dialog().screenToClient(r);
        return r;
    }
    static std::wstring rectText(const ui::Rect& r) {
        return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) +
               L"," + std::to_wstring(r.bottom);
    }

    std::shared_ptr<TemplateUser> user;
};

// The extension is matched case-blind anywhere after the last backslash, as in "A1.DWG.bak" and
// "x.dWgx". A path with no folder part, or one ending in a backslash, gives false and clears the
// name from "old" to empty.
TEST(FrameTemplates, DwgNamesAreFoundAnywhereInTheName) {
    const struct {
        const wchar_t* path;
        bool result;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\Frames\\A1.dwg", true, L"A1.dwg"},
        {L"C:\\Frames\\A1.DWG.bak", true, L"A1.DWG.bak"},
        {L"C:\\Frames\\b.txt", false, L"b.txt"},
        {L"C:\\Frames\\x.dWgx", true, L"x.dWgx"},
        {L"A1.dwg", false, L""},
        {L"\\A1.dwg", false, L""},
        {L"C:\\Frames\\", false, L""},
    };
    for (const auto& c : cases) {
        std::wstring name = L"old";
        EXPECT_EQ(File_IsDwgName(c.path, name), c.result) << std::wstring(c.path).size();
        EXPECT_EQ(name, c.name);
    }
    // A default record has an empty path and an empty file name.
    Single_Dwg record;
    EXPECT_TRUE(record.Path.empty());
    EXPECT_TRUE(record.FileName.empty());
}

// Only files count: a folder named "sub.dwg" is skipped, and the file inside it is not reached.
// "A1.DWG.bak" is shown as "A1.DWG", with only its last extension dropped.
TEST_F(TemplateDialogTest, ListsTheDrawingFilesOfTheFolderOnly) {
    makeFile(L"A1.DWG.bak");
    makeFile(L"b.txt");
    ASSERT_EQ(os::createFolders(kFolder + L"\\sub.dwg"), os::Status::ok);
    ASSERT_EQ(os::writeFile(kFolder + L"\\sub.dwg\\inner.dwg", "x"), os::Status::ok);
    Frame_TemplateList list;
    Frame_ListTemplates(kFolder, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->Path, kFolder + L"\\A1.DWG.bak");
    EXPECT_EQ(list[0]->DisplayName(), L"A1.DWG");
    // Listing a missing folder empties a list that held an entry before.
    Frame_ListTemplates(L"C:\\Missing", list);
    EXPECT_TRUE(list.empty());

    run([&](ui::DialogAccess& dlg) {
        EXPECT_EQ(dlg.caption(), L"套图框设置");
        // Row numbers are padded to two characters, as in " 1".
        EXPECT_EQ(rows(dlg), (std::vector<std::wstring>{L" 1|A1.DWG|DEL|REDEFINE"}));
        EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_Put_TK_Setting::IDC_FOLDER), kFolder);
        EXPECT_EQ(settings(dlg).m_ToolTip.getText(&settings(dlg).m_List), L"双击空白处录入新图框");
    });
}

TEST_F(TemplateDialogTest, AddingWritesATemplateThatOutsideReadersOpen) {
    makeFile(L"A1.dwg", "old");
    addRect(0, 0, 400, 200);
    std::wstring written;
    run([&](ui::DialogAccess& dlg) {
        // A name taken by a listed template in another case: refused, nothing written.
        type({L"0,100", L""});
        // "a1" clashes with A1.dwg because names are compared case-blind; the existing file keeps
        // its "old" bytes.
        user->names = {L"a1"};
        EXPECT_TRUE(dlg.click(Dlg_Put_TK_Setting::IDC_ADD));
        ASSERT_EQ(user->boxes.size(), 1u);
        EXPECT_EQ(user->boxes[0].text, L"图框重名 !");
        EXPECT_EQ(user->boxes[0].caption, L"图框重名报错");
        EXPECT_EQ(user->boxes[0].type, unsigned(ui::MB_OK | ui::MB_ICONINFORMATION));
        EXPECT_EQ(files(), (std::vector<std::wstring>{L"A1.dwg"}));
        EXPECT_EQ(slurp(kFolder + L"\\A1.dwg"), "old");
        // Nothing selected, or the name cancelled: nothing happens.
        type({L""});
        EXPECT_TRUE(dlg.click(Dlg_Put_TK_Setting::IDC_ADD));
        type({L"0,100", L""});
        user->names = {std::nullopt};
        EXPECT_TRUE(dlg.click(Dlg_Put_TK_Setting::IDC_ADD));
        EXPECT_EQ(files().size(), 1u);
        // A new name: the file is written, listed, numbered and selected.
        type({L"0,100", L""});
        user->names = {L"B2"};
        EXPECT_TRUE(dlg.click(Dlg_Put_TK_Setting::IDC_ADD));
        // The add path opens the name dialog with caption (7, 0), while renaming uses (6, 0).
        EXPECT_EQ(user->lastNameCaption, Dlg_Str::CaptionOf(7, 0));
        EXPECT_EQ(user->boxes.size(), 1u);
        EXPECT_EQ(rows(dlg), (std::vector<std::wstring>{L" 1|A1|DEL|REDEFINE", L" 2|B2|DEL|REDEFINE"}));
        // The new row, index 1, is the selected one after the add.
        EXPECT_EQ(Ui_FirstSelectedItem(settings(dlg).m_List), 1);
        EXPECT_TRUE(dlg.dialog().isWindowVisible()); // shown again after the pick
    });
    EXPECT_EQ(files(), (std::vector<std::wstring>{L"A1.dwg", L"B2.dwg"}));

    // The check runs after the in-dialog expectations, so a skip here keeps their results. Outside
    // readers must see the written B2.dwg as a valid drawing with no audit errors and one
    // lightweight polyline in model space.
    if (!std::ifstream("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    const std::string script = linuxPath(kFolder) + "/check.py";
    std::ofstream(script) << "import sys, ezdxf\n"
                             "doc = ezdxf.readfile(sys.argv[1])\n"
                             "print(len(doc.audit().errors), [e.dxftype() for e in doc.modelspace()])\n";
    int status = 0;
    const std::string out = runCommand(
        "/usr/bin/python3 " + script + " '" + linuxPath(kFolder + L"\\B2.dwg") + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "0 ['LWPOLYLINE']\n");
}

// The write goes to a folder that was never created: the user gets the file error box with the
// full path, and neither the list rows nor Templates gain an entry.
TEST_F(TemplateDialogTest, AFailedWriteIsReportedAndListsNothing) {
    ::ZUzuz_Config.TemplateFolder = L"C:\\Missing";
    addRect(0, 0, 400, 200);
    run([&](ui::DialogAccess& dlg) {
        type({L"0,100", L""});
        user->names = {L"T"};
        dlg.click(Dlg_Put_TK_Setting::IDC_ADD);
        ASSERT_EQ(user->boxes.size(), 1u);
        EXPECT_EQ(user->boxes[0].text, L"文件\n\nC:\\Missing\\T.dwg\n\n无法重新生成 !");
        EXPECT_EQ(user->boxes[0].caption, L"文件报错");
        EXPECT_TRUE(rows(dlg).empty());
        EXPECT_TRUE(settings(dlg).Templates.empty());
    });
}

// On the list, column 1 renames a row, column 2 deletes it, column 3 redefines it and column 0
// does nothing.
TEST_F(TemplateDialogTest, RenamingKeepsNamesApart) {
    makeFile(L"A1.dwg");
    makeFile(L"B2.dwg");
    run([&](ui::DialogAccess& dlg) {
        // Its own name in another case: nothing happens.
        user->names = {L"a1"};
        dlg.clickCell(Dlg_Put_TK_Setting::IDC_LIST, 0, 1);
        // The name dialog offers the row's current name. Typing the same name in another case
        // changes nothing and raises no box.
        EXPECT_EQ(user->lastNameShown, L"A1");
        EXPECT_EQ(user->lastNameCaption, Dlg_Str::CaptionOf(6, 0));
        EXPECT_TRUE(user->boxes.empty());
        // Another row's name: refused.
        user->names = {L"b2"};
        dlg.clickCell(Dlg_Put_TK_Setting::IDC_LIST, 0, 1);
        ASSERT_EQ(user->boxes.size(), 1u);
        EXPECT_EQ(user->boxes[0].text, L"图框重名 !");
        EXPECT_EQ(files(), (std::vector<std::wstring>{L"A1.dwg", L"B2.dwg"}));
        // A free name: the file and the row follow.
        user->names = {L"C3"};
        dlg.clickCell(Dlg_Put_TK_Setting::IDC_LIST, 0, 1);
        EXPECT_EQ(rows(dlg), (std::vector<std::wstring>{L" 1|C3|DEL|REDEFINE", L" 2|B2|DEL|REDEFINE"}));
        // After a rename, the template's path follows the new file name.
        EXPECT_EQ(settings(dlg).Templates[0]->Path, kFolder + L"\\C3.dwg");
        // The number column does nothing.
        dlg.clickCell(Dlg_Put_TK_Setting::IDC_LIST, 1, 0);
        // Three name dialogs, one per rename click; the click on column 0 opened none.
        EXPECT_EQ(user->nameDialogs, 3);
    });
    EXPECT_EQ(files(), (std::vector<std::wstring>{L"B2.dwg", L"C3.dwg"}));
}

// Template names reach files: they are compared as the file system compares
// names, and a device name gets its harmless form.
TEST_F(TemplateDialogTest, NamesAreComparedAsFilesAndDeviceNamesMadeSafe) {
    // "Ä1" and "ä1" are treated as the same name, so letters beyond ASCII also compare case-blind.
    makeFile(L"\u00C41.dwg");
    addRect(0, 0, 400, 200);
    run([&](ui::DialogAccess& dlg) {
        type({L"0,100", L""});
        user->names = {L"\u00E41"};
        EXPECT_TRUE(dlg.click(Dlg_Put_TK_Setting::IDC_ADD));
        ASSERT_EQ(user->boxes.size(), 1u);
        EXPECT_EQ(user->boxes[0].text, L"图框重名 !");
        type({L"0,100", L""});
        // " con " is trimmed and, because it is a device name, gets a trailing underscore: the
        // file becomes con_.dwg.
        user->names = {L" con "};
        EXPECT_TRUE(dlg.click(Dlg_Put_TK_Setting::IDC_ADD));
        EXPECT_EQ(rows(dlg),
                  (std::vector<std::wstring>{L" 1|\u00C41|DEL|REDEFINE", L" 2|con_|DEL|REDEFINE"}));
        // Renaming row 0 to LPT1 gives LPT1_.dwg with no message box, so Ä1.dwg is gone from the
        // folder afterwards.
        user->names = {L"LPT1"};
        dlg.clickCell(Dlg_Put_TK_Setting::IDC_LIST, 0, 1);
        EXPECT_EQ(user->boxes.size(), 1u);
    });
    EXPECT_EQ(files(), (std::vector<std::wstring>{L"con_.dwg", L"LPT1_.dwg"}));
}

// A delete click removes the file and the row at once, with no confirmation box, and the remaining
// rows are numbered again from 1.
TEST_F(TemplateDialogTest, DeletingAsksNothingAndRenumbers) {
    makeFile(L"A1.dwg");
    makeFile(L"B2.dwg");
    makeFile(L"C3.dwg");
    run([&](ui::DialogAccess& dlg) {
        dlg.clickCell(Dlg_Put_TK_Setting::IDC_LIST, 0, 2);
        EXPECT_TRUE(user->boxes.empty());
        EXPECT_EQ(rows(dlg), (std::vector<std::wstring>{L" 1|B2|DEL|REDEFINE", L" 2|C3|DEL|REDEFINE"}));
        EXPECT_EQ(settings(dlg).Templates.size(), 2u);
    });
    EXPECT_EQ(files(), (std::vector<std::wstring>{L"B2.dwg", L"C3.dwg"}));
}

TEST_F(TemplateDialogTest, FileOperationsThatFailAreReportedAndLeaveTheList) {
    makeFile(L"A1.dwg");
    makeFile(L"B2.dwg");
    run([&](ui::DialogAccess& dlg) {
        // Changed behind the dialog's back: A1 became a folder, B2 is gone.
        ASSERT_EQ(os::deleteFile(kFolder + L"\\A1.dwg"), os::Status::ok);
        ASSERT_EQ(os::createFolders(kFolder + L"\\A1.dwg\\x"), os::Status::ok);
        ASSERT_EQ(os::deleteFile(kFolder + L"\\B2.dwg"), os::Status::ok);
        dlg.clickCell(Dlg_Put_TK_Setting::IDC_LIST, 0, 2);
        user->names = {L"C3"};
        dlg.clickCell(Dlg_Put_TK_Setting::IDC_LIST, 1, 1);
        ASSERT_EQ(user->boxes.size(), 2u);
        EXPECT_EQ(user->boxes[0].text, L"文件\n\nC:\\Frames\\A1.dwg\n\n无法删除 !");
        EXPECT_EQ(user->boxes[0].caption, L"文件删除报错");
        EXPECT_EQ(user->boxes[1].text, L"文件\n\nC:\\Frames\\B2.dwg\n\n无法修改文件名 !");
        EXPECT_EQ(user->boxes[1].caption, L"文件改名报错");
        // Both failures leave the rows exactly as they were listed.
        EXPECT_EQ(rows(dlg), (std::vector<std::wstring>{L" 1|A1|DEL|REDEFINE", L" 2|B2|DEL|REDEFINE"}));
    });
}

TEST_F(TemplateDialogTest, OnlyADoubleClickBelowTheRowsAddsATemplate) {
    makeFile(L"A1.dwg");
    addRect(0, 0, 400, 200);
    run([&](ui::DialogAccess& dlg) {
        type({L"0,100", L""});
        user->names = {L"N"};
        // A double-click on a row cell does not add a template.
        dlg.doubleClickCell(Dlg_Put_TK_Setting::IDC_LIST, 0, 0);
        EXPECT_EQ(user->nameDialogs, 0);
        EXPECT_EQ(rows(dlg).size(), 1u);

        ui::Rect list = dlg.dialog().getDlgItem(Dlg_Put_TK_Setting::IDC_LIST)->getWindowRect();
        dlg.dialog().screenToClient(list);
        // With one row, a point 10 pixels above the list's bottom edge lies below the rows, so the
        // double-click starts the add with the selection typed earlier.
        dlg.doubleClickAt(ui::Point{list.left + 20, list.bottom - 10});
        EXPECT_EQ(user->nameDialogs, 1);
        EXPECT_EQ(rows(dlg).size(), 2u);
    });
    EXPECT_EQ(files(), (std::vector<std::wstring>{L"A1.dwg", L"N.dwg"}));
}

TEST_F(TemplateDialogTest, ClosingByButtonOrEscKeepsFolderAndPlacement) {
    ASSERT_EQ(os::createFolders(L"C:\\Other"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Other\\Z.dwg", "x"), os::Status::ok);
    // The same steps run twice: once closed by OK, once by ending the actions without a click,
    // which gives IDCANCEL. Both ways must store the folder and the placement.
    for (const bool esc : {false, true}) {
        ::ZUzuz_Config.TemplateFolder = kFolder;
        ::ZUzuz_Config.PutFramePlacement = 0;
        // The click on the folder link takes this folder from the queue; the list is then refilled
        // from C:\Other, which holds only Z.dwg.
        user->folders = {L"C:\\Other"};
        const std::intptr_t result = run([&](ui::DialogAccess& dlg) {
            dlg.check(Dlg_Put_TK_Setting::IDC_PLACE_SELECTION, 1);
            // The folder text lights while the pointer is over it; a click picks a folder.
            ui::Rect text = dlg.dialog().getDlgItem(Dlg_Put_TK_Setting::IDC_FOLDER)->getWindowRect();
            dlg.dialog().screenToClient(text);
            dlg.moveMouse(text.center());
            EXPECT_TRUE(settings(dlg).Ui_FolderLinkHovered);
            dlg.clickAt(text.center());
            EXPECT_EQ(rows(dlg), (std::vector<std::wstring>{L" 1|Z|DEL|REDEFINE"}));
            EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_Put_TK_Setting::IDC_FOLDER), L"C:\\Other");
            // The top-left corner of the folder text does not count as hovering, while its centre
            // does.
            dlg.moveMouse(ui::Point{text.left, text.top}); // the edges do not count
            EXPECT_FALSE(settings(dlg).Ui_FolderLinkHovered);
            if (!esc) dlg.click(ui::IDOK);
        });
        EXPECT_EQ(result, esc ? ui::IDCANCEL : ui::IDOK);
        EXPECT_EQ(::ZUzuz_Config.TemplateFolder, L"C:\\Other") << esc;
        EXPECT_EQ(::ZUzuz_Config.PutFramePlacement, 1) << esc;
    }
}

// A template holding only a text and a circle, and a file that is not a readable drawing, both
// give a black fill of the preview area and no lines.
TEST_F(TemplateDialogTest, PreviewOfTextsAndCirclesStaysBlack) {
    add(new cad::Text(Point3d(0, 0, 0), L"图框", ObjectId(), 10));
    add(new cad::Circle(Point3d(50, 50, 0), cad::Vector3d::zAxis(), 20));
    ASSERT_TRUE(Cad_Helper::WriteBlockFile(modelSpace(), kFolder + L"\\T.dwg"));
    makeFile(L"Broken.dwg", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\nnan");
    run([&](ui::DialogAccess& dlg) {
        // Row 1 is "T" and row 0 is the broken file, as the list orders them.
        for (int row : {1, 0}) { // "T", then the broken file
            dlg.select(Dlg_Put_TK_Setting::IDC_LIST, row);
            auto rec = paint(dlg);
            EXPECT_EQ(rec->linesOf(L"fillRect"),
                      (std::vector<std::wstring>{L"fillRect " + rectText(previewRect(dlg)) + L" #000000"}));
            EXPECT_TRUE(rec->linesOf(L"lineTo").empty()) << row;
        }
    });
}

TEST_F(TemplateDialogTest, PreviewMapsTheTemplateIntoTheArea) {
    addRect(0, 0, 400, 200);
    ASSERT_TRUE(Cad_Helper::WriteBlockFile(modelSpace(), kFolder + L"\\R.dwg"));
    run([&](ui::DialogAccess& dlg) {
        const ui::Rect area = previewRect(dlg);
        EXPECT_EQ(rectText(area), L"291,11,500,281");
        // Inside the area less 5 pixels: 199 x 260 pixels for 400 x 200
        // units gives k = 0.4975; the centre (395, 146) gives the lower left
        // corner at u = trunc(395 - 99.5) = 295, t = trunc(146 + 49.75) = 195.
        const std::vector<std::wstring> expected{
            L"lineTo 295,195->494,195 pen=solid/1/#FFFFFF", L"lineTo 494,195->494,95 pen=solid/1/#FFFFFF",
            L"lineTo 494,95->295,95 pen=solid/1/#FFFFFF", L"lineTo 295,95->295,195 pen=solid/1/#FFFFFF"};
        EXPECT_EQ(paint(dlg)->linesOf(L"lineTo"), expected);
        // Painted again from what was kept: the same lines.
        EXPECT_EQ(paint(dlg)->linesOf(L"lineTo"), expected);
        // Redefined with a smaller rectangle: the preview follows the file.
        addRect(0, 0, 100, 100);
        type({L"0,50", L""});
        // Column 3 redefines row 0 from the drawing using the selection typed just before; no
        // error box appears, and the preview changes with the file.
        dlg.clickCell(Dlg_Put_TK_Setting::IDC_LIST, 0, 3);
        EXPECT_TRUE(user->boxes.empty());
        EXPECT_EQ(paint(dlg)->linesOf(L"lineTo").size(), 4u);
        EXPECT_NE(paint(dlg)->linesOf(L"lineTo"), expected);
    });
}

TEST_F(TemplateDialogTest, PreviewLeavesOutTheTemplatesOwnFrozenLayers) {
    // A template drawing whose frame block holds a line on its own frozen
    // layer; the working drawing has a frozen layer too, which means nothing
    // to the template.
    App_CadHelper.FrozenLayers = {hiddenLayer(L"FZ", false, true)};
    {
        cad::Database tmpl(true);
        cad::LayerTable* layers = nullptr;
        ASSERT_EQ(tmpl.getLayerTable(layers, OpenMode::forWrite), cad::Status::ok);
        auto* frozen = new cad::LayerTableRecord;
        frozen->setName(L"HIDE");
        frozen->setIsFrozen(true);
        ObjectId frozenId;
        ASSERT_EQ(layers->add(frozenId, frozen), cad::Status::ok);
        frozen->close();
        layers->close();
        cad::BlockTable* blocks = nullptr;
        ASSERT_EQ(tmpl.getBlockTable(blocks, OpenMode::forWrite), cad::Status::ok);
        auto* def = new cad::BlockTableRecord;
        def->setName(L"TK");
        ObjectId defId;
        ASSERT_EQ(blocks->add(defId, def), cad::Status::ok);
        blocks->close();
        auto* shown = new cad::Line(Point3d(0, 0, 0), Point3d(100, 0, 0));
        ASSERT_EQ(def->appendAcDbEntity(shown), cad::Status::ok);
        shown->close();
        auto* hidden = new cad::Line(Point3d(0, 50, 0), Point3d(100, 50, 0));
        hidden->setLayer(frozenId);
        ASSERT_EQ(def->appendAcDbEntity(hidden), cad::Status::ok);
        hidden->close();
        def->close();
        // The frame is placed in the template's model space as a block reference, so the preview
        // draws the block's lines through it.
        ObjectPtr<cad::BlockTableRecord> model(tmpl.modelSpaceId(), OpenMode::forWrite);
        ASSERT_EQ(model->appendAcDbEntity(new cad::BlockReference(Point3d(0, 0, 0), defId)), cad::Status::ok);
        model.close();
        ASSERT_EQ(tmpl.saveAs(kFolder + L"\\F.dwg"), cad::Status::ok);
    }
    run([&](ui::DialogAccess& dlg) {
        const std::vector<std::wstring> lines = paint(dlg)->linesOf(L"lineTo");
        // Only the line on the visible layer is painted; the line on the template's frozen HIDE
        // layer is left out.
        ASSERT_EQ(lines.size(), 1u);
    });
}

} // namespace
} // namespace putframetest
