// A tests-only module that shows the frame search in the host program. Its
// command prepares the host as the batch commands do (the coordinate context
// with alignment, the hidden layers remembered), runs the search, keeps the
// frames passing the size filter in the default plot order, and prints one
// line per frame: "number kind x1,y1 x2,y2", the number read back from the
// frame's marker. The frames and their markers stay until the next search or
// the unload.
//   TESTFINDFRAMES
#include "core/app_entry.h"
#include "core/cad_helper.h"
#include "core/config.h"
#include "core/ucs_context.h"
#include "frames/frame_markers.h"
#include "frames/frame_records.h"

#include "cad/command_line.h"
#include "cad/commands.h"
#include "cad/modules.h"
#include "cad/rx_class.h"

#include <cstdio>
#include <memory>

namespace {

const wchar_t* const kGroup = L"SEARCH_TEST_GROUP";

std::unique_ptr<Plot_List1> frames;

void findFramesCommand() {
    App_UcsContext.Prepare(true);
    App_CadHelper.RememberHiddenLayers();
    frames = std::make_unique<Plot_List1>();
    if (!frames->FindFrames()) return;
    frames->FilterBySize();
    frames->SortFrames(Dwg_PlotSetting().SortType);
    for (const Plot_Drawing1* f : frames->KeptFrames) {
        int number = 0;
        {
            cad::ObjectPtr<Temp_PlotRec> marker(f->MarkerId, cad::OpenMode::forRead);
            if (marker) number = marker->SerialNo;
        }
        wchar_t line[160];
        std::swprintf(line, sizeof line / sizeof line[0], L"\n%d %d %.3f,%.3f %.3f,%.3f", number, f->Kind,
                      f->MinPoint.x, f->MinPoint.y, f->MaxPoint.x, f->MaxPoint.y);
        cad::printMessage(line);
    }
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
    } else if (msg == cad::AppMsg::unloadApp) {
        cad::commandStack().removeGroup(kGroup);
        frames.reset(); // the markers go before their class
        cad::ClassRegistry::instance().deleteClass(L"Temp_PlotRec");
        cad::ClassRegistry::instance().deleteClass(L"Temp_PlotRec2");
        App_DetachResources();
    }
    return cad::AppRetCode::ok;
}
