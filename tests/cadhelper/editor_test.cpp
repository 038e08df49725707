// The editor family of the CAD helper over a small drawing: two lines, a
// circle and a text in model space, one line in the layout's paper space.
// Prompt selections (with every entity on Enter), fences with filters and
// de-duplication, the host's "copy", system variables and the drawing title.
#include "cadhelper_support.h"

#include "cad/sysvars.h"
#include "os/file_system.h"

using namespace cadhelpertest;
using cad::Status;

namespace {

class CadHelperEditor : public CadHelperTest {
protected:
    void SetUp() override {
        CadHelperTest::SetUp();
        if (HasFatalFailure()) return;
        l1 = addLine({0, 0, 0}, {100, 0, 0});
        l2 = addLine({0, 10, 0}, {100, 10, 0});
        circle = add(new cad::Circle(Point3d(50, 50, 0), cad::Vector3d::zAxis(), 5));
        text = add(new cad::Text(Point3d(0, 30, 0), L"注"));
        paperLine = addLine({0, 0, 0}, {10, 10, 0}, db_->paperSpaceId());
    }
    ObjectId l1, l2, circle, text, paperLine;
};

} // namespace

TEST_F(CadHelperEditor, PromptSelectionTakesEverythingOnEnterWhenAllowed) {
    const std::vector<ObjectId> everything{l1, l2, circle, text, paperLine};
    std::vector<ObjectId> ids{l1};
    type({L""});
    EXPECT_TRUE(Cad_Helper::SelectWithPrompt(L"\n选择图框：", ids, true, false));
    EXPECT_EQ(ids, everything);
    EXPECT_NE(cad::commandLineText().find(L"选择图框："), std::wstring::npos);
    // Escape, or Enter without allow-all: false and an empty list.
    type({L"^C"});
    EXPECT_FALSE(Cad_Helper::SelectWithPrompt(L"\nSelect: ", ids, true, false));
    EXPECT_TRUE(ids.empty());
    ids = {l1};
    type({L""});
    EXPECT_FALSE(Cad_Helper::SelectWithPrompt(L"\nSelect: ", ids, false, false));
    EXPECT_TRUE(ids.empty());
    // Picks, in selection order; the single mode ends at the first pick.
    type({L"50,10", L"20,0", L""});
    EXPECT_TRUE(Cad_Helper::SelectWithPrompt(L"\nSelect: ", ids, true, false));
    EXPECT_EQ(ids, (std::vector<ObjectId>{l2, l1}));
    type({L"20,0", L"50,10"});
    EXPECT_TRUE(Cad_Helper::SelectWithPrompt(L"\nSelect: ", ids, false, true));
    EXPECT_EQ(ids, (std::vector<ObjectId>{l1}));
    // The type filter holds for the picks and for the whole drawing.
    type({L"50,55", L""});
    EXPECT_TRUE(Cad_Helper::SelectWithPromptTypes(L"\nSelect: ", L"Circle,Text", ids, true, false));
    EXPECT_EQ(ids, (std::vector<ObjectId>{circle}));
    type({L""});
    EXPECT_TRUE(Cad_Helper::SelectWithPromptTypes(L"\nSelect: ", L"LINE", ids, true, false));
    EXPECT_EQ(ids, (std::vector<ObjectId>{l1, l2, paperLine}));
}

TEST_F(CadHelperEditor, SelectOrAllTellsPicksFromEverything) {
    std::vector<ObjectId> ids;
    type({L"20,0", L"50,55", L""});
    EXPECT_EQ(Cad_Helper::SelectOrAll(L"\nSelect: ", ids), 1);
    EXPECT_EQ(ids, (std::vector<ObjectId>{l1, circle}));
    type({L""});
    EXPECT_EQ(Cad_Helper::SelectOrAll(L"\nSelect: ", ids), 2);
    EXPECT_EQ(ids.size(), 5u);
    type({L"^C"});
    EXPECT_EQ(Cad_Helper::SelectOrAll(L"\nSelect: ", ids), 0);
    EXPECT_TRUE(ids.empty());
}

TEST_F(CadHelperEditor, FenceAppendsOnlyNewIdsWithFilters) {
    std::vector<ObjectId> ids{l2};
    // A vertical fence meets both lines and the circle; the filter keeps the lines.
    EXPECT_TRUE(Cad_Helper::SelectFenceTypes(L"LINE", ids, {{50, -5, 0}, {50, 60, 0}}));
    EXPECT_EQ(ids, (std::vector<ObjectId>{l2, l1}));
    // Crossing only what is listed: true, nothing added.
    EXPECT_TRUE(Cad_Helper::SelectFence(ids, {{30, -5, 0}, {30, 15, 0}}));
    EXPECT_EQ(ids.size(), 2u);
    // A zigzag over the lines meets each many times: each comes once.
    std::vector<ObjectId> zig;
    std::vector<Point3d> fence;
    for (int i = 0; i <= 8; ++i) fence.push_back(Point3d(5 + 10 * i, i % 2 ? 15 : -5, 0));
    fence.push_back(Point3d(50, 60, 0));
    EXPECT_TRUE(Cad_Helper::SelectFence(zig, fence));
    EXPECT_EQ(zig, (std::vector<ObjectId>{l1, l2, circle}));
    // A filter chain of the caller's own.
    cad::ResBufChain circles(cad::newRbString(0, L"CIRCLE"));
    EXPECT_TRUE(Cad_Helper::SelectFenceFilter(circles.get(), ids, fence));
    EXPECT_EQ(ids, (std::vector<ObjectId>{l2, l1, circle}));
    // A fence that meets nothing, or no fence at all: false, list unchanged.
    EXPECT_FALSE(Cad_Helper::SelectFence(ids, {{200, 200, 0}, {300, 300, 0}}));
    EXPECT_FALSE(Cad_Helper::SelectFenceTypes(L"TEXT", ids, {}));
    EXPECT_EQ(ids.size(), 3u);
}

TEST_F(CadHelperEditor, SelectionSetsIdListsAndPointChains) {
    cad::SelectionSet ss;
    Cad_Helper::IdsToSelection({circle, l1, circle}, ss);
    EXPECT_EQ(ss.ids(), (std::vector<ObjectId>{circle, l1}));
    std::vector<ObjectId> ids{text};
    Cad_Helper::AddSelectionToIds(ss, ids);
    EXPECT_EQ(ids, (std::vector<ObjectId>{text, circle, l1}));
    EXPECT_TRUE(ss.empty());

    cad::ResBufChain chain = Cad_Helper::PointsToResbuf({{1, 2, 3}, {4, 5, 6}});
    ASSERT_EQ(cad::chainLength(chain.get()), 2u);
    EXPECT_EQ(chain->point, Point3d(1, 2, 3));
    EXPECT_EQ(chain->restype, 5009);
    EXPECT_EQ(chain->next->point, Point3d(4, 5, 6));
    EXPECT_EQ(Cad_Helper::PointsToResbuf({}), nullptr);
    Point3d to;
    Cad_Helper::CopyPoint3d({7, 8, 9}, to);
    EXPECT_EQ(to, Point3d(7, 8, 9));
}

TEST_F(CadHelperEditor, CopyReturnsTheOriginalsNotTheCopies) {
    std::vector<ObjectId> result;
    runAsCommand([&] { result = Cad_Helper::CopyEntities({l1, circle}, {0, 0, 0}, {0, 100, 0}); });
    EXPECT_EQ(result, (std::vector<ObjectId>{l1, circle}));
    const std::vector<ObjectId> ms = modelSpace();
    ASSERT_EQ(ms.size(), 6u);
    EXPECT_EQ(read<cad::Line>(ms[4])->startPoint(), Point3d(0, 100, 0));
    EXPECT_EQ(read<cad::Circle>(ms[5])->center(), Point3d(50, 150, 0));
    EXPECT_EQ(read<cad::Line>(l1)->startPoint(), Point3d(0, 0, 0));
    // Outside a command the host refuses the call: nothing is returned.
    EXPECT_TRUE(Cad_Helper::CopyEntities({l1}, {0, 0, 0}, {0, 100, 0}).empty());
    EXPECT_EQ(modelSpace().size(), 6u);
}

TEST_F(CadHelperEditor, SystemVariables) {
    short echo = -1;
    Cad_Helper::GetShortVar(L"CMDECHO", echo);
    EXPECT_EQ(echo, 1);
    EXPECT_TRUE(Cad_Helper::SetShortVar(L"cmdecho", 0));
    Cad_Helper::GetShortVar(L"CMDECHO", echo);
    EXPECT_EQ(echo, 0);
    EXPECT_FALSE(Cad_Helper::SetShortVar(L"CMDECHO", 7));
    EXPECT_FALSE(Cad_Helper::SetShortVar(L"NOSUCHVAR", 1));
    short untouched = 42;
    Cad_Helper::GetShortVar(L"NOSUCHVAR", untouched);
    EXPECT_EQ(untouched, 42);

    double size = 0;
    EXPECT_EQ(Cad_Helper::GetRealVar(L"VIEWSIZE", size), Status::ok);
    EXPECT_DOUBLE_EQ(size, 400);
    EXPECT_EQ(Cad_Helper::GetRealVar(L"NOSUCHVAR", size), Status::keyNotFound);

    // Texts of any length come back whole: no caller's buffer to overrun.
    const std::wstring longText(600, L'工');
    ASSERT_EQ(cad::setVar(L"WSCURRENT", longText), Status::ok);
    EXPECT_EQ(Cad_Helper::GetStringVar(L"WSCURRENT"), longText);
    EXPECT_EQ(Cad_Helper::GetStringVar(L"NOSUCHVAR"), L"");
}

TEST_F(CadHelperEditor, DrawingTitleDropsTheExtensionAfterTheLastDot) {
    EXPECT_EQ(Cad_Helper::GetDrawingTitle(), L"Drawing1");
    ASSERT_EQ(os::createFolders(L"C:\\Dwg"), os::Status::ok);
    struct Case {
        std::wstring file, title;
    };
    const Case cases[] = {
        {L"plan.v2.dxf", L"plan.v2"},
        {L"plan", L"plan"},
        {L".dxf", L".dxf"},
        {L"总图.dxf", L"总图"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(cad::docManager().saveDocumentAs(doc_, L"C:\\Dwg\\" + c.file), Status::ok) << c.title;
        EXPECT_EQ(Cad_Helper::GetDrawingTitle(), c.title);
    }
}
