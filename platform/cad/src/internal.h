#pragma once
// Helpers shared by the sources of the drawing side (not installed).

#include "cad/database.h"
#include "cad/db_object.h"
#include "cad/rx_class.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

#define CAD_RX_DEFINE_MEMBERS(Cls, Parent, Name, DxfName)                                                          \
    const ::cad::RxClass* Cls::desc() {                                                                            \
        static const ::cad::RxClass* c = ::cad::ClassRegistry::instance().addHostClass(                            \
            Name, Parent::desc(), DxfName, []() -> ::cad::DbObject* { return new Cls; });                          \
        return c;                                                                                                  \
    }                                                                                                              \
    const ::cad::RxClass* Cls::isA() const { return desc(); }

#define CAD_RX_DEFINE_ABSTRACT(Cls, Parent, Name)                                                                  \
    const ::cad::RxClass* Cls::desc() {                                                                            \
        static const ::cad::RxClass* c =                                                                           \
            ::cad::ClassRegistry::instance().addHostClass(Name, Parent::desc(), L"");                              \
        return c;                                                                                                  \
    }                                                                                                              \
    const ::cad::RxClass* Cls::isA() const { return desc(); }

// Used at the top of every setter: stops with notOpenForWrite when the object
// may not be changed now, and marks it modified otherwise.
#define CAD_ASSERT_WRITE()                                                                                         \
    do {                                                                                                           \
        if (!assertWriteEnabled()) return ::cad::Status::notOpenForWrite;                                          \
        recordModified();                                                                                          \
    } while (0)

namespace cad {

inline std::wstring upperKey(const std::wstring& s) {
    std::wstring r(s);
    for (auto& c : r) c = wchar_t(std::towupper(c));
    return r;
}

inline bool equalNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i])) return false;
    return true;
}

// The object behind an id without opening it (null for invalid ids).
inline DbObject* peekObject(ObjectId id) {
    Database* db = id.database();
    return db ? db->peek(id) : nullptr;
}
template <class T> T* peekAs(ObjectId id) { return dynamic_cast<T*>(peekObject(id)); }

// Copies what each object owns through its extension dictionary (the dictionary, its entries
// and what they own in turn, at any depth) onto its copy, which is open for write; the objects
// of one database, their copies of one (database_clone.cpp). Names in what is copied of an object
// copied (one of the objects given too) name its copy; of others, within one database, stay,
// and into another become null.
void copyExtensionDictionaries(const std::vector<std::pair<const DbObject*, DbObject*>>& copies);

// A number in fixed notation with the decimals given (at most 20), whatever
// its size: 1e300 has 301 digits before the point.
inline std::wstring fixedText(double v, int decimals) {
    char buf[400]; // sign, 309 digits, point, 20 decimals
    int n = std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 20), v);
    return std::wstring(buf, buf + std::clamp(n, 0, int(sizeof buf) - 1));
}

} // namespace cad
