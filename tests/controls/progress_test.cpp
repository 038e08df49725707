#include "controls_fixture.h"
#include "test_util.h"

#include "core/ui_progress.h"

#include "ui/screen.h"

namespace {

class ProgressTest : public ControlsTest {
protected:
    void TearDown() override {
        Ui_ProgressClose();
        ControlsTest::TearDown();
    }
    // Paints the open window's bar onto a raster of its client size (and a recorder).
    ui::Pixels paintBar(std::shared_ptr<ui::Recorder> rec = nullptr) {
        CGradientProgressCtrl& bar = App_ProgressWnd->m_Bar;
        const ui::Rect client = bar.getClientRect();
        ui::RasterDC dc(client.width(), client.height(), ui::rgb(255, 255, 255), rec);
        bar.PaintBar(dc);
        return dc.pixels();
    }
};

// A window whose handler for one message runs an action in the middle of a step.
class Meddler : public ui::Wnd {
public:
    static constexpr unsigned kMessage = ui::WM_USER + 77;
    explicit Meddler(std::function<void()> action) {
        onMessage(kMessage, [action](ui::WParam, ui::LParam) {
            action();
            return ui::LResult(0);
        });
        createWindow(ui::WindowKind::frame, L"meddler", ui::WS_POPUP, ui::rectOf(0, 0, 10, 10), nullptr, 0);
    }
};

TEST_F(ProgressTest, OpenShowsTitleRangeAndMode) {
    Ui_ProgressOpen(L"计算图框............", 10, 1);
    ASSERT_NE(App_ProgressWnd, nullptr);
    EXPECT_EQ(App_ProgressWnd->getWindowText(), L"计算图框............");
    EXPECT_TRUE(App_ProgressWnd->isWindowVisible());
    EXPECT_EQ(App_ProgressWnd->getIcon(false).resourceId, 674);
    const CGradientProgressCtrl& bar = App_ProgressWnd->m_Bar;
    EXPECT_EQ(bar.TextMode, 1);
    EXPECT_EQ(bar.Lower, 0);
    EXPECT_EQ(bar.Upper, 10);
    EXPECT_EQ(bar.Position, 0);
    EXPECT_EQ(bar.BarText(), L"0%");

    // Opening again replaces the window.
    Ui_ProgressOpen(L"签名边界直线整理......", 40000, 0);
    ASSERT_NE(App_ProgressWnd, nullptr);
    EXPECT_EQ(App_ProgressWnd->getWindowText(), L"签名边界直线整理......");
    EXPECT_EQ(App_ProgressWnd->m_Bar.BarText(), L"第0张 / 共40000张");
    // A range beyond 16 bits still steps.
    for (int i = 0; i < 3; ++i) Ui_ProgressStep();
    EXPECT_EQ(App_ProgressWnd->m_Bar.Position, 3);
    EXPECT_EQ(App_ProgressWnd->m_Bar.getPos(), 3);
}

TEST_F(ProgressTest, StepsShowPercentagesAndWrap) {
    Ui_ProgressOpen(L"计算图框............", 10, 1);
    std::vector<std::wstring> texts;
    for (int i = 0; i < 11; ++i) {
        Ui_ProgressStep();
        texts.push_back(App_ProgressWnd->m_Bar.BarText());
    }
    const std::vector<std::wstring> expected = {L"10%", L"20%", L"30%", L"40%",  L"50%", L"60%",
                                                L"70%", L"80%", L"90%", L"100%", L"0%"};
    EXPECT_EQ(texts, expected);
}

TEST_F(ProgressTest, SheetCountText) {
    Ui_ProgressOpen(L"打印", 12, 0);
    App_ProgressWnd->SetPos(3);
    EXPECT_EQ(App_ProgressWnd->m_Bar.BarText(), L"第3张 / 共12张");
    auto rec = std::make_shared<ui::Recorder>();
    paintBar(rec);
    const auto texts = rec->linesOf(L"drawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(L"\"第3张 / 共12张\""), std::wstring::npos);
}

TEST_F(ProgressTest, GradientPaintsReachedPartAndBackground) {
    Ui_ProgressOpen(L"计算图框............", 10, 1);
    App_ProgressWnd->SetPos(5);
    auto rec = std::make_shared<ui::Recorder>();
    const ui::Pixels px = paintBar(rec);
    const int w = px.width;
    ASSERT_GT(w, 100);
    EXPECT_EQ(px.colorAt(0, 0), ui::rgb(255, 255, 0));                // start colour
    EXPECT_EQ(px.colorAt(w - 1, 0), ui::sysColor(ui::COLOR_BTNFACE)); // not reached
    // Drawn off screen and copied in one piece.
    EXPECT_EQ(rec->linesOf(L"bitBlt").size(), 1u);
    // 255 bands would fill the whole width; half of them are drawn.
    const auto fills = rec->linesOf(L"fillSolidRect");
    EXPECT_GT(fills.size(), 100u);
    EXPECT_LT(fills.size(), 140u);
    EXPECT_NE(rec->linesOf(L"drawText")[0].find(L"\"50%\""), std::wstring::npos);

    // Above the upper bound: an empty bar without text.
    App_ProgressWnd->m_Bar.Position = 11;
    rec->clear();
    const ui::Pixels empty = paintBar(rec);
    EXPECT_EQ(rec->lines().size(), 1u);
    EXPECT_EQ(empty.colorAt(0, 0), ui::sysColor(ui::COLOR_BTNFACE));
}

TEST_F(ProgressTest, EmptyRangeAndEqualColoursDoNotDivideByZero) {
    Ui_ProgressOpen(L"空", 0, 1);
    EXPECT_EQ(App_ProgressWnd->m_Bar.BarText(), L"0%");
    ui::Pixels px = paintBar();
    EXPECT_EQ(px.colorAt(px.width - 1, 0), ui::sysColor(ui::COLOR_BTNFACE));
    Ui_ProgressStep(); // past the bound of 0: back to 0
    EXPECT_EQ(App_ProgressWnd->m_Bar.Position, 0);

    Ui_ProgressOpen(L"同色", 10, 1);
    CGradientProgressCtrl& bar = App_ProgressWnd->m_Bar;
    bar.StartColor = bar.EndColor = ui::rgb(200, 0, 0);
    bar.SetPos(5);
    px = paintBar();
    EXPECT_EQ(px.colorAt(2, 0), ui::rgb(200, 0, 0));
    EXPECT_EQ(px.colorAt(px.width - 2, 0), ui::sysColor(ui::COLOR_BTNFACE));
}

TEST_F(ProgressTest, StepSurvivesHandlersThatCloseTheWindow) {
    // A handler run by the step's pumping closes the progress window.
    Ui_ProgressOpen(L"计算图框............", 10, 1);
    Meddler closer([] { Ui_ProgressClose(); });
    closer.postMessage(Meddler::kMessage);
    Ui_ProgressStep();
    EXPECT_EQ(App_ProgressWnd, nullptr);

    // A handler destroys the window but leaves the object: the step lets go of it.
    Ui_ProgressOpen(L"计算图框............", 10, 1);
    Meddler destroyer([] { App_ProgressWnd->destroyWindow(); });
    destroyer.postMessage(Meddler::kMessage);
    Ui_ProgressStep();
    EXPECT_EQ(App_ProgressWnd, nullptr);

    // A handler replaces it: the new window is stepped.
    Ui_ProgressOpen(L"旧", 10, 1);
    Meddler replacer([] { Ui_ProgressOpen(L"新", 5, 1); });
    replacer.postMessage(Meddler::kMessage);
    Ui_ProgressStep();
    ASSERT_NE(App_ProgressWnd, nullptr);
    EXPECT_EQ(App_ProgressWnd->getWindowText(), L"新");
    EXPECT_EQ(App_ProgressWnd->m_Bar.Position, 1);

    // The close box hides the window; the loop goes on stepping it.
    App_ProgressWnd->postMessage(ui::WM_CLOSE);
    Ui_ProgressStep();
    ASSERT_NE(App_ProgressWnd, nullptr);
    EXPECT_EQ(App_ProgressWnd->m_Bar.Position, 2);
}

TEST_F(ProgressTest, WithoutWindowNothingHappens) {
    Ui_ProgressStep();
    Ui_ProgressClose();
    EXPECT_EQ(App_ProgressWnd, nullptr);
}

TEST_F(ProgressTest, MemoryDcPutsItsResultOnTheTargetAtItsEnd) {
    auto rec = std::make_shared<ui::Recorder>();
    ui::RasterDC target(40, 20, ui::rgb(255, 255, 255), rec);
    {
        CTMemDC mem(&target);
        mem.fillSolidRect(ui::Rect{0, 0, 40, 20}, ui::rgb(0, 0, 255));
        EXPECT_EQ(target.pixels().colorAt(5, 5), ui::rgb(255, 255, 255));
    }
    EXPECT_EQ(target.pixels().colorAt(5, 5), ui::rgb(0, 0, 255));
    EXPECT_EQ(rec->linesOf(L"bitBlt"), std::vector<std::wstring>{L"bitBlt 0,0,40,20 from 0,0,40,20"});
}

} // namespace
