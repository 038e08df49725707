#pragma once
// Runs a shell command for a test (outside readers such as ezdxf, pdfinfo)
// and returns what it printed; `exitStatus`, when given, gets pclose's result
// (-1 when the command could not be started).

#include <cstdio>
#include <string>

inline std::string runCommand(const std::string& command, int* exitStatus = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (exitStatus) *exitStatus = -1;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int status = pclose(pipe);
    if (exitStatus) *exitStatus = status;
    return out;
}
