#include "controls_fixture.h"
#include "test_util.h"

#include "core/ui_buttons.h"

#include "ui/dialog.h"
#include "ui/screen.h"

namespace {

// The calls a button's DrawItem makes for the state, on a recording DC.
std::vector<std::wstring> drawButton(ui::Button& button, const ui::Rect& rc, unsigned state = 0) {
    ui::RecordingDC dc;
    ui::DrawItemStruct dis;
    dis.ctlType = ui::ODT_BUTTON;
    dis.ctlID = button.getDlgCtrlID();
    dis.itemState = state;
    dis.hwndItem = button.hwnd();
    dis.dc = &dc;
    dis.rcItem = rc;
    button.DrawItem(&dis);
    return dc.recorder()->lines();
}

// A modeless dialog of the one-line text template, shown at a known place,
// with its OK and Cancel buttons subclassed into Pic_Buttons.
class ButtonsTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        ASSERT_TRUE(dlg.create(809, nullptr));
        const ui::Rect r = dlg.getWindowRect();
        dlg.moveWindow(ui::rectOf(100, 100, r.width(), r.height()));
        dlg.showWindow(ui::SW_SHOW);
        ASSERT_TRUE(Ui_SkinOkCancel(dlg, ok, cancel));
        access = std::make_unique<ui::DialogAccess>(dlg);
    }
    void TearDown() override {
        access.reset();
        ControlsTest::TearDown();
    }
    // A point of the dialog's client area at the centre of a control.
    ui::Point centreOf(ui::Wnd& ctl) {
        ui::Rect r = ctl.getWindowRect();
        dlg.screenToClient(r);
        return r.center();
    }
    ui::Point besideButtons() { return ui::Point{2, 2}; }

    ui::Dialog dlg;
    Pic_Button ok;
    Pic_Button cancel;
    std::unique_ptr<ui::DialogAccess> access;
};

TEST_F(ButtonsTest, SkinAndOwnerDrawStyle) {
    EXPECT_EQ(ok.getButtonStyle(), ui::BS_OWNERDRAW);
    EXPECT_EQ(ok.HotIcon.resourceId, 295);
    EXPECT_EQ(ok.NormalIcon.resourceId, 296);
    EXPECT_EQ(cancel.HotIcon.resourceId, 298);
    EXPECT_EQ(cancel.NormalIcon.resourceId, 297);
    EXPECT_EQ(ok.IconWidth, 32);
    EXPECT_EQ(ok.IconHeight, 32);
    EXPECT_EQ(ok.Cursor.resourceId, 709);
    EXPECT_EQ(ok.HotTextColor, ui::rgb(255, 0, 0));
    EXPECT_EQ(ok.BkColor, ui::sysColor(ui::COLOR_BTNFACE));
    EXPECT_EQ(ok.Hovered, 0);
}

TEST_F(ButtonsTest, HoverWithCaptureLightsAndLeaves) {
    access->moveMouse(centreOf(ok));
    EXPECT_EQ(ok.Hovered, 1);
    EXPECT_EQ(ui::Wnd::getCapture(), &ok);
    // The own cursor shows over the button.
    EXPECT_EQ(ui::getCursor().resourceId, 709);

    // Moving within the button changes nothing.
    ui::Point p = centreOf(ok);
    p.x += 3;
    access->moveMouse(p);
    EXPECT_EQ(ok.Hovered, 1);

    access->moveMouse(besideButtons());
    EXPECT_EQ(ok.Hovered, 0);
    EXPECT_EQ(ui::Wnd::getCapture(), nullptr);
}

TEST_F(ButtonsTest, DragEnteringWithLeftButtonDoesNotLight) {
    ui::setKeyDown(ui::VK_LBUTTON, true);
    access->moveMouse(centreOf(ok));
    EXPECT_EQ(ok.Hovered, 0);
    ui::setKeyDown(ui::VK_LBUTTON, false);
    access->moveMouse(besideButtons());
    access->moveMouse(centreOf(ok));
    EXPECT_EQ(ok.Hovered, 1);
}

TEST_F(ButtonsTest, NoCaptureButtonIsSwitchedOffByRefreshHoverAndFocusLoss) {
    ok.SetNoCapture(true);
    access->moveMouse(centreOf(ok));
    EXPECT_EQ(ok.Hovered, 1);
    EXPECT_NE(ui::Wnd::getCapture(), &ok);

    // Without capture the button does not see the move off it...
    access->moveMouse(besideButtons());
    EXPECT_EQ(ok.Hovered, 1);
    // ...until the parent's mouse move lets it re-test.
    ok.RefreshHover();
    EXPECT_EQ(ok.Hovered, 0);
    EXPECT_EQ(ui::Wnd::getCapture(), nullptr);

    // RefreshHover over the button lights it and captures the mouse.
    access->moveMouse(centreOf(ok));
    ok.RefreshHover();
    EXPECT_EQ(ok.Hovered, 1);
    EXPECT_EQ(ui::Wnd::getCapture(), &ok);
    ui::Wnd::releaseCapture();

    // Losing the focus switches it off too.
    ok.setFocus();
    EXPECT_EQ(ok.Hovered, 1);
    dlg.getDlgItem(202)->setFocus();
    EXPECT_EQ(ok.Hovered, 0);
}

TEST_F(ButtonsTest, CaptureTakenByAnotherWindowIsNotReleased) {
    access->moveMouse(centreOf(ok));
    ASSERT_EQ(ui::Wnd::getCapture(), &ok);
    // Another control takes the mouse: the lit button repaints but leaves the
    // new owner its capture.
    cancel.setCapture();
    EXPECT_EQ(ui::Wnd::getCapture(), &cancel);
    EXPECT_EQ(ok.Hovered, 1);
}

TEST_F(ButtonsTest, CursorResourceMinusOneRemovesOwnCursor) {
    EXPECT_TRUE(ok.SetCursorResource(-1));
    EXPECT_FALSE(static_cast<bool>(ok.Cursor));
    EXPECT_FALSE(ok.SetCursorResource(4242));
    access->moveMouse(centreOf(ok));
    EXPECT_EQ(ui::getCursor(), ui::arrowCursor());
}

// The draw trace of the skinned OK button in its states, on a recording DC.
TEST_F(ButtonsTest, DrawTraceOfStates) {
    const ui::Color face = ui::sysColor(ui::COLOR_BTNFACE);
    const ui::Color light = ui::sysColor(ui::COLOR_BTNHIGHLIGHT);
    const ui::Color shadow = ui::sysColor(ui::COLOR_BTNSHADOW);
    const ui::Rect rc{0, 0, 90, 36};

    auto draw = [&](unsigned state, int hovered) {
        ok.Hovered = hovered;
        return drawButton(ok, rc, state);
    };

    // Idle: background, normal icon 2 pixels from the left, caption right of it.
    auto idle = draw(0, 0);
    ASSERT_GE(idle.size(), 3u);
    EXPECT_EQ(idle[0], L"fillSolidRect 0,0,90,36 " + hexColor(face));
    EXPECT_EQ(idle[1], L"drawIcon 2,2 id=296 32x32");
    EXPECT_NE(idle[2].find(L"drawStateText"), std::wstring::npos);
    EXPECT_NE(idle[2].find(L"\"确  定\""), std::wstring::npos);
    EXPECT_EQ(idle.size(), 3u); // no edge

    // Hovered: raised edge, hot icon.
    auto hot = draw(0, 1);
    ASSERT_EQ(hot.size(), 5u);
    EXPECT_EQ(hot[1], L"polyline 0,35 0,0 89,0 pen=solid/1/" + hexColor(light));
    EXPECT_EQ(hot[2], L"polyline 0,35 89,35 89,-1 pen=solid/1/" + hexColor(shadow));
    EXPECT_EQ(hot[3], L"drawIcon 2,2 id=295 32x32");

    // Pressed: sunken edge, everything one pixel right and down.
    auto pressed = draw(ui::ODS_SELECTED, 0);
    ASSERT_EQ(pressed.size(), 5u);
    EXPECT_EQ(pressed[1], L"polyline 0,35 0,0 89,0 pen=solid/1/" + hexColor(shadow));
    EXPECT_EQ(pressed[2], L"polyline 0,35 89,35 89,-1 pen=solid/1/" + hexColor(light));
    EXPECT_EQ(pressed[3], L"drawIcon 3,3 id=295 32x32");

    // Disabled: greyed icon and caption.
    auto disabled = draw(ui::ODS_DISABLED, 0);
    ASSERT_EQ(disabled.size(), 3u);
    EXPECT_EQ(disabled[1], L"drawIcon 2,2 id=296 32x32 disabled");
    EXPECT_NE(disabled[2].find(L" disabled"), std::wstring::npos);

    // Idle outline: both lines in blue.
    ok.SetIdleOutline(true);
    auto outlined = draw(0, 0);
    ASSERT_EQ(outlined.size(), 5u);
    EXPECT_EQ(outlined[1], L"polyline 0,35 0,0 89,0 pen=solid/1/#0000C8");
    EXPECT_EQ(outlined[2], L"polyline 0,35 89,35 89,-1 pen=solid/1/#0000C8");
}

TEST_F(ButtonsTest, CaptionPlacement) {
    // "确  定": two CJK characters of 12 pixels and two spaces of 6: 36 x 12,
    // centred right of the icon (36..90) and in the height.
    ok.Hovered = 1;
    auto lines = drawButton(ok, ui::Rect{0, 0, 90, 36});
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4].rfind(L"drawStateText 45,12,81,24 \"确  定\"", 0), 0u) << narrow(lines[4]);

    // A Pic_Button with an empty caption centres its icon (normal id 0: the
    // hot icon serves for both states).
    ok.Hovered = 0;
    ok.setWindowText(L"");
    ok.SetIcons(667, 0, 16, 16);
    EXPECT_EQ(ok.NormalIcon, ok.HotIcon);
    lines = drawButton(ok, ui::Rect{0, 0, 40, 30});
    EXPECT_EQ(lines, (std::vector<std::wstring>{L"fillSolidRect 0,0,40,30 " + hexColor(ok.BkColor),
                                                L"drawIcon 12,7 id=667 16x16"}));

    // Without icons: background, edge and the caption centred in the whole button.
    Pic_Button plain;
    ui::Dialog other;
    ASSERT_TRUE(other.create(809, nullptr));
    ASSERT_TRUE(plain.subclassDlgItem(ui::IDOK, &other));
    plain.Hovered = 1;
    lines = drawButton(plain, ui::Rect{0, 0, 90, 36});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].rfind(L"polyline", 0), 0u);
    EXPECT_EQ(lines[2].rfind(L"polyline", 0), 0u);
    EXPECT_EQ(lines[3].rfind(L"drawStateText 27,12,63,24 ", 0), 0u) << narrow(lines[3]);

    // An Ico_Button paints on the button face; pressed moves the icon.
    Ico_Button ico;
    ASSERT_TRUE(ico.subclassDlgItem(ui::IDCANCEL, &other));
    ico.SetIcons(667, 666, 16, 16);
    lines = drawButton(ico, ui::Rect{0, 0, 40, 30}, ui::ODS_SELECTED);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], L"fillSolidRect 0,0,40,30 " + hexColor(ui::sysColor(ui::COLOR_BTNFACE)));
    EXPECT_EQ(lines[3], L"drawIcon 13,8 id=667 16x16");
}

// Bitmaps into a picture control: stretched when smaller both ways.
TEST_F(ButtonsTest, ShowBitmapStretched) {
    ui::Static picture;
    ASSERT_TRUE(picture.createWindow(ui::WindowKind::label, L"",
                                     ui::WS_CHILD | ui::WS_VISIBLE | ui::SS_BITMAP,
                                     ui::rectOf(10, 10, 100, 80), &dlg, 215));
    App_Resources->addBitmap(9001, std::make_shared<ui::Pixels>(50, 40, 0xFFFF0000u));
    App_Resources->addBitmap(9002, std::make_shared<ui::Pixels>(100, 20, 0xFF00FF00u));

    auto rec = std::make_shared<ui::Recorder>();
    ui::setScreenTargets(rec, nullptr);
    bool flag = true;
    Ui_ShowBitmapStretched(dlg, 215, 9001, flag);
    EXPECT_TRUE(flag);
    ASSERT_TRUE(picture.getBitmap());
    EXPECT_EQ(picture.getBitmap()->width, 50);
    const auto stretched = rec->linesOf(L"stretchBlt");
    ASSERT_EQ(stretched.size(), 1u);
    EXPECT_EQ(stretched[0], L"stretchBlt 0,0,100,80 from 0,0,50,40 mode=3");

    // As wide as the control: set as it is, the flag cleared.
    rec->clear();
    Ui_ShowBitmapStretched(dlg, 215, 9002, flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(picture.getBitmap()->width, 100);
    EXPECT_TRUE(rec->linesOf(L"stretchBlt").empty());

    // A missing bitmap leaves the picture alone.
    flag = true;
    Ui_ShowBitmapStretched(dlg, 215, 9999, flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(picture.getBitmap()->width, 100);
    ui::setScreenTargets(nullptr, nullptr);
}

} // namespace
