/*
 * Checks how App_InitPaths works out the plug-in's folders, host version and folder lists from a
 * host that a test scripts. FakeHost hands out lambdas that read its own fields, so a test edits
 * host_ and calls App_InitPaths again to see the globals change. The AppFolders fixture builds on
 * ConfigSandbox, installs a MessageRecorder to catch message boxes, and leaves in the sandbox only
 * the host's folders and three plotter folders under the roaming root. The cases cover upper-cased
 * host and plug-in folders, the version taken from ACADVER, the data folder from APPDATA, the
 * documents fallback, folder lists naming nothing that exists, and the choice of a writable
 * temporary folder.
 */
#include "config_sandbox.h"
#include "message_recorder.h"

#include "core/settings_storage.h"

#include "os/environment.h"
#include "os/file_stream.h"

#include <map>

namespace {

// The host as a test sets it up: its executable, the module's path, its
// variables and its environment values.
struct FakeHost {
    std::wstring exe = L"C:\\Program Files\\Autodesk\\AutoCAD 2024\\acad.exe";
    std::wstring module = L"C:\\Program Files\\Korvix\\KX_RodozAzad2025.arx";
    std::map<std::wstring, std::wstring> vars;
    std::map<std::wstring, std::wstring> env;

    // The lambdas capture this, so the returned App_HostAccess reads the fields at each call:
    // edits made after access() still show, and it must not outlive the FakeHost.
    App_HostAccess access() const {
        App_HostAccess a;
        a.HostExePath = [this] { return exe; };
        a.ModulePath = [this] { return module; };
        // An unknown variable reads as an empty string, just like a variable set to empty.
        a.GetStringVar = [this](const std::wstring& name) {
            auto it = vars.find(name);
            return it == vars.end() ? std::wstring() : it->second;
        };
        // A missing name gives false and leaves value as it was; erasing a key from env is how a
        // test makes the host's call fail.
        a.GetEnv = [this](const std::wstring& name, std::wstring& value) {
            auto it = env.find(name);
            if (it == env.end()) return false;
            value = it->second;
            return true;
        };
        return a;
    }
};

// The host is given both prefixes with a trailing backslash, while the expectations compare with
// these constants, which have none.
const std::wstring kLocalRoot = L"C:\\Users\\user\\AppData\\Local\\Autodesk\\AutoCAD 2024\\R24.3\\chs";
const std::wstring kRoamingRoot = L"C:\\Users\\user\\AppData\\Roaming\\Autodesk\\AutoCAD 2024\\R24.3\\chs";

class AppFolders : public ConfigSandbox {
protected:
    // The base SetUp must run first: it sets the sandbox root that every later folder call works
    // in.
    void SetUp() override {
        ConfigSandbox::SetUp();
        user_ = MessageRecorder::install();
        // what the test sandbox holds before start-up: only the host's folders
        ASSERT_EQ(os::deleteFolder(L"C:\\Users\\user\\AppData\\Roaming\\Korvix", true), os::Status::ok);
        ASSERT_EQ(os::deleteFolder(L"C:\\KX", true), os::Status::ok);
        // Both globals start at the drive root, so an expectation on them passes only if
        // App_InitPaths sets them.
        App_DataFolder = App_PluginFolder = L"C:\\";
        for (const wchar_t* f :
             {L"C:\\Program Files\\Autodesk\\AutoCAD 2024\\Drv", L"C:\\Program Files\\Korvix"})
            ASSERT_EQ(os::createFolders(f), os::Status::ok);
        // The environment values below name these folders with other capitals; the expected lists
        // use the lower-case spelling created here.
        for (const wchar_t* sub : {L"\\plotters", L"\\plotters\\pmp files", L"\\plotters\\plot styles"})
            ASSERT_EQ(os::createFolders(kRoamingRoot + sub), os::Status::ok);
        host_.vars[L"ACADVER"] = L"24.3s (LMS Tech)";
        host_.vars[L"LOCALROOTPREFIX"] = kLocalRoot + L"\\";
        host_.vars[L"ROAMABLEROOTPREFIX"] = kRoamingRoot + L"\\";
        // The second entry lies under the local root, which is never created, so the expected
        // driver list holds only the first entry.
        host_.env[L"ACADDRV"] = L"C:\\Program Files\\Autodesk\\AutoCAD 2024\\Drv\\;%localrootfolder%\\drv";
        host_.env[L"PrinterConfigDir"] = L"%RoamableRootFolder%\\Plotters";
        // Written with no separator after the placeholder and one at the end, yet it resolves to
        // the same form as the other printer lists.
        host_.env[L"PrinterDescDir"] = L"%RoamableRootFolder%Plotters\\PMP Files\\";
        host_.env[L"PrinterStyleSheetDir"] = L"%RoamableRootFolder%\\Plotters\\Plot Styles";
    }
    void TearDown() override {
        // Clears the recorder installed in SetUp as the user before the sandbox is torn down.
        ui::setUser(nullptr);
        ConfigSandbox::TearDown();
    }
    std::shared_ptr<MessageRecorder> user_;
    FakeHost host_;
};

TEST_F(AppFolders, FreshStartWorksOutTheFoldersAndWritesTheFiles) {
    App_InitPaths(host_.access());
    // Host and plug-in folders come out upper-cased; the data folder keeps its spelling.
    EXPECT_EQ(App_HostFolder, L"C:\\PROGRAM FILES\\AUTODESK\\AUTOCAD 2024");
    EXPECT_EQ(App_PluginFolder, L"C:\\PROGRAM FILES\\KORVIX");
    EXPECT_EQ(App_DataFolder, L"C:\\Users\\user\\AppData\\Roaming\\Korvix");
    EXPECT_EQ(os::pathKind(App_DataFolder), os::PathKind::folder);
    EXPECT_EQ(App_DocumentsFolder, L"C:\\Users\\user\\Documents");
    EXPECT_EQ(App_HostVersionText, L"24.3");
    EXPECT_DOUBLE_EQ(App_HostVersion, 24.3);
    EXPECT_EQ(App_LocalRootPrefix, kLocalRoot);
    EXPECT_EQ(App_RoamableRootPrefix, kRoamingRoot);
    EXPECT_EQ(App_DriverFolders, L"c:\\program files\\autodesk\\autocad 2024\\drv");
    EXPECT_EQ(App_PrinterConfigFolders, kRoamingRoot + L"\\plotters");
    EXPECT_EQ(App_PrinterDescFolders, kRoamingRoot + L"\\plotters\\pmp files");
    EXPECT_EQ(App_PrinterStyleFolders, kRoamingRoot + L"\\plotters\\plot styles");
    EXPECT_TRUE(user_->boxes.empty());
    // Kind 0 together with the probe file under the documents folder: the first candidate for the
    // temporary base was writable.
    EXPECT_EQ(App_TempFolderKind, 0);
    EXPECT_EQ(os::pathKind(L"C:\\Users\\user\\Documents\\Korvix_Temp\\test.txt"), os::PathKind::file);

    // without a configuration file the defaults stand and are written in
    // the file's layout (the first start itself: the entry tests)
    ZUzuz_Config.Load();
    // Save(false) reports no failure by a box; the written bytes must match the fixture exactly.
    ZUzuz_Config.Save(false);
    EXPECT_EQ(slurp(Cfg_ConfigPath()), fixture("fresh_start.cfg"));
    // Loading and saving also leave a template folder beneath the plug-in folder.
    EXPECT_EQ(os::pathKind(L"C:\\Program Files\\Korvix\\Frame"), os::PathKind::folder);
}

TEST_F(AppFolders, FolderListWithoutExistingFolderIsReportedAndStartUpGoesOn) {
    host_.env[L"PrinterStyleSheetDir"] = L"D:\\Nowhere";
    host_.env.erase(L"ACADDRV"); // the host's call fails: an empty list
    App_InitPaths(host_.access());
    // Each list with no existing folder is emptied and reported by its own box; start-up goes on
    // and the other lists are still worked out.
    ASSERT_EQ(user_->boxes.size(), 2u);
    EXPECT_EQ(user_->boxes[0].text, L"CAD驱动文件路径无效 !");
    EXPECT_EQ(user_->boxes[1].text, L"CAD打印样式文件路径无效 !");
    for (const RecordedBox& box : user_->boxes) {
        EXPECT_EQ(box.caption, L"CAD设置错误提醒");
        // The mask keeps only the icon part of the box type.
        EXPECT_EQ(box.type & 0xF0u, ui::MB_ICONINFORMATION);
        EXPECT_TRUE(box.ownedByMainWindow);
    }
    EXPECT_EQ(App_DriverFolders, L"");
    EXPECT_EQ(App_PrinterStyleFolders, L"");
    EXPECT_EQ(App_PrinterConfigFolders, kRoamingRoot + L"\\plotters");
    EXPECT_EQ(App_TempFolderKind, 0);
}

TEST_F(AppFolders, HostAndPluginFoldersFromTheirPaths) {
    struct Case {
        std::wstring exe, module, hostFolder, pluginFolder;
    } cases[] = {
        {L"C:\\CAD\\Acad.exe", L"D:\\Tools\\KX_RodozAzad2025.arx", L"C:\\CAD", L"D:\\TOOLS"},
        {L"C:\\CAD\\other.exe", L"D:\\Tools\\kx_rodozazad.arx", L"C:\\CAD\\OTHER.EXE", L"D:\\TOOLS"},
        {L"C:\\Cad\\acad.exe", L"D:\\Tools\\Renamed.arx", L"C:\\CAD", L"D:\\TOOLS\\RENAMED.ARX"},
    };
    // The host folder is the executable's folder only for a file named acad.exe in any case,
    // otherwise the whole upper-cased path; the module path loses its file name in the first two
    // cases and is kept whole in the third.
    for (const Case& c : cases) {
        host_.exe = c.exe;
        host_.module = c.module;
        App_InitPaths(host_.access());
        EXPECT_EQ(App_HostFolder, c.hostFolder);
        EXPECT_EQ(App_PluginFolder, c.pluginFolder);
    }
}

TEST_F(AppFolders, HostVersionFromAcadver) {
    struct Case {
        std::wstring acadver, text;
        double version;
    } cases[] = {
        {L"24.3s (LMS Tech)", L"24.3", 24.3},
        {L"25.0s (LMS Tech)", L"25.0", 25.0},
        {L"20.1", L"20.1", 20.1},
        {L"19", L"19", 19.0},
        {L"", L"", 0.0},
    };
    // The text stops before the first character that isn't part of the number, and an empty
    // ACADVER gives an empty text and 0.
    for (const Case& c : cases) {
        host_.vars[L"ACADVER"] = c.acadver;
        App_InitPaths(host_.access());
        EXPECT_EQ(App_HostVersionText, c.text);
        EXPECT_DOUBLE_EQ(App_HostVersion, c.version) << c.acadver;
    }
}

TEST_F(AppFolders, DataFolderFromAppdata) {
    struct Case {
        std::wstring appData, dataFolder;
    } cases[] = {
        {L"C:\\Users\\user\\AppData\\Roaming\\", L"C:\\Users\\user\\AppData\\Roaming\\Korvix"},
        {L"C:\\Users\\\\user\\AppData\\Roaming", L"C:\\Users\\user\\AppData\\Roaming\\Korvix"},
        // a network path keeps its leading double backslash
        {L"\\\\server\\share\\user\\", L"\\\\server\\share\\user\\Korvix"},
    };
    // A trailing backslash is dropped and a doubled one inside collapses, while a leading double
    // backslash stays.
    for (const Case& c : cases) {
        // APPDATA comes from the process environment, not from the FakeHost's env map.
        ASSERT_EQ(os::setEnv(L"APPDATA", c.appData), os::Status::ok);
        App_InitPaths(host_.access());
        EXPECT_EQ(App_DataFolder, c.dataFolder);
    }
}

TEST_F(AppFolders, DocumentsFolderFallsBackToTheUserProfile) {
    // With the personal folder empty, the profile itself, without its trailing backslash, becomes
    // the documents folder.
    ASSERT_EQ(os::setSpecialFolder(os::SpecialFolder::personal, L""), os::Status::ok);
    ASSERT_EQ(os::setEnv(L"USERPROFILE", L"C:\\Users\\user\\"), os::Status::ok);
    App_InitPaths(host_.access());
    EXPECT_EQ(App_DocumentsFolder, L"C:\\Users\\user");
}

// Candidates are tried in turn (documents folder, plug-in folder, data folder), and each blocked
// one raises App_TempFolderKind by one.
TEST_F(AppFolders, TemporaryFolderBaseIsTheFirstWritableOne) {
    // a test file that cannot be written stands for a folder without write access
    auto block = [](const std::wstring& base) {
        const std::wstring folder = base + L"\\Korvix_Temp";
        ASSERT_EQ(os::createFolders(folder), os::Status::ok);
        ASSERT_EQ(os::writeFile(folder + L"\\test.txt", "0\r\n"), os::Status::ok);
        ASSERT_EQ(os::setReadOnly(folder + L"\\test.txt", true), os::Status::ok);
    };
    block(L"C:\\Users\\user\\Documents");
    App_InitPaths(host_.access());
    EXPECT_EQ(App_TempFolderKind, 1);
    std::string written;
    ASSERT_EQ(os::readFile(L"C:\\Program Files\\Korvix\\Korvix_Temp\\test.txt", written), os::Status::ok);
    // The probe written into the chosen folder ends with CRLF.
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");

    block(L"C:\\Program Files\\Korvix");
    App_InitPaths(host_.access());
    EXPECT_EQ(App_TempFolderKind, 2);
    block(App_DataFolder);
    App_InitPaths(host_.access());
    EXPECT_EQ(App_TempFolderKind, 3);
}

} // namespace
