// Frame records found by geometry.
//
// The geometric frame search turns each title-block frame it finds into one
// `Plot_Drawing1`: the frame's window (two corners in the coordinates of the
// search), where it came from, and the per-frame plot values that the batch
// dialogs fill in. All records of one search live in one `Plot_List1`, which a
// geometric batch dialog owns: every frame found, the frames kept by the size
// filter in plot order, the paper list of the search and the block-outline
// caches of the search.
//
// Every record owns one on-screen marker (`Temp_PlotRec`) that shows the
// frame's number in the drawing; deleting the record erases the marker.
#pragma once

#include "paper/paper.h"

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// How a frame was found (Plot_Drawing1::Kind).
enum Frame_Kind {
    Frame_KindPolyline = 0,  // a rectangular polyline
    Frame_KindLines = 1,     // four loose lines
    Frame_KindBlockRef = 2,  // a block reference
};

class Plot_Drawing1 {
public:
    Plot_Drawing1() = default;
    // Erases the marker (its layer unlocked for the time) with the marker-erase
    // watch switched off, and puts the watch back as it was.
    virtual ~Plot_Drawing1();
    Plot_Drawing1(const Plot_Drawing1&) = delete;
    Plot_Drawing1& operator=(const Plot_Drawing1&) = delete;

    // Writes the non-negative values of serial and state into the marker; -1
    // leaves a value unchanged. The marker is modified only when a value changes.
    void SetMarkerState(int serial, int state);
    // Records a graphics modification of the marker and has it drawn again.
    void RedrawMarker();
    // The paper of the frame at a plot scale (paper/assign_papers.cpp).
    bool ComputePaper(MyPaper& paper, double scale, bool matchStandard) const;

    int Kind = Frame_KindPolyline;
    // Kinds 0 and 2 use the first id only; kind 1 holds the bottom, top, left
    // and right line in this order.
    std::array<cad::ObjectId, 4> SourceIds{};
    // The space that was searched; null for frames found in a picked selection.
    cad::ObjectId SpaceId;
    cad::ObjectId MarkerId;            // owned
    std::int32_t SelectionIndex = 0;   // key of plot order 9; -1 when not in the collected selection
    double BlockScale = 1.0;           // |X scale| of a block-reference frame, else 1
    bool Portrait = false;             // Height > Width
    cad::Point2d MinPoint{0, 0};       // lower-left corner of the window (coordinates of the search)
    cad::Point2d MaxPoint{0, 0};       // upper-right corner
    double Width = 1.0;
    double Height = 1.0;
    std::wstring OutputName = L"1.PDF";
    // The output name as it was made or typed, before it was cleaned into
    // OutputName; empty when it was never set so.
    std::wstring OutputNameGiven;
    std::wstring PaperName = L"KX_A1";
    double PlotScale = 100.0;
    std::int32_t Copies = 1;
    // Scratch fields of the search; nothing after the search reads them.
    double Tolerance = 0.0;            // 1 % of the smaller side (overlap removal)
    bool HasContents = false;          // something was found inside the inner box
    bool InnerBoxReady = false;
    double InnerBox[4] = {0, 0, 0, 0}; // min x, max x, min y, max y: the window inset by 1/50
    bool InsideAnother = false;        // lies inside or on another frame, to be dropped
    std::int32_t CopiesLeft = 0;       // copies still to send in a collated paper run
};

class Plot_List1 {
public:
    Plot_List1() = default;
    // Deletes the records from the front (erasing their markers) and the papers.
    ~Plot_List1();
    Plot_List1(const Plot_List1&) = delete;
    Plot_List1& operator=(const Plot_List1&) = delete;

    // The frame search by geometry over a picked selection or a traversal of
    // the drawing's spaces (frame_search.cpp); true when a frame was found.
    // Runs in command context with the coordinate context prepared and the
    // hidden layers remembered by the caller.
    bool FindFrames();
    // Removes the record from AllFrames and deletes it (erasing its marker);
    // nothing when it is not there. The caller has taken it out of KeptFrames.
    void DeleteRecord(Plot_Drawing1* record);
    // Refills KeptFrames with the frames whose area reaches the share of the
    // largest frame that the size filter of the settings in use asks for; kept
    // markers are shown, the others hidden. Returns the count kept.
    int FilterBySize();
    // Puts KeptFrames into plot order and numbers their markers 1 ... n.
    void SortFrames(int order);
    // Erases the marker of every frame found, kept or not, with the
    // marker-erase watch off meanwhile; each record forgets its marker.
    void EraseMarkers();
    // Papers found or added in Papers (paper/assign_papers.cpp).
    MyPaper* AddPaperEx(int longSide, int shortSide, bool rewriteFiles, bool* added = nullptr);
    MyPaper* AddPaper(int longSide, int shortSide);
    MyPaper* AddPaperForFrame(int type, const Plot_Drawing1* frame, bool rewriteFiles, bool* added = nullptr);

    std::int32_t MaxFrameWidth = 0;  // the largest frame by area, truncated
    std::int32_t MaxFrameHeight = 0;
    std::vector<std::unique_ptr<Plot_Drawing1>> AllFrames; // owns the records
    std::vector<Plot_Drawing1*> KeptFrames;                // records of AllFrames
    Paper_List Papers;
    cad::ObjectId CurrentSpaceId;                          // current when the search began
    // The block-outline caches of the search.
    std::unordered_set<cad::ObjectId> FrameBlockIds;
    std::unordered_set<cad::ObjectId> NonFrameBlockIds;
};

// A range counts as entered (non-empty) when its width and height both exceed 1e-5.
bool Cad_IsExtentsNonEmpty(const cad::Extents3d& extents);

// Sets the window of a record whose first source id is set, and gives it its
// marker: unnumbered, shown, in the coordinates of the search (UCS while the
// coordinate context is active), on the given layer, in the space that was
// searched (the space of the frame's source entity for a picked selection),
// with undo recording off. False, and no marker, when the first source id is
// null or the window is empty. When the space cannot take the marker, the
// record keeps no marker and the result is still true.
bool Frame_SetWindow(Plot_Drawing1& record, cad::ObjectId layerId, const cad::Extents3d& window, double blockScale);
