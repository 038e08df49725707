/*
 * Turns a Status value into a string literal spelling its enumerator name. Because the results are
 * literals, callers can keep the pointers and must not free them.
 */
#include "cad/status.h"

namespace cad {

const char* statusText(Status s) {
    switch (s) {
    case Status::ok: return "ok";
    case Status::invalidInput: return "invalidInput";
    case Status::nullObjectId: return "nullObjectId";
    case Status::notInDatabase: return "notInDatabase";
    case Status::alreadyInDb: return "alreadyInDb";
    case Status::wasErased: return "wasErased";
    case Status::wasOpenForRead: return "wasOpenForRead";
    case Status::wasOpenForWrite: return "wasOpenForWrite";
    case Status::notOpenForWrite: return "notOpenForWrite";
    case Status::notOpen: return "notOpen";
    case Status::wrongObjectType: return "wrongObjectType";
    case Status::onLockedLayer: return "onLockedLayer";
    case Status::keyNotFound: return "keyNotFound";
    case Status::duplicateKey: return "duplicateKey";
    case Status::notApplicable: return "notApplicable";
    case Status::cannotScaleNonUniformly: return "cannotScaleNonUniformly";
    case Status::degenerateGeometry: return "degenerateGeometry";
    case Status::fileError: return "fileError";
    case Status::invalidDxf: return "invalidDxf";
    case Status::outOfRange: return "outOfRange";
    case Status::lockViolation: return "lockViolation";
    }
    // Reached only for values matching no listed enumerator, such as an integer cast to Status;
    // the switch has no default, so compilers can warn when an enumerator lacks a case.
    return "unknown";
}

} // namespace cad
