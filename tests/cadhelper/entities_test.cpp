// The entity family of the CAD helper: appending with colour and layer rules,
// spaces and layouts, lines, polylines and texts, erasing on locked layers,
// transforms, and the text of text-like entities.
#include "cadhelper_support.h"

#include "cad/other_entities.h"
#include "cad/rx_class.h"
#include "cad/sysvars.h"

#include <numbers>

using namespace cadhelpertest;
using cad::Status;

namespace {

// Returns a new line from (0,0,0) to (10,0,0) that is in no database yet, so the caller owns it
// until a helper appends it.
cad::Line* newLine() {
    return new cad::Line(Point3d(0, 0, 0), Point3d(10, 0, 0));
}

} // namespace

// Each line starts with colour index 3, so a colour the helper ignores shows up as 3 and one it
// applies shows up as itself. For example, colour 0 gives 3, while 5 gives 5.
TEST_F(CadHelperTest, AppendSetsOnlyColoursOneTo256AndTheLayerWhenGiven) {
    const ObjectId red = layer(L"Red");
    const ObjectId current = layer(L"Current");
    // With "Current" as the current layer, a case that passes no layer shows where an appended
    // entity lands when none is given.
    ASSERT_EQ(db_->setClayer(current), Status::ok);
    struct Case {
        int color;
        bool withLayer;
        int expectColor; // 256 ByLayer
        ObjectId expectLayer;
    };
    // Only 5 and 256 lie in 1..256 and replace the 3. The values 0, -1 and 257 fall outside that
    // range and keep it. The layer follows withLayer alone, independent of the colour.
    const Case cases[] = {
        {256, true, 256, red},   {5, false, 5, current},   {0, true, 3, red},
        {-1, false, 3, current}, {257, false, 3, current},
    };
    for (const Case& c : cases) {
        cad::Line* line = newLine();
        // This colour is set before appending so an ignored colour can be told from the line's own
        // default of 256, which the next test reads.
        line->setColorIndex(3);
        ObjectId id =
            Cad_Helper::AppendEntity(line, c.color, true, c.withLayer ? red : ObjectId(), ObjectId());
        // Each failure message carries the case's colour, so a broken case can be named from the
        // output.
        ASSERT_FALSE(id.isNull()) << c.color;
        auto e = read<cad::Entity>(id);
        ASSERT_TRUE(e) << c.color;
        EXPECT_EQ(e->colorIndex(), c.expectColor) << c.color;
        EXPECT_EQ(e->layerId(), c.expectLayer) << c.color;
    }
    // Without the close flag the entity stays open for write for the caller.
    cad::Line* open = newLine();
    // The close flag is false this time, so the helper returns with the line still open for write.
    ObjectId id = Cad_Helper::AppendEntity(open, -1, false, ObjectId(), ObjectId());
    ASSERT_FALSE(id.isNull());
    EXPECT_TRUE(open->isWriteEnabled());
    // The test must close the line itself to end the write open that AppendEntity left behind.
    EXPECT_EQ(open->close(), Status::ok);
    // A given owner that is a block gets the entity.
    cad::BlockTable* blocks = nullptr;
    // The block table and the new block are both closed before the call below, so the helper can
    // open the block as its owner.
    ASSERT_EQ(db_->getBlockTable(blocks, OpenMode::forWrite), Status::ok);
    auto* block = new cad::BlockTableRecord;
    block->setName(L"B1");
    ObjectId blockId;
    ASSERT_EQ(blocks->add(blockId, block), Status::ok);
    block->close();
    blocks->close();
    // The owner is a block other than either space, and the entity must end up owned by exactly
    // that block.
    id = Cad_Helper::AppendEntity(newLine(), 1, true, ObjectId(), blockId);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(read<cad::Entity>(id)->ownerId(), blockId);
}

// The owner id here is a layer record, not a block table record.
TEST_F(CadHelperTest, AppendToAnOwnerThatIsNoBlockAppendsNothingAndLeavesTheEntityToTheCaller) {
    // The unique_ptr frees the line at the end of the test, because the failed append leaves
    // ownership with the caller.
    std::unique_ptr<cad::Line> line(newLine());
    const std::size_t before = modelSpace().size();
    EXPECT_TRUE(Cad_Helper::AppendEntity(line.get(), 1, true, ObjectId(), layer(L"NotABlock")).isNull());
    // A null database shows the line was never added to the drawing.
    EXPECT_EQ(line->database(), nullptr);
    // The requested colour 1 was not applied either, so the line still has its default colour of
    // 256.
    EXPECT_EQ(line->colorIndex(), 256);
    EXPECT_EQ(modelSpace().size(), before);
}

// Each Add helper allocates its entity itself, so on failure it must delete that entity as well as
// return the null id.
TEST_F(CadHelperTest, HelpersFreeTheNewEntityWhenItCannotBeAppended) {
    // Without the document lock the current space cannot be opened for write:
    // nothing is appended and nothing is leaked (the leak checker watches).
    ASSERT_EQ(cad::docManager().unlockDocument(doc_), Status::ok);
    // Arguments: the two end points x1, y1, x2, y2, then the colour, layer and linetype. The
    // result is a null id because the space cannot be opened.
    EXPECT_TRUE(Cad_Helper::AddLine(0, 0, 10, 10, 1, ObjectId(), ObjectId()).isNull());
    EXPECT_TRUE(Cad_Helper::AddPolyline({{0, 0}, {5, 5}}, 1, ObjectId(), ObjectId(), 0).isNull());
    EXPECT_TRUE(Cad_Helper::AddText(0, 0, L"x", 2.5, 1, 0, 0, 1, ObjectId(), ObjectId()).isNull());
    // Neither of the three failed calls left anything in model space.
    EXPECT_TRUE(modelSpace().empty());
    // The lock is taken back before closing, so the document closes in the state the fixture made.
    ASSERT_EQ(cad::docManager().lockDocument(doc_), Status::ok);
    // Without a drawing at all, the same.
    cad::docManager().closeAllSilently();
    EXPECT_TRUE(Cad_Helper::AddLine(0, 0, 10, 10, 1, ObjectId(), ObjectId()).isNull());
    // The document is gone, so the current space cannot be opened and the helper returns nullptr
    // instead of an open record.
    EXPECT_EQ(Cad_Helper::OpenCurrentSpace(cad::workingDatabase(), false), nullptr);
}

TEST_F(CadHelperTest, NewEntitiesGoToTheCurrentSpaceAndLayoutsFollowTheirBlocks) {
    // Paper space of a layout (CVPORT 1).
    ASSERT_EQ(cad::setVar(L"CTAB", std::wstring(L"Layout1")), Status::ok);
    // A layout tab with CVPORT 1 counts as paper space.
    EXPECT_TRUE(Cad_Helper::IsPaperSpace());
    ObjectId onPaper = Cad_Helper::AddLine(0, 0, 10, 10, 1, ObjectId(), ObjectId());
    // With no owner given, the line goes to the layout's paper space block.
    EXPECT_EQ(read<cad::Entity>(onPaper)->ownerId(), db_->paperSpaceId());
    // A floating viewport active (CVPORT 2): model space.
    ASSERT_EQ(cad::setVar(L"CVPORT", 2), Status::ok);
    // Activating a floating viewport switches new entities back to model space, even though the
    // layout tab stays current.
    EXPECT_FALSE(Cad_Helper::IsPaperSpace());
    ObjectId onModel = Cad_Helper::AddLine(0, 0, 10, 10, 1, ObjectId(), ObjectId());
    EXPECT_EQ(read<cad::Entity>(onModel)->ownerId(), db_->modelSpaceId());

    // The model space record brings the model layout; other ids change nothing.
    std::wstring ctab;
    // A layer id and a null id are neither space record, so the layout stays Layout1.
    Cad_Helper::ActivateLayoutOf(db_->layerZero());
    Cad_Helper::ActivateLayoutOf(ObjectId());
    cad::getVar(L"CTAB", ctab);
    EXPECT_EQ(ctab, L"Layout1");
    // The model space record switches CTAB to Model and sets TILEMODE to 1.
    Cad_Helper::ActivateLayoutOf(db_->modelSpaceId());
    cad::getVar(L"CTAB", ctab);
    EXPECT_EQ(ctab, L"Model");
    EXPECT_EQ(db_->tilemode(), 1);
    // The paper space record brings Layout1 back.
    Cad_Helper::ActivateLayoutOf(db_->paperSpaceId());
    cad::getVar(L"CTAB", ctab);
    EXPECT_EQ(ctab, L"Layout1");

    // Spaces by name, opened as asked.
    cad::BlockTableRecord* ms = Cad_Helper::OpenModelSpace(db_, false);
    ASSERT_NE(ms, nullptr);
    EXPECT_TRUE(ms->isModelSpace());
    EXPECT_FALSE(ms->isWriteEnabled());
    ms->close();
    cad::BlockTableRecord* ps = Cad_Helper::OpenPaperSpace(db_, true);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->objectId(), db_->paperSpaceId());
    EXPECT_TRUE(ps->isWriteEnabled());
    ps->close();
}

// Erasing b in the middle shows that erased entities are skipped while the order of the rest is
// kept.
TEST_F(CadHelperTest, CollectBlockEntitiesAppendsLiveEntitiesInOrder) {
    ObjectId a = addLine({0, 0, 0}, {1, 0, 0});
    ObjectId b = addLine({0, 1, 0}, {1, 1, 0});
    ObjectId c = addLine({0, 2, 0}, {1, 2, 0});
    ASSERT_TRUE(Cad_Helper::EraseId(b));
    // The list starts non-empty, so the test also shows the helper appends rather than replaces.
    std::vector<ObjectId> ids{db_->layerZero()};
    // The result keeps the earlier layer id first, then the live entities a and c.
    Cad_Helper::CollectBlockEntities(ids, db_->modelSpaceId());
    EXPECT_EQ(ids, (std::vector<ObjectId>{db_->layerZero(), a, c}));
    // A layer id is no block, so nothing is appended.
    Cad_Helper::CollectBlockEntities(ids, db_->layerZero());
    EXPECT_EQ(ids.size(), 3u);
}

// Every coordinate is offset by the base point.
TEST_F(CadHelperTest, LinesAndPolylinesAreMadeAtTheirBaseWithLinetypeAndWidth) {
    const ObjectId dashed = db_->continuousLinetype();
    const ObjectId notes = layer(L"Notes");
    // The arguments are base (100,50), points (1,2) and (3,4), colour 2, the layer and the
    // linetype. The base is added to each point, giving a start of (101,52) and an end of
    // (103,54).
    ObjectId id = Cad_Helper::AddLineAt(100, 50, 1, 2, 3, 4, 2, notes, dashed);
    auto line = read<cad::Line>(id);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->startPoint(), Point3d(101, 52, 0));
    EXPECT_EQ(line->endPoint(), Point3d(103, 54, 0));
    EXPECT_EQ(line->linetypeId(), dashed);
    EXPECT_EQ(line->layerId(), notes);
    EXPECT_EQ(line->colorIndex(), 2);
    line.close();

    // The base (10,20) is added to each vertex, so (5,5) becomes (15,25). The last argument, 0.5,
    // becomes the start and end width of every vertex.
    id = Cad_Helper::AddPolylineAt(10, 20, {{0, 0}, {5, 0}, {5, 5}}, 256, ObjectId(), ObjectId(), 0.5);
    auto pl = read<cad::Polyline>(id);
    ASSERT_TRUE(pl);
    ASSERT_EQ(pl->numVerts(), 3u);
    // The helper leaves the polyline open and every bulge at 0, so each segment is straight.
    EXPECT_FALSE(pl->closed());
    EXPECT_EQ(pl->vertices()[2].point, cad::Point2d(15, 25));
    for (const auto& v : pl->vertices()) {
        EXPECT_EQ(v.bulge, 0.0);
        EXPECT_EQ(v.startWidth, 0.5);
        EXPECT_EQ(v.endWidth, 0.5);
    }
}

// Codes run in rows of three: left, center, right. Codes 0 to 2 are bottom, 3 to 5 are top and 6
// to 8 are middle, so middle comes after top.
TEST_F(CadHelperTest, TextJustificationCodesGiveTheirModesAtTheAlignmentPoint) {
    using H = cad::TextHorzMode;
    using V = cad::TextVertMode;
    struct Case {
        int code;
        H horz;
        V vert;
    };
    const Case cases[] = {
        {0, H::left, V::bottom}, {1, H::center, V::bottom}, {2, H::right, V::bottom},
        {3, H::left, V::top},    {4, H::center, V::top},    {5, H::right, V::top},
        {6, H::left, V::middle}, {7, H::center, V::middle}, {8, H::right, V::middle},
    };
    for (const Case& c : cases) {
        // The base (100,100) plus the offset (5,-5) gives the alignment point (105,95). The
        // rotation of 90 is given in degrees and is stored as pi/2 radians.
        ObjectId id = Cad_Helper::AddTextAt(100, 100, 5, -5, L"图号A1", 3.5, 0.7, c.code, 90, 1, ObjectId(),
                                            ObjectId());
        auto t = read<cad::Text>(id);
        ASSERT_TRUE(t) << c.code;
        EXPECT_EQ(t->horizontalMode(), c.horz) << c.code;
        EXPECT_EQ(t->verticalMode(), c.vert) << c.code;
        EXPECT_EQ(t->alignmentPoint(), Point3d(105, 95, 0)) << c.code;
        EXPECT_DOUBLE_EQ(t->rotation(), std::numbers::pi / 2) << c.code;
        EXPECT_DOUBLE_EQ(t->height(), 3.5);
        EXPECT_DOUBLE_EQ(t->widthFactor(), 0.7);
        EXPECT_EQ(t->textString(), L"图号A1");
    }
    // A width factor of 0 and a null style leave the text's own.
    const ObjectId standard = db_->textStyleId(L"Standard");
    // Code 4 is center-top, and the alignment point is (1,2) itself. A null style is passed, and
    // only a non-null style is shown to be applied.
    ObjectId id = Cad_Helper::AddText(1, 2, L"x", 2.5, 0, 4, 0, 1, ObjectId(), ObjectId());
    auto t = read<cad::Text>(id);
    EXPECT_DOUBLE_EQ(t->widthFactor(), 1.0);
    EXPECT_EQ(t->alignmentPoint(), Point3d(1, 2, 0));
    t.close();
    // When the Standard style is passed explicitly, it becomes the text's style.
    id = Cad_Helper::AddText(1, 2, L"x", 2.5, 0, 4, 0, 1, ObjectId(), standard);
    EXPECT_EQ(read<cad::Text>(id)->textStyle(), standard);
}

// The layer is made locked from the start, so all three lines sit on a locked layer.
TEST_F(CadHelperTest, EraseOnALockedLayerErasesAndLocksTheLayerAgain) {
    const ObjectId locked = layer(L"Locked", true);
    // Each call appends a new line on the locked layer and returns its id.
    auto onLocked = [&] {
        auto* line = newLine();
        line->setLayer(locked);
        return add(line);
    };
    ObjectId a = onLocked(), b = onLocked(), c = onLocked();
    // The plain erasers cannot open it.
    EXPECT_FALSE(Cad_Helper::EraseId(a));
    // EraseIds gives no result, and the check below shows it erased nothing either.
    Cad_Helper::EraseIds({a});
    EXPECT_FALSE(a.isErased());

    // EraseEntity gets past the lock. The next check shows the layer is locked again after the
    // erase.
    EXPECT_TRUE(Cad_Helper::EraseEntity(a));
    EXPECT_TRUE(a.isErased());
    EXPECT_TRUE(Cad_Helper::GetLayerState(locked, Cad_LayerLocked));
    // Both entities on the locked layer are erased in one call, and the lock is put back
    // afterwards.
    EXPECT_TRUE(Cad_Helper::EraseEntities({b, c}));
    EXPECT_TRUE(b.isErased() && c.isErased());
    EXPECT_TRUE(Cad_Helper::GetLayerState(locked, Cad_LayerLocked));
    // An unlocked layer stays unlocked; an erased entity cannot be opened.
    ObjectId d = addLine({0, 0, 0}, {1, 1, 0});
    // On layer 0, which is not locked, the entity is erased and the layer stays unlocked.
    EXPECT_TRUE(Cad_Helper::EraseEntity(d));
    EXPECT_FALSE(Cad_Helper::GetLayerState(db_->layerZero(), Cad_LayerLocked));
    // The list includes d, which is already erased, so the call reports false.
    EXPECT_FALSE(Cad_Helper::EraseEntities({addLine({0, 0, 0}, {1, 1, 0}), d}));
    // An empty list counts as success.
    EXPECT_TRUE(Cad_Helper::EraseEntities({}));
    // An erased entity cannot be opened, so its layer reads as the null id.
    EXPECT_EQ(Cad_Helper::GetEntityLayer(d), ObjectId());
    EXPECT_EQ(Cad_Helper::GetEntityLayer(onLocked()), locked);
}

TEST_F(CadHelperTest, RotationsAndTransformsSkipEntitiesOnLockedLayers) {
    ObjectId free = addLine({10, 0, 0}, {20, 0, 0});
    auto* l = newLine();
    l->setLayer(layer(L"Locked", true));
    ObjectId locked = add(l);
    // A quarter turn about (10,0) moves the free line's end from (20,0) to (10,10). The line on
    // the locked layer keeps its end at (10,0).
    Cad_Helper::RotateEntities({free, locked}, std::numbers::pi / 2, Point3d(10, 0, 0));
    // isEqualTo allows for the rounding that rotation by pi/2 leaves.
    EXPECT_TRUE(read<cad::Line>(free)->endPoint().isEqualTo(Point3d(10, 10, 0)));
    EXPECT_EQ(read<cad::Line>(locked)->endPoint(), Point3d(10, 0, 0));
    // Translating by +5 in y moves that end to (10,15).
    Cad_Helper::TransformEntities({free}, cad::Matrix3d::translation(cad::Vector3d(0, 5, 0)));
    EXPECT_TRUE(read<cad::Line>(free)->endPoint().isEqualTo(Point3d(10, 15, 0)));
    // A half turn about (10,5) maps (10,15) to (10,-5).
    Cad_Helper::RotateEntity(free, std::numbers::pi, Point3d(10, 5, 0));
    EXPECT_TRUE(read<cad::Line>(free)->endPoint().isEqualTo(Point3d(10, -5, 0)));

    EXPECT_EQ(Cad_Helper::SetUndoRecording(free, false), Status::ok);
    EXPECT_TRUE(read<cad::Line>(free)->isUndoRecordingDisabled());
    EXPECT_EQ(Cad_Helper::SetUndoRecording(free, true), Status::ok);
    EXPECT_FALSE(read<cad::Line>(free)->isUndoRecordingDisabled());
    // The line on the locked layer cannot be opened for write, and the status reports that.
    EXPECT_EQ(Cad_Helper::SetUndoRecording(locked, false), Status::onLockedLayer);

    // DeleteObjects deletes each non-null pointer and sets its slot to null. The null entry in the
    // middle is passed over.
    std::vector<cad::DbObject*> pieces{newLine(), nullptr, newLine()};
    Cad_Helper::DeleteObjects(pieces);
    EXPECT_EQ(pieces, (std::vector<cad::DbObject*>{nullptr, nullptr, nullptr}));
}

TEST_F(CadHelperTest, TextOfTextLikeEntitiesByKind) {
    // A class that a drawing file declared: its entities are known only by their data list.
    cad::ClassInfo info;
    // The class is declared only by name, parent and DXF name, the way a drawing file declares
    // one.
    info.name = L"TDbMText";
    info.parentName = L"AcDbEntity";
    info.dxfName = L"TCH_MTEXT";
    const cad::RxClass* tchClass = cad::ClassRegistry::instance().declareFileClass(info);
    ASSERT_NE(tchClass, nullptr);
    auto* tch = new cad::ForeignEntity(tchClass);
    // Groups 10, 20 and 30 hold the coordinates. Of the two group 1 values, only the first is
    // used.
    tch->groups = {{10, L"0"}, {20, L"0"}, {30, L"0"}, {1, L"设计\r\nDesign^C"}, {1, L"second"}};
    ObjectId tchId = add(tch);

    auto* mt = new cad::MText;
    mt->setContents(L"{\\fSimSun;A}\\PB");
    ObjectId mtId = add(mt);
    ObjectId textId = add(new cad::Text(Point3d(0, 0, 0), L"单行"));
    ObjectId lineId = addLine({0, 0, 0}, {1, 0, 0});

    struct Case {
        ObjectId id;
        int kind;
        std::wstring text;
        std::wstring raw;
    };
    // For the foreign entity, the line break becomes \P and the trailing "^C" is dropped from the
    // text, while raw keeps group 1 as it was. The MText comes back with its format codes, and
    // every raw except the first is empty.
    const Case cases[] = {
        {tchId, Cad_TextTchMulti, L"设计\\PDesign", L"设计\r\nDesign^C"},
        {mtId, Cad_TextMulti, L"{\\fSimSun;A}\\PB", L""},
        {textId, Cad_TextSingle, L"单行", L""},
        {lineId, Cad_TextNone, L"", L""},
    };
    for (const Case& c : cases) {
        auto e = read<cad::Entity>(c.id);
        ASSERT_TRUE(e);
        // Both outputs start as "old", so the cases show every kind overwrites them, with "" where
        // there is nothing to return.
        std::wstring text = L"old", raw = L"old";
        EXPECT_EQ(Cad_Helper::GetEntityTextEx(e.get(), text, raw), c.kind);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(raw, c.raw);
        // GetEntityText gives the same kind and text as GetEntityTextEx, just without the raw
        // value.
        EXPECT_EQ(Cad_Helper::GetEntityText(e.get(), text), c.kind);
        EXPECT_EQ(text, c.text);
    }
    // A TCH entity outside any drawing has no data list: kind 0.
    cad::ForeignEntity loose(tchClass);
    // The entity is never added to a database, so the helper finds no data list even though group
    // 1 is set.
    loose.groups = {{1, L"x"}};
    std::wstring text;
    EXPECT_EQ(Cad_Helper::GetEntityText(&loose, text), Cad_TextNone);
    EXPECT_EQ(text, L"");
}

TEST_F(CadHelperTest, BoundsAndBoxesOfPointLists) {
    double minX = -1, maxX = -1, minY = -1, maxY = -1;
    // An empty list leaves all four outputs as they were, so their sum stays -4.
    Cad_Helper::GetPoints2dBounds({}, minX, maxX, minY, maxY);
    EXPECT_EQ(minX + maxX + minY + maxY, -4);
    // The extremes are x from -1 to 3 and y from -6 to 9.
    Cad_Helper::GetPoints2dBounds({{3, 4}, {-1, 9}, {2, -6}}, minX, maxX, minY, maxY);
    EXPECT_EQ((std::vector<double>{minX, maxX, minY, maxY}), (std::vector<double>{-1, 3, -6, 9}));

    double w = -1, h = -1;
    Point3d centre(7, 7, 7);
    // An empty list gives a width and height of 0 and a centre at the origin.
    Cad_Helper::GetPoints3dBox({}, w, h, centre);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(centre, Point3d(0, 0, 0));
    // The box spans x 0..420 and y 0..297. Its centre is (210,148.5) with z set to 0, even though
    // the points' z runs from -3 to 5.
    Cad_Helper::GetPoints3dBox({{0, 0, 5}, {420, 297, -3}, {100, 10, 0}}, w, h, centre);
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 297);
    EXPECT_EQ(centre, Point3d(210, 148.5, 0));

    // Cad_CopyPoint2d copies into the output, and Cad_Point3dFrom2d adds a z of 0.
    cad::Point2d to;
    Cad_CopyPoint2d({1.5, -2}, to);
    EXPECT_EQ(to, cad::Point2d(1.5, -2));
    EXPECT_EQ(Cad_Point3dFrom2d({1.5, -2}), Point3d(1.5, -2, 0));
}
