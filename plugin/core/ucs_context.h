// The coordinate context of the running command and the extents of entities
// as they come out on a plotted sheet.
//
// Ucs_Context remembers the user coordinate system (UCS) that was current
// when a command prepared it, optionally turns the view to the plan view of
// that UCS, and converts points and vectors between that UCS and the world.
// Its extents operations measure an entity as it is plotted: inside blocks,
// contents on frozen or off layers (the lists of App_CadHelper), invisible
// entities, wipeouts, hatches, texts, splines, dimensions and proxies are
// left out and block clips are applied; while the context is active the box
// is given in UCS coordinates.
//
// The contents box of each block definition is kept while one command runs:
// it is forgotten when the context is prepared or reset, when an outermost
// command starts or ends, when the hidden-layer lists of App_CadHelper
// change, and when an entity of a measured definition (or a clip) changes.
// Results are the same as measuring afresh every time.
#pragma once

#include "cad/block_reference.h"
#include "cad/curves.h"
#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/object_id.h"
#include "cad/text.h"

#include <memory>
#include <vector>

class Ucs_ExtentsCache;

// Holds an opened entity and the copy of it transformed into the UCS (or the
// entity itself when no copy was made). Releasing deletes the copy when it
// is another object than the entity and clears both pointers; the holder
// releases itself when it goes out of scope. The opened entity is closed by
// its owner, not by the holder.
struct Cad_EntityCopy {
    const cad::Entity* Opened = nullptr;
    const cad::Entity* Copy = nullptr;

    Cad_EntityCopy() = default;
    Cad_EntityCopy(const cad::Entity* opened, const cad::Entity* copy) : Opened(opened), Copy(copy) {}
    ~Cad_EntityCopy();
    Cad_EntityCopy(const Cad_EntityCopy&) = delete;
    Cad_EntityCopy& operator=(const Cad_EntityCopy&) = delete;
};

void Cad_ReleaseEntityCopy(Cad_EntityCopy& holder);

class Ucs_Context {
public:
    Ucs_Context();
    ~Ucs_Context();
    Ucs_Context(const Ucs_Context&) = delete;
    Ucs_Context& operator=(const Ucs_Context&) = delete;

    // True when a user UCS (not the world) was current when the context was
    // last prepared; every conversion and UCS transformation below happens
    // only while it is set.
    bool UcsActive = false;
    // The UCS taken at preparation (UCS to world) and its inverse.
    cad::Matrix3d UcsToWorld;
    cad::Matrix3d WorldToUcs;

    // ---- preparation ----

    // UcsActive false, both matrices the identity.
    void Reset();
    // Records the current UCS; with align the view is turned to the plan view
    // of the UCS when it does not show it untwisted already. In paper space
    // (CVPORT 1) it runs PreparePaperSpace instead.
    void Prepare(bool align);
    // Resets the context and makes the world UCS current when a user UCS is
    // current or the view is twisted.
    void PreparePaperSpace();

    // ---- extents as plotted ----

    // The entity's extents as plotted (UCS while active); empty extents when
    // nothing can be measured.
    cad::Extents3d GetPlotExtents(const cad::Entity* entity);
    // As GetPlotExtents, except that a single-line or multiline text gives
    // the zero box (both corners at the origin).
    cad::Extents3d GetPlotExtentsEx(const cad::Entity* entity);
    // Opens the entity for read and measures it; empty extents when it
    // cannot be opened.
    cad::Extents3d GetIdPlotExtents(cad::ObjectId id);
    // The union of the ids' extents; empty extents for an empty list.
    cad::Extents3d GetIdsPlotExtents(std::vector<cad::ObjectId> ids);
    // The block walk: the contents of the reference's definition as plotted,
    // placed by the reference's block transform and cut by its clip, added
    // to ext. False (ext untouched) when nothing was counted or the
    // definition cannot be opened.
    bool GetBlockRefExtents(const cad::BlockReference* reference, cad::Extents3d& ext);
    // The box of the lines actually written, cut to the text's own box; added
    // to ext. Always true.
    bool GetMTextExtents(const cad::MText* mtext, cad::Extents3d& ext);
    // The box of the spline's polyline approximation (the spline's own box
    // when it cannot be approximated), added to ext.
    void GetSplineExtents(const cad::Spline* spline, cad::Extents3d& ext);
    // Intersects ext with the reference's clip. False (ext unchanged) when
    // the reference has no clip or the clip is inverted; an intersection
    // that is empty leaves ext as it was.
    bool ClipToSpatialFilter(const cad::BlockReference* reference, cad::Extents3d& ext);
    // A multiline attribute's written text, another attribute's geometric
    // extents; transformed into the UCS while active. Always true.
    bool GetAttributeExtents(const cad::Attribute* attribute, cad::Extents3d& ext);
    // The entity's geometric extents, transformed into the UCS while active.
    // Always true.
    bool GetGeomExtents(const cad::Entity* entity, cad::Extents3d& ext);
    // ((min.x + max.x) / 2, (min.y + max.y) / 2, 0).
    static cad::Point3d GetExtentsCentre(const cad::Extents3d& ext);

    // ---- conversions (the host's, with the UCS current now) ----

    void WcsToUcs(cad::Point3d& p) const;
    void UcsToWcs(cad::Point3d& p) const;
    void WcsToUcs2d(cad::Point2d& p) const;
    void UcsToWcs2d(cad::Point2d& p) const;
    void UcsToWcsVector(cad::Vector3d& v) const;

private:
    cad::Extents3d plotExtents(const cad::Entity* entity, bool textsAsZero);
    std::unique_ptr<Ucs_ExtentsCache> cache_;
};

// ((min.x + max.x) / 2, (min.y + max.y) / 2).
cad::Point2d Cad_ExtentsCentre(const cad::Extents3d& ext);

// The one coordinate context of the module.
extern Ucs_Context App_UcsContext;
