// cadhost: the CAD host stand-in as a program.
//
//   cadhost [--root DIR] [--drive X=DIR]... [--load MODULE]... [--script FILE] [--ui FILE]
//           [--log FILE] [--save PATH] [DRAWING]
//
// The sandbox root (default ./sandbox) gets the installed host's folders and registry on first
// use. DRAWING, --load and --save take a Windows path, or a Linux path inside the root or a
// mapped drive. Modules are those given with --load, else those the registry lists for
// loading at start-up. --script gives what the person types at the command line (see
// cad/command_line.h), --ui the scripted user's answers (ui/script_user.h); without both,
// a person at the terminal types the commands and acts on the dialogs. The transcript
// (--log, else standard output) holds the command line, the dialogs and message boxes, the
// menu bar whenever it changed, and the shell opens.

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/document.h"
#include "cad/host.h"
#include "cad/menus.h"
#include "cad/modules.h"
#include "cad/window_messages.h"
#include "os/codepage.h"
#include "os/file_system.h"
#include "os/path.h"
#include "os/shell.h"
#include "ui/script_user.h"
#include "ui/user.h"
#include "ui/wnd.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string root = "sandbox";
    std::vector<std::pair<wchar_t, std::string>> drives;
    std::vector<std::string> modules;
    std::string script;
    std::string uiScript;
    std::string log;
    std::string save;
    std::string drawing;
};

int usage(const char* problem) {
    std::fprintf(stderr, "cadhost: %s\n", problem);
    std::fprintf(stderr, "usage: cadhost [--root DIR] [--drive X=DIR]... [--load MODULE]... [--script FILE] "
                         "[--ui FILE] [--log FILE] [--save PATH] [DRAWING]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& o, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                problem = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (a == "--root") {
            if (!value(o.root)) return false;
        } else if (a == "--drive") {
            std::string d;
            if (!value(d)) return false;
            if (d.size() < 3 || d[1] != '=' || !std::isalpha(static_cast<unsigned char>(d[0]))) {
                problem = "--drive takes X=DIR";
                return false;
            }
            o.drives.emplace_back(wchar_t(d[0]), d.substr(2));
        } else if (a == "--load") {
            std::string m;
            if (!value(m)) return false;
            o.modules.push_back(m);
        } else if (a == "--script") {
            if (!value(o.script)) return false;
        } else if (a == "--ui") {
            if (!value(o.uiScript)) return false;
        } else if (a == "--log") {
            if (!value(o.log)) return false;
        } else if (a == "--save") {
            if (!value(o.save)) return false;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            problem = "unknown option " + a;
            return false;
        } else if (o.drawing.empty()) {
            o.drawing = a;
        } else {
            problem = "more than one drawing: " + a;
            return false;
        }
    }
    return true;
}

bool isWindowsPath(const std::string& p) {
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
           (p[2] == '\\' || p[2] == '/');
}

// A path argument as the Windows path the host works with.
bool windowsPathOf(const std::string& arg, std::wstring& win) {
    if (isWindowsPath(arg)) {
        win = os::fromUtf8(arg);
        for (auto& c : win)
            if (c == L'/') c = L'\\';
        return true;
    }
    std::string abs = std::filesystem::absolute(arg).lexically_normal().string();
    return os::fromLinux(abs, win) == os::Status::ok;
}

// The transcript: lines of the command line and of the window system, in the order they happen.
class Transcript {
public:
    bool open(const std::string& path) {
        if (path.empty()) return true;
        file_.open(path, std::ios::binary | std::ios::trunc);
        return bool(file_);
    }
    void write(const std::wstring& line) {
        if (skip_ && line == *skip_) {
            skip_.reset();
            return;
        }
        std::string bytes = os::toUtf8(line) + "\n";
        if (file_.is_open()) {
            file_ << bytes;
            file_.flush();
        } else {
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
            std::fflush(stdout);
        }
    }
    // The next line is what a person at the terminal sees already (prompt and typed answer).
    void skipNext(const std::wstring& line) { skip_ = line; }
    bool toTerminal() const { return !file_.is_open(); }

private:
    std::ofstream file_;
    std::optional<std::wstring> skip_;
};

Transcript transcript;

bool readTerminalLine(std::wstring& line) {
    std::string bytes;
    if (!std::getline(std::cin, bytes)) return false;
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = os::fromUtf8(bytes);
    return true;
}

// A person at the terminal: the prompt is shown, the answer read.
class TerminalInput : public cad::UserInput {
public:
    bool readLine(const std::wstring& prompt, std::wstring& line) override {
        std::string shown = os::toUtf8(prompt);
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        std::fflush(stdout);
        if (!readTerminalLine(line)) return false;
        ++count_;
        if (transcript.toTerminal()) transcript.skipNext(prompt + line);
        return true;
    }
    std::wstring lastLineLabel() const override { return L"terminal line " + std::to_wstring(count_); }

private:
    int count_ = 0;
};

unsigned long menusShown = ~0ul;

// --save writes into a folder that may not exist yet.
void createParentFolder(const std::wstring& path) {
    auto pos = path.find_last_of(L'\\');
    if (pos != std::wstring::npos && pos > 2) os::createFolders(path.substr(0, pos));
}

void showMenusWhenChanged() {
    if (cad::menuChangeCount() == menusShown) return;
    std::wstring text = cad::describeMenuBar();
    menusShown = cad::menuChangeCount();
    cad::flushCommandLine();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        transcript.write(text.substr(start, end - start));
        start = end + 1;
    }
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string problem;
    if (!parse(argc, argv, o, problem)) return usage(problem.c_str());

    std::error_code ec;
    std::filesystem::create_directories(o.root, ec);
    std::string root = std::filesystem::absolute(o.root).lexically_normal().string();
    if (os::setRoot(root) != os::Status::ok) return usage(("cannot use the root " + root).c_str());
    for (const auto& [letter, dir] : o.drives) {
        std::string abs = std::filesystem::absolute(dir).lexically_normal().string();
        if (os::mapDrive(letter, abs) != os::Status::ok) return usage(("cannot map drive to " + dir).c_str());
    }
    if (cad::setUpHostSandbox() != cad::Status::ok)
        return usage("cannot set up the host's folders and registry");
    if (!transcript.open(o.log)) return usage(("cannot write the log " + o.log).c_str());

    // The transcript takes the command line and the window system's reports in order.
    cad::setCommandLineSink([](const std::wstring& line) { transcript.write(line); });
    ui::setTranscript([](const std::wstring& line) {
        cad::flushCommandLine();
        transcript.write(line);
    });
    os::setShellOpenListener([](const os::ShellOpenRecord& r) {
        cad::flushCommandLine();
        transcript.write(
            L"shell open " + ui::quoteText(r.verb) + L" " + ui::quoteText(r.file) +
            (r.result == os::Status::ok ? L"" : L" -> " + os::fromUtf8(os::statusName(r.result))));
    });

    bool interactive = o.script.empty() && o.uiScript.empty();
    if (!o.uiScript.empty()) {
        std::wstring error;
        auto user = ui::ScriptUser::fromFile(o.uiScript, &error);
        if (!user) return usage(("cannot read the UI script " + o.uiScript).c_str());
        ui::setUser(user);
    } else if (interactive) {
        ui::setUser(std::make_shared<ui::ScriptUser>(readTerminalLine, true));
    }
    if (!o.script.empty()) {
        auto input = cad::ScriptInput::fromFile(o.script);
        if (!input) return usage(("cannot read the script " + o.script).c_str());
        cad::setUserInput(input);
    } else {
        cad::setUserInput(std::make_shared<TerminalInput>());
    }
    cad::setKeyHook([](int vk, bool down) { ui::setKeyDown(vk, down); });
    cad::setIdleHook([] {
        ui::pumpMessages();
        showMenusWhenChanged();
    });

    int exitCode = 0;
    cad::Document* doc = nullptr;
    if (!o.drawing.empty()) {
        std::wstring path, message;
        if (!windowsPathOf(o.drawing, path)) {
            transcript.write(L"cannot open " + os::fromUtf8(o.drawing) +
                             L": not inside the sandbox or a mapped drive");
            return 1;
        }
        if (cad::docManager().openDocument(path, doc, &message) != cad::Status::ok) {
            transcript.write(L"cannot open " + path + L": " + message);
            return 1;
        }
    } else {
        cad::docManager().newDocument();
    }

    if (o.modules.empty()) {
        cad::loadDemandModules();
    } else {
        for (const std::string& m : o.modules) {
            std::wstring path;
            if (!windowsPathOf(m, path)) {
                transcript.write(L"cannot load " + os::fromUtf8(m) +
                                 L": not inside the sandbox or a mapped drive");
                continue;
            }
            cad::dynamicLinker().loadModule(path);
        }
    }
    showMenusWhenChanged();

    cad::runUntilInputEnds();
    showMenusWhenChanged();

    if (!o.save.empty()) {
        std::wstring path, message;
        cad::Document* cur = cad::docManager().curDocument();
        if (!cur) {
            transcript.write(L"nothing to save: no drawing is open");
            exitCode = 1;
        } else if (!windowsPathOf(o.save, path)) {
            transcript.write(L"cannot save " + os::fromUtf8(o.save) +
                             L": not inside the sandbox or a mapped drive");
            exitCode = 1;
        } else {
            createParentFolder(path);
            if (cad::docManager().saveDocumentAs(cur, path, cad::kOwnDrawingVersion, &message) !=
                cad::Status::ok) {
                transcript.write(L"cannot save " + path + L": " + message);
                exitCode = 1;
            } else {
                transcript.write(L"saved " + path);
            }
        }
    }
    cad::flushCommandLine();
    cad::unloadAllModules();
    cad::flushCommandLine();
    cad::docManager().closeAllSilently();
    return exitCode;
}
