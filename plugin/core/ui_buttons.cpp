/*
 * Implements the hover buttons. Hover_Button's constructor wires capture, cursor, focus and
 * mouse-move handlers that keep Hovered in step with the pointer and repaint on each change, and
 * its protected helpers draw the edge and the icon for a state. Pic_Button and Ico_Button each
 * paint themselves in DrawItem from the owner-draw item state together with Hovered, so the
 * repaint after Hovered changes is what shows or hides the highlight. The skin functions give
 * subclassed OK and Cancel buttons fixed icons, cursor and hot text colour, and
 * Ui_ShowBitmapStretched fills a picture control.
 */
#include "core/ui_buttons.h"

#include "ui/resources.h"
#include "ui/screen.h"

namespace {

// Colour of both edge passes that Pic_Button draws while it is idle and IdleOutline is set.
constexpr ui::Color kIdleOutline = ui::rgb(0, 0, 200);
constexpr ui::Color kSkinHotText = ui::rgb(255, 0, 0);
// Cursor resource and icon size passed by both skin functions.
constexpr int kSkinCursor = 709;
constexpr int kSkinIconSize = 32;

} // namespace

// ---- Hover_Button -------------------------------------------------------------

Hover_Button::Hover_Button() {
    // Hovered is not cleared here; only the capture is let go and the button redrawn.
    onCaptureChanged([this](ui::Wnd*) {
        if (Hovered) {
            // Only a capture this button still holds is let go: another window
            // that has just taken the mouse keeps it.
            if (getCapture() == this) releaseCapture();
            Repaint();
        }
        Default();
    });
    // With no own cursor the default handling chooses the cursor; answering 1 stops the system
    // from replacing the one set here.
    onMessage(ui::WM_SETCURSOR, [this](ui::WParam, ui::LParam) -> ui::LResult {
        if (!Cursor) return Default();
        ui::setCursor(Cursor);
        return 1;
    });
    // Losing focus drops the highlight without touching the capture.
    onKillFocus([this](ui::Wnd*) {
        Default();
        if (Hovered) {
            Hovered = 0;
            Repaint();
        }
    });
    // Three cases: not capturing yet, so light the button (capturing unless NoCapture) when the
    // top-level window is usable and the button has an owner or parent; capturing and still
    // inside, so nothing changes; capturing and outside, so unlight and release unless the left
    // button is held. With NoCapture every move takes the first branch, so the button is never
    // unlit here and RefreshHover does that.
    onMouseMove([this](unsigned flags, ui::Point p) {
        Default();
        const bool leftDown = (flags & ui::MK_LBUTTON) != 0;
        // A drag that enters the button does not light it.
        if (leftDown && !Hovered) return;
        if (getCapture() != this) {
            if (ActiveWindowExists() && (getOwner() != nullptr || getParent() != nullptr)) {
                Hovered = 1;
                if (!NoCapture) setCapture();
                Repaint();
            }
            return;
        }
        // p is in client coordinates, so this tests whether the pointer is still over the button.
        if (getClientRect().contains(p)) return;
        if (Hovered) {
            Hovered = 0;
            Repaint();
        }
        if (!leftDown) releaseCapture();
    });
}

bool Hover_Button::ActiveWindowExists() const {
    // The window the user works in is the button's top-level window while it
    // is shown and enabled.
    const ui::Wnd* top = getTopLevelParent();
    return top != nullptr && top->isWindowVisible() && top->isWindowEnabled();
}

// Does nothing before the window handle exists.
void Hover_Button::Repaint() {
    if (GetSafeHwnd() != nullptr) invalidate(true);
}

void Hover_Button::SetIcons(int hotIconId, int normalIconId, int width, int height) {
    HotIcon = ui::loadIcon(hotIconId);
    // With normalIconId 0 both members share the hot icon, so DrawStateIcon shows the same picture
    // in both states.
    NormalIcon = normalIconId == 0 ? HotIcon : ui::loadIcon(normalIconId);
    // Stored as 8-bit values and used only to position the icon in DrawItem.
    IconWidth = static_cast<std::uint8_t>(width);
    IconHeight = static_cast<std::uint8_t>(height);
    if (GetSafeHwnd() != nullptr) {
        invalidate(true);
        updateWindow();
    }
}

bool Hover_Button::SetCursorResource(int cursorId) {
    // The old cursor is dropped first, so a failed load leaves no own cursor and WM_SETCURSOR
    // falls back to Default.
    Cursor = ui::Cursor{};
    if (cursorId == -1) return true;
    Cursor = ui::loadCursor(cursorId);
    return static_cast<bool>(Cursor);
}

// Unlike the mouse-move handler, this captures whenever the pointer is inside, even with NoCapture
// set, and releases whenever it is outside.
void Hover_Button::RefreshHover() {
    ui::Point p = ui::getCursorPos();
    screenToClient(p);
    if (getClientRect().contains(p)) {
        setCapture();
        if (!Hovered) {
            Hovered = 1;
            Repaint();
        }
        return;
    }
    if (Hovered) {
        Hovered = 0;
        Repaint();
    }
    releaseCapture();
}

void Hover_Button::PreSubclassWindow() {
    ui::Button::PreSubclassWindow();
    // Forcing BS_OWNERDRAW makes the system send DrawItem, where the derived classes paint; the
    // button type from the template is replaced.
    modifyStyle(ui::BS_TYPEMASK, ui::BS_OWNERDRAW);
    redrawWindow();
}

void Hover_Button::DrawEdgeLines(ui::DC& dc, const ui::Rect& rc, ui::Color first, ui::Color second) {
    // Both strokes start at the bottom-left pixel; right - 1 and bottom - 1 keep them inside the
    // rectangle.
    const ui::Point bottomLeft{rc.left, rc.bottom - 1};
    ui::Pen pen1(ui::PS_SOLID, 1, first);
    ui::Pen* old = dc.selectObject(&pen1);
    dc.polyline({bottomLeft, {rc.left, rc.top}, {rc.right - 1, rc.top}});
    ui::Pen pen2(ui::PS_SOLID, 1, second);
    dc.selectObject(&pen2);
    dc.polyline({bottomLeft, {rc.right - 1, rc.bottom - 1}, {rc.right - 1, rc.top - 1}});
    // The previous pen goes back before pen1 and pen2 are destroyed at the end of scope.
    dc.selectObject(old);
}

bool Hover_Button::DrawStateEdge(ui::DC& dc, const ui::Rect& rc, bool pressed) const {
    const ui::Color light = ui::sysColor(ui::COLOR_BTNHIGHLIGHT);
    const ui::Color shadow = ui::sysColor(ui::COLOR_BTNSHADOW);
    // Pressed wins over Hovered; shadow first gives the sunken look, light first the raised one.
    if (pressed)
        DrawEdgeLines(dc, rc, shadow, light);
    else if (Hovered)
        DrawEdgeLines(dc, rc, light, shadow);
    else
        return false;
    return true;
}

void Hover_Button::DrawStateIcon(ui::DC& dc, ui::Point p, bool lit, bool disabled) const {
    // lit picks HotIcon; disabled draws that same icon greyed.
    const ui::Icon& icon = lit ? HotIcon : NormalIcon;
    if (disabled)
        dc.drawState(p, ui::Size{}, icon, ui::DSS_DISABLED);
    else
        dc.drawIcon(p, icon);
}

// ---- Pic_Button -----------------------------------------------------------------

Pic_Button::Pic_Button()
    : HotTextColor(ui::sysColor(ui::COLOR_BTNTEXT)), BkColor(ui::sysColor(ui::COLOR_BTNFACE)),
      HotBkColor(ui::sysColor(ui::COLOR_BTNFACE)) {}

void Pic_Button::SetIdleOutline(bool flag) {
    IdleOutline = flag;
    Repaint();
}

// Only repaint == 1 redraws; the skins pass 0 and rely on the redraw SetIcons already made.
void Pic_Button::SetHotTextColor(ui::Color color, int repaint) {
    HotTextColor = color;
    if (repaint == 1) Repaint();
}

void Pic_Button::SetBkColor(ui::Color color, int repaint) {
    BkColor = color;
    if (repaint == 1) Repaint();
}

void Pic_Button::SetHotBkColor(ui::Color color, int repaint) {
    HotBkColor = color;
    if (repaint == 1) Repaint();
}

void Pic_Button::DrawItem(ui::DrawItemStruct* dis) {
    if (dis == nullptr || dis->dc == nullptr) return;
    ui::DC& dc = *dis->dc;
    const ui::Rect rc = dis->rcItem;
    const bool pressed = (dis->itemState & ui::ODS_SELECTED) != 0;
    const bool disabled = (dis->itemState & ui::ODS_DISABLED) != 0;
    // Lit means pressed or hovered and selects the hot background, hot icon and hot text colour
    // together.
    const bool lit = pressed || Hovered != 0;

    const ui::Color bk = lit ? HotBkColor : BkColor;
    dc.fillSolidRect(rc, bk);

    // The idle outline appears only when no state edge was drawn, that is neither pressed nor
    // hovered.
    if (!DrawStateEdge(dc, rc, pressed) && IdleOutline) DrawEdgeLines(dc, rc, kIdleOutline, kIdleOutline);

    const std::wstring caption = getWindowText();
    ui::Rect captionRect = rc;
    if (HotIcon) {
        ui::Point p;
        // With a caption the icon sits 2 px from the left and the caption area begins 2 px after
        // it; without one the icon is centred, e.g. width 100 and IconWidth 32 give x = left + 34.
        if (!caption.empty()) {
            p.x = rc.left + 2;
            captionRect.left = p.x + IconWidth + 2;
        } else {
            p.x = rc.left + (rc.width() - IconWidth) / 2;
        }
        p.y = rc.top + (rc.height() - IconHeight) / 2;
        // Pressing shifts icon and caption one pixel down and right to match the sunken edge.
        if (pressed) {
            ++p.x;
            ++p.y;
        }
        DrawStateIcon(dc, p, lit, disabled);
    }

    if (caption.empty()) return;
    if (pressed) captionRect.offset(1, 1);
    ui::Rect measured = captionRect;
    // DT_CALCRECT only measures into measured; the text is then centred in captionRect, e.g. 60
    // wide with 40-wide text gives left + 10.
    dc.drawText(caption, measured, ui::DT_SINGLELINE | ui::DT_CALCRECT);
    ui::Rect textRect = ui::rectOf(captionRect.left + (captionRect.width() - measured.width()) / 2,
                                   captionRect.top + (captionRect.height() - measured.height()) / 2,
                                   measured.width(), measured.height());
    const ui::Color oldText = dc.setTextColor(lit ? HotTextColor : ui::sysColor(ui::COLOR_BTNTEXT));
    const ui::Color oldBk = dc.setBkColor(bk);
    dc.drawStateText(textRect, caption, disabled ? ui::DSS_DISABLED : ui::DSS_NORMAL);
    // The old colours are put back because the DC belongs to the caller.
    dc.setTextColor(oldText);
    dc.setBkColor(oldBk);
}

// ---- Ico_Button ---------------------------------------------------------------------

void Ico_Button::DrawItem(ui::DrawItemStruct* dis) {
    if (dis == nullptr || dis->dc == nullptr) return;
    ui::DC& dc = *dis->dc;
    const ui::Rect rc = dis->rcItem;
    const bool pressed = (dis->itemState & ui::ODS_SELECTED) != 0;
    const bool disabled = (dis->itemState & ui::ODS_DISABLED) != 0;

    // Always the button-face colour and no idle outline; the icon is centred as in Pic_Button
    // without a caption.
    dc.fillSolidRect(rc, ui::sysColor(ui::COLOR_BTNFACE));
    DrawStateEdge(dc, rc, pressed);

    if (!HotIcon) return;
    ui::Point p{rc.left + (rc.width() - IconWidth) / 2, rc.top + (rc.height() - IconHeight) / 2};
    if (pressed) {
        ++p.x;
        ++p.y;
    }
    DrawStateIcon(dc, p, pressed || Hovered != 0, disabled);
}

// ---- skin and pictures -------------------------------------------------------------------

void Ui_SkinOkButton(Pic_Button& button) {
    // Runs after subclassDlgItem in Ui_SkinOkCancel, so SetIcons redraws the live button.
    button.SetIcons(295, 296, kSkinIconSize, kSkinIconSize);
    button.SetCursorResource(kSkinCursor);
    button.SetHotTextColor(kSkinHotText, 0);
}

void Ui_SkinCancelButton(Pic_Button& button) {
    button.SetIcons(298, 297, kSkinIconSize, kSkinIconSize);
    button.SetCursorResource(kSkinCursor);
    button.SetHotTextColor(kSkinHotText, 0);
}

bool Ui_SkinOkCancel(ui::Wnd& dialog, Pic_Button& ok, Pic_Button& cancel) {
    bool done = true;
    // Both subclassings are tried even when the first fails, so a button that is present still
    // gets its skin.
    if (ok.subclassDlgItem(ui::IDOK, &dialog))
        Ui_SkinOkButton(ok);
    else
        done = false;
    if (cancel.subclassDlgItem(ui::IDCANCEL, &dialog))
        Ui_SkinCancelButton(cancel);
    else
        done = false;
    return done;
}

// stretched is only ever cleared here, never set to true; the caller's value stands when the
// stretch is painted.
void Ui_ShowBitmapStretched(ui::Wnd& dialog, int pictureId, int bitmapId, bool& stretched) {
    ui::Static* picture = dialog.dlgItem<ui::Static>(pictureId);
    ui::Bitmap bitmap;
    if (picture == nullptr || !bitmap.loadBitmap(bitmapId)) {
        stretched = false;
        return;
    }
    const ui::Size size = bitmap.size();
    const ui::Rect client = picture->getClientRect();
    // Every loaded bitmap becomes the control's image before the size test.
    picture->setBitmap(bitmap.handle());
    // Strictly smaller both ways: a bitmap as wide as the client area is not stretched. The
    // stretched copy is painted straight onto the client DC once and is not the control's image.
    if (size.cx < client.width() && size.cy < client.height()) {
        ui::ClientDC dc(picture);
        ui::DC memory;
        if (memory.createCompatibleDC(&dc)) {
            ui::Bitmap* old = memory.selectObject(&bitmap);
            // COLORONCOLOR drops pixels instead of blending them; the old mode and bitmap are
            // restored so both DCs end as they began.
            const int oldMode = dc.setStretchBltMode(ui::COLORONCOLOR);
            dc.stretchBlt(0, 0, client.width(), client.height(), &memory, 0, 0, size.cx, size.cy,
                          ui::SRCCOPY);
            dc.setStretchBltMode(oldMode);
            memory.selectObject(old);
        }
        return;
    }
    // Reached when the bitmap is at least as large as the client area in one direction.
    stretched = false;
}
