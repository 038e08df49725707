// cadhost: the CAD host stand-in as a program. It opens a drawing, loads modules, runs what a
// person types (a command script) and does in the window system (a UI script), saves, and
// exits; the options, the script formats and the exit status are in kHelp below.
//
// Every failure is reported on standard error and in the transcript. Wrong arguments give
// the usage and status 2; a failure at run time gives its reason and status 1: the drawing
// or a module cannot be loaded, a script cannot be read or is a folder, the UI script has an
// error (checked before anything runs) or an entry it never used, the save or the log cannot
// be written. A run that went well but in which an output it was asked for was not written
// (a plot or print, or a file a module makes otherwise) ends with one line per such output
// and status 3.

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/document.h"
#include "cad/editor.h"
#include "cad/host.h"
#include "cad/menus.h"
#include "cad/modules.h"
#include "cad/plot_engine.h"
#include "cad/window_messages.h"
#include "os/codepage.h"
#include "os/file_hold.h"
#include "os/file_system.h"
#include "os/path.h"
#include "os/shell.h"
#include "ui/script_user.h"
#include "ui/user.h"
#include "ui/wnd.h"

#include "tool_session.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    bool help = false;
    session::Options shared;
    std::vector<std::string> modules;
    std::string script;
    std::string save;
    std::string drawing;
};

const char* const kUsage = "usage: cadhost [-h|--help] [--root DIR] [--drive X=DIR]... [--load MODULE]... "
                           "[--script FILE] [--ui FILE] [--log FILE] [--save PATH] [DRAWING]\n";

const char* const kHelp = R"(cadhost: the CAD host stand-in. Opens a drawing (DXF), loads modules, runs a
command script and a UI script, saves the drawing, and exits.

Options
  -h, --help       prints this text
  --root DIR       the sandbox root (default ./sandbox); made, with the installed host's
                   folders and registry, on first use
  --drive X=DIR    maps drive X: to the Linux folder DIR (may be repeated)
  --load MODULE    loads the module once the drawing is open (may be repeated); without
                   it, the modules the sandbox registry lists for loading at start-up,
                   before the drawing opens
  --script FILE    the command script (a Linux path)
  --ui FILE        the UI script (a Linux path)
  --log FILE       writes the transcript to FILE (default: standard output)
  --save PATH      saves the drawing as DXF before exit
  DRAWING          the drawing to open (default: a new drawing)
  Without --script and --ui a person at the terminal types the commands and, when a dialog
  or message box shows, the UI script's actions for it.

Sandbox and drives
  The modules see Windows paths only. Drive X: is the folder X under the root (C: is
  ROOT/C), unless --drive maps it elsewhere; names are matched without regard to case.
  The root also keeps the host's registry and its program, plotter and support folders.
  DRAWING, MODULE and PATH are Windows paths ('C:\dwg\a.dxf', quoted for the shell) or
  Linux paths inside the root or a mapped drive.

Command script: one line for each line a person types at the command line
  a command name at "Command:", or the answer to the prompt that waits: an empty line is
  Enter, ^C is Esc, a point is x,y or x,y,z. "@move X,Y" moves the cursor; "@key NAME",
  "@hold NAME" and "@release NAME" press, hold and let go a key (enter, esc, f1, a, ...).
  "@openfile PATH" makes another program open the file PATH and hold it, as a viewer holds
  the document it shows (it can be read, but not deleted, replaced or written), and
  "@closefile PATH" makes it close the file again.
  Example, the model's extents plotted to a PDF file, C:\sample.pdf (the answers, in
  order: detailed configuration, layout, device, paper, units, orientation, upside down,
  area, scale, offset, plot styles, style table, lineweights, shading, file name, save
  the page setup, proceed):
    -plot
    Yes
    Model
    DWG To PDF.pc3
    ISO_full_bleed_A3_(420.00_x_297.00_MM)
    Millimeters
    Landscape
    No
    Extents
    Fit
    Center
    No
    .
    Yes
    As
    C:\sample.pdf
    No
    Yes

UI script: the person's answers in the window system, used in order
  dialog ID ... end     acts on the next dialog with template id ID, one action a line:
                        check ID 0|1, text ID "...", select ID N, cell ID ROW COL,
                        dblcell ID ROW COL, rcell ID ROW COL, header ID COL, click ID,
                        key NAME, dump (writes the dialog's controls to the transcript)
  msgbox ANSWER         answers the next message box (yes, no, ok, cancel, abort, retry,
                        ignore)
  file "PATH"           answers the next file dialog; folder "PATH" the next folder browser
  color R G B           answers the next colour dialog
  choose N              picks item N (from 0) of the next popup chooser or menu
  cancel                cancels the next file, folder or colour dialog or chooser
  Blank lines and lines starting with # are skipped; in quotes \" is a quote, \\ a
  backslash. What the script does not answer ends as Esc would, a message box with its
  default button ("not told: ..." in the transcript and on standard error); a dialog
  still open when the input ends is not told either. Every entry has to be used: one
  left over is a failure, and so is an action that cannot be done ("cannot:" in the
  transcript: a control the dialog lacks or that is disabled, an item a list or menu
  does not have, a button the message box does not have, a file that is not there);
  the run stops at the first such action.
  What an action in a dialog opens (another dialog, a message box, a file dialog, a menu)
  is answered by the entries written right after it inside the block, in the order they
  come up; an inner dialog's block stands there with its own end. Written after the
  outer block's end, they are used in the same order.
  Example (control ids are those of the dialog's template; dump shows them):
    # dialog 825: tick a box, type a name, press OK; then answer the message box
    dialog 825
      check 1001 1
      text 1002 "A3 frames"
      click 1
    end
    msgbox yes
  The same, the message box answered where OK raises it:
    dialog 825
      check 1001 1
      text 1002 "A3 frames"
      click 1
      msgbox yes
    end

Host commands
  Besides the modules' commands: -PLOT (above) and ZOOM (a window's corner, All, Center,
  Extents, Window, nX). Window and crossing selections see only what the view shows:
  ZOOM Extents before a window around the whole drawing.

Exit status
  0 done; 1 a failure at run time (the reason is printed): the drawing or a module cannot
  be loaded, a script cannot be read, the UI script has an error, an action it asks for
  cannot be done ("cannot: ..." in the transcript; both scripts stop there) or an entry it
  never used, a file "@openfile" cannot open or "@closefile" finds not open (both scripts
  stop there too), the save or the log cannot be written; 2 wrong arguments; 3 the run went
  through, but an output it was asked for was not written (a sheet, a drawing file of the
  split, the merged PDF: one line per output), or a command that set up a plot was ended
  by a question the scripts left unanswered before it plotted anything, its dialog left
  open at the end among them ("nothing was plotted by COMMAND: not told: ..."; a command the
  input typed more than once is named with its run's number: "... by COMMAND (run 2): ...").
)";

int usage(const std::string& problem) {
    std::fprintf(stderr, "cadhost: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

bool parse(int argc, char** argv, Options& o, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            o.help = true;
            continue;
        }
        if (session::parseOption(argc, argv, i, o.shared, problem)) {
            if (!problem.empty()) return false;
            continue;
        }
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                problem = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (a == "--load") {
            std::string m;
            if (!value(m)) return false;
            o.modules.push_back(m);
        } else if (a == "--script") {
            if (!value(o.script)) return false;
        } else if (a == "--save") {
            if (!value(o.save)) return false;
        } else if (a.size() > 1 && a[0] == '-') {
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

using session::fail;
using session::readScript;
using session::readTerminalLine;
using session::windowsPathOf;

session::Transcript& transcript = session::transcript();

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

// The scripted user, when one answers (a UI script or the person at the terminal).
ui::ScriptUser* scriptUser() {
    return dynamic_cast<ui::ScriptUser*>(&ui::currentUser());
}

std::vector<int> shownModelessDialogs() {
    const ui::ScriptUser* user = scriptUser();
    return user ? user->shownModelessDialogs() : std::vector<int>();
}

// The commands typed at "Command:" that set up a plot (the plot machinery was put to use
// while they or the commands they queued ran) and were ended by a question nobody answered
// before anything was plotted: the run did not give the output it was asked for. A command
// that set up a plot, plotted nothing and left a dialog open for the person (a batch dialog)
// is judged again when the input ends: its dialog still open then was never answered.
class UnansweredPlots {
public:
    // A command typed at "Command:" (or the end of the input): what the one before did is judged.
    void typed(const std::wstring& command) {
        judge();
        command_ = command;
        run_ = command.empty() ? 0 : ++runs_[upperCase(command)];
        used_ = plotted_ = false;
        question_.reset();
    }
    void plotUsed() { used_ = true; }
    void plotted() { plotted_ = true; }
    // The first question left unanswered is the one that ended the command.
    void unanswered(const std::wstring& line) {
        if (!question_) question_ = line;
    }
    // A modeless dialog still open when the input ended, charged to the command that left it
    // open: the one typed last, or an earlier one that had left it open when it was judged.
    void leftOpen(int templateId, const std::wstring& line) {
        if (!command_.empty() && used_ && !plotted_) {
            unanswered(line);
            return;
        }
        for (auto w = waiting_.rbegin(); w != waiting_.rend(); ++w)
            if (std::find(w->dialogs.begin(), w->dialogs.end(), templateId) != w->dialogs.end()) {
                failures_.push_back({w->command, w->run, line});
                waiting_.erase(std::next(w).base());
                return;
            }
    }
    void judge() {
        if (!command_.empty() && used_ && !plotted_) {
            if (question_)
                failures_.push_back({command_, run_, *question_});
            else if (std::vector<int> open = shownModelessDialogs(); !open.empty())
                waiting_.push_back({command_, run_, std::move(open)});
        }
        command_.clear();
    }
    // One line per command that plotted nothing: "nothing was plotted by COMMAND: not told:
    // QUESTION", the command named with the number of its run when the input typed it more
    // than once.
    std::vector<std::wstring> failures() const {
        std::vector<std::wstring> lines;
        for (const Failure& f : failures_) {
            auto runs = runs_.find(upperCase(f.command));
            const bool several = runs != runs_.end() && runs->second > 1;
            lines.push_back(L"nothing was plotted by " + f.command +
                            (several ? L" (run " + std::to_wstring(f.run) + L")" : L"") + L": not told: " +
                            f.question);
        }
        return lines;
    }

private:
    static std::wstring upperCase(std::wstring t) {
        for (auto& c : t) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        return t;
    }
    struct Failure {
        std::wstring command;
        int run = 0;
        std::wstring question;
    };
    // A command that set up a plot, plotted nothing, asked nothing, and left dialogs open.
    struct Waiting {
        std::wstring command;
        int run = 0;
        std::vector<int> dialogs;
    };
    std::wstring command_;
    int run_ = 0; // how many times the input has typed command_, this time included
    bool used_ = false, plotted_ = false;
    std::optional<std::wstring> question_;
    std::vector<Waiting> waiting_;
    std::vector<Failure> failures_;
    std::map<std::wstring, int> runs_; // commands by their name in capitals: the times typed
};

UnansweredPlots unansweredPlots;

bool inputEnded = false;
int leftOpenDialog = 0; // while a dialog left open is noted: its template id

// The end of the person's input, met between commands: the dialogs left open are noted and
// the command typed last is judged.
void endInput() {
    if (inputEnded) return;
    inputEnded = true;
    // A script stopped at an action it could not do left its dialogs open for that reason,
    // which it reports already.
    if (ui::ScriptUser* user = scriptUser(); user && !user->stopped())
        for (int id : user->shownModelessDialogs()) {
            leftOpenDialog = id;
            user->noteDialogLeftOpen(id);
            leftOpenDialog = 0;
        }
    unansweredPlots.judge();
}

// Another program on the machine, as the person's lines drive it: "@openfile PATH" opens a
// file and holds it open the way a viewer holds the document it shows (others may read it
// but not delete, replace or write it), "@closefile PATH" closes it again. These lines
// answer nothing and are not echoed; the holds end when the host exits.
class OtherProgramInput : public cad::UserInput {
public:
    // fromScript: the lines come from a command script, which a line that cannot be done
    // stops; a person at the terminal is told and goes on.
    OtherProgramInput(std::shared_ptr<cad::UserInput> person, bool fromScript)
        : person_(std::move(person)), fromScript_(fromScript) {}
    bool readLine(const std::wstring& prompt, std::wstring& line) override {
        // Between commands, what the person types next starts a command of their own.
        const bool between = cad::commandDepth() == 0;
        // A UI script stopped at an action that could not be done ends the input as well:
        // the lines after it were written for a run that went otherwise.
        const ui::ScriptUser* user = scriptUser();
        while (!(user && user->stopped()) && !failed_ && person_->readLine(prompt, line))
            if (!otherProgram(line)) {
                if (between) unansweredPlots.typed(trimmed(line));
                return true;
            }
        if (between) endInput();
        return false;
    }
    std::wstring lastLineLabel() const override { return person_->lastLineLabel(); }
    // True when a line for the other program could not be done; the input ended there.
    bool failed() const { return failed_; }

private:
    // A line of a command script for the other program that cannot be done fails the run as
    // a UI action that cannot be done does: its reason on standard error and in the
    // transcript, and nothing after it is read, for those lines were written for a run that
    // went otherwise.
    void cannot(const std::wstring& what) {
        if (!fromScript_) {
            cad::reportLine(L"input: " + what);
            return;
        }
        fail(L"input " + lastLineLabel() + L": " + what);
        failed_ = true;
    }
    static std::wstring whyNotHeld(os::Status s) {
        switch (s) {
        case os::Status::notFound:
            return L"the file does not exist";
        case os::Status::accessDenied:
            return L"it is not a file";
        case os::Status::invalidPath:
            return L"the path is not valid";
        case os::Status::driveNotMapped:
            return L"its drive does not exist";
        default:
            return L"the system could not open it (" + os::fromUtf8(os::statusName(s)) + L")";
        }
    }

    // Carries out a line meant for the other program; false for any other line.
    bool otherProgram(const std::wstring& line) {
        std::wstring t = trimmed(line);
        const bool open = hasWord(t, L"@openfile"), close = !open && hasWord(t, L"@closefile");
        if (!open && !close) return false;
        std::wstring arg = trimmed(t.substr(open ? 9 : 10));
        if (arg.size() >= 2 && arg.front() == L'"' && arg.back() == L'"') arg = arg.substr(1, arg.size() - 2);
        std::wstring path;
        if (arg.empty() || !windowsPathOf(os::toUtf8(arg), path)) {
            cannot(L"not a path in the sandbox: " + arg);
            return true;
        }
        const std::wstring key = foldedPath(path);
        if (close) {
            if (holds_.erase(key) == 0) cannot(L"not open in the other program: " + path);
            return true;
        }
        os::FileHold hold;
        if (os::Status s = hold.open(path); s != os::Status::ok) {
            cannot(L"cannot open " + path + L": " + whyNotHeld(s));
            return true;
        }
        holds_[key] = std::move(hold);
        return true;
    }
    static std::wstring trimmed(const std::wstring& s) {
        const std::size_t a = s.find_first_not_of(L" \t\r"), b = s.find_last_not_of(L" \t\r");
        return a == std::wstring::npos ? std::wstring() : s.substr(a, b - a + 1);
    }
    static bool hasWord(const std::wstring& line, const std::wstring& word) {
        return line.compare(0, word.size(), word) == 0 &&
               (line.size() == word.size() || line[word.size()] == L' ' || line[word.size()] == L'\t');
    }
    static std::wstring foldedPath(std::wstring path) {
        for (auto& c : path) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        return path;
    }

    std::shared_ptr<cad::UserInput> person_;
    std::map<std::wstring, os::FileHold> holds_; // by the path in upper case
    bool fromScript_ = false;
    bool failed_ = false;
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
    if (!parse(argc, argv, o, problem)) return usage(problem);
    if (o.help) {
        std::fputs(kUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }

    session::setProgramName("cadhost");
    session::setBeforeWrite(cad::flushCommandLine);
    if (!session::open(o.shared) || !session::setUpHost()) return 1;

    // The transcript takes the command line and the window system's reports in order.
    cad::setCommandLineSink([](const std::wstring& line) { transcript.write(line); });
    os::setShellOpenListener([](const os::ShellOpenRecord& r) {
        cad::flushCommandLine();
        transcript.write(
            L"shell open " + ui::quoteText(r.verb) + L" " + ui::quoteText(r.file) +
            (r.result == os::Status::ok ? L"" : L" -> " + os::fromUtf8(os::statusName(r.result))));
    });

    // A question nobody answered (a message box ended with its default button, a dialog, file
    // or folder dialog, chooser or prompt ended as Esc): standard error says so too, as the
    // transcript does, for the run did not go as the scripts asked.
    auto unanswered = [](const std::wstring& line) {
        cad::flushCommandLine();
        std::fprintf(stderr, "cadhost: not told: %s\n", os::toUtf8(line).c_str());
        if (leftOpenDialog != 0)
            unansweredPlots.leftOpen(leftOpenDialog, line);
        else
            unansweredPlots.unanswered(line);
    };
    ui::setUnansweredListener(unanswered);
    cad::setUnansweredPromptListener(unanswered);
    cad::setPlotUseListener([] { unansweredPlots.plotUsed(); });

    // Both scripts are read and the UI script checked whole before anything runs.
    std::wstring reason;
    bool interactive = o.script.empty() && o.shared.uiScript.empty();
    if (!session::installUser(o.shared, interactive)) return 1;
    std::shared_ptr<OtherProgramInput> input;
    if (!o.script.empty()) {
        std::wstring text;
        if (!readScript(o.script, "script", text, reason)) {
            fail(reason);
            return 1;
        }
        input = std::make_shared<OtherProgramInput>(std::make_shared<cad::ScriptInput>(session::linesOf(text)),
                                                    true);
    } else {
        input = std::make_shared<OtherProgramInput>(std::make_shared<TerminalInput>(), false);
    }
    cad::setUserInput(input);
    // Every output the host was asked for, in the order first met, with the last word on it:
    // a plot tried again that wrote its file after all is no failure, and one that failed
    // twice is one output not written.
    std::vector<cad::PlotOutcome> outputs;
    cad::setPlotOutcomeListener([&outputs](const cad::PlotOutcome& o) {
        if (o.written) unansweredPlots.plotted();
        auto folded = [](std::wstring t) {
            for (auto& c : t) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
            return t;
        };
        const std::wstring key = folded(o.target);
        for (cad::PlotOutcome& known : outputs)
            if (folded(known.target) == key) {
                known = o;
                return;
            }
        outputs.push_back(o);
    });
    cad::setKeyHook([](int vk, bool down) { ui::setKeyDown(vk, down); });
    cad::setIdleHook([] {
        ui::pumpMessages();
        showMenusWhenChanged();
    });

    // The host at exit: the documents close first, then the modules get the unload message.
    auto finish = [](int status) {
        cad::flushCommandLine();
        cad::docManager().closeAllSilently();
        cad::unloadAllModules();
        cad::flushCommandLine();
        cad::setUserInput(nullptr); // the other program closes what it holds
        return status;
    };

    auto openDrawing = [&o] {
        cad::Document* doc = nullptr;
        if (o.drawing.empty()) {
            cad::docManager().newDocument();
            return true;
        }
        std::wstring path, message;
        if (!windowsPathOf(o.drawing, path)) {
            fail(L"cannot open " + os::fromUtf8(o.drawing) + L": not inside the sandbox or a mapped drive");
            return false;
        }
        if (cad::docManager().openDocument(path, doc, &message) != cad::Status::ok) {
            fail(L"cannot open " + path + L": " + message);
            return false;
        }
        return true;
    };

    // The host reports a module it cannot load on the command line; the run stops there.
    auto loadModules = [&o] {
        std::vector<std::wstring> notLoaded;
        bool loaded = true;
        if (o.modules.empty()) {
            cad::loadDemandModules(&notLoaded);
        } else {
            for (const std::string& m : o.modules) {
                std::wstring path, message;
                if (!windowsPathOf(m, path)) {
                    fail(L"cannot load " + os::fromUtf8(m) + L": not inside the sandbox or a mapped drive");
                    loaded = false;
                } else if (cad::dynamicLinker().loadModule(path, &message) != cad::Status::ok) {
                    notLoaded.push_back(message);
                }
            }
        }
        for (const std::wstring& m : notLoaded) std::fprintf(stderr, "cadhost: %s\n", os::toUtf8(m).c_str());
        return loaded && notLoaded.empty();
    };

    // As the host starts, it loads the modules its registry lists for loading at start-up,
    // and then opens the drawing, which those modules see created. Modules given with --load
    // are loaded into the session once the drawing is open.
    if (o.modules.empty() ? !loadModules() || !openDrawing() : !openDrawing() || !loadModules())
        return finish(1);
    showMenusWhenChanged();

    cad::runUntilInputEnds();
    showMenusWhenChanged();

    int status = input->failed() ? 1 : 0;
    if (!o.save.empty()) {
        std::wstring path, message;
        cad::Document* cur = cad::docManager().curDocument();
        if (!cur) {
            fail(L"nothing to save: no drawing is open");
            status = 1;
        } else if (!windowsPathOf(o.save, path)) {
            fail(L"cannot save " + os::fromUtf8(o.save) + L": not inside the sandbox or a mapped drive");
            status = 1;
        } else {
            createParentFolder(path);
            if (cad::docManager().saveDocumentAs(cur, path, cad::kOwnDrawingVersion, &message) !=
                cad::Status::ok) {
                fail(L"cannot save " + path + L": " + message);
                status = 1;
            } else {
                transcript.write(L"saved " + path);
            }
        }
    }
    status = finish(status);
    cad::setPlotOutcomeListener(nullptr);
    if (!session::reportUiScriptFailures()) status = 1;
    bool notWritten = false;
    for (const cad::PlotOutcome& p : outputs)
        if (!p.written) {
            fail(L"nothing was plotted to " + ui::quoteText(p.target) + L": " + p.message);
            notWritten = true;
        }
    endInput();
    const std::vector<std::wstring> unplotted = unansweredPlots.failures();
    for (const std::wstring& f : unplotted) fail(f);
    if (status == 0 && (notWritten || !unplotted.empty())) status = 3;
    if (transcript.failed()) {
        std::fprintf(stderr, "cadhost: cannot write the log %s\n", o.shared.log.c_str());
        status = 1;
    }
    return status;
}
