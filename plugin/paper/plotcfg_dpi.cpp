/*
 * Maps a slider position to dots per inch piecewise: 21 gives 520, 36 gives 850 and 72 gives 2700.
 */
#include "paper/plotcfg_dpi.h"

int PlotCfg_DpiFromSlider(int n) {
    if (n <= 0) return 300;
    if (n <= 20) return 300 + 10 * n;
    if (n <= 35) return 100 + 20 * n;
    if (n <= 71) return 50 * n - 950;
    if (n <= 93) return 100 * n - 4500;
    return 4800;
}
