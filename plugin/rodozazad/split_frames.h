// Splitting frames into drawing files: the geometry inside a frame's window
// is cut out of the working drawing and written as a drawing file of its own
// (2004 format) with the window's centre at the origin.
//
// The batch entries run straight inside the OK handler of a batch dialog,
// with the current document locked for the whole run; the single plot runs
// the window entries in command context. Every split runs between
// Plot_SwapStandardStyles and Plot_RestoreStandardStyles (Plot_StyleSwapGuard
// does both), so that the working drawing's "Standard" dimension, multileader
// and multiline styles reach the new drawings under a name of their own
// instead of giving way to the new drawings' defaults.
#pragma once

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cad {
class Database;
}
class Plot_List1;
class Plot_List2;

// ---- batch runs -----------------------------------------------------------------

// One drawing file for every kept frame of the list, in list order, into the
// output folder of the settings in use (App_CurPlotSetting), which goes to
// `folder` and is created when missing. The open geometric batch dialog
// (App_DlgZUzuz1) shows the run's progress and may abort it between frames.
// A file that cannot be replaced, or that could not be written, is reported
// in a message box and the run goes on with the next frame. True when every
// frame was written (or the run was aborted after the frames written so far).
bool Plot_SplitList1(Plot_List1& list, std::wstring& folder);
// The same for every frame of a list by frame definition, with the dialog
// App_DlgZUzuz2; a frame's file name has every "[++}" replaced by the frame
// library's joiner (Plot_JoinedFileName).
bool Plot_SplitList2(Plot_List2& list, std::wstring& folder);

// What a batch run needs of its dialog; Plot_SplitFrames works without one.
class Plot_SplitMonitor {
public:
    virtual ~Plot_SplitMonitor() = default;
    // Shows the run's progress for this many frames.
    virtual void Begin(int frames) = 0;
    // One step of the progress; dispatches the waiting window messages.
    virtual void Step() = 0;
    // Whether the user asked to abort since the last call (the request is cleared).
    virtual bool TakeAbortRequest() = 0;
    // Hides the run's progress again.
    virtual void End() = 0;
};

// One frame of a batch run: its layout's block, its window and its file, and
// the file's name as it was given before cleaning (empty: as in the path).
struct Plot_SplitFrame {
    cad::ObjectId SpaceId;
    cad::Point2d Corner1;
    cad::Point2d Corner2;
    std::wstring Path;
    std::wstring GivenName;
};

// The path of a frame's file: folder, backslash, the output name and ".dwg".
// Every "[++}" of the name is replaced by the joiner (when one is given) and
// the name is cleaned afterwards, so that a joiner can never make a
// sub-folder or an invalid path.
std::wstring Plot_SplitFilePath(const std::wstring& folder, std::wstring name, const std::wstring* joiner);
// A run-2 output name as a file name: every "[++}" replaced by the joiner,
// then cleaned as an output name (File_CleanOutputName), so that a joiner
// holding "\", "/" or ":" stays inside the name and a device name does not
// come out of the joining.
std::wstring Plot_JoinedFileName(std::wstring name, const std::wstring& joiner);

// The shared loop of the batch runs (the style swap in force, the folder
// made): each frame's layout made current, its file replaced and written (a
// name that cleaning changed told first, Plot_NoteCleanedName), the layout
// that was current at the start made current again. The monitor may be null.
// True when every frame reached was written.
bool Plot_SplitFrames(const std::vector<Plot_SplitFrame>& frames, Plot_SplitMonitor* monitor);

// ---- windows --------------------------------------------------------------------

// Plot_CollectInWindow with the corners at z 0.
bool Plot_SplitWindow(const cad::Point2d& corner1, const cad::Point2d& corner2, const std::wstring& path,
                      bool openAfter, bool nameLayout);

// Collects what lies inside the window in the current space (coordinates of
// the plotted extents: UCS while the coordinate context is active) and
// writes it with Plot_WriteDwg. Left out: the layout's overall viewport,
// frame markers and catalogue previews, invisible entities, entities on
// layers frozen when the command began (layers only off count), entities
// that do not cover 1 % of their width and of their height inside the
// window, and lines and light polylines that neither pass through the
// window nor lie inside it.
bool Plot_CollectInWindow(const cad::Point3d& corner1, const cad::Point3d& corner2, const std::wstring& path,
                          bool openAfter, bool nameLayout);

// Writes the entities (of the current space) into a new drawing at the path:
// the window's centre at the origin, one block "BK" + yyMMddHHmmss (followed
// by "_" and a number when the entities bring a block of that name along)
// referenced once at the origin (or its pieces, when the configuration does not keep a
// split drawing as one block), in paper space its layout current (named
// after the file with nameLayout) with the viewports rebuilt and the whole
// model space as "temp_block"; LTSCALE, CELTSCALE and the "Standard" text
// style of the working drawing. A window without entities gives a drawing
// without a content block. With openAfter the written file is opened as a
// document. True when the file was written.
bool Plot_WriteDwg(const cad::Point3d& corner1, const cad::Point3d& corner2, std::vector<cad::ObjectId> ids,
                   const std::wstring& path, bool openAfter, bool nameLayout);

// ---- the style swap ----------------------------------------------------------

// Renames the dimension style "Standard" and the entries "Standard" of the
// multileader-style and multiline-style dictionaries of the drawing (the
// working drawing when none is given) to "KX" + yyMMddHHmmss, which goes to
// tempName. A step whose table, dictionary or entry is missing or cannot be
// opened is skipped.
void Plot_SwapStandardStyles(std::wstring& tempName, cad::Database* db = nullptr);
// The same three renames back from the temporary name to "Standard".
void Plot_RestoreStandardStyles(const std::wstring& tempName, cad::Database* db = nullptr);

// Swaps the working drawing's styles when made and restores them when it
// goes, on every exit, in that same drawing: a split that opens its file as a
// document makes another drawing the working one meanwhile. Nothing is
// restored when the drawing is gone by then.
class Plot_StyleSwapGuard {
public:
    Plot_StyleSwapGuard();
    ~Plot_StyleSwapGuard();
    Plot_StyleSwapGuard(const Plot_StyleSwapGuard&) = delete;
    Plot_StyleSwapGuard& operator=(const Plot_StyleSwapGuard&) = delete;
    const std::wstring& TempName() const { return m_TempName; }

private:
    std::wstring m_TempName;
    std::uint32_t m_DatabaseSerial = 0;
};

// ---- box tests -------------------------------------------------------------------

// True when box b lies inside box a, with 1e-6 of slack (corners in any order; x and y).
bool Plot_IsBoxInside(const cad::Point3d& a1, const cad::Point3d& a2, const cad::Point3d& b1,
                      const cad::Point3d& b2);
// True when the infinite line through p and q has corners of the box strictly on both sides.
bool Plot_LineSeparatesBox(const cad::Point3d& p, const cad::Point3d& q, const cad::Point3d& c1,
                           const cad::Point3d& c2);
// True when the line, or a segment of the light polyline (the closing one of
// a closed polyline included), passes through the box; points in UCS.
// False for other entities and for an entity that cannot be opened.
bool Plot_CurveCrossesBox(cad::ObjectId id, const cad::Point3d& c1, const cad::Point3d& c2);

// Copies the whole model space of the working drawing into the target's
// model space as the block "temp_block" referenced at the origin.
void Plot_CopyModelSpaceBlock(cad::Database* target);
