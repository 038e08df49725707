// The per-drawing memory of each frame's paper and copies ("PAPER_INFOR") or
// plot scale and paper ("SC_INFOR").

#include "plotset_sandbox.h"

#include "paper/paper_memo.h"

#include "frames/frame_records.h"

#include "core/rb_helpers.h"

#include "cad/dictionary.h"

namespace {

// Fixture that holds a document lock for the whole test. The lock is taken after the sandbox has
// made the new drawing and is released before the sandbox tears it down, in reverse order of
// setup.
class Memo : public PlotSetSandbox {
protected:
    void SetUp() override {
        PlotSetSandbox::SetUp();
        lock_ = std::make_unique<Layout_DocumentLock>();
    }
    void TearDown() override {
        lock_.reset();
        PlotSetSandbox::TearDown();
    }
    // A kept frame of the list with its corners and values.
    Plot_Drawing1* frame(Plot_List1& list, double x, double y, const std::wstring& paper, int copies,
                         double scale) {
        // Each frame is an 841 by 594 rectangle whose lower left corner is (x, y). A frame at x
        // 1000 therefore spans x 1000 to 1841.
        auto record = std::make_unique<Plot_Drawing1>();
        record->MinPoint = cad::Point2d(x, y);
        record->MaxPoint = cad::Point2d(x + 841, y + 594);
        record->PaperName = paper;
        record->Copies = copies;
        record->PlotScale = scale;
        // AllFrames owns the record and KeptFrames holds only its raw pointer. The pointer must be
        // taken before the move, because after std::move the unique_ptr is null.
        list.KeptFrames.push_back(record.get());
        list.AllFrames.push_back(std::move(record));
        return list.KeptFrames.back();
    }
    // The xrecord's chain of an entry, as stored.
    cad::ResBufChain stored(const std::wstring& name) {
        // The lookup has two levels: the named-objects dictionary holds a dictionary under the
        // name, and that dictionary holds the xrecord under the same name. A failed lookup at
        // either level gives an empty chain. Each dictionary is closed before the next object is
        // opened.
        cad::ObjectId entryId, recordId;
        cad::ObjectPtr<cad::Dictionary> nod(db_->namedObjectsDictionaryId(), cad::OpenMode::forRead);
        EXPECT_TRUE(nod);
        if (!nod || nod->getAt(name, entryId) != cad::Status::ok) return nullptr;
        nod.close();
        cad::ObjectPtr<cad::Dictionary> entry(entryId, cad::OpenMode::forRead);
        if (!entry || entry->getAt(name, recordId) != cad::Status::ok) return nullptr;
        entry.close();
        cad::ObjectPtr<cad::Xrecord> record(recordId, cad::OpenMode::forRead);
        return record ? record->chain() : nullptr;
    }
    // Replaces the entry's chain by another one.
    void store(const std::wstring& name, const cad::ResBuf* chain) {
        // An empty memo is written first so that both dictionary levels and the xrecord exist. Any
        // name other than L"PAPER_INFOR" goes to WriteScaleInfo.
        Paper_Memo empty;
        name == L"PAPER_INFOR" ? empty.WritePaperInfo() : empty.WriteScaleInfo();
        cad::ObjectId entryId, recordId;
        cad::ObjectPtr<cad::Dictionary> nod(db_->namedObjectsDictionaryId(), cad::OpenMode::forRead);
        ASSERT_EQ(nod->getAt(name, entryId), cad::Status::ok);
        nod.close();
        cad::ObjectPtr<cad::Dictionary> entry(entryId, cad::OpenMode::forRead);
        ASSERT_EQ(entry->getAt(name, recordId), cad::Status::ok);
        entry.close();
        cad::ObjectPtr<cad::Xrecord> record(recordId, cad::OpenMode::forWrite);
        ASSERT_EQ(record->setFromRbChain(chain), cad::Status::ok);
    }
    std::unique_ptr<Layout_DocumentLock> lock_;
};

TEST_F(Memo, CurrentFramesAreWrittenFirstThenTheStoredOnesNotFoundAgain) {
    {
        // Five stored entries: frame i has its lower left corner at x i*1000, paper KX_A<i> and
        // i+1 copies.
        Plot_List1 earlier;
        for (int i = 0; i < 5; ++i) frame(earlier, i * 1000.0, 0, L"KX_A" + std::to_wstring(i), i + 1, 0);
        Paper_Memo memo(&earlier);
        memo.WritePaperInfo();
    }
    Plot_List1 list;
    frame(list, 9000, 0, L"KX_A3", 7, 0);
    frame(list, 3000, 0, L"KX_A1_Plus_1+1-4", 2, 0); // stored as entry 3
    frame(list, 1000, 0, L"KX_A4", 9, 0);            // stored as entry 1
    Paper_Memo memo(&list);
    // Entries are matched by their corners, not by paper name. The frame at x 3000 is found as
    // entry 3 even though entry 3 was stored with KX_A3.
    ASSERT_TRUE(memo.ReadPaperInfo());
    ASSERT_EQ(memo.PaperNames.size(), 5u);
    EXPECT_TRUE(memo.Scales.empty());
    EXPECT_EQ(memo.FindFrame(*list.KeptFrames[1]), 3);
    EXPECT_EQ(memo.FindFrame(*list.KeptFrames[0]), -1);
    EXPECT_EQ(memo.Copies[1], 2);

    // The three current frames are written first, in list order. They are followed by the stored
    // entries that no current frame matched (0, 2 and 4), which gives six entries.
    memo.WritePaperInfo();
    Paper_Memo back;
    ASSERT_TRUE(back.ReadPaperInfo());
    EXPECT_EQ(back.PaperNames, (std::vector<std::wstring>{L"KX_A3", L"KX_A1_Plus_1+1-4", L"KX_A4", L"KX_A0",
                                                          L"KX_A2", L"KX_A4"}));
    EXPECT_EQ(back.Copies, (std::vector<std::int32_t>{7, 2, 9, 1, 3, 5}));
    ASSERT_EQ(back.MinCorners.size(), 6u);
    EXPECT_EQ(back.MinCorners[0].x, 9000);
    // Entry 3 is old entry 0, at x 0, so its maximum x is 0 + 841 = 841. Entry 5 is old entry 4,
    // whose minimum x is 4000.
    EXPECT_EQ(back.MaxCorners[3].x, 841);
    EXPECT_EQ(back.MinCorners[5].x, 4000);
    // The count and the version head the chain.
    cad::ResBufChain chain = stored(L"PAPER_INFOR");
    const cad::ResBuf* cur = chain.get();
    int count = 0, version = 0;
    ASSERT_TRUE(Cad_RbReadInt(cur, count) && Cad_RbReadInt(cur, version));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(version, App_Version);
}

TEST_F(Memo, EmptyPaperNamesAndZeroScalesAreNotReadBack) {
    Plot_List1 list;
    // Each of the three frames lacks one value: the first has no paper name, the second has a zero
    // scale, and the third has both.
    frame(list, 0, 0, L"", 1, 50);
    frame(list, 1000, 0, L"KX_A2", 1, 0);
    frame(list, 2000, 0, L"KX_A1", 1, 100);
    Paper_Memo memo(&list);
    memo.WritePaperInfo();
    memo.WriteScaleInfo();

    cad::ResBufChain chain = stored(L"SC_INFOR");
    const cad::ResBuf* cur = chain.get();
    int count = 0, version = 0;
    double v = 0;
    std::wstring name;
    // Each scale entry holds min x, min y, max x, max y and scale as five doubles, followed by the
    // paper name. The first entry's empty name is stored as the marker checked below.
    ASSERT_TRUE(Cad_RbReadInt(cur, count) && Cad_RbReadInt(cur, version));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(Cad_RbReadDouble(cur, v));
    ASSERT_TRUE(Cad_RbReadString(cur, name));
    EXPECT_EQ(name, L"<><");

    Paper_Memo paper, scale;
    // The paper read skips the frame with no paper name. The scale read skips the frame with a
    // zero scale and gives back the marker as an empty name. ReadScaleInfo leaves Copies empty.
    ASSERT_TRUE(paper.ReadPaperInfo());
    EXPECT_EQ(paper.PaperNames, (std::vector<std::wstring>{L"KX_A2", L"KX_A1"}));
    ASSERT_TRUE(scale.ReadScaleInfo());
    EXPECT_EQ(scale.PaperNames, (std::vector<std::wstring>{L"", L"KX_A1"}));
    EXPECT_EQ(scale.Scales, (std::vector<double>{50, 100}));
    EXPECT_TRUE(scale.Copies.empty());
}

TEST_F(Memo, ChainShorterThanItsCountIsReadUpToItsEnd) {
    cad::ResBuf* cur = nullptr;
    ASSERT_TRUE(Cad_RbAppendInt(cur, 5));
    // The chain is built right after the first node exists, so it owns the head and frees the
    // whole chain.
    cad::ResBufChain chain(cur);
    Cad_RbAppendInt(cur, App_Version);
    for (double x : {0.0, 1000.0}) {
        for (double d : {x, 0.0, x + 841, 594.0}) Cad_RbAppendDouble(cur, d);
        Cad_RbAppendDouble(cur, 25.0);
        Cad_RbAppendString(cur, L"KX_A1");
    }
    // The count says five entries, but only two full entries follow. This third entry ends after
    // two of its numbers.
    Cad_RbAppendDouble(cur, 2000.0); // a third entry cut short
    Cad_RbAppendDouble(cur, 0.0);
    store(L"SC_INFOR", chain.get());

    Paper_Memo memo;
    // Reading stops at the end of the chain and still succeeds, keeping only the complete entries.
    ASSERT_TRUE(memo.ReadScaleInfo());
    EXPECT_EQ(memo.Scales, (std::vector<double>{25.0, 25.0}));
    EXPECT_EQ(memo.MinCorners.size(), 2u);
}

TEST_F(Memo, DrawingWithoutTheEntriesReadsEmptyAndWritingCreatesThem) {
    Paper_Memo memo;
    memo.PaperNames.push_back(L"stale");
    // A failed read also empties the lists, which removes the stale name.
    EXPECT_FALSE(memo.ReadPaperInfo());
    EXPECT_FALSE(memo.ReadScaleInfo());
    EXPECT_TRUE(memo.PaperNames.empty());
    Plot_List1 list;
    frame(list, 0, 0, L"KX_A1", 3, 100);
    // Setting FrameList after construction has the same effect as passing the list to the
    // constructor.
    memo.FrameList = &list;
    memo.WriteScaleInfo();
    // The second write finds the first write's entry again for the same frame, so the record still
    // holds a single entry.
    memo.WriteScaleInfo(); // written again over the first record
    EXPECT_TRUE(memo.ReadScaleInfo());
    EXPECT_EQ(memo.Scales, (std::vector<double>{100}));
    // Writing the scale entry does not create the paper entry.
    EXPECT_FALSE(memo.ReadPaperInfo());
    // Removing an entry leaves a list shorter than the index alone.
    memo.ReadScaleInfo();
    // RemoveFrame finds the frame by its corners among the entries just read and drops them.
    // Copies has no element at that index, and the call still succeeds.
    memo.RemoveFrame(*list.KeptFrames[0]);
    EXPECT_TRUE(memo.MinCorners.empty());
    EXPECT_TRUE(memo.Copies.empty());
}

} // namespace
