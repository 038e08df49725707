// Text that the plug-in queues to the host's command line. A queued string is
// read as if typed: a line end, a carriage return or a space ends an answer
// and the cancel character ends the prompt, so a piece taken from a drawing,
// a library or a file name could end its answer early and type further
// commands. Such a piece goes into a queued string only when it can be read
// as that one answer and nothing else.
#pragma once

#include <string>

// True when the text, queued as one answer, is read as exactly that answer:
// it is not empty and holds no control character (line ends, the cancel
// character and the other C0 and C1 codes), no white space (a space ends
// most answers and the host trims the others) and no line or paragraph
// separator.
bool App_IsSingleAnswer(const std::wstring& text);
