/*
 * Keeps the registry of runtime classes: a live list searched by name or DXF name in any letter
 * case, and a retired list of classes taken out of use but never freed, so that pointers held by
 * existing objects stay valid. Host classes are registered on the first lookup or addition. A
 * class defined in code replaces one only declared from a file, while a file declaration never
 * replaces an existing class. retireModuleClasses clears the factories of the classes whose code
 * lies in a given module.
 */
#include "cad/rx_class.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

namespace cad {

void registerHostClasses(); // entity_classes.cpp: touches every host class's descriptor

namespace {

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

bool& hostClassesReady() {
    static bool ready = false;
    return ready;
}

void ensureHostClasses() {
    if (hostClassesReady()) return;
    // The flag is set before the call, so a lookup made during registration returns at once
    // instead of registering again.
    hostClassesReady() = true;
    registerHostClasses();
}

} // namespace

bool RxClass::isDerivedFrom(const RxClass* other) const {
    for (const RxClass* c = this; c; c = c->parent_)
        if (c == other) return true;
    return false;
}

ClassRegistry::ClassRegistry() = default;

ClassRegistry& ClassRegistry::instance() {
    // Never destroyed: objects of module classes may outlive any static order.
    static ClassRegistry* reg = new ClassRegistry;
    return *reg;
}

const RxClass* ClassRegistry::addHostClass(const std::wstring& name, const RxClass* parent,
                                           const std::wstring& dxfName, RxClass::Factory factory) {
    // A name already present in any letter case returns the existing descriptor, so registering
    // twice yields one class.
    for (RxClass* c : live_)
        if (equalNoCase(c->name_, name)) return c;
    auto* c = new RxClass;
    c->name_ = name;
    c->parent_ = parent;
    c->dxfName_ = dxfName;
    c->factory_ = std::move(factory);
    c->appName_ = L"ObjectDBX Classes";
    live_.push_back(c);
    return c;
}

const RxClass* ClassRegistry::newClass(const ClassInfo& info) {
    ensureHostClasses();
    if (const RxClass* existing = find(info.name)) {
        // A class from code keeps its place; one only declared from a file is retired and
        // replaced, so that the code's factory takes over.
        if (!existing->fromFile_) return existing;
        deleteClass(info.name);
    }
    const RxClass* parent = find(info.parentName);
    // With an unknown parent no class is made, so a parent must be registered before its children.
    if (!parent) return nullptr;
    auto* c = new RxClass;
    c->name_ = info.name;
    c->parent_ = parent;
    c->dxfName_ = info.dxfName;
    c->appName_ = info.appName;
    c->proxyFlags_ = info.proxyFlags;
    c->dwgVersion_ = info.dwgVersion;
    c->maintVersion_ = info.maintenanceVersion;
    c->factory_ = info.factory;
    c->custom_ = true;
    live_.push_back(c);
    return c;
}

const RxClass* ClassRegistry::declareFileClass(const ClassInfo& info) {
    ensureHostClasses();
    if (const RxClass* existing = find(info.name)) return existing;
    const RxClass* c = newClass(info);
    if (c) const_cast<RxClass*>(c)->fromFile_ = true;
    return c;
}

bool ClassRegistry::deleteClass(const std::wstring& name) {
    for (auto it = live_.begin(); it != live_.end(); ++it) {
        if (!equalNoCase((*it)->name_, name)) continue;
        // Host classes cannot be deleted. A custom class is moved to retired, not freed, since
        // objects may still point at it.
        if (!(*it)->custom_) return false;
        retired_.push_back(*it);
        live_.erase(it);
        return true;
    }
    return false;
}

namespace {

// Where a factory's code is: the function it holds, else the type of the callable (a
// lambda's type, like its code, belongs to the file that defined it).
const void* codeOf(const RxClass::Factory& factory) {
    using Function = DbObject* (*)();
    // A plain function pointer gives its own address; memcpy moves it into a void pointer without
    // casting a function pointer to an object pointer. Any other callable gives the address of its
    // type's type_info.
    if (const Function* fn = factory.target<Function>()) {
        const void* address = nullptr;
        static_assert(sizeof address == sizeof *fn);
        std::memcpy(&address, fn, sizeof address);
        return address;
    }
    return &factory.target_type();
}

} // namespace

int ClassRegistry::retireModuleClasses(const std::function<bool(const void* address)>& inModule) {
    int touched = 0;
    // A class without a factory never matches, so a second call leaves already cleared classes
    // alone.
    auto inModuleCode = [&](const RxClass* c) { return c->factory_ && inModule(codeOf(c->factory_)); };
    // Classes already retired only lose their factory, while live ones also move to retired;
    // touched counts both.
    for (RxClass* c : retired_)
        if (inModuleCode(c)) {
            c->factory_ = nullptr;
            ++touched;
        }
    for (auto it = live_.begin(); it != live_.end();) {
        if (!inModuleCode(*it)) {
            ++it;
            continue;
        }
        (*it)->factory_ = nullptr;
        retired_.push_back(*it);
        it = live_.erase(it);
        ++touched;
    }
    return touched;
}

const RxClass* ClassRegistry::find(const std::wstring& name) const {
    ensureHostClasses();
    for (RxClass* c : live_)
        if (equalNoCase(c->name_, name)) return c;
    return nullptr;
}

const RxClass* ClassRegistry::findByDxfName(const std::wstring& dxfName) const {
    ensureHostClasses();
    // An empty DXF name matches nothing, even though some classes may have no DXF name.
    if (dxfName.empty()) return nullptr;
    for (RxClass* c : live_)
        if (equalNoCase(c->dxfName_, dxfName)) return c;
    return nullptr;
}

std::vector<const RxClass*> ClassRegistry::classes() const {
    ensureHostClasses();
    return {live_.begin(), live_.end()};
}

} // namespace cad
