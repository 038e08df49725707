#pragma once
// The installer's tests: a fresh sandbox with a registry of host releases built in
// code, an install package on drive E: (the program "E:\SetUp.EXE" with its Data
// folder), and a user that acts on the dialog and answers message boxes in order.

#include "setup_dialog.h"
#include "setup_state.h"
#include "setup_steps.h"

#include "os/codepage.h"
#include "os/sandbox.h"
#include "os/environment.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"
#include "os/registry.h"
#include "os/shell.h"
#include "ui/user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace setuptest {

// The installer's texts are GBK; the tests write them as UTF-8 and compare wide.
inline std::wstring W(const char* utf8) {
    return os::fromUtf8(utf8);
}
inline std::string A(const char* utf8) {
    return os::toAnsi(os::fromUtf8(utf8));
}

struct Box {
    std::wstring text;
    std::wstring caption;
    unsigned type = 0;
};

class SetupUser : public ui::User {
public:
    void dialog(ui::DialogAccess& dlg) override {
        ++dialogs;
        if (act) act(dlg);
    }
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back({box.text, box.caption, box.type});
        if (onBox) onBox(box);
        if (answers.empty()) return box.buttons().front();
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::wstring> folder(const ui::FolderRequest&) override {
        if (!folderAnswer) return std::nullopt;
        return *folderAnswer;
    }
    std::function<void(ui::DialogAccess&)> act;
    std::function<void(const ui::MessageBoxRequest&)> onBox;
    std::deque<int> answers;
    std::optional<std::wstring> folderAnswer;
    std::vector<Box> boxes;
    int dialogs = 0;
};

class SetupTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        if (HasFatalFailure()) return;
        std::filesystem::create_directories(dir_ + "/pkg/Data");
        ASSERT_EQ(os::mapDrive(L'E', dir_ + "/pkg"), os::Status::ok);
        os::setProgramPath(L"E:\\SetUp.EXE");
        static bool resources = Setup_AttachResources();
        ASSERT_TRUE(resources);
        Setup_GlobalState = Setup_State{};
        Setup_CheckRunningHost = true;
        user_ = std::make_shared<SetupUser>();
        ui::setUser(user_);
    }
    void TearDown() override {
        ui::setUser(nullptr);
        SandboxTest::TearDown();
    }

    // A product key of HKEY_LOCAL_MACHINE with its host folder and product name.
    static void product(const std::string& key, const std::string& folder, const std::string& name) {
        os::RegKey k;
        ASSERT_EQ(os::regCreateKey(os::RegRoot::localMachine, os::fromUtf8(key), k), os::Status::ok);
        os::regSetString(k, L"AcadLocation", os::fromUtf8(folder));
        os::regSetString(k, L"ProductName", os::fromUtf8(name));
        ASSERT_EQ(os::createFolders(os::fromUtf8(folder) + L"\\Fonts"), os::Status::ok);
        ASSERT_EQ(os::createFolders(os::fromUtf8(folder) + L"\\Drv"), os::Status::ok);
    }

    // The fixture machine: 2008 as a 32-bit install, 2011, 2012 and 2025, a product
    // without a year, one naming two years, and a 32-bit 2011 that does not count.
    static void releases() {
        product("SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R17.1\\ACAD-6001:804",
                "C:\\Program Files (x86)\\AutoCAD 2008", "AutoCAD 2008 - 简体中文 (Simplified Chinese)");
        product("SOFTWARE\\Wow6432Node\\Autodesk\\AutoCAD\\R18.1\\ACAD-9001:409", "C:\\x86\\AutoCAD 2011",
                "AutoCAD 2011 32-bit");
        product("SOFTWARE\\Autodesk\\AutoCAD\\R18.1\\ACAD-9001:804", "C:\\Program Files\\AutoCAD 2011",
                "AutoCAD 2011 - 简体中文");
        product("SOFTWARE\\Autodesk\\AutoCAD\\R18.2\\ACAD-A001:804", "C:\\Program Files\\AutoCAD 2012",
                "AutoCAD 2012 - 简体中文");
        product("SOFTWARE\\Autodesk\\AutoCAD\\R25.0\\ACAD-8101:804",
                "C:\\Program Files\\Autodesk\\AutoCAD 2025", "AutoCAD 2025 - 简体中文 (Simplified Chinese)");
        product("SOFTWARE\\Autodesk\\AutoCAD\\R19.0\\ACAD-B001:804", "C:\\Program Files\\AutoCAD LT",
                "AutoCAD LT - 简体中文");
        product("SOFTWARE\\Autodesk\\AutoCAD\\R21.0\\ACAD-P001:804", "C:\\Program Files\\AutoCAD 2017",
                "AutoCAD 2017 (drawings of 2013)");
    }

    // A file of the package's Data folder (or of the package folder itself).
    void packageFile(const std::string& name, const std::string& bytes = "x",
                     const std::string& sub = "Data") {
        std::filesystem::create_directories(dir_ + "/pkg/" + sub);
        std::ofstream(dir_ + "/pkg/" + sub + "/" + name, std::ios::binary) << bytes;
    }
    // The package as the build assembles it, with stand-in contents.
    void package() {
        for (const char* year : {"2008", "2010", "2013", "2015", "2017", "2018", "2019", "2021", "2025"})
            packageFile(std::string("KX_RodozAzad") + year + ".ARX", std::string("module ") + year);
        for (const char* name :
             {"Vrg2.exe", "Vrg3.exe", "Vrg4.exe", "Korvix.prt10", "Korvix.prt11", "Korvix.prt12",
              "Korvix.prt13", "Korvix.prt14", "Korvix.prt15", "BPHelp.pdf", "Korvix.key"})
            packageFile(name, name);
        packageFile("Korvix.prt7", "itext");
        packageFile("Korvix.prt8", "charting");
        packageFile("Korvix.prt9", "pdfsharp");
        packageFile("Korvix.prt5", "driver");
        packageFile("Korvix_EN.shx", "font EN");
        packageFile("Korvix_HZ.shx", "font HZ");
        packageFile("Korvix.Ini", "20240426\r\n0\r\n0\r\n0\r\n");
        packageFile("SetUp.EXE", "program");
        packageFile("inner.txt", "inner", "Data/sub.dir");
    }

    static std::string read(const std::wstring& path) {
        std::string bytes;
        if (os::readFile(path, bytes) != os::Status::ok) return "<missing>";
        return bytes;
    }
    static void write(const std::wstring& path, const std::string& bytes) {
        auto slash = path.find_last_of(L'\\');
        os::createFolders(path.substr(0, slash));
        ASSERT_EQ(os::writeFile(path, bytes), os::Status::ok);
    }

    // A value of HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER; type none when missing.
    static os::RegValue value(os::RegRoot root, const std::string& key, const wchar_t* name) {
        os::RegKey k;
        os::RegValue v;
        if (os::regOpenKey(root, os::fromUtf8(key), os::RegAccess::read, k) == os::Status::ok)
            os::regQueryValue(k, name, v);
        return v;
    }

    // Ticks exactly the releases given (the others that are enabled are unticked), types
    // the folder and presses install; then, when the finished layout shows, "安装完成".
    static std::function<void(ui::DialogAccess&)> install(std::vector<int> years, bool pressDone = true,
                                                          std::wstring folder = L"C:\\Korvix") {
        return [years, folder, pressDone](ui::DialogAccess& dlg) {
            for (int year = Setup_FirstRelease; year <= Setup_LastRelease; ++year) {
                ui::Wnd* box = dlg.dialog().getDlgItem(Dlg_Setup::ReleaseCheckId(year));
                if (!box->isWindowEnabled()) continue;
                bool tick = std::find(years.begin(), years.end(), year) != years.end();
                dlg.check(Dlg_Setup::ReleaseCheckId(year), tick ? 1 : 0);
            }
            dlg.setText(Dlg_Setup::IDC_FOLDER, folder);
            dlg.click(Dlg_Setup::IDC_INSTALL);
            if (pressDone && !dlg.ended() && dlg.dialog().getDlgItem(ui::IDOK)->isWindowVisible())
                dlg.click(ui::IDOK);
        };
    }
    // Runs the program's application object with the user acting as told.
    void run(std::function<void(ui::DialogAccess&)> act) {
        user_->act = std::move(act);
        CWizardApp app;
        EXPECT_FALSE(app.InitInstance());
    }

    std::shared_ptr<SetupUser> user_;
};

inline const std::wstring kInstalled = L"C:\\Korvix\\Korvix批打印软件";

} // namespace setuptest
