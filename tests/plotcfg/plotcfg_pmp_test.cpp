// Paper files: media names, the file of every format and margin byte for
// byte, and the numbering of the entries.

#include "plotcfg_sandbox.h"

#include "paper/plotcfg_pc3.h"
#include "paper/plotcfg_pmp.h"

#include <regex>

namespace {

// Each test gets a fresh sandbox with empty settings and a recording user.
class PlotCfgPmp : public PlotCfgSandbox {};

// One naming case: paper sides W by H, whether the sheet is enlarged by the margin M, and the
// expected media name, description name and printable area.
struct NamesCase {
    double W, H;
    bool Enlarge;
    double M;
    const char* Name;
    const char* DescName;
    double Area;
};

// With Enlarge and margin 5, 841 by 594 grows to 851 by 604, its window is (5,5) to (846,599), and
// the area stays 841*594=499554. Without Enlarge the window shrinks to 831 by 584, giving 485304.
// For 20 by 200 with margin 10 the width left is 20-2*10=0.
TEST(PlotCfgMediaNames, NamesOfTheEntries) {
    const NamesCase cases[] = {
        {841, 594, false, 0, "P_(841.00_x_594.00_MM)",
         "P_841.00W_x_594.00H_-_(0.00,_0.00)_x_(841.00,_594.00)_=499554.00_MM", 499554},
        {594, 841, false, 0, "P_(594.00_x_841.00_MM)",
         "P_594.00W_x_841.00H_-_(0.00,_0.00)_x_(594.00,_841.00)_=499554.00_MM", 499554},
        {841, 594, true, 5, "P_(851.00_x_604.00_MM)",
         "P_851.00W_x_604.00H_-_(5.00,_5.00)_x_(846.00,_599.00)_=499554.00_MM", 499554},
        {841, 594, false, 5, "P_(841.00_x_594.00_MM)",
         "P_841.00W_x_594.00H_-_(5.00,_5.00)_x_(836.00,_589.00)_=485304.00_MM", 485304},
        // JPG A1 magnified by 2 with margin -5 (10 after magnification).
        {1682, 1188, false, 10, "P_(1682.00_x_1188.00_MM)",
         "P_1682.00W_x_1188.00H_-_(10.00,_10.00)_x_(1672.00,_1178.00)_=1941216.00_MM", 1941216},
        // Margins that leave no printable area become 0.
        {20, 20, false, 15, "P_(20.00_x_20.00_MM)",
         "P_20.00W_x_20.00H_-_(0.00,_0.00)_x_(20.00,_20.00)_=400.00_MM", 400},
        {20, 200, false, 10, "P_(20.00_x_200.00_MM)",
         "P_20.00W_x_200.00H_-_(0.00,_0.00)_x_(20.00,_200.00)_=4000.00_MM", 4000},
    };
    for (const NamesCase& c : cases) {
        const PlotCfg_Media media = PlotCfg_MediaNames(c.W, c.H, c.Enlarge, c.M);
        EXPECT_EQ(media.Name, c.Name);
        EXPECT_EQ(media.DescName, c.DescName);
        EXPECT_DOUBLE_EQ(media.Area, c.Area);
    }
}

// One paper-file case: format, paper sides, a signed margin and the image-magnify slider.
struct PmpCase {
    const char* Golden;
    int Format;
    std::vector<std::pair<int, int>> Papers;
    int Margin;
    int Magnify;
};

TEST_F(PlotCfgPmp, PaperFileOfEveryFormatAndMarginMatchesItsGoldenFile) {
    // One driver per format, made once and shared by all cases.
    for (const wchar_t* driver : {L"C:\\Drv2\\pdfplot16.hdi", L"C:\\Drv2\\dwfplot16.hdi",
                                  L"C:\\Drv2\\raster16.hdi", L"C:\\Drv2\\hpgl250.hdi", L"C:\\Drv2\\ps16.hdi"})
        touch(driver);
    const PmpCase cases[] = {
        {"pdf_margin0.pmp", 0, {{841, 594}, {500, 500}}, 0, 10},
        {"pdf_margin+5.pmp", 0, {{594, 841}}, 5, 10},
        {"pdf_margin-5.pmp", 0, {{841, 594}}, -5, 10},
        {"pdf_margin-15_tiny.pmp", 0, {{20, 20}, {841, 594}}, -15, 10},
        {"dwf.pmp", 1, {{841, 594}}, 0, 10},
        {"jpg_magnify10_margin-5.pmp", 2, {{841, 594}}, -5, 10},
        {"png_magnify0.pmp", 3, {{841, 594}}, 3, 0},
        {"plt_margin+5.pmp", 4, {{841, 594}, {500, 500}}, 5, 10},
        {"eps.pmp", 5, {{841, 594}, {500, 500}}, 0, 10},
    };
    for (const PmpCase& c : cases) {
        SCOPED_TRACE(c.Golden);
        settings_.OutputFormat = c.Format;
        settings_.Margin = c.Margin;
        ZUzuz_Config.ImageMagnifySlider = c.Magnify;
        Paper_List list;
        // The paper list is rebuilt on every pass, so entries from earlier cases cannot carry
        // over.
        for (const auto& [a, b] : c.Papers) list.push_back(std::make_unique<MyPaper>(a, b));
        ASSERT_TRUE(PlotCfg_WritePlotterFiles(list));
        EXPECT_EQ(slurp(std::wstring(DescFolder) + L"\\" + PlotCfg_PmpFileName(c.Format)), fixture(c.Golden));
    }
}

// The landscape paper gives two entries, itself and a rotated copy whose local name gains T. The
// square paper gives only one, so numbering stops at 2.
TEST_F(PlotCfgPmp, LocalNamesAreTheInternalNamesAndRotatedEntriesEndInT) {
    Paper_List list = papers({{841, 594}, {500, 500}});
    ASSERT_EQ(list[1]->GetName(), L"KX_B2_Plus_500");
    const std::wstring path = std::wstring(DescFolder) + L"\\K_PDF.pmp";
    // The pmp is written directly with an explicit path and driver, without the folder search.
    ASSERT_TRUE(PlotCfg_WritePmp(list, path, L"C:\\Drv2\\pdfplot16.hdi"));
    const std::string text = slurp(path);
    EXPECT_NE(text.find("0{\ncaps_type=2\nname=\"P_(841.00_x_594.00_MM)\nlocalized_name=\"KX_A1\n"),
              std::string::npos);
    EXPECT_NE(text.find("1{\ncaps_type=2\nname=\"P_(594.00_x_841.00_MM)\nlocalized_name=\"KX_A1T\n"),
              std::string::npos);
    EXPECT_NE(text.find("2{\ncaps_type=2\nname=\"P_(500.00_x_500.00_MM)\nlocalized_name=\"KX_B2_Plus_500\n"),
              std::string::npos);
    EXPECT_EQ(text.find("3{"), std::string::npos);
}

// Each of the 21 standard papers gives two entries, 42 in all. Every block must number them 0 to
// 41, for 3*42=126 numbered lines.
TEST_F(PlotCfgPmp, TheStandardListGives42EntriesNumberedAlikeInEveryBlock) {
    Paper_List list;
    Paper_FillStandardList(list);
    ASSERT_EQ(list.size(), 21u);
    settings_.OutputFormat = 4; // PLT has the third block of entries, size_names
    const std::wstring path = std::wstring(DescFolder) + L"\\K_PLT.pmp";
    ASSERT_TRUE(PlotCfg_WritePmp(list, path, L"C:\\Drv2\\hpgl250.hdi"));

    const std::regex entry("^([0-9]+)\\{$");
    std::vector<std::string> block; // the block each entry stands in
    std::vector<int> numbers;
    std::vector<std::string> open;
    for (const std::string& line : lines(slurp(path))) {
        std::smatch m;
        // The enclosing block is read before this entry's own brace is pushed, so open.back() is
        // still the block around it.
        if (std::regex_match(line, m, entry)) {
            block.push_back(open.back());
            numbers.push_back(std::stoi(m[1]));
        }
        if (!line.empty() && line.back() == '{') open.push_back(line);
        if (line == "}") open.pop_back();
    }
    // Every opened brace must be closed again.
    EXPECT_TRUE(open.empty());
    ASSERT_EQ(numbers.size(), 126u);
    const char* const blocks[] = {"size{", "description{", "size_names{"};
    for (int b = 0; b < 3; ++b) {
        for (int n = 0; n < 42; ++n) {
            EXPECT_EQ(numbers[b * 42 + n], n);
            EXPECT_EQ(block[b * 42 + n], blocks[b]);
        }
    }
}

TEST_F(PlotCfgPmp, PathsAndLocalNamesAreWrittenInTheAnsiCodePage) {
    // The golden files name paths with Chinese folders; their bytes are GBK.
    const std::string golden = fixture("pdf_margin0.pmp");
    EXPECT_NE(golden.find(
                  "user_defined_model_pathname=\"C:\\Plot\\\xBB\xE6\xCD\xBC\xD2\xC7\\PMP Files\\K_PDF.pmp\n"),
              std::string::npos);
}

} // namespace
