// Output file names of frames found by frame definition: the naming rule's
// letters, the cleaning of the result, the paper text in the library's
// naming style, the composing step of reading a title block, and the
// zero-filled numbers of every file-name producer.

#include "frames/compose_name.h"

#include "core/txt_helpers.h"

#include "definition_support.h"

namespace framestest {
namespace {

class ComposeNameTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        if (HasFatalFailure()) return;
        def_ = define(L"FRAME_A1");
        block_ = frameBlock(L"FRAME_A1");
        savedStyle_ = ::TK_Library.PaperNameStyle;
    }
    void TearDown() override {
        ::TK_Library.PaperNameStyle = savedStyle_;
        DefinitionTest::TearDown();
    }
    // A record of an A1 frame at scale 1 with the rule and the fields A, B, C, D.
    std::unique_ptr<Plot_Drawing2> record(const std::wstring& rule,
                                          std::initializer_list<std::wstring> fields = {}) {
        def_->NamingRule = rule;
        auto r = std::make_unique<Plot_Drawing2>();
        r->BlockRefId = insert(block_, {0, 0, 0});
        r->Definition = def_;
        r->MaxPoint = {841, 594};
        r->Width = 841;
        r->Height = 594;
        std::size_t k = 0;
        for (const std::wstring& f : fields) r->FieldText[k++] = f;
        return r;
    }

    std::shared_ptr<TK_Customization> def_;
    ObjectId block_;
    int savedStyle_ = 0;
};

TEST_F(ComposeNameTest, RuleLettersBecomeFieldsAndThePaperAndTheResultIsAFileName) {
    struct Case {
        const wchar_t* rule;
        std::initializer_list<std::wstring> fields;
        const wchar_t* name;
    } cases[] = {
        {L"A_B_T_C", {L"S-01", L"A", L"GENERAL[++}PLAN"}, L"S-01_A_A1_GENERAL[++}PLAN"},
        {L"AA-A", {L"12"}, L"A-12"},
        {L"a_A", {L"12"}, L"a_12"},
        {L"AAA TTT", {L"12"}, L"A12 TA1"},
        {L"D", {L"", L"", L"", L"2024/04/26"}, L"2024∕04∕26"},
        {L"C", {L"", L"", L"PLAN: A?"}, L"PLAN A"},
        {L"A", {L"S-0\r\n1"}, L"S-01"},
        // Inserted texts are not read as letters again, placeholders of any
        // kind included.
        {L"A_B", {L"TA", L"AT"}, L"TA_AT"},
        {L"B", {L"", L"QQ77QQ1@9#51"}, L"QQ77QQ1@9#51"},
        {L"EF", {}, L""},
    };
    for (const Case& c : cases) {
        auto r = record(c.rule, c.fields);
        r->ComposeFileName();
        EXPECT_EQ(r->ComposedName, c.name) << c.rule;
    }
}

TEST_F(ComposeNameTest, ThePaperFollowsTheLibrarysStyleAndSettlesAnUnknownScale) {
    def_->Paper = MyPaper(1412, 420);
    ::TK_Library.PaperNameStyle = 3;
    auto r = record(L"T");
    r->ComposeFileName();
    EXPECT_EQ(r->ComposedName, L"A2+5.5");
    EXPECT_GT(r->PlotScale, 0);

    // A known scale measures the frame: 841 x 594 at 1 is A1.
    auto scaled = record(L"T");
    scaled->PlotScale = 1;
    scaled->ComposeFileName();
    EXPECT_EQ(scaled->ComposedName, L"A1");
    EXPECT_EQ(scaled->PlotScale, 1);
}

TEST_F(ComposeNameTest, ReadingTheTitleBlockComposesTheName) {
    ASSERT_TRUE(installedSteps_.ComposeFileName);
    Frame_TitleBlockStepsInstance().ComposeFileName = installedSteps_.ComposeFileName;
    Frame_TitleBlockStepsInstance().ReadField = [](Plot_Drawing2&, int field, std::vector<ObjectId>&) {
        return field == 1 ? std::wstring(L"S-02") : std::wstring();
    };
    auto r = record(L"A_T");
    ASSERT_TRUE(r->ReadTitleBlock());
    EXPECT_EQ(r->ComposedName, L"S-02_A1");
}

TEST(PadNumber, ZerosGoInFrontUpToTheWidth) {
    struct Case {
        long long number;
        int width;
        const wchar_t* text;
    } cases[] = {{7, 3, L"007"}, {1234, 2, L"1234"}, {-5, 3, L"0-5"},
                 {0, 0, L"0"},   {7, -2, L"7"},      {2147483657LL, 12, L"002147483657"}};
    for (const Case& c : cases) EXPECT_EQ(Txt_PadNumber(c.number, c.width), c.text) << c.number;
}

} // namespace
} // namespace framestest
