#pragma once
// Windows and messages.
//
// A window (Hwnd) is the system's object: kind, id, style, text, rectangle, parent,
// owner, children, visibility, enabling and the state of its control kind. A Wnd is
// the class library's C++ object for a window. A Wnd attached to a window (it
// created it, or it subclassed it) gets the window's messages first: its message
// handlers (registered in its constructor, the message map) are searched from the
// most recently registered to the first, and what none of them handles goes to
// DefWindowProc, the behaviour of the window's kind. Windows without an attached Wnd
// get only the behaviour of their kind.
//
// Notifications reach the parent as WM_COMMAND / WM_NOTIFY; a parent passes
// WM_DRAWITEM on to the attached Wnd of the control (DrawItem), as the class library
// reflects it.
//
// Rectangles: a child's window rectangle is kept in its parent's client coordinates;
// a top-level window's in screen coordinates. getWindowRect always answers in screen
// coordinates. Non-client parts: a caption bar is 22 pixels high (WS_CAPTION); a
// dialog frame (WS_DLGFRAME, WS_THICKFRAME) is 3 pixels wide, a thin border
// (WS_BORDER without caption, or WS_EX_CLIENTEDGE) 1 pixel.
//
// Everything runs on one thread, the host's user-interface thread.

#include "ui/gdi.h"
#include "ui/messages.h"
#include "ui/types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

enum class WindowKind {
    frame,  // a top-level frame window (the host's main window)
    dialog, // a dialog, top-level or a child page
    button, // push, check, radio, group box, owner-drawn (by style)
    edit,
    label, // static text, picture, frame or line (by style)
    comboBox,
    listBox,
    listCtrl, // report list control
    tabCtrl,
    slider,
    progress,
    datePicker,
    tree, // the folder browser's tree
    tooltip,
};
// Lower-case name of a kind ("button", "list", ...), as dumps and templates write it.
const char* kindName(WindowKind kind);

class Wnd;

// ---- the window object (opaque outside the stand-in) ----------------------------------
// Queries that work on any window handle.
bool isWindow(Hwnd h);
Wnd* wndFromHandle(Hwnd h); // the attached Wnd, or a permanent wrapper of the kind's class

class Wnd {
public:
    Wnd();
    virtual ~Wnd(); // destroys the window when this object created it
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;

    Hwnd hwnd() const { return hwnd_; }
    Hwnd GetSafeHwnd() const { return hwnd_; }
    explicit operator bool() const { return hwnd_ != nullptr; }

    // Creates a window of the kind as a child of parent (or top-level without parent,
    // then rect is in screen coordinates) and attaches this object to it.
    bool createWindow(WindowKind kind, const std::wstring& text, unsigned style, const Rect& rect,
                      Wnd* parent, int id, unsigned exStyle = 0);
    bool destroyWindow();

    // Attaches this object to an existing window so that it gets its messages first;
    // calls PreSubclassWindow. False when the window already has an attached object.
    bool subclassWindow(Hwnd h);
    bool subclassDlgItem(int id, Wnd* parent);
    Hwnd unsubclassWindow();
    // Makes this object refer to the window without getting its messages.
    void attach(Hwnd h);
    Hwnd detach();

    // Identity and family.
    WindowKind kind() const;
    int getDlgCtrlID() const;
    void setDlgCtrlID(int id);
    Wnd* getParent() const;
    Wnd* getOwner() const;
    void setOwner(Wnd* owner);
    Wnd* getTopLevelParent() const;
    Wnd* getDlgItem(int id) const;
    // The child window with the id, as T (null when absent or of another class).
    template <class T> T* dlgItem(int id) const { return dynamic_cast<T*>(getDlgItem(id)); }
    std::vector<Wnd*> children() const;

    // Text.
    void setWindowText(const std::wstring& text);
    std::wstring getWindowText() const;
    void setDlgItemText(int id, const std::wstring& text);
    std::wstring getDlgItemText(int id) const;

    // Style.
    unsigned getStyle() const;
    unsigned getExStyle() const;
    bool modifyStyle(unsigned remove, unsigned add);
    bool modifyStyleEx(unsigned remove, unsigned add);

    // Geometry.
    Rect getWindowRect() const;                          // screen coordinates
    Rect getClientRect() const;                          // (0, 0, client width, client height)
    void moveWindow(const Rect& r, bool repaint = true); // parent's client coordinates (screen for top-level)
    void moveWindow(int x, int y, int width, int height, bool repaint = true);
    void clientToScreen(Point& p) const;
    void clientToScreen(Rect& r) const;
    void screenToClient(Point& p) const;
    void screenToClient(Rect& r) const;
    // Centres a top-level window on another window (or the main window / the monitor).
    void centerWindow(Wnd* alternate = nullptr);

    // State.
    bool showWindow(int cmd);
    bool isWindowVisible() const;          // this window and all its parents are shown
    bool enableWindow(bool enable = true); // returns whether it was disabled before
    bool isWindowEnabled() const;
    Wnd* setFocus(); // returns the window that had the focus
    static Wnd* getFocus();
    Wnd* setCapture();
    static Wnd* getCapture();
    static bool releaseCapture();
    void invalidate(bool erase = true);
    void invalidateRect(const Rect* r, bool erase = true);
    // Paints now when anything of the window or its children is invalid.
    void updateWindow();
    void redrawWindow();
    void setRedraw(bool redraw);
    bool needsPaint() const;
    void setFont(const Font& font, bool redraw = true);
    const Font& getFont() const;

    // Icons of a window (dialogs set their small icon).
    Icon setIcon(const Icon& icon, bool big);
    Icon getIcon(bool big) const;

    // Messages.
    LResult sendMessage(unsigned msg, WParam wp = 0, LParam lp = 0);
    bool postMessage(unsigned msg, WParam wp = 0, LParam lp = 0);
    LResult sendDlgItemMessage(int id, unsigned msg, WParam wp = 0, LParam lp = 0);

    // Overridables of the class library.
    virtual LResult WindowProc(unsigned msg, WParam wp, LParam lp);
    virtual LResult DefWindowProc(unsigned msg, WParam wp, LParam lp);
    virtual bool PreTranslateMessage(Msg* msg);
    virtual void PreSubclassWindow();
    virtual bool OnCommand(WParam wp, LParam lp);
    virtual bool OnNotify(WParam wp, LParam lp, LResult* result);
    virtual void DrawItem(DrawItemStruct* dis);
    // Called after the window is gone (WM_DESTROY handled and detached).
    virtual void PostNcDestroy();

    // Passes the message being handled on to DefWindowProc (the class library's Default()).
    LResult Default();

    // ---- the message map -------------------------------------------------------------
    // General entry: handles msg; the handler's result is the message's result.
    using Handler = std::function<LResult(WParam, LParam)>;
    void onMessage(unsigned msg, Handler handler);
    // WM_COMMAND from a menu, accelerator or button with this id (any notification code
    // for menu items, BN_CLICKED for buttons).
    void onCommand(int id, std::function<void()> handler);
    void onCommandRange(int first, int last, std::function<void(int id)> handler);
    // WM_COMMAND with this notification code from the control with this id.
    void onControl(int code, int id, std::function<void()> handler);
    // WM_NOTIFY with this code from the control with this id.
    void onNotify(int code, int id, std::function<void(NotifyHeader*, LResult*)> handler);

    // Typed entries for the messages the plug-in handles.
    void onMouseMove(std::function<void(unsigned flags, Point p)> handler);
    void onLButtonDown(std::function<void(unsigned flags, Point p)> handler);
    void onLButtonUp(std::function<void(unsigned flags, Point p)> handler);
    void onLButtonDblClk(std::function<void(unsigned flags, Point p)> handler);
    void onRButtonDown(std::function<void(unsigned flags, Point p)> handler);
    void onRButtonUp(std::function<void(unsigned flags, Point p)> handler);
    void onMouseLeave(std::function<void()> handler);
    void onPaint(std::function<void()> handler);
    void onEraseBkgnd(std::function<bool(DC&)> handler);
    // All WM_CTLCOLOR* messages; the kind is CTLCOLOR_STATIC etc.; a null brush result
    // means the default colours.
    void onCtlColor(std::function<Brush*(DC&, Wnd* ctl, unsigned kind)> handler);
    void onHScroll(std::function<void(int code, int pos, Wnd* bar)> handler);
    void onVScroll(std::function<void(int code, int pos, Wnd* bar)> handler);
    void onSetCursor(std::function<bool(Wnd* wnd, int hitTest, unsigned mouseMsg)> handler);
    void onSetFocus(std::function<void(Wnd* oldWnd)> handler);
    void onKillFocus(std::function<void(Wnd* newWnd)> handler);
    void onCaptureChanged(std::function<void(Wnd* wnd)> handler);
    void onKeyDown(std::function<void(int vk)> handler);
    void onDestroy(std::function<void()> handler);
    void onDrawItem(std::function<void(int id, DrawItemStruct* dis)> handler);

protected:
    Hwnd hwnd_ = nullptr;

private:
    friend class WindowObj;
    friend struct WindowAccess;
    struct Entry {
        unsigned msg = 0;
        int code = 0;
        int first = 0;
        int last = -1;
        int kind = 0; // 0 message, 1 command, 2 control, 3 notify
        std::function<bool(WParam, LParam, LResult&)> fn;
    };
    bool dispatchEntries(unsigned msg, WParam wp, LParam lp, LResult& result);
    std::vector<Entry> entries_;
    bool ownsWindow_ = false; // created by createWindow / dialog creation
    bool subclassed_ = false;
    struct Current {
        unsigned msg = 0;
        WParam wp = 0;
        LParam lp = 0;
    };
    std::vector<Current> current_;
};

// ---- the message queue and pump ------------------------------------------------------

// True and the message when one is waiting (removed when remove is set).
bool peekMessage(Msg& msg, bool remove = true);
// Nothing to translate here (characters come with the key messages); kept for the loop's shape.
bool translateMessage(const Msg& msg);
LResult dispatchMessage(const Msg& msg);
// Offers the message to PreTranslateMessage of the target and its parents up to the
// top-level window; true when one of them took it.
bool preTranslate(Msg& msg);
// Takes every waiting message, offers it to preTranslate and dispatches it, then paints
// the windows that need it. Returns the number of messages dispatched.
int pumpMessages();
// Paints every visible window that is invalid (what the system does when the queue is empty).
void paintPending();
// Number of messages waiting.
std::size_t pendingMessages();

// ---- main window, mouse, keyboard ----------------------------------------------------

// The host's main window: created on first use as a visible frame covering the primary
// monitor's work area, caption "cadhost"; the host program may rename it.
Wnd* mainWindow();
// The application name (the caption of the class library's own messages).
void setAppName(const std::wstring& name);
const std::wstring& appName();

Point getCursorPos();
void setCursorPos(Point p);
// The cursor that shows now; setCursor returns the previous one.
Cursor setCursor(const Cursor& cursor);
Cursor getCursor();
// Asks for WM_MOUSELEAVE when the mouse leaves the window (TME_LEAVE).
bool trackMouseEvent(unsigned flags, Wnd* wnd, int hoverTime = 0);
// Whether a key or mouse button is held down (VK_LBUTTON, VK_SHIFT, ...).
bool isKeyDown(int vk);
void setKeyDown(int vk, bool down);

// The deepest visible window under a screen point that takes mouse input (disabled windows
// and statics without SS_NOTIFY let it through to their parent), or null.
Wnd* windowFromPoint(Point screen);

// ---- resetting ------------------------------------------------------------------------
// Destroys every window, empties the queue, forgets focus, capture, cursor and mouse
// state and the resource modules, and restores the default monitors, app name, screen,
// transcript and user (tests call it).
void resetUi();

} // namespace ui
