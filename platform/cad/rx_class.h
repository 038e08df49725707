#pragma once
// The runtime class registry: every database object's class (built-in or
// registered by a module) with its parent, DXF name, application name,
// proxy flags and versions. Class names and DXF names are compared without
// regard to case.

#include <functional>
#include <string>
#include <vector>

namespace cad {

class DbObject;

class RxClass {
public:
    using Factory = std::function<DbObject*()>;

    const std::wstring& name() const { return name_; }
    const RxClass* parent() const { return parent_; }
    const std::wstring& dxfName() const { return dxfName_; }
    const std::wstring& appName() const { return appName_; }
    int proxyFlags() const { return proxyFlags_; }
    int dwgVersion() const { return dwgVersion_; }
    int maintenanceVersion() const { return maintVersion_; }
    // True for classes a module registered (not the host's own).
    bool isCustom() const { return custom_; }
    // True for classes known only because a drawing file declared them.
    bool isDeclaredByFile() const { return fromFile_; }
    // A new object of the class (null when the class has no factory).
    DbObject* create() const { return factory_ ? factory_() : nullptr; }
    bool hasFactory() const { return bool(factory_); }
    // This class or one derived from it.
    bool isDerivedFrom(const RxClass* other) const;

private:
    friend class ClassRegistry;
    std::wstring name_;
    const RxClass* parent_ = nullptr;
    std::wstring dxfName_;
    std::wstring appName_;
    int proxyFlags_ = 0;
    int dwgVersion_ = 0;
    int maintVersion_ = 0;
    bool custom_ = false;
    bool fromFile_ = false;
    Factory factory_;
};

struct ClassInfo {
    std::wstring name;
    std::wstring parentName;   // must name a registered class
    int dwgVersion = 0;
    int maintenanceVersion = 0;
    int proxyFlags = 0;
    RxClass::Factory factory;
    std::wstring dxfName;      // empty: no DXF name
    std::wstring appName;
};

// The process-wide registry (the host's class dictionary).
class ClassRegistry {
public:
    static ClassRegistry& instance();

    // Registers a module's class. A name that is registered already keeps
    // its first class, which is returned; an unknown parent gives null. A
    // class known only from a drawing file gives way to the module's class.
    const RxClass* newClass(const ClassInfo& info);
    // Makes known a class a drawing file declares (its objects keep their
    // data as read); an existing class of the name is returned.
    const RxClass* declareFileClass(const ClassInfo& info);
    // Removes a module's class from the registry; host classes stay. The
    // record itself lives on, so objects that still point at it stay sound.
    bool deleteClass(const std::wstring& name);
    // A module is going: every class whose factory lies in its code (`inModule` tells for
    // an address) leaves the registry, and each such factory, of removed classes too, is let
    // go while that code is still loaded, so that no class can call into the module after
    // it. Returns how many classes were touched.
    int retireModuleClasses(const std::function<bool(const void* address)>& inModule);
    const RxClass* find(const std::wstring& name) const;
    const RxClass* findByDxfName(const std::wstring& dxfName) const;
    std::vector<const RxClass*> classes() const;

    // Used by the host's own classes at start-up.
    const RxClass* addHostClass(const std::wstring& name, const RxClass* parent, const std::wstring& dxfName,
                                RxClass::Factory factory = {});

private:
    ClassRegistry();
    std::vector<RxClass*> live_;
    std::vector<RxClass*> retired_;
};

} // namespace cad

// Declares the class-descriptor members of a database object class.
#define CAD_RX_DECLARE_MEMBERS()                                                                                   \
    static const ::cad::RxClass* desc();                                                                           \
    const ::cad::RxClass* isA() const override
