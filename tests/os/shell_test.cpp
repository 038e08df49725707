/*
 * Tests how the sandboxed shell layer opens files, starts programs and reports the process list.
 * Opening a file is only recorded and heard by a listener. A program registered by path runs as an
 * in-process handler. A program registered to an executable, or an executable file with no
 * registration, runs as a child process. Every test gets a fresh sandbox root from SandboxTest.
 * The child body ShellChild.EchoesItsArguments is reached by starting this test binary again with
 * a gtest filter, and it writes what it received into C:\out\args.txt for the parent to read back.
 */
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/shell.h"
#include "sandbox.h"
#include "support/child_body.h"

#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <unistd.h>

using os::Status;

class ShellTest : public SandboxTest {};

TEST_F(ShellTest, OpeningIsRecordedAndNothingIsStarted) {
    put("C/out/merged.pdf", "%PDF");
    std::vector<std::wstring> heard;
    // The listener is called for every shellOpen, including the two that fail below, so it hears
    // four files.
    os::setShellOpenListener([&](const os::ShellOpenRecord& r) { heard.push_back(r.file); });
    EXPECT_EQ(os::shellOpen(L"C:\\out\\merged.pdf"), Status::ok);
    EXPECT_EQ(os::shellOpen(L"C:\\OUT", L"open", L"", L"C:\\"), Status::ok);
    EXPECT_EQ(os::shellOpen(L"C:\\out\\missing.pdf"), Status::notFound);
    // A path beginning with two backslashes is refused as invalidPath, yet it is still recorded as
    // the fourth entry.
    EXPECT_EQ(os::shellOpen(L"\\\\srv\\x.pdf"), Status::invalidPath);
    ASSERT_EQ(os::shellOpens().size(), 4u);
    EXPECT_EQ(os::shellOpens()[0].verb, L"");
    EXPECT_EQ(os::shellOpens()[1].verb, L"open");
    EXPECT_EQ(os::shellOpens()[1].folder, L"C:\\");
    EXPECT_EQ(os::shellOpens()[2].result, Status::notFound);
    EXPECT_EQ(heard.size(), 4u);
    os::clearShellOpens();
    EXPECT_TRUE(os::shellOpens().empty());
}

TEST_F(ShellTest, StartingARegisteredProgramAndWaitingForIt) {
    put("C/Korvix/Vrg2.exe", "");
    std::vector<os::ProgramCall> calls;
    // The registered path matches later calls without regard to case or slash direction:
    // "c:/korvix/VRG2.EXE" is found again as "C:\Korvix\Vrg2.exe". The recorded call keeps the
    // path as it was passed to startAndWait.
    os::registerProgram(L"c:/korvix/VRG2.EXE", [&](const os::ProgramCall& c) {
        calls.push_back(c);
        // the program's work is done before startAndWait returns
        os::writeFile(L"C:\\Korvix\\done.pdf", "%PDF");
        return 7;
    });
    int code = 0;
    // The handler runs before startAndWait returns, and its return value 7 becomes the exit code
    // written through the last argument.
    ASSERT_EQ(os::startAndWait(L"C:\\Korvix\\Vrg2.exe", L"\"C:\\a b.ctb\"", L"C:\\Korvix", &code),
              Status::ok);
    EXPECT_EQ(code, 7);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].program, L"C:\\Korvix\\Vrg2.exe");
    EXPECT_EQ(calls[0].parameters, L"\"C:\\a b.ctb\"");
    EXPECT_EQ(calls[0].folder, L"C:\\Korvix");
    EXPECT_TRUE(os::exists(L"C:\\Korvix\\done.pdf"));

    // what is not registered, or whose file is missing, fails as a missing program does
    put("C/Korvix/Vrg3.exe", "");
    // Vrg3 lies on disk, but it is neither registered nor executable, so it counts as missing.
    EXPECT_EQ(os::startAndWait(L"C:\\Korvix\\Vrg3.exe", L"", L"C:\\Korvix"), Status::notFound);
    os::registerProgram(L"C:\\Korvix\\Vrg4.exe", [&](const os::ProgramCall&) { return 0; });
    // Vrg4 is registered, but no file lies at its path, so it is notFound as well. An empty folder
    // is accepted.
    EXPECT_EQ(os::startAndWait(L"C:\\Korvix\\Vrg4.exe", L"", L""), Status::notFound);
    // A working folder that does not exist gives notFound, a relative folder gives invalidPath,
    // and so does a program given without a drive.
    EXPECT_EQ(os::startAndWait(L"C:\\Korvix\\Vrg2.exe", L"", L"C:\\nowhere"), Status::notFound);
    EXPECT_EQ(os::startAndWait(L"C:\\Korvix\\Vrg2.exe", L"", L"rel"), Status::invalidPath);
    EXPECT_EQ(os::startAndWait(L"Vrg2.exe", L"", L""), Status::invalidPath);
    // Unregistering also ignores case. After it, the file alone is not enough, and the handler is
    // never called again.
    os::unregisterProgram(L"C:\\KORVIX\\vrg2.exe");
    EXPECT_EQ(os::startAndWait(L"C:\\Korvix\\Vrg2.exe", L"", L""), Status::notFound);
    EXPECT_EQ(calls.size(), 1u);
}

// Runs in a child process: writes its arguments (one a line) and its working folder.
CHILD_BODY(ShellChild, EchoesItsArguments) {
    // The child finds the parent's sandbox root through its environment. Without it, the C: path
    // written below would not land where the parent reads.
    ASSERT_EQ(os::initFromProcessEnvironment(), Status::ok);
    std::ifstream cmd("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(cmd)), {});
    std::string lines;
    // /proc/self/cmdline holds the arguments, each ended by a NUL. Starting after the first NUL
    // skips argv[0], and each j is the NUL that ends the current argument.
    for (size_t i = all.find('\0') + 1; i < all.size();) { // skip the program itself
        size_t j = all.find('\0', i);
        lines += all.substr(i, j - i) + "\n";
        i = j + 1;
    }
    // The Linux working folder is mapped back to a Windows path, so the parent can check that the
    // folder argument became the child's working directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::wstring win;
    ASSERT_EQ(os::fromLinux(cwd, win), Status::ok);
    lines += os::toUtf8(win) + "\n";
    ASSERT_EQ(os::writeFile(L"C:\\out\\args.txt", lines), Status::ok);
}

TEST_F(ShellTest, AnExecutableGetsTheWindowsArgumentsAndTheSandbox) {
    put("C/Prog/echo.exe", "");
    put("C/out/.keep", "");
    // echo.exe is registered to run this very test binary, so the filter argument makes it run
    // only the child body.
    os::registerExecutable(L"C:\\Prog\\echo.exe", std::filesystem::read_symlink("/proc/self/exe"));
    int code = -1;
    // The parameters are split by Windows quoting rules. "two words" stays one argument. Three
    // backslashes before a quote give one backslash and a literal quote, so the argument is a\"b.
    // Inside quotes, two backslashes before the closing quote give one, so the argument is c:\x
    // y\. The wide character arrives as its UTF-8 bytes.
    ASSERT_EQ(os::startAndWait(L"C:\\Prog\\echo.exe",
                               L"--gtest_filter=ShellChild.* \"two words\" a\\\\\\\"b \"c:\\x y\\\\\" 毫",
                               L"C:\\Prog", &code),
              Status::ok);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(slurp("C/out/args.txt"), "--gtest_filter=ShellChild.*\ntwo words\na\\\"b\nc:\\x y\\\n"
                                       "\xE6\xAF\xAB\nC:\\Prog\n");
}

// With nothing registered, a file this machine can run is started as it lies; a plain
// file is no program; the time limit ends a program that does not end (and what it started).
TEST_F(ShellTest, AnExecutableFileRunsUnregisteredAndTheLimitEndsIt) {
    put("C/Prog/copy.exe", "");
    // put only creates the C/Prog folder. The copy then overwrites the empty file with this
    // executable test binary, which runs with no registration.
    std::filesystem::copy_file("/proc/self/exe", onDisk("C/Prog/copy.exe"),
                               std::filesystem::copy_options::overwrite_existing);
    put("C/out/.keep", "");
    int code = -1;
    ASSERT_EQ(os::startAndWait(L"C:\\Prog\\copy.exe", L"--gtest_filter=ShellChild.* x", L"C:\\Prog", &code),
              Status::ok);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(slurp("C/out/args.txt"), "--gtest_filter=ShellChild.*\nx\nC:\\Prog\n");

    // A file marked executable whose content is no program fails to start and is reported like a
    // missing one.
    put("C/Prog/text.exe", "not a program");
    ::chmod(onDisk("C/Prog/text.exe").c_str(), 0755);
    EXPECT_EQ(os::startAndWait(L"C:\\Prog\\text.exe", L"", L""), Status::notFound);

    // The script would sleep for 60 seconds. With the limit argument of 200, startAndWait stops
    // waiting and reports timedOut.
    put("C/Prog/hang.exe", "#!/bin/sh\nsleep 60\n");
    ::chmod(onDisk("C/Prog/hang.exe").c_str(), 0755);
    EXPECT_EQ(os::startAndWait(L"C:\\Prog\\hang.exe", L"", L"", nullptr, 200), Status::timedOut);
}

// The list starts empty, holds only what setProcessList gave, fails with ioError on request, and
// os::reset restores the empty list and clears the failure.
TEST_F(ShellTest, ProcessListIsWhatTestsSet) {
    std::vector<os::ProcessEntry> list;
    ASSERT_EQ(os::processList(list), Status::ok);
    EXPECT_TRUE(list.empty());
    os::setProcessList({{4, L"System"}, {1200, L"acad.exe"}});
    ASSERT_EQ(os::processList(list), Status::ok);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].exeName, L"acad.exe");
    os::setProcessListFails(true);
    EXPECT_EQ(os::processList(list), Status::ioError);
    os::reset();
    ASSERT_EQ(os::processList(list), Status::ok);
    EXPECT_TRUE(list.empty());
}
