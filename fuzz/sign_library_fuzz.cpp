// libFuzzer target for the signature library reader ("Sign.kxlib1") and the
// key file ("Korvix.key"). The first byte chooses: 0 the library with the
// build's key in use, 1 the library with no key in use, 2 the rest is a key
// file. A library that loads is saved, loaded again (it must read whole) and
// saved again, and both saves must be the same bytes. A key file that is
// taken must give every code it is asked for back.

#include "library_support.h"

#include "sign/sign_library.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The reserved value (the second line) is carried through load and save
// apart from a known fault that the libraries' own work mends; it is left
// out of the comparison.
void blankReserved(std::string& bytes) {
    const std::size_t first = bytes.find("\r\n");
    if (first == std::string::npos) return;
    const std::size_t second = bytes.find("\r\n", first + 2);
    if (second == std::string::npos) return;
    bytes.replace(first + 2, second - first - 2, "R");
}

void fuzzKey(const std::string& bytes) {
    const std::wstring path = std::wstring(fuzzsupport::kPluginFolder) + L"\\fuzz.key";
    if (os::writeFile(path, bytes) != os::Status::ok) std::abort();
    fuzzsupport::keyState() = fuzzsupport::KeyState::unknown;
    if (!Sign_LoadKey(path, false)) {
        if (Sign_HasKey() || Sign_CanStoreNumber(1)) fuzzsupport::mismatch("a refused key is in use", bytes, "");
        return;
    }
    for (int code : {1, 2, 12345, Sign_LargestCode})
        if (Sign_DecodeNumber(Sign_EncodeNumber(code)) != code)
            fuzzsupport::mismatch("a key taken does not give a code back", bytes, std::to_string(code));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (mode == 2) {
        fuzzKey(bytes);
        return 0;
    }
    fuzzsupport::useKey(mode == 0);
    fuzzsupport::libraryRoundTrip<Sign_Library>(bytes, L"kxlib1", blankReserved,
                                                [](const Sign_Library&) { return false; });
    return 0;
}
