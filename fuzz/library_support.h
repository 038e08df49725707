// What the signature and stamp library targets share: the key in use (the
// build's key file, none, or one the input gave) and the load, save, load
// again, save again round trip of a library.
#pragma once

#include "plugin_sandbox.h"

#include "sign/library_file.h"
#include "sign/sign_number.h"

#include "cad/command_line.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzzsupport {

enum class KeyState { unknown, build, none };

inline KeyState& keyState() {
    static KeyState state = KeyState::unknown;
    return state;
}

// Sets up the sandbox with the build's key file beside the module.
inline void openLibrarySandbox() {
    openPluginSandbox();
    std::ifstream in(std::string(LUMETA_SOURCE_DIR) + "/plugin/sign/Korvix.key", std::ios::binary);
    const std::string key{std::istreambuf_iterator<char>(in), {}};
    if (key.empty() || os::writeFile(Sign_KeyFilePath(), key) != os::Status::ok) std::abort();
}

// The build's key in use (withKey), or none.
inline void useKey(bool withKey) {
    const KeyState wanted = withKey ? KeyState::build : KeyState::none;
    if (keyState() == wanted) return;
    const bool loaded = Sign_LoadKey(withKey ? Sign_KeyFilePath() : std::wstring(L"C:\\no such key"), false);
    if (loaded != withKey) std::abort();
    keyState() = wanted;
}

// Loads the input as a library file, saves the library, loads what was saved
// (which must read whole) and saves again: both saves must be the same bytes
// once `normalise` has blanked what a known fault leaves unequal. Skip tells
// which libraries hold a value the format is known not to carry back.
template <class Library, class Normalise, class Skip>
void libraryRoundTrip(const std::string& bytes, const wchar_t* ext, Normalise normalise, Skip skip) {
    const std::wstring in = std::wstring(kDataFolder) + L"\\in." + ext;
    const std::wstring out1 = std::wstring(kDataFolder) + L"\\out1." + ext;
    const std::wstring out2 = std::wstring(kDataFolder) + L"\\out2." + ext;
    if (os::writeFile(in, bytes) != os::Status::ok) std::abort();
    os::deleteFile(out1);
    os::deleteFile(out2);
    cad::clearCommandLineText();

    Library first;
    first.Load(in, 0);
    if (skip(first)) return;
    if (!first.Save(out1)) return; // codes without a key in use: not written, as it should be
    Library second;
    const Sign_LoadResult result = second.Load(out1, 0);
    if (result != Sign_LoadResult::read) {
        const std::string saved = slurp(out1);
        mismatch("a saved library does not read back whole", saved, "result " + std::to_string(int(result)));
    }
    if (second.Entries.size() != first.Entries.size())
        mismatch("entries lost reading back a saved library", std::to_string(first.Entries.size()),
                 std::to_string(second.Entries.size()));
    if (!second.Save(out2)) mismatch("a library read back cannot be saved again", slurp(out1), "");
    std::string a = slurp(out1), b = slurp(out2);
    normalise(a);
    normalise(b);
    expectSame("library saved, read and saved again", a, b);
    cad::clearCommandLineText();
}

} // namespace fuzzsupport

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::openLibrarySandbox();
    return 0;
}
