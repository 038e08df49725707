// The installation steps run from the dialog's install button.
#include "setup_support.h"

using namespace setuptest;

namespace {

// Root of the host's registry tree. The Variables helper below and the profile set-up in the
// trusted-paths test both build on it.
const char* const kHostRoot = "SOFTWARE\\Autodesk\\AutoCAD";

// Builds a profile's Variables key, where TRUSTEDPATHS is read. For example, R18.1, ACAD-9001:804
// and Holds give SOFTWARE\Autodesk\AutoCAD\R18.1\ACAD-9001:804\Profiles\Holds\Variables.
std::string variablesKey(const std::string& release, const std::string& product, const std::string& profile) {
    return std::string(kHostRoot) + "\\" + release + "\\" + product + "\\Profiles\\" + profile +
           "\\Variables";
}

} // namespace

class SetupInstallTest : public SetupTest {};

// 2011 and 2012 both belong to family 2010 (see the family table at the end), so both load the one
// KX_RodozAzad2010.ARX.
TEST_F(SetupInstallTest, TwoReleasesOfOneFamilyAreRegisteredWithTheFamilysModule) {
    releases();
    package();
    run(install({2011, 2012}));
    // No message box was shown, so no warning or copy error interrupted the installation.
    ASSERT_TRUE(user_->boxes.empty());
    // The install folder is the chosen C:\Korvix with the product's folder appended.
    EXPECT_EQ(Setup_GlobalState.InstallFolder, A("C:\\Korvix\\Korvix批打印软件"));
    const std::wstring loader = kInstalled + L"\\KX_RodozAzad2010.ARX";
    // Each ticked release gets an Applications key named after its own year, while its LOADER
    // points at the family's module.
    for (const char* key :
         {"SOFTWARE\\Autodesk\\AutoCAD\\R18.1\\ACAD-9001:804\\Applications\\KX_RodozAzad2011",
          "SOFTWARE\\Autodesk\\AutoCAD\\R18.2\\ACAD-A001:804\\Applications\\KX_RodozAzad2012"}) {
        os::RegValue ctrls = value(os::RegRoot::localMachine, key, L"LOADCTRLS");
        EXPECT_EQ(ctrls.type, os::RegType::dword) << key;
        EXPECT_EQ(ctrls.number, 2u) << key;
        os::RegValue path = value(os::RegRoot::localMachine, key, L"LOADER");
        EXPECT_EQ(path.type, os::RegType::sz) << key;
        EXPECT_EQ(path.text, loader) << key;
    }
    // Releases that were not ticked get nothing.
    EXPECT_EQ(value(os::RegRoot::localMachine,
                    "SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-8101:804\\Applications\\KX_RodozAzad2025",
                    L"LOADER")
                  .type,
              os::RegType::none);
    // The module file was copied as well as registered.
    EXPECT_EQ(os::pathKind(loader), os::PathKind::file);
}

TEST_F(SetupInstallTest, InstallFolderHoldsThePackageFilesWithTheirNames) {
    releases();
    package();
    // 120 extra files show the copy is not capped at a fixed number of entries. They are told
    // apart by their zz_extra prefix below.
    for (int i = 0; i < 120; ++i) packageFile("zz_extra" + std::to_string(100 + i) + ".dat", "extra");
    std::vector<std::wstring> shown, hidden;
    int shrunk = 0;
    run([&](ui::DialogAccess& dlg) {
        // The height before installing, so the shrink to the finished layout can be measured.
        const int height = dlg.dialog().getWindowRect().height();
        // With false the helper leaves the finished dialog open, which is why the callback clicks
        // IDOK itself at the end.
        install({2025}, false)(dlg);
        shrunk = height - dlg.dialog().getWindowRect().height();
        ui::Dialog& d = dlg.dialog();
        // The finished layout shows its text and menu picture and hides the choosing controls:
        // Install, Cancel, the progress bar, the folder edit and the release box.
        for (int id : {Dlg_Setup::IDC_FINISHED_TEXT, Dlg_Setup::IDC_MENU_PICTURE})
            if (d.getDlgItem(id)->isWindowVisible()) shown.push_back(std::to_wstring(id));
        for (int id : {Dlg_Setup::IDC_INSTALL, ui::IDCANCEL, Dlg_Setup::IDC_PROGRESS, Dlg_Setup::IDC_FOLDER,
                       Dlg_Setup::ReleaseCheckId(2025)})
            if (!d.getDlgItem(id)->isWindowVisible()) hidden.push_back(std::to_wstring(id));
        EXPECT_TRUE(dlg.click(ui::IDOK));
    });
    EXPECT_EQ(shrunk, 51); // from the bottom of cancel (y 224 du) up to that of button 1 (190 du)
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(hidden.size(), 5u);
    std::vector<os::FolderEntry> entries;
    ASSERT_EQ(os::listFolder(kInstalled, entries), os::Status::ok);
    std::vector<std::wstring> names;
    for (const auto& e : entries) {
        // Every copied entry is a plain file, and none keeps a read-only flag.
        EXPECT_FALSE(e.folder) << os::toUtf8(e.name);
        EXPECT_FALSE(e.readOnly) << os::toUtf8(e.name);
        if (e.name.rfind(L"zz_extra", 0) != 0) names.push_back(e.name);
    }
    EXPECT_EQ(entries.size() - names.size(), 120u); // every entry is copied, however many
    // The expected modules span every family year of the table at the end, from 2008 to 2025.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"BPHelp.pdf",
                                                L"itextsharp.dll",
                                                L"Korvix.key",
                                                L"Korvix.prt10",
                                                L"Korvix.prt11",
                                                L"Korvix.prt12",
                                                L"Korvix.prt13",
                                                L"Korvix.prt14",
                                                L"Korvix.prt15",
                                                L"KX_RodozAzad2008.ARX",
                                                L"KX_RodozAzad2010.ARX",
                                                L"KX_RodozAzad2013.ARX",
                                                L"KX_RodozAzad2015.ARX",
                                                L"KX_RodozAzad2017.ARX",
                                                L"KX_RodozAzad2018.ARX",
                                                L"KX_RodozAzad2019.ARX",
                                                L"KX_RodozAzad2021.ARX",
                                                L"KX_RodozAzad2025.ARX",
                                                L"PdfSharp.Charting.dll",
                                                L"PdfSharp.dll",
                                                L"Vrg2.exe",
                                                L"Vrg3.exe",
                                                L"Vrg4.exe"}));
    // The libraries keep their content, read back unchanged.
    EXPECT_EQ(read(kInstalled + L"\\itextsharp.dll"), "itext");
    EXPECT_EQ(read(kInstalled + L"\\PdfSharp.Charting.dll"), "charting");
    EXPECT_EQ(read(kInstalled + L"\\PdfSharp.dll"), "pdfsharp");
    // A first installation writes the package date 20240426 and three 0 lines, each ended by CRLF.
    EXPECT_EQ(read(L"C:\\Users\\user\\AppData\\Roaming\\Korvix\\Korvix.Ini"), "20240426\r\n0\r\n0\r\n0\r\n");
}

TEST_F(SetupInstallTest, ReinstallReplacesReadOnlyFilesAndKeepsTheUsersFlags) {
    releases();
    package();
    const std::wstring ini = L"C:\\Users\\user\\AppData\\Roaming\\Korvix\\Korvix.Ini";
    // The user's Ini holds 1 on its second and third lines. A reinstall must leave it exactly as
    // it was.
    write(ini, "20240426\r\n1\r\n1\r\n0\r\n");
    // A stale read-only Vrg2.exe: the copy must overwrite it and clear its read-only flag.
    write(kInstalled + L"\\Vrg2.exe", "old");
    ASSERT_EQ(os::setReadOnly(kInstalled + L"\\Vrg2.exe", true), os::Status::ok);
    run(install({2025}));
    EXPECT_TRUE(user_->boxes.empty());
    EXPECT_EQ(read(kInstalled + L"\\Vrg2.exe"), "Vrg2.exe");
    bool readOnly = true;
    ASSERT_EQ(os::isReadOnly(kInstalled + L"\\Vrg2.exe", readOnly), os::Status::ok);
    EXPECT_FALSE(readOnly);
    EXPECT_EQ(read(ini), "20240426\r\n1\r\n1\r\n0\r\n");
}

TEST_F(SetupInstallTest, TrustedPathsOfEveryProfileGetTheInstallFolder) {
    releases();
    package();
    const std::string huge = "E:\\" + std::string(13996, 'p');
    struct Case {
        std::string profile;
        std::optional<std::string> old; // nothing: no Variables key
        std::string expected;
    };
    // Non-empty old values come back upper-cased. Holds already contains the folder, so only the
    // case changes. EndsWithSemicolon adds no second semicolon. An empty or absent value takes the
    // folder in its given case.
    const std::vector<Case> cases = {
        {"Empty", "", "C:\\Korvix\\Korvix批打印软件"},
        {"Holds", "x;c:\\korvix\\korvix批打印软件", "X;C:\\KORVIX\\KORVIX批打印软件"},
        {"EndsWithSemicolon", "d:\\tools;", "D:\\TOOLS;C:\\KORVIX\\KORVIX批打印软件"},
        {"Short", "q:", "Q:;C:\\KORVIX\\KORVIX批打印软件"},
        {"Huge", huge, os::toUtf8(os::fromAnsi(os::upperAnsi(huge))) + ";C:\\KORVIX\\KORVIX批打印软件"},
        {"NoVariables", std::nullopt, "C:\\Korvix\\Korvix批打印软件"},
    };
    for (const Case& c : cases) {
        os::RegKey k;
        const std::string profile = std::string(kHostRoot) + "\\R18.1\\ACAD-9001:804\\Profiles\\" + c.profile;
        ASSERT_EQ(os::regCreateKey(os::RegRoot::currentUser, os::fromUtf8(profile + "\\General"), k),
                  os::Status::ok);
        // NoVariables gets only its General key, so the installation has to create Variables and
        // write the folder alone.
        if (!c.old) continue;
        ASSERT_EQ(os::regCreateKey(os::RegRoot::currentUser, os::fromUtf8(profile + "\\Variables"), k),
                  os::Status::ok);
        os::regSetString(k, L"TRUSTEDPATHS", os::fromUtf8(*c.old));
    }
    // A profile of another release, which need not be ticked.
    os::RegKey k;
    ASSERT_EQ(os::regCreateKey(os::RegRoot::currentUser,
                               os::fromUtf8(variablesKey("R25.0", "ACAD-8101:804", "<<Unnamed Profile>>")),
                               k),
              os::Status::ok);
    // Only 2011 (R18.1) is ticked, yet the R25.0 profile is also expected to receive the folder.
    run(install({2011}));
    for (const Case& c : cases) {
        os::RegValue v = value(os::RegRoot::currentUser, variablesKey("R18.1", "ACAD-9001:804", c.profile),
                               L"TRUSTEDPATHS");
        EXPECT_EQ(v.type, os::RegType::sz) << c.profile;
        EXPECT_EQ(os::toUtf8(v.text), c.expected) << c.profile;
    }
    // The unticked R25.0 profile had a Variables key but no value, and it ends up holding just the
    // install folder.
    EXPECT_EQ(value(os::RegRoot::currentUser, variablesKey("R25.0", "ACAD-8101:804", "<<Unnamed Profile>>"),
                    L"TRUSTEDPATHS")
                  .text,
              kInstalled);
}

TEST_F(SetupInstallTest, Release2008GetsFontsAndDriverAndTheHostsFilesAreKeptOnce) {
    releases();
    package();
    const std::wstring host = L"C:\\Program Files (x86)\\AutoCAD 2008";
    // The host already has a driver, made read-only, and one of the two fonts. The installer must
    // back them up before replacing them.
    write(host + L"\\Drv\\pdfplot9.hdi", "host driver");
    write(host + L"\\Fonts\\Korvix_HZ.shx", "host font");
    ASSERT_EQ(os::setReadOnly(host + L"\\Drv\\pdfplot9.hdi", true), os::Status::ok);
    run(install({2008, 2011}));
    EXPECT_EQ(read(host + L"\\Fonts\\Korvix_EN.shx"), "font EN");
    EXPECT_EQ(read(host + L"\\Fonts\\Korvix_HZ.shx"), "font HZ");
    // Only the font that existed gets a .bak. Korvix_EN.shx was new and has none.
    EXPECT_EQ(read(host + L"\\Fonts\\Korvix_HZ.shx.bak"), "host font");
    EXPECT_EQ(os::pathKind(host + L"\\Fonts\\Korvix_EN.shx.bak"), os::PathKind::missing);
    EXPECT_EQ(read(host + L"\\Drv\\pdfplot9.hdi"), "driver");
    EXPECT_EQ(read(host + L"\\Drv\\pdfplot9.hdi.bak"), "host driver");
    // Other releases get the fonts but no driver.
    EXPECT_EQ(read(L"C:\\Program Files\\AutoCAD 2011\\Fonts\\Korvix_EN.shx"), "font EN");
    EXPECT_EQ(os::pathKind(L"C:\\Program Files\\AutoCAD 2011\\Drv\\pdfplot9.hdi"), os::PathKind::missing);
    EXPECT_EQ(
        value(
            os::RegRoot::localMachine,
            "SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804\\Applications\\KX_RodozAzad2008",
            L"LOADER")
            .text,
        kInstalled + L"\\KX_RodozAzad2008.ARX");

    // A second installation keeps the host's first files.
    Setup_GlobalState = Setup_State{};
    // With the global state reset, this runs as a fresh installer. The .bak files must still hold
    // the host's originals, not the first run's copies.
    run(install({2008}));
    EXPECT_EQ(read(host + L"\\Drv\\pdfplot9.hdi.bak"), "host driver");
    EXPECT_EQ(read(host + L"\\Fonts\\Korvix_HZ.shx.bak"), "host font");
}

TEST_F(SetupInstallTest, RunningHostIsReportedOnceThenInstalled) {
    releases();
    package();
    // ACAD.EXE under a host folder is among the running processes, so the first Install click
    // warns and stops.
    os::setProcessList({{4, L"explorer.exe"}, {9, L"C:\\Program Files\\AutoCAD 2025\\ACAD.EXE"}});
    bool endedAfterWarning = true;
    run([&](ui::DialogAccess& dlg) {
        dlg.click(Dlg_Setup::IDC_INSTALL);
        // The dialog stays open after the warning, and nothing has been copied yet.
        endedAfterWarning = dlg.ended();
        EXPECT_EQ(os::pathKind(kInstalled), os::PathKind::missing);
        // The process list is unchanged, yet this second click installs: the warning is given only
        // once.
        dlg.click(Dlg_Setup::IDC_INSTALL);
        dlg.click(ui::IDOK);
    });
    EXPECT_FALSE(endedAfterWarning);
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, W("请关闭AutoCAD后再进行安装 !"));
    EXPECT_EQ(user_->boxes[0].caption, W("Korvix软件安装"));
    // Masking with 0xF keeps the button-set bits of the box type: here OK alone.
    EXPECT_EQ(user_->boxes[0].type & 0xF, unsigned(ui::MB_OK));
    EXPECT_EQ(os::pathKind(kInstalled + L"\\Vrg2.exe"), os::PathKind::file);
}

TEST_F(SetupInstallTest, NoPackageIsReportedAndNothingIsRegistered) {
    releases();
    // Removing pkg/Data takes away the package folder the installer looks for.
    std::filesystem::remove_all(dir_ + "/pkg/Data");
    bool ended = false;
    run([&](ui::DialogAccess& dlg) {
        dlg.click(Dlg_Setup::IDC_INSTALL);
        ended = dlg.ended();
    });
    EXPECT_TRUE(ended);
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text,
              W("未找到安装所需的Data文件夹 !\n\n可能安装文件下载后没有解压，\n\n请解压后再执行SetUp.exe !"));
    EXPECT_EQ(user_->boxes[0].caption, W("Korvix软件安装"));
    EXPECT_EQ(value(os::RegRoot::localMachine,
                    "SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-8101:804\\Applications\\KX_RodozAzad2025",
                    L"LOADER")
                  .type,
              os::RegType::none);
    // The program learns where the package was looked for; the folders made for the
    // installation are gone again, a folder that was there before stays.
    EXPECT_TRUE(Setup_GlobalState.PackageMissing);
    // The sought path is the Data folder on drive E.
    EXPECT_EQ(Setup_GlobalState.PackageSought, "E:\\Data");
    EXPECT_EQ(os::pathKind(L"C:\\Korvix"), os::PathKind::missing);

    // A second run with C:\Korvix made beforehand: that folder survives the clean-up, while no
    // product folder is left inside it.
    Setup_GlobalState = Setup_State{};
    releases();
    ASSERT_EQ(os::createFolder(L"C:\\Korvix"), os::Status::ok);
    run([&](ui::DialogAccess& dlg) { dlg.click(Dlg_Setup::IDC_INSTALL); });
    EXPECT_EQ(os::pathKind(L"C:\\Korvix"), os::PathKind::folder);
    EXPECT_EQ(os::pathKind(kInstalled), os::PathKind::missing);
}

TEST_F(SetupInstallTest, PackageFilesBesideTheProgramServeWhenTheModuleLiesThere) {
    releases();
    std::filesystem::remove_all(dir_ + "/pkg/Data");
    // With no Data folder, files lying beside the program serve as the package because the module
    // is among them, here under a lower-case .arx name.
    packageFile("KX_RodozAzad2010.arx", "module", ".");
    packageFile("SetUp.EXE", "program", ".");
    packageFile("Vrg2.exe", "merge", ".");
    run(install({2025}));
    EXPECT_TRUE(user_->boxes.empty());
    EXPECT_EQ(read(kInstalled + L"\\Vrg2.exe"), "merge");
    // SetUp.EXE itself is not copied into the install folder.
    EXPECT_EQ(os::pathKind(kInstalled + L"\\SetUp.EXE"), os::PathKind::missing);
}

TEST_F(SetupInstallTest, FailedCopyOffersAbortRetryAndIgnore) {
    const std::wstring message = W("拷贝文件 C:\\Korvix\\Korvix批打印软件\\Vrg3.exe 失败，可能原因如下：\n\n"
                                   "1、AutoCAD未关闭\n\n2、系统权限未开放，请以管理者权限登陆系统");
    // A folder in the way of the file makes its copy fail.
    const std::wstring blocked = kInstalled + L"\\Vrg3.exe";
    struct Case {
        const char* name;
        std::vector<int> answers;
        bool clearCause;     // the cause goes while the message shows
        bool installed;      // the finished layout was reached and the module registered
        std::string blocked; // what the install folder holds under the blocked name afterwards
    };
    const Case cases[] = {
        {"abort", {ui::IDABORT}, false, false, "<missing>"},
        {"ignore", {ui::IDIGNORE}, false, true, "<missing>"},
        {"retry, then ignore", {ui::IDRETRY, ui::IDIGNORE}, false, true, "<missing>"},
        {"retry after the cause went", {ui::IDRETRY}, true, true, "Vrg3.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh sandbox, since a run leaves files and registry values
        // behind.
        TearDown();
        SetUp();
        releases();
        package();
        ASSERT_EQ(os::createFolders(blocked + L"\\in the way"), os::Status::ok);
        // answers queues the replies to successive boxes. onBox runs as each box shows, so the
        // last case can remove the blocking folder before its Retry.
        user_->answers.assign(c.answers.begin(), c.answers.end());
        user_->onBox = [&](const ui::MessageBoxRequest&) {
            if (c.clearCause) os::deleteFolder(blocked, true);
        };
        int endCode = 0;
        run([&](ui::DialogAccess& dlg) {
            install({2025})(dlg);
            endCode = dlg.dialog().endCode();
        });
        // IDOK means the finished layout was reached; Abort ends the dialog with IDCANCEL.
        EXPECT_EQ(endCode, c.installed ? ui::IDOK : ui::IDCANCEL);
        // One box per answer: a Retry while the folder still blocks shows the box again, so
        // "retry, then ignore" sees two.
        ASSERT_EQ(user_->boxes.size(), c.answers.size());
        EXPECT_EQ(user_->boxes[0].text, message);
        EXPECT_EQ(user_->boxes[0].caption, W("Korvix软件安装"));
        EXPECT_EQ(user_->boxes[0].type & 0xF, unsigned(ui::MB_ABORTRETRYIGNORE));
        // What was copied before stays; what comes after is copied unless the user aborted.
        EXPECT_EQ(read(kInstalled + L"\\Vrg2.exe"), "Vrg2.exe");
        EXPECT_EQ(read(blocked), c.blocked);
        // Vrg4.exe is copied after Vrg3.exe, so it exists only when the installation went on.
        EXPECT_EQ(os::pathKind(kInstalled + L"\\Vrg4.exe") == os::PathKind::file, c.installed);
        // What the program reports: the copy that failed, and whether the user aborted.
        EXPECT_EQ(Setup_GlobalState.Aborted, !c.installed);
        // A copy that succeeds on retry leaves no failure recorded; Ignore and Abort keep the one
        // failure.
        EXPECT_EQ(Setup_GlobalState.CopyFailures.size(), c.blocked == "Vrg3.exe" ? 0u : 1u);
        EXPECT_EQ(value(os::RegRoot::localMachine,
                        "SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-8101:804\\Applications\\KX_RodozAzad2025",
                        L"LOADER")
                          .type == os::RegType::sz,
                  c.installed);
    }
}

TEST(SetupTrustedPaths, JoinedWithOneSemicolonAndNothingDropped) {
    const std::string folder = "C:\\Korvix\\K";
    struct Case {
        const char* old;
        const char* expected;
    };
    // An old value gets the folder after one semicolon and is upper-cased: a gives A;C:\KORVIX\K.
    // A trailing semicolon is reused, d:\x;; keeps its empty entry, and an empty value takes the
    // folder unchanged.
    const Case cases[] = {
        {"", "C:\\Korvix\\K"},
        {"a", "A;C:\\KORVIX\\K"},
        {"a;", "A;C:\\KORVIX\\K"},
        {"c:\\korvix\\k\\sub", "C:\\KORVIX\\K\\SUB"},
        {"d:\\x;;", "D:\\X;;C:\\KORVIX\\K"},
    };
    for (const Case& c : cases) EXPECT_EQ(Setup_TrustedPathsWith(c.old, folder), c.expected) << c.old;
}

TEST(SetupFamilies, EachReleaseLoadsItsFamilysModule) {
    // Each release maps to the latest of the family years 2008, 2010, 2013, 2015, 2017, 2018,
    // 2019, 2021 and 2025 not above it. 2007 has none below, so it maps up to 2008.
    const std::pair<int, int> cases[] = {{2007, 2008}, {2009, 2008}, {2010, 2010}, {2012, 2010}, {2013, 2013},
                                         {2014, 2013}, {2016, 2015}, {2017, 2017}, {2018, 2018}, {2020, 2019},
                                         {2021, 2021}, {2024, 2021}, {2025, 2025}};
    for (auto [release, family] : cases) EXPECT_EQ(Setup_FamilyYear(release), family) << release;
}
