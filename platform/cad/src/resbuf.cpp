/*
 * Maps DXF group codes to the kind of value they carry, and builds, copies, measures and frees
 * singly linked ResBuf chains. Each newRb helper allocates with new and sets only the code and one
 * value field; the caller owns the result and frees a chain with releaseChain. copyChain and
 * chainLength follow next pointers, so a chain must end in null or at the given end node.
 */
#include "cad/resbuf.h"

namespace cad {

// The ranges are tested in ascending order, so each bound covers the codes from the previous one
// up. Example: 62 fails the test against 59 and passes the one against 79, giving int16; 40 gives
// real. A code in no listed range, such as 150, gives none. Negative codes other than -1, -2 and
// -3 are strings.
RbKind kindOfGroupCode(int c) {
    if (c < 0) {
        if (c == -1 || c == -2) return RbKind::objectId;
        if (c == -3) return RbKind::none;
        return RbKind::string;
    }
    if (c <= 9) return RbKind::string;
    if (c <= 39) return RbKind::point;
    if (c <= 59) return RbKind::real;
    if (c <= 79) return RbKind::int16;
    if (c <= 99) return RbKind::int32;
    if (c == 100 || c == 101 || c == 102) return RbKind::string;
    if (c == 105) return RbKind::handle;
    if (c >= 110 && c <= 112) return RbKind::point;
    if (c >= 113 && c <= 149) return RbKind::real;
    if (c >= 160 && c <= 169) return RbKind::int64;
    if (c >= 170 && c <= 179) return RbKind::int16;
    if (c >= 210 && c <= 239) return RbKind::real;
    if (c >= 270 && c <= 289) return RbKind::int16;
    if (c >= 290 && c <= 299) return RbKind::boolean;
    if (c >= 300 && c <= 309) return RbKind::string;
    if (c >= 310 && c <= 319) return RbKind::binary;
    if (c >= 320 && c <= 369) return RbKind::objectId;
    if (c >= 370 && c <= 389) return RbKind::int16;
    if (c >= 390 && c <= 399) return RbKind::objectId;
    if (c >= 400 && c <= 409) return RbKind::int16;
    if (c >= 410 && c <= 419) return RbKind::string;
    if (c >= 420 && c <= 429) return RbKind::int32;
    if (c >= 430 && c <= 439) return RbKind::string;
    if (c >= 440 && c <= 449) return RbKind::int32;
    if (c >= 450 && c <= 459) return RbKind::int32;
    if (c >= 460 && c <= 469) return RbKind::real;
    if (c >= 470 && c <= 479) return RbKind::string;
    if (c >= 480 && c <= 481) return RbKind::objectId;
    if (c == 999) return RbKind::string;
    if (c >= 1000 && c <= 1003) return RbKind::string;
    if (c == 1004) return RbKind::binary;
    if (c == 1005) return RbKind::handle;
    if (c >= 1006 && c <= 1009) return RbKind::string;
    if (c >= 1010 && c <= 1013) return RbKind::point;
    if (c >= 1014 && c <= 1059) return RbKind::real;
    if (c >= 1060 && c <= 1070) return RbKind::int16;
    if (c == 1071) return RbKind::int32;
    return RbKind::none;
}

ResBuf* newRb(int code) {
    auto* rb = new ResBuf;
    rb->restype = code;
    return rb;
}

ResBuf* newRbString(int code, const std::wstring& s) {
    ResBuf* rb = newRb(code);
    rb->str = s;
    return rb;
}

ResBuf* newRbReal(int code, double v) {
    ResBuf* rb = newRb(code);
    rb->real = v;
    return rb;
}

ResBuf* newRbInt(int code, std::int64_t v) {
    ResBuf* rb = newRb(code);
    rb->integer = v;
    return rb;
}

ResBuf* newRbPoint(int code, const Point3d& p) {
    ResBuf* rb = newRb(code);
    rb->point = p;
    return rb;
}

ResBuf* newRbId(int code, ObjectId id) {
    ResBuf* rb = newRb(code);
    rb->id = id;
    return rb;
}

void releaseChain(ResBuf* head) {
    while (head) {
        // next is read before the delete, since the node cannot be read afterwards.
        ResBuf* next = head->next;
        delete head;
        head = next;
    }
}

// Copies the nodes from head up to but not including end (null copies to the chain's last node).
// Each copy is member-wise with its next cleared and then linked to the following copy, so the
// result is made of new nodes. It is null when head equals end.
ResBuf* copyChain(const ResBuf* head, const ResBuf* end) {
    ResBuf* first = nullptr;
    ResBuf* last = nullptr;
    for (const ResBuf* rb = head; rb != end; rb = rb->next) {
        auto* c = new ResBuf(*rb);
        c->next = nullptr;
        if (last)
            last->next = c;
        else
            first = c;
        last = c;
    }
    return first;
}

std::size_t chainLength(const ResBuf* head) {
    std::size_t n = 0;
    for (; head; head = head->next) ++n;
    return n;
}

} // namespace cad
