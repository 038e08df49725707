#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"
#include "sandbox.h"

#include <filesystem>

using os::Status;

class PathTest : public SandboxTest {};

TEST_F(PathTest, DifferentCaseAndSeparatorsReachOneFile) {
    ASSERT_EQ(os::createFolder(L"C:\\Data"), Status::ok);
    ASSERT_EQ(os::writeFile(L"c:\\DATA\\x.TXT", "one"), Status::ok);
    std::string bytes;
    ASSERT_EQ(os::readFile(L"C:\\data\\X.txt", bytes), Status::ok);
    EXPECT_EQ(bytes, "one");
    ASSERT_EQ(os::readFile(L"c:/data/x.txt", bytes), Status::ok);
    EXPECT_EQ(bytes, "one");
    // the spelling on disk is the first one given; later spellings do not create new entries
    EXPECT_EQ(slurp("C/Data/x.TXT"), "one");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(onDisk("C/Data")), {}), 1);
}

TEST_F(PathTest, DotDotStopsAtTheDriveRoot) {
    std::string lp;
    ASSERT_EQ(os::toLinux(L"C:\\a\\..\\..\\..\\etc\\passwd", lp), Status::ok);
    EXPECT_EQ(lp, onDisk("C/etc/passwd"));
    ASSERT_EQ(os::writeFile(L"C:\\a\\..\\..\\..\\x.txt", "in"), Status::ok);
    EXPECT_EQ(slurp("C/x.txt"), "in");
    std::wstring norm;
    ASSERT_EQ(os::normalizePath(L"c:/a/./b/../../..//c\\", norm), Status::ok);
    EXPECT_EQ(norm, L"C:\\c");
    ASSERT_EQ(os::normalizePath(L"C:", norm), Status::ok);
    EXPECT_EQ(norm, L"C:\\");
}

TEST_F(PathTest, PathsThatCannotBePlacedFail) {
    struct Case {
        const wchar_t* path;
        Status expected;
    };
    const Case cases[] = {
        {L"\\\\server\\share\\x.txt", Status::invalidPath},
        {L"//server/share/x.txt", Status::invalidPath},
        {L"\\x.txt", Status::invalidPath},
        {L"relative\\x.txt", Status::invalidPath},
        {L"C:relative.txt", Status::invalidPath},
        {L"", Status::invalidPath},
        {L"1:\\x", Status::invalidPath},
        {L"C:\\a|b", Status::invalidPath},
        {L"C:\\a\"b", Status::invalidPath},
        {L"C:\\a*b", Status::invalidPath},
        {L"C:\\a\nb", Status::invalidPath},
        {L"Q:\\x.txt", Status::driveNotMapped},
    };
    for (const auto& c : cases) {
        std::string lp;
        EXPECT_EQ(os::toLinux(c.path, lp), c.expected) << std::filesystem::path(c.path);
        EXPECT_EQ(os::writeFile(c.path, "x"), c.expected) << std::filesystem::path(c.path);
        EXPECT_EQ(os::createFolder(c.path), c.expected) << std::filesystem::path(c.path);
        EXPECT_FALSE(os::exists(c.path));
    }
    // nothing was written anywhere in the sandbox but drive C's default folders
    std::vector<std::string> top;
    for (auto& e : std::filesystem::directory_iterator(dir_ + "/root")) top.push_back(e.path().filename());
    EXPECT_EQ(top, std::vector<std::string>{"C"});
}

TEST_F(PathTest, MappedDrivesAndTheWayBack) {
    const std::string d = dir_ + "/elsewhere";
    std::filesystem::create_directories(d + "/Sub");
    EXPECT_EQ(os::mapDrive(L'q', dir_ + "/missing"), Status::notFound);
    EXPECT_EQ(os::mapDrive(L'1', d), Status::invalidArgument);
    ASSERT_EQ(os::mapDrive(L'd', d), Status::ok);
    ASSERT_EQ(os::writeFile(L"D:\\sub\\f.txt", "d"), Status::ok);
    std::string lp;
    ASSERT_EQ(os::toLinux(L"d:\\SUB\\F.TXT", lp), Status::ok);
    EXPECT_EQ(lp, d + "/Sub/f.txt");
    // ".." on a mapped drive stays in the mapped folder too
    ASSERT_EQ(os::toLinux(L"D:\\..\\..\\x", lp), Status::ok);
    EXPECT_EQ(lp, d + "/x");

    std::wstring w;
    ASSERT_EQ(os::fromLinux(d + "/Sub/f.txt", w), Status::ok);
    EXPECT_EQ(w, L"D:\\Sub\\f.txt");
    ASSERT_EQ(os::fromLinux(onDisk("C/Users/user"), w), Status::ok);
    EXPECT_EQ(w, L"C:\\Users\\user");
    ASSERT_EQ(os::fromLinux(onDisk("C"), w), Status::ok);
    EXPECT_EQ(w, L"C:\\");
    EXPECT_EQ(os::fromLinux("/etc/passwd", w), Status::notFound);
    EXPECT_EQ(os::fromLinux(dir_ + "/elsewhere2/x", w), Status::notFound);
}

TEST_F(PathTest, NewComponentsKeepTheSpellingGiven) {
    ASSERT_EQ(os::createFolders(L"C:\\Users\\USER\\AppData\\NewOne\\Deeper"), Status::ok);
    // existing "user" and "AppData" are reused; the new levels are spelled as given
    EXPECT_TRUE(std::filesystem::is_directory(onDisk("C/Users/user/AppData/NewOne/Deeper")));
}

TEST(PathNoRoot, NothingWorksBeforeARootIsSet) {
    os::reset();
    EXPECT_EQ(os::root(), "");
    std::string lp;
    EXPECT_EQ(os::toLinux(L"C:\\x", lp), Status::driveNotMapped);
    EXPECT_FALSE(os::exists(L"C:\\"));
}
