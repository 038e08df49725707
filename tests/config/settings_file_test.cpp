#include "config_sandbox.h"
#include "message_recorder.h"

#include "core/settings_storage.h"

#include "cad/command_line.h"

#include "os/clock.h"
#include "os/codepage.h"
#include "os/file_stream.h"

#include "ui/messages.h"

#include <sstream>

namespace {

// ---- tokens ------------------------------------------------------------------------

TEST(ConfigTokens, EscapeAndUnescape) {
    struct Case {
        std::wstring text, stored, readBack;
    } cases[] = {
        {L"ab cd", L"ab*?*cd", L"ab cd"},
        {L"", L"<><", L""},
        {L"<><", L"<><", L""}, // indistinguishable from the empty text
        {L" ", L"*?*", L" "},
        {L"签 章", L"签*?*章", L"签 章"},
        // blanks that would split the token are stored as spaces
        {L"a\tb", L"a*?*b", L"a b"},
        {L"x\r\ny", L"x*?**?*y", L"x  y"},
        {L"p\nq\vr\fs", L"p*?*q*?*r*?*s", L"p q r s"},
        // a null character ends the text
        {std::wstring(L"\0ab", 3), L"<><", L""},
        {std::wstring(L"a\0b", 3), L"a", L"a"},
    };
    for (const Case& c : cases) {
        const std::wstring stored = Cfg_EscapeToken(c.text);
        EXPECT_EQ(stored, c.stored);
        std::wstring back = stored;
        Cfg_UnescapeToken(back);
        EXPECT_EQ(back, c.readBack);
    }
}

TEST(ConfigTokens, ReadTokenKeepsAtMost511BytesAndStaysAligned) {
    std::wstring target = L"kept";
    std::istringstream empty("   \r\n");
    Cfg_ReadToken(empty, target);
    EXPECT_EQ(target, L"kept"); // nothing to read: the target keeps its value

    std::istringstream longAscii(std::string(600, 'a') + "\r\nnext\r\n");
    Cfg_ReadToken(longAscii, target);
    EXPECT_EQ(target, std::wstring(511, L'a'));
    Cfg_ReadToken(longAscii, target);
    EXPECT_EQ(target, L"next");

    // 300 double-byte characters: 255 whole ones fit into 511 bytes
    std::istringstream longWide(os::toAnsi(std::wstring(300, L'签')) + " after");
    Cfg_ReadToken(longWide, target);
    EXPECT_EQ(target, std::wstring(255, L'签'));
    Cfg_ReadToken(longWide, target);
    EXPECT_EQ(target, L"after");
}

TEST(ConfigTokens, NullCharacterEndsTheTextReadAsItEndsTheTextWritten) {
    // Two texts that store alike must read alike, or a library that tells
    // its entries apart by such texts loses one on the next load.
    std::istringstream in(std::string("ab\0cd \0x next", 13));
    std::wstring first, second, third;
    Cfg_ReadToken(in, first);
    Cfg_ReadToken(in, second);
    Cfg_ReadToken(in, third);
    EXPECT_EQ(first, L"ab");
    EXPECT_EQ(Cfg_EscapeToken(std::wstring(L"ab\0cd", 5)), first);
    EXPECT_EQ(second, L"");
    EXPECT_EQ(third, L"next");
}

// ---- settings block ------------------------------------------------------------------

// A block in the current layout with every field holding a value that
// differs from its default, followed by "END". A reader of an older version
// takes fewer tokens.
std::string blockText(int version, int margin = 7) {
    std::ostringstream s;
    s << version << " 4 2 D:\\Out " << margin
      << " 1 2 3 250 P*?*Q 5 -S 3 8 1 1 12.5 0 1 1 注册章 出图章 1 1 1 项目章 竣工章 1 My*?*Printer 1 0 "
         "D:\\Plt 0 END";
    return os::toAnsi(os::fromUtf8(s.str()));
}

TEST(ConfigBlock, VersionGates) {
    struct Case {
        int version;
        int sortByPositionOnly; // gate 20200710
        double sizeFilter;      // 20210128
        int printSignatures;    // 20210212
        int imageFrameDone;     // 20210400
        int printStamps;        // 20220607
        std::wstring device;    // 20230509
        std::wstring pltFolder; // 20230515
        int collate;            // 20230628
    } cases[] = {
        {20200710, 0, 0.0, 1, 0, 0, L"", L"", 1},
        {20210124, 1, 0.0, 1, 0, 0, L"", L"", 1},
        {20210128, 1, 0.0, 1, 0, 0, L"", L"", 1},
        {20210129, 1, 12.5, 1, 0, 0, L"", L"", 1},
        {20210213, 1, 12.5, 0, 0, 0, L"", L"", 1},
        {20210401, 1, 12.5, 0, 1, 0, L"", L"", 1},
        {20220608, 1, 12.5, 0, 1, 1, L"", L"", 1},
        {20230510, 1, 12.5, 0, 1, 1, L"My Printer", L"", 1},
        {20230516, 1, 12.5, 0, 1, 1, L"My Printer", L"D:\\Plt", 1},
        {20230628, 1, 12.5, 0, 1, 1, L"My Printer", L"D:\\Plt", 1},
        {20240426, 1, 12.5, 0, 1, 1, L"My Printer", L"D:\\Plt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const std::string text = blockText(c.version);
        Dwg_PlotSetting s;
        s.AutoDetectScale = 1;
        Cfg_ValueReader in(text);
        s.ReadText(in);
        EXPECT_EQ(s.OutputFormat, 4);
        EXPECT_EQ(s.CustomFolder, L"D:\\Out");
        EXPECT_EQ(s.DefaultScale, 250.0);
        EXPECT_EQ(s.NamePrefix, L"P Q");
        EXPECT_EQ(s.SortType, 8);
        EXPECT_EQ(s.AutoDetectScale, 0); // never taken from the file
        EXPECT_EQ(s.SortByPositionOnly, c.sortByPositionOnly);
        EXPECT_EQ(s.SizeFilterPercent, c.sizeFilter);
        EXPECT_EQ(s.PrintSignatures, c.printSignatures);
        EXPECT_EQ(s.ImageFrameDone, c.imageFrameDone);
        EXPECT_EQ(s.PrintStamps, c.printStamps);
        EXPECT_EQ(s.PlotDevice, c.device);
        EXPECT_EQ(s.PlotFileFolder, c.pltFolder);
        EXPECT_EQ(s.Collate, c.collate);
        if (c.version == 20210124) {
            // the AutoDetectScale item of a newer block is not consumed
            std::string next;
            in.Next(next);
            EXPECT_EQ(next, "1");
        }
        if (c.version == 20240426) {
            EXPECT_EQ(s.StampSlotName[0], L"注册章");
            EXPECT_EQ(s.StampSlotName[3], L"竣工章");
            std::string next;
            in.Next(next);
            EXPECT_EQ(next, "END");
        }
    }
}

TEST(ConfigBlock, MarginOutsideItsRangeIsReadAsZero) {
    for (auto [stored, read] : {std::pair{150, 0}, {-101, 0}, {-100, -100}, {100, 100}, {-5, -5}}) {
        Dwg_PlotSetting s;
        Cfg_ValueReader in(blockText(App_Version, stored));
        s.ReadText(in);
        EXPECT_EQ(s.Margin, read) << stored;
    }
}

TEST(ConfigBlock, RealsKeepSixSignificantDigits) {
    Dwg_PlotSetting s;
    s.DefaultScale = 1234567.0;
    s.SizeFilterPercent = 0.123456789;
    std::ostringstream out;
    s.WriteText(out);
    const std::string text = out.str();
    EXPECT_NE(text.find("\r\n0.123457\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n1.23457e+06\r\n"), std::string::npos);
    Dwg_PlotSetting back;
    Cfg_ValueReader in(text);
    back.ReadText(in);
    EXPECT_EQ(back.DefaultScale, 1234570.0);
    EXPECT_EQ(back.SizeFilterPercent, 0.123457);
}

// ---- configuration and flags files -------------------------------------------------------

class ConfigFile : public ConfigSandbox {};

TEST_F(ConfigFile, OlderFileLeavesLaterFieldsAtTheirDefaults) {
    putFixture("cfg_20220101.cfg", Cfg_ConfigPath());
    ZUzuz_Config.SetValue(L"old", L"entry"); // emptied by loading
    ZUzuz_Config.Load();
    const class ZUzuz_Config& c = ZUzuz_Config;
    const Dwg_PlotSetting& d = c.Defaults;
    EXPECT_EQ(d.OutputFormat, 3);
    EXPECT_EQ(d.CustomFolder, L"D:\\Out Dir");
    EXPECT_EQ(d.Margin, 0); // 150 is out of range
    EXPECT_EQ(d.BackColorB, 30);
    EXPECT_EQ(d.NamePrefix, L"A B");
    EXPECT_EQ(d.NameSuffix, L"-S");
    EXPECT_EQ(d.SortType, 9);
    EXPECT_EQ(d.SortByPositionOnly, 1);
    EXPECT_EQ(d.PrintSignatures, 1); // the block's version stops before it
    EXPECT_EQ(c.AliasNumbers, (std::vector<int>{7, 16}));
    EXPECT_EQ(c.AliasNames, (std::vector<std::wstring>{L"qm", L"old"}));
    EXPECT_EQ(c.App_SinglePlotByObjects, 1);
    EXPECT_EQ(c.AskSinglePlotName, 1);
    EXPECT_EQ(c.SplitAsBlock, 0);
    EXPECT_EQ(c.SignLibraryPath, App_DataFolder + L"\\Sign.kxlib1"); // stored as "<><"
    EXPECT_EQ(c.StampLibraryPath, L"D:\\签章\\My Stamp.kxlib2");
    EXPECT_EQ(c.PlotLineweights, 0);
    EXPECT_EQ(c.PlotTransparency, 1);
    EXPECT_EQ(c.RandomStampTilt, 1);
    EXPECT_EQ(c.OpenFolderAfterPlot, 1);
    EXPECT_EQ(c.VectorDpiSlider, 20);
    // gate 20220409 and later: the constructor's defaults
    EXPECT_EQ(c.PlotStamp, 0);
    EXPECT_EQ(c.TextAsGeometry, 0);
    EXPECT_EQ(c.OutlinedBlocksOnly, 0);
    EXPECT_EQ(c.CustomPaperLong, 841);
    EXPECT_EQ(c.RasterDpiSlider, 10);
    EXPECT_EQ(c.OuterFramePercent, 5.0);
    EXPECT_EQ(c.TemplateFolder, L"C:\\KX\\Frame");
    EXPECT_TRUE(c.ValueMap.Keys.empty());
    EXPECT_EQ(os::pathKind(L"C:\\KX\\Frame"), os::PathKind::folder);
}

TEST_F(ConfigFile, CurrentFileReadsEveryFieldAndWritesTheSameBytes) {
    putFixture("cfg_current.cfg", Cfg_ConfigPath());
    class ZUzuz_Config& c = ZUzuz_Config;
    c.Load();
    const Dwg_PlotSetting& r = c.Defaults;
    EXPECT_EQ(r.OutputFormat, 5);
    EXPECT_EQ(r.FolderMode, 2);
    EXPECT_EQ(r.CustomFolder, L"D:\\打印 输出");
    EXPECT_EQ(r.Margin, -12);
    EXPECT_EQ(r.BackColorR, 1);
    EXPECT_EQ(r.BackColorG, 2);
    EXPECT_EQ(r.BackColorB, 3);
    EXPECT_EQ(r.DefaultScale, 0.5);
    EXPECT_EQ(r.NamePrefix, L"A B");
    EXPECT_EQ(r.NameStart, 9);
    EXPECT_EQ(r.NameSuffix, L"-end");
    EXPECT_EQ(r.NameDigits, 4);
    EXPECT_EQ(r.SortType, 9);
    EXPECT_EQ(r.SortByPositionOnly, 1);
    EXPECT_EQ(r.AutoDetectScale, 0);
    EXPECT_EQ(r.SizeFilterPercent, 2.5);
    EXPECT_EQ(r.PrintSignatures, 0);
    const int slotOn[4] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.StampSlotOn[i], slotOn[i]);
        EXPECT_EQ(r.StampSlotName[i], L"章" + std::to_wstring(i));
    }
    EXPECT_EQ(r.ImageFrameDone, 1);
    EXPECT_EQ(r.PrintStamps, 1);
    EXPECT_EQ(r.PlotDevice, L"HP LaserJet");
    EXPECT_EQ(r.PlotToFile, 1);
    EXPECT_EQ(r.AutoRotate, 0);
    EXPECT_EQ(r.PlotFileFolder, L"E:\\plt");
    EXPECT_EQ(r.Collate, 0);
    EXPECT_EQ(c.AliasNumbers, (std::vector<int>{1, 20}));
    EXPECT_EQ(c.AliasNames, (std::vector<std::wstring>{L"dd", L"刷"}));
    EXPECT_EQ(c.App_SinglePlotByObjects, 1);
    EXPECT_EQ(c.MergePdf, 1);
    EXPECT_EQ(c.AskSinglePlotName, 1);
    EXPECT_EQ(c.SplitAsBlock, 0);
    EXPECT_EQ(c.SignLibraryPath, L"D:\\s.kxlib1");
    EXPECT_EQ(c.StampLibraryPath, L"D:\\t.kxlib2");
    EXPECT_EQ(c.PlotLineweights, 0);
    EXPECT_EQ(c.PlotTransparency, 1);
    EXPECT_EQ(c.RandomStampTilt, 1);
    EXPECT_EQ(c.OpenFolderAfterPlot, 0);
    EXPECT_EQ(c.VectorDpiSlider, 93);
    EXPECT_EQ(c.PlotStamp, 1);
    EXPECT_EQ(c.TextAsGeometry, 1);
    EXPECT_EQ(c.LineOverlay, 0);
    EXPECT_EQ(c.LooseLineFrames, 0);
    EXPECT_EQ(c.AllBlocksAreFrames, 0);
    EXPECT_EQ(c.OutlinedBlocksOnly, 1);
    EXPECT_EQ(c.CustomPaperLong, 1000);
    EXPECT_EQ(c.CustomPaperShort, 500);
    EXPECT_EQ(c.OpenMergedPdf, 0);
    EXPECT_EQ(c.OutermostNoMargin, 1);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c.FileListDefaults[i], 10 + i);
    EXPECT_EQ(c.ExcludeBlankFrames, 0);
    EXPECT_EQ(c.RasterDpiSlider, 30);
    EXPECT_EQ(c.StyleLineweightChoice[Cfg_StyleBlackWhite], 3);
    EXPECT_EQ(c.StyleLineweightChoice[Cfg_StyleColour], 4);
    EXPECT_EQ(c.StampsBehind, 1);
    EXPECT_EQ(c.StyleLineweightChoice[Cfg_StyleBlueWhite], 5);
    EXPECT_EQ(c.ImageMagnifySlider, 20);
    EXPECT_EQ(c.PdfOrientation, 2);
    EXPECT_EQ(c.PdfRotation, 1);
    EXPECT_EQ(c.StyleTableName, L"黑白.ctb");
    EXPECT_EQ(c.OuterFrameMode, 2);
    EXPECT_EQ(c.OuterFrameMargin, 12.25);
    EXPECT_EQ(c.OuterFramePercent, 7.5);
    EXPECT_EQ(c.PutFramePlacement, 1);
    EXPECT_EQ(c.TemplateFolder, L"D:\\My Frames");
    EXPECT_EQ(c.OuterFrameRatio, 1);
    EXPECT_EQ(c.GetValue(L"DWG TO PDF.PC3"), L"KX_A3 T");

    c.Defaults.AutoDetectScale = 1; // the file held 1; writing it back gives the same bytes
    c.Save(false);
    EXPECT_EQ(slurp(Cfg_ConfigPath()), fixture("cfg_current.cfg"));
}

TEST_F(ConfigFile, BlanksInsideTextsAndAliasesKeepLaterValuesInPlace) {
    ZUzuz_Config.Defaults.NamePrefix = L"A\tB\r\nC";
    ZUzuz_Config.AliasNumbers = {2, 3, 5};
    ZUzuz_Config.AliasNames = {L"p\tp", L" \r\n", L"q\u3000r\x01"}; // the second is nothing but blanks
    ZUzuz_Config.VectorDpiSlider = 20;
    ZUzuz_Config.PlotStamp = 1;
    ZUzuz_Config.SignLibraryPath = L"D:\\sign.kxlib1";
    ZUzuz_Config.StyleTableName = L"x\ty";
    ZUzuz_Config.SetValue(L"empty", L"");
    ZUzuz_Config.SetValue(L"k", L"v");
    ZUzuz_Config.Save(false);
    ZUzuz_Config = {};
    ZUzuz_Config.Load();
    EXPECT_EQ(ZUzuz_Config.Defaults.NamePrefix, L"A B  C");
    EXPECT_EQ(ZUzuz_Config.Defaults.NameStart, 1);
    EXPECT_EQ(ZUzuz_Config.AliasNumbers, (std::vector<int>{2, 5}));
    EXPECT_EQ(ZUzuz_Config.AliasNames, (std::vector<std::wstring>{L"pp", L"qr"}));
    EXPECT_EQ(ZUzuz_Config.VectorDpiSlider, 20);
    EXPECT_EQ(ZUzuz_Config.PlotStamp, 1);
    EXPECT_EQ(ZUzuz_Config.SignLibraryPath, L"D:\\sign.kxlib1");
    EXPECT_EQ(ZUzuz_Config.StyleTableName, L"x y");
    EXPECT_EQ(ZUzuz_Config.OuterFramePercent, 5.0);
    // the entry with an empty value is dropped when read
    EXPECT_EQ(ZUzuz_Config.ValueMap.Keys, (std::vector<std::wstring>{L"k"}));
    EXPECT_EQ(ZUzuz_Config.ValueMap.Values, (std::vector<std::wstring>{L"v"}));
}

// The values a loaded configuration stores, in the file's layout: the lines
// the writer gives, with the aliases (count and pairs) and the map (count and
// pairs) taken apart.
struct StoredValues {
    std::vector<std::string> Values;
    std::vector<std::string> Aliases;
    std::vector<std::string> Map;
};

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

// The version and the settings block come before the alias count, 44 values
// between the aliases and the map count.
constexpr std::size_t kAliasCountLine = 34;
constexpr std::size_t kValuesBetween = 44;

StoredValues storedValues() {
    ZUzuz_Config.Save(false);
    std::string bytes;
    os::readFile(Cfg_ConfigPath(), bytes);
    std::vector<std::string> lines = splitLines(bytes);
    StoredValues v;
    const std::size_t pairs = std::stoul(lines.at(kAliasCountLine));
    const auto aliases = lines.begin() + kAliasCountLine + 1;
    const auto map = aliases + 2 * pairs + kValuesBetween;
    v.Aliases.assign(aliases, aliases + 2 * pairs);
    v.Map.assign(map, lines.end());
    v.Values.assign(lines.begin(), aliases - 1);
    v.Values.insert(v.Values.end(), aliases + 2 * pairs, map);
    return v;
}

TEST_F(ConfigFile, EachDamagedValueChangesOnlyItsOwnField) {
    const std::vector<std::string> sound = splitLines(fixture("cfg_current.cfg"));
    ASSERT_EQ(sound.size(), 86u);
    putFixture("cfg_current.cfg", Cfg_ConfigPath());
    ZUzuz_Config.Load();
    EXPECT_FALSE(os::exists(Cfg_ConfigPath() + L".damaged")); // read whole
    const StoredValues reference = storedValues();
    ASSERT_EQ(reference.Aliases.size(), 4u); // lines 36 to 39 of the file
    ASSERT_EQ(reference.Map.size(), 3u);     // lines 84 to 86
    const std::size_t mapCountLine = 83;

    const std::string extra = "\x01";
    const std::string damages[] = {
        "abc",        "99999999999", "nan", "5x", std::string(100000, '7'),
        "2000000000", // as a count: far more pairs than the file holds
        "",           // the value is gone, its line stays
        extra,        // the value with a second token after it
    };
    for (std::size_t line = 0; line < sound.size(); ++line) {
        for (const std::string& damage : damages) {
            std::vector<std::string> damaged = sound;
            damaged[line] = damage == extra ? sound[line] + " 7" : damage;
            SCOPED_TRACE(testing::Message() << "line " << line + 1 << ": " << damaged[line].substr(0, 20));
            std::string bytes;
            for (const std::string& l : damaged) bytes += l + "\r\n";
            ASSERT_EQ(os::writeFile(Cfg_ConfigPath(), bytes), os::Status::ok);
            dropKeptCopies(Cfg_ConfigPath());
            cad::clearCommandLineText();
            ZUzuz_Config = {};
            ZUzuz_Config.Load();
            // A value that could not be taken keeps the file aside whole
            // before the save below writes over it; a value gone or doubled
            // never can be taken.
            const std::wstring copy = Cfg_ConfigPath() + L".damaged";
            if (damage.empty() || damage == extra) {
                EXPECT_TRUE(os::exists(copy));
            }
            if (os::exists(copy)) {
                EXPECT_EQ(slurp(copy), bytes);
                EXPECT_EQ(cad::commandLineText(), L"文件 < " + Cfg_ConfigPath() +
                                                      L" > 已损坏，有的值未能读入。" +
                                                      Cfg_KeptAsideText(copy) + L"\n");
            }
            const StoredValues got = storedValues();
            const bool aliasPair = line > kAliasCountLine && line < kAliasCountLine + 5;
            const bool mapPair = line > mapCountLine;
            if (!aliasPair) {
                EXPECT_EQ(got.Aliases, reference.Aliases);
            }
            if (!mapPair) {
                EXPECT_EQ(got.Map, reference.Map);
            }
            ASSERT_EQ(got.Values.size(), reference.Values.size());
            // the counts are no field of their own: nothing else may change
            const bool ownValue =
                line < kAliasCountLine || (line > kAliasCountLine + 4 && line < mapCountLine);
            const std::size_t own = line < kAliasCountLine ? line : line - 5;
            for (std::size_t i = 0; i < got.Values.size(); ++i) {
                if (!ownValue || i != own) {
                    EXPECT_EQ(got.Values[i], reference.Values[i]) << "value " << i + 1;
                }
            }
        }
    }
}

// Values beyond what the settings' dialogs accept read as their defaults, as
// in the drawing's stored settings, and the file is kept aside whole: a
// default scale not above 0, a size filter outside 0 to 30 percent, more
// digits than the naming dialog offers.
TEST_F(ConfigFile, ValuesBeyondTheirDialogsReadAsDefaultsAndKeepTheFileAside) {
    const std::vector<std::string> sound = splitLines(fixture("cfg_current.cfg"));
    const class ZUzuz_Config fresh;
    const Dwg_PlotSetting& deflt = fresh.Defaults;
    const struct {
        std::size_t line; // from 1
        const char* stored;
    } cases[] = {{10, "0"}, {10, "-0.5"}, {18, "30.5"}, {18, "-1"}, {18, "1e9"}, {14, "2000000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << ": " << c.stored);
        std::vector<std::string> lines = sound;
        lines[c.line - 1] = c.stored;
        std::string bytes;
        for (const std::string& l : lines) bytes += l + "\r\n";
        ASSERT_EQ(os::writeFile(Cfg_ConfigPath(), bytes), os::Status::ok);
        dropKeptCopies(Cfg_ConfigPath());
        ZUzuz_Config = {};
        ZUzuz_Config.Load();
        const Dwg_PlotSetting& d = ZUzuz_Config.Defaults;
        EXPECT_EQ(d.DefaultScale, c.line == 10 ? deflt.DefaultScale : 0.5);
        EXPECT_EQ(d.SizeFilterPercent, c.line == 18 ? deflt.SizeFilterPercent : 2.5);
        EXPECT_EQ(d.NameDigits, c.line == 14 ? deflt.NameDigits : 4);
        EXPECT_EQ(slurp(Cfg_ConfigPath() + L".damaged"), bytes);
    }
}

// At most 4 MiB of the file are read. A file one byte longer, whose last
// value crosses that limit, is not read whole and is kept aside; a file of
// exactly 4 MiB is read whole, its last value too.
TEST_F(ConfigFile, AFileBeyondTheReadLimitIsKeptAsideAndOneAtTheLimitIsReadWhole) {
    const std::string sound = fixture("cfg_current.cfg");
    const std::string last = "KX_A3*?*T\r\n"; // the map's last value
    ASSERT_TRUE(sound.ends_with(last));
    const std::string head = sound.substr(0, sound.size() - last.size());
    for (const std::size_t size : {Cfg_MaxFileBytes, Cfg_MaxFileBytes + 1}) {
        SCOPED_TRACE(size);
        // blanks before the value, which ends the file
        const std::string value = "KX_A3";
        const std::string bytes = head + std::string(size - head.size() - value.size(), ' ') + value;
        ASSERT_EQ(bytes.size(), size);
        ASSERT_EQ(os::writeFile(Cfg_ConfigPath(), bytes), os::Status::ok);
        dropKeptCopies(Cfg_ConfigPath());
        ZUzuz_Config = {};
        ZUzuz_Config.Load();
        const bool cut = size > Cfg_MaxFileBytes;
        EXPECT_EQ(os::exists(Cfg_ConfigPath() + L".damaged"), cut);
        if (cut) {
            EXPECT_EQ(slurp(Cfg_ConfigPath() + L".damaged"), bytes);
        } else {
            ASSERT_FALSE(ZUzuz_Config.ValueMap.Values.empty());
            EXPECT_EQ(ZUzuz_Config.ValueMap.Values.back(), L"KX_A3");
        }
    }
}

TEST_F(ConfigFile, FileWithSeveralValuesALineReadsTheSame) {
    std::string bytes = fixture("cfg_current.cfg");
    for (std::size_t at; (at = bytes.find("\r\n")) != std::string::npos;)
        bytes.replace(at, 2, at % 3 ? " " : "\t");
    ASSERT_EQ(os::writeFile(Cfg_ConfigPath(), bytes), os::Status::ok);
    ZUzuz_Config.Load();
    ZUzuz_Config.Defaults.AutoDetectScale = 1; // the file held 1
    ZUzuz_Config.Save(false);
    EXPECT_EQ(slurp(Cfg_ConfigPath()), fixture("cfg_current.cfg"));
}

TEST_F(ConfigFile, AliasWithoutNameAtTheEndIsNotAppended) {
    // a current file cut after the number of the second alias
    class ZUzuz_Config c;
    c.AliasNumbers = {3};
    c.AliasNames = {L"tk"};
    ZUzuz_Config = c;
    ZUzuz_Config.Save(false);
    std::string bytes = slurp(Cfg_ConfigPath());
    const std::string aliases = "\r\n1\r\n3\r\ntk\r\n";
    const std::size_t at = bytes.find(aliases);
    ASSERT_NE(at, std::string::npos);
    bytes = bytes.substr(0, at) + "\r\n2\r\n3\r\ntk\r\n4\r\n";
    ASSERT_EQ(os::writeFile(Cfg_ConfigPath(), bytes), os::Status::ok);
    ZUzuz_Config = {};
    ZUzuz_Config.Load();
    EXPECT_EQ(ZUzuz_Config.AliasNumbers, (std::vector<int>{3}));
    EXPECT_EQ(ZUzuz_Config.AliasNames, (std::vector<std::wstring>{L"tk"}));
    EXPECT_EQ(ZUzuz_Config.SplitAsBlock, 1);
}

TEST_F(ConfigFile, IniFlagsLoadSaveAndFirstRun) {
    {
        Ini_Flags flags;
        flags.Load(); // no file: all 0
        EXPECT_FALSE(flags.TestAndSetFirstRun());
        EXPECT_EQ(flags.FirstStartDone, 1);
        flags.ScaleAdjustedMost = 1;
    } // written back by the destructor
    EXPECT_EQ(slurp(Cfg_IniPath()), "20240426\r\n1\r\n0\r\n1\r\n");
    Ini_Flags again;
    again.Load();
    EXPECT_TRUE(again.TestAndSetFirstRun());
    EXPECT_EQ(again.ScaleAdjustedOne, 0);
    EXPECT_EQ(again.ScaleAdjustedMost, 1);

    // a damaged value costs only its own flag, and the file is kept aside
    // whole before the flags are written back
    struct Case {
        std::string bytes;
        int first, one, most;
    } cases[] = {
        {"x\r\n1\r\n1\r\n1\r\n", 1, 1, 1},
        {"20240426\r\nnan\r\n1\r\n1\r\n", 0, 1, 1},
        {"20240426\r\n1 1\r\n\r\n1\r\n", 0, 0, 1},
        {"20240426\r\n1\r\n1\r\n", 1, 1, 0},
        {"20240426\r\n1\r\n1\r\n1\r\n1\r\n", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ASSERT_EQ(os::writeFile(Cfg_IniPath(), c.bytes), os::Status::ok);
        dropKeptCopies(Cfg_IniPath());
        cad::clearCommandLineText();
        {
            Ini_Flags flags;
            flags.Load();
            EXPECT_EQ(flags.FirstStartDone, c.first);
            EXPECT_EQ(flags.ScaleAdjustedOne, c.one);
            EXPECT_EQ(flags.ScaleAdjustedMost, c.most);
        }
        EXPECT_EQ(slurp(Cfg_IniPath() + L".damaged"), c.bytes);
        EXPECT_NE(cad::commandLineText().find(L"Korvix.Ini > 已损坏，有的值未能读入。原文件已另存为"),
                  std::wstring::npos);
    }
}

// ---- failed writes ------------------------------------------------------------------------

TEST_F(ConfigFile, TwoSavesInOneSecondBothSucceed) {
    os::setFixedTime(1700000000);
    auto user = MessageRecorder::install();
    ZUzuz_Config.Save(true);
    ZUzuz_Config.Defaults.OutputFormat = 4;
    ZUzuz_Config.Save(true);
    EXPECT_TRUE(user->boxes.empty());
    class ZUzuz_Config back;
    ZUzuz_Config = back;
    ZUzuz_Config.Load();
    EXPECT_EQ(ZUzuz_Config.Defaults.OutputFormat, 4);
    EXPECT_FALSE(os::exists(Cfg_ConfigPath() + L".tmp"));
    EXPECT_FALSE(os::exists(Cfg_ConfigPath() + L".old"));
}

TEST_F(ConfigFile, ReadOnlyFileIsReportedAndLeftAsItWas) {
    auto user = MessageRecorder::install();
    ZUzuz_Config.Save(true);
    const std::string before = slurp(Cfg_ConfigPath());
    ASSERT_EQ(os::setReadOnly(Cfg_ConfigPath(), true), os::Status::ok);

    ZUzuz_Config.Defaults.OutputFormat = 2;
    ZUzuz_Config.Save(false); // not reported
    EXPECT_TRUE(user->boxes.empty());
    ZUzuz_Config.Save(true);
    ASSERT_EQ(user->boxes.size(), 1u);
    const RecordedBox& box = user->boxes[0];
    EXPECT_EQ(box.caption, L"Korvix");
    EXPECT_EQ(box.text,
              L"文件 < C:\\Users\\user\\AppData\\Roaming\\Korvix\\ZUzuz_Cfg.cfg > 写入操作有误!\n\n\n"
              L"可能原因如下：\n\n软件未获得文件的修改权限，造成无法对该文件进行修改。\n\n\n"
              L"解决方法一：将软件重新安装至非系统目录下；\n\n解决方法二：请用管理员权限运行AutoCAD。");
    EXPECT_EQ(box.type & 0xF0u, ui::MB_ICONINFORMATION);
    EXPECT_TRUE(box.ownedByMainWindow);
    EXPECT_EQ(slurp(Cfg_ConfigPath()), before);
    EXPECT_EQ(ZUzuz_Config.Defaults.OutputFormat, 2); // memory is not changed
    EXPECT_FALSE(os::exists(Cfg_ConfigPath() + L".tmp"));
}

TEST_F(ConfigFile, DataFolderThatCannotBeWrittenIsReported) {
    auto user = MessageRecorder::install();
    // The data folder is gone (a file stands in its place): nothing can be created in it.
    ASSERT_EQ(os::deleteFolder(App_DataFolder, true), os::Status::ok);
    ASSERT_EQ(os::writeFile(App_DataFolder, "x"), os::Status::ok);
    ZUzuz_Config.Save(true);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_NE(user->boxes[0].text.find(L"ZUzuz_Cfg.cfg > 写入操作有误!"), std::wstring::npos);
}

TEST_F(ConfigFile, WriteThatFailsHalfWayKeepsTheStoredFile) {
    ZUzuz_Config.Save(false);
    const std::string before = slurp(Cfg_ConfigPath());
    Cfg_OutFile file(Cfg_ConfigPath());
    file.Stream() << "20240426\r\n";
    file.Stream().setstate(std::ios::badbit); // the device refuses the rest
    file.Stream() << "1\r\n";
    EXPECT_FALSE(Cfg_CheckWritten(file, false));
    EXPECT_EQ(slurp(Cfg_ConfigPath()), before);
    EXPECT_FALSE(os::exists(Cfg_ConfigPath() + L".tmp"));
}

} // namespace

namespace {

// A stored file that was not read whole is kept aside once under a name of
// its own; a copy of other bytes is never overwritten, and a file that cannot
// be kept aside is not replaced by a later save.
TEST_F(ConfigFile, AFileNotReadWholeIsKeptAsideOnceAndNeverLost) {
    const std::wstring path = App_DataFolder + L"\\lib.tk";
    ASSERT_EQ(os::writeFile(path, "first damage"), os::Status::ok);
    EXPECT_EQ(Cfg_KeepUnreadFile(path), path + L".damaged");
    EXPECT_EQ(slurp(path + L".damaged"), "first damage");
    // The same bytes again: the copy there is the one.
    EXPECT_EQ(Cfg_KeepUnreadFile(path), path + L".damaged");
    EXPECT_FALSE(os::exists(path + L".damaged2"));

    // Other bytes take the next free name; the first copy stays.
    ASSERT_EQ(os::writeFile(path, "second damage"), os::Status::ok);
    EXPECT_EQ(Cfg_KeepUnreadFile(path), path + L".damaged2");
    EXPECT_EQ(slurp(path + L".damaged"), "first damage");
    EXPECT_EQ(slurp(path + L".damaged2"), "second damage");
    Cfg_OutFile saved(path);
    saved.Stream() << "what was read";
    EXPECT_TRUE(Cfg_CheckWritten(saved, false));
    EXPECT_EQ(slurp(path), "what was read");

    // Every name taken by other bytes: no copy, and the file stays as it is.
    for (int n = 3; n <= 9; ++n)
        ASSERT_EQ(os::writeFile(path + L".damaged" + std::to_wstring(n), "other"), os::Status::ok);
    ASSERT_EQ(os::writeFile(path, "third damage"), os::Status::ok);
    EXPECT_EQ(Cfg_KeepUnreadFile(L"c:\\users\\USER\\appdata\\roaming\\korvix\\LIB.TK"), L"");
    EXPECT_EQ(Cfg_KeptAsideText(L""), L"原文件无法另存，不会被覆盖。");
    EXPECT_EQ(Cfg_KeptAsideText(L"C:\\a.damaged"), L"原文件已另存为 < C:\\a.damaged >。");
    auto user = MessageRecorder::install();
    Cfg_OutFile refused(path);
    refused.Stream() << "what was read";
    EXPECT_FALSE(Cfg_CheckWritten(refused, true));
    EXPECT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(slurp(path), "third damage");
    EXPECT_FALSE(os::exists(path + L".tmp"));

    // A new start of the module forgets it.
    Cfg_ForgetUnreadFiles();
    Cfg_OutFile later(path);
    later.Stream() << "new";
    EXPECT_TRUE(Cfg_CheckWritten(later, false));
}

} // namespace
