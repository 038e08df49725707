// Resolution of the two resolution sliders of the print settings.
//
// Both the print settings dialog (its labels) and the plotter configuration
// writer (the resolutions it writes) turn a slider position into dots per inch
// with this one rule.
#pragma once

// Dots per inch of slider position n (0 to 93): 300 at 0, then steps of 10 up
// to 500, of 20 up to 800, of 50 up to 2600 and of 100 up to 4800. Positions
// below 0 give 300, positions above 93 give 4800.
int PlotCfg_DpiFromSlider(int n);
