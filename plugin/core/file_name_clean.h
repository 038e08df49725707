// Cleaning a text into something a file name can hold, and comparing names
// the way the file system does.
#pragma once

#include <string>

// Removes "<", ">", "\", "|", "*", the double quote, "?" and ":" and the
// control characters 0-31 other than line feed and carriage return, and
// replaces "/" by the division slash U+2215 so that dates such as 2024/04/26
// stay readable. With removeLineBreaks set, line feeds and carriage returns go
// as well; without it they stay (for multi-line examples shown in dialogs).
void File_CleanFileName(std::wstring& text, bool removeLineBreaks);

// File_CleanFileName with line breaks removed, for a text that becomes the
// name of a file the system writes (before its extension is added). A name
// whose part before the first "." (trailing spaces aside) is a device name of
// the file system - "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "COM0" to
// "COM9", "LPT0" to "LPT9", also with a superscript 1 to 3 for the digit, in any case - would
// reach the device and not a file: it gets an "_" after that part ("CON"
// becomes "CON_", "com1.x" becomes "com1_.x").
void File_CleanOutputName(std::wstring& text);

// The name folded the way the file system matches names without case (every
// script's letters, not only A to Z): two names reach the same file exactly
// when their folded forms are equal. A key for sets of names.
std::wstring File_FoldName(const std::wstring& name);

// True when the two names reach the same file (their folded forms are equal).
bool File_SameName(const std::wstring& a, const std::wstring& b);
