#pragma once
// The plug-in's resources (dialog templates, pictures, cursors) read from the
// source tree, for tests that open its dialogs without loading the module.

#include "core/app_resources.h"

#include "ui/resources.h"
#include "ui/wnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testsupport {

// Resets the window system and makes the plug-in's resources current.
inline ::testing::AssertionResult attachPluginResources() {
    ui::resetUi();
    auto module = std::make_shared<ui::ResourceModule>();
    std::wstring error;
    if (!module->loadFolder(LUMETA_RES_DIR, &error))
        return ::testing::AssertionFailure() << std::string(error.begin(), error.end());
    App_Resources = module;
    ui::addResourceModule(module);
    ui::setResourceModule(module);
    return ::testing::AssertionSuccess();
}

// Resets the window system and takes the plug-in's resources away.
inline void detachPluginResources() {
    ui::resetUi();
    ui::removeResourceModule(App_Resources);
    ui::setResourceModule(nullptr);
    App_Resources.reset();
}

} // namespace testsupport
