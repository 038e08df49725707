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
// chairsDrawing(chairs, parts): block "PART" is a closed 0.4 x 0.4 square (a light polyline)
// and its diagonal (a line);
// block "CHAIR" holds `parts` references of PART in a row one unit apart; model space holds
// `chairs` references of CHAIR on a grid of 300 columns, 12 units apart. It draws
// chairs * parts squares and as many lines.
//
// arrayDrawing(columns, rows): block "ONE" is a line (0,0)-(1,1); model space holds one array
// (MINSERT) of it, 2 units apart both ways. It draws columns * rows lines.
//
// fanOutPolylinesDrawing(n, vertices): block "LEAF" is a closed light polyline of `vertices`
// vertices on a circle of radius 0.4 (two vertices: one open segment); block "MID" holds n references of LEAF on a grid of 100
// columns; model space holds n references of MID, 200 units apart. It would draw n * n
// polylines of `vertices` points.
//
// treeDrawing(levels, vertices): block "T0" is a closed light polyline of `vertices` vertices
// on a circle of radius 1; each block Ti holds two references of T(i-1): one at the origin
// turned by 1 radian, one at (10,0) scaled by (2,1). Model space holds a reference of the last.
// Every path through the tree places T0 in a way of its own: 2^levels boxes to measure.
//
// chainDrawing(blocks): blocks C0 .. C(blocks-1), each a line (0,0)-(1,0) and a reference
// of the next block at (0,1), the last only its line; model space holds a reference of C0 at
// the origin and a closed 420 x 297 rectangle around it from (-10,-10). Drawn to 64 levels it
// reaches y = 63; drawn whole, y = blocks - 1.

#include <cmath>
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

inline std::string squareAt(double x0, double y0, double side) {
    using namespace nested;
    return g(0, "LWPOLYLINE") + g(8, "0") + g(90, "4") + g(70, "1") + g(10, num(x0)) + g(20, num(y0)) +
           g(10, num(x0 + side)) + g(20, num(y0)) + g(10, num(x0 + side)) + g(20, num(y0 + side)) +
           g(10, num(x0)) + g(20, num(y0 + side));
}

inline std::string roundPolyline(int vertices, double radius) {
    using namespace nested;
    // Two vertices make one segment, left open.
    std::string s = g(0, "LWPOLYLINE") + g(8, "0") + g(90, std::to_string(vertices)) + g(70, vertices > 2 ? "1" : "0");
    for (int i = 0; i < vertices; ++i) {
        const double t = 6.283185307179586 * i / vertices;
        s += g(10, num(radius * std::cos(t))) + g(20, num(radius * std::sin(t)));
    }
    return s;
}

inline std::string chairsDrawing(int chairs, int parts) {
    using namespace nested;
    std::string chair;
    for (int i = 0; i < parts; ++i) chair += insert("PART", i, 0);
    std::string entities;
    for (int k = 0; k < chairs; ++k) entities += insert("CHAIR", 12.0 * (k % 300), 12.0 * (k / 300));
    return drawing(block("PART", squareAt(0, 0, 0.4) + line(0, 0, 0.4, 0.4)) + block("CHAIR", chair), entities);
}

inline std::string arrayDrawing(int columns, int rows) {
    using namespace nested;
    const std::string array = g(0, "INSERT") + g(8, "0") + g(2, "ONE") + g(10, "0") + g(20, "0") +
                              g(70, std::to_string(columns)) + g(71, std::to_string(rows)) + g(44, "2") +
                              g(45, "2");
    return drawing(block("ONE", line(0, 0, 1, 1)), array);
}

inline std::string fanOutPolylinesDrawing(int n, int vertices) {
    using namespace nested;
    std::string mid;
    for (int i = 0; i < n; ++i) mid += insert("LEAF", i % 100, i / 100);
    std::string entities;
    for (int k = 0; k < n; ++k) entities += insert("MID", 200.0 * (k % 100), 200.0 * (k / 100));
    return drawing(block("LEAF", roundPolyline(vertices, 0.4)) + block("MID", mid), entities);
}

inline std::string treeDrawing(int levels, int vertices) {
    using namespace nested;
    std::string blocks = block("T0", roundPolyline(vertices, 1));
    for (int i = 1; i <= levels; ++i) {
        const std::string below = std::string("T") + std::to_string(i - 1);
        blocks += block(std::string("T") + std::to_string(i),
                        insert(below, 0, 0) + g(50, "57.29577951308232") + insert(below, 10, 0) + g(41, "2") +
                            g(42, "1"));
    }
    return drawing(blocks, insert(std::string("T") + std::to_string(levels), 0, 0));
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
