// A tests-only module that shows the frame search in the host program. Its
// command prepares the host as the batch commands do (the coordinate context
// with alignment, the hidden layers remembered), runs the search, keeps the
// frames passing the size filter in the default plot order, and prints one
// line per frame: "number kind x1,y1 x2,y2", the number read back from the
// frame's marker. The frames and their markers stay until the next search or
// the unload.
//   TESTFINDFRAMES
// The second command runs the search by frame definition with the frame
// library of the data folder (the fixture drive F:), prepared as the first,
// sorts the frames with the default settings (which number the markers), and
// prints one line per frame in list order: "number block x1,y1 x2,y2 name",
// the number read back from the marker, the block name of the definition and
// the composed file name; after it one line for each of the frame's six
// title-block fields, "A: text" to "F: text" ("A:" for an empty field), line
// joiners as they are. The
// list stays until the next search by definition, which starts by erasing
// its markers, or the unload.
//   TESTFINDBYDEFINITION
#include "core/app_entry.h"
#include "core/app_folders.h"
#include "core/cad_helper.h"
#include "core/config.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "frames/frame_records.h"
#include "frames/name_sort.h"
#include "frames/plot_drawing2.h"
#include "frames/temp_entities.h"
#include "frames/title_fields.h"
#include "frames/tk_library.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/modules.h"
#include "cad/rx_class.h"

#include <cstdio>
#include <memory>

namespace {

const wchar_t* const kGroup = L"SEARCH_TEST_GROUP";

std::unique_ptr<Plot_List1> frames;
std::unique_ptr<Plot_List2> framesByDefinition;

int markerNumber(cad::ObjectId markerId) {
    cad::ObjectPtr<Temp_PlotRec> marker(markerId, cad::OpenMode::forRead);
    return marker ? marker->SerialNo : 0;
}

void printFrame(int number, const std::wstring& kind, const cad::Point2d& lo, const cad::Point2d& hi,
                const std::wstring& name = L"") {
    wchar_t line[400];
    std::swprintf(line, sizeof line / sizeof line[0], L"\n%d %ls %.3f,%.3f %.3f,%.3f", number, kind.c_str(),
                  lo.x, lo.y, hi.x, hi.y);
    cad::printMessage(name.empty() ? std::wstring(line) : line + (L" " + name));
}

void findFramesCommand() {
    App_UcsContext.Prepare(true);
    App_CadHelper.RememberHiddenLayers();
    frames = std::make_unique<Plot_List1>();
    if (!frames->FindFrames()) return;
    frames->FilterBySize();
    frames->SortFrames(Dwg_PlotSetting().SortType);
    for (const Plot_Drawing1* f : frames->KeptFrames)
        printFrame(markerNumber(f->MarkerId), std::to_wstring(f->Kind), f->MinPoint, f->MaxPoint);
}

void findByDefinitionCommand() {
    App_UcsContext.Prepare(true);
    App_CadHelper.RememberHiddenLayers();
    if (!framesByDefinition) framesByDefinition = std::make_unique<Plot_List2>();
    if (!framesByDefinition->FindFrames()) return;
    const Dwg_PlotSetting defaults;
    Name_SortFrames(framesByDefinition->Frames, defaults.SortByPositionOnly != 0, defaults.SortType);
    for (const auto& f : framesByDefinition->Frames) {
        printFrame(markerNumber(f->MarkerId), f->Definition ? f->Definition->BlockName : L"", f->MinPoint,
                   f->MaxPoint, f->ComposedName);
        for (std::size_t k = 0; k < f->FieldText.size(); ++k) {
            std::wstring line = L"\n";
            line += static_cast<wchar_t>(L'A' + k);
            line += L":";
            if (!f->FieldText[k].empty()) line += L" " + f->FieldText[k];
            cad::printMessage(line);
        }
    }
    // The temporary layer of the field reading goes with the command.
    App_TempEntities.EraseLayer();
}

} // namespace

extern "C" __attribute__((visibility("default"))) cad::AppRetCode acrxEntryPoint(cad::AppMsg msg,
                                                                                 cad::AppId appId) {
    if (msg == cad::AppMsg::initApp) {
        App_AttachResources(appId);
        cad::dynamicLinker().unlockApplication(appId);
        cad::dynamicLinker().registerAppMDIAware(appId);
        App_UcsContext.Reset();
        Temp_PlotRec::rxInit();
        Temp_PlotRec2::rxInit();
        cad::commandStack().addCommand(kGroup, L"TESTFINDFRAMES", L"TESTFINDFRAMES", 0, findFramesCommand);
        cad::commandStack().addCommand(kGroup, L"TESTFINDBYDEFINITION", L"TESTFINDBYDEFINITION", 0,
                                       findByDefinitionCommand);
        // The frame library of the fixture drive stands in for the data folder's.
        App_DataFolder = L"F:";
        TK_Library.Load(false);
        Frame_InstallFieldReading();
    } else if (msg == cad::AppMsg::unloadApp) {
        cad::commandStack().removeGroup(kGroup);
        frames.reset(); // the markers go before their class
        framesByDefinition.reset();
        TK_Library.Clear();
        cad::ClassRegistry::instance().deleteClass(L"Temp_PlotRec");
        cad::ClassRegistry::instance().deleteClass(L"Temp_PlotRec2");
        App_DetachResources();
    }
    return cad::AppRetCode::ok;
}
