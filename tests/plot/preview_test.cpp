// The preview engine: the host's protocol, one engine at a time, a preview that the person
// leaves with Esc, Enter or a key whose watcher queues a cancel, and its background colour.

#include "plot_test_support.h"

#include "cad/window_messages.h"

using namespace cad;

namespace {

class Preview : public plottest::PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
        line(0, 0, 841, 594, 1);
        withLayout([&](Layout* layout) {
            PlotSettingsValidator& v = plotSettingsValidator();
            ASSERT_EQ(v.setPlotCfgName(layout, L"K_PDF.pc3", L"P_(841.00_x_594.00_MM)"), Status::ok);
            ASSERT_EQ(v.setPlotWindowArea(layout, 0, 0, 841, 594), Status::ok);
            ASSERT_EQ(v.setPlotType(layout, PlotType::window), Status::ok);
            ASSERT_EQ(v.setUseStandardScale(layout, true), Status::ok);
            ASSERT_EQ(v.setStdScaleType(layout, StdScaleType::scaleToFit), Status::ok);
        });
    }
    void TearDown() override {
        removeWatchWinMsg(watcher);
        PlotTest::TearDown();
    }

    // As the layer over the validator does it: one sheet of the current layout.
    Status showPreview() {
        std::unique_ptr<PlotEngine> engine;
        if (Status s = createPreviewEngine(engine, 1); s != Status::ok) return s;
        PlotInfo info;
        info.setLayout(db_->currentLayoutId());
        PlotSettings overrides;
        overrides.copyPlotSettingsFrom(*static_cast<Layout*>(db_->peek(db_->currentLayoutId())));
        info.setOverrideSettings(&overrides);
        PlotInfoValidator validator;
        validator.setMediaMatchingPolicy(2);
        if (Status s = validator.validate(info); s != Status::ok) return s;
        EXPECT_EQ(engine->beginPlot(), Status::ok);
        EXPECT_EQ(engine->beginDocument(info, L"Drawing1.dwg", 1, false), Status::ok);
        EXPECT_EQ(engine->beginPage(info, true), Status::ok);
        Status shown = engine->beginGenerateGraphics();
        EXPECT_EQ(engine->endGenerateGraphics(), Status::ok);
        EXPECT_EQ(engine->endPage(), Status::ok);
        EXPECT_EQ(engine->endDocument(), Status::ok);
        EXPECT_EQ(engine->endPlot(), Status::ok);
        return shown;
    }

    // A key watcher like the batch dialogs' one: Page Down ends the preview.
    static int pageDowns;
    static void watcher(const WindowMessage& msg) {
        if (msg.message == kWmKeyDown && msg.wParam == std::uintptr_t(keyCodeFromName(L"pgdn"))) {
            ++pageDowns;
            docManager().sendStringToExecute(docManager().curDocument(), L"\x03", false, false, false);
        }
    }
};

int Preview::pageDowns = 0;

TEST_F(Preview, APreviewEndsWithEscEnterOrAQueuedCancel) {
    pageDowns = 0;
    ASSERT_TRUE(registerWatchWinMsg(watcher));
    type({L"^C", L"", L"@key pgdn"});
    int before = lastPreview().count;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(showPreview(), Status::ok);
        EXPECT_EQ(lastPreview().count, before + i);
    }
    EXPECT_EQ(pageDowns, 1);
    EXPECT_TRUE(saw(L"preview: layout \"Model\", device \"K_PDF.pc3\", paper \"KX_A1\" (841 x 594 mm)"));
    EXPECT_TRUE(saw(L"Press ESC or ENTER to exit, or right-click to display shortcut menu."));
    EXPECT_FALSE(isPlotEngineBusy());
}

TEST_F(Preview, OnlyOneEngineAtATimeAndTheProtocolInOrder) {
    std::unique_ptr<PlotEngine> first, second;
    ASSERT_EQ(createPreviewEngine(first), Status::ok);
    EXPECT_TRUE(first->isPreview());
    EXPECT_EQ(createPreviewEngine(second), Status::notApplicable);
    EXPECT_EQ(createPublishEngine(second), Status::notApplicable);
    EXPECT_EQ(second, nullptr);
    PlotInfo info;
    EXPECT_EQ(first->beginPage(info, true), Status::notApplicable);
    EXPECT_EQ(first->beginPlot(), Status::ok);
    EXPECT_EQ(first->beginDocument(info, L"Drawing1.dwg"), Status::invalidInput); // not validated
    first.reset();
    EXPECT_EQ(createPreviewEngine(second), Status::ok);
}

// The preview's paper is the host's preview background; a wipeout over the line shows that paper.
TEST_F(Preview, TheBackgroundIsTheHostsPreviewBackground) {
    ASSERT_EQ(setEnv(L"Plot preview background", std::to_wstring(255 * 65536)), Status::ok); // blue
    auto* wipeout = new Wipeout;
    ASSERT_EQ(
        wipeout->setBoundary({{320, 220, 0}, {520, 220, 0}, {520, 370, 0}, {320, 370, 0}, {320, 220, 0}}),
        Status::ok);
    add(wipeout);
    type({L""});
    ASSERT_EQ(showPreview(), Status::ok);
    const PreviewRecord& r = lastPreview();
    EXPECT_EQ(r.background, (Rgb{0, 0, 255}));
    ASSERT_FALSE(r.png.empty());
    std::wstring path = L"C:\\preview.png";
    ASSERT_EQ(os::writeFile(path, r.png), os::Status::ok);
    plottest::Picture pic(linuxPath(path));
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic.width(), 800);
    EXPECT_TRUE(plottest::isBlue(pic.pixel(5, 5)));
    EXPECT_GT(pic.count(plottest::isRed), 100);
    // 800 pixels for 841 mm: the wipeout's middle around (400, 283).
    for (int y = 273; y <= 293; y += 5)
        for (int x = 390; x <= 410; x += 5) EXPECT_TRUE(plottest::isBlue(pic.pixel(x, y))) << x << "," << y;
}

TEST_F(Preview, ADeviceThatIsGoneFailsValidation) {
    withLayout([&](Layout* layout) { layout->plotConfigurationName = L"Gone.pc3"; });
    int before = lastPreview().count;
    EXPECT_EQ(showPreview(), Status::keyNotFound);
    EXPECT_EQ(lastPreview().count, before);
}

} // namespace
