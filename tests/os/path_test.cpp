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

// Names are matched as the Windows file system upper-cases them: letters of
// every script fold, whatever the program's locale, but nothing outside ASCII
// folds onto an ASCII letter.
TEST(FoldName, FoldsLettersOfEveryScriptAsTheFileSystemDoes) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    };
    const Case cases[] = {
        {L"ab-plan", L"AB-PLAN", true},
        {L"\uFF21\uFF22-plan", L"\uFF41\uFF42-PLAN", true},               // full-width Latin
        {L"\u00C4rger", L"\u00E4RGER", true},                             // Latin-1
        {L"\u00FF", L"\u0178", true},                                     // y with diaeresis leaves Latin-1
        {L"\u041F\u043B\u0430\u043D", L"\u043F\u041B\u0410\u041D", true}, // Cyrillic
        {L"\u0451", L"\u0401", true},
        {L"\u03A3\u03C7\u03AD\u03B4\u03B9\u03BF", L"\u03C3\u03A7\u0388\u0394\u0399\u039F",
         true},                       // Greek, with an accented letter
        {L"\u03C2", L"\u03A3", true}, // final sigma
        {L"\u0131", L"I", false},     // dotless i is not I
        {L"\u017F", L"S", false},     // long s is not S
        {L"\u00DF", L"SS", false},    // no folding changes the length
        {L"\uFF21", L"A", false},     // full-width is not ASCII
        {L"\u00C4", L"A", false},
        {L"\u56FE\u7EB8", L"\u56FE\u7EB8", true},
        // what a name cannot store becomes U+FFFD on disk: lone surrogates are one name
        {L"x\xD800", L"X\xDC00", true},
        {L"x\xDBFF", L"X\uFFFD", true},
        {L"x\xD800", L"X", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(os::foldName(c.a) == os::foldName(c.b), c.same);
    }
    EXPECT_EQ(os::foldName(L"\uFF41b\u00E4\u0431\u03B1"), L"\uFF21B\u00C4\u0411\u0391");
}

TEST_F(PathTest, NamesAlikeButForTheCaseOfNonAsciiLettersReachOneFile) {
    ASSERT_EQ(os::writeFile(L"C:\\\uFF21\uFF22-plan.pdf", "one"), Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\\uFF41\uFF42-PLAN.pdf", "two"), Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\\u00C4\u0436\u03C9.pdf", "three"), Status::ok);
    std::string bytes;
    ASSERT_EQ(os::readFile(L"C:\\\u00E4\u0416\u03A9.PDF", bytes), Status::ok);
    EXPECT_EQ(bytes, "three");
    EXPECT_EQ(slurp("C/\xEF\xBC\xA1\xEF\xBC\xA2-plan.pdf"), "two");
    // the dotless i names a file of its own
    ASSERT_EQ(os::writeFile(L"C:\\\u0131.pdf", "dotless"), Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\I.pdf", "capital"), Status::ok);
    ASSERT_EQ(os::readFile(L"C:\\\u0131.pdf", bytes), Status::ok);
    EXPECT_EQ(bytes, "dotless");
    // lone surrogates are stored as U+FFFD: two of them name one file, found again by either
    ASSERT_EQ(os::writeFile(L"C:\\x\xD800.pdf", "high"), Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\X\xDC00.pdf", "low"), Status::ok);
    EXPECT_EQ(slurp("C/x\xEF\xBF\xBD.pdf"), "low");
    ASSERT_EQ(os::readFile(L"C:\\X\xD800.PDF", bytes), Status::ok);
    EXPECT_EQ(bytes, "low");
}

TEST(PathNoRoot, NothingWorksBeforeARootIsSet) {
    os::reset();
    EXPECT_EQ(os::root(), "");
    std::string lp;
    EXPECT_EQ(os::toLinux(L"C:\\x", lp), Status::driveNotMapped);
    EXPECT_FALSE(os::exists(L"C:\\"));
}
