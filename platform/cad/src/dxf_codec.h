#pragma once
// Low-level pieces of the drawing-file format shared by reader and writer:
// text encodings and number formats.

#include "cad/dxf.h"
#include "cad/resbuf.h"

#include <string>
#include <string_view>
#include <vector>

namespace cad::dxf {

// Text of a file version: UTF-8 from AC1021 on, otherwise the code page of
// $DWGCODEPAGE with \U+XXXX escapes.
class TextCodec {
public:
    TextCodec() = default;
    TextCodec(const std::string& acadver, const std::string& dwgcodepage);
    std::wstring decode(std::string_view bytes) const;
    std::string encode(const std::wstring& text) const;
    bool utf8() const { return utf8_; }
    unsigned codePage() const { return codePage_; }

private:
    bool utf8_ = true;
    unsigned codePage_ = 936;
};

// The Windows code page of a $DWGCODEPAGE name ("ANSI_936" -> 936); 0 when unknown.
unsigned codePageOfName(const std::string& name);

// True for the kinds of groups whose value is a number: reals, points,
// integers and flags.
bool isNumberKind(RbKind k);

// A value without the blanks (spaces and tabs) around it, as numbers are read.
std::string_view trimBlanks(std::string_view s);

// Numbers as the file writes them: reals round-trip exactly, integers plainly.
std::string formatReal(double v);
double parseReal(std::string_view s);
long long parseInt(std::string_view s);
unsigned long long parseHex(std::string_view s);
std::string formatHex(unsigned long long h);

// Angles: the file's degrees as radians, and radians as the file's degrees. Every finite angle
// stays finite both ways (a large one is divided before it is multiplied, which the product of
// it and pi or 180 would not be); an angle of ordinary size comes out as the plain product does.
double radiansOfDegrees(double degrees);
double degreesOfRadians(double radians);

} // namespace cad::dxf
