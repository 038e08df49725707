/*
 * Defines the three switches, and a guard that sets plot values and restores the screen values.
 */
#include "sign/sign_switches.h"

int Sign_Generation = 0;
int Sign_DrawSwitch = 1;
int Sign_PlotMode = 0;

Sign_PlotSwitches::Sign_PlotSwitches(int printSignatures) {
    Sign_DrawSwitch = printSignatures;
    Sign_PlotMode = 1;
}

Sign_PlotSwitches::~Sign_PlotSwitches() {
    Sign_DrawSwitch = 1;
    Sign_PlotMode = 0;
}
