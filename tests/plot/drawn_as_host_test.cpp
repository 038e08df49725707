// Sheets drawn as the host draws them: the draw order of a sort table, read back from the
// plotted picture.

#include "plot_test_support.h"

#include "cad/hatch.h"
#include "cad/spatial_index.h"

#include <cmath>
#include <numbers>
#include <sstream>

using namespace cad;

namespace {

const std::wstring kA1Png = L"P_(847.00_x_600.00_MM)";

std::wstring hex(Handle h) {
    wchar_t buf[24];
    std::swprintf(buf, 24, L"%llX", static_cast<unsigned long long>(h));
    return buf;
}

class DrawnAsHost : public plottest::PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        if (HasFatalFailure()) return;
        installDevice("png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp");
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    }

    // The window (0, 0)-(841, 594) of model space plotted to a picture of 847 x 600 pixels (a
    // pixel a drawing unit), read back.
    std::unique_ptr<plottest::Picture> plotPng(const std::wstring& name) {
        prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594);
        plot(plottest::modelToFile(L"C:\\Out\\" + name));
        auto pic = std::make_unique<plottest::Picture>(linuxPath(L"C:\\Out\\" + name));
        EXPECT_TRUE(pic->ok()) << os::toUtf8(commandLineText());
        return pic;
    }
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

} // namespace
