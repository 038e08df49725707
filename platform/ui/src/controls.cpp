// Controls: their class-library objects and the behaviour of their kinds.

#include "internal.h"

#include "os/clock.h"

#include <algorithm>
#include <cwctype>

namespace ui {

namespace {

template <class T> T* st(Hwnd h, WindowKind kind) {
    if (!alive(h) || h->kind != kind || !h->state) return nullptr;
    return &h->as<T>();
}

void invalidateNow(Hwnd h) {
    if (!alive(h)) return;
    h->invalid = true;
    paintWindowNow(h);
}

Point paramPoint(LParam lp) {
    return {xOfParam(lp), yOfParam(lp)};
}

bool isPushType(unsigned type) {
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

// Radio buttons of the group a radio belongs to (from the control with WS_GROUP up to the
// next one).
std::vector<Hwnd> radioGroup(Hwnd radio) {
    std::vector<Hwnd> group;
    if (!radio || !radio->parent) return group;
    auto& sib = radio->parent->children;
    auto it = std::find(sib.begin(), sib.end(), radio);
    if (it == sib.end()) return group;
    auto start = it;
    while (start != sib.begin() && !((*start)->style & WS_GROUP)) --start;
    for (auto i = start; i != sib.end(); ++i) {
        if (i != start && ((*i)->style & WS_GROUP)) break;
        Hwnd c = *i;
        if (c->kind == WindowKind::button) {
            unsigned t = c->style & BS_TYPEMASK;
            if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) group.push_back(c);
        }
    }
    return group;
}

// What a click on a button does (BM_CLICK, a released press, Space).
void buttonClicked(Hwnd h) {
    auto* s = st<ButtonState>(h, WindowKind::button);
    if (!s) return;
    unsigned type = h->style & BS_TYPEMASK;
    if (type == BS_AUTOCHECKBOX) {
        s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        h->invalid = true;
    } else if (type == BS_AUTO3STATE) {
        s->check = (s->check + 1) % 3;
        h->invalid = true;
    } else if (type == BS_AUTORADIOBUTTON) {
        for (Hwnd r : radioGroup(h)) {
            auto& rs = r->as<ButtonState>();
            int want = r == h ? BST_CHECKED : BST_UNCHECKED;
            if (rs.check != want) {
                rs.check = want;
                r->invalid = true;
            }
        }
    }
    notifyCommand(h, BN_CLICKED);
}

LResult buttonProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    auto& s = h->as<ButtonState>();
    unsigned type = h->style & BS_TYPEMASK;
    switch (msg) {
    case BM_GETCHECK:
        return s.check;
    case BM_SETCHECK:
        if (s.check != static_cast<int>(wp)) {
            s.check = static_cast<int>(wp);
            h->invalid = true;
        }
        return 0;
    case BM_GETSTATE: {
        unsigned r = static_cast<unsigned>(s.check);
        if (s.pushed) r |= BST_PUSHED;
        if (focusHandle() == h) r |= BST_FOCUS;
        return r;
    }
    case BM_SETSTATE:
        if (s.pushed != (wp != 0)) {
            s.pushed = wp != 0;
            invalidateNow(h);
        }
        return 0;
    case BM_SETSTYLE:
        h->style = (h->style & ~BS_TYPEMASK) | (static_cast<unsigned>(wp) & BS_TYPEMASK);
        if (lp) invalidateNow(h);
        return 0;
    case BM_CLICK:
        if (!enabledInTree(h)) return 0;
        sendTo(h, BM_SETSTATE, 1);
        sendTo(h, BM_SETSTATE, 0);
        buttonClicked(h);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (type == BS_GROUPBOX) return 0;
        if (focusHandle() != h) setFocusHandle(h);
        setCaptureHandle(h);
        if (!s.pushed) {
            s.pushed = true;
            invalidateNow(h);
        }
        if (msg == WM_LBUTTONDBLCLK && (type == BS_OWNERDRAW || type == BS_AUTORADIOBUTTON ||
                                        type == BS_RADIOBUTTON || (h->style & BS_NOTIFY)))
            notifyCommand(h, BN_DOUBLECLICKED);
        return 0;
    case WM_LBUTTONUP: {
        bool was = s.pushed;
        if (captureHandle() == h) setCaptureHandle(nullptr);
        if (s.pushed) {
            s.pushed = false;
            invalidateNow(h);
        }
        if (was && clientRectOf(h).contains(paramPoint(lp))) buttonClicked(h);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (s.pushed && reinterpret_cast<Hwnd>(lp) != h) {
            s.pushed = false;
            invalidateNow(h);
        }
        return 0;
    case WM_KEYUP:
        if (wp == VK_SPACE && type != BS_GROUPBOX) buttonClicked(h);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        h->invalid = true;
        if (h->style & BS_NOTIFY) notifyCommand(h, msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        if (msg == WM_KILLFOCUS && s.pushed && isPushType(type)) {
            s.pushed = false;
            h->invalid = true;
        }
        return 0;
    default:
        return genericProc(h, msg, wp, lp);
    }
}

void editChanged(Hwnd h) {
    notifyCommand(h, EN_UPDATE);
    notifyCommand(h, EN_CHANGE);
}

LResult editProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    auto& s = h->as<EditState>();
    int len = static_cast<int>(h->text.size());
    switch (msg) {
    case WM_SETTEXT:
        h->text = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
        s.selStart = s.selEnd = 0;
        s.firstVisible = 0;
        h->invalid = true;
        editChanged(h);
        return 1;
    case EM_SETSEL: {
        int a = static_cast<int>(static_cast<std::intptr_t>(wp));
        int b = static_cast<int>(lp);
        if (a < 0) {
            s.selStart = s.selEnd = std::clamp(s.selEnd, 0, len);
        } else {
            if (b < 0 || b > len) b = len;
            a = std::min(a, len);
            s.selStart = std::min(a, b);
            s.selEnd = std::max(a, b);
        }
        h->invalid = true;
        return 0;
    }
    case EM_GETSEL:
        return makeLong(s.selStart, s.selEnd);
    case EM_REPLACESEL: {
        std::wstring ins = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
        int a = std::clamp(s.selStart, 0, len), b = std::clamp(s.selEnd, 0, len);
        std::wstring t = h->text.substr(0, a) + ins + h->text.substr(b);
        if (static_cast<int>(t.size()) > s.limit) return 0;
        h->text = t;
        s.selStart = s.selEnd = a + static_cast<int>(ins.size());
        h->invalid = true;
        editChanged(h);
        return 0;
    }
    case EM_LIMITTEXT:
        s.limit = wp == 0 ? 0x7FFFFFFE : static_cast<int>(wp);
        return 0;
    case EM_SCROLLCARET: {
        // The caret is the selection's end; show it within the client width.
        int h8 = fontPixelHeight(h);
        int width = std::max(1, clientRectOf(h).width() - 4);
        int caret = std::clamp(s.selEnd, 0, len);
        if (caret < s.firstVisible) s.firstVisible = caret;
        while (s.firstVisible < caret &&
               textWidth(h->text.substr(static_cast<std::size_t>(s.firstVisible),
                                        static_cast<std::size_t>(caret - s.firstVisible)),
                         h8) > width)
            ++s.firstVisible;
        return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (focusHandle() != h) setFocusHandle(h);
        return 0;
    case WM_SETFOCUS:
        notifyCommand(h, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        notifyCommand(h, EN_KILLFOCUS);
        return 0;
    case WM_CHAR: {
        if (h->style & ES_READONLY) return 0;
        wchar_t c = static_cast<wchar_t>(wp);
        if (c == 8) {
            if (s.selStart == s.selEnd && s.selStart > 0) --s.selStart;
            std::wstring empty;
            sendTo(h, EM_REPLACESEL, 1, reinterpret_cast<LParam>(empty.c_str()));
        } else if (c >= 32) {
            if ((h->style & ES_NUMBER) && !(c >= L'0' && c <= L'9')) return 0;
            std::wstring one(1, c);
            sendTo(h, EM_REPLACESEL, 1, reinterpret_cast<LParam>(one.c_str()));
        }
        return 0;
    }
    default:
        return genericProc(h, msg, wp, lp);
    }
}

LResult labelProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_LBUTTONUP:
        if (h->style & SS_NOTIFY) notifyCommand(h, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (h->style & SS_NOTIFY) notifyCommand(h, STN_DBLCLK);
        return 0;
    default:
        return genericProc(h, msg, wp, lp);
    }
}

bool isDropDownList(Hwnd h) {
    return (h->style & 0x3) == CBS_DROPDOWNLIST;
}

LResult comboProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_SETTEXT:
        // A drop-down list shows only its items.
        if (isDropDownList(h)) return 0;
        h->text = lp ? reinterpret_cast<const wchar_t*>(lp) : L"";
        h->invalid = true;
        return 1;
    case WM_LBUTTONDOWN:
        if (focusHandle() != h) setFocusHandle(h);
        return 0;
    case WM_SETFOCUS:
        notifyCommand(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        h->as<ComboState>().dropped = false;
        notifyCommand(h, CBN_KILLFOCUS);
        return 0;
    default:
        return genericProc(h, msg, wp, lp);
    }
}

bool multiSel(Hwnd h) {
    return (h->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

LResult listBoxProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    auto& s = h->as<ListBoxState>();
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (focusHandle() != h) setFocusHandle(h);
        Point p = paramPoint(lp);
        int ih = listBoxItemHeight(h);
        int idx = s.top + p.y / std::max(1, ih);
        if (p.y < 0 || idx < 0 || idx >= static_cast<int>(s.items.size())) return 0;
        bool changed = false;
        if (multiSel(h)) {
            bool ctrl = (wp & MK_CONTROL) != 0;
            bool shift = (wp & MK_SHIFT) != 0;
            if ((h->style & LBS_MULTIPLESEL) || ctrl) {
                s.items[static_cast<std::size_t>(idx)].selected =
                    !s.items[static_cast<std::size_t>(idx)].selected;
                changed = true;
                s.anchor = idx;
            } else if (shift && s.anchor >= 0) {
                int a = std::min(s.anchor, idx), b = std::max(s.anchor, idx);
                for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
                    bool want = i >= a && i <= b;
                    if (s.items[static_cast<std::size_t>(i)].selected != want) changed = true;
                    s.items[static_cast<std::size_t>(i)].selected = want;
                }
            } else {
                for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
                    bool want = i == idx;
                    if (s.items[static_cast<std::size_t>(i)].selected != want) changed = true;
                    s.items[static_cast<std::size_t>(i)].selected = want;
                }
                s.anchor = idx;
            }
            s.cur = idx;
        } else {
            changed = s.cur != idx;
            s.cur = idx;
        }
        h->invalid = true;
        if (changed && (h->style & LBS_NOTIFY)) notifyCommand(h, LBN_SELCHANGE);
        if (msg == WM_LBUTTONDBLCLK && (h->style & LBS_NOTIFY)) notifyCommand(h, LBN_DBLCLK);
        return 0;
    }
    case WM_SETFOCUS:
        if (h->style & LBS_NOTIFY) notifyCommand(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (h->style & LBS_NOTIFY) notifyCommand(h, LBN_KILLFOCUS);
        return 0;
    default:
        return genericProc(h, msg, wp, lp);
    }
}

// Report list: sets the selection as a click on a row does and tells the parent.
void listSelectByClick(Hwnd h, int row, unsigned keys) {
    auto& s = h->as<ListCtrlState>();
    bool single = (h->style & LVS_SINGLESEL) != 0;
    int n = static_cast<int>(s.rows.size());
    std::vector<unsigned> before(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        before[static_cast<std::size_t>(i)] = s.rows[static_cast<std::size_t>(i)].state;
    if (row < 0) {
        for (auto& r : s.rows) r.state &= ~LVIS_SELECTED;
    } else if (!single && (keys & MK_CONTROL)) {
        s.rows[static_cast<std::size_t>(row)].state ^= LVIS_SELECTED;
        s.selectionMark = row;
    } else if (!single && (keys & MK_SHIFT) && s.selectionMark >= 0) {
        int a = std::min(s.selectionMark, row), b = std::max(s.selectionMark, row);
        for (int i = 0; i < n; ++i) {
            if (i >= a && i <= b)
                s.rows[static_cast<std::size_t>(i)].state |= LVIS_SELECTED;
            else
                s.rows[static_cast<std::size_t>(i)].state &= ~LVIS_SELECTED;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (i == row)
                s.rows[static_cast<std::size_t>(i)].state |= LVIS_SELECTED;
            else
                s.rows[static_cast<std::size_t>(i)].state &= ~LVIS_SELECTED;
        }
        s.selectionMark = row;
    }
    if (row >= 0) {
        for (auto& r : s.rows) r.state &= ~LVIS_FOCUSED;
        s.rows[static_cast<std::size_t>(row)].state |= LVIS_FOCUSED;
    }
    for (int i = 0; i < n && i < static_cast<int>(s.rows.size()); ++i) {
        unsigned now = s.rows[static_cast<std::size_t>(i)].state;
        unsigned was = before[static_cast<std::size_t>(i)];
        if (now == was) continue;
        h->invalid = true;
        NmListView nm;
        nm.hdr.code = LVN_ITEMCHANGED;
        nm.iItem = i;
        nm.uNewState = now;
        nm.uOldState = was;
        nm.uChanged = LVIF_STATE;
        nm.lParam = s.rows[static_cast<std::size_t>(i)].data;
        notifyParent(h, &nm.hdr);
        if (!alive(h)) return;
    }
}

struct ListClick {
    bool pending = false;
    bool header = false;
    LvHitTestInfo hit;
    Point p;
    unsigned keys = 0;
};

ListClick& listClick() {
    static ListClick c;
    return c;
}

LResult listCtrlProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        if (focusHandle() != h) setFocusHandle(h);
        if (!alive(h)) return 0;
        Point p = paramPoint(lp);
        ListCtrl* lc = static_cast<ListCtrl*>(wndFromHandle(h));
        ListClick& c = listClick();
        c = ListClick{};
        c.p = p;
        c.keys = static_cast<unsigned>(wp);
        if (p.y < lc->headerHeight()) {
            c.header = true;
            c.pending = msg == WM_LBUTTONDOWN;
            c.hit.pt = p;
            c.hit.iSubItem = listColumnAt(h, p.x);
            return 0;
        }
        c.hit.pt = p;
        lc->subItemHitTest(&c.hit);
        int row = c.hit.iItem;
        bool full = (h->as<ListCtrlState>().exStyle & LVS_EX_FULLROWSELECT) != 0;
        // Without full-row selection only the first column's label selects a row.
        if (row >= 0 && !full && c.hit.iSubItem != 0) row = -1;
        if (msg != WM_RBUTTONDOWN || row >= 0) listSelectByClick(h, row, c.keys);
        if (!alive(h)) return 0;
        if (msg == WM_LBUTTONDBLCLK) {
            NmItemActivate nm;
            nm.hdr.code = NM_DBLCLK;
            nm.iItem = c.hit.iItem;
            nm.iSubItem = c.hit.iSubItem;
            nm.ptAction = p;
            nm.uKeyFlags = c.keys;
            notifyParent(h, &nm.hdr);
            return 0;
        }
        c.pending = true;
        return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        ListClick c = listClick();
        listClick() = ListClick{};
        if (!c.pending) return 0;
        if (c.header) {
            if (c.hit.iSubItem < 0) return 0;
            NmListView nm;
            nm.hdr.code = LVN_COLUMNCLICK;
            nm.iItem = -1;
            nm.iSubItem = c.hit.iSubItem;
            nm.ptAction = c.p;
            notifyParent(h, &nm.hdr);
            return 0;
        }
        NmItemActivate nm;
        nm.hdr.code = msg == WM_RBUTTONUP ? NM_RCLICK : NM_CLICK;
        nm.iItem = c.hit.iItem;
        nm.iSubItem = c.hit.iSubItem;
        nm.ptAction = c.p;
        nm.uKeyFlags = c.keys;
        if (c.hit.iItem >= 0 && alive(h))
            nm.lParam = h->as<ListCtrlState>().rows[static_cast<std::size_t>(c.hit.iItem)].data;
        notifyParent(h, &nm.hdr);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        NotifyHeader hdr;
        hdr.code = msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS;
        notifyParent(h, &hdr);
        return 0;
    }
    default:
        return genericProc(h, msg, wp, lp);
    }
}

LResult tabProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_LBUTTONDOWN: {
        if (focusHandle() != h) setFocusHandle(h);
        Point p = paramPoint(lp);
        TabCtrl* tc = static_cast<TabCtrl*>(wndFromHandle(h));
        auto& s = h->as<TabState>();
        for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
            Rect r;
            if (!tc->getItemRect(i, r) || !r.contains(p)) continue;
            if (i == s.cur) return 0;
            NotifyHeader changing;
            changing.code = TCN_SELCHANGING;
            if (notifyParent(h, &changing) != 0) return 0; // vetoed
            if (!alive(h)) return 0;
            s.cur = i;
            h->invalid = true;
            NotifyHeader changed;
            changed.code = TCN_SELCHANGE;
            notifyParent(h, &changed);
            return 0;
        }
        return 0;
    }
    default:
        return genericProc(h, msg, wp, lp);
    }
}

LResult focusingProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_LBUTTONDOWN) {
        if (focusHandle() != h) setFocusHandle(h);
        return 0;
    }
    return genericProc(h, msg, wp, lp);
}

LResult dialogProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_INITDIALOG:
        return 1;
    case WM_COMMAND:
        return 0;
    default:
        return genericProc(h, msg, wp, lp);
    }
}

} // namespace

LResult kindProc(Hwnd h, unsigned msg, WParam wp, LParam lp) {
    if (!alive(h)) return 0;
    if (h->special) {
        LResult r = 0;
        SpecialProc special = h->special;
        if (special(h, msg, wp, lp, r)) return r;
    }
    if (msg == WM_PAINT) {
        DC dc;
        preparePaintDC(h, dc);
        defaultPaint(h, dc);
        h->invalid = false;
        return 0;
    }
    if (msg == WM_ERASEBKGND) {
        if (auto* dc = reinterpret_cast<DC*>(wp)) defaultErase(h, *dc);
        return 1;
    }
    switch (h->kind) {
    case WindowKind::button:
        return buttonProc(h, msg, wp, lp);
    case WindowKind::edit:
        return editProc(h, msg, wp, lp);
    case WindowKind::label:
        return labelProc(h, msg, wp, lp);
    case WindowKind::comboBox:
        return comboProc(h, msg, wp, lp);
    case WindowKind::listBox:
        return listBoxProc(h, msg, wp, lp);
    case WindowKind::listCtrl:
        return listCtrlProc(h, msg, wp, lp);
    case WindowKind::tabCtrl:
        return tabProc(h, msg, wp, lp);
    case WindowKind::slider:
    case WindowKind::datePicker:
    case WindowKind::tree:
        return focusingProc(h, msg, wp, lp);
    case WindowKind::dialog:
        return dialogProc(h, msg, wp, lp);
    default:
        return genericProc(h, msg, wp, lp);
    }
}

// ---- layout helpers -----------------------------------------------------------------------

int listHeaderHeight(Hwnd h) {
    if (!alive(h) || (h->style & LVS_NOCOLUMNHEADER)) return 0;
    return fontPixelHeight(h) + 8;
}
int listRowHeight(Hwnd h) {
    return fontPixelHeight(h) + 4;
}
int listBoxItemHeight(Hwnd h) {
    auto* s = st<ListBoxState>(h, WindowKind::listBox);
    if (s && s->itemHeight > 0) return s->itemHeight;
    return fontPixelHeight(h) + 4;
}
int tabHeight(Hwnd h) {
    return fontPixelHeight(h) + 8;
}

int listScrollX(Hwnd h) {
    auto* s = st<ListCtrlState>(h, WindowKind::listCtrl);
    if (!s) return 0;
    int total = 0;
    for (const auto& c : s->columns) total += c.width;
    return std::clamp(s->scrollX, 0, std::max(0, total - clientRectOf(h).width()));
}

int listColumnAt(Hwnd h, int x) {
    auto* s = st<ListCtrlState>(h, WindowKind::listCtrl);
    if (!s) return -1;
    int left = -listScrollX(h);
    for (int i = 0; i < static_cast<int>(s->columns.size()); ++i) {
        const int w = s->columns[static_cast<std::size_t>(i)].width;
        if (x >= left && x < left + w) return i;
        left += w;
    }
    return -1;
}

Rect listCellRect(Hwnd h, int row, int col) {
    auto* s = st<ListCtrlState>(h, WindowKind::listCtrl);
    if (!s) return {};
    int x = -listScrollX(h);
    for (int i = 0; i < col && i < static_cast<int>(s->columns.size()); ++i)
        x += s->columns[static_cast<std::size_t>(i)].width;
    int w = col < static_cast<int>(s->columns.size()) ? s->columns[static_cast<std::size_t>(col)].width : 0;
    int y = listHeaderHeight(h) + (row - s->top) * listRowHeight(h);
    return Rect{x, y, x + w, y + listRowHeight(h)};
}

// ---- Button ---------------------------------------------------------------------------------

int Button::getCheck() const {
    return static_cast<int>(sendTo(hwnd_, BM_GETCHECK));
}
void Button::setCheck(int state) {
    sendTo(hwnd_, BM_SETCHECK, static_cast<WParam>(state));
}
unsigned Button::getState() const {
    return static_cast<unsigned>(sendTo(hwnd_, BM_GETSTATE));
}
void Button::setState(bool pushed) {
    sendTo(hwnd_, BM_SETSTATE, pushed ? 1 : 0);
}
unsigned Button::getButtonStyle() const {
    return alive(hwnd_) ? (hwnd_->style & BS_TYPEMASK) : 0;
}
void Button::setButtonStyle(unsigned style, bool redraw) {
    sendTo(hwnd_, BM_SETSTYLE, style, redraw ? 1 : 0);
}
void Button::click() {
    sendTo(hwnd_, BM_CLICK);
}
void Button::setIcon(const Icon& icon) {
    if (auto* s = st<ButtonState>(hwnd_, WindowKind::button)) {
        s->icon = icon;
        hwnd_->invalid = true;
    }
}
Icon Button::getIcon() const {
    auto* s = st<ButtonState>(hwnd_, WindowKind::button);
    return s ? s->icon : Icon{};
}
void Button::setBitmap(HBitmap bitmap) {
    if (auto* s = st<ButtonState>(hwnd_, WindowKind::button)) {
        s->bitmap = std::move(bitmap);
        hwnd_->invalid = true;
    }
}

// ---- Edit -------------------------------------------------------------------------------------

void Edit::setSel(int start, int end, bool noScroll) {
    sendTo(hwnd_, EM_SETSEL, static_cast<WParam>(static_cast<std::intptr_t>(start)), end);
    if (!noScroll) sendTo(hwnd_, EM_SCROLLCARET);
}
void Edit::getSel(int& start, int& end) const {
    auto* s = st<EditState>(hwnd_, WindowKind::edit);
    start = s ? s->selStart : 0;
    end = s ? s->selEnd : 0;
}
void Edit::replaceSel(const std::wstring& text, bool canUndo) {
    sendTo(hwnd_, EM_REPLACESEL, canUndo ? 1 : 0, reinterpret_cast<LParam>(text.c_str()));
}
void Edit::limitText(int chars) {
    sendTo(hwnd_, EM_LIMITTEXT, static_cast<WParam>(std::max(0, chars)));
}
int Edit::getLimitText() const {
    auto* s = st<EditState>(hwnd_, WindowKind::edit);
    return s ? s->limit : 0;
}
void Edit::setReadOnly(bool readOnly) {
    if (readOnly)
        modifyStyle(0, ES_READONLY);
    else
        modifyStyle(ES_READONLY, 0);
}
void Edit::setPasswordChar(wchar_t c) {
    if (auto* s = st<EditState>(hwnd_, WindowKind::edit)) {
        s->passwordChar = c;
        if (c)
            hwnd_->style |= ES_PASSWORD;
        else
            hwnd_->style &= ~ES_PASSWORD;
        hwnd_->invalid = true;
    }
}
wchar_t Edit::getPasswordChar() const {
    auto* s = st<EditState>(hwnd_, WindowKind::edit);
    if (!s) return 0;
    if (s->passwordChar) return s->passwordChar;
    return (hwnd_->style & ES_PASSWORD) ? L'●' : 0;
}
void Edit::scrollCaret() {
    sendTo(hwnd_, EM_SCROLLCARET);
}
int Edit::firstVisibleChar() const {
    auto* s = st<EditState>(hwnd_, WindowKind::edit);
    return s ? s->firstVisible : 0;
}

// ---- Static -------------------------------------------------------------------------------------

HBitmap Static::setBitmap(HBitmap bitmap) {
    auto* s = st<LabelState>(hwnd_, WindowKind::label);
    if (!s) return nullptr;
    HBitmap old = s->bitmap;
    s->bitmap = std::move(bitmap);
    hwnd_->invalid = true;
    return old;
}
HBitmap Static::getBitmap() const {
    auto* s = st<LabelState>(hwnd_, WindowKind::label);
    return s ? s->bitmap : nullptr;
}
Icon Static::setIcon(const Icon& icon) {
    auto* s = st<LabelState>(hwnd_, WindowKind::label);
    if (!s) return {};
    Icon old = s->icon;
    s->icon = icon;
    hwnd_->invalid = true;
    return old;
}
Icon Static::getIcon() const {
    auto* s = st<LabelState>(hwnd_, WindowKind::label);
    return s ? s->icon : Icon{};
}

// ---- ComboBox ------------------------------------------------------------------------------------

namespace {

int sortedPosition(const std::vector<Item>& items, const std::wstring& text) {
    auto lower = lowerAscii(text);
    int i = 0;
    for (; i < static_cast<int>(items.size()); ++i)
        if (lowerAscii(items[static_cast<std::size_t>(i)].text) > lower) break;
    return i;
}

int findIn(const std::vector<Item>& items, int startAfter, const std::wstring& text, bool exact) {
    int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    std::wstring want = lowerAscii(text);
    int start = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        std::wstring have = lowerAscii(items[static_cast<std::size_t>(i)].text);
        if (exact ? have == want : have.rfind(want, 0) == 0) return i;
    }
    return -1;
}

} // namespace

int ComboBox::addString(const std::wstring& text) {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s) return -1;
    int pos = (hwnd_->style & CBS_SORT) ? sortedPosition(s->items, text) : static_cast<int>(s->items.size());
    return insertString(pos, text);
}
int ComboBox::insertString(int index, const std::wstring& text) {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s) return -1;
    int n = static_cast<int>(s->items.size());
    if (index < 0) index = n;
    if (index > n) return -1;
    s->items.insert(s->items.begin() + index, Item{text, 0, false});
    if (s->cur >= index) ++s->cur;
    hwnd_->invalid = true;
    return index;
}
int ComboBox::deleteString(int index) {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return -1;
    s->items.erase(s->items.begin() + index);
    if (s->cur == index)
        s->cur = -1;
    else if (s->cur > index)
        --s->cur;
    if (s->cur < 0 && isDropDownList(hwnd_)) hwnd_->text.clear();
    hwnd_->invalid = true;
    return static_cast<int>(s->items.size());
}
void ComboBox::resetContent() {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s) return;
    s->items.clear();
    s->cur = -1;
    hwnd_->text.clear();
    hwnd_->invalid = true;
}
int ComboBox::getCount() const {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    return s ? static_cast<int>(s->items.size()) : -1;
}
int ComboBox::getCurSel() const {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    return s ? s->cur : -1;
}
int ComboBox::setCurSel(int index) {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s) return -1;
    if (index < 0 || index >= static_cast<int>(s->items.size())) {
        // No selection: the field shows nothing, the edit field of a drop-down included.
        s->cur = -1;
        hwnd_->text.clear();
        hwnd_->invalid = true;
        return -1;
    }
    s->cur = index;
    hwnd_->text = s->items[static_cast<std::size_t>(index)].text;
    hwnd_->invalid = true;
    return index;
}
std::wstring ComboBox::getLBText(int index) const {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return {};
    return s->items[static_cast<std::size_t>(index)].text;
}
int ComboBox::getLBTextLen(int index) const {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return -1;
    return static_cast<int>(s->items[static_cast<std::size_t>(index)].text.size());
}
int ComboBox::findString(int startAfter, const std::wstring& prefix) const {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    return s ? findIn(s->items, startAfter, prefix, false) : -1;
}
int ComboBox::findStringExact(int startAfter, const std::wstring& text) const {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    return s ? findIn(s->items, startAfter, text, true) : -1;
}
int ComboBox::selectString(int startAfter, const std::wstring& prefix) {
    int i = findString(startAfter, prefix);
    if (i >= 0) setCurSel(i);
    return i;
}
int ComboBox::setItemData(int index, LParam data) {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return -1;
    s->items[static_cast<std::size_t>(index)].data = data;
    return 0;
}
LParam ComboBox::getItemData(int index) const {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return -1;
    return s->items[static_cast<std::size_t>(index)].data;
}
bool ComboBox::setItemText(int index, const std::wstring& text) {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return false;
    s->items[static_cast<std::size_t>(index)].text = text;
    if (s->cur == index) hwnd_->text = text;
    hwnd_->invalid = true;
    return true;
}
bool ComboBox::getDroppedState() const {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    return s && s->dropped;
}
void ComboBox::showDropDown(bool show) {
    auto* s = st<ComboState>(hwnd_, WindowKind::comboBox);
    if (!s || s->dropped == show) return;
    s->dropped = show;
    notifyCommand(hwnd_, show ? CBN_DROPDOWN : CBN_CLOSEUP);
}

// ---- ListBox ----------------------------------------------------------------------------------------

int ListBox::addString(const std::wstring& text) {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s) return err;
    int pos = (hwnd_->style & LBS_SORT) ? sortedPosition(s->items, text) : static_cast<int>(s->items.size());
    return insertString(pos, text);
}
int ListBox::insertString(int index, const std::wstring& text) {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s) return err;
    int n = static_cast<int>(s->items.size());
    if (index < 0) index = n;
    if (index > n) return err;
    s->items.insert(s->items.begin() + index, Item{text, 0, false});
    if (s->cur >= index) ++s->cur;
    hwnd_->invalid = true;
    return index;
}
int ListBox::deleteString(int index) {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return err;
    s->items.erase(s->items.begin() + index);
    if (s->cur == index)
        s->cur = -1;
    else if (s->cur > index)
        --s->cur;
    hwnd_->invalid = true;
    return static_cast<int>(s->items.size());
}
void ListBox::resetContent() {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s) return;
    s->items.clear();
    s->cur = -1;
    s->top = 0;
    hwnd_->invalid = true;
}
int ListBox::getCount() const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    return s ? static_cast<int>(s->items.size()) : err;
}
int ListBox::getCurSel() const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    return s ? s->cur : err;
}
int ListBox::setCurSel(int index) {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s) return err;
    if (index < 0 || index >= static_cast<int>(s->items.size())) {
        s->cur = -1;
        hwnd_->invalid = true;
        return index < 0 ? err : err;
    }
    s->cur = index;
    if (multiSel(hwnd_)) s->items[static_cast<std::size_t>(index)].selected = true;
    hwnd_->invalid = true;
    return index;
}
int ListBox::getSel(int index) const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return err;
    if (multiSel(hwnd_)) return s->items[static_cast<std::size_t>(index)].selected ? 1 : 0;
    return s->cur == index ? 1 : 0;
}
int ListBox::setSel(int index, bool select) {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || !multiSel(hwnd_)) return err;
    if (index == -1) {
        for (auto& i : s->items) i.selected = select;
    } else {
        if (index < 0 || index >= static_cast<int>(s->items.size())) return err;
        s->items[static_cast<std::size_t>(index)].selected = select;
    }
    hwnd_->invalid = true;
    return 0;
}
int ListBox::getSelCount() const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || !multiSel(hwnd_)) return err;
    return static_cast<int>(
        std::count_if(s->items.begin(), s->items.end(), [](const Item& i) { return i.selected; }));
}
std::vector<int> ListBox::getSelItems() const {
    std::vector<int> out;
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s) return out;
    for (int i = 0; i < static_cast<int>(s->items.size()); ++i)
        if (getSel(i) > 0) out.push_back(i);
    return out;
}
std::wstring ListBox::getText(int index) const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return {};
    return s->items[static_cast<std::size_t>(index)].text;
}
int ListBox::getTextLen(int index) const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return err;
    return static_cast<int>(s->items[static_cast<std::size_t>(index)].text.size());
}
int ListBox::setItemData(int index, LParam data) {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return err;
    s->items[static_cast<std::size_t>(index)].data = data;
    return 0;
}
LParam ListBox::getItemData(int index) const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return err;
    return s->items[static_cast<std::size_t>(index)].data;
}
int ListBox::getItemHeight(int) const {
    return alive(hwnd_) ? listBoxItemHeight(hwnd_) : err;
}
int ListBox::setItemHeight(int, int height) {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || height <= 0 || height > 255) return err;
    s->itemHeight = height;
    hwnd_->invalid = true;
    return 0;
}
int ListBox::getTopIndex() const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    return s ? s->top : err;
}
int ListBox::setTopIndex(int index) {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s || index < 0 || index >= std::max(1, static_cast<int>(s->items.size()))) return err;
    s->top = index;
    hwnd_->invalid = true;
    return 0;
}
Rect ListBox::getItemRect(int index) const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    if (!s) return {};
    int ih = listBoxItemHeight(hwnd_);
    int y = (index - s->top) * ih;
    return Rect{0, y, clientRectOf(hwnd_).width(), y + ih};
}
int ListBox::findStringExact(int startAfter, const std::wstring& text) const {
    auto* s = st<ListBoxState>(hwnd_, WindowKind::listBox);
    return s ? findIn(s->items, startAfter, text, true) : err;
}

// ---- ListCtrl ------------------------------------------------------------------------------------------

int ListCtrl::insertColumn(int col, const std::wstring& heading, int format, int width) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || col < 0) return -1;
    int n = static_cast<int>(s->columns.size());
    if (col > n) col = n;
    if (width < 0) width = textWidth(heading, fontPixelHeight(hwnd_)) + 12;
    s->columns.insert(s->columns.begin() + col, ListColumn{heading, format, width});
    for (auto& r : s->rows)
        if (static_cast<int>(r.texts.size()) > col) r.texts.insert(r.texts.begin() + col, std::wstring());
    hwnd_->invalid = true;
    return col;
}
bool ListCtrl::deleteColumn(int col) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size())) return false;
    s->columns.erase(s->columns.begin() + col);
    for (auto& r : s->rows)
        if (static_cast<int>(r.texts.size()) > col) r.texts.erase(r.texts.begin() + col);
    hwnd_->invalid = true;
    return true;
}
int ListCtrl::getColumnCount() const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    return s ? static_cast<int>(s->columns.size()) : 0;
}
bool ListCtrl::getColumn(int col, ListColumn& out) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size())) return false;
    out = s->columns[static_cast<std::size_t>(col)];
    return true;
}
bool ListCtrl::setColumnText(int col, const std::wstring& heading) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size())) return false;
    s->columns[static_cast<std::size_t>(col)].text = heading;
    hwnd_->invalid = true;
    return true;
}
int ListCtrl::getColumnWidth(int col) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size())) return 0;
    return s->columns[static_cast<std::size_t>(col)].width;
}
bool ListCtrl::setColumnWidth(int col, int width) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size())) return false;
    int h = fontPixelHeight(hwnd_);
    auto& c = s->columns[static_cast<std::size_t>(col)];
    if (width == LVSCW_AUTOSIZE) {
        int widest = 0;
        for (const auto& r : s->rows)
            if (col < static_cast<int>(r.texts.size()))
                widest = std::max(widest, textWidth(r.texts[static_cast<std::size_t>(col)], h));
        width = widest + 12;
    } else if (width == LVSCW_AUTOSIZE_USEHEADER) {
        width = textWidth(c.text, h) + 12;
        if (col == static_cast<int>(s->columns.size()) - 1) {
            // The last column takes the rest of the client width when that is more.
            int others = 0;
            for (int i = 0; i < col; ++i) others += s->columns[static_cast<std::size_t>(i)].width;
            width = std::max(width, clientRectOf(hwnd_).width() - others);
        }
    }
    c.width = std::max(0, width);
    s->scrollX = listScrollX(hwnd_); // narrower columns scroll back
    hwnd_->invalid = true;
    return true;
}

int ListCtrl::insertItem(int row, const std::wstring& text) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0) return -1;
    int n = static_cast<int>(s->rows.size());
    if (row > n) row = n;
    ListRow r;
    r.texts.assign(std::max<std::size_t>(1, s->columns.size()), std::wstring());
    r.texts[0] = text;
    s->rows.insert(s->rows.begin() + row, r);
    if (s->selectionMark >= row) ++s->selectionMark;
    hwnd_->invalid = true;
    return row;
}
bool ListCtrl::deleteItem(int row) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0 || row >= static_cast<int>(s->rows.size())) return false;
    s->rows.erase(s->rows.begin() + row);
    if (s->selectionMark == row)
        s->selectionMark = -1;
    else if (s->selectionMark > row)
        --s->selectionMark;
    if (s->top >= static_cast<int>(s->rows.size()))
        s->top = std::max(0, static_cast<int>(s->rows.size()) - 1);
    hwnd_->invalid = true;
    return true;
}
bool ListCtrl::deleteAllItems() {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s) return false;
    s->rows.clear();
    s->top = 0;
    s->selectionMark = -1;
    hwnd_->invalid = true;
    return true;
}
int ListCtrl::getItemCount() const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    return s ? static_cast<int>(s->rows.size()) : 0;
}
bool ListCtrl::setItemText(int row, int col, const std::wstring& text) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0 || row >= static_cast<int>(s->rows.size()) || col < 0) return false;
    if (col >= std::max<int>(1, static_cast<int>(s->columns.size()))) return false;
    auto& r = s->rows[static_cast<std::size_t>(row)];
    if (static_cast<int>(r.texts.size()) <= col) r.texts.resize(static_cast<std::size_t>(col) + 1);
    r.texts[static_cast<std::size_t>(col)] = text;
    hwnd_->invalid = true;
    return true;
}
std::wstring ListCtrl::getItemText(int row, int col) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0 || row >= static_cast<int>(s->rows.size()) || col < 0) return {};
    const auto& r = s->rows[static_cast<std::size_t>(row)];
    return col < static_cast<int>(r.texts.size()) ? r.texts[static_cast<std::size_t>(col)] : std::wstring();
}
bool ListCtrl::setItemData(int row, LParam data) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0 || row >= static_cast<int>(s->rows.size())) return false;
    s->rows[static_cast<std::size_t>(row)].data = data;
    return true;
}
LParam ListCtrl::getItemData(int row) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0 || row >= static_cast<int>(s->rows.size())) return 0;
    return s->rows[static_cast<std::size_t>(row)].data;
}
bool ListCtrl::setItemState(int row, unsigned state, unsigned mask) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s) return false;
    auto apply = [&](ListRow& r) { r.state = (r.state & ~mask) | (state & mask); };
    if (row == -1) {
        for (auto& r : s->rows) apply(r);
    } else {
        if (row < 0 || row >= static_cast<int>(s->rows.size())) return false;
        apply(s->rows[static_cast<std::size_t>(row)]);
        if ((mask & LVIS_SELECTED) && (state & LVIS_SELECTED)) s->selectionMark = row;
    }
    hwnd_->invalid = true;
    return true;
}
unsigned ListCtrl::getItemState(int row, unsigned mask) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0 || row >= static_cast<int>(s->rows.size())) return 0;
    return s->rows[static_cast<std::size_t>(row)].state & mask;
}
int ListCtrl::getNextItem(int start, unsigned flags) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s) return -1;
    for (int i = start + 1; i < static_cast<int>(s->rows.size()); ++i) {
        unsigned st8 = s->rows[static_cast<std::size_t>(i)].state;
        if ((flags & LVNI_SELECTED) && !(st8 & LVIS_SELECTED)) continue;
        if ((flags & LVNI_FOCUSED) && !(st8 & LVIS_FOCUSED)) continue;
        return i;
    }
    return -1;
}
int ListCtrl::getSelectedCount() const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s) return 0;
    return static_cast<int>(std::count_if(s->rows.begin(), s->rows.end(),
                                          [](const ListRow& r) { return (r.state & LVIS_SELECTED) != 0; }));
}
int ListCtrl::getSelectionMark() const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    return s ? s->selectionMark : -1;
}
int ListCtrl::setSelectionMark(int row) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s) return -1;
    int old = s->selectionMark;
    s->selectionMark = row;
    return old;
}
unsigned ListCtrl::setExtendedStyle(unsigned exStyle) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s) return 0;
    unsigned old = s->exStyle;
    s->exStyle = exStyle;
    hwnd_->invalid = true;
    return old;
}
unsigned ListCtrl::getExtendedStyle() const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    return s ? s->exStyle : 0;
}
int ListCtrl::headerHeight() const {
    return listHeaderHeight(hwnd_);
}
int ListCtrl::rowHeight() const {
    return listRowHeight(hwnd_);
}

bool ListCtrl::getItemRect(int row, Rect& r, int code) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0 || row >= static_cast<int>(s->rows.size())) return false;
    if (code == LVIR_LABEL) {
        r = listCellRect(hwnd_, row, 0);
        return true;
    }
    int total = 0;
    for (const auto& c : s->columns) total += c.width;
    Rect c0 = listCellRect(hwnd_, row, 0);
    r = Rect{c0.left, c0.top, c0.left + total, c0.bottom};
    return true;
}
bool ListCtrl::getSubItemRect(int row, int col, int code, Rect& r) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0 || row >= static_cast<int>(s->rows.size()) || col < 0 ||
        col >= static_cast<int>(s->columns.size()))
        return false;
    if (col == 0 && code == LVIR_BOUNDS) return getItemRect(row, r, LVIR_BOUNDS);
    r = listCellRect(hwnd_, row, col);
    return true;
}
Rect ListCtrl::getHeaderItemRect(int col) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || col < 0 || col >= static_cast<int>(s->columns.size())) return {};
    Rect c = listCellRect(hwnd_, s->top, col);
    return Rect{c.left, 0, c.right, headerHeight()};
}
int ListCtrl::subItemHitTest(LvHitTestInfo* info) const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || !info) return -1;
    info->iItem = -1;
    info->iSubItem = -1;
    info->flags = LVHT_NOWHERE;
    Point p = info->pt;
    int hh = headerHeight();
    if (p.y < hh) {
        info->flags = LVHT_ABOVE;
        return -1;
    }
    int rh = rowHeight();
    int row = s->top + (p.y - hh) / std::max(1, rh);
    const int col = listColumnAt(hwnd_, p.x);
    if (row >= static_cast<int>(s->rows.size())) {
        info->flags = LVHT_BELOW;
        info->iSubItem = col;
        return -1;
    }
    if (col < 0) return -1;
    info->iItem = row;
    info->iSubItem = col;
    info->flags = LVHT_ONITEMLABEL;
    return row;
}
int ListCtrl::hitTest(Point p, unsigned* flags) const {
    LvHitTestInfo info;
    info.pt = p;
    int r = subItemHitTest(&info);
    if (flags) *flags = info.flags;
    return r;
}
bool ListCtrl::ensureVisible(int row, bool) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s || row < 0 || row >= static_cast<int>(s->rows.size())) return false;
    int per = std::max(1, getCountPerPage());
    if (row < s->top)
        s->top = row;
    else if (row >= s->top + per)
        s->top = row - per + 1;
    hwnd_->invalid = true;
    return true;
}
int ListCtrl::getTopIndex() const {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    return s ? s->top : 0;
}
bool ListCtrl::scroll(int dx, int dy) {
    auto* s = st<ListCtrlState>(hwnd_, WindowKind::listCtrl);
    if (!s) return false;
    s->scrollX = listScrollX(hwnd_) + dx;
    s->scrollX = listScrollX(hwnd_);
    const int rh = std::max(1, rowHeight());
    const int rows = (dy >= 0 ? dy + rh / 2 : dy - rh / 2) / rh;
    s->top = std::clamp(s->top + rows, 0, std::max(0, static_cast<int>(s->rows.size()) - 1));
    hwnd_->invalid = true;
    return true;
}
int ListCtrl::getScrollX() const {
    return alive(hwnd_) ? listScrollX(hwnd_) : 0;
}
int ListCtrl::getCountPerPage() const {
    if (!alive(hwnd_)) return 0;
    int avail = clientRectOf(hwnd_).height() - headerHeight();
    return std::max(0, avail / std::max(1, rowHeight()));
}
bool ListCtrl::redrawItems(int, int) {
    if (!alive(hwnd_)) return false;
    hwnd_->invalid = true;
    return true;
}
bool ListCtrl::isRedrawOn() const {
    return alive(hwnd_) && hwnd_->redraw;
}

// ---- TabCtrl --------------------------------------------------------------------------------------------

int TabCtrl::insertItem(int index, const std::wstring& text) {
    auto* s = st<TabState>(hwnd_, WindowKind::tabCtrl);
    if (!s || index < 0) return -1;
    int n = static_cast<int>(s->items.size());
    if (index > n) index = n;
    s->items.insert(s->items.begin() + index, text);
    if (s->cur < 0)
        s->cur = 0;
    else if (s->cur >= index && n > 0)
        ++s->cur;
    hwnd_->invalid = true;
    return index;
}
bool TabCtrl::deleteItem(int index) {
    auto* s = st<TabState>(hwnd_, WindowKind::tabCtrl);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return false;
    s->items.erase(s->items.begin() + index);
    if (s->cur == index)
        s->cur = s->items.empty() ? -1 : 0;
    else if (s->cur > index)
        --s->cur;
    hwnd_->invalid = true;
    return true;
}
bool TabCtrl::deleteAllItems() {
    auto* s = st<TabState>(hwnd_, WindowKind::tabCtrl);
    if (!s) return false;
    s->items.clear();
    s->cur = -1;
    return true;
}
int TabCtrl::getItemCount() const {
    auto* s = st<TabState>(hwnd_, WindowKind::tabCtrl);
    return s ? static_cast<int>(s->items.size()) : 0;
}
std::wstring TabCtrl::getItemText(int index) const {
    auto* s = st<TabState>(hwnd_, WindowKind::tabCtrl);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return {};
    return s->items[static_cast<std::size_t>(index)];
}
int TabCtrl::getCurSel() const {
    auto* s = st<TabState>(hwnd_, WindowKind::tabCtrl);
    return s ? s->cur : -1;
}
int TabCtrl::setCurSel(int index) {
    auto* s = st<TabState>(hwnd_, WindowKind::tabCtrl);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return -1;
    int old = s->cur;
    s->cur = index;
    hwnd_->invalid = true;
    return old;
}
bool TabCtrl::getItemRect(int index, Rect& r) const {
    auto* s = st<TabState>(hwnd_, WindowKind::tabCtrl);
    if (!s || index < 0 || index >= static_cast<int>(s->items.size())) return false;
    int h = fontPixelHeight(hwnd_);
    int x = 2;
    for (int i = 0; i < index; ++i) x += textWidth(s->items[static_cast<std::size_t>(i)], h) + 12;
    r = Rect{x, 2, x + textWidth(s->items[static_cast<std::size_t>(index)], h) + 12, 2 + tabHeight(hwnd_)};
    return true;
}
void TabCtrl::adjustRect(bool larger, Rect& r) const {
    int th = alive(hwnd_) ? tabHeight(hwnd_) + 2 : 0;
    if (larger) {
        r.left -= 4;
        r.right += 4;
        r.bottom += 4;
        r.top -= th + 4;
    } else {
        r.left += 4;
        r.right -= 4;
        r.bottom -= 4;
        r.top += th + 4;
    }
}

// ---- SliderCtrl ---------------------------------------------------------------------------------------

void SliderCtrl::setRange(int min, int max, bool redraw) {
    auto* s = st<SliderState>(hwnd_, WindowKind::slider);
    if (!s) return;
    s->min = min;
    s->max = max;
    s->pos = std::clamp(s->pos, std::min(min, max), std::max(min, max));
    if (redraw) hwnd_->invalid = true;
}
void SliderCtrl::setRangeMin(int min, bool redraw) {
    setRange(min, getRangeMax(), redraw);
}
void SliderCtrl::setRangeMax(int max, bool redraw) {
    setRange(getRangeMin(), max, redraw);
}
void SliderCtrl::getRange(int& min, int& max) const {
    min = getRangeMin();
    max = getRangeMax();
}
int SliderCtrl::getRangeMin() const {
    auto* s = st<SliderState>(hwnd_, WindowKind::slider);
    return s ? s->min : 0;
}
int SliderCtrl::getRangeMax() const {
    auto* s = st<SliderState>(hwnd_, WindowKind::slider);
    return s ? s->max : 0;
}
int SliderCtrl::getPos() const {
    auto* s = st<SliderState>(hwnd_, WindowKind::slider);
    return s ? s->pos : 0;
}
void SliderCtrl::setPos(int pos) {
    auto* s = st<SliderState>(hwnd_, WindowKind::slider);
    if (!s) return;
    s->pos = std::clamp(pos, std::min(s->min, s->max), std::max(s->min, s->max));
    hwnd_->invalid = true;
}
void SliderCtrl::setTicFreq(int freq) {
    if (auto* s = st<SliderState>(hwnd_, WindowKind::slider)) s->ticFreq = std::max(1, freq);
}
int SliderCtrl::setPageSize(int size) {
    auto* s = st<SliderState>(hwnd_, WindowKind::slider);
    if (!s) return 0;
    int old = s->page;
    s->page = size;
    return old;
}
int SliderCtrl::setLineSize(int size) {
    auto* s = st<SliderState>(hwnd_, WindowKind::slider);
    if (!s) return 0;
    int old = s->line;
    s->line = size;
    return old;
}

// ---- ProgressCtrl -------------------------------------------------------------------------------------

void ProgressCtrl::setRange(short lower, short upper) {
    setRange32(lower, upper);
}
void ProgressCtrl::setRange32(int lower, int upper) {
    auto* s = st<ProgressState>(hwnd_, WindowKind::progress);
    if (!s) return;
    s->lower = lower;
    s->upper = upper;
    s->pos = std::clamp(s->pos, std::min(lower, upper), std::max(lower, upper));
    hwnd_->invalid = true;
}
void ProgressCtrl::getRange(int& lower, int& upper) const {
    auto* s = st<ProgressState>(hwnd_, WindowKind::progress);
    lower = s ? s->lower : 0;
    upper = s ? s->upper : 0;
}
int ProgressCtrl::setPos(int pos) {
    auto* s = st<ProgressState>(hwnd_, WindowKind::progress);
    if (!s) return 0;
    int old = s->pos;
    s->pos = std::clamp(pos, std::min(s->lower, s->upper), std::max(s->lower, s->upper));
    hwnd_->invalid = true;
    return old;
}
int ProgressCtrl::getPos() const {
    auto* s = st<ProgressState>(hwnd_, WindowKind::progress);
    return s ? s->pos : 0;
}
int ProgressCtrl::offsetPos(int delta) {
    return setPos(getPos() + delta);
}
int ProgressCtrl::setStep(int step) {
    auto* s = st<ProgressState>(hwnd_, WindowKind::progress);
    if (!s) return 0;
    int old = s->step;
    s->step = step;
    return old;
}
int ProgressCtrl::stepIt() {
    auto* s = st<ProgressState>(hwnd_, WindowKind::progress);
    if (!s) return 0;
    int old = s->pos;
    int next = s->pos + s->step;
    // Past the upper bound the bar starts over from the lower one.
    if (next > s->upper)
        next = s->upper > s->lower ? (next - s->lower) % (s->upper - s->lower) + s->lower : s->lower;
    s->pos = next;
    hwnd_->invalid = true;
    return old;
}
Color ProgressCtrl::setBarColor(Color c) {
    auto* s = st<ProgressState>(hwnd_, WindowKind::progress);
    if (!s) return noColor;
    Color old = s->bar;
    s->bar = c;
    return old;
}
Color ProgressCtrl::setBkColor(Color c) {
    auto* s = st<ProgressState>(hwnd_, WindowKind::progress);
    if (!s) return noColor;
    Color old = s->bk;
    s->bk = c;
    return old;
}

// ---- DateTimeCtrl -------------------------------------------------------------------------------------

bool isCalendarDay(int year, int month, int day) {
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int n = days[month - 1];
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) n = 29;
    return day <= n;
}

SystemTime localNow() {
    os::LocalTime t = os::localTime();
    return SystemTime{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

std::wstring dateText(const DateState& s, unsigned style) {
    wchar_t buf[64];
    if (style & DTS_LONGDATEFORMAT)
        std::swprintf(buf, 64, L"%d年%d月%d日", s.time.year, s.time.month, s.time.day);
    else
        std::swprintf(buf, 64, L"%d/%d/%d", s.time.year, s.time.month, s.time.day);
    return buf;
}

bool parseDate(const std::wstring& text, SystemTime& out) {
    int y = 0, m = 0, d = 0;
    wchar_t sep1 = 0, sep2 = 0;
    if (std::swscanf(text.c_str(), L"%d%lc%d%lc%d", &y, &sep1, &m, &sep2, &d) != 5) return false;
    if (!((sep1 == L'-' || sep1 == L'/' || sep1 == L'.') && sep2 == sep1)) return false;
    if (!isCalendarDay(y, m, d)) return false;
    out = SystemTime{y, m, d, 0, 0, 0};
    return true;
}

bool DateTimeCtrl::setRange(const std::optional<SystemTime>& min, const std::optional<SystemTime>& max) {
    auto* s = st<DateState>(hwnd_, WindowKind::datePicker);
    if (!s) return false;
    s->min = min;
    s->max = max;
    // The shown date stays within the range.
    if (min && s->time.key() < min->key()) s->time = *min;
    if (max && s->time.key() > max->key()) s->time = *max;
    hwnd_->invalid = true;
    return true;
}
void DateTimeCtrl::getRange(std::optional<SystemTime>& min, std::optional<SystemTime>& max) const {
    auto* s = st<DateState>(hwnd_, WindowKind::datePicker);
    min = s ? s->min : std::nullopt;
    max = s ? s->max : std::nullopt;
}
bool DateTimeCtrl::setTime(const SystemTime& t) {
    auto* s = st<DateState>(hwnd_, WindowKind::datePicker);
    if (!s || !isCalendarDay(t.year, t.month, t.day)) return false;
    // The range bounds compare by day, as the picker shows days.
    SystemTime day{t.year, t.month, t.day, 0, 0, 0};
    if (s->min && day.key() < SystemTime{s->min->year, s->min->month, s->min->day, 0, 0, 0}.key())
        return false;
    if (s->max && day.key() > SystemTime{s->max->year, s->max->month, s->max->day, 0, 0, 0}.key())
        return false;
    s->time = t;
    hwnd_->invalid = true;
    return true;
}
SystemTime DateTimeCtrl::getTime() const {
    auto* s = st<DateState>(hwnd_, WindowKind::datePicker);
    return s ? s->time : SystemTime{};
}
std::wstring DateTimeCtrl::text() const {
    auto* s = st<DateState>(hwnd_, WindowKind::datePicker);
    return s ? dateText(*s, hwnd_->style) : std::wstring();
}

// ---- ToolTipCtrl --------------------------------------------------------------------------------------

bool ToolTipCtrl::create(Wnd* parent, unsigned style) {
    if (hwnd_) return false;
    bool ok = createWindow(WindowKind::tooltip, L"", WS_POPUP | style, Rect{}, nullptr, 0);
    if (ok && parent) hwnd_->owner = parent->hwnd();
    return ok;
}
bool ToolTipCtrl::addTool(Wnd* tool, const std::wstring& text, const Rect* rect, int toolId) {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    if (!s || !tool) return false;
    s->tools.push_back(Tool{tool->hwnd(), toolId, rect ? *rect : Rect{}, text});
    return true;
}
void ToolTipCtrl::delTool(Wnd* tool, int toolId) {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    if (!s || !tool) return;
    auto& t = s->tools;
    t.erase(std::remove_if(t.begin(), t.end(),
                           [&](const Tool& x) { return x.tool == tool->hwnd() && x.id == toolId; }),
            t.end());
}
void ToolTipCtrl::updateTipText(const std::wstring& text, Wnd* tool, int toolId) {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    if (!s || !tool) return;
    for (auto& t : s->tools)
        if (t.tool == tool->hwnd() && t.id == toolId) t.text = text;
}
std::wstring ToolTipCtrl::getText(Wnd* tool, int toolId) const {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    if (!s || !tool) return {};
    for (const auto& t : s->tools)
        if (t.tool == tool->hwnd() && t.id == toolId) return t.text;
    return {};
}
int ToolTipCtrl::getToolCount() const {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    return s ? static_cast<int>(s->tools.size()) : 0;
}
void ToolTipCtrl::activate(bool active) {
    if (auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip)) s->active = active;
}
bool ToolTipCtrl::isActive() const {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    return s && s->active;
}
void ToolTipCtrl::setDelayTime(int ms) {
    if (auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip)) s->delay = ms;
}
int ToolTipCtrl::getDelayTime() const {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    return s ? s->delay : 0;
}
void ToolTipCtrl::setTipTextColor(Color c) {
    if (auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip)) s->textColor = c;
}
Color ToolTipCtrl::getTipTextColor() const {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    return s ? s->textColor : 0;
}
int ToolTipCtrl::setMaxTipWidth(int width) {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    if (!s) return -1;
    int old = s->maxWidth;
    s->maxWidth = width;
    return old;
}
int ToolTipCtrl::getMaxTipWidth() const {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    return s ? s->maxWidth : -1;
}
void ToolTipCtrl::relayEvent(Msg* msg) {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    if (s && msg) ++s->relayed;
}
int ToolTipCtrl::relayedCount() const {
    auto* s = st<TooltipState>(hwnd_, WindowKind::tooltip);
    return s ? s->relayed : 0;
}

// ---- text helpers -----------------------------------------------------------------------------------

std::wstring lowerAscii(std::wstring s) {
    for (auto& c : s)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
    return lowerAscii(a) == lowerAscii(b);
}

} // namespace ui
