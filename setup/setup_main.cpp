// SetUp: the installer as a program of the sandbox. It scans the sandbox registry for the
// host's releases, shows its dialog to the scripted user (or to a person at the terminal),
// and installs from the package folder that lies beside it.

#include "setup_dialog.h"
#include "setup_state.h"

#include "os/codepage.h"
#include "ui/wnd.h"

#include "tool_session.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

const char* const kUsage =
    "usage: SetUp.EXE [-h|--help] [--root DIR] [--drive X=DIR]... [--ui FILE] [--log FILE]\n";

const char* const kHelp = R"(SetUp: the installer. Finds the host's releases in the sandbox registry, lets the
user tick releases and choose the install folder, then copies the package, registers
the module for loading at the host's start-up and puts the fonts and the plot driver
in the host's folders.

Options
  -h, --help       prints this text
  --root DIR       the sandbox root (default ./sandbox); made, with the installed host's
                   folders and registry, on first use
  --drive X=DIR    maps drive X: to the Linux folder DIR (may be repeated)
  --ui FILE        the UI script (a Linux path), as cadhost reads it: the dialog is 141
  --log FILE       writes the transcript to FILE (default: standard output)
  Without --ui a person at the terminal answers the dialog and the message boxes.

The package
  The program's own Windows path comes from the drive whose folder holds it: map the
  package folder (SetUp.EXE with its Data folder beside it) as a drive, for example
  --drive E=build/release/package.

Exit status
  0 done (installed, or cancelled by the user); 1 a failure at run time: nothing was
  installed because no package was found beside the program (the folder looked in is
  named) or the user chose Abort when a file could not be copied, a file was not
  copied, or the UI script has an error; 2 wrong arguments.
)";

// Writes the problem and the usage line to standard error and returns 2, the exit status for wrong
// arguments.
int usage(const std::string& problem) {
    std::fprintf(stderr, "SetUp: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    session::Options o;
    bool help = false;
    // Help is only noted here, so a bad argument anywhere on the line still ends with status 2
    // instead of the help text.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::string problem;
        if (a == "-h" || a == "--help") {
            help = true;
        } else if (session::parseOption(argc, argv, i, o, problem)) {
            if (!problem.empty()) return usage(problem);
        } else {
            // Text of more than one character that starts with '-' counts as an unknown option; a
            // lone "-" or any other word counts as an unexpected argument.
            return usage(a.size() > 1 && a[0] == '-' ? "unknown option " + a : "unexpected argument " + a);
        }
    }
    if (help) {
        std::fputs(kUsage, stdout);
        std::fputs("\n", stdout);
        std::fputs(kHelp, stdout);
        return 0;
    }

    session::setProgramName("SetUp");
    // Any failure to open the session, set up the host or install the user ends with status 1
    // before the dialog runs.
    if (!session::open(o) || !session::setUpHost()) return 1;
    if (!session::installUser(o, o.uiScript.empty())) return 1;
    ui::setAppName(L"SetUp");
    if (!Setup_AttachResources()) {
        session::fail(L"cannot read the installer's resources");
        return 1;
    }

    CWizardApp app;
    // The dialog's outcome is not returned; it is read from Setup_GlobalState below.
    app.InitInstance();

    int status = 0;
    const Setup_State& done = Setup_GlobalState;
    // An empty PackageSought means the program has no Windows path, so the folder of the running
    // executable is named instead, read through /proc/self/exe. Otherwise the code-page path is
    // converted to UTF-8.
    if (done.PackageMissing) {
        std::string sought = done.PackageSought;
        if (sought.empty()) {
            // The program lies on no drive of the sandbox: name its Linux folder.
            std::error_code ec;
            sought = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string() +
                     " (on no drive of the sandbox; map it with --drive)";
        } else {
            sought = os::toUtf8(Setup_Wide(sought));
        }
        session::fail(L"nothing was installed: no install package in " + os::fromUtf8(sought));
        status = 1;
    } else if (done.Aborted) {
        session::fail(L"nothing was registered: the installation was aborted when " +
                      Setup_Wide(done.CopyFailures.back()) + L" could not be copied");
        status = 1;
    }
    // When aborted, the loop leaves out the last entry, which was already named above. With three
    // failures and an abort on the third, only entries 0 and 1 are reported here.
    for (std::size_t i = 0; i + (done.Aborted ? 1 : 0) < done.CopyFailures.size(); ++i) {
        session::fail(L"not installed: " + Setup_Wide(done.CopyFailures[i]) + L" could not be copied");
        status = 1;
    }
    // A UI script error or an unwritable log gives status 1 even after a full installation.
    if (!session::reportUiScriptFailures()) status = 1;
    if (session::transcript().failed()) {
        std::fprintf(stderr, "SetUp: cannot write the log %s\n", o.log.c_str());
        status = 1;
    }
    return status;
}
