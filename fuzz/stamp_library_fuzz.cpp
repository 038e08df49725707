// libFuzzer target for the stamp library reader ("Stamp.kxlib2"). The first
// byte chooses the key in use: even the build's key file, odd none. A library
// that loads is saved, loaded again (it must read whole) and saved again, and
// both saves must be the same bytes.

#include "library_support.h"

#include "sign/stamp_library.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The reserved value (bytes 4 to 7) is left out of the comparison, as in the
// signature library's target: a known fault mended by the libraries' own work.
void blankReserved(std::string& bytes) {
    for (std::size_t i = 4; i < 8 && i < bytes.size(); ++i) bytes[i] = 0;
}

// A name with a null character is a known fault of the stamp library, mended
// by the libraries' own work: such libraries are not compared.
bool holdsNulName(const Stamp_Library& library) {
    for (const auto& entry : library.Entries)
        if (entry->Name.find(L'\0') != std::wstring::npos) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzzsupport::useKey(data[0] % 2 == 0);
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzzsupport::libraryRoundTrip<Stamp_Library>(bytes, L"kxlib2", blankReserved, holdsNulName);
    return 0;
}
