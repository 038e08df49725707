// The frame library: its records and defaults, the naming-rule check, the
// library file with its version gates and damaged input, import, export and
// the numbering write-back, and the paper names that follow its style.
#include "frames/tk_library.h"

#include "frames/frame_records.h"

#include "config/config_sandbox.h"

#include "core/app_folders.h"
#include "core/settings_storage.h"
#include "paper/paper_names.h"

#include "cad/command_line.h"

#include "os/clock.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"

#include "ui/user.h"
#include "ui/wnd.h"

#include <gtest/gtest.h>

#include <deque>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Library = class TK_Library;

// Answers message boxes from a queue (the box's default when empty) and file
// dialogs with one path; keeps what it was shown.
class LibraryUser : public ui::User {
public:
    // Records every box, then answers with the next queued value; an empty queue gives nullopt,
    // which leaves the box at its default.
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        if (answers.empty()) return std::nullopt;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Every file dialog gets the same path; a null path stands for a cancelled dialog, as the
    // import test relies on.
    std::optional<std::wstring> file(const ui::FileDialogRequest& request) override {
        files.push_back(request);
        return path;
    }
    std::deque<int> answers;
    std::optional<std::wstring> path;
    std::vector<ui::MessageBoxRequest> boxes;
    std::vector<ui::FileDialogRequest> files;
};

// The configuration sandbox (data folder ready) with the library at its
// defaults, a shared folder for imports and exports, and the scripted user.
class TkLibraryTest : public ConfigSandbox {
protected:
    // Clears the remembered last folder and creates C:\share for imports and exports, then resets
    // the global library before the scripted user is installed.
    void SetUp() override {
        ConfigSandbox::SetUp();
        if (HasFatalFailure()) return;
        App_LastFileFolder.clear();
        ASSERT_EQ(os::createFolders(L"C:\\share"), os::Status::ok);
        ::TK_Library = Library();
        user_ = std::make_shared<LibraryUser>();
        ui::setUser(user_);
    }
    // Detaches the user and resets the global library so the next test starts from the defaults.
    void TearDown() override {
        ui::setUser(nullptr);
        ::TK_Library = Library();
        ConfigSandbox::TearDown();
    }

    // Each line, the last included, is followed by CR LF, as in the library file.
    static std::string join(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) text += line + "\r\n";
        return text;
    }
    // Inverse of join: text after the last CR LF is not returned but flagged by the expectation,
    // so every stored file must end in CR LF.
    static std::vector<std::string> split(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t at = 0;
        for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        EXPECT_EQ(at, text.size()) << "the text ends in CR LF";
        return lines;
    }
    // The classic locale keeps "." as the decimal point whatever the global locale is.
    static std::string written(const Library& library) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        library.Write(out);
        return out.str();
    }
    // Feeds the text to the global library's Read; merge is passed through.
    static void read(const std::string& text, bool merge = false) {
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        ::TK_Library.Read(in, merge);
    }
    // A definition with only its block name and sort priority set.
    static std::shared_ptr<TK_Customization> definition(const std::wstring& block, int priority = 1) {
        auto d = std::make_shared<TK_Customization>();
        d->BlockName = block;
        d->SortPriority = priority;
        return d;
    }
    // Flat extents at z = 0.
    static cad::Extents3d box(double x0, double y0, double x1, double y1) {
        cad::Extents3d e;
        e.set({x0, y0, 0}, {x1, y1, 0});
        return e;
    }
    // The block names in the library's definition order.
    static std::vector<std::wstring> blockNames() {
        std::vector<std::wstring> names;
        for (const auto& d : ::TK_Library.Definitions) names.push_back(d->BlockName);
        return names;
    }

    std::shared_ptr<LibraryUser> user_;
};

// The 40 lines of a default library: 0 the version, 1 the definition count, whose definitions
// follow it; 17-24 the width and type arrays, each behind its count; 25-29 the numbering flag,
// prefix, start, suffix and digit count ("<><" stores an empty text); 36-37 the naming rule and
// separator; 38 the paper name style and 39 one more value.
const std::vector<std::string> kDefaultLines = {"20240426",
                                                "0",
                                                "Standard",
                                                "Korvix_EN.shx",
                                                "Korvix_HZ.shx",
                                                "300",
                                                "0.8",
                                                "1",
                                                "300",
                                                "0.8",
                                                "256",
                                                "0",
                                                "1",
                                                "Continuous",
                                                "-3",
                                                "1",
                                                "1000",
                                                "3",
                                                "900",
                                                "2300",
                                                "9850",
                                                "3",
                                                "0",
                                                "1",
                                                "3",
                                                "0",
                                                "<><",
                                                "1",
                                                "_",
                                                "2",
                                                "0",
                                                "0",
                                                "0",
                                                "0",
                                                "0",
                                                "0",
                                                "A_B_T_C",
                                                "+",
                                                "0",
                                                "0"};

// Offsets inside the 58 lines of a stored definition.
constexpr std::size_t kDefPlotRange = 49;
// The dynamic block flag follows the four plot range values at offsets 49-52.
constexpr std::size_t kDefDynamicFlag = 53;
// The fourth stamp's four values close the definition at offsets 54-57.
constexpr std::size_t kDefFourthStamp = 54;
constexpr std::size_t kDefLines = 58;

// ---- records and the rule check -----------------------------------------------

TEST_F(TkLibraryTest, NewDefinitionAndClear) {
    // A default definition passes the rule check, and the message, set to "old" first, is cleared.
    const TK_Customization fresh;
    EXPECT_EQ(fresh.SortPriority, 1);
    EXPECT_EQ(fresh.Paper.LongSide, 297);
    EXPECT_FALSE(fresh.Paper.Standard);
    std::wstring message = L"old";
    EXPECT_TRUE(TkLib_CheckNamingRule(fresh, message, true));
    EXPECT_EQ(message, L"");

    // Clear drops the definitions and both column arrays but keeps the numbering, centre fields,
    // separator, paper style and catalogue text.
    Library& lib = ::TK_Library;
    lib.Definitions = {definition(L"TK-A1")};
    const std::shared_ptr<TK_Customization> heldByFrame = lib.Definitions[0];
    lib.NumberPrefix = L"P";
    lib.CentreFields[2] = 1;
    lib.TitleSeparator = L"/";
    lib.PaperNameStyle = 4;
    lib.CatalogueText.LayerName = L"目录";
    lib.Clear();
    EXPECT_TRUE(lib.Definitions.empty());
    EXPECT_TRUE(lib.CatalogueColumnWidths.empty());
    EXPECT_TRUE(lib.CatalogueColumnTypes.empty());
    EXPECT_EQ(lib.NumberPrefix, L"P");
    EXPECT_EQ(lib.CentreFields[2], 1);
    EXPECT_EQ(lib.TitleSeparator, L"/");
    EXPECT_EQ(lib.PaperNameStyle, 4);
    EXPECT_EQ(lib.CatalogueText.LayerName, L"目录");
    // Definitions are shared, so a copy held elsewhere keeps its object after Clear.
    EXPECT_EQ(heldByFrame->BlockName, L"TK-A1"); // a frame's own share outlives the library's
}

// listed picks the wording: "图框信息录入时未录入" when true, "未点取" when false. T never needs a range,
// lowercase letters are not checked, "AA" alone asks nothing while "AAA" and "ABBA" need A's
// range, and the first letter lacking a range is the one reported.
TEST(TkLibraryRule, NamingRuleAgainstEnteredRanges) {
    const std::wstring listedA = L"文件命名中包含图号(A)，但图框信息录入时未录入图号范围";
    const std::wstring entryA = L"文件命名中包含图号(A)，但未点取图号(A)范围";
    struct Case {
        std::wstring rule;
        std::wstring entered; // fields with a range
        bool listed;
        bool ok;
        std::wstring message;
    } cases[] = {
        {L"A_B_T_C", L"C", true, false, listedA}, // A is named although B is missing too
        {L"A_T", L"C", false, false, entryA},
        {L"AA_T", L"", false, true, L""},
        {L"a_t", L"", false, true, L""},
        {L"AAA", L"", false, false, entryA},
        {L"AAA", L"A", false, true, L""},
        {L"ABBA", L"", false, false, entryA},
        {L"BAAB", L"", true, false, L"文件命名中包含版次(B)，但图框信息录入时未录入版次范围"},
        {L"CAAC", L"C", false, true, L""},
        {L"D_E", L"D", false, false, L"文件命名中包含信息1(E)，但未点取信息1(E)范围"},
        {L"F", L"", true, false, L"文件命名中包含信息2(F)，但图框信息录入时未录入信息2范围"},
        {L"T", L"", true, true, L""},
    };
    for (const Case& c : cases) {
        TK_Customization d;
        d.NamingRule = c.rule;
        for (wchar_t letter : c.entered) {
            // Letters A-F map to indexes 0-5 of FieldRanges, so D is 3 and E is 4.
            cad::Extents3d& range = d.FieldRanges[std::size_t(letter - L'A')];
            range.set({0, 0, 0}, {10, 5, 0});
        }
        std::wstring message;
        EXPECT_EQ(TkLib_CheckNamingRule(d, message, c.listed), c.ok) << c.rule;
        EXPECT_EQ(message, c.message) << c.rule;
    }

    TK_Customization d;
    d.NamingRule = L"A";
    // A range of 2e-5 by 1e-5 is not counted as entered; 2e-5 by 2e-5 is.
    d.FieldRanges[0].set({0, 0, 0}, {2e-5, 1e-5, 0});
    std::wstring message;
    EXPECT_FALSE(TkLib_CheckNamingRule(d, message, false)); // too small to count as entered
    d.FieldRanges[0].set({0, 0, 0}, {2e-5, 2e-5, 0});
    EXPECT_TRUE(TkLib_CheckNamingRule(d, message, false));
}

// ---- the file -----------------------------------------------------------------

TEST_F(TkLibraryTest, DefaultLibraryIsTheFortyLinesAndReadsBack) {
    // Save(true, false) writes the library file in place; with no definitions it is exactly the 40
    // default lines.
    EXPECT_TRUE(::TK_Library.Save(true, false));
    const std::string stored = slurp(TkLib_LibraryPath());
    EXPECT_EQ(stored, join(kDefaultLines));

    // every value survives a reload, the gated ones included
    ::TK_Library.PaperNameStyle = 6;
    ::TK_Library.DefaultNamingRule = L"X";
    ::TK_Library.CatalogueColumnWidths = {1};
    ::TK_Library.Load(false);
    EXPECT_EQ(written(::TK_Library), stored);
    EXPECT_TRUE(user_->boxes.empty());
}

// Covers the stored text forms: ANSI extra text, a space in the block name written as "*?*", an
// empty naming rule as "<><", and numbers at six significant digits, so 1234567 becomes
// 1.23457e+06.
TEST_F(TkLibraryTest, DefinitionValuesTokensAndCodePage) {
    auto d = definition(L"TK A1", 4);
    d->ExtraText = L"说明";
    d->BlockRotation = 0.785398163;
    d->BlockScale = 1234567.0;
    d->Paper = MyPaper(841, 594, true);
    d->FrameRange = box(-420.5, -297, 420.5, 297);
    d->FieldRanges[2] = box(100, -280, 400, -250);
    d->PlotRange = box(-400, -290, 400, 290);
    d->StampRanges[3] = box(1, 2, 3, 4);
    d->IsDynamicBlock = 1;
    ::TK_Library.Definitions = {d, definition(L"图框")};
    ASSERT_TRUE(::TK_Library.Save(false, false));

    const std::vector<std::string> lines = split(slurp(TkLib_LibraryPath()));
    // 40 library lines plus 58 for each of the two definitions.
    ASSERT_EQ(lines.size(), 40 + 2 * kDefLines);
    EXPECT_EQ(lines[1], "2");
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 13),
              (std::vector<std::string>{os::toAnsi(L"说明"), "TK*?*A1", "<><", "0.785398", "1.23457e+06",
                                        "841", "594", "-420.5", "-297", "420.5", "297"}));
    // Offset 1 of the second definition is its block name.
    EXPECT_EQ(lines[2 + kDefLines + 1], os::toAnsi(L"图框"));
    EXPECT_EQ(lines[2 + kDefLines + 1], "\xCD\xBC\xBF\xF2"); // code page 936

    ::TK_Library.Definitions.clear();
    ::TK_Library.Load(false);
    ASSERT_EQ(::TK_Library.Definitions.size(), 2u);
    const TK_Customization& back = *::TK_Library.Definitions[0];
    EXPECT_EQ(back.BlockName, L"TK A1");
    EXPECT_EQ(back.NamingRule, L"");
    EXPECT_EQ(back.ExtraText, L"说明");
    // The rotation comes back at the six stored digits, not at the value set.
    EXPECT_DOUBLE_EQ(back.BlockRotation, 0.785398);
    EXPECT_EQ(back.SortPriority, 4);
    EXPECT_EQ(back.Paper.LongSide, 841);
    // The paper's Standard flag, set true above, is not stored and reads back false.
    EXPECT_FALSE(back.Paper.Standard);
    EXPECT_EQ(back.FrameRange, d->FrameRange);
    EXPECT_EQ(back.FieldRanges[2], d->FieldRanges[2]);
    EXPECT_EQ(back.PlotRange, d->PlotRange);
    EXPECT_EQ(back.StampRanges[3], d->StampRanges[3]);
    EXPECT_EQ(back.IsDynamicBlock, 1);

    // a stored range with its minimum above its maximum is not entered
    std::vector<std::string> swapped = lines;
    // Offsets 7 and 9 are the frame range's min x and max x; swapped, min x 420.5 exceeds max x
    // -420.5.
    std::swap(swapped[2 + 7], swapped[2 + 9]); // frame range: min x <-> max x
    read(join(swapped));
    ASSERT_EQ(::TK_Library.Definitions.size(), 2u);
    EXPECT_FALSE(Cad_IsExtentsNonEmpty(::TK_Library.Definitions[0]->FrameRange));
    // Only the bad range is dropped; the field range read after it is intact.
    EXPECT_EQ(::TK_Library.Definitions[0]->FieldRanges[2], d->FieldRanges[2]);
}

// Each case strips the lines an older version lacks: the plot range from 20200629, the dynamic
// flag from 20210124, the rule and separator from 20210125, the paper style from 20220606 and the
// fourth stamp from 20220607.
TEST_F(TkLibraryTest, VersionGates) {
    Library source;
    auto d = definition(L"TK-A1");
    d->FieldRanges[0] = box(0, 0, 5, 5);
    d->PlotRange = box(-1, -1, 1, 1);
    d->IsDynamicBlock = 1;
    d->StampRanges[3] = box(2, 2, 3, 3);
    d->SortPriority = 6;
    source.Definitions = {d};
    source.CentreFields[5] = 1;
    source.DefaultNamingRule = L"A_T";
    source.TitleSeparator = L"/";
    source.PaperNameStyle = 3;
    const std::vector<std::string> full = split(written(source));

    struct Case {
        int version;
        bool plotRange, dynamicFlag, fourthStamp, ruleAndSeparator, paperStyle;
    } cases[] = {
        {0, false, false, false, false, false},       {20200628, false, false, false, false, false},
        {20200629, true, false, false, false, false}, {20210124, true, true, false, false, false},
        {20210125, true, true, false, true, false},   {20220606, true, true, false, true, true},
        {20220607, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = full;
        lines[0] = std::to_string(c.version);
        // Erasing runs from the end backwards so the offsets still to be used keep pointing at the
        // same lines.
        if (!c.paperStyle) lines.erase(lines.end() - 2, lines.end());
        if (!c.ruleAndSeparator) lines.erase(lines.end() - 2, lines.end());
        const auto def = lines.begin() + 2;
        if (!c.fourthStamp) lines.erase(def + kDefFourthStamp, def + kDefLines);
        if (!c.dynamicFlag) lines.erase(def + kDefDynamicFlag, def + kDefDynamicFlag + 1);
        if (!c.plotRange) lines.erase(def + kDefPlotRange, def + kDefPlotRange + 4);

        ::TK_Library = Library();
        ::TK_Library.DefaultNamingRule = L"KEEP";
        ::TK_Library.TitleSeparator = L"KEEP";
        ::TK_Library.PaperNameStyle = 5;
        // Values a version lacks must leave the preset KEEP and 5 untouched, and the priority and
        // centre fields prove the values before them still line up.
        read(join(lines));
        ASSERT_EQ(::TK_Library.Definitions.size(), 1u) << c.version;
        const TK_Customization& back = *::TK_Library.Definitions[0];
        EXPECT_EQ(back.SortPriority, 6) << c.version;
        EXPECT_EQ(Cad_IsExtentsNonEmpty(back.PlotRange), c.plotRange) << c.version;
        EXPECT_EQ(back.IsDynamicBlock, c.dynamicFlag ? 1 : 0) << c.version;
        EXPECT_EQ(Cad_IsExtentsNonEmpty(back.StampRanges[3]), c.fourthStamp) << c.version;
        EXPECT_EQ(::TK_Library.CentreFields[5], 1) << c.version; // the values before the gates line up
        EXPECT_EQ(::TK_Library.DefaultNamingRule, c.ruleAndSeparator ? L"A_T" : L"KEEP") << c.version;
        EXPECT_EQ(::TK_Library.TitleSeparator, c.ruleAndSeparator ? L"/" : L"KEEP") << c.version;
        EXPECT_EQ(::TK_Library.PaperNameStyle, c.paperStyle ? 3 : 5) << c.version;
    }
}

// The file is read at once whatever counts it claims; after damage the reading stops, leaving
// NumberSuffix at KEEP, while negative counts read as empty arrays and the reading goes on.
TEST_F(TkLibraryTest, DamagedFilesLoadAtOnceWithParallelColumns) {
    auto withColumns = [](const std::vector<std::string>& columns) {
        // the default file with its two counted arrays (lines 17-24) replaced
        std::vector<std::string> lines(kDefaultLines.begin(), kDefaultLines.begin() + 17);
        lines.insert(lines.end(), columns.begin(), columns.end());
        lines.insert(lines.end(), kDefaultLines.begin() + 25, kDefaultLines.end());
        return join(lines);
    };
    std::vector<std::string> hugeWidths = kDefaultLines;
    hugeWidths[17] = "2000000000";
    std::vector<std::string> hugeDefinitions = kDefaultLines;
    hugeDefinitions[1] = "2000000000";

    struct Case {
        const char* name;
        std::string text;
        std::size_t definitions;
        std::vector<double> widths;
        std::vector<int> types;
        std::wstring suffix; // read, or kept when the reading stopped before it
    } cases[] = {
        {"ends inside the widths",
         join({kDefaultLines.begin(), kDefaultLines.begin() + 20}),
         0,
         {},
         {},
         L"KEEP"},
        {"huge width count", join(hugeWidths), 0, {}, {}, L"KEEP"},
        {"huge definition count", join(hugeDefinitions), 1, {}, {}, L"KEEP"},
        {"more types than widths",
         withColumns({"2", "900", "2300", "3", "0", "1", "3"}),
         0,
         {900, 2300},
         {0, 1},
         L"_"},
        {"more widths than types", withColumns({"3", "900", "2300", "9850", "1", "3"}), 0, {900}, {3}, L"_"},
        {"bad and repeated types",
         withColumns({"4", "900", "2300", "9850", "500", "4", "0", "9", "0", "-1"}),
         0,
         {900},
         {0},
         L"_"},
        {"non-finite width",
         withColumns({"3", "900", "nan", "9850", "3", "0", "1", "3"}),
         0,
         {},
         {},
         L"KEEP"},
        {"overlong number",
         withColumns({"3", std::string(100, '0') + "900", "2300", "9850", "3", "0", "1", "3"}),
         0,
         {},
         {},
         L"KEEP"},
        {"negative counts", withColumns({"-5", "-1"}), 0, {}, {}, L"_"},
        {"not a library", "hello world\r\n", 0, {}, {}, L"KEEP"},
    };
    for (const Case& c : cases) {
        ::TK_Library = Library();
        ::TK_Library.Definitions = {definition(L"held")};
        ::TK_Library.NumberSuffix = L"KEEP";
        read(c.text);
        EXPECT_EQ(::TK_Library.Definitions.size(), c.definitions) << c.name;
        EXPECT_EQ(::TK_Library.CatalogueColumnWidths, c.widths) << c.name;
        EXPECT_EQ(::TK_Library.CatalogueColumnTypes, c.types) << c.name;
        EXPECT_EQ(::TK_Library.NumberSuffix, c.suffix) << c.name;
    }

    // the digit count outside the chooser's 1-5 falls back to the default
    for (const auto& [stored, digits] :
         std::vector<std::pair<std::string, int>>{{"4", 4}, {"2000000000", 2}, {"0", 2}, {"-3", 2}}) {
        std::vector<std::string> lines = kDefaultLines;
        lines[29] = stored;
        ::TK_Library = Library();
        read(join(lines));
        EXPECT_EQ(::TK_Library.NumberDigits, digits) << stored;
        EXPECT_EQ(::TK_Library.TitleSeparator, L"+") << stored; // read on to the end
    }

    // a file that cannot be opened changes nothing
    ::TK_Library = Library();
    ::TK_Library.Definitions = {definition(L"held")};
    ::TK_Library.Load(false);
    EXPECT_EQ(blockNames(), std::vector<std::wstring>{L"held"});
    EXPECT_EQ(::TK_Library.CatalogueColumnTypes, (std::vector<int>{0, 1, 3}));
}

// A library file damaged at one place is read up to the damage, reported
// with the place it was kept aside, and the unload's save over it loses
// nothing: the copy holds the original bytes and is never written again.
TEST_F(TkLibraryTest, ADamagedLibraryIsKeptAsideBeforeAnySaveOverIt) {
    // A three-definition file to damage in six ways; kept counts the definitions read whole before
    // the damage.
    Library file;
    file.Definitions = {definition(L"TK-A1"), definition(L"TK-A2"), definition(L"TK-A3")};
    const std::string whole = written(file);
    const std::vector<std::string> lines = split(whole);
    auto with = [&](std::size_t line, const std::string& text) {
        std::vector<std::string> changed = lines;
        changed[line] = text;
        return join(changed);
    };
    // Offset 3 of the second definition is its rotation, after extra text, block name and naming
    // rule.
    const std::size_t secondRotation = 2 + kDefLines + 3;
    // The first "297" is the first definition's paper side, so the stray byte damages the first
    // definition and none are kept.
    const std::size_t paper = whole.find("297\r\n"); // the first definition's paper
    struct Case {
        const char* name;
        std::string bytes;
        int kept; // definitions read whole before the damage
    } cases[] = {
        {"a bad version token", with(0, "2024O426"), 0},
        {"a damaged value", with(secondRotation, "0.7x"), 1},
        {"a cut file", whole.substr(0, whole.size() / 2), 1},
        {"a stray byte", whole.substr(0, paper) + "\x01" + whole.substr(paper), 0},
        {"more after the last value", whole + "0\r\n", 3},
        {"an empty file", "", 0},
    };
    const std::wstring path = TkLib_LibraryPath();
    const std::wstring copy = path + L".damaged";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        os::deleteFile(copy);
        ASSERT_EQ(os::writeFile(path, c.bytes), os::Status::ok);
        cad::clearCommandLineText();
        ::TK_Library = Library();
        ::TK_Library.Load(false); // start-up
        // The start-up load reports on the command line, with the count kept and the copy's path,
        // then writes the copy.
        EXPECT_EQ(cad::commandLineText(), L"文件 < " + path + L" > 已损坏，只读入了损坏处之前的 " +
                                              std::to_wstring(c.kept) + L" 项。原文件已另存为 < " + copy +
                                              L" >。\n");
        EXPECT_EQ(slurp(copy), c.bytes);
        ::TK_Library.SaveSelections(); // unload
        cad::clearCommandLineText();
        ::TK_Library.Load(false); // the next start reads what was saved, silently
        ::TK_Library.SaveSelections();
        EXPECT_EQ(cad::commandLineText(), L"");
        EXPECT_EQ(slurp(copy), c.bytes);
        EXPECT_FALSE(os::exists(copy + L"2"));
        EXPECT_GE(::TK_Library.Definitions.size(), std::size_t(c.kept));
        EXPECT_TRUE(user_->boxes.empty());
    }

    // A file read whole is neither reported nor copied.
    os::deleteFile(copy);
    // A sound file is neither reported nor copied, and the unload writes it back byte for byte.
    ASSERT_EQ(os::writeFile(path, whole), os::Status::ok);
    cad::clearCommandLineText();
    ::TK_Library.Load(false);
    ::TK_Library.SaveSelections();
    EXPECT_EQ(cad::commandLineText(), L"");
    EXPECT_FALSE(os::exists(copy));
    EXPECT_EQ(slurp(path), whole);
}

// Block names are matched without regard to case and the first one wins: the file's TK-A2 is
// dropped behind tk-a2, and IDYES keeps the held tk-a1 (priority 2) where IDNO takes the file's
// TK-A1 (priority 7). Both answers take the file's numbering prefix.
TEST_F(TkLibraryTest, ImportKeepsOrReplacesTheHeldDefinitions) {
    Library file;
    file.Definitions = {definition(L"TK-A1", 7), definition(L"tk-a2"), definition(L"TK-A2", 8)};
    file.NumberPrefix = L"imported";
    const std::wstring path = L"C:\\share\\office.tk";
    ASSERT_EQ(os::writeFile(path, written(file)), os::Status::ok);

    struct Case {
        int answer;
        std::vector<std::wstring> names;
        int firstPriority;
    } cases[] = {
        {ui::IDYES, {L"tk-a1", L"tk-a2"}, 2},
        {ui::IDNO, {L"TK-A1", L"tk-a2"}, 7},
    };
    for (const Case& c : cases) {
        ::TK_Library = Library();
        ::TK_Library.Definitions = {definition(L"tk-a1", 2)};
        user_->boxes.clear();
        user_->answers = {c.answer};
        user_->path = path;
        ::TK_Library.Load(true);
        EXPECT_EQ(blockNames(), c.names);
        EXPECT_EQ(::TK_Library.Definitions[0]->SortPriority, c.firstPriority);
        EXPECT_EQ(::TK_Library.NumberPrefix, L"imported");
        ASSERT_EQ(user_->boxes.size(), 1u);
        EXPECT_EQ(user_->boxes[0].text, L"原图框信息是否保留 ？");
        EXPECT_EQ(user_->boxes[0].caption, L"Korvix");
        EXPECT_EQ(user_->boxes[0].type, unsigned(ui::MB_YESNO | ui::MB_ICONQUESTION));
        EXPECT_EQ(user_->boxes[0].owner, ui::mainWindow());
    }
    ASSERT_FALSE(user_->files.empty());
    EXPECT_EQ(user_->files.back().title, L"读取图框信息配置文件...");
    EXPECT_EQ(user_->files.back().extension, L"tk");
    EXPECT_FALSE(user_->files.back().save);

    // an empty library asks nothing; a cancelled file dialog changes nothing
    ::TK_Library = Library();
    user_->boxes.clear();
    ::TK_Library.Load(true);
    EXPECT_EQ(blockNames(), (std::vector<std::wstring>{L"TK-A1", L"tk-a2"}));
    EXPECT_TRUE(user_->boxes.empty());
    user_->path.reset();
    ::TK_Library.Load(true);
    EXPECT_EQ(blockNames().size(), 2u);
    EXPECT_TRUE(user_->boxes.empty());
}

TEST_F(TkLibraryTest, FailedWritesLeaveTheFileAndReportOnlyWhenAsked) {
    const std::wstring path = L"C:\\share\\locked.tk";
    ASSERT_EQ(os::writeFile(path, "old\r\n"), os::Status::ok);
    ASSERT_EQ(os::setReadOnly(path, true), os::Status::ok);
    user_->path = path;
    // Save(true, true) asks for a save path, fails on the read-only file, leaves it as it was and
    // shows one information box.
    EXPECT_FALSE(::TK_Library.Save(true, true));
    EXPECT_EQ(slurp(path), "old\r\n");
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, Cfg_WriteFailureText(path));
    EXPECT_NE(user_->boxes[0].text.find(L"文件 < C:\\share\\locked.tk > 写入操作有误!"), std::wstring::npos);
    EXPECT_EQ(user_->boxes[0].caption, L"Korvix");
    EXPECT_EQ(user_->boxes[0].type & ui::MB_ICONINFORMATION, unsigned(ui::MB_ICONINFORMATION));
    ASSERT_EQ(user_->files.size(), 1u);
    EXPECT_TRUE(user_->files[0].save);
    EXPECT_EQ(user_->files[0].title, L"保存图框信息配置文件为...");
    EXPECT_EQ(user_->files[0].defaultName, L"图框信息配置文件.tk");

    // the library file read-only: the manager's save reports nothing
    ASSERT_EQ(os::writeFile(TkLib_LibraryPath(), "old\r\n"), os::Status::ok);
    ASSERT_EQ(os::setReadOnly(TkLib_LibraryPath(), true), os::Status::ok);
    // Save(false, false) on the read-only library file fails without a box; the count stays at the
    // earlier one.
    EXPECT_FALSE(::TK_Library.Save(false, false));
    EXPECT_EQ(slurp(TkLib_LibraryPath()), "old\r\n");
    EXPECT_EQ(user_->boxes.size(), 1u);
}

TEST_F(TkLibraryTest, SavesWithinOneSecondBothSucceed) {
    // A fixed clock puts both saves in the same second; each must still succeed, and the second
    // one's style 2 is found before the trailing extra value.
    os::setFixedTime(1700000000);
    EXPECT_TRUE(::TK_Library.Save(true, false));
    ::TK_Library.PaperNameStyle = 2;
    EXPECT_TRUE(::TK_Library.Save(true, false));
    EXPECT_EQ(split(slurp(TkLib_LibraryPath())).back(), "0"); // extra value, after the style
    EXPECT_EQ(split(slurp(TkLib_LibraryPath())).end()[-2], "2");
    EXPECT_TRUE(user_->boxes.empty());
}

// SaveSelections writes only the numbering into the stored file and reloads the rest: the deleted
// definition and the changed separator come back, while a definition shared elsewhere lives on.
TEST_F(TkLibraryTest, SaveSelectionsWritesOnlyTheNumbering) {
    ::TK_Library.Definitions = {definition(L"TK-A1")};
    ::TK_Library.NumberPrefix = L"file";
    ASSERT_TRUE(::TK_Library.Save(false, false));

    // deleted in memory and other settings changed: the file's version comes back
    const std::shared_ptr<TK_Customization> heldByFrame = ::TK_Library.Definitions[0];
    ::TK_Library.Definitions.clear();
    ::TK_Library.TitleSeparator = L"/";
    ::TK_Library.NumberInName = 1;
    ::TK_Library.NumberPrefix = L"第";
    ::TK_Library.NumberStart = 7;
    ::TK_Library.NumberSuffix = L"";
    ::TK_Library.NumberDigits = 3;
    ::TK_Library.SaveSelections();

    EXPECT_EQ(blockNames(), std::vector<std::wstring>{L"TK-A1"});
    EXPECT_EQ(::TK_Library.TitleSeparator, L"+");
    EXPECT_EQ(heldByFrame->BlockName, L"TK-A1");
    const std::vector<std::string> lines = split(slurp(TkLib_LibraryPath()));
    ASSERT_EQ(lines.size(), 40 + kDefLines);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 25 + kDefLines, lines.begin() + 30 + kDefLines),
              (std::vector<std::string>{"1", os::toAnsi(L"第"), "7", "<><", "3"}));
}

// Style 0 writes "Plus_1+1-4" as "+1∕4"; style 2 turns the fraction into a factor: A1 plus 1/4
// gives 1.25A1, and 1412 x 420 as A2 plus 11/8 gives 2.375A2. With both flags true the sides
// follow, short side first; style 9 acts as style 0.
TEST_F(TkLibraryTest, PaperNamesFollowTheLibraryStyle) {
    std::wstring name = L"KX_A1_Plus_1+1-4";
    Paper_ApplyNameStyle(name);
    EXPECT_EQ(name, L"A1+1\u22154");
    ::TK_Library.PaperNameStyle = 2;
    name = L"KX_A1_Plus_1+1-4";
    Paper_ApplyNameStyle(name);
    EXPECT_EQ(name, L"1.25A1");
    EXPECT_EQ(Paper_DisplayText(MyPaper(1412, 420), true, true), L"2.375A2 (420x1412)");
    ::TK_Library.PaperNameStyle = 9; // outside 0-6: as style 0
    EXPECT_EQ(Paper_DisplayText(MyPaper(1412, 420), false, false), L"A2+11\u22158");
}

} // namespace
