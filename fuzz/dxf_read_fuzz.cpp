// libFuzzer target for the drawing reader: every input is read as a drawing
// file; a drawing that opens is used as plotting and saving use it, and its
// save must open again with the same objects of each kind and save again to
// the same bytes, writing no number it had to bring within the range of numbers
// (cadtest::saveReopenFault; FUZZ_DUMP=PREFIX leaves both
// saves in PREFIX.first and PREFIX.second when they differ).

#include "cad/command_line.h"
#include "cad/dxf.h"
#include "dxf_test_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // What the reader and the save say is read for this input alone (a save that met numbers
    // past the range says so).
    cad::clearCommandLineText();
    std::unique_ptr<cad::Database> db;
    cad::DxfError err;
    if (cad::readDxfBytes(bytes, db, &err) != cad::Status::ok) return 0;
    cadtest::exerciseDrawing(*db);
    std::string fault = cadtest::saveReopenFault(*db);
    if (fault.empty()) return 0;
    if (const char* dump = std::getenv("FUZZ_DUMP")) {
        std::string first, second;
        cad::writeDxfBytes(*db, first);
        std::unique_ptr<cad::Database> back;
        if (cad::readDxfBytes(first, back) == cad::Status::ok) cad::writeDxfBytes(*back, second);
        std::ofstream(std::string(dump) + ".first", std::ios::binary) << first;
        std::ofstream(std::string(dump) + ".second", std::ios::binary) << second;
    }
    std::fprintf(stderr, "the drawing's save lost or changed what was read:\n%s\n", fault.c_str());
    std::abort();
}
