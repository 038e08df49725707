/*
 * Tests for a database of drawing objects: what a new database holds, the rules for opening an
 * object by id for reading or writing, erase and unerase with reactor events, locked layers, the
 * current layer, named dictionaries holding xrecords, and switching the current layout. Each test
 * builds its own Database and reaches objects through ObjectId, opened with openObject or
 * ObjectPtr. Later write opens of the same id succeed, so the tests rely on an ObjectPtr's open
 * ending with its scope.
 */
#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"

#include <gtest/gtest.h>

using namespace cad;

namespace {

// Keeps only entity events, so events for any non-entity object stay out of the list that
// EraseUneraseAndReactor compares.
struct Recorder : DatabaseReactor {
    std::vector<std::string> events;
    void objectAppended(const Database*, const DbObject* o) override {
        if (dynamic_cast<const Entity*>(o)) events.push_back("appended");
    }
    void objectModified(const Database*, const DbObject* o) override {
        if (dynamic_cast<const Entity*>(o)) events.push_back("modified");
    }
    void objectErased(const Database*, const DbObject* o, bool erased) override {
        if (dynamic_cast<const Entity*>(o)) events.push_back(erased ? "erased" : "unerased");
    }
};

// Model space is used when no space is given. The line is closed before returning so that later
// opens of its id are not refused as already open for write.
ObjectId addLine(Database& db, const Point3d& a, const Point3d& b, ObjectId space = {}) {
    ObjectPtr<BlockTableRecord> ms(space.isNull() ? db.modelSpaceId() : space, OpenMode::forWrite);
    auto* l = new Line(a, b);
    ObjectId id;
    EXPECT_EQ(ms->appendAcDbEntity(id, l), Status::ok);
    l->close();
    return id;
}

} // namespace

TEST(Database, DefaultContents) {
    Database db;
    EXPECT_FALSE(db.modelSpaceId().isNull());
    EXPECT_FALSE(db.paperSpaceId().isNull());
    EXPECT_FALSE(db.layerZero().isNull());
    EXPECT_FALSE(db.continuousLinetype().isNull());
    EXPECT_FALSE(db.textStyleId(L"standard").isNull()); // names without case
    ObjectPtr<ViewportTable> vt(db.viewportTableId(), OpenMode::forRead);
    EXPECT_TRUE(vt->has(L"*ACTIVE"));
    auto layouts = db.layoutIds();
    // A new database has exactly two layouts, model first; SwapCurrentLayoutRenamesPaperSpace
    // expects a third after creating one.
    ASSERT_EQ(layouts.size(), 2u);
    ObjectPtr<Layout> model(layouts[0], OpenMode::forRead);
    EXPECT_EQ(model->getLayoutName(), L"Model");
    EXPECT_EQ(model->getBlockTableRecordId(), db.modelSpaceId());
    EXPECT_EQ(db.ltscale(), 1.0);
    EXPECT_EQ(db.measurement(), 1);
    EXPECT_EQ(db.clayer(), db.layerZero());
}

TEST(Database, OpenRules) {
    Database db;
    ObjectId id = addLine(db, {0, 0, 0}, {10, 0, 0});
    Line* r1 = nullptr;
    Line* r2 = nullptr;
    Line* w = nullptr;
    ASSERT_EQ(openObject(r1, id, OpenMode::forRead), Status::ok);
    ASSERT_EQ(openObject(r2, id, OpenMode::forRead), Status::ok);
    // Several read opens may coexist, but a write open is refused while any read open remains.
    EXPECT_EQ(openObject(w, id, OpenMode::forWrite), Status::wasOpenForRead);
    EXPECT_EQ(r1->setStartPoint({1, 1, 1}), Status::notOpenForWrite); // read opens change nothing
    r1->close();
    r2->close();
    ASSERT_EQ(openObject(w, id, OpenMode::forWrite), Status::ok);
    // The rule runs the other way as well: a read open is refused while a write open is held.
    EXPECT_EQ(openObject(r1, id, OpenMode::forRead), Status::wasOpenForWrite);
    w->close();
    // Class mismatch, null and foreign ids.
    Circle* c = nullptr;
    // The class is checked against the id's object before anything is opened, so a Circle pointer
    // for a line id yields wrongObjectType.
    EXPECT_EQ(openObject(c, id, OpenMode::forRead), Status::wrongObjectType);
    EXPECT_EQ(openObject(c, ObjectId(), OpenMode::forRead), Status::nullObjectId);
    {
        // The wrong-class open left nothing open: a write open works.
        ObjectPtr<Line> l(id, OpenMode::forWrite);
        EXPECT_EQ(l.openStatus(), Status::ok);
    }
}

TEST(Database, IdsOfDestroyedDatabaseFailToOpen) {
    ObjectId id;
    {
        Database db;
        id = addLine(db, {0, 0, 0}, {1, 0, 0});
        EXPECT_TRUE(id.isValid());
    }
    // Ids outlive their database: isValid turns false and opening reports notInDatabase.
    EXPECT_FALSE(id.isValid());
    DbObject* o = nullptr;
    EXPECT_EQ(openObject(o, id, OpenMode::forRead), Status::notInDatabase);
}

TEST(Database, EraseUneraseAndReactor) {
    Database db;
    Recorder rec;
    db.addReactor(&rec);
    ObjectId id = addLine(db, {0, 0, 0}, {10, 0, 0});
    {
        ObjectPtr<Line> l(id, OpenMode::forWrite);
        l->setEndPoint({20, 0, 0});
    }
    {
        ObjectPtr<Line> l(id, OpenMode::forWrite);
        EXPECT_EQ(l->erase(), Status::ok);
        EXPECT_EQ(l->erase(), Status::ok); // erasing an erased object changes nothing
    }
    EXPECT_TRUE(id.isErased());
    // A plain open of an erased object is refused with wasErased.
    ObjectPtr<Line> gone(id, OpenMode::forRead);
    EXPECT_EQ(gone.openStatus(), Status::wasErased);
    {
        // The third argument allows opening an erased object, which is how erase(false) can
        // unerase it.
        ObjectPtr<Line> l(id, OpenMode::forWrite, true);
        ASSERT_EQ(l.openStatus(), Status::ok);
        EXPECT_EQ(l->erase(false), Status::ok);
    }
    {
        ObjectPtr<Line> l(id, OpenMode::forRead);
        EXPECT_EQ(l.openStatus(), Status::ok);
    }
    db.removeReactor(&rec);
    // One append, the end point change, one erase (the repeated erase adds nothing) and one
    // unerase; the read opens add no events.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"appended", "modified", "erased", "unerased"}));
}

TEST(Database, LockedLayerRefusesWriteOpen) {
    Database db;
    ObjectId id = addLine(db, {0, 0, 0}, {10, 0, 0});
    {
        ObjectPtr<LayerTableRecord> l(db.layerZero(), OpenMode::forWrite);
        l->setIsLocked(true);
    }
    ObjectPtr<Line> w(id, OpenMode::forWrite);
    // The line sits on layer zero because the current layer defaults to it; locking refuses write
    // opens only, as the read open below shows.
    EXPECT_EQ(w.openStatus(), Status::onLockedLayer);
    ObjectPtr<Line> r(id, OpenMode::forRead);
    EXPECT_EQ(r.openStatus(), Status::ok);
}

TEST(Database, NewEntityTakesCurrentLayerAndKeepsItsOwn) {
    Database db;
    ObjectId layerA;
    {
        ObjectPtr<LayerTable> t(db.layerTableId(), OpenMode::forWrite);
        auto* l = new LayerTableRecord;
        l->setName(L"A");
        ASSERT_EQ(t->add(layerA, l), Status::ok);
        l->close();
        auto* dup = new LayerTableRecord;
        dup->setName(L"a");
        // "a" collides with "A" because names compare without case; the refused record was never
        // taken by the table, so the test deletes it.
        EXPECT_EQ(t->add(dup), Status::duplicateKey);
        delete dup;
    }
    db.setClayer(layerA);
    ObjectId id = addLine(db, {0, 0, 0}, {1, 1, 0});
    ObjectPtr<Line> l(id, OpenMode::forRead);
    EXPECT_EQ(l->layerId(), layerA);
    EXPECT_EQ(l->layer(), L"A");
    EXPECT_TRUE(l->color().isByLayer());
}

TEST(Database, DictionariesAndXrecords) {
    Database db;
    ObjectId sub, xid;
    {
        ObjectPtr<Dictionary> nod(db.namedObjectsDictionaryId(), OpenMode::forWrite);
        ASSERT_EQ(getOrCreateDictionary(nod.get(), L"PAPER_INFOR", sub), Status::ok);
    }
    {
        ObjectPtr<Dictionary> d(sub, OpenMode::forWrite);
        auto* x = new Xrecord;
        ASSERT_EQ(d->setAt(L"PAPER_INFOR", x, xid), Status::ok);
        // Three result buffers with codes 90, 40 and 1 hold an integer, a real and a string; the
        // test reads them back in that order.
        ResBufChain chain(newRbInt(90, 2));
        chain->next = newRbReal(40, 1.5);
        chain->next->next = newRbString(1, L"KX_A1");
        x->setFromRbChain(chain.get());
        x->close();
    }
    ObjectPtr<Dictionary> nod(db.namedObjectsDictionaryId(), OpenMode::forRead);
    Dictionary* d = nullptr;
    // The key is found in lower case, so dictionary keys also compare without case.
    ASSERT_EQ(nod->getAt(L"paper_infor", d, OpenMode::forRead), Status::ok);
    Xrecord* x = nullptr;
    ASSERT_EQ(d->getAt(L"PAPER_INFOR", x, OpenMode::forRead), Status::ok);
    ResBufChain c = x->chain();
    ASSERT_EQ(chainLength(c.get()), 3u);
    EXPECT_EQ(c->restype, 90);
    EXPECT_EQ(c->integer, 2);
    EXPECT_EQ(c->next->real, 1.5);
    EXPECT_EQ(c->next->next->str, L"KX_A1");
    x->close();
    d->close();
}

TEST(Database, SwapCurrentLayoutRenamesPaperSpace) {
    Database db;
    ObjectId layout, block;
    ASSERT_EQ(db.createLayout(L"Sheet2", layout, block), Status::ok);
    ObjectId oldPs = db.paperSpaceId();
    // Making the new layout current makes its block the paper space and sets tilemode to 0; the
    // layout list keeps creation order, so Sheet2 is at index 2.
    ASSERT_EQ(db.setCurrentLayoutId(layout), Status::ok);
    EXPECT_EQ(db.paperSpaceId(), block);
    EXPECT_EQ(db.tilemode(), 0);
    EXPECT_NE(oldPs, block);
    auto ids = db.layoutIds();
    ASSERT_EQ(ids.size(), 3u);
    ObjectPtr<Layout> last(ids[2], OpenMode::forRead);
    EXPECT_EQ(last->getLayoutName(), L"Sheet2");
}
