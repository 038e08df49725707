/*
 * The gradient bar keeps its own range, step and position and copies them into the native control
 * once it has a window. Its paint handler draws the banded gradient through CTMemDC, so the bar
 * reaches the screen in one copy. Dlg_Progress holds one such bar, and the free functions keep at
 * most one of these windows in App_ProgressWnd: opening closes the old one, stepping pumps
 * messages before it touches the window, and closing clears the global before destroying. After
 * pumping, Ui_ProgressStep must read the global again, because the handlers may have closed or
 * replaced the window.
 */
#include "core/ui_progress.h"

#include "core/app_resources.h"
#include "core/ui_monitor.h"

#include "ui/resources.h"
#include "ui/screen.h"

#include <algorithm>
#include <cstdlib>

// Set only after a successful create and cleared before any delete, so it never points at a
// deleted window left behind by these functions.
Dlg_Progress* App_ProgressWnd = nullptr;

// ---- CTMemDC ------------------------------------------------------------------------

CTMemDC::CTMemDC(ui::DC* target) : m_Target(target) {
    // A printing target gets no off-screen copy and is drawn on directly.
    if (!target->isPrinting()) {
        m_Rect = target->getClipBox();
        // An empty clip box, or a failed DC or bitmap creation, also falls back to drawing
        // directly. The bitmap is exactly the size of the clip box.
        if (!m_Rect.isEmpty() && createCompatibleDC(target) &&
            ui::DC::createCompatibleBitmap(target, m_Bitmap, m_Rect.width(), m_Rect.height())) {
            m_OldBitmap = selectObject(&m_Bitmap);
            // Moving the window origin to the clip box's corner lets callers keep target
            // coordinates: the point (clip.left, clip.top) lands on bitmap pixel (0, 0).
            setWindowOrg(m_Rect.left, m_Rect.top);
            m_OffScreen = true;
            return;
        }
    }
    // Straight onto the target's own surfaces, in its coordinates.
    setTargets(target->recorder(), target->surface(), target->deviceOffset());
    const ui::Point org = target->getWindowOrg();
    setWindowOrg(org.x, org.y);
}

CTMemDC::~CTMemDC() {
    // Only the off-screen case has a bitmap to copy back and an old bitmap to select again.
    if (!m_OffScreen) return;
    // The copy must come before the old bitmap is restored, because the drawing lives in m_Bitmap
    // while it is selected.
    m_Target->bitBlt(m_Rect.left, m_Rect.top, m_Rect.width(), m_Rect.height(), this, m_Rect.left, m_Rect.top,
                     ui::SRCCOPY);
    selectObject(m_OldBitmap);
}

// ---- CGradientProgressCtrl ---------------------------------------------------------------

CGradientProgressCtrl::CGradientProgressCtrl() : BkColor(ui::sysColor(ui::COLOR_BTNFACE)) {
    // The paint covers the whole client area.
    onEraseBkgnd([](ui::DC&) { return true; });
    onPaint([this] {
        ui::PaintDC dc(this);
        PaintBar(dc);
    });
}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
    Lower = lower;
    Upper = upper;
    // A new range always puts the position back at the lower bound.
    Position = lower;
    // The whole int range: a bound above 32767 (a long loop's count) would
    // not fit a 16-bit range and the bar would never move.
    if (GetSafeHwnd() != nullptr) setRange32(lower, upper);
}

void CGradientProgressCtrl::SetPos(int pos) {
    Position = pos;
    if (GetSafeHwnd() != nullptr) setPos(pos);
}

void CGradientProgressCtrl::SetStep(int step) {
    Step = step;
    if (GetSafeHwnd() != nullptr) setStep(step);
}

void CGradientProgressCtrl::StepIt() {
    // With a window the native control's position is the base; before that it is the stored
    // Position.
    const int current = GetSafeHwnd() != nullptr ? getPos() : Position;
    int pos = current + Step;
    // The position wraps only when it goes past Upper. For example, with range 0 to 10 and step 1,
    // position 10 goes to 11, which is past 10, so it becomes 0; position 9 goes to 10, which is
    // kept.
    if (pos > Upper) pos = Lower;
    SetPos(pos);
}

std::wstring CGradientProgressCtrl::BarText() const {
    if (TextMode != 0) {
        // An empty range (upper bound 0) has nothing done yet.
        const int percent = Upper == 0 ? 0 : static_cast<int>(static_cast<long long>(Position) * 100 / Upper);
        return std::to_wstring(percent) + L"%";
    }
    // The sheet-count form shows the position and the upper bound.
    return L"第" + std::to_wstring(Position) + L"张 / 共" + std::to_wstring(Upper) + L"张";
}

void CGradientProgressCtrl::PaintBar(ui::DC& dc) {
    const ui::Rect client = getClientRect();
    // Outside the range the whole client area is painted button-face colour, with no bar and no
    // text.
    if (Position < Lower || Position > Upper) {
        dc.fillSolidRect(client, ui::sysColor(ui::COLOR_BTNFACE));
        return;
    }
    const int width = client.width();
    const int height = client.height();
    // Reached width; an upper bound of 0 reaches nothing.
    const int reached = Upper == 0 ? 0 : static_cast<int>(static_cast<double>(Position) / Upper * width);
    {
        // The scope closes before the text is drawn, so the gradient is copied onto dc first and
        // the text is then drawn over it directly.
        CTMemDC mem(&dc);
        const int dr = ui::redOf(EndColor) - ui::redOf(StartColor);
        const int dg = ui::greenOf(EndColor) - ui::greenOf(StartColor);
        const int db = ui::blueOf(EndColor) - ui::blueOf(StartColor);
        // One band per colour step.
        const int bands = std::max({std::abs(dr), std::abs(dg), std::abs(db)});
        if (bands == 0) {
            // Equal end colours: one plain bar up to the reached width.
            mem.fillSolidRect(ui::Rect{0, 0, reached, height + 1}, StartColor);
            mem.fillSolidRect(ui::Rect{reached, 0, width, height}, BkColor);
        }
        // Band i spans i*width/bands to (i+1)*width/bands and moves i/bands of the way from
        // StartColor to EndColor. The loop stops after the first band whose right edge passes
        // reached, so the band holding the reached width is painted in full. When reached equals
        // the width, no background is filled.
        for (int i = 0; i < bands; ++i) {
            const int left = static_cast<int>(static_cast<double>(i) * width / bands);
            const int right = static_cast<int>(static_cast<double>(i + 1) * width / bands);
            const ui::Color colour =
                ui::rgb(static_cast<int>(ui::redOf(StartColor) + static_cast<double>(dr) / bands * i),
                        static_cast<int>(ui::greenOf(StartColor) + static_cast<double>(dg) / bands * i),
                        static_cast<int>(ui::blueOf(StartColor) + static_cast<double>(db) / bands * i));
            mem.fillSolidRect(ui::Rect{left, 0, right, height + 1}, colour);
            if (reached < right) {
                mem.fillSolidRect(ui::Rect{right, 0, width, height}, BkColor);
                break;
            }
        }
    }
    if (ShowText == 0) return;
    const ui::Color oldText = dc.setTextColor(TextColor);
    // A transparent background lets the gradient show behind the letters; both old settings are
    // restored afterwards.
    const int oldMode = dc.setBkMode(ui::TRANSPARENT);
    ui::Rect rect = client;
    dc.drawText(BarText(), rect, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
    dc.setBkMode(oldMode);
    dc.setTextColor(oldText);
}

// ---- Dlg_Progress ------------------------------------------------------------------------

Dlg_Progress::Dlg_Progress() : ui::Dialog(IDD, nullptr) {}

void Dlg_Progress::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    // Binds the dialog's control IDC_BAR to m_Bar, so the gradient bar paints that control.
    ui::ddxControl(dx, IDC_BAR, m_Bar);
}

bool Dlg_Progress::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);
    return true;
}

void Dlg_Progress::SetRange(int lower, int upper) {
    m_Bar.SetRange(lower, upper);
    // The position ends at 0 whatever the lower bound is.
    m_Bar.SetPos(0);
}

void Dlg_Progress::SetPos(int pos) {
    m_Bar.SetPos(pos);
}

void Dlg_Progress::StepIt() {
    m_Bar.StepIt();
}

// ---- the progress functions ------------------------------------------------------------------

void Ui_ProgressOpen(const std::wstring& title, int upper, int textMode) {
    // Closing first keeps App_ProgressWnd to at most one window.
    Ui_ProgressClose();
    auto* wnd = new Dlg_Progress;
    bool created = false;
    {
        App_ResourceScope resources;
        created = wnd->create(Dlg_Progress::IDD, ui::mainWindow());
    }
    // On a failed create the new object is deleted and the global stays null, since the close
    // above cleared it.
    if (!created) {
        delete wnd;
        return;
    }
    App_ProgressWnd = wnd;
    wnd->showWindow(ui::SW_SHOW);
    // The text mode, caption and range are set after the window is shown; the range is 0 to upper
    // at position 0.
    wnd->m_Bar.TextMode = textMode;
    wnd->setWindowText(title);
    wnd->SetRange(0, upper);
}

void Ui_ProgressStep() {
    if (App_ProgressWnd == nullptr) return;
    Ui_PumpMessages();
    // The handlers just run may have closed, destroyed or replaced the window.
    Dlg_Progress* wnd = App_ProgressWnd;
    if (wnd == nullptr) return;
    // A handler may have destroyed the window without calling Ui_ProgressClose; the object left
    // behind is then cleared and deleted here.
    if (!ui::isWindow(wnd->GetSafeHwnd())) {
        App_ProgressWnd = nullptr;
        delete wnd;
        return;
    }
    wnd->StepIt();
}

void Ui_ProgressClose() {
    Dlg_Progress* wnd = App_ProgressWnd;
    // The global is cleared before destroyWindow, so code reached during the destruction finds no
    // window to step or close again.
    App_ProgressWnd = nullptr;
    if (wnd == nullptr) return;
    wnd->destroyWindow();
    delete wnd;
}

void Ui_PumpMessages() {
    ui::pumpMessages();
}
