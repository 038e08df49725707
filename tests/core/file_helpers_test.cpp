/*
 * Tests the file helpers on a sandboxed drive addressed with Windows-style paths. It covers
 * time-stamped names, path kinds, deletes and renames that succeed on read-only files, file
 * listing, and the string helpers for single paths and semicolon-separated path lists. FileHelpers
 * adds two probes: readOnly reads a file's attribute, and linuxPath turns a sandbox path into a
 * host path, so tests can build with std::filesystem what the os layer cannot. Most tests make
 * their own files with makeFolder and makeFile, call one helper, then check the outcome through os
 * calls.
 */
#include "core/app_folders.h"
#include "core/file_helpers.h"
#include "sandbox.h"

#include "os/clock.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FileHelpers : public SandboxTest {
protected:
    // If the query fails, ro stays false, so a missing file reads as writable.
    static bool readOnly(const std::wstring& path) {
        bool ro = false;
        os::isReadOnly(path, ro);
        return ro;
    }
    std::string linuxPath(const std::wstring& path) const {
        std::string p;
        os::toLinux(path, p);
        return p;
    }
};

TEST_F(FileHelpers, TimestampNameUsesLocalTimeWithTwoDigitYear) {
    const struct {
        os::LocalTime time;
        const wchar_t* prefix;
        const wchar_t* expected;
    } cases[] = {
        {{2025, 3, 4, 5, 6, 7}, L"BP", L"BP250304050607"},
        {{1999, 12, 31, 23, 59, 59}, L"", L"991231235959"},
        {{2100, 1, 1, 0, 0, 0}, L"签名", L"签名000101000000"},
    };
    // Each case fixes the clock and expects the prefix plus yymmddhhmmss: 2025-03-04 05:06:07
    // gives "250304050607", and the year 2100 gives "00".
    for (const auto& c : cases) {
        os::setFixedLocalTime(c.time);
        EXPECT_EQ(File_MakeTimestampName(c.prefix), c.expected);
    }
    // The seventh field is finer than a second; 100 and 900 within the same second must give the
    // same name, so the name holds nothing finer than seconds.
    os::setFixedLocalTime({2025, 3, 4, 5, 6, 7, 100});
    const std::wstring first = File_MakeTimestampName(L"BP");
    os::setFixedLocalTime({2025, 3, 4, 5, 6, 7, 900});
    EXPECT_EQ(File_MakeTimestampName(L"BP"), first) << "two calls within one second give one name";
}

TEST_F(FileHelpers, PathKindAndDeleteFile) {
    makeFolder(L"C:\\data\\sub");
    makeFile(L"C:\\data\\a.txt");
    // Kinds are 0 for missing, 1 for a file and 2 for a folder; case is ignored, and a wildcard
    // that matches a file counts as a file.
    EXPECT_EQ(File_GetPathKind(L"C:\\data\\missing.txt"), 0);
    EXPECT_EQ(File_GetPathKind(L"c:\\DATA\\A.TXT"), 1);
    EXPECT_EQ(File_GetPathKind(L"C:\\data\\sub"), 2);
    EXPECT_EQ(File_GetPathKind(L"C:\\data\\*.txt"), 1);

    ASSERT_EQ(os::setReadOnly(L"C:\\data\\a.txt", true), os::Status::ok);
    EXPECT_TRUE(File_DeleteFile(L"C:\\data\\a.txt")) << "a read-only file is deleted";
    EXPECT_FALSE(os::exists(L"C:\\data\\a.txt"));
    EXPECT_TRUE(File_DeleteFile(L"C:\\data\\a.txt")) << "nothing there counts as deleted";
    EXPECT_FALSE(File_DeleteFile(L"C:\\data\\sub")) << "a folder is not a file and stays";
    EXPECT_TRUE(os::exists(L"C:\\data\\sub"));
}

TEST_F(FileHelpers, ClearReadOnlyKeepsContent) {
    makeFile(L"C:\\r.txt", "abc");
    ASSERT_EQ(os::setReadOnly(L"C:\\r.txt", true), os::Status::ok);
    File_ClearReadOnly(L"C:\\r.txt");
    EXPECT_FALSE(readOnly(L"C:\\r.txt"));
    // Both later calls must be harmless no-ops: one on a file that is already writable, one on a
    // file that does not exist.
    File_ClearReadOnly(L"C:\\r.txt"); // already writable: no change
    File_ClearReadOnly(L"C:\\none.txt");
    std::string bytes;
    ASSERT_EQ(os::readFile(L"C:\\r.txt", bytes), os::Status::ok);
    EXPECT_EQ(bytes, "abc");
}

TEST_F(FileHelpers, DeleteFolderFilesKeepsSubfolders) {
    makeFolder(L"C:\\t\\d");
    makeFile(L"C:\\t\\a");
    makeFile(L"C:\\t\\b");
    makeFile(L"C:\\t\\c");
    makeFile(L"C:\\t\\d\\inner");
    ASSERT_EQ(os::setReadOnly(L"C:\\t\\b", true), os::Status::ok);
    // Only files directly inside the folder go, the read-only one included; the subfolder and the
    // file inside it stay.
    File_DeleteFolderFiles(L"C:\\t");
    EXPECT_FALSE(os::exists(L"C:\\t\\a"));
    EXPECT_FALSE(os::exists(L"C:\\t\\b"));
    EXPECT_FALSE(os::exists(L"C:\\t\\c"));
    EXPECT_EQ(File_GetPathKind(L"C:\\t\\d"), 2);
    EXPECT_EQ(File_GetPathKind(L"C:\\t\\d\\inner"), 1);
    File_DeleteFolderFiles(L"C:\\no such folder"); // left alone, no failure
    // A share path that leads nowhere must be ignored in the same way.
    File_DeleteFolderFiles(L"\\\\server\\share");
}

TEST_F(FileHelpers, DeleteNamedFilesWalksSubfoldersAndTopOnlyWithFlag) {
    // The tree is rebuilt on each pass and removed at its end, so both passes start from the same
    // files.
    for (bool includeTop : {false, true}) {
        SCOPED_TRACE(includeTop ? "with top" : "without top");
        makeFolder(L"C:\\w\\s1\\s2");
        makeFolder(L"C:\\w\\s3");
        makeFile(L"C:\\w\\Plot.log");
        makeFile(L"C:\\w\\s1\\PLOT.LOG");
        makeFile(L"C:\\w\\s1\\s2\\plot.log");
        makeFile(L"C:\\w\\s1\\s2\\plot.log.bak");
        makeFile(L"C:\\w\\s3\\plot.log");
        makeFile(L"C:\\w\\s3\\other.txt");
        ASSERT_EQ(os::setReadOnly(L"C:\\w\\s3\\plot.log", true), os::Status::ok);

        // Names match whole and ignore case: "PLOT.LOG" goes but "plot.log.bak" stays; the match
        // in the top folder itself goes only when includeTop is true.
        File_DeleteNamedFiles(L"C:\\w", L"plot.log", includeTop);
        EXPECT_EQ(os::exists(L"C:\\w\\Plot.log"), !includeTop);
        EXPECT_FALSE(os::exists(L"C:\\w\\s1\\PLOT.LOG"));
        EXPECT_FALSE(os::exists(L"C:\\w\\s1\\s2\\plot.log"));
        EXPECT_FALSE(os::exists(L"C:\\w\\s3\\plot.log"));
        EXPECT_TRUE(os::exists(L"C:\\w\\s1\\s2\\plot.log.bak"));
        EXPECT_TRUE(os::exists(L"C:\\w\\s3\\other.txt"));
        ASSERT_EQ(os::deleteFolder(L"C:\\w", true), os::Status::ok);
    }
}

TEST_F(FileHelpers, DeletesHandlePathsBeyondTheClassicLimit) {
    // Three 100-character folder names push the full path past 260 characters.
    const std::wstring deep = L"C:\\w\\" + std::wstring(100, L'a') + L"\\" + std::wstring(100, L'b') + L"\\" +
                              std::wstring(100, L'c');
    ASSERT_GT(deep.size(), 260u);
    // The host's file system makes no such path, but another program can: the tree is made
    // beside it.
    const std::string folder = linuxPath(L"C:\\w") + "/" + std::string(100, 'a') + "/" + std::string(100, 'b') +
                               "/" + std::string(100, 'c');
    fs::create_directories(folder);
    for (const char* name : {"/plot.log", "/other.txt"}) std::ofstream(folder + name) << "x";
    ASSERT_TRUE(os::exists(deep + L"\\plot.log"));
    // The named delete must reach the deepest level, and the folder delete must accept the long
    // path directly.
    File_DeleteNamedFiles(L"C:\\w", L"plot.log", false);
    EXPECT_FALSE(os::exists(deep + L"\\plot.log"));
    File_DeleteFolderFiles(deep);
    EXPECT_FALSE(os::exists(deep + L"\\other.txt"));
}

TEST_F(FileHelpers, DeleteNamedFilesTakesWildcardsLiterally) {
    makeFolder(L"C:\\w\\s");
    makeFile(L"C:\\w\\s\\a.txt");
    // Expanded, either pattern would match a.txt; the file staying shows that the name is compared
    // as plain text.
    File_DeleteNamedFiles(L"C:\\w", L"*.txt", true);
    File_DeleteNamedFiles(L"C:\\w", L"?.txt", true);
    EXPECT_TRUE(os::exists(L"C:\\w\\s\\a.txt"));
}

TEST_F(FileHelpers, DeleteNamedFilesDoesNotFollowLinksOutOfTheFolder) {
    makeFolder(L"C:\\w\\s");
    makeFolder(L"C:\\outside");
    makeFile(L"C:\\outside\\plot.log");
    makeFile(L"C:\\w\\s\\plot.log");
    // A folder link inside the tree points at an outside folder that holds a matching file.
    fs::create_directory_symlink(linuxPath(L"C:\\outside"), linuxPath(L"C:\\w\\s") + "/link");
    ASSERT_TRUE(os::exists(L"C:\\w\\s\\link\\plot.log"));
    // the walk is kept inside its tree by the listing's link flag
    std::vector<os::FolderEntry> entries;
    ASSERT_EQ(os::listFolder(L"C:\\w\\s", entries, os::ListFilter::folders), os::Status::ok);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].link);

    File_DeleteNamedFiles(L"C:\\w", L"plot.log", true);
    EXPECT_FALSE(os::exists(L"C:\\w\\s\\plot.log"));
    EXPECT_TRUE(os::exists(L"C:\\outside\\plot.log")) << "the walk left its folder through a link";
}

TEST_F(FileHelpers, RenameFile) {
    makeFolder(L"C:\\r");
    makeFile(L"C:\\r\\old.pc3", "data");
    ASSERT_EQ(os::setReadOnly(L"C:\\r\\old.pc3", true), os::Status::ok);
    // Renaming works on a read-only source, and the renamed file is no longer read-only.
    EXPECT_TRUE(File_RenameFile(L"C:\\r\\old.pc3", L"C:\\r\\new.pc3"));
    EXPECT_FALSE(os::exists(L"C:\\r\\old.pc3"));
    EXPECT_EQ(File_GetPathKind(L"C:\\r\\new.pc3"), 1);
    EXPECT_FALSE(readOnly(L"C:\\r\\new.pc3"));

    makeFile(L"C:\\r\\taken.pc3", "keep");
    // Each failing case leaves both source and target untouched: an occupied target, a missing
    // source, and a target folder that does not exist.
    EXPECT_FALSE(File_RenameFile(L"C:\\r\\new.pc3", L"C:\\r\\taken.pc3")) << "the system refuses the move";
    std::string bytes;
    ASSERT_EQ(os::readFile(L"C:\\r\\taken.pc3", bytes), os::Status::ok);
    EXPECT_EQ(bytes, "keep");
    EXPECT_FALSE(File_RenameFile(L"C:\\r\\missing.pc3", L"C:\\r\\x.pc3"));
    EXPECT_FALSE(File_RenameFile(L"C:\\r\\new.pc3", L"C:\\no\\x.pc3"));
}

TEST_F(FileHelpers, ListFilesInListingOrderAndAppends) {
    makeFolder(L"C:\\L\\b_sub\\deep");
    makeFile(L"C:\\L\\a.txt");
    makeFile(L"C:\\L\\c.txt");
    makeFile(L"C:\\L\\b_sub\\x.txt");
    makeFile(L"C:\\L\\b_sub\\deep\\y.txt");
    makeFile(L"C:\\L\\b_sub\\z.txt");

    // The helper appends rather than replaces, so "kept" stays first.
    std::vector<std::wstring> list = {L"kept"};
    File_ListFiles(L"C:\\L", list, false);
    EXPECT_EQ(list, (std::vector<std::wstring>{L"kept", L"C:\\L\\a.txt", L"C:\\L\\c.txt"}));

    list.clear();
    // Entries follow the listing order, which here is by name, and each subfolder's files are
    // placed where that subfolder falls: b_sub between a.txt and c.txt, and deep ahead of x.txt
    // inside b_sub.
    File_ListFiles(L"C:\\L", list, true);
    EXPECT_EQ(list,
              (std::vector<std::wstring>{L"C:\\L\\a.txt", L"C:\\L\\b_sub\\deep\\y.txt",
                                         L"C:\\L\\b_sub\\x.txt", L"C:\\L\\b_sub\\z.txt", L"C:\\L\\c.txt"}));

    list.clear();
    File_ListFiles(L"C:\\missing", list, true);
    EXPECT_TRUE(list.empty());
}

TEST(FileSetStringAt, StoresAndGrows) {
    std::vector<std::wstring> list = {L"a", L"b"};
    // An index past the end grows the list with empty strings: index 4 on two entries adds two
    // empties, then "e".
    File_SetStringAt(list, 1, L"B");
    EXPECT_EQ(list, (std::vector<std::wstring>{L"a", L"B"}));
    File_SetStringAt(list, 4, L"e");
    EXPECT_EQ(list, (std::vector<std::wstring>{L"a", L"B", L"", L"", L"e"}));
    File_SetStringAt(list, -1, L"x");
    EXPECT_EQ(list, (std::vector<std::wstring>{L"a", L"B", L"", L"", L"e"}))
        << "a negative index changes nothing";
}

TEST(FileRemoveTrailingSlash, RemovesOneFinalBackslash) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"C:\\a\\", L"C:\\a"}, {L"C:\\a\\\\", L"C:\\a\\"}, {L"C:\\a", L"C:\\a"}, {L"\\", L"\\"}, {L"", L""},
        {L"C:\\", L"C:"},
    };
    // At most one backslash goes: "C:\a\\" keeps one, a lone "\" is left as it is, while "C:\"
    // becomes "C:".
    for (const auto& c : cases) {
        std::wstring p = c.in;
        File_RemoveTrailingSlash(p);
        EXPECT_EQ(p, c.out) << "input: " << c.in;
    }
}

TEST(FileExpandRootFolders, LowerCasesAndInsertsRootPrefixes) {
    // The prefixes are globals shared with other tests; the loop uses EXPECT only, so the restore
    // below always runs.
    const std::wstring savedLocal = App_LocalRootPrefix, savedRoaming = App_RoamableRootPrefix;
    App_LocalRootPrefix = L"C:\\Users\\U\\AppData\\Local\\Host";
    App_RoamableRootPrefix = L"C:\\Users\\U\\AppData\\Roaming\\Host";
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"%LOCALROOTFOLDER%\\Drv;%RoamableRootFolder%Plotters;D:\\X",
         L"C:\\Users\\U\\AppData\\Local\\Host\\drv;C:\\Users\\U\\AppData\\Roaming\\Host\\plotters;d:\\x"},
        {L"%localrootfolder%", L"C:\\Users\\U\\AppData\\Local\\Host\\"},
        {L"%roamablerootfolder%\\a;%roamablerootfolder%\\b",
         L"C:\\Users\\U\\AppData\\Roaming\\Host\\a;C:\\Users\\U\\AppData\\Roaming\\Host\\b"},
        {L"C:\\Program Files\\Host\\Drv", L"c:\\program files\\host\\drv"},
        {L"", L""},
    };
    // Everything is lower-cased except the inserted prefixes; each marker matches in any case at
    // every occurrence, and a backslash is added after the prefix only when the text after the
    // marker lacks one.
    for (const auto& c : cases) {
        std::wstring list = c.in;
        File_ExpandRootFolders(list);
        EXPECT_EQ(list, c.out) << "input: " << c.in;
    }
    App_LocalRootPrefix = savedLocal;
    App_RoamableRootPrefix = savedRoaming;
}

TEST_F(FileHelpers, KeepExistingPathsRebuildsList) {
    makeFolder(L"C:\\one");
    makeFolder(L"C:\\two");
    // Entries that exist are kept with their own case and lose one trailing backslash, and
    // survivors are joined by single semicolons; the result is true when at least one entry
    // survives.
    const struct {
        const wchar_t* in;
        const wchar_t* out;
        bool result;
    } cases[] = {
        {L"C:\\one;;C:\\two", L"C:\\one;C:\\two", true},
        {L"c:\\ONE\\;C:\\missing;C:\\two\\", L"c:\\ONE;C:\\two", true},
        {L"C:\\one\\\\", L"C:\\one\\", true},
        {L"C:\\missing;;", L"", false},
        {L"", L"", false},
        {L";\\\\server\\share;X:\\nowhere;C:\\two", L"C:\\two", true},
    };
    // "C:\one\\" becomes "C:\one\" because only one backslash is removed, and "c:\ONE\" survives
    // because the existence check ignores case.
    for (const auto& c : cases) {
        std::wstring list = c.in;
        EXPECT_EQ(File_KeepExistingPaths(list), c.result) << "input: " << c.in;
        EXPECT_EQ(list, c.out) << "input: " << c.in;
    }
}

} // namespace
