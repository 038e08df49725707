#include "controls_fixture.h"

#include "core/file_name_clean.h"
#include "core/ui_monitor.h"

#include "ui/screen.h"

namespace {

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

class ClampTest : public ControlsTest {};

TEST_F(ClampTest, KeepsWindowsOnTheMonitorUnderTheCursor) {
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
    EXPECT_EQ(r, ui::rectOf(3100, 934, 100, 50));
}

} // namespace
