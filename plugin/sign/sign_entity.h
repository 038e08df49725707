// The custom entities of placed signatures.
//
// Sign_Base holds an outline: loops of vertices (z = 0), each loop's last
// vertex repeating its first, a negative loop size marking a hole.
// KX_Sign_Class, the placed signature, adds the signer, the name and the
// authorisation the authorisation command granted (code and validity
// period). Whenever it is drawn it checks itself against Sign_GlobalLibrary:
// it draws fully (outline and ANSI31 hatch lines) only while its code matches
// the library's code of its signer and today lies in its period, or when the
// library asks no code of the signer; otherwise a sparse outline on screen
// and nothing in plots (sign_switches.h). Temp_Sign is the placing preview
// (sign_place.h); it never enters a drawing.
//
// Filing: the outline's counts are 16-bit; an outline that does not fit
// (more than 32,767 loops or vertices, or a loop of more) is filed as an
// empty outline rather than with cut counts, and a filed outline whose counts
// disagree is read as an empty one. The escaped name is filed with at most
// 103 units, cut at a whole character.
#pragma once

#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/object_id.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cad {
class DrawContext;
}

// The most loops, vertices and vertices of one loop an outline may have.
inline constexpr int Sign_MaxOutlineCount = 32767;
// The most UTF-16 units of the escaped name a signature files.
inline constexpr std::size_t Sign_MaxNameUnits = 103;

// True when the outline can be filed whole (see above).
bool Sign_OutlineFits(const std::vector<int>& loopSizes, const std::vector<cad::Point3d>& vertices);

class Sign_Base : public cad::Entity {
public:
    Sign_Base() = default;
    Sign_Base(std::vector<int> loopSizes, std::vector<cad::Point3d> vertices);

    static const cad::RxClass* desc();
    const cad::RxClass* isA() const override;
    static void rxInit();

    cad::Status dwgOutFields(cad::DwgFiler* filer) const override;
    cad::Status dwgInFields(cad::DwgFiler* filer) override;

    std::vector<int> LoopSizes;         // vertices of each loop; negative for a hole
    std::vector<cad::Point3d> Vertices; // all loops one after another

protected:
    // A solid fill of the loops.
    bool subWorldDraw(cad::DrawContext& ctx) const override;
    cad::Status subTransformBy(const cad::Matrix3d& m) override;
    cad::Status subGetGeomExtents(cad::Extents3d& ext) const override;
};

class KX_Sign_Class : public Sign_Base {
public:
    // The class-factory defaults: no outline, signer 0, name "A", code 0,
    // dates -1, both checks passed, the current generation.
    KX_Sign_Class();
    KX_Sign_Class(int signerNumber, const std::wstring& name, std::vector<int> loopSizes,
                  std::vector<cad::Point3d> vertices);

    static const cad::RxClass* desc();
    const cad::RxClass* isA() const override;
    static void rxInit();

    cad::Status dwgOutFields(cad::DwgFiler* filer) const override;
    cad::Status dwgInFields(cad::DwgFiler* filer) override;

    // Compares the code with the library's code of the signer and tests the
    // period; updates both check flags (the validity flag only when the code
    // was compared) and the generation. True when both pass. A cached
    // result: it may run while the entity is open for read.
    bool CheckAuthorisation() const;
    // Whole days of validity left, today counting as one; 0 when the code
    // check failed, today lies outside the period, or the end date is no
    // calendar date.
    int DaysLeft() const;
    // Prints the signature's fields (not its code) on the command line.
    void subList() const;

    std::int32_t SignerNumber = 0;
    std::wstring Name = L"A";
    std::int32_t Code = 0;       // 0 none
    std::int32_t StartDate = -1; // yyyymmdd; -1 none
    std::int32_t EndDate = -1;   // yyyymmdd; -1 none
    mutable bool CodeCheck = true;
    mutable bool ValidityCheck = true;
    mutable int Generation = 0; // Sign_Generation at the last check; not filed

protected:
    bool subWorldDraw(cad::DrawContext& ctx) const override;
};

class Temp_Sign : public cad::Entity {
public:
    Temp_Sign() = default;
    // The preview of a placement: first corner (UCS), a copy of the outline
    // and the outline's box.
    Temp_Sign(const cad::Point3d& firstCorner, std::vector<int> loopSizes,
              std::vector<cad::Point3d> vertices);

    static const cad::RxClass* desc();
    const cad::RxClass* isA() const override;
    static void rxInit();

    cad::Status dwgOutFields(cad::DwgFiler* filer) const override;
    cad::Status dwgInFields(cad::DwgFiler* filer) override;
    cad::Status subErase(bool erasing) override;

    cad::Point3d FirstCorner;   // UCS
    cad::Point3d CurrentCorner; // world
    std::vector<cad::Point3d> Vertices;
    std::vector<int> LoopSizes;
    double Width = 1.0;
    double Height = 1.0;
    cad::Point3d Centre;

protected:
    // The outline fitted between the two corners (sign_place.cpp).
    bool subWorldDraw(cad::DrawContext& ctx) const override;
};

// Deletes the three classes from the runtime class system.
void Sign_DeleteClasses();

// The full drawing of a signature that passed its check: each loop as a thin
// polyline and the lines of an ANSI31 hatch of the loops, in the entity's
// traits.
void Sign_DrawFull(const Sign_Base& entity, cad::DrawContext& ctx);

// Calls the function with every signature entity (KX_Sign_Class or derived)
// of the working drawing, opened for read, in every block record; erased
// records and entities are skipped. The function returns false to stop.
void Sign_ForEachSignature(const std::function<bool(cad::ObjectId id, const KX_Sign_Class& sign)>& fn);

// True when some signature of the working drawing fails its check.
bool Sign_AnyUnauthorised();

// Dates as yyyymmdd: the local date today, and a date moved by whole days.
int Sign_Today();
int Sign_AddDays(int yyyymmdd, int days);
