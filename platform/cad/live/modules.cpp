// Module loading: dlopen, acrxEntryPoint, the dynamic linker and demand loading.
#include "cad/modules.h"

#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/host.h"
#include "cad/other_entities.h"
#include "cad/rx_class.h"
#include "live.h"
#include "os/codepage.h"
#include "os/file_system.h"
#include "os/path.h"
#include "os/registry.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace cad {

namespace {

// A loaded module. Its address serves as the AppId handed to the entry point. locked starts true,
// so unloadModule refuses until unlockApplication is called.
struct Module {
    std::wstring path; // as given
    std::wstring key;  // normalised, upper case
    std::wstring name;
    void* handle = nullptr;
    const void* base = nullptr; // where the file is mapped
    EntryPoint entry = nullptr;
    bool locked = true;
    bool mdiAware = false;
};

std::vector<std::unique_ptr<Module>>& modules() {
    // Allocated with new and never deleted, so the list stays reachable at exit.
    static auto* m = new std::vector<std::unique_ptr<Module>>;
    return *m;
}

Module* byId(AppId id) {
    // The id is compared with each record's address; an id of a released module matches nothing
    // and gives null.
    for (auto& m : modules())
        if (m.get() == id) return m.get();
    return nullptr;
}

std::wstring keyOf(const std::wstring& path) {
    std::wstring n;
    // Falls back to the path as given when normalisation fails; upper case makes lookups ignore
    // case.
    if (os::normalizePath(path, n) != os::Status::ok) n = path;
    return live::upper(n);
}

std::wstring fileNameOf(const std::wstring& path) {
    auto pos = path.find_last_of(L"\\/");
    return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

Module* find(const std::wstring& pathOrName) {
    std::wstring key = keyOf(pathOrName);
    // Matches either the normalised full path or the bare file name, without case, so a module
    // loaded by full path can be found by its file name alone.
    for (auto& m : modules())
        if (m->key == key || live::equalNoCase(m->name, pathOrName)) return m.get();
    return nullptr;
}

void say(std::wstring* message, const std::wstring& text) {
    printMessage(L"\n" + text);
    // Prints on a new line and also hands the text back when the caller asked for it.
    if (message) *message = text;
}

// True when the address lies in the module's file.
bool inModule(const Module* m, const void* address) {
    Dl_info info{};
    // dladdr names the file that contains the address; the address belongs to the module when that
    // file's base equals the one recorded at load.
    return address && m->base && dladdr(address, &info) && info.dli_fbase == m->base;
}

// The virtual table an object's calls go through (the platform's C++ layout puts its
// address first in every polymorphic object).
const void* vtableOf(const DbObject* o) {
    const void* vtable = nullptr;
    // memcpy reads the first pointer-sized word of the object without aliasing its type.
    std::memcpy(&vtable, static_cast<const void*>(o), sizeof vtable);
    return vtable;
}

// Before a module's file goes, nothing may be left that calls into it: objects of its
// classes, in every database, become proxies that carry their filed data (the module's
// destructors run now, while its code is there), and its classes leave the registry. An
// object still open cannot be replaced; then the file stays mapped. Returns true when no
// object of the module is left.
bool retireModuleObjects(Module* m) {
    bool allGone = true;
    // hostWriting is raised around the replacements so DBMOD stays as it was.
    ++live::hostWriting(); // the drawings' contents stay as they were: DBMOD is kept
    for (Database* db : liveDatabases())
        for (std::uint32_t slot = 0; slot < db->objectCount(); ++slot) {
            ObjectId id = ObjectId::fromParts(db->serial(), slot);
            DbObject* o = db->peek(id);
            if (!o || !inModule(m, vtableOf(o))) continue;
            if (db->replaceObject(id, makeProxyOf(*o)) != Status::ok) allGone = false;
        }
    --live::hostWriting();
    // Classes are retired even when some objects could not be replaced.
    ClassRegistry::instance().retireModuleClasses([m](const void* address) { return inModule(m, address); });
    if (!allGone) reportLine(m->name + L": objects of its classes are still open; its code stays loaded.");
    return allGone;
}

void release(Module* m) {
    // dlclose runs only when there is a handle and no object of the module is left; the record
    // leaves the list in both cases.
    if (m->handle && retireModuleObjects(m)) dlclose(m->handle);
    auto& all = modules();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const auto& p) { return p.get() == m; }), all.end());
}

} // namespace

bool DynamicLinker::unlockApplication(AppId appId) {
    Module* m = byId(appId);
    if (!m) return false;
    m->locked = false;
    return true;
}

bool DynamicLinker::lockApplication(AppId appId) {
    Module* m = byId(appId);
    if (!m) return false;
    m->locked = true;
    return true;
}

bool DynamicLinker::isApplicationLocked(const std::wstring& name) const {
    Module* m = find(name);
    return m && m->locked;
}

bool DynamicLinker::registerAppMDIAware(AppId appId) {
    Module* m = byId(appId);
    if (!m) return false;
    m->mdiAware = true;
    return true;
}

bool DynamicLinker::isAppMDIAware(const std::wstring& name) const {
    Module* m = find(name);
    return m && m->mdiAware;
}

std::wstring DynamicLinker::modulePath(AppId appId) const {
    Module* m = byId(appId);
    return m ? m->path : std::wstring();
}

Status DynamicLinker::loadModule(const std::wstring& path, std::wstring* message) {
    // A path or name that is already loaded succeeds at once, without a reload or a second
    // initApp.
    if (find(path)) return Status::ok;
    std::string linux;
    if (os::toLinux(path, linux) != os::Status::ok || os::pathKind(path) != os::PathKind::file) {
        say(message, L"Unable to load " + path + L": the file does not exist.");
        return Status::fileError;
    }
    // RTLD_NOW makes unresolved symbols fail here instead of at the first call; RTLD_LOCAL keeps
    // this module's symbols from resolving other modules.
    void* handle = dlopen(linux.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = dlerror();
        say(message, L"Unable to load " + path + L": " + os::fromUtf8(err ? err : "not a module"));
        return Status::notApplicable;
    }
    void* symbol = dlsym(handle, "acrxEntryPoint");
    auto entry = reinterpret_cast<EntryPoint>(symbol);
    Dl_info where{};
    if (!entry) {
        dlclose(handle);
        say(message, L"Unable to load " + path + L": it has no acrxEntryPoint.");
        return Status::notApplicable;
    }
    auto m = std::make_unique<Module>();
    m->path = path;
    m->key = keyOf(path);
    m->name = fileNameOf(path);
    m->handle = handle;
    // The base address comes from the file that holds the entry symbol; inModule compares against
    // it later.
    m->base = dladdr(symbol, &where) ? where.dli_fbase : nullptr;
    m->entry = entry;
    Module* raw = m.get();
    // The record is listed before initApp, so calls the entry point makes with this AppId, such as
    // lock or MDI-aware registration, find it.
    modules().push_back(std::move(m));
    // A failing init is undone by release, which also turns any objects created during init into
    // proxies.
    if (entry(AppMsg::initApp, raw) != AppRetCode::ok) {
        release(raw);
        say(message, L"Unable to load " + path + L": its load message failed.");
        return Status::invalidInput;
    }
    return Status::ok;
}

Status DynamicLinker::unloadModule(const std::wstring& pathOrName) {
    Module* m = find(pathOrName);
    if (!m) return Status::keyNotFound;
    // A locked module stays loaded; otherwise the unload message goes out before release, while
    // the code is still mapped.
    if (m->locked) {
        printMessage(L"\n" + m->name + L" cannot be unloaded: the application is locked.");
        return Status::notApplicable;
    }
    m->entry(AppMsg::unloadApp, m);
    release(m);
    return Status::ok;
}

std::vector<LoadedModule> DynamicLinker::loadedModules() const {
    std::vector<LoadedModule> out;
    for (const auto& m : modules()) out.push_back({m->path, m->name, m->locked, m->mdiAware});
    return out;
}

DynamicLinker& dynamicLinker() {
    static DynamicLinker linker;
    return linker;
}

int loadDemandModules(std::vector<std::wstring>* failures) {
    os::RegKey apps;
    // Scans the subkeys of the host's Applications key. A module is loaded only when LOADCTRLS is
    // a DWORD with the bit of value 2 set (14 has it, 13 does not) and LOADER is a non-empty path.
    // Modules already loaded count as loaded, because loadModule returns ok for them.
    if (os::regOpenKey(os::RegRoot::localMachine, std::wstring(kHostProductKey) + L"\\Applications",
                       os::RegAccess::read, apps) != os::Status::ok)
        return 0;
    int loaded = 0;
    std::wstring name;
    for (std::uint32_t i = 0; os::regEnumSubKey(apps, i, name) == os::Status::ok; ++i) {
        os::RegKey app;
        if (os::regOpenKey(apps, name, os::RegAccess::read, app) != os::Status::ok) continue;
        os::RegValue ctrls, loader;
        if (os::regQueryValue(app, L"LOADCTRLS", ctrls) != os::Status::ok ||
            ctrls.type != os::RegType::dword || (ctrls.number & 2) == 0)
            continue;
        if (os::regQueryValue(app, L"LOADER", loader) != os::Status::ok || loader.text.empty()) continue;
        std::wstring message;
        if (dynamicLinker().loadModule(loader.text, &message) == Status::ok)
            ++loaded;
        else if (failures)
            failures->push_back(message);
    }
    return loaded;
}

void unloadAllModules() {
    auto& all = modules();
    // Unloads in reverse load order and ignores locks; release always removes the back record, so
    // the loop ends.
    while (!all.empty()) {
        Module* m = all.back().get();
        m->entry(AppMsg::unloadApp, m);
        release(m);
    }
}

} // namespace cad
