// The key watcher: sees every window message of the host and turns a few
// keys into actions while a prompt of the plug-in has armed it through the
// flags below. It only sets values and queues input to the current
// document (and opens the two settings dialogs); every message goes on to
// the host unchanged.
#pragma once

#include "cad/window_messages.h"

extern bool App_OuterFrameSKey;
extern bool App_SinglePlotPicking;
extern bool Sign_JigActive;
extern int Sign_Orientation;
extern bool App_FrameTabArmed;
extern int App_FrameDirection;
// 0 none, 1 Dlg_ZUzuz1, 2 Dlg_ZUzuz2, 3 Dlg_ZUzuz3 is previewing.
extern int App_ActiveBatchKind;
// The row being previewed; -1 none.
extern int App_PreviewRow;

void App_WatchKeys(const cad::WindowMessage& message);
