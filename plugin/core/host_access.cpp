// The joins of the application folders and of the drawing settings to the
// running host: its executable, the module path it reports, its variables,
// its environment values and its working drawing.
#include "core/host_access.h"

#include "core/config.h"

#include "cad/document.h"
#include "cad/host.h"
#include "cad/modules.h"
#include "cad/sysvars.h"

App_HostAccess App_HostAccessOf(cad::AppId appId) {
    App_HostAccess host;
    host.HostExePath = [] { return cad::hostFolders().executable; };
    host.ModulePath = [appId] { return cad::dynamicLinker().modulePath(appId); };
    host.GetStringVar = [](const std::wstring& name) {
        std::wstring value;
        if (cad::getVar(name, value) != cad::Status::ok) value.clear();
        return value;
    };
    host.GetEnv = [](const std::wstring& name, std::wstring& value) {
        return cad::getEnv(name, value) == cad::Status::ok;
    };
    return host;
}

void App_InitPaths(cad::AppId appId) {
    App_InitPaths(App_HostAccessOf(appId));
}

void Dwg_PlotSetting::LoadFromDrawing() {
    LoadFromDatabase(cad::workingDatabase());
}

void Dwg_PlotSetting::SaveToDrawing() const {
    SaveToDatabase(cad::workingDatabase());
}
