// Placing a signature: the user gives a first corner and drags the second
// with a live preview of the outline fitted into the rectangle; Tab turns
// the signature by a quarter turn (the key watcher steps Sign_Orientation
// while Sign_JigActive is set). The signature is appended as a
// KX_Sign_Class on the layer "KX_Sign" of the current space.
#pragma once

#include "sign/sign_entity.h"

#include "cad/jig.h"

#include <memory>
#include <vector>

class KX_Sign;

// The drag of the second corner.
class Jig_Sign : public cad::Jig {
public:
    Jig_Sign(const cad::Point3d& firstCorner, std::vector<int> loopSizes, std::vector<cad::Point3d> vertices);

    DragStatus sampler() override;
    bool update() override;
    cad::Entity* entity() const override;

    cad::Point3d FirstCorner;   // UCS
    cad::Point3d CurrentCorner; // world; the origin at first
    std::vector<cad::Point3d> Vertices;
    std::vector<int> LoopSizes;
    std::unique_ptr<Temp_Sign> Preview; // made when the drag starts
};

// Turns the outline about the centre as Sign_Orientation says (1 +90 degrees,
// 2 -90 degrees) and fits it into the rectangle of the two corners: the
// outline keeps its proportions, its centre lands in the middle of the
// rectangle and it fills the rectangle's width or height, whichever is
// reached first. w and h are the outline's extents before turning.
void Sign_FitToCorners(std::vector<cad::Point3d>& vertices, const cad::Point3d& corner1,
                       const cad::Point3d& corner2, double w, double h, const cad::Point3d& centre);

// Makes the jig's preview and runs the drag; the host's drag status.
cad::Jig::DragStatus Sign_RunJig(Jig_Sign& jig);
// Drags the second corner from the first (UCS); true when the drag ended with
// a point, which secondCorner then holds (world coordinates).
bool Sign_DragSecondCorner(const std::vector<int>& loopSizes, const std::vector<cad::Point3d>& vertices,
                           const cad::Point3d& firstCorner, cad::Point3d& secondCorner);
// Places the library entry; the new entity's id, or the null id when nothing
// was placed (no shape, an outline too large to file, a cancelled prompt or
// drag, a space that cannot be opened).
cad::ObjectId Sign_Place(const KX_Sign& entry);
