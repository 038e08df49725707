/*
 * Checks the os file streams: byte output and input files, whole-file reads and writes, and text
 * files in several encodings. Byte streams write exactly what is streamed, with no newline
 * translation, and closing stamps the file with the os clock at whole-second resolution. Failed
 * opens leave files untouched and give a stream that reports failure. readToken splits input at
 * whitespace and can be mixed with ordinary stream extraction.
 */
#include "os/clock.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "sandbox.h"

#include <sstream>

using os::Status;

class FileStreamTest : public SandboxTest {};

TEST_F(FileStreamTest, BytesAreWrittenExactlyAsGiven) {
    os::OutFile f;
    ASSERT_EQ(f.open(L"C:\\a.cfg"), Status::ok);
    // Default stream formatting gives 6 significant digits, so 100.0 prints as "100" and 1234567.0
    // as "1.23457e+06"; 10 + 5 + 12 + 2 bytes make the 29 expected.
    f.stream() << 20240426 << "\r\n" << 100.0 << "\r\n" << 1234567.0 << "\n" << std::string("\0\xff", 2);
    ASSERT_EQ(f.close(), Status::ok);
    EXPECT_EQ(slurp("C/a.cfg"), std::string("20240426\r\n100\r\n1.23457e+06\n\0\xff", 29));
    // append keeps what is there
    ASSERT_EQ(f.open(L"C:\\A.CFG", true), Status::ok);
    f.stream() << "+";
    ASSERT_EQ(f.close(), Status::ok);
    EXPECT_EQ(slurp("C/a.cfg").back(), '+');
    EXPECT_EQ(f.close(), Status::ok); // closing twice is harmless
}

TEST_F(FileStreamTest, ClosingStampsTheFileWithTheOsClock) {
    os::setFixedTime(1741064767);
    ASSERT_EQ(os::writeFile(L"C:\\t.txt", "1"), Status::ok);
    std::int64_t first = 0, second = 0;
    ASSERT_EQ(os::modificationTime(L"C:\\t.txt", first), Status::ok);
    // The modification time comes from the fixed os clock, not from the host file system.
    EXPECT_EQ(first, 1741064767);
    // a second write within the same second leaves the time as it was
    ASSERT_EQ(os::writeFile(L"C:\\t.txt", "2"), Status::ok);
    ASSERT_EQ(os::modificationTime(L"C:\\t.txt", second), Status::ok);
    EXPECT_EQ(second, first);
    os::setFixedTime(1741064768);
    ASSERT_EQ(os::writeFile(L"C:\\t.txt", "3"), Status::ok);
    ASSERT_EQ(os::modificationTime(L"C:\\t.txt", second), Status::ok);
    // Moving the clock one second on moves the file's time with it.
    EXPECT_EQ(second, first + 1);
}

TEST_F(FileStreamTest, OpeningFailsCleanly) {
    put("C/ro.txt", "keep");
    ASSERT_EQ(os::setReadOnly(L"C:\\ro.txt", true), Status::ok);
    os::OutFile out;
    // A read-only file refuses to open for writing, and its contents are kept.
    EXPECT_EQ(out.open(L"C:\\ro.txt"), Status::accessDenied);
    EXPECT_EQ(slurp("C/ro.txt"), "keep");
    EXPECT_EQ(out.open(L"C:\\missing\\x.txt"), Status::notFound);
    // A folder, a drive root and a UNC path are each refused, each with its own status.
    EXPECT_EQ(out.open(L"C:\\Users"), Status::accessDenied);
    EXPECT_EQ(out.open(L"C:\\"), Status::accessDenied);
    EXPECT_EQ(out.open(L"\\\\srv\\x"), Status::invalidPath);
    EXPECT_FALSE(out.isOpen());
    out.stream() << "ignored"; // a closed file's stream swallows writes and reports failure
    EXPECT_TRUE(out.stream().bad());

    os::InFile in;
    EXPECT_EQ(in.open(L"C:\\none.txt"), Status::notFound);
    EXPECT_EQ(in.open(L"C:\\Users"), Status::accessDenied);
    EXPECT_FALSE(in.isOpen());
    std::string token;
    // A stream that never opened yields no token.
    EXPECT_FALSE(os::readToken(in.stream(), token));
    std::string bytes = "unchanged";
    EXPECT_EQ(os::readFile(L"C:\\none.txt", bytes), Status::notFound);
    EXPECT_EQ(bytes, "unchanged");
}

TEST_F(FileStreamTest, TokensAreSplitAtWhitespaceAndCutAtTheirLimit) {
    // The run of 600 'x' exceeds the token limit, so it comes back in two pieces: 511, then 600 -
    // 511 = 89.
    put("C/tok.txt", "  20240426\r\nA*?*B \t<><\n" + std::string(600, 'x') + "\r\n-3");
    os::InFile in;
    ASSERT_EQ(in.open(L"C:\\tok.txt"), Status::ok);
    std::string t;
    ASSERT_TRUE(os::readToken(in.stream(), t));
    EXPECT_EQ(t, "20240426");
    ASSERT_TRUE(os::readToken(in.stream(), t));
    EXPECT_EQ(t, "A*?*B");
    ASSERT_TRUE(os::readToken(in.stream(), t));
    EXPECT_EQ(t, "<><");
    ASSERT_TRUE(os::readToken(in.stream(), t));
    EXPECT_EQ(t.size(), 511u);
    ASSERT_TRUE(os::readToken(in.stream(), t));
    EXPECT_EQ(t.size(), 89u); // the rest of the long run
    int n = 0;
    in.stream() >> n; // the stream mixes with the token reader
    EXPECT_EQ(n, -3);
    // At the end of input readToken returns false and leaves the token empty.
    EXPECT_FALSE(os::readToken(in.stream(), t));
    EXPECT_TRUE(t.empty());
}

TEST_F(FileStreamTest, WideFilesInEachEncoding) {
    const std::wstring text = L"C:\\输出\\1.pdf\r\nA+B\r\n";
    // The last argument asks for a byte order mark; the UTF-8 mark goes before the encoded text.
    ASSERT_EQ(os::writeTextFile(L"C:\\plot2.tm", text, os::TextEncoding::utf8, true), Status::ok);
    EXPECT_EQ(slurp("C/plot2.tm"), "\xEF\xBB\xBF" + os::toUtf8(text));
    ASSERT_EQ(os::writeTextFile(L"C:\\u16.txt", L"a毫", os::TextEncoding::utf16le, true), Status::ok);
    // UTF-16LE gives a two-byte mark, then each character as one 16-bit unit, low byte first.
    EXPECT_EQ(slurp("C/u16.txt"), std::string("\xFF\xFE"
                                              "a\0\xEB\x6B",
                                              6));
    // With no mark and the ANSI encoding, code page 936 is used, the default set by os::reset.
    ASSERT_EQ(os::writeTextFile(L"C:\\ansi.txt", L"毫米", os::TextEncoding::ansi, false), Status::ok);
    EXPECT_EQ(slurp("C/ansi.txt"), "\xBA\xC1\xC3\xD7");

    for (const wchar_t* p : {L"C:\\plot2.tm", L"C:\\u16.txt", L"C:\\ansi.txt"}) {
        std::wstring back;
        // readTextFile is not told the encoding, yet it reads each of the three files back
        // unchanged.
        ASSERT_EQ(os::readTextFile(p, back), Status::ok);
        EXPECT_EQ(back, std::wstring(p) == L"C:\\plot2.tm"  ? text
                        : std::wstring(p) == L"C:\\u16.txt" ? L"a毫"
                                                            : L"毫米");
    }

    os::WideOutFile w;
    ASSERT_EQ(w.open(L"C:\\w.txt", os::TextEncoding::utf8, false), Status::ok);
    // Numbers are written as text, and with no mark requested the file is plain UTF-8.
    w << L"n=" << 42 << L'\n' << std::wstring(L"é");
    ASSERT_EQ(w.close(), Status::ok);
    EXPECT_EQ(slurp("C/w.txt"), "n=42\n\xC3\xA9");
}
