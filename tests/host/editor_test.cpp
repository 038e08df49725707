// Prompts, system variables and environment values, the UCS, trans and views,
// and the display: screen updates and an entity's own draw.
#include "host_test_support.h"

#include "cad/curves.h"
#include "cad/database.h"
#include "cad/draw_context.h"
#include "cad/other_entities.h"
#include "cad/symbol_tables.h"
#include "cad/sysvars.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace cad;
using hosttest::HostTest;

TEST_F(HostTest, PointPromptsParseAnswersKeywordsEnterAndEsc) {
    newDrawing();
    // Each case gives the lines typed, the keywords and flags passed to initGet, and the expected
    // status. The point is checked only on normal and the keyword only on keyword.
    struct Case {
        std::vector<std::wstring> lines;
        std::wstring keywords;
        int flags;
        PromptStatus status;
        Point3d point;
        std::wstring keyword;
    };
    // Spaces around the numbers are ignored. "abc" is refused and the next line answers. "s"
    // matches S without case. "_Back" picks from the words after the lone "_" and is returned as
    // "Back". An empty line gives none, unless noNull refuses it and "7,8" answers. "^C", and an
    // empty input list, both give cancel. arbitraryInput returns any text as a keyword.
    const Case cases[] = {
        {{L"10,20"}, L"", 0, PromptStatus::normal, {10, 20, 0}, L""},
        {{L" 1.5 , -2 , 3 "}, L"", 0, PromptStatus::normal, {1.5, -2, 3}, L""},
        {{L"abc", L"4,5"}, L"", 0, PromptStatus::normal, {4, 5, 0}, L""},
        {{L"s"}, L"S", 0, PromptStatus::keyword, {}, L"S"},
        {{L"_Back"}, L"Vorne Hinten _ Front Back", 0, PromptStatus::keyword, {}, L"Back"},
        {{L""}, L"", 0, PromptStatus::none, {}, L""},
        {{L"", L"7,8"}, L"", InitGet::noNull, PromptStatus::normal, {7, 8, 0}, L""},
        {{L"^C"}, L"", 0, PromptStatus::cancel, {}, L""},
        {{}, L"", 0, PromptStatus::cancel, {}, L""},
        {{L"anything"}, L"", InitGet::arbitraryInput, PromptStatus::keyword, {}, L"anything"},
    };
    for (const Case& c : cases) {
        type(c.lines);
        // initGet is called every round, so a case with flags 0 and no keywords does not inherit
        // the previous case's settings.
        editor().initGet(c.flags, c.keywords);
        Point3d p;
        // The number of typed lines is streamed to tell the failing case apart.
        EXPECT_EQ(editor().getPoint(nullptr, L"\nPick: ", p), c.status) << c.lines.size();
        if (c.status == PromptStatus::normal) {
            EXPECT_TRUE(p.isEqualTo(c.point));
        }
        if (c.status == PromptStatus::keyword) {
            std::wstring kw;
            // After a keyword status, getInput gives the keyword's text.
            editor().getInput(kw);
            EXPECT_EQ(kw, c.keyword);
        }
    }
    // The refused "abc" is echoed after the prompt, followed by the error message.
    EXPECT_TRUE(saw(L"Pick: abc"));
    EXPECT_TRUE(saw(L"Point or option keyword required."));
    // The case with no lines typed reports the prompt text without its leading newline.
    EXPECT_TRUE(saw(L"not told: \"Pick:\" ended as Esc"));
}

// A prompt nobody answers is named in the transcript: its own text, the question printed
// before a prompt without text, or what the host waited for.
TEST_F(HostTest, PromptsNobodyAnswersAreNamed) {
    newDrawing();
    std::wstring text;
    double d = 0;
    int kind = 0;
    Point3d p;
    // Nothing is typed, so every prompt below ends as Esc.
    type({});
    // An empty prompt text is reported by the question shown in its place, "Enter text:".
    EXPECT_EQ(editor().getString(false, L"", text), PromptStatus::cancel);
    EXPECT_TRUE(saw(L"not told: \"Enter text:\" ended as Esc"));
    EXPECT_EQ(editor().getDist(nullptr, L"", d), PromptStatus::cancel);
    EXPECT_TRUE(saw(L"not told: \"Specify distance:\" ended as Esc"));
    // grRead has no prompt of its own, so the report names what was awaited.
    EXPECT_EQ(editor().grRead(false, kind, p), PromptStatus::cancel);
    EXPECT_TRUE(saw(L"not told: the wait for a point or a key ended as Esc"));
    // Text printed just before grRead becomes the prompt named in the report.
    printMessage(L"\n请选择插入点：");
    EXPECT_EQ(editor().grRead(false, kind, p), PromptStatus::cancel);
    EXPECT_TRUE(saw(L"not told: \"请选择插入点：\" ended as Esc"));
    // No report ever quotes an empty prompt.
    EXPECT_EQ(commandLineText().find(L"not told: \"\""), std::wstring::npos);
}

TEST_F(HostTest, NumberTextAndKeywordPrompts) {
    newDrawing();
    // "x" is refused as no integer, then "-3" passes noZero. "0" is refused as zero, then "7"
    // passes noZero and noNegative. "2.5" is the real and "two words" the text. "OF" is refused
    // and "o" gives On. The empty line ends the last keyword prompt.
    type({L"x", L"-3", L"0", L"7", L"2.5", L"two words", L"OF", L"o", L""});
    int i = 0;
    editor().initGet(InitGet::noZero);
    EXPECT_EQ(editor().getInt(L"\nInt: ", i), PromptStatus::normal);
    EXPECT_EQ(i, -3);
    editor().initGet(InitGet::noZero | InitGet::noNegative);
    EXPECT_EQ(editor().getInt(L"\nInt: ", i), PromptStatus::normal);
    EXPECT_EQ(i, 7);
    double r = 0;
    EXPECT_EQ(editor().getReal(L"\nReal: ", r), PromptStatus::normal);
    EXPECT_DOUBLE_EQ(r, 2.5);
    std::wstring s;
    // true allows spaces, so both words make one answer.
    EXPECT_EQ(editor().getString(true, L"\nText: ", s), PromptStatus::normal);
    EXPECT_EQ(s, L"two words");
    // "OF" is no shortening of On (its capital is O) nor of OFF (too short): asked again.
    editor().initGet(0, L"On OFF");
    EXPECT_EQ(editor().getKword(L"\nOpt: ", s), PromptStatus::normal);
    EXPECT_EQ(s, L"On");
    editor().initGet(0, L"On OFF");
    // The empty answer returns none, and s is not checked.
    EXPECT_EQ(editor().getKword(L"\nOpt: ", s), PromptStatus::none);
    EXPECT_TRUE(saw(L"Requires an integer value."));
    EXPECT_TRUE(saw(L"Value must be nonzero."));
    EXPECT_TRUE(saw(L"Invalid option keyword."));
}

TEST_F(HostTest, FreshHostHasItsDefaultVariablesAndEnvironment) {
    newDrawing();
    const std::pair<const wchar_t*, int> ints[] = {
        {L"CMDECHO", 1},   {L"FILEDIA", 1}, {L"CVPORT", 2},     {L"TILEMODE", 1},   {L"WORLDUCS", 1},
        {L"UCSFOLLOW", 0}, {L"PICKBOX", 3}, {L"MENUBAR", 0},    {L"PSTYLEMODE", 1}, {L"BACKGROUNDPLOT", 2},
        {L"PDFSHX", 1},    {L"EPDFSHX", 1}, {L"IMAGEFRAME", 1}, {L"DBMOD", 0}};
    for (const auto& [name, value] : ints) {
        int v = -1;
        // The name's length is streamed to tell the failing entry apart.
        EXPECT_EQ(getVar(name, v), Status::ok) << std::wstring(name).size();
        EXPECT_EQ(v, value);
    }
    std::wstring s;
    getVar(L"ACADVER", s);
    EXPECT_EQ(s, L"25.0s (LMS Tech)");
    getVar(L"DWGNAME", s);
    EXPECT_EQ(s, L"Drawing1.dwg");
    getVar(L"ROAMABLEROOTPREFIX", s);
    EXPECT_EQ(s, L"C:\\Users\\user\\AppData\\Roaming\\Autodesk\\AutoCAD 2025\\R25.0\\chs\\");
    Point3d p;
    getVar(L"UCSXDIR", p);
    EXPECT_TRUE(p.isEqualTo(Point3d(1, 0, 0)));
    getVar(L"VIEWDIR", p);
    EXPECT_TRUE(p.isEqualTo(Point3d(0, 0, 1)));
    // The screen size read here is what sets the view's aspect ratio in the view tests below.
    getVar(L"SCREENSIZE", p);
    EXPECT_TRUE(p.isEqualTo(Point3d(1920, 1080, 0)));
    double twist = 1;
    EXPECT_EQ(getVar(L"VIEWTWIST", twist), Status::ok);
    EXPECT_EQ(twist, 0.0);
    // Refusals: unknown, read-only, wrong kind, out of range.
    EXPECT_EQ(getVar(L"NOSUCHVAR", s), Status::keyNotFound);
    EXPECT_EQ(setVar(L"ACADVER", std::wstring(L"x")), Status::notApplicable);
    // A fractional value is refused for an integer variable.
    EXPECT_EQ(setVar(L"CMDECHO", 0.5), Status::invalidInput);
    // 2 is outside FILEDIA's allowed values.
    EXPECT_EQ(setVar(L"FILEDIA", 2), Status::invalidInput);
    // Environment values live in the profile's registry key.
    EXPECT_EQ(getEnv(L"PrinterConfigDir", s), Status::ok);
    EXPECT_EQ(s, hostFolders().plotters);
    EXPECT_EQ(getEnv(L"ACADDRV", s), Status::ok);
    EXPECT_EQ(s, L"C:\\Program Files\\Autodesk\\AutoCAD 2025\\Drv");
    EXPECT_EQ(setEnv(L"AutomaticPlotLog", L"0"), Status::ok);
    // Environment names are matched without case.
    EXPECT_EQ(getEnv(L"automaticplotlog", s), Status::ok);
    EXPECT_EQ(s, L"0");
    EXPECT_EQ(getEnv(L"NoSuchValue", s), Status::keyNotFound);
}

TEST_F(HostTest, UcsTransAndPlanViewUnderUcsFollow) {
    newDrawing();
    const double a = 30 * kPi / 180;
    // The UCS rotates by 30 degrees about z and then moves its origin to (100,50).
    Matrix3d ucs = Matrix3d::translation(Vector3d(100, 50, 0)) * Matrix3d::rotation(a, Vector3d::zAxis());
    ASSERT_EQ(editor().setCurrentUcs(ucs), Status::ok);
    int worlducs = 1;
    getVar(L"WORLDUCS", worlducs);
    // A UCS other than the world clears WORLDUCS.
    EXPECT_EQ(worlducs, 0);
    Point3d w;
    // With false the input is a point, so the translation applies: (10,0) becomes (100+10·cos30°,
    // 50+10·sin30°), about (108.66, 55).
    editor().trans(Point3d(10, 0, 0), CoordSys::ucs, CoordSys::wcs, false, w);
    EXPECT_TRUE(
        w.isEqualTo(Point3d(100 + 10 * std::cos(a), 50 + 10 * std::sin(a), 0), Tolerance{1e-9, 1e-9}));
    // With true the input is a displacement, so only the rotation applies: (8.66, 5).
    editor().trans(Point3d(10, 0, 0), CoordSys::ucs, CoordSys::wcs, true, w);
    EXPECT_TRUE(w.isEqualTo(Point3d(10 * std::cos(a), 10 * std::sin(a), 0), Tolerance{1e-9, 1e-9}));
    // Without UCSFOLLOW the view stays; with it the view turns to the plan of the UCS: the
    // UCS x axis then lies along the view's x axis.
    double twist = 1;
    getVar(L"VIEWTWIST", twist);
    EXPECT_EQ(twist, 0.0);
    setVar(L"UCSFOLLOW", 1);
    // The same UCS is set again so that UCSFOLLOW, now 1, turns the view to its plan.
    ASSERT_EQ(editor().setCurrentUcs(ucs), Status::ok);
    Point3d xInDcs;
    editor().trans(Point3d(1, 0, 0), CoordSys::ucs, CoordSys::dcs, true, xInDcs);
    EXPECT_TRUE(xInDcs.isEqualTo(Point3d(1, 0, 0), Tolerance{1e-9, 1e-9}));
    getVar(L"VIEWTWIST", twist);
    // The view turns by −30 degrees so that the UCS x axis maps to the display's x axis. The twist
    // reads as 2π − a rather than −a.
    EXPECT_NEAR(twist, 2 * kPi - a, 1e-9);
    Point3d viewdir;
    getVar(L"VIEWDIR", viewdir);
    // The plan of a UCS turned only about z still looks down the z axis.
    EXPECT_TRUE(viewdir.isEqualTo(Point3d(0, 0, 1), Tolerance{1e-9, 1e-9}));
}

TEST_F(HostTest, ViewsFitTheScreenAndZoomToWindows) {
    newDrawing();
    ViewData v;
    ASSERT_EQ(editor().getCurrentView(v), Status::ok);
    v.center = Point2d(50, 50);
    v.width = 100;
    v.height = 100;
    // The screen is 1920×1080. For a 100×100 view the height governs: VIEWSIZE is 100, and the
    // shown width is 100·1920/1080 ≈ 177.78.
    ASSERT_EQ(editor().setCurrentView(v), Status::ok);
    double size = 0;
    getVar(L"VIEWSIZE", size);
    EXPECT_DOUBLE_EQ(size, 100);
    EXPECT_NEAR(editor().viewBoxDcs().width(), 177.777777, 1e-5);
    v.width = 400;
    // A width of 400 is wider than the screen allows at height 100, so the height grows to
    // 400·1080/1920 = 225.
    editor().setCurrentView(v);
    getVar(L"VIEWSIZE", size);
    EXPECT_DOUBLE_EQ(size, 225);
    // A 400×100 window centres at (200,50) and needs the same height, 225.
    ASSERT_EQ(editor().zoomWindow(Point3d(0, 0, 0), Point3d(400, 100, 0)), Status::ok);
    Point3d ctr;
    getVar(L"VIEWCTR", ctr);
    EXPECT_TRUE(ctr.isEqualTo(Point3d(200, 50, 0)));
    getVar(L"VIEWSIZE", size);
    EXPECT_DOUBLE_EQ(size, 225);
    // VIEWCTR is given in the current UCS.
    editor().setCurrentUcs(Matrix3d::translation(Vector3d(100, 0, 0)));
    getVar(L"VIEWCTR", ctr);
    EXPECT_TRUE(ctr.isEqualTo(Point3d(100, 50, 0)));
    // A view centre and size far out (a damaged drawing's) are shown whole.
    editor().setCurrentUcs(Matrix3d::identity());
    v.center = Point2d(1e300, 0);
    v.height = 1e300;
    ASSERT_EQ(editor().setCurrentView(v), Status::ok);
    char digits[400];
    // 1e300 in "%.4f" needs about 306 characters, which the 400-character buffer holds. The shown
    // values must keep every digit.
    std::snprintf(digits, sizeof digits, "%.4f", 1e300);
    const std::wstring far(digits, digits + std::strlen(digits));
    VarValue shown;
    ASSERT_EQ(getVar(L"VIEWCTR", shown), Status::ok);
    // The y and z of the centre are shown with four decimals too.
    EXPECT_EQ(shown.display(), far + L",0.0000,0.0000");
    ASSERT_EQ(getVar(L"VIEWSIZE", shown), Status::ok);
    EXPECT_EQ(shown.display(), far);
}

// The view of paper space is the host's own bookkeeping: it is set with the layer of the
// paper space's viewport locked, as zooming in a layout works there.
TEST_F(HostTest, APaperSpaceViewIsSetWithItsViewportOnALockedLayer) {
    Document* doc = newDrawing();
    Database* db = doc->database();
    // TILEMODE 0 makes paper space current.
    ASSERT_EQ(setVar(L"TILEMODE", 0), Status::ok);
    // The writes below happen outside a command, so they need the lock.
    ASSERT_EQ(docManager().lockDocument(doc), Status::ok);
    {
        // The layout's overall viewport, on layer 0, which is locked.
        ObjectPtr<BlockTableRecord> space(db->paperSpaceId(), OpenMode::forWrite);
        auto* vp = new Viewport;
        // Number 1 is used for the layout's overall viewport.
        vp->setNumber(1);
        vp->setViewCenter(Point2d(0, 0));
        vp->setViewHeight(100);
        ASSERT_EQ(space->appendAcDbEntity(vp), Status::ok);
        vp->close();
        ObjectPtr<LayerTableRecord> layer(db->layerZero(), OpenMode::forWrite);
        layer->setIsLocked(true);
    }
    // The lock is released, so the view below is set in application context with the viewport's
    // layer locked.
    ASSERT_EQ(docManager().unlockDocument(doc), Status::ok);
    // The appended viewport is now known as paper space's viewport.
    ASSERT_FALSE(db->paperSpaceVportId().isNull());
    ViewData v;
    ASSERT_EQ(editor().getCurrentView(v), Status::ok);
    v.center = Point2d(150, 100);
    v.height = 300;
    ASSERT_EQ(editor().setCurrentView(v), Status::ok);
    ViewData back;
    ASSERT_EQ(editor().getCurrentView(back), Status::ok);
    EXPECT_TRUE(back.center.isEqualTo(Point2d(150, 100)));
    EXPECT_DOUBLE_EQ(back.height, 300);
}

TEST_F(HostTest, TilemodeCvportAndCtabFollowTheCurrentSpace) {
    Document* doc = newDrawing();
    int v = 0;
    std::wstring tab;
    // Leaving model space makes CVPORT 1 and CTAB the first layout.
    ASSERT_EQ(setVar(L"TILEMODE", 0), Status::ok);
    getVar(L"CVPORT", v);
    EXPECT_EQ(v, 1);
    getVar(L"CTAB", tab);
    EXPECT_EQ(tab, L"Layout1");
    ASSERT_EQ(setVar(L"CVPORT", 2), Status::ok); // into the layout's viewport
    getVar(L"CVPORT", v);
    EXPECT_EQ(v, 2);
    // Making Model current through CTAB sets TILEMODE back to 1, and there CVPORT 1 is refused.
    ASSERT_EQ(setVar(L"CTAB", std::wstring(L"Model")), Status::ok);
    getVar(L"TILEMODE", v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(setVar(L"CVPORT", 1), Status::invalidInput);
    // A layout made current through the drawing itself shows its paper space.
    Database* db = doc->database();
    // This goes through the database, not a variable, and CVPORT still follows.
    ASSERT_EQ(db->setCurrentLayoutId(db->findLayoutNamed(L"Layout1")), Status::ok);
    getVar(L"CVPORT", v);
    EXPECT_EQ(v, 1);
}

TEST_F(HostTest, DistancesFromNumbersOrPointsAndTheTrackedCursor) {
    newDrawing();
    // "12.5" is a plain number. "3,4" lies 5 from the origin. Without a base, "1,1" and then "4,5"
    // give √(9+16) = 5. "-2" is refused under noNegative, and "2" answers.
    type({L"12.5", L"3,4", L"1,1", L"4,5", L"-2", L"2"});
    const Point3d origin(0, 0, 0);
    double d = 0;
    ASSERT_EQ(editor().getDist(&origin, L"\nDistance: ", d), PromptStatus::normal);
    EXPECT_DOUBLE_EQ(d, 12.5);
    ASSERT_EQ(editor().getDist(&origin, L"\nDistance: ", d), PromptStatus::normal);
    EXPECT_DOUBLE_EQ(d, 5);
    // Without a base point the first point asks for the second.
    ASSERT_EQ(editor().getDist(nullptr, L"\nDistance: ", d), PromptStatus::normal);
    EXPECT_DOUBLE_EQ(d, 5);
    editor().initGet(InitGet::noNegative);
    ASSERT_EQ(editor().getDist(&origin, L"\nDistance: ", d), PromptStatus::normal);
    EXPECT_DOUBLE_EQ(d, 2);
    EXPECT_TRUE(saw(L"Specify second point: 4,5"));
    EXPECT_TRUE(saw(L"Value must be positive."));
    int type = 0;
    Point3d at;
    // grRead returns the last point given, (4,5).
    ASSERT_EQ(editor().grRead(true, type, at), PromptStatus::normal);
    EXPECT_EQ(type, 5);
    EXPECT_TRUE(at.isEqualTo(Point3d(4, 5, 0))); // where the last point was given
}

TEST_F(HostTest, AnOpenEntityDrawsItselfAloneThroughItsWorldDraw) {
    // Counts every subWorldDraw call. The counter is mutable because the override is const.
    struct Counted : Line {
        mutable int draws = 0;
        bool subWorldDraw(DrawContext& ctx) const override {
            ++draws;
            return Line::subWorldDraw(ctx);
        }
    };
    Document* doc = newDrawing();
    ASSERT_EQ(docManager().lockDocument(doc), Status::ok);
    // Once appended, the line belongs to the database. It stays open for write after ms closes at
    // the end of the scope.
    auto* line = new Counted;
    ObjectId id;
    {
        ObjectPtr<BlockTableRecord> ms(doc->database()->modelSpaceId(), OpenMode::forWrite);
        ASSERT_TRUE(ms);
        ASSERT_EQ(ms->appendAcDbEntity(id, line), Status::ok);
    }
    // Baselines are taken because the counters may already be above zero.
    const int updates = editor().screenUpdateCount();
    const int draws = editor().entityDrawCount();
    // Drawing an open entity runs its own subWorldDraw once, counts one entity draw, records its
    // id and causes no screen update.
    EXPECT_EQ(line->draw(), Status::ok); // still open from the append
    EXPECT_EQ(line->draws, 1);
    EXPECT_EQ(editor().entityDrawCount(), draws + 1);
    EXPECT_EQ(editor().lastDrawnEntity(), id);
    EXPECT_EQ(editor().screenUpdateCount(), updates);
    line->close();
    // Once closed, draw refuses with notOpen and draws nothing.
    EXPECT_EQ(line->draw(), Status::notOpen);
    EXPECT_EQ(line->draws, 1);
    EXPECT_EQ(editor().entityDrawCount(), draws + 1);
    docManager().unlockDocument(doc);
}
