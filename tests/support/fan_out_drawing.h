#pragma once
// A small drawing whose block references multiply: blocks F0 (a line from 0,0 to 1,1) and
// F1 .. Fn, each holding four references of the block before it at x = 0 .. 3, so that Fn
// nests 4 + 16 + ... + 4^n references; model space holds the given number of references of
// Fn, 10 units apart from x = 0, and after them a circle of radius 5 at -50,-50. With
// n = 9 and 48 references the file is about 2.5 KB.

#include <string>

namespace testsupport {

inline std::string fanOutDrawing(int levels, int references) {
    auto g = [](int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; };
    auto insert = [&](const std::string& name, int x) {
        return g(0, "INSERT") + g(2, name) + g(10, std::to_string(x)) + g(20, "0");
    };
    std::string blocks = g(0, "BLOCK") + g(2, "F0") + g(10, "0") + g(20, "0") + g(0, "LINE") + g(10, "0") +
                         g(20, "0") + g(11, "1") + g(21, "1") + g(0, "ENDBLK");
    for (int i = 1; i <= levels; ++i) {
        blocks += g(0, "BLOCK") + g(2, "F" + std::to_string(i)) + g(10, "0") + g(20, "0");
        for (int k = 0; k < 4; ++k) blocks += insert("F" + std::to_string(i - 1), k);
        blocks += g(0, "ENDBLK");
    }
    std::string entities;
    for (int k = 0; k < references; ++k) entities += insert("F" + std::to_string(levels), 10 * k);
    entities += g(0, "CIRCLE") + g(10, "-50") + g(20, "-50") + g(40, "5");
    return g(0, "SECTION") + g(2, "HEADER") + g(9, "$ACADVER") + g(1, "AC1015") + g(0, "ENDSEC") + g(0, "SECTION") +
           g(2, "BLOCKS") + blocks + g(0, "ENDSEC") + g(0, "SECTION") + g(2, "ENTITIES") + entities +
           g(0, "ENDSEC") + g(0, "EOF");
}

} // namespace testsupport
