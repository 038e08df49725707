/*
 * Exercises Dlg_Options, a popup chooser laid out as a title row over columns of entries, with
 * panels filling spare cells and an optional footer. DoModal goes through the test user's choose
 * hook; whileShown installs a hook that works the shown popup through a DialogAccess and then
 * gives no answer. Tests read Entries, Panels, Width, Height and the window rectangle from inside
 * that hook, because after DoModal the popup has emptied Items and Entries. Cases cover placement
 * under the pointer and near monitor edges, choosing by script, keys and mouse, hover and current
 * marks, caption cutting, and a paint trace with a PNG render.
 */
#include "controls_fixture.h"
#include "test_util.h"

#include "core/ui_options.h"

#include "ui/screen.h"
#include "ui/script_user.h"

#include <fstream>
#include <iterator>

namespace {

// On the default monitor, whose work area is 1920 by 1040, and far enough from its edges that the
// placement cases here are not pushed inside.
const ui::Point kPointer{960, 500};

class OptionsTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        ui::setCursorPos(kPointer);
    }
    // The traversal question of the frame searches.
    void traversal(Dlg_Options& dlg, int proposed) {
        dlg.Title = L"自动遍历";
        dlg.Width = 120;
        dlg.Items = {L"模型空间", L"所有布局", L"布局+模型", L"当前布局"};
        dlg.Chosen = proposed;
    }
    // While the chooser is shown: act on it, then leave it (an unanswered
    // chooser ends as Esc would).
    void whileShown(Dlg_Options& dlg, std::function<void(ui::DialogAccess&)> act) {
        // dlg is captured by reference and act by value, so dlg has to outlive DoModal, as each
        // caller's local does.
        user->onChoose = [&dlg, act](const ui::ChooserRequest&) -> std::optional<int> {
            ui::DialogAccess access(dlg);
            act(access);
            return std::nullopt;
        };
    }
    // The middle of an entry in client coordinates, which the DialogAccess mouse calls take.
    static ui::Point centre(const Option_Item& item) { return item.Rect().center(); }
};

TEST_F(OptionsTest, TwoColumnLayoutOfThirteenItems) {
    Dlg_Options dlg;
    dlg.Title = L"签  名";
    dlg.ExtraColumns = 1;
    dlg.Width = 240;
    for (int i = 0; i < 13; ++i) dlg.Items.push_back(L"S" + std::to_wstring(i));
    std::vector<Option_Item> entries;
    std::vector<Option_Panel> panels;
    ui::Rect window;
    whileShown(dlg, [&](ui::DialogAccess&) {
        entries = dlg.Entries();
        panels = dlg.Panels();
        window = dlg.getWindowRect();
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);

    EXPECT_EQ(dlg.Width, 241);
    // Rows are 20 pixels high on a 21-pixel pitch, and the height is rows times 21 plus 3: a title
    // and seven item rows give 8 * 21 + 3 = 171.
    EXPECT_EQ(dlg.Height, 171);
    ASSERT_EQ(entries.size(), 13u);
    ASSERT_EQ(panels.size(), 2u);
    // Title row, then the columns filled top to bottom.
    EXPECT_EQ(panels[0].Rect(), ui::rectOf(1, 1, 237, 20));
    EXPECT_EQ(entries[0].Rect(), ui::rectOf(1, 22, 118, 20));
    EXPECT_EQ(entries[6].Rect(), ui::rectOf(1, 148, 118, 20));
    // Thirteen items put seven in the first column, from y 22 to 22 + 6 * 21 = 148, and six in the
    // second, which starts at x 120, just past the first column's 118-pixel width.
    EXPECT_EQ(entries[7].Rect(), ui::rectOf(120, 22, 118, 20));
    EXPECT_EQ(entries[12].Rect(), ui::rectOf(120, 127, 118, 20));
    // One panel covers the empty cell.
    EXPECT_EQ(panels[1].Rect(), ui::rectOf(120, 148, 118, 20));
    EXPECT_EQ(panels[1].Style, 7);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(entries[i].Index, i);
        EXPECT_EQ(entries[i].EntryFlag, 1);
        EXPECT_FALSE(entries[i].Current);
    }
    // Nothing proposed: the popup's centre is under the pointer.
    EXPECT_EQ(window, ui::rectOf(960 - 120, 500 - 85, 241, 171));
    // The popup empties its lists whatever the result.
    EXPECT_TRUE(dlg.Items.empty());
    EXPECT_TRUE(dlg.Entries().empty());
}

TEST_F(OptionsTest, ProposedEntryStandsUnderThePointer) {
    // h and v are the pointer's offset from the window's top-left. h is half the 120-pixel width
    // in every row; v = trunc((proposed + 1.5) * Height / rows), where rows counts the title, the
    // items and any footer, and the footer counts as entry 4.
    struct Case {
        int proposed;
        std::wstring footer;
        int height;
        int h;
        int v;
    } cases[] = {
        // One column, four items, width 120.
        {3, L"", 108, 60, 97},      // v = trunc(4.5 * 108 / 5)
        {0, L"", 108, 60, 32},      // v = trunc(1.5 * 108 / 5)
        {-1, L"", 108, 60, 54},     // centre
        {1, L"全部", 129, 60, 53},  // footer present: D = R + 2
        {4, L"全部", 129, 60, 118}, // footer proposed: trunc(5.5 * 129 / 6)
    };
    for (const Case& c : cases) {
        ui::setCursorPos(kPointer);
        Dlg_Options dlg;
        traversal(dlg, c.proposed);
        dlg.Footer = c.footer;
        ui::Rect window;
        std::vector<Option_Item> entries;
        whileShown(dlg, [&](ui::DialogAccess&) {
            window = dlg.getWindowRect();
            entries = dlg.Entries();
        });
        dlg.DoModal();
        SCOPED_TRACE(c.proposed);
        EXPECT_EQ(dlg.Height, c.height);
        EXPECT_EQ(window, ui::rectOf(960 - c.h, 500 - c.v, 120, c.height));
        if (c.proposed >= 0) {
            ASSERT_LT(c.proposed, static_cast<int>(entries.size()));
            EXPECT_TRUE(entries[c.proposed].Current);
            // The proposed entry's rectangle (client coordinates, inside a
            // one-pixel border) holds the pointer.
            ui::Rect onScreen = entries[c.proposed].Rect();
            // Entry rectangles are in client coordinates; the window's top-left plus the one-pixel
            // border places them on the screen.
            onScreen.offset(window.left + 1, window.top + 1);
            EXPECT_TRUE(onScreen.contains(kPointer));
        }
    }
}

TEST_F(OptionsTest, NearTheMonitorEdgeThePopupMovesInside) {
    ui::setCursorPos({1910, 1075});
    Dlg_Options dlg;
    traversal(dlg, 3);
    ui::Rect window;
    whileShown(dlg, [&](ui::DialogAccess&) { window = dlg.getWindowRect(); });
    dlg.DoModal();
    // Placed under the pointer the popup would run off the 1920 by 1040 work area, so it is pushed
    // in until its right edge is at 1920 and its bottom at 1040.
    EXPECT_EQ(window, ui::rectOf(1920 - 120, 1080 - 40 - 108, 120, 108));
}

TEST_F(OptionsTest, ChoosingByClickThroughTheScriptedUser) {
    // The script answers the chooser with index 2, and the transcript has to hold a line naming
    // the title, the index and the item.
    ui::setUser(ui::ScriptUser::fromText(L"choose 2\n"));
    Dlg_Options dlg;
    traversal(dlg, 3);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.Chosen, 2);
    EXPECT_TRUE(dlg.Items.empty());
    EXPECT_NE(std::find(transcript.begin(), transcript.end(), L"choose \"自动遍历\" -> 2 \"布局+模型\""),
              transcript.end());
}

TEST_F(OptionsTest, ChoosingByKeysAndMouse) {
    // Space chooses the entry under the mouse rather than the proposed one, and Enter chooses the
    // proposed entry or cancels when there is none. A hot key's position in HotKeys is the index,
    // so 'L' in "mslc" picks 2, while 'X' at position 4 lies past the four items and cancels;
    // right click and Escape cancel.
    struct Case {
        const char* name;
        int proposed;
        std::wstring hotKeys;
        std::function<void(Dlg_Options&, ui::DialogAccess&)> act;
        int result;
        int chosen;
    } cases[] = {
        {"click on an entry", -1, L"",
         [](Dlg_Options& d, ui::DialogAccess& a) { a.clickAt(centre(d.Entries()[1])); }, ui::IDOK, 1},
        {"space over an entry", 3, L"",
         [](Dlg_Options& d, ui::DialogAccess& a) {
             a.moveMouse(centre(d.Entries()[0]));
             a.pressKey(ui::VK_SPACE);
         },
         ui::IDOK, 0},
        {"enter on the proposed entry", 3, L"",
         [](Dlg_Options&, ui::DialogAccess& a) { a.pressKey(ui::VK_RETURN); }, ui::IDOK, 3},
        {"enter with nothing proposed", -1, L"",
         [](Dlg_Options&, ui::DialogAccess& a) { a.pressKey(ui::VK_RETURN); }, ui::IDCANCEL, -1},
        {"hot key", 0, L"mslc", [](Dlg_Options&, ui::DialogAccess& a) { a.pressKey('L'); }, ui::IDOK, 2},
        {"hot key beyond the items", 0, L"msldx", [](Dlg_Options&, ui::DialogAccess& a) { a.pressKey('X'); },
         ui::IDCANCEL, 0},
        {"right click", 3, L"",
         [](Dlg_Options& d, ui::DialogAccess& a) { a.rightClickAt(centre(d.Entries()[1])); }, ui::IDCANCEL,
         3},
        {"escape", 3, L"", [](Dlg_Options&, ui::DialogAccess& a) { a.pressKey(ui::VK_ESCAPE); }, ui::IDCANCEL,
         3},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::setCursorPos(kPointer);
        Dlg_Options dlg;
        traversal(dlg, c.proposed);
        dlg.HotKeys = c.hotKeys;
        whileShown(dlg, [&](ui::DialogAccess& a) { c.act(dlg, a); });
        EXPECT_EQ(dlg.DoModal(), c.result);
        if (c.result == ui::IDOK) {
            EXPECT_EQ(dlg.Chosen, c.chosen);
        }
    }
}

TEST_F(OptionsTest, LeftClickOutsideNeitherChoosesNorCancels) {
    Dlg_Options dlg;
    traversal(dlg, 1);
    bool openAfterClick = false;
    whileShown(dlg, [&](ui::DialogAccess& a) {
        a.moveMouse({20, 40}); // the popup takes the mouse capture
        a.clickAt({-30, -30});
        // Read before the right click, so it shows that the left click alone kept the popup open.
        openAfterClick = !dlg.hasEnded();
        a.rightClickAt({-30, -30});
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(openAfterClick);
}

TEST_F(OptionsTest, PressOnAnEmptyCellDragsInsteadOfChoosing) {
    Dlg_Options dlg;
    dlg.Title = L"份数";
    dlg.ExtraColumns = 1;
    dlg.Width = 240;
    dlg.Items = {L"1", L"2", L"3"};
    bool open = false;
    whileShown(dlg, [&](ui::DialogAccess& a) {
        // Three items in two columns leave one empty cell, and that cell becomes the second panel.
        ASSERT_EQ(dlg.Panels().size(), 2u);
        a.moveMouse({5, 5});
        EXPECT_EQ(ui::Wnd::getCapture(), &dlg);
        const Option_Panel empty = dlg.Panels()[1];
        a.clickAt(empty.Rect().center());
        open = !dlg.hasEnded();
    });
    dlg.DoModal();
    EXPECT_TRUE(open);
}

TEST_F(OptionsTest, HoverMarksTheEntryUnderThePointer) {
    Dlg_Options dlg;
    traversal(dlg, -1);
    whileShown(dlg, [&](ui::DialogAccess& a) {
        a.moveMouse(centre(dlg.Entries()[2]));
        EXPECT_TRUE(dlg.Entries()[2].Hovered);
        a.moveMouse(centre(dlg.Entries()[0]));
        EXPECT_FALSE(dlg.Entries()[2].Hovered);
        EXPECT_TRUE(dlg.Entries()[0].Hovered);
        // SetCurrentItem moves the single current mark, so setting 2 clears it from 1.
        dlg.SetCurrentItem(1);
        EXPECT_TRUE(dlg.Entries()[1].Current);
        dlg.SetCurrentItem(2);
        EXPECT_FALSE(dlg.Entries()[1].Current);
    });
    dlg.DoModal();
}

TEST_F(OptionsTest, LongCaptionIsCutAndEmptyChooserOnlyCancels) {
    Dlg_Options dlg;
    dlg.Title = L"图框";
    dlg.Width = 200;
    dlg.Items = {std::wstring(30, L'长'), L"短"};
    std::vector<Option_Item> entries;
    whileShown(dlg, [&](ui::DialogAccess&) { entries = dlg.Entries(); });
    dlg.DoModal();
    ASSERT_EQ(entries.size(), 2u);
    // At width 200 a caption of 30 characters is cut to its first 24.
    EXPECT_EQ(entries[0].Caption, std::wstring(24, L'长'));
    EXPECT_EQ(entries[1].Caption, L"短");

    Dlg_Options none;
    none.Title = L"空";
    int height = 0;
    std::size_t count = 1;
    whileShown(none, [&](ui::DialogAccess& a) {
        height = none.Height;
        count = none.Entries().size();
        a.pressKey(ui::VK_RETURN);
    });
    EXPECT_EQ(none.DoModal(), ui::IDCANCEL);
    // With no items the popup still has two 21-pixel rows plus 3.
    EXPECT_EQ(height, 21 * 2 + 3);
    EXPECT_EQ(count, 0u);
}

TEST_F(OptionsTest, PaintTraceAndPngOfTheChooser) {
    Dlg_Options dlg;
    dlg.Title = L"签  名";
    dlg.ExtraColumns = 1;
    dlg.Width = 240;
    for (int i = 0; i < 13; ++i) dlg.Items.push_back(L"签名" + std::to_wstring(i + 1));
    dlg.Chosen = 4;
    const std::string png = std::string(LUMETA_BIN_DIR) + "/controls_chooser.png";
    // The old file is removed first, so the read below proves that this run wrote it.
    std::remove(png.c_str());
    std::vector<std::wstring> trace;
    whileShown(dlg, [&](ui::DialogAccess& a) {
        a.moveMouse(centre(dlg.Entries()[9]));
        ui::RecordingDC dc;
        ui::renderWindow(&dlg, dc);
        trace = dc.recorder()->lines();
        EXPECT_TRUE(ui::renderWindowToPngLinux(&dlg, png));
    });
    dlg.DoModal();

    auto has = [&](const std::wstring& prefix) {
        return std::any_of(trace.begin(), trace.end(),
                           [&](const std::wstring& l) { return l.rfind(prefix, 0) == 0; });
    };
    // The title fill matches the title panel at 1,1, 237 by 20. The proposed entry 4, row 4 of the
    // first column at y 22 + 4 * 21 = 106, is drawn with its caption between angle marks. The
    // hovered entry 9, row 2 of the second column at y 64, gets a frame inset by 2 pixels.
    const std::wstring face = hexColor(ui::sysColor(ui::COLOR_BTNFACE));
    EXPECT_TRUE(has(L"fillSolidRect 1,1,238,21 " + hexColor(ui::sysColor(ui::COLOR_ACTIVECAPTION))));
    EXPECT_TRUE(has(L"fillSolidRect 120,148,238,168 " + face)); // the empty cell
    EXPECT_TRUE(has(L"drawText 1,106,119,126 \"< 签名5 >\""));  // the proposed entry
    EXPECT_TRUE(has(L"frameRect 122,66,236,82 #FF00FF"));       // the hovered entry

    std::ifstream in(png, std::ios::binary);
    ASSERT_TRUE(in) << png;
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ui::Pixels pixels;
    ASSERT_TRUE(ui::decodePng(bytes, pixels));
    // The PNG covers the whole 241 by 171 window, so pixel coordinates are client ones plus the
    // one-pixel border; client x 119 lies between the first column, which ends there, and the
    // second, which starts at 120.
    EXPECT_EQ(pixels.width, 241);
    EXPECT_EQ(pixels.height, 171);
    // A gap between the columns shows the green background; the title row
    // the active caption colour (inside the one-pixel border).
    EXPECT_EQ(pixels.colorAt(1 + 119, 1 + 60), ui::rgb(0, 155, 0));
    EXPECT_EQ(pixels.colorAt(1 + 5, 1 + 5), ui::sysColor(ui::COLOR_ACTIVECAPTION));
}

} // namespace
