// Reading drawings written by ezdxf (tests/fixtures/cad/make_fixtures.py).

#include "support/run_command.h"
#include "cad/dictionary.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"
#include "dxf_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "os/codepage.h"

using namespace cad;
using namespace cadtest;

namespace {

// A fixture whose tests all share one Database read once from all_entities.dxf, so any test that
// changed it would change what later tests in the suite see. Tests index entities by file order,
// such as lines[0] or refs[3], and that order is fixed by the fixture file.
class AllEntities : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The wide error message is narrowed by copying
    // each wchar_t into a char, so only its ASCII part prints readably.
    static void SetUpTestSuite() {
        DxfError err;
        ASSERT_EQ(readDxfBytes(fixtureBytes("all_entities.dxf"), db_, &err), Status::ok)
            << std::string(err.message.begin(), err.message.end());
    }
    // Frees the shared database after the last test of the suite, so it does not live on into
    // unrelated suites.
    static void TearDownTestSuite() { db_.reset(); }
    static std::unique_ptr<Database> db_;
    // Dereferences without a check, so it is valid only after SetUpTestSuite has filled db_.
    Database& db() { return *db_; }
};
std::unique_ptr<Database> AllEntities::db_;

} // namespace

TEST_F(AllEntities, LayersLinetypesAndStyles) {
    auto* a = rec<LayerTableRecord>(db(), db().layerId(L"a"));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isOff());
    EXPECT_EQ(a->color().colorIndex(), 1);
    EXPECT_EQ(a->lineWeight(), 50);
    auto* dashed = rec<LinetypeTableRecord>(db(), a->linetypeObjectId());
    ASSERT_NE(dashed, nullptr);
    EXPECT_EQ(dashed->getName(), L"DASHED");
    // Positive entries are dashes and negative entries are gaps. The pattern length adds their
    // absolute values: 0.5 + 0.25 = 0.75.
    EXPECT_EQ(dashed->dashes(), (std::vector<double>{0.5, -0.25}));
    EXPECT_DOUBLE_EQ(dashed->patternLength(), 0.75);
    EXPECT_TRUE(rec<LayerTableRecord>(db(), db().layerId(L"B"))->isFrozen());
    EXPECT_TRUE(rec<LayerTableRecord>(db(), db().layerId(L"C"))->isLocked());
    EXPECT_FALSE(rec<LayerTableRecord>(db(), db().layerId(L"D"))->isPlottable());
    // A layer with a true colour gives its value back as an RGB triple, not as an index.
    EXPECT_EQ(rec<LayerTableRecord>(db(), db().layerId(L"T"))->color().rgb(), (Rgb{10, 20, 30}));
    // A layer name outside ASCII must reach the layer table unchanged, so that a lookup by the
    // same wide string finds it.
    EXPECT_FALSE(db().layerId(L"图层").isNull());
    auto* cjk = rec<TextStyleTableRecord>(db(), db().textStyleId(L"CJK"));
    ASSERT_NE(cjk, nullptr);
    EXPECT_EQ(cjk->fileName(), L"Korvix_EN.shx");
    EXPECT_EQ(cjk->bigFontFileName(), L"Korvix_HZ.shx");
    EXPECT_DOUBLE_EQ(cjk->xScale(), 0.8);
    auto* tt = rec<TextStyleTableRecord>(db(), db().textStyleId(L"TT"));
    // A TrueType style carries its face name and weight in its font data, not in the shape-file
    // fields checked just above.
    EXPECT_EQ(tt->font().typeface, L"SimSun");
    EXPECT_TRUE(tt->font().bold);
    // The header's global linetype scale.
    EXPECT_DOUBLE_EQ(db().ltscale(), 2.0);
}

// Counts per class in model space. Entities of a subclass also count under their base: the wipeout
// is counted as a RasterImage, and the five BlockReferences include the MInsertBlock that the
// blocks test finds at refs[2].
TEST_F(AllEntities, EveryEntityKindIsRead) {
    ObjectId ms = db().modelSpaceId();
    EXPECT_EQ(entitiesOf<Line>(db(), ms).size(), 2u);
    EXPECT_EQ(entitiesOf<Arc>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Circle>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Ellipse>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Polyline>(db(), ms).size(), 2u);
    EXPECT_EQ(entitiesOf<Polyline2d>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Polyline3d>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Spline>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Point>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Solid>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Text>(db(), ms).size(), 3u);
    EXPECT_EQ(entitiesOf<MText>(db(), ms).size(), 2u);
    EXPECT_EQ(entitiesOf<BlockReference>(db(), ms).size(), 5u);
    EXPECT_EQ(entitiesOf<MInsertBlock>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Hatch>(db(), ms).size(), 2u);
    EXPECT_EQ(entitiesOf<Dimension>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<RasterImage>(db(), ms).size(), 2u); // the image and the wipeout
    EXPECT_EQ(entitiesOf<Wipeout>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Region>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<ForeignEntity>(db(), ms).size(), 1u);
    EXPECT_EQ(entitiesOf<ProxyEntity>(db(), ms).size(), 1u);
}

TEST_F(AllEntities, CommonPropertiesAndGeometry) {
    auto lines = entitiesOf<Line>(db(), db().modelSpaceId());
    EXPECT_EQ(lines[0]->layer(), L"A");
    EXPECT_EQ(lines[0]->colorIndex(), 2);
    EXPECT_EQ(lines[0]->lineWeight(), 35);
    // Only the end point is compared; the start point is not checked here.
    EXPECT_EQ(lines[0]->endPoint(), Point3d(100, 0, 0));
    // The second line has a true colour, so its colour method reports "by colour" and holds the
    // RGB value.
    EXPECT_TRUE(lines[1]->color().isByColor());
    EXPECT_EQ(lines[1]->color().rgb(), (Rgb{200, 100, 50}));

    auto* arc = entitiesOf<Arc>(db(), db().modelSpaceId())[0];
    // Angles are stored in radians, so a 90-degree end angle is compared with π/2.
    EXPECT_NEAR(arc->endAngle(), kPi / 2, 1e-12);
    Extents3d ext;
    // Extents of an arc follow its swept part rather than the full circle, which gives a minimum x
    // of 50 and a maximum y of 60 for this arc.
    ASSERT_EQ(arc->getGeomExtents(ext), Status::ok);
    EXPECT_NEAR(ext.minPoint().x, 50, 1e-9);
    EXPECT_NEAR(ext.maxPoint().y, 60, 1e-9);

    auto* pl = entitiesOf<Polyline>(db(), db().modelSpaceId())[0];
    EXPECT_TRUE(pl->closed());
    ASSERT_EQ(pl->numVerts(), 4u);
    double b, sw, ew;
    // Bulge 0.5 on the segment that leaves vertex 0. The call's status is not checked.
    pl->getBulgeAt(0, b);
    EXPECT_DOUBLE_EQ(b, 0.5);
    // Widths are kept per vertex. Only the start width of the segment after vertex 1 is compared.
    pl->getWidthsAt(1, sw, ew);
    EXPECT_DOUBLE_EQ(sw, 2.0);

    auto* p2 = entitiesOf<Polyline2d>(db(), db().modelSpaceId())[0];
    EXPECT_TRUE(p2->closed());
    EXPECT_EQ(p2->vertices().size(), 4u);
    auto* p3 = entitiesOf<Polyline3d>(db(), db().modelSpaceId())[0];
    ASSERT_EQ(p3->vertices().size(), 4u);
    // A 3D polyline keeps the z of each vertex. Vertex 1 lies at a height of 5.
    EXPECT_EQ(p3->vertices()[1].position, Point3d(420, 900, 5));

    auto* sp = entitiesOf<Spline>(db(), db().modelSpaceId())[0];
    EXPECT_EQ(sp->degree(), 3);
    EXPECT_EQ(sp->numControlPoints(), 4);
    Point3d s, e;
    sp->getStartPoint(s);
    sp->getEndPoint(e);
    // End points are compared within 1e-9, because they come from evaluating the spline rather
    // than from stored values.
    EXPECT_TRUE(s.isEqualTo({0, 1300, 0}, Tolerance{1e-9, 1e-9}));
    EXPECT_TRUE(e.isEqualTo({150, 1350, 0}, Tolerance{1e-9, 1e-9}));
}

TEST_F(AllEntities, TextsAndMultilineTexts) {
    auto texts = entitiesOf<Text>(db(), db().modelSpaceId());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->textString(), L"LEFT");
    EXPECT_EQ(rec<TextStyleTableRecord>(db(), texts[0]->textStyle())->getName(), L"CJK");
    // Centre/middle text is placed by its alignment point, so the alignment point is checked
    // instead of the insertion position.
    EXPECT_EQ(texts[1]->horizontalMode(), TextHorzMode::center);
    EXPECT_EQ(texts[1]->verticalMode(), TextVertMode::middle);
    EXPECT_EQ(texts[1]->alignmentPoint(), Point3d(100, 1500, 0));
    EXPECT_NEAR(texts[1]->rotation(), kPi / 6, 1e-12);
    EXPECT_EQ(texts[2]->textString(), L"图纸目录");
    EXPECT_EQ(texts[2]->horizontalMode(), TextHorzMode::right);
    EXPECT_EQ(texts[2]->verticalMode(), TextVertMode::top);
    EXPECT_DOUBLE_EQ(texts[2]->widthFactor(), 0.7);
    // Obliquing is stored in radians: 15 degrees is 15π/180, about 0.2618.
    EXPECT_NEAR(texts[2]->oblique(), 15 * kPi / 180, 1e-12);
    // A top-right text ends at its alignment point: its box lies left of and below it.
    Extents3d ext;
    texts[2]->getGeomExtents(ext);
    // Ideographs reach above the capitals' line: the box holds their ink.
    EXPECT_GE(ext.maxPoint().y, 1500);
    // The box may rise above 1500 by no more than a fifth of the text height, which bounds how far
    // the ideographs' ink can reach.
    EXPECT_LE(ext.maxPoint().y, 1500 + 0.2 * texts[2]->height());
    // With the alignment point at x 200, a right-aligned box has to start to its left.
    EXPECT_LT(ext.minPoint().x, 200);

    auto mtexts = entitiesOf<MText>(db(), db().modelSpaceId());
    // The raw contents keep the paragraph code "\P", and text() turns it into a newline.
    EXPECT_EQ(mtexts[0]->contents(), L"GENERAL\\PPLAN");
    EXPECT_EQ(mtexts[0]->text(), L"GENERAL\nPLAN");
    EXPECT_EQ(mtexts[1]->text(), L"MAIN HALL");
    EntityList pieces;
    // Exploding a multiline text gives one Text per paragraph. Each later paragraph sits lower, so
    // the first piece's y is greater.
    ASSERT_EQ(mtexts[0]->explode(pieces), Status::ok);
    ASSERT_EQ(pieces.size(), 2u);
    auto* first = dynamic_cast<Text*>(pieces[0].get());
    auto* second = dynamic_cast<Text*>(pieces[1].get());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->textString(), L"GENERAL");
    EXPECT_EQ(second->textString(), L"PLAN");
    EXPECT_GT(first->position().y, second->position().y);
}

TEST_F(AllEntities, BlocksAttributesAndDynamicBlocks) {
    auto refs = entitiesOf<BlockReference>(db(), db().modelSpaceId());
    BlockReference* r = refs[0];
    // effectiveName gives the block the reference was made from. The dynamic reference below shows
    // how this differs from the block record it points to.
    EXPECT_EQ(r->effectiveName(), L"FRAME");
    EXPECT_NEAR(r->rotation(), kPi / 2, 1e-12);
    EXPECT_EQ(r->scaleFactors(), Vector3d(2, 2, 1));
    ASSERT_EQ(r->attributeIds().size(), 2u);
    // Attribute ids come back in the order the reference holds them: DWGNO first, TITLE second.
    auto* dwgno = rec<Attribute>(db(), r->attributeIds()[0]);
    auto* title = rec<Attribute>(db(), r->attributeIds()[1]);
    EXPECT_EQ(dwgno->tag(), L"DWGNO");
    EXPECT_EQ(dwgno->textString(), L"S-01");
    EXPECT_TRUE(title->isMTextAttribute());
    // A multiline attribute returns its multiline contents, with "\P" still in them, in place of
    // its single-line text.
    EXPECT_EQ(title->mtextContentsOrText(), L"总平面图\\P第二行");
    // The frame rectangle turned by 90 degrees and scaled by 2 about (1000, 0).
    Extents3d ext;
    ASSERT_EQ(r->getGeomExtents(ext), Status::ok);
    // A 90-degree turn sends local y to world −x and local x to world y. The minimum x therefore
    // lies 2 × 297 = 594 left of the insertion point, and the maximum y is 2 × 420 = 840, both
    // measured from a frame whose local box starts at the origin.
    EXPECT_NEAR(ext.minPoint().x, 1000 - 594, 1e-6);
    EXPECT_NEAR(ext.maxPoint().y, 840, 1e-6);

    // The fifth BlockReference found in file order is an MInsertBlock, with a 3-column, 2-row
    // array.
    auto* mi = dynamic_cast<MInsertBlock*>(refs[2]);
    ASSERT_NE(mi, nullptr);
    EXPECT_EQ(mi->columns(), 3);
    EXPECT_EQ(mi->rows(), 2);

    BlockReference* dyn = refs[3];
    // A dynamic block reference points at an anonymous block record, yet its effective name is the
    // dynamic block's own name.
    auto* anon = rec<BlockTableRecord>(db(), dyn->blockTableRecord());
    EXPECT_TRUE(anon->isAnonymous());
    EXPECT_TRUE(dyn->isDynamicBlock());
    EXPECT_EQ(dyn->effectiveName(), L"FRAME_DYN");
    EXPECT_FALSE(refs[1]->isDynamicBlock());

    // The clipped reference's filter, in world coordinates of the reference.
    auto* filter = rec<SpatialFilter>(db(), refs[4]->spatialFilterId());
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(filter->isInverted());
    // queryBounds takes the reference, because the filter boundary is stored in the block's
    // coordinates and must be carried through the reference's transform to give these world
    // values.
    ASSERT_EQ(filter->queryBounds(ext, refs[4]), Status::ok);
    EXPECT_EQ(ext.minPoint(), Point3d(6050, 20, 0));
    EXPECT_EQ(ext.maxPoint(), Point3d(6150, 120, 0));
    // A reference without a clip has a null filter id rather than an empty filter.
    EXPECT_TRUE(refs[0]->spatialFilterId().isNull());

    // Explode: the block's entities placed by the reference, without the attribute definitions.
    EntityList pieces;
    ASSERT_EQ(r->explode(pieces), Status::ok);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NE(dynamic_cast<Polyline*>(pieces[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<Text*>(pieces[1].get()), nullptr);
}

TEST_F(AllEntities, HatchesDimensionsImagesAndForeignClasses) {
    auto hatches = entitiesOf<Hatch>(db(), db().modelSpaceId());
    Hatch* h = hatches[0];
    EXPECT_EQ(h->patternName(), L"ANSI31");
    EXPECT_DOUBLE_EQ(h->patternScale(), 2.0);
    // The first loop is stored as a polyline. The second is stored as two separate edges.
    ASSERT_EQ(h->numLoops(), 2);
    EXPECT_TRUE(h->loopAt(0).isPolyline);
    EXPECT_FALSE(h->loopAt(1).isPolyline);
    EXPECT_EQ(h->loopAt(1).edges.size(), 2u);
    EXPECT_TRUE(hatches[1]->isSolidFill());
    EntityList lines;
    ASSERT_EQ(h->explode(lines), Status::ok);
    // A pattern hatch explodes into its pattern lines. Each must lie within x 0 to 100, with 1e-9
    // of slack for rounding, which shows the lines are clipped to the boundary.
    EXPECT_GT(lines.size(), 10u);
    for (const auto& l : lines) {
        Extents3d x;
        l->getGeomExtents(x);
        EXPECT_GE(x.minPoint().x, -1e-9);
        EXPECT_LE(x.maxPoint().x, 100 + 1e-9);
    }

    auto* dim = entitiesOf<Dimension>(db(), db().modelSpaceId())[0];
    // A dimension draws through its own block, so that block's id must have been read.
    EXPECT_FALSE(dim->dimBlockId().isNull());
    Extents3d ext;
    EXPECT_EQ(dim->getGeomExtents(ext), Status::ok);

    auto* img = entitiesOf<RasterImage>(db(), db().modelSpaceId())[0];
    auto* def = rec<RasterImageDef>(db(), img->imageDefId());
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->sourceFileName(), L"pic.png");
    // The definition keeps the image's pixel size, 64 by 32.
    EXPECT_EQ(def->size(), Vector2d(64, 32));
    auto* dict = rec<Dictionary>(db(), db().imageDictionaryId());
    ASSERT_NE(dict, nullptr);
    // Each image definition must also be filed in the drawing's image dictionary, and it is found
    // there by id.
    EXPECT_TRUE(dict->has(img->imageDefId()));
    img->getGeomExtents(ext);
    EXPECT_NEAR(ext.maxPoint().x, 64, 1e-9);
    EXPECT_NEAR(ext.maxPoint().y, 2432, 1e-9);

    auto* tch = entitiesOf<ForeignEntity>(db(), db().modelSpaceId())[0];
    // An entity of a class known only from the file's class list keeps its DXF name and its raw
    // groups. firstGroup(1) returns the first group with code 1.
    EXPECT_EQ(tch->isA()->dxfName(), L"TCH_TEXT");
    EXPECT_EQ(tch->firstGroup(1)->value, L"S-01^C");
    // entGet gives the entity as a chain of result buffers. The loop keeps the first buffer of
    // type 1, and the !text test stops later ones from replacing it.
    ResBufChain list(entGet(tch->objectId()));
    const ResBuf* text = nullptr;
    for (const ResBuf* rb = list.get(); rb; rb = rb->next)
        if (rb->restype == 1 && !text) text = rb;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->str, L"S-01^C");
    ASSERT_EQ(tch->getGeomExtents(ext), Status::ok);
    // A foreign entity has no geometry the reader understands, so its box collapses to one point.
    EXPECT_EQ(ext.minPoint(), ext.maxPoint()); // only an insertion point

    auto* proxy = entitiesOf<ProxyEntity>(db(), db().modelSpaceId())[0];
    // An unknown kind is kept as a proxy that remembers the DXF name it was read under.
    EXPECT_EQ(proxy->originalDxfName, L"LUMETA_UNKNOWN");
}

TEST_F(AllEntities, LayoutsAndPaperSpace) {
    auto ids = db().layoutIds();
    // Layouts come back in tab order, model first.
    ASSERT_EQ(ids.size(), 3u);
    std::vector<std::wstring> names;
    for (ObjectId id : ids) names.push_back(rec<Layout>(db(), id)->getLayoutName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Model", L"Sheet A", L"Sheet B"}));
    for (ObjectId id : ids) {
        auto* l = rec<Layout>(db(), id);
        auto* b = rec<BlockTableRecord>(db(), l->getBlockTableRecordId());
        ASSERT_NE(b, nullptr);
        // Each layout and its block record must point at each other; a one-sided link would fail
        // here.
        EXPECT_EQ(b->getLayoutId(), id);
    }
    auto* sheetB = rec<Layout>(db(), ids[2]);
    // Paper-space entities belong to the layout's own block record, not to model space.
    auto vps = entitiesOf<Viewport>(db(), sheetB->getBlockTableRecordId());
    ASSERT_FALSE(vps.empty());
    auto circles = entitiesOf<Circle>(db(), sheetB->getBlockTableRecordId());
    ASSERT_EQ(circles.size(), 1u);
    auto* sheetA = rec<Layout>(db(), ids[1]);
    EXPECT_EQ(entitiesOf<Line>(db(), sheetA->getBlockTableRecordId()).size(), 1u);
}

TEST_F(AllEntities, XrecordInNestedDictionary) {
    auto* nod = rec<Dictionary>(db(), db().namedObjectsDictionaryId());
    ObjectId did;
    // The named-objects dictionary holds a dictionary that in turn holds an xrecord of the same
    // name, plus a further dictionary INNER, which holds DEEP.
    ASSERT_EQ(nod->getAt(L"DWG_PLOT_SETTING", did), Status::ok);
    auto* d = rec<Dictionary>(db(), did);
    ObjectId xid, inner, deep;
    ASSERT_EQ(d->getAt(L"DWG_PLOT_SETTING", xid), Status::ok);
    ResBufChain c = rec<Xrecord>(db(), xid)->chain();
    ASSERT_EQ(chainLength(c.get()), 3u);
    // Group 90 holds an integer, so it is read into the integer field. The next two groups are a
    // real and a string.
    EXPECT_EQ(c->restype, 90);
    EXPECT_EQ(c->integer, 20240426);
    EXPECT_EQ(c->next->real, 1.5);
    EXPECT_EQ(c->next->next->str, L"图框<>");
    ASSERT_EQ(d->getAt(L"INNER", inner), Status::ok);
    ASSERT_EQ(rec<Dictionary>(db(), inner)->getAt(L"DEEP", deep), Status::ok);
    ResBufChain dc = rec<Xrecord>(db(), deep)->chain();
    ASSERT_EQ(chainLength(dc.get()), 2u);
    // The second group of the deep xrecord is a point, read from its three coordinates.
    EXPECT_EQ(dc->next->point, Point3d(1, 2, 3));
}

TEST(DxfRead, CodePage936AndEscapes) {
    std::unique_ptr<Database> db;
    // Text stored in the file's code page and text written as escapes both have to come out as the
    // same Unicode strings.
    ASSERT_EQ(readDxfBytes(fixtureBytes("cp936.dxf"), db), Status::ok);
    auto texts = entitiesOf<Text>(*db, db->modelSpaceId());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->textString(), L"图框A\u00e9");
    EXPECT_EQ(texts[1]->textString(), L"\u0e01");
    EXPECT_FALSE(db->layerId(L"图层").isNull());
}

TEST(DxfRead, ByWindowsPath) {
    // The sandbox maps drive-letter paths to directories under its root, as the tests below show
    // by writing root/C/... and reading C:\....
    makeSandbox("read_path");
    Database db;
    std::wstring msg;
    ASSERT_EQ(db.readDxfFile(L"F:\\ALL_ENTITIES.dxf", &msg), Status::ok);
    // The database remembers the path exactly as it was given.
    EXPECT_EQ(db.filename(), L"F:\\ALL_ENTITIES.dxf");
    EXPECT_EQ(entitiesOf<Hatch>(db, db.modelSpaceId()).size(), 2u);
    // A missing file gives fileError, kept apart from invalidDxf, which is for content that cannot
    // be read.
    EXPECT_EQ(db.readDxfFile(L"F:\\missing.dxf", &msg), Status::fileError);
    os::reset();
}

// Broken files are refused with the line named, and the database is left as it was.
TEST(DxfRead, MalformedFilesAreRefused) {
    // One broken input: a label for failure messages, the bytes, the line the error must name, and
    // a piece of text the message must contain.
    struct Case {
        const char* name;
        std::string bytes;
        int line;
        const wchar_t* says;
    };
    std::string good = fixtureBytes("cp936.dxf");
    // Half of a valid file: it breaks off mid-stream, so the reader has to report truncation
    // rather than a particular malformed group.
    std::string truncated = good.substr(0, good.size() / 2);
    std::vector<Case> cases = {
        {"not a group code", "  0\nSECTION\n  2\nENTITIES\nabc\nLINE\n  0\nENDSEC\n  0\nEOF\n", 5,
         L"group code"},
        {"number expected", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\nxyz\n  0\nENDSEC\n  0\nEOF\n", 8,
         L"needs a number"},
        {"no EOF", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n", 6, L"no EOF"},
        {"section not closed", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  0\nEOF\n", 7, L"not closed"},
        {"empty", "", 0, L"empty"},
        // A DWG drawing begins with its version, then binary data.
        {"DWG", std::string("AC1032\0\0\0\0\0\x1f\x01\x80\0\0", 17), 0, L"DWG drawings are not read"},
    };
    // Every refusal must return invalidDxf, leave the output pointer null, and report the expected
    // line and message text.
    for (const auto& c : cases) {
        std::unique_ptr<Database> db;
        DxfError err;
        EXPECT_EQ(readDxfBytes(c.bytes, db, &err), Status::invalidDxf) << c.name;
        EXPECT_EQ(db, nullptr) << c.name;
        EXPECT_EQ(err.line, c.line) << c.name;
        EXPECT_NE(err.message.find(c.says), std::wstring::npos) << c.name;
    }
    std::unique_ptr<Database> db;
    DxfError err;
    EXPECT_EQ(readDxfBytes(truncated, db, &err), Status::invalidDxf);
    EXPECT_NE(err.message.find(L"truncated"), std::wstring::npos)
        << std::string(err.message.begin(), err.message.end());
    // The truncated input names no fixed line, only a positive one.
    EXPECT_GT(err.line, 0);

    // A database that reads a broken file keeps its contents.
    Database keep;
    makeSandbox("read_broken");
    std::string root = os::root();
    {
        std::ofstream f(root + "/C/broken.dxf", std::ios::binary);
        f << truncated;
    }
    // The model space id is saved first, so that after the failed read it can show the database
    // was not replaced or emptied.
    ObjectId ms = keep.modelSpaceId();
    std::wstring msg;
    EXPECT_EQ(keep.readDxfFile(L"C:\\broken.dxf", &msg), Status::invalidDxf);
    EXPECT_EQ(keep.modelSpaceId(), ms);
    EXPECT_NE(msg.find(L"line"), std::wstring::npos);
    os::reset();
}

namespace {

// What an entity is, for comparing two readings of one drawing: its class,
// layer, box and text.
std::vector<std::string> signatures(Database& db, ObjectId space) {
    // Returns one line per entity, in space order, so two readings can be compared with a single
    // vector equality.
    std::vector<std::string> out;
    for (auto* e : entitiesOf<Entity>(db, space)) {
        std::wstring s = e->isA()->name() + L" " + e->layer();
        Extents3d ext;
        // Entities that report no extents contribute only their class and layer.
        if (e->getGeomExtents(ext) == Status::ok) {
            wchar_t buf[160];
            // Nine significant digits: coordinates that agree to that precision give the same text
            // in both readings.
            std::swprintf(buf, 160, L" %.9g %.9g %.9g %.9g", ext.minPoint().x, ext.minPoint().y,
                          ext.maxPoint().x, ext.maxPoint().y);
            s += buf;
        }
        if (auto* t = dynamic_cast<Text*>(e)) s += L" " + t->textString();
        if (auto* m = dynamic_cast<MText*>(e)) s += L" " + m->contents();
        if (auto* r = dynamic_cast<BlockReference*>(e))
            s += L" attributes " + std::to_wstring(r->attributeIds().size());
        // Stored as UTF-8 so that gtest can print the differences readably.
        out.push_back(os::toUtf8(s));
    }
    return out;
}

} // namespace

// Binary files as an outside writer makes them, in the layouts of versions
// 12 (one-byte group codes), 2000, 2004 and 2007 on (UTF-8 text), open with
// the same entities as their ASCII twins.
TEST(DxfRead, BinaryFilesMatchTheirAsciiTwins) {
    // The test needs a Python with ezdxf installed; without the interpreter it is skipped, not
    // failed.
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string dir = makeSandbox("read_binary");
    // Each version is saved twice, as text and as binary. The header sets code page 936, and a
    // layer and a text outside ASCII check decoding. R12 skips the entity kinds under the version
    // test.
    const char* script =
        "import sys, ezdxf\n"
        "for ver in ['R12', 'R2000', 'R2004', 'R2018']:\n"
        "    doc = ezdxf.new(ver)\n"
        "    doc.header['$DWGCODEPAGE'] = 'ANSI_936'\n"
        "    doc.layers.add('图层')\n"
        "    blk = doc.blocks.new('TB')\n"
        "    blk.add_line((0, 0), (180, 0))\n"
        "    blk.add_attdef('NO', (2, 2), dxfattribs={'height': 3.5})\n"
        "    msp = doc.modelspace()\n"
        "    msp.add_line((0, 0), (841, 594), dxfattribs={'layer': '图层', 'color': 3})\n"
        "    msp.add_circle((10, 20), 5.25)\n"
        "    msp.add_arc((30, 40), 7.5, 15, 250)\n"
        "    msp.add_text('图框 A1 αβ', dxfattribs={'height': 3.5, 'layer': '图层'}).set_placement((5, 5))\n"
        "    msp.add_polyline2d([(0, 0), (841, 0), (841, 594), (0, 594)], close=True)\n"
        "    msp.add_blockref('TB', (600, 10)).add_auto_attribs({'NO': 'S-001'})\n"
        "    if ver != 'R12':\n"
        "        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0), (10, 10)], close=True)\n"
        "        msp.add_ellipse((50, 50), (20, 0), 0.5, 0.3, 4.1)\n"
        "        msp.add_mtext('说明\\\\P第二行', dxfattribs={'char_height': 2.5, 'insert': (5, 50)})\n"
        "        h = msp.add_hatch(color=2)\n"
        "        h.paths.add_polyline_path([(0, 0), (5, 0), (5, 5)], is_closed=True)\n"
        "        msp.add_spline([(0, 0), (10, 5), (20, 0), (30, 5)])\n"
        "    doc.saveas(sys.argv[1] + '/' + ver + '.dxf')\n"
        "    doc.saveas(sys.argv[1] + '/' + ver + '.bin.dxf', fmt='bin')\n";
    std::string scriptPath = dir + "/make.py";
    {
        std::ofstream f(scriptPath);
        f << script;
    }
    int status = 0;
    // stderr is merged into the output, so a script failure prints its traceback with the status
    // assertion.
    std::string out = runCommand("/usr/bin/python3 " + scriptPath + " " + dir + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    for (std::string ver : {"R12", "R2000", "R2004", "R2018"}) {
        SCOPED_TRACE(ver);
        std::ifstream a(dir + "/" + ver + ".dxf", std::ios::binary),
            b(dir + "/" + ver + ".bin.dxf", std::ios::binary);
        std::stringstream ascii, binary;
        ascii << a.rdbuf();
        binary << b.rdbuf();
        // A binary file must begin with the 18-byte binary sentinel. Otherwise the text reader
        // could be reading both files.
        ASSERT_EQ(binary.str().compare(0, 18, "AutoCAD Binary DXF"), 0);
        std::unique_ptr<Database> fromAscii, fromBinary;
        DxfError err;
        ASSERT_EQ(readDxfBytes(ascii.str(), fromAscii, &err), Status::ok) << os::toUtf8(err.message);
        ASSERT_EQ(readDxfBytes(binary.str(), fromBinary, &err), Status::ok) << os::toUtf8(err.message);
        auto want = signatures(*fromAscii, fromAscii->modelSpaceId());
        // R12 gives 6 entities: line, circle, arc, text, polyline and block reference. Later
        // versions add lwpolyline, ellipse, mtext, hatch and spline, for 11.
        EXPECT_EQ(want.size(), ver == "R12" ? 6u : 11u);
        EXPECT_EQ(signatures(*fromBinary, fromBinary->modelSpaceId()), want);
        auto texts = entitiesOf<Text>(*fromBinary, fromBinary->modelSpaceId());
        ASSERT_FALSE(texts.empty());
        // The binary reading must decode the text the same way, including its non-ASCII
        // characters.
        EXPECT_EQ(texts[0]->textString(), L"图框 A1 αβ");
    }
    os::reset();
}

// A file larger than the pieces the reader takes from a stream (objects
// across their edges, a value of several megabytes) reads as its bytes in
// memory do (the file is large enough for the heap to grow in large steps).
TEST(DxfRead, FilesReadInPiecesAsTheirBytes) {
    std::string root = makeSandbox("read_pieces");
    // CRLF line ends and group codes without padding, a form the reader must accept as well as the
    // padded one.
    std::string bytes = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
    for (int i = 0; i < 25000; ++i)
        bytes += "0\r\nLINE\r\n8\r\nL" + std::to_string(i % 7) + "\r\n10\r\n" + std::to_string(i) +
                 "\r\n20\r\n0\r\n11\r\n1\r\n21\r\n1\r\n";
    // A single text value of 3 << 20 = 3,145,728 bytes, larger than a piece the reader takes at a
    // time.
    bytes += "0\r\nTEXT\r\n1\r\n" + std::string(3 << 20, 'x') + "\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
    {
        std::ofstream f(root + "/C/big.dxf", std::ios::binary);
        f << bytes;
    }
    std::unique_ptr<Database> fromFile, fromBytes;
    DxfError err;
    ASSERT_EQ(readDxfFile(L"C:\\big.dxf", fromFile, &err), Status::ok) << os::toUtf8(err.message);
    ASSERT_EQ(readDxfBytes(bytes, fromBytes, &err), Status::ok) << os::toUtf8(err.message);
    auto want = signatures(*fromBytes, fromBytes->modelSpaceId());
    // 25000 lines plus the one text.
    EXPECT_EQ(want.size(), 25001u);
    EXPECT_EQ(signatures(*fromFile, fromFile->modelSpaceId()), want);
    // Cut short, the file is refused at its last line.
    {
        std::ofstream f(root + "/C/cut.dxf", std::ios::binary);
        // The lines take about 1.2 MB and the text about 3.1 MB, so cutting at half of roughly 4.3
        // MB falls inside the long text value.
        f << bytes.substr(0, bytes.size() / 2);
    }
    EXPECT_EQ(readDxfFile(L"C:\\cut.dxf", fromFile, &err), Status::invalidDxf);
    EXPECT_NE(err.message.find(L"truncated"), std::wstring::npos);
    os::reset();
}

// A layer the file uses before defining it is made by the reader; it must not
// take a handle that a later object of the file carries, nor should a pointer
// to that later object end at the made layer.
TEST(DxfRead, ObjectsTheReaderMakesTakeHandlesAboveTheFiles) {
    // The first two lines carry handles 20 and 21 in group 5; the third has none. Layer MADE is
    // used but never defined, so the reader has to create it.
    const std::string file = "0\nSECTION\n2\nENTITIES\n"
                             "0\nLINE\n5\n20\n8\nMADE\n10\n0\n20\n0\n11\n1\n21\n1\n"
                             "0\nLINE\n5\n21\n8\n0\n10\n0\n20\n0\n11\n2\n21\n2\n"
                             "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n3\n21\n3\n"
                             "0\nENDSEC\n0\nEOF\n";
    std::unique_ptr<Database> db;
    ASSERT_EQ(readDxfBytes(file, db), Status::ok);
    auto lines = entitiesOf<Line>(*db, db->modelSpaceId());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->handle(), Handle(0x20));
    EXPECT_EQ(lines[1]->handle(), Handle(0x21));
    // Handle 21 must still lead to the second line, not to a layer the reader made earlier.
    EXPECT_EQ(db->idFromHandle(0x21), lines[1]->objectId());
    ObjectId made = db->layerId(L"MADE");
    ASSERT_FALSE(made.isNull());
    const Handle madeHandle = db->handleOfSlot(made.slot());
    EXPECT_GT(madeHandle, Handle(0x21));
    // Handles the reader makes lie above the file's highest handle, 0x21, and stay near it rather
    // than jumping far up.
    EXPECT_LT(madeHandle, Handle(0x10000));
    EXPECT_GT(lines[2]->handle(), Handle(0x21));
    EXPECT_LT(lines[2]->handle(), Handle(0x10000));
    // The handle seed must exceed every handle in use, so the next object created gets a fresh
    // one.
    EXPECT_GT(db->handseed(), std::max(madeHandle, lines[2]->handle()));
}
