// The scripted user's access to dialogs, the transcript and dumps.

#include "internal.h"

#include "ui/screen.h"
#include "ui/user.h"

#include <algorithm>

namespace ui {

namespace {

// Process-wide state of the scripted user. user is the current user, sink receives transcript
// lines, and offering blocks nested offers of modeless dialogs.
struct UserState {
    std::shared_ptr<User> user;
    std::function<void(const std::wstring&)> sink;
    bool offering = false;
};

// A function-local static, so it is created on first use.
UserState& us() {
    static UserState s;
    return s;
}

// Returned by currentUser whenever no user is set, so callers always get a User to call.
User& nobody() {
    static User u;
    return u;
}

} // namespace

void setUser(std::shared_ptr<User> user) {
    us().user = std::move(user);
}
User& currentUser() {
    // Falls back to nobody() whenever no user is set.
    return us().user ? *us().user : nobody();
}

void setTranscript(std::function<void(const std::wstring&)> sink) {
    us().sink = std::move(sink);
}
void transcript(const std::wstring& line) {
    // Lines are dropped when no sink is set.
    if (us().sink) us().sink(line);
}

// Clears the user, the sink and the offering flag, and resets the resource chain. The unanswered
// and cannot listeners are not touched here.
void resetUserState() {
    us().user.reset();
    us().sink = nullptr;
    us().offering = false;
    resetResourceChain();
}

// Wraps the text in double quotes and escapes the quote, newline, tab and CR. Every other
// character, backslash included, passes unchanged. For example, a"b becomes "a\"b".
std::wstring quoteText(const std::wstring& text) {
    std::wstring out = L"\"";
    for (wchar_t c : text) {
        switch (c) {
        case L'"':
            out += L"\\\"";
            break;
        case L'\n':
            out += L"\\n";
            break;
        case L'\t':
            out += L"\\t";
            break;
        case L'\r':
            out += L"\\r";
            break;
        default:
            out += c;
        }
    }
    return out + L"\"";
}

namespace {
std::function<void(const std::wstring&)>& unansweredListener() {
    static std::function<void(const std::wstring&)> listener;
    return listener;
}
} // namespace

void setUnansweredListener(std::function<void(const std::wstring& line)> listener) {
    unansweredListener() = std::move(listener);
}

void noteNotTold(const std::wstring& what) {
    // The transcript gets the "not told: " prefix, while the listener receives the bare text.
    transcript(L"not told: " + what);
    if (unansweredListener()) unansweredListener()(what);
}

namespace {
std::function<void(const std::wstring&)>& cannotListener() {
    static std::function<void(const std::wstring&)> listener;
    return listener;
}
} // namespace

void setCannotListener(std::function<void(const std::wstring& what)> listener) {
    cannotListener() = std::move(listener);
}

void tellCannot(const std::wstring& what) {
    // Only the listener is told. noteCannot also writes the transcript line.
    if (cannotListener()) cannotListener()(what);
}

void noteCannot(const std::wstring& what) {
    transcript(L"cannot: " + what);
    tellCannot(what);
}

// The announced flag makes each dialog appear in the transcript only once, however often this is
// called.
void noteShown(Hwnd dialog) {
    if (!alive(dialog) || dialog->announced) return;
    dialog->announced = true;
    transcript(L"dialog " + std::to_wstring(dialog->templateId) + L" " + quoteText(dialog->text));
}

namespace {

// Only a visible, enabled, modeless dialog that has not ended is offered. The result is whether
// the current user acted on it.
bool offerOne(Hwnd h) {
    if (!alive(h) || h->kind != WindowKind::dialog || !h->visibleFlag() || !h->enabledFlag()) return false;
    auto* dlg = dynamic_cast<Dialog*>(h->attached);
    if (!dlg || dlg->isModal() || dlg->hasEnded()) return false;
    DialogAccess access(*dlg);
    return currentUser().modelessDialog(access);
}

// While the user acts, dialogs shown by those actions are not offered again.
struct Offering {
    // Sets the flag for its lifetime. The destructor clears it on any exit, exceptions included.
    Offering() { us().offering = true; }
    ~Offering() { us().offering = false; }
};

} // namespace

void offerModelessDialog(Hwnd dialog) {
    // A dialog that appears while the user is already acting is not offered again.
    if (us().offering) return;
    Offering guard;
    offerOne(dialog);
}

bool offerModelessDialogs() {
    if (us().offering) return false;
    Offering guard;
    bool acted = false;
    // Every top-level window is tried. The result is true if the user acted on any of them.
    for (Hwnd h : topLevelWindows())
        if (offerOne(h)) acted = true;
    return acted;
}

// ---- dialog access -----------------------------------------------------------------------------

DialogAccess::DialogAccess(Dialog& dialog) : dialog_(dialog) {}

int DialogAccess::templateId() const {
    return dialog_.templateId();
}
std::wstring DialogAccess::caption() const {
    return dialog_.getWindowText();
}
bool DialogAccess::ended() const {
    // A dialog also counts as ended once its window is destroyed, even without hasEnded.
    return dialog_.hasEnded() || !alive(dialog_.hwnd());
}

// Finds a control that a person could use. The checks run in order: the dialog has not ended, the
// dialog is shown, the control exists, the control is visible, and it is enabled up through its
// parents. Each failure is recorded as a "cannot" naming the action and id, and gives nullptr.
Wnd* DialogAccess::usable(int id, const wchar_t* action) {
    std::wstring what = std::wstring(action) + L" " + std::to_wstring(id);
    if (ended()) {
        noteCannot(what + L" (dialog " + std::to_wstring(templateId()) + L" has ended)");
        return nullptr;
    }
    if (!visibleInTree(dialog_.hwnd())) {
        noteCannot(what + L" (dialog " + std::to_wstring(templateId()) + L" is hidden)");
        return nullptr;
    }
    Wnd* w = dialog_.getDlgItem(id);
    if (!w) {
        // Controls of child pages count as the dialog's own.
        for (Wnd* c : dialog_.children())
            if (c->kind() == WindowKind::dialog && c->isWindowVisible())
                if (Wnd* inner = c->getDlgItem(id)) w = inner;
    }
    if (!w) {
        noteCannot(what + L" (no such control)");
        return nullptr;
    }
    if (!w->isWindowVisible()) {
        noteCannot(what + L" (hidden)");
        return nullptr;
    }
    if (!enabledInTree(w->hwnd())) {
        noteCannot(what + L" (disabled)");
        return nullptr;
    }
    return w;
}

namespace {

// The centre of a client-space rect, converted to screen coordinates for mouseButton.
Point centreOnScreen(Wnd* w, const Rect& client) {
    Point p = client.center();
    w->clientToScreen(p);
    return p;
}

// The centre of the control's window rect.
Point windowCentre(Wnd* w) {
    Rect r = w->getWindowRect();
    return r.center();
}

} // namespace

// A right click is never doubled. The result is always true, so callers' results reflect only
// their own earlier checks.
bool DialogAccess::mouseClick(Point screen, bool right, bool twice) {
    if (right)
        mouseButton(screen, WM_RBUTTONDOWN, WM_RBUTTONUP, false);
    else
        mouseButton(screen, WM_LBUTTONDOWN, WM_LBUTTONUP, twice);
    return true;
}

bool DialogAccess::click(int id) {
    Wnd* w = usable(id, L"click");
    if (!w) return false;
    return mouseClick(windowCentre(w), false, false);
}

bool DialogAccess::doubleClick(int id) {
    Wnd* w = usable(id, L"double-click");
    if (!w) return false;
    return mouseClick(windowCentre(w), false, true);
}

// state is compared with getCheck's BST_ value. A radio button cannot be cleared by clicking it,
// so "check id 0" on a radio button succeeds only if it is already clear.
bool DialogAccess::check(int id, int state) {
    Wnd* w = usable(id, L"check");
    if (!w) return false;
    auto* b = dynamic_cast<Button*>(w);
    unsigned type = b ? b->getButtonStyle() : 0;
    bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    bool box = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
    if (!b || !(radio || box)) {
        noteCannot(L"check " + std::to_wstring(id) + L" (not a check box or radio button)");
        return false;
    }
    if (radio && state == 0) {
        if (b->getCheck() == BST_UNCHECKED) return true;
        noteCannot(L"check " + std::to_wstring(id) + L" 0 (a radio button is cleared by choosing another)");
        return false;
    }
    // A three-state box cycles through its states, so up to three clicks are made until getCheck
    // matches. Going from unchecked to indeterminate takes two. The loop stops if a click ends the
    // dialog or destroys the button, and true is returned either way.
    for (int i = 0; i < 3 && b->getCheck() != state; ++i) {
        mouseClick(windowCentre(b), false, false);
        if (ended() || !alive(b->hwnd())) break;
    }
    return true;
}

bool DialogAccess::setText(int id, const std::wstring& text) {
    Wnd* w = usable(id, L"text");
    if (!w) return false;
    Hwnd h = w->hwnd();
    switch (h->kind) {
    case WindowKind::edit: {
        if (h->style & ES_READONLY) {
            noteCannot(L"text " + std::to_wstring(id) + L" (read-only)");
            return false;
        }
        // Clicked first, as a person would focus it. The click's handlers may destroy the control,
        // hence the alive check.
        mouseClick(windowCentre(w), false, false);
        if (!alive(h)) return false;
        std::wstring typed;
        // With ES_NUMBER, non-digits are dropped. The result is then cut to the edit's limit: with
        // a limit of 3, "a12345" becomes "123".
        for (wchar_t c : text)
            if (!(h->style & ES_NUMBER) || (c >= L'0' && c <= L'9')) typed += c;
        int limit = h->as<EditState>().limit;
        if (static_cast<int>(typed.size()) > limit) typed.resize(static_cast<std::size_t>(limit));
        // Selecting everything first makes the replacement overwrite the whole old text.
        sendTo(h, EM_SETSEL, 0, -1);
        sendTo(h, EM_REPLACESEL, 1, reinterpret_cast<LParam>(typed.c_str()));
        return true;
    }
    case WindowKind::comboBox: {
        // The low two style bits hold the combo type. Only a drop-down list refuses typing.
        if ((h->style & 0x3) == CBS_DROPDOWNLIST) {
            noteCannot(L"text " + std::to_wstring(id) + L" (a drop-down list takes no typing)");
            return false;
        }
        mouseClick(windowCentre(w), false, false);
        if (!alive(h)) return false;
        // The text is set directly and marked for repaint. The parent then gets CBN_EDITUPDATE
        // followed by CBN_EDITCHANGE.
        h->text = text;
        h->as<ComboState>().cur = -1; // typed text is no list item
        h->invalid = true;
        notifyCommand(h, CBN_EDITUPDATE);
        notifyCommand(h, CBN_EDITCHANGE);
        return true;
    }
    case WindowKind::datePicker: {
        SystemTime t;
        auto* d = static_cast<DateTimeCtrl*>(w);
        SystemTime old = d->getTime();
        // The date is parsed before clicking, so a bad date clicks nothing. The old time of day is
        // kept.
        if (!parseDate(text, t)) {
            noteCannot(L"text " + std::to_wstring(id) + L" " + quoteText(text) + L" (no date yyyy-mm-dd)");
            return false;
        }
        t.hour = old.hour;
        t.minute = old.minute;
        t.second = old.second;
        mouseClick(windowCentre(w), false, false);
        if (!alive(h)) return false;
        // Range is checked only after the click, through setTime's result.
        if (!d->setTime(t)) {
            noteCannot(L"text " + std::to_wstring(id) + L" " + quoteText(text) +
                       L" (outside the picker's range)");
            return false;
        }
        // The parent is told of the change as a DTN_DATETIMECHANGE notify carrying the new time.
        NmDateTimeChange nm;
        nm.hdr.code = DTN_DATETIMECHANGE;
        nm.st = t;
        notifyParent(h, &nm.hdr);
        return true;
    }
    default:
        noteCannot(L"text " + std::to_wstring(id) + L" (a " + toWide(kindName(h->kind)) +
                   L" takes no typing)");
        return false;
    }
}

bool DialogAccess::select(int id, int n) {
    Wnd* w = usable(id, L"select");
    if (!w) return false;
    Hwnd h = w->hwnd();
    std::wstring what = L"select " + std::to_wstring(id) + L" " + std::to_wstring(n);
    switch (h->kind) {
    case WindowKind::comboBox: {
        auto* c = static_cast<ComboBox*>(w);
        // An index outside the items is refused before any click. After the click, the drop-down,
        // the selection change and the SELENDOK notify, the control is checked for being alive,
        // since any handler may destroy it.
        if (n < 0 || n >= c->getCount()) {
            noteCannot(what + L" (no such item)");
            return false;
        }
        mouseClick(windowCentre(w), false, false);
        if (!alive(h)) return false;
        c->showDropDown(true);
        if (!alive(h)) return false;
        c->setCurSel(n);
        notifyCommand(h, CBN_SELCHANGE);
        if (!alive(h)) return false;
        notifyCommand(h, CBN_SELENDOK);
        if (alive(h)) c->showDropDown(false);
        return true;
    }
    case WindowKind::listBox: {
        auto* l = static_cast<ListBox*>(w);
        if (n < 0 || n >= l->getCount()) {
            noteCannot(what + L" (no such item)");
            return false;
        }
        // per is the number of rows that fit, at least 1: a 100-pixel client with 16-pixel items
        // gives 6. With the top at 0, item 8 lies outside, so it is made the top before its rect
        // is clicked.
        int per = std::max(1, w->getClientRect().height() / std::max(1, listBoxItemHeight(h)));
        if (n < l->getTopIndex() || n >= l->getTopIndex() + per) l->setTopIndex(n);
        return mouseClick(centreOnScreen(w, l->getItemRect(n)), false, false);
    }
    case WindowKind::listCtrl:
        // Choosing an item in a report list is a click on its row in column 0.
        return clickCell(id, n, 0);
    case WindowKind::tabCtrl: {
        auto* t = static_cast<TabCtrl*>(w);
        Rect r;
        if (!t->getItemRect(n, r)) {
            noteCannot(what + L" (no such tab)");
            return false;
        }
        return mouseClick(centreOnScreen(w, r), false, false);
    }
    case WindowKind::slider: {
        // The slider is clicked, then set. The position is read back, and that value is what the
        // parent is told, in the order THUMBTRACK, THUMBPOSITION, ENDTRACK, through WM_VSCROLL for
        // a vertical slider and WM_HSCROLL otherwise.
        auto* s = static_cast<SliderCtrl*>(w);
        mouseClick(windowCentre(w), false, false);
        if (!alive(h)) return false;
        s->setPos(n);
        int pos = s->getPos();
        unsigned msg = (h->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        Hwnd parent = h->parent;
        sendTo(parent, msg, static_cast<WParam>(makeLong(TB_THUMBTRACK, pos)), reinterpret_cast<LParam>(h));
        sendTo(parent, msg, static_cast<WParam>(makeLong(TB_THUMBPOSITION, pos)),
               reinterpret_cast<LParam>(h));
        sendTo(parent, msg, static_cast<WParam>(makeLong(TB_ENDTRACK, 0)), reinterpret_cast<LParam>(h));
        return true;
    }
    default:
        noteCannot(what + L" (a " + toWide(kindName(h->kind)) + L" has no items)");
        return false;
    }
}

namespace {

// The client x of the middle of a report list's column as it is shown, the list scrolled
// sideways first, as a person drags its scroll bar, when the column lies (partly) outside the
// client area: a column wider than the area is brought to its left edge, a narrower one just
// into view. False for a column without width, which nothing can hit.
bool columnInView(ListCtrl* l, int col, int& x, std::wstring& why) {
    if (l->getColumnWidth(col) <= 0) {
        why = L"the column has no width";
        return false;
    }
    const int width = l->getClientRect().width();
    Rect c = l->getHeaderItemRect(col);
    if (c.left < 0 || c.right > width) {
        // A column off the left edge, or one at least as wide as the client, asks for a scroll of
        // c.left. Otherwise the scroll is c.right - width. With a 300-wide client, a column at
        // 250..400 asks for 100. The rect is then read again.
        l->scroll(c.left < 0 || c.width() >= width ? c.left : c.right - width, 0);
        c = l->getHeaderItemRect(col);
    }
    // Only the part inside the client counts. x is the middle of that part.
    const int left = std::max(c.left, 0), right = std::min(c.right, width);
    if (left >= right) {
        why = L"the column cannot be scrolled into view";
        return false;
    }
    x = (left + right) / 2;
    return true;
}

// The client point of a cell of a report list (row -1: the empty area below the rows).
bool cellPoint(Wnd* w, int row, int col, Point& out, std::wstring& why) {
    auto* l = dynamic_cast<ListCtrl*>(w);
    if (!l) {
        why = L"not a report list";
        return false;
    }
    if (col < 0 || col >= l->getColumnCount()) {
        why = L"no such column";
        return false;
    }
    if (row < 0) {
        // Row -1 lies half a row below the last shown row. With a header of 20, 5 items, top index
        // 0 and rows of 16, y is 20 + 80 + 8 = 108, and it must fall inside the client height.
        int y =
            l->headerHeight() + (l->getItemCount() - l->getTopIndex()) * l->rowHeight() + l->rowHeight() / 2;
        if (y >= w->getClientRect().height()) {
            why = L"no empty area below the rows";
            return false;
        }
        out.y = y;
        return columnInView(l, col, out.x, why);
    }
    if (row >= l->getItemCount()) {
        why = L"no such row";
        return false;
    }
    // The row is scrolled into view before its column and label rect are measured, so both reflect
    // the list as shown.
    l->ensureVisible(row);
    if (!columnInView(l, col, out.x, why)) return false;
    Rect r;
    l->getSubItemRect(row, col, LVIR_LABEL, r);
    out.y = r.center().y;
    return true;
}

} // namespace

namespace {

// A click of the kind on a cell: the verb names it in the transcript.
bool cellClick(Wnd* w, const wchar_t* verb, int id, int row, int col, bool right, bool twice,
               const std::function<bool(Point, bool, bool)>& click) {
    // A null control means usable has already recorded why.
    if (!w) return false;
    Point p;
    std::wstring why;
    if (!cellPoint(w, row, col, p, why)) {
        noteCannot(std::wstring(verb) + L" " + std::to_wstring(id) + L" " + std::to_wstring(row) + L" " +
                   std::to_wstring(col) + L" (" + why + L")");
        return false;
    }
    // cellPoint works in the list's client coordinates, and the click needs screen coordinates.
    w->clientToScreen(p);
    return click(p, right, twice);
}

} // namespace

bool DialogAccess::clickCell(int id, int row, int col) {
    // The three cell methods differ only in the verb shown and the right/twice flags handed to
    // mouseClick.
    return cellClick(usable(id, L"cell"), L"cell", id, row, col, false, false,
                     [this](Point p, bool r, bool t) { return mouseClick(p, r, t); });
}

bool DialogAccess::doubleClickCell(int id, int row, int col) {
    return cellClick(usable(id, L"dblcell"), L"dblcell", id, row, col, false, true,
                     [this](Point p, bool r, bool t) { return mouseClick(p, r, t); });
}

bool DialogAccess::rightClickCell(int id, int row, int col) {
    return cellClick(usable(id, L"rcell"), L"rcell", id, row, col, true, false,
                     [this](Point p, bool r, bool t) { return mouseClick(p, r, t); });
}

bool DialogAccess::clickHeader(int id, int col) {
    Wnd* w = usable(id, L"header");
    if (!w) return false;
    auto* l = dynamic_cast<ListCtrl*>(w);
    // A header needs a real column and a shown header row (height nonzero). The point is the
    // header row's vertical middle.
    if (!l || col < 0 || col >= l->getColumnCount() || l->headerHeight() == 0) {
        noteCannot(L"header " + std::to_wstring(id) + L" " + std::to_wstring(col) + L" (no such header)");
        return false;
    }
    Point p{0, l->headerHeight() / 2};
    if (std::wstring why; !columnInView(l, col, p.x, why)) {
        noteCannot(L"header " + std::to_wstring(id) + L" " + std::to_wstring(col) + L" (" + why + L")");
        return false;
    }
    w->clientToScreen(p);
    return mouseClick(p, false, false);
}

// These point methods take dialog client coordinates. When the dialog has ended they return false
// without a "cannot" note.
bool DialogAccess::moveMouse(Point client) {
    if (ended()) return false;
    dialog_.clientToScreen(client);
    mouseMove(client);
    return true;
}

bool DialogAccess::clickAt(Point client) {
    if (ended()) return false;
    dialog_.clientToScreen(client);
    return mouseClick(client, false, false);
}

bool DialogAccess::doubleClickAt(Point client) {
    if (ended()) return false;
    dialog_.clientToScreen(client);
    return mouseClick(client, false, true);
}

bool DialogAccess::rightClickAt(Point client) {
    if (ended()) return false;
    dialog_.clientToScreen(client);
    return mouseClick(client, true, false);
}

bool DialogAccess::pressKey(int vk) {
    if (ended()) {
        noteCannot(L"key " + std::to_wstring(vk) + L" (dialog " + std::to_wstring(templateId()) +
                   L" has ended)");
        return false;
    }
    // The key goes to the focused window if it lies inside this dialog, found by walking its
    // parents. Otherwise it goes to the dialog itself.
    Hwnd f = focusHandle();
    Hwnd target = dialog_.hwnd();
    for (Hwnd w = f; w; w = w->parent)
        if (w == dialog_.hwnd()) {
            target = f;
            break;
        }
    keyPress(target, vk);
    return true;
}

std::wstring DialogAccess::dump() {
    std::wstring text = dumpWindow(&dialog_);
    std::size_t start = 0;
    // Each '\n'-separated piece becomes one transcript line. Because start may equal the size, a
    // trailing newline yields an empty last line, and empty text yields one empty line.
    while (start <= text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        transcript(text.substr(start, end - start));
        start = end + 1;
    }
    return text;
}

// ---- dumps ---------------------------------------------------------------------------------------

namespace {

// Quotes each text and joins them: {"a","b"} gives ["a"|"b"], and an empty list gives [].
std::wstring joined(const std::vector<std::wstring>& texts) {
    std::wstring out = L"[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += L"|";
        out += quoteText(texts[i]);
    }
    return out + L"]";
}

std::wstring pictureText(const HBitmap& b) {
    if (!b) return L"empty";
    return L"bitmap " + std::to_wstring(b->width) + L"x" + std::to_wstring(b->height);
}

// Appends one line for the control, each starting with a newline, so dumpWindow can drop the first
// newline. List boxes and report lists add one more line per item or row, indented two further
// spaces.
void dumpControl(Hwnd h, const std::wstring& indent, std::wstring& out) {
    std::wstring line = indent + std::to_wstring(h->id) + L" ";
    switch (h->kind) {
    case WindowKind::button: {
        unsigned t = h->style & BS_TYPEMASK;
        int check = h->as<ButtonState>().check;
        std::wstring state = check == BST_CHECKED         ? L" checked"
                             : check == BST_INDETERMINATE ? L" indeterminate"
                                                          : L" unchecked";
        if (t == BS_GROUPBOX)
            line += L"group " + quoteText(h->text);
        else if (t == BS_AUTOCHECKBOX || t == BS_CHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE)
            line += L"check " + quoteText(h->text) + state;
        else if (t == BS_AUTORADIOBUTTON || t == BS_RADIOBUTTON)
            line += L"radio " + quoteText(h->text) + state;
        else
            line += std::wstring(L"button ") + quoteText(h->text) +
                    (t == BS_DEFPUSHBUTTON ? L" default" : L"") + (t == BS_OWNERDRAW ? L" ownerdraw" : L"");
        break;
    }
    case WindowKind::edit:
        if (h->style & ES_PASSWORD)
            line += L"edit password " + quoteText(std::wstring(h->text.size(), L'*'));
        else
            line += L"edit " + quoteText(h->text);
        if (h->style & ES_READONLY) line += L" readonly";
        break;
    case WindowKind::label: {
        unsigned t = h->style & SS_TYPEMASK;
        auto& s = h->as<LabelState>();
        if (t == SS_BITMAP)
            line += L"picture " + pictureText(s.bitmap);
        else if (t == SS_ICON)
            line += L"picture icon " + (s.icon ? std::to_wstring(s.icon.resourceId) : std::wstring(L"empty"));
        else if (t == SS_BLACKFRAME || t == SS_GRAYFRAME || t == SS_WHITEFRAME || t == SS_BLACKRECT ||
                 t == SS_GRAYRECT || t == SS_WHITERECT || t == SS_ETCHEDFRAME)
            line += L"frame";
        else if (t == SS_ETCHEDHORZ || t == SS_ETCHEDVERT)
            line += L"line";
        else
            line += L"static " + quoteText(h->text);
        break;
    }
    case WindowKind::comboBox: {
        auto& s = h->as<ComboState>();
        std::vector<std::wstring> items;
        for (const auto& i : s.items) items.push_back(i.text);
        line +=
            L"combo sel=" + std::to_wstring(s.cur) + L" " + quoteText(h->text) + L" items=" + joined(items);
        break;
    }
    case WindowKind::listBox: {
        auto& s = h->as<ListBoxState>();
        auto* lb = static_cast<ListBox*>(wndFromHandle(h));
        line += L"listbox sel=" + std::to_wstring(s.cur) + L" items=" + std::to_wstring(s.items.size());
        for (int i = 0; i < static_cast<int>(s.items.size()); ++i) {
            line += L"\n" + indent + L"  item " + std::to_wstring(i) +
                    (lb->getSel(i) > 0 ? L" selected " : L" ") +
                    quoteText(s.items[static_cast<std::size_t>(i)].text);
        }
        break;
    }
    case WindowKind::listCtrl: {
        auto& s = h->as<ListCtrlState>();
        std::vector<std::wstring> heads;
        for (const auto& c : s.columns) heads.push_back(c.text);
        line += L"list rows=" + std::to_wstring(s.rows.size()) + L" cols=" +
                std::to_wstring(s.columns.size()) + L" " + joined(heads);
        for (std::size_t i = 0; i < s.rows.size(); ++i) {
            std::vector<std::wstring> cells = s.rows[i].texts;
            // Rows are padded or cut to the column count, with at least 1. Missing cells show as
            // empty quotes.
            cells.resize(std::max<std::size_t>(1, s.columns.size()));
            line += L"\n" + indent + L"  row " + std::to_wstring(i) +
                    ((s.rows[i].state & LVIS_SELECTED) ? L" selected " : L" ") + joined(cells);
        }
        break;
    }
    case WindowKind::tabCtrl: {
        auto& s = h->as<TabState>();
        line += L"tab sel=" + std::to_wstring(s.cur) + L" " + joined(s.items);
        break;
    }
    case WindowKind::slider: {
        auto& s = h->as<SliderState>();
        line += L"slider " + std::to_wstring(s.min) + L".." + std::to_wstring(s.max) + L" pos=" +
                std::to_wstring(s.pos);
        break;
    }
    case WindowKind::progress: {
        auto& s = h->as<ProgressState>();
        line += L"progress " + std::to_wstring(s.lower) + L".." + std::to_wstring(s.upper) + L" pos=" +
                std::to_wstring(s.pos);
        break;
    }
    case WindowKind::datePicker:
        line += L"date " + dateText(h->as<DateState>(), h->style);
        break;
    case WindowKind::tree:
        line += L"tree " + quoteText(h->as<TreeState>().selected);
        break;
    default:
        line += toWide(kindName(h->kind)) + L" " + quoteText(h->text);
        break;
    }
    // Flags belong on the control's own line (before any row lines).
    std::wstring flags;
    if (!h->visibleFlag()) flags += L" hidden";
    if (!h->enabledFlag()) flags += L" disabled";
    if (focusHandle() == h) flags += L" focus";
    // The flags go before the first newline, so they sit on the control's own line.
    std::size_t nl = line.find(L'\n');
    if (nl == std::wstring::npos)
        line += flags;
    else
        line.insert(nl, flags);
    out += L"\n" + line;
}

// Child dialogs are shown as pages and their children are dumped one level deeper. Dead children
// are skipped.
void dumpChildren(Hwnd h, const std::wstring& indent, std::wstring& out) {
    for (Hwnd c : h->children) {
        if (!alive(c)) continue;
        if (c->kind == WindowKind::dialog) {
            out += L"\n" + indent + L"page " + std::to_wstring(c->templateId) + L" " + quoteText(c->text) +
                   (c->visibleFlag() ? L"" : L" hidden");
            dumpChildren(c, indent + L"  ", out);
            continue;
        }
        dumpControl(c, indent, out);
    }
}

} // namespace

// A dialog or frame gives a header line plus its children. Any other window gives only its own
// control line, without the leading newline that dumpControl adds.
std::wstring dumpWindow(Wnd* window) {
    if (!window || !alive(window->hwnd())) return L"dump (no window)";
    Hwnd h = window->hwnd();
    std::wstring out = L"dump " + toWide(kindName(h->kind)) + L" " + std::to_wstring(h->templateId) + L" " +
                       quoteText(h->text);
    if (h->kind != WindowKind::dialog && h->kind != WindowKind::frame) {
        out.clear();
        dumpControl(h, L"", out);
        return out.substr(1);
    }
    dumpChildren(h, L"  ", out);
    return out;
}

} // namespace ui
