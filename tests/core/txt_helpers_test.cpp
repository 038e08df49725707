/*
 * Table-driven checks of the text helpers. Each table row goes through one call, and a failure
 * prints that row's input. The numeric cases pin down behaviour at the int limits, NaN and
 * infinities. The text cases cover very long format output, which characters count as blanks, and
 * how wide text becomes ANSI bytes. The narrow-output tests change the process-wide code page, so
 * they call os::reset around their work to leave the default for later tests.
 */
#include "core/txt_helpers.h"

#include <gtest/gtest.h>

#include "os/codepage.h"
#include "os/path.h"

#include <climits>
#include <cmath>
#include <sstream>
#include <string>

namespace {

// Digits are gathered wherever they sit and other characters are skipped. A minus before the first
// digit makes the result negative, once only. For example, "12-3" gives 1203, "25.0" gives 2500
// and "--5" gives -5.
TEST(TxtDigitsToInt, ReadsDigitStringsByPosition) {
    const struct {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"", 0},
        {L"-", 0},
        {L"007", 7},
        {L"-25", -25},
        {L"1a2", 102},
        {L"12-3", 1203},
        {L"25.0", 2500},
        {L" 9", 9},
        {L"--5", -5},
        {L"2147483647", INT_MAX},
        {L"-2147483648", INT_MIN},
        {L"000000000000012", 12},
        {L"abc", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Txt_DigitsToInt(c.text), c.expected) << "text: " << c.text;
}

// A value one past the limit, 2147483648, already clamps to INT_MAX, and negative overruns clamp
// to INT_MIN instead of wrapping.
TEST(TxtDigitsToInt, SaturatesBeyondIntRange) {
    // Twelve-digit time stamps and long drawing numbers must not overflow.
    const struct {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"2147483648", INT_MAX},
        {L"250304050607", INT_MAX},
        {L"99999999999999999999999999999", INT_MAX},
        {L"-2147483649", INT_MIN},
        {L"-250304050607", INT_MIN},
        {L"1000000000000000000000000000000000000000", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(Txt_DigitsToInt(c.text), c.expected) << "text: " << c.text;
}

// Accepted values truncate toward zero, so -0.9 gives 0 and -5.5 gives -5. 2147483647.9 is still
// taken because its truncation is exactly INT_MAX.
TEST(TxtToInt, TruncatesWithinIntRangeAndRefusesTheRest) {
    const struct {
        double value;
        bool taken;
        int expected;
    } cases[] = {
        {841.5, true, 841},
        {-0.9, true, 0},
        {-5.5, true, -5},
        {2147483647.9, true, INT_MAX},
        {-2147483648.9, true, INT_MIN},
        {2147483648.0, false, 7},
        {-2147483649.0, false, 7},
        {8.41e9, false, 7},
        {-1e300, false, 7},
        {HUGE_VAL, false, 7},
        {-HUGE_VAL, false, 7},
        {std::nan(""), false, 7},
    };
    for (const auto& c : cases) {
        // out starts at 7 in every row, so an expected 7 with taken false proves that a refused
        // value leaves out untouched.
        int out = 7;
        EXPECT_EQ(Txt_ToInt(c.value, out), c.taken) << c.value;
        EXPECT_EQ(out, c.expected) << c.value;
    }
}

// 100.04 and 100.4 both drop to 100 while 2.04 keeps its two places, and 99.996 rounds up to 100.
TEST(TxtRoundForDisplay, RoundsToTwoOneOrNoDecimals) {
    const struct {
        double in;
        double out;
    } cases[] = {
        {0.0, 0.0},
        {12.345, 12.35},
        {100.04, 100.0},
        {2.04, 2.04},
        {100.4, 100.0},
        {99.996, 100.0},
        {0.5, 0.5},
        {1e12 + 0.25, 1e12},
        // negative values round by their magnitude and keep the sign
        {-5.0, -5.0},
        {-0.25, -0.25},
        {-12.345, -12.35},
        {-100.04, -100.0},
    };
    for (const auto& c : cases) {
        double x = c.in;
        Txt_RoundForDisplay(x);
        // EXPECT_DOUBLE_EQ allows a few ulps, so results like 12.35 match even though neither side
        // is exact in binary.
        EXPECT_DOUBLE_EQ(x, c.out) << "input: " << c.in;
    }
}

// One third yields 6, so counting stops at six places. 0.999999999 counts as 0 because it lies
// within the tolerance of 1.
TEST(TxtCountDecimals, CountsWithTolerance) {
    const struct {
        double in;
        int expected;
    } cases[] = {
        {1.0, 0},    {0.1, 1},       {0.5, 1},         {12.35, 2}, {2.345, 3},
        {0.0001, 4}, {1.0 / 3.0, 6}, {0.999999999, 0}, {-0.25, 0}, {-3.0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Txt_CountDecimals(c.in), c.expected) << "input: " << c.in;
}

// out is pre-filled with "old" to show that the result replaces it rather than appending. Values
// print rounded, for example 2.345 as 2.35, and -0.001 prints as 0 with no minus sign.
TEST(TxtFormatNumber, PrintsRoundedValue) {
    const struct {
        double in;
        const wchar_t* expected;
    } cases[] = {
        {1.0, L"1"},        {0.5, L"0.5"},
        {2.345, L"2.35"},   {99.996, L"100"},
        {12.345, L"12.35"}, {100.04, L"100"},
        {2.04, L"2.04"},    {1.0 / 3.0, L"0.33"},
        {0.0, L"0"},        {1e15, L"1000000000000000"},
        {-5.0, L"-5"},      {-0.25, L"-0.25"},
        {-2.345, L"-2.35"}, {-0.5, L"-0.5"},
        {-0.001, L"0"},
    };
    for (const auto& c : cases) {
        std::wstring out = L"old";
        Txt_FormatNumber(c.in, out);
        EXPECT_EQ(out, c.expected) << "input: " << c.in;
    }
}

// Texts of any length come out whole: around the first buffer's size, far
// beyond it, and numbers no fixed buffer holds.
TEST(TxtFormat, PrintsTextsOfAnyLengthWhole) {
    // Lengths sit on both sides of 256 and 1024 and far past them. A non-ASCII character is used
    // so that each wide character has to survive whole.
    for (std::size_t length : {0u, 254u, 255u, 256u, 257u, 1023u, 1024u, 5000u}) {
        const std::wstring text(length, L'字');
        EXPECT_EQ(Txt_Format(L"%ls", text.c_str()), text) << length;
        EXPECT_EQ(Txt_Format(L"<%ls>%d", text.c_str(), 7), L"<" + text + L">7") << length;
    }
    // %.0f of 1e61 prints every integer digit of the nearest double, far more than a small fixed
    // buffer holds.
    EXPECT_EQ(Txt_Format(L"%.0f x %.0f", 1e61, 3.0),
              L"9999999999999999493871352970740188669636450110134100730839040 x 3");
    const std::wstring largest = Txt_Format(L"%.2f", -1.7976931348623157e308);
    // -DBL_MAX with %.2f gives one minus sign, 309 integer digits and ".dd", which makes 313
    // characters.
    EXPECT_EQ(largest.size(), 1u + 309u + 3u);
    EXPECT_EQ(largest.substr(0, 5), L"-1797");
    EXPECT_EQ(Txt_Format(L"%.1f|%.0f", std::nan(""), INFINITY), L"nan|inf");
}

// Only U+0020 counts as a blank. A tab and the ideographic space U+3000 survive both removal and
// trimming, as the fourth row shows.
TEST(TxtBlanks, OnlyPlainSpacesCount) {
    const struct {
        const wchar_t* in;
        const wchar_t* removed;
        const wchar_t* left;
        const wchar_t* right;
        const wchar_t* both;
    } cases[] = {
        {L"", L"", L"", L"", L""},
        {L"  ", L"", L"", L"", L""},
        {L" a b ", L"ab", L"a b ", L" a b", L"a b"},
        {L"\ta\u3000 ", L"\ta\u3000", L"\ta\u3000 ", L"\ta\u3000", L"\ta\u3000"},
        {L"x", L"x", L"x", L"x", L"x"},
    };
    for (const auto& c : cases) {
        std::wstring r = c.in, l = c.in, t = c.in, b = c.in;
        Txt_RemoveBlanks(r);
        Txt_TrimLeft(l);
        Txt_TrimRight(t);
        Txt_TrimBlanks(b);
        EXPECT_EQ(r, c.removed) << "input: [" << c.in << "]";
        EXPECT_EQ(l, c.left) << "input: [" << c.in << "]";
        EXPECT_EQ(t, c.right) << "input: [" << c.in << "]";
        EXPECT_EQ(b, c.both) << "input: [" << c.in << "]";
    }
}

// The return is the value of the final run of digits, or -1 when the text does not end in a digit,
// and head gets everything before that run. So "A1-2" splits into "A1-" and 2, "A12B" stays whole
// as head, and an overlong run saturates to INT_MAX.
TEST(TxtSplitTrailingNumber, SplitsHeadAndNumber) {
    const struct {
        const wchar_t* in;
        int number;
        const wchar_t* head;
    } cases[] = {
        {L"A-012", 12, L"A-"},  {L"12", 12, L""},
        {L"A12B", -1, L"A12B"}, {L"", -1, L""},
        {L"X-000", 0, L"X-"},   {L"图号-3", 3, L"图号-"},
        {L"A1-2", 2, L"A1-"},   {L"B99999999999", INT_MAX, L"B"},
    };
    for (const auto& c : cases) {
        std::wstring head = L"old";
        EXPECT_EQ(Txt_SplitTrailingNumber(c.in, head), c.number) << "input: " << c.in;
        EXPECT_EQ(head, c.head) << "input: " << c.in;
    }
}

// Each case also checks that the same stream comes back for chaining. The unmappable U+0E01
// becomes "?", and CR LF pass through unchanged.
TEST(TxtWriteNarrow, WritesAnsiBytesWithoutLineEnd) {
    os::reset(); // code page 936
    const struct {
        const wchar_t* text;
        std::string bytes;
    } cases[] = {
        {L"", ""},          {L"A4 1:100", "A4 1:100"}, {L"毫米", "\xBA\xC1\xC3\xD7"},
        {L"5\u0E01", "5?"}, {L"a\r\nb", "a\r\nb"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        std::ostream& returned = Txt_WriteNarrow(out, c.text);
        EXPECT_EQ(&returned, &out);
        EXPECT_EQ(out.str(), c.bytes) << "text: " << c.text;
    }
    std::ostringstream chained;
    // The wide string holds an embedded NUL. Only "x" is written after it, so the text is read up
    // to its first NUL, not its full length of 3.
    Txt_WriteNarrow(Txt_WriteNarrow(chained, L"图号") << ' ', std::wstring(L"x\0y", 3));
    EXPECT_EQ(chained.str(), "\xCD\xBC\xBA\xC5 x") << "chained writes; the text ends at a NUL";
}

TEST(TxtWriteNarrow, KeepsLongTextsOfWideCodePagesWhole) {
    // Three bytes a character: more than the two a double-byte page needs.
    os::reset();
    // The 900 bytes, that is 300 characters at 3 bytes each, show the conversion is sized for the
    // page's widest character.
    ASSERT_EQ(os::setAnsiCodePage(65001), os::Status::ok);
    std::wstring text(300, L'\u6BEB');
    std::ostringstream out;
    Txt_WriteNarrow(out, text);
    EXPECT_EQ(out.str().size(), 900u);
    EXPECT_EQ(out.str().substr(0, 3), "\xE6\xAF\xAB");
    // Puts the default page back so that later tests start from it again.
    os::reset();
}

} // namespace
