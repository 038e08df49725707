/*
 * Checks ZUzuz_Config and Dwg_PlotSetting without touching files: the values a freshly built
 * record starts with, what AssignShared copies between plot settings, and how the key-value map
 * matches keys. Each test builds its own objects, so neither the sandbox nor the global
 * configuration is involved.
 */
#include "core/config.h"

#include <gtest/gtest.h>

namespace {

TEST(ConfigRecord, FreshRecordsHaveTheirDefaults) {
    // The class key is needed because the global object named ZUzuz_Config hides the class name.
    const class ZUzuz_Config c;
    const Dwg_PlotSetting& d = c.Defaults;
    EXPECT_EQ(d.OutputFormat, 0);
    EXPECT_EQ(d.FolderMode, 1);
    // The default custom folder is a single space, not an empty string.
    EXPECT_EQ(d.CustomFolder, L" ");
    EXPECT_EQ(d.Margin, 0);
    EXPECT_EQ(d.BackColorR, 255);
    EXPECT_EQ(d.BackColorG, 255);
    EXPECT_EQ(d.BackColorB, 255);
    EXPECT_EQ(d.DefaultScale, 100.0);
    EXPECT_EQ(d.NamePrefix, L"???");
    EXPECT_EQ(d.NameStart, 1);
    EXPECT_EQ(d.NameSuffix, L"");
    EXPECT_EQ(d.NameDigits, 2);
    EXPECT_EQ(d.SortType, 1);
    EXPECT_EQ(d.SizeFilterPercent, 0.0);
    EXPECT_EQ(d.PrintSignatures, 1);
    EXPECT_EQ(d.AutoRotate, 1);
    EXPECT_EQ(d.Collate, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(d.StampSlotOn[i], 0);
        EXPECT_EQ(d.StampSlotName[i], L"");
    }
    EXPECT_EQ(d.PlotDevice, L"");
    EXPECT_EQ(d.PlotFileFolder, L"");

    EXPECT_TRUE(c.AliasNumbers.empty());
    EXPECT_TRUE(c.AliasNames.empty());
    EXPECT_EQ(c.SplitAsBlock, 1);
    EXPECT_EQ(c.PlotLineweights, 1);
    EXPECT_EQ(c.OpenFolderAfterPlot, 1);
    EXPECT_EQ(c.VectorDpiSlider, 43);
    EXPECT_EQ(c.LineOverlay, 1);
    EXPECT_EQ(c.LooseLineFrames, 1);
    EXPECT_EQ(c.AllBlocksAreFrames, 1);
    EXPECT_EQ(c.CustomPaperLong, 841);
    EXPECT_EQ(c.CustomPaperShort, 594);
    EXPECT_EQ(c.OpenMergedPdf, 1);
    EXPECT_EQ(c.ExcludeBlankFrames, 1);
    EXPECT_EQ(c.RasterDpiSlider, 10);
    EXPECT_EQ(c.ImageMagnifySlider, 10);
    EXPECT_EQ(c.OuterFramePercent, 5.0);
    // Positions 4 and 5 hold the same defaults as CustomPaperLong and CustomPaperShort.
    const int fileList[7] = {0, 0, 0, 0, 841, 594, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c.FileListDefaults[i], fileList[i]);
    // These flags and choices are checked together through their sum.
    EXPECT_EQ(c.App_SinglePlotByObjects + c.MergePdf + c.AskSinglePlotName + c.PlotTransparency +
                  c.RandomStampTilt + c.PlotStamp + c.TextAsGeometry + c.OutlinedBlocksOnly +
                  c.OutermostNoMargin + c.StyleLineweightChoice[0] + c.StyleLineweightChoice[1] +
                  c.StyleLineweightChoice[2] + c.StampsBehind + c.PdfOrientation + c.PdfRotation +
                  c.OuterFrameMode + c.PutFramePlacement + c.OuterFrameRatio,
              0);
    EXPECT_EQ(c.OuterFrameMargin, 0.0);
    EXPECT_TRUE(c.SignLibraryPath.empty() && c.StampLibraryPath.empty() && c.TemplateFolder.empty() &&
                c.StyleTableName.empty() && c.ValueMap.Keys.empty());
}

TEST(ConfigRecord, AssignSharedKeepsTheNumberingRuleAndClearsTheTransientFlags) {
    Dwg_PlotSetting source;
    source.OutputFormat = 3;
    source.CustomFolder = L"D:\\Out";
    source.DefaultScale = 50.0;
    source.NamePrefix = L"P-";
    source.NameStart = 7;
    source.NameSuffix = L"-S";
    source.NameDigits = 4;
    source.AutoDetectScale = 1;
    source.ImageFrameDone = 1;
    source.StampSlotName[3] = L"竣工章";
    source.Collate = 0;

    Dwg_PlotSetting target;
    target.AutoDetectScale = 1;
    target.ImageFrameDone = 1;
    // AssignShared clears AutoDetectScale and ImageFrameDone even though both sides held 1, so
    // neither value carries over.
    target.AssignShared(source);
    EXPECT_EQ(target.OutputFormat, 3);
    EXPECT_EQ(target.CustomFolder, L"D:\\Out");
    EXPECT_EQ(target.DefaultScale, 50.0);
    EXPECT_EQ(target.StampSlotName[3], L"竣工章");
    EXPECT_EQ(target.Collate, 0);
    // The four naming fields keep the target's values, here its defaults, whatever the source
    // holds.
    EXPECT_EQ(target.NamePrefix, L"???");
    EXPECT_EQ(target.NameStart, 1);
    EXPECT_EQ(target.NameSuffix, L"");
    EXPECT_EQ(target.NameDigits, 2);
    EXPECT_EQ(target.AutoDetectScale, 0);
    EXPECT_EQ(target.ImageFrameDone, 0);
}

TEST(ConfigRecord, ValueMapKeysCompareWithoutCase) {
    class ZUzuz_Config c;
    // An unknown key reads as an empty string.
    EXPECT_EQ(c.GetValue(L"any"), L"");
    c.SetValue(L"dwg to pdf.pc3", L"KX_A3");
    EXPECT_EQ(c.GetValue(L"DWG TO PDF.PC3"), L"KX_A3");
    // A key that differs only in case replaces the value of the stored entry instead of adding
    // one.
    c.SetValue(L"DWG To PDF.pc3", L"KX_A1");
    ASSERT_EQ(c.ValueMap.Keys.size(), 1u);
    EXPECT_EQ(c.ValueMap.Keys[0], L"dwg to pdf.pc3"); // the stored key keeps its spelling
    EXPECT_EQ(c.GetValue(L"dwg to pdf.pc3"), L"KX_A1");
    c.SetValue(L"打印机", L"A4");
    EXPECT_EQ(c.GetValue(L"打印机"), L"A4");
    // Two distinct keys give two stored values.
    EXPECT_EQ(c.ValueMap.Values.size(), 2u);
}

} // namespace
