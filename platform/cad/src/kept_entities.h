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

// Draws the contents of a block moved by an offset (its base point not taken off), as a block
// reference draws them: with the references' limits on nesting, so that a block reaching
// itself through what it draws ends.
void drawBlockShifted(DrawContext& ctx, ObjectId blockId, const Vector3d& offset);

// Draws proxy graphics (the binary form of the file's 310 groups): the primitives that
// decode soundly are drawn, a damaged stream ends at the first record that does not fit.
// False when the data has no valid header.
bool drawProxyGraphics(const std::string& bytes, DrawContext& ctx);

} // namespace cad
