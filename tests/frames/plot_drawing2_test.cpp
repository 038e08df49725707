// Records of frames found by frame definition: the window and the marker,
// the stamp anchors, the marker updates, ownership of the marker and of the
// definition, and the papers of the frames.

#include "core/config.h"
#include "core/listctrl_rodozazad.h"
#include "core/reactors.h"

#include "cad/layout.h"

#include "definition_support.h"

namespace framestest {
namespace {

// Fixture that defines the frame FRAME_A1 and fetches its block and the marker layer. TearDown
// clears the plot-setting pointer and puts the marker-erase watch back to true, since individual
// tests change both.
class DefinitionRecordTest : public DefinitionTest {
protected:
    void SetUp() override {
        DefinitionTest::SetUp();
        if (HasFatalFailure()) return;
        def_ = define(L"FRAME_A1");
        block_ = frameBlock(L"FRAME_A1");
        layer_ = layer(L"Temp_PlotLayer");
    }
    void TearDown() override {
        // The papers test points this at a local variable; clearing it keeps later tests from
        // reaching a dead object.
        App_CurPlotSetting = nullptr;
        App_WatchMarkerErase = true;
        DefinitionTest::TearDown();
    }
    // A record that ties a reference to this fixture's definition. Its window and marker exist
    // only after ComputeWindow.
    std::unique_ptr<Plot_Drawing2> record(ObjectId ref) {
        auto r = std::make_unique<Plot_Drawing2>();
        r->BlockRefId = ref;
        r->Definition = def_;
        return r;
    }

    std::shared_ptr<TK_Customization> def_;
    ObjectId block_, layer_;
};

TEST_F(DefinitionRecordTest, TheWindowIsTheFramesExtentsOrItsMappedPlotRangeAndTheMarkerShowsIt) {
    // The frame is 841x594 about its insertion point; turned 90° it becomes 594 wide and 841 high.
    // That gives x 1000 − 297 = 703 and y 2000 + 420.5 = 2420.5.
    const ObjectId ref = insert(block_, {1000, 2000, 0}, 1.0, 90 * cad::kPi / 180);
    auto r = record(ref);
    // Besides the window, this creates a marker in model space on the given layer, with serial 0,
    // state 0 and the record's corner.
    ASSERT_TRUE(r->ComputeWindow(layer_, ObjectId()));
    EXPECT_NEAR(r->MinPoint.x, 703, 1e-9);
    EXPECT_NEAR(r->MaxPoint.y, 2420.5, 1e-9);
    EXPECT_NEAR(r->Width, 594, 1e-9);
    EXPECT_TRUE(r->Portrait);
    {
        ObjectPtr<Temp_PlotRec> marker(r->MarkerId, OpenMode::forRead);
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->SerialNo, 0);
        EXPECT_EQ(marker->State, 0);
        EXPECT_EQ(marker->layerId(), layer_);
        EXPECT_EQ(marker->blockId(), db_->modelSpaceId());
        EXPECT_EQ(marker->MaxPoint, r->MaxPoint);
    }
    // With a plot range, the window is the range mapped onto the frame.
    def_->PlotRange = box(-410.5, -287, 410.5, 287);
    auto mapped = record(ref);
    ASSERT_TRUE(mapped->ComputeWindow(layer_, ObjectId()));
    EXPECT_NEAR(mapped->MinPoint.x, 713, 1e-9);
    EXPECT_NEAR(mapped->Height, 821, 1e-9);

    // No reference: false, the zero window and no marker.
    auto none = record(ObjectId());
    // A null reference gives false, and the record keeps a zero window and no marker.
    EXPECT_FALSE(none->ComputeWindow(layer_, ObjectId()));
    EXPECT_EQ(none->MaxPoint, Point2d(0, 0));
    EXPECT_TRUE(none->MarkerId.isNull());
}

TEST_F(DefinitionRecordTest, WithoutAnOwnerTheMarkerGoesToTheSpaceHoldingTheFrame) {
    ObjectId layoutId, layoutBlock;
    ASSERT_EQ(db_->createLayout(L"Sheet", layoutId, layoutBlock), cad::Status::ok);
    const ObjectId ref = insert(block_, {0, 0, 0}, 1.0, 0.0, layoutBlock);
    auto r = record(ref);
    // With no owner passed, the marker goes to the layout holding the frame, even though model
    // space is current.
    ASSERT_TRUE(r->ComputeWindow(layer_, ObjectId())); // model space is current
    ObjectPtr<Temp_PlotRec> marker(r->MarkerId, OpenMode::forRead);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->blockId(), layoutBlock);
}

TEST_F(DefinitionRecordTest, StampAnchorsAreTheCentresOfTheEnteredStampRegionsOnly) {
    def_->StampRanges[0] = box(200, -250, 260, -200);
    def_->StampRanges[2] = box(-400, -290, -300, -190);
    auto r = record(insert(block_, {5000, 0, 0}));
    // ReadTitleBlock replaces this preset 3.0 with 0.
    r->Rotation = 3.0;
    ASSERT_TRUE(r->ReadTitleBlock());
    // Each anchor is the centre of its stamp range moved to the insertion point. Range 0 is
    // centred at (230, −225), giving 5230; range 2 is centred at x −350, giving 4650.
    EXPECT_NEAR(r->StampAnchor[0].x, 5230, 1e-9);
    EXPECT_NEAR(r->StampAnchor[0].y, -225, 1e-9);
    EXPECT_NEAR(r->StampAnchor[2].x, 4650, 1e-9);
    // Slots with no range keep the point that Frame_IsPointSet reports as not set.
    EXPECT_EQ(r->StampAnchor[1], Point2d(-123.123, 456.456));
    EXPECT_EQ(r->StampAnchor[3], Point2d(-123.123, 456.456));
    EXPECT_EQ(r->Rotation, 0.0);

    list_->Frames.push_back(std::move(r));
    std::array<bool, TkLib_StampCount> used{};
    // Marks each slot that holds an anchor in any frame of the list.
    list_->GetAnchorUse(used);
    EXPECT_EQ(used, (std::array<bool, TkLib_StampCount>{true, false, true, false}));

    // Without a definition nothing is read or changed.
    auto bare = record(insert(block_, {0, 0, 0}));
    bare->Definition.reset();
    bare->Rotation = 3.0;
    EXPECT_FALSE(bare->ReadTitleBlock());
    EXPECT_EQ(bare->Rotation, 3.0);
    EXPECT_FALSE(Frame_IsPointSet(bare->StampAnchor[0]));
}

TEST_F(DefinitionRecordTest, MarkerUpdatesChangeTheDrawingOnlyWhenAValueChanges) {
    auto r = record(insert(block_, {0, 0, 0}));
    ASSERT_TRUE(r->ComputeWindow(layer_, ObjectId()));
    // Sets the serial before the reactor is attached, so the repeat below changes nothing.
    r->SetMarkerState(5, -1);
    ChangeCounter counter;
    db_->addReactor(&counter);
    r->SetMarkerState(5, -1);
    // A −1 leaves that value as it is, and a value equal to the current one counts as no change.
    // Serial 5 survives both calls.
    r->SetMarkerState(-1, 0);
    EXPECT_EQ(counter.modified, 0);
    r->SetMarkerState(-1, 2);
    EXPECT_EQ(counter.modified, 1);
    // Redrawing modifies the marker even though no value changed.
    r->RedrawMarker();
    EXPECT_EQ(counter.modified, 2);
    db_->removeReactor(&counter);
    ObjectPtr<Temp_PlotRec> marker(r->MarkerId, OpenMode::forRead);
    EXPECT_EQ(marker->SerialNo, 5);
    EXPECT_EQ(marker->State, 2);
}

TEST_F(DefinitionRecordTest, DeletingARecordErasesItsMarkerAndLeavesTheCallersEraseWatchAsItWas) {
    for (bool watch : {true, false}) {
        auto r = record(insert(block_, {0, 0, 0}));
        ASSERT_TRUE(r->ComputeWindow(layer_, ObjectId()));
        const ObjectId marker = r->MarkerId;
        App_WatchMarkerErase = watch;
        // Destroying the record erases its marker, whether or not the erase watch was on.
        r.reset();
        EXPECT_EQ(App_WatchMarkerErase, watch);
        ObjectPtr<cad::Entity> gone(marker, OpenMode::forRead);
        EXPECT_FALSE(gone);
    }
}

TEST_F(DefinitionRecordTest, ARecordKeepsItsDefinitionWhenTheLibraryLetsItGo) {
    def_->StampRanges[1] = box(200, -250, 260, -200);
    auto r = record(insert(block_, {0, 0, 0}));
    const TK_Customization* held = r->Definition.get();
    ::TK_Library.Clear();
    // The record's shared pointer keeps the definition alive after both the library and the
    // fixture have released it. Its stamp range still yields anchor x 230.
    def_.reset();
    EXPECT_EQ(r->Definition.get(), held);
    EXPECT_EQ(r->Definition->BlockName, L"FRAME_A1");
    ASSERT_TRUE(r->ReadTitleBlock());
    EXPECT_NEAR(r->StampAnchor[1].x, 230, 1e-9);
}

TEST_F(DefinitionRecordTest, TheListSwitchesTheMarkerOfARowForTheBatchList) {
    ASSERT_TRUE(ListCtrl_SetFrameMarker2);
    auto r = record(insert(block_, {0, 0, 0}));
    ASSERT_TRUE(r->ComputeWindow(layer_, ObjectId()));
    const ObjectId marker = r->MarkerId;
    list_->Frames.push_back(std::move(r));
    EXPECT_TRUE(ListCtrl_SetFrameMarker2(list_.get(), 0, 1));
    // With one frame in the list, row 1 is past the end and row −1 is refused.
    EXPECT_FALSE(ListCtrl_SetFrameMarker2(list_.get(), 1, 1));
    EXPECT_FALSE(ListCtrl_SetFrameMarker2(list_.get(), -1, 1));
    ObjectPtr<Temp_PlotRec> m(marker, OpenMode::forRead);
    EXPECT_EQ(m->State, 1);
}

TEST_F(DefinitionRecordTest, PapersComeFromTheDefinitionAtScale0AndFromTheSizeAtAGivenScale) {
    auto r = record(insert(block_, {0, 0, 0}, 50.0));
    ASSERT_TRUE(r->ComputeWindow(layer_, ObjectId()));
    MyPaper paper;
    ASSERT_TRUE(r->ComputePaper(paper));
    // With the plot scale left at 0, the paper comes from the definition: 841x594. The scale
    // becomes 50, the scale at which this frame, inserted at 50, fills that paper.
    EXPECT_EQ(paper.LongSide, 841);
    EXPECT_EQ(paper.ShortSide, 594);
    EXPECT_NEAR(r->PlotScale, 50, 1e-9); // the scale at which the frame fills it

    auto small = record(insert(block_, {0, 0, 0}));
    ASSERT_TRUE(small->ComputeWindow(layer_, ObjectId()));
    small->PlotScale = 50;
    ASSERT_TRUE(small->ComputePaper(paper));
    // An unscaled frame at scale 50 needs 841/50 = 16.82 and 594/50 = 11.88, rounded to 17x12,
    // which is not a standard size.
    EXPECT_EQ(paper.LongSide, 17); // 841 / 50 and 594 / 50, rounded
    EXPECT_EQ(paper.ShortSide, 12);
    EXPECT_FALSE(paper.Standard);

    small->PlotScale = 0;
    small->Definition.reset();
    // At scale 0 without a definition, there is no paper to compute.
    EXPECT_FALSE(small->ComputePaper(paper));

    // The list's papers: the standard sizes and the frames' own, named.
    Dwg_PlotSetting settings;
    settings.OutputFormat = 6; // drawing files: no plotter files
    App_CurPlotSetting = &settings;
    auto lengthened = record(insert(frameBlock(L"LONG", 600, 297), {0, 0, 0}));
    lengthened->PlotScale = 1;
    ASSERT_TRUE(lengthened->ComputeWindow(layer_, ObjectId()));
    list_->Frames.push_back(std::move(r));
    list_->Frames.push_back(std::move(lengthened));
    list_->AssignPapers(true);
    EXPECT_EQ(list_->Frames[0]->PaperName, L"KX_A1");
    MyPaper own(1200, 594);
    Paper_Classify(own);
    EXPECT_EQ(list_->Frames[1]->PaperName, own.GetName());
    bool added = true;
    EXPECT_EQ(list_->AddPaperForFrame(3, list_->Frames[1].get(), false, &added),
              Paper_FindByName(list_->Papers, L"KX_A1"));
    EXPECT_FALSE(added);
    // Without a frame, no paper is given.
    EXPECT_EQ(list_->AddPaperForFrame(3, nullptr, false, &added), nullptr);
}

} // namespace
} // namespace framestest
