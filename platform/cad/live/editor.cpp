// The editor: prompts, the cursor, the user coordinate system, views and editor reactors.
#include "cad/editor.h"

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/document.h"
#include "cad/draw_context.h"
#include "cad/entity.h"
#include "cad/input_point.h"
#include "cad/jig.h"
#include "cad/other_entities.h"
#include "cad/sysvars.h"
#include "live.h"

#include <algorithm>
#include <cmath>

namespace cad {

// Empty defaults: a reactor overrides only the notices it wants.
void EditorReactor::commandWillStart(const std::wstring&) {}
void EditorReactor::commandEnded(const std::wstring&) {}
void EditorReactor::commandCancelled(const std::wstring&) {}
void EditorReactor::commandFailed(const std::wstring&) {}
void EditorReactor::sysVarWillChange(const std::wstring&) {}
void EditorReactor::sysVarChanged(const std::wstring&, bool) {}
void EditorReactor::beginSave(Database*, const std::wstring&) {}
void EditorReactor::saveComplete(Database*, const std::wstring&) {}
void EditorReactor::abortSave(Database*) {}

// Null ids and ids already present are refused; membership is a linear search, and ids keep the
// order they were added in.
bool SelectionSet::add(ObjectId id) {
    if (id.isNull() || member(id)) return false;
    ids_.push_back(id);
    return true;
}

bool SelectionSet::remove(ObjectId id) {
    auto it = std::find(ids_.begin(), ids_.end(), id);
    if (it == ids_.end()) return false;
    ids_.erase(it);
    return true;
}

bool SelectionSet::member(ObjectId id) const {
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

// The one shared editor state, reached through edState(). initFlags and initKeywords hold what
// initGet set for the next prompt only; cancels, screenUpdates and entityDraws are counters, and
// lastDrawn is the last entity whose draw finished.
struct Editor::Impl {
    int initFlags = 0;
    std::wstring initKeywords;
    std::wstring lastKeyword;
    std::vector<EditorReactor*> reactors;
    int cancels = 0;
    int screenUpdates = 0;
    int entityDraws = 0;
    ObjectId lastDrawn;
};

namespace {

// Allocated once and never freed, so it stays valid while other statics are being destroyed.
Editor::Impl& edState() {
    static auto* s = new Editor::Impl;
    return *s;
}

Document* curDoc() {
    return docManager().curDocument();
}

struct PromptOptions {
    int flags = 0;
    std::wstring keywords;
};

// Hands the initGet settings to one prompt and clears them, so they never carry over to the prompt
// after it.
PromptOptions takeInitGet() {
    auto& s = edState();
    PromptOptions o{s.initFlags, s.initKeywords};
    s.initFlags = 0;
    s.initKeywords.clear();
    return o;
}

void printPrompt(const std::wstring& prompt, const wchar_t* fallback) {
    printMessage(prompt.empty() ? std::wstring(fallback) : prompt);
}

PromptStatus cancelled() {
    ++edState().cancels;
    return PromptStatus::cancel;
}

// Empty until setUnansweredPromptListener gives it a function; untold calls it only when it holds
// one.
std::function<void(const std::wstring&)>& unansweredPromptListener() {
    static std::function<void(const std::wstring&)> listener;
    return listener;
}

// The person said nothing more: the prompt ends as Esc would end it. The transcript names
// the prompt; one without text is named by what it waits for.
PromptStatus untold(const std::wstring& prompt, const wchar_t* waitingFor = L"an answer") {
    // A prompt printed before the question stands on the command line.
    std::wstring shown = live::trim(prompt);
    // With an empty prompt, the trimmed text already on the command line names it; if that is
    // empty too, the message names what was awaited, as in "the wait for an answer ended as Esc".
    if (shown.empty()) shown = live::trim(live::partialLine());
    live::echoAnswer(L"*Cancel*");
    const std::wstring what = shown.empty() ? L"the wait for " + std::wstring(waitingFor) + L" ended as Esc"
                                            : L"\"" + shown + L"\" ended as Esc";
    // The same sentence goes to the report and to the listener, and the prompt counts as one more
    // cancel.
    reportLine(L"not told: " + what);
    if (unansweredPromptListener()) unansweredPromptListener()(what);
    return cancelled();
}

void complain(const wchar_t* text) {
    printMessage(std::wstring(L"\n") + text);
}

// The letters a keyword can be shortened to: its capitals, or all of it.
std::wstring abbreviation(const std::wstring& kw) {
    // Lowercase letters before the first capital are skipped, and the first lowercase letter after
    // a capital ends the scan: "LAyer" gives "LA", "eXit" gives "X", and "exit", which has no
    // capitals, gives "EXIT".
    std::wstring caps;
    for (wchar_t c : kw)
        if (c >= L'A' && c <= L'Z')
            caps += c;
        else if (!caps.empty() && !(c >= L'A' && c <= L'Z'))
            break;
    return caps.empty() ? live::upper(kw) : caps;
}

// Case is ignored. Besides the whole word and its abbreviation, any prefix of the word at least as
// long as the abbreviation matches: for "LAyer", "lay" and "la" match but "l" does not.
bool keywordMatches(const std::wstring& kw, const std::wstring& input) {
    std::wstring in = live::upper(input);
    std::wstring up = live::upper(kw);
    if (in == up) return true;
    std::wstring ab = abbreviation(kw);
    if (in == ab) return true;
    return in.size() >= ab.size() && up.compare(0, in.size(), in) == 0 && up.compare(0, ab.size(), ab) == 0;
}

// Spaces, commas and tabs all separate words, and a run of them gives no empty words.
std::vector<std::wstring> words(const std::wstring& list) {
    std::vector<std::wstring> out;
    std::wstring cur;
    for (wchar_t c : list) {
        if (c == L' ' || c == L',' || c == L'\t') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

} // namespace

namespace live {

// Matches an answer against a keyword list ("Loc1 Loc2 _ Glob1 Glob2"); the result is the
// global keyword when the list has global names.
bool matchKeyword(const std::wstring& list, const std::wstring& answer, std::wstring& keyword) {
    // Words before "_" are the local names and words after it the global ones, paired by position.
    std::vector<std::wstring> all = words(list);
    std::vector<std::wstring> locals, globals;
    bool global = false;
    for (auto& w : all) {
        if (w == L"_") {
            global = true;
            continue;
        }
        (global ? globals : locals).push_back(w);
    }
    std::wstring in = trim(answer);
    if (in.empty()) return false;
    // When the list has global names, an answer starting with "_" is looked up among them alone:
    // with "Loc1 Loc2 _ Glob1 Glob2", "_glob2" gives Glob2 and "_loc1" gives nothing.
    if (in[0] == L'_' && !globals.empty()) {
        std::wstring g = in.substr(1);
        for (auto& k : globals)
            if (keywordMatches(k, g)) {
                keyword = k;
                return true;
            }
        return false;
    }
    // Without global names the underscore is dropped and the local names are tried.
    if (in[0] == L'_') in = in.substr(1);
    for (std::size_t i = 0; i < locals.size(); ++i)
        if (keywordMatches(locals[i], in)) {
            // "loc2" matches the second local name and so returns Glob2; a local name with no
            // global partner returns itself.
            keyword = i < globals.size() ? globals[i] : locals[i];
            return true;
        }
    return false;
}

int cancelCount() {
    return edState().cancels;
}

void setLastKeyword(const std::wstring& kw) {
    edState().lastKeyword = kw;
}

// The document's UCS matrix maps UCS to world; with no current document, points pass through
// unchanged.
Point3d ucsToWorld(const Point3d& p) {
    Document* d = curDoc();
    return d ? p.transformedBy(d->impl()->ucs) : p;
}

Point3d worldToUcs(const Point3d& p) {
    Document* d = curDoc();
    return d ? p.transformedBy(d->impl()->ucs.inverse()) : p;
}

// Records a given UCS point, in world coordinates, both as the cursor and as the last point;
// moveCursor later hands that last point to the input point manager.
void pointGiven(const Point3d& ucsPoint) {
    Document* d = curDoc();
    if (!d) return;
    Point3d w = ucsPoint.transformedBy(d->impl()->ucs);
    d->impl()->cursor = w;
    d->impl()->lastPoint = w;
}

PromptStatus untoldPrompt(const std::wstring& prompt, const wchar_t* waitingFor) {
    return untold(prompt, waitingFor);
}
PromptStatus cancelStatus() {
    return cancelled();
}

// Clears the prompt settings, the reactors, the display counters and the active jig; the cancel
// count is not reset here.
void resetEditor() {
    auto& s = edState();
    s.initFlags = 0;
    s.initKeywords.clear();
    s.lastKeyword.clear();
    s.reactors.clear();
    s.screenUpdates = 0;
    s.entityDraws = 0;
    s.lastDrawn = ObjectId();
    activeJig() = nullptr;
}

// Each notifier copies the reactor list first, so a reactor may add or remove reactors while it is
// being told.
void notifyCommandWillStart(const std::wstring& name) {
    for (auto* r : std::vector<EditorReactor*>(edState().reactors)) r->commandWillStart(name);
}
void notifyCommandEnded(const std::wstring& name) {
    for (auto* r : std::vector<EditorReactor*>(edState().reactors)) r->commandEnded(name);
}
void notifyCommandCancelled(const std::wstring& name) {
    for (auto* r : std::vector<EditorReactor*>(edState().reactors)) r->commandCancelled(name);
}
void notifySysVarWillChange(const std::wstring& name) {
    for (auto* r : std::vector<EditorReactor*>(edState().reactors)) r->sysVarWillChange(name);
}
void notifySysVarChanged(const std::wstring& name, bool success) {
    for (auto* r : std::vector<EditorReactor*>(edState().reactors)) r->sysVarChanged(name, success);
}
void notifyBeginSave(Database* db, const std::wstring& intendedName) {
    for (auto* r : std::vector<EditorReactor*>(edState().reactors)) r->beginSave(db, intendedName);
}
void notifySaveComplete(Database* db, const std::wstring& actualName) {
    for (auto* r : std::vector<EditorReactor*>(edState().reactors)) r->saveComplete(db, actualName);
}
void notifyAbortSave(Database* db) {
    for (auto* r : std::vector<EditorReactor*>(edState().reactors)) r->abortSave(db);
}

} // namespace live

// A function-local static, built on first use.
Editor& editor() {
    static Editor e;
    return e;
}

void setUnansweredPromptListener(std::function<void(const std::wstring& line)> listener) {
    unansweredPromptListener() = std::move(listener);
}

Editor::Impl* Editor::impl() const {
    return &edState();
}

// Stores the flags and keywords for the next prompt only; takeInitGet clears them when that prompt
// starts.
void Editor::initGet(int flags, const std::wstring& keywords) {
    edState().initFlags = flags;
    edState().initKeywords = keywords;
}

// Returns what the last keyword answer stored, with status normal even when nothing was stored.
PromptStatus Editor::getInput(std::wstring& keyword) const {
    keyword = edState().lastKeyword;
    return PromptStatus::normal;
}

namespace {

// A keyword of the prompt's list, or (with arbitraryInput) any text: kept for getInput.
bool takeKeyword(const PromptOptions& o, const std::wstring& trimmed, const std::wstring& raw) {
    std::wstring kw;
    // A listed keyword is stored as matched; with arbitraryInput, any other text is stored
    // untrimmed, exactly as typed.
    if (live::matchKeyword(o.keywords, trimmed, kw)) {
        live::setLastKeyword(kw);
        return true;
    }
    if (o.flags & InitGet::arbitraryInput) {
        live::setLastKeyword(raw);
        return true;
    }
    return false;
}

// The complaint of initGet's checks of a number, or null when it passes.
const wchar_t* numberComplaint(const PromptOptions& o, double v) {
    // With both flags, zero is refused as zero before the sign is checked; under noNegative alone,
    // zero passes.
    if ((o.flags & InitGet::noZero) && v == 0) return L"Value must be nonzero.";
    if ((o.flags & InitGet::noNegative) && v < 0) return L"Value must be positive.";
    return nullptr;
}

// The common part of the point prompts: the answer as a UCS point, a keyword, Enter or Esc.
PromptStatus askPoint(const std::wstring& prompt, const wchar_t* fallback, const PromptOptions& o,
                      const Point3d* base, Point3d& result) {
    // Asks again until the answer is usable: a selection, an empty answer under noNull, or text
    // that is neither a point nor a keyword prints a complaint and repeats the prompt.
    for (;;) {
        printPrompt(prompt, fallback);
        live::Input in = live::readAnswer();
        switch (in.kind) {
        case live::Input::Kind::end:
            // End of input names the prompt, or the fallback text when the prompt is empty.
            return untold(prompt.empty() ? fallback : prompt);
        case live::Input::Kind::cancel:
            return cancelled();
        // A picked point is taken as UCS and recorded through pointGiven.
        case live::Input::Kind::point:
            result = in.point;
            live::pointGiven(result);
            return PromptStatus::normal;
        case live::Input::Kind::selection:
            complain(L"Point or option keyword required.");
            continue;
        case live::Input::Kind::text:
            break;
        }
        std::wstring t = live::trim(in.text);
        if (t.empty()) {
            if (o.flags & InitGet::noNull) {
                complain(L"Point or option keyword required.");
                continue;
            }
            return PromptStatus::none;
        }
        Point3d p;
        bool has3d = false;
        if (live::parsePoint(t, p, has3d)) {
            // A typed 2D point under use3d takes its z from the base point: "3,4" with a base at z
            // 10 gives (3,4,10); without a base, z stays as parsed.
            if (!has3d && (o.flags & InitGet::use3d) && base) p.z = base->z;
            result = p;
            live::pointGiven(result);
            return PromptStatus::normal;
        }
        // Text that is not a point is tried as a keyword; PromptStatus::keyword tells the caller
        // to fetch it with getInput.
        if (takeKeyword(o, t, in.text)) return PromptStatus::keyword;
        complain(L"Point or option keyword required.");
    }
}

// Numbers: integer or real, with the checks of initGet.
template <class T, class Parse>
PromptStatus askNumber(const std::wstring& prompt, const wchar_t* fallback, const wchar_t* need, Parse parse,
                       T& result) {
    // The options are taken once, before the loop, so every retried answer is checked against the
    // same flags.
    PromptOptions o = takeInitGet();
    for (;;) {
        printPrompt(prompt, fallback);
        live::Input in = live::readAnswer();
        if (in.kind == live::Input::Kind::end) return untold(prompt.empty() ? fallback : prompt);
        if (in.kind == live::Input::Kind::cancel) return cancelled();
        // Picked points and selections are not numbers and are refused.
        if (in.kind != live::Input::Kind::text) {
            complain(need);
            continue;
        }
        std::wstring t = live::trim(in.text);
        if (t.empty()) {
            if (o.flags & InitGet::noNull) {
                complain(need);
                continue;
            }
            return PromptStatus::none;
        }
        T v{};
        // The parsed value is checked as a double, so an int answer gets the same zero and sign
        // rules.
        if (parse(t, v)) {
            if (const wchar_t* c = numberComplaint(o, double(v))) {
                complain(c);
                continue;
            }
            result = v;
            return PromptStatus::normal;
        }
        if (takeKeyword(o, t, in.text)) return PromptStatus::keyword;
        complain(need);
    }
}

} // namespace

PromptStatus Editor::getPoint(const Point3d* basePoint, const std::wstring& prompt, Point3d& result) {
    PromptOptions o = takeInitGet();
    return askPoint(prompt, L"\nSpecify point: ", o, basePoint, result);
}

// getCorner always passes its base, so use3d always has a z to borrow.
PromptStatus Editor::getCorner(const Point3d& basePoint, const std::wstring& prompt, Point3d& result) {
    PromptOptions o = takeInitGet();
    return askPoint(prompt, L"\nSpecify opposite corner: ", o, &basePoint, result);
}

// A typed number is the distance itself, after the zero and sign checks; a picked or typed point
// starts a two-point measure instead.
PromptStatus Editor::getDist(const Point3d* basePoint, const std::wstring& prompt, double& result) {
    PromptOptions o = takeInitGet();
    for (;;) {
        printPrompt(prompt, L"\nSpecify distance: ");
        live::Input in = live::readAnswer();
        if (in.kind == live::Input::Kind::end) return untold(prompt.empty() ? L"Specify distance:" : prompt);
        if (in.kind == live::Input::Kind::cancel) return cancelled();
        Point3d p;
        bool isPoint = in.kind == live::Input::Kind::point;
        bool has3d = false;
        if (isPoint) p = in.point;
        std::wstring t = live::trim(in.text);
        if (!isPoint && in.kind == live::Input::Kind::text) {
            if (t.empty()) {
                if (o.flags & InitGet::noNull) {
                    complain(L"Requires numeric distance or two points.");
                    continue;
                }
                return PromptStatus::none;
            }
            double v = 0;
            if (live::parseReal(t, v)) {
                if (const wchar_t* c = numberComplaint(o, v)) {
                    complain(c);
                    continue;
                }
                result = v;
                return PromptStatus::normal;
            }
            // Text that is not a number may still be a point; only text that is neither is tried
            // as a keyword.
            isPoint = live::parsePoint(t, p, has3d);
            if (!isPoint && takeKeyword(o, t, in.text)) return PromptStatus::keyword;
        }
        if (!isPoint) {
            complain(L"Requires numeric distance or two points.");
            continue;
        }
        live::pointGiven(p);
        Point3d from = p;
        // With a base point, the distance runs from the base to the given point. Without one, a
        // second point is asked for, with no initGet flags, and measured from the first: picking
        // (0,0,0) and then (3,4,0) gives 5.
        if (basePoint) {
            from = *basePoint;
        } else {
            PromptOptions none;
            Point3d second;
            PromptStatus s = askPoint(L"\nSpecify second point: ", L"", none, &p, second);
            // Enter, Esc or a keyword at the second prompt ends getDist with that status.
            if (s != PromptStatus::normal) return s == PromptStatus::none ? PromptStatus::none : s;
            p = second;
        }
        result = from.distanceTo(p);
        return PromptStatus::normal;
    }
}

PromptStatus Editor::getInt(const std::wstring& prompt, int& result) {
    return askNumber<int>(
        prompt, L"\nEnter an integer value: ", L"Requires an integer value.",
        [](const std::wstring& t, int& v) { return live::parseInt(t, v); }, result);
}

PromptStatus Editor::getReal(const std::wstring& prompt, double& result) {
    return askNumber<double>(
        prompt, L"\nEnter a value: ", L"Requires numeric value.",
        [](const std::wstring& t, double& v) { return live::parseReal(t, v); }, result);
}

// The initGet settings are taken and dropped so they do not reach a later prompt; this prompt asks
// only once and never repeats.
PromptStatus Editor::getString(bool allowSpaces, const std::wstring& prompt, std::wstring& result) {
    takeInitGet();
    printPrompt(prompt, L"\nEnter text: ");
    live::ReadOptions opt;
    opt.allowSpaces = allowSpaces;
    live::Input in = live::readAnswer(opt);
    switch (in.kind) {
    case live::Input::Kind::end:
        return untold(prompt.empty() ? L"Enter text:" : prompt);
    case live::Input::Kind::cancel:
        return cancelled();
    case live::Input::Kind::point:
        // A picked point comes back as its formatted text and a selection as an empty string, both
        // with status normal.
        result = live::formatPoint(in.point);
        return PromptStatus::normal;
    case live::Input::Kind::selection:
        result.clear();
        return PromptStatus::normal;
    case live::Input::Kind::text:
        break;
    }
    // Spaces are kept as typed only when allowSpaces is set; otherwise the answer is trimmed.
    result = allowSpaces ? in.text : live::trim(in.text);
    return PromptStatus::normal;
}

PromptStatus Editor::getKword(const std::wstring& prompt, std::wstring& result) {
    PromptOptions o = takeInitGet();
    for (;;) {
        printPrompt(prompt, L"\nEnter an option: ");
        live::Input in = live::readAnswer();
        if (in.kind == live::Input::Kind::end) return untold(prompt.empty() ? L"Enter an option:" : prompt);
        if (in.kind == live::Input::Kind::cancel) return cancelled();
        // Non-text input becomes "?", which then goes through the keyword match like typed text.
        std::wstring t = in.kind == live::Input::Kind::text ? live::trim(in.text) : std::wstring(L"?");
        if (t.empty()) {
            if (o.flags & InitGet::noNull) {
                complain(L"Invalid option keyword.");
                continue;
            }
            result.clear();
            return PromptStatus::none;
        }
        std::wstring kw;
        if (live::matchKeyword(o.keywords, t, kw)) {
            result = kw;
            live::setLastKeyword(kw);
            return PromptStatus::normal;
        }
        // With arbitraryInput, unmatched text is returned and stored untrimmed.
        if (o.flags & InitGet::arbitraryInput) {
            result = in.text;
            live::setLastKeyword(in.text);
            return PromptStatus::normal;
        }
        complain(L"Invalid option keyword.");
    }
}

// ---- cursor ----

Point3d Editor::cursorPoint() const {
    // The cursor is kept in world coordinates and returned in the current UCS; with no document
    // the result is a default Point3d.
    Document* d = curDoc();
    return d ? live::worldToUcs(d->impl()->cursor) : Point3d();
}

// Stores the world position, then tells the input point manager, passing the last given point, and
// the active jig if there is one.
void Editor::moveCursor(const Point3d& ucsPoint) {
    Document* d = curDoc();
    if (!d) return;
    Point3d w = live::ucsToWorld(ucsPoint);
    d->impl()->cursor = w;
    d->inputPointManager()->cursorMoved(w, d->impl()->lastPoint);
    if (Jig* j = live::activeJig()) live::jigMoved(*j, w);
}

// Tracking reads nothing and returns type 5 with the cursor position at once.
PromptStatus Editor::grRead(bool track, int& type, Point3d& ucsPoint) {
    if (track) {
        type = 5;
        ucsPoint = cursorPoint();
        return PromptStatus::normal;
    }
    live::Input in = live::readAnswer();
    switch (in.kind) {
    case live::Input::Kind::end:
        return untold(L"", L"a point or a key");
    case live::Input::Kind::cancel:
        return cancelled();
    // A picked or typed point gives type 3 and becomes the cursor and the last point; any other
    // answer gives type 2 and leaves the cursor unchanged.
    case live::Input::Kind::point:
        type = 3;
        ucsPoint = in.point;
        live::pointGiven(in.point);
        return PromptStatus::normal;
    default:
        break;
    }
    Point3d p;
    bool has3d = false;
    if (in.kind == live::Input::Kind::text && live::parsePoint(live::trim(in.text), p, has3d)) {
        type = 3;
        ucsPoint = p;
        live::pointGiven(p);
        return PromptStatus::normal;
    }
    type = 2;
    ucsPoint = cursorPoint();
    return PromptStatus::normal;
}

// ---- UCS ----

Status Editor::getCurrentUcs(Matrix3d& ucsToWorld) const {
    // Hands out the stored UCS-to-world matrix; notApplicable when no document is current.
    Document* d = curDoc();
    if (!d) return Status::notApplicable;
    ucsToWorld = d->impl()->ucs;
    return Status::ok;
}

namespace {

HeaderValue pointHeader(int code, const Point3d& p) {
    HeaderValue v;
    v.code = code;
    v.point = p;
    return v;
}

// The world-to-display transform of a view.
Matrix3d worldToDcs(const ViewData& v) {
    // Moves the target to the origin, projects onto the plane facing the view direction, then
    // turns by the twist about z. A zero direction is read as looking down z.
    Vector3d dir = v.viewDirection.isZeroLength() ? Vector3d::zAxis() : v.viewDirection.normal();
    return Matrix3d::rotation(v.viewTwist, Vector3d::zAxis()) * Matrix3d::worldToPlane(dir) *
           Matrix3d::translation(Point3d::origin() - v.target);
}

// Width over height of SCREENSIZE, or 16/9 when the value is missing or not positive; a 1920 by
// 1080 screen gives about 1.78.
double screenAspect() {
    Point3d s;
    if (getVar(L"SCREENSIZE", s) != Status::ok || s.x <= 0 || s.y <= 0) return 16.0 / 9.0;
    return s.x / s.y;
}

} // namespace

Status Editor::setCurrentUcs(const Matrix3d& ucsToWorld) {
    Document* d = curDoc();
    if (!d) return Status::notApplicable;
    Vector3d x = ucsToWorld.xAxis(), y = ucsToWorld.yAxis();
    // Zero or parallel axes are refused before anything changes.
    if (x.isZeroLength() || y.isZeroLength() || x.isParallelTo(y)) return Status::invalidInput;
    // The matrix is kept as given, while the header gets unit axes; ucsFromHeader rebuilds the UCS
    // from these three values when the file is opened again.
    d->impl()->ucs = ucsToWorld;
    Database* db = d->database();
    Vector3d t = ucsToWorld.translationPart();
    Vector3d xn = x.normal(), yn = y.normal();
    db->setHeaderVar(L"$UCSORG", pointHeader(10, Point3d(t.x, t.y, t.z)));
    db->setHeaderVar(L"$UCSXDIR", pointHeader(10, Point3d(xn.x, xn.y, xn.z)));
    db->setHeaderVar(L"$UCSYDIR", pointHeader(10, Point3d(yn.x, yn.y, yn.z)));
    int follow = 0;
    getVar(L"UCSFOLLOW", follow);
    // Only with UCSFOLLOW set to 1 is the view turned; otherwise only the UCS changes.
    if (follow == 1) {
        // The plan view of the UCS: looking down its z axis with its x axis to the right,
        // centred where the view was centred.
        ViewData v;
        if (live::readView(db, v) == Status::ok) {
            // The old view centre is taken back to world coordinates first, so the new view stays
            // centred on the same spot.
            Point3d centreWorld = Point3d(v.center.x, v.center.y, 0).transformedBy(worldToDcs(v).inverse());
            Vector3d z = xn.crossProduct(yn).normal();
            Vector3d n = -z;
            Vector3d p0 = n.perpVector();
            // The twist is the angle about n from n's perpendicular vector to the negated UCS x
            // axis, which puts that axis to the right.
            double twist = p0.angleTo(-xn, n);
            v.viewDirection = z;
            v.viewTwist = normalizeAngle(twist);
            v.target = centreWorld;
            // The target now holds the old centre, so the display centre goes back to the origin.
            v.center = Point2d(0, 0);
            live::writeView(db, v);
        }
    }
    return Status::ok;
}

// Composes from-system-to-world with the inverse of to-system-to-world: the UCS uses the stored
// matrix, DCS the inverse of the view transform, and any other system counts as world. The result
// is always true.
bool Editor::trans(const Point3d& in, CoordSys from, CoordSys to, bool displacement, Point3d& out) const {
    Document* d = curDoc();
    Matrix3d ucs = d ? d->impl()->ucs : Matrix3d::identity();
    ViewData v;
    Matrix3d toDcs = Matrix3d::identity();
    // Without a readable view, DCS is treated as world.
    if (d && live::readView(d->database(), v) == Status::ok) toDcs = worldToDcs(v);
    auto toWorld = [&](CoordSys cs) {
        switch (cs) {
        case CoordSys::ucs:
            return ucs;
        case CoordSys::dcs:
            return toDcs.inverse();
        default:
            return Matrix3d::identity();
        }
    };
    Matrix3d m = toWorld(to).inverse() * toWorld(from);
    // A displacement is moved as a vector, so the translation parts drop out; a point keeps them.
    if (displacement) {
        Vector3d vv = Vector3d(in.x, in.y, in.z).transformedBy(m);
        out = Point3d(vv.x, vv.y, vv.z);
    } else {
        out = in.transformedBy(m);
    }
    return true;
}

// ---- views ----

namespace live {

// Host bookkeeping (views) writes objects without a document lock.
int& hostWriting() {
    // A counter, not a flag, so nested host writes stay marked until the outermost one ends. While
    // it is above zero, DbmodWatcher leaves the modified flag alone and checkWriteAccess passes
    // every write open.
    static int depth = 0;
    return depth;
}

Status readView(Database* db, ViewData& view) {
    if (!db) return Status::notApplicable;
    // In paper space the view lives on the paper-space viewport entity, which stores no width; the
    // width is derived from the height and the screen aspect.
    if (inPaperSpace(db)) {
        ObjectPtr<Viewport> vp(db->paperSpaceVportId(), OpenMode::forRead);
        if (!vp) return Status::notApplicable;
        view = ViewData{};
        view.center = vp->viewCenter();
        view.height = vp->viewHeight();
        view.width = vp->viewHeight() * screenAspect();
        view.target = vp->viewTarget();
        view.viewDirection = vp->viewDirection();
        view.viewTwist = vp->twistAngle();
        return Status::ok;
    }
    ViewportTable* table = nullptr;
    if (db->getViewportTable(table, OpenMode::forRead) != Status::ok) return Status::notApplicable;
    ObjectId id;
    // In model space the view is the table record named *ACTIVE; the table is closed before that
    // record is opened.
    Status s = table->getAt(L"*ACTIVE", id);
    table->close();
    if (s != Status::ok) return s;
    ObjectPtr<ViewportTableRecord> rec(id, OpenMode::forRead);
    if (!rec) return Status::notApplicable;
    view = rec->view();
    return Status::ok;
}

Status writeView(Database* db, const ViewData& view) {
    if (!db) return Status::notApplicable;
    // Every path below falls through to the decrement, so the counter always returns to its old
    // value; if nothing can be opened, the result stays notApplicable.
    ++hostWriting();
    Status result = Status::notApplicable;
    if (inPaperSpace(db)) {
        // A view change, no edit: the layer's lock does not hold it back.
        ObjectPtr<Viewport> vp(db->paperSpaceVportId(), OpenMode::forWrite, false, true);
        if (vp) {
            vp->setViewCenter(view.center);
            vp->setViewHeight(view.height);
            vp->setViewTarget(view.target);
            vp->setViewDirection(view.viewDirection);
            vp->setTwistAngle(view.viewTwist);
            result = Status::ok;
        }
    } else {
        ViewportTable* table = nullptr;
        if (db->getViewportTable(table, OpenMode::forRead) == Status::ok) {
            ObjectId id;
            Status s = table->getAt(L"*ACTIVE", id);
            table->close();
            if (s == Status::ok) {
                ObjectPtr<ViewportTableRecord> rec(id, OpenMode::forWrite);
                if (rec) result = rec->setView(view);
            }
        }
    }
    --hostWriting();
    return result;
}

} // namespace live

Status Editor::getCurrentView(ViewData& view) const {
    Document* d = curDoc();
    if (!d) return Status::notApplicable;
    Status s = live::readView(d->database(), view);
    // The width is always recomputed from the height and the screen aspect, whatever the view
    // stored.
    if (s == Status::ok) view.width = view.height * screenAspect();
    return s;
}

Status Editor::setCurrentView(const ViewData& view) {
    Document* d = curDoc();
    if (!d) return Status::notApplicable;
    // At least one side must be positive; a NaN side counts as not positive.
    if (!(view.height > 0) && !(view.width > 0)) return Status::invalidInput;
    ViewData v = view;
    double aspect = screenAspect();
    // The shorter side grows to the screen aspect so the whole requested area shows. At 16/9,
    // width 100 and height 100 become width about 177.8, while width 400 and height 100 become
    // height 225.
    if (v.width > v.height * aspect)
        v.height = v.width / aspect;
    else
        v.width = v.height * aspect;
    return live::writeView(d->database(), v);
}

Status Editor::zoomWindow(const Point3d& a, const Point3d& b) {
    ViewData v;
    if (Status s = getCurrentView(v); s != Status::ok) return s;
    Point3d wa, wb, da, db;
    // Both corners go from UCS to display coordinates; the middle and size of the box there become
    // the view, and setCurrentView then widens it to the screen aspect.
    trans(a, CoordSys::ucs, CoordSys::dcs, false, da);
    trans(b, CoordSys::ucs, CoordSys::dcs, false, db);
    (void)wa;
    (void)wb;
    v.center = Point2d((da.x + db.x) / 2, (da.y + db.y) / 2);
    v.width = std::fabs(db.x - da.x);
    v.height = std::fabs(db.y - da.y);
    return setCurrentView(v);
}

Extents3d Editor::viewBoxDcs() const {
    ViewData v;
    if (getCurrentView(v) != Status::ok) return {};
    // The box is centred on the view centre in display coordinates, flat at z 0, with its width
    // taken from the height and the aspect; a failed view read gives default extents.
    double w = v.height * screenAspect();
    return Extents3d(Point3d(v.center.x - w / 2, v.center.y - v.height / 2, 0),
                     Point3d(v.center.x + w / 2, v.center.y + v.height / 2, 0));
}

// The views are kept in the viewport table itself, so the host's viewports always follow it.
Status Editor::updateViewportsFromTable() {
    return curDoc() ? Status::ok : Status::notApplicable;
}

// SCREENSIZE's x value, truncated toward zero.
int Editor::screenWidth() const {
    Point3d s;
    getVar(L"SCREENSIZE", s);
    return int(s.x);
}

int Editor::screenHeight() const {
    Point3d s;
    getVar(L"SCREENSIZE", s);
    return int(s.y);
}

// The update is only counted; screenUpdateCount reports the total.
void Editor::updateScreen() {
    ++edState().screenUpdates;
}

int Editor::screenUpdateCount() const {
    return edState().screenUpdates;
}

int Editor::entityDrawCount() const {
    return edState().entityDraws;
}

ObjectId Editor::lastDrawnEntity() const {
    return edState().lastDrawn;
}

// The display side of an entity's own draw: the entity draws its primitives
// as for a regeneration, and the draw is counted; nothing shows on this machine.
Status Entity::draw() const {
    // An entity inside a database must be open for read; one outside any database may draw as it
    // is.
    if (database() && !isReadEnabled()) return Status::notOpen;
    DrawContext ctx(resolvingDatabase());
    ctx.sink = [](DrawPrimitive&&) {}; // shown nowhere: nothing is kept
    NestingBudget budget(L"the drawing");
    ctx.draw(*this);
    // The count and the last drawn id change only after the draw has finished, for entityDrawCount
    // and lastDrawnEntity.
    ++edState().entityDraws;
    edState().lastDrawn = objectId();
    return Status::ok;
}

// Null and duplicate reactors are ignored, so each one is told only once.
void Editor::addReactor(EditorReactor* r) {
    auto& v = edState().reactors;
    if (r && std::find(v.begin(), v.end(), r) == v.end()) v.push_back(r);
}

void Editor::removeReactor(EditorReactor* r) {
    auto& v = edState().reactors;
    v.erase(std::remove(v.begin(), v.end(), r), v.end());
}

} // namespace cad
