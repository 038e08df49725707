/*
 * Sets up a tool's run from its command line: options name a sandbox root, drive mappings, a UI
 * script and a log. Every failure and every UI line goes through one transcript, which writes to
 * the log or to standard output. The optional beforeWrite hook runs before each of those writes.
 * `open` must come before `setUpHost` and `installUser` so their failures reach the log.
 * `installUser` fills the shared script state (scriptUser, uiLines, cannotDo) that
 * `reportUiScriptFailures` reads after the run.
 */
#include "tool_session.h"

#include "cad/host.h"
#include "os/codepage.h"
#include "os/path.h"
#include "ui/script_user.h"
#include "ui/user.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

namespace session {

namespace {

std::string programName = "program";
// Set by setBeforeWrite; when null, writes happen without it.
void (*beforeWrite)() = nullptr;
std::shared_ptr<ui::ScriptUser> scriptUser;
// The UI script's lines, kept so that an unused entry can be quoted by its line number.
std::vector<std::wstring> uiLines;
std::vector<std::wstring> cannotDo; // "line N: cannot: ..."

void flushFirst() {
    if (beforeWrite) beforeWrite();
}

} // namespace

// False when argv[i] is none of these four options, so the caller can try other options; true once
// consumed, with i moved past the value and problem set if the value is bad. For example, "--drive
// D=/mnt/d" adds ('D', "/mnt/d"), while "--drive D:x" is refused because v[1] is not '='.
bool parseOption(int argc, char** argv, int& i, Options& o, std::string& problem) {
    const std::string a = argv[i];
    if (a != "--root" && a != "--drive" && a != "--ui" && a != "--log") return false;
    if (i + 1 >= argc) {
        problem = a + " needs a value";
        return true;
    }
    const std::string v = argv[++i];
    if (a == "--root") {
        o.root = v;
    } else if (a == "--drive") {
        if (v.size() < 3 || v[1] != '=' || !std::isalpha(static_cast<unsigned char>(v[0])))
            problem = "--drive takes X=DIR";
        else
            o.drives.emplace_back(wchar_t(v[0]), v.substr(2));
    } else if (a == "--ui") {
        o.uiScript = v;
    } else {
        o.log = v;
    }
    return true;
}

bool Transcript::open(const std::string& path) {
    // An empty path leaves file_ closed, so write sends lines to standard output.
    if (path.empty()) return true;
    file_.open(path, std::ios::binary | std::ios::trunc);
    return bool(file_);
}

void Transcript::write(const std::wstring& line) {
    // A line equal to the pending skip_ is dropped once and the skip cleared, so later equal lines
    // are written.
    if (skip_ && line == *skip_) {
        skip_.reset();
        return;
    }
    std::string bytes = os::toUtf8(line) + "\n";
    if (file_.is_open()) {
        file_ << bytes;
        // Flushed after each line so the log holds everything written so far; a write error is
        // kept in failed_.
        file_.flush();
        if (!file_) failed_ = true;
    } else {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        std::fflush(stdout);
    }
}

Transcript& transcript() {
    // One transcript for the process, built on first use, shared by fail and the UI's transcript
    // hook.
    static Transcript t;
    return t;
}

void setProgramName(const std::string& name) {
    programName = name;
}

void setBeforeWrite(void (*flush)()) {
    beforeWrite = flush;
}

void fail(const std::wstring& reason) {
    // Runs the hook first so pending output comes out before the reason.
    flushFirst();
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), os::toUtf8(reason).c_str());
    transcript().write(reason);
}

bool isWindowsPath(const std::string& p) {
    // A drive letter, a colon and either slash, as in "C:\x" or "c:/x"; "C:" alone is not one.
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
           (p[2] == '\\' || p[2] == '/');
}

bool windowsPathOf(const std::string& arg, std::wstring& win) {
    // A Windows path is kept as given with '/' turned to '\\'; any other is made absolute and must
    // map through os::fromLinux.
    if (isWindowsPath(arg)) {
        win = os::fromUtf8(arg);
        for (auto& c : win)
            if (c == L'/') c = L'\\';
        return true;
    }
    std::string abs = std::filesystem::absolute(arg).lexically_normal().string();
    return os::fromLinux(abs, win) == os::Status::ok;
}

bool readScript(const std::string& path, const char* what, std::wstring& text, std::wstring& reason) {
    std::error_code ec;
    // A folder is refused with its own reason rather than as an unreadable file.
    if (std::filesystem::is_directory(path, ec)) {
        reason = os::fromUtf8(std::string("the ") + what + " " + path + " is a folder");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad()) {
        reason = os::fromUtf8(std::string("cannot read the ") + what + " " + path);
        return false;
    }
    std::string b = bytes.str();
    if (b.compare(0, 3, "\xEF\xBB\xBF") == 0) b.erase(0, 3);
    text = os::fromUtf8(b);
    return true;
}

// A final line without '\n' is kept, and empty text gives no lines.
std::vector<std::wstring> linesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    std::wistringstream in(text);
    for (std::wstring line; std::getline(in, line);) {
        if (!line.empty() && line.back() == L'\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool readTerminalLine(std::wstring& line) {
    std::string bytes;
    // False at end of input or on a read error of standard input.
    if (!std::getline(std::cin, bytes)) return false;
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = os::fromUtf8(bytes);
    return true;
}

bool open(const Options& o) {
    // The log first, so that every later failure is in it too.
    if (!transcript().open(o.log)) {
        std::fprintf(stderr, "%s: cannot write the log %s\n", programName.c_str(), o.log.c_str());
        return false;
    }
    std::error_code ec;
    // An error here is not reported; the root is judged by os::setRoot below.
    std::filesystem::create_directories(o.root, ec);
    std::string root = std::filesystem::absolute(o.root).lexically_normal().string();
    if (os::setRoot(root) != os::Status::ok) {
        fail(L"cannot use the root " + os::fromUtf8(root));
        return false;
    }
    for (const auto& [letter, dir] : o.drives) {
        std::string abs = std::filesystem::absolute(dir).lexically_normal().string();
        if (os::mapDrive(letter, abs) != os::Status::ok) {
            fail(L"cannot map drive " + std::wstring(1, letter) + L": to " + os::fromUtf8(dir));
            return false;
        }
    }
    // UI lines take the same path as failures: the hook first, then the transcript.
    ui::setTranscript([](const std::wstring& line) {
        flushFirst();
        transcript().write(line);
    });
    return true;
}

bool setUpHost() {
    if (cad::setUpHostSandbox() == cad::Status::ok) return true;
    fail(L"cannot set up the host's folders and registry in " + os::fromUtf8(os::root()));
    return false;
}

// A UI script takes precedence over interactive mode; with neither, no user is installed here. The
// script is parsed whole first, so a script with errors runs nothing.
bool installUser(const Options& o, bool interactive) {
    if (!o.uiScript.empty()) {
        std::wstring text, reason;
        if (!readScript(o.uiScript, "UI script", text, reason)) {
            fail(reason);
            return false;
        }
        uiLines = linesOf(text);
        scriptUser = ui::ScriptUser::fromText(text);
        scriptUser->readAll(); // its errors are in the transcript already
        if (!scriptUser->errors().empty()) {
            for (const std::wstring& e : scriptUser->errors())
                std::fprintf(stderr, "%s: ui script: %s\n", programName.c_str(), os::toUtf8(e).c_str());
            fail(L"the UI script " + os::fromUtf8(o.uiScript) + L" has errors; nothing was run");
            return false;
        }
        ui::setUser(scriptUser);
        // The script stops at its first action that cannot be done: what follows it was
        // written for a state the run is not in.
        ui::setCannotListener([](const std::wstring& what) {
            // Only the first action that cannot be done is recorded, tagged with the script line
            // last acted on.
            if (scriptUser->stopped()) return;
            cannotDo.push_back(L"line " + std::to_wstring(scriptUser->lastLine()) + L": cannot: " + what);
            scriptUser->stop();
        });
    } else if (interactive) {
        ui::setUser(std::make_shared<ui::ScriptUser>(readTerminalLine, true));
    }
    return true;
}

bool reportUiScriptFailures() {
    if (!scriptUser) return true;
    for (const std::wstring& c : cannotDo) fail(L"ui script: " + c);
    for (const ui::ScriptUser::Entry& e : scriptUser->unusedEntries()) {
        std::wstring text =
            e.line >= 1 && std::size_t(e.line) <= uiLines.size() ? uiLines[e.line - 1] : e.kind;
        while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.erase(0, 1);
        fail(L"ui script: line " + std::to_wstring(e.line) + L": never used: " + text);
    }
    return cannotDo.empty() && scriptUser->unusedEntries().empty();
}

} // namespace session
