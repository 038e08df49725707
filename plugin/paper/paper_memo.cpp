/*
 * Reads and writes the per-drawing memo of frame choices as a named xrecord of the working
 * drawing, in one layout for paper and copies and one for plot scale. The four Plot_ codecs each
 * read or append one entry through a moving result-buffer pointer. Paper_Memo holds the entries as
 * parallel vectors with the same index. Read rebuilds the vectors from the drawing. Write drops
 * stored entries whose frame is among the frame list's kept frames, then writes the kept frames
 * followed by the remaining stored entries.
 */
#include "paper/paper_memo.h"

#include "frames/frame_records.h"

#include "core/config.h"
#include "core/rb_helpers.h"
#include "core/settings_storage.h"

#include "cad/database.h"
#include "cad/dictionary.h"
#include "cad/document.h"

#include <cmath>

namespace {

const wchar_t* entryName(bool paperInfo) { return paperInfo ? L"PAPER_INFOR" : L"SC_INFOR"; }

// The && chain stops at the first failed read, leaving cur past the values already read and the
// record partly filled.
bool readCorners(Plot_Drawing1& frame, const cad::ResBuf*& cur) {
    return Cad_RbReadDouble(cur, frame.MinPoint.x) && Cad_RbReadDouble(cur, frame.MinPoint.y) &&
           Cad_RbReadDouble(cur, frame.MaxPoint.x) && Cad_RbReadDouble(cur, frame.MaxPoint.y);
}

bool readName(Plot_Drawing1& frame, const cad::ResBuf*& cur) {
    if (!Cad_RbReadString(cur, frame.PaperName)) return false;
    // Names are escaped on append, so unescaping here gives back the record's name.
    Cfg_UnescapeToken(frame.PaperName);
    return true;
}

bool appendCorners(const Plot_Drawing1& frame, cad::ResBuf*& cur) {
    return Cad_RbAppendDouble(cur, frame.MinPoint.x) && Cad_RbAppendDouble(cur, frame.MinPoint.y) &&
           Cad_RbAppendDouble(cur, frame.MaxPoint.x) && Cad_RbAppendDouble(cur, frame.MaxPoint.y);
}

// An index past the end is ignored: in paper mode Scales stays empty and in scale mode Copies
// does, and RemoveFrame relies on this.
template <class T> void eraseAt(std::vector<T>& list, int index) {
    if (index < static_cast<int>(list.size())) list.erase(list.begin() + index);
}

} // namespace

bool Plot_ReadPaperInfo(Plot_Drawing1& frame, const cad::ResBuf*& cur) {
    if (!readCorners(frame, cur) || !Cad_RbReadInt(cur, frame.Copies)) return false;
    // The run queues a print job for every copy: a drawing cannot ask for more than the
    // dialog offers.
    if (frame.Copies < 1 || frame.Copies > Paper_MaxCopies) frame.Copies = 1;
    return readName(frame, cur);
}

bool Plot_ReadScaleInfo(Plot_Drawing1& frame, const cad::ResBuf*& cur) {
    return readCorners(frame, cur) && Cad_RbReadDouble(cur, frame.PlotScale) && readName(frame, cur);
}

bool Plot_AppendPaperInfo(const Plot_Drawing1& frame, cad::ResBuf*& cur) {
    return appendCorners(frame, cur) && Cad_RbAppendInt(cur, frame.Copies) &&
           Cad_RbAppendString(cur, Cfg_EscapeToken(frame.PaperName));
}

bool Plot_AppendScaleInfo(const Plot_Drawing1& frame, cad::ResBuf*& cur) {
    return appendCorners(frame, cur) && Cad_RbAppendDouble(cur, frame.PlotScale) &&
           Cad_RbAppendString(cur, Cfg_EscapeToken(frame.PaperName));
}

int Paper_Memo::FindFrame(const Plot_Drawing1& frame) const {
    // Only the corner lists are compared, and the shorter one bounds the loop.
    const std::size_t n = std::min(MinCorners.size(), MaxCorners.size());
    for (std::size_t i = 0; i < n; ++i)
        if (MinCorners[i].isEqualTo(frame.MinPoint) && MaxCorners[i].isEqualTo(frame.MaxPoint))
            return static_cast<int>(i);
    return -1;
}

void Paper_Memo::RemoveFrame(const Plot_Drawing1& frame) {
    const int index = FindFrame(frame);
    if (index < 0) return;
    eraseAt(MinCorners, index);
    eraseAt(MaxCorners, index);
    eraseAt(Scales, index);
    eraseAt(Copies, index);
    eraseAt(PaperNames, index);
}

bool Paper_Memo::ReadPaperInfo() { return Read(true); }
bool Paper_Memo::ReadScaleInfo() { return Read(false); }
void Paper_Memo::WritePaperInfo() { Write(true); }
void Paper_Memo::WriteScaleInfo() { Write(false); }

bool Paper_Memo::Read(bool paperInfo) {
    // Clearing first means every early return below leaves the memo empty, with nothing left from
    // an earlier read.
    MinCorners.clear();
    MaxCorners.clear();
    Scales.clear();
    Copies.clear();
    PaperNames.clear();
    cad::Database* db = cad::workingDatabase();
    if (db == nullptr) return false;
    const wchar_t* name = entryName(paperInfo);

    cad::ResBufChain chain;
    if (!Cad_ReadNamedXrecord(db, name, chain)) return false;

    const cad::ResBuf* cur = chain.get();
    int count = 0, version = 0;
    // The version is read only to step past it.
    if (!Cad_RbReadInt(cur, count) || !Cad_RbReadInt(cur, version)) return false;
    bool read = false;
    for (int i = 0; i < count; ++i) {
        Plot_Drawing1 frame;
        // A chain that ends before its count is read no further.
        if (!(paperInfo ? Plot_ReadPaperInfo(frame, cur) : Plot_ReadScaleInfo(frame, cur))) break;
        // A filtered entry was still read whole, so cur is already at the next entry.
        if (paperInfo ? frame.PaperName.empty() : !(frame.PlotScale > 0 && std::isfinite(frame.PlotScale)))
            continue;
        MinCorners.push_back(frame.MinPoint);
        MaxCorners.push_back(frame.MaxPoint);
        if (paperInfo)
            Copies.push_back(frame.Copies);
        else
            Scales.push_back(frame.PlotScale);
        PaperNames.push_back(frame.PaperName);
        read = true;
    }
    // False also when every entry was filtered out.
    return read;
}

void Paper_Memo::Write(bool paperInfo) {
    cad::Database* db = cad::workingDatabase();
    if (db == nullptr) return;
    const wchar_t* name = entryName(paperInfo);
    static const std::vector<Plot_Drawing1*> none;
    const std::vector<Plot_Drawing1*>& kept = FrameList != nullptr ? FrameList->KeptFrames : none;

    // The memo keeps only the frames that are not in the current list.
    for (const Plot_Drawing1* frame : kept) RemoveFrame(*frame);
    const std::size_t lists[] = {MinCorners.size(), MaxCorners.size(), PaperNames.size(),
                                 paperInfo ? Copies.size() : Scales.size()};
    std::size_t remaining = lists[0];
    // Only indexes present in all four lists of this mode are written. Example: 3 kept frames and
    // 5 stored entries, 2 of which match them, leave remaining 3 and a stored count of 6.
    for (std::size_t n : lists) remaining = std::min(remaining, n);

    cad::ResBuf* cur = nullptr;
    if (!Cad_RbAppendInt(cur, static_cast<int>(kept.size() + remaining))) return;
    // The chain holds the head node made by the first append; the later appends extend it through
    // cur.
    cad::ResBufChain chain(cur);
    bool built = Cad_RbAppendInt(cur, App_Version);
    for (const Plot_Drawing1* frame : kept)
        built = built && (paperInfo ? Plot_AppendPaperInfo(*frame, cur) : Plot_AppendScaleInfo(*frame, cur));
    for (std::size_t i = 0; built && i < remaining; ++i) {
        Plot_Drawing1 stored;
        stored.MinPoint = MinCorners[i];
        stored.MaxPoint = MaxCorners[i];
        stored.PaperName = PaperNames[i];
        if (paperInfo)
            stored.Copies = Copies[i];
        else
            stored.PlotScale = Scales[i];
        built = paperInfo ? Plot_AppendPaperInfo(stored, cur) : Plot_AppendScaleInfo(stored, cur);
    }
    // After any failed append the drawing's existing entry is left as it was.
    if (!built) return;

    Cad_WriteNamedXrecord(db, name, chain.get());
}
