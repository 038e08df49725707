// Controls as a person uses them: owner-drawn buttons, radio groups, sliders, editable
// combo boxes, pictures and labels, date pickers, progress bars, tooltips; the mouse,
// cursors and the message queue.

#include "ui_test_support.h"

using namespace ui;
using uitest::narrow;

namespace {

// An owner-drawn button that remembers the states it was asked to draw.
class StateButton : public Button {
public:
    // Owner-draw is set when the object is attached to its control, so from then on the control's
    // drawing comes to DrawItem.
    void PreSubclassWindow() override { setButtonStyle(BS_OWNERDRAW); }
    void DrawItem(DrawItemStruct* dis) override {
        // Every state asked for is kept in order, so a test can see the pressed draw and the
        // released draw of one click.
        states.push_back(dis->itemState);
        dis->dc->fillSolidRect(dis->rcItem,
                               (dis->itemState & ODS_SELECTED) ? rgb(255, 0, 0) : rgb(0, 0, 255));
    }
    std::vector<unsigned> states;
};

// Dialog 902 with the controls of the tests.
class ControlsDialog : public Dialog {
public:
    ControlsDialog() : Dialog(902) {
        onHScroll([this](int code, int pos, Wnd* bar) {
            // Only scrolls from control 931 are kept. bar is checked first because a scroll may
            // come with no control.
            if (bar && bar->getDlgCtrlID() == 931) scrolls.push_back({code, pos});
        });
        // The text is read at the moment the focus leaves, so typing that was never selected from
        // the list is captured.
        onControl(CBN_KILLFOCUS, 863, [this] { killedTexts.push_back(getDlgItemText(863)); });
        onControl(CBN_SELCHANGE, 863, [this] { ++selChanges; });
        onControl(STN_CLICKED, 216, [this] { ++pictureClicks; });
        onControl(BN_CLICKED, 880, [this] { ++ownerClicks; });
        onLButtonDown([this](unsigned, Point p) { dialogPresses.push_back(p); });
        onNotify(DTN_DATETIMECHANGE, 1004, [this](NotifyHeader* h, LResult*) {
            // The notification header is the first part of the date-change notification, so the
            // cast reaches the date it carries.
            dates.push_back(reinterpret_cast<NmDateTimeChange*>(h)->st);
        });
        // Only the static control 877 gets blue text (200 is 0xC8, logged as #0000C8), a
        // transparent background, and linkBrush. Every other control gets nullptr, which keeps its
        // default colours.
        onCtlColor([this](DC& dc, Wnd* ctl, unsigned kind) -> Brush* {
            if (ctl && ctl->getDlgCtrlID() == 877 && kind == CTLCOLOR_STATIC) {
                dc.setTextColor(rgb(0, 0, 200));
                dc.setBkMode(TRANSPARENT);
                return &linkBrush;
            }
            return nullptr;
        });
        // Always answers 1. The posted-message test checks this through sendMessage.
        onMessage(WM_ACAD_KEEPFOCUS, [](WParam, LParam) { return LResult(1); });
        onMessage(WM_USER + 1, [this](WParam wp, LParam) {
            posted.push_back(static_cast<int>(wp));
            return LResult(0);
        });
    }
    bool OnInitDialog() override {
        // The base call comes first, and the slider is used right after it, so the code relies on
        // the base call having attached the slider.
        Dialog::OnInitDialog();
        // The upper bound 93 is the value that a user move to 200 is clamped to.
        slider.setRange(0, 93);
        slider.setPos(43);
        Rect r = getDlgItem(931)->getWindowRect();
        screenToClient(r);
        ComboBox* margin = dlgItem<ComboBox>(863);
        for (const wchar_t* t : {L" 不留白", L" + 01 mm", L" - 01 mm"}) margin->addString(t);
        margin->setCurSel(0);
        return true;
    }
    void DoDataExchange(DataExchange* dx) override {
        // ddxControl attaches each object to its control. ddxRadio reads the group starting at 960
        // as an index: 960→0, 961→1, 962→2.
        ddxControl(dx, 880, owner);
        ddxControl(dx, 931, slider);
        ddxRadio(dx, 960, orientation);
    }

    StateButton owner;
    SliderCtrl slider;
    // The brush is a member, so the pointer returned by the colour handler stays valid after the
    // handler returns.
    Brush linkBrush{rgb(240, 240, 240)};
    int orientation = 0;
    std::vector<std::pair<int, int>> scrolls;
    std::vector<std::wstring> killedTexts;
    int selChanges = 0;
    int pictureClicks = 0;
    int ownerClicks = 0;
    std::vector<Point> dialogPresses;
    std::vector<SystemTime> dates;
    std::vector<int> posted;
};

class ControlsTest : public uitest::UiTest {};

TEST_F(ControlsTest, OwnerDrawnButtonIsDrawnPressedDuringAClickAndDisabledWhenDisabled) {
    std::vector<unsigned> duringClick;
    user->onDialog = [&](DialogAccess& d) {
        auto& dlg = static_cast<ControlsDialog&>(d.dialog());
        // States are cleared just before the click, so duringClick holds only that click's draws.
        dlg.owner.states.clear();
        d.click(880);
        duringClick = dlg.owner.states;
        dlg.owner.enableWindow(false);
        dlg.owner.states.clear();
        // Forces a redraw, so the disabled state is drawn and recorded.
        dlg.owner.updateWindow();
        // A disabled button refuses the click, and the refusal is logged.
        EXPECT_FALSE(d.click(880));
    };
    ControlsDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(dlg.ownerClicks, 1);
    ASSERT_GE(duringClick.size(), 2u);
    EXPECT_TRUE(duringClick[0] & ODS_SELECTED); // pressed
    EXPECT_TRUE(duringClick[0] & ODS_FOCUS);
    EXPECT_FALSE(duringClick.back() & ODS_SELECTED); // released
    ASSERT_FALSE(dlg.owner.states.empty());
    EXPECT_TRUE(dlg.owner.states.back() & ODS_DISABLED);
    EXPECT_TRUE(said(L"cannot: click 880 (disabled)"));
}

TEST_F(ControlsTest, RadioGroupKeepsOneCheckedAndTheExchangeReadsItsIndex) {
    user->onDialog = [&](DialogAccess& d) {
        EXPECT_TRUE(d.check(962, 1));
        // Unchecking a radio button is refused, because only choosing another button in the group
        // clears it.
        EXPECT_FALSE(d.check(962, 0)); // a radio button is cleared by choosing another
        d.check(961, 1);
        d.click(IDOK);
    };
    ControlsDialog dlg;
    // The initial index 2 is shown on opening, and the OK exchange overwrites it with 1.
    dlg.orientation = 2;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.orientation, 1);
}

TEST_F(ControlsTest, SliderMovedByTheUserTellsItsParentThePositions) {
    user->onDialog = [&](DialogAccess& d) {
        d.select(931, 10);
        d.select(931, 200); // kept within the range
    };
    ControlsDialog dlg;
    dlg.DoModal();
    // Each move gives a track, a position, and an end-track with position 0. The move to 200
    // arrives as 93, the top of the range.
    const std::vector<std::pair<int, int>> expected = {{TB_THUMBTRACK, 10},    {TB_THUMBPOSITION, 10},
                                                       {TB_ENDTRACK, 0},       {TB_THUMBTRACK, 93},
                                                       {TB_THUMBPOSITION, 93}, {TB_ENDTRACK, 0}};
    EXPECT_EQ(dlg.scrolls, expected);
}

TEST_F(ControlsTest, EditableComboTakesTypingAndTellsWhenItLosesTheFocus) {
    int selAfterTyping = 0;
    user->onDialog = [&](DialogAccess& d) {
        d.setText(863, L"12");
        // Typed text that matches no entry leaves the combo with no selection, which is -1.
        selAfterTyping = d.dialog().dlgItem<ComboBox>(863)->getCurSel();
        // Moving the focus to another control is what sends CBN_KILLFOCUS with the typed "12".
        d.check(961, 1); // the focus goes elsewhere
        d.select(863, 2);
    };
    ControlsDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(selAfterTyping, -1);
    ASSERT_FALSE(dlg.killedTexts.empty());
    EXPECT_EQ(dlg.killedTexts[0], L"12");
    // Only the select counts as a selection change. The typing before it does not.
    EXPECT_EQ(dlg.selChanges, 1);
}

TEST_F(ControlsTest, PicturesWithNotifyClickThemselvesOthersPassTheClickToTheDialog) {
    Point labelCentre;
    user->onDialog = [&](DialogAccess& d) {
        // Only 216 notifies its own click. The clicks on 877 and 215 reach the dialog as presses,
        // and the first press lands at the centre of 877.
        d.click(216);
        d.click(877);
        d.click(215);
        Rect r = d.dialog().getDlgItem(877)->getWindowRect();
        d.dialog().screenToClient(r);
        labelCentre = r.center();
    };
    ControlsDialog dlg;
    dlg.DoModal();
    EXPECT_EQ(dlg.pictureClicks, 1);
    ASSERT_EQ(dlg.dialogPresses.size(), 2u);
    EXPECT_EQ(dlg.dialogPresses[0], labelCentre);
}

TEST_F(ControlsTest, LabelColoursComeFromTheParentsControlColourHandler) {
    auto rec = std::make_shared<Recorder>();
    user->onDialog = [&](DialogAccess& d) {
        RecordingDC dc(rec);
        // Paints the whole dialog into the recorder, so the label's text line carries the colours
        // chosen by the dialog's colour handler.
        renderWindow(&d.dialog(), dc);
    };
    ControlsDialog dlg;
    dlg.DoModal();
    bool found = false;
    for (const auto& l : rec->lines())
        if (l.find(L"\"存储路径\"") != std::wstring::npos) {
            found = true;
            EXPECT_NE(l.find(L"color=#0000C8 bk=transparent"), std::wstring::npos) << narrow(l);
        }
    EXPECT_TRUE(found);
}

TEST_F(ControlsTest, DatePickerKeepsToItsRangeAndTellsChanges) {
    user->onDialog = [&](DialogAccess& d) {
        auto* date = d.dialog().dlgItem<DateTimeCtrl>(1004);
        // After this range is set, the later entries are refused: one for being past the upper
        // bound, one for not being a real date.
        date->setRange(SystemTime{2020, 1, 1}, SystemTime{2030, 12, 31});
        EXPECT_TRUE(d.setText(1004, L"2025-03-04"));
        EXPECT_FALSE(d.setText(1004, L"2031-01-01"));
        EXPECT_FALSE(d.setText(1004, L"2025-02-30"));
        // Only the accepted date remains, shown without zero padding, and it alone produced a
        // change notification.
        EXPECT_EQ(date->text(), L"2025/3/4");
    };
    ControlsDialog dlg;
    dlg.DoModal();
    ASSERT_EQ(dlg.dates.size(), 1u);
    EXPECT_EQ(dlg.dates[0].year, 2025);
    EXPECT_EQ(dlg.dates[0].day, 4);
}

TEST_F(ControlsTest, ProgressBarStepsAndStartsOverPastItsUpperBound) {
    user->onDialog = [&](DialogAccess& d) {
        auto* bar = d.dialog().dlgItem<ProgressCtrl>(488);
        bar->setRange32(0, 10);
        // Stepping by 4 in 0..10 gives 4 and 8. The next step, 12, is past the upper bound and
        // starts over at 12 − 10 = 2, then continues to 6.
        bar->setStep(4);
        std::vector<int> seen;
        for (int i = 0; i < 4; ++i) {
            bar->stepIt();
            seen.push_back(bar->getPos());
        }
        EXPECT_EQ(seen, (std::vector<int>{4, 8, 2, 6}));
        // setPos returns the previous position 6 and clamps 50 to the upper bound 10.
        EXPECT_EQ(bar->setPos(50), 6);
        EXPECT_EQ(bar->getPos(), 10);
    };
    ControlsDialog dlg;
    dlg.DoModal();
}

TEST_F(ControlsTest, PostedMessagesWaitForThePumpAndKeepTheirOrder) {
    user->onDialog = [&](DialogAccess& d) {
        auto& dlg = static_cast<ControlsDialog&>(d.dialog());
        dlg.postMessage(WM_USER + 1, 1);
        dlg.postMessage(WM_USER + 1, 2);
        // Posted messages only wait in the queue. Their handler has not run yet.
        EXPECT_TRUE(dlg.posted.empty());
        EXPECT_EQ(pendingMessages(), 2u);
        // The pump dispatches both messages in the order they were posted and returns how many it
        // handled.
        EXPECT_EQ(pumpMessages(), 2);
        EXPECT_EQ(dlg.posted, (std::vector<int>{1, 2}));
        // A sent message runs its handler at once and returns the handler's result.
        EXPECT_EQ(dlg.sendMessage(WM_ACAD_KEEPFOCUS), 1);
    };
    ControlsDialog dlg;
    dlg.DoModal();
}

TEST_F(ControlsTest, ButtonsSetTheirOwnCursorAndTheMouseLeaveIsTold) {
    struct CursorButton : Button {
        CursorButton() {
            onSetCursor([this](Wnd*, int, unsigned) {
                // Returning true means the cursor set here stays instead of being replaced.
                setCursor(own);
                return true;
            });
            onMouseMove([this](unsigned, Point) {
                // Leave tracking is requested only once per entry. The flag is reset on leave, so
                // a later entry requests it again.
                if (!tracking) tracking = trackMouseEvent(TME_LEAVE, this);
            });
            onMouseLeave([this] {
                ++leaves;
                tracking = false;
            });
        }
        Cursor own = loadCursor(709);
        bool tracking = false;
        int leaves = 0;
    };
    struct WithCursor : ControlsDialog {
        void DoDataExchange(DataExchange* dx) override {
            ControlsDialog::DoDataExchange(dx);
            // The base exchange runs first, and then the dialog's OK button is attached to the
            // cursor button.
            ddxControl(dx, IDOK, ok);
        }
        CursorButton ok;
    } dlg;
    Cursor over, away;
    user->onDialog = [&](DialogAccess& d) {
        Rect r = dlg.ok.getWindowRect();
        d.dialog().screenToClient(r);
        // Moving to the button's centre gives it the set-cursor call. The later move to (2,2)
        // leaves the button, which raises the leave event and brings back the arrow.
        d.moveMouse(r.center());
        over = getCursor();
        d.moveMouse(Point{2, 2});
        away = getCursor();
    };
    dlg.DoModal();
    EXPECT_EQ(over.resourceId, 709);
    EXPECT_TRUE(over);
    EXPECT_FALSE(away); // the arrow
    EXPECT_EQ(dlg.ok.leaves, 1);
}

TEST_F(ControlsTest, TooltipKeepsItsToolsAndCountsRelayedMessages) {
    struct Tipped : ControlsDialog {
        bool OnInitDialog() override {
            ControlsDialog::OnInitDialog();
            tip.create(this);
            tip.setDelayTime(1000);
            tip.setTipTextColor(rgb(0, 64, 64));
            tip.setMaxTipWidth(500);
            tip.addTool(getDlgItem(931), L"由于输出的图片分辨率较低");
            return true;
        }
        bool PreTranslateMessage(Msg* m) override {
            // Each message goes past the tip before the dialog handles it, and relayedCount counts
            // these messages.
            tip.relayEvent(m);
            return ControlsDialog::PreTranslateMessage(m);
        }
        ToolTipCtrl tip;
    } dlg;
    user->onDialog = [&](DialogAccess& d) {
        EXPECT_EQ(dlg.tip.getToolCount(), 1);
        EXPECT_EQ(dlg.tip.getText(d.dialog().getDlgItem(931)), L"由于输出的图片分辨率较低");
        EXPECT_EQ(dlg.tip.getDelayTime(), 1000);
        EXPECT_EQ(dlg.tip.getMaxTipWidth(), 500);
        int before = dlg.tip.relayedCount();
        d.click(960);
        EXPECT_GT(dlg.tip.relayedCount(), before); // the mouse messages went past the tip
    };
    dlg.DoModal();
    // The tip is owned by the dialog, so it is destroyed when the dialog window goes.
    EXPECT_FALSE(dlg.tip.hwnd()); // owned windows go with their owner
}

TEST_F(ControlsTest, OwnerDrawnListBoxDrawsEveryItemWithItsDataAndState) {
    // A list box whose items carry their text colours, drawn by its own object.
    struct ColorList : ListBox {
        void DrawItem(DrawItemStruct* dis) override {
            // Item data holds the colour stored at initialisation, so each draw can be checked
            // against its item's colour.
            drawn.push_back(
                {dis->itemID, static_cast<Color>(dis->itemData), (dis->itemState & ODS_SELECTED) != 0});
            dis->dc->setTextColor(static_cast<Color>(dis->itemData));
            Rect r = dis->rcItem;
            dis->dc->drawText(getText(dis->itemID), r, DT_SINGLELINE | DT_NOPREFIX);
        }
        struct Drawn {
            int item;
            Color color;
            bool selected;
        };
        std::vector<Drawn> drawn;
    };
    struct ColorDialog : Dialog {
        ColorDialog() : Dialog(903) {
            onControl(LBN_SELCHANGE, 1164, [this] { ++changes; });
        }
        void DoDataExchange(DataExchange* dx) override { ddxControl(dx, 1164, list); }
        bool OnInitDialog() override {
            Dialog::OnInitDialog();
            // addString returns the new item's index, which is then used to store the colour with
            // that item.
            list.setItemData(list.addString(L"图框 1"), static_cast<LParam>(rgb(255, 0, 0)));
            list.setItemData(list.addString(L"图框 2"), static_cast<LParam>(rgb(0, 0, 255)));
            return true;
        }
        ColorList list;
        int changes = 0;
    } dlg;
    auto rec = std::make_shared<Recorder>();
    user->onDialog = [&](DialogAccess& d) {
        d.select(1164, 1);
        // Draws caused by the selection are discarded, so only the explicit render is checked.
        dlg.list.drawn.clear();
        RecordingDC dc(rec);
        renderWindow(&d.dialog(), dc);
    };
    dlg.DoModal();
    EXPECT_EQ(dlg.changes, 1); // template list boxes notify unless "nonotify"
    ASSERT_EQ(dlg.list.drawn.size(), 2u);
    EXPECT_EQ(dlg.list.drawn[0].color, rgb(255, 0, 0));
    EXPECT_FALSE(dlg.list.drawn[0].selected);
    EXPECT_EQ(dlg.list.drawn[1].color, rgb(0, 0, 255));
    EXPECT_TRUE(dlg.list.drawn[1].selected);
    EXPECT_EQ(rec->linesOf(L"drawText").size(), 4u); // the caption, two items, the OK button
}

TEST_F(ControlsTest, MonitorsAndThePointUnderTheMouse) {
    EXPECT_EQ(monitors().size(), 1u);
    EXPECT_EQ(primaryMonitor().rect, (Rect{0, 0, 1920, 1080}));
    // The second monitor is given an empty work rectangle. The test expects the full monitor
    // rectangle to be used as its work area.
    setMonitors({Monitor{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, true},
                 Monitor{Rect{1920, 0, 3200, 1024}, Rect{}, false}});
    EXPECT_EQ(monitorFromPoint(Point{2000, 10}).rect.left, 1920);
    EXPECT_EQ(monitorFromPoint(Point{2000, 10}).work, (Rect{1920, 0, 3200, 1024}));
    // A point outside every monitor maps to the nearest one: (5000,500) goes to the right monitor
    // and (-30,500) to the left.
    EXPECT_EQ(monitorFromPoint(Point{5000, 500}).rect.left, 1920); // nearest
    EXPECT_EQ(monitorFromPoint(Point{-30, 500}).rect.left, 0);
    setCursorPos(Point{100, 200});
    EXPECT_EQ(getCursorPos(), (Point{100, 200}));
}

} // namespace
