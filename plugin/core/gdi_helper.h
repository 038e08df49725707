// The device-context drawing helper of the owner-drawn previews: rectangle
// outlines in a given pen and texts centred on a point in "宋体". Each call
// selects its own pen or font only for its drawing and puts the previous one
// back. It has no state; one instance serves every caller.
#pragma once

#include "ui/gdi.h"
#include "ui/types.h"

#include <string>

class Gdi_Helper {
public:
    // The closed outline (x1, y2) - (x2, y2) - (x2, y1) - (x1, y1) - (x1, y2)
    // in a solid pen of the width and colour; coordinates are truncated to
    // whole pixels.
    static void DrawRectangle(ui::DC* dc, double x1, double x2, double y1, double y2, int penWidth, int red,
                              int green, int blue);
    // Draws the text on one line centred on the point, in "宋体" at the size
    // (tenths of a point) and the DC's current text colour and background
    // mode, and returns the rectangle it occupies: the centre less and plus
    // half the text's extent (whole pixels, rounded down). An empty text
    // occupies no room.
    static ui::Rect DrawCentredText(ui::DC* dc, ui::Point centre, int pointTenths, const std::wstring& text);
};

// The one drawing helper of the module.
extern Gdi_Helper App_GdiHelper;
