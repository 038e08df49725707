// The search by frame definition: matching block names, dropping frames
// inside others, numbering, the traversal of layouts, the empty library, the
// prompt, and reading the title blocks of the kept frames only.

#include "frames/plot_list2.h"

#include "cad/commands.h"
#include "cad/document.h"
#include "cad/layout.h"
#include "cad/plot_settings.h"
#include "cad/sysvars.h"

#include "definition_support.h"

#include <algorithm>
#include <set>

namespace framestest {
namespace {

// Searches frames in the fixture's drawing and reports what the found records hold.
class DefinitionSearchTest : public DefinitionTest {
protected:
    // Enter at the prompt, then the chooser's entry (nothing: cancel).
    bool traverse(std::optional<int> entry) {
        // Enter at the selection prompt starts the traversal, which asks the chooser.
        type({L""});
        // The chooser takes this entry: 0 is the current model, 1 all layouts, and nothing behaves
        // like Esc.
        user_->Answer = entry;
        return list_->FindFrames();
    }
    std::vector<ObjectId> refsFound() const {
        std::vector<ObjectId> out;
        for (const auto& f : list_->Frames) out.push_back(f->BlockRefId);
        return out;
    }
    std::vector<ObjectId> spacesFound() const {
        std::vector<ObjectId> out;
        for (const auto& f : list_->Frames) out.push_back(f->SpaceId);
        return out;
    }
    ObjectId newLayout(const std::wstring& name, int tab) {
        ObjectId layoutId, blockId;
        EXPECT_EQ(db_->createLayout(name, layoutId, blockId), cad::Status::ok);
        ObjectPtr<cad::Layout> layout(layoutId, OpenMode::forWrite);
        EXPECT_EQ(layout->setTabOrder(tab), cad::Status::ok);
        return blockId;
    }
    // Counts the entities of `space` that open as Temp_PlotRec, that is, the markers the search
    // left.
    static int markerCount(cad::Database* db, ObjectId space) {
        ObjectPtr<cad::BlockTableRecord> rec(space, OpenMode::forRead);
        int n = 0;
        for (ObjectId id : rec->entityIds()) {
            ObjectPtr<Temp_PlotRec> m(id, OpenMode::forRead);
            if (m) ++n;
        }
        (void)db;
        return n;
    }
};

TEST_F(DefinitionSearchTest, NamesMatchWithoutCaseAndDynamicFramesByTheirDefinitionsName) {
    // Block names are unique without case in a drawing: here the block is
    // frame_a1; every other test matches FRAME_A1 references to FRAME_A1.
    const auto def = define(L"FRAME_A1");
    const ObjectId lower = frameBlock(L"frame_a1");
    const ObjectId dynamicDef = frameBlock(L"DYN_A1");
    // The anonymous *U8 block is larger than DYN_A1, and its extended data names DYN_A1 by handle.
    const ObjectId anon = anonymousOf(dynamicDef, L"*U8", 470.5, 317);
    const ObjectId other = frameBlock(L"FRAME_A2");

    const ObjectId a = insert(lower, {0, 0, 0});
    // Half scale still matches, because matching goes by block name and not by size.
    const ObjectId b = insert(lower, {1000, 0, 0}, 0.5);
    const ObjectId c = insert(anon, {3000, 0, 0});
    insert(other, {5000, 0, 0});
    add(new cad::Line(Point3d(0, -500, 0), Point3d(10, -500, 0)));

    // Model space only, called directly, so neither the prompt nor the chooser is involved.
    list_->MatchBlocks(modelSpace(), db_->modelSpaceId());
    // c is absent because no definition names DYN_A1 yet; the FRAME_A2 reference and the line
    // match nothing.
    EXPECT_EQ(refsFound(), (std::vector<ObjectId>{a, b}));
    EXPECT_EQ(list_->Frames[1]->Definition, def);
    EXPECT_EQ(list_->Frames[1]->SpaceId, db_->modelSpaceId());

    // The anonymous block's own name is never compared; its dynamic
    // definition's is. Of two definitions equal without case the first counts.
    list_->Frames.clear();
    define(L"*u8");
    const auto dynamic = define(L"dyn_a1");
    define(L"DYN_a1");
    list_->MatchBlocks(modelSpace(), db_->modelSpaceId());
    // Results come in insertion order.
    EXPECT_EQ(refsFound(), (std::vector<ObjectId>{a, b, c}));
    EXPECT_EQ(list_->Frames[2]->Definition, dynamic);
}

TEST_F(DefinitionSearchTest, FramesInsideOrOnOthersAreDroppedAndTheRestNumbered) {
    define(L"FRAME_A1");
    define(L"FRAME_A3");
    const ObjectId a1 = frameBlock(L"FRAME_A1");
    const ObjectId a3 = frameBlock(L"FRAME_A3", 210, 148.5);
    const ObjectId first = insert(a1, {0, 0, 0});
    const ObjectId detail = insert(a3, {100, 50, 0}); // inside the first
    // Of the two equal frames, the later one is kept, and first is dropped as lying on it.
    const ObjectId twin = insert(a1, {0, 0, 0});      // exactly over the first
    const ObjectId apart = insert(a3, {2000, 0, 0});
    (void)first;
    (void)detail;

    // Entry 0 searches the current model.
    ASSERT_TRUE(traverse(0));
    ASSERT_EQ(user_->Choosers.size(), 1u);
    EXPECT_EQ(user_->Choosers[0].title, L"自动遍历");
    EXPECT_EQ(user_->Choosers[0].items, (std::vector<std::wstring>{L"当前模型", L"所有布局", L"布局+模型"}));
    EXPECT_EQ(refsFound(), (std::vector<ObjectId>{twin, apart}));
    // Serials count only the frames kept, from 1.
    EXPECT_EQ(list_->Frames[0]->Serial, 1);
    EXPECT_EQ(list_->Frames[1]->Serial, 2);
    // The dropped frames' markers went with them.
    EXPECT_EQ(markerCount(db_, db_->modelSpaceId()), 2);

    // A search again starts from an empty list; its markers replace the first's.
    ASSERT_TRUE(traverse(0));
    // Two frames rather than four, because the earlier results were cleared first.
    EXPECT_EQ(list_->Frames.size(), 2u);
    EXPECT_EQ(markerCount(db_, db_->modelSpaceId()), 2);
}

TEST_F(DefinitionSearchTest, OnlyTheKeptFramesReadTheirTitleBlocks) {
    define(L"FRAME_A1");
    const ObjectId a1 = frameBlock(L"FRAME_A1");
    // At scale 2, outer encloses inner, which is then dropped.
    const ObjectId outer = insert(a1, {0, 0, 0}, 2.0);
    const ObjectId inner = insert(a1, {0, 0, 0});
    std::vector<ObjectId> read;
    Frame_TitleBlockSteps& steps = Frame_TitleBlockStepsInstance();
    // The stub hands back "F" plus the field number, so the stored slot of field n is n-1: field 6
    // lands in FieldText[5].
    steps.ReadField = [&](Plot_Drawing2& record, int field, std::vector<ObjectId>& ids) {
        ids.assign(1, record.BlockRefId);
        if (field == 1) read.push_back(record.BlockRefId);
        return std::wstring(L"F") + std::to_wstring(field);
    };
    steps.ComposeFileName = [](Plot_Drawing2& record) { record.ComposedName = record.FieldText[0]; };
    list_->MatchBlocks(modelSpace(), db_->modelSpaceId());
    // Empties the steps right after the search, so the lambda holding a reference to the local
    // `read` is not called again.
    steps = Frame_TitleBlockSteps();
    (void)inner;
    // inner was dropped before any title block was read.
    EXPECT_EQ(read, (std::vector<ObjectId>{outer}));
    ASSERT_EQ(list_->Frames.size(), 1u);
    EXPECT_EQ(list_->Frames[0]->FieldText[5], L"F6");
    EXPECT_EQ(list_->Frames[0]->FieldIds[5], (std::vector<ObjectId>{outer}));
    EXPECT_EQ(list_->Frames[0]->ComposedName, L"F1");
}

TEST_F(DefinitionSearchTest, AllLayoutsFromModelSpaceSearchTheLayoutsInTabOrderAndNotModelSpace) {
    define(L"FRAME_A1");
    const ObjectId a1 = frameBlock(L"FRAME_A1");
    // Dictionary order: Model, Layout1, Zeta, Alpha; tab orders 0, 3, 1, 1.
    ObjectId layout1;
    {
        ObjectPtr<cad::Layout> l(db_->findLayoutNamed(L"Layout1"), OpenMode::forWrite);
        ASSERT_EQ(l->setTabOrder(3), cad::Status::ok);
        layout1 = l->getBlockTableRecordId();
    }
    const ObjectId zeta = newLayout(L"Zeta", 1);
    const ObjectId alpha = newLayout(L"Alpha", 1);
    insert(a1, {0, 0, 0});
    const ObjectId inLayout1 = insert(a1, {0, 0, 0}, 1.0, 0.0, layout1);
    const ObjectId inZeta = insert(a1, {0, 0, 0}, 1.0, 0.0, zeta);
    const ObjectId inAlpha = insert(a1, {0, 0, 0}, 1.0, 0.0, alpha);

    ASSERT_TRUE(traverse(1));
    // The model-space frame is not searched; layouts come by tab order.
    EXPECT_EQ(refsFound(), (std::vector<ObjectId>{inZeta, inAlpha, inLayout1}));
    EXPECT_EQ(spacesFound(), (std::vector<ObjectId>{zeta, alpha, layout1}));
    // The search returns to model space after visiting the layouts.
    EXPECT_EQ(list_->CurrentSpaceId, db_->modelSpaceId());
    EXPECT_EQ(cad::layoutManager().getActiveLayoutName(), L"Model");
    // Each marker is in its frame's layout.
    for (const auto& f : list_->Frames) {
        ObjectPtr<Temp_PlotRec> m(f->MarkerId, OpenMode::forRead);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->blockId(), f->SpaceId);
    }
}

TEST_F(DefinitionSearchTest, AnEmptyLibraryOpensTheLibraryManagerInstead) {
    int managerRuns = 0;
    // A captureless lambda reaches the counter through this static pointer.
    static int* runs = nullptr;
    runs = &managerRuns;
    cad::commandStack().addCommand(L"TEST_LIBRARY_GROUP", L"KX_RodozAzad_3", L"KX_RodozAzad_3", 0,
                                   [] { ++*runs; });
    // With no definitions, nothing is searched: one information box is shown and the manager
    // command is queued.
    EXPECT_FALSE(list_->FindFrames());
    ASSERT_EQ(user_->Boxes.size(), 1u);
    EXPECT_EQ(user_->Boxes[0].text, L"图框信息库为空 !\n\n请先在 < 图框信息库管理 > 中进行图框信息录入 !");
    EXPECT_EQ(user_->Boxes[0].caption, L"Korvix");
    EXPECT_EQ(user_->Boxes[0].type & ui::MB_ICONINFORMATION, unsigned(ui::MB_ICONINFORMATION));
    EXPECT_TRUE(user_->Choosers.empty());
    // Runs the queued input, which calls the registered manager command once.
    cad::runQueuedInput();
    EXPECT_EQ(managerRuns, 1);
    cad::commandStack().removeGroup(L"TEST_LIBRARY_GROUP");
}

TEST_F(DefinitionSearchTest, PicksTakeBlockReferencesOnlyAndNothingMatchedIsReported) {
    define(L"FRAME_A1");
    const ObjectId a1 = frameBlock(L"FRAME_A1");
    const ObjectId ref = insert(a1, {0, 0, 0});
    // The pick at 0,297 hits both the reference and this rectangle, and only the reference is
    // taken.
    addRect(-420.5, -297, 420.5, 297); // a polyline on the frame's edge is not picked
    const ObjectId other = insert(frameBlock(L"OTHER"), {2000, 0, 0});

    type({L"0,297", L""});
    ASSERT_TRUE(list_->FindFrames());
    EXPECT_EQ(refsFound(), (std::vector<ObjectId>{ref}));
    // A picked frame carries no space id, unlike a traversed one.
    EXPECT_TRUE(list_->Frames[0]->SpaceId.isNull());
    EXPECT_TRUE(user_->Choosers.empty());
    EXPECT_TRUE(saw(L"选择打印范围：( 回车自动进行模型/布局遍历 )"));

    cad::clearCommandLineText();
    type({L"2000,297", L""});
    // The OTHER reference matches no definition, so the search fails and reports it.
    EXPECT_FALSE(list_->FindFrames());
    EXPECT_TRUE(list_->Frames.empty());
    EXPECT_TRUE(saw(L"\n未选择到图框！！！"));
    (void)other;

    // A cancelled chooser ends the search without a word.
    cad::clearCommandLineText();
    // Cancelling the chooser returns false without printing a message.
    EXPECT_FALSE(traverse(std::nullopt));
    EXPECT_FALSE(saw(L"未选择到图框"));
}

} // namespace
} // namespace framestest
