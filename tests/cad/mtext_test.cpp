// Multiline text: the arguments of its format codes, its columns, its
// background fill, and the newer file form with embedded object data.

#include "dxf_test_support.h"

#include "cad/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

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

// The drawing saved, reopened and saved again: the two saves give the same bytes. The first
// save's bytes in first; the reopened drawing (null when it did not reopen).
std::unique_ptr<Database> saveReopenSave(const Database& db, std::string& first) {
    std::string second;
    EXPECT_EQ(writeDxfBytes(db, first), Status::ok);
    std::unique_ptr<Database> again = readOpening(first);
    if (!again) return again;
    EXPECT_EQ(writeDxfBytes(*again, second), Status::ok);
    EXPECT_EQ(first, second);
    return again;
}

// What an outside reader says of a saved drawing: the errors its audit finds, then for each
// multiline text m (its columns c) what the statement given prints.
std::string outsideReaderSays(const std::string& saved, const std::string& eachText) {
    std::string root = makeSandbox("mtext");
    std::ofstream(root + "/saved.dxf", std::ios::binary) << saved;
    std::string said = ezdxfSays(root, R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
print("errors", len(doc.audit().errors))
for m in doc.modelspace().query("MTEXT"):
    c = m.columns
    )" + eachText + "\n",
                                 root + "/saved.dxf");
    os::reset();
    return said;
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
        {L"\\LAB\\l", L"AB"},
        {L"\\OAB\\o", L"AB"},
        {L"\\KAB\\k", L"AB"},
        {L"\\S12;AB", L"12AB"},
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

// Lines break only at blanks: a word whose letters cross format codes stays whole, and the
// blanks where a line breaks hang past its end, making no line of their own. Each text wraps as
// the same words with one blank between them and no codes.
TEST(MTextLines, WordsStayWholeAndBlanksAtABreakHang) {
    struct Case {
        std::wstring contents, plain, fits; // fits: what the width just holds
    };
    const Case cases[] = {
        {L"et dolore mag{\\C3;na al}iquyam erat", L"et dolore magna aliquyam erat", L"magna al"},
        {L"{\\fArial|b1;mag}na al{\\Liq}uyam erat", L"magna aliquyam erat", L"magna al"},
        {L"alpha      beta gamma", L"alpha beta gamma", L"alpha"},
        {L"alpha {\\C1;   } {\\C2;  }beta gamma", L"alpha beta gamma", L"alpha"},
        {L"alpha                                   beta", L"alpha beta", L"alpha"},
    };
    // Each line's text (its runs joined, the blanks that end it left off) and its baseline.
    auto lines = [](const MText& m) {
        std::vector<std::pair<double, std::wstring>> out;
        for (const auto& r : m.layoutLines()) {
            if (out.empty() || out.back().first != r.offset.y) out.emplace_back(r.offset.y, L"");
            out.back().second += r.text;
        }
        for (auto& [y, text] : out) text.erase(text.find_last_not_of(L' ') + 1);
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(os::toUtf8(c.contents));
        const double width = textWidth(c.fits, 1, 1) + 0.01;
        auto tricky = layoutOf(c.contents, 1.0), plain = layoutOf(c.plain, 1.0);
        tricky->setWidth(width);
        plain->setWidth(width);
        const auto got = lines(*tricky), want = lines(*plain);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].second, want[i].second) << i;
            EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << i;
        }
    }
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

// Paragraph indents and justification as the host lays them out, in text heights of the
// text's own height (here 1): "\pi" indents the first line from the left indent "\pl", "\pr"
// keeps the lines off the right side, "\pxqj" spreads each line but the last across the frame.
TEST(MTextCodes, ParagraphIndentsAndJustification) {
    const std::wstring words = L"aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo pp qq rr ss tt uu vv ww xx yy";
    struct Case {
        std::wstring setting;
        double firstLeft, otherLeft; // where the first line and the others start
        double rightEdge;            // no line ends beyond it
        bool justified;              // every line but the last ends there
    };
    const Case cases[] = {
        {L"", 0, 0, 20, false},
        {L"\\pi2;", 2, 0, 20, false},
        {L"\\pxi-3,l3;", 0, 3, 20, false},
        {L"\\pl1,r5;", 1, 1, 15, false},
        {L"\\pxqj;", 0, 0, 20, true},
        {L"\\pxi2,qj;", 2, 0, 20, true},
        {L"\\pi2;X\\P\\pi*;", 0, 0, 20, false}, // "*" sets the indent back, in the second paragraph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting.begin(), c.setting.end()));
        auto m = layoutOf(c.setting + words, 1.0);
        m->setWidth(20);
        auto runs = m->layoutLines();
        // The lines of the words' paragraph: the first run's start and the last run's end.
        std::map<double, std::pair<double, double>, std::greater<>> lines;
        for (const auto& r : runs) {
            if (r.text == L"X") continue;
            auto [it, fresh] = lines.try_emplace(r.offset.y, r.offset.x, 0.0);
            it->second.first = std::min(it->second.first, r.offset.x);
            std::wstring shown = r.text;
            while (!shown.empty() && shown.back() == L' ') shown.pop_back();
            it->second.second = std::max(it->second.second, r.offset.x + textWidth(shown, 1.0, 1.0));
        }
        ASSERT_GE(lines.size(), 3u);
        std::size_t i = 0;
        for (const auto& [y, line] : lines) {
            EXPECT_NEAR(line.first, i == 0 ? c.firstLeft : c.otherLeft, 1e-9) << i;
            EXPECT_LE(line.second, c.rightEdge + 1e-9) << i;
            if (c.justified && i + 1 < lines.size()) {
                EXPECT_NEAR(line.second, c.rightEdge, 1e-9) << i;
            }
            ++i;
        }
        if (c.justified) {
            EXPECT_LT(lines.rbegin()->second.second, c.rightEdge - 1); // the last line keeps its blanks
        }
    }
}

// Font codes name bold and italic ("|b1", "|i1"; "|b0" and a group's end take them back); the
// runs carry them and draw their characters in that style.
TEST(MTextCodes, FontCodesNameBoldAndItalic) {
    struct Case {
        const wchar_t* contents;
        bool bold, italic; // of the run holding "AB"
    };
    const Case cases[] = {
        {L"\\fArial|b1;AB", true, false},          {L"\\fArial|i1;AB", false, true},
        {L"\\fArial|b1|i1|c0|p34;AB", true, true}, {L"\\fArial|b0|i0;AB", false, false},
        {L"{\\fArial|b1|i1;X}AB", false, false},   {L"\\fArial|b1;X\\fArial|c0;AB", false, false},
        {L"\\fArial|b1;X\\C1;AB", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contents, c.contents + std::wcslen(c.contents)));
        auto m = layoutOf(c.contents);
        const MText::LineRun* ab = nullptr;
        const std::vector<MText::LineRun> lines = m->layoutLines();
        for (const auto& r : lines)
            if (r.text.find(L"AB") != std::wstring::npos) ab = &r;
        ASSERT_NE(ab, nullptr);
        EXPECT_EQ(ab->bold, c.bold);
        EXPECT_EQ(ab->italic, c.italic);
        DrawContext ctx;
        m->worldDraw(ctx);
        bool drawn = false;
        for (const auto& p : ctx.primitives())
            if (p.kind == DrawPrimitive::Kind::text && p.text.find(L"AB") != std::wstring::npos) {
                drawn = true;
                EXPECT_EQ(p.traits.bold, c.bold);
                EXPECT_EQ(p.traits.italic, c.italic);
            }
        EXPECT_TRUE(drawn);
        // What is drawn after the text is drawn plainly.
        EXPECT_FALSE(ctx.traits().bold || ctx.traits().italic);
    }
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
// it, the frame widened by (scale - 1) text heights, in the fill colour or,
// in the window's colour (and without a colour), in the background; flag 16
// adds a frame.
TEST(MTextBackground, FillIsDrawnBehindTheText) {
    struct Case {
        int flags, colorIndex;
        long long trueColor;
        Color fill;
        bool frame;
    };
    const Case cases[] = {
        {1, 3, -1, Color::fromIndex(3), false},
        {1, 3, 0x102030, Color::fromRgb(0x10, 0x20, 0x30), false},
        {2 | 1, 3, 0x102030, Color::background(), false},
        {1, 0, -1, Color::background(), false},
        {1 | 16, 1, -1, Color::fromIndex(1), true},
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
        EXPECT_EQ(prims[0].traits.color, c.fill);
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

    std::string first;
    std::unique_ptr<Database> again = saveReopenSave(*db, first);
    ASSERT_TRUE(again);
    for (const char* kept : {"101\r\nEmbedded Object\r\n 70\r\n1\r\n", " 11\r\n10.0\r\n 21\r\n100.0\r\n",
                             " 74\r\n0\r\n", " 90\r\n1\r\n 63\r\n3\r\n", "441\r\n0\r\n", " 75\r\n1\r\n 76\r\n2\r\n",
                             " 50\r\n20.0\r\n 50\r\n20.0\r\n"})
        EXPECT_NE(first.find(kept), std::string::npos) << kept;
    // An outside reader sees the same texts, columns and fill.
    if (std::filesystem::exists("/usr/bin/python3")) {
        EXPECT_EQ(outsideReaderSays(
                      first, R"(print(tuple(m.dxf.text_direction), c and (int(c.column_type), c.count, )"
                             R"(c.width, c.gutter_width), m.dxf.get("bg_fill")))"),
                  "errors 0\n"
                  "(1.0, 0.0, 0.0) (1, 2, 50.0, 5.0) None\n"
                  "(1.0, 0.0, 0.0) (2, 3, 50.0, 5.0) None\n"
                  "(1.0, 0.0, 0.0) None 1\n"
                  "(1.0, 0.0, 0.0) None None\n");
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
    std::string first;
    EXPECT_TRUE(saveReopenSave(*db, first));
}

namespace {

// The boxes of a layout's runs (from the baseline to one height above it) overlap nowhere.
void expectNoTwoRunsOverlap(const std::vector<MText::LineRun>& runs) {
    for (std::size_t i = 0; i < runs.size(); ++i)
        for (std::size_t k = i + 1; k < runs.size(); ++k) {
            const MText::LineRun& a = runs[i];
            const MText::LineRun& b = runs[k];
            double ax = a.offset.x + textWidth(a.text, a.height, a.widthFactor);
            double bx = b.offset.x + textWidth(b.text, b.height, b.widthFactor);
            bool across = a.offset.x < bx - 1e-9 && b.offset.x < ax - 1e-9;
            bool up = a.offset.y < b.offset.y + b.height - 1e-9 && b.offset.y < a.offset.y + a.height - 1e-9;
            EXPECT_FALSE(across && up) << std::string(a.text.begin(), a.text.end()) << " and "
                                       << std::string(b.text.begin(), b.text.end());
        }
}

// The straight lines a text draws (bars, diagonals, strike-through lines), as pairs of points.
std::vector<std::pair<Point3d, Point3d>> strokesOf(const MText& m) {
    DrawContext ctx;
    m.worldDraw(ctx);
    std::vector<std::pair<Point3d, Point3d>> r;
    for (const auto& p : ctx.primitives())
        if (p.kind == DrawPrimitive::Kind::polyline && p.points.size() == 2)
            r.emplace_back(p.points[0], p.points[1]);
    return r;
}

} // namespace

// Stacked text stands stacked at 0.7 of the text's height: over a horizontal bar ("/"),
// beside a diagonal ("#"), or above without a bar ("^"); the text after it starts past it.
TEST(MTextCodes, StackedTextStandsStacked) {
    struct Case {
        const wchar_t* contents;
        bool bar, diagonal, sideBySide;
        double ascent; // in text heights
    };
    const Case cases[] = {
        {L"\\S1/2;AB", true, false, false, 1.3},
        {L"{\\S1#2}AB", false, true, true, 1.15},
        {L"\\S1^2;AB", false, false, false, 1.3},
        {L"\\S1\\/2^3;AB", false, false, false, 1.3}, // an escaped "/" is a character of the top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contents, c.contents + std::wcslen(c.contents)));
        auto m = layoutOf(c.contents, 2.0);
        auto runs = m->layoutLines();
        ASSERT_EQ(runs.size(), 3u);
        const MText::LineRun &top = runs[0], &bottom = runs[1], &after = runs[2];
        EXPECT_EQ(after.text, L"AB");
        EXPECT_EQ(bottom.text, std::wstring(c.contents).find(L"\\/") != std::wstring::npos ? L"3" : L"2");
        EXPECT_NEAR(top.height, 1.4, 1e-12);
        EXPECT_NEAR(bottom.height, 1.4, 1e-12);
        EXPECT_GT(top.offset.y, bottom.offset.y + bottom.height - 1e-9); // one above the other
        EXPECT_EQ(top.offset.x < bottom.offset.x - 1e-9, c.sideBySide);
        EXPECT_NEAR(after.offset.y, -2.0 * c.ascent, 1e-9); // the first line stands below the stack's top
        expectNoTwoRunsOverlap(runs);
        auto strokes = strokesOf(*m);
        ASSERT_EQ(strokes.size(), c.bar || c.diagonal ? 1u : 0u);
        if (c.bar || c.diagonal) {
            auto [from, to] = strokes[0];
            EXPECT_EQ(std::fabs(from.y - to.y) < 1e-9, c.bar);
            EXPECT_LE(to.x, after.offset.x + 1e-9);
            if (c.bar) {
                EXPECT_LT(from.y, top.offset.y);
                EXPECT_GT(from.y, bottom.offset.y + bottom.height);
            }
            if (c.diagonal) {
                // A slash between the pieces, leaning a fifth of the text's height across.
                EXPECT_NEAR(to.x - from.x, 0.2 * 2.0, 1e-9);
                EXPECT_GT(from.x, top.offset.x + textWidth(top.text, top.height, 1.0) + 1e-9);
                EXPECT_LT(to.x, bottom.offset.x - 1e-9);
            }
        }
    }
    EXPECT_EQ(stripMTextCodes(L"\\S1#2;"), L"1/2");
}

// Strike-through runs half a height above the baseline, over its characters only.
TEST(MTextCodes, StrikeThroughIsDrawn) {
    auto m = layoutOf(L"ab\\Kcut\\kcd", 2.0);
    auto runs = m->layoutLines();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[1].strikeThrough);
    EXPECT_FALSE(runs[0].strikeThrough || runs[2].strikeThrough);
    auto strokes = strokesOf(*m);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_NEAR(strokes[0].first.y, runs[1].offset.y + 1.0, 1e-9);
    EXPECT_NEAR(strokes[0].first.x, runs[1].offset.x, 1e-9);
    EXPECT_NEAR(strokes[0].second.x, runs[2].offset.x, 1e-9);
}

// Each line is spaced from the one above by its tallest character ("at least"): a taller
// line stands clear of the line above, and a line after it clear of it; even lines keep the
// pitch of 5/3 heights times the factor; "exactly" keeps that pitch for every line.
TEST(MTextLines, EachLineIsSpacedByItsTallestCharacter) {
    struct Case {
        const wchar_t* contents;
        int style;
        double factor;
        std::vector<double> baselines;
    };
    const double p = 5.0 / 3.0;
    const Case cases[] = {
        {L"a\\Pb\\Pc", 1, 1.0, {-1, -1 - p, -1 - 2 * p}},
        {L"a\\Pb", 1, 2.0, {-1, -1 - 2 * p}},
        // big: 2 high, 2/3 below; the gap above it 1/3 + 2 + 1/3, below it 2/3 + 1 + 1/3
        {L"small\\P{\\H2x;big}\\Pafter", 1, 1.0, {-1, -1 - 8.0 / 3, -1 - 8.0 / 3 - 2}},
        {L"small\\P{\\H2x;big}", 2, 1.0, {-1, -1 - p}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contents, c.contents + std::wcslen(c.contents)));
        auto m = layoutOf(c.contents, 1.0);
        m->lineSpacingStyle = c.style;
        ASSERT_EQ(m->setLineSpacingFactor(c.factor), Status::ok);
        auto runs = m->layoutLines();
        ASSERT_EQ(runs.size(), c.baselines.size());
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_NEAR(runs[i].offset.y, c.baselines[i], 1e-9) << i;
        if (c.style == 1) expectNoTwoRunsOverlap(runs);
    }
}

// The older form: column settings in the extended data, a static text's further columns
// as linked texts, dynamic columns with the whole text in the first. The main texts lay all
// of it out in their columns, no two words overlapping; the linked texts draw nothing of
// their own; the extended data saves as read, and follows a transform.
TEST(MTextFile, OlderFormColumnsFillTheirColumns) {
    std::unique_ptr<Database> db = readOpening(fixtureBytes("mtext_older_form.dxf"));
    ASSERT_TRUE(db);
    auto texts = entitiesOf<MText>(*db, db->modelSpaceId());
    ASSERT_EQ(texts.size(), 7u);
    const MText* fixed = texts[0];
    const MText* dynamic = texts[3];
    EXPECT_EQ(fixed->columns, (MText::Columns{1, 3, false, false, 30, 5, {}}));
    EXPECT_EQ(fixed->extendedDataHeight, 20);
    EXPECT_TRUE(fixed->columnsInExtendedData);
    EXPECT_EQ(fixed->linkedColumns, (std::vector<ObjectId>{texts[1]->objectId(), texts[2]->objectId()}));
    EXPECT_EQ(dynamic->columns, (MText::Columns{2, 3, false, false, 20, 4, {10, 10, 0}}));
    for (const MText* linked : {texts[1], texts[2], texts[4], texts[5]}) {
        EXPECT_TRUE(linked->isDrawnByMainText());
        DrawContext ctx;
        linked->worldDraw(ctx);
        EXPECT_TRUE(ctx.primitives().empty());
    }

    struct Case {
        const MText* text;
        std::vector<std::wstring> firstWords; // of each column, in order
        double columnWidth, gutter, height;
    };
    const Case cases[] = {
        {fixed, {L"alpha", L"iota", L"rho"}, 30, 5, 20},
        {dynamic, {L"one", L"", L""}, 20, 4, 10},
    };
    for (const Case& c : cases) {
        auto runs = c.text->layoutLines();
        ASSERT_FALSE(runs.empty());
        expectNoTwoRunsOverlap(runs);
        std::vector<std::vector<const MText::LineRun*>> byColumn(3);
        for (const auto& r : runs) {
            ASSERT_LT(r.column, 3);
            byColumn[std::size_t(r.column)].push_back(&r);
            // Within its column's frame.
            double left = r.column * (c.columnWidth + c.gutter);
            EXPECT_GE(r.offset.x, left - 1e-9);
            EXPECT_LE(r.offset.x + textWidth(r.text, r.height, r.widthFactor), left + c.columnWidth + 1e-9)
                << std::string(r.text.begin(), r.text.end());
            // The last of dynamic columns of their own heights takes the rest (its height 0).
            if (c.text == fixed || r.column < 2) {
                EXPECT_GE(r.offset.y, -c.height - 1e-9);
            }
        }
        for (std::size_t k = 0; k < 3; ++k) {
            ASSERT_FALSE(byColumn[k].empty()) << k;
            if (!c.firstWords[k].empty()) {
                EXPECT_EQ(byColumn[k][0]->text.rfind(c.firstWords[k], 0), 0u);
            }
        }
        Extents3d e;
        ASSERT_EQ(c.text->getGeomExtents(e), Status::ok);
        EXPECT_NEAR(e.maxPoint().x - e.minPoint().x, 3 * c.columnWidth + 2 * c.gutter, 1e-9);
    }
    std::wstring all;
    for (const auto& r : dynamic->layoutLines()) all += r.text;
    EXPECT_NE(all.find(L"fourteen"), std::wstring::npos);

    std::string first;
    std::unique_ptr<Database> again = saveReopenSave(*db, first);
    ASSERT_TRUE(again);
    for (const char* kept : {"1000\r\nACAD_MTEXT_COLUMN_INFO_BEGIN\r\n", "1005\r\n31\r\n1005\r\n32\r\n",
                             "1070\r\n50\r\n1070\r\n3\r\n1040\r\n10.0\r\n1040\r\n10.0\r\n1040\r\n0.0\r\n"})
        EXPECT_NE(first.find(kept), std::string::npos) << kept;
    auto reread = entitiesOf<MText>(*again, again->modelSpaceId());
    ASSERT_EQ(reread.size(), 7u);
    EXPECT_EQ(reread[0]->columns, fixed->columns);
    EXPECT_FALSE(reread[0]->columnsInOwnGroups); // written back in the extended data only
    EXPECT_EQ(reread[0]->layoutLines().size(), fixed->layoutLines().size());
    if (std::filesystem::exists("/usr/bin/python3")) {
        EXPECT_EQ(
            outsideReaderSays(
                first,
                "if c: print(int(c.column_type), c.count, c.width, c.gutter_width, len(c.linked_columns))"),
            "errors 0\n1 3 30.0 5.0 2\n2 3 20.0 4.0 2\n");
    }

    // Scaled twice: the extended data's sizes follow over a save and a reopen.
    {
        ObjectPtr<MText> w(texts[0]->objectId(), OpenMode::forWrite);
        ASSERT_EQ(w->transformBy(Matrix3d::scaling(2, Point3d(0, 0, 0))), Status::ok);
    }
    ASSERT_EQ(writeDxfBytes(*db, first), Status::ok);
    again = readOpening(first);
    ASSERT_TRUE(again);
    const MText* scaled = entitiesOf<MText>(*again, again->modelSpaceId())[0];
    EXPECT_EQ(scaled->columns, (MText::Columns{1, 3, false, false, 60, 10, {}}));
    EXPECT_EQ(scaled->extendedDataHeight, 40);
}

// Damaged older-form data: heights promised and missing, settings without values, links to
// the text itself, to a line, to a missing handle, and two texts that list each other. Each
// text opens and is drawn once, finite and within bounds, and two saves give the same bytes.
TEST(MTextFile, DamagedOlderFormColumnsOpenAndDrawOnce) {
    auto g = [](int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; };
    auto text = [&](const std::string& handle, const std::string& xdata) {
        return g(0, "MTEXT") + g(5, handle) + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbMText") + g(10, "0") +
               g(20, "0") + g(40, "2.5") + g(41, "10") + g(1, "w" + handle + " x y z") + g(1001, "ACAD") + xdata;
    };
    auto links = [&](std::vector<std::string> handles) {
        std::string s = g(1000, "ACAD_MTEXT_COLUMNS_BEGIN") + g(1070, "47") + g(1070, "9");
        for (const auto& h : handles) s += g(1005, h);
        return s + g(1000, "ACAD_MTEXT_COLUMNS_END");
    };
    const std::string info = g(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN") + g(1070, "75") + g(1070, "2") + g(1070, "48") +
                             g(1040, "1e308") + g(1070, "50") + g(1070, "30000") + g(1040, "5") + g(1070, "76") +
                             g(1000, "ACAD_MTEXT_COLUMN_INFO_END");
    std::string entities = text("A0", info + links({"A0", "B0", "C0", "FFFF"})) + g(0, "LINE") + g(5, "B0") +
                           g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbLine") + g(10, "0") + g(20, "0") +
                           g(11, "1") + g(21, "1") + text("C0", info + links({"D0"})) +
                           text("D0", info + links({"C0"}));
    std::string bytes = g(0, "SECTION") + g(2, "ENTITIES") + entities + g(0, "ENDSEC") + g(0, "EOF");
    std::unique_ptr<Database> db = readOpening(bytes);
    ASSERT_TRUE(db);
    auto texts = entitiesOf<MText>(*db, db->modelSpaceId());
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->columns.heights, (std::vector<double>{5}));
    // The first text takes the third as its column; the fourth, listed by a column, stays a text.
    EXPECT_TRUE(texts[1]->isDrawnByMainText());
    EXPECT_FALSE(texts[0]->isDrawnByMainText() || texts[2]->isDrawnByMainText());
    std::map<std::wstring, int> drawn;
    for (const MText* t : texts) {
        DrawContext ctx;
        t->worldDraw(ctx);
        EXPECT_LE(ctx.primitives().size(), 20u);
        for (const auto& p : ctx.primitives()) {
            ASSERT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
            if (p.kind == DrawPrimitive::Kind::text) ++drawn[p.text.substr(0, 3)];
        }
        Extents3d e;
        ASSERT_EQ(t->getGeomExtents(e), Status::ok);
        EXPECT_TRUE(std::isfinite(e.maxPoint().x) && std::isfinite(e.minPoint().y));
    }
    EXPECT_EQ(drawn, (std::map<std::wstring, int>{{L"wA0", 1}, {L"wC0", 1}, {L"wD0", 1}})); // each text once
    std::string first;
    EXPECT_TRUE(saveReopenSave(*db, first));
}

// Two older-form texts that list each other as their columns: the first takes the second as
// its column and the second takes none, so each text's words are drawn once.
TEST(MTextFile, OlderFormTextsListingEachOtherAreDrawnOnce) {
    std::unique_ptr<Database> db = readOpening(fixtureBytes("mtext_columns_listing_each_other.dxf"));
    ASSERT_TRUE(db);
    auto texts = entitiesOf<MText>(*db, db->modelSpaceId());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->linkedColumns, std::vector<ObjectId>{texts[1]->objectId()});
    EXPECT_TRUE(texts[1]->linkedColumns.empty());
    EXPECT_TRUE(texts[1]->isDrawnByMainText());
    std::map<std::wstring, int> drawn;
    for (const MText* t : texts) {
        DrawContext ctx;
        t->worldDraw(ctx);
        for (const auto& p : ctx.primitives())
            if (p.kind == DrawPrimitive::Kind::text) ++drawn[p.text];
    }
    EXPECT_EQ(drawn, (std::map<std::wstring, int>{{L"AAA", 1}, {L"BBB", 1}}));
}

// Older-form columns as the host writes them: each further column a text of its own at its
// column's place (a column width of 22.93 and a gutter of 12.5 apart), the settings' width the
// text's whole width (58.36) or none at all. The columns stand at column width plus gutter,
// where the linked texts are, and wrap at the column's width.
TEST(MTextFile, HostWrittenOlderFormColumnsStandAtColumnWidthPlusGutter) {
    auto g = [](int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; };
    auto text = [&](const std::string& handle, double x, const std::string& width, const std::string& words,
                    const std::string& xdata) {
        return g(0, "MTEXT") + g(5, handle) + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbMText") +
               g(10, std::to_string(x)) + g(20, "0") + g(30, "0") + g(40, "2.5") + g(41, width) + g(71, "1") +
               g(1, words) + (xdata.empty() ? "" : g(1001, "ACAD") + xdata);
    };
    for (const char* width : {"58.36", ""}) {
        SCOPED_TRACE(width);
        const std::string settingsWidth = width;
        std::string info = g(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN") + g(1070, "75") + g(1070, "1") +
                           g(1070, "79") + g(1070, "0") + g(1070, "76") + g(1070, "3") + g(1070, "78") +
                           g(1070, "0");
        if (!settingsWidth.empty()) info += g(1070, "48") + g(1040, settingsWidth);
        info += g(1070, "49") + g(1040, "12.5") + g(1000, "ACAD_MTEXT_COLUMN_INFO_END") +
                g(1000, "ACAD_MTEXT_COLUMNS_BEGIN") + g(1070, "47") + g(1070, "3") + g(1005, "31") +
                g(1005, "32") + g(1000, "ACAD_MTEXT_COLUMNS_END") +
                g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN") + g(1070, "46") + g(1040, "20") +
                g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_END");
        const std::string bytes =
            g(0, "SECTION") + g(2, "ENTITIES") + text("30", 0, "58.36", "first column words\\N", info) +
            text("31", 35.43, "22.93", "second column words\\N", "") +
            text("32", 70.86, "22.93", "third column words", "") + g(0, "ENDSEC") + g(0, "EOF");
        std::unique_ptr<Database> db = readOpening(bytes);
        ASSERT_TRUE(db);
        const MText* main = entitiesOf<MText>(*db, db->modelSpaceId())[0];
        auto runs = main->layoutLines();
        std::map<int, double> columnLeft;
        for (const auto& r : runs) {
            auto [it, fresh] = columnLeft.try_emplace(r.column, r.offset.x);
            it->second = std::min(it->second, r.offset.x);
            // Each line within its column's width.
            const double left = r.column * 35.43;
            EXPECT_LE(r.offset.x + textWidth(r.text, r.height, r.widthFactor), left + 22.93 + 1e-6)
                << std::string(r.text.begin(), r.text.end());
        }
        ASSERT_EQ(columnLeft.size(), 3u);
        EXPECT_NEAR(columnLeft[1], 35.43, 1e-6);
        EXPECT_NEAR(columnLeft[2], 70.86, 1e-6);
        Extents3d e;
        ASSERT_EQ(main->getGeomExtents(e), Status::ok);
        EXPECT_NEAR(e.maxPoint().x - e.minPoint().x, 3 * 22.93 + 2 * 12.5, 1e-6);

        // As the host writes them, each column's text ends with a paragraph mark; five lines
        // fill a column of 20. Each column's lines stand in their own column.
        const std::string full =
            g(0, "SECTION") + g(2, "ENTITIES") + text("30", 0, "58.36", "a1\\Pa2\\Pa3\\Pa4\\Pa5\\P", info) +
            text("31", 35.43, "22.93", "b1\\Pb2\\Pb3\\Pb4\\Pb5\\P", "") +
            text("32", 70.86, "22.93", "c1\\Pc2\\Pc3", "") + g(0, "ENDSEC") + g(0, "EOF");
        db = readOpening(full);
        ASSERT_TRUE(db);
        for (const auto& r : entitiesOf<MText>(*db, db->modelSpaceId())[0]->layoutLines()) {
            ASSERT_FALSE(r.text.empty());
            EXPECT_EQ(r.column, r.text[0] - L'a') << os::toUtf8(r.text);
            EXPECT_GE(r.offset.y, -20 - 1e-9) << os::toUtf8(r.text);
        }
    }
}

// Two texts of four static columns (20 wide, a gutter of 5, 20 high) in the older form, each
// further column a text of its own at its column's place whose width is the whole text's (95)
// or none, against the same two in the newer form: the drawings' extents are the same, and
// each column text measures within its column.
TEST(MTextFile, OlderFormColumnsMeasureAsTheirNewerFormTwin) {
    auto g = [](int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; };
    auto mtext = [&](int handle, double x, const std::string& width, const std::string& words,
                     const std::string& more) {
        return g(0, "MTEXT") + g(5, std::to_string(handle)) + g(100, "AcDbEntity") + g(8, "0") +
               g(100, "AcDbMText") + g(10, std::to_string(x)) + g(20, "0") + g(30, "0") + g(40, "2.5") +
               g(41, width) + g(71, "1") + g(1, words) + more;
    };
    const std::vector<std::string> columns = {"alpha beta gamma delta epsilon\\P", "zeta eta theta iota\\P",
                                              "kappa lambda mu nu xi\\P", "omicron pi rho"};
    auto drawing = [&](const std::string& entities) {
        return g(0, "SECTION") + g(2, "ENTITIES") + entities + g(0, "ENDSEC") + g(0, "EOF");
    };
    auto older = [&](int first, double x, const std::string& linkedWidth) {
        std::string info = g(1001, "ACAD") + g(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN") + g(1070, "75") +
                           g(1070, "1") + g(1070, "79") + g(1070, "0") + g(1070, "76") + g(1070, "4") +
                           g(1070, "78") + g(1070, "0") + g(1070, "48") + g(1040, "20") + g(1070, "49") +
                           g(1040, "5") + g(1000, "ACAD_MTEXT_COLUMN_INFO_END") +
                           g(1000, "ACAD_MTEXT_COLUMNS_BEGIN") + g(1070, "47") + g(1070, "4");
        for (int k = 1; k < 4; ++k) info += g(1005, std::to_string(first + k));
        info += g(1000, "ACAD_MTEXT_COLUMNS_END") + g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN") +
                g(1070, "46") + g(1040, "20") + g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_END");
        std::string s = mtext(first, x, "95", columns[0], info);
        for (int k = 1; k < 4; ++k)
            s += mtext(first + k, x + 25 * k, linkedWidth, columns[std::size_t(k)], "");
        return s;
    };
    auto newer = [&](int handle, double x) {
        std::string all;
        for (const auto& c : columns) all += c.substr(0, c.size() - (c.ends_with("\\P") ? 2 : 0)) + "\\N";
        all.resize(all.size() - 2);
        return mtext(handle, x, "95", all,
                     g(46, "20") + g(75, "1") + g(76, "4") + g(78, "0") + g(79, "0") + g(48, "20") +
                         g(49, "5"));
    };
    std::unique_ptr<Database> twin = readOpening(drawing(newer(0x30, 0) + newer(0x40, 110)));
    ASSERT_TRUE(twin);
    ASSERT_EQ(twin->updateExt(), Status::ok);
    EXPECT_NEAR(twin->extmax().x, 110 + 95, 1e-6);
    for (const char* linkedWidth : {"95", "0"}) {
        SCOPED_TRACE(linkedWidth);
        std::unique_ptr<Database> db =
            readOpening(drawing(older(0x30, 0, linkedWidth) + older(0x40, 110, linkedWidth)));
        ASSERT_TRUE(db);
        ASSERT_EQ(db->updateExt(), Status::ok);
        EXPECT_LT((db->extmin() - twin->extmin()).length(), 1e-6);
        EXPECT_LT((db->extmax() - twin->extmax()).length(), 1e-6);
        auto texts = entitiesOf<MText>(*db, db->modelSpaceId());
        ASSERT_EQ(texts.size(), 8u);
        for (std::size_t k = 0; k < texts.size(); ++k) {
            if (k % 4 == 0) continue;
            ASSERT_TRUE(texts[k]->isDrawnByMainText()) << k;
            Extents3d e;
            ASSERT_EQ(texts[k]->getGeomExtents(e), Status::ok);
            const double left = texts[k]->location().x;
            EXPECT_NEAR(e.minPoint().x, left, 1e-6) << k;
            EXPECT_NEAR(e.maxPoint().x, left + 20, 1e-6) << k;
        }
        // A wider gutter narrows the columns (they stand where they are): the column texts
        // measure as the narrower columns.
        {
            ObjectPtr<MText> main(texts[0]->objectId(), OpenMode::forWrite);
            main->columns.gutter = 10;
        }
        Extents3d e;
        ASSERT_EQ(texts[1]->getGeomExtents(e), Status::ok);
        EXPECT_NEAR(e.maxPoint().x, texts[1]->location().x + 15, 1e-6);
    }
}

// Exploded, a text of the older form gives pieces that keep what else its extended data holds
// but not the sections that describe the multiline text (a handle for each of its columns in
// every piece would make exploding a text of many columns quadratic).
TEST(MTextFile, ExplodedPiecesKeepNoColumnSections) {
    auto g = [](int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; };
    auto text = [&](const std::string& handle, const std::string& words, const std::string& xdata) {
        return g(0, "MTEXT") + g(5, handle) + g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbMText") + g(10, "0") +
               g(20, "0") + g(40, "2.5") + g(41, "100") + g(1, words) + xdata;
    };
    const std::string xdata =
        g(1001, "ACAD") + g(1000, "kept before") + g(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN") + g(1070, "75") +
        g(1070, "1") + g(1070, "76") + g(1070, "3") + g(1000, "ACAD_MTEXT_COLUMN_INFO_END") +
        g(1000, "ACAD_MTEXT_COLUMNS_BEGIN") + g(1070, "47") + g(1070, "2") + g(1005, "B0") + g(1005, "C0") +
        g(1000, "ACAD_MTEXT_COLUMNS_END") + g(1000, "kept after") + g(1001, "OTHER") + g(1000, "kept too");
    const std::string bytes = g(0, "SECTION") + g(2, "ENTITIES") + text("A0", "one two\\Pthree", xdata) +
                              text("B0", "four", "") + text("C0", "five", "") + g(0, "ENDSEC") + g(0, "EOF");
    std::unique_ptr<Database> db = readOpening(bytes);
    ASSERT_TRUE(db);
    const MText* main = entitiesOf<MText>(*db, db->modelSpaceId())[0];
    ASSERT_EQ(main->linkedColumns.size(), 2u);
    EntityList pieces;
    ASSERT_EQ(main->explode(pieces), Status::ok);
    ASSERT_EQ(pieces.size(), 4u);
    for (const auto& piece : pieces) {
        std::vector<std::wstring> said;
        ResBufChain x(piece->xData());
        for (const ResBuf* rb = x.get(); rb; rb = rb->next) {
            EXPECT_NE(rb->restype, 1005);
            if (rb->restype == 1000 || rb->restype == 1001) said.push_back(rb->str);
        }
        EXPECT_EQ(said, (std::vector<std::wstring>{L"ACAD", L"kept before", L"kept after", L"OTHER", L"kept too"}));
    }
}

// A multiline text's direction: group 11 where given, else its rotation (group 50) in its own
// plane, else the world's x axis; with extrusion (0,0,-1) and neither, it runs along +X and
// its up points to -Y (seen from behind, mirrored). Its text is drawn that way.
TEST(MTextFile, DirectionFromGroup11ElseRotationElseWorldX) {
    auto g = [](int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; };
    struct Case {
        const char* what;
        std::string groups;
        Vector3d direction, up;
    };
    const std::string behind = g(210, "0") + g(220, "0") + g(230, "-1");
    const Case cases[] = {
        {"behind, no direction", behind, {1, 0, 0}, {0, -1, 0}},
        {"behind, rotation 0", behind + g(50, "0"), {-1, 0, 0}, {0, 1, 0}},
        {"behind, direction", behind + g(11, "-1") + g(21, "0") + g(31, "0"), {-1, 0, 0}, {0, 1, 0}},
        {"in front, rotation 90", g(50, "90"), {0, 1, 0}, {-1, 0, 0}},
        {"in front, direction against rotation 90", g(11, "1") + g(21, "0") + g(31, "0") + g(50, "90"),
         {1, 0, 0}, {0, 1, 0}},
        {"in front, nothing", "", {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = g(0, "SECTION") + g(2, "ENTITIES") + g(0, "MTEXT") + g(8, "0") +
                                  g(10, "5") + g(20, "5") + g(30, "0") + g(40, "2") + g(1, "AB") + c.groups +
                                  g(0, "ENDSEC") + g(0, "EOF");
        std::unique_ptr<Database> db = readOpening(bytes);
        ASSERT_TRUE(db);
        const MText* m = entitiesOf<MText>(*db, db->modelSpaceId())[0];
        EXPECT_LT((m->direction() - c.direction).length(), 1e-9);
        DrawContext ctx;
        m->worldDraw(ctx);
        ASSERT_EQ(ctx.primitives().size(), 1u);
        EXPECT_LT((ctx.primitives()[0].direction.normal() - c.direction).length(), 1e-9);
        EXPECT_LT((ctx.primitives()[0].up.normal() - c.up).length(), 1e-9);
    }
}

// A framed text with a fill: the frame and the fill, with their margin, are part of its
// extents; where the file also keeps the frame as a polyline of its own (listed under
// "ACAD_MTEXT_TEXT_BORDERS"), the text draws no second frame; without it, it draws its own.
TEST(MTextBackground, FrameAndFillArePartOfTheExtentsAndOneFrameIsDrawn) {
    std::unique_ptr<Database> db = readOpening(fixtureBytes("mtext_older_form.dxf"));
    ASSERT_TRUE(db);
    const MText* framed = entitiesOf<MText>(*db, db->modelSpaceId())[6];
    EXPECT_EQ(framed->backgroundFlags, 17);
    double x0, y0, x1, y1;
    framed->frame(x0, y0, x1, y1);
    Extents3d e;
    ASSERT_EQ(framed->getGeomExtents(e), Status::ok);
    EXPECT_NEAR(e.minPoint().x, x0 - 1.25, 1e-9);
    EXPECT_NEAR(e.minPoint().y, y0 - 1.25, 1e-9);
    EXPECT_NEAR(e.maxPoint().x, x1 + 1.25, 1e-9);
    EXPECT_NEAR(e.maxPoint().y, y1 + 1.25, 1e-9);
    auto frames = [](const MText& m) {
        DrawContext ctx;
        m.worldDraw(ctx);
        int n = 0;
        for (const auto& p : ctx.primitives())
            n += p.kind == DrawPrimitive::Kind::polyline && p.points.size() == 5;
        return n;
    };
    EXPECT_EQ(frames(*framed), 0);
    // The border polyline erased: the text draws its frame.
    for (ObjectId id : static_cast<BlockTableRecord*>(db->peek(db->modelSpaceId()))->entityIds())
        if (db->peek(id)->isA() != MText::desc()) {
            ObjectPtr<Entity> border(id, OpenMode::forWrite);
            ASSERT_EQ(border->erase(), Status::ok);
        }
    EXPECT_EQ(frames(*framed), 1);
    // A frame alone (no fill) reaches as far.
    auto plain = layoutOf(L"FRAME", 2.0);
    plain->backgroundFlags = 16;
    ASSERT_EQ(plain->getGeomExtents(e), Status::ok);
    plain->frame(x0, y0, x1, y1);
    EXPECT_NEAR(e.minPoint().x, x0 - 1.0, 1e-9);
    EXPECT_NEAR(e.maxPoint().y, y1 + 1.0, 1e-9);
    EXPECT_EQ(frames(*plain), 1);
}

// Sizes of finite numbers too large to add up (a height of 1.7e308, a "\H" of 300 digits, a
// column width of 1e308) are taken at the largest size a layout takes: every place stays finite.
TEST(MTextFile, HugeFiniteSizesLayOutFinite) {
    struct Case {
        const char* what;
        double height;
        std::wstring contents;
        double columnWidth;
    };
    const Case cases[] = {
        {"height", 1.7e308, L"big text\\Pnext line", 0},
        {"\\H", 2.5, L"a \\H" + std::wstring(300, L'9') + L";huge\\Pb", 0},
        {"\\H relative", 1e300, L"a \\H1e8x;\\W1e300x;huge\\Pb", 0},
        {"column width", 2.5, L"w w w\\Nw w", 1e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = layoutOf(c.contents, c.height);
        if (c.columnWidth > 0) {
            m->columns = {1, 2, false, false, c.columnWidth, 1e308, {}};
            m->definedHeight = 1e308;
            m->backgroundFlags = 1;
            m->backgroundScale = 5;
        }
        for (const auto& r : m->layoutLines()) {
            EXPECT_TRUE(std::isfinite(r.offset.x) && std::isfinite(r.offset.y) && std::isfinite(r.height) &&
                        std::isfinite(textWidth(r.text, r.height, r.widthFactor)));
        }
        Extents3d e;
        ASSERT_EQ(m->getGeomExtents(e), Status::ok);
        EXPECT_TRUE(std::isfinite(e.minPoint().x) && std::isfinite(e.minPoint().y) &&
                    std::isfinite(e.maxPoint().x) && std::isfinite(e.maxPoint().y));
        EXPECT_TRUE(std::isfinite(m->actualWidth()) && std::isfinite(m->actualHeight()));
        DrawContext ctx;
        m->worldDraw(ctx);
        for (const auto& p : ctx.primitives()) {
            EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
            for (const auto& q : p.points) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        }
    }
}
