// The start-up loads of the signature subsystem: the key beside the module,
// then the two libraries of the configuration's paths (empty: the data
// folder's files), in process and in the host program.
#include "sign_support.h"

#include "sign/sign_library.h"
#include "sign/sign_number.h"
#include "sign/sign_services.h"
#include "sign/stamp_library.h"

#include "support/host_run.h"

#include <filesystem>

using signtest::SignTest;

namespace {

// Saves a one-entry signature library whose entry holds code 4321, and a one-stamp library, into
// the data folder while the base fixture's key is loaded. It then drops the key and empties both
// module libraries, so every test starts with nothing loaded and must rely on the provider's own
// loads.
class SignStartUp : public SignTest {
protected:
    void SetUp() override {
        SignTest::SetUp();
        if (HasFatalFailure()) return;
        Sign_Library sign;
        auto e = std::make_unique<KX_Sign>();
        e->SignerNumber = 5143007;
        e->Name = L"Li Si";
        e->Code = 4321;
        sign.Entries.push_back(std::move(e));
        ASSERT_TRUE(sign.Save(App_DataFolder + L"\\Sign.kxlib1"));
        Stamp_Library stamp;
        auto s = std::make_unique<KX_Stamp>();
        s->Name = L"seal";
        s->Picture = "png";
        stamp.Entries.push_back(std::move(s));
        ASSERT_TRUE(stamp.Save(App_DataFolder + L"\\Stamp.kxlib2"));
        // Loading a path that does not exist, with report off, discards the key that
        // SignTest::SetUp loaded.
        Sign_LoadKey(L"C:\\none", false);
        Sign_GlobalLibrary.Clear();
        Stamp_GlobalLibrary.Clear();
    }
    void TearDown() override {
        Sign_GlobalLibrary.Clear();
        Stamp_GlobalLibrary.Clear();
        SignTest::TearDown();
    }
};

// With empty paths, the provider first reads the key beside the module and then the data folder's
// Sign.kxlib1 and Stamp.kxlib2, showing no message box. The coded entry survives only because the
// key was read first.
TEST_F(SignStartUp, TheProviderReadsTheKeyThenTheLibrariesOfTheDataFolder) {
    EXPECT_EQ(App_SignServices, &Sign_TheProvider());
    App_SignServices->LoadSignLibrary(L"");
    App_SignServices->LoadStampLibrary(L"");
    EXPECT_TRUE(Sign_HasKey());
    ASSERT_EQ(Sign_GlobalLibrary.Entries.size(), 1u);
    EXPECT_EQ(Sign_GlobalLibrary.Entries[0]->Code, 4321);
    ASSERT_NE(Stamp_GlobalLibrary.FindByName(L"seal"), nullptr);
    EXPECT_TRUE(user_->boxes.empty());

    // A path of the configuration is read in place of the data folder's file.
    ASSERT_EQ(os::renamePath(App_DataFolder + L"\\Sign.kxlib1", L"C:\\Other.kxlib1"), os::Status::ok);
    // The configured path is read in place of the data folder's file. Loading the empty path
    // afterwards finds the renamed file gone and leaves the library empty, so each load replaces
    // the library's entries rather than adding to them.
    App_SignServices->LoadSignLibrary(L"C:\\Other.kxlib1");
    EXPECT_EQ(Sign_GlobalLibrary.Entries.size(), 1u);
    App_SignServices->LoadSignLibrary(L"");
    EXPECT_TRUE(Sign_GlobalLibrary.Entries.empty());
}

// Once the key file is deleted, the signature load reports it once in a box. Its only entry holds
// a code, so the signature library stays empty, while the stamp library, whose entry has no code,
// still loads.
TEST_F(SignStartUp, WithoutTheKeyFileItIsReportedAndOnlyALibraryWithoutCodesIsRead) {
    ASSERT_EQ(os::deleteFile(Sign_KeyFilePath()), os::Status::ok);
    App_SignServices->LoadSignLibrary(L"");
    App_SignServices->LoadStampLibrary(L"");
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].caption, L"文件缺失报错");
    EXPECT_EQ(user_->boxes[0].text.rfind(L"文件 < C:\\Korvix\\Korvix.key > 缺失!", 0), 0u);
    EXPECT_TRUE(Sign_GlobalLibrary.Entries.empty()); // it holds a code
    EXPECT_NE(Stamp_GlobalLibrary.FindByName(L"seal"), nullptr);
}

// The host program with the built module: the key lies beside it.
class SignHostStart : public testsupport::HostRunTest {
protected:
    // Creates and returns, on the Linux side, the host sandbox's roaming data folder, which the
    // host maps to the path checked in the log below.
    std::string dataFolder() {
        const std::string d = dir_ + "/sandbox/C/Users/user/AppData/Roaming/Korvix";
        std::filesystem::create_directories(d);
        return d;
    }
    // Runs the host program with the built module loaded and returns its log.
    std::string start() { return runScripts(" --load 'B:\\KX_RodozAzad2025.arx'", "", ""); }
    static bool has(const std::string& log, const std::string& what) {
        return log.find(what) != std::string::npos;
    }
};

// The first start runs with no libraries in the data folder and must show neither a box nor a file
// message.
TEST_F(SignHostStart, LibrariesInTheDataFolderAreLoadedAndMissingOnesShowNothing) {
    ASSERT_TRUE(std::filesystem::exists(testsupport::binDir() + "/Korvix.key"));
    std::string log = start();
    EXPECT_FALSE(has(log, "msgbox")) << log;
    EXPECT_FALSE(has(log, "文件 <")) << log;

    // A signature library with a code, and a stamp library whose second
    // entry is cut short: the first loads silently, the second tells how
    // much of it was read.
    const std::string data = dataFolder();
    ASSERT_EQ(os::setRoot(dir_ + "/sandbox"), os::Status::ok);
    {
        // A temporary plug-in folder holds the build's key only long enough to save the coded
        // signature library. The key is then dropped and the folder removed, so the host has to
        // read the key beside its own module.
        App_PluginFolder = L"C:\\KeyOfTheBuild";
        os::createFolders(App_PluginFolder);
        os::writeFile(Sign_KeyFilePath(), signtest::buildKey());
        Sign_LoadKey(Sign_KeyFilePath(), false);
        Sign_Library sign;
        auto e = std::make_unique<KX_Sign>();
        e->Name = L"Li Si";
        e->Code = 4321;
        sign.Entries.push_back(std::move(e));
        EXPECT_TRUE(sign.Save(L"C:\\Users\\user\\AppData\\Roaming\\Korvix\\Sign.kxlib1"));
        Sign_LoadKey(L"C:\\none", false);
        os::deleteFolder(App_PluginFolder, true);
    }
    os::reset();
    // The explicit length of 75 is needed because the bytes contain NULs; without it the string
    // would end at the first zero byte.
    const std::string stamp("\x2a\xd8\x34\x01\x00\x00\x00\x00\x02\x00\x00\x00"
                            "\x2a\xd8\x34\x01\x03\x00\x00\x00\x01\x02\x03\x05\x00\x00\x00"
                            "\x41\x00\x2a\x00\x3f\x00\x2a\x00\x42\x00\x00\x00\x00\x00\x00\x00\x4f\x40"
                            "\x00\x00\x00\x00\x00\x00\x3c\x40\x00\x00\x00\x00\x64\xfe\x34\x01"
                            "\x00\x00\x00\x00\x01\x00\x00\x00"
                            "\x2a\xd8\x34\x01\x03\x00",
                            75);
    // Written with std::ofstream to the Linux path, because the os layer was reset above.
    std::ofstream(data + "/Stamp.kxlib2", std::ios::binary) << stamp;
    // The signature library must load without any message, while the stamp library reports how
    // many entries it read before the cut.
    log = start();
    EXPECT_FALSE(has(log, "msgbox")) << log;
    EXPECT_FALSE(has(log, "Sign.kxlib1")) << log;
    EXPECT_TRUE(has(log, "文件 < C:\\Users\\user\\AppData\\Roaming\\Korvix\\Stamp.kxlib2 > "
                         "已损坏，只读入了损坏处之前的 1 项。"))
        << log;
}

} // namespace
