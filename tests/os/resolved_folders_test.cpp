// Folders of Windows paths are resolved once and reused, and the names of a folder searched
// without case are kept while the folder stands: what another program changes in them
// afterwards is still seen as it is on disk.

#include "os/file_stream.h"
#include "os/file_system.h"
#include "sandbox.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using Resolved = SandboxTest;

// Each case changes the folder of C:\Deep\Er\Plot\x.pc3, read once before, behind os's back.
TEST_F(Resolved, FoldersChangedByAnotherProgramAreSeenAsTheyAre) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> change;
        bool exists;       // C:\Deep\Er\Plot\x.pc3 afterwards
        std::string bytes; // what it reads
    };
    namespace fs = std::filesystem;
    const Case cases[] = {
        {"unchanged", [](const std::string&) {}, true, "one"},
        {"the file rewritten", [](const std::string& f) { std::ofstream(f + "/x.pc3") << "two"; }, true, "two"},
        {"the folder spelled anew",
         [](const std::string& f) { fs::rename(f, fs::path(f).parent_path() / "PLOT"); }, true, "one"},
        {"the folder moved away", [](const std::string& f) { fs::rename(f, fs::path(f).parent_path() / "gone"); },
         false, ""},
        {"a folder above it removed", [](const std::string& f) { fs::remove_all(fs::path(f).parent_path()); }, false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(onDisk("C/Deep"));
        put("C/Deep/Er/Plot/x.pc3", "one");
        std::string bytes;
        // Read a few times, so that what the folders are is known.
        for (const wchar_t* path : {L"C:\\Deep\\Er\\Plot\\x.pc3", L"C:\\deep\\er\\plot\\X.PC3"}) {
            ASSERT_EQ(os::readFile(path, bytes), os::Status::ok);
            EXPECT_EQ(bytes, "one");
        }
        c.change(onDisk("C/Deep/Er/Plot"));
        EXPECT_EQ(os::exists(L"C:\\Deep\\Er\\Plot\\x.pc3"), c.exists);
        bytes.clear();
        EXPECT_EQ(os::readFile(L"C:\\Deep\\Er\\Plot\\x.pc3", bytes) == os::Status::ok, c.exists);
        EXPECT_EQ(bytes, c.bytes);
        // A file written there now lands in the folder as it is (made again when missing).
        ASSERT_EQ(os::createFolders(L"C:\\Deep\\Er\\Plot"), os::Status::ok);
        ASSERT_EQ(os::writeFile(L"C:\\Deep\\Er\\Plot\\y.txt", "y"), os::Status::ok);
        EXPECT_EQ(os::pathKind(L"C:\\Deep\\Er\\Plot\\y.txt"), os::PathKind::file);
    }
}

// Each case changes the names of C:\Out, searched without case before, behind os's back; a name
// spelled otherwise than on disk finds what is there now.
TEST_F(Resolved, NamesSearchedWithoutCaseAreSeenAsTheyAreNow) {
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> change;
        std::string bytes; // what C:\Out\SHEET.PDF reads, empty when nothing is found
    };
    namespace fs = std::filesystem;
    const Case cases[] = {
        {"unchanged", [](const std::string&) {}, "one"},
        {"spelled anew", [](const std::string& f) { fs::rename(f + "/sheet.pdf", f + "/Sheet.Pdf"); }, "one"},
        {"removed", [](const std::string& f) { fs::remove(f + "/sheet.pdf"); }, ""},
        {"another beside it that sorts first",
         [](const std::string& f) { std::ofstream(f + "/SHEET.pdf") << "two"; }, "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(onDisk("C/Out"));
        put("C/Out/sheet.pdf", "one");
        put("C/Out/other.pdf", "other");
        // Searched once the folder's last change is settled, so that its names are kept.
        os::FileStamp folder;
        for (int i = 0; i < 3000 && !folder.settled; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_EQ(os::fileStamp(L"C:\\Out", folder), os::Status::ok);
        }
        std::string bytes;
        ASSERT_EQ(os::readFile(L"C:\\Out\\SHEET.PDF", bytes), os::Status::ok);
        EXPECT_EQ(bytes, "one");
        EXPECT_FALSE(os::exists(L"C:\\Out\\SHEET2.PDF"));
        c.change(onDisk("C/Out"));
        bytes.clear();
        EXPECT_EQ(os::readFile(L"C:\\Out\\SHEET.PDF", bytes) == os::Status::ok, !c.bytes.empty());
        EXPECT_EQ(bytes, c.bytes);
    }
}

// A folder another program changes just before each search (within the same tick of the file
// system's clock): a name spelled otherwise than on disk finds what is there at that moment.
TEST_F(Resolved, NamesOfAFolderChangedJustBeforeEachSearchAreSeen) {
    put("C/Out/keep.pdf", "keep");
    namespace fs = std::filesystem;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        const std::wstring upper = L"C:\\Out\\S" + std::to_wstring(i) + L".PDF";
        const std::wstring moved = L"C:\\Out\\T" + std::to_wstring(i) + L".PDF";
        EXPECT_FALSE(os::exists(upper));
        std::ofstream(onDisk("C/Out/s" + n + ".pdf")) << n;
        std::string bytes;
        EXPECT_EQ(os::readFile(upper, bytes), os::Status::ok);
        EXPECT_EQ(bytes, n);
        fs::rename(onDisk("C/Out/s" + n + ".pdf"), onDisk("C/Out/t" + n + ".pdf"));
        EXPECT_FALSE(os::exists(upper));
        EXPECT_TRUE(os::exists(moved));
        fs::remove(onDisk("C/Out/t" + n + ".pdf"));
        EXPECT_FALSE(os::exists(moved));
        EXPECT_TRUE(os::exists(L"C:\\Out\\KEEP.PDF"));
    }
}

// A folder found once under another spelling ("a" for "A") gives way to one spelled as asked
// that another program makes beside it later: a path through it is found as spelled, as it is by
// a walk that knows nothing yet.
TEST_F(Resolved, AFolderSpelledAsAskedThatAppearsLaterIsTaken) {
    struct Case {
        const char* what;
        const char* other;  // on disk at first, beside the path's folders
        const wchar_t* path; // looked up before and after
        const char* made;   // made afterwards, the path's file as spelled
    } cases[] = {
        {"its folder", "C/D/a/x", L"C:\\D\\A\\b", "C/D/A/b"},
        {"a folder above it", "C/D/a/Sub/x", L"C:\\D\\A\\Sub\\c", "C/D/A/Sub/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(onDisk("C/D"));
        put(c.other, "other");
        for (int i = 0; i < 2; ++i) EXPECT_FALSE(os::exists(c.path));
        put(c.made, "made");
        EXPECT_TRUE(os::exists(c.path));
        std::string bytes;
        EXPECT_EQ(os::readFile(c.path, bytes), os::Status::ok);
        EXPECT_EQ(bytes, "made");
    }
}

} // namespace
