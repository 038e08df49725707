// Proxies of objects whose class goes away with its module.
#include "cad/dxf.h"
#include "cad/other_entities.h"

namespace cad {

// Writes obj's fields through a file filer and turns them into groups headed by a 100 group with
// the class name. An entity becomes a ProxyEntity that keeps its common entity data; any other
// object becomes a RawObject.
std::unique_ptr<DbObject> makeProxyOf(const DbObject& obj) {
    const RxClass* cls = obj.isA();
    std::wstring className = cls ? cls->name() : std::wstring();
    std::wstring dxfName = cls ? cls->dxfName() : std::wstring();
    DwgFiler filer(FilerType::fileFiler);
    obj.dwgOutFields(&filer);
    RawGroups groups{{100, className}};
    for (RawGroup& g : filerToGroups(filer)) groups.push_back(std::move(g));
    if (auto* e = dynamic_cast<const Entity*>(&obj)) {
        auto p = std::make_unique<ProxyEntity>();
        p->copyEntityFrom(*e);
        p->originalDxfName = dxfName;
        p->originalClassName = className;
        p->groups = std::move(groups);
        return p;
    }
    auto r = std::make_unique<RawObject>();
    // An object with no class or no DXF name is written under the generic proxy-object name.
    r->dxfName = dxfName.empty() ? L"ACAD_PROXY_OBJECT" : dxfName;
    r->groups = std::move(groups);
    return r;
}

} // namespace cad
