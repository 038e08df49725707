#pragma once
// Small drawings of nested block references, made as DXF text at test time:
//
// sheetsDrawing(sheets, perSheet): block "L" is one line (0,0)-(0.5,0.5); block "PLAN" holds
// perSheet references of L on a grid of 100 columns one unit apart (x 0 .. 99.5, y from 0);
// model space holds `sheets` references of PLAN 200 units apart from x = 0 and, last, one
// line from (-10,-5) to (200 * sheets, 60) that crosses every sheet's box. It draws
// sheets * perSheet + 1 lines; sheetBox(k) is the k-th sheet's box with a margin of 1.
//
// pairsDrawing(n): block "A" is one line (0,0)-(1,1), block "B" holds one reference of A;
// model space holds n references of B on a grid 2 units apart. It draws n lines.
//
// chainDrawing(blocks): blocks C0 .. C(blocks-1), each a line (0,0)-(1,0) and a reference
// of the next block at (0,1), the last only its line; model space holds a reference of C0 at
// the origin and a closed 420 x 297 rectangle around it from (-10,-10). Drawn to 64 levels it
// reaches y = 63; drawn whole, y = blocks - 1.

#include <string>

namespace testsupport {

namespace nested {
inline std::string g(int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; }
inline std::string num(double v) { return std::to_string(v); }
inline std::string line(double x0, double y0, double x1, double y1) {
    return g(0, "LINE") + g(8, "0") + g(10, num(x0)) + g(20, num(y0)) + g(11, num(x1)) + g(21, num(y1));
}
inline std::string insert(const std::string& name, double x, double y) {
    return g(0, "INSERT") + g(8, "0") + g(2, name) + g(10, num(x)) + g(20, num(y));
}
inline std::string block(const std::string& name, const std::string& contents) {
    return g(0, "BLOCK") + g(8, "0") + g(2, name) + g(70, "0") + g(10, "0") + g(20, "0") + contents + g(0, "ENDBLK");
}
inline std::string drawing(const std::string& blocks, const std::string& entities) {
    return g(0, "SECTION") + g(2, "HEADER") + g(9, "$ACADVER") + g(1, "AC1015") + g(0, "ENDSEC") +
           g(0, "SECTION") + g(2, "BLOCKS") + blocks + g(0, "ENDSEC") + g(0, "SECTION") + g(2, "ENTITIES") +
           entities + g(0, "ENDSEC") + g(0, "EOF");
}
} // namespace nested

inline std::string sheetsDrawing(int sheets, int perSheet) {
    using namespace nested;
    std::string plan;
    for (int i = 0; i < perSheet; ++i) plan += insert("L", i % 100, i / 100);
    std::string entities;
    for (int k = 0; k < sheets; ++k) entities += insert("PLAN", 200.0 * k, 0);
    entities += line(-10, -5, 200.0 * sheets, 60);
    return drawing(block("L", line(0, 0, 0.5, 0.5)) + block("PLAN", plan), entities);
}

struct SheetBox {
    double x0, y0, x1, y1;
};
inline SheetBox sheetBox(int k, int perSheet) {
    return {200.0 * k - 1, -1, 200.0 * k + 100.5, (perSheet - 1) / 100 + 1.5};
}

inline std::string pairsDrawing(int n) {
    using namespace nested;
    std::string entities;
    for (int i = 0; i < n; ++i) entities += insert("B", 2.0 * (i % 500), 2.0 * (i / 500));
    return drawing(block("A", line(0, 0, 1, 1)) + block("B", insert("A", 0, 0)), entities);
}

inline std::string chainDrawing(int blocks) {
    using namespace nested;
    std::string all;
    for (int i = 0; i < blocks; ++i)
        all += block("C" + std::to_string(i),
                     line(0, 0, 1, 0) + (i + 1 < blocks ? insert("C" + std::to_string(i + 1), 0, 1) : ""));
    const std::string frame = g(0, "LWPOLYLINE") + g(8, "0") + g(90, "4") + g(70, "1") + g(10, "-10") +
                              g(20, "-10") + g(10, "410") + g(20, "-10") + g(10, "410") + g(20, "287") +
                              g(10, "-10") + g(20, "287");
    return drawing(all, insert("C0", 0, 0) + frame);
}

} // namespace testsupport
