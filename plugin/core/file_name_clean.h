// Cleaning a text into something a file name can hold.
#pragma once

#include <string>

// Removes "<", ">", "\", "|", "*", the double quote, "?" and ":" and the
// control characters 0-31 other than line feed and carriage return, and
// replaces "/" by the division slash U+2215 so that dates such as 2024/04/26
// stay readable. With removeLineBreaks set, line feeds and carriage returns go
// as well; without it they stay (for multi-line examples shown in dialogs).
void File_CleanFileName(std::wstring& text, bool removeLineBreaks);
