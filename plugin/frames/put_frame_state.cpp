/*
 * Defines the storage of the global put-frame record, and Reset, which returns it to empty between
 * runs. Reset also clears the module-wide App_AppendedIds list and switches appended-entity
 * collection off, so a new run starts with nothing collected.
 */
#include "frames/put_frame_state.h"

#include "core/reactors.h"

std::vector<cad::ObjectId> PutFrame_State::FrameIds;
std::vector<std::wstring> PutFrame_State::AttsyncBlocks;
std::vector<cad::Point2d> PutFrame_State::AreaOutline;
std::vector<cad::Point2d> PutFrame_State::OutlineSegments;
std::array<cad::Point2d, 4> PutFrame_State::CornerOffsets{};
std::array<cad::Point2d, 4> PutFrame_State::Corners{};
cad::Point2d PutFrame_State::Centre;

void PutFrame_State::Reset() {
    FrameIds.clear();
    AttsyncBlocks.clear();
    AreaOutline.clear();
    OutlineSegments.clear();
    App_AppendedIds.clear();
    CornerOffsets.fill(cad::Point2d(0.0, 0.0));
    Corners.fill(cad::Point2d(0.0, 0.0));
    Centre = cad::Point2d(0.0, 0.0);
    App_CollectAppended = false;
}
