/*
 * Keeps windows on the monitor under the mouse cursor: Ui_ClampRectToMonitor shifts a rectangle
 * without resizing it, and Ui_CenterOnCursor centres a window on the cursor and then clamps it.
 */
#include "core/ui_monitor.h"

#include "ui/screen.h"
#include "ui/wnd.h"

namespace {

// Space kept free above the monitor's bottom edge (the task bar's place).
constexpr int kBottomReserve = 40;

} // namespace

void Ui_ClampRectToMonitor(ui::Rect& rect) {
    const ui::Rect mon = ui::monitorFromPoint(ui::getCursorPos()).rect;
    if (rect.right > mon.right) rect.offset(mon.right - rect.right, 0);
    // Example: monitor bottom 1080 and rect bottom 1060 give an offset of 1040 - 1060 = -20.
    if (rect.bottom > mon.bottom - kBottomReserve) rect.offset(0, mon.bottom - kBottomReserve - rect.bottom);
    if (rect.left < mon.left) rect.offset(mon.left - rect.left, 0);
    if (rect.top < mon.top) rect.offset(0, mon.top - rect.top);
}

void Ui_CenterOnCursor(ui::Wnd& window) {
    const ui::Rect now = window.getWindowRect();
    const ui::Point cursor = ui::getCursorPos();
    ui::Rect rect =
        ui::rectOf(cursor.x - now.width() / 2, cursor.y - now.height() / 2, now.width(), now.height());
    Ui_ClampRectToMonitor(rect);
    window.moveWindow(rect);
}
