/*
 * Checks the environment variables and special folders, which os keeps apart from the host
 * process. Defaults point into the sandbox and exist there. Setting a variable, a special folder
 * or the program path changes what the lookups report, and a lookup of a folder follows the
 * variable behind it. Invalid names or relative paths are refused and leave the old value in
 * place.
 */
#include "os/environment.h"
#include "os/file_system.h"
#include "os/codepage.h"
#include "sandbox.h"

using os::Status;

// SandboxTest supplies the mapped drives and resets os state for each test.
class EnvironmentTest : public SandboxTest {};

TEST_F(EnvironmentTest, DefaultsLieInTheSandboxAndExist) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
    };
    // The last case shows that variable names are matched without regard to case.
    const Case cases[] = {
        {L"USERPROFILE", L"C:\\Users\\user"},
        {L"APPDATA", L"C:\\Users\\user\\AppData\\Roaming"},
        {L"LOCALAPPDATA", L"C:\\Users\\user\\AppData\\Local"},
        {L"TEMP", L"C:\\Users\\user\\AppData\\Local\\Temp"},
        {L"appdata", L"C:\\Users\\user\\AppData\\Roaming"},
    };
    for (const auto& c : cases) {
        std::wstring v;
        ASSERT_EQ(os::getEnv(c.name, v), Status::ok);
        EXPECT_EQ(v, c.value);
        // Each default folder is not only named but also exists as a folder.
        EXPECT_EQ(os::pathKind(v), os::PathKind::folder);
    }
    std::wstring docs;
    ASSERT_EQ(os::specialFolder(os::SpecialFolder::personal, docs), Status::ok);
    EXPECT_EQ(docs, L"C:\\Users\\user\\Documents");
    EXPECT_EQ(os::pathKind(docs), os::PathKind::folder);
    std::wstring home;
    ASSERT_EQ(os::getEnv(L"HOME", home), Status::notFound); // the Linux environment stays out
}

TEST_F(EnvironmentTest, VariablesAndFoldersCanBeSet) {
    // Setting the variable under another casing changes the appData special folder, which keeps
    // the trailing backslash as given.
    ASSERT_EQ(os::setEnv(L"AppData", L"D:\\Roam\\"), Status::ok);
    std::wstring v;
    ASSERT_EQ(os::specialFolder(os::SpecialFolder::appData, v), Status::ok);
    EXPECT_EQ(v, L"D:\\Roam\\");
    // Setting a variable to empty removes it, so a later lookup reports notFound.
    ASSERT_EQ(os::setEnv(L"APPDATA", L""), Status::ok);
    EXPECT_EQ(os::getEnv(L"APPDATA", v), Status::notFound);
    // An empty name or a name containing '=' is refused.
    EXPECT_EQ(os::setEnv(L"", L"x"), Status::invalidArgument);
    EXPECT_EQ(os::setEnv(L"A=B", L"x"), Status::invalidArgument);

    ASSERT_EQ(os::setSpecialFolder(os::SpecialFolder::personal, L"C:\\Docs"), Status::ok);
    ASSERT_EQ(os::specialFolder(os::SpecialFolder::personal, v), Status::ok);
    EXPECT_EQ(v, L"C:\\Docs");
    // A relative folder is refused and the earlier value stays in place.
    EXPECT_EQ(os::setSpecialFolder(os::SpecialFolder::personal, L"relative"), Status::invalidPath);
    ASSERT_EQ(os::specialFolder(os::SpecialFolder::personal, v), Status::ok);
    EXPECT_EQ(v, L"C:\\Docs");
    // an empty Personal folder is one the shell cannot tell
    ASSERT_EQ(os::setSpecialFolder(os::SpecialFolder::personal, L""), Status::ok);
    EXPECT_EQ(os::specialFolder(os::SpecialFolder::personal, v), Status::notFound);
    // Setting the profile folder also sets USERPROFILE.
    ASSERT_EQ(os::setSpecialFolder(os::SpecialFolder::profile, L"C:\\P"), Status::ok);
    ASSERT_EQ(os::getEnv(L"USERPROFILE", v), Status::ok);
    EXPECT_EQ(v, L"C:\\P");
}

TEST_F(EnvironmentTest, ProgramPathFollowsTheDriveOfTheProgramsFile) {
    // The test program lies outside the sandbox until its folder is mapped as a drive.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::wstring path;
    // Before its folder is mapped, the running program has no drive path.
    EXPECT_EQ(os::programPath(path), Status::notFound);
    ASSERT_EQ(os::mapDrive(L'P', self.parent_path().string()), Status::ok);
    ASSERT_EQ(os::programPath(path), Status::ok);
    // The reported path is the mapped drive's root followed by the program's file name.
    EXPECT_EQ(path, L"P:\\" + os::fromUtf8(self.filename().string()));
    // A path set for the program wins until it is set empty again.
    os::setProgramPath(L"E:\\pkg\\SetUp.EXE");
    ASSERT_EQ(os::programPath(path), Status::ok);
    EXPECT_EQ(path, L"E:\\pkg\\SetUp.EXE");
    // An empty program path falls back to the mapped drive's path.
    os::setProgramPath(L"");
    ASSERT_EQ(os::programPath(path), Status::ok);
    EXPECT_EQ(path[0], L'P');
}
