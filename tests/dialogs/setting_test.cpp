/*
 * Tests the settings dialog against the global ZUzuz_Config. The dialog opens with labels and
 * checks taken from it and writes checks and slider positions back only on OK. The vector and
 * raster sliders move each other so one never passes the other, and the orientation radios swap
 * pictures. Tests that leave the sliders alone expect vector 43 and raster 10 on entry; a separate
 * test pins the slider-to-DPI mapping the labels use.
 */
#include "dialogs_fixture.h"

#include "core/dlg_setting.h"
#include "paper/plotcfg_dpi.h"

#include "ui/controls.h"

namespace {

class SettingTest : public DialogsTest {};

// The mapping steps by 10 dpi up to position 20 (500), by 20 up to 35 (800), by 50 up to 71
// (2600), then by 100 up to 4800 at 93. Positions below 0 give 300 and above 93 give 4800.
TEST_F(SettingTest, DpiFromSliderPositions) {
    const int positions[] = {-3, 0, 10, 20, 21, 35, 36, 43, 71, 72, 93, 94};
    const int dpis[] = {300, 300, 400, 500, 520, 800, 850, 1200, 2600, 2700, 4800, 4800};
    for (std::size_t i = 0; i < std::size(positions); ++i)
        EXPECT_EQ(PlotCfg_DpiFromSlider(positions[i]), dpis[i]) << positions[i];
}

// At start slider 43 labels 1200 dpi and 935 is ticked but disabled. Moving the raster slider to
// 20 relabels it 500 dpi; OK stores 15 and 20 while the untouched vector slider stays 43.
TEST_F(SettingTest, OpensWithTheConfigurationAndStoresOnOK) {
    std::wstring vectorLabel, rasterLabel, magnifyLabel, rasterAfterMove;
    bool check935 = false, enabled935 = true;
    std::wstring tip;
    int tipWidth = 0;
    Dlg_Setting dlg(ui::mainWindow());
    user->onDialog = [&](ui::DialogAccess& a) {
        ui::Dialog& d = a.dialog();
        tip = dlg.m_ToolTip.getText(d.getDlgItem(945));
        tipWidth = dlg.m_ToolTip.getMaxTipWidth();
        vectorLabel = d.getDlgItemText(933);
        rasterLabel = d.getDlgItemText(943);
        magnifyLabel = d.getDlgItemText(946);
        check935 = d.isDlgButtonChecked(935) == 1;
        enabled935 = d.getDlgItem(935)->isWindowEnabled();
        a.check(929, 1); // plot stamp
        a.check(927, 0); // lineweights
        a.check(938, 1); // outlined blocks only clears all blocks
        a.check(936, 0);
        a.select(945, 15);
        a.select(944, 20); // raster above vector? no: 20 < 43
        rasterAfterMove = d.getDlgItemText(943);
        a.click(ui::IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(vectorLabel, L"矢量1200dpi");
    EXPECT_EQ(rasterLabel, L"格栅400dpi");
    EXPECT_EQ(magnifyLabel, L"放大系数2.0");
    EXPECT_EQ(rasterAfterMove, L"光栅500dpi");
    EXPECT_TRUE(check935);
    EXPECT_FALSE(enabled935);
    const auto& cfg = ::ZUzuz_Config;
    EXPECT_EQ(cfg.PlotStamp, 1);
    EXPECT_EQ(cfg.PlotLineweights, 0);
    EXPECT_EQ(cfg.OutlinedBlocksOnly, 1);
    EXPECT_EQ(cfg.AllBlocksAreFrames, 0);
    EXPECT_EQ(cfg.LooseLineFrames, 0);
    EXPECT_EQ(cfg.ImageMagnifySlider, 15);
    EXPECT_EQ(cfg.RasterDpiSlider, 20);
    EXPECT_EQ(cfg.VectorDpiSlider, 43);
    EXPECT_EQ(dlg.m_OK.HotIcon.resourceId, 295);
    EXPECT_EQ(tip, L"由于输出的图片分辨率较低\n为使图片内容清晰\n可将输出纸张尺寸放大");
    EXPECT_EQ(tipWidth, 500);
}

// With vector 43 and raster 30, vector to 5 leaves both at 5 (350 dpi). With raster 10, raster to
// 60 leaves both at 60 (2050 dpi). Vector to 50 over raster 10 leaves raster at 10.
TEST_F(SettingTest, SlidersPushEachOtherAndOKReadsTheMovedPositions) {
    // vector below raster pulls raster down; raster above vector pushes vector up
    struct Case {
        int vectorStart, rasterStart, slider, pos, vector, raster;
        const wchar_t* vectorLabel;
        const wchar_t* rasterLabel;
    } cases[] = {
        {43, 30, 931, 5, 5, 5, L"矢量350dpi", L"光栅350dpi"},
        {43, 10, 944, 60, 60, 60, L"矢量2050dpi", L"光栅2050dpi"},
        {43, 10, 931, 50, 50, 10, L"矢量1550dpi", L"格栅400dpi"},
    };
    for (const Case& c : cases) {
        ::ZUzuz_Config = decltype(::ZUzuz_Config)();
        ::ZUzuz_Config.VectorDpiSlider = c.vectorStart;
        ::ZUzuz_Config.RasterDpiSlider = c.rasterStart;
        std::wstring vl, rl;
        bool tickKept = false;
        user->onDialog = [&](ui::DialogAccess& a) {
            a.check(932, 1);
            a.select(c.slider, c.pos);
            vl = a.dialog().getDlgItemText(933);
            rl = a.dialog().getDlgItemText(943);
            tickKept = a.dialog().isDlgButtonChecked(932) == 1;
            a.click(ui::IDOK);
        };
        Dlg_Setting dlg;
        EXPECT_EQ(dlg.DoModal(), ui::IDOK);
        EXPECT_EQ(vl, c.vectorLabel);
        EXPECT_EQ(rl, c.rasterLabel);
        EXPECT_TRUE(tickKept);
        EXPECT_EQ(::ZUzuz_Config.VectorDpiSlider, c.vector) << c.slider << " " << c.pos;
        EXPECT_EQ(::ZUzuz_Config.RasterDpiSlider, c.raster) << c.slider << " " << c.pos;
        EXPECT_EQ(::ZUzuz_Config.TextAsGeometry, 1);
    }
}

// Control 963 and picture 216 start hidden. Checking 961 shows 963 and picture 217 with bitmaps
// 743 and 744; after clicking 217 and checking 962 the pictures show 745 and 742. OK stores
// orientation 2 and rotation 1.
TEST_F(SettingTest, OrientationShowsTheRotationChoice) {
    bool hiddenAtStart = false, shownLandscape = false;
    int bmp216 = 0, bmp217 = 0, portrait216 = 0;
    user->onDialog = [&](ui::DialogAccess& a) {
        ui::Dialog& d = a.dialog();
        hiddenAtStart = !d.getDlgItem(963)->isWindowVisible() && !d.getDlgItem(216)->isWindowVisible();
        a.check(961, 1);
        shownLandscape = d.getDlgItem(963)->isWindowVisible() && d.getDlgItem(217)->isWindowVisible();
        auto pic = [&](int id) { return d.dlgItem<ui::Static>(id)->getBitmap(); };
        bmp216 = pic(216) == ui::loadBitmapResource(743);
        bmp217 = pic(217) == ui::loadBitmapResource(744);
        a.click(217);
        a.check(962, 1);
        portrait216 = pic(216) == ui::loadBitmapResource(745) && pic(217) == ui::loadBitmapResource(742);
        a.click(ui::IDOK);
    };
    Dlg_Setting dlg;
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_TRUE(hiddenAtStart);
    EXPECT_TRUE(shownLandscape);
    EXPECT_TRUE(bmp216);
    EXPECT_TRUE(bmp217);
    EXPECT_TRUE(portrait216);
    EXPECT_EQ(::ZUzuz_Config.PdfOrientation, 2);
    EXPECT_EQ(::ZUzuz_Config.PdfRotation, 1);
}

// Slider and check changes made before Cancel are not written, so the configuration keeps 43, 10
// and 1.
TEST_F(SettingTest, CancelLeavesTheConfiguration) {
    user->onDialog = [&](ui::DialogAccess& a) {
        a.select(931, 2);
        a.check(930, 0);
        a.click(ui::IDCANCEL);
    };
    Dlg_Setting dlg;
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(::ZUzuz_Config.VectorDpiSlider, 43);
    EXPECT_EQ(::ZUzuz_Config.RasterDpiSlider, 10);
    EXPECT_EQ(::ZUzuz_Config.OpenFolderAfterPlot, 1);
}

} // namespace
