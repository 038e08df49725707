// Per-drawing memory of what the user last chose for each frame.
//
// The paper batch keeps each frame's paper and number of copies in the
// drawing's entry "PAPER_INFOR", the batch to files by geometry each frame's
// plot scale and paper in "SC_INFOR". A frame is recognised again by its two
// corners. `Paper_Memo` is the in-memory form of one entry, owned by a batch
// dialog: read when the dialog fills its list, written back on OK with the
// current frames first and the stored frames not found again after them.
//
// The xrecord of an entry: the number of entries (90), the version (90,
// skipped when read), then per entry min x, min y, max x, max y (40), the
// copies (90) or the plot scale (40), and the escaped paper name (1).
#pragma once

#include "cad/geometry.h"
#include "cad/resbuf.h"

#include <cstdint>
#include <string>
#include <vector>

class Plot_Drawing1;

// The copies of a frame that the paper dialog offers: 1 to this many.
constexpr int Paper_MaxCopies = 20;
class Plot_List1;

// Entry codecs on a frame record: read one entry at cur (moving cur past it)
// into the record's corners, copies or plot scale, and paper name
// (unescaped); false when the chain ends before the entry is whole. Copies
// outside 1 to Paper_MaxCopies are read as 1, the default of a frame. The
// appenders add one entry built from the record.
bool Plot_ReadPaperInfo(Plot_Drawing1& frame, const cad::ResBuf*& cur);
bool Plot_ReadScaleInfo(Plot_Drawing1& frame, const cad::ResBuf*& cur);
bool Plot_AppendPaperInfo(const Plot_Drawing1& frame, cad::ResBuf*& cur);
bool Plot_AppendScaleInfo(const Plot_Drawing1& frame, cad::ResBuf*& cur);

class Paper_Memo {
public:
    explicit Paper_Memo(Plot_List1* frameList = nullptr) : FrameList(frameList) {}

    // Index of the first stored entry whose corners both equal the frame's
    // within the host's global tolerance; -1 when none.
    int FindFrame(const Plot_Drawing1& frame) const;
    // Removes the frame's entry from every list (a list shorter than the index
    // is left alone); nothing when the frame is not stored.
    void RemoveFrame(const Plot_Drawing1& frame);

    // Empty the lists and read the entry of the working drawing; true when at
    // least one entry was read. "PAPER_INFOR" takes entries with a paper name,
    // "SC_INFOR" entries with a finite scale above 0. A chain shorter than its count
    // is read up to its end.
    bool ReadPaperInfo();
    bool ReadScaleInfo();
    // Write the entry into the working drawing: the kept frames of the frame
    // list first, then the stored entries of frames not among them.
    void WritePaperInfo();
    void WriteScaleInfo();

    Plot_List1* FrameList = nullptr;
    std::vector<cad::Point2d> MinCorners;
    std::vector<cad::Point2d> MaxCorners;
    std::vector<double> Scales;
    std::vector<std::int32_t> Copies;
    std::vector<std::wstring> PaperNames;

private:
    bool Read(bool paperInfo);
    void Write(bool paperInfo);
};
