#pragma once
// Drawing of the entity kinds the stand-in keeps as their file groups (proxies and entities
// of declared classes): leaders, multileaders, multilines, construction lines and rays, 3D
// faces, traces, meshes, and tables and the dimension kinds that draw through their blocks;
// entities of any other class draw the proxy graphics their file carries, when it has them.

#include "cad/draw_context.h"
#include "cad/entity.h"
#include "cad/raw_group.h"

#include <optional>
#include <string>

namespace cad {

// Draws an entity kept as groups: by its kind (the file's entity type), else through its
// proxy graphics. False when there was nothing to draw it with.
bool drawKeptEntity(const Entity& e, const std::wstring& dxfName, const RawGroups& groups, DrawContext& ctx);

// The extents of what drawKeptEntity draws (lines without end are left out; empty when it
// draws nothing); false when the entity has neither a drawn kind nor proxy graphics.
bool keptEntityExtents(const Entity& e, const std::wstring& dxfName, const RawGroups& groups, Extents3d& ext);

// The block a kept entity draws through, as its groups name it: by name (the first group 2
// of a table or of the dimension kinds that draw through a block) or by handle (the block
// content of a multileader, group 341).
struct KeptBlock {
    std::wstring name;
    Handle handle = 0;
};
std::optional<KeptBlock> keptEntityBlock(const std::wstring& dxfName, const RawGroups& groups);
// The group that names that block by name (null when the entity names none so), for a copy
// whose block takes another name.
RawGroup* keptEntityBlockNameGroup(const std::wstring& dxfName, RawGroups& groups);

// Transforms an entity kept as groups as the host transforms one of its kind: each point of
// the kind moves, its directions turn with it, and the proxy graphics it carries are placed by
// the transform too. The kinds drawn from points alone (3D faces, traces, construction lines
// and rays) take any transform; leaders, multileaders, multilines, meshes, tables, shapes,
// tolerances and the dimension kinds kept as groups take a move. False, the groups untouched, for another
// kind or a transform the kind does not take.
bool transformKeptEntity(const std::wstring& dxfName, RawGroups& groups, const Matrix3d& m);

// A transform without its move: its turn, scale and mirror.
inline Matrix3d linearPart(Matrix3d m) {
    m(0, 3) = m(1, 3) = m(2, 3) = 0.0;
    return m;
}

// A normal transformed: the direction of M n (zero stays the Z axis).
inline Vector3d transformNormal(const Matrix3d& m, const Vector3d& n) {
    Vector3d r = n.transformedBy(m).normal();
    return r.isZeroLength() ? Vector3d::zAxis() : r;
}

// The point whose x group is at i (its y and z groups following it) transformed; a coordinate
// group the point lacks stays missing.
void transformGroupPoint(RawGroups& groups, std::size_t i, const Matrix3d& m);

// Draws the contents of a block moved by an offset (its base point not taken off), as a block
// reference draws them: with the references' limits on nesting, so that a block reaching
// itself through what it draws ends.
void drawBlockShifted(DrawContext& ctx, ObjectId blockId, const Vector3d& offset);

// Draws proxy graphics (the binary form of the file's 310 groups): the primitives that
// decode soundly are drawn, a damaged stream ends at the first record that does not fit.
// False when the data has no valid header.
bool drawProxyGraphics(const std::string& bytes, DrawContext& ctx);

} // namespace cad
