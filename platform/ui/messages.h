/*
 * Gives the UI layer one shared vocabulary: message and notification numbers, style bits, and the
 * structures that travel with messages. A Msg carries a message number and its two parameters. The
 * NmItemActivate, NmListView and NmDateTimeChange structures each begin with a NotifyHeader, so a
 * WM_NOTIFY receiver can read hdr.code first and then view the same pointer as the structure that
 * code implies. DrawItemStruct takes its ctlType, itemAction and itemState from the ODT_, ODA_ and
 * ODS_ groups. Several groups are packed fields rather than independent bits, so they must be read
 * through their masks.
 */
#pragma once
// Message numbers, notification codes, window and control styles, and the
// structures that messages carry. The numbers are those of the Windows user
// interface, so that code written against them reads the same here.

#include "ui/types.h"

#include <string>

namespace ui {

class WindowObj;
using Hwnd = WindowObj*; // a window as the system knows it; null = none
// A forward declaration is enough here because DrawItemStruct only holds a pointer to a DC.
class DC;

// ---- window messages -------------------------------------------------------
constexpr unsigned WM_NULL = 0x0000;
constexpr unsigned WM_CREATE = 0x0001;
constexpr unsigned WM_DESTROY = 0x0002;
constexpr unsigned WM_MOVE = 0x0003;
constexpr unsigned WM_SIZE = 0x0005;
constexpr unsigned WM_SETFOCUS = 0x0007;
constexpr unsigned WM_KILLFOCUS = 0x0008;
constexpr unsigned WM_ENABLE = 0x000A;
constexpr unsigned WM_SETREDRAW = 0x000B;
constexpr unsigned WM_SETTEXT = 0x000C;
constexpr unsigned WM_PAINT = 0x000F;
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_ERASEBKGND = 0x0014;
constexpr unsigned WM_SHOWWINDOW = 0x0018;
constexpr unsigned WM_SETCURSOR = 0x0020;
constexpr unsigned WM_DRAWITEM = 0x002B;
constexpr unsigned WM_NOTIFY = 0x004E;
constexpr unsigned WM_NCLBUTTONDOWN = 0x00A1;
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_CHAR = 0x0102;
constexpr unsigned WM_INITDIALOG = 0x0110;
constexpr unsigned WM_COMMAND = 0x0111;
constexpr unsigned WM_HSCROLL = 0x0114;
constexpr unsigned WM_VSCROLL = 0x0115;
constexpr unsigned WM_CTLCOLOREDIT = 0x0133;
constexpr unsigned WM_CTLCOLORLISTBOX = 0x0134;
constexpr unsigned WM_CTLCOLORBTN = 0x0135;
constexpr unsigned WM_CTLCOLORDLG = 0x0136;
constexpr unsigned WM_CTLCOLORSTATIC = 0x0138;
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_LBUTTONDBLCLK = 0x0203;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_CAPTURECHANGED = 0x0215;
constexpr unsigned WM_MOUSELEAVE = 0x02A3;
// WM_USER and WM_APP are the first numbers of the ranges left free for a program's own messages,
// so private messages are written as WM_USER + n or WM_APP + n.
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_APP = 0x8000;
// The host's keep-focus query: a modeless window that answers non-zero keeps the
// keyboard focus while the host works.
constexpr unsigned WM_ACAD_KEEPFOCUS = 0x7101;

// ---- control messages --------------------------------------------------------
constexpr unsigned BM_GETCHECK = 0x00F0;
// BM_GETCHECK and BM_SETCHECK carry one of the BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
// values below.
constexpr unsigned BM_SETCHECK = 0x00F1;
constexpr unsigned BM_GETSTATE = 0x00F2;
constexpr unsigned BM_SETSTATE = 0x00F3;
constexpr unsigned BM_SETSTYLE = 0x00F4;
constexpr unsigned BM_CLICK = 0x00F5;
constexpr unsigned EM_GETSEL = 0x00B0;
constexpr unsigned EM_SETSEL = 0x00B1;
constexpr unsigned EM_SCROLLCARET = 0x00B7;
constexpr unsigned EM_REPLACESEL = 0x00C2;
constexpr unsigned EM_LIMITTEXT = 0x00C5;

// ---- WM_COMMAND notification codes ------------------------------------------
constexpr int BN_CLICKED = 0;
constexpr int BN_DOUBLECLICKED = 5;
constexpr int BN_SETFOCUS = 6;
constexpr int BN_KILLFOCUS = 7;
constexpr int EN_SETFOCUS = 0x0100;
constexpr int EN_KILLFOCUS = 0x0200;
constexpr int EN_CHANGE = 0x0300;
constexpr int EN_UPDATE = 0x0400;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_DBLCLK = 2;
constexpr int CBN_SETFOCUS = 3;
constexpr int CBN_KILLFOCUS = 4;
constexpr int CBN_EDITCHANGE = 5;
constexpr int CBN_EDITUPDATE = 6;
constexpr int CBN_DROPDOWN = 7;
constexpr int CBN_CLOSEUP = 8;
constexpr int CBN_SELENDOK = 9;
// Notification codes overlap between control kinds: CBN_SELCHANGE and LBN_SELCHANGE are both 1,
// and BN_CLICKED and STN_CLICKED are both 0. A WM_COMMAND handler therefore has to know which
// control sent the code, not just the code.
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;
constexpr int LBN_SETFOCUS = 4;
constexpr int LBN_KILLFOCUS = 5;
constexpr int STN_CLICKED = 0;
constexpr int STN_DBLCLK = 1;

// ---- WM_NOTIFY codes ---------------------------------------------------------
constexpr int NM_CLICK = -2;
// WM_NOTIFY codes are negative ints, compared against NotifyHeader::code.
constexpr int NM_DBLCLK = -3;
constexpr int NM_RCLICK = -5;
constexpr int NM_SETFOCUS = -7;
constexpr int NM_KILLFOCUS = -8;
constexpr int LVN_ITEMCHANGING = -100;
constexpr int LVN_ITEMCHANGED = -101;
constexpr int LVN_COLUMNCLICK = -108;
constexpr int TCN_SELCHANGE = -551;
constexpr int TCN_SELCHANGING = -552;
constexpr int DTN_DATETIMECHANGE = -759;

// ---- scroll codes of WM_HSCROLL / WM_VSCROLL from sliders --------------------
constexpr int TB_LINEUP = 0;
constexpr int TB_LINEDOWN = 1;
constexpr int TB_PAGEUP = 2;
constexpr int TB_PAGEDOWN = 3;
constexpr int TB_THUMBPOSITION = 4;
// TB_THUMBTRACK arrives repeatedly while the thumb is dragged; TB_THUMBPOSITION and TB_ENDTRACK
// come when the drag ends.
constexpr int TB_THUMBTRACK = 5;
constexpr int TB_TOP = 6;
constexpr int TB_BOTTOM = 7;
constexpr int TB_ENDTRACK = 8;

// ---- window styles -------------------------------------------------------------
constexpr unsigned WS_POPUP = 0x80000000u;
constexpr unsigned WS_CHILD = 0x40000000u;
constexpr unsigned WS_VISIBLE = 0x10000000u;
constexpr unsigned WS_DISABLED = 0x08000000u;
constexpr unsigned WS_CLIPCHILDREN = 0x02000000u;
// WS_CAPTION is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000). A style with only WS_BORDER
// still gives a non-zero (style & WS_CAPTION), so a caption test must compare the result equal to
// WS_CAPTION.
constexpr unsigned WS_CAPTION = 0x00C00000u;
constexpr unsigned WS_BORDER = 0x00800000u;
constexpr unsigned WS_DLGFRAME = 0x00400000u;
constexpr unsigned WS_VSCROLL = 0x00200000u;
constexpr unsigned WS_HSCROLL = 0x00100000u;
constexpr unsigned WS_SYSMENU = 0x00080000u;
constexpr unsigned WS_THICKFRAME = 0x00040000u;
constexpr unsigned WS_GROUP = 0x00020000u;
constexpr unsigned WS_TABSTOP = 0x00010000u;
// Extended styles live in a separate word (ControlTemplate::exStyle). The value 0x200 would clash
// with BS_RIGHT and SS_CENTERIMAGE if it were mixed into the plain style.
constexpr unsigned WS_EX_CLIENTEDGE = 0x00000200u;

// Buttons.
constexpr unsigned BS_PUSHBUTTON = 0x0;
constexpr unsigned BS_DEFPUSHBUTTON = 0x1;
constexpr unsigned BS_CHECKBOX = 0x2;
constexpr unsigned BS_AUTOCHECKBOX = 0x3;
constexpr unsigned BS_RADIOBUTTON = 0x4;
constexpr unsigned BS_3STATE = 0x5;
constexpr unsigned BS_AUTO3STATE = 0x6;
constexpr unsigned BS_GROUPBOX = 0x7;
constexpr unsigned BS_AUTORADIOBUTTON = 0x9;
constexpr unsigned BS_OWNERDRAW = 0xB;
// The low four bits hold a single button type, not flags. BS_AUTORADIOBUTTON (0x9) contains bit
// 0x1 of BS_DEFPUSHBUTTON, so test the type with (style & BS_TYPEMASK) == value.
constexpr unsigned BS_TYPEMASK = 0xF;
constexpr unsigned BS_LEFT = 0x100;
constexpr unsigned BS_RIGHT = 0x200;
// BS_CENTER is BS_LEFT | BS_RIGHT, so alignment is read as (style & 0x300) and then compared with
// each value.
constexpr unsigned BS_CENTER = 0x300;
constexpr unsigned BS_MULTILINE = 0x2000;
constexpr unsigned BS_NOTIFY = 0x4000;
constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;
// BST_PUSHED and BST_FOCUS are bits that BM_GETSTATE may add on top of the check value in its low
// bits.
constexpr int BST_PUSHED = 4;
constexpr int BST_FOCUS = 8;

// Edits.
constexpr unsigned ES_LEFT = 0x0;
// ES_LEFT is zero, so left alignment means neither ES_CENTER nor ES_RIGHT is set; it cannot be
// tested with &.
constexpr unsigned ES_CENTER = 0x1;
constexpr unsigned ES_RIGHT = 0x2;
constexpr unsigned ES_MULTILINE = 0x4;
constexpr unsigned ES_PASSWORD = 0x20;
constexpr unsigned ES_AUTOHSCROLL = 0x80;
constexpr unsigned ES_READONLY = 0x800;
constexpr unsigned ES_NUMBER = 0x2000;

// Statics and pictures.
constexpr unsigned SS_LEFT = 0x0;
constexpr unsigned SS_CENTER = 0x1;
constexpr unsigned SS_RIGHT = 0x2;
constexpr unsigned SS_ICON = 0x3;
constexpr unsigned SS_BLACKRECT = 0x4;
constexpr unsigned SS_GRAYRECT = 0x5;
constexpr unsigned SS_WHITERECT = 0x6;
constexpr unsigned SS_BLACKFRAME = 0x7;
constexpr unsigned SS_GRAYFRAME = 0x8;
constexpr unsigned SS_WHITEFRAME = 0x9;
constexpr unsigned SS_OWNERDRAW = 0xD;
constexpr unsigned SS_BITMAP = 0xE;
constexpr unsigned SS_ETCHEDHORZ = 0x10;
constexpr unsigned SS_ETCHEDVERT = 0x11;
constexpr unsigned SS_ETCHEDFRAME = 0x12;
// The low five bits hold a single static type. For example, SS_ICON (0x3) & SS_RIGHT (0x2) is
// non-zero, so compare (style & SS_TYPEMASK) with the type; the flags from SS_NOPREFIX upward lie
// outside the mask.
constexpr unsigned SS_TYPEMASK = 0x1F;
constexpr unsigned SS_NOPREFIX = 0x80;
constexpr unsigned SS_NOTIFY = 0x100;
constexpr unsigned SS_CENTERIMAGE = 0x200;
constexpr unsigned SS_SUNKEN = 0x1000;

// Combo boxes.
constexpr unsigned CBS_SIMPLE = 0x1;
constexpr unsigned CBS_DROPDOWN = 0x2;
// CBS_DROPDOWNLIST (0x3) equals CBS_SIMPLE | CBS_DROPDOWN, so the low two bits hold one value and
// must be compared whole.
constexpr unsigned CBS_DROPDOWNLIST = 0x3;
constexpr unsigned CBS_OWNERDRAWFIXED = 0x10;
constexpr unsigned CBS_AUTOHSCROLL = 0x40;
constexpr unsigned CBS_SORT = 0x100;
constexpr unsigned CBS_HASSTRINGS = 0x200;

// List boxes.
constexpr unsigned LBS_NOTIFY = 0x1;
constexpr unsigned LBS_SORT = 0x2;
constexpr unsigned LBS_MULTIPLESEL = 0x8;
constexpr unsigned LBS_OWNERDRAWFIXED = 0x10;
constexpr unsigned LBS_HASSTRINGS = 0x40;
constexpr unsigned LBS_EXTENDEDSEL = 0x800;

// Report list controls.
constexpr unsigned LVS_REPORT = 0x1;
constexpr unsigned LVS_SINGLESEL = 0x4;
constexpr unsigned LVS_SHOWSELALWAYS = 0x8;
constexpr unsigned LVS_OWNERDRAWFIXED = 0x400;
constexpr unsigned LVS_NOCOLUMNHEADER = 0x4000;
constexpr unsigned LVS_NOSORTHEADER = 0x8000;
// LVS_EX_ values belong to the list's extended style word; LVS_EX_GRIDLINES shares the value 0x1
// with LVS_REPORT.
constexpr unsigned LVS_EX_GRIDLINES = 0x1;
constexpr unsigned LVS_EX_FULLROWSELECT = 0x20;
constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
// LVIS_ bits appear in uNewState and uOldState of NmListView and NmItemActivate, and LVIF_STATE in
// uChanged marks that the state changed.
constexpr unsigned LVIS_FOCUSED = 0x1;
constexpr unsigned LVIS_SELECTED = 0x2;
constexpr unsigned LVIF_STATE = 0x8;
constexpr unsigned LVNI_ALL = 0x0;
constexpr unsigned LVNI_FOCUSED = 0x1;
constexpr unsigned LVNI_SELECTED = 0x2;
constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
// Negative widths are requests rather than sizes: -1 fits the column to its contents, and -2 also
// makes room for the header text.
constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
// These bits are what LvHitTestInfo::flags reports for the hit point.
constexpr unsigned LVHT_NOWHERE = 0x1;
constexpr unsigned LVHT_ONITEMLABEL = 0x4;
constexpr unsigned LVHT_ABOVE = 0x8;
constexpr unsigned LVHT_BELOW = 0x10;

// Sliders, progress bars, date pickers.
constexpr unsigned TBS_HORZ = 0x0;
constexpr unsigned TBS_AUTOTICKS = 0x1;
constexpr unsigned TBS_VERT = 0x2;
constexpr unsigned PBS_SMOOTH = 0x1;
constexpr unsigned DTS_SHORTDATEFORMAT = 0x0;
constexpr unsigned DTS_LONGDATEFORMAT = 0x4;

// ---- owner drawing ---------------------------------------------------------------
constexpr unsigned ODT_LISTBOX = 2;
constexpr unsigned ODT_COMBOBOX = 3;
constexpr unsigned ODT_BUTTON = 4;
constexpr unsigned ODT_STATIC = 5;
constexpr unsigned ODT_LISTVIEW = 102;
constexpr unsigned ODA_DRAWENTIRE = 0x1;
constexpr unsigned ODA_SELECT = 0x2;
constexpr unsigned ODA_FOCUS = 0x4;
constexpr unsigned ODS_SELECTED = 0x1;
constexpr unsigned ODS_GRAYED = 0x2;
constexpr unsigned ODS_DISABLED = 0x4;
constexpr unsigned ODS_CHECKED = 0x8;
constexpr unsigned ODS_FOCUS = 0x10;

// Kinds passed to a control-colour handler.
constexpr unsigned CTLCOLOR_EDIT = 1;
constexpr unsigned CTLCOLOR_LISTBOX = 2;
constexpr unsigned CTLCOLOR_BTN = 3;
constexpr unsigned CTLCOLOR_DLG = 4;
constexpr unsigned CTLCOLOR_STATIC = 6;

// ---- showing, mouse, keys --------------------------------------------------------
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;
constexpr int SW_SHOWNA = 8;

// MK_ bits report the buttons and keys held down; in the Windows scheme they travel in wParam of
// mouse messages.
constexpr unsigned MK_LBUTTON = 0x1;
constexpr unsigned MK_RBUTTON = 0x2;
constexpr unsigned MK_SHIFT = 0x4;
constexpr unsigned MK_CONTROL = 0x8;

constexpr int HTTRANSPARENT = -1;
constexpr int HTCLIENT = 1;
constexpr int HTCAPTION = 2;

constexpr unsigned TME_HOVER = 0x1;
constexpr unsigned TME_LEAVE = 0x2;
// TME_CANCEL occupies the top bit and needs the unsigned suffix so the value stays positive.
constexpr unsigned TME_CANCEL = 0x80000000u;

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_PRIOR = 0x21;
constexpr int VK_NEXT = 0x22;
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_DELETE = 0x2E;
constexpr int VK_F1 = 0x70;

// ---- dialog results and message boxes --------------------------------------------
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
// A control id of -1 marks a control that no code looks up.
constexpr int IDC_STATIC = -1;

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
// A message box style packs three fields. For example, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2
// = 0x124 splits into & MB_TYPEMASK = 0x4, & MB_ICONMASK = 0x20 and & MB_DEFMASK = 0x100. Aliases
// such as MB_ICONSTOP and MB_ICONERROR give the same field value.
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_DEFBUTTON1 = 0x0;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFMASK = 0xF00;

// ---- popup menus ------------------------------------------------------------------
constexpr unsigned TPM_LEFTALIGN = 0x0;
constexpr unsigned TPM_LEFTBUTTON = 0x0;
constexpr unsigned TPM_RIGHTBUTTON = 0x2;
constexpr unsigned TPM_NONOTIFY = 0x80;
// With TPM_RETURNCMD set, the chosen command id becomes the return value of the call instead of
// being sent as WM_COMMAND.
constexpr unsigned TPM_RETURNCMD = 0x100;

// ---- structures ---------------------------------------------------------------------

// A queued or dispatched message.
struct Msg {
    Hwnd hwnd = nullptr;
    unsigned message = 0;
    // The meaning of wParam and lParam depends on message; for WM_NOTIFY, lParam holds a pointer.
    WParam wParam = 0;
    LParam lParam = 0;
    Point pt; // cursor position in screen coordinates when the message was made
};

// Header of every WM_NOTIFY; lParam of WM_NOTIFY points at it (or at a structure
// that begins with it).
struct NotifyHeader {
    Hwnd hwndFrom = nullptr;
    // idFrom is the sending control's id and code is one of the NM_, LVN_, TCN_ or DTN_ values
    // above.
    int idFrom = 0;
    int code = 0;
};

// NM_CLICK, NM_DBLCLK, NM_RCLICK of report lists.
struct NmItemActivate {
    NotifyHeader hdr;
    // -1 is the value used when the click hit no row.
    int iItem = -1;
    int iSubItem = -1;
    unsigned uNewState = 0;
    unsigned uOldState = 0;
    unsigned uChanged = 0;
    Point ptAction; // client coordinates of the list
    LParam lParam = 0;
    unsigned uKeyFlags = 0;
};

// LVN_ITEMCHANGED and LVN_COLUMNCLICK of report lists.
struct NmListView {
    NotifyHeader hdr;
    int iItem = -1;
    // For LVN_COLUMNCLICK, iSubItem is the clicked column.
    int iSubItem = 0;
    unsigned uNewState = 0;
    unsigned uOldState = 0;
    unsigned uChanged = 0;
    Point ptAction;
    LParam lParam = 0;
};

// A local calendar date and time (what a date picker holds).
struct SystemTime {
    // A default SystemTime is 1970-01-01 00:00:00.
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // The defaulted == compares all six fields in order, so two values are equal only when every
    // field matches.
    bool operator==(const SystemTime&) const = default;
    // Ordering by calendar value.
    long long key() const {
        // The multipliers 13, 32, 24, 60 and 60 each exceed their field's range, so larger keys
        // mean later times when every field is in range. Keys are not a count of seconds: one day
        // adds 86400, and one month adds 32 * 86400 = 2764800, which is more than the greatest
        // in-month span (day 31 23:59:59 minus day 1 0:00:00 = 2678399). A field out of range,
        // such as day 40, can break the order.
        return ((((static_cast<long long>(year) * 13 + month) * 32 + day) * 24 + hour) * 60 + minute) * 60 +
               second;
    }
};

// DTN_DATETIMECHANGE of date pickers.
struct NmDateTimeChange {
    NotifyHeader hdr;
    unsigned dwFlags = 0;
    SystemTime st;
};

// Report list hit test (client coordinates in, row / column out; -1 when none).
struct LvHitTestInfo {
    // pt is the input, in the list's client coordinates; flags, iItem and iSubItem are outputs.
    Point pt;
    unsigned flags = 0;
    int iItem = -1;
    int iSubItem = -1;
};

// What an owner-drawn control is asked to draw.
struct DrawItemStruct {
    unsigned ctlType = 0;
    int ctlID = 0;
    // itemID starts at -1 and stays there unless an item number is set.
    int itemID = -1;
    unsigned itemAction = ODA_DRAWENTIRE;
    unsigned itemState = 0;
    Hwnd hwndItem = nullptr;
    DC* dc = nullptr;
    Rect rcItem;
    // itemData is an item value carried through to the drawing code.
    LParam itemData = 0;
};

} // namespace ui
