// The preview engine: the host's protocol, one engine at a time, a preview that the person
// leaves with Esc, Enter or a key whose watcher queues a cancel, and its background colour.

#include "plot_test_support.h"

#include "cad/plot/render.h"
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

// A dense drawing: a zigzag of 4,000 vertices 0.01 mm apart along 40 mm, and 3,000 lines of
// 0.3 mm in a 30 x 10 mm cluster, both far finer than a pixel of the preview (1.05 mm). The
// preview's sheet is generated at its picture's pixel, with fewer points than the PDF's sheet,
// and still shows both where they lie (the short lines as dots).
TEST_F(Preview, ADenseDrawingIsGeneratedAtThePreviewsPixelAndStillShows) {
    auto* zigzag = new Polyline;
    for (unsigned i = 0; i < 4000; ++i) zigzag->addVertexAt(i, {100 + i * 0.01, i % 2 ? 300.2 : 300.0});
    zigzag->setColorIndex(1);
    add(zigzag);
    for (int i = 0; i < 3000; ++i)
        line(600 + i % 100 * 0.3, 300 + i / 100 * 0.33, 600.3 + i % 100 * 0.3, 300 + i / 100 * 0.33, 1);
    std::uint64_t pdfPoints = 0;
    runAsCommand([&] {
        PlotSettings ps;
        ps.copyPlotSettingsFrom(*static_cast<Layout*>(db_->peek(db_->currentLayoutId())));
        DeviceInfo device;
        ASSERT_EQ(findPlotDevice(ps.plotConfigurationName, device), Status::ok);
        const MediaInfo* media = device.findMedia(ps.canonicalMediaName);
        ASSERT_NE(media, nullptr);
        plot::Sheet sheet;
        std::wstring message;
        ASSERT_EQ(plot::buildSheet(db_->currentLayoutId(), ps, device, *media, sheet, message), Status::ok);
        for (const plot::SheetItem& item : sheet.items) {
            pdfPoints += item.pairs.size();
            for (const auto& path : item.paths) pdfPoints += path.size();
        }
    });
    ASSERT_GT(pdfPoints, 8000u);
    type({L""});
    ASSERT_EQ(showPreview(), Status::ok);
    const PreviewRecord& r = lastPreview();
    // The lines stay (their pieces are whole lines), the zigzag keeps a point a pixel.
    EXPECT_LT(r.points, 6000u + 200u);
    EXPECT_LT(r.points, pdfPoints);

    std::wstring path = L"C:\\dense.png";
    ASSERT_EQ(os::writeFile(path, r.png), os::Status::ok);
    plottest::Picture pic(linuxPath(path));
    ASSERT_TRUE(pic.ok());
    // 800 pixels for 841 mm, y downwards from 594 mm.
    auto at = [](double mm) { return int(mm * 800 / 841); };
    auto inkNear = [&](double x, double y) {
        for (int py = at(594 - y) - 2; py <= at(594 - y) + 2; ++py)
            for (int px = at(x) - 1; px <= at(x) + 1; ++px)
                if (plottest::reddish(pic.pixel(px, py))) return true;
        return false;
    };
    for (double x = 101; x <= 139; x += 2) EXPECT_TRUE(inkNear(x, 300.1)) << "zigzag at " << x;
    for (double x = 601; x <= 629; x += 2)
        for (double y = 301; y <= 309; y += 2) EXPECT_TRUE(inkNear(x, y)) << "lines at " << x << "," << y;
    for (double x : {95.0, 145.0, 400.0, 595.0, 635.0}) EXPECT_FALSE(inkNear(x, 305)) << "nothing at " << x;
}

TEST_F(Preview, ADeviceThatIsGoneFailsValidation) {
    withLayout([&](Layout* layout) { layout->plotConfigurationName = L"Gone.pc3"; });
    int before = lastPreview().count;
    EXPECT_EQ(showPreview(), Status::keyNotFound);
    EXPECT_EQ(lastPreview().count, before);
}

} // namespace
