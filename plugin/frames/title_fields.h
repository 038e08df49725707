// Reading the title-block fields of a frame found by frame definition.
//
// A definition marks six regions of the title block (A drawing number, B
// revision, C title, D date, E and F information). Plot_Drawing2::ReadField
// maps one region onto the frame and tries five strategies in turn, the first
// non-empty text winning:
//   1 the frame reference's own attributes (Frame_ReadOwnAttributes),
//   2 loose texts crossed by a zigzag fence over the region (Frame_ReadFenceTexts),
//   3 the tag of an attribute definition (Frame_ReadAttDefTag),
//   4 the attributes of other block references over the region
//     (Frame_ReadOtherBlockAttributes),
//   5 the texts inside block references over the region, the frame's own
//     included (Frame_ReadNestedTexts); these leave no ids to write back to.
// Several lines, and the texts of several entities, are joined in reading
// order (rows from the top, each from the left, along the frame's own axes)
// with the line joiner "[++}". With the library's centring flag of a field
// on, the entities read are moved so that their extents are centred in the
// region. Fences select through the editor and see only what is on screen.
#pragma once

#include "frames/plot_drawing2.h"

#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/object_id.h"

#include <string>
#include <vector>

// The line joiner: one line break inside a field text.
inline constexpr const wchar_t* Field_LineJoiner = L"[++}";

// min x <= x <= max x and min y <= y <= max y; z is ignored.
bool Frame_PointInBox(const cad::Point3d& point, const cad::Extents3d& box);
// Not invisible, and its layer was neither frozen nor off when the command
// started (the CAD helper's hidden-layer lists).
bool Frame_IsEntityShown(const cad::Entity* entity);

// The field text of a text-like entity's text as Cad_Helper::GetEntityText
// gives it: multiline kinds (2, 4) are stripped of their format codes, with
// each "\P" and each line feed turned into the line joiner; single-line kinds
// are taken as they are; then the blanks at both ends go. Empty for kind 0.
std::wstring Frame_FieldTextOf(int kind, std::wstring text);

// Reading-order joins. Each entity's extents as plotted are turned about the
// origin by minus the frame's rotation, then taken with the next-box rule of
// plot order 1. The texts that are not empty are joined with the line joiner.
//
// The texts of the entities (kinds 1-4) in the ids, which are put in reading
// order; box receives the union of their extents. Ids that cannot be opened
// are dropped.
std::wstring Frame_JoinTextsInOrder(std::vector<cad::ObjectId>& ids, double rotation, cad::Extents3d& box);
// The texts of attributes, with the extents each was measured by; ids, boxes
// and texts are parallel and are put in reading order.
std::wstring Frame_JoinAttributesInOrder(std::vector<cad::ObjectId>& ids, std::vector<cad::Extents3d>& boxes,
                                         std::vector<std::wstring>& texts, double rotation);
// The texts of pieces that are shown and whose extents as plotted overlap the
// region by at least a tenth of their own width and of their own height.
std::wstring Frame_JoinPiecesInOrder(const std::vector<const cad::Entity*>& pieces,
                                     const cad::Extents3d& region, double rotation);

// The strategies; each clears its ids and fills them with what it read.
std::wstring Frame_ReadOwnAttributes(cad::ObjectId blockRefId, cad::Extents3d region, int field,
                                     std::vector<cad::ObjectId>& ids, double rotation);
// Field C: every attribute in the region, joined in reading order.
std::wstring Frame_ReadAttributesInOrder(cad::ObjectId blockRefId, cad::Extents3d region, int field,
                                         std::vector<cad::ObjectId>& ids, double rotation);
// Other fields: the attribute nearest to the region's centre.
std::wstring Frame_ReadNearestAttribute(cad::ObjectId blockRefId, cad::Extents3d region, int field,
                                        std::vector<cad::ObjectId>& ids, double rotation);
std::wstring Frame_ReadFenceTexts(cad::Extents3d region, double rotation, int field,
                                  std::vector<cad::ObjectId>& ids);
std::wstring Frame_ReadAttDefTag(cad::Extents3d region, int field, std::vector<cad::ObjectId>& ids);
std::wstring Frame_ReadOtherBlockAttributes(cad::ObjectId frameRefId, cad::Extents3d region, int field,
                                            std::vector<cad::ObjectId>& ids, double rotation);
std::wstring Frame_ReadNestedTexts(cad::Extents3d region, double rotation, int field);

// Makes Plot_Drawing2::ReadField the field step of ReadTitleBlock. The
// module's start-up has it installed already; a caller that replaced the
// steps installs it again.
void Frame_InstallFieldReading();
