// Sorting frames found by frame definition: the comparison of drawing
// numbers, the sort by priority and number, the sort by position space by
// space, and the markers numbered in list order while the finding numbers
// stay.

#include "frames/name_sort.h"

#include "cad/layout.h"

#include "frames_support.h"

#include <memory>
#include <vector>

namespace framestest {
namespace {

class NameSortTest : public FramesTest {
protected:
    // A record found as the serial-th frame, with a numbered marker of its own.
    void addFrame(int serial, const std::wstring& number, int priority = 1, Point2d at = {0, 0},
                  ObjectId space = {}) {
        auto r = std::make_unique<Plot_Drawing2>();
        r->Serial = serial;
        r->FieldText[0] = number;
        if (priority >= 0) {
            auto def = std::make_shared<TK_Customization>();
            def->SortPriority = priority;
            r->Definition = def;
        }
        r->SpaceId = space;
        r->MinPoint = at;
        r->MaxPoint = {at.x + 841, at.y + 594};
        r->MarkerId = add(Frame_NewMarker(r->MinPoint, r->MaxPoint, serial, false));
        frames_.push_back(std::move(r));
    }
    std::vector<int> serials() const {
        std::vector<int> out;
        for (const auto& r : frames_) out.push_back(r->Serial);
        return out;
    }
    std::vector<std::wstring> numbers() const {
        std::vector<std::wstring> out;
        for (const auto& r : frames_) out.push_back(r->FieldText[0]);
        return out;
    }
    std::vector<int> markerNumbers() const {
        std::vector<int> out;
        for (const auto& r : frames_) {
            ObjectPtr<Temp_PlotRec> m(r->MarkerId, OpenMode::forRead);
            out.push_back(m ? m->SerialNo : -1);
        }
        return out;
    }
    ObjectId layoutSpace(const std::wstring& name) {
        ObjectId layoutId, blockId;
        EXPECT_EQ(db_->createLayout(name, layoutId, blockId), cad::Status::ok);
        return blockId;
    }
    void TearDown() override {
        frames_.clear();
        FramesTest::TearDown();
    }

    Name_FrameList frames_;
};

TEST(NameCompareNumbers, TrailingNumbersDecideOnlyAfterTheSameText) {
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool after;
    } cases[] = {
        {L"S-10", L"S-2", true}, {L"S-2", L"S-10", false}, {L"2-1", L"10-1", true},  {L"10-1", L"2-1", false},
        {L"s-1", L"S-1", true},  {L"S-1", L"s-1", false},  {L"S-01", L"S-1", false}, {L"S-1", L"S-01", false},
        {L"A9", L"A1B", true},   {L"A10", L"A9", true},    {L"A1B", L"A10", true},   {L"", L"A", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Name_CompareNumbers(c.a, c.b), c.after) << c.a << " " << c.b;
}

TEST_F(NameSortTest, ByNumberWithinEachPriorityNumberedFramesFirst) {
    struct Frame {
        const wchar_t* number;
        int priority;
    };
    struct Case {
        std::vector<Frame> frames;
        std::vector<int> sorted; // finding numbers in the sorted order
    } cases[] = {
        {{{L"S-2", 1}, {L"S-10", 1}, {L"S-1", 1}}, {3, 1, 2}},
        {{{L"2-1", 1}, {L"10-1", 1}}, {2, 1}},
        {{{L"s-1", 1}, {L"S-1", 1}}, {2, 1}},
        // Unnumbered frames follow the numbered ones of their priority in
        // their order; an unnumbered frame of priority 0 comes first.
        {{{L"", 1}, {L"S-2", 1}, {L"", 1}, {L"S-1", 1}, {L"", 0}}, {5, 4, 2, 1, 3}},
        // Priorities outside 0-8 and frames without a definition come last.
        {{{L"A", -1}, {L"B", 9}, {L"C", 8}, {L"D", 0}}, {4, 3, 1, 2}},
        // A comparison that is not transitive: the neighbour sort's result.
        {{{L"A10", 1}, {L"A9", 1}, {L"A1B", 1}}, {2, 1, 3}},
        {{{L"A1B", 1}, {L"A10", 1}, {L"A9", 1}}, {2, 1, 3}},
    };
    for (const Case& c : cases) {
        frames_.clear();
        int serial = 0;
        for (const Frame& f : c.frames) addFrame(++serial, f.number, f.priority);
        Name_SortByNumber(frames_);
        EXPECT_EQ(serials(), c.sorted) << c.frames[0].number;
        std::vector<int> positions(c.sorted.size());
        for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = int(i + 1);
        EXPECT_EQ(markerNumbers(), positions);
    }
    EXPECT_EQ(numbers(), (std::vector<std::wstring>{L"A10", L"A1B", L"A9"}));
}

TEST_F(NameSortTest, ByPositionSpacesComeInTheOrderOfTheirFirstFrameAndOrder9RestoresTheFindingOrder) {
    const ObjectId model = db_->modelSpaceId();
    const ObjectId sheet1 = layoutSpace(L"Sheet1");
    const ObjectId sheet2 = layoutSpace(L"Sheet2");
    // Found in this order; order 1 takes rows from the top, left to right.
    addFrame(1, L"L1-right", 1, {1000, 0}, sheet1);
    addFrame(2, L"M-lower", 1, {0, 0}, model);
    addFrame(3, L"L2", 1, {0, 0}, sheet2);
    addFrame(4, L"M-upper", 1, {0, 1000}, model);
    addFrame(5, L"L1-left", 1, {0, 0}, sheet1);
    addFrame(6, L"selected", 1, {5000, 5000}, ObjectId());
    Name_SortByPosition(frames_, 1);
    EXPECT_EQ(numbers(), (std::vector<std::wstring>{L"L1-left", L"L1-right", L"M-upper", L"M-lower", L"L2",
                                                    L"selected"}));
    EXPECT_EQ(markerNumbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(serials(), (std::vector<int>{5, 1, 4, 2, 3, 6}));

    Name_SortByPosition(frames_, 9);
    EXPECT_EQ(serials(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(markerNumbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(NameSortTest, SortFramesSortsByNumberUnlessByPositionOnly) {
    addFrame(1, L"S-3", 1, {0, 0});
    addFrame(2, L"S-1", 1, {1000, 0});
    addFrame(3, L"", 0, {2000, 0});
    // Order 2 is rows from the top, right to left.
    Name_SortFrames(frames_, true, 2);
    EXPECT_EQ(serials(), (std::vector<int>{3, 2, 1}));
    Name_SortFrames(frames_, false, 2);
    EXPECT_EQ(serials(), (std::vector<int>{3, 2, 1}));
    frames_[0]->Definition = nullptr; // no priority: last
    Name_SortFrames(frames_, false, 9);
    EXPECT_EQ(serials(), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(markerNumbers(), (std::vector<int>{1, 2, 3}));
}

} // namespace
} // namespace framestest
