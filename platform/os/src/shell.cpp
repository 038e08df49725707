// Shell open (recorded only), start-and-wait of registered programs, process list.

#include "os/shell.h"

#include "internal.h"
#include "os/codepage.h"
#include "os/file_system.h"
#include "os/path.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace os {

using namespace detail;

namespace {

bool programKey(const std::wstring& path, std::wstring& key) {
    std::wstring norm;
    if (normalizePath(path, norm) != Status::ok) return false;
    key = fold(norm);
    return true;
}

// Splits a command line as the Windows runtime does: blanks separate, quotes group,
// 2n backslashes before a quote give n and the quote acts, 2n+1 give n and a literal quote.
std::vector<std::wstring> splitCommandLine(const std::wstring& line) {
    std::vector<std::wstring> args;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && (line[i] == L' ' || line[i] == L'\t')) ++i;
        if (i >= n) break;
        std::wstring arg;
        bool quoted = false;
        while (i < n) {
            wchar_t c = line[i];
            if (!quoted && (c == L' ' || c == L'\t')) break;
            if (c == L'\\') {
                size_t k = i;
                while (k < n && line[k] == L'\\') ++k;
                const size_t count = k - i;
                if (k < n && line[k] == L'"') {
                    arg.append(count / 2, L'\\');
                    if (count % 2) {
                        arg += L'"';
                        i = k + 1;
                    } else {
                        i = k; // the quote is handled below
                    }
                } else {
                    arg.append(count, L'\\');
                    i = k;
                }
                continue;
            }
            if (c == L'"') {
                if (quoted && i + 1 < n && line[i + 1] == L'"') {
                    arg += L'"'; // "" inside quotes is a literal quote
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += c;
            ++i;
        }
        args.push_back(arg);
    }
    return args;
}

// A file this machine can run: a regular file we may execute that holds a
// program of this machine or a script.
bool isNativeExecutable(const std::string& linuxPath) {
    struct stat st {};
    if (::stat(linuxPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(linuxPath.c_str(), X_OK) != 0)
        return false;
    char head[4] = {};
    std::ifstream in(linuxPath, std::ios::binary);
    in.read(head, sizeof head);
    return (in.gcount() == 4 && std::memcmp(head,
                                            "\x7f"
                                            "ELF",
                                            4) == 0) ||
           (in.gcount() >= 2 && head[0] == '#' && head[1] == '!');
}

Status runExecutable(const std::string& exe, const ProgramCall& call, int& exitCode, int timeoutMs) {
    std::vector<std::string> args{exe};
    for (auto& a : splitCommandLine(call.parameters)) args.push_back(toUtf8(a));
    std::string cwd;
    if (!call.folder.empty() && toLinux(call.folder, cwd) != Status::ok) return Status::invalidPath;

    // the child gets our environment plus the os state
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, "LUMETA_OS_", 10) != 0) env.emplace_back(*e);
    for (auto& e : exportEnvironment()) env.push_back(e);

    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0) return Status::ioError;
    if (pid == 0) {
        // A group of its own, so that ending it at the time limit ends what it started.
        ::setpgid(0, 0);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
        ::execve(exe.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    if (timeoutMs < 0) {
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return Status::ioError;
    } else {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) break;
            if (done < 0 && errno != EINTR) return Status::ioError;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::kill(-pid, SIGKILL);
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                return Status::timedOut;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return Status::ok;
}

} // namespace

Status shellOpen(const std::wstring& file, const std::wstring& verb, const std::wstring& parameters,
                 const std::wstring& folder) {
    ShellOpenRecord rec;
    rec.verb = verb;
    rec.file = file;
    rec.parameters = parameters;
    rec.folder = folder;
    ParsedPath parsed;
    if (parsePath(file, parsed) != Status::ok)
        rec.result = Status::invalidPath;
    else if (!exists(file))
        rec.result = Status::notFound;
    State& s = state();
    s.shellOpens.push_back(rec);
    if (s.shellListener) {
        auto listener = s.shellListener; // the listener may replace itself
        listener(rec);
    }
    return rec.result;
}

const std::vector<ShellOpenRecord>& shellOpens() {
    return state().shellOpens;
}

void clearShellOpens() {
    state().shellOpens.clear();
}

void setShellOpenListener(std::function<void(const ShellOpenRecord&)> listener) {
    state().shellListener = std::move(listener);
}

void registerProgram(const std::wstring& programPath, std::function<int(const ProgramCall&)> run) {
    std::wstring key;
    if (!programKey(programPath, key) || !run) return;
    state().programs[key] = Program{std::move(run), {}};
}

void registerExecutable(const std::wstring& programPath, const std::string& linuxExecutable) {
    std::wstring key;
    if (!programKey(programPath, key) || linuxExecutable.empty()) return;
    state().programs[key] = Program{{}, linuxExecutable};
}

void unregisterProgram(const std::wstring& programPath) {
    std::wstring key;
    if (programKey(programPath, key)) state().programs.erase(key);
}

Status startAndWait(const std::wstring& programPath, const std::wstring& parameters,
                    const std::wstring& folder, int* exitCode, int timeoutMs) {
    std::wstring key;
    if (!programKey(programPath, key)) return Status::invalidPath;
    // A program runs only when its file is in place, as a program must exist to be
    // started: what is registered for the path, else the file itself when this
    // machine can run it.
    if (pathKind(programPath) != PathKind::file) return Status::notFound;
    Program program;
    if (auto it = state().programs.find(key); it != state().programs.end()) {
        program = it->second; // the program may change the registrations
    } else {
        std::string linuxPath;
        if (toLinux(programPath, linuxPath) != Status::ok || !isNativeExecutable(linuxPath))
            return Status::notFound;
        program.executable = linuxPath;
    }
    if (!folder.empty()) {
        ParsedPath p;
        if (parsePath(folder, p) != Status::ok) return Status::invalidPath;
        if (pathKind(folder) != PathKind::folder) return Status::notFound;
    }
    ProgramCall call{programPath, parameters, folder};
    int code = 0;
    // Whatever the program does to files happens out of sight.
    struct Noted {
        ~Noted() {
            noteFileSystemChange();
            forgetResolvedFolders();
        }
    } noted;
    if (program.callable) {
        code = program.callable(call);
    } else if (Status s = runExecutable(program.executable, call, code, timeoutMs); s != Status::ok) {
        return s;
    }
    if (exitCode) *exitCode = code;
    return Status::ok;
}

Status processList(std::vector<ProcessEntry>& processes) {
    if (state().processListFails) return Status::ioError;
    processes = state().processes;
    return Status::ok;
}

void setProcessList(const std::vector<ProcessEntry>& processes) {
    state().processes = processes;
}

void setProcessListFails(bool fails) {
    state().processListFails = fails;
}

} // namespace os
