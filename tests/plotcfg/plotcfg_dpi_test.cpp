// Slider positions of the resolution settings to dots per inch.

#include "paper/plotcfg_dpi.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(PlotCfgDpi, SliderPositionsToDotsPerInch) {
    const std::pair<int, int> cases[] = {{-5, 300},  {0, 300},   {1, 310},   {10, 400},  {20, 500},
                                         {21, 520},  {35, 800},  {36, 850},  {43, 1200}, {71, 2600},
                                         {72, 2700}, {93, 4800}, {94, 4800}, {500, 4800}};
    for (const auto& [n, dpi] : cases) EXPECT_EQ(PlotCfg_DpiFromSlider(n), dpi) << n;
}

} // namespace
