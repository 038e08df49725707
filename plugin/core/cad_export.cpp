// The CAD helper's drawing export and stamp pictures: a set of entities
// written into a drawing file of its own, raster stamps placed on their
// layer, and image definitions taken out of the image dictionary.
#include "core/cad_helper.h"

#include "core/config.h"
#include "core/file_helpers.h"
#include "core/ucs_context.h"
#include "rodozazad/text_style_copy.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/other_entities.h"
#include "os/clock.h"

#include <cmath>
#include <memory>

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;
using cad::Point3d;
using cad::Status;

namespace {

// The host's drawing-format code of the 2004 format (AC1018).
constexpr int kDrawing2004 = 25;

// The layer of the stamp pictures and its colour.
constexpr const wchar_t* kStampLayer = L"KX_Stamp";
constexpr int kStampLayerColor = 118;

} // namespace

// ---- export -----------------------------------------------------------------

bool Cad_Helper::WriteBlockFile(std::vector<ObjectId> ids, const std::wstring& path) {
    cad::Database* work = cad::workingDatabase();
    if (!work) return false;
    const cad::Extents3d box = App_UcsContext.GetIdsPlotExtents(ids);
    // The centre of the plotted extents is a UCS point while the coordinate
    // context is active; the write-out takes its base point in the world.
    Point3d base = Ucs_Context::GetExtentsCentre(box);
    App_UcsContext.UcsToWcs(base);

    std::unique_ptr<cad::Database> written;
    if (work->wblock(written, ids, base) != Status::ok || !written) return false;

    // Owned here on every path, the failed ones included.
    auto target = std::make_unique<cad::Database>(true);
    target->setLtscale(work->ltscale());
    target->setCeltscale(work->celtscale());
    Plot_CopyStandardTextStyle(target.get());

    ObjectId blockId;
    const Status inserted = target->insert(blockId, File_MakeTimestampName(L"BK"), written.get(), true);
    written.reset();
    if (inserted != Status::ok || blockId.isNull()) return false;

    {
        ObjectPtr<cad::BlockTableRecord> modelSpace(target->modelSpaceId(), OpenMode::forWrite);
        if (modelSpace) Cad_PlaceExplodedBlock(modelSpace.get(), blockId, path);
    }

    const double width = std::fabs(box.maxPoint().x - box.minPoint().x) * 1.05;
    const double height = std::fabs(box.maxPoint().y - box.minPoint().y) * 1.05;
    Cad_SetDatabaseView(target.get(), width, height, 0.0, 0.0, false);
    // The save's own result is not part of the answer.
    target->saveAs(path, kDrawing2004);
    return true;
}

void Cad_PlaceExplodedBlock(cad::BlockTableRecord* space, ObjectId blockId, const std::wstring& path) {
    auto reference = std::make_unique<cad::BlockReference>(Point3d::origin(), blockId);
    reference->setDatabaseDefaults(space->database());
    if (reference->explodeToSpace(space) == Status::ok) {
        // The pieces came in the block's draw order; where the block states it in a sort table,
        // the space states it too.
        ObjectPtr<cad::BlockTableRecord> block(blockId, OpenMode::forRead);
        if (block && !block->sortTableId().isNull() && space->entityCount() != 0) space->addSortTable();
        return;
    }
    cad::printMessage(L"\n文件 < " + path + L" > 的图形含有无法移动的对象，未能分解，已作为一个图块写入。");
    if (space->appendAcDbEntity(reference.get()) == Status::ok) reference.release()->close();
}

// ---- stamp pictures ---------------------------------------------------------

ObjectId Cad_Helper::InsertStampImage(const std::wstring& key, const std::wstring& picturePath,
                                      const Point3d& centre, int width, int height, double angle) {
    cad::Database* db = cad::workingDatabase();
    if (!db) return ObjectId();

    auto definition = std::make_unique<cad::RasterImageDef>();
    if (definition->setSourceFileName(picturePath) != Status::ok || definition->load() != Status::ok) {
        cad::printMessage(L"\n Failed，未能生成ImageDef !\n");
        return ObjectId();
    }

    ObjectId dictionaryId = cad::RasterImageDef::imageDictionary(db);
    if (dictionaryId.isNull() &&
        (cad::RasterImageDef::createImageDictionary(db, dictionaryId) != Status::ok ||
         dictionaryId.isNull())) {
        cad::printMessage(L"\n Failed，未能生成imageDictionary !\n");
        return ObjectId();
    }
    ObjectId definitionId;
    {
        ObjectPtr<cad::Dictionary> dictionary(dictionaryId, OpenMode::forWrite);
        if (!dictionary) {
            cad::printMessage(L"\n Failed，不能打开imageDictionary !\n");
            return ObjectId();
        }
        // A key keeps the first picture it was given; the new definition is
        // then dropped. The host's raster classes are registered from its
        // start, so a refused entry is not tried again.
        if (!dictionary->has(key)) {
            if (dictionary->setAt(key, definition.get(), definitionId) == Status::ok)
                definition.release()->close();
            else
                definitionId = ObjectId();
        } else {
            dictionary->getAt(key, definitionId);
        }
    }

    auto image = std::make_unique<cad::RasterImage>();
    if (image->setImageDefId(definitionId) != Status::ok) {
        cad::printMessage(L"\n Failed，未能生成AcDbRasterImage !\n");
        return ObjectId();
    }

    // The stamp goes onto its layer whatever the layer's states; they come back afterwards.
    const ObjectId layerId = EnsureLayerColor(kStampLayer, kStampLayerColor);
    const bool wasOff = GetLayerState(layerId, Cad_LayerOff);
    const bool wasFrozen = GetLayerState(layerId, Cad_LayerFrozen);
    const bool wasLocked = GetLayerState(layerId, Cad_LayerLocked);
    SetLayerState(layerId, Cad_LayerOff, false);
    SetLayerState(layerId, Cad_LayerFrozen, false);
    SetLayerState(layerId, Cad_LayerLocked, false);
    const ObjectId imageId = AppendEntity(image.get(), 0, false, layerId, ObjectId());
    SetLayerState(layerId, Cad_LayerOff, wasOff);
    SetLayerState(layerId, Cad_LayerFrozen, wasFrozen);
    SetLayerState(layerId, Cad_LayerLocked, wasLocked);
    if (imageId.isNull()) return ObjectId();

    {
        // Appended and still open for write.
        ObjectPtr<cad::RasterImage> placed(image.release());
        const Point3d origin(centre.x - width / 2, centre.y - height / 2, 0.0);
        if (placed->setOrientation(origin, cad::Vector3d(width, 0, 0), cad::Vector3d(0, height, 0)) !=
            Status::ok) {
            // An image that cannot be placed does not stay in the drawing.
            placed->erase();
            placed.close();
            cad::printMessage(L"\n Failed，未能修改AcDbRasterImage参数 !\n");
            return ObjectId();
        }
        placed->setDisplayOpt(cad::RasterImage::kShow, true);
        placed->setDisplayOpt(cad::RasterImage::kTransparent, true);
    }

    RotateEntity(imageId, angle, centre);
    if (::ZUzuz_Config.RandomStampTilt) {
        // -15 to +14 whole degrees.
        const int degrees = os::nextRandom() % 30 - 15;
        RotateEntity(imageId, degrees * cad::kPi / 180.0, centre);
    }

    cad::SelectionSet stamp;
    stamp.add(imageId);
    cad::command({cad::CommandArg::str(L"draworder"), cad::CommandArg::ss(stamp), cad::CommandArg::enter(),
                  cad::CommandArg::str(::ZUzuz_Config.StampsBehind ? L"B" : L"F")});
    return imageId;
}

void Cad_Helper::RemoveImageDef(const std::wstring& key) {
    cad::Database* db = cad::workingDatabase();
    if (!db) return;
    const ObjectId dictionaryId = cad::RasterImageDef::imageDictionary(db);
    if (dictionaryId.isNull()) return;
    ObjectPtr<cad::Dictionary> dictionary(dictionaryId, OpenMode::forWrite);
    if (dictionary && dictionary->has(key)) dictionary->remove(key);
}
