#pragma once
// The editor: prompts on the command line (points, corners, distances, integers, reals,
// texts, keywords), entity picks, selections, the user coordinate system and the view of
// the current document, the cursor, and the editor reactors.
//
// Answers come from the running synchronous command call first (cad/commands.h), then
// from the current document's queue, then from the person (cad/command_line.h). Points are
// given and returned in the current UCS. An answer that does not fit the prompt prints the
// host's complaint and asks again; Esc gives cancel; Enter gives none (error where Enter is
// not allowed: selections, noNull). When the person has nothing more to say, the prompt
// ends as Esc would and "not told: <prompt>" is written to the transcript.
//
// Keywords (initGet before the prompt): "Local1 Local2 _ Global1 Global2" or just local
// names. An answer matches a keyword when it is the keyword, its capital letters, or a
// start of it at least as long as its capital letters, all without case; the keyword is
// returned by getInput, as its global name when there is one.
//
// Selections. ssget modes: "" or ":$" (prompts of the caller) asks the person; ":S" ends
// after the first pick or window that selects something; "X" takes every entity of the
// drawing (every space, in space order, erased ones excepted); "W", "C" windows and
// crossing windows of two UCS corners and "F" fences through UCS points work on the
// current space and see only what the current view shows, like the host. A leading "_"
// is allowed. The filter is a chain of (code, value) cells: 0 entity type (DXF name), 8
// layer, 6 linetype, 2 block name, each a comma-separated list with the wildcards * ? # @
// and a leading ~ for "not"; 62 colour index; 67 space (0 model, 1 paper); -4 "<or" ...
// "or>", "<and" ... "and>", "<not" ... "not>", "<xor" ... "xor>" group them. A cell of
// another code matches nothing. At a selection prompt the person gives points (a pick; a pick on
// nothing starts a window: left to right a window, right to left a crossing), or W, C, F
// (then the points, Enter ends a fence), ALL, R (remove), A (add), and Enter to finish.
// Results: normal with a non-empty set; error when the set is empty; cancel on Esc.

#include "cad/database.h"
#include "cad/geometry.h"
#include "cad/resbuf.h"
#include "cad/status.h"
#include "cad/symbol_tables.h"

#include <functional>
#include <string>
#include <vector>

namespace cad {

class Document;

enum class PromptStatus : int {
    normal = 5100,
    none = 5000,    // Enter on a prompt that allows it
    error = -5001,  // Enter on a selection with nothing selected, or on a noNull prompt
    cancel = -5002, // Esc
    rejected = -5003,
    fail = -5004,
    keyword = -5005, // a keyword (getInput tells which)
};

// Flags of initGet.
namespace InitGet {
constexpr int noNull = 1;
constexpr int noZero = 2;
constexpr int noNegative = 4;
constexpr int noLimits = 8;
constexpr int use3d = 16;           // a point without z keeps the z of the base point
constexpr int arbitraryInput = 128; // any text answers a numeric or point prompt as a keyword
} // namespace InitGet

// A selection set: the ids in the order they were selected, each once.
class SelectionSet {
public:
    std::size_t length() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    ObjectId name(std::size_t index) const { return index < ids_.size() ? ids_[index] : ObjectId(); }
    // Adds an entity that is not in the set yet; false when it was.
    bool add(ObjectId id);
    bool remove(ObjectId id);
    bool member(ObjectId id) const;
    const std::vector<ObjectId>& ids() const { return ids_; }
    void clear() { ids_.clear(); }

private:
    std::vector<ObjectId> ids_;
};

// Editor notifications.
class EditorReactor {
public:
    virtual ~EditorReactor() = default;
    virtual void commandWillStart(const std::wstring& cmdName);
    virtual void commandEnded(const std::wstring& cmdName);
    virtual void commandCancelled(const std::wstring& cmdName);
    virtual void commandFailed(const std::wstring& cmdName);
    virtual void sysVarWillChange(const std::wstring& varName);
    virtual void sysVarChanged(const std::wstring& varName, bool success);
    // A document's drawing is about to be written to a file; saveComplete follows
    // when the file was written, abortSave when writing failed.
    virtual void beginSave(Database* db, const std::wstring& intendedName);
    virtual void saveComplete(Database* db, const std::wstring& actualName);
    virtual void abortSave(Database* db);
};

// Coordinate systems of trans: WCS, the current UCS, the display system of the current
// view (origin at the view's target, z along the view direction, turned by the twist), and
// the display system of paper space (paper space is drawn at 1:1 without a twist here, so
// it is the world system).
enum class CoordSys { wcs = 0, ucs = 1, dcs = 2, psdcs = 3 };

class Editor {
public:
    // ---- prompts ----
    void initGet(int flags, const std::wstring& keywords = L"");
    PromptStatus getPoint(const Point3d* basePoint, const std::wstring& prompt, Point3d& result);
    // The second corner of a rectangle from a base point (a rubber-band box is shown).
    PromptStatus getCorner(const Point3d& basePoint, const std::wstring& prompt, Point3d& result);
    // A distance: a number, or a point (its distance from the base point, which is asked
    // for first when none is given).
    PromptStatus getDist(const Point3d* basePoint, const std::wstring& prompt, double& result);
    PromptStatus getInt(const std::wstring& prompt, int& result);
    PromptStatus getReal(const std::wstring& prompt, double& result);
    PromptStatus getString(bool allowSpaces, const std::wstring& prompt, std::wstring& result);
    PromptStatus getKword(const std::wstring& prompt, std::wstring& result);
    // The keyword (or arbitrary text) of the last keyword result.
    PromptStatus getInput(std::wstring& keyword) const;
    // Picks one entity by a point: the last drawn entity of the current space under the pick
    // box. Picking nothing asks again; Enter gives error; Esc cancel.
    PromptStatus entSel(const std::wstring& prompt, ObjectId& id, Point3d& pickPoint);

    // ---- selections ----
    struct SelectRequest {
        std::wstring mode;           // "", ":$", ":S", ":S:$", "X", "W", "C", "F" (with or without "_")
        std::wstring addPrompt;      // ":$": the prompt for adding (empty: the host's)
        std::wstring removePrompt;   // ":$": the prompt for removing
        std::vector<Point3d> points; // "W", "C": two corners; "F": the fence (UCS)
        const ResBuf* filter = nullptr;
    };
    PromptStatus ssget(const SelectRequest& request, SelectionSet& ss);
    // "F" with the points of a chain of point cells.
    PromptStatus ssgetFence(const ResBuf* points, const ResBuf* filter, SelectionSet& ss);
    // True when the entity passes the filter (an empty filter passes everything).
    static bool matchesFilter(ObjectId entity, const ResBuf* filter);

    // ---- cursor ----
    // The cursor in the current UCS (where the last point was given or the mouse moved).
    Point3d cursorPoint() const;
    // Moves the cursor to a UCS point: input-point monitors draw and a running drag samples.
    void moveCursor(const Point3d& ucsPoint);
    // The host's graphics read with tracking: the cursor now (type 5, a drag), without
    // waiting. Without tracking the next point input is waited for (type 3, a pick).
    PromptStatus grRead(bool track, int& type, Point3d& ucsPoint);

    // ---- user coordinate system ----
    // The current UCS as the matrix from UCS to world coordinates.
    Status getCurrentUcs(Matrix3d& ucsToWorld) const;
    // Makes a UCS current; with UCSFOLLOW 1 the view turns to its plan view.
    Status setCurrentUcs(const Matrix3d& ucsToWorld);
    // Translates a point (or, with displacement, a vector) between coordinate systems.
    bool trans(const Point3d& in, CoordSys from, CoordSys to, bool displacement, Point3d& out) const;

    // ---- views ----
    // The current view of the current viewport (model view, or the paper view in paper space).
    Status getCurrentView(ViewData& view) const;
    // Makes a view current. Its height and width are widened to the drawing area's aspect, as
    // the host fits a view to its window.
    Status setCurrentView(const ViewData& view);
    // Zooms to a window of two UCS corners (the view keeps its direction and twist).
    Status zoomWindow(const Point3d& a, const Point3d& b);
    // The view box in the display system (centre +- width / 2, height / 2).
    Extents3d viewBoxDcs() const;
    // The host's viewports follow the viewport table (after a program changed the records).
    Status updateViewportsFromTable();
    // Pixel size of the drawing area (SCREENSIZE).
    int screenWidth() const;
    int screenHeight() const;

    // ---- display ----
    // Flushes the graphics queued for display and updates the display. The host shows
    // nothing on this machine; the updates are counted so that callers can be checked.
    void updateScreen();
    int screenUpdateCount() const;
    // Entities drawn by themselves (Entity::draw), counted like the screen
    // updates, and the last one drawn.
    int entityDrawCount() const;
    ObjectId lastDrawnEntity() const;

    // ---- reactors ----
    void addReactor(EditorReactor* r);
    void removeReactor(EditorReactor* r);

    // internal
    struct Impl;
    Impl* impl() const;
};

Editor& editor();

// A prompt the person was not told to answer (it ended as Esc): the listener is told the
// transcript's line without its "not told: ".
void setUnansweredPromptListener(std::function<void(const std::wstring& line)> listener);

} // namespace cad
