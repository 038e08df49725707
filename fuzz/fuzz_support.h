// What the fuzz targets share: a sandbox root of their own (removed at exit),
// the plug-in's data and plug-in folders in it, and the finding check.
#pragma once

#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

inline const wchar_t* const kPluginFolder = L"C:\\KX";
inline const wchar_t* const kDataFolder = L"C:\\Users\\user\\AppData\\Roaming\\Korvix";

inline std::string& sandboxDir() {
    static std::string dir;
    return dir;
}

// Makes a fresh sandbox root under /tmp with the plug-in's folders; once per process.
inline void openSandbox() {
    if (!sandboxDir().empty()) return;
    char tmpl[] = "/tmp/lumeta_fuzz_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    sandboxDir() = tmpl;
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(sandboxDir(), ec);
    });
    if (os::setRoot(sandboxDir() + "/root") != os::Status::ok) std::abort();
    if (os::createFolders(kPluginFolder) != os::Status::ok) std::abort();
    if (os::createFolders(kDataFolder) != os::Status::ok) std::abort();
}

// The bytes of a sandbox file ("" when it cannot be read).
inline std::string slurp(const std::wstring& path) {
    std::string bytes;
    if (os::readFile(path, bytes) != os::Status::ok) return {};
    return bytes;
}

// A finding: what was read back differs from what was written. Shows where
// the two first differ.
inline void mismatch(const char* what, const std::string& first, const std::string& second) {
    std::size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    const std::size_t from = at > 200 ? at - 200 : 0;
    auto part = [&](const std::string& s) { return s.substr(std::min(from, s.size()), 400); };
    std::fprintf(stderr, "round-trip mismatch: %s (sizes %zu and %zu, first difference at byte %zu)\n--- first\n%s\n--- second\n%s\n",
                 what, first.size(), second.size(), at, part(first).c_str(), part(second).c_str());
    // FUZZ_DUMP=PREFIX keeps both whole in PREFIX.first and PREFIX.second.
    if (const char* dump = std::getenv("FUZZ_DUMP")) {
        std::ofstream(std::string(dump) + ".first", std::ios::binary) << first;
        std::ofstream(std::string(dump) + ".second", std::ios::binary) << second;
    }
    std::abort();
}

inline void expectSame(const char* what, const std::string& first, const std::string& second) {
    if (first != second) mismatch(what, first, second);
}

} // namespace fuzzsupport
