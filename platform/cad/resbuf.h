#pragma once
// Result buffers: the host's linked value cells. A chain is a singly linked
// list of cells, each with a group code and a value whose kind follows from
// the group code (as in the drawing file format). Chains are made with
// newRb and freed with releaseChain (or held by a ResBufChain).

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cad {

enum class RbKind : std::uint8_t { none, string, real, point, int16, int32, int64, boolean, handle, objectId, binary };

// The value kind of a drawing-file group code (and of a cell of that code).
RbKind kindOfGroupCode(int code);

struct ResBuf {
    ResBuf* next = nullptr;
    int restype = 0;
    // Exactly one of these carries the value, by kind of restype; a cell of 320-329 (a handle
    // kept as it stands) that names no object of its drawing keeps the handle in `integer`.
    std::wstring str;        // string
    double real = 0.0;       // real
    Point3d point;           // point
    std::int64_t integer = 0; // int16, int32, int64, boolean, handle
    ObjectId id;             // objectId
    std::vector<std::uint8_t> bytes; // binary

    RbKind kind() const { return kindOfGroupCode(restype); }
};

// A new cell with the code; its value zeroed, its link empty.
ResBuf* newRb(int code);
ResBuf* newRbString(int code, const std::wstring& s);
ResBuf* newRbReal(int code, double v);
ResBuf* newRbInt(int code, std::int64_t v);
ResBuf* newRbPoint(int code, const Point3d& p);
ResBuf* newRbId(int code, ObjectId id);
// Frees the chain from this cell on.
void releaseChain(ResBuf* head);
// A deep copy of the chain from head up to (not including) end; the whole
// chain when end is null.
ResBuf* copyChain(const ResBuf* head, const ResBuf* end = nullptr);
std::size_t chainLength(const ResBuf* head);

struct ChainDeleter {
    void operator()(ResBuf* head) const { releaseChain(head); }
};
using ResBufChain = std::unique_ptr<ResBuf, ChainDeleter>;

} // namespace cad
