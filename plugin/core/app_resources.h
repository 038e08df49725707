// The plug-in's own resource module: its dialog templates, icons, cursors and
// bitmaps. Set when the module is loaded; code that builds a window of the
// plug-in outside a command handler selects it for the time of the creation.
#pragma once

#include "ui/resources.h"

extern ui::ResourceHandle App_Resources;

// Makes App_Resources the current resource module for the life of the object
// (nothing changes while it is unset).
class App_ResourceScope {
public:
    App_ResourceScope();
    ~App_ResourceScope();
    App_ResourceScope(const App_ResourceScope&) = delete;
    App_ResourceScope& operator=(const App_ResourceScope&) = delete;

private:
    bool m_Active = false;
    ui::ResourceHandle m_Previous;
};
