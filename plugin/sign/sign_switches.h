// The three module-wide switches from which placed signatures decide how
// they draw.
//
// Outside a plot or a preview Sign_DrawSwitch is 1 and Sign_PlotMode 0, so
// placed signatures draw on screen: fully when authorised, otherwise as a
// sparse outline. Every plot run and every preview that draws a drawing for
// output sets both for its duration (Sign_PlotSwitches) and puts them back
// however it ends. The signature entities only read the switches. Plain
// globals of the host's user-interface thread.
#pragma once

// Raised by 1 after the signature library or an authorisation changed; a
// placed signature whose remembered value differs checks itself again when
// it is next drawn. Nothing lowers it.
extern int Sign_Generation;
// 0 makes signature entities draw nothing.
extern int Sign_DrawSwitch;
// Non-zero while a plot or preview runs: a signature that fails its check
// draws nothing instead of its sparse outline.
extern int Sign_PlotMode;

// The switches of one plot or preview: Sign_DrawSwitch takes the settings'
// print-signatures value and Sign_PlotMode 1 for the guard's life; on every
// way out they are 1 and 0 again.
class Sign_PlotSwitches {
public:
    explicit Sign_PlotSwitches(int printSignatures);
    ~Sign_PlotSwitches();
    Sign_PlotSwitches(const Sign_PlotSwitches&) = delete;
    Sign_PlotSwitches& operator=(const Sign_PlotSwitches&) = delete;
};
