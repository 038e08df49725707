#include "paper/plotter_backup.h"

#include "paper/layout_plot_settings.h"
#include "paper/plotcfg_pc3.h"

#include "core/app_folders.h"
#include "core/app_services.h"
#include "core/file_helpers.h"

#include "cad/layout.h"
#include "cad/plot_settings.h"

#include "os/file_system.h"

#include <cwctype>

class Plotter_Backup Plotter_Backup;

void Plotter_Backup::SaveLayoutDevice() {
    Device.clear();
    Media.clear();
    Saved = true;
    Layout_DocumentLock lock;
    cad::LayoutManager& manager = cad::layoutManager();
    const cad::ObjectId id = manager.findLayoutNamed(manager.getActiveLayoutName());
    if (id.isNull()) return;
    cad::Layout* layout = nullptr;
    if (cad::openObject(layout, id, cad::OpenMode::forRead) != cad::Status::ok) return;
    Device = layout->plotConfigurationName;
    Media = layout->canonicalMediaName;
    layout->close();
}

void Plotter_Backup::Restore() {
    if (ConfigFolder.size() < 2) return;
    Layout_DocumentLock lock;
    Layout_PlotSettings settings;

    // The device and paper saved before the run, put back once. With nothing
    // saved since the last restore the layout's device is left as it is.
    if (Saved) {
        const bool set = !Device.empty() && settings.SetDevice(Device);
        if (set && !Media.empty()) settings.SetCanonicalMediaName(Media);
        if (!set && !settings.SetDevice(L"None")) settings.SetDevice(L"无");
        Device.clear();
        Media.clear();
        Saved = false;
    }

    // Only the files this system generates: the six paper files and the six
    // configurations.
    for (int format = PlotCfg_FormatPdf; format <= PlotCfg_FormatEps; ++format) {
        File_DeleteFile(DescFolder + L"\\" + PlotCfg_PmpFileName(format));
        File_DeleteFile(ConfigFolder + L"\\" + PlotCfg_Pc3FileName(format));
    }

    // The stock configuration of the last generated format.
    std::wstring upperPath = ConfigPath;
    for (wchar_t& c : upperPath) c = static_cast<wchar_t>(std::towupper(c));
    static const wchar_t* const stock[][2] = {
        {L"K_PDF.PC3", L"\\Korvix.prt10"}, {L"K_DWF.PC3", L"\\Korvix.prt11"},
        {L"K_JPG.PC3", L"\\Korvix.prt12"}, {L"K_PNG.PC3", L"\\Korvix.prt13"},
        {L"K_PLT.PC3", L"\\Korvix.prt14"}, {L"K_EPS.PC3", L"\\Korvix.prt15"},
    };
    for (const auto& [name, file] : stock) {
        const std::size_t at = upperPath.find(name);
        if (at != std::wstring::npos && at > 0) {
            os::copyFile(App_PluginFolder + file, ConfigPath, false);
            break;
        }
    }
}

namespace {

// The batch commands to files keep the layout's device through the core's
// links before their dialogs rewrite it.
const bool kLinked = [] {
    App_LinkedServicesInstance().SaveLayoutDevice = [] { Plotter_Backup.SaveLayoutDevice(); };
    return true;
}();

} // namespace
