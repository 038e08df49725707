/*
 * Drives the alias dialog against a sandboxed host with one open document and the module's
 * commands registered. The dialog lists 17 rows whose second column can be edited. OK checks every
 * alias, stores numbers and names in ZUzuz_Config, re-registers the commands so aliases become
 * host commands and menu labels gain them, and writes the configuration file under App_DataFolder.
 * Tests set AliasNumbers and AliasNames, paired by position, before opening the dialog.
 */
#include "dialogs_fixture.h"

#include "core/app_folders.h"
#include "core/app_services.h"
#include "core/commands.h"
#include "core/dlg_setting.h"
#include "core/dlg_shortcut.h"
#include "core/host_menu.h"

#include "cad/commands.h"
#include "cad/document.h"
#include "cad/host.h"

#include "os/file_system.h"

namespace {

class ShortCutTest : public DialogsTest {
protected:
    // The data folder is created so the configuration saved on OK has somewhere to go; the
    // settings service is linked before the commands are registered.
    void SetUp() override {
        DialogsTest::SetUp();
        cad::resetHost();
        ASSERT_EQ(cad::setUpHostSandbox(), cad::Status::ok);
        cad::docManager().newDocument();
        App_DataFolder = L"C:\\Users\\user\\AppData\\Roaming\\Korvix";
        os::createFolders(App_DataFolder);
        App_LinkedServices.RunSettingsDialog = App_RunSettingsDialog;
        App_RegisterCommands();
    }
    void TearDown() override {
        // Links go back to a default App_Links so later tests do not inherit the settings-dialog
        // hook.
        App_LinkedServices = App_Links();
        cad::resetHost();
        DialogsTest::TearDown();
    }
};

// Only column 1 of a command row opens the edit; column 0 and separator row 5 do not. Every blank,
// tab and ideographic space included, is removed, so abc is stored. After OK only that alias
// remains, under number 14; HH is no longer a command and the menu label carries the suffix.
TEST_F(ShortCutTest, AliasTypedWithBlanksAndTabsIsStoredRegisteredAndShownInTheMenu) {
    ::ZUzuz_Config.AliasNumbers = {10};
    ::ZUzuz_Config.AliasNames = {L"HH"};
    App_RegisterCommands();
    Dlg_ShortCut dlg(ui::mainWindow());
    std::vector<std::wstring> col0, col1;
    bool editAfterCol0 = true, editAfterBlank = true, editShown = false;
    user->onDialog = [&](ui::DialogAccess& a) {
        for (int r = 0; r < dlg.m_List.getItemCount(); ++r) {
            col0.push_back(dlg.m_List.getItemText(r, 0));
            col1.push_back(dlg.m_List.getItemText(r, 1));
        }
        a.clickCell(Dlg_ShortCut::IDC_LIST, 8, 0);
        editAfterCol0 = dlg.m_Edit.isWindowVisible();
        a.clickCell(Dlg_ShortCut::IDC_LIST, 5, 1);
        editAfterBlank = dlg.m_Edit.isWindowVisible();
        a.clickCell(Dlg_ShortCut::IDC_LIST, 8, 1);
        editShown = dlg.m_Edit.isWindowVisible() && dlg.m_List.EditRow == 8;
        a.setText(Dlg_ShortCut::IDC_EDIT, L"a b\tc\u3000"); // blanks of any kind
        a.click(ui::IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    ASSERT_EQ(col0.size(), 17u);
    EXPECT_EQ(col0[0], L"  单张打印到文件");
    EXPECT_EQ(col0[5], L"");
    EXPECT_EQ(col0[16], L"  生成外框");
    EXPECT_FALSE(editAfterCol0);
    EXPECT_FALSE(editAfterBlank);
    EXPECT_TRUE(editShown);
    EXPECT_EQ(::ZUzuz_Config.AliasNumbers, (std::vector<int>{14}));
    EXPECT_EQ(::ZUzuz_Config.AliasNames, (std::vector<std::wstring>{L"abc"}));
    // the menu shows the alias, the alias is a command, the old one is gone
    EXPECT_EQ(App_MenuLabel(14), L"打印设置--abc");
    EXPECT_NE(cad::commandStack().lookupCmd(L"abc"), nullptr);
    EXPECT_EQ(cad::commandStack().lookupCmd(L"HH"), nullptr);
    // and the configuration file was written
    EXPECT_EQ(os::pathKind(App_DataFolder + L"\\ZUzuz_Cfg.cfg"), os::PathKind::file);
}

// Each case types two aliases into rows 0 and 1; the third string is the name quoted in the
// refusal. Case is ignored for duplicates, and a name used by a host or module command is refused;
// the dialog stays open and stored aliases are unchanged.
TEST_F(ShortCutTest, AliasesUsedTwiceOrNamingACommandAreRefused) {
    ::ZUzuz_Config.AliasNumbers = {14};
    ::ZUzuz_Config.AliasNames = {L"ss"};
    // ss is registered as a command here, so the final OK shows an alias is not counted as
    // clashing with itself.
    App_RegisterCommands();
    // typed into rows 0 and 1, and the alias refused
    for (const auto& typed :
         {std::vector<std::wstring>{L"q", L"Q", L"Q"}, std::vector<std::wstring>{L"copy", L"", L"copy"},
          std::vector<std::wstring>{L"", L"KX_RodozAzad_3", L"KX_RodozAzad_3"},
          std::vector<std::wstring>{L"plot_temp1", L"", L"plot_temp1"}}) {
        user->boxes.clear();
        Dlg_ShortCut dlg;
        bool stayed = false;
        user->onDialog = [&](ui::DialogAccess& a) {
            a.clickCell(Dlg_ShortCut::IDC_LIST, 0, 1);
            a.setText(Dlg_ShortCut::IDC_EDIT, typed[0]);
            a.clickCell(Dlg_ShortCut::IDC_LIST, 1, 1);
            a.setText(Dlg_ShortCut::IDC_EDIT, typed[1]);
            a.click(ui::IDOK);
            stayed = !a.ended();
            a.click(ui::IDCANCEL);
        };
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_TRUE(stayed);
        ASSERT_EQ(user->boxes.size(), 1u);
        EXPECT_EQ(user->boxes[0].text, L"快捷命令 \"" + typed[2] + L"\" 重复或与已有命令同名，请修改。");
        EXPECT_EQ(user->boxes[0].caption, L"快捷命令设置");
        EXPECT_EQ(::ZUzuz_Config.AliasNames, (std::vector<std::wstring>{L"ss"}));
    }
    // the alias registered now is the group's own: kept as it is
    Dlg_ShortCut dlg;
    user->boxes.clear();
    user->onDialog = [&](ui::DialogAccess& a) { a.click(ui::IDOK); };
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_TRUE(user->boxes.empty());
}

// Hovering lists row 8 only over its alias cell; the name column and the separator row give none.
// Clear asks first: the scripted No keeps ss, Yes empties it, and after OK both lists are empty
// and the menu label is plain.
TEST_F(ShortCutTest, ClearAndHoverOfTheAliasColumn) {
    ::ZUzuz_Config.AliasNumbers = {14, 10};
    ::ZUzuz_Config.AliasNames = {L"ss", L"hh"};
    Dlg_ShortCut dlg;
    std::vector<int> hoverAlias, hoverName, hoverBlank;
    user->answers = {ui::IDNO, ui::IDYES};
    std::wstring afterNo, afterYes;
    user->onDialog = [&](ui::DialogAccess& a) {
        // Turns the centre of a list cell into dialog client coordinates for moveMouse.
        auto centre = [&](int row, int col) {
            ui::Rect r;
            dlg.m_List.getSubItemRect(row, col, ui::LVIR_LABEL, r);
            ui::Point p = r.center();
            dlg.m_List.clientToScreen(p);
            dlg.screenToClient(p);
            return p;
        };
        a.moveMouse(centre(8, 1));
        hoverAlias = dlg.m_List.HoverRows;
        a.moveMouse(centre(8, 0));
        hoverName = dlg.m_List.HoverRows;
        a.moveMouse(centre(5, 1));
        hoverBlank = dlg.m_List.HoverRows;
        a.click(Dlg_ShortCut::IDC_CLEAR);
        afterNo = dlg.m_List.getItemText(8, 1);
        a.click(Dlg_ShortCut::IDC_CLEAR);
        afterYes = dlg.m_List.getItemText(8, 1);
        a.click(ui::IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(hoverAlias, (std::vector<int>{8}));
    EXPECT_TRUE(hoverName.empty());
    EXPECT_TRUE(hoverBlank.empty());
    EXPECT_EQ(afterNo, L"ss");
    EXPECT_EQ(afterYes, L"");
    ASSERT_EQ(user->boxes.size(), 2u);
    EXPECT_EQ(user->boxes[0].text, L"确实要删除全部快捷命令吗 ?");
    EXPECT_TRUE(::ZUzuz_Config.AliasNumbers.empty());
    EXPECT_TRUE(::ZUzuz_Config.AliasNames.empty());
    EXPECT_EQ(App_MenuLabel(14), L"打印设置");
}

} // namespace
