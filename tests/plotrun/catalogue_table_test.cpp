// The catalogue table drawn from the frames of the batch dialog by frame
// definition: rows and title lines, texts and their places, the grid on
// "Defpoints", layers and styles that exist already, columns without a type,
// and the button's refusal and cancelled placement.

#include "plotrun/batch2_fixture.h"

#include "config/message_recorder.h"

#include "core/cad_helper.h"
#include "rodozazad/batch_dialog2.h"
#include "rodozazad/catalogue_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace plotrun {
namespace {

// Tests draw into the fixture's database and read the result back through texts() and lines().
// These list every text and line drawn so far, so a second draw in the same test adds to what the
// first one left.
class CatalogueTest : public Batch2Test {
protected:
    // The drawn text of that content; fails when there is none.
    DrawnText textOf(const std::wstring& s) const {
        // Finds the first drawn text whose content matches exactly. EXPECT_NE records a miss
        // without stopping the test, and a default-constructed DrawnText is returned so the
        // caller's own checks fail instead of dereferencing the end iterator.
        const auto all = texts();
        auto it = std::find_if(all.begin(), all.end(), [&](const DrawnText& t) { return t.text == s; });
        EXPECT_NE(it, all.end()) << "no text " << testing::PrintToString(s);
        return it == all.end() ? DrawnText{} : *it;
    }
    // Keeps only the contents, in drawing order, so that a whole table can be compared as one
    // list.
    static std::vector<std::wstring> contents(const std::vector<DrawnText>& all) {
        std::vector<std::wstring> s;
        for (const auto& t : all) s.push_back(t.text);
        return s;
    }

    // The frames each test adds with frame(); Plot_CatalogueRowCount and Plot_DrawCatalogue read
    // them in the order they were added.
    Plot_List2 list;
};

// A joiner splits only when text comes before it on the current line. A leading joiner stays part
// of the text, and the second of two joiners in a row starts the next line. A trailing joiner
// leaves no empty line, each line is trimmed, and a blank title has no lines.
TEST(CatalogueTitleLines, SplitAtJoinersThatFollowText) {
    const struct {
        const wchar_t* title;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"L1[++}L2", {L"L1", L"L2"}},
        {L"  a  [++}  b  ", {L"a", L"b"}},
        {L"[++}X", {L"[++}X"}},
        {L"a[++}[++}b", {L"a", L"[++}b"}},
        {L"a[++}", {L"a"}},
        {L"   ", {}},
        {L"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Plot_CatalogueTitleLines(c.title), c.lines) << c.title;
}

// With the default layout each frame takes one row per title line. Its serial number and first
// field sit on its first row, and any further title lines go on the rows below.
TEST_F(CatalogueTest, DefaultsDrawSerialsNumbersTitleLinesAndTheGridOnDefpoints) {
    frame(list, 0, 0, 84100, 59400, {L"S-1", L"", L"T1"});
    frame(list, 0, 0, 84100, 59400, {L"S-2", L"", L"L1[++}L2"});
    frame(list, 0, 0, 84100, 59400, {L"S-3", L"", L"T3"});
    // The rows are 1 + 2 + 1, because the second title splits into L1 and L2.
    ASSERT_EQ(Plot_CatalogueRowCount(list), 4);
    // The insertion point is the table's top-left corner, and the rows grow downward to negative
    // y.
    Plot_DrawCatalogue(list, {0, 0, 0});

    // Each row is 1000 high and texts sit at its middle, so row r has y = -500 - 1000 r. S-3 is on
    // row 2 at -3500 because S-2 took rows 1 and 2. Centred texts use their column's midpoint, for
    // example 900 + 2300 / 2 = 2050, and titles start 1000/3 inside the column that begins at
    // 3200.
    const struct {
        const wchar_t* text;
        double x, y;
        cad::TextHorzMode horz;
    } expected[] = {
        {L"01", 450, -500, cad::TextHorzMode::center},
        {L"02", 450, -1500, cad::TextHorzMode::center},
        {L"03", 450, -3500, cad::TextHorzMode::center},
        {L"S-1", 2050, -500, cad::TextHorzMode::center},
        {L"S-2", 2050, -1500, cad::TextHorzMode::center},
        {L"S-3", 2050, -3500, cad::TextHorzMode::center},
        {L"T1", 3200 + 1000.0 / 3, -500, cad::TextHorzMode::left},
        {L"L1", 3200 + 1000.0 / 3, -1500, cad::TextHorzMode::left},
        {L"L2", 3200 + 1000.0 / 3, -2500, cad::TextHorzMode::left},
        {L"T3", 3200 + 1000.0 / 3, -3500, cad::TextHorzMode::left},
    };
    // Exactly these ten texts are drawn and nothing else.
    EXPECT_EQ(texts().size(), std::size(expected));
    // With no text layer configured, the texts go onto layer 0.
    const cad::ObjectId layer0 = db_->layerId(L"0");
    for (const auto& e : expected) {
        const DrawnText t = textOf(e.text);
        EXPECT_NEAR(t.x, e.x, 1e-6) << e.text;
        EXPECT_NEAR(t.y, e.y, 1e-6) << e.text;
        EXPECT_EQ(t.horz, e.horz) << e.text;
        EXPECT_EQ(t.vert, cad::TextVertMode::middle) << e.text;
        EXPECT_EQ(t.layer, layer0) << e.text;
    }
    {
        cad::ObjectPtr<cad::BlockTableRecord> ms(db_->modelSpaceId(), cad::OpenMode::forRead);
        // The first entity in model space is a text, so texts are appended before the grid lines.
        // Its height 300, width factor 0.8, colour 256 (by layer) and the Standard style are the
        // defaults.
        cad::ObjectPtr<cad::Text> t(ms->entityIds().front(), cad::OpenMode::forRead);
        ASSERT_TRUE(t);
        EXPECT_DOUBLE_EQ(t->height(), 300);
        EXPECT_DOUBLE_EQ(t->widthFactor(), 0.8);
        EXPECT_EQ(t->colorIndex(), 256);
        std::wstring style;
        ASSERT_TRUE(Cad_Helper::GetTextStyleName(t->textStyle(), style));
        EXPECT_EQ(style, L"Standard");
    }

    // 5 horizontal lines across the three widths, 4 vertical ones four rows high
    const auto grid = lines();
    // Four rows give 5 horizontal lines and three columns give 4 vertical ones. lines() lists the
    // horizontals first, from the top down, and then the verticals from the left.
    ASSERT_EQ(grid.size(), 9u);
    const cad::ObjectId defpoints = db_->layerId(L"Defpoints");
    ASSERT_FALSE(defpoints.isNull());
    // Defpoints did not exist before this draw, so the draw created it with colour 7.
    EXPECT_EQ(layerColour(L"Defpoints"), 7); // made here
    for (int i = 0; i < 5; ++i) {
        const DrawnLine& l = grid[std::size_t(i)];
        EXPECT_EQ((std::vector<double>{l.x1, l.y1, l.x2, l.y2}),
                  (std::vector<double>{0, -1000.0 * i, 13050, -1000.0 * i}));
    }
    // The column borders are the running sums of the default widths 900, 2300 and 9850.
    const double xs[] = {0, 900, 3200, 13050};
    for (int c = 0; c < 4; ++c) {
        const DrawnLine& l = grid[std::size_t(5 + c)];
        EXPECT_EQ((std::vector<double>{l.x1, l.y1, l.x2, l.y2}),
                  (std::vector<double>{xs[c], 0, xs[c], -4000}));
    }
    // Every grid line lies on Defpoints with colour 256, whatever layer the texts use.
    for (const DrawnLine& l : grid) {
        EXPECT_EQ(l.colour, 256);
        EXPECT_EQ(l.layer, defpoints);
    }
}

// A layer named DEFPOINTS in a different case is found and reused with its colour 5 kept. The
// configured text layer does not exist beforehand, so it is created with the configured colour 3.
TEST_F(CatalogueTest, ExistingDefpointsLayerAndStyleStayAsTheyAreAndANewLayerGetsItsSettings) {
    const cad::ObjectId defpoints = testsupport::layerNamed(db_, L"DEFPOINTS");
    Cad_Helper::SetLayerColor(defpoints, 5);
    ::TK_Library.CatalogueText.LayerName = L"目录";
    ::TK_Library.CatalogueText.LayerColor = 3;
    ::TK_Library.CatalogueText.StyleName = L"KxCat";
    frame(list, 0, 0, 84100, 59400, {L"S-1", L"", L"T1"});
    // Positions follow the insertion point: 01 sits at x = 100 + 450 and y = 200 - 500.
    Plot_DrawCatalogue(list, {100, 200, 0});
    EXPECT_EQ(layerColour(L"Defpoints"), 5);
    EXPECT_EQ(layerColour(L"目录"), 3);
    EXPECT_EQ(lines().front().layer, defpoints);
    const DrawnText t = textOf(L"01");
    EXPECT_NEAR(t.x, 550, 1e-6);
    EXPECT_NEAR(t.y, -300, 1e-6);
    EXPECT_EQ(t.layer, db_->layerId(L"目录"));

    // a second table: the style made by the first and the layer are used unchanged
    {
        // The first draw created the KxCat style with a shape font, a big font and size 300. Its
        // size is then set to 5 so the next draw shows whether an existing style gets rewritten.
        cad::ObjectId styleId;
        cad::TextStyleTable* table = nullptr;
        ASSERT_EQ(db_->getTextStyleTable(table, cad::OpenMode::forRead), cad::Status::ok);
        ASSERT_EQ(table->getAt(L"KxCat", styleId), cad::Status::ok);
        table->close();
        cad::ObjectPtr<cad::TextStyleTableRecord> style(styleId, cad::OpenMode::forWrite);
        EXPECT_EQ(style->fileName(), L"Korvix_EN.shx");
        EXPECT_EQ(style->bigFontFileName(), L"Korvix_HZ.shx");
        EXPECT_DOUBLE_EQ(style->textSize(), 300);
        EXPECT_TRUE(style->isShapeFile());
        style->setTextSize(5);
    }
    ::TK_Library.CatalogueText.LayerColor = 4;
    // A new colour configured for a layer that already exists must not be applied to it.
    Plot_DrawCatalogue(list, {0, 0, 0});
    EXPECT_EQ(layerColour(L"目录"), 3);
    cad::TextStyleTable* table = nullptr;
    ASSERT_EQ(db_->getTextStyleTable(table, cad::OpenMode::forRead), cad::Status::ok);
    cad::ObjectId styleId;
    EXPECT_EQ(table->getAt(L"KxCat", styleId), cad::Status::ok);
    table->close();
    cad::ObjectPtr<cad::TextStyleTableRecord> style(styleId, cad::OpenMode::forRead);
    // The size is still 5, so the second draw used the style as it found it.
    EXPECT_DOUBLE_EQ(style->textSize(), 5);
}

// The column types seen here are: 3 draws the title lines, 5 the fifth field as typed with its
// joiner kept, 7 the paper in short form, 8 the scale and 2 the second field. No column has the
// serial number type, so no numbers appear.
TEST_F(CatalogueTest, TitlesFieldsPapersAndScalesAsTheirColumnsShowThem) {
    ::TK_Library.CatalogueColumnWidths = {1000, 1000, 1000, 1000, 1000};
    ::TK_Library.CatalogueColumnTypes = {3, 5, 7, 8, 2};
    // The paper name of frame a is shown in its short form, A2+3/4.
    Plot_Drawing2* a = frame(list, 0, 0, 84100, 59400, {L"", L"", L"[++}X", L"", L"e[++}f"});
    a->PaperName = L"KX_A2_Plus_1+3-4";
    // A scale of 0.5 is shown as 2:1.
    Plot_Drawing2* b = frame(list, 0, 0, 84100, 59400, {L"", L"B1", L"  a  [++}  b  "}, 0.5);
    frame(list, 0, 0, 84100, 59400, {}); // an empty title still takes a row
    // There are four rows: one for a (its only title line keeps the leading joiner), two for b,
    // and one for the empty title.
    ASSERT_EQ(Plot_CatalogueRowCount(list), 4);
    Plot_DrawCatalogue(list, {0, 0, 0});
    EXPECT_EQ(contents(texts()), (std::vector<std::wstring>{L"[++}X", L"e[++}f", L"A2+3/4", L"1:100", L"a",
                                                            L"b", L"A1", L"2:1", L"B1", L"A1", L"1:100"}));
    // b is on b's second row. B1, in the fifth column, sits at x = 4000 + 1000 / 2 on b's first
    // row.
    EXPECT_NEAR(textOf(L"b").y, -2500, 1e-6);
    EXPECT_NEAR(textOf(L"B1").x, 4500, 1e-6);
    EXPECT_NEAR(textOf(L"B1").y, -1500, 1e-6);
    (void)b;
}

// Types index the columns. With three widths and types {0, 99}, only type 0 draws anything, and it
// draws the serial number. Type 99 and the column beyond the type list stay empty, but the grid
// still covers all three columns with 2 horizontal and 4 vertical lines.
TEST_F(CatalogueTest, ColumnsWithoutATypeStayEmptyAndGridOffDrawsTextsOnly) {
    ::TK_Library.CatalogueColumnWidths = {900, 2300, 500};
    ::TK_Library.CatalogueColumnTypes = {0, 99};
    frame(list, 0, 0, 84100, 59400, {L"S-1", L"", L"T1"});
    Plot_DrawCatalogue(list, {0, 0, 0});
    EXPECT_EQ(contents(texts()), (std::vector<std::wstring>{L"01"}));
    EXPECT_EQ(lines().size(), 2u + 4u);

    ::TK_Library.CatalogueColumnTypes = {0, 1, 3, 4, 5, 6};
    ::TK_Library.CatalogueBorders = 0;
    // This draw adds three texts to the 01 left by the first draw, and with borders set to 0 it
    // adds no lines.
    Plot_DrawCatalogue(list, {0, -5000, 0});
    EXPECT_EQ(lines().size(), 6u);
    EXPECT_EQ(texts().size(), 4u);
}

TEST_F(CatalogueTest, ButtonRefusesAnEmptyWidthListAndCancelledPlacementDrawsNothing) {
    auto user = MessageRecorder::install();
    Dlg_ZUzuz2 dlg;
    ASSERT_TRUE(dlg.CreateModeless(nullptr));
    // Points the global plot setting at this dialog's setting. It is reset at the end so later
    // tests don't reach a destroyed dialog.
    App_CurPlotSetting = &dlg.Setting;
    frame(dlg.Frames, 0, 0, 84100, 59400, {L"S-1", L"", L"T1"});

    ::TK_Library.CatalogueColumnWidths.clear();
    // This point is never asked for: the empty width list stops the button with a message, and no
    // point prompt appears.
    type({L"0,0"});
    dlg.OnCatalogue();
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"目录内容设置为空 !\n\n请先在 <图框信息录入> 中填写 <目录生成配置> !");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix打印");
    EXPECT_FALSE(saw(L"选择插入点："));

    ::TK_Library.CatalogueColumnWidths = {900, 2300, 9850};
    // Cancelling at the prompt draws nothing and leaves no editor command running.
    type({L"@move 10,10", L"^C"});
    dlg.OnCatalogue();
    EXPECT_TRUE(saw(L"选择插入点："));
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(dlg.editorCommandActive());

    // With a point given, 01 sits at x = 1000 + 450 and y = 2000 - 500. One row of three columns
    // gives 2 + 4 lines.
    type({L"@move 10,10", L"1000,2000"});
    dlg.OnCatalogue();
    EXPECT_NEAR(textOf(L"01").x, 1450, 1e-6);
    EXPECT_NEAR(textOf(L"01").y, 1500, 1e-6);
    EXPECT_EQ(lines().size(), 2u + 4u);
    // The window, the global setting pointer and the message recorder are all released so that
    // later tests don't see them.
    dlg.destroyWindow();
    App_CurPlotSetting = nullptr;
    ui::setUser(nullptr);
}

} // namespace
} // namespace plotrun
