// The settings dialog of the single plot, driven by a scripted user over a
// new drawing with the host's plot-style folder: the controls of each output
// format, the colour box, the refusal of a scale of 0, and what OK stores in
// the drawing, the configuration and the layout (read back by ezdxf from the
// saved drawing) while Cancel stores nothing.

#include "plotset/plotset_sandbox.h"
#include "support/plugin_resources.h"

#include "rodozazad/single_plot_dialog.h"

#include "cad/dictionary.h"

#include "ui/common_dialogs.h"
#include "ui/controls.h"
#include "ui/screen.h"
#include "ui/user.h"

#include <deque>
#include <optional>

namespace {

// Scripted user for the dialog. `dialog()` runs the test's actions inside the modal dialog.
// Message boxes and chooser requests are recorded and get no answer. Colour requests are recorded
// and answered with `colourAnswer`, which stays empty unless a test sets it.
class SettingUser : public ui::User {
public:
    std::function<void(ui::DialogAccess&)> onDialog;
    std::vector<ui::MessageBoxRequest> boxes;
    std::vector<ui::ColorRequest> colours;
    std::optional<ui::Color> colourAnswer;
    std::vector<std::wstring> chooserTitles;

    void dialog(ui::DialogAccess& dlg) override {
        if (onDialog) onDialog(dlg);
    }
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        return std::nullopt;
    }
    std::optional<ui::Color> color(const ui::ColorRequest& request) override {
        colours.push_back(request);
        return colourAnswer;
    }
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        chooserTitles.push_back(request.title);
        return std::nullopt;
    }
};

// The order in `SetUp` matters. The sandbox comes first, and a fatal failure there stops the rest.
// Then the plugin resources are attached, the user is installed, four plot-style tables are placed
// and the cursor is set. `TearDown` removes the user before it detaches the resources.
class SinglePlotSetting : public PlotSetSandbox {
protected:
    void SetUp() override {
        PlotSetSandbox::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user = std::make_shared<SettingUser>();
        ui::setUser(user);
        // The tests below expect the style combo to list these as " 黑白.ctb", " 彩色.ctb", " 蓝白.ctb"
        // and " zz.ctb", at indexes 0 to 3.
        for (const wchar_t* name : {L"黑白.ctb", L"彩色.ctb", L"蓝白.ctb", L"zz.ctb"})
            put(folders_.plotStyles + L"\\" + name);
        // The OK test checks that the dialog opens centred on this point, so its left edge is at
        // 800 minus half its width.
        ui::setCursorPos({800, 450});
    }
    void TearDown() override {
        ui::setUser(nullptr);
        testsupport::detachPluginResources();
        PlotSetSandbox::TearDown();
    }

    // Runs the dialog with the user's actions; the dialog's end code.
    std::intptr_t show(Dlg_SinglePlot_Setting& dlg, std::function<void(ui::DialogAccess&)> actions) {
        // The actions are stored before `DoModal` because the user's `dialog()` hook is called
        // from inside the modal run.
        user->onDialog = std::move(actions);
        return dlg.DoModal();
    }
    // The drawing's settings record read back (defaults when it has none).
    bool storedSettings(Dwg_PlotSetting& out) const {
        cad::ObjectPtr<cad::Dictionary> nod(db_->namedObjectsDictionaryId(), cad::OpenMode::forRead);
        cad::ObjectId entry;
        if (!nod || nod->getAt(L"DWG_PLOT_SETTING", entry) != cad::Status::ok) return false;
        out.LoadFromDatabase(db_);
        return true;
    }
    // Starts from a default-constructed record and applies only the caller's changes. It saves
    // under the document lock, then resets `ZUzuz_Config` to its default value.
    void storeSettings(const std::function<void(Dwg_PlotSetting&)>& change) const {
        Dwg_PlotSetting s;
        change(s);
        Layout_DocumentLock lock;
        s.SaveToDatabase(db_);
        ZUzuz_Config = {};
    }
    // The client point at the centre of the colour box.
    static ui::Point boxCentre(ui::Dialog& d) {
        ui::Rect r = d.getDlgItem(Dlg_SinglePlot_Setting::IDC_COLOUR_BOX)->getWindowRect();
        d.screenToClient(r);
        return r.center();
    }

    std::shared_ptr<SettingUser> user;
};

// Formats 0 to 6. The colour box shows only for 1, 2 and 3, and the ask box is disabled only for 4
// and 5. Format 6, the one drawing-file format, hides signatures (915), shows split (916), and
// disables the style, margin and scale controls.
TEST_F(SinglePlotSetting, EachFormatShowsItsControls) {
    const struct {
        int format;
        bool colourBox, askEnabled, dwg;
    } cases[] = {
        {0, false, true, false},  {1, true, true, false},   {2, true, true, false}, {3, true, true, false},
        {4, false, false, false}, {5, false, false, false}, {6, false, true, true},
    };
    for (const auto& c : cases) {
        // Cleared for each case, since the count checked below must cover this case's click only.
        user->colours.clear();
        Dlg_SinglePlot_Setting dlg;
        bool box = false, ask = false, signatures = false, split = false, styleEnabled = false,
             scaleEnabled = false;
        std::wstring scaleShown;
        show(dlg, [&](ui::DialogAccess& a) {
            // The scale is set to 0 before the format is chosen. Format 6 then shows it turned
            // into "1", and every other format keeps "0".
            a.setText(878, L"0");
            a.select(862, c.format);
            ui::Dialog& d = a.dialog();
            box = d.getDlgItem(399)->isWindowVisible();
            ask = d.getDlgItem(913)->isWindowEnabled();
            signatures = d.getDlgItem(915)->isWindowVisible();
            split = d.getDlgItem(916)->isWindowVisible();
            // True only if all four of 861, 863, 229 and 881 are enabled; any one disabled makes
            // it false.
            styleEnabled = d.getDlgItem(861)->isWindowEnabled() && d.getDlgItem(863)->isWindowEnabled() &&
                           d.getDlgItem(229)->isWindowEnabled() && d.getDlgItem(881)->isWindowEnabled();
            scaleEnabled = d.getDlgItem(878)->isWindowEnabled();
            scaleShown = d.getDlgItemText(878);
            // A click where the box is opens the colour dialog only for DWF, JPG and PNG.
            a.clickAt(boxCentre(d));
        });
        const std::string what = "format " + std::to_string(c.format);
        EXPECT_EQ(box, c.colourBox) << what;
        EXPECT_EQ(ask, c.askEnabled) << what;
        EXPECT_EQ(signatures, !c.dwg) << what;
        EXPECT_EQ(split, c.dwg) << what;
        EXPECT_EQ(styleEnabled, !c.dwg) << what;
        EXPECT_EQ(scaleEnabled, !c.dwg) << what;
        // Drawing files need a scale: 0 becomes 1.
        EXPECT_EQ(scaleShown, c.dwg ? L"1" : L"0") << what;
        // Where the box is hidden, the click opens no colour dialog. Where it shows, exactly one
        // opens, owned by this dialog and starting from black, since no colour is stored.
        ASSERT_EQ(user->colours.size(), c.colourBox ? 1u : 0u) << what;
        if (c.colourBox) {
            EXPECT_EQ(user->colours[0].initial, ui::rgb(0, 0, 0));
            EXPECT_EQ(user->colours[0].owner, &dlg);
        }
    }
}

// The starting values differ from what the actions set: format 0 becomes 2, margin 3 becomes 12,
// signatures 1 become 0 and ask 0 becomes 1. Split starts at 1 and is expected to stay 1.
TEST_F(SinglePlotSetting, OkStoresTheSettingsInTheDrawingTheConfigurationAndTheLayout) {
    storeSettings([](Dwg_PlotSetting& s) {
        s.OutputFormat = 0;
        s.Margin = 3;
        s.PrintSignatures = 1;
    });
    ZUzuz_Config.AskSinglePlotName = 0;
    ZUzuz_Config.SplitAsBlock = 1;
    user->colourAnswer = ui::rgb(10, 20, 30);
    Dlg_SinglePlot_Setting dlg;
    std::wstring caption, marginShown, styleEntry;
    int marginCount = 0, marginIndex = -1;
    bool pointedAtDialog = false;
    ui::Rect window;
    const auto result = show(dlg, [&](ui::DialogAccess& a) {
        ui::Dialog& d = a.dialog();
        caption = a.caption();
        window = d.getWindowRect();
        // While the dialog is open, `App_CurPlotSetting` points at the dialog's own `Setting`.
        // After `DoModal` it points back at `settings_`.
        pointedAtDialog = App_CurPlotSetting == &dlg.Setting;
        auto* styles = d.dlgItem<ui::ComboBox>(861);
        styleEntry = styles->getLBText(1);
        a.select(862, 2); // JPG
        a.clickAt(boxCentre(d));
        a.setText(863, L"12");
        // Leaving the margin combo is what turns the typed "12" into the shown entry " + 12 mm".
        // The combo then has 22 entries, with the last one selected.
        a.setText(878, L"50"); // leaves the margin combo
        auto* margin = d.dlgItem<ui::ComboBox>(863);
        marginCount = margin->getCount();
        marginIndex = margin->getCurSel();
        marginShown = margin->getWindowText();
        a.check(915, 0);
        a.check(913, 1);
        a.select(861, 1);
        // OK spreads the choices over three stores. The drawing's record gets the format, margin,
        // scale, signatures and colour. The configuration gets the ask flag and the style name
        // without its leading space. The layout gets the style sheet.
        a.click(ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(caption, L"打印设置");
    EXPECT_EQ(window.left, 800 - window.width() / 2);
    EXPECT_EQ(window.top, 450 - window.height() / 2);
    EXPECT_TRUE(pointedAtDialog);
    EXPECT_EQ(App_CurPlotSetting, &settings_);
    EXPECT_EQ(styleEntry, L" 彩色.ctb");
    EXPECT_EQ(marginCount, 22);
    EXPECT_EQ(marginIndex, 21);
    EXPECT_EQ(marginShown, L" + 12 mm");

    Dwg_PlotSetting stored;
    ASSERT_TRUE(storedSettings(stored));
    EXPECT_EQ(stored.OutputFormat, 2);
    EXPECT_EQ(stored.Margin, 12);
    EXPECT_EQ(stored.DefaultScale, 50.0);
    EXPECT_EQ(stored.PrintSignatures, 0);
    EXPECT_EQ(stored.BackColorR, 10);
    EXPECT_EQ(stored.BackColorG, 20);
    EXPECT_EQ(stored.BackColorB, 30);
    EXPECT_EQ(ZUzuz_Config.AskSinglePlotName, 1);
    EXPECT_EQ(ZUzuz_Config.SplitAsBlock, 1);
    EXPECT_EQ(ZUzuz_Config.StyleTableName, L"彩色.ctb");
    EXPECT_EQ(ZUzuz_Config.Defaults.DefaultScale, 50.0); // the saved settings are the defaults now
    EXPECT_EQ(layout()->currentStyleSheet, L"彩色.ctb");

    // An outside reader finds the same in the saved drawing.
    const std::wstring path = L"C:\\Out\\single.dxf";
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    ASSERT_EQ(db_->saveAs(path), cad::Status::ok);
    // The skip comes after the save, so the save is still checked on hosts without python.
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    // The expected output maps the record's tags by position: v[1]=2 format, v[4]=12 margin,
    // v[5..7]=10 20 30 colour, v[8]=50.0 scale, v[17]=0 signatures.
    const std::string script = "import sys, ezdxf\n"
                               "doc = ezdxf.readfile(sys.argv[1])\n"
                               "rec = doc.rootdict['DWG_PLOT_SETTING']['DWG_PLOT_SETTING']\n"
                               "v = [t.value for t in rec.tags]\n"
                               "print(v[1], v[4], v[5], v[6], v[7], v[8], v[17])\n"
                               "print(doc.modelspace().dxf_layout.dxf.current_style_sheet)\n";
    // Python is given both the script and the drawing through `linuxPath`.
    const std::string scriptPath = linuxPath(L"C:\\Out\\read.py");
    {
        std::ofstream out(scriptPath);
        out << script;
    }
    EXPECT_EQ(run("/usr/bin/python3 " + scriptPath + " " + linuxPath(path) + " 2>&1"),
              "2 12 10 20 30 50.0 0\n彩色.ctb\n");
}

// Only format 6 shows the split box. Unticking it stores `SplitAsBlock` 0 in the configuration,
// and the record keeps format 6.
TEST_F(SinglePlotSetting, DrawingFileOutputKeepsTheSplitOption) {
    Dlg_SinglePlot_Setting dlg;
    const auto result = show(dlg, [&](ui::DialogAccess& a) {
        a.select(862, 6);
        a.check(916, 0);
        a.click(ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(ZUzuz_Config.SplitAsBlock, 0);
    Dwg_PlotSetting stored;
    ASSERT_TRUE(storedSettings(stored));
    EXPECT_EQ(stored.OutputFormat, 6);
}

// Before OK the actions change the margin, ask flag and style (index 3, zz.ctb). OK is refused for
// the scale of 0 and the dialog stays open. Cancel then discards all of those changes.
TEST_F(SinglePlotSetting, ScaleOfZeroIsRefusedAndCancelStoresNothing) {
    ZUzuz_Config.StyleTableName = L"蓝白.ctb";
    Dlg_SinglePlot_Setting dlg;
    int focus = 0, selStart = -1, selEnd = -1;
    bool stillOpen = false;
    const auto result = show(dlg, [&](ui::DialogAccess& a) {
        a.setText(863, L"7");
        a.check(913, 1);
        a.select(861, 3);
        a.setText(878, L"0");
        a.click(ui::IDOK);
        // Read right after OK, before Cancel can end the dialog.
        stillOpen = !a.ended();
        ui::Wnd* f = ui::Wnd::getFocus();
        focus = f ? f->getDlgCtrlID() : 0;
        if (auto* edit = dynamic_cast<ui::Edit*>(f)) edit->getSel(selStart, selEnd);
        a.click(ui::IDCANCEL);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"打印比例应大于 0 !");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix");
    EXPECT_EQ(user->boxes[0].type, unsigned(ui::MB_OK | ui::MB_ICONINFORMATION));
    EXPECT_EQ(focus, 878);
    // Focus returns to the scale edit with its whole text, the single "0" (0 to 1), selected.
    EXPECT_EQ(selStart, 0);
    EXPECT_EQ(selEnd, 1);

    Dwg_PlotSetting stored;
    // No record was created, so this returns false rather than loading defaults.
    EXPECT_FALSE(storedSettings(stored));
    EXPECT_EQ(ZUzuz_Config.AskSinglePlotName, 0);
    EXPECT_EQ(ZUzuz_Config.StyleTableName, L"蓝白.ctb");
    EXPECT_NE(layout()->currentStyleSheet, L"zz.ctb");
    EXPECT_EQ(App_CurPlotSetting, &settings_);
}

// The chosen style follows this order. The drawing's current sheet wins if its file exists.
// Otherwise the configured name wins if its file exists. Otherwise entry 0 is chosen. The cases
// trace each step: 彩色 present gives 1; gone.ctb deleted gives 蓝白 at 2; gone.ctb and none.ctb both
// missing give 0.
TEST_F(SinglePlotSetting, StyleOfTheDrawingThenOfTheConfigurationThenTheFirst) {
    put(folders_.plotStyles + L"\\gone.ctb");
    const struct {
        const wchar_t* current;
        const wchar_t* configured;
        int index;
    } cases[] = {
        {L"彩色.ctb", L"蓝白.ctb", 1},
        {L"gone.ctb", L"蓝白.ctb", 2},
        {L"gone.ctb", L"none.ctb", 0},
    };
    for (const auto& c : cases) {
        // Placed again for every case because an earlier case deleted it, and the layout can
        // select it only while it exists.
        put(folders_.plotStyles + L"\\gone.ctb");
        withSettings([&](Layout_PlotSettings& s) {
            for (std::size_t i = 0; i < s.StyleSheets.size(); ++i)
                if (s.StyleSheets[i] == c.current) s.SetStyleSheet(static_cast<int>(i));
        });
        ASSERT_EQ(layout()->currentStyleSheet, c.current);
        // The drawing's table is no longer there.
        if (std::wstring(c.current) == L"gone.ctb") {
            ASSERT_EQ(os::deleteFile(folders_.plotStyles + L"\\gone.ctb"), os::Status::ok);
        }
        ZUzuz_Config.StyleTableName = c.configured;
        Dlg_SinglePlot_Setting dlg;
        int index = -1;
        std::wstring first;
        show(dlg, [&](ui::DialogAccess& a) {
            index = a.dialog().dlgItem<ui::ComboBox>(861)->getCurSel();
            first = a.dialog().dlgItem<ui::ComboBox>(861)->getLBText(0);
        });
        EXPECT_EQ(index, c.index) << os::toUtf8(c.current) << " " << os::toUtf8(c.configured);
        EXPECT_EQ(first, L" 黑白.ctb");
    }
}

// A stored margin of -15 shows as " - 15 mm". Button 958 opens a chooser titled with the selected
// table, here 彩色 after index 1 is picked. Entry 0, " 不留白", stores a margin of 0.
TEST_F(SinglePlotSetting, MarginEntriesAndTheStyleButton) {
    storeSettings([](Dwg_PlotSetting& s) { s.Margin = -15; });
    Dlg_SinglePlot_Setting dlg;
    std::wstring shown;
    int count = 0;
    const auto result = show(dlg, [&](ui::DialogAccess& a) {
        auto* margin = a.dialog().dlgItem<ui::ComboBox>(863);
        shown = margin->getWindowText();
        count = margin->getCount();
        a.select(861, 1);
        a.click(958);
        a.select(863, 0); // " 不留白"
        a.click(ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(shown, L" - 15 mm");
    EXPECT_EQ(count, 22);
    EXPECT_EQ(user->chooserTitles, std::vector<std::wstring>{L"修改<彩色.ctb>的打印线宽"});
    Dwg_PlotSetting stored;
    ASSERT_TRUE(storedSettings(stored));
    EXPECT_EQ(stored.Margin, 0);
}

TEST_F(SinglePlotSetting, ColourBoxLightsUpUnderTheMouse) {
    storeSettings([](Dwg_PlotSetting& s) {
        s.OutputFormat = 1;
        s.BackColorR = 200;
        s.BackColorG = 100;
        s.BackColorB = 0;
    });
    // Cleared first. `hoverOutside` starts at 1, so its expected 0 must come from the mouse
    // leaving the box.
    App_ColourBoxHover = 0;
    Dlg_SinglePlot_Setting dlg;
    std::vector<std::wstring> idle, hovered;
    int hoverInside = 0, hoverOutside = 1;
    show(dlg, [&](ui::DialogAccess& a) {
        ui::Dialog& d = a.dialog();
        auto paint = [&] {
            ui::RecordingDC dc;
            ui::renderWindow(&d, dc);
            return dc.recorder()->lines();
        };
        // Idle, the box is filled with the stored colour: 200, 100, 0 is #C86400 (C8, 64, 00), and
        // it has no label.
        idle = paint();
        // Hovering sets the flag to 1 and repaints with a 5-wide #379BFF pen and a bold 宋体 label,
        // 背景色. Moving to (2,2), outside the box, resets the flag to 0.
        a.moveMouse(boxCentre(d));
        hoverInside = App_ColourBoxHover;
        hovered = paint();
        a.moveMouse({2, 2});
        hoverOutside = App_ColourBoxHover;
    });
    // True when one recorded line holds both substrings. An empty `b` matches any line, so the
    // idle check only asks that 背景色 never appears.
    auto has = [](const std::vector<std::wstring>& lines, const std::wstring& a, const std::wstring& b) {
        for (const std::wstring& l : lines)
            if (l.find(a) != std::wstring::npos && l.find(b) != std::wstring::npos) return true;
        return false;
    };
    EXPECT_TRUE(has(idle, L"fillSolidRect", L"#C86400"));
    EXPECT_FALSE(has(idle, L"背景色", L""));
    EXPECT_EQ(hoverInside, 1);
    EXPECT_EQ(hoverOutside, 0);
    EXPECT_TRUE(has(hovered, L"lineTo", L"pen=solid/5/#379BFF"));
    EXPECT_TRUE(has(hovered, L"\"背景色\"", L"font=\"宋体\"/14/700 color=#379BFF bk=transparent"));
}

} // namespace
