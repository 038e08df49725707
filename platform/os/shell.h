#pragma once
// The shell: opening documents (recorded, nothing is launched), starting programs by
// Windows path and waiting for them, and the process list.

#include "os/status.h"

#include <functional>
#include <string>
#include <vector>

namespace os {

struct ShellOpenRecord {
    std::wstring verb; // "" for the default verb
    std::wstring file; // as given
    std::wstring parameters;
    std::wstring folder;
    Status result = Status::ok;
};

// Opens a file or folder the way the user's associated program would: notFound when
// nothing exists at the path. Every call is recorded (with its result) and passed to the
// listener, if any; nothing is started.
Status shellOpen(const std::wstring& file, const std::wstring& verb = L"",
                 const std::wstring& parameters = L"", const std::wstring& folder = L"");
const std::vector<ShellOpenRecord>& shellOpens();
void clearShellOpens();
void setShellOpenListener(std::function<void(const ShellOpenRecord&)> listener);

struct ProgramCall {
    std::wstring program;    // the Windows path it was started by
    std::wstring parameters; // the command line after the program
    std::wstring folder;     // working folder (Windows path, may be empty)
};

// What runs for a program path: a C++ callable (returns the exit code) ...
void registerProgram(const std::wstring& programPath, std::function<int(const ProgramCall&)> run);
// ... or a Linux executable, started with the parameters split as the Windows runtime splits
// a command line, its working folder mapped, and the os state passed in its environment
// (see initFromProcessEnvironment).
void registerExecutable(const std::wstring& programPath, const std::string& linuxExecutable);
void unregisterProgram(const std::wstring& programPath);

// Starts the program registered for the path (matched as a path: without case, "/" or "\")
// and waits for it to end; with nothing registered there, a file at the path that this
// machine can run (a program of this machine or a script, executable) is started as
// registerExecutable would. notFound when there is no such program (or no file at the
// path); invalidPath for a bad working folder; exitCode receives the program's exit code.
// With timeoutMs >= 0 an executable still running after that time is ended (with what it
// started) and the result is timedOut; a C++ callable always runs to its end.
Status startAndWait(const std::wstring& programPath, const std::wstring& parameters,
                    const std::wstring& folder, int* exitCode = nullptr, int timeoutMs = -1);

struct ProcessEntry {
    unsigned id = 0;
    std::wstring exeName; // e.g. "acad.exe"
};

// The running processes, as tests set them (empty by default). setProcessListFails makes the
// snapshot fail (ioError), as when the system refuses it.
Status processList(std::vector<ProcessEntry>& processes);
void setProcessList(const std::vector<ProcessEntry>& processes);
void setProcessListFails(bool fails);

} // namespace os
