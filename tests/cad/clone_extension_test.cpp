// What entities own through their extension dictionaries, carried by a write-out of a selection
// and by an insert of the written drawing: the inverted clip of a reference as the host files it
// (the hole in an xrecord of the filter's own extension dictionary) plots with its hole from the
// written file, and owned objects nested deeply, in a cycle, or naming other objects arrive with
// their names mapped to the copies.

#include "dxf_test_support.h"
#include "plot/plot_test_support.h"
#include "support/draw_order.h"

#include "cad/dictionary.h"
#include "cad/dxf.h"

#include <algorithm>
#include <cwchar>
#include <functional>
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

class WrittenSelection : public plottest::A1PictureTest {
protected:
    void open(const std::wstring& path) {
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(path, doc_, &message), Status::ok) << os::toUtf8(message);
        db_ = doc_->database();
    }
    // Saves a written selection as C:\\Out\\written.dxf, and a new drawing (the current one then)
    // that holds it inserted as the block PART and referenced at the origin as inserted.dxf.
    void saveWrittenAndInserted(Database& out) {
        ASSERT_EQ(out.saveAs(L"C:\\Out\\written.dxf"), Status::ok);
        doc_ = docManager().newDocument();
        db_ = doc_->database();
        runAsCommand([&] {
            ObjectId part;
            ASSERT_EQ(db_->insert(part, L"PART", &out), Status::ok);
            ObjectPtr<BlockTableRecord> ms(db_->modelSpaceId(), OpenMode::forWrite);
            auto* ref = new BlockReference(Point3d(0, 0, 0), part);
            ASSERT_EQ(ms->appendAcDbEntity(ref), Status::ok);
            ref->close();
        });
        ASSERT_EQ(db_->saveAs(L"C:\\Out\\inserted.dxf"), Status::ok);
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
// out and inserted as a block of another drawing, or that block's reference exploded, and saved:
// the file keeps the filter's roundtrip record, and its plot shows the hole as the sheet did. The
// exploded reference's own clip, which leaves nothing of the sheet, stays with it.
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
    ASSERT_NO_FATAL_FAILURE(saveWrittenAndInserted(*out));
    runAsCommand([&] {
        ObjectId refId = entitiesOf(db_->modelSpaceId()).front();
        auto* clip = new SpatialFilter;
        clip->boundary = {{-20, -20}, {-10, -10}};
        put(put(extensionOf(refId), L"ACAD_FILTER", new Dictionary), L"SPATIAL", clip);
        ObjectPtr<BlockReference> ref(refId, OpenMode::forWrite);
        ObjectPtr<BlockTableRecord> ms(db_->modelSpaceId(), OpenMode::forWrite);
        ASSERT_EQ(ref->explodeToSpace(ms.get()), Status::ok);
        ASSERT_EQ(ref->erase(), Status::ok);
    });
    ASSERT_EQ(db_->saveAs(L"C:\\Out\\exploded.dxf"), Status::ok);

    for (const wchar_t* name : {L"written", L"inserted", L"exploded"}) {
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

// The pixels in which two pictures of one size differ.
int differing(const plottest::Picture& a, const plottest::Picture& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// What dangling_handles.py says of a drawing file.
std::string danglingHandles(const std::string& linuxPath) {
    return runCommand("/usr/bin/python3 " + std::string(LUMETA_SOURCE_DIR) +
                      "/tests/cad/dangling_handles.py '" + linuxPath + "' 2>&1");
}

// Older-form column texts (the further columns texts of their own, linked to their main text
// by its extended data's handles): written out with the rest of model space, or written out
// and inserted as a block of another drawing, and saved. Read back, each main text names its
// copied columns, the file names no handle it does not hold, and it plots as the sheet did.
TEST_F(WrittenSelection, OlderFormColumnsNameTheirCopiedTexts) {
    install("cad/mtext_older_form.dxf", L"C:\\Out\\sheet.dxf");
    open(L"C:\\Out\\sheet.dxf");
    const std::vector<ObjectId> sheetTexts = entitiesOf(db_->modelSpaceId());
    std::vector<std::size_t> linked; // per text, its linked columns
    for (ObjectId id : sheetTexts) {
        auto* m = dynamic_cast<MText*>(db_->peek(id));
        linked.push_back(m ? m->linkedColumns.size() : 0);
    }
    ASSERT_EQ(linked[0], 2u);
    const auto sheetPic = plotPng(L"sheet.png");
    ASSERT_GT(sheetPic->count([](unsigned p) { return plottest::red(p) < 128; }), 1000);

    std::unique_ptr<Database> out;
    ASSERT_EQ(db_->wblock(out, sheetTexts, Point3d(0, 0, 0)), Status::ok);
    // Before it is saved, too, each main text names the copies of its columns.
    const std::vector<ObjectId> copies = entitiesOf(out->modelSpaceId());
    ASSERT_EQ(copies.size(), sheetTexts.size());
    auto* copiedMain = dynamic_cast<MText*>(out->peek(copies[0]));
    ASSERT_NE(copiedMain, nullptr);
    EXPECT_EQ(copiedMain->linkedColumns, (std::vector<ObjectId>{copies[1], copies[2]}));
    ASSERT_NO_FATAL_FAILURE(saveWrittenAndInserted(*out));

    for (const wchar_t* name : {L"written", L"inserted"}) {
        SCOPED_TRACE(os::toUtf8(name));
        const std::wstring path = L"C:\\Out\\" + std::wstring(name) + L".dxf";
        open(path);
        ObjectId space = db_->modelSpaceId();
        if (std::wstring(name) == L"inserted") space = db_->blockId(L"PART");
        const std::vector<ObjectId> texts = entitiesOf(space);
        ASSERT_EQ(texts.size(), sheetTexts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            auto* m = dynamic_cast<MText*>(db_->peek(texts[i]));
            ASSERT_TRUE(m || linked[i] == 0) << i;
            if (!m) continue;
            EXPECT_EQ(m->linkedColumns.size(), linked[i]) << i;
            for (ObjectId column : m->linkedColumns) {
                EXPECT_NE(std::find(texts.begin(), texts.end(), column), texts.end()) << i;
                auto* c = dynamic_cast<MText*>(db_->peek(column));
                EXPECT_TRUE(c && c->columnOf == texts[i] && c->isDrawnByMainText()) << i;
            }
        }
        const auto pic = plotPng(std::wstring(name) + L".png");
        EXPECT_EQ(differing(*pic, *sheetPic), 0);
        if (std::filesystem::exists("/usr/bin/python3")) {
            EXPECT_EQ(danglingHandles(linuxPath(path)), "audit 0\n");
        }
    }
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

    // Checks a copy of the selection: two lines of a database.
    auto checkLines = [&](Database& db, const std::vector<ObjectId>& lines) {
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
    // Checks the copy of the selection in a block of a database.
    auto check = [&](Database& db, ObjectId block) { checkLines(db, entitiesOf(block)); };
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
    // The block exploded into a block of the same drawing, from a reference and from an array of
    // two: each instance's lines own copies of their own, which name each other; the block keeps
    // what it owned.
    for (int columns : {1, 2}) {
        SCOPED_TRACE("exploded, instances: " + std::to_string(columns));
        const ObjectId spaceId = cadtest::addBlock(target, L"EXPLODED" + std::to_wstring(columns), {});
        std::unique_ptr<BlockReference> ref(columns == 1
                                                ? new BlockReference(Point3d(0, 0, 0), block)
                                                : new MInsertBlock(Point3d(0, 0, 0), block, 2, 1, 50, 0));
        {
            ObjectPtr<BlockTableRecord> space(spaceId, OpenMode::forWrite);
            ASSERT_EQ(ref->explodeToSpace(space.get()), Status::ok);
        }
        const std::vector<ObjectId> pieces = entitiesOf(spaceId);
        ASSERT_EQ(pieces.size(), 2u * columns);
        for (int c = 0; c < columns; ++c) checkLines(target, {pieces[2 * c], pieces[2 * c + 1]});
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

namespace {

// The handles the pointer groups of a code of kept groups name, in order.
std::vector<Handle> pointersOf(const RawGroups& groups, int code) {
    std::vector<Handle> out;
    for (const RawGroup& g : groups)
        if (g.code == code) out.push_back(Handle(std::wcstoull(g.value.c_str(), nullptr, 16)));
    return out;
}

std::wstring hex(Handle h) {
    wchar_t buf[24];
    std::swprintf(buf, 24, L"%llX", static_cast<unsigned long long>(h));
    return buf;
}

// The cells of a code of an xrecord's data (or of an object's extended data), in order.
std::vector<const ResBuf*> cellsOf(const ResBufChain& chain, int code) {
    std::vector<const ResBuf*> out;
    for (const ResBuf* rb = chain.get(); rb; rb = rb->next)
        if (rb->restype == code) out.push_back(rb);
    return out;
}

// The text of the first string cell of an xrecord (empty when there is none).
std::wstring textOf(Database& db, ObjectId id) {
    auto* x = dynamic_cast<Xrecord*>(db.peek(id));
    if (!x) return L"(no xrecord)";
    ResBufChain chain = x->chain();
    auto cells = cellsOf(chain, 1);
    return cells.empty() ? L"" : cells.front()->str;
}

// One case of a written selection: what the source holds about two lines (first, second) and
// the further entities of the selection it returns; and what a drawing that received the
// selection holds (its copies in order, the source at hand).
struct WrittenCase {
    const char* name;
    std::function<std::vector<ObjectId>(Database& src, ObjectId first, ObjectId second)> build;
    std::function<void(Database& db, const std::vector<ObjectId>& copies, Database& src)> check;
};

} // namespace

// Each case written out, inserted as a block, and written out, saved and read back; the saved
// file names no handle it does not hold, and ezdxf audits it clean.
TEST(CloneExtension, WrittenSelectionNamesItsCopiesOrNothing) {
    const WrittenCase cases[] = {
        {"an entity's own extended data names the copy, or nothing",
         [](Database& src, ObjectId first, ObjectId second) {
             ResBufChain x(newRbString(1001, L"KX_TEST"));
             x->next = newRbInt(1005, std::int64_t(src.peek(second)->handle()));
             x->next->next = newRbInt(1005, std::int64_t(src.peek(src.namedObjectsDictionaryId())->handle()));
             ObjectPtr<DbObject> line(first, OpenMode::forWrite);
             EXPECT_EQ(line->setXData(x.get()), Status::ok);
             return std::vector<ObjectId>{};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             ResBufChain x(db.peek(copies[0])->xData(L"KX_TEST"));
             auto cells = cellsOf(x, 1005);
             ASSERT_EQ(cells.size(), 2u);
             EXPECT_EQ(Handle(cells[0]->integer), db.peek(copies[1])->handle());
             EXPECT_EQ(cells[1]->integer, 0);
         }},
        {"a block record's extension dictionary comes with the block",
         [](Database& src, ObjectId, ObjectId) {
             const ObjectId block = cadtest::addBlock(src, L"B", {new Circle({0, 0, 0}, {0, 0, 1}, 2)});
             put(extensionOf(block), L"KEEP", xrecord({newRbString(1, L"block's")}));
             return std::vector<ObjectId>{cadtest::append(src, new BlockReference({20, 0, 0}, block))};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             ASSERT_EQ(copies.size(), 3u);
             auto* ref = dynamic_cast<BlockReference*>(db.peek(copies[2]));
             ASSERT_NE(ref, nullptr);
             const ObjectId kept = owned(ref->blockTableRecord(), L"KEEP");
             ASSERT_EQ(textOf(db, kept), L"block's");
             EXPECT_EQ(db.peek(kept)->ownerId(), db.peek(ref->blockTableRecord())->extensionDictionary());
         }},
        {"a dictionary's default names the copy of its entry",
         [](Database&, ObjectId first, ObjectId) {
             const ObjectId withDefault = put(extensionOf(first), L"WD", new Dictionary);
             const ObjectId entryId = put(withDefault, L"X", xrecord({newRbString(1, L"default")}));
             ObjectPtr<Dictionary> d(withDefault, OpenMode::forWrite);
             d->setDefault(entryId);
             return std::vector<ObjectId>{};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             auto* d = dynamic_cast<Dictionary*>(db.peek(owned(copies[0], L"WD")));
             ASSERT_NE(d, nullptr);
             ASSERT_TRUE(d->hasDefault());
             EXPECT_EQ(d->defaultId(), entry(d->objectId(), L"X"));
             EXPECT_EQ(textOf(db, d->defaultId()), L"default");
         }},
        {"entries a dictionary does not own: the copy of one that came along, nothing else",
         [](Database& src, ObjectId first, ObjectId second) {
             ObjectId layout;
             for (const auto& [key, id] :
                  static_cast<Dictionary*>(src.peek(src.layoutDictionaryId()))->entries())
                 if (key != L"Model") layout = id;
             const ObjectId mine = put(extensionOf(first), L"MINE", xrecord({newRbString(1, L"first's")}));
             auto* ext = static_cast<Dictionary*>(src.peek(extensionOf(second)));
             ext->adoptEntry(L"LAYOUT", layout);
             ext->adoptEntry(L"ROOT", src.namedObjectsDictionaryId());
             ext->adoptEntry(L"PEER", mine); // copied with the first line, before the second
             return std::vector<ObjectId>{};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             auto* ext = dynamic_cast<Dictionary*>(db.peek(db.peek(copies[1])->extensionDictionary()));
             ASSERT_NE(ext, nullptr);
             EXPECT_FALSE(ext->has(L"LAYOUT"));
             EXPECT_FALSE(ext->has(L"ROOT"));
             EXPECT_EQ(entry(ext->objectId(), L"PEER"), owned(copies[0], L"MINE"));
             EXPECT_EQ(textOf(db, entry(ext->objectId(), L"PEER")), L"first's");
             int models = 0;
             for (const auto& [key, id] :
                  static_cast<Dictionary*>(db.peek(db.layoutDictionaryId()))->entries())
                 models += key == L"Model";
             EXPECT_EQ(models, 1);
         }},
        {"an object an xrecord owns by 360 comes along, one it names by 340 does not",
         [](Database& src, ObjectId first, ObjectId) {
             const ObjectId rec = put(extensionOf(first), L"REC", xrecord({newRbString(1, L"owner")}));
             ObjectId mine;
             auto* x = xrecord({newRbString(1, L"owned")});
             EXPECT_EQ(src.addObject(mine, x, rec), Status::ok);
             x->close();
             ObjectPtr<Xrecord> owner(rec, OpenMode::forWrite);
             ResBufChain data(newRbId(360, mine));
             data->next = newRbId(340, src.namedObjectsDictionaryId());
             EXPECT_EQ(owner->setFromRbChain(data.get()), Status::ok);
             return std::vector<ObjectId>{};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             const ObjectId rec = owned(copies[0], L"REC");
             auto* x = dynamic_cast<Xrecord*>(db.peek(rec));
             ASSERT_NE(x, nullptr);
             ResBufChain data = x->chain();
             auto owns = cellsOf(data, 360);
             auto names = cellsOf(data, 340);
             ASSERT_EQ(owns.size(), 1u);
             ASSERT_EQ(names.size(), 1u);
             EXPECT_EQ(textOf(db, owns[0]->id), L"owned");
             EXPECT_EQ(db.peek(owns[0]->id) ? db.peek(owns[0]->id)->ownerId() : ObjectId(), rec);
             EXPECT_TRUE(names[0]->id.isNull());
         }},
        {"handles of 320-329 are kept as they stand",
         [](Database& src, ObjectId first, ObjectId) {
             put(extensionOf(first), L"ARB", xrecord({newRbId(320, src.modelSpaceId())}));
             return std::vector<ObjectId>{};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database& src) {
             auto* x = dynamic_cast<Xrecord*>(db.peek(owned(copies[0], L"ARB")));
             ASSERT_NE(x, nullptr);
             ResBufChain data = x->chain();
             auto cells = cellsOf(data, 320);
             ASSERT_EQ(cells.size(), 1u);
             // Model space has the same handle in every drawing made here.
             ASSERT_EQ(db.peek(db.modelSpaceId())->handle(), src.peek(src.modelSpaceId())->handle());
             EXPECT_EQ(cells[0]->id.handle(), src.peek(src.modelSpaceId())->handle());
         }},
        {"handles of 320-329 are kept as they stand where the target has no such object",
         [](Database& src, ObjectId first, ObjectId) {
             ObjectId far;
             auto* x = xrecord({newRbString(1, L"far")});
             EXPECT_EQ(src.addObjectWithHandle(far, x, src.namedObjectsDictionaryId(), 0xABCDE), Status::ok);
             x->close();
             put(extensionOf(first), L"ARB", xrecord({newRbId(320, far)}));
             return std::vector<ObjectId>{};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             auto* x = dynamic_cast<Xrecord*>(db.peek(owned(copies[0], L"ARB")));
             ASSERT_NE(x, nullptr);
             ResBufChain data = x->chain();
             auto cells = cellsOf(data, 320);
             ASSERT_EQ(cells.size(), 1u);
             EXPECT_TRUE(cells[0]->id.isNull());
             EXPECT_EQ(cells[0]->integer, 0xABCDE);
             std::string bytes;
             ASSERT_EQ(writeDxfBytes(db, bytes), Status::ok);
             EXPECT_NE(bytes.find("\n320\r\nABCDE\r\n"), std::string::npos);
         }},
        {"a reference to a block that stays behind (a layout's) is left out, with a line",
         [](Database& src, ObjectId, ObjectId) {
             return std::vector<ObjectId>{
                 cadtest::append(src, new BlockReference({5, 5, 0}, src.paperSpaceId()))};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             ASSERT_EQ(copies.size(), 2u);
             for (ObjectId id : copies) EXPECT_EQ(dynamic_cast<BlockReference*>(db.peek(id)), nullptr);
             EXPECT_NE(
                 commandLineText().find(L"1 reference of block \"*Paper_Space\" was left out of the copy"),
                 std::wstring::npos)
                 << os::toUtf8(commandLineText());
         }},
        {"the draw order of the space comes along, with a sort table (the second line sent to the back)",
         [](Database& src, ObjectId first, ObjectId second) {
             testsupport::sendToBack(&src, second);
             return std::vector<ObjectId>{};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             ASSERT_EQ(copies.size(), 2u);
             auto* space = dynamic_cast<BlockTableRecord*>(db.peek(db.peek(copies[0])->ownerId()));
             ASSERT_NE(space, nullptr);
             EXPECT_FALSE(space->sortTableId().isNull());
             std::vector<double> drawn;
             for (ObjectId id : space->drawOrderIds())
                 if (auto* l = dynamic_cast<Line*>(db.peek(id))) drawn.push_back(l->startPoint().y);
             EXPECT_EQ(drawn, (std::vector<double>{5, 0}));
             EXPECT_EQ(space->ignoredSortEntries(), 0u);
         }},
        {"a kept entity's pointer groups name the copies, its block comes along",
         [](Database& src, ObjectId first, ObjectId second) {
             const ObjectId block = cadtest::addBlock(src, L"PIN", {new Circle({0, 0, 0}, {0, 0, 1}, 1)});
             auto* p = new ProxyEntity;
             p->originalDxfName = L"KX_THING";
             p->groups = {{100, L"KxThing"},
                          {340, hex(src.peek(second)->handle())},
                          {340, hex(src.peek(src.namedObjectsDictionaryId())->handle())},
                          {341, hex(src.peek(block)->handle())},
                          {330, hex(src.peek(first)->handle())}};
             return std::vector<ObjectId>{cadtest::append(src, p)};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             ASSERT_EQ(copies.size(), 3u);
             auto* p = dynamic_cast<ProxyEntity*>(db.peek(copies[2]));
             ASSERT_NE(p, nullptr);
             EXPECT_EQ(pointersOf(p->groups, 340), (std::vector<Handle>{db.peek(copies[1])->handle(), 0}));
             EXPECT_EQ(pointersOf(p->groups, 330), (std::vector<Handle>{db.peek(copies[0])->handle()}));
             auto* pin =
                 dynamic_cast<BlockTableRecord*>(db.peek(db.idFromHandle(pointersOf(p->groups, 341).at(0))));
             ASSERT_NE(pin, nullptr);
             EXPECT_EQ(pin->getName(), L"PIN");
             EXPECT_EQ(pin->entityIds().size(), 1u);
         }},
        {"a kept entity's block named by name comes along under the name it takes",
         [](Database& src, ObjectId, ObjectId) {
             // Anonymous blocks take the first free name of their kind: *D1 for this *D7.
             cadtest::addBlock(src, L"*D7", {new Circle({0, 0, 0}, {0, 0, 1}, 1)});
             auto* p = new ProxyEntity;
             p->originalDxfName = L"ARC_DIMENSION";
             p->groups = {{100, L"AcDbDimension"}, {2, L"*D7"}, {10, L"0"}, {20, L"0"}, {30, L"0"}};
             return std::vector<ObjectId>{cadtest::append(src, p)};
         },
         [](Database& db, const std::vector<ObjectId>& copies, Database&) {
             ASSERT_EQ(copies.size(), 3u);
             auto* p = dynamic_cast<ProxyEntity*>(db.peek(copies[2]));
             ASSERT_NE(p, nullptr);
             auto name = std::find_if(p->groups.begin(), p->groups.end(),
                                      [](const RawGroup& g) { return g.code == 2; });
             ASSERT_NE(name, p->groups.end());
             auto* block = dynamic_cast<BlockTableRecord*>(db.peek(db.blockId(name->value)));
             ASSERT_NE(block, nullptr) << os::toUtf8(name->value);
             ASSERT_EQ(block->entityIds().size(), 1u);
             EXPECT_NE(dynamic_cast<Circle*>(db.peek(block->entityIds()[0])), nullptr);
         }},
    };
    const bool python = std::filesystem::exists("/usr/bin/python3");
    const std::string root = cadtest::makeSandbox("written_case");
    // Each case with the selection on a locked layer too: the copies, locked as well, are
    // fixed up alike.
    for (const WrittenCase& c : cases)
        for (const bool locked : {false, true}) {
            SCOPED_TRACE(c.name + std::string(locked ? ", locked" : ""));
            clearCommandLineText();
            Database src;
            // Lines that are not written first, so that no handle of the source is that of its copy.
            for (int i = 0; i < 12; ++i) cadtest::append(src, new Line({0, -10.0 - i, 0}, {5, -10.0 - i, 0}));
            const ObjectId first = cadtest::append(src, new Line({0, 0, 0}, {10, 0, 0}));
            const ObjectId second = cadtest::append(src, new Line({0, 5, 0}, {10, 5, 0}));
            std::vector<ObjectId> selection{first, second};
            for (ObjectId more : c.build(src, first, second)) selection.push_back(more);
            if (locked) {
                const ObjectId layer = testsupport::layerNamed(&src, L"LK");
                for (ObjectId id : selection) {
                    ObjectPtr<Entity> e(id, OpenMode::forWrite);
                    ASSERT_TRUE(e);
                    e->setLayer(layer);
                }
                ObjectPtr<LayerTableRecord>(layer, OpenMode::forWrite)->setIsLocked(true);
            }

            std::unique_ptr<Database> out;
            ASSERT_EQ(src.wblock(out, selection, Point3d(0, 0, 0)), Status::ok);
            {
                SCOPED_TRACE("written out");
                c.check(*out, entitiesOf(out->modelSpaceId()), src);
            }
            Database target;
            ObjectId block;
            ASSERT_EQ(target.insert(block, L"PART", out.get()), Status::ok);
            {
                SCOPED_TRACE("inserted");
                c.check(target, entitiesOf(block), src);
            }
            std::string bytes;
            ASSERT_EQ(writeDxfBytes(*out, bytes), Status::ok);
            std::unique_ptr<Database> back = cadtest::readOpening(bytes);
            ASSERT_TRUE(back);
            {
                SCOPED_TRACE("saved and read");
                c.check(*back, entitiesOf(back->modelSpaceId()), src);
            }
            if (!python) continue;
            std::ofstream(root + "/written.dxf", std::ios::binary) << bytes;
            EXPECT_EQ(danglingHandles(root + "/written.dxf"), "audit 0\n");
        }
    os::reset();
}

// A chain of 20,000 blocks, each holding a reference to the one before and the first a line,
// referenced from model space: written out, inserted as a block, and written out, saved and
// read back, the whole chain arrives.
TEST(CloneExtension, BlocksNestedDeeplyComeAlongWhole) {
    constexpr int kDepth = 20000;
    Database src;
    ObjectId inner = cadtest::addBlock(src, L"B0", {new Line({0, 0, 0}, {1, 0, 0})});
    for (int i = 1; i < kDepth; ++i)
        inner = cadtest::addBlock(src, L"B" + std::to_wstring(i), {new BlockReference({1, 0, 0}, inner)});
    const ObjectId top = cadtest::append(src, new BlockReference({0, 0, 0}, inner));

    // The references passed through from the entities of a block down to the line.
    auto depth = [](Database& db, ObjectId block) {
        int n = 0;
        for (std::vector<ObjectId> ents = entitiesOf(block); ents.size() == 1; ++n) {
            if (dynamic_cast<Line*>(db.peek(ents[0]))) return n;
            auto* ref = dynamic_cast<BlockReference*>(db.peek(ents[0]));
            if (!ref) break;
            ents = entitiesOf(ref->blockTableRecord());
        }
        return -1;
    };
    std::unique_ptr<Database> out;
    ASSERT_EQ(src.wblock(out, {top}, Point3d(0, 0, 0)), Status::ok);
    EXPECT_EQ(depth(*out, out->modelSpaceId()), kDepth);
    Database target;
    ObjectId block;
    ASSERT_EQ(target.insert(block, L"PART", out.get()), Status::ok);
    EXPECT_EQ(depth(target, block), kDepth);
    std::string bytes;
    ASSERT_EQ(writeDxfBytes(*out, bytes), Status::ok);
    std::unique_ptr<Database> back = cadtest::readOpening(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(depth(*back, back->modelSpaceId()), kDepth);
}

// A block's line owns an xrecord naming, by id and by handle, the line itself and the layer
// table, a dictionary whose default names the layer table, and an entry naming the named-objects
// dictionary. Exploded in its drawing: the piece's copies name the piece, and still the layer
// table and the named-objects dictionary, which stay in the drawing.
TEST(CloneExtension, ExplodedPieceKeepsNamesOfObjectsLeftInItsDrawing) {
    Database db;
    const ObjectId block = cadtest::addBlock(db, L"B", {new Line({0, 0, 0}, {10, 0, 0})});
    const ObjectId line = entitiesOf(block).front();
    const ObjectId layers = db.layerTableId();
    const ObjectId ext = extensionOf(line);
    put(ext, L"REC",
        xrecord({newRbId(340, line), newRbId(340, layers),
                 newRbInt(1005, std::int64_t(db.peek(layers)->handle()))}));
    auto* withDefault = new Dictionary;
    withDefault->setDefault(layers);
    put(ext, L"DEF", withDefault);
    static_cast<Dictionary*>(db.peek(ext))->adoptEntry(L"ROOT", db.namedObjectsDictionaryId());

    {
        ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::forWrite);
        ASSERT_EQ(BlockReference(Point3d(5, 5, 0), block).explodeToSpace(ms.get()), Status::ok);
    }
    const std::vector<ObjectId> pieces = entitiesOf(db.modelSpaceId());
    ASSERT_EQ(pieces.size(), 1u);
    auto* copy = dynamic_cast<Xrecord*>(db.peek(owned(pieces[0], L"REC")));
    ASSERT_NE(copy, nullptr);
    ResBufChain data = copy->chain();
    ASSERT_TRUE(data && data->next && data->next->next);
    EXPECT_EQ(data->id, pieces[0]);
    EXPECT_EQ(data->next->id, layers);
    EXPECT_EQ(Handle(data->next->next->integer), db.peek(layers)->handle());
    auto* copyDefault = dynamic_cast<Dictionary*>(db.peek(owned(pieces[0], L"DEF")));
    ASSERT_NE(copyDefault, nullptr);
    EXPECT_EQ(copyDefault->defaultId(), layers);
    // An entry naming an object its dictionary does not own goes on naming it.
    EXPECT_EQ(entry(db.peek(pieces[0])->extensionDictionary(), L"ROOT"), db.namedObjectsDictionaryId());
    // The block's line keeps its own.
    EXPECT_EQ(dynamic_cast<Xrecord*>(db.peek(owned(line, L"REC")))->chain()->id, line);
}

// Owners on a locked layer, written out as on an unlocked one: a line whose extension
// dictionary holds an xrecord arrives with it, and a paper-space viewport clipped by a
// polyline arrives clipped by the polyline's copy (the target has the layer locked too).
// A block whose sort table draws its last entity first, as a drawing read from a file may hold
// it: its explode appends the pieces in that order, so that the space draws them alike.
TEST(CloneExtension, ExplodedPiecesComeInTheBlocksDrawOrder) {
    Database db;
    const ObjectId block = cadtest::addBlock(
        db, L"B",
        {new Line({0, 0, 0}, {10, 0, 0}), new Line({0, 1, 0}, {10, 1, 0}), new Line({0, 2, 0}, {10, 2, 0})});
    testsupport::sendToBack(&db, entitiesOf(block).back());
    {
        ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::forWrite);
        ASSERT_EQ(BlockReference(Point3d(0, 0, 0), block).explodeToSpace(ms.get()), Status::ok);
    }
    std::vector<double> heights;
    for (ObjectId id : entitiesOf(db.modelSpaceId()))
        heights.push_back(static_cast<Line*>(db.peek(id))->startPoint().y);
    EXPECT_EQ(heights, (std::vector<double>{2, 0, 1}));
}

TEST(CloneExtension, OwnersOnALockedLayerArriveWithWhatTheyOwnAndName) {
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        Database src;
        const ObjectId layer = testsupport::layerNamed(&src, L"LK");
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
