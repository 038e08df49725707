// The one progress window of the plug-in's long loops, its gradient progress
// bar and the off-screen device context the bar paints through.
//
// Stepping the window pumps the thread's messages, so every window of the
// host and the plug-in runs its handlers in the middle of the caller's loop;
// such a handler may close the progress window, which the next step notices.
#pragma once

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/gdi.h"

#include <string>

// A device context that draws off screen and puts the result on its target in
// one piece when it ends, so that painting does not flicker. Callers keep
// drawing in the target's coordinates. On a printer target it draws straight
// to the target.
class CTMemDC : public ui::DC {
public:
    explicit CTMemDC(ui::DC* target);
    ~CTMemDC() override;
    CTMemDC(const CTMemDC&) = delete;
    CTMemDC& operator=(const CTMemDC&) = delete;

private:
    ui::Bitmap m_Bitmap;
    ui::Bitmap* m_OldBitmap = nullptr;
    ui::DC* m_Target;
    ui::Rect m_Rect;
    bool m_OffScreen = false;
};

// A progress bar painted as a gradient from StartColor to EndColor with the
// percentage or the sheet count written on it.
class CGradientProgressCtrl : public ui::ProgressCtrl {
public:
    CGradientProgressCtrl();

    int TextMode = 0; // 0: sheet count text; else percentage text
    int Lower = 0;
    int Upper = 100;
    int Step = 1;
    int Position = 0;
    ui::Color StartColor = ui::rgb(255, 255, 0);
    ui::Color EndColor = ui::rgb(0, 147, 0);
    ui::Color BkColor;
    ui::Color TextColor = ui::rgb(0, 0, 0);
    int ShowText = 1;

    // Range of the bar; the position becomes the lower bound.
    void SetRange(int lower, int upper);
    void SetPos(int pos);
    void SetStep(int step);
    // One step on; past the upper bound the position wraps to the lower one.
    void StepIt();

    // The text written over the bar at the current position.
    std::wstring BarText() const;
    // Paints the bar onto dc over the client rectangle.
    void PaintBar(ui::DC& dc);
};

class Dlg_Progress : public ui::Dialog {
public:
    static constexpr int IDD = 455;
    static constexpr int IDC_BAR = 488;

    Dlg_Progress();

    CGradientProgressCtrl m_Bar;

    void SetRange(int lower, int upper);
    void SetPos(int pos);
    void StepIt();

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
};

// The open progress window, or null.
extern Dlg_Progress* App_ProgressWnd;

// Opens the progress window (closing any open one first) with the title as
// its caption, range 0 to upper at position 0, and the text mode of its bar.
void Ui_ProgressOpen(const std::wstring& title, int upper, int textMode);
// Pumps the waiting messages, then steps the open progress window; nothing
// when none is open, or when the pumped handlers closed it.
void Ui_ProgressStep();
// Destroys and deletes the open progress window; App_ProgressWnd is null after.
void Ui_ProgressClose();
// Takes and dispatches every waiting message of the thread until the queue is empty.
void Ui_PumpMessages();
