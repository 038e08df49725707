// Result-buffer chain helpers: every xrecord of the plug-in is a fixed
// sequence of items with group codes 90 (32-bit integer), 40 (real) and 1
// (text). The appenders link a new cell after the current one and make it
// current; the readers take the current cell's value and move on. Readers do
// not look at group codes: the reading order must be the writing order.
#pragma once

#include "cad/resbuf.h"

#include <cstddef>
#include <string>

// Texts go through a buffer of 100 wide characters: at most 99 are kept.
inline constexpr std::size_t Cad_RbTextChars = 99;

// A new cell with the code and value after cur (when cur is null the cell
// starts a new chain); it becomes current. False, and cur unchanged, when
// no cell could be made.
bool Cad_RbAppendInt(cad::ResBuf*& cur, int value);
bool Cad_RbAppendDouble(cad::ResBuf*& cur, double value);
// The text is cut after maxChars characters; items with a buffer of their
// own give its size less the terminator.
bool Cad_RbAppendString(cad::ResBuf*& cur, const std::wstring& value, std::size_t maxChars = Cad_RbTextChars);

// The current cell's value, then the next cell becomes current. At the end
// of the chain (cur null) they return false and leave out unchanged.
bool Cad_RbReadInt(const cad::ResBuf*& cur, int& out);
bool Cad_RbReadDouble(const cad::ResBuf*& cur, double& out);
bool Cad_RbReadString(const cad::ResBuf*& cur, std::wstring& out);

namespace cad {
class Database;
}

// Each xrecord of the plug-in lives in the drawing's named-objects dictionary
// as entry `name` of a dictionary that is itself named `name`.
// Reads that xrecord's chain; false when the drawing has none.
bool Cad_ReadNamedXrecord(cad::Database* db, const std::wstring& name, cad::ResBufChain& chain);
// Writes the chain as that xrecord (creating the dictionary when needed). An
// earlier record is taken out and erased, so that saving again and again
// leaves no ownerless records in the drawing. False when nothing was written.
bool Cad_WriteNamedXrecord(cad::Database* db, const std::wstring& name, const cad::ResBuf* chain);
