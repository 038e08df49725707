#pragma once
// Drawing files in DXF. The reader is our own and reads ASCII and binary
// files (one-byte group codes of version 12, two-byte codes later) in one
// pass (src/dxf_groups, src/dxf_read); it takes every entity kind of the
// drawing side, blocks with attributes, layers, linetypes, styles, layouts
// with their paper-space blocks, dictionaries and xrecords, dynamic-block
// data, spatial filters, raster images and the classes of the file;
// entities of unknown kinds are kept as proxies and objects of unknown kinds
// as raw objects, both written back unchanged. Text is UTF-8 from version
// 2007 (AC1021) on; older files use the code page of $DWGCODEPAGE with
// \U+XXXX escapes for other characters. A damaged file is refused with one
// line naming the line (in a binary file, the byte) where it went wrong.
//
// The writer writes the versions 2000 to 2018 (AC1015 to AC1032), which share
// one file layout: text in UTF-8 from 2007 on, before that in the code page
// of $DWGCODEPAGE (ANSI_936 unless the drawing names another) with \U+XXXX
// for characters the code page cannot hold. A save keeps what was read:
// handles, unreferenced blocks, the classes in their order; saving a saved
// file again gives the same bytes.

#include "cad/database.h"
#include "cad/raw_group.h"
#include "cad/resbuf.h"

#include <memory>
#include <string>

namespace cad {

struct DxfError {
    std::wstring message;   // names the line where the file went wrong
    int line = 0;           // 1-based line of the file; 0 when not tied to a line
};

// Reads a drawing from bytes. On failure nothing is returned and the error says why.
Status readDxfBytes(const std::string& bytes, std::unique_ptr<Database>& db, DxfError* error = nullptr);
// Reads a drawing file by Windows path, taking it in pieces (only the object
// being read is held besides the drawing).
Status readDxfFile(const std::wstring& path, std::unique_ptr<Database>& db, DxfError* error = nullptr);

// Writes a drawing as DXF bytes; versionCode is the host's drawing version
// (23 2000, 25 2004, 27 2007, 29 2010, 31 2013, 33 2018; older ones are
// written as 2000), or kOwnDrawingVersion for the version the drawing was
// read in (a new drawing: the current one, 2018).
Status writeDxfBytes(const Database& db, std::string& bytes, int versionCode = kOwnDrawingVersion);
Status writeDxfFile(const Database& db, const std::wstring& path, int versionCode = kOwnDrawingVersion);

// The data list of an entity or object as the host's entity-get function
// gives it: -1 the id, 0 the type, then the file's groups (names of
// records, handles of referenced objects as ids). The caller frees it.
ResBuf* entGet(ObjectId id);

// The group codes that carry a filer's values in the file (custom classes):
// 70 int16, 90 int32, 40 real, 290 bool, 1 string, 10/20 2D point,
// 11/21/31 3D point, 12/22/32 vector, 330 object id, 310 bytes.
RawGroups filerToGroups(const DwgFiler& filer);
// Appends the groups' values to a filer (a new one) and rewinds it for reading.
Status groupsToFiler(const RawGroups& groups, DwgFiler& filer);

} // namespace cad
