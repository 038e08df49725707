/*
 * Gives the stamps chosen in the settings in use a life as raster images for one plot run:
 * Stamp_PrepareRun clears the drawing's old image definitions, prepares the picture folder and
 * writes each active slot's picture, then Stamp_PlaceFrame places those pictures at a frame's
 * anchors. Plot_StampImages carries the state between these calls: the folder, the per-slot
 * picture paths and the ids of every placed image, which its destructor erases. Placing relies on
 * the paths written during preparation, so a run prepares before it places.
 */
#include "rodozazad/stamp_pictures.h"

#include "core/app_folders.h"
#include "core/cad_helper.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "frames/plot_drawing2.h"
#include "sign/stamp_library.h"

#include "cad/sysvars.h"
#include "os/file_system.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kFormatPlt = 4;
const wchar_t* const kSlotLetters[4] = {L"A", L"B", L"C", L"D"};

// Slot 3 gives "Temp_Pic3"; removal and insertion build the key the same way, so each run's
// removal reaches the definitions the last run inserted.
std::wstring imageKey(int slot) {
    return L"Temp_Pic" + std::to_wstring(slot);
}

// Whether the settings in use print stamps into files of a format that can
// carry pictures.
bool stampsPrinted() {
    // A null setting counts as not printed, which also guards the dereference in Stamp_PlaceFrame.
    const Dwg_PlotSetting* s = App_CurPlotSetting;
    return s && s->OutputFormat != kFormatPlt && s->PrintStamps;
}

bool anySlotOn(const Dwg_PlotSetting& s) {
    for (int on : s.StampSlotOn)
        if (on) return true;
    return false;
}

} // namespace

Plot_StampImages::Plot_StampImages() = default;

Plot_StampImages::~Plot_StampImages() {
    // All stamp images lie on "KX_Stamp": unlocking the first one's layer
    // covers them all.
    if (!PlacedImages.empty()) Cad_Helper::EraseEntities(PlacedImages);
}

// All four keys are removed whatever slots the last run used.
void Stamp_RemoveImageDefs() {
    for (int slot = 1; slot <= 4; ++slot) Cad_Helper::RemoveImageDef(imageKey(slot));
}

std::wstring Stamp_PictureFolder() {
    return App_DataFolder + L"\\Korvix_Temp";
}

void Stamp_PrepareTempFolder(Plot_StampImages& images, std::wstring& folder, bool empty) {
    folder = Stamp_PictureFolder();
    os::createFolder(folder); // an existing folder stays
    if (empty) File_DeleteFolderFiles(folder);
    images.PictureFolder = folder;
}

void Stamp_WriteTempPicture(Plot_StampImages& images, int slot, const std::wstring& name) {
    // The range check comes before indexing PicturePath and kSlotLetters with slot - 1.
    if (slot < 1 || slot > 4) return;
    const KX_Stamp* stamp = Stamp_GlobalLibrary.FindByName(name);
    if (!stamp) return;
    std::wstring& path = images.PicturePath[std::size_t(slot - 1)];
    // Slot 2 gives the folder, a backslash and "B" followed by the timestamp; the path stays set
    // even if the save fails.
    path = File_MakeTimestampName(images.PictureFolder + L"\\" + kSlotLetters[slot - 1]);
    stamp->SavePicture(path); // a picture that could not be written places nothing later
}

void Stamp_PlaceImage(Plot_StampImages& images, int slot, const std::wstring& name,
                      const cad::Point2d& anchor, double scale, double rotation) {
    if (!Frame_IsPointSet(anchor)) return;
    const KX_Stamp* stamp = Stamp_GlobalLibrary.FindByName(name);
    if (!stamp || slot < 1 || slot > 4) return;
    // Scale 2.5 and a width of 40.3 give 100.75, truncated to 100.
    const double width = std::trunc(scale * stamp->Width);
    const double height = std::trunc(scale * stamp->Height);
    // A size no whole number of drawing units can hold places nothing.
    constexpr double kMax = std::numeric_limits<int>::max();
    // The negated test also turns away NaN, which fails every comparison, as well as sizes beyond
    // int.
    if (!(std::abs(width) <= kMax) || !(std::abs(height) <= kMax)) return;
    const cad::ObjectId id = Cad_Helper::InsertStampImage(
        imageKey(slot), images.PicturePath[std::size_t(slot - 1)], cad::Point3d(anchor.x, anchor.y, 0.0),
        int(width), int(height), rotation);
    // Only images actually inserted are recorded, so the destructor erases real entities only.
    if (!id.isNull()) images.PlacedImages.push_back(id);
}

void Stamp_PrepareRun(Plot_StampImages& images, bool imageFrameStep, bool emptyFolder) {
    // Definitions are removed even for PLT output.
    Stamp_RemoveImageDefs();
    Dwg_PlotSetting* s = App_CurPlotSetting;
    if (!s || s->OutputFormat == kFormatPlt) return;
    std::wstring folder;
    // The folder is prepared, and emptied, even when stamps are not printed.
    Stamp_PrepareTempFolder(images, folder, emptyFolder);
    if (!s->PrintStamps) return;
    for (int slot = 1; slot <= 4; ++slot)
        if (s->StampSlotOn[slot - 1]) Stamp_WriteTempPicture(images, slot, s->StampSlotName[slot - 1]);
    if (!imageFrameStep || !anySlotOn(*s)) return;
    int frame = 0;
    cad::getVar(L"IMAGEFRAME", frame);
    // Once the flag is saved, later runs skip the toggle unless IMAGEFRAME is nonzero again.
    if (frame != 0 || s->ImageFrameDone == 0) {
        cad::setVar(L"IMAGEFRAME", 1);
        cad::setVar(L"IMAGEFRAME", 0);
        // The flag is saved into the drawing so the step holds for the drawing, not the session.
        s->ImageFrameDone = 1;
        s->SaveToDrawing();
    }
}

void Stamp_PlaceFrame(Plot_StampImages& images, const std::array<cad::Point2d, 4>& anchors, double scale,
                      double rotation) {
    if (!stampsPrinted()) return;
    const Dwg_PlotSetting& s = *App_CurPlotSetting;
    for (int slot = 1; slot <= 4; ++slot)
        if (s.StampSlotOn[slot - 1])
            Stamp_PlaceImage(images, slot, s.StampSlotName[slot - 1], anchors[std::size_t(slot - 1)], scale,
                             rotation);
}
