// Frame records found by frame definition.
//
// The search by frame definition turns every block reference whose block
// name matches a definition of the frame library into one `Plot_Drawing2`:
// the reference and the definition it matched, the window to plot, the
// on-screen marker, the six title-block fields with the entities they came
// from, the four stamp anchors, the composed file name, the paper name and
// the scale. The records of one search live in one `Plot_List2`, which the
// batch dialog to files by frame definition owns.
//
// A record shares ownership of its definition with the frame library, so that
// reloading the library never leaves it pointing at a definition that is gone.
// Every record owns one on-screen marker (`Temp_PlotRec`); deleting the record
// erases it.
#pragma once

#include "frames/tk_library.h"
#include "paper/paper.h"

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The value of a point field never set: (-123.123, 456.456).
inline constexpr cad::Point2d Frame_UnsetPoint{-123.123, 456.456};

// True when the point differs from Frame_UnsetPoint under the host's default
// tolerance.
bool Frame_IsPointSet(const cad::Point2d& point);

class Plot_Drawing2 {
public:
    Plot_Drawing2() = default;
    // Erases the marker with the marker-erase watch switched off for the
    // time, and puts the caller's watch setting back.
    virtual ~Plot_Drawing2();
    Plot_Drawing2(const Plot_Drawing2&) = delete;
    Plot_Drawing2& operator=(const Plot_Drawing2&) = delete;

    // Sets the window from the reference's extents as plotted, or from the
    // definition's plot range mapped onto the reference when that gives a box,
    // and appends the marker (unnumbered, shown) on the layer into the owner.
    // A null owner is the space that holds the reference. False, and the zero
    // window, when the reference is null or cannot be opened.
    bool ComputeWindow(cad::ObjectId layerId, cad::ObjectId ownerId);
    // Reads the six fields, composes the file name and sets the stamp anchors
    // and the rotation; false, fields left empty, without a definition.
    bool ReadTitleBlock();
    // Field k (1-6) of the reference as the definition places it, read by
    // the first strategy that finds a text; the ids end holding the entities
    // read (title_fields.cpp). Empty without a definition or a mapped region.
    static std::wstring ReadField(const TK_Customization* definition, cad::ObjectId blockRefId, int field,
                                  std::vector<cad::ObjectId>& ids);
    // Writes the text into the first entity field k was read from and
    // empties the texts of its other entities (write_field.cpp). False when
    // the field has no entity, the first cannot be opened for write or is of
    // a class whose text cannot be written; nothing is changed then.
    bool WriteField(int field, const std::wstring& text);
    // Writes the non-negative values of serial and state into the marker; -1
    // leaves a value unchanged. The marker is modified only when a value changes.
    void SetMarkerState(int serial, int state);
    // Records a graphics modification of the marker and has it drawn again.
    void RedrawMarker();

    // Maps a region of the definition onto the reference in its present
    // position, rotation and size: 0 (and any number not named here) the
    // plot range, 1-6 the fields A-F, 11-14 the stamps 1-4. The box is in the
    // coordinates of the search, a stamp region in world coordinates while a
    // user coordinate system is active; rotation receives the reference's
    // rotation (its world rotation for a stamp region while a user coordinate
    // system is active) and keeps its value when the reference cannot be
    // read. False without a definition or when the region was not entered
    // (frame_region.cpp).
    static bool MapRegion(const TK_Customization* definition, cad::ObjectId blockRefId, int region,
                          cad::Extents3d& box, double& rotation);

    // The paper of the frame (paper/assign_papers2.cpp): at a plot scale above
    // 0 the frame's sides divided by it (at least 1 mm, rounded), classified;
    // otherwise the definition's paper, stretched with a dynamic block, and
    // the scale set so that the frame fills it. False, with the paper and
    // the scale untouched, when the frame has neither a scale above 0 nor a
    // definition, or when a side of its paper lies beyond the range of int.
    bool ComputePaper(MyPaper& paper);
    // Sets ComposedName from the definition's naming rule, the six field
    // texts and the frame's paper (worked out with ComputePaper from a
    // 297 x 210 paper, which also settles an unknown plot scale), cleaned
    // into a file name with line breaks removed (compose_name.cpp); the text
    // as composed, before cleaning, goes to ComposedText.
    void ComposeFileName();

    cad::ObjectId BlockRefId;
    // The space searched during a traversal; null for a user selection.
    cad::ObjectId SpaceId;
    std::shared_ptr<const TK_Customization> Definition;
    cad::ObjectId MarkerId; // owned
    std::int32_t Serial = 0;
    bool Portrait = false;
    cad::Point2d MinPoint{0, 0}; // lower-left corner of the window (coordinates of the search)
    cad::Point2d MaxPoint{0, 0}; // upper-right corner
    double Width = 1.0;
    double Height = 1.0;
    // Fields A-F: drawing number, revision, title, date, information 1 and 2;
    // several lines are joined by "[++}".
    std::array<std::wstring, TkLib_FieldCount> FieldText;
    // The entities each field was read from; the first is written back to.
    std::array<std::vector<cad::ObjectId>, TkLib_FieldCount> FieldIds;
    // Centres of the stamp regions 1-4 mapped onto the frame.
    std::array<cad::Point2d, TkLib_StampCount> StampAnchor{Frame_UnsetPoint, Frame_UnsetPoint,
                                                           Frame_UnsetPoint, Frame_UnsetPoint};
    double Rotation = 0.0; // radians, as the stamp mapping reports it
    std::wstring ComposedName;
    std::wstring ComposedText;
    std::wstring OutputName = L"1.PDF";
    // The output name as it was made or typed, before it was cleaned into
    // OutputName; empty when it was never set so.
    std::wstring OutputNameGiven;
    std::wstring PaperName = L"KX_A1";
    double PlotScale = 0.0; // 0 or less: not known, the definition's paper applies
};

// The title-block steps that other units supply. ReadField reads field k
// (1-6) of the record into its text, filling the ids with the entities read;
// ComposeFileName sets the record's ComposedName. While a step is empty the
// fields read empty and no name is composed.
struct Frame_TitleBlockSteps {
    std::function<std::wstring(Plot_Drawing2& record, int field, std::vector<cad::ObjectId>& ids)> ReadField;
    std::function<void(Plot_Drawing2& record)> ComposeFileName;
};

// The installed steps; a function-local object, so that units filling it from
// static initialisers reach it whatever the order of initialisation.
Frame_TitleBlockSteps& Frame_TitleBlockStepsInstance();

class Plot_List2 {
public:
    // Also installs the batch list's marker switch for these frames
    // (ListCtrl_SetFrameMarker2), which sets a row's marker state.
    Plot_List2();
    // Deletes the records from the front (erasing their markers) and the papers.
    ~Plot_List2();
    Plot_List2(const Plot_List2&) = delete;
    Plot_List2& operator=(const Plot_List2&) = delete;

    // The search by frame definition over a picked selection of block
    // references or a traversal of the drawing's spaces (plot_list2.cpp);
    // true when frames were found, numbered 1..n in list order.
    bool FindFrames();
    // Turns the block references among the ids whose block matches a
    // definition into records; the kept ones are appended in order. The space
    // (null for a user selection) is stored in each record and holds its marker.
    void MatchBlocks(const std::vector<cad::ObjectId>& ids, cad::ObjectId spaceId);
    // Erases the marker of every frame of the list with the marker-erase
    // watch off meanwhile; each record forgets its marker.
    void EraseMarkers();
    // Flag n is true when a frame has stamp anchor n set.
    void GetAnchorUse(std::array<bool, TkLib_StampCount>& used) const;

    // Papers found or added in Papers (paper/assign_papers2.cpp), as the
    // geometric frame list does.
    MyPaper* AddPaperEx(int longSide, int shortSide, bool rewriteFiles, bool* added = nullptr);
    MyPaper* AddPaper(int longSide, int shortSide);
    MyPaper* AddPaperForFrame(int type, const Plot_Drawing2* frame, bool rewriteFiles, bool* added = nullptr);
    // With rebuild the paper list starts again from the standard sizes and gets
    // the computed paper of every frame (whose paper name follows it), then
    // loses its duplicates. Unless the output format is drawing files, the
    // plotter files are written for the list and the current layout is
    // pointed at the generated configuration of the output format.
    void AssignPapers(bool rebuild);

    std::vector<std::unique_ptr<Plot_Drawing2>> Frames; // owns the records, in list order
    Paper_List Papers;
    cad::ObjectId CurrentSpaceId; // current when the last traversal began
};
