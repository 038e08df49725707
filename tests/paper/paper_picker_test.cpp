// Paper picker: lengthened families at the head of the second column, the
// mapping of a choice back to its item, and the custom-size checks.
#include "paper/paper_picker.h"

#include <gtest/gtest.h>

namespace {

// Five standard sizes, then their five lengthened families, then customCount entries C1, C2 and so
// on, so the list holds 10 + customCount items.
std::vector<std::wstring> PickerItems(int customCount) {
    std::vector<std::wstring> items = {L"A4",     L"A3",     L"A2",     L"A1",     L"A0",
                                       L"A4加长", L"A3加长", L"A2加长", L"A1加长", L"A0加长"};
    for (int i = 1; i <= customCount; ++i) items.push_back(L"C" + std::to_wstring(i));
    return items;
}

TEST(PaperPicker, TenItemsInTwoColumnsStayInOrder) {
    auto items = PickerItems(0);
    int chosen = 8;
    // Ten items give 5 rows, so the lengthened families already begin the second column and
    // neither the items nor the chosen index move.
    const int rows = Paper_MoveLengthenedItems(items, 1, chosen);
    EXPECT_EQ(rows, 5);
    EXPECT_EQ(items, PickerItems(0));
    EXPECT_EQ(chosen, 8);
    EXPECT_EQ(Paper_MapChoiceToItem(8, rows), 8);
}

TEST(PaperPicker, LengthenedFamiliesHeadTheSecondColumn) {
    auto items = PickerItems(2);
    int chosen = 8; // "A1加长" proposed
    // Twelve items need 6 rows: C1 fills the first column's last row, the families shift down one,
    // and the proposed index 8 follows its item to 9.
    const int rows = Paper_MoveLengthenedItems(items, 1, chosen);
    ASSERT_EQ(rows, 6);
    EXPECT_EQ(items, (std::vector<std::wstring>{L"A4", L"A3", L"A2", L"A1", L"A0", L"C1", L"A4加长",
                                                L"A3加长", L"A2加长", L"A1加长", L"A0加长", L"C2"}));
    EXPECT_EQ(chosen, 9);
    EXPECT_EQ(items[chosen], L"A1加长");

    // Every position maps back to the item it shows; the custom entry stays.
    const auto original = PickerItems(2);
    for (int position = 0; position < static_cast<int>(items.size()); ++position) {
        // Paper_MapChoiceToItem takes a shown position back to the index of the same item in the
        // list before the move.
        EXPECT_EQ(original[Paper_MapChoiceToItem(position, rows)], items[position]) << position;
    }
    EXPECT_EQ(Paper_MapChoiceToItem(7, rows), 6);
    // An index equal to the item count, one past the last item, is returned unchanged.
    EXPECT_EQ(Paper_MapChoiceToItem(12, rows), 12);

    // A proposed custom paper moves with its item.
    for (auto [proposed, shown] : {std::pair{10, 5}, {11, 11}, {-1, -1}, {2, 2}}) {
        auto again = PickerItems(2);
        int position = proposed;
        Paper_MoveLengthenedItems(again, 1, position);
        EXPECT_EQ(position, shown) << proposed;
    }
}

TEST(PaperPicker, ThreeColumnsAndTheCustomEntry) {
    // With three columns of 6 rows, C1 closes the first column, the families and C2 fill the
    // second, and C3 to C8 the third.
    auto items = PickerItems(8); // 18 items, 3 columns: 6 rows
    int chosen = -1;
    const int rows = Paper_MoveLengthenedItems(items, 2, chosen);
    ASSERT_EQ(rows, 6);
    EXPECT_EQ(items[6], L"A4加长");
    EXPECT_EQ(items[5], L"C1");
    EXPECT_EQ(items[11], L"C2");
    EXPECT_EQ(Paper_MapChoiceToItem(18, rows), 18);

    auto eleven = PickerItems(1);
    int none = -1;
    const int rowsOfEleven = Paper_MoveLengthenedItems(eleven, 1, none);
    // With eleven items the index one past the last maps to itself as well.
    EXPECT_EQ(Paper_MapChoiceToItem(11, rowsOfEleven), 11);
}

// The checks run in this order over both sides: a side below 1 mm (0.99 included) is refused as
// not positive, then one above 5080 is refused, then one below 50 asks for confirmation; FocusEdit
// is 880 when the first side is at fault and 879 when only the second is, and an accepted size has
// no text and focus 0.
TEST(PaperCustomSize, Checks) {
    const std::wstring notPositive = L"尺寸应大于 0 !";
    const std::wstring tooLarge = L"尺寸过大，不能超过 5080 mm (即200英寸) !";
    const std::wstring small = L"尺寸过小，小于50 mm。\n\n是否确认 ？";
    struct Case {
        double First, Second;
        Paper_CustomSizeCheck::Outcome Result;
        const std::wstring* Text;
        int Focus;
    };
    const Case cases[] = {
        {841.7, 594.9, Paper_CustomSizeCheck::Accept, nullptr, 0},
        {5080, 5080, Paper_CustomSizeCheck::Accept, nullptr, 0},
        {50, 50, Paper_CustomSizeCheck::Accept, nullptr, 0},
        {0, 100, Paper_CustomSizeCheck::Refuse, &notPositive, 880},
        {-3, 100, Paper_CustomSizeCheck::Refuse, &notPositive, 880},
        {100, 0, Paper_CustomSizeCheck::Refuse, &notPositive, 879},
        // A side that would be stored as 0 mm is refused like 0.
        {0.5, 100, Paper_CustomSizeCheck::Refuse, &notPositive, 880},
        {100, 0.99, Paper_CustomSizeCheck::Refuse, &notPositive, 879},
        {1, 1, Paper_CustomSizeCheck::AskSmall, &small, 880},
        {5080, 5081, Paper_CustomSizeCheck::Refuse, &tooLarge, 879},
        {5081, 100, Paper_CustomSizeCheck::Refuse, &tooLarge, 880},
        // Non-positive sides are checked before large ones.
        {5081, 0, Paper_CustomSizeCheck::Refuse, &notPositive, 879},
        {5080, 40, Paper_CustomSizeCheck::AskSmall, &small, 879},
        {40, 5080, Paper_CustomSizeCheck::AskSmall, &small, 880},
        {49.9, 49.9, Paper_CustomSizeCheck::AskSmall, &small, 880},
    };
    for (const Case& c : cases) {
        const Paper_CustomSizeCheck check = Paper_CheckCustomSize(c.First, c.Second);
        EXPECT_EQ(check.Result, c.Result) << c.First << " x " << c.Second;
        // A null expected text stands for an empty one.
        EXPECT_EQ(check.Text, c.Text ? *c.Text : L"") << c.First << " x " << c.Second;
        EXPECT_EQ(check.FocusEdit, c.Focus) << c.First << " x " << c.Second;
    }
}

} // namespace
