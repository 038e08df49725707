#pragma once
// Modules: shared libraries that export the entry point
//     extern "C" cad::AppRetCode acrxEntryPoint(cad::AppMsg msg, cad::AppId appId);
// loaded by Windows path (the file is found through the sandbox, os/path.h) and started with
// the load message; the unload message goes to them at exit (unloadAllModules) or when
// unloaded on request. A module without acrxEntryPoint is refused with a message on the
// command line; so is one whose load message answers an error.
//
// Demand loading: at start-up the host loads the modules the registry lists under its
// product key (cad/host.h), each subkey "Applications\<name>" whose LOADCTRLS has bit 2
// (load at start-up) and whose LOADER names the module file.

#include "cad/status.h"

#include <string>
#include <vector>

namespace cad {

enum class AppMsg : int {
    initApp = 0,
    unloadApp = 1,
    loadDwg = 2,
    unloadDwg = 3,
    invkSubr = 4,
    cfg = 5,
    endDialog = 6,
    quitMsg = 7,
    saveMsg = 8,
};
enum class AppRetCode : int { ok = 0, error = 3 };

// Names one loaded module for the time it is loaded.
using AppId = void*;
using EntryPoint = AppRetCode (*)(AppMsg msg, AppId appId);

struct LoadedModule {
    std::wstring path;  // Windows path as given
    std::wstring name;  // file name
    bool locked = true; // cannot be unloaded on request until the module unlocks itself
    bool mdiAware = false;
};

// The host's dynamic linker (the object the host's registry keeps under "DynamicLinker").
class DynamicLinker {
public:
    // A module allows being unloaded while the host runs.
    bool unlockApplication(AppId appId);
    bool lockApplication(AppId appId);
    bool isApplicationLocked(const std::wstring& name) const;
    // A module declares that it works with several open documents.
    bool registerAppMDIAware(AppId appId);
    bool isAppMDIAware(const std::wstring& name) const;
    // The Windows path of the module's file, as the host reports it for the application
    // (empty for an unknown id).
    std::wstring modulePath(AppId appId) const;

    // Loads a module by Windows path (already loaded: ok, nothing happens). notApplicable
    // with a message for a file that is no module or has no acrxEntryPoint, fileError for a
    // missing file, invalidInput when its load message answers an error.
    Status loadModule(const std::wstring& path, std::wstring* message = nullptr);
    // Unloads a module by path or file name: the unload message, then the file is let go.
    // notApplicable while the module is locked; keyNotFound when it is not loaded.
    Status unloadModule(const std::wstring& pathOrName);
    std::vector<LoadedModule> loadedModules() const;
};

DynamicLinker& dynamicLinker();

// Loads the modules the registry lists for loading at start-up; returns how many loaded.
// The message of each module that could not be loaded is added to `failures` when given.
int loadDemandModules(std::vector<std::wstring>* failures = nullptr);
// Sends the unload message to every module (last loaded first) and lets them go.
void unloadAllModules();

} // namespace cad
