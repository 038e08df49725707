// The user that follows a UI script.

#include "internal.h"

#include "ui/script_user.h"

#include <fstream>
#include <sstream>

namespace ui {

namespace {

// Maps a key name from a "key" action to a virtual-key code. Names are matched case-insensitively
// through lowerAscii. A result of 0 means the name is unknown, and readBlock rejects the action on
// that.
int keyCode(const std::wstring& name) {
    std::wstring n = lowerAscii(name);
    struct K {
        const wchar_t* name;
        int vk;
    };
    static const K keys[] = {{L"enter", VK_RETURN},  {L"return", VK_RETURN}, {L"esc", VK_ESCAPE},
                             {L"escape", VK_ESCAPE}, {L"space", VK_SPACE},   {L"tab", VK_TAB},
                             {L"up", VK_UP},         {L"down", VK_DOWN},     {L"left", VK_LEFT},
                             {L"right", VK_RIGHT},   {L"pgup", VK_PRIOR},    {L"pgdn", VK_NEXT},
                             {L"home", VK_HOME},     {L"end", VK_END},       {L"del", VK_DELETE},
                             {L"delete", VK_DELETE}, {L"back", VK_BACK},     {L"backspace", VK_BACK}};
    // The named keys are tried first. Spellings such as "esc" and "escape" share one code.
    for (const auto& k : keys)
        if (n == k.name) return k.vk;
    // The text after 'f' must parse as 1 to 12. So "f5" gives VK_F1 + 4, while "f13" falls through
    // and ends as 0. A lone "f" has size 1 and is taken below as the letter F.
    if (n.size() >= 2 && n[0] == L'f') {
        int f = 0;
        if (parseInt(n.substr(1), f) && f >= 1 && f <= 12) return VK_F1 + f - 1;
    }
    // This tests the original spelling, not the lowered one. A lowercase letter becomes its
    // uppercase character, so "q" gives 'Q'. Uppercase letters and digits are returned as they
    // are.
    if (name.size() == 1) {
        wchar_t c = name[0];
        if (c >= L'a' && c <= L'z') return c - L'a' + L'A';
        if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) return c;
    }
    return 0;
}

} // namespace

// source_ is called once per line and returns false when no line is left. interactive_ makes
// dialog() dump every dialog it is handed.
ScriptUser::ScriptUser(LineSource source, bool interactive)
    : source_(std::move(source)), interactive_(interactive) {}

// Splits on '\n' and drops every '\r', so CRLF and LF scripts read alike. A newline at the very
// end adds no empty last line: "a\nb\n" gives {"a","b"}, while "a\n\nb" gives {"a","","b"}.
std::shared_ptr<ScriptUser> ScriptUser::fromText(const std::wstring& text) {
    auto lines = std::make_shared<std::vector<std::wstring>>();
    std::wstring cur;
    for (wchar_t c : text) {
        if (c == L'\n') {
            lines->push_back(cur);
            cur.clear();
        } else if (c != L'\r') {
            cur += c;
        }
    }
    if (!cur.empty()) lines->push_back(cur);
    // A leading U+FEFF byte-order mark is removed, so the first word of the script tokenizes
    // normally.
    if (!lines->empty() && !(*lines)[0].empty() && (*lines)[0][0] == 0xFEFF) (*lines)[0].erase(0, 1);
    // The lines and the cursor are shared_ptrs captured by the lambda, so the LineSource owns
    // them. Each call hands out the next line and advances the cursor, and once past the end every
    // call returns false.
    auto pos = std::make_shared<std::size_t>(0);
    return std::make_shared<ScriptUser>([lines, pos](std::wstring& line) {
        if (*pos >= lines->size()) return false;
        line = (*lines)[(*pos)++];
        return true;
    });
}

// Reads the whole file as bytes and widens it with toWide. If the file cannot be opened, the
// result is nullptr, with a message only when error is non-null. An empty file still gives a user,
// one that has no lines.
std::shared_ptr<ScriptUser> ScriptUser::fromFile(const std::string& linuxPath, std::wstring* error) {
    std::ifstream in(linuxPath, std::ios::binary);
    if (!in) {
        if (error) *error = L"cannot read the UI script " + toWide(linuxPath);
        return nullptr;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return fromText(toWide(ss.str()));
}

void ScriptUser::error(const std::wstring& what) {
    // lineNo_ counts the lines read so far, so the message names the line just read. It is kept in
    // errors_ and also written to the transcript.
    std::wstring e = L"line " + std::to_wstring(lineNo_) + L": " + what;
    errors_.push_back(e);
    transcript(L"ui script: " + e);
}

// One entry of the words of a line (its first word is the kind); the block of a dialog is
// read to its "end". False after an error.
bool ScriptUser::parseEntry(const std::vector<std::wstring>& w, const std::vector<bool>& q, Entry& e) {
    // The entry remembers its line so that lastLine_ can point back at it when the entry is used.
    e.line = lineNo_;
    e.kind = lowerAscii(w[0]);
    // A word counts as a number only if it exists, is unquoted and parseInt accepts it. So a
    // quoted "5" is rejected.
    auto num = [&](std::size_t i, int& v) { return i < w.size() && !q[i] && parseInt(w[i], v); };
    // A dialog entry takes the following lines, up to "end", as its actions. It returns true even
    // when the block had errors or no end, because readBlock records those itself.
    if (e.kind == L"dialog") {
        if (!num(1, e.id) || w.size() != 2) {
            error(L"dialog needs: dialog ID");
            return false;
        }
        readBlock(e);
        return true;
    }
    bool ok = true;
    if (e.kind == L"msgbox") {
        // The answer word must be one that answerFromName knows. It is stored lowercased, and
        // messageBox turns it back into an id.
        ok = w.size() == 2 && answerFromName(w[1]) != 0;
        if (ok) e.word = lowerAscii(w[1]);
    } else if (e.kind == L"file" || e.kind == L"folder") {
        // Takes a quoted path, or the bare word cancel, which leaves text empty. file() and
        // folder() treat an empty text as a cancel.
        ok = w.size() == 2 && (q[1] || lowerAscii(w[1]) == L"cancel");
        if (ok) e.text = q[1] ? w[1] : std::wstring();
    } else if (e.kind == L"color") {
        int r = 0, g = 0, b = 0;
        // Each component must lie in 0..255. numbers is filled even on failure, but a failed entry
        // is thrown away.
        ok = w.size() == 4 && num(1, r) && num(2, g) && num(3, b) && r >= 0 && r <= 255 && g >= 0 &&
             g <= 255 && b >= 0 && b <= 255;
        e.numbers = {r, g, b};
    } else if (e.kind == L"choose") {
        int n = 0;
        // Any unquoted integer is accepted, including a negative one.
        ok = w.size() == 2 && num(1, n);
        e.numbers = {n};
    } else if (e.kind == L"cancel") {
        ok = w.size() == 1;
    } else {
        error(L"unknown entry '" + w[0] + L"'");
        return false;
    }
    if (!ok) error(L"bad '" + w[0] + L"' entry");
    return ok;
}

// The actions of a dialog block up to its "end". An entry inside the block (a dialog block
// of its own, a message box's answer, ...) answers what the action before it raises: it is
// put first in line when that action is done.
void ScriptUser::readBlock(Entry& e) {
    std::wstring line, err;
    Action leading; // holds the entries that stand before the block's first action
    leading.line = e.line;
    // Entries go under the most recent action. Before the first action they go under leading,
    // which has an empty verb, so perform only queues its entries.
    auto nestedOf = [&]() -> std::vector<Entry>& {
        return e.actions.empty() ? leading.nested : e.actions.back().nested;
    };
    bool closed = false;
    // Lines come from the same source as readEntry, so the block uses up its own lines of the
    // script and lineNo_ keeps counting.
    while (source_(line)) {
        ++lineNo_;
        std::vector<std::wstring> a;
        std::vector<bool> aq;
        // A line that fails to tokenize is reported and skipped. The block goes on.
        if (!tokenizeLine(line, a, aq, err, false)) {
            error(err);
            continue;
        }
        if (a.empty()) continue;
        std::wstring verb = lowerAscii(a[0]);
        // Only a bare "end" closes the block. "end 3" falls through and is reported as an unknown
        // action.
        if (verb == L"end" && a.size() == 1) {
            closed = true;
            break;
        }
        // A nested dialog reads its own block through parseEntry, so the first "end" closes the
        // innermost block. If the input ran out inside that block, exhausted_ is set and this
        // block stops too.
        if (verb == L"dialog" || verb == L"msgbox" || verb == L"file" || verb == L"folder" ||
            verb == L"color" || verb == L"choose" || verb == L"cancel") {
            Entry inner;
            if (parseEntry(a, aq, inner)) nestedOf().push_back(std::move(inner));
            if (exhausted_) break;
            continue;
        }
        Action act;
        act.verb = verb;
        act.line = lineNo_;
        // The same number rule as parseEntry: the word must be present, unquoted and parse as an
        // integer.
        auto anum = [&](std::size_t i, int& v) { return i < a.size() && !aq[i] && parseInt(a[i], v); };
        bool ok = true;
        if (verb == L"dump") {
            ok = a.size() == 1;
        } else if (verb == L"click") {
            ok = a.size() == 2 && anum(1, act.id);
        } else if (verb == L"check" || verb == L"select") {
            int n = 0;
            ok = a.size() == 3 && anum(1, act.id) && anum(2, n);
            act.numbers = {n};
        } else if (verb == L"text") {
            // The text must be the quoted third word, so a bare word is refused.
            ok = a.size() == 3 && anum(1, act.id) && aq[2];
            if (ok) act.text = a[2];
        } else if (verb == L"cell" || verb == L"dblcell" || verb == L"rcell") {
            int r = 0, c = 0;
            ok = a.size() == 4 && anum(1, act.id) && anum(2, r) && anum(3, c);
            act.numbers = {r, c};
        } else if (verb == L"header") {
            int c = 0;
            ok = a.size() == 3 && anum(1, act.id) && anum(2, c);
            act.numbers = {c};
        } else if (verb == L"key") {
            // keyCode returning 0 is what rejects an unknown key name.
            ok = a.size() == 2 && keyCode(a[1]) != 0;
            if (ok) act.numbers = {keyCode(a[1])};
        } else {
            // An unknown or malformed action is reported and left out. The rest of the block is
            // still read.
            error(L"unknown action '" + a[0] + L"'");
            continue;
        }
        if (!ok) {
            error(L"bad '" + a[0] + L"' action");
            continue;
        }
        e.actions.push_back(act);
    }
    // Put first so its entries are queued before any action of the block runs. It is only added
    // when it holds entries.
    if (!leading.nested.empty()) e.actions.insert(e.actions.begin(), std::move(leading));
    // Reaching this point without "end" means the input ran out. exhausted_ stops readEntry from
    // reading any further.
    if (!closed) {
        error(L"dialog " + std::to_wstring(e.id) + L" block has no end");
        exhausted_ = true;
    }
}

// Reads lines until one parses as an entry, appends it to entries_ and returns true. Blank,
// untokenizable and bad lines are skipped, with errors recorded. It returns false once the input
// is exhausted, which includes after stop().
bool ScriptUser::readEntry() {
    std::wstring line;
    while (!exhausted_) {
        if (!source_(line)) {
            exhausted_ = true;
            return false;
        }
        ++lineNo_;
        std::vector<std::wstring> w;
        std::vector<bool> q;
        std::wstring err;
        if (!tokenizeLine(line, w, q, err, false)) {
            error(err);
            continue;
        }
        if (w.empty()) continue;
        Entry e;
        if (!parseEntry(w, q, e)) continue;
        entries_.push_back(std::move(e));
        return true;
    }
    return false;
}

// Parses the whole script up front, so every syntax error is in errors_ before anything runs.
void ScriptUser::readAll() {
    while (readEntry()) {
    }
}

// Reads one more entry only when the queue is empty. The pointer refers into entries_, so callers
// copy what they need before pop_front or a later insert.
const ScriptUser::Entry* ScriptUser::peek() {
    if (entries_.empty()) readEntry();
    return entries_.empty() ? nullptr : &entries_.front();
}

// After this, peek returns nullptr, no more lines are read, and perform returns before its next
// action.
void ScriptUser::stop() {
    stopped_ = true;
    exhausted_ = true;
    entries_.clear();
}

// Lists the template ids of visible top-level dialogs that are modeless and have not ended. The
// same id appears twice if two such dialogs share a template.
std::vector<int> ScriptUser::shownModelessDialogs() const {
    std::vector<int> ids;
    for (Hwnd h : topLevelWindows()) {
        if (!alive(h) || h->kind != WindowKind::dialog || !h->visibleFlag()) continue;
        auto* dlg = dynamic_cast<Dialog*>(h->attached);
        if (dlg && !dlg->isModal() && !dlg->hasEnded()) ids.push_back(dlg->templateId());
    }
    return ids;
}

void ScriptUser::noteDialogLeftOpen(int templateId) {
    noteNotTold(L"dialog " + std::to_wstring(templateId) + L" left open at the end of the input");
}

// lastLine_ follows each action, so it names the line being carried out.
void ScriptUser::perform(DialogAccess& dlg, const Entry& entry) {
    for (const Action& a : entry.actions) {
        if (stopped_) return;
        const std::wstring& v = a.verb;
        lastLine_ = a.line;
        // The entries written inside the block after this action answer what it raises.
        entries_.insert(entries_.begin(), a.nested.begin(), a.nested.end());
        // The numbers indexed here were always filled by readBlock for these verbs. An empty verb,
        // from leading, matches nothing here.
        if (v == L"dump")
            dlg.dump();
        else if (v == L"click")
            dlg.click(a.id);
        else if (v == L"check")
            dlg.check(a.id, a.numbers[0]);
        else if (v == L"select")
            dlg.select(a.id, a.numbers[0]);
        else if (v == L"text")
            dlg.setText(a.id, a.text);
        else if (v == L"cell")
            dlg.clickCell(a.id, a.numbers[0], a.numbers[1]);
        else if (v == L"dblcell")
            dlg.doubleClickCell(a.id, a.numbers[0], a.numbers[1]);
        else if (v == L"rcell")
            dlg.rightClickCell(a.id, a.numbers[0], a.numbers[1]);
        else if (v == L"header")
            dlg.clickHeader(a.id, a.numbers[0]);
        else if (v == L"key")
            dlg.pressKey(a.numbers[0]);
    }
}

// In interactive mode the dialog is dumped whether or not an entry answers it. Only a dialog entry
// at the head of the queue with the same template id is used. Anything else is left queued and
// nothing is done.
void ScriptUser::dialog(DialogAccess& dlg) {
    if (interactive_) dlg.dump();
    const Entry* e = peek();
    if (!e || e->kind != L"dialog" || e->id != dlg.templateId()) return;
    // The entry is copied because pop_front destroys it, and perform inserts more entries at the
    // front.
    Entry entry = *e;
    lastLine_ = entry.line;
    entries_.pop_front();
    perform(dlg, entry);
}

// Works like dialog(), without the dump, and reports whether an entry was used. offerOne relies on
// that result.
bool ScriptUser::modelessDialog(DialogAccess& dlg) {
    const Entry* e = peek();
    if (!e || e->kind != L"dialog" || e->id != dlg.templateId()) return false;
    Entry entry = *e;
    lastLine_ = entry.line;
    entries_.pop_front();
    perform(dlg, entry);
    return true;
}

std::optional<int> ScriptUser::messageBox(const MessageBoxRequest&) {
    const Entry* e = peek();
    // Any other kind at the head stays queued, and the caller gets nullopt.
    if (!e || e->kind != L"msgbox") return std::nullopt;
    int id = answerFromName(e->word);
    lastLine_ = e->line;
    entries_.pop_front();
    return id;
}

std::optional<std::wstring> ScriptUser::file(const FileDialogRequest& request) {
    const Entry* e = peek();
    // A "file" entry or a bare "cancel" is used. A quoted empty path gives empty text and so ends
    // like a cancel. With no such entry the queue is left untouched and the dialog is logged as
    // not told.
    if (e && (e->kind == L"file" || e->kind == L"cancel")) {
        std::wstring text = e->kind == L"file" ? e->text : std::wstring();
        lastLine_ = e->line;
        entries_.pop_front();
        if (text.empty()) return std::nullopt;
        return text;
    }
    noteNotTold(std::wstring(L"file ") + (request.save ? L"save " : L"open ") + quoteText(request.title) +
                L" ended as Esc");
    return std::nullopt;
}

std::optional<std::wstring> ScriptUser::folder(const FolderRequest& request) {
    const Entry* e = peek();
    if (e && (e->kind == L"folder" || e->kind == L"cancel")) {
        // The same rules as file(): an empty text, from cancel or a quoted "", returns nullopt.
        std::wstring text = e->kind == L"folder" ? e->text : std::wstring();
        lastLine_ = e->line;
        entries_.pop_front();
        if (text.empty()) return std::nullopt;
        return text;
    }
    noteNotTold(L"folder " + quoteText(request.title) + L" ended as Esc");
    return std::nullopt;
}

std::optional<Color> ScriptUser::color(const ColorRequest&) {
    const Entry* e = peek();
    if (e && (e->kind == L"color" || e->kind == L"cancel")) {
        bool cancel = e->kind == L"cancel";
        // The 0 for a cancel is never returned; it only keeps c initialised.
        Color c = cancel ? 0 : rgb(e->numbers[0], e->numbers[1], e->numbers[2]);
        lastLine_ = e->line;
        entries_.pop_front();
        if (cancel) return std::nullopt;
        return c;
    }
    noteNotTold(L"color dialog ended as Esc");
    return std::nullopt;
}

std::optional<int> ScriptUser::choose(const ChooserRequest& request) {
    const Entry* e = peek();
    if (e && (e->kind == L"choose" || e->kind == L"cancel")) {
        bool cancel = e->kind == L"cancel";
        // The -1 for a cancel is never returned; the cancel ends as nullopt.
        int n = cancel ? -1 : e->numbers[0];
        lastLine_ = e->line;
        entries_.pop_front();
        if (cancel) return std::nullopt;
        return n;
    }
    // A menu is named by its resource id and a chooser by its quoted title.
    noteNotTold(std::wstring(request.menu ? L"menu " : L"chooser ") +
                (request.menu ? std::to_wstring(request.resourceId) : quoteText(request.title)) +
                L" ended as Esc");
    return std::nullopt;
}

} // namespace ui
