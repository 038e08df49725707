#pragma once
// The bytes of a DXF drawing with the lock of one of its layers taken off: the locked flag of
// the layer's record (group 70 of value 4, right after its name) cleared. A test that reads a
// drawing both ways shows what the lock changes; a drawing without that locked layer fails the
// test that asks.

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

inline std::string withLayerUnlocked(std::string bytes, const std::string& layer) {
    for (const std::string eol : {"\r\n", "\n"}) {
        const std::string record = eol + "  2" + eol + layer + eol + " 70" + eol + "4" + eol;
        if (const std::size_t at = bytes.find(record); at != std::string::npos) {
            bytes[at + record.size() - eol.size() - 1] = '0';
            return bytes;
        }
    }
    ADD_FAILURE() << "no locked layer " << layer;
    return bytes;
}

} // namespace testsupport
