// The command line: output with its history and sink, and the input of prompts.
#include "cad/command_line.h"

#include "cad/input_point.h"
#include "cad/window_messages.h"
#include "live.h"
#include "os/codepage.h"

#include <fstream>
#include <sstream>

namespace cad {

namespace {

// Every part of the command line and its input lives in this one object. partial is the output
// line not yet ended, and history holds each ended line followed by '\n'. args is a stack of
// argument sources for nested scripted calls, innermost last. While hidden is set, printMessage
// and echoAnswer add nothing.
struct LineState {
    std::wstring partial;
    std::wstring history;
    std::function<void(const std::wstring&)> sink;
    std::shared_ptr<UserInput> input;
    std::function<void()> idle;
    std::vector<live::ArgSource*> args;
    bool hidden = false;
    bool waiting = false; // a prompt waits for the person (idle hook, input)
};

// Allocated on first use and never freed, so code that runs during static destruction still finds
// the state.
LineState& state() {
    static auto* s = new LineState;
    return *s;
}

// Each finished line goes to history with a newline, and to the sink without one when a sink is
// set.
void emitLine(const std::wstring& line) {
    LineState& s = state();
    s.history += line;
    s.history += L'\n';
    if (s.sink) s.sink(line);
}

} // namespace

// Text is split at '\n', and '\r' is dropped. A newline ends the partial line only when it has
// text, so the leading "\n" of a prompt closes an unfinished line but never emits an empty one.
// What follows the last newline stays partial: "\nCommand: " leaves "Command: " waiting for the
// echoed answer.
void printMessage(const std::wstring& text) {
    LineState& s = state();
    if (s.hidden) return;
    for (wchar_t c : text) {
        if (c == L'\n') {
            if (!s.partial.empty()) {
                emitLine(s.partial);
                s.partial.clear();
            }
        } else if (c != L'\r') {
            s.partial += c;
        }
    }
}

void flushCommandLine() {
    LineState& s = state();
    // While a prompt waits for the person, the prompt text stays partial so that the echoed answer
    // joins it on one line.
    if (s.partial.empty() || s.waiting) return;
    emitLine(s.partial);
    s.partial.clear();
}

void reportLine(const std::wstring& line) {
    // The partial line is flushed first so that the report follows it. While waiting, the flush is
    // skipped, so the report lands before the prompt that is still partial.
    flushCommandLine();
    emitLine(line);
}

namespace {

// Ends the partial line whatever waits.
void endLine() {
    // Unlike flushCommandLine, this ignores waiting, so echoAnswer can close a waiting prompt
    // together with its answer.
    LineState& s = state();
    if (s.partial.empty()) return;
    emitLine(s.partial);
    s.partial.clear();
}

// Marks the span of an idle-hook call or a readLine as waiting. The destructor clears the flag on
// any way out of the scope.
struct Waiting {
    Waiting() { state().waiting = true; }
    ~Waiting() { state().waiting = false; }
};

} // namespace

void setCommandLineSink(std::function<void(const std::wstring& line)> sink) {
    state().sink = std::move(sink);
}

std::wstring commandLineText() {
    // The unfinished partial line is included without a trailing newline.
    return state().history + state().partial;
}

void clearCommandLineText() {
    // Only the text is cleared; the sink, the input and the argument sources stay.
    state().history.clear();
    state().partial.clear();
}

std::shared_ptr<ScriptInput> ScriptInput::fromFile(const std::string& linuxPath) {
    // Returns nullptr when the file cannot be opened. A leading UTF-8 byte-order mark is removed
    // before decoding.
    std::ifstream in(linuxPath, std::ios::binary);
    if (!in) return nullptr;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    std::wstring text = os::fromUtf8(bytes);
    std::vector<std::wstring> lines;
    std::wstring cur;
    // Lines are split at '\n' and a trailing '\r' is dropped. Empty lines in the middle stay as
    // empty answers, and a last line without a newline is kept when it is not empty: "a\r\n\nb"
    // gives {"a", "", "b"}.
    for (wchar_t c : text) {
        if (c == L'\n') {
            if (!cur.empty() && cur.back() == L'\r') cur.pop_back();
            lines.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) {
        if (cur.back() == L'\r') cur.pop_back();
        lines.push_back(cur);
    }
    return std::make_shared<ScriptInput>(std::move(lines));
}

bool ScriptInput::readLine(const std::wstring&, std::wstring& line) {
    // The prompt is ignored. Returning false once every line is read makes readAnswer give an end
    // input.
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
}

std::wstring ScriptInput::lastLineLabel() const {
    return next_ == 0 ? std::wstring() : L"line " + std::to_wstring(next_);
}

void setUserInput(std::shared_ptr<UserInput> input) {
    state().input = std::move(input);
}
UserInput* userInput() {
    return state().input.get();
}
void setIdleHook(std::function<void()> hook) {
    state().idle = std::move(hook);
}

namespace live {

const std::wstring& partialLine() {
    return state().partial;
}
void dropPartialLine() {
    // Used when input ends, so the pending "Command: " prompt is never emitted.
    state().partial.clear();
}

void resetCommandLine() {
    // Leaves the sink and the input in place; resetInput clears those instead. Both clear the
    // argument sources and the hidden flag.
    LineState& s = state();
    s.partial.clear();
    s.history.clear();
    s.args.clear();
    s.hidden = false;
}

void resetInput() {
    LineState& s = state();
    s.input.reset();
    s.idle = nullptr;
    s.args.clear();
    s.hidden = false;
}

void echoAnswer(const std::wstring& text) {
    LineState& s = state();
    if (s.hidden) return;
    // The answer is appended to the prompt and the line ended: "Command: " plus "LINE" becomes the
    // history line "Command: LINE".
    s.partial += text;
    endLine();
}

void pushArgSource(ArgSource* source) {
    state().args.push_back(source);
}
void popArgSource() {
    // Popping an empty stack does nothing.
    if (!state().args.empty()) state().args.pop_back();
}
ArgSource* currentArgSource() {
    return state().args.empty() ? nullptr : state().args.back();
}
bool outputHidden() {
    return state().hidden;
}
void setOutputHidden(bool hidden) {
    state().hidden = hidden;
}

namespace {

Input cancelInput() {
    Input in;
    in.kind = Input::Kind::cancel;
    return in;
}

std::wstring numberText(double v) {
    wchar_t buf[64];
    // %.17g gives enough digits for the text to parse back to the same double.
    std::swprintf(buf, 64, L"%.17g", v);
    return buf;
}

Input fromArg(ArgSource& a) {
    // Once the arguments are used up, ranOut is set and the prompt is cancelled; command() then
    // returns cancel.
    if (a.next >= a.args->size()) {
        a.ranOut = true;
        if (a.echo) echoAnswer(L"*Cancel*");
        return cancelInput();
    }
    // the answers of a call are echoed as given
    const CommandArg& arg = (*a.args)[a.next++];
    // Text, integer and real arguments become text input and are echoed as text. A point is echoed
    // formatted. A selection echoes an empty answer only to end the prompt line.
    Input in;
    switch (arg.kind) {
    case CommandArg::Kind::text:
        in.text = arg.text;
        break;
    case CommandArg::Kind::point:
        in.kind = Input::Kind::point;
        in.point = arg.point;
        if (a.echo) echoAnswer(formatPoint(arg.point));
        return in;
    case CommandArg::Kind::integer:
        in.text = std::to_wstring(arg.integer);
        break;
    case CommandArg::Kind::real:
        in.text = numberText(arg.real);
        break;
    case CommandArg::Kind::selection:
        in.kind = Input::Kind::selection;
        in.selection = arg.selection;
        if (a.echo) echoAnswer(L"");
        return in;
    case CommandArg::Kind::cancel:
        if (a.echo) echoAnswer(L"*Cancel*");
        return cancelInput();
    }
    if (a.echo) echoAnswer(in.text);
    return in;
}

// Consumed chunks leave empty entries behind. Removing them keeps front().text[0] valid for the
// checks that follow.
void dropEmptyChunks(std::deque<QueuedText>& q) {
    while (!q.empty() && q.front().text.empty()) q.pop_front();
}

// A cancel character of queued text: echoed as the host shows it when the
// text is echoed, else the prompt line just ends.
Input queuedCancel(bool echo) {
    if (echo)
        echoAnswer(L"*Cancel*");
    else
        flushCommandLine();
    return cancelInput();
}

// Ready text is read first. Pending text only yields a leading cancel character, so an Esc queued
// behind a held queue still cancels the prompt. The echo flag of the whole token comes from the
// first chunk. Returns false only when there is nothing to read.
bool readQueued(Document* doc, const ReadOptions& options, Input& out) {
    Document::Impl& impl = *doc->impl();
    dropEmptyChunks(impl.ready);
    dropEmptyChunks(impl.pending);
    if (impl.ready.empty()) {
        if (!impl.pending.empty() && impl.pending.front().text[0] == L'\x03') {
            const bool echo = impl.pending.front().echo;
            impl.pending.front().text.erase(0, 1);
            dropEmptyChunks(impl.pending);
            out = queuedCancel(echo);
            return true;
        }
        return false;
    }
    bool echo = impl.ready.front().echo;
    std::wstring token;
    while (!impl.ready.empty()) {
        QueuedText& chunk = impl.ready.front();
        if (chunk.text.empty()) {
            impl.ready.pop_front();
            continue;
        }
        wchar_t c = chunk.text[0];
        chunk.text.erase(0, 1);
        if (c == L'\x03') {
            dropEmptyChunks(impl.ready);
            out = queuedCancel(echo);
            return true;
        }
        if (c == L'\n' || c == L'\r' || (c == L' ' && !options.allowSpaces)) break;
        token += c;
    }
    dropEmptyChunks(impl.ready);
    if (echo)
        echoAnswer(token);
    else
        flushCommandLine();
    out = Input{};
    out.text = token;
    return true;
}

void personMoved(Document* doc, const Point3d& ucsPoint, const ReadOptions& options) {
    if (!doc) return;
    // "@move" points are given in UCS and converted to world with the document's UCS. The point is
    // stored as the cursor, then the monitors are called, then the prompt's onMove, which a drag
    // uses for sampling.
    Point3d world = ucsPoint.transformedBy(doc->impl()->ucs);
    doc->impl()->cursor = world;
    doc->inputPointManager()->cursorMoved(world, doc->impl()->lastPoint);
    if (options.onMove) options.onMove(world);
}

bool startsWithWord(const std::wstring& line, const wchar_t* word, std::wstring& rest) {
    std::wstring w = word;
    // Matches a whole leading word regardless of case: "@move" matches "@MOVE 1,2" but not
    // "@mover". rest is the trimmed remainder.
    if (line.size() < w.size() || !equalNoCase(line.substr(0, w.size()), w)) return false;
    if (line.size() > w.size() && line[w.size()] != L' ' && line[w.size()] != L'\t') return false;
    rest = trim(line.substr(w.size()));
    return true;
}

} // namespace

// Sources are tried in order: the innermost argument source, the current document's queued text,
// the idle hook, and then the input line by line. Without an input, or once it has no lines, the
// result is end. "@move" and key lines act and then read on, so they never answer the prompt.
Input readAnswer(const ReadOptions& options) {
    LineState& s = state();
    for (;;) {
        if (ArgSource* a = currentArgSource()) return fromArg(*a);
        Document* doc = docManager().curDocument();
        Input out;
        if (doc && readQueued(doc, options, out)) return out;
        if (s.idle) {
            {
                Waiting w;
                s.idle();
            }
            // Looked up again because the hook may switch documents. If the hook queued text for
            // the current one, the loop restarts to read it.
            doc = docManager().curDocument();
            if (doc && queueHasInput(doc)) continue;
        }
        std::wstring line;
        bool got = false;
        if (s.input) {
            Waiting w;
            // The partial line, that is the prompt being shown, is passed to the input.
            got = s.input->readLine(s.partial, line);
        }
        if (!got) {
            Input end;
            end.kind = Input::Kind::end;
            return end;
        }
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        std::wstring t = trim(line);
        if (t == L"^C" || t == L"\x03") {
            echoAnswer(L"*Cancel*");
            return cancelInput();
        }
        std::wstring rest;
        if (startsWithWord(t, L"@move", rest)) {
            Point3d p;
            bool has3d = false;
            if (parsePoint(rest, p, has3d))
                personMoved(doc, p, options);
            else
                reportLine(L"input " + s.input->lastLineLabel() + L": not a point: " + rest);
            continue;
        }
        bool press = startsWithWord(t, L"@key", rest);
        bool hold = !press && startsWithWord(t, L"@hold", rest);
        bool release = !press && !hold && startsWithWord(t, L"@release", rest);
        if (press || hold || release) {
            // A result of 0 means the name is unknown. "@key" presses and releases the key,
            // "@hold" only presses it, and "@release" only releases it.
            int vk = keyCodeFromName(rest);
            if (vk == 0)
                reportLine(L"input " + s.input->lastLineLabel() + L": unknown key: " + rest);
            else if (press)
                pressKey(vk);
            else if (hold)
                keyDown(vk);
            else
                keyUp(vk);
            continue;
        }
        // The line is echoed and returned untrimmed apart from a dropped '\r'.
        echoAnswer(line);
        out.text = line;
        return out;
    }
}

} // namespace live
} // namespace cad
