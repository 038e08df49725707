// The spreadsheet stand-in: creation, dispatch, typed-text reading, reference counting,
// failure injection and the workbook saved for the user, read back with openpyxl.

#include "xl/automation.h"

#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"
#include "ui/user.h"

#include "support/xlsx_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using xl::Variant;

// Each test runs in its own mkdtemp folder set as the os root, with the spreadsheet state reset;
// base_ is the reference count right after that reset, and TearDown checks every test returns to
// it once all it holds is released.
class XlTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/lumeta_xl_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        ASSERT_EQ(os::setRoot(root_), os::Status::ok);
        xl::reset();
        ui::setTranscript([this](const std::wstring& line) { transcript_.push_back(line); });
        base_ = xl::outstandingReferences();
    }
    void TearDown() override {
        release();
        EXPECT_EQ(xl::outstandingReferences(), base_);
        ui::setTranscript(nullptr);
        xl::reset();
        os::reset();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    // Takes the object a get hands out, released at the end of the test.
    xl::Dispatch* get(xl::Dispatch* from, int id, std::vector<Variant> args = {}) {
        Variant r;
        // Invoked as both property get and method, so a member that is either works; a result that
        // is no object gives nullptr and is not held.
        EXPECT_EQ(from->invoke(id, xl::propertyGet | xl::method, args, &r), xl::Result::ok) << std::hex << id;
        if (r.type != Variant::Type::dispatch) return nullptr;
        held_.push_back(r.object);
        return r.object;
    }
    Variant value(xl::Dispatch* from, int id) {
        Variant r;
        EXPECT_EQ(from->invoke(id, xl::propertyGet, {}, &r), xl::Result::ok) << std::hex << id;
        return r;
    }
    xl::Result put(xl::Dispatch* to, int id, const Variant& v) {
        return to->invoke(id, xl::propertyPut, {v}, nullptr);
    }
    xl::Result call(xl::Dispatch* on, int id, std::vector<Variant> args = {}) {
        return on->invoke(id, xl::method, args, nullptr);
    }

    // Starts the program with a new workbook; sheet_ is its first worksheet.
    void start() {
        ASSERT_EQ(xl::createObject(L"Excel.Application", &app_), xl::Result::ok);
        held_.push_back(app_);
        // app_ plus the four gets below are all held, so a started program holds five references.
        xl::Dispatch* books = get(app_, xl::id::Workbooks);
        ASSERT_NE(books, nullptr);
        // The one argument is marked missing, so Add runs with that argument left out.
        xl::Dispatch* book = get(books, xl::id::Add, {Variant::missingArg()});
        ASSERT_NE(book, nullptr);
        xl::Dispatch* sheets = get(book, xl::id::Worksheets);
        // Worksheets are numbered from 1; the index is sent as a 16-bit integer.
        sheet_ = get(sheets, xl::id::Item, {Variant::fromInt16(1)});
        ASSERT_NE(sheet_, nullptr);
    }
    xl::Dispatch* range(const std::wstring& a, const std::wstring& b = L"") {
        std::vector<Variant> args{Variant::fromString(a)};
        // With no second corner the range is the one cell, e.g. "A1"; with ("A1", "C1") it spans
        // both corners.
        if (!b.empty()) args.push_back(Variant::fromString(b));
        return get(sheet_, xl::id::Range, args);
    }
    // Only with both Visible and UserControl set is the workbook saved on the last release; with
    // Visible alone nothing is saved.
    void handToUser() {
        ASSERT_EQ(put(app_, xl::id::Visible, Variant::fromBool(true)), xl::Result::ok);
        ASSERT_EQ(put(app_, xl::id::UserControl, Variant::fromBool(true)), xl::Result::ok);
    }
    void release() {
        // Released newest first, so each object goes before the one it was taken from and app_
        // goes last.
        for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->release();
        held_.clear();
    }
    // Turns a program path into its host path under the root, so the saved workbook can be opened
    // outside the program.
    std::string linux(const std::wstring& path) {
        std::string l;
        EXPECT_EQ(os::toLinux(path, l), os::Status::ok);
        return l;
    }

    std::string root_;
    long base_ = 0;
    xl::Dispatch* app_ = nullptr;
    xl::Dispatch* sheet_ = nullptr;
    std::vector<xl::Dispatch*> held_;
    std::vector<std::wstring> transcript_;
};

TEST_F(XlTest, CreationFailsWithoutTheProgramOrForOtherIdentifiers) {
    // A non-null start value shows that createObject writes nullptr when it fails.
    xl::Dispatch* app = reinterpret_cast<xl::Dispatch*>(1);
    EXPECT_EQ(xl::createObject(L"Word.Application", &app), xl::Result::classNotRegistered);
    EXPECT_EQ(app, nullptr);
    xl::setInstalled(false);
    // Marked not installed, even the right identifier fails and no reference is left behind.
    EXPECT_EQ(xl::createObject(L"Excel.Application", &app), xl::Result::classNotRegistered);
    EXPECT_EQ(app, nullptr);
    EXPECT_EQ(xl::outstandingReferences(), base_);
    xl::setInstalled(true);
    // The identifier matches regardless of case; the one reference it adds stays until release.
    ASSERT_EQ(xl::createObject(L"excel.application", &app), xl::Result::ok);
    EXPECT_EQ(xl::outstandingReferences(), base_ + 1);
    app->release();
}

TEST_F(XlTest, Value2ReadsTextAsTheProgramReadsTypedInput) {
    start();
    // Case n goes into cell An. Dates become day serials, e.g. 2024-04-26 gives 45408 and 2:1
    // gives (2*60+1)/1440 = 121/1440 of a day; 2023-02-29 is no date and stays text; a leading
    // apostrophe or the @ format keeps the text as typed, the apostrophe dropped; 1.2.3 is no
    // number and stays text.
    struct Case {
        const wchar_t* text;
        const wchar_t* format; // set before the text, or null
        Variant::Type type;
        double number;
        const wchar_t* shown; // the text of a text cell, the formula of a formula cell
    } cases[] = {
        {L"001", nullptr, Variant::Type::real, 1, L""},
        {L" -2.5e1 ", nullptr, Variant::Type::real, -25, L""},
        {L"2024-04-26", nullptr, Variant::Type::real, 45408, L""},
        {L"2024/2/29", nullptr, Variant::Type::real, 45351, L""},
        {L"2023-02-29", nullptr, Variant::Type::string, 0, L"2023-02-29"},
        {L"2:1", nullptr, Variant::Type::real, (2 * 60 + 1) / 1440.0, L""},
        {L"true", nullptr, Variant::Type::boolean, 0, L""},
        {L"=1+1", nullptr, Variant::Type::empty, 0, L"=1+1"},
        {L"'001", nullptr, Variant::Type::string, 0, L"001"},
        {L"'=HYPERLINK(\"x\")", nullptr, Variant::Type::string, 0, L"=HYPERLINK(\"x\")"},
        {L"001", L"@", Variant::Type::string, 0, L"001"},
        {L"=1+1", L"@", Variant::Type::string, 0, L"=1+1"},
        {L"1.2.3", nullptr, Variant::Type::string, 0, L"1.2.3"},
        {L"", nullptr, Variant::Type::empty, 0, L""},
    };
    int row = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        xl::Dispatch* cell = range(L"A" + std::to_wstring(row++));
        // The format goes in before the value because @ decides how the text is then read.
        if (c.format) {
            ASSERT_EQ(put(cell, xl::id::NumberFormat, Variant::fromString(c.format)), xl::Result::ok);
        }
        ASSERT_EQ(put(cell, xl::id::Value2, Variant::fromString(c.text)), xl::Result::ok);
        // A formula cell reads back through Value2 as empty; its text is checked through Formula
        // below.
        Variant v = value(cell, xl::id::Value2);
        EXPECT_EQ(v.type, c.type);
        if (c.type == Variant::Type::real) {
            EXPECT_DOUBLE_EQ(v.real, c.number);
        }
        if (c.type == Variant::Type::boolean) {
            EXPECT_TRUE(v.boolean);
        }
        if (c.type == Variant::Type::string) {
            EXPECT_EQ(v.text, c.shown);
        }
        // Every case whose shown text starts with = is checked here, the text cells too, whose
        // Formula gives back the same text.
        if (c.shown[0] == L'=') {
            EXPECT_EQ(value(cell, xl::id::Formula).text, c.shown);
        }
    }
    // A date gets a date format; a formula put through Formula is a formula.
    EXPECT_EQ(value(range(L"A3"), xl::id::NumberFormat).text, L"yyyy/m/d");
    xl::Dispatch* f = range(L"B1");
    ASSERT_EQ(put(f, xl::id::Formula, Variant::fromString(L"=SUM(A1:A2)")), xl::Result::ok);
    EXPECT_EQ(value(f, xl::id::Formula).text, L"=SUM(A1:A2)");
}

TEST_F(XlTest, ReferencesAreCountedAndAWorkbookLeftToTheUserIsSavedNeverReplacingAFile) {
    // A file named as the first new workbook is there already.
    ASSERT_EQ(os::writeFile(L"C:\\Users\\user\\Documents\\Book1.xlsx", "mine"), os::Status::ok);
    start();
    // Five references: app_, Workbooks, the new workbook, Worksheets and the first sheet.
    EXPECT_EQ(xl::outstandingReferences(), base_ + 5);
    ASSERT_EQ(put(sheet_, xl::id::Name, Variant::fromString(L"纸张统计")), xl::Result::ok);
    xl::Dispatch* title = range(L"A1", L"C1");
    // Merge(false) joins A1:C1 into one cell, found later as the saved merge A1:C1.
    ASSERT_EQ(call(title, xl::id::Merge, {Variant::fromBool(false)}), xl::Result::ok);
    ASSERT_EQ(put(title, xl::id::Value2, Variant::fromString(L"'标题")), xl::Result::ok);
    ASSERT_EQ(
        call(title, xl::id::BorderAround,
             {Variant::fromInt32(1), Variant::fromInt32(3), Variant::fromInt32(1), Variant::fromInt32(0)}),
        xl::Result::ok);
    xl::Dispatch* font = get(title, xl::id::Font);
    ASSERT_EQ(put(font, xl::id::Bold, Variant::fromBool(true)), xl::Result::ok);
    ASSERT_EQ(put(font, xl::id::Size, Variant::fromInt32(14)), xl::Result::ok);
    ASSERT_EQ(put(font, xl::id::Color, Variant::fromInt32(255)), xl::Result::ok);
    ASSERT_EQ(put(get(title, xl::id::Interior), xl::id::Color, Variant::fromInt32(11854022)), xl::Result::ok);
    ASSERT_EQ(put(title, xl::id::HorizontalAlignment, Variant::fromInt32(-4108)), xl::Result::ok);
    ASSERT_EQ(put(get(title, xl::id::EntireRow), xl::id::RowHeight, Variant::fromInt32(30)), xl::Result::ok);
    xl::Dispatch* number = range(L"B2");
    ASSERT_EQ(put(number, xl::id::NumberFormat, Variant::fromString(L"0.00")), xl::Result::ok);
    ASSERT_EQ(put(number, xl::id::Value2, Variant::fromDouble(5)), xl::Result::ok);
    ASSERT_EQ(put(get(number, xl::id::EntireColumn), xl::id::ColumnWidth, Variant::fromInt32(15)),
              xl::Result::ok);
    ASSERT_EQ(put(range(L"C2"), xl::id::Formula, Variant::fromString(L"=B2*2")), xl::Result::ok);
    handToUser();
    // The ranges, font, interior and row and column objects taken since start are all still held.
    EXPECT_GT(xl::outstandingReferences(), base_ + 5);

    // The last release saves the handed-over workbook; Book1.xlsx is taken, so it is saved as
    // Book2.xlsx and the existing file keeps its contents.
    release();
    EXPECT_EQ(xl::outstandingReferences(), base_);
    const std::wstring saved = L"C:\\Users\\user\\Documents\\Book2.xlsx";
    ASSERT_EQ(xl::savedWorkbooks(), std::vector<std::wstring>{saved});
    std::string mine;
    ASSERT_EQ(os::readFile(L"C:\\Users\\user\\Documents\\Book1.xlsx", mine), os::Status::ok);
    EXPECT_EQ(mine, "mine");
    ASSERT_FALSE(transcript_.empty());
    // The workbook is named as the file it was saved as.
    EXPECT_EQ(transcript_.back(), L"spreadsheet: workbook Book2 saved as \"" + saved + L"\"");

    // Each setting above is checked in the saved file: A1 carries the merged title's text, font,
    // fill, border and alignment, C1 the right edge of the outline.
    XlsxSheet s = readXlsx(linux(saved));
    ASSERT_EQ(s.error, "");
    EXPECT_EQ(s.title, "纸张统计");
    EXPECT_EQ(s.merges, std::set<std::string>{"A1:C1"});
    EXPECT_EQ(s.heights[1], 30);
    EXPECT_EQ(s.widths["B"], 15);
    const XlsxCell& a1 = s.at("A1");
    EXPECT_EQ(a1.type, "s");
    EXPECT_EQ(a1.value, "标题");
    EXPECT_TRUE(a1.bold);
    EXPECT_EQ(a1.size, "14");
    EXPECT_EQ(a1.color, "FF0000");
    EXPECT_EQ(a1.fill, "C6E0B4");
    EXPECT_EQ(a1.left, "medium");
    EXPECT_EQ(a1.top, "medium");
    EXPECT_EQ(a1.horizontal, "center");
    EXPECT_EQ(s.at("C1").right, "medium");
    EXPECT_EQ(s.at("B2").value, "5");
    EXPECT_EQ(s.at("B2").format, "0.00");
    EXPECT_EQ(s.at("C2").type, "f");
    EXPECT_EQ(s.at("C2").value, "=B2*2");

    // The next program's first workbook takes the next free name.
    start();
    handToUser();
    release();
    // Book1 and Book2 are both taken now, so this workbook becomes Book3.
    EXPECT_EQ(xl::savedWorkbooks().back(), L"C:\\Users\\user\\Documents\\Book3.xlsx");
}

TEST_F(XlTest, AProgramNotHandedToTheUserQuitsWithoutSaving) {
    start();
    // Visible alone, without UserControl, lets the program quit on release without saving, so no
    // Book1.xlsx appears.
    ASSERT_EQ(put(app_, xl::id::Visible, Variant::fromBool(true)), xl::Result::ok);
    release();
    EXPECT_TRUE(xl::savedWorkbooks().empty());
    EXPECT_FALSE(os::exists(L"C:\\Users\\user\\Documents\\Book1.xlsx"));
}

TEST_F(XlTest, AnInjectedFailureFallsOnTheChosenCallAndChangesNothing) {
    start();
    xl::Dispatch* a1 = range(L"A1");
    // Counting from here, the second Value2 call fails: the first put succeeds, the second gives
    // exception and leaves the value at 1.
    xl::failCall(xl::id::Value2, 2);
    EXPECT_EQ(put(a1, xl::id::Value2, Variant::fromDouble(1)), xl::Result::ok);
    EXPECT_EQ(put(a1, xl::id::Value2, Variant::fromDouble(2)), xl::Result::exception);
    EXPECT_EQ(value(a1, xl::id::Value2).real, 1);
    // With id 0 the very next invoke, here the Range get, fails with badIndex and its result stays
    // empty.
    xl::failCall(0, 1, xl::Result::badIndex);
    Variant r;
    EXPECT_EQ(sheet_->invoke(xl::id::Range, xl::propertyGet, {Variant::fromString(L"B1")}, &r),
              xl::Result::badIndex);
    EXPECT_EQ(r.type, Variant::Type::empty);
}

TEST_F(XlTest, CallsTheProgramRefusesFail) {
    start();
    Variant r;
    // Refused references: row 0, a column past XFD, digits before letters, a row past 1048576, an
    // empty text and a range missing its second corner.
    for (const wchar_t* bad : {L"A0", L"XFE1", L"1A", L"A1048577", L"", L"A1:"})
        EXPECT_EQ(sheet_->invoke(xl::id::Range, xl::propertyGet, {Variant::fromString(bad)}, &r),
                  xl::Result::exception)
            << testing::PrintToString(std::wstring(bad));
    // A sheet name holding a slash, or longer than 31 characters, is refused.
    EXPECT_EQ(put(sheet_, xl::id::Name, Variant::fromString(L"a/b")), xl::Result::exception);
    EXPECT_EQ(put(sheet_, xl::id::Name, Variant::fromString(std::wstring(32, L'x'))), xl::Result::exception);
    // An unknown member id gives memberNotFound rather than exception.
    EXPECT_EQ(sheet_->invoke(0x1234, xl::method, {}, nullptr), xl::Result::memberNotFound);
    xl::Dispatch* sheets = get(get(get(app_, xl::id::Workbooks), xl::id::Add), xl::id::Worksheets);
    // Index 2 is past the sheets this new workbook has, so the get fails with badIndex.
    EXPECT_EQ(sheets->invoke(xl::id::Item, xl::propertyGet, {Variant::fromInt16(2)}, &r),
              xl::Result::badIndex);
    // AutoFit works on whole columns only.
    EXPECT_EQ(call(range(L"A1"), xl::id::AutoFit), xl::Result::exception);
    // 32768 characters is one more than a cell can hold.
    EXPECT_EQ(put(range(L"A1"), xl::id::Value2, Variant::fromString(std::wstring(32768, L'x'))),
              xl::Result::exception);
}

TEST_F(XlTest, AutoFitGivesTheWidestCellsWidthWithWideCharactersCountingTwice) {
    start();
    ASSERT_EQ(put(range(L"A2"), xl::id::Value2, Variant::fromString(L"'abcd")), xl::Result::ok);
    ASSERT_EQ(put(range(L"A3"), xl::id::Value2, Variant::fromString(L"'图名图名图")),
              xl::Result::ok); // 10 units
    ASSERT_EQ(put(range(L"B2"), xl::id::Value2, Variant::fromDouble(12.5)), xl::Result::ok);
    xl::Dispatch* wide = range(L"A1", L"B1");
    ASSERT_EQ(call(wide, xl::id::Merge), xl::Result::ok);
    ASSERT_EQ(put(wide, xl::id::Value2, Variant::fromString(L"a very long merged title")), xl::Result::ok);
    // Each whole column is sized by its widest cell, and the merged A1:B1 title does not count: A
    // is 10 units from A3 plus 0.71, giving 10.71; B's "12.5" is 4 characters, giving 4.71; C
    // holds nothing and keeps 8.43.
    ASSERT_EQ(call(get(range(L"A1", L"C1"), xl::id::EntireColumn), xl::id::AutoFit), xl::Result::ok);
    EXPECT_DOUBLE_EQ(value(range(L"A1"), xl::id::ColumnWidth).real, 10.71);
    EXPECT_DOUBLE_EQ(value(range(L"B1"), xl::id::ColumnWidth).real, 4.71);
    EXPECT_DOUBLE_EQ(value(range(L"C1"), xl::id::ColumnWidth).real, 8.43);
    // Columns of different widths read as no value.
    EXPECT_EQ(value(range(L"A1", L"B1"), xl::id::ColumnWidth).type, Variant::Type::empty);
}

TEST_F(XlTest, EveryTextReadsBackAsWrittenAndWhatAWorkbookCannotHoldIsReplacedAndNamed) {
    struct Case {
        const char* cell;
        std::wstring written;
        std::string read;   // by openpyxl; empty: not compared (openpyxl drops every "x005F_")
        std::string stored; // the text element in the shared strings
    };
    // Each text is written after an apostrophe so it stays text. Text shaped like an _xHHHH_
    // escape gets its underscore written as _x005F_ so it reads back as written, while _x12_ has
    // only two digits and is left as is. U+FFFF, U+FFFE and a lone surrogate become U+FFFD, and a
    // surrogate pair is stored as its one character.
    const Case cases[] = {
        {"A1", L"图名\uFFFF", "图名\uFFFD", "<t>图名\uFFFD</t>"},
        {"A2", L"_x0041_", "_x0041_", "<t>_x005F_x0041_</t>"},
        {"A3", L"a_x00e9_b_x12_", "a_x00e9_b_x12_", "<t>a_x005F_x00e9_b_x12_</t>"},
        // two forms sharing an underscore: each keeps its own
        {"A4", L"_x005F_x0041_", "", "<t>_x005F_x005F_x005F_x0041_</t>"},
        {"A5", L"X\xD800Y\uFFFE", "X\uFFFDY\uFFFD", "<t>X\uFFFDY\uFFFD</t>"},
        // a surrogate pair is its character
        {"A6", L"\xD83D\xDE00", "\U0001F600", "<t>\U0001F600</t>"},
    };
    start();
    for (const Case& c : cases)
        ASSERT_EQ(put(range(os::fromUtf8(c.cell)), xl::id::Value2, Variant::fromString(L"'" + c.written)),
                  xl::Result::ok);
    handToUser();
    release();
    const std::wstring saved = L"C:\\Users\\user\\Documents\\Book1.xlsx";
    ASSERT_EQ(xl::savedWorkbooks(), std::vector<std::wstring>{saved});
    // Two transcript lines are expected, the second listing the replaced characters in the order
    // the cells hold them.
    ASSERT_EQ(transcript_.size(), 2u);
    EXPECT_EQ(transcript_[1],
              L"spreadsheet: workbook Book1 cannot hold these characters, written as U+FFFD: U+FFFF U+D800 U+FFFE");

    XlsxSheet s = readXlsx(linux(saved));
    ASSERT_EQ(s.error, "");
    // The shared strings part is read raw from the zip with python, since the stored escapes are
    // decoded away by the reader.
    std::string strings = runCommand("/usr/bin/python3 -c 'import sys, zipfile; "
                                     "sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(\"xl/sharedStrings.xml\")"
                                     ".decode())' '" +
                                     linux(saved) + "' 2>&1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_EQ(s.at(c.cell).type, "s");
        if (!c.read.empty()) {
            EXPECT_EQ(s.at(c.cell).value, c.read);
        }
        EXPECT_NE(strings.find(c.stored), std::string::npos) << strings;
    }
}

} // namespace
