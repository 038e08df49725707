// Display names of papers in the seven naming styles.
#include "paper/paper.h"
#include "paper/paper_names.h"

#include <gtest/gtest.h>

namespace {

// Paper_StyleName rewrites the string it is given, so the name is taken by value and the styled
// copy is returned, leaving the case's literal untouched.
std::wstring Styled(std::wstring name, int style) {
    Paper_StyleName(name, style);
    return name;
}

struct StyleCase {
    const wchar_t* Name;
    const wchar_t* Expected[7]; // styles 0-6
};

// Lets gtest name a failing case by its internal name instead of the raw bytes of the struct.
void PrintTo(const StyleCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::wstring(c.Name));
}

class PaperStyleName : public testing::TestWithParam<StyleCase> {};

TEST_P(PaperStyleName, EveryStyle) {
    const StyleCase& c = GetParam();
    // Checks each of the seven styles for one name, tagging any failure with its style number.
    for (int style = 0; style < 7; ++style) {
        EXPECT_EQ(Styled(c.Name, style), c.Expected[style]) << "style " << style;
    }
}

// For a name whose lengthened part is a fraction, as in 1+1-2, style 0 writes the fraction with a
// division slash, style 1 as a decimal (A3+0.5), style 2 as a multiple of the whole sheet (1.5A3),
// and style 4 as one plus per quarter (3-4 gives three, 7-2 fourteen); style 5 is the family with
// a plus for every lengthened name.
INSTANTIATE_TEST_SUITE_P(
    Names, PaperStyleName,
    testing::Values(
        StyleCase{L"KX_A1", {L"A1", L"A1", L"A1", L"A1", L"A1", L"A1", L"A1"}},
        StyleCase{
            L"KX_1005x711",
            {L"1005x711", L"1005x711", L"1005x711", L"1005x711", L"1005x711", L"1005x711", L"1005x711"}},
        StyleCase{L"KX_A1_Plus_1000",
                  {L"A1加长_1000", L"A1加长_1000", L"A1加长_1000", L"A1加长_1000", L"A1加长_1000", L"A1+",
                   L"A1加长_1000"}},
        // The token "1" never matches inside "11-8"; style 4 has no text for it.
        StyleCase{L"KX_A2_Plus_1+11-8",
                  {L"A2+11\u22158", L"A2+1.375", L"2.375A2", L"A2+5.5", L"A2_Plus_1+11-8", L"A2+", L"A2+11"}},
        StyleCase{L"KX_A3_Plus_1+1-2",
                  {L"A3+1\u22152", L"A3+0.5", L"1.5A3", L"A3+1", L"A3++", L"A3+", L"A3+1"}},
        StyleCase{L"KX_A2_Plus_1+3-4",
                  {L"A2+3\u22154", L"A2+0.75", L"1.75A2", L"A2+3", L"A2+++", L"A2+", L"A2+6"}},
        StyleCase{L"KX_A1_Plus_1+5-4",
                  {L"A1+5\u22154", L"A1+1.25", L"2.25A1", L"A1+5", L"A1+++++", L"A1+", L"A1+10"}},
        StyleCase{L"KX_A0_Plus_1+1-4",
                  {L"A0+1\u22154", L"A0+0.25", L"1.25A0", L"A0+1", L"A0+", L"A0+", L"A0+2"}},
        StyleCase{L"KX_A0_Plus_1+1", {L"A0+1", L"A0+1", L"2A0", L"A0+4", L"A0++++", L"A0+", L"A0+8"}},
        StyleCase{L"KX_A3_Plus_1+7-2",
                  {L"A3+7\u22152", L"A3+3.5", L"4.5A3", L"A3+7", L"A3++++++++++++++", L"A3+", L"A3+7"}},
        StyleCase{L"KX_A1_Plus_1+7-8",
                  {L"A1+7\u22158", L"A1+0.875", L"1.875A1", L"A1+3.5", L"A1+7\u22158", L"A1+", L"A1+7"}},
        // An unknown token leaves the name as the removal of "KX_" made it.
        StyleCase{L"KX_A2_Plus_1+9-9",
                  {L"A2_Plus_1+9-9", L"A2_Plus_1+9-9", L"A2_Plus_1+9-9", L"A2_Plus_1+9-9", L"A2_Plus_1+9-9",
                   L"A2+", L"A2_Plus_1+9-9"}}));

TEST(PaperStyleName, StyleOutsideOneToSixIsStyleZero) {
    // Styles 7 and -1 both give the style 0 text.
    EXPECT_EQ(Styled(L"KX_A0_Plus_1+3-4", 7), L"A0+3\u22154");
    EXPECT_EQ(Styled(L"KX_A0_Plus_1+3-4", -1), L"A0+3\u22154");
}

// The second argument adds the sides in parentheses and the third writes them short side first.
TEST(PaperDisplayText, SizesAndRotation) {
    const MyPaper a1(841, 594);
    EXPECT_EQ(Paper_DisplayText(a1, false, false, 0), L"A1");
    EXPECT_EQ(Paper_DisplayText(a1, true, false, 0), L"A1 (841x594)");
    EXPECT_EQ(Paper_DisplayText(a1, true, true, 0), L"A1 (594x841)");

    // A plain size name is replaced by its sizes, never repeated.
    const MyPaper plain(1005, 711);
    EXPECT_EQ(Paper_DisplayText(plain, false, false, 3), L"1005x711");
    EXPECT_EQ(Paper_DisplayText(plain, true, false, 3), L"1005x711");
    // Rotation still swaps the sides when they stand in for the name.
    EXPECT_EQ(Paper_DisplayText(plain, true, true, 3), L"711x1005");

    const MyPaper lengthened(1412, 420);
    // 1412 x 420 is named KX_A2_Plus_1+11-8, so style 0 gives the fraction eleven eighths.
    EXPECT_EQ(Paper_DisplayText(lengthened, true, false, 0), L"A2+11\u22158 (1412x420)");
    EXPECT_EQ(Paper_DisplayText(lengthened, true, true, 2), L"2.375A2 (420x1412)");
    // 1000 x 594 is named KX_A1_Plus_1000, which style 5 shortens to its family.
    EXPECT_EQ(Paper_DisplayText(MyPaper(1000, 594), true, false, 5), L"A1+ (1000x594)");
}

} // namespace
