// The stamp choice before a plot, run in process with stamp lists and anchor
// flags built in code: which slots can be ticked and why not, the stamps
// offered, the marks of the codes, and what OK writes into the settings.
#include "capture_support.h"

#include "sign/stamp_select.h"

#include "core/config.h"

#include "ui/messages.h"

#include <array>

using signtest::CaptureTest;

namespace {

// Only valid inside an act, while DoModal is running a Dlg_Stamp_Select.
Dlg_Stamp_Select& chooserOf(ui::DialogAccess& dlg) {
    return static_cast<Dlg_Stamp_Select&>(dlg.dialog());
}

std::unique_ptr<KX_Stamp> stamp(const std::wstring& name, int type, int code = 0, int enabled = 1) {
    auto s = std::make_unique<KX_Stamp>();
    s->Name = name;
    s->Type = type;
    s->Code = code;
    s->Enabled = enabled;
    return s;
}

// The combo's entries for one slot, read in list order.
std::vector<std::wstring> comboItems(ui::DialogAccess& dlg, int slot) {
    std::vector<std::wstring> items;
    ui::ComboBox& combo = chooserOf(dlg).m_Combo[slot];
    for (int i = 0; i < combo.getCount(); ++i) items.push_back(combo.getLBText(i));
    return items;
}

// A missing control counts as not visible, and in enabled() as not enabled, so a wrong id fails
// the check rather than crashing.
bool visible(ui::DialogAccess& dlg, int id) {
    ui::Wnd* w = dlg.dialog().getDlgItem(id);
    return w && w->isWindowVisible();
}

bool enabled(ui::DialogAccess& dlg, int id) {
    ui::Wnd* w = dlg.dialog().getDlgItem(id);
    return w && w->isWindowEnabled();
}

// The text colour the dialog gives a static control.
ui::Color textColor(ui::DialogAccess& dlg, int id) {
    // Sends the dialog the colour query for the control with a fresh DC and reads back the text
    // colour its handler set. A missing control gives a default Color.
    ui::DC dc;
    ui::Wnd* ctl = dlg.dialog().getDlgItem(id);
    if (!ctl) return ui::Color();
    dlg.dialog().sendMessage(ui::WM_CTLCOLORSTATIC, reinterpret_cast<ui::WParam>(&dc),
                             reinterpret_cast<ui::LParam>(ctl->hwnd()));
    return dc.getTextColor();
}

class StampSelect : public CaptureTest {
protected:
    // Every test starts with all four slots switched on and points the global App_CurPlotSetting
    // at these settings, which the dialog reads and writes on OK. Setup stops early if the base
    // setup already failed.
    void SetUp() override {
        CaptureTest::SetUp();
        if (HasFatalFailure()) return;
        settings = Dwg_PlotSetting();
        for (int slot = 0; slot < 4; ++slot) settings.StampSlotOn[slot] = 1;
        App_CurPlotSetting = &settings;
    }
    void TearDown() override {
        // Clears the global so no later code sees the destroyed settings.
        App_CurPlotSetting = nullptr;
        CaptureTest::TearDown();
    }
    // The list is filled and each slot's anchor flag set before DoModal. The acts queued in
    // user->acts run inside the modal loop.
    int run(const std::array<unsigned char, 4>& anchors) {
        Dlg_Stamp_Select dialog;
        dialog.FillFrom(library);
        for (int slot = 0; slot < 4; ++slot) dialog.AnchorUse[slot] = anchors[std::size_t(slot)];
        return int(dialog.DoModal());
    }
    Dwg_PlotSetting settings;
    Stamp_Library library;
};

} // namespace

TEST_F(StampSelect, AnUnsortedStampIsOfferedInEverySlotAndDisabledStampsNever) {
    // The disabled stamp is never listed. The type 4 stamp appears in every slot.
    library.Entries.push_back(stamp(L"Off", 1, 0, 0));
    library.Entries.push_back(stamp(L"Any", 4));
    // Slot 2's stored name is not in the list, so the first entry (index 0) is selected and OK
    // stores "Any".
    settings.StampSlotName[2] = L"Gone"; // no longer listed: the first stamp
    user->acts.push_back([](ui::DialogAccess& dlg) {
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(comboItems(dlg, slot), (std::vector<std::wstring>{L"Any"})) << slot;
            EXPECT_EQ(chooserOf(dlg).m_Combo[slot].getCurSel(), 0);
            EXPECT_TRUE(enabled(dlg, Dlg_Stamp_Select::IDC_CHECK + slot));
            // Without a code: "√" and the code box greyed.
            EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_Stamp_Select::MarkId(slot)), L"√");
            EXPECT_FALSE(enabled(dlg, Dlg_Stamp_Select::IDC_CODE + slot));
            EXPECT_FALSE(visible(dlg, Dlg_Stamp_Select::IDC_MESSAGE + slot));
        }
        // Unticking a slot disables its row.
        dlg.check(Dlg_Stamp_Select::IDC_CHECK + 3, 0);
        EXPECT_FALSE(enabled(dlg, Dlg_Stamp_Select::IDC_COMBO + 3));
        dlg.click(ui::IDOK);
    });
    // This is set after the act is queued but before run, so the dialog opens with it. Because
    // slot 3 is unticked, its name is kept as it was.
    settings.StampSlotName[3] = L"Kept";
    EXPECT_EQ(run({1, 1, 1, 1}), ui::IDOK);
    EXPECT_EQ(settings.StampSlotOn[0], 1);
    EXPECT_EQ(settings.StampSlotOn[3], 0);
    EXPECT_EQ(settings.StampSlotName[2], L"Any");
    EXPECT_EQ(settings.StampSlotName[3], L"Kept");
}

TEST_F(StampSelect, SlotsWithoutAnchorsOrStampsCannotBeTickedAndTellWhy) {
    // Each slot lists only stamps of its own type. None of these three stamps goes to slot 3.
    library.Entries.push_back(stamp(L"Reg", 0));
    library.Entries.push_back(stamp(L"Out", 1));
    library.Entries.push_back(stamp(L"Proj", 2));
    const struct {
        int slot;
        const wchar_t* text;
    } expected[] = {{1, L"所选图框未录入出图章位置"}, {3, L"印章库内无竣工章，所选图框也未录入竣工章位置"}};
    user->acts.push_back([&](ui::DialogAccess& dlg) {
        for (const auto& e : expected) {
            EXPECT_TRUE(visible(dlg, Dlg_Stamp_Select::IDC_MESSAGE + e.slot));
            EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_Stamp_Select::IDC_MESSAGE + e.slot), e.text);
            EXPECT_FALSE(visible(dlg, Dlg_Stamp_Select::IDC_COMBO + e.slot));
            EXPECT_FALSE(visible(dlg, Dlg_Stamp_Select::MarkId(e.slot)));
            EXPECT_FALSE(enabled(dlg, Dlg_Stamp_Select::IDC_CHECK + e.slot));
        }
        EXPECT_TRUE(visible(dlg, Dlg_Stamp_Select::IDC_COMBO + 0));
        EXPECT_TRUE(visible(dlg, Dlg_Stamp_Select::IDC_COMBO + 2));
        dlg.click(ui::IDOK);
    });
    // Slots 1 and 3 have no anchor and slot 3 also has no stamp. Both show a message in place of
    // the combo and mark, cannot be ticked, and are stored as off.
    EXPECT_EQ(run({1, 0, 1, 0}), ui::IDOK);
    EXPECT_EQ(settings.StampSlotOn[0], 1);
    EXPECT_EQ(settings.StampSlotOn[1], 0);
    EXPECT_EQ(settings.StampSlotOn[2], 1);
    EXPECT_EQ(settings.StampSlotOn[3], 0);

    // An empty list with its anchor present.
    library.Entries.clear();
    library.Entries.push_back(stamp(L"Out", 1));
    user->acts.push_back([](ui::DialogAccess& dlg) {
        EXPECT_EQ(dlg.dialog().getDlgItemText(Dlg_Stamp_Select::IDC_MESSAGE + 0), L"印章库内无注册章");
        dlg.click(ui::IDCANCEL);
    });
    settings.StampSlotOn[3] = 1;
    EXPECT_EQ(run({1, 1, 1, 1}), ui::IDCANCEL);
    EXPECT_EQ(settings.StampSlotOn[3], 1); // Cancel leaves the switches
}

TEST_F(StampSelect, AStampWithACodeIsOnlyTakenWithThatCodeTyped) {
    library.Entries.push_back(stamp(L"First", 1, 0));
    library.Entries.push_back(stamp(L"Coded", 1, 4321));
    // Two stamps share the stored name "Coded", and the later one (index 2) is preselected.
    library.Entries.push_back(stamp(L"Coded", 4)); // the last of the stored name is chosen
    settings.StampSlotName[1] = L"Coded";
    user->acts.push_back([](ui::DialogAccess& dlg) {
        Dlg_Stamp_Select& d = chooserOf(dlg);
        const int mark = Dlg_Stamp_Select::MarkId(1), code = Dlg_Stamp_Select::IDC_CODE + 1;
        EXPECT_EQ(d.m_Combo[1].getCurSel(), 2);
        // Choosing the coded stamp turns the mark into a red "X" and enables the code box.
        dlg.select(Dlg_Stamp_Select::IDC_COMBO + 1, 1);
        EXPECT_EQ(dlg.dialog().getDlgItemText(mark), L"X");
        EXPECT_EQ(textColor(dlg, mark), ui::rgb(255, 0, 0));
        EXPECT_TRUE(enabled(dlg, code));
        // A partial code leaves the mark as "X". OK is then refused: the dialog stays open, focus
        // moves to the code box, and one message box appears.
        dlg.setText(code, L"432");
        EXPECT_EQ(dlg.dialog().getDlgItemText(mark), L"X");
        dlg.click(ui::IDOK);
        EXPECT_FALSE(dlg.ended());
        ui::Wnd* focus = ui::Wnd::getFocus();
        EXPECT_EQ(focus ? focus->getDlgCtrlID() : 0, code);
        // The full code turns the mark into a green "√", and OK then closes the dialog.
        dlg.setText(code, L"4321");
        EXPECT_EQ(dlg.dialog().getDlgItemText(mark), L"√");
        EXPECT_EQ(textColor(dlg, mark), ui::rgb(31, 127, 0));
        dlg.click(ui::IDOK);
    });
    EXPECT_EQ(run({1, 1, 1, 1}), ui::IDOK);
    // Only the refused OK raised a box, and the selection saved is the coded stamp at index 1.
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"出图章的授权码有误 !");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix");
    EXPECT_EQ(settings.StampSlotName[1], L"Coded");
    EXPECT_EQ(settings.StampSlotOn[1], 1);
}
