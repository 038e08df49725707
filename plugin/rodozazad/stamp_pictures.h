// The stamp pictures of a plot run: for the time of one run the chosen
// stamps' pictures are written to temporary files, placed as raster images on
// the layer "KX_Stamp" at each frame's stamp anchors just before the frame is
// plotted, and erased when the run ends.
//
// The four slots are the registration, issue, project and completion stamps;
// their images use the keys "Temp_Pic1" ... "Temp_Pic4" of the drawing's image
// dictionary. Which stamps a run uses comes from the settings in use
// (App_CurPlotSetting): the print-stamps switch, the slot switches and names.
// Everything runs inside the run's command.
#pragma once

#include "cad/geometry.h"
#include "cad/object_id.h"

#include <array>
#include <string>
#include <vector>

// What one run or retry placed; on the stack of the run. Its end erases the
// images placed (their layer unlocked for the time), on every exit of the run.
class Plot_StampImages {
public:
    Plot_StampImages();
    ~Plot_StampImages();
    Plot_StampImages(const Plot_StampImages&) = delete;
    Plot_StampImages& operator=(const Plot_StampImages&) = delete;

    std::wstring PictureFolder;              // empty until prepared
    std::array<std::wstring, 4> PicturePath; // slots 1 to 4; empty when none written
    std::vector<cad::ObjectId> PlacedImages; // every image placed in the run
};

// Takes "Temp_Pic1" ... "Temp_Pic4" out of the working drawing's image
// dictionary, so that each run reads its pictures afresh.
void Stamp_RemoveImageDefs();

// "Korvix_Temp" in the data folder: the folder of a run's pictures.
std::wstring Stamp_PictureFolder();

// Stamp_PictureFolder, created when missing and (with empty) emptied of its
// files; also the folder of the run's pictures.
void Stamp_PrepareTempFolder(Plot_StampImages& images, std::wstring& folder, bool empty = true);

// Writes the picture of the library stamp of that name (case matters) for the
// slot (1-4) into the picture folder, named by the slot's letter "A" ... "D"
// and the local time as yyMMddHHmmss, without extension. A name the library
// lacks writes nothing and leaves the slot without picture.
void Stamp_WriteTempPicture(Plot_StampImages& images, int slot, const std::wstring& name);

// Places the slot's picture centred on the anchor, sized by the stamp's
// millimetres times the frame's scale (truncated to whole drawing units) and
// turned by the frame's rotation (radians). Nothing for an unset anchor, a
// stamp the library lacks or a slot outside 1-4; an image placed is kept in
// the run's list.
void Stamp_PlaceImage(Plot_StampImages& images, int slot, const std::wstring& name,
                      const cad::Point2d& anchor, double scale, double rotation);

// The preparation of a run over the settings in use: the definitions removed,
// and unless the output is PLT the picture folder emptied and, with stamps
// printed, the pictures of the slots that are on written. With imageFrameStep
// (the run, not its retry) image frames are switched off once per drawing:
// when stamps are printed with a slot on and IMAGEFRAME is not 0 or the
// record's flag is not yet set, IMAGEFRAME goes to 1 and then 0, the flag is
// set and the record saved into the drawing. Without emptyFolder the files in
// the picture folder stay (a retry whose plotted files lie there).
void Stamp_PrepareRun(Plot_StampImages& images, bool imageFrameStep, bool emptyFolder = true);

// The stamps of one frame: unless the output is PLT and with stamps printed,
// each slot that is on is placed at the frame's anchor of that slot.
void Stamp_PlaceFrame(Plot_StampImages& images, const std::array<cad::Point2d, 4>& anchors, double scale,
                      double rotation);
