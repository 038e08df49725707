// The search entry: the selection prompt and its filter, picked geometry,
// the traversal chooser in model and paper space, the traversal order of
// layouts, the largest frame, cancelling, and the layout current afterwards.

#include "support/plugin_resources.h"
#include "frames/frame_search.h"

#include "core/app_resources.h"
#include "core/config.h"
#include "core/ui_options.h"
#include "core/ui_progress.h"

#include "cad/command_line.h"
#include "cad/dictionary.h"
#include "cad/layout.h"
#include "cad/plot_settings.h"
#include "cad/sysvars.h"
#include "cad/text.h"
#include "ui/resources.h"
#include "ui/user.h"
#include "ui/wnd.h"

#include "search_support.h"

#include <map>
#include <optional>

namespace searchtest {
namespace {

const std::wstring kNothingFound = L"未选择到矩形或图块！！！";

// Answers the traversal chooser with a fixed entry (nothing: as Esc) and
// keeps what it was offered.
class ChoosingUser : public ui::User {
public:
    std::optional<int> choose(const ui::ChooserRequest& request) override {
        Requests.push_back(request);
        return Answer;
    }
    std::optional<int> Answer;
    std::vector<ui::ChooserRequest> Requests;
};

// Notes the progress window while the search appends its markers.
class ProgressWatch : public cad::DatabaseReactor {
public:
    void objectAppended(const cad::Database*, const cad::DbObject*) override {
        if (!App_ProgressWnd) {
            Seen.push_back(L"none");
            return;
        }
        Seen.push_back(App_ProgressWnd->getWindowText() + L" " + std::to_wstring(App_ProgressWnd->m_Bar.Upper) +
                       L" " + std::to_wstring(App_ProgressWnd->m_Bar.TextMode));
    }
    std::vector<std::wstring> Seen;
};

class FindFramesTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(testsupport::attachPluginResources());
        user_ = std::make_shared<ChoosingUser>();
        ui::setUser(user_);
        saved_ = ZUzuz_Config;
        ZUzuz_Config.LooseLineFrames = 0;
        ZUzuz_Config.AllBlocksAreFrames = 0;
        ZUzuz_Config.OutlinedBlocksOnly = 1;
        ZUzuz_Config.ExcludeBlankFrames = 0;
        cad::clearCommandLineText();
    }
    void TearDown() override {
        list_.reset();
        ZUzuz_Config = saved_;
        testsupport::detachPluginResources();
        SearchTest::TearDown();
    }

    // The person types these lines from now on.
    static void type(std::vector<std::wstring> lines) {
        cad::setUserInput(std::make_shared<cad::ScriptInput>(std::move(lines)));
    }
    // Enter at the prompt, then the chooser's entry (nothing: cancel).
    bool traverse(std::optional<int> entry) {
        type({L""});
        user_->Answer = entry;
        return list_->FindFrames();
    }
    // A new layout's block; its tab order is set when given.
    ObjectId newLayout(const std::wstring& name, std::optional<int> tab = std::nullopt) {
        ObjectId layoutId, blockId;
        EXPECT_EQ(db_->createLayout(name, layoutId, blockId), cad::Status::ok);
        if (tab) {
            ObjectPtr<cad::Layout> layout(layoutId, OpenMode::forWrite);
            EXPECT_EQ(layout->setTabOrder(*tab), cad::Status::ok);
        }
        return blockId;
    }
    ObjectId layoutBlock(const std::wstring& name) {
        ObjectPtr<cad::Layout> layout(db_->findLayoutNamed(name), OpenMode::forRead);
        return layout ? layout->getBlockTableRecordId() : ObjectId();
    }
    ObjectId rectIn(ObjectId space, double x1, double y1, double x2, double y2) {
        return add(lwpoly({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, true), space);
    }
    std::vector<ObjectId> spacesFound() const {
        std::vector<ObjectId> out;
        for (const auto& f : list_->AllFrames) out.push_back(f->SpaceId);
        return out;
    }
    std::vector<ObjectId> sourcesFound() const {
        std::vector<ObjectId> out;
        for (const auto& f : list_->AllFrames) out.push_back(f->SourceIds[0]);
        return out;
    }
    static bool exists(ObjectId id) {
        ObjectPtr<cad::Entity> e(id, OpenMode::forRead);
        return bool(e);
    }
    static std::wstring currentLayout() { return cad::layoutManager().getActiveLayoutName(); }
    static bool printed(const std::wstring& text) {
        return cad::commandLineText().find(text) != std::wstring::npos;
    }

    std::shared_ptr<ChoosingUser> user_;
    std::unique_ptr<Plot_List1> list_ = std::make_unique<Plot_List1>();
    class ZUzuz_Config saved_;
};

TEST_F(FindFramesTest, PromptFiltersFourTypesAndTellsEnterFromCancel) {
    // Everything inside the view, which is what a window selects from.
    const ObjectId poly = rect(10, 10, 200, 150);
    const ObjectId ln = line(220, 10, 300, 10);
    add(new cad::Circle(Point3d(250, 100, 0), cad::Vector3d::zAxis(), 10));
    add(new cad::Text(Point3d(330, 50, 0), L"注", {}, 5.0));
    const ObjectId def = block(L"B");
    add(new cad::Line(Point3d(0, 0, 0), Point3d(20, 20, 0)), def);
    const ObjectId ref = reference(def, {350, 200, 0});
    std::vector<ObjectId> ids{ln};

    // A window around everything keeps the line, polylines and references
    // ("insert" in lower case matches too), in drawing order.
    type({L"5,5", L"415,290", L""});
    EXPECT_EQ(Frame_PromptGeometry(L"\nPick: ", L"LINE", L"LWPOLYLINE", L"POLYLINE", L"insert", ids),
              Frame_PromptPicked);
    EXPECT_EQ(ids, (std::vector<ObjectId>{poly, ln, ref}));
    EXPECT_TRUE(printed(L"Pick: "));

    struct Case {
        const char* name;
        std::vector<std::wstring> input;
        int result;
    };
    for (const Case& c : {Case{"enter", {L""}, Frame_PromptEnter}, Case{"escape", {L"^C"}, Frame_PromptNone},
                          // Only a circle in the window: nothing passes the filter,
                          // which the host reports as an empty selection.
                          Case{"filtered out", {L"235,85", L"265,115", L""}, Frame_PromptEnter}}) {
        SCOPED_TRACE(c.name);
        ids = {ln};
        type(c.input);
        EXPECT_EQ(Frame_PromptGeometry(L"\nPick: ", L"LINE", L"LWPOLYLINE", L"POLYLINE", L"insert", ids), c.result);
        EXPECT_TRUE(ids.empty());
    }
}

TEST_F(FindFramesTest, PickedFramesHaveNoSpaceAndFollowPickOrder) {
    const ObjectId a = rect(0, 0, 420, 297);
    const ObjectId b = rect(1000, 0, 1841, 594);
    const ObjectId c = rect(2000, 0, 2297, 420);
    rect(3000, 0, 3420, 297); // not picked
    // Picks on the edges: c, then a, then b.
    type({L"2100,0", L"0,100", L"1500,0", L""});
    ProgressWatch watch;
    db_->addReactor(&watch);
    EXPECT_TRUE(list_->FindFrames());
    db_->removeReactor(&watch);
    EXPECT_EQ(watch.Seen, std::vector<std::wstring>(3, L"计算图框............ 10 1"));
    EXPECT_EQ(user_->Requests.size(), 0u); // no chooser
    ASSERT_EQ(list_->AllFrames.size(), 3u);
    for (const auto& f : list_->AllFrames) {
        EXPECT_TRUE(f->SpaceId.isNull());
        EXPECT_TRUE(exists(f->MarkerId));
        const int expected = f->SourceIds[0] == c ? 0 : f->SourceIds[0] == a ? 1 : f->SourceIds[0] == b ? 2 : -9;
        EXPECT_EQ(f->SelectionIndex, expected);
    }
    EXPECT_EQ(list_->MaxFrameWidth, 841);
    EXPECT_EQ(list_->MaxFrameHeight, 594);
    EXPECT_EQ(currentLayout(), L"Model");
    EXPECT_EQ(App_ProgressWnd, nullptr);
    EXPECT_FALSE(printed(kNothingFound));
    // Numbered by finding order, the picked frames come in pick order.
    list_->FilterBySize();
    list_->SortFrames(9);
    EXPECT_EQ(list_->KeptFrames[0]->SourceIds[0], c);
    EXPECT_EQ(list_->KeptFrames[2]->SourceIds[0], b);
}

TEST_F(FindFramesTest, ChooserOffersSpacesByCurrentSpace) {
    const ObjectId layout1 = layoutBlock(L"Layout1");
    const ObjectId modelFrame = rect(0, 0, 420, 297);
    const ObjectId paperFrame = rectIn(layout1, 0, 0, 297, 210);
    struct Case {
        const char* name;
        bool paper;
        int entry;
        std::vector<std::wstring> items;
        int proposed;
        std::vector<ObjectId> found;
    };
    const std::vector<std::wstring> modelItems{L"当前模型", L"所有布局", L"布局+模型"};
    const std::vector<std::wstring> paperItems{L"模型空间", L"所有布局", L"布局+模型", L"当前布局"};
    const Case cases[] = {
        {"model: current model", false, 0, modelItems, 0, {modelFrame}},
        {"model: all layouts", false, 1, modelItems, 0, {paperFrame}},
        {"model: layouts and model", false, 2, modelItems, 0, {modelFrame, paperFrame}},
        {"paper: model space", true, 0, paperItems, 3, {modelFrame}},
        {"paper: layouts and model", true, 2, paperItems, 3, {modelFrame, paperFrame}},
        {"paper: current layout", true, 3, paperItems, 3, {paperFrame}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(cad::setVar(L"CTAB", c.paper ? L"Layout1" : L"Model"), cad::Status::ok);
        user_->Requests.clear();
        ProgressWatch watch;
        db_->addReactor(&watch);
        EXPECT_TRUE(traverse(c.entry));
        db_->removeReactor(&watch);
        EXPECT_EQ(watch.Seen, std::vector<std::wstring>(c.found.size(), L"计算图框............ 10 1"));
        ASSERT_EQ(user_->Requests.size(), 1u);
        const ui::ChooserRequest& rq = user_->Requests[0];
        EXPECT_EQ(rq.resourceId, Dlg_Options::IDD);
        EXPECT_EQ(rq.title, L"自动遍历");
        EXPECT_EQ(rq.items, c.items);
        EXPECT_EQ(rq.proposed, c.proposed);
        EXPECT_EQ(sourcesFound(), c.found);
        EXPECT_EQ(list_->CurrentSpaceId, c.paper ? layout1 : db_->modelSpaceId());
        // The layout current before the choice is current again.
        EXPECT_EQ(currentLayout(), c.paper ? L"Layout1" : L"Model");
        EXPECT_EQ(App_ProgressWnd, nullptr);
    }
}

TEST_F(FindFramesTest, ViewportOfALayoutCountsAsModelSpaceAndTheLayoutComesBack) {
    const ObjectId layout1 = layoutBlock(L"Layout1");
    const ObjectId modelFrame = rect(0, 0, 420, 297);
    rectIn(layout1, 0, 0, 297, 210);
    ASSERT_EQ(cad::setVar(L"CTAB", L"Layout1"), cad::Status::ok);
    ASSERT_EQ(cad::setVar(L"CVPORT", 2), cad::Status::ok); // a viewport of the layout is active
    ASSERT_TRUE(traverse(0));
    ASSERT_EQ(user_->Requests.size(), 1u);
    EXPECT_EQ(user_->Requests[0].items, (std::vector<std::wstring>{L"当前模型", L"所有布局", L"布局+模型"}));
    EXPECT_EQ(sourcesFound(), std::vector<ObjectId>{modelFrame});
    EXPECT_EQ(list_->CurrentSpaceId, db_->modelSpaceId());
    // Searching model space went to the model tab; the layout is current again.
    EXPECT_EQ(currentLayout(), L"Layout1");
}

TEST_F(FindFramesTest, LayoutsAreSearchedInTabOrderThenDictionaryOrder) {
    // Dictionary order: Model, Layout1, Zeta, Alpha; tab orders 0, 3, 1, 1.
    const ObjectId layout1 = layoutBlock(L"Layout1");
    const ObjectId zeta = newLayout(L"Zeta", 1);
    const ObjectId alpha = newLayout(L"Alpha", 1);
    {
        ObjectPtr<cad::Layout> l(db_->findLayoutNamed(L"Layout1"), OpenMode::forWrite);
        ASSERT_EQ(l->setTabOrder(3), cad::Status::ok);
    }
    const ObjectId inModel = rect(0, 0, 420, 297);
    const ObjectId inLayout1 = rectIn(layout1, 0, 0, 420, 297);
    rectIn(layout1, 500, 0, 920, 297);
    const ObjectId inZeta = rectIn(zeta, 0, 0, 420, 297);
    const ObjectId inAlpha = rectIn(alpha, 0, 0, 420, 297);
    ASSERT_EQ(cad::setVar(L"CTAB", L"Alpha"), cad::Status::ok);

    ASSERT_TRUE(traverse(2));
    EXPECT_EQ(spacesFound(), (std::vector<ObjectId>{db_->modelSpaceId(), zeta, alpha, layout1, layout1}));
    EXPECT_EQ(currentLayout(), L"Alpha");
    // The selection index is the position in the entities of the spaces
    // searched, space after space; each space is collected before its
    // markers are made.
    auto indexOf = [this] {
        std::map<ObjectId, int> index;
        for (const auto& f : list_->AllFrames) index[f->SourceIds[0]] = f->SelectionIndex;
        return index;
    };
    auto index = indexOf();
    EXPECT_EQ(index[inModel], 0);
    EXPECT_EQ(index[inZeta], 1);
    EXPECT_EQ(index[inAlpha], 2);
    EXPECT_EQ(index[inLayout1], 3);

    ASSERT_TRUE(traverse(1));
    EXPECT_EQ(spacesFound(), (std::vector<ObjectId>{zeta, alpha, layout1, layout1}));
    EXPECT_EQ(currentLayout(), L"Alpha");
    // The first search's markers went with its records: they are not counted.
    index = indexOf();
    EXPECT_EQ(index[inZeta], 0);
    EXPECT_EQ(index[inAlpha], 1);
    EXPECT_EQ(index[inLayout1], 2);
}

TEST_F(FindFramesTest, NothingFoundIsReported) {
    // Only the model layout: "all layouts" searches nothing.
    {
        ObjectPtr<cad::Dictionary> dict(db_->layoutDictionaryId(), OpenMode::forWrite);
        ASSERT_EQ(dict->remove(L"Layout1"), cad::Status::ok);
    }
    rect(0, 0, 420, 297);
    EXPECT_FALSE(traverse(1));
    EXPECT_TRUE(list_->AllFrames.empty());
    EXPECT_TRUE(printed(L"\n" + kNothingFound) || printed(kNothingFound + L"\n"));
    EXPECT_EQ(currentLayout(), L"Model");
    EXPECT_EQ(App_ProgressWnd, nullptr);
    // Picked geometry that holds no frame.
    cad::clearCommandLineText();
    line(0, 500, 100, 500);
    type({L"50,500", L""});
    EXPECT_FALSE(list_->FindFrames());
    EXPECT_TRUE(printed(kNothingFound));
}

TEST_F(FindFramesTest, LargestFrameIsTheFirstOfEqualAreasTruncated) {
    // 512 x 256 and 256 x 512 have exactly equal areas in the comparison.
    rect(0, 0, 512, 256);
    rect(1000, 0, 1256, 512);
    rect(2000, 0, 2100, 100);
    ASSERT_TRUE(traverse(0));
    ASSERT_EQ(list_->AllFrames.size(), 3u);
    const Plot_Drawing1* first = nullptr;
    for (const auto& f : list_->AllFrames)
        if (f->Width * f->Height == 512.0 * 256.0) {
            first = f.get();
            break;
        }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list_->MaxFrameWidth, int(first->Width));
    EXPECT_EQ(list_->MaxFrameHeight, int(first->Height));

    // Fractions are cut off; the search starts from zero again.
    rect(5000, 0, 5841.9, 1594.6);
    ASSERT_TRUE(traverse(0));
    EXPECT_EQ(list_->MaxFrameWidth, 841);
    EXPECT_EQ(list_->MaxFrameHeight, 1594);
}

TEST_F(FindFramesTest, CancelEndsWithAnEmptyListAndNoMessage) {
    struct Case {
        const char* name;
        std::vector<std::wstring> input;
        std::optional<int> entry;
        std::size_t chooserShown;
    };
    rect(0, 0, 420, 297);
    for (const Case& c : {Case{"escape at the prompt", {L"^C"}, 0, 0},
                          Case{"chooser cancelled", {L""}, std::nullopt, 1}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(traverse(0));
        ASSERT_EQ(list_->AllFrames.size(), 1u);
        const ObjectId marker = list_->AllFrames[0]->MarkerId;
        cad::clearCommandLineText();
        user_->Requests.clear();
        type(c.input);
        user_->Answer = c.entry;
        EXPECT_FALSE(list_->FindFrames());
        EXPECT_EQ(user_->Requests.size(), c.chooserShown);
        EXPECT_TRUE(list_->AllFrames.empty());
        EXPECT_FALSE(exists(marker));
        EXPECT_EQ(list_->MaxFrameWidth, 0);
        EXPECT_EQ(list_->MaxFrameHeight, 0);
        EXPECT_FALSE(printed(kNothingFound));
    }
}

} // namespace
} // namespace searchtest
