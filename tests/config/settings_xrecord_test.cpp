/*
 * Tests two things: the helpers that build and read result-buffer chains, and how plot settings
 * are saved into and loaded from a drawing. The settings live in an xrecord named
 * DWG_PLOT_SETTING, inside a dictionary of the same name, inside the named objects dictionary.
 * Each fixture test starts from the sandboxed configuration and a fresh database. The tests cover
 * the item order and group codes, the defaults used when the record is missing, old or damaged,
 * and the range checks on load. A last test checks that the record survives a DXF file, both when
 * read back and as an outside Python reader sees it.
 */
#include "support/run_command.h"
#include "config_sandbox.h"

#include "core/rb_helpers.h"
#include "core/settings_storage.h"

#include "cad/database.h"
#include "cad/dictionary.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

namespace {

// Each append moves cur to the new last item. A string appended without a limit reads back cut to
// 99 characters, while one appended with a limit of 299 keeps all 150. Each read moves r on to the
// next item.
TEST(RbHelpers, ChainReadsBackInWritingOrderAndStopsAtItsEnd) {
    cad::ResBuf* cur = nullptr;
    ASSERT_TRUE(Cad_RbAppendInt(cur, -7));
    // The chain is taken right after the first append, while cur is still the head. Later appends
    // move cur but leave the chain's head alone, which is why chain.get() starts at the integer of
    // code 90.
    cad::ResBufChain chain(cur);
    ASSERT_TRUE(Cad_RbAppendDouble(cur, 2.5));
    ASSERT_TRUE(Cad_RbAppendString(cur, std::wstring(150, L'x')));
    ASSERT_TRUE(Cad_RbAppendString(cur, std::wstring(150, L'y'), 299));
    EXPECT_EQ(cur->next, nullptr);

    const cad::ResBuf* r = chain.get();
    EXPECT_EQ(r->restype, 90);
    int i = 0;
    double d = 0;
    std::wstring s1, s2;
    ASSERT_TRUE(Cad_RbReadInt(r, i));
    EXPECT_EQ(r->restype, 40);
    ASSERT_TRUE(Cad_RbReadDouble(r, d));
    EXPECT_EQ(r->restype, 1);
    ASSERT_TRUE(Cad_RbReadString(r, s1));
    ASSERT_TRUE(Cad_RbReadString(r, s2));
    EXPECT_EQ(i, -7);
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(s1, std::wstring(99, L'x')); // the shared buffer holds 99 characters
    EXPECT_EQ(s2, std::wstring(150, L'y'));
    int past = 42;
    // Once r has passed the last item, a read fails and leaves its output untouched: past stays
    // 42.
    EXPECT_FALSE(Cad_RbReadInt(r, past));
    EXPECT_EQ(past, 42);
}

// A stored text holding a null character is read up to it, as it is written:
// a remembered name that starts with one reads as empty at once rather than
// changing on the next save.
TEST(RbHelpers, NullCharacterEndsTheTextReadAsItEndsTheTextWritten) {
    // The first text reads back as "A3" and the second, which starts with a null, as an empty
    // text.
    for (const std::wstring& stored : {std::wstring(L"A3\0x", 4), std::wstring(L"\0A3", 3)}) {
        cad::ResBuf* cur = nullptr;
        ASSERT_TRUE(Cad_RbAppendString(cur, L"-"));
        cad::ResBufChain chain(cur);
        // The text is set on the item directly because only that way do the null characters reach
        // the chain.
        cur->str = stored;
        const cad::ResBuf* r = chain.get();
        std::wstring read;
        ASSERT_TRUE(Cad_RbReadString(r, read));
        EXPECT_EQ(read, stored.substr(0, stored.find(L'\0')));
    }
}

// Gives each test its own database and two ways to reach the settings record: one reads its items
// and one replaces them with a hand-built chain.
class SettingsXrecord : public ConfigSandbox {
protected:
    void SetUp() override {
        ConfigSandbox::SetUp();
        db_ = std::make_unique<cad::Database>();
    }
    // The items of the drawing's settings record (null when it has none).
    cad::ResBufChain items() const {
        cad::ObjectId entryId, recordId;
        {
            // The named objects dictionary is opened in its own scope, so it is closed before the
            // entry dictionary is opened.
            cad::ObjectPtr<cad::Dictionary> nod(db_->namedObjectsDictionaryId(), cad::OpenMode::forRead);
            if (!nod || nod->getAt(L"DWG_PLOT_SETTING", entryId) != cad::Status::ok) return nullptr;
        }
        cad::ObjectPtr<cad::Dictionary> entry(entryId, cad::OpenMode::forRead);
        if (!entry || entry->getAt(L"DWG_PLOT_SETTING", recordId) != cad::Status::ok) return nullptr;
        cad::ObjectPtr<cad::Xrecord> record(recordId, cad::OpenMode::forRead);
        return record ? record->chain() : nullptr;
    }
    // Creates the entry dictionary if needed and adds a new xrecord under the same key. The record
    // is filled through holder only after it has been added. If any ASSERT fails, the function
    // returns early.
    void setItems(const cad::ResBuf* chain) {
        cad::ObjectId entryId;
        {
            cad::ObjectPtr<cad::Dictionary> nod(db_->namedObjectsDictionaryId(), cad::OpenMode::forWrite);
            ASSERT_EQ(cad::getOrCreateDictionary(nod.get(), L"DWG_PLOT_SETTING", entryId), cad::Status::ok);
        }
        cad::ObjectPtr<cad::Dictionary> entry(entryId, cad::OpenMode::forWrite);
        cad::ObjectId id;
        auto* record = new cad::Xrecord;
        ASSERT_EQ(entry->setAt(L"DWG_PLOT_SETTING", record, id), cad::Status::ok);
        cad::ObjectPtr<cad::Xrecord> holder(record);
        holder->setFromRbChain(chain);
    }
    std::unique_ptr<cad::Database> db_;
};

// Codes 90, 40 and 1 mark integer, double and text items. The first item holds App_Version, and
// the fourth holds CustomFolder: 3 + 200 = 203 characters, under the 299 limit. PlotFileFolder has
// 353 characters and reads back cut to 299.
TEST_F(SettingsXrecord, RoundTripWithGroupCodes) {
    Dwg_PlotSetting s;
    s.OutputFormat = 2;
    s.CustomFolder = std::wstring(L"D:\\") + std::wstring(200, L'目'); // longer than 99, shorter than 299
    s.Margin = 5;
    s.DefaultScale = 0.123456789;
    s.NamePrefix = L"";
    s.NameSuffix = L"a b";
    s.SizeFilterPercent = 3.5;
    s.StampSlotOn[1] = 1;
    s.StampSlotName[2] = L"项目章";
    s.PlotDevice = L"DWG To PDF.pc3";
    s.PlotFileFolder = std::wstring(L"E:\\") + std::wstring(350, L'p');
    s.Collate = 0;
    s.AutoDetectScale = 1;
    s.ImageFrameDone = 1;
    s.SaveToDatabase(db_.get());

    const cad::ResBufChain chain = items();
    ASSERT_TRUE(chain);
    const int codes[33] = {90, 90, 90, 1, 90, 90, 90, 90, 40, 1, 90, 1, 90, 90, 90, 90, 40,
                           90, 90, 90, 1, 1,  90, 90, 90, 1,  1, 90, 1, 90, 90, 1,  90};
    std::size_t n = 0;
    // The loop counts every item, even past the 33 it checks, so n catches a chain that is too
    // long.
    for (const cad::ResBuf* r = chain.get(); r; r = r->next, ++n) {
        if (n < 33) {
            EXPECT_EQ(r->restype, codes[n]) << "item " << n + 1;
        }
    }
    EXPECT_EQ(n, 33u);
    EXPECT_EQ(chain->integer, App_Version);
    EXPECT_EQ(chain->next->next->next->str.size(), 203u);

    Dwg_PlotSetting back;
    back.LoadFromDatabase(db_.get());
    EXPECT_EQ(back.OutputFormat, 2);
    EXPECT_EQ(back.CustomFolder, s.CustomFolder);
    EXPECT_EQ(back.Margin, 5);
    // Stored as a code 40 double, the scale needs no rounding.
    EXPECT_EQ(back.DefaultScale, 0.123456789); // exact in the drawing
    EXPECT_EQ(back.NamePrefix, L"");
    EXPECT_EQ(back.NameSuffix, L"a b");
    EXPECT_EQ(back.SizeFilterPercent, 3.5);
    EXPECT_EQ(back.StampSlotOn[1], 1);
    EXPECT_EQ(back.StampSlotName[2], L"项目章");
    EXPECT_EQ(back.PlotDevice, L"DWG To PDF.pc3");
    EXPECT_EQ(back.PlotFileFolder, s.PlotFileFolder.substr(0, 299));
    EXPECT_EQ(back.Collate, 0);
    EXPECT_EQ(back.AutoDetectScale, 0);
    EXPECT_EQ(back.ImageFrameDone, 1);
}

// Saving copies the settings into ZUzuz_Config.Defaults except for the numbering rule: the prefix
// stays "CFG" and the start stays 1, not 3. Saving twice still leaves a single record in the entry
// dictionary.
TEST_F(SettingsXrecord, SavingMakesTheSettingsTheDefaultsLessTheNumberingRule) {
    ZUzuz_Config.Defaults.NamePrefix = L"CFG";
    Dwg_PlotSetting s;
    s.DefaultScale = 50.0;
    s.NamePrefix = L"DWG";
    s.NameStart = 3;
    s.SaveToDatabase(db_.get());
    s.SaveToDatabase(db_.get()); // saved again: still one record
    EXPECT_EQ(ZUzuz_Config.Defaults.DefaultScale, 50.0);
    EXPECT_EQ(ZUzuz_Config.Defaults.NamePrefix, L"CFG");
    EXPECT_EQ(ZUzuz_Config.Defaults.NameStart, 1);
    cad::ObjectPtr<cad::Dictionary> nod(db_->namedObjectsDictionaryId(), cad::OpenMode::forRead);
    cad::ObjectId entryId;
    ASSERT_EQ(nod->getAt(L"DWG_PLOT_SETTING", entryId), cad::Status::ok);
    cad::ObjectPtr<cad::Dictionary> entry(entryId, cad::OpenMode::forRead);
    EXPECT_EQ(entry->numEntries(), 1u);
}

TEST_F(SettingsXrecord, DrawingWithoutSettingsTakesTheConfigurationDefaults) {
    ZUzuz_Config.Defaults.OutputFormat = 4;
    ZUzuz_Config.Defaults.NamePrefix = L"X";
    ZUzuz_Config.Defaults.NameDigits = 5;
    ZUzuz_Config.Defaults.ImageFrameDone = 1;
    Dwg_PlotSetting s;
    s.NamePrefix = L"before";
    s.LoadFromDatabase(db_.get());
    EXPECT_EQ(s.OutputFormat, 4);
    EXPECT_EQ(s.NamePrefix, L"???");
    EXPECT_EQ(s.NameStart, 1);
    EXPECT_EQ(s.NameSuffix, L"");
    EXPECT_EQ(s.NameDigits, 2);
    EXPECT_EQ(s.ImageFrameDone, 0);
}

TEST_F(SettingsXrecord, OlderAndShortRecordsKeepTheDefaultsOfWhatTheyLack) {
    // a record of version 20210124: the items up to SortByPositionOnly, then
    // one more (a newer writer's AutoDetectScale) that must not be read as a size filter
    cad::ResBuf* cur = nullptr;
    // By the expected values, "P*?*1" reads as "P 1", "<><" as an empty suffix, 9 as SortType and
    // the 15th item as SortByPositionOnly. The 16th item leaves SizeFilterPercent at 0.0 and
    // Collate at its default of 1.
    Cad_RbAppendInt(cur, 20210124);
    cad::ResBufChain chain(cur);
    Cad_RbAppendInt(cur, 1);
    Cad_RbAppendInt(cur, 0);
    Cad_RbAppendString(cur, L"D:\\out");
    Cad_RbAppendInt(cur, 150);
    for (int c : {10, 20, 30}) Cad_RbAppendInt(cur, c);
    Cad_RbAppendDouble(cur, 20.0);
    Cad_RbAppendString(cur, L"P*?*1");
    Cad_RbAppendInt(cur, 4);
    Cad_RbAppendString(cur, L"<><");
    Cad_RbAppendInt(cur, 3);
    Cad_RbAppendInt(cur, 9);
    Cad_RbAppendInt(cur, 1);
    Cad_RbAppendInt(cur, 1);
    setItems(chain.get());
    Dwg_PlotSetting s;
    s.LoadFromDatabase(db_.get());
    EXPECT_EQ(s.OutputFormat, 1);
    EXPECT_EQ(s.Margin, 0);
    EXPECT_EQ(s.BackColorB, 30);
    EXPECT_EQ(s.NamePrefix, L"P 1");
    EXPECT_EQ(s.NameSuffix, L"");
    EXPECT_EQ(s.SortType, 9);
    EXPECT_EQ(s.SortByPositionOnly, 1);
    EXPECT_EQ(s.AutoDetectScale, 0);
    EXPECT_EQ(s.SizeFilterPercent, 0.0);
    EXPECT_EQ(s.Collate, 1);

    // a current version whose chain ends early: read up to the end, no further
    cad::ResBuf* cut = nullptr;
    // Only the version, OutputFormat and FolderMode are present, so CustomFolder keeps " " and
    // Collate keeps 1.
    Cad_RbAppendInt(cut, App_Version);
    cad::ResBufChain shortChain(cut);
    Cad_RbAppendInt(cut, 5);
    Cad_RbAppendInt(cut, 0);
    setItems(shortChain.get());
    Dwg_PlotSetting t;
    t.LoadFromDatabase(db_.get());
    EXPECT_EQ(t.OutputFormat, 5);
    EXPECT_EQ(t.FolderMode, 0);
    EXPECT_EQ(t.CustomFolder, L" ");
    EXPECT_EQ(t.Collate, 1);
}

TEST_F(SettingsXrecord, DamagedItemsCostOnlyTheirOwnFields) {
    // every field away from its default
    putFixture("cfg_current.cfg", Cfg_ConfigPath());
    ZUzuz_Config.Load();
    const Dwg_PlotSetting s = ZUzuz_Config.Defaults;
    s.SaveToDatabase(db_.get());

    // item 10 (NamePrefix) missing, a text for item 14 (SortType), item 7
    // (BackColorG) beyond 32 bits and a NaN default scale (item 9)
    const cad::ResBufChain saved = items();
    ASSERT_TRUE(saved);
    cad::ResBuf* head = nullptr;
    cad::ResBuf* tail = nullptr;
    int item = 1;
    // item counts the items of the saved chain from 1, so skipping item 10 still leaves item 11
    // numbered 11.
    for (const cad::ResBuf* r = saved.get(); r; r = r->next, ++item) {
        if (item == 10) continue;
        // Copies item r alone, so the damaged chain is built one item at a time.
        cad::ResBuf* copy = cad::copyChain(r, r->next);
        if (item == 14) {
            // The copied integer is released and replaced by a text item of code 1.
            cad::releaseChain(copy);
            copy = cad::newRbString(1, L"x");
        }
        if (item == 7) copy->integer = 99999999999LL;
        if (item == 9) copy->real = std::nan("");
        (tail ? tail->next : head) = copy;
        tail = copy;
    }
    cad::ResBufChain damaged(head);
    setItems(damaged.get());

    Dwg_PlotSetting expected = s;
    expected.NamePrefix = L"???";
    expected.SortType = 1;
    expected.BackColorG = 255;
    expected.DefaultScale = 100.0;
    Dwg_PlotSetting back;
    back.LoadFromDatabase(db_.get());
    std::ostringstream got, want;
    back.WriteText(got);
    expected.WriteText(want);
    EXPECT_EQ(got.str(), want.str());
}

// Digits and the size filter beyond what the naming and filter dialogs accept read as their
// defaults: two billion digits would pad every file name to gigabytes.
TEST_F(SettingsXrecord, DigitsAndFilterBeyondTheirDialogsReadAsDefaults) {
    // Digit counts of 0, 6 and two billion read as 2, while 1 and 5 are kept. Percentages of -1,
    // 30.5 and 1e9 read as 0.0, while 0 and 30 are kept. Each case saves over the record of the
    // previous one.
    const struct {
        int digits;
        double percent;
        int readDigits;
        double readPercent;
    } cases[] = {{2000000000, 1e9, 2, 0.0}, {0, -1.0, 2, 0.0}, {6, 30.5, 2, 0.0}, {1, 0.0, 1, 0.0}, {5, 30.0, 5, 30.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        Dwg_PlotSetting s;
        s.NameDigits = c.digits;
        s.SizeFilterPercent = c.percent;
        s.SaveToDatabase(db_.get());
        Dwg_PlotSetting back;
        back.LoadFromDatabase(db_.get());
        EXPECT_EQ(back.NameDigits, c.readDigits);
        EXPECT_EQ(back.SizeFilterPercent, c.readPercent);
    }
}

} // namespace

namespace {

// The group codes of the settings record in a drawing file, as an outside
// reader (ezdxf) finds them: "<code>" per item, blank-separated.
std::string outsideGroupCodes(const std::string& linuxPath) {
    // The script reads the drawing with ezdxf and prints the group code of each tag of the record,
    // separated by blanks.
    const std::string script = "import sys, ezdxf\n"
                               "doc = ezdxf.readfile(sys.argv[1])\n"
                               "entry = doc.rootdict['DWG_PLOT_SETTING']\n"
                               "rec = entry['DWG_PLOT_SETTING']\n"
                               "print(' '.join(str(t.code) for t in rec.tags))\n";
    const std::string scriptPath = linuxPath + ".py";
    std::FILE* f = std::fopen(scriptPath.c_str(), "w");
    std::fputs(script.c_str(), f);
    std::fclose(f);
    // Error output is joined to the output, so a failing script shows up in the compared text.
    return runCommand("/usr/bin/python3 " + scriptPath + " " + linuxPath + " 2>&1");
}

// The settings are first checked by reading the saved DXF back into a new database. Only then is
// the file checked by ezdxf, and that step is skipped when /usr/bin/python3 is absent.
TEST_F(SettingsXrecord, SettingsSurviveTheDrawingFile) {
    Dwg_PlotSetting s;
    s.OutputFormat = 3;
    s.CustomFolder = L"D:\\输出 文件";
    s.DefaultScale = 0.123456789;
    s.StampSlotName[0] = L"注册章";
    s.Collate = 0;
    s.SaveToDatabase(db_.get());
    const std::wstring path = L"C:\\drawings\\settings.dxf";
    ASSERT_EQ(os::createFolders(L"C:\\drawings"), os::Status::ok);
    ASSERT_EQ(db_->saveAs(path), cad::Status::ok);

    cad::Database reopened(false);
    ASSERT_EQ(reopened.readDxfFile(path), cad::Status::ok);
    Dwg_PlotSetting back;
    back.LoadFromDatabase(&reopened);
    EXPECT_EQ(back.OutputFormat, 3);
    EXPECT_EQ(back.CustomFolder, L"D:\\输出 文件");
    EXPECT_EQ(back.DefaultScale, 0.123456789);
    EXPECT_EQ(back.StampSlotName[0], L"注册章");
    EXPECT_EQ(back.Collate, 0);

    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string linuxPath;
    // The outside reader needs a Linux path to the same file.
    ASSERT_EQ(os::toLinux(path, linuxPath), os::Status::ok);
    EXPECT_EQ(outsideGroupCodes(linuxPath),
              "90 90 90 1 90 90 90 90 40 1 90 1 90 90 90 90 40 90 90 90 1 1 90 90 90 1 1 90 1 90 90 1 90\n");
}

} // namespace
