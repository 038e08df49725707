// Saved drawings read back: each drawing of the table is saved, reopened
// here and saved again (the same bytes), and read by ezdxf with nothing lost.

#include "cad/dictionary.h"
#include "cad/dxf.h"
#include "cad/entities.h"
#include "cad/layout.h"
#include "cad/symbol_tables.h"
#include "dxf_test_support.h"
#include "os/codepage.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

using namespace cad;
using namespace cadtest;

namespace {

ObjectId addRecord(ObjectId table, SymbolTableRecord* r, const std::wstring& name) {
    ObjectPtr<SymbolTable> t(table, OpenMode::forWrite);
    r->setName(name);
    ObjectId id;
    EXPECT_EQ(t->add(id, r), Status::ok);
    r->close();
    return id;
}

std::wstring hexOf(Handle h) {
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%llX", static_cast<unsigned long long>(h));
    return buf;
}

// A text of n characters taken in turn from the sample.
std::wstring repeated(const std::wstring& sample, std::size_t n) {
    std::wstring s;
    while (s.size() < n) s += sample[s.size() % sample.size()];
    return s;
}

const std::wstring kChinese = repeated(L"图纸目录设计说明总平面布置", 300);
const std::wstring kArabic = repeated(L"مرحبا بالعالم ", 150);
const std::wstring kGreek = L"Ελληνικά";

// A drawing with a dimension, its block, arrow blocks that only its style
// names, and a polyline on a layer with a Greek name.
std::unique_ptr<Database> dimensionAndGreekLayer() {
    auto db = std::make_unique<Database>();
    ObjectId layer = addRecord(db->layerTableId(), new LayerTableRecord, kGreek);
    std::wstring arrowHandles[3];
    int k = 0;
    for (const wchar_t* name : {L"_ArchTick", L"_BoxBlank", L"_Closed"}) {
        ObjectId b = addRecord(db->blockTableId(), new BlockTableRecord, name);
        append(*db, new Line({-1, -1, 0}, {1, 1, 0}), b);
        arrowHandles[k++] = hexOf(b.handle());
    }
    auto* style = new DimStyleTableRecord;
    ResBuf* vars = newRbString(342, arrowHandles[0]);
    vars->next = newRbString(343, arrowHandles[1]);
    vars->next->next = newRbString(344, arrowHandles[2]);
    style->variables.reset(vars);
    ObjectId styleId = addRecord(db->dimStyleTableId(), style, L"Arch");
    ObjectId dimBlock = addRecord(db->blockTableId(), new BlockTableRecord, L"*D1");
    append(*db, new Line({0, 0, 0}, {100, 0, 0}), dimBlock);
    auto* dim = new Dimension;
    dim->setDimBlockId(dimBlock);
    dim->setDimensionStyle(styleId);
    dim->setLayer(layer);
    append(*db, dim);
    auto* pl = new Polyline2d;
    for (double x : {0.0, 10.0, 20.0}) pl->appendVertex({{x, x / 2, 0}});
    pl->setLayer(layer);
    append(*db, pl);
    return db;
}

// What a saved drawing must show when read back here.
using OursCheck = std::function<void(Database& back, const std::string& bytes)>;

struct SaveCase {
    std::string name;
    std::function<std::unique_ptr<Database>()> make;
    int version;
    std::string acadver;
    bool escapes; // text in a code page: ezdxf reads it through its recover module
    OursCheck ours;
    std::vector<std::wstring> ezdxf; // lines ezdxf's summary of the file must hold
};

// ezdxf's summary of each file: version, audit errors, tables, blocks and
// model-space entities with their texts.
const char* kSummaryScript = R"(import sys, ezdxf
from ezdxf import recover
sys.stdout.reconfigure(encoding="utf-8")
for arg in sys.argv[1:]:
    how, path = arg.split(":", 1)
    print("== " + path)
    try:
        if how == "recover":
            doc, auditor = recover.readfile(path)
        else:
            doc = ezdxf.readfile(path)
            auditor = doc.audit()
    except Exception as e:
        print("unreadable", type(e).__name__, e)
        continue
    print("version", doc.dxfversion)
    print("errors", len(auditor.errors))
    for e in auditor.errors: print("error", e.message)
    for l in doc.layers: print("layer", l.dxf.name)
    for b in doc.blocks: print("block", b.name)
    for d in doc.dimstyles:
        arrows = [d.dxf.get(a, "") for a in ("dimblk", "dimblk1", "dimblk2")]
        print(" ".join(["dimstyle", d.dxf.name] + [a for a in arrows if a]))
    for name in doc.layouts.names(): print("layout", name)
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "TEXT": print("TEXT", e.dxf.text)
        elif t == "MTEXT": print("MTEXT", e.text)
        elif t == "POLYLINE": print("POLYLINE", e.dxf.layer, len(e.vertices))
        elif t == "DIMENSION": print("DIMENSION", e.dxf.geometry, e.dxf.dimstyle, e.dxf.layer)
        elif t == "INSERT":
            print("INSERT", e.dxf.name)
            for a in e.attribs:
                text = a.virtual_mtext_entity().text if a.has_embedded_mtext_entity else a.dxf.text
                print("ATTRIB", a.dxf.tag, text.replace("\n", "|"))
        else: print(t)
)";

std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t i = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    std::size_t from = a.rfind('\n', i > 60 ? i - 60 : 0);
    return "first difference at byte " + std::to_string(i) + ":\n" +
           a.substr(from == std::string::npos ? 0 : from, 120) + "\n-- then --\n" +
           b.substr(from == std::string::npos ? 0 : from, 120);
}

// Groups of a small drawing file, CRLF line ends.
std::string dxfOf(std::initializer_list<std::pair<int, const char*>> groups) {
    std::string s;
    for (const auto& [code, value] : groups) s += std::to_string(code) + "\r\n" + value + "\r\n";
    return s;
}

// The names of the CLASSES section, in file order.
std::vector<std::string> classNames(const std::string& bytes) {
    std::vector<std::string> names;
    const std::string mark = "CLASS\r\n  1\r\n";
    for (std::size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1)) {
        std::size_t from = at + mark.size();
        names.push_back(bytes.substr(from, bytes.find('\r', from) - from));
    }
    return names;
}

std::unique_ptr<Database> read(const std::string& bytes) {
    std::unique_ptr<Database> db;
    DxfError err;
    EXPECT_EQ(readDxfBytes(bytes, db, &err), Status::ok) << os::toUtf8(err.message);
    return db;
}

} // namespace

TEST(DxfRoundTrip, SavedDrawingsReopenHereAndInEzdxf) {
    std::string root = makeSandbox("roundtrip");
    std::vector<SaveCase> cases;

    cases.push_back({"texts_2018",
                     [] {
                         auto db = std::make_unique<Database>();
                         auto* m = new MText;
                         m->setContents(kChinese);
                         append(*db, m);
                         append(*db, new Text({0, 10, 0}, kArabic, {}, 2.5));
                         append(*db, new Text({0, 20, 0}, L"line\nbreak", {}, 2.5));
                         append(*db, new Text({0, 30, 0}, L"a^Jb ^\n^ c^", {}, 2.5));
                         return db;
                     },
                     kOwnDrawingVersion,
                     "AC1032",
                     false,
                     [](Database& back, const std::string& bytes) {
                         EXPECT_EQ(entitiesOf<MText>(back, back.modelSpaceId()).at(0)->contents(), kChinese);
                         EXPECT_EQ(entitiesOf<Text>(back, back.modelSpaceId()).at(0)->textString(), kArabic);
                         auto texts = entitiesOf<Text>(back, back.modelSpaceId());
                         ASSERT_EQ(texts.size(), 3u);
                         EXPECT_EQ(texts.at(1)->textString(), L"line\nbreak");
                         // A line break inside a value goes in caret form, and a caret
                         // that would read as the start of a pair goes as "^ ".
                         EXPECT_NE(bytes.find("\r\nline^Jbreak\r\n"), std::string::npos);
                         EXPECT_NE(bytes.find("\r\na^ Jb ^ ^J^  c^\r\n"), std::string::npos);
                         EXPECT_EQ(texts.at(2)->textString(), L"a^Jb ^\n^ c^");
                         // UTF-8, the multiline text in pieces of 250 characters: 3 first, 1 last.
                         EXPECT_EQ(bytes.find("\\U+"), std::string::npos);
                         EXPECT_NE(bytes.find("  3\r\n" + os::toUtf8(kChinese.substr(0, 250)) +
                                              "\r\n  1\r\n" + os::toUtf8(kChinese.substr(250)) + "\r\n"),
                                   std::string::npos);
                     },
                     {L"version AC1032", L"errors 0", L"MTEXT " + kChinese, L"TEXT " + kArabic}});

    // A multiline attribute keeps its multiline text (and a long one its pieces).
    const std::wstring kTitle = L"总平面图\\P" + repeated(L"第二行", 300);
    cases.push_back(
        {"multiline_attribute_2018",
         [&] {
             auto db = std::make_unique<Database>();
             ObjectId block = addRecord(db->blockTableId(), new BlockTableRecord, L"TB");
             append(*db, new Line({0, 0, 0}, {100, 0, 0}), block);
             auto* ref = new BlockReference({10, 20, 0}, block);
             ObjectId refId = append(*db, ref);
             ObjectPtr<BlockReference> open(refId, OpenMode::forWrite);
             MText m;
             m.setLocation({12, 30, 0});
             m.setTextHeight(3.5);
             m.setWidth(80);
             m.setContents(kTitle);
             auto* title = new Attribute({12, 30, 0}, L"总平面图", L"TITLE");
             title->setMTextAttribute(&m);
             EXPECT_EQ(open->appendAttribute(title), Status::ok);
             title->close();
             EXPECT_EQ(open->appendAttribute(new Attribute({12, 40, 0}, L"S-01", L"DWGNO")), Status::ok);
             return db;
         },
         kOwnDrawingVersion,
         "AC1032",
         false,
         [&](Database& back, const std::string&) {
             auto refs = entitiesOf<BlockReference>(back, back.modelSpaceId());
             ASSERT_EQ(refs.size(), 1u);
             ASSERT_EQ(refs[0]->attributeIds().size(), 2u);
             auto* title = rec<Attribute>(back, refs[0]->attributeIds()[0]);
             ASSERT_TRUE(title->isMTextAttribute());
             EXPECT_EQ(title->mtextContentsOrText(), kTitle);
             EXPECT_DOUBLE_EQ(title->getMTextAttribute()->textHeight(), 3.5);
             EXPECT_DOUBLE_EQ(title->getMTextAttribute()->width(), 80);
             EXPECT_FALSE(rec<Attribute>(back, refs[0]->attributeIds()[1])->isMTextAttribute());
         },
         {L"errors 0", L"INSERT TB", L"ATTRIB TITLE " + kTitle, L"ATTRIB DWGNO S-01"}});

    auto greekChecks = [](Database& back, const std::string&) {
        EXPECT_FALSE(back.layerId(kGreek).isNull());
        for (const wchar_t* name : {L"_ArchTick", L"_BoxBlank", L"_Closed", L"*D1"})
            EXPECT_FALSE(back.blockId(name).isNull()) << os::toUtf8(name);
        auto polylines = entitiesOf<Polyline2d>(back, back.modelSpaceId());
        ASSERT_EQ(polylines.size(), 1u);
        EXPECT_EQ(polylines[0]->vertices().size(), 3u);
        EXPECT_EQ(polylines[0]->layer(), kGreek);
    };
    std::vector<std::wstring> greekFacts = {L"errors 0",
                                            L"layer " + kGreek,
                                            L"block _ArchTick",
                                            L"block _BoxBlank",
                                            L"block _Closed",
                                            L"dimstyle Arch _ArchTick _BoxBlank _Closed",
                                            L"DIMENSION *D1 Arch " + kGreek,
                                            L"POLYLINE " + kGreek + L" 3"};
    cases.push_back(
        {"greek_2018", dimensionAndGreekLayer, kOwnDrawingVersion, "AC1032", false, greekChecks, greekFacts});
    // In 2004 the name goes in the code page with \U+XXXX for the letters it lacks.
    cases.push_back({"greek_2004", dimensionAndGreekLayer, 25, "AC1018", true,
                     [&](Database& back, const std::string& bytes) {
                         greekChecks(back, bytes);
                         EXPECT_NE(bytes.find("\\U+03AC"), std::string::npos);
                     },
                     greekFacts});

    // The same texts in 2004: Chinese in the drawing's code page (936), Arabic as \U+XXXX.
    cases.push_back({"texts_2004",
                     [] {
                         auto db = std::make_unique<Database>();
                         auto* m = new MText;
                         m->setContents(kChinese);
                         append(*db, m);
                         append(*db, new Text({0, 10, 0}, kArabic, {}, 2.5));
                         return db;
                     },
                     25,
                     "AC1018",
                     true,
                     [](Database& back, const std::string& bytes) {
                         EXPECT_EQ(entitiesOf<MText>(back, back.modelSpaceId()).at(0)->contents(), kChinese);
                         EXPECT_EQ(entitiesOf<Text>(back, back.modelSpaceId()).at(0)->textString(), kArabic);
                         EXPECT_NE(bytes.find("\\U+0627"), std::string::npos);
                     },
                     {L"version AC1018", L"MTEXT " + kChinese, L"TEXT " + kArabic}});

    cases.push_back(
        {"foreign_point_without_y",
         [] {
             auto db = std::make_unique<Database>();
             ClassInfo info{L"LumetaThing", L"AcDbEntity", 0, 0, 0, {}, L"LUMETA_THING", L"Lumeta"};
             auto* e = new ForeignEntity(ClassRegistry::instance().declareFileClass(info));
             e->groups = {{100, L"LumetaThing"}, {10, L"5.0"}, {1, L"tag"}};
             append(*db, e);
             return db;
         },
         kOwnDrawingVersion,
         "AC1032",
         false,
         [](Database& back, const std::string&) {
             auto things = entitiesOf<ForeignEntity>(back, back.modelSpaceId());
             ASSERT_EQ(things.size(), 1u);
             RawGroups expected = {{100, L"LumetaThing"}, {10, L"5.0"}, {20, L"0.0"}, {1, L"tag"}};
             ASSERT_EQ(things[0]->groups.size(), expected.size());
             for (std::size_t k = 0; k < expected.size(); ++k) {
                 EXPECT_EQ(things[0]->groups[k].code, expected[k].code);
                 EXPECT_EQ(things[0]->groups[k].value, expected[k].value);
             }
         },
         {L"errors 0", L"LUMETA_THING"}});

    cases.push_back({"layout_owned_by_nothing",
                     [] {
                         auto db = std::make_unique<Database>();
                         ObjectPtr<Layout> layout(db->findLayoutNamed(L"Layout1"), OpenMode::forWrite);
                         layout->setOwnerId(ObjectId());
                         return db;
                     },
                     kOwnDrawingVersion,
                     "AC1032",
                     false,
                     [](Database& back, const std::string&) {
                         ObjectId id = back.findLayoutNamed(L"Layout1");
                         ASSERT_FALSE(id.isNull());
                         auto* layouts = dynamic_cast<Dictionary*>(back.peek(back.peek(id)->ownerId()));
                         ObjectId found;
                         ASSERT_NE(layouts, nullptr);
                         EXPECT_EQ(layouts->getAt(L"Layout1", found), Status::ok);
                     },
                     {L"errors 0", L"layout Layout1"}});

    // An R12 file names its spaces "$MODEL_SPACE" and "$PAPER_SPACE"; it is
    // saved as 2000 (R12 holds no dictionaries, layouts or classes).
    cases.push_back({"r12",
                     [] {
                         return read(dxfOf({{0, "SECTION"},
                                            {2, "HEADER"},
                                            {9, "$ACADVER"},
                                            {1, "AC1009"},
                                            {0, "ENDSEC"},
                                            {0, "SECTION"},
                                            {2, "TABLES"},
                                            {0, "TABLE"},
                                            {2, "LAYER"},
                                            {70, "1"},
                                            {0, "LAYER"},
                                            {2, "WALLS"},
                                            {70, "0"},
                                            {62, "3"},
                                            {6, "CONTINUOUS"},
                                            {0, "ENDTAB"},
                                            {0, "ENDSEC"},
                                            {0, "SECTION"},
                                            {2, "BLOCKS"},
                                            {0, "BLOCK"},
                                            {8, "0"},
                                            {2, "$MODEL_SPACE"},
                                            {70, "0"},
                                            {10, "0"},
                                            {20, "0"},
                                            {30, "0"},
                                            {3, "$MODEL_SPACE"},
                                            {0, "ENDBLK"},
                                            {8, "0"},
                                            {0, "BLOCK"},
                                            {67, "1"},
                                            {8, "0"},
                                            {2, "$PAPER_SPACE"},
                                            {70, "0"},
                                            {10, "0"},
                                            {20, "0"},
                                            {30, "0"},
                                            {3, "$PAPER_SPACE"},
                                            {0, "ENDBLK"},
                                            {67, "1"},
                                            {8, "0"},
                                            {0, "ENDSEC"},
                                            {0, "SECTION"},
                                            {2, "ENTITIES"},
                                            {0, "LINE"},
                                            {8, "WALLS"},
                                            {10, "0"},
                                            {20, "0"},
                                            {30, "0"},
                                            {11, "10"},
                                            {21, "5"},
                                            {31, "0"},
                                            {0, "POLYLINE"},
                                            {8, "WALLS"},
                                            {66, "1"},
                                            {10, "0"},
                                            {20, "0"},
                                            {30, "0"},
                                            {70, "0"},
                                            {0, "VERTEX"},
                                            {8, "WALLS"},
                                            {10, "0"},
                                            {20, "0"},
                                            {30, "0"},
                                            {0, "VERTEX"},
                                            {8, "WALLS"},
                                            {10, "5"},
                                            {20, "5"},
                                            {30, "0"},
                                            {0, "SEQEND"},
                                            {8, "WALLS"},
                                            {0, "ENDSEC"},
                                            {0, "EOF"}}));
                     },
                     kOwnDrawingVersion,
                     "AC1015",
                     false,
                     [](Database& back, const std::string&) {
                         EXPECT_TRUE(back.blockId(L"$MODEL_SPACE").isNull());
                         EXPECT_TRUE(back.blockId(L"$PAPER_SPACE").isNull());
                         EXPECT_EQ(entitiesOf<Polyline2d>(back, back.modelSpaceId()).at(0)->vertices().size(),
                                   2u);
                     },
                     {L"errors 0", L"block *Model_Space\nblock *Paper_Space\ndimstyle Standard",
                      L"POLYLINE WALLS 2", L"LINE"}});

    // A drawing of another writer keeps its classes, unused ones too, in their order.
    cases.push_back({"fixture_2018",
                     [] { return read(fixtureBytes("all_entities.dxf")); },
                     kOwnDrawingVersion,
                     "AC1032",
                     false,
                     [](Database&, const std::string& bytes) {
                         EXPECT_EQ(classNames(bytes), classNames(fixtureBytes("all_entities.dxf")));
                     },
                     {L"errors 0"}});

    std::string ezdxfArgs;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Database> db = c.make();
        ASSERT_TRUE(db);
        std::string first;
        ASSERT_EQ(writeDxfBytes(*db, first, c.version), Status::ok);
        EXPECT_NE(first.find("$ACADVER\r\n  1\r\n" + c.acadver + "\r\n"), std::string::npos);
        // No value is longer than the format allows.
        std::size_t longest = 0;
        for (std::size_t at = 0, end; at < first.size(); at = end + 1) {
            end = first.find('\n', at);
            if (end == std::string::npos) end = first.size();
            longest = std::max(longest, end - at);
        }
        EXPECT_LE(longest, 2049u);
        std::unique_ptr<Database> back = read(first);
        ASSERT_TRUE(back);
        std::string second;
        ASSERT_EQ(writeDxfBytes(*back, second), Status::ok);
        EXPECT_TRUE(first == second) << firstDifference(first, second);
        c.ours(*back, first);
        std::string path = root + "/C/" + c.name + ".dxf";
        std::ofstream(path, std::ios::binary) << first;
        ezdxfArgs += std::string(" ") + (c.escapes ? "recover:" : "strict:") + path;
    }

    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string script = root + "/summary.py";
    std::ofstream(script) << kSummaryScript;
    int status = 0;
    std::wstring out = os::fromUtf8(runCommand("/usr/bin/python3 " + script + ezdxfArgs + " 2>&1", &status));
    ASSERT_EQ(status, 0) << os::toUtf8(out);
    for (const SaveCase& c : cases) {
        std::wstring head = os::fromUtf8("== " + root + "/C/" + c.name + ".dxf\n");
        std::size_t from = out.find(head);
        ASSERT_NE(from, std::wstring::npos) << c.name;
        std::size_t end = out.find(L"\n== ", from + 1);
        std::wstring summary = out.substr(from, end == std::wstring::npos ? end : end + 1 - from);
        for (const std::wstring& fact : c.ezdxf)
            EXPECT_NE(summary.find(L"\n" + fact + L"\n"), std::wstring::npos)
                << c.name << ": " << os::toUtf8(fact) << "\n"
                << os::toUtf8(summary);
    }
    os::reset();
}
