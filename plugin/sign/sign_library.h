// The signature library: the user's signature outlines with their signer
// numbers, names, authorisation codes and enabled switches, kept in the text
// file "Sign.kxlib1" (any file of the same form can be merged in or written
// out), and the one global library of the module.
//
// The file is text in the system's ANSI code page, one value a line, each
// line ended by CR LF; the reader takes the values separated by any white
// space. Integers are plain decimal, doubles as C's "%g" (six significant
// digits), names one escaped token (Cfg_EscapeToken) of at most 511 bytes,
// codes and the reserved value through Sign_EncodeNumber:
//   version, reserved, N, N entries;
//   entry: version, S, S shapes, width, height, signer number, name, code,
//          reserved 1 to 3, enabled;
//   shape: version, type, P, P lines "x   y".
#pragma once

#include "sign/library_file.h"

#include "cad/geometry.h"

#include "ui/gdi.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// One closed outline of a signature: its points relative to the outline's
// centre, the last a copy of the first when captured.
class MyShape {
public:
    int Type = 1; // 1 outer boundary, 0 hole
    std::vector<double> X;
    std::vector<double> Y; // as many as X

    // One shape of the file; read, damaged or needsKey (never the last here).
    Sign_LoadResult Read(Sign_TextReader& in);
    void Write(std::ostream& out) const;
};

// One library signature.
class KX_Sign {
public:
    // Each outer shape followed by its holes.
    std::vector<std::unique_ptr<MyShape>> Shapes;
    double Width = 1.0;   // of the outline's bounding box; 1.0 until captured
    double Height = 1.0;  // likewise
    int SignerNumber = 0; // unique within one library
    std::wstring Name;
    int Code = 0; // 0 no authorisation needed, otherwise 1..999999
    int Reserved1 = 0;
    int Reserved2 = 0;
    int Reserved3 = 0;
    int Enabled = 1;     // 1 offered by the insert-signature command
    int GrantedDays = 0; // scratch value of the authorisation command; never stored

    // One entry of the file: read; damaged (a value missing, malformed or out
    // of range, a code that decodes outside 0..999999); needsKey (a code
    // other than 0 and no key in use).
    Sign_LoadResult Read(Sign_TextReader& in);
    void Write(std::ostream& out) const;

    // Removes and deletes every shape.
    void ClearShapes();
    // The outline as placed signatures keep it: for every shape with points,
    // in order, its point count (negated for a hole) and its points (x, y, 0).
    void BuildLoops(std::vector<int>& loopSizes, std::vector<cad::Point3d>& vertices) const;
    // Paints the outline into the rectangle: grey background, outer shapes
    // dark green, holes grey, black edges; nothing for an entry without shapes.
    void PaintPreview(ui::DC& dc, const ui::Rect& rect) const;
};

class Sign_Library {
public:
    int Reserved = 0;       // carried through load and save
    int ReservedStored = 0; // the reserved value as the file held it (Sign_StoredReserved)
    std::vector<std::unique_ptr<KX_Sign>> Entries;

    // Fills the library from a file. merge 0 replaces the content; merge 1
    // asks "原签名库信息是否保留 ？" when the library holds entries, and No
    // empties it (also when the file then cannot be opened). An entry whose
    // signer number the library already holds is dropped. A damaged file, or
    // one with codes while no key is in use, is reported on the command line.
    Sign_LoadResult Load(const std::wstring& path, int merge);
    // Sorts the library by name and writes it. The file is written in full
    // beside the library first and takes its place only when all of it was
    // written; a failure is reported (the write-failure message, or the
    // missing key when the library holds codes and no key is in use) and
    // leaves the stored file as it was. True when written.
    bool Save(const std::wstring& path);
    void Clear();
    KX_Sign* FindBySigner(int signerNumber) const;
    void SortByName();
    // Captures a new signature from the drawing, has the user name it in
    // Dlg_Sign, gives it a new signer number and appends it; true when an
    // entry was appended (sign_library_dialog.cpp).
    bool AddNew();

    void Write(std::ostream& out) const;
};

// The one library of the module, loaded at start-up.
extern Sign_Library Sign_GlobalLibrary;
