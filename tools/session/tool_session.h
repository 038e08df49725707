#pragma once
// What the sandbox programs (the host program and the installer) share: the options that
// place them in a sandbox (--root, --drive) and record them (--ui, --log), the transcript,
// the path arguments, and the UI script read whole before anything runs.

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ScriptUser;
}

namespace session {

struct Options {
    std::string root = "sandbox";
    std::vector<std::pair<wchar_t, std::string>> drives;
    std::string uiScript;
    std::string log;
};

// Takes argv[i] when it is one of the shared options (advancing i past its value): true when
// it was taken. A value that is missing or wrong sets problem and returns true.
bool parseOption(int argc, char** argv, int& i, Options& o, std::string& problem);

// The transcript: lines of the command line and of the window system, in the order they happen;
// to the log file when one is open, else to standard output.
class Transcript {
public:
    bool open(const std::string& path);
    void write(const std::wstring& line);
    // The next line is what a person at the terminal sees already (prompt and typed answer).
    void skipNext(const std::wstring& line) { skip_ = line; }
    bool toTerminal() const { return !file_.is_open(); }
    // True when a line could not be written to the log.
    bool failed() const { return failed_; }

private:
    std::ofstream file_;
    bool failed_ = false;
    std::optional<std::wstring> skip_;
};

Transcript& transcript();

// The program's name in failure reports ("cadhost: ...").
void setProgramName(const std::string& name);
// Called before a failure or a window-system line is written (the host flushes its
// command line there).
void setBeforeWrite(void (*flush)());

// A failure at run time: its reason on standard error and in the transcript.
void fail(const std::wstring& reason);

// True for "X:\..." or "X:/...".
bool isWindowsPath(const std::string& p);
// A path argument as the Windows path the programs work with: a Windows path as it is, or a
// Linux path inside the root or a mapped drive.
bool windowsPathOf(const std::string& arg, std::wstring& win);

// The text of a script file (UTF-8, a leading byte-order mark dropped); a folder or a file
// that cannot be read gives the reason.
bool readScript(const std::string& path, const char* what, std::wstring& text, std::wstring& reason);
// The lines of a text as the scripts count them (1-based; "\r\n" accepted).
std::vector<std::wstring> linesOf(const std::wstring& text);

// Opens the log, makes the root (created when missing) and maps the drives; the window
// system's lines go to the transcript. A failure is reported; false then.
bool open(const Options& o);

// Creates what the installed host has and the sandbox still lacks (cad/host.h); reported.
bool setUpHost();

// The UI script read and checked whole, installed as the user; without one, a person at the
// terminal answers when interactive is set. False (reported) on an unreadable script or one
// with errors.
bool installUser(const Options& o, bool interactive);
// Reports every action of the UI script that could not be done (each also stands in the
// transcript where it happened, as "cannot: ...") and every entry the run left unused; true
// when there was none.
bool reportUiScriptFailures();

// Reads a line typed at the terminal (a trailing "\r" dropped).
bool readTerminalLine(std::wstring& line);

} // namespace session
