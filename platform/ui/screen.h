#pragma once
// The screen: monitors, where painting goes, and pictures of windows.
//
// By default there is one primary monitor of 1920 x 1080 pixels whose work area leaves
// 40 pixels at the bottom for the task bar.
//
// Windows paint (WM_PAINT, owner drawing) onto the screen. The headless screen keeps
// nothing unless a recorder or a raster is given to it; renderWindow paints a window
// and its children onto any DC, for example a RasterDC saved as PNG.

#include "ui/gdi.h"
#include "ui/wnd.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

struct Monitor {
    Rect rect; // full rectangle, screen coordinates
    Rect work; // work area
    bool primary = false;
};

void setMonitors(std::vector<Monitor> monitors);
const std::vector<Monitor>& monitors();
Monitor primaryMonitor();
// The monitor holding the point, or the nearest one.
Monitor monitorFromPoint(Point p);

// Where windows paint outside renderWindow: a recorder (may be null) and a raster of
// the screen (may be null; windows paint at their screen position).
void setScreenTargets(std::shared_ptr<Recorder> recorder, HBitmap raster);
std::shared_ptr<Recorder> screenRecorder();

// Paints the window (frame, caption, client area) and its visible children onto dc,
// with the window's top-left corner at dc's logical (0, 0).
void renderWindow(Wnd* window, DC& dc);
// Renders onto a raster of the window's size and saves it as PNG (Windows path through
// os, or Linux path).
bool renderWindowToPng(Wnd* window, const std::wstring& windowsPath);
bool renderWindowToPngLinux(Wnd* window, const std::string& linuxPath);

// A DC for painting a window's client area: inside WM_PAINT (PaintDC) or at any time
// (ClientDC); it draws where the window is being painted (renderWindow's DC while it
// runs, else the screen).
class PaintDC : public DC {
public:
    explicit PaintDC(Wnd* wnd);
    ~PaintDC() override;
    const Rect& paintRect() const { return rect_; }

private:
    Wnd* wnd_;
    Rect rect_;
};
class ClientDC : public DC {
public:
    explicit ClientDC(Wnd* wnd);
};

} // namespace ui
