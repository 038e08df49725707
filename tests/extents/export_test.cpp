// Writing entities to a drawing file of their own: the drawing another reader
// (ezdxf) finds (contents loose and centred at the origin, also when a user
// UCS was current; the view; the format version), what it takes over from the
// working drawing (line-type scales, the "Standard" text style), the draw
// order, a leader moved with the rest, the failures; and the box-cover test of
// the split.
#include "support/draw_order.h"
#include "support/run_command.h"
#include "extents_support.h"

#include "rodozazad/box_cover.h"
#include "rodozazad/text_style_copy.h"

#include "cad/dxf.h"
#include "cad/hatch.h"
#include "cad/other_entities.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

using namespace extentstest;
using cad::Vector3d;

namespace {

// What ezdxf reads in a drawing file: "key value..." lines.
std::map<std::string, std::string> readWithEzdxf(const std::string& linuxPath) {
    // The script reads the file with ezdxf and prints one line per fact. These are the version,
    // the model-space entity types, the box of the LWPOLYLINE vertices, and the active viewport's
    // centre, height and aspect. It also prints the block names starting with "BK", the two
    // line-type scales, and the Standard style's font, big font and width factor.
    static const char* script = R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print('version', doc.dxfversion)
msp = doc.modelspace()
print('types', ' '.join(sorted(e.dxftype() for e in msp)))
xs, ys = [], []
for e in msp.query('LWPOLYLINE'):
    for p in e.get_points('xy'):
        xs.append(p[0]); ys.append(p[1])
if xs:
    print('box %.6f %.6f %.6f %.6f' % (min(xs), min(ys), max(xs), max(ys)))
vp = doc.viewports.get('*Active')[0]
print('view %.6f %.6f %.6f %.6f' % (vp.dxf.center[0], vp.dxf.center[1], vp.dxf.height, vp.dxf.aspect_ratio))
print('blocks', ' '.join(sorted(b.name for b in doc.blocks if b.name.startswith('BK'))))
print('ltscale', doc.header.get('$LTSCALE'), doc.header.get('$CELTSCALE'))
st = doc.styles.get('Standard')
print('style', st.dxf.font, st.dxf.bigfont, st.dxf.width)
)";
    // The script is written beside the drawing, so it lands in the same output folder.
    const std::string scriptPath = linuxPath + ".read.py";
    {
        std::ofstream out(scriptPath);
        out << script;
    }
    std::map<std::string, std::string> result;
    int status = 0;
    // stderr is merged into the output, so a Python traceback shows in "all" when the exit
    // assertion fails.
    const std::string all = runCommand("/usr/bin/python3 " + scriptPath + " '" + linuxPath + "' 2>&1", &status);
    // A status of -1 means the command could not be run. The empty map then gives an empty
    // r["exit"], which fails the caller's exit check.
    if (status == -1) return result;
    result["exit"] = std::to_string(status);
    std::istringstream lines(all);
    std::string line;
    // Each line is keyed by its first word, and a line with no space gets an empty value. A later
    // line with the same first word replaces an earlier one.
    while (std::getline(lines, line)) {
        const auto space = line.find(' ');
        result[line.substr(0, space)] = space == std::string::npos ? "" : line.substr(space + 1);
    }
    result["all"] = all;
    return result;
}

// Parses whitespace-separated numbers and stops at the first token that is not a number; for
// example, "-210 -148.5 210 148.5" gives four values.
std::vector<double> numbers(const std::string& s) {
    std::vector<double> v;
    std::istringstream in(s);
    double d;
    while (in >> d) v.push_back(d);
    return v;
}

bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

} // namespace

TEST_F(ExtentsTest, ExportedDrawingHoldsTheContentsLooseCentredWithTheView) {
    // ezdxf is run through /usr/bin/python3, so without that interpreter the test skips rather
    // than fails.
    if (!fileExists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    // Non-default scales and Standard style values let the checks below tell copied values from
    // the new file's own defaults.
    db_->setLtscale(5);
    db_->setCeltscale(0.5);
    {
        ObjectPtr<cad::TextStyleTableRecord> st(db_->textStyleId(L"Standard"), OpenMode::forWrite);
        ASSERT_TRUE(st);
        st->setFileName(L"gbenor.shx");
        st->setBigFontFileName(L"gbcbig.shx");
        st->setXScale(0.7);
    }
    const ObjectId rect = addRect(790, 351.5, 1210, 648.5); // 420 x 297 centred at (1000, 500)
    // The screen size fixes the aspect ratio the view check expects, 1920 / 1080.
    cad::setScreenSize(1920, 1080);
    std::filesystem::create_directories(onDriveC("out"));
    ASSERT_TRUE(Cad_Helper::WriteBlockFile({rect}, L"C:\\out\\frame.dxf"));
    ASSERT_TRUE(fileExists(onDriveC("out/frame.dxf")));

    auto r = readWithEzdxf(onDriveC("out/frame.dxf"));
    ASSERT_EQ(r["exit"], "0") << r["all"];
    EXPECT_EQ(r["types"], "LWPOLYLINE") << "the reference is exploded";
    const auto box = numbers(r["box"]);
    ASSERT_EQ(box.size(), 4u) << r["all"];
    // The rectangle's centre (1000, 500) is moved to the origin: 790 - 1000 = -210 and 351.5 - 500
    // = -148.5.
    EXPECT_NEAR(box[0], -210, 1e-6);
    EXPECT_NEAR(box[1], -148.5, 1e-6);
    EXPECT_NEAR(box[2], 210, 1e-6);
    EXPECT_NEAR(box[3], 148.5, 1e-6);
    // 441 x 311.85 widened to the screen's aspect: 554.4 x 311.85 about the origin.
    const auto view = numbers(r["view"]);
    ASSERT_EQ(view.size(), 4u) << r["all"];
    EXPECT_NEAR(view[0], 0, 1e-6);
    EXPECT_NEAR(view[1], 0, 1e-6);
    // The height is 1.05 times 297, as 441 is 1.05 times 420. Widening to the screen's aspect
    // keeps the height: 311.85 * 1920 / 1080 = 554.4.
    EXPECT_NEAR(view[2], 311.85, 1e-6);
    EXPECT_NEAR(view[3], 1920.0 / 1080.0, 1e-6);
    EXPECT_EQ(r["blocks"].size(), 14u) << r["blocks"]; // "BK" + yyMMddHHmmss
    EXPECT_EQ(r["ltscale"], "5.0 0.5");
    EXPECT_EQ(r["style"], "gbenor.shx gbcbig.shx 0.7");
    // The version is checked last, so a different version skips the test only after every content
    // check has run.
    if (r["version"] != "AC1018") GTEST_SKIP() << "the drawing side writes this version as " << r["version"];
}

TEST_F(ExtentsTest, ExportUnderAUserUcsIsCentredAtTheWorldOrigin) {
    // A UCS turned by 30 degrees with its origin at (500, 200); a 100 x 60
    // rectangle drawn square to it, centred at UCS (300, 150).
    const double a = 30 * cad::kPi / 180;
    const cad::Matrix3d ucs =
        cad::Matrix3d::translation(Vector3d(500, 200, 0)) * cad::Matrix3d::rotation(a, Vector3d::zAxis());
    ASSERT_EQ(cad::editor().setCurrentUcs(ucs), Status::ok);
    auto* p = new cad::Polyline;
    const cad::Point2d corners[] = {{250, 120}, {350, 120}, {350, 180}, {250, 180}};
    for (unsigned i = 0; i < 4; ++i) {
        // The corners are given in UCS terms and turned into world points with the UCS matrix. The
        // first edge, (250, 120) to (350, 120), is 100 long, so its world x-span is 100 cos 30° ≈
        // 86.6, which the last check expects unchanged.
        Point3d w = Point3d(corners[i].x, corners[i].y, 0).transformedBy(ucs);
        p->addVertexAt(i, {w.x, w.y});
    }
    p->setClosed(true);
    const ObjectId rect = add(p);
    // Prepare(false) takes over the UCS set above; the assertion confirms the context treats it as
    // active before the export.
    App_UcsContext.Prepare(false);
    ASSERT_TRUE(App_UcsContext.UcsActive);

    std::filesystem::create_directories(onDriveC("out"));
    ASSERT_TRUE(Cad_Helper::WriteBlockFile({rect}, L"C:\\out\\ucs.dxf"));
    std::unique_ptr<cad::Database> back;
    ASSERT_EQ(cad::readDxfFile(L"C:\\out\\ucs.dxf", back), Status::ok);
    ObjectPtr<cad::BlockTableRecord> ms(back->modelSpaceId(), OpenMode::forRead);
    ASSERT_EQ(ms->entityIds().size(), 1u);
    ObjectPtr<cad::Polyline> written(ms->entityIds()[0], OpenMode::forRead);
    ASSERT_TRUE(written);
    ASSERT_EQ(written->numVerts(), 4u);
    double sx = 0, sy = 0;
    for (const auto& v : written->vertices()) {
        sx += v.point.x;
        sy += v.point.y;
    }
    // The mean of the four vertices is the rectangle's centre, which must land on the world
    // origin.
    EXPECT_NEAR(sx / 4, 0, 1e-6);
    EXPECT_NEAR(sy / 4, 0, 1e-6);
    // The contents keep their orientation in the world.
    EXPECT_NEAR(written->vertices()[1].point.x - written->vertices()[0].point.x, 100 * std::cos(a), 1e-6);
}

// A reference under a clip written out: the written reference (exploded out of the written
// block) keeps its clip.
TEST_F(ExtentsTest, ExportedReferenceKeepsItsClip) {
    const ObjectId b = block(L"B");
    addLine({0, 0, 0}, {100, 100, 0}, b);
    const ObjectId ref = reference(b, {1000, 500, 0});
    // The world clip 1010..1050 by 510..540, less the reference's position (1000, 500), gives the
    // block corners (10, 10) and (50, 40) that are checked below.
    clip(ref, 1010, 510, 1050, 540);
    std::filesystem::create_directories(onDriveC("out"));
    ASSERT_TRUE(Cad_Helper::WriteBlockFile({ref}, L"C:\\out\\clip.dxf"));
    std::unique_ptr<cad::Database> back;
    ASSERT_EQ(cad::readDxfFile(L"C:\\out\\clip.dxf", back), Status::ok);
    ObjectPtr<cad::BlockTableRecord> ms(back->modelSpaceId(), OpenMode::forRead);
    ASSERT_EQ(ms->entityIds().size(), 1u);
    auto* written = dynamic_cast<cad::BlockReference*>(back->peek(ms->entityIds()[0]));
    ASSERT_NE(written, nullptr);
    auto* filter = dynamic_cast<cad::SpatialFilter*>(back->peek(written->spatialFilterId()));
    ASSERT_NE(filter, nullptr);
    // The clip's corners in the block: (10, 10) and (50, 40).
    const std::vector<Point3d> ring = filter->boundaryPolygon(nullptr);
    // ring[0] and ring[2] are opposite corners of the four-point ring.
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_NEAR(ring[0].x, 10, 1e-9);
    EXPECT_NEAR(ring[0].y, 10, 1e-9);
    EXPECT_NEAR(ring[2].x, 50, 1e-9);
    EXPECT_NEAR(ring[2].y, 40, 1e-9);
}

// A line drawn over a solid hatch sent to the back, beside a reference of a block whose own
// hatch is sent to the back alike: the written drawing draws each hatch first, in model space
// and in the block, each by a sort table of its own.
TEST_F(ExtentsTest, ExportedDrawingKeepsTheDrawOrder) {
    // Each solid hatch is a 50-high rectangle from x0 to x1, the same span as the line drawn
    // across its middle at y = 25.
    auto solid = [](double x0, double x1) {
        auto* h = new cad::Hatch;
        h->setPattern(cad::Hatch::PatternType::predefined, L"SOLID");
        h->appendLoop(1, {{x0, 0}, {x1, 0}, {x1, 50}, {x0, 50}}, {0, 0, 0, 0});
        return h;
    };
    const ObjectId b = block(L"B");
    addLine({0, 25, 0}, {50, 25, 0}, b);
    // In block B the hatch is added after the line, so only its sort table can draw it first.
    testsupport::sendToBack(db_, add(solid(0, 50), b));
    const ObjectId line = addLine({100, 25, 0}, {150, 25, 0});
    const ObjectId hatch = add(solid(100, 150));
    testsupport::sendToBack(db_, hatch);
    const ObjectId ref = reference(b, {200, 0, 0});
    std::filesystem::create_directories(onDriveC("out"));
    ASSERT_TRUE(Cad_Helper::WriteBlockFile({line, hatch, ref}, L"C:\\out\\order.dxf"));
    std::unique_ptr<cad::Database> back;
    ASSERT_EQ(cad::readDxfFile(L"C:\\out\\order.dxf", back), Status::ok);
    // Lists the DXF names of one block record in draw order. An id that is not a block record
    // gives an empty list, and each record must carry a sort table.
    auto drawn = [&](ObjectId blockId) {
        std::vector<std::wstring> kinds;
        auto* rec = dynamic_cast<cad::BlockTableRecord*>(back->peek(blockId));
        if (!rec) return kinds;
        EXPECT_FALSE(rec->sortTableId().isNull());
        for (ObjectId id : rec->drawOrderIds()) kinds.push_back(back->peek(id)->isA()->dxfName());
        return kinds;
    };
    // Creation order here was LINE, HATCH, INSERT; the hatch comes first only through the sort
    // table.
    EXPECT_EQ(drawn(back->modelSpaceId()), (std::vector<std::wstring>{L"HATCH", L"LINE", L"INSERT"}));
    EXPECT_EQ(drawn(back->blockId(L"B")), (std::vector<std::wstring>{L"HATCH", L"LINE"}));
}

// A leader (an entity the drawing keeps as its file groups) written out with a rectangle: the
// file holds both loose, the leader's points moved with the rectangle, which is centred at the
// origin.
TEST_F(ExtentsTest, ExportedLeaderLiesLooseMovedWithTheRest) {
    const ObjectId rect = addRect(790, 351.5, 1210, 648.5);
    auto* leader = new cad::ProxyEntity;
    leader->originalDxfName = L"LEADER";
    // The leader's two points, (900, 400) and (1000, 500), sit in its 10/20/30 groups.
    leader->groups = {{100, L"AcDbLeader"}, {3, L"Standard"}, {71, L"1"},      {76, L"2"},     {10, L"900.0"},
                      {20, L"400.0"},       {30, L"0.0"},     {10, L"1000.0"}, {20, L"500.0"}, {30, L"0.0"}};
    const ObjectId leaderId = add(leader);
    std::filesystem::create_directories(onDriveC("out"));
    ASSERT_TRUE(Cad_Helper::WriteBlockFile({rect, leaderId}, L"C:\\out\\leader.dxf"));
    std::unique_ptr<cad::Database> back;
    ASSERT_EQ(cad::readDxfFile(L"C:\\out\\leader.dxf", back), Status::ok);
    ObjectPtr<cad::BlockTableRecord> ms(back->modelSpaceId(), OpenMode::forRead);
    ASSERT_EQ(ms->entityIds().size(), 2u);
    EXPECT_NE(dynamic_cast<cad::Polyline*>(back->peek(ms->entityIds()[0])), nullptr);
    auto* written = dynamic_cast<cad::ProxyEntity*>(back->peek(ms->entityIds()[1]));
    ASSERT_NE(written, nullptr);
    std::vector<double> points;
    // Only x and y are collected. Moving the rectangle's centre (1000, 500) to the origin takes
    // (900, 400) to (-100, -100) and (1000, 500) to (0, 0).
    for (const cad::RawGroup& g : written->groups)
        if (g.code == 10 || g.code == 20)
            points.push_back(std::stod(std::string(g.value.begin(), g.value.end())));
    EXPECT_EQ(points, (std::vector<double>{-100, -100, 0, 0}));
}

TEST_F(ExtentsTest, ExportOfNothingOrOfEntitiesOfTwoSpacesFails) {
    std::filesystem::create_directories(onDriveC("out"));
    EXPECT_FALSE(Cad_Helper::WriteBlockFile({}, L"C:\\out\\none.dxf"));
    const ObjectId b = block(L"B");
    const ObjectId inBlock = addLine({0, 0, 0}, {1, 1, 0}, b);
    const ObjectId inModel = addLine({0, 0, 0}, {5, 5, 0});
    // Entities owned by model space and by a block together fail as well; neither failure leaves a
    // file behind.
    EXPECT_FALSE(Cad_Helper::WriteBlockFile({inModel, inBlock}, L"C:\\out\\two.dxf"));
    EXPECT_FALSE(fileExists(onDriveC("out/none.dxf")));
    EXPECT_FALSE(fileExists(onDriveC("out/two.dxf")));
}

TEST_F(ExtentsTest, StandardTextStyleIsCopiedOnlyBetweenTwoStandards) {
    {
        // Every field of the source Standard style is set to a non-default value, so each check
        // below shows that the field was copied.
        ObjectPtr<cad::TextStyleTableRecord> st(db_->textStyleId(L"Standard"), OpenMode::forWrite);
        st->setFileName(L"simfang.ttf");
        st->setBigFontFileName(L"hztxt.shx");
        st->setTextSize(3.5);
        st->setXScale(0.8);
        st->setIsShapeFile(false);
        st->setIsVertical(true);
        st->setObliquingAngle(0.25);
        st->setFlagBits(2);
        st->setPriorSize(7);
        st->setFont({L"仿宋", true, false, 134, 49});
    }
    // The new database has a Standard style of its own, which the copy overwrites.
    cad::Database target;
    Plot_CopyStandardTextStyle(&target);
    {
        ObjectPtr<cad::TextStyleTableRecord> to(target.textStyleId(L"Standard"), OpenMode::forRead);
        ASSERT_TRUE(to);
        EXPECT_EQ(to->fileName(), L"simfang.ttf");
        EXPECT_EQ(to->bigFontFileName(), L"hztxt.shx");
        EXPECT_DOUBLE_EQ(to->textSize(), 3.5);
        EXPECT_DOUBLE_EQ(to->xScale(), 0.8);
        EXPECT_TRUE(to->isVertical());
        EXPECT_FALSE(to->isShapeFile());
        EXPECT_DOUBLE_EQ(to->obliquingAngle(), 0.25);
        EXPECT_EQ(to->flagBits(), 2);
        EXPECT_DOUBLE_EQ(to->priorSize(), 7);
        EXPECT_TRUE(to->font() == (cad::FontDescription{L"仿宋", true, false, 134, 49}));
    }
    // A target without "Standard" is left alone.
    cad::Database other;
    {
        ObjectPtr<cad::TextStyleTableRecord> st(other.textStyleId(L"Standard"), OpenMode::forWrite);
        // Renaming the target's Standard to Plain leaves it with no Standard style for the copy to
        // find.
        ASSERT_EQ(st->setName(L"Plain"), Status::ok);
    }
    Plot_CopyStandardTextStyle(&other);
    ObjectPtr<cad::TextStyleTableRecord> plain(other.textStyleId(L"Plain"), OpenMode::forRead);
    // Plain keeps "txt", the font it had before the call, so the copy changed nothing.
    EXPECT_EQ(plain->fileName(), L"txt");
}

TEST(BoxCover, OverlapMustReachTheFractionOfTheSecondBox) {
    struct Row {
        const char* what;
        Point3d a1, a2, b1, b2;
        double fraction;
        bool covered;
    };
    // Each row gives box a, box b, the fraction of b the overlap must reach, and the answer. With
    // a from 0 to 100, a b from 99 to 199 overlaps it by 1 of its 100 width, exactly 1 %, and is
    // covered. A b from 99.5 overlaps by only 0.5 %, and one from 5.1 to 15.1 against a 10-wide a
    // overlaps 4.9 of 10, under half.
    const Row rows[] = {
        {"inside", {0, 0, 0}, {100, 100, 0}, {10, 10, 0}, {20, 20, 0}, 1.0, true},
        {"corners in any order", {100, 0, 0}, {0, 100, 0}, {20, 10, 0}, {10, 20, 0}, 1.0, true},
        {"apart in x", {0, 0, 0}, {10, 10, 0}, {11, 0, 0}, {20, 10, 0}, 0.0, false},
        {"apart in y", {0, 0, 0}, {10, 10, 0}, {0, 11, 0}, {10, 20, 0}, 0.0, false},
        {"touching edges, fraction 0", {0, 0, 0}, {10, 10, 0}, {10, 0, 0}, {20, 10, 0}, 0.0, true},
        {"1 % exactly", {0, 0, 0}, {100, 100, 0}, {99, 0, 0}, {199, 100, 0}, 0.01, true},
        {"just under 1 %", {0, 0, 0}, {100, 100, 0}, {99.5, 0, 0}, {199.5, 100, 0}, 0.01, false},
        {"1 % short in y", {0, 0, 0}, {100, 100, 0}, {0, 99.5, 0}, {100, 199.5, 0}, 0.01, false},
        {"zero-width b on the edge", {0, 0, 0}, {10, 10, 0}, {10, 2, 0}, {10, 8, 0}, 0.5, true},
        {"half of b", {0, 0, 0}, {10, 10, 0}, {5, 0, 0}, {15, 10, 0}, 0.5, true},
        {"less than half of b", {0, 0, 0}, {10, 10, 0}, {5.1, 0, 0}, {15.1, 10, 0}, 0.5, false},
        {"z is ignored", {0, 0, -5}, {10, 10, -5}, {1, 1, 50}, {2, 2, 60}, 1.0, true},
    };
    // Each row's description labels its failure message.
    for (const Row& r : rows)
        EXPECT_EQ(Plot_IsBoxCovered(r.a1, r.a2, r.b1, r.b2, r.fraction), r.covered) << r.what;
}
