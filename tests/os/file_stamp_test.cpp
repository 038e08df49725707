// A file's stamp tells every change from the state it was taken in, once it is settled; every
// path to one file gives its stamp.
#include "os/clock.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/src/internal.h"
#include "sandbox.h"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <thread>

using os::Status;

namespace {

class FileStampTest : public SandboxTest {
protected:
    // The stamp of the path once it is settled (the file system's clock has moved on since the
    // last change), within a few seconds.
    os::FileStamp settledStamp(const std::wstring& path) {
        os::FileStamp stamp;
        for (int i = 0; i < 3000; ++i) {
            EXPECT_EQ(os::fileStamp(path, stamp), Status::ok);
            if (stamp.settled) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(stamp.settled);
        return stamp;
    }
};

// Each change, made through os or by another program, in the same second and at the same size,
// even with the old write time put back, gives a settled stamp's file another stamp.
TEST_F(FileStampTest, EveryChangeMovesASettledStamp) {
    os::setFixedTime(1'700'000'000);
    const std::wstring file = L"C:\\w\\a.pc3";
    struct Case {
        const char* what;
        std::function<void(const std::string& folder)> change; // the folder on disk
    };
    const Case cases[] = {
        {"rewritten through os in the same second",
         [](const std::string&) { ASSERT_EQ(os::writeFile(L"C:\\w\\a.pc3", "two"), Status::ok); }},
        {"rewritten by another program, its write time put back",
         [](const std::string& folder) {
             const std::string path = folder + "/a.pc3";
             struct stat before;
             ASSERT_EQ(::stat(path.c_str(), &before), 0);
             std::ofstream(path, std::ios::binary | std::ios::trunc) << "two";
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
        {"replaced by a copy with its time",
         [](const std::string& folder) {
             namespace fs = std::filesystem;
             fs::copy_file(folder + "/a.pc3", folder + "/b.tmp");
             fs::last_write_time(folder + "/b.tmp", fs::last_write_time(folder + "/a.pc3"));
             fs::rename(folder + "/b.tmp", folder + "/a.pc3");
         }},
        {"made read-only", [](const std::string&) { ASSERT_EQ(os::setReadOnly(L"C:\\w\\a.pc3", true), Status::ok); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(onDisk("C/w"));
        ASSERT_EQ(os::createFolders(L"C:\\w"), Status::ok);
        ASSERT_EQ(os::writeFile(file, "one"), Status::ok);
        const os::FileStamp before = settledStamp(file);
        EXPECT_FALSE(before.folder);
        EXPECT_EQ(before.size, 3u);
        os::FileStamp again;
        ASSERT_EQ(os::fileStamp(file, again), Status::ok);
        EXPECT_EQ(again, before);
        c.change(onDisk("C/w"));
        os::FileStamp after;
        ASSERT_EQ(os::fileStamp(file, after), Status::ok);
        EXPECT_NE(after, before);
    }
}

// A stamp taken right after a change is not settled (the change's tick may not be over), and a
// folder's stamp moves when a name in it comes or goes.
TEST_F(FileStampTest, ChangesOfTheCurrentTickAndOfAFoldersNames) {
    ASSERT_EQ(os::createFolders(L"C:\\w"), Status::ok);
    bool unsettled = false;
    for (int i = 0; i < 5 && !unsettled; ++i) {
        ASSERT_EQ(os::writeFile(L"C:\\w\\a.txt", std::to_string(i)), Status::ok);
        os::FileStamp stamp;
        ASSERT_EQ(os::fileStamp(L"C:\\w\\a.txt", stamp), Status::ok);
        unsettled = !stamp.settled;
    }
    EXPECT_TRUE(unsettled);
    const os::FileStamp folder = settledStamp(L"C:\\w");
    EXPECT_TRUE(folder.folder);
    put("C/w/b.txt", "b");
    os::FileStamp after;
    ASSERT_EQ(os::fileStamp(L"C:\\w", after), Status::ok);
    EXPECT_NE(after, folder);
}

// The rule a stamp is settled by, at the edges of the file system clock's tick: a change stamped
// at the tick read before the stat, or after it, may be followed within that tick by another of
// the same time; one stamped before it may not. A time of whole seconds settles two seconds on.
TEST(FileStampRule, AChangeIsSettledOnlyWhenItsTickWasOverBeforeTheStat) {
    const std::int64_t second = 1'700'000'000, tick = second * 1'000'000'000 + 250'000'000;
    struct Case {
        const char* what;
        timespec changed;
        std::int64_t clockBefore;
        bool settled;
    };
    const Case cases[] = {
        {"in the current tick", {second, 250'000'000}, tick, false},
        {"a nanosecond before it", {second, 249'999'999}, tick, true},
        {"the tick before it", {second, 246'000'000}, tick, true},
        {"after it (a clock set back)", {second, 250'000'001}, tick, false},
        {"a later second", {second + 1, 1}, tick, false},
        {"whole seconds, the current one", {second, 0}, tick, false},
        {"whole seconds, two before", {second - 2, 0}, tick, false},
        {"whole seconds, three before", {second - 3, 0}, tick, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(os::detail::changeSettled(c.changed, c.clockBefore), c.settled) << c.what;
}

// Every spelling of a path and a link to the file give the file's stamp; nothing there, none.
TEST_F(FileStampTest, EveryPathToAFileGivesItsStamp) {
    put("C/w/pic.bin", "0123456789");
    std::filesystem::create_symlink(onDisk("C/w/pic.bin"), onDisk("C/w/link.bin"));
    os::FileStamp first;
    ASSERT_EQ(os::fileStamp(L"C:\\w\\pic.bin", first), Status::ok);
    EXPECT_EQ(first.size, 10u);
    for (const wchar_t* spelling : {L"c:\\W\\PIC.BIN", L"C:\\w\\x\\..\\pic.bin", L"C:\\w\\link.bin"}) {
        os::FileStamp stamp;
        ASSERT_EQ(os::fileStamp(spelling, stamp), Status::ok) << os::toUtf8(spelling);
        EXPECT_EQ(stamp, first) << os::toUtf8(spelling);
    }
    os::FileStamp none;
    EXPECT_EQ(os::fileStamp(L"C:\\w\\none.bin", none), Status::notFound);
    EXPECT_EQ(os::fileStamp(L"C:\\gone\\none.bin", none), Status::notFound);
}

} // namespace
