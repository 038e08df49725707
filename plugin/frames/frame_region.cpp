#include "frames/frame_region.h"

#include "frames/frame_records.h"
#include "frames/plot_drawing2.h"

#include "core/ucs_context.h"

#include "cad/block_reference.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const cad::Vector3d kZ = cad::Vector3d::zAxis();

cad::Extents3d rotated(cad::Extents3d box, double angle) {
    return box.transformBy(cad::Matrix3d::rotation(angle, kZ));
}

// True when the angle is a whole multiple of 90 degrees.
bool isRightAngleTurn(double angle) {
    const double quarters = angle / (cad::kPi / 2);
    return std::fabs(quarters - std::round(quarters)) < 1e-9;
}

// A reference as the mapping needs it, in the coordinates of the search.
struct RefMeasure {
    double Rotation = 0.0;      // rotation in the coordinates of the search
    double WorldRotation = 0.0; // rotation of the reference itself
    double Scale = 0.0;         // |x scale factor|
    // Extents as plotted. When the reference is turned against the
    // definition by an angle that is not a right angle, they are those of the
    // reference turned back by that angle about its insertion point.
    cad::Extents3d Extents{cad::Point3d::origin(), cad::Point3d::origin()};
    bool TurnedBack = false;
    cad::Point3d Centre; // centre of the extents, put back in place
};

// Measures the reference; false (the defaults kept) when it cannot be
// opened as a block reference.
bool measureReference(cad::ObjectId refId, double definitionRotation, RefMeasure& m) {
    cad::ObjectPtr<cad::BlockReference> ref(refId, cad::OpenMode::forRead);
    if (!ref) return false;
    Ucs_Context& ucs = App_UcsContext;
    Cad_EntityCopy inUcs(ref.get(), ref.get());
    if (ucs.UcsActive) {
        cad::Entity* copy = nullptr;
        if (ref->getTransformedCopy(ucs.WorldToUcs, copy) == cad::Status::ok && copy) inUcs.Copy = copy;
    }
    const auto* placed = dynamic_cast<const cad::BlockReference*>(inUcs.Copy);
    if (!placed) placed = ref.get();
    m.Rotation = placed->rotation();
    m.WorldRotation = ref->rotation();
    m.Scale = std::fabs(placed->scaleFactors().x);

    // The extents operations give the coordinates of the search by
    // themselves; they measure the reference (or a turned copy of it), never
    // the copy already in the user coordinate system.
    const double turn = m.Rotation - definitionRotation;
    if (isRightAngleTurn(turn)) {
        m.Extents = ucs.GetPlotExtentsEx(ref.get());
        m.Centre = Ucs_Context::GetExtentsCentre(m.Extents);
        return true;
    }
    const cad::Point3d pivot = placed->position();
    cad::Matrix3d turnBack = cad::Matrix3d::rotation(-turn, kZ, pivot);
    if (ucs.UcsActive) turnBack = ucs.UcsToWorld * turnBack * ucs.WorldToUcs;
    cad::Entity* turned = nullptr;
    if (ref->getTransformedCopy(turnBack, turned) != cad::Status::ok || !turned) {
        m.Extents = ucs.GetPlotExtentsEx(ref.get());
        m.Centre = Ucs_Context::GetExtentsCentre(m.Extents);
        return true;
    }
    Cad_EntityCopy turnedHolder(ref.get(), turned);
    m.Extents = ucs.GetPlotExtentsEx(turned);
    m.TurnedBack = true;
    m.Centre =
        Ucs_Context::GetExtentsCentre(m.Extents).transformedBy(cad::Matrix3d::rotation(turn, kZ, pivot));
    return true;
}

double largerSide(const cad::Extents3d& box) {
    return std::max(box.maxPoint().x - box.minPoint().x, box.maxPoint().y - box.minPoint().y);
}

const cad::Extents3d& regionOf(const TK_Customization& definition, int region) {
    if (region >= Frame_RegionFieldA && region < Frame_RegionFieldA + TkLib_FieldCount)
        return definition.FieldRanges[std::size_t(region - Frame_RegionFieldA)];
    if (region >= Frame_RegionStamp1 && region < Frame_RegionStamp1 + TkLib_StampCount)
        return definition.StampRanges[std::size_t(region - Frame_RegionStamp1)];
    return definition.PlotRange;
}

bool isStampRegion(int region) {
    return region >= Frame_RegionStamp1 && region < Frame_RegionStamp1 + TkLib_StampCount;
}

bool isFieldOrStampRegion(int region) {
    return isStampRegion(region) ||
           (region >= Frame_RegionFieldA && region < Frame_RegionFieldA + TkLib_FieldCount);
}

} // namespace

void Frame_StretchRegion(cad::Extents3d& box, double blockScale, const cad::Extents3d& frameRange,
                         cad::ObjectId blockRefId, const cad::Vector3d& dMin, const cad::Vector3d& dMax,
                         int region, double definitionRotation) {
    const cad::Point3d& f0 = frameRange.minPoint();
    const cad::Point3d& f1 = frameRange.maxPoint();
    const double wp = (f1.x + dMax.x) - (f0.x + dMin.x);
    const double hp = (f1.y + dMax.y) - (f0.y + dMin.y);

    RefMeasure m;
    if (!measureReference(blockRefId, definitionRotation, m)) return;
    // The reference in block orientation: turned back as a box by its whole
    // rotation, or, when it was measured turned back to the definition's
    // orientation already, by the definition's rotation.
    const cad::Extents3d e = rotated(m.Extents, m.TurnedBack ? -definitionRotation : -m.Rotation);
    const double s = m.Scale;
    const double k = blockScale > 0 ? s / blockScale : 0.0;
    const cad::Point3d& e0 = e.minPoint();
    const cad::Point3d& e1 = e.maxPoint();
    double w = (e1.x + dMax.x * k) - (e0.x + dMin.x * k);
    double h = (e1.y + dMax.y * k) - (e0.y + dMin.y * k);
    const double z0 = e0.z + dMin.z * k, z1 = e1.z + dMax.z * k;
    if (s > 0) {
        w = blockScale * w / s;
        h = blockScale * h / s;
    }

    if (region == Frame_RegionPlot) {
        const double cx = (dMin.x + dMax.x) / 2, cy = (dMin.y + dMax.y) / 2;
        box = cad::Extents3d(cad::Point3d(cx - w / 2, cy - h / 2, z0),
                             cad::Point3d(cx + w / 2, cy + h / 2, z1));
        return;
    }
    box.transformBy(cad::Matrix3d::translation(cad::Vector3d((w - wp) / 2, -(h - hp) / 2, 0)));
}

bool Plot_Drawing2::MapRegion(const TK_Customization* definition, cad::ObjectId blockRefId, int region,
                              cad::Extents3d& box, double& rotation) {
    if (definition == nullptr) return false;
    cad::Extents3d b = regionOf(*definition, region);
    if (!Cad_IsExtentsNonEmpty(b)) return false;

    if (isFieldOrStampRegion(region)) {
        const double dx = b.width() * 0.05, dy = b.height() * 0.05;
        const cad::Point3d& lo = b.minPoint();
        const cad::Point3d& hi = b.maxPoint();
        b = cad::Extents3d(cad::Point3d(lo.x + dx, lo.y + dy, lo.z),
                           cad::Point3d(hi.x - dx, hi.y - dy, hi.z));
    }
    b = rotated(b, -definition->BlockRotation);

    if (definition->IsDynamicBlock) {
        cad::Vector3d dMin, dMax;
        if (Cad_IsExtentsNonEmpty(definition->PlotRange)) {
            dMin = definition->PlotRange.minPoint() - definition->FrameRange.minPoint();
            dMax = definition->PlotRange.maxPoint() - definition->FrameRange.maxPoint();
        }
        Frame_StretchRegion(b, definition->BlockScale,
                            rotated(definition->FrameRange, -definition->BlockRotation), blockRefId, dMin,
                            dMax, region, definition->BlockRotation);
    }

    RefMeasure m;
    const bool read = measureReference(blockRefId, definition->BlockRotation, m);
    if (read)
        rotation = m.Rotation;
    else
        m.Rotation = rotation;
    b = rotated(b, m.Rotation);

    if (definition->IsDynamicBlock) {
        if (definition->BlockScale > 0)
            b.transformBy(cad::Matrix3d::scaling(m.Scale / definition->BlockScale));
    } else {
        const double defined = largerSide(definition->FrameRange);
        if (defined > 0) b.transformBy(cad::Matrix3d::scaling(largerSide(m.Extents) / defined));
    }
    b.transformBy(cad::Matrix3d::translation(cad::Vector3d(m.Centre.x, m.Centre.y, 0)));

    // Stamp pictures are placed in the world; fields and the plot window stay
    // in the coordinates of the search.
    if (isStampRegion(region) && App_UcsContext.UcsActive) {
        b.transformBy(App_UcsContext.UcsToWorld);
        if (read) rotation = m.WorldRotation;
    }
    box = b;
    return true;
}
