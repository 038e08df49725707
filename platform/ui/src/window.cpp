// Windows, the message map, the queue, focus, capture and the mouse.

#include "internal.h"

#include "ui/dialog.h"
#include "ui/resources.h"
#include "ui/screen.h"
#include "ui/user.h"

#include <algorithm>
#include <deque>
#include <set>

namespace ui {

namespace {

struct Globals {
    // Handles of windows that exist and are not destroyed; alive() looks a handle up here before
    // trusting it, so a dangling pointer is only ever compared, never followed.
    std::set<WindowObj*> live;
    // Keeps each WindowObj allocated after destruction until collect() runs at depth zero, so a
    // handler that destroys its own window still has a valid object to return into.
    std::vector<std::unique_ptr<WindowObj>> owned; // every window not yet freed
    std::vector<WindowObj*> topLevel;              // in creation order
    // Raised by every DepthGuard; while it is above zero, collect() frees nothing.
    int depth = 0;                                 // messages being handled
    // Posted messages in FIFO order; entries for a destroyed window are purged by destroyWindowObj
    // and skipped by peekMessage.
    std::deque<Msg> queue;
    // focus, capture and hover may briefly name a dead window, so readers go through
    // focusHandle(), captureHandle() or alive() rather than using them raw.
    Hwnd focus = nullptr;
    Hwnd capture = nullptr;
    Hwnd hover = nullptr; // window under the mouse (for leave tracking)
    // Start position of the simulated cursor; resetUi restores this same point.
    Point cursor{960, 540};
    Cursor cursorShape;
    // Virtual-key codes currently held, maintained only through setKeyDown; mouseFlags and
    // isKeyDown read this set, not a real device.
    std::set<int> keysDown;
    // Created on demand by mainWindow() and recreated if its window has been destroyed.
    std::unique_ptr<Wnd> mainWnd;
    std::wstring appName = L"cadhost";
};

// A function-local static, so the state is built on first use and there is one instance for the
// whole program.
Globals& g() {
    static Globals globals;
    return globals;
}

// Frees the objects of destroyed windows once no message is being handled any more.
void collect() {
    // A nested call would free objects that outer frames on the stack still point at, so only the
    // outermost guard actually sweeps.
    if (g().depth > 0) return;
    auto& owned = g().owned;
    // Destroyed objects are erased here, which runs their destructors and so also frees any
    // generic wrapper and control state they own.
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [](const std::unique_ptr<WindowObj>& w) { return w->destroyed; }),
                owned.end());
}

// Wraps every send, destroy and pre-translate so objects destroyed inside are freed only when the
// outermost one unwinds.
struct DepthGuard {
    DepthGuard() { ++g().depth; }
    ~DepthGuard() {
        --g().depth;
        collect();
    }
};

// Kinds without a case here, such as frame and dialog, get no control state, so code that calls
// as<...>() on them must know the kind first.
std::unique_ptr<ControlState> stateFor(WindowKind kind) {
    switch (kind) {
    case WindowKind::button:
        return std::make_unique<ButtonState>();
    case WindowKind::edit:
        return std::make_unique<EditState>();
    case WindowKind::label:
        return std::make_unique<LabelState>();
    case WindowKind::comboBox:
        return std::make_unique<ComboState>();
    case WindowKind::listBox:
        return std::make_unique<ListBoxState>();
    case WindowKind::listCtrl:
        return std::make_unique<ListCtrlState>();
    case WindowKind::tabCtrl:
        return std::make_unique<TabState>();
    case WindowKind::slider:
        return std::make_unique<SliderState>();
    case WindowKind::progress:
        return std::make_unique<ProgressState>();
    case WindowKind::datePicker: {
        auto s = std::make_unique<DateState>();
        // A new date picker starts at today's date with the time of day set to midnight.
        s->time = localNow();
        s->time.hour = s->time.minute = s->time.second = 0;
        return s;
    }
    case WindowKind::tooltip:
        return std::make_unique<TooltipState>();
    case WindowKind::tree:
        return std::make_unique<TreeState>();
    default:
        return nullptr;
    }
}

// The class of the permanent wrapper that wndFromHandle hands out for a kind.
std::unique_ptr<Wnd> genericFor(WindowKind kind) {
    // tree has no case and so is handed a plain Wnd, unlike its state in stateFor.
    switch (kind) {
    case WindowKind::button:
        return std::make_unique<Button>();
    case WindowKind::edit:
        return std::make_unique<Edit>();
    case WindowKind::label:
        return std::make_unique<Static>();
    case WindowKind::comboBox:
        return std::make_unique<ComboBox>();
    case WindowKind::listBox:
        return std::make_unique<ListBox>();
    case WindowKind::listCtrl:
        return std::make_unique<ListCtrl>();
    case WindowKind::tabCtrl:
        return std::make_unique<TabCtrl>();
    case WindowKind::slider:
        return std::make_unique<SliderCtrl>();
    case WindowKind::progress:
        return std::make_unique<ProgressCtrl>();
    case WindowKind::datePicker:
        return std::make_unique<DateTimeCtrl>();
    case WindowKind::tooltip:
        return std::make_unique<ToolTipCtrl>();
    default:
        return std::make_unique<Wnd>();
    }
}

// Builds the MK_ flags for a mouse message from the simulated key set, so a button reads as down
// only between setKeyDown calls made by mouseButton.
unsigned mouseFlags() {
    unsigned f = 0;
    if (isKeyDown(VK_LBUTTON)) f |= MK_LBUTTON;
    if (isKeyDown(VK_RBUTTON)) f |= MK_RBUTTON;
    if (isKeyDown(VK_SHIFT)) f |= MK_SHIFT;
    if (isKeyDown(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

} // namespace

// The label kind is named "static"; a value with no case falls out of the switch to "window".
const char* kindName(WindowKind kind) {
    switch (kind) {
    case WindowKind::frame:
        return "frame";
    case WindowKind::dialog:
        return "dialog";
    case WindowKind::button:
        return "button";
    case WindowKind::edit:
        return "edit";
    case WindowKind::label:
        return "static";
    case WindowKind::comboBox:
        return "combo";
    case WindowKind::listBox:
        return "listbox";
    case WindowKind::listCtrl:
        return "list";
    case WindowKind::tabCtrl:
        return "tab";
    case WindowKind::slider:
        return "slider";
    case WindowKind::progress:
        return "progress";
    case WindowKind::datePicker:
        return "date";
    case WindowKind::tree:
        return "tree";
    case WindowKind::tooltip:
        return "tooltip";
    }
    return "window";
}

// ---- registry -------------------------------------------------------------------------

Hwnd createWindowObj(WindowKind kind, const std::wstring& text, unsigned style, const Rect& rect, Hwnd parent,
                     int id, unsigned exStyle) {
    // A child is never created under a dead parent; a null parent makes a top-level window.
    if (parent && !alive(parent)) return nullptr;
    auto w = std::make_unique<WindowObj>();
    w->kind = kind;
    w->text = text;
    w->style = style;
    w->exStyle = exStyle;
    w->rect = rect;
    w->parent = parent;
    w->id = id;
    w->state = stateFor(kind);
    // When the style's two lowest bits are both clear, LVS_REPORT is added, so a list control with
    // no view bits set shows as a report.
    if (kind == WindowKind::listCtrl && (style & 0x3) == 0) w->style |= LVS_REPORT;
    Hwnd h = w.get();
    // Every combo style other than CBS_SIMPLE has its given height kept as the drop height and its
    // window shrunk to the font height plus a fixed margin.
    if (kind == WindowKind::comboBox && (style & 0x3) != CBS_SIMPLE) {
        // The height given is the height with the list dropped; the window itself is
        // as high as its edit field, as the system makes it.
        h->as<ComboState>().dropHeight = rect.height();
        h->rect.bottom = h->rect.top + fontPixelHeight(h) + 8;
    }
    // From here the handle counts as alive; ownership moves into the global list, so w must not be
    // used after the move.
    g().live.insert(h);
    g().owned.push_back(std::move(w));
    // Children are appended, so creation order is also stacking order: childFromPoint treats later
    // children as lying on top.
    if (parent)
        parent->children.push_back(h);
    else
        g().topLevel.push_back(h);
    // A window created visible starts invalid so the next paint pass draws it.
    if (h->visibleFlag()) h->invalid = true;
    return h;
}

bool alive(Hwnd h) {
    // A handle is alive only while in the live set and not marked destroyed; null is never alive.
    return h && g().live.count(h) && !h->destroyed;
}
bool isWindow(Hwnd h) {
    return alive(h);
}

std::vector<Hwnd> topLevelWindows() {
    std::vector<Hwnd> out;
    for (Hwnd h : g().topLevel)
        if (alive(h)) out.push_back(h);
    return out;
}

// Order matters: WM_DESTROY first, then children, then owned windows, then unlinking, and the
// wrapper's PostNcDestroy last, when nothing refers to the window any more.
void destroyWindowObj(Hwnd h) {
    if (!alive(h)) return;
    DepthGuard guard;
    // The window is still alive while WM_DESTROY runs, so its handlers can still read its text,
    // children and state.
    sendTo(h, WM_DESTROY);
    // Children go after their parent was told, as the system does it.
    std::vector<Hwnd> kids = h->children;
    for (Hwnd c : kids) destroyWindowObj(c);
    // A WM_DESTROY handler or a child's destruction may already have destroyed this window;
    // returning here keeps it from being unlinked twice.
    if (!alive(h)) return;
    h->destroyed = true;
    g().live.erase(h);
    if (g().focus == h) g().focus = nullptr;
    if (g().capture == h) g().capture = nullptr;
    if (g().hover == h) g().hover = nullptr;
    if (h->parent) {
        auto& sib = h->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
    } else {
        auto& tl = g().topLevel;
        tl.erase(std::remove(tl.begin(), tl.end(), h), tl.end());
    }
    // Windows owned by this one go with it, as the system destroys them.
    std::vector<Hwnd> owned;
    // Collected first and destroyed afterwards, because each destroy erases from the live set that
    // is being iterated.
    for (Hwnd other : g().live)
        if (other->owner == h && other != h) owned.push_back(other);
    for (Hwnd o : owned) destroyWindowObj(o);
    auto& q = g().queue;
    // Queued messages for this window are dropped so none are dispatched to it later.
    q.erase(std::remove_if(q.begin(), q.end(), [h](const Msg& m) { return m.hwnd == h; }), q.end());
    Wnd* attached = h->attached;
    h->attached = nullptr;
    // The generic wrapper stays owned by the WindowObj until collect(), but its handle is cleared
    // so calls on it see no window.
    if (h->generic) WindowAccess::setHandle(*h->generic, nullptr);
    if (attached) {
        WindowAccess::setHandle(*attached, nullptr);
        // The wrapper is marked as no longer owning the window, so its destructor will not try to
        // destroy it a second time.
        WindowAccess::setOwns(*attached, false);
        attached->PostNcDestroy();
    }
}

// An attached object wins; otherwise a wrapper of the kind's class is made once and kept in the
// WindowObj, so repeated calls return the same pointer until the window is freed.
Wnd* wndFromHandle(Hwnd h) {
    if (!alive(h)) return nullptr;
    if (h->attached) return h->attached;
    if (!h->generic) {
        h->generic = genericFor(h->kind);
        WindowAccess::setHandle(*h->generic, h);
    }
    return h->generic.get();
}

// A dead handle yields 0 without calling anything; an attached object gets the message through its
// WindowProc and map, otherwise the kind's own procedure handles it.
LResult sendTo(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    if (!alive(h)) return 0;
    DepthGuard guard;
    if (h->attached) return h->attached->WindowProc(msg, wp, lp);
    return kindProc(h, msg, wp, lp);
}

bool postTo(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    if (!alive(h)) return false;
    // The cursor position at posting time is stored with the message, not the one at dispatch.
    g().queue.push_back(Msg{h, msg, wp, lp, g().cursor});
    return true;
}

// Packs the control id into the low word and the notification code into the high word of wParam,
// the layout dispatchEntries unpacks; e.g. id 1001 with code 0 reaches the parent as a command for
// 1001.
void notifyCommand(Hwnd ctl, int code) {
    if (!alive(ctl) || !ctl->parent) return;
    sendTo(ctl->parent, WM_COMMAND, static_cast<WParam>(makeLong(ctl->id, code)),
           reinterpret_cast<LParam>(ctl));
}

// The caller fills code and the rest of hdr; this stamps the sender's handle and id, then sends it
// with the id also in wParam.
LResult notifyParent(Hwnd ctl, NotifyHeader* hdr) {
    if (!alive(ctl) || !ctl->parent) return 0;
    hdr->hwndFrom = ctl;
    hdr->idFrom = ctl->id;
    return sendTo(ctl->parent, WM_NOTIFY, static_cast<WParam>(ctl->id), reinterpret_cast<LParam>(hdr));
}

// What every window does with a message its kind leaves alone.
LResult genericProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_SETTEXT:
        // A null string clears the text rather than leaving it unchanged.
        h->text = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
        h->invalid = true;
        return 1;
    case WM_DRAWITEM: {
        // The class library passes owner drawing on to the control's own object.
        auto* dis = reinterpret_cast<DrawItemStruct*>(lp);
        // Only a control with an attached object draws; without one the message returns 0 and
        // nothing is drawn.
        if (dis && alive(dis->hwndItem) && dis->hwndItem->attached) {
            dis->hwndItem->attached->DrawItem(dis);
            return 1;
        }
        return 0;
    }
    case WM_SETCURSOR: {
        // The parent may set the cursor first; otherwise the arrow shows.
        if (h->parent && sendTo(h->parent, WM_SETCURSOR, wp, lp)) return 1;
        setCursor(arrowCursor());
        return 0;
    }
    case WM_SETREDRAW:
        // Turning redraw back on marks the window invalid so changes made while it was off get
        // painted.
        h->redraw = wp != 0;
        if (h->redraw) h->invalid = true;
        return 0;
    case WM_CLOSE:
        // A dialog is not destroyed by WM_CLOSE; it receives an IDCANCEL click instead, so its own
        // cancel handling decides whether it closes.
        if (h->kind == WindowKind::dialog) {
            sendTo(h, WM_COMMAND, static_cast<WParam>(makeLong(IDCANCEL, BN_CLICKED)), 0);
            return 0;
        }
        destroyWindowObj(h);
        return 0;
    default:
        return 0;
    }
}

// ---- geometry ---------------------------------------------------------------------------

Rect nonClientInsets(const WindowObj& w) {
    // Thick or dialog frames give 3 pixels a side, a plain border or client edge 1, otherwise 0.
    int frame = 0;
    if (w.style & (WS_DLGFRAME | WS_THICKFRAME))
        frame = 3;
    else if ((w.style & WS_BORDER) || (w.exStyle & WS_EX_CLIENTEDGE))
        frame = 1;
    if ((w.style & WS_CAPTION) == WS_CAPTION && frame < 3) frame = 3;
    // A full caption forces at least a 3-pixel frame and adds 22 at the top; e.g. WS_CAPTION alone
    // gives insets left 3, top 25, right 3, bottom 3.
    int caption = ((w.style & WS_CAPTION) == WS_CAPTION) ? 22 : 0;
    return Rect{frame, frame + caption, frame, frame};
}

// A child's rect is stored relative to its parent's client area, so the parent's client origin is
// added; a top-level rect is already in screen coordinates.
Rect windowRectScreen(Hwnd h) {
    if (!alive(h)) return {};
    Rect r = h->rect;
    if (h->parent) {
        Point o = clientOriginScreen(h->parent);
        r.offset(o.x, o.y);
    }
    return r;
}

// Recurses through windowRectScreen up the parent chain, adding each ancestor's non-client insets
// on the way.
Point clientOriginScreen(Hwnd h) {
    Rect w = windowRectScreen(h);
    Rect nc = nonClientInsets(*h);
    return {w.left + nc.left, w.top + nc.top};
}

// Client size is the window size minus the insets, clamped at zero; e.g. a 200 by 100 window with
// a caption has a client rect of 194 by 72 with its origin at 0,0.
Rect clientRectOf(Hwnd h) {
    if (!alive(h)) return {};
    Rect nc = nonClientInsets(*h);
    int w = std::max(0, h->rect.width() - nc.left - nc.right);
    int ht = std::max(0, h->rect.height() - nc.top - nc.bottom);
    return Rect{0, 0, w, ht};
}

// True only if the window and every ancestor is alive and has its own visible flag set.
bool visibleInTree(Hwnd h) {
    for (Hwnd w = h; w; w = w->parent)
        if (!alive(w) || !w->visibleFlag()) return false;
    return true;
}

// Same walk as visibleInTree, but on the enabled flag.
bool enabledInTree(Hwnd h) {
    for (Hwnd w = h; w; w = w->parent)
        if (!alive(w) || !w->enabledFlag()) return false;
    return true;
}

// Takes the font of the nearest window in the parent chain that has one, falling back to the
// default GUI font.
const Font& fontOf(Hwnd h) {
    for (Hwnd w = h; w; w = w->parent)
        if (w->hasFont) return w->font;
    return defaultGuiFont();
}

int fontPixelHeight(Hwnd h) {
    return fontOf(h).pixelHeight();
}

// Follows parent links until a window with none is reached and returns it; a null handle gives
// null.
Hwnd topLevelOf(Hwnd h) {
    Hwnd w = h;
    while (w && w->parent && !(w->kind == WindowKind::dialog && !(w->style & WS_CHILD))) w = w->parent;
    while (w && w->parent) w = w->parent;
    return w;
}

// ---- Wnd ------------------------------------------------------------------------------------

Wnd::Wnd() = default;

Wnd::~Wnd() {
    if (hwnd_ && alive(hwnd_)) {
        Hwnd h = hwnd_;
        // The window is detached before anything else, so a later WM_DESTROY goes to the kind
        // procedure and PostNcDestroy is not called on this object.
        if (h->attached == this) h->attached = nullptr;
        if (ownsWindow_) {
            ownsWindow_ = false;
            // The object is (partly) gone already: its handlers must not run, so the
            // window is detached before it is destroyed.
            destroyWindowObj(h);
        }
    }
    hwnd_ = nullptr;
}

bool Wnd::createWindow(WindowKind kind, const std::wstring& text, unsigned style, const Rect& rect,
                       Wnd* parent, int id, unsigned exStyle) {
    // One object wraps at most one window; a second create fails instead of replacing the first.
    if (hwnd_) return false;
    Hwnd p = parent ? parent->hwnd_ : nullptr;
    // Passing a parent whose window is gone fails here rather than making a top-level window by
    // accident.
    if (parent && !alive(p)) return false;
    Hwnd h = createWindowObj(kind, text, style, rect, p, id, exStyle);
    if (!h) return false;
    hwnd_ = h;
    // Attachment happens before WM_CREATE so the object's own handlers receive it.
    h->attached = this;
    ownsWindow_ = true;
    sendTo(h, WM_CREATE);
    return true;
}

bool Wnd::destroyWindow() {
    if (!alive(hwnd_)) return false;
    // Cleared first so the destructor will not destroy again; PostNcDestroy is still called on
    // this object from destroyWindowObj because it stays attached until then.
    ownsWindow_ = false;
    destroyWindowObj(hwnd_);
    hwnd_ = nullptr;
    return true;
}

bool Wnd::subclassWindow(Hwnd h) {
    // Fails if another object already receives this window's messages or this object already has a
    // window.
    if (!alive(h) || h->attached || hwnd_) return false;
    hwnd_ = h;
    h->attached = this;
    // A subclassed window is not owned, so destroying this object leaves the window in place.
    subclassed_ = true;
    PreSubclassWindow();
    return true;
}

bool Wnd::subclassDlgItem(int id, Wnd* parent) {
    if (!parent) return false;
    Wnd* item = parent->getDlgItem(id);
    if (!item) return false;
    return subclassWindow(item->hwnd_);
}

// Returns the handle even when it is already dead; only detaches if this object is the one
// attached.
Hwnd Wnd::unsubclassWindow() {
    Hwnd h = hwnd_;
    if (alive(h) && h->attached == this) h->attached = nullptr;
    hwnd_ = nullptr;
    subclassed_ = false;
    return h;
}

// Only records the handle: the window's messages are not routed to this object and it does not
// take ownership. A dead handle leaves the object empty.
void Wnd::attach(Hwnd h) {
    hwnd_ = alive(h) ? h : nullptr;
}

// Afterwards the window outlives this object, since ownership is dropped along with the
// attachment.
Hwnd Wnd::detach() {
    Hwnd h = hwnd_;
    if (alive(h) && h->attached == this) h->attached = nullptr;
    hwnd_ = nullptr;
    ownsWindow_ = false;
    return h;
}

WindowKind Wnd::kind() const {
    // An object without a live window reports the frame kind.
    return alive(hwnd_) ? hwnd_->kind : WindowKind::frame;
}
int Wnd::getDlgCtrlID() const {
    return alive(hwnd_) ? hwnd_->id : 0;
}
void Wnd::setDlgCtrlID(int id) {
    if (alive(hwnd_)) hwnd_->id = id;
}
// Falls back to the owner when there is no parent, so an owned top-level window reports its owner
// here.
Wnd* Wnd::getParent() const {
    if (!alive(hwnd_)) return nullptr;
    if (hwnd_->parent) return wndFromHandle(hwnd_->parent);
    return hwnd_->owner ? wndFromHandle(hwnd_->owner) : nullptr;
}
// The mirror of getParent: owner first, then parent.
Wnd* Wnd::getOwner() const {
    if (!alive(hwnd_)) return nullptr;
    if (hwnd_->owner) return wndFromHandle(hwnd_->owner);
    return hwnd_->parent ? wndFromHandle(hwnd_->parent) : nullptr;
}
void Wnd::setOwner(Wnd* owner) {
    if (alive(hwnd_)) hwnd_->owner = owner ? owner->hwnd_ : nullptr;
}
Wnd* Wnd::getTopLevelParent() const {
    if (!alive(hwnd_)) return nullptr;
    return wndFromHandle(topLevelOf(hwnd_));
}
// Searches direct children only, in creation order, returning the first with the id; nested
// controls are not found.
Wnd* Wnd::getDlgItem(int id) const {
    if (!alive(hwnd_)) return nullptr;
    for (Hwnd c : hwnd_->children)
        if (c->id == id && alive(c)) return wndFromHandle(c);
    return nullptr;
}
std::vector<Wnd*> Wnd::children() const {
    std::vector<Wnd*> out;
    if (!alive(hwnd_)) return out;
    for (Hwnd c : hwnd_->children)
        if (alive(c)) out.push_back(wndFromHandle(c));
    return out;
}

void Wnd::setWindowText(const std::wstring& text) {
    if (!alive(hwnd_)) return;
    // Goes through WM_SETTEXT so an attached object or kind procedure can react, rather than
    // writing the text directly.
    sendTo(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LParam>(text.c_str()));
}
std::wstring Wnd::getWindowText() const {
    return alive(hwnd_) ? hwnd_->text : std::wstring();
}
void Wnd::setDlgItemText(int id, const std::wstring& text) {
    if (Wnd* w = getDlgItem(id)) w->setWindowText(text);
}
std::wstring Wnd::getDlgItemText(int id) const {
    Wnd* w = getDlgItem(id);
    return w ? w->getWindowText() : std::wstring();
}

unsigned Wnd::getStyle() const {
    return alive(hwnd_) ? hwnd_->style : 0;
}
unsigned Wnd::getExStyle() const {
    return alive(hwnd_) ? hwnd_->exStyle : 0;
}
// Removal is applied before addition, so a bit in both masks ends up set. Returns true only when
// the style changed, and only then is the window invalidated.
bool Wnd::modifyStyle(unsigned remove, unsigned add) {
    if (!alive(hwnd_)) return false;
    unsigned old = hwnd_->style;
    hwnd_->style = (old & ~remove) | add;
    if (hwnd_->style != old) hwnd_->invalid = true;
    return hwnd_->style != old;
}
// Unlike modifyStyle, a change here does not mark the window for repaint.
bool Wnd::modifyStyleEx(unsigned remove, unsigned add) {
    if (!alive(hwnd_)) return false;
    unsigned old = hwnd_->exStyle;
    hwnd_->exStyle = (old & ~remove) | add;
    return hwnd_->exStyle != old;
}

Rect Wnd::getWindowRect() const {
    return windowRectScreen(hwnd_);
}
Rect Wnd::getClientRect() const {
    return clientRectOf(hwnd_);
}

// The rect is in parent client coordinates for a child and screen coordinates otherwise, the same
// space windowRectScreen starts from.
void Wnd::moveWindow(const Rect& r, bool repaint) {
    if (!alive(hwnd_)) return;
    Rect old = hwnd_->rect;
    hwnd_->rect = r;
    hwnd_->rect.normalize();
    if (repaint) hwnd_->invalid = true;
    // WM_MOVE carries no position; WM_SIZE carries the new client size, e.g. makeLong(194, 72) for
    // a 200 by 100 captioned window.
    if (old.topLeft() != hwnd_->rect.topLeft()) sendTo(hwnd_, WM_MOVE);
    if (old.size() != hwnd_->rect.size()) {
        Rect c = clientRectOf(hwnd_);
        sendTo(hwnd_, WM_SIZE, 0, makeLong(c.width(), c.height()));
    }
}
void Wnd::moveWindow(int x, int y, int width, int height, bool repaint) {
    moveWindow(rectOf(x, y, width, height), repaint);
}

// All four conversions use the client origin, which includes this window's own frame and caption
// insets.
void Wnd::clientToScreen(Point& p) const {
    Point o = clientOriginScreen(hwnd_);
    p.x += o.x;
    p.y += o.y;
}
void Wnd::clientToScreen(Rect& r) const {
    Point o = clientOriginScreen(hwnd_);
    r.offset(o.x, o.y);
}
void Wnd::screenToClient(Point& p) const {
    Point o = clientOriginScreen(hwnd_);
    p.x -= o.x;
    p.y -= o.y;
}
void Wnd::screenToClient(Rect& r) const {
    Point o = clientOriginScreen(hwnd_);
    r.offset(-o.x, -o.y);
}

void Wnd::centerWindow(Wnd* alternate) {
    if (!alive(hwnd_)) return;
    Rect area;
    // The area to centre on is the alternate window if live, else the owner, else the primary
    // monitor's work area.
    if (alternate && alive(alternate->hwnd_))
        area = alternate->getWindowRect();
    else if (hwnd_->owner)
        area = windowRectScreen(hwnd_->owner);
    else
        area = primaryMonitor().work;
    Rect me = getWindowRect();
    // e.g. a 200 by 100 window over an area at 0,0 sized 1000 by 800 lands at 400,350; integer
    // division rounds toward zero.
    int x = area.left + (area.width() - me.width()) / 2;
    int y = area.top + (area.height() - me.height()) / 2;
    Rect r = rectOf(x, y, me.width(), me.height());
    // The centred rect is in screen coordinates, so a child's is converted back into its parent's
    // client space before moving.
    if (hwnd_->parent) {
        Point o = clientOriginScreen(hwnd_->parent);
        r.offset(-o.x, -o.y);
    }
    moveWindow(r);
}

// Every command other than SW_HIDE shows the window. Returns the previous visibility, and does
// nothing but return it when the state would not change.
bool Wnd::showWindow(int cmd) {
    if (!alive(hwnd_)) return false;
    bool was = hwnd_->visibleFlag();
    bool show = cmd != SW_HIDE;
    if (show == was) return was;
    if (show)
        hwnd_->style |= WS_VISIBLE;
    else
        hwnd_->style &= ~WS_VISIBLE;
    hwnd_->invalid = show;
    // The parent is invalidated so the area the window covers or uncovers is repainted.
    if (hwnd_->parent) hwnd_->parent->invalid = true;
    sendTo(hwnd_, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (!show) {
        // A hidden window gives up the focus and the mouse.
        for (Hwnd f = g().focus; f; f = f->parent)
            if (f == hwnd_) {
                setFocusHandle(nullptr);
                break;
            }
        for (Hwnd c = g().capture; c; c = c->parent)
            if (c == hwnd_) {
                setCaptureHandle(nullptr);
                break;
            }
    } else if (hwnd_->kind == WindowKind::dialog && !hwnd_->parent) {
        noteShown(hwnd_);
        offerModelessDialog(hwnd_);
    }
    return was;
}

bool Wnd::isWindowVisible() const {
    return visibleInTree(hwnd_);
}

// Returns whether the window was disabled before the call, not whether it is enabled now.
bool Wnd::enableWindow(bool enable) {
    if (!alive(hwnd_)) return false;
    bool wasDisabled = !hwnd_->enabledFlag();
    if (enable == !wasDisabled) return wasDisabled;
    if (enable)
        hwnd_->style &= ~WS_DISABLED;
    else
        hwnd_->style |= WS_DISABLED;
    hwnd_->invalid = true;
    sendTo(hwnd_, WM_ENABLE, enable ? 1 : 0, 0);
    if (!enable) {
        // Unlike hiding, disabling only drops focus or capture held by this window itself, not by
        // its descendants.
        if (g().focus == hwnd_) setFocusHandle(nullptr);
        if (g().capture == hwnd_) setCaptureHandle(nullptr);
    }
    return wasDisabled;
}

bool Wnd::isWindowEnabled() const {
    return alive(hwnd_) && hwnd_->enabledFlag();
}

Wnd* Wnd::setFocus() {
    // Returns the previous focus holder's wrapper, or null if nothing had focus.
    Hwnd old = setFocusHandle(hwnd_);
    return old ? wndFromHandle(old) : nullptr;
}
Wnd* Wnd::getFocus() {
    return g().focus ? wndFromHandle(g().focus) : nullptr;
}
Wnd* Wnd::setCapture() {
    Hwnd old = g().capture;
    setCaptureHandle(hwnd_);
    return old ? wndFromHandle(old) : nullptr;
}
Wnd* Wnd::getCapture() {
    return g().capture ? wndFromHandle(g().capture) : nullptr;
}
bool Wnd::releaseCapture() {
    // Always reports success, even when nothing held the capture.
    setCaptureHandle(nullptr);
    return true;
}

void Wnd::invalidate(bool erase) {
    invalidateRect(nullptr, erase);
}
// The rect and erase flag are ignored; the whole window is marked invalid.
void Wnd::invalidateRect(const Rect*, bool) {
    if (alive(hwnd_)) hwnd_->invalid = true;
}
bool Wnd::needsPaint() const {
    return alive(hwnd_) && hwnd_->invalid;
}
void Wnd::updateWindow() {
    // Paints at once only when invalid; a valid window is left alone.
    if (alive(hwnd_) && hwnd_->invalid) paintWindowNow(hwnd_);
}
void Wnd::redrawWindow() {
    invalidate();
    updateWindow();
}
void Wnd::setRedraw(bool redraw) {
    sendMessage(WM_SETREDRAW, redraw ? 1 : 0, 0);
}

void Wnd::setFont(const Font& font, bool redraw) {
    if (!alive(hwnd_)) return;
    hwnd_->font = font;
    // An invalid font clears hasFont, so fontOf falls back to the parent chain or default.
    hwnd_->hasFont = font.isValid();
    if (redraw) hwnd_->invalid = true;
}
const Font& Wnd::getFont() const {
    return alive(hwnd_) ? fontOf(hwnd_) : defaultGuiFont();
}

Icon Wnd::setIcon(const Icon& icon, bool big) {
    if (!alive(hwnd_)) return {};
    // Big and small icons are separate slots; the old icon in the chosen slot is returned.
    Icon& slot = big ? hwnd_->bigIcon : hwnd_->smallIcon;
    Icon old = slot;
    slot = icon;
    return old;
}
Icon Wnd::getIcon(bool big) const {
    if (!alive(hwnd_)) return {};
    return big ? hwnd_->bigIcon : hwnd_->smallIcon;
}

LResult Wnd::sendMessage(unsigned msg, WParam wp, LParam lp) {
    return sendTo(hwnd_, msg, wp, lp);
}
bool Wnd::postMessage(unsigned msg, WParam wp, LParam lp) {
    return postTo(hwnd_, msg, wp, lp);
}
LResult Wnd::sendDlgItemMessage(int id, unsigned msg, WParam wp, LParam lp) {
    Wnd* w = getDlgItem(id);
    return w ? w->sendMessage(msg, wp, lp) : 0;
}

LResult Wnd::WindowProc(unsigned msg, WParam wp, LParam lp) {
    // The message is pushed so Default() called from inside a handler can forward exactly this
    // message; nested sends push and pop their own entries.
    current_.push_back({msg, wp, lp});
    LResult result = 0;
    if (msg == WM_COMMAND) {
        // Commands and notifications go through the overridable OnCommand and OnNotify; anything
        // else goes straight to the entry map, and unhandled messages fall to the kind procedure.
        if (!OnCommand(wp, lp)) result = DefWindowProc(msg, wp, lp);
    } else if (msg == WM_NOTIFY) {
        LResult r = 0;
        if (OnNotify(wp, lp, &r))
            result = r;
        else
            result = DefWindowProc(msg, wp, lp);
    } else if (!dispatchEntries(msg, wp, lp, result)) {
        result = DefWindowProc(msg, wp, lp);
    }
    // Guarded because a handler may have cleared the stack.
    if (!current_.empty()) current_.pop_back();
    return result;
}

LResult Wnd::DefWindowProc(unsigned msg, WParam wp, LParam lp) {
    if (!alive(hwnd_)) return 0;
    return kindProc(hwnd_, msg, wp, lp);
}

// Outside a WindowProc call there is no current message and 0 is returned.
LResult Wnd::Default() {
    if (current_.empty()) return 0;
    Current c = current_.back();
    return DefWindowProc(c.msg, c.wp, c.lp);
}

// The base class consumes nothing; each override gets the message before dispatch, via
// preTranslate.
bool Wnd::PreTranslateMessage(Msg*) {
    return false;
}
void Wnd::PreSubclassWindow() {}
bool Wnd::OnCommand(WParam wp, LParam lp) {
    LResult r = 0;
    return dispatchEntries(WM_COMMAND, wp, lp, r);
}
bool Wnd::OnNotify(WParam wp, LParam lp, LResult* result) {
    LResult r = 0;
    bool handled = dispatchEntries(WM_NOTIFY, wp, lp, r);
    if (handled && result) *result = r;
    return handled;
}
void Wnd::DrawItem(DrawItemStruct*) {}
void Wnd::PostNcDestroy() {}

// Entry kind 0 matches on message alone, 1 on a command id range with code 0 or 1, 2 on an exact
// command code and id, and 3 on a WM_NOTIFY code and sender id.
bool Wnd::dispatchEntries(unsigned msg, WParam wp, LParam lp, LResult& result) {
    // Most recently registered first: a derived class's entries win over its base's.
    for (std::size_t i = entries_.size(); i-- > 0;) {
        const Entry& e = entries_[i];
        bool match = false;
        if (e.kind == 0) {
            match = e.msg == msg;
        } else if (msg == WM_COMMAND) {
            // Ids are compared as 16-bit words, so the registered bounds are masked the same way;
            // e.g. onCommandRange(100, 105) matches a wParam of makeLong(103, 0) and passes 103 to
            // the handler.
            int id = loWord(wp);
            int code = hiWord(wp);
            if (e.kind == 1)
                match = (code == 0 || code == 1) && id >= (e.first & 0xFFFF) && id <= (e.last & 0xFFFF);
            else if (e.kind == 2)
                match = code == e.code && id == (e.first & 0xFFFF);
        } else if (msg == WM_NOTIFY && e.kind == 3) {
            auto* hdr = reinterpret_cast<NotifyHeader*>(lp);
            match = hdr && hdr->code == e.code && hdr->idFrom == e.first;
        }
        if (match) {
            // Copying the function keeps it valid if the handler registers more entries and the
            // vector reallocates.
            auto fn = e.fn; // the handler may register or the object may change
            // A handler returning false lets earlier entries try; each wrapper registered in this
            // class returns true, so the first match ends the search.
            if (fn(wp, lp, result)) return true;
        }
    }
    return false;
}

void Wnd::onMessage(unsigned msg, Handler handler) {
    // A last of -1 and kind 0 make this a plain message entry; the handler's return value becomes
    // the message result.
    entries_.push_back(Entry{msg, 0, 0, -1, 0, [handler](WParam wp, LParam lp, LResult& r) {
                                 r = handler(wp, lp);
                                 return true;
                             }});
}
void Wnd::onCommand(int id, std::function<void()> handler) {
    entries_.push_back(Entry{WM_COMMAND, 0, id, id, 1, [handler](WParam, LParam, LResult& r) {
                                 handler();
                                 r = 0;
                                 return true;
                             }});
}
void Wnd::onCommandRange(int first, int last, std::function<void(int)> handler) {
    entries_.push_back(Entry{WM_COMMAND, 0, first, last, 1, [handler](WParam wp, LParam, LResult& r) {
                                 handler(loWord(wp));
                                 r = 0;
                                 return true;
                             }});
}
void Wnd::onControl(int code, int id, std::function<void()> handler) {
    // Matches only the given notification code from the given control id, unlike onCommand, which
    // takes codes 0 and 1.
    entries_.push_back(Entry{WM_COMMAND, code, id, id, 2, [handler](WParam, LParam, LResult& r) {
                                 handler();
                                 r = 0;
                                 return true;
                             }});
}
void Wnd::onNotify(int code, int id, std::function<void(NotifyHeader*, LResult*)> handler) {
    // The result starts at 0 so a handler that does not set it returns 0.
    entries_.push_back(Entry{WM_NOTIFY, code, id, id, 3, [handler](WParam, LParam lp, LResult& r) {
                                 r = 0;
                                 handler(reinterpret_cast<NotifyHeader*>(lp), &r);
                                 return true;
                             }});
}

namespace {
// Unpacks client coordinates from lParam the same way clientParam packs them.
Point paramPoint(LParam lp) {
    return {xOfParam(lp), yOfParam(lp)};
}
} // namespace

void Wnd::onMouseMove(std::function<void(unsigned, Point)> h) {
    onMessage(WM_MOUSEMOVE, [h](WParam wp, LParam lp) {
        h(static_cast<unsigned>(wp), paramPoint(lp));
        return LResult(0);
    });
}
void Wnd::onLButtonDown(std::function<void(unsigned, Point)> h) {
    onMessage(WM_LBUTTONDOWN, [h](WParam wp, LParam lp) {
        h(static_cast<unsigned>(wp), paramPoint(lp));
        return LResult(0);
    });
}
void Wnd::onLButtonUp(std::function<void(unsigned, Point)> h) {
    onMessage(WM_LBUTTONUP, [h](WParam wp, LParam lp) {
        h(static_cast<unsigned>(wp), paramPoint(lp));
        return LResult(0);
    });
}
void Wnd::onLButtonDblClk(std::function<void(unsigned, Point)> h) {
    onMessage(WM_LBUTTONDBLCLK, [h](WParam wp, LParam lp) {
        h(static_cast<unsigned>(wp), paramPoint(lp));
        return LResult(0);
    });
}
void Wnd::onRButtonDown(std::function<void(unsigned, Point)> h) {
    onMessage(WM_RBUTTONDOWN, [h](WParam wp, LParam lp) {
        h(static_cast<unsigned>(wp), paramPoint(lp));
        return LResult(0);
    });
}
void Wnd::onRButtonUp(std::function<void(unsigned, Point)> h) {
    onMessage(WM_RBUTTONUP, [h](WParam wp, LParam lp) {
        h(static_cast<unsigned>(wp), paramPoint(lp));
        return LResult(0);
    });
}
void Wnd::onMouseLeave(std::function<void()> h) {
    onMessage(WM_MOUSELEAVE, [h](WParam, LParam) {
        h();
        return LResult(0);
    });
}
void Wnd::onPaint(std::function<void()> h) {
    onMessage(WM_PAINT, [h](WParam, LParam) {
        h();
        return LResult(0);
    });
}
void Wnd::onEraseBkgnd(std::function<bool(DC&)> h) {
    onMessage(WM_ERASEBKGND, [h](WParam wp, LParam) {
        auto* dc = reinterpret_cast<DC*>(wp);
        // A null device context returns 0 without calling the handler.
        return dc ? LResult(h(*dc) ? 1 : 0) : LResult(0);
    });
}
void Wnd::onCtlColor(std::function<Brush*(DC&, Wnd*, unsigned)> h) {
    // One handler covers five colour messages; kind tells it which one arrived, and the brush
    // pointer it returns becomes the message result.
    auto one = [h](unsigned kind) {
        return [h, kind](WParam wp, LParam lp) {
            auto* dc = reinterpret_cast<DC*>(wp);
            Wnd* ctl = wndFromHandle(reinterpret_cast<Hwnd>(lp));
            if (!dc) return LResult(0);
            return reinterpret_cast<LResult>(h(*dc, ctl, kind));
        };
    };
    onMessage(WM_CTLCOLORSTATIC, one(CTLCOLOR_STATIC));
    onMessage(WM_CTLCOLORBTN, one(CTLCOLOR_BTN));
    onMessage(WM_CTLCOLOREDIT, one(CTLCOLOR_EDIT));
    onMessage(WM_CTLCOLORLISTBOX, one(CTLCOLOR_LISTBOX));
    onMessage(WM_CTLCOLORDLG, one(CTLCOLOR_DLG));
}
void Wnd::onHScroll(std::function<void(int, int, Wnd*)> h) {
    onMessage(WM_HSCROLL, [h](WParam wp, LParam lp) {
        // The high word is cast to a signed 16-bit value so negative positions keep their sign.
        h(loWord(wp), static_cast<std::int16_t>(hiWord(wp)), wndFromHandle(reinterpret_cast<Hwnd>(lp)));
        return LResult(0);
    });
}
void Wnd::onVScroll(std::function<void(int, int, Wnd*)> h) {
    onMessage(WM_VSCROLL, [h](WParam wp, LParam lp) {
        h(loWord(wp), static_cast<std::int16_t>(hiWord(wp)), wndFromHandle(reinterpret_cast<Hwnd>(lp)));
        return LResult(0);
    });
}
void Wnd::onSetCursor(std::function<bool(Wnd*, int, unsigned)> h) {
    onMessage(WM_SETCURSOR, [h](WParam wp, LParam lp) {
        // The low word of lParam is read as signed; the high word is passed as the message that
        // triggered the cursor request.
        return LResult(h(wndFromHandle(reinterpret_cast<Hwnd>(wp)), static_cast<std::int16_t>(loWord(lp)),
                         static_cast<unsigned>(hiWord(lp)))
                           ? 1
                           : 0);
    });
}
void Wnd::onSetFocus(std::function<void(Wnd*)> h) {
    onMessage(WM_SETFOCUS, [h](WParam wp, LParam) {
        h(wndFromHandle(reinterpret_cast<Hwnd>(wp)));
        return LResult(0);
    });
}
void Wnd::onKillFocus(std::function<void(Wnd*)> h) {
    onMessage(WM_KILLFOCUS, [h](WParam wp, LParam) {
        h(wndFromHandle(reinterpret_cast<Hwnd>(wp)));
        return LResult(0);
    });
}
void Wnd::onCaptureChanged(std::function<void(Wnd*)> h) {
    onMessage(WM_CAPTURECHANGED, [h](WParam, LParam lp) {
        h(wndFromHandle(reinterpret_cast<Hwnd>(lp)));
        return LResult(0);
    });
}
void Wnd::onKeyDown(std::function<void(int)> h) {
    onMessage(WM_KEYDOWN, [h](WParam wp, LParam) {
        h(static_cast<int>(wp));
        return LResult(0);
    });
}
void Wnd::onDestroy(std::function<void()> h) {
    onMessage(WM_DESTROY, [h](WParam, LParam) {
        h();
        return LResult(0);
    });
}
void Wnd::onDrawItem(std::function<void(int, DrawItemStruct*)> h) {
    onMessage(WM_DRAWITEM, [h](WParam wp, LParam lp) {
        h(static_cast<int>(wp), reinterpret_cast<DrawItemStruct*>(lp));
        // Reports the item as drawn so callers see a non-zero result.
        return LResult(1);
    });
}

// ---- focus and capture ------------------------------------------------------------------

Hwnd focusHandle() {
    // Hides a stale handle: a focused window that was destroyed reads as no focus.
    return alive(g().focus) ? g().focus : nullptr;
}

Hwnd setFocusHandle(Hwnd h) {
    // A dead target leaves focus untouched and returns the current holder.
    if (h && !alive(h)) return focusHandle();
    Hwnd old = focusHandle();
    if (old == h) return old;
    // The new holder is stored before WM_KILLFOCUS so the losing window's handler sees where focus
    // went.
    g().focus = h;
    if (old) sendTo(old, WM_KILLFOCUS, reinterpret_cast<WParam>(h), 0);
    // WM_SETFOCUS is skipped if the kill-focus handler already moved focus elsewhere.
    if (h && g().focus == h) sendTo(h, WM_SETFOCUS, reinterpret_cast<WParam>(old), 0);
    return old;
}

Hwnd captureHandle() {
    return alive(g().capture) ? g().capture : nullptr;
}

void setCaptureHandle(Hwnd h) {
    Hwnd old = captureHandle();
    if (old == h) return;
    g().capture = h;
    // Only the old holder is told, with the new holder in lParam; the window gaining capture gets
    // no message.
    if (old) sendTo(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LParam>(h));
}

bool takesFocus(Hwnd h) {
    if (!alive(h)) return false;
    switch (h->kind) {
    case WindowKind::button:
        // Group boxes are buttons that never take focus; every other button style does.
        return (h->style & BS_TYPEMASK) != BS_GROUPBOX;
    case WindowKind::edit:
    case WindowKind::comboBox:
    case WindowKind::listBox:
    case WindowKind::listCtrl:
    case WindowKind::tabCtrl:
    case WindowKind::slider:
    case WindowKind::datePicker:
    case WindowKind::tree:
        return true;
    default:
        return false;
    }
}

// ---- queue and pump -----------------------------------------------------------------------

bool peekMessage(Msg& msg, bool remove) {
    auto& q = g().queue;
    while (!q.empty() && !alive(q.front().hwnd)) q.pop_front();
    if (q.empty()) return false;
    msg = q.front();
    // With remove false the same message is returned again on the next call.
    if (remove) q.pop_front();
    return true;
}

bool translateMessage(const Msg&) {
    return false;
}

LResult dispatchMessage(const Msg& msg) {
    if (msg.message == WM_PAINT) {
        // Queued paints are drawn directly instead of being sent through the window's procedure.
        if (alive(msg.hwnd)) paintWindowNow(msg.hwnd);
        return 0;
    }
    return sendTo(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

bool preTranslate(Msg& msg) {
    if (!alive(msg.hwnd)) return false;
    // The guard keeps every window in the chain allocated while objects run their
    // PreTranslateMessage.
    DepthGuard guard;
    // Offer to the target and its parents up to the top-level window.
    std::vector<Hwnd> chain;
    for (Hwnd w = msg.hwnd; w; w = w->parent) {
        chain.push_back(w);
        // The chain includes the first non-child dialog and stops there, so a dialog's owner never
        // sees its messages.
        if (w->kind == WindowKind::dialog && !(w->style & WS_CHILD)) break;
    }
    for (Hwnd w : chain) {
        // If an earlier object destroyed a window in the chain, the message counts as consumed and
        // is not dispatched.
        if (!alive(w)) return true;
        if (w->attached && w->attached->PreTranslateMessage(&msg)) return true;
    }
    return false;
}

std::size_t pendingMessages() {
    return g().queue.size();
}

int pumpMessages() {
    int n = 0;
    Msg msg;
    // Messages posted while dispatching are taken in the same call, so this returns only when the
    // queue is empty; the count includes messages consumed by pre-translation.
    while (peekMessage(msg, true)) {
        if (!preTranslate(msg)) {
            translateMessage(msg);
            dispatchMessage(msg);
        }
        ++n;
    }
    paintPending();
    return n;
}

void deliverInput(Hwnd target, unsigned msg, WParam wp, LParam lp) {
    if (!alive(target)) return;
    Msg m{target, msg, wp, lp, g().cursor};
    // Input is dispatched at once rather than queued, then the queue is drained so posted
    // follow-ups run before the caller continues.
    if (!preTranslate(m)) dispatchMessage(m);
    // Messages posted by the handlers are taken next, as the loop would.
    Msg posted;
    while (peekMessage(posted, true)) {
        if (!preTranslate(posted)) dispatchMessage(posted);
    }
}

// ---- mouse and keyboard ------------------------------------------------------------------

namespace {

// Whether a window lets the mouse through to its parent.
bool transparentToMouse(Hwnd h) {
    // A static without SS_NOTIFY, a group box and a tooltip all let clicks fall through to
    // whatever lies beneath.
    if (h->kind == WindowKind::label) return (h->style & SS_NOTIFY) == 0;
    if (h->kind == WindowKind::button) return (h->style & BS_TYPEMASK) == BS_GROUPBOX;
    if (h->kind == WindowKind::tooltip) return true;
    return false;
}

Hwnd childFromPoint(Hwnd parent, Point screen) {
    // Later children lie above earlier ones.
    for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
        Hwnd c = *it;
        if (!alive(c) || !c->visibleFlag()) continue;
        // Top-level-style dialogs in the child list are skipped; they are not hit-tested as
        // children.
        if (c->kind == WindowKind::dialog && !(c->style & WS_CHILD)) continue;
        if (!windowRectScreen(c).contains(screen)) continue;
        // A disabled child ends the search with null, so its parent receives the mouse instead of
        // a sibling below it.
        if (!c->enabledFlag()) return nullptr; // a disabled child: the parent gets the mouse
        // A transparent child is skipped without searching its own children, and earlier siblings
        // are tried.
        if (transparentToMouse(c)) continue;
        Hwnd deeper = childFromPoint(c, screen);
        // The deepest hit wins; a child with nothing beneath the point under it is the target
        // itself.
        return deeper ? deeper : c;
    }
    return nullptr;
}

} // namespace

Wnd* windowFromPoint(Point screen) {
    auto tl = topLevelWindows();
    // The most recently shown top-level window lies on top; owned windows above owners.
    for (auto it = tl.rbegin(); it != tl.rend(); ++it) {
        Hwnd w = *it;
        // The first visible top-level window containing the point, scanned from the last created,
        // takes the hit; tooltips are never hit.
        if (!w->visibleFlag() || !windowRectScreen(w).contains(screen)) continue;
        if (w->kind == WindowKind::tooltip) continue;
        Hwnd c = childFromPoint(w, screen);
        return wndFromHandle(c ? c : w);
    }
    return nullptr;
}

namespace {

Hwnd mouseTarget(Point screen) {
    // A window holding capture gets every mouse message, wherever the point lies.
    if (Hwnd c = captureHandle()) return c;
    Wnd* w = windowFromPoint(screen);
    return w ? w->hwnd() : nullptr;
}

LParam clientParam(Hwnd h, Point screen) {
    Point o = clientOriginScreen(h);
    // The packed point is relative to the target's client origin, so it can be negative for a
    // captured target outside its area.
    return pointParam(Point{screen.x - o.x, screen.y - o.y});
}

} // namespace

void mouseMove(Point screen) {
    g().cursor = screen;
    Wnd* under = windowFromPoint(screen);
    Hwnd underH = under ? under->hwnd() : nullptr;
    Hwnd old = g().hover;
    // WM_MOUSELEAVE goes only to a window that armed tracking, and the flag is cleared so one
    // request gives one leave.
    if (old != underH) {
        g().hover = underH;
        if (alive(old) && old->trackLeave) {
            old->trackLeave = false;
            sendTo(old, WM_MOUSELEAVE);
        }
    }
    Hwnd target = mouseTarget(screen);
    if (!alive(target)) return;
    // While capture is held no WM_SETCURSOR is sent; otherwise wParam names the target and lParam
    // packs HTCLIENT with WM_MOUSEMOVE.
    if (!captureHandle())
        sendTo(target, WM_SETCURSOR, reinterpret_cast<WParam>(target), makeLong(HTCLIENT, WM_MOUSEMOVE));
    deliverInput(target, WM_MOUSEMOVE, mouseFlags(), clientParam(target, screen));
}

void mouseButton(Point screen, unsigned downMsg, unsigned upMsg, bool doubleClick) {
    // Moving first updates hover, cursor shape and position before the button message.
    mouseMove(screen);
    int vk = downMsg == WM_RBUTTONDOWN ? VK_RBUTTON : VK_LBUTTON;
    Hwnd target = mouseTarget(screen);
    if (!alive(target)) return;
    // The button is held only around the down message, so mouseFlags reports it during down but
    // not during up.
    setKeyDown(vk, true);
    deliverInput(target, downMsg, mouseFlags(), clientParam(target, screen));
    setKeyDown(vk, false);
    // The target is looked up again after each step because a handler may have set or released
    // capture.
    target = mouseTarget(screen);
    if (alive(target)) deliverInput(target, upMsg, mouseFlags(), clientParam(target, screen));
    // A double click is sent as down, up, the double-click message, then up again, matching the
    // order real input gives.
    if (doubleClick) {
        target = mouseTarget(screen);
        if (!alive(target)) return;
        setKeyDown(vk, true);
        unsigned dbl = downMsg == WM_RBUTTONDOWN ? WM_RBUTTONDOWN : WM_LBUTTONDBLCLK;
        deliverInput(target, dbl, mouseFlags(), clientParam(target, screen));
        setKeyDown(vk, false);
        target = mouseTarget(screen);
        if (alive(target)) deliverInput(target, upMsg, mouseFlags(), clientParam(target, screen));
    }
}

void keyPress(Hwnd target, int vk) {
    if (!alive(target)) return;
    setKeyDown(vk, true);
    Msg down{target, WM_KEYDOWN, static_cast<WParam>(vk), 1, g().cursor};
    if (!preTranslate(down)) {
        // Keys not consumed by pre-translation are offered to the enclosing dialog's key handling
        // before being dispatched.
        Hwnd dlg = topLevelOf(target);
        if (!(dlg && dlg->kind == WindowKind::dialog && dialogKeys(dlg, down))) dispatchMessage(down);
    }
    setKeyDown(vk, false);
    // If the key-down destroyed the target, the key-up goes to whatever now holds focus, or is
    // dropped if nothing does.
    if (!alive(target)) target = focusHandle();
    if (!alive(target)) return;
    Msg up{target, WM_KEYUP, static_cast<WParam>(vk), static_cast<LParam>(0xC0000001u), g().cursor};
    if (!preTranslate(up)) {
        Hwnd dlg = topLevelOf(target);
        if (!(dlg && dlg->kind == WindowKind::dialog && dialogKeys(dlg, up))) dispatchMessage(up);
    }
    Msg posted;
    // Posted messages are drained after the key-up, as deliverInput does for mouse input.
    while (peekMessage(posted, true))
        if (!preTranslate(posted)) dispatchMessage(posted);
}

Point getCursorPos() {
    return g().cursor;
}
void setCursorPos(Point p) {
    g().cursor = p;
}
// Only records the shape and returns the previous one.
Cursor setCursor(const Cursor& cursor) {
    Cursor old = g().cursorShape;
    g().cursorShape = cursor;
    return old;
}
Cursor getCursor() {
    return g().cursorShape;
}

// The third argument is ignored. TME_CANCEL takes precedence over TME_LEAVE when both flags are
// given.
bool trackMouseEvent(unsigned flags, Wnd* wnd, int) {
    if (!wnd || !alive(wnd->hwnd())) return false;
    Hwnd h = wnd->hwnd();
    if (flags & TME_CANCEL) {
        h->trackLeave = false;
        return true;
    }
    if (flags & TME_LEAVE) {
        // The mouse is not over the window: the leave comes at once, as the system sends it.
        if (g().hover != h) {
            postTo(h, WM_MOUSELEAVE);
            return true;
        }
        h->trackLeave = true;
    }
    return true;
}

bool isKeyDown(int vk) {
    return g().keysDown.count(vk) > 0;
}
void setKeyDown(int vk, bool down) {
    if (down)
        g().keysDown.insert(vk);
    else
        g().keysDown.erase(vk);
}

// ---- main window and app name --------------------------------------------------------------

Wnd* mainWindow() {
    // The main window is created on first use and again after being destroyed, covering the
    // primary monitor's work area.
    if (!g().mainWnd || !alive(g().mainWnd->hwnd())) {
        g().mainWnd = std::make_unique<Wnd>();
        g().mainWnd->createWindow(WindowKind::frame, L"cadhost", WS_VISIBLE | WS_CAPTION | WS_THICKFRAME,
                                  primaryMonitor().work, nullptr, 0);
    }
    return g().mainWnd.get();
}

void setAppName(const std::wstring& name) {
    g().appName = name;
}
const std::wstring& appName() {
    return g().appName;
}

// ---- reset ------------------------------------------------------------------------------------

void resetMonitorsToDefault();
void resetScreen();
void resetUserState();

// Destroys top-level windows from the last created back, then clears all shared state and frees
// destroyed objects before resetting the other subsystems.
void resetUi() {
    auto tl = topLevelWindows();
    for (auto it = tl.rbegin(); it != tl.rend(); ++it) destroyWindowObj(*it);
    // By now the main window was destroyed in the loop above, so its wrapper no longer refers to
    // it and deleting it destroys nothing further.
    g().mainWnd.reset();
    g().queue.clear();
    g().focus = g().capture = g().hover = nullptr;
    g().cursor = Point{960, 540};
    g().cursorShape = Cursor{};
    g().keysDown.clear();
    g().appName = L"cadhost";
    // Runs at depth zero here, so every destroyed window's object is freed.
    collect();
    resetMonitorsToDefault();
    resetScreen();
    resetUserState();
}

} // namespace ui
