// Plot-style tables: the fresh tables byte for byte, the lineweight rewrite,
// an outside reader, and the tables written where they are missing.

#include "plotcfg_sandbox.h"

#include "paper/plotcfg_ctb.h"

namespace {

class PlotCfgCtb : public PlotCfgSandbox {};

// Indices of the lines that differ between two texts of the same line count.
std::vector<std::size_t> differingLines(const std::vector<std::string>& a,
                                        const std::vector<std::string>& b) {
    // Compares only up to the shorter text, so callers first assert equal line counts.
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) result.push_back(i);
    return result;
}

TEST_F(PlotCfgCtb, FreshBlackTableMatchesItsGoldenFile) {
    const std::wstring path = L"C:\\Plot\\Plot Styles\\黑白.ctb";
    ASSERT_TRUE(PlotCfg_WriteCtb(path, PlotCfg_CtbBlackWhite, PlotCfg_ChoiceObjectLineweight));
    const std::string text = slurp(path);
    EXPECT_EQ(text, fixture("blackwhite_fresh.ctb"));
    // The golden table is 4868 lines.
    EXPECT_EQ(lines(text).size(), 4868u);
}

TEST_F(PlotCfgCtb, KindsDifferOnlyInColourAndPolicy) {
    const std::vector<std::string> black = lines(fixture("blackwhite_fresh.ctb"));
    struct {
        int Kind;
        const char* Colour;
        const char* Policy;
    } const kinds[] = {{2, "-1006632961", "1"}, {3, "-1023409921", "5"}, {7, "-1023409921", "5"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.Kind);
        const std::wstring path = L"C:\\Plot\\t.ctb";
        ASSERT_TRUE(PlotCfg_WriteCtb(path, k.Kind, PlotCfg_ChoiceObjectLineweight));
        const std::vector<std::string> table = lines(slurp(path));
        ASSERT_EQ(table.size(), black.size());
        const std::string policy = std::string("  color_policy=") + k.Policy;
        // Kinds with colour policy 5 share the black table's policy, so only each style's colour
        // and mode colour lines differ: 2 x 255 = 510. Policy 1 adds the policy line: 3 x 255 =
        // 765.
        const std::size_t expectedCount = policy == "  color_policy=5" ? 510u : 765u;
        const std::vector<std::size_t> changed = differingLines(black, table);
        EXPECT_EQ(changed.size(), expectedCount);
        for (std::size_t i : changed) {
            const std::string& line = table[i];
            EXPECT_TRUE(line == std::string("  color=") + k.Colour ||
                        line == std::string("  mode_color=") + k.Colour || line == policy)
                << line;
        }
    }
}

TEST_F(PlotCfgCtb, LineweightRewriteChangesOnlyTheLineweightLines) {
    const std::wstring path = L"C:\\Plot\\Plot Styles\\蓝白.ctb";
    ASSERT_TRUE(PlotCfg_WriteCtb(path, PlotCfg_CtbBlueWhite, PlotCfg_ChoiceObjectLineweight));
    const std::vector<std::string> fresh = lines(slurp(path));
    // Choice 5 ("0.25 mm") writes lineweight value 6 into each style. The fresh table's value 0
    // means object lineweight.
    ASSERT_TRUE(PlotCfg_WriteCtb(path, PlotCfg_CtbBlueWhite, 5)); // "0.25 mm"
    const std::vector<std::string> rewritten = lines(slurp(path));
    ASSERT_EQ(rewritten.size(), 4868u);
    const std::vector<std::size_t> changed = differingLines(fresh, rewritten);
    ASSERT_EQ(changed.size(), 255u);
    for (std::size_t i : changed) {
        EXPECT_EQ(fresh[i], "  lineweight=0");
        EXPECT_EQ(rewritten[i], "  lineweight=6");
    }
    // Rewriting the lineweight keeps the blue-white colour of every style.
    EXPECT_EQ(std::count(rewritten.begin(), rewritten.end(), "  color=-1023409921"), 255);
}

TEST(PlotCfgCtbChoices, ItemsAndValues) {
    const wchar_t* const items[] = {L"自行编辑", L"0.05 mm", L"0.10 mm", L"0.15 mm", L"0.20 mm", L"0.25 mm",
                                    L"对象线宽", L"0.30 mm", L"0.35 mm", L"0.40 mm", L"0.45 mm", L"0.50 mm"};
    // Choices 0 (own editing) and 6 (object lineweight) both give value 0. The sizes give 2 to 11.
    const int values[] = {0, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11};
    for (int choice = 0; choice < PlotCfg_ChoiceCount; ++choice) {
        EXPECT_EQ(PlotCfg_LineweightChoiceText(choice), items[choice]);
        EXPECT_EQ(PlotCfg_LineweightValue(choice), values[choice]);
    }
    // A remembered choice out of range keeps each object's own lineweight.
    EXPECT_EQ(PlotCfg_LineweightValue(12), 0);
    EXPECT_EQ(PlotCfg_LineweightValue(-1), 0);
    EXPECT_EQ(PlotCfg_CtbFileName(1), L"黑白.ctb");
    EXPECT_EQ(PlotCfg_CtbFileName(2), L"彩色.ctb");
    EXPECT_EQ(PlotCfg_CtbFileName(3), L"蓝白.ctb");
    // Kind 0 falls back to the same file name as kind 3.
    EXPECT_EQ(PlotCfg_CtbFileName(0), L"蓝白.ctb");
}

TEST_F(PlotCfgCtb, OutsideReaderFinds255Styles) {
    const std::wstring path = L"C:\\Plot\\彩色.ctb";
    // The colour table plots objects in their own colour, which the reader
    // reports as the object colour (no fixed colour).
    // "0.50 mm": the styles name the last entry of the lineweight table, which
    // the table numbers from 1 (the reader's own lineweight lookup counts from 0).
    ASSERT_TRUE(PlotCfg_WriteCtb(path, PlotCfg_CtbColour, 11));
    // The outside reader reads the table body: the header line is dropped.
    const std::string script = R"PY(
import sys
from ezdxf.addons import acadctb
text = open(sys.argv[1], encoding='gbk').read()
assert text.startswith('PIAFILEVERSION_2.0,PC3VER1\n')
body = text.split('\n', 1)[1]
parser = acadctb.PlotStyleFileParser(body)
styles = parser.get('plot_style', {})
ctb = acadctb.ColorDependentPlotStyles()
ctb.parse(body)
s1, s255 = ctb[1], ctb[255]
print(len(styles), len(parser.get('aci_table', {})), s1.name, s255.localized_name, s1.lineweight,
      ctb.lineweights[10], s1.color, s1.has_object_color(), ctb.apply_factor, len(ctb.lineweights))
)PY";
    // The script is saved in the test folder and run by the system Python with the ezdxf library.
    const std::string scriptPath = dir_ + "/read_ctb.py";
    std::ofstream(scriptPath) << script;
    // The path is quoted for the shell, and stderr is merged so a Python error appears in the
    // compared output. The script reads the file as GBK.
    const std::string out = run("/usr/bin/python3 " + scriptPath + " '" + linuxPath(path) + "' 2>&1");
    // In print order: 255 styles, 255 colour entries, the names of styles 1 and 255, lineweight
    // 11, its 0.5 mm entry, no fixed colour, object colour used, no lineweight scaling, and 11
    // lineweights.
    EXPECT_EQ(out, "255 255 Color_1 Color_255 11 0.5 None True False 11\n");
}

TEST_F(PlotCfgCtb, UnwritableTableIsReported) {
    const std::wstring path = L"C:\\Plot\\Plot Styles\\黑白.ctb";
    // A folder at the file's path makes the write fail.
    ASSERT_EQ(os::createFolder(path), os::Status::ok); // a folder where the file goes
    EXPECT_FALSE(PlotCfg_WriteCtb(path, PlotCfg_CtbBlackWhite, 6));
    // The failure is shown in exactly one information box that names the path.
    ASSERT_EQ(user_->Boxes.size(), 1u);
    EXPECT_EQ(user_->Boxes[0].Text, L"文件\n\nC:\\Plot\\Plot Styles\\黑白.ctb\n\n写入操作有误!");
    EXPECT_EQ(user_->Boxes[0].Caption, L"Korvix打印样式文件写入");
    EXPECT_EQ(user_->Boxes[0].Type & ui::MB_ICONMASK, ui::MB_ICONINFORMATION);
}

TEST_F(PlotCfgCtb, ReadOnlyTableIsRewritten) {
    const std::wstring path = L"C:\\Plot\\Plot Styles\\黑白.ctb";
    ASSERT_EQ(os::writeFile(path, "old"), os::Status::ok);
    ASSERT_EQ(os::setReadOnly(path, true), os::Status::ok);
    // A read-only table is overwritten with the fresh content.
    EXPECT_TRUE(PlotCfg_WriteCtb(path, PlotCfg_CtbBlackWhite, 6));
    EXPECT_EQ(slurp(path), fixture("blackwhite_fresh.ctb"));
}

// D holds only 黑白.ctb, which is kept. The other two tables are written into E, the last folder
// searched. Each table written resets its remembered choice to 6, while 黑白 keeps its 3.
TEST_F(PlotCfgCtb, MissingTablesAreWrittenIntoTheLastFolderWalked) {
    App_PrinterStyleFolders = L"D:\\Styles;E:\\Styles";
    ASSERT_EQ(os::createFolder(L"D:\\Styles"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"D:\\Styles\\黑白.ctb", "mine"), os::Status::ok);
    ZUzuz_Config.StyleLineweightChoice[Cfg_StyleBlackWhite] = 3;

    PlotCfg_EnsureDefaultCtbFiles();
    EXPECT_EQ(slurp(L"D:\\Styles\\黑白.ctb"), "mine");
    EXPECT_FALSE(os::exists(L"E:\\Styles\\黑白.ctb"));
    EXPECT_FALSE(os::exists(L"D:\\Styles\\彩色.ctb"));
    const std::vector<std::string> colour = lines(slurp(L"E:\\Styles\\彩色.ctb"));
    ASSERT_EQ(colour.size(), 4868u);
    // The colour line at the same position shows that the two tables written are different kinds.
    EXPECT_EQ(colour[263 + 5], "  color=-1006632961");
    EXPECT_EQ(lines(slurp(L"E:\\Styles\\蓝白.ctb"))[263 + 5], "  color=-1023409921");
    EXPECT_EQ(ZUzuz_Config.StyleLineweightChoice[Cfg_StyleBlackWhite], 3);
    EXPECT_EQ(ZUzuz_Config.StyleLineweightChoice[Cfg_StyleColour], 6);
    EXPECT_EQ(ZUzuz_Config.StyleLineweightChoice[Cfg_StyleBlueWhite], 6);
    EXPECT_TRUE(user_->Boxes.empty());
}

// With all three tables in D, E is never created and the empty files stay as they are. No
// remembered choice is reset, since that happens only when a table is written.
TEST_F(PlotCfgCtb, AllTablesInTheFirstFolderStopTheWalk) {
    App_PrinterStyleFolders = L"D:\\Styles;E:\\Styles";
    for (const wchar_t* name : {L"D:\\Styles\\黑白.ctb", L"D:\\Styles\\彩色.ctb", L"D:\\Styles\\蓝白.ctb"})
        touch(name);
    PlotCfg_EnsureDefaultCtbFiles();
    EXPECT_FALSE(os::exists(L"E:\\Styles"));
    EXPECT_EQ(slurp(L"D:\\Styles\\黑白.ctb"), "");
    EXPECT_EQ(ZUzuz_Config.StyleLineweightChoice[Cfg_StyleColour], 0);
}

// When no listed folder exists, only the first is created and all three tables go there.
TEST_F(PlotCfgCtb, WithoutAnyExistingStyleFolderTheFirstListedOneIsMade) {
    App_PrinterStyleFolders = L"D:\\Gone\\Styles;E:\\Gone\\Styles";
    PlotCfg_EnsureDefaultCtbFiles();
    for (const wchar_t* name :
         {L"D:\\Gone\\Styles\\黑白.ctb", L"D:\\Gone\\Styles\\彩色.ctb", L"D:\\Gone\\Styles\\蓝白.ctb"})
        EXPECT_EQ(lines(slurp(name)).size(), 4868u);
    EXPECT_FALSE(os::exists(L"E:\\Gone"));
    EXPECT_TRUE(user_->Boxes.empty());

    // An empty list names no folder: nothing is written anywhere.
    App_PrinterStyleFolders = L"";
    ZUzuz_Config.StyleLineweightChoice[Cfg_StyleColour] = 2;
    // An empty folder list writes nothing and keeps the remembered choice.
    PlotCfg_EnsureDefaultCtbFiles();
    EXPECT_FALSE(os::exists(L"C:\\黑白.ctb"));
    EXPECT_EQ(ZUzuz_Config.StyleLineweightChoice[Cfg_StyleColour], 2);
}

} // namespace
