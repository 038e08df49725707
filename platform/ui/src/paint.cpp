// Painting: where windows paint, the default look of every kind, monitors.

#include "internal.h"

#include "ui/screen.h"
#include "ui/user.h"

#include <algorithm>

namespace ui {

namespace {

// Where one renderWindow call sends painting: the window whose tree is drawn, the recorder and
// surface of the caller's DC, and the device point that stands for the root's outer corner.
struct RenderCtx {
    Hwnd root = nullptr;
    std::shared_ptr<Recorder> recorder;
    HBitmap surface;
    Point rootDevice; // device position of the root window's top-left corner
};

// The screen's default paint targets (recorder, raster), the monitor list, and a stack of active
// renders; the newest render is searched first.
struct Screen {
    std::shared_ptr<Recorder> recorder;
    HBitmap raster;
    std::vector<Monitor> monitors;
    std::vector<RenderCtx> renders;
};

// One primary 1920x1080 monitor whose work area stops 40 pixels above the bottom edge.
std::vector<Monitor> defaultMonitors() {
    Monitor m;
    m.rect = Rect{0, 0, 1920, 1080};
    m.work = Rect{0, 0, 1920, 1040};
    m.primary = true;
    return {m};
}

// Shared by every function here and created on first use; it starts with no recorder or raster,
// the default monitor and no renders.
Screen& screen() {
    static Screen s{nullptr, nullptr, defaultMonitors(), {}};
    return s;
}

// Scans renders from newest to oldest and, for each one, walks from h up through its parents. The
// first render whose root is h or one of h's ancestors wins, so a nested renderWindow of a
// descendant takes precedence. Null means h paints on the screen targets.
const RenderCtx* renderFor(Hwnd h) {
    auto& r = screen().renders;
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        for (Hwnd w = h; w; w = w->parent)
            if (w == it->root) return &*it;
    return nullptr;
}

// Device position of a screen point for the target the window paints on.
Point deviceOf(Hwnd h, Point screenPt) {
    // Shifts the point by the root's screen corner, then places it at rootDevice. Example: root at
    // screen (100, 50), rootDevice (0, 0), point (110, 60) gives device (10, 10).
    if (const RenderCtx* ctx = renderFor(h)) {
        Rect root = windowRectScreen(ctx->root);
        return {ctx->rootDevice.x + screenPt.x - root.left, ctx->rootDevice.y + screenPt.y - root.top};
    }
    // Outside any render, device coordinates equal screen coordinates.
    return screenPt;
}

// The visible part of a window's client area in screen coordinates (clipped by parents).
Rect visibleClientScreen(Hwnd h) {
    // The client rectangle starts in client coordinates and is moved to screen space before being
    // clipped by each ancestor's client area in turn.
    Rect c = clientRectOf(h);
    Point o = clientOriginScreen(h);
    c.offset(o.x, o.y);
    for (Hwnd p = h->parent; p; p = p->parent) {
        Rect pc = clientRectOf(p);
        Point po = clientOriginScreen(p);
        pc.offset(po.x, po.y);
        c = c.intersect(pc);
    }
    return c;
}

// The origin and the clip are both given in screen space and converted through deviceOf. The clip
// keeps the width and height of the screen rectangle, and only its corner moves.
void setupDC(Hwnd h, DC& dc, Point originScreen, Rect clipScreen) {
    const RenderCtx* ctx = renderFor(h);
    Point dev = deviceOf(h, originScreen);
    Point cl = deviceOf(h, clipScreen.topLeft());
    Rect clip{cl.x, cl.y, cl.x + clipScreen.width(), cl.y + clipScreen.height()};
    if (clip.isEmpty()) clip = Rect{-1, -1, 0, 0}; // nothing shows (not "unlimited")
    // Inside a render, painting goes to that render's recorder and surface; otherwise it goes to
    // the screen's targets, which may be empty after resetScreen.
    if (ctx)
        dc.setTargets(ctx->recorder, ctx->surface, dev, clip);
    else
        dc.setTargets(screen().recorder, screen().raster, dev, clip);
    // Each DC starts with the window's own font, or the inherited one that fontOf resolves.
    dc.selectOwnFont(fontOf(h));
}

} // namespace

// Only the monitor list is reset; the paint targets and renders are left as they are.
void resetMonitorsToDefault() {
    screen().monitors = defaultMonitors();
}
// Drops the default targets and any active renders, but keeps the monitors.
void resetScreen() {
    screen().recorder.reset();
    screen().raster.reset();
    screen().renders.clear();
}

// Keeps the list valid for the lookups below. An empty list becomes the default monitor, the first
// monitor becomes primary when none is, and an empty work area becomes the full monitor rectangle.
void setMonitors(std::vector<Monitor> monitors) {
    if (monitors.empty()) monitors = defaultMonitors();
    bool anyPrimary =
        std::any_of(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    if (!anyPrimary) monitors[0].primary = true;
    for (auto& m : monitors)
        if (m.work.isEmpty()) m.work = m.rect;
    screen().monitors = std::move(monitors);
}
const std::vector<Monitor>& monitors() {
    return screen().monitors;
}
// Falls back to the first monitor. The list cannot be empty, because both setMonitors and
// resetMonitorsToDefault replace an empty list with the default one.
Monitor primaryMonitor() {
    for (const auto& m : screen().monitors)
        if (m.primary) return m;
    return screen().monitors.front();
}
// Returns the first monitor containing p. Otherwise it returns the monitor with the smallest
// squared distance to p, with right and bottom edges exclusive. Example: p = (2000, 500) against
// {0, 0, 1920, 1080} gives dx = 2000 - 1920 + 1 = 81, dy = 0, d = 6561. On a tie the earlier
// monitor is kept, because the comparison is strict.
Monitor monitorFromPoint(Point p) {
    const auto& ms = screen().monitors;
    long long best = -1;
    Monitor found = ms.front();
    for (const auto& m : ms) {
        if (m.rect.contains(p)) return m;
        // The distance is taken per axis to the nearest edge, and it is zero when the coordinate
        // lies inside the monitor's range.
        long long dx =
            p.x < m.rect.left ? m.rect.left - p.x : (p.x >= m.rect.right ? p.x - m.rect.right + 1 : 0);
        long long dy =
            p.y < m.rect.top ? m.rect.top - p.y : (p.y >= m.rect.bottom ? p.y - m.rect.bottom + 1 : 0);
        long long d = dx * dx + dy * dy;
        if (best < 0 || d < best) {
            best = d;
            found = m;
        }
    }
    return found;
}

// These targets receive all painting that no renderWindow call redirects.
void setScreenTargets(std::shared_ptr<Recorder> recorder, HBitmap raster) {
    screen().recorder = std::move(recorder);
    screen().raster = std::move(raster);
}
std::shared_ptr<Recorder> screenRecorder() {
    return screen().recorder;
}

// Its origin is the client area's screen corner, and its clip is the client area as cut by every
// ancestor, so a child never paints outside its parents.
void preparePaintDC(Hwnd h, DC& dc) {
    setupDC(h, dc, clientOriginScreen(h), visibleClientScreen(h));
}

// When the window is dead or null, the DC is left unprepared and rect_ keeps its default.
PaintDC::PaintDC(Wnd* wnd) : wnd_(wnd) {
    if (wnd && alive(wnd->hwnd())) {
        preparePaintDC(wnd->hwnd(), *this);
        rect_ = clientRectOf(wnd->hwnd());
    }
}
// Ending a PaintDC validates the window, so paintPending does not paint it again.
PaintDC::~PaintDC() {
    if (wnd_ && alive(wnd_->hwnd())) wnd_->hwnd()->invalid = false;
}

// Unlike PaintDC, this leaves the window's invalid flag untouched.
ClientDC::ClientDC(Wnd* wnd) {
    if (wnd && alive(wnd->hwnd())) preparePaintDC(wnd->hwnd(), *this);
}

// ---- control colours -------------------------------------------------------------------------

CtlColors queryCtlColors(Hwnd ctl, unsigned ctlKind, DC& dc) {
    // The defaults are written into the DC before the message is sent, so a handler that returns
    // without changes leaves window or button-face colours. The text colour, background and mode
    // are read back afterwards, so anything the handler set is what the caller gets.
    CtlColors out;
    bool window = ctlKind == CTLCOLOR_EDIT || ctlKind == CTLCOLOR_LISTBOX;
    dc.setTextColor(sysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
    dc.setBkColor(sysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    dc.setBkMode(OPAQUE);
    unsigned msg = ctlKind == CTLCOLOR_EDIT      ? WM_CTLCOLOREDIT
                   : ctlKind == CTLCOLOR_LISTBOX ? WM_CTLCOLORLISTBOX
                   : ctlKind == CTLCOLOR_BTN     ? WM_CTLCOLORBTN
                   : ctlKind == CTLCOLOR_DLG     ? WM_CTLCOLORDLG
                                                 : WM_CTLCOLORSTATIC;
    // A dialog asks itself for its colours; a control asks its parent, and a control without a
    // parent gets the defaults.
    Hwnd to = ctlKind == CTLCOLOR_DLG ? ctl : ctl->parent;
    LResult r = to ? sendTo(to, msg, reinterpret_cast<WParam>(&dc), reinterpret_cast<LParam>(ctl)) : 0;
    // A nonzero result is read as the address of a Brush, which is copied into the result.
    if (r) {
        out.brush = *reinterpret_cast<Brush*>(r);
        out.hasBrush = out.brush.isValid();
    }
    out.text = dc.getTextColor();
    out.back = dc.getBkColor();
    out.bkMode = dc.getBkMode();
    return out;
}

namespace {

// A solid brush gives its colour. A hollow brush gives noColor, which callers read as "fill
// nothing". Without a brush, the caller's fallback is used.
Color backgroundOf(const CtlColors& c, Color fallback) {
    if (c.hasBrush && !c.brush.isHollow()) return c.brush.color();
    if (c.hasBrush && c.brush.isHollow()) return noColor;
    return fallback;
}

// For a raised edge, the top and left are light and the bottom and right are dark; a sunken edge
// swaps the two pens. The original pen is put back at the end.
void edge(DC& dc, const Rect& r, bool sunken) {
    Pen light(PS_SOLID, 1, sysColor(COLOR_BTNHIGHLIGHT));
    Pen dark(PS_SOLID, 1, sysColor(COLOR_BTNSHADOW));
    Pen* old = dc.selectObject(sunken ? &dark : &light);
    Point a[] = {{r.left, r.bottom - 1}, {r.left, r.top}, {r.right - 1, r.top}};
    dc.polyline(a, 3);
    dc.selectObject(sunken ? &light : &dark);
    Point b[] = {{r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top - 1}};
    dc.polyline(b, 3);
    dc.selectObject(old);
}

// Hands the whole item to the parent to draw through WM_DRAWITEM, using the caller's DC. A window
// without a parent draws nothing.
void drawItemToParent(Hwnd h, DC& dc, unsigned type, int item, unsigned state, const Rect& r, LParam data) {
    if (!h->parent) return;
    DrawItemStruct dis;
    dis.ctlType = type;
    dis.ctlID = h->id;
    dis.itemID = item;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = h;
    dis.dc = &dc;
    dis.rcItem = r;
    dis.itemData = data;
    sendTo(h->parent, WM_DRAWITEM, static_cast<WParam>(h->id), reinterpret_cast<LParam>(&dis));
}

void paintButton(Hwnd h, DC& dc) {
    auto& s = h->as<ButtonState>();
    Rect r = clientRectOf(h);
    unsigned type = h->style & BS_TYPEMASK;
    bool enabled = enabledInTree(h);
    bool focus = focusHandle() == h;
    // The parent does all the drawing for an owner-drawn button, so none of the default look below
    // is applied.
    if (type == BS_OWNERDRAW) {
        unsigned state = 0;
        if (s.pushed) state |= ODS_SELECTED;
        if (focus) state |= ODS_FOCUS;
        if (!enabled) state |= ODS_DISABLED;
        drawItemToParent(h, dc, ODT_BUTTON, 0, state, r, 0);
        return;
    }
    int fh = fontPixelHeight(h);
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        CtlColors c = queryCtlColors(h, CTLCOLOR_BTN, dc);
        (void)c;
        dc.fillSolidRect(r, sysColor(COLOR_BTNFACE));
        Rect e = r;
        // A default push button gets a one-pixel black frame, and its 3D edge is drawn one pixel
        // inside it.
        if (type == BS_DEFPUSHBUTTON) {
            Brush black(rgb(0, 0, 0));
            dc.frameRect(r, &black);
            e.deflate(1, 1);
        }
        edge(dc, e, s.pushed);
        Rect t = r;
        // While pushed, the label moves one pixel down and right to look pressed.
        if (s.pushed) t.offset(1, 1);
        if (s.icon) {
            Size is = s.icon.size();
            // The icon is centred. Example: a 75x23 button with a 16x16 icon puts it at (29, 3).
            dc.drawState({t.left + (t.width() - is.cx) / 2, t.top + (t.height() - is.cy) / 2}, is, s.icon,
                         enabled ? DSS_NORMAL : DSS_DISABLED);
        } else {
            dc.setBkMode(TRANSPARENT);
            dc.setTextColor(sysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            dc.drawText(h->text, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        if (focus) {
            Rect f = r;
            f.deflate(3, 3);
            dc.drawFocusRect(f);
        }
        return;
    }
    // Group boxes, check boxes and radio buttons take their colours from WM_CTLCOLORSTATIC, with
    // the button face as the fallback background.
    CtlColors c = queryCtlColors(h, CTLCOLOR_STATIC, dc);
    Color back = backgroundOf(c, sysColor(COLOR_BTNFACE));
    if (type == BS_GROUPBOX) {
        int tw = textWidth(h->text, fh);
        Pen p(PS_SOLID, 1, sysColor(COLOR_BTNSHADOW));
        Pen* old = dc.selectObject(&p);
        Brush hollow;
        hollow.createHollowBrush();
        Brush* oldB = dc.selectObject(&hollow);
        // The frame starts half a font height down, so its top line runs through the caption. With
        // fh = 16 the line is at top + 8.
        dc.rectangle(Rect{r.left, r.top + fh / 2, r.right, r.bottom});
        dc.selectObject(oldB);
        dc.selectObject(old);
        if (!h->text.empty()) {
            // The caption band starts 8 pixels in and is 4 pixels wider than the text. Filling it
            // hides the frame line behind the words; with a hollow brush the line stays visible.
            Rect t{r.left + 8, r.top, r.left + 8 + tw + 4, r.top + fh};
            if (back != noColor) dc.fillSolidRect(t, back);
            dc.setTextColor(enabled ? c.text : sysColor(COLOR_GRAYTEXT));
            dc.setBkMode(TRANSPARENT);
            t.left += 2;
            dc.drawText(h->text, t, DT_LEFT | DT_SINGLELINE);
        }
        return;
    }
    if (back != noColor) dc.fillSolidRect(r, back);
    bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    int box = 13;
    // The 13-pixel box is centred vertically. In a 21-pixel-high button it spans top + 4 to top +
    // 17.
    Rect b{r.left, r.top + (r.height() - box) / 2, r.left + box, r.top + (r.height() - box) / 2 + box};
    Pen frame(PS_SOLID, 1, sysColor(COLOR_BTNSHADOW));
    Brush white(sysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    Pen* oldP = dc.selectObject(&frame);
    Brush* oldB = dc.selectObject(&white);
    if (radio)
        dc.ellipse(b);
    else
        dc.rectangle(b);
    // Any nonzero check state draws the mark, so BST_INDETERMINATE looks the same as checked.
    if (s.check) {
        Brush mark(rgb(0, 0, 0));
        Pen markPen(PS_SOLID, 2, rgb(0, 0, 0));
        if (radio) {
            dc.selectObject(&mark);
            Rect dot = b;
            dot.deflate(4, 4);
            dc.ellipse(dot);
        } else {
            dc.selectObject(&markPen);
            Point tick[] = {{b.left + 3, b.top + 6}, {b.left + 5, b.top + 9}, {b.left + 10, b.top + 3}};
            dc.polyline(tick, 3);
        }
    }
    dc.selectObject(oldB);
    dc.selectObject(oldP);
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(enabled ? c.text : sysColor(COLOR_GRAYTEXT));
    // The label starts 4 pixels right of the box.
    Rect t{r.left + box + 4, r.top, r.right, r.bottom};
    dc.drawText(h->text, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void paintEdit(Hwnd h, DC& dc) {
    auto& s = h->as<EditState>();
    Rect r = clientRectOf(h);
    bool enabled = enabledInTree(h);
    bool ro = (h->style & ES_READONLY) != 0;
    // Read-only and disabled edits are coloured as static controls, with a button-face fallback
    // instead of the window colour.
    CtlColors c = queryCtlColors(h, (ro || !enabled) ? CTLCOLOR_STATIC : CTLCOLOR_EDIT, dc);
    Color back = backgroundOf(c, sysColor((ro || !enabled) ? COLOR_BTNFACE : COLOR_WINDOW));
    if (back != noColor) dc.fillSolidRect(r, back);
    std::wstring shown = h->text;
    if (h->style & ES_PASSWORD) {
        // Password style shows one mask character per real character, using the set password
        // character or a dot when that is zero.
        wchar_t pc = s.passwordChar ? s.passwordChar : L'●';
        shown.assign(h->text.size(), pc);
    }
    // Characters scrolled off to the left are dropped. For "abcdef" with firstVisible 2, "cdef" is
    // drawn. Values past the text length leave the text whole.
    if (s.firstVisible > 0 && s.firstVisible <= static_cast<int>(shown.size()))
        shown.erase(0, static_cast<std::size_t>(s.firstVisible));
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(enabled ? c.text : sysColor(COLOR_GRAYTEXT));
    Rect t = r;
    t.deflate(2, 1);
    // The alignment comes from the two low style bits.
    unsigned align = (h->style & 0x3) == ES_CENTER  ? DT_CENTER
                     : (h->style & 0x3) == ES_RIGHT ? DT_RIGHT
                                                    : DT_LEFT;
    unsigned fmt =
        DT_NOPREFIX | align | ((h->style & ES_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER));
    dc.drawText(shown, t, fmt);
}

void paintLabel(Hwnd h, DC& dc) {
    auto& s = h->as<LabelState>();
    Rect r = clientRectOf(h);
    unsigned type = h->style & SS_TYPEMASK;
    bool enabled = enabledInTree(h);
    // These shape styles draw without asking the parent for colours, so they get no
    // WM_CTLCOLORSTATIC.
    switch (type) {
    case SS_OWNERDRAW:
        drawItemToParent(h, dc, ODT_STATIC, 0, enabled ? 0 : ODS_DISABLED, r, 0);
        return;
    case SS_BLACKRECT:
        dc.fillSolidRect(r, rgb(0, 0, 0));
        return;
    case SS_GRAYRECT:
        dc.fillSolidRect(r, sysColor(COLOR_BTNSHADOW));
        return;
    case SS_WHITERECT:
        dc.fillSolidRect(r, rgb(255, 255, 255));
        return;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME: {
        Brush b(type == SS_BLACKFRAME  ? rgb(0, 0, 0)
                : type == SS_GRAYFRAME ? sysColor(COLOR_BTNSHADOW)
                                       : rgb(255, 255, 255));
        dc.frameRect(r, &b);
        return;
    }
    case SS_ETCHEDHORZ:
    case SS_ETCHEDVERT: {
        // A dark line with a light one beside it.
        bool horz = type == SS_ETCHEDHORZ;
        Pen dark(PS_SOLID, 1, sysColor(COLOR_BTNSHADOW)), light(PS_SOLID, 1, sysColor(COLOR_BTNHIGHLIGHT));
        Pen* old = dc.selectObject(&dark);
        // Pass 0 draws the dark line at the edge; pass 1 draws the light line one pixel below it
        // (horizontal) or to its right (vertical).
        for (int i = 0; i < 2; ++i) {
            if (i == 1) dc.selectObject(&light);
            dc.moveTo(r.left + (horz ? 0 : i), r.top + (horz ? i : 0));
            dc.lineTo(horz ? r.right : r.left + i, horz ? r.top + i : r.bottom);
        }
        dc.selectObject(old);
        return;
    }
    case SS_ETCHEDFRAME:
        edge(dc, r, true);
        return;
    default:
        break;
    }
    CtlColors c = queryCtlColors(h, CTLCOLOR_STATIC, dc);
    // A label without a brush from its parent fills nothing, so its parent's background shows
    // through.
    Color back = backgroundOf(c, noColor);
    if (back != noColor) dc.fillSolidRect(r, back);
    if (type == SS_BITMAP) {
        if (s.bitmap) {
            Rect d = rectOf(0, 0, s.bitmap->width, s.bitmap->height);
            // Centring offsets the bitmap by half the spare space. A 40x20 bitmap in a 100x50
            // label lands at (30, 15).
            if (h->style & SS_CENTERIMAGE)
                d.offset((r.width() - d.width()) / 2, (r.height() - d.height()) / 2);
            dc.drawPixels(*s.bitmap, d,
                          L"bitmap " + std::to_wstring(s.bitmap->width) + L"x" +
                              std::to_wstring(s.bitmap->height));
        }
        return;
    }
    if (type == SS_ICON) {
        // An icon is always drawn at the label's top-left corner.
        if (s.icon) dc.drawIcon({0, 0}, s.icon);
        return;
    }
    dc.setBkMode(TRANSPARENT);
    if (c.bkMode == OPAQUE && c.hasBrush) dc.setBkMode(TRANSPARENT);
    dc.setTextColor(enabled ? c.text : sysColor(COLOR_GRAYTEXT));
    unsigned align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    unsigned fmt = align | DT_WORDBREAK;
    if (h->style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    // SS_CENTERIMAGE turns a text label into one vertically centred line without word wrapping.
    if (h->style & SS_CENTERIMAGE) fmt = (fmt & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    Rect t = r;
    dc.drawText(h->text, t, fmt);
}

// Draws a raised 17-pixel button at the right end of r, with a small filled triangle pointing down
// in its middle.
void dropArrow(DC& dc, const Rect& r) {
    Rect b{r.right - 17, r.top, r.right, r.bottom};
    dc.fillSolidRect(b, sysColor(COLOR_BTNFACE));
    edge(dc, b, false);
    Brush black(rgb(0, 0, 0));
    Brush* old = dc.selectObject(&black);
    Pen p(PS_SOLID, 1, rgb(0, 0, 0));
    Pen* oldP = dc.selectObject(&p);
    int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    Point tri[] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
    dc.polygon(tri, 3);
    dc.selectObject(oldP);
    dc.selectObject(old);
}

void paintCombo(Hwnd h, DC& dc) {
    Rect r = clientRectOf(h);
    int fh = fontPixelHeight(h);
    // Only the closed box is drawn, fh + 8 pixels high (24 for a 16-pixel font), even when the
    // client area is taller because the list is dropped.
    Rect box{r.left, r.top, r.right, std::min(r.bottom, r.top + fh + 8)};
    bool enabled = enabledInTree(h);
    CtlColors c = queryCtlColors(h, CTLCOLOR_EDIT, dc);
    Color back = backgroundOf(c, sysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    if (back != noColor) dc.fillSolidRect(box, back);
    Brush frame(sysColor(COLOR_BTNSHADOW));
    dc.frameRect(box, &frame);
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(enabled ? c.text : sysColor(COLOR_GRAYTEXT));
    // The text stops 18 pixels before the right edge so it stays clear of the arrow button.
    Rect t{box.left + 3, box.top, box.right - 18, box.bottom};
    dc.drawText(h->text, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dropArrow(dc, box);
}

void paintListBox(Hwnd h, DC& dc) {
    auto& s = h->as<ListBoxState>();
    Rect r = clientRectOf(h);
    bool enabled = enabledInTree(h);
    CtlColors c = queryCtlColors(h, CTLCOLOR_LISTBOX, dc);
    Color back = backgroundOf(c, sysColor(COLOR_WINDOW));
    if (back != noColor) dc.fillSolidRect(r, back);
    // Item rectangles and selection come from the ListBox wrapper, so they follow the same rules
    // as its other methods.
    ListBox* lb = static_cast<ListBox*>(wndFromHandle(h));
    bool owner = (h->style & LBS_OWNERDRAWFIXED) != 0;
    for (int i = s.top; i < static_cast<int>(s.items.size()); ++i) {
        Rect ir = lb->getItemRect(i);
        // Drawing stops at the first item starting at or below the client bottom; items above top
        // are never drawn.
        if (ir.top >= r.bottom) break;
        bool sel = lb->getSel(i) > 0;
        if (owner) {
            unsigned state = 0;
            if (sel) state |= ODS_SELECTED;
            if (focusHandle() == h && s.cur == i) state |= ODS_FOCUS;
            if (!enabled) state |= ODS_DISABLED;
            drawItemToParent(h, dc, ODT_LISTBOX, i, state, ir, s.items[static_cast<std::size_t>(i)].data);
            // The parent's WM_DRAWITEM handler can destroy the list box, so painting stops as soon
            // as it is gone.
            if (!alive(h)) return;
            continue;
        }
        if (sel) dc.fillSolidRect(ir, sysColor(COLOR_HIGHLIGHT));
        dc.setBkMode(TRANSPARENT);
        dc.setTextColor(sel ? sysColor(COLOR_HIGHLIGHTTEXT) : (enabled ? c.text : sysColor(COLOR_GRAYTEXT)));
        Rect t = ir;
        t.left += 2;
        dc.drawText(s.items[static_cast<std::size_t>(i)].text, t,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

unsigned alignOf(int format) {
    return format == LVCFMT_RIGHT ? DT_RIGHT : format == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
}

void paintListCtrl(Hwnd h, DC& dc) {
    auto& s = h->as<ListCtrlState>();
    Rect r = clientRectOf(h);
    bool enabled = enabledInTree(h);
    CtlColors c = queryCtlColors(h, CTLCOLOR_EDIT, dc);
    Color back = backgroundOf(c, sysColor(COLOR_WINDOW));
    // A hollow brush still yields a window-coloured fill here, unlike the other controls.
    dc.fillSolidRect(r, back == noColor ? sysColor(COLOR_WINDOW) : back);
    int hh = listHeaderHeight(h);
    // The columns stand scrolled sideways by sx: their x runs from -sx.
    const int sx = listScrollX(h);
    // total is the right edge of the last column in client x. Example: columns 100 and 150 with sx
    // = 30 give total = 220, and the header starts at -30.
    int total = -sx;
    for (const auto& col : s.columns) total += col.width;
    if (hh > 0) {
        int x = -sx;
        for (const auto& col : s.columns) {
            Rect cell{x, 0, x + col.width, hh};
            dc.fillSolidRect(cell, sysColor(COLOR_BTNFACE));
            edge(dc, cell, false);
            dc.setBkMode(TRANSPARENT);
            dc.setTextColor(sysColor(COLOR_BTNTEXT));
            Rect t = cell;
            t.deflate(6, 0);
            dc.drawText(col.text, t,
                        alignOf(col.format) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
            x += col.width;
        }
        // The header strip past the last column is filled with the button face up to the client's
        // right edge.
        if (x < r.right) dc.fillSolidRect(Rect{x, 0, r.right, hh}, sysColor(COLOR_BTNFACE));
    }
    bool owner = (h->style & LVS_OWNERDRAWFIXED) != 0;
    // The selection highlight shows only while the list has focus or LVS_SHOWSELALWAYS is set.
    // Owner-drawn rows get ODS_SELECTED either way.
    bool showSel = focusHandle() == h || (h->style & LVS_SHOWSELALWAYS);
    int rh = listRowHeight(h);
    for (int i = s.top; i < static_cast<int>(s.rows.size()); ++i) {
        // Rows are laid out below the header, counted from the top row. With hh = 20, rh = 18 and
        // top = 5, row 7 starts at y = 56.
        int y = hh + (i - s.top) * rh;
        if (y >= r.bottom) break;
        const ListRow& row = s.rows[static_cast<std::size_t>(i)];
        Rect rowRect{-sx, y, total, y + rh};
        bool sel = (row.state & LVIS_SELECTED) != 0;
        if (owner) {
            unsigned state = 0;
            if (sel) state |= ODS_SELECTED;
            if (row.state & LVIS_FOCUSED) state |= ODS_FOCUS;
            if (!enabled) state |= ODS_DISABLED;
            drawItemToParent(h, dc, ODT_LISTVIEW, i, state, rowRect, row.data);
            // The parent's handler can destroy the control, so the loop ends once it is gone.
            if (!alive(h)) return;
            continue;
        }
        if (sel && showSel) dc.fillSolidRect(rowRect, sysColor(COLOR_HIGHLIGHT));
        int x = -sx;
        for (std::size_t ci = 0; ci < s.columns.size(); ++ci) {
            Rect cell{x, y, x + s.columns[ci].width, y + rh};
            dc.setBkMode(TRANSPARENT);
            dc.setTextColor(sel && showSel ? sysColor(COLOR_HIGHLIGHTTEXT) : c.text);
            Rect t = cell;
            t.deflate(6, 0);
            // A row with fewer texts than there are columns shows empty cells for the rest.
            std::wstring text = ci < row.texts.size() ? row.texts[ci] : std::wstring();
            dc.drawText(text, t,
                        alignOf(s.columns[ci].format) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX |
                            DT_END_ELLIPSIS);
            x += s.columns[ci].width;
        }
        // The grid draws a line on the last pixel row of each row, and a vertical line on the last
        // pixel column of each column.
        if (s.exStyle & LVS_EX_GRIDLINES) {
            Pen grid(PS_SOLID, 1, sysColor(COLOR_3DLIGHT));
            Pen* old = dc.selectObject(&grid);
            dc.moveTo(-sx, y + rh - 1);
            dc.lineTo(total, y + rh - 1);
            int gx = -sx;
            for (const auto& col : s.columns) {
                gx += col.width;
                dc.moveTo(gx - 1, y);
                dc.lineTo(gx - 1, y + rh);
            }
            dc.selectObject(old);
        }
    }
}

void paintTab(Hwnd h, DC& dc) {
    auto& s = h->as<TabState>();
    Rect r = clientRectOf(h);
    TabCtrl* tc = static_cast<TabCtrl*>(wndFromHandle(h));
    int th = tabHeight(h);
    // The body frame starts 2 pixels below the tab strip.
    Rect body{r.left, r.top + th + 2, r.right, r.bottom};
    edge(dc, body, false);
    for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
        Rect t;
        tc->getItemRect(i, t);
        // The current tab is grown by 2 pixels on every side and filled with the window colour, so
        // it stands out from the others.
        if (i == s.cur) t.inflate(2, 2);
        dc.fillSolidRect(t, sysColor(i == s.cur ? COLOR_WINDOW : COLOR_BTNFACE));
        edge(dc, t, false);
        dc.setBkMode(TRANSPARENT);
        dc.setTextColor(sysColor(COLOR_BTNTEXT));
        dc.drawText(s.items[static_cast<std::size_t>(i)], t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void paintSlider(Hwnd h, DC& dc) {
    auto& s = h->as<SliderState>();
    Rect r = clientRectOf(h);
    CtlColors c = queryCtlColors(h, CTLCOLOR_STATIC, dc);
    Color back = backgroundOf(c, sysColor(COLOR_BTNFACE));
    if (back != noColor) dc.fillSolidRect(r, back);
    bool vertical = (h->style & TBS_VERT) != 0;
    // The span is at least 1, so min == max does not divide by zero.
    int span = std::max(1, s.max - s.min);
    if (!vertical) {
        int cy = r.height() / 2;
        Rect channel{r.left + 8, cy - 2, r.right - 8, cy + 2};
        edge(dc, channel, true);
        // The thumb position scales pos into the channel. A 100-pixel channel with range 0..100
        // and pos 25 puts the thumb centre at left + 25.
        int x = channel.left + (channel.width() * (s.pos - s.min)) / span;
        Rect thumb{x - 5, cy - 9, x + 6, cy + 9};
        dc.fillSolidRect(thumb, sysColor(COLOR_BTNFACE));
        edge(dc, thumb, false);
    } else {
        int cx = r.width() / 2;
        Rect channel{cx - 2, r.top + 8, cx + 2, r.bottom - 8};
        edge(dc, channel, true);
        int y = channel.top + (channel.height() * (s.pos - s.min)) / span;
        Rect thumb{cx - 9, y - 5, cx + 9, y + 6};
        dc.fillSolidRect(thumb, sysColor(COLOR_BTNFACE));
        edge(dc, thumb, false);
    }
}

void paintProgress(Hwnd h, DC& dc) {
    auto& s = h->as<ProgressState>();
    Rect r = clientRectOf(h);
    dc.fillSolidRect(r, s.bk == noColor ? sysColor(COLOR_BTNFACE) : s.bk);
    // With upper <= lower, only the background and edge are drawn.
    int span = s.upper - s.lower;
    if (span > 0) {
        // The product is computed in 64 bits before dividing. A width of 200 with range 0..100 and
        // pos 30 fills 60 pixels.
        int w = static_cast<int>(static_cast<long long>(r.width()) * (s.pos - s.lower) / span);
        dc.fillSolidRect(Rect{r.left, r.top, r.left + w, r.bottom},
                         s.bar == noColor ? sysColor(COLOR_HIGHLIGHT) : s.bar);
    }
    edge(dc, r, true);
}

void paintDate(Hwnd h, DC& dc) {
    auto& s = h->as<DateState>();
    Rect r = clientRectOf(h);
    bool enabled = enabledInTree(h);
    dc.fillSolidRect(r, sysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(sysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    Rect t{r.left + 3, r.top, r.right - 18, r.bottom};
    dc.drawText(dateText(s, h->style), t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The arrow button spans the whole control height.
    dropArrow(dc, r);
}

void paintTree(Hwnd h, DC& dc) {
    auto& s = h->as<TreeState>();
    Rect r = clientRectOf(h);
    dc.fillSolidRect(r, sysColor(COLOR_WINDOW));
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(sysColor(COLOR_WINDOWTEXT));
    // Only the selected text is shown, on a single line near the top.
    Rect t{r.left + 4, r.top + 2, r.right, r.top + 2 + fontPixelHeight(h)};
    dc.drawText(s.selected, t, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

// Frame and caption of a window, in window coordinates.
void paintNonClient(Hwnd h, DC& dc) {
    // Insets come back as widths. A window with no left and no top inset has no frame to paint.
    Rect nc = nonClientInsets(*h);
    if (nc.left == 0 && nc.top == 0) return;
    Rect w{0, 0, h->rect.width(), h->rect.height()};
    // Frames of 3 pixels or more get four button-face bands plus a dark outline; thinner ones get
    // only a shadow-coloured outline.
    if (nc.left >= 3) {
        dc.fillSolidRect(Rect{0, 0, w.right, nc.top}, sysColor(COLOR_BTNFACE));
        dc.fillSolidRect(Rect{0, 0, nc.left, w.bottom}, sysColor(COLOR_BTNFACE));
        dc.fillSolidRect(Rect{w.right - nc.right, 0, w.right, w.bottom}, sysColor(COLOR_BTNFACE));
        dc.fillSolidRect(Rect{0, w.bottom - nc.bottom, w.right, w.bottom}, sysColor(COLOR_BTNFACE));
        Brush outline(sysColor(COLOR_3DDKSHADOW));
        dc.frameRect(w, &outline);
    } else {
        Brush outline(sysColor(COLOR_BTNSHADOW));
        dc.frameRect(w, &outline);
    }
    if ((h->style & WS_CAPTION) == WS_CAPTION) {
        // The caption starts below a top border as thick as the left border, and it ends at the
        // client's top inset.
        Rect cap{nc.left, nc.left, w.right - nc.right, nc.top};
        dc.fillSolidRect(cap, sysColor(COLOR_ACTIVECAPTION));
        int x = cap.left + 4;
        // With a small icon, a 16x16 image is centred vertically and the title moves 20 pixels
        // right.
        if (h->smallIcon) {
            dc.drawState({x, cap.top + (cap.height() - 16) / 2}, Size{16, 16}, h->smallIcon, DSS_NORMAL);
            x += 20;
        }
        dc.setBkMode(TRANSPARENT);
        dc.setTextColor(sysColor(COLOR_CAPTIONTEXT));
        Rect t{x, cap.top, cap.right - 4, cap.bottom};
        dc.drawText(h->text, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

// Redraw being turned off on the window or on any ancestor suppresses painting.
bool redrawOff(Hwnd h) {
    for (Hwnd w = h; w; w = w->parent)
        if (!w->redraw) return true;
    return false;
}

void paintTreeRecursive(Hwnd h) {
    // Only the window's own visible flag is checked here, so renderWindow can show a window whose
    // parents are hidden.
    if (!alive(h) || !h->visibleFlag()) return;
    if (h->kind == WindowKind::tooltip) return;
    {
        // The frame DC has its origin at the window's outer corner and is clipped only to the
        // window rectangle, not to the parents.
        DC nc;
        Rect wr = windowRectScreen(h);
        setupDC(h, nc, wr.topLeft(), wr);
        paintNonClient(h, nc);
    }
    paintWindowNow(h);
    // The child list is copied, because painting can run handlers that add or destroy windows.
    std::vector<Hwnd> kids = alive(h) ? h->children : std::vector<Hwnd>{};
    for (Hwnd c : kids) {
        if (!alive(c)) continue;
        // A dialog without WS_CHILD is a separate popup, so it is not painted as part of its
        // parent's tree.
        if (c->kind == WindowKind::dialog && !(c->style & WS_CHILD)) continue;
        paintTreeRecursive(c);
    }
}

} // namespace

void defaultErase(Hwnd h, DC& dc) {
    // Only dialogs and frames fill their background here; controls fill their own in defaultPaint.
    if (h->kind != WindowKind::dialog && h->kind != WindowKind::frame) return;
    Rect r = clientRectOf(h);
    CtlColors c = queryCtlColors(h, CTLCOLOR_DLG, dc);
    Color back = backgroundOf(c, sysColor(COLOR_BTNFACE));
    if (back != noColor) dc.fillSolidRect(r, back);
}

void defaultPaint(Hwnd h, DC& dc) {
    switch (h->kind) {
    case WindowKind::button:
        paintButton(h, dc);
        break;
    case WindowKind::edit:
        paintEdit(h, dc);
        break;
    case WindowKind::label:
        paintLabel(h, dc);
        break;
    case WindowKind::comboBox:
        paintCombo(h, dc);
        break;
    case WindowKind::listBox:
        paintListBox(h, dc);
        break;
    case WindowKind::listCtrl:
        paintListCtrl(h, dc);
        break;
    case WindowKind::tabCtrl:
        paintTab(h, dc);
        break;
    case WindowKind::slider:
        paintSlider(h, dc);
        break;
    case WindowKind::progress:
        paintProgress(h, dc);
        break;
    case WindowKind::datePicker:
        paintDate(h, dc);
        break;
    case WindowKind::tree:
        paintTree(h, dc);
        break;
    default:
        break;
    }
}

// Hidden windows and windows whose redraw is off, themselves or through an ancestor, are skipped
// and stay invalid.
void paintWindowNow(Hwnd h) {
    if (!alive(h)) return;
    if (!visibleInTree(h) || redrawOff(h)) return;
    // The invalid flag is cleared before and after the messages, so invalidation raised during
    // this paint is dropped too.
    h->invalid = false;
    DC dc;
    preparePaintDC(h, dc);
    // The DC goes to the erase handler through wParam; both handlers may destroy the window, hence
    // the alive checks.
    sendTo(h, WM_ERASEBKGND, reinterpret_cast<WParam>(&dc), 0);
    if (!alive(h)) return;
    sendTo(h, WM_PAINT);
    if (alive(h)) h->invalid = false;
}

// Walks each top-level tree depth first and paints every invalid window on the way. Parents go
// before their children, so children end up on top. Hidden windows and their subtrees are skipped.
void paintPending() {
    std::function<void(Hwnd)> walk = [&](Hwnd h) {
        if (!alive(h) || !h->visibleFlag()) return;
        if (h->invalid) paintWindowNow(h);
        std::vector<Hwnd> kids = alive(h) ? h->children : std::vector<Hwnd>{};
        for (Hwnd c : kids) walk(c);
    };
    for (Hwnd t : topLevelWindows()) walk(t);
}

// While the RenderCtx is on the stack, renderFor sends the painting of h and every descendant to
// this DC's recorder and surface instead of the screen.
void renderWindow(Wnd* window, DC& dc) {
    if (!window || !alive(window->hwnd())) return;
    Hwnd h = window->hwnd();
    // Painting goes to this DC's targets, with the window's corner at logical (0, 0).
    Point origin{-dc.getWindowOrg().x + dc.deviceOffset().x, -dc.getWindowOrg().y + dc.deviceOffset().y};
    screen().renders.push_back(RenderCtx{h, dc.recorder(), dc.surface(), origin});
    bool wasVisible = h->visibleFlag();
    // A hidden window is marked visible for the pass and restored afterwards, so windows that are
    // not on screen can still be rendered.
    h->style |= WS_VISIBLE;
    paintTreeRecursive(h);
    if (alive(h) && !wasVisible) h->style &= ~WS_VISIBLE;
    screen().renders.pop_back();
}

// The raster matches the window's outer size and starts filled with the button face, which stays
// visible wherever nothing paints.
bool renderWindowToPng(Wnd* window, const std::wstring& windowsPath) {
    if (!window || !alive(window->hwnd())) return false;
    Rect r = window->getWindowRect();
    RasterDC dc(r.width(), r.height(), sysColor(COLOR_BTNFACE));
    renderWindow(window, dc);
    return dc.savePng(windowsPath);
}

// Works the same as renderWindowToPng, but saves through savePngLinux using the given path.
bool renderWindowToPngLinux(Wnd* window, const std::string& linuxPath) {
    if (!window || !alive(window->hwnd())) return false;
    Rect r = window->getWindowRect();
    RasterDC dc(r.width(), r.height(), sysColor(COLOR_BTNFACE));
    renderWindow(window, dc);
    return dc.savePngLinux(linuxPath);
}

} // namespace ui
