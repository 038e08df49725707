// Text and number helpers shared by every subsystem of the plug-in.
//
// They have no state and no failure path (Txt_ToInt tells a value it cannot
// take by its result). Only the plain space U+0020 counts
// as a blank; tabs and the ideographic space are kept.
#pragma once

#include <ostream>
#include <string>

// Reads a decimal digit string. An empty text gives 0; a leading "-" negates
// the result. Every character is weighted by its position counted from the
// right: "1" to "9" add their value, anything else (the digit 0, letters,
// signs, blanks) adds nothing but still takes its place, so "1a2" gives 102
// and "12-3" gives 1203. A value beyond the range of int saturates at
// INT_MAX (or INT_MIN for a negated one).
int Txt_DigitsToInt(const std::wstring& s);

// The value truncated toward zero, as a cast to int truncates it, in out,
// when that lies within the range of int; false, with out left as it was,
// for a value beyond that range, infinite or NaN. Every size, scale and
// coordinate of a drawing that becomes a whole number goes through it, so
// that a value too large for an int is refused rather than wrapped.
bool Txt_ToInt(double value, int& out);

// Rounds a value for display: to two decimals, then to one decimal when the
// rest is below 1 % of the value, then to a whole number when the fraction is
// below 1 % of the value. 0 stays 0; a negative value is rounded by its
// magnitude and keeps its sign.
void Txt_RoundForDisplay(double& x);

// Number of decimals (0 to 6) needed to show x, with a tolerance of 1e-8 that
// absorbs representation errors (0.1 gives 1, 1/3 gives 6). A negative value
// with a fraction gives 0.
int Txt_CountDecimals(double x);

// x rounded for display and printed with no, one or two decimals, as many as
// the rounded value needs ("2.35" for 2.345, "100" for 99.996). A negative
// value is shown as its magnitude with a minus sign.
void Txt_FormatNumber(double x, std::wstring& out);

// The text of a printf-style format with its arguments, however long it
// comes out: a number of any size is printed whole and never cut or left
// unterminated in a buffer. An argument the format cannot print gives "".
std::wstring Txt_Format(const wchar_t* format, ...);

// Removes every space from the text.
void Txt_RemoveBlanks(std::wstring& s);
// Removes every blank (spaces of any width, tabs, line breaks) and every
// control character: what is left is one token of the plug-in's text files.
void Txt_RemoveBlanksAndControls(std::wstring& s);
// Removes the leading spaces.
void Txt_TrimLeft(std::wstring& s);
// Removes the trailing spaces.
void Txt_TrimRight(std::wstring& s);
// Removes leading and trailing spaces.
void Txt_TrimBlanks(std::wstring& s);

// Removes the format codes of multiline-text contents, in this order: every
// "\L", "\l", "\O" and "\o"; then, from the first backslash on, each code
// from a backslash through the next ";" (a paragraph break "\P" is never the
// start of such a code and stays, so the text after it is kept; a backslash
// without a ";" after it ends this step); then each "{" with the first "}"
// after it, keeping what lies between (an unmatched "{" ends this step).
void Txt_StripMTextFormat(std::wstring& s);

// Splits a drawing number into its text and its trailing number: when s ends
// in decimal digits, head receives s without them and the result is their
// value ("A-012" gives 12 with head "A-"). Otherwise the result is -1 and head
// is the whole text ("A12B" gives -1).
int Txt_SplitTrailingNumber(const std::wstring& s, std::wstring& head);

// The decimal text of the number with "0" put in front until it has at least
// `width` characters. A minus sign counts as a character and the zeros go in
// front of it: (7, 3) gives "007", (1234, 2) "1234", (-5, 3) "0-5". The number
// is taken in 64 bits, so that callers adding to a start number near the top
// of the int range show the true sum.
std::wstring Txt_PadNumber(long long number, int width);

// Replaces every occurrence of `from` (not empty) by `to`, in one pass from
// the left: text that `to` brings in is not searched again.
void Txt_ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to);

// Writes the text converted to the system's ANSI code page, without a line
// end, and returns the stream. The configuration file and the libraries are
// written through it. A character the code page cannot hold becomes "?"; the
// text ends at an embedded NUL, as a C string does.
std::ostream& Txt_WriteNarrow(std::ostream& out, const std::wstring& text);
