#include "os/codepage.h"
#include "os/path.h"

#include <gtest/gtest.h>

using os::Status;

class CodePageTest : public ::testing::Test {
protected:
    void SetUp() override { os::reset(); }
    void TearDown() override { os::reset(); }
};

TEST_F(CodePageTest, AnsiIsCodePage936ByDefault) {
    EXPECT_EQ(os::ansiCodePage(), 936u);
    EXPECT_EQ(os::toAnsi(L"毫米"), "\xBA\xC1\xC3\xD7");
    EXPECT_EQ(os::fromAnsi("\xBA\xC1\xC3\xD7"), L"毫米");
    EXPECT_EQ(os::toAnsi(L"K_PDF.pc3"), "K_PDF.pc3");
    const std::wstring mixed = L"黑白.ctb 图框 A1 \u00b7";
    EXPECT_EQ(os::fromAnsi(os::toAnsi(mixed)), mixed);
}

TEST_F(CodePageTest, CharactersTheCodePageCannotHoldBecomeQuestionMarks) {
    // Hangul, an emoji and a lone surrogate are not in code page 936
    EXPECT_EQ(os::toAnsi(L"a\uD55Cb"), "a?b");
    EXPECT_EQ(os::toAnsi(L"x\U0001F600y"), "x?y");
    EXPECT_EQ(os::toAnsi(std::wstring(L"p") + static_cast<wchar_t>(0xD800) + L"q"), "p?q");
    // the euro sign is byte 0x80 of code page 936, as the system's own table has it
    EXPECT_EQ(os::toAnsi(L"€"), "\x80");
    // code page 1252 holds é but no Chinese character
    std::string b;
    ASSERT_EQ(os::toCodePage(1252, L"é毫", b), Status::ok);
    EXPECT_EQ(b, "\xE9?");
    // undecodable bytes and a cut double-byte character become "?" too
    EXPECT_EQ(os::fromAnsi("a\xFF"
                           "b\xBA"),
              L"a?b?");
}

TEST_F(CodePageTest, TheAnsiCodePageCanBeChanged) {
    ASSERT_EQ(os::setAnsiCodePage(1252), Status::ok);
    EXPECT_EQ(os::toAnsi(L"é"), "\xE9");
    EXPECT_EQ(os::setAnsiCodePage(99999), Status::invalidArgument);
    EXPECT_EQ(os::ansiCodePage(), 1252u);
    std::wstring w = L"unchanged";
    EXPECT_EQ(os::fromCodePage(99999, "x", w), Status::invalidArgument);
    EXPECT_EQ(w, L"unchanged");
    ASSERT_EQ(os::setAnsiCodePage(65001), Status::ok);
    EXPECT_EQ(os::toAnsi(L"毫"), "\xE6\xAF\xAB");
    os::reset();
    EXPECT_EQ(os::ansiCodePage(), 936u);
}

TEST_F(CodePageTest, Utf8RoundTripAndBrokenSequences) {
    const std::wstring w = L"A\u00e9\u6beb\U0001F600";
    EXPECT_EQ(os::toUtf8(w), "A\xC3\xA9\xE6\xAF\xAB\xF0\x9F\x98\x80");
    EXPECT_EQ(os::fromUtf8(os::toUtf8(w)), w);
    EXPECT_EQ(os::fromUtf8("a\xC3"), L"a\uFFFD");
    EXPECT_EQ(os::fromUtf8("a\xC0\xAFz"), L"a\uFFFD\uFFFDz"); // overlong form
    EXPECT_EQ(os::fromUtf8("\xED\xA0\x80"), L"\uFFFD");       // encoded surrogate
}

TEST_F(CodePageTest, UpperCasingTouchesAsciiLettersOnly) {
    // "的" is D5 C4 in 936 and "b" trails "丂" (81 40) -> a trail byte 0x62 must stay
    const std::string gbk = os::toAnsi(L"c:\\kx_rodozazad\\毫米") + "\x81\x62"
                                                                    "z";
    EXPECT_EQ(os::upperAnsi(gbk), os::toAnsi(L"C:\\KX_RODOZAZAD\\毫米") + "\x81\x62"
                                                                          "Z");
    EXPECT_EQ(os::upperAnsi("abc\xE9"), "ABC\xE9");
    EXPECT_TRUE(os::isLeadByte(0x81));
    EXPECT_FALSE(os::isLeadByte('a'));
}
