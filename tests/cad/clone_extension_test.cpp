// What entities own through their extension dictionaries, carried by a write-out of a selection
// and by an insert of the written drawing: the inverted clip of a reference as the host files it
// (the hole in an xrecord of the filter's own extension dictionary) plots with its hole from the
// written file, and owned objects nested deeply, in a cycle, or naming other objects arrive with
// their names mapped to the copies.

#include "dxf_test_support.h"
#include "plot/plot_test_support.h"

#include "cad/dictionary.h"
#include "cad/dxf.h"

#include <memory>
#include <string>
#include <vector>

using namespace cad;

namespace {

DbObject* peekObject(ObjectId id) {
    return id.isNull() || !id.database() ? nullptr : id.database()->peek(id);
}

// The entities of a block, in order.
std::vector<ObjectId> entitiesOf(ObjectId block) {
    auto* b = dynamic_cast<BlockTableRecord*>(peekObject(block));
    return b ? b->entityIds() : std::vector<ObjectId>{};
}

// The object under a key of an object's extension dictionary (null when there is none).
ObjectId owned(ObjectId owner, const std::wstring& key) {
    DbObject* o = peekObject(owner);
    auto* ext = o ? dynamic_cast<Dictionary*>(peekObject(o->extensionDictionary())) : nullptr;
    ObjectId id;
    if (ext) ext->getAt(key, id);
    return id;
}

// The object under a key of a dictionary.
ObjectId entry(ObjectId dict, const std::wstring& key) {
    auto* d = dynamic_cast<Dictionary*>(peekObject(dict));
    ObjectId id;
    if (d) d->getAt(key, id);
    return id;
}

// The roundtrip record of the inverted clip of the first reference of a block.
const Xrecord* roundtripRecord(ObjectId block) {
    for (ObjectId id : entitiesOf(block))
        if (auto* ref = dynamic_cast<BlockReference*>(peekObject(id)))
            return dynamic_cast<Xrecord*>(peekObject(owned(ref->spatialFilterId(), L"ACAD_XREC_ROUNDTRIP")));
    return nullptr;
}

std::vector<std::pair<int, Point3d>> pointsOf(const Xrecord* x) {
    std::vector<std::pair<int, Point3d>> out;
    if (!x) return out;
    ResBufChain chain = x->chain();
    for (ResBuf* rb = chain.get(); rb; rb = rb->next) out.push_back({rb->restype, rb->point});
    return out;
}

class WrittenSelection : public plottest::A1PictureTest {
protected:
    void open(const std::wstring& path) {
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(path, doc_, &message), Status::ok) << os::toUtf8(message);
        db_ = doc_->database();
    }
    static bool blueAt(const plottest::Picture& pic, double x, double y) {
        return plottest::isBlue(pic.pixel(int(3 + x), int(600 - 3 - y)));
    }
    static int blueCount(const plottest::Picture& pic) {
        return pic.count([](unsigned p) { return plottest::isBlue(p); });
    }
};

// A block SQUARE (a blue solid over (0, 0)-(400, 400)) referenced at (100, 50) under the host's
// inverted clip with a C-shaped hole, beside a blue line. Written out with the line, or written
// out and inserted as a block of another drawing, and saved: the file keeps the filter's
// roundtrip record, and its plot shows the hole as the sheet did.
TEST_F(WrittenSelection, KeepsTheHoleOfTheHostsInvertedClip) {
    install("cad/inverted_clip_host.dxf", L"C:\\Out\\sheet.dxf");
    open(L"C:\\Out\\sheet.dxf");
    const auto source = pointsOf(roundtripRecord(db_->modelSpaceId()));
    ASSERT_FALSE(source.empty());
    const auto sheetPic = plotPng(L"sheet.png");
    const int sheet = blueCount(*sheetPic);
    ASSERT_GT(sheet, 50000);
    ASSERT_FALSE(blueAt(*sheetPic, 200, 250));

    std::unique_ptr<Database> out;
    ASSERT_EQ(db_->wblock(out, entitiesOf(db_->modelSpaceId()), Point3d(0, 0, 0)), Status::ok);
    ASSERT_EQ(out->saveAs(L"C:\\Out\\written.dxf"), Status::ok);
    // The written drawing inserted as a block of a new drawing and referenced at the origin.
    doc_ = docManager().newDocument();
    db_ = doc_->database();
    runAsCommand([&] {
        ObjectId part;
        ASSERT_EQ(db_->insert(part, L"PART", out.get()), Status::ok);
        ObjectPtr<BlockTableRecord> ms(db_->modelSpaceId(), OpenMode::forWrite);
        auto* ref = new BlockReference(Point3d(0, 0, 0), part);
        ASSERT_EQ(ms->appendAcDbEntity(ref), Status::ok);
        ref->close();
    });
    ASSERT_EQ(db_->saveAs(L"C:\\Out\\inserted.dxf"), Status::ok);

    for (const wchar_t* name : {L"written", L"inserted"}) {
        SCOPED_TRACE(os::toUtf8(name));
        clearCommandLineText();
        open(L"C:\\Out\\" + std::wstring(name) + L".dxf");
        ObjectId space = db_->modelSpaceId();
        if (std::wstring(name) == L"inserted") space = db_->blockId(L"PART");
        EXPECT_EQ(pointsOf(roundtripRecord(space)), source);
        const auto pic = plotPng(std::wstring(name) + L".png");
        EXPECT_NEAR(double(blueCount(*pic)) / sheet, 1.0, 0.01) << blueCount(*pic) << " of " << sheet;
        // In the C's spine and arms nothing, in its mouth and around it the block.
        for (auto [x, y] : {std::pair{200.0, 250.0}, {350.0, 140.0}, {350.0, 360.0}})
            EXPECT_FALSE(blueAt(*pic, x, y)) << x << "," << y;
        for (auto [x, y] : {std::pair{275.0, 250.0}, {120.0, 70.0}, {480.0, 430.0}})
            EXPECT_TRUE(blueAt(*pic, x, y)) << x << "," << y;
        EXPECT_EQ(commandLineText().find(L"inverted clip"), std::wstring::npos)
            << os::toUtf8(commandLineText());
    }
}

// Adds an object under a key of a dictionary (open for write) and closes it.
ObjectId put(ObjectId dictId, const std::wstring& key, DbObject* obj) {
    ObjectPtr<Dictionary> dict(dictId, OpenMode::forWrite);
    ObjectId id;
    EXPECT_EQ(dict->setAt(key, obj, id), Status::ok);
    obj->close();
    return id;
}

// The extension dictionary of an object, made when missing.
ObjectId extensionOf(ObjectId owner) {
    ObjectPtr<DbObject> o(owner, OpenMode::forWrite);
    EXPECT_EQ(o->createExtensionDictionary(), Status::ok);
    return o->extensionDictionary();
}

// An xrecord holding the cells (taken).
Xrecord* xrecord(std::vector<ResBuf*> cells) {
    for (std::size_t i = 0; i + 1 < cells.size(); ++i) cells[i]->next = cells[i + 1];
    ResBufChain chain(cells.empty() ? nullptr : cells.front());
    auto* x = new Xrecord;
    EXPECT_EQ(x->setFromRbChain(chain.get()), Status::ok);
    return x;
}

} // namespace

// A line owns, through its extension dictionary, a dictionary APP that holds an xrecord REC
// naming the other line of the selection (by id and by handle, also in its xdata) and the
// named-objects dictionary, which is not written; REC owns an xrecord of its own; APP lists
// the line's extension dictionary again, and a chain of dictionaries nested 20,000 deep. Written
// out, inserted as a block, and written out, saved and read: the objects arrive, the names of
// the other line name its copy, the name of what stayed behind is null, and the copy ends.
TEST(CloneExtension, OwnedObjectsComeAlongNestedAndInACycleWithTheirNamesMapped) {
    constexpr int kDepth = 20000;
    Database src;
    const ObjectId first = cadtest::append(src, new Line({0, 0, 0}, {10, 0, 0}));
    const ObjectId second = cadtest::append(src, new Line({0, 5, 0}, {10, 5, 0}));
    const ObjectId ext = extensionOf(first);
    const ObjectId app = put(ext, L"APP", new Dictionary);
    Xrecord* rec = xrecord({newRbId(340, second), newRbInt(105, std::int64_t(src.peek(second)->handle())),
                            newRbId(330, src.namedObjectsDictionaryId()), newRbString(1, L"data")});
    ResBufChain xdata(newRbString(1001, L"KX_TEST"));
    xdata->next = newRbInt(1005, std::int64_t(src.peek(second)->handle()));
    ASSERT_EQ(rec->setXData(xdata.get()), Status::ok);
    const ObjectId recId = put(app, L"REC", rec);
    put(extensionOf(recId), L"MINE", xrecord({newRbString(1, L"mine")}));
    static_cast<Dictionary*>(src.peek(app))->adoptEntry(L"BACK", ext);
    ObjectId level = put(app, L"DEEP", new Dictionary);
    for (int i = 1; i < kDepth; ++i) level = put(level, L"D", new Dictionary);
    put(level, L"END", xrecord({newRbString(1, L"end")}));

    // Checks the copy of the selection in a block of a database.
    auto check = [&](Database& db, ObjectId block) {
        const std::vector<ObjectId> lines = entitiesOf(block);
        ASSERT_EQ(lines.size(), 2u);
        const ObjectId copyApp = owned(lines[0], L"APP");
        auto* copy = dynamic_cast<Xrecord*>(db.peek(entry(copyApp, L"REC")));
        ASSERT_NE(copy, nullptr);
        ResBufChain data = copy->chain();
        std::vector<int> codes;
        for (ResBuf* rb = data.get(); rb; rb = rb->next) codes.push_back(rb->restype);
        ASSERT_EQ(codes, (std::vector<int>{340, 105, 330, 1}));
        EXPECT_EQ(data->id, lines[1]);
        EXPECT_EQ(Handle(data->next->integer), db.peek(lines[1])->handle());
        EXPECT_TRUE(data->next->next->id.isNull());
        ResBufChain x(copy->xData(L"KX_TEST"));
        ASSERT_TRUE(x && x->next);
        EXPECT_EQ(Handle(x->next->integer), db.peek(lines[1])->handle());
        auto* apps = dynamic_cast<RegAppTable*>(db.peek(db.regAppTableId()));
        EXPECT_TRUE(apps && apps->has(L"KX_TEST"));
        EXPECT_NE(dynamic_cast<Xrecord*>(db.peek(owned(copy->objectId(), L"MINE"))), nullptr);
        ObjectId d = entry(copyApp, L"DEEP");
        for (int i = 1; i < kDepth && !d.isNull(); ++i) d = entry(d, L"D");
        EXPECT_NE(dynamic_cast<Xrecord*>(db.peek(entry(d, L"END"))), nullptr);
    };
    std::unique_ptr<Database> out;
    ASSERT_EQ(src.wblock(out, {first, second}, Point3d(0, 0, 0)), Status::ok);
    {
        SCOPED_TRACE("written out");
        check(*out, out->modelSpaceId());
    }
    Database target;
    ObjectId block;
    ASSERT_EQ(target.insert(block, L"PART", out.get()), Status::ok);
    {
        SCOPED_TRACE("inserted");
        check(target, block);
    }
    std::string bytes;
    ASSERT_EQ(writeDxfBytes(*out, bytes), Status::ok);
    std::unique_ptr<Database> back = cadtest::readOpening(bytes);
    ASSERT_TRUE(back);
    {
        SCOPED_TRACE("saved and read");
        check(*back, back->modelSpaceId());
    }
}

// Owners on a locked layer, written out as on an unlocked one: a line whose extension
// dictionary holds an xrecord arrives with it, and a paper-space viewport clipped by a
// polyline arrives clipped by the polyline's copy (the target has the layer locked too).
TEST(CloneExtension, OwnersOnALockedLayerArriveWithWhatTheyOwnAndName) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        Database src;
        ObjectId layer;
        {
            ObjectPtr<LayerTable> t(src.layerTableId(), OpenMode::forWrite);
            auto* l = new LayerTableRecord;
            l->setName(L"LK");
            ASSERT_EQ(t->add(layer, l), Status::ok);
            l->close();
        }
        auto onLayer = [&](Entity* e) {
            e->setLayer(layer);
            return e;
        };
        const ObjectId line = cadtest::append(src, onLayer(new Line({0, 0, 0}, {10, 0, 0})));
        put(extensionOf(line), L"REC", xrecord({newRbString(1, L"kept")}));
        auto* polyline = new Polyline;
        for (auto [i, p] : {std::pair{0, Point2d(0, 0)}, {1, Point2d(100, 0)}, {2, Point2d(50, 80)}})
            polyline->addVertexAt(i, p);
        polyline->setClosed(true);
        const ObjectId clip = cadtest::append(src, onLayer(polyline), src.paperSpaceId());
        auto* vp = new Viewport;
        vp->setCenterPoint(Point3d(50, 40, 0));
        vp->setWidth(100);
        vp->setHeight(80);
        ASSERT_EQ(vp->setNonRectClipEntityId(clip), Status::ok);
        ASSERT_EQ(vp->setNonRectClipOn(), Status::ok);
        const ObjectId viewport = cadtest::append(src, onLayer(vp), src.paperSpaceId());
        {
            ObjectPtr<LayerTableRecord> l(layer, OpenMode::forWrite);
            l->setIsLocked(locked);
        }

        std::unique_ptr<Database> out;
        ASSERT_EQ(src.wblock(out, {line}, Point3d(0, 0, 0)), Status::ok);
        const std::vector<ObjectId> lines = entitiesOf(out->modelSpaceId());
        ASSERT_EQ(lines.size(), 1u);
        auto* rec = dynamic_cast<Xrecord*>(out->peek(owned(lines[0], L"REC")));
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(std::wstring(rec->chain()->str), L"kept");

        ASSERT_EQ(src.wblock(out, {clip, viewport}, Point3d(0, 0, 0)), Status::ok);
        const std::vector<ObjectId> copies = entitiesOf(out->modelSpaceId());
        ASSERT_EQ(copies.size(), 2u);
        auto* copyLayer = dynamic_cast<LayerTableRecord*>(out->peek(out->layerId(L"LK")));
        ASSERT_NE(copyLayer, nullptr);
        EXPECT_EQ(copyLayer->isLocked(), locked);
        auto* copy = dynamic_cast<Viewport*>(out->peek(copies[1]));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->nonRectClipEntityId(), copies[0]);
    }
}
