// The CAD helper: the plug-in's service object over the host's drawing
// database and editor. Its families are entities, spaces and edits; layers,
// styles, blocks and attributes; selections and system variables; views and
// the screen.
//
// Unless a database is passed, every operation works on the drawing the host
// reports as the working drawing. None of them shows a message. Every object
// that is opened is closed again on every path; an operation on an object
// that cannot be opened skips it and reports it through its result (the null
// id, false, or a status) as each declaration says.
//
// Id lists are appended to unless stated otherwise; lists taken by value are
// the operation's own copy.
#pragma once

#include "cad/block_reference.h"
#include "cad/database.h"
#include "cad/editor.h"
#include "cad/entity.h"
#include "cad/geometry.h"
#include "cad/resbuf.h"
#include "cad/status.h"
#include "cad/symbol_tables.h"

#include <memory>
#include <string>
#include <vector>

// Kinds of text-like entities (GetEntityText).
enum Cad_TextKind {
    Cad_TextNone = 0,    // anything else
    Cad_TextSingle = 1,  // single-line text, attributes and attribute definitions included
    Cad_TextMulti = 2,   // multiline text
    Cad_TextTch = 3,     // an entity whose class has the DXF name "TCH_TEXT"
    Cad_TextTchMulti = 4 // an entity whose class has the DXF name "TCH_MTEXT"
};

// Layer state kinds (GetLayerState, SetLayerState).
enum Cad_LayerStateKind {
    Cad_LayerOff = 1,
    Cad_LayerFrozen = 2,
    Cad_LayerLocked = 3,
    Cad_LayerPlottable = 4 // set only
};

class Cad_Helper {
public:
    // The layers of the working drawing that were frozen, and those that were
    // off, when RememberHiddenLayers last ran. Only that operation fills
    // them; they are not cleared when a command ends.
    std::vector<cad::ObjectId> FrozenLayers;
    std::vector<cad::ObjectId> OffLayers;

    // ---- entities, spaces and edits ----

    // Appends an entity that is not yet in a drawing. A null owner means the
    // current space of the working drawing; a given owner must be a block
    // table record. When the owner cannot be opened for write, is no block
    // table record, or the append fails, the result is the null id and the
    // entity stays the caller's. Otherwise the colour index is set (with
    // sub-entities) only when it lies in 1 to 256 (256 ByLayer; so ByBlock
    // cannot be set here), the layer is set when layerId is not null, the
    // entity is appended and closed when close is set (else it stays open
    // for write for the caller), and the owner is closed.
    static cad::ObjectId AppendEntity(cad::Entity* entity, int colorIndex, bool close, cad::ObjectId layerId,
                                      cad::ObjectId ownerId);
    // The current space of the database opened for write or read: paper
    // space when IsPaperSpace (which reads the current drawing's CVPORT
    // whatever database is passed), else model space. The caller closes it.
    static cad::BlockTableRecord* OpenCurrentSpace(cad::Database* db, bool forWrite);
    // The records "*Model_Space" / "*Paper_Space" of the database, opened;
    // null when they cannot be found or opened. The caller closes them.
    static cad::BlockTableRecord* OpenModelSpace(cad::Database* db, bool forWrite);
    static cad::BlockTableRecord* OpenPaperSpace(cad::Database* db, bool forWrite);
    // True when the system variable CVPORT equals 1.
    static bool IsPaperSpace();
    // Makes the layout of a block table record current (model space brings
    // the model layout); nothing for other ids or a record without layout.
    static void ActivateLayoutOf(cad::ObjectId blockRecordId);
    // Appends the ids of the record's entities in its order, erased ones left out.
    static void CollectBlockEntities(std::vector<cad::ObjectId>& ids, cad::ObjectId blockRecordId);

    // Entities made in the current space of the working drawing and closed;
    // a linetype, layer or style is set only when its id is not null. Each
    // returns the new id, or the null id when nothing could be appended
    // (the entity is then freed).
    static cad::ObjectId AddLineAt(double x, double y, double x1, double y1, double x2, double y2,
                                   int colorIndex, cad::ObjectId layerId, cad::ObjectId linetypeId);
    static cad::ObjectId AddLine(double x1, double y1, double x2, double y2, int colorIndex,
                                 cad::ObjectId layerId, cad::ObjectId linetypeId);
    // An open light polyline with a vertex at base + each point, bulge 0,
    // start and end width = width.
    static cad::ObjectId AddPolylineAt(double x, double y, const std::vector<cad::Point2d>& points,
                                       int colorIndex, cad::ObjectId layerId, cad::ObjectId linetypeId,
                                       double width);
    static cad::ObjectId AddPolyline(const std::vector<cad::Point2d>& points, int colorIndex,
                                     cad::ObjectId layerId, cad::ObjectId linetypeId, double width);
    // A single-line text at p = base + offset. Justification: code % 3 gives
    // left, centre, right; code / 3 gives bottom, top, middle (0 bottom left,
    // 4 top centre, 7 middle centre); the alignment point is p. The width
    // factor is set only when above 0; the rotation is in degrees.
    static cad::ObjectId AddTextAt(double x, double y, double offsetX, double offsetY,
                                   const std::wstring& text, double height, double widthFactor,
                                   int justification, double rotationDegrees, int colorIndex,
                                   cad::ObjectId layerId, cad::ObjectId styleId);
    static cad::ObjectId AddText(double x, double y, const std::wstring& text, double height,
                                 double widthFactor, int justification, double rotationDegrees,
                                 int colorIndex, cad::ObjectId layerId, cad::ObjectId styleId);

    // Erases one entity with its layer unlocked for the time; the layer's
    // lock state comes back. False when the entity cannot be opened for write.
    static bool EraseEntity(cad::ObjectId id);
    // Erases every entity with the first entity's layer unlocked for the
    // time (callers pass entities of one layer). True for an empty list;
    // false when any entity cannot be opened.
    static bool EraseEntities(std::vector<cad::ObjectId> ids);
    // Erases each entity that can be opened for write; layers untouched.
    static void EraseIds(std::vector<cad::ObjectId> ids);
    static bool EraseId(cad::ObjectId id);
    // The entity's layer; the null id when it cannot be opened.
    static cad::ObjectId GetEntityLayer(cad::ObjectId id);

    // Transforms each entity that can be opened for write (entities on
    // locked layers are skipped).
    static void TransformEntities(std::vector<cad::ObjectId> ids, const cad::Matrix3d& matrix);
    // Rotation by the angle (radians) about the axis through the centre
    // parallel to world Z.
    static void RotateEntities(std::vector<cad::ObjectId> ids, double angle, const cad::Point3d& centre);
    static void RotateEntity(cad::ObjectId id, double angle, const cad::Point3d& centre);
    // Switches the object's undo recording; the host's status of the open.
    static cad::Status SetUndoRecording(cad::ObjectId id, bool enabled);
    // Deletes every object of the list (objects that never entered a
    // drawing) and sets its slot to null; the list keeps its length.
    static void DeleteObjects(std::vector<cad::DbObject*>& objects);

    // The text of a text-like entity and its kind (Cad_TextKind). Multiline
    // text keeps its format codes. For the TCH kinds the text is the first
    // group-1 string of the entity's data list with carriage returns removed,
    // line feeds made "\P" and every "^C" removed; a data list that cannot be
    // read gives kind 0. Kind 0 gives an empty text.
    static int GetEntityText(const cad::Entity* entity, std::wstring& text);
    // As GetEntityText; for the TCH kinds raw is the group-1 string before
    // any change, for the others it is empty.
    static int GetEntityTextEx(const cad::Entity* entity, std::wstring& text, std::wstring& raw);

    // The extremes of a point list; an empty list leaves the outputs alone.
    static void GetPoints2dBounds(const std::vector<cad::Point2d>& points, double& minX, double& maxX,
                                  double& minY, double& maxY);
    // Width, height and centre (z 0) of the points' box in x and y; an empty
    // list gives 0, 0 and the origin.
    static void GetPoints3dBox(const std::vector<cad::Point3d>& points, double& width, double& height,
                               cad::Point3d& centre);

    // ---- layers, styles, blocks and attributes ----

    // Refills FrozenLayers and OffLayers from the working drawing's layer
    // table (erased records left out).
    void RememberHiddenLayers();
    // The first layer whose name equals the name without regard to case
    // (existed = 1), or a new layer with the name exactly as given and the
    // host's default properties (existed = 0). The null id when the layer
    // table cannot be opened for write.
    static cad::ObjectId GetOrAddLayer(const std::wstring& name, int& existed);
    static cad::ObjectId EnsureLayer(const std::wstring& name);
    // EnsureLayer, then the index colour, also on a layer that existed.
    static cad::ObjectId EnsureLayerColor(const std::wstring& name, int colorIndex);
    static void SetLayerColor(cad::ObjectId layerId, int colorIndex);
    // Loads a linetype the drawing lacks from "acad.lin" and then from
    // "acadiso.lin", and gives it to the layer. A linetype that could not be
    // loaded leaves the layer's linetype as it was.
    static void SetLayerLinetype(cad::ObjectId layerId, const std::wstring& linetypeName);
    // The host's lineweight code (hundredths of a millimetre).
    static void SetLayerLineWeight(cad::ObjectId layerId, int lineWeight);
    // Off, frozen or locked for kinds 1 to 3; true for any other kind; false
    // when the layer cannot be opened.
    static bool GetLayerState(cad::ObjectId layerId, int kind);
    // Sets off, frozen, locked or plottable for kinds 1 to 4; other kinds
    // and layers that cannot be opened are left alone.
    static void SetLayerState(cad::ObjectId layerId, int kind, bool value);
    // Sets the text of every attribute of the reference whose tag equals the
    // tag without regard to case.
    static void SetAttributeText(cad::BlockReference* reference, const std::wstring& tag,
                                 const std::wstring& text);
    // SetAttributeText on the entity when it is a block reference.
    static void SetAttributeTextId(cad::ObjectId referenceId, const std::wstring& tag,
                                   const std::wstring& text);
    static void SetAttributeTextAll(std::vector<cad::ObjectId> ids, const std::wstring& tag,
                                    const std::wstring& text);

    // The linetype of the name in the working drawing; null when missing.
    static cad::ObjectId GetLinetypeId(const std::wstring& name);
    // The record's name; false and an empty name when the id names no such record.
    static bool GetLinetypeName(cad::ObjectId id, std::wstring& name);
    static bool GetTextStyleName(cad::ObjectId id, std::wstring& name);
    // The block name as a new terminated wide string owned by the caller;
    // false (and nothing made) when the id names no block table record.
    static bool GetBlockNameRaw(cad::ObjectId id, std::unique_ptr<wchar_t[]>& name);
    static bool GetBlockName(cad::ObjectId id, std::wstring& name);
    // The red, green and blue parts (0 to 255) of an index colour from the
    // host's colour table.
    static void GetColorRgb(int colorIndex, int& red, int& green, int& blue);

    // ---- selections and system variables ----

    // Asks for a selection with the prompt ("_:$", or "_:S:$" for one pick).
    // With allowAll, Enter on an empty selection selects every entity of the
    // drawing ("X"). The list is emptied first; true when it ends non-empty.
    static bool SelectWithPrompt(const std::wstring& prompt, std::vector<cad::ObjectId>& ids, bool allowAll,
                                 bool single);
    // The same with a filter on both the prompt and the "X" selection.
    static bool SelectWithPromptFilter(const std::wstring& prompt, const cad::ResBuf* filter,
                                       std::vector<cad::ObjectId>& ids, bool allowAll, bool single);
    // The same with a filter of DXF type names ("Text,MText").
    static bool SelectWithPromptTypes(const std::wstring& prompt, const std::wstring& types,
                                      std::vector<cad::ObjectId>& ids, bool allowAll, bool single);
    // Empties the list and asks: 1 for a selection, 2 when Enter selected
    // every entity, 0 when cancelled or nothing ends in the list.
    static int SelectOrAll(const std::wstring& prompt, std::vector<cad::ObjectId>& ids);
    // Fence selection along the UCS points: each selected id not yet in the
    // list is appended (in selection order). True when the fence crossed
    // any entity, also when all were in the list already; a failed
    // selection leaves the list unchanged.
    static bool SelectFence(std::vector<cad::ObjectId>& ids, std::vector<cad::Point3d> points);
    static bool SelectFenceFilter(const cad::ResBuf* filter, std::vector<cad::ObjectId>& ids,
                                  std::vector<cad::Point3d> points);
    static bool SelectFenceTypes(const std::wstring& types, std::vector<cad::ObjectId>& ids,
                                 std::vector<cad::Point3d> points);
    // Appends the members of the set in order; the set is emptied.
    static void AddSelectionToIds(cad::SelectionSet& ss, std::vector<cad::ObjectId>& ids);
    // A new selection set of the ids' entities in order.
    static void IdsToSelection(std::vector<cad::ObjectId> ids, cad::SelectionSet& ss);
    // A chain of point cells, one per point in order; empty for no points
    // or when a cell cannot be made.
    static cad::ResBufChain PointsToResbuf(const std::vector<cad::Point3d>& points);
    static void CopyPoint3d(const cad::Point3d& from, cad::Point3d& to);

    // Runs the host command "copy" on the entities from the first to the
    // second UCS point. The result holds the entities that were copied (not
    // the copies) when the command ended normally, else it is empty.
    static std::vector<cad::ObjectId> CopyEntities(std::vector<cad::ObjectId> ids, const cad::Point3d& from,
                                                   const cad::Point3d& to);

    // System variables. GetShortVar leaves value alone when the host has no
    // such integer variable.
    static void GetShortVar(const std::wstring& name, short& value);
    static cad::Status GetRealVar(const std::wstring& name, double& value);
    // The variable's text; empty when the host has none.
    static std::wstring GetStringVar(const std::wstring& name);
    static bool SetShortVar(const std::wstring& name, short value);
    // DWGNAME (at most 259 characters) without its extension: the text
    // before the last "." unless that dot is the first character.
    static std::wstring GetDrawingTitle();

    // ---- drawing export and stamp pictures ----

    // Writes the entities (all of one space) into a new drawing file (2004
    // format, no backup) whose model space holds them loose, moved so that
    // the centre of their plotted extents lies at the origin, and whose view
    // shows them. False when nothing could be written out or inserted.
    static bool WriteBlockFile(std::vector<cad::ObjectId> ids, const std::wstring& path);
    // Places a picture centred on the point on the layer "KX_Stamp", turned
    // by the angle (radians) and ordered in front of or behind the drawing.
    // The image definition is kept in the image dictionary under the key; a
    // key keeps the first picture given. The image's id, or the null id
    // (with a command-line message) on failure.
    static cad::ObjectId InsertStampImage(const std::wstring& key, const std::wstring& picturePath,
                                          const cad::Point3d& centre, int width, int height, double angle);
    // Takes the definition under the key out of the image dictionary (it is
    // not erased); nothing when there is none.
    static void RemoveImageDef(const std::wstring& key);

    // ---- the screen ----

    // Makes pending graphics visible after entities were changed outside the
    // host's commands: the graphics queued for display are flushed and the
    // host updates its display.
    static void UpdateScreen();
};

// The one CAD helper of the module.
extern Cad_Helper App_CadHelper;

// Copies a 2D point; (x, y, 0) of a 2D point.
void Cad_CopyPoint2d(const cad::Point2d& from, cad::Point2d& to);
cad::Point3d Cad_Point3dFrom2d(const cad::Point2d& p);

// Widens the current view, when the box (UCS) does not fit it, just enough to
// show the box with a margin of a fortieth of its smaller side.
void Cad_ZoomToShow(cad::Extents3d box);
// Makes a window of two UCS corners the current view, keeping every other
// property of the view; then the working drawing's extents are updated.
void Cad_ZoomWindow(const cad::Point3d& lowerLeft, const cad::Point3d& upperRight);
// Places a block of a drawing being written in a space of it (open for write): a reference at
// the origin exploded into its pieces, each with what it owns (a clipped reference its clip).
// The pieces come in the block's draw order, and where the block keeps it in a sort table the
// space gets one too. When the explode cannot move every entity, the reference itself is
// placed, and the command line says so, naming the file.
void Cad_PlaceExplodedBlock(cad::BlockTableRecord* space, cad::ObjectId blockId, const std::wstring& path);
// Sets the view a drawing shows when opened, widened in one direction to the
// screen's aspect: its paper-space viewport with paper set, else its "*ACTIVE"
// viewport record (seen from the top).
void Cad_SetDatabaseView(cad::Database* db, double width, double height, double centreX, double centreY,
                         bool paperSpace);
