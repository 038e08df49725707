// Spreadsheet exports: the paper statistics, the paper dialog's statistics, the file list
// and the catalogue, read back from the saved workbooks with openpyxl; the messages that
// stop an export before it starts; references given back when a call fails.

#include "config/message_recorder.h"
#include "core/sandbox.h"
#include "support/xlsx_reader.h"

#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"
#include "paper/paper.h"
#include "rodozazad/excel_export.h"

#include "os/path.h"
#include "ui/user.h"
#include "xl/automation.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test exports through the automation layer, whose state xl::reset clears, and then reads the
// saved workbook back. Messages go to a recorder rather than to the screen.
class ExcelExportTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        if (HasFatalFailure()) return;
        xl::reset();
        user = MessageRecorder::install();
        // A copy of the library settings. TearDown puts back only the three fields that the tests
        // change.
        library_ = TK_Library;
        // The number of automation references held before the test. TearDown requires the same
        // number afterwards, so every reference an export takes must be given back.
        base_ = xl::outstandingReferences();
    }
    void TearDown() override {
        EXPECT_EQ(xl::outstandingReferences(), base_);
        TK_Library.CatalogueColumnTypes = library_.CatalogueColumnTypes;
        TK_Library.CatalogueColumnWidths = library_.CatalogueColumnWidths;
        TK_Library.TitleSeparator = library_.TitleSeparator;
        ui::setUser(nullptr);
        xl::reset();
        SandboxTest::TearDown();
    }

    // The workbook the last export left to the user.
    XlsxSheet saved() {
        // Reads the last saved workbook after converting its path to a Linux one. A missing
        // workbook or a read error fails the test and yields an empty sheet.
        EXPECT_FALSE(xl::savedWorkbooks().empty());
        if (xl::savedWorkbooks().empty()) return {};
        std::string path;
        EXPECT_EQ(os::toLinux(xl::savedWorkbooks().back(), path), os::Status::ok);
        XlsxSheet sheet = readXlsx(path);
        EXPECT_EQ(sheet.error, "");
        return sheet;
    }

    // A frame of the paper's size at the scale (no frame definition).
    Plot_Drawing2* frame(double width, double height, double scale) {
        // The fixture owns each frame through a unique_ptr, so the pointers handed to exports stay
        // valid as more frames are added.
        frames_.push_back(std::make_unique<Plot_Drawing2>());
        Plot_Drawing2& f = *frames_.back();
        // Only the size and scale are set; the exports derive the paper and scale texts from them.
        f.MaxPoint = {width, height};
        f.PlotScale = scale;
        return &f;
    }

    std::shared_ptr<MessageRecorder> user;
    std::vector<std::unique_ptr<Plot_Drawing2>> frames_;
    class TK_Library library_;
    long base_ = 0;
};

TEST_F(ExcelExportTest, NumberRulesOfTheSheets) {
    // unit picks the paper that counts are converted to: 1 gives A4, 2 A3, 4 A1 and 5 A0. Standard
    // sizes convert by exact powers of two, so an A4 is 1/8 of an A1 and 1/16 of an A0. The 1000 x
    // 700 sheet instead uses its area over an A4's 297 x 210 = 62370, so 700000 / 62370 ≈ 11.22.
    struct Coefficient {
        int longSide, shortSide, unit;
        double h;
        const wchar_t* format;
    } coefficients[] = {
        {420, 297, 2, 1, L"0"},
        {594, 420, 2, 2, L"0"},
        {297, 210, 4, 0.125, L"0.000"},
        {297, 210, 1, 1, L"0"},
        {1189, 841, 5, 1, L"0"},
        {297, 210, 5, 0.0625, L"0.0000"},
        {1000, 700, 1, 700000.0 / 62370, L"0.0000"},
    };
    for (const Coefficient& c : coefficients) {
        SCOPED_TRACE(testing::Message() << c.longSide << "x" << c.shortSide << " unit " << c.unit);
        MyPaper paper(c.longSide, c.shortSide);
        const double h = Excel_PaperCoefficient(paper, c.unit);
        EXPECT_DOUBLE_EQ(h, c.h);
        // The format has as many decimals as the value needs, up to four. So 0.125 takes 0.000,
        // while 11.22… is cut off at 0.0000.
        EXPECT_EQ(Excel_DecimalFormat(h), c.format);
    }
    EXPECT_EQ(Excel_DecimalFormat(6), L"0");
    EXPECT_EQ(Excel_DecimalFormat(0.4), L"0.0");
    EXPECT_EQ(Excel_DecimalFormat(2.25), L"0.00");
    // Zero takes the full four places rather than none.
    EXPECT_EQ(Excel_DecimalFormat(0), L"0.0000");
    // Scales below 1 are shown as enlargements, so 0.5 gives 2:1. Zero and negative scales give no
    // text.
    EXPECT_EQ(Excel_ScaleText(50), L"1:50");
    EXPECT_EQ(Excel_ScaleText(0.5), L"2:1");
    EXPECT_EQ(Excel_ScaleText(0), L"");
    EXPECT_EQ(Excel_ScaleText(-3), L"");
    // Column letters count without a zero digit: 27 is AA, and 702 = 26 × 26 + 26 is ZZ.
    for (auto [n, letters] :
         {std::pair{1, L"A"}, {26, L"Z"}, {27, L"AA"}, {52, L"AZ"}, {53, L"BA"}, {702, L"ZZ"}})
        EXPECT_EQ(Excel_App::ColumnLetters(n), letters) << n;
}

// Rows name papers of the list. KX_NONE matches no paper and is not counted, so A2 counts 3 and A3
// counts 1.
TEST_F(ExcelExportTest, PaperStatisticsByA3) {
    Paper_List list;
    list.push_back(std::make_unique<MyPaper>(594, 420, true));
    list.push_back(std::make_unique<MyPaper>(420, 297, true));
    // Rows in list order: the larger paper is met first; one row names no paper of the list.
    const std::wstring a2 = list[0]->GetName(), a3 = list[1]->GetName();
    // Unit 2 converts to A3, giving A3 a coefficient of 1 and A2 a coefficient of 2.
    Excel_ExportPaperCounts(nullptr, list, {a2, a3, a2, L"KX_NONE", a2}, 2);
    EXPECT_TRUE(user->boxes.empty());
    XlsxSheet s = saved();
    EXPECT_EQ(s.title, "纸张统计");
    // The title spans A1:G1, and the D2:E2 label spans the two conversion columns.
    EXPECT_TRUE(s.merges.count("A1:G1"));
    EXPECT_TRUE(s.merges.count("D2:E2"));
    const XlsxCell& a1 = s.at("A1");
    EXPECT_EQ(a1.value, "Korvix批量打印---纸张统计");
    EXPECT_TRUE(a1.bold);
    EXPECT_EQ(a1.size, "14");
    EXPECT_EQ(a1.fill, "C6E0B4");
    EXPECT_EQ(s.heights[1], 30);
    EXPECT_EQ(s.at("D2").value, "折合成A3");
    EXPECT_EQ(s.at("F2").value, "A3单价： ");
    EXPECT_EQ(s.at("F2").horizontal, "right");
    // G2 holds the unit price, 5, which every F formula refers to.
    const XlsxCell& g2 = s.at("G2");
    EXPECT_EQ(g2.value, "5");
    EXPECT_EQ(g2.format, "0.00");
    EXPECT_TRUE(g2.bold);
    EXPECT_EQ(g2.color, "FF0000");
    EXPECT_EQ(s.at("A2").fill, "FFF2CC");
    // Paper rows start at row 4. For each paper, E = count × coefficient, F = price in G2 ×
    // coefficient, and G = F × count.
    struct Row {
        const char* b;
        const char* c;
        const char* d;
        const char* e;
    } rows[] = {{"A3", "1", "1", "=C4*D4"}, {"A2", "3", "2", "=C5*D5"}};
    for (int i = 0; i < 2; ++i) {
        const std::string r = std::to_string(i + 4);
        SCOPED_TRACE("row " + r);
        EXPECT_EQ(s.at("A" + r).value, std::to_string(i + 1));
        EXPECT_EQ(s.at("A" + r).format, "00");
        EXPECT_EQ(s.at("B" + r).value, rows[i].b);
        EXPECT_EQ(s.at("C" + r).value, rows[i].c);
        EXPECT_EQ(s.at("D" + r).value, rows[i].d);
        EXPECT_EQ(s.at("D" + r).format, "0");
        EXPECT_EQ(s.at("E" + r).value, rows[i].e);
        EXPECT_EQ(s.at("F" + r).value, "=G2*D" + r);
        EXPECT_EQ(s.at("F" + r).format, "0.00");
        EXPECT_EQ(s.at("G" + r).value, "=F" + r + "*C" + r);
        EXPECT_EQ(s.at("G" + r).format, "0.00");
        EXPECT_EQ(s.at("C" + r).left, "thin");
    }
    // The totals row follows the last paper at 4 + 2 = 6 and sums each column over rows 4 to 5.
    EXPECT_EQ(s.at("A6").value, "汇 总 ");
    EXPECT_EQ(s.at("C6").value, "=SUM(C4:C5)");
    EXPECT_EQ(s.at("E6").value, "=SUM(E4:E5)");
    EXPECT_EQ(s.at("G6").value, "=SUM(G4:G5)");
    EXPECT_EQ(s.at("A6").fill, "DCDCDC");
    EXPECT_EQ(s.at("G6").fill, "DCDCDC");
    EXPECT_TRUE(s.at("A6").bold);
    EXPECT_EQ(s.heights[6], 19);
    // The heavy boxes round the count and the coefficient columns.
    EXPECT_EQ(s.at("B2").left, "medium");
    // Medium borders box the area from B2 to E6.
    EXPECT_EQ(s.at("E6").right, "medium");
    EXPECT_EQ(s.widths["A"], 8);
    EXPECT_EQ(s.widths["G"], 15);
}

// An A4 converted to A1 is 0.125, so both the coefficient column and its product column take three
// decimals.
TEST_F(ExcelExportTest, PaperStatisticsByA1ShowAnA4AsAnEighth) {
    MyPaper a4(297, 210, true);
    Excel_PaperStatistics({&a4}, {1}, 4);
    XlsxSheet s = saved();
    EXPECT_EQ(s.at("D2").value, "折合成A1");
    EXPECT_EQ(s.at("D4").value, "0.125");
    EXPECT_EQ(s.at("D4").format, "0.000");
    EXPECT_EQ(s.at("E4").format, "0.000");
}

TEST_F(ExcelExportTest, MediaStatisticsAddCopiesPerMedium) {
    // The two A3 media differ only in case and get the same display name. They make one line with
    // 3 + 2 = 5 copies.
    const std::vector<Excel_MediaRow> rows{{L"ISO_A3_(420.00_x_297.00_MM)", 3},
                                           {L"iso_a3_(420.00_x_297.00_mm)", 2},
                                           {L"ISO_A4_(297.00_x_210.00_MM)", 1}};
    Excel_ExportMediaStatistics(nullptr, rows, [](const std::wstring& name) {
        return name.find(L"A3") != std::wstring::npos ? L"A3 (420 x 297 毫米)" : L"A4 (297 x 210 毫米)";
    });
    XlsxSheet s = saved();
    EXPECT_EQ(s.title, "纸张统计");
    EXPECT_TRUE(s.merges.count("A1:E1"));
    EXPECT_EQ(s.at("B3").value, "A3 (420 x 297 毫米)");
    EXPECT_EQ(s.at("C3").value, "5");
    // D3 is red with two decimals, and E multiplies it by the copy count in C.
    EXPECT_EQ(s.at("D3").value, "5");
    EXPECT_EQ(s.at("D3").format, "0.00");
    EXPECT_EQ(s.at("D3").color, "FF0000");
    EXPECT_EQ(s.at("E3").value, "=C3*D3");
    EXPECT_EQ(s.at("B4").value, "A4 (297 x 210 毫米)");
    EXPECT_EQ(s.at("C4").value, "1");
    EXPECT_EQ(s.at("A5").value, "汇 总 ");
    EXPECT_EQ(s.at("C5").value, "=SUM(C3:C4)");
    EXPECT_EQ(s.at("E5").value, "=SUM(E3:E4)");
    EXPECT_EQ(s.at("E5").format, "0.00");

    // One medium of 3 and 2 copies: one line of 5, totals over that line.
    Excel_ExportMediaStatistics(nullptr, {rows[0], rows[1]}, [](const std::wstring&) { return L"A3"; });
    // With only one line, the totals move up to row 4 and their ranges cover only row 3.
    XlsxSheet one = saved();
    EXPECT_EQ(one.at("C3").value, "5");
    EXPECT_EQ(one.at("C4").value, "=SUM(C3:C3)");
    EXPECT_EQ(one.at("E4").value, "=SUM(E3:E3)");
}

// TitleSeparator replaces the joiner in output file names, while the title column joins title
// lines with two spaces.
TEST_F(ExcelExportTest, FileListWritesDrawingTextsAsLiteralText) {
    TK_Library.TitleSeparator = L"+";
    // 420 x 297 at 0.5 plots as 840 x 594, which is shown as A1 and 2:1. The 21000 x 14850 frame
    // at 50 is A3 at 1:50, and scale 0 leaves both the paper and the scale empty.
    Plot_Drawing2* half = frame(420, 297, 0.5);
    half->FieldText = {L"=1+1", L"001", L"L1[++}L2", L"2024-04-26", L"", L""};
    Plot_Drawing2* fifty = frame(420 * 50, 297 * 50, 50);
    fifty->FieldText = {L"001", L"A", L"=HYPERLINK(\"http://x\")", L"", L"", L""};
    Plot_Drawing2* unknown = frame(100, 100, 0);
    Excel_ExportFileList(nullptr, {{half, L"a[++}b.pdf"}, {fifty, L"2.pdf"}, {unknown, L"3.pdf"}});
    EXPECT_TRUE(user->boxes.empty());
    XlsxSheet s = saved();
    EXPECT_EQ(s.title, "文件清单");
    EXPECT_TRUE(s.merges.count("A1:H1"));
    EXPECT_EQ(s.at("A1").value, "Korvix批量打印---文件清单");
    const char* headers[] = {"序 号", "文 件 名", "纸 张", "比 例", "图 号", "版 次", "日 期", "图 名"};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(s.at(std::string(1, char('A' + k)) + "2").value, headers[k]);
    EXPECT_EQ(s.at("A3").value, "1");
    EXPECT_EQ(s.at("A3").format, "00");
    EXPECT_EQ(s.at("B3").value, "a+b.pdf");
    EXPECT_EQ(s.at("C3").value, "A1");
    EXPECT_EQ(s.at("C4").value, "A3");
    EXPECT_EQ(s.at("D3").value, "2:1");
    EXPECT_EQ(s.at("D4").value, "1:50");
    EXPECT_EQ(s.at("D5").value, "");
    // An empty scale cell is still formatted as text (@).
    EXPECT_EQ(s.at("D5").format, "@");
    EXPECT_EQ(s.at("C5").value, "");
    // Texts of the drawing stay texts.
    for (const char* cell : {"E3", "F3", "G3", "E4", "H4"}) EXPECT_EQ(s.at(cell).type, "s") << cell;
    // Column E takes the first field, F the second, G the fourth and H the third. Because the
    // cells are strings, =1+1 stays text rather than a formula, and 001 keeps its zeros.
    EXPECT_EQ(s.at("E3").value, "=1+1");
    EXPECT_EQ(s.at("F3").value, "001");
    EXPECT_EQ(s.at("G3").value, "2024-04-26");
    EXPECT_EQ(s.at("E4").value, "001");
    EXPECT_EQ(s.at("H4").value, "=HYPERLINK(\"http://x\")");
    EXPECT_EQ(s.at("H3").value, "L1  L2");
    EXPECT_FALSE(s.at("H3").bold);
    EXPECT_EQ(s.at("H3").left, "thin");
    // The widths end fitted to the content plus 5: the widest text of H is 22 characters,
    // "文 件 名" 8 (a wide character counts two), the merged title counts nothing.
    EXPECT_EQ(s.widths["H"], 27);
    // H is 22 + 5 = 27. B is 8 + 5 = 13, and A, whose header "序 号" counts 5, is 10.
    EXPECT_EQ(s.widths["B"], 13);
    EXPECT_EQ(s.widths["A"], 10);
}

// Types {0, 3, 7} give the serial, title and paper columns and nothing beyond C. Title lines are
// joined with two spaces.
TEST_F(ExcelExportTest, CatalogueFillsAndFitsItsColumns) {
    TK_Library.CatalogueColumnTypes = {0, 3, 7};
    TK_Library.CatalogueColumnWidths = {900, 900, 900};
    Plot_Drawing2* f = frame(420, 297, 1);
    f->FieldText = {L"001", L"", L"总平面[++}布置图", L"", L"", L""};
    Excel_ExportCatalogue(nullptr, {{f, L"1.pdf"}});
    XlsxSheet s = saved();
    EXPECT_EQ(s.title, "目 录");
    EXPECT_TRUE(s.merges.count("A1:C1"));
    EXPECT_EQ(s.at("A1").value, "Korvix批量打印---目 录");
    EXPECT_EQ(s.at("A2").value, "序 号");
    EXPECT_EQ(s.at("B2").value, "图 名");
    EXPECT_EQ(s.at("C2").value, "图 幅");
    EXPECT_EQ(s.at("D2").value, "");
    EXPECT_EQ(s.at("A3").value, "1");
    EXPECT_EQ(s.at("B3").value, "总平面  布置图");
    EXPECT_EQ(s.at("C3").value, "A3");
    // "总平面  布置图" is 14 wide: 14.71 + 5 cut to 19.
    EXPECT_EQ(s.widths.size(), 3u);
    // Only the three used columns get widths.
    EXPECT_EQ(s.widths["B"], 19);
}

// Each export here is stopped by its input: an empty catalogue configuration, an empty paper list,
// or no media rows.
TEST_F(ExcelExportTest, MessagesThatStopAnExportBeforeTheProgramStarts) {
    TK_Library.CatalogueColumnTypes.clear();
    TK_Library.CatalogueColumnWidths.clear();
    Plot_Drawing2* f = frame(420, 297, 1);
    Excel_ExportCatalogue(nullptr, {{f, L"1.pdf"}});
    Paper_List list;
    Excel_ExportPaperCounts(nullptr, list, {L"KX_A3"}, 2);
    Excel_ExportMediaStatistics(nullptr, {}, nullptr);
    ASSERT_EQ(user->boxes.size(), 3u);
    EXPECT_EQ(user->boxes[0].text, L"目录内容设置为空 !\n\n请先在 <图框信息录入> 中填写 <目录生成配置> !");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix打印");
    // The catalogue message uses a question icon, and the statistics messages use an information
    // icon.
    EXPECT_EQ(user->boxes[0].type, ui::MB_OK | ui::MB_ICONQUESTION);
    for (int i : {1, 2}) {
        EXPECT_EQ(user->boxes[i].text, L"无纸张可统计 !");
        EXPECT_EQ(user->boxes[i].caption, L"纸张统计");
        EXPECT_EQ(user->boxes[i].type, ui::MB_OK | ui::MB_ICONINFORMATION);
    }

    // Without the spreadsheet program only its message is shown.
    xl::setInstalled(false);
    // Without the program, the file list export shows only its message and saves nothing. With no
    // parent passed, the box is owned by the main window.
    TK_Library.CatalogueColumnTypes = {0};
    Excel_ExportFileList(nullptr, {{f, L"1.pdf"}});
    ASSERT_EQ(user->boxes.size(), 4u);
    EXPECT_EQ(user->boxes[3].text, L"未找到 Excel 软件，请先安装 Excel !");
    EXPECT_TRUE(user->boxes[3].ownedByMainWindow);
    EXPECT_TRUE(xl::savedWorkbooks().empty());
}

// failCall makes the given occurrence of an automation call fail. Whether the failure comes early
// at workbook creation or deep in the rows, the export shows one failure message, saves nothing
// and gives back every reference.
TEST_F(ExcelExportTest, AFailingCallEndsTheExportWithEveryReferenceGivenBack) {
    TK_Library.CatalogueColumnTypes = {0, 1, 7, 8};
    Plot_Drawing2* f = frame(420, 297, 1);
    // Calls early and late in the export, the first at creation of the workbook.
    for (int occurrence : {2, 3, 7, 40, 80, 120}) {
        SCOPED_TRACE(occurrence);
        user->boxes.clear();
        xl::failCall(0, occurrence);
        Excel_ExportCatalogue(nullptr, {{f, L"1.pdf"}, {f, L"2.pdf"}});
        EXPECT_EQ(xl::outstandingReferences(), base_);
        EXPECT_TRUE(xl::savedWorkbooks().empty());
        ASSERT_EQ(user->boxes.size(), 1u);
        EXPECT_EQ(user->boxes[0].text, L"导出至 Excel 失败 !");
        // Clears the injected failure and the saved list before the next occurrence is tried.
        xl::reset();
    }
    // The same export without a failure is left to the user.
    Excel_ExportCatalogue(nullptr, {{f, L"1.pdf"}, {f, L"2.pdf"}});
    // The same export without an injected failure saves exactly one workbook.
    EXPECT_EQ(xl::savedWorkbooks().size(), 1u);
}

} // namespace
