// Sheets drawn as the host draws them: the draw order of a sort table, the clips of block
// references and viewports, points by the drawing's point style, and dashes laid along the
// true length of a curve. Each is read back from the plotted picture.

#include "plot_test_support.h"

#include "cad/hatch.h"
#include "cad/spatial_index.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

using namespace cad;

namespace {

std::wstring hex(Handle h) {
    wchar_t buf[24];
    std::swprintf(buf, 24, L"%llX", static_cast<unsigned long long>(h));
    return buf;
}

class DrawnAsHost : public plottest::A1PictureTest {
protected:
    // The pixel of a drawing point in such a picture (its printable area lies 3 pixels in).
    static int column(double x) { return int(std::floor(3 + x)); }
    static int row(double y) { return int(std::floor(600 - 3 - y)); }
    static unsigned at(const plottest::Picture& pic, double x, double y) { return pic.pixel(column(x), row(y)); }
    static bool inked(unsigned p) {
        return plottest::alpha(p) > 0 && (plottest::red(p) < 200 || plottest::green(p) < 200 || plottest::blue(p) < 200);
    }
    // Ink within a pixel of a drawing point.
    static bool inkedNear(const plottest::Picture& pic, double x, double y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (inked(pic.pixel(column(x) + dx, row(y) + dy))) return true;
        return false;
    }
    static int blueCount(const plottest::Picture& pic) { return pic.count([](unsigned p) { return plottest::isBlue(p); }); }

    // A solid hatch over a box, in a colour.
    static Hatch* solid(double x0, double y0, double x1, double y1, int color) {
        auto* h = new Hatch;
        h->setPattern(Hatch::PatternType::predefined, L"SOLID");
        h->appendLoop(1, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {0, 0, 0, 0});
        h->setColorIndex(color);
        return h;
    }
    Handle handleOf(ObjectId id) const { return db_->peek(id)->handle(); }
    template <class T> T* peekAs(ObjectId id) const { return dynamic_cast<T*>(db_->peek(id)); }

    // Gives a block (a space) a sort table of these groups (331 and 5 pairs, damaged or not).
    void sortTable(ObjectId blockId, const RawGroups& pairs) {
        runAsCommand([&] {
            ObjectPtr<BlockTableRecord> block(blockId, OpenMode::forWrite);
            ASSERT_TRUE(block);
            ASSERT_EQ(block->createExtensionDictionary(), Status::ok);
            ObjectPtr<Dictionary> ext(block->extensionDictionary(), OpenMode::forWrite);
            auto* table = new RawObject;
            table->dxfName = L"SORTENTSTABLE";
            table->groups = {{100, L"AcDbSortentsTable"}, {330, hex(block->handle())}};
            table->groups.insert(table->groups.end(), pairs.begin(), pairs.end());
            ObjectId id;
            ASSERT_EQ(ext->setAt(L"ACAD_SORTENTS", table, id), Status::ok);
            table->close();
        });
    }
    // Saves the drawing and opens the file as the current document.
    void reopen(const std::wstring& name) {
        const std::wstring path = L"C:\\Out\\" + name;
        ASSERT_EQ(db_->saveAs(path), Status::ok);
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(path, doc_, &message), Status::ok) << os::toUtf8(message);
        db_ = doc_->database();
    }
    // Clips a reference by a ring given in the coordinates of its owner (the world for a
    // reference of model space), as the host's clip does; inverted shows the outside.
    void clip(ObjectId refId, const std::vector<Point2d>& ring, bool inverted) {
        runAsCommand([&] {
            ObjectPtr<BlockReference> ref(refId, OpenMode::forWrite);
            ASSERT_TRUE(ref);
            ASSERT_EQ(ref->createExtensionDictionary(), Status::ok);
            ObjectPtr<Dictionary> ext(ref->extensionDictionary(), OpenMode::forWrite);
            auto* filters = new Dictionary;
            ObjectId filtersId;
            ASSERT_EQ(ext->setAt(L"ACAD_FILTER", filters, filtersId), Status::ok);
            auto* f = new SpatialFilter;
            f->boundary = ring;
            f->inverted = inverted;
            f->inverseBlockTransform = ref->blockTransform().inverse();
            ObjectId id;
            ASSERT_EQ(filters->setAt(L"SPATIAL", f, id), Status::ok);
            f->close();
            filters->close();
        });
    }
    // The DWF device installed; the canonical name of its paper "KX_A1" (empty: none).
    std::wstring installDwfOnA1() {
        installDevice("dwf_red.pc3", L"K_DWF.pc3", "dwf.pmp", L"K_DWF.pmp");
        DeviceInfo device;
        EXPECT_EQ(findPlotDevice(L"K_DWF.pc3", device), Status::ok);
        const MediaInfo* a1 = device.findMediaByAnyName(L"KX_A1");
        return a1 ? a1->canonicalName : std::wstring();
    }
    void enableClip(ObjectId refId, bool enabled) {
        runAsCommand([&] {
            ObjectPtr<SpatialFilter> f(static_cast<BlockReference*>(db_->peek(refId))->spatialFilterId(),
                                       OpenMode::forWrite);
            ASSERT_TRUE(f);
            f->enabled = enabled;
        });
    }
};

int occurrences(const std::wstring& text, const std::wstring& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::wstring::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A red line under a blue solid hatch in the file's order; the sort table, kept through a save
// and read back, decides which shows where they cross, and the selection sees that order.
TEST_F(DrawnAsHost, TheSortTableOrdersSpacesAndBlocksAndADamagedOneIsNamedOnce) {
    struct Case {
        const char* name;
        bool table;      // a sort table that puts the line over the hatch
        bool damaged;    // with entries naming no entity, and the line again
        bool lineOnTop;  // what the plot shows
    };
    const Case cases[] = {
        {"no table", false, false, false},
        {"line sorted in front", true, false, true},
        {"damaged table", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc_ = docManager().newDocument();
        db_ = doc_->database();
        auto* l = new Line(Point3d(100, 300, 0), Point3d(400, 300, 0));
        l->setColorIndex(1);
        l->setLineWeight(200);
        ObjectId lineId = add(l);
        ObjectId hatchId = add(solid(200, 200, 300, 400, 5));
        if (c.table) {
            RawGroups pairs = {{331, hex(handleOf(lineId))}, {5, hex(handleOf(hatchId))},
                               {331, hex(handleOf(hatchId))}, {5, hex(handleOf(lineId))}};
            if (c.damaged)
                pairs.insert(pairs.end(), {{331, L"FFFFF"}, {5, L"1"}, {331, hex(handleOf(lineId))}, {5, L"2"}});
            sortTable(db_->modelSpaceId(), pairs);
        }
        const std::wstring file = std::wstring(L"order_") + (c.table ? L"t" : L"n") + (c.damaged ? L"d" : L"") + L".dxf";
        clearCommandLineText();
        reopen(file);
        EXPECT_EQ(occurrences(commandLineText(), L"The draw order of block \"*Model_Space\""), c.damaged ? 1 : 0)
            << os::toUtf8(commandLineText());
        auto pic = plotPng(file + L".png");
        const unsigned crossing = at(*pic, 250, 300);
        EXPECT_EQ(plottest::isRed(crossing), c.lineOnTop);
        EXPECT_EQ(plottest::isBlue(crossing), !c.lineOnTop);
        // The selection sees the drawing order.
        SpatialIndex index(db_, db_->modelSpaceId());
        std::vector<ObjectId> seen = index.crossing({240, 290}, {260, 310});
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(peekAs<Line>(seen.back()) != nullptr, c.lineOnTop);
    }
}

// The host's DRAWORDER on a drawing with a sort table rewrites the table: the order it sets is
// what is drawn, and stays after a save.
TEST_F(DrawnAsHost, DrawOrderRewritesTheSortTable) {
    auto* l = new Line(Point3d(100, 300, 0), Point3d(400, 300, 0));
    l->setColorIndex(1);
    l->setLineWeight(200);
    ObjectId lineId = add(l);
    ObjectId hatchId = add(solid(200, 200, 300, 400, 5));
    sortTable(db_->modelSpaceId(), {{331, hex(handleOf(lineId))}, {5, hex(handleOf(hatchId))},
                                    {331, hex(handleOf(hatchId))}, {5, hex(handleOf(lineId))}});
    runAsCommand([&] {
        SelectionSet ss;
        ss.add(lineId);
        command({CommandArg::str(L"_DRAWORDER"), CommandArg::ss(ss), CommandArg::enter(), CommandArg::str(L"B")});
    });
    reopen(L"back.dxf");
    EXPECT_TRUE(plottest::isBlue(at(*plotPng(L"back.png"), 250, 300)));
}

// A door block whose wipeout comes after the wall in the block: sorted under the wall by the
// block's own sort table, the wipeout no longer hides it.
TEST_F(DrawnAsHost, AWipeoutSortedUnderTheWallOfItsBlockShowsTheWall) {
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "file order");
        doc_ = docManager().newDocument();
        db_ = doc_->database();
        auto* wall = new Line(Point3d(0, 50, 0), Point3d(200, 50, 0));
        wall->setColorIndex(1);
        wall->setLineWeight(200);
        auto* wipeout = new Wipeout;
        ASSERT_EQ(wipeout->setBoundary({{20, 0, 0}, {180, 0, 0}, {180, 100, 0}, {20, 100, 0}, {20, 0, 0}}),
                  Status::ok);
        ObjectId door = block(L"DOOR", {wall, wipeout});
        if (sorted) {
            auto* rec = peekAs<BlockTableRecord>(door);
            ObjectId wallId = rec->allEntityIds()[0], wipeoutId = rec->allEntityIds()[1];
            sortTable(door, {{331, hex(handleOf(wipeoutId))}, {5, hex(handleOf(wallId))},
                             {331, hex(handleOf(wallId))}, {5, hex(handleOf(wipeoutId))}});
        }
        add(new BlockReference(Point3d(300, 250, 0), door));
        reopen(sorted ? L"door_sorted.dxf" : L"door.dxf");
        auto pic = plotPng(sorted ? L"door_sorted.png" : L"door.png");
        EXPECT_TRUE(plottest::isRed(at(*pic, 310, 300)));
        EXPECT_EQ(plottest::isRed(at(*pic, 400, 300)), sorted);
    }
}

// A block of a blue square 100 x 100, referenced in ways that turn, scale and nest it, clipped
// by rectangles and polygons, also inverted: the plot shows the clip's share of the square.
TEST_F(DrawnAsHost, BlockClipsPlotTheirShareOfTheReference) {
    ObjectId square = block(L"SQUARE", {solid(0, 0, 100, 100, 5)});
    // The inner reference of a nested block: the square at (50, 50) in the block, clipped there
    // to its left half.
    ObjectId nest = block(L"NEST", {new BlockReference(Point3d(50, 50, 0), square)});
    struct Case {
        const char* name;
        ObjectId block;
        Point3d position;
        double rotation, scale;
        std::vector<Point2d> ring; // in world coordinates (empty: the nested case)
        bool inverted;
        double share;
    };
    const Case cases[] = {
        {"rectangle", square, {100, 100, 0}, 0.0, 2.0, {{100, 100}, {200, 300}}, false, 0.5},
        {"rectangle inverted", square, {100, 100, 0}, 0.0, 2.0, {{100, 100}, {200, 300}}, true, 0.5},
        {"quarter", square, {100, 100, 0}, 0.0, 2.0, {{100, 100}, {200, 200}}, false, 0.25},
        {"triangle", square, {100, 100, 0}, 0.0, 2.0, {{100, 100}, {300, 100}, {100, 300}}, false, 0.5},
        {"triangle inverted", square, {100, 100, 0}, 0.0, 2.0, {{100, 100}, {300, 100}, {100, 300}}, true, 0.5},
        // Turned by 30 degrees and scaled by 1.5 about (400, 200): its lower half by a quadrangle.
        {"turned and scaled", square, {400, 200, 0}, std::numbers::pi / 6, 1.5,
         {{400, 200}, {400 + 150 * std::cos(std::numbers::pi / 6), 200 + 150 * std::sin(std::numbers::pi / 6)},
          {400 + 150 * std::cos(std::numbers::pi / 6) - 75 * std::sin(std::numbers::pi / 6),
           200 + 150 * std::sin(std::numbers::pi / 6) + 75 * std::cos(std::numbers::pi / 6)},
          {400 - 75 * std::sin(std::numbers::pi / 6), 200 + 75 * std::cos(std::numbers::pi / 6)}},
         false, 0.5},
        {"nested, turned a quarter", nest, {500, 100, 0}, std::numbers::pi / 2, 2.0, {}, false, 0.5},
    };
    ObjectId inner = peekAs<BlockTableRecord>(nest)->allEntityIds()[0];
    clip(inner, {{50, 50}, {100, 150}}, false);
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ref = new BlockReference(c.position, c.block);
        ref->setRotation(c.rotation);
        ref->setScaleFactors({c.scale, c.scale, c.scale});
        ObjectId refId = add(ref);
        const std::wstring name = L"clip" + std::to_wstring(++k);
        if (c.ring.empty()) enableClip(inner, false);
        const int whole = blueCount(*plotPng(name + L"_whole.png"));
        ASSERT_GT(whole, 10000);
        if (c.ring.empty())
            enableClip(inner, true);
        else
            clip(refId, c.ring, c.inverted);
        const int clipped = blueCount(*plotPng(name + L".png"));
        EXPECT_NEAR(double(clipped) / whole, c.share, 0.03) << clipped << " of " << whole;
        runAsCommand([&] {
            ObjectPtr<BlockReference> r(refId, OpenMode::forWrite);
            r->erase();
        });
    }
}

// An inverted clip as the host files it: the filter's own boundary is a ring around the block
// (drawn as it stands, it shows everything) and the hole lies in the xrecord
// ACAD_INVERTEDCLIP_ROUNDTRIP of the filter's extension dictionary. Saved and opened again, the
// reference shows its square with a C-shaped hole; data that gives no hole is said in a line,
// and the filter's own boundary clips.
TEST_F(DrawnAsHost, AConcaveInvertedClipCutsItsHole) {
    // The C in the world (the clip's coordinates): the reference stands at (100, 50).
    const std::vector<Point2d> c = {{200, 150}, {400, 150}, {400, 200}, {250, 200},
                                    {250, 300}, {400, 300}, {400, 350}, {200, 350}};
    struct Cell {
        int code;
        Point2d point; // of a 10 group; a 70 or 90 group holds point.x
    };
    auto ring = [&](std::vector<Cell> before, bool closed) {
        for (const Point2d& q : c) before.push_back({10, q});
        if (closed) before.push_back({10, c.front()});
        return before;
    };
    struct Case {
        const char* name;
        std::vector<Cell> data;
        bool cut;
    };
    const Case cases[] = {
        {"the ring's points", ring({}, false), true},
        {"a count and the ring closed", ring({{90, {8, 0}}}, true), true},
        {"one point", {{90, {1, 0}}, {10, c.front()}}, false},
        {"no points", {{70, {1, 0}}}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        doc_ = docManager().newDocument();
        db_ = doc_->database();
        const ObjectId square = block(L"SQUARE", {solid(0, 0, 400, 400, 5)});
        const ObjectId refId = add(new BlockReference(Point3d(100, 50, 0), square));
        clip(refId, {{-1000, -1000}, {2000, -1000}, {2000, 2000}, {-1000, 2000}}, false);
        runAsCommand([&] {
            ObjectPtr<SpatialFilter> f(static_cast<BlockReference*>(db_->peek(refId))->spatialFilterId(),
                                       OpenMode::forWrite);
            ASSERT_TRUE(f);
            ASSERT_EQ(f->createExtensionDictionary(), Status::ok);
            ObjectPtr<Dictionary> ext(f->extensionDictionary(), OpenMode::forWrite);
            ResBuf* head = nullptr;
            ResBuf** tail = &head;
            for (const Cell& cell : k.data) {
                *tail = cell.code == 10 ? newRbPoint(10, Point3d(cell.point.x, cell.point.y, 0))
                                        : newRbInt(cell.code, std::int64_t(cell.point.x));
                tail = &(*tail)->next;
            }
            auto* x = new Xrecord;
            ASSERT_EQ(x->setFromRbChain(head), Status::ok);
            releaseChain(head);
            ObjectId id;
            ASSERT_EQ(ext->setAt(L"ACAD_INVERTEDCLIP_ROUNDTRIP", x, id), Status::ok);
            x->close();
        });
        clearCommandLineText();
        reopen(L"inverted.dxf");
        EXPECT_EQ(occurrences(commandLineText(), L"The inverted clip of a reference of block \"SQUARE\" gives no "
                                                 L"boundary in its ACAD_INVERTEDCLIP_ROUNDTRIP"),
                  k.cut ? 0 : 1)
            << os::toUtf8(commandLineText());
        auto pic = plotPng(L"inverted.png");
        // In the C's spine and arms: cut; in its mouth and around it: the square.
        for (auto [x, y] : {std::pair{225.0, 250.0}, {300.0, 175.0}, {300.0, 325.0}})
            EXPECT_EQ(plottest::isBlue(at(*pic, x, y)), !k.cut) << x << "," << y;
        for (auto [x, y] : {std::pair{325.0, 250.0}, {150.0, 100.0}, {450.0, 400.0}})
            EXPECT_TRUE(plottest::isBlue(at(*pic, x, y))) << x << "," << y;
        // The xrecord is saved again as it was read.
        ASSERT_EQ(db_->saveAs(L"C:\\Out\\inverted_again.dxf"), Status::ok);
        const std::string saved = slurp(L"C:\\Out\\inverted_again.dxf");
        EXPECT_NE(saved.find("ACAD_INVERTEDCLIP_ROUNDTRIP"), std::string::npos);
    }
}

// Groups of a drawing file: code and value on two lines.
std::string groups(std::initializer_list<std::pair<int, std::string>> pairs) {
    std::string s;
    for (const auto& [code, value] : pairs) s += std::to_string(code) + "\n" + value + "\n";
    return s;
}

std::string pointGroups(int code, const std::vector<Point2d>& ring, bool withZ) {
    std::string s;
    for (const Point2d& p : ring) {
        s += groups({{code, std::to_string(p.x)}, {code + 10, std::to_string(p.y)}});
        if (withZ) s += groups({{code + 20, "0.0"}});
    }
    return s;
}

// An inverted clip as the host writes it: block SQUARE (a blue solid over (0, 0)-(400, 400)
// and its outline), a reference of it at (100, 50) whose filter holds `ring` (in the world) and,
// unless the key is empty, an extension dictionary with an xrecord of that key holding `data`.
std::string hostInvertedClip(const std::vector<Point2d>& ring, const std::string& key,
                             const std::string& data) {
    std::string square = groups({{0, "SOLID"},
                                 {8, "0"},
                                 {62, "5"},
                                 {10, "0"},
                                 {20, "0"},
                                 {11, "400"},
                                 {21, "0"},
                                 {12, "0"},
                                 {22, "400"},
                                 {13, "400"},
                                 {23, "400"}});
    const int edges[4][4] = {{0, 0, 400, 0}, {400, 0, 400, 400}, {400, 400, 0, 400}, {0, 400, 0, 0}};
    for (const auto& e : edges)
        square += groups({{0, "LINE"},
                          {8, "0"},
                          {62, "5"},
                          {10, std::to_string(e[0])},
                          {20, std::to_string(e[1])},
                          {11, std::to_string(e[2])},
                          {21, std::to_string(e[3])}});
    std::string s = groups({{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {0, "ENDSEC"}});
    s += groups(
             {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "SQUARE"}, {70, "0"}, {10, "0"}, {20, "0"}}) +
         square + groups({{0, "ENDBLK"}, {0, "ENDSEC"}});
    s += groups({{0, "SECTION"},
                 {2, "ENTITIES"},
                 {0, "INSERT"},
                 {5, "30"},
                 {102, "{ACAD_XDICTIONARY"},
                 {360, "31"},
                 {102, "}"},
                 {100, "AcDbEntity"},
                 {8, "0"},
                 {100, "AcDbBlockReference"},
                 {2, "SQUARE"},
                 {10, "100"},
                 {20, "50"},
                 {0, "ENDSEC"}});
    s += groups({{0, "SECTION"},
                 {2, "OBJECTS"},
                 {0, "DICTIONARY"},
                 {5, "C"},
                 {330, "0"},
                 {100, "AcDbDictionary"},
                 {0, "DICTIONARY"},
                 {5, "31"},
                 {330, "30"},
                 {100, "AcDbDictionary"},
                 {280, "1"},
                 {3, "ACAD_FILTER"},
                 {360, "32"},
                 {0, "DICTIONARY"},
                 {5, "32"},
                 {330, "31"},
                 {100, "AcDbDictionary"},
                 {280, "1"},
                 {3, "SPATIAL"},
                 {360, "33"},
                 {0, "SPATIAL_FILTER"},
                 {5, "33"}});
    if (!key.empty()) s += groups({{102, "{ACAD_XDICTIONARY"}, {360, "34"}, {102, "}"}});
    s += groups(
        {{330, "32"}, {100, "AcDbFilter"}, {100, "AcDbSpatialFilter"}, {70, std::to_string(ring.size())}});
    s += pointGroups(10, ring, false);
    s += groups({{210, "0"},
                 {220, "0"},
                 {230, "1"},
                 {11, "0"},
                 {21, "0"},
                 {31, "0"},
                 {71, "1"},
                 {72, "0"},
                 {73, "0"}});
    // The inverse of the reference's transform (a move by (100, 50)), then the clip's own.
    for (double v : {1, 0, 0, -100, 0, 1, 0, -50, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0})
        s += groups({{40, std::to_string(v)}});
    if (!key.empty())
        s += groups({{0, "DICTIONARY"},
                     {5, "34"},
                     {330, "33"},
                     {100, "AcDbDictionary"},
                     {280, "1"},
                     {3, key},
                     {360, "35"},
                     {0, "XRECORD"},
                     {5, "35"},
                     {330, "34"},
                     {100, "AcDbXrecord"},
                     {280, "1"}}) +
             data;
    return s + groups({{0, "ENDSEC"}, {0, "EOF"}});
}

// An inverted clip with a concave hole as the host writes it: the filter's own boundary is a
// rectangle around the block with a slit (drawn as it stands, it shows everything), and the
// xrecord ACAD_XREC_ROUNDTRIP of its extension dictionary holds the hole, then the boundary it
// was saved with. The block shows outside its C-shaped hole only, also saved and opened again,
// and the xrecord is saved as read. Older files keep the same data under the key
// ACAD_INVERTEDCLIP_ROUNDTRIP. Data that gives no hole, or a boundary edited since the hole was
// saved, is said in a line, and the filter's own boundary clips.
TEST_F(DrawnAsHost, AnInvertedClipOfTheHostCutsItsConcaveHole) {
    const std::vector<Point2d> hole = {{150, 100}, {450, 100}, {450, 175}, {250, 175},
                                       {250, 325}, {450, 325}, {450, 400}, {150, 400}};
    const std::vector<Point2d> slit = {{0, 0},   {600, 0},   {600, 500}, {0, 500},
                                       {0, 250}, {150, 250}, {0, 250}};
    const std::vector<Point2d> edited = {{0, 0}, {300, 0}, {300, 500}, {0, 500}};
    auto sections = [&](const std::vector<Point2d>& h, const std::vector<Point2d>& saved) {
        return groups({{102, "ACAD_INVERTEDCLIP_ROUNDTRIP"}}) + pointGroups(10, h, true) +
               groups({{102, "ACAD_INVERTEDCLIP_ROUNDTRIP_COMPARE"}}) + pointGroups(10, saved, true);
    };
    struct Case {
        const char* name;
        std::vector<Point2d> ring; // the filter's
        std::string key, data;
        double share;        // of the block's ink that shows
        const wchar_t* said; // of the clip, after "... block "SQUARE" "
    };
    const Case cases[] = {
        {"the host's record", slit, "ACAD_XREC_ROUNDTRIP", sections(hole, slit), 0.625, nullptr},
        {"the older key", slit, "ACAD_INVERTEDCLIP_ROUNDTRIP", sections(hole, slit), 0.625, nullptr},
        {"a hole of one point", slit, "ACAD_XREC_ROUNDTRIP", sections({hole[0]}, slit), 1.0,
         L"gives no boundary in its ACAD_XREC_ROUNDTRIP"},
        {"a boundary edited since", edited, "ACAD_XREC_ROUNDTRIP", sections(hole, slit), 0.5,
         L"was edited after its hole was saved in its ACAD_XREC_ROUNDTRIP"},
        {"a roundtrip record of other data", slit, "ACAD_XREC_ROUNDTRIP",
         groups({{102, "ACAD_ROUNDTRIP_OTHER"}}) + pointGroups(10, hole, true), 1.0, nullptr},
    };
    const std::wstring path = L"C:\\Out\\host_inverted.dxf";
    auto open = [&](const std::wstring& from) {
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(from, doc_, &message), Status::ok) << os::toUtf8(message);
        db_ = doc_->database();
    };
    auto write = [&](const std::string& bytes) {
        std::ofstream(linuxPath(path), std::ios::binary) << bytes;
        open(path);
    };
    auto roundtrip = [&]() -> std::vector<std::pair<int, std::wstring>> {
        auto* space = peekAs<BlockTableRecord>(db_->modelSpaceId());
        auto* ref = space ? peekAs<BlockReference>(space->entityIds().at(0)) : nullptr;
        auto* f = ref ? peekAs<SpatialFilter>(ref->spatialFilterId()) : nullptr;
        auto* ext = f ? dynamic_cast<Dictionary*>(db_->peek(f->extensionDictionary())) : nullptr;
        std::vector<std::pair<int, std::wstring>> out;
        ObjectId id;
        if (!ext || ext->getAt(ext->entries().at(0).first, id) != Status::ok) return out;
        ResBufChain chain = dynamic_cast<Xrecord*>(db_->peek(id))->chain();
        for (ResBuf* rb = chain.get(); rb; rb = rb->next)
            out.push_back({rb->restype, rb->restype == 10 ? std::to_wstring(rb->point.x) + L"," +
                                                                std::to_wstring(rb->point.y) + L"," +
                                                                std::to_wstring(rb->point.z)
                                                          : rb->str});
        return out;
    };
    write(hostInvertedClip(slit, "", ""));
    const int whole = blueCount(*plotPng(L"host_whole.png"));
    ASSERT_GT(whole, 100000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearCommandLineText();
        write(hostInvertedClip(c.ring, c.key, c.data));
        const auto data = roundtrip();
        ASSERT_FALSE(data.empty());
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass ? "saved and opened again" : "as the host wrote it");
            const std::wstring said = commandLineText();
            EXPECT_EQ(occurrences(said, L"The inverted clip of a reference of block \"SQUARE\" "),
                      c.said ? 1 : 0)
                << os::toUtf8(said);
            if (c.said) {
                EXPECT_EQ(occurrences(said, c.said), 1) << os::toUtf8(said);
            }
            auto pic = plotPng(L"host_inverted.png");
            const int shown = blueCount(*pic);
            EXPECT_NEAR(double(shown) / whole, c.share, 0.03) << shown << " of " << whole;
            if (!c.said && c.share < 1) {
                // The hole cut: in the C's spine and arms nothing, in its mouth the block.
                for (auto [x, y] : {std::pair{200.0, 250.0}, {350.0, 140.0}, {350.0, 360.0}})
                    EXPECT_FALSE(plottest::isBlue(at(*pic, x, y))) << x << "," << y;
                EXPECT_TRUE(plottest::isBlue(at(*pic, 275, 250)));
            }
            EXPECT_EQ(roundtrip(), data);
            clearCommandLineText();
            if (pass == 0) reopen(L"host_inverted_again.dxf");
        }
    }
}

// A ring of n points about a centre, its radius alternating between r and s (a star; a polygon
// when they are equal).
std::vector<Point2d> starRing(Point2d c, int n, double r, double s) {
    std::vector<Point2d> ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n, d = i % 2 ? s : r;
        ring.push_back({c.x + d * std::cos(a), c.y + d * std::sin(a)});
    }
    return ring;
}

// A comb: a bar with eight fingers 5 units wide and as far apart.
std::vector<Point2d> combRing() {
    std::vector<Point2d> ring = {{10, 10}, {90, 10}, {90, 50}};
    for (int k = 7; k >= 0; --k) {
        const double left = 12 + 10 * k;
        ring.insert(ring.end(), {{left + 5, 50}, {left + 5, 85}, {left, 85}, {left, 50}});
    }
    return ring;
}

// An array of a clipped block shares the clip's rings among its references (moved for each);
// references of their own each have rings of their own. Both draw the same picture, with a ring
// of few points and with one of many (which a picture clips by what lies near each item), and
// inverted; a comb whose fingers are a few pixels wide keeps them. The picture shows the block
// where the exact ring shows it, pixel by pixel away from the edges.
TEST_F(DrawnAsHost, AClippedArrayDrawsAsItsReferencesOneByOne) {
    ObjectId square = block(L"SQUARE", {solid(0, 0, 100, 100, 5), new Line({0, 0, 0}, {100, 100, 0}),
                                        new Line({0, 100, 0}, {100, 0, 0})});
    struct Case {
        const char* name;
        std::vector<Point2d> ring; // in the block's coordinates
        bool inverted;
    };
    const Case cases[] = {{"pentagon", starRing({50, 50}, 5, 45, 45), false},
                          {"polygon of 400", starRing({50, 50}, 400, 45, 45), false},
                          {"star of 400", starRing({50, 50}, 400, 45, 25), true},
                          {"comb of fingers 4.5 pixels wide", combRing(), false}};
    const std::vector<Point2d> square4 = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // Pixels whose centre lies farther than this from the ring and the square (pixels) show the
    // block, or nothing, as the exact ring does.
    const double margin = 1.25;
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the block's coordinates, and in the world for a reference at a point (scaled 0.9).
        const std::vector<Point2d>& ring = c.ring;
        auto world = [&](Point2d at) {
            std::vector<Point2d> out;
            for (const Point2d& q : ring) out.push_back({at.x + 0.9 * q.x, at.y + 0.9 * q.y});
            return out;
        };
        std::vector<ObjectId> placed;
        auto* array = new MInsertBlock(Point3d(40, 30, 0), square, 3, 2, 130, 140);
        array->setScaleFactors({0.9, 0.9, 0.9});
        placed.push_back(add(array));
        clip(placed.back(), world({40, 30}), c.inverted);
        auto shared = plotPng(L"array" + std::to_wstring(++k) + L".png");
        const int withArray = blueCount(*shared);
        int wrong = 0;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col) {
                const Point2d at(40 + col * 130, 30 + row * 140);
                for (int py = DrawnAsHost::row(at.y + 92); py <= DrawnAsHost::row(at.y - 2); ++py)
                    for (int px = column(at.x - 2); px <= column(at.x + 92); ++px) {
                        // The pixel's centre in the block's coordinates.
                        const Point2d q((px - 2.5 - at.x) / 0.9, (596.5 - py - at.y) / 0.9);
                        const double edge =
                            std::min(plottest::distanceToRing(ring, q), plottest::distanceToRing(square4, q));
                        if (0.9 * edge < margin) continue;
                        const bool shows = plottest::withinRings({square4}, q) &&
                                           plottest::withinRings({ring}, q) != c.inverted;
                        wrong += inked(shared->pixel(px, py)) != shows;
                    }
            }
        EXPECT_EQ(wrong, 0);
        runAsCommand([&] { ObjectPtr<MInsertBlock>(placed.back(), OpenMode::forWrite)->erase(); });
        placed.clear();
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col) {
                const Point2d at(40 + col * 130, 30 + row * 140);
                auto* one = new BlockReference(Point3d(at.x, at.y, 0), square);
                one->setScaleFactors({0.9, 0.9, 0.9});
                placed.push_back(add(one));
                clip(placed.back(), world(at), c.inverted);
            }
        auto own = plotPng(L"array" + std::to_wstring(k) + L"own.png");
        ASSERT_GT(withArray, 10000);
        ASSERT_EQ(shared->width(), own->width());
        int apart = 0;
        for (int y = 0; y < own->height(); ++y)
            for (int x = 0; x < own->width(); ++x) apart += shared->pixel(x, y) != own->pixel(x, y);
        EXPECT_LE(apart, 10) << "of " << withArray;
        EXPECT_EQ(blueCount(*own), withArray);
        for (ObjectId id : placed) runAsCommand([&] { ObjectPtr<BlockReference>(id, OpenMode::forWrite)->erase(); });
    }
}

// The rings of a clip are charged where they are made and at each reference that uses them: an
// array whose references each draw one short line under a star of 200 points fills a small
// limit, and the plot says so; with the plot's own limit it is drawn whole.
TEST_F(DrawnAsHost, AClipsRingsAreChargedAtEachReference) {
    ObjectId dot = block(L"DOT", new Line({0, 0, 0}, {2, 2, 0}));
    ObjectId arrayId = add(new MInsertBlock(Point3d(40, 40, 0), dot, 12, 12, 45, 45));
    clip(arrayId, starRing({41, 41}, 200, 20, 10), false);
    const std::wstring said = L"the rest of the plot was left out";
    plotPng(L"charged_whole.png");
    EXPECT_EQ(commandLineText().find(said), std::wstring::npos) << os::toUtf8(commandLineText());
    {
        // 144 references: some 6,000 units for their lines, 28,800 for the rings they use.
        ScopedGenerationLimit small(20000);
        plotPng(L"charged_cut.png");
    }
    EXPECT_NE(commandLineText().find(said), std::wstring::npos) << os::toUtf8(commandLineText());
}

// The area of the blue fills a DWF holds, each ring counted whole, in square hundredths of a
// millimetre.
double blueDwfArea(const std::string& dwf) {
    const plottest::DwfDrawing d = plottest::readDwf(dwf);
    EXPECT_EQ(d.error, "");
    double area = 0.0;
    for (const plottest::DwfItem* item : d.of(true, 0x0000FF))
        for (const auto& ring : item->rings) {
            double twice = 0.0;
            for (std::size_t i = 0; i < ring.size(); ++i) {
                const Point2d &a = ring[i], &b = ring[(i + 1) % ring.size()];
                twice += a.x * b.y - b.x * a.y;
            }
            area += std::fabs(twice) / 2 * 1e4;
        }
    return area;
}

// The formats that draw outlines clip them too: a DWF of a clipped reference holds the clip's
// share of the square's fill.
TEST_F(DrawnAsHost, BlockClipsCutTheOutlinesOfDwf) {
    const std::wstring a1 = installDwfOnA1();
    ASSERT_FALSE(a1.empty());
    ObjectId square = block(L"SQUARE", {solid(0, 0, 100, 100, 5)});
    ObjectId refId = add(new BlockReference(Point3d(100, 100, 0), square));
    auto plotDwf = [&](const std::wstring& name) {
        prepare(L"K_DWF.pc3", a1, 0, 0, 841, 594);
        plot(plottest::modelToFile(L"C:\\Out\\" + name));
        return blueDwfArea(slurp(L"C:\\Out\\" + name));
    };
    const double whole = plotDwf(L"whole.dwf");
    ASSERT_GT(whole, 0.0);
    clip(refId, {{100, 100}, {200, 100}, {100, 150}}, true);
    EXPECT_NEAR(plotDwf(L"clipped.dwf") / whole, 0.75, 0.01);
}

// Block clips whose rings reach far past the sheet (squares 5,000 and 10,000 metres of paper and
// 1e12 and 1e250 mm on each side, a wedge with a corner at 1e250 whose edges pass the hatches a
// millimetre away, and a star of 4,000 points about the contents with a spike reaching 1e12,
// whose edges near the sheet are as many as the contents' lines) keep the ten 0.5 mm hatches
// each clipped reference holds in the DWF, within the plot's room. A clip of 4,000 points with a corner past
// the range of numbers the plot can cut leaves what it clips (the hatches and 5,000 lines) out, said in one
// line naming the reference, and charged once: the plot goes on, and the reference after it is drawn.
TEST_F(DrawnAsHost, BlockClipsReachingFarOrPastTheRangeOfNumbers) {
    const std::wstring a1 = installDwfOnA1();
    ASSERT_FALSE(a1.empty());
    std::vector<Entity*> contents;
    for (int k = 0; k < 10; ++k) contents.push_back(solid(20.0 * k, 0, 20.0 * k + 0.5, 0.5, 5));
    for (int k = 0; k < 5000; ++k) contents.push_back(new Line({0.03 * k, 2, 0}, {0.03 * k, 3, 0}));
    const ObjectId dots = block(L"DOTS", contents);
    auto square = [](double r) { return std::vector<Point2d>{{-r, -r}, {r, -r}, {r, r}, {-r, r}}; };
    int placed = 0;
    for (double r : {5e6, 1e7, 1e12, 1e250})
        clip(add(new BlockReference(Point3d(100, 50.0 * ++placed, 0), dots)), square(r), false);
    const double y = 50.0 * ++placed;
    clip(add(new BlockReference(Point3d(100, y, 0), dots)), {{90, y - 1}, {1e250, y + 0.7}, {90, y + 10}},
         false);
    const double z = 50.0 * ++placed;
    std::vector<Point2d> spiked = starRing({190, z + 1}, 4000, 100, 96);
    spiked[0] = {1e12, z + 1};
    clip(add(new BlockReference(Point3d(100, z, 0), dots)), spiked, false);
    const ObjectId beyond = add(new BlockReference(Point3d(100, 50.0 * ++placed, 0), dots));
    std::vector<Point2d> past = starRing({0, 0}, 4000, 5e6, 4e6);
    past[0] = {-1.7976931346e308, -5e6};
    clip(beyond, past, false);
    add(new BlockReference(Point3d(100, 50.0 * ++placed, 0), dots));
    clearCommandLineText();
    prepare(L"K_DWF.pc3", a1, 0, 0, 841, 594);
    plot(plottest::modelToFile(L"C:\\Out\\far.dwf"));
    // 70 hatches of 0.25 mm2, in units of 0.01 mm.
    EXPECT_NEAR(blueDwfArea(slurp(L"C:\\Out\\far.dwf")), 70 * 2500.0, 1.0);
    const std::wstring said = L"The INSERT " + hex(handleOf(beyond)) +
                              L" is clipped by a boundary too large to plot; what it clips was left out.";
    EXPECT_EQ(occurrences(commandLineText(), said), 1) << os::toUtf8(commandLineText());
    EXPECT_EQ(occurrences(commandLineText(), L"too large"), 1);
    EXPECT_EQ(commandLineText().find(L"passed"), std::wstring::npos) << os::toUtf8(commandLineText());
}

// A block holding a clipped reference (a hatch over the left half of a square, under a clip
// notched on its left), placed as it is and mirrored: the placements share the clip's ring, and
// each shows its own share in the DWF (the mirrored one the mirror image of the other's, not the
// other's clip moved), as the PDF does.
TEST_F(DrawnAsHost, MirroredPlacementsOfAClippedBlockShowTheirOwnShare) {
    const std::wstring a1 = installDwfOnA1();
    ASSERT_FALSE(a1.empty());
    const ObjectId half = block(L"HALF", {solid(0, 0, 50, 100, 5)});
    const ObjectId clipped = block(L"CLIPPED", new BlockReference(Point3d(0, 0, 0), half));
    ObjectId inner;
    runAsCommand([&] {
        ObjectPtr<BlockTableRecord> b(clipped, OpenMode::forRead);
        ASSERT_TRUE(b);
        inner = b->entityIds().front();
    });
    clip(inner, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 60}, {30, 60}, {30, 40}, {0, 40}}, false);
    add(new BlockReference(Point3d(100, 100, 0), clipped));
    auto* mirror = new BlockReference(Point3d(400, 100, 0), clipped);
    ASSERT_EQ(mirror->setScaleFactors({-1, 1, 1}), Status::ok);
    add(mirror);
    prepare(L"K_DWF.pc3", a1, 0, 0, 841, 594);
    plot(plottest::modelToFile(L"C:\\Out\\mirrored.dwf"));
    // Each shows the half less the notch: 4,400 mm2, in units of 0.01 mm.
    EXPECT_NEAR(blueDwfArea(slurp(L"C:\\Out\\mirrored.dwf")), 2 * 4400e4, 10.0);
}

// An ordinary drawing of references each turned its own way under a clip of 2,000 points (a
// square, its diagonals, a solid hatch and a text across the clip's edges in the block) is cut
// whole within the plot's own limit: the DWF holds every reference's hatch, and nothing is said.
TEST_F(DrawnAsHost, TurnedReferencesUnderARingOfThousandsOfPointsAreCutWhole) {
    const std::wstring a1 = installDwfOnA1();
    ASSERT_FALSE(a1.empty());
    ObjectId tile = block(L"TILE", {new Line({0, 0, 0}, {10, 0, 0}), new Line({10, 0, 0}, {10, 10, 0}),
                                    new Line({10, 10, 0}, {0, 10, 0}), new Line({0, 10, 0}, {0, 0, 0}),
                                    new Line({0, 0, 0}, {10, 10, 0}), new Line({0, 10, 0}, {10, 0, 0}),
                                    solid(0, 0, 10, 10, 5), new Text(Point3d(0.5, 1, 0), L"Wg", ObjectId(), 9.0)});
    // The clipped reference lies in a block placed 200 times, each turned its own way.
    ObjectId clipped = block(L"CLIPPED", new BlockReference(Point3d(0, 0, 0), tile));
    ObjectId inner;
    runAsCommand([&] {
        ObjectPtr<BlockTableRecord> b(clipped, OpenMode::forRead);
        ASSERT_TRUE(b);
        inner = b->entityIds().front();
    });
    clip(inner, starRing({5, 5}, 2000, 6, 5.4), false);
    constexpr int kPlaced = 200;
    for (int k = 0; k < kPlaced; ++k) {
        auto* ref = new BlockReference(Point3d(14.0 * (k % 15), 14.0 * (k / 15), 0), clipped);
        ref->setRotation(k * 0.37 * std::numbers::pi / 180);
        add(ref);
    }
    prepare(L"K_DWF.pc3", a1, -10, -10, 220, 200);
    plot(plottest::modelToFile(L"C:\\Out\\turned.dwf"));
    EXPECT_EQ(commandLineText().find(L"passed"), std::wstring::npos) << os::toUtf8(commandLineText());
    const plottest::DwfDrawing dwf = plottest::readDwf(slurp(L"C:\\Out\\turned.dwf"));
    EXPECT_EQ(dwf.error, "");
    EXPECT_EQ(dwf.of(true, 0x0000FF).size(), std::size_t(kPlaced));
}

// A viewport clipped by a triangle plots the model only within the triangle, and its frame is
// the triangle.
TEST_F(DrawnAsHost, ATriangleClippedViewportPlotsWithinItsTriangle) {
    add(solid(0, 0, 1000, 1000, 5));
    ObjectId layout1 = layoutManager().findLayoutNamed(L"Layout1");
    ObjectId paper = static_cast<Layout*>(db_->peek(layout1))->getBlockTableRecordId();
    ObjectId vpId = squareViewport(layout1);
    auto* triangle = new Polyline;
    triangle->addVertexAt(0, {200, 100});
    triangle->addVertexAt(1, {600, 100});
    triangle->addVertexAt(2, {200, 500});
    triangle->setClosed(true);
    ObjectId triangleId = add(triangle, paper);
    runAsCommand([&] { ASSERT_EQ(layoutManager().setCurrentLayout(L"Layout1"), Status::ok); });
    auto plotLayout = [&](const std::wstring& name) {
        prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594, L"", layout1);
        plot({L"-plot", L"y", L"",  L"",  L"", L"M", L"",  L"N", L"W", L"", L"", L"F", L"C", L"Y", L"", L"",
              L"N",     L"N", L"N", L"C:\\Out\\" + name, L"N", L"Y"});
        return std::make_unique<plottest::Picture>(linuxPath(L"C:\\Out\\" + name));
    };
    const int square = blueCount(*plotLayout(L"square.png"));
    ASSERT_GT(square, 150000);
    runAsCommand([&] {
        ObjectPtr<Viewport> v(vpId, OpenMode::forWrite);
        ASSERT_EQ(v->setNonRectClipEntityId(triangleId), Status::ok);
        ASSERT_EQ(v->setNonRectClipOn(), Status::ok);
    });
    auto pic = plotLayout(L"triangle.png");
    EXPECT_NEAR(double(blueCount(*pic)) / square, 0.5, 0.03);
    // Beyond the triangle's long side, inside the viewport's rectangle: neither model nor frame.
    EXPECT_FALSE(inked(at(*pic, 550, 450)));
    EXPECT_FALSE(inked(at(*pic, 600, 500)));
    EXPECT_TRUE(plottest::isBlue(at(*pic, 300, 200)));
}

// A viewport clipped by a triangle with a corner 10,000 metres of paper away plots in DWF what
// the triangle shows of it (nearly all its square); with that corner past the range of numbers
// the plot can cut, the view is left out with one line, and the plot goes on.
TEST_F(DrawnAsHost, AViewportBoundaryReachingFarOrPastTheRangeOfNumbers) {
    const std::wstring a1 = installDwfOnA1();
    ASSERT_FALSE(a1.empty());
    add(solid(0, 0, 1000, 1000, 5));
    ObjectId layout1 = layoutManager().findLayoutNamed(L"Layout1");
    ObjectId paper = static_cast<Layout*>(db_->peek(layout1))->getBlockTableRecordId();
    ObjectId vpId = squareViewport(layout1);
    runAsCommand([&] { ASSERT_EQ(layoutManager().setCurrentLayout(L"Layout1"), Status::ok); });
    const std::wstring said = L"A viewport's boundary is too large to plot; its view was left out.";
    for (double corner : {1e7, 1.7976931346e308}) {
        SCOPED_TRACE(corner);
        auto* triangle = new Polyline;
        triangle->addVertexAt(0, {200, 100});
        triangle->addVertexAt(1, {600, 100});
        triangle->addVertexAt(2, {200, corner});
        triangle->setClosed(true);
        triangle->setColorIndex(1);
        ObjectId triangleId = add(triangle, paper);
        runAsCommand([&] {
            ObjectPtr<Viewport> v(vpId, OpenMode::forWrite);
            ASSERT_EQ(v->setNonRectClipEntityId(triangleId), Status::ok);
            ASSERT_EQ(v->setNonRectClipOn(), Status::ok);
        });
        clearCommandLineText();
        prepare(L"K_DWF.pc3", a1, 0, 0, 841, 594, L"", layout1);
        plot({L"-plot", L"y", L"", L"", L"", L"M", L"", L"N", L"W", L"", L"", L"F", L"C", L"Y", L"", L"", L"N", L"N",
              L"N", L"C:\\Out\\view.dwf", L"N", L"Y"});
        // The viewport's square is 400 by 400 mm, in units of 0.01 mm.
        const double area = blueDwfArea(slurp(L"C:\\Out\\view.dwf"));
        if (corner < 1e300) {
            EXPECT_NEAR(area / 1.6e9, 1.0, 1e-3);
            EXPECT_EQ(occurrences(commandLineText(), said), 0) << os::toUtf8(commandLineText());
        } else {
            EXPECT_EQ(area, 0.0);
            EXPECT_EQ(occurrences(commandLineText(), said), 1) << os::toUtf8(commandLineText());
        }
    }
}

// Points drawn by $PDMODE and $PDSIZE: the figure, and its size in drawing units or as a share
// of the view's height (594 units here; 0 is 5% of it).
TEST_F(DrawnAsHost, PointsShowTheDrawingsPointStyle) {
    struct Case {
        int mode;
        double size;
        double radius; // half the figure's size, in drawing units
        bool dot, circle, cross, plus, square;
    };
    const Case cases[] = {
        {0, 0.0, 14.85, true, false, false, false, false},
        {1, 0.0, 14.85, false, false, false, false, false},
        {35, 0.0, 14.85, false, true, true, false, false},
        {34, 40.0, 20.0, false, true, false, true, false},
        {35, -10.0, 29.7, false, true, true, false, false},
        {66, 40.0, 20.0, false, false, false, true, true},
    };
    add(new cad::Point(Point3d(420, 300, 0)));
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " size " + std::to_string(c.size));
        HeaderValue mode, size;
        mode.code = 70;
        mode.integer = c.mode;
        size.code = 40;
        size.real = c.size;
        db_->setHeaderVar(L"$PDMODE", mode);
        db_->setHeaderVar(L"$PDSIZE", size);
        auto pic = plotPng(L"point" + std::to_wstring(c.mode) + L"_" + std::to_wstring(int(c.size)) + L".png");
        const double r = c.radius;
        EXPECT_EQ(inkedNear(*pic, 420, 300), c.dot || c.cross || c.plus);
        // The circle at its radius, left and right, up and down (the plus and the square touch
        // its sides too).
        for (auto [x, y] : {std::pair{r, 0.0}, {-r, 0.0}, {0.0, r}, {0.0, -r}})
            EXPECT_EQ(inkedNear(*pic, 420 + x, 300 + y), c.circle || c.plus || c.square) << x << "," << y;
        // On the circle at 30 degrees: the circle alone.
        EXPECT_EQ(inkedNear(*pic, 420 + r * std::cos(std::numbers::pi / 6), 300 + r / 2), c.circle);
        // The cross's arms inside the circle, the plus's on the axes.
        EXPECT_EQ(inkedNear(*pic, 420 + r / 2, 300 + r / 2), c.cross);
        EXPECT_EQ(inkedNear(*pic, 420 + r / 2, 300), c.plus);
        // The corner of the figure's square: the square's, and the cross's, which runs into it.
        EXPECT_EQ(inkedNear(*pic, 420 + r, 300 + r), c.square || c.cross);
    }
}

// A point outside the window whose figure reaches into it is on the sheet: a point of model
// space and one in a block turned and scaled, by a size in drawing units and by a share of the
// view's height (594 units here).
TEST_F(DrawnAsHost, APointsFigureReachingIntoTheWindowIsOnTheSheet) {
    struct Case {
        const char* name;
        double size;  // $PDSIZE
        double scale; // of the block holding the point; 0: the point stands in model space
        double x;     // of the point, left of the window
        double radius; // of its circle in the world
    };
    const Case cases[] = {
        {"model space, in drawing units", 200.0, 0.0, -80.0, 100.0},
        {"block, in drawing units", 100.0, 2.0, -80.0, 100.0},
        {"model space, share of the view", -40.0, 0.0, -100.0, 118.8},
        {"block, share of the view", -40.0, 3.0, -100.0, 118.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc_ = docManager().newDocument();
        db_ = doc_->database();
        HeaderValue mode, size;
        mode.code = 70;
        mode.integer = 35; // a cross in a circle
        size.code = 40;
        size.real = c.size;
        db_->setHeaderVar(L"$PDMODE", mode);
        db_->setHeaderVar(L"$PDSIZE", size);
        if (c.scale == 0.0) {
            add(new cad::Point(Point3d(c.x, 300, 0)));
        } else {
            const ObjectId def = block(L"P", new cad::Point(Point3d(0, 0, 0)));
            auto* ref = new BlockReference(Point3d(c.x, 300, 0), def);
            ref->setScaleFactors(Vector3d(c.scale, c.scale, 1));
            ref->setRotation(std::numbers::pi / 2);
            add(ref);
        }
        auto pic = plotPng(L"point_reaching.png");
        // The circle crosses the axis through the point inside the window; its top and bottom
        // lie outside.
        EXPECT_TRUE(inkedNear(*pic, c.x + c.radius, 300));
        EXPECT_FALSE(inkedNear(*pic, c.x + c.radius - 10, 300));
    }
}

// An attribute definition outside a block shows its tag, and its box is the tag's; in a block
// it stays undrawn (a reference shows its attribute's value). Read back from the PDF's text.
TEST_F(DrawnAsHost, AFreeAttributeDefinitionShowsItsTag) {
    installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
    auto* free = new AttributeDefinition(Point3d(100, 100, 0), L"FREEVALUE", L"FREETAGLONGERTHANITSVALUE", L"?");
    free->setHeight(10);
    const ObjectId freeId = add(free);
    auto* inner = new AttributeDefinition(Point3d(0, 0, 0), L"INNERVALUE", L"INNERTAG", L"?");
    inner->setHeight(10);
    const ObjectId def = block(L"WITHDEFINITION", inner);
    auto* ref = new BlockReference(Point3d(300, 300, 0), def);
    auto* att = new Attribute(Point3d(300, 300, 0), L"REFVALUE", L"INNERTAG");
    att->setHeight(10);
    ref->appendAttribute(att);
    add(ref);

    // Its box is the box of a text of its tag.
    Text tag(Point3d(100, 100, 0), L"FREETAGLONGERTHANITSVALUE");
    ASSERT_EQ(tag.setHeight(10), Status::ok);
    Extents3d want, got;
    ASSERT_EQ(tag.getGeomExtents(want), Status::ok);
    ASSERT_EQ(peekAs<AttributeDefinition>(freeId)->getGeomExtents(got), Status::ok);
    EXPECT_NEAR(got.maxPoint().x, want.maxPoint().x, 1e-9);
    EXPECT_NEAR(got.minPoint().x, want.minPoint().x, 1e-9);

    prepare(L"K_PDF.pc3", L"P_(841.00_x_594.00_MM)", 0, 0, 841, 594);
    plot(plottest::modelToFile(L"C:\\Out\\attdef.pdf"));
    const std::string text = run("pdftotext '" + linuxPath(L"C:\\Out\\attdef.pdf") + "' - 2>&1");
    for (auto [word, shown] : {std::pair{"FREETAGLONGERTHANITSVALUE", true}, {"FREEVALUE", false},
                               {"REFVALUE", true}, {"INNERTAG", false}, {"INNERVALUE", false}})
        EXPECT_EQ(text.find(word) != std::string::npos, shown) << word << " in " << text;
}

// A dashed arc of radius 4000 whose start lies far outside the window: plotted through the
// window, its dashes lie where its true length from the start puts them, whether it is a bulged
// polyline (sampled coarsely outside the view) or an arc.
TEST_F(DrawnAsHost, DashesOfCurvesLieAlongTheirTrueLength) {
    ObjectId dashed;
    const double pi = std::numbers::pi, R = 4000;
    const Point2d center(420, -3700);
    auto onArc = [&](double degrees) {
        return Point2d(center.x + R * std::cos(degrees * pi / 180), center.y + R * std::sin(degrees * pi / 180));
    };
    struct Case {
        const char* name;
        bool polyline;
        double startDegrees; // where the pattern starts
    };
    for (const Case& c : {Case{"bulged polyline", true, 150.0}, Case{"arc", false, 30.0}}) {
        SCOPED_TRACE(c.name);
        doc_ = docManager().newDocument();
        db_ = doc_->database();
        runAsCommand([&] {
            LinetypeTable* table = nullptr;
            ASSERT_EQ(db_->getLinetypeTable(table, OpenMode::forWrite), Status::ok);
            auto* rec = new LinetypeTableRecord;
            rec->setName(L"HALVES");
            rec->setDashes({20, -20});
            ASSERT_EQ(table->add(dashed, rec), Status::ok);
            rec->close();
            table->close();
        });
        Entity* curve = nullptr;
        if (c.polyline) {
            // From 150 degrees clockwise to 30 degrees: a bulge of tan(-120 / 4 degrees).
            auto* p = new Polyline;
            p->addVertexAt(0, onArc(150), std::tan(-pi / 6));
            p->addVertexAt(1, onArc(30));
            curve = p;
        } else {
            curve = new Arc(Point3d(center.x, center.y, 0), Vector3d::zAxis(), R, pi / 6, 5 * pi / 6);
        }
        curve->setColorIndex(1);
        curve->setLinetype(dashed);
        add(curve);
        auto pic = plotPng(c.polyline ? L"dash_polyline.png" : L"dash_arc.png");
        int dashes = 0, gaps = 0;
        for (double degrees = 84.5; degrees <= 95.5; degrees += 0.05) {
            const double s = R * std::fabs(degrees - c.startDegrees) * pi / 180, phase = std::fmod(s, 40.0);
            const Point2d q = onArc(degrees);
            if (phase > 5 && phase < 15) {
                ++dashes;
                EXPECT_TRUE(inkedNear(*pic, q.x, q.y)) << degrees;
            } else if (phase > 25 && phase < 35) {
                ++gaps;
                EXPECT_FALSE(inkedNear(*pic, q.x, q.y)) << degrees;
            }
        }
        EXPECT_GT(dashes, 40);
        EXPECT_GT(gaps, 40);
    }
}

} // namespace
