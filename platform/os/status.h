#pragma once
// Result of every os call that can fail. Calls that fail change nothing.

namespace os {

enum class Status {
    ok,
    invalidPath,      // not a drive-letter path ("\\server\share", "rel\x", bad characters)
    driveNotMapped,   // the drive letter has no folder in the sandbox
    notFound,         // the file, folder, key, value or program does not exist
    alreadyExists,    // the target exists and may not be replaced
    accessDenied,     // read-only file, folder where a file is expected, key opened for reading
    notEmpty,         // folder or key still has children
    invalidArgument,  // unknown code page, bad handle, wrong value type asked for
    moreData,         // the caller's buffer is too small; the needed size is reported
    noMoreItems,      // enumeration index past the end
    ioError,          // the Linux call failed for another reason
    timedOut,         // a program still ran when the wait's time limit passed (it was ended)
    sharingViolation, // the file is held open by another program that does not share it so
    nameTooLong,      // a new file's or folder's path or name is longer than the file system takes
    reservedName,     // a new name is a device's (CON, LPT1, ...) or ends in a dot or a blank
};

// Short English name of a status ("ok", "notFound", ...), for messages and test output.
const char* statusName(Status s);

} // namespace os
