// Resource modules: resource scripts, pictures, the resource chain and menus.

#include "internal.h"

#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"
#include "ui/resources.h"
#include "ui/user.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ui {

std::wstring toWide(const std::string& utf8) {
    return os::fromUtf8(utf8);
}
std::string toUtf8(const std::wstring& wide) {
    return os::toUtf8(wide);
}

// Converts a template font size in points to pixels at 96 per inch. A zero or negative size falls
// back to 9 points, which gives lround(12.0) = 12.
int templateFontPixelHeight(int pointSize) {
    if (pointSize <= 0) pointSize = 9;
    return static_cast<int>(std::lround(pointSize * 96.0 / 72.0));
}

// Horizontal dialog units are quarters of half the font height, and vertical ones are eighths of
// the full height. For 9 points h is 12, so baseX is 6 and baseY is 12, and both axes scale by
// 1.5: a left of 10 becomes 15. For 8 points h is lround(10.67) = 11 and baseX is 5, so x scales
// by 1.25 and y by 1.375.
Rect dialogUnitsToPixels(const Rect& du, int pointSize) {
    int h = templateFontPixelHeight(pointSize);
    // max(1, ...) keeps a very small font from collapsing every x coordinate to zero.
    int baseX = std::max(1, h / 2);
    int baseY = h;
    auto px = [&](int v) { return static_cast<int>(std::lround(v * baseX / 4.0)); };
    auto py = [&](int v) { return static_cast<int>(std::lround(v * baseY / 8.0)); };
    return Rect{px(du.left), py(du.top), px(du.right), py(du.bottom)};
}

// ---- the resource script parser ---------------------------------------------------------------

namespace {

// Parallel vectors: quoted[i] tells whether words[i] came from a quoted text, so the parser can
// demand quoted text in fixed positions such as a control's caption or a menu item's label.
struct Tokens {
    std::vector<std::wstring> words;
    std::vector<bool> quoted;
};

// Script lines always have the \n and \t escapes turned into control characters.
bool tokenize(const std::wstring& line, Tokens& out, std::wstring& error) {
    return tokenizeLine(line, out.words, out.quoted, error, true);
}

bool toInt(const std::wstring& s, int& v) {
    return parseInt(s, v);
}

} // namespace

// Splits one line into words and appends them to words and quotedFlags, without clearing either,
// so both grow by the same count. Spaces, tabs and carriage returns separate words. A # at the
// start of a word ends the line, but a # inside an unquoted word is kept. Example: item 5 "Say
// \"hi\"" # note gives item, 5 and Say "hi", with the last flagged quoted. On an unclosed quote it
// sets error and returns false, and the words found so far stay in place.
bool tokenizeLine(const std::wstring& line, std::vector<std::wstring>& words, std::vector<bool>& quotedFlags,
                  std::wstring& error, bool controlEscapes) {
    struct {
        std::vector<std::wstring>& words;
        std::vector<bool>& quoted;
    } out{words, quotedFlags};
    std::size_t i = 0, n = line.size();
    while (i < n) {
        wchar_t c = line[i];
        if (c == L' ' || c == L'\t' || c == L'\r') {
            ++i;
            continue;
        }
        if (c == L'#') break;
        if (c == L'"') {
            std::wstring s;
            ++i;
            bool closed = false;
            while (i < n) {
                wchar_t d = line[i++];
                if (d == L'"') {
                    closed = true;
                    break;
                }
                // A backslash before a quote or another backslash always escapes it. Any other
                // backslash is kept literally, so a\b stays a\b.
                if (d == L'\\' && i < n && (line[i] == L'"' || line[i] == L'\\')) {
                    s += line[i++];
                } else if (d == L'\\' && i < n && controlEscapes && (line[i] == L'n' || line[i] == L't')) {
                    s += line[i++] == L'n' ? L'\n' : L'\t';
                } else {
                    s += d;
                }
            }
            if (!closed) {
                error = L"unterminated text";
                return false;
            }
            out.words.push_back(s);
            out.quoted.push_back(true);
            continue;
        }
        // An unquoted word also stops at a quote, so abc"def" yields two words, and the second is
        // flagged quoted.
        std::wstring w;
        while (i < n && line[i] != L' ' && line[i] != L'\t' && line[i] != L'\r' && line[i] != L'"')
            w += line[i++];
        out.words.push_back(w);
        out.quoted.push_back(false);
    }
    return true;
}

// Accepts only a whole base-10 string within int range: "12" and "-3" pass, while "12x", "" and
// "3000000000" fail. std::stoll throws on text with no digits or beyond long long, and the catch
// turns that into false. v is written only on success.
bool parseInt(const std::wstring& s, int& v) {
    if (s.empty()) return false;
    std::size_t pos = 0;
    try {
        long long x = std::stoll(s, &pos, 10);
        if (pos != s.size() || x < -2147483648LL || x > 2147483647LL) return false;
        v = static_cast<int>(x);
        return true;
    } catch (...) {
        return false;
    }
}

namespace {

// Maps a control kind word from the script to its window kind and starting style. Matching is
// exact and case-sensitive.
bool kindOf(const std::wstring& word, WindowKind& kind, unsigned& style) {
    struct K {
        const wchar_t* name;
        WindowKind kind;
        unsigned style;
    };
    static const K kinds[] = {
        {L"button", WindowKind::button, BS_PUSHBUTTON | WS_TABSTOP},
        {L"check", WindowKind::button, BS_AUTOCHECKBOX | WS_TABSTOP},
        {L"radio", WindowKind::button, BS_AUTORADIOBUTTON},
        {L"group", WindowKind::button, BS_GROUPBOX},
        {L"edit", WindowKind::edit, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
        {L"static", WindowKind::label, SS_LEFT},
        {L"picture", WindowKind::label, SS_BITMAP},
        {L"frame", WindowKind::label, SS_BLACKFRAME},
        {L"line", WindowKind::label, SS_ETCHEDHORZ},
        {L"combo", WindowKind::comboBox, CBS_DROPDOWNLIST | WS_TABSTOP},
        {L"listbox", WindowKind::listBox, LBS_NOTIFY | WS_BORDER | WS_TABSTOP},
        {L"list", WindowKind::listCtrl, LVS_REPORT | WS_BORDER | WS_TABSTOP},
        {L"tab", WindowKind::tabCtrl, WS_TABSTOP},
        {L"slider", WindowKind::slider, TBS_HORZ | WS_TABSTOP},
        {L"progress", WindowKind::progress, WS_BORDER},
        {L"date", WindowKind::datePicker, DTS_SHORTDATEFORMAT | WS_TABSTOP},
    };
    for (const auto& k : kinds)
        if (word == k.name) {
            kind = k.kind;
            style = k.style;
            return true;
        }
    return false;
}

// Applies a style word to a control; false when the word is unknown for that kind.
bool applyStyle(ControlTemplate& c, const std::wstring& w) {
    // s aliases the control's style, so every branch edits it in place. Each return uses the comma
    // operator to make the change and then yield true. setType replaces the bits under a mask
    // instead of OR-ing: for a button, default swaps BS_PUSHBUTTON for BS_DEFPUSHBUTTON and keeps
    // WS_TABSTOP. Words shared by all kinds are tested before the switch. The same word can mean
    // different bits per kind, so vertical makes a label an etched vertical line but makes a
    // slider vertical.
    unsigned& s = c.style;
    WindowKind k = c.kind;
    auto setType = [&](unsigned mask, unsigned value) { s = (s & ~mask) | value; };
    if (w == L"hidden") return (s &= ~WS_VISIBLE), true;
    if (w == L"disabled") return (s |= WS_DISABLED), true;
    if (w == L"group") return (s |= WS_GROUP), true;
    if (w == L"tabstop") return (s |= WS_TABSTOP), true;
    if (w == L"notabstop") return (s &= ~WS_TABSTOP), true;
    if (w == L"border") return (s |= WS_BORDER), true;
    if (w == L"noborder") return (s &= ~WS_BORDER), true;
    if (w == L"clientedge") return (c.exStyle |= WS_EX_CLIENTEDGE), true;
    switch (k) {
    case WindowKind::button:
        if (w == L"default") return setType(BS_TYPEMASK, BS_DEFPUSHBUTTON), true;
        if (w == L"ownerdraw") return setType(BS_TYPEMASK, BS_OWNERDRAW), true;
        if (w == L"notify") return (s |= BS_NOTIFY), true;
        if (w == L"multiline") return (s |= BS_MULTILINE), true;
        if (w == L"left") return setType(BS_CENTER, BS_LEFT), true;
        if (w == L"right") return setType(BS_CENTER, BS_RIGHT), true;
        if (w == L"center") return setType(BS_CENTER, BS_CENTER), true;
        if (w == L"3state") return setType(BS_TYPEMASK, BS_AUTO3STATE), true;
        return false;
    case WindowKind::edit:
        if (w == L"center") return setType(0x3, ES_CENTER), true;
        if (w == L"right") return setType(0x3, ES_RIGHT), true;
        if (w == L"left") return setType(0x3, ES_LEFT), true;
        if (w == L"password") return (s |= ES_PASSWORD), true;
        if (w == L"readonly") return (s |= ES_READONLY), true;
        if (w == L"multiline") return (s |= ES_MULTILINE), true;
        if (w == L"autohscroll") return (s |= ES_AUTOHSCROLL), true;
        if (w == L"number") return (s |= ES_NUMBER), true;
        return false;
    case WindowKind::label:
        if (w == L"center") return setType(SS_TYPEMASK, SS_CENTER), true;
        if (w == L"right") return setType(SS_TYPEMASK, SS_RIGHT), true;
        if (w == L"left") return setType(SS_TYPEMASK, SS_LEFT), true;
        if (w == L"notify") return (s |= SS_NOTIFY), true;
        if (w == L"noprefix") return (s |= SS_NOPREFIX), true;
        if (w == L"centerimage") return (s |= SS_CENTERIMAGE), true;
        if (w == L"sunken") return (s |= SS_SUNKEN), true;
        if (w == L"ownerdraw") return setType(SS_TYPEMASK, SS_OWNERDRAW), true;
        // The colour words depend on the type already set. The frame kind starts as SS_BLACKFRAME,
        // so frame gray gives SS_GRAYFRAME, while static gray gives SS_GRAYRECT.
        if (w == L"black")
            return setType(SS_TYPEMASK, (s & SS_TYPEMASK) == SS_BLACKFRAME ||
                                                (s & SS_TYPEMASK) == SS_GRAYFRAME ||
                                                (s & SS_TYPEMASK) == SS_WHITEFRAME
                                            ? SS_BLACKFRAME
                                            : SS_BLACKRECT),
                   true;
        if (w == L"gray")
            return setType(SS_TYPEMASK, (s & SS_TYPEMASK) == SS_BLACKFRAME ? SS_GRAYFRAME : SS_GRAYRECT),
                   true;
        if (w == L"white")
            return setType(SS_TYPEMASK, (s & SS_TYPEMASK) == SS_BLACKFRAME ? SS_WHITEFRAME : SS_WHITERECT),
                   true;
        if (w == L"etched") return setType(SS_TYPEMASK, SS_ETCHEDFRAME), true;
        if (w == L"vertical") return setType(SS_TYPEMASK, SS_ETCHEDVERT), true;
        return false;
    case WindowKind::comboBox:
        if (w == L"dropdown") return setType(0x3, CBS_DROPDOWN), true;
        if (w == L"dropdownlist") return setType(0x3, CBS_DROPDOWNLIST), true;
        if (w == L"simple") return setType(0x3, CBS_SIMPLE), true;
        if (w == L"sort") return (s |= CBS_SORT), true;
        if (w == L"hasstrings") return (s |= CBS_HASSTRINGS), true;
        if (w == L"ownerdrawfixed") return (s |= CBS_OWNERDRAWFIXED), true;
        if (w == L"autohscroll") return (s |= CBS_AUTOHSCROLL), true;
        return false;
    case WindowKind::listBox:
        if (w == L"sort") return (s |= LBS_SORT), true;
        if (w == L"hasstrings") return (s |= LBS_HASSTRINGS), true;
        if (w == L"ownerdrawfixed") return (s |= LBS_OWNERDRAWFIXED), true;
        if (w == L"extendedsel") return (s |= LBS_EXTENDEDSEL), true;
        if (w == L"multiplesel") return (s |= LBS_MULTIPLESEL), true;
        if (w == L"notify") return (s |= LBS_NOTIFY), true;
        if (w == L"nonotify") return (s &= ~LBS_NOTIFY), true;
        return false;
    case WindowKind::listCtrl:
        if (w == L"report") return (s |= LVS_REPORT), true;
        if (w == L"single") return (s |= LVS_SINGLESEL), true;
        if (w == L"showsel") return (s |= LVS_SHOWSELALWAYS), true;
        if (w == L"ownerdrawfixed") return (s |= LVS_OWNERDRAWFIXED), true;
        if (w == L"nosortheader") return (s |= LVS_NOSORTHEADER), true;
        if (w == L"noheader") return (s |= LVS_NOCOLUMNHEADER), true;
        return false;
    case WindowKind::slider:
        if (w == L"vertical") return setType(TBS_VERT, TBS_VERT), true;
        if (w == L"autoticks") return (s |= TBS_AUTOTICKS), true;
        return false;
    case WindowKind::progress:
        if (w == L"smooth") return (s |= PBS_SMOOTH), true;
        return false;
    case WindowKind::datePicker:
        if (w == L"longdate") return setType(DTS_LONGDATEFORMAT, DTS_LONGDATEFORMAT), true;
        if (w == L"shortdate") return setType(DTS_LONGDATEFORMAT, 0), true;
        return false;
    default:
        return false;
    }
}

// The caller owns first and shares it across all style lines of one dialog. Only the first style
// word clears the default style, and every later word, on any later style line, adds to it.
bool applyDialogStyle(DialogTemplate& d, const std::wstring& w, bool& first) {
    unsigned& s = d.style;
    if (first) {
        // An explicit style line replaces the default frame.
        s = 0;
        first = false;
    }
    if (w == L"popup") return (s |= WS_POPUP), true;
    if (w == L"child") return (s |= WS_CHILD), true;
    if (w == L"caption") return (s |= WS_CAPTION), true;
    if (w == L"sysmenu") return (s |= WS_SYSMENU), true;
    if (w == L"modalframe") return (s |= WS_DLGFRAME), true;
    if (w == L"thickframe") return (s |= WS_THICKFRAME), true;
    if (w == L"thinborder" || w == L"border") return (s |= WS_BORDER), true;
    if (w == L"visible") return (s |= WS_VISIBLE), true;
    if (w == L"disabled") return (s |= WS_DISABLED), true;
    if (w == L"clipchildren") return (s |= WS_CLIPCHILDREN), true;
    return false;
}

// Each Parser instance handles one script. source names the script in messages and in each
// DialogTemplate, lineNo is the 1-based line being examined, and error holds the first failure.
struct Parser {
    std::wstring source;
    int lineNo = 0;
    std::wstring error;

    // Formats errors as name:line: message and returns false, so callers can write return
    // fail(...).
    bool fail(const std::wstring& what) {
        error = source + L":" + std::to_wstring(lineNo) + L": " + what;
        return false;
    }

    // Words 1 to 7 are fixed: id, kind, quoted text, then X Y WIDTH HEIGHT, which are turned into
    // edges, so 10 20 50 14 becomes left 10, top 20, right 60, bottom 34. Every control starts as
    // a visible child on top of its kind's style, which is why hidden has a bit to clear. Later
    // words apply in order, so a later alignment word overrides an earlier one.
    bool parseControl(const Tokens& t, ControlTemplate& c) {
        // control ID KIND "TEXT" X Y W H [words] [items "..."...]
        if (t.words.size() < 8) return fail(L"control needs: control ID KIND \"TEXT\" X Y WIDTH HEIGHT");
        if (!toInt(t.words[1], c.id)) return fail(L"bad control id '" + t.words[1] + L"'");
        unsigned base = 0;
        if (!kindOf(t.words[2], c.kind, base)) return fail(L"unknown control kind '" + t.words[2] + L"'");
        c.style = base | WS_CHILD | WS_VISIBLE;
        if (!t.quoted[3]) return fail(L"control text must be quoted");
        c.text = t.words[3];
        int v[4];
        for (int i = 0; i < 4; ++i)
            if (!toInt(t.words[static_cast<std::size_t>(4 + i)], v[i]))
                return fail(L"bad number '" + t.words[static_cast<std::size_t>(4 + i)] + L"'");
        c.rect = Rect{v[0], v[1], v[0] + v[2], v[1] + v[3]};
        for (std::size_t i = 8; i < t.words.size(); ++i) {
            const std::wstring& w = t.words[i];
            if (t.quoted[i]) return fail(L"unexpected text \"" + w + L"\"");
            // items consumes every remaining word, so it must come last and each entry must be
            // quoted.
            if (w == L"items") {
                for (++i; i < t.words.size(); ++i) {
                    if (!t.quoted[i]) return fail(L"items are quoted texts");
                    c.items.push_back(t.words[i]);
                }
                break;
            }
            // bitmap and icon take the next word as the image id and are allowed only on label
            // kinds. They replace the label type bits, so static ... icon 7 becomes an icon
            // picture.
            if (w == L"bitmap" || w == L"icon") {
                if (c.kind != WindowKind::label || i + 1 >= t.words.size() ||
                    !toInt(t.words[i + 1], c.imageId))
                    return fail(L"'" + w + L"' needs a picture control and a resource id");
                c.style = (c.style & ~SS_TYPEMASK) | (w == L"bitmap" ? SS_BITMAP : SS_ICON);
                ++i;
                continue;
            }
            if (!applyStyle(c, w)) return fail(L"unknown style '" + w + L"' for " + t.words[2]);
        }
        return true;
    }

    // Reads item lines from index i until the matching end and returns true with i on that end
    // line. The caller's own loop increment then steps past it. Nested popups recurse with i on
    // their first inner line, so each level consumes its own end.
    bool parseMenuItems(const std::vector<std::wstring>& lines, std::size_t& i,
                        std::vector<MenuItem>& items) {
        // On entry i is the 0-based index of the first line after the head, which equals the
        // head's 1-based line number. The missing end error uses it to point at the block head.
        int start = static_cast<int>(i); // the line of the block's head (1-based: i)
        for (; i < lines.size(); ++i) {
            lineNo = static_cast<int>(i) + 1;
            Tokens t;
            std::wstring err;
            if (!tokenize(lines[i], t, err)) return fail(err);
            if (t.words.empty()) continue;
            const std::wstring& k = t.words[0];
            if (k == L"end") return true;
            if (k == L"separator") {
                MenuItem m;
                m.separator = true;
                items.push_back(m);
            } else if (k == L"item") {
                MenuItem m;
                if (t.words.size() < 3 || !toInt(t.words[1], m.id) || !t.quoted[2])
                    return fail(L"item needs: item ID \"TEXT\" [grayed]");
                m.text = t.words[2];
                // Only the exact word grayed at position 3 is recognised, and any other trailing
                // words are ignored.
                if (t.words.size() > 3 && t.words[3] == L"grayed") m.grayed = true;
                items.push_back(m);
            } else if (k == L"popup") {
                MenuItem m;
                m.popup = true;
                if (t.words.size() < 2 || !t.quoted[1]) return fail(L"popup needs a quoted text");
                m.text = t.words[1];
                ++i;
                if (!parseMenuItems(lines, i, m.items)) return false;
                items.push_back(m);
            } else {
                return fail(L"unknown menu statement '" + k + L"'");
            }
        }
        lineNo = start;
        return fail(L"missing end");
    }

    // Splits on \n only; a trailing \r is dropped later because the tokenizer treats it as
    // whitespace. The last segment is always kept, so text without a final newline still yields
    // its last line, and empty text yields one empty line.
    bool parse(const std::wstring& text, std::vector<DialogTemplate>& dialogs,
               std::vector<MenuTemplate>& menus) {
        std::vector<std::wstring> lines;
        std::wstring cur;
        for (wchar_t c : text) {
            if (c == L'\n') {
                lines.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        lines.push_back(cur);
        // A leading U+FEFF byte order mark would otherwise become part of the first word.
        if (!lines.empty() && !lines[0].empty() && lines[0][0] == 0xFEFF) lines[0].erase(0, 1);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lineNo = static_cast<int>(i) + 1;
            Tokens t;
            std::wstring err;
            if (!tokenize(lines[i], t, err)) return fail(err);
            if (t.words.empty()) continue;
            // A menu head takes exactly one id. i moves to the first item line, and after
            // parseMenuItems it rests on end, which the loop increment skips.
            if (t.words[0] == L"menu") {
                MenuTemplate m;
                if (t.words.size() != 2 || !toInt(t.words[1], m.id)) return fail(L"menu needs: menu ID");
                ++i;
                if (!parseMenuItems(lines, i, m.items)) return false;
                menus.push_back(m);
                continue;
            }
            if (t.words[0] != L"dialog")
                return fail(L"expected 'dialog' or 'menu', found '" + t.words[0] + L"'");
            DialogTemplate d;
            d.source = source;
            // The caption is optional, and any words after it on the head line are ignored.
            if (t.words.size() < 2 || !toInt(t.words[1], d.id))
                return fail(L"dialog needs: dialog ID \"CAPTION\"");
            if (t.words.size() >= 3) {
                if (!t.quoted[2]) return fail(L"dialog caption must be quoted");
                d.caption = t.words[2];
            }
            bool firstStyle = true;
            bool ended = false;
            // head keeps the dialog's line, so a missing end or size is reported at the head
            // rather than at the last line read.
            int head = lineNo;
            bool sized = false;
            for (++i; i < lines.size(); ++i) {
                lineNo = static_cast<int>(i) + 1;
                Tokens s;
                if (!tokenize(lines[i], s, err)) return fail(err);
                if (s.words.empty()) continue;
                const std::wstring& k = s.words[0];
                if (k == L"end") {
                    ended = true;
                    break;
                }
                if (k == L"font") {
                    if (s.words.size() != 3 || !toInt(s.words[1], d.pointSize) || !s.quoted[2])
                        return fail(L"font needs: font SIZE \"FACE\"");
                    d.fontFace = s.words[2];
                } else if (k == L"size") {
                    int w = 0, h = 0;
                    if (s.words.size() != 3 || !toInt(s.words[1], w) || !toInt(s.words[2], h) || w < 0 ||
                        h < 0)
                        return fail(L"size needs: size WIDTH HEIGHT");
                    // size and at each keep the other's part. at 5 5 then size 100 50 gives
                    // {5,5,105,55}, and size 100 50 then at 5 5 gives the same rectangle.
                    d.rect.right = d.rect.left + w;
                    d.rect.bottom = d.rect.top + h;
                    sized = true;
                } else if (k == L"at") {
                    int x = 0, y = 0;
                    if (s.words.size() != 3 || !toInt(s.words[1], x) || !toInt(s.words[2], y))
                        return fail(L"at needs: at X Y");
                    int w = d.rect.width(), h = d.rect.height();
                    d.rect = Rect{x, y, x + w, y + h};
                } else if (k == L"style") {
                    // A quoted word is refused as a style even when its text is a valid style
                    // name.
                    for (std::size_t j = 1; j < s.words.size(); ++j)
                        if (s.quoted[j] || !applyDialogStyle(d, s.words[j], firstStyle))
                            return fail(L"unknown dialog style '" + s.words[j] + L"'");
                } else if (k == L"control") {
                    ControlTemplate c;
                    if (!parseControl(s, c)) return false;
                    d.controls.push_back(c);
                } else {
                    return fail(L"unknown dialog statement '" + k + L"'");
                }
            }
            if (!ended || !sized) lineNo = head;
            if (!ended) return fail(L"dialog " + std::to_wstring(d.id) + L" has no end");
            if (!sized) return fail(L"dialog " + std::to_wstring(d.id) + L" has no size");
            dialogs.push_back(d);
        }
        return true;
    }
};

} // namespace

// Parses the whole text into local lists first, so a script with an error adds nothing to the
// module. On success, dialogs and menus are stored by id and replace any already held, and a later
// duplicate id within one script wins over an earlier one. error is written only when it is
// non-null and parsing fails.
bool ResourceModule::parse(const std::wstring& text, const std::wstring& sourceName, std::wstring* error) {
    Parser p;
    p.source = sourceName;
    std::vector<DialogTemplate> dialogs;
    std::vector<MenuTemplate> menus;
    if (!p.parse(text, dialogs, menus)) {
        if (error) *error = p.error;
        return false;
    }
    for (auto& d : dialogs) dialogs_[d.id] = d;
    for (auto& m : menus) menus_[m.id] = m;
    return true;
}

// Templates, bitmaps and cursors replace by id. addIcon instead appends another picture to the
// id's list, so several sizes can coexist.
void ResourceModule::addDialog(DialogTemplate t) {
    dialogs_[t.id] = std::move(t);
}
void ResourceModule::addMenu(MenuTemplate t) {
    menus_[t.id] = std::move(t);
}
void ResourceModule::addIcon(int id, HBitmap picture) {
    icons_[id].push_back(std::move(picture));
}
void ResourceModule::addBitmap(int id, HBitmap picture) {
    bitmaps_[id] = std::move(picture);
}
void ResourceModule::addCursor(int id, HBitmap picture) {
    cursors_[id] = std::move(picture);
}

namespace {

// Reads the whole file as raw bytes and returns false only when the file cannot be opened.
bool readLinuxFile(const std::filesystem::path& p, std::string& bytes) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return true;
}

// Picture files "<id>.png" or "<id>_<size>.png" of a subfolder: id -> file names.
std::map<int, std::vector<std::filesystem::path>> pictureFiles(const std::filesystem::path& dir) {
    // Errors while checking or listing the folder go into ec, so a missing or unreadable folder
    // gives an empty map instead of an exception. Files are sorted, so each id's list is in path
    // order. The extension match ignores case, and the id is the stem before the first underscore:
    // 12.png and 12_32.png both go to 12, while logo.png is skipped.
    std::map<int, std::vector<std::filesystem::path>> out;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::string ext = f.extension().string();
        for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (ext != ".png") continue;
        std::string stem = f.stem().string();
        std::string idPart = stem.substr(0, stem.find('_'));
        int id = 0;
        if (!toInt(toWide(idPart), id)) continue;
        out[id].push_back(f);
    }
    return out;
}

} // namespace

// Every .rsc file anywhere below the folder, with the extension matched case-sensitively, is
// parsed in sorted path order, so a later script's id overrides an earlier one. The first
// unreadable or invalid script stops loading with an error, but scripts parsed before it stay in
// the module. Pictures come only from the icons, bitmaps and cursors subfolders directly under the
// root. PNG files that fail to read or decode are skipped silently.
bool ResourceModule::loadFolder(const std::string& linuxFolder, std::wstring* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(linuxFolder, ec)) {
        if (error) *error = L"no resource folder " + toWide(linuxFolder);
        return false;
    }
    folder_ = linuxFolder;
    std::vector<fs::path> scripts;
    for (const auto& e : fs::recursive_directory_iterator(linuxFolder, ec))
        if (e.is_regular_file() && e.path().extension() == ".rsc") scripts.push_back(e.path());
    std::sort(scripts.begin(), scripts.end());
    for (const auto& s : scripts) {
        std::string bytes;
        if (!readLinuxFile(s, bytes)) {
            if (error) *error = L"cannot read " + toWide(s.string());
            return false;
        }
        // Script bytes are decoded as UTF-8, and only the file name appears in error messages.
        if (!parse(toWide(bytes), toWide(s.filename().string()), error)) return false;
    }
    fs::path root(linuxFolder);
    // load walks each id's files in path order and hands every decoded picture, with its path, to
    // store, which decides how the id keeps it.
    auto load = [&](const char* sub, auto&& store) {
        for (auto& [id, files] : pictureFiles(root / sub))
            for (const auto& f : files) {
                std::string bytes;
                auto px = std::make_shared<Pixels>();
                if (readLinuxFile(f, bytes) && decodePng(bytes, *px)) store(id, px, f);
            }
    };
    load("icons", [&](int id, HBitmap px, const fs::path& f) {
        // The plain name comes first: it is the icon's own size.
        auto& v = icons_[id];
        if (f.stem().string().find('_') == std::string::npos)
            v.insert(v.begin(), px);
        else
            v.push_back(px);
    });
    // Bitmaps and cursors keep one picture per id. With 3.png and 3_16.png, the later one in path
    // order replaces the first.
    load("bitmaps", [&](int id, HBitmap px, const fs::path&) { bitmaps_[id] = px; });
    load("cursors", [&](int id, HBitmap px, const fs::path&) { cursors_[id] = px; });
    return true;
}

// Converts the Windows-style path with os::toLinux. If that conversion does not report ok, it
// fails without touching the module.
bool ResourceModule::loadWindowsFolder(const std::wstring& windowsFolder, std::wstring* error) {
    std::string linux;
    if (os::toLinux(windowsFolder, linux) != os::Status::ok) {
        if (error) *error = L"bad folder " + windowsFolder;
        return false;
    }
    return loadFolder(linux, error);
}

// The returned pointer refers to the entry held in the module, or is null when the id is absent.
// Adding another template with the same id overwrites what it points at.
const DialogTemplate* ResourceModule::dialog(int id) const {
    auto it = dialogs_.find(id);
    return it == dialogs_.end() ? nullptr : &it->second;
}
const MenuTemplate* ResourceModule::menu(int id) const {
    auto it = menus_.find(id);
    return it == menus_.end() ? nullptr : &it->second;
}
// Without a positive requested size, the first picture is returned. Otherwise an exact width and
// height match replaces it, with the last match winning, and the first picture is kept when
// nothing matches. An unknown id or an empty list gives an empty Icon.
Icon ResourceModule::icon(int id, int cx, int cy) const {
    auto it = icons_.find(id);
    if (it == icons_.end() || it->second.empty()) return {};
    HBitmap pick = it->second.front();
    if (cx > 0 && cy > 0)
        for (const auto& p : it->second)
            if (p->width == cx && p->height == cy) pick = p;
    return Icon{pick, id};
}
Cursor ResourceModule::cursor(int id) const {
    auto it = cursors_.find(id);
    if (it == cursors_.end()) return {};
    return Cursor{it->second, id};
}
HBitmap ResourceModule::bitmap(int id) const {
    auto it = bitmaps_.find(id);
    return it == bitmaps_.end() ? nullptr : it->second;
}
// Lists the ids of stored dialogs in the container's iteration order.
std::vector<int> ResourceModule::dialogIds() const {
    std::vector<int> ids;
    for (const auto& [id, d] : dialogs_) ids.push_back(id);
    return ids;
}

// ---- the resource chain -------------------------------------------------------------------------

namespace {

// Process-wide state built on first use by chain(). modules holds registered modules in
// registration order without duplicates, and current is searched ahead of them.
struct Chain {
    std::vector<ResourceHandle> modules;
    ResourceHandle current;
};

Chain& chain() {
    static Chain c;
    return c;
}

// Returns the first result that tests true, trying current first and then the other modules in
// order without repeating current. If nothing matches it returns R{}, so f must return a type that
// converts to bool and has an empty default, such as a pointer.
template <class F> auto lookup(F&& f) -> decltype(f(std::declval<const ResourceModule&>())) {
    using R = decltype(f(std::declval<const ResourceModule&>()));
    if (chain().current)
        if (R r = f(*chain().current)) return r;
    for (const auto& m : chain().modules)
        if (m != chain().current)
            if (R r = f(*m)) return r;
    return R{};
}

} // namespace

// A null handle is ignored, and a handle already present is not added again, so its place stays
// where it was first added.
void addResourceModule(ResourceHandle module) {
    if (!module) return;
    auto& ms = chain().modules;
    if (std::find(ms.begin(), ms.end(), module) == ms.end()) ms.push_back(module);
}
// Removes every equal entry and drops current when it is this module, so lookups stop reaching it
// at once.
void removeResourceModule(const ResourceHandle& module) {
    auto& ms = chain().modules;
    ms.erase(std::remove(ms.begin(), ms.end(), module), ms.end());
    if (chain().current == module) chain().current.reset();
}
// Makes module the first one searched and also registers it, so it stays reachable through the
// list after current changes. A null module only clears current. The previous current is returned
// for restoring.
ResourceHandle setResourceModule(ResourceHandle module) {
    ResourceHandle old = chain().current;
    if (module) addResourceModule(module);
    chain().current = std::move(module);
    return old;
}
ResourceHandle currentResourceModule() {
    return chain().current;
}

// Sets the module for the scope's lifetime. The destructor restores the previous current directly
// without unregistering module, so module stays in the chain. Scopes must end in the reverse order
// of their creation, which automatic objects do.
ResourceScope::ResourceScope(ResourceHandle module) : previous_(setResourceModule(std::move(module))) {}
ResourceScope::~ResourceScope() {
    chain().current = previous_;
}

void resetResourceChain() {
    chain().modules.clear();
    chain().current.reset();
}

const DialogTemplate* findDialogTemplate(int id) {
    return lookup([id](const ResourceModule& m) { return m.dialog(id); });
}
const MenuTemplate* findMenuTemplate(int id) {
    return lookup([id](const ResourceModule& m) { return m.menu(id); });
}
// Searches current and then the registered modules in order, returning the first non-empty icon.
// cx and cy pass through to ResourceModule::icon.
Icon loadIcon(int id, int cx, int cy) {
    if (chain().current)
        if (Icon i = chain().current->icon(id, cx, cy)) return i;
    for (const auto& m : chain().modules)
        if (Icon i = m->icon(id, cx, cy)) return i;
    return {};
}
Cursor loadCursor(int id) {
    if (chain().current)
        if (Cursor c = chain().current->cursor(id)) return c;
    for (const auto& m : chain().modules)
        if (Cursor c = m->cursor(id)) return c;
    return {};
}
HBitmap loadBitmapResource(int id) {
    return lookup([id](const ResourceModule& m) { return m.bitmap(id); });
}
Cursor arrowCursor() {
    return Cursor{};
}

// ---- menus ---------------------------------------------------------------------------------------

bool Menu::loadMenu(int id) {
    // Replaces this menu's contents with a copy of the template's items under a fresh popup root,
    // so later enable changes touch only this copy. Clearing subs_ destroys submenus handed out
    // earlier and invalidates their pointers. When no module in the chain has the id, it returns
    // false and leaves the menu unchanged.
    const MenuTemplate* t = findMenuTemplate(id);
    if (!t) return false;
    root_ = MenuItem{};
    root_.popup = true;
    root_.items = t->items;
    id_ = id;
    subs_.clear();
    return true;
}

// Starts an empty popup. id_ is left as it was, and submenus handed out earlier are destroyed.
bool Menu::createPopupMenu() {
    root_ = MenuItem{};
    root_.popup = true;
    subs_.clear();
    return true;
}

// Items are appended to the top level only, never inside a nested popup.
bool Menu::appendMenu(const std::wstring& text, int id) {
    MenuItem m;
    m.text = text;
    m.id = id;
    root_.items.push_back(m);
    return true;
}

bool Menu::appendSeparator() {
    MenuItem m;
    m.separator = true;
    root_.items.push_back(m);
    return true;
}

// Returns a new Menu holding a copy of the popup at pos. This menu owns it, and it stays valid
// until the next loadMenu, createPopupMenu or this menu's destruction. Each call makes another
// copy, and changes made through it do not reach this menu's items. Positions that are out of
// range or not popups give null.
Menu* Menu::getSubMenu(int pos) {
    if (pos < 0 || pos >= static_cast<int>(root_.items.size()) ||
        !root_.items[static_cast<std::size_t>(pos)].popup)
        return nullptr;
    auto sub = std::make_unique<Menu>();
    sub->root_ = root_.items[static_cast<std::size_t>(pos)];
    sub->id_ = id_;
    subs_.push_back(std::move(sub));
    return subs_.back().get();
}

int Menu::getMenuItemCount() const {
    return static_cast<int>(root_.items.size());
}
// Positions out of range and popup positions give -1, separators give 0, and plain items give
// their command id.
int Menu::getMenuItemID(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(root_.items.size())) return -1;
    const MenuItem& m = root_.items[static_cast<std::size_t>(pos)];
    return m.popup ? -1 : m.separator ? 0 : m.id;
}
std::wstring Menu::getMenuString(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(root_.items.size())) return {};
    return root_.items[static_cast<std::size_t>(pos)].text;
}
// Searches depth-first through nested popups and changes only the first item with the id. It
// returns false when no item has it.
bool Menu::enableMenuItem(int id, bool enable) {
    std::function<bool(std::vector<MenuItem>&)> walk = [&](std::vector<MenuItem>& items) {
        for (auto& m : items) {
            if (!m.popup && !m.separator && m.id == id) {
                m.grayed = !enable;
                return true;
            }
            if (m.popup && walk(m.items)) return true;
        }
        return false;
    };
    return walk(root_.items);
}

// Offers the menu as one flat choice: nested popups are flattened in order, and separators and
// grayed items are left out, keeping req.items and req.commandIds parallel. Given Open 100, a
// separator, and a popup holding grayed Save 101 and Close 102, the list is Open, Close with ids
// 100 and 102, and answer 1 chooses 102.
int Menu::trackPopupMenu(unsigned flags, int x, int y, Wnd* owner) {
    ChooserRequest req;
    req.menu = true;
    req.resourceId = id_;
    req.title = root_.text;
    std::function<void(const std::vector<MenuItem>&)> collect = [&](const std::vector<MenuItem>& items) {
        for (const auto& m : items) {
            if (m.popup)
                collect(m.items);
            else if (!m.separator && !m.grayed) {
                req.items.push_back(m.text);
                req.commandIds.push_back(m.id);
            }
        }
    };
    collect(root_.items);
    // The cursor moves to the requested position before the choice is asked for.
    setCursorPos(Point{x, y});
    std::optional<int> answer = currentUser().choose(req);
    int chosen = 0;
    // No answer means cancel. An index outside the list is recorded through noteCannot and then
    // also treated as cancel, leaving chosen at 0.
    if (answer && *answer >= 0 && *answer < static_cast<int>(req.items.size())) {
        chosen = req.commandIds[static_cast<std::size_t>(*answer)];
        transcript(L"choose menu " + std::to_wstring(id_) + L" -> " + std::to_wstring(*answer) + L" " +
                   quoteText(req.items[static_cast<std::size_t>(*answer)]));
    } else {
        if (answer)
            noteCannot(L"choose " + std::to_wstring(*answer) + L" in menu " + std::to_wstring(id_) +
                       L" (it has " + std::to_wstring(req.items.size()) + L" items)");
        transcript(L"choose menu " + std::to_wstring(id_) + L" -> cancel");
    }
    // With TPM_RETURNCMD, the command id (0 on cancel) is returned and owner is not notified.
    // Otherwise, unless TPM_NONOTIFY is set, owner gets WM_COMMAND with the id in the low word and
    // zero in the high word. The result then only says whether something was chosen.
    if (flags & TPM_RETURNCMD) return chosen;
    if (chosen && owner && !(flags & TPM_NONOTIFY))
        owner->sendMessage(WM_COMMAND, static_cast<WParam>(makeLong(chosen, 0)), 0);
    return chosen ? 1 : 0;
}

} // namespace ui
