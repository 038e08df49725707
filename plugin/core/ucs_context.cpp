// The coordinate context: preparing it for a command (with the turn to the
// plan view of the UCS), resetting it, and the point and vector conversions.
#include "core/ucs_context.h"
#include "core/plot_extents.h"

#include "cad/editor.h"
#include "cad/sysvars.h"

#include <cmath>

using cad::Matrix3d;
using cad::Point3d;
using cad::Status;
using cad::Vector3d;

Ucs_Context App_UcsContext;

namespace {

int intVar(const wchar_t* name) {
    int value = 0;
    cad::getVar(name, value);
    return value;
}

double realVar(const wchar_t* name) {
    double value = 0.0;
    cad::getVar(name, value);
    return value;
}

Vector3d directionVar(const wchar_t* name) {
    Point3d p;
    cad::getVar(name, p);
    return Vector3d(p.x, p.y, p.z).normal();
}

// Makes the UCS current with UCSFOLLOW at 1 for the time, so that the host
// turns the view to the plan view of that UCS; UCSFOLLOW gets its value back.
void setUcsFollowing(const Matrix3d& ucsToWorld) {
    int follow = 0;
    cad::getVar(L"UCSFOLLOW", follow);
    cad::setVar(L"UCSFOLLOW", 1);
    cad::editor().setCurrentUcs(ucsToWorld);
    cad::setVar(L"UCSFOLLOW", follow);
}

} // namespace

// ---- the holder of a transformed copy ----------------------------------------

void Cad_ReleaseEntityCopy(Cad_EntityCopy& holder) {
    if (holder.Copy && holder.Copy != holder.Opened) delete holder.Copy;
    holder.Copy = nullptr;
    holder.Opened = nullptr;
}

Cad_EntityCopy::~Cad_EntityCopy() {
    Cad_ReleaseEntityCopy(*this);
}

// ---- preparation ------------------------------------------------------------

void Ucs_Context::Reset() {
    UcsActive = false;
    UcsToWorld = Matrix3d::identity();
    WorldToUcs = Matrix3d::identity();
    // A new command (or search) measures afresh.
    cache_->Forget();
    cache_->ListenToCommands();
}

void Ucs_Context::Prepare(bool align) {
    if (intVar(L"CVPORT") == 1) {
        PreparePaperSpace();
        return;
    }
    Reset();
    const int worldUcs = intVar(L"WORLDUCS");
    const double twist = realVar(L"VIEWTWIST");
    if (worldUcs != 0) {
        if (align && std::fabs(twist) > 1e-8) setUcsFollowing(Matrix3d::identity());
        return;
    }
    Matrix3d ucs;
    if (cad::editor().getCurrentUcs(ucs) != Status::ok) return;
    UcsActive = true;
    UcsToWorld = ucs;
    WorldToUcs = ucs.inverse();
    if (!align) return;

    // Is the UCS seen in plan, untwisted? The view's x direction is the
    // perpendicular of the reversed UCS normal turned by the twist (and
    // reversed again); its y direction follows from it.
    const Vector3d x = directionVar(L"UCSXDIR");
    const Vector3d y = directionVar(L"UCSYDIR");
    const Vector3d n = -x.crossProduct(y).normal();
    const Vector3d p = -n.perpVector().rotatedBy(twist, n);
    const Vector3d q = p.crossProduct(n);
    cad::Tolerance tol;
    tol.equalVector = 1e-5;
    if (x.isCodirectionalTo(p, tol) && y.isCodirectionalTo(q, tol)) return;
    setUcsFollowing(UcsToWorld);
}

void Ucs_Context::PreparePaperSpace() {
    Reset();
    if (intVar(L"WORLDUCS") != 0 && std::fabs(realVar(L"VIEWTWIST")) <= 1e-8) return;
    setUcsFollowing(Matrix3d::identity());
}

// ---- centres and conversions ------------------------------------------------

Point3d Ucs_Context::GetExtentsCentre(const cad::Extents3d& ext) {
    return Point3d((ext.minPoint().x + ext.maxPoint().x) / 2, (ext.minPoint().y + ext.maxPoint().y) / 2, 0);
}

cad::Point2d Cad_ExtentsCentre(const cad::Extents3d& ext) {
    return cad::Point2d((ext.minPoint().x + ext.maxPoint().x) / 2, (ext.minPoint().y + ext.maxPoint().y) / 2);
}

void Ucs_Context::WcsToUcs(Point3d& p) const {
    if (!UcsActive) return;
    Point3d out;
    if (cad::editor().trans(p, cad::CoordSys::wcs, cad::CoordSys::ucs, false, out)) p = out;
}

void Ucs_Context::UcsToWcs(Point3d& p) const {
    if (!UcsActive) return;
    Point3d out;
    if (cad::editor().trans(p, cad::CoordSys::ucs, cad::CoordSys::wcs, false, out)) p = out;
}

void Ucs_Context::WcsToUcs2d(cad::Point2d& p) const {
    Point3d q(p.x, p.y, 0);
    WcsToUcs(q);
    p = cad::Point2d(q.x, q.y);
}

void Ucs_Context::UcsToWcs2d(cad::Point2d& p) const {
    Point3d q(p.x, p.y, 0);
    UcsToWcs(q);
    p = cad::Point2d(q.x, q.y);
}

void Ucs_Context::UcsToWcsVector(Vector3d& v) const {
    if (!UcsActive) return;
    Point3d out;
    if (cad::editor().trans(Point3d(v.x, v.y, v.z), cad::CoordSys::ucs, cad::CoordSys::wcs, true, out))
        v = Vector3d(out.x, out.y, out.z);
}
