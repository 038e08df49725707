// Placed signatures: fitting, the check and how they draw, filing, placement
// and the authorisation command, in process on one drawing.
#include "sign/sign_authorise.h"
#include "sign/sign_entity.h"
#include "sign/sign_library.h"
#include "sign/sign_place.h"
#include "sign/sign_services.h"
#include "sign/sign_switches.h"

#include "core/key_watcher.h"
#include "core/ucs_context.h"

#include "cad/draw_context.h"
#include "cad/filer.h"
#include "cad/window_messages.h"
#include "os/clock.h"
#include "ui/user.h"

#include "support/host_sandbox.h"
#include "support/plugin_resources.h"

#include <deque>
#include <functional>

namespace {

using cad::Point3d;

// Acts on the dialogs shown, in order, and keeps the message boxes.
class CerUser : public ui::User {
public:
    // Each dialog that is shown takes the action at the front. An action may push_front another
    // action, so that a nested dialog opened during it is handled next. With the queue empty, a
    // dialog is left as it is.
    std::deque<std::function<void(ui::DialogAccess&)>> dialogs;
    std::vector<ui::MessageBoxRequest> boxes;
    // Filled by grantRow, row by row, with four columns per row.
    std::vector<std::wstring> cells; // the list of 817 as it was when the user left it
    void dialog(ui::DialogAccess& dlg) override {
        if (dialogs.empty()) return;
        auto act = std::move(dialogs.front());
        dialogs.pop_front();
        act(dlg);
    }
    // Records each box and gives no answer back; tests read the text and caption afterwards.
    std::optional<int> messageBox(const ui::MessageBoxRequest& box) override {
        boxes.push_back(box);
        return std::nullopt;
    }
};

// A rectangle outline centred on the origin, as the library keeps it.
std::unique_ptr<KX_Sign> entry(int signer, const std::wstring& name, int code, double w = 100,
                               double h = 20) {
    // Builds one closed loop of five points around the origin, w across and h high, with 100 x 20
    // as the default size.
    auto e = std::make_unique<KX_Sign>();
    e->SignerNumber = signer;
    e->Name = name;
    e->Code = code;
    e->Width = w;
    e->Height = h;
    auto shape = std::make_unique<MyShape>();
    shape->X = {-w / 2, w / 2, w / 2, -w / 2, -w / 2};
    shape->Y = {-h / 2, -h / 2, h / 2, h / 2, -h / 2};
    e->Shapes.push_back(std::move(shape));
    return e;
}

class SignEntityTest : public testsupport::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        // If the drawing could not be set up, nothing else here runs.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        Sign_TheProvider().RegisterClasses();
        user_ = std::make_shared<CerUser>();
        ui::setUser(user_);
        Sign_GlobalLibrary.Clear();
        // Global switches are reset so that each test starts drawing on screen, upright and
        // visible, whatever an earlier test left behind.
        Sign_DrawSwitch = 1;
        Sign_PlotMode = 0;
        Sign_Orientation = 0;
        App_UcsContext.Reset();
        // Fixes "today", which grants and days-left counts are measured from.
        os::setFixedLocalTime({2025, 2, 27, 10, 30, 0});
        cad::clearCommandLineText();
    }
    void TearDown() override {
        Sign_GlobalLibrary.Clear();
        // Restores the real clock and drops the library and the user, so other suites see the
        // normal state.
        os::useRealClock();
        Sign_Orientation = 0;
        ui::setUser(nullptr);
        testsupport::detachPluginResources();
        DrawingTest::TearDown();
    }

    // A signature of the signer with a square loop (0,0)-(10,10), in model space.
    cad::ObjectId placeSign(int signer, const std::wstring& name, int code = 0, int start = -1, int end = -1,
                            cad::ObjectId layerId = {}) {
        // A closed 10 x 10 square as one loop of five vertices; code, start and end are written
        // straight onto the entity before it is added.
        auto* s =
            new KX_Sign_Class(signer, name, {5}, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}});
        s->Code = code;
        s->StartDate = start;
        s->EndDate = end;
        return add(s, {}, layerId);
    }
    // The number of primitives drawn is how the tests tell a full drawing from a sparse one or
    // from none.
    static std::vector<cad::DrawPrimitive> draw(const cad::Entity& e, cad::Database* db) {
        cad::DrawContext ctx(db);
        ctx.draw(e);
        return ctx.primitives();
    }
    std::vector<cad::DrawPrimitive> drawId(cad::ObjectId id) {
        cad::ObjectPtr<cad::Entity> e(id, cad::OpenMode::forRead);
        // If the id does not open, there is nothing to draw and the result is empty.
        return e ? draw(*e, db_) : std::vector<cad::DrawPrimitive>();
    }
    template <class F> void readSign(cad::ObjectId id, F f) {
        cad::ObjectPtr<KX_Sign_Class> s(id, cad::OpenMode::forRead);
        // A failed ASSERT here returns only from this helper; f is then not called, and the
        // calling test goes on.
        ASSERT_TRUE(s);
        f(*s);
    }

    std::shared_ptr<CerUser> user_;
};

// ---- fitting and the orientation key ------------------------------------------

TEST_F(SignEntityTest, FittingTurnsScalesAndCentresTheOutlineInTheRectangle) {
    // An outline 100 wide and 20 high, centred on the origin, matching the 100 and 20 passed to
    // the fit below.
    const std::vector<Point3d> outline = {
        {-50, -10, 0}, {50, -10, 0}, {50, 10, 0}, {-50, 10, 0}, {-50, -10, 0}};
    struct Case {
        int orientation;
        Point3d a, b;
        double minX, minY, maxX, maxY;
    };
    // The first three cases give the corners in different orders and fill the same box. Turned a
    // quarter, the outline is 20 x 100; the 40 x 200 box scales that by 2 both ways. Upright in
    // 100 x 100, the scale is the lesser of 100/100 and 100/20, which is 1, leaving 20 of height
    // centred at y = 50, from 40 to 60.
    const Case cases[] = {
        // A quarter turn counter-clockwise and scale 2 fill the rectangle exactly.
        {1, {0, 0, 0}, {40, 200, 0}, 0, 0, 40, 200},
        {1, {40, 200, 0}, {0, 0, 0}, 0, 0, 40, 200},
        {1, {0, 200, 0}, {40, 0, 0}, 0, 0, 40, 200},
        {2, {0, 0, 0}, {40, 200, 0}, 0, 0, 40, 200},
        // Upright, the width is reached first (scale 1).
        {0, {0, 0, 0}, {100, 100, 0}, 0, 40, 100, 60},
        // No width: scale 0, onto the midpoint.
        {0, {5, 0, 0}, {5, 80, 0}, 5, 40, 5, 40},
    };
    for (const Case& c : cases) {
        // The fit reads the orientation from this global, so it is set before each call.
        Sign_Orientation = c.orientation;
        std::vector<Point3d> v = outline;
        Sign_FitToCorners(v, c.a, c.b, 100, 20, Point3d(0, 0, 0));
        cad::Extents3d ext;
        for (const Point3d& p : v) ext.addPoint(p);
        EXPECT_EQ(ext.minPoint(), Point3d(c.minX, c.minY, 0)) << c.orientation;
        EXPECT_EQ(ext.maxPoint(), Point3d(c.maxX, c.maxY, 0)) << c.orientation;
    }
    // +90 takes the outline's right end up, -90 down.
    Sign_Orientation = 1;
    // The right end (50, 0) lands at the top middle (20, 200) under orientation 1 and at the
    // bottom middle (20, 0) under orientation 2.
    std::vector<Point3d> v = {{50, 0, 0}};
    Sign_FitToCorners(v, {0, 0, 0}, {40, 200, 0}, 100, 20, Point3d(0, 0, 0));
    EXPECT_EQ(v[0], Point3d(20, 200, 0));
    Sign_Orientation = 2;
    v = {{50, 0, 0}};
    Sign_FitToCorners(v, {0, 0, 0}, {40, 200, 0}, 100, 20, Point3d(0, 0, 0));
    EXPECT_EQ(v[0], Point3d(20, 0, 0));
}

TEST_F(SignEntityTest, TabStepsTheOrientationOnlyWhileTheDragRuns) {
    cad::registerWatchWinMsg(App_WatchKeys);
    // Tab (0x09) outside a drag leaves the orientation at 0; during the drag it steps 0, 1, 2 and
    // back to 0.
    cad::pressKey(0x09);
    EXPECT_EQ(Sign_Orientation, 0);
    Sign_JigActive = true;
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        cad::pressKey(0x09);
        seen.push_back(Sign_Orientation);
    }
    Sign_JigActive = false;
    // The watcher is removed so that later key presses in other tests do not reach it.
    cad::removeWatchWinMsg(App_WatchKeys);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 0}));
}

// ---- the check and the drawing --------------------------------------------------

TEST_F(SignEntityTest, AFailingSignatureDrawsEveryThirdEdgeOnScreenAndNothingInPlots) {
    // Not in the library: the check fails.
    KX_Sign_Class seven(9, L"x", {7, -4},
                        {{0, 0, 0},
                         {1, 0, 0},
                         {2, 0, 0},
                         {3, 0, 0},
                         {4, 0, 0},
                         {5, 0, 0},
                         {0, 0, 0},
                         {0, 5, 0},
                         {1, 5, 0},
                         {2, 5, 0},
                         {0, 5, 0}});
    // The library was cleared in SetUp, so signer 9 has no entry. The loop sizes 7 and -4 cover
    // the 11 vertices, 7 + 4.
    EXPECT_FALSE(seven.CheckAuthorisation());
    auto prims = draw(seven, db_);
    ASSERT_EQ(prims.size(), 3u);
    // Edges are counted per loop. The first loop's six edges give edges 0 and 3; the second loop's
    // three edges give edge 0.
    EXPECT_EQ(prims[0].points, (std::vector<Point3d>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(prims[1].points, (std::vector<Point3d>{{3, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(prims[2].points, (std::vector<Point3d>{{0, 5, 0}, {1, 5, 0}}));
    EXPECT_FALSE(seven.CodeCheck);

    // In plot mode a failing signature draws nothing at all.
    Sign_PlotMode = 1;
    EXPECT_TRUE(draw(seven, db_).empty());
    Sign_PlotMode = 0;

    // A library entry without code draws every signature of the signer fully,
    // whatever its own code and dates; the draw switch 0 hides it.
    Sign_GlobalLibrary.Entries.push_back(entry(9, L"x", 0));
    // The square's Generation is one behind Sign_Generation after the entry is added, and it then
    // draws fully.
    ++Sign_Generation;
    KX_Sign_Class square(9, L"x", {5}, {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}, {0, 0, 0}});
    square.Generation = Sign_Generation - 1;
    prims = draw(square, db_);
    EXPECT_GT(prims.size(), 100u); // the loop and the ANSI31 lines, 0.5 apart
    // An outline far longer than wide draws its loop (four wide edges)
    // without hatch lines.
    KX_Sign_Class sliver(9, L"x", {5}, {{0, 0, 0}, {1e6, 0, 0}, {1e6, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    EXPECT_EQ(draw(sliver, db_).size(), 4u);
    Sign_PlotMode = 1;
    // A passing signature plots exactly as it draws on screen.
    EXPECT_EQ(draw(square, db_).size(), prims.size());
    Sign_DrawSwitch = 0;
    // Draw switch 0 hides signatures whether they pass or fail.
    EXPECT_TRUE(draw(square, db_).empty());
    EXPECT_TRUE(draw(seven, db_).empty());
}

TEST_F(SignEntityTest, TheCodeAndThePeriodDecideTheCheck) {
    Sign_GlobalLibrary.Entries.push_back(entry(3, L"Zhang", 1234));
    struct Case {
        int code, start, end;
        bool pass;
        int days;
    };
    // A pass needs the library's code, today within start..end, and an end that is a real calendar
    // day; 20250230 and 20270229 are not. Days count from today to the end with both ends
    // included: 30 for an end 29 days away, 1 when the end is today, 1097 up to 20280228.
    const Case cases[] = {
        {1234, 20250227, 20250328, true, 30},   {1234, 20250227, 20250227, true, 1},
        {1234, 20250228, 20250328, false, 0},   {1234, 20250101, 20250226, false, 0},
        {4321, 20250227, 20250328, false, 0},   {0, 0, 0, false, 0},
        {1234, 20250227, 20251399, false, 0}, // no calendar date: no days left
        {1234, 20250227, 20250230, false, 0},   {1234, 20240101, 20270229, false, 0},
        {1234, 20240101, 20280228, true, 1097},
    };
    for (const Case& c : cases) {
        // No outline is needed; the check uses only signer, code and dates.
        KX_Sign_Class s(3, L"Zhang", {}, {});
        s.Code = c.code;
        s.StartDate = c.start;
        s.EndDate = c.end;
        EXPECT_EQ(s.CheckAuthorisation(), c.pass) << c.end;
        EXPECT_EQ(s.DaysLeft(), c.days) << c.end;
    }
    // A signer missing from the library fails the code check and keeps the
    // validity flag.
    KX_Sign_Class lost(4, L"Li", {}, {});
    // The check stops at the code, so a validity flag set beforehand is left as it was.
    lost.ValidityCheck = true;
    EXPECT_FALSE(lost.CheckAuthorisation());
    EXPECT_FALSE(lost.CodeCheck);
    EXPECT_TRUE(lost.ValidityCheck);
}

TEST_F(SignEntityTest, ListingANeverAuthorisedSignatureShowsItsDatesAsMinusOne) {
    Sign_GlobalLibrary.Entries.push_back(entry(3, L"Zhang", 1234));
    // The name differs from the library's "Zhang" and nothing was set, so the code check lists 0
    // and validity lists 1; the dates print -1.
    KX_Sign_Class s(3, L"Zhang San", {}, {});
    s.CheckAuthorisation();
    s.subList();
    EXPECT_EQ(cad::commandLineText(),
              L"签名：\n人员编号 3\n人员姓名 Zhang San\n授权开始期限 -1\n授权终止期限 -1\n"
              L"是否通过授权码认证 0\n是否通过有效期限认证 1\n");
}

// ---- filing ---------------------------------------------------------------------

TEST_F(SignEntityTest, FilingKeepsTheFieldsAndNeverWritesACutCountOrName) {
    Sign_GlobalLibrary.Entries.push_back(entry(3, L"x", 1234));
    // A name of 121 units with a space between the runs. Filed with the space as "*?*", 60 + 3 +
    // 40 fills 103 units; a 41st b would not fit, so the read-back ends after 40 b's.
    KX_Sign_Class s(3, std::wstring(60, L'a') + L" " + std::wstring(60, L'b'), {5, -3},
                    {{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}, {0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {1, 1, 0}});
    s.Code = 1234;
    s.StartDate = 20250201;
    s.EndDate = 20250301;
    cad::DwgFiler out(cad::FilerType::fileFiler);
    ASSERT_EQ(s.dwgOutFields(&out), cad::Status::ok);

    // Reads back exactly the values the output filer collected.
    cad::DwgFiler in(out.values());
    KX_Sign_Class back;
    ASSERT_EQ(back.dwgInFields(&in), cad::Status::ok);
    EXPECT_EQ(back.LoopSizes, s.LoopSizes);
    EXPECT_EQ(back.Vertices, s.Vertices);
    EXPECT_EQ(back.SignerNumber, 3);
    // The escaped name fits in 103 units: "*?*" is not cut in half.
    EXPECT_EQ(back.Name, std::wstring(60, L'a') + L" " + std::wstring(40, L'b'));
    EXPECT_EQ(back.Code, 1234);
    EXPECT_EQ(back.StartDate, 20250201);
    EXPECT_EQ(back.EndDate, 20250301);
    EXPECT_TRUE(back.CodeCheck && back.ValidityCheck); // checked on reading

    // More than 32,767 vertices: filed as an empty outline, read back whole.
    KX_Sign_Class big(3, L"x", {40000}, std::vector<Point3d>(40000));
    EXPECT_FALSE(Sign_OutlineFits(big.LoopSizes, big.Vertices));
    cad::DwgFiler bigOut(cad::FilerType::fileFiler);
    big.dwgOutFields(&bigOut);
    cad::DwgFiler bigIn(bigOut.values());
    KX_Sign_Class bigBack;
    ASSERT_EQ(bigBack.dwgInFields(&bigIn), cad::Status::ok);
    EXPECT_TRUE(bigBack.LoopSizes.empty());
    EXPECT_TRUE(bigBack.Vertices.empty());
    EXPECT_EQ(bigBack.Code, 0);
}

TEST_F(SignEntityTest, DamagedFiledOutlinesReadAsNoOutline) {
    using V = cad::DwgFiler::Value;
    const std::vector<std::vector<V>> damaged = {
        {std::int16_t(-1)}, // negative loop count
        {std::int16_t(1), std::int16_t(3), std::int16_t(2), Point3d(),
         Point3d()},                                          // loop longer than vertices
        {std::int16_t(1), std::int16_t(2), std::int16_t(-2)}, // negative vertex count
        {std::int16_t(2), std::int16_t(2)},                   // cut short
    };
    for (const auto& values : damaged) {
        cad::DwgFiler base(cad::FilerType::fileFiler);
        cad::Line().dwgOutFields(&base); // the entity's own fields first
        std::vector<V> all;
        all = base.values();
        all.insert(all.end(), values.begin(), values.end());
        cad::DwgFiler in(all);
        Sign_Base b;
        // The returned status is not checked; only the result counts: no loops, no vertices and
        // nothing drawn.
        b.dwgInFields(&in);
        EXPECT_TRUE(b.LoopSizes.empty());
        EXPECT_TRUE(b.Vertices.empty());
        EXPECT_TRUE(draw(b, db_).empty());
    }
}

// ---- placement ------------------------------------------------------------------

TEST_F(SignEntityTest, PlacingFitsTheOutlineOnTheSignLayerAndKeepsAnExistingLayerColour) {
    Sign_GlobalLibrary.Entries.push_back(entry(3, L"Zhang", 0));
    cad::registerWatchWinMsg(App_WatchKeys);
    // First corner, a move, Tab during the drag (orientation becomes 1), a move, then the second
    // corner. The turned 20 x 100 outline scales by 2 into 0,0..40,200.
    type({L"0,0", L"@move 10,10", L"@key tab", L"@move 20,20", L"40,200"});
    cad::ObjectId id;
    runAsCommand([&] { id = Sign_Place(*Sign_GlobalLibrary.Entries[0]); });
    cad::removeWatchWinMsg(App_WatchKeys);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(Sign_Orientation, 1);
    EXPECT_FALSE(Sign_JigActive);
    EXPECT_TRUE(saw(L"选择第二点 [按Tab键-->改变签名方向] :"));
    readSign(id, [&](const KX_Sign_Class& s) {
        cad::Extents3d ext;
        ASSERT_EQ(s.getGeomExtents(ext), cad::Status::ok);
        EXPECT_EQ(ext.minPoint(), Point3d(0, 0, 0));
        EXPECT_EQ(ext.maxPoint(), Point3d(40, 200, 0));
        EXPECT_EQ(s.layer(), L"KX_Sign");
        EXPECT_TRUE(s.color().isByLayer());
        EXPECT_EQ(s.Name, L"Zhang");
        // An entry without code places a signature whose start date is -1.
        EXPECT_EQ(s.StartDate, -1);
    });
    cad::ObjectPtr<cad::LayerTableRecord> layer(db_->layerId(L"KX_Sign"), cad::OpenMode::forWrite);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->color().colorIndex(), 118);
    // The layer is recoloured so the next placement can show it keeps an existing colour.
    layer->setColor(cad::Color::fromIndex(3));
    layer.close();

    // The next placement starts turned and leaves the layer's colour alone;
    // Esc in the drag places nothing.
    type({L"0,0", L"10,10"});
    runAsCommand([&] { id = Sign_Place(*Sign_GlobalLibrary.Entries[0]); });
    readSign(id, [&](const KX_Sign_Class& s) {
        cad::Extents3d ext;
        s.getGeomExtents(ext);
        EXPECT_EQ(ext.maxPoint().x - ext.minPoint().x, 2.0); // turned: 20 across, scale 0.1
    });
    layer.open(db_->layerId(L"KX_Sign"), cad::OpenMode::forRead);
    EXPECT_EQ(layer->color().colorIndex(), 3);
    layer.close();
    const std::size_t count = modelSpace().size();
    // ^C after the first corner cancels the drag: a null id, and model space keeps its count.
    type({L"0,0", L"^C"});
    runAsCommand([&] { id = Sign_Place(*Sign_GlobalLibrary.Entries[0]); });
    EXPECT_TRUE(id.isNull());
    EXPECT_EQ(modelSpace().size(), count);
}

TEST_F(SignEntityTest, AnOutlineTooLargeToFileIsRefusedBeforeAnyPrompt) {
    auto e = entry(3, L"Zhang", 0);
    // 33000 vertices is past the 32767 limit, so placement stops before the first-point prompt.
    e->Shapes[0]->X.assign(33000, 0.0);
    e->Shapes[0]->Y.assign(33000, 0.0);
    type({L"0,0", L"40,200"});
    cad::ObjectId id;
    runAsCommand([&] { id = Sign_Place(*e); });
    EXPECT_TRUE(id.isNull());
    EXPECT_TRUE(saw(L"签名轮廓的环或顶点超过 32767 个，无法插入 !"));
    EXPECT_FALSE(saw(L"选择第一点"));
}

// ---- authorisation ------------------------------------------------------------------

// Clicks the grant cell of a row and types the code and the days into 701.
std::function<void(ui::DialogAccess&)> grantRow(CerUser& user, int row, const std::wstring& code,
                                                const std::wstring& days, bool close = true) {
    // user is captured by reference and must outlive the action. The 701 action is pushed to the
    // front before the cell click, because the click shows 701 while this action is still running.
    // The cells are read after the grant, so they show the updated row.
    return [&user, row, code, days, close](ui::DialogAccess& d) {
        EXPECT_EQ(d.templateId(), 817);
        user.dialogs.push_front([code, days](ui::DialogAccess& cer) {
            EXPECT_EQ(cer.templateId(), 701);
            cer.setText(264, code);
            cer.setText(265, days);
            cer.click(1);
        });
        d.clickCell(1164, row, 3);
        auto* list = d.dialog().dlgItem<ui::ListCtrl>(1164);
        user.cells.clear();
        for (int r = 0; list && r < list->getItemCount(); ++r)
            for (int c = 0; c < 4; ++c) user.cells.push_back(list->getItemText(r, c));
        // With close false the caller can check the list further and end the dialog itself.
        if (close) d.click(1);
    };
}

TEST_F(SignEntityTest, GrantingDaysGivesTheLibraryCodeAndAPeriodFromToday) {
    Sign_GlobalLibrary.Entries.push_back(entry(3, L"Zhang", 1234));
    const cad::ObjectId id = placeSign(3, L"Zhang");
    EXPECT_TRUE(Sign_AnyUnauthorised());
    // Kept to show that one confirmed grant raises the generation by exactly one.
    const int generation = Sign_Generation;

    user_->dialogs.push_back(grantRow(*user_, 0, L"1234", L"30"));
    runAsCommand(App_CmdSignAuthorise);
    EXPECT_EQ(user_->cells, (std::vector<std::wstring>{L" 1", L"Zhang", L"30 天", L"已授权"}));
    readSign(id, [](const KX_Sign_Class& s) {
        EXPECT_EQ(s.Code, 1234);
        EXPECT_EQ(s.StartDate, 20250227);
        // Code from the library; the period runs from today over 30 days with both ends counted,
        // so the end is 29 days later.
        EXPECT_EQ(s.EndDate, 20250328);
        EXPECT_TRUE(s.CheckAuthorisation());
        EXPECT_EQ(s.DaysLeft(), 30);
    });
    EXPECT_EQ(Sign_Generation, generation + 1);
    EXPECT_FALSE(Sign_AnyUnauthorised());
    EXPECT_GT(drawId(id).size(), 4u); // fully

    // Granting 0 revokes; the row shows "---" and a red "未授权".
    user_->dialogs.push_back([this](ui::DialogAccess& d) {
        auto* list = d.dialog().dlgItem<ui::ListCtrl>(1164);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getItemText(0, 2), L"30 天");
        // Granting 0 days clears code and dates, and the status cell is highlighted.
        grantRow(*user_, 0, L"1234", L"0", false)(d);
        auto* own = dynamic_cast<ListCtrl_RodozAzad*>(list);
        ASSERT_NE(own, nullptr);
        EXPECT_TRUE(own->IsHighlighted(0, 3));
        d.click(1);
    });
    runAsCommand(App_CmdSignAuthorise);
    EXPECT_EQ(user_->cells, (std::vector<std::wstring>{L" 1", L"Zhang", L"---", L"未授权"}));
    readSign(id, [](const KX_Sign_Class& s) {
        EXPECT_EQ(s.Code, 0);
        EXPECT_EQ(s.StartDate, 0);
        EXPECT_EQ(s.EndDate, 0);
    });
    // The revoked square draws every third of its four edges, two in all.
    EXPECT_EQ(drawId(id).size(), 2u); // sparse: edges 1 and 4
}

TEST_F(SignEntityTest, AWrongCodeKeepsTheGrantDialogOpen) {
    Sign_GlobalLibrary.Entries.push_back(entry(3, L"Zhang", 1234));
    const cad::ObjectId id = placeSign(3, L"Zhang");
    bool stayed = false;
    user_->dialogs.push_back([&](ui::DialogAccess& d) {
        user_->dialogs.push_front([&](ui::DialogAccess& cer) {
            // A wrong code and then 0: each gives a box and leaves 701 open; button 2 then closes
            // it, and the code stays 0.
            for (const wchar_t* code : {L"4321", L"0"}) {
                cer.setText(264, code);
                cer.click(1);
            }
            stayed = !cer.ended();
            cer.click(2);
        });
        d.clickCell(1164, 0, 3);
        d.click(1);
    });
    runAsCommand(App_CmdSignAuthorise);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(user_->boxes.size(), 2u);
    EXPECT_EQ(user_->boxes[0].text, L"输入的授权码有误!");
    EXPECT_EQ(user_->boxes[0].caption, L"签名授权");
    readSign(id, [](const KX_Sign_Class& s) { EXPECT_EQ(s.Code, 0); });
}

TEST_F(SignEntityTest, OnlyTheSignersWhoseGrantWasConfirmedAreRewritten) {
    Sign_GlobalLibrary.Entries.push_back(entry(3, L"Zhang", 1234));
    Sign_GlobalLibrary.Entries.push_back(entry(4, L"Li", 777));
    Sign_GlobalLibrary.Entries.push_back(entry(5, L"Wang", 0));
    // Against today, a ends in 5 days counted inclusively and b in 12; c ends in 7.
    const cad::ObjectId a = placeSign(3, L"Zhang", 1234, 20250201, 20250303); // 5 days left
    const cad::ObjectId b = placeSign(3, L"Zhang", 1234, 20250201, 20250310); // 12 days left
    const cad::ObjectId c = placeSign(4, L"Li", 777, 20250201, 20250305);
    const cad::ObjectId free = placeSign(5, L"Wang");
    placeSign(6, L"Zhao");

    // Sorted by name: Li, then Zhang; then the signer without code, then the
    // name missing from the library. Esc after the confirmation applies it.
    user_->dialogs.push_back([this](ui::DialogAccess& d) {
        auto* list = d.dialog().dlgItem<ui::ListCtrl>(1164);
        ASSERT_NE(list, nullptr);
        // Row 1 is Zhang; the smaller of its 5 and 12 days is shown, padded to two places.
        EXPECT_EQ(list->getItemText(1, 2), L" 5 天"); // the least of the signer's days
        grantRow(*user_, 1, L"1234", L"20", false)(d);
        // Esc (0x1B) ends the list after the grant was confirmed in 701, and the grant still
        // applies.
        d.pressKey(0x1B);
    });
    runAsCommand(App_CmdSignAuthorise);
    EXPECT_EQ(user_->cells, (std::vector<std::wstring>{L" 1", L"Li", L" 7 天", L"已授权",    //
                                                       L" 2", L"Zhang", L"20 天", L"已授权", //
                                                       L" 3", L"Wang", L"无需授权", L"",     //
                                                       L" 4", L"Zhao", L"签名库中不存在", L""}));
    // Both Zhang signatures get 20 days from today; Li's dates stay as placed, and Wang, who needs
    // no code, keeps 0.
    for (cad::ObjectId id : {a, b})
        readSign(id, [](const KX_Sign_Class& s) {
            EXPECT_EQ(s.StartDate, 20250227);
            EXPECT_EQ(s.EndDate, 20250318);
            s.CheckAuthorisation();
            EXPECT_EQ(s.DaysLeft(), 20);
        });
    readSign(c, [](const KX_Sign_Class& s) {
        EXPECT_EQ(s.StartDate, 20250201);
        EXPECT_EQ(s.EndDate, 20250305);
    });
    readSign(free, [](const KX_Sign_Class& s) { EXPECT_EQ(s.Code, 0); });
}

TEST_F(SignEntityTest, TheCommandTellsOfNoSignaturesAndOfSignaturesOnLockedLayers) {
    // With no signatures the command only tells so, in one box.
    runAsCommand(App_CmdSignAuthorise);
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, L"无签名需要授权 !");
    EXPECT_EQ(user_->boxes[0].caption, L"Korvix签名授权");

    Sign_GlobalLibrary.Entries.push_back(entry(3, L"Zhang", 1234));
    const cad::ObjectId locked = layer(L"Locked");
    // Two signatures are placed on the layer before it is locked, and one stays unlocked.
    const cad::ObjectId a = placeSign(3, L"Zhang", 0, -1, -1, locked);
    placeSign(3, L"Zhang", 0, -1, -1, locked);
    const cad::ObjectId b = placeSign(3, L"Zhang");
    {
        cad::ObjectPtr<cad::LayerTableRecord> l(locked, cad::OpenMode::forWrite);
        l->setIsLocked(true);
    }
    user_->boxes.clear();
    user_->dialogs.push_back(grantRow(*user_, 0, L"1234", L"30"));
    runAsCommand(App_CmdSignAuthorise);
    // One warning about locked layers, and not one box per signature.
    ASSERT_EQ(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, L"有签名在锁定层上，可能会造成授权失败 !");
    // The signature on the locked layer keeps code 0, while the unlocked one gets the library's
    // 1234.
    readSign(a, [](const KX_Sign_Class& s) { EXPECT_EQ(s.Code, 0); });
    readSign(b, [](const KX_Sign_Class& s) { EXPECT_EQ(s.Code, 1234); });
}

} // namespace
