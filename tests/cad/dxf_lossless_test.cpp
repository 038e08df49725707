// Saves keep what was read: every drawing of the tests and examples saves
// with the same objects of each kind and the same bytes on a second save, and
// drawings of other writers that once lost objects, corners or layouts on
// save keep them.

#include "cad/dxf.h"
#include "cad/hatch.h"
#include "cad/layout.h"
#include "dxf_test_support.h"
#include "os/codepage.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace cad;
using namespace cadtest;

namespace {

std::string fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::unique_ptr<Database> read(const std::string& bytes) {
    std::unique_ptr<Database> db;
    DxfError err;
    EXPECT_EQ(readDxfBytes(bytes, db, &err), Status::ok) << os::toUtf8(err.message);
    return db;
}

// A drawing file from lines "CODE VALUE" (CR LF line ends).
std::string dxfFrom(const std::string& lines) {
    std::string out;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) {
        std::size_t sp = line.find_first_not_of(' ');
        if (sp == std::string::npos) continue;
        std::size_t cut = line.find(' ', sp);
        out += line.substr(sp, cut - sp) + "\r\n" + (cut == std::string::npos ? "" : line.substr(cut + 1)) + "\r\n";
    }
    return out;
}

// A layout's plot settings and layout groups as a common writer gives them:
// no owner before the first subclass marker, and a block-record pointer
// (330 after "AcDbLayout") that names no object of the file.
std::string layoutObject(const std::string& handle, const std::string& name, int tab,
                         const std::string& block = "1B") {
    return "0 LAYOUT\n5 " + handle + "\n100 AcDbPlotSettings\n1 \n4 A4\n6 \n40 0.0\n41 0.0\n42 0.0\n" +
           "43 0.0\n44 210.0\n45 297.0\n70 688\n72 1\n73 0\n74 5\n7 \n75 16\n147 1.0\n" +
           "100 AcDbLayout\n1 " + name + "\n70 1\n71 " + std::to_string(tab) +
           "\n10 0.0\n20 0.0\n11 420.0\n21 297.0\n330 " + block + "\n";
}

} // namespace

// A writer that gives its block records no handles: each record names its
// layout only by its own pointer (340), and every layout names a block record
// that does not exist. The layouts find their records, and the save opens in
// ezdxf with the same layouts, blocks and entities.
TEST(DxfLossless, BlockRecordsWithoutHandlesKeepTheirLayouts) {
    std::string bytes = dxfFrom(R"(0 SECTION
2 HEADER
9 $ACADVER
1 AC1015
9 $HANDSEED
5 40
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 BLOCK_RECORD
5 1
70 4
0 BLOCK_RECORD
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Model_Space
340 22
0 BLOCK_RECORD
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Paper_Space
340 1E
0 BLOCK_RECORD
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Paper_Space0
340 26
0 BLOCK_RECORD
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 DOOR
0 ENDTAB
0 ENDSEC
0 SECTION
2 BLOCKS
0 BLOCK
5 20
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 *Model_Space
70 0
10 0.0
20 0.0
30 0.0
3 *Model_Space
1 
0 ENDBLK
5 21
100 AcDbEntity
8 0
100 AcDbBlockEnd
0 BLOCK
5 1C
100 AcDbEntity
67 1
8 0
100 AcDbBlockBegin
2 *Paper_Space
70 0
10 0.0
20 0.0
30 0.0
3 *Paper_Space
1 
0 ENDBLK
5 1D
100 AcDbEntity
67 1
8 0
100 AcDbBlockEnd
0 BLOCK
5 24
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 *Paper_Space0
70 0
10 0.0
20 0.0
30 0.0
3 *Paper_Space0
1 
0 CIRCLE
5 30
100 AcDbEntity
8 0
100 AcDbCircle
10 50.0
20 50.0
30 0.0
40 20.0
0 ENDBLK
5 25
100 AcDbEntity
8 0
100 AcDbBlockEnd
0 BLOCK
5 28
100 AcDbEntity
8 0
100 AcDbBlockBegin
2 DOOR
70 0
10 0.0
20 0.0
30 0.0
3 DOOR
1 
0 LINE
5 31
100 AcDbEntity
8 0
100 AcDbLine
10 0.0
20 0.0
30 0.0
11 0.0
21 900.0
31 0.0
0 ENDBLK
5 29
100 AcDbEntity
8 0
100 AcDbBlockEnd
0 ENDSEC
0 SECTION
2 ENTITIES
0 LINE
5 32
100 AcDbEntity
8 0
100 AcDbLine
10 0.0
20 0.0
30 0.0
11 100.0
21 50.0
31 0.0
0 INSERT
5 33
100 AcDbEntity
8 0
100 AcDbBlockReference
2 DOOR
10 100.0
20 50.0
30 0.0
0 LINE
5 34
100 AcDbEntity
67 1
8 0
100 AcDbLine
10 0.0
20 0.0
30 0.0
11 297.0
21 210.0
31 0.0
0 ENDSEC
0 SECTION
2 OBJECTS
0 DICTIONARY
5 C
100 AcDbDictionary
3 ACAD_LAYOUT
350 1A
0 DICTIONARY
5 1A
100 AcDbDictionary
3 Layout1
350 1E
3 Layout2
350 26
3 Model
350 22
)" + layoutObject("22", "Model", 0) + layoutObject("1E", "Layout1", 1) +
                                layoutObject("26", "Layout2", 2) + "0 ENDSEC\n0 EOF\n");
    ASSERT_LT(bytes.size(), 8000u);
    std::unique_ptr<Database> db = read(bytes);
    ASSERT_TRUE(db);
    for (const wchar_t* name : {L"Model", L"Layout1", L"Layout2"}) {
        auto* layout = rec<Layout>(*db, db->findLayoutNamed(name));
        ASSERT_NE(layout, nullptr) << os::toUtf8(name);
        auto* block = rec<BlockTableRecord>(*db, layout->getBlockTableRecordId());
        ASSERT_NE(block, nullptr) << os::toUtf8(name);
        EXPECT_EQ(block->getLayoutId(), layout->objectId());
        EXPECT_NE(block->handle(), 0u);
    }
    EXPECT_EQ(saveReopenFault(*db), "");

    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string root = makeSandbox("handleless");
    std::string saved;
    ASSERT_EQ(writeDxfBytes(*db, saved), Status::ok);
    std::ofstream(root + "/saved.dxf", std::ios::binary) << saved;
    std::string out = ezdxfSays(root, R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("errors", len(doc.audit().errors))
for name in doc.layouts.names_in_taborder():
    layout = doc.layouts.get(name)
    print("layout", name, layout.block_record.dxf.name, [e.dxftype() for e in layout])
print("blocks", sorted(b.name for b in doc.blocks))
print("DOOR", [e.dxftype() for e in doc.blocks.get("DOOR")])
)",
                                root + "/saved.dxf");
    EXPECT_EQ(out, "errors 0\n"
                   "layout Model *Model_Space ['LINE', 'INSERT']\n"
                   "layout Layout1 *Paper_Space ['LINE']\n"
                   "layout Layout2 *Paper_Space0 ['CIRCLE']\n"
                   "blocks ['*Model_Space', '*Paper_Space', '*Paper_Space0', 'DOOR']\n"
                   "DOOR ['LINE']\n");
    os::reset();
}

// Objects that only an owner's pointer reaches (a viewport record's sun, an
// xrecord's table content, a solid's history, the shape file a complex
// linetype names, the layer table's extension dictionary), a section besides
// the standard ones, and a reference to a block the file does not define.
TEST(DxfLossless, ObjectsReachedOnlyByPointersAndOtherSectionsAreSaved) {
    std::string bytes = dxfFrom(R"(0 SECTION
2 HEADER
9 $ACADVER
1 AC1027
9 $HANDSEED
5 100
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 VPORT
5 8
330 0
100 AcDbSymbolTable
70 1
0 VPORT
5 29
330 8
100 AcDbSymbolTableRecord
100 AcDbViewportTableRecord
2 *ACTIVE
70 0
40 100.0
41 1.5
361 60
0 ENDTAB
0 TABLE
2 LTYPE
5 5
330 0
100 AcDbSymbolTable
70 1
0 LTYPE
5 40
330 5
100 AcDbSymbolTableRecord
100 AcDbLinetypeTableRecord
2 ZIGZAG
70 0
3 /\/\/\
72 65
73 2
40 1.0
49 0.5
74 4
75 131
340 41
46 0.2
50 0.0
44 0.0
45 0.0
49 -0.5
74 0
0 ENDTAB
0 TABLE
2 LAYER
5 2
102 {ACAD_XDICTIONARY
360 70
102 }
330 0
100 AcDbSymbolTable
70 1
0 LAYER
5 10
330 2
100 AcDbSymbolTableRecord
100 AcDbLayerTableRecord
2 0
70 0
62 7
6 Continuous
0 ENDTAB
0 TABLE
2 STYLE
5 3
330 0
100 AcDbSymbolTable
70 2
0 STYLE
5 11
330 3
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 Standard
70 0
40 0.0
41 1.0
50 0.0
71 0
42 2.5
3 txt
4 
0 STYLE
5 41
330 3
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 
70 1
40 0.0
41 1.0
50 0.0
71 0
42 1.0
3 ltypeshp.shx
4 
0 ENDTAB
0 ENDSEC
0 SECTION
2 ENTITIES
0 3DSOLID
5 50
330 1F
100 AcDbEntity
8 0
100 AcDbModelerGeometry
290 0
2 {00000000-0000-0000-0000-000000000000}
100 AcDb3dSolid
350 51
0 INSERT
5 52
330 1F
100 AcDbEntity
8 0
100 AcDbBlockReference
2 GONE
10 1.0
20 2.0
30 0.0
0 ENDSEC
0 SECTION
2 OBJECTS
0 DICTIONARY
5 C
330 0
100 AcDbDictionary
281 1
3 TABLE_DATA
350 61
0 XRECORD
5 61
330 C
100 AcDbXrecord
280 1
360 62
0 TABLECONTENT
5 62
330 61
100 AcDbLinkedData
1 
300 
0 SUN
5 60
330 29
100 AcDbSun
90 1
290 1
63 7
40 1.0
0 ACSH_HISTORY_CLASS
5 51
330 50
100 AcDbShHistory
90 1
0 DICTIONARY
5 70
330 2
100 AcDbDictionary
281 1
3 ACAD_LAYERFILTERS
360 71
0 DICTIONARY
5 71
330 70
100 AcDbDictionary
281 1
0 ENDSEC
0 SECTION
2 ACDSDATA
70 2
71 2
0 ACDSSCHEMA
90 0
1 AcDb3DSolid_ASM_Data
0 ACDSRECORD
90 0
2 AcDbDs::ID
280 10
320 50
2 ASM_Data
280 15
94 4
310 41424344
0 ENDSEC
0 EOF
)");
    std::unique_ptr<Database> db = read(bytes);
    ASSERT_TRUE(db);
    EXPECT_EQ(saveReopenFault(*db), "");
    std::string saved;
    ASSERT_EQ(writeDxfBytes(*db, saved), Status::ok);
    // Each object with the pointer that reaches it, the section with its data, the reference's block name.
    for (const char* kept :
         {"\r\n  0\r\nSUN\r\n  5\r\n60\r\n", "\r\n361\r\n60\r\n", "\r\n  0\r\nTABLECONTENT\r\n",
          "\r\n360\r\n62\r\n", "\r\n  0\r\nACSH_HISTORY_CLASS\r\n", "\r\n350\r\n51\r\n",
          "\r\n340\r\n41\r\n 46\r\n", "\r\n  3\r\nltypeshp.shx\r\n", "\r\n360\r\n70\r\n102\r\n}\r\n",
          "\r\n  3\r\nACAD_LAYERFILTERS\r\n", "\r\n  2\r\nACDSDATA\r\n",
          "\r\n310\r\n41424344\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n", "\r\n  2\r\nGONE\r\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;

    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string root = makeSandbox("pointers");
    std::ofstream(root + "/saved.dxf", std::ios::binary) << saved;
    std::string out = ezdxfSays(root, R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print([doc.entitydb[h].dxftype() for h in ("60", "62", "51", "71")])
print([e.dxftype() for e in doc.modelspace()])
)",
                                root + "/saved.dxf");
    EXPECT_EQ(out, "['SUN', 'TABLECONTENT', 'ACSH_HISTORY_CLASS', 'DICTIONARY']\n['3DSOLID', 'INSERT']\n");
    os::reset();
}

// A version 12 file (no subclass markers; handles on) whose 3D face and
// trace are kept as groups: both keep their corners over two saves, which
// give the same bytes and keep the file's handles; a dimension keeps the
// points of its kind.
TEST(DxfLossless, VersionTwelveFacesKeepTheirCornersOverTwoSaves) {
    std::string r12 = dxfFrom(R"(0 SECTION
2 HEADER
9 $ACADVER
1 AC1009
9 $HANDLING
70 1
9 $HANDSEED
5 30
0 ENDSEC
0 SECTION
2 TABLES
0 TABLE
2 DIMSTYLE
70 1
0 DIMSTYLE
2 STANDARD
70 0
0 ENDTAB
0 ENDSEC
0 SECTION
2 ENTITIES
0 3DFACE
5 20
8 0
10 0.0
20 0.0
30 0.0
11 10.0
21 0.0
31 0.0
12 10.0
22 10.0
32 5.0
13 0.0
23 10.0
33 5.0
0 TRACE
5 21
8 0
62 1
10 0.0
20 20.0
30 0.0
11 10.0
21 20.0
31 0.0
12 0.0
22 21.0
32 0.0
13 10.0
23 21.0
33 0.0
0 DIMENSION
5 23
8 0
2 *D1
10 50.0
20 20.0
30 0.0
11 50.0
21 22.0
31 0.0
70 0
13 0.0
23 0.0
33 0.0
14 100.0
24 0.0
34 0.0
50 0.0
0 ENDSEC
0 EOF
)");
    auto corners = [](Database& db) {
        std::vector<std::string> out;
        for (auto* e : entitiesOf<ProxyEntity>(db, db.modelSpaceId())) {
            std::string s = os::toUtf8(e->originalDxfName) + " " + std::to_string(e->handle());
            for (const RawGroup& g : e->groups)
                if (g.code >= 10 && g.code <= 33) s += " " + std::to_string(std::stoi(os::toUtf8(g.value)));
            out.push_back(s);
        }
        return out;
    };
    const std::vector<std::string> expected = {"3DFACE 32 0 0 0 10 0 0 10 10 5 0 10 5",
                                               "TRACE 33 0 20 0 10 20 0 0 21 0 10 21 0"};
    std::unique_ptr<Database> db = read(r12);
    ASSERT_TRUE(db);
    EXPECT_EQ(corners(*db), expected);
    std::string first, second;
    ASSERT_EQ(writeDxfBytes(*db, first), Status::ok);
    std::unique_ptr<Database> back = read(first);
    ASSERT_TRUE(back);
    EXPECT_EQ(corners(*back), expected);
    ASSERT_EQ(writeDxfBytes(*back, second), Status::ok);
    EXPECT_TRUE(first == second) << saveReopenFault(*db);
    std::unique_ptr<Database> third = read(second);
    ASSERT_TRUE(third);
    EXPECT_EQ(corners(*third), expected);
    EXPECT_NE(first.find("AcDbFace\r\n"), std::string::npos);
    // The dimension keeps its kind's points, in its kind's subclass.
    EXPECT_NE(first.find("AcDbAlignedDimension\r\n 13\r\n0.0\r\n 23\r\n0.0\r\n 33\r\n0.0\r\n 14\r\n100.0\r\n "
                         "24\r\n0.0\r\n 34\r\n0.0\r\n 50\r\n0.0\r\n100\r\nAcDbRotatedDimension\r\n"),
              std::string::npos);
}

// Directions that normalising moves by a unit in the last place (again and
// again, or in a cycle), and points and angles of object coordinate systems
// that the way to world coordinates and back moves, come back from a save as
// they were saved.
TEST(DxfLossless, DirectionsAndNormalsDoNotDriftFromSaveToSave) {
    const char* directions[] = {"-0.7675294211077965 0.6410137188344186 0.0",
                                "0.5190904469209447 0.8547193152815807 0.0",
                                "-0.5173844405712155 0.834908828195455 -0.18772476995884865",
                                "-0.545081588039372 -0.6539507935587462 0.5246278890645849"};
    std::string entities;
    for (const char* d : directions) {
        std::istringstream xyz(d);
        std::string x, y, z;
        xyz >> x >> y >> z;
        entities += "0 MTEXT\n100 AcDbEntity\n8 0\n100 AcDbMText\n10 0.0\n20 0.0\n30 0.0\n40 2.5\n1 A\n11 " +
                    x + "\n21 " + y + "\n31 " + z + "\n";
        std::string normal = "210 " + x + "\n220 " + y + "\n230 " + z + "\n";
        entities += "0 ARC\n100 AcDbEntity\n8 0\n100 AcDbCircle\n10 1.0\n20 2.0\n30 3.0\n40 4.0\n" + normal +
                    "100 AcDbArc\n50 -30.123456789\n51 400.7\n";
        entities += std::string("0 SOLID\n100 AcDbEntity\n8 0\n100 AcDbTrace\n10 1.1\n20 2.0\n30 3.3\n11 4.0\n21 2.7\n31 3.3\n") +
                    "12 1.3\n22 5.0\n32 3.3\n" + normal;
    }
    std::unique_ptr<Database> db = read(dxfFrom("0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1032\n0 ENDSEC\n"
                                                "0 SECTION\n2 ENTITIES\n" +
                                                entities + "0 ENDSEC\n0 EOF\n"));
    ASSERT_TRUE(db);
    EXPECT_EQ(entitiesOf<MText>(*db, db->modelSpaceId()).size(), 4u);
    EXPECT_EQ(saveReopenFault(*db), "");
}

TEST(DxfLossless, EveryDrawingOfTheTestsSavesWholeAndStable) {
    std::vector<std::filesystem::path> files;
    for (const char* dir : {LUMETA_FIXTURES, LUMETA_SOURCE_DIR "/examples"})
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            // Damaged drawings, some refused, have a table of their own (dxf_damaged_test.cpp).
            if (e.path().extension() == ".dxf" && e.path().parent_path().filename() != "damaged")
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 19u);
    for (const auto& f : files) {
        SCOPED_TRACE(f.string());
        std::unique_ptr<Database> db = read(fileBytes(f));
        ASSERT_TRUE(db);
        EXPECT_EQ(saveReopenFault(*db), "");
    }
}

namespace {

// A drawing of version 2013 from its sections' groups ("CODE VALUE" lines).
std::string drawingOf(const std::string& sections, const std::string& header = "") {
    return dxfFrom("0 SECTION\n2 HEADER\n9 $ACADVER\n1 AC1027\n9 $HANDSEED\n5 200\n" + header + "0 ENDSEC\n" +
                   sections + "0 EOF\n");
}

std::string section(const std::string& name, const std::string& groups) {
    return "0 SECTION\n2 " + name + "\n" + groups + "0 ENDSEC\n";
}

// Style tables whose records are spelled in capitals.
// Records whose names end in a blank or are a blank ("RED " beside "RED", " " off), a linetype
// "DASH " and a text style "S ".
const std::string kRecordsWithBlanks =
    "0 TABLE\n2 LTYPE\n5 5\n100 AcDbSymbolTable\n70 1\n"
    "0 LTYPE\n5 14\n100 AcDbSymbolTableRecord\n100 AcDbLinetypeTableRecord\n2 DASH \n70 0\n3 -- \n72 65\n"
    "73 2\n40 1.0\n49 0.5\n74 0\n49 -0.5\n74 0\n0 ENDTAB\n"
    "0 TABLE\n2 LAYER\n5 2\n100 AcDbSymbolTable\n70 3\n"
    "0 LAYER\n5 10\n100 AcDbSymbolTableRecord\n100 AcDbLayerTableRecord\n2 RED \n70 0\n62 1\n6 DASH \n"
    "0 LAYER\n5 11\n100 AcDbSymbolTableRecord\n100 AcDbLayerTableRecord\n2  \n70 0\n62 -3\n6 Continuous\n"
    "0 LAYER\n5 12\n100 AcDbSymbolTableRecord\n100 AcDbLayerTableRecord\n2 RED\n70 0\n62 5\n6 Continuous\n"
    "0 ENDTAB\n"
    "0 TABLE\n2 STYLE\n5 3\n100 AcDbSymbolTable\n70 1\n"
    "0 STYLE\n5 13\n100 AcDbSymbolTableRecord\n100 AcDbTextStyleTableRecord\n2 S \n70 0\n40 0.0\n41 1.0\n"
    "3 txt\n0 ENDTAB\n";

const char* kUpperStyles = R"(0 TABLE
2 STYLE
5 3
330 0
100 AcDbSymbolTable
70 1
0 STYLE
5 11
330 3
100 AcDbSymbolTableRecord
100 AcDbTextStyleTableRecord
2 STANDARD
70 0
3 txt
0 ENDTAB
0 TABLE
2 DIMSTYLE
5 A
330 0
100 AcDbSymbolTable
70 1
100 AcDbDimStyleTable
0 DIMSTYLE
105 27
330 A
100 AcDbSymbolTableRecord
100 AcDbDimStyleTableRecord
2 STANDARD
70 0
0 ENDTAB
)";

// A hatch of one triangle, with the pattern and flag groups given.
std::string hatchOfPattern(const std::string& handle, const std::string& pattern, const std::string& flags) {
    return "0 HATCH\n5 " + handle + "\n100 AcDbEntity\n8 0\n100 AcDbHatch\n10 0.0\n20 0.0\n30 0.0\n" +
           "210 0.0\n220 0.0\n230 1.0\n2 " + pattern + "\n" + flags +
           "71 0\n91 1\n92 2\n72 0\n73 1\n93 3\n10 0.0\n20 0.0\n10 1.0\n20 0.0\n10 0.0\n20 1.0\n97 0\n75 0\n";
}

// A text or multiline text with the style group given.
std::string textOfStyle(const std::string& type, const std::string& handle, const std::string& style) {
    bool text = type == "TEXT";
    return "0 " + type + "\n5 " + handle + "\n100 AcDbEntity\n8 0\n100 " + (text ? "AcDbText" : "AcDbMText") +
           "\n10 0.0\n20 0.0\n30 0.0\n40 2.5\n1 A\n" + style + (text ? "100 AcDbText\n" : "");
}

// Objects that nothing reaches from the named-objects dictionary or a
// written object: an xrecord and a dictionary that own each other, and an
// object without an owner.
const char* kUnreachedObjects = R"(0 XRECORD
5 43
330 44
100 AcDbXrecord
280 1
0 DICTIONARY
5 44
330 43
100 AcDbDictionary
281 1
3 BACK
350 43
0 ACDBPLACEHOLDER
5 45
)";

// Block records of the two spaces, model space 1F naming its layout 22,
// paper space 1B naming 1E.
const char* kSpaceRecords = R"(0 TABLE
2 BLOCK_RECORD
5 1
330 0
100 AcDbSymbolTable
70 2
0 BLOCK_RECORD
5 1F
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Model_Space
340 22
0 BLOCK_RECORD
5 1B
330 1
100 AcDbSymbolTableRecord
100 AcDbBlockTableRecord
2 *Paper_Space
340 1E
0 ENDTAB
)";

// The named-objects dictionary with the entries given ("3 KEY\n350 HANDLE\n" lines).
std::string namedObjects(const std::string& entries) {
    return "0 DICTIONARY\n5 C\n330 0\n100 AcDbDictionary\n281 1\n" + entries;
}

// A dictionary owned by the named-objects dictionary.
std::string dictionaryOf(const std::string& handle, const std::string& entries) {
    return "0 DICTIONARY\n5 " + handle + "\n330 C\n100 AcDbDictionary\n281 1\n" + entries;
}

// A hatch of the loops given (their groups from 92 on).
std::string hatchOfLoops(const std::string& handle, int loops, const std::string& groups) {
    return "0 HATCH\n5 " + handle + "\n100 AcDbEntity\n8 0\n100 AcDbHatch\n10 0.0\n20 0.0\n30 0.0\n" +
           "210 0.0\n220 0.0\n230 1.0\n2 SOLID\n70 1\n71 0\n91 " + std::to_string(loops) + "\n" + groups +
           "75 0\n76 1\n98 0\n";
}

// The vertex count of each polyline loop and the edge count of each edge loop of a hatch.
std::vector<std::size_t> loopSizes(Database& db, Handle h) {
    std::vector<std::size_t> sizes;
    if (auto* hatch = dynamic_cast<Hatch*>(db.peek(db.idFromHandle(h))))
        for (const HatchLoop& l : hatch->loops()) sizes.push_back(l.isPolyline ? l.vertices.size() : l.edges.size());
    return sizes;
}

struct SavedDrawing {
    const char* name;
    std::string bytes;
    std::vector<std::string> saved; // groups the save must hold (CR LF lines, codes as written)
    // What the drawing must hold as read and as reopened from its save.
    std::function<void(Database&)> check = nullptr;
    // A change made by a program before the saves.
    std::function<void(Database&)> edit = nullptr;
};

} // namespace

// Drawings of other writers whose saves once changed on a second save or
// left out an object (some with a change a program makes): each keeps its
// objects and gives the same bytes when saved, opened and saved again, its
// save holds what it read, and ezdxf reads the saves.
TEST(DxfLossless, DrawingsThatOnceChangedFromSaveToSave) {
    const std::vector<SavedDrawing> cases = {
        {"styles the drawing lacks, beside records spelled in capitals",
         drawingOf(section("TABLES", kUpperStyles) + section("ENTITIES", R"(0 DIMENSION
5 30
100 AcDbEntity
8 0
100 AcDbDimension
2 *D1
10 1.0
20 0.0
30 0.0
11 0.5
21 1.0
31 0.0
70 1
3 DIMSTYLE1
100 AcDbAlignedDimension
13 0.0
23 0.0
33 0.0
14 1.0
24 0.0
34 0.0
)" + textOfStyle("TEXT", "31", "7 TITLE\n") + textOfStyle("MTEXT", "32", "7 NOTES\n") +
                                                                             textOfStyle("TEXT", "33", ""))),
         {"\r\n  3\r\nDIMSTYLE1\r\n", "\r\n  7\r\nTITLE\r\n", "\r\n  7\r\nNOTES\r\n",
          "\r\n  7\r\nSTANDARD\r\n"}},
        {"an entity on a layer named by a blank, which no record defines",
         drawingOf(section("ENTITIES", "0 LINE\n5 30\n100 AcDbEntity\n8  \n100 AcDbLine\n10 0.0\n20 0.0\n30 0.0\n"
                                       "11 1.0\n21 1.0\n31 0.0\n")),
         {"\r\n  2\r\n \r\n", "\r\n  8\r\n \r\n100\r\nAcDbLine\r\n"},
         [](Database& db) {
             auto lines = entitiesOf<Line>(db, db.modelSpaceId());
             ASSERT_EQ(lines.size(), 1u);
             EXPECT_EQ(lines[0]->layerId(), db.layerId(L" "));
             EXPECT_NE(db.layerId(L" "), db.layerId(L"0"));
         }},
        {"records named with blanks at their ends, and the entities that name them",
         drawingOf(section("TABLES", kRecordsWithBlanks) + section("BLOCKS", "0 BLOCK\n5 40\n8 0\n2 B \n70 0\n"
                                                                              "10 0.0\n20 0.0\n30 0.0\n0 ENDBLK\n5 41\n") +
                   section("ENTITIES", "0 LINE\n5 30\n100 AcDbEntity\n8 RED \n6 DASH \n100 AcDbLine\n10 0.0\n"
                                       "20 0.0\n30 0.0\n11 1.0\n21 1.0\n31 0.0\n"
                                       "0 LINE\n5 31\n100 AcDbEntity\n8  \n100 AcDbLine\n10 0.0\n"
                                       "20 0.0\n30 0.0\n11 1.0\n21 1.0\n31 0.0\n"
                                       "0 TEXT\n5 32\n100 AcDbEntity\n8 red\n100 AcDbText\n10 0.0\n20 0.0\n"
                                       "30 0.0\n40 2.5\n1 t\n7 S \n"
                                       "0 INSERT\n5 33\n100 AcDbEntity\n8 0\n100 AcDbBlockReference\n2 B \n"
                                       "10 0.0\n20 0.0\n30 0.0\n")),
         {"\r\n  8\r\nRED \r\n  6\r\nDASH \r\n", "\r\n  7\r\nS \r\n", "\r\n  2\r\nB \r\n"},
         [](Database& db) {
             // Each entity names its record exactly, blanks and all (letter case aside).
             auto name = [&](ObjectId id) {
                 auto* r = dynamic_cast<SymbolTableRecord*>(db.peek(id));
                 return r ? r->getName() : std::wstring(L"(none)");
             };
             auto lines = entitiesOf<Line>(db, db.modelSpaceId());
             ASSERT_EQ(lines.size(), 2u);
             EXPECT_EQ(name(lines[0]->layerId()), L"RED ");
             EXPECT_EQ(name(lines[0]->linetypeId()), L"DASH ");
             EXPECT_EQ(name(lines[1]->layerId()), L" ");
             auto texts = entitiesOf<Text>(db, db.modelSpaceId());
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_EQ(name(texts[0]->layerId()), L"RED");
             EXPECT_EQ(name(texts[0]->textStyle()), L"S ");
             auto refs = entitiesOf<BlockReference>(db, db.modelSpaceId());
             ASSERT_EQ(refs.size(), 1u);
             EXPECT_EQ(name(refs[0]->blockTableRecord()), L"B ");
             // The layer named by a blank keeps its state: off.
             auto* blank = dynamic_cast<LayerTableRecord*>(db.peek(db.layerId(L" ")));
             ASSERT_NE(blank, nullptr);
             EXPECT_TRUE(blank->isOff());
             auto* layers = dynamic_cast<LayerTable*>(db.peek(db.layerTableId()));
             ASSERT_NE(layers, nullptr);
             EXPECT_EQ(layers->recordIds().size(), 4u); // 0, "RED ", " " and "RED"
         }},
        {"a layout among the entities, and no classes",
         drawingOf(section("ENTITIES", "0 LAYOUT\n5 30\n100 AcDbEntity\n8 0\n100 AcDbLayout\n1 Odd\n")),
         {"\r\n  0\r\nLAYOUT\r\n  5\r\n30\r\n"}},
        {"classes after the entities, and a class without a name",
         drawingOf(section("ENTITIES",
                           "0 ZZ_MARK\n5 30\n100 AcDbEntity\n8 0\n100 ZzMark\n10 1.0\n20 2.0\n30 0.0\n"
                           "0 \n5 31\n100 AcDbEntity\n8 0\n") +
                   section("CLASSES", "0 CLASS\n1 ZZ_MARK\n2 ZzMark\n3 ZzApp\n90 0\n280 0\n281 1\n"
                                      "0 CLASS\n1 \n2 Nameless\n3 ZzApp\n90 0\n280 0\n281 1\n")),
         {"\r\n  0\r\nZZ_MARK\r\n  5\r\n30\r\n", "\r\n  1\r\nZZ_MARK\r\n  2\r\nZzMark\r\n"}},
        {"a layout entry that is no dictionary, an owner cycle, an unlisted entry, an object nothing reaches",
         drawingOf(section("OBJECTS", R"(0 DICTIONARY
5 C
330 0
100 AcDbDictionary
281 1
3 ACAD_LAYOUT
350 40
3 KEPT
350 41
0 XRECORD
5 40
330 C
100 AcDbXrecord
280 1
1 not a dictionary
0 DICTIONARY
5 41
330 C
100 AcDbDictionary
281 1
0 XRECORD
5 42
330 41
100 AcDbXrecord
280 1
1 owned, not listed
)" + std::string(kUnreachedObjects))),
         {"\r\n  5\r\n40\r\n330\r\nC\r\n", "\r\n  5\r\n42\r\n330\r\n41\r\n", "\r\n  5\r\n43\r\n330\r\n44\r\n",
          "\r\n  5\r\n44\r\n330\r\n43\r\n", "\r\n  0\r\nACDBPLACEHOLDER\r\n  5\r\n45\r\n"}},
        {"hatches solid by their pattern's name, an ellipse starting at 1e17",
         drawingOf(section("ENTITIES", hatchOfPattern("30", "SOLID", "") +
                                           hatchOfPattern("31", "SOLID", "70 0\n") +
                                           R"(0 ELLIPSE
5 32
100 AcDbEntity
8 0
100 AcDbEllipse
10 0.0
20 0.0
30 0.0
11 2.0
21 0.0
31 0.0
210 0.0
220 0.0
230 1.0
40 0.5
41 1e17
42 6.283185307179586
)")),
         {"\r\n 70\r\n1\r\n", "\r\n 76\r\n1\r\n"},
         // The hatches of pattern "SOLID" without their flag are solid fills.
         [](Database& db) {
             for (Handle h : {0x30, 0x31}) {
                 auto* hatch = dynamic_cast<Hatch*>(db.peek(db.idFromHandle(h)));
                 ASSERT_NE(hatch, nullptr) << h;
                 EXPECT_TRUE(hatch->isSolidFill()) << h;
             }
         }},
        {"a viewport's sun and other pointers",
         drawingOf(section("ENTITIES", R"(0 VIEWPORT
5 30
100 AcDbEntity
67 1
8 0
100 AcDbViewport
10 5.0
20 5.0
30 0.0
40 10.0
41 10.0
68 1
69 2
12 0.0
22 0.0
16 0.0
26 0.0
36 1.0
45 10.0
90 32864
340 0
1 
345 0
346 0
332 61
333 62
334 63
361 60
)") + section("OBJECTS", R"(0 DICTIONARY
5 C
330 0
100 AcDbDictionary
281 1
0 SUN
5 60
330 30
100 AcDbSun
90 1
0 XRECORD
5 61
330 30
100 AcDbXrecord
280 1
0 XRECORD
5 62
330 30
100 AcDbXrecord
280 1
0 XRECORD
5 63
330 30
100 AcDbXrecord
280 1
)")),
         {"\r\n332\r\n61\r\n333\r\n62\r\n334\r\n63\r\n361\r\n60\r\n", "\r\n  0\r\nSUN\r\n  5\r\n60\r\n"}},
        {"numbers beside tabs in an entity and an object kept as groups",
         drawingOf(
             section("ENTITIES", "0 ZZ_MARK\n5 30\n100 AcDbEntity\n8 0\n100 ZzMark\n70 \t5\n40 2.5\t\n") +
             section("OBJECTS",
                     namedObjects("3 ZZ\n350 50\n") + "0 ZZ_THING\n5 50\n330 C\n100 ZzThing\n90 \t7 \n")),
         {"\r\n 70\r\n5\r\n 40\r\n2.5\r\n", "\r\n 90\r\n7\r\n"}},
        {"hatch loops without their vertex count, and an empty one before an edge loop",
         drawingOf(
             section("ENTITIES",
                     hatchOfLoops("30", 2,
                                  "92 2\n72 0\n73 1\n10 0.0\n20 0.0\n10 1.0\n20 0.0\n10 0.0\n20 1.0\n97 0\n"
                                  "92 2\n72 0\n73 1\n93 4\n10 5.0\n20 5.0\n10 6.0\n20 5.0\n10 6.0\n20 6.0\n"
                                  "10 5.0\n20 6.0\n97 0\n") +
                         hatchOfLoops("31", 2,
                                      "92 2\n72 0\n73 1\n93 0\n97 0\n"
                                      "92 1\n93 1\n72 1\n10 0.0\n20 0.0\n11 1.0\n21 1.0\n97 0\n") +
                         hatchOfLoops("32", 2,
                                      "92 2\n72 0\n73 1\n93 5\n10 0.0\n20 0.0\n10 1.0\n20 0.0\n97 0\n"
                                      "92 2\n72 0\n73 1\n93 3\n10 5.0\n20 5.0\n10 6.0\n20 5.0\n10 6.0\n"
                                      "20 6.0\n97 0\n"))),
         {},
         [](Database& db) {
             EXPECT_EQ(loopSizes(db, 0x30), (std::vector<std::size_t>{3, 4}));
             EXPECT_EQ(loopSizes(db, 0x31), (std::vector<std::size_t>{0, 1}));
             EXPECT_EQ(loopSizes(db, 0x32), (std::vector<std::size_t>{2, 3}));
         }},
        {"the layout dictionary listed twice, the first empty",
         drawingOf(section("TABLES", kSpaceRecords) +
                   section("OBJECTS", namedObjects("3 ACAD_LAYOUT\n350 1D\n3 ACAD_LAYOUT\n350 1A\n") +
                                          dictionaryOf("1D", "") +
                                          dictionaryOf("1A", "3 Layout1\n350 1E\n3 Model\n350 22\n") +
                                          layoutObject("22", "Model", 0, "1F") +
                                          layoutObject("1E", "Layout1", 1))),
         {"\r\n  3\r\nACAD_LAYOUT\r\n350\r\n1D\r\n  3\r\nACAD_LAYOUT\r\n350\r\n1A\r\n"},
         [](Database& db) {
             EXPECT_TRUE(db.findLayoutNamed(L"Model").isValid());
             EXPECT_TRUE(db.findLayoutNamed(L"Layout1").isValid());
             EXPECT_EQ(db.layoutIds().size(), 2u);
         }},
        {"a multiline text's defined height 0 before an embedded one",
         drawingOf(section("ENTITIES",
                           "0 MTEXT\n5 30\n100 AcDbEntity\n8 0\n100 AcDbMText\n10 0.0\n20 0.0\n30 0.0\n"
                           "40 2.5\n41 10.0\n71 1\n1 A\n46 0.0\n101 Embedded Object\n70 1\n10 1.0\n"
                           "20 0.0\n30 0.0\n11 0.0\n21 0.0\n31 0.0\n40 10.0\n41 5.0\n71 0\n")),
         {"\r\n 46\r\n0.0\r\n101\r\nEmbedded Object\r\n"},
         [](Database& db) {
             auto texts = entitiesOf<MText>(db, db.modelSpaceId());
             ASSERT_EQ(texts.size(), 1u);
             EXPECT_EQ(texts[0]->definedHeight, 0.0);
         }},
        {"model space naming a layout of the paper space, both layouts named Model",
         drawingOf(section("TABLES", kSpaceRecords) +
                   section("OBJECTS", namedObjects("3 ACAD_LAYOUT\n350 1A\n") +
                                          dictionaryOf("1A", "3 Layout1\n350 22\n3 Model\n350 1E\n") +
                                          layoutObject("22", "Model", 1, "1B") +
                                          layoutObject("1E", "Model", 0, "1F"))),
         {"\r\n  9\r\n$TILEMODE\r\n 70\r\n1\r\n"},
         [](Database& db) {
             EXPECT_EQ(db.tilemode(), 1);
             EXPECT_EQ(db.currentLayoutId(), db.idFromHandle(0x1E));
         }},
        {"two layouts of the name CTAB gives, TILEMODE 0: the paper-space one",
         drawingOf(section("TABLES", kSpaceRecords) +
                       section("OBJECTS", namedObjects("3 ACAD_LAYOUT\n350 1A\n") +
                                              dictionaryOf("1A", "3 Plan\n350 22\n3 Plan\n350 1E\n") +
                                              layoutObject("22", "Plan", 1, "1B") +
                                              layoutObject("1E", "Plan", 0, "1F")),
                   "9 $CTAB\n1 Plan\n9 $TILEMODE\n70 0\n"),
         {"\r\n  9\r\n$TILEMODE\r\n 70\r\n0\r\n", "\r\n  9\r\n$CTAB\r\n  1\r\nPlan\r\n"},
         [](Database& db) {
             EXPECT_EQ(db.tilemode(), 0);
             EXPECT_EQ(db.currentLayoutId(), db.idFromHandle(0x22));
             auto* layout = dynamic_cast<Layout*>(db.peek(db.currentLayoutId()));
             ASSERT_NE(layout, nullptr);
             EXPECT_FALSE(layout->isModelLayout());
             EXPECT_EQ(layout->getLayoutName(), L"Plan");
         }},
        {"a program's text in a drawing that spells its standard style in capitals",
         drawingOf(section("TABLES", kUpperStyles)),
         {"\r\n  7\r\nSTANDARD\r\n"},
         nullptr,
         [](Database& db) {
             append(db, new Text({1, 2, 0}, L"new", {}, 2.5, 0));
         }},
        {"classes of objects (281 0) and of entities (281 1) that entities of the file name",
         drawingOf(section("CLASSES", "0 CLASS\n1 ZZ_OBJ\n2 ZzObj\n3 ZzApp\n90 0\n280 0\n281 0\n"
                                      "0 CLASS\n1 ZZ_ENT\n2 ZzEnt\n3 ZzApp\n90 0\n280 0\n281 1\n") +
                   section("ENTITIES",
                           "0 ZZ_OBJ\n5 30\n100 AcDbEntity\n8 0\n100 ZzObj\n10 1.0\n20 2.0\n30 0.0\n"
                           "0 ZZ_ENT\n5 31\n100 AcDbEntity\n8 0\n100 ZzEnt\n10 1.0\n20 2.0\n30 0.0\n")),
         {"\r\n  1\r\nZZ_OBJ\r\n  2\r\nZzObj\r\n  3\r\nZzApp\r\n 90\r\n0\r\n280\r\n0\r\n281\r\n0\r\n",
          "\r\n  1\r\nZZ_ENT\r\n  2\r\nZzEnt\r\n  3\r\nZzApp\r\n 90\r\n0\r\n280\r\n0\r\n281\r\n1\r\n"},
         [](Database& db) {
             EXPECT_NE(dynamic_cast<ProxyEntity*>(db.peek(db.idFromHandle(0x30))), nullptr);
             EXPECT_NE(dynamic_cast<ForeignEntity*>(db.peek(db.idFromHandle(0x31))), nullptr);
         }},
    };
    std::vector<std::string> saves;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Database> db = read(c.bytes);
        ASSERT_TRUE(db);
        if (c.edit) c.edit(*db);
        EXPECT_EQ(saveReopenFault(*db), "");
        std::string saved;
        ASSERT_EQ(writeDxfBytes(*db, saved), Status::ok);
        for (const std::string& s : c.saved) EXPECT_NE(saved.find(s), std::string::npos) << s;
        if (c.check) {
            c.check(*db);
            std::unique_ptr<Database> back = read(saved);
            ASSERT_TRUE(back);
            c.check(*back);
        }
        saves.push_back(saved);
    }

    // The saves open in ezdxf, which audits them clean and reads the hatch loops as they were read here.
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    std::string root = makeSandbox("changed");
    for (std::size_t k = 0; k < saves.size(); ++k)
        std::ofstream(root + "/s" + std::to_string(k) + ".dxf", std::ios::binary) << saves[k];
    std::string out = ezdxfSays(root, R"(import sys, ezdxf
for k in range(int(sys.argv[2])):
    doc = ezdxf.readfile(sys.argv[1] + "/s%d.dxf" % k)
    errors = len(doc.audit().errors)
    if errors:
        print(k, "errors", errors)
    for e in doc.modelspace().query("HATCH"):
        if e.dxf.handle in ("30", "31", "32") and len(e.paths) == 2:
            print(e.dxf.handle, [len(p.vertices) if hasattr(p, "vertices") else len(p.edges) for p in e.paths])
)",
                                  root + " " + std::to_string(saves.size()));
    EXPECT_EQ(out, "30 [3, 4]\n31 [0, 1]\n32 [2, 3]\n");
    os::reset();
}

// Objects nothing written reaches are saved by the last pass over the
// drawing: an object without an owner, and two that own each other.
TEST(DxfLossless, ObjectsNothingReachesAreSaved) {
    std::unique_ptr<Database> db = read(drawingOf(section("OBJECTS", R"(0 DICTIONARY
5 C
330 0
100 AcDbDictionary
281 1
)" + std::string(kUnreachedObjects))));
    ASSERT_TRUE(db);
    std::string saved;
    ASSERT_EQ(writeDxfBytes(*db, saved), Status::ok);
    std::unique_ptr<Database> back = read(saved);
    ASSERT_TRUE(back);
    for (Handle h : {0x43, 0x44, 0x45}) EXPECT_TRUE(back->idFromHandle(h).isValid()) << h;
}

// Ellipses of large parameters keep their arc: the sweep of one starting at
// 1e17 and ending at 2 pi is the rest of the turn from 1e17's angle, not a
// whole ellipse; a whole one stays whole.
TEST(DxfLossless, EllipsesOfLargeParametersKeepTheirArc) {
    Ellipse arc, whole;
    ASSERT_EQ(arc.set({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5, 1e17, 2 * kPi), Status::ok);
    ASSERT_EQ(whole.set({0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5, -1e17, -1e17), Status::ok);
    double start = std::fmod(1e17, 2 * kPi), p0 = 0, p1 = 0;
    arc.getStartParam(p0);
    arc.getEndParam(p1);
    EXPECT_FALSE(arc.isClosed());
    EXPECT_NEAR(p0, start, 1e-12);
    EXPECT_NEAR(p1, 2 * kPi, 1e-12);
    EXPECT_TRUE(whole.isClosed());
}
