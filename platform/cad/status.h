#pragma once
// Results of drawing-database operations. Failures cross the boundary as
// these values, never as exceptions.

namespace cad {

enum class Status {
    ok,
    invalidInput,          // an argument the operation cannot use
    nullObjectId,          // the null id was given
    notInDatabase,         // the object or id belongs to no database
    alreadyInDb,           // the object is in a database already
    wasErased,             // the object is erased (and was not opened as erased)
    wasOpenForRead,        // a write open while readers hold the object
    wasOpenForWrite,       // an open while a writer holds the object
    notOpenForWrite,       // a change to an object that is not open for write
    notOpen,               // a close or downgrade of an object that is not open
    wrongObjectType,       // the object is not of the class asked for
    onLockedLayer,         // a write open of an entity on a locked layer
    keyNotFound,           // no entry of that name or key
    duplicateKey,          // an entry of that name or key exists already
    notApplicable,         // the operation does not apply to this object
    cannotScaleNonUniformly,
    degenerateGeometry,
    fileError,             // a file that cannot be read or written
    invalidDxf,            // a drawing file that cannot be read
    outOfRange,
    lockViolation,         // a write open of a document's object without a document lock
};

const char* statusText(Status s);

} // namespace cad
