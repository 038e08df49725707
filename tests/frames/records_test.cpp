// Frame records and their list: the size filter, the plot orders applied to
// the kept frames with their marker numbers, and record deletion with its
// marker and the marker-erase watch.

#include "frames_support.h"

#include "frames/frame_order.h"
#include "frames/frame_records.h"

#include "core/config.h"
#include "core/reactors.h"

#include <algorithm>

namespace framestest {
namespace {

// Fixture that builds frame records with real markers in list_ and reads the serial number and
// state back from each marker.
class RecordTest : public FramesTest {
protected:
    // Resets the two globals that tests change. App_CurPlotSetting may still point at a settings
    // object local to a finished test, and the destruction test expects the watch flag to be back
    // at true.
    void TearDown() override {
        App_CurPlotSetting = nullptr;
        App_WatchMarkerErase = true;
        FramesTest::TearDown();
    }
    // A record of the window with a marker in the space (model space by default).
    Plot_Drawing1* addFrame(double x1, double y1, double x2, double y2, ObjectId space = {}) {
        // Width, Height and Portrait come from the corners. For example, addFrame(0, 0, 841, 594)
        // gives 841 x 594 and Portrait false.
        auto record = std::make_unique<Plot_Drawing1>();
        record->MinPoint = {x1, y1};
        record->MaxPoint = {x2, y2};
        record->Width = x2 - x1;
        record->Height = y2 - y1;
        record->Portrait = record->Height > record->Width;
        record->SpaceId = space;
        // The marker goes into the given space, and its id is what serialOf and stateOf open
        // later.
        record->MarkerId = add(Frame_NewMarker(record->MinPoint, record->MaxPoint, 0, false), space);
        // AllFrames owns the record through the unique_ptr; the returned raw pointer stays valid
        // while the list keeps it.
        list_.AllFrames.push_back(std::move(record));
        return list_.AllFrames.back().get();
    }
    // Gives -100 when the marker cannot be opened, so a missing marker never reads as a real
    // serial number.
    static int serialOf(const Plot_Drawing1* record) {
        ObjectPtr<Temp_PlotRec> m(record->MarkerId, OpenMode::forRead);
        return m ? m->SerialNo : -100;
    }
    static int stateOf(const Plot_Drawing1* record) {
        ObjectPtr<Temp_PlotRec> m(record->MarkerId, OpenMode::forRead);
        return m ? m->State : -100;
    }
    // SortFrames and the size filter work on KeptFrames, so this copies all records into it in
    // creation order first.
    void keepAll() { list_.KeptFrames.clear(); for (auto& r : list_.AllFrames) list_.KeptFrames.push_back(r.get()); }

    Plot_List1 list_;
};

TEST_F(RecordTest, NewRecordHasTheDefaults) {
    Plot_Drawing1 r;
    EXPECT_EQ(r.Kind, 0);
    EXPECT_EQ(r.SelectionIndex, 0);
    EXPECT_EQ(r.BlockScale, 1.0);
    EXPECT_EQ(r.Width, 1.0);
    EXPECT_EQ(r.Height, 1.0);
    EXPECT_EQ(r.OutputName, L"1.PDF");
    EXPECT_EQ(r.PaperName, L"KX_A1");
    EXPECT_EQ(r.PlotScale, 100.0);
    EXPECT_EQ(r.Copies, 1);
    EXPECT_TRUE(r.MarkerId.isNull());
}

// The areas are 841 x 594 = 499 554, 420 x 297 = 124 740 and 841 x 297 = 249 777. The strip equals
// the threshold the comment below names and is still kept.
TEST_F(RecordTest, SizeFilterComparesAreas) {
    Plot_Drawing1* a1 = addFrame(0, 0, 841, 594);
    Plot_Drawing1* a3 = addFrame(1000, 0, 1420, 297);
    Plot_Drawing1* strip = addFrame(2000, 0, 2841, 297);
    list_.MaxFrameWidth = 841;
    list_.MaxFrameHeight = 594;
    // Every marker starts with serial 7 and state -1, so the checks below show which fields the
    // filter rewrites.
    for (auto* r : {a1, a3, strip}) r->SetMarkerState(7, -1);

    Dwg_PlotSetting settings;
    App_CurPlotSetting = &settings;
    // 50 %: c = 297, so 420 x 297 (124 740) falls below 841 x 297 and is hidden.
    settings.SizeFilterPercent = 50;
    // The return value is the number of frames kept.
    EXPECT_EQ(list_.FilterBySize(), 2);
    EXPECT_EQ(list_.KeptFrames, (std::vector<Plot_Drawing1*>{a1, strip}));
    EXPECT_EQ(stateOf(a1), Temp_PlotRecShown);
    EXPECT_EQ(stateOf(a3), Temp_PlotRecHidden);
    EXPECT_EQ(stateOf(strip), Temp_PlotRecShown);
    EXPECT_EQ(serialOf(a3), 7); // the number stays

    // 0 %: every frame is kept and shown again.
    settings.SizeFilterPercent = 0;
    EXPECT_EQ(list_.FilterBySize(), 3);
    EXPECT_EQ(stateOf(a3), Temp_PlotRecShown);

    // No settings in use: the filter is off.
    settings.SizeFilterPercent = 50;
    App_CurPlotSetting = nullptr;
    EXPECT_EQ(list_.FilterBySize(), 3);
}

TEST_F(RecordTest, RowOrdersNumberTheMarkers) {
    // The frames are made out of x order, so a passing sort cannot just be the creation order.
    Plot_Drawing1* middle = addFrame(1000, 0, 1841, 594);
    Plot_Drawing1* right = addFrame(2000, 0, 2841, 594);
    Plot_Drawing1* left = addFrame(0, 0, 841, 594);
    keepAll();
    // Order 1 puts smaller x first. Serials 1 to 3 are written to the markers in the sorted order.
    list_.SortFrames(1);
    EXPECT_EQ(list_.KeptFrames, (std::vector<Plot_Drawing1*>{left, middle, right}));
    EXPECT_EQ(serialOf(left), 1);
    EXPECT_EQ(serialOf(middle), 2);
    EXPECT_EQ(serialOf(right), 3);
    list_.SortFrames(2);
    EXPECT_EQ(list_.KeptFrames, (std::vector<Plot_Drawing1*>{right, middle, left}));
    EXPECT_EQ(serialOf(right), 1);
    EXPECT_EQ(serialOf(left), 3);
    // Orders outside 1..9 keep the list order and still number 1 ... n.
    list_.SortFrames(0);
    EXPECT_EQ(list_.KeptFrames, (std::vector<Plot_Drawing1*>{right, middle, left}));
    EXPECT_EQ(serialOf(right), 1);
}

// Builds the expected order independently: each round asks Name_PickNextFrame for one index among
// the boxes still left and removes it from all three parallel vectors.
TEST_F(RecordTest, EveryPositionOrderPicksAsTheNextBoxRuleDoes) {
    // A jittered grid of frames of three sizes; the rule asked again and
    // again over the frames left gives the order.
    std::vector<Plot_Drawing1*> frames;
    std::vector<Point3d> mins, maxs;
    for (int i = 0; i < 24; ++i) {
        // The grid has six columns with a jitter. For i = 1: x = 1000 + (37 % 11) * 15 = 1060 and
        // y = 0 + (53 % 7) * 20 = 80.
        const double x = (i % 6) * 1000.0 + (i * 37 % 11) * 15, y = (i / 6) * 700.0 + (i * 53 % 7) * 20;
        // The widths cycle 841, 594, 420 by i % 3, each with height 0.7 times the width.
        const double w = i % 3 == 0 ? 841 : i % 3 == 1 ? 594 : 420, h = w * 0.7;
        frames.push_back(addFrame(x, y, x + w, y + h));
        mins.emplace_back(x, y, 0);
        maxs.emplace_back(x + w, y + h, 0);
    }
    keepAll();
    for (int order = 1; order <= 8; ++order) {
        std::vector<Plot_Drawing1*> expected, left = frames;
        std::vector<Point3d> lo = mins, hi = maxs;
        while (!left.empty()) {
            // A negative answer is clamped to 0, so the loop always removes one frame and the
            // index stays in range.
            const auto p = std::ptrdiff_t(std::max(0, Name_PickNextFrame(lo, hi, order)));
            expected.push_back(left[std::size_t(p)]);
            left.erase(left.begin() + p);
            lo.erase(lo.begin() + p);
            hi.erase(hi.begin() + p);
        }
        // Each order starts from the same creation order, so no sort depends on the one before it.
        list_.KeptFrames = frames;
        list_.SortFrames(order);
        EXPECT_EQ(list_.KeptFrames, expected) << order;
        EXPECT_EQ(serialOf(expected.back()), 24);
    }
}

// Order 9 sorts by SelectionIndex, and the two frames tied at 2 keep their list order: 5, 2, 2, 7
// gives r[1], r[2], r[0], r[3].
TEST_F(RecordTest, SelectionOrderIsStable) {
    const int indices[] = {5, 2, 2, 7};
    std::vector<Plot_Drawing1*> r;
    for (int i = 0; i < 4; ++i) {
        r.push_back(addFrame(i * 1000.0, 0, i * 1000.0 + 841, 594));
        r.back()->SelectionIndex = indices[i];
    }
    keepAll();
    list_.SortFrames(9);
    EXPECT_EQ(list_.KeptFrames, (std::vector<Plot_Drawing1*>{r[1], r[2], r[0], r[3]}));
    EXPECT_EQ(serialOf(r[1]), 1);
    EXPECT_EQ(serialOf(r[2]), 2);
    EXPECT_EQ(serialOf(r[0]), 3);
    EXPECT_EQ(serialOf(r[3]), 4);
}

// The first frame in the list is in paper space, so all paper frames come first. Each space is
// ordered left to right, and the serials continue across spaces.
TEST_F(RecordTest, SpacesComeInTheOrderOfTheirFirstFrame) {
    ObjectId layout, paper;
    ASSERT_EQ(db_->createLayout(L"Sheet2", layout, paper), cad::Status::ok);
    Plot_Drawing1* paperRight = addFrame(500, 0, 900, 300, paper);
    Plot_Drawing1* modelRight = addFrame(1000, 0, 1841, 594);
    Plot_Drawing1* paperLeft = addFrame(0, 0, 400, 300, paper);
    Plot_Drawing1* modelLeft = addFrame(0, 0, 841, 594);
    keepAll();
    list_.SortFrames(1);
    EXPECT_EQ(list_.KeptFrames, (std::vector<Plot_Drawing1*>{paperLeft, paperRight, modelLeft, modelRight}));
    EXPECT_EQ(serialOf(modelLeft), 3);
}

// Notes the watch setting at every marker erasure.
class WatchAtErase : public cad::DatabaseReactor {
public:
    // Only erasures of Temp_PlotRec markers are noted; the flag erased is false on unerase, and
    // those calls are ignored.
    void objectErased(const cad::Database*, const cad::DbObject* obj, bool erased) override {
        if (erased && dynamic_cast<const Temp_PlotRec*>(obj)) seen.push_back(App_WatchMarkerErase);
    }
    std::vector<bool> seen;
};

TEST_F(RecordTest, DeletingARecordErasesItsMarkerWithTheWatchOff) {
    Plot_Drawing1* a = addFrame(0, 0, 841, 594);
    Plot_Drawing1* b = addFrame(1000, 0, 1841, 594);
    const ObjectId markerA = a->MarkerId, markerB = b->MarkerId;
    WatchAtErase watch;
    // The reactor is a local, so it is removed again at the end of the test.
    db_->addReactor(&watch);

    // The caller's setting comes back, whatever it was.
    App_WatchMarkerErase = false;
    list_.DeleteRecord(a);
    EXPECT_FALSE(App_WatchMarkerErase);
    EXPECT_TRUE(markerA.isErased());
    App_WatchMarkerErase = true;
    list_.DeleteRecord(b);
    EXPECT_TRUE(App_WatchMarkerErase);
    EXPECT_TRUE(markerB.isErased());
    // Both erasures saw the watch off, whatever the caller had set before each one.
    EXPECT_EQ(watch.seen, (std::vector<bool>{false, false}));
    EXPECT_TRUE(list_.AllFrames.empty());
    db_->removeReactor(&watch);
}

TEST_F(RecordTest, DeletingUnusualRecords) {
    Plot_Drawing1* kept = addFrame(0, 0, 841, 594);
    Plot_Drawing1* gone = addFrame(1000, 0, 1841, 594);
    // The user erased the marker already.
    {
        ObjectPtr<cad::Entity> m(gone->MarkerId, OpenMode::forWrite);
        ASSERT_EQ(m->erase(), cad::Status::ok);
    }
    list_.DeleteRecord(gone);
    // The record is removed even though its marker was already erased.
    EXPECT_EQ(list_.AllFrames.size(), 1u);
    // A record that is not in the list is left alone.
    Plot_Drawing1 stranger;
    list_.DeleteRecord(&stranger);
    list_.DeleteRecord(nullptr);
    EXPECT_EQ(list_.AllFrames.size(), 1u);
    EXPECT_FALSE(kept->MarkerId.isErased());
}

TEST_F(RecordTest, DestroyingTheListErasesEveryMarker) {
    std::vector<ObjectId> markers;
    {
        Plot_List1 list;
        for (int i = 0; i < 3; ++i) {
            auto record = std::make_unique<Plot_Drawing1>();
            record->MarkerId = add(Frame_NewMarker({i * 10.0, 0}, {i * 10.0 + 5, 5}, 0, false));
            markers.push_back(record->MarkerId);
            list.AllFrames.push_back(std::move(record));
        }
        // KeptFrames holds a second, non-owning pointer to one record. All three markers are still
        // expected to be erased when the list goes.
        list.KeptFrames.push_back(list.AllFrames[1].get());
        list.Papers.push_back(std::make_unique<MyPaper>());
    }
    for (ObjectId id : markers) EXPECT_TRUE(id.isErased());
    EXPECT_TRUE(modelSpace().empty());
    // The list's destructor leaves the watch flag at true, its value here.
    EXPECT_TRUE(App_WatchMarkerErase);
}

} // namespace
} // namespace framestest
