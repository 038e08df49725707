// The host's commands: COPY, DRAWORDER, ATTSYNC, -PLOTSTAMP and MENU called by modules, and
// ZOOM as a person types it.
#include "host_test_support.h"

#include "cad/block_reference.h"
#include "cad/curves.h"
#include "cad/menus.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"
#include "cad/text.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "support/nested_drawings.h"

using namespace cad;
using hosttest::HostTest;

namespace {

// Collects the id of every object appended to the watched database, in order, so the copies can be
// found without searching.
struct AppendWatcher : DatabaseReactor {
    std::vector<ObjectId> appended;
    void objectAppended(const Database*, const DbObject* obj) override {
        appended.push_back(obj->objectId());
    }
};

// Gives the DXF class names of the model space entities in the order model space lists them.
// DRAWORDER's effect shows in that order.
std::vector<std::wstring> spaceKinds(Database* db) {
    std::vector<std::wstring> out;
    ObjectPtr<BlockTableRecord> ms(db->modelSpaceId(), OpenMode::forRead);
    for (ObjectId id : ms->entityIds()) out.push_back(id.objectClass()->dxfName());
    return out;
}

// Returns the first model space entity with the given DXF name, or a null id if there is none.
ObjectId firstOf(Database* db, const wchar_t* dxfName) {
    ObjectPtr<BlockTableRecord> ms(db->modelSpaceId(), OpenMode::forRead);
    for (ObjectId id : ms->entityIds())
        if (id.objectClass()->dxfName() == dxfName) return id;
    return {};
}

} // namespace

TEST_F(HostTest, CopyAppendsMovedCopiesAndTellsTheDatabaseReactors) {
    Document* doc = openFixture();
    ASSERT_NE(doc, nullptr);
    Database* db = doc->database();
    AppendWatcher watch;
    db->addReactor(&watch);
    ObjectId circle = firstOf(db, L"CIRCLE"), ref = firstOf(db, L"INSERT");
    SelectionSet ss;
    ss.add(circle);
    ss.add(ref);
    // Points are UCS points: the displacement is taken in the UCS.
    editor().setCurrentUcs(Matrix3d::rotation(kPi / 2, Vector3d::zAxis()));
    PromptStatus s{};
    runAsCommand([&] {
        // The selection set answers the selection prompt, the enter ends it, and the two points
        // give the base and the second point.
        s = command({CommandArg::str(L"copy"), CommandArg::ss(ss), CommandArg::enter(),
                     CommandArg::pt({0, 0, 0}), CommandArg::pt({100, 0, 0})});
    });
    db->removeReactor(&watch);
    EXPECT_EQ(s, PromptStatus::normal);
    // The circle's copy, the reference's copy and its attribute's copy.
    ASSERT_EQ(watch.appended.size(), 3u);
    ObjectPtr<Circle> copy(watch.appended[0], OpenMode::forRead);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->center().isEqualTo(Point3d(50, 125, 0), Tolerance{1e-9, 1e-9}));
    ObjectPtr<BlockReference> refCopy(watch.appended[1], OpenMode::forRead);
    ASSERT_TRUE(refCopy);
    EXPECT_EQ(refCopy->attributeIds().size(), 1u);
    // 8 entities plus the 2 copies. The attribute's copy belongs to its reference and is not
    // listed in model space.
    EXPECT_EQ(spaceKinds(db).size(), 10u);
}

TEST_F(HostTest, DrawOrderMovesObjectsToTheFrontOrTheBack) {
    Document* doc = openFixture();
    ASSERT_NE(doc, nullptr);
    Database* db = doc->database();
    SelectionSet ss;
    ss.add(firstOf(db, L"CIRCLE"));
    runAsCommand([&] {
        // "F" moves the circle to the end of the order.
        command(
            {CommandArg::str(L"draworder"), CommandArg::ss(ss), CommandArg::enter(), CommandArg::str(L"F")});
    });
    EXPECT_EQ(spaceKinds(db).back(), L"CIRCLE");
    runAsCommand([&] {
        // "B" moves it to the start.
        command(
            {CommandArg::str(L"_draworder"), CommandArg::ss(ss), CommandArg::enter(), CommandArg::str(L"B")});
    });
    EXPECT_EQ(spaceKinds(db).front(), L"CIRCLE");
    // Reordering moves entities without adding any.
    EXPECT_EQ(spaceKinds(db).size(), 8u);
}

TEST_F(HostTest, AttSyncByNameRemakesAttributesKeepingTheirValues) {
    Document* doc = openFixture();
    ASSERT_NE(doc, nullptr);
    Database* db = doc->database();
    // The block gets a second definition; the queued ATTSYNC brings it to the reference.
    runAsCommand([&] {
        ObjectPtr<BlockTableRecord> tb(db->blockId(L"TB"), OpenMode::forWrite);
        // A REV definition with a default value. The existing NO attribute must keep X-01.
        auto* def = new AttributeDefinition(Point3d(2, 6, 0), L"默认", L"REV", L"Revision?");
        tb->appendAcDbEntity(def);
        def->close();
        // The queued ATTSYNC runs after this body ends and before runAsCommand returns, as the
        // checks right after show. "Name" picks the option and "TB" answers it.
        docManager().sendStringToExecute(doc, L"_ATTSYNC Name TB\n");
    });
    ObjectPtr<BlockReference> ref(firstOf(db, L"INSERT"), OpenMode::forRead);
    std::map<std::wstring, std::wstring> values;
    for (ObjectId id : ref->attributeIds()) {
        ObjectPtr<Attribute> att(id, OpenMode::forRead);
        if (att) values[att->tag()] = att->textString();
    }
    EXPECT_EQ(values, (std::map<std::wstring, std::wstring>{{L"NO", L"X-01"}, {L"REV", L"默认"}}));
    EXPECT_TRUE(saw(L"Enter name of block to synchronize: TB"));
}

// A reference whose attribute lies on a locked layer, or which lies there itself, is left as
// it is, the tag once, and the command says so; the lock stays.
TEST_F(HostTest, AttSyncLeavesAReferenceOnALockedLayerAsItIs) {
    // Each round opens a new fixture and closes it at the end.
    for (const bool attributeOnly : {true, false}) {
        SCOPED_TRACE(attributeOnly ? "the attribute locked" : "the reference locked");
        Document* doc = openFixture();
        ASSERT_NE(doc, nullptr);
        Database* db = doc->database();
        const ObjectId refId = firstOf(db, L"INSERT");
        clearCommandLineText();
        runAsCommand([&] {
            const ObjectId layer = testsupport::layerNamed(db, L"LK");
            {
                ObjectPtr<BlockReference> ref(refId, OpenMode::forWrite);
                ASSERT_TRUE(ref);
                ASSERT_EQ(ref->attributeIds().size(), 1u);
                if (attributeOnly) {
                    ObjectPtr<Attribute> att(ref->attributeIds()[0], OpenMode::forWrite);
                    ASSERT_TRUE(att);
                    att->setLayer(layer);
                } else {
                    ref->setLayer(layer);
                }
            }
            // The layer is locked only after the reference or its attribute has been moved onto
            // it.
            ObjectPtr<LayerTableRecord>(layer, OpenMode::forWrite)->setIsLocked(true);
            ObjectPtr<BlockTableRecord> tb(db->blockId(L"TB"), OpenMode::forWrite);
            auto* def = new AttributeDefinition(Point3d(2, 6, 0), L"默认", L"REV", L"Revision?");
            tb->appendAcDbEntity(def);
            def->close();
            tb.close();
            docManager().sendStringToExecute(doc, L"_ATTSYNC Name TB\n");
        });
        ObjectPtr<BlockReference> ref(refId, OpenMode::forRead);
        std::vector<std::pair<std::wstring, std::wstring>> tags;
        for (ObjectId id : ref->attributeIds()) {
            ObjectPtr<Attribute> att(id, OpenMode::forRead);
            if (att) tags.push_back({att->tag(), att->textString()});
        }
        // In both rounds no REV is added, and NO keeps its value.
        EXPECT_EQ(tags, (std::vector<std::pair<std::wstring, std::wstring>>{{L"NO", L"X-01"}}));
        EXPECT_TRUE(saw(L"1 reference was left as it is: on a locked layer."))
            << os::toUtf8(commandLineText());
        ref.close();
        docManager().closeDocument(doc);
    }
}

// The same synchronisation as a call, for a block whose name no command line
// could take as one answer; blocks without definitions and ids that are no
// block are refused and change nothing.
TEST_F(HostTest, SynchronizeAttributesByCallNeedsNoCommandLine) {
    Document* doc = openFixture();
    ASSERT_NE(doc, nullptr);
    Database* db = doc->database();
    // The name holds line breaks and a cancel character, so as typed text it would split into
    // several answers.
    const std::wstring name = L"TB\n-plot\n\x03";
    ObjectId blockId, plain, refId;
    runAsCommand([&] {
        ObjectPtr<BlockTable> table(db->blockTableId(), OpenMode::forWrite);
        auto* tb = new BlockTableRecord();
        tb->setName(name);
        ASSERT_EQ(table->add(blockId, tb), Status::ok);
        for (auto* def : {new AttributeDefinition(Point3d(1, 1, 0), L"A", L"NO", L"No?"),
                          new AttributeDefinition(Point3d(1, 5, 0), L"默认", L"REV", L"Rev?")}) {
            ASSERT_EQ(tb->appendAcDbEntity(def), Status::ok);
            def->close();
        }
        tb->close();
        // A block with no attribute definitions, which the call below refuses.
        auto* empty = new BlockTableRecord();
        empty->setName(L"EMPTY");
        ASSERT_EQ(table->add(plain, empty), Status::ok);
        empty->close();
        table.close();
        ObjectPtr<BlockTableRecord> ms(db->modelSpaceId(), OpenMode::forWrite);
        auto* ref = new BlockReference(Point3d(100, 0, 0), blockId);
        ASSERT_EQ(ms->appendAcDbEntity(refId, ref), Status::ok);
        ObjectId attId;
        // The reference starts with only NO, whose value X-07 must survive the synchronisation.
        auto* att = new Attribute(Point3d(101, 1, 0), L"X-07", L"NO");
        ASSERT_EQ(ref->appendAttribute(attId, att), Status::ok);
        att->close();
        ref->close();
    });
    clearCommandLineText();
    runAsCommand([&] {
        // A null id and the reference's id both give keyNotFound, the empty block gives
        // notApplicable, and the real block gives ok.
        EXPECT_EQ(synchronizeAttributes(ObjectId()), Status::keyNotFound);
        EXPECT_EQ(synchronizeAttributes(refId), Status::keyNotFound); // a reference is no block
        EXPECT_EQ(synchronizeAttributes(plain), Status::notApplicable);
        EXPECT_EQ(synchronizeAttributes(blockId), Status::ok);
    });
    // The call writes neither ATTSYNC nor the "-plot" inside the name to the command line.
    EXPECT_EQ(commandLineText().find(L"ATTSYNC"), std::wstring::npos) << commandLineText();
    EXPECT_EQ(commandLineText().find(L"plot"), std::wstring::npos) << commandLineText();

    ObjectPtr<BlockReference> ref(refId, OpenMode::forRead);
    ASSERT_TRUE(ref);
    std::map<std::wstring, std::wstring> values;
    for (ObjectId id : ref->attributeIds()) {
        ObjectPtr<Attribute> att(id, OpenMode::forRead);
        if (att) values[att->tag()] = att->textString();
    }
    EXPECT_EQ(values, (std::map<std::wstring, std::wstring>{{L"NO", L"X-07"}, {L"REV", L"默认"}}));
}

TEST_F(HostTest, PlotStampKeywordsAndMenuReload) {
    newDrawing();
    // "on" turns the stamp on, and the empty line ends the first run. The second prompt's default
    // <On> shows that state. "OFF" turns it off, and "^C" ends the run.
    type({L"-PLOTSTAMP", L"on", L"", L"-plotstamp", L"OFF", L"^C"});
    runUntilInputEnds();
    EXPECT_FALSE(plotStampOn());
    EXPECT_TRUE(saw(L"Enter an option [On/OFF] <On>: OFF"));
    PopupMenu* mine = hostApplication()->menuGroups()->find(L"acad")->addMenu(L"K_MINE");
    mine->insertInMenuBar(999);
    EXPECT_NE(describeMenuBar().find(L"\"K_MINE\""), std::wstring::npos);
    // MENU reloads the menus: the added popup is gone and 12 remain in the menu bar.
    type({L"MENU"});
    runUntilInputEnds();
    EXPECT_EQ(describeMenuBar().find(L"K_MINE"), std::wstring::npos);
    EXPECT_EQ(hostApplication()->menuBar()->count(), 12);
}

// ZOOM as a person types it: selections see only what the view shows, so a window around
// everything finds everything only once the view shows it all.
TEST_F(HostTest, ZoomExtentsAllWindowCenterAndFactorSetTheView) {
    Document* doc = openFixture();
    ASSERT_NE(doc, nullptr);
    std::size_t all = 0;
    {
        ObjectPtr<BlockTableRecord> ms(doc->database()->modelSpaceId(), OpenMode::forRead);
        all = ms->entityIds().size();
    }
    // A window selection with huge corners counts only what the current view shows.
    auto windowAroundEverything = [] {
        Editor::SelectRequest rq;
        rq.mode = L"W";
        rq.points = {Point3d(-10000, -10000, 0), Point3d(10000, 10000, 0)};
        SelectionSet ss;
        editor().ssget(rq, ss);
        return ss.length();
    };
    auto view = [] {
        ViewData v;
        EXPECT_EQ(editor().getCurrentView(v), Status::ok);
        return v;
    };
    // At 60×60 some entities fall outside the view.
    ASSERT_EQ(editor().zoomWindow(Point3d(0, 0, 0), Point3d(60, 60, 0)), Status::ok);
    EXPECT_LT(windowAroundEverything(), all);

    type({L"ZOOM", L"E"});
    runUntilInputEnds();
    EXPECT_TRUE(saw(L"Specify corner of window, enter a scale factor (nX or nXP), or\n"
                    L"[All/Center/Dynamic/Extents/Previous/Scale/Window/Object] <real time>: E"));
    EXPECT_EQ(windowAroundEverything(), all);
    const ViewData extents = view();

    type({L"zoom", L"w", L"0,0", L"100,50"});
    runUntilInputEnds();
    EXPECT_TRUE(saw(L"Specify first corner: 0,0"));
    EXPECT_TRUE(saw(L"Specify opposite corner: 100,50"));
    // A 100×50 window centres at (50,25). 100 wide on this screen needs a height of 100·1080/1920
    // = 56.25, which is at least 50.
    EXPECT_NEAR(view().center.x, 50, 1e-9);
    EXPECT_NEAR(view().center.y, 25, 1e-9);
    EXPECT_GE(view().height, 50 - 1e-9);

    type({L"ZOOM", L"C", L"10,20", L"40"});
    runUntilInputEnds();
    EXPECT_TRUE(saw(L"Specify center point: 10,20"));
    EXPECT_TRUE(saw(L"Enter magnification or height <"));
    EXPECT_NEAR(view().center.x, 10, 1e-9);
    EXPECT_NEAR(view().height, 40, 1e-9);
    // "2x" halves the current height of 40 to 20. Centre with "4X" then divides that 20 by 4,
    // giving 5.
    type({L"ZOOM", L"2x", L"ZOOM", L"C", L"10,20", L"4X"});
    runUntilInputEnds();
    EXPECT_NEAR(view().height, 5, 1e-9);

    // All: the extents and the limits together, at least as much as the extents.
    type({L"ZOOM", L"A"});
    runUntilInputEnds();
    EXPECT_GE(view().height, extents.height - 1e-9);
    EXPECT_EQ(windowAroundEverything(), all);

    // What this host does not offer leaves the view as it is.
    const ViewData before = view();
    // "P" is refused. The second ZOOM takes empty answers, and the view is checked unchanged after
    // both.
    type({L"ZOOM", L"P", L"ZOOM", L"", L""});
    runUntilInputEnds();
    EXPECT_TRUE(saw(L"ZOOM Previous is not offered by this host; the view stays."));
    EXPECT_NEAR(view().height, before.height, 1e-9);
    EXPECT_NEAR(view().center.x, before.center.x, 1e-9);
}

// After ZOOM E on 60 sheets of 5,000 nested references, the view shows every sheet whole, and a
// window around the last one finds it; nothing is said about nesting.
TEST_F(HostTest, ZoomExtentsShowsEverySheetOfNestedReferences) {
    // Sixty sheets, each of 5,000 nested references, are written to a file and then opened.
    ASSERT_EQ(os::writeFile(L"C:\\sheets.dxf", testsupport::sheetsDrawing(60, 5000)), os::Status::ok);
    Document* doc = nullptr;
    ASSERT_EQ(docManager().openDocument(L"C:\\sheets.dxf", doc), Status::ok);
    clearCommandLineText();
    type({L"ZOOM", L"E"});
    runUntilInputEnds();
    // The box of the last sheet, index 59. A window around it must find exactly one entity.
    const testsupport::SheetBox last = testsupport::sheetBox(59, 5000);
    Editor::SelectRequest rq;
    rq.mode = L"W";
    rq.points = {Point3d(last.x0, last.y0, 0), Point3d(last.x1, last.y1, 0)};
    SelectionSet ss;
    ASSERT_EQ(editor().ssget(rq, ss), PromptStatus::normal);
    ASSERT_EQ(ss.length(), 1u);
    // No message on the command line mentions nesting.
    EXPECT_EQ(commandLineText().find(L"nested"), std::wstring::npos) << os::toUtf8(commandLineText());
}
