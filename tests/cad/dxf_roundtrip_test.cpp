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
#include <map>
#include <sstream>

using namespace cad;
using namespace cadtest;

namespace {

// Adds a named record to a symbol table and returns its id. The result is checked with EXPECT
// rather than ASSERT, so a failed add lets the test go on with whatever id comes back.
ObjectId addRecord(ObjectId table, SymbolTableRecord* r, const std::wstring& name) {
    ObjectPtr<SymbolTable> t(table, OpenMode::forWrite);
    r->setName(name);
    ObjectId id;
    EXPECT_EQ(t->add(id, r), Status::ok);
    r->close();
    return id;
}

// Writes a handle as upper-case hex with no prefix and no leading zeros: 0x2A becomes "2A". This
// is the form the style's arrow groups below carry.
std::wstring hexOf(Handle h) {
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%llX", static_cast<unsigned long long>(h));
    return buf;
}

// A text of n characters taken in turn from the sample.
std::wstring repeated(const std::wstring& sample, std::size_t n) {
    // Cycles through the sample until n characters are reached: repeated(L"ab", 5) gives "ababa".
    std::wstring s;
    while (s.size() < n) s += sample[s.size() % sample.size()];
    return s;
}

// 300 characters: long enough that a multiline text is split into a 250-character piece and a
// 50-character piece.
const std::wstring kChinese = repeated(L"图纸目录设计说明总平面布置", 300);
const std::wstring kArabic = repeated(L"مرحبا بالعالم ", 150);
const std::wstring kGreek = L"Ελληνικά";

// A drawing with a dimension, its block, arrow blocks that only its style
// names, and a polyline on a layer with a Greek name.
std::unique_ptr<Database> dimensionAndGreekLayer() {
    // The three arrow blocks are referenced only by handle, in the style's 342 to 344 variables.
    // If the writer dropped blocks that nothing names directly, these would be lost.
    auto db = std::make_unique<Database>();
    ObjectId layer = addRecord(db->layerTableId(), new LayerTableRecord, kGreek);
    std::wstring arrowHandles[3];
    int k = 0;
    for (const wchar_t* name : {L"_ArchTick", L"_BoxBlank", L"_Closed"}) {
        ObjectId b = addRecord(db->blockTableId(), new BlockTableRecord, name);
        append(*db, new Line({-1, -1, 0}, {1, 1, 0}), b);
        // The handle is taken after the block's record is added, which is when it has one.
        arrowHandles[k++] = hexOf(b.handle());
    }
    auto* style = new DimStyleTableRecord;
    ResBuf* vars = newRbString(342, arrowHandles[0]);
    vars->next = newRbString(343, arrowHandles[1]);
    vars->next->next = newRbString(344, arrowHandles[2]);
    style->variables.reset(vars);
    ObjectId styleId = addRecord(db->dimStyleTableId(), style, L"Arch");
    // The dimension's geometry lives in the block "*D1", which the dimension points to by id.
    ObjectId dimBlock = addRecord(db->blockTableId(), new BlockTableRecord, L"*D1");
    append(*db, new Line({0, 0, 0}, {100, 0, 0}), dimBlock);
    auto* dim = new Dimension;
    dim->setDimBlockId(dimBlock);
    dim->setDimensionStyle(styleId);
    dim->setLayer(layer);
    append(*db, dim);
    auto* pl = new Polyline2d;
    // Three vertices: (0, 0), (10, 5) and (20, 10).
    for (double x : {0.0, 10.0, 20.0}) pl->appendVertex({{x, x / 2, 0}});
    pl->setLayer(layer);
    append(*db, pl);
    return db;
}

// What a saved drawing must show when read back here.
using OursCheck = std::function<void(Database& back, const std::string& bytes)>;

// One drawing to save: how to build it, the version to write, the $ACADVER value the header must
// carry, whether ezdxf has to read it through recovery, checks on our own reading of it, and lines
// the ezdxf summary must contain.
struct SaveCase {
    std::string name;
    std::function<std::unique_ptr<Database>()> make;
    // Passed to writeDxfBytes as the version for the first save.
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

// Shows where two saves first differ. It starts at a line start no more than 60 bytes before the
// mismatch and shows 120 bytes of each. For a mismatch at byte 100 the search for a newline runs
// back from byte 40. When no newline is found, both excerpts start at byte 0.
std::string firstDifference(const std::string& a, const std::string& b) {
    // If one string is a prefix of the other, the index is the shorter string's length.
    std::size_t i = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin();
    std::size_t from = a.rfind('\n', i > 60 ? i - 60 : 0);
    return "first difference at byte " + std::to_string(i) + ":\n" +
           a.substr(from == std::string::npos ? 0 : from, 120) + "\n-- then --\n" +
           b.substr(from == std::string::npos ? 0 : from, 120);
}

// Groups of a small drawing file, CRLF line ends.
std::string dxfOf(std::initializer_list<std::pair<int, const char*>> groups) {
    std::string s;
    // Group codes are written without padding: {0, "EOF"} gives "0\r\nEOF\r\n".
    for (const auto& [code, value] : groups) s += std::to_string(code) + "\r\n" + value + "\r\n";
    return s;
}

// The names of the CLASSES section, in file order.
std::vector<std::string> classNames(const std::string& bytes) {
    std::vector<std::string> names;
    // The mark expects the padded code "  1" and CRLF ends, the form in which the saved files
    // write their CLASS groups.
    const std::string mark = "CLASS\r\n  1\r\n";
    for (std::size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at + 1)) {
        std::size_t from = at + mark.size();
        // Each name runs up to the CR that ends its value line.
        names.push_back(bytes.substr(from, bytes.find('\r', from) - from));
    }
    return names;
}

// Returns null when reading fails and records a non-fatal failure, so callers need their own
// ASSERT_TRUE before they use the result.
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

    // Long Chinese multiline text, long Arabic text, a text with a newline, and one with carets,
    // saved at the current version.
    cases.push_back({"texts_2018",
                     [] {
                         auto db = std::make_unique<Database>();
                         auto* m = new MText;
                         m->setContents(kChinese);
                         append(*db, m);
                         // An empty third argument, with a height of 2.5.
                         append(*db, new Text({0, 10, 0}, kArabic, {}, 2.5));
                         append(*db, new Text({0, 20, 0}, L"line\nbreak", {}, 2.5));
                         // Carets next to J, a newline and spaces check the caret escaping on
                         // writing and reading.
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
                         // Each caret followed by another character is written as "^ ", and a
                         // trailing caret stays bare. So "^J" becomes "^ J", a caret before the
                         // newline gives "^ ^J", and a caret before a space gives "^  ".
                         EXPECT_NE(bytes.find("\r\na^ Jb ^ ^J^  c^\r\n"), std::string::npos);
                         EXPECT_EQ(texts.at(2)->textString(), L"a^Jb ^\n^ c^");
                         // UTF-8, the multiline text in pieces of 250 characters: 3 first, 1 last.
                         EXPECT_EQ(bytes.find("\\U+"), std::string::npos);
                         // 300 characters: the first 250 go in a group 3 and the remaining 50 in
                         // the final group 1.
                         EXPECT_NE(bytes.find("  3\r\n" + os::toUtf8(kChinese.substr(0, 250)) +
                                              "\r\n  1\r\n" + os::toUtf8(kChinese.substr(250)) + "\r\n"),
                                   std::string::npos);
                     },
                     {L"version AC1032", L"errors 0", L"MTEXT " + kChinese, L"TEXT " + kArabic}});

    // A multiline attribute keeps its multiline text (and a long one its pieces).
    const std::wstring kTitle = L"总平面图\\P" + repeated(L"第二行", 300);
    // The title's contents are 6 characters plus 300 more, so a multiline attribute also has to be
    // split into pieces and joined again.
    cases.push_back(
        {"multiline_attribute_2018",
         [&] {
             auto db = std::make_unique<Database>();
             ObjectId block = addRecord(db->blockTableId(), new BlockTableRecord, L"TB");
             append(*db, new Line({0, 0, 0}, {100, 0, 0}), block);
             auto* ref = new BlockReference({10, 20, 0}, block);
             ObjectId refId = append(*db, ref);
             // The reference is opened for write after being appended, since attributes are added
             // to a reference that already belongs to the database.
             ObjectPtr<BlockReference> open(refId, OpenMode::forWrite);
             MText m;
             m.setLocation({12, 30, 0});
             m.setTextHeight(3.5);
             m.setWidth(80);
             m.setContents(kTitle);
             auto* title = new Attribute({12, 30, 0}, L"总平面图", L"TITLE");
             // The MText is set up first with location, height and width, then attached. It is the
             // attribute's multiline form, checked after reading back for height 3.5 and width 80.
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

    // Shared by the 2018 and 2004 saves of the same drawing, so each version has to keep the same
    // content.
    auto greekChecks = [](Database& back, const std::string&) {
        EXPECT_FALSE(back.layerId(kGreek).isNull());
        // The arrow blocks and "*D1" must survive even though nothing refers to them by name.
        for (const wchar_t* name : {L"_ArchTick", L"_BoxBlank", L"_Closed", L"*D1"})
            EXPECT_FALSE(back.blockId(name).isNull()) << os::toUtf8(name);
        auto polylines = entitiesOf<Polyline2d>(back, back.modelSpaceId());
        ASSERT_EQ(polylines.size(), 1u);
        EXPECT_EQ(polylines[0]->vertices().size(), 3u);
        EXPECT_EQ(polylines[0]->layer(), kGreek);
    };
    // The dimstyle line shows that ezdxf resolves the three handles in the style to the arrow
    // block names.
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
                         // U+03AC is the accented letter that ends the Greek name.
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
                         // The Arabic letters do not fit code page 936, so they go out as \U+XXXX
                         // escapes.
                         EXPECT_NE(bytes.find("\\U+0627"), std::string::npos);
                     },
                     {L"version AC1018", L"MTEXT " + kChinese, L"TEXT " + kArabic}});

    cases.push_back(
        {"foreign_point_without_y",
         [] {
             // Only x of point 10 is given; the check below expects y to come back as "0.0".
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
             // After the save and read, the missing 20 group is filled in right after 10, and the
             // other groups keep their order.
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
                         // The layout's owner is cleared. After the save and read, the checks
                         // below expect it to be owned by a dictionary that lists it under its
                         // name.
                         layout->setOwnerId(ObjectId());
                         return db;
                     },
                     kOwnDrawingVersion,
                     "AC1032",
                     false,
                     [](Database& back, const std::string&) {
                         ObjectId id = back.findLayoutNamed(L"Layout1");
                         ASSERT_FALSE(id.isNull());
                         // The owner is reached through peek, once on the layout and once on its
                         // owner id. A dynamic_cast that gives null fails the ASSERT below.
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
                         // Built by reading an R12 text that has $MODEL_SPACE and $PAPER_SPACE
                         // blocks and a two-vertex POLYLINE on layer WALLS.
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
                         // Those block names must be gone after the first save.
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
                         // The CLASSES section of the save must list the same names in the same
                         // order as the fixture.
                         EXPECT_EQ(classNames(bytes), classNames(fixtureBytes("all_entities.dxf")));
                     },
                     {L"errors 0"}});

    std::string ezdxfArgs;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs each case: save, check the header, check line lengths, read back, save again, then
        // run the case's own checks.
        std::unique_ptr<Database> db = c.make();
        ASSERT_TRUE(db);
        std::string first;
        ASSERT_EQ(writeDxfBytes(*db, first, c.version), Status::ok);
        // The header value must follow the requested version: AC1032 for the current one, AC1018
        // for 25.
        EXPECT_NE(first.find("$ACADVER\r\n  1\r\n" + c.acadver + "\r\n"), std::string::npos);
        // No value is longer than the format allows.
        std::size_t longest = 0;
        // Each line is measured up to its LF, so the CR is counted. A value of 2048 bytes
        // therefore measures 2049.
        for (std::size_t at = 0, end; at < first.size(); at = end + 1) {
            end = first.find('\n', at);
            if (end == std::string::npos) end = first.size();
            longest = std::max(longest, end - at);
        }
        EXPECT_LE(longest, 2049u);
        std::unique_ptr<Database> back = read(first);
        ASSERT_TRUE(back);
        std::string second;
        // The second save passes no version. Equal bytes then require the database read back to
        // keep the version it was read at, 2004 cases included.
        ASSERT_EQ(writeDxfBytes(*back, second), Status::ok);
        EXPECT_TRUE(first == second) << firstDifference(first, second);
        // Our checks receive the first save's bytes, so they can look for escapes and piece
        // boundaries in them.
        c.ours(*back, first);
        std::string path = root + "/C/" + c.name + ".dxf";
        std::ofstream(path, std::ios::binary) << first;
        // Each file is passed to the script as "how:path", which the script splits at the first
        // colon.
        ezdxfArgs += std::string(" ") + (c.escapes ? "recover:" : "strict:") + path;
    }

    // Only the ezdxf half is skipped without Python; the checks on our side have already run.
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string script = root + "/summary.py";
    std::ofstream(script) << kSummaryScript;
    int status = 0;
    // The script prints UTF-8, so its output is decoded before facts with non-ASCII text are
    // looked up.
    std::wstring out = os::fromUtf8(runCommand("/usr/bin/python3 " + script + ezdxfArgs + " 2>&1", &status));
    ASSERT_EQ(status, 0) << os::toUtf8(out);
    for (const SaveCase& c : cases) {
        std::wstring head = os::fromUtf8("== " + root + "/C/" + c.name + ".dxf\n");
        std::size_t from = out.find(head);
        ASSERT_NE(from, std::wstring::npos) << c.name;
        // A summary ends where the next "== " header begins. Counting from one past the start
        // skips its own header.
        std::size_t end = out.find(L"\n== ", from + 1);
        // The trailing newline is kept in the summary, so the last fact is still enclosed by
        // newlines. With no next header, the rest of the output is taken.
        std::wstring summary = out.substr(from, end == std::wstring::npos ? end : end + 1 - from);
        for (const std::wstring& fact : c.ezdxf)
            EXPECT_NE(summary.find(L"\n" + fact + L"\n"), std::wstring::npos)
                << c.name << ": " << os::toUtf8(fact) << "\n"
                << os::toUtf8(summary);
    }
    os::reset();
}

// Drawings of other writers, one a kind of entity the reader knows (and one a
// kind it keeps unread), made by ezdxf: each is read here and saved, and
// ezdxf reads the saved file with the same entities of each kind, layers,
// blocks and layouts as the file it was made from.
const char* kKindsScript = R"(import io, math, os, sys, ezdxf
from collections import Counter
sys.stdout.reconfigure(encoding="utf-8")

def case(name):
    doc = ezdxf.new("R2018")
    doc.layers.add("K_" + name, color=3)
    return doc, doc.modelspace(), {"layer": "K_" + name}

def save(doc, name, edit=None):
    s = io.StringIO()
    doc.write(s)
    text = s.getvalue()
    if edit: text = edit(text)
    with open(os.path.join(sys.argv[2], name + ".dxf"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write(text)

def without_layout_owners(text):
    # As a common writer does: no owner (nor reactors) before the first
    # subclass marker; the block record is the only 330, after "AcDbLayout".
    lines, out, i = text.split("\n"), [], 0
    while i < len(lines):
        if lines[i].strip() == "0" and lines[i + 1].strip() == "LAYOUT":
            out += lines[i:i + 4]
            i += 4
            while lines[i].strip() != "100": i += 2
            continue
        out.append(lines[i]); i += 1
    return "\n".join(out)

def spline_fit(polyline):
    # A cubic spline-fit 3D polyline: the frame's vertices (16) and one fit vertex (8).
    polyline.dxf.flags |= 4
    polyline.dxf.smooth_type = 6
    for v in polyline.vertices: v.dxf.flags |= 16
    polyline.append_vertex((5, 5, 5), dxfattribs={"flags": 32 | 8})

def with_declared_class(text):
    # An entity of a class the file declares and ezdxf cannot make (as a
    # third-party application writes it), beside the line of model space.
    def insert(text, section, groups):
        end = text.index("  0\nENDSEC\n", text.index("  2\n%s\n" % section))
        return text[:end] + "".join("%3d\n%s\n" % g for g in groups) + text[end:]
    text = insert(text, "CLASSES", [(0, "CLASS"), (1, "TCH_TEXT"), (2, "TDbText"), (3, "TCH"), (90, 0),
                                    (280, 0), (281, 1)])
    model = text.split("*Model_Space\n")[0].rsplit("  5\n", 1)[1].split("\n")[0]
    return insert(text, "ENTITIES", [(0, "TCH_TEXT"), (5, "FF10"), (330, model), (100, "AcDbEntity"),
                                     (8, "K_declared_class"), (100, "TDbText"), (10, 1.0), (20, 2.0), (30, 0.0),
                                     (40, 3.5), (1, "S-01")])

def make():
    simple = {
        "line": lambda m, a: m.add_line((0, 0), (10, 5), dxfattribs=a),
        "circle": lambda m, a: m.add_circle((5, 5), 3, dxfattribs=a),
        "arc": lambda m, a: m.add_arc((5, 5), 3, 10, 200, dxfattribs=a),
        "ellipse": lambda m, a: m.add_ellipse((0, 0), (10, 0), 0.5, 0, math.pi, dxfattribs=a),
        "point": lambda m, a: m.add_point((1, 2, 3), dxfattribs=a),
        "solid": lambda m, a: m.add_solid([(0, 0), (5, 0), (0, 5), (5, 5)], dxfattribs=a),
        "lwpolyline": lambda m, a: m.add_lwpolyline([(0, 0, 0, 0, 0.5), (10, 0), (10, 10)], close=True,
                                                    dxfattribs=a),
        # Linetype generation (flag 128) on.
        "polyline2d": lambda m, a: m.add_polyline2d([(0, 0), (10, 0), (10, 10)], dxfattribs=dict(a, flags=128)),
        "polyline3d": lambda m, a: spline_fit(m.add_polyline3d([(0, 0, 0), (10, 0, 5), (10, 10, 9)], close=True,
                                                               dxfattribs=a)),
        "spline": lambda m, a: m.add_spline([(0, 0), (10, 5), (20, 0), (30, 5)], dxfattribs=a),
        "text": lambda m, a: m.add_text("图框 A1", dxfattribs=dict(a, height=3.5)),
        "mtext": lambda m, a: m.add_mtext("说明\\P第二行", dxfattribs=a),
        "region": lambda m, a: m.add_region(dxfattribs=a),
        "wipeout": lambda m, a: m.add_wipeout([(0, 0), (5, 0), (5, 5)], dxfattribs=a),
        "3dface": lambda m, a: m.add_3dface([(0, 0, 0), (5, 0, 0), (5, 5, 1)], dxfattribs=a),
    }
    for name, add in simple.items():
        doc, msp, a = case(name)
        add(msp, a)
        save(doc, name)

    doc, msp, a = case("polyface")
    mesh = msp.add_polyface(dxfattribs=a)
    mesh.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    mesh.append_face([(1, 0, 0), (2, 0, 0), (2, 1, 1)], dxfattribs={"color": 5})
    # The first face's third edge is invisible.
    first = next(v for v in mesh.vertices if v.is_face_record)
    first.dxf.vtx2 = -first.dxf.vtx2
    save(doc, "polyface")

    doc, msp, a = case("polygon_mesh")
    grid = msp.add_polymesh((3, 4), dxfattribs=a)
    for m in range(3):
        for n in range(4): grid.set_mesh_vertex((m, n), (m, n, m * n))
    grid.close(True, False)
    save(doc, "polygon_mesh")

    doc, msp, a = case("insert")
    tb = doc.blocks.new("TB")
    tb.add_line((0, 0), (100, 0))
    tb.add_attdef("NO", (2, 2), dxfattribs={"height": 3.5})
    msp.add_blockref("TB", (10, 10), dxfattribs=a).add_auto_attribs({"NO": "S-01"})
    msp.add_blockref("TB", (500, 10), dxfattribs=a).grid(size=(2, 3), spacing=(200, 50))
    save(doc, "insert")

    doc, msp, a = case("hatch")
    h = msp.add_hatch(color=2, dxfattribs=a)
    h.set_pattern_fill("ANSI31", scale=2)
    h.paths.add_polyline_path([(0, 0), (10, 0), (10, 10)], is_closed=True)
    save(doc, "hatch")

    doc, msp, a = case("dimension")
    msp.add_linear_dim(base=(0, 20), p1=(0, 0), p2=(100, 0), dxfattribs=a).render()
    save(doc, "dimension")

    doc, msp, a = case("image")
    image_def = doc.add_image_def(filename="pic.png", size_in_pixel=(64, 32))
    msp.add_image(image_def, insert=(0, 0), size_in_units=(64, 32), dxfattribs=a)
    save(doc, "image")

    doc, msp, a = case("declared_class")
    msp.add_line((0, 0), (1, 1), dxfattribs=a)
    save(doc, "declared_class", with_declared_class)

    # Viewports, and layouts whose LAYOUT objects name no owner.
    doc, msp, a = case("layouts_without_owner")
    msp.add_line((0, 0), (100, 100), dxfattribs=a)
    sheet = doc.layouts.new("Sheet B")
    sheet.add_viewport(center=(100, 100), size=(100, 100), view_center_point=(50, 50), view_height=100,
                       dxfattribs=a)
    sheet.add_circle((10, 10), 5, dxfattribs=a)
    save(doc, "layouts_without_owner", without_layout_owners)

def summary(paths):
    for path in paths:
        print("== " + path)
        try:
            doc = ezdxf.readfile(path)
            auditor = doc.audit()
        except Exception as e:
            print("unreadable", type(e).__name__, e)
            continue
        print("errors", len(auditor.errors))
        for e in auditor.errors: print("error", e.message)
        for l in sorted(l.dxf.name for l in doc.layers): print("layer", l)
        for b in sorted(b.name for b in doc.blocks): print("block", b)
        for name in doc.layouts.names_in_taborder():
            layout = doc.layouts.get(name)
            print("layout", name, layout.block_record.dxf.name, len(layout))
        kinds, details = Counter(), []
        for b in doc.blocks:
            for e in b:
                t = e.dxftype()
                if t == "POLYLINE":
                    t += " " + e.get_mode()
                    faces = [tuple(f.dxf.get("vtx%d" % k, 0) for k in range(4)) + (f.dxf.color,)
                             for f in e.vertices if f.is_face_record]
                    details.append("%s %s vertices %d closed %s %s" % (t, e.dxf.layer,
                        len(e.vertices) - len(faces), e.is_closed, faces))
                    details.append("flags %d smooth %d %s" % (e.dxf.flags, e.dxf.get("smooth_type", 0),
                        [v.dxf.flags for v in e.vertices]))
                    details.append("points %s" % [tuple(round(c, 9) for c in v.dxf.location)
                                                  for v in e.vertices if not v.is_face_record])
                    if e.get_mode() == "AcDbPolygonMesh":
                        details.append("mesh %d x %d closed %s %s" % (e.dxf.m_count, e.dxf.n_count,
                            e.is_m_closed, e.is_n_closed))
                if t == "INSERT":
                    kinds["ATTRIB"] += len(e.attribs)
                    details.append("INSERT %s %d x %d" % (e.dxf.name, e.dxf.row_count, e.dxf.column_count))
                kinds[t] += 1
        for t in sorted(kinds): print("count", t, kinds[t])
        for d in sorted(details): print(d)

if sys.argv[1] == "make": make()
else: summary(sys.argv[2:])
)";

// The summaries the script prints, by file.
std::map<std::string, std::string> summariesOf(const std::string& out) {
    // Splits the script output into summaries keyed by path. The key runs from after "== " to the
    // end of its line. The value runs from the next line up to and including the newline before
    // the next header.
    std::map<std::string, std::string> r;
    for (std::size_t at = out.find("== "); at != std::string::npos;) {
        std::size_t eol = out.find('\n', at);
        if (eol == std::string::npos) break;
        std::size_t next = out.find("\n== ", eol);
        r[out.substr(at + 3, eol - at - 3)] =
            out.substr(eol + 1, next == std::string::npos ? std::string::npos : next + 1 - (eol + 1));
        // Moves on to the next header, or stops when none is left.
        at = next == std::string::npos ? next : next + 1;
    }
    return r;
}

struct KindCase {
    std::string name;
    // May be empty, and is then skipped, for kinds the summaries alone check.
    std::function<void(Database&)> ours; // what the reader must have made of it
    std::vector<std::string> ezdxf;      // lines the saved file's summary must hold
};

TEST(DxfRoundTrip, EveryEntityKindOfOtherWritersSavesWhole) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string root = makeSandbox("kinds");
    std::string script = root + "/kinds.py";
    std::ofstream(script) << kKindsScript;
    int status = 0;
    // The "make" run writes one file per case into root, named after the case.
    std::string log = runCommand("/usr/bin/python3 " + script + " make " + root + " 2>&1", &status);
    ASSERT_EQ(status, 0) << log;

    std::vector<KindCase> cases = {
        {"line", {}, {}},
        {"circle", {}, {}},
        {"arc", {}, {}},
        {"ellipse", {}, {}},
        {"point", {}, {}},
        {"solid", {}, {}},
        {"lwpolyline", {}, {}},
        {"polyline2d", {}, {"flags 128 smooth 0 [0, 0, 0]"}},
        {"polyline3d",
         [](Database& db) {
             auto p = entitiesOf<Polyline3d>(db, db.modelSpaceId());
             ASSERT_EQ(p.size(), 1u);
             // Three frame vertices plus the one fit vertex the script appends.
             EXPECT_EQ(p[0]->vertices().size(), 4u);
             EXPECT_TRUE(p[0]->isClosed());
             EXPECT_EQ(p[0]->splineCurveType, 6);
         },
         {"POLYLINE AcDb3dPolyline K_polyline3d vertices 4 closed True []",
          "flags 13 smooth 6 [48, 48, 48, 40]"}},
        // A polyface mesh keeps its vertices and faces (an invisible edge, a face's own colour).
        {"polyface",
         [](Database& db) {
             auto m = entitiesOf<PolyFaceMesh>(db, db.modelSpaceId());
             ASSERT_EQ(m.size(), 1u);
             // The corner (1, 0, 0) is shared by both faces, so 4 + 3 corners give 6 distinct
             // vertices.
             EXPECT_EQ(m[0]->numVertices(), 6);
             EXPECT_EQ(m[0]->numFaces(), 2);
             // Vertex records come first, so index 6 holds the first face. A negative index marks
             // an invisible edge: the third index, −3.
             const MeshVertex& face = m[0]->vertices().at(6);
             EXPECT_TRUE(face.isFace());
             EXPECT_EQ(face.index[2], -3);
             // The second face keeps its own colour index 5. The first face has 256, from the
             // layer.
             EXPECT_EQ(m[0]->vertices().at(7).color.colorIndex(), 5);
             Extents3d ext;
             ASSERT_EQ(m[0]->getGeomExtents(ext), Status::ok);
             EXPECT_EQ(ext.maxPoint(), Point3d(2, 1, 1));
             // Seven edges: the hidden one is not drawn.
             DrawContext ctx(&db);
             ctx.draw(*m[0]);
             // 4 + 3 = 7 edges, less the hidden one, gives 6 primitives.
             EXPECT_EQ(ctx.primitives().size(), 6u);
         },
         {"POLYLINE AcDbPolyFaceMesh K_polyface vertices 6 closed False [(1, 2, -3, 4, 256), (2, 5, 6, 0, "
          "5)]"}},
        {"polygon_mesh",
         [](Database& db) {
             auto m = entitiesOf<PolygonMesh>(db, db.modelSpaceId());
             ASSERT_EQ(m.size(), 1u);
             // A 3 × 4 mesh has 12 vertices, and it is closed in the M direction only.
             EXPECT_EQ(m[0]->vertices().size(), 12u);
             EXPECT_EQ(m[0]->mSize, 3);
             EXPECT_EQ(m[0]->nSize, 4);
             EXPECT_TRUE(m[0]->isMClosed());
         },
         {"POLYLINE AcDbPolygonMesh K_polygon_mesh vertices 12 closed True []",
          "mesh 3 x 4 closed True False"}},
        {"spline", {}, {}},
        {"text", {}, {}},
        {"mtext", {}, {}},
        {"insert", {}, {"count ATTRIB 1", "INSERT TB 2 x 3"}},
        {"hatch", {}, {}},
        {"dimension", {}, {}},
        {"image", {}, {}},
        {"wipeout", {}, {}},
        {"region", {}, {}},
        // A kind the reader does not model, and one of a class the file declares, are kept as read.
        {"3dface", {}, {"count 3DFACE 1"}},
        {"declared_class",
         [](Database& db) { EXPECT_EQ(entitiesOf<ForeignEntity>(db, db.modelSpaceId()).size(), 1u); },
         {"count TCH_TEXT 1"}},
        // Layouts without an owner group: the 330 after "AcDbLayout" is the block record.
        {"layouts_without_owner",
         [](Database& db) {
             for (ObjectId id : db.layoutIds()) {
                 auto* layout = rec<Layout>(db, id);
                 ASSERT_NE(layout, nullptr);
                 auto* block = rec<BlockTableRecord>(db, layout->getBlockTableRecordId());
                 ASSERT_NE(block, nullptr) << os::toUtf8(layout->getLayoutName());
                 EXPECT_EQ(block->getLayoutId(), id);
             }
             ObjectId sheet = db.findLayoutNamed(L"Sheet B");
             ASSERT_FALSE(sheet.isNull());
             // Sheet B holds the viewport and the circle.
             EXPECT_EQ(entitiesOf<Entity>(db, rec<Layout>(db, sheet)->getBlockTableRecordId()).size(), 2u);
         },
         {"layout Sheet B *Paper_Space0 2", "count VIEWPORT 1"}},
    };

    std::string files;
    // Each file is read, checked, saved, read back and checked again, then saved a second time.
    // The two saves must be identical.
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = root + "/" + c.name;
        std::ifstream in(path + ".dxf", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        std::unique_ptr<Database> db = read(bytes.str());
        ASSERT_TRUE(db);
        if (c.ours) c.ours(*db);
        std::string first, second;
        ASSERT_EQ(writeDxfBytes(*db, first), Status::ok);
        std::unique_ptr<Database> back = read(first);
        ASSERT_TRUE(back);
        if (c.ours) c.ours(*back);
        ASSERT_EQ(writeDxfBytes(*back, second), Status::ok);
        EXPECT_TRUE(first == second) << firstDifference(first, second);
        std::ofstream(path + ".saved.dxf", std::ios::binary) << first;
        // Both the file ezdxf made and our save go to the summary run, so the two can be compared.
        files += " " + path + ".dxf " + path + ".saved.dxf";
    }

    std::string out = runCommand("/usr/bin/python3 " + script + " summary" + files + " 2>&1", &status);
    ASSERT_EQ(status, 0) << out;
    // Summaries sort layers, blocks, counts and details, so only what each file holds is compared,
    // not entity order or handles.
    std::map<std::string, std::string> summaries = summariesOf(out);
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = root + "/" + c.name;
        // A missing key makes operator[] insert an empty summary, which then fails the "errors 0"
        // assertion.
        const std::string& made = summaries[path + ".dxf"];
        const std::string& saved = summaries[path + ".saved.dxf"];
        ASSERT_NE(made.find("errors 0\n"), std::string::npos) << made;
        // The kind is there, and the saved file holds the same as the one made.
        EXPECT_NE(made.find("\ncount "), std::string::npos) << made;
        // Our save must summarise exactly as the file ezdxf made, across every block and layout.
        EXPECT_EQ(saved, made);
        for (const std::string& fact : c.ezdxf)
            EXPECT_NE(saved.find("\n" + fact + "\n"), std::string::npos) << fact << "\n" << saved;
    }
    os::reset();
}
