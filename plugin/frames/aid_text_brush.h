// The text-content brush (KX_RodozAzad_15): the content of one picked text
// (single-line or multiline text, attribute definition, the attribute of a
// block reference under the cursor, or a TCH text) is copied onto texts
// picked one after another. A target's text is replaced, or, while the Tab
// key is held down as it is picked, the source is added at its end. While
// targets are picked, a badge with the source's first characters follows the
// cursor.
//
// The source S is read with the format codes of multiline texts removed.
// Single-line targets (texts, attribute-definition tags, single-line
// attributes) get the flat text B: S with each paragraph break and line feed
// made a blank, trimmed of blanks at both ends. Multiline targets get S.
#pragma once

#include "cad/block_reference.h"
#include "cad/text.h"

#include <string>

// B of a source text.
std::wstring Aid_FlatText(const std::wstring& source);
// The badge of a flat text: its first four characters followed by "..." when
// it is longer, else the whole text.
std::wstring Aid_BadgeTextOf(const std::wstring& flat);

// The text of the first shown attribute of the reference whose extents (UCS)
// contain the cursor point and whose text is not empty: a multiline
// attribute's contents without format codes, a single-line attribute's text.
// Empty when there is none.
std::wstring Aid_AttributeTextUnderCursor(const cad::BlockReference* reference);

// Writers of one target (open for write). With append off the text becomes
// the given one; with it on, single-line texts get a blank (when needed) and
// the text added, multiline contents a paragraph break (when needed) and the
// contents added.
//
// Every shown attribute of the reference under the cursor point: multiline
// attributes with the multiline text, single-line ones with the flat text.
void Aid_SetAttributeUnderCursor(cad::BlockReference* reference, const std::wstring& multiline,
                                 const std::wstring& flat, bool append);
void Aid_SetMTextContents(cad::MText* mtext, const std::wstring& multiline, bool append);
// The tag only; the prompt and the default text stay.
void Aid_SetAttDefTag(cad::AttributeDefinition* definition, const std::wstring& flat, bool append);
void Aid_SetTextString(cad::Text* text, const std::wstring& flat, bool append);

// Appends a blank when the text is not empty and does not end with one.
void Aid_AddBlankIfNeeded(std::wstring& text);
// Appends "\P" when the contents are not empty and end neither with "\P" nor
// with a line feed.
void Aid_AddParagraphIfNeeded(std::wstring& contents);

// The handler of command 15.
void App_CmdTextBrush();
