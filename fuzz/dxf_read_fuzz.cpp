// libFuzzer target for the drawing reader: every input is read as a drawing
// file; a drawing that opens is used as plotting and saving use it.

#include "cad/dxf.h"
#include "dxf_test_support.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<cad::Database> db;
    cad::DxfError err;
    if (cad::readDxfBytes(bytes, db, &err) == cad::Status::ok) cadtest::exerciseDrawing(*db);
    return 0;
}
