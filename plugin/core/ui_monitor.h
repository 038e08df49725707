// Keeping a window on the monitor under the mouse pointer.
#pragma once

#include "ui/types.h"

namespace ui {
class Wnd;
}

// Moves a window rectangle (screen coordinates), keeping its size, into the
// full rectangle of the monitor nearest to the mouse cursor: first left until
// its right edge is on the monitor, then up until its bottom edge lies at
// least 40 pixels above the monitor's bottom edge, then right onto the
// monitor's left edge, last down onto its top edge. The left and top
// corrections come last, so they win for a window larger than the monitor.
void Ui_ClampRectToMonitor(ui::Rect& rect);

// Centres a top-level window on the mouse cursor (its top-left corner at the
// cursor minus half its width and height) and keeps it on the cursor's
// monitor, as the plug-in's dialogs place themselves when they open.
void Ui_CenterOnCursor(ui::Wnd& window);
