// The device-context helper: the calls it makes on a recording device
// context, the rectangle a centred text occupies, and the pen and font put
// back afterwards.
#include "core/gdi_helper.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class GdiHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pen_.createPen(ui::PS_DOT, 1, ui::rgb(0, 0, 255)));
        ASSERT_TRUE(font_.createPointFont(120, L"Arial"));
        dc_.selectObject(&pen_);
        dc_.selectObject(&font_);
        dc_.setTextColor(ui::rgb(0, 128, 0));
        dc_.setBkMode(ui::TRANSPARENT);
    }
    // The device context has the pen and font it had before.
    void expectRestored() {
        EXPECT_EQ(dc_.currentPen().style(), ui::PS_DOT);
        EXPECT_EQ(dc_.currentPen().color(), ui::rgb(0, 0, 255));
        EXPECT_EQ(dc_.currentFont().logFont().faceName, L"Arial");
        ui::Pen other;
        EXPECT_EQ(dc_.selectObject(&other), &pen_);
        ui::Font otherFont;
        otherFont.createPointFont(90, L"Arial");
        EXPECT_EQ(dc_.selectObject(&otherFont), &font_);
        dc_.selectObject(&pen_);
        dc_.selectObject(&font_);
    }
    std::vector<std::wstring> lines() const { return rec_->lines(); }

    std::shared_ptr<ui::Recorder> rec_ = std::make_shared<ui::Recorder>();
    ui::RecordingDC dc_{rec_};
    ui::Pen pen_;
    ui::Font font_;
};

} // namespace

TEST_F(GdiHelperTest, RectangleOutlineRunsRoundFromTheLowerLeftInWholePixels) {
    Gdi_Helper::DrawRectangle(&dc_, 10.9, 20.2, 5.7, 30.1, 2, 255, 0, 0);
    EXPECT_EQ(lines(), (std::vector<std::wstring>{
                           L"moveTo 10,30",
                           L"lineTo 10,30->20,30 pen=solid/2/#FF0000",
                           L"lineTo 20,30->20,5 pen=solid/2/#FF0000",
                           L"lineTo 20,5->10,5 pen=solid/2/#FF0000",
                           L"lineTo 10,5->10,30 pen=solid/2/#FF0000",
                       }));
    expectRestored();
    // Through the global helper too.
    rec_->clear();
    App_GdiHelper.DrawRectangle(&dc_, 0, 4, 0, 3, 1, 0, 0, 0);
    EXPECT_EQ(lines().size(), 5u);
    EXPECT_EQ(lines()[1], L"lineTo 0,3->4,3 pen=solid/1/#000000");
}

TEST_F(GdiHelperTest, CentredTextOccupiesHalfItsExtentRoundedDownOnEachSide) {
    // 9 points on the screen are 12 pixels: "图框" 24 wide, "A" 6 more.
    ui::Rect r = Gdi_Helper::DrawCentredText(&dc_, {100, 50}, 90, L"图框A");
    EXPECT_EQ(r, (ui::Rect{85, 44, 115, 56}));
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0],
              L"drawText 85,44,115,56 \"图框A\" flags=37 font=\"宋体\"/12/400 color=#008000 bk=transparent");
    expectRestored();

    // 10 points are 13 pixels: "A" is 6 wide, the line 13 high; halves round down.
    rec_->clear();
    r = Gdi_Helper::DrawCentredText(&dc_, {20, 20}, 100, L"A");
    EXPECT_EQ(r, (ui::Rect{17, 14, 23, 26}));
    // An empty text takes no room and shows nothing.
    r = Gdi_Helper::DrawCentredText(&dc_, {40, 30}, 90, L"");
    EXPECT_EQ(r, (ui::Rect{40, 30, 40, 30}));
    EXPECT_TRUE(r.isEmpty());
    expectRestored();
}
