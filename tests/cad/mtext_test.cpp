// Multiline text: the arguments of its format codes, its columns, its
// background fill, and the newer file form with embedded object data.

#include "dxf_test_support.h"

#include "cad/text.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace cad;
using namespace cadtest;

namespace {

std::unique_ptr<MText> layoutOf(const std::wstring& contents, double height = 1.5) {
    auto m = std::make_unique<MText>();
    m->setTextHeight(height);
    m->setContents(contents);
    return m;
}

// The runs of a text as "text|text|..." on one line, paragraphs by '\n'.
std::wstring joined(const std::vector<MText::LineRun>& runs) {
    std::wstring r;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) r += runs[i].offset.y == runs[i - 1].offset.y ? L"|" : L"\n";
        r += runs[i].text;
    }
    return r;
}

} // namespace

// A code's number ends where the number ends; its ";" is taken only when it
// follows, and a text argument ends at ";" or at its group's end. So no code
// without ";" takes the text after it.
TEST(MTextCodes, ArgumentsEndWhereTheHostEndsThem) {
    struct Case {
        const wchar_t* contents;
        const wchar_t* runs; // the runs, '|' between runs of one line, '\n' between lines
        // The format of the run holding "AB" (base height 1.5, no colour).
        double height = 1.5, widthFactor = 1.0, obliqueDegrees = 0.0;
        int colorIndex = -1; // -1: the text's own colour
        const wchar_t* font = L"";
    };
    const Case cases[] = {
        {L"\\C1;AB", L"AB", 1.5, 1, 0, 1},
        {L"\\C1AB", L"AB", 1.5, 1, 0, 1},
        {L"{\\C1AB} CD", L"AB| CD", 1.5, 1, 0, 1},
        {L"\\C256;AB", L"AB"},
        {L"\\c255;AB", L"AB", 1.5, 1, 0, 1},
        {L"\\c255AB", L"AB", 1.5, 1, 0, 1},
        {L"\\H2;AB", L"AB", 2.0},
        {L"\\H2AB", L"AB", 2.0},
        {L"\\H2x;AB", L"AB", 3.0},
        {L"\\H2xAB", L"AB", 3.0},
        {L"\\H.5X AB", L" AB", 0.75},
        {L"\\W0.5;AB", L"AB", 1.5, 0.5},
        {L"\\W0.5AB", L"AB", 1.5, 0.5},
        {L"\\W2xAB", L"AB", 1.5, 2.0},
        {L"\\Q15;AB", L"AB", 1.5, 1, 15},
        {L"\\Q-15AB", L"AB", 1.5, 1, -15},
        {L"\\T2;AB", L"AB"},
        {L"\\T1.5AB", L"AB"},
        {L"\\A1;AB", L"AB"},
        {L"\\A1AB", L"AB"},
        {L"\\fArial|b1;AB", L"AB", 1.5, 1, 0, -1, L"Arial"},
        {L"{\\fArial|b1}AB", L"AB"},
        {L"\\FTXT.shx;AB", L"AB", 1.5, 1, 0, -1, L"TXT.shx"},
        {L"{\\FTXT.shx}AB", L"AB"},
        {L"\\pxqc;AB", L"AB"},
        {L"{\\pi-3,l3,t4}AB", L"AB"},
        {L"\\S1^2;AB", L"1/2AB"},
        {L"{\\S1#2}AB", L"1/2AB"},
        {L"\\LAB\\l", L"AB"},
        {L"\\OAB\\o", L"AB"},
        {L"\\KAB\\k", L"AB"},
        {L"X\\PAB", L"X\nAB"},
        {L"X\\XAB", L"X\nAB"},
        {L"X\\~AB", L"X AB"},
        {L"\\\\\\{\\}AB", L"\\{}AB"},
        {L"X\\NAB", L"X\nAB"},
        // Damaged codes: nothing to read, or the end of the text.
        {L"\\Hab;AB", L"ab;AB"},
        {L"AB\\C", L"AB"},
        {L"AB\\H", L"AB"},
        {L"AB\\f", L"AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::string(c.contents, c.contents + std::wcslen(c.contents)));
        auto m = layoutOf(c.contents);
        auto runs = m->layoutLines();
        EXPECT_EQ(joined(runs), c.runs);
        const MText::LineRun* ab = nullptr;
        for (const auto& r : runs)
            if (r.text.find(L"AB") != std::wstring::npos) ab = &r;
        ASSERT_NE(ab, nullptr);
        EXPECT_NEAR(ab->height, c.height, 1e-12);
        EXPECT_NEAR(ab->widthFactor, c.widthFactor, 1e-12);
        EXPECT_NEAR(ab->oblique, c.obliqueDegrees * kPi / 180, 1e-12);
        EXPECT_EQ(ab->hasColor, c.colorIndex >= 0);
        if (c.colorIndex >= 0) {
            EXPECT_EQ(ab->color.rgb(), Color::fromIndex(c.colorIndex).rgb());
        }
        EXPECT_EQ(ab->font, c.font);
    }
}

// A paragraph the host wrote, its first words in a code group without ";":
// all four paragraphs stay, with their colours.
TEST(MTextCodes, GroupsWithoutTerminatorKeepTheTextAfterThem) {
    auto m = layoutOf(L"{\\C1invidunt ut labore} et dolore\\P{\\C3magna aliquyam}\\Perat sed diam\\P{\\C5voluptua}",
                       2.5);
    auto runs = m->layoutLines();
    EXPECT_EQ(joined(runs), L"invidunt ut labore| et dolore\nmagna aliquyam\nerat sed diam\nvoluptua");
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].color.colorIndex(), 1);
    EXPECT_FALSE(runs[1].hasColor);
    EXPECT_EQ(runs[2].color.colorIndex(), 3);
    EXPECT_FALSE(runs[3].hasColor);
    EXPECT_EQ(runs[4].color.colorIndex(), 5);
    EXPECT_EQ(stripMTextCodes(L"AAA {\\C1BBB} CCC"), L"AAA BBB CCC");
}

// Paragraph alignment places lines in the frame; without one, the attachment does.
TEST(MTextCodes, ParagraphAlignmentPlacesLinesInTheFrame) {
    auto m = layoutOf(L"\\pxqc;MID\\P\\pxqr;END\\PRIGHTTOO\\P\\pxql;START", 1.0);
    m->setWidth(40);
    auto runs = m->layoutLines();
    ASSERT_EQ(runs.size(), 4u);
    double mid = textWidth(L"MID", 1, 1), end = textWidth(L"END", 1, 1), too = textWidth(L"RIGHTTOO", 1, 1);
    EXPECT_NEAR(runs[0].offset.x, (40 - mid) / 2, 1e-9);
    EXPECT_NEAR(runs[1].offset.x, 40 - end, 1e-9);
    EXPECT_NEAR(runs[2].offset.x, 40 - too, 1e-9); // the alignment goes on in the next paragraph
    EXPECT_NEAR(runs[3].offset.x, 0, 1e-9);
}

// Static columns: a column ends at a column break or when its height is full,
// the last one holds the rest. Dynamic columns: as many as the text needs.
TEST(MTextColumns, LinesFillTheirColumns) {
    auto m = layoutOf(L"a\\Nb\\Nc d e f g", 1.0);
    m->setWidth(10);
    m->columns.type = 1;
    m->columns.count = 2;
    m->columns.width = 10;
    m->columns.gutter = 2;
    auto runs = m->layoutLines();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].column, 0);
    EXPECT_EQ(runs[1].column, 1);
    EXPECT_EQ(runs[2].column, 1); // no third column: the second takes the rest
    EXPECT_NEAR(runs[1].offset.x, 12, 1e-9);
    EXPECT_NEAR(runs[1].offset.y, -1, 1e-9); // a new column starts at the top
    EXPECT_LT(runs[2].offset.y, runs[1].offset.y);

    // Dynamic columns of auto height 4: two lines a column (1 + 5/3 <= 4 < 1 + 10/3).
    auto d = layoutOf(L"w1 w2 w3 w4 w5", 1.0);
    d->columns.type = 2;
    d->columns.autoHeight = true;
    d->columns.width = textWidth(L"w1", 1, 1) + 0.01; // one word a line
    d->columns.gutter = 1;
    d->definedHeight = 4;
    runs = d->layoutLines();
    ASSERT_EQ(runs.size(), 5u);
    std::vector<int> columns;
    for (const auto& r : runs) columns.push_back(r.column);
    EXPECT_EQ(columns, (std::vector<int>{0, 0, 1, 1, 2}));
    double step = d->columns.width + 1;
    EXPECT_NEAR(runs[4].offset.x, 2 * step, 1e-9);
    // The extents take in every column.
    Extents3d e;
    ASSERT_EQ(d->getGeomExtents(e), Status::ok);
    EXPECT_NEAR(e.maxPoint().x, 2 * step + d->columns.width, 1e-9);
    EXPECT_NEAR(e.minPoint().y, -4, 1e-9);

    // Dynamic columns with heights of their own; flow reversed puts the first on the right.
    d->definedHeight = 0;
    d->columns.autoHeight = false;
    d->columns.heights = {1, 10};
    d->columns.flowReversed = true;
    runs = d->layoutLines();
    columns.clear();
    for (const auto& r : runs) columns.push_back(r.column);
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 1, 1, 1}));
    EXPECT_NEAR(runs[0].offset.x, step, 1e-9);
    EXPECT_NEAR(runs[1].offset.x, 0, 1e-9);
}

// The background fill stands behind the text: a filled polygon drawn before
// it, the frame widened by (scale - 1) text heights, in the fill colour or
// the paper's white; flag 16 adds a frame.
TEST(MTextBackground, FillIsDrawnBehindTheText) {
    struct Case {
        int flags, colorIndex;
        long long trueColor;
        Rgb fill;
        bool frame;
    };
    const Case cases[] = {
        {1, 3, -1, Color::fromIndex(3).rgb(), false},
        {1, 3, 0x102030, Rgb{0x10, 0x20, 0x30}, false},
        {2, 3, -1, Rgb{255, 255, 255}, false},
        {1 | 16, 1, -1, Color::fromIndex(1).rgb(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto m = layoutOf(L"FILLED", 2.0);
        m->setLocation({10, 20, 0});
        m->backgroundFlags = c.flags;
        m->backgroundColorIndex = c.colorIndex;
        m->backgroundTrueColor = c.trueColor;
        m->backgroundScale = 1.5;
        DrawContext ctx;
        m->worldDraw(ctx);
        const auto& prims = ctx.primitives();
        ASSERT_GE(prims.size(), 2u);
        ASSERT_EQ(prims[0].kind, DrawPrimitive::Kind::polygon);
        EXPECT_TRUE(prims[0].traits.filled);
        EXPECT_EQ(prims[0].traits.color.rgb(), c.fill);
        Extents3d box;
        for (const auto& p : prims[0].points) box.addPoint(p);
        double w = textWidth(L"FILLED", 2, 1);
        EXPECT_NEAR(box.minPoint().x, 10 - 1, 1e-9);
        EXPECT_NEAR(box.maxPoint().x, 10 + w + 1, 1e-9);
        EXPECT_NEAR(box.minPoint().y, 20 - 2 - 1, 1e-9);
        EXPECT_NEAR(box.maxPoint().y, 20 + 1, 1e-9);
        bool framed = prims[1].kind == DrawPrimitive::Kind::polyline;
        EXPECT_EQ(framed, c.frame);
        EXPECT_EQ(prims.back().kind, DrawPrimitive::Kind::text);
        EXPECT_FALSE(prims.back().traits.filled);
    }
    // No flags: nothing but the text.
    auto plain = layoutOf(L"PLAIN");
    plain->backgroundColorIndex = 3;
    DrawContext ctx;
    plain->worldDraw(ctx);
    ASSERT_EQ(ctx.primitives().size(), 1u);
    EXPECT_EQ(ctx.primitives()[0].kind, DrawPrimitive::Kind::text);
}

// The newer form: the text's direction comes from its own groups, not from
// the points of the embedded object data; columns come from that data or
// from the text's own groups; all of it saves back, and a second save gives
// the same bytes.
TEST(MTextFile, NewerFormReadsItsOwnGroupsAndSavesWhole) {
    std::unique_ptr<Database> db = readOpening(fixtureBytes("mtext_forms.dxf"));
    ASSERT_TRUE(db);
    auto texts = entitiesOf<MText>(*db, db->modelSpaceId());
    ASSERT_EQ(texts.size(), 4u);
    for (const MText* t : texts) {
        EXPECT_NEAR(t->direction().x, 1, 1e-12);
        EXPECT_NEAR(t->direction().y, 0, 1e-12);
    }
    EXPECT_EQ(texts[0]->location(), Point3d(10, 100, 0));
    EXPECT_EQ(texts[0]->columns, (MText::Columns{1, 2, false, false, 50, 5, {}}));
    EXPECT_EQ(texts[0]->definedHeight, 40);
    EXPECT_FALSE(texts[0]->columnsInOwnGroups);
    EXPECT_EQ(texts[1]->columns, (MText::Columns{2, 0, false, true, 50, 5, {}}));
    EXPECT_EQ(texts[1]->definedHeight, 12);
    EXPECT_EQ(texts[2]->backgroundFlags, 1);
    EXPECT_EQ(texts[2]->backgroundColorIndex, 3);
    EXPECT_EQ(texts[2]->backgroundTransparency, 0);
    EXPECT_EQ(texts[3]->columns, (MText::Columns{1, 2, false, false, 50, 5, {20, 20}}));
    EXPECT_TRUE(texts[3]->columnsInOwnGroups);
    EXPECT_EQ(texts[3]->rotation(), 0);

    // Columns 2 of the static texts lie right of column 1's frame.
    for (const MText* t : {texts[0], texts[3]}) {
        auto runs = t->layoutLines();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].column, 0);
        EXPECT_EQ(runs[1].column, 1);
        EXPECT_NEAR(runs[1].offset.x, 55, 1e-9);
    }

    std::string first, second;
    ASSERT_EQ(writeDxfBytes(*db, first), Status::ok);
    for (const char* kept : {"101\r\nEmbedded Object\r\n 70\r\n1\r\n", " 11\r\n10.0\r\n 21\r\n100.0\r\n",
                             " 74\r\n0\r\n", " 90\r\n1\r\n 63\r\n3\r\n", "441\r\n0\r\n", " 75\r\n1\r\n 76\r\n2\r\n",
                             " 50\r\n20.0\r\n 50\r\n20.0\r\n"})
        EXPECT_NE(first.find(kept), std::string::npos) << kept;
    std::unique_ptr<Database> again = readOpening(first);
    ASSERT_TRUE(again);
    ASSERT_EQ(writeDxfBytes(*again, second), Status::ok);
    EXPECT_EQ(first, second);
    // An outside reader sees the same texts, columns and fill.
    if (std::filesystem::exists("/usr/bin/python3")) {
        std::string root = makeSandbox("mtext");
        std::ofstream(root + "/saved.dxf", std::ios::binary) << first;
        EXPECT_EQ(ezdxfSays(root, R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("errors", len(doc.audit().errors))
for m in doc.modelspace().query("MTEXT"):
    c = m.columns
    print(tuple(m.dxf.text_direction), c and (int(c.column_type), c.count, c.width, c.gutter_width), m.dxf.get("bg_fill"))
)",
                            root + "/saved.dxf"),
                  "errors 0\n"
                  "(1.0, 0.0, 0.0) (1, 2, 50.0, 5.0) None\n"
                  "(1.0, 0.0, 0.0) (2, 3, 50.0, 5.0) None\n"
                  "(1.0, 0.0, 0.0) None 1\n"
                  "(1.0, 0.0, 0.0) None None\n");
        os::reset();
    }
    auto reread = entitiesOf<MText>(*again, again->modelSpaceId());
    ASSERT_EQ(reread.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(reread[i]->columns, texts[i]->columns);
        EXPECT_EQ(reread[i]->embeddedObject, texts[i]->embeddedObject);
        EXPECT_EQ(reread[i]->backgroundFlags, texts[i]->backgroundFlags);
        EXPECT_EQ(reread[i]->direction(), texts[i]->direction());
    }
}

// A transformed text's embedded object data follows it: columns scaled with
// the text stay scaled over a save and a reopen.
TEST(MTextFile, EmbeddedDataFollowsATransform) {
    std::unique_ptr<Database> db = readOpening(fixtureBytes("mtext_forms.dxf"));
    ASSERT_TRUE(db);
    MText* t = entitiesOf<MText>(*db, db->modelSpaceId())[0];
    {
        ObjectPtr<MText> w(t->objectId(), OpenMode::forWrite);
        ASSERT_EQ(w->transformBy(Matrix3d::scaling(2, Point3d(10, 100, 0)) *
                                 Matrix3d::rotation(kPi / 2, Vector3d::zAxis(), Point3d(10, 100, 0))),
                  Status::ok);
    }
    std::string saved;
    ASSERT_EQ(writeDxfBytes(*db, saved), Status::ok);
    std::unique_ptr<Database> again = readOpening(saved);
    ASSERT_TRUE(again);
    const MText* r = entitiesOf<MText>(*again, again->modelSpaceId())[0];
    EXPECT_EQ(r->columns, (MText::Columns{1, 2, false, false, 100, 10, {}}));
    EXPECT_EQ(r->definedHeight, 80);
    EXPECT_NEAR(r->direction().y, 1, 1e-12);
    EXPECT_NE(saved.find(" 40\r\n100.0\r\n 41\r\n80.0\r\n 42\r\n210.0\r\n 43\r\n80.0\r\n"), std::string::npos);
}

// Damaged column, fill and code values: the text opens, its layout stays
// finite and bounded by its words, and two saves give the same bytes.
TEST(MTextFile, DamagedColumnsAndFillStayFinite) {
    auto g = [](int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; };
    std::string words;
    for (int i = 0; i < 2000; ++i) words += "w ";
    std::string entities =
        g(0, "MTEXT") + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbMText") + g(10, "0") + g(20, "0") +
        g(40, "2.5") + g(41, "1e308") + g(46, "1e308") + g(71, "1") +
        g(1, "\\Q1e99;\\Q99999999999999999999;x \\H99999999999999999999x;y {\\S1^2 \\pxq\\C999999;" + words) +
        g(90, "-1") + g(63, "99999") + g(421, "-7") + g(45, "1e308") + g(75, "1") + g(76, "2000000000") + g(48, "1e-300") +
        g(49, "1e308") + g(50, "1e308") + g(50, "-5") + g(0, "MTEXT") + g(100, "AcDbEntity") + g(8, "0") +
        g(100, "AcDbMText") + g(10, "0") + g(20, "0") + g(40, "2.5") + g(46, "1e-9") + g(1, words) +
        g(101, "Embedded Object") + g(71, "2") + g(72, "-3") + g(44, "1e308") + g(45, "-1e308") + g(73, "0") +
        g(46, "-1e308") + g(46, "1e-300");
    std::string bytes = g(0, "SECTION") + g(2, "HEADER") + g(9, "$ACADVER") + g(1, "AC1032") + g(0, "ENDSEC") +
                        g(0, "SECTION") + g(2, "ENTITIES") + entities + g(0, "ENDSEC") + g(0, "EOF");
    std::unique_ptr<Database> db = readOpening(bytes);
    ASSERT_TRUE(db);
    auto texts = entitiesOf<MText>(*db, db->modelSpaceId());
    ASSERT_EQ(texts.size(), 2u);
    for (const MText* t : texts) {
        DrawContext ctx;
        t->worldDraw(ctx);
        EXPECT_LE(ctx.primitives().size(), 2010u);
        for (const auto& p : ctx.primitives()) {
            ASSERT_TRUE(std::isfinite(p.oblique));
            EXPECT_LE(std::fabs(p.oblique), 85 * kPi / 180 + 1e-12);
            for (const auto& q : p.points) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
            ASSERT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
        }
        Extents3d e;
        ASSERT_EQ(t->getGeomExtents(e), Status::ok);
        EXPECT_TRUE(std::isfinite(e.maxPoint().x) && std::isfinite(e.minPoint().y));
    }
    std::string first, second;
    ASSERT_EQ(writeDxfBytes(*db, first), Status::ok);
    std::unique_ptr<Database> again = readOpening(first);
    ASSERT_TRUE(again);
    ASSERT_EQ(writeDxfBytes(*again, second), Status::ok);
    EXPECT_EQ(first, second);
}
