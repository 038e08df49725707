// Dialogs: building from templates, the modal run, data exchange, the host's dialog classes.

#include "internal.h"

#include "ui/common_dialogs.h"
#include "ui/dialog.h"
#include "ui/user.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <limits>

namespace ui {

// Refusal messages passed to refuse by the whole-number and real-number exchanges below. They are
// shown in a message box when an edit's text does not parse or is out of range.
const wchar_t* const msgParseInt = L"请输入一个整数。";
const wchar_t* const msgParseUInt = L"请输入一个非负整数。";
const wchar_t* const msgParseReal = L"请输入一个数字。";

// ---- keys of dialogs ------------------------------------------------------------------------

namespace {

// Walks up the parent chain starting at child itself. So a window counts as its own ancestor, and
// a null child is under no ancestor.
bool isChildOf(Hwnd child, Hwnd ancestor) {
    for (Hwnd w = child; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

// Counts only push, default-push and owner-drawn buttons. Check boxes and radio buttons fall
// through, so Enter on them goes to the default button instead.
bool isPushButton(Hwnd h) {
    if (!alive(h) || h->kind != WindowKind::button) return false;
    unsigned t = h->style & BS_TYPEMASK;
    return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW;
}

// Controls of a dialog in tab order (children, and the controls of child pages).
void tabOrder(Hwnd dlg, std::vector<Hwnd>& out) {
    // Nested dialogs are flattened in place only when they are child pages (WS_CHILD). The nested
    // dialog window itself is never pushed, and a non-child nested dialog is skipped along with
    // all its controls.
    for (Hwnd c : dlg->children) {
        if (!alive(c)) continue;
        if (c->kind == WindowKind::dialog) {
            if (c->style & WS_CHILD) tabOrder(c, out);
            continue;
        }
        out.push_back(c);
    }
}

// The first BS_DEFPUSHBUTTON in tab order wins, including one on a child page. Returns null when
// there is none.
Hwnd findDefaultButton(Hwnd dlg) {
    std::vector<Hwnd> all;
    tabOrder(dlg, all);
    for (Hwnd c : all)
        if (c->kind == WindowKind::button && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c;
    return nullptr;
}

// Searches in tab order, so when ids repeat across pages the first control found is returned.
Hwnd findChildId(Hwnd dlg, int id) {
    std::vector<Hwnd> all;
    tabOrder(dlg, all);
    for (Hwnd c : all)
        if (c->id == id) return c;
    return nullptr;
}

// A stop must carry WS_TABSTOP, be visible and enabled up its whole tree, and accept focus.
void moveFocus(Hwnd dlg, bool backwards) {
    std::vector<Hwnd> all, stops;
    tabOrder(dlg, all);
    for (Hwnd c : all)
        if ((c->style & WS_TABSTOP) && visibleInTree(c) && enabledInTree(c) && takesFocus(c))
            stops.push_back(c);
    if (stops.empty()) return;
    Hwnd f = focusHandle();
    auto it = std::find(stops.begin(), stops.end(), f);
    // Example: with stops A, B, C and focus on A, backwards gives (0+3-1)%3 = 2, which is C.
    // Forward from C gives (2+1)%3 = 0, which wraps to A. With focus outside the stops, i stays 0,
    // so the first stop is taken in either direction.
    std::size_t i = 0;
    if (it != stops.end()) {
        std::size_t k = static_cast<std::size_t>(it - stops.begin());
        i = backwards ? (k + stops.size() - 1) % stops.size() : (k + 1) % stops.size();
    }
    Hwnd to = stops[i];
    setFocusHandle(to);
    // An edit reached by Tab has all its text selected.
    if (alive(to) && to->kind == WindowKind::edit) sendTo(to, EM_SETSEL, 0, -1);
}

} // namespace

// Returns true when the key was consumed, so the caller does not dispatch it further. Only key
// down and key up reach any handling.
bool dialogKeys(Hwnd dlg, const Msg& msg) {
    if (!alive(dlg) || dlg->kind != WindowKind::dialog) return false;
    Hwnd f = focusHandle();
    // Focus outside this dialog is treated as no focus at all.
    if (f && !isChildOf(f, dlg)) f = nullptr;
    if (msg.message == WM_KEYDOWN) {
        switch (static_cast<int>(msg.wParam)) {
        case VK_RETURN: {
            // Enter stays with a multi-line edit so it can be typed into the text.
            if (f && f->kind == WindowKind::edit && (f->style & ES_MULTILINE)) return false;
            if (f && isPushButton(f)) {
                sendTo(f, BM_CLICK);
                return true;
            }
            // Otherwise Enter acts as the default button, or as IDOK when there is none. The
            // command is sent even when no IDOK control exists; in that case lParam is null.
            Hwnd def = findDefaultButton(dlg);
            int id = def ? def->id : IDOK;
            Hwnd btn = def ? def : findChildId(dlg, IDOK);
            if (btn && !enabledInTree(btn)) return true; // a disabled default button does nothing
            sendTo(dlg, WM_COMMAND, static_cast<WParam>(makeLong(id, BN_CLICKED)),
                   reinterpret_cast<LParam>(btn));
            return true;
        }
        case VK_ESCAPE: {
            Hwnd btn = findChildId(dlg, IDCANCEL);
            // Esc sends IDCANCEL whether or not such a button exists. Only a disabled Cancel
            // blocks it, and the key is still consumed.
            if (btn && !enabledInTree(btn)) return true;
            sendTo(dlg, WM_COMMAND, static_cast<WParam>(makeLong(IDCANCEL, BN_CLICKED)),
                   reinterpret_cast<LParam>(btn));
            return true;
        }
        case VK_TAB:
            moveFocus(dlg, isKeyDown(VK_SHIFT));
            return true;
        // Space down on a button is swallowed and the click is delivered on key up below, so one
        // press gives one click.
        case VK_SPACE:
            return f && f->kind == WindowKind::button;
        default:
            return false;
        }
    }
    if (msg.message == WM_KEYUP && msg.wParam == VK_SPACE && f && f->kind == WindowKind::button) {
        sendTo(f, BM_CLICK);
        return true;
    }
    return false;
}

// ---- building -----------------------------------------------------------------------------------

Dialog::Dialog(int templateId, Wnd* parent) : templateId_(templateId), parent_(parent) {}

Dialog::~Dialog() = default;

// Only stores the values; they take effect at the next build.
void Dialog::setTemplate(int templateId, Wnd* parent) {
    templateId_ = templateId;
    parent_ = parent;
}

namespace {

// Template items are copied into combo and list box state with value 0 and unselected. Labels with
// SS_BITMAP or SS_ICON load their image from imageId.
void fillFromTemplate(Hwnd ctl, const ControlTemplate& c) {
    switch (ctl->kind) {
    case WindowKind::comboBox:
        for (const auto& it : c.items) ctl->as<ComboState>().items.push_back(Item{it, 0, false});
        // The low two style bits pick the combo type. A drop-down list loses its text, so it shows
        // nothing until an item is picked.
        if ((ctl->style & 0x3) == CBS_DROPDOWNLIST) ctl->text.clear();
        break;
    case WindowKind::listBox:
        for (const auto& it : c.items) ctl->as<ListBoxState>().items.push_back(Item{it, 0, false});
        break;
    case WindowKind::label:
        if (c.imageId) {
            if ((ctl->style & SS_TYPEMASK) == SS_BITMAP)
                ctl->as<LabelState>().bitmap = loadBitmapResource(c.imageId);
            if ((ctl->style & SS_TYPEMASK) == SS_ICON) ctl->as<LabelState>().icon = loadIcon(c.imageId);
        }
        break;
    default:
        break;
    }
}

} // namespace

// Builds the window and its controls from the template; childOf makes it a child page.
static bool buildDialog(Dialog& dlg, int templateId, Wnd* parent, Hwnd childOf, Hwnd& out) {
    // A missing template is logged to the transcript and the build fails.
    const DialogTemplate* t = findDialogTemplate(templateId);
    if (!t) {
        transcript(L"cannot: dialog " + std::to_wstring(templateId) + L" (no template)");
        return false;
    }
    Rect client = dialogUnitsToPixels(t->rect, t->pointSize);
    // The window is always created hidden. Showing is left to create, DoModal or the tab page
    // logic.
    unsigned style = t->style & ~WS_VISIBLE;
    Hwnd h = nullptr;
    if (childOf) {
        // A page drops its frame and popup bits so it sits inside childOf as a plain area.
        style = (style & ~(WS_POPUP | WS_CAPTION | WS_DLGFRAME | WS_THICKFRAME | WS_BORDER)) | WS_CHILD;
        h = createWindowObj(WindowKind::dialog, t->caption, style, client, childOf, templateId, 0);
    } else {
        // A top-level dialog is owned by the parent's top-level window. When the parent is missing
        // or dead, the main window owns it.
        Hwnd owner = parent && alive(parent->hwnd()) ? topLevelOf(parent->hwnd()) : mainWindow()->hwnd();
        // A scratch window with the final style supplies the frame insets. These are added on the
        // right and bottom so the client area keeps the template size. Example: client
        // 0,0-200,100, insets 3,25,3,3 and owner origin 50,60 give 50,60-256,188.
        WindowObj probe;
        probe.style = style;
        Rect nc = nonClientInsets(probe);
        Point o = owner ? clientOriginScreen(owner) : Point{};
        Rect r{o.x + client.left, o.y + client.top, o.x + client.right + nc.left + nc.right,
               o.y + client.bottom + nc.top + nc.bottom};
        h = createWindowObj(WindowKind::dialog, t->caption, style, r, nullptr, 0, 0);
        if (h) h->owner = owner;
    }
    if (!h) return false;
    h->templateId = templateId;
    Font f;
    // createPointFont takes tenths of a point, so a 9-point template font becomes 90.
    f.createPointFont(t->pointSize * 10, t->fontFace);
    h->font = f;
    h->hasFont = true;
    for (const auto& c : t->controls) {
        Rect r = dialogUnitsToPixels(c.rect, t->pointSize);
        Hwnd ctl = createWindowObj(c.kind, c.text, c.style, r, h, c.id, c.exStyle);
        // A control whose creation fails is skipped; the rest are still built.
        if (ctl) fillFromTemplate(ctl, c);
    }
    // Attaching the Dialog object lets messages to h reach its virtual handlers.
    h->attached = &dlg;
    out = h;
    return true;
}

// Refuses when a window already exists. Otherwise it resets the end state and sends WM_INITDIALOG
// before the window is ever shown; initialised_ becomes true only after that message returns.
bool Dialog::buildFromTemplate(bool modal) {
    if (hwnd_) return false;
    modal_ = modal;
    ended_ = false;
    endCode_ = 0;
    initialised_ = false;
    Hwnd h = nullptr;
    if (!buildDialog(*this, templateId_, parent_, nullptr, h)) return false;
    hwnd_ = h;
    WindowAccess::setOwns(*this, true);
    LResult focusDefault = sendTo(h, WM_INITDIALOG);
    initialised_ = true;
    // If initialisation destroyed the window, a modeless build still reports success, while
    // DoModal gets false and returns -1.
    if (!alive(h)) return !modal; // destroyed during initialisation
    // A nonzero init result asks for default focus. This is skipped if the init handler already
    // ended the dialog.
    if (focusDefault && !ended_) moveFocusToFirst();
    return true;
}

// Uses the same stop rule as Tab, except visibility is checked on the control alone rather than up
// its tree. The first match takes focus.
void Dialog::moveFocusToFirst() {
    if (!alive(hwnd_)) return;
    std::vector<Hwnd> all;
    tabOrder(hwnd_, all);
    for (Hwnd c : all)
        if ((c->style & WS_TABSTOP) && c->visibleFlag() && enabledInTree(c) && takesFocus(c)) {
            setFocusHandle(c);
            if (alive(c) && c->kind == WindowKind::edit) sendTo(c, EM_SETSEL, 0, -1);
            return;
        }
}

// buildDialog strips WS_VISIBLE, so the template's own flag decides whether the modeless dialog is
// shown. Returns whether the window is still alive.
bool Dialog::create(int templateId, Wnd* parent) {
    templateId_ = templateId;
    parent_ = parent;
    if (!buildFromTemplate(false)) return false;
    const DialogTemplate* t = findDialogTemplate(templateId);
    if (t && (t->style & WS_VISIBLE) && alive(hwnd_)) showWindow(SW_SHOW);
    return alive(hwnd_);
}

// Order of a modal run: disable the owner, show, let the current user answer, drain posted
// messages, then fall back to Esc and finally a forced IDCANCEL. The window is destroyed here, and
// the owner is re-enabled only if it was enabled before.
std::intptr_t Dialog::DoModal() {
    if (!buildFromTemplate(true)) {
        modal_ = false;
        return -1;
    }
    Hwnd h = hwnd_;
    Hwnd owner = alive(h) ? h->owner : nullptr;
    // Recording the owner's earlier state keeps a nested modal from re-enabling an owner that an
    // outer modal had disabled.
    bool ownerWasEnabled = owner && owner->enabledFlag();
    if (ownerWasEnabled) wndFromHandle(owner)->enableWindow(false);
    if (alive(h) && !ended_) {
        showWindow(SW_SHOW);
        paintPending();
        // A dialog that is a Chooser is answered as one pick from its item list; any other dialog
        // is handed to the user through DialogAccess.
        if (auto* chooser = dynamic_cast<Chooser*>(this)) {
            ChooserRequest req;
            req.resourceId = templateId_;
            req.title = chooser->chooserTitle();
            req.items = chooser->chooserItems();
            req.proposed = chooser->chooserProposed();
            std::optional<int> n = currentUser().choose(req);
            // Only an index inside the list is accepted. Example: with 3 items, 3 or -1 is noted
            // as no such entry and treated as no answer.
            if (n && *n >= 0 && *n < static_cast<int>(req.items.size())) {
                transcript(L"choose " + quoteText(req.title) + L" -> " + std::to_wstring(*n) + L" " +
                           quoteText(req.items[static_cast<std::size_t>(*n)]));
                chooser->chooserPick(*n);
            } else {
                if (n)
                    noteCannot(L"choose " + std::to_wstring(*n) + L" in " + quoteText(req.title) +
                               L" (no such entry)");
                transcript(L"choose " + quoteText(req.title) + L" -> cancel");
                if (alive(h) && !ended_) {
                    Hwnd f = focusHandle();
                    // Cancelling is a real Esc keypress sent to the focused control inside the
                    // dialog, or else to the dialog. It therefore takes the same key path as a
                    // user's Esc.
                    keyPress(f && isChildOf(f, h) ? f : h, VK_ESCAPE);
                }
            }
        } else {
            DialogAccess access(*this);
            currentUser().dialog(access);
        }
        Msg posted;
        // Posted messages are pumped until the dialog ends or the queue is empty. Each one passes
        // through preTranslate first, which is where dialog keys are handled.
        while (alive(h) && !ended_ && peekMessage(posted, true))
            if (!preTranslate(posted)) dispatchMessage(posted);
        if (alive(h) && !ended_) {
            noteNotTold(L"dialog " + std::to_wstring(templateId_) + L" ended as Esc");
            Hwnd f = focusHandle();
            keyPress(f && isChildOf(f, h) ? f : h, VK_ESCAPE);
        }
        if (alive(h) && !ended_) {
            // The dialog refused to end (its Cancel keeps it open): nobody is there to
            // answer it, so it is closed.
            noteNotTold(L"dialog " + std::to_wstring(templateId_) + L" kept open after Esc; closed");
            EndDialog(IDCANCEL);
        }
    }
    // Read before the window is destroyed. It stays 0 when the window died without EndDialog being
    // called.
    int result = endCode_;
    if (alive(h)) {
        WindowAccess::setOwns(*this, false);
        destroyWindowObj(h);
    }
    hwnd_ = nullptr;
    if (ownerWasEnabled && alive(owner)) wndFromHandle(owner)->enableWindow(true);
    modal_ = false;
    return result;
}

// Only marks the end and hides the window. The window lives on until DoModal destroys it, so
// handlers can still read its controls after ending.
void Dialog::EndDialog(int result) {
    ended_ = true;
    endCode_ = result;
    if (alive(hwnd_)) showWindow(SW_HIDE);
}

// Loads the controls from the members, then asks for default focus.
bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

// A failed validation keeps the dialog open; DataExchange::fail has already moved focus to the
// offending control.
void Dialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void Dialog::DoDataExchange(DataExchange*) {}

// Keys are routed by the target's top-level window, so a key typed in any control reaches its
// dialog.
bool Dialog::PreTranslateMessage(Msg* msg) {
    if (!msg) return false;
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP)
        return dialogKeys(topLevelOf(msg->hwnd), *msg);
    return false;
}

bool Dialog::OnCommand(WParam wp, LParam lp) {
    if (Wnd::OnCommand(wp, lp)) return true;
    int id = loWord(wp);
    int code = hiWord(wp);
    // The base class gets the first chance. After that, only BN_CLICKED or notification code 1
    // count as a press of IDOK or IDCANCEL.
    if (code != BN_CLICKED && code != 1) return false;
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

LResult Dialog::DefWindowProc(unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_INITDIALOG) return OnInitDialog() ? 1 : 0;
    return Wnd::DefWindowProc(msg, wp, lp);
}

// Returns false when there is no window or when any exchange failed. Once one exchange fails, the
// rest in the same pass are skipped.
bool Dialog::UpdateData(bool saveAndValidate) {
    if (!alive(hwnd_)) return false;
    DataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return !dx.failed();
}

void Dialog::gotoDlgCtrl(Wnd* ctl) {
    if (!ctl || !alive(ctl->hwnd())) return;
    setFocusHandle(ctl->hwnd());
    if (ctl->hwnd()->kind == WindowKind::edit) sendTo(ctl->hwnd(), EM_SETSEL, 0, -1);
}

void Dialog::nextDlgCtrl() {
    if (alive(hwnd_)) moveFocus(hwnd_, false);
}

void Dialog::checkDlgButton(int id, int state) {
    if (auto* b = dlgItem<Button>(id)) b->setCheck(state);
}
int Dialog::isDlgButtonChecked(int id) const {
    auto* b = dlgItem<Button>(id);
    return b ? b->getCheck() : 0;
}
// Every existing button from first to last inclusive is set. Only check ends up checked, and a
// check outside the range clears them all.
void Dialog::checkRadioButton(int first, int last, int check) {
    for (int id = first; id <= last; ++id)
        if (auto* b = dlgItem<Button>(id)) b->setCheck(id == check ? BST_CHECKED : BST_UNCHECKED);
}
// Returns the first checked id in the range, or 0 when none is checked.
int Dialog::getCheckedRadioButton(int first, int last) const {
    for (int id = first; id <= last; ++id)
        if (isDlgButtonChecked(id) == BST_CHECKED) return id;
    return 0;
}

namespace {

// Trims only spaces and tabs.
std::wstring trimBlanks(const std::wstring& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == L' ' || s[a] == L'\t')) ++a;
    while (b > a && (s[b - 1] == L' ' || s[b - 1] == L'\t')) --b;
    return s.substr(a, b - a);
}

// Whole-text integer parse; false when it is not a number or out of [lo, hi].
bool parseWhole(const std::wstring& text, long long lo, long long hi, bool allowMinus, long long& out) {
    std::wstring t = trimBlanks(text);
    if (t.empty()) return false;
    if (!allowMinus && t[0] == L'-') return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        wchar_t c = t[i];
        bool sign = i == 0 && (c == L'-' || c == L'+');
        if (!sign && !(c >= L'0' && c <= L'9')) return false;
    }
    // A lone sign passes the loop but has no digits.
    if (t == L"-" || t == L"+") return false;
    errno = 0;
    wchar_t* end = nullptr;
    long long v = std::wcstoll(t.c_str(), &end, 10);
    if (errno == ERANGE || v < lo || v > hi) return false;
    out = v;
    return true;
}

} // namespace

// Text that cannot be parsed returns 0, with *translated set to false.
int Dialog::getDlgItemInt(int id, bool* translated, bool isSigned) const {
    long long v = 0;
    bool ok =
        parseWhole(getDlgItemText(id), isSigned ? INT_MIN : 0, isSigned ? INT_MAX : UINT_MAX, isSigned, v);
    if (translated) *translated = ok;
    return ok ? static_cast<int>(v) : 0;
}
void Dialog::setDlgItemInt(int id, int value, bool isSigned) {
    // Unsigned formatting reinterprets the int's bits, so -1 shows as 4294967295 when unsigned is
    // 32 bits.
    setDlgItemText(id, isSigned ? std::to_wstring(value) : std::to_wstring(static_cast<unsigned>(value)));
}

int Dialog::defaultButtonId() const {
    if (!alive(hwnd_)) return IDOK;
    Hwnd def = findDefaultButton(hwnd_);
    return def ? def->id : IDOK;
}

// ---- data exchange -----------------------------------------------------------------------------

DataExchange::DataExchange(Dialog* dialog, bool saveAndValidate) : dialog_(dialog), save_(saveAndValidate) {}

// Records the control as the one fail() will focus. A missing control is logged and its exchange
// is skipped without failing the pass.
Wnd* DataExchange::prepareCtrl(int id) {
    Wnd* w = dialog_ ? dialog_->getDlgItem(id) : nullptr;
    if (!w) {
        transcript(L"cannot: exchange control " + std::to_wstring(id) + L" of dialog " +
                   std::to_wstring(dialog_ ? dialog_->templateId() : 0) + L" (no such control)");
        return nullptr;
    }
    lastId_ = id;
    lastEdit_ = false;
    return w;
}

Wnd* DataExchange::prepareEditCtrl(int id) {
    Wnd* w = prepareCtrl(id);
    if (w) lastEdit_ = true;
    return w;
}

// Sets the failure and moves focus to the last prepared control, selecting all of its text when it
// is an edit.
void DataExchange::fail() {
    failed_ = true;
    if (!dialog_) return;
    Wnd* w = dialog_->getDlgItem(lastId_);
    if (!w) return;
    dialog_->gotoDlgCtrl(w);
    if (lastEdit_ && w->kind() == WindowKind::edit) static_cast<Edit*>(w)->setSel(0, -1);
}

namespace {

// The message box comes first, then fail, so focus lands on the control once the box closes.
void refuse(DataExchange* dx, const wchar_t* message) {
    messageBox(dx->dialog(), message, appName(), MB_OK | MB_ICONEXCLAMATION);
    dx->fail();
}

// A whole number of the type in an edit control: shown, or read back within
// the type's range (a refusal with the message otherwise).
template <class T>
void ddxWhole(DataExchange* dx, int id, T& value, const wchar_t* refusal) {
    if (dx->failed()) return;
    Wnd* w = dx->prepareEditCtrl(id);
    if (!w) return;
    if (!dx->saveAndValidate()) {
        w->setWindowText(std::to_wstring(value));
        return;
    }
    long long v = 0;
    // T's limits bound the parse, and for an unsigned T a leading minus is rejected outright.
    if (!parseWhole(w->getWindowText(), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                    std::numeric_limits<T>::is_signed, v))
        return refuse(dx, refusal);
    value = static_cast<T>(v);
}

} // namespace

void ddxText(DataExchange* dx, int id, int& value) { ddxWhole(dx, id, value, msgParseInt); }

void ddxText(DataExchange* dx, int id, unsigned& value) { ddxWhole(dx, id, value, msgParseUInt); }

void ddxText(DataExchange* dx, int id, double& value) {
    if (dx->failed()) return;
    Wnd* w = dx->prepareEditCtrl(id);
    if (!w) return;
    if (!dx->saveAndValidate()) {
        wchar_t buf[64];
        // %.15g gives up to 15 significant digits, so 0.1 shows as 0.1 rather than its longer
        // binary expansion.
        std::swprintf(buf, 64, L"%.15g", value);
        w->setWindowText(buf);
        return;
    }
    std::wstring t = trimBlanks(w->getWindowText());
    if (t.empty()) return refuse(dx, msgParseReal);
    errno = 0;
    wchar_t* end = nullptr;
    double v = std::wcstod(t.c_str(), &end);
    // The whole text must be the number, finite; "nan" and "inf" are not numbers here.
    bool letters = false;
    // Any letter except e or E makes the text invalid, which rejects words such as "inf" and forms
    // such as "0x1p3".
    for (wchar_t c : t)
        if ((c >= L'a' && c <= L'z' && c != L'e') || (c >= L'A' && c <= L'Z' && c != L'E')) letters = true;
    // end must reach the terminator, so trailing text such as "1.5x" is refused. Overflow and
    // non-finite results are refused as well.
    if (!end || *end != L'\0' || letters || errno == ERANGE || !std::isfinite(v))
        return refuse(dx, msgParseReal);
    value = v;
}

void ddxText(DataExchange* dx, int id, std::wstring& value) {
    if (dx->failed()) return;
    Wnd* w = dx->prepareEditCtrl(id);
    if (!w) return;
    if (dx->saveAndValidate())
        value = w->getWindowText();
    else
        w->setWindowText(value);
}

// The group starts at the control with this id and runs over the following siblings up to the next
// WS_GROUP. The index counts radio buttons only. Example: radio, check box, radio, radio with
// value 2 checks the fourth sibling. Saving yields the index of the last checked radio, or -1 when
// none is checked.
void ddxRadio(DataExchange* dx, int id, int& value) {
    if (dx->failed()) return;
    Wnd* first = dx->prepareCtrl(id);
    if (!first) return;
    Hwnd h = first->hwnd();
    Hwnd parent = h->parent;
    auto& sib = parent->children;
    auto it = std::find(sib.begin(), sib.end(), h);
    int index = 0;
    if (dx->saveAndValidate()) value = -1;
    for (auto i = it; i != sib.end(); ++i) {
        Hwnd c = *i;
        if (i != it && (c->style & WS_GROUP)) break;
        if (c->kind != WindowKind::button) continue;
        unsigned t = c->style & BS_TYPEMASK;
        if (t != BS_RADIOBUTTON && t != BS_AUTORADIOBUTTON) continue;
        auto& s = c->as<ButtonState>();
        if (dx->saveAndValidate()) {
            if (s.check == BST_CHECKED) value = index;
        } else {
            int want = index == value ? BST_CHECKED : BST_UNCHECKED;
            if (s.check != want) {
                s.check = want;
                // Only radios whose state changed are marked for repaint.
                c->invalid = true;
            }
        }
        ++index;
    }
}

namespace {

// The exchange of one value with a control of class Ctl through its getter and setter.
template <class Ctl, class T, class Get, class Set>
void exchangeWith(DataExchange* dx, int id, T& value, Get get, Set set) {
    // A control of another class fails the dynamic_cast and is skipped without failing the pass.
    if (dx->failed()) return;
    auto* c = dynamic_cast<Ctl*>(dx->prepareCtrl(id));
    if (!c) return;
    if (dx->saveAndValidate())
        value = get(*c);
    else
        set(*c, value);
}

} // namespace

void ddxCBIndex(DataExchange* dx, int id, int& index) {
    exchangeWith<ComboBox>(
        dx, id, index, [](ComboBox& c) { return c.getCurSel(); }, [](ComboBox& c, int v) { c.setCurSel(v); });
}

void ddxCBString(DataExchange* dx, int id, std::wstring& text) {
    exchangeWith<ComboBox>(
        dx, id, text, [](ComboBox& c) { return c.getWindowText(); },
        [](ComboBox& c, const std::wstring& v) {
            // A drop-down list can only show an item, so the text is matched against the items and
            // the selection is cleared when nothing matches. Other combo types take the text
            // directly.
            if ((c.getStyle() & 0x3) != CBS_DROPDOWNLIST)
                c.setWindowText(v);
            else if (c.selectString(-1, v) < 0)
                c.setCurSel(-1);
        });
}

void ddxLBIndex(DataExchange* dx, int id, int& index) {
    exchangeWith<ListBox>(
        dx, id, index, [](ListBox& l) { return l.getCurSel(); }, [](ListBox& l, int v) { l.setCurSel(v); });
}

void ddxSlider(DataExchange* dx, int id, int& pos) {
    exchangeWith<SliderCtrl>(
        dx, id, pos, [](SliderCtrl& s) { return s.getPos(); }, [](SliderCtrl& s, int v) { s.setPos(v); });
}

void ddxDateTime(DataExchange* dx, int id, SystemTime& value) {
    exchangeWith<DateTimeCtrl>(
        dx, id, value, [](DateTimeCtrl& d) { return d.getTime(); },
        [](DateTimeCtrl& d, const SystemTime& v) { d.setTime(v); });
}

void ddxCheck(DataExchange* dx, int id, int& value) {
    exchangeWith<Button>(
        dx, id, value, [](Button& b) { return b.getCheck(); },
        [](Button& b, int v) { b.setCheck(v < 0 || v > 2 ? 0 : v); });
}

void ddxControl(DataExchange* dx, int id, Wnd& control) {
    // Binds the Wnd object to the control only once. A control object that already has a handle is
    // left alone, so repeated exchanges do not rebind it.
    if (dx->failed() || control.hwnd()) return;
    Wnd* w = dx->prepareCtrl(id);
    if (!w) return;
    if (!control.subclassWindow(w->hwnd()))
        transcript(L"cannot: bind control " + std::to_wstring(id) + L" (already bound to another object)");
}

// ---- host dialogs ---------------------------------------------------------------------------------

void HostDialog::BeginEditorCommand() {
    // Hides the dialog and re-enables its owner so the user can work there while a command runs.
    // editing_ keeps a second Begin from doing anything.
    if (!alive(hwnd_) || editing_) return;
    editing_ = true;
    showWindow(SW_HIDE);
    if (hwnd_->owner) wndFromHandle(hwnd_->owner)->enableWindow(true);
}

// Undoes Begin: a modal dialog disables its owner again. With restore set, the dialog is shown
// again unless it ended in the meantime.
void HostDialog::CompleteEditorCommand(bool restore) {
    if (!editing_) return;
    editing_ = false;
    if (!alive(hwnd_)) return;
    if (isModal() && hwnd_->owner) wndFromHandle(hwnd_->owner)->enableWindow(false);
    if (restore && !hasEnded()) showWindow(SW_SHOW);
}

// Like CompleteEditorCommand, but the dialog is never shown again.
void HostDialog::CancelEditorCommand() {
    if (!editing_) return;
    editing_ = false;
    if (alive(hwnd_) && isModal() && hwnd_->owner) wndFromHandle(hwnd_->owner)->enableWindow(false);
}

// Accepts only the id of an existing tab control.
bool TabMainDialog::setTabControl(int tabCtrlId) {
    if (!dlgItem<TabCtrl>(tabCtrlId)) return false;
    tabCtrlId_ = tabCtrlId;
    return true;
}

TabCtrl* TabMainDialog::tabControl() const {
    return tabCtrlId_ ? dlgItem<TabCtrl>(tabCtrlId_) : nullptr;
}

// The tab is inserted first and removed again if the page fails to build. A page that already has
// a window is refused.
bool TabMainDialog::addTab(int index, const std::wstring& name, int pageTemplateId, TabChildDialog* page) {
    TabCtrl* tab = tabControl();
    if (!tab || !page || page->hwnd()) return false;
    int at = tab->insertItem(index, name);
    if (at < 0) return false;
    Hwnd h = nullptr;
    page->main_ = this;
    page->templateId_ = pageTemplateId;
    page->parent_ = this;
    if (!buildDialog(*page, pageTemplateId, this, hwnd_, h)) {
        tab->deleteItem(at);
        return false;
    }
    WindowAccess::setHandle(*page, h);
    WindowAccess::setOwns(*page, true);
    // The page fills the tab control's display area.
    Rect r = tab->hwnd()->rect;
    tab->adjustRect(false, r);
    // The page keeps at least its template size and grows to cover the display area. Example: a
    // 200x100 page in a display area at 10,30 sized 300x80 becomes 10,30-310,130.
    h->rect =
        Rect{r.left, r.top, r.left + std::max(h->rect.width(), 0), r.top + std::max(h->rect.height(), 0)};
    h->rect.right = std::max(h->rect.right, r.right);
    h->rect.bottom = std::max(h->rect.bottom, r.bottom);
    // Pads the list with nulls when the tab lands beyond the current pages, so page i stays
    // aligned with tab i.
    if (static_cast<int>(pages_.size()) < at) pages_.resize(static_cast<std::size_t>(at));
    pages_.insert(pages_.begin() + at, page);
    // Pages get WM_INITDIALOG but not the default-focus step that top-level dialogs get.
    sendTo(h, WM_INITDIALOG);
    page->initialised_ = true;
    showActivePage();
    return true;
}

int TabMainDialog::getActiveTab() const {
    TabCtrl* tab = tabControl();
    return tab ? tab->getCurSel() : -1;
}

bool TabMainDialog::setActiveTab(int index) {
    TabCtrl* tab = tabControl();
    if (!tab || index < 0 || index >= tab->getItemCount()) return false;
    tab->setCurSel(index);
    showActivePage();
    return true;
}

TabChildDialog* TabMainDialog::page(int index) const {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

// Shows only the page at the active tab index and hides the rest. Null or dead pages are skipped.
void TabMainDialog::showActivePage() {
    int active = getActiveTab();
    for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
        TabChildDialog* p = pages_[static_cast<std::size_t>(i)];
        if (p && alive(p->hwnd())) p->showWindow(i == active ? SW_SHOW : SW_HIDE);
    }
}

bool TabMainDialog::OnNotify(WParam wp, LParam lp, LResult* result) {
    auto* hdr = reinterpret_cast<NotifyHeader*>(lp);
    // A selection change on the tab control swaps the visible page, and base handling still runs
    // afterwards.
    if (hdr && tabCtrlId_ && hdr->idFrom == tabCtrlId_ && hdr->code == TCN_SELCHANGE) showActivePage();
    return HostDialog::OnNotify(wp, lp, result);
}

// OK and Cancel on a page act on the main dialog while it is alive.
void TabChildDialog::OnOK() {
    if (main_ && alive(main_->hwnd())) main_->OnOK();
}

void TabChildDialog::OnCancel() {
    if (main_ && alive(main_->hwnd())) main_->OnCancel();
}

} // namespace ui
