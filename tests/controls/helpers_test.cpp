/*
 * Table tests of the file-name helpers and of keeping a rectangle on a monitor. File_CleanFileName
 * strips what a file name cannot hold, File_CleanOutputName cleans and then renames device names,
 * File_SameName compares names ignoring case, and Ui_ClampRectToMonitor moves a rectangle inside
 * the work area of the monitor under the cursor.
 */
#include "controls_fixture.h"

#include "core/file_name_clean.h"
#include "core/ui_monitor.h"

#include "ui/screen.h"

namespace {

// A slash becomes U+2215, the characters <>:"\|?* and control characters such as tab go, and line
// breaks go only when removeBreaks is set.
TEST(FileCleanFileName, RemovesWhatAFileNameCannotHold) {
    const struct {
        const wchar_t* in;
        bool removeBreaks;
        const wchar_t* out;
    } cases[] = {
        {L"2024/04/26", true, L"2024\u221504\u221526"},
        {L"总图:说明?", true, L"总图说明"},
        {L"<a>\\b|c*\"d\"", true, L"abcd"},
        {L"S-01\r\nA", true, L"S-01A"},
        {L"S-01\r\nA", false, L"S-01\r\nA"},
        {L"a\tb\x01"
         L"c\x1f",
         false, L"abc"},
        {L"", true, L""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.in;
        File_CleanFileName(text, c.removeBreaks);
        EXPECT_EQ(text, c.out);
    }
}

// The underscore goes right after the device name, before any trailing spaces and the first dot,
// so an extension such as .tar.gz stays whole.
TEST(FileCleanOutputName, DeviceNamesGetAHarmlessForm) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"CON", L"CON_"},
        {L"con", L"con_"},
        {L"com1.x", L"com1_.x"},
        {L"NUL.tar.gz", L"NUL_.tar.gz"},
        {L"Aux ", L"Aux_ "}, // trailing spaces do not hide the device
        {L"PRN .pdf", L"PRN_ .pdf"},
        {L"LPT9", L"LPT9_"},
        {L"COM0", L"COM0_"},
        {L"com\u00B9", L"com\u00B9_"},
        {L"LPT\u00B3", L"LPT\u00B3_"},
        {L"COM\u00B2.pdf", L"COM\u00B2_.pdf"},
        {L"lpt\u00B2", L"lpt\u00B2_"},
        {L"COM\u00B4", L"COM\u00B4"}, // only superscripts 1 to 3 stand for a digit
        {L"CONIN$.pdf", L"CONIN$_.pdf"},
        {L"conout$", L"conout$_"},
        {L"CONIN", L"CONIN"},
        {L"C:O\"N", L"CON_"}, // what cleaning leaves counts
        {L"CON\r\n", L"CON_"},
        {L"CON_", L"CON_"}, // cleaning twice changes nothing
        {L"CONSOLE", L"CONSOLE"},
        {L"CO", L"CO"},
        {L"COM", L"COM"},
        {L"COM10", L"COM10"},
        {L"LPTx", L"LPTx"},
        {L"xCON", L"xCON"},
        {L"01-CON", L"01-CON"},
        {L"S-01.CON", L"S-01.CON"},
        {L"\uFF23\uFF2F\uFF2E", L"\uFF23\uFF2F\uFF2E"}, // full-width letters name no device
        {L"", L""},
        {L".pdf", L".pdf"},
    };
    for (const auto& c : cases) {
        std::wstring text = c.in;
        File_CleanOutputName(text);
        EXPECT_EQ(text, c.out);
    }
}

// Case folding covers full-width, accented, Cyrillic and Greek letters, but does not map
// full-width letters to ASCII or the dotless i to I.
TEST(FileSameName, ComparesAsTheFileSystemMatchesNames) {
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {L"AB-plan", L"ab-PLAN", true},
        {L"\uFF21\uFF22-plan", L"\uFF41\uFF42-PLAN", true},
        {L"\u00C4nderung", L"\u00E4NDERUNG", true},
        {L"\u041F\u043B\u0430\u043D", L"\u043F\u041B\u0410\u041D", true},
        {L"\u03A3\u03C7\u03AD\u03B4\u03B9\u03BF", L"\u03C3\u03C7\u0388\u03B4\u0399\u03BF", true},
        {L"\u56FE-1", L"\u56FE-1", true},
        {L"\uFF21\uFF22", L"AB", false},
        {L"\u0131", L"I", false},
        {L"ab", L"abc", false},
        {L"", L"", true},
        {L"X\xD800", L"x\xDC00", true}, // both stored as U+FFFD
    };
    // Streaming the pointer difference names the index of the failing row.
    for (const auto& c : cases) EXPECT_EQ(File_SameName(c.a, c.b), c.same) << (&c - cases);
}

class ClampTest : public ControlsTest {};

TEST_F(ClampTest, KeepsWindowsOnTheMonitorUnderTheCursor) {
    // The cursor at 500,500 lies on the default monitor, whose work area ends at x 1920 and y
    // 1040, as the first two rows show.
    ui::setCursorPos({500, 500});
    const struct {
        ui::Rect in;
        ui::Rect out;
    } cases[] = {
        {ui::rectOf(1850, 100, 100, 50), ui::rectOf(1820, 100, 100, 50)}, // 30 beyond the right edge
        {ui::rectOf(100, 1000, 100, 80), ui::rectOf(100, 960, 100, 80)},  // down to the bottom edge
        {ui::rectOf(-20, -5, 100, 80), ui::rectOf(0, 0, 100, 80)},
        {ui::rectOf(300, 300, 100, 80), ui::rectOf(300, 300, 100, 80)},
        {ui::rectOf(500, 500, 2500, 1500), ui::rectOf(0, 0, 2500, 1500)}, // larger: left and top win
    };
    for (const auto& c : cases) {
        ui::Rect r = c.in;
        Ui_ClampRectToMonitor(r);
        EXPECT_EQ(r, c.out);
    }

    // The monitor under the cursor, not the primary one.
    ui::setMonitors({{ui::Rect{0, 0, 1920, 1080}, ui::Rect{0, 0, 1920, 1040}, true},
                     {ui::Rect{1920, 0, 3200, 1024}, ui::Rect{1920, 0, 3200, 1024}, false}});
    ui::setCursorPos({2000, 500});
    ui::Rect r = ui::rectOf(3150, 990, 100, 50);
    Ui_ClampRectToMonitor(r);
    // The cursor at x 2000 picks the second monitor, so x is pulled in to 3200 - 100 = 3100.
    EXPECT_EQ(r, ui::rectOf(3100, 934, 100, 50));
}

} // namespace
