// Owner-drawn push buttons with icons, a hover highlight and a cursor of their
// own, the standard skin of the dialogs' OK and Cancel buttons, and putting a
// bitmap into a picture control.
//
// A dialog subclasses a button of its template into one of these classes in
// its initialisation (subclassDlgItem) and then calls the setters. Hover
// tracking: a mouse move over the button lights it (capturing the mouse unless
// NoCapture is set, so that the move off it is seen too); a button that does
// not capture is switched off again by its parent's mouse-move handler calling
// RefreshHover.
#pragma once

#include "ui/controls.h"
#include "ui/dialog.h"

#include <cstdint>

// What both button classes share: icons, own cursor and hover tracking.
class Hover_Button : public ui::Button {
public:
    Hover_Button();

    bool NoCapture = false;      // hover without capturing the mouse
    int Hovered = 0;             // 1 while the mouse is over the button
    ui::Cursor Cursor;           // own cursor, or none
    ui::Icon HotIcon;            // shown while hovered or pressed
    ui::Icon NormalIcon;         // shown otherwise
    std::uint8_t IconHeight = 0; // used only to place the icon
    std::uint8_t IconWidth = 0;

    // Loads both icons at their size in the resources; a normal id of 0 makes
    // the hot icon serve for both states. Redraws the button at once.
    void SetIcons(int hotIconId, int normalIconId, int width, int height);
    // Replaces the own cursor; -1 means none (answers true). True when loaded.
    bool SetCursorResource(int cursorId);
    void SetNoCapture(bool flag) { NoCapture = flag; }
    // Re-tests the hover state against the cursor position; called from the
    // parent's mouse-move handler for buttons that hover without capture.
    void RefreshHover();

    void PreSubclassWindow() override;

protected:
    // Invalidates and erases the whole button.
    void Repaint();
    // Two one-pixel polylines: up the left side and along the top in `first`,
    // along the bottom and up the right side in `second`.
    static void DrawEdgeLines(ui::DC& dc, const ui::Rect& rc, ui::Color first, ui::Color second);
    // A sunken edge when pressed, else a raised one when hovered; false when
    // neither was drawn.
    bool DrawStateEdge(ui::DC& dc, const ui::Rect& rc, bool pressed) const;
    // The icon for the state at p: greyed when disabled.
    void DrawStateIcon(ui::DC& dc, ui::Point p, bool lit, bool disabled) const;

private:
    bool ActiveWindowExists() const;
};

// A push button with an icon beside its caption and settable colours.
class Pic_Button : public Hover_Button {
public:
    Pic_Button();

    bool IdleOutline = false; // blue outline while idle
    ui::Color HotTextColor;   // caption while hovered or pressed
    ui::Color BkColor;        // background while idle
    ui::Color HotBkColor;     // background while hovered or pressed

    void SetIdleOutline(bool flag);
    void SetHotTextColor(ui::Color color, int repaint);
    void SetBkColor(ui::Color color, int repaint);
    void SetHotBkColor(ui::Color color, int repaint);

    void DrawItem(ui::DrawItemStruct* dis) override;
};

// A small icon-only button painted on the button-face colour.
class Ico_Button : public Hover_Button {
public:
    void DrawItem(ui::DrawItemStruct* dis) override;
};

// The standard skin of a dialog's OK button (icons 295/296, 32 x 32, cursor
// 709, red caption while hovered) and of its Cancel button (298/297).
void Ui_SkinOkButton(Pic_Button& button);
void Ui_SkinCancelButton(Pic_Button& button);
// Subclasses the dialog's IDOK and IDCANCEL buttons into the two Pic_Buttons
// and gives them the standard skin; false when either button is missing.
bool Ui_SkinOkCancel(ui::Wnd& dialog, Pic_Button& ok, Pic_Button& cancel);

// Puts bitmap resource bitmapId into the dialog's picture control pictureId
// (the control keeps the bitmap). A bitmap smaller
// than the control's client area both ways is set as its image and also
// painted once stretched over the whole client area; otherwise it is set as it
// is and `stretched` becomes false. A bitmap that cannot be loaded leaves the
// control as it is and clears the flag.
void Ui_ShowBitmapStretched(ui::Wnd& dialog, int pictureId, int bitmapId, bool& stretched);
