// Entities kept as their file groups, drawn and measured: which edges of a 3D face are drawn,
// what proxy graphics draw of records that state more than they hold, the box of a proxy that
// only writes a text, and kept entities whose block holds them; kept entities and dimensions
// moved (an explode by a move written to a file and read back, the groups a move changes).

#include "cad/block_reference.h"
#include "cad/database.h"
#include "cad/draw_context.h"
#include "cad/entities.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"
#include "cad/text.h"
#include "dxf_test_support.h"
#include "os/codepage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace cad;
using namespace cadtest;

namespace {

using Path = std::vector<Point3d>;

std::string u32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[std::size_t(k)] = char(v >> (8 * k));
    return s;
}

std::string reals(std::initializer_list<double> values) {
    std::string s;
    for (double v : values) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int k = 0; k < 8; ++k) s += char(bits >> (8 * k));
    }
    return s;
}

// One record of proxy graphics: its size (its own eight bytes counted; 0: the true size), its
// type, its data.
std::string record(std::uint32_t type, const std::string& data, std::uint32_t statedSize = 0) {
    return u32(statedSize ? statedSize : std::uint32_t(8 + data.size())) + u32(type) + data;
}

std::string graphics(const std::vector<std::string>& records) {
    std::string data;
    for (const std::string& r : records) data += r;
    return u32(std::uint32_t(data.size() + 8)) + u32(std::uint32_t(records.size())) + data;
}

// A proxy entity holding the graphics as the file gives them: their size, then their hex.
ProxyEntity* proxyWith(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::wstring hex;
    for (char c : bytes) {
        hex += wchar_t(digits[std::uint8_t(c) >> 4]);
        hex += wchar_t(digits[std::uint8_t(c) & 15]);
    }
    auto* p = new ProxyEntity;
    p->originalDxfName = L"ACAD_PROXY_ENTITY";
    p->groups = {{92, std::to_wstring(bytes.size())}, {310, hex}};
    return p;
}

// The polyline a record of type 6 draws from (0,0) to (1,1): what is drawn before a damaged
// record.
std::string soundPolyline() {
    return record(6, u32(2) + reals({0, 0, 0, 1, 1, 0}));
}

std::vector<Path> drawnPaths(Database& db, ObjectId id) {
    ObjectPtr<Entity> e(id, OpenMode::forRead);
    DrawContext ctx(&db);
    ctx.draw(*e);
    std::vector<Path> paths;
    for (const DrawPrimitive& p : ctx.primitives()) paths.push_back(p.points);
    return paths;
}

std::string describe(const std::vector<Path>& paths) {
    std::ostringstream s;
    for (const Path& p : paths) {
        s << "[";
        for (const Point3d& q : p) s << " (" << q.x << "," << q.y << "," << q.z << ")";
        s << " ] ";
    }
    return s.str();
}

bool samePaths(const std::vector<Path>& a, const std::vector<Path>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (std::size_t k = 0; k < a[i].size(); ++k)
            if (!a[i][k].isEqualTo(b[i][k], Tolerance{1e-9, 1e-9})) return false;
    }
    return true;
}

std::wstring hexHandle(ObjectId id) {
    std::wostringstream s;
    s << std::uppercase << std::hex << id.handle();
    return s.str();
}

} // namespace

// Bit k of group 70 hides the edge from corner k to the next; the others are drawn, each from
// its corner to the next. A face of three corners closes from its third corner to its first.
TEST(KeptEntities, ThreeDFaceDrawsTheEdgesItsFlagsLeaveVisible) {
    const Point3d a(0, 0, 0), b(10, 0, 0), c(10, 10, 0), d(0, 10, 0);
    struct Case {
        const char* flags;
        bool triangle;
        std::vector<Path> edges;
    };
    const Case cases[] = {
        {"0", false, {{a, b}, {b, c}, {c, d}, {d, a}}},
        {"2", false, {{a, b}, {c, d}, {d, a}}},
        {"8", false, {{a, b}, {b, c}, {c, d}}},
        {"5", false, {{b, c}, {d, a}}},
        {"15", false, {}},
        {"8", true, {{a, b}, {b, c}}},
        {"1", true, {{b, c}, {c, a}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.flags) + (k.triangle ? " triangle" : " quad"));
        Database db;
        auto* face = new ProxyEntity;
        face->originalDxfName = L"3DFACE";
        face->groups = {{100, L"AcDbFace"}, {10, L"0"}, {20, L"0"},  {30, L"0"},  {11, L"10"},
                        {21, L"0"},         {31, L"0"}, {12, L"10"}, {22, L"10"}, {32, L"0"}};
        if (!k.triangle)
            for (RawGroup g : {RawGroup{13, L"0"}, RawGroup{23, L"10"}, RawGroup{33, L"0"}})
                face->groups.push_back(g);
        face->groups.push_back({70, std::wstring(k.flags, k.flags + std::strlen(k.flags))});
        ObjectId id = append(db, face);
        std::vector<Path> drawn = drawnPaths(db, id);
        EXPECT_TRUE(samePaths(drawn, k.edges)) << describe(drawn);
    }
}

// A record that states more than it holds draws nothing of it, however large the count; the
// records before it are drawn. The same records stated soundly draw their shapes whole.
TEST(KeptEntities, ProxyGraphicsDrawNothingOfARecordStatingMoreThanItHolds) {
    const Path line{{0, 0, 0}, {1, 1, 0}};
    struct Case {
        const char* name;
        std::string record;
        std::vector<Path> more; // drawn after the sound polyline
    };
    const std::vector<Case> cases = {
        {"record size past the data", record(6, u32(2) + reals({5, 5, 0, 6, 6, 0}), 1000), {}},
        {"polyline of 2^32 - 1 points holding one", record(6, u32(0xFFFFFFFF) + reals({1, 2, 3})), {}},
        {"mesh of no rows and 2^32 - 1 columns", record(8, u32(0) + u32(0xFFFFFFFF)), {}},
        {"mesh of 2^32 - 1 rows and no columns", record(8, u32(0xFFFFFFFF) + u32(0)), {}},
        {"mesh of 3 x 2 holding 2 x 2",
         record(8, u32(3) + u32(2) + reals({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0})),
         {}},
        {"shell whose face list runs past the data",
         record(9, u32(3) + reals({0, 0, 0, 4, 0, 0, 0, 4, 0}) + u32(0x7FFFFFFF) + u32(3) + u32(0) + u32(1) +
                       u32(2)),
         {}},
        {"text without its end", record(10, reals({0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1, 0}) + "AB"), {}},
        {"mesh of 2 x 3",
         record(8, u32(2) + u32(3) + reals({0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0})),
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
          {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}},
          {{0, 0, 0}, {0, 1, 0}},
          {{1, 0, 0}, {1, 1, 0}},
          {{2, 0, 0}, {2, 1, 0}}}},
        {"shell of one triangle",
         record(9, u32(3) + reals({0, 0, 0, 4, 0, 0, 0, 4, 0}) + u32(4) + u32(3) + u32(0) + u32(1) + u32(2)),
         {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database db;
        ObjectId id = append(db, proxyWith(graphics({soundPolyline(), c.record})));
        std::vector<Path> expected{line};
        expected.insert(expected.end(), c.more.begin(), c.more.end());
        std::vector<Path> drawn = drawnPaths(db, id);
        EXPECT_TRUE(samePaths(drawn, expected)) << describe(drawn);
    }
}

// Proxy graphics that only write a text are measured around the text as a text entity
// measures it: its characters' advances along, its height up, its slant, and the ink of its
// glyphs beyond them (ideographs reach below the baseline and above the capitals).
TEST(KeptEntities, ProxyWhoseOnlyGraphicsIsATextIsMeasuredAroundIt) {
    struct Case {
        std::wstring text;
        double oblique;
    };
    const Case cases[] = {{L"MWMW", 0.0}, {L"\u56fe\u7eb8\u76ee\u5f55", 0.0}, {L"ABC", 0.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oblique);
        // The string in the file's code page, ended by a zero and padded to four bytes.
        std::string s = os::toAnsi(c.text);
        s += '\0';
        s.append((4 - s.size() % 4) % 4, '\0');
        // At (100, 200) along x, 10 high, width factor 1.
        Database db;
        ObjectId id = append(
            db,
            proxyWith(graphics({record(10, reals({100, 200, 0, 0, 0, 1, 1, 0, 0, 10, 1, c.oblique}) + s)})));
        ObjectPtr<Entity> e(id, OpenMode::forRead);
        Extents3d ext;
        ASSERT_EQ(e->getGeomExtents(ext), Status::ok);
        const double width = textWidth(c.text, 10, 1), slant = 10 * std::tan(c.oblique);
        // The advance box, and past it at most a fifth of the height.
        const TextInk ink = textInk(c.text);
        EXPECT_NEAR(ext.minPoint().y, 200 + 10 * ink.bottom, 1e-9);
        EXPECT_NEAR(ext.maxPoint().y, 200 + 10 * ink.top, 1e-9);
        EXPECT_LE(ext.minPoint().x, 100 + 1e-9);
        EXPECT_GE(ext.minPoint().x, 98);
        EXPECT_LE(ext.minPoint().y, 200);
        EXPECT_GE(ext.minPoint().y, 198);
        EXPECT_GE(ext.maxPoint().x, 100 + width + slant - 1e-9);
        EXPECT_LE(ext.maxPoint().x, 102 + width + slant);
        EXPECT_GE(ext.maxPoint().y, 210);
        EXPECT_LE(ext.maxPoint().y, 212);
    }
}

// A kept entity whose block holds it (the space drawn) or is already being drawn through a kept
// entity does not draw it again: made in code, where no reader refused them, three multileaders
// whose content is model space draw nothing of it, and a table in block A naming block B, which
// holds a reference of A, draws B once.
TEST(KeptEntities, KeptEntitiesWhoseBlockHoldsThemDrawItOnce) {
    auto multileader = [](ObjectId block) {
        auto* m = new ProxyEntity;
        m->originalDxfName = L"MULTILEADER";
        m->groups = {{300, L"CONTEXT_DATA{"},
                     {296, L"1"},
                     {341, hexHandle(block)},
                     {15, L"0"},
                     {25, L"0"},
                     {35, L"0"},
                     {301, L"}"}};
        return m;
    };
    {
        Database db;
        append(db, new Line({0, 0, 0}, {1, 0, 0}));
        for (int k = 0; k < 3; ++k) append(db, multileader(db.modelSpaceId()));
        NestingBudget budget(L"the drawing");
        DrawContext ctx(&db);
        for (Entity* e : entitiesOf<Entity>(db, db.modelSpaceId())) ctx.draw(*e);
        EXPECT_EQ(ctx.primitives().size(), 1u);
        ASSERT_EQ(db.updateExt(), Status::ok);
        EXPECT_EQ(db.extmax(), Point3d(1, 0, 0));
    }
    {
        Database db;
        ObjectId a, b;
        {
            ObjectPtr<BlockTable> t(db.blockTableId(), OpenMode::forWrite);
            for (auto [name, id] : {std::pair{L"A", &a}, std::pair{L"B", &b}}) {
                auto* r = new BlockTableRecord;
                r->setName(name);
                ASSERT_EQ(t->add(*id, r), Status::ok);
                r->close();
            }
        }
        auto* table = new ProxyEntity;
        table->originalDxfName = L"ACAD_TABLE";
        table->groups = {{100, L"AcDbBlockReference"}, {2, L"B"}, {10, L"0"}, {20, L"5"}, {30, L"0"}};
        append(db, table, a);
        append(db, new Line({0, 0, 0}, {1, 0, 0}), b);
        auto* back = new BlockReference;
        ASSERT_EQ(back->setBlockTableRecord(a), Status::ok);
        append(db, back, b);
        auto* top = new BlockReference;
        ASSERT_EQ(top->setBlockTableRecord(a), Status::ok);
        ObjectId id = append(db, top);
        std::vector<Path> drawn = drawnPaths(db, id);
        EXPECT_TRUE(samePaths(drawn, {{{0, 5, 0}, {1, 5, 0}}})) << describe(drawn);
    }
}

namespace {

// What the entities of a space draw, one list of paths for each, in the space's order.
std::vector<std::vector<Path>> drawnEntities(Database& db, ObjectId space) {
    std::vector<std::vector<Path>> out;
    for (Entity* e : entitiesOf<Entity>(db, space)) out.push_back(drawnPaths(db, e->objectId()));
    return out;
}

std::vector<Path> moved(std::vector<Path> paths, const Vector3d& by) {
    for (Path& p : paths)
        for (Point3d& q : p) q = q + by;
    return paths;
}

} // namespace

// A frame's contents of every kind a drawing file keeps as its groups or a dimension (each kind
// of dimension with its picture, a leader, multileaders with text and with a block, a trace, a
// 3D face), written out with a base point, inserted as a block of a new drawing and its
// reference at the origin exploded, as the split without blocks writes them: the file read back
// draws each entity where the source draws it, moved by the base point, and names a picture of
// its own for each dimension, so that other readers place it there too.
TEST(KeptEntities, EveryKindExplodedByAMoveIsWrittenWhereItIsDrawn) {
    std::ifstream in(std::string(LUMETA_FIXTURES) + "/split/dims.dxf", std::ios::binary);
    std::unique_ptr<Database> source = readOpening(std::string(std::istreambuf_iterator<char>(in), {}));
    ASSERT_TRUE(source);
    std::vector<ObjectId> ids;
    for (Entity* e : entitiesOf<Entity>(*source, source->modelSpaceId())) ids.push_back(e->objectId());
    const std::vector<std::vector<Path>> before = drawnEntities(*source, source->modelSpaceId());
    ASSERT_GE(before.size(), 20u);

    const Point3d base(210, 148.5, 0);
    std::unique_ptr<Database> written;
    ASSERT_EQ(source->wblock(written, ids, base), Status::ok);
    Database target;
    ObjectId content;
    ASSERT_EQ(target.insert(content, L"CONTENT", written.get(), true), Status::ok);
    {
        ObjectPtr<BlockTableRecord> model(target.modelSpaceId(), OpenMode::forWrite);
        BlockReference reference(Point3d(0, 0, 0), content);
        ASSERT_EQ(reference.explodeToSpace(model.get()), Status::ok);
    }
    std::string bytes;
    ASSERT_EQ(writeDxfBytes(target, bytes, 25), Status::ok);
    std::unique_ptr<Database> back = readOpening(bytes);
    ASSERT_TRUE(back);

    const std::vector<Entity*> entities = entitiesOf<Entity>(*back, back->modelSpaceId());
    const std::vector<std::vector<Path>> after = drawnEntities(*back, back->modelSpaceId());
    ASSERT_EQ(after.size(), before.size());
    std::set<std::wstring> kinds, pictures;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::wstring kind = entities[i]->isA()->dxfName() == L"ACAD_PROXY_ENTITY"
                                      ? static_cast<ProxyEntity*>(entities[i])->originalDxfName
                                      : entities[i]->isA()->dxfName();
        kinds.insert(kind);
        SCOPED_TRACE(os::toUtf8(kind));
        EXPECT_FALSE(before[i].empty());
        EXPECT_TRUE(samePaths(after[i], moved(before[i], Point3d() - base))) << describe(after[i]);
        if (auto* d = dynamic_cast<Dimension*>(entities[i])) {
            auto* block = dynamic_cast<BlockTableRecord*>(back->peek(d->dimBlockId()));
            ASSERT_NE(block, nullptr);
            EXPECT_TRUE(pictures.insert(block->getName()).second) << os::toUtf8(block->getName());
            EXPECT_EQ(d->blockInsertion, Point3d(0, 0, 0));
        }
    }
    for (const wchar_t* kind :
         {L"DIMENSION", L"ARC_DIMENSION", L"LEADER", L"MULTILEADER", L"TRACE", L"3DFACE"})
        EXPECT_EQ(kinds.count(kind), 1u) << os::toUtf8(kind);
    EXPECT_EQ(pictures.size(), 7u);
}

// What a move does to the groups of the kinds kept as groups: points move, directions, scales and
// sizes stay, the proxy graphics are drawn moved; a turn is taken by the kinds drawn from points
// alone and refused by the others, which stay as they were.
TEST(KeptEntities, MoveChangesPointsOnlyAndATurnIsTakenByThePointKindsAlone) {
    const Vector3d by(100, -50, 0);
    struct Case {
        const wchar_t* kind;
        RawGroups groups;
        RawGroups movedGroups;
        bool turns;
    };
    const std::vector<Case> cases = {
        {L"LEADER",
         {{10, L"1.0"}, {20, L"2.0"}, {30, L"0.0"}, {211, L"1.0"}, {221, L"0.0"}, {231, L"0.0"}},
         {{10, L"101.0"}, {20, L"-48.0"}, {30, L"0.0"}, {211, L"1.0"}, {221, L"0.0"}, {231, L"0.0"}},
         false},
        {L"MULTILEADER",
         {{270, L"2"},
          {300, L"CONTEXT_DATA{"},
          {10, L"1.0"},
          {20, L"1.0"},
          {30, L"0.0"},
          {11, L"0.0"},
          {21, L"0.0"},
          {31, L"1.0"},
          {12, L"2.0"},
          {22, L"2.0"},
          {32, L"0.0"},
          {13, L"1.0"},
          {23, L"0.0"},
          {33, L"0.0"},
          {110, L"0.0"},
          {120, L"0.0"},
          {130, L"0.0"},
          {302, L"LEADER{"},
          {10, L"3.0"},
          {20, L"3.0"},
          {30, L"0.0"},
          {11, L"1.0"},
          {21, L"0.0"},
          {31, L"0.0"},
          {304, L"LEADER_LINE{"},
          {10, L"4.0"},
          {20, L"4.0"},
          {30, L"0.0"},
          {305, L"}"},
          {303, L"}"},
          {301, L"}"},
          {10, L"1.0"},
          {20, L"1.0"},
          {30, L"1.0"}},
         {{270, L"2"},
          {300, L"CONTEXT_DATA{"},
          {10, L"101.0"},
          {20, L"-49.0"},
          {30, L"0.0"},
          {11, L"0.0"},
          {21, L"0.0"},
          {31, L"1.0"},
          {12, L"102.0"},
          {22, L"-48.0"},
          {32, L"0.0"},
          {13, L"1.0"},
          {23, L"0.0"},
          {33, L"0.0"},
          {110, L"100.0"},
          {120, L"-50.0"},
          {130, L"0.0"},
          {302, L"LEADER{"},
          {10, L"103.0"},
          {20, L"-47.0"},
          {30, L"0.0"},
          {11, L"1.0"},
          {21, L"0.0"},
          {31, L"0.0"},
          {304, L"LEADER_LINE{"},
          {10, L"104.0"},
          {20, L"-46.0"},
          {30, L"0.0"},
          {305, L"}"},
          {303, L"}"},
          {301, L"}"},
          {10, L"1.0"},
          {20, L"1.0"},
          {30, L"1.0"}},
         false},
        {L"TOLERANCE",
         {{3, L"Standard"},
          {10, L"1.0"},
          {20, L"2.0"},
          {30, L"0.0"},
          {11, L"1.0"},
          {21, L"0.0"},
          {31, L"0.0"}},
         {{3, L"Standard"},
          {10, L"101.0"},
          {20, L"-48.0"},
          {30, L"0.0"},
          {11, L"1.0"},
          {21, L"0.0"},
          {31, L"0.0"}},
         false},
        {L"TRACE",
         {{10, L"0.0"}, {20, L"0.0"}, {30, L"0.0"}, {11, L"1.0"}, {21, L"0.0"}, {31, L"0.0"}},
         {{10, L"100.0"}, {20, L"-50.0"}, {30, L"0.0"}, {11, L"101.0"}, {21, L"-50.0"}, {31, L"0.0"}},
         true},
        {L"XLINE",
         {{10, L"0.0"}, {20, L"0.0"}, {30, L"0.0"}, {11, L"1.0"}, {21, L"0.0"}, {31, L"0.0"}},
         {{10, L"100.0"}, {20, L"-50.0"}, {30, L"0.0"}, {11, L"1.0"}, {21, L"0.0"}, {31, L"0.0"}},
         true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(os::toUtf8(k.kind));
        ProxyEntity e;
        e.originalDxfName = k.kind;
        e.groups = k.groups;
        Entity* copy = nullptr;
        ASSERT_EQ(e.getTransformedCopy(Matrix3d::translation(by), copy), Status::ok);
        std::unique_ptr<Entity> held(copy);
        EXPECT_EQ(static_cast<ProxyEntity*>(copy)->groups, k.movedGroups);
        const Status turned = e.getTransformedCopy(Matrix3d::rotation(0.5, Vector3d::zAxis()), copy);
        EXPECT_EQ(turned == Status::ok, k.turns);
        if (turned == Status::ok) delete copy;
    }
    // Proxy graphics ahead of a kind's groups are drawn moved with it.
    ProxyEntity face;
    face.originalDxfName = L"3DFACE";
    face.groups = std::unique_ptr<ProxyEntity>(proxyWith(graphics({soundPolyline()})))->groups;
    for (RawGroup g : {RawGroup{10, L"0"}, RawGroup{20, L"0"}, RawGroup{11, L"0"}, RawGroup{21, L"0"}})
        face.groups.push_back(g);
    Entity* copy = nullptr;
    ASSERT_EQ(face.getTransformedCopy(Matrix3d::translation(by), copy), Status::ok);
    auto* graphicsOnly = static_cast<ProxyEntity*>(copy);
    graphicsOnly->originalDxfName = L"ACAD_PROXY_ENTITY";
    Database db;
    const std::vector<Path> drawn = drawnPaths(db, append(db, graphicsOnly));
    EXPECT_TRUE(samePaths(drawn, {{{100, -50, 0}, {101, -49, 0}}})) << describe(drawn);
}
