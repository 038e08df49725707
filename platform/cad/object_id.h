#pragma once
// Object ids and handles. An id names one object of one database for the
// database's whole life; it stays comparable and hashable after the object
// is erased, and turns invalid (opens fail) when its database is destroyed.

#include <compare>
#include <cstdint>
#include <functional>

namespace cad {

class Database;
class DbObject;
class RxClass;

using Handle = std::uint64_t;

class ObjectId {
public:
    constexpr ObjectId() = default;

    bool isNull() const { return db_ == 0; }
    // The database is alive and knows the id.
    bool isValid() const;
    Database* database() const;
    // The object's handle; 0 for the null id or an invalid one.
    Handle handle() const;
    // Erased (or invalid).
    bool isErased() const;
    // The class of the object (null for invalid ids).
    const RxClass* objectClass() const;

    auto operator<=>(const ObjectId&) const = default;
    bool operator==(const ObjectId&) const = default;

    // Internal representation: database serial and slot.
    std::uint32_t databaseSerial() const { return db_; }
    std::uint32_t slot() const { return slot_; }
    static constexpr ObjectId fromParts(std::uint32_t db, std::uint32_t slot) {
        ObjectId id;
        id.db_ = db;
        id.slot_ = slot;
        return id;
    }

private:
    std::uint32_t db_ = 0;
    std::uint32_t slot_ = 0;
};

inline constexpr ObjectId kNullId{};

enum class OpenMode { forRead, forWrite, forNotify };

} // namespace cad

template <> struct std::hash<cad::ObjectId> {
    std::size_t operator()(const cad::ObjectId& id) const noexcept {
        return std::hash<std::uint64_t>()((std::uint64_t(id.databaseSerial()) << 32) | id.slot());
    }
};
