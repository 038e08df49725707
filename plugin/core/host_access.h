// The joins of the application folders and of the drawing settings to the
// running host. Dwg_PlotSetting::LoadFromDrawing and SaveToDrawing (config.h)
// are defined with them and work on the host's working drawing.
#pragma once

#include "core/app_folders.h"

#include "cad/modules.h"

// The host access of the running host, the application being the module the
// host loaded under appId.
App_HostAccess App_HostAccessOf(cad::AppId appId);
// App_InitPaths for the running host.
void App_InitPaths(cad::AppId appId);
