// The stamp library: seal pictures kept byte for byte with their names,
// sizes, authorisation codes, dates, types and enabled switches, in the
// binary file "Stamp.kxlib2" (any file of the same form can be merged in or
// written out), and the one global library of the module.
//
// The file is little-endian without gaps, every integer 32-bit signed, every
// real an IEEE 754 double:
//   version, reserved (Sign_EncodeNumber), N, N entries;
//   entry: version, B, B picture bytes, L, L UTF-16 code units of the escaped
//          name (Cfg_EscapeToken), width, height, code (Sign_EncodeNumber),
//          date, type, enabled.
#pragma once

#include "sign/library_file.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// One library stamp.
class KX_Stamp {
public:
    std::string Picture;  // the picture file's bytes; empty when there is none
    std::wstring Name;    // identifies the stamp in the library and in drawings
    double Width = 62.0;  // millimetres at scale 1
    double Height = 28.0; // millimetres
    int Code = 0;         // 0 no code asked, otherwise 1..999999
    int Date = 20250212;  // yyyymmdd
    int Type = 0;         // 0 注册章, 1 出图章, 2 项目章, 3 竣工章, 4 不分类
    int Enabled = 1;      // 1 offered by the plot-time stamp choice

    // The byte count of the picture.
    int ByteCount() const { return static_cast<int>(Picture.size()); }

    // One entry of the file: read; damaged (a value missing, a count or
    // length beyond the file, a real not finite, a type outside 0..4, a code
    // that decodes outside 0..999999); needsKey (a code other than 0 and no
    // key in use).
    Sign_LoadResult Read(Sign_BinaryReader& in);
    void Write(std::ostream& out) const;

    // Reads a picture file into the entry (its old picture is dropped first);
    // false when the file cannot be opened, is empty or larger than a 32-bit
    // byte count holds.
    bool LoadPicture(const std::wstring& path);
    // Writes the picture's bytes to a file; false when the entry has no
    // picture or the file cannot be written whole.
    bool SavePicture(const std::wstring& path) const;
};

class Stamp_Library {
public:
    int Reserved = 0;       // carried through load and save
    int ReservedStored = 0; // the reserved value as the file held it (Sign_StoredReserved)
    std::vector<std::unique_ptr<KX_Stamp>> Entries;

    // Fills the library from a file. merge 0 replaces the content; merge 1
    // asks "原印章库信息是否保留 ？" when the library holds entries, and No
    // empties it (also when the file then cannot be opened). An entry whose
    // name the library already holds is dropped. A damaged file, or one with
    // codes while no key is in use, is reported on the command line.
    Sign_LoadResult Load(const std::wstring& path, int merge);
    // Sorts the entries by name and writes them, as Sign_Library::Save does:
    // in full beside the file first, a failure reported. True when written.
    bool Save(const std::wstring& path);
    void Clear();
    // The first entry of exactly that name (case matters), or null.
    KX_Stamp* FindByName(const std::wstring& name) const;
    // Asks for a picture file, has the stamp completed in Dlg_Stamp and
    // appends it; true when one was appended.
    bool AddNew();

    void Write(std::ostream& out) const;
};

// The one library of the module, loaded at start-up.
extern Stamp_Library Stamp_GlobalLibrary;
