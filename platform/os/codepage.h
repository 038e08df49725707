#pragma once
// Code pages. The system ANSI code page is 936 (GBK) unless set otherwise.
// A character the target cannot hold becomes "?", as the Windows conversions do.

#include "os/status.h"

#include <string>

namespace os {

// Sets the ANSI code page (936, 932, 949, 950, 1250-1258, 65001, ...); invalidArgument and no
// change for a code page the system cannot convert.
Status setAnsiCodePage(unsigned codePage);
unsigned ansiCodePage();

// Wide text to the ANSI code page and back.
std::string toAnsi(const std::wstring& text);
std::wstring fromAnsi(const std::string& bytes);

// Wide text to UTF-8 and back (invalid sequences and lone surrogates become U+FFFD).
std::string toUtf8(const std::wstring& text);
std::wstring fromUtf8(const std::string& bytes);

// Conversion with an explicit code page; invalidArgument when it is unknown.
Status toCodePage(unsigned codePage, const std::wstring& text, std::string& bytes);
Status fromCodePage(unsigned codePage, const std::string& bytes, std::wstring& text);

// Upper-cases ANSI text as the multibyte routines of the system locale do: ASCII letters
// only; the bytes of a double-byte character are never changed.
std::string upperAnsi(const std::string& bytes);

// True when b starts a double-byte character in the ANSI code page.
bool isLeadByte(unsigned char b);

} // namespace os
