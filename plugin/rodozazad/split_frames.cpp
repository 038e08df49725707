// The split of frames into drawing files.
#include "rodozazad/split_frames.h"

#include "rodozazad/batch_dialog1.h"
#include "rodozazad/batch_dialog2.h"
#include "rodozazad/box_cover.h"
#include "rodozazad/plot_output.h"
#include "rodozazad/text_style_copy.h"

#include "core/cad_helper.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "frames/frame_records.h"
#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"

#include "cad/block_reference.h"
#include "cad/command_line.h"
#include "cad/curves.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/layout.h"
#include "cad/other_entities.h"
#include "cad/plot_engine.h"
#include "cad/plot_settings.h"
#include "cad/symbol_tables.h"
#include "os/file_system.h"
#include "ui/messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <utility>

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point3d;
using cad::Status;

namespace {

const wchar_t* const kStandard = L"Standard";
const wchar_t* const kRunCaption = L"Korvix打印";
// The version code of the 2004 drawing format.
constexpr int kSplitDrawingVersion = 25;

// ---- the dialogs of the batch runs -------------------------------------------

// A batch dialog's progress bar and abort button.
template <class Dialog> class DialogMonitor : public Plot_SplitMonitor {
public:
    explicit DialogMonitor(Dialog& dialog) : m_Dialog(dialog) {}
    void Begin(int frames) override { m_Dialog.BeginProgress(0, frames); }
    void Step() override { m_Dialog.StepProgress(); }
    bool TakeAbortRequest() override { return std::exchange(m_Dialog.AbortRequested, 0) != 0; }
    void End() override { m_Dialog.EndProgress(); }

private:
    Dialog& m_Dialog;
};

// The output folder of the settings in use (the source folder without settings).
std::wstring splitOutputFolder() {
    if (!App_CurPlotSetting) return Plot_SourceFolder();
    Dwg_PlotSetting& setting = *App_CurPlotSetting;
    return Plot_OutputFolder(setting.FolderMode, setting.OutputFormat, setting.CustomFolder);
}

void removeFirst(std::vector<ObjectId>& ids, ObjectId id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it != ids.end()) ids.erase(it);
}

// The id of the current space's block record (null when it cannot be opened).
ObjectId currentSpaceId() {
    cad::BlockTableRecord* space = Cad_Helper::OpenCurrentSpace(cad::workingDatabase(), false);
    if (!space) return {};
    const ObjectId id = space->objectId();
    space->close();
    return id;
}

// The text of the path between the last backslash and the last dot.
std::wstring baseNameOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'\\');
    const std::size_t start = slash == std::wstring::npos ? 0 : slash + 1;
    std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || dot < start) dot = path.size();
    return path.substr(start, dot - start);
}

// ---- writing ----------------------------------------------------------------------

// The viewports among the ids (and their clip entities) taken out of the list.
struct ViewportPairs {
    std::vector<ObjectId> Clips;
    std::vector<ObjectId> Viewports;
    bool Any = false;
};

ViewportPairs takeViewports(std::vector<ObjectId>& ids) {
    ViewportPairs pairs;
    for (ObjectId id : ids) {
        ObjectPtr<cad::Viewport> viewport(id, OpenMode::forRead);
        if (!viewport) continue;
        pairs.Clips.push_back(viewport->nonRectClipEntityId());
        pairs.Viewports.push_back(id);
        pairs.Any = true;
    }
    for (std::size_t i = 0; i < pairs.Viewports.size(); ++i) {
        removeFirst(ids, pairs.Clips[i]);
        removeFirst(ids, pairs.Viewports[i]);
    }
    return pairs;
}

// The name for a new block of the target: the name asked for, or, when the
// target or the blocks the written entities bring along use it already, the
// name followed by "_" and the first number that is free. Entities of a
// drawing that is itself a split bring its blocks along: its "temp_block",
// and, within the same second, a content block of the very name; inserted
// under that name, the new block would be refused or would reference itself.
std::wstring freeBlockName(const cad::Database& target, const cad::Database& written,
                           const std::wstring& name) {
    std::wstring free = name;
    for (int n = 1; !target.blockId(free).isNull() || !written.blockId(free).isNull(); ++n)
        free = name + L"_" + std::to_wstring(n);
    return free;
}

// Writes the entities of the working drawing with the base point and
// inserts them into the target as a new block of the name (made free, see
// freeBlockName); the null id when nothing could be written or inserted
// (the target is then untouched).
ObjectId insertAsBlock(cad::Database* target, const std::vector<ObjectId>& ids, const Point3d& base,
                       const std::wstring& name) {
    cad::Database* source = cad::workingDatabase();
    if (!source || ids.empty()) return {};
    std::unique_ptr<cad::Database> written;
    if (source->wblock(written, ids, base) != Status::ok || !written) return {};
    ObjectId blockId;
    if (target->insert(blockId, freeBlockName(*target, *written, name), written.get(), true) != Status::ok)
        return {};
    return blockId;
}

// Appends an entity to an open space; the entity is freed when it cannot be appended.
ObjectId appendTo(cad::BlockTableRecord* space, std::unique_ptr<cad::Entity> entity) {
    ObjectId id;
    if (space->appendAcDbEntity(id, entity.get()) != Status::ok) return {};
    entity.release()->close();
    return id;
}

// One block per viewport of the window, exploded into the target space: the
// clip entity first, then the viewport clipped by it (or unclipped). A viewport
// whose pieces cannot be moved is left out, and the command line says so.
void rebuildViewports(cad::Database* target, cad::BlockTableRecord* space, const ViewportPairs& pairs,
                      const Point3d& base, const std::wstring& path) {
    for (std::size_t i = 0; i < pairs.Clips.size(); ++i) {
        std::vector<ObjectId> ids;
        for (ObjectId id : {pairs.Clips[i], pairs.Viewports[i]})
            if (!id.isNull()) ids.push_back(id);
        if (ids.empty()) continue;
        wchar_t name[64];
        std::swprintf(name, 64, L"Korvix_TempViewPort_%d", int(i));
        const ObjectId blockId = insertAsBlock(target, ids, base, name);
        if (blockId.isNull()) continue;
        cad::BlockReference reference(Point3d(0, 0, 0), blockId);
        reference.setDatabaseDefaults(target);
        cad::EntityList pieces;
        if (reference.explode(pieces) != Status::ok) {
            cad::printMessage(L"\n文件 < " + path + L" > 的一个视口含有无法移动的对象，未能分解，未写入。");
            continue;
        }
        ObjectId clipId;
        for (auto& piece : pieces)
            if (piece && !dynamic_cast<cad::Viewport*>(piece.get())) {
                const ObjectId id = appendTo(space, std::move(piece));
                if (!id.isNull()) clipId = id;
            }
        for (auto& piece : pieces) {
            auto* viewport = dynamic_cast<cad::Viewport*>(piece.get());
            if (!viewport) continue;
            if (!clipId.isNull()) {
                viewport->setNonRectClipEntityId(clipId);
                viewport->setNonRectClipOn();
            } else {
                viewport->setNonRectClipOff();
            }
            appendTo(space, std::move(piece));
        }
    }
}

// The content block's reference at the origin in the target space, or its
// pieces when the configuration does not keep a split drawing as one block.
void placeContent(cad::BlockTableRecord* space, ObjectId blockId, const std::wstring& path) {
    if (!ZUzuz_Config.SplitAsBlock) {
        Cad_PlaceExplodedBlock(space, blockId, path);
        return;
    }
    auto reference = std::make_unique<cad::BlockReference>(Point3d(0, 0, 0), blockId);
    reference->setDatabaseDefaults(space->database());
    appendTo(space, std::move(reference));
}

// The file step of the single plot: opens the written drawing as a document.
void openWrittenDrawing(void* data) {
    cad::DocumentManager& manager = cad::docManager();
    if (manager.isApplicationContext())
        manager.appContextOpenDocument(*static_cast<const std::wstring*>(data));
}

bool askAbort() {
    return ui::messageBox(ui::mainWindow(), L"是否中断 ？", L"Korvix",
                          ui::MB_YESNO | ui::MB_ICONINFORMATION) == ui::IDYES;
}

// Renames a symbol record, looked up by name in the table.
template <class Table> void renameRecord(ObjectId tableId, const std::wstring& from, const std::wstring& to) {
    ObjectPtr<Table> table(tableId, OpenMode::forRead);
    if (!table) return;
    ObjectId id;
    if (table->getAt(from, id) != Status::ok) return;
    table.close();
    ObjectPtr<cad::SymbolTableRecord> record(id, OpenMode::forWrite);
    if (record) record->setName(to);
}

// Changes the key of an entry of a dictionary of the named-objects dictionary.
void renameEntry(cad::Database* db, const wchar_t* dictionaryName, const std::wstring& from,
                 const std::wstring& to) {
    ObjectPtr<cad::Dictionary> root(db->namedObjectsDictionaryId(), OpenMode::forRead);
    if (!root) return;
    ObjectId dictionaryId;
    if (root->getAt(dictionaryName, dictionaryId) != Status::ok) return;
    root.close();
    ObjectPtr<cad::Dictionary> dictionary(dictionaryId, OpenMode::forWrite);
    if (dictionary && dictionary->has(from)) dictionary->setName(from, to);
}

void renameStandardStyles(cad::Database* db, const std::wstring& from, const std::wstring& to) {
    if (!db) db = cad::workingDatabase();
    if (!db || from.empty() || to.empty()) return;
    renameRecord<cad::DimStyleTable>(db->dimStyleTableId(), from, to);
    renameEntry(db, L"ACAD_MLEADERSTYLE", from, to);
    renameEntry(db, L"ACAD_MLINESTYLE", from, to);
}

} // namespace

// ---- batch runs ------------------------------------------------------------------

std::wstring Plot_JoinedFileName(std::wstring name, const std::wstring& joiner) {
    Txt_ReplaceAll(name, L"[++}", joiner);
    File_CleanOutputName(name);
    return name;
}

std::wstring Plot_SplitFilePath(const std::wstring& folder, std::wstring name, const std::wstring* joiner) {
    if (joiner) name = Plot_JoinedFileName(std::move(name), *joiner);
    return folder + L"\\" + name + L".dwg";
}

bool Plot_SplitFrames(const std::vector<Plot_SplitFrame>& frames, Plot_SplitMonitor* monitor) {
    const ObjectId startSpace = currentSpaceId();
    if (monitor) monitor->Begin(int(frames.size()));
    bool allWritten = true;
    // Each file is an output the user asked for: the host hears whether it was written.
    auto notWritten = [&allWritten](const std::wstring& path, const std::wstring& reason, unsigned icon) {
        ui::messageBox(ui::mainWindow(), L"文件 < " + path + L" >\n\n" + reason, kRunCaption,
                       ui::MB_OK | icon);
        cad::reportOutputOutcome({false, path, reason});
        allWritten = false;
    };
    for (const Plot_SplitFrame& frame : frames) {
        Cad_Helper::ActivateLayoutOf(frame.SpaceId);
        Plot_NoteCleanedName(frame.GivenName, baseNameOf(frame.Path));
        File_DeleteFile(frame.Path);
        if (File_GetPathKind(frame.Path) != 0) {
            notWritten(frame.Path, L"可能处于打开状态，无法覆盖 ！", ui::MB_ICONQUESTION);
            continue;
        }
        if (monitor) monitor->Step();
        if (Plot_SplitWindow(frame.Corner1, frame.Corner2, frame.Path, false, true))
            cad::reportOutputOutcome({true, frame.Path, L""});
        else
            notWritten(frame.Path, L"无法写入 ！", ui::MB_ICONEXCLAMATION);
        if (monitor && monitor->TakeAbortRequest() && askAbort()) break;
    }
    Cad_Helper::ActivateLayoutOf(startSpace);
    if (monitor) monitor->End();
    return allWritten;
}

namespace {

// One drawing file for every frame of the list (records with SpaceId, MinPoint,
// MaxPoint and OutputName), under the monitor of the dialog when it is there.
template <class Dialog, class Frames>
bool splitList(App_BatchDialog* open, const Frames& list, const std::wstring* joiner, std::wstring& folder) {
    Plot_StyleSwapGuard swap;
    folder = splitOutputFolder();
    os::createFolder(folder);
    std::vector<Plot_SplitFrame> frames;
    frames.reserve(list.size());
    for (const auto& frame : list) {
        std::wstring given = frame->OutputNameGiven;
        if (joiner) Txt_ReplaceAll(given, L"[++}", *joiner);
        frames.push_back({frame->SpaceId, frame->MinPoint, frame->MaxPoint,
                          Plot_SplitFilePath(folder, frame->OutputName, joiner), given});
    }
    auto* dialog = dynamic_cast<Dialog*>(open);
    if (!dialog) return Plot_SplitFrames(frames, nullptr);
    DialogMonitor<Dialog> monitor(*dialog);
    return Plot_SplitFrames(frames, &monitor);
}

} // namespace

bool Plot_SplitList1(Plot_List1& list, std::wstring& folder) {
    return splitList<Dlg_ZUzuz1>(App_DlgZUzuz1, list.KeptFrames, nullptr, folder);
}

bool Plot_SplitList2(Plot_List2& list, std::wstring& folder) {
    return splitList<Dlg_ZUzuz2>(App_DlgZUzuz2, list.Frames, &::TK_Library.TitleSeparator, folder);
}

// ---- windows ------------------------------------------------------------------------

bool Plot_SplitWindow(const cad::Point2d& corner1, const cad::Point2d& corner2, const std::wstring& path,
                      bool openAfter, bool nameLayout) {
    return Plot_CollectInWindow(Point3d(corner1.x, corner1.y, 0), Point3d(corner2.x, corner2.y, 0), path,
                                openAfter, nameLayout);
}

bool Plot_CollectInWindow(const Point3d& corner1, const Point3d& corner2, const std::wstring& path,
                          bool openAfter, bool nameLayout) {
    std::vector<ObjectId> collected;
    if (cad::Database* db = cad::workingDatabase()) {
        // The layout's overall viewport: active with paper viewports asked for, not without.
        std::vector<ObjectId> skip = db->getViewportArray(true);
        for (ObjectId id : db->getViewportArray(false)) removeFirst(skip, id);
        const std::unordered_set<ObjectId> frozen(App_CadHelper.FrozenLayers.begin(),
                                                  App_CadHelper.FrozenLayers.end());
        std::vector<ObjectId> entities;
        if (cad::BlockTableRecord* space = Cad_Helper::OpenCurrentSpace(db, false)) {
            entities = space->entityIds();
            space->close();
        }
        for (ObjectId id : entities) {
            if (std::find(skip.begin(), skip.end(), id) != skip.end()) continue;
            ObjectPtr<cad::Entity> entity(id, OpenMode::forRead);
            if (!entity) continue;
            if (dynamic_cast<const Temp_PlotRec*>(entity.get()) ||
                dynamic_cast<const Temp_PlotRec2*>(entity.get()))
                continue;
            if (entity->visibility() == cad::Visibility::invisible) continue;
            if (frozen.count(entity->layerId())) continue;
            const cad::Extents3d extents = App_UcsContext.GetPlotExtents(entity.get());
            const bool curve = dynamic_cast<const cad::Line*>(entity.get()) ||
                               dynamic_cast<const cad::Polyline*>(entity.get());
            entity.close();
            // Empty extents cover nothing.
            if (extents.isEmpty()) continue;
            const Point3d& low = extents.minPoint();
            const Point3d& high = extents.maxPoint();
            if (!Plot_IsBoxCovered(corner1, corner2, low, high, 0.01)) continue;
            if (curve && !Plot_CurveCrossesBox(id, corner1, corner2) &&
                !Plot_IsBoxInside(corner1, corner2, low, high))
                continue;
            collected.push_back(id);
        }
    }
    return Plot_WriteDwg(corner1, corner2, std::move(collected), path, openAfter, nameLayout);
}

bool Plot_WriteDwg(const Point3d& corner1, const Point3d& corner2, std::vector<ObjectId> ids,
                   const std::wstring& path, bool openAfter, bool nameLayout) {
    cad::Database* source = cad::workingDatabase();
    if (!source) return false;
    const bool paper = Cad_Helper::IsPaperSpace();
    auto target = std::make_unique<cad::Database>(true);
    const Point3d base((corner1.x + corner2.x) / 2, (corner1.y + corner2.y) / 2, 0);
    ViewportPairs pairs;
    if (paper) pairs = takeViewports(ids);
    target->setLtscale(source->ltscale());
    target->setCeltscale(source->celtscale());
    Plot_CopyStandardTextStyle(target.get());
    if (pairs.Any) Plot_CopyModelSpaceBlock(target.get());

    // An empty window writes no content block: the drawing stays without one.
    const ObjectId contentId = insertAsBlock(target.get(), ids, base, File_MakeTimestampName(L"BK"));

    cad::BlockTableRecord* space = nullptr;
    if (paper) {
        space = Cad_Helper::OpenPaperSpace(target.get(), true);
        if (space) {
            std::wstring layoutName;
            {
                ObjectPtr<cad::Layout> layout(space->getLayoutId(), OpenMode::forWrite);
                if (layout) {
                    if (nameLayout) layout->setLayoutName(baseNameOf(path));
                    layoutName = layout->getLayoutName();
                }
            }
            if (!layoutName.empty()) cad::layoutManager().setCurrentLayout(layoutName, target.get());
        }
    } else {
        space = Cad_Helper::OpenModelSpace(target.get(), true);
    }
    if (space) {
        if (!contentId.isNull()) placeContent(space, contentId, path);
        rebuildViewports(target.get(), space, pairs, base, path);
        space->close();
    }
    Cad_SetDatabaseView(target.get(), 1.05 * std::abs(corner2.x - corner1.x),
                        1.05 * std::abs(corner2.y - corner1.y), 0, 0, paper);
    const bool written = target->saveAs(path, kSplitDrawingVersion) == Status::ok;
    target.reset();
    if (written && openAfter) {
        std::wstring opened = path;
        cad::docManager().executeInApplicationContext(openWrittenDrawing, &opened);
    }
    return written;
}

// ---- the style swap --------------------------------------------------------------

void Plot_SwapStandardStyles(std::wstring& tempName, cad::Database* db) {
    tempName = File_MakeTimestampName(L"KX");
    renameStandardStyles(db, kStandard, tempName);
}

void Plot_RestoreStandardStyles(const std::wstring& tempName, cad::Database* db) {
    renameStandardStyles(db, tempName, kStandard);
}

Plot_StyleSwapGuard::Plot_StyleSwapGuard() {
    cad::Database* db = cad::workingDatabase();
    if (db) m_DatabaseSerial = db->serial();
    Plot_SwapStandardStyles(m_TempName, db);
}

Plot_StyleSwapGuard::~Plot_StyleSwapGuard() {
    if (cad::Database* db = cad::databaseOfSerial(m_DatabaseSerial))
        Plot_RestoreStandardStyles(m_TempName, db);
}

// ---- box tests -----------------------------------------------------------------------

bool Plot_IsBoxInside(const Point3d& a1, const Point3d& a2, const Point3d& b1, const Point3d& b2) {
    constexpr double slack = 1e-6;
    const double aMinX = std::min(a1.x, a2.x), aMaxX = std::max(a1.x, a2.x);
    const double aMinY = std::min(a1.y, a2.y), aMaxY = std::max(a1.y, a2.y);
    const double bMinX = std::min(b1.x, b2.x), bMaxX = std::max(b1.x, b2.x);
    const double bMinY = std::min(b1.y, b2.y), bMaxY = std::max(b1.y, b2.y);
    return bMinX > aMinX - slack && aMaxX + slack > bMaxX && bMinY > aMinY - slack && aMaxY + slack > bMaxY;
}

bool Plot_LineSeparatesBox(const Point3d& p, const Point3d& q, const Point3d& c1, const Point3d& c2) {
    const Point3d corners[4] = {c1, Point3d(c1.x, c2.y, 0), c2, Point3d(c2.x, c1.y, 0)};
    const bool vertical = std::abs(q.x - p.x) < 1e-6;
    const double x = (p.x + q.x) / 2;
    const double m = vertical ? 0.0 : (q.y - p.y) / (q.x - p.x);
    const double k = vertical ? 0.0 : p.y - p.x * m;
    int onLine = 0, signs = 0;
    for (const Point3d& corner : corners) {
        const double value = vertical ? corner.x - x : corner.y - m * corner.x - k;
        if (std::abs(value) < 1e-8)
            ++onLine;
        else
            signs += value > 0 ? 1 : -1;
    }
    return onLine + std::abs(signs) != 4;
}

bool Plot_CurveCrossesBox(ObjectId id, const Point3d& c1, const Point3d& c2) {
    ObjectPtr<cad::Entity> entity(id, OpenMode::forRead);
    if (!entity) return false;
    std::vector<Point3d> points;
    if (auto* line = dynamic_cast<const cad::Line*>(entity.get())) {
        points = {line->startPoint(), line->endPoint()};
    } else if (auto* polyline = dynamic_cast<const cad::Polyline*>(entity.get())) {
        if (polyline->numVerts() < 2) return false;
        for (unsigned i = 0; i < polyline->numVerts(); ++i) {
            Point3d vertex;
            if (polyline->getPointAt(i, vertex) == Status::ok) points.push_back(vertex);
        }
        if (polyline->isClosed() && !points.empty()) points.push_back(points.front());
    } else {
        return false;
    }
    entity.close();
    for (Point3d& point : points) App_UcsContext.WcsToUcs(point);
    for (std::size_t j = 0; j + 1 < points.size(); ++j)
        if (Plot_LineSeparatesBox(points[j], points[j + 1], c1, c2)) return true;
    return false;
}

void Plot_CopyModelSpaceBlock(cad::Database* target) {
    cad::Database* source = cad::workingDatabase();
    if (!source || !target) return;
    std::vector<ObjectId> ids;
    Cad_Helper::CollectBlockEntities(ids, source->modelSpaceId());
    const ObjectId blockId = insertAsBlock(target, ids, Point3d(0, 0, 0), L"temp_block");
    if (blockId.isNull()) return;
    cad::BlockTableRecord* modelSpace = Cad_Helper::OpenModelSpace(target, true);
    if (!modelSpace) return;
    auto reference = std::make_unique<cad::BlockReference>(Point3d(0, 0, 0), blockId);
    reference->setDatabaseDefaults(target);
    appendTo(modelSpace, std::move(reference));
    modelSpace->close();
}
