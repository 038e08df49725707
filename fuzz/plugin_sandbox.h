// The sandbox of the targets that link the plug-in: its plug-in and data
// folders are the ones the plug-in's globals name.
#pragma once

#include "fuzz_support.h"

#include "core/app_folders.h"

namespace fuzzsupport {

inline void openPluginSandbox() {
    openSandbox();
    App_PluginFolder = kPluginFolder;
    App_DataFolder = kDataFolder;
}

} // namespace fuzzsupport
