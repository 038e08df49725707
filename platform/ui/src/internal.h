#pragma once
// Internals of the ui stand-in: the window object, control states and shared helpers.

#include "ui/controls.h"
#include "ui/gdi.h"
#include "ui/messages.h"
#include "ui/wnd.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct ControlState {
    virtual ~ControlState() = default;
};

struct ButtonState : ControlState {
    int check = BST_UNCHECKED;
    bool pushed = false;
    Icon icon;
    HBitmap bitmap;
};

struct EditState : ControlState {
    int selStart = 0;
    int selEnd = 0;
    int limit = 30000;
    wchar_t passwordChar = 0;
    int firstVisible = 0;
};

struct LabelState : ControlState {
    HBitmap bitmap;
    Icon icon;
};

struct Item {
    std::wstring text;
    LParam data = 0;
    bool selected = false;
};

struct ComboState : ControlState {
    std::vector<Item> items;
    int cur = -1;
    bool dropped = false;
    int dropHeight = 0; // height of the window with its list dropped
};

struct ListBoxState : ControlState {
    std::vector<Item> items;
    int cur = -1;
    int anchor = -1;
    int top = 0;
    int itemHeight = 0; // 0 = from the font
};

struct ListRow {
    std::vector<std::wstring> texts;
    LParam data = 0;
    unsigned state = 0;
};

struct ListCtrlState : ControlState {
    std::vector<ListColumn> columns;
    std::vector<ListRow> rows;
    unsigned exStyle = 0;
    int top = 0;
    int scrollX = 0; // pixels the columns are scrolled to the left (see listScrollX)
    int selectionMark = -1;
};

struct TabState : ControlState {
    std::vector<std::wstring> items;
    int cur = -1;
};

struct SliderState : ControlState {
    int min = 0;
    int max = 100;
    int pos = 0;
    int ticFreq = 1;
    int page = 10;
    int line = 1;
};

struct ProgressState : ControlState {
    int lower = 0;
    int upper = 100;
    int pos = 0;
    int step = 10;
    Color bar = noColor;
    Color bk = noColor;
};

struct DateState : ControlState {
    SystemTime time;
    std::optional<SystemTime> min;
    std::optional<SystemTime> max;
};

struct Tool {
    Hwnd tool = nullptr;
    int id = 0;
    Rect rect;
    std::wstring text;
};

struct TooltipState : ControlState {
    std::vector<Tool> tools;
    bool active = true;
    int delay = 500;
    Color textColor = 0;
    int maxWidth = -1;
    int relayed = 0;
};

struct TreeState : ControlState {
    std::wstring selected;
};

// Special behaviour of a window beyond its kind (the folder browser); returns true when
// it handled the message.
using SpecialProc = std::function<bool(Hwnd, unsigned, WParam, LParam, LResult&)>;

// Grants the stand-in's own code access to a Wnd's private parts.
struct WindowAccess {
    static void setHandle(Wnd& w, Hwnd h) { w.hwnd_ = h; }
    static void setOwns(Wnd& w, bool owns) { w.ownsWindow_ = owns; }
    static bool owns(const Wnd& w) { return w.ownsWindow_; }
};

class WindowObj {
public:
    WindowKind kind = WindowKind::frame;
    int id = 0;
    unsigned style = 0;
    unsigned exStyle = 0;
    std::wstring text;
    Rect rect; // parent's client coordinates, or screen for top-level windows
    WindowObj* parent = nullptr;
    WindowObj* owner = nullptr;
    std::vector<WindowObj*> children;
    Wnd* attached = nullptr;      // subclassing object (gets messages first)
    std::unique_ptr<Wnd> generic; // permanent wrapper for wndFromHandle
    Font font;
    bool hasFont = false;
    Icon bigIcon;
    Icon smallIcon;
    bool invalid = false;
    bool redraw = true;
    bool destroyed = false;
    bool trackLeave = false;
    int templateId = 0;
    bool announced = false; // "dialog shown" written to the transcript
    std::unique_ptr<ControlState> state;
    SpecialProc special;

    template <class T> T& as() { return *static_cast<T*>(state.get()); }
    template <class T> const T& as() const { return *static_cast<const T*>(state.get()); }
    bool isTopLevel() const { return parent == nullptr; }
    bool visibleFlag() const { return (style & WS_VISIBLE) != 0; }
    bool enabledFlag() const { return (style & WS_DISABLED) == 0; }
};

// Registry and messages (window.cpp).
Hwnd createWindowObj(WindowKind kind, const std::wstring& text, unsigned style, const Rect& rect, Hwnd parent,
                     int id, unsigned exStyle);
void destroyWindowObj(Hwnd h);
bool alive(Hwnd h);
LResult sendTo(Hwnd h, unsigned msg, WParam wp = 0, LParam lp = 0);
bool postTo(Hwnd h, unsigned msg, WParam wp = 0, LParam lp = 0);
// The behaviour of a window's kind (controls.cpp), and of every window (window.cpp).
LResult kindProc(Hwnd h, unsigned msg, WParam wp, LParam lp);
LResult genericProc(Hwnd h, unsigned msg, WParam wp, LParam lp);
// Notifications to the parent.
void notifyCommand(Hwnd ctl, int code);
LResult notifyParent(Hwnd ctl, NotifyHeader* hdr);
std::vector<Hwnd> topLevelWindows();

// Geometry helpers.
Rect nonClientInsets(const WindowObj& w); // left, top, right, bottom widths
Point clientOriginScreen(Hwnd h);
Rect clientRectOf(Hwnd h);
Rect windowRectScreen(Hwnd h);
bool visibleInTree(Hwnd h);
bool enabledInTree(Hwnd h);
const Font& fontOf(Hwnd h);
int fontPixelHeight(Hwnd h);

// Focus and input (window.cpp).
Hwnd focusHandle();
Hwnd setFocusHandle(Hwnd h);
Hwnd captureHandle();
void setCaptureHandle(Hwnd h);
// Delivers an input message: offered to PreTranslateMessage of the target and its parents,
// then dispatched; posted messages are handled afterwards.
void deliverInput(Hwnd target, unsigned msg, WParam wp, LParam lp);
// A person's mouse action at a screen point.
void mouseMove(Point screen);
void mouseButton(Point screen, unsigned downMsg, unsigned upMsg, bool doubleClick);
void keyPress(Hwnd target, int vk);
// Dialog keys (Enter, Esc, Tab, Space); true when consumed.
bool dialogKeys(Hwnd dialog, const Msg& msg);
Hwnd topLevelOf(Hwnd h);
bool takesFocus(Hwnd h);

// Painting (paint.cpp).
void paintWindowNow(Hwnd h);
void defaultPaint(Hwnd h, DC& dc);
void defaultErase(Hwnd h, DC& dc);
// Sets a DC up to paint the client area of h where h is painted now.
void preparePaintDC(Hwnd h, DC& dc);
// Colours a control gets from its parent (WM_CTLCOLOR*): text colour, background
// colour or none, the background mode; the brush returned, if any.
struct CtlColors {
    Color text = 0;
    Color back = noColor;
    int bkMode = OPAQUE;
    Brush brush;
    bool hasBrush = false;
};
CtlColors queryCtlColors(Hwnd ctl, unsigned ctlKind, DC& dc);

// Rows and layout of list-like controls (controls.cpp).
int listHeaderHeight(Hwnd h);
int listRowHeight(Hwnd h);
int listBoxItemHeight(Hwnd h);
int tabHeight(Hwnd h);
Rect listCellRect(Hwnd h, int row, int col); // label rectangle
// How far a report list's columns stand scrolled to the left: never past the point where the
// last column's right edge meets the client area's, so that narrower columns bring it back.
int listScrollX(Hwnd h);
// The column of a report list under the client x (-1: none).
int listColumnAt(Hwnd h, int x);
std::wstring dateText(const DateState& s, unsigned style);
bool parseDate(const std::wstring& text, SystemTime& out);
SystemTime localNow();

// Splits a script line into words; quoted texts are one word each and flagged; "#"
// outside quotes ends the line. In texts \" and \\ stand for " and \; with controlEscapes
// \n and \t stand for a line break and a tab; any other backslash is itself (Windows
// paths). False on an open quote.
bool tokenizeLine(const std::wstring& line, std::vector<std::wstring>& words, std::vector<bool>& quoted,
                  std::wstring& error, bool controlEscapes);
bool parseInt(const std::wstring& s, int& v);

// Text helpers.
std::wstring toWide(const std::string& utf8);
std::string toUtf8(const std::wstring& wide);
std::wstring colorText(Color c); // "#RRGGBB"
std::wstring lowerAscii(std::wstring s);
bool equalNoCase(const std::wstring& a, const std::wstring& b);

// User bookkeeping (user.cpp).
void noteNotTold(const std::wstring& what);
// Tells the listener of noteCannot of an action whose transcript line is written otherwise.
void tellCannot(const std::wstring& what);
void noteShown(Hwnd dialog);
// Offers a modeless dialog that has just been shown to the user (not while the user is
// acting on a dialog already).
void offerModelessDialog(Hwnd dialog);
void resetResourceChain();

} // namespace ui
