// Damaged drawings, each made here in a few groups: every one opens to a
// drawing that can be drawn, measured, exploded and saved, or is refused
// with one line that names where the file went wrong. Never a crash or a hang.

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/spatial_index.h"
#include "cad/symbol_tables.h"
#include "dxf_test_support.h"
#include "support/fan_out_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using namespace cad;
using namespace cadtest;

namespace {

// Groups as the file writes them: code and value on two lines.
std::string g(int code, const std::string& value) {
    return std::to_string(code) + "\n" + value + "\n";
}

std::string section(const std::string& name, const std::string& body) {
    return g(0, "SECTION") + g(2, name) + body + g(0, "ENDSEC");
}

std::string file(const std::string& tables, const std::string& blocks, const std::string& entities) {
    std::string s = section("HEADER", g(9, "$ACADVER") + g(1, "AC1015"));
    if (!tables.empty()) s += section("TABLES", tables);
    if (!blocks.empty()) s += section("BLOCKS", blocks);
    return s + section("ENTITIES", entities) + g(0, "EOF");
}

std::string block(const std::string& name, const std::string& contents) {
    return g(0, "BLOCK") + g(2, name) + g(10, "0") + g(20, "0") + contents + g(0, "ENDBLK");
}

std::string insert(const std::string& name, const std::string& more = "") {
    return g(0, "INSERT") + g(2, name) + g(10, "0") + g(20, "0") + more;
}

std::string line() {
    return g(0, "LINE") + g(10, "0") + g(20, "0") + g(11, "1") + g(21, "1");
}

std::string narrow(const std::wstring& w) {
    std::string s;
    for (wchar_t c : w) s += c < 0x80 ? char(c) : '?';
    return s;
}

// Blocks B0 .. B(n-1), each holding two references of the next: 2^n references in all.
std::string doublingBlocks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        std::string next =
            i + 1 < n ? insert("B" + std::to_string(i + 1)) + insert("B" + std::to_string(i + 1)) : line();
        s += block("B" + std::to_string(i), next);
    }
    return s;
}

// Block records with handles: model space 1F, A 20 and B 21.
std::string blockRecords() {
    return g(0, "TABLE") + g(2, "BLOCK_RECORD") + g(0, "BLOCK_RECORD") + g(5, "1F") + g(2, "*Model_Space") +
           g(0, "BLOCK_RECORD") + g(5, "20") + g(2, "A") + g(0, "BLOCK_RECORD") + g(5, "21") + g(2, "B") +
           g(0, "ENDTAB");
}

// A table drawn through the block of that name.
std::string table(const std::string& name) {
    return g(0, "ACAD_TABLE") + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbBlockReference") + g(2, name) +
           g(10, "0") + g(20, "0") + g(30, "0") + g(100, "AcDbTable") + g(91, "1") + g(92, "1");
}

// A multileader whose content is the block of that record's handle.
std::string multileader(const std::string& handle) {
    return g(0, "MULTILEADER") + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbMLeader") +
           g(300, "CONTEXT_DATA{") + g(40, "1") + g(296, "1") + g(341, handle) + g(15, "0") + g(25, "0") +
           g(35, "0") + g(301, "}") + g(170, "1");
}

// An entity of no known class whose proxy graphics are records of a mesh of no rows and
// 2^32 - 1 columns, then a line from (0, 0) to (2, 2).
std::string proxyOfEmptyMeshes(int records) {
    std::string hex = "00000000" + std::string("00000000"); // the header's size and count, unused
    // Each record: its size 16, type 8, 0 rows, 0xFFFFFFFF columns.
    for (int k = 0; k < records; ++k) hex += "100000000800000000000000FFFFFFFF";
    // Then a polyline (size 60, type 6) of two points, (0, 0, 0) and (2, 2, 0): 2.0 is 0x4000000000000000.
    hex += "3C0000000600000002000000" + std::string(48, '0') + std::string(14, '0') + "40" +
           std::string(14, '0') + "40" + std::string(16, '0');
    std::string s =
        g(0, "ACME_BOX") + g(100, "AcDbEntity") + g(8, "0") + g(92, std::to_string(hex.size() / 2));
    for (std::size_t at = 0; at < hex.size(); at += 254) s += g(310, hex.substr(at, 254));
    return s;
}

// Opens a file, which says these lines, then saves it and opens the save, which says nothing
// more. `back` stays empty where a step fails.
void openAndSaveAgain(const std::string& bytes, const std::wstring& said, std::unique_ptr<Database>& db,
                      std::unique_ptr<Database>& back) {
    clearCommandLineText();
    DxfError err;
    ASSERT_EQ(readDxfBytes(bytes, db, &err), Status::ok) << narrow(err.message);
    EXPECT_EQ(commandLineText(), said);
    std::string saved;
    ASSERT_EQ(writeDxfBytes(*db, saved), Status::ok);
    clearCommandLineText();
    ASSERT_EQ(readDxfBytes(saved, back), Status::ok);
    EXPECT_EQ(commandLineText(), L"");
}

struct Case {
    const char* name;
    std::string bytes;
    const wchar_t* refusal; // null when the drawing opens
    std::function<void(Database&)> check;
};

} // namespace

TEST(DxfDamaged, OpensOrIsRefusedWithOneLine) {
    const std::string big = "1e300";
    std::vector<Case> cases = {
        {"layer read twice and a nameless layer",
         file(g(0, "TABLE") + g(2, "LAYER") + g(0, "LAYER") + g(2, "a") + g(62, "1") + g(6, "DASHED") + g(0, "LAYER") +
                  g(2, "a") + g(62, "3") + g(0, "LAYER") + g(62, "5") + g(0, "ENDTAB"),
              "", line()),
         nullptr,
         [](Database& db) {
             auto* a = dynamic_cast<LayerTableRecord*>(db.peek(db.layerId(L"a")));
             ASSERT_NE(a, nullptr);
             EXPECT_EQ(a->color().colorIndex(), 1);
         }},
        {"handle at the top of the range, no objects section",
         file("", "", line() + g(5, "FFFFFFFFFFFFFFFF") + g(0, "CIRCLE") + g(5, "FFFFFFFFFFFFFFFF") + g(40, "1")), nullptr,
         [](Database& db) { EXPECT_EQ(entitiesOf<Entity>(db, db.modelSpaceId()).size(), 2u); }},
        {"dimension whose block is itself",
         file("", block("*D1", g(0, "DIMENSION") + g(2, "*D1") + g(10, "0") + g(20, "0")), insert("*D1")),
         L"contains itself", nullptr},
        {"blocks that hold each other", file("", block("A", insert("B")) + block("B", insert("A")), insert("A")),
         L"contains itself", nullptr},
        {"table whose block is model space", file("", "", table("*Model_Space")), L"contains itself", nullptr},
        {"multileaders whose content is model space",
         file(blockRecords(), "", line() + multileader("1F") + multileader("1F") + multileader("1F")),
         L"\"*Model_Space\" contains itself", nullptr},
        {"multileader whose content is the block that holds it",
         file(blockRecords(), block("A", multileader("20")), insert("A")), L"\"A\" contains itself", nullptr},
        {"table in a block naming one that refers back to it",
         file(blockRecords(), block("A", table("B")) + block("B", insert("A")), insert("A")), L"contains itself",
         nullptr},
        {"table naming a block whose multileader shows another",
         file(blockRecords(), block("A", multileader("21")) + block("B", line()), table("A")), nullptr,
         [](Database& db) {
             DrawContext ctx(&db);
             for (Entity* e : entitiesOf<Entity>(db, db.modelSpaceId())) ctx.draw(*e);
             ASSERT_EQ(ctx.primitives().size(), 1u); // the line of B
             EXPECT_TRUE(ctx.primitives()[0].points.back().isEqualTo({1, 1, 0}));
         }},
        {"proxy graphics of meshes of no rows and 2^32 - 1 columns",
         file("", "", proxyOfEmptyMeshes(1) + proxyOfEmptyMeshes(1000) + line()), nullptr,
         [](Database& db) {
             ASSERT_EQ(db.updateExt(), Status::ok);
             EXPECT_EQ(db.extmax(), Point3d(2, 2, 0));
         }},
        {"a block's end among the entities, owned by a block",
         file(blockRecords(), block("A", line()),
              line() + g(0, "ENDBLK") + g(5, "40") + g(330, "20") + g(100, "AcDbEntity") + g(8, "0")),
         L"\"ENDBLK\" marks a block", nullptr},
        {"a block's begin among the entities", file("", "", line() + g(0, "BLOCK") + g(8, "0") + g(2, "X") + line()),
         L"\"BLOCK\" marks a block", nullptr},
        {"not a number in an arc", file("", "", g(0, "ARC") + g(10, "0") + g(20, "0") + g(40, "nan")), L"line ",
         nullptr},
        {"infinity in an ellipse", file("", "", g(0, "ELLIPSE") + g(11, "1") + g(41, "inf")), L"needs a number",
         nullptr},
        {"huge arcs, bulges and ellipse parameters",
         file("", "",
              g(0, "ARC") + g(40, big) + g(50, big) + g(51, "-" + big) + g(0, "LWPOLYLINE") + g(90, "3") +
                  g(10, "0") + g(20, "0") + g(42, big) + g(10, "1") + g(20, "0") + g(42, "-" + big) + g(10, "2") +
                  g(20, "1") + g(0, "ELLIPSE") + g(11, "1") + g(40, "0.5") + g(41, big) + g(42, "0") +
                  g(0, "ELLIPSE") + g(11, "1") + g(40, "0.5") + g(41, "-1e20") + g(42, big) + g(0, "CIRCLE") +
                  g(10, big) + g(40, big)),
         nullptr, [](Database& db) { EXPECT_EQ(entitiesOf<Entity>(db, db.modelSpaceId()).size(), 5u); }},
        {"counts of two billion announced up front",
         file("", "",
              g(0, "HATCH") + g(70, "0") + g(91, "2") + g(92, "2") + g(72, "1") + g(73, "1") + g(93, "2000000000") +
                  g(10, "0") + g(20, "0") + g(42, "0") + g(10, "1") + g(20, "1") + g(42, "0") + g(92, "1") +
                  g(93, "2000000000") + g(72, "4") + g(94, "2000000000") + g(95, "2000000000") +
                  g(96, "2000000000") + g(40, "0") + g(10, "0") + g(20, "0") + g(97, "2000000000") + g(75, "0") +
                  g(76, "1") + g(78, "2000000000") + g(53, "45") + g(43, "0") + g(44, "0") + g(45, "0") +
                  g(46, "1e-300") + g(79, "2000000000") + g(49, "1e-300") + g(98, "2000000000") + g(10, "0") +
                  g(0, "SPLINE") + g(71, "2000000000") + g(72, "2000000000") + g(73, "2000000000") + g(10, "0") +
                  g(20, "0") + g(10, "1") + g(20, "1") + g(0, "INSERT") + g(2, "X") + g(70, "2000000000") +
                  g(71, "2000000000")),
         nullptr, nullptr},
        {"lines of 1,024 bytes and more",
         file("", "", g(0, "TEXT") + std::string(1200, ' ') + "1\n" + std::string(1500, 'x') + "\n"), nullptr,
         [](Database& db) {
             auto texts = entitiesOf<Text>(db, db.modelSpaceId());
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_EQ(texts[0]->textString().size(), 1500u);
         }},
        {"multiline text nested 100,000 braces deep",
         file("", "", g(0, "MTEXT") + g(40, "2.5") + g(1, std::string(100000, '{') + "\\H1e300x;x" + std::string(100000, '}'))),
         nullptr, nullptr},
        {"spline of 3,000 fit points and of a huge degree",
         [] {
             std::string fit;
             for (int i = 0; i < 3000; ++i) fit += g(11, std::to_string(i)) + g(21, std::to_string(i % 7));
             return file("", "", g(0, "SPLINE") + g(71, "3") + fit + g(0, "SPLINE") + g(71, "100000") + fit);
         }(),
         nullptr, nullptr},
        {"block references doubling through 40 levels", file("", doublingBlocks(40), insert("B0")), L"expands to more",
         nullptr},
        {"array of 32767 x 32767 references", file("", block("A", line()), insert("A", g(70, "32767") + g(71, "32767"))),
         L"expands to more", nullptr},
        {"block references nested 200 levels deep", file("", doublingBlocks(1) + [] {
             std::string s;
             for (int i = 1; i <= 200; ++i) s += block("N" + std::to_string(i), insert(i == 1 ? "B0" : "N" + std::to_string(i - 1)));
             return s;
         }(), insert("N200")), nullptr, nullptr},
        {"colour -9223372036854775808 on a layer and an entity",
         file(g(0, "TABLE") + g(2, "LAYER") + g(0, "LAYER") + g(2, "c") + g(62, "-9223372036854775808") + g(0, "ENDTAB"),
              "", line() + g(8, "c") + g(62, "-9223372036854775808") + g(420, "-9223372036854775808")),
         nullptr,
         [](Database& db) {
             auto* c = dynamic_cast<LayerTableRecord*>(db.peek(db.layerId(L"c")));
             ASSERT_NE(c, nullptr);
             EXPECT_TRUE(c->isOff());
         }},
        {"meshes whose faces and sizes name vertices they lack",
         file("", "",
              g(0, "POLYLINE") + g(66, "1") + g(70, "64") + g(71, "2000000000") + g(72, "-5") + g(0, "VERTEX") +
                  g(10, "1") + g(20, "1") + g(70, "192") + g(0, "VERTEX") + g(70, "128") + g(71, "1") +
                  g(72, "-40000") + g(73, "2000000000") + g(74, "-2000000000") + g(0, "SEQEND") +
                  g(0, "POLYLINE") + g(66, "1") + g(70, "16") + g(71, "32767") + g(72, "-32767") + g(0, "VERTEX") +
                  g(70, "64") + g(0, "SEQEND")),
         nullptr,
         [](Database& db) {
             auto faces = entitiesOf<PolyFaceMesh>(db, db.modelSpaceId());
             ASSERT_EQ(faces.size(), 1u);
             EXPECT_EQ(faces[0]->numVertices(), 1);
             EXPECT_EQ(faces[0]->numFaces(), 1);
             auto grids = entitiesOf<PolygonMesh>(db, db.modelSpaceId());
             ASSERT_EQ(grids.size(), 1u);
             EXPECT_EQ(grids[0]->nSize, 0);
         }},
        {"pointers that hold a name", file("", "", line() + g(330, "Standard") + g(340, "Standard") + g(5, "xyz")),
         nullptr, [](Database& db) { EXPECT_EQ(entitiesOf<Line>(db, db.modelSpaceId()).size(), 1u); }},
        {"control bytes where a group code stands",
         file("", "", line() + std::string(200, '\x01') + "\n" + "LINE\n"), L"\\x01\\x01", nullptr},
        {"binary file cut short", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string("\0\0SECTION\0\x02\0HEA", 15),
         L"byte ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Database> db;
        DxfError err;
        Status s = readDxfBytes(c.bytes, db, &err);
        if (c.refusal) {
            EXPECT_EQ(s, Status::invalidDxf);
            EXPECT_EQ(db, nullptr);
            EXPECT_NE(err.message.find(c.refusal), std::wstring::npos) << narrow(err.message);
            EXPECT_GT(err.line, 0);
            // One line, and at most about 80 characters of the file quoted.
            EXPECT_EQ(err.message.find(L'\n'), std::wstring::npos);
            EXPECT_LT(err.message.size(), 200u) << narrow(err.message);
            continue;
        }
        ASSERT_EQ(s, Status::ok) << narrow(err.message);
        if (c.check) c.check(*db);
        exerciseDrawing(*db);
    }
}

namespace {

std::size_t occurrences(const std::wstring& text, const std::wstring& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

// 48 references of a block that nests 349,524 references: extents and selection measure each
// block once and take all of it, without a word; drawing cannot share that way and stops
// expanding once the operation's budget of geometry is spent (for every pass of the operation),
// with one line that says so, and still takes every entity of the space itself; the drawing saves as it was read.
TEST(DxfDamaged, FanOutOfNestedReferencesIsMeasuredWholeAndItsDrawingEndsWithTheBudget) {
    const std::string bytes = testsupport::fanOutDrawing(9, 48);
    EXPECT_LT(bytes.size(), 3000u);
    struct Case {
        const char* name;
        const wchar_t* operation; // named by the message; null: nothing is said
        std::function<void(Database&)> run;
    };
    const Case cases[] = {
        {"extents", nullptr,
         [](Database& db) {
             ASSERT_EQ(db.updateExt(), Status::ok);
             EXPECT_EQ(db.extmin(), Point3d(-55, -55, 0)); // the circle after the references counts
             EXPECT_EQ(db.extmax(), Point3d(470 + 28, 1, 0)); // the last reference, all of it
         }},
        {"selection", nullptr,
         [](Database& db) {
             SpatialIndex index(&db, db.modelSpaceId());
             const std::vector<ObjectId> hit = index.window(Point2d(-56, -56), Point2d(-44, -44));
             ASSERT_EQ(hit.size(), 1u);
             EXPECT_NE(dynamic_cast<Circle*>(db.peek(hit[0])), nullptr);
             EXPECT_EQ(index.window(Point2d(469, -1), Point2d(499, 2)).size(), 1u);
         }},
        {"drawing", L"the drawing",
         [](Database& db) {
             std::size_t lines = 0, circles = 0;
             NestingBudget budget(L"the drawing");
             DrawContext ctx(&db);
             ctx.sink = [&](DrawPrimitive&& p) { (p.arc ? circles : lines) += 1; };
             for (Entity* e : entitiesOf<Entity>(db, db.modelSpaceId())) ctx.draw(*e);
             EXPECT_TRUE(budget.spent());
             EXPECT_EQ(circles, 1u);
             // Each line costs its two points and its record (and the references their levels).
             const std::uint64_t limit = NestingBudget::geometry()->limit();
             EXPECT_GT(lines * (2 + GenerationBudget::kPrimitive), limit * 8 / 10);
             EXPECT_LE(lines * (2 + GenerationBudget::kPrimitive), limit);
             // A further pass of the operation (another view of the sheet) shares the budget:
             // it draws what the space holds itself, and nothing more of the references.
             DrawContext again(&db);
             std::size_t more = 0;
             again.sink = [&](DrawPrimitive&& p) { more += p.arc ? 0 : 1; };
             for (Entity* e : entitiesOf<Entity>(db, db.modelSpaceId())) again.draw(*e);
             EXPECT_EQ(more, 0u);
         }},
        {"saving", nullptr,
         [](Database& db) {
             std::string saved, again;
             ASSERT_EQ(writeDxfBytes(db, saved), Status::ok);
             std::unique_ptr<Database> back;
             ASSERT_EQ(readDxfBytes(saved, back), Status::ok);
             EXPECT_EQ(entitiesOf<BlockReference>(*back, back->modelSpaceId()).size(), 48u);
             ASSERT_EQ(writeDxfBytes(*back, again), Status::ok);
             EXPECT_EQ(again, saved);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Database> db;
        DxfError err;
        ASSERT_EQ(readDxfBytes(bytes, db, &err), Status::ok) << narrow(err.message);
        clearCommandLineText();
        // A smaller limit shows the same bound sooner.
        ScopedGenerationLimit smaller(std::uint64_t(1) << 18);
        c.run(*db);
        const std::wstring said = commandLineText();
        if (c.operation)
            EXPECT_EQ(occurrences(said, L" points; the rest of " + std::wstring(c.operation) + L" was left out."), 1u)
                << narrow(said);
        else
            EXPECT_EQ(said, L"");
    }
}

// Within the budget nothing is left out, however many references stand in the space.
TEST(DxfDamaged, NestedReferencesWithinTheBudgetAreAllDrawn) {
    std::unique_ptr<Database> db;
    ASSERT_EQ(readDxfBytes(testsupport::fanOutDrawing(5, 48), db), Status::ok); // 48 x 1,364 nested references
    clearCommandLineText();
    NestingBudget budget(L"the drawing");
    DrawContext ctx(db.get());
    for (Entity* e : entitiesOf<Entity>(*db, db->modelSpaceId())) ctx.draw(*e);
    EXPECT_FALSE(budget.spent());
    EXPECT_EQ(ctx.primitives().size(), 48u * 1024u + 1u);
    EXPECT_EQ(commandLineText().find(L"Block references"), std::wstring::npos);
}

namespace {

// The name of the layer an entity lies on.
std::wstring layerNameOf(Database& db, const Entity& e) {
    auto* layer = dynamic_cast<LayerTableRecord*>(db.peek(e.layerId()));
    return layer ? layer->getName() : L"(no layer)";
}

// The names of a drawing's layers, in the table's order.
std::vector<std::wstring> layerNames(Database& db) {
    std::vector<std::wstring> names;
    if (auto* table = dynamic_cast<LayerTable*>(db.peek(db.layerTableId())))
        for (ObjectId id : table->recordIds())
            if (auto* l = dynamic_cast<LayerTableRecord*>(db.peek(id))) names.push_back(l->getName());
    return names;
}

bool finite(const Point3d& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

struct FoundDrawing {
    const char* file;        // in tests/fixtures/cad/damaged
    const wchar_t* refusal;  // null when the drawing opens
    std::function<void(Database&)> check = nullptr; // on the drawing read and on its save reopened
};

} // namespace

// Drawings that fuzzing found: each is refused with one line naming the entity, or opens,
// keeps what it read and saves to a drawing that opens the same and saves again to the same bytes.
TEST(DxfDamaged, FoundDrawingsAreRefusedOrSaveStably) {
    const std::vector<FoundDrawing> cases = {
        {"image_pixel_vector_1e200_times_1e200_pixels.dxf", L"line 5: the IMAGE's size is past the range of numbers"},
        {"wipeout_pixel_vector_1e200_times_1e200_pixels.dxf", L"line 5: the WIPEOUT's size is past the range of numbers"},
        {"image_of_5e-324_pixels.dxf", nullptr,
         [](Database& db) {
             // Kept as read (a placement of no width, not drawn), and written back as read.
             auto images = entitiesOf<RasterImage>(db, db.modelSpaceId());
             ASSERT_EQ(images.size(), 1u);
             EXPECT_EQ(images[0]->imageSize().x, 5e-324);
             EXPECT_FALSE(images[0]->isPlaced());
             DrawContext ctx(&db);
             ctx.draw(*images[0]);
             EXPECT_TRUE(ctx.primitives().empty());
         }},
        {"wipeout_of_1e-300_pixels_clipped_far_out.dxf", nullptr,
         [](Database& db) {
             // The clip point lies 4,294,967,296 pixels of one unit away: finite extents.
             auto wipeouts = entitiesOf<Wipeout>(db, db.modelSpaceId());
             ASSERT_EQ(wipeouts.size(), 1u);
             for (const Point3d& p : wipeouts[0]->boundaryPolygon()) EXPECT_TRUE(finite(p));
             Extents3d ext;
             ASSERT_EQ(wipeouts[0]->getGeomExtents(ext), Status::ok);
             EXPECT_TRUE(finite(ext.minPoint()) && finite(ext.maxPoint()));
         }},
        {"points_at_minus_and_plus_1.7e308.dxf", nullptr,
         [](Database& db) {
             // The extents are wider than the largest number; the index finds each point where it is.
             const double most = std::numeric_limits<double>::max();
             SpatialIndex index(&db, db.modelSpaceId());
             EXPECT_EQ(index.window({-most, -1}, {most, 2}).size(), 2u);
             EXPECT_EQ(index.window({1e308, -1}, {most, 2}).size(), 1u);
             EXPECT_EQ(index.crossing({-most, -1}, {-1e308, 2}).size(), 1u);
             EXPECT_EQ(index.touching({1e308, 0.5}, {most, 2}).size(), 1u);
             EXPECT_TRUE(index.window({-1, -1}, {1, 1}).empty());
         }},
        {"line_on_red_layer_named_with_a_trailing_blank.dxf", nullptr,
         [](Database& db) {
             EXPECT_EQ(layerNames(db), (std::vector<std::wstring>{L"RED ", L"0"}));
             auto lines = entitiesOf<Line>(db, db.modelSpaceId());
             ASSERT_EQ(lines.size(), 1u);
             EXPECT_EQ(layerNameOf(db, *lines[0]), L"RED ");
             auto* red = dynamic_cast<LayerTableRecord*>(db.peek(lines[0]->layerId()));
             ASSERT_NE(red, nullptr);
             EXPECT_EQ(red->color().colorIndex(), 1);
         }},
        {"entity_on_layer_blank_f_binary.dxf", nullptr,
         [](Database& db) {
             auto all = entitiesOf<Entity>(db, db.modelSpaceId());
             ASSERT_EQ(all.size(), 1u);
             EXPECT_EQ(layerNameOf(db, *all[0]), L" F");
         }},
        {"entity_on_layer_of_a_long_text_ending_in_a_blank_binary.dxf", nullptr,
         [](Database& db) {
             auto all = entitiesOf<Entity>(db, db.modelSpaceId());
             ASSERT_FALSE(all.empty());
             const std::wstring name = layerNameOf(db, *all[0]);
             EXPECT_EQ(name.substr(name.size() - 6), L"Lorem ");
         }},
        {"entity_on_layer_of_a_blank_and_a_control_byte_binary.dxf", nullptr,
         [](Database& db) {
             std::vector<std::wstring> names = layerNames(db);
             EXPECT_NE(std::find(names.begin(), names.end(), std::wstring(L" \x01")), names.end());
         }},
        {"mtext_turned_29.9_degrees.dxf", nullptr,
         [](Database& db) {
             auto texts = entitiesOf<MText>(db, db.modelSpaceId());
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_NEAR(texts[0]->rotation() * 180 / kPi, 29.9, 1e-12);
             EXPECT_EQ(texts[0]->direction().normal(), texts[0]->direction());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::unique_ptr<Database> db;
        DxfError err;
        Status s = readDxfBytes(fixtureBytes(std::string("damaged/") + c.file), db, &err);
        if (c.refusal) {
            EXPECT_EQ(s, Status::invalidDxf);
            EXPECT_EQ(err.message.find(c.refusal), 0u) << narrow(err.message);
            EXPECT_EQ(err.message.find(L'\n'), std::wstring::npos);
            continue;
        }
        ASSERT_EQ(s, Status::ok) << narrow(err.message);
        c.check(*db);
        exerciseDrawing(*db);
        EXPECT_EQ(saveReopenFault(*db), "");
        std::string saved;
        ASSERT_EQ(writeDxfBytes(*db, saved), Status::ok);
        std::unique_ptr<Database> back = readOpening(saved);
        ASSERT_TRUE(back);
        c.check(*back);
        EXPECT_EQ(layerNames(*back), layerNames(*db));
    }
}

// Angles at the ends of the range of numbers, in every kind that keeps one, are written back as
// finite numbers: the save opens the same and saves again to the same bytes. A view whose width
// (its height times its aspect ratio) is past the range is refused with one line.
TEST(DxfDamaged, AnglesPastAnyTurnSaveAndViewsPastTheRangeAreRefused) {
    const std::string most = "1.7976931348623157e308", least = "-" + most;
    std::string tables = g(0, "TABLE") + g(2, "STYLE") + g(0, "STYLE") + g(2, "S") + g(70, "0") + g(40, "0") +
                         g(41, "1") + g(50, most) + g(3, "txt") + g(0, "ENDTAB") + g(0, "TABLE") + g(2, "VPORT") +
                         g(0, "VPORT") + g(2, "*Active") + g(40, "10") + g(41, "1.5") + g(51, least) + g(0, "ENDTAB");
    std::string entities =
        g(0, "ARC") + g(40, "1") + g(50, most) + g(51, least) + g(0, "TEXT") + g(40, "1") + g(1, "t") +
        g(50, least) + g(51, most) + g(0, "INSERT") + g(2, "A") + g(50, most) + g(0, "MTEXT") + g(40, "1") +
        g(1, "m") + g(50, most) + g(0, "VIEWPORT") + g(40, "1") + g(41, "1") + g(51, most) + g(0, "HATCH") +
        g(2, "U") + g(70, "0") + g(91, "1") + g(92, "1") + g(93, "1") + g(72, "2") + g(10, "0") + g(20, "0") +
        g(40, "1") + g(50, least) + g(51, most) + g(73, "0") + g(97, "0") + g(75, "0") + g(76, "0") + g(52, most) +
        g(41, "1") + g(77, "0") + g(78, "1") + g(53, least) + g(43, "0") + g(44, "0") + g(45, "0") + g(46, "1") +
        g(79, "0") + g(98, "0");
    std::unique_ptr<Database> db = readOpening(file(tables, block("A", line()), entities));
    ASSERT_TRUE(db);
    EXPECT_EQ(entitiesOf<Entity>(*db, db->modelSpaceId()).size(), 6u);
    exerciseDrawing(*db);
    EXPECT_EQ(saveReopenFault(*db), "");

    std::string wide = g(0, "TABLE") + g(2, "VPORT") + g(0, "VPORT") + g(2, "*Active") + g(40, "1e300") +
                       g(41, "1e10") + g(0, "ENDTAB");
    std::unique_ptr<Database> refused;
    DxfError err;
    EXPECT_EQ(readDxfBytes(file(wide, "", line()), refused, &err), Status::invalidDxf);
    EXPECT_NE(err.message.find(L"the VPORT's view width is past the range of numbers"), std::wstring::npos)
        << narrow(err.message);
}

// Names of a table that differ only in case name one record, as in the host: the later record
// is merged into the first, what names it uses the first, and each merge is said in one line. A
// merged block's entities are kept in the first block (which keeps its base point) and saved
// with it.
TEST(DxfDamaged, NamesDifferingOnlyInCaseAreMergedAndSaid) {
    const std::string layers = g(0, "TABLE") + g(2, "LAYER") + g(0, "LAYER") + g(2, "RED") + g(70, "0") +
                               g(62, "1") + g(0, "LAYER") + g(2, "red") + g(70, "0") + g(62, "3") + g(0, "ENDTAB");
    const std::string records = g(0, "TABLE") + g(2, "BLOCK_RECORD") + g(0, "BLOCK_RECORD") + g(5, "1F") +
                                g(2, "B") + g(0, "BLOCK_RECORD") + g(5, "20") + g(2, "b") + g(0, "ENDTAB");
    const std::string big = g(0, "BLOCK") + g(5, "21") + g(330, "1F") + g(2, "B") + g(10, "0") + g(20, "0") +
                            line() + g(0, "ENDBLK");
    const std::string small = g(0, "BLOCK") + g(5, "22") + g(330, "20") + g(2, "b") + g(10, "5") + g(20, "5") +
                              line() + line() + g(0, "ENDBLK");
    struct Case {
        const char* name;
        std::string dxf;
        const wchar_t* said;
        std::size_t inB; // entities of block "B" (0: no block)
    };
    const Case cases[] = {
        {"layers", file(layers, "", line() + g(8, "red")), L"The layer \"red\" was merged into \"RED\": names of a table ignore case.\n", 0},
        {"blocks with records", file(records, big + small, insert("b")),
         L"The block \"b\" was merged into \"B\": names of a table ignore case; its 2 entities were added to \"B\".\n", 3},
        {"blocks without records", file("", big + small, insert("B")),
         L"The block \"b\" was merged into \"B\": names of a table ignore case; its 2 entities were added to \"B\".\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Database> db, back;
        openAndSaveAgain(c.dxf, c.said, db, back);
        if (!back) continue;
        for (Database* d : {db.get(), back.get()}) {
            if (c.inB == 0) {
                auto* line = entitiesOf<Line>(*d, d->modelSpaceId()).at(0);
                auto* layer = dynamic_cast<LayerTableRecord*>(d->peek(line->layerId()));
                ASSERT_NE(layer, nullptr);
                EXPECT_EQ(layer->getName(), L"RED");
                EXPECT_EQ(layer->color().colorIndex(), 1);
                continue;
            }
            auto* b = dynamic_cast<BlockTableRecord*>(d->peek(d->blockId(L"B")));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->getName(), L"B");
            EXPECT_EQ(b->entityCount(), c.inB);
            EXPECT_TRUE(b->origin().isEqualTo(Point3d(0, 0, 0)));
            auto* ref = entitiesOf<BlockReference>(*d, d->modelSpaceId()).at(0);
            EXPECT_EQ(ref->blockTableRecord(), d->blockId(L"B"));
        }
    }
}

// A circle that only merging by case makes (block "A" holding a reference of "a", which is merged
// into "A") costs the drawing the reference that closes it, said in a line after the merge's;
// the rest of both blocks stays. A circle the file's blocks make as they are named is refused.
TEST(DxfDamaged, ACircleMadeByMergingLeavesOutItsReference) {
    const std::string circle = g(0, "CIRCLE") + g(10, "0") + g(20, "0") + g(40, "1");
    auto merged = [](const wchar_t* added) {
        return L"The block \"a\" was merged into \"A\": names of a table ignore case; its " +
               std::wstring(added) + L" added to \"A\".\n";
    };
    struct Case {
        const char* name;
        std::string dxf;
        const wchar_t* added; // by the merge
        const wchar_t* said;  // null: refused as a block containing itself
        std::size_t inA;      // entities of block "A" once opened
    };
    const Case cases[] = {
        {"a block holding its merged self",
         file("", block("A", insert("a") + line()) + block("a", circle), insert("A")), L"1 entity was",
         L"The reference of block \"a\" in \"A\" was left out: names of a table ignore case, and through "
         L"it the block \"A\" would contain itself.\n",
         2},
        {"a block holding its merged self on a locked layer",
         file(g(0, "TABLE") + g(2, "LAYER") + g(0, "LAYER") + g(2, "LK") + g(70, "4") + g(0, "ENDTAB"),
              block("A", insert("a", g(8, "LK")) + line()) + block("a", circle), insert("A")),
         L"1 entity was",
         L"The reference of block \"a\" in \"A\" was left out: names of a table ignore case, and through "
         L"it the block \"A\" would contain itself.\n",
         2},
        {"through a second block",
         file("", block("A", insert("B") + line()) + block("B", insert("a")) + block("a", circle),
              insert("A")),
         L"1 entity was",
         L"The reference of block \"a\" in \"B\" was left out: names of a table ignore case, and through "
         L"it the block \"A\" would contain itself.\n",
         3},
        {"from the merged block's contents",
         file("", block("X", insert("A")) + block("A", line()) + block("a", insert("X") + circle),
              insert("X")),
         L"2 entities were",
         L"The reference of block \"X\" in \"a\" was left out: names of a table ignore case, and through "
         L"it the block \"X\" would contain itself.\n",
         2},
        {"blocks that hold each other by names differing in case",
         file("", block("A", insert("a")) + block("a", insert("A")), insert("A")), nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearCommandLineText();
        std::unique_ptr<Database> db;
        DxfError err;
        if (!c.said) {
            EXPECT_EQ(readDxfBytes(c.dxf, db, &err), Status::invalidDxf);
            EXPECT_NE(err.message.find(L"contains itself through this reference"), std::wstring::npos)
                << narrow(err.message);
            continue;
        }
        std::unique_ptr<Database> back;
        openAndSaveAgain(c.dxf, merged(c.added) + c.said, db, back);
        if (!back) continue;
        for (Database* d : {db.get(), back.get()}) {
            const ObjectId a = d->blockId(L"A");
            EXPECT_EQ(entitiesOf<Entity>(*d, a).size(), c.inA);
            EXPECT_EQ(entitiesOf<Circle>(*d, a).size() + entitiesOf<Circle>(*d, d->blockId(L"X")).size(), 1u);
            // What model space shows ends: its extents are those of the line and the circle.
            ASSERT_EQ(d->updateExt(), Status::ok);
            EXPECT_TRUE(d->extmin().isEqualTo({-1, -1, 0})) << d->extmin().x << "," << d->extmin().y;
            EXPECT_TRUE(d->extmax().isEqualTo({1, 1, 0}));
        }
    }
}
