// The module's exported entry: the host's load and unload messages.
#include "core/app_entry.h"

#include "cad/modules.h"

// On load, resources are attached before the application is unlocked and marked MDI-aware and
// App_OnLoad runs; unload runs App_OnUnload before detaching resources. Every message returns ok.
extern "C" __attribute__((visibility("default"))) cad::AppRetCode acrxEntryPoint(cad::AppMsg msg,
                                                                                 cad::AppId appId) {
    switch (msg) {
    case cad::AppMsg::initApp:
        App_AttachResources(appId);
        cad::dynamicLinker().unlockApplication(appId);
        cad::dynamicLinker().registerAppMDIAware(appId);
        App_OnLoad(appId);
        break;
    case cad::AppMsg::unloadApp:
        App_OnUnload();
        App_DetachResources();
        break;
    default:
        break;
    }
    return cad::AppRetCode::ok;
}
