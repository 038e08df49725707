// libFuzzer target for the frame library reader ("ZUzuz_TK.tk"): every input
// is read as a library file the way the load does (classic locale, no merge);
// what was read is written with the library's writer, read back and written
// again, and the two writings must be the same bytes.

#include "frames/tk_library.h"

#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string>

namespace {

std::string readAndWrite(const std::string& bytes) {
    class TK_Library library;
    std::istringstream in(bytes);
    in.imbue(std::locale::classic());
    library.Read(in, false);
    std::ostringstream out;
    out.imbue(std::locale::classic());
    library.Write(out);
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::openSandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string first = readAndWrite(bytes);
    const std::string second = readAndWrite(first);
    fuzzsupport::expectSame("frame library", first, second);
    return 0;
}
