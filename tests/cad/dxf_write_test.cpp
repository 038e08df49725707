// Writing drawings: a round trip keeps what was read, ezdxf audits what is
// written, and custom classes file their own fields.

#include "support/run_command.h"
#include "cad/dictionary.h"
#include "cad/draw_context.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"
#include "dxf_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>

using namespace cad;
using namespace cadtest;

namespace {

std::unique_ptr<Database> roundTrip(const Database& db) {
    std::string bytes;
    EXPECT_EQ(writeDxfBytes(db, bytes, 25), Status::ok);
    std::unique_ptr<Database> back;
    DxfError err;
    EXPECT_EQ(readDxfBytes(bytes, back, &err), Status::ok)
        << std::string(err.message.begin(), err.message.end());
    return back;
}

// Runs ezdxf's audit on a file; returns its report, or skips when Debian's
// interpreter is missing.
bool ezdxfAudit(const std::string& path, std::string& report) {
    const char* script = "import sys, ezdxf\n"
                         "doc = ezdxf.readfile(sys.argv[1])\n"
                         "a = doc.audit()\n"
                         "for e in a.errors: print('ERROR', e.code, e.message)\n"
                         "print('errors', len(a.errors))\n";
    std::string scriptPath = path + ".audit.py";
    FILE* f = std::fopen(scriptPath.c_str(), "w");
    std::fputs(script, f);
    std::fclose(f);
    std::string cmd = "/usr/bin/python3 " + scriptPath + " " + path + " 2>&1";
    int status = 0;
    report += runCommand(cmd, &status);
    return status == 0;
}

// A module's entity class: files its own fields and draws a filled square and a text.
class TestShape : public Entity {
public:
    // Registers the class as a module does at load (again after an unload).
    static const RxClass* registerClass() {
        ClassInfo s;
        s.name = L"LumetaTestShape";
        s.parentName = L"AcDbEntity";
        s.dwgVersion = 33;
        s.maintenanceVersion = 327;
        s.proxyFlags = 0xBFF;
        s.factory = [] { return new TestShape; };
        s.dxfName = L"LumetaTestShape";
        s.appName = L"\"KX_Soft_RodozAzad\"";
        return cls() = ClassRegistry::instance().newClass(s);
    }
    static const RxClass*& cls() {
        static const RxClass* c = nullptr;
        return c;
    }
    const RxClass* isA() const override { return cls(); }

    std::int16_t count = 0;
    std::int32_t number = 0;
    std::wstring name = L"A";
    Point3d corner;
    bool flag = false;

    Status dwgOutFields(DwgFiler* f) const override {
        Entity::dwgOutFields(f);
        f->writeInt16(count);
        f->writeInt32(number);
        f->writeString(name);
        f->writePoint3d(corner);
        f->writeBool(flag);
        return f->filerStatus();
    }
    Status dwgInFields(DwgFiler* f) override {
        Entity::dwgInFields(f);
        f->readInt16(&count);
        f->readInt32(&number);
        f->readString(&name);
        f->readPoint3d(&corner);
        f->readBool(&flag);
        return f->filerStatus();
    }

protected:
    bool subWorldDraw(DrawContext& ctx) const override {
        ctx.setColor(1);
        ctx.setFillType(true);
        ctx.polygon(
            {corner, corner + Vector3d(10, 0, 0), corner + Vector3d(10, 10, 0), corner + Vector3d(0, 10, 0)});
        ctx.text(corner, {2, 0, 0}, {0, 2, 0}, 0, name, {});
        return true;
    }
    Status subGetGeomExtents(Extents3d& ext) const override {
        ext = Extents3d(corner, corner + Vector3d(10, 10, 0));
        return Status::ok;
    }
};

} // namespace

TEST(DxfWrite, RoundTripKeepsTheFixture) {
    std::unique_ptr<Database> db;
    ASSERT_EQ(readDxfBytes(fixtureBytes("all_entities.dxf"), db), Status::ok);
    auto back = roundTrip(*db);
    ASSERT_TRUE(back);
    Database& b = *back;
    ObjectId ms = b.modelSpaceId();
    // Same entity kinds, in the same numbers.
    EXPECT_EQ(entitiesOf<Entity>(b, ms).size(), entitiesOf<Entity>(*db, db->modelSpaceId()).size());
    EXPECT_EQ(entitiesOf<Hatch>(b, ms).size(), 2u);
    EXPECT_EQ(entitiesOf<ForeignEntity>(b, ms).size(), 1u);
    EXPECT_EQ(entitiesOf<ProxyEntity>(b, ms).size(), 1u);
    EXPECT_EQ(entitiesOf<Wipeout>(b, ms).size(), 1u);
    // Handles are kept, so references by handle stay valid.
    auto lines0 = entitiesOf<Line>(*db, db->modelSpaceId());
    auto lines1 = entitiesOf<Line>(b, ms);
    EXPECT_EQ(lines0[1]->handle(), lines1[1]->handle());
    EXPECT_EQ(lines1[1]->color().rgb(), (Rgb{200, 100, 50}));
    EXPECT_EQ(lines1[0]->layer(), L"A");
    EXPECT_TRUE(rec<LayerTableRecord>(b, b.layerId(L"A"))->isOff());
    EXPECT_FALSE(rec<LayerTableRecord>(b, b.layerId(L"D"))->isPlottable());
    EXPECT_TRUE(rec<TextStyleTableRecord>(b, b.textStyleId(L"TT"))->font().bold);
    // Texts and attributes.
    auto texts = entitiesOf<Text>(b, ms);
    EXPECT_EQ(texts[2]->textString(), L"图纸目录");
    EXPECT_EQ(texts[2]->horizontalMode(), TextHorzMode::right);
    auto refs = entitiesOf<BlockReference>(b, ms);
    auto* title = rec<Attribute>(b, refs[0]->attributeIds()[1]);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->tag(), L"TITLE");
    EXPECT_EQ(refs[3]->effectiveName(), L"FRAME_DYN");
    EXPECT_TRUE(refs[3]->isDynamicBlock());
    ASSERT_FALSE(refs[4]->spatialFilterId().isNull());
    // Layouts and their paper spaces.
    auto layouts = b.layoutIds();
    ASSERT_EQ(layouts.size(), 3u);
    EXPECT_EQ(rec<Layout>(b, layouts[2])->getLayoutName(), L"Sheet B");
    EXPECT_EQ(entitiesOf<Circle>(b, rec<Layout>(b, layouts[2])->getBlockTableRecordId()).size(), 1u);
    // The xrecord keeps its chain.
    auto* nod = rec<Dictionary>(b, b.namedObjectsDictionaryId());
    ObjectId d, x;
    ASSERT_EQ(nod->getAt(L"DWG_PLOT_SETTING", d), Status::ok);
    ASSERT_EQ(rec<Dictionary>(b, d)->getAt(L"DWG_PLOT_SETTING", x), Status::ok);
    ResBufChain chain = rec<Xrecord>(b, x)->chain();
    EXPECT_EQ(chain->next->next->str, L"图框<>");
    // The image keeps its definition in the image dictionary.
    auto* img = entitiesOf<RasterImage>(b, ms)[0];
    EXPECT_EQ(rec<RasterImageDef>(b, img->imageDefId())->sourceFileName(), L"pic.png");
    EXPECT_EQ(b.ltscale(), 2.0);
}

TEST(DxfWrite, EzdxfAuditsWhatIsWritten) {
    std::string root = makeSandbox("write_audit");
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    // The fixture after a round trip, and a drawing made here with a module's class.
    std::unique_ptr<Database> db;
    ASSERT_EQ(readDxfBytes(fixtureBytes("all_entities.dxf"), db), Status::ok);
    ASSERT_EQ(db->saveAs(L"C:\\roundtrip.dxf", 25), Status::ok);
    Database made;
    {
        ObjectPtr<BlockTableRecord> ms(made.modelSpaceId(), OpenMode::forWrite);
        TestShape::registerClass();
        auto* shape = new TestShape;
        shape->name = L"签名";
        ms->appendAcDbEntity(shape);
        shape->close();
        auto* t = new Text({0, 0, 0}, L"\u0e01 图", {}, 2.5);
        ms->appendAcDbEntity(t);
        t->close();
    }
    ASSERT_EQ(made.saveAs(L"C:\\made.dxf", 25), Status::ok);
    for (const char* name : {"roundtrip.dxf", "made.dxf"}) {
        std::string report;
        bool ran = ezdxfAudit(root + "/C/" + name, report);
        ASSERT_TRUE(ran) << report;
        EXPECT_NE(report.find("errors 0"), std::string::npos) << name << "\n" << report;
    }
    // The text of a 2004 file is in code page 936, other characters escaped.
    std::string bytes;
    {
        std::ifstream in(root + "/C/made.dxf", std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(bytes.find("$ACADVER\r\n  1\r\nAC1018"), std::string::npos);
    EXPECT_NE(bytes.find("\\U+0E01 \xCD\xBC"), std::string::npos);
    // Each version as asked, those before 2000 as 2000; a new drawing in its own version is 2018.
    const std::pair<int, const char*> versions[] = {
        {16, "AC1015"}, {23, "AC1015"}, {25, "AC1018"}, {27, "AC1021"},
        {29, "AC1024"}, {31, "AC1027"}, {33, "AC1032"}, {kOwnDrawingVersion, "AC1032"}};
    for (auto [code, ver] : versions) {
        std::string b;
        ASSERT_EQ(cad::writeDxfBytes(Database(), b, code), cad::Status::ok);
        EXPECT_NE(b.find(std::string("$ACADVER\r\n  1\r\n") + ver), std::string::npos) << code;
    }
    os::reset();
}

TEST(DxfWrite, CustomClassFilesItsFieldsAndOutlivesItsModule) {
    TestShape::registerClass();
    Database db;
    ObjectId id;
    {
        ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::forWrite);
        auto* s = new TestShape;
        s->count = -7;
        s->number = 20240426;
        s->name = L"张三";
        s->corner = {1, 2, 3};
        s->flag = true;
        ms->appendAcDbEntity(id, s);
        s->close();
    }
    auto back = roundTrip(db);
    auto shapes = entitiesOf<TestShape>(*back, back->modelSpaceId());
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->count, -7);
    EXPECT_EQ(shapes[0]->number, 20240426);
    EXPECT_EQ(shapes[0]->name, L"张三");
    EXPECT_EQ(shapes[0]->corner, Point3d(1, 2, 3));
    EXPECT_TRUE(shapes[0]->flag);
    // Its drawing is recorded by the draw context.
    DrawContext ctx(back.get());
    ctx.draw(*shapes[0]);
    ASSERT_EQ(ctx.primitives().size(), 2u);
    EXPECT_EQ(ctx.primitives()[0].kind, DrawPrimitive::Kind::polygon);
    EXPECT_TRUE(ctx.primitives()[0].traits.filled);
    EXPECT_EQ(ctx.primitives()[0].traits.color.colorIndex(), 1);
    EXPECT_EQ(ctx.primitives()[1].text, L"张三");

    // Without its class the entity is kept as a proxy and written back unchanged.
    std::string first;
    writeDxfBytes(*back, first);
    ASSERT_TRUE(ClassRegistry::instance().deleteClass(L"LumetaTestShape"));
    std::unique_ptr<Database> orphan;
    ASSERT_EQ(readDxfBytes(first, orphan), Status::ok);
    ASSERT_EQ(entitiesOf<TestShape>(*orphan, orphan->modelSpaceId()).size(), 0u);
    auto fe = entitiesOf<ForeignEntity>(*orphan, orphan->modelSpaceId());
    ASSERT_EQ(fe.size(), 1u);
    std::string second;
    writeDxfBytes(*orphan, second);
    EXPECT_NE(second.find("20240426"), std::string::npos);
    // The module loaded later registers its class again (the file's
    // declaration gives way) and the fields come back.
    const RxClass* again = TestShape::registerClass();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->hasFactory());
    std::unique_ptr<Database> reloaded;
    ASSERT_EQ(readDxfBytes(second, reloaded), Status::ok);
    auto shapes2 = entitiesOf<TestShape>(*reloaded, reloaded->modelSpaceId());
    ASSERT_EQ(shapes2.size(), 1u);
    EXPECT_EQ(shapes2[0]->name, L"张三");
    EXPECT_EQ(shapes2[0]->number, 20240426);
    ClassRegistry::instance().deleteClass(L"LumetaTestShape");
}

TEST(DxfWrite, ClassRegistryKeepsTheFirst) {
    ClassInfo a{L"LumetaDup", L"AcDbEntity", 33, 327, 0xBFF, {}, L"LUMETADUP", L"\"A\""};
    ClassInfo b{L"lumetadup", L"AcDbEntity", 33, 327, 0, {}, L"OTHER", L"\"B\""};
    ClassInfo orphan{L"NoParent", L"AcDbNothing", 0, 0, 0, {}, L"", L""};
    const RxClass* first = ClassRegistry::instance().newClass(a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ClassRegistry::instance().newClass(b), first);
    EXPECT_EQ(first->appName(), L"\"A\"");
    EXPECT_EQ(first->parent(), Entity::desc());
    EXPECT_TRUE(first->isDerivedFrom(DbObject::desc()));
    EXPECT_EQ(ClassRegistry::instance().findByDxfName(L"lumetadup"), first);
    EXPECT_EQ(ClassRegistry::instance().newClass(orphan), nullptr);
    EXPECT_TRUE(ClassRegistry::instance().deleteClass(L"LumetaDup"));
    EXPECT_EQ(ClassRegistry::instance().find(L"LumetaDup"), nullptr);
    EXPECT_FALSE(ClassRegistry::instance().deleteClass(L"AcDbLine")); // host classes stay
}

// A stamp picture as the helper layer places it: a definition loaded from a
// picture file under a key of the image dictionary, an image using it; the
// definition taken out of the dictionary afterwards still goes with the image.
TEST(DxfWrite, RasterImagesAndTheirDefinitions) {
    std::string root = makeSandbox("write_images");
    {
        // The header of a 41 x 29 PNG is all the definition reads.
        std::ofstream png(root + "/C/stamp.png", std::ios::binary);
        const unsigned char head[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0,
                                      0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 41,
                                      0,    0,   0,   29,  8,    6,    0,    0,    0};
        png.write(reinterpret_cast<const char*>(head), sizeof head);
    }
    Database db;
    auto* def = new RasterImageDef;
    def->setSourceFileName(L"C:\\stamp.png");
    ASSERT_EQ(def->load(), Status::ok);
    EXPECT_EQ(def->size(), Vector2d(41, 29));
    RasterImageDef missing;
    missing.setSourceFileName(L"C:\\none.png");
    EXPECT_EQ(missing.load(), Status::fileError);
    ObjectId dictId, defId, imgId;
    ASSERT_TRUE(RasterImageDef::imageDictionary(&db).isNull());
    ASSERT_EQ(RasterImageDef::createImageDictionary(&db, dictId), Status::ok);
    {
        ObjectPtr<Dictionary> dict(dictId, OpenMode::forWrite);
        ASSERT_EQ(dict->setAt(L"KEY1", def, defId), Status::ok);
        def->close();
    }
    {
        auto* img = new RasterImage;
        ASSERT_EQ(img->setImageDefId(defId), Status::ok);
        ASSERT_EQ(img->setOrientation({80, 86, 0}, {41, 0, 0}, {0, 29, 0}), Status::ok);
        img->setDisplayOpt(RasterImage::kShow, true);
        img->setDisplayOpt(RasterImage::kTransparent, true);
        ObjectPtr<BlockTableRecord> ms(db.modelSpaceId(), OpenMode::forWrite);
        ms->appendAcDbEntity(imgId, img);
        img->close();
    }
    ASSERT_EQ(db.saveAs(L"C:\\with_image.dxf"), Status::ok);
    {
        ObjectPtr<Dictionary> dict(dictId, OpenMode::forWrite);
        ASSERT_EQ(dict->remove(L"KEY1"), Status::ok);
    }
    EXPECT_FALSE(defId.isErased());
    ASSERT_EQ(db.saveAs(L"C:\\removed_def.dxf"), Status::ok);
    std::unique_ptr<Database> back;
    ASSERT_EQ(readDxfFile(L"C:\\with_image.dxf", back), Status::ok);
    auto imgs = entitiesOf<RasterImage>(*back, back->modelSpaceId());
    ASSERT_EQ(imgs.size(), 1u);
    EXPECT_TRUE(imgs[0]->isSetDisplayOpt(RasterImage::kTransparent));
    Extents3d ext;
    imgs[0]->getGeomExtents(ext);
    EXPECT_TRUE(ext.minPoint().isEqualTo({80, 86, 0}, Tolerance{1e-9, 1e-9}));
    EXPECT_TRUE(ext.maxPoint().isEqualTo({121, 115, 0}, Tolerance{1e-9, 1e-9}));
    auto* d2 = dynamic_cast<RasterImageDef*>(back->peek(imgs[0]->imageDefId()));
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->sourceFileName(), L"C:\\stamp.png");
    if (std::filesystem::exists("/usr/bin/python3")) {
        for (const char* name : {"with_image.dxf", "removed_def.dxf"}) {
            std::string report;
            ASSERT_TRUE(ezdxfAudit(root + "/C/" + name, report)) << report;
            EXPECT_NE(report.find("errors 0"), std::string::npos) << name << "\n" << report;
        }
    }
    os::reset();
}

// A number past the range of numbers (a program's overflow) is written as the nearest finite one,
// a NaN as 0, so that the save opens again; the save says in one line how many it wrote so.
TEST(DxfWrite, NumbersPastTheRangeAreWrittenWithinItAndSaid) {
    Database db;
    const double inf = std::numeric_limits<double>::infinity();
    append(db, new Line({-inf, 0, 0}, {std::nan(""), 1, 0}));
    clearCommandLineText();
    std::unique_ptr<Database> back = roundTrip(db);
    ASSERT_TRUE(back);
    EXPECT_EQ(commandLineText(), L"The save wrote 2 numbers that were past the range of numbers as the nearest one "
                                 L"within it.\n");
    auto lines = entitiesOf<Line>(*back, back->modelSpaceId());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->startPoint(), Point3d(-std::numeric_limits<double>::max(), 0, 0));
    EXPECT_EQ(lines[0]->endPoint(), Point3d(0, 1, 0));
    // A drawing of finite numbers says nothing.
    clearCommandLineText();
    roundTrip(*back);
    EXPECT_EQ(commandLineText(), L"");
}
