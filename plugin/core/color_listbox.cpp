/*
 * Paints a list box item by item in the colour stored as each item's data. Adding or inserting a
 * string stores its colour, window creation measures the font, and DrawItem uses that height to
 * centre each string and fills the area below the items with the background colour. A disabled
 * list draws every item grey, and a selected item in an enabled list takes the system highlight
 * colours.
 */
#include "core/color_listbox.h"

#include "ui/screen.h"

#include <algorithm>

namespace {

constexpr ui::Color kDisabledText = ui::rgb(128, 128, 128);
// The list's empty part is painted down to this line.
constexpr int kFillBottom = 1000;

} // namespace

CColorListBox::CColorListBox() : BkColor(ui::sysColor(ui::COLOR_WINDOW)) {
    // The default creation runs first so the control has its font before the height is measured;
    // its result is returned unchanged.
    onMessage(ui::WM_CREATE, [this](ui::WParam, ui::LParam) {
        const ui::LResult result = Default();
        MeasureTextHeight();
        return result;
    });
}

int CColorListBox::AddColorItem(const std::wstring& text, ui::Color color) {
    const int index = addString(text);
    // A negative index is the list box's refusal, and no colour is stored then.
    if (index < 0) return index;
    setItemData(index, static_cast<ui::LParam>(color));
    return index;
}

int CColorListBox::InsertColorItem(int index, const std::wstring& text, ui::Color color) {
    const int at = insertString(index, text);
    if (at < 0) return at;
    setItemData(at, static_cast<ui::LParam>(color));
    return at;
}

void CColorListBox::MeasureTextHeight() {
    ui::ClientDC dc(this);
    ui::Font font = getFont();
    dc.selectObject(&font);
    ui::TextMetrics tm;
    if (dc.getTextMetrics(tm)) TextHeight = tm.height;
}

void CColorListBox::DrawItem(ui::DrawItemStruct* dis) {
    if (dis == nullptr || dis->dc == nullptr) return;
    ui::DC& dc = *dis->dc;
    const int count = getCount();
    if (dis->itemID >= 0 && dis->itemID < count &&
        (dis->itemAction & (ui::ODA_DRAWENTIRE | ui::ODA_SELECT)) != 0) {
        // A draw that comes before any measurement (TextHeight still 0) measures now.
        if (TextHeight == 0) MeasureTextHeight();
        const int itemHeight = getItemHeight(0);
        const bool enabled = isWindowEnabled();
        ui::Color text = enabled ? static_cast<ui::Color>(getItemData(dis->itemID)) : kDisabledText;
        ui::Color back = BkColor;
        if (enabled && (dis->itemState & ui::ODS_SELECTED) != 0) {
            text = ui::sysColor(ui::COLOR_HIGHLIGHTTEXT);
            back = ui::sysColor(ui::COLOR_HIGHLIGHT);
        }
        const ui::Color oldText = dc.setTextColor(text);
        const ui::Color oldBk = dc.setBkColor(back);

        const ui::Rect rc = dis->rcItem;
        // Centres the text vertically: an item 20 high with text 14 high gets an offset of 3, and
        // text taller than the item gets 0.
        const int offset = std::max(0, (itemHeight - TextHeight) / 2);
        dc.fillSolidRect(rc, back);
        dc.textOut(rc.left, rc.top + offset, getText(dis->itemID));
        const int emptyTop = rc.top + count * itemHeight;
        if (emptyTop < kFillBottom)
            dc.fillSolidRect(ui::Rect{rc.left, emptyTop, rc.right, kFillBottom}, BkColor);

        dc.setTextColor(oldText);
        dc.setBkColor(oldBk);
    }
    // The focus rectangle is drawn on focus changes even when the index is outside the list, for
    // example in an empty list.
    if ((dis->itemAction & ui::ODA_FOCUS) != 0) dc.drawFocusRect(dis->rcItem);
}
