// The device-context drawing helper.
#include "core/gdi_helper.h"

// Both members are static, so this instance carries no state.
Gdi_Helper App_GdiHelper;

void Gdi_Helper::DrawRectangle(ui::DC* dc, double x1, double x2, double y1, double y2, int penWidth, int red,
                               int green, int blue) {
    if (!dc) return;
    const int left = static_cast<int>(x1), right = static_cast<int>(x2);
    const int top = static_cast<int>(y1), bottom = static_cast<int>(y2);
    ui::Pen pen(ui::PS_SOLID, penWidth, ui::rgb(red, green, blue));
    ui::Pen* previous = dc->selectObject(&pen);
    // The outline starts and ends at (left, bottom), tracing the bottom, right, top and left
    // edges.
    dc->moveTo(left, bottom);
    dc->lineTo(right, bottom);
    dc->lineTo(right, top);
    dc->lineTo(left, top);
    dc->lineTo(left, bottom);
    // The previous pen is put back before this one is deleted, so the DC never keeps a deleted pen
    // selected.
    dc->selectObject(previous);
    pen.deleteObject();
}

ui::Rect Gdi_Helper::DrawCentredText(ui::DC* dc, ui::Point centre, int pointTenths,
                                     const std::wstring& text) {
    // Without a DC nothing is drawn and an empty rectangle at the centre is returned.
    if (!dc) return ui::Rect{centre.x, centre.y, centre.x, centre.y};
    ui::Font font;
    font.createPointFont(pointTenths, L"宋体");
    ui::Font* previous = dc->selectObject(&font);
    // A line of text is as high as the font even when it holds nothing; an
    // empty text takes no room.
    const ui::Size extent = text.empty() ? ui::Size{} : dc->getTextExtent(text);
    // Integer division rounds the half extents down: centre (100, 50) with extent 41 x 16 gives
    // (80, 42, 120, 58).
    ui::Rect rect{centre.x - extent.cx / 2, centre.y - extent.cy / 2, centre.x + extent.cx / 2,
                  centre.y + extent.cy / 2};
    // drawText gets a copy, so the rectangle returned is the one computed above.
    ui::Rect box = rect;
    dc->drawText(text, box, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
    dc->selectObject(previous);
    font.deleteObject();
    return rect;
}
