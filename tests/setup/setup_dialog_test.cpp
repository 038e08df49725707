// The registry scan and the installer's dialog in its choosing layout.
#include "setup_support.h"

using namespace setuptest;

// Adds nothing to SetupTest; it only groups the registry-scan and dialog-layout tests under their
// own name.
class SetupDialogTest : public SetupTest {};

TEST_F(SetupDialogTest, ScanListsFoundReleasesUnderTheirFirstYear) {
    releases();
    Setup_State state;
    Setup_ScanRegistry(state);
    // Both lists are indexed by year minus Setup_FirstRelease, one slot per release year. A slot
    // may hold several entries, and an empty slot means that year was not found.
    auto keys = [&](int year) { return state.ProductKeys[year - Setup_FirstRelease]; };
    auto folders = [&](int year) { return state.CadFolders[year - Setup_FirstRelease]; };
    // The key ends in a backslash and lies under Wow6432Node, so 2008 is found through the 32-bit
    // view. Its host folder sits in the folder list of the same slot.
    EXPECT_EQ(keys(2008),
              std::vector<std::string>{"SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\"});
    EXPECT_EQ(folders(2008), std::vector<std::string>{"C:\\Program Files (x86)\\AutoCAD 2008"});
    // The 32-bit view counts for 2007 to 2009 only: its 2011 is not listed.
    EXPECT_EQ(keys(2011), std::vector<std::string>{"SOFTWARE\\Autodesk\\AutoCAD\\R18.1\\ACAD-9001:804\\"});
    // Only the count is checked for 2012 and 2025: one product each.
    EXPECT_EQ(keys(2012).size(), 1u);
    EXPECT_EQ(keys(2025).size(), 1u);
    // A name with two years counts for the lower one; one without a year for none.
    EXPECT_EQ(folders(2013), std::vector<std::string>{"C:\\Program Files\\AutoCAD 2017"});
    // The 2017 slot stays empty although the folder of the 2013 product is named AutoCAD 2017.
    EXPECT_TRUE(keys(2017).empty());
    int listed = 0;
    // Summing the slot sizes gives five keys in all, the same five years the dialog test below
    // finds enabled, so nothing else is listed anywhere.
    for (const auto& k : state.ProductKeys) listed += int(k.size());
    EXPECT_EQ(listed, 5);
}

TEST_F(SetupDialogTest, ScanFindsProductKeysBelowTheReleaseKeyAndPassesOverLongValues) {
    // A product key one level deeper, a second product of the same release, and a host
    // folder that does not fit 256 bytes (counted as missing).
    product("SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\Group\\ACAD-7101:804", "C:\\A2021", "AutoCAD 2021");
    // A second product under the same release key R24.0. The expectation below lists it before the
    // deeper Group key, and the folders follow in the same order.
    product("SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\ACAD-7101:409", "C:\\B2021", "AutoCAD 2021 English");
    os::RegKey k;
    ASSERT_EQ(
        os::regCreateKey(os::RegRoot::localMachine, L"SOFTWARE\\Autodesk\\AutoCAD\\R23.0\\ACAD-3001:804", k),
        os::Status::ok);
    os::regSetString(k, L"AcadLocation", L"C:\\" + std::wstring(300, L'x'));
    os::regSetString(k, L"ProductName", L"AutoCAD 2019");
    Setup_State state;
    Setup_ScanRegistry(state);
    // Both products land in the 2021 slot, each key with a trailing backslash. Key i and folder i
    // belong to the same product.
    EXPECT_EQ(state.ProductKeys[2021 - 2007],
              (std::vector<std::string>{"SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\ACAD-7101:409\\",
                                        "SOFTWARE\\Autodesk\\AutoCAD\\R24.0\\Group\\ACAD-7101:804\\"}));
    EXPECT_EQ(state.CadFolders[2021 - 2007], (std::vector<std::string>{"C:\\B2021", "C:\\A2021"}));
    EXPECT_TRUE(state.ProductKeys[2019 - 2007].empty());
}

TEST_F(SetupDialogTest, OnlyFoundReleasesAreEnabledAndTickedAndTheVersionLineShows) {
    releases();
    std::vector<int> enabled, ticked;
    std::wstring version, caption, folder;
    // Each flag starts at the opposite of its expected value, so the checks fail if the callback
    // never reads the control.
    bool installEnabled = false, progressVisible = true, doneVisible = true;
    // The values are copied out and checked after run returns. Cancel ends the dialog so nothing
    // is installed.
    run([&](ui::DialogAccess& dlg) {
        caption = dlg.caption();
        ui::Dialog& d = dlg.dialog();
        for (int year = Setup_FirstRelease; year <= Setup_LastRelease; ++year) {
            const int id = Dlg_Setup::ReleaseCheckId(year);
            if (d.getDlgItem(id)->isWindowEnabled()) enabled.push_back(year);
            if (d.isDlgButtonChecked(id)) ticked.push_back(year);
        }
        version = d.getDlgItem(Dlg_Setup::IDC_VERSION)->getWindowText();
        folder = d.getDlgItem(Dlg_Setup::IDC_FOLDER)->getWindowText();
        installEnabled = d.getDlgItem(Dlg_Setup::IDC_INSTALL)->isWindowEnabled();
        progressVisible = d.getDlgItem(Dlg_Setup::IDC_PROGRESS)->isWindowVisible();
        doneVisible = d.getDlgItem(ui::IDOK)->isWindowVisible();
        dlg.click(ui::IDCANCEL);
    });
    EXPECT_EQ(caption, W("Korvix批打印软件安装"));
    // Exactly the five years the scan lists are enabled, and every enabled one starts ticked.
    EXPECT_EQ(enabled, (std::vector<int>{2008, 2011, 2012, 2013, 2025}));
    EXPECT_EQ(ticked, enabled);
    EXPECT_EQ(version, W("Korvix批打印软件 V2024.4.26 (64位版本)"));
    EXPECT_EQ(folder, L"C:\\Korvix");
    EXPECT_TRUE(installEnabled);
    EXPECT_FALSE(progressVisible);
    EXPECT_FALSE(doneVisible);
}

TEST_F(SetupDialogTest, VersionLineHasNoLeadingZeros) {
    // The date is given as yyyymmdd, so 20231105 prints as V2023.11.5 with month and day unpadded.
    // The second argument picks the bit count in the suffix.
    EXPECT_EQ(Dlg_Setup::VersionText(20240426, 64), A("Korvix批打印软件 V2024.4.26 (64位版本)"));
    EXPECT_EQ(Dlg_Setup::VersionText(20231105, 32), A("Korvix批打印软件 V2023.11.5 (32位版本)"));
}

TEST_F(SetupDialogTest, UntickingEveryReleaseDisablesInstallAndTickingOneEnablesIt) {
    releases();
    std::vector<bool> states;
    run([&](ui::DialogAccess& dlg) {
        ui::Wnd* install = dlg.dialog().getDlgItem(Dlg_Setup::IDC_INSTALL);
        // With all five found releases unticked none is chosen, so Install is disabled: states
        // gets false.
        for (int year : {2008, 2011, 2012, 2013, 2025}) dlg.check(Dlg_Setup::ReleaseCheckId(year), 0);
        states.push_back(install->isWindowEnabled());
        // A release that was not found cannot be ticked.
        EXPECT_FALSE(dlg.check(Dlg_Setup::ReleaseCheckId(2020), 1));
        states.push_back(install->isWindowEnabled());
        // One ticked release is enough to enable Install again, giving the third state true.
        dlg.check(Dlg_Setup::ReleaseCheckId(2012), 1);
        states.push_back(install->isWindowEnabled());
        dlg.click(ui::IDCANCEL);
    });
    EXPECT_EQ(states, (std::vector<bool>{false, false, true}));
}

TEST_F(SetupDialogTest, NoReleaseFoundLeavesOnlyCancel) {
    bool installEnabled = true;
    run([&](ui::DialogAccess& dlg) {
        // releases() is not called, so the scan finds nothing: Install starts disabled, clicking
        // it is refused, and no message box appears.
        installEnabled = dlg.dialog().getDlgItem(Dlg_Setup::IDC_INSTALL)->isWindowEnabled();
        EXPECT_FALSE(dlg.click(Dlg_Setup::IDC_INSTALL));
    });
    EXPECT_FALSE(installEnabled);
    EXPECT_TRUE(user_->boxes.empty());
}

TEST_F(SetupDialogTest, BrowseTakesTheChosenFolderAndCancelKeepsTheText) {
    releases();
    ASSERT_EQ(os::createFolders(L"C:\\Tools"), os::Status::ok);
    std::vector<std::wstring> texts;
    run([&](ui::DialogAccess& dlg) {
        ui::Wnd* edit = dlg.dialog().getDlgItem(Dlg_Setup::IDC_FOLDER);
        dlg.click(Dlg_Setup::IDC_BROWSE); // the picker is cancelled
        texts.push_back(edit->getWindowText());
        // The next picker answers C:\Tools. The edit only takes a chosen folder, so the texts read
        // C:\Korvix, then C:\Tools.
        user_->folderAnswer = L"C:\\Tools";
        dlg.click(Dlg_Setup::IDC_BROWSE);
        texts.push_back(edit->getWindowText());
        dlg.click(ui::IDCANCEL);
    });
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"C:\\Korvix", L"C:\\Tools"}));
}
