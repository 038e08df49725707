// Frame markers: the drawing of the band, the number and the diagonals, the
// states, the conversion from the user coordinate system, the grid, the class
// registration, the number and state changes, and what a drawing file keeps.

#include "frames_support.h"

#include "cad/dxf.h"
#include "cad/rx_class.h"

#include <cmath>

namespace framestest {
namespace {

// Absolute tolerance that expectPoints applies to each x and y.
constexpr double kTol = 1e-9;

// Bounding box that starts inverted, so the first point sets all four sides; a range with no
// points leaves each min above its max.
struct Box {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};
// Covers every point of the primitives from index from up to, but not including, to; the tests use
// it to measure one digit segment or a group of them.
Box boxOf(const std::vector<cad::DrawPrimitive>& prims, std::size_t from, std::size_t to) {
    Box b;
    for (std::size_t i = from; i < to; ++i)
        for (const auto& p : prims[i].points) {
            b.minX = std::min(b.minX, p.x);
            b.minY = std::min(b.minY, p.y);
            b.maxX = std::max(b.maxX, p.x);
            b.maxY = std::max(b.maxY, p.y);
        }
    return b;
}
// Compares only x and y of each drawn point, in order; a size mismatch stops this helper through
// ASSERT_EQ, but the calling test goes on.
void expectPoints(const std::vector<Point3d>& got, const std::vector<Point2d>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, kTol) << "point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, kTol) << "point " << i;
    }
}

using MarkerTest = FramesTest;

// An A1 window of 841 by 594 with number 12 gives two filled band polygons plus the segments of
// the digits, all drawn in colour index 1.
TEST_F(MarkerTest, NumberedMarkerOfAnA1Window) {
    ObjectId id = add(Frame_NewMarker({0, 0}, {841, 594}, 12, false));
    auto prims = draw(id);
    // Two band polygons, one segment for "1", five for "2".
    ASSERT_EQ(prims.size(), 8u);
    for (const auto& p : prims) {
        EXPECT_EQ(p.kind, cad::DrawPrimitive::Kind::polygon);
        EXPECT_EQ(p.traits.color.colorIndex(), 1);
        EXPECT_TRUE(p.traits.filled);
    }
    // Band width of this numbered marker; the unnumbered marker below uses a band one sixth as
    // wide.
    const double b = 7.92;
    // The first polygon goes round the left, top and right strips as one outline: from the bottom
    // left corner it runs up the inner edge to 594 - b, across to 841 - b and down, then back
    // round the outer edge.
    expectPoints(prims[0].points, {{0, 0},
                                   {b, 0},
                                   {b, 594 - b},
                                   {841 - b, 594 - b},
                                   {841 - b, 0},
                                   {841, 0},
                                   {841, 594},
                                   {0, 594},
                                   {0, 0}});
    // The bottom strip is b high and fills the gap between the two side strips.
    expectPoints(prims[1].points, {{b, 0}, {841 - b, 0}, {841 - b, b}, {b, b}, {b, 0}});

    // The number box is 742.644 x 520.344, so u = 2.60172.
    const double u = 2.60172;
    // Centre of the window, 841 / 2 and 594 / 2; with two digits the cells are centred at cx - 50u
    // and cx + 50u.
    const double cx = 420.5, cy = 297;
    // "1" is the full centre bar of the first cell.
    expectPoints(prims[2].points, {{cx - 50 * u - 5 * u, cy - 90 * u},
                                   {cx - 50 * u - 5 * u, cy + 90 * u},
                                   {cx - 50 * u + 5 * u, cy + 90 * u},
                                   {cx - 50 * u + 5 * u, cy - 90 * u},
                                   {cx - 50 * u - 5 * u, cy - 90 * u}});
    // "2" fills its cell: 208.1 wide and 468.3 tall, centred in the second cell.
    Box two = boxOf(prims, 3, 8);
    // 80u = 80 x 2.60172 = 208.1376 and 180u = 468.3096, so the "2" spans 90u above and below cy,
    // the same as the "1".
    EXPECT_NEAR(two.maxX - two.minX, 208.1376, 1e-9);
    EXPECT_NEAR(two.maxY - two.minY, 468.3096, 1e-9);
    EXPECT_NEAR((two.minX + two.maxX) / 2, cx + 50 * u, 1e-9);
    EXPECT_NEAR((two.minY + two.maxY) / 2, cy, 1e-9);
    // Its first segment is the top bar.
    Box top = boxOf(prims, 3, 4);
    EXPECT_NEAR(top.maxY, cy + 90 * u, 1e-9);
    EXPECT_NEAR(top.maxX - top.minX, 80 * u, 1e-9);
}

// Swapped corners must give exactly equal points, with no tolerance, so the marker puts its
// corners in order before it draws.
TEST_F(MarkerTest, CornersInEitherOrderDrawTheSameMarker) {
    auto a = draw(add(Frame_NewMarker({0, 0}, {841, 594}, 7, false)));
    auto b = draw(add(Frame_NewMarker({841, 594}, {0, 0}, 7, false)));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].points, b[i].points);
}

// Each count is 2 plus the digit segments: 10 gives 2 + 1 + 4 = 7, 99999 gives 2 + 5 x 5 = 27, and
// 120345 gives 2 + 1 + 5 + 4 + 4 + 3 + 5 = 24.
TEST_F(MarkerTest, DigitsAndSegmentCounts) {
    // Segments per digit 0..9: 4 1 5 4 3 5 5 2 5 5; the band adds two polygons.
    struct Case {
        int serial;
        std::size_t prims;
    } cases[] = {{1, 3}, {2, 7}, {3, 6}, {4, 5},  {5, 7},      {6, 7},
                 {7, 4}, {8, 7}, {9, 7}, {10, 7}, {99999, 27}, {120345, 24}};
    for (const auto& c : cases) {
        auto prims = draw(add(Frame_NewMarker({0, 0}, {1000, 500}, c.serial, false)));
        EXPECT_EQ(prims.size(), c.prims) << c.serial;
        // Every digit stays inside the window's inner box.
        Box digits = boxOf(prims, 2, prims.size());
        // The bounds are strict, so even six digits stay clear of the window's edges.
        EXPECT_GT(digits.minX, 0);
        EXPECT_LT(digits.maxX, 1000);
        EXPECT_GT(digits.minY, 0);
        EXPECT_LT(digits.maxY, 500);
    }
}

// Number 0 draws no digits: two band polygons in the narrow band, then the two diagonals as
// polylines; the corner offset (10, 20) checks that nothing assumes the origin.
TEST_F(MarkerTest, UnnumberedMarkerHasANarrowBandAndDiagonals) {
    auto prims = draw(add(Frame_NewMarker({10, 20}, {851, 614}, 0, false)));
    ASSERT_EQ(prims.size(), 4u);
    const double b = 7.92 / 6;
    expectPoints(prims[1].points,
                 {{10 + b, 20}, {851 - b, 20}, {851 - b, 20 + b}, {10 + b, 20 + b}, {10 + b, 20}});
    EXPECT_EQ(prims[2].kind, cad::DrawPrimitive::Kind::polyline);
    // The first diagonal runs from the min corner to the max corner, the second from top left to
    // bottom right.
    expectPoints(prims[2].points, {{10, 20}, {851, 614}});
    expectPoints(prims[3].points, {{10, 614}, {851, 20}});
    // A negative number is unnumbered too.
    EXPECT_EQ(draw(add(Frame_NewMarker({0, 0}, {100, 100}, -3, false))).size(), 4u);
}

// Passing -1 as the number keeps the stored number, so only the state changes.
TEST_F(MarkerTest, StatesChooseTheColourOrHideTheMarker) {
    ObjectId id = add(Frame_NewMarker({0, 0}, {100, 50}, 3, false));
    Frame_SetMarkerState(id, -1, Temp_PlotRecHighlighted);
    // Highlighted draws every primitive in colour index 6; going back to shown restores index 1.
    for (const auto& p : draw(id)) EXPECT_EQ(p.traits.color.colorIndex(), 6);
    Frame_SetMarkerState(id, -1, Temp_PlotRecHidden);
    EXPECT_TRUE(draw(id).empty());
    // Hidden, it stays in the drawing.
    EXPECT_EQ(modelSpace(), std::vector<ObjectId>{id});
    Frame_SetMarkerState(id, -1, Temp_PlotRecShown);
    for (const auto& p : draw(id)) EXPECT_EQ(p.traits.color.colorIndex(), 1);
}

// The entity colour is set to 3 before the marker is added, yet it still draws in index 1, because
// the marker's colour comes from its state.
TEST_F(MarkerTest, MarkerColourIgnoresTheEntityColour) {
    auto* m = Frame_NewMarker({0, 0}, {100, 50}, 3, false);
    m->setColorIndex(3);
    for (const auto& p : draw(add(m))) EXPECT_EQ(p.traits.color.colorIndex(), 1);
}

// With UcsActive set, the stored corners are read in whichever UCS is current when the marker is
// drawn, not the one current when it was made.
TEST_F(MarkerTest, UcsCornersFollowTheUcsCurrentWhenDrawn) {
    // A UCS whose origin is (1000, 0) and whose x axis is the world's y axis.
    cad::Matrix3d ucs = cad::Matrix3d::alignCoordSys(Point3d::origin(), {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                                     Point3d(1000, 0, 0), {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    ASSERT_EQ(cad::editor().setCurrentUcs(ucs), cad::Status::ok);
    ObjectId ucsMarker = add(Frame_NewMarker({0, 0}, {100, 50}, 0, true));
    // The same corners without UcsActive are drawn as world points, whatever UCS is current.
    ObjectId worldMarker = add(Frame_NewMarker({0, 0}, {100, 50}, 0, false));
    // UCS (100, 50) maps to world (1000, 0) + 100 x (0, 1) + 50 x (-1, 0) = (950, 100).
    auto prims = draw(ucsMarker);
    ASSERT_EQ(prims.size(), 4u);
    // The first diagonal runs from UCS (0, 0) to UCS (100, 50).
    expectPoints(prims[2].points, {{1000, 0}, {950, 100}});
    expectPoints(draw(worldMarker)[2].points, {{0, 0}, {100, 50}});
    // Back in the world UCS the same marker is drawn as stored.
    ASSERT_EQ(cad::editor().setCurrentUcs(cad::Matrix3d::identity()), cad::Status::ok);
    // Only the current UCS changed, so the stored corners were never converted.
    expectPoints(draw(ucsMarker)[2].points, {{0, 0}, {100, 50}});
}

// The marker already has number 0 and state 0: (-1, -1) keeps both and (0, 0) repeats them, so
// neither call counts a modification, while each real change counts one.
TEST_F(MarkerTest, SetMarkerStateModifiesOnlyOnChange) {
    ObjectId id = add(Frame_NewMarker({0, 0}, {100, 50}, 0, false));
    ChangeCounter counter;
    db_->addReactor(&counter);
    Frame_SetMarkerState(id, -1, -1);
    Frame_SetMarkerState(id, 0, 0);
    EXPECT_EQ(counter.modified, 0);
    Frame_SetMarkerState(id, 4, -1);
    EXPECT_EQ(counter.modified, 1);
    Frame_SetMarkerState(id, 4, 2);
    EXPECT_EQ(counter.modified, 2);
    {
        ObjectPtr<Temp_PlotRec> m(id, OpenMode::forRead);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->SerialNo, 4);
        EXPECT_EQ(m->State, 2);
    }
    // Not a marker, or gone: nothing happens.
    Frame_SetMarkerState(ObjectId(), 1, 1);
    {
        // The write pointer closes at the end of this scope, before the next call sees the erased
        // marker.
        ObjectPtr<cad::Entity> m(id, OpenMode::forWrite);
        m->erase();
    }
    // A null id and an erased marker are both ignored without a modification, so the count stays
    // at 2.
    Frame_SetMarkerState(id, 9, 0);
    db_->removeReactor(&counter);
    EXPECT_EQ(counter.modified, 2);
}

// Redraw opens the marker for write once, draws only that entity and leaves the screen update
// count as it was.
TEST_F(MarkerTest, RedrawRecordsAModificationAndDrawsOnlyTheMarker) {
    ObjectId id = add(Frame_NewMarker({0, 0}, {100, 50}, 0, false));
    ChangeCounter counter;
    db_->addReactor(&counter);
    const int updates = cad::editor().screenUpdateCount();
    const int draws = cad::editor().entityDrawCount();
    Frame_RedrawMarker(id);
    EXPECT_EQ(counter.modified, 1);
    EXPECT_EQ(cad::editor().entityDrawCount(), draws + 1);
    EXPECT_EQ(cad::editor().lastDrawnEntity(), id);
    EXPECT_EQ(cad::editor().screenUpdateCount(), updates);
    {
        ObjectPtr<cad::Entity> m(id, OpenMode::forRead); // closed again: it opens
        EXPECT_TRUE(m);
    }
    // A null id neither modifies anything nor draws.
    Frame_RedrawMarker(ObjectId());
    db_->removeReactor(&counter);
    EXPECT_EQ(counter.modified, 1);
    EXPECT_EQ(cad::editor().entityDrawCount(), draws + 1);
}

// Base (10, 100), 2 rows of 20 and columns 5 and 7 give three horizontals at y 100, 80 and 60 from
// x 10 to 22, then three verticals at x 10, 15 and 22 running down from 100 to 60, so rows grow
// downward.
TEST_F(MarkerTest, GridDrawsRowsAndColumns) {
    auto* grid = new Temp_PlotRec2;
    grid->BasePoint = Point3d(10, 100, 0);
    grid->RowCount = 2;
    grid->RowHeight = 20;
    grid->ColumnWidths = {5, 7};
    grid->setColorIndex(3);
    auto prims = draw(add(grid));
    ASSERT_EQ(prims.size(), 6u);
    expectPoints(prims[0].points, {{10, 100}, {22, 100}});
    expectPoints(prims[2].points, {{10, 60}, {22, 60}});
    expectPoints(prims[3].points, {{10, 100}, {10, 60}});
    expectPoints(prims[4].points, {{15, 100}, {15, 60}});
    expectPoints(prims[5].points, {{22, 100}, {22, 60}});
    // Unlike the marker, the grid draws in its entity colour.
    for (const auto& p : prims) EXPECT_EQ(p.traits.color.colorIndex(), 3);

    // No columns: R + 1 zero-length lines and one vertical at the base point.
    auto* bare = new Temp_PlotRec2;
    // The defaults are 10 rows of 1000 and no column widths, giving 11 horizontals of zero length,
    // the last at y = -10 x 1000, and one vertical from the base point.
    auto bp = draw(add(bare));
    ASSERT_EQ(bp.size(), 12u);
    expectPoints(bp[10].points, {{0, -10000}, {0, -10000}});
    expectPoints(bp[11].points, {{0, 0}, {0, -10000}});
}

// rxInit registers the class under its name with Entity as parent; desc returns the same
// descriptor that the registry finds by name.
TEST_F(MarkerTest, ClassesAreRegisteredOnceWithTheirNames) {
    Temp_PlotRec::rxInit();
    const cad::RxClass* cls = Temp_PlotRec::desc();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cad::ClassRegistry::instance().find(L"Temp_PlotRec"), cls);
    EXPECT_EQ(cls->dxfName(), L"Temp_PlotRec");
    EXPECT_EQ(cls->appName(), L"\"KX_Soft_RodozAzad\"");
    EXPECT_EQ(cls->proxyFlags(), 0xBFF);
    EXPECT_EQ(cls->dwgVersion(), 33);
    EXPECT_EQ(cls->maintenanceVersion(), 327);
    EXPECT_EQ(cls->parent(), cad::Entity::desc());
    EXPECT_EQ(Temp_PlotRec2::desc()->name(), L"Temp_PlotRec2");
    EXPECT_NE(Temp_PlotRec2::desc(), cls);

    // The factory gives the defaults.
    std::unique_ptr<cad::DbObject> made(cls->create());
    // The factory builds a Temp_PlotRec with number 1, corners up to (100, 100), state 0 and
    // UcsActive off.
    auto* m = dynamic_cast<Temp_PlotRec*>(made.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->SerialNo, 1);
    EXPECT_EQ(m->MaxPoint, Point2d(100, 100));
    EXPECT_EQ(m->State, 0);
    EXPECT_FALSE(m->UcsActive);
    std::unique_ptr<cad::DbObject> grid(Temp_PlotRec2::desc()->create());
    auto* g = dynamic_cast<Temp_PlotRec2*>(grid.get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->RowCount, 10);
    EXPECT_EQ(g->RowHeight, 1000.0);

    // After an unload the class is made again.
    ASSERT_TRUE(cad::ClassRegistry::instance().deleteClass(L"Temp_PlotRec"));
    Temp_PlotRec::rxInit();
    EXPECT_NE(cad::ClassRegistry::instance().find(L"Temp_PlotRec"), nullptr);
    EXPECT_EQ(cad::ClassRegistry::instance().find(L"Temp_PlotRec"), Temp_PlotRec::desc());
}

// When a different class is already registered as Temp_PlotRec2, rxInit ends the process with
// "Class mismatch"; EXPECT_DEATH runs that call in a child, so the test can then delete the
// foreign class and register the real one.
TEST_F(MarkerTest, AnotherClassOfTheNameEndsTheHost) {
    ASSERT_TRUE(cad::ClassRegistry::instance().deleteClass(L"Temp_PlotRec2"));
    cad::ClassInfo other{L"Temp_PlotRec2", L"AcDbEntity", 33, 327, 0, {}, L"Temp_PlotRec2", L"\"Other\""};
    ASSERT_NE(cad::ClassRegistry::instance().newClass(other), nullptr);
    EXPECT_DEATH(Temp_PlotRec2::rxInit(), "Class mismatch");
    ASSERT_TRUE(cad::ClassRegistry::instance().deleteClass(L"Temp_PlotRec2"));
    Temp_PlotRec2::rxInit();
    EXPECT_EQ(cad::ClassRegistry::instance().find(L"Temp_PlotRec2"), Temp_PlotRec2::desc());
}

// A numbered marker written to DXF and read back returns with number 0 and the hidden state, so it
// draws nothing.
TEST_F(MarkerTest, MarkersFromADrawingFileAreHiddenLeftovers) {
    ObjectId id = add(Frame_NewMarker({200, 300}, {1041, 894}, 5, false));
    {
        ObjectPtr<cad::Entity> m(id, OpenMode::forWrite);
        m->setLayer(L"0");
    }
    std::string bytes;
    ASSERT_EQ(cad::writeDxfBytes(*db_, bytes), cad::Status::ok);
    std::unique_ptr<cad::Database> back;
    ASSERT_EQ(cad::readDxfBytes(bytes, back), cad::Status::ok);
    ObjectPtr<cad::BlockTableRecord> ms(back->modelSpaceId(), OpenMode::forRead);
    std::vector<ObjectId> ids = ms->entityIds();
    ms.close();
    ASSERT_EQ(ids.size(), 1u);
    ObjectPtr<Temp_PlotRec> m(ids[0], OpenMode::forRead);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->SerialNo, 0);
    EXPECT_EQ(m->State, Temp_PlotRecHidden);
    // Drawn in a context built on the database that was read back.
    cad::DrawContext ctx(back.get());
    ctx.draw(*m);
    EXPECT_TRUE(ctx.primitives().empty());
}

} // namespace
} // namespace framestest
